// The whole schema upgrade (five steps, target pass, functions, column order, rights,
// seeds) with no pause after its commits: on a database fresh from the installer it only
// probes, from the oldest legacy fixture it converts. Both against the installer building
// the same catalogue in an empty database; the statements each sends and the time the
// 100 ms pauses after its commits would add are shown. Each repetition runs the installer
// before and after both upgrades; the goals are the medians of the repetitions' ratios.
//
// Run by scripts/bench, or by hand against a server: ZARN5_TEST_PG="host=... port=... user=..." bench_dbadmin
#include "benchdb.h"
#include "benchmedians.h"
#include "benchpair.h"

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

// One whole upgrade with no pause after its commits, in a database of its own: its
// seconds; its statements and commits into the totals.
double WholeUpgrade(bool legacy)
{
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
    const double seconds = WallSeconds([&] { upgrade.Run(); });
    gStatements[legacy ? "legacy" : "fresh"] = double(db.StatementCount() - before);
    gCommits[legacy ? "legacy" : "fresh"] = committed;
    db.Close();
    return seconds;
}

// The floor: the installer building the same catalogue in an empty database.
double FreshInstall(benchmark::State &state)
{
    const std::string db = QFileInfo(QStringLiteral(__FILE__)).absolutePath().toStdString() + "/../db";
    const std::string name = testdb::createEmptyDatabase("benchinst");
    const std::string command = "cd '" + db + "' && psql '" + testdb::conninfoFor(name)
                                + "' -q -X -v ON_ERROR_STOP=1 -f install.sql >/dev/null 2>&1";
    return WallSeconds([&] {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("the installer failed");
    });
}

// Each repetition runs the installer, both upgrades and the installer again, so a busy
// phase of the machine falls on both sides of each ratio.
void BM_UpgradeAgainstInstaller(benchmark::State &state)
{
    double install = 0, fresh = 0, legacy = 0;
    for (auto _ : state) {
        install += FreshInstall(state);
        fresh += WholeUpgrade(false);
        legacy += WholeUpgrade(true);
        install += FreshInstall(state);
    }
    const double runs = double(state.iterations());
    state.counters["install_s"] = install / (2 * runs);
    state.counters["fresh_s"] = fresh / runs;
    state.counters["legacy_s"] = legacy / runs;
    state.counters["fresh_ratio"] = fresh / (install / 2);
    state.counters["legacy_ratio"] = legacy / (install / 2);
}

BENCHMARK(BM_UpgradeAgainstInstaller)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->UseRealTime()
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    InitializeInterleaved(argc, argv);
    TMedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string fresh = "whole run on a fresh install / the installer";
    const std::string legacy = "whole run from the legacy fixture / the installer";
    const std::string key = "BM_UpgradeAgainstInstaller/";
    const auto counter = [&](const char *name) { return reporter.Counter(key, name); };
    reporter.Figure("whole run on a fresh install, s", counter("fresh_s"));
    reporter.Figure("whole run from the legacy fixture, s", counter("legacy_s"));
    reporter.Figure("the installer on an empty database, s", counter("install_s"));
    reporter.Figure(fresh, counter("fresh_ratio"));
    reporter.Figure(legacy, counter("legacy_ratio"));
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
