/*
 * Sets several database sessions against one another inside a single test process. Each station is
 * a thread with its own connection and TCore that publishes its backend pid and turns whatever its
 * work raises into a text. The calling thread polls pg_blocking_pids through testdb::scalar to
 * learn when stations are stuck on a lock, lets them go by opening an advisory lock or committing
 * the holder's transaction, and joins them before it returns.
 */
#include "workstations.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "pgtest.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "platform/db/pgtransaction.h"
#include "testdb.h"
#include "testvalues.h"

#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace workstations {

namespace {

// The two-part key of the advisory lock that acts as the gate; the lock, the stations' shared wait
// and the unlock must name the same pair.
constexpr int kGateClass = 7399;
constexpr int kGateKey = 1;

} // namespace

std::vector<QString> RunAtOnce(TPgQuery &gateQuery, int n, int firstUser,
                               const std::function<void(int station, TCore &, TPgQuery &)> &work)
{
    // A session-level lock outlives its statement, so the gate stays shut until this same
    // connection unlocks it.
    RunSQL(gateQuery, QStringLiteral("select pg_advisory_lock(%1, %2)").arg(kGateClass).arg(kGateKey));
    gateQuery.Close();
    std::vector<QString> outcomes(static_cast<size_t>(n));
    // Sized once before a thread starts, since atomics cannot be moved; each thread writes just
    // its own slots.
    std::vector<std::atomic<int>> pids(static_cast<size_t>(n));
    std::vector<std::atomic<bool>> done(static_cast<size_t>(n));
    std::vector<std::thread> threads;
    for (int s = 0; s < n; ++s) {
        pids[size_t(s)] = 0;
        done[size_t(s)] = false;
        threads.emplace_back([&, s] {
            TPgConnection connection;
            ConfigureTestConnection(connection);
            outcomes[size_t(s)] = testvalues::failureOf([&] {
                connection.Open();
                TCore station(&connection);
                station.User().FUID = firstUser + s;
                TPgQuery q(&connection, nullptr);
                pids[size_t(s)] = SelectInt(q, QStringLiteral("select pg_backend_pid()"));
                q.Close();
                TQueryTransaction transaction = StartQueryTransaction(q, false);
                work(s, station, q);
                // Held here until every station has got this far or is waiting.
                RunSQL(q, QStringLiteral("select pg_advisory_xact_lock_shared(%1, %2)").arg(kGateClass).arg(kGateKey));
                q.Close();
                transaction.Commit();
            });
            done[size_t(s)] = true;
        });
    }
    QElapsedTimer clock;
    clock.start();
    bool met = false;
    while (!met && clock.elapsed() < 30000) {
        // A pass holds only if each station is finished or blocked; a pid still 0 means the
        // station has not connected yet, so the pass fails.
        met = true;
        for (int s = 0; s < n && met; ++s) {
            if (done[size_t(s)])
                continue;
            const int pid = pids[size_t(s)];
            met = pid > 0
                  && testdb::scalar("select cardinality(pg_blocking_pids(" + std::to_string(pid) + ")) > 0") == "t";
        }
        if (!met)
            QThread::yieldCurrentThread();
    }
    // Opened even when the 30 seconds ran out, because stations waiting at the gate would
    // otherwise keep the joins from ending.
    RunSQL(gateQuery, QStringLiteral("select pg_advisory_unlock(%1, %2)").arg(kGateClass).arg(kGateKey));
    gateQuery.Close();
    for (std::thread &t : threads)
        t.join();
    // Thrown only after the joins, as destroying a joinable std::thread terminates the process.
    if (!met)
        throw std::runtime_error("the workstations never all met at the gate");
    return outcomes;
}

int Commits(const std::vector<QString> &outcomes)
{
    int commits = 0;
    for (const QString &o : outcomes)
        commits += o.isEmpty() ? 1 : 0;
    return commits;
}

QString RunBehind(TPgConnection &holder, int uid, const std::function<void(TCore &, TPgConnection &)> &work,
                  bool *waited)
{
    std::atomic<int> pid = 0;
    std::atomic<bool> done = false;
    QString outcome;
    std::thread station([&] {
        TPgConnection connection;
        ConfigureTestConnection(connection);
        outcome = testvalues::failureOf([&] {
            connection.Open();
            TCore core(&connection);
            core.User().FUID = uid;
            TPgQuery q(&connection, nullptr);
            pid = SelectInt(q, QStringLiteral("select pg_backend_pid()"));
            q.Close();
            work(core, connection);
        });
        done = true;
    });
    bool blocked = false;
    QElapsedTimer clock;
    clock.start();
    while (!done && !blocked && clock.elapsed() < 30000) {
        const int p = pid;
        blocked = p > 0 && testdb::scalar("select cardinality(pg_blocking_pids(" + std::to_string(p) + ")) > 0") == "t";
        if (!blocked)
            QThread::yieldCurrentThread();
    }
    // The commit releases the locks the station may be waiting for, so it must precede the join.
    // It also happens after a timeout, and waited is then false.
    holder.Commit();
    station.join();
    if (waited)
        *waited = blocked;
    return outcome;
}

} // namespace workstations
