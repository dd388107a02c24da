/*
 * Runs an allocation task: reads its orders, gives their lines stock by one of four paths and
 * keeps the rows and totals to show. StartupRefusal comes first, since it loads the mode
 * ReadOrders filters by; ReadOrders then fills FRows and FTotals, which Run works on. The unit and
 * scaling paths share EachOrder and OrderFrame, where figures gather in FPending, move to the
 * finished lists and are written in batches. The other two paths hand the loop to a server routine
 * or to TCEnhancedAllocation. Run leaves its transaction open, so nothing is final when it
 * returns.
 */
#include "orders/allocation/uAllocationRun.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/stock/uStockStatuses.h"
#include "orders/allocation/uAllocateType.h"
#include "orders/allocation/uEnhancedAllocation.h"
#include "orders/allocation/uScaleShare.h"
#include "platform/db/pgquery.h"
#include "platform/db/pgtransaction.h"
#include "platform/exception.h"

#include <QRegularExpression>
#include <QScopeGuard>

#include <map>
#include <optional>
#include <utility>

// Used as an exception message, not as text for the user: UnitPath throws it to leave an order
// half way, and OrderFrame recognises it by comparing the message.
const QString RollbackOrderToken = QStringLiteral("ROLLBACKORDER");

TAllocationSteps &AllocationSteps()
{
    // One shared set, built on the first call. Run tests a step before calling it, so a step that
    // was not set is skipped.
    static TAllocationSteps steps;
    return steps;
}

namespace {

// The order line's value column of the type ("ItemAttValue2" -> ITEMATTVALUE2), checked.
QString OrderLineValueColumn(const TAllocateType &type)
{
    // The name is put into the SQL text, where it cannot be bound as a parameter, so anything but
    // the three known columns is refused before a query is built.
    static const QRegularExpression allowed(QStringLiteral("^ItemAttValue[1-3]$"));
    if (!allowed.match(type.UseItemAttValueX).hasMatch())
        throw Exception(InvalidAllocateTypeText);
    return type.UseItemAttValueX.toUpper();
}

// The server routine's mark on the summary row of an order it rolled back.
constexpr int kRolledBackSummaryStatus = kTaskCompleted;

double Fill(int given, int ordered)
{
    // Nothing ordered gives 0 instead of a division by zero. Equal counts give exactly 100.0,
    // which OrderFrame relies on when it counts full orders.
    return ordered > 0 ? double(given) / double(ordered) * 100.0 : 0.0;
}

} // namespace

TCAllocationRun::TCAllocationRun(TCore &core, TPgQuery &query, const TAllocateType &type, int taskID)
    : FCore(core), FQuery(query), FType(type), FTaskID(taskID),
      FOrderQuery(std::make_unique<TPgQuery>(query.Connection(), nullptr)), FLine(core, query, type, taskID)
{
    // This second query lives on the run's connection, so it shares the transaction while FQuery
    // stays free for other reads. Its statements repeat with new values, per order or per batch,
    // which is where preparing pays off.
    FOrderQuery->SetServerPrepared(true);
}

// Defined here because deleting the objects held by unique_ptr needs the complete types of
// TPgQuery and TCEnhancedAllocation.
TCAllocationRun::~TCAllocationRun() = default;

// Returns the reason not to start, or an empty text when the run may go on. It also stores
// FPreventMode, which ReadOrders binds, so it has to be called before the orders are read.
QString TCAllocationRun::StartupRefusal()
{
    FPreventMode = FCore.GetSystemKey(FQuery, QStringLiteral("PREVENT_ALLOC_MODE")).trimmed();
    if (FPreventMode.isEmpty())
        return QStringLiteral("Please ensure you have selected the \"Prevent Allocation Mode\" system setting first "
                              "before attempting to allocate.");
    if (FCore.GetSystemKeyBool(FQuery, QStringLiteral("ALLOC_USE_ENHANCED")) && FType.UseItemAttValue)
        return QStringLiteral("Item Attribute Value allocation is not compatible with the old \"Enhanced "
                              "Allocation\" system setting. Please disable the System Setting for \"Use Enhanced "
                              "allocation\" and try again.");
    return QString();
}

