#include "menuclick.h"

namespace {

class SetupMenu : public menuclick::MenuClickTest
{
};

} // namespace

TEST_F(SetupMenu, EverySetupItemOpensItsWindowWithoutAnErrorOrOverlap)
{
    // Items the menu keeps hidden whatever the rights: no user can click them.
    EXPECT_EQ(clickEvery(QStringLiteral("mnuSetup")), (QStringList{"mnuZarnSovrelSetup"}));
}
