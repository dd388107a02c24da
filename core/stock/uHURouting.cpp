// Routing of handling units.
#include "core/stock/uHURouting.h"

#include "core/business/uCore.h"

#include "core/db/uDatabasePG.h"
#include "core/stock/uSlotting.h"
#include "core/stock/uStockWrites.h"
#include "platform/exception.h"
#include "platform/db/pgquery.h"
#include "platform/db/pgtransaction.h"

#include <QSet>

#include <memory>
#include <optional>

namespace {

// CalculateHURoute passes over units of this type. Its pick-unit query writes the same 2 into its
// SQL text, so the two have to change together.
constexpr int kPickUnitType = 2;
// Default type of a TRouteRow, so putaway and flow-through routes both carry it. CalculateHURoute
// and RouteHUToBinWithType overwrite it with the caller's type.
constexpr int kPutawayRouteType = 210;

const QString kCrLf = QStringLiteral("\r\n");

// One place a unit may be routed to.
struct TRouteTarget
{
    // In these ids 0 means "none". With slotting enabled, HUAllowed skips the rule of an area or
    // bin that is 0 but throws on a building of 0, so each query behind a target has to select
    // BUILDINGID.
    int buildingId = 0;
    int areaId = 0;
    int binId = 0;
    int targetHUId = 0;
    // Stored as ROUTEDESC by InsertRoute; FindAllowedBin hands it back as the bin number instead.
    QString description;
};

// A unit as it stood when ReadHU looked. The row is not locked, so routed may be out of date by
// the time a route is written; InsertRoute therefore tests ROUTEID again in its own statement.
struct THURouteState
{
    // When false, the other fields hold only their defaults, so callers test this one first.
    bool found = false;
    bool routed = false;
    QString huNo;
    int huTypeId = 0;
};

// Closes the query before and after use, so any result the caller still had open on it is lost.
THURouteState ReadHU(TPgQuery &query, int huId)
{
    THURouteState hu;
    query.Close();
    query.SetSQL(QStringLiteral("Select a.HUNO, a.ROUTEID, a.HUTYPEID From HUHEADER a Where a.HUID = :HUID"));
    query.ParamByName("HUID").SetAsInteger(huId);
    query.Execute();
    if (!query.Eof()) {
        hu.found = true;
        hu.huNo = query.FieldByName("HUNO").AsString();
        hu.routed = !query.FieldByName("ROUTEID").IsNull();
        hu.huTypeId = query.FieldByName("HUTYPEID").AsInteger();
    }
    query.Close();
    return hu;
}

// Expects an executed query and closes it. Copying all rows out first leaves the query free for
// the next statement while the caller works through the candidates. BUILDINGID, AREAID and
// DESCRIPTION must be selected; BINID and TARGETHUID are optional.
QList<TRouteTarget> ReadTargets(TPgQuery &query)
{
    QList<TRouteTarget> targets;
    // Looked up once, before the loop: a null field means the query does not select that column,
    // and the id then stays 0. The area queries rely on this, since a bin of 0 makes the slotting
    // check end at the area's rule.
    TField *targetHU = query.FindField("TARGETHUID");
    TField *bin = query.FindField("BINID");
    while (!query.Eof()) {
        TRouteTarget t;
        t.buildingId = query.FieldByName("BUILDINGID").AsInteger();
        t.areaId = query.FieldByName("AREAID").AsInteger();
        t.binId = bin ? bin->AsInteger() : 0;
        t.targetHUId = targetHU ? targetHU->AsInteger() : 0;
        t.description = query.FieldByName("DESCRIPTION").AsString();
        targets.append(t);
        query.Next();
    }
    query.Close();
    return targets;
}

// Writes the route row and links an unrouted unit to it. Area routes leave the bin,
// the target unit and the expedite area unwritten.
struct TRouteRow
{
    int routeTypeId = kPutawayRouteType;
    int huId = 0;
    TRouteTarget target;
    // Cleared for routes to a flagged area, which name no bin.
    bool writeBin = true;
    bool writeCalculated = false; // TARGETHUID and EXPAREAID
    bool expedite = false;
    QString expediteAreaId;
    // False only when a routed unit is recalculated. InsertRoute then leaves out the claim on
    // HUHEADER and writes the row without a condition.
    bool link = true;
};

// Returns the new route's id. One statement: the route's numbers, the claim on the unit
// and the route row travel together.
int InsertRoute(TPgQuery &query, const TRouteRow &row, int userId, const QString &huNo)
{
    // columns and values are parallel lists: an entry added to one needs its counterpart at the
    // same place in the other. Each optional pair also needs its parameters set below under the
    // same flag.
    QString columns = QStringLiteral("ROUTEID, ROUTENO, ROUTETYPEID, HUID, BUILDINGID, AREAID, ROUTEDESC, EXPHU, CREATEUID");
    QString values = QStringLiteral("n.RID, n.RNO, :ROUTETYPEID::int, :HUID::int, :BUILDINGID::int, :AREAID::int, "
                                    ":ROUTEDESC::text, :EXPHU::smallint, :CREATEUID::int");
    if (row.writeBin) {
        columns += QStringLiteral(", BINID");
        values += QStringLiteral(", :BINID::int");
    }
    if (row.writeCalculated) {
        columns += QStringLiteral(", TARGETHUID, EXPAREAID");
        values += QStringLiteral(", :TARGETHUID::int, :EXPAREAID::int");
    }
    // Claimed before the route is written, and only while the unit has none: a unit
    // routed by another workstation since it was read is refused, not routed twice (and
    // its route row is not written).
    query.Close();
    // With link set, l updates HUHEADER only while ROUTEID is null, r inserts only if l returned a
    // row, and the last select reports the outcome. For a free unit WRITTEN is 1; for one routed
    // meanwhile l is empty, r inserts nothing and WRITTEN is 0. The numbers are drawn once in n,
    // so the link and the row share one RID. A refused claim still uses them up, as sequences do
    // not roll back, so gaps in both are normal.
    query.SetSQL(QStringLiteral("with n as (select nextval('gen_routeid')::int as RID, nextval('gen_routeno')::int as RNO), ")
                 + (row.link ? QStringLiteral("l as (update HUHEADER set ROUTEID = (select RID from n) where HUID = "
                                              ":HUID::int and ROUTEID is null returning HUID), ")
                             : QString())
                 + QStringLiteral("r as (insert into HUROUTE (") + columns + QStringLiteral(") select ") + values
                 + QStringLiteral(" from n") + (row.link ? QStringLiteral(" where exists (select 1 from l)") : QString())
                 + QStringLiteral(" returning ROUTEID) select n.RID, (select count(*) from r) as WRITTEN from n"));
    query.ParamByName("ROUTETYPEID").SetAsInteger(row.routeTypeId);
    query.ParamByName("HUID").SetAsInteger(row.huId);
    SetParamInt(query, "BUILDINGID", row.target.buildingId);
    SetParamInt(query, "AREAID", row.target.areaId);
    query.ParamByName("ROUTEDESC").SetAsString(row.target.description);
    query.ParamByName("EXPHU").SetAsInteger(row.expedite ? 1 : 0);
    query.ParamByName("CREATEUID").SetAsInteger(userId);
    // The parameter is in the text only when the flag added it above, so both tests must stay the
    // same.
    if (row.writeBin)
        SetParamInt(query, "BINID", row.target.binId);
    if (row.writeCalculated) {
        SetParamInt(query, "TARGETHUID", row.target.targetHUId);
        SetParamIntText(query, "EXPAREAID", row.expediteAreaId);
    }
    query.Execute();
    // The last select reads from n, so it gives a row even when no route was written. The id is
    // valid only if the count beside it is 1.
    const int routeId = query.Fields(0).AsInteger();
    const bool written = query.Fields(1).AsInteger() == 1;
    query.Close();
    // Has its own exception type so that a lost race can be told apart from a unit no target was
    // found for.
    if (!written)
        throw ERouteTaken(QStringLiteral("HU ") + huNo.trimmed() + QStringLiteral(" already has a route"));
    return routeId;
}

// One text for every way the calculation can come up empty, including a list without areas, where
// no strategy runs at all.
QString CalculateFailureText(const QString &huNo)
{
    return QStringLiteral("A route could not be calculated to a target area, bin or pick unit for HU ") + huNo
        + QStringLiteral(".") + kCrLf + kCrLf + QStringLiteral("Reasons might include: ") + kCrLf + kCrLf
        + QStringLiteral(" - Slotting rules denies this product in the target areas.") + kCrLf
        + QStringLiteral(" - There are no dedicated pick units set up to receive this product in the target areas.")
        + kCrLf + QStringLiteral(" - There are no dedicated bins set up to receive this product in the target areas.")
        + kCrLf + QStringLiteral(" - There are no more open bins available in the target areas.");
}

// Raised both when no area carries the putaway flag and when the rules refuse each one that does.
QString PutawayFailureText(const QString &huNo)
{
    return QStringLiteral("A route could not be calculated to a putaway area for HU ") + huNo + QStringLiteral(".")
        + kCrLf + kCrLf + QStringLiteral("Reasons might include: ") + kCrLf + kCrLf
        + QStringLiteral(" - Slotting rules denies this HU (and its products) in the putaway areas.") + kCrLf
        + QStringLiteral(" - There are no putaway areas set up.");
}

// The areas flagged by column (PUTAWAYAREA or FLOWTHROUGHAREA), by number.
QList<TRouteTarget> FlaggedAreas(TPgQuery &query, const QString &flagColumn, QList<QString> &areaNos)
{
    // A column name cannot be a bound parameter, so flagColumn is joined into the text and must be
    // a fixed name from the code, as both callers pass. The coalesce keeps an area without a
    // description usable: area A1 then gives "A1 - ", where a null would have blanked the whole
    // text.
    RunSQL(query, QStringLiteral("Select a.AREAID, a.AREANO, a.BUILDINGID, "
                                 "trim(a.AREANO) || ' - ' || coalesce(trim(a.AREADESC), '') as DESCRIPTION "
                                 "From AREAS a Where a.")
                      + flagColumn + QStringLiteral(" = 1 Order by a.AREANO"));
    // Filled in step with targets, so index i means the same area in both lists.
    areaNos.clear();
    QList<TRouteTarget> targets;
    while (!query.Eof()) {
        TRouteTarget t;
        t.buildingId = query.FieldByName("BUILDINGID").AsInteger();
        t.areaId = query.FieldByName("AREAID").AsInteger();
        t.description = query.FieldByName("DESCRIPTION").AsString();
        targets.append(t);
        areaNos.append(query.FieldByName("AREANO").AsString());
        query.Next();
    }
    query.Close();
    return targets;
}

} // namespace

