#pragma once
// The floor of a run that talks to the server: the statements it sent, recorded with
// their values, sent again over a bare libpq connection with nothing of the client
// between them, each waited for with the client library's own blocking wait. A run's
// time against its replay's is the client's own overhead.
#include "platform/db/pgconnection.h"
#include "testdb.h"

#include <libpq-fe.h>

#include <chrono>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

using TRecording = QList<TPgConnection::TSentStatement>;

// A plain libpq connection with the session settings the client's connection makes.
inline PGconn *ReplayConnection(int port = 0)
{
    std::string info = testdb::conninfo();
    if (port > 0)
        info += " host=127.0.0.1 port=" + std::to_string(port);
    PGconn *c = PQconnectdb(info.c_str());
    if (PQstatus(c) != CONNECTION_OK)
        throw std::runtime_error(PQerrorMessage(c));
    PQclear(PQexec(c, "SET standard_conforming_strings = on"));
    PQclear(PQexec(c, "SET datestyle = 'ISO, YMD'"));
    return c;
}

// The recording sent again on a connection of its own. Every text is parsed and planned
// once before the clock starts (the client keeps plans of its repeated texts too), so
// what is timed is each statement's round trip and the server's work alone.
class TReplay
{
public:
    // inTransaction: the run's statements ran inside a transaction the recording does not
    // hold; the replay opens one before the clock starts.
    explicit TReplay(const TRecording &recording, int port = 0, bool inTransaction = false)
        : FRecording(recording), FConn(ReplayConnection(port))
    {
        std::map<std::string, std::string> names;
        for (const TPgConnection::TSentStatement &s : recording) {
            const std::string sql = s.Sql.toStdString();
            auto found = names.find(sql);
            if (found == names.end()) {
                const std::string name = "replay_" + std::to_string(names.size() + 1);
                PGresult *r = PQprepare(FConn, name.c_str(), s.Sql.constData(), int(s.Values.size()), nullptr);
                found = names.emplace(sql, PQresultStatus(r) == PGRES_COMMAND_OK ? name : std::string()).first;
                PQclear(r);
            }
            FNames.push_back(found->second);
        }
        if (inTransaction)
            PQclear(PQexec(FConn, "BEGIN"));
    }
    ~TReplay()
    {
        PQclear(PQexec(FConn, "ROLLBACK"));
        PQfinish(FConn);
    }
    TReplay(const TReplay &) = delete;
    TReplay &operator=(const TReplay &) = delete;

    // Sends every statement in order and returns the seconds it took. A statement the
    // server refuses is passed over, as the run's own savepoints did.
    double Seconds()
    {
        std::vector<const char *> values;
        const auto start = std::chrono::steady_clock::now();
        for (qsizetype k = 0; k < FRecording.size(); ++k) {
            const TPgConnection::TSentStatement &s = FRecording[k];
            values.clear();
            for (int i = 0; i < s.Values.size(); ++i)
                values.push_back(s.Nulls[i] ? nullptr : s.Values[i].constData());
            const std::string &name = FNames[size_t(k)];
            PQclear(name.empty() ? PQexecParams(FConn, s.Sql.constData(), int(values.size()), nullptr, values.data(),
                                                nullptr, nullptr, 0)
                                 : PQexecPrepared(FConn, name.c_str(), int(values.size()), values.data(), nullptr,
                                                  nullptr, 0));
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

private:
    const TRecording &FRecording;
    PGconn *FConn;
    std::vector<std::string> FNames; // by statement; empty: sent unprepared

};

// The run's own time beside its replay's, over the repetitions of a benchmark: Start and
// Stop around the run, Replay (outside the benchmark's timing) after it, Report at the
// end puts "run_over_replay" among the counters.
class TReplayClock
{
public:
    void Start() { FStarted = std::chrono::steady_clock::now(); }
    void Stop() { FRun += std::chrono::duration<double>(std::chrono::steady_clock::now() - FStarted).count(); }
    void Replay(const TRecording &recording, int port = 0, bool inTransaction = false)
    {
        TReplay replay(recording, port, inTransaction);
        FReplay += replay.Seconds();
    }
    double RunSeconds() const { return FRun; }
    double Ratio() const { return FReplay > 0 ? FRun / FReplay : 0; }
    template <class State> void Report(State &state) const { state.counters["run_over_replay"] = Ratio(); }

private:
    std::chrono::steady_clock::time_point FStarted;
    double FRun = 0;
    double FReplay = 0;
};

// What a run wrote, as COPY text per table, and the same rows written again with COPY:
// the least it can cost to put the run's result into the same tables.
struct TWrittenTable
{
    std::string Table;
    std::string Where;
};

inline std::string CopyOut(PGconn *c, const TWrittenTable &t)
{
    std::string out;
    PQclear(PQexec(c, ("COPY (select * from " + t.Table + " where " + t.Where + ") TO STDOUT").c_str()));
    char *buffer = nullptr;
    int n = 0;
    while ((n = PQgetCopyData(c, &buffer, 0)) > 0) {
        out.append(buffer, size_t(n));
        PQfreemem(buffer);
    }
    PQclear(PQgetResult(c));
    return out;
}

// Seconds to copy every table's rows in, in order, in one transaction that commits.
inline double CopyInSeconds(PGconn *c, const std::vector<std::pair<std::string, std::string>> &rows)
{
    const auto start = std::chrono::steady_clock::now();
    PQclear(PQexec(c, "BEGIN"));
    for (const auto &[table, data] : rows) {
        PGresult *r = PQexec(c, ("COPY " + table + " FROM STDIN").c_str());
        const bool copying = PQresultStatus(r) == PGRES_COPY_IN;
        PQclear(r);
        if (!copying)
            throw std::runtime_error(PQerrorMessage(c));
        PQputCopyData(c, data.data(), int(data.size()));
        PQputCopyEnd(c, nullptr);
        r = PQgetResult(c);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        if (!ok)
            throw std::runtime_error(PQerrorMessage(c));
    }
    PQclear(PQexec(c, "COMMIT"));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
