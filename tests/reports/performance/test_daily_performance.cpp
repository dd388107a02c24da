/*
 * Checks the daily order, throughput and movement reports, which write one row per day and a
 * totals row below. Each test inserts a small set of orders, movements, adjustments, deliveries
 * and routes for one weekend in January 2026, runs a report directly or through its screen, and
 * reads the workbook back. The expected figures are sums over those inserted rows, so a changed
 * quantity or time there has to be carried into several tests. Rows of a second department are
 * present throughout, to show that the department filter holds them back.
 */
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uCheckListBox.h"
#include "core/widgets/uJHComboBox.h"
#include "openpyxlread.h"
#include "pgtest.h"
#include "platform/db/pgquery.h"
#include "platform/workbook/workbook.h"
#include "reportfiles.h"
#include "reports/workbook/uFlexCelReports.h"
#include "reports/performance/ufrmRepDailyPerformance.h"
#include "scriptedmessages.h"
#include "testdb.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <memory>

namespace {

// Friday 2 January 2026, then the weekend.
const QDate kFriday(2026, 1, 2), kSaturday(2026, 1, 3), kSunday(2026, 1, 4);

// Turns a palette index into the six-digit upper-case text that the sheet reader gives for fills
// and font colours. The zero padding matters: a colour of 0x00FF00 has to read 00FF00 and not
// FF00.
QString Hex(int paletteIndex)
{
    return QStringLiteral("%1").arg(platform::PaletteColour(paletteIndex), 6, 16, QLatin1Char('0')).toUpper();
}

// Reads a stretch of one row, both end columns included, so that a whole day can be compared in
// one step. An empty cell reads as 0, so these lists cannot tell a blank from a written zero.
QList<qint64> Numbers(const PyxlSheet &sheet, int row, int firstCol, int lastCol)
{
    QList<qint64> v;
    for (int c = firstCol; c <= lastCol; ++c)
        v.append(sheet.value(row, c).toLongLong());
    return v;
}

// Department DPD with product 97201 (type DP1) and 97202 (type DP'Q); order 97201 with
// VAS, 97202 without; work on the three days, and rows of another department that the
// department filter keeps out.
class DailyPerformance : public ::testing::Test
{
protected:
    // Inserts the rows parents first and then connects. Times are chosen at the edges of the days,
    // such as 23:59:59 on Friday and 00:00 on Saturday, to show which day a movement is counted
    // on.
    void SetUp() override
    {
        // The doubled quote in 'DP''Q' stores the type code DP'Q, which a test passes as a filter.
        // Order 97202 also has a line of 100 units of the other department's product, so filtering
        // has to work per line and not per order.
        testdb::exec(
            "insert into departments (departmentno, departmentdesc) values ('DPD', 'Daily dept'), ('DPX', 'Other');"
            "insert into producttypes (typeno, typedesc) values ('DP1', 'Daily one'), ('DP''Q', 'Daily quoted');"
            "insert into productmaster (productid, departmentno, typeno, styleno, styledesc, skuno) values "
            "(97201, 'DPD', 'DP1', 'DPS1', 'Daily style', 'DPSKU1'), (97202, 'DPD', 'DP''Q', 'DPS2', 'Quoted', 'DPSKU2'), "
            "(97203, 'DPX', 'DP1', 'DPS3', 'Other style', 'DPSKU3');"
            "insert into clients (clientid, clientno, clientname, clientdesc) values (97201, 'DPC', 'Daily', 'Daily');"
            "insert into customers (customerid, clientid, customerno, customerdesc) values (97201, 97201, 'DPCU', 'D');"
            "insert into items (itemid, productid, customerid) values (97201, 97201, 97201), (97202, 97202, 97201), "
            "(97203, 97203, 97201);"
            "insert into buildings (buildingid, buildingno, buildingdesc) values (97201, 'DPB1', 'Daily one'), "
            "(97202, 'DPB2', 'Daily two');"
            "insert into areas (areaid, areano, areadesc, buildingid) values (97201, 'DPA1', 'Daily area', 97201), "
            "(97202, 'DPA2', 'Daily other', 97202);"
            "insert into orderheader (orderid, clientid, orderno, statusid, vas, createdate) values "
            "(97201, 97201, 'DPO1', 1400, 1, '2026-01-02 09:00'), (97202, 97201, 'DPO2', 1400, 0, '2026-01-02 09:30');"
            "insert into orderline (orderlineid, orderid, productid, qtyordered) values "
            "(97201, 97201, 97201, 7), (97202, 97202, 97202, 3), (97203, 97202, 97203, 100);"
            "insert into movements (tranid, trandate, trantypeid, tranqty, itemid, orderid, fromhuno, tohuno, "
            "frombuildingid, fromareaid, tobuildingid, toareaid) values "
            "(97201, '2026-01-02 10:00', 120, 5, 97201, 97201, 'DPH1', 'DPD1', 97201, 97201, 97201, 97201), "
            "(97202, '2026-01-02 11:00', 120, 3, 97202, 97202, 'DPH2', 'DPD2', 97201, 97201, 97201, 97201), "
            "(97203, '2026-01-02 12:00', 121, 4, 97201, 97201, 'DPD1', 'DPD1', 97201, 97201, 97201, 97201), "
            "(97204, '2026-01-02 23:59:59', 140, 2, 97201, 97201, 'DPD1', 'DPD1', null, null, null, null), "
            "(97205, '2026-01-03 00:00', 120, 1, 97201, 97201, 'DPH1', 'DPD1', null, null, null, null), "
            "(97206, '2026-01-04 08:00', 127, 9, 97201, 97201, 'DPD1', 'DPD1', null, null, null, null), "
            "(97207, '2026-01-04 08:10', 116, 2, 97201, 97201, 'DPD1', 'DPD3', null, null, null, null), "
            "(97208, '2026-01-02 10:00', 120, 50, 97203, 97202, 'DPH9', 'DPD9', null, null, null, null), "
            // Two decants from one source and an HU move into the other building.
            "(97209, '2026-01-02 13:00', 170, 6, 97201, null, 'DPSRC', 'DPT1', 97201, 97201, 97201, 97201), "
            "(97210, '2026-01-02 13:05', 170, 4, 97201, null, 'DPSRC', 'DPT2', 97201, 97201, 97201, 97201), "
            "(97211, '2026-01-02 14:00', 110, 8, 97201, null, 'DPT1', 'DPT1', 97201, 97201, 97202, 97202);"
            "insert into stockadjustments (tranid, trandate, reasonid, itemid, unitqty, orderid, orderlineid) values "
            "(97201, '2026-01-02 15:00', 300, 97201, -5, 97201, 97201), "
            "(97202, '2026-01-02 15:10', 110, 97201, -2, 97201, 97201), "
            "(97203, '2026-01-02 15:20', 100, 97201, 10, null, null), "
            "(97204, '2026-01-03 09:00', 120, 97201, 4, null, null), "
            "(97205, '2026-01-02 15:30', 300, 97203, -40, 97202, 97203);"
            "insert into stockdespatched (tranid, trandate, orderid, itemid, unitqty) values "
            "(97201, '2026-01-03 10:00', 97201, 97201, 6);"
            "insert into deliveryline (deliverylineid, trantypeid, trandate, huid, huno, buildingno, areano, itemid, "
            "receivedqty, stackedqty, stagedqty) values "
            "(97201, 109, '2026-01-02 07:00', 97201, 'DPR1', 'DPB1', 'DPA1', 97201, 6, 5, 4), "
            "(97202, 101, '2026-01-02 07:10', 97202, 'DPR2', 'DPB2', 'DPA2', 97201, 12, 0, 0);"
            "insert into hurouteARCHIVE (routeid, routetypeid, huid, buildingid, areaid, createdate, completedate, "
            "createuid) values (97201, 100, 97201, 97201, 97201, '2026-01-02 10:00', '2026-01-03 08:00', 0), "
            "(97202, 100, 97202, 97202, 97202, '2026-01-02 11:00', null, 0);");
        // Connects after the inserts, so the application's connection finds the rows already
        // there.
        Connect();
    }