// --- route calculation --------------------------------------------------------------------

void TCHURouting::CalculateHURoute(TPgQuery &slottingQuery, int huId, int routeTypeId,
                             bool useTargetAreas, bool usePickUnit, bool useDedicatedBin, bool useOpenBin,
                             const QString &targetAreaIds, bool expediteHU, const QString &expediteAreaId,
                             bool recalculate)
{
    TPgQuery &query = FQuery;
    // Cleared before anything can return or throw, so LinkedRoute never answers with the route of
    // an earlier call.
    FLinked.reset();
    // Stands outside the try, so this error reaches the caller as it was raised.
    RequireTransaction(query, QStringLiteral("CalculateHURoute"));
    try {
        const THURouteState hu = ReadHU(query, huId);
        // An early return leaves FLinked empty, which is how a caller learns that nothing was
        // linked. Recalculating lifts the test for an existing route but not the one for pick
        // units.
        if (!hu.found || (hu.routed && !recalculate) || hu.huTypeId == kPickUnitType)
            return;

        const QList<int> areas = ParseIdList(targetAreaIds);
        const QString areaArray = IdArrayText(areas);

        // Pick units and dedicated bins belong to one item, so they are considered only for a unit
        // holding a single one. Lines with items 5 and 5 give itemId 5; lines with 5 and 8 switch
        // both strategies off; a unit without lines keeps itemId 0, which the conditions below
        // also skip.
        int itemId = 0;
        if (usePickUnit || useDedicatedBin) {
            query.Close();
            query.SetSQL(QStringLiteral("Select distinct a.ITEMID From HULINE a Where a.HUID = :HUID"));
            query.ParamByName("HUID").SetAsInteger(huId);
            query.Execute();
            const int distinctItems = query.RecordCount();
            if (distinctItems >= 2) {
                usePickUnit = false;
                useDedicatedBin = false;
            } else if (distinctItems == 1) {
                itemId = query.Fields(0).AsInteger();
            }
            query.Close();
        }

        // Candidates of one strategy, tested in order; the first the rules allow wins.
        auto firstAllowed = [&](const QList<TRouteTarget> &candidates) -> std::optional<TRouteTarget> {
            // The rules are read through slottingQuery, apart from the query that reads
            // candidates. The order of the list is the order of preference, and testing stops at
            // the first one allowed.
            for (const TRouteTarget &c : candidates)
                if (gSlotting->HUAllowed(slottingQuery, huId, c.buildingId, c.areaId, c.binId))
                    return c;
            return std::nullopt;
        };
        // Every text passed in must contain :AREAS, and :ITEMID exactly when withItem is true. The
        // areas travel as one array parameter, so the SQL is the same for any number of them.
        auto selectCandidates = [&](const QString &sql, bool withItem) {
            query.Close();
            query.SetSQL(sql);
            query.ParamByName("AREAS").SetAsString(areaArray);
            if (withItem)
                query.ParamByName("ITEMID").SetAsInteger(itemId);
            query.Execute();
            return ReadTargets(query);
        };

        // Stays empty until a strategy succeeds; each later one runs only while it is empty, so
        // the order of the blocks below is the order of preference.
        std::optional<TRouteTarget> target;
        // An empty list names no area: nothing to find.
        const bool anyArea = !areas.isEmpty();
        // Selects no bin, so the rules are tested for the building and the area only, and the
        // route is written with a bin id of 0.
        if (useTargetAreas && anyArea) {
            target = firstAllowed(selectCandidates(
                QStringLiteral("Select a.BUILDINGID, a.AREAID, trim(a.AREANO) as DESCRIPTION From AREAS a "
                               "Where a.AREAID = any(:AREAS::int[])"),
                false));
        }
        // Finds pick units whose header names the item and that stand in a bin of a target area.
        // The rules are tested on that bin, while the route also records the unit itself as
        // TARGETHUID and its number as description.
        if (!target && usePickUnit && anyArea && itemId != 0) {
            target = firstAllowed(selectCandidates(
                QStringLiteral("Select ar.BUILDINGID, ar.AREAID, a.BINID, a.HUID as TARGETHUID, "
                               "trim(a.HUNO) as DESCRIPTION From HUHEADER a "
                               "join BINS bn on a.BINID = bn.BINID join AREAS ar on bn.AREAID = ar.AREAID "
                               "Where a.HUTYPEID = 2 and a.ITEMID = :ITEMID and bn.AREAID = any(:AREAS::int[]) "
                               "Order by a.huno"),
                true));
        }
        // Limit 1 means only the item's bin with the best priority is tested. If the rules refuse
        // it, the search moves on to the open bins, not to the item's next dedicated bin.
        if (!target && useDedicatedBin && anyArea && itemId != 0) {
            target = firstAllowed(selectCandidates(
                QStringLiteral("Select ar.BUILDINGID, ar.AREAID, a.BINID, trim(a.BINNO) as DESCRIPTION From BINS a "
                               "join AREAS ar on a.AREAID = ar.AREAID "
                               "Where a.RPLITEMID = :ITEMID and a.AREAID = any(:AREAS::int[]) "
                               "Order by a.binpriority, a.binno Limit 1"),
                true));
        }
        // Works in two reads: first the bins that routes in these areas already name, then the
        // bins without stock. The second must leave out the first, because a bin awaiting a unit
        // still looks empty in HUHEADER.
        if (!target && useOpenBin && anyArea) {
            query.Close();
            query.SetSQL(QStringLiteral("Select distinct a.BINID From HUROUTE a "
                                        "Where a.AREAID = any(:AREAS::int[]) and a.BINID is not null"));
            query.ParamByName("AREAS").SetAsString(areaArray);
            query.Execute();
            QSet<int> targeted;
            while (!query.Eof()) {
                targeted.insert(query.Fields(0).AsInteger());
                query.Next();
            }
            // The left joins keep bins that hold no unit. A row also stays when its unit has no
            // lines, unless that is a PU unit assigned to an item: such a bin is reserved for the
            // item even while the unit is empty.
            const QList<TRouteTarget> rows = selectCandidates(
                QStringLiteral("Select ar.BUILDINGID, ar.AREAID, bn.BINID, trim(bn.BINNO) as DESCRIPTION "
                               "From BINS bn join AREAS ar on bn.AREAID = ar.AREAID "
                               "left join HUHEADER hu on hu.BINID = bn.BINID "
                               "left join HUTYPES ht on ht.HUTYPEID = hu.HUTYPEID "
                               "left join HULINE hl on hl.HUID = hu.HUID "
                               "Where bn.AREAID = any(:AREAS::int[]) and hl.HULINEID is null "
                               "and not (coalesce(ht.HUTYPENO, '') = 'PU' and hu.ITEMID is not null) "
                               "ORDER BY ar.DepartmentNo NULLS LAST, bn.binpriority, bn.binno"),
                false);
            // Skips bins already named by a route and tests just the first one left. With bins 11,
            // 12 and 13 and a route to 11, bin 12 is tested and 13 is not, whatever the rules say
            // about 12.
            for (const TRouteTarget &row : rows) {
                if (targeted.contains(row.binId))
                    continue;
                target = firstAllowed({row});
                break;
            }
        }
        if (!target)
            throw Exception(CalculateFailureText(hu.huNo));

        TRouteRow row;
        row.routeTypeId = routeTypeId;
        row.huId = huId;
        row.target = *target;
        row.writeCalculated = true;
        row.expedite = expediteHU;
        row.expediteAreaId = expediteAreaId;
        // A recalculated route stands beside the current one, which stays linked.
        row.link = !hu.routed;
        // row.link comes from the state read at the start. If another workstation has routed the
        // unit since, InsertRoute throws and FLinked stays empty.
        const int routeId = InsertRoute(query, row, FCore.User().FUID, hu.huNo);
        // Set only after the insert succeeded, and not for a recalculated route, since the unit
        // still points to its former one.
        if (row.link)
            FLinked = THURouteLink{routeId, routeTypeId, target->areaId};
    } catch (const ERouteTaken &) {
        // Has to stand before the general handler, which would rebuild the error as a plain
        // Exception and lose the type that marks a lost race.
        throw;
    } catch (const std::exception &e) {
        throw Exception(ExceptionText(e));
    }
}

