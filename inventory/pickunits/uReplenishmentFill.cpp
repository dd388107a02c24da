/*
 * Plans a replenishment run with SQL on one query object that the methods share. Run locks the
 * pick units, reads each one, applies BelowTrigger and takes off what is already on its way;
 * RouteCandidates then claims storage HUs for the remaining need and writes their HUROUTE rows.
 * The figures of each planned pick unit go to TMP_RPLALLOCATE under the session number, where
 * PickUnitsSQL reads them until Finish deletes them. As each statement replaces the result of the
 * one before, values are copied out of a row before the next statement runs.
 */
#include "inventory/pickunits/uReplenishmentFill.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/stock/uSlotting.h"
#include "core/stock/uStockWrites.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

namespace rplfill_detail {

// Calling an empty std::function throws std::bad_function_call, so both optional callbacks of Run
// go through this test.
void CallIfSet(const std::function<void()> &f)
{
    if (f)
        f();
}

// Candidates are copied into a list before any is routed, because the claiming and inserting
// statements run on the same query and would replace the result being walked.
struct TRPLCandidate
{
    int HUID = 0;
    // The HU's whole content, since a candidate holds nothing but available lines of the one item;
    // above 0 by the query's Having.
    int Qty = 0;
};

} // namespace rplfill_detail

namespace rfd = rplfill_detail;

// What RouteCandidates needs of the pick unit: the item to look for, and the HU and place that
// become the destination of each route.
struct TCReplenishmentFill::TPickUnit
{
    int HUID = 0;
    int ItemID = 0;
    int BinID = 0;
    int AreaID = 0;
    int BuildingID = 0;
    QString BinNo;
};

QList<TRPLSourceArea> TCReplenishmentFill::SourceAreas()
{
    // The test for null keeps areas without a type: null <> 40 is null in SQL, which Where treats
    // as not true. TICKED comes from exists rather than a join, so an area stays one row however
    // many allocation rows it has.
    RunSQL(FQuery,
           QStringLiteral("Select a.AREAID, a.AREANO, trim(a.AREANO) || ' - ' || coalesce(trim(a.AREADESC), '') as AREATEXT, "
                          "case when exists (Select 1 From ALLOCATETYPES_SOURCEAREAS s "
                          "Where s.ALLOCATETYPEID = :ALLOCATETYPEID and s.AREAID = a.AREAID) then 1 else 0 end as TICKED "
                          "From AREAS a Where a.AREATYPEID is null or a.AREATYPEID <> :AREATYPEID Order by a.AREANO"),
           {{QStringLiteral("ALLOCATETYPEID"), DefaultsAllocateType},
            {QStringLiteral("AREATYPEID"), NeverSourceAreaType}});
    QList<TRPLSourceArea> areas;
    for (; !FQuery.Eof(); FQuery.Next()) {
        TRPLSourceArea a;
        a.AreaID = FQuery.FieldByName("AREAID").AsInteger();
        a.AreaNo = FQuery.FieldByName("AREANO").AsString();
        a.Text = FQuery.FieldByName("AREATEXT").AsString();
        a.Ticked = FQuery.FieldByName("TICKED").AsInteger() == 1;
        areas.append(a);
    }
    FQuery.Close();
    return areas;
}

// Both comparisons are strict, so stock standing exactly at the level does not trigger: with a
// re-order level of 10, a stock of 9 is filled and one of 10 is not. In that mode a missing level
// never triggers.
bool TCReplenishmentFill::BelowTrigger(int soh, int maxQty, std::optional<int> roQty, const TRPLFillOptions &options)
{
    if (options.ReOrderLevel)
        return roQty && soh < *roQty;
    // Keeps the division below from a zero divisor; without a positive maximum there is no
    // percentage to compare.
    if (maxQty <= 0)
        return false;
    // Multiplied in 64 bits, as a stock above 21,474,836 times 100 no longer fits an int. Because
    // of the truncation 59 of 200 counts as 29 percent, below a threshold of 30 but not of 29, and
    // 199 of 200 as 99, still below 100.
    const qint64 percent = qint64(soh) * 100 / maxQty; // truncated toward zero
    return percent < options.Threshold;
}

