/*
 * Checks the workbook reports: criteria text, totals rows, the product master extract, the report
 * screen and the per-day sums. Database rows are seeded under fixed ids, a TFlexCelReports
 * computes a value or writes a workbook, and the finished file is read back through ReportFiles
 * and XlsxFile. Lookup rows live as long as the suite, while products, barcodes and orders are
 * inserted and deleted inside the test that needs them, because the extract test expects an empty
 * product master. The screen test plugs its own run function into a TfrmReportBase subclass, so
 * buttons, dates and messages are exercised with a small made-up report.
 */
#include <gtest/gtest.h>

#include "core/db/uDatabasePG.h"
#include "core/widgets/uCheckListBox.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "pgtest.h"
#include "reports/workbook/uFlexCelReports.h"
#include "reports/workbook/ufrmReportBase.h"
#include "scriptedmessages.h"
#include "testdb.h"
#include "reportfiles.h"
#include "xlsxread.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>

#include <functional>
#include <string>

namespace {


std::string scalar(const std::string &sql)
{
    return testdb::scalar(sql);
}

// The lookup rows are inserted once for the suite, but the connection and the message recorder are
// new for each test, so messages counted in one test cannot come from another.
class ReportBaseTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The descriptions are padded with spaces on purpose: the criteria cases expect
        // "Footwear", "Northgate", "Main store" and "Bulk" without them. The type RB'Q carries a
        // quote to prove that codes survive being put into a query. Client and building share the
        // number 98101 but sit in different tables.
        testdb::exec(
            "insert into departments (departmentno, departmentdesc) values ('RB-D1', '  Footwear  ');"
            "insert into producttypes (typeno, typedesc) values ('RB1', 'Boots'), ('RB2', 'Sandals'), ('RB''Q', 'Quoted');"
            "insert into clients (clientid, clientno, clientname, clientdesc) values (98101, 'RB-C1', ' Northgate ', 'x');"
            "insert into buildings (buildingid, buildingno, buildingdesc) values (98101, 'RB1', ' Main store ');"
            "insert into areas (areaid, areano, areadesc, buildingid) values (98102, 'RB-A', ' Bulk ', 98101);");
    }
    static void TearDownTestSuite()
    {
        // Areas go before the building they refer to. The pattern RB% also catches the quoted type
        // RB'Q.
        testdb::exec("delete from areas where areaid = 98102; delete from buildings where buildingid = 98101;"
                     "delete from clients where clientid = 98101; delete from producttypes where typeno like 'RB%';"
                     "delete from departments where departmentno = 'RB-D1'");
    }
    void SetUp() override
    {
        ConfigureTestConnection(db);
        // The connection must be open before a test body runs, since the bodies hand it straight
        // to their reports.
        db.Open();
    }
    TPgConnection db;
    ScopedScriptedMessages messages;
};

} // namespace

