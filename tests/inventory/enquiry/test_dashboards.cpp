/*
 * Checks the dashboard screen, from the plain functions that compute and format its figures to the
 * boards, their filters and the automatic refresh. SetUp commits its own building, bins, decanting
 * results and orders and then opens a new data module, so the boards query real rows. The tests
 * press a board's update button and read the grid's model, comparing display texts and background
 * brushes. Other rows may share these tables, so lookups go by the seeded keys. The countdown is
 * driven by calling TimerTick by hand, which makes its steps exact without waiting.
 */
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/shell/udmMain.h"
#include "inventory/enquiry/uDashboards.h"
#include "inventory/enquiry/ufrmDashboards.h"
#include "pgtest.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"
#include "scriptedmessages.h"
#include "testdb.h"
#include "testhelpers.h"

#include <QCheckBox>
#include <QLinearGradient>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>

#include <memory>
#include <optional>

namespace {

using namespace dashboards;

// The figures are tested without a database; the board tests below meet the same rules in the
// grids.
TEST(DashboardFigures, RequiredFillBufferAndPercentages)
{
    // The need counts stock plus work in progress against the re-order point: 4 + 3 = 7 is below
    // 10, so 20 - 7 = 13 is required. With 4 + 6 = 10 the point is reached and nothing is
    // required, although the bin is not full.
    struct Case { qint64 max, soh, wip, ro, required; };
    for (const Case &c : {Case{20, 4, 3, 10, 13}, Case{20, 4, 6, 10, 0}, Case{20, 10, 0, 10, 0}, Case{20, 0, 0, 1, 20},
                          Case{0, 0, 0, 0, 0}})
        EXPECT_EQ(RequiredQty(c.max, c.soh, c.wip, c.ro), c.required) << c.max << " " << c.soh << " " << c.wip;

    EXPECT_EQ(CapacityFill(0, 20), 0);
    EXPECT_EQ(CapacityFill(5, 20), 25);
    EXPECT_EQ(CapacityFill(7, 0), 0); // stock without a maximum
    // The fill is not capped at 100: 30 in a bin for 20 gives 150.
    EXPECT_EQ(CapacityFill(30, 20), 150);

    // Without demand there is no ratio, so the result is empty instead of 0. With demand it is
    // stock as a percentage of it: 48 of 96 is 50.
    EXPECT_EQ(BufferStatus(12, 0), std::nullopt);
    EXPECT_EQ(BufferStatus(48, 96), 50);

    // Halves go to the even neighbour: 1 of 40 is 2.5 %, 7 of 200 is 3.5 %.
    EXPECT_EQ(Percent(1, 40), 2);
    EXPECT_EQ(Percent(7, 200), 4);
    EXPECT_EQ(Percent(1, 3), 33);
    // Nothing out of nothing has no percentage; the summary board shows such a case as a blank
    // cell.
    EXPECT_EQ(Percent(0, 0), std::nullopt);

    EXPECT_EQ(FormatCount(QVariant(qint64(1234))), QStringLiteral("1,234"));
    EXPECT_EQ(FormatCount(QVariant(qint64(0))), QStringLiteral("0"));
    // Where a zero would be noise, both 0 and null become an empty text; FormatCount above keeps
    // the 0.
    EXPECT_EQ(FormatNonZero(QVariant(qint64(0))), QString());
    EXPECT_EQ(FormatNonZero(QVariant()), QString());
    EXPECT_EQ(FormatNonZero(QVariant(qint64(4500))), QStringLiteral("4,500"));
}

// Building 96901 with four replenished bins and one that is not; building 96902 has
// none. Decanting rows and two flagged orders; everything is removed afterwards.
class Dashboards : public ::testing::Test
{
protected:
    // The rows are written before the data module connects, and each test gets a new module.
    void SetUp() override
    {
        // Parents come before the rows that refer to them. The style texts carry spaces on both
        // sides, which the boards must trim. DSBIN2 has a null WIP and DSBIN4 a null re-order
        // point, so the boards meet nulls as well as zeros. The orders go in as DSO2 before DSO1,
        // so the sequence expected on the board is not that of insertion.
        testdb::exec(
            "insert into buildings (buildingid, buildingno, buildingdesc) values (96901, 'DSB1', 'Dash one'), "
            "(96902, 'DSB2', 'Dash two');"
            "insert into areas (areaid, areano, areadesc, buildingid) values (96901, 'DSA1', 'Dash faces', 96901);"
            "insert into departments (departmentno, departmentdesc) values ('DSD', 'Dash department');"
            "insert into clients (clientid, clientno, clientname, clientdesc) values (96901, 'DSC', 'Dash', 'Dash');"
            "insert into customers (customerid, clientid, customerno, customerdesc) values "
            "(96901, 96901, 'DSCU', 'Dash customer');"
            "insert into productmaster (productid, departmentno, typeno, styleno, styledesc, skuno) values "
            "(96901, 'DSD', 'DST', ' DS1 ', ' Dash tee ', 'DSSKU1');"
            "insert into items (itemid, productid, customerid) values (96901, 96901, 96901);"
            // DSBIN1: required 13; DSBIN2: empty; DSBIN3: short and in error; DSBIN4: no re-order point.
            "insert into bins (binid, binno, areaid, statusid, rplenabled, rplitemid, rplmaxqty, rplroqty, "
            "rplsohqty, rplwipqty, rplshortqty, rplerrormessage) values "
            "(96901, 'DSBIN1', 96901, 1700, 1, 96901, 20, 10, 4, 3, 0, null), "
            "(96902, 'DSBIN2', 96901, 1700, 1, 96901, 20, 10, 0, null, 0, null), "
            "(96903, 'DSBIN3', 96901, 1700, 1, 96901, 1000, 500, 1200, 0, 5, 'No stock in source'), "
            "(96904, 'DSBIN4', 96901, 1700, 1, 96901, 0, null, 7, 0, 0, null), "
            "(96905, 'DSBIN5', 96901, 1700, 0, 96901, 20, 10, 0, 0, 0, null);"
            "insert into decantingresults (decantingid, itemid, itemdimid, itemqty, decantcheck, demandqty, soh, "
            "wip, decantqty, requiredqty, result) values "
            "(96901, 96901, 1, 24, '2026-01-02 10:30', 96, 48, 0, 24, 24, 'Decant one'), "
            "(96902, 96901, 1, 24, '2026-01-02 10:31', 0, 0, 0, 0, 0, 'Nothing to do');"
            "insert into orderheader (orderid, clientid, orderno, statusid, exportid_pp, note1) values "
            "(96902, 96901, 'DSO2', 1400, 1, 'Second error'), (96901, 96901, 'DSO1', 1400, 1, 'First error'), "
            "(96903, 96901, 'DSO3', 1400, 0, 'Not flagged');");
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
    }

