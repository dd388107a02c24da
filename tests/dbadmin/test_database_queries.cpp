/*
 * Checks the query screen's reports by inserting a few known rows, clicking a report button and
 * comparing the lines that land in the memo. The shared stock fixture supplies buildings, bins,
 * units and items, while rows written here carry numbers or device names starting with ZTQ where
 * teardown has to find them. The database may hold other data, so several tests pick out their own
 * lines before comparing. Stopping, errors, saving and the timer are tested through the form's
 * hooks for the clock, added lines and file choice.
 */
#include <gtest/gtest.h>

#include "core/shell/uScreenRegistry.h"
#include "dbadmin/uDbAdminRegistration.h"
#include "dbadmin/ufrmDatabaseQueries.h"
#include "scriptedmessages.h"
#include "stockfixture.h"
#include "testhelpers.h"

#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

namespace {

using stockfixture::num;

// Adds the form and a settable clock to the stock fixture. The form reads the time through Now, so
// a test moves time on by changing clock.
class DatabaseQueriesTest : public stockfixture::StockFixture
{
protected:
    void SetUp() override
    {
        StockFixture::SetUp();
        form = std::make_unique<TfrmDatabaseQueries>();
        form->Now = [this] { return clock; };
    }
    void TearDown() override
    {
        form.reset();
        // These rows were inserted by the tests themselves and are removed by their ZTQ prefix
        // before the base fixture tears down its own part.
        testdb::exec("delete from scansession where deviceid like 'ZTQ%'");
        testdb::exec("delete from stockdespatched where huno like 'ZTQ%'");
        testdb::exec("delete from movements where fromhuno like 'ZTQ%'");
        testdb::exec("delete from deliveryline where huno like 'ZTQ%'");
        StockFixture::TearDown();
    }

