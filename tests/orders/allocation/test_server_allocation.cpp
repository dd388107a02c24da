#include "stockfixture.h"

#include "orders/allocation/uAllocateType.h"
#include "orders/allocation/uAllocationCommit.h"
#include "orders/allocation/uAllocationRun.h"
#include "orders/records/uOrderStock.h"

#include <libpq-fe.h>

#include <QThread>

#include <chrono>
#include <thread>

namespace server_allocation_test {

using stockfixture::join;
using stockfixture::scalarInt;

// A workstation of its own on a plain connection: statements run at once, or one is sent
// and its end collected later, so the test can make it wait on another's locks.
class Station
{
public:
    Station() : FConn(PQconnectdb(testdb::conninfo().c_str()))
    {
        EXPECT_EQ(PQstatus(FConn), CONNECTION_OK);
        // A test whose stations end up waiting on each other fails instead of hanging.
        exec("set lock_timeout = '20s'");
    }
    ~Station() { PQfinish(FConn); }
    Station(const Station &) = delete;
    Station &operator=(const Station &) = delete;

    std::string exec(const std::string &sql)
    {
        PGresult *r = PQexec(FConn, sql.c_str());
        EXPECT_TRUE(PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK)
            << sql << ": " << PQerrorMessage(FConn);
        const std::string v = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0 && !PQgetisnull(r, 0, 0)
                                  ? PQgetvalue(r, 0, 0)
                                  : std::string();
        PQclear(r);
        return v;
    }
    void send(const std::string &sql) { ASSERT_EQ(PQsendQuery(FConn, sql.c_str()), 1); }
    // Whether the statement sent waits behind another connection's lock, asked until it
    // does or has ended.
    bool waitsOnAnother()
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until) {
            if (scalarInt("select cardinality(pg_blocking_pids(" + num(PQbackendPID(FConn)) + "))") > 0)
                return true;
            PQconsumeInput(FConn);
            if (!PQisBusy(FConn))
                return false;
            QThread::yieldCurrentThread();
        }
        return false;
    }
    // The end of the statement sent: empty, or its error.
    std::string collect()
    {
        std::string error;
        while (PGresult *r = PQgetResult(FConn)) {
            if (PQresultStatus(r) == PGRES_FATAL_ERROR)
                error = PQresultErrorMessage(r);
            PQclear(r);
        }
        return error;
    }

private:
    PGconn *FConn;
};

// One fixture allocated by the client's unit path and by the server routine, each in a
// transaction of its own that is rolled back, and the resulting state compared.
class ServerAllocation : public stockfixture::StockFixture
{
protected:
    void SetUp() override
    {
        StockFixture::SetUp();
        setKey("PREVENT_ALLOC_MODE", "1480");
        setKey("ALLOC_USE_ENHANCED", "0");
        setKey("USE_SERVER_ALLOCATION", "0");
        const int b = building();
        source = area(b);
        target = area(b);
        refused = area(b);
        expedite = area(b);
        srcBin1 = bin(source);
        srcBin2 = bin(source);
        tgtBin = bin(target);
        itemA = item("SVA");
        customer = scalarInt("select customerid from items where itemid = " + num(itemA));
        productA = scalarInt("select productid from items where itemid = " + num(itemA));
        testdb::exec("update items set itematt4 = '20991231' where itemid = " + num(itemA));
        // The same product expired, and a product measured by value.
        itemExpired = scalarInt("insert into items (itemid, productid, customerid, itematt4) values "
                                "(nextval('gen_itemid'), " + num(productA) + ", " + num(customer)
                                + ", '20000101') returning itemid");
        m_items.push_back(itemExpired);
        itemV = item("SVV");
        testdb::exec("update items set customerid = " + num(customer) + ", itemattvalue1 = 3 where itemid = " + num(itemV));
        productV = scalarInt("select productid from items where itemid = " + num(itemV));
        typeId = scalarInt(
            "insert into allocatetypes (allocatetypedesc, fullhufirst, fullhusourceareaidlist, packfullhus, "
            "sourceareaidlist, sourcehutypeidlist, targetareaidlist, targetareaonly, expiryfield, withinexpiry, "
            "useitemattvalue, useitemattvaluex, itemattvalueoverallocate, expediteareaid) values ('Server parity', 1, '"
            + num(source) + "', 1, '" + num(source) + "," + num(target) + "', '1,2', '" + num(refused) + ","
            + num(target) + "', 1, 'ItemAtt4', 1, 1, 'ItemAttValue1', 1, " + num(expedite)
            + ") returning allocatetypeid");
        testdb::exec("insert into allocatetypes_invorder (allocatetypeid, parametername, parametervalue, sortindex, "
                     "activeind) values (" + num(typeId) + ", 'Partial HU', 'Enabled', 1, 1), (" + num(typeId)
                     + ", 'Bin number', 'Sorted ascending', 2, 1)");
        // The slotting rules refuse the first target area to everything.
        setKey("SLOTTING_ENABLED", "1");
        rule(2, refused, "it.ItemID < 0");
    }

