/*
 * Tests the reports that gather figures from several site databases into one workbook, together
 * with their forms and menu entries. The fixture lists three sites in the main database, two with
 * a real database and one without. Report tests connect to a site, load its figures into a
 * TCSiteReports and repeat this for the next site before one call writes the sheet. Form tests
 * reach the same result through ticks, combo boxes and the Generate button. The global gCore and
 * the object behind GetSites are shared state, which SetUp and TearDown put in place and remove in
 * a fixed order.
 */
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/shell/udmMain.h"
#include "openpyxlread.h"
#include "pgtest.h"
#include "platform/db/pgquery.h"
#include "platform/workbook/workbook.h"
#include "reportfiles.h"
#include "reports/sites/uSiteReports.h"
#include "reports/sites/uSites.h"
#include "reports/sites/ufrmRepSitePerformance.h"
#include "scriptedmessages.h"
#include "sitefixture.h"
#include "testdb.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

#include <memory>

using sitefixture::ExecOnSite;
using sitefixture::SiteDatabase;

namespace site_report_tests {

// Saturday 3 January 2026 and the Sunday after.
const QDate kSaturday(2026, 1, 3), kSunday(2026, 1, 4);

// Six hex digits in upper case with leading zeros, to compare as text with a cell's colours.
QString Hex(int paletteIndex)
{
    return QStringLiteral("%1").arg(platform::PaletteColour(paletteIndex), 6, 16, QLatin1Char('0')).toUpper();
}

// The first row at or after from whose cell in col reads text; 0 when none.
int FindRow(const PyxlSheet &s, int col, const QString &text, int from = 1)
{
    // A start row is needed because site names stand in column 3 twice: in the selection blocks at
    // the top and in the table below.
    for (int r = from; r <= s.maxRow; ++r)
        if (s.value(r, col).toString() == text)
            return r;
    return 0;
}

// The data rows between the caption row and the totals row.
QList<int> DataRows(const PyxlSheet &s, int caption)
{
    QList<int> rows;
    // Ends at the totals row or at the end of the sheet. A blank first column does not end it,
    // since the second site of a day has no day name there.
    for (int r = caption + 1; r <= s.maxRow && s.value(r, 1).toString() != QLatin1String("Total"); ++r)
        rows.append(r);
    return rows;
}

// Runs before and after each test in both site databases. Rows with ids from 9800 to 9899 are
// covered, dependent rows first. Departments are not included, so a test that adds one has to
// delete it itself.
const char *kSiteCleanup = "delete from stockadjustments where tranid between 9800 and 9899;"
                           "delete from movements where tranid between 9800 and 9899;"
                           "delete from deliveryline where deliverylineid between 9800 and 9899;"
                           "delete from orderline where orderlineid between 9800 and 9899;"
                           "delete from orderheader where orderid between 9800 and 9899;"
                           "delete from sysusers where uid between 9800 and 9899;"
                           "delete from areas where areaid between 9800 and 9899;"
                           "delete from buildings where buildingid between 9800 and 9899;";

// Sites North (database 2) and South (database 3), and Gone (no database); rows in the
// site databases are removed afterwards.
class SiteReports : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Replaces the whole list, so the tests can count on three sites at the places 0 North, 1
        // South and 2 Gone. SiteDatabase creates the databases on first use, before the clean-up
        // below needs them.
        testdb::exec("delete from sites;"
                     "insert into sites (siteid, sitename, server, databasepath) values "
                     "(9801, 'North', '" + TestDbParam("host").toStdString() + "', '" + SiteDatabase(2).toStdString()
                     + "'), (9802, 'South', '" + TestDbParam("host").toStdString() + "', '"
                     + SiteDatabase(3).toStdString() + "'), (9803, 'Gone', '" + TestDbParam("host").toStdString()
                     + "', 'zarn5_no_such_site')");
        // Rows left by a run that broke off would clash with the inserts or be counted twice.
        ExecOnSite(2, kSiteCleanup);
        ExecOnSite(3, kSiteCleanup);
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        // The site user and password must be in place before a test connects to its first site.
        access = std::make_unique<SiteAccess>();
        // The code under test reads the global gCore, so the previous one is kept and the test's
        // own put in its place. The new one works on dm's connection.
        savedCore = gCore;
        core = std::make_unique<TCore>(&dm->dbMain());
        gCore = core.get();
    }

    void TearDown() override
    {
        // Undone in reverse: the global is restored before its object goes, and the sites are
        // released while the settings and the main connection still exist.
        gCore = savedCore;
        core.reset();
        ReleaseSites();
        access.reset();
        dm.reset();
        ExecOnSite(2, kSiteCleanup);
        ExecOnSite(3, kSiteCleanup);
        testdb::exec("delete from sites");
    }

    // Loads one site into the report as a form does; index is its place in SITES.
    template <class Load>
    void LoadSite(TCSiteReports &report, int index, const QDate &from, const QDate &to, Load load,
                  TRSiteReportPars pars = {})
    {
        // The sites share one query, which ConnectToSite points at the chosen site. A site
        // therefore has to be loaded completely before the next call connects to another.
        TCSites &sites = GetSites();
        TCSiteDataSet *site = sites.Items(index);
        QString error;
        // A failed ASSERT leaves this helper only; the calling test carries on with its next
        // statement.
        ASSERT_TRUE(sites.ConnectToSite(site, error)) << error.toStdString();
        report.SiteQuery = &sites.SiteQuery();
        // Both ends are set to midnight. The order and movement loads take the end as a whole day;
        // the user load needs a time, which its caller sets inside load.
        report.StartDate = QDateTime(from, QTime(0, 0));
        report.EndDate = QDateTime(to, QTime(0, 0));
        load(report);
        // Filled after load has run, so an end that load changed also reaches the heading block.
        // The site name and dates in pars are overwritten; the other fields only describe the
        // selection on the sheet.
        pars.SiteName = site->SiteName;
        pars.StartDate = report.StartDate;
        pars.EndDate = report.EndDate;
        report.Parameters.append(pars);
    }

    // Checks the result of a report call and reads the first sheet of the newest workbook. On
    // failure it records LastError and returns an empty sheet, so that the reading does not fail
    // on a missing path.
    PyxlSheet Written(bool ok, const TCSiteReports &report)
    {
        EXPECT_TRUE(ok) << report.LastError.toStdString();
        if (!ok || files.opened.isEmpty())
            return {};
        return PyxlBook(files.lastPath()).sheet(1);
    }

    // The members are released explicitly in TearDown, because their order there matters.
    std::unique_ptr<TdmMain> dm;
    std::unique_ptr<SiteAccess> access;
    std::unique_ptr<TCore> core;
    TCore *savedCore = nullptr;
    ReportFiles files;
};

