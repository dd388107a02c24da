#pragma once
#include <QString>

class TCore;
class TPgQuery;

// Where the DU Confirm tab sends the operator once a DU is confirmed.
enum class TShipmentInstruction { Consolidation, FutureShipment, Shipment };

// What the DU Confirm tab queues for the report service after a confirmation, and what it
// tells the operator to do with the DU next. Joins the caller's transaction.
class TCConfirmPrints
{
public:
    TCConfirmPrints(TCore &core, TPgQuery &query);

    // The order's newest attachment queued as a PDF print and the order marked invoiced;
    // false, nothing written, when the order has no attachment.
    bool SpoolInvoice(int orderID, const QString &printerCode);
    void SpoolDUManifest(int huID, const QString &printerCode);

    // Lines of the order not yet packed: to consolidation; else an order of several DUs
    // that ships later: to a future shipment; else to a shipment.
    TShipmentInstruction ShipmentInstruction(int orderID);

private:
    void Spool(const QString &reportCode, const QString &parameters, const QString &printerCode);

    TCore &FCore;
    TPgQuery &FQuery;
};
