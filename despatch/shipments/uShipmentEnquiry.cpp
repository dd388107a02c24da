/*
 * Searches shipped shipments, shows the stock that went with one, and makes two small changes to
 * closed ones. The reads run on queries the caller hands in, so a list can stay open while the
 * writes use FQuery. The row version selected by ShipmentsSQL is what EditReference later compares
 * under a lock. Both writes do their test and their update within one transaction and answer false
 * when the shipment does not qualify.
 */
#include "despatch/shipments/uShipmentEnquiry.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/db/uLoadedRows.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QTime>

QString TCShipmentEnquiry::ShipmentsSQL()
{
    // Stock is tested with exists rather than joined, so a shipment with fifty matching
    // adjustments is listed once. Client and order number are tested on the same order. A shipment
    // with no shipped date fails both date comparisons and is left out.
    return QStringLiteral(
        "SELECT s.SHIPMENTID, s.SHIPMENTDESC, s.SHIPMENTREF, s.SHIPMENTREF2, s.SHIPMENTREF3, c.COURIERNAME, "
        "s.STATUSID, s.CREATEDATE, cu.USERNAME || ' ' || cu.USERSURNAME AS CREATEUSER, s.SHIPPEDDATE, "
        "su.USERNAME || ' ' || su.USERSURNAME AS SHIPPEDUSER, "
        "CASE WHEN coalesce(s.EXPORTID, 0) <> 0 THEN 1 ELSE 0 END AS EXPORTED, ") +
        RowVersionColumn(QStringLiteral("SHIPMENTS"), QStringLiteral("s")) +
        QStringLiteral(" FROM SHIPMENTS s "
        "LEFT JOIN COURIERS c ON c.COURIERID = s.COURIERID "
        "LEFT JOIN SYSUSERS cu ON cu.UID = s.CREATEUID "
        "LEFT JOIN SYSUSERS su ON su.UID = s.SHIPPEDUID "
        "WHERE s.SHIPPEDDATE >= :FROMDATE AND s.SHIPPEDDATE < :TODATE "
        "AND (CAST(:SHIPMENTDESC AS varchar) IS NULL OR s.SHIPMENTDESC = :SHIPMENTDESC) "
        "AND (CAST(:SHIPMENTREF AS varchar) IS NULL OR s.SHIPMENTREF = :SHIPMENTREF) "
        "AND EXISTS (SELECT 1 FROM STOCKADJUSTMENTS a JOIN ORDERHEADER o ON o.ORDERID = a.ORDERID "
        "WHERE a.SHIPMENTID = s.SHIPMENTID AND o.CLIENTID = ANY (CAST(:CLIENTIDS AS integer[])) "
        "AND (CAST(:ORDERNO AS varchar) IS NULL OR o.ORDERNO = :ORDERNO)) "
        "ORDER BY s.SHIPMENTDESC, s.SHIPMENTID");
}

void TCShipmentEnquiry::OpenShipments(TPgQuery &list, const TShipmentFilter &filter) const
{
    list.Close();
    list.SetSQL(ShipmentsSQL());
    list.ParamByName("FROMDATE").SetValue(QDateTime(filter.From, QTime(0, 0)));
    // The upper bound is midnight after the last day and is excluded: for a To of 5 March, a
    // shipment of 23:59 that day is found and one of 00:00 on 6 March is not.
    list.ParamByName("TODATE").SetValue(QDateTime(filter.To.addDays(1), QTime(0, 0)));
    list.ParamByName("SHIPMENTDESC").SetValue(TextOrNull(filter.ShipmentDesc));
    list.ParamByName("SHIPMENTREF").SetValue(TextOrNull(filter.Reference));
    list.ParamByName("ORDERNO").SetValue(TextOrNull(filter.OrderNo));
    list.ParamByName("CLIENTIDS").SetAsString(IdArrayText(FCore.ClientIDList()));
    list.Open();
}

