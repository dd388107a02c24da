#pragma once
#include "core/db/uLoadedRows.h"
#include <QList>
#include <QString>

class TCore;
class TPgQuery;

// What the hub dialog saves. Lead times are seconds as typed; blank is no lead time.
struct TShipmentHubInput {
    int HubID = 0; // 0 adds a hub
    QString Code;
    QString Description;
    QString ConfirmLeadTime;
    QString ShipLeadTime;
    int BinID = 0; // 0 for no bin
    TLoadedRows Loaded; // the row as the window showed it
};

// Shipment hubs with their bins and destination locations. Every write is one
// transaction of its own; failures roll back and raise.
class TCShipmentHubs
{
public:
    TCShipmentHubs(TCore &core, TPgQuery &query);

    // order is a grid's checked sort list ("" for the default order).
    static QString HubsSQL(const QString &order);
    // The locations of the hub given as :HUBID.
    static QString LocationsSQL(const QString &order);

    // Inserts or updates the hub; returns its id.
    int Save(const TShipmentHubInput &input);
    // Deletes the hub with its location links.
    void Delete(int hubID);
    // Links every location, or none when one is linked already.
    void AddLocations(int hubID, const QList<int> &locationIDs);
    void RemoveLocations(int hubID, const QList<int> &locationIDs);

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