    void TearDown() override
    {
        RollbackQuietly(*query);
        for (int t : m_tasks)
            testdb::exec("delete from tasks_summaryline where taskid = " + num(t) + "; delete from tasks_summary "
                         "where taskid = " + num(t) + "; delete from tasks where taskid = " + num(t));
        testdb::exec("delete from allocatetypes_invorder where allocatetypeid = " + num(typeId)
                     + "; delete from allocatetypes where allocatetypeid = " + num(typeId));
        StockFixture::TearDown();
    }

    int order(std::initializer_list<std::pair<int, int>> lines, double value = 0)
    {
        const int o = scalarInt("insert into orderheader (orderid, orderno, statusid) values (nextval('gen_orderid'), "
                                "'SV' || currval('gen_orderid'), 1400) returning orderid");
        m_orders.push_back(o);
        for (const auto &[product, qty] : lines) {
            const bool byValue = product == productV && value > 0;
            testdb::exec("insert into orderline (orderlineid, orderid, customerid, productid, qtyordered, qtynw, "
                         "itemattvalue1, itemattvalue1enabled) values (nextval('gen_orderlineid'), " + num(o) + ", "
                         + num(customer) + ", " + num(product) + ", " + num(qty) + ", " + num(qty) + ", "
                         + (byValue ? std::to_string(value) : std::string("null")) + ", " + (byValue ? "1" : "0")
                         + ")");
        }
        return o;
    }

    int reserve(const QList<int> &orders)
    {
        TCOrderStock stock(*core, *query);
        const int task = stock.NewTaskID();
        stock.ReserveOrderLines(task, orders);
        testdb::exec("insert into tasks (taskid, tasktypeid, allocatetypeid, createuid) values (" + num(task) + ", 1, "
                     + num(typeId) + ", " + num(kUser) + ")");
        m_tasks.push_back(task);
        return task;
    }

    TAllocateType readType(bool rollbackShort, int threshold)
    {
        RunSQL(*query2, QStringLiteral("select * from allocatetypes where allocatetypeid = %1").arg(typeId));
        const TAllocateTypeRow row = AllocateTypeRowOf(*query2);
        query2->Close();
        return TCAllocateTypes(*core, *query2).Read(row, rollbackShort, threshold);
    }

    std::unique_ptr<TCAllocationRun> run(int task, bool server, bool rollbackShort = false, int threshold = 0)
    {
        setKey("USE_SERVER_ALLOCATION", server ? "1" : "0");
        type = readType(rollbackShort, threshold);
        auto r = std::make_unique<TCAllocationRun>(*core, *query, type, task);
        EXPECT_EQ(r->StartupRefusal(), QString());
        r->ReadOrders();
        r->Run();
        EXPECT_EQ(r->ServerRan(), server);
        return r;
    }

    std::string inRun(const std::string &sql) { return SelectString(sql); }
    std::string SelectString(const std::string &sql)
    {
        RunSQL(*query2, QString::fromStdString(sql));
        const std::string v = query2->Eof() ? std::string() : query2->Fields(0).AsString().toStdString();
        query2->Close();
        return v;
    }

    // The stock, units, routes, task columns and orders as one text, without ids that
    // either path draws anew.
    std::string state()
    {
        const std::string hus = join(m_hus), orders = join(m_orders);
        return inRun("select string_agg(huid || ':' || itemid || ':' || unitqty || ':' || statusid || ':' || "
                     "coalesce(orderlineid, 0) || ':' || coalesce(taskid, 0) || ':' || coalesce(ptlintalloc, 0), ' ' "
                     "order by huid, statusid, coalesce(orderlineid, 0), unitqty, itemid, coalesce(taskid, 0), "
                     "coalesce(ptlintalloc, 0)) from huline where huid in (" + hus + ")")
               + " | "
               + inRun("select string_agg(h.huid || ':' || h.hutypeid || ':' || coalesce(r.routetypeid, 0) || ':' || "
                       "coalesce(r.areaid, 0) || ':' || coalesce(r.binid, 0), ' ' order by h.huid) from huheader h "
                       "left join huroute r on r.routeid = h.routeid where h.huid in (" + hus + ")")
               + " | "
               + inRun("select string_agg(orderlineid || ':' || coalesce(taskqtyal, 0) || ':' || coalesce(taskqtypr, 0) "
                       "|| ':' || coalesce(taskqtypd, 0) || ':' || coalesce(taskfullhu, 0) || ':' || "
                       "coalesce(taskfullqty, 0) || ':' || coalesce(round(taskallocvalue, 4), 0), ' ' "
                       "order by orderlineid) from orderline where orderid in (" + orders + ")")
               + " | "
               + inRun("select string_agg(orderid || ':' || statusid || ':' || coalesce(autocreatepacking, 0), ' ' "
                       "order by orderid) from orderheader where orderid in (" + orders + ")");
    }

