/*
 * Tests how an upgrade brings versioned stored functions up to date, where the version is the
 * number at the end of the name. Each test starts from an installed database, plants or drops some
 * versions, runs the update and compares the memo with the functions left on the server. An older
 * version present leads to an "updated" line, none at all to a "created" line, and a current one
 * to no line. What decides is the name: the body of an existing function is not compared.
 */
#include <gtest/gtest.h>

#include "core/db/uSchemaProbes.h"
#include "dbadmin/upgrade/uStoredFunctions.h"
#include "testhelpers.h"
#include "upgradedb.h"

namespace {

const QString Updated = QStringLiteral(" stored procedure updated");

class StoredFunctionsTest : public ::testing::Test
{
protected:
    void SetUp() override { db = std::make_unique<TUpgradeDb>(TUpgradeDb::FromInstall, "storedfn"); }
    void TearDown() override { db.reset(); }

    // Runs the full update with an empty memo and progress list, so what a test reads afterwards
    // comes from this run and not from an earlier one.
    void check()
    {
        db->Memo.clear();
        db->Steps.clear();
        auto u = db->Upgrade();
        UpdateStoredProcedures(*u);
        EXPECT_FALSE(db->Db.InTransaction());
    }
    // The upper-cased names of the server's functions whose name starts so.
    QStringList family(const QString &prefix)
    {
        // The prefix becomes a LIKE pattern, in which an underscore matches any character, and it
        // must be in upper case like the names it is compared with.
        return db->Rows("select upper(proname) from pg_proc p join pg_namespace n on n.oid = p.pronamespace "
                        "where n.nspname = current_schema() and upper(proname) like '" + prefix + "%' order by 1");
    }
    void plant(const QString &name, const QString &result = "void", const QString &body = "begin end")
    {
        // A plain create, so planting a name that already exists fails. The single integer
        // argument is the signature of the real functions of this family.
        db->Exec("create function " + name + "(ihuid integer) returns " + result + " language plpgsql as $$ " + body +
                 " $$");
    }

