/*
 * Changes the state of an order or its lines by moving unit counts between the QTY columns of
 * ORDERLINE and by setting the status or mode of ORDERHEADER. The actions share one query object
 * and follow one pattern: start a transaction, lock the rows the decision rests on, check them
 * again, write, then commit. An exception on the way leaves the commit out, so a refusal leaves no
 * half-done move behind. Units are moved, not created: what one stage column gains, another loses
 * in the same statement.
 */
#include "orders/enquiry/uOrderActions.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/grid/uGridTools.h"
#include "core/stock/uStockStatuses.h"
#include "orders/options/uOrderOptions.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QList>

namespace orderactions_detail {

TSqlParams Id(const char *name, int value)
{
    return {{QLatin1String(name), value}};
}

// The stage column of an HU line status under investigation can return to.
QString StageOfStatus(int statusID)
{
    switch (statusID) {
    case kAllocated:
        return QStringLiteral("QTYAL");
    case kPickReady:
        return QStringLiteral("QTYPR");
    case kPacking:
        return QStringLiteral("QTYPA");
    default:
        // Throwing stops the revert before anything is written for this line, instead of adding
        // units to a wrong column.
        throw Exception(QStringLiteral("Unknown order line status"));
    }
}

} // namespace orderactions_detail

namespace oad = orderactions_detail;

namespace orderactions_detail {

const QString kAlreadyClosed = QStringLiteral("The order has already been closed.");

// Locks the header of the order (or of the line's order) and gives its status; -1 when
// there is none. The menu offered the action from a row that may be stale.
int LockedOrderStatus(TPgQuery &q, int orderID, int orderLineID = 0)
{
    // A line number takes precedence and orderID is then ignored, which is why the line actions
    // pass 0 for it. "for update of h" locks the header alone, not the joined line.
    if (orderLineID > 0)
        return SelectInt(q,
                         QStringLiteral("select h.STATUSID from ORDERHEADER h join ORDERLINE l on l.ORDERID = h.ORDERID "
                                        "where l.ORDERLINEID = :ID for update of h"),
                         Id("ID", orderLineID), -1);
    return SelectInt(q, QStringLiteral("select STATUSID from ORDERHEADER where ORDERID = :ID for update"),
                     Id("ID", orderID), -1);
}

void RefuseClosed(TPgQuery &q, int orderID, int orderLineID = 0)
{
    // A missing order gives -1 and passes; the update that follows then matches no row. The lock
    // taken here lasts until the caller's transaction ends, so the order cannot be closed between
    // this check and the write.
    if (LockedOrderStatus(q, orderID, orderLineID) == kOrderClosed)
        throw Exception(kAlreadyClosed);
}

} // namespace orderactions_detail