    void stockFixture()
    {
        line(hu(srcBin1), itemA, 10);     // a whole single-line HU for the first pass
        const int mixed = hu(srcBin2);    // two lines: never whole, split by the second pass
        line(mixed, itemA, 8);
        line(mixed, itemA, 6);
        const int picked = hu(tgtBin);    // in the target area: pick ready
        line(picked, itemA, 5);
        line(picked, itemA, 1);
        line(hu(srcBin1), itemExpired, 7); // expired: never taken
        line(hu(srcBin2), itemV, 5);      // by value
        // A pick unit outside the target areas: never taken without put-to-light.
        pickUnit = line(hu(HUSpec{srcBin2, 2, itemA}), itemA, 4);
    }

    // The type without its whole-HU pass, expiry, value or expedite area, taking stock
    // in HU number order.
    void plainType()
    {
        testdb::exec("update allocatetypes set fullhufirst = 0, packfullhus = 0, expiryfield = null, "
                     "useitemattvalue = 0, expediteareaid = null where allocatetypeid = " + num(typeId)
                     + "; delete from allocatetypes_invorder where allocatetypeid = " + num(typeId)
                     + "; insert into allocatetypes_invorder (allocatetypeid, parametername, parametervalue, "
                       "sortindex, activeind) values (" + num(typeId) + ", 'HU number', 'Sorted ascending', 1, 1)");
    }

    // HUs in the bin, numbered in the order made, each with one line of qty of item A.
    std::vector<int> numberedHUs(int binId, int n, int qty)
    {
        std::vector<int> hus;
        for (int i = 0; i < n; ++i) {
            hus.push_back(hu(HUSpec{binId, 1, 0, {}, std::nullopt, 0, 1053, "SV" + num(typeId) + "-" + num(i)}));
            line(hus.back(), itemA, qty);
        }
        return hus;
    }

    // The task run on a workstation of its own in its own transaction; while it routes the
    // first order's HU (it waits on that HU, which the test's station holds) the test's
    // station makes the change and commits.
    void serverRunWithChangeAfterFirstOrder(Station &run, int task, int firstHU, const std::string &change)
    {
        Station other;
        other.exec("begin");
        other.exec("select huid from huheader where huid = " + num(firstHU) + " for update");
        run.exec("begin");
        run.send("call alloc_task(" + num(task) + ", false, 0)");
        EXPECT_TRUE(run.waitsOnAnother());
        other.exec(change);
        other.exec("commit");
        EXPECT_EQ(run.collect(), "");
        EXPECT_EQ(run.exec("select coalesce(lasterror, '') from tasks where taskid = " + num(task)), "");
    }

    TAllocateType type;
    std::vector<int> m_tasks;
    int source = 0, target = 0, refused = 0, expedite = 0, srcBin1 = 0, srcBin2 = 0, tgtBin = 0, itemA = 0, itemExpired = 0,
        itemV = 0, customer = 0, productA = 0, productV = 0, typeId = 0, pickUnit = 0;
};

