/*
 * Feeds scripts to SplitSqlScript and compares the returned list with the statements expected, in
 * order and without their closing semicolons. The cases concern semicolons that do not end a
 * statement: those in comments, quotes and dollar-quoted bodies.
 */
#include <gtest/gtest.h>

#include "core/db/uSqlScript.h"
#include "testhelpers.h"

namespace {

TEST(SqlScript, StatementsKeepBodiesAndDropComments)
{
    const struct {
        const char *script;
        // A backslash line ends at its line break, not at a semicolon. In the last dollar case
        // `$1` opens no body, and the unterminated tail `select $1` is still returned.
        QStringList statements;
    } cases[] = {
        {"select 1; select 2;", {"select 1", "select 2"}},
        {"-- a note; still a note\nselect ';' -- and here ;\n;", {"select ';'"}},
        {"/* one; */ select 1 /* two; */;", {"select 1"}},
        {"create function f() returns int language plpgsql as $$ begin return 1; end $$;",
         {"create function f() returns int language plpgsql as $$ begin return 1; end $$"}},
        {"do $body$ begin perform 1; end $body$; select $1", {"do $body$ begin perform 1; end $body$", "select $1"}},
        {"\\ir core/install.sql\n\\set ON_ERROR_STOP 1\nselect 1;", {"\\ir core/install.sql", "\\set ON_ERROR_STOP 1", "select 1"}},
        {"select 'it''s; here' as \"a;b\";", {"select 'it''s; here' as \"a;b\""}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SplitSqlScript(QString::fromUtf8(c.script)), c.statements) << c.script;
}

} // namespace
