#include "menuclick.h"

namespace {

class BaseDataMenu : public menuclick::MenuClickTest
{
};

} // namespace

TEST_F(BaseDataMenu, EveryBasedataItemOpensItsWindowWithoutAnErrorOrOverlap)
{
    EXPECT_EQ(clickEvery(QStringLiteral("mnuBasedata")), QStringList{});
}
