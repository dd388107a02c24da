/*
 * Checks how selected order rows turn into order lines held by a task, driving the orders tab and,
 * for batching, restrictions and locking, the reservation service itself. A typical test creates
 * orders for one client, selects their list rows, runs a reservation and reads the lines back by
 * task id. Static hooks on the tab replace the type dialog and the allocation run; they record
 * what they were given, and the tests compare that with the database. The session and hooks must
 * be in place before a screen is used, and the hooks must be put back afterwards because they
 * outlive the fixture.
 */
#include <gtest/gtest.h>

#include "core/widgets/uJHComboBox.h"
#include "despatch/processing/ufrmOrdersTab.h"
#include "despatch/processing/ufrmProcessOrders.h"
#include "despatch/processing/uReserveOrders.h"
#include "orders/allocation/uAllocateType.h"
#include "platform/grid/dbgrid.h"
#include "scriptedmessages.h"
#include "stockfixture.h"
#include "testhelpers.h"

#include <QAction>
#include <QCheckBox>
#include <QPushButton>

namespace {

using namespace stockfixture;

// The text shown ahead of the reason when a reservation fails. Tests compare the whole message, so
// the line breaks and double spaces count; the reason follows after one more line break.
const QString kConcurrent = QStringLiteral(
    "Unable to reserve order lines for allocation.\r\n\r\nCheck that there are no other users attempting to allocate "
    "the same selection.\r\nPlease try again later.\r\n[Concurrent allocation timeout: 5 min]");

// Client 97171 of the session user with customers 97171 and 97172; orders are made by
// the tests, all at 1400 and listed by their client only.
class ReserveOrders : public StockFixture
{
protected:
    static constexpr int kRSUser = 97171;
    void SetUp() override
    {
        StockFixture::SetUp();
        // These rows may still exist from an earlier test, since TearDown leaves the client,
        // customers, user and product in place. Hence every insert tolerates a conflict.
        testdb::exec("insert into clients (clientid, clientno, clientname, clientdesc) values "
                     "(97171, 'RSC1', 'RS One', 'RS client one') on conflict do nothing;"
                     "insert into customers (customerid, clientid, customerno, customerdesc) values "
                     "(97171, 97171, 'RSCU1', 'RS customer one'), (97172, 97171, 'RSCU2', 'RS customer two') "
                     "on conflict do nothing;"
                     "insert into sysusers (uid, userno, username, usersurname, statusid) values (97171, 'RS01', 'Rita', 'Serve', 1001) "
                     "on conflict do nothing;"
                     "insert into sysusers_clients (uid, clientid) values (97171, 97171) on conflict do nothing;"
                     "insert into productmaster (productid, departmentno, typeno, styleno, skuno) values "
                     "(97171, 'RSD', 'RST', 'RSS', 'RSSKU') on conflict do nothing;"
                     "insert into allocatetypes (allocatetypeid, allocatetypedesc, activeind, createuid, "
                     "targetareaidlist, targetareanolist, expeditefullhus) values (97171, 'RS type', 1, 0, '3', "
                     "'1300', 1) on conflict do nothing");
        // The tests reserve on the client path by default; the server path test switches this to 1
        // for itself.
        setKey("USE_SERVER_ALLOCATION", "0");
        // A blank setting would count every order without a mode as prevented.
        testdb::exec("insert into status (statusid, statusdesc) values (97171, 'RS hold') on conflict do nothing");
        // Orders whose modeid is 97171 now count as held back, and the description RS hold is the
        // wording the selection messages quote.
        setKey("PREVENT_ALLOC_MODE", "97171");
        session = std::make_unique<TestSession>(0, QStringList{"AllocateOrder", "mnuManualAllocateOrder"},
                                                QStringLiteral("97171"), kRSUser);
        // Loaded after the session exists, so that the client list belongs to the session's user
        // rather than to whoever was current before.
        gCore->LoadUserClients();
        // The hooks are static members, so a replacement would leak into later tests unless the
        // originals are kept and restored. OpenManualAllocation is saved here too, although just
        // one test replaces it.
        savedSelect = TfrmOrdersTab::SelectAllocateType;
        savedRun = TfrmOrdersTab::RunAllocation;
        savedManual = TfrmOrdersTab::OpenManualAllocation;
        // Plays the user picking a type: it fills the global AllocateType with the values of the
        // type row inserted above and answers with chooseType, where false acts as Cancel. The
        // counter lets a test prove that the dialog was never reached.
        TfrmOrdersTab::SelectAllocateType = [this](QWidget *) {
            ++typeAsked;
            AllocateType = TAllocateType();
            AllocateType.AllocateTypeID = 97171;
            AllocateType.TargetAreaIDList = QStringList{"3"};
            AllocateType.TargetAreaNoList = QStringLiteral("1300");
            AllocateType.ExpediteFullHUs = true;
            return chooseType;
        };
        TfrmOrdersTab::RunAllocation = [this](QWidget *, int taskID) {
            ranTask = taskID;
            // Read inside the hook, so it captures the task row as it stands when the allocation
            // opens, not after the click has finished. The coalesce is needed because one null
            // operand would turn the whole concatenation into null.
            taskRowAtRun = Of("select tasktypeid || '/' || allocatetypeid || '/' || targetareaidlist || '/' || "
                              "targetareanolist || '/' || expeditefullhus || '/' || coalesce(expediteareaid::text, "
                              "'null') || '/' || note1 || '/' || createuid from tasks where taskid = " + num(taskID));
        };
    }