TCOrderActions::TCOrderActions(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

QString TCOrderActions::FullPickRefusal(int orderID)
{
    // The order of the table decides which stage is reported. With 5 units in QTYAL and 3 in QTYPA
    // the text names the 5 ALLOCATED units and says nothing of the others.
    static const struct
    {
        const char *column;
        const char *word;
    } stages[] = {{"QTYAL", "ALLOCATED"}, {"QTYPI", "PICKING"},   {"QTYPA", "PACKING"},   {"QTYPD", "PACKED"},
                  {"QTYCK", "CHECKED"},   {"QTYDP", "DESPATCHED"}, {"QTYSL", "SEALED"},   {"QTYCN", "CONFIRMED"},
                  {"QTYSD", "SHIPPED"},   {"QTYCA", "CANCELLED"},  {"QTYCM", "COMPLETED"}};
    QStringList sums;
    // Without coalesce an order that has no lines would give null sums instead of zeros.
    for (const auto &s : stages)
        sums.append(QStringLiteral("coalesce(sum(%1), 0) as %1").arg(QLatin1String(s.column)));
    RunSQL(FQuery, QStringLiteral("select ") + sums.join(QStringLiteral(", "))
                       + QStringLiteral(" from ORDERLINE where ORDERID = :ORDERID"),
           oad::Id("ORDERID", orderID));
    for (const auto &s : stages) {
        const qint64 sum = FQuery.FieldByName(s.column).AsLargeInt();
        if (sum > 0) {
            // Closed before returning because the caller goes on to use the same query object.
            FQuery.Close();
            return QStringLiteral("There are ") + FormatThousands(sum) + QStringLiteral(" unit(s) in ")
                   + QLatin1String(s.word)
                   + (QLatin1String(s.column) == QLatin1String("QTYCA") ? QStringLiteral(" status already.")
                                                                        : QStringLiteral(" status."))
                   + QStringLiteral("  Please process or complete these unit(s) first.");
        }
    }
    FQuery.Close();
    // The second test looks at the stock itself: HU lines still pointing at a line of the order
    // block the close even when the counters above are zero. The left join keeps a status that has
    // no STATUS row in the list.
    RunSQL(FQuery,
           QStringLiteral("select H.STATUSID, S.STATUSDESC, sum(H.UNITQTY) as QTY from HULINE H "
                          "join ORDERLINE OL on OL.ORDERLINEID = H.ORDERLINEID "
                          "left join STATUS S on S.STATUSID = H.STATUSID where OL.ORDERID = :ORDERID "
                          "group by H.STATUSID, S.STATUSDESC order by H.STATUSID"),
           oad::Id("ORDERID", orderID));
    QString lines;
    for (; !FQuery.Eof(); FQuery.Next())
        lines += QStringLiteral("\r\nStatus: ") + FQuery.FieldByName("STATUSDESC").AsString()
                 + QStringLiteral("  - Stock: ") + FormatThousands(FQuery.FieldByName("QTY").AsLargeInt());
    FQuery.Close();
    if (lines.isEmpty())
        return {};
    return QStringLiteral("The following stock was found linked to this order:\r\n") + lines
           + QStringLiteral("\r\n\r\nPlease rollback this stock first");
}

void TCOrderActions::CloseOrder(int orderID, const QString &reason)
{
    // The literal 1450 has to stay the same status as kOrderClosed, because the closed checks
    // compare with the constant. The caller provides the transaction, so the header change and the
    // moved units are committed together.
    UpdateWithHistory(FQuery,
                      QStringLiteral("update ORDERHEADER set STATUSID = 1450, CLOSEDATE = now(), CLOSEUID = :UID, "
                                     "CLOSEREASON = :REASON, EXPORTID = -1 where ORDERID = :ORDERID"),
                      {{"UID", FCore.User().FUID},
                       {"REASON", reason},
                       {"ORDERID", orderID}},
                      QStringLiteral("ORDERHEADER"), QStringLiteral("ORDERID"), orderID);
}

void TCOrderActions::CloseFullPick(int orderID)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    // The header row lock keeps a second workstation out until this close is decided;
    // it then finds the order closed.
    const int status = SelectInt(FQuery,
                                 QStringLiteral("select STATUSID from ORDERHEADER where ORDERID = :ORDERID for update"),
                                 oad::Id("ORDERID", orderID), -1);
    // A missing order gives -1 here and is not taken as closed.
    if (status == kClosed)
        throw Exception(oad::kAlreadyClosed);
    // Checked again although the screen asked before its prompt: units may have been allocated
    // while the question was open.
    if (const QString refusal = FullPickRefusal(orderID); !refusal.isEmpty())
        throw Exception(refusal);
    // Both assignments read the row as it was before the update, so QTYNW 10 and QTYCA 0 become
    // QTYNW 0 and QTYCA 10. A line left with new units would stay outstanding on a closed order.
    RunSQL(FQuery, QStringLiteral("update ORDERLINE set QTYCA = QTYCA + QTYNW, QTYNW = 0 where ORDERID = :ORDERID"),
           oad::Id("ORDERID", orderID));
    CloseOrder(orderID, QStringLiteral("FullPick"));
    transaction.Commit();
}

