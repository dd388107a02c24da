/*
 * Runs the user performance report and the report of HUs not processed against rows planted in a
 * test database, reads the written workbooks back and compares values, formulas, fonts and fills.
 * A test calls the report through the fixture's Users or Run, or drives the matching screen by its
 * buttons. Either way the workbook path arrives in the fixture's ReportFiles, whose newest entry
 * is the one read. The second fixture builds on the first and leaves its clean-up to it, so
 * planted rows must keep to the ids and codes deleted there.
 */
#include <gtest/gtest.h>

#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "openpyxlread.h"
#include "pgtest.h"
#include "platform/db/pgquery.h"
#include "platform/workbook/workbook.h"
#include "reportfiles.h"
#include "reports/workbook/uFlexCelReports.h"
#include "reports/performance/ufrmRepUserPerformance.h"
#include "scriptedmessages.h"
#include "testdb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>

#include <memory>

namespace user_report_tests {

// The SQL in SetUp repeats this date as text, so both have to change together.
const QDate kDay(2026, 2, 10);

// The colour number as six upper-case hex digits, padded with zeros so that it can be compared as
// text with the colours read from a sheet; a colour of value 0xFF becomes "0000FF".
QString Hex(int paletteIndex)
{
    return QStringLiteral("%1").arg(platform::PaletteColour(paletteIndex), 6, 16, QLatin1Char('0')).toUpper();
}

// Gives the first row whose cell in the column equals the text exactly, blanks included, which is
// why " User" is searched with its leading space. Sheet rows start at 1, so 0 can stand for not
// found; check for it before using the result as a row.
int FindRow(const PyxlSheet &s, int col, const QString &text)
{
    for (int r = 1; r <= s.maxRow; ++r)
        if (s.value(r, col).toString() == text)
            return r;
    return 0;
}

// Holds one database connection and one ReportFiles per test. googletest builds a new fixture
// object for each test, so opened starts empty every time.
class UserReports : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The movements probe the edges of the counting. The two 114 rows share the source SP1 but
        // go to SPA and SPB, which separates source counts from destination counts. The two 120
        // rows lie one second apart around 18:00:00, the end of the window most used below.
        testdb::exec(
            "insert into sysusers (uid, userno, username, usersurname) values "
            "(9851, 'R51', 'Rita', 'Receiver'), (9852, 'M52', 'Milo', 'Mover');"
            "insert into deliveryline (deliverylineid, trandate, trantypeid, tranuid, huid, receivedqty, stackedqty, "
            "stagedqty) values (9851, '2026-02-10 08:00', 101, 9851, 1, 6, 0, 0), "
            "(9852, '2026-02-10 09:00', 105, 9851, 1, 0, 4, 3), (9853, '2026-02-10 09:30', 104, 9851, 2, 0, 5, 2);"
            "insert into movements (tranid, trandate, trantypeid, tranuid, tranqty, fromhuno, tohuno) values "
            "(9851, '2026-02-10 10:00', 110, 9852, 5, 'MV1', 'MV1'), "
            "(9852, '2026-02-10 11:00', 114, 9852, 2, 'SP1', 'SPA'), (9853, '2026-02-10 11:00', 114, 9852, 2, 'SP1', 'SPB'), "
            "(9854, '2026-02-10 18:00', 120, 9852, 7, 'PK1', 'DU1'), (9855, '2026-02-10 18:00:01', 120, 9852, 9, 'PK2', 'DU2');");
        // The connection must be given the test settings before Open, since Open uses what it
        // finds there.
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
    }
    // Also serves the derived fixture, which has no TearDown of its own.
    void TearDown() override
    {
        // The limit is static and outlives the test. Resetting it here covers a test that leaves
        // early on a failed assertion, before its own reset.
        TFlexCel::SetRecordsPerSheet(0);
        dm.reset();
        // Rows that point at others go first: movements and lines before units, units before bins,
        // then areas and buildings. The ranges also take in rows that single tests add, such as
        // movements 9856 and 9857.
        testdb::exec("delete from movements where tranid between 9850 and 9899;"
                     "delete from deliveryline where deliverylineid between 9850 and 9899;"
                     "delete from sysusers where uid between 9850 and 9899;"
                     "delete from huline where hulineid between 9850 and 9899;"
                     "delete from huheader where huid between 9850 and 9899;"
                     "delete from bins where binid between 9850 and 9899;"
                     "delete from areas where areaid between 9850 and 9899;"
                     "delete from buildings where buildingid between 9850 and 9899;"
                     "delete from items where itemid = 9861; delete from productmaster where productid = 9861;"
                     "delete from departments where departmentno = 'NPD'; delete from customers where customerid = 9861;"
                     "delete from clients where clientid = 9861;");
    }

    // Runs the user report for the window and returns its first sheet. A failed run gives an empty
    // sheet with maxRow 0, so tests check maxRow before they read cells; error, when given,
    // receives LastError in both cases.
    PyxlSheet Users(const QDateTime &from, const QDateTime &to, QString *error = nullptr,
                    const std::function<void(TFlexCelReports &)> &prepare = {})
    {
        TFlexCelReports report(dm->dbMain());
        // The hook comes before the queries and the run, so a handler set in it sees the first
        // progress step.
        if (prepare)
            prepare(report);
        auto q1 = report.SetupQuery();
        auto q2 = report.SetupQuery();
        const bool ok = report.ReportUserPerformance(*q1, *q2, QString(), from, to);
        if (error)
            *error = report.LastError;
        if (!ok)
            return {};
        // The path is that of the latest workbook opened, so a second call in one test reads its
        // own result.
        return PyxlBook(files.lastPath()).sheet(1);
    }

    // The reports and their queries work on this object's connection, so it has to outlive them.
    std::unique_ptr<TdmMain> dm;
    // As a member it redirects the temporary folder before SetUp starts and restores it after
    // TearDown has ended.
    ReportFiles files;
};

