/*
 * Loads, checks and saves an order's header and changes or removes its lines. Open leaves the
 * query on the order's row, including a version stamp that the caller hands back to Save, which
 * refuses if the row has changed since. Check is a separate step that only returns a message, so
 * callers run it before Save. Line edits depend on one shared SQL condition, kEditable, placed
 * inside the writing statement itself. Each writing method runs in its own transaction.
 */
#include "orders/editing/uEditOrder.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/db/uLoadedRows.h"
#include "core/stock/uStockStatuses.h"
#include "orders/options/uOrderOptions.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

const QString TCEditOrder::kNotEditable = QStringLiteral("The current order line is not available to edit.");

// A column missing from Destination gives an empty text. Check refuses that for the three required
// columns, and Save passes it on as the value for the others.
QString TOrderHeaderEdit::Dest(const QString &column) const
{
    for (const auto &[c, v] : Destination)
        if (c == column)
            return v;
    return {};
}

TCEditOrder::TCEditOrder(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

// These names serve as column names, as placeholders in Save and as keys for Dest, so a column
// added here is saved as well. The list is built on the first call and therefore does not depend
// on the order in which statics are initialised.
const QStringList &TCEditOrder::DestinationColumns()
{
    static const QStringList columns{"DESTNO",        "DESTNAME1",   "DESTNAME2",      "DESTADDRESS1", "DESTADDRESS2",
                                     "DESTCITY",      "DESTPOSTALCODE", "DESTCOUNTRYCODE", "DESTCONTACT",
                                     "DESTTELEPHONE", "DESTREF",     "DESTTOWNCODE",   "DESTHUB"};
    return columns;
}


// The house text of a refused save, spelled here: a static of another unit may not be
// made yet when this one is.
const QString TCEditOrder::kChanged =
    QStringLiteral("This record was changed by another user. Reload it and try again.");

// Finds the order only among the clients assigned to the user. The query stays open on the row, so
// the caller reads the fields from it after a true result.
bool TCEditOrder::Open(const QString &orderNo)
{
    QList<int> clients;
    // The conversion runs for its effect on ok, which alone decides. A list "3, 7,x" gives 3 and
    // 7; the unreadable entry is dropped without an error.
    for (const QString &id : FCore.User().FClientIDs.split(u',', Qt::SkipEmptyParts))
        if (bool ok = false; id.trimmed().toInt(&ok), ok)
            clients.append(id.trimmed().toInt());
    RunSQL(FQuery,
           QStringLiteral("select O.*, SL.SERVICELEVELCODE, C.COURIERNAME, ") +
               RowVersionSQL(QStringLiteral("ORDERHEADER"), QStringLiteral("O")) +
               QStringLiteral(" as LOADEDSTAMP from ORDERHEADER O "
                          "left join SERVICELEVELS SL on SL.SERVICELEVELID = O.SERVICELEVELID "
                          "left join COURIERS C on C.COURIERID = O.COURIERID "
                          "where O.ORDERNO = :ORDERNO and O.CLIENTID = any(:CLIENTS::integer[]) "
                          "order by O.ORDERID limit 1"),
           {{"ORDERNO", orderNo}, {"CLIENTS", IdArrayText(clients)}});
    return !FQuery.IsEmpty();
}

// Gives the message for the first failed rule, or an empty text when all pass.
QString TCEditOrder::Check(const TOrderHeaderEdit &h)
{
    if (h.OrderNo.trimmed().isEmpty())
        return QStringLiteral("Order number cannot be empty");
    if (h.ClientID <= 0)
        return QStringLiteral("Select a client first");
    if (h.OrderTypeID <= 0)
        return QStringLiteral("Select an order type first");
    // Tested apart from the id because having no courier is a valid choice: Save stores null for a
    // CourierID of 0 or less.
    if (!h.CourierChosen)
        return QStringLiteral("Select a courier first");
    // Zero is accepted here; only a negative value means that nothing was selected.
    if (h.CheckMethodID < 0)
        return QStringLiteral("Select a check method first");
    if (h.Dest(QStringLiteral("DESTNO")).trimmed().isEmpty())
        return QStringLiteral("Enter in a destination number first");
    if (h.Dest(QStringLiteral("DESTNAME1")).trimmed().isEmpty())
        return QStringLiteral("Enter in a destination name first");
    if (h.Dest(QStringLiteral("DESTADDRESS1")).trimmed().isEmpty())
        return QStringLiteral("Enter in a destination address first");
    return {};
}

// Returns the new version stamp, with which the caller can save again without reloading. Any
// exception leaves the order as it was.
QString TCEditOrder::Save(int orderID, bool closed, const TOrderHeaderEdit &h, const QString &loadedStamp)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    // Another user's save, or a cancellation, since the screen loaded the order is not
    // written over.
    CheckUnchanged(FQuery, TLoadedRows::OfVersion(loadedStamp),
                   QStringLiteral("select ") + RowVersionColumn(QStringLiteral("ORDERHEADER")) +
                       QStringLiteral(" from ORDERHEADER where ORDERID = :ORDERID for update"),
                   {{"ORDERID", orderID}});
    TSqlParams params{{"ORDERID", orderID}};
    QStringList sets;
    // Destination fields are written for closed orders too; everything inside the next block is
    // left alone for them.
    for (const QString &c : DestinationColumns()) {
        sets.append(c + QStringLiteral(" = :") + c);
        params.append({c, h.Dest(c)});
    }
    if (!closed) {
        // The order's own row is excluded, so saving with an unchanged number is no duplicate.
        if (SelectInt(FQuery,
                      QStringLiteral("select count(*) from ORDERHEADER where ORDERNO = :NO and ORDERID <> :ID"),
                      {{"NO", h.OrderNo}, {"ID", orderID}})
            > 0)
            throw Exception(QStringLiteral("Order No ") + h.OrderNo + QStringLiteral(" already exists!"));
        // Adds the assignment and its parameter together under one name, which keeps the SQL text
        // and the bound values in step.
        auto value = [&](const char *column, const QVariant &v) {
            sets.append(QLatin1String(column) + QStringLiteral(" = :") + QLatin1String(column));
            params.append({QLatin1String(column), v});
        };
        value("CLIENTID", h.ClientID);
        value("ORDERNO", h.OrderNo);
        value("PRIORITY", h.Priority);
        value("DUEDATE", h.DueDate);
        value("ORDERTYPEID", h.OrderTypeID);
        // An invalid QVariant is bound as null, so a date that is not in use clears the column
        // instead of keeping the old one.
        value("SHIPFROMDATE", h.ShipFrom ? QVariant(h.ShipFromDate) : QVariant());
        value("SERVICELEVELID", h.ServiceLevelID > 0 ? QVariant(h.ServiceLevelID) : QVariant());
        value("NOTE1", h.Note1.trimmed());
        value("COURIERID", h.CourierID > 0 ? QVariant(h.CourierID) : QVariant());
        value("VAS", h.VAS ? 1 : 0);
        value("SUBPACK", h.SubPack ? 1 : 0);
        value("VASTEXT", TextOrNull(h.VASText));
        value("CHECKMETHODID", h.CheckMethodID);
        value("XDP", TextOrNull(h.XDP));
    }
    UpdateWithHistory(FQuery,
                      QStringLiteral("update ORDERHEADER set ") + sets.join(QStringLiteral(", "))
                          + QStringLiteral(" where ORDERID = :ORDERID"),
                      params, QStringLiteral("ORDERHEADER"), QStringLiteral("ORDERID"), orderID);
    // Read after the update but before the commit, while the row is still locked. The stamp
    // therefore belongs to this save and cannot be that of a later one by another user.
    RunSQL(FQuery,
           QStringLiteral("select ") + RowVersionSQL(QStringLiteral("ORDERHEADER")) +
               QStringLiteral(" from ORDERHEADER where ORDERID = :ORDERID"),
           {{"ORDERID", orderID}});
    const QString saved = FQuery.Fields(0).AsString();
    FQuery.Close();
    transaction.Commit();
    return saved;
}