// The first match wins: the enhanced setting goes before the type's scaling flag, and that before
// the server setting. A scaling type therefore stays on the client even when server allocation is
// switched on.
TAllocationPath TCAllocationRun::Path()
{
    if (FCore.GetSystemKeyBool(FQuery, QStringLiteral("ALLOC_USE_ENHANCED")))
        return TAllocationPath::Enhanced;
    if (FType.UseScaling)
        return TAllocationPath::Scaling;
    if (FCore.GetSystemKeyBool(FQuery, QStringLiteral("USE_SERVER_ALLOCATION")))
        return TAllocationPath::Server;
    return TAllocationPath::Unit;
}

void TCAllocationRun::ReadOrders()
{
    const QString value = FType.UseItemAttValue
                              ? QStringLiteral("sum(coalesce(ol.%1, 0))").arg(OrderLineValueColumn(FType))
                              : QStringLiteral("0");
    // Orders come by id (scaled, or unpacked by the enhanced path: by priority and age
    // first), so a run repeats.
    const bool byPriority = FType.UseScaling || (FType.IsUnpack && Path() == TAllocationPath::Enhanced);
    // Orders in the prevented mode are left out. The null test is needed because a comparison with
    // null is not true and would drop orders without a mode. ORDERED sums the QTYNW of the task's
    // lines and is the base of the fill percentages.
    RunSQL(FQuery,
           QStringLiteral("select oh.ORDERID, oh.ORDERNO, oh.PRIORITY, oh.CREATEDATE, oh.DUEDATE, oh.DESTNAME1, "
                          "sum(ol.QTYNW) as ORDERED, %1 as ORDEREDVALUE from ORDERHEADER oh "
                          "join ORDERLINE ol on ol.ORDERID = oh.ORDERID "
                          "where ol.TASKID = :TASKID and (oh.MODEID is null or oh.MODEID::text <> :MODE) "
                          "group by oh.ORDERID, oh.ORDERNO, oh.PRIORITY, oh.CREATEDATE, oh.DUEDATE, oh.DESTNAME1 "
                          "order by %2")
               .arg(value, byPriority ? QStringLiteral("oh.PRIORITY, oh.CREATEDATE, oh.ORDERID")
                                            : QStringLiteral("oh.ORDERID")),
           {{"TASKID", FTaskID}, {"MODE", FPreventMode}});
    // Rows and totals start afresh, so a second read does not add to the first.
    FRows.clear();
    FTotals = TAllocationTotals();
    for (; !FQuery.Eof(); FQuery.Next()) {
        TAllocationOrderRow row;
        row.OrderID = FQuery.FieldByName("ORDERID").AsInteger();
        row.OrderNo = FQuery.FieldByName("ORDERNO").AsString();
        row.Priority = FQuery.FieldByName("PRIORITY").AsInteger();
        row.Created = FQuery.FieldByName("CREATEDATE").AsDateTime();
        row.DueDate = FQuery.FieldByName("DUEDATE").AsDateTime();
        row.Destination = FQuery.FieldByName("DESTNAME1").AsString();
        row.Ordered = FQuery.FieldByName("ORDERED").AsInteger();
        row.OrderedValue = FQuery.FieldByName("ORDEREDVALUE").AsFloat();
        FTotals.Ordered += row.Ordered;
        FRows.append(row);
    }
    FQuery.Close();
    FTotals.Orders = int(FRows.size());
}

