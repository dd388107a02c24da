/*
 * Builds the ordered row list of one structure step, in which a row joins a probe of the live
 * schema with the changes to make when the probe finds something missing or outdated. Nothing is
 * changed while the list is built: probes and changes are callbacks that get the TCSchemaUpgrade
 * when the rows are worked through. Most rows come from shared helpers and the object catalogue;
 * the local functions cover the stock print trigger, the widened print column and the system user.
 * Order counts, because later rows build on tables, columns and functions of earlier ones.
 */
#include "dbadmin/upgrade/uUpgradeStep5.h"

#include "core/db/uDatabasePG.h"
#include "core/db/uSchemaProbes.h"
#include "dbadmin/upgrade/uStoredFunctions.h"
#include "dbadmin/upgrade/uUpgradeRows.h"
#include "dbadmin/upgrade/uUpgradeStep2.h"
#include "platform/db/pgquery.h"

// The container triggers are the files' CONTAINERS_BI and CONTAINERS_BIU_EXPORT (the
// latter stands for CONTAINER_BIU); the files name the container keys PK_CONTAINERS and
// IX_CONTAINERS_1.

namespace {

using K = TSchemaObjectKind;

// The stock print moves to its current trigger: the older one and its function go, the
// function check runs, the function is there before its trigger.
void SetUpStockPrint(TCSchemaUpgrade &u)
{
    // The upgrade lends its one query to the probes and statements alike, so it is closed after a
    // statement before the transaction is committed and restarted.
    TPgQuery &q = u.Query();
    // DROP TRIGGER has no IF EXISTS here and would fail on a database without the trigger, hence
    // the probe. The old function is looked at only inside this branch, so a database without the
    // old trigger keeps the function it has.
    if (TriggerExists(q, "HULINE_AIUD")) {
        RunSQL(q, "DROP TRIGGER HULINE_AIUD ON HULINE");
        q.Close();
        // The trigger's removal is committed on its own before its function is dropped, so trouble
        // in the later steps does not bring the trigger back.
        u.CommitAndRestart(true);
        u.LogLine("HULINE.HULINE_AIUD trigger dropped");
        // The log line depends on the result, so a function that was not dropped is not reported
        // as dropped.
        if (DropProcedure(q, "SP_CALCULATEHUSTOCKPRINT001")) {
            q.Close();
            u.CommitAndRestart(true);
            u.LogLine("SP_CALCULATEHUSTOCKPRINT001 procedure dropped");
        }
    }
    u.CommitAndRestart(false);
    // The callback is optional. It runs after the drop and before the check below, so a function
    // it creates itself is found there and not created a second time.
    if (u.UpdateStoredProcedures)
        u.UpdateStoredProcedures(u);
    u.CommitAndRestart(true);
    // Probed afresh, because both the drop above and the callback can have changed the answer
    // since this function began.
    if (!ProcedureExists(q, "SP_CALCULATEHUSTOCKPRINT001")) {
        RunSQL(q, StoredFunctionText("SP_CALCULATEHUSTOCKPRINT001"));
        q.Close();
        u.CommitAndRestart(true);
    }
    // PostgreSQL refuses CREATE TRIGGER when the trigger function does not exist, so these two
    // lines cannot change places.
    u.CreateFromCatalogue(K::Function, "FUNC_HULINE_AIUD_01", "function FUNC_HULINE_AIUD_01 added");
    u.CreateFromCatalogue(K::Trigger, "HULINE_AIUD_01", "Trigger HULINE.HULINE_AIUD_01 added");
    // Nothing in this function works out the print of stock already stored, which is why the log
    // asks the operator to start that by hand.
    u.LogLine("**Remember to use the Once Off update button to re-calculate the stock print of all storage units "
              "currently in the system**");
}

// The print is a bigint: an integer column of an earlier run is widened.
TUpgradeRow StockPrintColumn(const QString &table)
{
    // The row applies to every column type but int8, PostgreSQL's own name for BIGINT. That takes
    // in a column still to be added as well as one of type integer, and once the column is a
    // bigint the row has nothing left to do.
    return Row(table,
               [table](TCSchemaUpgrade &u) {
                   // The type is copied out before the query is closed, so the comparison does not
                   // depend on an open result.
                   const QString type = GetColumnType(u.Query(), table, "STOCKPRINT");
                   u.Query().Close();
                   return type != QLatin1String("int8");
               },
               {CodeChange(
                   [table](TCSchemaUpgrade &u) {
                       // Two ways to the same end: an existing column is altered in place and
                       // keeps its values, a missing one is added as BIGINT from the start.
                       if (ColumnExists(u.Query(), table, "STOCKPRINT"))
                           RunSQL(u.Query(), QStringLiteral("ALTER TABLE %1 ALTER COLUMN STOCKPRINT TYPE BIGINT").arg(table));
                       else
                           AddStepColumn(u, table, "STOCKPRINT", "BIGINT");
                       u.Query().Close();
                   },
                   FieldMemo(table, "STOCKPRINT", FieldCreated))});
}

// Rows that name the system user 0 need it on a database that never had one.
void EnsureSystemUser(TCSchemaUpgrade &u)
{
    // ON CONFLICT (UID) lets this run any number of times and leaves an existing user 0 untouched.
    // The row names itself as its creator, so it needs no other user to be there first. Only a
    // clash on UID is passed over; one on another unique column would still raise an error.
    RunSQL(u.Query(), "INSERT INTO SYSUSERS (UID, USERNO, USERNAME, USERSURNAME, STATUSID, CREATEUID) "
                      "VALUES (0, 'SYS', 'System', 'User', 1002, 0) ON CONFLICT (UID) DO NOTHING");
    u.Query().Close();
}

} // namespace

