#include "menuclick.h"

namespace {

class ReportsMenu : public menuclick::MenuClickTest
{
};

} // namespace

TEST_F(ReportsMenu, EveryReportsItemOpensItsWindowWithoutAnErrorOrOverlap)
{
    EXPECT_EQ(clickEvery(QStringLiteral("mnuReports")), QStringList{});
}
