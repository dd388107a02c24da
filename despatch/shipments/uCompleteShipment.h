#pragma once
#include <QString>
#include <QStringList>

#include <functional>

class TCore;
class TPgQuery;

// What the shipment list's "Complete shipment" asks before the completion and prints
// after it: the unshipped DUs a shipment would leave behind, the orders whose despatch
// notes go with it, and the shipment note. Reads only; joins the caller's transaction.
class TCShipmentCompletionPrints
{
public:
    TCShipmentCompletionPrints(TCore &core, TPgQuery &query);

    // The order destination (DESTNO) of one unshipped DU that is outstanding for one of
    // the shipment's destinations; empty when none.
    QString OutstandingForDestinations(int shipmentID);
    // The same for destinations whose client setting ships from the shipment's bin,
    // narrowed to the shipment's client when it has one.
    QString OutstandingForShipmentBin(int shipmentID);
    // The distinct order numbers (trimmed, sorted) of the shipment's archived DUs.
    QStringList ShippedOrderNos(int shipmentID);
    // SHIP_DESPATCHNOTE_COPIES; a value that is no whole number is refused.
    int DespatchNoteCopies();

    // Prints the shipment note of a shipment: false with the reason in error. Filled at
    // registration by the shipment note's owner; until then it is not available.
    using TPrintShipmentNote = std::function<bool(TCore &core, int shipmentID, QString *error)>;
    static TPrintShipmentNote PrintShipmentNote;

private:
    QString FirstOutstanding(int shipmentID, const QString &destinationCondition);

    TCore &FCore;
    TPgQuery &FQuery;
};
