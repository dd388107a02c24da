#include "menuclick.h"

namespace {

class SetupMenu : public menuclick::MenuClickTest
{
};

} // namespace

TEST_F(SetupMenu, EverySetupItemOpensItsWindowWithoutAnErrorOrOverlap)
{
    EXPECT_EQ(clickEvery(QStringLiteral("mnuSetup")), QStringList{});
}
