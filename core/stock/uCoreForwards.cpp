// The stock operations that the session object names, each handed to its service.
#include "core/business/uCore.h"

#include "core/stock/uAcceptDelivery.h"
#include "core/stock/uCombine.h"
#include "core/stock/uHURouting.h"
#include "core/stock/uSlotting.h"

#include <utility>

// Passes the session's stock calls on to the classes that do the work. Apart from the slotting
// calls, each method builds its service on this session and the caller's query, makes one call and
// lets the service go, so nothing is kept between calls and transactions remain a matter for the
// caller or the service. The slotting object is the exception: it is a shared global that must be
// made before a combine moves a line, since that step uses it.
void TCore::MakeSlotting()
{
    // With several sessions the first one makes the object and stays its owner; later calls find
    // it and change nothing.
    if (!gSlotting)
        gSlotting = new TSlotting(this);
}

void TCore::DropSlotting()
{
    // Only the owner may delete it, so another session closing does not take it away. The exchange
    // clears the global before the destructor runs, so gSlotting does not point at an object being
    // destroyed, and a second call does nothing.
    if (gSlotting && gSlotting->Owner() == this)
        delete std::exchange(gSlotting, nullptr);
}

// Static, so a formula can be checked without MakeSlotting having run.
void TCore::ValidateRuleFormula(TPgQuery &query, const QString &formula) { TSlotting::ValidateRuleFormula(query, formula); }

void TCore::CalculateHURoute(TPgQuery &query, TPgQuery &slottingQuery, int huId, int routeTypeId, bool useTargetAreas,
                             bool usePickUnit, bool useDedicatedBin, bool useOpenBin, const QString &targetAreaIds,
                             bool expediteHU, const QString &expediteAreaId, bool recalculate)
{
    TCHURouting(*this, query).CalculateHURoute(slottingQuery, huId, routeTypeId, useTargetAreas, usePickUnit,
                                               useDedicatedBin, useOpenBin, targetAreaIds, expediteHU, expediteAreaId,
                                               recalculate);
}

bool TCore::RouteHUToPutawayArea(TPgQuery &query, int huId) { return TCHURouting(*this, query).RouteHUToPutawayArea(huId); }

bool TCore::RouteHUToPutawayAreaEx(TPgQuery &query, int huId, int &areaId, QString &areaNo)
{
    return TCHURouting(*this, query).RouteHUToPutawayAreaEx(huId, areaId, areaNo);
}

void TCore::RouteHUToFlowThroughArea(TPgQuery &query, int huId, QString &areaNo)
{
    TCHURouting(*this, query).RouteHUToFlowThroughArea(huId, areaNo);
}

bool TCore::FindAllowedBin(TPgQuery &query, int huId, int areaId, int &binId, QString &binNo)
{
    return TCHURouting(*this, query).FindAllowedBin(huId, areaId, binId, binNo);
}

void TCore::RouteHUToBin(TPgQuery &query, int huId, int binId) { TCHURouting(*this, query).RouteHUToBin(huId, binId); }

void TCore::RouteHUToBinWithType(TPgQuery &query, int routeTypeId, int huId, int binId)
{
    TCHURouting(*this, query).RouteHUToBinWithType(routeTypeId, huId, binId);
}

void TCore::RoutePalletToPutaway(TPgQuery &query, const QString &palletNo)
{
    TCHURouting(*this, query).RoutePalletToPutaway(palletNo);
}

int TCore::CombineHUs(TPgQuery &query, const QList<int> &sourceHUIds, const QString &targetHUNo, int huTypeId,
                      bool createTarget)
{
    return TCCombine(*this, query).CombineHUs(sourceHUIds, targetHUNo, huTypeId, createTarget);
}

int TCore::CombineHUsInTransaction(TPgQuery &query, const QList<int> &sourceHUIds, const QString &targetHUNo,
                                   int huTypeId, bool createTarget)
{
    return TCCombine(*this, query).CombineHUsInTransaction(sourceHUIds, targetHUNo, huTypeId, createTarget);
}

int TCore::CombinePalletIntoHU(TPgQuery &query, const QString &palletNo, const QString &targetHUNo, int huTypeId)
{
    return TCCombine(*this, query).CombinePalletIntoHU(palletNo, targetHUNo, huTypeId);
}

// query reads the header and query2 does the writing; both must be on one connection so that they
// share the open transaction.
bool TCore::ArchiveEmptyHU(TPgQuery &query, TPgQuery &query2, int huId, int archiveReasonId)
{
    return TCCombine(*this, query).ArchiveEmptyHU(query2, huId, archiveReasonId);
}

bool TCore::AcceptDelivery(TPgQuery &query, int deliveryId) { return TCAcceptDelivery(*this, query).AcceptDelivery(deliveryId); }
