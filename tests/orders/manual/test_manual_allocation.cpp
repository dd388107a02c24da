/*
 * Runs manual stock allocation against a test database, at the level of the allocation class, its
 * two screens and competing connections. Each test builds an order line and stock lines through
 * the fixture, captures what a user would have seen as a snapshot and candidates, then calls
 * Allocate or Remove and reads the tables back with SQL. Snapshots matter because Allocate
 * compares them with the current rows, so the moment they are taken decides whether a call counts
 * as stale. The task id travels by reference: -1 asks for a new task, and a positive id is reused
 * by later calls.
 */
#include "stockfixture.h"

#include "core/grid/uSelectionCriteria.h"
#include "core/widgets/uJHComboBox.h"
#include "orders/closing/uOrderClosing.h"
#include "orders/manual/uManualAllocation.h"
#include "orders/manual/ufrmManualAllocateOrder.h"
#include "orders/manual/ufrmSelectOrder.h"
#include "platform/grid/dbgrid.h"
#include "scriptedmessages.h"
#include "testhelpers.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>

#include <QLocale>
#include <QPushButton>

namespace manual_allocation_test {

using stockfixture::join;
using stockfixture::scalarInt;

// Stock of one item in a source area S and a target area T of one building; the orders
// belong to the item's client, which is the session's.
class ManualAllocation : public stockfixture::StockFixture
{
protected:
    void SetUp() override
    {
        // The order of these steps follows the dependencies: areas need the building, bins need
        // their area, the client is looked up through the item's customer, and the session is
        // opened for that client.
        StockFixture::SetUp();
        b = building();
        source = area(b);
        target = area(b);
        sourceBin = bin(source);
        targetBin = bin(target);
        itemA = item("MAA");
        client = scalarInt("select c.clientid from items i join customers c on c.customerid = i.customerid "
                           "where i.itemid = " + num(itemA));
        session = std::make_unique<TestSession>(1, QStringList{}, QString::number(client));
    }

    void TearDown() override
    {
        session.reset();
        // The orders let go of their client before the base class tears down its data.
        testdb::exec("update orderheader set clientid = null where orderid in (" + join(m_orders) + ")");
        // Allocate creates its own tasks, which the test never inserts itself, so they are found
        // by the test user plus the type values that a manual allocation task carries.
        testdb::exec("delete from tasks where createuid = " + num(kUser) + " and tasktypeid = 1 and allocatetypeid = -1");
        StockFixture::TearDown();
    }

    // A NEW order line of itemA asking for qty units, all still new.
    int newLine(int qty, const std::string &orderNo = "")
    {
        // The bare line from orderLine() becomes allocatable in two updates: the line takes
        // customer and product from itemA with ordered and new quantity equal, and its order gets
        // status 1400 and the session's client. With an empty orderNo the order keeps the number
        // it already has.
        const int ol = orderLine();
        testdb::exec("update orderline set customerid = i.customerid, productid = i.productid, qtyordered = " +
                     num(qty) + ", qtynw = " + num(qty) + " from items i where i.itemid = " + num(itemA) +
                     " and orderlineid = " + num(ol));
        testdb::exec("update orderheader set statusid = 1400, clientid = " + num(client) +
                     (orderNo.empty() ? std::string() : ", orderno = '" + orderNo + "'") +
                     " where orderid = " + num(orderOf(ol)));
        return ol;
    }
    int orderOf(int ol) { return scalarInt("select orderid from orderline where orderlineid = " + num(ol)); }
    std::string lineCol(int ol, const std::string &column)
    {
        return testdb::scalar("select " + column + " from orderline where orderlineid = " + num(ol));
    }
    std::string huLineCol(int hl, const std::string &column)
    {
        return testdb::scalar("select " + column + " from huline where hulineid = " + num(hl));
    }