TEST_F(UserReports, UserPerformanceCountsPerKindOfWork)
{
    // Both ends of the window are hit exactly: a delivery line of R51 lies at 08:00 and a movement
    // of M52 at 18:00.
    const PyxlSheet s = Users(QDateTime(kDay, QTime(8, 0)), QDateTime(kDay, QTime(18, 0)));
    ASSERT_GT(s.maxRow, 0);
    // The two users are R51 and M52, the only ones with planted work.
    EXPECT_EQ(s.value(FindRow(s, 1, QStringLiteral("Users:")), 2).toString(), QStringLiteral("2"));
    const int heading = FindRow(s, 1, QStringLiteral(" User"));
    ASSERT_GT(heading, 0);
    EXPECT_EQ(s.value(heading, 48).toString(), QStringLiteral(" Total HUs "));

    const int rita = FindRow(s, 1, QStringLiteral("R51"));
    // Comparing with the heading row covers both the not-found result 0 and a match above the
    // table.
    ASSERT_GT(rita, heading);
    EXPECT_EQ(s.value(rita, 2).toString(), QStringLiteral("Rita Receiver"));
    // 101: 6 units, one HU; 104: stacked 5, staged 2, one HU each; 105 counts nowhere.
    const QList<qint64> receiving{6, 1, 0, 0, 2, 1, 5, 1};
    // Column c belongs to entry c - 3. Columns 3 and 4 expect 6 units in 1 HU, columns 7 and 8 the
    // staged 2 in 1, columns 9 and 10 the stacked 5 in 1.
    for (int c = 3; c <= 10; ++c)
        EXPECT_EQ(s.value(rita, c).toLongLong(), receiving[c - 3]) << c;
    // A kind of work the user did not do is still written as 0, in palette colour 15.
    for (int c = 11; c <= 46; ++c) {
        EXPECT_EQ(s.value(rita, c).toLongLong(), 0) << c;
        EXPECT_EQ(s.cell(rita, c).fontColour, Hex(15)) << c;
    }
    // The total adds unit columns and leaves out the HU counts between them. It jumps from Q to T
    // because R and S hold the split's source and destination counts. For R51 it adds C 6, G 2 and
    // I 5, which makes 13. The text of the formula is compared, not a calculated value.
    EXPECT_EQ(s.value(rita, 47).toString(),
              QStringLiteral("=SUM(C%1,E%1,G%1,I%1,K%1,M%1,O%1,Q%1,T%1,V%1,X%1,AA%1,AC%1,AF%1,AH%1,AJ%1,AL%1,AO%1,AQ%1,AS%1)")
                  .arg(rita));

    const int milo = FindRow(s, 1, QStringLiteral("M52"));
    ASSERT_GT(milo, heading);
    EXPECT_EQ(s.value(milo, 11).toLongLong(), 5); // HU Move units
    EXPECT_EQ(s.value(milo, 12).toLongLong(), 1);
    EXPECT_EQ(s.value(milo, 17).toLongLong(), 4); // split units
    EXPECT_EQ(s.value(milo, 18).toLongLong(), 1); // from one source
    EXPECT_EQ(s.value(milo, 19).toLongLong(), 2); // to two
    EXPECT_EQ(s.value(milo, 27).toLongLong(), 7); // the end of the window is included, a second later is not

    // Holds whichever of the two users is written first, since no other data rows are expected.
    const int totals = std::max(rita, milo) + 1;
    EXPECT_EQ(s.value(totals, 1).toString(), QStringLiteral("Total"));
    // Function 9 of SUBTOTAL is a sum that leaves out rows hidden by a filter. The range runs from
    // the row below the heading to the row above the totals.
    EXPECT_EQ(s.value(totals, 3).toString(), QStringLiteral("=SUBTOTAL(9,C%1:C%2)").arg(heading + 1).arg(totals - 1));
    // The stripes follow the sheet's row number, not the position in the table: even rows have
    // fill 34 and odd rows none.
    for (int r = heading + 1; r < totals; ++r)
        EXPECT_EQ(s.cell(r, 2).fill, r % 2 == 0 ? Hex(34) : QString()) << r;
    // Unlike a data row, a totals row on an odd line has a fill of its own, colour 2.
    EXPECT_EQ(s.cell(totals, 2).fill, totals % 2 == 0 ? Hex(34) : Hex(2));
}

