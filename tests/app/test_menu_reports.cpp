#include "menuclick.h"

namespace {

class ReportsMenu : public menuclick::MenuClickTest
{
};

} // namespace

TEST_F(ReportsMenu, EveryReportsItemOpensItsWindowWithoutAnErrorOrOverlap)
{
    // Known, being mended elsewhere (the Order Trace dialog overlaps its sort choices); the list goes once that is
    // merged.
    const QStringList knownOverlaps{QStringLiteral("mnuRepOrderTrace")};
    // Items the menu keeps hidden whatever the rights: no user can click them.
    EXPECT_EQ(clickEvery(QStringLiteral("mnuReports"), knownOverlaps),
              (QStringList{"mnuRepStoreOrder", "mnuRepSupplierPerf", "mnuZarnSovrelSnapshot"}));
}
