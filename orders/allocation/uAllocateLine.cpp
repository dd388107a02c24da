#include "orders/allocation/uAllocateLine.h"

#include "core/business/uCore.h"
#include "core/stock/uHURouting.h"
#include "core/stock/uSlotting.h"
#include "core/stock/uStockWrites.h"
#include "orders/allocation/uAllocateType.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <iterator>

namespace {

constexpr int kFirstCandidates = 16;

// The item columns a type may name; anything else never reaches the statement.
QString CheckedColumn(const QString &column, const char *pattern)
{
    if (!QRegularExpression(QLatin1String(pattern)).match(column).hasMatch())
        throw Exception(InvalidAllocateTypeText);
    return column;
}

// The columns of a search's result, found by name once for all its rows.
struct TCandidateFields {
    TCandidateFields(TPgQuery &q, bool withExpiry, bool withFlow)
        : HULineID(q.FieldByName("HULINEID")), HUID(q.FieldByName("HUID")), ItemID(q.FieldByName("ITEMID")),
          UnitQty(q.FieldByName("UNITQTY")), HUTypeID(q.FieldByName("HUTYPEID")), RouteID(q.FieldByName("ROUTEID")),
          RouteTypeID(q.FieldByName("ROUTETYPEID")), RouteAreaID(q.FieldByName("ROUTEAREAID")),
          AreaID(q.FieldByName("AREAID")), BinID(q.FieldByName("BINID")),
          Expiry(withExpiry ? &q.FieldByName("EXPIRYVALUE") : nullptr), UnitValue(q.FieldByName("ITEMATTVALUE")),
          HULineCount(q.FieldByName("HULINECOUNT")), HUItemCount(q.FieldByName("HUITEMCOUNT")),
          ItemAtt1(q.FieldByName("ITEMATT1")), ItemAtt2(q.FieldByName("ITEMATT2")),
          Flow(withFlow ? &q.FieldByName("FLOWTHROUGHAREA") : nullptr)
    {
    }
    TField &HULineID, &HUID, &ItemID, &UnitQty, &HUTypeID, &RouteID, &RouteTypeID, &RouteAreaID, &AreaID, &BinID;
    TField *Expiry;
    TField &UnitValue, &HULineCount, &HUItemCount, &ItemAtt1, &ItemAtt2;
    TField *Flow;
};

// The candidate of the search's current row.
TStockCandidate CandidateOf(const TCandidateFields &f)
{
    TStockCandidate c;
    c.HULineID = f.HULineID.AsInteger();
    c.HUID = f.HUID.AsInteger();
    c.ItemID = f.ItemID.AsInteger();
    c.UnitQty = f.UnitQty.AsInteger();
    c.HUTypeID = f.HUTypeID.AsInteger();
    c.RouteID = f.RouteID.AsInteger();
    c.RouteTypeID = f.RouteTypeID.AsInteger();
    c.RouteAreaID = f.RouteAreaID.AsInteger();
    c.AreaID = f.AreaID.AsInteger();
    c.BinID = f.BinID.AsInteger();
    c.Searched = true;
    if (f.Expiry)
        c.Expiry = f.Expiry->AsString().trimmed();
    c.UnitValue = f.UnitValue.AsFloat();
    c.HULineCount = f.HULineCount.AsInteger();
    c.HUItemCount = f.HUItemCount.AsInteger();
    c.ItemAtt1 = f.ItemAtt1.AsString();
    c.ItemAtt2 = f.ItemAtt2.AsString();
    c.FlowThrough = f.Flow && f.Flow->AsInteger() == 1;
    return c;
}

std::optional<int> OptionalInt(TField &f)
{
    return f.IsNull() ? std::nullopt : std::optional<int>(f.AsInteger());
}

// The keys of a stock order that kept candidates can follow: the task mark and the units
// (which the run changes) compared on the client, and columns the run leaves alone
// ranked by the server. Nothing for any other order.
constexpr const char *kFixedSortColumns[] = {"hh.hutypeid", "ar.areano", "hh.huexpirydate", "bn.binno",
                                             "hh.stackdate", "hh.createdate", "hh.huno", "hl.createdate",
                                             "it.itematt1", "it.itematt2", "it.itemattvalue1", "it.itemattvalue2",
                                             "it.itemattvalue3", "ar.flowthrougharea"};

template <class TTerm>
std::optional<std::vector<TTerm>> FollowableOrder(const QString &orderBy)
{
    static const QRegularExpression term(
        QStringLiteral("^([a-z]+\\.[a-z0-9_]+)(?:\\s+(asc|desc))?(?:\\s+nulls\\s+(first|last))?$"),
        QRegularExpression::CaseInsensitiveOption);
    std::vector<TTerm> terms;
    if (orderBy.trimmed().isEmpty())
        return terms;
    for (const QString &part : orderBy.split(u',')) {
        const QRegularExpressionMatch m = term.match(part.trimmed());
        if (!m.hasMatch())
            return std::nullopt;
        TTerm t;
        const QString column = m.captured(1).toLower();
        t.Desc = m.captured(2).compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0;
        t.NullsFirst = m.captured(3).isEmpty()
                           ? t.Desc
                           : m.captured(3).compare(QLatin1String("first"), Qt::CaseInsensitive) == 0;
        t.Text = part.trimmed();
        if (column == QLatin1String("hl.taskid"))
            t.Kind = TTerm::TaskID;
        else if (column == QLatin1String("hl.unitqty"))
            t.Kind = TTerm::UnitQty;
        else if (std::any_of(std::begin(kFixedSortColumns), std::end(kFixedSortColumns),
                             [&](const char *fixed) { return column == QLatin1String(fixed); }))
            t.Kind = TTerm::Rank;
        else
            return std::nullopt;
        terms.push_back(t);
    }
    return terms;
}

// Searches read into kept lists at once, and the candidates kept at most: beyond them
// searches read from the server again, so a run over a large stock holds no more.
constexpr size_t kKeptPerRead = 20;
constexpr size_t kMostKept = 200000;
// The candidates of a search read at first: most lines take from the first few, and the
// rest of a large stock is read only for a line that walks past them.
constexpr int kKeptFirst = 48;

// The HU's lines counted in one look each, for the rows of the named source.
QString LineCountsOfHU(const QString &source)
{
    return QStringLiteral("left join lateral (select count(*) as HULINECOUNT, count(distinct x.ITEMID) as HUITEMCOUNT "
                          "from HULINE x where x.HUID = %1.HUID) hc on true ")
        .arg(source);
}

// Compares two values of a key the way the server sorts them.
int CompareKey(const std::optional<int> &a, const std::optional<int> &b, bool desc, bool nullsFirst)
{
    if (!a || !b) {
        if (!a && !b)
            return 0;
        return !a == nullsFirst ? -1 : 1;
    }
    const int c = *a < *b ? -1 : (*a > *b ? 1 : 0);
    return desc ? -c : c;
}

} // namespace