// The caller binds ORDERID. Outer joins keep lines whose customer or product is not found, and
// ORDERLINEID settles the order of lines with equal LINENO.
QString TCEditOrder::LinesSQL()
{
    return QStringLiteral("select OL.ORDERLINEID, CL.CLIENTDESC, C.CUSTOMERDESC, OL.ITEMATT1, OL.ITEMATT2, "
                          "OL.ITEMATTVALUE1, OL.ITEMATTVALUE2, OL.ITEMATTVALUE3, D.DEPARTMENTDESC, P.STYLENO, "
                          "P.STYLEDESC, P.COLOURDESC, P.SIZEDESC, P.SKUNO, OL.LINENO, OL.QTYORDERED "
                          "from ORDERLINE OL left join CUSTOMERS C on C.CUSTOMERID = OL.CUSTOMERID "
                          "left join CLIENTS CL on CL.CLIENTID = C.CLIENTID "
                          "left join PRODUCTMASTER P on P.PRODUCTID = OL.PRODUCTID "
                          "left join DEPARTMENTS D on D.DEPARTMENTNO = P.DEPARTMENTNO "
                          "where OL.ORDERID = :ORDERID order by OL.LINENO, OL.ORDERLINEID");
}

bool TCEditOrder::IsOrderOpen(int orderID)
{
    return SelectInt(FQuery, QStringLiteral("select STATUSID from ORDERHEADER where ORDERID = :ID"),
                     {{"ID", orderID}})
           == kOrderNew;
}