namespace {

// The order-line columns the run reads, with the type's value column.
QString OrderLineColumns(const TAllocateType &type)
{
    // Both variants end in the same two column names, so OrderLineOf can read them whether or not
    // the type uses values.
    QString value = QStringLiteral("0 as ITEMATTVALUE, 0 as ITEMATTVALUEENABLED");
    if (type.UseItemAttValue) {
        const QString column = OrderLineValueColumn(type);
        value = QStringLiteral("coalesce(%1, 0) as ITEMATTVALUE, %1ENABLED as ITEMATTVALUEENABLED").arg(column);
    }
    return QStringLiteral("ORDERID, ORDERLINEID, CUSTOMERID, PRODUCTID, ITEMATT1, ITEMATT2, ITEMATT3, ITEMATT1ENABLED, "
                          "ITEMATT2ENABLED, ITEMATT3ENABLED, QTYNW, ")
        + value;
}

// Copies the query's current record and does not move on; the callers step through the result.
TOrderLineToAllocate OrderLineOf(TPgQuery &query)
{
    TOrderLineToAllocate l;
    l.OrderLineID = query.FieldByName("ORDERLINEID").AsInteger();
    l.CustomerID = query.FieldByName("CUSTOMERID").AsInteger();
    l.ProductID = query.FieldByName("PRODUCTID").AsInteger();
    for (int i = 0; i < 3; ++i) {
        TField &att = query.FieldByName(QStringLiteral("ITEMATT%1").arg(i + 1));
        // A null attribute becomes an invalid QVariant and an empty text stays an empty text, so
        // the allocation can still tell the two apart.
        l.ItemAtt[i] = att.IsNull() ? QVariant() : QVariant(att.AsString());
        l.ItemAttEnabled[i] = query.FieldByName(QStringLiteral("ITEMATT%1ENABLED").arg(i + 1)).AsInteger() == 1;
    }
    l.QtyNW = query.FieldByName("QTYNW").AsInteger();
    l.ItemAttValue = query.FieldByName("ITEMATTVALUE").AsFloat();
    l.ItemAttValueEnabled = query.FieldByName("ITEMATTVALUEENABLED").AsInteger() == 1;
    return l;
}

// Finished orders written in one statement: fewer round trips, the same rows.
constexpr int kFinishedOrdersPerWrite = 256;

} // namespace

QList<TOrderLineToAllocate> TCAllocationRun::ReadLines(int orderID)
{
    RunSQL(*FOrderQuery,
           // The order's lines found by the order alone: a kept plan must not walk the
           // task's lines instead.
           QStringLiteral("with l as materialized (select * from ORDERLINE where ORDERID = :ORDERID) "
                          "select %1 from l where QTYNW > 0 and TASKID = :TASKID order by ORDERLINEID")
               .arg(OrderLineColumns(FType)),
           {{"ORDERID", orderID}, {"TASKID", FTaskID}});
    QList<TOrderLineToAllocate> lines;
    for (; !FOrderQuery->Eof(); FOrderQuery->Next())
        lines.append(OrderLineOf(*FOrderQuery));
    FOrderQuery->Close();
    return lines;
}

// Reads the task's open lines in one go, where ReadLines asks order by order. The sorting keeps
// each list in ORDERLINEID order. Orders without open lines get no entry, so callers must use find
// and expect a miss.
std::map<int, QList<TOrderLineToAllocate>> TCAllocationRun::ReadTaskLines()
{
    RunSQL(FQuery,
           QStringLiteral("select %1 from ORDERLINE where TASKID = :TASKID and QTYNW > 0 order by ORDERID, ORDERLINEID")
               .arg(OrderLineColumns(FType)),
           {{"TASKID", FTaskID}});
    std::map<int, QList<TOrderLineToAllocate>> lines;
    for (; !FQuery.Eof(); FQuery.Next())
        lines[FQuery.FieldByName("ORDERID").AsInteger()].append(OrderLineOf(FQuery));
    FQuery.Close();
    return lines;
}

