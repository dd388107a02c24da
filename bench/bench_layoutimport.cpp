// Imports a layout file sorted by building and area, of 1,000, of 10,000 and of 1,000
// lines again in each repetition, and prints the ratio of the time per line (the median
// of the repetitions'): it stays near 1 while the building and area are
// looked up only when they change. The bins exist before the timed runs, so every run
// updates the same rows.
//
// Run by scripts/bench, or by hand against a server: ZARN5_TEST_PG="host=... port=... user=..." bench_layoutimport
#include "benchdb.h"
#include "benchmedians.h"
#include "benchpair.h"

#include <benchmark/benchmark.h>

#include "core/business/uCore.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "testdb.h"

#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <map>

namespace {


QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

// 50 areas of one building; lines / 50 bins each, in file order.
QString layoutFile(int lines)
{
    static std::map<int, QString> made;
    if (made.count(lines))
        return made[lines];
    static bool building = false;
    if (!building) {
        testdb::exec("insert into buildings (buildingid, buildingno, buildingdesc) values (99001, 'BLI', 'Bench')");
        building = true;
    }
    const QString path = folder().filePath(QStringLiteral("layout%1.csv").arg(lines));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QByteArray text = "Building no,Area no,Area desc,Area type,Bin no,Bin desc,Dim code,Row,Column,Height,iCartTag,"
                      "Priority,Slotting enabled,Slotting rule\r\n";
    for (int i = 0; i < lines; ++i) {
        const int area = i * 50 / lines;
        text += QStringLiteral("BLI,B%1-%2,Bench area,,B%1-%3,Bench bin,,%4,%5,A,,%6,,\r\n")
                    .arg(lines).arg(area, 2, 10, QChar(u'0')).arg(i, 6, 10, QChar(u'0'))
                    .arg(i % 100).arg(i % 1000).arg(i)
                    .toUtf8();
    }
    file.write(text);
    made[lines] = path;
    return path;
}

// Each repetition imports the file of 1,000 lines, the one of 10,000 and the one of 1,000
// again, so a busy phase of the machine falls on both sides of the time per line.
void BM_ImportLayoutPair(benchmark::State &state)
{
    TPgConnection db;
    ConfigureBenchConnection(db);
    db.Open();
    TCore core(&db);
    core.User().FUID = 1;
    const QString smallFile = layoutFile(1000), largeFile = layoutFile(10000);
    // Creates the bins, untimed.
    core.ImportLayoutFile(core.Query(), smallFile, false, true);
    core.ImportLayoutFile(core.Query(), largeFile, false, true);
    auto import = [&](const QString &path) {
        return WallSeconds([&] { core.ImportLayoutFile(core.Query(), path, false, true); });
    };
    MeasureSizes(state, 1000, 10000, [&] { return import(smallFile); }, [&] { return import(largeFile); });
    state.SetItemsProcessed(state.iterations() * 12000);
}

BENCHMARK(BM_ImportLayoutPair)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->UseRealTime()
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    InitializeInterleaved(argc, argv);
    TMedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string key = "BM_ImportLayoutPair/";
    reporter.Figure("time per line, 10,000 / 1,000", reporter.Counter(key, "cost_ratio"));
    reporter.Figure("1,000 lines, s", reporter.Counter(key, "small_s"));
    reporter.Figure("10,000 lines, s", reporter.Counter(key, "large_s"));
    const int status = reporter.Finish("bench_layoutimport", {{"time per line, 10,000 / 1,000", TGoalCompare::AtMost, 1.3}});
    benchmark::Shutdown();
    return status;
}
