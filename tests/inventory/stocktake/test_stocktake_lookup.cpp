// The stocktake look-up: its date windows, the sessions of a bin whether closed or open,
// and the live and snapshot pages of the session chosen.
#include "stocktakefixture.h"

#include "core/db/uDatabasePG.h"
#include "inventory/stocktake/uStocktake.h"
#include "inventory/stocktake/uStocktakeProgress.h"
#include "inventory/stocktake/ufrmStocktake.h"
#include "inventory/stocktake/ufrmStocktakeLookupTab.h"
#include "platform/db/pgquery.h"

#include <QDate>
#include <QLineEdit>
#include <QTabWidget>

#include <memory>

namespace {

using namespace stocktakefixture;

class StocktakeLookup : public StocktakeFixture
{
protected:
    void SetUp() override
    {
        StocktakeFixture::SetUp();
        screen = std::make_unique<TfrmStocktake>();
        screen->show();
        // Starts on another page than the look-up, so that the test itself makes the switch to
        // page 3.
        screen->pgcMain()->setCurrentIndex(2);
    }
    void TearDown() override
    {
        // The screen goes before its rows, while the core and the database it works with are still
        // there.
        screen.reset();
        StocktakeFixture::TearDown();
    }

    std::unique_ptr<TfrmStocktake> screen;
};

} // namespace

TEST_F(StocktakeLookup, LookupWindowsAndClosedSessions)
{
    const QDate monday(2026, 12, 14), saturday(2026, 12, 19), sunday(2026, 12, 20);
    // Window 2 starts on the last Saturday before the given day. Monday the 14th gives the 12th,
    // Sunday the 20th gives the 19th, and a Saturday does not count itself: the 19th goes back to
    // the 12th.
    EXPECT_EQ(TCStocktakeProgress::LookupSince(2, monday), QDate(2026, 12, 12));
    EXPECT_EQ(TCStocktakeProgress::LookupSince(2, saturday), QDate(2026, 12, 12));
    EXPECT_EQ(TCStocktakeProgress::LookupSince(2, sunday), QDate(2026, 12, 19));
    EXPECT_EQ(TCStocktakeProgress::LookupSince(1, monday), monday);
    // Windows 3 and 4 keep the day of the month and go back one and two months. Window 0 has no
    // start, which shows as an invalid date.
    EXPECT_EQ(TCStocktakeProgress::LookupSince(3, monday), QDate(2026, 11, 14));
    EXPECT_EQ(TCStocktakeProgress::LookupSince(4, monday), QDate(2026, 10, 14));
    EXPECT_FALSE(TCStocktakeProgress::LookupSince(0, monday).isValid());

    const std::vector<int> b = bins(2);
    const int it = item();
    const int h = hu(b[0]);
    line(h, it, 4);
    const int closed = addBin(b[0]);
    const int ss = snapshot(b[0], closed);
    copyBinInto(ss, b[0]);
    // Marked before the close, since the close keeps this mark and the snapshot page derives
    // APPLIED from it.
    setActive(closed, ss);
    testdb::exec("update bins set stkuid = 8 where binid = " + num(b[0]));
    {
        TQueryTransaction t = StartQueryTransaction(*query, false);
        TCStocktake(*core, *query).CloseStocktakeSession(b[0], false, closed);
        t.Commit();
    }
    // The second bin stays in stocktake without a snapshot, with method 1, which the look-up calls
    // "HU Count".
    const int open = addBin(b[1], 1);
    testdb::exec("update bins set stkuid = 8 where binid = " + num(b[1]));
    testdb::exec("insert into stockadjustments (reasonid, itemid, unitqty, binid, huid) values "
                 "(110, " + num(it) + ", 1, " + num(b[0]) + ", " + num(h) + ")");

    screen->pgcMain()->setCurrentIndex(3);
    TfrmStocktakeLookupTab *lookup = screen->LookupTab();
    for (int bin : b) {
        child<QLineEdit>(screen.get(), QStringLiteral("edtLookupBin"))->setText(QString::fromStdString(binNo(bin)));
        lookup->ShowLookup();
        ASSERT_EQ(lookup->qryLookup()->RecordCount(), 1);
        // Closing cleared the method and the user on the bin, so both texts are empty for the
        // closed session although user 8 had been assigned. COUNTED follows the snapshots: one for
        // the closed session, none for the open one.
        const bool isClosed = bin == b[0];
        EXPECT_EQ(lookup->qryLookup()->FieldByName("STKMETHODDESC").AsString(),
                  isClosed ? QString() : QStringLiteral("HU Count"));
        EXPECT_EQ(lookup->qryLookup()->FieldByName("ASSIGNEDTO").AsString(),
                  isClosed ? QString() : QStringLiteral("Otto Count"));
        EXPECT_EQ(lookup->qryLookup()->FieldByName("COUNTED").AsInteger(), isClosed ? 1 : 0);
        EXPECT_EQ(lookup->qryLookup()->FieldByName("STKID").AsInteger(), isClosed ? closed : open);
    }
    child<QLineEdit>(screen.get(), QStringLiteral("edtLookupBin"))->setText(QString::fromStdString(binNo(b[0])));
    lookup->ShowLookup();
    // The live page: the one HU of the bin and the adjustment inserted above.
    EXPECT_EQ(lookup->qryLookupHUs()->RecordCount(), 1);
    EXPECT_EQ(lookup->qryLookupAdjustments()->RecordCount(), 1);
    // The snapshot page is read after the switch to it. Its one line is the copy of the live line
    // of 4 units.
    lookup->pgcLookup()->setCurrentIndex(1);
    ASSERT_EQ(lookup->qryLookupSS()->RecordCount(), 1);
    EXPECT_TRUE(lookup->qryLookupSS()->FieldByName("APPLIED").AsBoolean());
    EXPECT_EQ(lookup->qryLookupSSLines()->RecordCount(), 1);
    // A bin number with quotes is a value, not SQL.
    child<QLineEdit>(screen.get(), QStringLiteral("edtLookupBin"))->setText(QStringLiteral("x' or '1'='1"));
    // Were the text pasted into the statement, the condition would be true for every row and the
    // list would not be empty.
    lookup->ShowLookup();
    EXPECT_EQ(lookup->qryLookup()->RecordCount(), 0);
}
