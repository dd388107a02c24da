/*
 * Lets eight threads, each with its own database connection, allocate from the same sixty units
 * and checks that no unit is given twice or lost. A round creates fresh orders, starts the
 * threads, holds them at a start line between run and commit, joins them, checks the tables and
 * puts the stock back for the next round. A station that fails is counted and does not fail the
 * test by itself. Both tests share these rounds; the second first stores the rules and switches
 * the server routine on, which has to happen before the rounds begin.
 */
#include "stockfixture.h"

#include "testhelpers.h"

#include "orders/allocation/uAllocateType.h"
#include "orders/allocation/uAllocationCommit.h"
#include "orders/allocation/uAllocationRun.h"
#include "orders/records/uOrderStock.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace hot_product_test {

using stockfixture::join;
using stockfixture::scalarInt;

// Where the stations wait for each other before they commit. Not for ever: a run sets its
// own lock timeout (minutes), so a station whose run waits on rows another station holds
// cannot arrive until that one commits, and a station that waited the limit goes on.
class TStartLine
{
public:
    explicit TStartLine(int stations) : FWaiting(stations) {}
    // Counts a station that failed without making it wait, so the others are not held up until the
    // limit. A station may be counted once only: a second count would release the rest before all
    // had arrived.
    void ArriveAndDrop()
    {
        const std::lock_guard<std::mutex> lock(FMutex);
        if (--FWaiting == 0)
            FAll.notify_all();
    }
    void ArriveAndWait()
    {
        std::unique_lock<std::mutex> lock(FMutex);
        if (--FWaiting == 0) {
            FAll.notify_all();
            return;
        }
        // The predicate is tested under the mutex before sleeping and after each wake-up, so a
        // spurious wake-up does not end the wait. False comes back only when five seconds have
        // passed and a station is still missing.
        if (!FAll.wait_for(lock, std::chrono::seconds(5), [this] { return FWaiting == 0; }))
            FWentOn = true;
    }
    // A station went on before every other had arrived.
    bool WentOn()
    {
        const std::lock_guard<std::mutex> lock(FMutex);
        return FWentOn;
    }

private:
    std::mutex FMutex;
    std::condition_variable FAll;
    // This count and FWentOn are read and changed only with FMutex held.
    int FWaiting;
    bool FWentOn = false;
};

// Eight workstations allocate their own orders of one product whose stock covers about
// half of what they ask for, and commit at the same moment.
class HotProduct : public stockfixture::StockFixture
{
protected:
    static constexpr int kStations = 8;
    static constexpr int kOrdersEach = 3;
    static constexpr int kLineQty = 5;

    void SetUp() override
    {
        StockFixture::SetUp();
        setKey("PREVENT_ALLOC_MODE", "1480");
        setKey("ALLOC_USE_ENHANCED", "0");
        setKey("USE_SERVER_ALLOCATION", "0");
        setKey("ALLOCATE_SANITY", "1");
        b = building();
        source = area(b);
        target = area(b);
        sourceBins = {bin(source), bin(source), bin(source)};
        targetBin = bin(target);
        itemA = item("HOT");
        customer = scalarInt("select customerid from items where itemid = " + num(itemA));
        product = scalarInt("select productid from items where itemid = " + num(itemA));
        // The target area is a source as well, because stockUp puts half of the HUs there.
        type.SourceAreaIDList = QString::number(source) + u',' + QString::number(target);
        type.SourceHUTypeIDList = QStringLiteral("1");
        type.TargetAreaIDList = {QString::number(target)};
        type.NoTargetRoute = true;
        type.PartialHUFirst = true;
        // All stations sort the same stock by the same rule, so they reach for the same lines
        // first and compete for them.
        type.StockOrderBy = QStringLiteral("hl.TaskID NULLS last, hl.UnitQty");
    }

    void TearDown() override
    {
        // Tasks go before the allocate type, since their rows name it when the server routine was
        // used.
        testdb::exec("delete from tasks_summaryline where taskid in (" + join(tasks) + ");"
                     "delete from tasks_summary where taskid in (" + join(tasks) + ");"
                     "delete from tasks where taskid in (" + join(tasks) + ")");
        if (typeId)
            testdb::exec("delete from allocatetypes_invorder where allocatetypeid = " + num(typeId)
                         + "; delete from allocatetypes where allocatetypeid = " + num(typeId));
        StockFixture::TearDown();
    }

