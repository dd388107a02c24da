// The whole schema upgrade (five steps, target pass, functions, column order, rights,
// seeds) with no pause after its commits: on a database fresh from the installer it only
// probes, from the oldest legacy fixture it converts. Both against the installer building
// the same catalogue in an empty database; the statements each sends and the time the
// 100 ms pauses after its commits would add are shown.
//
// Run by scripts/bench, or by hand against a server: ZARN5_TEST_PG="host=... port=... user=..." bench_dbadmin
#include "benchdb.h"
#include "benchmedians.h"

#include <benchmark/benchmark.h>

#include "core/business/uCore.h"
#include "core/db/uSqlScript.h"
#include "dbadmin/upgrade/uSchemaUpgrade.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "testdb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

std::map<std::string, double> gStatements, gCommits;

// The legacy fixture's scripts, the later steps first, as the tests apply them.
void MakeLegacy(TPgQuery &q)
{
    const QString dir = QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../tests/dbadmin/upgrade/legacy/");
    for (int step = 5; step >= 1; --step) {
        QFile f(dir + QStringLiteral("step%1.sql").arg(step));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const QString &sql : SplitSqlScript(QString::fromUtf8(f.readAll()))) {
            q.SetSQL(sql);
            q.Execute();
            q.Close();
        }
    }
}

void BM_WholeUpgrade(benchmark::State &state)
{
    const bool legacy = state.range(0) == 1;
    double statements = 0, commits = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TPgConnection db;
        ConfigureBenchConnection(db);
        db.SetDatabase(QString::fromStdString(testdb::createTemplateDatabase(legacy ? "benchupl" : "benchupf")));
        db.Open();
        TCore core(&db);
        TPgQuery query(&db, nullptr);
        if (legacy)
            MakeLegacy(query);
        TCSchemaUpgrade upgrade(core, query);
        upgrade.CommitPauseMs = 0;
        int committed = 0;
        const quint64 before = db.StatementCount();
        upgrade.OnLogLine = [&](const QString &) { ++committed; };
        state.ResumeTiming();
        upgrade.Run();
        state.PauseTiming();
        statements = double(db.StatementCount() - before);
        commits = committed;
        db.Close();
        state.ResumeTiming();
    }
    state.counters["statements"] = statements;
    gStatements[legacy ? "legacy" : "fresh"] = statements;
    gCommits[legacy ? "legacy" : "fresh"] = commits;
}

// The floor: the installer building the same catalogue in an empty database.
void BM_FreshInstall(benchmark::State &state)
{
    const std::string db = QFileInfo(QStringLiteral(__FILE__)).absolutePath().toStdString() + "/../db";
    for (auto _ : state) {
        state.PauseTiming();
        const std::string name = testdb::createEmptyDatabase("benchinst");
        const std::string command = "cd '" + db + "' && psql '" + testdb::conninfoFor(name)
                                    + "' -q -X -v ON_ERROR_STOP=1 -f install.sql >/dev/null 2>&1";
        state.ResumeTiming();
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("the installer failed");
    }
}

BENCHMARK(BM_FreshInstall)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true)->Iterations(1);
BENCHMARK(BM_WholeUpgrade)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true)
    ->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    InitializeInterleaved(argc, argv);
    TMedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto seconds = [&](const char *key) { return reporter.Has(key) ? reporter[key].Seconds : NAN; };
    reporter.Figure("whole run on a fresh install, s", seconds("BM_WholeUpgrade/0"));
    reporter.Figure("whole run from the legacy fixture, s", seconds("BM_WholeUpgrade/1"));
    reporter.Figure("the installer on an empty database, s", seconds("BM_FreshInstall/"));
    const std::string fresh = "whole run on a fresh install / the installer";
    const std::string legacy = "whole run from the legacy fixture / the installer";
    reporter.Figure(fresh, MedianRatio(reporter, "BM_WholeUpgrade/0", "BM_FreshInstall/"));
    reporter.Figure(legacy, MedianRatio(reporter, "BM_WholeUpgrade/1", "BM_FreshInstall/"));
    reporter.Figure("statements, fresh install", gStatements["fresh"]);
    reporter.Figure("statements, legacy fixture", gStatements["legacy"]);
    // Every memo line follows at least one commit; the pause is 100 ms after each.
    reporter.Figure("pauses the legacy run would add (>= memo lines x 0.1), s", gCommits["legacy"] * 0.1);
    // Against the installer's own time on the same machine, not in seconds.
    const int status =
        reporter.Finish("bench_dbadmin", {{fresh, TGoalCompare::AtMost, 3.0}, {legacy, TGoalCompare::AtMost, 4.5}});
    benchmark::Shutdown();
    return status;
}