void TCAllocationRun::Run(const TAllocationRunEvents &events)
{
    // Settled before the transaction starts, and kept in a local so that the whole run follows one
    // decision.
    const TAllocationPath path = Path();
    // Left open for the review; the screen commits or rolls it back.
    StartQueryTransaction(FQuery, false);
    // A run waits longer for other workstations' rows than a single action does.
    FQuery.Connection()->SetTransactionLockTimeout(BatchLockTimeoutMs);
    // The reservation lapses after five minutes; holding the task's lines keeps every
    // other reservation off them until the run ends.
    RunSQL(FQuery, QStringLiteral("select ORDERLINEID from ORDERLINE where TASKID = :TASKID order by ORDERLINEID "
                                  "for update"),
           {{"TASKID", FTaskID}});
    // This ends the result, not the row locks: those last until the transaction is committed or
    // rolled back.
    FQuery.Close();
    switch (path) {
    case TAllocationPath::Enhanced:
        // The enhanced allocation works with the rows and totals ReadOrders filled. It returns
        // past the steps below, as does the scaling path, which clears its open marks itself.
        FEnhanced = std::make_unique<TCEnhancedAllocation>(FCore, FQuery, FType, FTaskID, FRows, FTotals);
        FEnhanced->SetHUIDList(FHUIDList);
        FEnhanced->Run(events);
        return;
    case TAllocationPath::Scaling:
        ScalingPath(events);
        return;
    case TAllocationPath::Server:
        ServerPath();
        break;
    case TAllocationPath::Unit:
        UnitPath(events);
        break;
    }
    // Packed units do not count here: a run that only packed skips the sequences, the department
    // rules and the clearing of marks. The marks go last, after both steps have run.
    if (FTotals.Allocated + FTotals.PickReady > 0) {
        if (FType.PTLAutoSequence && AllocationSteps().AssignPTLSequences)
            AllocationSteps().AssignPTLSequences(FCore, FQuery, FTaskID, FType, events);
        if (FType.PTLPostRoute && AllocationSteps().ApplyDepartmentRules)
            AllocationSteps().ApplyDepartmentRules(FCore, FQuery, FTaskID, FType, events);
        ClearOpenMarks();
    }
}

// Wraps one order's work: savepoint, allocation, then either booking or rollback, and the screen's
// events around it. The allocate callback reports a rolled-back order by throwing
// RollbackOrderToken; returning normally means the order stands.
void TCAllocationRun::OrderFrame(int index, const TAllocationRunEvents &events,
                                 const std::function<void(TAllocationOrderRow &)> &allocate)
{
    TAllocationOrderRow &row = FRows[index];
    TPgConnection &connection = *FQuery.Connection();
    // Before the savepoint: a rollback to it must not take earlier orders' figures along.
    if (FFinishedOrders.size() >= kFinishedOrdersPerWrite)
        WriteFinishedOrders();
    StartOrderRow(row, index, events, connection, FType.RollbackShortOrders);
    // Drops what a rolled-back order before this one left behind, or its lines would be written
    // with this order's figures.
    FPending.clear();
    try {
        allocate(row);
        // Reached only when allocate returned. A rolled-back order therefore never enters the
        // finished list: its lines get no task figures, its header does not start work and its
        // units stay out of the totals.
        FinishOrder(row.OrderID);
        row.State = TOrderRowState::Finished;
        AddTotals(row);
    } catch (const Exception &e) {
        // Any other exception ends the run and goes to the caller; only the token means that this
        // one order is given up.
        if (e.message() != RollbackOrderToken)
            throw;
        row.Vis = 0;
        row.State = TOrderRowState::RolledBack;
        // The database forgets the order's takes here, and the stock kept in memory must follow.
        // Without ForgetKept the next orders would be allocated from quantities that still miss
        // those units.
        connection.RollbackToSavepoint(QStringLiteral("OrderStart"));
        FLine.ForgetKept();
    }
    // Done with: savepoints left set nest, one more level for the server to look through
    // at every row the run wrote, with every order.
    if (FType.RollbackShortOrders)
        connection.ReleaseSavepoint(QStringLiteral("OrderStart"));
    if (row.FillPct == 100.0)
        ++FTotals.FullOrders;
    else
        ++FTotals.ShortOrders;
    EndOrderRow(index, events);
}