TEST_F(ServerAllocation, TheRoutineLeavesWhatTheClientPathLeaves)
{
    stockFixture();
    const int o1 = order({{productA, 12}});
    const int o2 = order({{productA, 9}, {productV, 5}}, 10);
    const int o3 = order({{productA, 30}});
    const int task = reserve({o1, o2, o3});

    const auto client = run(task, false);
    const std::string clientState = state();
    const TAllocationTotals clientTotals = client->Totals();
    RollbackQuietly(*query);
    const auto server = run(task, true);
    const std::string serverState = state();
    EXPECT_EQ(serverState, clientState);
    EXPECT_EQ(server->Totals().Allocated, clientTotals.Allocated);
    EXPECT_EQ(server->Totals().PickReady, clientTotals.PickReady);
    EXPECT_EQ(server->Totals().Packed, clientTotals.Packed);
    EXPECT_EQ(server->Totals().FullOrders, clientTotals.FullOrders);
    EXPECT_EQ(server->Totals().ShortOrders, clientTotals.ShortOrders);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(server->Rows()[i].Allocated, client->Rows()[i].Allocated) << i;
        EXPECT_EQ(server->Rows()[i].PickReady, client->Rows()[i].PickReady) << i;
        EXPECT_EQ(server->Rows()[i].Packed, client->Rows()[i].Packed) << i;
        EXPECT_EQ(server->Rows()[i].FullHU, client->Rows()[i].FullHU) << i;
    }
    // Something of each kind happened: a whole HU packed as a despatch unit and sent to
    // the expedite area, pick-ready stock, a route to the allowed target only.
    EXPECT_EQ(client->Rows()[0].FullHU, 1);
    EXPECT_GT(clientTotals.Packed, 0);
    EXPECT_NE(clientState.find(":4:200:" + num(expedite) + ":0"), std::string::npos) << clientState;
    EXPECT_GT(clientTotals.PickReady, 0);
    EXPECT_NE(clientState.find(":200:" + num(target) + ":"), std::string::npos) << clientState;
    EXPECT_EQ(clientState.find(":200:" + num(refused) + ":"), std::string::npos) << clientState;
    // By value with over-allocation the whole single-line HU of 5 (worth 15 for 10) goes
    // in the first pass, packed.
    EXPECT_EQ(inRun("select taskqtyal + taskqtypr + taskqtypd || ' ' || taskallocvalue from orderline where orderid = "
                    + num(o2) + " and productid = " + num(productV)),
              "5 15");
    EXPECT_EQ(inRun("select count(*) from huline where itemid = " + num(itemExpired) + " and statusid = 1070"), "1");
    EXPECT_EQ(inRun("select statusid || '/' || unitqty from huline where hulineid = " + num(pickUnit)), "1070/4");
}

// The routine keeps each search's stock through the run; under stock orders whose keys the
// run changes (task, quantity) before, between and after fixed keys, and with none of
// them, it still takes what the client path takes, line after line of one product.
TEST_F(ServerAllocation, UnderOtherStockOrdersTheRoutineStillLeavesWhatTheClientPathLeaves)
{
    stockFixture();
    line(hu(tgtBin), itemA, 3);
    line(hu(srcBin1), itemA, 9);
    const int mixed = hu(srcBin1);
    line(mixed, itemA, 4);
    line(mixed, itemA, 2);
    const int o1 = order({{productA, 12}});
    const int o2 = order({{productA, 9}, {productV, 5}}, 10);
    const int o3 = order({{productA, 7}, {productA, 4}});
    const int o4 = order({{productA, 30}});
    const int task = reserve({o1, o2, o3, o4});
    const std::vector<std::vector<std::pair<std::string, std::string>>> stockOrders = {
        {{"Stock quantity", "Smallest last"}, {"Partial HU", "Enabled"}, {"HU number", "Sorted ascending"}},
        {{"Bin number", "Sorted descending"}, {"Stock quantity", "Smallest first"}, {"Stock age", "FIFO"}},
        {{"Partial HU", "Enabled"}, {"Bin number", "Sorted ascending"}, {"Stock quantity", "Smallest first"},
         {"HU number", "Sorted descending"}},
        {{"HU number", "Sorted descending"}},
    };
    for (const auto &stockOrder : stockOrders) {
        SCOPED_TRACE(stockOrder.front().first + " first, " + std::to_string(stockOrder.size()) + " keys");
        std::string rows;
        int sortIndex = 0;
        for (const auto &[name, value] : stockOrder)
            rows += std::string(rows.empty() ? "" : ", ") + "(" + num(typeId) + ", '" + name + "', '" + value + "', "
                    + num(++sortIndex) + ", 1)";
        testdb::exec("delete from allocatetypes_invorder where allocatetypeid = " + num(typeId)
                     + "; insert into allocatetypes_invorder (allocatetypeid, parametername, parametervalue, sortindex, "
                       "activeind) values " + rows);
        const auto client = run(task, false);
        const std::string clientState = state();
        RollbackQuietly(*query);
        const auto server = run(task, true);
        EXPECT_EQ(state(), clientState);
        EXPECT_EQ(server->Totals().Allocated + server->Totals().PickReady + server->Totals().Packed,
                  client->Totals().Allocated + client->Totals().PickReady + client->Totals().Packed);
        RollbackQuietly(*query);
    }
}