    void TearDown() override
    {
        TfrmOrdersTab::SelectAllocateType = savedSelect;
        TfrmOrdersTab::RunAllocation = savedRun;
        TfrmOrdersTab::OpenManualAllocation = savedManual;
        // The session ends before the client list is loaded again, otherwise the list would still
        // be that of the test user.
        session.reset();
        {
            ScopedScriptedMessages quiet;
            gCore->LoadUserClients();
        }
        // Children go before parents: tasks before their allocate type, lines before headers,
        // headers before the order type. A wave order is made by the code under test, so its id
        // never enters m_orders and it has to be found through its order type.
        testdb::exec("delete from tasks where allocatetypeid = 97171;"
                     "delete from orderline where orderid in (select orderid from orderheader where ordertypeid = 97171);"
                     "delete from orderheader where ordertypeid = 97171;"
                     "delete from ordertypes where ordertypeid = 97171;"
                     "delete from allocatetypes where allocatetypeid = 97171; delete from status where statusid = 97171;"
                     "delete from sysusers_clients where clientid = 97171");
        StockFixture::TearDown();
    }

    // An order of client 97171 with lines (customer, new qty); returns its id.
    int Order(std::initializer_list<std::pair<int, int>> lines, const std::string &set = "")
    {
        // The order number is RS plus the id just drawn, so id 5012 gives RS5012. The manual
        // allocation test rebuilds the number from the id in the same way.
        const int o = scalarInt("insert into orderheader (orderid, clientid, orderno, statusid, createdate) values "
                                "(nextval('gen_orderid'), 97171, 'RS' || currval('gen_orderid'), 1400, now()) "
                                "returning orderid");
        m_orders.push_back(o);
        if (!set.empty())
            testdb::exec("update orderheader set " + set + " where orderid = " + num(o));
        // Ordered and new quantity are equal, so a line starts wholly unallocated, and a quantity
        // of 0 gives an order with nothing to allocate. Lines are inserted one at a time, which
        // makes their ids rise in the order given; Held relies on that.
        for (const auto &[customer, qty] : lines)
            testdb::exec("insert into orderline (orderlineid, orderid, customerid, productid, qtyordered, qtynw) values "
                         "(nextval('gen_orderlineid'), " + num(o) + ", " + num(customer) + ", 97171, " + num(qty) + ", "
                         + num(qty) + ")");
        return o;
    }

    int ManyLines(int count)
    {
        // Starts from an order without lines and adds them in a single statement, as a thousand
        // separate inserts would be slow.
        const int o = Order({});
        testdb::exec("insert into orderline (orderlineid, orderid, customerid, productid, qtyordered, qtynw) select "
                     "nextval('gen_orderlineid'), " + num(o) + ", 97171, 97171, 1, 1 from generate_series(1, " +
                     num(count) + ")");
        return o;
    }

    // The lines of an order as "customer:task set" in line order.
    std::string Held(int orderID, int taskID)
    {
        return Of("select string_agg(customerid || ':' || (taskid is not distinct from " + num(taskID) +
                  ")::text, ',' order by orderlineid) from orderline where orderid = " + num(orderID));
    }

    std::unique_ptr<TfrmProcessOrders> Screen()
    {
        auto screen = std::make_unique<TfrmProcessOrders>();
        screen->show();
        screen->OrdersTab()->ShowNewOrders();
        return screen;
    }

