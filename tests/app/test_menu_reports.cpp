#include "menuclick.h"

namespace {

class ReportsMenu : public menuclick::MenuClickTest
{
};

} // namespace

TEST_F(ReportsMenu, EveryReportsItemOpensItsWindowWithoutAnErrorOrOverlap)
{
    // Items the menu keeps hidden whatever the rights: no user can click them.
    EXPECT_EQ(clickEvery(QStringLiteral("mnuReports")),
              (QStringList{"mnuRepStoreOrder", "mnuRepSupplierPerf", "mnuZarnSovrelSnapshot"}));
}