// The counterpart of the split columns, where two rows from SP1 count as one source. Here two rows
// on CT1 must give 3 + 4 = 7 units and a count of 2.
TEST_F(UserReports, UserPerformanceCountsEachMoveIntoOneHUOnItsOwn)
{
    // Two HU counts of one user into one unit in the window count two units.
    testdb::exec("insert into movements (tranid, trandate, trantypeid, tranuid, tranqty, fromhuno, tohuno) values "
                 "(9856, '2026-02-10 12:00', 112, 9852, 3, 'CT1', 'CT1'), "
                 "(9857, '2026-02-10 13:00', 112, 9852, 4, 'CT1', 'CT1')");
    const PyxlSheet s = Users(QDateTime(kDay, QTime(8, 0)), QDateTime(kDay, QTime(18, 0)));
    const int heading = FindRow(s, 1, QStringLiteral(" User"));
    ASSERT_GT(heading, 0);
    // Makes sure column 15 is the HU count before figures are read from it by number.
    ASSERT_EQ(s.value(heading, 15).toString(), QStringLiteral(" HU Count Units"));
    const int milo = FindRow(s, 1, QStringLiteral("M52"));
    ASSERT_GT(milo, heading);
    EXPECT_EQ(s.value(milo, 15).toLongLong(), 7);
    EXPECT_EQ(s.value(milo, 16).toLongLong(), 2);
    EXPECT_EQ(s.value(milo, 12).toLongLong(), 1); // the one HU move
}

