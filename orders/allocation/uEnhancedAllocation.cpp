/*
 * Allocates stock to the order lines of one task in two stages. The first reads the lines and
 * their stock candidates into a plan in memory and works out the shares over all order rows
 * together. The second writes that plan order by order, so an order that must be undone can go
 * back on its own. The plan's line and stock records are shared by both stages, and the storing
 * stage calls back into this class to write each take or to search the stock again for a line.
 * Everything runs inside a transaction the caller has already opened.
 */
#include "orders/allocation/uEnhancedAllocation.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/stock/uHURouting.h"
#include "core/stock/uStockWrites.h"
#include "orders/allocation/uAllocateType.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QHash>

#include <utility>

TCEnhancedAllocation::TCEnhancedAllocation(TCore &core, TPgQuery &query, const TAllocateType &type, int taskID,
                                           QList<TAllocationOrderRow> &rows, TAllocationTotals &totals)
    : FCore(core), FQuery(query), FType(type), FTaskID(taskID), FRows(rows), FTotals(totals),
      FLine(core, query, type, taskID), FWrite(std::make_unique<TPgQuery>(query.Connection(), nullptr)),
      FSlotting(std::make_unique<TPgQuery>(query.Connection(), nullptr))
{
    // The same statement texts run again for each order and each take. Both queries share the
    // caller's connection, so their writes belong to the same transaction and go back with its
    // savepoints.
    FWrite->SetServerPrepared(true);
    FSlotting->SetServerPrepared(true);
}

TCEnhancedAllocation::~TCEnhancedAllocation() = default;

// The steps build on each other: candidates must be in the plan before Assign, and Store writes
// what Assign and Link have left there. The plan and the kept searches are rebuilt on each call,
// so a second run starts without the first one's lines.
void TCEnhancedAllocation::Run(const TAllocationRunEvents &events)
{
    // Store goes back to a savepoint for an order it undoes, and PostgreSQL has savepoints only
    // inside a transaction block.
    RequireTransaction(FQuery, QStringLiteral("Enhanced allocation"));
    // One moment serves the whole run. The stock search and the plan both get it, so a date cannot
    // count differently between them when the run passes midnight.
    const QDateTime now = FNow.isValid() ? FNow : QDateTime::currentDateTime();
    FLine.SetNow(now);
    FPlan = std::make_unique<TEnhancedPlan>(FType, ParseHUIDList(FHUIDList), now);
    FSearches.clear();
    ReadLinesAndCandidates(events);
    FPlan->Assign(int(FRows.size()), events);
    FPlan->Link(events);
    Store(events);
}