TEST_F(SiteReports, OrderSheetPutsTheSitesOfADayTogether)
{
    ExecOnSite(2, "insert into stockadjustments (tranid, trandate, reasonid, orderlineid, unitqty) values "
                  "(9801, '2026-01-03 08:00', 300, 9801, -3), (9802, '2026-01-03 09:00', 300, 9801, -2), "
                  "(9803, '2026-01-03 10:00', 300, 9802, 3), (9804, '2026-01-03 11:00', 110, 9801, -2), "
                  "(9805, '2026-01-03 12:00', 555, 9802, 1), (9806, '2026-01-03 12:00', 110, null, 50);"
                  "insert into movements (tranid, trandate, trantypeid, tranqty) values "
                  "(9801, '2026-01-03 23:59:59', 120, 4), (9802, '2026-01-04 00:00', 120, 6), "
                  "(9803, '2026-01-04 10:00', 999, 9);");
    ExecOnSite(3, "insert into movements (tranid, trandate, trantypeid, tranqty) values "
                  "(9801, '2026-01-03 10:00', 120, 2), (9802, '2026-01-03 10:00', 121, 7);");
    TCSiteReports report(dm->dbMain(), GetSites());
    ASSERT_EQ(GetSites().Count(), 3);
    const TReportFilter none;
    TRSiteReportPars pars;
    pars.Department = QStringLiteral("[all]");
    LoadSite(report, 0, kSaturday, kSunday, [&](TCSiteReports &r) { r.LoadOrderPerformanceDataSet(none); }, pars);
    LoadSite(report, 1, kSaturday, kSaturday, [&](TCSiteReports &r) { r.LoadOrderPerformanceDataSet(none); }, pars);
    // Two days for North and one for South.
    ASSERT_EQ(report.Results.size(), 3);
    const PyxlSheet s = Written(report.ReportSiteOrderPerformance(), report);

    // One block per site; "[all]" lines left out.
    const int north = FindRow(s, 1, QStringLiteral("Site:"));
    // Each site takes two lines here, its name and its period, with no gap between the blocks. The
    // captions therefore follow at north + 4.
    ASSERT_GT(north, 0);
    EXPECT_EQ(s.value(north, 3).toString(), QStringLiteral("North"));
    EXPECT_EQ(s.value(north + 1, 3).toString(), QStringLiteral("03/01/2026 to 04/01/2026 2 day(s)"));
    EXPECT_EQ(s.value(north + 2, 1).toString(), QStringLiteral("Site:"));
    EXPECT_EQ(s.value(north + 2, 3).toString(), QStringLiteral("South"));
    EXPECT_EQ(s.value(north + 3, 3).toString(), QStringLiteral("03/01/2026 to 03/01/2026 1 day(s)"));
    EXPECT_EQ(FindRow(s, 1, QStringLiteral("Department:")), 0);

    const int caption = FindRow(s, 1, QStringLiteral("Day"));
    ASSERT_EQ(caption, north + 4);
    EXPECT_EQ(s.value(caption, 15).toString(), QStringLiteral("Shipment"));
    // Saturday: both sites under one Day/Date pair, filled 36; Sunday filled 6.
    EXPECT_EQ(s.value(caption + 1, 1).toString(), QStringLiteral("Sat"));
    EXPECT_EQ(s.value(caption + 1, 2).toString(), QStringLiteral("03/01/2026"));
    // True when the cell is missing or its text is empty: the date stands on the first row of a
    // day and is not repeated for the second site.
    EXPECT_FALSE(s.value(caption + 2, 2).isValid() && !s.value(caption + 2, 2).toString().isEmpty());
    // Sorted because the order of the sites within a day is not fixed by the test; the rows are
    // then told apart by name.
    QStringList sites{s.value(caption + 1, 3).toString(), s.value(caption + 2, 3).toString()};
    sites.sort();
    EXPECT_EQ(sites, QStringList({QStringLiteral("North"), QStringLiteral("South")}));
    const int northSat = s.value(caption + 1, 3).toString() == QLatin1String("North") ? caption + 1 : caption + 2;
    const int southSat = northSat == caption + 1 ? caption + 2 : caption + 1;
    EXPECT_EQ(s.value(northSat, 5).toLongLong(), 4);   // Picked, 23:59:59 still Saturday
    // A plain sum would give -2, since -5 and 3 partly cancel out; the absolute values give 8.
    EXPECT_EQ(s.value(northSat, 15).toLongLong(), 8);  // Shipment |-5| + |3|
    EXPECT_EQ(s.value(northSat, 16).toLongLong(), -1); // Adjust -2 + 1, the line without order left out
    EXPECT_EQ(s.value(southSat, 5).toLongLong(), 2);
    EXPECT_EQ(s.value(southSat, 6).toLongLong(), 7);
    EXPECT_EQ(s.cell(caption + 1, 1).fill, Hex(36));
    // Column 16 is the last one checked, so the colour of the day reaches across the row and both
    // sites.
    EXPECT_EQ(s.cell(caption + 2, 16).fill, Hex(36));
    // A single row, because South was loaded for Saturday alone.
    EXPECT_EQ(s.value(caption + 3, 1).toString(), QStringLiteral("Sun"));
    EXPECT_EQ(s.value(caption + 3, 5).toLongLong(), 6);
    EXPECT_EQ(s.cell(caption + 3, 1).fill, Hex(6));
    EXPECT_EQ(s.value(caption + 4, 1).toString(), QStringLiteral("Total"));
    // The range starts at the caption row itself. That does not change the sum, as SUBTOTAL skips
    // text cells.
    EXPECT_EQ(s.value(caption + 4, 5).toString(),
              QStringLiteral("=SUBTOTAL(9,E%1:E%2)").arg(caption).arg(caption + 3));
}

