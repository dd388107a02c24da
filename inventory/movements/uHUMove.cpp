/*
 * Gives batches of storage units a route to a new destination. Both jobs take the same path:
 * require an open transaction, drop repeated ids, lock the unit rows, then read, check and route
 * one unit at a time. A refusal partway therefore comes after earlier units were routed, which is
 * why the work must sit inside the caller's transaction. Replenish also checks the contents of
 * each unit.
 */
#include "inventory/movements/uHUMove.h"

#include "core/db/uDatabasePG.h"
#include "core/stock/uHURouting.h"
#include "core/stock/uStockStatuses.h"
#include "core/stock/uStockWrites.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QSet>

#include <memory>

namespace humove_detail {

constexpr int kStorageHUType = 1;

// Found tells a missing header row from one whose values happen to be zero.
struct THUMoveUnit
{
    bool Found = false;
    QString HUNo;
    int HUTypeID = 0;
    int StatusID = 0;
    bool Routed = false;
};

THUMoveUnit ReadMoveUnit(TPgQuery &query, int huID)
{
    THUMoveUnit hu;
    RunSQL(query, QStringLiteral("Select a.HUNO, a.HUTYPEID, a.ROUTEID, a.STATUSID From HUHEADER a Where a.HUID = :HUID"),
           {{QStringLiteral("HUID"), huID}});
    if (!query.Eof()) {
        hu.Found = true;
        hu.HUNo = query.FieldByName("HUNO").AsString().trimmed();
        hu.HUTypeID = query.FieldByName("HUTYPEID").AsInteger();
        hu.StatusID = query.FieldByName("STATUSID").AsInteger();
        // Only the presence of a route is noted, not its type, so a route of any type blocks the
        // move.
        hu.Routed = !query.FieldByName("ROUTEID").IsNull();
    }
    query.Close();
    return hu;
}

// The checks both jobs share; routedText ends the sentence of an HU that has a route.
void RefuseUnmovable(const THUMoveUnit &hu, const QString &routedText)
{
    // The order of the checks decides which sentence the user sees: type first, then status, then
    // route.
    if (hu.HUTypeID != kStorageHUType)
        throw Exception(QStringLiteral("HU ") + hu.HUNo + QStringLiteral(" is not a STORAGE type HU"));
    if (hu.StatusID != kIdle)
        throw Exception(QStringLiteral("HU ") + hu.HUNo + QStringLiteral(" is not in IDLE status"));
    if (hu.Routed)
        throw Exception(QStringLiteral("HU ") + hu.HUNo + routedText);
}

// Each id once, in the order first given: a repeated id would meet its own new route.
QList<int> DistinctIDs(const QList<int> &ids)
{
    // For example 7, 3, 7 gives 7, 3.
    QList<int> out;
    QSet<int> seen;
    for (int id : ids)
        if (!seen.contains(id)) {
            seen.insert(id);
            out.append(id);
        }
    return out;
}

// The batch's units are locked in key order before any is checked, so a second
// workstation moving one of them waits and then meets the route the first one made.
void LockUnits(TPgQuery &query, const QList<int> &huIDs)
{
    // The fixed order also prevents deadlock: batches 5, 9 and 9, 5 both ask for 5 first, so
    // neither holds a row the other is waiting for.
    RunSQL(query,
           QStringLiteral("Select a.HUID From HUHEADER a Where a.HUID = any(:IDS::int[]) Order by a.HUID For Update"),
           {{QStringLiteral("IDS"), IdArrayText(huIDs)}});
    // Closing the query does not release the row locks; they last until the transaction ends.
    query.Close();
}

} // namespace humove_detail

namespace hmd = humove_detail;

void TCHUMove::Replenish(const QList<int> &huIDs, int pickFaceAreaID)
{
    RequireTransaction(FQuery, QStringLiteral("HU move"));
    // The route calculation gets a second query beside FQuery, and the unique_ptr frees it when a
    // refusal throws.
    std::unique_ptr<TPgQuery> slotting(CloneQuery(FQuery));
    const QList<int> units = hmd::DistinctIDs(huIDs);
    hmd::LockUnits(FQuery, units);
    for (int huID : units) {
        const hmd::THUMoveUnit hu = hmd::ReadMoveUnit(FQuery, huID);
        // A missing unit stops the whole batch here, whereas MoveToArea skips it.
        if (!hu.Found)
            throw Exception(QStringLiteral("HU ID ") + QString::number(huID) + QStringLiteral(" not found"));
        hmd::RefuseUnmovable(hu, QStringLiteral(" already has a next destination"));
        RunSQL(FQuery, QStringLiteral("Select a.STATUSID From HULINE a Where a.HUID = :HUID"),
               {{QStringLiteral("HUID"), huID}});
        const int lines = FQuery.RecordCount();
        // Stays true for a unit without lines, so the separate test on the line count is what
        // catches an empty unit. A null status counts as not available.
        bool allAvailable = true;
        for (; !FQuery.Eof(); FQuery.Next())
            if (FQuery.FieldByName("STATUSID").IsNull()
                || FQuery.FieldByName("STATUSID").AsInteger() != kAvailable)
                allAvailable = false;
        FQuery.Close();
        if (lines == 0)
            throw Exception(QStringLiteral("HU ") + hu.HUNo + QStringLiteral(" has no contents?"));
        if (!allAvailable)
            throw Exception(QStringLiteral("HU ") + hu.HUNo
                            + QStringLiteral(" contains stock that is not in AVAILABLE status"));
        // Lines are counted, not distinct items, so two lines of the same item are refused as
        // well.
        if (lines > 1)
            throw Exception(QStringLiteral("HU ") + hu.HUNo
                            + QStringLiteral(" has multiple items, and cannot be replenished"));
        TCHURouting(FCore, FQuery)
            .CalculateHURoute(*slotting, huID, ReplenishRouteType, false, true, false, false,
                              QString::number(pickFaceAreaID), false, QString(), false);
    }
}

void TCHUMove::MoveToArea(const QList<int> &huIDs, int areaID)
{
    RequireTransaction(FQuery, QStringLiteral("HU move"));
    std::unique_ptr<TPgQuery> slotting(CloneQuery(FQuery));
    const QList<int> units = hmd::DistinctIDs(huIDs);
    hmd::LockUnits(FQuery, units);
    for (int huID : units) {
        const hmd::THUMoveUnit hu = hmd::ReadMoveUnit(FQuery, huID);
        if (!hu.Found)
            continue;
        // This job itself sets no condition on the unit's contents.
        hmd::RefuseUnmovable(hu, QStringLiteral(" already has a route"));
        // The first two flags after the route type are the reverse of those in Replenish.
        TCHURouting(FCore, FQuery)
            .CalculateHURoute(*slotting, huID, MoveToAreaRouteType, true, false, false, false, QString::number(areaID),
                              false, QString(), false);
    }
}
