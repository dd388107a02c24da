/*
 * Turns the temporary lines of a capture session into a real order and offers the smaller
 * operations on those lines before that. Save opens the transaction, has InsertOrderHeader claim
 * the number and write the header, then copies the session's TMP_ORDERLINE rows under the new key
 * and deletes them, so all of it commits as one. ClaimNewOrderNo and InsertOrderHeader open no
 * transaction and depend on the caller's. SaveRefusal is not called by Save, so a caller has to
 * run it first.
 */
#include "orders/capture/uCreateOrders.h"

#include "core/business/uCore.h"
#include "core/business/uOrderNumbers.h"
#include "core/business/uTrackingNumbers.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QCoreApplication>

namespace {

// A missing look-up is stored as NULL rather than as key 0 or -1, so CourierID 0 leaves the order
// without a courier.
QVariant KeyOrNull(int id)
{
    return id <= 0 ? QVariant() : QVariant(id);
}

// Trims before TextOrNull sees the text, so that a text of blanks alone counts as empty.
QVariant TrimmedOrNull(const QString &text)
{
    return TextOrNull(text.trimmed());
}

} // namespace

void TOrderCaptureInput::SetDestination(const QStringList &values)
{
    // The order here is the contract with the callers: values[0] goes to DestNo and values[12] to
    // DestRef. A new field has to take the same place in the lists they pass.
    QString *fields[] = {&DestNo,         &DestName1,     &DestName2,     &DestAddress1,  &DestAddress2,
                         &DestCity,       &DestPostalCode, &DestCountryCode, &DestTownCode, &DestContact,
                         &DestTelephone,  &DestHub,       &DestRef};
    // The shorter of the two lists ends the loop: eight values fill DestNo to DestCountryCode and
    // leave the other five alone, and surplus values are ignored.
    for (int i = 0; i < int(std::size(fields)) && i < values.size(); ++i)
        *fields[i] = values[i];
}

TCCreateOrders::TCCreateOrders(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

QString TCCreateOrders::GeneratedOrderNo(int sessionID)
{
    // Six is the least width, not a limit: session 42 gives GEN000042 and session 1234567 gives
    // GEN1234567.
    return QStringLiteral("GEN") + QStringLiteral("%1").arg(sessionID, 6, 10, QLatin1Char('0'));
}

QString TCCreateOrders::CaptureLinesSQL()
{
    // Left joins keep a captured line in the list even when its customer, product or department is
    // not found. The client is reached through the line's customer.
    return QStringLiteral(
        "select a.TMPORDERLINEID, c.CLIENTDESC, b.CUSTOMERDESC, a.ITEMATT1, a.ITEMATT2, a.ITEMATTVALUE1, "
        "a.ITEMATTVALUE2, a.ITEMATTVALUE3, e.DEPARTMENTDESC, d.STYLENO, d.STYLEDESC, d.COLOURDESC, d.SIZEDESC, "
        "d.SKUNO, a.QTYORDERED as ORDEREDQTY from TMP_ORDERLINE a "
        "left join CUSTOMERS b on b.CUSTOMERID = a.CUSTOMERID left join CLIENTS c on c.CLIENTID = b.CLIENTID "
        "left join PRODUCTMASTER d on d.PRODUCTID = a.PRODUCTID "
        "left join DEPARTMENTS e on e.DEPARTMENTNO = d.DEPARTMENTNO "
        "where a.SESSIONID = :SESSIONID order by a.TMPORDERLINEID");
}

QString TCCreateOrders::SaveRefusal(const TOrderCaptureInput &h, int totalUnits)
{
    // The checks run in this order and the first failure is the one reported. Look-ups are
    // compared with 0 because blank is -1, so a key of 0 passes.
    if (totalUnits <= 0)
        return QStringLiteral("Add some items to the order before trying to save");
    if (h.ClientID < 0)
        return QStringLiteral("Select a client first");
    if (h.OrderNo.trimmed().isEmpty())
        return QStringLiteral("Enter an order no first");
    if (h.OrderTypeID < 0)
        return QStringLiteral("Select an order type first");
    if (h.DestNo.trimmed().isEmpty())
        return QStringLiteral("Enter a destination number first");
    if (h.DestAddress1.trimmed().isEmpty())
        return QStringLiteral("Enter a destination address first");
    if (h.CheckMethodID < 0)
        return QStringLiteral("Select a check method first");
    if (h.ServiceLevelID < 0)
        return QStringLiteral("Select a service level first");
    return {};
}

void TCCreateOrders::ClaimNewOrderNo(TPgQuery &query, const QString &orderNo)
{
    const TSqlParams params{{"ORDERNO", orderNo.trimmed()}};
    // Two workstations saving one new number (a capture or an import): the second waits
    // here and then sees the first's order.
    LockOrderNumber(query, orderNo.trimmed());
    // Counted after the lock is held; counting first would let two savers both read 0. The
    // condition has no client in it, so a number used by one client is taken for the others too.
    if (SelectInt(query, QStringLiteral("select count(*) from ORDERHEADER where ORDERNO = :ORDERNO"), params) > 0)
        throw Exception(QStringLiteral("Order No ") + orderNo.trimmed() + QStringLiteral(" already exists!"));
}

int TCCreateOrders::NewSessionID()
{
    return GetNextSequenceValue(FQuery, QStringLiteral("GEN_SESSIONID"));
}

int TCCreateOrders::CaptureTotal(int sessionID)
{
    // A sum over no rows is NULL; coalesce makes it 0, the total that SaveRefusal turns down.
    return SelectInt(FQuery,
                     QStringLiteral("select coalesce(sum(QTYORDERED), 0) from TMP_ORDERLINE where SESSIONID = "
                                    ":SESSIONID"),
                     {{"SESSIONID", sessionID}});
}

void TCCreateOrders::SetQuantity(const QList<int> &tmpLineIDs, int quantity)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    // The quantity replaces the old one on each chosen line. The ids travel as one array
    // parameter, so a single statement covers the whole selection.
    RunSQL(FQuery,
           QStringLiteral("update TMP_ORDERLINE set QTYORDERED = :QTY where TMPORDERLINEID = any(cast(:IDS as "
                          "integer[]))"),
           {{"QTY", quantity}, {"IDS", IdArrayText(tmpLineIDs)}});
    transaction.Commit();
}