    // Holds the line's quantities as they are at the moment of the call, standing in for what a
    // grid showed. A test that wants stale data must call this before it changes the row.
    TManualLine snapshot(int ol)
    {
        return {ol, scalarInt("select qtyordered from orderline where orderlineid = " + num(ol)),
                scalarInt("select qtynw from orderline where orderlineid = " + num(ol))};
    }
    // Reads item, quantity and status of a stock line at the moment of the call; like snapshot(),
    // it goes stale as soon as the row changes.
    TManualCandidate candidate(int hl)
    {
        return {hl, scalarInt("select itemid from huline where hulineid = " + num(hl)),
                scalarInt("select unitqty from huline where hulineid = " + num(hl)),
                scalarInt("select statusid from huline where hulineid = " + num(hl))};
    }
    // The expedite fields keep their defaults, which the first test sees stored in the task as 0
    // for full HUs and no expedite area.
    TManualTarget toTarget()
    {
        TManualTarget t;
        t.TargetAreaID = target;
        t.TargetAreaNo = QString::fromStdString(areaNo(target));
        return t;
    }
    // Reads line and candidates afresh right before allocating, so a refusal from this helper does
    // not come from outdated values. Returns the failure text, empty on success, and task may hold
    // a new id afterwards. The order of huLines is the order in which stock is used up.
    QString allocate(int &task, int ol, const QList<int> &huLines, const TManualTarget &t)
    {
        QList<TManualCandidate> rows;
        for (int hl : huLines)
            rows.append(candidate(hl));
        const TManualLine line = snapshot(ol);
        return stockfixture::failureOf([&] { TCManualAllocation(*core, *query).Allocate(task, t, line, rows); });
    }
    // The order line's HU lines as "qty/status", by id.
    std::string linked(int ol)
    {
        // Without linked rows string_agg gives null, which the tests expect to read back as an
        // empty string.
        return testdb::scalar("select string_agg(unitqty || '/' || statusid, ',' order by hulineid) from huline "
                              "where orderlineid = " + num(ol));
    }
    int otherClient()
    {
        // Gets a client by way of a second item, the same lookup SetUp uses for itemA.
        const int other = item("MAB");
        return scalarInt("select c.clientid from items i join customers c on c.customerid = i.customerid "
                         "where i.itemid = " + num(other));
    }
    // The inner join means an HU without a route yields no row, so tests that expect no route use
    // routeCount() instead.
    int routeType(int huId)
    {
        return scalarInt("select r.routetypeid from huheader h join huroute r on r.routeid = h.routeid where h.huid = " +
                         num(huId));
    }

