/*
 * Queues reports by inserting rows into REPORTSPOOL, and works out from line statuses and the ship
 * date where a DU goes next. All methods share one borrowed query, so a result is read and closed
 * before the next statement runs.
 */
#include "despatch/despatching/uConfirmPrints.h"

#include "core/db/uDatabasePG.h"
#include "platform/db/pgquery.h"

TCConfirmPrints::TCConfirmPrints(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

void TCConfirmPrints::Spool(const QString &reportCode, const QString &parameters, const QString &printerCode)
{
    RunSQL(FQuery,
           QStringLiteral("insert into REPORTSPOOL (REPORTCODE, PARAMETERS, PRINTERCODE) values (:CODE, :P, :PRINTER)"),
           {{"CODE", reportCode}, {"P", parameters}, {"PRINTER", printerCode}});
}

bool TCConfirmPrints::SpoolInvoice(int orderID, const QString &printerCode)
{
    // Of two attachments with the same CREATEDATE the higher ATTACHMENTID wins, so the choice does
    // not vary between calls.
    RunSQL(FQuery,
           QStringLiteral("select ATTACHMENTID from ORDERATTACHMENTS where ORDERID = :ORDERID"
                          " order by CREATEDATE desc, ATTACHMENTID desc limit 1"),
           {{"ORDERID", orderID}});
    // Copied before the close, because Spool below runs on the same query.
    const QVariant attachment = FQuery.Eof() ? QVariant() : FQuery.FieldByName("ATTACHMENTID").AsVariant();
    FQuery.Close();
    if (!attachment.isValid() || attachment.isNull())
        return false;
    // Attachment 57 is queued with the parameter text "attachmentid=57".
    Spool(QStringLiteral("PrintPDF"), QStringLiteral("attachmentid=") + attachment.toString(), printerCode);
    // TCDUConfirm::ReadOrder asks for an invoice print while this flag is 0, so setting it stops
    // the next DU of the order from printing the invoice again.
    RunSQL(FQuery, QStringLiteral("update ORDERHEADER set INVOICEPRINTED = 1 where ORDERID = :ORDERID"),
           {{"ORDERID", orderID}});
    return true;
}

void TCConfirmPrints::SpoolDUManifest(int huID, const QString &printerCode)
{
    Spool(QStringLiteral("DUManifest"), QStringLiteral("huid=") + QString::number(huID), printerCode);
}

TShipmentInstruction TCConfirmPrints::ShipmentInstruction(int orderID)
{
    // A single line with a status below 1300 is enough for consolidation, whichever DU of the
    // order it lies in.
    const int notPacked = SelectInt(FQuery,
                                    QStringLiteral("select count(*) from HULINE hl join ORDERLINE ol on"
                                                   " ol.ORDERLINEID = hl.ORDERLINEID where ol.ORDERID = :ORDERID"
                                                   " and hl.STATUSID < 1300"),
                                    {{"ORDERID", orderID}});
    if (notPacked > 0)
        return TShipmentInstruction::Consolidation;
    // The date is compared on the database's clock, so workstations with different clocks get the
    // same answer.
    RunSQL(FQuery,
           QStringLiteral("select oh.SHIPFROMDATE, (select count(distinct hl.HUID) from HULINE hl"
                          " join ORDERLINE ol on ol.ORDERLINEID = hl.ORDERLINEID where ol.ORDERID ="
                          " oh.ORDERID) as HUS, localtimestamp < oh.SHIPFROMDATE as FUTURE"
                          " from ORDERHEADER oh where oh.ORDERID = :ORDERID"),
           {{"ORDERID", orderID}});
    // HUS counts distinct units and not lines: an order with three lines in one DU counts 1 and
    // goes to a shipment even if its date lies ahead.
    const bool future =
        !FQuery.Eof() && FQuery.FieldByName("FUTURE").AsBoolean() && FQuery.FieldByName("HUS").AsInteger() > 1;
    FQuery.Close();
    return future ? TShipmentInstruction::FutureShipment : TShipmentInstruction::Shipment;
}