TEST_F(ServerAllocation, OneSummaryRowPerOrderAndLineAndTotalsThatMatchThem)
{
    stockFixture();
    const int o1 = order({{productA, 12}});
    const int o2 = order({{productA, 9}, {productV, 5}}, 10);
    const int task = reserve({o1, o2});
    run(task, true);
    const std::string t = num(task);
    EXPECT_EQ(inRun("select count(*) from tasks_summary where taskid = " + t), "2");
    EXPECT_EQ(inRun("select count(*) from tasks_summaryline where taskid = " + t), "3");
    EXPECT_EQ(inRun("select ((select totalordered from tasks where taskid = " + t + ") = (select sum(qtynw) from "
                    "orderline where taskid = " + t + "))::text"),
              "true");
    EXPECT_EQ(inRun("select ((select array[totalallocated, totalpickready, totalpacked] from tasks where taskid = " + t
                    + ") = (select array[sum(taskqtyal), sum(taskqtypr), sum(taskqtypd)]::int[] from orderline "
                      "where taskid = " + t + "))::text"),
              "true");
    EXPECT_EQ(inRun("select ((select array[sum(orderallocated), sum(orderpickready), sum(orderpacked)]::int[] from "
                    "tasks_summary where taskid = " + t + ") = (select array[sum(orderlineallocated), "
                    "sum(orderlinepickready), sum(orderlinepacked)]::int[] from tasks_summaryline where taskid = " + t
                    + "))::text"),
              "true");
    EXPECT_EQ(inRun("select fullorders || ' ' || shortorders from tasks where taskid = " + t), "2 0");

    ASSERT_EQ(TCAllocationCommit(*core, *query, type, task).Commit(), TCommitOutcome::Committed);
    for (const char *table : {"tasks", "tasks_summary", "tasks_summaryline"})
        EXPECT_EQ(testdb::scalar(std::string("select string_agg(distinct statusid::text, ',') from ") + table
                                 + " where taskid = " + t),
                  "8025")
            << table;
}

TEST_F(ServerAllocation, AnOrderShortByOneUnitIsRolledBackWholeAtAHundred)
{
    line(hu(srcBin2), itemA, 10);
    const int fits = order({{productA, 4}});
    const int shortOrder = order({{productA, 3}, {productA, 4}}); // 3 fit, then 3 of 4
    const int task = reserve({fits, shortOrder});
    for (bool server : {false, true}) {
        SCOPED_TRACE(server ? "server" : "client");
        const auto r = run(task, server, true, 100);
        EXPECT_EQ(inRun("select statusid from orderheader where orderid = " + num(shortOrder)), "1400");
        EXPECT_EQ(inRun("select statusid from orderheader where orderid = " + num(fits)), "1410");
        EXPECT_EQ(inRun("select coalesce(sum(unitqty), 0) from huline where orderlineid in (select orderlineid from "
                        "orderline where orderid = " + num(shortOrder) + ")"),
                  "0");
        EXPECT_EQ(inRun("select sum(unitqty) from huline where statusid = 1070 and itemid = " + num(itemA)), "6");
        EXPECT_EQ(r->Totals().ShortOrders, 1);
        // Both paths mark the rolled-back order, so the screen can hide it.
        EXPECT_EQ(r->Rows()[0].Vis, 1);
        EXPECT_EQ(r->Rows()[0].State, TOrderRowState::Finished);
        EXPECT_EQ(r->Rows()[1].Vis, 0);
        EXPECT_EQ(r->Rows()[1].State, TOrderRowState::RolledBack);
        if (server) {
            EXPECT_EQ(r->Rows()[1].Allocated, 0);
        }
        RollbackQuietly(*query);
    }
}