QList<TUpgradeRow> UpgradeStep5()
{
    const QString ST = "STATUS";
    QList<TUpgradeRow> r;
    // The sequence matters in several places. CONTAINERS comes before its sequence and triggers,
    // and each trigger row makes the function ahead of the trigger. The movement status columns
    // precede FK_MOVEMENTS_4 and FK_MOVEMENTS_5. CREATEUID and MODIFYUID give existing STATUS rows
    // the user 0, so EnsureSystemUser runs before either key is made. The STOCKPRINT columns
    // precede both the HULINE trigger row and the index on STOCKPRINT. A new row belongs after
    // whatever it refers to.
    r << AddColumnSimple("POHEADER", "EXPIRYDATE", "TIMESTAMP", FieldCreated)
      << AddColumnSimple("DELIVERYHEADER", "EXPIRYDATE", "TIMESTAMP", FieldCreated)
      << AddColumnSimple("ASNHUHEADER", "ISTEMPNO", "SMALLINT DEFAULT 0 NOT NULL", FieldCreated)
      << Row({}, TableAbsent("CONTAINERS"),
             {Make(K::Table, "CONTAINERS", {}, false), Make(K::Index, "IX_CONTAINERS_1", "CONTAINERS table created")})
      << SequenceRow("GEN_CONTAINERS_ID", "GEN_CONTAINERS_ID sequence created")
      << Row("CONTAINERS", [](TCSchemaUpgrade &u) { return !TriggerExists(u.Query(), "CONTAINERS_BI"); },
             {Make(K::Function, "TAKE_OR_PASS_KEY", "FUNC_CONTAINERS_BI function created"),
              Make(K::Trigger, "CONTAINERS_BI", "CONTAINERS_BI trigger created")})
      << Row("CONTAINERS", [](TCSchemaUpgrade &u) { return !TriggerExists(u.Query(), "CONTAINERS_BIU_EXPORT"); },
             {Make(K::Function, "CONTAINERS_MILESTONES", "FUNC_CONTAINER_BIU function created"),
              Make(K::Trigger, "CONTAINERS_BIU_EXPORT", "CONTAINER_BIU trigger created")})
      << CreateTableWith("CONTAINERPO", "CONTAINERPO table created", {})
      << SequenceRow("GEN_CONTAINERPO_ID", "GEN_CONTAINERPO_ID sequence created")
      << Row("CONTAINERPO", [](TCSchemaUpgrade &u) { return !TriggerExists(u.Query(), "CONTAINERPO_BI"); },
             {Make(K::Function, "TAKE_OR_PASS_KEY", "FUNC_CONTAINERPO_BI function created"),
              Make(K::Trigger, "CONTAINERPO_BI", "CONTAINERPO_BI trigger created")})
      << TransactionTypeRow(191, "Status Change", "TT_STATUSCHANGE transaction type created")
      << AddColumnSimple("MOVEMENTS", "FROMSTATUSID", "INTEGER", FieldCreated)
      << AddColumnSimple("MOVEMENTS", "TOSTATUSID", "INTEGER", FieldCreated)
      << Row("MOVEMENTS", ConstraintAbsent("FK_MOVEMENTS_4"),
             {Make(K::Constraint, "FK_MOVEMENTS_4", "MOVEMENTS.FK_MOVEMENTS_4 constraint created")})
      << Row("MOVEMENTS", ConstraintAbsent("FK_MOVEMENTS_5"),
             {Make(K::Constraint, "FK_MOVEMENTS_5", "MOVEMENTS.FK_MOVEMENTS_5 constraint created")})
      << AddColumnSimple(ST, "ISVISIBLE", "SMALLINT DEFAULT 1 NOT NULL", FieldCreated)
      << AddColumnSimple(ST, "CREATEDATE", "TIMESTAMP DEFAULT current_timestamp NOT NULL", FieldCreated)
      << AddColumnSimple(ST, "CREATEUID", "INTEGER DEFAULT 0 NOT NULL", FieldCreated)
      << Row(ST, ConstraintAbsent("FK_STATUS_1"),
             {CodeChange(&EnsureSystemUser, {}, false), Make(K::Constraint, "FK_STATUS_1", "STATUS.FK_STATUS_1 constraint created")})
      << AddColumnSimple(ST, "MODIFYDATE", "TIMESTAMP DEFAULT current_timestamp NOT NULL", FieldCreated)
      << AddColumnSimple(ST, "MODIFYUID", "INTEGER DEFAULT 0 NOT NULL", FieldCreated)
      << Row(ST, ConstraintAbsent("FK_STATUS_2"),
             {CodeChange(&EnsureSystemUser, {}, false), Make(K::Constraint, "FK_STATUS_2", "STATUS.FK_STATUS_2 constraint created")})
      << CreateTableWith("ORDERPACKSLIP", "ORDERPACKSLIP table created",
                         {{K::Constraint, "FK_ORDERPACKSLIP_1", {}},
                          {K::Sequence, "GEN_ORDERPACKSLIP_ID", "GEN_ORDERPACKSLIP_ID sequence created"},
                          {K::Function, "DRAW_THEN_PASS_KEY", "FUNC_ORDERPACKSLIP_BI function created"},
                          {K::Trigger, "ORDERPACKSLIP_BI", "ORDERPACKSLIP_BI trigger created"}})
      << CreateTableWith("ORDERPACKSLIPLINE", "ORDERPACKSLIPLINE table created",
                         {{K::Constraint, "FK_ORDERPACKSLIPLINE_1", {}}, {K::Constraint, "FK_ORDERPACKSLIPLINE_2", {}},
                          {K::Constraint, "FK_ORDERPACKSLIPLINE_3", {}}, {K::Constraint, "FK_ORDERPACKSLIPLINE_4", {}},
                          {K::Sequence, "GEN_ORDERPACKSLIPLINE_ID", "GEN_ORDERPACKSLIPLINE_ID sequence created"},
                          {K::Function, "DRAW_THEN_PASS_KEY", "FUNC_ORDERPACKSLIPLINE_BI function created"},
                          {K::Trigger, "ORDERPACKSLIPLINE_BI", "ORDERPACKSLIPLINE_BI trigger created"}})
      << CreateTableWith("QCQUESTIONS", "QCQUESTIONS table created",
                         {{K::Sequence, "GEN_QCQUESTIONS_ID", "GEN_QCQUESTIONS_ID sequence created"},
                          {K::Trigger, "QCQUESTIONS_BI", "QCQUESTIONS_BI trigger created"}})
      << CreateTableWith("QCANSWERS", "QCANSWERS table created",
                         {{K::Constraint, "FK_QCANSWERS_1", {}},
                          {K::Sequence, "GEN_QCANSWERS_ID", "GEN_QCANSWERS_ID sequence created"},
                          {K::Function, "DRAW_THEN_PASS_KEY", "FUNC_QCANSWERS_BI function created"},
                          {K::Trigger, "QCANSWERS_BI", "QCANSWERS_BI trigger created"}})
      << CreateTableWith("QCRISKMATRIX", "QCRISKMATRIX table created",
                         {{K::Sequence, "GEN_QCRISKMATRIX_ID", "GEN_QCRISKMATRIX_ID sequence created"},
                          {K::Trigger, "QCRISKMATRIX_BI", "QCRISKMATRIX_BI trigger created"}})
      << CreateTableWith("DELIVERYQC", "DELIVERYQC table created",
                         {{K::Sequence, "GEN_DELIVERYQC_ID", "GEN_DELIVERYQC_ID sequence created"},
                          {K::Trigger, "DELIVERYQC_BI", "DELIVERYQC_BI trigger created"}})
      << AddColumnSimple("ASNHEADER", "QCRISKCODE", "VARCHAR(5)", FieldCreated)
      << Row("LABELPRINTERS", LengthIs("LABELPRINTERS", "PRINTPORT", 10),
             {SqlChange("ALTER TABLE LABELPRINTERS DROP CONSTRAINT IF EXISTS UNIQ_LABELPRINTERS_2", {}, false),
              SqlChange("ALTER TABLE LABELPRINTERS ALTER COLUMN PRINTPORT TYPE VARCHAR(50)", {}, false),
              CodeChange([](TCSchemaUpgrade &u) {
                  // Last of three changes: the unique constraint is dropped, PRINTPORT goes from
                  // 10 to 50 characters, and the constraint is made again. Two spellings of its
                  // name are tried, and one the catalogue does not know is passed over. Since the
                  // row asks for a length of 10, a column already at 50 is not touched again.
                  for (const char *key : {"UNQ_LABELPRINTERS_2", "UNIQ_LABELPRINTERS_2"})
                      if (u.Catalogue().Find(K::Constraint, key))
                          u.CreateFromCatalogue(K::Constraint, key, {});
              }, "LABELPRINTERS.PRINTPORT field size increased")})
      << StockPrintColumn("HUHEADER") << StockPrintColumn("HUARCHIVE")
      << Row("HULINE", [](TCSchemaUpgrade &u) { return !TriggerExists(u.Query(), "HULINE_AIUD_01"); },
             {CodeChange(&SetUpStockPrint, {})})
      << IndexRow("HUHEADER", "IX_HUHEADER_4", "INDEX IX_HUHEADER_4 (STOCKPRINT) index added")
      << AddColumnSimple("ORDERHEADER", "DESTADDRESS3", "VARCHAR(70)", FieldAdded)
      << AddColumnSimple("ORDERHEADER", "DESTADDRESS4", "VARCHAR(70)", FieldAdded);
    return r;
}