// Fills the plan in row order and, within an order, by order line ID. Lines with a quantity of
// zero or less are left out by the query and so get neither a share nor stored figures.
void TCEnhancedAllocation::ReadLinesAndCandidates(const TAllocationRunEvents &events)
{
    for (const TAllocationOrderRow &row : FRows) {
        // Per line its order's figures, the destination's over-allocation and the style. The
        // order's lines found by the order alone: a plan made while few lines had a task
        // walks every line of the task for each order.
        RunSQL(*FWrite,
               QStringLiteral(
                   "with l as materialized (select * from ORDERLINE where ORDERID = :ORDERID) "
                   "select oh.PRIORITY, oh.UNPACKBINID, ol.ORDERLINEID, ol.CUSTOMERID, ol.PRODUCTID, ol.ITEMATT1, "
                   "ol.ITEMATT2, ol.ITEMATT3, ol.ITEMATT1ENABLED, ol.ITEMATT2ENABLED, ol.ITEMATT3ENABLED, ol.QTYNW, "
                   "case when exists (select 1 from LOCATIONS lc where lc.LOCATIONNO = oh.DESTNO "
                   "and lc.ALLOWOVERALLOCATE = 1) then 1 else 0 end as ALLOWOVERALLOCATE, p.STYLEDESC "
                   "from l ol join ORDERHEADER oh on oh.ORDERID = ol.ORDERID "
                   "left join PRODUCTMASTER p on p.PRODUCTID = ol.PRODUCTID "
                   "where ol.TASKID = :TASKID and ol.QTYNW > 0 order by ol.ORDERLINEID"),
               {{QStringLiteral("ORDERID"), row.OrderID}, {QStringLiteral("TASKID"), FTaskID}});
        // The two lists run in parallel: entry i of both is the same order line. They are filled
        // completely and the query closed before the candidate searches start.
        std::vector<std::pair<OrderLineRecord, QString>> read;
        std::vector<TOrderLineToAllocate> searches;
        for (; !FWrite->Eof(); FWrite->Next()) {
            OrderLineRecord line;
            line.Priority = FWrite->FieldByName("PRIORITY").AsInteger();
            line.OrderID = row.OrderID;
            line.OrderLineID = FWrite->FieldByName("ORDERLINEID").AsInteger();
            line.CustomerID = FWrite->FieldByName("CUSTOMERID").AsInteger();
            line.ProductID = FWrite->FieldByName("PRODUCTID").AsInteger();
            line.ItemAtt1Enabled = FWrite->FieldByName("ITEMATT1ENABLED").AsInteger() == 1;
            line.ItemAtt1 = FWrite->FieldByName("ITEMATT1").AsString();
            line.ItemAtt2Enabled = FWrite->FieldByName("ITEMATT2ENABLED").AsInteger() == 1;
            line.ItemAtt2 = FWrite->FieldByName("ITEMATT2").AsString();
            line.HasItemAtt = line.ItemAtt1Enabled || line.ItemAtt2Enabled;
            line.Outstanding = line.QTYRequested = FWrite->FieldByName("QTYNW").AsInteger();
            line.HasPackBinID = !FWrite->FieldByName("UNPACKBINID").IsNull();
            // Over-allocation needs both consents: the destination's flag and the allocation
            // type's. Either one alone leaves it off.
            line.AllowOver = FWrite->FieldByName("ALLOWOVERALLOCATE").AsInteger() == 1 && FType.AllowOverAllocate;
            read.emplace_back(line, FWrite->FieldByName("STYLEDESC").AsString());

            TOrderLineToAllocate search;
            search.OrderLineID = line.OrderLineID;
            search.CustomerID = line.CustomerID;
            search.ProductID = line.ProductID;
            for (int i = 0; i < 3; ++i) {
                TField &att = FWrite->FieldByName(QStringLiteral("ITEMATT%1").arg(i + 1));
                // A null attribute stays a null variant, so it remains distinct from an attribute
                // stored as empty text.
                search.ItemAtt[i] = att.IsNull() ? QVariant() : QVariant(att.AsString());
                search.ItemAttEnabled[i] =
                    FWrite->FieldByName(QStringLiteral("ITEMATT%1ENABLED").arg(i + 1)).AsInteger() == 1;
            }
            search.QtyNW = line.QTYRequested;
            searches.push_back(search);
            // Kept beyond this method, because Replan needs the same search again while the orders
            // are being stored.
            FSearches.insert(search.OrderLineID, search);
        }
        FWrite->Close();
        for (size_t i = 0; i < read.size(); ++i) {
            const int item = FPlan->AddLine(read[i].first, read[i].second);
            // AddLine appends, so the new line is the last one. The index has to be taken before
            // the next line is added.
            const int lineIndex = int(FPlan->Lines.size()) - 1;
            if (FType.FullHUFirst)
                FPlan->AddFullHUCandidates(lineIndex, item,
                                           FLine.ReadCandidates(searches[i], FType.FullHUSourceAreaIDList, true));
            FPlan->AddNormalCandidates(lineIndex, item, FLine.ReadCandidates(searches[i], FType.SourceAreaIDList, true));
            EnhancedCheckpoint(events);
        }
    }
}