TEST_F(SiteReports, MovementAndUserSheetsCountTheirOwnColumns)
{
    // Both sites get identical rows, so a difference between them on the sheet can only come from
    // the filters given to each load.
    for (int site : {2, 3}) {
        const int bump = site == 2 ? 0 : 1000;
        Q_UNUSED(bump);
        ExecOnSite(site, "insert into buildings (buildingid, buildingno, buildingdesc) values "
                         "(9811, 'MB1', 'One'), (9812, 'MB2', 'Two');"
                         "insert into sysusers (uid, userno, username, usersurname) values "
                         "(9831, 'U31', 'Una', 'Receiver'), (9832, 'U32', 'Ben', 'Mover');"
                         "insert into deliveryline (deliverylineid, trandate, trantypeid, tranuid, receivedqty, "
                         "stackedqty, stagedqty) values "
                         "(9801, '2026-01-03 08:00', 101, 9831, 6, 0, 0), "
                         "(9802, '2026-01-03 09:00', 105, 9831, 0, 4, 3), "
                         "(9803, '2026-01-03 09:00', 102, 9832, 2, 0, 0);"
                         "insert into movements (tranid, trandate, trantypeid, tranuid, tranqty, tobuildingid) values "
                         "(9801, '2026-01-03 10:00', 110, 9832, 5, 9811), (9802, '2026-01-03 11:00', 110, 9832, 7, 9812), "
                         "(9803, '2026-01-03 12:00', 118, 9832, 1, 9811);");
    }
    TCSiteReports report(dm->dbMain(), GetSites());
    const TReportFilter none;
    // North narrowed to building MB1 at the "to" end, South to MB2.
    LoadSite(report, 0, kSaturday, kSaturday, [&](TCSiteReports &r) {
        // Narrows by the building moved to, with 0 for no area. Of the 110 movements, 5 units went
        // to MB1 and 7 to MB2, so the sheet must show 5 for North.
        r.LoadMovePerformanceDataSet(none, none, none, SiteToLocationFilter(9811, 0));
    });
    TRSiteReportPars south;
    // This text only feeds the heading block; the filter that narrows South's figures is passed
    // separately in the load below.
    south.BuildingTo = QStringLiteral("MB2 - Two");
    LoadSite(
        report, 1, kSaturday, kSaturday,
        [&](TCSiteReports &r) { r.LoadMovePerformanceDataSet(none, none, none, SiteToLocationFilter(9812, 0)); },
        south);
    PyxlSheet s = Written(report.ReportSiteMovePerformance(), report);
    const int caption = FindRow(s, 1, QStringLiteral("Day"));
    ASSERT_GT(caption, 0);
    // The search starts at the top, so finding the line directly above the captions shows that
    // North's block has none.
    EXPECT_EQ(FindRow(s, 1, QStringLiteral("Building To:")), caption - 1);
    // Starts at the captions to pass over the same names in the heading blocks.
    const int north = FindRow(s, 3, QStringLiteral("North"), caption);
    const int southRow = FindRow(s, 3, QStringLiteral("South"), caption);
    ASSERT_GT(north, 0);
    EXPECT_EQ(s.value(north, 4).toLongLong(), 6);  // Create
    // The one 105 row feeds two columns of this sheet, 4 stacked and 3 staged.
    EXPECT_EQ(s.value(north, 6).toLongLong(), 4);  // Stack takes 105
    EXPECT_EQ(s.value(north, 7).toLongLong(), 3);  // Stage takes 105
    EXPECT_EQ(s.value(north, 9).toLongLong(), 5);  // HU Move to MB1
    EXPECT_EQ(s.value(southRow, 9).toLongLong(), 7); // HU Move to MB2
    EXPECT_EQ(s.value(north, 13).toLongLong(), 1); // Flush

    // The user sheet: 105 counts nowhere; a user without movements shows grey zeros.
    files.opened.clear();
    // A new report object, since Results and Parameters of the first still hold the movement
    // figures.
    TCSiteReports users(dm->dbMain(), GetSites());
    LoadSite(users, 0, kSaturday, kSaturday, [&](TCSiteReports &r) {
        // Midnight, as set by LoadSite, would end the window before the planted work begins. The
        // load returns the number of users found.
        r.EndDate = QDateTime(kSaturday, QTime(23, 59, 59));
        EXPECT_EQ(r.LoadUserPerformanceDataSet(), 2);
    });
    s = Written(users.ReportSiteUserPerformance(), users);
    const int una = FindRow(s, 2, QStringLiteral("U31"));
    ASSERT_GT(una, 0);
    EXPECT_EQ(s.value(una, 1).toString(), QStringLiteral("North"));
    EXPECT_EQ(s.value(una, 3).toString(), QStringLiteral("Una Receiver"));
    EXPECT_EQ(s.value(una, 4).toLongLong(), 6);
    qint64 sum = 0;
    // Adding all the kinds of work shows that the 4 and 3 of the 105 row have not slipped into
    // some other column.
    for (int c = 4; c <= 21; ++c)
        sum += s.value(una, c).toLongLong();
    EXPECT_EQ(sum, 6);
    for (int c = 8; c <= 21; ++c)
        EXPECT_EQ(s.cell(una, c).fontColour, Hex(15)) << c;
    // The columns D to U, 4 to 21, hold units without HU counts between them, so one unbroken
    // range is enough.
    EXPECT_EQ(s.value(una, 22).toString(), QStringLiteral("=SUM(D%1:U%1)").arg(una));
    const int ben = FindRow(s, 2, QStringLiteral("U32"));
    ASSERT_GT(ben, 0);
    EXPECT_EQ(s.value(ben, 1).toString(), QString()); // the site only on its first row
    EXPECT_EQ(s.value(ben, 5).toLongLong(), 2);
    // 5 to MB1 and 7 to MB2 make 12.
    EXPECT_EQ(s.value(ben, 8).toLongLong(), 12); // both HU moves: the user sheet has no building filter
    EXPECT_EQ(s.value(ben, 21).toLongLong(), 1);
    const int total = std::max(una, ben) + 1;
    EXPECT_EQ(s.value(total, 1).toString(), QStringLiteral("Total"));
    EXPECT_EQ(s.value(total, 22).toString(), QStringLiteral("=SUBTOTAL(9,V%1:V%2)").arg(std::min(una, ben)).arg(total - 1));
    // The captions stand directly above the first user row.
    EXPECT_EQ(FindRow(s, 4, QStringLiteral("HU Create")), std::min(una, ben) - 1);
}

