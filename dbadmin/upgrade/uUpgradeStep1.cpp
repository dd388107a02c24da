/*
 * Builds the ordered list of rows that carries an existing database through the order, movement,
 * courier, tracking, quality-hold and export changes. Each row pairs a probe with the changes to
 * make when the probe says they are needed, so a database that already has a column, table or seed
 * is left as it is there. Plain changes are SQL text or objects made by name; fills that need
 * loops, progress or several commits are functions run as code changes. Those functions share the
 * run's single query through u.Query(), so a result must be read out or closed before the next
 * statement. The order of the rows matters, because later ones read, copy or drop columns that
 * earlier ones filled.
 */
#include "dbadmin/upgrade/uUpgradeStep1.h"

#include "core/business/uTrackingNumbers.h"
#include "core/db/uDatabasePG.h"
#include "core/db/uSchemaProbes.h"
#include "dbadmin/upgrade/uUpgradeRows.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QApplication>
#include <QLocale>

namespace {

using K = TSchemaObjectKind;

// The table name given to Row is empty, so TablePresent alone decides whether the row runs. The
// DROP has no CASCADE: PostgreSQL refuses it while a foreign key of another table still points
// here, so a referencing table needs its row before the one it refers to.
TUpgradeRow DropTableRow(const QString &table, const QString &memo)
{
    return Row({}, TablePresent(table), {SqlChange(QStringLiteral("DROP TABLE %1").arg(table), memo)});
}

// The column added NOT NULL and filled for the rows there are.
QList<TUpgradeChange> AddFilled(const QString &table, const QString &column, const QString &type,
                                const QString &suffix, const QString &value, const QString &fillMemo)
{
    // The order is fixed: a filled table first takes the column accepting NULL, the UPDATE then
    // gives the existing rows a value, and NotNull can succeed only after that. The UPDATE needs
    // no WHERE because the column is new. The value is pasted in as SQL text, not bound, so a
    // string would have to bring its own quotes. For TASKS.ALLOCATETYPEID with "0" the middle
    // change reads UPDATE TASKS SET ALLOCATETYPEID = 0.
    return {AddColumnChange(table, column, type, FieldMemo(table, column, suffix)),
            SqlChange(QStringLiteral("UPDATE %1 SET %2 = %3").arg(table, column, value), fillMemo), NotNull(table, column)};
}

// Returns the trimmed KEY_VALUE of one SYSTEMKEYS row. The found flag tells a missing key from a
// blank one: both return an empty string, but a blank value still sets found to true. The query
// passed in is closed on return, so any result the caller had open on it is lost.
QString SystemKeyValue(TPgQuery &query, const QString &name, bool &found)
{
    RunSQL(query, QStringLiteral("SELECT KEY_VALUE FROM SYSTEMKEYS WHERE KEY_NAME = :N"), {{QStringLiteral("N"), name}});
    // IsEmpty is asked only of an active query, and the field is read only when there is a row.
    found = query.Active() && !query.IsEmpty();
    const QString value = found ? query.Fields(0).AsString().trimmed() : QString();
    query.Close();
    return value;
}

// The order of each movement from its order line. The updates are set-based; the
// memo still reports the movements one by one in key order.
void FillMovementOrders(TCSchemaUpgrade &u)
{
    // Runs once, right after MOVEMENTS.ORDERID is added, and does its own commit at the end.
    u.LogLine(QStringLiteral("Updating movement records..."));
    // The report needs a query of its own, since u.Query() runs the two updates while this result
    // is still to be walked. It shares the connection, so it belongs to the same transaction.
    TPgQuery read(u.Query().Connection(), nullptr);
    // Opened before the updates so that it lists the order line ids as they were. After them the
    // rows holding 0 would be NULL and would fall out of the WHERE. The LEFT JOIN keeps movements
    // whose order line no longer exists, with a NULL order, so that they can be reported.
    RunSQL(read, QStringLiteral("SELECT m.TRANID, m.ORDERLINEID, l.ORDERID FROM MOVEMENTS m "
                                "LEFT JOIN ORDERLINE l ON l.ORDERLINEID = m.ORDERLINEID "
                                "WHERE m.ORDERLINEID IS NOT NULL ORDER BY m.TRANID"));
    // A movement without a matching order line is not touched and keeps its NULL order; the loop
    // below names it in the log.
    RunSQL(u.Query(), QStringLiteral("UPDATE MOVEMENTS m SET ORDERID = l.ORDERID FROM ORDERLINE l "
                                     "WHERE l.ORDERLINEID = m.ORDERLINEID AND m.ORDERLINEID <> 0"));
    // Zero is treated as "no order line" and becomes NULL, the same as a movement that never had
    // one.
    RunSQL(u.Query(), QStringLiteral("UPDATE MOVEMENTS SET ORDERLINEID = NULL WHERE ORDERLINEID = 0"));
    u.Query().Close();
    const QLocale english(QLocale::English);
    int count = 0;
    // This loop changes no data; it only writes the log. A movement is reported when it had a real
    // order line id, not 0, but no order was found through it.
    for (read.First(); !read.Eof(); read.Next()) {
        if (read.Fields(1).AsInteger() != 0 && read.Fields(2).IsNull())
            u.LogLine(QStringLiteral("Could not update tranid ") + read.Fields(0).AsString());
        // The count covers the rows read, including those with 0 and those reported as not
        // updated. With 120000 rows the log gets "50,000 records updated..." and "100,000 records
        // updated...", then the total as 120000 without separators, since the last line does not
        // use the locale.
        if (++count % 50000 == 0) {
            u.LogLine(english.toString(count) + QStringLiteral(" records updated..."));
            QApplication::processEvents();
        }
    }
    read.Close();
    u.LogLine(QStringLiteral("Updated %1 movement records").arg(count));
    u.CommitAndRestart(true);
}

// Orders and shipments name their courier by id. A name that matches no courier
// keeps its column, so nothing is lost; a later run tries again.
void ConvertCourierNames(TCSchemaUpgrade &u, const QString &table, const QString &foreignKey)
{
    // Each stage tests for its own result, so the function can be called again on a half-converted
    // table. It is reached from the row that creates COURIERS and again from
    // UpgradeCouriersAfterSeeds. COURIERS must exist, because the statements below join to it.
    TPgQuery &q = u.Query();
    if (!ColumnExists(q, table, QStringLiteral("COURIERID"))) {
        AddStepColumn(u, table, QStringLiteral("COURIERID"), QStringLiteral("INTEGER"));
        u.CommitAndRestart(true);
    }
    // Without the name column there is nothing left to convert. On a table that never had it, the
    // call ends with COURIERID added but without the foreign key.
    if (!ColumnExists(q, table, QStringLiteral("COURIERNAME"))) {
        q.Close();
        return;
    }
    // Names are compared exactly, so a difference in case or a stray space leaves the row
    // unmatched. Blank and NULL names are passed over and leave COURIERID as it is. An order with
    // COURIERNAME 'SUN' gets id 1 where that is the id of the courier named SUN.
    RunSQL(q, QStringLiteral("UPDATE %1 t SET COURIERID = c.COURIERID FROM COURIERS c "
                             "WHERE c.COURIERNAME = t.COURIERNAME AND coalesce(t.COURIERNAME, '') <> ''")
                  .arg(table));
    u.CommitAndRestart(true);
    // The foreign key comes after the fill: PostgreSQL checks the rows already there when it adds
    // the constraint. The ids written above come from COURIERS and the unmatched rows of a new
    // column hold NULL, which a foreign key accepts.
    if (!ConstraintExists(q, foreignKey)) {
        RunSQL(q, QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT %2 FOREIGN KEY (COURIERID) REFERENCES COURIERS (COURIERID)")
                      .arg(table, foreignKey));
        u.CommitAndRestart(true);
    }
    // Collects each non-blank name that no courier has, once and in order. Blank names are not
    // counted as a loss and do not stop the column from being dropped.
    RunSQL(q, QStringLiteral("SELECT DISTINCT t.COURIERNAME FROM %1 t WHERE coalesce(t.COURIERNAME, '') <> '' "
                             "AND NOT EXISTS (SELECT 1 FROM COURIERS c WHERE c.COURIERNAME = t.COURIERNAME) ORDER BY 1")
                  .arg(table));
    // The names are copied out first because q is the run's shared query and has to be closed
    // before other work uses it.
    QStringList unmatched;
    for (q.First(); !q.Eof(); q.Next())
        unmatched << q.Fields(0).AsString();
    q.Close();
    // One unmatched name is enough to keep the whole column. The ids filled so far are already
    // committed, and the column's presence is what makes UpgradeCouriersAfterSeeds try again once
    // the courier has been added.
    if (!unmatched.isEmpty()) {
        // Both values go into a single arg() call, so a courier name that happens to contain "%1"
        // is not taken for a placeholder.
        u.LogLine(QStringLiteral("%1.COURIERNAME kept: no courier named %2").arg(table, unmatched.join(QStringLiteral(", "))));
        return;
    }
    // Reached only when each non-blank name has its courier, so the names can still be read
    // through COURIERID.
    RunSQL(q, QStringLiteral("ALTER TABLE %1 DROP COLUMN COURIERNAME").arg(table));
    q.Close();
    u.CommitAndRestart(true);
    u.LogLine(table + QStringLiteral(" table updated with FK CourierID"));
}

// Adds the two starting couriers and then lifts the id sequence past them. The lift happens only
// if the highest id is above the last one drawn, so the sequence never moves back. For a sequence
// starting at 1 and not yet used, last_value is 1 and is_called is false, which counts as 0; with
// couriers 1 and 2 in place, 2 > 0 sets it to 2 and the next courier gets 3. With no couriers max
// is NULL, the comparison yields no row and the sequence stays as it was.
void SeedCouriers(TCSchemaUpgrade &u)
{
    // The insert names BINS in a subquery, so without that table the statement itself would fail;
    // its WHERE EXISTS guards only against a missing bin.
    if (!TableExists(u.Query(), QStringLiteral("BINS")))
        return;
    // The seeds name their bins; a site without those bins gets no seeded couriers.
    const QString sql = QStringLiteral(
        "INSERT INTO COURIERS (COURIERID, COURIERNAME, COURIERDESC, BINID, REQUIREDWEIGHT, REQUIREDDIM, REQUIREDHUB, "
        "CREATETRACKINGNO, CREATEUID, CREATEDATE) SELECT :ID, :NAME, :DESC, :BIN, :W, :D, :H, :T, :UID, now() "
        "WHERE EXISTS (SELECT 1 FROM BINS WHERE BINID = :BIN::int) "
        "AND NOT EXISTS (SELECT 1 FROM COURIERS WHERE COURIERID = :ID::int)");
    // Shared flag values for the two seeds: SUN has its four flags set to 1, while an invalid
    // QVariant binds NULL for OTHER.
    const QVariant one(1);
    const QVariant none;
    RunSQL(u.Query(), sql,
           {{"ID", 1}, {"NAME", "SUN"}, {"DESC", "Sun Couriers"}, {"BIN", 17623}, {"W", one}, {"D", one}, {"H", one},
            {"T", one}, {"UID", u.UserID()}});
    u.CommitAndRestart(true);
    // The second courier depends on its own bin, so a site with only one of the two bins gets only
    // the courier that belongs to it.
    RunSQL(u.Query(), sql,
           {{"ID", 2}, {"NAME", "OTHER"}, {"DESC", "Other Courier"}, {"BIN", 17624}, {"W", none}, {"D", none},
            {"H", none}, {"T", none}, {"UID", u.UserID()}});
    u.Query().Close();
    // The keys above were given, not drawn: the next courier takes the one after them.
    RunSQL(u.Query(), QStringLiteral("SELECT setval('gen_couriers_id', m) FROM (SELECT max(COURIERID) AS m FROM COURIERS) t "
                                     "WHERE m > (SELECT CASE WHEN is_called THEN last_value ELSE last_value - 1 END "
                                     "FROM gen_couriers_id)"));
    u.Query().Close();
    u.CommitAndRestart(true);
}

// Despatched orders get their courier reference under the site's prefix.
void FillCourierReferences(TCSchemaUpgrade &u)
{
    // A site without the SUN_PREFIX key leaves here: its despatched orders keep a NULL reference
    // and nothing is logged.
    bool found = false;
    const QString prefix = SystemKeyValue(u.Query(), QStringLiteral("SUN_PREFIX"), found);
    if (!found)
        return;
    u.LogLine(QStringLiteral("ORDERHEADER.COURIERREF updating historic data with SunShipmentNo. This may take some time..."));
    // The ids are read into a list first, which leaves the shared query free for the updates in
    // the loop. Orders that already have a reference are not selected and keep it.
    const QList<int> orders = SelectIntList(
        u.Query(), QStringLiteral("SELECT ORDERID FROM ORDERHEADER WHERE STATUSID = 1450 AND COURIERREF IS NULL ORDER BY ORDERID"));
    // OnProgress is optional and is tested before each call. The first call announces the total
    // with nothing done; with 3 orders the calls are (0, 3), (1, 3), (2, 3) and (3, 3).
    if (u.OnProgress)
        u.OnProgress(0, int(orders.size()));
    int done = 0;
    for (int orderID : orders) {
        // The reference is made from the prefix and the order id, which is why the work goes order
        // by order instead of in one UPDATE.
        QString reference;
        MakeOrderTrackingNumber(prefix, orderID, reference);
        RunSQL(u.Query(), QStringLiteral("UPDATE ORDERHEADER SET COURIERREF = :R WHERE ORDERID = :O"),
               {{QStringLiteral("R"), reference}, {QStringLiteral("O"), orderID}});
        u.Query().Close();
        if (u.OnProgress)
            u.OnProgress(++done, int(orders.size()));
        // Lets the window repaint during a long fill. It also delivers other waiting events, so
        // code run from them must not use the shared query's state.
        QApplication::processEvents();
    }
    u.LogLine(QStringLiteral("ORDERHEADER.COURIERREF historic data updated"));
    // The single commit for the references, after the whole loop.
    u.CommitAndRestart(true);
}

// Gives a new number to each unit that has a TRACKINGID, in HUID order. The old id only selects
// the units; its value is not carried into the new number. A TRACKINGNO already present is not
// looked at, so a second call would number the units again; the callers prevent that by filling
// only in the run that adds the column. The table must have TRACKINGID, and the commit is left to
// the caller.
void FillTrackingNumbers(TCSchemaUpgrade &u, const QString &table, const QString &prefix)
{
    const QList<int> units = SelectIntList(
        u.Query(), QStringLiteral("SELECT HUID FROM %1 WHERE TRACKINGID IS NOT NULL ORDER BY HUID").arg(table));
    if (u.OnProgress)
        u.OnProgress(0, int(units.size()));
    int done = 0;
    for (int huID : units) {
        QString trackingNo;
        // Given the shared query, so that query must hold no open result at this point; the unit
        // ids are already in the list.
        MakeSequenceTrackingNumber(u.Query(), prefix, trackingNo);
        RunSQL(u.Query(), QStringLiteral("UPDATE %1 SET TRACKINGNO = :T WHERE HUID = :H").arg(table),
               {{QStringLiteral("T"), trackingNo}, {QStringLiteral("H"), huID}});
        u.Query().Close();
        if (u.OnProgress)
            u.OnProgress(++done, int(units.size()));
        QApplication::processEvents();
    }
}

// Handling units and their archive get tracking numbers under the site's prefix.
void FillHUTrackingNumbers(TCSchemaUpgrade &u)
{
    // Runs from the row that has just added HUHEADER.TRACKINGNO. The archive is handled here too,
    // because its numbers use the same prefix.
    u.LogLine(QStringLiteral("HUHEADER.TRACKINGNO updating historic data with TrackingNo. This may take some time..."));
    bool found = false;
    const QString prefix = SystemKeyValue(u.Query(), QStringLiteral("SUN_PREFIX"), found);
    if (!found)
        return;
    // The fill selects on TRACKINGID, so a table without it is passed over. The rows that drop
    // TRACKINGID stand after this one in the list; placed before it, they would leave no units to
    // number.
    if (ColumnExists(u.Query(), QStringLiteral("HUHEADER"), QStringLiteral("TRACKINGID")))
        FillTrackingNumbers(u, QStringLiteral("HUHEADER"), prefix);
    u.LogLine(QStringLiteral("HUHEADER.TRACKINGNO historic data updated"));
    u.CommitAndRestart(true);
    // The archive has its own test, since it may be absent or may already have the column. If the
    // column is there, its numbers are left alone.
    if (TableExists(u.Query(), QStringLiteral("HUARCHIVE"))
        && !ColumnExists(u.Query(), QStringLiteral("HUARCHIVE"), QStringLiteral("TRACKINGNO"))) {
        AddColumn(u.Query(), QStringLiteral("HUARCHIVE"), QStringLiteral("TRACKINGNO"), QStringLiteral("VARCHAR(30)"));
        u.Query().Close();
        // The new column is committed before the long fill starts.
        u.CommitAndRestart(true);
        u.LogLine(QStringLiteral("HUARCHIVE.TRACKINGNO field created"));
        u.LogLine(QStringLiteral("HUARCHIVE.TRACKINGNO updating historic data with TrackingNo. This may take some time..."));
        if (ColumnExists(u.Query(), QStringLiteral("HUARCHIVE"), QStringLiteral("TRACKINGID")))
            FillTrackingNumbers(u, QStringLiteral("HUARCHIVE"), prefix);
        u.LogLine(QStringLiteral("HUARCHIVE.TRACKINGNO historic data updated"));
        u.CommitAndRestart(true);
    }
}

// The new client sequence continues above the clients there are; with no client
// it stays at its start.
void SyncClientSequence(TCSchemaUpgrade &u)
{
    // setval with two arguments marks the value as used, so with a highest CLIENTID of 57 the next
    // client gets 58. No test for a sequence that is already further on is needed, as in
    // SeedCouriers, because this runs only in the row that has just created the sequence.
    if (!TableExists(u.Query(), QStringLiteral("CLIENTS")))
        return;
    RunSQL(u.Query(), QStringLiteral("SELECT setval('gen_clientid', m) FROM (SELECT max(CLIENTID) AS m FROM CLIENTS) t "
                                     "WHERE m IS NOT NULL"));
    u.Query().Close();
}

// The first server-status row, in the columns the table has.
void SeedServerStatus(TCSchemaUpgrade &u)
{
    // The two lists run in parallel: a column and its value must be added together, or the values
    // shift against the columns.
    TPgQuery &q = u.Query();
    QStringList columns{"ALLOWNEWCONNECTIONS", "CONNECTIONDENIEDMESSAGE", "LASTCHECK"};
    QStringList values{"0", "'Server Offline.  Never started up'", "now()"};
    // The values are SQL text that goes into the statement as it stands, so the version carries
    // its own quotes while the numbers do not.
    const std::pair<const char *, const char *> optional[] = {{"MINBUILD", "69"}, {"ID", "0"}, {"MINVERSION", "'4.0.104.0'"}};
    // With only ID present of the three, the insert names ALLOWNEWCONNECTIONS,
    // CONNECTIONDENIEDMESSAGE, LASTCHECK and ID, and ends its values with now(),0.
    for (const auto &[column, value] : optional)
        if (ColumnExists(q, QStringLiteral("SERVERSTATUS"), QLatin1String(column))) {
            columns << QLatin1String(column);
            values << QLatin1String(value);
        }
    RunSQL(q, QStringLiteral("INSERT INTO SERVERSTATUS (%1) VALUES (%2)").arg(columns.join(','), values.join(',')));
    q.Close();
}

// Complete VALUES tuples of nine entries, the last being a regular expression. The backslashes are
// doubled for C++ only: '^\\d{8}$' reaches the database as '^\d{8}$', eight digits and nothing
// else. As the insert has no column list, the order of the entries must follow the order of the
// table's columns.
const char *const ScanSetupSeeds[] = {
    "(1, 'HUNO', 1, 7, 7, 0, NULL, NULL, '^.{7}$')",       "(2, 'HUNO', 2, 20, 20, 0, NULL, 1, '^.{20}$')",
    "(3, 'BINNO', 1, 8, 8, 0, NULL, NULL, '^.{8}$')",      "(4, 'USERNO', 1, 1, 4, 1, NULL, NULL, '^\\d{4}$')",
    "(5, 'SKUNO', 1, 8, 8, 1, NULL, NULL, '^\\d{8}$')",    "(6, 'SKUNO', 2, 13, 13, 1, NULL, NULL, '^\\d{13}$')",
    "(7, 'SKUNO', 3, 24, 24, 1, NULL, NULL, '^\\d{24}$')", "(8, 'SKUNO', 4, 32, 32, 1, NULL, NULL, '^\\d{32}$')",
    "(9, 'AREANO', 1, 4, 4, 1, NULL, NULL, '^\\d{4}$')",   "(10, 'PALLETNO', 1, 10, 10, 0, NULL, NULL, '^.{10}$')",
    "(11, 'DIM', 1, 4, 4, 0, NULL, NULL, '^.{4}$')",
};

// Replaces the whole content of SCANSETUP, including rows a site has added itself. Its row runs
// only while VALIDATIONMASK is absent, so setups entered after that are not wiped by a later run.
void ReseedScanSetup(TCSchemaUpgrade &u)
{
    RunSQL(u.Query(), QStringLiteral("DELETE FROM SCANSETUP"));
    u.CommitAndRestart(true);
    // Positional: the first nine columns of the table as it stands.
    for (const char *row : ScanSetupSeeds) {
        // PostgreSQL fills columns from the left when no names are given and puts the default, or
        // NULL, into those beyond the ninth.
        RunSQL(u.Query(), QStringLiteral("INSERT INTO SCANSETUP VALUES ") + QLatin1String(row));
        u.CommitAndRestart(true);
    }
    u.Query().Close();
}

// Takes no upgrade object and so only describes the work; the probes and changes receive theirs
// when they are run. Short names stand for the tables used most often.
QList<TUpgradeRow> OrderMovementAndCourierRows()
{
    const QString OH = QStringLiteral("ORDERHEADER");
    const QString MV = QStringLiteral("MOVEMENTS");
    QList<TUpgradeRow> r;
    // Where a new column must end up NOT NULL, its fill has to reach each existing row.
    // ORDERHEADER.EXPORTID does this in two updates: status 1450 gets 1, and IS DISTINCT FROM 1450
    // gives the rest 0, including orders whose status is NULL, which a plain <> would miss.
    // CLOSEDATE for orders already at 1450 becomes the time of the upgrade. The COURIERS row goes
    // from sequence and table to seeds and then to the name conversions, since these look up
    // couriers that must already be there.
    r << Row({}, TableAbsent("WORKSTATION_SETUP"), {Make(K::Table, "WORKSTATION_SETUP", "WORKSTATION_SETUP table created")})
      << AddColumnSimple(OH, "DESPNOTEPRNSTATUS", "SMALLINT DEFAULT 0", FieldInserted)
      << AddColumnSimple("ORDERLINE", "REF1", "VARCHAR(30)", FieldInserted)
      << Row(OH, ColumnAbsent(OH, "CLOSEDATE"),
             {AddColumnChange(OH, "CLOSEDATE", "TIMESTAMP", FieldMemo(OH, "CLOSEDATE", FieldInserted)),
              SqlChange("UPDATE ORDERHEADER SET CLOSEDATE = now() WHERE STATUSID = 1450 AND CLOSEDATE IS NULL",
                  "ORDERHEADER.CLOSEDATE default data updated")})
      << Row(OH, ColumnAbsent(OH, "CLOSEUID"),
             {AddColumnChange(OH, "CLOSEUID", "INTEGER", FieldMemo(OH, "CLOSEUID", FieldInserted)),
              SqlChange("UPDATE ORDERHEADER SET CLOSEUID = 0 WHERE STATUSID = 1450 AND CLOSEUID IS NULL",
                  "ORDERHEADER.CLOSEUID default data updated")})
      << ResizeRow(OH, "DESTNAME1", 100) << ResizeRow(OH, "DESTNAME2", 100) << ResizeRow(MV, "NOTE1", 100)
      << ResizeRow(MV, "NOTE2", 100) << ResizeRow(MV, "NOTE3", 100)
      << Row("ALLOCATETYPES_INVORDER", ColumnAbsent("ALLOCATETYPES_INVORDER", "ACTIVEIND"),
             AddFilled("ALLOCATETYPES_INVORDER", "ACTIVEIND", "SMALLINT NOT NULL", FieldInserted, "1",
                       "ALLOCATETYPES_INVORDER.ACTIVEIND default data updated"))
      << SequenceRow("GEN_TMP_RPLALLOCATE_ID", "GEN_TMP_RPLALLOCATE_ID sequence created")
      << Row("TMP_RPLORDERLINE", ColumnPresent("TMP_RPLORDERLINE", "PRODUCTID"),
             {SqlChange("DROP TABLE TMP_RPLORDERLINE", "Old TMP_RPLORDERLINE table dropped")})
      << DropTableRow("RPLORDERLINE", "RPLORDERLINE table dropped")
      << DropTableRow("RPLORDERHEADER", "RPLORDERHEADER table dropped")
      << DropTableRow("RPLORDERTYPES", "RPLORDERTYPES table dropped")
      << IndexRow(OH, "IX_ORDERHEADER_1", "ORDERHEADER.IX_ORDERHEADER_1 index inserted")
      << IndexRow(MV, "IX_MOVEMENTS_3", "MOVEMENTS.IX_MOVEMENTS_3 index inserted")
      << IndexRow("STOCKDESPATCHED", "IX_STOCKDESPATCHED_3", "STOCKDESPATCHED.IX_STOCKDESPATCHED_3 index inserted")
      << IndexRow("STOCKADJUSTMENTS", "IX_STOCKADJUSTMENTS_4", "STOCKADJUSTMENTS.IX_STOCKADJUSTMENTS_4 index inserted")
      << Row({}, TableAbsent("SCANNERLOG"),
             {Make(K::Table, "SCANNERLOG"), Make(K::Index, "IX_SCANNERLOG_1", "SCANNERLOG table created"),
              Make(K::Sequence, "GEN_SCANNERLOG_ID", "GEN_SCANNERLOG_ID sequence created"),
              Make(K::Trigger, "SCANNERLOG_BI", "SCANNERLOG_BI trigger created")})
      << AddColumnSimple(OH, "DESTTOWNCODE", "VARCHAR(10)", FieldInserted)
      << IndexRow(MV, "IX_MOVEMENTS_4", "MOVEMENTS.IX_MOVEMENTS_4 index inserted")
      << AddColumnSimple("LOGFILES", "LASTERRORDATA", "VARCHAR(255)", FieldInserted)
      << AddColumnSimple("LOGDETAIL", "RESULTDATA", "VARCHAR(255)", FieldInserted)
      << Row("HUROUTE", ColumnAbsent("HUROUTE", "EXPAREAID"),
             {AddColumnChange("HUROUTE", "EXPAREAID", "INTEGER", "HUROUTE.EXPAREAID field inserted"),
              SqlChange("UPDATE HUROUTE SET EXPAREAID = 29 WHERE EXPHU = 1 AND EXPAREAID IS NULL",
                  "HUROUTE.EXPAREAID default value set", false)})
      << Row("ALLOCATETYPES", ColumnAbsent("ALLOCATETYPES", "EXPEDITEAREAID"),
             {AddColumnChange("ALLOCATETYPES", "EXPEDITEAREAID", "INTEGER", "ALLOCATETYPES.EXPEDITEAREAID field inserted"),
              SqlChange("UPDATE ALLOCATETYPES SET EXPEDITEAREAID = 29 WHERE EXPEDITEFULLHUS = 1",
                  "ALLOCATETYPES.EXPEDITEAREAID default value set", false)})
      << Row(MV, ColumnAbsent(MV, "ORDERID"),
             {AddColumnChange(MV, "ORDERID", "INTEGER", "MOVEMENTS.ORDERID field inserted"),
              CodeChange(&FillMovementOrders, {}, false)})
      << Row("TASKS", ColumnAbsent("TASKS", "ALLOCATETYPEID"),
             AddFilled("TASKS", "ALLOCATETYPEID", "INTEGER NOT NULL", FieldInserted, "0", "TASKS.ALLOCATETYPEID default value set"))
      << Row("TASKS", ColumnAbsent("TASKS", "EXPEDITEFULLHUS"),
             AddFilled("TASKS", "EXPEDITEFULLHUS", "INTEGER NOT NULL", FieldInserted, "1", "TASKS.EXPEDITEFULLHUS default value set"))
      << Row("TASKS", ColumnAbsent("TASKS", "EXPEDITEAREAID"),
             {AddColumnChange("TASKS", "EXPEDITEAREAID", "INTEGER", "TASKS.EXPEDITEAREAID field inserted"),
              SqlChange("UPDATE TASKS SET EXPEDITEAREAID = 29", "TASKS.EXPEDITEAREAID default value set")})
      << IndexRow("INTAKELINE", "IX_INTAKELINE_1", "INTAKELINE.IX_INTAKELINE_1 index created")
      << Row({}, TableAbsent("STOCKCANCELLED"),
             {Make(K::Table, "STOCKCANCELLED", "STOCKCANCELLED table created"),
              Make(K::Constraint, "FK_STOCKCANCELLED_1", "STOCKCANCELLED.FK_STOCKCANCELLED_1 foreign key created"),
              Make(K::Index, "IX_STOCKCANCELLED_1", "STOCKCANCELLED.IX_STOCKCANCELLED_1.EXPORTID index created"),
              Make(K::Index, "IX_STOCKCANCELLED_2", "STOCKCANCELLED.IX_STOCKCANCELLED_2.ORDERID index created"),
              Make(K::Index, "IX_STOCKCANCELLED_3", "STOCKCANCELLED.IX_STOCKCANCELLED_3.TRANDATE index created"),
              Make(K::Trigger, "STOCKCANCELLED_BI", "STOCKCANCELLED_BI trigger inserted")})
      << Row({}, TableAbsent("HUTAKEOVER"),
             {Make(K::Table, "HUTAKEOVER", "HUTAKEOVER table created"),
              Make(K::Constraint, "FK_HUTAKEOVER_1", "HUTAKEOVER.FK_HUTAKEOVER_1 foreign key created"),
              Make(K::Index, "IX_HUTAKEOVER_1", "HUTAKEOVER.IX_HUTAKEOVER_1 index created"),
              Make(K::Trigger, "HUTAKEOVER_BI", "HUTAKEOVER_BI trigger inserted")})
      << AddColumnSimple(MV, "SUID", "INTEGER", FieldCreated)
      << AddColumnSimple("STOCKADJUSTMENTS", "SUID", "INTEGER", FieldCreated)
      << AddColumnSimple("DELIVERYLINE", "SUID", "INTEGER", FieldCreated)
      << IndexRow(MV, "IX_MOVEMENTS_5", "MOVEMENTS.IX_MOVEMENTS_5 index inserted")
      << TransactionTypeRow(119, "Picking convert", "TRANSACTIONTYPE.TT_PICKINGCONVERT data inserted")
      << AddColumnSimple(OH, "DESPATCHUID", "INTEGER", FieldCreated)
      << Row(OH, ColumnAbsent(OH, "CLOSEREASON"),
             {AddColumnChange(OH, "CLOSEREASON", "VARCHAR(20)", FieldMemo(OH, "CLOSEREASON", FieldCreated)),
              SqlChange("UPDATE ORDERHEADER SET CLOSEREASON = 'Despatched' WHERE STATUSID = 1450")})
      << Row(OH, ColumnAbsent(OH, "EXPORTID"),
             {AddColumnChange(OH, "EXPORTID", "INTEGER NOT NULL", FieldMemo(OH, "EXPORTID", FieldCreated)),
              SqlChange("UPDATE ORDERHEADER SET EXPORTID = 0 WHERE STATUSID IS DISTINCT FROM 1450",
                  "ORDERHEADER.EXPORTID default value set to \"0\" for open orders"),
              SqlChange("UPDATE ORDERHEADER SET EXPORTID = 1 WHERE STATUSID = 1450",
                  "ORDERHEADER.EXPORTID default value set to \"1\" for clsoed orders"),
              NotNull(OH, "EXPORTID")})
      << IndexRow(OH, "IX_ORDERHEADER_3", "ORDERHEADER.IX_ORDERHEADER_3 index created")
      << IndexRow(MV, "IX_MOVEMENTS_6", "MOVEMENTS.IX_MOVEMENTS_6 index inserted")
      << IndexRow(MV, "IX_MOVEMENTS_7", "MOVEMENTS.IX_MOVEMENTS_7 index inserted")
      << AddColumnSimple(OH, "SUBPACK", "SMALLINT DEFAULT 0 NOT NULL", FieldCreated)
      << AddColumnSimple("LOCATIONS", "VAS", "SMALLINT DEFAULT 0 NOT NULL", FieldCreated)
      << AddColumnSimple("LOCATIONS", "SUBPACK", "SMALLINT", FieldCreated)
      << ReasonRow(301, "DU Archive", 0, true, {})
      << Row({}, TableAbsent("COURIERS"),
             {Make(K::Sequence, "GEN_COURIERS_ID"), Make(K::Table, "COURIERS"), Make(K::Trigger, "COURIERS_BI"),
              CodeChange(&SeedCouriers, "COURIERS table created"),
              Make(K::Constraint, "FK_COURIERS_1"),
              CodeChange([](TCSchemaUpgrade &u) { ConvertCourierNames(u, "ORDERHEADER", "FK_ORDERHEADER_4"); }),
              CodeChange([](TCSchemaUpgrade &u) { ConvertCourierNames(u, "SHIPMENTS", "FK_SHIPMENTS_4"); },
                   "COURIERS entity completed")})
      // Names that matched no courier on an earlier run are tried again.
      << UpgradeCouriersAfterSeeds();
    return r;
}

// Continues from the first list and relies on it for COURIERS, whose REQUIREDHUB and
// CREATETRACKINGNO are added here for tables that lack them. SeedCouriers writes both columns, so
// a newly made COURIERS must already have them.
QList<TUpgradeRow> TrackingQcAndExportRows()
{
    const QString OH = QStringLiteral("ORDERHEADER");
    const QString DH = QStringLiteral("DELIVERYHEADER");
    const QString SS = QStringLiteral("SCANSETUP");
    QList<TUpgradeRow> r;
    // Changes with an empty function exist only for their memo: EXPORTTRIGGER is reported as
    // created once it is filled and NOT NULL, not when it is added. The order of the rows also
    // carries data along: ORDERHEADER.COURIERREF is filled before STOCKDESPATCHED copies it, and
    // TRACKINGNO is filled before TRACKINGID is dropped.
    r << Row(OH, ColumnAbsent(OH, "EXPORTTRIGGER"),
             {AddColumnChange(OH, "EXPORTTRIGGER", "VARCHAR(10) NOT NULL", {}),
              SqlChange("UPDATE ORDERHEADER SET EXPORTTRIGGER = 'DESPATCH'"), NotNull(OH, "EXPORTTRIGGER"),
              CodeChange([](TCSchemaUpgrade &) {}, "ORDERHEADER.EXPORTTRIGGER field created", false)})
      << DropColumnRow(OH, "INTERFACETRIGGER", "ORDERHEADER.INTERFACETRIGGER field dropped")
      << AddColumnSimple("COURIERS", "REQUIREDHUB", "SMALLINT", FieldCreated)
      << Row(OH, ColumnAbsent(OH, "COURIERREF"),
             {AddColumnChange(OH, "COURIERREF", "VARCHAR(30)", FieldMemo(OH, "COURIERREF", FieldCreated)),
              CodeChange(&FillCourierReferences, {}, false)})
      << Row("STOCKDESPATCHED",
             [](TCSchemaUpgrade &u) {
                 // Two conditions, because the update after it reads ORDERHEADER.COURIERREF and
                 // would fail without that column. While it is missing, the row does nothing and
                 // stays open for a later run.
                 return !ColumnExists(u.Query(), "STOCKDESPATCHED", "COURIERREF")
                        && ColumnExists(u.Query(), "ORDERHEADER", "COURIERREF");
             },
             {AddColumnChange("STOCKDESPATCHED", "COURIERREF", "VARCHAR(30)", "STOCKDESPATCHED.COURIERREF field created"),
              SqlChange("UPDATE STOCKDESPATCHED s SET COURIERREF = o.COURIERREF FROM ORDERHEADER o WHERE o.ORDERID = s.ORDERID",
                  "STOCKDESPATCHED.COURIERREF historic data updated with SunShipmentNo")})
      << Row("HUHEADER", ColumnAbsent("HUHEADER", "TRACKINGNO"),
             {AddColumnChange("HUHEADER", "TRACKINGNO", "VARCHAR(30)", "HUHEADER.TRACKINGNO field created"),
              CodeChange(&FillHUTrackingNumbers, {}, false)})
      << DropColumnRow("HUHEADER", "TRACKINGID", "HUHEADER.TRACKINGID dropped")
      << DropColumnRow("HUARCHIVE", "TRACKINGID", "HUARCHIVE.TRACKINGID dropped")
      << IndexRow("STOCKADJUSTMENTS", "IX_STOCKADJUSTMENTS_5", "STOCKADJUSTMENTS.IX_STOCKADJUSTMENTS_5 index inserted")
      << Row("COURIERS", ColumnAbsent("COURIERS", "CREATETRACKINGNO"),
             {AddColumnChange("COURIERS", "CREATETRACKINGNO", "SMALLINT", "COURIERS.CREATETRACKINGNO field created"),
              SqlChange("UPDATE COURIERS SET CREATETRACKINGNO = 1 WHERE COURIERNAME = 'SUN'",
                  "COURIERS.CREATETRACKINGNO existing data updated")})
      << Row({}, TableAbsent("SITES"),
             {Make(K::Table, "SITES"), Make(K::Sequence, "GEN_SITES_ID"), Make(K::Trigger, "SITES_BI", "SITES entity completed")})
      << AddColumnSimple("TASKS", "NOTE1", "VARCHAR(30)", FieldCreated)
      << Row(DH, ColumnAbsent(DH, "HOLDFORQC"),
             {AddColumnChange(DH, "HOLDFORQC", "SMALLINT NOT NULL", FieldMemo(DH, "HOLDFORQC", FieldCreated)),
              ReplaceChange(K::Trigger, "DELIVERYHEADER_BI", "DELIVERYHEADER trigger updated"),
              SqlChange("UPDATE DELIVERYHEADER SET HOLDFORQC = 0", "DELIVERYHEADER.HOLDFORQC existing data updated"),
              NotNull(DH, "HOLDFORQC"),
              StatusChange(1063, "On Hold", "Inventory", "REC", "ST_INV_ONHOLD",
                           "STATUS new status(ST_INV_ONHOLD) inserted")})
      << AddColumnSimple(DH, "HOLDFORQCDATE", "TIMESTAMP", FieldCreated)
      << AddColumnSimple(DH, "HOLDFORQCUID", "INTEGER", FieldCreated)
      << AddColumnSimple(DH, "QCRELEASEDATE", "TIMESTAMP", FieldCreated)
      << AddColumnSimple(DH, "QCRELEASEUID", "INTEGER", FieldCreated)
      << Row({}, SequenceAbsent("GEN_CLIENTID"),
             {Make(K::Sequence, "GEN_CLIENTID"), CodeChange(&SyncClientSequence, "GEN_CLIENTID SEQUENCE created")})
      << TransactionTypeRow(118, "PU Flush", "TT_PUFLUSH transaction type inserted")
      << Row({}, TableAbsent("CONNECTIONS"),
             {Make(K::Table, "CONNECTIONS", "CONNECTIONS table created"),
              CodeChange([](TCSchemaUpgrade &) {}, "CONNECTIONS.PKCONNECTIONS primary key created", false),
              Make(K::Constraint, "FK_CONNECTIONS_1", "CONNECTIONS.FK_CONNECTIONS_1 foreign key created"),
              Make(K::Index, "IX_CONNECTIONS_1", "CONNECTIONS.IX_CONNECTIONS_1 index created"),
              Make(K::Index, "IX_CONNECTIONS_2", "CONNECTIONS.IX_CONNECTIONS_2 index created"),
              Make(K::Sequence, "GEN_CONNECTIONID", "GEN_CONNECTIONID SEQUENCE created"),
              Make(K::Trigger, "CONNECTIONS_BI", "CONNECTIONS.CONNECTIONS_BI trigger created")})
      << Row({}, TableAbsent("SERVERSTATUS"),
             {Make(K::Table, "SERVERSTATUS"), CodeChange(&SeedServerStatus, "SERVERSTATUS default record inserted")})
      << Row({}, TableAbsent("TMP_GENERATE_ALLOCORDER"),
             {Make(K::Table, "TMP_GENERATE_ALLOCORDER"), Make(K::Constraint, "FK_TMP_GENERATE_ALLOCORDER_1"),
              Make(K::Trigger, "TMP_GENERATE_ALLOCORDER_BI", "TMP_GENERATE_ALLOCORDER entity completed")})
      << AddColumnSimple("STOCKDESPATCHED", "TRACKINGNO", "VARCHAR(30)", FieldCreated)
      << AddColumnSimple("STOCKDESPATCHED", "WEIGHT", "DOUBLE PRECISION", FieldCreated)
      << AddColumnSimple("STOCKDESPATCHED", "DIMENSIONID", "INTEGER", FieldCreated)
      << Row({}, TableAbsent("FILTERS"),
             {Make(K::Table, "FILTERS"), Make(K::Trigger, "FILTERS_BI"),
              Make(K::Sequence, "GEN_FILTERS_ID", "FILTER entity completed!")})
      << Row(SS, ColumnAbsent(SS, "VALIDATIONMASK"),
             {AddColumnChange(SS, "VALIDATIONMASK", "VARCHAR(30)", FieldMemo(SS, "VALIDATIONMASK", FieldCreated)),
              CodeChange(&ReseedScanSetup, "SCANSETUP.VALIDATIONMASK data inserted")})
      << IndexRow("MOVEMENTS", "IX_MOVEMENTS_8", "MOVEMENTS.IX_MOVEMENTS_8 index inserted")
      << DropColumnRow(SS, "ENTIRYEXAMPLE", "SCANSETUP.ENTIRYEXAMPLE incorrect field dropped")
      << AddColumnSimple(SS, "ENTITYEXAMPLE", "VARCHAR(50)", FieldCreated)
      << IndexRow("STOCKADJUSTMENTS", "IX_STOCKADJUSTMENTS_6", "STOCKADJUSTMENTS.IX_STOCKADJUSTMENTS_6 index inserted")
      << StatusRow(1307, "Consolidating", "Inventory", "WIP", "ST_INV_CONSOLIDATING",
                   "STATUS new status(ST_INV_CONSOLIDATING) inserted")
      << StatusRow(1308, "Consolidated", "Inventory", "WIP", "ST_INV_CONSOLIDATED",
                   "STATUS new status(ST_INV_CONSOLIDATED) inserted")
      << TransactionTypeRow(127, "DU Seal", "TRANSACTIONTYPE new Type(DU Seal) inserted");
    // One row per column, so a table that has QTYPR but lacks QTYCG and QTYCD gets just the two
    // missing ones. Each is set to 0 before NotNull, as the existing order lines have no value for
    // it.
    for (const char *column : {"QTYPR", "QTYCG", "QTYCD"})
        r << Row("ORDERLINE", ColumnAbsent("ORDERLINE", column),
                 {AddColumnChange("ORDERLINE", column, "INTEGER NOT NULL", FieldMemo("ORDERLINE", column, FieldCreated)),
                  SqlChange(QStringLiteral("UPDATE ORDERLINE SET %1 = 0").arg(QLatin1String(column))),
                  NotNull("ORDERLINE", column)});
    // Some rows here make several changes on one probe. ORDERLINE.TASKQTY alone is tested, so
    // TASKMOVEQTY is dropped with IF EXISTS. PATTERNMASK also stands for LOOKUP and DISPLAYFIELD.
    // The three bin statuses are tried only while 1700 is free, and each is then inserted only if
    // its own id is free, so an existing 1710 is kept.
    r << AddColumnSimple(OH, "SEALUID", "INTEGER", FieldCreated) << AddColumnSimple(OH, "SEALSTART", "TIMESTAMP", FieldCreated)
      << Row(DH, ColumnAbsent(DH, "EXPORTID"),
             {AddColumnChange(DH, "EXPORTID", "INTEGER NOT NULL", FieldMemo(DH, "EXPORTID", FieldCreated)),
              SqlChange("UPDATE DELIVERYHEADER SET EXPORTID = 0", "DELIVERYHEADER.EXPORTID updated to value '0'"),
              NotNull(DH, "EXPORTID"), ReplaceChange(K::Trigger, "DELIVERYHEADER_BI", "DELIVERYHEADER trigger updated")})
      << Row("SHIPMENTS", ColumnAbsent("SHIPMENTS", "EXPORTID"),
             {AddColumnChange("SHIPMENTS", "EXPORTID", "INTEGER NOT NULL", "SHIPMENTS.EXPORTID field created"),
              SqlChange("UPDATE SHIPMENTS SET EXPORTID = 0", "SHIPMENTS.EXPORTID updated to value '0'"),
              NotNull("SHIPMENTS", "EXPORTID"), ReplaceChange(K::Trigger, "SHIPMENTS_BI", "SHIPMENTS trigger updated")})
      << Row("ORDERLINE", ColumnPresent("ORDERLINE", "TASKQTY"),
             {SqlChange("ALTER TABLE ORDERLINE DROP COLUMN TASKQTY", "ORDERLINE.TASKQTY field dropped", false),
              SqlChange("ALTER TABLE ORDERLINE DROP COLUMN IF EXISTS TASKMOVEQTY", "ORDERLINE.TASKMOVEQTY field dropped"),
              AddColumnChange("ORDERLINE", "TASKQTYAL", "INTEGER", "ORDERLINE.TASKQTYAL field created", false),
              AddColumnChange("ORDERLINE", "TASKQTYPR", "INTEGER", "ORDERLINE.TASKQTYPR field created")})
      << StatusRow(1105, "Pick Ready", "Inventory", "WIP", "ST_INV_PICKREADY", "STATUS.ST_INV_PICKREADY inserted")
      << IndexRow("STOCKADJUSTMENTS", "IX_STOCKADJUSTMENTS_7", "STOCKADJUSTMENTS.IX_STOCKADJUSTMENTS_7 index created (DELIVERYID)")
      << IndexRow(DH, "IX_DELIVERYHEADER_1", "DELIVERYHEADER.IX_DELIVERYHEADER_1 index created (EXPORTID)")
      << IndexRow("SHIPMENTS", "IX_SHIPMENTS_1", "SHIPMENTS.IX_SHIPMENTS_1 index created (EXPORTID)")
      << AddColumnSimple(SS, "BARCODETYPES", "VARCHAR(30)", FieldCreated)
      << Row(SS, ColumnAbsent(SS, "PATTERNMASK"),
             {AddColumnChange(SS, "PATTERNMASK", "VARCHAR(10)", FieldMemo(SS, "PATTERNMASK", FieldCreated)),
              AddColumnChange(SS, "LOOKUP", "VARCHAR(30)", FieldMemo(SS, "LOOKUP", FieldCreated)),
              AddColumnChange(SS, "DISPLAYFIELD", "VARCHAR(10)", FieldMemo(SS, "DISPLAYFIELD", FieldCreated))})
      << Row("STATUS", SomeRow("SELECT 1 FROM STATUS WHERE STATUSID BETWEEN 1600 AND 1663"),
             {CodeChange([](TCSchemaUpgrade &u) {
                  // BETWEEN includes both ends, so 1600 and 1663 go as well. This is code instead
                  // of a plain SQL change because the log line needs the number of rows deleted.
                  RunSQL(u.Query(), "DELETE FROM STATUS WHERE STATUSID BETWEEN 1600 AND 1663");
                  // Read before Close, while the query still belongs to the DELETE.
                  const int n = u.Query().RowsAffected();
                  u.Query().Close();
                  u.LogLine(QStringLiteral("STATUS.RPL statusses (%1) deleted").arg(n));
              })})
      << Row("STATUS", NoRow("SELECT 1 FROM STATUS WHERE STATUSID = 1700"),
             {StatusChange(1700, "Active", "Bin", QString(), "ST_BIN_ACTIVE", "STATUS.ST_BIN_ACTIVE inserted", false),
              StatusChange(1710, "Stock take", "Bin", QString(), "ST_BIN_INSTK", "STATUS.ST_BIN_INSTK inserted", false),
              StatusChange(1720, "Inactive", "Bin", QString(), "ST_BIN_INACTIVE", "STATUS.ST_BIN_INACTIVE inserted")})
      << StatusRow(1071, "In Stocktake", "Inventory", "AVAIL", "ST_INV_INSTOCKT", "STATUS.ST_INV_INSTOCKT inserted");
    return r;
}

} // namespace

// One row each for orders and shipments, wanted as long as the table still has COURIERNAME. A
// completed conversion drops that column, so the probe then says no. The row names COURIERS as its
// table because the conversion joins to it, while the probe looks at the table to be converted. It
// stands outside the unnamed namespace, so other code can add these rows to its own list.
QList<TUpgradeRow> UpgradeCouriersAfterSeeds()
{
    return {Row("COURIERS", ColumnPresent("ORDERHEADER", "COURIERNAME"),
                {CodeChange([](TCSchemaUpgrade &u) { ConvertCourierNames(u, "ORDERHEADER", "FK_ORDERHEADER_4"); })}),
            Row("COURIERS", ColumnPresent("SHIPMENTS", "COURIERNAME"),
                {CodeChange([](TCSchemaUpgrade &u) { ConvertCourierNames(u, "SHIPMENTS", "FK_SHIPMENTS_4"); })})};
}

// The two lists must stay in this order: the second changes COURIERS, which the first creates
// where it is absent.
QList<TUpgradeRow> UpgradeStep1OrdersAndCouriers()
{
    return OrderMovementAndCourierRows() + TrackingQcAndExportRows();
}
