// The client unit path of the allocation run on 10,000 order lines (2,500 orders of
// four lines) over 50,000 HU lines of 500 products, half of the stock in the target
// area and half in a source area (taken stock there is routed): order lines allocated
// per second and server round trips per allocated line, without and with the rollback
// of short orders, and the server routine on the same rules; the client unit path and
// the server routine once more through a relay of the benchmark's own that holds every
// chunk 1 ms each way (a workstation 2 ms a round trip from its site's server). Then the
// scaled share-out of 20,000 units over 2,000 lines, the production ordering against the
// literal rule.
//
// Run by hand against a server: ZARN5_TEST_PG="host=... port=... user=..." bench_orders
#include "benchdb.h"
#include "benchmedians.h"

#include <benchmark/benchmark.h>

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "orders/allocation/uAllocateType.h"
#include "orders/allocation/uAllocationRun.h"
#include "orders/allocation/uScaleShare.h"
#include "orders/records/uOrderStock.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "testdb.h"

#include <QCoreApplication>
#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kOrders = 2500;
constexpr int kLinesPerOrder = 4;

void createSite()
{
    static bool done = false;
    if (done)
        return;
    testdb::exec(
        "insert into clients (clientid, clientno, clientname, clientdesc) values (97001, 'BOC', 'Bench', 'Bench');"
        "insert into customers (customerid, clientid, customerno, customerdesc) values (97001, 97001, 'BOK', 'Bench');"
        "insert into buildings (buildingid, buildingno) values (97001, 'BOB');"
        "insert into areas (areaid, areano, buildingid) values (97001, 'BOSRC', 97001), (97002, 'BOTGT', 97001);"
        "insert into bins (binid, binno, areaid) select 970000 + g, 'BOBIN' || g, case when g <= 100 then 97001 "
        "else 97002 end from generate_series(1, 200) g;"
        "insert into productmaster (productid, skuno, styleno) select 970000 + g, 'BOSKU' || g, 'BOS' from "
        "generate_series(1, 500) g;"
        "insert into items (itemid, productid, customerid) select 970000 + g, 970000 + g, 97001 from "
        "generate_series(1, 500) g;"
        "insert into huheader (huid, huno, hutypeid, binid, statusid) select 9700000 + g, 'BOHU' || g, 1, "
        "970001 + g % 200, 1053 from generate_series(1, 50000) g;"
        "insert into huline (hulineid, huid, itemid, unitqty, statusid) select 9700000 + g, 9700000 + g, "
        "970001 + g % 500, 10, 1070 from generate_series(1, 50000) g;"
        "insert into orderheader (orderid, orderno, statusid) select 970000 + g, 'BOO' || g, 1400 from "
        "generate_series(1, 2500) g;"
        "insert into orderline (orderlineid, orderid, customerid, productid, qtyordered, qtynw) select 9700000 + g, "
        "970001 + (g - 1) / 4, 97001, 970001 + g % 500, 5, 5 from generate_series(1, 10000) g;"
        "insert into systemkeys (key_name, key_type, key_value) values ('PREVENT_ALLOC_MODE', 'General', '1480') "
        "on conflict do nothing;"
        // The same rules as a stored type, for the server routine.
        "insert into allocatetypes (allocatetypeid, allocatetypedesc, sourceareaidlist, sourcehutypeidlist, "
        "targetareaidlist, targetareaonly) values (97001, 'Bench', '97001,97002', '1', '97002', 1);"
        "insert into allocatetypes_invorder (allocatetypeid, parametername, parametervalue, sortindex, activeind) "
        "values (97001, 'Partial HU', 'Enabled', 1, 1), (97001, 'Bin number', 'Sorted ascending', 2, 1);"
        "analyze");
    done = true;
}


