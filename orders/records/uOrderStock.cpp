/*
 * Keeps an order's stock and its counters in step, and holds order lines for an allocation task.
 * Releasing an HU line changes the stock row first and then the order line's stage columns, both
 * on the caller's transaction, so a rollback undoes both. Reserving touches only ORDERLINE: it
 * stamps a task id, such as NewTaskID draws, and an expiry time. The methods share one query
 * object, so ReleaseLine copies the row's fields out before it runs the next statement.
 */
#include "orders/records/uOrderStock.h"

#include "core/db/uDatabasePG.h"
#include "core/stock/uStockStatuses.h"
#include "core/stock/uStockWrites.h"
#include "orders/records/uOrderStages.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

TCOrderStock::TCOrderStock(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

int TCOrderStock::ReleaseLine(int huLineID, TReleaseMerge merge)
{
    RequireTransaction(FQuery, QStringLiteral("Releasing order stock"));
    RunSQL(FQuery,
           QStringLiteral("select HUID, ITEMID, UNITQTY, STATUSID, ORDERLINEID from HULINE "
                          "where HULINEID = :ID for update"),
           {{QStringLiteral("ID"), huLineID}});
    if (FQuery.Eof())
        throw Exception(QStringLiteral("HU line %1 no longer exists.").arg(huLineID));
    const int huID = FQuery.FieldByName("HUID").AsInteger();
    const int itemID = FQuery.FieldByName("ITEMID").AsInteger();
    const int qty = FQuery.FieldByName("UNITQTY").AsInteger();
    const int status = FQuery.FieldByName("STATUSID").AsInteger();
    // Read apart from the id, because a line without an order line still goes back to available
    // stock but has no stage column to correct.
    const bool linked = !FQuery.FieldByName("ORDERLINEID").IsNull();
    const int orderLineID = FQuery.FieldByName("ORDERLINEID").AsInteger();
    FQuery.Close();
    // Looked up before the first write, so a status without a column raises while nothing has
    // changed yet, even for an unlinked line.
    const QString column = StageColumnFor(status);

    const QString freeOnly = merge == TReleaseMerge::FreeAvailable
                                 ? QStringLiteral(" and ORDERLINEID is null and TASKID is null")
                                 : QString();
    // Finds, locks and tops up the receiving line in one statement; the lowest HULINEID wins, and
    // 0 means there was none. Releasing 5 units beside an available line of 12 leaves one line of
    // 17.
    const int target = SelectInt(
        FQuery,
        QStringLiteral("with target as (select HULINEID from HULINE where HUID = :HUID and ITEMID = :ITEMID "
                       "and STATUSID = :AVAILABLE and HULINEID <> :ID%1 order by HULINEID limit 1 for update) "
                       "update HULINE h set UNITQTY = h.UNITQTY + :QTY from target t "
                       "where h.HULINEID = t.HULINEID returning h.HULINEID")
            .arg(freeOnly),
        {{QStringLiteral("HUID"), huID},
         {QStringLiteral("ITEMID"), itemID},
         {QStringLiteral("AVAILABLE"), kAvailable},
         {QStringLiteral("ID"), huLineID},
         {QStringLiteral("QTY"), qty}});
    FQuery.Close();
    if (target) {
        RunSQL(FQuery, QStringLiteral("delete from HULINE where HULINEID = :ID"), {{QStringLiteral("ID"), huLineID}});
    } else {
        RunSQL(FQuery,
               QStringLiteral("update HULINE set STATUSID = :AVAILABLE, TASKID = null, ORDERLINEID = null "
                              "where HULINEID = :ID"),
               {{QStringLiteral("AVAILABLE"), kAvailable}, {QStringLiteral("ID"), huLineID}});
    }
    if (linked)
        RunSQL(FQuery,
               QStringLiteral("update ORDERLINE set QTYNW = QTYNW + :QTY, %1 = %1 - :QTY where ORDERLINEID = :OL")
                   .arg(column),
               {{QStringLiteral("QTY"), qty}, {QStringLiteral("OL"), orderLineID}});
    return target ? target : huLineID;
}

int TCOrderStock::NewTaskID()
{
    return GetNextSequenceValue(FQuery, QStringLiteral("GEN_TASKID"));
}

// An expired hold is taken over by overwriting its TASKID. A hold still running counts as taken
// even for the same task, so a second call does not extend it. The database's localtimestamp
// stands still within a transaction, so the five minutes run from the transaction's start.
int TCOrderStock::ReserveOrderLines(int taskID, const QList<int> &orderIDs)
{
    // The free test is made again under the row lock, so of two workstations reserving
    // the same line one gets it; a line an allocation run holds locked is not waited for.
    RunSQL(
        FQuery,
        QStringLiteral("update ORDERLINE set TASKID = :TASKID, ALLOCTIMEOUT = localtimestamp + interval '5 minutes', "
                       "TASKQTYAL = 0, TASKQTYPR = 0, TASKQTYPD = 0, TASKFULLHU = 0, TASKFULLQTY = 0 "
                       "where ORDERLINEID in (select l.ORDERLINEID from ORDERLINE l "
                       "where l.ORDERID = any(:ORDERIDS::int[]) and l.QTYNW > 0 "
                       "and (l.TASKID is null or l.ALLOCTIMEOUT is null or l.ALLOCTIMEOUT <= localtimestamp) "
                       "order by l.ORDERLINEID for update skip locked)"),
        {{QStringLiteral("TASKID"), taskID}, {QStringLiteral("ORDERIDS"), IdArrayText(orderIDs)}});
    return FQuery.RowsAffected();
}