// The base is the ordered quantity of the whole run, so the percentage climbs as orders finish,
// and a rolled-back order still weighs on it. With 120 ordered, 60 allocated, 20 pick ready and 10
// packed give 75.
void TCAllocationRun::AddTotals(const TAllocationOrderRow &row)
{
    FTotals.Allocated += row.Allocated;
    FTotals.PickReady += row.PickReady;
    FTotals.Packed += row.Packed;
    FTotals.FillPct = Fill(FTotals.Allocated + FTotals.PickReady + FTotals.Packed, FTotals.Ordered);
}

void TCAllocationRun::FinishOrder(int orderID)
{
    // Moves the order's lines from pending to finished, in memory only. The database gets them
    // with the next WriteFinishedOrders.
    FFinishedOrders.append(orderID);
    FFinishedLines.append(FPending);
    FPending.clear();
}

void TCAllocationRun::WriteFinishedOrders()
{
    // The orders' lines get their figures and the orders start work, in one statement.
    if (FFinishedOrders.isEmpty())
        return;
    // One value flag covers the whole batch, which holds because a path passes the same flag for
    // all its lines. With 600 finished orders this runs after 256, after 512 and at the end for
    // the last 88. The lists are emptied afterwards so that no order is written twice.
    WriteOrderFigures(*FOrderQuery, FFinishedOrders, FFinishedLines, FPendingWithValue, true,
                      FType.UseAutoCreatePacking ? 1 : 0);
    FFinishedOrders.clear();
    FFinishedLines.clear();
}

void StartOrderRow(TAllocationOrderRow &row, int index, const TAllocationRunEvents &events,
                   TPgConnection &connection, bool savepoint)
{
    row.State = TOrderRowState::InProgress;
    if (events.RowChanged)
        events.RowChanged(index);
    if (events.Pump)
        events.Pump();
    // Set last, directly before the order's own work, so that a rollback covers that work and
    // nothing earlier.
    if (savepoint)
        connection.Savepoint(QStringLiteral("OrderStart"));
}

void EndOrderRow(int index, const TAllocationRunEvents &events)
{
    if (events.RowChanged)
        events.RowChanged(index);
    if (events.OrderDone)
        events.OrderDone();
    if (events.Pump)
        events.Pump();
}

void WriteOrderFigures(TPgQuery &query, const QList<int> &orderIDs, const QList<std::pair<int, TLineAllocation>> &lines,
                       bool withValue, bool startWork, std::optional<int> autoCreatePacking)
{
    // Parallel lists: position n in each belongs to the same line, and unnest puts them together
    // again as rows. Every line must add one entry to every list.
    QList<int> ids, al, pr, pd, fh, fq;
    QStringList values;
    for (const auto &[id, r] : lines) {
        ids << id;
        al << r.Allocated;
        pr << r.PickReady;
        pd << r.Packed;
        fh << r.FullHUCount;
        fq << r.FullHUQty;
        // Seventeen significant digits carry a double through text unchanged. QString::number
        // writes a decimal point in any locale, so the commas in the joined array only separate
        // values.
        values << QString::number(r.AllocatedValue, 'g', 17);
    }
    // The line update in the WITH part runs to its end even though the main update does not read
    // from it. With startWork false no header matches and only the lines change. An empty
    // autoCreatePacking is bound as null, and coalesce then keeps the header's own value.
    RunSQL(query,
           QStringLiteral(
               "with v as (select * from unnest(:IDS::int[], :AL::int[], :PR::int[], :PD::int[], :FH::int[], "
               ":FQ::int[], :AV::numeric[]) as v (id, al, pr, pd, fh, fq, av)), "
               "l as (update ORDERLINE o set TASKQTYAL = v.al, TASKQTYPR = v.pr, TASKQTYPD = v.pd, TASKFULLHU = v.fh, "
               "TASKFULLQTY = v.fq, TASKALLOCVALUE = case when :WITHVALUE::boolean then v.av else o.TASKALLOCVALUE end "
               "from v where o.ORDERLINEID = v.id returning o.ORDERLINEID) "
               "update ORDERHEADER set STATUSID = 1410, AUTOCREATEPACKING = coalesce(:ACP::smallint, AUTOCREATEPACKING) "
               "where ORDERID = any(:ORDERIDS::int[]) and STATUSID = 1400 and :START::boolean"),
           {{"IDS", IdArrayText(ids)},
            {"AL", IdArrayText(al)},
            {"PR", IdArrayText(pr)},
            {"PD", IdArrayText(pd)},
            {"FH", IdArrayText(fh)},
            {"FQ", IdArrayText(fq)},
            {"AV", u'{' + values.join(u',') + u'}'},
            {"WITHVALUE", withValue},
            {"ACP", autoCreatePacking ? QVariant(*autoCreatePacking) : QVariant()},
            {"START", startWork},
            {"ORDERIDS", IdArrayText(orderIDs)}});
}