TRPLRunResult TCReplenishmentFill::Run(const QList<int> &pickUnits, const TRPLFillOptions &options,
                                       const std::function<void()> &afterPickUnit,
                                       const std::function<void()> &pump)
{
    // The row locks taken below last until the transaction ends, so the whole plan has to run
    // inside one.
    RequireTransaction(FQuery, QStringLiteral("Replenishment fill"));
    if (options.SourceAreaIDs.isEmpty())
        throw Exception(QStringLiteral("No source areas selected"));
    TRPLRunResult result;
    result.SourceAreaNos = options.SourceAreaNos.join(u',');
    // The session number marks the run's work rows, the task number its routes; the routes outlive
    // the work rows.
    result.SessionID = GetNextSequenceValue(FQuery, QStringLiteral("GEN_SESSIONID"));
    result.TaskID = GetNextSequenceValue(FQuery, QStringLiteral("GEN_TASKID"));
    // The pick units are locked (in key order, so two runs never wait on each other in a
    // circle) before any plan: a second run filling the same face waits for this one and
    // then counts its routes as in transit.
    RunSQL(FQuery,
           QStringLiteral("Select h.HUID From HUHEADER h Where h.HUID = any(:IDS::int[]) Order by h.HUID For Update"),
           {{QStringLiteral("IDS"), IdArrayText(pickUnits)}});
    FQuery.Close();

    // The order of the list matters: an earlier pick unit claims its HUs first, and a later one
    // with the same item chooses from what is left.
    for (int huID : pickUnits) {
        const TSqlParams pu{{QStringLiteral("HUID"), huID}};
        // The left joins keep the row of a pick unit without a bin or area, so an empty result
        // means that the HU itself does not exist.
        RunSQL(FQuery,
               QStringLiteral("Select h.ITEMID, h.MAXQTY, h.ROQTY, h.BINID, b.BINNO, b.AREAID, a.BUILDINGID "
                              "From HUHEADER h left join BINS b on b.BINID = h.BINID "
                              "left join AREAS a on a.AREAID = b.AREAID Where h.HUID = :HUID"),
               pu);
        if (FQuery.Eof())
            throw Exception(QStringLiteral("SYSERR883: HUID ") + QString::number(huID)
                            + QStringLiteral(" does not exist"));
        TPickUnit unit;
        unit.HUID = huID;
        // Nulls are noted apart from the values, because an int cannot tell a missing item or
        // maximum from 0.
        const bool noItem = FQuery.FieldByName("ITEMID").IsNull();
        const bool noMax = FQuery.FieldByName("MAXQTY").IsNull();
        const std::optional<int> roQty = FQuery.FieldByName("ROQTY").IsNull()
                                             ? std::nullopt
                                             : std::optional<int>(FQuery.FieldByName("ROQTY").AsInteger());
        unit.ItemID = FQuery.FieldByName("ITEMID").AsInteger();
        const int maxQty = FQuery.FieldByName("MAXQTY").AsInteger();
        unit.BinID = FQuery.FieldByName("BINID").AsInteger();
        unit.BinNo = FQuery.FieldByName("BINNO").AsString().trimmed();
        unit.AreaID = FQuery.FieldByName("AREAID").AsInteger();
        unit.BuildingID = FQuery.FieldByName("BUILDINGID").AsInteger();
        FQuery.Close();

        // Steps that pass the pick unit over return early.
        auto plan = [&] {
            // Without an item there is nothing to look for, and without a maximum nothing to fill
            // up to. A missing re-order level matters only when the run goes by that level.
            if (noItem || noMax || (options.ReOrderLevel && !roQty))
                return;
            const TSqlParams itemOf{{QStringLiteral("HUID"), huID}, {QStringLiteral("ITEMID"), unit.ItemID}};
            // Counts the item's lines in every status, unlike the sum in transit below, which
            // takes status 1070 only.
            const int soh = SelectInt(FQuery,
                                      QStringLiteral("Select coalesce(sum(l.UNITQTY), 0) From HULINE l "
                                                     "Where l.HUID = :HUID and l.ITEMID = :ITEMID"),
                                      itemOf);
            // The trigger looks at the stock alone; quantities on their way only reduce the need
            // afterwards. With a maximum of 100, a level of 20, a stock of 15 and 60 in transit,
            // the pick unit triggers, needs 85 and is left with 25 to route.
            if (!BelowTrigger(soh, maxQty, roQty, options))
                return;
            int need = maxQty - soh;
            // Being below the trigger does not prove a need, since the level may lie above the
            // maximum: level 50, maximum 40 and stock 45 give -5.
            if (need < 1)
                return;
            // Finds the HUs through the TARGETHUID of their routes, including routes this run has
            // already written. The "in" counts each line once even if an HU has several routes
            // here.
            const int inTransit = SelectInt(
                FQuery,
                QStringLiteral("Select coalesce(sum(l.UNITQTY), 0) From HULINE l Where l.ITEMID = :ITEMID "
                               "and l.STATUSID = 1070 and l.HUID in (Select r.HUID From HUROUTE r "
                               "Where r.TARGETHUID = :HUID)"),
                itemOf);
            need -= inTransit;
            if (need < 1)
                return;
            // Added before candidates are sought, so TotalRequired can exceed TotalAllocated. Pick
            // units passed over above count in neither.
            result.TotalRequired += need;
            const int routed = RouteCandidates(unit, need, result.TaskID, options, pump);
            // Written even when nothing could be routed, with an ACTIONQTY of 0, so that the
            // summary shows the shortage. A pick unit passed over gets no row.
            RunSQL(FQuery,
                   QStringLiteral("Insert Into TMP_RPLALLOCATE (SESSIONID, HUID, SOHQTY, INTRANQTY, ACTIONQTY) "
                                  "Values (:SESSIONID, :HUID, :SOHQTY, :INTRANQTY, :ACTIONQTY)"),
                   {{QStringLiteral("SESSIONID"), result.SessionID},
                    {QStringLiteral("HUID"), huID},
                    {QStringLiteral("SOHQTY"), soh},
                    {QStringLiteral("INTRANQTY"), inTransit},
                    {QStringLiteral("ACTIONQTY"), routed}});
            result.TotalAllocated += routed;
        };
        plan();
        // Stands outside the plan so that its early returns do not skip it.
        rfd::CallIfSet(afterPickUnit);
    }
    return result;
}