TEST_F(UserReports, UserPerformanceStopsAfterTheCurrentUserAndFindsNothingOutside)
{
    QString error;
    // An empty selection counts as a failed run, so the sheet comes back empty and the reason is
    // in error.
    EXPECT_EQ(Users(QDateTime(QDate(2001, 1, 1), QTime(0, 0)), QDateTime(QDate(2001, 1, 2), QTime(0, 0)), &error).maxRow,
              0);
    EXPECT_EQ(error, QStringLiteral("No data found for selection!"));
    EXPECT_TRUE(files.opened.isEmpty());

    // The window takes in the work of both users, so a single data row can only come from the
    // stop.
    const PyxlSheet s = Users(QDateTime(kDay, QTime(0, 0)), QDateTime(kDay, QTime(23, 0)), &error,
                              [](TFlexCelReports &r) {
                                  // The first progress step asks for the stop. The report captured
                                  // by reference is the local one in Users, which lives until the
                                  // run is over.
                                  r.OnStepProgress = [&r](const QString &) { r.SetCancel(true); };
                              });
    ASSERT_GT(s.maxRow, 0) << error.toStdString();
    const int heading = FindRow(s, 1, QStringLiteral(" User"));
    // Which user comes first is left open; it matters only that one complete row stands between
    // the heading and the totals.
    EXPECT_FALSE(s.value(heading + 1, 1).toString().isEmpty());
    EXPECT_EQ(s.value(heading + 2, 1).toString(), QStringLiteral("Total"));
    EXPECT_EQ(s.cell(heading + 1, 2).fill, (heading + 1) % 2 == 0 ? Hex(34) : QString());
}

TEST_F(UserReports, UserScreenPresetsAndItsMessage)
{
    ScopedScriptedMessages messages;
    TfrmRepUserPerformance screen;
    // The clock is replaced before show, so the first preset is already worked out from 14:30 and
    // not from the real time.
    screen.Now = [] { return QDateTime(QDate(2026, 2, 10), QTime(14, 30)); };
    screen.show();
    EXPECT_EQ(screen.cmbDateSelection()->currentText(), QStringLiteral("Today only"));
    EXPECT_FALSE(screen.cmbUsers()->isEnabled());
    EXPECT_EQ(screen.cmbUsers()->currentText(), QStringLiteral("[all]"));
    screen.cmbDateSelection()->setCurrentText(QStringLiteral("Last hour"));
    EXPECT_EQ(screen.FromMoment(), QDateTime(QDate(2026, 2, 10), QTime(13, 30)));
    EXPECT_EQ(screen.ToMoment(), QDateTime(QDate(2026, 2, 10), QTime(14, 30)));
    EXPECT_EQ(screen.lblDuration()->text(), QStringLiteral("0 day(s), 01h 00m 00s"));
    screen.Now = [] { return QDateTime(QDate(2026, 2, 10), QTime(0, 30)); };
    // The new clock has no effect until the range is worked out again. One hour back from 00:30
    // lands at 23:30 of the day before.
    screen.SetDateTime();
    EXPECT_EQ(screen.FromMoment(), QDateTime(QDate(2026, 2, 9), QTime(23, 30)));
    EXPECT_EQ(screen.ToMoment(), QDateTime(QDate(2026, 2, 10), QTime(0, 30)));
    screen.cmbDateSelection()->setCurrentText(QStringLiteral("Last 3 days"));
    // Today counts as the third day: the range starts at midnight on 8 February and ends at the
    // midnight that closes the 10th.
    EXPECT_EQ(screen.FromMoment(), QDateTime(QDate(2026, 2, 8), QTime(0, 0)));
    EXPECT_EQ(screen.ToMoment(), QDateTime(QDate(2026, 2, 11), QTime(0, 0)));

    // Only the end moves, to 1 February, while the start stays at 8 February from the preset.
    screen.dtpTo()->setDate(QDate(2026, 2, 1));
    screen.btnGenerate()->click();
    EXPECT_EQ(messages->last(), QStringLiteral("Your end date is earlier than your start date - can not do time travel yet, sorry"));
    // The order of these dates is valid but no rows lie between them, so the message now comes
    // from the report and also shows on the label.
    screen.dtpFrom()->setDate(QDate(2001, 1, 1));
    screen.dtpTo()->setDate(QDate(2001, 1, 2));
    screen.btnGenerate()->click();
    EXPECT_EQ(messages->last(), QStringLiteral("No data found for selection!"));
    EXPECT_EQ(screen.lblMessage()->text(), QStringLiteral("No data found for selection!"));
    EXPECT_TRUE(files.opened.isEmpty());

    screen.dtpFrom()->setDate(kDay);
    screen.dtpTo()->setDate(kDay.addDays(1));
    screen.btnGenerate()->click();
    // Exactly one file, because neither of the refused runs opened anything. The label must also
    // lose the earlier message.
    EXPECT_EQ(files.opened.size(), 1) << messages->last().toStdString();
    EXPECT_TRUE(screen.lblMessage()->text().isEmpty());
}