namespace {

void AddLine(TAllocationOrderRow &row, const TLineAllocation &r)
{
    row.Allocated += r.Allocated;
    row.PickReady += r.PickReady;
    row.Packed += r.Packed;
    row.FullHU += r.FullHUCount;
    row.FullQty += r.FullHUQty;
    row.AllocatedValue += r.AllocatedValue;
    // Recomputed over the whole order after each line: with 20 ordered, a first line of 5 shows
    // 25, and a second of 10 brings it to 75.
    row.FillPct = Fill(row.Allocated + row.PickReady + row.Packed, row.Ordered);
}

} // namespace

// The loop shared by the unit and scaling paths. linesOf supplies the lines of a row and give
// allocates one of them; an empty result from give leaves the line without figures. An exception
// from give passes through to OrderFrame, which decides between rolling back the order and ending
// the run.
void TCAllocationRun::EachOrder(const TAllocationRunEvents &events,
                                const std::function<QList<TOrderLineToAllocate>(int row)> &linesOf,
                                const std::function<std::optional<TLineAllocation>(const TOrderLineToAllocate &)> &give,
                                bool withValue)
{
    for (int i = 0; i < FRows.size(); ++i) {
        OrderFrame(i, events, [&](TAllocationOrderRow &row) {
            for (const TOrderLineToAllocate &line : linesOf(i)) {
                if (events.LineInProgress)
                    events.LineInProgress(true);
                const std::optional<TLineAllocation> r = give(line);
                if (events.LineInProgress)
                    events.LineInProgress(false);
                if (!r)
                    continue;
                FPending.append({line.OrderLineID, *r});
                FPendingWithValue = withValue;
                AddLine(row, *r);
                if (events.RowChanged)
                    events.RowChanged(i);
                if (events.Pump)
                    events.Pump();
            }
        });
        // Asked between orders, so a stop does not cut an order in half. The loop is left by
        // break, not return, because the finished orders still in memory have to be written below.
        if (events.Stopped && events.Stopped())
            break;
    }
    WriteFinishedOrders();
}