    QStringList memo() const { return form->mmMain()->toPlainText().split('\n', Qt::SkipEmptyParts); }
    // Returns the memo lines that hold one of the keys as a whole field. The commas around the key
    // keep ZTQH1 from matching ZTQH10, but they also mean that the first and last fields of a line
    // are never matched.
    QStringList memoWith(const QStringList &keys) const
    {
        QStringList found;
        for (const QString &line : memo())
            for (const QString &key : keys)
                if (line.contains(',' + key + ','))
                    found << line;
        return found;
    }
    // Checks what a finished run must leave behind: the status text, Stop disabled, no start time,
    // and the memo repainting again.
    void expectIdle(const char *status)
    {
        EXPECT_EQ(form->lblMessage()->text(), status);
        EXPECT_FALSE(form->btnStop()->isEnabled());
        EXPECT_FALSE(form->RunStart().isValid());
        EXPECT_TRUE(form->mmMain()->updatesEnabled());
    }

public:
    // Public so that closedOrder, a free function outside the fixture, can create an order line.
    int NewOrderLine() { return orderLine(); }

protected:
    std::unique_ptr<TfrmDatabaseQueries> form;
    QDateTime clock = QDateTime(QDate(2026, 3, 4), QTime(10, 0));
};

TEST_F(DatabaseQueriesTest, TheScreenStartsIdle)
{
    EXPECT_EQ(form->windowTitle(), "Database queries");
    EXPECT_EQ(form->btnMultiItemHUs()->text(), "Multi Item HUs");
    EXPECT_EQ(form->btnScanSessions()->text(), "View Scan Sessions");
    EXPECT_EQ(form->lblPosition()->text(), "0 of 1,000");
    EXPECT_EQ(form->lblDuration()->text(), "00:00:00.000");
    EXPECT_EQ(form->timDuration()->interval(), 1000);
    EXPECT_FALSE(form->btnStop()->isEnabled());
}

TEST_F(DatabaseQueriesTest, MultiItemUnitsAreReportedWithTheirAllocatedUnits)
{
    const int b = bin(area(building()));
    const int i1 = item("Q1"), i2 = item("Q2");
    // Four units for four outcomes: twice holds one item on two lines, allocated and free hold two
    // different items, and du also holds two items but is created with 4 as its second argument.
    const int twice = hu(b), allocated = hu(b), free = hu(b), du = hu(b, 4);
    line(twice, i1, 1);
    line(twice, i1, 2);
    // This line is tied to an order line, so its 3 units are the allocated ones in the expected
    // text. The 4 units of the other item stay out of that figure.
    line(allocated, i1, 3, 1070, orderLine());
    line(allocated, i2, 4);
    line(free, i1, 1);
    line(free, i2, 1);
    line(du, i1, 1);
    line(du, i2, 1);
    form->btnMultiItemHUs()->click();
    const QString binNo = QString::fromStdString(this->binNo(b));
    const auto no = [this](int id) { return QString::fromStdString(huNo(id)); };
    // The report counts distinct items and not lines, so twice is missing although it has two
    // lines. The du unit is left out as well.
    EXPECT_EQ(memoWith({no(twice), no(allocated), no(free), no(du)}),
              (QStringList{binNo + ',' + no(allocated) + ",contains,2,items,of which,3,units is allocated",
                           binNo + ',' + no(free) + ",contains,2,items,none of which is allocated"}));
    expectIdle("Done");
}

// A closed order and its id; its number is "O" and the id.
int closedOrder(DatabaseQueriesTest &t, const std::string &dest)
{
    // The fixture creates order lines, so the order is looked up from a new line and then given
    // the values the reports print.
    const int order = stockfixture::scalarInt("select orderid from orderline where orderlineid = " + num(t.NewOrderLine()));
    testdb::exec("update orderheader set statusid = 1450, closedate = '2026-03-01 10:00:00', destname1 = '" + dest +
                 "', subpack = 0, vas = 1 where orderid = " + num(order));
    return order;
}

// Records units of an item as despatched in the given unit. Calls that share a huNo put several
// items into the same unit, which is what the multi-item counts depend on.
void despatched(int order, const std::string &huNo, int itemId, int qty)
{
    testdb::exec("insert into stockdespatched (tranid, trandate, orderid, huno, itemid, unitqty) values "
                 "(nextval('gen_tranid'), now(), " + num(order) + ", '" + huNo + "', " + num(itemId) + ", " +
                 num(qty) + ")");
}

// Records a movement between two fixed units. In the analysis type 120 adds to the picked quantity
// and type 121 to the packed one. Since the units never change, two calls with the same order,
// type, item and quantity differ in their time alone.
void moved(int order, int type, int itemId, int qty, const std::string &when = "2026-03-01 09:00:00")
{
    testdb::exec("insert into movements (tranid, trandate, tranuid, trantypeid, tranqty, itemid, orderid, fromhuno, "
                 "tohuno) values (nextval('gen_tranid'), '" + when + "', 0, " + num(type) + ", " + num(qty) + ", " +
                 num(itemId) + ", " + num(order) + ", 'ZTQH1', 'ZTQD1')");
}

TEST_F(DatabaseQueriesTest, OrderDUAnalysisPerItemAndPerOrder)
{
    const int i1 = item("Q1"), i2 = item("Q2");
    // The comma in the destination is deliberate: the field must come out in quotation marks or
    // the columns would shift.
    const int order = closedOrder(*this, "Shop, North");
    const int empty = closedOrder(*this, "Empty");
    despatched(order, "ZTQDU1", i1, 2);
    despatched(order, "ZTQDU1", i2, 3);
    despatched(order, "ZTQDU2", i1, 1);
    moved(order, 120, i1, 3);
    moved(order, 121, i1, 2);
    moved(order, 121, i1, 1);
    moved(order, 120, i2, 3);
    const auto sku = [](int id) {
        return QString::fromStdString(testdb::scalar("select p.skuno from items i join productmaster p on "
                                                     "p.productid = i.productid where i.itemid = " + num(id)));
    };
    // The last three figures come from the despatched rows: 2 units (ZTQDU1 and ZTQDU2), 1 of them
    // with more than one item (ZTQDU1), and 2 + 3 + 1 = 6 pieces.
    const QString head = QStringLiteral("O%1,\"Shop, North\",0,1,2026-03-01 10:00:00,2,1,6").arg(order);
    const QString emptyHead = QStringLiteral("O%1,Empty,0,1,2026-03-01 10:00:00,0,0,0").arg(empty);
    // Keeps the lines of the two orders made here, since the report may list other orders too.
    const auto mine = [&](const QStringList &lines) {
        QStringList found;
        for (const QString &l : lines)
            if (l.startsWith(QStringLiteral("O%1,").arg(order)) || l.startsWith(QStringLiteral("O%1,").arg(empty)))
                found << l;
        return found;
    };

    form->btnOrderDUAnalysis()->click();
    EXPECT_EQ(memo().first(), "Order,Destination,SUB,VAS,Despatched,DU Count,MultiSKUDUs,UnitsDesp,,Style,Size,SKU,"
                              "SKUQty,PickedQty,PackedQty,DUCount");
    // Q1 has 2 + 1 = 3 despatched, 3 picked, 2 + 1 = 3 packed and lies in 2 units. Q2 has 3
    // despatched, 3 picked, nothing packed and lies in 1 unit. The empty order has no items and so
    // no line here.
    EXPECT_EQ(mine(memo()), (QStringList{head + ",,Q1,," + sku(i1) + ",3,3,3,2", head + ",,Q2,," + sku(i2) + ",3,3,0,1"}));
    EXPECT_EQ(form->pgbMain()->value(), form->pgbMain()->maximum());

    // A run adds to the memo, so without this the first line would still be the header of the
    // previous report.
    form->mmMain()->clear();
    form->btnOrderDUAnalysisSummary()->click();
    EXPECT_EQ(memo().first(), "Order,Destination,SUB,VAS,Despatched,DU Count,MultiSKUDUs,UnitsDesp,PickedQty,"
                              "PackedQty,SKUCount,MultiDUSKUs");
    // Picked is 3 + 3 = 6, packed 3 + 0 = 3, with 2 items, 1 of which (Q1) is spread over several
    // units. Unlike the report per item, the summary lists the empty order, with zeros.
    EXPECT_EQ(mine(memo()), (QStringList{head + ",6,3,2,1", emptyHead + ",0,0,0,0"}));
}

TEST_F(DatabaseQueriesTest, DuplicatePackTransactionsGiveOneLabelledLine)
{
    const int i1 = item("Q1");
    const int order = closedOrder(*this, "D");
    moved(order, 121, i1, 6, "2026-03-01 10:00:00");
    moved(order, 121, i1, 6, "2026-03-02 11:30:04.250");
    // The quantity 5 has no partner and must not join the pair of 6, which is why the expected
    // count is 2.
    moved(order, 121, i1, 5, "2026-03-01 10:00:00");
    form->btnDuplicateTransactionsClick();
    // The dates are formatted with the default locale, so the expected text is built the same way
    // and does not depend on the machine's settings. The age is the exact span between the two
    // times: 1 day, 1 hour, 30 minutes and 4.250 seconds.
    const QLocale locale;
    const QString expected =
        "MinDate=" + locale.toString(QDateTime(QDate(2026, 3, 1), QTime(10, 0)), QLocale::ShortFormat) +
        "  MaxDate=" + locale.toString(QDateTime(QDate(2026, 3, 2), QTime(11, 30, 4, 250)), QLocale::ShortFormat) +
        QStringLiteral("  Count=2  Age=1 01:30:04.250  Qty=06  OrderID=%1  FromHU=ZTQH1  ToHU=ZTQD1").arg(order);
    // The space after the id keeps order 12 from also matching order 123.
    EXPECT_EQ(memo().filter(QStringLiteral("OrderID=%1 ").arg(order)), QStringList{expected});
}

TEST_F(DatabaseQueriesTest, DeliveryBackTraceListsTheReceiptsOfReceivedLines)
{
    const int b = bin(area(building()));
    const int i1 = item("Q1");
    // The two units differ in the status of their line, 1060 here and 1070 below. The report lists
    // the first and leaves out the second.
    const int unit = hu(HUSpec{b, 1, 0, {}, std::nullopt, 0, 1053, "ZTQHU1"});
    line(unit, i1, 5, 1060);
    const int other = hu(HUSpec{b, 1, 0, {}, std::nullopt, 0, 1053, "ZTQHU2"});
    line(other, i1, 4, 1070);
    // The first unit gets a receipt of type 101 and one of type 102, the other unit just type 101.
    // A single line is expected, so both the receipt type and the line status must be filtering.
    for (const auto &[id, type] : {std::pair{unit, 101}, {unit, 102}, {other, 101}})
        testdb::exec("insert into deliveryline (deliverylineid, deliveryid, trantypeid, trandate, huid, huno, itemid, "
                     "receivedqty) values (nextval('gen_deliverylineid'), 77, " + num(type) +
                     ", '2026-03-02 08:09:10', " + num(id) + ", 'ZTQ', " + num(i1) + ", 5)");
    form->btnDeliveryBackTrace()->click();
    const QString sku = QString::fromStdString(testdb::scalar(
        "select p.skuno from items i join productmaster p on p.productid = i.productid where i.itemid = " + num(i1)));
    // The unit's own delivery is a separate column from the delivery of the receipt, which is 77.
    const QString hudelivery =
        QString::fromStdString(testdb::scalar("select deliveryid from huheader where huid = " + num(unit)));
    EXPECT_EQ(memo().first(), "HUNO,HUID,HUDeliveryID,ItemID,SKUNO,UnitQty,DeliveryID,ReceivedQty,TranDate");
    // The receipt was stored with the number ZTQ, yet the line shows ZTQHU1, so the number comes
    // from the unit itself.
    EXPECT_EQ(memo().filter("ZTQHU"), QStringList{QStringLiteral("ZTQHU1,%1,%2,%3,%4,5,77,5,02/03/2026 08:09:10")
                                                      .arg(unit).arg(hudelivery).arg(i1).arg(sku)});
}

TEST_F(DatabaseQueriesTest, StopEndsTheCheckBeforeItsNextRow)
{
    testdb::exec("insert into scansession (deviceid, sessionid, sessiondate, functionid, duplicates) values "
                 "('ZTQ1', 1, '2026-01-02 03:04:05', 7, 0), ('ZTQ2', 2, '2026-01-02 03:04:06', 7, 0)");
    int lines = 0;
    form->LineAdded = [&](const QString &) {
        if (++lines == 2)
            form->btnStop()->click();
        EXPECT_TRUE(form->btnStop()->isEnabled());
        EXPECT_FALSE(form->mmMain()->updatesEnabled());
    };
    form->btnScanSessions()->click();
    EXPECT_EQ(memo().size(), 2); // the header and one session
    expectIdle("Stopped");
    // The hook refers to local variables of this test, so it is removed before the form is used
    // again.
    form->LineAdded = nullptr;
    form->btnScanSessions()->click();
    // A new run clears the stop left by the previous one; otherwise it would end at once.
    EXPECT_FALSE(form->Stopped());
    expectIdle("Done");
}

TEST_F(DatabaseQueriesTest, ScanSessionsAreListedInColumnsThatLongValuesPush)
{
    // The whole memo is compared below, so no other sessions may be present.
    testdb::exec("delete from scansession");
    testdb::exec("insert into scansession (deviceid, sessionid, sessiondate, functionid, duplicates) values "
                 "('ZTQ-A', 42, '2026-01-02 03:04:05', 7, 2), ('ZTQ-DEVICE-LONGER-15', 43, '2026-01-03 00:00:00', 12, 0)");
    form->btnScanSessions()->click();
    EXPECT_EQ(memo(), (QStringList{
                          "DEVICEID       |SESSIONID      |SESSIONDATE         |FUNCTIONID|DUPLICATES",
                          "ZTQ-A          |             42|2026-01-02 03:04:05 |         7|         2",
                          "ZTQ-DEVICE-LONGER-15|             43|2026-01-03 00:00:00 |        12|         0",
                      }));
}

TEST_F(DatabaseQueriesTest, ADatabaseErrorReturnsTheScreenToIdle)
{
    ScopedScriptedMessages messages;
    // Renaming the table makes the query fail on the server. The name is put back before the
    // checks, because a failing ASSERT leaves the test at once and later tests would find no
    // table.
    testdb::exec("alter table scansession rename to scansession_zt");
    form->btnScanSessions()->click();
    testdb::exec("alter table scansession_zt rename to scansession");
    ASSERT_EQ(messages->count(), 1);
    EXPECT_TRUE(messages->last().contains("scansession")) << messages->last().toStdString();
    EXPECT_FALSE(form->btnStop()->isEnabled());
    EXPECT_FALSE(form->RunStart().isValid());
    EXPECT_TRUE(form->mmMain()->updatesEnabled());
}

TEST_F(DatabaseQueriesTest, SaveWritesTheLinesOfEveryRun)
{
    ScopedScriptedMessages messages;
    QTemporaryDir dir;
    const QString file = dir.filePath("results.csv");
    int asked = 0;
    // Takes the place of the file dialog and counts how often a name was asked for.
    form->ChooseFile = [&] {
        ++asked;
        return file;
    };
    // A memo with nothing but white space counts as empty: no file is asked for and no message
    // appears.
    form->mmMain()->setPlainText("  \n");
    form->btnSaveToFile()->click();
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(messages->count(), 0);

    testdb::exec("delete from scansession");
    testdb::exec("insert into scansession (deviceid, sessionid) values ('ZTQ-S', 1)");
    form->mmMain()->clear();
    // Two runs without clearing give a header and one session each, so 4 lines. The saved count
    // includes the headers.
    form->btnScanSessions()->click();
    form->btnScanSessions()->click();
    form->btnSaveToFile()->click();
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->last(), "4 record(s) saved to file");
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(saved.readAll()).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines, memo());
    EXPECT_EQ(lines.size(), 4);
}

