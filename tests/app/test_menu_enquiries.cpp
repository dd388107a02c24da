#include "menuclick.h"

namespace {

class EnquiriesMenu : public menuclick::MenuClickTest
{
};

} // namespace

TEST_F(EnquiriesMenu, EveryEnquiriesItemOpensItsWindowWithoutAnErrorOrOverlap)
{
    EXPECT_EQ(clickEvery(QStringLiteral("mnuEnquiries")), QStringList{});
}