// Writes the plan one order at a time and keeps the row figures and run totals in step. An order's
// takes and its figures stand or fall together: both are written inside the try, after
// StartOrderRow and before any return to the savepoint.
void TCEnhancedAllocation::Store(const TAllocationRunEvents &events)
{
    if (events.Step)
        events.Step(QStringLiteral("Storing order allocation results..."));
    if (events.Progress)
        events.Progress(0, int(FRows.size()));
    std::vector<OrderLineRecord> &lines = FPlan->Lines;
    std::vector<HULineRecord> &huLines = FPlan->HULines;
    QHash<int, std::vector<int>> linesOf;
    for (int i = 0; i < int(lines.size()); ++i)
        linesOf[lines[i].OrderID].push_back(i);
    const QHash<int, int> firstRecords = FirstRecords(huLines);
    TPgConnection &connection = *FQuery.Connection();
    int requested = 0;
    for (int index = 0; index < FRows.size(); ++index) {
        TAllocationOrderRow &row = FRows[index];
        StartOrderRow(row, index, events, connection, FType.RollbackShortOrders);
        if (events.LineInProgress)
            events.LineInProgress(true);
        const std::vector<int> orderLines = linesOf.value(row.OrderID);
        // Counted before the order is stored, so a rolled-back order still weighs on the overall
        // fill. With two orders of 10, one stored in full and one rolled back, the total shows 10
        // of 20, or 50 percent.
        for (int l : orderLines)
            requested += lines[l].QTYRequested;
        // What the stored lines held, for an order that is rolled back.
        std::vector<THULineBefore> before;
        try {
            const TOrderStored stored = StoreOrderLines(
                lines, orderLines, huLines, firstRecords, FType, [this](const TStoreTake &take) { return Write(take); },
                [this](int lineIndex, int need, const std::set<int> &passedOver) {
                    return Replan(lineIndex, need, passedOver);
                },
                &before);
            FinishOrder(row.OrderID, orderLines, stored.Allocated + stored.PickReady > 0);
            row.Allocated = stored.Allocated;
            row.PickReady = stored.PickReady;
            row.Packed = 0;
            row.FullHU = stored.FullHU;
            row.FullQty = stored.FullQty;
            // With 8 ordered, 5 allocated and 1 pick-ready, this gives 75.0 and the order counts
            // as short. A row with nothing ordered gets 0.0, which avoids the division and counts
            // as short too.
            row.FillPct = row.Ordered > 0 ? double(row.Allocated + row.PickReady) / double(row.Ordered) * 100.0 : 0.0;
            row.State = TOrderRowState::Finished;
            FTotals.Allocated += row.Allocated;
            FTotals.PickReady += row.PickReady;
            ++(row.FillPct >= 100.0 ? FTotals.FullOrders : FTotals.ShortOrders);
        } catch (const Exception &e) {
            // Only the exception carrying the rollback token means that this one order is to be
            // undone. Any other error leaves the method and ends the run.
            if (e.message() != RollbackOrderToken)
                throw;
            connection.RollbackToSavepoint(QStringLiteral("OrderStart"));
            // The savepoint restores the database but not the plan in memory, and later orders
            // would otherwise find too little stock there. Going backwards matters when a record
            // was noted twice: with 10 noted first and 6 later, 6 is put back and then 10, the
            // quantity before the order.
            for (auto it = before.rbegin(); it != before.rend(); ++it) {
                huLines[it->Index].QtyOnLine = it->QtyOnLine;
                huLines[it->Index].QtyFree = it->QtyFree;
            }
            row.Vis = 0;
            row.State = TOrderRowState::RolledBack;
            ++FTotals.ShortOrders;
        }
        if (events.LineInProgress)
            events.LineInProgress(false);
        FTotals.FillShown = requested > 0;
        FTotals.FillPct =
            requested > 0 ? double(FTotals.Allocated + FTotals.PickReady) / double(requested) * 100.0 : 0.0;
        EndOrderRow(index, events);
        // Asked only between orders, so a stop never leaves an order half stored. Orders already
        // finished keep their figures.
        if (events.Stopped && events.Stopped())
            break;
    }
}

