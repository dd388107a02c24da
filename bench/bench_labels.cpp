// The label path: queuing 10,000 merged labels (a 2 KB template with 30 tokens, one
// route) in one transaction, and merging templates of 16 KB with 125 tokens and 64 KB with
// 500 tokens, one pair per token. The queue's statements are recorded and sent again bare
// after each run: its goal is against that replay (labels per second are shown), and the
// per-byte cost of the large merge against the small one.
//
// Run by scripts/bench, or by hand against a server: ZARN5_TEST_PG="host=... port=... user=..." bench_labels
#include "benchdb.h"
#include "benchmedians.h"
#include "benchreplay.h"

#include <benchmark/benchmark.h>

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/util/uComputerName.h"
#include "core/util/uStrings.h"
#include "labels/uDataStringList.h"
#include "labels/uLabelMapping.h"
#include "labels/uLabelPrinting.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "testdb.h"

#include <QCoreApplication>
#include <QString>

#include <malloc.h>

#include <cstdio>
#include <map>
#include <memory>

namespace {

constexpr int kQueueLabels = 10000;


// A printer-language text of about size bytes with tokens "[tN]" spread evenly.
QString makeTemplate(int size, int tokens)
{
    QString text = QStringLiteral("^XA^CI28\r\n");
    const int step = size / tokens;
    for (int i = 0; i < tokens; ++i) {
        QString line = QStringLiteral("^FO%1,%2^A0N,28,28^FD[t%3]^FS").arg(20 + i % 7 * 10).arg(40 + i * 30).arg(i);
        while (line.size() < step - 2)
            line += QLatin1Char(' ');
        text += line + QStringLiteral("\r\n");
    }
    return text + QStringLiteral("^XZ");
}

std::unique_ptr<TCDataStringList> makeData(int tokens, int n)
{
    auto list = std::make_unique<TCDataStringList>();
    for (int i = 0; i < tokens; ++i)
        list->Add(QStringLiteral("[t%1]").arg(i), QStringLiteral("V%1-%2").arg(n).arg(i));
    return list;
}

void BM_QueueLabels(benchmark::State &state)
{
    TPgConnection db;
    ConfigureBenchConnection(db);
    db.Open();
    TCore core(&db);
    core.User().FUID = 1;
    TPgQuery query(&db, nullptr);
    SetLocalComputerNameOverride(QStringLiteral("BENCH-WS"));
    // One statement per call: the database layer sends no stacked statements.
    RunSQL(query, QStringLiteral("delete from labelroutes where printercode = 'BENCH'"));
    RunSQL(query, QStringLiteral("delete from labelspool where printercode = 'BENCH'"));
    RunSQL(query, QStringLiteral("delete from labelprinters where printercode = 'BENCH'"));
    RunSQL(query, QStringLiteral("insert into labelprinters (printercode, printername, hostname, printport) "
                                 "values ('BENCH', 'Bench printer', 'bench-host', '9100')"));
    query.SetSQL(QStringLiteral("insert into labeltemplates (templatedesc, templatetype, data) "
                                "values ('Bench', 'BENCH', :DATA) returning templateid"));
    const QString templateText = makeTemplate(2048, 30);
    query.ParamByName("DATA").SetAsString(StrToHex(templateText));
    query.Execute();
    const int templateID = query.Fields(0).AsInteger();
    query.Close();
    RunSQL(query, QStringLiteral("insert into labelroutes (printedfrom, templateid, printercode) "
                                 "values ('BENCH-WS', %1, 'BENCH')").arg(templateID));

    TReplayClock clock;
    for (auto _ : state) {
        // The producers' lists are made outside the timing: the queue's work is what counts.
        state.PauseTiming();
        StartQueryTransaction(query, false);
        TCLabelPrinting printing(core, query);
        for (int n = 0; n < kQueueLabels; ++n)
            printing.AddLabel(makeData(30, n));
        TRecording recording;
        db.RecordStatements(&recording);
        clock.Start();
        state.ResumeTiming();
        printing.PrintWithTemplateID(templateID);
        state.PauseTiming();
        clock.Stop();
        db.RecordStatements(nullptr);
        if (printing.SpoolCount() != kQueueLabels)
            state.SkipWithError("wrong number of rows");
        EndQueryTransaction(query, false);
        clock.Replay(recording, 0, true);
        state.ResumeTiming();
    }
    clock.Report(state);
    state.SetItemsProcessed(state.iterations() * kQueueLabels);
    RunSQL(query, QStringLiteral("delete from labelroutes where printercode = 'BENCH'"));
    RunSQL(query, QStringLiteral("delete from labelspool where printercode = 'BENCH'"));
    RunSQL(query, QStringLiteral("delete from labeltemplates where templatetype = 'BENCH'"));
    RunSQL(query, QStringLiteral("delete from labelprinters where printercode = 'BENCH'"));
    SetLocalComputerNameOverride(QString());
}

void BM_MergeTemplate(benchmark::State &state)
{
    const int kb = int(state.range(0));
    const int tokens = kb * 125 / 16; // 125 tokens in 16 KB, 500 in 64 KB
    const QString templateText = makeTemplate(kb * 1024, tokens);
    const auto data = makeData(tokens, 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(TCLabelMapping::MergeLabel(templateText, *data));
    state.SetBytesProcessed(state.iterations() * templateText.size());
    state.counters["bytes"] = double(templateText.size());
}

BENCHMARK(BM_QueueLabels)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
// Fixed counts, about a fifth of a second a repetition each.
BENCHMARK(BM_MergeTemplate)->Arg(16)->Unit(benchmark::kMicrosecond)->Iterations(2000)->Repetitions(40)->ReportAggregatesOnly(true);
BENCHMARK(BM_MergeTemplate)->Arg(64)->Unit(benchmark::kMicrosecond)->Iterations(500)->Repetitions(40)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    // A 64 KB merge's result is big enough for the heap to hand back to the system after
    // every merge and fault in again on the next, which the 16 KB one never does: kept,
    // both sizes measure the merge alone.
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
    QCoreApplication app(argc, argv);
    InitializeInterleaved(argc, argv);
    TMedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.Has("BM_QueueLabels/")) {
        reporter.Figure("queued labels per second", kQueueLabels / reporter["BM_QueueLabels/"].Seconds);
        reporter.Figure("queued labels, run / its statements replayed",
                        reporter["BM_QueueLabels/"].Counters.at("run_over_replay"));
        reporter.Figure("queued labels, run, s", reporter["BM_QueueLabels/"].Counters.at("run_s"));
        reporter.Figure("queued labels, its statements replayed, s",
                        reporter["BM_QueueLabels/"].Counters.at("replay_s"));
    }
    const std::string small = "BM_MergeTemplate/16", large = "BM_MergeTemplate/64";
    // The merge is the client's work alone: its cost is CPU time, which a busy machine
    // stretches far less than the real time.
    if (reporter.Has(small, large))
        reporter.Figure("merge cost per byte, 64 KB / 16 KB",
                        (reporter[large].CPUSeconds / reporter[large].Counters.at("bytes")) /
                            (reporter[small].CPUSeconds / reporter[small].Counters.at("bytes")));
    const int status = reporter.Finish("bench_labels", {{"queued labels, run / its statements replayed", TGoalCompare::AtMost, 1.5},
                                                        {"merge cost per byte, 64 KB / 16 KB", TGoalCompare::AtMost, 1.25}});
    benchmark::Shutdown();
    return status;
}