void TCCreateOrders::RemoveLines(const QList<int> &tmpLineIDs)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    // Lines are found by their own key and the session is not checked, so the ids must come from
    // the caller's capture.
    RunSQL(FQuery, QStringLiteral("delete from TMP_ORDERLINE where TMPORDERLINEID = any(cast(:IDS as integer[]))"),
           {{"IDS", IdArrayText(tmpLineIDs)}});
    transaction.Commit();
}

void TCCreateOrders::DeleteCapture(int sessionID)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    RunSQL(FQuery, QStringLiteral("delete from TMP_ORDERLINE where SESSIONID = :SESSIONID"),
           {{"SESSIONID", sessionID}});
    transaction.Commit();
}

int TCCreateOrders::InsertOrderHeader(const TOrderCaptureInput &h)
{
    const QString orderNo = h.OrderNo.trimmed();
    // Claimed before anything is written; the lock then lasts until the caller's transaction ends.
    ClaimNewOrderNo(FQuery, orderNo);
    const QString prefix = FCore.GetSystemKey(FQuery, QStringLiteral("SUN_PREFIX"));
    // Checked before a key is drawn and before the insert, as the tracking reference cannot be
    // made without the prefix.
    if (prefix.isEmpty())
        throw Exception(QStringLiteral("System Key 'SUN_PREFIX' is empty"));
    // The key is needed ahead of the insert because the tracking reference is built from it.
    const int orderID = GetNextSequenceValue(FQuery, QStringLiteral("GEN_ORDERID"));
    QString reference;
    MakeOrderTrackingNumber(prefix, orderID, reference);
    const int uid = FCore.User().FUID;
    // An absent courier, ship from date, VAS text or XDP goes in as NULL, while the destination
    // texts other than DESTNO are stored as entered. The flags are stored as 1 or 0.
    RunSQL(FQuery,
           QStringLiteral(
               "insert into ORDERHEADER (ORDERID, CLIENTID, ORDERNO, ORDERTYPEID, COURIERID, CHECKMETHODID, "
               "SERVICELEVELID, DUEDATE, SHIPFROMDATE, PRIORITY, VAS, VASTEXT, SUBPACK, NOTE1, XDP, DESTNO, DESTNAME1, "
               "DESTNAME2, DESTADDRESS1, DESTADDRESS2, DESTCITY, DESTPOSTALCODE, DESTCOUNTRYCODE, DESTTOWNCODE, "
               "DESTCONTACT, DESTTELEPHONE, DESTHUB, DESTREF, ORDERSOURCE, CREATEDATE, CREATEUID, STATUSID, "
               "EXPORTTRIGGER, EXPORTID, COURIERREF) values (:ORDERID, :CLIENTID, :ORDERNO, :ORDERTYPEID, :COURIERID, "
               ":CHECKMETHODID, :SERVICELEVELID, :DUEDATE, :SHIPFROMDATE, :PRIORITY, :VAS, :VASTEXT, :SUBPACK, :NOTE1, "
               ":XDP, :DESTNO, :DESTNAME1, :DESTNAME2, :DESTADDRESS1, :DESTADDRESS2, :DESTCITY, :DESTPOSTALCODE, "
               ":DESTCOUNTRYCODE, :DESTTOWNCODE, :DESTCONTACT, :DESTTELEPHONE, :DESTHUB, :DESTREF, 'Internal', now(), "
               ":UID, 1400, 'DESPATCH', 0, :COURIERREF)"),
           {{"ORDERID", orderID},
            {"CLIENTID", h.ClientID},
            {"ORDERNO", orderNo},
            {"ORDERTYPEID", h.OrderTypeID},
            {"COURIERID", KeyOrNull(h.CourierID)},
            {"CHECKMETHODID", h.CheckMethodID},
            {"SERVICELEVELID", h.ServiceLevelID},
            {"DUEDATE", h.DueDate},
            {"SHIPFROMDATE", h.HasShipFrom ? QVariant(h.ShipFromDate) : QVariant()},
            {"PRIORITY", h.Priority},
            {"VAS", h.VAS ? 1 : 0},
            {"VASTEXT", TrimmedOrNull(h.VASText)},
            {"SUBPACK", h.SubPack ? 1 : 0},
            {"NOTE1", h.Note1},
            {"XDP", TrimmedOrNull(h.XDP)},
            {"DESTNO", h.DestNo.trimmed()},
            {"DESTNAME1", h.DestName1},
            {"DESTNAME2", h.DestName2},
            {"DESTADDRESS1", h.DestAddress1},
            {"DESTADDRESS2", h.DestAddress2},
            {"DESTCITY", h.DestCity},
            {"DESTPOSTALCODE", h.DestPostalCode},
            {"DESTCOUNTRYCODE", h.DestCountryCode},
            {"DESTTOWNCODE", h.DestTownCode},
            {"DESTCONTACT", h.DestContact},
            {"DESTTELEPHONE", h.DestTelephone},
            {"DESTHUB", h.DestHub},
            {"DESTREF", h.DestRef},
            {"UID", uid},
            {"COURIERREF", reference}});
    // Uses the same trimmed destination number as the header, and comes after the insert so that
    // the order row exists.
    FCore.AddLocationTemplatesToOrder(FQuery, h.DestNo.trimmed(), orderID);
    return orderID;
}