TCAllocateLine::TCAllocateLine(TCore &core, TPgQuery &query, const TAllocateType &type, int taskID)
    : FCore(core), FQuery(query), FType(type), FTaskID(taskID),
      FStock(std::make_unique<TPgQuery>(query.Connection(), nullptr)),
      FSlotting(std::make_unique<TPgQuery>(query.Connection(), nullptr)),
      FStillThere(std::make_unique<TPgQuery>(query.Connection(), nullptr))
{
    FStock->SetServerPrepared(true);
    FSlotting->SetServerPrepared(true);
    FStillThere->SetServerPrepared(true);
    for (auto *takes : {&FTakeSplit[0], &FTakeSplit[1], &FTakeWhole[0], &FTakeWhole[1], &FTakeWhole[2], &FTakeWhole[3]}) {
        *takes = std::make_unique<TPgQuery>(query.Connection(), nullptr);
        (*takes)->SetServerPrepared(true);
    }
}

TCAllocateLine::~TCAllocateLine() = default;

QDateTime TCAllocateLine::Now() const
{
    return FNow.isValid() ? FNow : QDateTime::currentDateTime();
}

QString TCAllocateLine::BuildStockQuery(const TOrderLineToAllocate &line, const QList<int> &areaIDs, bool filterHUTypes,
                                        TSqlParams &params) const
{
    return StockQuery(line, areaIDs, filterHUTypes, params, QString(), {}, false);
}

