/*
 * Carries the decisions of uPtlPlan into the database and hooks both steps into the allocation
 * run. Sequencing loads the task's stock into memory, lets the plan functions number it from a
 * database sequence, then writes the numbers to the HULINE rows and flags their orders. Routing
 * collects the handling units the task touched, matches each against the allocation type's rules
 * and hands a match to TCHURouting. The same FQuery runs these statements one after another, so a
 * result has to be copied out and closed before the next one starts.
 */
#include "orders/allocation/uPtlSteps.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/stock/uHURouting.h"
#include "core/stock/uSlotting.h"
#include "core/stock/uStockWrites.h"
#include "orders/allocation/uAllocateType.h"
#include "orders/allocation/uAllocationRun.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <memory>

namespace {

constexpr int kDepartmentRouteType = 200;

// Both hooks are optional. Pump is called even when no Step hook is set, so the caller still gets
// its turn at every stage.
void step(const TAllocationRunEvents &events, const QString &text)
{
    if (events.Step)
        events.Step(text);
    if (events.Pump)
        events.Pump();
}

void progress(const TAllocationRunEvents &events, int done, int total)
{
    if (events.Progress)
        events.Progress(done, total);
    if (events.Pump)
        events.Pump();
}

const QString kFetching = QStringLiteral("Fetching allocated stock for PTL sequence generation...");
const QString kDone = QStringLiteral("PTL sequencing done");

} // namespace