namespace editorder_detail {

// True while the whole ordered quantity still sits in QTYNW. A line of 10 with QTYNW 10 qualifies;
// with QTYNW 6 and QTYAL 4 it does not. A null in any of these columns also makes the line
// uneditable, as the comparison is then not true.
const QString kEditable = QStringLiteral(
    "STATUSID = 1400 and QTYNW = QTYORDERED and QTYAL = 0 and QTYPR = 0 and QTYPI = 0 and QTYPA = 0 and QTYPD = 0 "
    "and QTYCK = 0 and QTYDP = 0 and QTYSL = 0 and QTYCN = 0 and QTYSD = 0 and QTYCA = 0 and QTYCM = 0");

} // namespace editorder_detail

// The answer holds only for the moment of asking, so the writing methods repeat the condition in
// their own statements.
bool TCEditOrder::IsOrderLineEditable(int orderLineID)
{
    return SelectInt(FQuery,
                     QStringLiteral("select count(*) from ORDERLINE where ORDERLINEID = :ID and ")
                         + editorder_detail::kEditable,
                     {{"ID", orderLineID}})
           == 1;
}

// Both quantities are set together, because kEditable demands that they match; otherwise the line
// could not be edited again.
void TCEditOrder::SetLineQuantity(int orderLineID, int quantity)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    // Checked and written in one statement, so a line allocated meanwhile is not changed.
    RunSQL(FQuery,
           QStringLiteral("update ORDERLINE set QTYORDERED = :QTY, QTYNW = :QTY where ORDERLINEID = :ID and ")
               + editorder_detail::kEditable,
           {{"QTY", quantity}, {"ID", orderLineID}});
    // No row is touched when the line is gone or no longer editable, and both cases raise the same
    // message.
    if (FQuery.RowsAffected() != 1)
        throw Exception(kNotEditable);
    transaction.Commit();
}

// Deletes in the given order and stops at the first line that is missing or not editable, keeping
// what was removed before it. For ids 5, 6, 7 with 6 allocated, 5 is deleted, 7 is not tried and
// the result is 1. A result below the list's size tells the caller that it stopped early.
int TCEditOrder::RemoveLines(const QList<int> &orderLineIDs)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    int removed = 0;
    for (int id : orderLineIDs) {
        RunSQL(FQuery, QStringLiteral("delete from ORDERLINE where ORDERLINEID = :ID and ") + editorder_detail::kEditable,
               {{"ID", id}});
        if (FQuery.RowsAffected() != 1)
            break;
        ++removed;
    }
    transaction.Commit();
    return removed;
}
