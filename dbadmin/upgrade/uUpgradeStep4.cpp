/*
 * Builds the ordered list of database changes for one upgrade step, and holds the routines for the
 * changes that need more than a single statement. UpgradeStep4 takes no connection: it returns
 * rows that pair a condition with changes, and the work is done later through the TCSchemaUpgrade
 * object handed to the conditions and code changes. The routines share that object's query, so
 * results are read into memory before the same query is used for writing. List order is part of
 * the logic, because several rows use tables or columns that earlier rows create. Most of the
 * conditions test for a missing column, table or row, which is what lets the list meet a database
 * that already has part of the changes.
 */
#include "dbadmin/upgrade/uUpgradeStep4.h"

#include "core/db/uDatabasePG.h"
#include "core/db/uSchemaProbes.h"
#include "core/db/uSqlScript.h"
#include "dbadmin/upgrade/uEmbeddedSchema.h"
#include "dbadmin/upgrade/uUpgradeRows.h"
#include "dbadmin/upgrade/uUpgradeStep2.h"
#include "platform/db/pgquery.h"

namespace {

using K = TSchemaObjectKind;

// The auto-routing seeds as the installer writes them (one statement of the seeds file
// fills both tables, each row only while its code is missing); run once both tables are
// there.
void SeedAutoRouting(TCSchemaUpgrade &u)
{
    // One statement fills both tables, so it would fail if either were missing; in that case
    // nothing is seeded. The row that calls this has just created AUTOROUTE_RULETYPES, and the row
    // for AUTOROUTE_ACTION stands before it in the list.
    if (!TableExists(u.Query(), "AUTOROUTE_ACTION") || !TableExists(u.Query(), "AUTOROUTE_RULETYPES"))
        return;
    // The statement is picked out of the whole seeds script by its text, and the other seeds are
    // passed over. Case does not matter but spacing does: the words must stand in the seeds file
    // with single spaces between them, or nothing is found and the tables stay empty without an
    // error here.
    for (const QString &sql : SplitSqlScript(EmbeddedSchemaText(QStringLiteral("site/seeds.sql"))))
        if (sql.contains(QLatin1String("INSERT INTO AUTOROUTE_ACTION"), Qt::CaseInsensitive)) {
            RunSQL(u.Query(), sql);
            u.Query().Close();
        }
}

// The key of the files when they have it; a row does not wait for it.
TUpgradeChange KeyIfKnown(const QString &name, const QString &memo)
{
    // The name and memo are captured by value because the change runs long after this function has
    // returned.
    return CodeChange(
        [name, memo](TCSchemaUpgrade &u) {
            // The three tests run from left to right: a key the catalogue does not have is never
            // attempted, and the memo is logged only after the creation reports success. An empty
            // memo creates the key without a log line. The lambda returns nothing, so a key that
            // was not created does not show up as a failure from here.
            if (u.Catalogue().Find(K::Constraint, name) && u.CreateFromCatalogue(K::Constraint, name, {}) && !memo.isEmpty())
                u.LogLine(memo);
        },
        {}, false);
}

// Adds a column and then writes 0 into every row already in the table. The UPDATE has no WHERE
// clause, so the column-absent condition is what protects real values: without it a later run
// would reset them all. The log text belongs to the UPDATE and not to the added column, so it
// speaks for both steps.
TUpgradeRow ZeroFilled(const QString &table, const QString &column, const QString &type)
{
    // For SHIPMENTS and ISXDOCK the second change reads UPDATE SHIPMENTS SET ISXDOCK = 0. The
    // names go into the SQL as they are, so they must be plain identifiers from the code and not
    // outside input.
    return Row(table, ColumnAbsent(table, column),
               {AddColumnChange(table, column, type, {}),
                SqlChange(QStringLiteral("UPDATE %1 SET %2 = 0").arg(table, column), FieldMemo(table, column, FieldCreated))});
}

} // namespace