    // Drops the application's connection, then deletes children before parents.
    void TearDown() override
    {
        dm.reset();
        // Some ranges reach beyond the rows of SetUp: tests add movements 97212 to 97218, and the
        // delete runs to 97219. A test that adds rows must stay inside these ranges.
        testdb::exec(
            "delete from hurouteARCHIVE where routeid between 97201 and 97202;"
            "delete from deliveryline where deliverylineid between 97201 and 97209;"
            "delete from stockdespatched where tranid between 97201 and 97209;"
            "delete from stockadjustments where tranid between 97201 and 97209;"
            "delete from movements where tranid between 97201 and 97219;"
            "delete from orderline where orderlineid between 97201 and 97203;"
            "delete from orderheader where orderid between 97201 and 97202;"
            "delete from areas where areaid between 97201 and 97202;"
            "delete from buildings where buildingid between 97201 and 97202;"
            "delete from items where itemid between 97201 and 97203;"
            "delete from productmaster where productid between 97201 and 97203;"
            "delete from customers where customerid = 97201; delete from clients where clientid = 97201;"
            "delete from producttypes where typeno in ('DP1', 'DP''Q');"
            "delete from departments where departmentno in ('DPD', 'DPX');");
    }

    // Builds the database module, points it at the test database and opens it. The order matters,
    // as the connection has to be configured before it is opened.
    void Connect()
    {
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
    }


