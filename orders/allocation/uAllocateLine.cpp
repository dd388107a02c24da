#include "orders/allocation/uAllocateLine.h"

#include "core/business/uCore.h"
#include "core/stock/uHURouting.h"
#include "core/stock/uSlotting.h"
#include "core/stock/uStockWrites.h"
#include "orders/allocation/uAllocateType.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QRegularExpression>

#include <functional>

namespace {

constexpr int kFirstCandidates = 16;

// The item columns a type may name; anything else never reaches the statement.
QString CheckedColumn(const QString &column, const char *pattern)
{
    if (!QRegularExpression(QLatin1String(pattern)).match(column).hasMatch())
        throw Exception(InvalidAllocateTypeText);
    return column;
}

} // namespace

TCAllocateLine::TCAllocateLine(TCore &core, TPgQuery &query, const TAllocateType &type, int taskID)
    : FCore(core), FQuery(query), FType(type), FTaskID(taskID),
      FStock(std::make_unique<TPgQuery>(query.Connection(), nullptr)),
      FSlotting(std::make_unique<TPgQuery>(query.Connection(), nullptr))
{
    FStock->SetServerPrepared(true);
    FSlotting->SetServerPrepared(true);
}

TCAllocateLine::~TCAllocateLine() = default;

QDateTime TCAllocateLine::Now() const
{
    return FNow.isValid() ? FNow : QDateTime::currentDateTime();
}

QString TCAllocateLine::BuildStockQuery(const TOrderLineToAllocate &line, const QList<int> &areaIDs, bool filterHUTypes,
                                        TSqlParams &params) const
{
    params.clear();
    // The route is looked up only for a routed HU: the plan is kept for the whole run and
    // may scan the route table, which the run itself fills, once per candidate.
    QString columns = QStringLiteral(
        "select hl.HULINEID, hl.HUID, hl.ITEMID, hl.UNITQTY, hl.CREATEDATE, hl.CREATEUID, hh.HUTYPEID, hh.ROUTEID, "
        "bn.AREAID, case when hh.ROUTEID is not null then (select r.ROUTETYPEID from HUROUTE r "
        "where r.ROUTEID = hh.ROUTEID) end as ROUTETYPEID, case when hh.ROUTEID is not null then "
        "(select r.AREAID from HUROUTE r where r.ROUTEID = hh.ROUTEID) end as ROUTEAREAID, it.ITEMATT1, it.ITEMATT2, "
        "it.ITEMATT3, "
        "(select count(*) from HULINE x where x.HUID = hl.HUID) as HULINECOUNT, "
        "(select count(distinct x.ITEMID) from HULINE x where x.HUID = hl.HUID) as HUITEMCOUNT");
    if (!FType.ExpiryField.isEmpty())
        columns += QStringLiteral(", it.%1 as EXPIRYVALUE").arg(CheckedColumn(FType.ExpiryField, "^ItemAtt[1-5]$"));
    if (FType.UseItemAttValue)
        columns += QStringLiteral(", coalesce(it.%1, 0) as ITEMATTVALUE")
                       .arg(CheckedColumn(FType.UseItemAttValueX, "^ItemAttValue[1-3]$"));
    else
        columns += QStringLiteral(", 0 as ITEMATTVALUE");
    // The area itself is joined only when the stock order sorts by it: every join costs
    // planning time on every line.
    const bool withArea = FType.StockOrderBy.contains(QStringLiteral("ar.")) || FType.IsUnpack;
    if (withArea)
        columns += QStringLiteral(", ar.FLOWTHROUGHAREA");
    QString sql = columns
                  + QStringLiteral(" from ITEMS it left join HULINE hl on hl.ITEMID = it.ITEMID "
                                   "left join HUHEADER hh on hh.HUID = hl.HUID "
                                   "left join BINS bn on bn.BINID = hh.BINID ")
                  + (withArea ? QStringLiteral("left join AREAS ar on ar.AREAID = bn.AREAID ") : QString())
                  // The open route is looked up per candidate by its key: a kept plan joined
                  // to the whole route table would scan every route the run adds.
                  + QStringLiteral("where hl.STATUSID = 1070 and hh.STATUSID = 1053 and it.PRODUCTID = :PRODUCTID "
                                   "and bn.AREAID = any(:AREAS::int[])");
    params.append({QStringLiteral("PRODUCTID"), line.ProductID});
    params.append({QStringLiteral("AREAS"), IdArrayText(areaIDs)});
    for (int i = 0; i < 3; ++i) {
        if (!line.ItemAttEnabled[i])
            continue;
        if (line.ItemAtt[i].isNull()) {
            sql += QStringLiteral(" and it.ITEMATT%1 is null").arg(i + 1);
        } else {
            sql += QStringLiteral(" and it.ITEMATT%1 = :ATT%1").arg(i + 1);
            params.append({QStringLiteral("ATT%1").arg(i + 1), line.ItemAtt[i].toString()});
        }
    }
    if (filterHUTypes) {
        sql += QStringLiteral(" and hh.HUTYPEID = any(:HUTYPES::int[])");
        params.append({QStringLiteral("HUTYPES"), IdArrayText(ParseIdList(FType.SourceHUTypeIDList))});
    }
    if (!FType.IgnoreCustomer) {
        sql += QStringLiteral(" and it.CUSTOMERID = :CUSTOMERID");
        params.append({QStringLiteral("CUSTOMERID"), line.CustomerID});
    }
    // HULINEID last: equal keys come in one order, here and in the server routine alike.
    sql += QStringLiteral(" Order by ")
           + (FType.StockOrderBy.isEmpty() ? QString() : FType.StockOrderBy + QStringLiteral(", "))
           + QStringLiteral("hl.HULINEID");
    return sql;
}