// More stock of a product than a run reads of it at first: lines that walk past what was
// read, and a line of an opened HU beyond it that the task's mark moves to the front, are
// taken as the routine takes them.
TEST_F(ServerAllocation, StockBeyondWhatARunReadsFirstIsTakenAsTheRoutineTakesIt)
{
    plainType();
    testdb::exec("delete from allocatetypes_invorder where allocatetypeid = " + num(typeId)
                 + "; insert into allocatetypes_invorder (allocatetypeid, parametername, parametervalue, sortindex, "
                   "activeind) values (" + num(typeId) + ", 'Partial HU', 'Enabled', 1, 1), (" + num(typeId)
                 + ", 'HU number', 'Sorted ascending', 2, 1)");
    // Product A: 70 units in HUs of one, which two lines of 30 and 25 walk through.
    numberedHUs(srcBin1, 70, 1);
    // Product B: 60 HUs of 10 that sort first, and an HU after them that also holds 10 of
    // product A; the last order for A opens it, which marks its B line for the task, and
    // the next order for B takes that line first.
    const int itemB = item("SVB");
    testdb::exec("update items set customerid = " + num(customer) + " where itemid = " + num(itemB));
    const int productB = scalarInt("select productid from items where itemid = " + num(itemB));
    for (int i = 0; i < 60; ++i)
        line(hu(HUSpec{srcBin2, 1, 0, {}, std::nullopt, 0, 1053, "SV" + num(typeId) + "-B" + num(100 + i)}), itemB, 10);
    const int opened = hu(HUSpec{tgtBin, 1, 0, {}, std::nullopt, 0, 1053, "SV" + num(typeId) + "-Z"});
    const int openedB = line(opened, itemB, 10);
    line(opened, itemA, 10);
    // B is searched (and its first HU taken whole) before the mark.
    const int o0 = order({{productB, 10}});
    const int o1 = order({{productA, 30}}), o2 = order({{productA, 25}}), o3 = order({{productA, 16}});
    const int o4 = order({{productB, 4}});
    const int task = reserve({o0, o1, o2, o3, o4});

    const auto client = run(task, false);
    const std::string clientState = state();
    EXPECT_EQ(inRun("select count(*) from huline where orderlineid in (select orderlineid from orderline where orderid = "
                    + num(o4) + ") and huid = " + num(opened)),
              "1");
    EXPECT_EQ(inRun("select unitqty from huline where hulineid = " + num(openedB)), "6");
    EXPECT_EQ(client->Totals().Allocated + client->Totals().PickReady, 85);
    RollbackQuietly(*query);
    const auto server = run(task, true);
    EXPECT_EQ(state(), clientState);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(server->Rows()[i].Allocated + server->Rows()[i].PickReady,
                  client->Rows()[i].Allocated + client->Rows()[i].PickReady)
            << i;
}

// Units a line takes into an HU where its order line already has units join that row: a
// second line of the same HU taken in the same run, and an HU the task's earlier run took
// units from (both of its lines then).
TEST_F(ServerAllocation, UnitsTakenIntoAnHUThatHoldsTheLinesUnitsJoinTheirRow)
{
    plainType();
    const int mixed = hu(srcBin2);
    line(mixed, itemA, 4);
    line(mixed, itemA, 2);
    const int twice = order({{productA, 6}});
    const int twiceTask = reserve({twice});
    const int again = order({{productA, 5}});
    const int againTask = reserve({again});
    testdb::exec("insert into huline (hulineid, huid, itemid, unitqty, orderlineid, taskid, statusid) values "
                 "(nextval('gen_hulineid'), " + num(mixed) + ", " + num(itemA) + ", 3, (select orderlineid from "
                 "orderline where orderid = " + num(again) + "), " + num(againTask) + ", 1100)");
    for (const auto &[o, task] : {std::pair{twice, twiceTask}, std::pair{again, againTask}}) {
        for (bool server : {false, true}) {
            SCOPED_TRACE(std::string(server ? "server " : "client ") + num(o));
            run(task, server);
            EXPECT_EQ(inRun("select count(*) || ':' || sum(unitqty) from huline where orderlineid in (select "
                            "orderlineid from orderline where orderid = " + num(o) + ")"),
                      o == twice ? "1:6" : "1:8");
            RollbackQuietly(*query);
        }
    }
}

// The first order to need a product is rolled back, and the stock read for it with it:
// the next order of that product reads it again and is given it.
TEST_F(ServerAllocation, StockFirstReadForARolledBackOrderIsReadAgainForTheNext)
{
    line(hu(srcBin2), itemA, 10);
    const int shortOrder = order({{productA, 11}});
    const int fits = order({{productA, 4}});
    const int task = reserve({shortOrder, fits});
    for (bool server : {false, true}) {
        SCOPED_TRACE(server ? "server" : "client");
        const auto r = run(task, server, true, 100);
        EXPECT_EQ(inRun("select statusid from orderheader where orderid = " + num(shortOrder)), "1400");
        EXPECT_EQ(inRun("select statusid from orderheader where orderid = " + num(fits)), "1410");
        EXPECT_EQ(inRun("select coalesce(sum(unitqty), 0) from huline where orderlineid in (select orderlineid from "
                        "orderline where orderid = " + num(fits) + ")"),
                  "4");
        EXPECT_EQ(r->Totals().ShortOrders, 1);
        RollbackQuietly(*query);
    }
}

