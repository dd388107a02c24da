/*
 * Runs the store order report and the despatched order export against a real database and checks
 * the workbooks they write, cell by cell. Rows inserted before each test feed the reports, which
 * are run either directly through a report object or by pressing Generate on the two screens, and
 * the newest file is read back as a sheet. The inserted rows sit on the edges of 4 May 2026, so
 * the expected counts and sums follow from them: change one row and several tests need new
 * numbers. Everything is deleted again by id range after each test.
 */
#include <gtest/gtest.h>

#include "core/shell/udmMain.h"
#include "core/widgets/uCheckListBox.h"
#include "core/widgets/uJHComboBox.h"
#include "figurecells.h"
#include "openpyxlread.h"
#include "pgtest.h"
#include "platform/db/pgquery.h"
#include "reportfiles.h"
#include "reportrun.h"
#include "reports/workbook/uFlexCelReports.h"
#include "reports/outbound/ufrmStoreOrderReports.h"
#include "scriptedmessages.h"
#include "testdb.h"
#include "testday.h"

#include <QDateEdit>
#include <QLabel>
#include <QPushButton>

#include <memory>

namespace store_order_report_tests {

// The day under test. Rows lie at its 00:00 and 23:59 and at 00:00 of the next day, so a period
// that loses its last minute or takes in the following midnight changes the expected figures.
const QDate kDay(2026, 5, 4);

// Gives the first row, at or below from, whose cell in col has exactly this text. Sheet rows count
// from 1, which leaves 0 free to mean "not found"; tests compare with 0 for absence and use GT 0
// for presence.
int RowOf(const PyxlSheet &s, int col, const QString &text, int from = 1)
{
    for (int r = from; r <= s.maxRow; ++r)
        if (s.value(r, col).toString() == text)
            return r;
    return 0;
}

// Restores the writer's real sheet limit however the test ends.
struct SheetLimit
{
    // The limit is set through the class and not through a report object, so it holds for whatever
    // is written next, in other tests too, until it is set again.
    explicit SheetLimit(int rows) { TFlexCel::SetRecordsPerSheet(rows); }
    // Zero brings the normal limit back. An outer SheetLimit is not restored when an inner one
    // ends, so a nested pair leaves the normal limit and not the outer number.
    ~SheetLimit() { TFlexCel::SetRecordsPerSheet(0); }
};

// Fixture with a database module of its own for each test. The report helpers return the first
// sheet read back, and a refused run shows as a sheet with maxRow 0 plus the error text.
class StoreOrderReports : public ::testing::Test
{
protected:
    // Inserts parents before children, then opens the application's own connection. All ids lie
    // between 95100 and 95199, the range TearDown deletes; a row outside it would stay behind and
    // disturb later runs.
    void SetUp() override
    {
        testdb::exec(
            "insert into clients (clientid, clientno, clientname, clientdesc) values "
            "(95101, 'SOC1', ' Store client ', 'S'), (95102, 'SOC2', 'Other client', 'O');"
            "insert into customers (customerid, clientid, customerno, customerdesc) values (95101, 95101, 'SOCU', 'S');"
            "insert into productmaster (productid, styleno, typeno, colourcode, colourdesc, sizecode, techindex, grade, "
            "productlength, styledesc, skuno) values "
            "(95101, 'SOST', 'T1', 'RED', 'Red', 'M', 'TX', null, 0, 'Style one', 'SOSKU1'), "
            "(95102, 'SOSU', 'T2', 'BLU', 'Blue', 'L', '', 'A', 12.4, 'Style two', 'SOSKU2');"
            "insert into items (itemid, productid, customerid) values (95101, 95101, 95101), (95102, 95102, 95101);"
            "insert into orderheader (orderid, orderno, clientid, statusid, createdate, closedate, destno, destname1, "
            "destname2, destref, note1, note2, duedate) values "
            "(95101, 'SOO1', 95101, 1450, '2026-05-04 10:00', '2026-05-04 15:00', 'SOL1', 'Store one', 'Ship one', "
            "'A;B', 'R1;x', 'PO9;y', '2026-05-06 00:00'), "
            "(95102, 'SOO2', 95101, 1410, '2026-05-04 10:00', null, 'SOL2', 'Store two', 'Ship two', 'C', null, null, "
            "'2026-05-07'), "
            "(95103, 'SOO3', 95101, 1450, '2026-05-05 00:00', '2026-05-05 02:00', 'SOL3', 'Store three', null, null, "
            "null, null, null), "
            "(95104, 'SOO4', 95101, 1450, '2026-05-04 00:00', '2026-05-04 09:00', 'SOL1', 'Store one', null, null, "
            "null, null, null), "
            "(95105, 'SOO5', 95101, 1470, '2026-05-04 10:00', '2026-05-04 11:00', 'SOL1', 'Store one', null, null, "
            "null, null, null), "
            "(95106, 'SOO6', 95102, 1450, '2026-05-04 23:59', '2026-05-05 01:00', 'SOL3', 'Store three', null, null, "
            "null, null, null);"
            "insert into orderline (orderlineid, orderid, lineno, productid, qtyordered, qtysd, qtycm, qtyrb) values "
            "(95102, 95101, 2, 95102, 5, 5, 0, 0), (95101, 95101, 1, 95101, 12, 2, 10, 4), "
            "(95103, 95102, 1, 95101, 3, 0, 3, 0), (95104, 95103, 1, 95101, 1, 1, 0, 0), "
            "(95105, 95105, 1, 95101, 1, 1, 0, 0), (95106, 95106, 1, 95102, 8, 8, 0, 0);"
            "insert into locations (locationid, locationno, locationname1) values "
            "(95101, 'SOL1', 'Sold one'), (95102, 'SOL2', 'Sold two'), (95103, 'SOL3', 'Sold three');"
            // Order SOO1: two despatch lines of one variant in the day, one of the other, one
            // the day after (its package still counts) and one without a unit.
            "insert into stockdespatched (tranid, trandate, orderid, orderlineid, itemid, huno, unitqty) values "
            "(95101, '2026-05-04 08:00', 95101, 95101, 95101, 'SODU1', 3), "
            "(95102, '2026-05-04 23:59', 95101, 95101, 95101, 'SODU2', 4), "
            "(95103, '2026-05-04 12:00', 95101, 95102, 95102, 'SODU1', 5), "
            "(95104, '2026-05-05 00:00', 95101, 95101, 95101, 'SODU3', 9), "
            "(95105, '2026-05-04 12:00', 95101, 95101, 95101, null, 1), "
            "(95106, '2026-05-04 09:00', 95102, 95103, 95101, 'SODU4', 2), "
            "(95107, '2026-05-04 09:00', 95106, 95106, 95102, 'SODU5', 8);");
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
    }
    // Closes the application's connection first, then deletes children before parents, the reverse
    // of the insert order.
    void TearDown() override
    {
        dm.reset();
        // Order lines go by orderid and not by their own id, so lines that a test adds to one of
        // these orders are removed as well.
        testdb::exec("delete from stockdespatched where tranid between 95100 and 95199;"
                     "delete from orderline where orderid between 95100 and 95199;"
                     "delete from orderheader where orderid between 95100 and 95199;"
                     "delete from locations where locationid between 95100 and 95199;"
                     "delete from items where itemid between 95100 and 95199;"
                     "delete from productmaster where productid between 95100 and 95199;"
                     "delete from customers where customerid between 95100 and 95199;"
                     "delete from clients where clientid between 95100 and 95199;");
    }

