/*
 * Checks that a save is refused when the rows a window read have changed or gone since. A read
 * through a short-lived grid leaves a TLoadedRows, a change is then made from another session, and
 * the save compares the two inside its transaction before it writes. The order matters: the
 * compare reads the row with For Update, so the row cannot change between check and write. The
 * outcome is a text, empty if the save went through and otherwise the message of the refusal.
 */
#include <gtest/gtest.h>

#include "core/db/uDatabasePG.h"
#include "core/db/uLoadedRows.h"
#include "pgtest.h"
#include "testdb.h"
#include "testvalues.h"
#include "workstations.h"

#include <functional>

// Two stations read a row (or a list) as a window does; the other changes or deletes it;
// this station's save checks what it read under the lock.

namespace {

class LoadedRowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ConfigureTestConnection(db);
        db.Open();
        ConfigureTestConnection(other);
        other.Open();
        // Row 1 has a null flag, which the grid shows as 0, so the tests also cover a column whose
        // shown value differs from the stored one.
        testdb::exec("drop table if exists lr_rows; drop table if exists lr_items;"
                     "create table lr_rows (id int primary key, name text, flag smallint, note text);"
                     "insert into lr_rows values (1, 'one', null, 'n1'), (2, 'two', 1, 'n2');"
                     "create table lr_items (parentid int, itemid int, qty int);"
                     "insert into lr_items values (1, 10, 1), (1, 11, 2), (2, 20, 1)");
    }
    void TearDown() override
    {
        // The bin is inserted by only one test but removed here, so it also goes when that test
        // stops halfway. The replica role keeps ordinary triggers and foreign key checks from
        // firing during the delete.
        testdb::exec("drop table if exists lr_rows; drop table if exists lr_items;"
                     "set session_replication_role = replica; delete from bins where binid = 97001;"
                     "set session_replication_role = origin");
        other.Close();
    }

    // The row as a grid shows it: one column through an expression, and its version.
    TLoadedRows Row(TPgConnection &connection, int id, bool versioned = true)
    {
        // The grid is gone when the function returns; the result has to stand without it, as a
        // window's record does.
        TPgQuery grid(&connection, nullptr);
        grid.SetSQL(QStringLiteral("Select a.id, a.name, coalesce(a.flag, 0) as flag") +
                    (versioned ? QStringLiteral(", ") + RowVersionColumn(QStringLiteral("lr_rows"), QStringLiteral("a"))
                               : QString()) +
                    QStringLiteral(" From lr_rows a Order by a.id"));
        grid.Open();
        // Current takes the row the grid stands on, so the grid must find the id first. EXPECT is
        // used because ASSERT cannot return from a function that has a result.
        EXPECT_TRUE(grid.Locate(QStringLiteral("ID"), id));
        return TLoadedRows::Current(grid);
    }
    TLoadedRows Items(TPgConnection &connection, int parentID)
    {
        TPgQuery grid(&connection, nullptr);
        grid.SetSQL(QStringLiteral("Select itemid, qty, ") + RowVersionColumn(QStringLiteral("lr_items")) +
                    QStringLiteral(" From lr_items Where parentid = :ID Order by itemid"));
        grid.ParamByName("ID").SetAsInteger(parentID);
        grid.Open();
        // All keeps the version of each row and also how many there were, so an empty list is
        // still something that was read.
        return TLoadedRows::All(grid);
    }

    // This station's save: the check under the lock, then a write of the name.
    QString Save(const TLoadedRows &loaded, int id, const QString &gone = RecordGoneText, bool versioned = true)
    {
        // A refusal raises before Commit, so the guard rolls back, the lock is released and the
        // update below is not reached.
        return failureOf([&] {
            TQueryTransaction transaction = StartQueryTransaction(q, false);
            // For Update holds the row until the transaction ends. A plain select would let
            // another station write between the compare and the update, and that write would be
            // lost. Without a version, the compare falls back on name and flag.
            CheckUnchanged(q, loaded,
                           QStringLiteral("Select ") +
                               (versioned ? RowVersionColumn(QStringLiteral("lr_rows"))
                                          : QStringLiteral("name, flag")) +
                               QStringLiteral(" From lr_rows Where id = :ID For Update"),
                           {{QStringLiteral("ID"), id}}, RecordChangedText, gone);
            RunSQL(q, QStringLiteral("Update lr_rows Set name = 'mine' Where id = :ID"), {{QStringLiteral("ID"), id}});
            q.Close();
            transaction.Commit();
        });
    }
    QString SaveItems(const TLoadedRows &parent, const TLoadedRows &items, int parentID)
    {
        return failureOf([&] {
            TQueryTransaction transaction = StartQueryTransaction(q, false);
            const TSqlParams id = {{QStringLiteral("ID"), parentID}};
            // The parent is checked first because its lock protects the list: stations that save
            // the list in this way must wait here, so the items can be read without a lock of
            // their own.
            CheckUnchanged(q, parent,
                           QStringLiteral("Select ") + RowVersionColumn(QStringLiteral("lr_rows")) +
                               QStringLiteral(" From lr_rows Where id = :ID For Update"),
                           id);
            // Restricted to one parent, so changes to another parent's items do not refuse the
            // save.
            CheckUnchanged(q, items,
                           QStringLiteral("Select ") + RowVersionColumn(QStringLiteral("lr_items")) +
                               QStringLiteral(" From lr_items Where parentid = :ID"),
                           id);
            // Replaces the list with a single row that reads as "99:9", so a save that went
            // through cannot be mistaken for the old list.
            RunSQL(q, QStringLiteral("Delete From lr_items Where parentid = :ID"), id);
            RunSQL(q, QStringLiteral("Insert Into lr_items Values (:ID, 99, 9)"), id);
            q.Close();
            transaction.Commit();
        });
    }

    TPgConnection db, other;
    // Declared after db so that the query is destroyed before its connection.
    TPgQuery q{&db, nullptr};
};

