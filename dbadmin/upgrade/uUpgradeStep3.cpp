/*
 * Builds two ordered lists of upgrade rows that bring an older PostgreSQL schema forward. A row
 * pairs a probe of the live database with the changes to make when the probe answers true, so a
 * database that already has the object passes over it. Building a list runs no SQL; the lambdas
 * run later with the TCSchemaUpgrade handed to them and share its one query object, which is why
 * they close it after use. Order carries meaning: tables come before the columns, keys and indexes
 * added to them, and the second list indexes tables such as PRODUCTAREAS that the first one
 * creates.
 */
#include "dbadmin/upgrade/uUpgradeStep3.h"

#include "core/db/uDatabasePG.h"
#include "core/db/uSchemaProbes.h"
#include "core/db/uSqlScript.h"
#include "dbadmin/upgrade/uEmbeddedSchema.h"
#include "dbadmin/upgrade/uUpgradeRows.h"
#include "dbadmin/upgrade/uUpgradeStep2.h"
#include "platform/db/pgquery.h"

// Where the schema files keep a trigger of this step under a name of their own, with the
// same effect, the rows probe and make that one: HUHEADER_BU2 is HUHEADER_BU,
// HUHEADER_AU2 is HUHEADER_AU_SERVICELEVEL, HUROUTE_BU0 is HUROUTE_AIUD, POHEADER_BU0 is
// POHEADER_BU, DELIVERYHEADER_BI_1 is DELIVERYHEADER_BI, ORDERHEADER_BI_1 is
// ORDERHEADER_BI, ORDERLINE_BU_FIRSTPACKTIME is ORDERLINE_AU1, INTFILES_BI_1 is INTFILES_BI.