    // The same rules stored, for the server routine, which reads them from the task.
    void overTheServer()
    {
        // SetUp has set this key to 0, so the call has to come after it. The non-zero typeId also
        // makes each station store a tasks row and TearDown delete the type.
        setKey("USE_SERVER_ALLOCATION", "1");
        typeId = scalarInt("insert into allocatetypes (allocatetypedesc, sourceareaidlist, sourcehutypeidlist, "
                           "targetareaidlist, notargetroute) values ('Hot', '" + num(source) + "," + num(target)
                           + "', '1', '" + num(target) + "', 1) returning allocatetypeid");
        // The two parameters, in the order of sortindex, match PartialHUFirst and the sort by
        // hl.UnitQty in type.
        testdb::exec("insert into allocatetypes_invorder (allocatetypeid, parametername, parametervalue, sortindex, "
                     "activeind) values (" + num(typeId) + ", 'Partial HU', 'Enabled', 1, 1), (" + num(typeId)
                     + ", 'Stock quantity', 'Smallest first', 2, 1)");
    }

    void rounds();

    // Units of the product in HUs of the given sizes, half of the HUs in the target area.
    void stockUp()
    {
        int n = 0;
        // The increment is complete before a branch is chosen, so sourceBins is indexed with the
        // new n: the 3 units go to source bin 1, the 7 to the target bin, the 4 to source bin 0.
        // The source area ends with 35 units and the target with 25, 60 together.
        for (int qty : {3, 7, 4, 6, 8, 2, 5, 5, 9, 1, 6, 4})
            line(hu(n++ % 2 ? targetBin : sourceBins[n % 3]), itemA, qty);
    }

    int order()
    {
        const int o = scalarInt("insert into orderheader (orderid, orderno, statusid) values (nextval('gen_orderid'), "
                                "'HOT' || currval('gen_orderid'), 1400) returning orderid");
        m_orders.push_back(o);
        // The whole quantity starts in qtynw. Units given move to other columns, and rounds()
        // checks that the columns still add up to qtyordered.
        testdb::exec("insert into orderline (orderlineid, orderid, customerid, productid, qtyordered, qtynw) values "
                     "(nextval('gen_orderlineid'), " + num(o) + ", " + num(customer) + ", " + num(product) + ", "
                     + num(kLineQty) + ", " + num(kLineQty) + ")");
        return o;
    }

    TAllocateType type;
    int typeId = 0;
    int b = 0, source = 0, target = 0, targetBin = 0, itemA = 0, customer = 0, product = 0;
    std::vector<int> sourceBins, tasks;
};