QString TCAllocateLine::StockQuery(const TOrderLineToAllocate &line, const QList<int> &areaIDs, bool filterHUTypes,
                                   TSqlParams &params, const QString &extraColumns,
                                   const std::vector<std::pair<int, int>> &many, bool kept, int cap) const
{
    // Only the first cap candidates of each search: the HUs' lines are then counted for
    // those alone.
    const bool capped = kept && cap > 0;
    params.clear();
    // The route is looked up only for a routed HU: the plan is kept for the whole run and
    // may scan the route table, which the run itself fills, once per candidate.
    QString columns = QStringLiteral(
        "select hl.HULINEID, hl.HUID, hl.ITEMID, hl.UNITQTY, hl.CREATEDATE, hl.CREATEUID, hh.HUTYPEID, hh.ROUTEID, "
        "hh.BINID, bn.AREAID, case when hh.ROUTEID is not null then (select r.ROUTETYPEID from HUROUTE r "
        "where r.ROUTEID = hh.ROUTEID) end as ROUTETYPEID, case when hh.ROUTEID is not null then "
        "(select r.AREAID from HUROUTE r where r.ROUTEID = hh.ROUTEID) end as ROUTEAREAID, it.ITEMATT1, it.ITEMATT2, "
        "it.ITEMATT3")
        // Every candidate read: the HU's lines counted in one look each (the capped read
        // counts them outside, for the rows it keeps). Only the first few: counted after
        // the sort, for those alone.
        + (capped ? QString()
           : kept ? QStringLiteral(", hc.HULINECOUNT, hc.HUITEMCOUNT")
                  : QStringLiteral(", (select count(*) from HULINE x where x.HUID = hl.HUID) as HULINECOUNT, "
                                   "(select count(distinct x.ITEMID) from HULINE x where x.HUID = hl.HUID) as "
                                   "HUITEMCOUNT"));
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
    columns += extraColumns;
    // HULINEID last: equal keys come in one order, here and in the server routine alike.
    const QString stockOrder = (FType.StockOrderBy.isEmpty() ? QString() : FType.StockOrderBy + QStringLiteral(", "))
                               + QStringLiteral("hl.HULINEID");
    const QString search =
        FType.IgnoreCustomer ? QStringLiteral("it.PRODUCTID") : QStringLiteral("it.PRODUCTID, it.CUSTOMERID");
    // Numbered within each search in the stock order: the first cap are kept.
    if (capped)
        columns += QStringLiteral(", row_number() over (partition by %1 order by %2) as KEPTROW").arg(search, stockOrder);
    QString sql = columns
                  + QStringLiteral(" from ITEMS it left join HULINE hl on hl.ITEMID = it.ITEMID "
                                   "left join HUHEADER hh on hh.HUID = hl.HUID "
                                   "left join BINS bn on bn.BINID = hh.BINID ")
                  + (kept && !capped ? LineCountsOfHU(QStringLiteral("hl")) : QString())
                  + (withArea ? QStringLiteral("left join AREAS ar on ar.AREAID = bn.AREAID ") : QString())
                  // The open route is looked up per candidate by its key: a kept plan joined
                  // to the whole route table would scan every route the run adds.
                  + QStringLiteral("where hl.STATUSID = 1070 and hh.STATUSID = 1053 "
                                   "and bn.AREAID = any(:AREAS::int[]) ");
    // Many searches at once: their products (and customers), each one's rows together.
    QList<int> products, customers;
    for (const auto &[product, customer] : many) {
        products << product;
        customers << customer;
    }
    if (many.empty()) {
        sql += QStringLiteral("and it.PRODUCTID = :PRODUCTID");
        params.append({"PRODUCTID", line.ProductID});
    } else if (FType.IgnoreCustomer) {
        sql += QStringLiteral("and it.PRODUCTID = any(:PRODUCTS::int[])");
    } else {
        sql += QStringLiteral("and (it.PRODUCTID, it.CUSTOMERID) in (select * from unnest(:PRODUCTS::int[], "
                              ":CUSTOMERS::int[]))");
        params.append({"CUSTOMERS", IdArrayText(customers)});
    }
    if (!many.empty())
        params.append({"PRODUCTS", IdArrayText(products)});
    params.append({"AREAS", IdArrayText(areaIDs)});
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
        params.append({"HUTYPES", IdArrayText(ParseIdList(FType.SourceHUTypeIDList))});
    }
    if (!FType.IgnoreCustomer && many.empty()) {
        sql += QStringLiteral(" and it.CUSTOMERID = :CUSTOMERID");
        params.append({"CUSTOMERID", line.CustomerID});
    }
    // The capped lists come in the stock order of each search, their lines counted outside.
    if (capped)
        return QStringLiteral("select k.*, hc.HULINECOUNT, hc.HUITEMCOUNT from (") + sql + QStringLiteral(") k ")
               + LineCountsOfHU(QStringLiteral("k")) + QStringLiteral("where k.KEPTROW <= %1 Order by ").arg(cap)
               + (FType.IgnoreCustomer ? QStringLiteral("k.KEPTPRODUCTID") : QStringLiteral("k.KEPTPRODUCTID, k.KEPTCUSTOMERID"))
               + QStringLiteral(", k.KEPTROW");
    sql += QStringLiteral(" Order by ") + (many.empty() ? QString() : search + QStringLiteral(", ")) + stockOrder;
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
    if (!FStock->Eof()) {
        const TCandidateFields fields(*FStock, withExpiry, withFlow);
        candidates.reserve(size_t(FStock->RecordCount()));
        for (; !FStock->Eof(); FStock->Next())
            candidates.push_back(CandidateOf(fields));
    }
    FStock->Close();
    return candidates;
}

void TCAllocateLine::KeepCandidates(bool on)
{
    ForgetKept();
    FKeep = on;
    FSortTerms = on ? FollowableOrder<TSortTerm>(FType.StockOrderBy) : std::nullopt;
}

void TCAllocateLine::ForgetKept()
{
    FKeptCount = 0;
    FKept.clear();
    FKeptInPart.clear();
    FKeptByHU.clear();
    FLinkedHUs.clear();
}

std::map<TCAllocateLine::TKeptKey, TCAllocateLine::TKeptList>::iterator
TCAllocateLine::ForgetKeptList(std::map<TKeptKey, TKeptList>::iterator list)
{
    for (const TKeptEntry &e : list->second) {
        const auto lists = FKeptByHU.find(e.HUID);
        if (lists == FKeptByHU.end())
            continue;
        std::erase(lists->second, &list->second);
        if (lists->second.empty())
            FKeptByHU.erase(lists);
    }
    FKeptCount -= std::min(FKeptCount, list->second.size());
    FKeptInPart.erase(list->first);
    return FKept.erase(list);
}

void TCAllocateLine::ForgetKeptProduct(int productID)
{
    for (auto it = FKept.begin(); it != FKept.end();)
        it = it->first.Product == productID ? ForgetKeptList(it) : std::next(it);
}

void TCAllocateLine::ForgetPartsMissing(int huID, const QList<int> &marked)
{
    // A marked line moves up the stock order (it now carries the task). A list kept in
    // part may hold it beyond its first candidates, where it is not kept: the lists of
    // its product are read again, and of every product when the line is in no list.
    if (FKeptInPart.empty() || marked.isEmpty()
        || !std::any_of(FSortTerms->begin(), FSortTerms->end(),
                        [](const TSortTerm &t) { return t.Kind == TSortTerm::TaskID; }))
        return;
    const std::set<int> wanted(marked.begin(), marked.end());
    std::set<int> found, products;
    const auto lists = FKeptByHU.find(huID);
    if (lists != FKeptByHU.end())
        for (const auto &[key, kept] : FKept) {
            if (std::find(lists->second.begin(), lists->second.end(), &kept) == lists->second.end())
                continue;
            for (const TKeptEntry &e : kept)
                if (wanted.count(e.K->C.HULineID)) {
                    found.insert(e.K->C.HULineID);
                    products.insert(key.Product);
                }
        }
    const bool everyProduct = found.size() < wanted.size();
    for (auto it = FKept.begin(); it != FKept.end();)
        it = FKeptInPart.count(it->first) && (everyProduct || products.count(it->first.Product)) ? ForgetKeptList(it)
                                                                                                 : std::next(it);
}

