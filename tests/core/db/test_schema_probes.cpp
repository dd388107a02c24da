/*
 * Runs the schema probes and the schema changes against a live PostgreSQL server and compares
 * their answers with objects the fixture has just built. SetUp creates a table, index, sequence,
 * trigger and two overloads of one function, and the tests hand the fixture's query to the
 * functions under test. Reading q.SQL() afterwards shows the statement last put into that query,
 * which is how exact ALTER texts and refusals are checked. The derived fixture adds numbered
 * functions for the tests that drop old versions. Nothing is torn down at the end, so SetUp has to
 * remove what an earlier test left.
 */
#include <gtest/gtest.h>

#include "core/db/uDatabasePG.h"
#include "core/db/uSchemaProbes.h"
#include "pgtest.h"
#include "testdb.h"

#include <functional>

// What the schema upgrade asks of the site database, and the column and function
// changes it makes, against the real server.

namespace {

// The schema has to be set before Open, on top of the shared test settings.
// ProbesLookInTheCurrentSchemaOnly relies on this to get a second connection whose current schema
// is probe_s; the other caller passes no schema.
void openTestDatabase(TPgConnection &db, const QString &schema = {})
{
    ConfigureTestConnection(db);
    db.SetSchema(schema);
    db.Open();
}

// GoogleTest builds a new fixture object for each test, so the connection and query start fresh,
// while the server objects outlive it until the next SetUp drops them.
class SchemaProbesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        openTestDatabase(db);
        // Drops come first because there is no TearDown. Dropping the table with cascade takes its
        // index, key and trigger along, which frees probe_fn(). Both overloads are dropped by
        // signature, as PostgreSQL treats probe_fn() and probe_fn(int) as separate functions. The
        // column mix is deliberate: code has a length and NOT NULL, note has neither, and qty has
        // no default until a test sets one.
        testdb::exec("SET client_min_messages = warning; "
            "drop table if exists probe_t cascade; drop sequence if exists gen_probe; "
            "drop function if exists probe_fn() cascade; drop function if exists probe_fn(int); "
            "create table probe_t (id int constraint probe_t_pk primary key, code varchar(20) not null, "
            "  note text, qty int4); "
            "create index probe_t_code_idx on probe_t (code); "
            "create sequence gen_probe; "
            "create function probe_fn() returns trigger language plpgsql as $$ begin return new; end $$; "
            "create function probe_fn(n int) returns int language sql as $$ select n $$; "
            "create trigger probe_t_bi before insert on probe_t for each row execute function probe_fn()");
    }

    std::string scalar(const char *sql) { return testdb::scalar(sql); }

    TPgConnection db;
    // Declared after db because it takes its address: members are destroyed in reverse order, so
    // the query goes before the connection it points to.
    TPgQuery q{&db, nullptr};
};

