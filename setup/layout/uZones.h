#pragma once
#include "core/db/uLoadedRows.h"
#include <QList>
#include <QString>

class TCore;
class TPgQuery;

// The writing work of the zones screen; each action is one transaction on the query
// given that rolls back whole.
class TCZones
{
public:
    TCZones(TCore &core, TPgQuery &query);

    static QString ZonesSQL(const QString &sort = {});
    static QString ZoneAreasSQL(int zoneID, const QString &sort = {});

    // Adds (zoneID -1) or changes a zone. processTime is the text typed (digits); 0 in
    // either number is stored as NULL. Raises "Please enter a zone name." and
    // "Zone already exists.".
    void SaveZone(int zoneID, const QString &name, const QString &processTime, int userCount,
                  const TLoadedRows &loaded = {});
    // The zone's area links and the zone; a foreign-key refusal is told in a sentence.
    void DeleteZone(int zoneID);
    // All or none: an area already in the zone refuses the whole addition.
    void AddAreas(int zoneID, const QList<int> &areaIDs);
    void RemoveAreas(int zoneID, const QList<int> &areaIDs);

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