    void TearDown() override
    {
        // Ends the module's connection before the rows it was reading are deleted.
        dm.reset();
        // The reverse of the inserts: rows that refer to others go first.
        testdb::exec("delete from orderheader where orderid between 96901 and 96903;"
                     "delete from decantingresults where decantingid between 96901 and 96902;"
                     "delete from bins where binid between 96901 and 96905;"
                     "delete from items where itemid = 96901; delete from productmaster where productid = 96901;"
                     "delete from customers where customerid = 96901; delete from clients where clientid = 96901;"
                     "delete from departments where departmentno = 'DSD'; delete from areas where areaid = 96901;"
                     "delete from buildings where buildingid in (96901, 96902);");
    }

    // The row of the grid whose column `keyColumn` shows key, as the cells' texts.
    static QStringList Row(TDBGrid *grid, int keyColumn, const QString &key)
    {
        // Columns are counted in the model, so hidden ones take a number too. The cells come as
        // display text, with thousands separators and with blanks for suppressed zeros.
        QAbstractItemModel *m = grid->model();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->data(m->index(r, keyColumn)).toString() == key) {
                QStringList cells;
                for (int c = 0; c < m->columnCount(); ++c)
                    cells.append(m->data(m->index(r, c)).toString());
                return cells;
            }
        // No row with this key gives an empty list.
        return {};
    }

    // Reads the brush straight from the model for one cell of the row found by its key. A plain
    // colour and the bar of the fill column both arrive as a QBrush, the bar as its gradient.
    static QBrush Background(TDBGrid *grid, int keyColumn, const QString &key, int column)
    {
        grid->clearSelection(); // the highlight would hide the colours
        QAbstractItemModel *m = grid->model();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->data(m->index(r, keyColumn)).toString() == key)
                return m->data(m->index(r, column), Qt::BackgroundRole).value<QBrush>();
        return {};
    }

    // The first-column texts that begin with the prefix, in row order. The prefix leaves out rows
    // that belong to other data in the same tables.
    static QStringList Keys(TDBGrid *grid, const QString &prefix)
    {
        QStringList keys;
        for (int r = 0; r < grid->model()->rowCount(); ++r) {
            const QString k = grid->model()->data(grid->model()->index(r, 0)).toString();
            if (k.startsWith(prefix))
                keys.append(k);
        }
        return keys;
    }

    // Held by pointer so that TearDown can destroy it ahead of its deletes.
    std::unique_ptr<TdmMain> dm;
};