bool TCAllocateLine::KeptBefore(const TKeptCandidate &a, const TKeptCandidate &b) const
{
    for (size_t i = 0; i < FSortTerms->size(); ++i) {
        const TSortTerm &t = (*FSortTerms)[i];
        int c = 0;
        if (t.Kind == TSortTerm::TaskID)
            c = CompareKey(a.TaskID, b.TaskID, t.Desc, t.NullsFirst);
        else if (t.Kind == TSortTerm::UnitQty)
            c = CompareKey(a.UnitQty, b.UnitQty, t.Desc, t.NullsFirst);
        else
            c = a.Ranks[i] < b.Ranks[i] ? -1 : (a.Ranks[i] > b.Ranks[i] ? 1 : 0);
        if (c != 0)
            return c < 0;
    }
    return a.C.HULineID < b.C.HULineID;
}

QString TCAllocateLine::KeptColumns() const
{
    QString extra = QStringLiteral(", hl.TASKID as KEPTTASKID, it.PRODUCTID as KEPTPRODUCTID, "
                                   "it.CUSTOMERID as KEPTCUSTOMERID");
    for (size_t i = 0; i < FSortTerms->size(); ++i)
        if ((*FSortTerms)[i].Kind == TSortTerm::Rank)
            extra += QStringLiteral(", dense_rank() over (order by %1) as KEPTRANK%2")
                         .arg((*FSortTerms)[i].Text)
                         .arg(i);
    return extra;
}

TCAllocateLine::TKeptKey TCAllocateLine::KeptKey(const TOrderLineToAllocate &line, const QString &areaIDs,
                                                 bool filterHUTypes) const
{
    // The statement follows from these values and the type.
    TKeptKey key{areaIDs, filterHUTypes, line.ProductID, FType.IgnoreCustomer ? 0 : line.CustomerID, QString()};
    for (int i = 0; i < 3; ++i)
        if (line.ItemAttEnabled[i])
            key.Atts += line.ItemAtt[i].isNull() ? QStringLiteral("\n-")
                                                 : QStringLiteral("\n=") + line.ItemAtt[i].toString();
    return key;
}

std::map<std::pair<int, int>, TCAllocateLine::TKeptList> TCAllocateLine::ReadKept(const QString &sql,
                                                                                  const TSqlParams &params)
{
    RunSQL(*FStock, sql, params);
    const bool withExpiry = !FType.ExpiryField.isEmpty();
    const bool withFlow = sql.contains(QStringLiteral("ar.FLOWTHROUGHAREA"));
    std::map<std::pair<int, int>, TKeptList> lists;
    if (FStock->Eof()) {
        FStock->Close();
        return lists;
    }
    const TCandidateFields fields(*FStock, withExpiry, withFlow);
    TField &taskID = FStock->FieldByName("KEPTTASKID");
    TField &unitQty = FStock->FieldByName("UNITQTY");
    std::vector<TField *> ranks(FSortTerms->size(), nullptr);
    for (size_t i = 0; i < FSortTerms->size(); ++i)
        if ((*FSortTerms)[i].Kind == TSortTerm::Rank)
            ranks[i] = &FStock->FieldByName(QStringLiteral("KEPTRANK%1").arg(i));
    TField *customerID = FType.IgnoreCustomer ? nullptr : &FStock->FieldByName("KEPTCUSTOMERID");
    TField &productID = FStock->FieldByName("KEPTPRODUCTID");
    for (; !FStock->Eof(); FStock->Next()) {
        auto k = std::make_unique<TKeptCandidate>();
        k->C = CandidateOf(fields);
        k->TaskID = OptionalInt(taskID);
        k->UnitQty = OptionalInt(unitQty);
        k->Ranks.assign(FSortTerms->size(), 0);
        for (size_t i = 0; i < ranks.size(); ++i)
            if (ranks[i])
                k->Ranks[i] = ranks[i]->AsInteger();
        const int customer = customerID ? customerID->AsInteger() : 0;
        const int huID = k->C.HUID;
        lists[{productID.AsInteger(), customer}].push_back({huID, std::move(k)});
    }
    FStock->Close();
    return lists;
}

bool TCAllocateLine::Keep(const TKeptKey &key, TKeptList list, bool whole)
{
    // The lists are kept in order here: that order must be the server's. If it is not,
    // every search reads from the server again.
    for (size_t i = 1; i < list.size(); ++i)
        if (!KeptBefore(*list[i - 1].K, *list[i].K)) {
            ForgetKept();
            FSortTerms.reset();
            return false;
        }
    FKeptCount += list.size();
    if (whole)
        FKeptInPart.erase(key);
    else
        FKeptInPart.insert(key);
    TKeptList &kept = FKept[key];
    kept = std::move(list);
    for (const TKeptEntry &e : kept) {
        std::vector<TKeptList *> &lists = FKeptByHU[e.HUID];
        if (std::find(lists.begin(), lists.end(), &kept) == lists.end())
            lists.push_back(&kept);
    }
    return true;
}