std::vector<TStockCandidate> TCAllocateLine::ReadCandidates(const TOrderLineToAllocate &line, const QString &areaIDs,
                                                            bool filterHUTypes, int limit)
{
    std::vector<TStockCandidate> candidates;
    const QList<int> areas = ParseIdList(areaIDs);
    if (areas.isEmpty() || (filterHUTypes && ParseIdList(FType.SourceHUTypeIDList).isEmpty()))
        return candidates;
    TSqlParams params;
    const QString sql = BuildStockQuery(line, areas, filterHUTypes, params);
    RunSQL(*FStock, limit > 0 ? sql + QStringLiteral(" limit %1").arg(limit) : sql, params);
    const bool withExpiry = !FType.ExpiryField.isEmpty();
    const bool withFlow = sql.contains(QStringLiteral("ar.FLOWTHROUGHAREA"));
    for (; !FStock->Eof(); FStock->Next()) {
        TStockCandidate c;
        c.HULineID = FStock->FieldByName("HULINEID").AsInteger();
        c.HUID = FStock->FieldByName("HUID").AsInteger();
        c.ItemID = FStock->FieldByName("ITEMID").AsInteger();
        c.UnitQty = FStock->FieldByName("UNITQTY").AsInteger();
        c.HUTypeID = FStock->FieldByName("HUTYPEID").AsInteger();
        c.RouteID = FStock->FieldByName("ROUTEID").AsInteger();
        c.RouteTypeID = FStock->FieldByName("ROUTETYPEID").AsInteger();
        c.RouteAreaID = FStock->FieldByName("ROUTEAREAID").AsInteger();
        c.AreaID = FStock->FieldByName("AREAID").AsInteger();
        if (withExpiry)
            c.Expiry = FStock->FieldByName("EXPIRYVALUE").AsString().trimmed();
        c.UnitValue = FStock->FieldByName("ITEMATTVALUE").AsFloat();
        c.HULineCount = FStock->FieldByName("HULINECOUNT").AsInteger();
        c.HUItemCount = FStock->FieldByName("HUITEMCOUNT").AsInteger();
        c.ItemAtt1 = FStock->FieldByName("ITEMATT1").AsString();
        c.ItemAtt2 = FStock->FieldByName("ITEMATT2").AsString();
        c.FlowThrough = withFlow && FStock->FieldByName("FLOWTHROUGHAREA").AsInteger() == 1;
        candidates.push_back(c);
    }
    FStock->Close();
    return candidates;
}

