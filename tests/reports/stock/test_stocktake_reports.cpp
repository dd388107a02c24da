/*
 * Runs the stocktake history, activity and comparison reports on rows inserted into the test
 * database and reads the workbooks back cell by cell. StocktakeReports inserts one building with
 * three bins and their snapshots, opens the data module's connection and passes report calls on
 * through Run. StocktakeComparison adds live and snapshot HU rows and uses Compare, because its
 * report takes two queries. The screens are driven by setting fields and clicking Generate, after
 * which the opened workbooks are counted. The expected figures follow from the rows in the two
 * SetUp methods, so a change there has to be carried into the tests.
 */
#include <gtest/gtest.h>

#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "openpyxlread.h"
#include "pgtest.h"
#include "platform/db/pgquery.h"
#include "platform/workbook/workbook.h"
#include "reportfiles.h"
#include "reportrun.h"
#include "reports/workbook/uFlexCelReports.h"
#include "reports/stock/ufrmRepStocktake.h"
#include "scriptedmessages.h"
#include "testdb.h"
#include "testday.h"

#include <QDateEdit>
#include <QComboBox>
#include <QPushButton>
#include <QTimeEdit>

#include <memory>

namespace stocktake_report_tests {

// Gives a palette colour as six upper-case hex digits, the form in which the sheet reader reports
// a font colour. The zero padding matters when the leading byte is small: 0xCCFF becomes "00CCFF",
// not "CCFF".
QString Hex(int paletteIndex)
{
    return QStringLiteral("%1").arg(platform::PaletteColour(paletteIndex), 6, 16, QLatin1Char('0')).toUpper();
}

// Returns the first row whose cell in col has exactly this text, or 0 when there is none. Rows
// count from 1, so 0 can't be mistaken for a row and also serves to check that something is
// absent.
int FindRow(const PyxlSheet &s, int col, const QString &text)
{
    for (int r = 1; r <= s.maxRow; ++r)
        if (s.value(r, col).toString() == text)
            return r;
    return 0;
}

// Bins BS1 (counted in January and February), BS2 (once in February, found empty) and
// BS3 (never counted) of area SA1.
class StocktakeReports : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Parents go in before the rows that refer to them. The ids stay within 9970 to 9979, the
        // range TearDown deletes by. The dates in the VALUES list are plain text, hence the casts
        // to timestamp. Snapshot 9971 lies in December, before the periods the tests ask for, and
        // 9974 has no closing date and so is still open.
        testdb::exec(
            "insert into buildings (buildingid, buildingno, buildingdesc) values (9971, 'SBD', 'Count building');"
            "insert into areas (areaid, areano, areadesc, buildingid) values (9971, 'SA1', 'Counted', 9971);"
            "insert into bins (binid, binno, areaid, statusid) values (9971, 'BS1', 9971, 1700), (9972, 'BS2', 9971, 1700), "
            "(9973, 'BS3', 9971, 1700);"
            "insert into sysusers (uid, userno, username, usersurname) values (9971, 'S71', 'Cory', 'Counter');"
            "insert into binstksession (stkid, binid, createdate, isbinempty, unitcount) values "
            "(9971, 9971, '2026-01-20 09:00', 0, 4), (9972, 9972, '2026-02-05 09:00', 1, 0);"
            "insert into bins_ss (ssid, binid, binno, stkid, stkmethodid, createdate, closedate, createuid, totalunitqty) "
            "select v.ssid, v.binid, v.binno, v.stkid, (select min(stkmethodid) from stocktakemethod), v.created::timestamp, "
            "v.closed::timestamp, 9971, v.qty from (values "
            "(9971, 9971, 'BS1', 9971, '2025-12-01 10:00', '2025-12-01 11:00', 1), "
            "(9972, 9971, 'BS1', 9971, '2026-01-20 10:00', '2026-01-20 11:00', 5), "
            "(9973, 9971, 'BS1', 9971, '2026-01-25 10:00', '2026-01-25 11:00', 8), "
            "(9974, 9971, 'BS1', 9971, '2026-01-26 10:00', null, 9), "
            "(9975, 9971, 'BS1', 9971, '2026-02-03 10:00', '2026-02-03 11:00', 8), "
            "(9976, 9972, 'BS2', 9972, '2026-02-05 10:00', '2026-02-05 11:00', 0)) "
            "as v (ssid, binid, binno, stkid, created, closed, qty);");
        // The connection must be pointed at the test database before Open, or the reports would
        // not see the rows above.
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
    }
    void TearDown() override
    {
        // The data module goes first, then the rows in the reverse order of their insertion:
        // snapshots and sessions before the bins, and those before area and building.
        dm.reset();
        testdb::exec("delete from bins_ss where ssid between 9970 and 9979;"
                     "delete from binstksession where stkid between 9970 and 9979;"
                     "delete from bins where binid between 9970 and 9979; delete from areas where areaid = 9971;"
                     "delete from buildings where buildingid = 9971; delete from sysusers where uid = 9971;");
    }

    // Runs one report on the data module's connection and returns the sheet read from its
    // workbook. Tests that expect a refusal pass error and compare its text instead of looking at
    // the sheet.
    PyxlSheet Run(const std::function<bool(TFlexCelReports &, TPgQuery &)> &run, QString *error = nullptr,
                  const std::function<void(TFlexCelReports &)> &prepare = {})
    {
        return RunReportSheet(dm->dbMain(), files, run, error, prepare);
    }

    std::unique_ptr<TdmMain> dm;
    // Keeps the paths of the workbooks opened so far. The screen tests check how many there are,
    // and Compare reads the latest.
    ReportFiles files;
};