void TCAllocateLine::KeepCandidatesOf(const QList<TOrderLineToAllocate> &lines)
{
    if (!FKeep || !FSortTerms)
        return;
    const QList<int> areas = ParseIdList(FType.SourceAreaIDList);
    if (areas.isEmpty() || ParseIdList(FType.SourceHUTypeIDList).isEmpty())
        return;
    // The unit pass's searches of lines without item attributes, a score at a time.
    std::set<std::pair<int, int>> wanted;
    for (const TOrderLineToAllocate &line : lines) {
        if (line.ItemAttEnabled[0] || line.ItemAttEnabled[1] || line.ItemAttEnabled[2])
            continue;
        const TKeptKey key = KeptKey(line, FType.SourceAreaIDList, true);
        if (!FKept.count(key))
            wanted.insert({key.Product, key.Customer});
    }
    const QString extra = KeptColumns();
    std::vector<std::pair<int, int>> chunk;
    auto read = [&] {
        if (chunk.empty())
            return true;
        TSqlParams params;
        std::map<std::pair<int, int>, TKeptList> lists =
            ReadKept(StockQuery(TOrderLineToAllocate(), areas, true, params, extra, chunk, true, kKeptFirst), params);
        for (const auto &[product, customer] : chunk) {
            TOrderLineToAllocate line;
            line.ProductID = product;
            line.CustomerID = customer;
            TKeptList &list = lists[{product, customer}];
            const bool whole = list.size() < size_t(kKeptFirst);
            if (!Keep(KeptKey(line, FType.SourceAreaIDList, true), std::move(list), whole))
                return false;
        }
        chunk.clear();
        return true;
    };
    for (const std::pair<int, int> &w : wanted) {
        chunk.push_back(w);
        if (chunk.size() == kKeptPerRead && (!read() || FKeptCount >= kMostKept))
            return;
    }
    read();
}

std::vector<TStockCandidate> TCAllocateLine::Candidates(const TOrderLineToAllocate &line, const QString &areaIDs,
                                                        bool filterHUTypes, int limit)
{
    if (!FKeep || !FSortTerms)
        return ReadCandidates(line, areaIDs, filterHUTypes, limit);
    const QList<int> areas = ParseIdList(areaIDs);
    if (areas.isEmpty() || (filterHUTypes && ParseIdList(FType.SourceHUTypeIDList).isEmpty()))
        return {};
    const TKeptKey key = KeptKey(line, areaIDs, filterHUTypes);
    auto found = FKept.find(key);
    // A list kept in part serves only as far as it reaches; past that it is read whole.
    if (found != FKept.end() && FKeptInPart.count(key) && (limit <= 0 || found->second.size() < size_t(limit))) {
        ForgetKeptList(found);
        found = FKept.end();
    }
    if (found == FKept.end() && FKeptCount >= kMostKept)
        return ReadCandidates(line, areaIDs, filterHUTypes, limit);
    if (found == FKept.end()) {
        // A line that asks for its first few reads the first of them only.
        const int cap = limit > 0 && limit <= kKeptFirst ? kKeptFirst : 0;
        TSqlParams params;
        const QString sql = StockQuery(line, areas, filterHUTypes, params, KeptColumns(), {}, true, cap);
        std::map<std::pair<int, int>, TKeptList> lists = ReadKept(sql, params);
        TKeptList list;
        if (!lists.empty())
            list = std::move(lists.begin()->second);
        const bool whole = cap == 0 || list.size() < size_t(cap);
        std::vector<TStockCandidate> read;
        for (const TKeptEntry &e : list)
            if (limit <= 0 || int(read.size()) < limit)
                read.push_back(e.K->C);
        if (!Keep(key, std::move(list), whole))
            return read;
        found = FKept.find(key);
    }
    std::vector<TStockCandidate> candidates;
    candidates.reserve(limit > 0 ? std::min<size_t>(size_t(limit), found->second.size()) : found->second.size());
    for (const TKeptEntry &e : found->second) {
        if (limit > 0 && int(candidates.size()) >= limit)
            break;
        candidates.push_back(e.K->C);
    }
    return candidates;
}

void TCAllocateLine::FollowHU(int huID, const std::function<bool(TKeptCandidate &)> &change)
{
    const auto lists = FKeptByHU.find(huID);
    if (lists == FKeptByHU.end())
        return;
    const auto before = [this](const TKeptEntry &a, const TKeptEntry &b) { return KeptBefore(*a.K, *b.K); };
    for (TKeptList *list : lists->second) {
        // The HU's candidates come out, changed (change returns false for one that is no
        // longer available stock), and go back in at their place.
        TKeptList changed;
        auto kept = list->begin();
        for (auto it = list->begin(); it != list->end(); ++it) {
            if (it->HUID == huID) {
                if (change(*it->K))
                    changed.push_back(std::move(*it));
                continue;
            }
            if (kept != it)
                *kept = std::move(*it);
            ++kept;
        }
        list->erase(kept, list->end());
        for (auto &k : changed)
            list->insert(std::upper_bound(list->begin(), list->end(), k, before), std::move(k));
    }
}