TEST_F(DatabaseQueriesTest, TheTimerShowsTheRateThePositionAndTheDuration)
{
    form->StartRun();
    // The bar starts with a maximum of 1,000 and QProgressBar ignores values above it, so the
    // maximum is raised before 1500 is set.
    form->pgbMain()->setMaximum(2000);
    form->pgbMain()->setValue(1500);
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds.
    clock = clock.addSecs(3725);
    form->timDurationTimer();
    // The rate is the progress since the previous tick and is not divided by the time on the
    // clock: 1500 - 0 at first, then 1600 - 1500 = 100.
    EXPECT_EQ(form->lblPosition()->text(), "1,500/sec   1,500 of 2,000");
    EXPECT_EQ(form->lblDuration()->text(), "01:02:05");
    form->pgbMain()->setValue(1600);
    form->timDurationTimer();
    EXPECT_EQ(form->lblPosition()->text(), "100/sec   1,600 of 2,000");
    form->EndRun();
    expectIdle("Done");
}

TEST_F(DatabaseQueriesTest, TheDialogOpensOnlyForItsRight)
{
    ScopedScriptedMessages messages;
    TScreenRegistry registry;
    RegisterDbAdminScreens(registry);
    {
        TestSession session(100, {});
        EXPECT_EQ(registry.create("TfrmDatabaseQueries", nullptr), nullptr);
        EXPECT_EQ(messages->count(), 1);
    }
    TestSession session(100, {"mnuDatabaseQueries"});
    std::unique_ptr<QWidget> screen(registry.create("TfrmDatabaseQueries", nullptr));
    // The cast gives null both for a missing screen and for one that is not a dialog, so this one
    // check covers both.
    ASSERT_NE(qobject_cast<QDialog *>(screen.get()), nullptr);
}

} // namespace