// The version covers the whole row, so a change counts even in a column that is neither shown nor
// saved. Writing a name back unchanged counts too, because PostgreSQL stores a new row version for
// each update.
TEST_F(LoadedRowsTest, AnyChangeOfTheRowSinceItWasReadIsRefusedAndAGoneRowToo)
{
    struct TCase {
        const char *what;
        const char *change; // by the other station, after both read
        QString expected;
        const char *kept;   // the row afterwards
    };
    const TCase cases[] = {
        {"nothing changed", "select 1", QString(), "mine/0/n1"},
        {"a column the save does not write nor the grid shows", "update lr_rows set note = 'x' where id = 1",
         RecordChangedText, "one/0/x"},
        {"a column the grid reads through an expression", "update lr_rows set flag = 1 where id = 1",
         RecordChangedText, "one/1/n1"},
        {"the column the save writes", "update lr_rows set name = 'theirs' where id = 1", RecordChangedText,
         "theirs/0/n1"},
        {"written back unchanged", "update lr_rows set name = name where id = 1", RecordChangedText, "one/0/n1"},
        {"deleted", "delete from lr_rows where id = 1", RecordGoneText, ""},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.what);
        // The cases change or delete row 1, so it is made anew for each and read only after that.
        testdb::exec("delete from lr_rows where id = 1; insert into lr_rows values (1, 'one', null, 'n1')");
        const TLoadedRows mine = Row(db, 1);
        ASSERT_TRUE(mine.Versioned());
        testdb::exec(c.change);
        EXPECT_EQ(Save(mine, 1), c.expected);
        // Shows whose write survived: the name is "mine" only if the save went through. For the
        // deleted row nothing is found and the text is empty.
        EXPECT_EQ(testdb::scalar("select name || '/' || coalesce(flag, 0) || '/' || note from lr_rows where id = 1"),
                  c.kept);
    }
}

// The caller can pass its own text for a missing row. The count shows that the refused save did
// not bring the row back.
TEST_F(LoadedRowsTest, AGoneRowIsRefusedWithTheSavesOwnText)
{
    const TLoadedRows mine = Row(db, 2);
    testdb::exec("delete from lr_rows where id = 2");
    EXPECT_EQ(Save(mine, 2, QStringLiteral("The thing no longer exists.")), "The thing no longer exists.");
    EXPECT_EQ(testdb::scalar("select count(*) from lr_rows where id = 2"), "0");
}

TEST_F(LoadedRowsTest, TheSecondOfTwoStationsIsRefusedAndTheFirstKept)
{
    // Both stations read before either saves, so they hold the same version of row 1.
    const TLoadedRows mine = Row(db, 1), theirs = Row(other, 1);
    TPgQuery theirQuery(&other, nullptr);
    const QString first = failureOf([&] {
        TQueryTransaction transaction = StartQueryTransaction(theirQuery, false);
        CheckUnchanged(theirQuery, theirs,
                       QStringLiteral("Select ") + RowVersionColumn(QStringLiteral("lr_rows")) +
                           QStringLiteral(" From lr_rows Where id = 1 For Update"));
        RunSQL(theirQuery, QStringLiteral("Update lr_rows Set flag = 1 Where id = 1"));
        theirQuery.Close();
        transaction.Commit();
    });
    EXPECT_EQ(first, QString());
    // The first save gave the row a new version, so this one is refused although it would write
    // another column. The result "one/1" has the first station's flag and not this station's name.
    EXPECT_EQ(Save(mine, 1), RecordChangedText);
    EXPECT_EQ(testdb::scalar("select name || '/' || flag from lr_rows where id = 1"), "one/1");
}