TEST_F(Dashboards, ReplenishmentBoardFiguresColoursAndFilters)
{
    ScopedScriptedMessages messages;
    TfrmDashboards screen;
    ASSERT_TRUE(screen.Opened());
    screen.show();
    EXPECT_EQ(screen.pcDashboard()->currentIndex(), 0);
    EXPECT_FALSE(screen.Query(TfrmDashboards::bdReplenishment)->Active()); // nothing until asked
    TDBGrid *grid = screen.Grid(TfrmDashboards::bdReplenishment);

    // Opening the screen queries nothing, so the board has to be updated before its grid has rows.
    screen.UpdateButton(TfrmDashboards::bdReplenishment)->click();
    // The board has no order of its own until a title sorts it: the bins come as the
    // table holds them, which other tests' rows change.
    QStringList shown = Keys(grid, QStringLiteral("DS"));
    // Sorted here to make the comparison independent of the row order. DSBIN5 is missing because
    // its replenishment is switched off.
    shown.sort();
    EXPECT_EQ(shown, (QStringList{"DSBIN1", "DSBIN2", "DSBIN3", "DSBIN4"}));
    // Bin, Style, Capacity fill, Max, RO, SOH, WIP, Required, Routed, Short, ...
    const QStringList one = Row(grid, 0, QStringLiteral("DSBIN1"));
    // Fill is 4 of 20, so 20 %; required is 20 - 4 - 3 = 13. Nothing is routed, and that zero
    // shows as a blank.
    EXPECT_EQ(one.mid(1, 8), (QStringList{"DS1 Dash tee", "20", "20", "10", "4", "3", "13", ""}));
    const QStringList three = Row(grid, 0, QStringLiteral("DSBIN3"));
    // 1,200 in a bin for 1,000 fills 120 %. Its WIP of 0 and its need of 0 are both blank.
    EXPECT_EQ(three.mid(2, 6), (QStringList{"120", "1,000", "500", "1,200", "", ""}));
    EXPECT_EQ(three.value(12), QStringLiteral("No stock in source"));
    // Stock without a maximum fills 0; an empty bin fills 0 and is coloured whole.
    EXPECT_EQ(Row(grid, 0, QStringLiteral("DSBIN4")).value(2), QStringLiteral("0"));
    EXPECT_EQ(Row(grid, 0, QStringLiteral("DSBIN2")).value(2), QStringLiteral("0"));
    // A first, a middle and a last column stand for the whole row.
    for (int c : {0, 5, 12})
        EXPECT_EQ(Background(grid, 0, QStringLiteral("DSBIN2"), c).color(), TfrmDashboards::EmptyColour) << c;
    EXPECT_NE(Background(grid, 0, QStringLiteral("DSBIN1"), 0).color(), TfrmDashboards::EmptyColour);
    // The fill cell carries its bar: 4 of 20 is 20 %.
    const QBrush bar = Background(grid, 0, QStringLiteral("DSBIN1"), 2);
    // An assertion that stops the test, as the next line dereferences the gradient.
    ASSERT_NE(bar.gradient(), nullptr);
    // The second stop marks where the bar ends, as a fraction of the cell's width.
    EXPECT_NEAR(bar.gradient()->stops().at(1).first, 0.20, 1e-9);

    // With WIP 6 nothing is required.
    testdb::exec("update bins set rplwipqty = 6 where binid = 96901");
    // 4 + 6 = 10 reaches the re-order point of 10. The grid shows the changed row after an update,
    // not before.
    screen.UpdateButton(TfrmDashboards::bdReplenishment)->click();
    EXPECT_EQ(Row(grid, 0, QStringLiteral("DSBIN1")).value(7), QString());

    // DSBIN3 has a short quantity of 5; the other seeded bins have 0.
    screen.chkOnlyShortStock()->setChecked(true);
    screen.UpdateButton(TfrmDashboards::bdReplenishment)->click();
    EXPECT_EQ(Keys(grid, QStringLiteral("DS")), QStringList{"DSBIN3"});
    // The first filter is taken off, so that the second is tested by itself. DSBIN3 is also the
    // one bin with an error text, which is why both give the same key.
    screen.chkOnlyShortStock()->setChecked(false);
    screen.chkOnlyErrorBins()->setChecked(true);
    screen.UpdateButton(TfrmDashboards::bdReplenishment)->click();
    EXPECT_EQ(Keys(grid, QStringLiteral("DS")), QStringList{"DSBIN3"});
    EXPECT_EQ(messages->count(), 0);
}