TEST_F(ReportBaseTest, CriteriaBuildersOnATableOfCases)
{
    TFlexCelReports r(db);
    // One row of the table: a call to make and either the text it must return or the message it
    // must throw. Leaving error empty means the call has to succeed.
    struct Case
    {
        const char *what;
        std::function<QString()> build;
        QString text;  // expected text, or
        QString error; // the expected failure
    };
    // An empty code or a zero id means no restriction. LocationRangeCriteria takes both buildings
    // first and then both areas, while its text alternates them: (98101, 0, 98102, 0) prints Main
    // store and Bulk as the two From values. Product types come out as Boots, Sandals although RB2
    // was asked for first, and the unknown NONE is dropped without complaint. An error is raised
    // when no code at all is found, and it lists the codes in quotes.
    const Case cases[] = {
        {"department", [&] { return r.DepartmentStyleCriteria("RB-D1", "", "3"); }, "Department: Footwear (RB-D1)|\nPriority: 3\n", ""},
        {"no department", [&] { return r.DepartmentStyleCriteria("", "", ""); }, "", ""},
        {"unknown department", [&] { return r.DepartmentStyleCriteria("NOPE", "", ""); }, "", "Invalid department number (NOPE)"},
        {"unknown style", [&] { return r.DepartmentStyleCriteria("", "ZZ'9", ""); }, "", "Invalid style number (ZZ'9)"},
        {"client", [&] { return r.ClientCriteria("RB-C1"); }, "Client: Northgate (RB-C1)|\n", ""},
        {"no client", [&] { return r.ClientCriteria(""); }, "", ""},
        {"unknown client", [&] { return r.ClientCriteria("X1"); }, "", "Invalid client number (X1)"},
        {"all locations", [&] { return r.LocationRangeCriteria(0, 0, 0, 0); },
         "Building From: [all]|\nArea From: [all]|\nBuilding To: [all]|\nArea To: [all]|\n", ""},
        {"location range", [&] { return r.LocationRangeCriteria(98101, 0, 98102, 0); },
         "Building From: Main store|\nArea From: Bulk|\nBuilding To: [all]|\nArea To: [all]|\n", ""},
        {"gone area", [&] { return r.LocationRangeCriteria(0, 0, 0, 98199); }, "", "Invalid area id (98199)"},
        {"location", [&] { return r.LocationCriteria(98101, 0); }, "Building: Main store|Area: [all]|", ""},
        {"gone building", [&] { return r.LocationCriteria(98198, 0); }, "", "Invalid building id (98198)"},
        {"all types", [&] { return r.ProductTypeCriteria({}); }, "Product Types: [all]|", ""},
        {"types", [&] { return r.ProductTypeCriteria({"RB2", "RB1", "NONE"}); }, "Product Types: Boots, Sandals", ""},
        {"quoted type", [&] { return r.ProductTypeCriteria({"RB'Q"}); }, "Product Types: Quoted", ""},
        {"unknown types", [&] { return r.ProductTypeCriteria({"X1", "X2"}); }, "", "Invalid product types ('X1','X2')"},
    };
    for (const Case &c : cases) {
        // A throw skips both checks in the try block and lands in the comparison with the expected
        // error. If a call that should fail returns normally, the isEmpty check reports it, so
        // neither outcome can slip through.
        try {
            EXPECT_EQ(c.build(), c.text) << c.what;
            EXPECT_TRUE(c.error.isEmpty()) << c.what;
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), c.error) << c.what;
        }
    }
}

TEST(ReportBase, CheckedItemsGiveTheirCodes)
{
    // The code is the part of the item text before " - ", so "A1 - First" gives A1.
    TCheckListBox box;
    box.AddItem("A1 - First");
    box.AddItem("B2 - Second");
    box.AddItem("C3 - Third");
    // Nothing checked gives an empty list and not every item, so a caller can tell the two apart.
    EXPECT_TRUE(CheckedItemsToSQLList(box).isEmpty());
    box.SetChecked(0, true);
    box.SetChecked(2, true);
    const QStringList codes = CheckedItemsToSQLList(box);
    EXPECT_EQ(codes, QStringList({"A1", "C3"}));
    EXPECT_EQ(QuotedCodes(codes), "'A1','C3'");
    // PostgreSQL array text: each element is wrapped in double quotes, and a quote or backslash
    // inside it gets a backslash in front, so B"2 becomes "B\"2" and C\3 becomes "C\\3".
    EXPECT_EQ(TextArrayText({"A1", "B\"2", "C\\3"}), "{\"A1\",\"B\\\"2\",\"C\\\\3\"}");
}