TEST_F(StocktakeReports, HistoryShowsFirstAndLastCounts)
{
    // Starts after the December snapshot and ends after the count of BS2, so four snapshots of BS1
    // fall inside, one of them open.
    const QDateTime from(QDate(2026, 1, 20), QTime(0, 0)), to(QDate(2026, 2, 10), QTime(23, 59, 59));
    PyxlSheet s = Run([&](TFlexCelReports &r, TPgQuery &q) { return r.ReportStockTakeHistory(q, 9971, 0, from, to); });
    const int bs1 = FindRow(s, 1, QStringLiteral("BS1"));
    ASSERT_GT(bs1, 0);
    EXPECT_EQ(s.value(bs1, 2).toString(), QStringLiteral("SA1 - Counted"));
    EXPECT_EQ(s.value(bs1, 4).toLongLong(), 5); // every snapshot of the bin
    EXPECT_EQ(s.value(bs1, 5).toLongLong(), 4);
    EXPECT_EQ(s.value(bs1, 6).toString(), QStringLiteral("20/01/2026 10:00:00"));
    EXPECT_EQ(s.value(bs1, 7).toString(), QStringLiteral("Cory Counter"));
    EXPECT_EQ(s.value(bs1, 8).toLongLong(), 5);
    EXPECT_EQ(s.value(bs1, 9).toString(), QStringLiteral("03/02/2026 10:00:00")); // the open one left out
    EXPECT_EQ(s.value(bs1, 11).toLongLong(), 8);
    // The last count less the first: 8 units in snapshot 9975 less 5 in 9972.
    EXPECT_EQ(s.value(bs1, 12).toLongLong(), 3);
    EXPECT_EQ(s.cell(bs1, 12).fontColour, Hex(3));
    // BS2 has a single count in the period. It fills the columns of the first count, with 0 units,
    // and leaves those for the last count and the difference blank.
    const int bs2 = FindRow(s, 1, QStringLiteral("BS2"));
    ASSERT_GT(bs2, 0);
    EXPECT_EQ(s.value(bs2, 8).toLongLong(), 0);
    EXPECT_EQ(s.cell(bs2, 8).fontColour, Hex(15));
    for (int c = 9; c <= 12; ++c)
        EXPECT_FALSE(s.value(bs2, c).isValid() && !s.value(bs2, c).toString().isEmpty()) << c;
    EXPECT_EQ(FindRow(s, 1, QStringLiteral("BS3")), 0);

    QString error;
    // With the two ends swapped no snapshot can fall in the period.
    Run([&](TFlexCelReports &r, TPgQuery &q) { return r.ReportStockTakeHistory(q, 9971, 0, to, from); }, &error);
    EXPECT_EQ(error, QStringLiteral("No data found for selection!"));
    // An unknown area is reported by its id, not by the general message about missing data.
    Run([&](TFlexCelReports &r, TPgQuery &q) { return r.ReportStockTakeHistory(q, 0, 99971, from, to); }, &error);
    EXPECT_EQ(error, QStringLiteral("Invalid area id (99971)"));
}

