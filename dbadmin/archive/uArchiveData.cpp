/*
 * Deletes old rows table by table through one shared query, reporting as it goes through callbacks
 * that may be left unset. Run turns the chosen day into FArchiveDate, the bound each deleting step
 * reads, and then calls the ticked steps in turn. A step that fails inside its own try rolls back
 * and logs, so the next kind still gets its turn; what escapes a step reaches Run and ends the
 * run. Since FQuery serves listing, checking and deleting alike, the steps copy ids into lists
 * before they loop.
 */
#include "dbadmin/archive/uArchiveData.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "dbadmin/repairs/uRepairService.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QElapsedTimer>
#include <QTime>

namespace {

// Log files with this status are left out of the listing, so neither they nor their LOGDETAIL
// lines are deleted.
constexpr int LogFileInError = 1012;
// Used both when the orders are listed and when each one is locked and checked again; the two must
// agree, or listed orders would be refused.
constexpr int OrderClosed = 1450;

// One listed order, held in memory because FQuery is used again for the deletes; the number serves
// only the refusal messages.
struct TArchiveOrder
{
    int id;
    QString no;
};

} // namespace

// Both arguments are kept as references, so the core and the query must outlive this object.
TCArchiveData::TCArchiveData(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

void TCArchiveData::Log(const QString &text) const
{
    if (OnLogMessage)
        OnLogMessage(text);
}

void TCArchiveData::Memo(const QString &text) const
{
    if (OnMemoLine)
        OnMemoLine(text);
}

// Without a Stopped callback the answer is false, and a run goes through to its end.
bool TCArchiveData::IsStopped() const
{
    return Stopped && Stopped();
}

// Starts a new count from zero. The steps that delete with single statements don't call it, so
// during them the figures of the step before stay up.
void TCArchiveData::SetMaximum(int maximum)
{
    FPosition = 0;
    FMaximum = maximum;
    if (OnProgress)
        OnProgress(FPosition, FMaximum);
}

// Counts rows dealt with, not rows deleted: an order that was refused or a unit that was kept
// moves the position too.
void TCArchiveData::Step()
{
    ++FPosition;
    if (OnProgress)
        OnProgress(FPosition, FMaximum);
}

void TCArchiveData::Run(const QDate &archiveDate, const TArchiveKinds &kinds)
{
    // Midnight at the start of the day, compared with "<" in the queries: for 01/03/2024 a row of
    // 29/02/2024 23:59 goes, and one of 01/03/2024 00:00 stays.
    FArchiveDate = QDateTime(archiveDate, QTime(0, 0));
    QElapsedTimer elapsed;
    elapsed.start();
    SetMaximum(0);
    Memo(QStringLiteral("**************************** Archiving started ****************************"));
    try {
        if (kinds.LogFiles)
            DeleteLogFiles();
        if (kinds.ExportFiles)
            DeleteExportHeaders();
        // Member pointers paired with their ticks let one loop ask IsStopped before each of these
        // steps, so a Stop during one of them leaves out those after it. The order of the table is
        // the order of the run.
        const std::pair<bool, void (TCArchiveData::*)()> later[] = {
            {kinds.Intake, &TCArchiveData::DeleteIntake},
            {kinds.Orders, &TCArchiveData::DeleteClosedOrders},
            {kinds.HUCount, &TCArchiveData::DeleteHUCountTransactions},
            {kinds.HUPalletMove, &TCArchiveData::DeleteHUMoveTransactions},
            {kinds.HUCombineSplit, &TCArchiveData::DeleteHUCombineSplitTransactions},
            {kinds.HUArchive, &TCArchiveData::DeleteUnusedHUArchive},
        };
        for (const auto &[ticked, step] : later)
            if (ticked && !IsStopped())
                (this->*step)();
    } catch (const std::exception &e) {
        // Reached by what a step doesn't catch itself, such as a transaction that can't start or a
        // failed listing of orders. The remaining steps are dropped, but the closing lines below
        // are still written.
        const QString text = ExceptionText(e);
        Log(text);
        if (OnFatalError)
            OnFatalError(text);
        else
            ShowError(text);
    }
    Memo(QString());
    // The elapsed milliseconds are added to midnight to format them: 75250 shows as 01:15.250.
    Memo((IsStopped() ? QStringLiteral("User cancelled after ") : QStringLiteral("Completed in ")) +
         QTime(0, 0).addMSecs(int(elapsed.elapsed())).toString(QStringLiteral("mm:ss.zzz")));
    Memo(QStringLiteral("*************************** Archiving completed ***************************"));
    Memo(QString());
}

// Error files stay whatever their age. On Stop only the files whose detail went
// wholly are removed; the others keep every line.
void TCArchiveData::DeleteLogFiles()
{
    Log(QStringLiteral("Deleting LogFiles, please wait..."));
    // Started outside the try, so a failure here goes up to Run, while a failure of the statements
    // below stays within this step.
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    try {
        // Without coalesce a null STATUSID would make the comparison null and the row would never
        // be listed; as 0 it counts as not in error.
        const QList<int> ids = SelectIntList(
            FQuery,
            QStringLiteral("Select LOGFILEID From LOGFILES Where CREATEDATE < :DATE "
                           "And coalesce(STATUSID, 0) <> :ERROR Order By LOGFILEID"),
            {{QStringLiteral("DATE"), FArchiveDate}, {QStringLiteral("ERROR"), LogFileInError}});
        SetMaximum(int(ids.size()));
        // Ids whose detail lines are gone. Only these lose their header below: a Stop after 3 of
        // 10 files removes 3 headers and leaves 7 files whole.
        QList<int> emptied;
        for (int id : ids) {
            if (IsStopped())
                break;
            RunSQL(FQuery, QStringLiteral("Delete From LOGDETAIL Where LOGFILEID = :ID"), {{QStringLiteral("ID"), id}});
            emptied.append(id);
            Step();
        }
        // One statement takes all the emptied headers, with the ids bound as a single array text
        // that the server casts to int[].
        RunSQL(FQuery, QStringLiteral("Delete From LOGFILES Where LOGFILEID = Any(Cast(:IDS As int[]))"),
               {{QStringLiteral("IDS"), IdArrayText(emptied)}});
        transaction.Commit();
        Log(QStringLiteral("LogFiles deleted: ") + QString::number(emptied.size()));
    } catch (const std::exception &e) {
        // Brings back the detail lines along with the headers. The exception isn't thrown on, so
        // Run goes on to the next kind.
        transaction.Rollback();
        Log(ExceptionText(e));
    }
}

void TCArchiveData::DeleteExportHeaders()
{
    Log(QStringLiteral("Deleting ExportHeaders, please wait..."));
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    try {
        RunSQL(FQuery, QStringLiteral("Delete From EXPORTHEADERS Where CREATEDATE < :DATE"),
               {{QStringLiteral("DATE"), FArchiveDate}});
        // The count is read straight after the delete, while that is still the last statement
        // FQuery ran.
        Log(QStringLiteral("ExportHeaders deleted: ") + QString::number(FQuery.RowsAffected()));
        transaction.Commit();
    } catch (const std::exception &e) {
        transaction.Rollback();
        Log(ExceptionText(e));
    }
}

void TCArchiveData::DeleteIntake()
{
    Log(QStringLiteral("DeleteIntake not implemented yet"));
}

void TCArchiveData::DeleteClosedOrders()
{
    Log(QStringLiteral("Deleting Orders, please wait..."));
    // Listing failures end the run; each order then stands or falls on its own.
    QList<TArchiveOrder> orders;
    // The listing runs outside the per-order transactions and is read to its end and closed before
    // the first of them starts.
    FQuery.Close();
    FQuery.SetSQL(QStringLiteral("Select ORDERID, ORDERNO From ORDERHEADER Where STATUSID = :CLOSED "
                                 "And CLOSEDATE < :DATE"));
    FQuery.ParamByName("CLOSED").SetAsInteger(OrderClosed);
    FQuery.ParamByName("DATE").SetAsDateTime(FArchiveDate);
    FQuery.Open();
    for (; !FQuery.Eof(); FQuery.Next())
        orders.append({FQuery.Fields(0).AsInteger(), FQuery.Fields(1).AsString()});
    FQuery.Close();
    SetMaximum(int(orders.size()));
    int deleted = 0;
    for (const TArchiveOrder &order : orders) {
        if (IsStopped())
            break;
        // The try is inside the loop, so an order that is refused or fails costs only its own
        // transaction, and the orders committed before it stay deleted.
        try {
            TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
            DeleteOrder(order.id, order.no);
            transaction.Commit();
            // Counted only after the commit: 10 orders of which 2 are refused end at position 10
            // with 8 deleted.
            ++deleted;
        } catch (const std::exception &e) {
            // The transaction object belongs to the try block and is out of reach here, so the
            // rollback goes through the query.
            RollbackQuietly(FQuery);
            Log(ExceptionText(e));
        }
        Step();
    }
    Log(QStringLiteral("Orders deleted: ") + QString::number(deleted));
}

// Deletes one order inside the caller's transaction. All the checks come before the first delete,
// and each refuses by throwing, which the caller turns into a rollback and a log line.
void TCArchiveData::DeleteOrder(int orderID, const QString &orderNo)
{
    const TSqlParams id{{QStringLiteral("ID"), orderID}};
    // The header is locked and checked again, so an order reopened since the listing stays.
    const TSqlParams current{
        {QStringLiteral("ID"), orderID}, {QStringLiteral("CLOSED"), OrderClosed}, {QStringLiteral("DATE"), FArchiveDate}};
    const QString stillClosed =
        QStringLiteral("Where ORDERID = :ID And STATUSID = :CLOSED And CLOSEDATE < :DATE");
    // For Update holds the header's row lock until the caller commits or rolls back, so no other
    // session can reopen the order between this check and the deletes.
    if (SelectIntList(FQuery, QStringLiteral("Select ORDERID From ORDERHEADER ") + stillClosed + QStringLiteral(" For Update"),
                      current)
            .isEmpty())
        throw Exception(QStringLiteral("Order ") + orderNo + QStringLiteral(" is no longer closed"));

    const QString active = QStringLiteral("Order ") + orderNo + QStringLiteral(" is linked to active stock");
    // Selecting every column lets the loop find the quantities by their QTY prefix, so a quantity
    // column added to the table later is checked without a change here.
    RunSQL(FQuery, QStringLiteral("Select * From ORDERLINE Where ORDERID = :ID"), id);
    for (; !FQuery.Eof(); FQuery.Next())
        for (int i = 0; i < FQuery.FieldCount(); ++i) {
            // PostgreSQL gives unquoted column names in lower case, hence toUpper before the
            // comparison. A line with QTYORDERED 10 and its other QTY columns zero or null passes;
            // any other QTY column that isn't zero refuses the whole order.
            const QString field = FQuery.Fields(i).FieldName().toUpper();
            if (field.startsWith(QLatin1String("QTY")) && field != QLatin1String("QTYORDERED") &&
                !FQuery.Fields(i).IsNull() && FQuery.Fields(i).AsFloat() != 0) {
                FQuery.Close();
                throw Exception(active);
            }
        }
    FQuery.Close();

    // One HULINE row on any line of the order is enough to refuse it. The left join keeps a row
    // whose HUHEADER is missing, and coalesce then gives an empty number for the message.
    RunSQL(FQuery,
           QStringLiteral("Select coalesce(h.HUNO, '') From HULINE l Join ORDERLINE ol On ol.ORDERLINEID = l.ORDERLINEID "
                          "Left Join HUHEADER h On h.HUID = l.HUID Where ol.ORDERID = :ID Order By l.HULINEID Limit 1"),
           id);
    if (!FQuery.Eof()) {
        // Copied before Close, as the field can't be read once the result is gone.
        const QString huNo = FQuery.Fields(0).AsString();
        FQuery.Close();
        throw Exception(active + QStringLiteral(" (HU ") + huNo + QStringLiteral(")"));
    }
    FQuery.Close();

    // Rows that refer to the order go before the order itself. Table names can't be bound as
    // parameters, so they are put into the text, from this fixed list only.
    for (const char *table : {"STOCKADJUSTMENTS", "STOCKDESPATCHED", "STOCKCANCELLED", "MOVEMENTS"})
        RunSQL(FQuery, QStringLiteral("Delete From %1 Where ORDERID = :ID").arg(QLatin1String(table)), id);
    // Finds its rows through ORDERLINE, so it must run before the order lines are deleted.
    RunSQL(FQuery,
           QStringLiteral("Delete From ORDERLINEDETAIL Where ORDERLINEID In "
                          "(Select ORDERLINEID From ORDERLINE Where ORDERID = :ID)"),
           id);
    RunSQL(FQuery, QStringLiteral("Delete From ORDERLINE Where ORDERID = :ID"), id);
    RunSQL(FQuery, QStringLiteral("Delete From ORDERHEADER ") + stillClosed, current);
}

// Both tables are cleared in one transaction, so the counts leave MOVEMENTS and STOCKADJUSTMENTS
// together or not at all.
void TCArchiveData::DeleteHUCountTransactions()
{
    Log(QStringLiteral("Deleting HU Counts, please wait..."));
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    try {
        RunSQL(FQuery, QStringLiteral("Delete From MOVEMENTS Where TRANTYPEID = 112 And TRANDATE < :DATE"),
               {{QStringLiteral("DATE"), FArchiveDate}});
        Log(QStringLiteral("HUCount transactions deleted from Movements: ") + QString::number(FQuery.RowsAffected()));
        // A Stop between the two deletes is thrown as an exception, so that the handler undoes the
        // first one; committing here would leave the adjustments without their movements.
        if (IsStopped())
            throw Exception(QStringLiteral("Stopped"));
        Memo(QString());
        RunSQL(FQuery, QStringLiteral("Delete From STOCKADJUSTMENTS Where REASONID = 110 And TRANDATE < :DATE"),
               {{QStringLiteral("DATE"), FArchiveDate}});
        Log(QStringLiteral("HUCount transactions deleted from StockAdjustments: ") +
            QString::number(FQuery.RowsAffected()));
        transaction.Commit();
    } catch (const std::exception &e) {
        transaction.Rollback();
        Log(ExceptionText(e));
    }
}

// The types arrive as PostgreSQL array text such as {110,111}, bound as one parameter and cast by
// the server. Movements with an ORDERLINEID are left alone here; DeleteOrder removes the movements
// of an order by its ORDERID. The second argument only words the log lines.
void TCArchiveData::DeleteMovementsWithoutOrderLine(const QString &types, const QString &what)
{
    Log(QStringLiteral("Deleting ") + what + QStringLiteral(" transactions, please wait..."));
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    try {
        RunSQL(FQuery,
               QStringLiteral("Delete From MOVEMENTS Where TRANTYPEID = Any(Cast(:TYPES As int[])) "
                              "And TRANDATE < :DATE And ORDERLINEID Is Null"),
               {{QStringLiteral("TYPES"), types}, {QStringLiteral("DATE"), FArchiveDate}});
        Log(what + QStringLiteral(" transactions deleted from Movements: ") + QString::number(FQuery.RowsAffected()));
        transaction.Commit();
    } catch (const std::exception &e) {
        transaction.Rollback();
        Log(ExceptionText(e));
    }
}

void TCArchiveData::DeleteHUMoveTransactions()
{
    DeleteMovementsWithoutOrderLine(QStringLiteral("{110,111}"), QStringLiteral("HU and Pallet Move"));
}

void TCArchiveData::DeleteHUCombineSplitTransactions()
{
    DeleteMovementsWithoutOrderLine(QStringLiteral("{113,114,117,118}"),
                                    QStringLiteral("HUComb, HUSplit, HUCons and PU Flush"));
}

// Asks one table after another and stops at the first hit, so the later probes run only for units
// not found so far. Limit 1 keeps the server from gathering every match.
bool TCArchiveData::UnitIsReferenced(int huID)
{
    static const char *const probes[] = {
        "Select 1 From HUHEADER Where HUID = :ID Limit 1",
        "Select 1 From MOVEMENTS Where FROMHUID = :ID Limit 1",
        "Select 1 From MOVEMENTS Where TOHUID = :ID Limit 1",
        "Select 1 From STOCKADJUSTMENTS Where HUID = :ID Limit 1",
        "Select 1 From STOCKDESPATCHED Where HUID = :ID Limit 1",
        "Select 1 From DELIVERYLINE Where HUID = :ID Limit 1",
    };
    for (const char *probe : probes)
        if (SelectInt(FQuery, QLatin1String(probe), {{QStringLiteral("ID"), huID}}) == 1)
            return true;
    return false;
}

// One transaction for the step; on Stop the units deleted so far are committed.
void TCArchiveData::DeleteUnusedHUArchive()
{
    Log(QStringLiteral("Deleting unused HUArchive records, please wait..."));
    // Clears the figures of the step before while the listing runs and the total isn't known yet.
    SetMaximum(0);
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    try {
        const QList<int> ids = SelectIntList(
            FQuery, QStringLiteral("Select HUID From HUARCHIVE Where ARCHIVEDATE < :DATE Order By ARCHIVEDATE, HUID"),
            {{QStringLiteral("DATE"), FArchiveDate}});
        SetMaximum(int(ids.size()));
        const QString selected = RepairCount(int(ids.size()));
        int deleted = 0;
        for (int huID : ids) {
            if (IsStopped())
                break;
            // Checked for each unit just before its delete, not in the listing. A unit still
            // referred to keeps its archive row but counts as a step.
            if (!UnitIsReferenced(huID)) {
                const TSqlParams id{{QStringLiteral("ID"), huID}};
                RunSQL(FQuery, QStringLiteral("Delete From HUTAKEOVER Where HUID = :ID"), id);
                RunSQL(FQuery, QStringLiteral("Delete From HUARCHIVE Where HUID = :ID"), id);
                ++deleted;
                // Logs at every hundredth delete: 250 units give lines at 100 and 200, and the
                // closing line gives 250.
                if (deleted % 100 == 0)
                    Log(QStringLiteral("Deleted ") + RepairCount(deleted) + QStringLiteral(" of ") + selected +
                        QStringLiteral(" HUs"));
            }
            Step();
        }
        transaction.Commit();
        Log(QStringLiteral("Done - ") + RepairCount(deleted) + QStringLiteral(" of ") + selected +
            QStringLiteral(" HUs deleted"));
    } catch (const std::exception &e) {
        // One failure undoes every unit of this step, including those already reported in the log.
        transaction.Rollback();
        Log(ExceptionText(e));
    }
}