void TCAllocateLine::FollowTake(const TStockCandidate &c, int units, int linesAdded, const QString &marked)
{
    if (!FKeep)
        return;
    QString ids = marked;
    ids.remove(u'{').remove(u'}');
    const QList<int> markedIDs = ParseIdList(ids);
    ForgetPartsMissing(c.HUID, markedIDs);
    FollowHU(c.HUID, [&](TKeptCandidate &k) {
        if (k.C.HULineID == c.HULineID) {
            if (units >= k.C.UnitQty)
                return false;
            k.C.UnitQty -= units;
            k.UnitQty = k.C.UnitQty;
            if (FType.PartialHUFirst)
                k.TaskID = FTaskID;
        } else if (markedIDs.contains(k.C.HULineID)) {
            k.TaskID = FTaskID;
        }
        k.C.HULineCount += linesAdded;
        return true;
    });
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
    // only when they did not do. A take that finds its stock changed searches again, past
    // the candidates this line could not take.
    auto walk = [&](const QString &areaIDs, bool filterHUTypes,
                    const std::function<TTakeOutcome(const TStockCandidate &)> &visit) {
        std::set<int> passedOver;
        for (bool again = true; again;) {
            again = false;
            std::set<int> seen;
            for (int limit : {kFirstCandidates, 0}) {
                const std::vector<TStockCandidate> candidates = Candidates(line, areaIDs, filterHUTypes, limit);
                // The line counts read are the HUs' as they are now.
                FLineCountChange.clear();
                for (const TStockCandidate &c : candidates) {
                    if (satisfied())
                        return;
                    if (passedOver.count(c.HULineID) || !seen.insert(c.HULineID).second)
                        continue;
                    const TTakeOutcome outcome = visit(c);
                    if (outcome == TTakeOutcome::Taken || outcome == TTakeOutcome::Left)
                        continue;
                    passedOver.insert(c.HULineID);
                    if (outcome == TTakeOutcome::Gone) {
                        again = true;
                        break;
                    }
                }
                if (again || satisfied() || limit == 0 || int(candidates.size()) < limit)
                    break;
            }
        }
    };

    if (FType.FullHUFirst)
        walk(FType.FullHUSourceAreaIDList, false, [&](const TStockCandidate &c) {
            if (!FirstPassAccepts(c, FType, need, now))
                return TTakeOutcome::Left;
            const int status = FirstPassStatus(c, FType);
            const TTakeOutcome outcome = Whole(c, line, status, status == kPackedStatus);
            if (outcome != TTakeOutcome::Taken)
                return outcome;
            result.FullHUQty += c.UnitQty;
            result.FullHUCount += 1;
            booked(c, c.UnitQty, status);
            return outcome;
        });
    if (!satisfied())
        walk(FType.SourceAreaIDList, true, [&](const TStockCandidate &c) {
            if (!SecondPassAccepts(c, FType, need, now))
                return TTakeOutcome::Left;
            const std::optional<int> units = UnitsToTake(c, need, overAllocate);
            if (!units || *units < 1)
                return TTakeOutcome::Left;
            int status = SecondPassStatus(c, FType);
            TTakeOutcome outcome;
            if (*units < c.UnitQty) {
                outcome = Split(c, line, *units, status, false);
            } else {
                const bool singleLine = c.HULineCount + FLineCountChange[c.HUID] == 1;
                const bool despatchUnit = FType.PackFullHUs && singleLine;
                if (despatchUnit)
                    status = kPackedStatus;
                outcome = Whole(c, line, status, despatchUnit);
            }
            if (outcome == TTakeOutcome::Taken)
                booked(c, *units, status);
            return outcome;
        });
    return result;
}

TSqlParams TCAllocateLine::TakeParams(const TStockCandidate &c, const TOrderLineToAllocate &line, int status) const
{
    TSqlParams params = QualifyParams(c);
    params.append({{"PTL", FType.PTLIntegration ? 1 : 0},
                   {"OL", line.OrderLineID},
                   {"TASKID", FTaskID},
                   {"STATUS", status}});
    return params;
}

TSqlParams TCAllocateLine::QualifyParams(const TStockCandidate &c) const
{
    TSqlParams params{{"ID", c.HULineID}, {"QTY", c.UnitQty}, {"HUID", c.HUID}, {"ITEMID", c.ItemID}};
    if (c.Searched) {
        params.append({"HUTYPE", c.HUTypeID});
        params.append({"BIN", c.BinID});
        params.append({"AREA", c.AreaID});
        if (!FType.ExpiryField.isEmpty())
            params.append({"EXPIRY", c.Expiry});
    }
    return params;
}

QString TCAllocateLine::StillQualifies(const TStockCandidate &c) const
{
    // Everything the search asked of the stock line, its HU, bin, area and item, as the
    // search saw it: a kept candidate is only a guess of the stock.
    QString sql = QStringLiteral("hl.HULINEID = :ID and hl.STATUSID = 1070 and hl.UNITQTY = :QTY and hl.HUID = :HUID "
                                 "and hl.ITEMID = :ITEMID");
    if (!c.Searched)
        return sql;
    const bool expiry = !FType.ExpiryField.isEmpty();
    return sql
           + QStringLiteral(" and exists (select 1 from HUHEADER hh join BINS bn on bn.BINID = hh.BINID%1 "
                            "where hh.HUID = hl.HUID and hh.STATUSID = 1053 and hh.HUTYPEID = :HUTYPE "
                            "and hh.BINID = :BIN and bn.AREAID = :AREA%2)")
                 .arg(expiry ? QStringLiteral(" join ITEMS it on it.ITEMID = hl.ITEMID") : QString(),
                      expiry ? QStringLiteral(" and coalesce(trim(it.%1), '') = :EXPIRY")
                                   .arg(CheckedColumn(FType.ExpiryField, "^ItemAtt[1-5]$"))
                             : QString());
}

TCAllocateLine::TTakeOutcome TCAllocateLine::NotTaken(const TStockCandidate &c)
{
    // Asked apart, as takes are seldom refused: the take's own plan stays small.
    RunSQL(*FStillThere, QStringLiteral("select exists (select 1 from HULINE hl where %1)").arg(StillQualifies(c)),
           QualifyParams(c));
    const bool held = FStillThere->Fields(0).AsBoolean();
    FStillThere->Close();
    return held ? TTakeOutcome::Held : TTakeOutcome::Gone;
}

bool TCAllocateLine::MayJoin(int huID, int orderLineID)
{
    if (!FTaskHadLines)
        FTaskHadLines = SelectInt(*FStillThere,
                                  QStringLiteral("select count(*) from (select 1 from HULINE where TASKID = :T and "
                                                 "STATUSID <> 1070 limit 1) x"),
                                  {{QStringLiteral("T"), FTaskID}})
                        > 0;
    return *FTaskHadLines || FTakenInto.count({huID, orderLineID}) > 0;
}

