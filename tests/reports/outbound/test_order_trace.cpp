/*
 * Checks the order trace and value added services reports by running them on rows in a test
 * database and reading back the cells of the workbook they produce. The fixture inserts its rows
 * before a test and deletes them afterwards, so the expected figures follow from the inserts.
 * Trace and VAS run a report on the connection held by dm and read the sheet from the newest file
 * noted in files; later tests reach the reports through their dialogs and the screen registry.
 * Rows and columns count from 1 and many positions are fixed numbers, so a layout change in a
 * report shifts expectations in several tests.
 */
#include <gtest/gtest.h>

#include "answermodal.h"
#include "core/shell/uScreenRegistry.h"
#include "core/shell/udmMain.h"
#include "openpyxlread.h"
#include "orders/options/uOrderReports.h"
#include "pgtest.h"
#include "platform/db/pgquery.h"
#include "reportfiles.h"
#include "reports/workbook/uFlexCelReports.h"
#include "reports/outbound/ufrmRepOrderTrace.h"
#include "scriptedmessages.h"
#include "testdb.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <functional>
#include <memory>

namespace {

// OT1 (97601) has two lines with movements, an adjustment, held, cancelled, despatched
// and shipped stock; a later order shares its number. OTEMPTY has no lines, OTSHIP only
// shipment rows, OTVAS and OTVASC a VAS text and none.
class OrderTraceReport : public ::testing::Test
{
protected:
    // Inserts parent rows before the rows that refer to them, and opens the data module's
    // connection last, when the data is complete. The ids start at 97600 because TearDown deletes
    // by id; a row added outside its conditions would survive into the next test.
    void SetUp() override
    {
        testdb::exec(
            "insert into sysusers (uid, userno, username, usersurname, statusid, createuid) values "
            "(97601, '97601', 'Zed', 'Abbot', 1001, 0), (97602, '97602', 'Amy', 'Young', 1001, 0);"
            "insert into clients (clientid, clientno, clientname, clientdesc) values "
            "(97601, 'OTC', 'Trace client', 'Trace client');"
            "insert into customers (customerid, clientid, customerno, customerdesc) values "
            "(97601, 97601, 'OTCU', 'Trace customer');"
            "insert into ordertypes (ordertypeid, ordertypeno, ordertypedesc) values (97601, 'OTT', 'Trace type');"
            "insert into productmaster (productid, departmentno, styleno, styledesc, sizedesc, sizecode, skuno) "
            "values (97601, 'OTD', 'OTS1', 'Trace shirt', 'Medium', 'M', 'OTSKU1');"
            "insert into items (itemid, productid, customerid, itematt1, itematt2) values "
            "(97601, 97601, 97601, 'T1', 'T2');"
            "insert into buildings (buildingid, buildingno, buildingdesc) values (97601, 'OTB', 'Trace building');"
            "insert into areas (areaid, areano, areadesc, buildingid) values (97601, 'OTA', 'Trace area', 97601);"
            "insert into bins (binid, binno, areaid, statusid) values (97601, 'OTBIN1', 97601, 1700), "
            "(97602, 'OTBIN2', 97601, 1700);"
            "insert into couriers (courierid, couriername, courierdesc, createuid, createdate) values "
            "(97601, 'OTCO', 'Trace courier', 0, now());"
            "insert into orderheader (orderid, orderno, ordertypeid, statusid, priority, createdate, closedate, "
            "closereason, courierref, vastext) values "
            "(97601, 'OT1', 97601, 1410, 4, '2026-03-01 10:00', null, ' Late ', ' CREF1 ', null), "
            "(97609, 'OT1', 97601, 1450, 9, '2026-03-02 10:00', null, null, null, null), "
            "(97602, 'OTEMPTY', 97601, 1400, 1, '2026-03-01 10:00', null, null, null, null), "
            "(97603, 'OTSHIP', 97601, 1410, 1, '2026-03-01 10:00', null, null, null, null), "
            "(97604, 'OTVAS', 97601, 1410, 2, '2026-03-01 10:00', null, null, null, "
            "E'First_line\\r\\n\\r\\n  inner  blanks  \\r\\nLast\\r\\n'), "
            "(97605, 'OTVASC', 97601, 1450, 2, '2026-03-01 10:00', '2026-03-09 16:00', null, null, null);"
            "insert into orderline (orderlineid, orderid, lineno, productid, qtyordered, qtynw, qtyal, qtypr, qtypi, "
            "qtypa, qtypd, qtyck, qtydp, qtycg, qtycd, qtysl, qtycn, qtysd, qtyca, qtycm) values "
            "(97601, 97601, 1, 97601, 5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15), "
            "(97602, 97601, 2, 97601, 3, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150);"
            // Quantities 1 to 4 name the movements: their order in each sort.
            "insert into movements (tranid, trandate, tranuid, trantypeid, tranqty, itemid, frombinid, fromhuno, "
            "tobinid, tohuno, orderid, orderlineid) values "
            "(97601, '2026-03-10 08:00', 97601, 119, 1, 97601, 97601, 'OTHU1', 97602, 'OTHU2', 97601, 97602), "
            "(97602, '2026-03-10 09:00', 97602, 127, 2, 97601, 97601, 'OTHU1', 97602, 'OTHU2', 97601, 97601), "
            "(97603, '2026-03-10 10:00', 97601, 110, 3, 97601, 97601, 'OTHU1', 97602, 'OTHU2', 97601, 97601), "
            "(97604, '2026-03-10 11:00', 97602, 110, 4, 97601, 97601, 'OTHU1', 97602, 'OTHU2', 97601, 97602);"
            "insert into huheader (huid, huno, hutypeid, binid, trackingno) values "
            "(97601, 'OTHU1', 1, 97601, 'TRK-SOH ');"
            "insert into huline (hulineid, huid, itemid, unitqty, statusid, orderlineid) values "
            "(97601, 97601, 97601, 3, 1100, 97601);"
            "insert into huarchive (huid, huno, hutypeid, trackingno) values (97602, 'OTHU2', 4, 'TRK-SHIP ');"
            "insert into stockcancelled (tranid, trandate, tranuid, orderid, orderlineid, buildingid, areaid, binid, "
            "huno, huid, itemid, unitqty, statusid, exportid) values "
            "(97601, '2026-03-11 09:00', 97601, 97601, 97601, 97601, 97601, 97602, 'OTHU9', 97609, 97601, 2, 1300, 0);"
            "insert into stockdespatched (tranid, trandate, tranuid, orderid, orderlineid, buildingid, areaid, binid, "
            "huno, huid, itemid, unitqty) values "
            "(97601, '2026-03-11 10:00', 97602, 97601, 97602, 97601, 97601, 97602, 'OTHU2', 97602, 97601, 6);"
            "insert into shipments (shipmentid, shipmentdesc, courierid, createdate, shippeddate) values "
            "(97600, null, null, '2026-03-12 07:00', null), "
            "(97601, 'SHA', 97601, '2026-03-12 08:00', '2026-03-12 18:00'), "
            "(97602, 'SHB', 97601, '2026-03-12 08:00', null), (97603, 'SHB', 97601, '2026-03-12 08:00', null), "
            "(97604, 'SHC', 97601, '2026-03-12 08:00', null);");
        // Adjustments: a count correction of OT1 and its shipment; OTSHIP's shipped rows:
        // two without a description, three on SHA, eight on the two SHB, one on SHC.
        std::string rows = "insert into stockadjustments (tranid, trandate, tranuid, reasonid, itemid, unitqty, binid, "
                           "huno, huid, orderid, orderlineid, shipmentid) values "
                           "(97601, '2026-03-10 12:00', 97602, 401, 97601, -1, 97601, 'OTHU1', 97601, 97601, 97601, "
                           "null), "
                           "(97602, '2026-03-12 18:00', 97601, 300, 97601, 6, 97602, 'OTHU2', 97602, 97601, 97602, "
                           "97601)";
        // The position in this array gives the quantity: the first entry ships 1, the last 14. A
        // quantity thus names its row on the sheet, and where a group begins follows by counting:
        // two rows for 97600 and three for 97601, so 97602 starts at 6. Changing an entry shifts
        // what ShipmentGroupsKeepTheirSpacing expects.
        const int shipments[] = {97600, 97600, 97601, 97601, 97601, 97602, 97602, 97602, 97602,
                                 97603, 97603, 97603, 97603, 97604};
        // Extends the value list of the insert above, so the comma comes first and the statement
        // is sent once, after the loop. The ids run from 97610 to 97623, inside the range TearDown
        // deletes. These rows are tied to OTSHIP by orderid 97603 and to no order line.
        for (int i = 0; i < int(std::size(shipments)); ++i)
            rows += ", (" + std::to_string(97610 + i) + ", '2026-03-12 18:00', 97601, 300, 97601, " +
                    std::to_string(i + 1) + ", 97601, 'OTHU2', 97602, 97603, null, " + std::to_string(shipments[i]) + ")";
        testdb::exec(rows);

        // The connection settings have to be in place before Open. The reports and dialogs of a
        // test work on this connection.
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
    }

