/*
 * Tests how the rights catalogue is brought into the ACTIONS table: missing rights are inserted,
 * changed ones set back, and unknown ones deleted together with their grants. Each test starts
 * from a freshly installed database, alters it with SQL, runs the synchronisation and then checks
 * both the memo lines and the tables. The later tests cover a delete that fails midway and a
 * transaction that is already open at the start.
 */
#include <gtest/gtest.h>

#include "dbadmin/upgrade/uRightsCatalogue.h"
#include "testhelpers.h"
#include "upgradedb.h"

namespace {

// Keeps just the lines about single rights, in their original order, so other memo lines don't
// disturb a comparison.
QStringList FunctionLines(const QStringList &memo)
{
    QStringList out;
    for (const QString &line : memo)
        if (line.startsWith(QLatin1String("Function ")))
            out << line;
    return out;
}

class RightsCatalogueTest : public ::testing::Test
{
protected:
    void SetUp() override { db = std::make_unique<TUpgradeDb>(TUpgradeDb::FromInstall, "rights"); }
    void TearDown() override { db.reset(); }

    // Runs the synchronisation once. The memo is cleared first, so after a second call it holds
    // the lines of that call alone, and the last progress report is kept for the tests to check.
    void sync()
    {
        db->Memo.clear();
        auto u = db->Upgrade();
        u->OnProgress = [this](int position, int maximum) {
            lastPosition = position;
            lastMaximum = maximum;
        };
        UpdateSecurityFunctions(*u);
        EXPECT_FALSE(db->Db.InTransaction());
    }