TEST_F(StocktakeReports, ActivityPerMonthAndForThePeriod)
{
    const PyxlSheet s = Run([](TFlexCelReports &r, TPgQuery &q) {
        return r.ReportStocktakeActivity(q, 9971, QDate(2026, 1, 20), QDate(2026, 2, 10), 0);
    });
    // Each block has its title in column 1 and its figures two rows further down, hence the + 2 in
    // the checks.
    const int january = FindRow(s, 1, QStringLiteral("January"));
    const int february = FindRow(s, 1, QStringLiteral("February"));
    ASSERT_GT(january, 0);
    ASSERT_GT(february, january);
    // January from the 20th: three bins in the building, one of them counted, in the three
    // snapshots 9972 to 9974. The open snapshot is included here, unlike in the history.
    EXPECT_EQ(s.value(january + 2, 1).toLongLong(), 3);
    EXPECT_EQ(s.value(january + 2, 2).toLongLong(), 1);
    EXPECT_EQ(s.value(january + 2, 3).toLongLong(), 3);
    EXPECT_EQ(s.value(february + 2, 2).toLongLong(), 2);
    EXPECT_EQ(s.value(february + 2, 7).toLongLong(), 1);
    const int summary = FindRow(s, 1, QStringLiteral("Summary"));
    ASSERT_GT(summary, 0);
    EXPECT_EQ(s.value(summary + 2, 2).toLongLong(), 2); // BS1 once over the period
    // Snapshots 9972 to 9976, three in January and two in February.
    EXPECT_EQ(s.value(summary + 2, 3).toLongLong(), 5);
    // Two of the three bins were counted, which is 66.67 percent.
    EXPECT_NEAR(s.value(summary + 2, 5).toDouble(), 200.0 / 3.0, 1e-9);
    EXPECT_EQ(s.value(summary + 2, 6).toLongLong(), 1);
    EXPECT_EQ(s.value(summary + 2, 7).toLongLong(), 1);

    QString error;
    Run([](TFlexCelReports &r, TPgQuery &q) { return r.ReportStocktakeActivity(q, 0, QDate(2026, 1, 1), QDate(2026, 1, 2), 99971); },
        &error);
    EXPECT_EQ(error, QStringLiteral("Invalid area id (99971)"));
}

TEST_F(StocktakeReports, ScreensRun)
{
    const TTestDay day;
    ScopedScriptedMessages messages;
    TfrmRepStocktakeHistory history;
    history.show();
    EXPECT_TRUE(day.Is(history.dtpStart()->date(), -30));
    // The combo joins number and description, so the entry is looked up by the text made of the
    // two inserted columns.
    history.cmbBuildings()->setCurrentIndex(history.cmbBuildings()->findText(QStringLiteral("SBD - Count building")));
    history.dtpStart()->setDate(QDate(2026, 1, 1));
    history.dtpEnd()->setDate(QDate(2026, 3, 1));
    history.btnGenerate()->click();
    EXPECT_EQ(files.opened.size(), 1) << messages->last().toStdString();

    TfrmRepStocktakeActivity activity;
    activity.show();
    // A start after the end is refused with a message. That no workbook came of it shows at the
    // end, where the valid run brings the number of opened files to 2 and not 3.
    activity.dtpFrom()->setDate(QDate(2026, 2, 10));
    activity.dtpTo()->setDate(QDate(2026, 1, 20));
    activity.btnGenerate()->click();
    EXPECT_EQ(messages->last(), QStringLiteral("Your end date is earlier than your start date - can not do time travel yet, sorry"));
    activity.dtpFrom()->setDate(QDate(2026, 1, 20));
    activity.dtpTo()->setDate(QDate(2026, 2, 10));
    activity.btnGenerate()->click();
    EXPECT_EQ(files.opened.size(), 2) << messages->last().toStdString();
}

} // namespace stocktake_report_tests