bool TCOrderActions::CloseOrderIfComplete(int orderID)
{
    // Neither locks the header nor starts a transaction; CompleteLines does both before calling
    // it, and another caller has to do the same. DONE adds three separate sums, each with its own
    // coalesce, since one null would make the whole total null.
    RunSQL(FQuery,
           QStringLiteral("select coalesce(sum(QTYORDERED), 0) as ORDERED, "
                          "coalesce(sum(QTYSD), 0) + coalesce(sum(QTYCA), 0) + coalesce(sum(QTYCM), 0) as DONE, "
                          "(select STATUSID from ORDERHEADER where ORDERID = :ORDERID) as STATUSID "
                          "from ORDERLINE where ORDERID = :ORDERID"),
           oad::Id("ORDERID", orderID));
    // Ordered 10 with 6 shipped, 1 cancelled and 3 completed gives 10 = 10 and closes; with 2
    // completed it is 10 against 9 and stays open. The status test prevents a second close from
    // overwriting the first close's date, user and reason.
    const bool complete = FQuery.FieldByName("ORDERED").AsLargeInt() == FQuery.FieldByName("DONE").AsLargeInt()
                          && FQuery.FieldByName("STATUSID").AsInteger() != kClosed;
    FQuery.Close();
    if (complete)
        CloseOrder(orderID, QStringLiteral("CompleteLines"));
    return complete;
}

bool TCOrderActions::CompleteLines(int orderID, int orderLineID)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    // Wanted for the lock alone, the value is dropped. Two workstations completing different lines
    // then run one after the other, and the later one sees the earlier one's units in the totals.
    SelectInt(FQuery, QStringLiteral("select ORDERID from ORDERHEADER where ORDERID = :ORDERID for update"),
              oad::Id("ORDERID", orderID));
    // Both numbers must match, so a line that belongs to another order is left alone.
    if (orderLineID > 0)
        RunSQL(FQuery,
               QStringLiteral("update ORDERLINE set QTYCM = QTYCM + QTYNW, QTYNW = 0 "
                              "where ORDERLINEID = :ORDERLINEID and ORDERID = :ORDERID"),
               {{"ORDERLINEID", orderLineID}, {"ORDERID", orderID}});
    else
        RunSQL(FQuery, QStringLiteral("update ORDERLINE set QTYCM = QTYCM + QTYNW, QTYNW = 0 where ORDERID = :ORDERID"),
               oad::Id("ORDERID", orderID));
    // Has to follow the move, as the completed units count towards DONE.
    const bool closed = CloseOrderIfComplete(orderID);
    transaction.Commit();
    return closed;
}

void TCOrderActions::UnCompleteLine(int orderLineID)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    oad::RefuseClosed(FQuery, 0, orderLineID);
    // The whole completed quantity goes back: QTYNW 4 and QTYCM 6 become 10 and 0. There is no
    // partial un-complete.
    RunSQL(FQuery, QStringLiteral("update ORDERLINE set QTYNW = QTYNW + QTYCM, QTYCM = 0 where ORDERLINEID = :ID"),
           oad::Id("ID", orderLineID));
    transaction.Commit();
}

void TCOrderActions::UnCancelLine(int orderLineID)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    oad::RefuseClosed(FQuery, 0, orderLineID);
    // Works like UnCompleteLine with QTYCA as the source, and takes back the full cancelled
    // quantity of the line.
    RunSQL(FQuery, QStringLiteral("update ORDERLINE set QTYNW = QTYNW + QTYCA, QTYCA = 0 where ORDERLINEID = :ID"),
           oad::Id("ID", orderLineID));
    transaction.Commit();
}

void TCOrderActions::Block(int orderID)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    oad::RefuseClosed(FQuery, orderID);
    RunSQL(FQuery, QStringLiteral("update ORDERHEADER set MODEID = 1480 where ORDERID = :ORDERID"),
           oad::Id("ORDERID", orderID));
    transaction.Commit();
}

void TCOrderActions::RevertInvestigation(int huLineID, int orderLineID, int prevStatusID, int qty, bool prevToNull)
{
    // Resolved first so that an unknown previous status throws before the HU line is touched.
    const QString stage = oad::StageOfStatus(prevStatusID);
    // The right-hand side reads the old row, so STATUSID receives the previous status even though
    // PREVSTATUSID is cleared in the same statement. RemoveBlock clears it to null and
    // ReleaseFromInvestigation to 0.
    RunSQL(FQuery,
           QStringLiteral("update HULINE set STATUSID = PREVSTATUSID, PREVSTATUSID = ")
               + (prevToNull ? QStringLiteral("null") : QStringLiteral("0"))
               + QStringLiteral(" where HULINEID = :ID and STATUSID = 1112"),
           oad::Id("ID", huLineID));
    // The stage name is put into the text because a column cannot be bound; it comes from the
    // fixed list in StageOfStatus. With qty 5 and previous status kPacking, QTYPA rises by 5 and
    // QTYIN falls by 5.
    RunSQL(FQuery,
           QStringLiteral("update ORDERLINE set %1 = %1 + :QTY, QTYIN = QTYIN - :QTY where ORDERLINEID = :ID").arg(stage),
           {{"QTY", qty}, {"ID", orderLineID}});
}

