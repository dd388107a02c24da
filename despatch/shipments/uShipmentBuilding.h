#pragma once
#include "core/db/uLoadedRows.h"
#include "orders/shipments/uShipments.h"

#include <QList>
#include <QString>

#include <optional>

class TCore;
class TPgQuery;

// What the shipment editor saves: its fields as typed. Blank references are stored as
// null; a cross-dock location of 0 is none.
struct TShipmentFields
{
    QString Desc;
    int BinID = 0;
    int CourierID = 0;
    QString Ref1, Ref2, Ref3;
    bool ShipByDest = false;
    bool IsXDock = false;
    int XDockLocationID = 0;
};

// Building a shipment before its completion: creating and editing it, its destinations,
// taking a DU off it (linking one is TCShipments' rule), and the lists it is built from. Everything joins the
// caller's open transaction and does not commit; a refusal is raised with its text.
class TCShipmentBuilding
{
public:
    TCShipmentBuilding(TCore &core, TPgQuery &query);

    // The key a new shipment will take; its name is made from it.
    int NewShipmentID();
    // The courier of the first line of the DU whose order names one; 0 when none does.
    int CourierOfDU(int huID);

    // An open shipment of the client (none: no client), with the DUs linked after the
    // link rules; the first refusal raises.
    // answers: the cross-dock question asked of the DUs before the transaction.
    void Create(int shipmentID, const TShipmentFields &fields, std::optional<int> clientID, const QList<int> &huIDs,
                const TCrossDockAnswers &answers = {});
    // The shipment as it is locked: refused unless still open, or when one of its DUs goes
    // with another courier.
    // Over the shipment as the list showed it (loaded): refused when another station
    // changed or deleted it since.
    void Edit(int shipmentID, const TShipmentFields &fields, const TLoadedRows &loaded = {});

    void AddDestinations(int shipmentID, const QList<int> &locationIDs);
    // The listed destination rows of the shipment; rows of another shipment stay.
    void RemoveDestinations(int shipmentID, const QList<int> &shipmentLocationIDs);
    // Unlinks the DU while the shipment is still open; without CREATE_EMPTY_SHIPMENTS a
    // shipment left with no DU and no destination goes with it. Locks the shipment first,
    // so a link in hand is waited for.
    void RemoveDU(int huID, int shipmentID);

    // The lists of the order-processing screen's "Shipment" tab. Each takes the grid's
    // sort (an ORDER BY list of its columns, empty for the list's own order); values
    // come bound.

    // The lines of one DU (:HUID).
    static QString DULinesSQL(const QString &sort);
    // The open shipments of the user's clients or of none or several (:CLIENTS), by name
    // (:DESC) and created on or after a day (:FROM), a null value no condition.
    static QString OpenShipmentsSQL(const QString &sort);
    // The DUs on one shipment (:SHIPMENTID).
    static QString ShipmentDUsSQL(const QString &sort);
    // The destination rows of one shipment (:SHIPMENTID).
    static QString DestinationsSQL(const QString &sort);
    // The DUs (type 4) on no shipment of orders of the user's clients (:CLIENTS), by bin,
    // order, pallet and order destination (:BIN, :ORDERNO, :PALLET, :DEST, null: any), only
    // confirmed lines when :CONFIRMED.
    static QString UnshippedDUsSQL(const QString &sort);

private:
    void LockOpen(int shipmentID);
    void CheckCourier(int shipmentID, int courierID);
    void DeleteIfEmpty(int shipmentID);

    TCore &FCore;
    TPgQuery &FQuery;
};