void HotProduct::rounds()
{
    stockUp();
    // Built after stockUp has filled m_hus. It sums by HU, whatever status or order a line has, so
    // splitting a line within its HU leaves the result at 60.
    const std::string units = "select coalesce(sum(unitqty), 0) from huline where huid in (" + join(m_hus) + ")";
    const int stock = scalarInt(units);
    int failedRuns = 0;
    // Has to end above 20 * 60 / 2 = 600; at most 1200 can go out in twenty rounds.
    int givenInAll = 0;
    int roundsNotTogether = 0;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        std::vector<QList<int>> orders(kStations);
        // Eight stations with three orders of 5 units ask for 120, twice the stock.
        for (auto &own : orders)
            for (int i = 0; i < kOrdersEach; ++i)
                own << order();
        TStartLine ready(kStations);
        // Sized before the threads start. Each thread writes only its own element and the main
        // thread reads after the joins, so no lock is needed.
        std::vector<QString> failures(kStations);
        std::vector<int> taskOf(kStations);
        std::vector<std::thread> stations;
        // The station number is copied because the loop changes it; the rest is captured by
        // reference and outlives the threads, which are joined within the round.
        for (int s = 0; s < kStations; ++s)
            stations.emplace_back([&, s] {
                TPgConnection connection;
                ConfigureTestConnection(connection);
                bool arrived = false;
                failures[s] = failureOf([&] {
                    connection.Open();
                    TCore station(&connection);
                    station.User().FUID = kUser + 1 + s;
                    TPgQuery q(&connection, nullptr);
                    // Waits outside the run (the reservation, the commit) end as refused.
                    RunSQL(q, QStringLiteral("set lock_timeout = '3s'"), {});
                    TCOrderStock reservation(station, q);
                    const int task = reservation.NewTaskID();
                    // Kept at once, so TearDown can delete the task's rows even if the reservation
                    // or the run throws.
                    taskOf[s] = task;
                    reservation.ReserveOrderLines(task, orders[s]);
                    if (typeId)
                        RunSQL(q, QStringLiteral("insert into tasks (taskid, tasktypeid, allocatetypeid, createuid) "
                                                 "values (:T, 1, :TYPE, :UID)"),
                               {{QStringLiteral("T"), task}, {QStringLiteral("TYPE"), typeId},
                                {QStringLiteral("UID"), kUser + 1 + s}});
                    TCAllocationRun run(station, q, type, task);
                    try {
                        run.StartupRefusal();
                        run.ReadOrders();
                        run.Run();
                    } catch (...) {
                        // Set before the count, so the check after failureOf does not count this
                        // station a second time.
                        arrived = true;
                        ready.ArriveAndDrop();
                        TCAllocationCommit(station, q, type, task).Close();
                        throw;
                    }
                    arrived = true;
                    ready.ArriveAndWait();
                    TCAllocationCommit commit(station, q, type, task);
                    // Another outcome becomes an exception, which fills failures[s] and puts the
                    // station among the failed runs.
                    if (commit.Commit() != TCommitOutcome::Committed) {
                        commit.Close();
                        throw Exception(QStringLiteral("inconsistent"));
                    }
                    commit.Close();
                });
                // Covers a station that failed before its run, for example while opening the
                // connection or waiting for a lock in the reservation.
                if (!arrived)
                    ready.ArriveAndDrop();
            });
        for (std::thread &t : stations)
            t.join();
        if (ready.WentOn())
            ++roundsNotTogether;
        for (int s = 0; s < kStations; ++s) {
            tasks.push_back(taskOf[s]);
            if (!failures[s].isEmpty())
                ++failedRuns;
        }
        const std::string lines = "select orderlineid from orderline where orderid in (" + join(m_orders) + ")";
        EXPECT_EQ(scalarInt(units), stock);
        // Of the 120 units asked for, at most 60 can be given; a higher sum would mean that the
        // same units were booked for two lines.
        const int given = scalarInt("select coalesce(sum(qtyal + qtypr + qtypd), 0) from orderline where orderid in ("
                                    + join(m_orders) + ")");
        EXPECT_LE(given, stock);
        givenInAll += given;
        // Each line's stock stands in its columns, and its columns add up to what it asked.
        EXPECT_EQ(scalarInt("select count(*) from orderline ol where ol.orderid in (" + join(m_orders) + ") and "
                            "(ol.qtyal <> (select coalesce(sum(unitqty), 0) from huline where orderlineid = "
                            "ol.orderlineid and statusid = 1100) or ol.qtypr <> (select coalesce(sum(unitqty), 0) "
                            "from huline where orderlineid = ol.orderlineid and statusid = 1105) or "
                            "ol.qtynw + ol.qtyal + ol.qtypr + ol.qtypd <> ol.qtyordered)"),
                  0);
        EXPECT_EQ(scalarInt("select count(*) from huline where orderlineid is not null and orderlineid not in ("
                            + lines + ") and huid in (" + join(m_hus) + ")"),
                  0);
        // Back to the start for the next round: the stock freed, the orders gone.
        testdb::exec("update huline set statusid = 1070, orderlineid = null, taskid = null where huid in ("
                     + join(m_hus) + ")");
        testdb::exec("delete from orderline where orderid in (" + join(m_orders) + ");"
                     "delete from orderheader where orderid in (" + join(m_orders) + ")");
        // The checks find their orders through this list, so it is emptied to let the next round
        // see only its own 24.
        m_orders.clear();
    }
    // Most of the stock went out although every station wanted it; over all rounds, since one
    // round on a busy machine can see its stations keep out of each other's way more than usual.
    EXPECT_GT(givenInAll, 20 * stock / 2);
    std::cout << "[ hot product ] runs ended by a database error (counted as rolled back): " << failedRuns
              << " of " << 20 * kStations << "; rounds whose stations did not all commit together: "
              << roundsNotTogether << " of 20" << std::endl;
}

TEST_F(HotProduct, StockIsNeverGivenTwiceAndUnitsAreKept)
{
    rounds();
}

TEST_F(HotProduct, OverTheServerRoutineToo)
{
    overTheServer();
    rounds();
}

} // namespace hot_product_test