    int b = 0, source = 0, target = 0, sourceBin = 0, targetBin = 0, itemA = 0, client = 0;
    std::unique_ptr<TestSession> session;
};

// Need 8 against rows of 6 and 10: the first row is taken whole, the second gives the missing 2
// and keeps 8.
TEST_F(ManualAllocation, TheNeedIsTakenFromTheRowsInTurnWithASplit)
{
    const int ol = newLine(8);
    const int hu1 = hu(sourceBin), hu2 = hu(sourceBin);
    const int six = line(hu1, itemA, 6), ten = line(hu2, itemA, 10);
    int task = -1;
    ASSERT_EQ(allocate(task, ol, {six, ten}, toTarget()), QString());
    EXPECT_GT(task, 0);
    EXPECT_EQ(linked(ol), "6/1100,2/1100");
    EXPECT_EQ(huLineCol(six, "statusid || '/' || taskid"), "1100/" + num(task));
    // The original row stays as the free rest, with its id, status 1070 and no order line; the 2
    // units taken sit in a new row, which is why linked() lists them second.
    EXPECT_EQ(huLineCol(ten, "unitqty || '/' || statusid || '/' || coalesce(orderlineid, 0)"), "8/1070/0");
    EXPECT_EQ(lineCol(ol, "qtynw || '/' || qtyal || '/' || qtypr || '/' || taskid"), "0/8/0/" + num(task));
    // The first allocation moves the order from 1400 to 1410.
    EXPECT_EQ(testdb::scalar("select statusid from orderheader where orderid = " + num(orderOf(ol))), "1410");
    // Both HUs stand outside the target area, so each gets a route, even the one of which only 2
    // of 10 units are needed.
    EXPECT_EQ(routeType(hu1), 200);
    EXPECT_EQ(routeType(hu2), 200);
    EXPECT_EQ(testdb::scalar("select tasktypeid || '/' || allocatetypeid || '/' || targetareaidlist || '/' || "
                             "expeditefullhus || '/' || coalesce(expediteareaid, 0) from tasks where taskid = " +
                             num(task)),
              "1/-1/" + num(target) + "/0/0");

    // More asked of the same line later: the same HU's rest joins the row made before.
    testdb::exec("update orderline set qtyordered = qtyordered + 3, qtynw = 3 where orderlineid = " + num(ol));
    // allocate() may overwrite task, so the id is kept to prove that passing it back in adds to
    // the same task.
    const int firstTask = task;
    ASSERT_EQ(allocate(task, ol, {ten}, toTarget()), QString());
    EXPECT_EQ(task, firstTask);
    // The 3 extra units raise the earlier split row from 2 to 5 rather than adding a third row,
    // and the free rest drops from 8 to 5.
    EXPECT_EQ(linked(ol), "6/1100,5/1100");
    EXPECT_EQ(huLineCol(ten, "unitqty"), "5");
}

// Need 10 against 4 + 3 units already in the target area: both rows go straight to 1105, so 7
// count as pick ready, none as allocated, and 3 stay new. Stock that need not move gets no route.
TEST_F(ManualAllocation, StockInTheTargetAreaIsPickReadyAndStaysPut)
{
    const int ol = newLine(10);
    const int inside = hu(targetBin), unit = hu(HUSpec{targetBin, 2});
    const int hl = line(inside, itemA, 4), pu = line(unit, itemA, 3);
    int task = -1;
    ASSERT_EQ(allocate(task, ol, {hl, pu}, toTarget()), QString());
    EXPECT_EQ(linked(ol), "4/1105,3/1105");
    EXPECT_EQ(routeCount(inside), 0);
    EXPECT_EQ(lineCol(ol, "qtynw || '/' || qtyal || '/' || qtypr"), "3/0/7");

    // The line still has 3 new units, so the refusal comes from the place and kind of this HU and
    // not from a lack of need.
    const int outsideUnit = hu(HUSpec{sourceBin, 2});
    const int far = line(outsideUnit, itemA, 2);
    EXPECT_EQ(allocate(task, ol, {far}, toTarget()),
              QStringLiteral("HU ") + QString::fromStdString(huNo(outsideUnit)) +
                  QStringLiteral(" is not in the target area and cannot be moved because it is a PU"));
    EXPECT_EQ(huLineCol(far, "statusid"), "1070");
}

// Covers two groups of refusals: an incomplete target, where no task may be created, and data that
// changed after it was shown, where no stock line, link or route may be written.
TEST_F(ManualAllocation, RefusalsWriteNothing)
{
    const int ol = newLine(5);
    const int h = hu(sourceBin);
    // With a need of 5, the call would take these 2 units and then 3 of the 9. Changing the second
    // row therefore tests that the first one is not left half processed.
    const int first = line(h, itemA, 2), second = line(h, itemA, 9, 1070);
    int task = -1;
    TManualTarget none;
    EXPECT_EQ(allocate(task, ol, {first}, none), QStringLiteral("Please select a target area first"));
    EXPECT_EQ(task, -1);
    TManualTarget noExpedite = toTarget();
    noExpedite.ExpediteFullHUs = true;
    EXPECT_EQ(allocate(task, ol, {first}, noExpedite), QStringLiteral("Please select an expedite area first"));
    EXPECT_EQ(scalarInt("select count(*) from tasks where createuid = " + num(kUser) + " and allocatetypeid = -1"), 0);

    // What the grids showed against what another workstation changed since.
    struct Case
    {
        std::string change;
        QString message;
    } cases[] = {
        {"update orderline set qtynw = 4 where orderlineid = " + num(ol),
         QStringLiteral("The order's NEW quantity has changed since your last refresh, please refresh the order lines "
                        "and try again")},
        {"update huline set unitqty = 8 where hulineid = " + num(second),
         QStringLiteral("The selected stock has changed since your last refresh, please refresh the order lines and try "
                        "again")},
    };
    for (const Case &c : cases) {
        // Line and rows are read before the change runs, which makes them stale on purpose. The
        // local name hides the fixture's line() helper inside the loop.
        const TManualLine line = snapshot(ol);
        const QList<TManualCandidate> rows{candidate(first), candidate(second)};
        testdb::exec(c.change);
        EXPECT_EQ(stockfixture::failureOf([&] { TCManualAllocation(*core, *query).Allocate(task, toTarget(), line, rows); }),
                  c.message);
        // This row was not changed in either case, so its untouched status shows that the refusal
        // covers the whole call.
        EXPECT_EQ(huLineCol(first, "statusid"), "1070");
        EXPECT_EQ(linked(ol), "");
        EXPECT_EQ(routeCount(h), 0);
        // Restores both values whichever one the case changed, so the next round starts from 5 new
        // units and 9 in stock.
        testdb::exec("update orderline set qtynw = 5 where orderlineid = " + num(ol) +
                     ";update huline set unitqty = 9 where hulineid = " + num(second));
    }
}

// An open transaction changes the stock line from 9 to 7 units while a second station allocates
// from a view showing 9. The station must wait for that row and then compare with the committed 7,
// not with the old value.
TEST_F(ManualAllocation, ASecondWorkstationWaitsForTheLineAndSeesTheChange)
{
    const int ol = newLine(5);
    const int h = hu(sourceBin);
    const int hl = line(h, itemA, 9);
    // Taken before the other connection touches the row, so the candidate still says 9.
    const TManualLine stale = snapshot(ol);
    const QList<TManualCandidate> rows{candidate(hl)};
    const TManualTarget t = toTarget();
    int task = -1;
    // A separate line and HU supply an existing task id, so the competing call reuses a task
    // instead of creating one.
    ASSERT_EQ(allocate(task, newLine(1), {line(hu(sourceBin), itemA, 1)}, toTarget()), QString());

    TPgConnection other;
    ConfigureTestConnection(other);
    other.Open();
    TPgQuery holder(&other, nullptr);
    // The explicit transaction keeps the row locked after the update, until the commit in the
    // release callback below.
    RunSQL(holder, "begin");
    RunSQL(holder, QStringLiteral("update huline set unitqty = 7 where hulineid = %1").arg(hl));
    const TSecondOutcome outcome = runOnSecondWorkstation(
        [&](TCore &second, TPgQuery &q) {
            // Allocate takes the task by reference, so it works on a copy and the outer id stays
            // as it was.
            int sameTask = task;
            TCManualAllocation(second, q).Allocate(sameTask, t, stale, rows);
        },
        [&] { RunSQL(holder, "commit"); });
    EXPECT_TRUE(outcome.waited);
    EXPECT_EQ(outcome.failure, QStringLiteral("The selected stock has changed since your last refresh, please refresh "
                                              "the order lines and try again"));
    EXPECT_EQ(huLineCol(hl, "unitqty || '/' || statusid"), "7/1070");
}

// Removing the 6 allocated units merges them into the free row of the same HU, 4 + 6 = 10, and
// deletes their own row. The line gets its 6 new units back, while the route and order status 1410
// remain.
TEST_F(ManualAllocation, RemoveGivesTheUnitsBackToTheFreeLineOfTheHU)
{
    const int ol = newLine(6);
    const int h = hu(sourceBin);
    const int take = line(h, itemA, 6);
    const int reserved = line(h, itemA, 2);
    // A task id alone sets this row apart from free stock, so it must keep its 2 units and not
    // receive the returned ones.
    testdb::exec("update huline set taskid = 99 where hulineid = " + num(reserved));
    const int free = line(h, itemA, 4);
    int task = -1;
    ASSERT_EQ(allocate(task, ol, {take}, toTarget()), QString());
    ASSERT_EQ(huLineCol(take, "statusid"), "1100");
    TCManualAllocation(*core, *query).Remove(take);
    EXPECT_EQ(huLineCol(take, "count(*)"), "0");
    EXPECT_EQ(huLineCol(free, "unitqty"), "10");
    EXPECT_EQ(huLineCol(reserved, "unitqty"), "2");
    EXPECT_EQ(lineCol(ol, "qtynw || '/' || qtyal"), "6/0");
    EXPECT_EQ(routeType(h), 200) << "the route stays";
    EXPECT_EQ(testdb::scalar("select statusid from orderheader where orderid = " + num(orderOf(ol))), "1410");

    // Status 1300 is neither 1100 nor 1105, so Remove refuses although the row belongs to the same
    // order line.
    const int packed = line(h, itemA, 1, 1300, ol);
    EXPECT_EQ(stockfixture::failureOf([&] { TCManualAllocation(*core, *query).Remove(packed); }),
              QStringLiteral("You cannot remove a item that is not in ALLOCATED or PICK READY status."));
    EXPECT_EQ(huLineCol(packed, "statusid"), "1300");
}

// Walks the screen through its refusals, a successful allocation and a change of order. The task
// belongs to the order on display, so showing another one must reset it to -1.
TEST_F(ManualAllocation, TheScreenKeepsOneTaskPerShownOrder)
{
    ScopedScriptedMessages messages;
    // The client id within the order number keeps the two orders apart from others in the
    // database.
    const int ol = newLine(3, "MANA" + num(client) + "A");
    newLine(2, "MANA" + num(client) + "B");
    const int h = hu(sourceBin);
    line(h, itemA, 9);
    TfrmManualAllocateOrder screen;
    screen.show();
    screen.edtOrder()->setText(QString::fromStdString("MANA" + num(client) + "A"));
    screen.ShowOrder();
    ASSERT_EQ(screen.OrderID(), orderOf(ol));
    EXPECT_EQ(screen.lblTask()->text(), QStringLiteral("n/a"));
    EXPECT_TRUE(screen.btnCloseOrder()->isEnabled());
    ASSERT_EQ(screen.qrySearch()->RecordCount(), 1);
    EXPECT_TRUE(screen.miAllocateHU()->isEnabled());
    EXPECT_FALSE(screen.miRemoveHU()->isEnabled());

    // Nothing is selected and no target is chosen either; the message shows that the row selection
    // is checked first.
    screen.AllocateHUClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Please select one or more rows first"));
    screen.grdSearch()->SelectRecord(1);
    screen.AllocateHUClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Please select a target area first"));

    // The combo box is set by looking up the area id in its value list, so the test does not
    // depend on the order of the entries.
    screen.cmbTargetArea()->setCurrentIndex(screen.cmbTargetArea()->ValueList().indexOf(QString::number(target)));
    screen.grdSearch()->SelectRecord(1);
    // Clearing the earlier refusals lets a count of 0 prove that this allocation raised no
    // message.
    messages->clear();
    screen.AllocateHUClick();
    EXPECT_EQ(messages->count(), 0) << messages->last().toStdString();
    const int task = screen.TaskID();
    EXPECT_GT(task, 0);
    // The label uses English digit grouping, so an id of 1234 would show as 1,234.
    EXPECT_EQ(screen.lblTask()->text(), QLocale(QLocale::English).toString(task));
    // Once a task exists its target area is fixed, so the choice stays locked until another order
    // is shown.
    EXPECT_FALSE(screen.cmbTargetArea()->isEnabled());
    EXPECT_EQ(lineCol(ol, "qtynw || '/' || qtyal"), "0/3");
    EXPECT_EQ(screen.qryAllocated()->RecordCount(), 1);
    EXPECT_TRUE(screen.miRemoveHU()->isEnabled());

    screen.edtOrder()->setText(QString::fromStdString("MANA" + num(client) + "B"));
    screen.ShowOrder();
    EXPECT_EQ(screen.TaskID(), -1);
    EXPECT_TRUE(screen.cmbTargetArea()->isEnabled());

    // Another client's order is not shown.
    const int foreign = orderLine();
    testdb::exec("update orderheader set orderno = 'MANAFOREIGN', statusid = 1400, clientid = " + num(otherClient()) +
                 " where orderid = " + num(foreign));
    screen.edtOrder()->setText(QStringLiteral("MANAFOREIGN"));
    screen.ShowOrder();
    // The screen answers as it would for an unknown number, and the order shown before is dropped.
    EXPECT_EQ(messages->last(), QStringLiteral("Order does not exist"));
    EXPECT_EQ(screen.OrderID(), -1);
    screen.close();
}

// Of five orders two may appear: the third has status 1410, the one with X in front does not start
// with the filter text, and the last belongs to another client.
TEST_F(ManualAllocation, ThePickerListsNewOrdersOfTheUsersClients)
{
    const std::string prefix = "GEN" + num(client);
    newLine(1, prefix + "1");
    newLine(1, prefix + "2");
    const int wip = newLine(1, prefix + "3");
    testdb::exec("update orderheader set statusid = 1410 where orderid = " + num(orderOf(wip)));
    newLine(1, "XGEN" + num(client));
    const int foreign = newLine(1, prefix + "4");
    testdb::exec("update orderheader set clientid = " + num(otherClient()) + " where orderid = " + num(orderOf(foreign)));

    TfrmSelectOrder picker;
    // The filter is set before the picker is shown, so the list read below already reflects it.
    // The star stands for the rest of the number, with the start fixed.
    picker.edtOrder()->setText(QString::fromStdString("GEN*"));
    picker.show();
    QStringList numbers;
    for (TPgQuery *q = picker.qryOrders(); !q->Eof(); q->Next())
        numbers.append(q->FieldByName("ORDERNO").AsString());
    EXPECT_EQ(numbers, (QStringList{QString::fromStdString(prefix + "1"), QString::fromStdString(prefix + "2")}));
    // The loop above leaves the query at its end, so it must go back to the first row before the
    // selection picks the current one.
    picker.qryOrders()->First();
    picker.btnSelectClick();
    EXPECT_EQ(picker.ModalResult(), mrOk);
    EXPECT_EQ(picker.SelectedOrderNo, QString::fromStdString(prefix + "1"));

    // The criteria narrow the list with bound values.
    TSqlParams params;
    TCriterionRow row;
    row.FieldName = QStringLiteral("o.ORDERNO");
    row.DataType = QStringLiteral("0");
    row.Expression = QStringLiteral("equals");
    // The quotes and the or-condition are part of the value. Bound as a parameter, the whole text
    // is compared as one order number, which matches nothing; as part of the SQL it would change
    // the condition.
    row.Value = QString::fromStdString(prefix + "2') or ('1'='1");
    const QString sql = TCManualAllocation::OrderPickerSQL(QString(), {row}, QString::number(client), params);
    EXPECT_FALSE(sql.contains(QStringLiteral("'1'='1")));
    RunSQL(*query, sql, params);
    EXPECT_EQ(query->RecordCount(), 0);
    query->Close();
    // The counter-check: a plain number finds its one order, so the empty result before was not
    // due to a criterion that never matches.
    row.Value = QString::fromStdString(prefix + "2");
    // OrderPickerSQL fills params by reference, so the values of the first query are cleared
    // before the next one is built.
    params.clear();
    RunSQL(*query, TCManualAllocation::OrderPickerSQL(QString(), {row}, QString::number(client), params), params);
    EXPECT_EQ(query->RecordCount(), 1);
    query->Close();
}

// The order goes to 1450 after line and stock were read. Their quantities still match, which
// leaves the order status as the reason for the refusal.
TEST_F(ManualAllocation, AnOrderClosedSinceItWasShownIsNotAllocated)
{
    const int ol = newLine(5);
    const int hl = line(hu(sourceBin), itemA, 5);
    const TManualLine shown = snapshot(ol);
    const QList<TManualCandidate> rows{candidate(hl)};
    testdb::exec("update orderheader set statusid = 1450 where orderid = " + num(orderOf(ol)));
    // Neither -1 nor 0 names an existing task, and both must meet the same check. The copy is
    // needed because Allocate takes a modifiable reference.
    for (int task : {-1, 0}) {
        int t = task;
        EXPECT_EQ(stockfixture::failureOf([&] { TCManualAllocation(*core, *query).Allocate(t, toTarget(), shown, rows); }),
                  QStringLiteral("This order has already been closed and cannot be allocated anymore"));
    }
    EXPECT_EQ(huLineCol(hl, "statusid"), "1070");
    EXPECT_EQ(lineCol(ol, "qtynw || '/' || qtyal || '/' || qtypr"), "5/0/0");
}

// Builds a chain of waits: the holder locks a stock line, the cancellation waits for the holder,
// and the allocation waits for the cancellation. The holder's commit releases them in turn, so the
// allocation finds the order at 1450.
TEST_F(ManualAllocation, AnAllocationDuringACancellationWaitsForItAndIsRefused)
{
    // The order holds 2 allocated units in one HU and 5 new units; the cancellation is
    // held up at that HU line while a second station allocates the new units.
    const int ol = newLine(5);
    const int order = orderOf(ol);
    const int held = line(hu(sourceBin), itemA, 2, 1100, ol);
    // Brings the counters in line with the inserted stock: 2 allocated + 5 new = 7 ordered.
    testdb::exec("update orderline set qtyordered = 7, qtyal = 2 where orderlineid = " + num(ol) +
                 "; update orderheader set statusid = 1410 where orderid = " + num(order));
    // The holder does not lock this row, so the allocation's wait cannot come from the holder's
    // lock on it.
    const int free = line(hu(targetBin), itemA, 5);
    const TManualLine shown = snapshot(ol);
    const QList<TManualCandidate> rows{candidate(free)};
    const TManualTarget t = toTarget();

    TPgConnection holderConnection;
    ConfigureTestConnection(holderConnection);
    holderConnection.Open();
    TPgQuery holder(&holderConnection, nullptr);
    RunSQL(holder, "begin");
    RunSQL(holder, QStringLiteral("select 1 from huline where hulineid = %1 for update").arg(held));
    // Closing the result does not end the transaction, so the row lock lasts until the commit.
    holder.Close();
    TSecondOutcome allocation;
    const TSecondOutcome cancellation = runOnSecondWorkstation(
        [&](TCore &station, TPgQuery &q) {
            // The second station has its own user, who is given the order's client before
            // cancelling.
            station.User().FClientIDs = QString::number(client);
            TCOrderCancel(station, q).Cancel(order, QString(), 0);
        },
        [&] {
            // The allocation starts inside the cancellation's release callback, and the commit
            // sits in the allocation's own callback. Committing any earlier would let the
            // cancellation finish before the two could meet.
            allocation = runOnSecondWorkstation(
                [&](TCore &station, TPgQuery &q) {
                    int task = -1;
                    TCManualAllocation(station, q).Allocate(task, t, shown, rows);
                },
                [&] { RunSQL(holder, "commit"); });
        });
    EXPECT_TRUE(cancellation.waited);
    EXPECT_EQ(cancellation.failure, QString());
    EXPECT_TRUE(allocation.waited);
    EXPECT_EQ(allocation.failure, QStringLiteral("This order has already been closed and cannot be allocated anymore"));
    EXPECT_EQ(testdb::scalar("select statusid from orderheader where orderid = " + num(order)), "1450");
    EXPECT_EQ(huLineCol(free, "statusid || '/' || coalesce(orderlineid, 0)"), "1070/0");
    EXPECT_EQ(linked(ol), "");
    // The cancelled quantity takes in both parts, 5 new + 2 allocated = 7, and nothing stays
    // allocated or pick ready.
    EXPECT_EQ(lineCol(ol, "qtyal || '/' || qtypr || '/' || qtyca"), "0/0/7");
    // Removes the rows tied to this order in two tables that the TearDown above does not clear
    // itself.
    testdb::exec("delete from stockcancelled where orderid = " + num(order) +
                 "; delete from datahistory where tablename = 'ORDERHEADER' and primarykeyvalue = " + num(order));
}

} // namespace manual_allocation_test