// A check alone would not be enough if the lock ended with it. The other station's update has to
// wait until this transaction is over and then works on the committed row.
TEST_F(LoadedRowsTest, TheCheckHoldsTheRowUntilTheSaveEnds)
{
    const TLoadedRows mine = Row(db, 1);
    TQueryTransaction transaction = StartQueryTransaction(q, false);
    CheckUnchanged(q, mine,
                   QStringLiteral("Select ") + RowVersionColumn(QStringLiteral("lr_rows")) +
                       QStringLiteral(" From lr_rows Where id = 1 For Update"));
    RunSQL(q, QStringLiteral("Update lr_rows Set name = 'mine' Where id = 1"));
    q.Close();
    bool waited = false;
    // Runs the other station's update while this transaction still holds the row. Afterwards db is
    // no longer in a transaction, so the wait was ended by finishing it.
    const QString outcome = workstations::RunBehind(
        db, 1,
        [](TCore &, TPgConnection &connection) {
            TPgQuery theirs(&connection, nullptr);
            RunSQL(theirs, QStringLiteral("Update lr_rows Set flag = 7 Where id = 1"));
        },
        &waited);
    EXPECT_EQ(outcome, QString());
    EXPECT_TRUE(waited);
    EXPECT_FALSE(db.InTransaction());
    // Both writes survive: "mine" from this station and 7 from the one that waited.
    EXPECT_EQ(testdb::scalar("select name || '/' || flag from lr_rows where id = 1"), "mine/7");
}

TEST_F(LoadedRowsTest, AListIsComparedByItsCountAndVersionsUnderItsParentsLock)
{
    struct TCase {
        const char *what;
        const char *change;
        QString expected;
    };
    // A row taken away leaves the other versions as they were, so only the count gives it away. A
    // changed parent refuses the save even if the items are untouched.
    const TCase cases[] = {
        {"nothing changed", "select 1", QString()},
        {"a row added", "insert into lr_items values (1, 12, 1)", RecordChangedText},
        {"a row taken away", "delete from lr_items where itemid = 11", RecordChangedText},
        {"a row changed", "update lr_items set qty = 5 where itemid = 10", RecordChangedText},
        {"the parent changed", "update lr_rows set note = 'x' where id = 1", RecordChangedText},
        {"the parent deleted", "delete from lr_rows where id = 1", RecordGoneText},
        {"another parent's list changed", "insert into lr_items values (2, 21, 1)", QString()},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.what);
        testdb::exec("delete from lr_rows; delete from lr_items;"
                     "insert into lr_rows values (1, 'one', null, 'n1'), (2, 'two', 1, 'n2');"
                     "insert into lr_items values (1, 10, 1), (1, 11, 2), (2, 20, 1)");
        const TLoadedRows parent = Row(db, 1), items = Items(db, 1);
        testdb::exec(c.change);
        // Read after the other station's change, since a refused save must leave exactly that. For
        // the added row it is "10:1,11:2,12:1"; after a save that went through the list is "99:9"
        // instead.
        const std::string before = testdb::scalar("select string_agg(itemid || ':' || qty, ',' order by itemid) "
                                                  "from lr_items where parentid = 1");
        EXPECT_EQ(SaveItems(parent, items, 1), c.expected);
        EXPECT_EQ(testdb::scalar("select string_agg(itemid || ':' || qty, ',' order by itemid) from lr_items where "
                                 "parentid = 1"),
                  c.expected.isEmpty() ? "99:9" : before);
    }

    // An empty list read is a list too: a row added since is refused.
    testdb::exec("delete from lr_items where parentid = 2");
    const TLoadedRows parent = Row(db, 2), empty = Items(db, 2);
    // Kept tells a list that was read and found empty from one that was never read. The first is
    // compared, so the row added next is refused; an empty TLoadedRows is let through, as a later
    // test shows.
    ASSERT_TRUE(empty.Kept());
    testdb::exec("insert into lr_items values (2, 22, 1)");
    EXPECT_EQ(SaveItems(parent, empty, 2), RecordChangedText);
}