int TCCreateOrders::Save(int sessionID, const TOrderCaptureInput &h)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    const int orderID = InsertOrderHeader(h);
    const int uid = FCore.User().FUID;
    const TSqlParams session{{"SESSIONID", sessionID}};
    // The keys are read into a list first because the inserts below run on the same query object
    // and would replace an open result.
    const QList<int> lineIDs = SelectIntList(
        FQuery, QStringLiteral("select TMPORDERLINEID from TMP_ORDERLINE where SESSIONID = :SESSIONID"), session);
    int lineNo = 0;
    for (int tmpLineID : lineIDs) {
        // The whole quantity starts in QTYNW and the other progress quantities at 0: a line of 12
        // gets QTYORDERED 12 and QTYNW 12. Empty attribute texts and attribute values of 0 become
        // NULL. Line numbers count from 1.
        RunSQL(FQuery,
               QStringLiteral(
                   "insert into ORDERLINE (ORDERID, LINENO, CUSTOMERID, PRODUCTID, ITEMATT1, ITEMATT2, QTYORDERED, "
                   "QTYNW, QTYAL, QTYPR, QTYPI, QTYPA, QTYPD, QTYCK, QTYDP, QTYSL, QTYCG, QTYCD, QTYCN, QTYSD, QTYCA, "
                   "QTYCM, CREATEDATE, CREATEUID, STATUSID, ITEMATT1ENABLED, ITEMATT2ENABLED, ITEMATT3ENABLED, "
                   "ITEMATT4ENABLED, ITEMATT5ENABLED, ITEMATTVALUE1, ITEMATTVALUE2, ITEMATTVALUE3, "
                   "ITEMATTVALUE1ENABLED, ITEMATTVALUE2ENABLED, ITEMATTVALUE3ENABLED) "
                   "select :ORDERID, :LINENO, CUSTOMERID, PRODUCTID, nullif(ITEMATT1, ''), nullif(ITEMATT2, ''), "
                   "QTYORDERED, QTYORDERED, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, now(), :UID, 1400, "
                   "ITEMATT1ENABLED, ITEMATT2ENABLED, ITEMATT3ENABLED, ITEMATT4ENABLED, ITEMATT5ENABLED, "
                   "nullif(ITEMATTVALUE1, 0), nullif(ITEMATTVALUE2, 0), nullif(ITEMATTVALUE3, 0), "
                   "ITEMATTVALUE1ENABLED, ITEMATTVALUE2ENABLED, ITEMATTVALUE3ENABLED from TMP_ORDERLINE "
                   "where TMPORDERLINEID = :ID"),
               {{"ORDERID", orderID},
                {"LINENO", ++lineNo},
                {"UID", uid},
                {"ID", tmpLineID}});
        // Handles pending events between lines so that a long save does not freeze the window; the
        // transaction is still open at this point.
        QCoreApplication::processEvents();
    }
    // Deleted in the same transaction as the copy, so the captured lines are gone only if the
    // order exists.
    RunSQL(FQuery, QStringLiteral("delete from TMP_ORDERLINE where SESSIONID = :SESSIONID"), session);
    transaction.Commit();
    return orderID;
}
