// The inventory enquiry's opening query (the user's clients, grouped by status) over a
// site of 1,000,000 HU lines spread over ten clients, of which the user holds three: once
// through the enquiry's builder, bound query and dataset, once as the same statement
// sent bare with its values written in. Prints the ratio of the medians at the end.
//
// Run by scripts/bench, or by hand against a server: ZARN5_TEST_PG="host=... port=... user=..." bench_inventory
#include "benchdb.h"
#include "benchmedians.h"

#include <benchmark/benchmark.h>

#include "core/business/uCore.h"
#include "inventory/enquiry/uInventoryEnquiry.h"
#include "inventory/movements/uProcessMovementsView.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "testdb.h"

#include <libpq-fe.h>

#include <QCoreApplication>
#include <QString>

#include <cstdio>
#include <map>
#include <stdexcept>

namespace {

const char *const kUserClients = "96901,96902,96903";

void createSite()
{
    static bool done = false;
    if (done)
        return;
    testdb::exec(
        "insert into clients (clientid, clientno, clientname, clientdesc) "
        "select 96900 + g, 'BC' || g, 'Bench ' || g, 'Bench client ' || g from generate_series(1, 10) g;"
        "insert into customers (customerid, clientid, customerno, customerdesc) "
        "select 96900 + g, 96900 + (g - 1) % 10 + 1, 'BCU' || g, 'Bench customer ' || g "
        "from generate_series(1, 100) g;"
        "insert into productmaster (productid, skuno) select 969000 + g, 'BSKU' || g from generate_series(1, 1000) g;"
        "insert into items (itemid, productid, customerid) "
        "select 9690000 + g, 969000 + (g - 1) % 1000 + 1, 96900 + (g - 1) % 100 + 1 from generate_series(1, 10000) g;"
        "insert into huheader (huid, huno, hutypeid) select 9690000 + g, 'BHU' || g, 1 from generate_series(1, 50000) g;"
        // The lines go in without their row triggers, and each HU's stock print is then
        // written once from all of its lines: the same rows as a trigger per line would leave,
        // in seconds instead of minutes.
        "set session_replication_role = replica;"
        "insert into huline (hulineid, huid, itemid, unitqty, statusid) "
        "select 96900000 + g, 9690000 + (g - 1) % 50000 + 1, 9690000 + (g::bigint * 7919) % 10000 + 1, g % 50 + 1, "
        "(array[1060, 1062, 1070, 1070, 1070, 1100, 1110, 1300])[g % 8 + 1] from generate_series(1, 1000000) g;"
        "set session_replication_role = origin;"
        "update huheader set stockprint = SP_CALCULATEHUSTOCKPRINT001(huid) where huid between 9690001 and 9740000;"
        "analyze");
    done = true;
}


TInventoryGroups StatusOnly()
{
    TInventoryGroups groups{};
    groups[igStatus] = true;
    return groups;
}

void BM_Enquiry(benchmark::State &state)
{
    createSite();
    TPgConnection db;
    ConfigureBenchConnection(db);
    db.Open();
    TCore core(&db);
    core.User().FClientIDs = QString::fromLatin1(kUserClients);
    TPgQuery q(&db, nullptr);
    TInventoryFilter filter;
    for (auto _ : state) {
        TCInventoryEnquiry(core, q).Run(filter, StatusOnly());
        qint64 total = 0;
        for (; !q.Eof(); q.Next())
            total += q.FieldByName("UNITQTY").AsLargeInt();
        benchmark::DoNotOptimize(total);
    }
}

void BM_Bare(benchmark::State &state)
{
    createSite();
    TInventoryFilter filter;
    filter.UserClientIDs = QString::fromLatin1(kUserClients).split(u',');
    QString sql = TCInventoryEnquiry::Build(filter, StatusOnly()).SQL;
    sql.replace(QStringLiteral(":CLIENTIDS::int[]"), QStringLiteral("'{%1}'::int[]").arg(QLatin1String(kUserClients)));
    const QByteArray text = sql.toUtf8();
    PGconn *conn = PQconnectdb(testdb::conninfo().c_str());
    if (PQstatus(conn) != CONNECTION_OK)
        throw std::runtime_error(PQerrorMessage(conn));
    for (auto _ : state) {
        PGresult *r = PQexec(conn, text.constData());
        if (PQresultStatus(r) != PGRES_TUPLES_OK)
            throw std::runtime_error(PQresultErrorMessage(r));
        benchmark::DoNotOptimize(PQntuples(r));
        PQclear(r);
    }
    PQfinish(conn);
}

// Fixed counts: the server does the work, so the library's half a second of client CPU
// per repetition would never come and each repetition would run its longest.
BENCHMARK(BM_Bare)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(BM_Enquiry)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(10)->ReportAggregatesOnly(true);

// The movement view's default boxes (area, bin, expiry, pallet, HU, route, status) over the
// AVAIL sub-group of 50,000 HU lines of the user's two clients, built and run.
const char *const kMovementClients = "97901,97902";

void createMovementSite()
{
    static bool done = false;
    if (done)
        return;
    testdb::exec(
        "insert into clients (clientid, clientno, clientname, clientdesc) "
        "select 97900 + g, 'MC' || g, 'Move ' || g, 'Move client ' || g from generate_series(1, 2) g;"
        "insert into customers (customerid, clientid, customerno, customerdesc) "
        "select 97900 + g, 97900 + (g - 1) % 2 + 1, 'MCU' || g, 'Move customer ' || g from generate_series(1, 10) g;"
        "insert into buildings (buildingid, buildingno, buildingdesc) values (97901, 'MB', 'Move building');"
        "insert into areas (areaid, areano, areadesc, buildingid) "
        "select 97900 + g, 'MA' || g, 'Move area ' || g, 97901 from generate_series(1, 10) g;"
        "insert into bins (binid, binno, areaid, statusid) "
        "select 9790000 + g, 'MBIN' || g, 97900 + (g - 1) % 10 + 1, 1700 from generate_series(1, 5000) g;"
        "insert into productmaster (productid, skuno) select 979000 + g, 'MSKU' || g from generate_series(1, 500) g;"
        "insert into items (itemid, productid, customerid) "
        "select 9790000 + g, 979000 + (g - 1) % 500 + 1, 97900 + (g - 1) % 10 + 1 from generate_series(1, 2000) g;"
        "insert into huheader (huid, huno, hutypeid, binid, palletno) select 9790000 + g, 'MHU' || g, 1, "
        "9790000 + (g - 1) % 5000 + 1, 'MPAL' || (g / 4) from generate_series(1, 20000) g;"
        "insert into huline (hulineid, huid, itemid, unitqty, statusid) "
        "select 97900000 + g, 9790000 + (g - 1) % 20000 + 1, 9790000 + (g::bigint * 7919) % 2000 + 1, g % 50 + 1, "
        "(array[1070, 1070, 1070, 1072, 1100, 1300])[g % 6 + 1] from generate_series(1, 50000) g;"
        "analyze");
    done = true;
}

void BM_ProcessMovements(benchmark::State &state)
{
    createMovementSite();
    TPgConnection db;
    ConfigureBenchConnection(db);
    db.Open();
    TCore core(&db);
    core.User().FClientIDs = QString::fromLatin1(kMovementClients);
    TPgQuery q(&db, nullptr);
    TMovementViewFilter filter;
    filter.StatusSubGroup = QStringLiteral("AVAIL");
    TMovementGroups groups{};
    for (TMovementGroup g : {mgArea, mgBin, mgHUExpiry, mgPallet, mgHU, mgRoute, mgStatus})
        groups[size_t(g)] = true;
    for (auto _ : state) {
        TCProcessMovementsView(core, q).Run(filter, groups);
        qint64 total = 0;
        for (; !q.Eof(); q.Next())
            total += q.FieldByName("UNITQTY").AsLargeInt();
        benchmark::DoNotOptimize(total);
    }
}

BENCHMARK(BM_ProcessMovements)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(10)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    InitializeInterleaved(argc, argv);
    TMedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.Figure("inventory enquiry / bare statement", MedianRatio(reporter, "BM_Enquiry/", "BM_Bare/"));
    const int status =
        reporter.Finish("bench_inventory", {{"inventory enquiry / bare statement", TGoalCompare::AtMost, 1.5}});
    benchmark::Shutdown();
    return status;
}