namespace {

using K = TSchemaObjectKind;

// Guards a row that creates a trigger. Once the row has made it, the probe answers false and a
// later run passes over the row. That works only while the name asked for is the one the row
// makes, so INTFILES_BI is probed although the log line says INTFILES_BI_1; probing the logged
// name would keep the row due on every run.
TUpgradeProbe TriggerAbsent(const QString &trigger)
{
    // The name is captured by value because the probe is called long after this function has
    // returned.
    return [=](TCSchemaUpgrade &u) { return !TriggerExists(u.Query(), trigger); };
}

// The opposite guard, for rows that take an old trigger away. Their first change drops the trigger
// asked for here, which turns the probe false for the next run.
TUpgradeProbe TriggerPresent(const QString &trigger)
{
    return [=](TCSchemaUpgrade &u) { return TriggerExists(u.Query(), trigger); };
}

// The trigger dropped, when it is there, with its line.
TUpgradeChange DropTriggerIfThere(const QString &trigger, const QString &table, const QString &memo)
{
    // The check for the trigger is made when the change runs, not when the row is chosen, so one
    // row can list several old versions and cope with whichever the database has. For HULINE, a
    // database with just HULINE_BU1 passes the HULINE_BU0 change without effect and then drops
    // HULINE_BU1. The memo is written inside the lambda and the change itself gets an empty one,
    // so a trigger that was not there leaves no line in the log.
    return CodeChange(
        [=](TCSchemaUpgrade &u) {
            if (!TriggerExists(u.Query(), trigger))
                return;
            // PostgreSQL keeps trigger names per table, so the table has to be named in the drop
            // as well.
            RunSQL(u.Query(), QStringLiteral("DROP TRIGGER %1 ON %2").arg(trigger, table));
            u.Query().Close();
            // The drop is committed before its line is logged, so the log does not report a drop
            // that could still be rolled back.
            u.CommitAndRestart(true);
            if (!memo.isEmpty())
                u.LogLine(memo);
        },
        {}, false);
}

// A retired object's text, run statement by statement.
TUpgradeChange RunRetired(const QString &file, const QString &memo)
{
    // Serves versions that are only a stage on the way to the current object, which is why the
    // text comes from the retired folder and not through Make. The one use is HUHEADER_BU1.sql,
    // and a later row of the same list replaces that trigger again. The file name is captured by
    // value, and the text is read when the change runs.
    return CodeChange(
        [file](TCSchemaUpgrade &u) {
            for (const QString &sql : SplitSqlScript(EmbeddedSchemaText(QStringLiteral("retired/") + file))) {
                // The statements run in file order with the shared query closed after each, so a
                // later statement can build on what an earlier one made.
                RunSQL(u.Query(), sql);
                u.Query().Close();
            }
        },
        memo);
}

// Columns each probed by themselves, each with its line.
QList<TUpgradeRow> EachColumn(const QString &table, const QStringList &columns, const QString &type,
                              const QString &suffix)
{
    // One row per column, not one row for the group, so a database that has part of the group gets
    // just the rest. With PRODUCTLENGTH present and PRODUCTWIDTH and PRODUCTHEIGHT absent, two of
    // the three rows do work. The columns share one type and one log suffix, and the rows keep the
    // order of the list given.
    QList<TUpgradeRow> rows;
    for (const QString &c : columns)
        rows << AddColumnSimple(table, c, type, suffix);
    return rows;
}

// NOT NULL can be added to a filled table here because the default comes with it and PostgreSQL
// gives the rows already there that value. The update has no WHERE, so the probe for the absent
// column is what protects later settings: once the column exists the row is passed over, and an
// area switched to 1 is not put back to 0.
TUpgradeRow FilledZero(const QString &table, const QString &column, const QString &memo)
{
    return Row(table, ColumnAbsent(table, column),
               {AddColumnChange(table, column, "SMALLINT DEFAULT 0 NOT NULL", FieldMemo(table, column, FieldCreated)),
                SqlChange(QStringLiteral("UPDATE %1 SET %2 = 0").arg(table, column), memo)});
}

// Products with a process area get a row for the area of that number; one whose number
// names no area is left out and named.
void FillProductAreas(TCSchemaUpgrade &u)
{
    // The join matches on the area number, which more than one area may carry, so min and GROUP BY
    // reduce the result to one row per product. If areas 12 and 30 both have number 5, a product
    // with process area number 5 gets area 12. A product that already has a PRODUCTAREAS row is
    // left alone, so running the insert again adds nothing for it. The change stands last in its
    // row, when the table, its keys and its trigger are in place.
    RunSQL(u.Query(), "INSERT INTO PRODUCTAREAS (PRODUCTID, AREAID) SELECT p.PRODUCTID, min(a.AREAID) FROM PRODUCTMASTER p "
                      "JOIN AREAS a ON a.AREANO = p.PROCESSAREANO WHERE p.PROCESSAREANO IS NOT NULL AND NOT EXISTS "
                      "(SELECT 1 FROM PRODUCTAREAS x WHERE x.PRODUCTID = p.PRODUCTID) GROUP BY p.PRODUCTID");
    u.Query().Close();
    // Finds the products the join above passed over without a word: they have a process area
    // number, but no area carries it. Products whose number is null are in neither statement and
    // are not reported.
    RunSQL(u.Query(), "SELECT p.PRODUCTID, p.PROCESSAREANO FROM PRODUCTMASTER p WHERE p.PROCESSAREANO IS NOT NULL AND "
                      "NOT EXISTS (SELECT 1 FROM AREAS a WHERE a.AREANO = p.PROCESSAREANO) ORDER BY p.PRODUCTID");
    // The lines are gathered first and logged after the query is closed and the insert committed,
    // so the result set is not read across the commit.
    QStringList skipped;
    for (u.Query().First(); !u.Query().Eof(); u.Query().Next())
        skipped << QStringLiteral("PRODUCTAREAS: product %1 skipped, no area %2")
                       .arg(u.Query().Fields(0).AsString(), u.Query().Fields(1).AsString());
    u.Query().Close();
    u.CommitAndRestart(true);
    for (const QString &line : skipped)
        u.LogLine(line);
}

// A numbered key for an older table: the column, its sequence, a value from it for every
// row there is, NOT NULL, the key and the insert fill. The memo lines follow the Part's
// wording per table.
TUpgradeRow KeyRetrofit(const QString &table, const QString &key, const QString &sequence, const QString &trigger,
                        const QString &primaryKey, const QStringList &memo)
{
    // The order of the changes is what lets this work on a table with rows. The column starts
    // nullable, since NOT NULL without a default would fail there; the sequence must exist before
    // nextval can number the rows; NOT NULL and the primary key come after every row has its own
    // number. With a sequence starting at 1, three old rows get 1 to 3, in no promised order, and
    // the next value is 4. The memo list runs column, sequence, trigger, key, and value() gives an
    // empty text for a missing entry.
    return Row(table, ColumnAbsent(table, key),
               {AddColumnChange(table, key, "INTEGER", memo.value(0)),
                Make(K::Sequence, sequence, memo.value(1)),
                SqlChange(QStringLiteral("UPDATE %1 SET %2 = nextval('%3') WHERE %2 IS NULL").arg(table, key, sequence.toLower())),
                NotNull(table, key), Make(K::Trigger, trigger, memo.value(2)),
                Make(K::Constraint, primaryKey, memo.value(3))});
}

// Works from one exact old length and touches no other, so a column a site has already made wider
// is not cut down. For ORDERHEADER.CLOSEREASON with 20 and 255, a column of length 20 becomes
// VARCHAR(255); on the next run the length is 255, not 20, and the row is passed over. The first
// arg call fills the table and column, the second fills the remaining %3 with the new length.
TUpgradeRow Resized(const QString &table, const QString &column, int from, int to, const QString &memo)
{
    return Row(table, LengthIs(table, column, from),
               {SqlChange(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE VARCHAR(%3)").arg(table, column).arg(to), memo)});
}

// The bin-history writer is made again after the resizes, as the files have it: bins
// write their history through it.
TUpgradeRow BinListResize(const QString &table, const QString &column)
{
    // Used for four columns, two in BINS and the same two in BINS_HISTORY, each probed for its own
    // old length of 100. Every row that runs also makes SP_INSERTBINSHISTORY003 again, so the
    // writer is current whichever of the four turns out to be the last one resized.
    return Row(table, LengthIs(table, column, 100),
               {CodeChange([](TCSchemaUpgrade &u) {
                    // The first of the four rows to run removes the older procedure; the others
                    // find it gone and neither drop nor log anything. It is dropped before the
                    // column changes type, and the drop is committed before its line is written.
                    if (ProcedureExists(u.Query(), "SP_INSERTBINSHISTORY_002")) {
                        DropProcedure(u.Query(), "SP_INSERTBINSHISTORY_002");
                        u.Query().Close();
                        u.CommitAndRestart(true);
                        u.LogLine("SP_INSERTBINSHISTORY_002 procedure dropped for recreate");
                    }
                }, {}, false),
                SqlChange(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE VARCHAR(500)").arg(table, column),
                          FieldMemo(table, column, " field resized to 500")),
                ReplaceChange(K::Function, "SP_INSERTBINSHISTORY003", {})});
}

} // namespace

// Returns the first half of the step. Several rows lean on earlier ones: HUROUTE and
// HUROUTEARCHIVE both have SUPERVISORUID before the route triggers that include it are replaced,
// and INVOICES exists before STOCKADJUSTMENTS gets INVOICEID and its constraint. A new row belongs
// after whatever it refers to. Where a table is created here and a column of it is added further
// down, the column row has its own probe and serves databases that got the table in an older form.
QList<TUpgradeRow> UpgradeStep3ZonesHubsAndExports()
{
    const QString OH = "ORDERHEADER", AR = "AREAS", HU = "HUHEADER", HA = "HUARCHIVE", HL = "HULINE";
    const QString TS = "TOUCHSCREENSETTINGS";
    QList<TUpgradeRow> r;
    // Some rows also set data. ROUTETYPES gets id 215 unless that id is taken, whatever its
    // description. HUHEADER.SEALED becomes 1 for a unit with at least one line in status 1315:
    // lines in 1315 and another status give 1, while a unit without lines keeps the default 0. For
    // POHEADER.PONO the unique constraint is dropped before the resize and made again after it; IF
    // EXISTS lets a database without that constraint through.
    r << AddColumnSimple(OH, "NOTE2", "VARCHAR(255)", FieldCreated)
      << AddColumnSimple("COURIERS", "PLCINDEX", "INTEGER", FieldCreated)
      // The files spell the bin's column as the history does.
      << AddColumnSimple("BINS", "ICARTTAGID", "VARCHAR(10)", FieldCreated)
      << FilledZero(AR, "ALLOWADHOCMOVEMENTS", "Updated AREAS.ALLOWADHOCMOVEMENTS to zero")
      << FilledZero(AR, "AUTOGENROUTES", "Updated AREAS.AUTOGENROUTES to zero")
      << AddColumnSimple(AR, "TARGETTYPE", "INTEGER", FieldCreated)
      << AddColumnSimple(AR, "OPENBINHUCOUNT", "INTEGER", FieldCreated)
      << CreateTableWith("AREAS_TARGETAREAS", "Table AREAS_TARGETAREAS created", {})
      << Row("ROUTETYPES", NoRow("SELECT 1 FROM ROUTETYPES WHERE ROUTETYPEID = 215"),
             {SqlChange("INSERT INTO ROUTETYPES (ROUTETYPEID, ROUTETYPEDESC) VALUES (215, 'Ad-Hoc')",
                        "Route type \"Ad-Hoc\" created")})
      << AddColumnSimple("PRODUCTMASTER", "RPLLIMIT", "INTEGER DEFAULT 0 NOT NULL", FieldCreated)
      << AddColumnSimple("ONCEOFFRPL", "SUPERVISORUID", "INTEGER", FieldCreated)
      << AddColumnSimple("HUROUTE", "SUPERVISORUID", "INTEGER", FieldCreated)
      << Row("HUROUTEARCHIVE", ColumnAbsent("HUROUTEARCHIVE", "SUPERVISORUID"),
             {AddColumnChange("HUROUTEARCHIVE", "SUPERVISORUID", "INTEGER", "HUROUTEARCHIVE.SUPERVISORUID field created"),
              ReplaceChange(K::Trigger, "HUROUTE_BI", "HUROUTE_BI trigger updated to include SUPERVISORUID"),
              ReplaceChange(K::Trigger, "HUROUTE_AIUD", "HUROUTE_BU0 trigger updated to include SUPERVISORUID")})
      << AddColumnSimple("BINS", "AUTOCONSUMEENABLED", "SMALLINT DEFAULT 0 NOT NULL", FieldCreated)
      << AddColumnSimple("BINS_HISTORY", "AUTOCONSUMEENABLED", "SMALLINT DEFAULT 0 NOT NULL", FieldCreated)
      << CreateTableWith("INTEGRATIONENGINE", "INTEGRATIONENGINE table created",
                         {{K::Constraint, "PK_INTEGRATIONENGINE", "PK_INTEGRATIONENGINE primary key created"},
                          {K::Sequence, "GEN_INTEGRATIONENGINE_ID", "GEN_INTEGRATIONENGINE_ID sequence created"},
                          {K::Trigger, "INTEGRATIONENGINE_BI", "INTEGRATIONENGINE_BI trigger created"}})
      << CreateTableWith("INTEGRATIONRULES", "INTEGRATIONRULES table created",
                         {{K::Constraint, "PK_INTEGRATIONRULES", "PK_INTEGRATIONRULES primary key created"},
                          {K::Constraint, "FK_INTEGRATIONRULES_1", "FK_INTEGRATIONRULES_1 forgeign key created"},
                          {K::Sequence, "GEN_INTEGRATIONRULES_ID", "GEN_INTEGRATIONRULES_ID sequence created"},
                          {K::Trigger, "INTEGRATIONRULES_BI", "INTEGRATIONRULES_BI trigger created"}})
      << AddColumnSimple("LOGFILES", "INTEGRATIONTYPE", "VARCHAR(50)", FieldCreated)
      << AddColumnSimple(OH, "CAMPAIGNNO", "VARCHAR(20)", FieldCreated)
      << AddColumnSimple(OH, "CAMPAIGNDESC", "VARCHAR(50)", FieldCreated)
      << Row("POHEADER", LengthIs("POHEADER", "PONO", 30),
             {SqlChange("ALTER TABLE POHEADER DROP CONSTRAINT IF EXISTS UNQ_POHEADER_1", {}, false),
              SqlChange("ALTER TABLE POHEADER ALTER COLUMN PONO TYPE VARCHAR(35)", {}, false),
              Make(K::Constraint, "UNQ_POHEADER_1", "POHEADER.PONO field resized")})
      << AddColumnSimple("MOVEMENTS", "INSTRUCTIONDATE", "TIMESTAMP", FieldCreated)
      << Row({}, TableAbsent("PRODUCTAREAS"),
             {Make(K::Table, "PRODUCTAREAS", "PRODUCTAREAS table created"),
              Make(K::Constraint, "PK_PRODUCTAREAS", "PRODUCTAREAS.PK_PRODUCTAREAS primary key created"),
              Make(K::Constraint, "FK_PRODUCTAREAS_1", "PRODUCTAREAS.FK_PRODUCTAREAS_1 foreign key created"),
              Make(K::Constraint, "FK_PRODUCTAREAS_2", "PRODUCTAREAS.FK_PRODUCTAREAS_2 foreign key created"),
              Make(K::Trigger, "PRODUCTAREAS_BI", "PRODUCTAREAS_BI trigger created"),
              CodeChange(&FillProductAreas, "PRODUCTAREAS inserted from existing PRODUCTMASTER.PROCESSAREANO")})
      << AddColumnSimple(HL, "ALLOCATEDATE", "TIMESTAMP", FieldCreated)
      << CreateTableWith("SHIPMENTHUBS", "SHIPMENTHUBS table created",
                         {{K::Sequence, "GEN_SHIPMENTHUBID", {}}, {K::Trigger, "SHIPMENTHUBS_BI", {}}})
      << CreateTableWith("SHIPMENTHUB_LOCATIONS", "SHIPMENTHUB_LOCATIONS table created",
                         {{K::Sequence, "GEN_SHIPHUBLOCATION_ID", {}}, {K::Trigger, "SHIPMENTHUB_LOCATIONS_BI", {}}})
      << CreateTableWith("ZONES", "ZONES table created", {{K::Sequence, "GEN_ZONEID", {}}, {K::Trigger, "ZONES_BI", {}}})
      << Row("ZONES", ColumnAbsent("ZONES", "PROCESSTIMEPERHU"),
             {SqlChange("ALTER TABLE ZONES RENAME COLUMN PROCESSTIME TO PROCESSTIMEPERHU",
                        "Field ZONES.PROCESSTIME renamed to PROCESSTIMEPERHU", false),
              CodeChange([](TCSchemaUpgrade &u) {
                  // The row is chosen by PROCESSTIMEPERHU alone and says nothing about USERCOUNT,
                  // so that column is asked for here. Adding it blindly would fail on a database
                  // that already has it.
                  if (!ColumnExists(u.Query(), "ZONES", "USERCOUNT"))
                      AddColumn(u.Query(), "ZONES", "USERCOUNT", "INTEGER");
                  // Closes the shared query on both paths, since the existence check uses it even
                  // when no column is added.
                  u.Query().Close();
              }, "ZONES.USERCOUNT field created")})
      << CreateTableWith("ZONE_AREAS", "ZONE_AREAS table created", {})
      << AddColumnSimple(HL, "TARGETAREAID", "INTEGER", FieldCreated)
      << Row(OH, ColumnAbsent(OH, "VOLUMECONSOLIDATION"),
             {AddColumnChange(OH, "VOLUMECONSOLIDATION", "INTEGER DEFAULT 0 NOT NULL",
                              FieldMemo(OH, "VOLUMECONSOLIDATION", FieldCreated)),
              SqlChange("UPDATE ORDERHEADER SET VOLUMECONSOLIDATION = 0", "ORDERHEADER.VOLUMECONSOLIDATION default set to 0")})
      << AddColumnSimple(OH, "STARTDATE", "TIMESTAMP", FieldCreated)
      << Row(HU, ColumnAbsent(HU, "SEALED"),
             {AddColumnChange(HU, "SEALED", "SMALLINT DEFAULT 0 NOT NULL", {}),
              SqlChange("UPDATE HUHEADER h SET SEALED = 1 WHERE EXISTS (SELECT 1 FROM HULINE l WHERE l.HUID = h.HUID "
                        "AND l.STATUSID = 1315)",
                        "HUHEADER.SEALED field created")})
      << AddColumnSimple(HU, "SEALEDDATE", "TIMESTAMP", FieldCreated)
      << AddColumnSimple("SHIPMENTS", "EXPORTID_PP", "INTEGER DEFAULT 0 NOT NULL", FieldInserted)
      << AddColumnSimple(HA, "SEALED", "SMALLINT DEFAULT 0 NOT NULL", FieldCreated)
      << AddColumnSimple(HA, "SEALEDDATE", "TIMESTAMP", FieldCreated)
      << IndexRow("SHIPMENTS", "IX_SHIPMENTS_3", "SHIPMENTS.IX_SHIPMENTS_3 index created")
      << AddColumnSimple(AR, "CONFIRMAREA", "SMALLINT DEFAULT 0 NOT NULL", FieldInserted)
      << AddColumnSimple("LABELTEMPLATES", "APPENDZPLHEADER", "SMALLINT DEFAULT 1 NOT NULL", FieldInserted)
      << AddColumnSimple(HL, "JOBMODIFYUID", "INTEGER", FieldInserted)
      << AddColumnSimple(HL, "JOBMODIFYDATE", "TIMESTAMP", FieldInserted)
      << AddColumnSimple(HL, "JOBMETHOD", "VARCHAR(3)", FieldInserted)
      << AddColumnSimple(HL, "JOBDATE", "TIMESTAMP", FieldInserted)
      << CreateTableWith("HULINEJOBHISTORY", "HULINEJOBHISTORY table created",
                         {{K::Sequence, "GEN_HULINEJOBHISTORYID", {}}, {K::Trigger, "HULINEJOBHISTORY_BI", {}}})
      << AddColumnSimple(AR, "ONORDERAREA", "SMALLINT DEFAULT 0 NOT NULL", FieldCreated)
      << IndexRow("ORDERLINE", "IX_ORDERLINE_3", "ORDERLINE.IX_ORDERLINE_3(QTYNW) index created")
      << AddColumnSimple(OH, "FIRSTPACKTIME", "TIMESTAMP", FieldCreated)
      << Row("ORDERLINE", TriggerAbsent("ORDERLINE_AU1"),
             {Make(K::Trigger, "ORDERLINE_AU1", "ORDERLINE.ORDERLINE_BU_FIRSTPACKTIME trigger created")})
      << CreateTableWith("INVOICES", "INVOICES table created",
                         {{K::Sequence, "GEN_INVOICEID", {}}, {K::Trigger, "INVOICES_BI", {}}})
      << Row("STOCKADJUSTMENTS", ColumnAbsent("STOCKADJUSTMENTS", "INVOICEID"),
             {AddColumnChange("STOCKADJUSTMENTS", "INVOICEID", "INTEGER", {}),
              Make(K::Constraint, "FK_INVOICEID", "STOCKADJUSTMENTS.INVOICEID field created")})
      << AddColumnSimple("BINS_HISTORY", "ICARTTAGID", "VARCHAR(10)", FieldCreated)
      << AddColumnSimple("SHIPMENTHUBS", "CONFIRMLEADTIME", "INTEGER", FieldCreated)
      << AddColumnSimple("SHIPMENTHUBS", "SHIPLEADTIME", "INTEGER", FieldCreated)
      << Row("POHEADER", [](TCSchemaUpgrade &u) {
             // The existence test comes first, so the length is asked for only when there is a
             // column to measure. The comparison is less than 30 and not one exact length: a
             // POTYPE of 10 or 20 is widened, one of 30 or 50 stays as it is.
             return ColumnExists(u.Query(), "POHEADER", "POTYPE") && GetColumnLength(u.Query(), "POHEADER", "POTYPE") < 30;
         }, {SqlChange("ALTER TABLE POHEADER ALTER COLUMN POTYPE TYPE VARCHAR(30)", "POHEADER.POTYPE field resized")})
      << CreateTableWith("COURIERTEMPLATES", "COURIERTEMPLATES table created", {})
      << IndexRow(OH, "IX_ORDERHEADER_7", "ORDERHEADER.IX_ORDERHEADER_7 index created")
      << Row({}, TableAbsent("DUCLOSELOG"),
             {Make(K::Sequence, "GEN_DUCLOSELOG_ID"), Make(K::Table, "DUCLOSELOG", "Table DUCLOSELOG created"),
              Make(K::Trigger, "DUCLOSELOG_BI")})
      << AddColumnSimple("HULINEJOBHISTORY", "HUID", "INTEGER", FieldCreated)
      << Row(HL, TriggerAbsent("HULINE_BU2"),
             {DropTriggerIfThere("HULINE_BU0", HL, "HULINE.HULINE_BU0 trigger dropped"),
              DropTriggerIfThere("HULINE_BU1", HL, "HULINE.HULINE_BU1 trigger dropped"),
              Make(K::Trigger, "HULINE_BU2", "HULINE.HULINE_BU2 trigger created")});
    // The unit trigger rows in this stretch form a chain with the HUHEADER_BU row further down: a
    // database with HUHEADER_BU0 gets HUHEADER_BU1 here, and the later row takes that away and
    // makes the current trigger. They must keep this order. Stocktake method 2 is renamed only
    // while it still has exactly the old description, so a text changed at a site stays, and
    // method 3 is inserted only while that id is free.
    r << AddColumnSimple("BINS", "LASTSTOCKMOVEMENTDATE", "TIMESTAMP", FieldCreated)
      // Change 62 waits for a close-order function that the site brings; none ships here.
      << ReasonRow(401, "Write-Off Instruction", 0, false, "REASON: Write-Off Instruction created")
      << Row({}, TableAbsent("REASONCATEGORIES"),
             {Make(K::Sequence, "GEN_REASONCATEGORY_ID"), Make(K::Table, "REASONCATEGORIES", "Table REASONCATEGORIES created")})
      << Row({}, TableAbsent("REASON_CATEGORIES"),
             {Make(K::Sequence, "GEN_REASON_CATEGORY_ID"), Make(K::Table, "REASON_CATEGORIES", "Table REASON_CATEGORIES created")})
      << Row("PRODUCTMASTER", [](TCSchemaUpgrade &u) {
             // Same rule as for POHEADER.POTYPE: a missing STYLENO is passed over, a shorter one
             // grows to 30, and one of 30 or more is not touched.
             return ColumnExists(u.Query(), "PRODUCTMASTER", "STYLENO") &&
                    GetColumnLength(u.Query(), "PRODUCTMASTER", "STYLENO") < 30;
         }, {SqlChange("ALTER TABLE PRODUCTMASTER ALTER COLUMN STYLENO TYPE VARCHAR(30)", "PRODUCTMASTER.STYLENO field resized")})
      << AddColumnSimple("BINS", "REFERENCE", "VARCHAR(30)", FieldCreated)
      << Row("KANBANCARDS", ColumnAbsent("KANBANCARDS", "PROCESSID"),
             {AddColumnChange("KANBANCARDS", "PROCESSID", "INTEGER", "KANBANCARDS.PROCESSID field created"),
              Make(K::Sequence, "GEN_KANBANPROCESSID", "Generator GEN_KANBANPROCESSID created")})
      << AddColumnSimple("ORDERLINE", "VASTEXT", "VARCHAR(2048)", FieldCreated)
      << AddColumnSimple("COURIERS", "WEBSERVICEURI", "VARCHAR(100)", FieldCreated)
      << Resized(OH, "CLOSEREASON", 20, 255, "Field ORDERHEADER.CLOSEREASON size increased to 255")
      << ReasonRow(402, "Item Transfer", 0, false, "Reason RID_ItemTransfer(402) inserted")
      << AddColumnSimple(HU, "CONSOLIDATED", "SMALLINT", FieldCreated)
      << AddColumnSimple(HU, "CONSOLIDATEDATE", "TIMESTAMP", FieldCreated)
      << AddColumnSimple(HA, "CONSOLIDATED", "SMALLINT", FieldCreated)
      << AddColumnSimple(HA, "CONSOLIDATEDATE", "TIMESTAMP", FieldCreated)
      << AddColumnSimple("ORDERLINE", "REF2", "VARCHAR(30)", FieldCreated)
      << AddColumnSimple("POHEADER", "EXPORTID", "INTEGER DEFAULT 0 NOT NULL", FieldCreated)
      << IndexRow("POHEADER", "IX_POHEADER_EXPORTID", "IX_POHEADER_EXPORTID index created")
      << Row("POHEADER", TriggerAbsent("POHEADER_BU"), {Make(K::Trigger, "POHEADER_BU", "POHEADER.POHEADER_BU0 trigger created")})
      << Row(HU, ColumnAbsent(HU, "SERVICELEVELID"),
             {AddColumnChange(HU, "SERVICELEVELID", "INTEGER", FieldMemo(HU, "SERVICELEVELID", FieldInserted)),
              Make(K::Constraint, "FK_HUHEADER_8", "HUHEADER.FK_HUHEADER_8 foreign key created")})
      << AddColumnSimple("SHIPMENTS", "COMPLETEMACHINENAME", "VARCHAR(256)", FieldCreated)
      << AddColumnSimple(HA, "SERVICELEVELID", "INTEGER", FieldInserted)
      << CreateTableWith("COURIERREGIONS", "Table COURIERREGIONS created", {})
      << CreateTableWith("COURIERLOCATIONS", "Table COURIERLOCATIONS created", {})
      << CreateTableWith("COURIER_REGION_SERVICELEVELS", "Table COURIER_REGION_SERVICELEVELS created", {})
      // The unit triggers move on one version at a time: BU0, then BU1, then the current one.
      << Row(HU, TriggerPresent("HUHEADER_BU0"),
             {SqlChange("DROP TRIGGER HUHEADER_BU0 ON HUHEADER", "HUHEADER.HUHEADER_BU0 trigger dropped"),
              RunRetired("HUHEADER_BU1.sql", "Trigger HUHEADER.HUHEADER_BU1 created")})
      << Row("STOCKTAKEMETHOD", SomeRow("SELECT 1 FROM STOCKTAKEMETHOD WHERE STKMETHODID = 2 AND STKMETHODDESC = 'HU Detail Check'"),
             {SqlChange("UPDATE STOCKTAKEMETHOD SET STKMETHODDESC = 'HU Detail Check (Keyboard)' WHERE STKMETHODID = 2",
                        "Stocktake method updated to 'HU Detail Check (Keyboard)'")})
      << Row("STOCKTAKEMETHOD", NoRow("SELECT 1 FROM STOCKTAKEMETHOD WHERE STKMETHODID = 3"),
             {SqlChange("INSERT INTO STOCKTAKEMETHOD (STKMETHODID, STKMETHODDESC) VALUES (3, 'HU Detail Check (Scan SKU)')",
                        "Stocktake method 'HU Detail Check (Scan SKU)' inserted")})
      << Row(AR, ColumnAbsent(AR, "AUTOSHIPAREA"),
             {AddColumnChange(AR, "AUTOSHIPAREA", "SMALLINT DEFAULT 0 NOT NULL", "AREAS.AUTOSHIPAREA field created.")})
      << IndexRow("DELIVERYHEADER", "IX_DELIVERYHEADER_2", "DELIVERYHEADER.IX_DELIVERYHEADER_2 index created (POID)");
    // One row per column, so each constraint is lifted and logged by itself. The lambdas capture
    // the bare pointer; that holds because it points at a string literal, which lives as long as
    // the program. A pointer into a temporary string would dangle by the time the probe is called.
    for (const char *c : {"TRANUID", "JOBMETHOD", "ORDERLINEID"})
        r << Row("HULINEJOBHISTORY", [c](TCSchemaUpgrade &u) {
                 // True only for a column that exists and still refuses null. After the change the
                 // column allows null, so the row is not due again.
                 return ColumnExists(u.Query(), "HULINEJOBHISTORY", c) && !ColumnAllowsNull(u.Query(), "HULINEJOBHISTORY", c);
             },
                 {CodeChange([c](TCSchemaUpgrade &u) { SetColumnAllowsNull(u.Query(), "HULINEJOBHISTORY", c, true); u.Query().Close(); },
                             QStringLiteral("HULINEJOBHISTORY.%1 changed to nullable field").arg(QLatin1String(c)))});
    // Where a trigger replaces an older one below, the row drops the old version before making the
    // new, so the two do not both fire on one statement. ORDERHEADER_BU1 is handled that way after
    // ORDERHEADER_BU0. The probe asks for the new trigger, not the old: if the run stops between
    // drop and create, the new one is still absent and the next run finishes the work. The bin
    // columns of TOUCHSCREENSETTINGS come before the constraints made for them.
    r << AddColumnSimple(HU, "LASTMOVEDATE", "TIMESTAMP", FieldCreated)
      << AddColumnSimple(HA, "LASTMOVEDATE", "TIMESTAMP", FieldCreated)
      << Row(HU, [](TCSchemaUpgrade &u) {
             // Two cases make the row due: the current trigger is missing, or HUHEADER_BU1 is
             // still there, be it from an old database or from the retired script run a few rows
             // earlier. Asking only for the missing trigger would leave HUHEADER_BU1 firing beside
             // HUHEADER_BU. The trigger goes before its function because PostgreSQL refuses to
             // drop a function that a trigger still depends on.
             return !TriggerExists(u.Query(), "HUHEADER_BU") || TriggerExists(u.Query(), "HUHEADER_BU1");
         },
             {DropTriggerIfThere("HUHEADER_BU1", HU, "HUHEADER.HUHEADER_BU1 trigger dropped"),
              CodeChange([](TCSchemaUpgrade &u) { RunSQL(u.Query(), "DROP FUNCTION IF EXISTS HUHEADER_BU1_RULES()"); u.Query().Close(); }, {}, false),
              Make(K::Trigger, "HUHEADER_BU", "HUHEADER.HUHEADER_BU2 trigger created")})
      << CreateTableWith(TS, "Table TOUCHSCREENSETTINGS created", {})
      // Nullable and without the default 0, so the bin key holds on a filled table.
      << AddColumnSimple(TS, "SORTINGHUAGELIMIT", "DOUBLE PRECISION DEFAULT 60", FieldCreated)
      << AddColumnSimple(TS, "PACKINGORDERAGELIMIT", "DOUBLE PRECISION DEFAULT 60", FieldCreated)
      << Row(TS, ColumnAbsent(TS, "DEFAULTCHECKEDBINID"),
             {AddColumnChange(TS, "DEFAULTCHECKEDBINID", "INTEGER", FieldMemo(TS, "DEFAULTCHECKEDBINID", FieldCreated)),
              Make(K::Constraint, "FK_TOUCHSCREENSETTINGS_9")})
      << Row(TS, ColumnAbsent(TS, "DEFAULTERRORBINID"),
             {AddColumnChange(TS, "DEFAULTERRORBINID", "INTEGER", FieldMemo(TS, "DEFAULTERRORBINID", FieldCreated)),
              Make(K::Constraint, "FK_TOUCHSCREENSETTINGS_10")})
      << AddColumnSimple("LABELTEMPLATES", "FORMDATA", "VARCHAR(30000)", FieldCreated)
      << EachColumn(OH, {"REFERENCE1", "REFERENCE2", "REFERENCE3"}, "VARCHAR(30)", FieldCreated)
      << EachColumn("PRODUCTMASTER", {"PRODUCTLENGTH", "PRODUCTWIDTH", "PRODUCTHEIGHT"}, "DOUBLE PRECISION", FieldCreated)
      << EachColumn("COURIER_REGION_SERVICELEVELS", {"LENGTH", "WIDTH", "HEIGHT", "CUBE"}, "DOUBLE PRECISION", FieldCreated)
      << Row(HU, TriggerAbsent("HUHEADER_AU_SERVICELEVEL"),
             {CodeChange([](TCSchemaUpgrade &u) {
                  // Asks for HUHEADER_AU0 first and HUHEADER_AU1 second, and stops at the first
                  // one found, so one run drops one of them at most. With neither present the
                  // change does nothing and logs nothing, and the row goes straight on to make
                  // HUHEADER_AU_SERVICELEVEL.
                  for (const char *t : {"HUHEADER_AU0", "HUHEADER_AU1"})
                      if (TriggerExists(u.Query(), t)) {
                          RunSQL(u.Query(), QStringLiteral("DROP TRIGGER %1 ON HUHEADER").arg(QLatin1String(t)));
                          u.Query().Close();
                          // Commits the drop before logging it, in the same order as the shared
                          // drop helper.
                          u.CommitAndRestart(true);
                          u.LogLine(QStringLiteral("Trigger %1 dropped").arg(QLatin1String(t)));
                          break;
                      }
              }, {}, false),
              Make(K::Trigger, "HUHEADER_AU_SERVICELEVEL", "Trigger HUHEADER.HUHEADER_AU2 created")})
      << AddColumnSimple(OH, "EXPORTID_AMT", "SMALLINT DEFAULT 0 NOT NULL", FieldCreated)
      << AddColumnSimple("SHIPMENTS", "EXPORTID_AMT", "SMALLINT DEFAULT 0 NOT NULL", FieldCreated)
      << Row("DELIVERYHEADER", ColumnAbsent("DELIVERYHEADER", "EXPORTID_START"),
             {AddColumnChange("DELIVERYHEADER", "EXPORTID_START", "INTEGER DEFAULT 0 NOT NULL", {}),
              Make(K::Index, "IX_DELIVERYHEADER_3", "DELIVERYHEADER.EXPORTID_START field created")})
      << Row("DELIVERYHEADER", TriggerAbsent("DELIVERYHEADER_BI"),
             {Make(K::Trigger, "DELIVERYHEADER_BI", "Trigger DELIVERYHEADER_BI_1 created")})
      << Row("DELIVERYHEADER", TriggerAbsent("DELIVERYHEADER_BU"),
             {Make(K::Trigger, "DELIVERYHEADER_BU", "Trigger DELIVERYHEADER_BU created")})
      << Row(OH, ColumnAbsent(OH, "EXPORTID_START"),
             {AddColumnChange(OH, "EXPORTID_START", "INTEGER DEFAULT 0 NOT NULL", {}),
              Make(K::Index, "IX_ORDERHEADER_8", "ORDERHEADER.EXPORTID_START field created")})
      << AddColumnSimple(OH, "WIPDATE", "TIMESTAMP", FieldCreated)
      << Row(OH, TriggerAbsent("ORDERHEADER_BI"), {Make(K::Trigger, "ORDERHEADER_BI", "Trigger ORDERHEADER_BI_1 created")})
      << Row(OH, TriggerPresent("TR_ORDERHEADER_PP"),
             {SqlChange("DROP TRIGGER TR_ORDERHEADER_PP ON ORDERHEADER", "Trigger TR_ORDERHEADER_PP dropped")})
      << Row(OH, TriggerAbsent("ORDERHEADER_BU1"),
             {DropTriggerIfThere("ORDERHEADER_BU0", OH, "Trigger ORDERHEADER_BU0 dropped"),
              Make(K::Trigger, "ORDERHEADER_BU1", "Trigger ORDERHEADER_BU1 created")})
      << Row("SHIPMENTS", TriggerAbsent("SHIPMENTS_BD0"), {Make(K::Trigger, "SHIPMENTS_BD0", "Trigger SHIPMENTS_BD0 created")});
    return r;
}

// Returns the second half of the step, meant to run after the first: IX_PRODUCTAREAS_1 needs the
// table created there. Inside the list the same care applies. The TMPCLIENTID and QTYRB columns
// stand alone, but DUCOUNTERRORDATA comes before DUCOUNTERRORDATALINE, and the sequences for the
// count and cost price tables come before those tables.
QList<TUpgradeRow> UpgradeStep3IndexesKeysAndDUCounts()
{
    const QString OH = "ORDERHEADER", HU = "HUHEADER", HA = "HUARCHIVE", SA = "STOCKADJUSTMENTS";
    // Pairs of table and index, each turned into a row of its own, so a database lacking one index
    // gets just that one. The names are identifiers and are used exactly as written,
    // IX_PROUDCTBARCODES_1 included; respelling one here alone would make the row look for a
    // different index. An index name need not follow its table either: IX_HULINE_2 is paired with
    // HULINE_SS.
    const std::pair<const char *, const char *> indexes[] = {
        {"PRODUCTBARCODES", "IX_PROUDCTBARCODES_1"}, {"FILETYPESETTINGS", "IX_FILETYPESETTINGS_1"},
        {"LOCATIONS", "IX_LOCATIONS_3"}, {"ORDERTYPES", "IX_ORDERTYPES_1"}, {"CHECKINGMETHODS", "IX_CHECKINGMETHODS_1"},
        {"SERVICELEVELS", "IX_SERVICELEVELS_1"}, {"ORDERHEADER", "IX_ORDERHEADER_9"}, {"ORDERHEADER", "IX_ORDERHEADER_10"},
        {"STOCKADJUSTMENTS", "IX_STOCKADJUSTMENTS_8"}, {"POHEADER", "IX_POHEADER_3"}, {"HUARCHIVE", "IX_HUARCHIVE_1"},
        {"LOCATIONTYPES", "IX_LOCATIONTYPES_1"}, {"COURIERS", "IX_COURIERS_1"}, {"LABELTEMPLATES", "IX_LABELTEMPLATES_1"},
        {"TRANSFERHEADER", "IX_TRANSFERHEADER_1"}, {"TRANSFERLINE", "IX_TRANSFERLINE_1"}, {"ORDERLINE", "IX_ORDERLINE_4"},
        {"ORDERLINE", "IX_ORDERLINE_5"}, {"PRODUCTAREAS", "IX_PRODUCTAREAS_1"}, {"COURIERS", "IX_COURIERS_2"},
        {"ORDERHEADER", "IX_ORDERHEADER_11"}, {"HULINE_SS", "IX_HULINE_2"}};
    QList<TUpgradeRow> r;
    for (const auto &[table, index] : indexes)
        r << IndexRow(table, index, QStringLiteral("%1.%2 index inserted").arg(QLatin1String(table), QLatin1String(index)));
    // Columns given a default with NOT NULL hold a value in old rows at once, for example 0 in
    // INTFILES.EXPORTID or frxDUConfirmNote in CLIENTS. Columns without one, such as
    // BINS.SINGLEHUONLY and the parent order ids, are null in old rows, so code reading them has
    // to expect null as well as a number.
    r << AddColumnSimple("ORDERLINE", "PARENTORDERLINEID", "INTEGER", FieldCreated)
      << AddColumnSimple(OH, "PARENTORDERID", "INTEGER", FieldCreated)
      << AddColumnSimple("BINS", "SINGLEHUONLY", "SMALLINT", FieldCreated)
      << AddColumnSimple("POHEADER", "EXPORTID_MANUALCLOSE", "INTEGER DEFAULT 0 NOT NULL", FieldCreated)
      << AddColumnSimple("INTFILES", "EXPORTID", "INTEGER DEFAULT 0 NOT NULL", FieldCreated)
      << Row("INTFILES", TriggerAbsent("INTFILES_BI"), {Make(K::Trigger, "INTFILES_BI", "Trigger INTFILES_BI_1 created")})
      << IndexRow("HUHEADER_SS", "IX_HUHEADER_SS_2", "HUHEADER_SS.IX_HUHEADER_SS_2 index created (HUNO)")
      << AddColumnSimple("CLIENTS", "DUCONFIRMNOTE_COMPONENTNAME", "VARCHAR(30) DEFAULT 'frxDUConfirmNote' NOT NULL",
                         FieldCreated)
      << CreateTableWith("REPORTBUILDER", "Table REPORTBUILDER created",
                         {{K::Sequence, "GEN_REPORTBUILDER_ID", {}}, {K::Trigger, "REPORTBUILDER_BI", {}}})
      << EachColumn("INTFILES", {"STATUSID_3", "STATUSID_4", "STATUSID_5"}, "INTEGER DEFAULT 0 NOT NULL", FieldCreated)
      << AddColumnSimple("FILETYPES", "WSENABLED", "SMALLINT DEFAULT 0 NOT NULL", FieldCreated)
      << AddColumnSimple("FILETYPESETTINGS", "PARAMETERS", "VARCHAR(200)", FieldCreated)
      << AddColumnSimple("ASNHEADER", "REFERENCEDATE", "TIMESTAMP", FieldCreated)
      << AddColumnSimple("ASNHUHEADER", "REF1", "VARCHAR(50)", FieldCreated)
      << AddColumnSimple("INTAKELINE", "REF1", "VARCHAR(50)", FieldCreated)
      << IndexRow(SA, "IX_STOCKADJUSTMENTS_9", "STOCKADJUSTMENTS.IX_STOCKADJUSTMENTS_9 index inserted");
    for (const char *i : {"IX_ITEMS_1", "IX_ITEMS_2", "IX_ITEMS_3", "IX_ITEMS_4"})
        r << IndexRow("ITEMS", i, QStringLiteral("ITEMS.%1 index inserted").arg(QLatin1String(i)));
    // In the FAULTCODES row only the last change has a memo, so the log says the table is created
    // after sequence, table, index and trigger are all done. The statuses 1480 and 1490 hang on
    // the absence of ORDERHEADER.MODEID: a database that already has this column gets neither from
    // here. The two system keys are inserted only while no row of that name exists, so a value a
    // site has entered stays.
    r << Resized("LABELTEMPLATES", "TEMPLATETYPE", 15, 30, "LABELTEMPLATES.TEMPLATETYPE field resized")
      << Row({}, TableAbsent("FAULTCODES"),
             {Make(K::Sequence, "GEN_FAULTCODEID"), Make(K::Table, "FAULTCODES"), Make(K::Index, "UQ_FAULTCODES_1"),
              Make(K::Trigger, "FAULTCODES_BI0", "FAULTCODES table created")})
      << AddColumnSimple(HU, "EXPORTID_PP", "INTEGER DEFAULT 0 NOT NULL", FieldInserted)
      << AddColumnSimple(HA, "EXPORTID_PP", "INTEGER DEFAULT 0 NOT NULL", FieldInserted)
      << AddColumnSimple(OH, "ALLOCATIONRESULT", "VARCHAR(500)", FieldCreated)
      << Row("TRANSFERHEADER",
             [](TCSchemaUpgrade &u) {
                 // The type comes back under PostgreSQL's internal name, where integer is int4 and
                 // smallint is int2. An int2 column makes the row due; after the rebuild the type
                 // reads int4 and the row is passed over. An empty answer gives no column to
                 // convert, so the row does not run then. The answer is held in a string of its
                 // own before the query is closed.
                 const QString type = GetColumnType(u.Query(), "TRANSFERHEADER", "EXPORTID");
                 u.Query().Close();
                 return !type.isEmpty() && type != QLatin1String("int4");
             },
             // One transaction, so a failure leaves no helper column; the files' default
             // and NOT NULL come back once every value is there.
             {CodeChange([](TCSchemaUpgrade &u) {
                  // Rebuilds the column in a fixed order: a value of 7 is copied to EXPORTID_TMP,
                  // the old column is dropped, and the helper takes over its name with the 7 still
                  // in it. Copying has to come before the drop or the values are lost. Dropping
                  // the column takes its default and NOT NULL with it, so the default is set again
                  // here. Nulls are copied as nulls, and the changes that follow turn them into 0
                  // before NOT NULL is set.
                  for (const char *sql : {"ALTER TABLE TRANSFERHEADER ADD COLUMN EXPORTID_TMP INTEGER",
                                          "UPDATE TRANSFERHEADER SET EXPORTID_TMP = EXPORTID",
                                          "ALTER TABLE TRANSFERHEADER DROP COLUMN EXPORTID",
                                          "ALTER TABLE TRANSFERHEADER RENAME COLUMN EXPORTID_TMP TO EXPORTID",
                                          "ALTER TABLE TRANSFERHEADER ALTER COLUMN EXPORTID SET DEFAULT 0"}) {
                      RunSQL(u.Query(), QLatin1String(sql));
                      // Closes the shared query after each statement so the next one can use it.
                      u.Query().Close();
                  }
              }, {}, false),
              FillNull("TRANSFERHEADER", "EXPORTID", "0"), NotNull("TRANSFERHEADER", "EXPORTID", false),
              CodeChange({}, "TRANSFERHEADER.EXPORTID field type changed from smallint to integer")})
      << EachColumn(SA, {"ADJNOTE1", "ADJNOTE2", "ADJNOTE3"}, "VARCHAR(100)", FieldCreated)
      << AddColumnSimple(OH, "CONFIRMFROMDATE", "TIMESTAMP", FieldCreated)
      << Row(OH, ColumnAbsent(OH, "MODEID"),
             {AddColumnChange(OH, "MODEID", "INTEGER", FieldMemo(OH, "MODEID", FieldCreated)),
              StatusChange(1480, "Blocked", "Orders", {}, "ST_OM_BLOCKED", "STATUS.ST_OM_BLOCKED new status inserted"),
              StatusChange(1490, "Unblocked", "Orders", {}, "ST_OM_UNBLOCKED", "STATUS.ST_OM_UNBLOCKED new status inserted")})
      << AddColumnSimple("PRODUCTMASTER", "BLOCKED", "SMALLINT DEFAULT 0 NOT NULL", FieldCreated)
      << SystemKeyRow("UNBLOCKED_DESPATCH_AREA", "General", QString(), QString(), "UNBLOCKED_DESPATCH_AREA systemkey added")
      << SystemKeyRow("PREVENT_ALLOC_MODE", "General", QString(), QString(), "PREVENT_ALLOC_MODE systemkey added")
      << AddColumnSimple("CONNECTIONS", "PID", "INTEGER DEFAULT 0 NOT NULL", FieldCreated)
      << AddColumnSimple("SHIPMENTS", "EXPORTID_ORD", "SMALLINT DEFAULT 0 NOT NULL", FieldCreated)
      << Row("ALLOCATIONRULES", ColumnAbsent("ALLOCATIONRULES", "ALLOCATETYPEID"),
             {AddColumnChange("ALLOCATIONRULES", "ALLOCATETYPEID", "INTEGER", {}),
              Make(K::Constraint, "FK_ALLOCATIONRULES_1", "ALLOCATIONRULES.ALLOCATETYPEID field created")})
      << AddColumnSimple("KANBANCARDS", "LINESIDECODE", "VARCHAR(4)", FieldCreated)
      << BinListResize("BINS", "RPLSOURCEAREANOLIST") << BinListResize("BINS", "RPLSOURCEAREAIDLIST")
      << BinListResize("BINS_HISTORY", "RPLSOURCEAREANOLIST") << BinListResize("BINS_HISTORY", "RPLSOURCEAREAIDLIST")
      << Resized("BINS", "BINCOLUMN", 3, 5, "BINS.BINCOLUMN field resized to 5")
      << Resized("BINS", "BINHEIGHT", 3, 30, "BINS.BINHEIGHT field resized to 30")
      << Resized("BINS_HISTORY", "BINCOLUMN", 3, 5, "BINS_HISTORY.BINCOLUMN field resized to 5")
      << Resized("BINS_HISTORY", "BINHEIGHT", 3, 30, "BINS_HISTORY.BINHEIGHT field resized to 30")
      << Row("BINS", ColumnAbsent("BINS", "QUARANTINE"),
             {AddColumnChange("BINS", "QUARANTINE", "SMALLINT", "BINS.MODEID QUARANTINE created")})
      << Row("BINS_HISTORY", ConstraintAbsent("PK_BINS_HISTORY"), {Make(K::Constraint, "PK_BINS_HISTORY")})
      << KeyRetrofit("FUNCTION_DURATIONS", "LOGID", "GEN_FUNCTION_DURATIONS_ID", "FUNCTION_DURATIONS_BI",
                     "PK_FUNCTION_DURATIONS",
                     {"FUNCTION_DURATIONS.LOGID created", "GEN_FUNCTION_DURATIONS_ID sequence created",
                      "FUNCTION_DURATIONS_BI trigger created", "FUNCTION_DURATIONS.LOGID set as the primary key"})
      << Row("INTFILEHISTORY", ConstraintAbsent("PK_INTFILEHISTORY"),
             {Make(K::Constraint, "PK_INTFILEHISTORY", "INTFILEHISTORY.INTFILEHISTORYID set as the primary key")})
      << KeyRetrofit("RATIOS_ITEMS", "ID", "GEN_RATIOS_ITEMS_ID", "RATIOS_ITEMS_BI", "PK_RATIOS_ITEMS",
                     {"RATIOS_ITEMS.ID created", "GEN_RATIOS_ITEMS_ID sequence created", "Trigger RATIOS_ITEMS_BI created",
                      "RATIOS_ITEMS.ID set as the primary key"})
      << KeyRetrofit("SERVERSTATUS", "ID", "GEN_SERVERSTATUS_ID", "SERVERSTATUS_BI", "PK_SERVERSTATUS",
                     {"SERVERSTATUS.ID created", "GEN_SERVERSTATUS_ID sequence created", "SERVERSTATUS_BI Trigger created",
                      "SERVERSTATUS.ID set as the primary key"})
      // Filled from its sequence before NOT NULL and the key, as the other retrofits do.
      << KeyRetrofit("TMP_INVENTORYRECON", "ID", "GEN_TMP_INVENTORYRECON_ID", "TMP_INVENTORYRECON_BI",
                     "PK_TMP_INVENTORYRECON",
                     {"TMP_INVENTORYRECON.ID created", "GEN_TMP_INVENTORYRECON_ID sequence created",
                      "TMP_INVENTORYRECON_BI trigger created", {}})
      << KeyRetrofit("WORKSTATION_SETUP", "ID", "GEN_WORKSTATION_SETUP_ID", "WORKSTATION_SETUP_BI", "PK_WORKSTATION_SETUP",
                     {"WORKSTATION_SETUP.ID created", "GEN_WORKSTATION_SETUP_ID sequence created",
                      "WORKSTATION_SETUP_BI trigger created", "WORKSTATION_SETUP.ID set as the primary key"})
      << Resized(OH, "DESTNO", 10, 20, "ORDERHEADER.DESTNO field resized to 20")
      << SequenceRow("GEN_DUCOUNTERRORDATA_ID", "GEN_DUCOUNTERRORDATA_ID sequence created")
      << CreateTableWith("DUCOUNTERRORDATA", "DUCOUNTERRORDATA table created",
                         {{K::Constraint, "PK_DUCOUNTERRORDATA", "DUCOUNTERRORDATA.PK_DUCOUNTERRORDATA primary key created"},
                          {K::Constraint, "FK_DUCOUNTERRORDATA_1", "DUCOUNTERRORDATA.FK_DUCOUNTERRORDATA_1 foreign key created"},
                          {K::Constraint, "FK_DUCOUNTERRORDATA_2", "DUCOUNTERRORDATA.FK_DUCOUNTERRORDATA_2 foreign key created"},
                          {K::Constraint, "FK_DUCOUNTERRORDATA_3", "DUCOUNTERRORDATA.FK_DUCOUNTERRORDATA_3 foreign key created"}})
      << AddColumnSimple("SHIPMENTS", "TMPCLIENTID", "INTEGER", FieldCreated)
      << AddColumnSimple("ORDERLINE", "QTYRB", "INTEGER DEFAULT 0 NOT NULL", FieldCreated);
    // Three tables times three columns give nine rows, from HUHEADER.NOTE1 to
    // STOCKADJUSTMENTS.NOTE3, all with a length of 100. Each column has its own row, so a database
    // where some are already wide enough is handled column by column.
    for (const QString &t : {HU, HA, SA})
        for (const char *c : {"NOTE1", "NOTE2", "NOTE3"})
            r << ResizeRow(t, QLatin1String(c), 100);
    // REQUIREWEIGHTANDDIMS has the default 1, so locations and orders already there start with the
    // requirement on, unlike the other flags of this list, which start at 0 or null.
    // SERIALTEMPLATEREGEX starts as a pattern that matches any text. The primary key of
    // TMP_GENERATE_ALLOCORDER goes only when the database has it and the schema catalogue does
    // not; without the second test, a catalogue that holds the key and this row would work against
    // each other.
    r << SequenceRow("GEN_HISTORICALCOSTPRICES_ID", "GEN_HISTORICALCOSTPRICES_ID sequence created")
      << CreateTableWith("HISTORICALCOSTPRICES", "Table HISTORICALCOSTPRICES created",
                         {{K::Trigger, "HISTORICALCOSTPRICES_BI", "Trigger HISTORICALCOSTPRICES.HISTORICALCOSTPRICES_BI created"}})
      << CreateTableWith("DUCOUNTERRORDATALINE", "DUCOUNTERRORDATALINE table created",
                         {{K::Constraint, "FK_DUCOUNTERRORDATALINE_1",
                           "DUCOUNTERRORDATALINE.FK_DUCOUNTERRORDATALINE_1 foreign key created"},
                          {K::Constraint, "FK_DUCOUNTERRORDATALINE_2",
                           "DUCOUNTERRORDATALINE.FK_DUCOUNTERRORDATALINE_2 foreign key created"}})
      << AddColumnSimple("LOCATIONS", "REQUIREWEIGHTANDDIMS", "SMALLINT DEFAULT 1 NOT NULL", FieldCreated)
      << AddColumnSimple(OH, "REQUIREWEIGHTANDDIMS", "SMALLINT DEFAULT 1 NOT NULL", FieldCreated)
      << AddColumnSimple("PRODUCTMASTER", "SERIALTEMPLATEREGEX", "VARCHAR(512) DEFAULT '.*'", FieldInserted)
      << Row("TMP_GENERATE_ALLOCORDER",
             [](TCSchemaUpgrade &u) {
                 // Only while the files do not hold that key themselves.
                 return ConstraintExists(u.Query(), "PK_TMP_GENERATE_ALLOCORDER") &&
                        !u.Catalogue().Find(K::Constraint, "PK_TMP_GENERATE_ALLOCORDER");
             },
             {SqlChange("ALTER TABLE TMP_GENERATE_ALLOCORDER DROP CONSTRAINT PK_TMP_GENERATE_ALLOCORDER",
                        "TMP_GENERATE_ALLOCORDER.TMPID dropped as the primary key")})
      << SystemKeyRow("EXTERNAL_INTFILES_BLOB_STORAGE", "Client", "False", "Store IntFile Data externally",
                      "SYSTEMKEYS entry EXTERNAL_INTFILES_BLOB_STORAGE created")
      << SystemKeyRow("EXTERNAL_INTFILES_BLOB_PATH", "Client", "", "Path for storing IntFile Data",
                      "SYSTEMKEYS entry EXTERNAL_INTFILES_BLOB_PATH created");
    return r;
}
