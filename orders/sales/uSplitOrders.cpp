/*
 * Moves units from one order of a sales order to another, either a new order for a location or one
 * that exists already. Move runs the whole job in one transaction: it locks the sales order,
 * settles the target through NewOrder or CheckExisting, then has MoveLine shift each line's
 * counters and MoveHULines relink the stock behind them. A source order left without lines is
 * deleted. All methods work on one shared query object, so results are read out and closed before
 * the next statement. The remaining methods supply the screen's data and set the sales order's
 * status.
 */
#include "orders/sales/uSplitOrders.h"

#include "core/business/uCore.h"
#include "core/business/uOrderNumbers.h"
#include "core/db/uDatabasePG.h"
#include "core/stock/uStockStatuses.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <algorithm>

namespace splitorders_detail {

const QString kTooMany = QStringLiteral("Cannot move more units than available");

// Columns a new order takes over unchanged from the source order, its status included. The insert
// in NewOrder lists the location's columns separately, so a name such as DESTCITY must not be
// added here too: naming a column twice makes the insert fail.
const QStringList kCopied{"SALESORDERID", "CLIENTID",   "ORDERSOURCE",  "PRIORITY",     "DUEDATE",
                          "ORDERTYPEID",  "CREATEUID",  "SERVICELEVELID", "SHIPFROMDATE", "VAS",
                          "VASTEXT",      "SUBPACK",    "EXPORTTRIGGER", "COURIERREF",  "CHECKMETHODID",
                          "SALESORG",     "INPUTLINE",  "NOTE1",        "DESTHUB",      "DESTCONTACT",
                          "EXPORTID",     "STATUSID"};

} // namespace splitorders_detail

namespace sod = splitorders_detail;