// Walks the candidates once in order and takes each HU that still fits whole; one that is too
// large is passed over and smaller ones after it may still be taken. Returns the quantity routed,
// from 0 up to need and never above it.
int TCReplenishmentFill::RouteCandidates(const TPickUnit &pu, int need, int taskID, const TRPLFillOptions &options,
                                         const std::function<void()> &pump)
{
    // One candidate per HU: the sum of its available lines of the item. HUs holding any
    // other item, or the item in another status, are no candidates at all.
    const QString order = FCore.GetSystemKeyBool(FQuery, QStringLiteral("INV_RPL_ALG_OLDESTHUFIRST"))
                              ? QStringLiteral("h.HUEXPIRYDATE asc nulls last, h.HUID")
                              : QStringLiteral("a.AREANO, b.BINPRIORITY, b.BINNO, h.STACKDATE ")
                                    + (options.StackDateAscending ? QStringLiteral("asc") : QStringLiteral("desc"))
                                    + QStringLiteral(", h.HUID");
    // HUs with a ROUTEID are left out, among them those claimed for earlier pick units of this
    // run. "is distinct from" also rejects a line with a null status, which <> would let through.
    // Both orders end in HUID, so equal HUs come in a fixed order.
    RunSQL(FQuery,
           QStringLiteral("Select h.HUID, sum(l.UNITQTY) as QTY From HULINE l "
                          "join HUHEADER h on h.HUID = l.HUID join BINS b on b.BINID = h.BINID "
                          "join AREAS a on a.AREAID = b.AREAID "
                          "Where l.ITEMID = :ITEMID and l.STATUSID = 1070 and h.HUTYPEID = 1 and h.ROUTEID is null "
                          "and b.AREAID = any(:AREAS::int[]) "
                          "and not exists (Select 1 From HULINE x Where x.HUID = h.HUID "
                          "and (x.ITEMID <> l.ITEMID or x.STATUSID is distinct from 1070)) "
                          "Group by h.HUID, a.AREANO, b.BINPRIORITY, b.BINNO, h.STACKDATE, h.HUEXPIRYDATE "
                          "Having sum(l.UNITQTY) > 0 Order by ")
               + order,
           {{QStringLiteral("ITEMID"), pu.ItemID}, {QStringLiteral("AREAS"), IdArrayText(options.SourceAreaIDs)}});
    QList<rfd::TRPLCandidate> candidates;
    for (; !FQuery.Eof(); FQuery.Next())
        candidates.append({FQuery.FieldByName("HUID").AsInteger(), FQuery.FieldByName("QTY").AsInteger()});
    FQuery.Close();

    int routed = 0;
    for (const rfd::TRPLCandidate &c : candidates) {
        // With a need of 100 and HUs of 60, 50, 30 and 10, the 60 is taken, the 50 would make 110
        // and is passed over, then 30 and 10 fill up to 100. Once the need is met nothing more
        // fits, as each quantity is above 0.
        if (routed + c.Qty <= need) {
            // Drawn before the claim because the claim itself stores the route number in the HU.
            const int routeID = GetNextSequenceValue(FQuery, QStringLiteral("GEN_ROUTEID"));
            const int routeNo = GetNextSequenceValue(FQuery, QStringLiteral("GEN_ROUTENO"));
            // Claimed first: an HU another workstation routed since it was read is passed over.
            RunSQL(FQuery, QStringLiteral("Update HUHEADER Set ROUTEID = :ROUTEID Where HUID = :HUID and ROUTEID is null"),
                   {{QStringLiteral("ROUTEID"), routeID}, {QStringLiteral("HUID"), c.HUID}});
            // No row changed means the HU was routed meanwhile: it gets no route row, its quantity
            // is not counted, and the next candidate may fill the gap.
            if (FQuery.RowsAffected() == 1) {
                // The destination is the pick unit's own place. TARGETHUID is what the sum in
                // transit in Run looks for, so a route without it would be planned again.
                RunSQL(FQuery,
                       QStringLiteral("Insert Into HUROUTE (ROUTEID, ROUTENO, ROUTETYPEID, HUID, BUILDINGID, AREAID, "
                                      "BINID, TARGETHUID, ROUTEDESC, EXPHU, CREATEUID, TASKID) Values (:ROUTEID, "
                                      ":ROUTENO, :ROUTETYPEID, :HUID, :BUILDINGID, :AREAID, :BINID, :TARGETHUID, "
                                      ":ROUTEDESC, 0, :CREATEUID, :TASKID)"),
                       {{QStringLiteral("ROUTEID"), routeID},
                        {QStringLiteral("ROUTENO"), routeNo},
                        {QStringLiteral("ROUTETYPEID"), RouteType},
                        {QStringLiteral("HUID"), c.HUID},
                        {QStringLiteral("BUILDINGID"), pu.BuildingID},
                        {QStringLiteral("AREAID"), pu.AreaID},
                        {QStringLiteral("BINID"), pu.BinID},
                        {QStringLiteral("TARGETHUID"), pu.HUID},
                        {QStringLiteral("ROUTEDESC"), pu.BinNo},
                        {QStringLiteral("CREATEUID"), FCore.User().FUID},
                        {QStringLiteral("TASKID"), taskID}});
                routed += c.Qty;
            }
        }
        rfd::CallIfSet(pump);
    }
    return routed;
}

