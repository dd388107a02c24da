/*
 * Builds two ordered lists of schema upgrade rows for a PostgreSQL database, covering tables,
 * columns, indexes, triggers, statuses and settings. A row normally pairs a probe, which asks the
 * database whether the work is still due, with the changes to make and their memo lines. Building
 * a list runs no SQL: probes and changes are closures that receive a TCSchemaUpgrade later and
 * work through its query, catalogue and transaction. Order matters, since later rows extend or
 * index tables that earlier ones create, and the second list relies on tables from the first.
 */
#include "dbadmin/upgrade/uUpgradeStep2.h"

#include "core/db/uDatabasePG.h"
#include "core/db/uSchemaProbes.h"
#include "core/db/uSqlScript.h"
#include "dbadmin/upgrade/uEmbeddedSchema.h"
#include "dbadmin/upgrade/uUpgradeRows.h"
#include "platform/db/pgquery.h"

namespace {

using K = TSchemaObjectKind;


// A per-client layout name: the column with its default, the named clients' own layouts,
// then the default for any row still without one.
TUpgradeRow LayoutNameRow(const QString &column, const QString &fallback, const QList<std::pair<QString, QString>> &own,
                          const QString &nullValue = {})
{
    const QString clients = QStringLiteral("CLIENTS");
    // The fallback is pasted between single quotes in the type text, so it must not contain a
    // quote itself. Every layout name, the fallback as well as a client's own, has to fit the 30
    // characters of the column; PostgreSQL rejects a longer value instead of cutting it.
    QList<TUpgradeChange> changes{AddColumnChange(clients, column, QStringLiteral("VARCHAR(30) DEFAULT '%1' NOT NULL").arg(fallback),
                                                  FieldMemo(clients, column, FieldCreated))};
    // Column, name and layout are captured by value because the change runs long after this loop
    // and the caller's list are gone. Capturing them by reference would leave the closure with
    // dangling strings.
    for (const auto &[name, layout] : own)
        changes << CodeChange(
            [column, name, layout](TCSchemaUpgrade &u) {
                // A column name cannot be a bound parameter, so it goes in through %1, while the
                // layout and client name are bound and need no quoting. The name is compared
                // exactly, case included. On a site without such a client the statement updates no
                // rows and the upgrade goes on, which lets one list serve different installations.
                RunSQL(u.Query(), QStringLiteral("UPDATE CLIENTS SET %1 = :LAYOUT WHERE CLIENTNAME = :NAME").arg(column),
                       {{QStringLiteral("LAYOUT"), layout}, {QStringLiteral("NAME"), name}});
                u.Query().Close();
            },
            {}, false);
    // Unlike the client updates above, which pass no memo and no commit, this last change carries
    // the memo line that reports the column's values.
    changes << SqlChange(QStringLiteral("UPDATE CLIENTS SET %1 = '%2' WHERE %1 IS NULL")
                             .arg(column, nullValue.isEmpty() ? fallback : nullValue),
                         FieldMemo(clients, column, QStringLiteral(" default values set")));
    // The probe asks only whether the column is missing. Once it exists the client layouts are not
    // written again, so a layout changed later by hand survives another run. For the same reason,
    // a client added to the list afterwards is not picked up by a database that already has the
    // column.
    return Row(clients, ColumnAbsent(clients, column), changes);
}

// A column of a one-commit group: its definition from the schema files (or the type given)
// run in the open transaction, committed with the group's last change.
TUpgradeChange AddInGroup(const QString &table, const QString &column, const QString &type, const QString &memo,
                          bool commit)
{
    // The arguments are copied into the closure with [=], as it outlives this call. The commit
    // flag is passed on unchanged, so the caller decides where the group ends.
    return CodeChange(
        [=](TCSchemaUpgrade &u) {
            // The row's probe looks at one column of the group, so another one may already be
            // there. Without this check, ADD COLUMN would fail on the duplicate and take the open
            // transaction, with the group's earlier columns, down with it.
            if (ColumnExists(u.Query(), table, column))
                return;
            // The catalogue is keyed by "TABLE.COLUMN". When it knows the column, its statement is
            // run as it stands and the type argument is ignored; the type counts only when Find
            // returns null. Changing a type in the row lists therefore has no effect on a column
            // that the schema files define.
            if (const TSchemaObject *o = u.Catalogue().Find(K::Column, table + QLatin1Char('.') + column))
                RunSQL(u.Query(), o->Text);
            else
                AddColumn(u.Query(), table, column, type);
            u.Query().Close();
        },
        memo, commit);
}

// Columns ("TABLE.COLUMN") added in one transaction under the probe of the first, their
// memo lines in order.
TUpgradeRow ColumnGroupRow(const QList<std::pair<QString, QString>> &columns, const QString &suffix)
{
    // The list must hold at least one column, because the table name and the probe below are both
    // taken from its first entry.
    QList<TUpgradeChange> changes;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        // The text is split at the first dot: "POHEADER.CLOSEDATE" gives section 0 as the table
        // POHEADER and everything from section 1 on as the column CLOSEDATE. The table is read for
        // each entry, so a group may span several tables.
        const QString t = columns[i].first.section(QLatin1Char('.'), 0, 0);
        const QString c = columns[i].first.section(QLatin1Char('.'), 1);
        // Only the last entry gets commit = true. For the three STOCKADJUSTMENTS notes the flags
        // are false, false, true, so NOTE1 and NOTE2 stay in the open transaction until NOTE3 has
        // been added.
        changes << AddInGroup(t, c, columns[i].second, FieldMemo(t, c, suffix), i == columns.size() - 1);
    }
    const QString t = columns.first().first.section(QLatin1Char('.'), 0, 0);
    // Probing the first column alone is enough because the group is committed as one: if an
    // earlier attempt broke off before the end, the first column was rolled back too and the row
    // is still due. Committing a column midway would break that reasoning.
    return Row(t, ColumnAbsent(t, columns.first().first.section(QLatin1Char('.'), 1)), changes);
}

// Meant for widening, as in the calls in this document, for instance DESTADDRESS1 from 30 to 70.
// PostgreSQL refuses to shorten a VARCHAR column while a stored value is longer than the new
// length. A caller can pass commit = false to keep the change open for what follows.
TUpgradeChange Resize(const QString &table, const QString &column, int length, bool commit = true)
{
    // The two-argument arg() fills %1 and %2 in one go, which leaves %3 as the lowest marker for
    // the length.
    return SqlChange(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE VARCHAR(%3)").arg(table, column).arg(length),
                     FieldMemo(table, column, QStringLiteral(" field resized")), commit);
}

// True while the column is shorter than the wanted length, whatever its present length is. With 40
// asked for, a column of 20 or 30 is due and one of 40 or 60 is not, so a column somebody made
// wider is not cut back. It suits columns whose starting length differs between databases.
TUpgradeProbe LengthBelow(const QString &table, const QString &column, int length)
{
    return [=](TCSchemaUpgrade &u) {
        // The existence test comes first and short-circuits, so a missing column gives false and
        // its length is never asked for. The comparison is strict: once the column has reached the
        // length, the row is no longer due.
        return ColumnExists(u.Query(), table, column) && GetColumnLength(u.Query(), table, column) < length;
    };
}

// Delivery stacking follows the setting for the rows the column's default left open.
void FillRequireStacking(TCSchemaUpgrade &u)
{
    RunSQL(u.Query(), QStringLiteral("UPDATE DELIVERYHEADER SET REQUIRESTACKING = CASE WHEN EXISTS (SELECT 1 FROM "
                                     "SYSTEMKEYS WHERE KEY_NAME = 'STACKSTAGE_ASKFORPALLETNO' AND upper(trim(KEY_VALUE)) "
                                     "IN ('1', 'TRUE')) THEN 1 ELSE 0 END WHERE REQUIRESTACKING IS NULL"));
    u.Query().Close();
}

// Adds the STORE location type with the running user as its creator. It does not check for an
// existing STORE itself; the row that calls it does so by description, and calling it without that
// probe would add a second one. With keys 1, 2 and 5 in the table the new row gets 3; with 1, 2, 3
// and 7 it gets 7 + 1 = 8. max() cannot be null in that branch, since it is reached only when key
// 3 exists.
void InsertStoreType(TCSchemaUpgrade &u)
{
    // The installer's own row (3, 'STORE'); a key 3 taken by another type draws one.
    RunSQL(u.Query(), QStringLiteral("INSERT INTO LOCATIONTYPES (LOCATIONTYPEID, LOCATIONTYPEDESC, CREATEUID) "
                                     "SELECT CASE WHEN EXISTS (SELECT 1 FROM LOCATIONTYPES WHERE LOCATIONTYPEID = 3) "
                                     "THEN (SELECT max(LOCATIONTYPEID) + 1 FROM LOCATIONTYPES) ELSE 3 END, 'STORE', :UID"),
           {{QStringLiteral("UID"), u.UserID()}});
    u.Query().Close();
}

} // namespace

