#pragma once
#include "core/db/uLoadedRows.h"
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TCore;
class TPgQuery;

// A region's member as the member dialog saves it.
struct TCourierMemberInput {
    int MemberID = 0; // 0 adds a member
    QString Name;
    QString Group;
    QString PostalCode;
    QString RateArea;
    TLoadedRows Loaded; // the row as the window showed it
};

// A service-level band as the band dialog saves it: texts as typed, blank for not given.
struct TCourierBandInput {
    int ServiceLevelID = -1; // -1 for none chosen (the seeded levels start at 0)
    QString MinWeight;
    QString MaxWeight;
    QString Length;
    QString Width;
    QString Height;
};

// Length/1000 x width/1000 x height/1000 in cubic metres.
double BandCube(double length, double width, double height);

// Courier regions, their members and their destination bands. Every write is one
// transaction of its own; failures roll back and raise.
class TCCourierRegions
{
public:
    TCCourierRegions(TCore &core, TPgQuery &query);

    // The grids' statements; order is a checked sort list ("" for the default order).
    // Regions of :COURIERID.
    static QString RegionsSQL(const QString &order);
    // Destinations and bands of :REGIONID.
    static QString BandsSQL(const QString &order);
    // Members of :COURIERID and :REGIONID.
    static QString MembersSQL(const QString &order);

    // Inserts (regionID 0) or updates the region; returns its id.
    int SaveRegion(int courierID, int regionID, const QString &name, const QString &description,
                   const TLoadedRows &loaded = {});
    // Deletes the region with its own bands and its members; a region that is another's
    // destination is refused with "The region exists as destination for another region.".
    void DeleteRegion(int regionID);

    int SaveMember(int courierID, int regionID, const TCourierMemberInput &input);
    void DeleteMembers(const QList<int> &memberIDs);

    // Regions of the courier as "name - description" in name order, with their ids.
    QList<std::pair<QString, int>> RegionChoices(int courierID);
    // The destination regions the region has bands to.
    QList<int> DestinationIDs(int regionID);
    // One band row per destination given.
    void AddDestinations(int regionID, const QList<int> &toRegionIDs);
    // Band rows only for destinations the region has none to yet.
    void AddNewDestinations(int regionID, const QList<int> &toRegionIDs);
    void RemoveBands(const QList<int> &bandIDs);

    // The first failing check's message (shown as a warning), or empty.
    static QString ValidateBand(const TCourierBandInput &input);
    // loaded is the region's band list as the grid showed it, compared as a whole.
    void SetBands(const QList<int> &bandIDs, const TCourierBandInput &input, const TLoadedRows &loaded = {});
    // loaded as for SetBands.
    void ClearBands(const QList<int> &bandIDs, const TLoadedRows &loaded = {});

    // Regions and members from the lines of a file, all or nothing: the error list (each
    // "Row: " + zero-based line number + ": " + text) is empty when it was committed.
    // step runs after each line.
    QStringList Import(int courierID, const QStringList &lines, bool hasHeaders,
                       const std::function<void(int done, int total)> &step = {});

private:
    void InsertBand(int regionID, int toRegionID);
    // The region's band list under lock, as the grid showed it.
    void CheckBandsUnchanged(const QList<int> &bandIDs, const TLoadedRows &loaded);

    TCore &FCore;
    TPgQuery &FQuery;
};
