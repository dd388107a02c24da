/*
 * Tests the parser that takes an UPDATE statement apart, the writer that runs such a statement and
 * records the changed fields, and the viewer that lists the records. The caller puts the statement
 * on a query and opens the transaction; Insert then runs the UPDATE itself and adds the
 * differences to datahistory within that transaction, so both stand or fall together. The user id
 * in each record comes from the TCore the writer was built on. The tests mostly read the history
 * back as one text through rows().
 */
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/business/uDataHistory.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/ufrmDataHistory.h"
#include "platform/grid/dbgrid.h"
#include "platform/exception.h"
#include "platform/db/pgquery.h"
#include "pgtest.h"
#include "testdb.h"

#include <memory>
#include <set>
#include <string>

TEST(UpdateStatement, TableAliasAssignmentsAndConditionAreRead)
{
    // Keywords are found in either case, the alias is taken off the assigned names so that a.Qty
    // becomes Qty, and the closing semicolon is not part of the condition. Values keep their SQL
    // spelling, quotes included.
    const TUpdateStatement a = ParseUpdateStatement("Update ORDERS a Set a.Qty = 5, a.Ref = 'X1' Where a.ID = 7;");
    EXPECT_EQ(a.table, "ORDERS");
    EXPECT_EQ(a.alias, "a");
    ASSERT_EQ(a.assignments.Count(), 2);
    EXPECT_EQ(a.assignments.GetName(0), "Qty");
    EXPECT_EQ(a.assignments.GetValueAt(0), "5");
    EXPECT_EQ(a.assignments.GetName(1), "Ref");
    EXPECT_EQ(a.assignments.GetValueAt(1), "'X1'");
    EXPECT_EQ(a.where, "a.ID = 7");

    // Quotes, parentheses and comments hide what looks like keywords and separators.
    const TUpdateStatement b = ParseUpdateStatement(
        "update only public.orders as o set note = 'a, b where c', \"Qty\" = (select max(q) from t where t.id = o.id),\n"
        "  flag = x is distinct from y -- , where\n"
        "from lines l where l.orderid = o.id and l.note = 'set' returning o.id");
    // The words only and as are left out of table and alias. The from in "is distinct from" does
    // not start the from clause, the commented comma and where are ignored, and returning ends the
    // condition.
    EXPECT_EQ(b.table, "public.orders");
    EXPECT_EQ(b.alias, "o");
    ASSERT_EQ(b.assignments.Count(), 3);
    EXPECT_EQ(b.assignments.GetName(1), "\"Qty\"");
    EXPECT_EQ(b.assignments.GetValueAt(1), "(select max(q) from t where t.id = o.id)");
    EXPECT_EQ(b.from, "lines l");
    EXPECT_EQ(b.where, "l.orderid = o.id and l.note = 'set'");

    const TUpdateStatement c = ParseUpdateStatement("UPDATE t SET a = :A");
    EXPECT_TRUE(c.alias.isEmpty());
    EXPECT_TRUE(c.where.isEmpty());
    EXPECT_EQ(c.assignments.GetValueAt(0), ":A");

    for (const char *bad : {"select 1", "update t set (a, b) = (1, 2)", "update t where a = 1"})
        EXPECT_THROW(ParseUpdateStatement(QString::fromUtf8(bad)), Exception) << bad;

    TCFieldValues values;
    // A name may be added twice and the first value wins. A name that is not there leaves the
    // variable as it was, so a caller can preset a default.
    values.Add("A", "1");
    values.Add("A", "2");
    QString v = "kept";
    values.GetValue("B", v);
    EXPECT_EQ(v, "kept");
    values.GetValue("A", v);
    EXPECT_EQ(v, "1");
}

