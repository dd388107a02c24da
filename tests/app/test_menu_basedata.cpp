#include "menuclick.h"

namespace {

class BaseDataMenu : public menuclick::MenuClickTest
{
};

} // namespace

TEST_F(BaseDataMenu, EveryBasedataItemOpensItsWindowWithoutAnErrorOrOverlap)
{
    // Items the menu keeps hidden whatever the rights: no user can click them.
    EXPECT_EQ(clickEvery(QStringLiteral("mnuBasedata")), (QStringList{"mnuDestHubs"}));
}