namespace stocktake_report_tests {

// BS1 under stocktake with its closing snapshot: HU SH1 counted 5 and now 5, SH2 counted
// 4 and gone, SH3 in the bin but not counted. BS2 under stocktake without lines. BS3 was
// released from stocktake.
class StocktakeComparison : public StocktakeReports
{
protected:
    void SetUp() override
    {
        // The base rows come first because the updates need its bins, session 9971 and snapshots
        // 9975 and 9976. Sessions are dated current_date since Compare asks for today alone. BS3
        // has a session of today as well, but status 1700 where the other two bins have 1710.
        StocktakeReports::SetUp();
        testdb::exec(
            "insert into clients (clientid, clientno, clientname, clientdesc) values (9971, 'SCL', 'St', 'St');"
            "insert into customers (customerid, clientid, customerno, customerdesc) values (9971, 9971, 'SCU', 'St');"
            "insert into productmaster (productid, styleno, styledesc, skuno) values (9971, 'SST', 'St style', 'SSKU');"
            "insert into items (itemid, productid, customerid) values (9971, 9971, 9971);"
            "update binstksession set closessid = 9975, createdate = current_date where stkid = 9971;"
            "insert into binstksession (stkid, binid, createdate, closessid) values (9973, 9972, current_date, 9976), "
            "(9974, 9973, current_date, 9976);"
            "update bins set statusid = 1710, stkid = 9971 where binid = 9971;"
            "update bins set statusid = 1710, stkid = 9973 where binid = 9972;"
            "update bins set statusid = 1700, stkid = 9974 where binid = 9973;"
            "insert into huheader_ss (ssid, huid, huno, binid) values (9975, 9971, 'SH1', 9971), (9975, 9972, 'SH2', 9971);"
            "insert into huline_ss (ssid, hulineid, huid, itemid, unitqty) values (9975, 9971, 9971, 9971, 5), "
            "(9975, 9972, 9972, 9971, 4);"
            "insert into huheader (huid, huno, hutypeid, binid, statusid) values (9971, 'SH1', 1, 9971, 1054), "
            "(9973, 'SH3', 1, 9971, 1054);"
            "insert into huline (hulineid, huid, itemid, unitqty, statusid) values (9971, 9971, 9971, 5, 1070), "
            "(9973, 9973, 9971, 2, 1070);");
    }
    void TearDown() override
    {
        // The HU rows refer to bins by binid, so they are removed before the base deletes the
        // bins.
        testdb::exec("delete from huline where hulineid between 9970 and 9979;"
                     "delete from huheader where huid between 9970 and 9979;"
                     "delete from huline_ss where ssid = 9975; delete from huheader_ss where ssid = 9975;"
                     "delete from items where itemid = 9971; delete from productmaster where productid = 9971;"
                     "delete from customers where customerid = 9971; delete from clients where clientid = 9971;");
        StocktakeReports::TearDown();
    }