// Gives an inactive 'HU Expiry' option to the allocate types that lack one. The types are taken
// from ALLOCATETYPES_INVORDER itself, so a type without a single option there is not picked up.
// Running it again is harmless, since a type that has the option, in upper or lower case, no
// longer matches.
void AddHuExpiryOption(TCSchemaUpgrade &u)
{
    TPgQuery &q = u.Query();
    // The ids are read into a list first, because the loop below uses the same query object for
    // its inserts and would lose an open result.
    const QList<int> types = SelectIntList(
        q, "SELECT DISTINCT i.ALLOCATETYPEID FROM ALLOCATETYPES_INVORDER i WHERE NOT EXISTS (SELECT 1 FROM "
           "ALLOCATETYPES_INVORDER x WHERE x.ALLOCATETYPEID = i.ALLOCATETYPEID AND upper(x.PARAMETERNAME) = 'HU EXPIRY') "
           "ORDER BY 1");
    q.Close();
    for (int type : types) {
        // The new option goes to the end of its type: with five options, count(*) + 1 gives sort
        // index 6. This relies on the indexes running from 1 without gaps, because type and sort
        // index form the key; with 1, 2 and 4 the count would give 4 again and the insert would be
        // refused.
        RunSQL(q, "INSERT INTO ALLOCATETYPES_INVORDER (ALLOCATETYPEID, SORTINDEX, PARAMETERNAME, PARAMETERVALUE, ACTIVEIND) "
                  "SELECT :T, count(*) + 1, 'HU Expiry', 'Sorted ascending', 0 FROM ALLOCATETYPES_INVORDER "
                  "WHERE ALLOCATETYPEID = :T",
               {{"T", type}});
        q.Close();
        u.LogLine(QStringLiteral("ALLOCATETYPES_INVORDER table updated with 'HU Expiry' option for allocatetypeid = %1")
                      .arg(type));
    }
    // Reached even when no type needed the option, so the transaction is ended here on every call.
    // Work left uncommitted by whatever ran before on this connection is affected too.
    u.CommitAndRestart(true);
}

// Turns the 'Flow Through Alloc' option into flags on ALLOCATETYPES, removes it and closes the gap
// it leaves in the sort order. The columns ISUNPACK and ALLOWOVERALLOCATE must be there already,
// which is why UpgradeStep4 adds them in rows before the one that calls this.
void MoveFlowThroughAlloc(TCSchemaUpgrade &u)
{
    TPgQuery &q = u.Query();
    struct TOption {
        int Type, Sort, Active;
        QString Name, Value;
    };
    QList<TOption> options;
    // The order matters to the loop below: the options of one type must come together, and within
    // a type by sort index, so that whatever follows the removed option is known to sit behind it.
    RunSQL(q, "SELECT ALLOCATETYPEID, SORTINDEX, PARAMETERNAME, PARAMETERVALUE, ACTIVEIND FROM ALLOCATETYPES_INVORDER "
              "ORDER BY ALLOCATETYPEID, SORTINDEX");
    // The struct declares its numbers before its texts, so the fields are read as 0, 1, 4, 2, 3. A
    // change to the SELECT list or to the struct has to be matched here.
    for (q.First(); !q.Eof(); q.Next())
        options << TOption{q.Fields(0).AsInteger(), q.Fields(1).AsInteger(), q.Fields(4).AsInteger(), q.Fields(2).AsString(),
                           q.Fields(3).AsString()};
    q.Close();
    const QString flow = QStringLiteral("Flow Through Alloc");
    // The flags first and the option gone, then the later options move up one by one
    // into the freed places (the type and sort index are the key).
    QList<std::pair<int, QString>> moveUp;
    int type = -1;
    bool seen = false;
    for (const TOption &o : options) {
        // A new type starts with nothing seen, otherwise options of the next type would be moved
        // up for a removal that happened in the previous one.
        if (o.Type != type) {
            type = o.Type;
            seen = false;
        }
        if (o.Name == flow) {
            // Only an active option sets flags; an inactive one is removed and leaves the type's
            // flags as they were. The flags come from the first such option of a type, as seen is
            // set right after it.
            if (!seen && o.Active == 1) {
                RunSQL(q, "UPDATE ALLOCATETYPES SET ISUNPACK = 1 WHERE ALLOCATETYPEID = :T", {{"T", o.Type}});
                // ISUNPACK is set for any value of the active option, ALLOWOVERALLOCATE only for
                // this exact text, including its case.
                if (o.Value == QLatin1String("Alloc To Zero"))
                    RunSQL(q, "UPDATE ALLOCATETYPES SET ALLOWOVERALLOCATE = 1 WHERE ALLOCATETYPEID = :T", {{"T", o.Type}});
            }
            seen = true;
        } else if (seen) {
            // Options are remembered by name, since their sort index is about to change. An option
            // name must therefore be unique within its type, or one update would move several rows
            // at once.
            moveUp << std::pair{o.Type, o.Name};
        }
    }
    // This has to come before the moves, because it frees the first place. It covers all types in
    // one go, the inactive options included.
    RunSQL(q, "DELETE FROM ALLOCATETYPES_INVORDER WHERE PARAMETERNAME = :N", {{"N", flow}});
    // With A at 1, the removed option at 2, B at 3 and C at 4, B goes to 2 and then C to 3. Moving
    // C first would hit B's place and break the key. One UPDATE for the whole type could fail the
    // same way, as PostgreSQL normally checks a unique key row by row in no promised order.
    for (const auto &[t, name] : moveUp)
        RunSQL(q, "UPDATE ALLOCATETYPES_INVORDER SET SORTINDEX = SORTINDEX - 1 WHERE ALLOCATETYPEID = :T AND "
                  "PARAMETERNAME = :N",
               {{"T", t}, {"N", name}});
    q.Close();
}