    // Selects the list rows of the orders (every row of each).
    static int Select(TfrmProcessOrders &screen, const std::vector<int> &orders, int customer = 0)
    {
        // Counts the rows selected so that callers can assert on it. A row stands for an order and
        // customer, not a line: two lines of one customer give 1, lines of two customers give 2.
        // Customer 0 means no filter, and rows selected earlier stay selected.
        int selected = 0;
        TPgQuery *q = screen.OrdersTab()->dtAllocate();
        for (int r = 1; r <= q->RecordCount(); ++r)
            screen.OrdersTab()->grdAllocate()->VisitRecord(r, [&](TPgQuery &row) {
                const int o = row.FieldByName("orderid").AsInteger();
                if (std::find(orders.begin(), orders.end(), o) == orders.end())
                    return;
                if (customer && row.FieldByName("customerid").AsInteger() != customer)
                    return;
                screen.OrdersTab()->grdAllocate()->SelectRecord(r);
                ++selected;
            });
        return selected;
    }

    std::string Of(const std::string &sql) { return testdb::scalar(sql); }
    // Reads the sequence without advancing it. Sequence draws survive a rollback, so an unchanged
    // value proves that no task id was drawn, not even by a run that was undone.
    int LastTaskID() { return scalarInt("select last_value from gen_taskid"); }

