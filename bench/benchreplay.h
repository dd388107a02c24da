#pragma once
// The floor of a run that talks to the server: the statements it sent, recorded with
// their values, sent again over a bare libpq connection with nothing of the client
// between them, each waited for with the client library's own blocking wait. A run's
// time against its replay's is the client's own overhead.
#include "platform/db/pgconnection.h"
#include "testdb.h"

#include <libpq-fe.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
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

// The recording sent again on a connection of its own, each statement the way the
// client's connection sent it: unnamed, or from a plan of its text that the replay makes
// where the run first used one (as the client did, in the clock). What is timed is the
// statements' round trips and the server's work alone.
class TReplay
{
public:
    // inTransaction: the run's statements ran inside a transaction the recording does not
    // hold; the replay opens one before the clock starts.
    explicit TReplay(const TRecording &recording, int port = 0, bool inTransaction = false)
        : FRecording(recording), FConn(ReplayConnection(port))
    {
        std::map<std::string, int> texts;
        for (const TPgConnection::TSentStatement &s : recording) {
            const auto found = texts.emplace(s.Sql.toStdString(), int(texts.size())).first;
            FText.push_back(found->second);
        }
        FPrepared.assign(texts.size(), false);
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

    // Sends every statement in order and returns the seconds it took.
    double Seconds()
    {
        std::vector<const char *> values;
        char name[32];
        const auto start = std::chrono::steady_clock::now();
        for (qsizetype k = 0; k < FRecording.size(); ++k) {
            const TPgConnection::TSentStatement &s = FRecording[k];
            const int text = FText[size_t(k)];
            values.clear();
            for (int i = 0; i < s.Values.size(); ++i)
                values.push_back(s.Nulls[i] ? nullptr : s.Values[i].constData());
            std::snprintf(name, sizeof name, "replay_%d", text);
            if (s.FromPlan && !FPrepared[size_t(text)]) {
                PQclear(PQprepare(FConn, name, s.Sql.constData(), int(values.size()), nullptr));
                FPrepared[size_t(text)] = true;
            }
            PGresult *r = s.FromPlan
                              ? PQexecPrepared(FConn, name, int(values.size()), values.data(), nullptr, nullptr, 0)
                              : PQexecParams(FConn, s.Sql.constData(), int(values.size()), nullptr, values.data(),
                                             nullptr, nullptr, 0);
            if (PQresultStatus(r) == PGRES_FATAL_ERROR && FErrors++ == 0)
                std::fprintf(stderr, "replay: statement %lld refused: %s  %s\n", (long long)k,
                             PQresultErrorMessage(r), s.Sql.left(200).constData());
            PQclear(r);
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    // Statements the server refused in the replay: the run's own refusals under its
    // savepoints, or a replay that does not match its run.
    int Errors() const { return FErrors; }

private:
    int FErrors = 0;
    const TRecording &FRecording;
    PGconn *FConn;
    std::vector<int> FText;       // by statement: its text's number
    std::vector<bool> FPrepared;  // by text: its plan is made

};

// The statements' own time in the server, from pg_stat_statements on a connection of
// its own: reset before a side, read after it, outside its timing. None where the server
// has not loaded the library (a benchmark run by hand): Available() is false and the
// sides' server figures are not reported.
class TServerTime
{
public:
    TServerTime() : FConn(ReplayConnection())
    {
        PQclear(PQexec(FConn, "SET client_min_messages = warning"));
        PQclear(PQexec(FConn, "create extension if not exists pg_stat_statements"));
        PGresult *r = PQexec(FConn, "select pg_stat_statements_reset()");
        FAvailable = PQresultStatus(r) == PGRES_TUPLES_OK;
        PQclear(r);
    }
    ~TServerTime() { PQfinish(FConn); }
    TServerTime(const TServerTime &) = delete;
    TServerTime &operator=(const TServerTime &) = delete;

    bool Available() const { return FAvailable; }
    void Reset()
    {
        if (FAvailable)
            PQclear(PQexec(FConn, "select pg_stat_statements_reset()"));
    }
    // Seconds of execution (and planning, where the server tracks it) of this database's
    // statements since Reset, the reset and this read left out. Only top-level statements:
    // where the server tracks a routine's own statements too (track=all), they are already
    // inside its call's time, and counting them would count its work twice.
    double Seconds()
    {
        if (!FAvailable)
            return 0;
        PGresult *r = PQexec(FConn, "select coalesce(sum(total_exec_time + total_plan_time), 0) / 1000 "
                                    "from pg_stat_statements where toplevel and dbid = (select oid from "
                                    "pg_database where datname = current_database()) and query not like "
                                    "'%pg_stat_statements%'");
        const double seconds = PQresultStatus(r) == PGRES_TUPLES_OK ? std::atof(PQgetvalue(r, 0, 0)) : 0;
        PQclear(r);
        return seconds;
    }

private:
    PGconn *FConn;
    bool FAvailable = false;
};

// The run's own time beside its replay's, over the repetitions of a benchmark: Start and
// Stop around the run, Replay (outside the benchmark's timing) after it, Report at the
// end puts "run_over_replay" among the counters. With MeasureServerTime, each side's
// statements' own server time too ("server_s", "replay_server_s", "run_over_server").
class TReplayClock
{
public:
    void MeasureServerTime()
    {
        if (!FServer)
            FServer = std::make_unique<TServerTime>();
    }
    void Start()
    {
        if (FServer)
            FServer->Reset();
        FStarted = std::chrono::steady_clock::now();
    }
    void Stop()
    {
        FRun += std::chrono::duration<double>(std::chrono::steady_clock::now() - FStarted).count();
        if (FServer)
            FRunServer += FServer->Seconds();
    }
    void Replay(const TRecording &recording, int port = 0, bool inTransaction = false)
    {
        TReplay replay(recording, port, inTransaction);
        if (FServer)
            FServer->Reset();
        FReplay += replay.Seconds();
        if (FServer)
            FReplayServer += FServer->Seconds();
        FErrors += replay.Errors();
    }
    double RunSeconds() const { return FRun; }
    double Ratio() const { return FReplay > 0 ? FRun / FReplay : 0; }
    template <class State> void Report(State &state) const
    {
        state.counters["run_over_replay"] = Ratio();
        state.counters["replay_errors"] = FErrors;
        // Both sides of the ratio, per iteration.
        const double n = state.iterations() > 0 ? double(state.iterations()) : 1.0;
        state.counters["run_s"] = FRun / n;
        state.counters["replay_s"] = FReplay / n;
        if (FServer && FServer->Available() && FRunServer > 0) {
            state.counters["server_s"] = FRunServer / n;
            state.counters["replay_server_s"] = FReplayServer / n;
            // How much of the run is not the server's work.
            state.counters["run_over_server"] = FRun / FRunServer;
        }
    }

private:
    std::chrono::steady_clock::time_point FStarted;
    double FRun = 0;
    double FReplay = 0;
    double FRunServer = 0;
    double FReplayServer = 0;
    int FErrors = 0;
    std::unique_ptr<TServerTime> FServer;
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