// ---- the forms

class SiteForms : public SiteReports
{
protected:
    // Creates a form and shows it, as the application would, before the test touches its grid. The
    // caller owns it, so the form is gone before TearDown releases the sites it uses.
    template <class TForm>
    std::unique_ptr<TForm> Open()
    {
        auto form = std::make_unique<TForm>();
        form->show();
        return form;
    }
};

TEST_F(SiteForms, SelectionChecksAndAnUnreachableSiteIsSkipped)
{
    ScopedScriptedMessages messages;
    // Dated with the database's now(), because the form's default period is counted back from the
    // current day.
    ExecOnSite(2, "insert into movements (tranid, trandate, trantypeid, tranqty) values (9801, now(), 120, 4)");
    ExecOnSite(3, "insert into movements (tranid, trandate, trantypeid, tranqty) values (9801, now(), 120, 5)");
    auto form = Open<TfrmRepSiteOrderPerformance>();
    ASSERT_EQ(form->grdReport()->rowCount(), 3);
    EXPECT_EQ(form->CellText(0, TfrmRepMultiSiteBase::DateColumn), QStringLiteral("Last 7 days"));

    // No row is ticked yet, so the run has to end with a message and no file.
    form->btnGenerate()->click();
    EXPECT_EQ(form->lblMsg()->text(), QStringLiteral("No sites selected!"));
    EXPECT_TRUE(files.opened.isEmpty());

    form->SetTicked(1, true);
    // Index -1 leaves the combo box without a choice. The check then names the site concerned and
    // stops before anything is loaded.
    form->ComboAt(1, TfrmRepMultiSiteBase::DateColumn)->setCurrentIndex(-1);
    form->btnGenerate()->click();
    EXPECT_EQ(form->lblMsg()->text(), QStringLiteral("South requires a date range"));
    EXPECT_TRUE(files.opened.isEmpty());

    // The default period includes today; Gone is skipped and the run goes on.
    form->ComboAt(1, TfrmRepMultiSiteBase::DateColumn)->setCurrentText(QStringLiteral("Last 7 days"));
    for (int r = 0; r < 3; ++r)
        form->SetTicked(r, true);
    form->btnGenerate()->click();
    ASSERT_EQ(files.opened.size(), 1) << messages->last().toStdString();
    EXPECT_TRUE(form->mmLog()->toPlainText().contains(QLatin1String("Cannot connect to Gone")));
    EXPECT_EQ(form->lblMsg()->text(), QStringLiteral("Completed"));
    // The button has turned into Stop during the run and must be back to its normal text
    // afterwards.
    EXPECT_EQ(form->btnGenerate()->text(), QStringLiteral("&Generate"));
    const PyxlSheet s = PyxlBook(files.lastPath()).sheet(1);
    const int caption = FindRow(s, 1, QStringLiteral("Day"));
    ASSERT_GT(caption, 0);
    qint64 picked = 0;
    int rows = 0;
    // Adds up the rows of both sites: 4 picked in North and 5 in South.
    for (int r : DataRows(s, caption)) {
        picked += s.value(r, 5).toLongLong();
        ++rows;
    }
    // Days without movements get a row too; otherwise there would be only two.
    EXPECT_EQ(rows, 14); // seven days of two sites
    EXPECT_EQ(picked, 9);
    EXPECT_EQ(FindRow(s, 3, QStringLiteral("Gone")), 0);
    // Skipping the unreachable site must not remove it from the list.
    EXPECT_EQ(testdb::scalar("select count(*) from sites"), "3");
}