// Returns the rows in the order they are meant to be applied. Keep that order when adding rows:
// sequences stand before the tables they go with, tables before their constraints and triggers,
// and a column before any statement that reads or fills it.
QList<TUpgradeRow> UpgradeStep4()
{
    const QString PM = "PRODUCTMASTER", AT = "ALLOCATETYPES", OH = "ORDERHEADER", SH = "SHIPMENTS";
    QList<TUpgradeRow> r;
    r << AddColumnSimple(PM, "WEIGHABLEITEM", "INTEGER DEFAULT 0 NOT NULL", FieldCreated)
      << StatusRow(1525, "Closing", "Shipments", {}, "ST_SHIP_CLOSING", "STATUS new status(ST_SHIP_CLOSING) inserted")
      << AddColumnSimple(PM, "REF1", "VARCHAR(255)", FieldCreated) << AddColumnSimple(PM, "REF2", "VARCHAR(255)", FieldCreated)
      << AddColumnSimple(PM, "ALTID", "INTEGER DEFAULT 0 NOT NULL", FieldCreated)
      << AddColumnSimple(PM, "LASTSOHQTY", "INTEGER DEFAULT 0 NOT NULL", FieldCreated);
    {
        // REF4 to REF10 are seven columns of the same type, gathered as changes of one row instead
        // of seven rows.
        QList<TUpgradeChange> refs;
        for (int i = 4; i <= 10; ++i) {
            const QString c = QStringLiteral("REF%1").arg(i);
            refs << AddColumnChange("POHEADER", c, "VARCHAR(50)", FieldMemo("POHEADER", c, FieldCreated));
        }
        // REF4 alone decides for the whole group: where it is present, none of the other six is
        // added by this row. A further column therefore needs a row of its own, as REF11 has
        // further down.
        r << Row("POHEADER", ColumnAbsent("POHEADER", "REF4"), refs);
    }
    // The 'HU Expiry' row has no condition, as its routine finds the types itself. It must stay
    // ahead of the 'Flow Through Alloc' removal: a type whose sole option is the removed one would
    // otherwise have no rows left and be missed. With five options and the removed one at 3, 'HU
    // Expiry' is inserted at 6 and then moves to 5. The renames of ISFLOWTHROUGH and
    // FLOWTHROUGHPACKBINID stand before the rows that add the new names, so old values are kept;
    // the other way round the new name would be taken and the rename would fail.
    r << Row("ALLOCATETYPES_INVORDER", {}, {CodeChange(&AddHuExpiryOption, {}, false)})
      << AddColumnSimple("CUSTOMERS", "AUTOROUTEID", "INTEGER", FieldCreated)
      << AddColumnSimple("DELIVERYHEADER", "AUTOROUTEID", "INTEGER", FieldCreated)
      << SequenceRow("GEN_ACTIONID", "GEN_ACTIONID sequence created")
      << CreateTableWith("AUTOROUTE_ACTION", "AUTOROUTE_ACTION table created",
                         {{K::Constraint, "PK_AUTOROUTE_ACTION", "PK_AUTOROUTE_ACTION primary key created"},
                          {K::Trigger, "AUTOROUTE_ACTION_BI", "AUTOROUTE_ACTION_BI trigger created"}})
      << SequenceRow("GEN_AUTOROUTEID", "GEN_AUTOROUTEID sequence created")
      << CreateTableWith("AUTOROUTE", "AUTOROUTE table created",
                         {{K::Constraint, "PK_AUTOROUTE", "PK_AUTOROUTE primary key created"},
                          {K::Trigger, "AUTOROUTE_BI", "AUTOROUTE_BI trigger created"},
                          {K::Constraint, "FK_AUTOROUTE_CREATEUID", "AUTOROUTE.FK_AUTOROUTE_CREATEUID foreign key created"},
                          {K::Constraint, "FK_DEFFAILBINID_BINID", "AUTOROUTE.FK_DEFFAILBINID_BINID foreign key created"},
                          {K::Constraint, "FK_DEFSUCCESSBINID_BINID", "AUTOROUTE.FK_DEFSUCCESSBINID_BINID foreign key created"}})
      << SequenceRow("GEN_RULETYPEID", "GEN_RULETYPEID sequence created")
      << Row({}, TableAbsent("AUTOROUTE_RULETYPES"),
             {Make(K::Table, "AUTOROUTE_RULETYPES", "AUTOROUTE_RULETYPES table created"),
              Make(K::Constraint, "PK_AUTOROUTE_RULETYPES", "PK_AUTOROUTE_RULETYPES primary key created"),
              Make(K::Trigger, "AUTOROUTE_RULETYPES_BI", "AUTOROUTE_RULETYPES_BI trigger created"),
              CodeChange(&SeedAutoRouting, "AUTOROUTE_ACTION table populated."),
              CodeChange({}, "AUTOROUTE_RULETYPES table populated.", false)})
      << SequenceRow("GEN_RULEID", " GEN_RULEID sequence created")
      << CreateTableWith("AUTOROUTE_RULES", "AUTOROUTE_RULES table created",
                         {{K::Constraint, "PK_AUTOROUTE_RULES", "PK_AUTOROUTE_RULES primary key created"},
                          {K::Trigger, "AUTOROUTE_RULES_BI", "AUTOROUTE_RULES_BI trigger created"},
                          {K::Constraint, "FK_AUTOROUTE_RULES_AUTOROUTEID", "AUTOROUTE.FK_AUTOROUTE_RULES_AUTOROUTEID foreign key created"},
                          {K::Constraint, "FK_AUTOROUTE_RULES_RULETYPEID", "AUTOROUTE.FK_AUTOROUTE_RULES_RULETYPEID foreign key created"},
                          {K::Constraint, "FK_AUTOROUTE_RULES_FAILACTIONID", "AUTOROUTE.FK_AUTOROUTE_RULES_FAILACTIONID foreign key created"},
                          {K::Constraint, "FK_AUTOROUTE_RULES_FAILBINID", "AUTOROUTE.FK_AUTOROUTE_RULES_FAILBINID foreign key created"},
                          {K::Constraint, "FK_AUTOROUTE_RULES_SUCCACTIONID", "AUTOROUTE.FK_AUTOROUTE_RULES_SUCCACTIONID foreign key created"}})
      << SequenceRow("GEN_PARAMID", " GEN_PARAMID sequence created")
      << CreateTableWith("AUTOROUTE_RULEPARAMS", "AUTOROUTE_RULEPARAMS table created",
                         {{K::Constraint, "PK_AUTOROUTE_RULEPARAMS", "PK_AUTOROUTE_RULEPARAMS primary key created"},
                          {K::Trigger, "AUTOROUTE_RULEPARAMS_BI", "AUTOROUTE_RULEPARAMS_BI trigger created"},
                          {K::Constraint, "FK_AUTOROUTE_RULEPARAMS_RULEID",
                           "AUTOROUTEACTIONPARAMS.FK_AUTOROUTE_RULEPARAMS_RULEID foreign key created"}})
      << AddColumnSimple("LOCATIONS", "ALLOWOVERALLOCATE", "SMALLINT DEFAULT 0 NOT NULL", FieldCreated)
      << AddColumnSimple(AT, "USEAUTOALLOC", "SMALLINT DEFAULT 0 NOT NULL", FieldCreated)
      << AddColumnSimple(AT, "USESCALING", "SMALLINT DEFAULT 0 NOT NULL", FieldCreated)
      << AddColumnSimple(AT, "ISUNPACK", "SMALLINT DEFAULT 0 NOT NULL", FieldCreated)
      << AddColumnSimple(AT, "ALLOWOVERALLOCATE", "SMALLINT DEFAULT 0 NOT NULL", FieldCreated)
      << Row("ALLOCATETYPES_INVORDER", SomeRow("SELECT 1 FROM ALLOCATETYPES_INVORDER WHERE PARAMETERNAME = 'Flow Through Alloc'"),
             {CodeChange(&MoveFlowThroughAlloc,
                         "ALLOCATETYPES_INVORDER table updated with removal of 'Flow Through Alloc' option.")})
      << Row("POHEADER", ColumnPresent("POHEADER", "ISFLOWTHROUGH"),
             {SqlChange("ALTER TABLE POHEADER RENAME COLUMN ISFLOWTHROUGH TO AUTOALLOCATE")})
      << AddColumnSimple("POHEADER", "AUTOALLOCATE", "INTEGER DEFAULT 0 NOT NULL", FieldCreated)
      << AddColumnSimple("HUHEADER", "UNPACK", "INTEGER DEFAULT 0 NOT NULL", FieldCreated)
      << AddColumnSimple("HUARCHIVE", "UNPACK", "INTEGER DEFAULT 0 NOT NULL", FieldCreated)
      << AddColumnSimple("AREAS", "FLOWTHROUGHAREA", "SMALLINT DEFAULT 0 NOT NULL", FieldCreated)
      << Row(OH, ColumnPresent(OH, "FLOWTHROUGHPACKBINID"),
             {SqlChange("ALTER TABLE ORDERHEADER DROP CONSTRAINT IF EXISTS FK_ORDERHEADER_BINS",
                        "ORDERHEADER.FK_ORDERHEADER_BINS foreign key removed", false),
              SqlChange("ALTER TABLE ORDERHEADER RENAME COLUMN FLOWTHROUGHPACKBINID TO UNPACKBINID", {}, false),
              KeyIfKnown("FK_ORDERHEADER_BINS", "ORDERHEADER.FK_ORDERHEADER_BINS foreign key created"),
              CodeChange({}, {})})
      << StatusRow(2100, "Flow Through Pack/Unpack", "HU header", {}, "ST_DUHU_FLOWTHROUGH",
                   "STATUS new status(ST_DUHU_FLOWTHROUGH) inserted")
      << Row(OH, ColumnAbsent(OH, "UNPACKBINID"),
             {AddColumnChange(OH, "UNPACKBINID", "INTEGER DEFAULT NULL", {}, false),
              KeyIfKnown("FK_ORDERHEADER_BINS", "ORDERHEADER.FK_ORDERHEADER_BINS foreign key created"),
              CodeChange({}, FieldMemo(OH, "UNPACKBINID", FieldCreated))})
      << AddColumnSimple(PM, "FULLDESC", "TEXT", FieldCreated)
      << AddColumnSimple("BINS", "AUTOCOMBINEENABLED", "SMALLINT DEFAULT 0 NOT NULL", FieldCreated)
      << SystemKeyRow("PREVENT_MULTI_ORDER_DUCOMBINE", "General", "True", {},
                      "PREVENT_MULTI_ORDER_DUCOMBINE systemkey added (Defaulted to true)")
      // Only with the outside interface-file table; without it the row is skipped and said so.
      << Row({}, TableAbsent("FILETYPES"), {CodeChange({}, "FILETYPES table not found: FILETYPES.FTPENABLED skipped", false)})
      << AddColumnSimple("FILETYPES", "FTPENABLED", "INTEGER DEFAULT 0 NOT NULL", FieldCreated)
      << AddColumnSimple("INTFILES", "PARAMETERS", "VARCHAR(255)", FieldCreated)
      << AddColumnSimple("LOCATIONS", "ISXDOCK", "SMALLINT DEFAULT 0 NOT NULL", FieldCreated)
      << AddColumnSimple(SH, "EXPORTID_XDOCK", "INTEGER DEFAULT 0 NOT NULL", FieldCreated)
      << AddColumnSimple("ASNHEADER", "ISXDOCK", "SMALLINT DEFAULT 0 NOT NULL", FieldCreated)
      << AddColumnSimple("ASNHUHEADER", "XDOCK_ORDERNO", "VARCHAR(30)", FieldCreated)
      << ZeroFilled(SH, "ISXDOCK", "SMALLINT DEFAULT 0 NOT NULL")
      << AddColumnSimple(SH, "XDOCKLOCATIONID", "INTEGER", FieldCreated)
      << AddColumnSimple("LOCATIONS", "UNPACKBINID", "INTEGER", FieldCreated)
      << AddColumnSimple(PM, "SCANNABLE", "SMALLINT DEFAULT 1 NOT NULL", FieldCreated)
      << TransactionTypeRow(180, "Back to stock", "TRANSACTIONTYPE.TT_BACKTOSTOCK data inserted")
      << ReasonRow(304, "Back to stock", 0, true, "REASONS.RID_BACKTOSTOCK data inserted")
      << Row({}, TableAbsent("ALLOCATETYPES_WDTARGETAREAS"),
             {Make(K::Table, "ALLOCATETYPES_WDTARGETAREAS", "TABLE.ALLOCATETYPES_WDTARGETAREAS created"),
              Make(K::Constraint, "FK_ALLOCATETYPES_WDTA_1"), Make(K::Constraint, "FK_ALLOCATETYPES_WDTA_2")})
      << AddColumnSimple(AT, "WITHDRAWALTARGETAREANOLIST", "VARCHAR(1000) DEFAULT '1000'", FieldCreated)
      << AddColumnSimple(AT, "WITHDRAWALTARGETAREAIDLIST", "VARCHAR(1000) DEFAULT '1000'", FieldCreated)
      << TransactionTypeRow(190, "Withdrawal", "TRANSACTIONTYPE.TT_WITHDRAWAL data inserted")
      << ReasonRow(305, "Withdrawal", 0, true, "REASONS.RID_WITHDRAWAL data inserted")
      << Row({}, TableAbsent("SHIPMENT_LOCATIONS"),
             {Make(K::Sequence, "GEN_SHIPMENT_LOCATIONS_ID", "GEN_SHIPMENT_LOCATIONS_ID sequence created"),
              Make(K::Table, "SHIPMENT_LOCATIONS"), Make(K::Constraint, "FK_SHIPMENT_LOCATIONS_1"),
              Make(K::Constraint, "FK_SHIPMENT_LOCATIONS_2", "SHIPMENT_LOCATIONS table created"),
              Make(K::Trigger, "SHIPMENT_LOCATIONS_BI", "SHIPMENT_LOCATIONS_BI trigger created")})
      << ZeroFilled(SH, "SHIPBYDEST", "SMALLINT DEFAULT 0 NOT NULL")
      << CreateTableWith("LOCATIONCLIENTS", "LOCATIONCLIENTS table created",
                         {{K::Constraint, "FK_LOCATIONCLIENTS_1", {}}, {K::Constraint, "FK_LOCATIONCLIENTS_2", {}},
                          {K::Constraint, "FK_LOCATIONCLIENTS_3", {}}, {K::Constraint, "FK_LOCATIONCLIENTS_4", {}}})
      << SequenceRow("GEN_LOCATIONCLIENTS_ID", "GEN_LOCATIONCLIENTS_ID sequence created")
      << Row("LOCATIONCLIENTS", [](TCSchemaUpgrade &u) { return !TriggerExists(u.Query(), "LOCATIONCLIENTS_BI"); },
             {Make(K::Trigger, "LOCATIONCLIENTS_BI", "LOCATIONCLIENTS_BI trigger created")})
      << StatusRow(1015, "Awaiting confirmation", "Log files", {}, "ST_LOGFILES_WAITCONFIRM",
                   "STATUS.ST_LOGFILES_WAITCONFIRM data inserted")
      << AddColumnSimple("ASNHUHEADER", "INPUTLINE", "VARCHAR(255)", FieldAdded)
      << AddColumnSimple(AT, "USEAUTOCREATEPACKING", "SMALLINT DEFAULT 0", FieldCreated)
      << Row(OH, ColumnAbsent(OH, "AUTOCREATEPACKING"),
             {AddColumnChange(OH, "AUTOCREATEPACKING", "SMALLINT DEFAULT 0", FieldMemo(OH, "AUTOCREATEPACKING", FieldCreated)),
              CodeChange({}, "ORDERHEADER.AUTOCREATEPACKING updating existing open/wip orders to false... This might take a while...",
                         false),
              SqlChange("UPDATE ORDERHEADER SET AUTOCREATEPACKING = 0 WHERE STATUSID IS DISTINCT FROM 1450",
                        "ORDERHEADER.AUTOCREATEPACKING existing open/wip orders updated to false")})
      << StatusRow(1112, "Under Investigation", "Inventory", "WIP", "ST_INV_INVESTIGATION",
                   "STATUS new status(ST_INV_INVESTIGATION) inserted")
      << Row("ORDERLINE", ColumnAbsent("ORDERLINE", "QTYIN"),
             {CodeChange({}, "Adding ORDERLINE.QTYIN field... THIS WILL TAKE A WHILE!!", false),
              AddColumnChange("ORDERLINE", "QTYIN", "INTEGER DEFAULT 0 NOT NULL", {}),
              SqlChange("UPDATE ORDERLINE SET QTYIN = 0 WHERE QTYIN IS NULL", "ORDERLINE.QTYIN field added")})
      << IndexRow(OH, "IDX_ORDERHEADER1", "ORDERHEADER.IDX_ORDERHEADER1 index created.")
      << Row("HULINE", ColumnAbsent("HULINE", "PREVSTATUSID"),
             {AddColumnChange("HULINE", "PREVSTATUSID", "INTEGER DEFAULT 0", {}),
              SqlChange("UPDATE HULINE SET PREVSTATUSID = 0", "HULINE.PREVSTATUSID field added")})
      << Row(AT, ColumnAbsent(AT, "NOTARGETROUTE"),
             {AddColumnChange(AT, "NOTARGETROUTE", "SMALLINT DEFAULT 0 NOT NULL", {}),
              SqlChange("UPDATE ALLOCATETYPES SET NOTARGETROUTE = 0", "ALLOCATETYPES.NOTARGETROUTE field added")})
      // Widened only: a longer column is left as it is.
      << Row("SYSTEMKEYS", [](TCSchemaUpgrade &u) { return GetColumnLength(u.Query(), "SYSTEMKEYS", "KEY_VALUE") < 150; },
             {SqlChange("ALTER TABLE SYSTEMKEYS ALTER COLUMN KEY_VALUE TYPE VARCHAR(150)",
                        "SYSTEMKEYS.KEY_VALUE field length increased to 150")})
      << AddColumnSimple(SH, "LASTERROR", "VARCHAR(1000)", FieldAdded)
      << AddColumnSimple("POHEADER", "REF11", "VARCHAR(50)", FieldCreated)
      << IndexRow("AREAS", "IDX_AREAS1", "AREAS.IDX_AREAS1(PUTAWAYAREA) index created")
      << AddColumnSimple("DELIVERYHEADER", "UREF1", "VARCHAR(50)", FieldCreated)
      << AddColumnSimple("BINSTKSESSION", "ISBINEMPTY", "SMALLINT DEFAULT 0", FieldInserted)
      << AddColumnSimple("BINSTKSESSION", "UNITCOUNT", "INTEGER DEFAULT 0", FieldInserted)
      // Kept as specified: on every run while the setting is there and empty.
      << Row("SYSTEMKEYS", NoRow("SELECT 1 FROM SYSTEMKEYS WHERE KEY_NAME = 'ALLOCATE_SANITY' AND trim(coalesce(KEY_VALUE, '')) <> ''"),
             {SqlChange("INSERT INTO SYSTEMKEYS (KEY_NAME, KEY_TYPE, KEY_VALUE) SELECT 'ALLOCATE_SANITY', 'General', 'TRUE' "
                        "WHERE NOT EXISTS (SELECT 1 FROM SYSTEMKEYS WHERE KEY_NAME = 'ALLOCATE_SANITY')",
                        "Enabled Allocation Sanity Check [Disable in the database if needed..]")})
      << AddColumnSimple("STOCKDESPATCHED", "TRANGROUPID", "INTEGER", FieldInserted)
      << Row("ORDERLINE", ColumnAbsent("ORDERLINE", "LASTTASKID"),
             {AddColumnChange("ORDERLINE", "LASTTASKID", "INTEGER", FieldMemo("ORDERLINE", "LASTTASKID", FieldInserted)),
              SqlChange("UPDATE ORDERLINE SET LASTTASKID = TASKID, TASKID = NULL",
                        "ORDERLINE.TASKID set to null and last task id set")})
      << AddColumnSimple("ORDERLINE", "ALLOCTIMEOUT", "TIMESTAMP", FieldInserted);
    // In the LASTTASKID row near the end of the list, both assignments of the UPDATE read the old
    // row, so a TASKID of 57 ends up in LASTTASKID while TASKID becomes null. Run a second time it
    // would copy that null over the 57, so the column-absent condition must stay with it.
    return r;
}