// Makes a table and then its companions in exactly the order given, so an object must be listed
// after whatever it needs. It fits tables that can be created before their sequence; HUDIM_HISTORY
// and SUBTRANSACTIONTYPES put the sequence first and are therefore written out with Row.
TUpgradeRow CreateTableWith(const QString &table, const QString &memo, const QList<TStepObject> &objects)
{
    // The table has to be first, because the constraints, indexes and triggers that follow are
    // attached to it.
    QList<TUpgradeChange> changes{Make(K::Table, table, memo)};
    for (const TStepObject &o : objects)
        changes << Make(o.Kind, o.Name, o.Memo);
    // The probe looks at the table alone. If the table is there, the whole row is skipped,
    // companions included, so an object added to a list later does not reach databases that
    // already have the table. Such an object needs a row of its own with its own probe, as
    // GEN_STKID has further down.
    return Row({}, TableAbsent(table), changes);
}

// Inserts a setting only when no row with that name exists. A value already chosen at a site is
// left alone, even if it differs from the default given here, so changing a default in the lists
// affects only databases that lack the key.
TUpgradeRow SystemKeyRow(const QString &name, const QString &type, const QString &value, const QString &desc,
                         const QString &memo)
{
    // A null QString and an empty one are kept apart: null becomes an empty QVariant, while ""
    // stays a string of no length. PUTAWAY_SINBIN passes QString() for its value, and keys without
    // a description pass {}, which is null as well. The parameters are built here once and copied
    // into the closure.
    const TSqlParams params{{QStringLiteral("NAME"), name},
                            {QStringLiteral("TYPE"), type},
                            {QStringLiteral("VALUE"), value.isNull() ? QVariant() : QVariant(value)},
                            {QStringLiteral("DESC"), desc.isNull() ? QVariant() : QVariant(desc)}};
    return Row(QStringLiteral("SYSTEMKEYS"),
               [name](TCSchemaUpgrade &u) {
                   // The name is matched exactly and the key type is left out of the condition.
                   // count(*) is a bigint in PostgreSQL, so it is cast to integer for SelectInt.
                   // It always returns one row, so zero is a real answer and not a missing result.
                   return SelectInt(u.Query(), QStringLiteral("SELECT count(*)::integer FROM SYSTEMKEYS WHERE KEY_NAME = :N"),
                                    {{QStringLiteral("N"), name}})
                          == 0;
               },
               {CodeChange(
                   [params](TCSchemaUpgrade &u) {
                       // The four values are bound, so descriptions and defaults may contain
                       // quotes without any escaping.
                       RunSQL(u.Query(), QStringLiteral("INSERT INTO SYSTEMKEYS (KEY_NAME, KEY_TYPE, KEY_VALUE, KEY_DESC) "
                                                        "VALUES (:NAME, :TYPE, :VALUE, :DESC)"),
                              params);
                       u.Query().Close();
                   },
                   memo)});
}