TEST_F(SiteForms, EachSiteIsNarrowedByItsOwnChoices)
{
    ScopedScriptedMessages messages;
    ExecOnSite(2, "insert into buildings (buildingid, buildingno, buildingdesc) values (9811, 'NB1', 'North one'), "
                  "(9812, 'NB2', 'North two');"
                  "insert into movements (tranid, trandate, trantypeid, tranqty, tobuildingid) values "
                  "(9801, now(), 110, 5, 9811), (9802, now(), 110, 7, 9812);");
    // Unlike the other rows, the department is outside the common clean-up. It is deleted before
    // the insert in case an earlier run ended before its last line.
    ExecOnSite(3, "insert into buildings (buildingid, buildingno, buildingdesc) values (9821, 'SB1', 'South one'), "
                  "(9822, 'SB2', 'South two');"
                  "insert into movements (tranid, trandate, trantypeid, tranqty, tobuildingid) values "
                  "(9801, now(), 110, 11, 9821), (9802, now(), 110, 13, 9822);"
                  "delete from departments where departmentno = '981';"
                  "insert into departments (departmentno, departmentdesc) values ('981', 'South dept');");
    auto form = Open<TfrmRepSiteMovePerformance>();
    using F = TfrmRepSiteMovePerformance;
    // Clicking the cell fills its list from that row's own site, so it has to come before the
    // choice.
    form->grdReportCellClick(0, F::BuildingToColumn);
    QComboBox *north = form->ComboAt(0, F::BuildingToColumn);
    // At least 1, because entry 0 is the one that means no restriction.
    ASSERT_GE(north->findText(QStringLiteral("NB1 - North one")), 1);
    EXPECT_LT(north->findText(QStringLiteral("SB1 - South one")), 0);
    north->setCurrentText(QStringLiteral("NB1 - North one"));
    form->grdReportCellClick(1, F::BuildingToColumn);
    form->ComboAt(1, F::BuildingToColumn)->setCurrentText(QStringLiteral("SB2 - South two"));
    form->grdReportCellClick(1, F::DepartmentColumn);
    form->ComboAt(1, F::DepartmentColumn)->setCurrentText(QStringLiteral("981 - South dept"));
    form->grdReportCellClick(2, F::BuildingToColumn); // Gone: the list stays, the label says why
    EXPECT_TRUE(form->lblMsg()->text().startsWith(QLatin1String("Gone - TCSites.ConnectToSite: ")));
    // Only that first entry is there, since nothing could be read from the site.
    EXPECT_EQ(form->ComboAt(2, F::BuildingToColumn)->count(), 1);

    form->SetTicked(0, true);
    form->SetTicked(1, true);
    // Only the department's products would count in South: none has one, so South moves 0.
    form->btnGenerate()->click();
    ASSERT_EQ(files.opened.size(), 1) << messages->last().toStdString();
    const PyxlSheet s = PyxlBook(files.lastPath()).sheet(1);
    const int caption = FindRow(s, 1, QStringLiteral("Day"));
    ASSERT_GT(caption, 0);
    qint64 northMoves = 0, southMoves = 0;
    // The conditional picks the variable to add to: North's rows go to northMoves, all others to
    // southMoves.
    for (int r : DataRows(s, caption))
        (s.value(r, 3).toString() == QLatin1String("North") ? northMoves : southMoves) += s.value(r, 9).toLongLong();
    // NB1 received 5; the 7 units to NB2 are left out by North's choice.
    EXPECT_EQ(northMoves, 5);
    EXPECT_EQ(southMoves, 0);
    // North's block has no "Department: " line, South's has.
    const int southBlock = FindRow(s, 3, QStringLiteral("South"));
    ASSERT_GT(southBlock, 0);
    // The first such line in the whole sheet is also the first one from South's block onwards, so
    // North's block has none.
    EXPECT_EQ(FindRow(s, 1, QStringLiteral("Department:")), FindRow(s, 1, QStringLiteral("Department:"), southBlock));
    EXPECT_GT(FindRow(s, 1, QStringLiteral("Department:")), southBlock);
    EXPECT_EQ(s.value(FindRow(s, 1, QStringLiteral("Building To:")), 3).toString(), QStringLiteral("NB1 - North one"));

    // Without the department South counts its MB2 moves only.
    files.opened.clear();
    // Back to the entry without restriction. South's building choice stays as it was, which the
    // second run depends on.
    form->ComboAt(1, F::DepartmentColumn)->setCurrentIndex(0);
    form->btnGenerate()->click();
    ASSERT_EQ(files.opened.size(), 1);
    const PyxlSheet t = PyxlBook(files.lastPath()).sheet(1);
    southMoves = 0;
    for (int r : DataRows(t, FindRow(t, 1, QStringLiteral("Day"))))
        if (t.value(r, 3).toString() == QLatin1String("South"))
            southMoves += t.value(r, 9).toLongLong();
    // The units to SB2; the 11 to SB1 are still left out.
    EXPECT_EQ(southMoves, 13);
    // Removed here because the common clean-up does not cover departments.
    ExecOnSite(3, "delete from departments where departmentno = '981'");
}

