#pragma once
#include <QList>

class TCore;
class TPgQuery;

// Move routes for a batch of storage HUs: each one to a pick unit of a pick-face area
// (replenishment, route type 202) or to an area (route type 210). Runs in the caller's
// transaction; the first refusal raises with its sentence, so the caller rolls back
// the whole batch.
class TCHUMove
{
public:
    static constexpr int ReplenishRouteType = 202;
    static constexpr int MoveToAreaRouteType = 210;

    TCHUMove(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

    void Replenish(const QList<int> &huIDs, int pickFaceAreaID);
    // An HU that no longer exists is passed over.
    void MoveToArea(const QList<int> &huIDs, int areaID);

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