TEST_F(SchemaProbesTest, ProbesFoldNamesAsUnquotedNamesAreKept)
{
    // Hits are paired with near misses. GEN_PROBE is a sequence and probe_t a table, so
    // SequenceExists has to look at the kind of object and not just the name. The quoted name
    // would turn a pasted condition into one that is true for any row, so false shows it was taken
    // as plain text. HuHeader is not made by SetUp: the test database must already hold the site
    // tables.
    const struct {
        const char *label;
        std::function<bool(TPgQuery &)> probe;
        bool expected;
    } cases[] = {
        {"site table, blanks and mixed case", [](TPgQuery &t) { return TableExists(t, " HuHeader "); }, true},
        {"missing table", [](TPgQuery &t) { return TableExists(t, "probe_missing"); }, false},
        {"a quote cannot widen the probe", [](TPgQuery &t) { return TableExists(t, "x' or 'a'='a"); }, false},
        {"column", [](TPgQuery &t) { return ColumnExists(t, "PROBE_T", " Code "); }, true},
        {"missing column", [](TPgQuery &t) { return ColumnExists(t, "probe_t", "nope"); }, false},
        {"sequence", [](TPgQuery &t) { return SequenceExists(t, "GEN_PROBE"); }, true},
        {"a table is no sequence", [](TPgQuery &t) { return SequenceExists(t, "probe_t"); }, false},
        {"constraint", [](TPgQuery &t) { return ConstraintExists(t, "PROBE_T_PK "); }, true},
        {"missing constraint", [](TPgQuery &t) { return ConstraintExists(t, "probe_t_fk"); }, false},
        {"index", [](TPgQuery &t) { return IndexExists(t, "Probe_T_Code_Idx"); }, true},
        {"missing index", [](TPgQuery &t) { return IndexExists(t, "probe_t_note_idx"); }, false},
        {"function", [](TPgQuery &t) { return ProcedureExists(t, " PROBE_FN"); }, true},
        {"missing function", [](TPgQuery &t) { return ProcedureExists(t, "probe_fn2"); }, false},
        {"trigger", [](TPgQuery &t) { return TriggerExists(t, " PROBE_T_BI "); }, true},
        {"missing trigger", [](TPgQuery &t) { return TriggerExists(t, "probe_t_bu"); }, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.probe(q), c.expected) << c.label;
}

TEST_F(SchemaProbesTest, ColumnFactsOfPresentAndMissingColumns)
{
    // A missing column reads as length 0 and nullable, the same as note gives. Code that must tell
    // a missing column from a nullable one has to ask ColumnExists first.
    const struct {
        const char *column;
        const char *type;
        int length;
        bool allowsNull;
        bool isNotNull;
    } cases[] = {
        {"CODE", "varchar", 20, false, true},
        {" note ", "text", 0, true, false},
        {"Qty", "int4", 0, true, false},
        {"missing", "", 0, true, false},
    };
    for (const auto &c : cases) {
        const QString column = QString::fromLatin1(c.column);
        EXPECT_EQ(GetColumnType(q, "Probe_T", column), QString::fromLatin1(c.type)) << c.column;
        EXPECT_EQ(GetColumnLength(q, "Probe_T", column), c.length) << c.column;
        EXPECT_EQ(ColumnAllowsNull(q, "Probe_T", column), c.allowsNull) << c.column;
        EXPECT_EQ(ColumnIsNotNull(q, "Probe_T", column), c.isNotNull) << c.column;
    }
}

TEST_F(SchemaProbesTest, ProbesLookInTheCurrentSchemaOnly)
{
    // probe_s gets its own probe_t with code as int4 not null, so the two connections must give
    // different answers for the same table and column name. The leading drop clears a schema left
    // behind by a run that stopped before the last line.
    testdb::exec("drop schema if exists probe_s cascade; create schema probe_s; "
        "create table probe_s.probe_t (code int4 not null); create table probe_s.probe_s_only (n int); "
        "create function probe_s.probe_s_fn() returns int language sql as $$ select 1 $$");
    TPgConnection other;
    openTestDatabase(other, QStringLiteral("probe_s"));
    TPgQuery oq(&other, nullptr);

    EXPECT_TRUE(TableExists(oq, "probe_s_only"));
    EXPECT_FALSE(TableExists(q, "probe_s_only"));
    // The second connection must not fall back to the schema that holds the site tables, even for
    // a table that is certain to be found through the first one.
    EXPECT_FALSE(TableExists(oq, "huheader"));
    EXPECT_TRUE(ProcedureExists(oq, "probe_s_fn"));
    EXPECT_FALSE(ProcedureExists(q, "probe_s_fn"));
    EXPECT_FALSE(ColumnExists(oq, "probe_t", "note"));
    EXPECT_EQ(GetColumnType(oq, "probe_t", "code"), "int4");
    EXPECT_EQ(GetColumnType(q, "probe_t", "code"), "varchar");
    EXPECT_EQ(GetColumnLength(oq, "probe_t", "code"), 0);
    EXPECT_FALSE(ColumnAllowsNull(oq, "probe_t", "code"));
    // The index and trigger belong to the other probe_t. Matching on the name without the schema
    // would wrongly report them here.
    EXPECT_FALSE(IndexExists(oq, "probe_t_code_idx"));
    EXPECT_FALSE(TriggerExists(oq, "probe_t_bi"));
    db.ExecSQL(QStringLiteral("drop schema probe_s cascade"));
}

TEST_F(SchemaProbesTest, AddColumnWithDefaultSendsItsStatement)
{
    // ORDERHEADER is a real site table, so this part runs in a transaction. Ending it with false
    // undoes the ALTER, as the ColumnExists check after it shows, and the table is left as it was
    // found.
    StartQueryTransaction(q, false);
    AddColumnWithDefault(q, "ORDERHEADER", "PROBESTATUS", false, "0", "SMALLINT");
    EXPECT_EQ(q.SQL(), QStringLiteral("ALTER TABLE ORDERHEADER ADD PROBESTATUS SMALLINT DEFAULT 0 "));
    EXPECT_EQ(GetColumnType(q, "orderheader", "probestatus"), "int2");
    EndQueryTransaction(q, false);
    EXPECT_FALSE(ColumnExists(q, "orderheader", "probestatus"));

    // The row goes in before the NOT NULL column is added, so it shows that the default also fills
    // rows already there. The default is passed as SQL text, which is why the string carries its
    // own quotes: 'N' in the call becomes DEFAULT 'N' in the statement.
    RunSQL(q, QStringLiteral("insert into probe_t (id, code) values (1, 'A')"));
    AddColumnWithDefault(q, "probe_t", "flag", true, "'N'", "char(1)");
    EXPECT_EQ(q.SQL(), QStringLiteral("ALTER TABLE probe_t ADD flag char(1) DEFAULT 'N' NOT NULL"));
    EXPECT_TRUE(ColumnIsNotNull(q, "probe_t", "flag"));
    EXPECT_EQ(scalar("select flag from probe_t where id = 1"), "N");
}

TEST_F(SchemaProbesTest, ColumnChanges)
{
    AddColumn(q, "probe_t", "extra", "varchar(10)");
    EXPECT_EQ(q.SQL(), QStringLiteral("ALTER TABLE probe_t ADD extra varchar(10)"));
    EXPECT_EQ(GetColumnType(q, "probe_t", "extra"), "varchar");

    // SET DEFAULT affects later inserts and leaves stored rows alone, so the row is inserted after
    // the change and omits qty to pick up the 0.
    SetColumnDefaultZero(q, "probe_t", "qty");
    EXPECT_EQ(q.SQL(), QStringLiteral("ALTER TABLE probe_t ALTER COLUMN qty SET DEFAULT 0;"));
    RunSQL(q, QStringLiteral("insert into probe_t (id, code) values (1, 'A')"));
    EXPECT_EQ(scalar("select qty from probe_t where id = 1"), "0");

    SetColumnAllowsNull(q, " PROBE_T ", "Code", true);
    EXPECT_TRUE(ColumnAllowsNull(q, "probe_t", "code"));
    // Leaves code NULL in row 2, which makes the later attempt to restore NOT NULL fail. Once that
    // row is deleted the same call succeeds.
    RunSQL(q, QStringLiteral("insert into probe_t (id) values (2)"));
    // A NOT NULL that the rows break is refused by the server, not written over them.
    EXPECT_THROW(SetColumnAllowsNull(q, "probe_t", "code", false), EPgError);
    EXPECT_TRUE(ColumnAllowsNull(q, "probe_t", "code"));
    RunSQL(q, QStringLiteral("delete from probe_t where id = 2"));
    SetColumnAllowsNull(q, "probe_t", "code", false);
    EXPECT_FALSE(ColumnAllowsNull(q, "probe_t", "code"));

    EXPECT_TRUE(DropColumn(q, "probe_t", "extra"));
    EXPECT_EQ(q.SQL(), QStringLiteral("ALTER TABLE probe_t DROP extra"));
    EXPECT_FALSE(ColumnExists(q, "probe_t", "extra"));
    // Asks for qty and id in front, yet gets 0 back and the order stays id, code, note, qty.
    // Callers cannot count on this function to move columns.
    EXPECT_EQ(ReorderTableColumns(q, "probe_t", {"qty", "id"}), 0);
    EXPECT_EQ(scalar("select string_agg(column_name, ',' order by ordinal_position) from "
                     "information_schema.columns where table_name = 'probe_t'"),
              "id,code,note,qty");
}

TEST_F(SchemaProbesTest, NamesThatAreNotPlainAreRefusedBeforeAnythingIsSent)
{
    const char *names[] = {"probe_t; drop table probe_t", "probe_t--", "\"probe_t\"", "probe t", "1probe", ""};
    for (const char *name : names) {
        const QString bad = QString::fromLatin1(name);
        // Puts a known text into the query. If a refused call had set its own statement before
        // checking the name, q.SQL() would no longer read select 1 at the end of the loop.
        RunSQL(q, QStringLiteral("select 1"));
        EXPECT_THROW(AddColumn(q, bad, "x", "int"), Exception) << name;
        EXPECT_THROW(AddColumnWithDefault(q, "probe_t", bad, false, "0", "int"), Exception) << name;
        EXPECT_THROW(DropColumn(q, "probe_t", bad), Exception) << name;
        EXPECT_THROW(SetColumnDefaultZero(q, bad, "qty"), Exception) << name;
        EXPECT_THROW(SetColumnAllowsNull(q, "probe_t", bad, true), Exception) << name;
        EXPECT_EQ(q.SQL(), QStringLiteral("select 1")) << name;
    }
    EXPECT_TRUE(TableExists(q, "probe_t"));
}

TEST_F(SchemaProbesTest, DropProcedureDropsEveryArgumentList)
{
    // The trigger depends on probe_fn(), and PostgreSQL refuses a plain drop of a function that a
    // trigger still uses.
    db.ExecSQL(QStringLiteral("drop trigger probe_t_bi on probe_t"));
    EXPECT_TRUE(DropProcedure(q, " PROBE_FN "));
    EXPECT_FALSE(ProcedureExists(q, "probe_fn"));
    // With both overloads gone there is nothing left to drop, which is reported as false and not
    // as an error.
    EXPECT_FALSE(DropProcedure(q, "probe_fn"));
}

// Adds a family of numbered functions to the base fixture, plus names that resemble the family
// without belonging to it.
class OldVersionsTest : public SchemaProbesTest
{
protected:
    void SetUp() override
    {
        SchemaProbesTest::SetUp();
        // The view goes first, since it would block dropping the function it calls. The loop drops
        // by regprocedure, which includes the argument types, so overloads are removed too.
        // spax_001 is there because an underscore is a wildcard in LIKE: an unescaped sp_x_
        // pattern would match it. sp_xy_001 shares only the beginning, and sp_x_abc has no number.
        testdb::exec("drop view if exists probe_uses_v1; "
            "do $$ declare f regprocedure; begin "
            "  for f in select oid::regprocedure from pg_proc where proname ~ '^sp.x' "
            "  loop execute 'drop function ' || f; end loop; end $$; "
            "create function sp_x_001() returns int language sql as $$ select 1 $$; "
            "create function sp_x_001(n int) returns int language sql as $$ select n $$; "
            "create function sp_x_002() returns int language sql as $$ select 2 $$; "
            "create function sp_x_003() returns int language sql as $$ select 3 $$; "
            "create function sp_xy_001() returns int language sql as $$ select 1 $$; "
            "create function spax_001() returns int language sql as $$ select 1 $$; "
            "create function sp_x_abc() returns int language sql as $$ select 0 $$");
    }

    std::string functions()
    {
        // distinct folds the two overloads of sp_x_001 into one name. Collation C sorts by byte
        // value, so the expected order, with the underscore before letters, does not depend on the
        // server's locale.
        return scalar("select string_agg(distinct proname::text collate \"C\", ',' "
                      "order by proname::text collate \"C\") from pg_proc "
                      "where proname ~ '^sp.x'");
    }
};

TEST_F(OldVersionsTest, DropsTheOlderVersionsOfTheFamilyOnly)
{
    // Versions 001, in both overloads, and 002 are below 003 and go. After a true result no
    // transaction is open, unlike the false case below.
    EXPECT_TRUE(DropOldProcedureVersions(q, "SP_X_003"));
    EXPECT_EQ(functions(), "sp_x_003,sp_x_abc,sp_xy_001,spax_001");
    EXPECT_FALSE(db.InTransaction());

    // Nothing older left: false, and the transaction it started is the caller's to end.
    EXPECT_FALSE(DropOldProcedureVersions(q, "SP_X_003"));
    EXPECT_TRUE(db.InTransaction());
    EndQueryTransaction(q, false);

    // None of these gives both a family and a number to compare. Ending the transaction inside the
    // loop keeps one left open by a false result from reaching the next name.
    for (const char *name : {"SP_X_ABC", "SP_X_-01", "003", " "}) {
        EXPECT_FALSE(DropOldProcedureVersions(q, name)) << name;
        EndQueryTransaction(q, false);
    }
    EXPECT_EQ(functions(), "sp_x_003,sp_x_abc,sp_xy_001,spax_001");
}

TEST_F(OldVersionsTest, AVersionThatCannotBeDroppedIsSkipped)
{
    // The view calls the overload with an argument, so the server refuses to drop that one. A
    // failed statement normally aborts the whole PostgreSQL transaction, yet 002 must still
    // disappear and the result stay true, so one refusal may not undo the other drops.
    db.ExecSQL(QStringLiteral("create view probe_uses_v1 as select sp_x_001(5) as n"));
    EXPECT_TRUE(DropOldProcedureVersions(q, "sp_x_003"));
    EXPECT_EQ(functions(), "sp_x_001,sp_x_003,sp_x_abc,sp_xy_001,spax_001");
    EXPECT_FALSE(db.InTransaction());
    EXPECT_TRUE(ProcedureExists(q, "sp_x_003"));
    db.ExecSQL(QStringLiteral("drop view probe_uses_v1"));
}

} // namespace