TEST_F(SiteForms, StopEndsTheWalkWithBlocksCaptionsAndTotals)
{
    ScopedScriptedMessages messages;
    auto form = Open<TfrmRepSiteMovePerformance>();
    form->SetTicked(0, true);
    form->SetTicked(1, true);
    // The form's own handler is kept and called first, so its progress display goes on working
    // while the test listens in.
    auto step = form->Report().OnStepProgress;
    bool clicked = false;
    form->Report().OnStepProgress = [&](const QString &text) {
        if (step)
            step(text);
        // The stop is pressed once. The flag is set before the click so that a further step cannot
        // press the button again.
        if (!clicked) {
            clicked = true;
            EXPECT_EQ(form->btnGenerate()->text(), QStringLiteral("&Stop"));
            EXPECT_FALSE(form->btnCancel()->isEnabled());
            form->btnGenerate()->click();
        }
    };
    // This click starts the run and returns when it is over; the click inside the handler happens
    // in between.
    form->btnGenerate()->click();
    ASSERT_EQ(files.opened.size(), 1) << messages->last().toStdString();
    const PyxlSheet s = PyxlBook(files.lastPath()).sheet(1);
    // The blocks come from the selection, so both sites appear at the top although the walk was
    // stopped.
    EXPECT_EQ(FindRow(s, 3, QStringLiteral("North")), FindRow(s, 1, QStringLiteral("Site:")));
    EXPECT_GT(FindRow(s, 3, QStringLiteral("South")), 0);
    const int caption = FindRow(s, 1, QStringLiteral("Day"));
    ASSERT_GT(caption, 0);
    // The totals follow the captions directly, with no data row between them.
    EXPECT_EQ(s.value(caption + 1, 1).toString(), QStringLiteral("Total"));
    EXPECT_TRUE(form->btnCancel()->isEnabled());
}