TEST_F(ReportBaseTest, TotalsRowsAndTheReportFrame)
{
    ReportFiles files;
    TFlexCelReports r(db);
    QStringList log;
    r.OnLogLine = [&](const QString &t, bool) { log.append(t); };
    r.CurrentRow = 1;
    // The column count is set before the totals are written because it decides how far they reach:
    // with 4 columns and sums from column 3, both C and D get a total.
    r.ColumnCount = 4;
    r.BeginReport("Frame");
    // The title takes the row that was current, here row 1, and leaves the report on the next one.
    EXPECT_EQ(r.CurrentRow, 2);
    // Rows 3 to 5 hold their own row number in column C, so the total must be 3 + 4 + 5 = 12.
    // Column D stays empty and must add up to 0.
    for (int row = 3; row <= 5; ++row)
        r.WriteInteger(row, 3, row);
    // Sums the data rows from row 3 down to the row above the total. The label goes into column A
    // even though the sums start at C.
    r.WriteTotalsRow(6, 3);
    r.WriteTotalsRowFrom(8, 8, 4); // no data rows above
    // The report ends at the row it believes is current. The rows above were addressed directly,
    // so the position has to be moved by hand.
    r.CurrentRow = 8;
    r.EndReport(true, true);
    EXPECT_EQ(log.first(), "Preparing report, please wait...");
    // TotalRows was not set in this test, and the closing log line gives 0 rows although cells
    // were written.
    EXPECT_TRUE(log.last().startsWith("Exported 0 rows in "));
    ASSERT_EQ(files.opened.size(), 1);
    const XlsxFile f = files.last();
    const XlsxSheet &s = f.sheet(1);
    EXPECT_EQ(s.text("A6"), "Total");
    EXPECT_TRUE(s.text("B6").isEmpty());
    // SUBTOTAL with function 9 is a sum that leaves out other SUBTOTAL cells in its range, so
    // subtotals are not counted twice.
    EXPECT_EQ(s.cell("C6").formula, "SUBTOTAL(9,C3:C5)");
    EXPECT_EQ(s.cell("C6").number(), 12);
    EXPECT_EQ(s.cell("D6").number(), 0);
    EXPECT_EQ(f.styleOf(s, "A6").border[2], "thin");
    EXPECT_EQ(f.styleOf(s, "A6").fillColour, "FFFFFF");
    EXPECT_TRUE(f.styleOf(s, "C6").bold);
    // Here the label stands directly left of the first summed column, which is 4, so it lands in C
    // and not in A.
    EXPECT_EQ(s.text("C8"), "Total");
    // A range starting at the total's own row would be empty or include the total itself, so a
    // plain 0 is written in place of a formula.
    EXPECT_TRUE(s.cell("D8").formula.isEmpty());
    EXPECT_EQ(s.cell("D8").number(), 0);
    EXPECT_EQ(f.styleOf(s, "A8").border[0], "thin"); // the box's left edge
    EXPECT_EQ(f.styleOf(s, "D8").border[3], "thin");

    // The total sits on row 3, where data would start, so there is nothing above it to sum. The
    // cells are read from the open workbook, without ending the report or going through a file.
    TFlexCelReports narrow(db);
    narrow.ColumnCount = 2;
    ASSERT_TRUE(narrow.PageSetup("Narrow", 1));
    narrow.WriteTotalsRow(3, 2);
    EXPECT_EQ(narrow.Xls().CellValueAt(3, 1).text, "Total");
    EXPECT_EQ(narrow.Xls().CellValueAt(3, 2).kind, platform::CellValue::Empty); // styled, no formula
    // The styled but empty cell still counts as used, which keeps the sheet two columns wide.
    EXPECT_EQ(narrow.Xls().LastColumn(), 2);
}

// --- the product master extract ----------------------------------------------------------

namespace {

// A fingerprint of the tables the extract reads. Ordering inside string_agg makes equal data give
// equal text. An empty table makes string_agg return null, and null would swallow the whole
// concatenation, hence the coalesce around each part.
std::string checksum()
{
    return scalar("select md5(coalesce((select string_agg(p::text, ',' order by productid) from productmaster p), '') || "
                  "coalesce((select string_agg(b::text, ',' order by productbarcodeid) from productbarcodes b), '') || "
                  "coalesce((select string_agg(t::text, ',' order by typeno) from producttypes t), ''))");
}

} // namespace