void TCAllocationRun::UnitPath(const TAllocationRunEvents &events)
{
    const std::map<int, QList<TOrderLineToAllocate>> lines = ReadTaskLines();
    // Each product's stock is read once for the run and followed through its takes.
    FLine.KeepCandidates(true);
    // The guard switches keeping off on every way out, also when an exception ends the run, so
    // kept stock is not used by a later call on FLine.
    const auto kept = qScopeGuard([this] { FLine.KeepCandidates(false); });
    // Collected by walking FRows, so the lines stand in the order they will be allocated.
    // ReadTaskLines does not filter by mode, and this walk leaves out the lines of orders
    // ReadOrders excluded.
    QList<TOrderLineToAllocate> all;
    for (const TAllocationOrderRow &row : FRows) {
        const auto found = lines.find(row.OrderID);
        if (found != lines.end())
            all.append(found->second);
    }
    FLine.KeepCandidatesOf(all);
    EachOrder(
        events,
        [&](int row) {
            const auto found = lines.find(FRows[row].OrderID);
            return found == lines.end() ? QList<TOrderLineToAllocate>() : found->second;
        },
        [&](const TOrderLineToAllocate &line) -> std::optional<TLineAllocation> {
            const TLineAllocation r = FLine.AllocateLineFromStock(line);
            // One line filled below the threshold rolls its whole order back.
            if (FType.RollbackShortOrders
                && FType.RollbackThreshold > Fill(r.Allocated + r.PickReady + r.Packed, line.QtyNW))
                throw Exception(RollbackOrderToken);
            return r;
        },
        true);
}

void TCAllocationRun::ScalingPath(const TAllocationRunEvents &events)
{
    // The share lists: every line with new units, grouped by product (and customer),
    // each group with the stock its first line's search finds.
    QList<QList<TOrderLineToAllocate>> orderLines;
    // Works in two passes, since a share can be set only when all demands on a group are known:
    // first collect demands and stock, then allocate each line up to its share.
    QList<TShareLine> shares;
    QList<int> available;
    std::map<std::pair<int, int>, int> groups;
    for (const TAllocationOrderRow &row : FRows) {
        orderLines.append(ReadLines(row.OrderID));
        for (const TOrderLineToAllocate &line : orderLines.back()) {
            // Customer 0 stands for all customers when the type ignores them, which puts every
            // line of the product into one group.
            const std::pair<int, int> key{line.ProductID, FType.IgnoreCustomer ? 0 : line.CustomerID};
            auto found = groups.find(key);
            // The stock is counted once per group, at its first line. Counting it again for later
            // lines would offer the same units several times.
            if (found == groups.end()) {
                int units = 0;
                if (FType.FullHUFirst)
                    for (const TStockCandidate &c : FLine.ReadCandidates(line, FType.FullHUSourceAreaIDList, false))
                        units += c.UnitQty;
                for (const TStockCandidate &c : FLine.ReadCandidates(line, FType.SourceAreaIDList, true))
                    units += c.UnitQty;
                // The group's number is the position its stock is about to take in available, so
                // the number must be taken before the append.
                found = groups.emplace(key, int(available.size())).first;
                available.append(units);
            }
            shares.append({found->second, line.QtyNW});
        }
    }
    const QList<int> shared = ShareOut(shares, available);
    std::map<int, int> shareOf;
    for (int i = 0, n = 0; i < orderLines.size(); ++i)
        for (const TOrderLineToAllocate &line : orderLines[i])
            shareOf[line.OrderLineID] = shared[n++];

    // A line without a share is left alone; no order is rolled back here.
    EachOrder(
        events, [&](int row) { return orderLines[row]; },
        [&](const TOrderLineToAllocate &line) -> std::optional<TLineAllocation> {
            const int share = shareOf[line.OrderLineID];
            if (share <= 0)
                return std::nullopt;
            return FLine.AllocateLineScaled(line, share);
        },
        false);
    // Run returns right after this path, so the marks are cleared here.
    if (FTotals.Allocated + FTotals.PickReady > 0)
        ClearOpenMarks();
}