// Between two orders of one run a second workstation moves one HU out of the source areas
// and puts another into a stocktake: the run's later orders come out short, on either path,
// and the stock the run read before is not given.
TEST_F(ServerAllocation, StockMovedOrHeldBetweenTwoOrdersIsNotGiven)
{
    plainType();
    const int awayBin = bin(expedite);
    const std::vector<int> hus = numberedHUs(srcBin1, 3, 6);
    const int o1 = order({{productA, 6}}), o2 = order({{productA, 6}}), o3 = order({{productA, 6}});
    const int task = reserve({o1, o2, o3});
    const std::string change = "update huheader set binid = " + num(awayBin) + " where huid = " + num(hus[1])
                               + "; update huheader set statusid = 1054 where huid = " + num(hus[2]);
    const std::string given = "select string_agg(h.huid::text, ',' order by h.huid) from huline h join orderline ol on "
                              "ol.orderlineid = h.orderlineid where ol.orderid in (" + num(o1) + "," + num(o2) + ","
                              + num(o3) + ")";
    const std::string restore = "update huheader set binid = " + num(srcBin1) + ", statusid = 1053 where huid in ("
                                + join(hus) + ")";
    for (bool server : {false, true}) {
        SCOPED_TRACE(server ? "server" : "client");
        if (server) {
            Station station;
            serverRunWithChangeAfterFirstOrder(station, task, hus[0], change);
            EXPECT_EQ(station.exec(given), num(hus[0]));
            EXPECT_EQ(station.exec("select string_agg(orderid || ':' || orderallocated, ' ' order by orderid) from "
                                   "tasks_summary where taskid = " + num(task)),
                      num(o1) + ":6 " + num(o2) + ":0 " + num(o3) + ":0");
            station.exec("rollback");
        } else {
            setKey("USE_SERVER_ALLOCATION", "0");
            type = readType(false, 0);
            TCAllocationRun r(*core, *query, type, task);
            ASSERT_EQ(r.StartupRefusal(), QString());
            r.ReadOrders();
            int done = 0;
            TAllocationRunEvents events;
            events.OrderDone = [&] {
                if (++done == 1)
                    testdb::exec(change);
            };
            r.Run(events);
            EXPECT_EQ(inRun(given), num(hus[0]));
            EXPECT_EQ(r.Rows()[0].Allocated, 6);
            EXPECT_EQ(r.Rows()[1].Allocated + r.Rows()[2].Allocated, 0);
            RollbackQuietly(*query);
        }
        testdb::exec(restore);
    }
}

// Between two orders another run allocates the line the routine kept for the second, which
// needs only part of it: the split take is refused it.
TEST_F(ServerAllocation, ALineAllocatedByAnotherRunAfterTheSearchIsNotSplit)
{
    plainType();
    const std::vector<int> hus = numberedHUs(srcBin1, 2, 6);
    testdb::exec("update huline set unitqty = 10 where huid = " + num(hus[1]));
    const int o1 = order({{productA, 6}}), o2 = order({{productA, 4}});
    const int task = reserve({o1, o2});
    Station station;
    serverRunWithChangeAfterFirstOrder(station, task, hus[0],
                                       "update huline set statusid = 1100 where huid = " + num(hus[1]));
    EXPECT_EQ(station.exec("select string_agg(statusid || '/' || unitqty || '/' || coalesce(orderlineid, 0), ' ') "
                           "from huline where huid = " + num(hus[1])),
              "1100/10/0");
    EXPECT_EQ(station.exec("select string_agg(orderid || ':' || orderallocated, ' ' order by orderid) from "
                           "tasks_summary where taskid = " + num(task)),
              num(o1) + ":6 " + num(o2) + ":0");
    station.exec("rollback");
    testdb::exec("update huline set statusid = 1070 where huid = " + num(hus[1]));
}

