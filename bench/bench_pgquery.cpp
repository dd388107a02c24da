// Opens 100,000 rows x 10 columns and reads every value typed, through TPgQuery
// (FieldByName per value, as screens do) and with bare libpq calls producing the same Qt
// values, the two back to back in each repetition; then many one-row statements through
// the query layer and through libpq's own blocking wait, near and over a 2 ms relay, the
// same way in pairs.
// Prints the ratios at the end.
//
// Run by scripts/bench, or by hand against a server: ZARN5_TEST_PG="host=... port=... user=..." bench_pgquery
#include "benchdb.h"
#include "benchmedians.h"
#include "benchpair.h"
#include "benchrelay.h"

#include <benchmark/benchmark.h>

#include "platform/db/pgquery.h"
#include "testdb.h"

#include <libpq-fe.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QString>

#include <charconv>
#include <cmath>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <vector>

namespace {

const char *const kSelect =
    "select id, qty, big, price, weight, code, descr, created, active, ref from bench_rows";

void createRows()
{
    static bool done = false;
    if (done)
        return;
    testdb::exec(
        "drop table if exists bench_rows; "
        "create table bench_rows (id int primary key, qty int, big bigint, price numeric(12,2), "
        "weight float8, code varchar(20), descr text, created timestamp, active boolean, ref int); "
        "insert into bench_rows select g, g % 1000, g::bigint * 100000, (g % 10000) / 100.0, g / 7.0, "
        "'SKU' || g, 'Item number ' || g || ' of the test range', "
        "timestamp '2024-01-01' + g * interval '1 minute 7.5 seconds', g % 3 = 0, "
        "case when g % 5 = 0 then null else g end from generate_series(1, 100000) g; "
        "analyze bench_rows");
    done = true;
}

struct Sums
{
    qint64 ints = 0;
    double floats = 0;
    qint64 chars = 0;
    qint64 msecs = 0;
};


Sums ReadThroughLayer(TPgQuery &q, bool withDates)
{
    Sums s;
    q.Close();
    q.Open();
    while (!q.Eof()) {
        s.ints += q.FieldByName("ID").AsInteger();
        s.ints += q.FieldByName("QTY").AsInteger();
        s.ints += q.FieldByName("BIG").AsLargeInt();
        s.floats += q.FieldByName("PRICE").AsFloat();
        s.floats += q.FieldByName("WEIGHT").AsFloat();
        s.chars += q.FieldByName("CODE").AsString().size();
        s.chars += q.FieldByName("DESCR").AsString().size();
        if (withDates)
            s.msecs += q.FieldByName("CREATED").AsDateTime().time().msec();
        s.ints += q.FieldByName("ACTIVE").AsBoolean();
        TField &ref = q.FieldByName("REF");
        s.ints += ref.IsNull() ? 0 : ref.AsInteger();
        q.Next();
    }
    return s;
}

int toInt(const PGresult *r, int row, int col)
{
    const char *p = PQgetvalue(r, row, col);
    int v = 0;
    std::from_chars(p, p + PQgetlength(r, row, col), v);
    return v;
}

double toDouble(const PGresult *r, int row, int col)
{
    const char *p = PQgetvalue(r, row, col);
    double v = 0;
    std::from_chars(p, p + PQgetlength(r, row, col), v);
    return v;
}

// "2024-01-01 00:01:07.5" -> local date-time, the least a caller would do by hand.
QDateTime toDateTime(const char *p)
{
    auto num = [&](int n) {
        int v = 0;
        while (n-- && *p >= '0' && *p <= '9')
            v = v * 10 + (*p++ - '0');
        return v;
    };
    const int y = num(4);
    ++p;
    const int mo = num(2);
    ++p;
    const int d = num(2);
    ++p;
    const int h = num(2);
    ++p;
    const int mi = num(2);
    ++p;
    const int sec = num(2);
    int ms = 0;
    if (*p == '.') {
        ++p;
        int scale = 100;
        while (*p >= '0' && *p <= '9') {
            ms += (*p++ - '0') * scale;
            scale /= 10;
        }
    }
    return QDateTime(QDate(y, mo, d), QTime(h, mi, sec, ms));
}

Sums ReadBare(PGconn *c, bool withDates)
{
    Sums s;
    PGresult *r = PQexec(c, kSelect);
    const int id = PQfnumber(r, "id"), qty = PQfnumber(r, "qty"), big = PQfnumber(r, "big"),
              price = PQfnumber(r, "price"), weight = PQfnumber(r, "weight"), code = PQfnumber(r, "code"),
              descr = PQfnumber(r, "descr"), created = PQfnumber(r, "created"),
              active = PQfnumber(r, "active"), ref = PQfnumber(r, "ref");
    const int rows = PQntuples(r);
    for (int i = 0; i < rows; ++i) {
        s.ints += toInt(r, i, id);
        s.ints += toInt(r, i, qty);
        qint64 b = 0;
        const char *bp = PQgetvalue(r, i, big);
        std::from_chars(bp, bp + PQgetlength(r, i, big), b);
        s.ints += b;
        s.floats += toDouble(r, i, price);
        s.floats += toDouble(r, i, weight);
        s.chars += QString::fromUtf8(PQgetvalue(r, i, code), PQgetlength(r, i, code)).size();
        s.chars += QString::fromUtf8(PQgetvalue(r, i, descr), PQgetlength(r, i, descr)).size();
        if (withDates)
            s.msecs += toDateTime(PQgetvalue(r, i, created)).time().msec();
        s.ints += PQgetvalue(r, i, active)[0] == 't';
        s.ints += PQgetisnull(r, i, ref) ? 0 : toInt(r, i, ref);
    }
    PQclear(r);
    return s;
}

// Each repetition is a pair: the same reads through the layer and bare, back to back,
// which goes first alternating, each side's CPU and wall time taken on its own. The
// goal is the median of the per-pair ratios, so a busy phase of the machine falls on
// both sides of a pair; separate medians of the two could come from different phases.
constexpr int kReadsPerSide = 3;

void BM_ReadPair(benchmark::State &state)
{
    createRows();
    const bool withDates = state.range(0) != 0;
    static std::map<bool, int> turns;
    TPgConnection db;
    ConfigureBenchConnection(db);
    db.Open();
    TPgQuery q(&db, nullptr);
    q.SetSQL(QString::fromLatin1(kSelect));
    PGconn *c = PQconnectdb(testdb::conninfo().c_str());
    if (PQstatus(c) != CONNECTION_OK)
        throw std::runtime_error(PQerrorMessage(c));
    for (auto _ : state) {
        const TPairSides p = MeasurePair(
            turns[withDates]++ % 2 == 1,
            [&] {
                for (int i = 0; i < kReadsPerSide; ++i)
                    benchmark::DoNotOptimize(ReadThroughLayer(q, withDates));
            },
            [&] {
                for (int i = 0; i < kReadsPerSide; ++i)
                    benchmark::DoNotOptimize(ReadBare(c, withDates));
            });
        ReportPair(state, p, kReadsPerSide, 1e3, "ms");
    }
    q.Close();
    PQfinish(c);
    state.SetItemsProcessed(state.iterations() * 2 * kReadsPerSide * 100000);
}

// Many one-row statements, one at a time, as screens and services send them: through the
// query layer (whose wait for each answer is the connection's) and through libpq's own
// blocking PQexecPrepared, the same texts and values, as a pair in each repetition like
// the reads. Argument 1: through the 2 ms relay. What is compared is the client's CPU per
// statement: how much of a processor the wait and the layer take while the server works.
constexpr int kStatements = 6000;
constexpr int kStatementsFar = 600;
const char *const kOneRow = "select code, qty from bench_rows where id = $1";

void BM_StatementsPair(benchmark::State &state)
{
    createRows();
    const bool far = state.range(0) == 1;
    const int n = far ? kStatementsFar : kStatements;
    static std::map<bool, int> turns;
    TPgConnection db;
    ConfigureBenchConnection(db);
    std::string info = testdb::conninfo();
    if (far) {
        db.SetServer(QStringLiteral("127.0.0.1"));
        db.SetPort(Relay().Port());
        info += " host=127.0.0.1 port=" + std::to_string(Relay().Port());
    }
    db.Open();
    TPgQuery q(&db, nullptr);
    q.SetSQL(QStringLiteral("select code, qty from bench_rows where id = :ID"));
    q.SetServerPrepared(true);
    PGconn *c = PQconnectdb(info.c_str());
    if (PQstatus(c) != CONNECTION_OK)
        throw std::runtime_error(PQerrorMessage(c));
    PQclear(PQprepare(c, "one_row", kOneRow, 1, nullptr));
    for (auto _ : state) {
        const TPairSides p = MeasurePair(
            turns[far]++ % 2 == 1,
            [&] {
                qint64 sum = 0;
                for (int i = 1; i <= n; ++i) {
                    q.ParamByName("ID").SetAsInteger(i);
                    q.Execute();
                    sum += q.Fields(0).AsString().size() + q.Fields(1).AsInteger();
                    q.Close();
                }
                benchmark::DoNotOptimize(sum);
            },
            [&] {
                qint64 sum = 0;
                for (int i = 1; i <= n; ++i) {
                    const QByteArray id = QByteArray::number(i);
                    const char *values[] = {id.constData()};
                    PGresult *r = PQexecPrepared(c, "one_row", 1, values, nullptr, nullptr, 0);
                    sum += QString::fromUtf8(PQgetvalue(r, 0, 0), PQgetlength(r, 0, 0)).size() + toInt(r, 0, 1);
                    PQclear(r);
                }
                benchmark::DoNotOptimize(sum);
            });
        ReportPair(state, p, n, 1e6, "us");
    }
    PQfinish(c);
}

// Fixed counts per repetition: the library would otherwise run each to half a second of
// CPU, which over the relay (where a statement's CPU is a small part of its time) is
// several seconds a repetition.
BENCHMARK(BM_StatementsPair)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(15)->ReportAggregatesOnly(true);
BENCHMARK(BM_ReadPair)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(31)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Interleaved repetitions, so a busy moment of the machine hits both sides alike.
    InitializeInterleaved(argc, argv);
    TMedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The layer's own work is what counts: the goal is held on CPU time, the real time is
    // shown beside it.
    // The layer's own goal is 1.3; with the date-time column it is 1.15.
    const struct {
        const char *arg;
        const char *label;
        double limit;
    } pairs[] = {{"1", "10 columns incl. date-time", 1.15}, {"0", "9 columns without the date-time", 1.3}};
    std::vector<TBenchGoal> goals;
    auto counter = [&](const std::string &bench, const char *name) { return reporter.Counter(bench, name); };
    for (const auto &p : pairs) {
        const std::string bench = std::string("BM_ReadPair/") + p.arg;
        const std::string name = std::string("TPgQuery / bare libpq, ") + p.label;
        reporter.Figure(name + ", CPU", counter(bench, "cpu_ratio"));
        reporter.Figure(name + ", real", counter(bench, "real_ratio"));
        reporter.Figure(name + ", layer CPU ms per read", counter(bench, "layer_cpu_ms"));
        reporter.Figure(name + ", bare libpq CPU ms per read", counter(bench, "bare_cpu_ms"));
        goals.push_back({name + ", CPU", TGoalCompare::AtMost, p.limit});
    }
    // The wait: the layer's CPU per one-row statement against libpq's blocking wait, near
    // and far. A wait that spun would show here as CPU the bare side does not spend.
    for (const auto &[arg, label] : {std::pair<std::string, std::string>{"0", "loopback"},
                                     std::pair<std::string, std::string>{"1", "the 2 ms relay"}}) {
        const std::string bench = "BM_StatementsPair/" + arg;
        const std::string name = "one-row statements, layer / PQexec, CPU, " + label;
        reporter.Figure(name, counter(bench, "cpu_ratio"));
        reporter.Figure("one-row statements, layer / PQexec, real, " + label, counter(bench, "real_ratio"));
        reporter.Figure("one-row statement, layer, client CPU us, " + label, counter(bench, "layer_cpu_us"));
        reporter.Figure("one-row statement, PQexec, client CPU us, " + label, counter(bench, "bare_cpu_us"));
        reporter.Figure("one-row statement, layer, wall us, " + label, counter(bench, "layer_real_us"));
        goals.push_back({name, TGoalCompare::AtMost, 1.5});
    }
    const int status = reporter.Finish("bench_pgquery", goals);
    benchmark::Shutdown();
    return status;
}