namespace {

class DataHistoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ConfigureTestConnection(db);
        db.Open();
        core = std::make_unique<TCore>(&db);
        core->User().FUID = 4712;
        history = std::make_unique<TCDataHistory>(core.get());
        // Dropping the tables here means that a run which broke off does not disturb the next.
        // histtest has an integer key, histnokey a text key that the writer refuses. The user row
        // is not removed in TearDown, hence "on conflict do nothing".
        testdb::exec("drop table if exists histtest; drop table if exists histnokey;"
                     "create table histtest (id integer primary key, qty integer, ref varchar(20), "
                     "price numeric(10,2), note text);"
                     "create table histnokey (code varchar(10) primary key, qty integer);"
                     "insert into histtest values (1, 4, 'X1', 5.00, null), (2, 7, 'Y2', 1.50, 'old'), "
                     "(3, 20, 'Z3', 2.00, null);"
                     "insert into histnokey values ('A', 1);"
                     "delete from datahistory;"
                     "insert into sysusers (uid, userno, username, usersurname) values (4712, 'AS1', 'Ann', 'Smith') "
                     "on conflict do nothing;"
                     "delete from systemkeys where key_name = 'KEEP_DATA_HISTORY';"
                     "insert into systemkeys (key_name, key_type, key_value) values ('KEEP_DATA_HISTORY', 'General', 'True')");
    }

    void TearDown() override
    {
        RollbackQuietly(q);
        testdb::exec("delete from systemkeys where key_name = 'KEEP_DATA_HISTORY'; delete from datahistory");
    }

    // The writer runs and records the UPDATE in one transaction, committed unless asked not to.
    void change(const QString &sql, const QList<QPair<const char *, QString>> &params = {}, bool commit = true)
    {
        q.Close();
        q.SetSQL(sql);
        // A null QString becomes SQL NULL, while an empty one is set as an empty string.
        for (const auto &[name, value] : params) {
            if (value.isNull())
                q.ParamByName(name).Clear();
            else
                q.ParamByName(name).SetAsString(value);
        }
        StartQueryTransaction(q, false);
        // Insert runs the UPDATE as well as recording it, so the query must not be executed here
        // too; qty + 1, for example, would be applied twice.
        history->Insert(q);
        EXPECT_EQ(q.SQL(), sql); // the caller's query keeps its text
        EndQueryTransaction(q, commit);
    }

    // A row reads like HISTTEST|QTY|ID|1|4|5|4712: table, field, key field, key, old value, new
    // value, user. The inner coalesce calls are needed because one NULL would make the whole row
    // text NULL and string_agg would skip it; the outer one turns an empty table into an empty
    // text.
    static std::string rows()
    {
        return testdb::scalar("select coalesce(string_agg(tablename || '|' || fieldname || '|' || primarykeyfield || '|' "
                              "|| primarykeyvalue || '|' || coalesce(oldvalue, '<null>') || '|' || "
                              "coalesce(newvalue, '<null>') || '|' || tranuid, ';' order by historyid), '') "
                              "from datahistory");
    }

    // The order of declaration counts: members are destroyed in reverse, so the writer, the core
    // and the query go before the connection they were built on.
    TPgConnection db;
    TPgQuery q{&db, nullptr};
    std::unique_ptr<TCore> core;
    std::unique_ptr<TCDataHistory> history;
};

} // namespace

TEST_F(DataHistoryTest, EachChangedFieldGivesOneRow)
{
    // The cases build on each other, because only the history is cleared between them: qty of row
    // 1 goes 4, 5, 6, 7. A field set to the value it already holds gives no row, and row 3 with
    // qty 20 is outside qty < 10.
    const struct {
        const char *sql;
        QList<QPair<const char *, QString>> params;
        const char *rows;
    } cases[] = {
        // Qty from 4 to 5, Ref stays.
        {"Update HistTest Set Qty = :QTY, Ref = :REF Where ID = :ID",
         {{"QTY", "5"}, {"REF", "X1"}, {"ID", "1"}},
         "HISTTEST|QTY|ID|1|4|5|4712"},
        {"Update HistTest a Set Qty = 6, Ref = 'X1' Where a.ID = 1", {}, "HISTTEST|QTY|ID|1|5|6|4712"},
        // "5" for a numeric(10,2) holding 5.00 is no change; a value set from NULL and one cleared are.
        {"update histtest set price = :P, note = :N where id = :ID",
         {{"P", "5"}, {"N", "first"}, {"ID", "1"}},
         "HISTTEST|NOTE|ID|1|<null>|first|4712"},
        {"update histtest set note = :N where id = :ID", {{"N", QString()}, {"ID", "2"}},
         "HISTTEST|NOTE|ID|2|old|<null>|4712"},
        // Several rows, each with its own key, in key order; values the server works out.
        {"update histtest set qty = qty + 1, ref = upper(ref) where qty < 10",
         {},
         "HISTTEST|QTY|ID|1|6|7|4712;HISTTEST|QTY|ID|2|7|8|4712"},
    };
    for (const auto &c : cases) {
        testdb::exec("delete from datahistory");
        change(QString::fromUtf8(c.sql), c.params);
        EXPECT_EQ(rows(), c.rows) << c.sql;
    }
    EXPECT_EQ(testdb::scalar("select qty || ref from histtest where id = 2"), "8Y2");
}

