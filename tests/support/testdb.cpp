/*
 * Gives the test process databases of its own and plain libpq access to them. The first call that
 * needs the main database creates it through params(), and exec and scalar then share one
 * connection to it. Every database created here is listed in g_created, and dropAll works through
 * that list at exit. g_mutex guards the shared state: the public functions and run() take it,
 * while createDatabase and uniqueName rely on their caller holding it.
 */
#include "testdb.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace testdb {
namespace {

// Parses the server's conninfo afresh on each call, so callers may change dbname in their copy.
// Only options with a value are kept, and dbname falls back to postgres.
std::map<std::string, std::string> parseServer()
{
    const char *env = std::getenv("ZARN5_TEST_PG");
    if (!env || !*env)
        throw std::runtime_error("ZARN5_TEST_PG is not set: run the tests through scripts/test");
    char *err = nullptr;
    PQconninfoOption *opts = PQconninfoParse(env, &err);
    if (!opts) {
        // libpq leaves err null when it runs out of memory, hence the fallback text.
        std::string msg = err ? err : "bad conninfo";
        PQfreemem(err);
        throw std::runtime_error("ZARN5_TEST_PG: " + msg);
    }
    std::map<std::string, std::string> out;
    for (PQconninfoOption *o = opts; o->keyword; ++o)
        if (o->val && *o->val)
            out[o->keyword] = o->val;
    PQconninfoFree(opts);
    if (!out.count("dbname"))
        out["dbname"] = "postgres";
    return out;
}

// Quotes each value and puts a backslash before quotes and backslashes, so a value it's becomes
// 'it\'s' and blanks do not split it.
std::string toConninfo(const std::map<std::string, std::string> &p)
{
    std::string s;
    for (const auto &[k, v] : p) {
        std::string quoted;
        for (char c : v) {
            if (c == '\'' || c == '\\')
                quoted += '\\';
            quoted += c;
        }
        s += k + "='" + quoted + "' ";
    }
    return s;
}

std::string quoteIdent(const std::string &name)
{
    std::string q = "\"";
    for (char c : name) {
        if (c == '"')
            q += '"';
        q += c;
    }
    return q + "\"";
}

// Uses a connection of its own for one statement, as CREATE and DROP DATABASE are run from another
// database. Messages are copied before libpq frees them, and the throw comes after the clean-up.
void execOn(const std::string &conninfo, const std::string &sql)
{
    PGconn *c = PQconnectdb(conninfo.c_str());
    if (PQstatus(c) != CONNECTION_OK) {
        std::string msg = PQerrorMessage(c);
        PQfinish(c);
        throw std::runtime_error("test database server: " + msg);
    }
    PGresult *r = PQexec(c, sql.c_str());
    auto st = PQresultStatus(r);
    std::string msg = PQresultErrorMessage(r);
    PQclear(r);
    PQfinish(c);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
        throw std::runtime_error(sql + ": " + msg);
}

std::mutex g_mutex;
std::vector<std::string> g_created;
std::map<std::string, std::string> g_params;
bool g_ready = false;

// One connection for the process's exec and scalar calls (a connect costs more than most
// statements).
PGconn *g_conn = nullptr;

// The shared connection is closed first; FORCE ends sessions others still have open. Exceptions
// are swallowed because one leaving an exit handler would terminate the process.
void dropAll()
{
    if (g_conn) {
        PQfinish(g_conn);
        g_conn = nullptr;
    }
    try {
        auto server = parseServer();
        const std::string admin = toConninfo(server);
        for (const auto &db : g_created)
            execOn(admin, "DROP DATABASE IF EXISTS " + quoteIdent(db) + " WITH (FORCE)");
    } catch (...) {
    }
}

// The process id keeps parallel test binaries apart and the counter separates databases within
// one, as in zt_db_4711_1.
std::string uniqueName(const std::string &tag)
{
    static int counter = 0;
    return "zt_" + tag + "_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
}

// Also false when the server can't be reached; createDatabase then fails on its own connect and
// reports the reason.
bool templateExists(const std::string &admin)
{
    PGconn *c = PQconnectdb(admin.c_str());
    bool found = false;
    if (PQstatus(c) == CONNECTION_OK) {
        PGresult *r = PQexec(c, "select 1 from pg_database where datname = 'zarn5_template'");
        found = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1;
        PQclear(r);
    }
    PQfinish(c);
    return found;
}

std::string createDatabase(const std::string &tag, bool fromTemplate)
{
    auto server = parseServer();
    const std::string admin = toConninfo(server);
    const std::string name = uniqueName(tag);
    std::string sql = "CREATE DATABASE " + quoteIdent(name);
    if (fromTemplate && templateExists(admin))
        sql += " TEMPLATE zarn5_template";
    else
        sql += " TEMPLATE template0 ENCODING 'UTF8'";
    execOn(admin, sql);
    // Registered once, after the first successful create. Exit handlers and static destructors run
    // in reverse order, so g_created, constructed earlier, still exists when dropAll reads it.
    if (g_created.empty())
        std::atexit(dropAll);
    g_created.push_back(name);
    return name;
}

} // namespace