// Removes this run's rows only; the routes in HUROUTE stay. PickUnitsSQL finds nothing for the
// session afterwards.
void TCReplenishmentFill::Finish(int sessionID)
{
    RunSQL(FQuery, QStringLiteral("Delete From TMP_RPLALLOCATE Where SESSIONID = :SESSIONID"),
           {{QStringLiteral("SESSIONID"), sessionID}});
}

// REQUIREDQTY is worked out from the HU's present maximum and the figures stored by the run: 100 -
// (15 + 60) gives 25, to be compared with ACTIONQTY. The left joins keep a pick unit listed when
// product or customer data is absent.
QString TCReplenishmentFill::PickUnitsSQL()
{
    return QStringLiteral(
        "Select trl.HUID, hh.HUNO, cl.CLIENTDESC, cu.CUSTOMERDESC, it.ITEMATT1, it.ITEMATT2, pm.STYLENO, pm.STYLEDESC, "
        "pm.SKUNO, hh.MAXQTY, trl.SOHQTY, trl.INTRANQTY, (hh.MaxQty-(trl.SOHQTY+trl.INTRANQTY)) as REQUIREDQTY, "
        "trl.ACTIONQTY From TMP_RPLALLOCATE trl join HUHEADER hh on hh.HUID = trl.HUID "
        "left join ITEMS it on it.ITEMID = hh.ITEMID left join PRODUCTMASTER pm on pm.PRODUCTID = it.PRODUCTID "
        "left join CUSTOMERS cu on cu.CUSTOMERID = it.CUSTOMERID left join CLIENTS cl on cl.CLIENTID = cu.CLIENTID "
        "Where trl.SESSIONID = :SESSIONID Order by hh.HUNO");
}

// Lists the routes to the pick unit from any run, not just the latest; TASKID tells them apart.
// QTY sums all lines of the HU. The grouping folds routes of one HU that share task and type into
// one row.
QString TCReplenishmentFill::DetailSQL()
{
    return QStringLiteral(
        "Select r.TASKID, rt.ROUTETYPEDESC, bd.BUILDINGNO, ar.AREANO, bn.BINNO, h.HUNO, "
        "(Select coalesce(sum(l.UNITQTY), 0) From HULINE l Where l.HUID = h.HUID) as QTY, h.HUEXPIRYDATE "
        "From HUROUTE r join HUHEADER h on h.HUID = r.HUID left join BINS bn on bn.BINID = h.BINID "
        "left join AREAS ar on ar.AREAID = bn.AREAID left join BUILDINGS bd on bd.BUILDINGID = ar.BUILDINGID "
        "left join ROUTETYPES rt on rt.ROUTETYPEID = r.ROUTETYPEID Where r.TARGETHUID = :HUID "
        "Group by h.HUID, r.TASKID, rt.ROUTETYPEDESC, bd.BUILDINGNO, ar.AREANO, bn.BINNO "
        "Order by h.HUEXPIRYDATE, r.TASKID desc, ar.AREANO, bd.BUILDINGNO, bn.BINNO, h.HUNO, rt.ROUTETYPEDESC");
}