    void TearDown() override
    {
        // The data module goes first, then the rows, referring tables before the ones they refer
        // to: orderline before orderheader, and clients at the very end.
        dm.reset();
        // Some ranges are wider than the fixture's own rows, which lets a test add its own: the
        // stockdespatched row 97602 of DespatchedStockWithoutPlaceOrUserGivesEmptyCells is removed
        // here. A table deleted by a single id needs a wider condition before a second row is put
        // into it.
        testdb::exec("delete from stockadjustments where tranid between 97601 and 97699;"
                     "delete from shipments where shipmentid between 97600 and 97699;"
                     "delete from stockdespatched where tranid between 97601 and 97609;"
                     "delete from stockcancelled where tranid = 97601;"
                     "delete from huarchive where huid = 97602; delete from huline where hulineid = 97601;"
                     "delete from huheader where huid = 97601;"
                     "delete from movements where tranid between 97601 and 97699;"
                     "delete from orderline where orderlineid between 97601 and 97699;"
                     "delete from orderheader where orderid between 97601 and 97699;"
                     "delete from couriers where courierid = 97601;"
                     "delete from bins where binid between 97601 and 97602; delete from areas where areaid = 97601;"
                     "delete from buildings where buildingid = 97601; delete from items where itemid = 97601;"
                     "delete from productmaster where productid = 97601;"
                     "delete from ordertypes where ordertypeid = 97601;"
                     "delete from sysusers where uid between 97601 and 97602;"
                     "delete from customers where customerid = 97601; delete from clients where clientid = 97601;");
    }