TEST_F(Dashboards, DecantingSummaryAndAllocationBoards)
{
    ScopedScriptedMessages messages;
    TfrmDashboards screen;
    ASSERT_TRUE(screen.Opened());
    screen.show();

    TDBGrid *decanting = screen.Grid(TfrmDashboards::bdDecanting);
    screen.UpdateButton(TfrmDashboards::bdDecanting)->click();
    // Last check, Customer, Department, Style, (Item Qty hidden), Buffer status, Demand, SOH, WIP, ...
    const QStringList first = Row(decanting, 3, QStringLiteral("DS1 Dash tee"));
    // Stops the test when the row is missing, since the comparisons after it would say little.
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(first.mid(1, 3), (QStringList{"Dash customer", "Dash department", "DS1 Dash tee"}));
    // The hidden column still counts, which puts the buffer status at index 5 and the demand at 6
    // below.
    EXPECT_FALSE(decanting->FindColumn(QStringLiteral("ITEMQTY"))->Visible());
    QAbstractItemModel *m = decanting->model();
    // Both decanting rows have the same customer and style, so their values are collected by
    // customer and sorted instead of being looked up by key.
    QStringList buffers, demands;
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->data(m->index(r, 1)).toString() == QLatin1String("Dash customer")) {
            buffers.append(m->data(m->index(r, 5)).toString());
            demands.append(m->data(m->index(r, 6)).toString());
        }
    buffers.sort();
    demands.sort();
    EXPECT_EQ(buffers, (QStringList{"", "50"})); // no demand, no buffer status
    EXPECT_EQ(demands, (QStringList{"", "96"}));

    TDBGrid *summary = screen.Grid(TfrmDashboards::bdReplenishmentSummary);
    screen.UpdateButton(TfrmDashboards::bdReplenishmentSummary)->click();
    // Four bins: above RO DSBIN3 only (DSBIN4 has none), below DSBIN1 and DSBIN2; with WIP the same;
    // empty DSBIN2.
    EXPECT_EQ(Row(summary, 0, QStringLiteral("DSB1 - Dash one")).mid(1),
              (QStringList{"4", "1", "25", "2", "50", "1", "25", "2", "50", "1"}));
    // A building without replenished bins still gets its row. Its counts are 0, but its
    // percentages are blank because there is nothing to divide by.
    EXPECT_EQ(Row(summary, 0, QStringLiteral("DSB2 - Dash two")).mid(1),
              (QStringList{"0", "0", "", "0", "", "0", "", "0", "", "0"}));
    // Column 10, the number of empty bins, has the colour even where that number is 0.
    EXPECT_EQ(Background(summary, 0, QStringLiteral("DSB2 - Dash two"), 10).color(), TfrmDashboards::EmptyColour);

    TDBGrid *allocation = screen.Grid(TfrmDashboards::bdAllocation);
    screen.UpdateButton(TfrmDashboards::bdAllocation)->click();
    // DSO3 is left out because its exportid_pp is 0; the flagged orders come by number.
    EXPECT_EQ(Keys(allocation, QStringLiteral("DSO")), (QStringList{"DSO1", "DSO2"}));
    EXPECT_EQ(Row(allocation, 0, QStringLiteral("DSO1")).value(1), QStringLiteral("First error"));
    EXPECT_EQ(messages->count(), 0);
}