    std::unique_ptr<TUpgradeDb> db;
};

TEST_F(StoredFunctionsTest, AFreshDatabaseWritesNoLineAndShowsEachCheck)
{
    check();
    EXPECT_TRUE(db->Memo.isEmpty()) << db->Memo.join('\n').toStdString();
    // Seven checks for the seven function names whose lines the tests below expect, shown even
    // when nothing needs doing.
    ASSERT_EQ(db->Steps.size(), 7);
    EXPECT_EQ(db->Steps.first(), "Validating stored procedure SP_SETDUSERVICELEVEL_002...");
    EXPECT_EQ(db->Steps.last(), "Validating stored procedure SP_ASNTEMPHUASSIGN_002...");
}

TEST_F(StoredFunctionsTest, AnOlderUntaggedVersionIsReplacedAndTheTaggedFamilyIsLeftAlone)
{
    plant("SP_SETDUSERVICELEVEL_001");
    // The tagged name begins with the same text as the untagged family. Choosing old versions by
    // that prefix alone would drop it along with SP_SETDUSERVICELEVEL_001.
    plant("SP_SETDUSERVICELEVEL_QDM_001");
    db->Memo.clear();
    auto u = db->Upgrade();
    // Called for one function, because the full update goes through the QDM names as well.
    ValidateStoredProcedure(*u, "SP_SETDUSERVICELEVEL_002", StoredFunctionText("SP_SETDUSERVICELEVEL_002"));
    EXPECT_EQ(db->Memo, QStringList{"SP_SETDUSERVICELEVEL_002" + Updated});
    EXPECT_EQ(family("SP_SETDUSERVICELEVEL_QDM"),
              (QStringList{"SP_SETDUSERVICELEVEL_QDM_001", "SP_SETDUSERVICELEVEL_QDM_004"}));
    EXPECT_FALSE(ProcedureExists(*db->Query, "SP_SETDUSERVICELEVEL_001"));
    EXPECT_TRUE(ProcedureExists(*db->Query, "SP_SETDUSERVICELEVEL_002"));
    EXPECT_FALSE(db->Db.InTransaction());
}

// From 001 the update passes through 002 and 003 to 004. Each version takes the place of the one
// before it, so three lines are written and a single function remains.
TEST_F(StoredFunctionsTest, TheTaggedFamilyMovesForwardOneVersionAtATime)
{
    db->Exec("drop function SP_SETDUSERVICELEVEL_QDM_004(integer)");
    plant("SP_SETDUSERVICELEVEL_QDM_001");
    check();
    EXPECT_EQ(db->Memo, (QStringList{"SP_SETDUSERVICELEVEL_QDM_002" + Updated, "SP_SETDUSERVICELEVEL_QDM_003" + Updated,
                                     "SP_SETDUSERVICELEVEL_QDM_004" + Updated}));
    EXPECT_EQ(family("SP_SETDUSERVICELEVEL_QDM"), QStringList{"SP_SETDUSERVICELEVEL_QDM_004"});
    check();
    EXPECT_TRUE(db->Memo.isEmpty());
}

TEST_F(StoredFunctionsTest, FunctionsMissingInEveryVersionAreCreatedTheNewestOfTheFamilyAlone)
{
    db->Exec("drop function SP_SETDUSERVICELEVEL_002(integer); drop function SP_SETDUSERVICELEVEL_QDM_004(integer);"
             "drop function SP_LINKPACKSLIPTODU001(integer); drop function SP_CALCULATEHUSTOCKPRINT001(integer);"
             "drop function SP_ASNTEMPHUASSIGN_002(varchar, integer, integer, smallint, integer)");
    check();
    // With no older version to start from, the QDM family goes straight to 004, without lines for
    // 002 and 003.
    EXPECT_EQ(db->Memo, (QStringList{"SP_SETDUSERVICELEVEL_002 function created",
                                     "SP_SETDUSERVICELEVEL_QDM_004 function created",
                                     "SP_LINKPACKSLIPTODU001 function created",
                                     "SP_CALCULATEHUSTOCKPRINT001 function created",
                                     "SP_ASNTEMPHUASSIGN_002 function created"}));
    EXPECT_EQ(family("SP_SETDUSERVICELEVEL_QDM"), QStringList{"SP_SETDUSERVICELEVEL_QDM_004"});
    for (const QString &name : UpgradeFunctionNames()) {
        // Leaves out the QDM versions before 004, which are not meant to exist after this run.
        if (!name.contains("QDM_00") || name.endsWith("4")) {
            EXPECT_TRUE(ProcedureExists(*db->Query, name)) << name.toStdString();
        }
    }
    // The stock print works as the installer made it.
    EXPECT_EQ(db->Scalar("select SP_CALCULATEHUSTOCKPRINT001(-1)"), "0");
    check();
    EXPECT_TRUE(db->Memo.isEmpty());
}

TEST_F(StoredFunctionsTest, AnOlderVersionInUseStaysAndTheNewOneIsStillCreated)
{
    plant("SP_SETDUSERVICELEVEL_001", "integer", "begin return 1; end");
    // The view depends on the old function, so PostgreSQL refuses to drop it. That refusal must
    // not stop or undo the creation of version 002.
    db->Exec("create view ZZ_USES_OLD_LEVEL as select SP_SETDUSERVICELEVEL_001(0) as X");
    db->Exec("drop function SP_SETDUSERVICELEVEL_002(integer)");
    check();
    // The line says updated, not created, because an older version was found, even though it could
    // not be removed.
    EXPECT_EQ(db->Memo, QStringList{"SP_SETDUSERVICELEVEL_002" + Updated});
    EXPECT_TRUE(ProcedureExists(*db->Query, "SP_SETDUSERVICELEVEL_001"));
    EXPECT_TRUE(ProcedureExists(*db->Query, "SP_SETDUSERVICELEVEL_002"));
    db->Exec("drop view ZZ_USES_OLD_LEVEL");
}

TEST_F(StoredFunctionsTest, AVersionWithAnotherBodyIsKept)
{
    // The replacement keeps the bigint result, as PostgreSQL does not let create or replace change
    // a return type.
    db->Exec("create or replace function SP_CALCULATEHUSTOCKPRINT001(ihuid integer) returns bigint language sql as "
             "$$ select 7::bigint $$");
    check();
    EXPECT_TRUE(db->Memo.isEmpty());
    // Still 7, so the planted body survived. This differs from the target pass, which does replace
    // a function whose body is not the one in the schema files.
    EXPECT_EQ(db->Scalar("select SP_CALCULATEHUSTOCKPRINT001(1)"), "7");
}

} // namespace