    // Runs the trace; the sheet, or an empty one with the error in *error.
    PyxlSheet Trace(const QString &orderNo, bool excludeHU = false, bool tracking = false, int sort = 0,
                    const std::function<void(TFlexCelReports &)> &prepare = {}, QString *error = nullptr)
    {
        TFlexCelReports report(dm->dbMain());
        // Callbacks have to be attached before the run, since they are called while it is under
        // way. The report lives only inside this call, so a callback may hold a reference to it
        // but nothing may use that reference after Trace returns.
        if (prepare)
            prepare(report);
        auto q1 = report.SetupQuery();
        auto q2 = report.SetupQuery();
        // The count taken before the run tells a new workbook from one of an earlier run in the
        // same test. Without it, a report that returned true and opened nothing would be read from
        // the previous file; EachSortOrderAndTheHUMoveExclusion runs seven reports in a row and
        // would then check stale rows.
        const int before = int(files.opened.size());
        const bool ok = report.ReportOrderTrace(*q1, *q2, orderNo, excludeHU, tracking, sort);
        if (error)
            *error = report.LastError;
        if (!ok || int(files.opened.size()) == before)
            return {};
        return PyxlBook(files.lastPath()).sheet(1);
    }

    // Counterpart of Trace for the value added services report, with one query instead of two and
    // no options or error text. A failed run and a run that opened no workbook both come back as
    // an empty sheet, which shows up as a wrong sheet name.
    PyxlSheet VAS(const QString &orderNo)
    {
        TFlexCelReports report(dm->dbMain());
        auto q = report.SetupQuery();
        const int before = int(files.opened.size());
        if (!report.ReportValueAddedServices(*q, orderNo) || int(files.opened.size()) == before)
            return {};
        return PyxlBook(files.lastPath()).sheet(1);
    }

    // Compares the whole cell text and returns the topmost match. Rows count from 1, so 0 is free
    // to mean not found. Check for it before adding an offset: 0 + 2 would address an unrelated
    // cell of the heading block.
    static int FindRow(const PyxlSheet &s, int col, const QString &text)
    {
        for (int r = 1; r <= s.maxRow; ++r)
            if (s.value(r, col).toString() == text)
                return r;
        return 0;
    }

    // The quantities of the Movements block, top to bottom.
    static QList<int> MovementQuantities(const PyxlSheet &s)
    {
        QList<int> qty;
        // Data starts in row 12 while the block's title is in 10 and its headings in 11. With
        // tracking on, the courier reference pushes the block down by one, so this helper fits
        // only runs without it. A row with no quantity or a blank first column ends the list and
        // keeps the blocks below out of it.
        for (int r = 12; r <= s.maxRow && s.value(r, 11).isValid() && !s.value(r, 1).toString().isEmpty(); ++r)
            qty.append(s.value(r, 11).toInt());
        return qty;
    }