// ---- HUs not processed

class HUsNotProcessed : public UserReports
{
protected:
    void SetUp() override
    {
        // Opens the connection and plants the users first; the rows below come on top of those.
        UserReports::SetUp();
        // Run asks for today's work, so the movements need the current date and not kDay.
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        // Parents are inserted before the rows that point at them. Building 9863 gets nine units,
        // NPM1 to NPM9, for the sheet limit; 9864 gets no area and so can hold no unit.
        testdb::exec(("insert into clients (clientid, clientno, clientname, clientdesc) values (9861, 'NPC', 'NP', 'NP');"
                      "insert into customers (customerid, clientid, customerno, customerdesc) values (9861, 9861, 'NPCU', 'NP');"
                      "insert into departments (departmentno, departmentdesc) values ('NPD', 'NP dept');"
                      "insert into productmaster (productid, departmentno, styleno, styledesc, skuno) values "
                      "(9861, 'NPD', 'NPS', 'NP style', 'NPSKU');"
                      "insert into items (itemid, productid, customerid) values (9861, 9861, 9861);"
                      "insert into buildings (buildingid, buildingno, buildingdesc) values "
                      "(9861, 'NPB1', 'Main'), (9862, 'NPB2', 'Other'), (9863, 'NPB3', 'Many'), (9864, 'NPB4', 'Empty');"
                      "insert into areas (areaid, areano, areadesc, buildingid) values (9861, 'NPA1', 'Main area', 9861), "
                      "(9862, 'NPA2', 'Other area', 9862), (9863, 'NPA3', 'Many area', 9863);"
                      "insert into bins (binid, binno, areaid, statusid) values (9861, 'NPBIN1', 9861, 1700), "
                      "(9862, 'NPBIN2', 9862, 1700), (9863, 'NPBIN3', 9863, 1700);"
                      "insert into huheader (huid, huno, hutypeid, binid, palletno, lastcountdate) values "
                      "(9861, 'NPHU1', 1, 9861, 'P1', '2026-01-05 10:11:12'), (9862, 'NPHU2', 1, 9861, null, null), "
                      "(9863, 'NPHU3', 1, 9861, null, null), (9864, 'NPHU4', 1, 9861, null, null);"
                      "insert into huheader (huid, huno, hutypeid, binid) select 9870 + g, 'NPM' || g, 1, 9863 "
                      "from generate_series(1, 9) g;"
                      "insert into huline (hulineid, huid, itemid, unitqty, statusid) values (9861, 9861, 9861, 5, 1070), "
                      "(9862, 9862, 9861, 3, 1070), (9863, 9863, 9861, 2, 1070);"
                      // NPHU1 counted today in its area; NPHU2 moved in from the other building; NPHU3
                      // picked only (a type not ticked); NPHU4 has no lines.
                      "insert into movements (tranid, trandate, trantypeid, fromhuid, frombuildingid, fromareaid, "
                      "tobuildingid) values "
                      "(9861, '" + today + " 06:00', 112, 9861, 9861, 9861, 9861), "
                      "(9862, '" + today + " 06:00', 110, 9862, 9862, 9862, 9861), "
                      "(9863, '" + today + " 06:00', 120, 9863, 9861, 9861, 9861);")
                         .toStdString());
    }