void TCOrderActions::ClearModeWhenNothingInvestigated(int orderID)
{
    // Condition and update are one statement, so the mode stays while another line of the order
    // still has units in QTYIN. Callers run it after the reverts, which lower that sum.
    RunSQL(FQuery,
           QStringLiteral("update ORDERHEADER set MODEID = null where ORDERID = :ORDERID and "
                          "coalesce((select sum(QTYIN) from ORDERLINE where ORDERID = :ORDERID), 0) = 0"),
           oad::Id("ORDERID", orderID));
}

namespace orderactions_detail {

struct TInvestigated
{
    int HULineID, OrderLineID, PrevStatusID, Qty;
};

// The HU lines under investigation that the condition picks, locked in key order.
QList<TInvestigated> Investigated(TPgQuery &q, const QString &condition, const TSqlParams &params)
{
    // The fixed key order makes two workstations lock shared rows in the same sequence, so neither
    // waits for the other in a circle. The join serves the condition and is not locked.
    RunSQL(q,
           QStringLiteral("select H.HULINEID, H.ORDERLINEID, H.PREVSTATUSID, H.UNITQTY from HULINE H "
                          "join ORDERLINE OL on OL.ORDERLINEID = H.ORDERLINEID where H.STATUSID = 1112 and ")
               + condition + QStringLiteral(" order by H.HULINEID for update of H"),
           params);
    // Copied out in full and closed because the reverts run their updates on this same query
    // object.
    QList<TInvestigated> rows;
    for (; !q.Eof(); q.Next())
        rows.append({q.FieldByName("HULINEID").AsInteger(), q.FieldByName("ORDERLINEID").AsInteger(),
                     q.FieldByName("PREVSTATUSID").AsInteger(), q.FieldByName("UNITQTY").AsInteger()});
    q.Close();
    return rows;
}

} // namespace orderactions_detail

void TCOrderActions::RemoveBlock(int orderID)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    // The header is locked before the HU lines. A closed order is refused only when there is stock
    // to revert; otherwise its mode can still be cleared.
    const bool closed = oad::LockedOrderStatus(FQuery, orderID) == kClosed;
    const auto rows = oad::Investigated(FQuery, QStringLiteral("OL.ORDERID = :ORDERID and OL.QTYIN > 0"),
                                        oad::Id("ORDERID", orderID));
    // Reverted stock would give a closed order allocated units again.
    if (closed && !rows.isEmpty())
        throw Exception(oad::kAlreadyClosed);
    for (const auto &r : rows)
        RevertInvestigation(r.HULineID, r.OrderLineID, r.PrevStatusID, r.Qty, true);
    ClearModeWhenNothingInvestigated(orderID);
    transaction.Commit();
}

bool TCOrderActions::ReleaseFromInvestigation(int orderLineID)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    const auto rows = oad::Investigated(FQuery, QStringLiteral("H.ORDERLINEID = :ID"), oad::Id("ID", orderLineID));
    if (rows.isEmpty()) {
        transaction.Commit(); // nothing was written
        return false;
    }
    for (const auto &r : rows)
        RevertInvestigation(r.HULineID, r.OrderLineID, r.PrevStatusID, r.Qty, false);
    // The caller knows only the line, while the mode belongs to the order.
    const int orderID = SelectInt(FQuery, QStringLiteral("select ORDERID from ORDERLINE where ORDERLINEID = :ID"),
                                  oad::Id("ID", orderLineID));
    ClearModeWhenNothingInvestigated(orderID);
    transaction.Commit();
    return true;
}

void TCOrderActions::EditReference(int orderLineID, const QString &text)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    // Trimming only decides whether the text is blank; other text keeps its outer spaces. The
    // invalid QVariant is bound as null.
    RunSQL(FQuery, QStringLiteral("update ORDERLINE set REF1 = :REF1 where ORDERLINEID = :ID"),
           {{"REF1", text.trimmed().isEmpty() ? QVariant() : QVariant(text)},
            {"ID", orderLineID}});
    transaction.Commit();
}