// Turns a column of another type into VARCHAR(length) by way of a second column: add it, copy the
// values as text, drop the old one and give the new one its name. The column ends up last in the
// table. PostgreSQL drops indexes and constraints that use the old column along with it, and its
// default and NOT NULL do not carry over, so a column that has any of these needs further changes
// after this one.
TUpgradeRow ConvertToVarcharRow(const QString &table, const QString &column, int length, const QString &memo)
{
    return Row(table,
               [=](TCSchemaUpgrade &u) {
                   // An empty type stands for a column that is not there, which makes the row not
                   // due. A column that is already varchar is left alone too, whatever its length.
                   // INTAKELINENO, for one, is added as VARCHAR(255) by the first list, so the
                   // later conversion concerns only databases that had it in another type.
                   const QString type = GetColumnType(u.Query(), table, column);
                   u.Query().Close();
                   return !type.isEmpty() && type != QLatin1String("varchar");
               },
               {CodeChange(
                   [=](TCSchemaUpgrade &u) {
                       // The temporary name must be free in the table, or the first statement
                       // fails.
                       const QString tmp = column + QStringLiteral("_TMP");
                       // Work still open from before is committed first, so the four statements
                       // below start in a transaction of their own and a failure among them does
                       // not undo earlier changes.
                       u.CommitAndRestart(true);
                       // The order is fixed: the values have to be copied before the old column is
                       // dropped, and the name is free for the rename only after the drop. The
                       // cast to text makes the integer 42 into '42'. A text longer than the new
                       // length makes the UPDATE fail instead of being cut, so the length must
                       // cover the longest value.
                       const QString steps[] = {
                           QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 VARCHAR(%3)").arg(table, tmp).arg(length),
                           QStringLiteral("UPDATE %1 SET %2 = %3::text").arg(table, tmp, column),
                           QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(table, column),
                           QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO %3").arg(table, tmp, column)};
                       for (const QString &sql : steps) {
                           // The statements run one at a time, since each depends on the one
                           // before. Moving on after a failed copy would drop the column while its
                           // values exist nowhere else.
                           RunSQL(u.Query(), sql);
                           u.Query().Close();
                       }
                   },
                   memo)});
}

// Returns the first part of the step as data; the caller decides when the rows run. Most rows
// carry their own probe, so a list can be run again over a partly upgraded database and pick up
// what is still due. New work belongs in a new row: a change added to an old row is skipped
// wherever that row's probe is already satisfied.
QList<TUpgradeRow> UpgradeStep2RulesLabelsAndSnapshots()
{
    const QString OH = QStringLiteral("ORDERHEADER");
    const QString DH = QStringLiteral("DELIVERYHEADER");
    const QString AT = QStringLiteral("ALLOCATETYPES");
    const QString IL = QStringLiteral("INTAKELINE");
    const QString PO = QStringLiteral("POHEADER");
    const QString PM = QStringLiteral("PRODUCTMASTER");
    // Rows are appended in the order they have to run. Statuses 1460 and 1470 come before
    // SALESORDERS.STATUSID, which defaults to 1460 and then gets a foreign key. ONCEOFFRPL is
    // created before its columns are altered and its second index is made. HUROUTE and
    // HUROUTEARCHIVE have their job columns before the route's triggers are made again, as those
    // triggers carry the columns from one table to the other.
    QList<TUpgradeRow> r;
    // Some rows are written out because one probe covers mixed work. The ORDERLINESUB row also
    // adds HUHEADER.DESTLOCATIONID with its foreign key, so both depend on that table being
    // absent. The ITEMS row drops UNIQ_ITEMS_1, widens the five attributes and makes the
    // constraint again. The ONCEOFFRPL clean-up uses IF EXISTS for its second and third column, as
    // its probe vouches only for the first. The HUHEADER despatch row probes its second column,
    // which works because its four columns commit together.
    r << Row(DH, ColumnAbsent(DH, "ALLOWQTYCAPTURE"),
             {AddColumnChange(DH, "ALLOWQTYCAPTURE", "SMALLINT DEFAULT 1 NOT NULL", {}),
              SqlChange("UPDATE DELIVERYHEADER SET ALLOWQTYCAPTURE = 1", FieldMemo(DH, "ALLOWQTYCAPTURE", FieldInserted))})
      << CreateTableWith("ITEMRULES", "ITEMRULES table created",
                         {{K::Constraint, "PK_ITEMRULES", "PK_ITEMRULES primary key created"},
                          {K::Index, "IX_ITEMRULES_1", "IX_ITEMRULES_1 index created"},
                          {K::Sequence, "GEN_RULEID", "GEN_RULEID sequence created"},
                          {K::Trigger, "ITEMRULES_BI", "ITEMRULES_BI trigger created"}})
      << CreateTableWith("PALLETRULES", "PALLETRULES table created",
                         {{K::Constraint, "PK_PALLETRULES", "PK_PALLETRULES primary key created"},
                          {K::Constraint, "FK_PALLETRULES_1", "FK_PALLETRULES_1 foreign key created"},
                          {K::Sequence, "GEN_PALLETRULESID", "GEN_PALLETRULESID sequence created"},
                          {K::Trigger, "PALLETRULES_BI", "PALLETRULES_BI trigger created"}})
      << AddColumnSimple(AT, "PACKFULLHUS", "SMALLINT DEFAULT 0 NOT NULL", FieldInserted)
      << AddColumnSimple("ORDERLINE", "TASKQTYPD", "INTEGER", FieldCreated)
      << Row(AT, ColumnAbsent(AT, "USEMIXEDHUS"),
             {AddColumnChange(AT, "USEMIXEDHUS", "SMALLINT DEFAULT 0 NOT NULL", FieldMemo(AT, "USEMIXEDHUS", FieldInserted)),
              SqlChange("UPDATE ALLOCATETYPES SET USEMIXEDHUS = 0", "ALLOCATETYPES.USEMIXEDHUS default values set")})
      << IndexRow("ORDERLINE", "IX_ORDERLINE_2", "ORDERHEADER.IX_ORDERLINE_2 index inserted")
      << StatusRow(1460, "Open", "Sales Orders", {}, "ST_SO_OPEN", "STATUS.ST_SO_OPEN new status inserted")
      << StatusRow(1470, "Closed", "Sales Orders", {}, "ST_SO_CLOSED", "STATUS.ST_SO_CLOSED new status inserted")
      << Row("SALESORDERS", ColumnAbsent("SALESORDERS", "STATUSID"),
             {AddColumnChange("SALESORDERS", "STATUSID", "INTEGER DEFAULT 1460 NOT NULL",
                              FieldMemo("SALESORDERS", "STATUSID", FieldInserted)),
              FillNull("SALESORDERS", "STATUSID", "1460", "SALESORDERS.STATUSID default values set"),
              Make(K::Constraint, "FK_SALESORDERS_2", "SALESORDERS.FK_SALESORDERS_2 foreign key created")})
      << IndexRow("BINS", "IX_BINS_1", "BINS.IX_BINS_1 index created")
      << ReasonRow(121, "PO Transfer", 0, true, {}) << ReasonRow(184, "HU Count", 0, true, {})
      << Row(DH, ColumnAbsent(DH, "REQUIRESTACKING"),
             {AddColumnChange(DH, "REQUIRESTACKING", "SMALLINT DEFAULT 1 NOT NULL", FieldMemo(DH, "REQUIRESTACKING", FieldCreated)),
              CodeChange(&FillRequireStacking, "DELIVERYHEADER.REQUIRESTACKING value updated with system key value")})
      << CreateTableWith("DATAHISTORY", "DATAHISTORY table created",
                         {{K::Sequence, "GEN_HISTORYID", "GEN_HISTORYID sequence created"},
                          {K::Trigger, "DATAHISTORY_BI", "DATAHISTORY_BI trigger created"}})
      << CreateTableWith("DUCONFIRM", "DUCONFIRM table created",
                         {{K::Sequence, "GEN_DUCONFIRMID", "GEN_DUCONFIRMID sequence created"},
                          {K::Trigger, "DUCONFIRM_BI", "DUCONFIRM_BI trigger created"}})
      << AddColumnSimple("HUROUTEARCHIVE", "DELETEUID", "INTEGER", FieldCreated)
      << DropColumnRow("SERVERSTATUS", "MINRELEASE", "SERVERSTATUS.MINRELEASE field deleted")
      << DropColumnRow("SERVERSTATUS", "MINBUILD", "SERVERSTATUS.MINBUILD field deleted")
      << Row({}, TableAbsent("ORDERHEADERSUB"),
             {Make(K::Table, "ORDERHEADERSUB", "ORDERHEADERSUB table created"),
              Make(K::Constraint, "FK_ORDERHEADERSUB_1", "ORDERHEADERSUB.FK_ORDERHEADERSUB_1 foreign key created"),
              AddColumnChange(OH, "SUBPACKVERSION", "INTEGER", "ORDERHEADER.SUBPACKVERSION field added")})
      << Row({}, TableAbsent("ORDERLINESUB"),
             {Make(K::Table, "ORDERLINESUB", "ORDERLINESUB table created"),
              Make(K::Sequence, "GEN_ORDERLINESUBID", "GEN_ORDERLINESUBID sequence created"),
              Make(K::Constraint, "FK_ORDERLINESUB_1", "FK_ORDERLINESUB_1 foreign key created"),
              Make(K::Constraint, "FK_ORDERLINESUB_2", "ORDERLINESUB.FK_ORDERLINESUB_2 foreign key created"),
              Make(K::Trigger, "ORDERLINESUB_BI", "ORDERLINESUB_BI trigger created"),
              AddColumnChange("HUHEADER", "DESTLOCATIONID", "INTEGER", "HUHEADER.DESTLOCATIONID field added"),
              Make(K::Constraint, "FK_HUHEADER_7", "HUHEADER.DESTLOCATIONID foreign key created")})
      // Found by its description, so a type drawn under another key is not inserted twice.
      << Row("LOCATIONTYPES", NoRow("SELECT 1 FROM LOCATIONTYPES WHERE upper(trim(LOCATIONTYPEDESC)) = 'STORE'"),
             {CodeChange(&InsertStoreType, "LOCATIONTYPES new value(STORE) inserted")})
      << Row(IL, ColumnAbsent(IL, "REJECTEDQTY"),
             {AddColumnChange(IL, "REJECTEDQTY", "INTEGER DEFAULT 0 NOT NULL", FieldMemo(IL, "REJECTEDQTY", FieldCreated)),
              FillNull(IL, "REJECTEDQTY", "0", "INTAKELINE.REJECTEDQTY default values set")})
      << AddColumnSimple(IL, "INTAKELINENO", "VARCHAR(255)", FieldCreated)
      << AddColumnSimple(PO, "POTYPE", "VARCHAR(1)", FieldCreated)
      << Row("STOCKADJUSTMENTS", ColumnAbsent("STOCKADJUSTMENTS", "SUBREASONID"),
             {AddColumnChange("STOCKADJUSTMENTS", "SUBREASONID", "INTEGER", "STOCKADJUSTMENTS.SUBREASONID field created"),
              Make(K::Constraint, "FK_STOCKADJUSTMENTS_2", "STOCKADJUSTMENTS.SUBREASONID foreign key created")})
      << LayoutNameRow("DESPATCHNOTE_COMPONENTNAME", "frxDespatchNote",
                       {{"Olvana", "frxDespatchNoteOlvana"}, {"Vorla", "frxDespatchNoteVorla"},
                        {"Pelliborn", "frxDespatchNotePelliborn"}})
      << LayoutNameRow("SHIPMENTNOTE_COMPONENTNAME", "frxShipmentNote",
                       {{"VorlaT", "frxShipmentNoteVorla"}, {"VorlaB", "frxShipmentNoteVorla"}})
      << LayoutNameRow("DELIVERYINVOICE_COMPONENTNAME", "frxDeliveryInvoice",
                       {{"VorlaT", "frxDeliveryInvoiceVorla"}, {"VorlaB", "frxDeliveryInvoiceVorla"}})
      << LayoutNameRow("OFFLOADREPORT_COMPONENTNAME", "frxOffload",
                       {{"VorlaT", "frxOffloadVorla"}, {"VorlaB", "frxOffloadVorla"}})
      << LayoutNameRow("DELIVERYOFFLOADS_COMPONENTNAME", "frxDeliveryOffloads",
                       {{"VorlaT", "frxDeliveryOffloadsVorla"}, {"VorlaB", "frxDeliveryOffloadsVorla"}})
      << AddColumnSimple(OH, "DESTREF2", "VARCHAR(30)", FieldCreated)
      << CreateTableWith("LABELTEMPLATES", "LABELTEMPLATES table created",
                         {{K::Sequence, "GEN_LABELTEMPLATEID", "GEN_LABELTEMPLATEID sequence created"},
                          {K::Trigger, "LABELTEMPLATES_BI", "LABELTEMPLATES.LABELTEMPLATES_BI trigger created"}})
      << CreateTableWith("LABELPRINTERS", "LABELPRINTERS table created",
                         {{K::Constraint, "UNIQ_LABELPRINTERS_1", "LABELPRINTERS.PRINTERNAME unique constraint created"},
                          {K::Constraint, "UNIQ_LABELPRINTERS_2", "LABELPRINTERS.HOSTNAME unique constraint created"}})
      << Row({}, TableAbsent("LABELSPOOL"),
             {Make(K::Table, "LABELSPOOL", "LABELSPOOL table created"),
              Make(K::Constraint, "FK_LABELSPOOL_1"),
              Make(K::Constraint, "FK_LABELSPOOL_2", "LABELSPOOL primary and foreign keys created"),
              Make(K::Sequence, "GEN_LABELSPOOLID", "GEN_LABELSPOOLID sequence created"),
              Make(K::Trigger, "LABELSPOOL_BI", "LABELSPOOL.LABELSPOOL_BI trigger created"),
              // The older notification, which change 81 below takes away again.
              CodeChange(
                  [](TCSchemaUpgrade &u) {
                      // The script is split and run statement by statement. Its text is read only
                      // when the change runs, not while the list is being built. The later
                      // LABELSPOOL row looks for this trigger by name and removes it, then the
                      // function: PostgreSQL refuses to drop a function that a trigger still uses.
                      // The trigger's removal is not committed by itself, so both go together.
                      for (const QString &sql : SplitSqlScript(EmbeddedSchemaText("retired/LABELSPOOL_AI.sql"))) {
                          RunSQL(u.Query(), sql);
                          u.Query().Close();
                      }
                  },
                  "LABELSPOOL.LABELSPOOL_AI trigger created")})
      << CreateTableWith("ORDERTEMPLATES", "ORDERTEMPLATES table created", {})
      << CreateTableWith("LOCATIONTEMPLATES", "LOCATIONTEMPLATES table created", {})
      << AddColumnSimple(OH, "PRINTDESPATCHNOTE", "SMALLINT DEFAULT 1 NOT NULL", FieldInserted)
      << AddColumnSimple(OH, "PRINTCONSIGNMENTNOTE", "SMALLINT DEFAULT 0 NOT NULL", FieldInserted)
      << AddColumnSimple(DH, "BOE", "VARCHAR(30)", FieldInserted)
      << AddColumnSimple(OH, "XDP", "VARCHAR(30)", FieldInserted)
      << AddColumnSimple("HUARCHIVE", "HUCOUNTID", "INTEGER", FieldCreated)
      << AddColumnSimple("HUARCHIVE", "DESTLOCATIONID", "INTEGER", FieldCreated)
      << Row("HUHEADER", ColumnAbsent("HUHEADER", "DESPATCHDATE"),
             {AddInGroup("HUHEADER", "DESPATCHUID", "INTEGER", "HUHEADER.DESPATCHUID field inserted", false),
              AddInGroup("HUHEADER", "DESPATCHDATE", "TIMESTAMP", "HUHEADER.DESPATCHDATE field inserted", false),
              AddInGroup("HUARCHIVE", "DESPATCHUID", "INTEGER", "HUARCHIVE.DESPATCHUID field inserted", false),
              AddInGroup("HUARCHIVE", "DESPATCHDATE", "TIMESTAMP", "HUARCHIVE.DESPATCHDATE field inserted", true)})
      << Row(OH, LengthIs(OH, "DESTADDRESS1", 30), {Resize(OH, "DESTADDRESS1", 70)})
      << Row(OH, LengthIs(OH, "DESTADDRESS2", 30), {Resize(OH, "DESTADDRESS2", 40)})
      << Row(OH, LengthIs(OH, "INPUTLINE", 320), {Resize(OH, "INPUTLINE", 400)})
      << CreateTableWith("LABELROUTES", "LABELROUTES table created",
                         {{K::Constraint, "UNIQ_LABELROUTES_1", "LABELROUTES.UNIQ_LABELROUTES_1 unique constraint created"},
                          {K::Sequence, "GEN_LABELROUTEID", "GEN_LABELROUTEID sequence created"},
                          {K::Trigger, "LABELROUTES_BI", "LABELROUTES.LABELROUTES_BI trigger created"}})
      << IndexRow("DELIVERYLINE", "IX_DELIVERYLINE_1", "DELIVERYLINE.IX_DELIVERYLINE_1 index created")
      << ColumnGroupRow({{"POHEADER.CLOSEDATE", "TIMESTAMP"}, {"POHEADER.CLOSEUID", "INTEGER"}}, FieldInserted)
      << ColumnGroupRow({{"ASNHEADER.CLOSEDATE", "TIMESTAMP"}, {"ASNHEADER.CLOSEUID", "INTEGER"}}, FieldInserted)
      << CreateTableWith("CUSTOMER_BUILDINGS", "CUSTOMER_BUILDINGS table created", {})
      << StatusRow(1014, "Queued", "Log files", {}, "ST_LOGFILES_QUEUED", "ST_LOGFILES_QUEUED status created")
      << AddColumnSimple(PO, "LOGFILEID", "INTEGER", FieldInserted)
      << AddColumnSimple("ASNHEADER", "LOGFILEID", "INTEGER", FieldInserted)
      << AddColumnSimple("ASNHUHEADER", "CASENO", "VARCHAR(20)", FieldInserted)
      << AddColumnSimple(OH, "EXPORTID_PP", "INTEGER DEFAULT 0 NOT NULL", FieldInserted)
      << Row("ITEMS", LengthBelow("ITEMS", "ITEMATT1", 40),
             {SqlChange("ALTER TABLE ITEMS DROP CONSTRAINT IF EXISTS UNIQ_ITEMS_1", "Unique constraint UNIQ_ITEMS_1 dropped"),
              Resize("ITEMS", "ITEMATT1", 40), Resize("ITEMS", "ITEMATT2", 40), Resize("ITEMS", "ITEMATT3", 40),
              Resize("ITEMS", "ITEMATT4", 40), Resize("ITEMS", "ITEMATT5", 40),
              Make(K::Constraint, "UNIQ_ITEMS_1", "Unique constraint UNIQ_ITEMS_1 recreated")})
      << Row("ORDERLINE", LengthBelow("ORDERLINE", "ITEMATT1", 40),
             {Resize("ORDERLINE", "ITEMATT1", 40), Resize("ORDERLINE", "ITEMATT2", 40), Resize("ORDERLINE", "ITEMATT3", 40),
              Resize("ORDERLINE", "ITEMATT4", 40), Resize("ORDERLINE", "ITEMATT5", 40)})
      << Row({}, TableAbsent("HUDIM_HISTORY"),
             {Make(K::Sequence, "GEN_HUDIM_TRANID", "GEN_HUDIM_TRANID sequence created"),
              Make(K::Table, "HUDIM_HISTORY", "HUDIM_HISTORY table created"),
              Make(K::Constraint, "PK_HUDIM_HISTORY", "HUDIM_HISTORY.PK_HUDIM_HISTORY primary key created"),
              Make(K::Trigger, "HUDIM_HISTORY_BI", "HUDIM_HISTORY.HUDIM_HISTORY_BI trigger created")})
      << IndexRow("DIMENSIONS", "IX_DIMENSIONS_1", "DIMENSIONS.IX_DIMENSIONS_1 index created")
      << AddColumnSimple(OH, "LOGFILEID", "INTEGER", FieldInserted)
      << IndexRow("LOGFILES", "IX_LOGFILES_FILENAME", "LOGFILES.IX_LOGFILES_FILENAME index created")
      << IndexRow(OH, "IX_ORDERHEADER_4", "ORDERHEADER.IX_ORDERHEADER_4 index created")
      << Row("FILETYPEHEADER", NoRow("SELECT 1 FROM FILETYPEHEADER WHERE FILETYPEID = 339"),
             {SqlChange("INSERT INTO FILETYPEHEADER (FILETYPEID, FILETYPEDESC, PROCESSTYPE, METHODNAME) "
                        "VALUES (339, 'Batch HU Move', 'AP_File', 'ProcessFileHUMove')",
                        "FileTypeHeader Batch HU Move inserted")})
      << Row("FILETYPEHEADER", NoRow("SELECT 1 FROM FILETYPEHEADER WHERE FILETYPEID = 340"),
             {SqlChange("INSERT INTO FILETYPEHEADER (FILETYPEID, FILETYPEDESC, PROCESSTYPE, METHODNAME) "
                        "VALUES (340, 'Batch HU Consume', 'AP_File', 'ProcessFileHUConsume')",
                        "FileTypeHeader Batch HU Consume inserted")})
      << SystemKeyRow("ITEMID_AUTOMATCH", "General", "True", {}, "Inserted True ITEMID_AUTOMATCH system key")
      << IndexRow(PO, "IX_POHEADER_1", "POHEADER.IX_POHEADER_1 index created")
      << CreateTableWith("ONCEOFFRPL", "ONCEOFFRPL table created",
                         {{K::Constraint, "PK_ONCEOFFRPL", "ONCEOFFRPL.PK_ONCEOFFRPL primary key created"},
                          {K::Constraint, "FK_ONCEOFFRPL_1", "ONCEOFFRPL.FK_ONCEOFFRPL_1 foreign key created"},
                          {K::Constraint, "FK_ONCEOFFRPL_2", "ONCEOFFRPL.FK_ONCEOFFRPL_2 foreign key created"},
                          {K::Index, "IDX_ONCEOFFRPL_1", "ONCEOFFRPL.IDX_ONCEOFFRPL_1 index created"},
                          {K::Trigger, "ONCEOFFRPL_BI0", "ONCEOFFRPL_BI0 trigger created"},
                          {K::Sequence, "GEN_ONCEOFFRPLID", "GEN_ONCEOFFRPLID sequence created"}})
      << Row("ONCEOFFRPL", ColumnPresent("ONCEOFFRPL", "SOURCEAREAIDLIST"),
             {SqlChange("ALTER TABLE ONCEOFFRPL DROP COLUMN SOURCEAREAIDLIST", "ONCEOFFRPL.SOURCEAREAIDLIST field removed"),
              SqlChange("ALTER TABLE ONCEOFFRPL DROP COLUMN IF EXISTS SOURCEDIMID", "ONCEOFFRPL.SOURCEDIMID field removed"),
              SqlChange("ALTER TABLE ONCEOFFRPL DROP COLUMN IF EXISTS SOURCEQTY", "ONCEOFFRPL.SOURCEQTY field removed"),
              AddColumnChange("ONCEOFFRPL", "PROCESSRESULT", "VARCHAR(60)", "ONCEOFFRPL.PROCESSRESULT field created")})
      << IndexRow("ONCEOFFRPL", "IX_ONCEOFFRPL_2", "ONCEOFFRPL.IX_ONCEOFFRPL_2 index inserted")
      << AddColumnSimple("ONCEOFFRPL", "ITEMAVAILQTY", "INTEGER", FieldInserted)
      << AddColumnSimple(PO, "RETURNFLAG", "SMALLINT", FieldInserted)
      << Row(PM, ColumnAbsent(PM, "CONTROLLERCODE"),
             {AddColumnChange(PM, "CONTROLLERCODE", "VARCHAR(10)", FieldMemo(PM, "CONTROLLERCODE", FieldInserted)),
              AddColumnChange(PM, "CONTROLLERNAME", "VARCHAR(30)", FieldMemo(PM, "CONTROLLERNAME", FieldInserted)),
              AddColumnChange(PM, "GRADE", "VARCHAR(10)", FieldMemo(PM, "GRADE", FieldInserted)),
              AddColumnChange(PM, "SUPPLIERTYPE", "VARCHAR(10)", FieldMemo(PM, "SUPPLIERTYPE", FieldInserted)),
              AddColumnChange(PM, "SUPPLIERNAME", "VARCHAR(60)", FieldMemo(PM, "SUPPLIERNAME", FieldInserted)),
              AddColumnChange(PM, "SUPPLIERCITY", "VARCHAR(10)", FieldMemo(PM, "SUPPLIERCITY", FieldInserted))})
      << IndexRow(OH, "IX_ORDERHEADER_5", "ORDERHEADER.IX_ORDERHEADER_5 index created")
      << IndexRow("DELIVERYLINE", "IX_DELIVERYLINE_2", "DELIVERYLINE.IX_DELIVERYLINE_2 index created")
      << IndexRow("HUHEADER", "IX_HUHEADER_3", "HUHEADER.IX_HUHEADER_3 index created")
      << IndexRow("MOVEMENTS", "IX_MOVEMENTS_9", "MOVEMENTS.IX_MOVEMENTS_9 index created")
      << IndexRow("DIMENSIONS", "IX_DIMENSIONS_2", "DIMENSIONS.IX_DIMENSIONS_2 index created")
      << CreateTableWith("FUNCTION_DURATIONS", "FUNCTION_DURATIONS table created",
                         {{K::Index, "IX_FUNCTION_DURATIONS_1", "IX_FUNCTION_DURATIONS_1 index created"},
                          {K::Trigger, "FUNCTION_DURATIONS_AI0", "FUNCTION_DURATIONS_AI0 trigger created"}})
      << Row("LABELSPOOL", [](TCSchemaUpgrade &u) { return TriggerExists(u.Query(), "LABELSPOOL_AI"); },
             {SqlChange("DROP TRIGGER LABELSPOOL_AI ON LABELSPOOL", {}, false),
              SqlChange("DROP FUNCTION IF EXISTS LABELSPOOL_NOTIFY()", "LABELSPOOL.LABELSPOOL_AI trigger dropped")})
      << CreateTableWith("HURULES", "HURULES table created",
                         {{K::Constraint, "PK_HURULES", "PK_HURULES primary key created"},
                          {K::Constraint, "FK_HURULES_1", "FK_HURULES_1 foreign key created"},
                          {K::Sequence, "GEN_HURULESID", "GEN_HURULESID sequence created"},
                          {K::Trigger, "HURULES_BI", "HURULES_BI trigger created"}})
      << AddColumnSimple(OH, "LASTWAVEORDERID", "INTEGER", FieldInserted)
      << Row({}, FunctionAbsent("SP_CREATEWAVEORDER"),
             {Make(K::Function, "SP_CREATEWAVEORDER", "SP_CREATEWAVEORDER procedure created")})
      << CreateTableWith("DECANTINGRESULTS", "DECANTINGRESULTS table created",
                         {{K::Constraint, "PK_DECANTINGRESULTS", "PK_DECANTINGRESULTS primary key created"},
                          {K::Constraint, "FK_DECANTINGRESULTS_1", "FK_DECANTINGRESULTS_1 foreign key created"},
                          {K::Index, "IX_DECANTINGRESULTS_1", "DECANTINGRESULTS.IX_DECANTINGRESULTS_1 index created"},
                          {K::Sequence, "GEN_DECANTINGRESULTSID", "GEN_DECANTINGRESULTSID sequence created"},
                          {K::Index, "IX_DECANTINGRESULTS_2", "DECANTINGRESULTS.IX_DECANTINGRESULTS_2 index inserted"},
                          {K::Trigger, "DECANTINGRESULTS_BI", "DECANTINGRESULTS_BI trigger created"}})
      << AddColumnSimple("HUROUTE", "JOBUID", "INTEGER", FieldInserted)
      << AddColumnSimple("HUROUTE", "JOBPRIORITY", "INTEGER", FieldInserted)
      << AddColumnSimple("HUROUTEARCHIVE", "JOBUID", "INTEGER", FieldInserted)
      // The archive twin is kept by the route's after-trigger, which carries every column
      // of the route; the two triggers are made again from the schema files.
      << Row("HUROUTEARCHIVE", ColumnAbsent("HUROUTEARCHIVE", "JOBPRIORITY"),
             {AddColumnChange("HUROUTEARCHIVE", "JOBPRIORITY", "INTEGER", "HUROUTEARCHIVE.JOBPRIORITY field inserted"),
              ReplaceChange(K::Trigger, "HUROUTE_AIUD", "HUROUTE.HUROUTE_BU0 trigger updated"),
              ReplaceChange(K::Trigger, "HUROUTE_BI", "HUROUTE.HUROUTE_BI trigger updated")})
      << CreateTableWith("BINSTKSESSION", "BINSTKSESSION table created",
                         {{K::Constraint, "PK_BINSTKSESSION", "PK_BINSTKSESSION primary key created"},
                          {K::Constraint, "FK_BINSTKSESSION_1", "FK_BINSTKSESSION_1 foreign key created"},
                          {K::Sequence, "GEN_STKID", "GEN_STKID sequence created"},
                          {K::Trigger, "BINSTKSESSION_BI", "BINSTKSESSION_BI trigger created"}})
      << CreateTableWith("BINS_SS", "BINS_SS table created",
                         {{K::Constraint, "PK_BINS_SS", "PK_BINS_SS primary key created"},
                          {K::Constraint, "FK_BINS_SS_1", "FK_BINS_SS_1 foreign key created"},
                          {K::Constraint, "FK_BINS_SS_2", "FK_BINS_SS_2 foreign key created"},
                          {K::Constraint, "FK_BINS_SS_3", "FK_BINS_SS_3 foreign key created"},
                          {K::Constraint, "FK_BINS_SS_4", "FK_BINS_SS_4 foreign key created"},
                          {K::Constraint, "FK_BINS_SS_5", "FK_BINS_SS_5 foreign key created"},
                          {K::Constraint, "FK_BINS_SS_6", "FK_BINS_SS_6 foreign key created"},
                          {K::Sequence, "GEN_BINS_SSID", "GEN_BINS_SSID sequence created"},
                          {K::Trigger, "BINS_SS_BI", "BINS_SS_BI trigger created"}})
      << CreateTableWith("HUHEADER_SS", "HUHEADER_SS table created",
                         {{K::Constraint, "PK_HUHEADER_SS", "PK_HUHEADER_SS primary key created"},
                          {K::Constraint, "FK_HUHEADER_SS_1", "FK_HUHEADER_SS_1 foreign key created"},
                          {K::Constraint, "FK_HUHEADER_SS_2", "FK_HUHEADER_SS_2 foreign key created"}})
      << CreateTableWith("HULINE_SS", "HULINE_SS table created",
                         {{K::Constraint, "PK_HULINE_SS", "PK_HULINE_SS primary key created"},
                          {K::Constraint, "FK_HULINE_SS_1", "FK_HULINE_SS_1 foreign key created"},
                          {K::Constraint, "FK_HULINE_SS_2", "FK_HULINE_SS_2 foreign key created"},
                          {K::Constraint, "FK_HULINE_SS_3", "FK_HULINE_SS_3 foreign key created"},
                          {K::Constraint, "FK_HULINE_SS_4", "FK_HULINE_SS_4 foreign key created"}})
      << AddColumnSimple("BINS", "STKID", "INTEGER", FieldInserted)
      << SequenceRow("GEN_STKID", "GEN_STKID Generator inserted")
      << Row("BINS", [](TCSchemaUpgrade &u) { return !TriggerExists(u.Query(), "BINS_BU0"); },
             {Make(K::Trigger, "BINS_BU0", "BINS.BINS_BU0 Trigger created")})
      << StatusRow(1810, "WIP", "Bin Snapshots", {}, "ST_BIN_SS_WIP", "STATUS new status(ST_BIN_SS_WIP) inserted")
      << StatusRow(1820, "Complete", "Bin Snapshots", {}, "ST_BIN_SS_COMPLETE", "STATUS new status(ST_BIN_SS_COMPLETE) inserted")
      << StatusRow(1058, "Stocktake Counted", "HU header", {}, "ST_HU_STOCKTCOUNTED",
                   "STATUS new status(ST_HU_STOCKTCOUNTED) inserted")
      << StatusRow(1073, "Stocktake Counted", "Inventory", "WIP", "ST_INV_STOCKTCOUNTED",
                   "STATUS new status(ST_INV_STOCKTCOUNTED) inserted")
      << StatusRow(1059, "Stocktake Ignored", "HU header", {}, "ST_HU_STOCKTIGNORED",
                   "STATUS new status(ST_HU_STOCKTIGNORED) inserted")
      << StatusRow(1074, "Stocktake Ignored", "Inventory", "WIP", "ST_INV_STOCKTIGNORED",
                   "STATUS new status(ST_INV_STOCKTIGNORED) inserted");
    // The snapshot tables at the end build on each other: BINSTKSESSION comes first, then BINS_SS,
    // HUHEADER_SS and HULINE_SS with their foreign keys. GEN_STKID appears twice on purpose of
    // coverage: once with BINSTKSESSION, and once as a row of its own that also reaches a database
    // where the table exists without the sequence.
    return r;
}

namespace {

// The setting's words become digits; each statement committed, its line only when it
// changed a row.
void NormaliseAllowAdditionalItems(TCSchemaUpgrade &u)
{
    // The words are in upper case because the statement compares them with upper(KEY_VALUE), so
    // 'True', 'true' and 'TRUE' all match the second pair and become '1'. A value that is neither
    // word is left as it is.
    const std::pair<const char *, const char *> cases[] = {{"FALSE", "0"}, {"TRUE", "1"}};
    for (const auto &[word, digit] : cases) {
        // The statement is its own guard, which matters because the row that runs it has an empty
        // probe. After the first run the value is '0' or '1', neither word matches, no row is
        // updated and no line is logged.
        RunSQL(u.Query(), QStringLiteral("UPDATE SYSTEMKEYS SET KEY_VALUE = :D WHERE KEY_NAME = 'ALLOW_ADDITIONAL_ITEMS' "
                                         "AND upper(KEY_VALUE) = :W"),
               {{QStringLiteral("D"), QLatin1String(digit)}, {QStringLiteral("W"), QLatin1String(word)}});
        // The row count belongs to the statement just run, so it is read before Close and kept for
        // the test after the commit.
        const bool changed = u.Query().RowsAffected() > 0;
        u.Query().Close();
        // The function commits for itself, which is why its row passes commit = false and no memo.
        // Logging comes after the commit, so the log does not report a change that was then lost.
        u.CommitAndRestart(true);
        if (changed)
            u.LogLine(QStringLiteral("System key ALLOW_ADDITIONAL_ITEMS = %1 defaulted to %2.")
                          .arg(QLatin1String(word), QLatin1String(digit)));
    }
}

// The order line quantity columns whose default is to be 0. The probe and the change of the
// defaults row both read this list, so they cannot disagree about which columns count. Adding a
// name makes the row due again wherever that column exists without the default.
const QStringList &OrderLineQuantities()
{
    // Built once, on the first call, and then handed out by reference; callers must not expect a
    // copy of their own.
    static const QStringList q = {"QTYAL", "QTYPR", "QTYPA", "QTYPI", "QTYPD", "QTYCK", "QTYDP",
                                  "QTYCG", "QTYCD", "QTYSL", "QTYCN", "QTYSD", "QTYCA", "QTYCM"};
    return q;
}

} // namespace

// Returns the second part of the step. It adds columns and indexes to ONCEOFFRPL, LABELTEMPLATES,
// HUHEADER_SS and BINS_SS, which the first list creates, so it has to run after that one. On a
// database without those tables these rows would have nothing to alter.
QList<TUpgradeRow> UpgradeStep2SerialsTransfersAndSettings()
{
    const QString OH = QStringLiteral("ORDERHEADER");
    const QString DH = QStringLiteral("DELIVERYHEADER");
    const QString AT = QStringLiteral("ALLOCATETYPES");
    const QString IL = QStringLiteral("INTAKELINE");
    const QString PO = QStringLiteral("POHEADER");
    const QString PM = QStringLiteral("PRODUCTMASTER");
    const QString IS = QStringLiteral("ITEMSERIALS");
    const QString AR = QStringLiteral("AREAS");
    // Order counts here as well. ITEMSERIALS and KANBANCARDS are created before their extra
    // columns, and SUBTRANSACTIONTYPES is filled before MOVEMENTS gets SUBTRANTYPEID and a foreign
    // key. GEN_TRANSFERID and GEN_TRANSFERLINE_ID are made before the tables whose triggers
    // follow. Where a column and an index share a row, as with AREAS.ACTIVETABLE and
    // BINS.STKISPARTIAL, the column is added first.
    QList<TUpgradeRow> r;
    // The QTYPR row further down fills the nulls before it sets NOT NULL, because PostgreSQL
    // rejects that constraint while a null remains. The fill is not committed by itself, and the
    // row's last change has no code and only supplies the memo line. The SUBTRANSACTIONTYPES
    // insert has its own NOT EXISTS test, so type 10 is not doubled if the row is already there.
    r << AddColumnSimple(AT, "EXPIRYFIELD", "VARCHAR(10)", FieldInserted)
      << AddColumnSimple(AT, "WITHINEXPIRY", "SMALLINT", FieldInserted)
      << AddColumnSimple("BINS", "RPLAVAILALLQTY", "INTEGER", FieldInserted)
      << AddColumnSimple("ONCEOFFRPL", "ITEMAVAILALLQTY", "INTEGER", FieldInserted)
      << AddColumnSimple("ASNHUHEADER", "BATCHNO", "VARCHAR(30)", FieldInserted)
      << AddColumnSimple("HUHEADER", "NOTE2", "VARCHAR(30)", FieldInserted)
      << AddColumnSimple("HUARCHIVE", "NOTE2", "VARCHAR(30)", FieldInserted)
      << StatusRow(1057, "IN QC", "Inventory", "REC", "ST_HU_INQC", "ST_HU_INQC status created")
      << StatusRow(1064, "QC Checked", "Inventory", "REC", "ST_INV_QCED", "ST_INV_QCED status created")
      << TransactionTypeRow(106, "QC Count", "TT_QCCOUNT transaction type created")
      << ReasonRow(105, "QC Count", 0, false, "RID_QC adjustment reason created")
      << ConvertToVarcharRow(PO, "REF3", 50, "POHEADER.REF3 field type changed to string")
      << AddColumnSimple("BINS", "IGNOREONCEOFFRPLQTY", "SMALLINT", FieldInserted)
      << AddColumnSimple("HUHEADER", "NOTE3", "VARCHAR(30)", FieldInserted)
      << ColumnGroupRow({{"STOCKADJUSTMENTS.NOTE1", "VARCHAR(30)"}, {"STOCKADJUSTMENTS.NOTE2", "VARCHAR(30)"},
                         {"STOCKADJUSTMENTS.NOTE3", "VARCHAR(30)"}},
                        FieldInserted)
      << ColumnGroupRow({{"MOVEMENTS.NOTE1", "VARCHAR(30)"}, {"MOVEMENTS.NOTE2", "VARCHAR(30)"},
                         {"MOVEMENTS.NOTE3", "VARCHAR(30)"}},
                        FieldInserted)
      << AddColumnSimple("ASNHUHEADER", "MODELNO", "VARCHAR(30)", FieldInserted)
      << AddColumnSimple("HUARCHIVE", "NOTE3", "VARCHAR(30)", FieldInserted)
      << LayoutNameRow("STOCKTRANSFERS_COMPONENTNAME", "frxStockTransfers", {{"HLVD", "frxStockTransfers_HL"}})
      << LayoutNameRow("DELBATCHGRN_COMPONENTNAME", "frxDeliveryBatchGRN", {})
      << LayoutNameRow("CONTAINERRECEIPT_COMPONENTNAME", "frxDeliveryContainerReceipt", {})
      << CreateTableWith("KANBANCARDS", "KANBANCARDS table created",
                         {{K::Constraint, "PK_KANBANCARDS", "KANBANCARDS.PK_KANBANCARDS primary key created"},
                          {K::Constraint, "FK_KANBANCARDS_1", "KANBANCARDS.FK_KANBANCARDS_1 foreign key created"},
                          {K::Constraint, "FK_KANBANCARDS_2", "KANBANCARDS.FK_KANBANCARDS_2 foreign key created"},
                          {K::Constraint, "FK_KANBANCARDS_3", "KANBANCARDS.FK_KANBANCARDS_3 foreign key created"},
                          {K::Index, "IX_KANBANCARDS_1", "KANBANCARDS.IX_KANBANCARDS_1 index created"},
                          {K::Index, "IX_KANBANCARDS_2", "KANBANCARDS.IX_KANBANCARDS_2 index created"},
                          {K::Sequence, "GEN_KANBANCARDID", "GEN_KANBANCARDID sequence created"},
                          {K::Trigger, "KANBANCARDS_BI0", "KANBANCARDS_BI0 trigger created"},
                          {K::Sequence, "GEN_KANBANCARDPRINTID", "GEN_KANBANCARDPRINTID sequence created"}})
      << LayoutNameRow("KANBANCARDS_COMPONENTNAME", "frxKanbanCardsLandscape", {}, "frxKanbanCards")
      << SequenceRow("GEN_WORKPACKID", "GEN_WORKPACKID sequence created")
      << Row(OH, LengthIs(OH, "SALESORG", 10), {Resize(OH, "SALESORG", 20)})
      << AddColumnSimple("SHIPMENTS", "SHIPMENTREF2", "VARCHAR(30)", FieldCreated)
      << AddColumnSimple("SHIPMENTS", "SHIPMENTREF3", "VARCHAR(30)", FieldCreated)
      << AddColumnSimple("LABELTEMPLATES", "ENABLED", "SMALLINT DEFAULT 1 NOT NULL", FieldCreated)
      << AddColumnSimple(PM, "SERIALCONTROLLED", "INTEGER DEFAULT 0 NOT NULL", FieldInserted)
      << CreateTableWith(IS, "ITEMSERIALS table created",
                         {{K::Constraint, "PK_ITEMSERIALS", "PK_ITEMSERIALS primary key created"},
                          {K::Constraint, "FK_ITEMSERIALS_1", "FK_ITEMSERIALS_1 forgeign key created"},
                          {K::Constraint, "FK_ITEMSERIALS_2", "FK_ITEMSERIALS_2 forgeign key created"},
                          {K::Sequence, "GEN_ITEMSERIALS_ID", "GEN_ITEMSERIALS_ID sequence created"},
                          {K::Trigger, "ITEMSERIALS_BI", "ITEMSERIALS_BI trigger created"}})
      << AddColumnSimple(PM, "CANEXPIRE", "INTEGER DEFAULT 0 NOT NULL", FieldInserted)
      << AddColumnSimple(OH, "LASTPACKBINID", "INTEGER", FieldInserted)
      << AddColumnSimple(IS, "OVERRIDETYPE", "VARCHAR(10)", FieldInserted)
      << AddColumnSimple(IS, "INTAKELINEID", "INTEGER", FieldInserted)
      << AddColumnSimple(IS, "COMMENTS", "VARCHAR(255)", FieldInserted)
      << AddColumnSimple(IS, "CHANGELOG", "VARCHAR(2048)", FieldInserted)
      << AddColumnSimple(IS, "CORRESPITEMSERIALID", "INTEGER", FieldInserted)
      << AddColumnSimple("HUHEADER", "HUEXPIRYDATE", "TIMESTAMP", FieldCreated)
      << AddColumnSimple("HUHEADER_SS", "HUEXPIRYDATE", "TIMESTAMP", FieldCreated)
      << AddColumnSimple("HUARCHIVE", "HUEXPIRYDATE", "TIMESTAMP", FieldCreated)
      << AddColumnSimple("KANBANCARDS", "CARDCODE", "VARCHAR(10)", FieldCreated)
      << AddColumnSimple("ONCEOFFRPL", "CARDCODE", "VARCHAR(10)", FieldCreated)
      << IndexRow(PO, "IX_POHEADER_2", "POHEADER.IX_POHEADER_2 index inserted")
      << IndexRow("ASNHEADER", "IX_ASNHEADER_1", "ASNHEADER.IX_ASNHEADER_1 index inserted")
      << Row(PO, ColumnAbsent(PO, "BLINDRECEIVE"),
             {AddColumnChange(PO, "BLINDRECEIVE", "SMALLINT DEFAULT 1 NOT NULL", FieldMemo(PO, "BLINDRECEIVE", FieldCreated)),
              SqlChange("UPDATE POHEADER SET BLINDRECEIVE = 1", "POHEADER.BLINDRECEIVE existing data updated")})
      << Row(DH, ColumnAbsent(DH, "BLINDRECEIVE"),
             {AddColumnChange(DH, "BLINDRECEIVE", "SMALLINT DEFAULT 1 NOT NULL", FieldMemo(DH, "BLINDRECEIVE", FieldCreated)),
              SqlChange("UPDATE DELIVERYHEADER SET BLINDRECEIVE = 1", "DELIVERYHEADER.BLINDRECEIVE existing data updated")})
      << SystemKeyRow("COPY_DELREF3_ITEMATT3", "Client", "False", "Copy Delivery Ref3 to ItemAtt3 while receiving",
                      "SYSTEMKEYS entry COPY_DELREF3_ITEMATT3 created")
      << Row("TMP_GENERATE_ALLOCORDER", IndexAbsent("IX_TMP_GENERATE_ALLOCORDER_1"),
             {Make(K::Index, "IX_TMP_GENERATE_ALLOCORDER_1",
                   "TMP_GENERATE_ALLOCORDER.IX_TMP_GENERATE_ALLOCORDER_1 index inserted"),
              SqlChange("ALTER TABLE TMP_GENERATE_ALLOCORDER DROP CONSTRAINT IF EXISTS FK_TMP_GENERATE_ALLOCORDER_1",
                        "TMP_GENERATE_ALLOCORDER.FK_TMP_GENERATE_ALLOCORDER_1 foreign key dropped")})
      << IndexRow("BINS", "IX_BINS_2", "BINS.IX_BINS_2 index inserted")
      << IndexRow("BINS_SS", "IX_BINS_SS_1", "BINS_SS.IX_BINS_SS_1 index inserted")
      << ConvertToVarcharRow(IL, "INTAKELINENO", 255, "INTAKELINE.INTAKELINENO field type changed from int to varchar(255)")
      << Row(IS, IndexAbsent("IX_ITEMSERIALS_1"),
             {Make(K::Index, "IX_ITEMSERIALS_1", "ITEMSERIALS.IX_ITEMSERIALS_1 index inserted"),
              Make(K::Index, "IX_ITEMSERIALS_2", "ITEMSERIALS.IX_ITEMSERIALS_2 index inserted")})
      << Row("SYSTEMKEYS", {}, {CodeChange(&NormaliseAllowAdditionalItems, {}, false)})
      << CreateTableWith("RPLRESULTS", "RPLRESULTS table created",
                         {{K::Constraint, "PK_RPLRESULTS", "PK_RPLRESULTS primary key created"},
                          {K::Constraint, "FK_RPLRESULTS_1", "FK_RPLRESULTS_1 forgeign key created"},
                          {K::Sequence, "GEN_RPLRESULTS_ID", "GEN_RPLRESULTS_ID sequence created"},
                          {K::Trigger, "RPLRESULTS_BI", "RPLRESULTS_BI trigger created"}})
      << CreateTableWith("DECANTINGRULES", "DECANTINGRULES table created",
                         {{K::Constraint, "PK_DECANTINGRULES", "PK_DECANTINGRULES primary key created"},
                          {K::Sequence, "GEN_DECANTINGRULES_ID", "GEN_DECANTINGRULES_ID sequence created"},
                          {K::Trigger, "DECANTINGRULES_BI", "DECANTINGRULES_BI trigger created"}})
      << Row({}, TableAbsent("SUBTRANSACTIONTYPES"),
             {Make(K::Sequence, "GEN_SUBTRANSACTIONTYPES_ID", "Generator GEN_SUBTRANSACTIONTYPES_ID created"),
              Make(K::Table, "SUBTRANSACTIONTYPES", "Table SUBTRANSACTIONTYPES created"),
              Make(K::Constraint, "PK_SUBTRANSACTIONTYPES", "Primary key PK_SUBTRANSACTIONTYPES created"),
              Make(K::Trigger, "SUBTRANSACTIONTYPES_BI", "Trigger SUBTRANSACTIONTYPES_BI created"),
              SqlChange("INSERT INTO SUBTRANSACTIONTYPES (SUBTRANSACTIONTYPEID, SUBTRANSACTIONTYPEDESC) SELECT 10, "
                        "'Overflow Management' WHERE NOT EXISTS (SELECT 1 FROM SUBTRANSACTIONTYPES WHERE "
                        "SUBTRANSACTIONTYPEID = 10)",
                        "Overflow Management Sub Transaction type added")})
      << Row("MOVEMENTS", ColumnAbsent("MOVEMENTS", "SUBTRANTYPEID"),
             {AddColumnChange("MOVEMENTS", "SUBTRANTYPEID", "INTEGER", "MOVEMENTS.SUBTRANTYPEID field created"),
              Make(K::Constraint, "FK_MOVEMENTS_3", "MOVEMENTS.FK_MOVEMENTS_3 forgeign key created")})
      << AddColumnSimple("LOCATIONS", "HUB", "VARCHAR(10)", FieldCreated)
      << CreateTableWith("CUSTOMER_REFERENCES", "CUSTOMER_REFERENCES table created",
                         {{K::Sequence, "GEN_CUSTOMER_REFERENCES_ID", "Generator GEN_CUSTOMER_REFERENCES_ID created"},
                          {K::Trigger, "CUSTOMER_REFERENCES_BI", "Trigger CUSTOMER_REFERENCES_BI created"}})
      << CreateTableWith("PRODUCTBOMS", "PRODUCTBOMS table created",
                         {{K::Sequence, "GEN_PRODUCTBOMS_ID", "Generator GEN_PRODUCTBOMS_ID created"},
                          {K::Trigger, "PRODUCTBOMS_BI", "Trigger PRODUCTBOMS_BI created"}})
      << AddColumnSimple(OH, "SEQUENCENO", "INTEGER DEFAULT 0 NOT NULL", FieldCreated)
      << AddColumnSimple(OH, "KITORDERLINEID", "INTEGER", FieldCreated)
      << SequenceRow("GEN_ORDERSEQUENCE", "GEN_ORDERSEQUENCE sequence created")
      // A line without a picked-ready figure has none: 0, so NOT NULL holds.
      << Row("ORDERLINE", [](TCSchemaUpgrade &u) { return ColumnExists(u.Query(), "ORDERLINE", "QTYPR") &&
                                                          ColumnAllowsNull(u.Query(), "ORDERLINE", "QTYPR"); },
             {FillNull("ORDERLINE", "QTYPR", "0", {}, false), NotNull("ORDERLINE", "QTYPR"),
              CodeChange({}, "ORDERLINE.QTYPR not null set", false)})
      // Probed by the defaults themselves, so a second run writes nothing.
      << Row("ORDERLINE",
             [](TCSchemaUpgrade &u) {
                 // PostgreSQL folds unquoted names to lower case and information_schema stores
                 // them that way, hence toLower() here and 'orderline' in the query. Without it no
                 // name would match, the count would be 0 and the defaults would not be set.
                 QStringList quoted;
                 for (const QString &c : OrderLineQuantities())
                     quoted << TPgConnection::QuoteLiteral(c.toLower());
                 // Counts the listed columns whose default is anything but 0. A column without a
                 // default has null there, which coalesce turns into '', so it counts as due; a
                 // column that does not exist has no row and is not counted. If 12 of the 14
                 // already default to 0, the count is 2 and the row runs. The default is compared
                 // as text, so it must read exactly 0 for the row to come to rest.
                 return SelectInt(u.Query(), QStringLiteral("SELECT count(*)::integer FROM information_schema.columns "
                                                            "WHERE table_schema = current_schema() AND table_name = "
                                                            "'orderline' AND column_name IN (%1) AND coalesce("
                                                            "column_default, '') <> '0'")
                                                 .arg(quoted.join(QLatin1Char(','))))
                        > 0;
             },
             {CodeChange(
                 [](TCSchemaUpgrade &u) {
                     // Goes through the whole list, including columns that already have the
                     // default, since setting it again changes nothing. Columns missing from the
                     // table are passed over, in line with the probe. A new default applies to
                     // later inserts only; quantities already stored, nulls included, stay as they
                     // are.
                     for (const QString &c : OrderLineQuantities())
                         if (ColumnExists(u.Query(), "ORDERLINE", c))
                             SetColumnDefaultZero(u.Query(), "ORDERLINE", c);
                     u.Query().Close();
                 },
                 "ORDERLINE.QTY[fields] default value set")})
      << ReasonRow(122, "Stock Mutation", 0, true, "New reason code RID_Stockmutation")
      << Row(AR, ColumnAbsent(AR, "ACTIVETABLE"),
             {AddColumnChange(AR, "ACTIVETABLE", "SMALLINT DEFAULT 0 NOT NULL", FieldMemo(AR, "ACTIVETABLE", FieldCreated)),
              Make(K::Index, "IX_AREAS_1", "AREAS.IX_AREAS_1 (ACTIVETABLE) index created")})
      << IndexRow(OH, "IX_ORDERHEADER_6", "ORDERHEADER.IX_ORDERHEADER6 (DESTNO) index created")
      << CreateTableWith("INTAKELINEDETAIL", "INTAKELINEDETAIL table created",
                         {{K::Constraint, "PK_INTAKELINEDETAIL", "PK_INTAKELINEDETAIL primary key created"},
                          {K::Constraint, "FK_INTAKELINEDETAIL_1", "FK_INTAKELINEDETAIL_1 forgeign key created"},
                          {K::Constraint, "FK_INTAKELINEDETAIL_2", "FK_INTAKELINEDETAIL_2 forgeign key created"},
                          {K::Sequence, "GEN_INTAKELINEDETAIL_ID", "GEN_INTAKELINEDETAIL_ID sequence created"},
                          {K::Trigger, "INTAKELINEDETAIL_BI", "INTAKELINEDETAIL_BI trigger created"}})
      << Row("BINS", ColumnAbsent("BINS", "STKISPARTIAL"),
             {AddColumnChange("BINS", "STKISPARTIAL", "SMALLINT", "BINS.STKISPARTIAL field created"),
              Make(K::Index, "IX_BINS_3", "BINS.IX_BINS_3 index inserted")})
      << IndexRow("HUHEADER_SS", "IX_HUHEADER_SS_1", "HUHEADER_SS.IX_HUHEADER_SS_1 index inserted")
      << SystemKeyRow("REC_ITEMID_EXACT_ITEM", "General", "True", {}, "SYSTEMKEY.REC_ITEMID_EXACT_ITEM inserted")
      << AddColumnSimple(PO, "ALLOWMIXEDITEMPALLET", "SMALLINT DEFAULT 1 NOT NULL", FieldCreated)
      << AddColumnSimple(DH, "ALLOWMIXEDITEMPALLET", "SMALLINT DEFAULT 1 NOT NULL", FieldCreated)
      << AddColumnSimple(PO, "ALLOWOVERRECEIVE", "SMALLINT DEFAULT 1 NOT NULL", FieldCreated)
      << AddColumnSimple(DH, "ALLOWOVERRECEIVE", "SMALLINT DEFAULT 1 NOT NULL", FieldCreated)
      << SystemKeyRow("ALLOW_OVERRECEIVING", "General", "True", {}, "SYSTEMKEY.ALLOW_OVERRECEIVING inserted")
      << AddColumnSimple(PO, "COMBINEPALLET", "SMALLINT DEFAULT 1 NOT NULL", FieldCreated)
      << AddColumnSimple(DH, "COMBINEPALLET", "SMALLINT DEFAULT 1 NOT NULL", FieldCreated)
      << AddColumnSimple(AR, "PUTAWAYAREA", "SMALLINT DEFAULT 0 NOT NULL", FieldCreated)
      << AddColumnSimple(AR, "COMBINEAREA", "SMALLINT DEFAULT 0 NOT NULL", FieldCreated)
      << AddColumnSimple(AR, "COMBINEAREAREQUIRED", "SMALLINT DEFAULT 0 NOT NULL", FieldCreated)
      << SequenceRow("GEN_TRANSFERID", "GEN_TRANSFERID sequence created")
      << CreateTableWith("TRANSFERHEADER", "Table TRANSFERHEADER created",
                         {{K::Trigger, "TRANSFERHEADER_BI", "Trigger TRANSFERHEADER.TRANSFERHEADER_BI created"}})
      << SequenceRow("GEN_TRANSFERLINE_ID", "GEN_TRANSFERLINE_ID sequence created")
      << CreateTableWith("TRANSFERLINE", "Table TRANSFERLINE created",
                         {{K::Trigger, "TRANSFERLINE_BI", "Trigger TRANSFERLINE.TRANSFERLINE_BI created"}})
      << StatusRow(1901, "New", "Transfers", {}, "ST_XFR_NEW", "New status ST_XFR_NEW inserted.")
      << StatusRow(1902, "WIP", "Transfers", {}, "ST_XFR_WIP", "New status ST_XFR_WIP inserted.")
      << StatusRow(1903, "Complete", "Transfers", {}, "ST_XFR_COMPLETE", "New status ST_XFR_COMPLETE inserted.")
      << AddColumnSimple("STOCKADJUSTMENTS", "TRANSFERLINEID", "INTEGER", {})
      << StatusRow(1904, "Open", "Transfer Lines", {}, "ST_XFRLINES_OPEN", "New status ST_XFRLINES_OPEN inserted.")
      << StatusRow(1905, "Closed", "Transfer Lines", {}, "ST_XFRLINES_CLOSED", "New status ST_XFRLINES_CLOSED inserted.")
      << AddColumnSimple(OH, "PROCESSAREANO", "VARCHAR(30)", FieldCreated)
      << AddColumnSimple(PM, "PROCESSAREANO", "VARCHAR(30)", FieldCreated)
      << AddColumnSimple(PO, "INVOICENO", "VARCHAR(30)", FieldCreated)
      // By name alone, so a row of another key type is not doubled.
      << SystemKeyRow("SHIPMENTNOTE_COPIES", "General", "1", {}, "SHIPMENTNOTE_COPIES systemkey added")
      << SystemKeyRow("PUTAWAY_SINBIN", "General", QString(), {}, "SYSTEMKEY.PUTAWAY_SINBIN inserted")
      << SystemKeyRow("AVERAGECOSTING", "General", "False", {}, "SYSTEMKEY.AVERAGECOSTING inserted")
      << AddColumnSimple(IL, "HISTORICALCOSTID", "INTEGER", FieldCreated)
      << SystemKeyRow("INV_RPL_ALG_DEFAULT", "General", "True", {}, "SYSTEMKEY.INV_RPL_ALG_DEFAULT inserted")
      << SystemKeyRow("INV_RPL_ALG_OLDESTHUFIRST", "General", "True", {}, "SYSTEMKEY.INV_RPL_ALG_OLDESTHUFIRST inserted");
    // The settings at the end are inserted only where their names are missing. Each is its own row
    // with its own probe, so one key that a site already has does not hold back the others.
    return r;
}