    // Takes building and area ids, with 0 for no restriction, and a list of five type positions
    // where 0 means not ticked. It returns the whole book because a run can fill several sheets.
    PyxlBook Run(int building, int area, const QList<int> &types, QString *error = nullptr, bool stopFirst = false)
    {
        TFlexCelReports report(dm->dbMain());
        // Set before the run starts, so the report meets the stop at its first check.
        report.SetCancel(stopFirst);
        auto q = report.SetupQuery();
        const QDate today = QDate::currentDate();
        const bool ok = report.ReportHUsNotProcessed(*q, building, today, today, area, types);
        if (error)
            *error = report.LastError;
        // error is already filled here, so a caller can expect the exception and still compare the
        // text.
        if (!ok)
            throw std::runtime_error(report.LastError.toStdString());
        return PyxlBook(files.lastPath());
    }
};

TEST_F(HUsNotProcessed, ListsTheUnitsNoTickedMovementCameFrom)
{
    // Of the four units in the building only NPHU1 has a ticked movement out of it, so the other
    // three must be listed.
    const PyxlSheet s = Run(9861, 0, {112, 110, 0, 0, 0}).sheet(1);
    EXPECT_EQ(s.value(FindRow(s, 1, QStringLiteral("Transaction Types:")), 2).toString(),
              QStringLiteral("HU Count, HU Move"));
    const int caption = FindRow(s, 1, QStringLiteral("Building"));
    ASSERT_GT(caption, 0);
    EXPECT_EQ(s.value(caption, 7).toString(), QStringLiteral("Last Count"));
    EXPECT_EQ(FindRow(s, 5, QStringLiteral("NPHU1")), 0); // counted today
    const int moved = FindRow(s, 5, QStringLiteral("NPHU2"));
    ASSERT_GT(moved, caption); // its move came from the other building
    EXPECT_EQ(s.value(moved, 1).toString(), QStringLiteral("NPB1 - Main"));
    EXPECT_EQ(s.value(moved, 2).toString(), QStringLiteral("NPA1 - Main area"));
    EXPECT_EQ(s.value(moved, 3).toString(), QStringLiteral("NPBIN1"));
    EXPECT_EQ(s.value(moved, 6).toLongLong(), 3);
    EXPECT_GT(FindRow(s, 5, QStringLiteral("NPHU3")), caption); // picking not ticked
    const int empty = FindRow(s, 5, QStringLiteral("NPHU4"));
    ASSERT_GT(empty, caption);
    EXPECT_EQ(s.value(empty, 6).toLongLong(), 0);

    // With picking ticked NPHU3 is processed; the count's date shows with seconds.
    files.opened.clear();
    // Selects by area alone this time. Counting removes NPHU1 and picking removes NPHU3, while
    // NPHU2 comes back.
    const PyxlSheet t = Run(0, 9861, {112, 0, 120, 0, 0}).sheet(1);
    EXPECT_EQ(FindRow(t, 5, QStringLiteral("NPHU3")), 0);
    EXPECT_GT(FindRow(t, 5, QStringLiteral("NPHU2")), 0); // a move is not ticked now
}