// Here the version must not change with each update, because stock movements stamp bins all the
// time and would refuse office saves for no reason. Stamps and replenishment counts pass, while a
// changed description or flag refuses.
TEST_F(LoadedRowsTest, AStampedTableIsComparedOnTheColumnsOfficeSavesWriteAndWindowsShow)
{
    // The replica role lets the bin go in without its triggers and foreign key checks. It is a
    // setting of the session, so it is put back at once for later statements.
    testdb::exec("set session_replication_role = replica;"
                 "insert into bins (binid, binno, bindesc, areaid, statusid, singlehuonly) values"
                 " (97001, 'LR001', 'Old', 1, 1700, null);"
                 "set session_replication_role = origin");
    const auto read = [&] {
        TPgQuery grid(&db, nullptr);
        grid.SetSQL(QStringLiteral("Select a.BINID, coalesce(a.SINGLEHUONLY, 0) as SINGLEHUONLY, ") +
                    RowVersionColumn(QStringLiteral("BINS"), QStringLiteral("a")) +
                    QStringLiteral(" From BINS a Where a.BINID = 97001"));
        grid.Open();
        return TLoadedRows::Current(grid);
    };
    const auto save = [&](const TLoadedRows &loaded) {
        // Only the check is run and nothing is written, so the cases below change the bin solely
        // through their own statements.
        return failureOf([&] {
            TQueryTransaction transaction = StartQueryTransaction(q, false);
            CheckUnchanged(q, loaded,
                           QStringLiteral("Select ") + RowVersionColumn(QStringLiteral("BINS")) +
                               QStringLiteral(" From BINS Where BINID = 97001 For Update"));
            q.Close();
            transaction.Commit();
        });
    };
    struct TCase {
        const char *what;
        const char *change;
        QString expected;
    };
    // The bin is not made anew between cases, so the deletion has to come last: a read after it
    // would find no row.
    const TCase cases[] = {
        {"a moved HU stamps the bin", "update bins set laststockmovementdate = now() where binid = 97001", QString()},
        {"replenishment counts", "update bins set rplsohqty = 4, rpllastcheck = now() where binid = 97001",
         QString()},
        {"a column read through an expression", "update bins set singlehuonly = 1 where binid = 97001",
         RecordChangedText},
        {"a column an office save writes", "update bins set bindesc = 'New' where binid = 97001", RecordChangedText},
        {"deleted", "delete from bins where binid = 97001", RecordGoneText},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Read again in each round, since the case before may have changed the bin.
        const TLoadedRows mine = read();
        ASSERT_TRUE(mine.Kept());
        testdb::exec(std::string("set session_replication_role = replica;") + c.change +
                     ";set session_replication_role = origin");
        EXPECT_EQ(save(mine), c.expected);
    }
}

TEST_F(LoadedRowsTest, AVersionKeptByTheWindowsOwnRecordIsComparedTheSame)
{
    // For lr_rows the version is xmin, the number of the transaction that wrote the row. A window
    // that keeps only this text can rebuild a TLoadedRows from it.
    const std::string version = testdb::scalar("select xmin::text from lr_rows where id = 1");
    const TLoadedRows mine = TLoadedRows::OfVersion(QString::fromStdString(version));
    EXPECT_EQ(mine.Version(), QString::fromStdString(version));
    EXPECT_EQ(Save(mine, 1), QString());
    // The same record fails the second time because the first save itself gave the row a new
    // version. After its own save a window has to read again.
    EXPECT_EQ(Save(mine, 1), RecordChangedText);
    // A default TLoadedRows holds nothing to compare, so the save goes through.
    EXPECT_EQ(Save(TLoadedRows(), 1), QString());
}

// Without a version only the columns that were read can be compared. The grid shows flag as 0
// where the check reads null, and that difference alone must not refuse the save.
TEST_F(LoadedRowsTest, AWindowThatReadNoVersionIsComparedOnItsColumnsAndAGoneRowRefused)
{
    const TLoadedRows mine = Row(db, 1, false);
    EXPECT_FALSE(mine.Versioned());
    testdb::exec("update lr_rows set note = 'x' where id = 1");
    // The other station changed note, which neither the grid nor the check reads, so this goes
    // unnoticed and the save succeeds.
    EXPECT_EQ(Save(mine, 1, RecordGoneText, false), QString());
    // The save above wrote "mine" into the name, so the row must be read again before the next
    // compare.
    const TLoadedRows again = Row(db, 1, false);
    testdb::exec("update lr_rows set name = 'theirs' where id = 1");
    EXPECT_EQ(Save(again, 1, RecordGoneText, false), RecordChangedText);
    const TLoadedRows gone = Row(db, 1, false);
    testdb::exec("delete from lr_rows where id = 1");
    EXPECT_EQ(Save(gone, 1, RecordGoneText, false), RecordGoneText);
}

// The row was read with its version, but the check selects only name and flag. That must fail with
// some message and not fall back on comparing columns, which would find no difference and let the
// save write.
TEST_F(LoadedRowsTest, ACheckThatReadsNoVersionForAVersionedRowIsAFault)
{
    const TLoadedRows mine = Row(db, 1);
    EXPECT_NE(Save(mine, 1, RecordGoneText, false), QString());
    EXPECT_EQ(testdb::scalar("select name from lr_rows where id = 1"), "one");
}

} // namespace