TLineAllocation TCAllocateLine::AllocateLineFromStock(const TOrderLineToAllocate &line)
{
    TLineNeed need;
    need.Units = line.QtyNW;
    need.ByValue = FType.UseItemAttValue && line.ItemAttValueEnabled;
    need.Value = line.ItemAttValue;
    return Allocate(line, need);
}

TLineAllocation TCAllocateLine::AllocateLineScaled(const TOrderLineToAllocate &line, int share)
{
    TLineNeed need;
    need.Units = std::min(share, line.QtyNW);
    need.Scaled = true;
    TLineAllocation result = Allocate(line, need);
    result.AllocatedValue = 0;
    return result;
}

TLineAllocation TCAllocateLine::Allocate(const TOrderLineToAllocate &line, TLineNeed need)
{
    if (need.Units < 1)
        throw Exception(QStringLiteral("SYSERR774: Cannot allocate a zero (or less) ordered quantity"));
    RequireTransaction(FQuery, QStringLiteral("Allocating an order line"));
    FLineCountChange.clear();
    FRouted.clear();
    TLineAllocation result;
    const QDateTime now = Now();
    const bool overAllocate = FType.ItemAttValueOverAllocate;
    auto satisfied = [&] { return need.ByValue ? need.Value <= 0 : need.Units <= 0; };
    // Counts what was taken and sends it where it has to go.
    auto booked = [&](const TStockCandidate &c, int units, int status) {
        if (status == kPackedStatus) {
            result.Packed += units;
            if (!FType.ExpediteAreaID.isEmpty())
                RouteExpedite(c.HUID);
        } else if (status == kPickReadyStatus) {
            result.PickReady += units;
        } else {
            result.Allocated += units;
            RouteAllocated(c.HUID, need.Scaled);
        }
        const double value = need.Scaled ? 0.0 : c.UnitValue * units;
        result.AllocatedValue += value;
        need.Value -= value;
        need.Units -= units;
    };

    // Most lines are filled from the first few candidates: those are read first, the rest
    // only when they did not do.
    auto walk = [&](const QString &areaIDs, bool filterHUTypes, const std::function<void(const TStockCandidate &)> &visit) {
        std::set<int> seen;
        for (int limit : {kFirstCandidates, 0}) {
            const std::vector<TStockCandidate> candidates = ReadCandidates(line, areaIDs, filterHUTypes, limit);
            for (const TStockCandidate &c : candidates) {
                if (satisfied())
                    return;
                if (seen.insert(c.HULineID).second)
                    visit(c);
            }
            if (satisfied() || limit == 0 || int(candidates.size()) < limit)
                return;
        }
    };

    if (FType.FullHUFirst)
        walk(FType.FullHUSourceAreaIDList, false, [&](const TStockCandidate &c) {
            if (!FirstPassAccepts(c, FType, need, now))
                return;
            const int status = FirstPassStatus(c, FType);
            if (!TakeWhole(c, line, status, status == kPackedStatus))
                return;
            result.FullHUQty += c.UnitQty;
            result.FullHUCount += 1;
            booked(c, c.UnitQty, status);
        });
    if (!satisfied())
        walk(FType.SourceAreaIDList, true, [&](const TStockCandidate &c) {
            if (!SecondPassAccepts(c, FType, need, now))
                return;
            const std::optional<int> units = UnitsToTake(c, need, overAllocate);
            if (!units || *units < 1)
                return;
            int status = SecondPassStatus(c, FType);
            bool taken = false;
            if (*units < c.UnitQty) {
                taken = TakeSplit(c, line, *units, status);
            } else {
                const bool singleLine = c.HULineCount + FLineCountChange[c.HUID] == 1;
                const bool despatchUnit = FType.PackFullHUs && singleLine;
                if (despatchUnit)
                    status = kPackedStatus;
                taken = TakeWhole(c, line, status, despatchUnit);
            }
            if (taken)
                booked(c, *units, status);
        });
    return result;
}

