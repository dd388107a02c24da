/*
 * Answers, by reads on the caller's query, what a completion would leave behind and which orders
 * go with it. Both outstanding checks run through FirstOutstanding, which supplies the joins and
 * the client and status filters and takes the destination test as SQL text. The results opened
 * here are closed before returning, so the methods can follow one another on the shared query.
 * Printing goes through a static function slot that starts with a refusing default.
 */
#include "despatch/shipments/uCompleteShipment.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "despatch/uRefusal.h"
#include "platform/db/pgquery.h"

// The slot holds a callable from the start, because calling an empty std::function would throw.
// Until it is replaced, a caller gets false and a text it can show.
TCShipmentCompletionPrints::TPrintShipmentNote TCShipmentCompletionPrints::PrintShipmentNote =
    [](TCore &, int, QString *error) {
        if (error)
            *error = QStringLiteral("The shipment note is not available.");
        return false;
    };

TCShipmentCompletionPrints::TCShipmentCompletionPrints(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

// The condition is joined into the statement as it stands, so it must be fixed SQL and never typed
// text. It may use the aliases h, hl, ol, oh and s and the parameters bound here.
QString TCShipmentCompletionPrints::FirstOutstanding(int shipmentID, const QString &destinationCondition)
{
    QList<int> clients;
    for (const QString &id : FCore.User().FClientIDs.split(u',', Qt::SkipEmptyParts))
        clients.append(id.trimmed().toInt());
    // Outstanding: confirmed lines where DUs must be confirmed, else lines of closed orders.
    const bool confirmedOnly = FCore.GetSystemKeyBool(FQuery, QStringLiteral("DUSHIP_DUCONFIRMED"));
    // SHIPMENTS is joined on the parameter alone, which sets the one shipment row beside each
    // candidate line so that the condition can test its columns.
    RunSQL(FQuery,
           QStringLiteral("select oh.DESTNO from HUHEADER h join HULINE hl on hl.HUID = h.HUID"
                          " join ORDERLINE ol on ol.ORDERLINEID = hl.ORDERLINEID"
                          " join ORDERHEADER oh on oh.ORDERID = ol.ORDERID"
                          " join SHIPMENTS s on s.SHIPMENTID = :SHIPMENTID"
                          " where h.HUTYPEID = 4 and h.SHIPMENTID is null"
                          " and oh.CLIENTID = any(cast(:CLIENTS as int[]))"
                          " and (case when cast(:CONFIRMED as boolean) then hl.STATUSID = 1320"
                          " else oh.STATUSID = 1450 end) and ")
               + destinationCondition + QStringLiteral(" order by oh.DESTNO, h.HUID limit 1"),
           {{QStringLiteral("SHIPMENTID"), shipmentID},
            {QStringLiteral("CLIENTS"), IdArrayText(clients)},
            {QStringLiteral("CONFIRMED"), confirmedOnly}});
    const QString destNo = FQuery.Eof() ? QString() : FQuery.FieldByName("DESTNO").AsString();
    FQuery.Close();
    return destNo;
}

QString TCShipmentCompletionPrints::OutstandingForDestinations(int shipmentID)
{
    return FirstOutstanding(shipmentID,
                            QStringLiteral("s.SHIPBYDEST = 1 and oh.DESTNO in (select l.LOCATIONNO from"
                                           " SHIPMENT_LOCATIONS sl join LOCATIONS l on l.LOCATIONID = sl.LOCATIONID"
                                           " where sl.SHIPMENTID = s.SHIPMENTID)"));
}

QString TCShipmentCompletionPrints::OutstandingForShipmentBin(int shipmentID)
{
    // A null or negative TMPCLIENTID names no single client and so does not narrow the search; a
    // shipment of client 7 matches orders of client 7 alone.
    return FirstOutstanding(shipmentID,
                            QStringLiteral("(s.TMPCLIENTID is null or s.TMPCLIENTID < 0 or oh.CLIENTID = s.TMPCLIENTID)"
                                           " and exists (select 1 from LOCATIONS l join LOCATIONCLIENTS lc on"
                                           " lc.LOCATIONID = l.LOCATIONID and lc.CLIENTID = oh.CLIENTID"
                                           " where l.LOCATIONNO = oh.DESTNO and lc.SHIPMENTBINID = s.BINID)"));
}

QStringList TCShipmentCompletionPrints::ShippedOrderNos(int shipmentID)
{
    QStringList orders;
    // An order with three archived DUs joins to at least three rows, so distinct is what keeps its
    // number from being listed three times.
    RunSQL(FQuery,
           QStringLiteral("select distinct trim(oh.ORDERNO) as ORDERNO from HUARCHIVE a"
                          " join STOCKDESPATCHED sd on sd.HUID = a.HUID"
                          " join ORDERLINE ol on ol.ORDERLINEID = sd.ORDERLINEID"
                          " join ORDERHEADER oh on oh.ORDERID = ol.ORDERID"
                          " where a.SHIPMENTID = :SHIPMENTID order by 1"),
           {{QStringLiteral("SHIPMENTID"), shipmentID}});
    for (; !FQuery.Eof(); FQuery.Next())
        orders.append(FQuery.FieldByName("ORDERNO").AsString());
    FQuery.Close();
    return orders;
}

int TCShipmentCompletionPrints::DespatchNoteCopies()
{
    bool ok = false;
    // The text " 2 " gives 2, while a blank setting or "2.5" fails to parse and is refused instead
    // of being taken as 0 copies.
    const int copies = FCore.GetSystemKey(FQuery, QStringLiteral("SHIP_DESPATCHNOTE_COPIES")).trimmed().toInt(&ok);
    if (!ok)
        Refuse(QStringLiteral("System setting SHIP_DESPATCHNOTE_COPIES must be a whole number."));
    return copies;
}