// A TCP relay on the loopback to the benchmark's server that delivers every chunk it
// reads 1 ms later, each way: a link of 2 ms a round trip, with no limit on what is in
// flight.
class TDelayRelay
{
public:
    explicit TDelayRelay(int serverPort, std::chrono::microseconds delay) : FServerPort(serverPort), FDelay(delay)
    {
        FListen = ::socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        ::setsockopt(FListen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        if (::bind(FListen, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(FListen, 16) != 0)
            std::abort();
        socklen_t len = sizeof a;
        ::getsockname(FListen, reinterpret_cast<sockaddr *>(&a), &len);
        FPort = ntohs(a.sin_port);
        FAccept = std::thread([this] { AcceptLoop(); });
    }
    ~TDelayRelay()
    {
        FStop = true;
        ::shutdown(FListen, SHUT_RDWR);
        ::close(FListen);
        FAccept.join();
        // Connections still open end here, so no relay thread waits for ever.
        for (int socket : FSockets)
            ::shutdown(socket, SHUT_RDWR);
        for (auto &t : FThreads)
            t.join();
        for (int socket : FSockets)
            ::close(socket);
    }
    int Port() const { return FPort; }

private:
    struct TChunk
    {
        std::chrono::steady_clock::time_point Due;
        std::string Bytes;
    };
    // One direction of one connection: read, and hand over what was read when it is due.
    struct TPipe
    {
        std::mutex Lock;
        std::condition_variable Ready;
        std::deque<TChunk> Chunks;
        bool Closed = false;
    };

    static int ConnectTo(int port)
    {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(uint16_t(port));
        if (::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
            ::close(s);
            return -1;
        }
        return s;
    }
    static void NoDelay(int s)
    {
        const int on = 1;
        ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }

    void AcceptLoop()
    {
        while (!FStop) {
            const int client = ::accept(FListen, nullptr, nullptr);
            if (client < 0)
                return;
            const int server = ConnectTo(FServerPort);
            if (server < 0) {
                ::close(client);
                continue;
            }
            NoDelay(client);
            NoDelay(server);
            FSockets.push_back(client);
            FSockets.push_back(server);
            auto up = std::make_shared<TPipe>(), down = std::make_shared<TPipe>();
            FThreads.emplace_back([this, client, server, up] { Read(client, *up); });
            FThreads.emplace_back([this, server, up] { Deliver(*up, server); });
            FThreads.emplace_back([this, server, client, down] { Read(server, *down); });
            FThreads.emplace_back([this, client, down] { Deliver(*down, client); });
        }
    }
    void Read(int from, TPipe &pipe)
    {
        std::string buffer(65536, '\0');
        for (;;) {
            const ssize_t n = ::recv(from, buffer.data(), buffer.size(), 0);
            std::lock_guard<std::mutex> guard(pipe.Lock);
            if (n <= 0) {
                pipe.Closed = true;
                pipe.Ready.notify_all();
                return;
            }
            pipe.Chunks.push_back({std::chrono::steady_clock::now() + FDelay, buffer.substr(0, size_t(n))});
            pipe.Ready.notify_all();
        }
    }
    void Deliver(TPipe &pipe, int to)
    {
        for (;;) {
            TChunk chunk;
            {
                std::unique_lock<std::mutex> guard(pipe.Lock);
                pipe.Ready.wait(guard, [&] { return !pipe.Chunks.empty() || pipe.Closed; });
                if (pipe.Chunks.empty()) {
                    ::shutdown(to, SHUT_WR);
                    return;
                }
                chunk = std::move(pipe.Chunks.front());
                pipe.Chunks.pop_front();
            }
            std::this_thread::sleep_until(chunk.Due);
            for (size_t sent = 0; sent < chunk.Bytes.size();) {
                const ssize_t n = ::send(to, chunk.Bytes.data() + sent, chunk.Bytes.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += size_t(n);
            }
        }
    }

    int FServerPort;
    std::chrono::microseconds FDelay;
    int FListen = -1;
    int FPort = 0;
    std::atomic<bool> FStop{false};
    std::thread FAccept;
    std::vector<std::thread> FThreads;
    std::vector<int> FSockets;
};

TDelayRelay &Relay()
{
    static TDelayRelay relay(QString::fromStdString(testdb::params().at("port")).toInt(), std::chrono::milliseconds(1));
    return relay;
}

TAllocateType BenchType(bool rollbackShort)
{
    TAllocateType t;
    t.AllocateTypeDesc = QStringLiteral("Bench");
    t.SourceAreaIDList = QStringLiteral("97001,97002");
    t.SourceHUTypeIDList = QStringLiteral("1");
    t.TargetAreaIDList = {QStringLiteral("97002")};
    t.TargetAreaOnly = true;
    t.PartialHUFirst = true;
    t.StockOrderBy = QStringLiteral("hl.TaskID NULLS last, bn.BinNo");
    t.RollbackShortOrders = rollbackShort;
    t.RollbackThreshold = 100;
    return t;
}

void UseServerPath(TPgQuery &q, bool on)
{
    RunSQL(q, QStringLiteral("delete from systemkeys where key_name = 'USE_SERVER_ALLOCATION'"));
    RunSQL(q, QStringLiteral("insert into systemkeys (key_name, key_type, key_value) values "
                             "('USE_SERVER_ALLOCATION', 'General', :V)"),
           {{QStringLiteral("V"), on ? QStringLiteral("1") : QStringLiteral("0")}});
}

// First argument 0: the client unit path; 1: the same with short orders rolled back; 2:
// the server routine on the client's rules (stored as type 97001). Second argument 1:
// through the 2 ms relay.
void BM_UnitPath(benchmark::State &state)
{
    createSite();
    TPgConnection db;
    ConfigureBenchConnection(db);
    if (state.range(1) == 1) {
        db.SetServer(QStringLiteral("127.0.0.1"));
        db.SetPort(Relay().Port());
    }
    db.Open();
    TCore core(&db);
    core.User().FUID = 7;
    TPgQuery q(&db, nullptr);
    const TAllocateType type = BenchType(state.range(0) == 1);
    QList<int> orders;
    for (int i = 1; i <= kOrders; ++i)
        orders << 970000 + i;
    double lines = 0, trips = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TCOrderStock reservation(core, q);
        const int task = reservation.NewTaskID();
        reservation.ReserveOrderLines(task, orders);
        UseServerPath(q, state.range(0) == 2);
        RunSQL(q, QStringLiteral("insert into tasks (taskid, tasktypeid, allocatetypeid, createuid) values "
                                 "(:T, 1, 97001, 7)"),
               {{QStringLiteral("T"), task}});
        TCAllocationRun run(core, q, type, task);
        run.StartupRefusal();
        const qint64 before = db.RoundTrips();
        state.ResumeTiming();
        run.ReadOrders();
        run.Run();
        state.PauseTiming();
        trips += double(db.RoundTrips() - before);
        lines += SelectInt(q, QStringLiteral("select count(*) from ORDERLINE where TASKID = %1 and "
                                             "coalesce(TASKQTYAL, 0) + coalesce(TASKQTYPR, 0) > 0")
                                  .arg(task));
        RollbackQuietly(q);
        RunSQL(q, QStringLiteral("update ORDERLINE set TASKID = null, ALLOCTIMEOUT = null where TASKID = %1").arg(task));
        // Every repetition starts from the same tables: the rolled-back run's dead rows
        // would otherwise pile up in the stock's indexes, and autovacuum would clear them
        // in the middle of whichever repetition came next.
        testdb::exec("vacuum huline, huheader, huroute, orderline, orderheader, tasks_summary, tasks_summaryline");
        state.ResumeTiming();
    }
    state.counters["lines_per_s"] = benchmark::Counter(lines, benchmark::Counter::kIsRate);
    state.counters["trips_per_line"] = lines > 0 ? trips / lines : 0;
}

QList<TShareLine> ShareLines(QList<int> &available)
{
    std::mt19937 random(2000);
    QList<TShareLine> lines;
    for (int i = 0; i < 2000; ++i)
        lines.append({int(random() % 20), 5 + int(random() % 20)});
    available.clear();
    for (int g = 0; g < 20; ++g)
        available.append(1000);
    return lines;
}

void BM_ShareOut(benchmark::State &state)
{
    QList<int> available;
    const QList<TShareLine> lines = ShareLines(available);
    for (auto _ : state)
        benchmark::DoNotOptimize(ShareOut(lines, available));
}

void BM_ShareOutReference(benchmark::State &state)
{
    QList<int> available;
    const QList<TShareLine> lines = ShareLines(available);
    for (auto _ : state)
        benchmark::DoNotOptimize(ShareOutReference(lines, available));
}

BENCHMARK(BM_UnitPath)->Args({0, 0})->Args({1, 0})->Args({2, 0})->Args({0, 1})->Args({2, 1})->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3)->UseRealTime()->ReportAggregatesOnly(true);
BENCHMARK(BM_ShareOut)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_ShareOutReference)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(1);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    InitializeInterleaved(argc, argv);
    TMedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::vector<TBenchGoal> goals;
    const struct
    {
        const char *key, *label;
    } runs[] = {{"0/0", "unit path"},
                {"1/0", "unit path, short orders rolled back"},
                {"2/0", "server path"},
                {"0/1", "unit path over the 2 ms link"},
                {"2/1", "server path over the 2 ms link"}};
    goals.push_back({"unit path, order lines per second", TGoalCompare::AtLeast, 2000});
    goals.push_back({"server path over the 2 ms link, order lines per second", TGoalCompare::AtLeast, 1000});
    goals.push_back({"server path / unit path over the 2 ms link", TGoalCompare::AtLeast, 5});
    goals.push_back({"server path / unit path over loopback", TGoalCompare::AtLeast, 1.0});
    auto linesPerSecond = [&](const std::string &key) -> double {
        const std::string name = "BM_UnitPath/" + key;
        if (!reporter.Has(name) || !reporter[name].Counters.count("lines_per_s"))
            return NAN;
        return reporter[name].Counters.at("lines_per_s");
    };
    for (const auto &run : runs) {
        const std::string key = std::string("BM_UnitPath/") + run.key;
        if (!reporter.Has(key))
            continue;
        const TBenchMedian &m = reporter[key];
        for (const auto &[counter, figure] : {std::pair<std::string, std::string>{"lines_per_s", "order lines per second"},
                                              std::pair<std::string, std::string>{"trips_per_line",
                                                                                  "round trips per allocated line"}}) {
            const auto found = m.Counters.find(counter);
            if (found != m.Counters.end())
                reporter.Figure(std::string(run.label) + ", " + figure, found->second);
        }
    }
    for (const auto &[link, label] : {std::pair<std::string, std::string>{"0", "loopback"},
                                      std::pair<std::string, std::string>{"1", "the 2 ms link"}}) {
        const double client = linesPerSecond("0/" + link), server = linesPerSecond("2/" + link);
        if (client > 0 && server > 0)
            reporter.Figure("server path / unit path over " + label, server / client);
    }
    if (reporter.Has("BM_ShareOut/"))
        reporter.Figure("share-out of 20,000 units over 2,000 lines, ms", reporter["BM_ShareOut/"].Seconds * 1000);
    if (reporter.Has("BM_ShareOutReference/"))
        reporter.Figure("the same by the literal rule, ms", reporter["BM_ShareOutReference/"].Seconds * 1000);
    const int status = reporter.Finish("bench_orders", goals);
    benchmark::Shutdown();
    return status;
}