QString TCShipmentEnquiry::LinesSQL()
{
    // The three ITEMATTVALUE columns are typed nulls: they keep their place and number type in the
    // result but carry no value. The left joins keep an adjustment listed even when its order, DU
    // or invoice row is missing.
    return QStringLiteral(
        "SELECT o.ORDERNO, h.HUNO, inv.INVOICENO, inv.INVOICEREF, inv.INVOICEDATE, cl.CLIENTDESC, cu.CUSTOMERDESC, "
        "i.ITEMATT1, i.ITEMATT2, CAST(NULL AS double precision) AS ITEMATTVALUE1, "
        "CAST(NULL AS double precision) AS ITEMATTVALUE2, CAST(NULL AS double precision) AS ITEMATTVALUE3, "
        "p.STYLENO, p.STYLEDESC, p.COLOURDESC, p.SIZEDESC, p.SKUNO, a.UNITQTY "
        "FROM STOCKADJUSTMENTS a "
        "LEFT JOIN ORDERHEADER o ON o.ORDERID = a.ORDERID "
        "LEFT JOIN HUARCHIVE h ON h.HUID = a.HUID "
        "LEFT JOIN INVOICES inv ON inv.INVOICEID = a.INVOICEID "
        "LEFT JOIN ITEMS i ON i.ITEMID = a.ITEMID "
        "LEFT JOIN PRODUCTMASTER p ON p.PRODUCTID = i.PRODUCTID "
        "LEFT JOIN CUSTOMERS cu ON cu.CUSTOMERID = i.CUSTOMERID "
        "LEFT JOIN CLIENTS cl ON cl.CLIENTID = cu.CLIENTID "
        "WHERE a.SHIPMENTID = :SHIPMENTID "
        "ORDER BY o.ORDERNO, h.HUNO, p.STYLENO, p.COLOURDESC, p.SIZESORT, a.TRANID");
}

void TCShipmentEnquiry::OpenLines(TPgQuery &lines, int shipmentID)
{
    lines.Close();
    lines.SetSQL(LinesSQL());
    lines.ParamByName("SHIPMENTID").SetAsInteger(shipmentID);
    lines.Open();
}

bool TCShipmentEnquiry::EditReference(int shipmentID, const TLoadedRows &loaded, const QString &reference)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    const TSqlParams id = {{QStringLiteral("SHIPMENTID"), shipmentID}};
    // Comes first because it takes the row lock; the status read next then cannot change before
    // the update.
    CheckUnchanged(FQuery, loaded,
                   QStringLiteral("SELECT ") + RowVersionColumn(QStringLiteral("SHIPMENTS")) +
                       QStringLiteral(" FROM SHIPMENTS WHERE SHIPMENTID = :SHIPMENTID FOR UPDATE"),
                   id);
    const int status = SelectInt(FQuery, QStringLiteral("SELECT STATUSID FROM SHIPMENTS WHERE SHIPMENTID = :SHIPMENTID"), id);
    // Leaves before the update and the commit, so nothing has been written when the answer is
    // false.
    if (status != 1550)
        return false;
    RunSQL(FQuery, QStringLiteral("UPDATE SHIPMENTS SET SHIPMENTREF = :SHIPMENTREF WHERE SHIPMENTID = :SHIPMENTID"),
           {{QStringLiteral("SHIPMENTREF"), reference}, {QStringLiteral("SHIPMENTID"), shipmentID}});
    transaction.Commit();
    return true;
}

bool TCShipmentEnquiry::FlagForReExport(int shipmentID)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    // The closed status is looked up by group and description in STATUS, not by the number
    // EditReference uses, so renaming that description would stop this update from matching.
    RunSQL(FQuery,
           QStringLiteral("UPDATE SHIPMENTS SET EXPORTID = 0, EXPORTID_PP = 0 WHERE SHIPMENTID = :SHIPMENTID "
                          "AND STATUSID IN (SELECT STATUSID FROM STATUS WHERE STATUSGROUP = 'Shipments' "
                          "AND STATUSDESC = 'Closed')"),
           {{QStringLiteral("SHIPMENTID"), shipmentID}});
    // Taken before the commit, while the count still belongs to the update. A shipment already at
    // 0 is updated again and still answers true.
    const bool changed = FQuery.RowsAffected() > 0;
    transaction.Commit();
    return changed;
}