// Another workstation routes an HU whose other line this run takes, and commits while the
// server routine waits to route it: the routine keeps that route and carries on.
TEST_F(ServerAllocation, AnHURoutedMeanwhileByAnotherWorkstationKeepsItsRoute)
{
    plainType();
    const int shared = hu(HUSpec{srcBin1, 1, 0, {}, std::nullopt, 0, 1053, "SV" + num(typeId) + "-R"});
    const int theirs = line(shared, itemA, 6);
    const int mine = line(shared, itemA, 6);
    const int o = order({{productA, 6}});
    const int task = reserve({o});
    Station other;
    other.exec("begin");
    other.exec("update huline set statusid = 1100 where hulineid = " + num(theirs));
    const std::string route = other.exec(
        "insert into huroute (routeid, routeno, routetypeid, huid, buildingid, areaid, createuid) select "
        "nextval('gen_routeid'), nextval('gen_routeno'), 200, " + num(shared) + ", buildingid, areaid, 9 from areas "
        "where areaid = " + num(target) + " returning routeid");
    other.exec("update huheader set routeid = " + route + " where huid = " + num(shared));
    Station station;
    station.exec("begin");
    station.send("call alloc_task(" + num(task) + ", false, 0)");
    EXPECT_TRUE(station.waitsOnAnother());
    other.exec("commit");
    EXPECT_EQ(station.collect(), "");
    EXPECT_EQ(station.exec("select coalesce(lasterror, '') from tasks where taskid = " + num(task)), "");
    EXPECT_EQ(station.exec("select h.statusid || '/' || ol.orderid from huline h join orderline ol on ol.orderlineid = "
                           "h.orderlineid where h.hulineid = " + num(mine)),
              "1100/" + num(o));
    EXPECT_EQ(station.exec("select statusid from orderheader where orderid = " + num(o)), "1410");
    EXPECT_EQ(station.exec("select routeid || '/' || (select count(*) from huroute where huid = " + num(shared)
                           + ") from huheader where huid = " + num(shared)),
              route + "/1");
    station.exec("rollback");
}

// The same on the client path: the run waits on the HU while it routes it, the other
// workstation commits, and the run keeps that route and carries on.
TEST_F(ServerAllocation, OnTheClientPathAnHURoutedMeanwhileKeepsItsRouteToo)
{
    plainType();
    const int shared = hu(HUSpec{srcBin1, 1, 0, {}, std::nullopt, 0, 1053, "SV" + num(typeId) + "-C"});
    const int theirs = line(shared, itemA, 6);
    const int mine = line(shared, itemA, 6);
    const int o = order({{productA, 6}});
    const int task = reserve({o});
    Station other;
    other.exec("begin");
    other.exec("update huline set statusid = 1100 where hulineid = " + num(theirs));
    const std::string route = other.exec(
        "insert into huroute (routeid, routeno, routetypeid, huid, buildingid, areaid, createuid) select "
        "nextval('gen_routeid'), nextval('gen_routeno'), 200, " + num(shared) + ", buildingid, areaid, 9 from areas "
        "where areaid = " + num(target) + " returning routeid");
    other.exec("update huheader set routeid = " + route + " where huid = " + num(shared));
    const std::string runPid = inRun("select pg_backend_pid()");
    bool waited = false;
    std::thread commitWhenWaiting([&] {
        Station watcher;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!waited && std::chrono::steady_clock::now() < until) {
            waited = watcher.exec("select cardinality(pg_blocking_pids(" + runPid + ")) > 0") == "t";
            QThread::msleep(5);
        }
        other.exec("commit");
    });
    std::string runError;
    try {
        run(task, false);
    } catch (const std::exception &e) {
        runError = ExceptionText(e).toStdString();
    }
    commitWhenWaiting.join();
    EXPECT_TRUE(waited);
    EXPECT_EQ(runError, "");
    EXPECT_EQ(inRun("select h.statusid || '/' || ol.orderid from huline h join orderline ol on ol.orderlineid = "
                    "h.orderlineid where h.hulineid = " + num(mine)),
              "1100/" + num(o));
    EXPECT_EQ(inRun("select statusid from orderheader where orderid = " + num(o)), "1410");
    EXPECT_EQ(inRun("select routeid || '/' || (select count(*) from huroute where huid = " + num(shared)
                    + ") from huheader where huid = " + num(shared)),
              route + "/1");
    RollbackQuietly(*query);
}

TEST_F(ServerAllocation, AMissingTypeLeavesItsErrorAndRollbackStillEndsCleanly)
{
    line(hu(srcBin2), itemA, 10);
    const int o = order({{productA, 4}});
    const int task = reserve({o});
    setKey("USE_SERVER_ALLOCATION", "1");
    type = readType(false, 0);
    testdb::exec("update tasks set allocatetypeid = -5 where taskid = " + num(task));
    TCAllocationRun r(*core, *query, type, task);
    r.ReadOrders();
    try {
        r.Run();
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("The allocation type -5 of task %1 does not exist.").arg(task));
    }
    EXPECT_TRUE(dm->dbMain().InTransaction());
    RollbackQuietly(*query);
    EXPECT_FALSE(dm->dbMain().InTransaction());
    EXPECT_EQ(testdb::scalar("select statusid from orderheader where orderid = " + num(o)), "1400");
}

} // namespace server_allocation_test