// --- putaway and flow-through areas -------------------------------------------------------

namespace {

// Routes the unit to the first area marked by the flag column that the slotting
// rules allow; false when none does.
bool RouteToFirstFlaggedArea(TPgQuery &query, int huId, const QString &huNo, const QString &flagColumn, int uid,
                             int &areaId, QString &areaNo)
{
    // Filled by FlaggedAreas alongside the targets and needed only to return the number of the
    // chosen area.
    QList<QString> areaNos;
    const QList<TRouteTarget> areas = FlaggedAreas(query, flagColumn, areaNos);
    // A second query for the rules, freed on every way out, so that checking them does not disturb
    // the caller's.
    std::unique_ptr<TPgQuery> slotting(CloneQuery(query));
    for (qsizetype i = 0; i < areas.size(); ++i) {
        // Bin 0 ends the check at the area's rule; which bin the unit ends up in is not decided
        // here.
        if (!gSlotting->HUAllowed(*slotting, huId, areas[i].buildingId, areas[i].areaId, 0))
            continue;
        TRouteRow row;
        row.huId = huId;
        row.target = areas[i];
        row.writeBin = false;
        InsertRoute(query, row, uid, huNo);
        // Assigned only after the route is written. If InsertRoute throws, the caller's variables
        // keep the values they came with.
        areaId = areas[i].areaId;
        areaNo = areaNos[i];
        return true;
    }
    return false;
}

} // namespace

