#pragma once
#include <QDate>
#include <QString>

class TCore;
class TLoadedRows;
class TPgQuery;

// What the shipment enquiry searches by; blank texts are no condition.
struct TShipmentFilter {
    QDate From, To; // shipped on or after From, before the day after To
    QString ShipmentDesc, Reference, OrderNo;
};

// The shipment enquiry's reading and its two writing actions, on the caller's query.
class TCShipmentEnquiry
{
public:
    TCShipmentEnquiry(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

    // The shipments with a shipped date that carry stock of the user's clients.
    static QString ShipmentsSQL();
    void OpenShipments(TPgQuery &list, const TShipmentFilter &filter) const;
    // The shipped stock of one shipment.
    static QString LinesSQL();
    static void OpenLines(TPgQuery &lines, int shipmentID);

    // Reference 1 as typed, of a closed shipment still as the list showed it (loaded, its
    // row version); in the caller's transaction, else one of its own. False when the
    // shipment is not closed; raises when another workstation changed or deleted it
    // meanwhile, so the later of two edits does not overwrite the first unseen.
    bool EditReference(int shipmentID, const TLoadedRows &loaded, const QString &reference);
    // Clears the export markers of a closed shipment so the outside exports send it
    // again; an open shipment stays as it is (false). Joins the caller's transaction.
    bool FlagForReExport(int shipmentID);

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
