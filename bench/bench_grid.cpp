// Opens 100,000 rows x 10 columns, once as a dataset alone and once shown in a 1000 x 600
// data grid that is then scrolled (see GridFixture::scroll). The grid paints with alternate
// rows, a column colour, a check-box column and a cell painter that reads a field, as
// screens do. Prints the ratios of the medians at the end (the goal is at most 1.5).
//
// Run by scripts/bench, or by hand against a server: ZARN5_TEST_PG="host=... port=... user=..." bench_grid
#include "benchdb.h"
#include "benchmedians.h"
#include "benchqtrun.h"

#include <benchmark/benchmark.h>

#include "platform/db/dbdatasource.h"
#include "platform/grid/dbgrid.h"
#include "platform/db/pgquery.h"
#include "testdb.h"

#include <QApplication>
#include <QScrollBar>

#include <cstdio>
#include <sched.h>
#include <malloc.h>
#include <map>
#include <memory>

namespace {

const char *const kSelect =
    "select id, qty, big, price, weight, code, descr, created, active, ref from bench_grid_rows";

void createRows()
{
    static bool done = false;
    if (done)
        return;
    testdb::exec(
        "drop table if exists bench_grid_rows; "
        "create table bench_grid_rows (id int primary key, qty int, big bigint, price numeric(12,2), "
        "weight float8, code varchar(20), descr text, created timestamp, active boolean, ref int); "
        "insert into bench_grid_rows select g, g % 1000, g::bigint * 100000, (g % 10000) / 100.0, g / 7.0, "
        "'SKU' || g, 'Item number ' || g || ' of the test range', "
        "timestamp '2024-01-01' + g * interval '1 minute 7.5 seconds', g % 3 = 0, "
        "case when g % 5 = 0 then null else g end from generate_series(1, 100000) g; "
        "analyze bench_grid_rows");
    done = true;
}


struct Fixture
{
    Fixture()
    {
        createRows();
        ConfigureBenchConnection(db);
        db.Open();
        q.SetSQL(QString::fromLatin1(kSelect));
    }
    TPgConnection db;
    TPgQuery q{&db, nullptr};
};

void BM_OpenDataSet(benchmark::State &state)
{
    Fixture f;
    for (auto _ : state) {
        f.q.Close();
        f.q.Open();
        benchmark::DoNotOptimize(f.q.RecordCount());
    }
}

// A grid over the fixture's query, shown, painting as screens make it paint.
struct GridFixture : Fixture
{
    GridFixture()
    {
        ds.SetDataSet(&q);
        const char *const fields[] = {"ID", "QTY", "BIG", "PRICE", "WEIGHT",
                                      "CODE", "DESCR", "CREATED", "ACTIVE", "REF"};
        for (const char *name : fields)
            grid.AddColumn(QString::fromLatin1(name), QString(), 90);
        grid.FindColumn("ACTIVE")->SetCheckBox(true);
        grid.FindColumn("CODE")->SetColor(QColor(200, 255, 200));
        grid.SetAlternateRows(true);
        grid.SetRowSelect(true);
        grid.OnDrawColumnCell = [this](TDBGrid &, TPgQuery &d, TGridDrawCell &cell) {
            ++painted;
            if (cell.ColumnIndex == 1 && d.FieldByName("QTY").AsInteger() == 0)
                cell.Background = QColor(255, 127, 127);
        };
        grid.SetDataSource(&ds);
        grid.resize(1000, 600);
        grid.show();
        QApplication::processEvents();
    }

    // The window is painted as the event loop would paint it after each step.
    static void settle() { QApplication::processEvents(); }

    void open()
    {
        q.Close();
        q.Open();
        settle();
    }

    // The scroll bar's thumb to a quarter, half, three quarters and the end, back to the
    // top and two pages down, then the dataset to its last and first records: nine
    // screenfuls after the first.
    void scroll()
    {
        QScrollBar *bar = grid.verticalScrollBar();
        for (int k = 1; k <= 4; ++k) {
            bar->setValue(bar->maximum() * k / 4);
            settle();
        }
        bar->setValue(0);
        settle();
        for (int k = 0; k < 2; ++k) {
            bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
            settle();
        }
        q.Last();
        settle();
        q.First();
        settle();
    }

    TDataSource ds;
    TDBGrid grid;
    qint64 painted = 0;
};

void BM_OpenGrid(benchmark::State &state)
{
    GridFixture f;
    for (auto _ : state)
        f.open();
    state.counters["cells"] = benchmark::Counter(double(f.painted), benchmark::Counter::kAvgIterations);
}

void BM_OpenAndScrollGrid(benchmark::State &state)
{
    GridFixture f;
    for (auto _ : state) {
        f.open();
        f.scroll();
    }
    state.counters["cells"] = benchmark::Counter(double(f.painted), benchmark::Counter::kAvgIterations);
}

// The scrolling alone (nine screenfuls), for the cost of one.
void BM_ScrollGrid(benchmark::State &state)
{
    GridFixture f;
    f.open();
    for (auto _ : state)
        f.scroll();
    state.counters["cells"] = benchmark::Counter(double(f.painted), benchmark::Counter::kAvgIterations);
}

// A fixed count per repetition: the library would otherwise run each to half a second of
// CPU, several times over.
BENCHMARK(BM_OpenDataSet)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(20)->ReportAggregatesOnly(true);
BENCHMARK(BM_OpenGrid)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(20)->ReportAggregatesOnly(true);
BENCHMARK(BM_OpenAndScrollGrid)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(20)->ReportAggregatesOnly(true);
BENCHMARK(BM_ScrollGrid)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(20)->ReportAggregatesOnly(true);

void PinToOneCpu()
{
    const int cpu = sched_getcpu();
    if (cpu < 0)
        return;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    if (sched_setaffinity(0, sizeof one, &one) != 0)
        std::perror("sched_setaffinity");
}

} // namespace

int main(int argc, char **argv)
{
    // Freed results stay with the process on both sides alike; otherwise whichever side
    // happens to run with the heap being trimmed pays page faults on every open.
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
    // Every open waits on the server; on a machine with many idle CPUs the scheduler then
    // wakes the client on another one, where the next screenful painted up to half as
    // slowly again with cold caches (the scroll alone after a 50 ms sleep: 41.6 against
    // 26.7 ms). On one CPU both sides pay the same for their waits.
    PinToOneCpu();
    TQtBenchRun run(argc, argv);
    TMedianReporter &reporter = run.Reporter;
    const struct {
        const char *name;
        const char *label;
    } ratios[] = {{"BM_OpenGrid/", "grid opened (first screen painted) / dataset opened"},
                  {"BM_OpenAndScrollGrid/", "grid opened and scrolled / dataset opened"}};
    std::vector<TBenchGoal> goals;
    for (const auto &r : ratios) {
        reporter.Figure(r.label, MedianRatio(reporter, r.name, "BM_OpenDataSet/"));
        goals.push_back({r.label, TGoalCompare::AtMost, 1.5});
    }
    const int status = reporter.Finish("bench_grid", goals);
    benchmark::Shutdown();
    return status;
}