    std::unique_ptr<TestSession> session;
    decltype(TfrmOrdersTab::SelectAllocateType) savedSelect;
    decltype(TfrmOrdersTab::RunAllocation) savedRun;
    decltype(TfrmOrdersTab::OpenManualAllocation) savedManual;
    bool chooseType = true;
    // The start value -2 means the allocation hook never ran; it differs from a real task id and
    // from the -1 that a failed reservation returns.
    int typeAsked = 0, ranTask = -2;
    std::string taskRowAtRun;
};

// Covers both sides of the lease: a line with a task id can be taken once its timeout has passed,
// and cannot while the timeout lies ahead.
TEST_F(ReserveOrders, APassedLeaseIsFreeAndAHeldOrderFailsTheWholeRun)
{
    const int lapsed = Order({{97171, 2}, {97171, 3}});
    // The lines still carry a task id, but their lease ended a second ago, so only the timeout can
    // make them available.
    testdb::exec("update orderline set taskid = 1, alloctimeout = localtimestamp - interval '1 second' where orderid = " +
                 num(lapsed));
    const int free = Order({{97171, 4}});
    ScopedScriptedMessages messages;
    auto screen = Screen();
    ASSERT_EQ(Select(*screen, {lapsed}), 1);
    const int task = screen->OrdersTab()->ReserveOrderLines();
    ASSERT_GT(task, 0) << messages->last().toStdString();
    EXPECT_EQ(Held(lapsed, task), "97171:true,97171:true");
    // A five minute lease is expected; the window of four to six minutes allows for the time
    // between the reservation and this check.
    EXPECT_EQ(Of("select count(*) from orderline where orderid = " + num(lapsed) +
                 " and alloctimeout between localtimestamp + interval '4 minutes' and localtimestamp + interval '6 "
                 "minutes' and taskqtyal = 0 and taskfullqty = 0"),
              "2");

    // Held by that task for five minutes: the next run over both orders takes nothing.
    for (int r : screen->OrdersTab()->grdAllocate()->SelectedRecNos())
        screen->OrdersTab()->grdAllocate()->SelectRecord(r, false);
    // One row for each order, although the lapsed order has two lines.
    ASSERT_EQ(Select(*screen, {free, lapsed}), 2);
    EXPECT_EQ(screen->OrdersTab()->ReserveOrderLines(), -1);
    EXPECT_EQ(messages->last(), kConcurrent + QStringLiteral("\r\nNo lines to reserve"));
    // This order could have been reserved on its own, so its empty task id shows that one held
    // order stops the entire run.
    EXPECT_EQ(Of("select count(*) from orderline where taskid is not null and orderid = " + num(free)), "0");
}

TEST_F(ReserveOrders, LineIdsTravelInBatchesClosedAboveAThousand)
{
    // The two counts sit on either side of the batch limit: 1001 ids still fit in one update,
    // while 1002 need a second one for the last id.
    for (const auto &[lines, updates] : {std::pair{1001, 1}, std::pair{1002, 2}}) {
        const int o = ManyLines(lines);
        TQueryTransaction t = StartQueryTransaction(*query, false);
        TCReserveOrders service(*core, *query);
        // Taken after the transaction has started, so opening it does not enter the count. The
        // task id is drawn inside the measured stretch, which accounts for the other 1: 1001 lines
        // make 3 statements and 1002 make 4.
        const quint64 before = dm->dbMain().StatementCount();
        EXPECT_EQ(service.ReserveClient(service.NewTaskID(), TReserveRow{o, {}}), lines);
        // One select of the ids, then the updates.
        EXPECT_EQ(dm->dbMain().StatementCount() - before, quint64(1 + 1 + updates)) << lines;
        t.Rollback();
    }
}

// The list row's customer limits what is reserved, even though the three lines belong to the same
// order.
TEST_F(ReserveOrders, RowsSplitByCustomerReserveTheirOwnLinesUnderOneTask)
{
    const int o = Order({{97171, 2}, {97172, 3}, {97171, 1}});
    ScopedScriptedMessages messages;
    auto screen = Screen();
    ASSERT_EQ(Select(*screen, {o}, 97172), 1);
    const int only = screen->OrdersTab()->ReserveOrderLines();
    ASSERT_GT(only, 0) << messages->last().toStdString();
    EXPECT_EQ(Held(o, only), "97171:false,97172:true,97171:false");
    // Releases the line held by the first run; otherwise the second run would meet a live lease
    // and fail.
    testdb::exec("update orderline set taskid = null, alloctimeout = null where orderid = " + num(o));

    ASSERT_EQ(Select(*screen, {o}), 2);
    const int both = screen->OrdersTab()->ReserveOrderLines();
    ASSERT_GT(both, 0) << messages->last().toStdString();
    // Two rows were reserved in one run, and all three lines carry the same task id.
    EXPECT_EQ(Held(o, both), "97171:true,97172:true,97171:true");
}

TEST_F(ReserveOrders, TheServerPathGetsOnlyTheRowsOwnValues)
{
    setKey("USE_SERVER_ALLOCATION", "1");
    const int o = Order({{97171, 2}, {97172, 3}});
    const int other = Order({{97172, 5}});
    ScopedScriptedMessages messages;
    auto screen = Screen();
    // Leaves the list split by client and customer alone, so a row has just those two values to
    // pass on as its restriction.
    for (int d = 0; d < odCount; ++d)
        screen->OrdersTab()->DrillBox(TOrderDrill(d))->setChecked(d == odClient || d == odCustomer);
    screen->OrdersTab()->ShowNewOrders();
    ASSERT_EQ(Select(*screen, {other}), 1);
    ASSERT_EQ(Select(*screen, {o}, 97171), 1);
    const QList<TReserveRow> rows = screen->OrdersTab()->SelectedReserveRows();
    ASSERT_EQ(rows.size(), 2);
    // Customer 97171 identifies this as the row of the first order, as the other one was made for
    // 97172. Ids travel as strings keyed by column name.
    EXPECT_EQ(TCReserveOrders::RestrictionJson(rows[1]), QStringLiteral("{\"clientid\":\"97171\",\"customerid\":\"97171\"}"));
    const int task = screen->OrdersTab()->ReserveOrderLines();
    ASSERT_GT(task, 0) << messages->last().toStdString();
    // The unselected customer's line in the same order stays free, which shows that the
    // restriction reached the server.
    EXPECT_EQ(Held(o, task), "97171:true,97172:false");
    EXPECT_EQ(Held(other, task), "97172:true");

    // A null value restricts to lines whose column is null; nothing to take fails.
    TQueryTransaction t = StartQueryTransaction(*query, false);
    TCReserveOrders service(*core, *query);
    // The line of customer 97172 is still free after the run above and was inserted without an
    // itematt1, so the null restriction finds it. An empty result means the call did not fail.
    EXPECT_EQ(failureOf([&] { service.ReserveServer(service.NewTaskID(), TReserveRow{o, {{"itematt1", QVariant()}}}); }),
              QString());
    EXPECT_EQ(failureOf([&] { service.ReserveServer(service.NewTaskID(), TReserveRow{o, {{"itematt1", "X"}}}); }),
              QStringLiteral("No lines to reserve"));
    t.Rollback();
}

TEST_F(ReserveOrders, TwoWorkstationsNeverHoldTheSameLines)
{
    const int o = Order({{97171, 2}, {97171, 3}});
    // Kept open on purpose: the uncommitted update holds the row locks that the second workstation
    // has to wait for.
    TQueryTransaction mine = StartQueryTransaction(*query, false);
    TCReserveOrders first(*core, *query);
    const int task = first.NewTaskID();
    ASSERT_EQ(first.ReserveClient(task, TReserveRow{o, {}}), 2);
    QString secondFailure;
    const TSecondOutcome outcome = runOnSecondWorkstation(
        [&](TCore &other, TPgQuery &q) {
            TQueryTransaction theirs = StartQueryTransaction(q, false);
            TCReserveOrders second(other, q);
            // The expected failure is caught here, so outcome.failure stays empty unless something
            // else goes wrong on the second workstation.
            secondFailure = failureOf([&] { second.ReserveClient(second.NewTaskID(), TReserveRow{o, {}}); });
            theirs.Commit();
        },
        [&] { mine.Commit(); });
    EXPECT_EQ(outcome.failure, QString());
    // Without this check the test could pass with the two runs simply one after the other. The
    // second must have blocked, and after the commit it finds the lines already held.
    EXPECT_TRUE(outcome.waited);
    EXPECT_EQ(secondFailure, QStringLiteral("No lines to reserve"));
    EXPECT_EQ(Held(o, task), "97171:true,97171:true");
}

TEST_F(ReserveOrders, SelectionChecksComeBeforeTheTypeDialog)
{
    const int regular = Order({{97171, 1}});
    const int unpack = Order({{97171, 1}}, "unpackbinid = 1");
    const int heldA = Order({{97171, 1}}, "modeid = 97171");
    const int heldB = Order({{97171, 1}}, "modeid = 97171");
    const int none = Order({{97171, 0}});
    ScopedScriptedMessages messages;
    auto screen = Screen();
    // With the filter off the list also has the order whose new quantity is 0, which the third
    // check needs to select.
    child<QCheckBox>(screen.get(), QStringLiteral("chkNew"))->setChecked(false);
    screen->OrdersTab()->ShowNewOrders();
    auto *grid = screen->OrdersTab()->grdAllocate();
    // Starts each case from a fresh selection and an empty message log, so that last() belongs to
    // this run. The answer is queued before the call because the question is asked while the call
    // is running; mrNone means no question is expected.
    auto run = [&](const std::vector<int> &orders, TModalResult answer = mrNone) {
        for (int r : grid->SelectedRecNos())
            grid->SelectRecord(r, false);
        Select(*screen, orders);
        messages->clear();
        if (answer != mrNone)
            messages->answer(answer);
        screen->OrdersTab()->AllocateSelectedOrders();
    };
    const int tasks = LastTaskID();
    screen->OrdersTab()->AllocateSelectedOrders();
    EXPECT_EQ(messages->last(), QStringLiteral("Please select one or more order(s) first"));
    run({regular, unpack});
    EXPECT_EQ(messages->last(), QStringLiteral("Your selection contains both Unpack and Regular Orders.  Only one kind "
                                               "may be selected per transaction."));
    run({none});
    EXPECT_EQ(messages->last(), QStringLiteral("Your selection does not contain any orders with NEW quantity "
                                               "outstanding.  You can only allocate the NEW quantity on an order"));
    // With every selected order held back there is nothing to continue with, so the user is told
    // rather than asked.
    run({heldA, heldB});
    EXPECT_EQ(messages->last(), QStringLiteral("The orders you've selected are in RS hold mode and can't be allocated "));
    // Two of the three orders are held back, which leaves the 1 the question offers to allocate.
    // Cancel ends the run there.
    run({heldA, heldB, regular}, mrCancel);
    EXPECT_EQ(messages->last(), QStringLiteral("Your selection contains 2 orders in RS hold mode.  Do you want to "
                                               "allocate the remaining 1 orders?"));
    EXPECT_EQ(typeAsked, 0);
    // The list keeps working, and nothing drew a task id.
    screen->OrdersTab()->ShowNewOrders();
    EXPECT_GE(screen->OrdersTab()->dtAllocate()->RecordCount(), 5);
    EXPECT_EQ(LastTaskID(), tasks);

    // Yes goes on to the type dialog; Cancel there draws no task id either.
    chooseType = false;
    // The held order no longer blocks the run after Yes, but the type hook now answers false, so
    // the run stops before a task id is drawn and the allocation hook is not called.
    run({heldA, regular}, mrYes);
    EXPECT_EQ(typeAsked, 1);
    EXPECT_EQ(LastTaskID(), tasks);
    EXPECT_EQ(ranTask, -2);
}

TEST_F(ReserveOrders, TheTaskRowIsWrittenBeforeTheAllocationOpens)
{
    const int o = Order({{97171, 4}});
    ScopedScriptedMessages messages;
    auto screen = Screen();
    ASSERT_EQ(Select(*screen, {o}), 1);
    screen->OrdersTab()->AllocateSelectedOrders();
    ASSERT_GT(ranTask, 0) << messages->last().toStdString();
    // The parts follow the column order of the hook's query: task type 1, then the values of the
    // chosen type, with the full HU flag stored as 1 and no expedite area, then the note and the
    // session user.
    EXPECT_EQ(taskRowAtRun, "1/97171/3/1300/1/null/OrderAllocate/" + num(kRSUser));
    EXPECT_EQ(Held(o, ranTask), "97171:true");
}

TEST_F(ReserveOrders, WaveOrdersNeedTheWaveOrderTypeAndTheAllocateRight)
{
    const int a = Order({{97171, 2}, {97172, 3}});
    const int b = Order({{97171, 4}});
    ScopedScriptedMessages messages;
    auto screen = Screen();
    EXPECT_TRUE(child<QPushButton>(screen.get(), QStringLiteral("btnCreateWaveOrder"))->isEnabled());
    // Three rows: two for the first order, which has two customers, and one for the second.
    ASSERT_EQ(Select(*screen, {a, b}), 3);
    screen->OrdersTab()->btnCreateWaveOrderClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Ordertype \"WAV\" does not exist - please create one first"));

    testdb::exec("insert into ordertypes (ordertypeid, ordertypeno, ordertypedesc) values (97171, 'WAV', 'RS wave')");
    ASSERT_EQ(Select(*screen, {a, b}), 3);
    // Frees the lines whatever the first click left behind, since a line still on lease would make
    // the second attempt fail.
    testdb::exec("update orderline set taskid = null, alloctimeout = null where orderid in (" + num(a) + ", " + num(b) +
                 ")");
    screen->OrdersTab()->btnCreateWaveOrderClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Wave order created"));
    // One wave line per reserved source line, with its ordered quantity.
    EXPECT_EQ(Of("select string_agg(ol.customerid || ':' || ol.qtynw, ',' order by ol.customerid, ol.qtynw) from "
                 "orderline ol join orderheader oh on oh.orderid = ol.orderid where oh.ordertypeid = 97171"),
              "97171:2,97171:4,97172:3");
    // Both source orders must point to one and the same wave order: one distinct id, equal to the
    // id of the order with the wave type.
    EXPECT_EQ(Of("select count(distinct lastwaveorderid) || '/' || bool_and(lastwaveorderid = (select orderid from "
                 "orderheader where ordertypeid = 97171)) from orderheader where orderid in (" + num(a) + ", " + num(b) +
                 ")"),
              "1/true");

    // This session has no rights at all, and the window is built after it so that its button
    // reflects them.
    TestSession without(0, {}, QStringLiteral("97171"), kRSUser);
    TfrmProcessOrders plain;
    EXPECT_FALSE(child<QPushButton>(&plain, QStringLiteral("btnCreateWaveOrder"))->isEnabled());
}