TCSplitOrders::TCSplitOrders(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

std::optional<TSalesOrderHead> TCSplitOrders::ReadSalesOrder(const QString &salesOrderNo)
{
    // If several locations share the destination number, the lowest LOCATIONID is taken.
    RunSQL(FQuery,
           QStringLiteral("select S.*, (select L.LOCATIONID from LOCATIONS L where L.LOCATIONNO = S.DESTNO "
                          "order by L.LOCATIONID limit 1) as LOCATIONID from SALESORDERS S where S.SALESORDERNO = :NO"),
           {{"NO", salesOrderNo}});
    std::optional<TSalesOrderHead> head;
    if (!FQuery.IsEmpty()) {
        auto text = [this](const char *f) { return FQuery.FieldByName(f).AsString().trimmed(); };
        // Filled by position, in the order the struct declares its fields. Most are strings, so
        // swapping two of them in either place would compile and show the wrong text.
        head = TSalesOrderHead{FQuery.FieldByName("SALESORDERID").AsInteger(),
                               FQuery.FieldByName("STATUSID").AsInteger(),
                               FQuery.FieldByName("LOCATIONID").AsInteger(),
                               text("DESTNO"),
                               text("DESTNAME1"),
                               text("DESTNAME2"),
                               text("DESTADDRESS1"),
                               text("DESTADDRESS2"),
                               text("DESTCITY"),
                               text("DESTPOSTALCODE"),
                               text("DESTCONTACT"),
                               text("DESTTELEPHONE")};
    }
    FQuery.Close();
    return head;
}

// The left join keeps orders without lines; their sums come back null rather than 0. Grouping by
// ORDERID alone relies on it being the primary key of ORDERHEADER.
QString TCSplitOrders::OrdersSQL()
{
    return QStringLiteral("select O.ORDERID, O.ORDERNO, O.DESTNO, O.DESTNAME1, O.DESTNAME2, O.DESTADDRESS1, "
                          "O.DESTADDRESS2, O.STATUSID, sum(L.QTYORDERED) as QTYORDERED, sum(L.QTYNW) as QTYNW, "
                          "sum(L.QTYAL) as QTYAL, sum(L.QTYPR) as QTYPR from ORDERHEADER O left join ORDERLINE L "
                          "on L.ORDERID = O.ORDERID where O.SALESORDERID = :SO group by O.ORDERID "
                          "order by O.ORDERNO");
}

// The movable filter names the same three stages MoveLine takes units from, so the two must change
// together. WIP adds up units in four later stages, which a move leaves where they are.
QString TCSplitOrders::LinesSQL(bool onlyMovable)
{
    return QStringLiteral("select L.ORDERLINEID, D.DEPARTMENTDESC, P.STYLENO, P.STYLEDESC, P.SKUNO, L.QTYORDERED, "
                          "L.QTYNW, L.QTYAL, L.QTYPR, L.QTYPI + L.QTYPA + L.QTYPD + L.QTYCK as WIP from ORDERLINE L "
                          "left join PRODUCTMASTER P on P.PRODUCTID = L.PRODUCTID "
                          "left join DEPARTMENTS D on D.DEPARTMENTNO = P.DEPARTMENTNO where L.ORDERID = :ORDERID")
           + (onlyMovable ? QStringLiteral(" and (L.QTYNW > 0 or L.QTYAL > 0 or L.QTYPR > 0)") : QString())
           + QStringLiteral(" order by L.LINENO, L.ORDERLINEID");
}

// The order being split is in the list too if it belongs to the sales order; CheckExisting refuses
// it as a target.
QList<std::pair<QString, QString>> TCSplitOrders::ExistingOrders(int salesOrderID)
{
    RunSQL(FQuery,
           QStringLiteral("select ORDERID, ORDERNO, DESTNAME1 from ORDERHEADER where SALESORDERID = :SO order by ORDERNO"),
           {{"SO", salesOrderID}});
    QList<std::pair<QString, QString>> orders;
    for (; !FQuery.Eof(); FQuery.Next())
        orders.append({FQuery.FieldByName("ORDERID").AsString(),
                       FQuery.FieldByName("ORDERNO").AsString().trimmed() + QStringLiteral(" - ")
                           + FQuery.FieldByName("DESTNAME1").AsString().trimmed()});
    FQuery.Close();
    return orders;
}

QString TCSplitOrders::OrderNoOf(int orderID)
{
    // Eight is a minimum width: 4711 becomes "00004711", while a nine-digit id keeps all its
    // digits.
    return QStringLiteral("%1").arg(orderID, 8, 10, QLatin1Char('0'));
}

// Runs inside Move's transaction and makes all its checks before the insert, so each refusal comes
// with its own message. The new order has no lines yet; MoveLine adds them.
int TCSplitOrders::NewOrder(int salesOrderID, int sourceOrderID, int locationID)
{
    if (locationID <= 0)
        throw Exception(QStringLiteral("Please select a location first"));
    if (SelectInt(FQuery, QStringLiteral("select count(*) from LOCATIONS where LOCATIONID = :ID"),
                  {{"ID", locationID}})
        == 0)
        throw Exception(QStringLiteral("Location does not exist. Please select a valid location"));
    // A sales order is to have one order per destination here, so a second one is refused and the
    // message names the first.
    RunSQL(FQuery,
           QStringLiteral("select O.ORDERNO from ORDERHEADER O join LOCATIONS L on L.LOCATIONNO = O.DESTNO "
                          "where L.LOCATIONID = :LOC and O.SALESORDERID = :SO order by O.ORDERID limit 1"),
           {{"LOC", locationID}, {"SO", salesOrderID}});
    if (!FQuery.IsEmpty()) {
        // Copied before the query is closed, because the message below still needs it.
        const QString existing = FQuery.Fields(0).AsString().trimmed();
        FQuery.Close();
        throw Exception(QStringLiteral("An order (") + existing
                        + QStringLiteral(") already exists for the selected destination.  If you want to add to this "
                                         "order please use the \"existing order\" option."));
    }
    FQuery.Close();
    // The row lock keeps the source order from being deleted or changed between this check and the
    // insert that copies from it.
    if (SelectInt(FQuery, QStringLiteral("select ORDERID from ORDERHEADER where ORDERID = :ID for update"),
                  {{"ID", sourceOrderID}})
        == 0)
        throw Exception(QStringLiteral("From order does not exist anymore?"));
    const int orderID = GetNextSequenceValue(FQuery, QStringLiteral("GEN_ORDERID"));
    const QString orderNo = OrderNoOf(orderID);
    // Taken before the count, so that another session using the same lock cannot add this number
    // between the count and the insert.
    LockOrderNumber(FQuery, orderNo);
    if (SelectInt(FQuery, QStringLiteral("select count(*) from ORDERHEADER where ORDERNO = :NO"),
                  {{"NO", orderNo}})
        > 0)
        throw Exception(QStringLiteral("Order No ") + orderNo + QStringLiteral(" already exists!"));
    const QString copied = sod::kCopied.join(QStringLiteral(", "));
    QStringList fromSource;
    // Built from the same list as the target columns, so both sides of the insert stay in the same
    // order.
    for (const QString &c : sod::kCopied)
        fromSource.append(QStringLiteral("O.") + c);
    // Columns pair up by position: ADDRESS3 goes to DESTCITY, ADDRESS4 to DESTTOWNCODE and REF1 to
    // DESTREF. The two tables are not joined by a condition; it stays at one row because each is
    // narrowed to a single id.
    RunSQL(FQuery,
           QStringLiteral("insert into ORDERHEADER (ORDERID, ORDERNO, ") + copied
               + QStringLiteral(", DESTNO, DESTNAME1, DESTNAME2, DESTADDRESS1, DESTADDRESS2, DESTCITY, DESTTOWNCODE, "
                                "DESTPOSTALCODE, DESTCOUNTRYCODE, DESTTELEPHONE, DESTREF) select :NEWID, :NEWNO, ")
               + fromSource.join(QStringLiteral(", "))
               + QStringLiteral(", L.LOCATIONNO, L.LOCATIONNAME1, L.LOCATIONNAME2, L.ADDRESS1, L.ADDRESS2, L.ADDRESS3, "
                                "L.ADDRESS4, L.POSTALCODE, L.COUNTRYCODE, L.TELEPHONE, L.REF1 from ORDERHEADER O, "
                                "LOCATIONS L where O.ORDERID = :SOURCE and L.LOCATIONID = :LOC"),
           {{"NEWID", orderID},
            {"NEWNO", orderNo},
            {"SOURCE", sourceOrderID},
            {"LOC", locationID}});
    RunSQL(FQuery, QStringLiteral("select LOCATIONNO from LOCATIONS where LOCATIONID = :LOC"),
           {{"LOC", locationID}});
    const QString no = FQuery.Fields(0).AsString();
    FQuery.Close();
    // Called after the insert, since the order has to exist before anything is attached to it, and
    // after the close, since the same query is handed over.
    FCore.AddLocationTemplatesToOrder(FQuery, no, orderID);
    return orderID;
}

int TCSplitOrders::CheckExisting(int salesOrderID, int sourceOrderID, int orderID)
{
    // An order of a different sales order is not found and gives -1, just like one that was
    // deleted. The row lock holds the status that is checked here until the transaction ends.
    const int status = SelectInt(FQuery,
                                 QStringLiteral("select STATUSID from ORDERHEADER where ORDERID = :ID and "
                                                "SALESORDERID = :SO for update"),
                                 {{"ID", orderID}, {"SO", salesOrderID}}, -1);
    if (orderID <= 0 || status == -1)
        throw Exception(QStringLiteral("The existing order does not exist anymore"));
    if (status == kOrderClosed)
        throw Exception(QStringLiteral("The existing order has been closed and cannot be appended to anymore"));
    if (orderID == sourceOrderID)
        throw Exception(
            QStringLiteral("Cannot move units to the same order.  Please select a different order to append to"));
    // Handed back so that Move can use this check and NewOrder in one expression.
    return orderID;
}

const QString TCSplitOrders::kBadMove =
    QStringLiteral("The move quantity must be a whole number from 0 up to the units available");

// The share lock on the sales order lets several moves run side by side; the rows they change are
// locked one by one further down. A line with Move 0 is accepted and skipped, so the caller can
// pass all lines of the screen.
int TCSplitOrders::Move(int salesOrderID, int sourceOrderID, const TSplitTarget &target, const QList<TMoveLine> &lines)
{
    // Checked before the transaction starts. The upper limit has to wait for MoveLine, which knows
    // the current quantities.
    for (const TMoveLine &l : lines)
        if (l.Move < 0)
            throw Exception(kBadMove);
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    // Closing the sales order waits for the move, and a move after the close is refused.
    if (SelectInt(FQuery, QStringLiteral("select STATUSID from SALESORDERS where SALESORDERID = :ID for share"),
                  {{"ID", salesOrderID}}, -1)
        != kOpen)
        throw Exception(QStringLiteral("The sales order is not in an OPEN status anymore"));
    // The target is settled before any units move, so a refused target costs no line updates.
    const int targetID = target.NewOrder ? NewOrder(salesOrderID, sourceOrderID, target.LocationID)
                                         : CheckExisting(salesOrderID, sourceOrderID, target.ExistingOrderID);
    for (const TMoveLine &l : lines)
        if (l.Move > 0)
            MoveLine(l.OrderLineID, targetID, l.Move);
    // Counted after the moves, because MoveLine deletes a line once all its ordered units have
    // gone. One remaining line is enough to keep the order.
    if (SelectInt(FQuery, QStringLiteral("select count(*) from ORDERLINE where ORDERID = :ID"),
                  {{"ID", sourceOrderID}})
        == 0)
        RunSQL(FQuery, QStringLiteral("delete from ORDERHEADER where ORDERID = :ID"),
               {{"ID", sourceOrderID}});
    transaction.Commit();
    return targetID;
}

// Shifts the counters of both order lines by the same amounts and relinks the stock behind them,
// so each stage column still matches its HU lines. The source row stays locked throughout, as its
// quantities are read only once.
void TCSplitOrders::MoveLine(int sourceLineID, int targetOrderID, int move)
{
    RunSQL(FQuery,
           QStringLiteral("select * from ORDERLINE where ORDERLINEID = :ID for update"),
           {{"ID", sourceLineID}});
    if (FQuery.IsEmpty()) {
        FQuery.Close();
        throw Exception(QStringLiteral("Source orderline is MIA!"));
    }
    const int nw = FQuery.FieldByName("QTYNW").AsInteger();
    const int al = FQuery.FieldByName("QTYAL").AsInteger();
    const int pr = FQuery.FieldByName("QTYPR").AsInteger();
    const int ordered = FQuery.FieldByName("QTYORDERED").AsInteger();
    // Only these three stages can move. With 10 ordered, 4 of them already being picked and 6 new,
    // a move of 7 is refused.
    if (move > nw + al + pr) {
        FQuery.Close();
        throw Exception(sod::kTooMany);
    }
    // Takes pick-ready units first, then allocated, then new. With 2 pick-ready, 3 allocated and
    // 10 new, a move of 7 takes 2, 3 and 2.
    const int mpr = std::min(pr, move);
    const int mal = std::min(al, move - mpr);
    const int mnw = std::min(nw, move - mpr - mal);
    const int mt = mpr + mal + mnw;
    // The target line: same product, customer and attributes, a blank value matching only null.
    TSqlParams match{{"TARGET", targetOrderID},
                     {"PRODUCTID", FQuery.FieldByName("PRODUCTID").AsInteger()},
                     {"CUSTOMERID", FQuery.FieldByName("CUSTOMERID").AsInteger()}};
    QString where = QStringLiteral("ORDERID = :TARGET and PRODUCTID is not distinct from :PRODUCTID and "
                                   "CUSTOMERID is not distinct from :CUSTOMERID");
    // The first pass adds "ITEMATT1ENABLED = :ITEMATT1ENABLED" and the null-tolerant comparison of
    // ITEMATT1. Both the flag and the text have to agree for all five attributes before units are
    // merged into a line.
    for (int i = 1; i <= 5; ++i) {
        const QString flag = QStringLiteral("ITEMATT%1ENABLED").arg(i);
        const QString att = QStringLiteral("ITEMATT%1").arg(i);
        where += QStringLiteral(" and %1 = :%1 and %2 is not distinct from :%2").arg(flag, att);
        match.append({flag, FQuery.FieldByName(flag).AsInteger()});
        match.append({att, TextOrNull(FQuery.FieldByName(att).AsString())});
    }
    // Closed only now because the loop above still reads the source row, and the search for the
    // target line reuses the query.
    FQuery.Close();
    int targetLineID = SelectInt(FQuery,
                                 QStringLiteral("select ORDERLINEID from ORDERLINE where ") + where
                                     + QStringLiteral(" order by ORDERLINEID limit 1 for update"),
                                 match);
    // The same four amounts go into the target's insert or update and into the source's update,
    // which keeps the totals over both lines unchanged.
    const TSqlParams moved{{"MT", mt},
                           {"MNW", mnw},
                           {"MAL", mal},
                           {"MPR", mpr}};
    if (targetLineID == 0) {
        targetLineID = GetNextSequenceValue(FQuery, QStringLiteral("GEN_ORDERLINEID"));
        TSqlParams p = moved;
        p.append({"NEWID", targetLineID});
        p.append({"TARGET", targetOrderID});
        p.append({"SOURCE", sourceLineID});
        p.append({"UID", FCore.User().FUID});
        // Copies product, customer and attributes from the source line, so it has to run before
        // that line can be deleted. The line number is one above the target order's highest, or 1
        // in an order without lines.
        RunSQL(FQuery,
               QStringLiteral(
                   "insert into ORDERLINE (ORDERLINEID, ORDERID, LINENO, PRODUCTID, CUSTOMERID, ITEMATT1ENABLED, "
                   "ITEMATT2ENABLED, ITEMATT3ENABLED, ITEMATT4ENABLED, ITEMATT5ENABLED, ITEMATT1, ITEMATT2, ITEMATT3, "
                   "ITEMATT4, ITEMATT5, INPUTLINE, QTYORDERED, QTYNW, QTYAL, QTYPR, CREATEUID, STATUSID) "
                   "select :NEWID, :TARGET, coalesce((select max(LINENO) from ORDERLINE where ORDERID = :TARGET), 0) "
                   "+ 1, PRODUCTID, CUSTOMERID, ITEMATT1ENABLED, ITEMATT2ENABLED, ITEMATT3ENABLED, ITEMATT4ENABLED, "
                   "ITEMATT5ENABLED, ITEMATT1, ITEMATT2, ITEMATT3, ITEMATT4, ITEMATT5, INPUTLINE, :MT, :MNW, :MAL, "
                   ":MPR, :UID, 1400 from ORDERLINE where ORDERLINEID = :SOURCE"),
               p);
    } else {
        TSqlParams p = moved;
        p.append({"ID", targetLineID});
        RunSQL(FQuery,
               QStringLiteral("update ORDERLINE set QTYORDERED = QTYORDERED + :MT, QTYNW = QTYNW + :MNW, "
                              "QTYAL = QTYAL + :MAL, QTYPR = QTYPR + :MPR where ORDERLINEID = :ID"),
               p);
    }
    // Stock is relinked after the target line exists and before the source line can go. New units
    // have no HU lines tied to them, so for those the counters are enough.
    if (mpr > 0)
        MoveHULines(sourceLineID, targetLineID, kPickReady, mpr);
    if (mal > 0)
        MoveHULines(sourceLineID, targetLineID, kAllocated, mal);
    TSqlParams p = moved;
    p.append({"ID", sourceLineID});
    // Everything ordered has moved, so the line would be left at 0. Units in later stages are part
    // of QTYORDERED and keep this from being true: 10 ordered with 4 in picking can give up 6 at
    // most.
    if (mt == ordered)
        RunSQL(FQuery, QStringLiteral("delete from ORDERLINE where ORDERLINEID = :ID"),
               {{"ID", sourceLineID}});
    else
        RunSQL(FQuery,
               QStringLiteral("update ORDERLINE set QTYORDERED = QTYORDERED - :MT, QTYNW = QTYNW - :MNW, "
                              "QTYAL = QTYAL - :MAL, QTYPR = QTYPR - :MPR where ORDERLINEID = :ID"),
               p);
}

// For 7 units and HU lines of 2, 4 and 5, the first two are relinked whole and the third is split:
// 1 unit goes to the target and 4 stay.
void TCSplitOrders::MoveHULines(int sourceLineID, int targetLineID, int statusID, int units)
{
    RunSQL(FQuery,
           QStringLiteral("select HULINEID, UNITQTY from HULINE where ORDERLINEID = :ID and STATUSID = :STATUS "
                          "order by UNITQTY, HULINEID for update"),
           {{"ID", sourceLineID}, {"STATUS", statusID}});
    // The rows are collected first, because the updates below run on the same query and would end
    // the result being read.
    QList<std::pair<int, int>> rows;
    for (; !FQuery.Eof(); FQuery.Next())
        rows.append({FQuery.Fields(0).AsInteger(), FQuery.Fields(1).AsInteger()});
    FQuery.Close();
    for (const auto &[huLineID, qty] : rows) {
        if (units <= 0)
            break;
        if (qty <= units) {
            RunSQL(FQuery, QStringLiteral("update HULINE set ORDERLINEID = :TARGET where HULINEID = :ID"),
                   {{"TARGET", targetLineID}, {"ID", huLineID}});
            units -= qty;
        } else {
            // The split-off part keeps the HU, item, task and status of its origin and differs
            // only in id, quantity and order line. The update after it takes the same units off
            // the origin, so the stock in the HU stays the same.
            const int newID = GetNextSequenceValue(FQuery, QStringLiteral("GEN_HULINEID"));
            RunSQL(FQuery,
                   QStringLiteral("insert into HULINE (HULINEID, HUID, ITEMID, TASKID, CREATEDATE, CREATEUID, JOBUID, "
                                  "JOBPRIORITY, STATUSID, UNITQTY, ORDERLINEID) select :NEWID, HUID, ITEMID, TASKID, "
                                  "CREATEDATE, CREATEUID, JOBUID, JOBPRIORITY, STATUSID, :N, :TARGET from HULINE "
                                  "where HULINEID = :ID"),
                   {{"NEWID", newID},
                    {"N", units},
                    {"TARGET", targetLineID},
                    {"ID", huLineID}});
            RunSQL(FQuery, QStringLiteral("update HULINE set UNITQTY = UNITQTY - :N where HULINEID = :ID"),
                   {{"N", units}, {"ID", huLineID}});
            units = 0;
        }
    }
    // Units whose stock is not there would leave the stage columns without their stock.
    if (units > 0)
        throw Exception(sod::kTooMany);
}

// Writes the status as given, so it serves for closing and for reopening. The row update conflicts
// with the share lock Move holds and waits until that transaction ends.
void TCSplitOrders::SetSalesOrderStatus(int salesOrderID, int statusID)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    RunSQL(FQuery, QStringLiteral("update SALESORDERS set STATUSID = :STATUS where SALESORDERID = :ID"),
           {{"STATUS", statusID}, {"ID", salesOrderID}});
    transaction.Commit();
}