bool TCAllocateLine::TakeWhole(const TStockCandidate &c, const TOrderLineToAllocate &line, int status,
                               bool makeDespatchUnit)
{
    return Whole(c, line, status, makeDespatchUnit) == TTakeOutcome::Taken;
}

bool TCAllocateLine::TakeSplit(const TStockCandidate &c, const TOrderLineToAllocate &line, int units, int status,
                               bool stampNow)
{
    return Split(c, line, units, status, stampNow) == TTakeOutcome::Taken;
}

TCAllocateLine::TTakeOutcome TCAllocateLine::Whole(const TStockCandidate &c, const TOrderLineToAllocate &line,
                                                   int status, bool makeDespatchUnit)
{
    // The statement's parts in the order they run. c: the candidate, only while it is still
    // what the search saw and nobody holds it; m (only in an HU the order line took stock
    // into before): a line of the same HU, item, order line, task and status that takes
    // its units, and d drops the candidate's line then; else u gives the candidate's line
    // to the order line.
    const QString candidate = QStringLiteral("with c as (select hl.HULINEID from HULINE hl where ") + StillQualifies(c)
                              + QStringLiteral(" for update of hl skip locked), ");
    const QString joinLine = QStringLiteral(
        "m as (update HULINE h set UNITQTY = h.UNITQTY + :QTY, PTLINTALLOC = :PTL from c "
        "where h.HULINEID = (select x.HULINEID from hul x where x.ITEMID = :ITEMID "
        "and x.ORDERLINEID = :OL and x.TASKID = :TASKID and x.STATUSID = :STATUS and x.HULINEID <> :ID "
        "order by x.HULINEID limit 1) returning h.HULINEID), ");
    const QString dropJoined = QStringLiteral("d as (delete from HULINE h using c where h.HULINEID = c.HULINEID "
                                              "and exists (select 1 from m) returning h.HULINEID), ");
    const bool mayJoin = MayJoin(c.HUID, line.OrderLineID);
    const QString takeLine =
        QStringLiteral("u as (update HULINE h set STATUSID = :STATUS, TASKID = :TASKID, ORDERLINEID = :OL, "
                       "PTLINTALLOC = :PTL from c where h.HULINEID = c.HULINEID")
        + (mayJoin ? QStringLiteral(" and not exists (select 1 from m)") : QString())
        + QStringLiteral(" returning h.HULINEID)");
    const QString despatchUnit = makeDespatchUnit
                                     ? QStringLiteral(", t as (update HUHEADER set HUTYPEID = 4 where HUID = :HUID "
                                                      "and HUTYPEID <> 4 and exists (select 1 from c) returning HUID)")
                                     : QString();
    const QString result = QStringLiteral(" select (select count(*) from c), ")
                           + (mayJoin ? QStringLiteral("(select count(*) from d), ") : QStringLiteral("0, "))
                           + MarkedLines();
    const QString sql = candidate + (mayJoin ? HULinesOfHU() + joinLine + dropJoined : QString()) + takeLine
                        + despatchUnit + OpenedHUMarks() + result;
    TPgQuery &q = *FTakeWhole[(makeDespatchUnit ? 1 : 0) + (mayJoin ? 2 : 0)];
    RunSQL(q, sql, TakeParams(c, line, status));
    const bool taken = q.Fields(0).AsInteger() > 0;
    const int deleted = q.Fields(1).AsInteger();
    if (deleted > 0)
        FLineCountChange[c.HUID] -= 1;
    const QString marked = q.Fields(2).AsString();
    q.Close();
    if (taken)
        FTakenInto.insert({c.HUID, line.OrderLineID});
    const TTakeOutcome outcome = taken ? TTakeOutcome::Taken : NotTaken(c);
    if (makeDespatchUnit && taken)
        ForgetKept();
    else if (taken)
        FollowTake(c, c.UnitQty, -deleted, marked);
    else if (outcome == TTakeOutcome::Gone)
        ForgetKeptProduct(line.ProductID);
    return outcome;
}