TEST_F(HUsNotProcessed, SheetsFollowTheLimitAndStopAndFailuresEndCleanly)
{
    ScopedScriptedMessages messages;
    TFlexCel::SetRecordsPerSheet(4);
    const PyxlBook book = Run(9863, 0, {112, 0, 0, 0, 0});
    // One question for the whole run, although three sheets follow from it.
    ASSERT_EQ(messages->count(), 1);
    EXPECT_TRUE(messages->last().startsWith(QLatin1String("A spreadsheet can only hold 4 rows on a sheet. This selection contains 9 records.")));
    // Nine records at four to a sheet fill 4, 4 and 1.
    ASSERT_EQ(book.sheetCount(), 3);
    int units = 0;
    for (int i = 1; i <= 3; ++i) {
        const PyxlSheet &s = book.sheet(i);
        const int caption = FindRow(s, 1, QStringLiteral("Building"));
        ASSERT_GT(caption, 0) << i;
        // The first sheet carries the selection lines above its captions; the following sheets
        // start with the captions.
        if (i > 1) {
            EXPECT_EQ(caption, 1) << i;
        }
        for (int r = caption + 1; r <= s.maxRow; ++r)
            units += s.value(r, 5).toString().startsWith(QLatin1String("NPM")) ? 1 : 0;
    }
    EXPECT_EQ(units, 9);
    // Lifted before the next runs, which are about stopping and failing and not about splitting.
    TFlexCel::SetRecordsPerSheet(0);

    files.opened.clear();
    const PyxlSheet stopped = Run(9861, 0, {112, 0, 0, 0, 0}, nullptr, true).sheet(1);
    const int caption = FindRow(stopped, 1, QStringLiteral("Building"));
    ASSERT_GT(caption, 0);
    // A stopped run still writes a readable workbook, which ends at the caption row.
    EXPECT_EQ(stopped.maxRow, caption);

    QString error;
    // The two failures differ: an area id that does not exist is refused by name, while an
    // existing building without units reports an empty selection.
    EXPECT_THROW(Run(9861, 98999, {112, 0, 0, 0, 0}, &error), std::runtime_error);
    EXPECT_EQ(error, QStringLiteral("Invalid area id (98999)"));
    EXPECT_THROW(Run(9864, 0, {112, 0, 0, 0, 0}, &error), std::runtime_error);
    EXPECT_EQ(error, QStringLiteral("No data found for selection!"));
}

TEST_F(HUsNotProcessed, ScreenKeepsGenerateToTickedTypes)
{
    ScopedScriptedMessages messages;
    TfrmRepHUsNotProcessed screen;
    screen.show();
    EXPECT_TRUE(screen.chkHUCount()->isChecked());
    EXPECT_EQ(screen.cmbBuildings()->currentText(), QStringLiteral("[all]"));
    // Takes away the last ticked type, which has to disable Generate until another one is ticked.
    screen.chkHUCount()->click();
    EXPECT_FALSE(screen.btnGenerate()->isEnabled());
    screen.chkPicking()->click();
    EXPECT_TRUE(screen.btnGenerate()->isEnabled());
    EXPECT_EQ(screen.TransactionTypes(), QList<int>({0, 0, 120, 0, 0}));
    // Choosing a building narrows the area list to its own areas.
    screen.cmbBuildings()->setCurrentIndex(screen.cmbBuildings()->findText(QStringLiteral("NPB1 - Main")));
    ASSERT_GE(screen.cmbAreas()->findText(QStringLiteral("NPA1 - Main area")), 0);
    EXPECT_LT(screen.cmbAreas()->findText(QStringLiteral("NPA2 - Other area")), 0);
    screen.cmbDateSelection()->setCurrentIndex(TfrmReportBase::TodayOnly);
    screen.btnGenerate()->click();
    ASSERT_EQ(files.opened.size(), 1) << messages->last().toStdString();
    const PyxlSheet s = PyxlBook(files.lastPath()).sheet(1);
    // Picking is now the one ticked type, so NPHU3 drops out and NPHU1, which was only counted,
    // appears.
    EXPECT_EQ(FindRow(s, 5, QStringLiteral("NPHU3")), 0);
    EXPECT_GT(FindRow(s, 5, QStringLiteral("NPHU1")), 0);
}

} // namespace user_report_tests