// Keeps references only: the core and the query must outlive this object.
TCPtlSteps::TCPtlSteps(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

// Runs on FQuery, so the stock must already be read and closed when the plan functions call back
// into it. PostgreSQL does not roll back nextval, so a run that is rolled back leaves gaps in the
// numbers.
int TCPtlSteps::NextSequence()
{
    return SelectInt(FQuery, QStringLiteral("select nextval('GEN_ORDERPTLSEQUENCE')::int"));
}

// The sort order is what the plan functions rely on: an order's lines come together, and with
// byDepartment its departments do too. A missing department is read as an empty text and sorted
// first, next to real empty texts, so the two form one group. HULINEID last makes the order
// repeatable. Rows with status 1070, the ones ApplyDepartmentRules counts as available, are left
// out.
QList<TPtlStockLine> TCPtlSteps::ReadStock(int taskID, bool byDepartment)
{
    RunSQL(FQuery,
           QStringLiteral("select hl.HULINEID, ol.ORDERID, coalesce(d.DEPARTMENTDESC, '') as DEPARTMENT, hl.UNITQTY, "
                          "coalesce(pm.PRODUCTCUBE, 0) as PRODUCTCUBE, pm.SKUNO from HULINE hl "
                          "join ORDERLINE ol on ol.ORDERLINEID = hl.ORDERLINEID "
                          "join ITEMS it on it.ITEMID = hl.ITEMID "
                          "join PRODUCTMASTER pm on pm.PRODUCTID = it.PRODUCTID "
                          "left join DEPARTMENTS d on d.DEPARTMENTNO = pm.DEPARTMENTNO "
                          "where hl.TASKID = :TASKID and hl.STATUSID <> 1070 order by ol.ORDERID%1, hl.HULINEID")
               .arg(byDepartment ? QStringLiteral(", d.DEPARTMENTDESC nulls first") : QString()),
           {{QStringLiteral("TASKID"), taskID}});
    QList<TPtlStockLine> lines;
    for (; !FQuery.Eof(); FQuery.Next()) {
        TPtlStockLine l;
        l.HULineID = FQuery.Fields(0).AsInteger();
        l.OrderID = FQuery.Fields(1).AsInteger();
        l.Department = FQuery.Fields(2).AsString();
        l.UnitQty = FQuery.Fields(3).AsInteger();
        l.ProductCube = FQuery.Fields(4).AsFloat();
        l.SkuNo = FQuery.Fields(5).AsString().trimmed();
        lines.append(l);
    }
    FQuery.Close();
    return lines;
}

void TCPtlSteps::AssignPtlSequences(int taskID, const TAllocateType &type, const TAllocationRunEvents &events)
{
    // A type without automatic sequencing ends here, before the transaction check, and still
    // reports the step as done.
    if (!type.PTLAutoSequence) {
        step(events, kDone);
        return;
    }
    RequireTransaction(FQuery, QStringLiteral("Assigning PTL sequences"));
    // Either flag leads to numbering by orders; when both are set, the department flag decides the
    // grouping there. The volume split is what remains when neither is set.
    if (type.PTLSequenceByOrder || type.PTLOrderByOrderProdDept)
        SequenceByOrders(taskID, type, events);
    else
        SequenceByVolume(taskID, type, events);
}

void TCPtlSteps::SequenceByOrders(int taskID, const TAllocateType &type, const TAllocationRunEvents &events)
{
    step(events, kFetching);
    const QList<TPtlStockLine> lines = ReadStock(taskID, type.PTLOrderByOrderProdDept);
    step(events, QStringLiteral("Assigning PTL sequences..."));
    // The leading :: picks the planning function; without it the name would resolve to this
    // class's own method.
    const QList<int> numbers = ::SequenceByOrders(lines, type.PTLOrderByOrderProdDept, type.PTLOrdersPerSequence,
                                                  [this] { return NextSequence(); });
    // ids and numbers run in parallel, since unnest pairs them by position: entry 3 of one belongs
    // to entry 3 of the other. Comparing with the last order is enough to avoid duplicates because
    // the stock is sorted by order. The update of ORDERHEADER inside the with clause is carried
    // out although nothing reads its result.
    QList<int> ids, orders;
    for (int i = 0; i < lines.size(); ++i) {
        ids << lines[i].HULineID;
        if (orders.isEmpty() || orders.back() != lines[i].OrderID)
            orders << lines[i].OrderID;
    }
    // Written in one go: the rows' numbers were all decided above.
    RunSQL(FQuery,
           QStringLiteral("with v as (select * from unnest(:IDS::int[], :SEQ::int[]) as v (id, seq)), "
                          "o as (update ORDERHEADER set PTLINTEGRATED = 1 where ORDERID = any(:ORDERS::int[]) "
                          "returning ORDERID) "
                          "update HULINE h set PTLSEQUENCENO = v.seq from v where h.HULINEID = v.id"),
           {{QStringLiteral("IDS"), IdArrayText(ids)},
            {QStringLiteral("SEQ"), IdArrayText(numbers)},
            {QStringLiteral("ORDERS"), IdArrayText(orders)}});
    progress(events, int(lines.size()), int(lines.size()));
    step(events, kDone);
}

void TCPtlSteps::SequenceByVolume(int taskID, const TAllocateType &type, const TAllocationRunEvents &events)
{
    step(events, kFetching);
    RunSQL(FQuery, QStringLiteral("select coalesce(DIMCUBE, 0) from DIMENSIONS where DIMENSIONID = :ID"),
           {{QStringLiteral("ID"), type.PTLPigeonholeDim}});
    // A dimension that is not found counts as capacity 0, and no line is numbered then.
    const double capacity = FQuery.Eof() ? 0.0 : FQuery.Fields(0).AsFloat();
    FQuery.Close();
    if (capacity <= 0)
        return;
    // Departments play no part in the volume split, so sorting by order is enough.
    const QList<TPtlStockLine> lines = ReadStock(taskID, false);
    step(events, QStringLiteral("Assigning PTL sequences based on dimensions..."));
    const QList<TPtlVolumeLine> plan = ::SequenceByVolume(lines, capacity, [this] { return NextSequence(); });
    const int uid = FCore.User().FUID;
    // The plan holds one entry per stock line in the same order, so one index serves both lists.
    for (int i = 0; i < lines.size(); ++i) {
        const TPtlVolumeLine &p = plan[i];
        // Stay empty for a line that fits whole, and the insert then adds no row. The parts of the
        // statement below share one snapshot, so the split-off rows can copy the line's fields
        // even when the same statement deletes it. KEEP = 0 deletes and KEEP > 0 updates, so the
        // line is never changed twice. A line of 5 units split 3 and 2 gains a row of 3 and is
        // itself cut to 2.
        QList<int> units, numbers;
        for (const TPtlSplit &s : p.NewLines) {
            units << s.Units;
            numbers << s.Sequence;
        }
        // The split-off rows, then the line itself keeps the rest or goes.
        RunSQL(FQuery,
               QStringLiteral(
                   "with n as (insert into HULINE (HULINEID, HUID, ITEMID, UNITQTY, ORDERLINEID, TASKID, CREATEDATE, "
                   "CREATEUID, STATUSID, PTLINTALLOC, PTLSEQUENCENO) select nextval('gen_hulineid'), h.HUID, h.ITEMID, "
                   "v.units, h.ORDERLINEID, :TASKID::int, now(), :UID::int, h.STATUSID, 1, v.seq from HULINE h, "
                   "unnest(:UNITS::int[], :SEQS::int[]) with ordinality as v (units, seq, k) where h.HULINEID = :ID "
                   "order by v.k returning 1), "
                   "o as (update ORDERHEADER set PTLINTEGRATED = 1 where ORDERID = :ORDERID returning 1), "
                   "d as (delete from HULINE where HULINEID = :ID and :KEEP::int = 0 returning 1) "
                   "update HULINE set UNITQTY = :KEEP::int, PTLSEQUENCENO = :SEQ::int "
                   "where HULINEID = :ID and :KEEP::int > 0"),
               {{QStringLiteral("TASKID"), taskID},
                {QStringLiteral("UID"), uid},
                {QStringLiteral("UNITS"), IdArrayText(units)},
                {QStringLiteral("SEQS"), IdArrayText(numbers)},
                {QStringLiteral("ID"), lines[i].HULineID},
                {QStringLiteral("ORDERID"), lines[i].OrderID},
                {QStringLiteral("KEEP"), p.KeepUnits},
                {QStringLiteral("SEQ"), p.KeepSequence}});
        progress(events, i + 1, int(lines.size()));
    }
    step(events, kDone);
}

// The order of the list matters, because the first matching rule wins: the stored rules come by
// RULENO, and the catch-all follows so that it takes only what they leave.
QList<TDepartmentRule> TCPtlSteps::DepartmentRules(const TAllocateType &type)
{
    QList<TDepartmentRule> rules;
    RunSQL(FQuery,
           QStringLiteral("select DEPARTMENTNO, AREAID, coalesce(FROMQTY, 0), coalesce(TOQTY, 0), "
                          "coalesce(TOOPENBIN, 0) from ALLOCATETYPES_DEPTRULES where ALLOCATETYPEID = :ID "
                          "order by RULENO, DEPARTMENTNO"),
           {{QStringLiteral("ID"), type.AllocateTypeID}});
    for (; !FQuery.Eof(); FQuery.Next()) {
        TDepartmentRule r;
        // Trimmed because rules are matched by exact comparison; the department numbers of the
        // units are trimmed in their query as well.
        r.Department = FQuery.Fields(0).AsString().trimmed();
        // A stored rule carries at most one area, and a null one leaves the list empty. Only the
        // catch-all built below can hold several.
        if (!FQuery.Fields(1).IsNull())
            r.AreaIDs << FQuery.Fields(1).AsInteger();
        r.FromQty = FQuery.Fields(2).AsInteger();
        r.ToQty = FQuery.Fields(3).AsInteger();
        r.ToOpenBin = FQuery.Fields(4).AsInteger() == 1;
        rules.append(r);
    }
    FQuery.Close();
    if (!type.PostPTLTargetAreaIDList.trimmed().isEmpty()) {
        TDepartmentRule all;
        all.Department = CatchAllDepartment;
        // The parser's error is replaced by one that names the allocation type and the text that
        // could not be read. It still leaves this method as an exception.
        try {
            all.AreaIDs = ParseIdList(type.PostPTLTargetAreaIDList);
        } catch (const std::exception &) {
            throw Exception(QStringLiteral("The post-PTL target areas of allocation type \"%1\" cannot be read: "
                                           "\"%2\" is not a list of area ids.")
                                .arg(type.AllocateTypeDesc, type.PostPTLTargetAreaIDList));
        }
        all.ToOpenBin = type.PTLPostRouteValidate;
        rules.append(all);
    }
    return rules;
}

void TCPtlSteps::ApplyDepartmentRules(int taskID, const TAllocateType &type, const TAllocationRunEvents &events)
{
    RequireTransaction(FQuery, QStringLiteral("Applying department rules"));
    const QList<TDepartmentRule> rules = DepartmentRules(type);
    if (rules.isEmpty())
        return;
    // Per unit the task touched and per department of its task lines: the unit's
    // available units, all departments together.
    RunSQL(FQuery,
           QStringLiteral("select t.HUID, t.DEPARTMENTNO, s.UNITS from (select distinct hl.HUID, "
                          "coalesce(trim(pm.DEPARTMENTNO), '') as DEPARTMENTNO from HULINE hl "
                          "join ITEMS it on it.ITEMID = hl.ITEMID join PRODUCTMASTER pm on pm.PRODUCTID = it.PRODUCTID "
                          "where hl.TASKID = :TASKID) t "
                          "join lateral (select sum(x.UNITQTY)::int as UNITS from HULINE x where x.HUID = t.HUID "
                          "and x.STATUSID = 1070 having count(*) > 0) s on true "
                          "order by t.HUID, t.DEPARTMENTNO"),
           {{QStringLiteral("TASKID"), taskID}});
    // A unit with task lines of two departments gives two rows with the same total: 7 available
    // units with departments A and B become (A, 7) and (B, 7), each matched separately. A unit
    // with no line in status 1070 gives no row.
    struct TUnit
    {
        int HUID;
        QString Department;
        int Units;
    };
    // Held in memory so that FQuery is closed before routing receives it.
    QList<TUnit> units;
    for (; !FQuery.Eof(); FQuery.Next())
        units.append({FQuery.Fields(0).AsInteger(), FQuery.Fields(1).AsString(), FQuery.Fields(2).AsInteger()});
    FQuery.Close();

    TCHURouting routing(FCore, FQuery);
    // A second query on the same connection, created once and lent to each routing call of the
    // loop.
    const std::unique_ptr<TPgQuery> slotting = std::make_unique<TPgQuery>(FQuery.Connection(), nullptr);
    for (int i = 0; i < units.size(); ++i) {
        const TUnit &u = units[i];
        // A unit no rule takes stays where the run left it.
        if (const std::optional<int> found = MatchDepartmentRule(rules, u.Department, u.Units)) {
            const TDepartmentRule &r = rules[*found];
            QStringList areas;
            for (int id : r.AreaIDs)
                areas << QString::number(id);
            // The open-bin flag asks for a free bin of the areas, not the area itself.
            routing.CalculateHURoute(*slotting, u.HUID, kDepartmentRouteType, !r.ToOpenBin, false, false, r.ToOpenBin,
                                     areas.join(u','), false, QString(), true);
        }
        progress(events, i + 1, int(units.size()));
    }
}

// The hooks capture nothing and build a fresh TCPtlSteps per call from the core and query they are
// given, so no state passes from one call to the next.
void InstallPtlSteps()
{
    AllocationSteps().AssignPTLSequences = [](TCore &core, TPgQuery &query, int taskID, const TAllocateType &type,
                                              const TAllocationRunEvents &events) {
        TCPtlSteps(core, query).AssignPtlSequences(taskID, type, events);
    };
    AllocationSteps().ApplyDepartmentRules = [](TCore &core, TPgQuery &query, int taskID, const TAllocateType &type,
                                                const TAllocationRunEvents &events) {
        TCPtlSteps(core, query).ApplyDepartmentRules(taskID, type, events);
    };
}