    // Runs the comparison for building 9971 with today as both ends of the period. It returns
    // sheet 1 of the latest workbook, or an empty sheet when the report fails; error, if given,
    // receives LastError in both cases.
    PyxlSheet Compare(bool differencesOnly, bool groupByBin, QString *error = nullptr)
    {
        TFlexCelReports report(dm->dbMain());
        auto bins = report.SetupQuery();
        auto lines = report.SetupQuery();
        const QDate today = QDate::currentDate();
        const bool ok = report.ReportStockTakeComparison(*bins, *lines, today, today, 9971, 0, QString(),
                                                         differencesOnly, groupByBin);
        if (error)
            *error = report.LastError;
        return ok ? PyxlBook(files.lastPath()).sheet(1) : PyxlSheet{};
    }
};

TEST_F(StocktakeComparison, LiveBesideTheCount)
{
    PyxlSheet s = Compare(false, false);
    // Column 1 holds the live HU and column 10 the counted one, so an HU found on one side only
    // leaves the other column empty. SH2 has 0 live units against 4 counted.
    const int gone = FindRow(s, 10, QStringLiteral("SH2"));
    ASSERT_GT(gone, 0);
    EXPECT_TRUE(s.value(gone, 1).toString().isEmpty());
    EXPECT_EQ(s.value(gone, 7).toLongLong(), 0);
    EXPECT_EQ(s.value(gone, 8).toLongLong(), 4);
    const int missed = FindRow(s, 1, QStringLiteral("SH3"));
    ASSERT_GT(missed, 0);
    EXPECT_TRUE(s.value(missed, 10).toString().isEmpty());
    EXPECT_EQ(s.value(missed, 8).toLongLong(), 2);
    const int same = FindRow(s, 1, QStringLiteral("SH1"));
    ASSERT_GT(same, 0);
    EXPECT_EQ(s.value(same, 8).toLongLong(), 0);
    EXPECT_EQ(s.cell(same, 8).fontColour, Hex(3));
    EXPECT_EQ(s.value(same, 4).toString(), QStringLiteral("SST"));
    // Live 5 + 2 = 7 and counted 5 + 4 = 9. Differences are added without their sign, 0 + 4 + 2 =
    // 6; with signs they would come to 2.
    const int total = FindRow(s, 6, QStringLiteral("Total:"));
    EXPECT_EQ(s.value(total, 7).toLongLong(), 7);
    EXPECT_EQ(s.value(total, 8).toLongLong(), 6);
    EXPECT_EQ(s.value(total, 9).toLongLong(), 9);

    files.opened.clear();
    // Showing differences only drops SH1, which has 5 units on both sides, and keeps SH2 and SH3.
    s = Compare(true, true);
    EXPECT_EQ(FindRow(s, 1, QStringLiteral("SH1")), 0);
    EXPECT_GT(FindRow(s, 10, QStringLiteral("SH2")), 0);
    EXPECT_GT(FindRow(s, 1, QStringLiteral("SH3")), 0);
    // BS2 has its own headings and a totals row of zeros; BS3 (released) is not compared.
    int totals = 0;
    for (int r = 1; r <= s.maxRow; ++r)
        totals += s.value(r, 6).toString() == QLatin1String("Total:") ? 1 : 0;
    EXPECT_EQ(totals, 2);
    // The last block belongs to BS2. The row right above its totals is still the heading row,
    // which proves that no line was written between them.
    int lastTotal = 0;
    for (int r = 1; r <= s.maxRow; ++r)
        if (s.value(r, 6).toString() == QLatin1String("Total:"))
            lastTotal = r;
    EXPECT_EQ(s.value(lastTotal, 7).toLongLong(), 0);
    EXPECT_EQ(s.value(lastTotal - 1, 1).toString(), QStringLiteral("HU"));
}

TEST_F(StocktakeComparison, ScreenDefaultsToTheLastYear)
{
    const TTestDay day;
    ScopedScriptedMessages messages;
    TfrmRepStocktakeComparison screen;
    screen.show();
    EXPECT_EQ(screen.cmbDateSelection()->currentText(), QStringLiteral("[all]"));
    EXPECT_TRUE(day.Is(screen.dtpFrom()->date(), -365));
    screen.cmbDateSelection()->setCurrentText(QStringLiteral("Last 3 days"));
    // The three days include today, so the period starts two days back.
    EXPECT_TRUE(day.Is(screen.dtpFrom()->date(), -2));
    screen.cmbBuildings()->setCurrentIndex(screen.cmbBuildings()->findText(QStringLiteral("SBD - Count building")));
    screen.btnGenerate()->click();
    EXPECT_EQ(files.opened.size(), 1) << messages->last().toStdString();
    QString error;
    TFlexCelReports report(dm->dbMain());
    auto b = report.SetupQuery();
    auto l = report.SetupQuery();
    // Neither a building nor an area is given, so it is the period, one day in 2001, that leaves
    // nothing to compare.
    EXPECT_FALSE(report.ReportStockTakeComparison(*b, *l, QDate(2001, 1, 1), QDate(2001, 1, 1), 0, 0, QString(), false,
                                                  false));
    EXPECT_EQ(report.LastError, QStringLiteral("No data found for selection!"));
}

} // namespace stocktake_report_tests
