#include "menuclick.h"

namespace {

class EnquiriesMenu : public menuclick::MenuClickTest
{
};

} // namespace

TEST_F(EnquiriesMenu, EveryEnquiriesItemOpensItsWindowWithoutAnErrorOrOverlap)
{
    // Items the menu keeps hidden whatever the rights: no user can click them.
    EXPECT_EQ(clickEvery(QStringLiteral("mnuEnquiries")), (QStringList{"mnuSMTPEmail"}));
}