TEST_F(ReserveOrders, ManualAllocateOpensTheCurrentOrderWhenItHasNewQuantity)
{
    const int o = Order({{97171, 4}});
    QString opened;
    // The hook captures a local variable by reference, so it must not be called after this test;
    // TearDown puts the original back.
    TfrmOrdersTab::OpenManualAllocation = [&](QWidget *, const QString &orderNo) { opened = orderNo; };
    ScopedScriptedMessages messages;
    auto screen = Screen();
    auto *manual = screen->findChild<QAction *>(QStringLiteral("mnuManualAllocate"));
    ASSERT_NE(manual, nullptr);
    TPgQuery *q = screen->OrdersTab()->dtAllocate();
    // Moves the list's cursor to the order, because the popup works on the current record and not
    // on the selected rows.
    for (q->First(); !q->Eof() && q->FieldByName("orderid").AsInteger() != o; q->Next()) {
    }
    ASSERT_FALSE(q->Eof());
    screen->OrdersTab()->UpdateAllocatePopup();
    EXPECT_TRUE(manual->isEnabled());
    manual->trigger();
    EXPECT_EQ(opened.toStdString(), "RS" + num(o));

    // Just the manual allocation right is dropped. The current order still has new quantity, so
    // the missing right alone disables the action.
    TestSession without(0, {"AllocateOrder"}, QStringLiteral("97171"), kRSUser);
    screen->OrdersTab()->UpdateAllocatePopup();
    EXPECT_FALSE(manual->isEnabled());
}

} // namespace