TEST_F(DataHistoryTest, NothingIsWrittenWithTheSettingOffOrWhenTheChangeIsRolledBack)
{
    testdb::exec("update systemkeys set key_value = 'False' where key_name = 'KEEP_DATA_HISTORY'");
    // With the setting off the UPDATE still runs and only the record is left out, so qty becomes
    // 9.
    change("Update HistTest Set Qty = 9 Where ID = 1");
    EXPECT_EQ(rows(), "");
    EXPECT_EQ(testdb::scalar("select qty from histtest where id = 1"), "9");

    testdb::exec("update systemkeys set key_value = '1' where key_name = 'KEEP_DATA_HISTORY'");
    EXPECT_TRUE(history->IsEnabled(q));
    change("Update HistTest Set Qty = 10 Where ID = 1", {}, false);
    EXPECT_EQ(rows(), "");
    EXPECT_EQ(testdb::scalar("select qty from histtest where id = 1"), "9");
}

TEST_F(DataHistoryTest, ByTableKeyFieldAndValue)
{
    q.SetSQL("update histtest h set qty = h.qty * 2, ref = :REF where h.ref = :OLDREF");
    q.ParamByName("REF").SetAsString("Q3");
    q.ParamByName("OLDREF").SetAsString("Z3");
    StartQueryTransaction(q, false);
    // The result counts updated rows, not history rows: it is 1 although qty and ref give two
    // entries. The condition still finds the row by its old ref, Z3, while ref itself is being
    // changed.
    EXPECT_EQ(history->Insert(q, "HistTest", "ID", 3), 1);
    EndQueryTransaction(q, true);
    EXPECT_EQ(rows(), "HISTTEST|QTY|ID|3|20|40|4712;HISTTEST|REF|ID|3|Z3|Q3|4712");

    // Held to the row even where the condition would reach others, with the setting off too.
    testdb::exec("update systemkeys set key_value = 'False' where key_name = 'KEEP_DATA_HISTORY'");
    q.Close();
    // The condition alone would reach all three rows; key 2 narrows it to one, so row 1 keeps 4
    // and row 3 keeps 40.
    q.SetSQL("update histtest set qty = 0 where id > 0");
    StartQueryTransaction(q, false);
    EXPECT_EQ(history->Insert(q, "histtest", "id", 2), 1);
    EndQueryTransaction(q, true);
    EXPECT_EQ(testdb::scalar("select string_agg(qty::text, ',' order by id) from histtest"), "4,0,40");

    q.SetSQL("update histnokey set qty = 0");
    EXPECT_THROW(history->Insert(q, "histtest", "id", 2), Exception) << "another table";
}

TEST_F(DataHistoryTest, RecordsWhatTheUpdateStoredAgainstTheRowBeforeIt)
{
    // nextval gives a new number each time it is evaluated. The two rows use 500 and 501; a writer
    // that worked the values out apart from the UPDATE would use up more and record numbers that
    // were not stored.
    testdb::exec("drop sequence if exists histseq; create sequence histseq start 500");
    // A value the server draws once: the history holds the one stored, against the value
    // the row had before the call.
    q.Close();
    q.SetSQL("update histtest set qty = nextval('histseq'), ref = :REF, note = :NOTE where id in (1, 3)");
    q.ParamByName("REF").SetAsString("X1");
    q.ParamByName("NOTE").SetAsString(""); // NULL to empty is no change
    StartQueryTransaction(q, false);
    EXPECT_EQ(history->Insert(q), 2);
    EndQueryTransaction(q, true);
    const std::string qty1 = testdb::scalar("select qty from histtest where id = 1");
    const std::string qty3 = testdb::scalar("select qty from histtest where id = 3");
    EXPECT_EQ(std::set<std::string>({qty1, qty3}), std::set<std::string>({"500", "501"}));
    EXPECT_EQ(testdb::scalar("select count(*) from histtest where id in (1, 3) and ref = 'X1' and note = ''"), "2");
    // Row 1 already had X1, so only row 3 gets a REF entry. Entries come field by field in the
    // order of the SET list, and by key within a field.
    EXPECT_EQ(rows(), "HISTTEST|QTY|ID|1|4|" + qty1 + "|4712;HISTTEST|QTY|ID|3|20|" + qty3
                          + "|4712;HISTTEST|REF|ID|3|Z3|X1|4712");

    // The writer runs the UPDATE, so a statement of its own RETURNING cannot bypass it.
    q.Close();
    q.SetSQL("update histtest set qty = 1 where id = 1 returning qty");
    StartQueryTransaction(q, false);
    EXPECT_THROW(history->Insert(q), Exception);
    EndQueryTransaction(q, false);
    EXPECT_EQ(testdb::scalar("select qty from histtest where id = 1"), "500");
}