TSqlParams TCAllocateLine::TakeParams(const TStockCandidate &c, const TOrderLineToAllocate &line, int status) const
{
    return {{QStringLiteral("ID"), c.HULineID},
            {QStringLiteral("QTY"), c.UnitQty},
            {QStringLiteral("PTL"), FType.PTLIntegration ? 1 : 0},
            {QStringLiteral("HUID"), c.HUID},
            {QStringLiteral("ITEMID"), c.ItemID},
            {QStringLiteral("OL"), line.OrderLineID},
            {QStringLiteral("TASKID"), FTaskID},
            {QStringLiteral("STATUS"), status}};
}

bool TCAllocateLine::TakeWhole(const TStockCandidate &c, const TOrderLineToAllocate &line, int status,
                               bool makeDespatchUnit)
{
    // c: the candidate, only while it is still what the search saw and nobody holds it;
    // m: a line of the same HU, item, order line, task and status that takes its units.
    const QString sql =
        QStringLiteral(
            "with c as (select HULINEID from HULINE where HULINEID = :ID and STATUSID = 1070 and UNITQTY = :QTY "
            "for update skip locked), %3"
            "m as (update HULINE h set UNITQTY = h.UNITQTY + :QTY, PTLINTALLOC = :PTL from c "
            "where h.HULINEID = (select x.HULINEID from hul x where x.ITEMID = :ITEMID "
            "and x.ORDERLINEID = :OL and x.TASKID = :TASKID and x.STATUSID = :STATUS and x.HULINEID <> :ID "
            "order by x.HULINEID limit 1) returning h.HULINEID), "
            "d as (delete from HULINE h using c where h.HULINEID = c.HULINEID and exists (select 1 from m) "
            "returning h.HULINEID), "
            "u as (update HULINE h set STATUSID = :STATUS, TASKID = :TASKID, ORDERLINEID = :OL, PTLINTALLOC = :PTL "
            "from c where h.HULINEID = c.HULINEID and not exists (select 1 from m) returning h.HULINEID)%1%2 "
            "select (select count(*) from c), (select count(*) from d)")
            .arg(makeDespatchUnit ? QStringLiteral(", t as (update HUHEADER set HUTYPEID = 4 where HUID = :HUID "
                                                   "and HUTYPEID <> 4 and exists (select 1 from c) returning HUID)")
                                  : QString(),
                 OpenedHUMarks(), HULinesOfHU());
    RunSQL(*FStock, sql, TakeParams(c, line, status));
    const bool taken = FStock->Fields(0).AsInteger() > 0;
    if (FStock->Fields(1).AsInteger() > 0)
        FLineCountChange[c.HUID] -= 1;
    FStock->Close();
    return taken;
}