    // Runs a report method on a fresh report object; gives the workbook it opened.
    template <class Run>
    PyxlSheet Run_(Run &&run, QString *error = nullptr)
    {
        // A new report object for each run keeps a cancel flag or an error text of one run out of
        // the next.
        TFlexCelReports report(dm->dbMain());
        auto query = report.SetupQuery();
        // Remembers how many workbooks were open before the run; the comparison below then tells a
        // new workbook from one left by an earlier call in the same test.
        const int before = int(files.opened.size());
        const bool ok = run(report, *query);
        // Copied out before the early return, so the caller gets the text of a failed run too.
        if (error)
            *error = report.LastError;
        // A failed run, or one that opened nothing, gives an empty sheet. Its name is empty, which
        // callers can test for.
        if (!ok || files.opened.size() == before)
            return {};
        return PyxlBook(files.lastPath()).sheet(1);
    }

    // The defaults cover Friday to Sunday without type, VAS or subpack filter. The two empty
    // strings passed on leave the criteria between department and types unset.
    PyxlSheet Order(const QString &dept, const QStringList &types = {}, bool vas = false, bool subpack = false,
                    QDate from = kFriday, QDate to = kSunday)
    {
        return Run_([&](TFlexCelReports &r, TPgQuery &q) {
            return r.ReportDailyOrderPerformance(q, dept, QString(), QString(), types, vas, subpack, from, to);
        });
    }