    std::unique_ptr<TUpgradeDb> db;
    // A value of -1 means that no progress was reported.
    int lastPosition = -1, lastMaximum = -1;
};

TEST_F(RightsCatalogueTest, TheSeededCatalogueEqualsTheFileSoAFreshDatabaseWritesNoLine)
{
    const int rows = int(RightsCatalogueRows().size());
    // The rights of the list and those the project added since.
    EXPECT_GE(rows, 310);
    EXPECT_EQ(db->Scalar("select count(*) from ACTIONS").toInt(), rows);
    sync();
    // Lines are written for changes alone, so an empty memo proves that the installed rights
    // already equal the catalogue. The progress still runs to the last row.
    EXPECT_TRUE(db->Memo.isEmpty()) << db->Memo.join('\n').toStdString();
    EXPECT_EQ(db->Steps, QStringList{"Updating security functions..."});
    EXPECT_EQ(lastPosition, rows);
    EXPECT_EQ(lastMaximum, rows);
}

TEST_F(RightsCatalogueTest, AnEmptiedTableGetsEveryRowOnceAndASecondRunWritesNothing)
{
    // The grants refer to the rights by ACTID, so they are deleted first.
    db->Exec("delete from ACCESSLEVELS_ACTIONS; delete from ACTIONS");
    sync();
    const QStringList lines = FunctionLines(db->Memo);
    ASSERT_EQ(lines.size(), RightsCatalogueRows().size());
    EXPECT_EQ(lines.first(), "Function inserted, mnuImportServer - View import files");
    for (const QString &line : lines)
        EXPECT_TRUE(line.startsWith("Function inserted, ")) << line.toStdString();
    // Quotation marks are dropped from the fields.
    EXPECT_EQ(db->Scalar("select ACTDESC from ACTIONS where ACTNAME = 'mnuRepHUsNotProcessed'"), "HUs not processed");
    EXPECT_EQ(db->Scalar("select ACTMODULE || '|' || SORTINDEX from ACTIONS where ACTNAME = 'RemoveRoutes'"),
              "2 Process|42");
    // The second run finds equal rows everywhere, which shows that the stored values compare as
    // equal to the catalogue's after a round trip through the table.
    sync();
    EXPECT_TRUE(FunctionLines(db->Memo).isEmpty()) << db->Memo.join('\n').toStdString();
}

TEST_F(RightsCatalogueTest, ChangedRowsAreSetBackAndUnknownOnesGoWithTheirGrants)
{
    // Prepares one case of each kind: a changed sort index, a right the catalogue doesn't know
    // with a grant on it, and a known right whose name differs in case alone.
    db->Exec("update ACTIONS set SORTINDEX = 999 where ACTNAME = 'RemoveRoutes';"
             "insert into ACTIONS (ACTNAME, ACTDESC, ACTMODULE, SORTINDEX) values ('zzHandMade', 'by hand', '1 File', 5);"
             "update ACTIONS set ACTNAME = 'MNUCHANGEPASSWORD' where ACTNAME = 'mnuChangePassword';"
             "insert into ACCESSLEVELS_ACTIONS (ACCESSLEVELID, ACTID) select min(ACCESSLEVELID), "
             "(select ACTID from ACTIONS where ACTNAME = 'zzHandMade') from ACCESSLEVELS");
    // The renamed right kept its ACTID and so its grants. Making sure that there are some gives
    // the later check for none its meaning.
    const int grantsOfCase = db->Scalar("select count(*) from ACCESSLEVELS_ACTIONS g join ACTIONS a on a.ACTID = "
                                        "g.ACTID where a.ACTNAME = 'MNUCHANGEPASSWORD'")
                                 .toInt();
    EXPECT_GT(grantsOfCase, 0);
    sync();
    // Names are compared with their case, so the renamed right counts as unknown and is deleted,
    // while the catalogue's spelling is inserted as new. Inserts and updates are written before
    // the deletes. The second dash before "Remove routes" belongs to the description.
    EXPECT_EQ(FunctionLines(db->Memo),
              (QStringList{"Function inserted, mnuChangePassword - Change my password",
                           "Function updated, RemoveRoutes - -Remove routes",
                           // in the order read
                           "Function deleted, MNUCHANGEPASSWORD", "Function deleted, zzHandMade"}));
    EXPECT_EQ(db->Scalar("select SORTINDEX from ACTIONS where ACTNAME = 'RemoveRoutes'"), "42");
    EXPECT_EQ(db->Scalar("select count(*) from ACTIONS where ACTNAME in ('zzHandMade', 'MNUCHANGEPASSWORD')"), "0");
    // The case twin's grants went with it; the catalogue's name is a new right without any.
    EXPECT_EQ(db->Scalar("select count(*) from ACCESSLEVELS_ACTIONS g where not exists "
                         "(select 1 from ACTIONS a where a.ACTID = g.ACTID)"),
              "0");
    EXPECT_EQ(db->Scalar("select count(*) from ACCESSLEVELS_ACTIONS g join ACTIONS a on a.ACTID = g.ACTID "
                         "where a.ACTNAME = 'mnuChangePassword'"),
              "0");
    EXPECT_EQ(db->Scalar("select count(*) from ACTIONS").toInt(), RightsCatalogueRows().size());
}

TEST_F(RightsCatalogueTest, AFailingDeleteRollsTheWholeSynchronisationBackAndTheRunStillCloses)
{
    // The changed index gives the run an update that succeeds before the delete of zzHandMade
    // fails, so there is something to roll back.
    db->Exec("update ACTIONS set SORTINDEX = 999 where ACTNAME = 'RemoveRoutes';"
             "insert into ACTIONS (ACTNAME, ACTDESC, ACTMODULE, SORTINDEX) values ('zzHandMade', 'by hand', '1 File', 5)");
    // The trigger refuses any delete from ACTIONS, which makes the server raise an error in the
    // last phase of the synchronisation.
    db->Exec("create function ZZ_REFUSE_ACTIONS() returns trigger language plpgsql as "
             "$$ begin raise exception 'refused by the test'; end $$;"
             "create trigger ZZ_ACTIONS_BD before delete on ACTIONS for each row execute function ZZ_REFUSE_ACTIONS()");
    auto u = db->Upgrade();
    // Steps, target and stored procedures are switched off, so the memo holds the lines of the
    // synchronisation and the closing lines alone.
    u->StepRows = [](int) { return TUpgradeStep(); };
    u->RunTarget = false;
    u->UpdateStoredProcedures = nullptr;
    u->Run();
    const QStringList memo = WithoutDuration(db->Memo);
    // One line for the update, one for the error and three closing lines. The error is written to
    // the memo and does not leave Run.
    ASSERT_EQ(memo.size(), 5) << memo.join('\n').toStdString();
    EXPECT_EQ(memo[0], "Function updated, RemoveRoutes - -Remove routes");
    EXPECT_TRUE(memo[1].startsWith("AUpdateFunctionList: ")) << memo[1].toStdString();
    EXPECT_TRUE(memo[1].contains("refused by the test")) << memo[1].toStdString();
    EXPECT_EQ(memo.mid(2), (QStringList{QString(24, '='), "Completed in", QString(24, '=')}));
    // The memo still names the update, but the table has the old 999 again: the lines tell what
    // was attempted, and the rollback undoes the update along with the failed delete.
    EXPECT_EQ(db->Scalar("select SORTINDEX from ACTIONS where ACTNAME = 'RemoveRoutes'"), "999");
    EXPECT_EQ(db->Scalar("select count(*) from ACTIONS where ACTNAME = 'zzHandMade'"), "1");
    EXPECT_FALSE(db->Db.InTransaction());
    // The trigger is dropped first, because PostgreSQL refuses to drop a function that a trigger
    // still uses.
    db->Exec("drop trigger ZZ_ACTIONS_BD on ACTIONS; drop function ZZ_REFUSE_ACTIONS()");
}

TEST_F(RightsCatalogueTest, AnOpenTransactionAtTheStartEndsTheRun)
{
    auto u = db->Upgrade();
    db->Db.StartTransaction();
    // The synchronisation starts a transaction of its own and can't do so inside another. Called
    // directly, it passes the exception on to the caller.
    EXPECT_EQ(ExceptionMessage([&] { AUpdateFunctionList(*u, RightsCatalogueRows()); }),
              "SYSERR146: Transaction already started");
    // Ends the transaction that the test itself opened.
    db->Db.Rollback();
}

} // namespace