// For callers that need no area back. RoutePalletToPutaway ignores the result too, so units
// already routed do not stop a pallet.
bool TCHURouting::RouteHUToPutawayArea(int huId)
{
    int areaId = 0;
    QString areaNo;
    return RouteHUToPutawayAreaEx(huId, areaId, areaNo);
}

// Has three outcomes: true with the area filled in, false with areaId 0 and an empty areaNo when
// the unit is missing or routed, and an exception when no putaway area is allowed.
bool TCHURouting::RouteHUToPutawayAreaEx(int huId, int &areaId, QString &areaNo)
{
    TPgQuery &query = FQuery;
    areaId = 0;
    areaNo.clear();
    const THURouteState hu = ReadHU(query, huId);
    if (!hu.found || hu.routed)
        return false;
    if (RouteToFirstFlaggedArea(query, huId, hu.huNo, QStringLiteral("PUTAWAYAREA"), FCore.User().FUID, areaId, areaNo))
        return true;
    throw Exception(PutawayFailureText(hu.huNo));
}

// Takes the same walk as putaway over the other flag column. As nothing is returned, an areaNo
// left empty is the caller's only sign that the unit was missing or already routed.
void TCHURouting::RouteHUToFlowThroughArea(int huId, QString &areaNo)
{
    TPgQuery &query = FQuery;
    areaNo.clear();
    const THURouteState hu = ReadHU(query, huId);
    if (!hu.found || hu.routed)
        return;
    int areaId = 0;
    if (RouteToFirstFlaggedArea(query, huId, hu.huNo, QStringLiteral("FLOWTHROUGHAREA"), FCore.User().FUID, areaId,
                                areaNo))
        return;
    throw Exception(QStringLiteral("Failed to determine Flow-Through area for HU"));
}

