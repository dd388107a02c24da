#pragma once
#include "platform/exception.h"

#include <QString>

#include <optional>

class TCore;
class TPgQuery;

// A unit another workstation routed after this one read it unrouted: that routing won,
// and this one wrote nothing.
class ERouteTaken : public Exception
{
public:
    using Exception::Exception;
};

// The route a calculation linked its unit to.
struct THURouteLink
{
    int RouteID = 0;
    int RouteTypeID = 0;
    int AreaID = 0; // 0: none
};

// Routes of handling units: where a unit goes next, each target filtered by the
// slotting rules. Made per action on the session and the caller's query; runs in the
// caller's transaction unless a routine says otherwise.
class TCHURouting
{
public:
    TCHURouting(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

    // The first target that the requested strategies find (target area, pick unit,
    // dedicated bin, open bin, in that order) among the comma-separated target areas,
    // filtered by the slotting rules; writes the route. Leaves pick units and (unless
    // recalculating) routed units alone. Needs an open transaction.
    void CalculateHURoute(TPgQuery &slottingQuery, int huId, int routeTypeId, bool useTargetAreas, bool usePickUnit,
                          bool useDedicatedBin, bool useOpenBin, const QString &targetAreaIds, bool expediteHU,
                          const QString &expediteAreaId, bool recalculate);
    // The route the last CalculateHURoute linked its unit to (nothing when it left the
    // unit as it was), so callers that keep what they read of the unit can follow.
    const std::optional<THURouteLink> &LinkedRoute() const { return FLinked; }
    // Routes an unrouted unit to the first putaway area the slotting rules allow; false
    // when the unit is missing or already routed.
    bool RouteHUToPutawayArea(int huId);
    bool RouteHUToPutawayAreaEx(int huId, int &areaId, QString &areaNo);
    void RouteHUToFlowThroughArea(int huId, QString &areaNo);
    // The first bin of the area (by priority) the slotting rules allow; writes nothing.
    bool FindAllowedBin(int huId, int areaId, int &binId, QString &binNo);
    // Routes an unrouted unit to the bin, in the caller's transaction or one of its own.
    void RouteHUToBin(int huId, int binId);
    void RouteHUToBinWithType(int routeTypeId, int huId, int binId);
    // Routes every unit of the pallet to a putaway area, all or none, in a transaction of
    // its own.
    void RoutePalletToPutaway(const QString &palletNo);

private:
    TCore &FCore;
    TPgQuery &FQuery;
    std::optional<THURouteLink> FLinked;
};
