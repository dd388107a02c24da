#pragma once
#include <map>
#include <string>

// The test binary's own database, made from the template database that the
// test command builds once per run from db/install.sql. The server comes from
// ZARN5_TEST_PG (a libpq conninfo). The database is dropped when the binary ends.
namespace testdb {

// Connection keywords (host, port, user, password, dbname) of this binary's database.
const std::map<std::string, std::string> &params();

// The same as a conninfo string, for plain libpq use in tests.
std::string conninfo();

// A further empty database (no schema) for tests that install into it;
// dropped at exit like the main one. Returns its name.
std::string createEmptyDatabase(const std::string &tag);

// A further database made from the template like the main one (for tests that change
// its schema); dropped at exit like the main one. Returns its name.
std::string createTemplateDatabase(const std::string &tag);

// Conninfo of a named database on the test server.
std::string conninfoFor(const std::string &dbname);

// Runs SQL on this binary's database through bare libpq; throws on failure.
void exec(const std::string &sql);

// Runs SQL on another database of the test server (one made by the calls above).
void execIn(const std::string &dbname, const std::string &sql);

// Runs a query and returns the first column of the first row ("" when none or NULL).
std::string scalar(const std::string &sql);

} // namespace testdb