// --- bins -----------------------------------------------------------------------------------

bool TCHURouting::FindAllowedBin(int huId, int areaId, int &binId, QString &binNo)
{
    TPgQuery &query = FQuery;
    // No bin is reported as -1 here, whereas a TRouteTarget uses 0 for it.
    binId = -1;
    binNo.clear();
    const THURouteState hu = ReadHU(query, huId);
    if (!hu.found || hu.routed)
        return false;
    query.Close();
    query.SetSQL(QStringLiteral("Select bd.BUILDINGID, ar.AREAID, bn.BINID, bn.BINNO as DESCRIPTION From AREAS ar "
                                "join BUILDINGS bd on ar.BUILDINGID = bd.BUILDINGID "
                                "left join BINS bn on bn.AREAID = ar.AREAID "
                                "Where ar.AREAID = :AREAID ORDER BY bn.binpriority"));
    query.ParamByName("AREAID").SetAsInteger(areaId);
    query.Execute();
    const QList<TRouteTarget> bins = ReadTargets(query);
    std::unique_ptr<TPgQuery> slotting(CloneQuery(query));
    // Goes on through the area's bins until the rules allow one, unlike CalculateHURoute, which
    // tests a single dedicated and a single open bin. Nothing is reserved, so a later call may
    // return the same bin.
    for (const TRouteTarget &b : bins) {
        if (gSlotting->HUAllowed(*slotting, huId, b.buildingId, b.areaId, b.binId)) {
            binId = b.binId;
            binNo = b.description;
            return true;
        }
    }
    return false;
}