TEST_F(DataHistoryTest, FailuresCarryTheWritersNameAndLongValuesAreCut)
{
    const struct {
        const char *sql;
        const char *message;
    } cases[] = {
        {"update histnokey set qty = 2 where code = 'A'", "TCDataHistory.Insert: Table histnokey has no single integer key column."},
        {"update histtest set nosuch = 2 where id = 1", "TCDataHistory.Insert: Column nosuch not found in histtest."},
        {"update nosuchtable set qty = 2", "TCDataHistory.Insert: Table nosuchtable not found."},
    };
    for (const auto &c : cases) {
        q.Close();
        q.SetSQL(QString::fromUtf8(c.sql));
        StartQueryTransaction(q, false);
        try {
            history->Insert(q);
            ADD_FAILURE() << c.sql;
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
        // Rolled back after each failure, so the next case starts in a fresh transaction and no
        // history is left to disturb the length check below.
        EndQueryTransaction(q, false);
    }

    change("update histtest set note = :N where id = 3", {{"N", QString(3000, u'x')}});
    EXPECT_EQ(testdb::scalar("select length(newvalue) from datahistory"), "2048");
}

TEST_F(DataHistoryTest, TheViewerListsTheRowsOfOneRecord)
{
    // Only record 1 of HistTest may be listed: record 2 differs by key, and the row of OTHERTABLE
    // shares the key 1 but not the table. The viewer is given HistTest and id, which must match
    // the upper-case names stored.
    change("Update HistTest Set Qty = 5, Ref = 'R1' Where ID = 1");
    change("Update HistTest Set Qty = 8 Where ID = 2");
    testdb::exec("insert into datahistory (tablename, fieldname, primarykeyfield, primarykeyvalue, oldvalue, newvalue, "
                 "tranuid) values ('OTHERTABLE', 'QTY', 'ID', 1, '1', '2', 4712)");

    TfrmDataHistory viewer(nullptr, "HistTest", "id", 1, &db);
    TPgQuery &list = *viewer.qryHistory();
    ASSERT_EQ(list.RecordCount(), 2);
    QStringList seen;
    for (list.First(); !list.Eof(); list.Next())
        seen << list.FieldByName("FIELDNAME").AsString() + ":" + list.FieldByName("OLDVALUE").AsString() + ">"
                    + list.FieldByName("NEWVALUE").AsString() + ":" + list.FieldByName("USERNAME").AsString();
    EXPECT_EQ(seen, (QStringList{"QTY:4>5:Ann Smith", "REF:X1>R1:Ann Smith"}));

    QStringList titles;
    for (int i = 0; i < viewer.grdHistory()->ColumnCount(); ++i)
        titles << viewer.grdHistory()->Columns(i).Title();
    EXPECT_EQ(titles, (QStringList{"ID", "Table", "Primary key field", "Primary key value", "Fieldname", "Old value",
                                   "New value", "User", "Date"}));
    EXPECT_EQ(viewer.windowTitle(), "Data History");

    // A connection that is not open makes the constructor itself throw, so no viewer with an empty
    // list appears.
    TPgConnection closed;
    EXPECT_THROW(TfrmDataHistory(nullptr, "HistTest", "ID", 1, &closed), Exception);
}