const std::map<std::string, std::string> &params()
{
    std::lock_guard lock(g_mutex);
    if (!g_ready) {
        g_params = parseServer();
        g_params["dbname"] = createDatabase("db", true);
        // Set last, so a failed create is tried again on the next call. After this g_params no
        // longer changes, which lets callers keep the reference without the lock.
        g_ready = true;
    }
    return g_params;
}

std::string conninfo()
{
    return toConninfo(params());
}

std::string createEmptyDatabase(const std::string &tag)
{
    std::lock_guard lock(g_mutex);
    return createDatabase(tag, false);
}

std::string createTemplateDatabase(const std::string &tag)
{
    std::lock_guard lock(g_mutex);
    return createDatabase(tag, true);
}

// Starts from the server's settings rather than params(), so it neither creates the main database
// nor takes the lock.
std::string conninfoFor(const std::string &dbname)
{
    auto p = parseServer();
    p["dbname"] = dbname;
    return toConninfo(p);
}

namespace {

// A test that terminates backends may break the shared connection: a broken link is
// opened again once before the call fails.
PGresult *run(const std::string &sql)
{
    // Fetched before locking, because conninfo() takes g_mutex through params() and the mutex is
    // not recursive.
    const std::string info = conninfo();
    std::lock_guard lock(g_mutex);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!g_conn || PQstatus(g_conn) != CONNECTION_OK) {
            if (g_conn)
                PQfinish(g_conn);
            g_conn = PQconnectdb(info.c_str());
            if (PQstatus(g_conn) != CONNECTION_OK) {
                std::string msg = PQerrorMessage(g_conn);
                PQfinish(g_conn);
                g_conn = nullptr;
                throw std::runtime_error("test database: " + msg);
            }
        }
        PGresult *r = PQexec(g_conn, sql.c_str());
        // A statement that fails on a working link is returned at once, not repeated. The caller
        // checks the result and must clear it.
        if (PQstatus(g_conn) == CONNECTION_OK || attempt == 1)
            return r;
        PQclear(r); // the link broke under the statement: once more on a new one
    }
    return nullptr;
}

} // namespace

void execIn(const std::string &dbname, const std::string &sql)
{
    execOn(conninfoFor(dbname), sql);
}

void exec(const std::string &sql)
{
    PGresult *r = run(sql);
    const auto st = PQresultStatus(r);
    const std::string msg = PQresultErrorMessage(r);
    PQclear(r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
        throw std::runtime_error(sql + ": " + msg);
}

// Gives the first column of the first row, and an empty string for no row or null. A statement
// that returns no row set, such as an update without returning, throws.
std::string scalar(const std::string &sql)
{
    PGresult *r = run(sql);
    std::string out;
    const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK;
    const std::string msg = PQresultErrorMessage(r);
    if (ok && PQntuples(r) > 0 && !PQgetisnull(r, 0, 0))
        out = PQgetvalue(r, 0, 0);
    PQclear(r);
    if (!ok)
        throw std::runtime_error(sql + ": " + msg);
    return out;
}

} // namespace testdb