TEST_F(SiteForms, PeriodsForAllRowsAndRememberedRanges)
{
    ScopedScriptedMessages messages;
    // Half past midnight, so that going back an hour crosses into the day before.
    const QDateTime now(QDate(2026, 3, 10), QTime(0, 30));
    auto form = Open<TfrmRepSiteOrderPerformance>();
    form->Now = [now] { return now; };
    form->grdReport()->setCurrentCell(0, TfrmRepMultiSiteBase::SiteColumn);
    // A click on the date header makes the next choice apply to all rows; the second click further
    // down ends this again.
    form->grdReportHeaderClick(TfrmRepMultiSiteBase::DateColumn);
    EXPECT_TRUE(form->DateForAll);
    QComboBox *dates = form->ComboAt(0, TfrmRepMultiSiteBase::DateColumn);
    dates->setCurrentText(QStringLiteral("Last 3 days"));
    // Qt sends activated for a user's choice and not for setCurrentText, so the test has to send
    // it for the form to react.
    emit dates->activated(dates->currentIndex());
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(form->CellText(r, TfrmRepMultiSiteBase::DateColumn), QStringLiteral("Last 3 days")) << r;
        EXPECT_EQ(form->SiteOfRow(r)->StartDate, QDateTime(QDate(2026, 3, 8), QTime(0, 0))) << r;
        // The end is the midnight that begins the last day, as the order report counts the end
        // date as a whole day.
        EXPECT_EQ(form->SiteOfRow(r)->EndDate, QDateTime(QDate(2026, 3, 10), QTime(0, 0))) << r;
        EXPECT_EQ(form->grdReport()->item(r, TfrmRepMultiSiteBase::DateColumn)->background().color(),
                  TfrmRepMultiSiteBase::ForAllColour);
    }
    form->grdReportHeaderClick(TfrmRepMultiSiteBase::DateColumn);
    EXPECT_FALSE(form->DateForAll);
    EXPECT_NE(form->grdReport()->item(1, TfrmRepMultiSiteBase::DateColumn)->background().color(),
              TfrmRepMultiSiteBase::ForAllColour);

    // The user form: hours go back from the moment, across midnight; a remembered range
    // of days runs to the end of its last day.
    gCore->AddRecentSearch(QStringLiteral("01/03/2026 - 05/03/2026: 5 days"));
    // At 15:00 on the last day of the remembered range, so it is counted only if the end reaches
    // beyond that day's midnight.
    ExecOnSite(2, "insert into sysusers (uid, userno, username, usersurname) values (9831, 'U31', 'Una', 'R');"
                  "insert into deliveryline (deliverylineid, trandate, trantypeid, tranuid, receivedqty) values "
                  "(9801, '2026-03-05 15:00', 101, 9831, 9)");
    auto users = Open<TfrmRepSiteUserPerformance>();
    users->Now = [now] { return now; };
    QDateTime start, end;
    ASSERT_TRUE(users->PeriodOf(QStringLiteral("Last hour"), now, start, end));
    EXPECT_EQ(start, QDateTime(QDate(2026, 3, 9), QTime(23, 30)));
    EXPECT_EQ(end, now);
    QComboBox *userDates = users->ComboAt(0, TfrmRepMultiSiteBase::DateColumn);
    const int remembered = userDates->findText(QStringLiteral("01/03/2026 - 05/03/2026: 5 days"));
    // Remembered ranges are listed below the separator, after the fixed periods.
    ASSERT_GT(remembered, userDates->findText(TCore::RecentSearchSeparator));
    userDates->setCurrentIndex(remembered);
    // Sent by hand again, so that the form takes over the period for this row.
    emit userDates->activated(remembered);
    EXPECT_EQ(users->SiteOfRow(0)->EndDate.date(), QDate(2026, 3, 5));
    users->SetTicked(0, true);
    users->btnGenerate()->click();
    ASSERT_EQ(files.opened.size(), 1) << messages->last().toStdString();
    const PyxlSheet s = PyxlBook(files.lastPath()).sheet(1);
    const int una = FindRow(s, 2, QStringLiteral("U31"));
    ASSERT_GT(una, 0);
    // The afternoon delivery of 5 March is included.
    EXPECT_EQ(s.value(una, 4).toLongLong(), 9);
    EXPECT_EQ(s.value(FindRow(s, 1, QStringLiteral("From:")), 3).toString(),
              QStringLiteral("01/03/2026 to 05/03/2026 5 day(s)"));
}

} // namespace site_report_tests

