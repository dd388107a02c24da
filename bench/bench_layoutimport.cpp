// Imports a layout file sorted by building and area, of 1,000 and of 10,000 lines, and
// prints the ratio of the time per line: it stays near 1 while the building and area are
// looked up only when they change. The bins exist before the timed runs, so every run
// updates the same rows.
//
// Run by scripts/bench, or by hand against a server: ZARN5_TEST_PG="host=... port=... user=..." bench_layoutimport
#include "benchdb.h"
#include "benchmedians.h"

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

void BM_ImportLayout(benchmark::State &state)
{
    const int lines = int(state.range(0));
    TPgConnection db;
    ConfigureBenchConnection(db);
    db.Open();
    TCore core(&db);
    core.User().FUID = 1;
    const QString path = layoutFile(lines);
    core.ImportLayoutFile(core.Query(), path, false, true); // creates the bins, untimed
    for (auto _ : state)
        core.ImportLayoutFile(core.Query(), path, false, true);
    state.SetItemsProcessed(state.iterations() * lines);
}

// Fixed counts: the smaller file would otherwise run five times a repetition.
BENCHMARK(BM_ImportLayout)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ImportLayout)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    InitializeInterleaved(argc, argv);
    TMedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.Figure("time per line, 10,000 / 1,000",
                    MedianRatio(reporter, "BM_ImportLayout/10000", "BM_ImportLayout/1000") / 10);
    const int status = reporter.Finish("bench_layoutimport", {{"time per line, 10,000 / 1,000", TGoalCompare::AtMost, 1.3}});
    benchmark::Shutdown();
    return status;
}