TEST_F(ReportBaseTest, ProductMasterExtract)
{
    ReportFiles files;
    // The same query object serves the three runs below, so a report must cope with a query that
    // an earlier run has used.
    TPgQuery qryRead(&db, nullptr);
    {
        // The row counts below are exact, so leftover products from elsewhere would spoil them.
        // The test stops here if there are some.
        ASSERT_EQ(scalar("select count(*) from productmaster"), "0");
        TFlexCelReports r(db);
        // No data is reported as a false result with LastError set, and no workbook is opened.
        EXPECT_FALSE(r.ReportProductMasterExtract(qryRead));
        EXPECT_EQ(r.LastError, "No data found.");
        EXPECT_TRUE(files.opened.isEmpty());
    }
    // Three barcodes, none and one give 3 + 1 + 1 = 5 records, as a product without a barcode
    // still gets a row. The second product has a type that does not exist and the third has no
    // department, to show that neither drops out.
    testdb::exec("insert into productmaster (productid, departmentno, typeno, styleno, styledesc, skuno) values "
                 "(98201, 'D1', 'RB1', 'S1', 'Style one', 'SKU-1'), (98202, 'D2', 'NOTYPE', 'S2', 'Style two', 'SKU-2'), "
                 "(98203, null, 'RB2', 'S3', 'Style three', 'SKU-3');"
                 "insert into productbarcodes (productbarcodeid, productid, barcodevalue, createuid) values "
                 "(98301, 98201, '111', 0), (98302, 98201, '112', 0), (98303, 98201, '113', 0), (98304, 98203, '301', 0)");
    // Taken after seeding, so a difference later can come only from the report run.
    const std::string before = checksum();
    {
        TFlexCelReports r(db);
        QStringList statuses;
        r.OnStatus = [&](const QString &t, int) { statuses.append(t); };
        ASSERT_TRUE(r.ReportProductMasterExtract(qryRead)) << r.LastError.toStdString();
        EXPECT_TRUE(statuses.contains("Getting record count..."));
        EXPECT_TRUE(statuses.contains("Getting 4 of 5 records..."));
        const XlsxFile f = files.last();
        ASSERT_EQ(f.sheetNames(), QStringList{"PM-A"});
        const XlsxSheet &s = f.sheet(1);
        EXPECT_EQ(s.row(1), QStringList({"Department", "Type No", "Type Description", "Style No", "Style Description",
                                         "SKU", "Barcode"}));
        EXPECT_EQ(s.row(2), QStringList({"D1", "RB1", "Boots", "S1", "Style one", "SKU-1", "111"}));
        // Sheet rows count from 1, but the list of values counts from 0, so index 6 is the Barcode
        // column.
        EXPECT_EQ(s.row(4).value(6), "113");
        // An unknown type leaves its number blank as well as its description. The missing barcode
        // shortens the row to six values.
        EXPECT_EQ(s.row(5), QStringList({"D2", "", "", "S2", "Style two", "SKU-2"}));
        EXPECT_EQ(s.row(6), QStringList({"", "RB2", "Sandals", "S3", "Style three", "SKU-3", "301"}));
        EXPECT_EQ(s.lastRow(), 6);
        const XlsxStyle head = f.styleOf(s, "C1");
        EXPECT_EQ(head.fillColour, "FFFF99");
        EXPECT_TRUE(head.bold);
        EXPECT_EQ(head.border[0], "thin");
        // Barcodes are stored as text though they are all digits. As numbers they would lose
        // leading zeros and long ones would be rounded.
        EXPECT_TRUE(s.cell("G2").isText());
    }
    EXPECT_EQ(checksum(), before); // a report only reads

    // With room for 3 records a sheet (4 less the heading row) the rows split exactly.
    TFlexCel::SetRecordsPerSheet(4);
    {
        TFlexCelReports r(db);
        ASSERT_TRUE(r.ReportProductMasterExtract(qryRead)) << r.LastError.toStdString();
        const XlsxFile f = files.last();
        ASSERT_EQ(f.sheetNames(), QStringList({"PM-A", "PM-B"}));
        // Five records: three fill rows 2 to 4 of PM-A, and the other two take rows 2 and 3 of
        // PM-B below a repeated heading. The break falls right after barcode 113, so no record is
        // lost or doubled there.
        EXPECT_EQ(f.sheet(1).lastRow(), 4);
        EXPECT_EQ(f.sheet(1).text("G4"), "113");
        EXPECT_EQ(f.sheet(2).lastRow(), 3);
        EXPECT_EQ(f.sheet(2).text("F2"), "SKU-2");
        EXPECT_EQ(f.sheet(2).text("A1"), "Department");
    }
    TFlexCel::SetRecordsPerSheet(0);
    testdb::exec("delete from productbarcodes where productid between 98201 and 98203;"
                 "delete from productmaster where productid between 98201 and 98203");
}

// --- the report screens --------------------------------------------------------------------

namespace {

// A report screen whose work is supplied by the test. It notes how often it ran and which dates it
// saw.
class TestReportScreen : public TfrmReportBase
{
public:
    TestReportScreen(TPgConnection &db) : TfrmReportBase(nullptr, &db) { AddDateRange(); }

