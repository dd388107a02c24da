#include "menuclick.h"

namespace {

class ProcessMenu : public menuclick::MenuClickTest
{
};

} // namespace

TEST_F(ProcessMenu, EveryFileItemOpensItsWindowWithoutAnErrorOrOverlap)
{
    // Items the menu keeps hidden whatever the rights: no user can click them.
    EXPECT_EQ(clickEvery(QStringLiteral("mnuFile")), (QStringList{"mnuChangePassword"}));
}

TEST_F(ProcessMenu, EveryProcessItemOpensItsWindowWithoutAnErrorOrOverlap)
{
    EXPECT_EQ(clickEvery(QStringLiteral("mnuProcess")), QStringList{});
}

TEST_F(ProcessMenu, EveryHelpItemOpensItsWindowWithoutAnErrorOrOverlap)
{
    EXPECT_EQ(clickEvery(QStringLiteral("mnuHelp")), QStringList{});
}