bool TCAllocateLine::TakeSplit(const TStockCandidate &c, const TOrderLineToAllocate &line, int units, int status,
                               bool stampNow)
{
    const QString sql = QStringLiteral(
        "with c as (select HULINEID, CREATEDATE, CREATEUID from HULINE where HULINEID = :ID "
        "and STATUSID = 1070 and UNITQTY = :QTY for update skip locked), "
        "r as (update HULINE h set UNITQTY = h.UNITQTY - :TAKE%1 from c "
        "where h.HULINEID = c.HULINEID returning h.HULINEID)%2, "
        "%3m as (update HULINE h set UNITQTY = h.UNITQTY + :TAKE, PTLINTALLOC = :PTL "
        "where exists (select 1 from c) and h.HULINEID = (select x.HULINEID from hul x where "
        "x.ITEMID = :ITEMID and x.ORDERLINEID = :OL and x.TASKID = :TASKID and x.STATUSID = :STATUS "
        "order by x.HULINEID limit 1) returning h.HULINEID), "
        "i as (insert into HULINE (HULINEID, HUID, ITEMID, UNITQTY, ORDERLINEID, TASKID, CREATEDATE, CREATEUID, "
        "STATUSID, PTLINTALLOC) select nextval('gen_hulineid'), :HUID::int, :ITEMID::int, :TAKE::int, :OL::int, "
        ":TASKID::int, case when :STAMP::boolean then localtimestamp else c.CREATEDATE end, "
        "case when :STAMP::boolean then :UID::int else c.CREATEUID end, :STATUS::int, :PTL::smallint from c "
        "where not exists (select 1 from "
        "m) returning HULINEID) "
        "select (select count(*) from c), (select count(*) from i)")
        .arg(FType.PartialHUFirst ? QStringLiteral(", TASKID = :TASKID") : QString(), OpenedHUMarks(), HULinesOfHU());
    TSqlParams params = TakeParams(c, line, status);
    params.append({QStringLiteral("TAKE"), units});
    params.append({QStringLiteral("STAMP"), stampNow});
    params.append({QStringLiteral("UID"), FCore.User().FUID});
    RunSQL(*FStock, sql, params);
    const bool taken = FStock->Fields(0).AsInteger() > 0;
    if (taken)
        FLineCountChange[c.HUID] += FStock->Fields(1).AsInteger();
    FStock->Close();
    return taken;
}

void TCAllocateLine::RouteAllocated(int huID, bool always)
{
    if ((!always && FType.NoTargetRoute) || FRouted.count(huID))
        return;
    FRouted.insert(huID);
    TCHURouting routing(FCore, *FStock);
    if (FType.StageBeforePacking)
        routing.CalculateHURoute(*FSlotting, huID, kAllocationRouteType, true, false, false, false, FType.StagingAreaID,
                                 false, QString(), false);
    routing.CalculateHURoute(*FSlotting, huID, kAllocationRouteType, FType.TargetAreaOnly, FType.TargetDedicatedPU,
                             FType.TargetDedicatedBin, FType.TargetOpenBin, FType.TargetAreaIDList.join(u','),
                             FType.ExpediteFullHUs, FType.ExpediteAreaID, FType.StageBeforePacking);
}

void TCAllocateLine::RouteExpedite(int huID)
{
    if (FRouted.count(huID))
        return;
    FRouted.insert(huID);
    TCHURouting(FCore, *FStock)
        .CalculateHURoute(*FSlotting, huID, kAllocationRouteType, true, false, false, false, FType.ExpediteAreaID,
                          false, QString(), false);
}

QString TCAllocateLine::HULinesOfHU()
{
    // The lines of the candidate's HU, found by the HU alone: a plan kept for the run must
    // not walk the task's lines, which grow with every take.
    return QStringLiteral("hul as materialized (select HULINEID, ITEMID, ORDERLINEID, TASKID, STATUSID from HULINE "
                          "where HUID = :HUID), ");
}

QString TCAllocateLine::OpenedHUMarks() const
{
    // With PartialHUFirst the HU's other available lines carry the task, so the stock
    // order takes opened HUs first; another run's stock is left alone, not waited for.
    if (!FType.PartialHUFirst)
        return QString();
    return QStringLiteral(", mk as (update HULINE h set TASKID = :TASKID where h.HULINEID in (select x.HULINEID "
                          "from HULINE x join c on x.HULINEID <> c.HULINEID where x.HUID = :HUID and x.STATUSID = 1070 "
                          "order by x.HULINEID for update of x skip locked) returning h.HULINEID)");
}