void TCHURouting::RouteHUToBin(int huId, int binId)
{
    RouteHUToBinWithType(kPutawayRouteType, huId, binId);
}

// Joins the caller's transaction if one is open and otherwise starts its own. The flag started
// records which, and only a transaction started here is ended or rolled back here.
void TCHURouting::RouteHUToBinWithType(int routeTypeId, int huId, int binId)
{
    TPgQuery &query = FQuery;
    const bool started = !(query.Connection() && query.Connection()->InTransaction());
    try {
        if (started)
            StartQueryTransaction(query, false);
        const THURouteState hu = ReadHU(query, huId);
        if (!hu.found || hu.routed) {
            // Nothing was written, but a transaction opened above still has to be closed before
            // returning.
            if (started)
                EndQueryTransaction(query, false);
            return;
        }
        query.Close();
        query.SetSQL(QStringLiteral("Select ar.BUILDINGID, bn.AREAID, bn.BINID, bn.BINNO as DESCRIPTION From BINS bn "
                                    "join AREAS ar on bn.AREAID = ar.AREAID Where bn.BINID = :BINID"));
        query.ParamByName("BINID").SetAsInteger(binId);
        query.Execute();
        const QList<TRouteTarget> bins = ReadTargets(query);
        if (bins.isEmpty())
            throw Exception(QStringLiteral("Target bin does not exist."));
        std::unique_ptr<TPgQuery> slotting(CloneQuery(query));
        const TRouteTarget &bin = bins.first();
        // The caller named the bin, so a refusal is an error and no other bin is tried. The
        // building's and area's rules count as well as the bin's own.
        if (!gSlotting->HUAllowed(*slotting, huId, bin.buildingId, bin.areaId, bin.binId))
            throw Exception(QStringLiteral(
                "A route could not be calculated because slotting rules denies these product(s) in the target bin."));
        TRouteRow row;
        row.routeTypeId = routeTypeId;
        row.huId = huId;
        row.target = bin;
        InsertRoute(query, row, FCore.User().FUID, hu.huNo);
        if (started)
            EndQueryTransaction(query, true);
    } catch (const std::exception &e) {
        // Within a caller's transaction the rollback is left to the caller, who learns of the
        // failure from the exception.
        if (started)
            RollbackQuietly(query);
        throw Exception(ExceptionText(e));
    }
}

