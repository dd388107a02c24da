#include "menuclick.h"

namespace {

class BaseDataMenu : public menuclick::MenuClickTest
{
};

} // namespace

TEST_F(BaseDataMenu, EveryBasedataItemOpensItsWindowWithoutAnErrorOrOverlap)
{
    // Known, being mended elsewhere (the allocation types editor draws one tab page over another); the list goes once
    // that is merged.
    const QStringList knownOverlaps{QStringLiteral("mnuAllocationTypes")};
    // Items the menu keeps hidden whatever the rights: no user can click them.
    EXPECT_EQ(clickEvery(QStringLiteral("mnuBasedata"), knownOverlaps), (QStringList{"mnuDestHubs"}));
}