    std::unique_ptr<TdmMain> dm;
    // GoogleTest builds a new fixture object for each test, so a test starts with its own record
    // of opened workbooks.
    ReportFiles files;
};

// Two orders are numbered OT1. Priority 4, creation on 1 March and IN WORK belong to 97601; had
// 97609 been taken, the cells would show priority 9 and 2 March.
TEST_F(OrderTraceReport, HeadingBlockSumsTheStagesOfTheLowestOrderOfTheNumber)
{
    const PyxlSheet s = Trace(QStringLiteral("OT1"));
    ASSERT_EQ(s.name, QStringLiteral("Order trace-A"));
    EXPECT_EQ(s.value(1, 1).toString(), QStringLiteral("Order Trace"));
    // Comparing QVariants checks the type as well, since in Qt 6 a string never equals a number:
    // the priority is expected as text, the stage sums as numbers. The sums stand in columns 5, 7
    // and 9 with their labels to the left. The close reason is stored with outer blanks and
    // expected without them.
    const struct
    {
        int row, col;
        QVariant value;
    } cells[] = {{2, 1, "Order"}, {2, 2, "OT1"}, {3, 2, "Trace type"}, {4, 2, "4"}, {5, 2, "01/03/2026"},
                 {7, 2, "IN WORK"}, {8, 1, "Close Reason"}, {8, 2, "Late"},
                 {2, 4, "Ordered"}, {2, 5, 8}, {3, 5, 11}, {8, 4, "Packed"}, {8, 5, 66},
                 {2, 6, "Checked"}, {2, 7, 77}, {3, 7, 88}, {5, 7, 99}, {8, 6, "Shipped"}, {8, 7, 143},
                 {2, 8, "Cancelled"}, {2, 9, 154}, {3, 8, "Completed"}, {3, 9, 165}};
    for (const auto &c : cells)
        EXPECT_EQ(s.value(c.row, c.col), c.value) << c.row << "," << c.col;
    // The order has no closedate, so the cell stays blank.
    EXPECT_TRUE(s.value(6, 2).toString().isEmpty());
    EXPECT_TRUE(s.cell(2, 1).bold);
    EXPECT_FALSE(s.cell(2, 2).bold);
    EXPECT_NE(s.cell(2, 1).fill, s.cell(2, 2).fill);
    // Without tracking the courier reference has no row.
    EXPECT_FALSE(s.value(9, 1).isValid());
    // Every block with rows, in their order.
    int last = 0;
    // One comparison covers two rules. FindRow gives 0 for a missing title, which is never above
    // last, and a title out of sequence lies above the one before it.
    for (const char *title : {"Movements", "Adjustments", "Stock On Hand", "Cancelled Stock", "Despatched Stock",
                              "Shipments"}) {
        const int row = FindRow(s, 1, QLatin1String(title));
        EXPECT_GT(row, last) << title;
        last = row;
    }
    EXPECT_EQ(FindRow(s, 1, "Movements"), 10);
    // Under a title come the column headings and then the data, so title + 2 is the first data
    // row. Shipments differs: its first group begins at title + 1, with labels running down beside
    // the data.
    const int adjust = FindRow(s, 1, "Adjustments");
    EXPECT_EQ(s.value(adjust + 2, 3).toString(), QStringLiteral("Write-Off Instruction"));
    EXPECT_EQ(s.value(adjust + 2, 4).toString(), QStringLiteral("Amy Young"));
    EXPECT_EQ(s.value(adjust + 2, 11).toInt(), -1);
    const int soh = FindRow(s, 1, "Stock On Hand");
    EXPECT_EQ(s.value(soh + 2, 1).toString(), QStringLiteral("OTB - Trace building"));
    EXPECT_EQ(s.value(soh + 2, 2).toString(), QStringLiteral("OTA - Trace area"));
    EXPECT_EQ(s.value(soh + 2, 7).toString(), QStringLiteral("M")); // the size code here
    EXPECT_EQ(s.value(soh + 2, 12).toString(), QStringLiteral("Allocated"));
    EXPECT_FALSE(s.value(soh + 2, 13).isValid());
    const int cancelled = FindRow(s, 1, "Cancelled Stock");
    EXPECT_EQ(s.value(cancelled + 1, 12).toString(), QStringLiteral("Status Prior"));
    EXPECT_EQ(s.value(cancelled + 2, 12).toString(), QStringLiteral("Packed"));
    EXPECT_EQ(s.value(cancelled + 2, 13).toString(), QStringLiteral("Zed Abbot"));
    const int despatched = FindRow(s, 1, "Despatched Stock");
    // Despatched stock shows sizedesc, where stock on hand shows sizecode.
    EXPECT_EQ(s.value(despatched + 2, 7).toString(), QStringLiteral("Medium"));
    EXPECT_EQ(s.value(despatched + 2, 13).toString(), QStringLiteral("11/03/2026 10:00:00"));
    const int shipments = FindRow(s, 1, "Shipments");
    EXPECT_EQ(s.value(shipments + 1, 2).toString(), QStringLiteral("SHA"));
    EXPECT_EQ(s.value(shipments + 3, 2).toString(), QStringLiteral("12/03/2026 18:00:00"));
    EXPECT_EQ(s.value(shipments + 5, 2).toString(), QStringLiteral("OTCO"));
    // Shipment 97601 is shared with OTSHIP, whose rows on it have quantities 3 to 5; the 6 is
    // OT1's own row.
    EXPECT_EQ(s.value(shipments + 2, 11).toInt(), 6);
}

TEST_F(OrderTraceReport, AnOrderWithoutLinesShowsZerosAndAnEmptyMovementsBlockOnly)
{
    const PyxlSheet s = Trace(QStringLiteral("OTEMPTY"));
    // A sum over no rows is null in SQL, yet the cells must hold the number 0. toInt gives 0 for
    // an empty cell too, so the type is compared with that of cell (2, 9), which is itself checked
    // against the number 0 below.
    for (int row = 2; row <= 8; ++row) {
        EXPECT_EQ(s.value(row, 5).toInt(), 0) << row;
        EXPECT_EQ(s.value(row, 5).typeId(), s.value(2, 9).typeId()) << row;
    }
    EXPECT_EQ(s.value(2, 9), QVariant(0));
    EXPECT_EQ(s.value(10, 1).toString(), QStringLiteral("Movements"));
    EXPECT_EQ(s.value(11, 1).toString(), QStringLiteral("Line No"));
    EXPECT_EQ(s.value(11, 15).toString(), QStringLiteral("To HU"));
    // The headings of Movements end the sheet: that block keeps its title and headings without
    // data, while the other blocks leave nothing behind.
    EXPECT_EQ(s.maxRow, 11);
}

TEST_F(OrderTraceReport, EachSortOrderAndTheHUMoveExclusion)
{
    const struct
    {
        int sort;
        bool excludeHU;
        QList<int> order;
        int progress;
    } cases[] = {{0, false, {1, 2, 3, 4}, 4}, {1, false, {2, 3, 1, 4}, 4}, {2, false, {4, 2, 3, 1}, 4},
                 {3, false, {3, 2, 4, 1}, 4}, {0, true, {1, 2}, 2}, {2, true, {2, 1}, 2}};
    for (const auto &c : cases) {
        int movementMax = -1;
        const PyxlSheet s = Trace(QStringLiteral("OT1"), c.excludeHU, false, c.sort, [&movementMax](TFlexCelReports &r) {
            // Only the first call is kept, with -1 marking that none has come yet. It is expected
            // to announce the number of movement rows after the exclusion, 4 or 2.
            r.OnInitProgress = [&movementMax](int max, int, int, int, bool) {
                if (movementMax < 0)
                    movementMax = max;
            };
        });
        EXPECT_EQ(MovementQuantities(s), c.order) << c.sort << " " << c.excludeHU;
        EXPECT_EQ(movementMax, c.progress) << c.sort << " " << c.excludeHU;
    }
    const PyxlSheet s = Trace(QStringLiteral("OT1"));
    const QVariant first[] = {"2", "10/03/2026 08:00:00", "Picking convert", "Zed Abbot", "OTS1", "Trace shirt",
                              "Medium", "OTSKU1", "T1", "T2", 1, "OTBIN1", "OTHU1", "OTBIN2", "OTHU2"};
    for (int c = 0; c < int(std::size(first)); ++c)
        EXPECT_EQ(s.value(12, c + 1), first[c]) << c + 1;
}

TEST_F(OrderTraceReport, DespatchedStockWithoutPlaceOrUserGivesEmptyCells)
{
    // The row names no building, area, bin or order line and its user is null, but it must still
    // be listed, so a lookup without a match may not drop it. It hangs on OTEMPTY, which has no
    // other despatched stock, and is therefore the block's first data row.
    testdb::exec("insert into stockdespatched (tranid, trandate, tranuid, orderid, orderlineid, huno, huid, itemid, "
                 "unitqty) values (97602, '2026-03-11 11:00', null, 97602, null, 'OTHU7', 97607, 97601, 4)");
    const PyxlSheet s = Trace(QStringLiteral("OTEMPTY"));
    const int despatched = FindRow(s, 1, "Despatched Stock");
    ASSERT_GT(despatched, 0);
    const int row = despatched + 2;
    // An ASSERT, because blank cells prove nothing unless this is the inserted row.
    ASSERT_EQ(s.value(row, 4).toString(), QStringLiteral("OTHU7"));
    // Building, area and user: no " - " or lone blank where nothing is known.
    for (int col : {1, 2, 12})
        EXPECT_TRUE(s.value(row, col).toString().isEmpty())
            << col << ": \"" << s.value(row, col).toString().toStdString() << '"';
    EXPECT_EQ(s.value(row, 11).toInt(), 4);
    EXPECT_EQ(s.value(row, 13).toString(), QStringLiteral("11/03/2026 11:00:00"));
}

TEST_F(OrderTraceReport, ShipmentGroupsKeepTheirSpacing)
{
    const PyxlSheet s = Trace(QStringLiteral("OTSHIP"));
    // Headings block, the empty Movements block to row 11, the Shipments heading in 13.
    ASSERT_EQ(s.value(13, 1).toString(), QStringLiteral("Shipments"));
    // Two rows without a description: no heading, from the row below the section heading.
    EXPECT_FALSE(s.value(14, 1).isValid());
    EXPECT_EQ(s.value(14, 3).toString(), QStringLiteral("OTBIN1"));
    EXPECT_EQ(s.value(14, 11).toInt(), 1);
    EXPECT_EQ(s.value(15, 11).toInt(), 2);
    // SHA (three rows) at 17, SHB (two shipments, eight rows) six below, SHC two below
    // SHB's last row.
    const struct
    {
        int row;
        const char *shipment;
        int firstQty;
        const char *shipped;
    } groups[] = {{17, "SHA", 3, "12/03/2026 18:00:00"}, {23, "SHB", 6, ""}, {33, "SHC", 14, ""}};
    for (const auto &g : groups) {
        EXPECT_EQ(s.value(g.row, 1).toString(), QStringLiteral("Shipment")) << g.shipment;
        EXPECT_EQ(s.value(g.row + 4, 1).toString(), QStringLiteral("Courier")) << g.shipment;
        EXPECT_EQ(s.value(g.row, 2).toString(), QLatin1String(g.shipment));
        EXPECT_EQ(s.value(g.row, 3).toString(), QStringLiteral("Bin")) << g.shipment;
        EXPECT_EQ(s.value(g.row, 11).toString(), QStringLiteral("Qty")) << g.shipment;
        EXPECT_EQ(s.value(g.row + 1, 11).toInt(), g.firstQty) << g.shipment;
        EXPECT_EQ(s.value(g.row + 2, 2).toString(), QLatin1String(g.shipped)) << g.shipment;
    }
    // 97602 and 97603 have the same description and so form one group, with quantities 6 to 13 in
    // rows 24 to 31 and no second heading where the shipment changes.
    EXPECT_EQ(s.value(31, 11).toInt(), 13); // SHB's eighth row
    EXPECT_FALSE(s.value(32, 11).isValid());
    // SHC's only data row is 34, but its labels reach down to 33 + 4 = 37 and set the end of the
    // sheet.
    EXPECT_EQ(s.maxRow, 37);
    EXPECT_EQ(s.value(s.maxRow, 1).toString(), QStringLiteral("Courier"));
}

TEST_F(OrderTraceReport, TrackingNumbersWithoutHeadingsAndTheCourierReference)
{
    const PyxlSheet s = Trace(QStringLiteral("OT1"), false, true);
    // The reference is stored with a blank on either side and expected trimmed, while the tracking
    // numbers below keep their trailing blank. Its row moves Movements from 10 to 11.
    EXPECT_EQ(s.value(9, 1).toString(), QStringLiteral("Courier Ref"));
    EXPECT_EQ(s.value(9, 2).toString(), QStringLiteral("CREF1"));
    EXPECT_EQ(FindRow(s, 1, "Movements"), 11);
    const int soh = FindRow(s, 1, "Stock On Hand");
    EXPECT_FALSE(s.value(soh + 1, 13).isValid());
    // Stock on hand takes its tracking number from huheader, shipments from huarchive.
    EXPECT_EQ(s.value(soh + 2, 13).toString(), QStringLiteral("TRK-SOH "));
    const int shipments = FindRow(s, 1, "Shipments");
    EXPECT_FALSE(s.value(shipments + 1, 12).isValid());
    EXPECT_EQ(s.value(shipments + 2, 12).toString(), QStringLiteral("TRK-SHIP "));
}

TEST_F(OrderTraceReport, StopEndsWithTheRowsWritten)
{
    // The cancel is set from inside the first progress step. A stopped run still has to return
    // true and open its workbook, here with movement 1 and none of the later blocks; if it counted
    // as a failure, Trace would return an empty sheet.
    const PyxlSheet s = Trace(QStringLiteral("OT1"), false, false, 0,
                              [](TFlexCelReports &r) { r.OnStepProgress = [&r](const QString &) { r.SetCancel(true); }; });
    EXPECT_EQ(MovementQuantities(s), (QList<int>{1}));
    EXPECT_EQ(FindRow(s, 1, "Adjustments"), 0);
    EXPECT_EQ(FindRow(s, 1, "Shipments"), 0);
}

TEST_F(OrderTraceReport, VASTextRowsUnderTheHeading)
{
    const PyxlSheet open = VAS(QStringLiteral("OTVAS"));
    ASSERT_EQ(open.name, QStringLiteral("Value Added Services-A"));
    EXPECT_EQ(open.value(1, 1).toString(), QStringLiteral("Value Added Services"));
    EXPECT_EQ(open.value(5, 1).toString(), QStringLiteral("Created         "));
    EXPECT_EQ(open.value(4, 2).toString(), QStringLiteral("2"));
    EXPECT_EQ(open.value(7, 2).toString(), QStringLiteral("IN WORK"));
    EXPECT_TRUE(open.value(6, 2).toString().isEmpty());
    EXPECT_EQ(open.value(9, 1).toString(), QStringLiteral("VAS Instructions"));
    // The underscore of the stored text appears as a blank, and line breaks split the text into
    // rows from 10 on. The empty second line keeps row 11 free, the blanks of the third line
    // survive, and the final line break adds no row 14.
    EXPECT_EQ(open.value(10, 1).toString(), QStringLiteral("First line"));
    EXPECT_FALSE(open.value(11, 1).isValid());
    EXPECT_EQ(open.value(12, 1).toString(), QStringLiteral("  inner  blanks  "));
    EXPECT_EQ(open.value(13, 1).toString(), QStringLiteral("Last"));
    // Row 11 is merged like its neighbours although it has no text.
    for (int r = 10; r <= 13; ++r)
        EXPECT_TRUE(open.merges.contains(QStringLiteral("A%1:L%1").arg(r))) << r;
    EXPECT_EQ(open.maxRow, 13);

    // A null vastext leaves just the title in row 9. Status 1450 reads CLOSED where 1410 reads IN
    // WORK, and the closing time is cut to its date.
    const PyxlSheet closed = VAS(QStringLiteral("OTVASC"));
    EXPECT_EQ(closed.value(6, 2).toString(), QStringLiteral("09/03/2026"));
    EXPECT_EQ(closed.value(7, 2).toString(), QStringLiteral("CLOSED"));
    EXPECT_EQ(closed.value(9, 1).toString(), QStringLiteral("VAS Instructions"));
    EXPECT_EQ(closed.maxRow, 9);
}

TEST_F(OrderTraceReport, UnknownOrderOnBothScreensGivesTheErrorAndNoWorkbook)
{
    ScopedScriptedMessages messages;
    TfrmRepOrderTrace trace(nullptr, &dm->dbMain());
    TfrmRepOrderVAS vas(nullptr, &dm->dbMain());
    // The casts give both list entries one pointer type, without which the list's type could not
    // be deduced.
    for (TfrmRepOrderBase *screen : {static_cast<TfrmRepOrderBase *>(&trace), static_cast<TfrmRepOrderBase *>(&vas)}) {
        screen->show();
        screen->edtOrderNo()->setText(QStringLiteral("NOPE"));
        screen->btnGenerate()->click();
        EXPECT_EQ(messages->last(), QStringLiteral("Order NOPE does not exist")) << screen->objectName().toStdString();
        // After the refusal the dialog must be ready for another try, so Generate is enabled again
        // and Stop is hidden.
        EXPECT_TRUE(screen->btnGenerate()->isEnabled());
        EXPECT_FALSE(screen->btnStop()->isVisible());
        screen->close();
    }
    EXPECT_EQ(messages->count(), 2);
    EXPECT_TRUE(files.opened.isEmpty());
    // The accessor and the object name differ, so a lookup by name has to use btnExport.
    EXPECT_EQ(trace.btnGenerate()->objectName(), QStringLiteral("btnExport"));
    EXPECT_EQ(trace.windowTitle(), QStringLiteral("Report -> Order trace"));
    EXPECT_EQ(vas.windowTitle(), QStringLiteral("Report -> Order VAS"));
    EXPECT_FALSE(trace.chkExcludeHUMove()->isChecked());
    EXPECT_EQ(trace.SortIndex(), 0);
}

// The dialog's controls as the user sees them, in the dialog's coordinates.
QList<std::pair<QWidget *, QRect>> VisibleControls(QWidget &dialog)
{
    QList<std::pair<QWidget *, QRect>> out;
    for (QWidget *w : dialog.findChildren<QWidget *>()) {
        // Containers such as frames are left out, because they would count as overlapping the
        // controls inside them.
        const bool control = qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w) ||
                             qobject_cast<QLabel *>(w) || qobject_cast<QProgressBar *>(w) ||
                             qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w);
        // isVisibleTo looks at visibility relative to the dialog, so controls hidden in its
        // opening state are skipped. mapTo brings nested controls into one coordinate system,
        // which the overlap check needs.
        if (control && w->isVisibleTo(&dialog))
            out.append({w, QRect(w->mapTo(&dialog, QPoint(0, 0)), w->size())});
    }
    return out;
}