// --- pallets ---------------------------------------------------------------------------------

void TCHURouting::RoutePalletToPutaway(const QString &palletNo)
{
    TPgQuery &query = FQuery;
    if (palletNo.trimmed().isEmpty())
        throw Exception(QStringLiteral("Please specify pallet number for combine"));
    StartQueryTransaction(query, false);
    try {
        query.Close();
        query.SetSQL(QStringLiteral("Select a.HUID From HUHEADER a Where a.PALLETNO = :PALLETNO"));
        query.ParamByName("PALLETNO").SetAsString(palletNo.trimmed());
        query.Execute();
        // Collected in full before any routing, because RouteHUToPutawayArea runs its statements
        // on this same query and would end the loop over the result.
        QList<int> units;
        while (!query.Eof()) {
            units.append(query.Fields(0).AsInteger());
            query.Next();
        }
        query.Close();
        // A unit for which no area is allowed throws here and ends the loop. If the third of three
        // units fails, the routes just written for the first two are rolled back with it. A pallet
        // number without units runs no round and succeeds.
        for (int huId : units)
            RouteHUToPutawayArea(huId);
        EndQueryTransaction(query, true);
    } catch (const std::exception &e) {
        RollbackQuietly(query);
        throw Exception(ExceptionText(e));
    }
}
