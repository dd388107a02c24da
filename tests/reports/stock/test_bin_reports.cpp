/*
 * Runs the bin age and bin status reports on rows inserted for the purpose and checks the cells of
 * the workbooks they write. The fixture inserts bins in known states and opens a data module; a
 * test hands a report call to Run, gets the sheet back and finds its rows with FindRow. The last
 * test works the two screens instead and looks at the files they open. The list of opened files
 * lasts for a whole test, so counts taken from it add up unless it is cleared, and rows a test
 * inserts need ids that TearDown deletes.
 */
#include <gtest/gtest.h>

#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "figurecells.h"
#include "openpyxlread.h"
#include "pgtest.h"
#include "platform/db/pgquery.h"
#include "reportfiles.h"
#include "reportrun.h"
#include "reports/workbook/uFlexCelReports.h"
#include "reports/stock/ufrmRepBins.h"
#include "scriptedmessages.h"
#include "testdb.h"

#include <QCheckBox>
#include <QPushButton>

#include <memory>

namespace bin_report_tests {

// The moment ages are measured back from. It is fixed so that the expected days are exact: a
// movement on 8 June at 12:00 is 2.0 days old.
const QDateTime kRun(QDate(2026, 6, 10), QTime(12, 0));

// Gives the first row at or below from whose cell in col has exactly this text. Sheet rows count
// from 1, so 0 can mean not found, and callers test for a result above 0.
int FindRow(const PyxlSheet &s, int col, const QString &text, int from = 1)
{
    for (int r = from; r <= s.maxRow; ++r)
        if (s.value(r, col).toString() == text)
            return r;
    return 0;
}

// Building BBD with areas BA1 (bins BB1-BB4) and BA2 (BB5-BB7); building BBE without bins.
class BinReports : public ::testing::Test
{
protected:
    // For bin age, BB1 has a movement in and one out, BB2 only one in, BB3 only one out, BB4 none,
    // and BB5 one of type 112 from and to itself. For bin status, BB1 holds 8 units, BB6 a line of
    // zero units, and BB7 a unit without lines that has a route to the bin.
    void SetUp() override
    {
        testdb::exec(
            "insert into clients (clientid, clientno, clientname, clientdesc) values (9961, 'BCL', 'Bin', 'Bin');"
            "insert into customers (customerid, clientid, customerno, customerdesc) values (9961, 9961, 'BCU', 'Bin');"
            "insert into productmaster (productid, styleno, skuno) values (9961, 'BST', 'BSKU');"
            "insert into items (itemid, productid, customerid) values (9961, 9961, 9961);"
            "insert into buildings (buildingid, buildingno, buildingdesc) values (9961, 'BBD', 'Bin building'), "
            "(9962, 'BBE', 'Empty building');"
            "insert into areas (areaid, areano, areadesc, buildingid) values (9961, 'BA1', 'First', 9961), "
            "(9962, 'BA2', 'Second', 9961);"
            "insert into dimensions (dimensionid, dimensioncode, dimensiondesc, dimlength, dimwidth, dimheight) values "
            "(9961, 'BDM', 'Bin size', 1200, 1000, 1500);"
            "insert into bins (binid, binno, areaid, statusid, bindimid) values (9961, 'BB1', 9961, 1700, 9961), "
            "(9962, 'BB2', 9961, 1700, null), (9963, 'BB3', 9961, 1700, null), (9964, 'BB4', 9961, 1700, null), "
            "(9965, 'BB5', 9962, 1700, null), (9966, 'BB6', 9962, 1700, null), (9967, 'BB7', 9962, 1700, null);"
            "insert into sysusers (uid, userno, username, usersurname) values (9961, 'B61', 'Bea', 'Binner');"
            "insert into movements (tranid, trandate, trantypeid, tranuid, frombinid, tobinid) values "
            "(9961, '2026-06-08 12:00', 110, 9961, null, 9961), (9962, '2026-06-09 12:00', 110, 9961, 9961, null), "
            "(9963, '2026-06-01 12:00', 110, 9961, null, 9962), (9964, '2026-06-05 00:00', 110, 9961, 9963, null), "
            "(9965, '2026-06-09 00:00', 112, 9961, 9965, 9965);"
            "insert into huheader (huid, huno, hutypeid, binid) values (9961, 'BHU1', 1, 9961), (9966, 'BHU6', 1, 9966), "
            "(9967, 'BHU7', 1, 9967);"
            "insert into huline (hulineid, huid, itemid, unitqty, statusid) values (9961, 9961, 9961, 8, 1070), "
            "(9966, 9966, 9961, 0, 1070);"
            "insert into huroute (routeid, routetypeid, huid, buildingid, binid, createuid) values "
            "(9961, 100, 9967, 9961, 9967, 0);");
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
    }
    void TearDown() override
    {
        // The data module goes before the rows it was reading. The deletes then run from the rows
        // that refer to others up to the clients, the reverse of the inserts, and the id ranges
        // also catch rows a test added itself.
        dm.reset();
        testdb::exec("delete from huroute where routeid = 9961; delete from hurouteArchive where routeid = 9961;"
                     "delete from huline where hulineid between 9960 and 9969;"
                     "delete from huheader where huid between 9960 and 9969;"
                     "delete from movements where tranid between 9960 and 9969;"
                     "delete from bins where binid between 9960 and 9969;"
                     "delete from dimensions where dimensionid = 9961;"
                     "delete from areas where areaid between 9960 and 9969;"
                     "delete from buildings where buildingid between 9960 and 9969;"
                     "delete from sysusers where uid = 9961; delete from items where itemid = 9961;"
                     "delete from productmaster where productid = 9961; delete from customers where customerid = 9961;"
                     "delete from clients where clientid = 9961;");
    }