    // Must be set before a run can start, since calling an empty std::function throws. The refused
    // run below gets by without it because RunReport is not reached.
    std::function<bool(TFlexCelReports &)> run;
    int runs = 0;
    QDate from, to;

protected:
    QString ActivityText() const override { return QStringLiteral("Test report"); }
    bool RunReport(TFlexCelReports &report) override
    {
        // Counted before the work starts, so failed and stopped runs count too.
        ++runs;
        from = DateFrom();
        to = DateTo();
        return run(report);
    }
};

// Writes rows until it is stopped or has written ten.
bool writeRows(TFlexCelReports &r, const std::function<void(int row)> &afterRow)
{
    r.CurrentRow = 1;
    r.ColumnCount = 2;
    // Uses row 1 for the title, so the first written row is sheet row 2.
    r.BeginReport("Rows");
    int written = 0;
    // The flag is read before a row is begun, so a stop never leaves half a row: pressed after row
    // 3, it ends the loop with three rows.
    while (!r.Cancelled && written < 10) {
        r.WriteText(r.CurrentRow, 1, QStringLiteral("row %1").arg(written));
        ++r.CurrentRow;
        ++written;
        r.TotalRows = written;
        afterRow(written);
        // Gives the window a chance to handle pending events, as the loop runs on the GUI thread.
        QApplication::processEvents();
    }
    // Reached after a stop as well, so the rows written so far still become a workbook, and the
    // true result keeps a stop from being shown as a failure.
    r.EndReport(true, true);
    return true;
}

} // namespace

TEST_F(ReportBaseTest, ReportScreenPresetsRefusalStopAndFailure)
{
    ReportFiles files;
    TestReportScreen screen(db);
    // Child buttons report isVisible only while their window is shown, and the running-state check
    // depends on that.
    screen.show();
    const QDate today = QDate::currentDate();
    EXPECT_EQ(screen.cmbDateSelection()->currentText(), "Last 7 days");
    // Both end days count, so seven days run from six days ago to today.
    EXPECT_EQ(screen.dtpFrom()->date(), today.addDays(-6));
    EXPECT_EQ(screen.dtpTo()->date(), today);
    EXPECT_EQ(screen.lblDuration()->text(), "7 day(s)");
    screen.cmbDateSelection()->setCurrentIndex(TfrmReportBase::TodayOnly);
    EXPECT_EQ(screen.dtpFrom()->date(), today);
    EXPECT_EQ(screen.lblDuration()->text(), "1 day(s)");
    EXPECT_TRUE(screen.btnStop()->isHidden());

    // An end before the start runs nothing.
    screen.dtpFrom()->setDate(today.addDays(1));
    screen.btnGenerate()->click();
    EXPECT_EQ(screen.runs, 0);
    EXPECT_EQ(messages->last(), "Your end date is earlier than your start date - can not do time travel yet, sorry");
    EXPECT_TRUE(screen.btnGenerate()->isEnabled());
    // Cleared so that the later count of 0 speaks for the stopped run alone.
    messages->clear();

    // Stop during the run: it ends after the current row with what is written.
    screen.cmbDateSelection()->setCurrentIndex(TfrmReportBase::Last3Days);
    bool runningState = false;
    screen.run = [&](TFlexCelReports &r) {
        return writeRows(r, [&](int row) {
            if (row == 3) {
                // This state exists only during the run, so it is caught here and checked after
                // the click returns.
                runningState = !screen.btnGenerate()->isEnabled() && !screen.btnCancel()->isEnabled()
                               && screen.btnStop()->isVisible() && screen.btnStop()->isEnabled();
                screen.reject(); // Esc does not close a running screen
                EXPECT_TRUE(screen.isVisible());
                screen.btnStop()->click();
                EXPECT_FALSE(screen.btnStop()->isEnabled());
            }
        });
    };
    // The click does not return until the run is over, so the results can be checked right below.
    screen.btnGenerate()->click();
    EXPECT_EQ(screen.from, today.addDays(-2));
    EXPECT_TRUE(runningState);
    EXPECT_EQ(messages->count(), 0);
    ASSERT_EQ(files.opened.size(), 1);
    EXPECT_EQ(files.last().sheet(1).lastRow(), 4); // title and three rows
    EXPECT_TRUE(screen.btnGenerate()->isEnabled());
    EXPECT_TRUE(screen.btnCancel()->isEnabled());
    EXPECT_TRUE(screen.btnStop()->isHidden());
    // The pointer is cleared after a run and must not be kept by a caller.
    EXPECT_EQ(screen.RunningReport(), nullptr);

    // A failing run shows its error, and the screen runs again afterwards.
    screen.run = [](TFlexCelReports &r) {
        r.LastError = "Invalid style number (X)";
        return false;
    };
    screen.btnGenerate()->click();
    EXPECT_EQ(messages->last(), "Invalid style number (X)");
    EXPECT_EQ(messages->shown().last().type, TMsgDlgType::mtError);
    EXPECT_TRUE(screen.btnGenerate()->isEnabled());
    screen.run = [&](TFlexCelReports &r) { return writeRows(r, [](int) {}); };
    screen.btnGenerate()->click();
    // Stopped, failed and complete make three; the refused click is not among them. Two of them
    // opened a workbook.
    EXPECT_EQ(screen.runs, 3);
    ASSERT_EQ(files.opened.size(), 2);
    EXPECT_EQ(files.last().sheet(1).lastRow(), 11); // a new report object: nothing carried over
}

