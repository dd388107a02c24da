/*
 * Fills in missing tracking numbers, export ids and despatch dates on units, orders, deliveries
 * and shipments that are already stored. The list-based actions first read their whole work list
 * into memory, close the query and only then update row by row, because the one shared FQuery runs
 * both the reads and the updates. Conditions that stop an action inside its transaction are thrown
 * as exceptions, so they share the rollback and message of real database errors. The
 * tracking-number actions commit by themselves, while the two export-id actions leave the decision
 * to the operator.
 */
#include "dbadmin/repairs/uDespatchRepairs.h"

#include "core/business/uCore.h"
#include "core/business/uDataHistory.h"
#include "core/business/uTrackingNumbers.h"
#include "core/db/uDatabasePG.h"
#include "core/db/uSchemaProbes.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/dialogs/uPrompts.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QLocale>
#include <QVariant>

namespace {

// HUTYPEID value that limits the journal copy and the despatch-date repair; units of another type
// are left untouched by both.
constexpr int DespatchUnit = 4;
// STATUSID a delivery must have before LinkExportIDs looks at it; ShipmentShipped plays the same
// part for shipments.
constexpr int DeliveryAccepted = 1042;
constexpr int ShipmentShipped = 1550;
// REASONID of the stock adjustments searched for a delivery's export id; ShipmentReason is the one
// for shipments. Swapping them would match the wrong adjustments.
constexpr int ReceiptReason = 100;
constexpr int ShipmentReason = 300;

// In-memory copy of one unit row, so that FQuery is free for the updates. The despatch-date repair
// leaves trackingNo empty because it has no use for it.
struct TTrackedUnit
{
    int id;
    QString trackingNo;
    QString huNo;
};

// Date for log lines. MM has to stay in capitals, since Qt reads mm as minutes; an invalid date
// gives an empty text.
QString DayText(const QDateTime &value)
{
    return value.toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace

// Keeps references only, so the core and the query must outlive this object.
TCDespatchRepairs::TCDespatchRepairs(TCore &core, TPgQuery &query) : FCore(core), FQuery(query)
{
    // Default input box; whatever closes it other than OK counts as a cancel. A caller can replace
    // OnInput after construction to run the actions without a dialog.
    OnInput = [](QString &value, const QString &caption, const QString &prompt) {
        return InputText(value, caption, prompt, QString()) == mrOk;
    };
}

// Clears the value first, so an earlier answer is not offered again. An unset OnInput counts as a
// cancel, and callers then leave before opening a transaction.
bool TCDespatchRepairs::Ask(QString &value, const QString &caption, const QString &prompt)
{
    value.clear();
    return OnInput && OnInput(value, caption, prompt);
}

// The numbers carry this site's account with the courier, never a built-in one.
QString TCDespatchRepairs::SunPrefix()
{
    // Trimmed, so a key holding only blanks counts as unset. Callers test the result before they
    // ask for input or start a transaction, which means a missing prefix changes nothing.
    const QString prefix = FCore.GetSystemKey(FQuery, QStringLiteral("SUN_PREFIX")).trimmed();
    if (prefix.isEmpty())
        ShowError(QStringLiteral("System Key 'SUN_PREFIX' is empty"));
    return prefix;
}

// Ends the current transaction with a commit and opens the next one at once, so a long action can
// keep finished phases. Whoever calls this last still has to end the transaction it leaves open.
void TCDespatchRepairs::CommitPoint()
{
    EndQueryTransaction(FQuery, true);
    StartQueryTransaction(FQuery, false);
}

// Numbers a single unit found by its HUNO. An existing number is never replaced: an unknown unit
// or one that already has a number stops the action with a message.
void TCDespatchRepairs::UpdateDUTrackingNo()
{
    const QString prefix = SunPrefix();
    if (prefix.isEmpty())
        return;
    QString duNo;
    if (!Ask(duNo, QStringLiteral("Give a tracking number"), QStringLiteral("DU")))
        return;
    try {
        TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
        // For Update locks the row until the transaction ends, so no other session can number the
        // same unit between the check below and the update. The coalesce lets a NULL and a blank
        // number pass the same test.
        RunSQL(FQuery, QStringLiteral("Select HUID, coalesce(TRACKINGNO, '') From HUHEADER Where HUNO = :NO For Update"),
               {{QStringLiteral("NO"), duNo.trimmed()}});
        // Thrown rather than returned, so that the catch block both releases the lock by rolling
        // back and shows the text.
        if (FQuery.Eof())
            throw Exception(QStringLiteral("DU does not exist"));
        const int huID = FQuery.Fields(0).AsInteger();
        if (!FQuery.Fields(1).AsString().trimmed().isEmpty())
            throw Exception(QStringLiteral("DU already has a tracking number"));
        // The id has been read, so the result can be closed before the same query is used to make
        // the number.
        FQuery.Close();
        QString trackingNo;
        MakeSequenceTrackingNumber(FQuery, prefix, trackingNo);
        RunSQL(FQuery, QStringLiteral("Update HUHEADER Set TRACKINGNO = :T Where HUID = :ID"),
               {{QStringLiteral("T"), trackingNo}, {QStringLiteral("ID"), huID}});
        transaction.Commit();
        Log(QStringLiteral("DONE"));
    } catch (const std::exception &e) {
        RollbackQuietly(FQuery);
        ShowError(ExceptionText(e));
    }
}

// Shared body of the two order actions. unitsSql must take :NO and return HUID, tracking number
// and HUNO in that order, because the fields are read by position. table is the one whose
// TRACKINGNO gets updated and must have a HUID column. All units of the order share one
// transaction, so a failure on the last unit also undoes the numbers written for the earlier ones.
void TCDespatchRepairs::NumberUnitsOfOrder(const QString &caption, const QString &table, const QString &unitsSql,
                                           const QString &noneText)
{
    const QString prefix = SunPrefix();
    if (prefix.isEmpty())
        return;
    QString orderNo;
    if (!Ask(orderNo, caption, QStringLiteral("Order No")))
        return;
    try {
        TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
        RunSQL(FQuery, unitsSql, {{QStringLiteral("NO"), orderNo.trimmed()}});
        QList<TTrackedUnit> units;
        // The tracking number is trimmed here, so a number made only of blanks counts as missing
        // in the test further down.
        for (; !FQuery.Eof(); FQuery.Next())
            units.append({FQuery.Fields(0).AsInteger(), FQuery.Fields(1).AsString().trimmed(),
                          FQuery.Fields(2).AsString()});
        FQuery.Close();
        if (units.isEmpty())
            throw Exception(noneText);
        Log(QStringLiteral("OrderNo ") + orderNo);
        for (const TTrackedUnit &unit : units) {
            // Numbered units are reported and kept, which makes a second run harmless to them.
            // With three units of which one has a number, two new numbers are made and the third
            // unit is only logged.
            if (!unit.trackingNo.isEmpty()) {
                Log(QStringLiteral("HU ") + unit.huNo + QStringLiteral(" already has a tracking number - ") +
                    unit.trackingNo);
                continue;
            }
            QString trackingNo;
            MakeSequenceTrackingNumber(FQuery, prefix, trackingNo);
            const TSqlParams values{{QStringLiteral("T"), trackingNo}, {QStringLiteral("ID"), unit.id}};
            // The unit and its STOCKDESPATCHED rows get the same number in one transaction, so the
            // two tables cannot end up with different ones. A unit without journal rows simply
            // matches nothing in the second update.
            RunSQL(FQuery, QStringLiteral("Update %1 Set TRACKINGNO = :T Where HUID = :ID").arg(table), values);
            RunSQL(FQuery, QStringLiteral("Update STOCKDESPATCHED Set TRACKINGNO = :T Where HUID = :ID"), values);
            Log(QStringLiteral("HU ") + unit.huNo + QStringLiteral(" tracking number updated - ") + trackingNo);
        }
        transaction.Commit();
        Log(QStringLiteral("DONE"));
    } catch (const std::exception &e) {
        RollbackQuietly(FQuery);
        ShowError(ExceptionText(e));
    }
}

// Finds units through their lines. Distinct is essential: a unit with three lines of the order
// would otherwise come back three times, each copy read as unnumbered, and would be given three
// numbers in turn.
void TCDespatchRepairs::UpdateTrackNoForOrder()
{
    NumberUnitsOfOrder(QStringLiteral("Supply an order number"), QStringLiteral("HUHEADER"),
                       QStringLiteral("Select Distinct h.HUID, coalesce(h.TRACKINGNO, ''), h.HUNO From HUHEADER h "
                                      "Join HULINE l On l.HUID = h.HUID "
                                      "Join ORDERLINE ol On ol.ORDERLINEID = l.ORDERLINEID "
                                      "Join ORDERHEADER o On o.ORDERID = ol.ORDERID "
                                      "Where o.ORDERNO = :NO Order By h.HUNO, h.HUID"),
                       QStringLiteral("Order does not exist"));
}

// Finds archived units through STOCKDESPATCHED, which carries the ORDERID directly, instead of
// through unit lines. The In subquery lets a unit with many journal rows still count once.
void TCDespatchRepairs::UpdateTrackNoForArchivedOrder()
{
    NumberUnitsOfOrder(QStringLiteral("Supply a despatched order number"), QStringLiteral("HUARCHIVE"),
                       QStringLiteral("Select Distinct a.HUID, coalesce(a.TRACKINGNO, ''), a.HUNO From HUARCHIVE a "
                                      "Where a.HUID In (Select sd.HUID From STOCKDESPATCHED sd "
                                      "Join ORDERHEADER o On o.ORDERID = sd.ORDERID Where o.ORDERNO = :NO) "
                                      "Order By a.HUNO, a.HUID"),
                       QStringLiteral("Order is not yet despatched"));
}

// Gives a COURIERREF to each order where it is NULL; an order with an empty but non-NULL reference
// is not selected. Returns 0 when there was nothing to do and -1 both for a missing prefix and for
// a failure. All orders are in one transaction, so it is all or nothing.
int TCDespatchRepairs::UpdateOrderTrackingNos()
{
    const QString prefix = SunPrefix();
    if (prefix.isEmpty())
        return -1;
    RunStarts();
    try {
        TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
        // For Update holds all selected orders until the end, so nobody else can change them while
        // the loop is still on its way to them.
        const QList<int> ids =
            SelectIntList(FQuery, QStringLiteral("Select ORDERID From ORDERHEADER Where COURIERREF Is Null "
                                                 "Order By ORDERID For Update"));
        Progress(0, int(ids.size()));
        int position = 0;
        for (int id : ids) {
            QString reference;
            MakeOrderTrackingNumber(prefix, id, reference);
            FQuery.Close();
            // The statement is only prepared here, not run through RunSQL, because with data
            // history active the loaded query is handed to gDataHistory together with the table,
            // key column and id. Execute is called only when there is no history object.
            FQuery.SetSQL(QStringLiteral("Update ORDERHEADER Set COURIERREF = :REF Where ORDERID = :ID"));
            FQuery.ParamByName("REF").SetAsString(reference);
            FQuery.ParamByName("ID").SetAsInteger(id);
            if (gDataHistory)
                gDataHistory->Insert(FQuery, QStringLiteral("ORDERHEADER"), QStringLiteral("ORDERID"), id);
            else
                FQuery.Execute();
            Progress(++position, int(ids.size()));
        }
        Log(QStringLiteral("DONE - ") + QString::number(ids.size()) + QStringLiteral(" order(s) updated"));
        transaction.Commit();
        return int(ids.size());
    } catch (const std::exception &e) {
        RollbackQuietly(FQuery);
        ShowError(ExceptionText(e));
        return -1;
    }
}

// Copies tracking number, dimension and weight from the units of one table to their journal rows.
// A unit counts only when all three are present: one with a number and a weight but no dimension
// is skipped whole, so the journal is never overwritten with a missing value. Runs inside the
// caller's transaction and commits nothing itself.
void TCDespatchRepairs::CopyUnitsToStockDespatched(const QString &table)
{
    RunSQL(FQuery, QStringLiteral("Select HUID, TRACKINGNO, DIMENSIONID, HUWEIGHT From %1 Where HUTYPEID = :DU "
                                  "And coalesce(TRACKINGNO, '') <> '' And DIMENSIONID Is Not Null "
                                  "And HUWEIGHT Is Not Null Order By HUID")
                       .arg(table),
           {{QStringLiteral("DU"), DespatchUnit}});
    // Held as QVariant so the values go back to the database without passing through a chosen C++
    // type.
    struct TUnitValues
    {
        QVariant id, trackingNo, dimension, weight;
    };
    QList<TUnitValues> units;
    for (; !FQuery.Eof(); FQuery.Next())
        units.append({FQuery.Fields(0).AsVariant(), FQuery.Fields(1).AsVariant(), FQuery.Fields(2).AsVariant(),
                      FQuery.Fields(3).AsVariant()});
    FQuery.Close();
    int position = 0;
    for (const TUnitValues &unit : units) {
        // Matches by HUID alone, so if a unit has several journal rows each of them receives the
        // full weight of the unit, not a share of it.
        RunSQL(FQuery,
               QStringLiteral("Update STOCKDESPATCHED Set TRACKINGNO = :T, DIMENSIONID = :D, WEIGHT = :W "
                              "Where HUID = :ID"),
               {{QStringLiteral("T"), unit.trackingNo},
                {QStringLiteral("D"), unit.dimension},
                {QStringLiteral("W"), unit.weight},
                {QStringLiteral("ID"), unit.id}});
        Progress(++position, int(units.size()));
    }
}

// Works in phases (index, current units, archived units) with a CommitPoint after each, so one
// huge transaction is avoided. The phases can be repeated: the index is probed first and the
// copies write the same values again.
void TCDespatchRepairs::UpdateStockDespatched()
{
    RunStarts();
    try {
        StartQueryTransaction(FQuery, false);
        // The copy runs one update by HUID for each unit, and without this index each of them
        // could scan the whole journal. That is why it is created before the first pass.
        if (!IndexExists(FQuery, QStringLiteral("IX_STOCKDESPATCHED_4"))) {
            Step(QStringLiteral("Creating index on HUID on table StockDespatched"));
            RunSQL(FQuery, QStringLiteral("Create Index IX_STOCKDESPATCHED_4 On STOCKDESPATCHED (HUID)"));
            CommitPoint();
            Log(QStringLiteral("STOCKDESPATCHED.IX_STOCKDESPATCHED_4 index inserted"));
        }
        Progress(0, 0);
        Step(QStringLiteral("Updating stockdespatched with existing data. This may take a while..."));
        CopyUnitsToStockDespatched(QStringLiteral("HUHEADER"));
        CommitPoint();
        Log(QStringLiteral("Stockdespatched existing data updated from HUHeader"));
        Step(QStringLiteral("Updating stockdespatched with archived data. This may take a while..."));
        // Runs after HUHEADER, so if a HUID qualifies in both tables the archived values are the
        // ones that remain.
        CopyUnitsToStockDespatched(QStringLiteral("HUARCHIVE"));
        CommitPoint();
        Log(QStringLiteral("Stockdespatched existing data updated from HUArchive"));
        Log(QStringLiteral("DONE"));
        // Closes the transaction that the last CommitPoint opened; no changes are waiting in it.
        EndQueryTransaction(FQuery, true);
    } catch (const std::exception &e) {
        RollbackQuietly(FQuery);
        ShowError(ExceptionText(e));
    }
    // Placed after the catch block so that the run is closed on success and on failure alike.
    RunEnds();
}

// Shared body of the delivery and shipment repairs, driven by the table, column names and texts in
// link. Only rows with EXPORTID 0 are taken, so a linked row drops out of later runs, while one
// with several export ids keeps its 0 and is reported again. Everything stays in one open
// transaction until the operator answers.
void TCDespatchRepairs::LinkExportIDs(const TExportLink &link)
{
    RunStarts();
    Progress(0, 0);
    Step(link.step);
    try {
        TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
        // The names go straight into the SQL text, so they must be fixed identifiers or
        // expressions from the code; values go in as parameters. The four-argument arg fills the
        // markers in one pass, both places of %1 included.
        RunSQL(FQuery,
               QStringLiteral("Select %1, %2, %3 From %4 Where STATUSID = :STATUS And EXPORTID = 0 Order By %1")
                   .arg(link.keyColumn, link.descExpression, link.dateColumn, link.table),
               {{QStringLiteral("STATUS"), link.status}});
        QList<TExportTarget> targets;
        for (; !FQuery.Eof(); FQuery.Next())
            targets.append({FQuery.Fields(0).AsInteger(), FQuery.Fields(1).AsString(), FQuery.Fields(2).AsDateTime()});
        FQuery.Close();
        int updated = 0;
        int position = 0;
        for (const TExportTarget &target : targets) {
            const TSqlParams id{{QStringLiteral("ID"), target.id}};
            // An adjustment without an export id is an adjustment too: NULL is one of the values.
            RunSQL(FQuery,
                   QStringLiteral("Select Distinct EXPORTID From STOCKADJUSTMENTS Where REASONID = :R And %1 = :ID "
                                  "Order By EXPORTID")
                       .arg(link.keyColumn),
                   {{QStringLiteral("R"), link.reason}, {QStringLiteral("ID"), target.id}});
            // Holds the distinct export ids, with an empty QVariant for NULL. Adjustments with 7
            // and 7 give one entry and link the row to 7; 7 and 8, or 7 and NULL, give two and
            // leave the row alone.
            QList<QVariant> exports;
            for (; !FQuery.Eof(); FQuery.Next())
                exports << (FQuery.Fields(0).IsNull() ? QVariant() : QVariant(FQuery.Fields(0).AsInteger()));
            FQuery.Close();
            if (exports.isEmpty()) {
                // Only shipments set deleteWithout; a delivery without adjustments stays in its
                // table and is just logged.
                if (link.deleteWithout)
                    RunSQL(FQuery, QStringLiteral("Delete From %1 Where %2 = :ID").arg(link.table, link.keyColumn), id);
                Log(link.none(target));
            } else if (exports.size() > 1) {
                Log(link.multiple(target));
            } else {
                // When NULL is the single value found, EXPORTID becomes NULL and the row still
                // counts as updated. It then no longer matches the EXPORTID = 0 selection.
                RunSQL(FQuery, QStringLiteral("Update %1 Set EXPORTID = :E Where %2 = :ID").arg(link.table, link.keyColumn),
                       {{QStringLiteral("E"), exports.first()}, {QStringLiteral("ID"), target.id}});
                ++updated;
            }
            Progress(++position, int(targets.size()));
        }
        // countTail has to begin with a blank, as it follows the number directly: "3 of 5
        // Shipments updated from StockAdjustments".
        Log(QString::number(updated) + QStringLiteral(" of ") + QString::number(targets.size()) + link.countTail);
        Log(QStringLiteral("DONE"));
        // The counts and messages are logged before the question, so the operator can read them
        // and then decide whether the changes, deletions included, should stay.
        RunEnds();
        CommitIfConfirmed(transaction);
    } catch (const std::exception &e) {
        RollbackQuietly(FQuery);
        RunEnds();
        ShowError(ExceptionText(e));
    }
}

// The braces fill TExportLink by position, so the order here must follow the struct's members. The
// messages name a delivery by its id and do not use the desc field.
void TCDespatchRepairs::UpdateDeliveryHeaders()
{
    const auto head = [](const TExportTarget &t) { return QStringLiteral("Delivery ID ") + QString::number(t.id); };
    LinkExportIDs({QStringLiteral("DELIVERYHEADER"), QStringLiteral("DELIVERYID"), QStringLiteral("''"),
                   QStringLiteral("ACCEPTDATE"), DeliveryAccepted, ReceiptReason,
                   QStringLiteral("Updating DeliveryHeader with ExportID from StockAdjustments table. This may take a "
                                  "while..."),
                   QStringLiteral(" DeliveryHeaders updated from StockAdjustments"), false,
                   [head](const TExportTarget &t) {
                       return head(t) + QStringLiteral(" with Accept Date ") + DayText(t.date) +
                              QStringLiteral(" has no stock adjustments");
                   },
                   [head](const TExportTarget &t) { return head(t) + QStringLiteral(" has multiple ExportID's"); }});
}

void TCDespatchRepairs::UpdateShipments()
{
    // Leaves the last bracket open on purpose; both messages below begin with the closing one. A
    // new text built on head has to do the same.
    const auto head = [](const TExportTarget &t) {
        return QStringLiteral("Shipment [ID ") + QString::number(t.id) + QStringLiteral("] [Desc ") + t.desc +
               QStringLiteral("] [ShippedDate ") + DayText(t.date);
    };
    // Passes true for deleteWithout: a shipped shipment with EXPORTID 0 and no matching adjustment
    // is deleted, subject to the commit question.
    LinkExportIDs({QStringLiteral("SHIPMENTS"), QStringLiteral("SHIPMENTID"), QStringLiteral("coalesce(SHIPMENTDESC, '')"),
                   QStringLiteral("SHIPPEDDATE"), ShipmentShipped, ShipmentReason,
                   QStringLiteral("Updating Shipments with ExportID from StockAdjustments data. This may take a "
                                  "while..."),
                   QStringLiteral(" Shipments updated from StockAdjustments"), true,
                   [head](const TExportTarget &t) { return head(t) + QStringLiteral("] has no stock adjustments - deleted"); },
                   [head](const TExportTarget &t) { return head(t) + QStringLiteral("] has multiple ExportID's"); }});
}

// Takes the missing despatch date and user of each unit from the journal. Units without a journal
// row are logged as not despatched and stay NULL, so a later run picks them up again. Errors go to
// the log only, with no message box.
void TCDespatchRepairs::UpdateDespatchDateOnHUHeader()
{
    try {
        TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
        RunSQL(FQuery,
               QStringLiteral("Select HUID, HUNO From HUHEADER Where HUTYPEID = :DU And DESPATCHDATE Is Null "
                              "Order By CREATEDATE, HUID"),
               {{QStringLiteral("DU"), DespatchUnit}});
        QList<TTrackedUnit> units;
        for (; !FQuery.Eof(); FQuery.Next())
            units.append({FQuery.Fields(0).AsInteger(), QString(), FQuery.Fields(1).AsString()});
        FQuery.Close();
        for (const TTrackedUnit &unit : units) {
            // A unit can have several journal rows; the one with the lowest TRANID supplies both
            // date and user, so the two belong to the same transaction row.
            RunSQL(FQuery,
                   QStringLiteral("Select TRANDATE, TRANUID From STOCKDESPATCHED Where HUID = :ID "
                                  "Order By TRANID Limit 1"),
                   {{QStringLiteral("ID"), unit.id}});
            if (FQuery.Eof()) {
                // Closed on this path too, because the next round uses the same query.
                FQuery.Close();
                Log(QStringLiteral("HU ") + unit.huNo + QStringLiteral(" not despatched yet"));
                continue;
            }
            const QDateTime date = FQuery.Fields(0).AsDateTime();
            // Kept as a variant so that a user id of NULL is written back as NULL instead of
            // turning into 0.
            const QVariant uid = FQuery.Fields(1).AsVariant();
            FQuery.Close();
            RunSQL(FQuery, QStringLiteral("Update HUHEADER Set DESPATCHDATE = :D, DESPATCHUID = :U Where HUID = :ID"),
                   {{QStringLiteral("D"), date}, {QStringLiteral("U"), uid}, {QStringLiteral("ID"), unit.id}});
            Log(QStringLiteral("HU ") + unit.huNo + QStringLiteral(" despatched on ") +
                QLocale::system().toString(date, QLocale::ShortFormat) + QStringLiteral(" by user ") +
                uid.toString());
        }
        transaction.Commit();
        Log(QStringLiteral("DONE"));
    } catch (const std::exception &e) {
        RollbackQuietly(FQuery);
        Log(ExceptionText(e));
    }
}