// Repeats the line's original search against the stock and hands the result to the plan for the
// quantity still needed. The full HU list stays empty unless the type takes full HUs first. The
// search is found by order line ID, which works because each line was registered when it entered
// the plan.
std::vector<TEnhancedPlan::TRelink> TCEnhancedAllocation::Replan(int lineIndex, int need,
                                                                 const std::set<int> &passedOver)
{
    const TOrderLineToAllocate &search = FSearches[FPlan->Lines[lineIndex].OrderLineID];
    std::vector<TStockCandidate> fullHU;
    if (FType.FullHUFirst)
        fullHU = FLine.ReadCandidates(search, FType.FullHUSourceAreaIDList, true);
    return FPlan->Relink(lineIndex, need, fullHU, FLine.ReadCandidates(search, FType.SourceAreaIDList, true),
                         passedOver);
}

// Carries out one planned take and returns false when the stock no longer allows it. In that case
// neither the unpack flag nor a route is written.
bool TCEnhancedAllocation::Write(const TStoreTake &take)
{
    // The take holds only while the stock is still where and as the search found it.
    TStockCandidate c;
    c.HULineID = take.HULineID;
    c.HUID = take.HUID;
    c.ItemID = take.ItemID;
    // The quantity the plan expects on the stock line, not the quantity to take. For a split of 4
    // from a line of 10, this is 10 and the 4 goes to TakeSplit separately.
    c.UnitQty = take.OnLine;
    c.HUTypeID = take.HUTypeID;
    c.AreaID = take.AreaID;
    c.BinID = take.BinID;
    c.Expiry = take.Expiry;
    c.Searched = true;
    TOrderLineToAllocate line;
    line.OrderLineID = take.OrderLineID;
    const bool taken = take.Kind == TTakeKind::SplitOff ? FLine.TakeSplit(c, line, take.Qty, take.Status, true)
                                                        : FLine.TakeWhole(c, line, take.Status, take.DespatchUnit);
    if (!taken)
        return false;
    if (take.Unpack)
        RunSQL(*FWrite, QStringLiteral("update HUHEADER set UNPACK = 1 where HUID = :HUID"),
               {{QStringLiteral("HUID"), take.HUID}});
    Route(take);
    return true;
}

// Gives the taken HU its route by the kind chosen in the plan; without one, nothing is written.
// Expedite and staging go to one fixed area with the dedicated and open bin choices switched off,
// while a target route follows the type's own settings and its whole list of target areas.
void TCEnhancedAllocation::Route(const TStoreTake &take)
{
    TCHURouting routing(FCore, *FWrite);
    // A routed HU keeps its route.
    auto toArea = [&](const QString &areaID) {
        routing.CalculateHURoute(*FSlotting, take.HUID, kAllocationRouteType, true, false, false, false, areaID, false,
                                 QString(), false);
    };
    switch (take.Route) {
    case TTakeRoute::None:
        return;
    case TTakeRoute::Expedite:
        toArea(FType.ExpediteAreaID);
        return;
    case TTakeRoute::Staging:
        toArea(FType.StagingAreaID);
        return;
    case TTakeRoute::Target:
        routing.CalculateHURoute(*FSlotting, take.HUID, kAllocationRouteType, FType.TargetAreaOnly,
                                 FType.TargetDedicatedPU, FType.TargetDedicatedBin, FType.TargetOpenBin,
                                 FType.TargetAreaIDList.join(u','), FType.ExpediteFullHUs, FType.ExpediteAreaID, false);
        return;
    }
}

// Takes the figures from the plan's lines in memory, so it must run after the order's takes have
// been stored.
void TCEnhancedAllocation::FinishOrder(int orderID, const std::vector<int> &lines, bool started)
{
    // Every stored line gets its figures (zeros for nothing); an order that received
    // stock starts work, its automatic packing flag left alone.
    QList<std::pair<int, TLineAllocation>> figures;
    for (int l : lines) {
        const OrderLineRecord &line = FPlan->Lines[l];
        TLineAllocation r;
        r.Allocated = line.QTYAllocated;
        r.PickReady = line.QTYPickReady;
        r.Packed = line.QTYPacked;
        r.FullHUCount = line.TaskFullHU;
        r.FullHUQty = line.TaskFullQty;
        figures.append({line.OrderLineID, r});
    }
    WriteOrderFigures(*FWrite, {orderID}, figures, false, started, std::nullopt);
}