TEST_F(ReportBaseTest, PerDaySumsGiveTheDaysUnitsAndZeroForAnEmptyDay)
{
    // The times sit on the edges of the day. Despatches at 00:00 and 23:59 on 3 June give 5 + 7 =
    // 12, while the 100 units at 00:00 on 4 June belong to the next day. Ordered units go by the
    // order's creation date: 4 + 6 = 10, with 50 on the day after. The customer uses the client
    // seeded for the suite.
    testdb::exec("insert into productmaster (productid, departmentno, skuno) values (98401, 'PD1', 'PD-1'), (98402, 'PD2', 'PD-2');"
                 "insert into customers (customerid, clientid, customerno, customerdesc) values (98431, 98101, 'PD-C', 'x');"
                 "insert into items (itemid, productid, customerid) values (98411, 98401, 98431), (98412, 98402, 98431);"
                 "insert into orderheader (orderid, orderno, priority, createdate) values "
                 "(98421, 'PD-O1', 1, '2024-06-03 09:00'), (98422, 'PD-O2', 2, '2024-06-03 23:59:59'), "
                 "(98423, 'PD-O3', 1, '2024-06-04 00:00');"
                 "insert into stockdespatched (tranid, trandate, unitqty, itemid, orderid) values "
                 "(98441, '2024-06-03 00:00', 5, 98411, 98421), (98442, '2024-06-03 23:59', 7, 98412, 98422), "
                 "(98443, '2024-06-04 00:00', 100, 98411, 98423);"
                 "insert into orderline (orderlineid, orderid, productid, qtyordered) values "
                 "(98451, 98421, 98401, 4), (98452, 98422, 98402, 6), (98453, 98423, 98401, 50)");

    TFlexCelReports r(db);
    const QDate day(2024, 6, 3);
    EXPECT_EQ(r.DespatchedUnitsOnDay(day), 12);
    EXPECT_EQ(r.DespatchedUnitsOnDay(day.addDays(1)), 100);
    EXPECT_EQ(r.DespatchedUnitsOnDay(day.addDays(2)), 0);
    EXPECT_EQ(r.OrderedUnitsOnDay(day), 10);
    EXPECT_EQ(r.OrderedUnitsOnDay(day.addDays(-1)), 0);
    // A condition, its parameter name and its value travel together. The condition text uses the
    // table aliases of the query it is added to, so both sums have to offer the same ones.
    TReportFilter dept;
    dept.Add("P.DEPARTMENTNO = :DEPT", "DEPT", "PD2");
    EXPECT_EQ(r.DespatchedUnitsOnDay(day, dept), 7);
    EXPECT_EQ(r.OrderedUnitsOnDay(day, dept), 6);
    TReportFilter priority;
    // Conditions are combined with AND. Priority 1 alone would match 5 units on this day, so the 0
    // comes from the department value, which is compared as one odd string.
    priority.Add("O.PRIORITY = :PRIORITY", "PRIORITY", 1).Add("P.DEPARTMENTNO = :DEPT", "DEPT", "PD1' or 'x'='x");
    EXPECT_EQ(r.DespatchedUnitsOnDay(day, priority), 0); // the value is bound, not pasted

    // Order lines and despatches go first, then the orders, items, customer and products they
    // refer to.
    testdb::exec("delete from orderline where orderlineid between 98451 and 98453;"
                 "delete from stockdespatched where tranid between 98441 and 98443;"
                 "delete from orderheader where orderid between 98421 and 98423; delete from items where itemid in (98411, 98412);"
                 "delete from customers where customerid = 98431;"
                 "delete from productmaster where productid in (98401, 98402)");
}