TEST_F(Dashboards, CountdownRefreshesTheActivePage)
{
    ScopedScriptedMessages messages;
    TfrmDashboards screen;
    ASSERT_TRUE(screen.Opened());
    screen.show();
    screen.edtRefreshInterval()->setValue(30);
    // The pages of the tab control follow the order of the board constants, so a constant serves
    // as the page index.
    screen.pcDashboard()->setCurrentIndex(TfrmDashboards::bdAllocation);

    screen.chkAutoRefresh()->setChecked(true);
    EXPECT_TRUE(screen.timReplenishment()->isActive());
    EXPECT_TRUE(screen.edtRefreshInterval()->isHidden());
    // Switching on starts with a countdown of 2, not with the 30 set above, so the first refresh
    // comes soon.
    EXPECT_EQ(screen.chkAutoRefresh()->text(), QStringLiteral("Updating in 2 second(s)"));
    screen.TimerTick();
    EXPECT_EQ(screen.chkAutoRefresh()->text(), QStringLiteral("Updating in 1 second(s)"));
    // At 1 nothing has been queried yet; the next tick brings the count to 0 and runs the refresh.
    EXPECT_FALSE(screen.Query(TfrmDashboards::bdAllocation)->Active());
    screen.TimerTick();
    EXPECT_TRUE(screen.Query(TfrmDashboards::bdAllocation)->Active());
    // The refresh is for the page in front alone, and after it the countdown begins again from the
    // interval.
    EXPECT_FALSE(screen.Query(TfrmDashboards::bdReplenishment)->Active());
    EXPECT_EQ(screen.chkAutoRefresh()->text(), QStringLiteral("Updating in 30 second(s)"));
    screen.TimerTick();
    EXPECT_EQ(screen.chkAutoRefresh()->text(), QStringLiteral("Updating in 29 second(s)"));

    // A busy board holds the countdown.
    screen.SetBusy(TfrmDashboards::bdDecanting, true);
    screen.TimerTick();
    EXPECT_EQ(screen.SecondsToRefresh(), 29);
    screen.SetBusy(TfrmDashboards::bdDecanting, false);

    // "Update now" restarts it.
    screen.TimerTick();
    EXPECT_EQ(screen.SecondsToRefresh(), 28);
    // A manual update counts as a refresh, so the next automatic one is a full interval away.
    screen.UpdateButton(TfrmDashboards::bdAllocation)->click();
    EXPECT_EQ(screen.SecondsToRefresh(), 30);

    // Switching off stops the timer and brings back both the plain caption and the interval field
    // that was hidden while counting.
    screen.chkAutoRefresh()->setChecked(false);
    EXPECT_FALSE(screen.timReplenishment()->isActive());
    EXPECT_EQ(screen.chkAutoRefresh()->text(), TfrmDashboards::AutoRefreshCaption);
    EXPECT_FALSE(screen.edtRefreshInterval()->isHidden());
    EXPECT_EQ(messages->count(), 0);
}

TEST_F(Dashboards, AFailingRefreshShowsOneErrorAndEndsItsBusyMark)
{
    ScopedScriptedMessages messages;
    TfrmDashboards screen;
    ASSERT_TRUE(screen.Opened());
    screen.show();
    screen.edtRefreshInterval()->setValue(5);
    screen.pcDashboard()->setCurrentIndex(TfrmDashboards::bdDecanting);
    // With the table renamed, the board's query fails in the database itself.
    testdb::exec("alter table decantingresults rename to decantingresults_gone");
    // The destructor puts the name back even when an assertion or an exception ends the test
    // early. It runs before TearDown, which deletes from the table under its usual name.
    struct Restore {
        ~Restore() { testdb::exec("alter table decantingresults_gone rename to decantingresults"); }
    } restore;

    screen.UpdateButton(TfrmDashboards::bdDecanting)->click();
    // One failed update gives one message, not a second from another level.
    EXPECT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->shown().back().type, TMsgDlgType::mtError);
    // A mark left behind would hold the countdown, so it has to be cleared on the failing path as
    // well.
    EXPECT_FALSE(screen.Busy(TfrmDashboards::bdDecanting));
    EXPECT_EQ(screen.SecondsToRefresh(), 5);

    // The countdown goes on after the failure.
    screen.chkAutoRefresh()->setChecked(true);
    // The count starts at 2, so the second tick tries again. The table is still missing, which
    // gives the second message, and the count returns to 5 as after a successful refresh.
    screen.TimerTick();
    screen.TimerTick();
    EXPECT_EQ(messages->count(), 2);
    EXPECT_FALSE(screen.Busy(TfrmDashboards::bdDecanting));
    EXPECT_EQ(screen.chkAutoRefresh()->text(), QStringLiteral("Updating in 5 second(s)"));
    screen.chkAutoRefresh()->setChecked(false);
}

} // namespace
