/*
 * Checks that the schema catalogue, which splits the SQL files into named objects, agrees with a
 * real PostgreSQL database. A toy set of files pins how statements are split, then the compiled-in
 * files are compared with a database built from install.sql, by name and by shape. Later tests let
 * an upgrade object build the schema on an empty database, or repair one with parts dropped, and
 * read the result back from the server. The upgrade tests load the session helpers before creating
 * anything, because foreign key statements call functions in pg_temp. The suite shares one
 * installed database, which its tests read as the reference; a test that changes something makes a
 * database of its own.
 */
#include <gtest/gtest.h>

#include "core/db/uSchemaProbes.h"
#include "dbadmin/upgrade/uEmbeddedSchema.h"
#include "dbadmin/upgrade/uSchemaCatalogue.h"
#include "testhelpers.h"
#include "upgradedb.h"

namespace {

using Kind = TSchemaObjectKind;

// The toy files pack the awkward cases into a few statements: nested includes, a column comment,
// two columns in one ALTER, a key made inside a DO block and a function defined twice.
TEST(SchemaCatalogueSplit, IncludesFollowTheFilesAndNameWhatTheyCreate)
{
    // Include paths are relative to the file that holds them: "../b/three.sql" inside a/one.sql
    // has to resolve to the key "b/three.sql".
    const QHash<QString, QString> files = {
        {"install.sql", "\\ir a/one.sql\n\\ir a/two.sql\n"},
        {"a/one.sql", "CREATE SEQUENCE IF NOT EXISTS GEN_TID;\n"
                      "CREATE TABLE IF NOT EXISTS T (\n  ID integer NOT NULL DEFAULT nextval('GEN_TID'),\n"
                      "  NOTE varchar(20), -- why\n  CONSTRAINT PK_T PRIMARY KEY (ID)\n);\n"
                      "CREATE INDEX IF NOT EXISTS IX_T_1 ON T (NOTE);\n\\ir ../b/three.sql\n"},
        {"b/three.sql", "CREATE OR REPLACE FUNCTION pg_temp.h() RETURNS int LANGUAGE sql AS $$ select 1 $$;\n"
                        "CREATE OR REPLACE FUNCTION FUNC_T_BI() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RETURN NEW; END $$;\n"
                        "CREATE OR REPLACE TRIGGER T_BI BEFORE INSERT ON T FOR EACH ROW EXECUTE FUNCTION FUNC_T_BI();\n"},
        {"a/two.sql", "ALTER TABLE T ADD COLUMN IF NOT EXISTS EXTRA smallint DEFAULT 0, ADD MORE numeric(5, 2);\n"
                      "DO $$ BEGIN PERFORM pg_temp.add_fk('t', 'FK_T_1', 'ID', 'u', 'UID'); END $$;\n"
                      "INSERT INTO T (NOTE) VALUES ('x');\n"
                      "CREATE OR REPLACE FUNCTION FUNC_T_BI() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RETURN NULL; END $$;\n"},
    };
    const TSchemaCatalogue c = TSchemaCatalogue::FromFiles(files, "install.sql");
    // Files are listed depth first, so b/three.sql, included at the end of a/one.sql, comes before
    // a/two.sql.
    EXPECT_EQ(c.Files(), (QStringList{"install.sql", "a/one.sql", "b/three.sql", "a/two.sql"}));
    QStringList names;
    // Each object becomes one string, the number of its kind, a colon and its name, with the table
    // in front where it has one. Column NOTE of T ends in ":T.NOTE", while the sequence has no
    // table and ends in ":GEN_TID".
    for (const TSchemaObject &o : c.Objects())
        names << QString::number(int(o.Kind)) + ":" + (o.Table.isEmpty() ? QString() : o.Table + ".") + o.Name;
    const auto key = [](Kind k, const QString &n) { return QString::number(int(k)) + ":" + n; };
    // The order is that of the statements, with a table's columns and key right after it.
    // FUNC_T_BI is listed once, at its first place, though a/two.sql writes it again. The INSERT
    // gives no entry, the pg_temp function is counted as a session helper instead, and the DO
    // block appears as the key it adds.
    EXPECT_EQ(names, (QStringList{key(Kind::Sequence, "GEN_TID"), key(Kind::Table, "T"), key(Kind::Column, "T.ID"),
                                  key(Kind::Column, "T.NOTE"), key(Kind::Constraint, "T.PK_T"),
                                  key(Kind::Index, "T.IX_T_1"), key(Kind::Function, "FUNC_T_BI"),
                                  key(Kind::Trigger, "T.T_BI"), key(Kind::Column, "T.EXTRA"), key(Kind::Column, "T.MORE"),
                                  key(Kind::Constraint, "T.FK_T_1")}));
    EXPECT_EQ(c.SessionHelpers().size(), 1);
    // The sequence is found through nextval in the column default, and the lower-case "t" shows
    // that the lookup ignores case.
    EXPECT_EQ(c.Find(Kind::Table, "t")->Sequences, QStringList{"GEN_TID"});
    EXPECT_EQ(c.Find(Kind::Trigger, "T_BI")->Functions, QStringList{"FUNC_T_BI"});
    // A function written again is installed as its last text.
    EXPECT_TRUE(c.Find(Kind::Function, "FUNC_T_BI")->Text.contains("RETURN NULL"));
    // A column from CREATE TABLE gets a statement of its own that can add it to an existing table.
    // The comma and the trailing comment must not end up in it.
    EXPECT_EQ(c.Find(Kind::Column, "T.NOTE")->Text, "ALTER TABLE T ADD COLUMN NOTE varchar(20)");
    // The second ADD of one ALTER becomes a whole statement too, with IF NOT EXISTS put in
    // although the source left it out there. The comma inside numeric(5, 2) must not split the
    // column.
    EXPECT_EQ(c.Find(Kind::Column, "T.MORE")->Text, "ALTER TABLE T ADD COLUMN IF NOT EXISTS MORE numeric(5, 2)");
    EXPECT_TRUE(c.Find(Kind::Constraint, "PK_T")->PrimaryKey);
    // PERFORM exists only inside PL/pgSQL, so the call taken out of the block has to become a
    // SELECT to run by itself.
    EXPECT_EQ(c.Find(Kind::Constraint, "FK_T_1")->Text, "SELECT pg_temp.add_fk('t', 'FK_T_1', 'ID', 'u', 'UID')");
    // The referenced table is recorded in upper case even though no file creates U, which is why
    // the table lookup for U at the end gives null.
    EXPECT_EQ(c.Find(Kind::Constraint, "FK_T_1")->References, QStringList{"U"});
    // Columns and the key written inside CREATE TABLE are left out here: PK_T, EXTRA and MORE
    // belong to T but are not counted.
    EXPECT_EQ(c.ObjectsOfTable("T").size(), 3); // the index, the trigger and the key
    EXPECT_EQ(c.Find(Kind::Table, "U"), nullptr);
}

// The catalogue of the compiled-in files against the database install.sql built.
class TargetCatalogueTest : public ::testing::Test
{
protected:
    // Built once for the suite, so tests must not change it: a later test would compare against
    // the altered schema.
    static void SetUpTestSuite() { installed = std::make_unique<TUpgradeDb>(TUpgradeDb::FromInstall, "cat"); }
    static void TearDownTestSuite() { installed.reset(); }
    static inline std::unique_ptr<TUpgradeDb> installed;
    const TSchemaCatalogue &target = TSchemaCatalogue::Target();
};

// This goes from the server to the catalogue: names are read from the system tables and looked up
// by kind. A name that is not found is accepted if the schema text does not contain it either.
TEST_F(TargetCatalogueTest, FindsEveryObjectOfTheInstalledSchemaByName)
{
    // Upper-cased to match the names, which the queries return in upper case because PostgreSQL
    // stores unquoted names in lower case.
    QString allText;
    for (const TEmbeddedFile &f : EmbeddedSchemaFiles())
        allText += QString::fromUtf8(f.Text).toUpper();
    const QString ns = QStringLiteral("n.nspname = current_schema()");
    // Each query lists one sort of object, and a name may match any of the kinds beside it.
    // Objects that the server makes by itself are kept out: tgisinternal marks the triggers behind
    // foreign keys, and deptype 'e' marks functions that belong to an extension.
    const struct {
        QList<Kind> kinds;
        QString sql;
    } lists[] = {
        {{Kind::Table, Kind::View}, "select upper(table_name) from information_schema.tables where table_schema = current_schema()"},
        {{Kind::Sequence}, "select upper(c.relname) from pg_class c join pg_namespace n on n.oid = c.relnamespace where c.relkind = 'S' and " + ns},
        // A key's own index is named after the key.
        {{Kind::Index, Kind::Constraint}, "select upper(indexname) from pg_indexes where schemaname = current_schema()"},
        {{Kind::Constraint}, "select upper(c.conname) from pg_constraint c join pg_namespace n on n.oid = c.connamespace "
                             "where c.contype in ('p', 'f', 'u') and " + ns},
        {{Kind::Trigger}, "select upper(t.tgname) from pg_trigger t join pg_class c on c.oid = t.tgrelid "
                          "join pg_namespace n on n.oid = c.relnamespace where not t.tgisinternal and " + ns},
        {{Kind::Function}, "select upper(p.proname) from pg_proc p join pg_namespace n on n.oid = p.pronamespace where " + ns +
                           " and not exists (select 1 from pg_depend d where d.objid = p.oid and d.deptype = 'e')"},
    };
    for (const auto &l : lists) {
        const QStringList names = installed->Rows(l.sql);
        // Without this, a query that returns nothing would skip the loop and the test would pass
        // having compared nothing.
        EXPECT_FALSE(names.isEmpty()) << l.sql.toStdString();
        for (const QString &name : names) {
            bool found = false;
            for (Kind k : l.kinds)
                found = found || target.Find(k, name);
            // A name that a block computes is in no file as it is; the block stands for it.
            EXPECT_TRUE(found || !allText.contains(name)) << name.toStdString();
        }
    }
    // Columns, by table.
    for (const QString &row : installed->Rows("select upper(table_name), upper(column_name) from information_schema.columns "
                                              "where table_schema = current_schema() and table_name in "
                                              "(select table_name from information_schema.tables where table_type = 'BASE TABLE' "
                                              " and table_schema = current_schema())")) {
        // Rows gives the columns of a row joined by '|', so tc[0] is the table and tc[1] the
        // column.
        const QStringList tc = row.split('|');
        const TSchemaObject *t = target.Find(Kind::Table, tc[0]);
        // Has to be an ASSERT, as t is dereferenced below.
        ASSERT_TRUE(t) << tc[0].toStdString();
        // A table made by a block (LIKE another) names no columns of its own.
        if (!target.Find(Kind::Column, tc[0] + "." + tc[1])) {
            EXPECT_FALSE(t->Text.startsWith(QLatin1String("CREATE"), Qt::CaseInsensitive)) << row.toStdString();
        }
    }
}

// The opposite direction to the test before: each catalogue object other than a block is probed on
// the installed database.
TEST_F(TargetCatalogueTest, EveryObjectItNamesIsThereAfterInstall)
{
    auto upgrade = installed->Upgrade();
    int checked = 0;
    for (const TSchemaObject &o : target.Objects()) {
        if (o.Kind == Kind::Block)
            continue;
        EXPECT_TRUE(upgrade->Exists(o)) << o.File.toStdString() << ": " << o.Table.toStdString() << " " << o.Name.toStdString();
        ++checked;
    }
    // A lower bound, so that a splitter that stops early and yields a handful of objects cannot
    // pass by having little to check.
    EXPECT_GT(checked, 500);
    EXPECT_TRUE(target.Files().contains("site/stock.sql"));
    EXPECT_TRUE(target.Files().contains("functions/SP_CALCULATEHUSTOCKPRINT001.sql"));
}

// What the server's catalogue says of one table: columns, keys, indexes, triggers.
QStringList TableShape(TUpgradeDb &db, const QString &table)
{
    // Lower case is the stored form of the name. The quoted literal serves both as a value to
    // compare and, cast to regclass, as the table's oid; that cast raises an error if the table
    // does not exist.
    const QString t = TPgConnection::QuoteLiteral(table.toLower());
    // Sorted by position, not by name, so two tables with the same columns in another order have
    // different shapes.
    QStringList shape = db.Rows("select column_name, udt_name, coalesce(character_maximum_length, 0), is_nullable, "
                                "coalesce(column_default, '') from information_schema.columns where table_schema = "
                                "current_schema() and table_name = " + t + " order by ordinal_position");
    // Keys, indexes and triggers are sorted by name, so the order in which they were created does
    // not count.
    shape << db.Rows("select conname, pg_get_constraintdef(oid) from pg_constraint where conrelid = " + t +
                     "::regclass order by conname");
    shape << db.Rows("select indexname, indexdef from pg_indexes where schemaname = current_schema() and tablename = " + t +
                     " order by indexname");
    shape << db.Rows("select tgname, pg_get_triggerdef(oid) from pg_trigger where tgrelid = " + t +
                     "::regclass and not tgisinternal order by tgname");
    return shape;
}

// Creates two tables object by object and compares them with the installed ones, including column
// order. It also shows that creating an object brings in what it depends on.
TEST_F(TargetCatalogueTest, OneTableMadeFromItOnAnEmptyDatabaseIsTheInstalledTable)
{
    TUpgradeDb empty(TUpgradeDb::Empty, "cat1");
    auto upgrade = empty.Upgrade();
    // Must come first: the text of a foreign key calls pg_temp.add_fk, and pg_temp functions live
    // only as long as their session.
    upgrade->LoadSessionHelpers();
    for (const QString table : {"HUROUTE", "CONNECTIONS"}) {
        SCOPED_TRACE(table.toStdString());
        EXPECT_TRUE(upgrade->CreateFromCatalogue(Kind::Table, table, table + " table created"));
        // The object's bare name is passed as its message, so the memo holds "HUROUTE_BI" for the
        // trigger, while prerequisites that the upgrade adds by itself read like "GEN_ROUTEID
        // sequence created". The order checks below rely on that difference.
        for (const TSchemaObject *o : target.ObjectsOfTable(table))
            upgrade->CreateFromCatalogue(o->Kind, o->Name, o->Name);
        EXPECT_EQ(TableShape(empty, table), TableShape(*installed, table));
        // The table is there by now, so the same call has to report that it made nothing.
        EXPECT_FALSE(upgrade->CreateFromCatalogue(Kind::Table, table, table + " table created"));
    }
    EXPECT_TRUE(empty.Memo.contains("HUROUTE table created"));
    // What the tables need comes first: the sequence and function of a trigger, the table a key refers to.
    EXPECT_LT(empty.Memo.indexOf("GEN_ROUTEID sequence created"), empty.Memo.indexOf("HUROUTE_BI"));
    EXPECT_LT(empty.Memo.indexOf("FUNC_CONNECTIONS_BI function created"), empty.Memo.indexOf("CONNECTIONS_BI"));
    EXPECT_LT(empty.Memo.indexOf("SYSUSERS table created"), empty.Memo.indexOf("FK_CONNECTIONS_1"));
    upgrade->CommitAndRestart(false);
    EXPECT_FALSE(empty.Db.InTransaction());
}

// The whole schema as the catalogue of the server lists it, names and shapes only.
QStringList SchemaShape(TUpgradeDb &db)
{
    // Column rows carry no position, so unlike TableShape this does not tell two column orders
    // apart once the lines are compared as a set.
    QStringList shape = db.Rows("select table_name, column_name, udt_name, coalesce(character_maximum_length, 0), "
                                "is_nullable, coalesce(column_default, '') from information_schema.columns "
                                "where table_schema = current_schema() order by table_name, ordinal_position");
    // The argument types are part of the line, which keeps overloads apart. Bodies are not
    // compared here.
    shape << db.Rows("select p.proname || '(' || pg_get_function_identity_arguments(p.oid) || ')' from pg_proc p "
                     "join pg_namespace n on n.oid = p.pronamespace where n.nspname = current_schema() order by 1");
    // The table is part of the line because PostgreSQL requires constraint names to be unique only
    // within a table.
    shape << db.Rows("select c.conrelid::regclass::text, c.conname, pg_get_constraintdef(c.oid) from pg_constraint c "
                     "join pg_namespace n on n.oid = c.connamespace where n.nspname = current_schema() order by 1, 2");
    shape << db.Rows("select indexname, indexdef from pg_indexes where schemaname = current_schema() order by 1");
    shape << db.Rows("select tgname, pg_get_triggerdef(t.oid) from pg_trigger t join pg_class c on c.oid = t.tgrelid "
                     "join pg_namespace n on n.oid = c.relnamespace where n.nspname = current_schema() "
                     "and not t.tgisinternal order by 1");
    return shape;
}

// Runs the target pass with no upgrade steps before it, so the catalogue alone has to contain the
// whole schema in an order that can be executed.
TEST_F(TargetCatalogueTest, TheTargetPassAloneBuildsTheInstalledSchemaFromNothing)
{
    TUpgradeDb empty(TUpgradeDb::Empty, "cat2");
    auto upgrade = empty.Upgrade();
    upgrade->LoadSessionHelpers();
    upgrade->RunTargetPass();
    const QStringList built = SchemaShape(empty);
    const QStringList want = SchemaShape(*installed);
    // The loops below test membership in both directions and ignore order; the equal size also
    // catches a line that occurs twice on one side.
    EXPECT_EQ(built.size(), want.size());
    for (const QString &line : want)
        EXPECT_TRUE(built.contains(line)) << "missing: " << line.toStdString();
    for (const QString &line : built)
        EXPECT_TRUE(want.contains(line)) << "extra: " << line.toStdString();
    EXPECT_TRUE(empty.Memo.contains("HUHEADER table created"));
    EXPECT_TRUE(empty.Memo.contains("HUHEADER.IX_HUHEADER_1 index created"));
    EXPECT_FALSE(empty.Db.InTransaction());

    // Run again it finds nothing missing.
    empty.Memo.clear();
    // The pass has to be repeatable: it writes a memo line for a change, so an empty memo means
    // nothing was changed.
    upgrade->RunTargetPass();
    EXPECT_TRUE(empty.Memo.isEmpty()) << empty.Memo.join('\n').toStdString();
}

TEST_F(TargetCatalogueTest, TheTargetPassPutsBackWhatAnOlderDatabaseLacks)
{
    TUpgradeDb db(TUpgradeDb::FromInstall, "cat3");
    // Covers columns, an index, a trigger, a sequence and a whole table. The cascade takes the
    // indexes, triggers and key of CONNECTIONS with it but not the trigger functions, so no
    // function line is expected below.
    db.Exec("alter table HUROUTE drop column ROUTENO; alter table STATUS drop column ISVISIBLE;"
            "alter table SYSUSERS drop column USERSURNAME;"
            "drop index IX_HUHEADER_1; drop trigger HUROUTE_BI on HUROUTE; drop table CONNECTIONS cascade;"
            "drop sequence GEN_TASKID");
    auto upgrade = db.Upgrade();
    upgrade->LoadSessionHelpers();
    upgrade->RunTargetPass();
    // The list is compared in order, and that order follows the schema files, not the drops above:
    // HUROUTE was changed first but is reported near the end.
    EXPECT_EQ(db.Memo, (QStringList{"SYSUSERS.USERSURNAME field added", "STATUS.ISVISIBLE field added",
                                    "CONNECTIONS table created", "CONNECTIONS.IX_CONNECTIONS_1 index created",
                                    "CONNECTIONS.IX_CONNECTIONS_2 index created", "CONNECTIONS_BI trigger created",
                                    "CONNECTIONS_BU trigger created",
                                    "GEN_TASKID sequence created", "HUHEADER.IX_HUHEADER_1 index created",
                                    "HUROUTE.ROUTENO field added", "HUROUTE_BI trigger created",
                                    // foreign keys after the seed rows, as the installer orders them
                                    "CONNECTIONS.FK_CONNECTIONS_1 foreign key created"}));
    // A filled table takes a new NOT NULL column with a default as it is, one without
    // a default accepting NULL for its rows.
    EXPECT_EQ(db.Scalar("select count(*) from STATUS where ISVISIBLE = 1"), db.Scalar("select count(*) from STATUS"));
    EXPECT_TRUE(ColumnIsNotNull(*db.Query, "STATUS", "ISVISIBLE"));
    // PostgreSQL refuses a NOT NULL column without a default on a table that has rows, so this one
    // comes back nullable.
    EXPECT_FALSE(ColumnIsNotNull(*db.Query, "SYSUSERS", "USERSURNAME"));
    db.Memo.clear();
    // The nullable USERSURNAME counts as present, so the second pass neither reports it nor tries
    // it again.
    upgrade->RunTargetPass();
    EXPECT_TRUE(db.Memo.isEmpty()) << db.Memo.join('\n').toStdString();
}

// The server's body of a function of the current schema.
QString ServerBody(TUpgradeDb &db, const QString &name)
{
    // The name is compared with upper(proname) and put into the SQL as it is, so it must be a
    // plain name in upper case. prosrc holds the text between the dollar quotes without the CREATE
    // header.
    return db.Scalar("select p.prosrc from pg_proc p join pg_namespace n on n.oid = p.pronamespace "
                     "where n.nspname = current_schema() and upper(p.proname) = '" + name + "'");
}

// First shows that freshly installed functions match the catalogue, then plants altered bodies and
// expects exactly those functions to be replaced.
TEST_F(TargetCatalogueTest, AFunctionWithAnOlderBodyIsReplacedAndAnUpToDateOneIsLeftAlone)
{
    // A changed routine (a trigger's, the allocation's writer, the wave order's number lock),
    // in install order.
    const QStringList names = {"FUNC_CONNECTIONS_BI", "ALLOC_WRITE_ORDERS", "SP_CREATEWAVEORDER"};
    TUpgradeDb db(TUpgradeDb::FromInstall, "cat4");
    auto upgrade = db.Upgrade();
    upgrade->LoadSessionHelpers();
    // As installed by psql from install.sql, every function counts as current.
    upgrade->RunTargetPass();
    EXPECT_TRUE(db.Memo.isEmpty()) << db.Memo.join('\n').toStdString();

    QStringList want;
    for (const QString &name : names) {
        const TSchemaObject *o = target.Find(Kind::Function, name);
        ASSERT_NE(o, nullptr) << name.toStdString();
        QString older = o->Text;
        // A comment line is put in after the opening $$ alone, so "AS $$ BEGIN" turns into "AS
        // $$", the comment line and then " BEGIN". The function behaves as before but its stored
        // body differs, which is what the pass has to notice.
        older.replace(older.indexOf("$$"), 2, "$$\n-- an older body\n");
        db.Exec(older);
        // Makes sure the altered body really reached the server; otherwise there would be nothing
        // to update.
        ASSERT_TRUE(ServerBody(db, name).contains("an older body"));
        want << name + " function updated";
    }
    db.Memo.clear();
    upgrade->RunTargetPass();
    EXPECT_EQ(db.Memo, want);
    EXPECT_FALSE(db.Db.InTransaction());
    // The replaced body must equal the one psql installed character for character, or the next
    // pass would see a difference again.
    for (const QString &name : names)
        EXPECT_EQ(ServerBody(db, name), ServerBody(*installed, name)) << name.toStdString();
    EXPECT_TRUE(ServerBody(db, "SP_CREATEWAVEORDER").contains("already exists!"));

    db.Memo.clear();
    upgrade->RunTargetPass();
    EXPECT_TRUE(db.Memo.isEmpty()) << db.Memo.join('\n').toStdString();
}

} // namespace