    // The run function makes the report call, error receives the report's message if wanted, and
    // prepare can set hooks on the report before it starts.
    PyxlSheet Run(const std::function<bool(TFlexCelReports &, TPgQuery &)> &run, QString *error = nullptr,
                  const std::function<void(TFlexCelReports &)> &prepare = {})
    {
        return RunReportSheet(dm->dbMain(), files, run, error, prepare);
    }

    std::unique_ptr<TdmMain> dm;
    ReportFiles files;
};

TEST_F(BinReports, BinAgeShowsTheLastMovementEachWay)
{
    // Area 0 means no area is chosen, so the whole building is reported.
    PyxlSheet s = Run([](TFlexCelReports &r, TPgQuery &q) { return r.ReportBinAge(q, 9961, 0, false, kRun); });
    // This row holds the group titles and the next one the captions, so bins come below both.
    const int heading = FindRow(s, 2, QStringLiteral("In"));
    ASSERT_GT(heading, 0);
    EXPECT_EQ(s.value(heading + 1, 6).toString(), QStringLiteral("TranType"));
    const int bb1 = FindRow(s, 1, QStringLiteral("BB1"));
    ASSERT_GT(bb1, heading);
    EXPECT_EQ(s.value(bb1, 3).toString(), QStringLiteral("Bea Binner"));
    // Column 5 is the days since the last movement in, column 9 since the last one out. BB1 went
    // in on 8 June at 12:00 and out on 9 June at 12:00, which gives 2.0 and 1.0 at kRun.
    EXPECT_NEAR(s.value(bb1, 5).toDouble(), 2.0, 1e-9);
    EXPECT_NEAR(s.value(bb1, 9).toDouble(), 1.0, 1e-9);
    const int bb2 = FindRow(s, 1, QStringLiteral("BB2"));
    ASSERT_GT(bb2, 0);
    // BB2 was only ever moved into: its cells for the way in are filled and those for the way out
    // stay empty.
    EXPECT_FALSE(s.value(bb2, 4).toString().isEmpty());
    EXPECT_TRUE(s.value(bb2, 6).toString().isEmpty());
    const int bb3 = FindRow(s, 1, QStringLiteral("BB3"));
    ASSERT_GT(bb3, 0);
    EXPECT_TRUE(s.value(bb3, 2).toString().isEmpty());
    // BB3 has only the movement out of 5 June at 00:00, and from there to 10 June at 12:00 is 5.5
    // days.
    EXPECT_NEAR(s.value(bb3, 9).toDouble(), 5.5, 1e-9);
    // A bin without movements gets no row at all.
    EXPECT_EQ(FindRow(s, 1, QStringLiteral("BB4")), 0);
    EXPECT_LT(bb1, bb2);
    EXPECT_LT(bb2, bb3);

    files.opened.clear();
    // With the HU count option on, BB5 stays because of its type 112 movement, while BB1, whose
    // movements are both of type 110, drops out.
    s = Run([](TFlexCelReports &r, TPgQuery &q) { return r.ReportBinAge(q, 9961, 0, true, kRun); });
    // The label may stand in column 1 with its prefix or in column 2 without it. FindRow gives 0
    // for a miss, so the sum is above 0 when either is found.
    EXPECT_GT(FindRow(s, 1, QStringLiteral("Check: HU Count Movements Only")) + FindRow(s, 2, QStringLiteral("HU Count Movements Only")), 0);
    EXPECT_GT(FindRow(s, 1, QStringLiteral("BB5")), 0);
    EXPECT_EQ(FindRow(s, 1, QStringLiteral("BB1")), 0);

    files.opened.clear();
    s = Run([](TFlexCelReports &r, TPgQuery &q) { return r.ReportBinAge(q, 9962, 0, false, kRun); });
    const int empty = FindRow(s, 2, QStringLiteral("In"));
    ASSERT_GT(empty, 0);
    // A building without bins is no error here: the sheet ends with the captions, at most one row
    // below the group titles.
    EXPECT_LE(s.maxRow, empty + 1);

    QString error;
    // An area id that does not exist is refused, and the message names the id.
    Run([](TFlexCelReports &r, TPgQuery &q) { return r.ReportBinAge(q, 0, 99961, false, kRun); }, &error);
    EXPECT_EQ(error, QStringLiteral("Invalid area id (99961)"));

    files.opened.clear();
    // Cancel is asked at the first progress step. The bin under way is still written, so BB1 is
    // there, and the run ends before BB2.
    s = Run([](TFlexCelReports &r, TPgQuery &q) { return r.ReportBinAge(q, 9961, 9961, false, kRun); }, &error,
            [](TFlexCelReports &r) { r.OnStepProgress = [&r](const QString &) { r.SetCancel(true); }; });
    EXPECT_GT(FindRow(s, 1, QStringLiteral("BB1")), 0);
    EXPECT_EQ(FindRow(s, 1, QStringLiteral("BB2")), 0);
}

TEST_F(BinReports, BinStatusGroupsByAreaWithItsFilters)
{
    // Building only, with both filters off, so all seven bins are listed under their two areas.
    PyxlSheet s = Run([](TFlexCelReports &r, TPgQuery &q) { return r.ReportBinStatus(q, 9961, 0, false, false); });
    const int bb1 = FindRow(s, 3, QStringLiteral("BB1"));
    ASSERT_GT(bb1, 0);
    EXPECT_EQ(s.value(bb1, 4).toString(), QStringLiteral("Bin size"));
    // The bin's measures are numbers; a bin without a dimension has empty cells.
    EXPECT_TRUE(NumberCell(s, bb1, 5, 1200, QStringLiteral("#,##0.00"), "Length"));
    EXPECT_TRUE(NumberCell(s, bb1, 6, 1000, QStringLiteral("#,##0.00"), "Width"));
    EXPECT_TRUE(NumberCell(s, bb1, 7, 1500, QStringLiteral("#,##0.00"), "Height"));
    EXPECT_TRUE(s.value(FindRow(s, 3, QStringLiteral("BB2")), 5).toString().isEmpty());
    // Column 8 adds up the units in the bin and column 9 counts its handling units: BB1 has the 8
    // units of BHU1.
    EXPECT_EQ(s.value(bb1, 8).toLongLong(), 8);
    EXPECT_EQ(s.value(bb1, 9).toLongLong(), 1);
    const int bb4 = FindRow(s, 3, QStringLiteral("BB4"));
    ASSERT_GT(bb4, 0);
    // Columns 8 to 10 of a bin with no stock and no route are left blank, not filled with 0.
    for (int c = 8; c <= 10; ++c)
        EXPECT_FALSE(s.value(bb4, c).isValid() && !s.value(bb4, c).toString().isEmpty()) << c;
    // The route to BB7 is counted in column 10, though the handling unit it belongs to has no
    // lines.
    EXPECT_EQ(s.value(FindRow(s, 3, QStringLiteral("BB7")), 10).toLongLong(), 1);
    QList<int> totals;
    for (int r = 1; r <= s.maxRow; ++r)
        if (s.value(r, 1).toString() == QLatin1String("Totals"))
            totals << r;
    // One totals row for each area. Its text gives the bins listed for the area out of all bins in
    // the selection, so BA1 shows 4 of 7 and BA2 3 of 7.
    ASSERT_EQ(totals.size(), 2);
    EXPECT_EQ(s.value(totals[0], 3).toString(), QStringLiteral("4 of 7"));
    EXPECT_EQ(s.value(totals[1], 3).toString(), QStringLiteral("3 of 7"));
    EXPECT_EQ(s.value(totals[0], 8).toLongLong(), 8);
    EXPECT_FALSE(s.value(totals[0], 10).isValid() && !s.value(totals[0], 10).toString().isEmpty());
    // The next area's title stands two rows below the totals of the area before it.
    EXPECT_EQ(s.value(totals[0] + 2, 1).toString(), QStringLiteral("Bin building - Second"));

    files.opened.clear();
    // Only empty bins, and of those not the reserved ones. BB7 holds no units but has a route, so
    // two of the area's three bins remain.
    s = Run([](TFlexCelReports &r, TPgQuery &q) { return r.ReportBinStatus(q, 9961, 9962, true, true); });
    EXPECT_GT(FindRow(s, 3, QStringLiteral("BB6")), 0); // lines all zero: empty
    EXPECT_GT(FindRow(s, 3, QStringLiteral("BB5")), 0);
    EXPECT_EQ(FindRow(s, 3, QStringLiteral("BB7")), 0); // reserved
    EXPECT_EQ(s.value(FindRow(s, 1, QStringLiteral("Totals")), 3).toString(), QStringLiteral("2 of 3"));

    // Filters that leave nothing: the headings and a totals row of zeros.
    testdb::exec("insert into huline (hulineid, huid, itemid, unitqty, statusid) values (9967, 9967, 9961, 1, 1070), "
                 "(9968, 9966, 9961, 1, 1070); insert into huheader (huid, huno, hutypeid, binid) values (9965, 'BHU5', 1, 9965);"
                 "insert into huline (hulineid, huid, itemid, unitqty, statusid) values (9965, 9965, 9961, 1, 1070);");
    files.opened.clear();
    // BB5, BB6 and BB7 each hold one unit by now, so the filter for empty bins drops all three.
    // The total still counts the area's bins, hence 0 of 3.
    s = Run([](TFlexCelReports &r, TPgQuery &q) { return r.ReportBinStatus(q, 0, 9962, true, false); });
    const int none = FindRow(s, 1, QStringLiteral("Totals"));
    ASSERT_GT(none, 0);
    EXPECT_EQ(s.value(none, 3).toString(), QStringLiteral("0 of 3"));
    // The headings stand directly above the totals, which shows that no bin row was written
    // between them.
    EXPECT_EQ(s.value(none - 1, 1).toString(), QStringLiteral("Building"));

    QString error;
    // A building that has no bins at all does fail, unlike a filter that hides the bins there are.
    Run([](TFlexCelReports &r, TPgQuery &q) { return r.ReportBinStatus(q, 9962, 0, false, false); }, &error);
    EXPECT_EQ(error, QStringLiteral("No data found for selection!"));
}

TEST_F(BinReports, ScreensFollowTheirOptions)
{
    ScopedScriptedMessages messages;
    TfrmRepBinStatus status;
    status.show();
    // The choice about reserved bins counts only together with the one for empty bins, so it is
    // disabled until that is ticked.
    EXPECT_FALSE(status.chkReservedBins()->isEnabled());
    status.chkOnlyEmptyBins()->click();
    EXPECT_TRUE(status.chkReservedBins()->isEnabled());
    status.chkReservedBins()->click();
    // Taking the first tick away also clears the second box, so a hidden choice cannot reach the
    // report.
    status.chkOnlyEmptyBins()->click();
    EXPECT_FALSE(status.chkReservedBins()->isEnabled());
    EXPECT_FALSE(status.chkReservedBins()->isChecked());
    status.cmbBuildings()->setCurrentIndex(status.cmbBuildings()->findText(QStringLiteral("BBD - Bin building")));
    status.btnGenerate()->click();
    EXPECT_EQ(files.opened.size(), 1) << messages->last().toStdString();

    TfrmRepBinAge age;
    age.show();
    EXPECT_EQ(age.cmbBuildings()->currentText(), QStringLiteral("[all]"));
    age.cmbBuildings()->setCurrentIndex(age.cmbBuildings()->findText(QStringLiteral("BBD - Bin building")));
    // Choosing the building fills the area list with that building's areas.
    EXPECT_GE(age.cmbAreas()->findText(QStringLiteral("BA2 - Second")), 0);
    age.chkHUCountOnly()->click();
    age.btnGenerate()->click();
    // The list was not cleared after the status report, so the second file makes two and lastPath
    // is the age report.
    ASSERT_EQ(files.opened.size(), 2) << messages->last().toStdString();
    const PyxlSheet s = PyxlBook(files.lastPath()).sheet(1);
    EXPECT_GT(FindRow(s, 1, QStringLiteral("BB5")), 0);
}

} // namespace bin_report_tests