// The routine does the whole allocation in one call, so there are no events per order; rows and
// totals are filled from its tables afterwards.
void TCAllocationRun::ServerPath()
{
    RunSQL(FQuery, QStringLiteral("call alloc_task(:taskid::int, :rollbackshort::boolean, :rollbackthreashold::int)"),
           {{QStringLiteral("taskid"), FTaskID},
            {QStringLiteral("rollbackshort"), FType.RollbackShortOrders},
            {QStringLiteral("rollbackthreashold"), FType.RollbackThreshold}});
    FQuery.Close();
    RunSQL(FQuery, QStringLiteral("select * from tasks_summary where taskid = :taskid"),
           {{QStringLiteral("taskid"), FTaskID}});
    // No summary row means that the routine produced no result, and the task's own error text
    // becomes the exception. It is copied before Close, because the field belongs to the open
    // result.
    if (FQuery.Eof()) {
        FQuery.Close();
        RunSQL(FQuery, QStringLiteral("select lasterror from tasks where taskid = :taskid"),
               {{QStringLiteral("taskid"), FTaskID}});
        const bool found = !FQuery.Eof();
        const QString error = found ? FQuery.Fields(0).AsString() : QString();
        FQuery.Close();
        throw Exception(found ? error : QStringLiteral("SYSERR: 2844: No task record!"));
    }
    std::map<int, int> rowOf;
    for (int i = 0; i < FRows.size(); ++i)
        rowOf[FRows[i].OrderID] = i;
    for (; !FQuery.Eof(); FQuery.Next()) {
        const auto found = rowOf.find(FQuery.FieldByName("ORDERID").AsInteger());
        // The summary may name an order that ReadOrders left out, such as one in the prevented
        // mode; it has no row to fill.
        if (found == rowOf.end())
            continue;
        TAllocationOrderRow &row = FRows[found->second];
        row.Allocated = FQuery.FieldByName("ORDERALLOCATED").AsInteger();
        row.PickReady = FQuery.FieldByName("ORDERPICKREADY").AsInteger();
        row.Packed = FQuery.FieldByName("ORDERPACKED").AsInteger();
        row.FullHU = FQuery.FieldByName("ORDERFULLHU").AsInteger();
        row.FullQty = FQuery.FieldByName("ORDERFULLQTY").AsInteger();
        row.AllocatedValue = qRound64(FQuery.FieldByName("ORDERALLOCATEDVALUE").AsFloat());
        row.FillPct = Fill(row.Allocated + row.PickReady + row.Packed, row.Ordered);
        // Shown as the client path shows an order it rolled back.
        const bool rolledBack = FQuery.FieldByName("STATUSID").AsInteger() == kRolledBackSummaryStatus;
        row.Vis = rolledBack ? 0 : 1;
        row.State = rolledBack ? TOrderRowState::RolledBack : TOrderRowState::Finished;
    }
    FQuery.Close();
    RunSQL(FQuery, QStringLiteral("select * from tasks where taskid = :taskid"), {{QStringLiteral("taskid"), FTaskID}});
    if (FQuery.Eof()) {
        FQuery.Close();
        throw Exception(QStringLiteral("SYSERR: 2845: No task record!"));
    }
    // The server's totals replace the ones held so far and are not added up from the rows. The
    // fill uses the server's ordered total as well, so both sides of the division come from the
    // same source.
    FTotals.Allocated = FQuery.FieldByName("TOTALALLOCATED").AsInteger();
    FTotals.PickReady = FQuery.FieldByName("TOTALPICKREADY").AsInteger();
    FTotals.Packed = FQuery.FieldByName("TOTALPACKED").AsInteger();
    FTotals.FillPct = Fill(FTotals.Allocated + FTotals.PickReady + FTotals.Packed,
                           FQuery.FieldByName("TOTALORDERED").AsInteger());
    FTotals.FullOrders = FQuery.FieldByName("FULLORDERS").AsInteger();
    FTotals.ShortOrders = FQuery.FieldByName("SHORTORDERS").AsInteger();
    FQuery.Close();
    // Set at the very end, so a failure above does not leave it claiming a finished server run.
    FServerRan = true;
}

void TCAllocationRun::ClearOpenMarks()
{
    // Takes the task's mark off its HU lines in this one status; lines in other statuses stay
    // marked. The change is part of the open transaction and disappears with a rollback.
    RunSQL(FQuery, QStringLiteral("update HULINE set TASKID = null where TASKID = :TASKID and STATUSID = 1070"),
           {{"TASKID", FTaskID}});
}
