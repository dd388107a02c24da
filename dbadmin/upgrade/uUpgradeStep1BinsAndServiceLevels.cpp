/*
 * Builds the ordered list of schema changes that brings bins, stocktake, trips, service levels,
 * file types, sales orders and related tables to their new shape. Each row pairs a condition on
 * the current database with the changes to make, so a database that already has the result is left
 * as it is. Small helpers produce the common rows and changes; the conversions that need several
 * dependent statements are functions working on the upgrade's one shared query, and they commit
 * between steps so that a later run can pick up where an earlier one stopped. List order matters,
 * because later rows read columns, tables and sequences that earlier rows create or rename.
 */
#include "dbadmin/upgrade/uUpgradeStep1.h"

#include "core/db/uDatabasePG.h"
#include "core/db/uSchemaProbes.h"
#include "dbadmin/upgrade/uUpgradeRows.h"
#include "platform/db/pgquery.h"

namespace {

using K = TSchemaObjectKind;

// Used for a column that is one of several changes in a row; a column that makes up a whole row
// goes through AddColumnSimple instead. The memo is put together from the table and column names,
// and callers that want other wording pass another suffix, as the METHODNAME column does with
// FieldInserted.
TUpgradeChange AddTo(const QString &table, const QString &column, const QString &type,
                     const QString &suffix = QStringLiteral(" field created"), bool commit = true)
{
    // The type text carries any default and NOT NULL as well. PostgreSQL cannot hold NOT NULL over
    // rows without a value, so where the text has no default the row that calls this fills the
    // column next and then applies NotNull.
    return AddColumnChange(table, column, type, FieldMemo(table, column, suffix), commit);
}

// The old name is the condition: once the column is renamed it is no longer found, and the row
// does not apply again. For BINS, MAXQTY and RPLMAXQTY the statement is ALTER TABLE BINS RENAME
// COLUMN MAXQTY TO RPLMAXQTY. The new name must still be free, since PostgreSQL refuses a rename
// onto an existing column.
TUpgradeRow Rename(const QString &table, const QString &from, const QString &to)
{
    return Row(table, ColumnPresent(table, from),
               {SqlChange(QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO %3").arg(table, from, to),
                    QStringLiteral("%1.%2 field renamed to %3").arg(table, from, to))});
}

// The column's presence is the condition, so the plain DROP COLUMN needs no IF EXISTS. The data in
// the column goes with it; a column whose values are still needed must be copied by an earlier
// change, as the LOCATIONDESC row does.
TUpgradeRow DropIfPresent(const QString &table, const QString &column)
{
    return Row(table, ColumnPresent(table, column),
               {SqlChange(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(table, column), FieldMemo(table, column, " field dropped"))});
}

// Drops the unversioned bin history function so that it is made again in its new shape.
TUpgradeChange DropBinsHistoryFunction(const QString &memo)
{
    // The memo is captured by value because the lambda is run later, when the caller's string may
    // be gone.
    return CodeChange([memo](TCSchemaUpgrade &u) {
        // The result is kept until after the commit, so the memo is written only when a function
        // was really dropped and the drop is permanent. Nothing is recreated here: the row that
        // asks for the absence of SP_INSERTBINSHISTORY does that, and must stay below the rows
        // that drop it.
        const bool dropped = DropProcedure(u.Query(), QStringLiteral("SP_INSERTBINSHISTORY"));
        u.Query().Close();
        u.CommitAndRestart(true);
        if (dropped)
            u.LogLine(memo);
    });
}

// Builds an insert that adds the row only while its key is absent, so a repeated run makes no
// duplicate and keeps a description edited since. Key 1 of CHECKINGMETHODS gives INSERT INTO
// CHECKINGMETHODS (CHECKMETHODID, CHECKMETHODDESC) SELECT 1, 'Qty' WHERE NOT EXISTS (SELECT 1 FROM
// CHECKINGMETHODS WHERE CHECKMETHODID = 1).
QString Seed(const QString &table, const QString &key, const QString &columns, const QString &values, const QString &id)
{
    // The values are pasted in as SQL, so text must bring its own quotes, and the id must equal
    // the key inside the values or the existence test looks at another row. The five-argument arg
    // call replaces all places in one pass, so a percent sign in a value is not taken for a
    // placeholder.
    return QStringLiteral("INSERT INTO %1 (%2) SELECT %3 WHERE NOT EXISTS (SELECT 1 FROM %1 WHERE %4 = %5)")
        .arg(table, columns, values, key, id);
}

// Orders name their service level by id, and so does the default setting.
void ConvertServiceLevels(TCSchemaUpgrade &u)
{
    // A reference to the upgrade's shared query, not a query of its own: each statement below
    // replaces the result of the one before.
    TPgQuery &q = u.Query();
    // Each part of the conversion tests for its own result before acting, because the function can
    // be entered again after a run that stopped halfway.
    if (!ColumnExists(q, "ORDERHEADER", "SERVICELEVELID")) {
        AddStepColumn(u, "ORDERHEADER", "SERVICELEVELID", "INTEGER");
        u.CommitAndRestart(true);
        u.LogLine("ORDERHEADER.SERVICELEVELID field inserted");
    }
    // The old column goes only after the fill, so a run that fails in between fills again.
    if (ColumnExists(q, "ORDERHEADER", "SERVICELEVEL")) {
        // Replaces the code by the id of the level with that code: an order with 'ECO' gets 3 from
        // the seeded levels. IS DISTINCT FROM also counts NULL as different, so unfilled orders
        // are updated while a repeated fill leaves finished ones untouched. An order whose code
        // matches no level keeps its SERVICELEVELID as it was.
        RunSQL(q, "UPDATE ORDERHEADER o SET SERVICELEVELID = s.SERVICELEVELID FROM SERVICELEVELS s "
                  "WHERE s.SERVICELEVELCODE = o.SERVICELEVEL AND o.SERVICELEVELID IS DISTINCT FROM s.SERVICELEVELID");
        u.CommitAndRestart(true);
        u.LogLine("ORDERHEADER.SERVICELEVELID existing data updated");
        RunSQL(q, "ALTER TABLE ORDERHEADER DROP COLUMN SERVICELEVEL");
        u.CommitAndRestart(true);
        u.LogLine("ORDERHEADER.SERVICELEVEL field dropped");
    }
    // Comes after the fill because PostgreSQL checks the existing orders when the constraint is
    // added: every id present must be found in SERVICELEVELS, while NULL is accepted.
    if (!ConstraintExists(q, "FK_ORDERHEADER_6")) {
        RunSQL(q, "ALTER TABLE ORDERHEADER ADD CONSTRAINT FK_ORDERHEADER_6 FOREIGN KEY (SERVICELEVELID) "
                  "REFERENCES SERVICELEVELS (SERVICELEVELID)");
        u.CommitAndRestart(true);
        u.LogLine("ORDERHEADER.SERVICELEVELID foreign key created");
    }
    // The default setting holds a code as text, so the id is cast to text before it takes its
    // place: 'ECO' becomes '3'. Running this again changes nothing for the seeded levels, because
    // '3' is not one of their codes. KEY_TYPE is set only on a row whose value matched a code.
    RunSQL(q, "UPDATE SYSTEMKEYS k SET KEY_TYPE = 'General', KEY_VALUE = s.SERVICELEVELID::text FROM SERVICELEVELS s "
              "WHERE k.KEY_NAME = 'DEFAULT_SERVICELEVEL' AND s.SERVICELEVELCODE = k.KEY_VALUE");
    q.Close();
    u.CommitAndRestart(true);
}

// One entry ties a file type's description to the method name and process type stored for it. The
// entries below are filled by position, so the order of the three fields must not change.
struct TFileMethod {
    const char *desc, *method, *type;
};
// The first text has to equal FILETYPEDESC exactly, including case and spaces, because
// SetFileMethods compares with a plain equals sign. The third is stored as PROCESSTYPE and is
// either Line or File, in step with the prefix of the method name.
const TFileMethod FileMethods[] = {
    {"Olvana EAN", "ProcessLineOlvanaEAN", "Line"},       {"Olvana MAT", "ProcessLineOlvanaMAT", "Line"},
    {"Olvana CUST", "ProcessLineOlvanaCUST", "Line"},     {"Olvana PO", "ProcessFileOlvanaPO", "File"},
    {"Olvana ASN", "ProcessFileOlvanaASN", "File"},       {"Olvana PN", "ProcessFileOlvanaPickNote", "File"},
    {"Olvana SOH", "ProcessLineOlvanaSOH", "Line"},       {"Olvana XFER", "ProcessLineOlvanaXFER", "Line"},
};

// File types name the method that reads them. A type the list does not know is
// named in the memo and keeps no method; METHODNAME becomes NOT NULL only when all have one.
void SetFileMethods(TCSchemaUpgrade &u)
{
    TPgQuery &q = u.Query();
    // One update per known description; a description that is not in this database simply matches
    // no row. The values go in as parameters, so they need no quoting.
    for (const TFileMethod &m : FileMethods) {
        RunSQL(q, "UPDATE FILETYPEHEADER SET METHODNAME = :M, PROCESSTYPE = :T WHERE FILETYPEDESC = :D",
               {{"M", m.method}, {"T", m.type}, {"D", m.desc}});
        q.Close();
    }
    // Whatever still has no method after the loop was not matched by the list. DISTINCT and the
    // sort give one memo line per description, in a steady order, however many file types share
    // it.
    RunSQL(q, "SELECT DISTINCT FILETYPEDESC FROM FILETYPEHEADER WHERE METHODNAME IS NULL ORDER BY 1");
    QStringList unknown;
    // The names are copied out first because the same query object is needed again for the NOT
    // NULL change below, which would end this result.
    for (q.First(); !q.Eof(); q.Next())
        unknown << q.Fields(0).AsString();
    q.Close();
    for (const QString &desc : unknown)
        u.LogLine("Unknown FILETYPEDESC: " + desc);
    // PostgreSQL rejects NOT NULL while any row holds a null, so one unknown type is enough to
    // leave the column nullable. An empty table yields no unknown names and gets the constraint at
    // once.
    if (unknown.isEmpty())
        SetColumnAllowsNull(q, "FILETYPEHEADER", "METHODNAME", false);
    q.Close();
    u.LogLine("FILETYPEHEADER.METHODNAME field data updated");
    u.CommitAndRestart(true);
}

// A text VAS flag becomes a number, 1 where it read 'VAS'.
void ConvertVas(TCSchemaUpgrade &u, const QString &table)
{
    TPgQuery &q = u.Query();
    // int2 is PostgreSQL's own name for smallint and marks a table that is already converted. This
    // test is needed although the row has a condition, because that condition looks at ORDERHEADER
    // only while LOCATIONS is converted in the same row.
    if (GetColumnType(q, table, "VAS") == QLatin1String("int2")) {
        q.Close();
        return;
    }
    // VAS2 is committed on its own, so a run that stopped after this point finds it here and goes
    // straight to the fill. Its default of 0 lets NOT NULL hold for the rows already in the table.
    if (!ColumnExists(q, table, "VAS2")) {
        AddColumn(q, table, "VAS2", "SMALLINT DEFAULT 0 NOT NULL");
        u.CommitAndRestart(true);
    }
    // Only the exact text 'VAS' gives 1. Other text, such as 'vas', and NULL both fall to the ELSE
    // branch and give 0. The cast to text lets the comparison work whatever character type the old
    // column has.
    RunSQL(q, QStringLiteral("UPDATE %1 SET VAS2 = CASE WHEN VAS::text = 'VAS' THEN 1 ELSE 0 END").arg(table));
    // The old column must go before the rename, which needs its name free. There is no commit
    // between the fill, the drop and the rename, so the table is not left committed without a VAS
    // column. The default 0 and NOT NULL set on VAS2 stay with the column when it is renamed.
    RunSQL(q, QStringLiteral("ALTER TABLE %1 DROP COLUMN VAS").arg(table));
    RunSQL(q, QStringLiteral("ALTER TABLE %1 RENAME COLUMN VAS2 TO VAS").arg(table));
    q.Close();
    u.LogLine(table + ".VAS field changed to smallint");
}

// Runs without a test of its own: on a table already in this state the update finds no nulls, and
// setting the same default and NOT NULL again makes no difference.
void SubpackNotNull(TCSchemaUpgrade &u, const QString &table)
{
    TPgQuery &q = u.Query();
    // Must come first, since NOT NULL cannot be set while a null is left. The default then covers
    // inserts that do not name SUBPACK.
    RunSQL(q, QStringLiteral("UPDATE %1 SET SUBPACK = 0 WHERE SUBPACK IS NULL").arg(table));
    SetColumnDefaultZero(q, table, "SUBPACK");
    SetColumnAllowsNull(q, table, "SUBPACK", false);
    q.Close();
    u.CommitAndRestart(true);
    u.LogLine(table + ".SUBPACK field changed not to allow nulls and have default value");
}

// Rows for bins, stocktake, replenishment, trips, item ratios and checking methods. They must come
// before the second list, which relies on the renamed bin columns and the TRIP table made here.
QList<TUpgradeRow> BinStocktakeAndReplenishmentRows()
{
    QList<TUpgradeRow> r;
    // Order within a row carries the logic. STATUSID is added, set to 1700 for every bin, and only
    // then made NOT NULL and given its foreign key, so existing bins satisfy both. A row for a new
    // table puts its sequence, constraints and triggers behind the same condition as the table
    // itself. In the MODIFIEDDATE row the BINS_BI trigger is dropped before TRANDATE and TRANUID
    // are renamed and is made again once the new columns exist. The changes with an empty lambda
    // touch nothing and serve only to place a memo after the work of their row.
    r << Row("BINS", ColumnAbsent("BINS", "STKCOUNT"),
             {AddTo("BINS", "STKCOUNT", "INTEGER"), SqlChange("UPDATE BINS SET STKCOUNT = 0", "BINS.STKCOUNT default value set"),
              AddTo("BINS", "STATUSID", "INTEGER NOT NULL"),
              SqlChange("UPDATE BINS SET STATUSID = 1700", "BINS.STATUSID default value set"), NotNull("BINS", "STATUSID"),
              Make(K::Constraint, "FK_BINS2", "BINS.FK_BINS2 foreign key created"),
              ReplaceChange(K::Trigger, "BINS_BI", "BINS trigger updated")})
      << AddColumnSimple("BINS", "STKUID", "INTEGER", FieldCreated)
      << Row({}, TableAbsent("STOCKTAKEMETHOD"),
             {Make(K::Table, "STOCKTAKEMETHOD"),
              SqlChange(Seed("STOCKTAKEMETHOD", "STKMETHODID", "STKMETHODID, STKMETHODDESC", "0, 'HU Exists'", "0"),
                  "STOCKTAKEMETHOD.HU Exists inserted"),
              SqlChange(Seed("STOCKTAKEMETHOD", "STKMETHODID", "STKMETHODID, STKMETHODDESC", "1, 'HU Count'", "1"),
                  "STOCKTAKEMETHOD.HU Count inserted"),
              SqlChange(Seed("STOCKTAKEMETHOD", "STKMETHODID", "STKMETHODID, STKMETHODDESC", "2, 'HU Detail Check'", "2"),
                  "STOCKTAKEMETHOD.HU Detail Check inserted"),
              CodeChange([](TCSchemaUpgrade &) {}, "STOCKTAKEMETHOD table created", false)})
      << Row("HUCOUNT", ConstraintAbsent("FK_HUCOUNT_3"), {Make(K::Constraint, "FK_HUCOUNT_3")})
      << Row("BINS", ColumnAbsent("BINS", "STKMETHODID"),
             {AddColumnChange("BINS", "STKMETHODID", "INTEGER", {}), Make(K::Constraint, "FK_BINS4"),
              CodeChange([](TCSchemaUpgrade &) {}, "BINS.STKMETHODID field created", false)})
      << Row({}, TableAbsent("HUROUTEARCHIVE"),
             {Make(K::Table, "HUROUTEARCHIVE", "HUROUTEARCHIVE table created"),
              Make(K::Constraint, "FK_HUROUTEARCHIVE_1"), Make(K::Constraint, "FK_HUROUTEARCHIVE_2"),
              Make(K::Constraint, "FK_HUROUTEARCHIVE_3"), Make(K::Constraint, "FK_HUROUTEARCHIVE_4"),
              Make(K::Constraint, "FK_HUROUTEARCHIVE_5"), ReplaceChange(K::Trigger, "HUROUTE_BI", {}),
              Make(K::Trigger, "HUROUTE_BU0"), Make(K::Trigger, "HUROUTE_BD0"), Make(K::Trigger, "HUROUTE_AIUD"),
              Make(K::Trigger, "HUROUTEARCHIVE_BD0")})
      << Row("ALLOCATETYPES", ColumnAbsent("ALLOCATETYPES", "FULLHUFIRST"),
             {AddTo("ALLOCATETYPES", "FULLHUFIRST", "SMALLINT NOT NULL"), SqlChange("UPDATE ALLOCATETYPES SET FULLHUFIRST = 0"),
              NotNull("ALLOCATETYPES", "FULLHUFIRST"), AddTo("ALLOCATETYPES", "FULLHUSOURCEAREANOLIST", "VARCHAR(50)"),
              AddTo("ALLOCATETYPES", "FULLHUSOURCEAREAIDLIST", "VARCHAR(50)"),
              Make(K::Table, "ALLOCATETYPES_FULLHUSOURCEAREAS", "ALLOCATETYPES_FULLHUSOURCEAREAS primary key created"),
              Make(K::Constraint, "FK_ALLOCATETYPES_1", "ALLOCATETYPES_FULLHUSOURCEAREAS foreign key 1 created"),
              Make(K::Constraint, "FK_ALLOCATETYPES_2", "ALLOCATETYPES_FULLHUSOURCEAREAS foreign key 2 created"),
              SqlChange("ALTER TABLE ALLOCATETYPES DROP COLUMN IF EXISTS METHOD"),
              SqlChange("DROP TABLE IF EXISTS ALLOCATETYPES_SUBTRACTAREAS", "ALLOCATETYPES_SUBTRACTAREAS table dropped"),
              SqlChange("ALTER TABLE ALLOCATETYPES DROP COLUMN IF EXISTS SUBTRACTAREANOLIST",
                  "ALLOCATETYPES.SUBTRACTAREANOLIST field dropped"),
              SqlChange("ALTER TABLE ALLOCATETYPES DROP COLUMN IF EXISTS SUBTRACTAREAIDLIST",
                  "ALLOCATETYPES.SUBTRACTAREAIDLIST field dropped")})
      << Row("ORDERLINE", ColumnAbsent("ORDERLINE", "TASKFULLHU"),
             {AddTo("ORDERLINE", "TASKFULLHU", "INTEGER"), AddTo("ORDERLINE", "TASKFULLQTY", "INTEGER")})
      << Row({}, TableAbsent("ITEMDIMRATIO"),
             {Make(K::Table, "ITEMDIMRATIO"), Make(K::Constraint, "FK_ITEMDIMRATIO_1"),
              Make(K::Constraint, "FK_ITEMDIMRATIO_2"), Make(K::Trigger, "ITEMDIMRATIO_BI0", "ITEMDIMRATIO table created")})
      << Row({}, TableAbsent("ITEMDIMRATIO_HISTORY"),
             {Make(K::Sequence, "GEN_ITEMDIMRATIO_TRANID"), Make(K::Table, "ITEMDIMRATIO_HISTORY"),
              Make(K::Constraint, "FK_ITEMDIMRATIO_HISTORY_1"), Make(K::Constraint, "FK_ITEMDIMRATIO_HISTORY_2"),
              Make(K::Constraint, "FK_ITEMDIMRATIO_HISTORY_3"),
              Make(K::Trigger, "ITEMDIMRATIO_HISTORY_BI0", "ITEMDIMRATIO_HISTORY created")})
      << Rename("BINS", "DIMENSIONID", "BINDIMID") << Rename("BINS", "ITEMID", "RPLITEMID")
      << AddColumnSimple("BINS", "RPLITEMDIMID", "INTEGER", FieldCreated)
      << AddColumnSimple("BINS", "RPLMETHOD", "VARCHAR(3)", FieldCreated) << Rename("BINS", "MAXQTY", "RPLMAXQTY")
      << AddColumnSimple("BINS", "RPLROQTY", "INTEGER", FieldCreated)
      << AddColumnSimple("BINS", "RPLMAXHU", "INTEGER", FieldCreated)
      << AddColumnSimple("BINS", "RPLROHU", "INTEGER", FieldCreated)
      << AddColumnSimple("BINS", "RPLSOURCEAREANOLIST", "VARCHAR(100)", FieldCreated)
      << AddColumnSimple("BINS", "RPLSOURCEAREAIDLIST", "VARCHAR(100)", FieldCreated)
      << Row("BINS", ColumnAbsent("BINS", "RPLITEMQTY"),
             {AddTo("BINS", "RPLITEMQTY", "INTEGER"), AddTo("BINS_HISTORY", "RPLITEMQTY", "INTEGER"),
              DropBinsHistoryFunction("SP_INSERTBINSHISTORY procedure dropped for recreate")})
      << Row("BINS", ColumnAbsent("BINS", "DECANTENABLED"),
             {AddTo("BINS", "DECANTENABLED", "INTEGER DEFAULT 0 NOT NULL"),
              AddTo("BINS_HISTORY", "DECANTENABLED", "INTEGER DEFAULT 0 NOT NULL")})
      << Row("BINS", ColumnAbsent("BINS", "RPLLASTCHECK"),
             {AddTo("BINS", "RPLLASTCHECK", "TIMESTAMP"), AddTo("BINS", "RPLSOHQTY", "INTEGER"),
              AddTo("BINS", "RPLWIPQTY", "INTEGER"), AddTo("BINS", "RPLROUTEDQTY", "INTEGER"),
              AddTo("BINS", "RPLLASTROUTENO", "INTEGER"), AddTo("BINS", "RPLSHORTQTY", "INTEGER")})
      << AddColumnSimple("BINS", "RPLERRORMESSAGE", "VARCHAR(60)", FieldInserted)
      << Row("BINS", ColumnAbsent("BINS", "MODIFIEDDATE"),
             {SqlChange("DROP TRIGGER IF EXISTS BINS_BI ON BINS"),
              SqlChange("ALTER TABLE BINS RENAME COLUMN TRANDATE TO MODIFIEDDATE", "BINS.TRANDATE field renamed to MODIFIEDDATE"),
              SqlChange("ALTER TABLE BINS RENAME COLUMN TRANUID TO MODIFIEDUID", "BINS.TRANUID field renamed to MODIFIEDUID"),
              AddColumnChange("BINS", "CREATEDATE", "TIMESTAMP NOT NULL", {}),
              AddColumnChange("BINS", "CREATEUID", "INTEGER NOT NULL", {}),
              ReplaceChange(K::Trigger, "BINS_BI", "BINS_BI trigger re-created"),
              // A bin never changed has no date or user to take: it gets now and the system user, so
              // that NOT NULL can hold instead of ending the run.
              SqlChange("UPDATE BINS SET CREATEDATE = coalesce(MODIFIEDDATE, now()), CREATEUID = coalesce(MODIFIEDUID, 0)",
                  "Existing Bins data updated"),
              NotNull("BINS", "CREATEDATE"), NotNull("BINS", "CREATEUID")})
      << Row({}, TableAbsent("BINS_HISTORY"),
             {Make(K::Sequence, "GEN_BINS_TRANID"), Make(K::Table, "BINS_HISTORY"), Make(K::Index, "IX_BINS_HISTORY_1"),
              Make(K::Trigger, "BINS_HISTORY_BI0", "BINS_HISTORY created")});
    // The eight trip transaction types are collected first, so that they form one row with one
    // condition and a single memo.
    QList<TUpgradeChange> trips;
    const std::pair<int, const char *> tripTypes[] = {{200, "Start Trip"},     {210, "Pallet Load"},
                                                      {220, "Warehouse Depart"}, {230, "Unload Pallet"},
                                                      {240, "Unload HU"},       {250, "Consume HU"},
                                                      {260, "Flush HU"},        {270, "Line Depart"}};
    // Each pair becomes its own insert; the ids run from 200 to 270 in steps of 10, starting with
    // 200 for Start Trip.
    for (const auto &[id, desc] : tripTypes)
        trips << SqlChange(TransactionTypeInsert(id, QLatin1String(desc)));
    // The memo is set on the last insert because it speaks for the whole group, which is finished
    // only then. A type appended to the array takes the memo over without further change.
    trips.last().Memo = QStringLiteral("Transaction Types inserted for Trips");
    // Id 200 stands for all eight trip types: if it is present none of them is inserted, so a type
    // added to the array later needs a row of its own to reach databases that already have 200.
    // Further on, CHECKINGMETHODS is created and seeded with 0, 1 and 2 before CHECKINGREQUIRED is
    // renamed to CHECKMETHODID and given its foreign key, because the values already in the orders
    // are checked at that moment. GEN_SERVICELEVELID comes last here, ahead of the service level
    // table in the next list.
    r << Row("TRANSACTIONTYPES", NoRow("SELECT 1 FROM TRANSACTIONTYPES WHERE TRANSACTIONTYPEID = 200"), trips)
      << Row({}, TableAbsent("TRIP"),
             {Make(K::Table, "TRIP"), Make(K::Constraint, "FK_TRIP_1"), Make(K::Constraint, "FK_TRIP_2"),
              Make(K::Constraint, "FK_TRIP_3"), Make(K::Sequence, "GEN_TRIP_TRANID"),
              Make(K::Trigger, "TRIP_BI", "TRIP table inserted")})
      << Row({}, FunctionAbsent("SP_INSERTITEMDIMRATIOHISTORY"),
             {Make(K::Function, "SP_INSERTITEMDIMRATIOHISTORY", "SP_INSERTITEMDIMRATIOHISTORY created")})
      << ReasonRow(302, "Consume", 0, false, "RID_CONSUME Inserted")
      << Row("HULINE", ColumnAbsent("HULINE", "JOBUID"),
             {AddTo("HULINE", "JOBUID", "INTEGER"), AddTo("HULINE", "JOBPRIORITY", "INTEGER")})
      << Row("HULINE", ColumnAbsent("HULINE", "DESTDIMID"),
             {AddTo("HULINE", "DESTDIMID", "INTEGER"), AddTo("HULINE", "DESTROUTEDESC", "VARCHAR(30)"),
              StatusChange(1072, "Decanting", "Inventory", "AVAIL", "ST_INV_DECANTING",
                           "STATUS new status(ST_INV_DECANTING) inserted")})
      << TransactionTypeRow(170, "Decant", "Transaction.Types \"Decant\" inserted")
      << ReasonRow(303, "Decant", 0, false, "RID_DECANT Inserted") << Rename("ORDERHEADER", "EXPIRYDATE", "SHIPFROMDATE")
      << Row({}, TableAbsent("CHECKINGMETHODS"),
             {Make(K::Table, "CHECKINGMETHODS"),
              SqlChange(Seed("CHECKINGMETHODS", "CHECKMETHODID", "CHECKMETHODID, CHECKMETHODDESC", "0, 'None'", "0"), {}, false),
              SqlChange(Seed("CHECKINGMETHODS", "CHECKMETHODID", "CHECKMETHODID, CHECKMETHODDESC", "1, 'Qty'", "1"), {}, false),
              SqlChange(Seed("CHECKINGMETHODS", "CHECKMETHODID", "CHECKMETHODID, CHECKMETHODDESC", "2, 'Detail'", "2"),
                  "CHECKINGMETHODS default data inserted")})
      << Row("ORDERHEADER", ColumnPresent("ORDERHEADER", "CHECKINGREQUIRED"),
             {SqlChange("ALTER TABLE ORDERHEADER RENAME COLUMN CHECKINGREQUIRED TO CHECKMETHODID",
                  "ORDERHEADER.CHECKINGREQUIRED renamed to CHECKMETHODID"),
              Make(K::Constraint, "FK_ORDERHEADER_CHECKINGMETHODS", "ORDERHEADER.CHECKMETHODID foreign key created")})
      << AddColumnSimple("LOCATIONS", "CHECKMETHODID", "INTEGER", FieldCreated)
      << AddColumnSimple("ORDERHEADER", "SALESORG", "VARCHAR(10)", FieldCreated)
      << AddColumnSimple("PRODUCTMASTER", "SEASONCODE", "VARCHAR(10)", FieldCreated)
      << AddColumnSimple("PRODUCTMASTER", "TIMEPERIOD", "VARCHAR(3)", FieldCreated)
      << AddColumnSimple("HUHEADER", "CHECKRETRYCOUNT", "INTEGER DEFAULT 0 NOT NULL", FieldCreated)
      << AddColumnSimple("HUARCHIVE", "CHECKRETRYCOUNT", "INTEGER DEFAULT 0 NOT NULL", FieldCreated)
      << SequenceRow("GEN_SERVICELEVELID", "GEN_SERVICELEVELID SEQUENCE created");
    return r;
}

// Rows for service levels, file types, sales orders, VAS and barcodes. Several depend on the first
// list: RPLENABLED is worked out from RPLITEMID, which exists only after the rename there, and the
// TRIP quantities are split in a table created there.
QList<TUpgradeRow> ServiceLevelFileTypeAndSalesOrderRows()
{
    QList<TUpgradeRow> r;
    // Everything for service levels is gathered in one list in the order it has to run: table,
    // seeds, sequence, then the conversion of the orders, which looks the codes up in the seeded
    // rows.
    QList<TUpgradeChange> levels{Make(K::Table, "SERVICELEVELS")};
    // The ids are fixed here rather than drawn from the sequence, so the sequence has to be moved
    // past them afterwards. The codes are what ConvertServiceLevels matches against the text in
    // the orders.
    const std::tuple<int, const char *, const char *> seeds[] = {
        {0, "ONX", "Overnight Express"},
        {1, "SUN", "Overnight Express, Sunrise Option"},
        {2, "SAT", "Overnight Express, Sat Del/Pub Hol Del"},
        {3, "ECO", "Economy"},
        {4, "A", "International Express"},
        {5, "B", "International Economy"},
        {6, "SDY", "Same Day"}};
    // The number fills %1 first, and the two texts then fill %2 and %3 together, so id 3 gives the
    // values 3, 'ECO', 'Economy'. The texts are quoted but not escaped, so an apostrophe in a new
    // description would have to be doubled. The final flag is true for id 6 alone, the last seed,
    // and must follow if a level is added behind it.
    for (const auto &[id, code, desc] : seeds)
        levels << SqlChange(Seed("SERVICELEVELS", "SERVICELEVELID", "SERVICELEVELID, SERVICELEVELCODE, SERVICELEVELDESC",
                           QStringLiteral("%1, '%2', '%3'").arg(id).arg(QLatin1String(code), QLatin1String(desc)),
                           QString::number(id)),
                      {}, id == 6);
    levels.last().Memo = QStringLiteral("SERVICELEVELS default data inserted");
    levels << CodeChange([](TCSchemaUpgrade &u) {
        // The sequence is normally there already from the last row of the first list, so it is
        // created only when absent, but its value is set in either case.
        if (!SequenceExists(u.Query(), "GEN_SERVICELEVELID"))
            u.CreateFromCatalogue(K::Sequence, "GEN_SERVICELEVELID", {});
        // After setval with 7 the next value PostgreSQL hands out is 8, above the highest seeded
        // id, 6. Seeds with ids of 8 or more would need a higher start here to avoid duplicate
        // keys. The sequence name is in lower case because PostgreSQL folds unquoted names that
        // way.
        RunSQL(u.Query(), "SELECT setval('gen_servicelevelid', 7)");
        u.Query().Close();
    }, "GEN_SERVICELEVELID sequence created")
           << CodeChange(&ConvertServiceLevels);
    // The second SERVICELEVELS row covers a database where the table was made but ORDERHEADER
    // still has the text column; without it the first condition alone would skip the conversion.
    // Resize rows ask for the old length, for instance 400 for INPUTLINE, and stop matching once
    // it is 500. SetFileMethods is last in its row because it fills the METHODNAME column added at
    // the start. LOCATIONDESC is copied to LOCATIONNAME1 before it is dropped, which keeps the
    // existing names.
    r << Row({}, TableAbsent("SERVICELEVELS"), levels)
      // A run that failed inside the conversion converts again.
      << Row("SERVICELEVELS", ColumnPresent("ORDERHEADER", "SERVICELEVEL"), {CodeChange(&ConvertServiceLevels)})
      << DropIfPresent("STOCKADJUSTMENTS", "EXPORTBI_HALVEX") << DropIfPresent("MOVEMENTS", "EXPORTBI_HALVEX")
      << Row("INTAKELINE", LengthIs("INTAKELINE", "INPUTLINE", 400),
             {SqlChange("ALTER TABLE INTAKELINE ALTER COLUMN INPUTLINE TYPE VARCHAR(500)", "INTAKELINE.INPUTLINE field resized")})
      << Row("FILETYPEHEADER", ColumnAbsent("FILETYPEHEADER", "METHODNAME"),
             {AddTo("FILETYPEHEADER", "METHODNAME", "VARCHAR(50)", FieldInserted),
              Make(K::Sequence, "GEN_FILETYPEID", "GEN_FILETYPEID SEQUENCE created"),
              SqlChange("SELECT setval('gen_filetypeid', coalesce(max(FILETYPEID), 0), max(FILETYPEID) IS NOT NULL) "
                  "FROM FILETYPEHEADER",
                  "GEN_FILETYPEID generator start value set"),
              Make(K::Index, "IX_FILETYPEHEADER_1", "FILETYPEHEADER.IX_FILETYPEHEADER_1 index created"),
              SqlChange("DROP TRIGGER IF EXISTS FILETYPEHEADER_BI ON FILETYPEHEADER", {}, false),
              SqlChange("DROP TRIGGER IF EXISTS FILETYPEHEADER_BU ON FILETYPEHEADER", "FILETYPEHEADER 2 triggers dropped"),
              SqlChange("ALTER TABLE FILETYPEHEADER DROP COLUMN IF EXISTS FOLDER, DROP COLUMN IF EXISTS FILESOURCE, "
                  "DROP COLUMN IF EXISTS FILEMASK, DROP COLUMN IF EXISTS PRIORITY, DROP COLUMN IF EXISTS ACTIVEIND, "
                  "DROP COLUMN IF EXISTS LASTUPDATE",
                  "FILETYPEHEADER 6 fields dropped"),
              CodeChange(&SetFileMethods, {}, false)})
      << Row("LOCATIONS", ColumnPresent("LOCATIONS", "LOCATIONDESC"),
             {AddTo("LOCATIONS", "LOCATIONNAME1", "VARCHAR(60)", FieldInserted),
              AddTo("LOCATIONS", "LOCATIONNAME2", "VARCHAR(60)", FieldInserted),
              SqlChange("UPDATE LOCATIONS SET LOCATIONNAME1 = LOCATIONDESC", "LOCATIONS.LOCATIONNAME1 default data populated"),
              SqlChange("ALTER TABLE LOCATIONS DROP COLUMN LOCATIONDESC", "LOCATIONS.LOCATIONDESC field dropped")})
      << Row("EXPORTHEADERS", LengthIs("EXPORTHEADERS", "FILETYPEDESC", 10),
             {SqlChange("ALTER TABLE EXPORTHEADERS ALTER COLUMN FILETYPEDESC TYPE VARCHAR(30)",
                  "EXPORTHEADERS.FILETYPEDESC field resized")})
      << AddColumnSimple("POHEADER", "BLANKETPO", "INTEGER DEFAULT 0 NOT NULL", FieldInserted)
      << Row("SCANSETUP", LengthIs("SCANSETUP", "VALIDATIONMASK", 30),
             {SqlChange("ALTER TABLE SCANSETUP ALTER COLUMN VALIDATIONMASK TYPE VARCHAR(50)", "SCANSETUP.VALIDATIONMASK field resized")})
      << Row("SCANSETUP", LengthIs("SCANSETUP", "LOOKUP", 30),
             {SqlChange("ALTER TABLE SCANSETUP ALTER COLUMN LOOKUP TYPE VARCHAR(50)", "SCANSETUP.LOOKUP field resized")});
    // Five flag columns on each of two tables make ten small changes. They are built in a loop,
    // with their memo lines collected alongside so that they can be written together after one
    // commit.
    QList<TUpgradeChange> attributes;
    QStringList attributeLines;
    for (const char *table : {"ORDERLINE", "TMP_ORDERLINE"})
        for (int n = 1; n <= 5; ++n) {
            const QString column = QStringLiteral("ITEMATT%1ENABLED").arg(n);
            // The column name is copied into the lambda. The table is captured as a bare pointer,
            // which stays valid because it points at a string literal.
            attributes << CodeChange([table, column](TCSchemaUpgrade &u) {
                // The table is looked up when the change runs, so a database without TMP_ORDERLINE
                // passes over its five columns instead of ending in an error.
                if (TableExists(u.Query(), QLatin1String(table)))
                    AddStepColumn(u, QLatin1String(table), column, "SMALLINT DEFAULT 0 NOT NULL");
            }, {}, false);
            attributeLines << FieldMemo(QLatin1String(table), column, FieldCreated);
        }
    // One commit closes the whole group of columns, and the collected lines are logged only after
    // it.
    attributes << CodeChange([attributeLines](TCSchemaUpgrade &u) {
        u.CommitAndRestart(true);
        for (const QString &line : attributeLines)
            u.LogLine(line);
    }, {}, false)
               << SqlChange("UPDATE ORDERLINE SET ITEMATT1ENABLED = 1, ITEMATT2ENABLED = 1, ITEMATT3ENABLED = 0, "
                      "ITEMATT4ENABLED = 0, ITEMATT5ENABLED = 0",
                      "ORDERLINE.ITEMATT-ENABLED fields default values set");
    // ITEMATT1ENABLED stands for the whole group of flags. In the TRIP row TRANQTY is split by
    // type before it is dropped: a type 210 record with 4 gets HUQTY 4, and a type 250 record with
    // 12 gets UNITQTY 12. IS DISTINCT FROM sends records without a type to UNITQTY too, so no
    // quantity is lost. RPLENABLED becomes 1 for bins that have a replenishment item and 0 for the
    // others. The rows that drop SP_INSERTBINSHISTORY stand before the one that creates it when
    // absent, so it is made once, after the bin columns are settled.
    r << Row("ORDERLINE", ColumnAbsent("ORDERLINE", "ITEMATT1ENABLED"), attributes)
      << Row("HULINE", ConstraintAbsent("FK_HULINE_ITEMS"), {Make(K::Constraint, "FK_HULINE_ITEMS")})
      << Row("PRODUCTMASTER", ColumnAbsent("PRODUCTMASTER", "CHILDQTY"),
             {AddTo("PRODUCTMASTER", "CHILDQTY", "INTEGER"), AddTo("PRODUCTMASTER", "PARENTQTY", "INTEGER")})
      << Row("TRIP", ColumnAbsent("TRIP", "TRIPDURATION"),
             {AddTo("TRIP", "HUNO", "VARCHAR(30)"), AddTo("TRIP", "HUQTY", "INTEGER"), AddTo("TRIP", "UNITQTY", "INTEGER"),
              SqlChange("UPDATE TRIP SET HUQTY = TRANQTY WHERE TRANTYPEID = 210", {}, false),
              SqlChange("UPDATE TRIP SET UNITQTY = TRANQTY WHERE TRANTYPEID IS DISTINCT FROM 210", "TRIP.HU&UNITQTY field data copied"),
              SqlChange("ALTER TABLE TRIP DROP COLUMN TRANQTY", "TRIP.TRANQTY field dropped"),
              AddTo("TRIP", "TRIPDURATION", "TIMESTAMP")})
      << AddColumnSimple("TRIP", "TRIPDURATIONDISPLAY", "VARCHAR(30)", FieldCreated)
      << AddColumnSimple("BINS", "RPLAVAILQTY", "INTEGER", FieldCreated)
      << Row("BINS", ColumnAbsent("BINS", "RPLENABLED"),
             {AddTo("BINS", "RPLENABLED", "INTEGER DEFAULT 0 NOT NULL"),
              SqlChange("UPDATE BINS SET RPLENABLED = 0 WHERE RPLITEMID IS NULL", {}, false),
              SqlChange("UPDATE BINS SET RPLENABLED = 1 WHERE RPLITEMID IS NOT NULL", "BINS.RPLENABLED default value set")})
      << AddColumnSimple("BINS_HISTORY", "RPLENABLED", "INTEGER DEFAULT 0 NOT NULL", FieldCreated)
      << Row("BINS_HISTORY", LengthIs("BINS_HISTORY", "TRANTYPE", 10),
             {DropBinsHistoryFunction("SP_INSERTBINSHISTORY procedure dropped"),
              SqlChange("ALTER TABLE BINS_HISTORY ALTER COLUMN TRANTYPE TYPE VARCHAR(30)", "BINS_HISTORY.TRANTYPE field resized")})
      << Row("BINS", ColumnPresent("BINS", "RPLDECANTBUFFER"),
             {DropBinsHistoryFunction("SP_INSERTBINSHISTORY procedure dropped for recreate"),
              SqlChange("ALTER TABLE BINS RENAME COLUMN RPLDECANTBUFFER TO DECANTBUFFER",
                  "BINS.RPLDECANTBUFFER field renamed to DECANTBUFFER"),
              CodeChange([](TCSchemaUpgrade &u) {
                  // The condition of the row looks at BINS only, so the history table is tested
                  // separately; it may have been created with the new column name already.
                  if (ColumnExists(u.Query(), "BINS_HISTORY", "RPLDECANTBUFFER")) {
                      RunSQL(u.Query(), "ALTER TABLE BINS_HISTORY RENAME COLUMN RPLDECANTBUFFER TO DECANTBUFFER");
                      u.Query().Close();
                  }
              }, "BINS_HISTORY.RPLDECANTBUFFER field renamed to DECANTBUFFER")})
      << Row({}, FunctionAbsent("SP_INSERTBINSHISTORY"),
             {Make(K::Function, "SP_INSERTBINSHISTORY", "SP_INSERTBINSHISTORY procedure created")})
      << Row("SYSTEMKEYS", NoRow("SELECT 1 FROM SYSTEMKEYS WHERE KEY_TYPE = 'General' AND KEY_NAME = 'DUSHIP_DUCONFIRMED'"),
             {SqlChange("INSERT INTO SYSTEMKEYS (KEY_NAME, KEY_TYPE, KEY_VALUE) SELECT 'DUSHIP_DUCONFIRMED', 'General', 'True' "
                  "WHERE NOT EXISTS (SELECT 1 FROM SYSTEMKEYS WHERE KEY_NAME = 'DUSHIP_DUCONFIRMED')",
                  "DUSHIP_DUCONFIRMED systemkey added")})
      << Row({}, TableAbsent("DELIVERYOFFLOADS"),
             {Make(K::Table, "DELIVERYOFFLOADS"),
              Make(K::Constraint, "FK_DELIVERYOFFLOADS_1", "DELIVERYOFFLOADS foreign key FK_DELIVERYOFFLOADS_1 created"),
              Make(K::Sequence, "GEN_LOADID", "DELIVERYOFFLOADS entity created")})
      << AddColumnSimple("DELIVERYOFFLOADS", "ADVISEDQTY", "INTEGER", FieldAdded)
      << Row({}, TableAbsent("SALESORDERS"),
             {Make(K::Table, "SALESORDERS"), Make(K::Index, "IX_SALESORDERS_1"), Make(K::Constraint, "FK_SALESORDERS_1"),
              Make(K::Sequence, "GEN_SALESORDERID"), Make(K::Trigger, "SALESORDERS_BI", "SALESORDERS table created"),
              CodeChange([](TCSchemaUpgrade &u) {
                  // SALESORDERS is created earlier in this row because the foreign key below
                  // refers to it. When the order table already has the column, the key is left
                  // alone as well.
                  if (ColumnExists(u.Query(), "ORDERHEADER", "SALESORDERID"))
                      return;
                  // No fill is needed: existing orders get NULL, which a foreign key accepts, and
                  // they simply belong to no sales order.
                  AddStepColumn(u, "ORDERHEADER", "SALESORDERID", "INTEGER");
                  u.CommitAndRestart(true);
                  u.LogLine("ORDERHEADER.SALESORDERID field created");
                  // The column is committed by now, so the constraint is tested and committed as a
                  // separate step with its own log line.
                  if (!ConstraintExists(u.Query(), "FK_ORDERHEADER_7")) {
                      RunSQL(u.Query(), "ALTER TABLE ORDERHEADER ADD CONSTRAINT FK_ORDERHEADER_7 FOREIGN KEY "
                                        "(SALESORDERID) REFERENCES SALESORDERS (SALESORDERID)");
                      u.Query().Close();
                      u.CommitAndRestart(true);
                      u.LogLine("ORDERHEADER.FK_ORDERHEADER_7 foreign key created for SALESORDERID");
                  }
              })})
      // Filled with 0 before NOT NULL holds: no client is known for an older sales order.
      << Row("SALESORDERS", ColumnAbsent("SALESORDERS", "CLIENTID"),
             {AddTo("SALESORDERS", "CLIENTID", "INTEGER NOT NULL"), SqlChange("UPDATE SALESORDERS SET CLIENTID = 0"),
              NotNull("SALESORDERS", "CLIENTID")})
      << Row("HUHEADER", ColumnAbsent("HUHEADER", "VASCOMPLETED"),
             {CodeChange([](TCSchemaUpgrade &u) {
                  // The live and the archive table get the same three columns, though the row's
                  // condition reads HUHEADER only.
                  for (const char *table : {"HUHEADER", "HUARCHIVE"}) {
                      // The archive table is optional; without this test the run would fail on a
                      // database that does not have it.
                      if (!TableExists(u.Query(), QLatin1String(table)))
                          continue;
                      // Existing units count as not completed through the default 0, while the
                      // user and date stay NULL for them because nothing is known.
                      AddStepColumn(u, QLatin1String(table), "VASCOMPLETED", "SMALLINT DEFAULT 0 NOT NULL");
                      AddStepColumn(u, QLatin1String(table), "VASUID", "INTEGER");
                      AddStepColumn(u, QLatin1String(table), "VASDATE", "TIMESTAMP");
                      // Commits once per table, so the columns of HUHEADER are kept even if the
                      // archive then fails.
                      u.CommitAndRestart(true);
                  }
              }, "HUHEADER and HUHARCHIVE updated with fields VASCOMPLETED, VASUID, VASDATE")})
      << Row({}, TableAbsent("PRODUCTBARCODES"),
             {Make(K::Table, "PRODUCTBARCODES"),
              Make(K::Constraint, "FK_PRODUCTBARCODES_1", "PRODUCTBARCODES foreign key FK_PRODUCTBARCODES_1 created"),
              Make(K::Sequence, "GEN_PRODUCTBARCODEID"),
              Make(K::Index, "IX_BARCODEVALUE", "PRODUCTBARCODES index IX_BARCODEVALUE created"),
              Make(K::Trigger, "PRODUCTBARCODES_BI", "PRODUCTBARCODES entity created")})
      << Row("HUHEADER", ColumnAbsent("HUHEADER", "ROQTY"),
             {AddTo("HUHEADER", "ROQTY", "INTEGER"), CodeChange([](TCSchemaUpgrade &u) {
                  // HUARCHIVE may be missing, so its column is added here under a test and logged
                  // only when the table was there, instead of through a plain AddTo like the one
                  // for HUHEADER.
                  if (TableExists(u.Query(), "HUARCHIVE")) {
                      AddStepColumn(u, "HUARCHIVE", "ROQTY", "INTEGER");
                      u.CommitAndRestart(true);
                      u.LogLine("HUARCHIVE.ROQTY field created");
                  }
              })})
      << Row("ORDERHEADER", [](TCSchemaUpgrade &u) { return GetColumnType(u.Query(), "ORDERHEADER", "VAS") != "int2"; },
             {CodeChange([](TCSchemaUpgrade &u) { ConvertVas(u, "ORDERHEADER"); }),
              CodeChange([](TCSchemaUpgrade &u) { ConvertVas(u, "LOCATIONS"); }),
              CodeChange([](TCSchemaUpgrade &u) { SubpackNotNull(u, "LOCATIONS"); }),
              CodeChange([](TCSchemaUpgrade &u) { SubpackNotNull(u, "ORDERHEADER"); })})
      << AddColumnSimple("LOCATIONS", "VASTEXT", "VARCHAR(2048)", FieldAdded)
      << AddColumnSimple("ORDERHEADER", "VASTEXT", "VARCHAR(2048)", FieldAdded)
      << Row({}, TableAbsent("RATIOS"),
             {Make(K::Sequence, "GEN_RATIOID"), Make(K::Table, "RATIOS"), Make(K::Trigger, "RATIOS_BI", "RATIOS table created"),
              Make(K::Table, "RATIOS_ITEMS", "RATIOS_ITEMS table created"),
              Make(K::Constraint, "FK_RATIOS_ITEMS_1", "FK_RATIOS_ITEMS_1 foreign key created"),
              Make(K::Constraint, "FK_RATIOS_ITEMS_2", "FK_RATIOS_ITEMS_2 foreign key created")})
      << DropIfPresent("ALLOCATETYPES", "USERATIOPACKS")
      << Row("SERVERSTATUS", ColumnAbsent("SERVERSTATUS", "MINVERSION"),
             {AddColumnChange("SERVERSTATUS", "MINVERSION", "VARCHAR(30) NOT NULL", {}),
              SqlChange("UPDATE SERVERSTATUS SET MINVERSION = '4.0.104.0'"), NotNull("SERVERSTATUS", "MINVERSION"),
              CodeChange([](TCSchemaUpgrade &) {}, "SERVERSTATUS.MINVERSION field inserted", false)})
      << Rename("DELIVERYHEADER", "SEALNO", "REF3") << AddColumnSimple("DELIVERYOFFLOADS", "SEALNO", "VARCHAR(30)", FieldCreated)
      << Row("POHEADER", ColumnAbsent("POHEADER", "LOCATIONID"),
             {AddTo("POHEADER", "LOCATIONID", "INTEGER"),
              Make(K::Index, "POHEADER_IDX1", "POHEADER index POHEADER_IDX1 created")})
      << Row("POHEADER", ConstraintPresent("FK_POHEADER_3"),
             {SqlChange("ALTER TABLE POHEADER DROP CONSTRAINT FK_POHEADER_3", "POHEADER foreign key FK_POHEADER_3 dropped"),
              CodeChange([](TCSchemaUpgrade &u) {
                  // The index may already have been made by the LOCATIONID row just above, so the
                  // line is logged only when this call reports that it created one.
                  if (u.CreateFromCatalogue(K::Index, "POHEADER_IDX1", {}))
                      u.LogLine("POHEADER index POHEADER_IDX1 created");
              })})
      // Already done when the column has its default 0, though it still accepts NULL.
      << Row("ORDERHEADER",
             SomeRow("SELECT 1 FROM information_schema.columns WHERE table_schema = current_schema() "
                     "AND table_name = 'orderheader' AND column_name = 'exportid' AND is_nullable = 'YES' "
                     "AND coalesce(column_default, '') <> '0'"),
             {CodeChange([](TCSchemaUpgrade &u) {
                  // Sets the default and nothing more: unlike SubpackNotNull, this change neither
                  // updates the column nor calls SetColumnAllowsNull, so the row's condition has
                  // to look at the default to know that the work is done.
                  SetColumnDefaultZero(u.Query(), "ORDERHEADER", "EXPORTID");
                  u.Query().Close();
              }, "ORDERHEADER.EXPORTID default value set")})
      << AddColumnSimple("LOCATIONS", "PARENTLOCATIONID", "INTEGER", FieldCreated)
      << IndexRow("LOCATIONS", "IX_LOCATIONS_2", "LOCATIONS.IX_LOCATIONS_2 index created");
    // DESTNO leads the list and is also the condition of the row, and the index follows it
    // directly. The other destination columns are added behind them.
    QList<TUpgradeChange> destination{AddTo("SALESORDERS", "DESTNO", "VARCHAR(10)"),
                                      Make(K::Index, "IX_SALESORDERS_2", "SALESORDERS.IX_SALESORDERS_2 index created")};
    const std::pair<const char *, const char *> destColumns[] = {
        {"DESTNAME1", "VARCHAR(50)"},      {"DESTNAME2", "VARCHAR(50)"},      {"DESTADDRESS1", "VARCHAR(50)"},
        {"DESTADDRESS2", "VARCHAR(50)"},   {"DESTCITY", "VARCHAR(30)"},       {"DESTPOSTALCODE", "VARCHAR(20)"},
        {"DESTCOUNTRYCODE", "VARCHAR(10)"}, {"DESTCONTACT", "VARCHAR(30)"},   {"DESTTELEPHONE", "VARCHAR(30)"}};
    // Each pair adds one nullable column, so existing sales orders need no fill. Since the row is
    // tested through DESTNO only, a column added to this array later would not reach a database
    // that already has DESTNO; it needs a row of its own.
    for (const auto &[column, type] : destColumns)
        destination << AddTo("SALESORDERS", QLatin1String(column), QLatin1String(type));
    // With the WSLASTRECORDPROCESSED sequence set to 1, the next value drawn from it is 2.
    r << Row("SALESORDERS", ColumnAbsent("SALESORDERS", "DESTNO"), destination)
      << Row({}, TableAbsent("WSLASTRECORDPROCESSED"),
             {Make(K::Sequence, "GEN_WSLASTRECORDPROCESSEDID"), Make(K::Table, "WSLASTRECORDPROCESSED"),
              SqlChange("SELECT setval('gen_wslastrecordprocessedid', 1)", "GEN_WSLASTRECORDPROCESSEDID generator set to 1")});
    return r;
}

} // namespace

QList<TUpgradeRow> UpgradeStep1BinsAndServiceLevels()
{
    // The first list must stay in front. For example, the second reads BINS.RPLITEMID, which is
    // still called ITEMID until the first list has renamed it, and it changes the TRIP table that
    // the first list creates.
    return BinStocktakeAndReplenishmentRows() + ServiceLevelFileTypeAndSalesOrderRows();
}