TEST_F(OrderTraceReport, TheTraceDialogOpensWithEveryControlReadableAndCanBeResized)
{
    ScopedScriptedMessages messages;
    TfrmRepOrderTrace trace(nullptr, &dm->dbMain());
    trace.show();
    // Lets pending layout and resize events run before positions are read.
    QCoreApplication::processEvents();
    const auto controls = VisibleControls(trace);
    // Guards the loop below, which would pass without checking anything if no controls were found.
    ASSERT_GE(controls.size(), 10);
    for (int i = 0; i < controls.size(); ++i) {
        const auto &[w, r] = controls.at(i);
        const std::string name = (w->objectName() + u' ' + QLatin1String(w->metaObject()->className())).toStdString();
        EXPECT_TRUE(trace.rect().contains(r)) << name;
        // A control smaller than its minimum size hint would cut off its content.
        EXPECT_GE(r.width(), w->minimumSizeHint().width()) << name;
        EXPECT_GE(r.height(), w->minimumSizeHint().height()) << name;
        // Starting at i + 1 compares a pair once and never a control with itself.
        for (int j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE(r.intersects(controls.at(j).second))
                << name << " overlaps " << controls.at(j).first->objectName().toStdString() << " "
                << controls.at(j).first->metaObject()->className();
    }
    // The user may widen it; it never shrinks below what its controls need.
    EXPECT_NE(trace.minimumSize(), trace.maximumSize());
    const QSize opening = trace.size();
    const int orderWidth = trace.edtOrderNo()->width();
    trace.resize(opening + QSize(200, 100));
    QCoreApplication::processEvents();
    EXPECT_EQ(trace.size(), opening + QSize(200, 100));
    EXPECT_GT(trace.edtOrderNo()->width(), orderWidth);
    // Asks for less than the opening size; the dialog may shrink, but not below its minimum size
    // hint.
    trace.resize(opening - QSize(100, 100));
    QCoreApplication::processEvents();
    EXPECT_GE(trace.width(), trace.minimumSizeHint().width());
    EXPECT_GE(trace.height(), trace.minimumSizeHint().height());
    trace.close();
    EXPECT_EQ(messages->count(), 0);
}

TEST_F(OrderTraceReport, TheOrderScreensHandOverTheNumberThroughTheRegistry)
{
    ScopedScriptedMessages messages;
    gScreenRegistry().registerScreen<TfrmRepOrderTrace>(QStringLiteral("TfrmRepOrderTrace"));
    gScreenRegistry().registerScreen<TfrmRepOrderVAS>(QStringLiteral("TfrmRepOrderVAS"));
    ASSERT_TRUE(OrderReportAvailable(QStringLiteral("TfrmRepOrderTrace")));
    for (const char *name : {"TfrmRepOrderTrace", "TfrmRepOrderVAS"}) {
        QString shown;
        // The answer has to be arranged before OpenOrderReport, which shows the dialog modally.
        // The lambda writes to shown by reference, so waitForAnswer must come before shown is
        // read. Cancel closes the dialog after the report has run.
        auto done = answerModal([&shown](QDialog *dialog) {
            auto *screen = qobject_cast<TfrmRepOrderBase *>(dialog);
            ASSERT_NE(screen, nullptr);
            shown = screen->edtOrderNo()->text();
            screen->btnGenerate()->click();
            screen->btnCancel()->click();
        });
        const int before = int(files.opened.size());
        OpenOrderReport(QLatin1String(name), nullptr, QStringLiteral("OT1"));
        waitForAnswer(done);
        EXPECT_EQ(shown, QStringLiteral("OT1")) << name;
        // The count is taken anew for each screen, so exactly one workbook must come from this
        // one; the order number is in cell (2, 2) of both reports.
        ASSERT_EQ(int(files.opened.size()), before + 1) << name << " " << messages->last().toStdString();
        EXPECT_EQ(PyxlBook(files.lastPath()).sheet(1).value(2, 2).toString(), QStringLiteral("OT1")) << name;
    }
    EXPECT_EQ(messages->count(), 0);
}

} // namespace