TCAllocateLine::TTakeOutcome TCAllocateLine::Split(const TStockCandidate &c, const TOrderLineToAllocate &line,
                                                   int units, int status, bool stampNow)
{
    // The statement's parts in the order they run. c: the candidate, as in Whole; r takes
    // the units off it; m (only in an HU the order line took stock into before): a line
    // of the same HU, item, order line, task and status that takes them, else i inserts a
    // line of its own for them.
    const QString candidate =
        QStringLiteral("with c as (select hl.HULINEID, hl.CREATEDATE, hl.CREATEUID from HULINE hl where ")
        + StillQualifies(c) + QStringLiteral(" for update of hl skip locked), ");
    const QString reduce = QStringLiteral("r as (update HULINE h set UNITQTY = h.UNITQTY - :TAKE")
                           + (FType.PartialHUFirst ? QStringLiteral(", TASKID = :TASKID") : QString())
                           + QStringLiteral(" from c where h.HULINEID = c.HULINEID returning h.HULINEID)");
    const QString joinLine = QStringLiteral(
        "m as (update HULINE h set UNITQTY = h.UNITQTY + :TAKE, PTLINTALLOC = :PTL "
        "where exists (select 1 from c) and h.HULINEID = (select x.HULINEID from hul x where "
        "x.ITEMID = :ITEMID and x.ORDERLINEID = :OL and x.TASKID = :TASKID and x.STATUSID = :STATUS "
        "order by x.HULINEID limit 1) returning h.HULINEID), ");
    const bool mayJoin = MayJoin(c.HUID, line.OrderLineID);
    const QString newLine =
        QStringLiteral(
            "i as (insert into HULINE (HULINEID, HUID, ITEMID, UNITQTY, ORDERLINEID, TASKID, CREATEDATE, CREATEUID, "
            "STATUSID, PTLINTALLOC) select nextval('gen_hulineid'), :HUID::int, :ITEMID::int, :TAKE::int, :OL::int, "
            ":TASKID::int, case when :STAMP::boolean then localtimestamp else c.CREATEDATE end, "
            "case when :STAMP::boolean then :UID::int else c.CREATEUID end, :STATUS::int, :PTL::smallint from c")
        + (mayJoin ? QStringLiteral(" where not exists (select 1 from m)") : QString())
        + QStringLiteral(" returning HULINEID)");
    const QString result =
        QStringLiteral(" select (select count(*) from c), (select count(*) from i), ") + MarkedLines();
    const QString sql = candidate + reduce + OpenedHUMarks() + QStringLiteral(", ")
                        + (mayJoin ? HULinesOfHU() + joinLine : QString()) + newLine + result;
    TSqlParams params = TakeParams(c, line, status);
    params.append({"TAKE", units});
    params.append({"STAMP", stampNow});
    params.append({"UID", FCore.User().FUID});
    TPgQuery &q = *FTakeSplit[mayJoin ? 1 : 0];
    RunSQL(q, sql, params);
    const bool taken = q.Fields(0).AsInteger() > 0;
    const int inserted = q.Fields(1).AsInteger();
    if (taken)
        FLineCountChange[c.HUID] += inserted;
    const QString marked = q.Fields(2).AsString();
    q.Close();
    if (taken)
        FTakenInto.insert({c.HUID, line.OrderLineID});
    const TTakeOutcome outcome = taken ? TTakeOutcome::Taken : NotTaken(c);
    if (taken)
        FollowTake(c, units, inserted, marked);
    else if (outcome == TTakeOutcome::Gone)
        ForgetKeptProduct(line.ProductID);
    return outcome;
}

void TCAllocateLine::RouteAllocated(int huID, bool always)
{
    if ((!always && FType.NoTargetRoute) || FRouted.count(huID))
        return;
    FRouted.insert(huID);
    // A unit this transaction routed keeps its route: the calculation would leave it.
    if (!FType.StageBeforePacking && FLinkedHUs.count(huID))
        return;
    TCHURouting routing(FCore, *FStock);
    if (FType.StageBeforePacking)
        Route(huID, [&] {
            routing.CalculateHURoute(*FSlotting, huID, kAllocationRouteType, true, false, false, false,
                                     FType.StagingAreaID, false, QString(), false);
            return routing.LinkedRoute();
        });
    Route(huID, [&] {
        routing.CalculateHURoute(*FSlotting, huID, kAllocationRouteType, FType.TargetAreaOnly, FType.TargetDedicatedPU,
                                 FType.TargetDedicatedBin, FType.TargetOpenBin, FType.TargetAreaIDList.join(u','),
                                 FType.ExpediteFullHUs, FType.ExpediteAreaID, FType.StageBeforePacking);
        return routing.LinkedRoute();
    });
}

void TCAllocateLine::Route(int huID, const std::function<std::optional<THURouteLink>()> &calculate)
{
    std::optional<THURouteLink> route;
    try {
        route = calculate();
    } catch (const ERouteTaken &) {
        // Another workstation routed the unit since it was read: it keeps that route, and
        // the run carries on with it.
        RunSQL(*FStillThere,
               QStringLiteral("select h.ROUTEID, r.ROUTETYPEID, r.AREAID from HUHEADER h join HUROUTE r on r.ROUTEID = "
                              "h.ROUTEID where h.HUID = :H"),
               {{QStringLiteral("H"), huID}});
        if (!FStillThere->Eof())
            route = THURouteLink{FStillThere->Fields(0).AsInteger(), FStillThere->Fields(1).AsInteger(),
                                 FStillThere->Fields(2).AsInteger()};
        FStillThere->Close();
    }
    FollowRoute(huID, route);
}

void TCAllocateLine::RouteExpedite(int huID)
{
    if (FRouted.count(huID) || FLinkedHUs.count(huID))
        return;
    FRouted.insert(huID);
    TCHURouting routing(FCore, *FStock);
    Route(huID, [&] {
        routing.CalculateHURoute(*FSlotting, huID, kAllocationRouteType, true, false, false, false,
                                 FType.ExpediteAreaID, false, QString(), false);
        return routing.LinkedRoute();
    });
}

void TCAllocateLine::FollowRoute(int huID, const std::optional<THURouteLink> &route)
{
    if (!FKeep || !route)
        return;
    FLinkedHUs.insert(huID);
    FollowHU(huID, [&](TKeptCandidate &k) {
        k.C.RouteID = route->RouteID;
        k.C.RouteTypeID = route->RouteTypeID;
        k.C.RouteAreaID = route->AreaID;
        return true;
    });
}

QString TCAllocateLine::HULinesOfHU()
{
    // The lines of the candidate's HU, found by the HU alone: a plan kept for the run must
    // not walk the task's lines, which grow with every take.
    return QStringLiteral("hul as materialized (select HULINEID, ITEMID, ORDERLINEID, TASKID, STATUSID from HULINE "
                          "where HUID = :HUID), ");
}

QString TCAllocateLine::MarkedLines() const
{
    return FType.PartialHUFirst ? QStringLiteral("(select array_agg(HULINEID) from mk)")
                                : QStringLiteral("null::int[]");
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