    // An empty client means all clients. Both dates are inclusive: passing the same day twice
    // selects that whole day.
    PyxlSheet StoreOrder(const QString &client, const QDate &from, const QDate &to, QString *error = nullptr)
    {
        return RunReportSheet(
            dm->dbMain(), files,
            [&](TFlexCelReports &r, TPgQuery &q) { return r.ReportStoreOrder(q, client, from, to); }, error);
    }
    // An empty destination list selects every destination. The prepare hook gets the report object
    // before the run, which lets a test attach a progress handler.
    PyxlSheet Export(const QStringList &destinations, const QDate &from, const QDate &to, QString *error = nullptr,
                     const std::function<void(TFlexCelReports &)> &prepare = {})
    {
        return RunReportSheet(
            dm->dbMain(), files,
            [&](TFlexCelReports &r, TPgQuery &q) { return r.ReportDespatchedOrderExport(q, destinations, from, to); },
            error, prepare);
    }

    // Exists between SetUp and TearDown; the reports and the helpers borrow its connection.
    std::unique_ptr<TdmMain> dm;
    // Gathers the workbooks opened during one test. Tests clear opened before a run whose outcome
    // they judge by it.
    ReportFiles files;
};

// The period goes by creation date, not closing date: SOO6 is created on 4 May at 23:59, closed on
// 5 May, and still listed.
TEST_F(StoreOrderReports, ClosedOrdersOfThePeriodLineByLine)
{
    QString error;
    const PyxlSheet s = StoreOrder(QString(), kDay, kDay, &error);
    ASSERT_EQ(error, QString());
    EXPECT_EQ(s.value(1, 1).toString(), QStringLiteral("Store Order"));
    EXPECT_EQ(s.value(2, 1).toString(), QStringLiteral("From:"));
    // The criteria line prints day before month, so 04/05/2026 is 4 May, and it repeats the date
    // when both ends are equal.
    EXPECT_EQ(s.value(2, 2).toString(), QStringLiteral("04/05/2026 to 04/05/2026"));
    EXPECT_EQ(s.value(3, 2).toString(), QStringLiteral("[all]"));
    // The heading row is searched for because the number of criteria lines above it can vary, as
    // with the truncation note. The ASSERT stops here if it is missing, since every later row is
    // counted from head.
    const int head = RowOf(s, 1, QStringLiteral("Create Date"));
    ASSERT_GT(head, 0);
    EXPECT_EQ(s.value(head, 11).toString(), QStringLiteral("No Stock"));
    EXPECT_EQ(s.value(head, 12).toString(), QStringLiteral("In Stock, Not Shipped"));
    EXPECT_TRUE(s.cell(head, 12).bold);

    // Sorted by order and line: SOO1 line 1 and 2, SOO4 without lines, SOO6 of the other client.
    EXPECT_EQ(s.maxRow, head + 4);
    // The list counts from 0 and the sheet from 1, so one.at(2) is column 3, the order number.
    const QList<QVariant> one = s.row(head + 1);
    EXPECT_EQ(one.at(2).toString(), QStringLiteral("SOO1"));
    EXPECT_EQ(one.at(3).toString(), QStringLiteral("SOL1"));
    EXPECT_EQ(one.at(4).toString(), QStringLiteral("Store one"));
    EXPECT_EQ(one.at(5).toLongLong(), 1);
    EXPECT_EQ(one.at(6).toString(), QStringLiteral("SOSKU1"));
    EXPECT_EQ(one.at(7).toString(), QStringLiteral("Style one"));
    EXPECT_EQ(one.at(8).toLongLong(), 12);
    EXPECT_EQ(one.at(9).toLongLong(), 2);
    // No Stock and In Stock, Not Shipped divide what was ordered but not despatched: 12 ordered
    // less 2 despatched leaves 10, shown as 6 and 4. The 4 is qtyrb, and the 6 is qtycm 10 less
    // that 4.
    EXPECT_EQ(one.at(10).toLongLong(), 6);
    EXPECT_EQ(one.at(11).toLongLong(), 4);
    // The number format shows that the date is written as a formatted cell value and not just as
    // text.
    EXPECT_EQ(s.cell(head + 1, 1).numberFormat, QStringLiteral("dd/mm/yyyy"));
    EXPECT_EQ(s.value(head + 2, 6).toLongLong(), 2);
    EXPECT_EQ(s.value(head + 3, 3).toString(), QStringLiteral("SOO4"));
    EXPECT_FALSE(s.value(head + 3, 6).isValid()); // no line: the line values stay empty
    EXPECT_FALSE(s.value(head + 3, 9).isValid());
    EXPECT_EQ(s.value(head + 4, 3).toString(), QStringLiteral("SOO6"));
    for (const char *order : {"SOO2", "SOO3", "SOO5"})
        EXPECT_EQ(RowOf(s, 3, QLatin1String(order)), 0) << order; // not closed, next day, a sales order
}

// A client number must exist and the selection must hold rows; otherwise the run ends with a
// message and no workbook is opened.
TEST_F(StoreOrderReports, ClientFilterAndFailures)
{
    const PyxlSheet s = StoreOrder(QStringLiteral("SOC1"), kDay, kDay);
    EXPECT_EQ(s.value(3, 1).toString(), QStringLiteral("Client:"));
    // The name is stored with a blank on both sides and printed without them.
    EXPECT_EQ(s.value(3, 2).toString(), QStringLiteral("Store client (SOC1)"));
    EXPECT_GT(RowOf(s, 3, QStringLiteral("SOO1")), 0);
    EXPECT_EQ(RowOf(s, 3, QStringLiteral("SOO6")), 0);

    // The second case uses a valid client on a day without orders of its own: SOO6 was created on
    // 4 May and merely closed on 5 May, so SOC2 finds nothing there. An unknown client gives a
    // different message from an empty result.
    const struct
    {
        QString client;
        QDate day;
        QString error;
    } cases[] = {{QStringLiteral("NOPE"), kDay, QStringLiteral("Invalid client number (NOPE)")},
                 {QStringLiteral("SOC2"), kDay.addDays(1), QStringLiteral("No data found for selection!")},
                 {QString(), QDate(2001, 1, 1), QStringLiteral("No data found for selection!")}};
    for (const auto &c : cases) {
        // The successful run above has already opened a workbook, and so may the previous case;
        // without clearing, the isEmpty check would fail for the wrong reason.
        files.opened.clear();
        QString error;
        EXPECT_EQ(StoreOrder(c.client, c.day, c.day, &error).maxRow, 0);
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(files.opened.isEmpty());
    }
}

// The store order report stays on one sheet and says so when rows are left out, unlike the export,
// which continues on further sheets.
TEST_F(StoreOrderReports, ASelectionLargerThanASheetIsCutVisibly)
{
    testdb::exec("insert into orderline (orderlineid, orderid, lineno, productid, qtyordered) "
                 "select 95110 + g, 95104, g, 95101, g from generate_series(1, 4) g");
    SheetLimit limit(5);
    const PyxlSheet s = StoreOrder(QString(), kDay, kDay); // seven lines
    // The note takes a criteria row of its own, with an empty label in column 1 and the text in
    // column 2.
    EXPECT_EQ(s.value(4, 1).toString(), QString());
    EXPECT_EQ(s.value(4, 2).toString(), QStringLiteral("Rows truncated at 5"));
    const int head = RowOf(s, 1, QStringLiteral("Create Date"));
    // The limit counts data rows here, not the title, criteria or heading rows: five rows follow
    // the heading.
    EXPECT_EQ(s.maxRow - head, 5);
    EXPECT_EQ(s.value(s.maxRow, 3).toString(), QStringLiteral("SOO4")); // the first five in order
    EXPECT_EQ(s.value(s.maxRow, 6).toLongLong(), 3);

    files.opened.clear();
    // Exactly seven rows fit a limit of seven, so no note may appear. This object replaces the 5
    // that is still in scope.
    SheetLimit fits(7);
    EXPECT_EQ(RowOf(StoreOrder(QString(), kDay, kDay), 2, QStringLiteral("Rows truncated at 7")), 0);
}

// The export selects by despatch date and ignores the closing of the order: SOO2 is still open but
// has a despatch on the day, so it is listed.
TEST_F(StoreOrderReports, ExportOneRowPerOrderAndVariant)
{
    QString error;
    const PyxlSheet s = Export({}, kDay, kDay, &error);
    ASSERT_EQ(error, QString());
    EXPECT_EQ(s.name, QStringLiteral("Despatched Order Export-A"));
    const QStringList names{"packinglist",   "number_of_packages",    "order_type",  "reference_document",
                            "sold_to_party", "name_of_sold_to_party", "shipto_name", "material_number",
                            "grid_value",    "delivery_quantity",     "deliv_date",  "description",
                            "po_number"};
    // The names are the first row of the sheet, with no title or criteria above them, and their
    // order is part of the file's layout.
    for (int c = 0; c < names.size(); ++c)
        EXPECT_EQ(s.value(1, c + 1).toString(), names.at(c));
    EXPECT_EQ(s.maxColumn, 13);
    EXPECT_EQ(s.maxRow, 5); // SOO1 twice, SOO2, SOO6

    // Quantity 8 is 3 + 4 + 1, the day's lines of this variant; the 9 of the next day stays out.
    // The 4 packages fit SODU1, SODU2, the next day's SODU3 and the line without a unit counted as
    // one more. Texts such as 'A;B', 'R1;x' and 'PO9;y' are cut at the semicolon.
    const QStringList first{"SOO1",  "4",   "A",         "R1",         "SOL1",           "Sold one", "Ship one",
                            "SOST-T1-RED", "M/TX", "8", "06/05/2026", "Style one/Red/0//M", "PO9"};
    const QList<QVariant> row = s.row(2);
    for (int c = 0; c < first.size(); ++c)
        EXPECT_EQ(row.at(c).toString(), first.at(c)) << names.at(c).toStdString();
    EXPECT_EQ(s.value(3, 8).toString(), QStringLiteral("SOSU-T2-BLU"));
    // Empty parts are left out of the grid value and the length is rounded: size L, no techindex,
    // grade A and 12.4 give L/A/12. In the first row the empty grade and zero length vanish,
    // giving M/TX.
    EXPECT_EQ(s.value(3, 9).toString(), QStringLiteral("L/A/12"));
    EXPECT_EQ(s.value(3, 10).toString(), QStringLiteral("5"));
    // The package count and the quantity are numbers; the other fields stay texts.
    for (int r = 2; r <= s.maxRow; ++r) {
        // Checked on every data row, because toString in the comparisons above gives "4" for a
        // number and for a text alike.
        EXPECT_TRUE(IsNumberCell(s.cell(r, 2))) << "number_of_packages, row " << r;
        EXPECT_TRUE(IsNumberCell(s.cell(r, 10))) << "delivery_quantity, row " << r;
        EXPECT_EQ(s.value(r, 1).typeId(), QMetaType::QString) << "packinglist, row " << r;
    }
    EXPECT_TRUE(NumberCell(s, 2, 2, 4, QStringLiteral("#,##0"), "number_of_packages"));
    EXPECT_TRUE(NumberCell(s, 2, 10, 8, QStringLiteral("#,##0"), "delivery_quantity"));
    // The description keeps its empty parts, unlike the grid value: here all five are filled,
    // while the first row reads Style one/Red/0//M with a gap for the missing grade.
    EXPECT_EQ(s.value(3, 12).toString(), QStringLiteral("Style two/Blue/12/A/L"));
    EXPECT_EQ(s.value(4, 1).toString(), QStringLiteral("SOO2"));
    // A value without a semicolon is taken whole.
    EXPECT_EQ(s.value(4, 3).toString(), QStringLiteral("C"));
    EXPECT_EQ(s.value(5, 1).toString(), QStringLiteral("SOO6"));
    // The sold-to name comes from the locations table, not from the order, whose own destination
    // name is Store three.
    EXPECT_EQ(s.value(5, 6).toString(), QStringLiteral("Sold three"));
}

TEST_F(StoreOrderReports, ExportDestinationsEmptyPeriodAndStop)
{
    PyxlSheet s = Export({QStringLiteral("SOL1"), QStringLiteral("SOL3")}, kDay, kDay);
    // The name row, two variants of SOO1 and one of SOO6; SOO2 goes to SOL2 and drops out.
    EXPECT_EQ(s.maxRow, 4);
    EXPECT_EQ(RowOf(s, 1, QStringLiteral("SOO2")), 0);
    EXPECT_GT(RowOf(s, 1, QStringLiteral("SOO6")), 0);

    files.opened.clear();
    QString error;
    // An empty period is no error for the export: the workbook still opens and holds the name row
    // alone. The store order report refuses the same selection.
    s = Export({}, QDate(2001, 1, 1), QDate(2001, 1, 2), &error);
    EXPECT_EQ(error, QString());
    EXPECT_EQ(s.maxRow, 1);
    EXPECT_EQ(s.value(1, 13).toString(), QStringLiteral("po_number"));

    files.opened.clear();
    // Cancels at the first progress step. The row in hand is still written and the workbook opens
    // without an error, so the sheet has the name row and one order row.
    s = Export({}, kDay, kDay, &error, [](TFlexCelReports &r) { r.OnStepProgress = [&r](const QString &) { r.SetCancel(true); }; });
    EXPECT_EQ(error, QString());
    EXPECT_EQ(s.maxRow, 2);
    EXPECT_EQ(s.value(2, 1).toString(), QStringLiteral("SOO1"));

    // A selection larger than a sheet goes on over further sheets, each under the name row.
    files.opened.clear();
    {
        // Here the limit includes the name row: three rows per sheet hold two data rows, so four
        // data rows need two sheets. The inner block ends the limit before the next export.
        SheetLimit limit(3);
        Export({}, kDay, kDay);
        const PyxlBook book(files.lastPath());
        ASSERT_EQ(book.sheetCount(), 2);
        EXPECT_EQ(book.sheet(1).maxRow, 3);
        EXPECT_EQ(book.sheet(2).maxRow, 3);
        EXPECT_EQ(book.sheet(2).value(1, 1).toString(), QStringLiteral("packinglist"));
        EXPECT_EQ(book.sheet(2).value(3, 1).toString(), QStringLiteral("SOO6"));
    }

    // The next day holds SOO1's late line only.
    files.opened.clear();
    // The next-day line has quantity 9 and forms a row by itself, as the day before is outside the
    // period.
    s = Export({}, kDay.addDays(1), kDay.addDays(1));
    EXPECT_EQ(s.maxRow, 2);
    EXPECT_EQ(s.value(2, 10).toString(), QStringLiteral("9"));
}

// Drives both screens through their widgets, so the path from the chosen dates, client and ticked
// locations to the finished workbook is covered as well.
TEST_F(StoreOrderReports, ScreensRunTheirReports)
{
    const TTestDay day;
    ScopedScriptedMessages messages;
    TfrmStoreOrderRep store;
    store.show();
    EXPECT_EQ(store.windowTitle(), QStringLiteral("Report -> Store Order"));
    EXPECT_EQ(store.cmbClient()->itemText(0), QStringLiteral("[all]"));
    // The start date opens six days before the test day, which gives seven days with both ends
    // counted.
    EXPECT_TRUE(day.Is(store.dtpFrom()->date(), -6));
    // Start after end is refused with a message before any workbook is opened; the dates are set
    // right afterwards.
    store.dtpFrom()->setDate(kDay.addDays(1));
    store.dtpTo()->setDate(kDay);
    store.btnGenerate()->click();
    EXPECT_EQ(messages->last(),
              QStringLiteral("Your end date is earlier than your start date - can not do time travel yet, sorry."));
    EXPECT_TRUE(files.opened.isEmpty());
    store.dtpFrom()->setDate(kDay);
    // Picks the client by its number within the shown text, since other clients in the database
    // can shift the index.
    for (int i = 0; i < store.cmbClient()->count(); ++i)
        if (store.cmbClient()->itemText(i).contains(QStringLiteral("SOC2")))
            store.cmbClient()->setCurrentIndex(i);
    store.btnGenerate()->click();
    // The last message is printed on failure, because a refused run reports its reason there.
    ASSERT_EQ(files.opened.size(), 1) << messages->last().toStdString();
    const PyxlSheet s = PyxlBook(files.lastPath()).sheet(1);
    EXPECT_EQ(s.value(3, 2).toString(), QStringLiteral("Other client (SOC2)"));
    EXPECT_GT(RowOf(s, 3, QStringLiteral("SOO6")), 0);
    // After a finished run the screen is ready again: Generate is enabled and Stop is hidden.
    EXPECT_TRUE(store.btnGenerate()->isEnabled());
    EXPECT_FALSE(store.btnStop()->isVisible());

    TfrmRepDespatchedOrderExport exporter;
    exporter.show();
    EXPECT_EQ(exporter.windowTitle(), QStringLiteral("Report -> Despatched Order Export"));
    TCheckListBox *locations = exporter.chkLocations();
    int ticked = 0;
    // All boxes start unticked. The " - " in the prefix ends the location number, so a longer
    // number beginning with SOL2 would not match.
    for (int i = 0; i < locations->Count(); ++i) {
        EXPECT_FALSE(locations->Checked(i));
        if (locations->Text(i).startsWith(QStringLiteral("SOL2 - ")) || locations->Text(i).startsWith(QStringLiteral("SOL3 - "))) {
            locations->SetChecked(i, true);
            ++ticked;
        }
    }
    // Stops the test if a location is missing from the list; with fewer ticks the row count below
    // would mean something else.
    ASSERT_EQ(ticked, 2);
    exporter.dtpFrom()->setDate(kDay);
    exporter.dtpTo()->setDate(kDay);
    exporter.btnGenerate()->click();
    // Two workbooks in total, one from each screen, as the list is not cleared in between.
    ASSERT_EQ(files.opened.size(), 2) << messages->last().toStdString();
    const PyxlSheet e = PyxlBook(files.lastPath()).sheet(1);
    // The name row plus one row each for SOO2 and SOO6.
    EXPECT_EQ(e.maxRow, 3);
    EXPECT_EQ(RowOf(e, 1, QStringLiteral("SOO1")), 0);
    EXPECT_TRUE(exporter.lblMessage()->text().isEmpty());
}

} // namespace store_order_report_tests