    // The connection that every report in a test borrows; it has to outlive the report objects
    // made in Run_.
    std::unique_ptr<TdmMain> dm;
    // Lists the workbooks opened so far in the test. It is not cleared between runs here, so tests
    // compare its size before and after.
    ReportFiles files;
};

TEST_F(DailyPerformance, OrderReportSumsEachDayShadesTheWeekendAndTotals)
{
    // Friday works out as 7 + 3 ordered, 5 + 3 picked, 4 packed and 2 shipped in the last second
    // of the day. The order's 100 and the movement's 50 units of the other department stay out.
    // The stock adjustments of +10 and +4 carry no order and do not appear in this report.
    const PyxlSheet s = Order(QStringLiteral("DPD"));
    ASSERT_EQ(s.name, QStringLiteral("Daily Order Performance-A"));
    // Title, From line, department, product types, then the headings in row 5.
    EXPECT_EQ(s.value(2, 1).toString(), QStringLiteral("From:"));
    EXPECT_EQ(s.value(2, 3).toString(), QStringLiteral("02/01/2026 to 04/01/2026"));
    EXPECT_EQ(s.value(5, 3).toString(), QStringLiteral("Ordered"));
    EXPECT_EQ(s.value(5, 16).toString(), QStringLiteral("Adjust"));
    EXPECT_TRUE(s.cell(5, 1).bold);
    // Hex(36) is the heading fill and is used again for Saturday further down.
    EXPECT_EQ(s.cell(5, 1).fill, Hex(36));

    EXPECT_EQ(s.value(6, 1).toString(), QStringLiteral("Fri"));
    EXPECT_EQ(s.value(6, 2).toString(), QStringLiteral("02/01/2026"));
    // Ordered, Picked, Packed, Convert, Count, Consol, Sealed, Comb, Split, Desp, Confirm, Shipped, Shipment, Adjust:
    // the last second of Friday counts, its midnight belongs to Saturday; the shipment
    // adjustment of -5 counts 5; the other department never shows.
    EXPECT_EQ(Numbers(s, 6, 3, 16), (QList<qint64>{10, 8, 4, 0, 0, 0, 0, 0, 0, 0, 0, 2, 5, -2}));
    // Saturday has the one unit picked at exactly 00:00 and the 6 units from the despatch table.
    EXPECT_EQ(Numbers(s, 7, 3, 16), (QList<qint64>{0, 1, 0, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0, 0}));
    // Sunday has 2 units consolidated and 9 sealed, which also shows that an empty weekday column
    // is written as nothing or zero.
    EXPECT_EQ(Numbers(s, 8, 3, 16), (QList<qint64>{0, 0, 0, 0, 0, 2, 9, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(s.cell(6, 1).fill, QString());
    // Friday above has no fill; Saturday and Sunday have different ones, and the Sunday fill runs
    // across to the last column.
    EXPECT_EQ(s.cell(7, 1).fill, Hex(36));
    EXPECT_EQ(s.cell(8, 1).fill, Hex(6));
    EXPECT_EQ(s.cell(8, 16).fill, Hex(6));

    EXPECT_EQ(s.value(9, 1).toString(), QStringLiteral("Total"));
    // The totals are formulas over the day rows, not numbers. SUBTOTAL with 9 is a sum, and its
    // range has to begin and end exactly at the first and last day row.
    EXPECT_EQ(s.value(9, 3).toString(), QStringLiteral("=SUBTOTAL(9,C6:C8)"));
    EXPECT_EQ(s.value(9, 16).toString(), QStringLiteral("=SUBTOTAL(9,P6:P8)"));
}

// Each criterion is checked through the Friday row, where ordered, picked and packed are 10, 8 and
// 4 without a filter.
TEST_F(DailyPerformance, OrderReportCriteriaRestrictTheRows)
{
    // The quoted type code still filters: only product 97202 and its order.
    const PyxlSheet quoted = Order(QStringLiteral("DPD"), {QStringLiteral("DP'Q")});
    // The quote in the type code must neither break the query nor match nothing: product 97202 has
    // 3 ordered, 3 picked and none packed.
    EXPECT_EQ(Numbers(quoted, 6, 3, 5), (QList<qint64>{3, 3, 0}));
    EXPECT_EQ(quoted.value(4, 3).toString(), QStringLiteral("Daily quoted"));

    // VAS keeps order 97201 alone; Subpack keeps none of them.
    const PyxlSheet vas = Order(QStringLiteral("DPD"), {}, true);
    EXPECT_EQ(vas.value(4, 1).toString(), QStringLiteral("VAS:"));
    // The additional VAS line moves the headings to row 6 and Friday to row 7. Order 97201 by
    // itself gives 7 ordered, 5 picked and 4 packed.
    EXPECT_EQ(Numbers(vas, 7, 3, 5), (QList<qint64>{7, 5, 4}));
    const PyxlSheet subpack = Order(QStringLiteral("DPD"), {}, false, true);
    // A filter that matches no order still writes the day rows, filled with zeros, and is not an
    // error.
    EXPECT_EQ(Numbers(subpack, 7, 3, 5), (QList<qint64>{0, 0, 0}));

    // One day: one data row and a totals row over it alone.
    const PyxlSheet one = Order(QStringLiteral("DPD"), {}, false, false, kSunday, kSunday);
    EXPECT_EQ(one.value(6, 1).toString(), QStringLiteral("Sun"));
    EXPECT_EQ(one.value(7, 1).toString(), QStringLiteral("Total"));
    EXPECT_EQ(one.value(7, 9).toString(), QStringLiteral("=SUBTOTAL(9,I6:I6)"));

    QString error;
    // Written out instead of calling Order, because that helper does not hand back the error text.
    const PyxlSheet none = Run_(
        [](TFlexCelReports &r, TPgQuery &q) {
            return r.ReportDailyOrderPerformance(q, QStringLiteral("NOPE"), QString(), QString(), {}, false, false,
                                                 kFriday, kSunday);
        },
        &error);
    EXPECT_EQ(error, QStringLiteral("Invalid department number (NOPE)"));
    // The refused run opened no workbook, so Run_ gave back its empty sheet.
    EXPECT_TRUE(none.name.isEmpty());
}

// Throughput keeps the sign of its figures so that they can be added up: the shipment adjustment
// is -5 here, where the order report shows 5.
TEST_F(DailyPerformance, ThroughputSignsAndDeltaFormula)
{
    // Friday's Packed is 12, the 8 picked and 4 packed units together. Intake 10 is the adjustment
    // with reason 100, and Adjust is the -2 with reason 110.
    const PyxlSheet s = Run_([](TFlexCelReports &r, TPgQuery &q) {
        return r.ReportDailyThroughput(q, QStringLiteral("DPD"), QString(), {}, kFriday, kSunday);
    });
    ASSERT_EQ(s.name, QStringLiteral("Daily Throughput-A"));
    EXPECT_EQ(s.value(5, 11).toString(), QStringLiteral("Delta Inv"));
    // Intake, Adjust, Order, Packed, Consolidated, Sealed, Despatched, Shipment (with its sign).
    EXPECT_EQ(Numbers(s, 6, 3, 10), (QList<qint64>{10, -2, 10, 12, 0, 0, 0, -5}));
    // Saturday's Adjust is the +4 with reason 120, which has no order; the order report leaves
    // that row out.
    EXPECT_EQ(Numbers(s, 7, 3, 10), (QList<qint64>{0, 4, 0, 1, 0, 0, 6, 0}));
    EXPECT_EQ(Numbers(s, 8, 3, 10), (QList<qint64>{0, 0, 0, 0, 2, 9, 0, 0}));
    // The delta adds intake, adjustment and shipment. For Friday that is 10 - 2 - 5 = 3, and it
    // works because outgoing units are already negative.
    EXPECT_EQ(s.value(6, 11).toString(), QStringLiteral("=C6+D6+J6"));
    EXPECT_EQ(s.value(9, 11).toString(), QStringLiteral("=SUBTOTAL(9,K6:K8)"));
    // Grey down to the totals row, over the weekend fills too.
    for (int row : {5, 6, 8, 9})
        EXPECT_EQ(s.cell(row, 11).fontColour, Hex(15)) << row;
    // The neighbouring Shipment column keeps its own font colour, so the grey is confined to the
    // delta column.
    EXPECT_NE(s.cell(6, 10).fontColour, Hex(15));

    // Without department and style the headings stand in row 4, where the grey starts.
    const PyxlSheet all = Run_([](TFlexCelReports &r, TPgQuery &q) {
        return r.ReportDailyThroughput(q, QString(), QString(), {}, kSunday, kSunday);
    });
    // Leaving out the department removes its criteria line, so everything below moves up by one
    // row compared with the run above.
    EXPECT_EQ(all.value(4, 11).toString(), QStringLiteral("Delta Inv"));
    EXPECT_EQ(all.cell(4, 11).fontColour, Hex(15));
    // The row above the headings must stay uncoloured; a fixed start row for the grey would show
    // up here or in the longer layout.
    EXPECT_EQ(all.cell(3, 11).fontColour, QString());
}

// Each activity has a column of units followed by a column of HUs, and the two route columns close
// the row. The cases show which source of data follows the "from" filter and which the "to"
// filter.
TEST_F(DailyPerformance, MovementReportCountsUnitsAndRoutesByTheirLocations)
{
    // One run of the report with its location filters and the figures it must give. The name is
    // printed with a failed check to tell the cases apart.
    struct Case
    {
        const char *name;
        // Ids of buildings and areas, where 0 leaves that filter off. The test data uses 97201 and
        // 97202 for both, so the position of the number decides whether it means a building or an
        // area.
        int buildingFrom, areaFrom, buildingTo, areaTo;
        QList<qint64> friday; // columns 3 to 30
        // Checked apart from Friday, because the one finished route was created on Friday and
        // completed on Saturday: creation and completion are counted on their own days.
        qint64 saturdayCompleted;
    };
    // Create, HUs, Confirm, HUs, Stack, HUs, Stage, HUs, Correct, HUs, HU Move, HUs, Pallet, HUs, Count, HUs,
    // Combine, HUs, Flush, HUs, Split, HUs, Consol, HUs, Decant, HUs, Routes Created, Routes Completed.
    const Case cases[] = {
        {"all", 0, 0, 0, 0, {18, 1, 0, 0, 5, 0, 4, 0, 6, 1, 8, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 1, 2, 0}, 1},
        {"to building one", 0, 0, 97201, 0,
         {6, 0, 0, 0, 5, 0, 4, 0, 6, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 1, 2, 0}, 1},
        {"to area two", 0, 0, 0, 97202,
         {12, 1, 0, 0, 0, 0, 0, 0, 0, 0, 8, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0}, 1},
        {"from building two", 97202, 0, 0, 0,
         {18, 1, 0, 0, 5, 0, 4, 0, 6, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0}, 0},
    };
    // Without filters Create is 6 + 12 = 18 received units and Decant is 6 + 4 = 10. Deliveries
    // follow the "to" location: 6 remain for building one and 12 for area two. Routes follow the
    // "from" location: both count until building two is asked for, which leaves one, never
    // completed. Movements obey both ends, so the HU move from building one to two appears for
    // area two but in neither building case.
    for (const Case &c : cases) {
        const PyxlSheet s = Run_([&](TFlexCelReports &r, TPgQuery &q) {
            return r.ReportDailyMovementPerformance(q, QStringLiteral("DPD"), QString(), {}, c.buildingFrom,
                                                    c.areaFrom, c.buildingTo, c.areaTo, kFriday, kSunday);
        });
        ASSERT_EQ(s.name, QStringLiteral("Daily Movement Performance-A")) << c.name;
        // Title, From, department, four location lines, product types: headings in row 9.
        ASSERT_EQ(s.value(9, 30).toString(), QStringLiteral("Routes Completed")) << c.name;
        // The create count shows 1 HU beside 18 units, as one of the two delivery lines counts
        // there; the other, of type 109, gives its 1 HU under Correct. The decants show 1 HU for
        // two movements, since both start from the same source.
        EXPECT_EQ(Numbers(s, 10, 3, 30), c.friday) << c.name;
        EXPECT_EQ(s.value(11, 30).toLongLong(), c.saturdayCompleted) << c.name;
    }
}

TEST_F(DailyPerformance, MovementReportCountsEachMoveIntoOneHUOnItsOwn)
{
    // Two HU counts into one unit on one day are two counted units, as two pallet moves of
    // another unit are.
    testdb::exec("insert into movements (tranid, trandate, trantypeid, tranqty, itemid, fromhuno, tohuno, "
                 "frombuildingid, fromareaid, tobuildingid, toareaid) values "
                 "(97212, '2026-01-02 16:00', 112, 3, 97201, 'DPC1', 'DPC1', 97201, 97201, 97201, 97201), "
                 "(97213, '2026-01-02 17:00', 112, 4, 97201, 'DPC1', 'DPC1', 97201, 97201, 97201, 97201), "
                 "(97214, '2026-01-02 16:00', 111, 5, 97201, 'DPC2', 'DPC2', 97201, 97201, 97201, 97201), "
                 "(97215, '2026-01-02 16:30', 111, 6, 97201, 'DPC2', 'DPC2', 97201, 97201, 97201, 97201)");
    // Limited to Friday, the day all added movements fall on. Without location filters, the four
    // zeros, the headings remain in row 9.
    const PyxlSheet s = Run_([](TFlexCelReports &r, TPgQuery &q) {
        return r.ReportDailyMovementPerformance(q, QStringLiteral("DPD"), QString(), {}, 0, 0, 0, 0, kFriday, kFriday);
    });
    // Both headings are pinned first, so a shifted column fails here with a clear message and not
    // as a wrong sum.
    ASSERT_EQ(s.value(9, 15).toString(), QStringLiteral("Pallet Move"));
    ASSERT_EQ(s.value(9, 17).toString(), QStringLiteral("HU Count"));
    // Pallet Move, HUs, Count, HUs.
    EXPECT_EQ(Numbers(s, 10, 15, 18), (QList<qint64>{11, 2, 7, 2}));
}

TEST_F(DailyPerformance, MovementReportCountsTheSourceUnitsOfSplitsAndDecants)
{
    // Two splits from two source units on one day are two split units; a decant from a
    // second source beside the fixture's two decants from DPSRC makes two decant units.
    testdb::exec("insert into movements (tranid, trandate, trantypeid, tranqty, itemid, fromhuno, tohuno, "
                 "frombuildingid, fromareaid, tobuildingid, toareaid) values "
                 "(97216, '2026-01-02 16:00', 114, 3, 97201, 'DPS1', 'DPS1A', 97201, 97201, 97201, 97201), "
                 "(97217, '2026-01-02 16:10', 114, 2, 97201, 'DPS2', 'DPS2A', 97201, 97201, 97201, 97201), "
                 "(97218, '2026-01-02 16:20', 170, 5, 97201, 'DPSRC2', 'DPT3', 97201, 97201, 97201, 97201)");
    // Expected are 3 + 2 = 5 split units from two sources, and 6 + 4 + 5 = 15 decanted units. The
    // decants come from DPSRC twice and DPSRC2 once, so three movements make two HUs: counting
    // rows would give 3 and counting a day as one would give 1.
    const PyxlSheet s = Run_([](TFlexCelReports &r, TPgQuery &q) {
        return r.ReportDailyMovementPerformance(q, QStringLiteral("DPD"), QString(), {}, 0, 0, 0, 0, kFriday, kFriday);
    });
    // Split and Decant stand four columns apart with Consol between them, so the range read below
    // takes in a pair that must stay zero.
    ASSERT_EQ(s.value(9, 23).toString(), QStringLiteral("Split"));
    ASSERT_EQ(s.value(9, 27).toString(), QStringLiteral("Decant"));
    // Split, HUs, Consol, HUs, Decant, HUs.
    EXPECT_EQ(Numbers(s, 10, 23, 28), (QList<qint64>{5, 2, 0, 0, 15, 2}));
}

TEST_F(DailyPerformance, ScreensFillTheirListsAndStopAfterTheCurrentDay)
{
    // Replaces the message boxes by a recorder for the length of the test, so the texts can be
    // checked afterwards and the count shows whether any appeared.
    ScopedScriptedMessages messages;
    // The three screens are handled through their common base class. The order of the list
    // matters: the end of the test casts the first entry back to the order performance screen.
    std::vector<std::unique_ptr<TfrmRepDailyBase>> screens;
    screens.push_back(std::make_unique<TfrmRepDailyOrderPerformance>());
    screens.push_back(std::make_unique<TfrmRepMovePerformance>());
    screens.push_back(std::make_unique<TfrmRepDailyThroughput>());
    for (auto &screen : screens) {
        const std::string name = screen->objectName().toStdString();
        screen->show();
        // The date selection starts on the last seven days; the test then sets its own dates,
        // which the reports must follow.
        EXPECT_EQ(screen->cmbDateSelection()->currentIndex(), int(TfrmReportBase::Last7Days)) << name;
        EXPECT_GE(screen->cmbDepartments()->ValueList().indexOf(QStringLiteral("DPD")), 0) << name;
        // Selects by the stored value and not by the shown text. The check before it makes sure
        // that the index is not -1.
        screen->cmbDepartments()->setCurrentIndex(int(screen->cmbDepartments()->ValueList().indexOf("DPD")));
        screen->dtpFrom()->setDate(kFriday);
        screen->dtpTo()->setDate(kSunday);
        // Stop is pressed once the first day's row is written.
        const QMetaObject::Connection stop = QObject::connect(screen->pgbMain(), &QProgressBar::valueChanged,
                                                              screen.get(), [&screen](int value) {
                                                                  // Runs inside the progress signal, while the report
                                                                  // is still working. The value test skips the reset
                                                                  // to 0 and the enabled test keeps Stop from being
                                                                  // pressed again once it has been accepted or the run
                                                                  // has ended.
                                                                  if (value > 0 && screen->btnStop()->isEnabled())
                                                                      screen->btnStop()->click();
                                                              });
        const int before = int(files.opened.size());
        screen->btnGenerate()->click();
        // The handler must be gone before the same screen generates again further down, or that
        // run would be stopped as well.
        QObject::disconnect(stop);
        // A stopped run still opens its workbook, with the days written so far.
        ASSERT_EQ(int(files.opened.size()), before + 1) << name << " " << messages->last().toStdString();
        const PyxlSheet s = PyxlBook(files.lastPath()).sheet(1);
        // The totals row is found by its text, as the number of criteria lines differs from screen
        // to screen.
        int totals = 0;
        for (int r = 1; r <= s.maxRow; ++r)
            if (s.value(r, 1).toString() == QLatin1String("Total"))
                totals = r;
        ASSERT_GT(totals, 0) << name;
        // Friday stands directly above the totals and directly below the heading Day, so exactly
        // one of the three requested days was written.
        EXPECT_EQ(s.value(totals - 1, 1).toString(), QStringLiteral("Fri")) << name;
        EXPECT_EQ(s.value(totals - 2, 1).toString(), QStringLiteral("Day")) << name;
        screen->close();
    }
    // Stopping is not an error: none of the three screens may have shown a message.
    EXPECT_EQ(messages->count(), 0);

    // An unknown department is refused in the error box and nothing opens.
    auto *order = static_cast<TfrmRepDailyOrderPerformance *>(screens[0].get());
    // Adds an entry whose value is in no department row. The screen passes it on, and the report
    // itself refuses it.
    order->cmbDepartments()->AddItem(QStringLiteral("Gone"), QStringLiteral("GONE"));
    order->cmbDepartments()->setCurrentIndex(order->cmbDepartments()->count() - 1);
    const int before = int(files.opened.size());
    order->btnGenerate()->click();
    EXPECT_EQ(messages->last(), QStringLiteral("Invalid department number (GONE)"));
    // The size is unchanged, so the refused run opened nothing.
    EXPECT_EQ(int(files.opened.size()), before);
}

// Runs each screen with the department left at its default, where the report has to do without a
// department filter altogether.
TEST_F(DailyPerformance, ScreensRunWithTheirDefaultAllDepartments)
{
    ScopedScriptedMessages messages;
    std::vector<std::unique_ptr<TfrmRepDailyBase>> screens;
    screens.push_back(std::make_unique<TfrmRepDailyOrderPerformance>());
    screens.push_back(std::make_unique<TfrmRepMovePerformance>());
    screens.push_back(std::make_unique<TfrmRepDailyThroughput>());
    for (auto &screen : screens) {
        const std::string name = screen->objectName().toStdString();
        screen->show();
        ASSERT_EQ(screen->cmbDepartments()->currentText(), QStringLiteral("[all]")) << name;
        // One day is enough here and keeps the run short; both ends are set because the screen
        // starts with a week.
        screen->dtpFrom()->setDate(kFriday);
        screen->dtpTo()->setDate(kFriday);
        const int before = int(files.opened.size());
        screen->btnGenerate()->click();
        ASSERT_EQ(int(files.opened.size()), before + 1) << name << " " << messages->last().toStdString();
        // The figure is checked on the order screen alone, the first in the list; the other two
        // have to finish and open a workbook.
        if (screen == screens.front()) {
            // No department filter: the other department's 50 picked units count too.
            const PyxlSheet order = PyxlBook(files.lastPath()).sheet(1);
            int friday = 0;
            // Looks for the Friday row because the headings move up when no department line is
            // printed. The loop ends at the first match, and 0 means none.
            for (int r = 1; r <= order.maxRow && !friday; ++r)
                if (order.value(r, 1).toString() == QLatin1String("Fri"))
                    friday = r;
            ASSERT_GT(friday, 0);
            // Column 4 is Picked: 5 + 3 units of the one department and 50 of the other make 58.
            // Further pick rows on this Friday in the test database would change the sum.
            EXPECT_EQ(order.value(friday, 4).toLongLong(), 58);
        }
        screen->close();
    }
    EXPECT_EQ(messages->count(), 0) << messages->last().toStdString();
}

// Building and area lists come in two pairs, from and to. A change in one building list must
// refill the area list of its own side and leave the other alone.
TEST_F(DailyPerformance, MovementScreenRefillsTheAreasOfTheBuildingThatChanged)
{
    ScopedScriptedMessages messages;
    TfrmRepMovePerformance screen;
    screen.show();
    // Taken before the change, to compare the untouched side with.
    const int fromAreas = screen.cmbAreasFrom()->count();
    screen.cmbBuildingsTo()->setCurrentIndex(int(screen.cmbBuildingsTo()->ValueList().indexOf("97202")));
    // Called by the test after the index is set, to run the screen's reaction to the new building.
    screen.cmbBuildingsTo()->Change();
    EXPECT_EQ(screen.cmbAreasFrom()->count(), fromAreas);
    // Area 97202 belongs to the chosen building and must be offered; area 97201 belongs to the
    // other one and must be gone. The values are ids as text, not area numbers.
    EXPECT_GE(screen.cmbAreasTo()->ValueList().indexOf(QStringLiteral("97202")), 0);
    EXPECT_LT(screen.cmbAreasTo()->ValueList().indexOf(QStringLiteral("97201")), 0);
    EXPECT_EQ(messages->count(), 0);
}

} // namespace