#include "core/shell/uMainMenu.h"

// Needs no database: it looks the entries up in the main menu's definitions and checks parent,
// caption and screen class.
TEST(SiteMenus, TheMultiSiteItemsHangUnderTheirSubmenu)
{
    const TMenuItemDef *sub = FindMainMenuItem(QStringLiteral("mnuMultiSiteReports"));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->parentName(), QStringLiteral("mnuReports"));
    EXPECT_EQ(sub->captionText(), QStringLiteral("Multi Site Reports"));
    // Pairs a menu entry with the class name of the form it opens. Both are text, so renaming a
    // form without its menu entry shows up here and not at compile time.
    const std::pair<const char *, const char *> items[] = {
        {"mnuMultiMovementPerformance", "TfrmRepSiteMovePerformance"},
        {"mnuMultiUserPerformance", "TfrmRepSiteUserPerformance"},
        {"mnuMultiOrderPerformance", "TfrmRepSiteOrderPerformance"}};
    for (const auto &[name, screen] : items) {
        const TMenuItemDef *item = FindMainMenuItem(QString::fromLatin1(name));
        ASSERT_NE(item, nullptr) << name;
        EXPECT_EQ(item->parentName(), QStringLiteral("mnuMultiSiteReports"));
        EXPECT_EQ(item->screenClassName(), QString::fromLatin1(screen));
        EXPECT_EQ(item->tag, 0);
    }
    // The list of sites is maintained under Setup, apart from the reports that use it.
    const TMenuItemDef *sites = FindMainMenuItem(QStringLiteral("mnuSiteManagement"));
    ASSERT_NE(sites, nullptr);
    EXPECT_EQ(sites->parentName(), QStringLiteral("mnuSetup"));
}
