/*
 * Builds and runs one stock total: the units of HULINE summed by the chosen groupings, within the
 * filter. Build turns the filter values into conditions and the groupings into columns, and both
 * tell TBuilder which tables they read. TBuilder then writes just the joins needed, in the order
 * of TTable. Run puts the session's clients into the filter before building and executes the
 * statement on the shared query. ResultFields walks the same Groups table, so its names follow the
 * select list.
 */
#include "inventory/enquiry/uInventoryEnquiry.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "inventory/enquiry/uEnquiryConditions.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

namespace {

// The joinable tables, in the order their joins are written.
enum TTable { tItems, tCustomers, tClients, tProducts, tDepartments, tHUs, tBins, tAreas, tBuildings, tStatus,
              // tCount is no table; it gives the length of JoinTable and of the needed flags.
              tOrderLines, tOrders, tDeliveries, tCount };

// A row of JoinTable is found by its TTable value, so the rows must stand in the order of the
// enum. A table must also come after those it needs, because the joins are written in that order.
struct TJoin
{
    const char *text;
    std::initializer_list<TTable> needs; // tables the join's condition reads
};

// Every join but the status join is outer: a line whose status is unknown drops out.
const TJoin JoinTable[tCount] = {
    {" left join ITEMS i on i.ITEMID = hl.ITEMID", {}},
    {" left join CUSTOMERS cu on cu.CUSTOMERID = i.CUSTOMERID", {tItems}},
    {" left join CLIENTS cl on cl.CLIENTID = cu.CLIENTID", {tCustomers}},
    {" left join PRODUCTMASTER pm on pm.PRODUCTID = i.PRODUCTID", {tItems}},
    {" left join DEPARTMENTS d on d.DEPARTMENTNO = pm.DEPARTMENTNO", {tProducts}},
    {" left join HUHEADER h on h.HUID = hl.HUID", {}},
    {" left join BINS bn on bn.BINID = h.BINID", {tHUs}},
    {" left join AREAS a on a.AREAID = bn.AREAID", {tBins}},
    {" left join BUILDINGS b on b.BUILDINGID = a.BUILDINGID", {tAreas}},
    {" join STATUS s on s.STATUSID = hl.STATUSID", {}},
    {" left join ORDERLINE ol on ol.ORDERLINEID = hl.ORDERLINEID", {}},
    {" left join ORDERHEADER oh on oh.ORDERID = ol.ORDERID", {tOrderLines}},
    {" left join DELIVERYHEADER dh on dh.DELIVERYID = h.DELIVERYID", {tHUs}},
};

// The field name becomes the alias in the select and is what ResultFields reports.
struct TColumn
{
    const char *expression; // as selected and grouped
    const char *field;      // result field
};

// What one grouping adds. Its tables are those its expressions read; the tables they depend on in
// turn are added by TBuilder::Need.
struct TGroupDef
{
    std::initializer_list<TColumn> columns;
    std::initializer_list<TTable> tables;
};

// Goes with the product groupings and can split a group: a colour with products of both kinds
// gives two rows.
const TColumn CanExpire = {"pm.CANEXPIRE", "CANEXPIRE"};

// Indexed by the grouping enum, so a new grouping needs its row at the matching place. The
// department row reads pm.CANEXPIRE but names just tDepartments, which works because that join
// needs tProducts.
const TGroupDef Groups[igCount] = {
    {{{"cl.CLIENTDESC", "CLIENTDESC"}}, {tClients}},
    {{{"cu.CUSTOMERDESC", "CUSTOMERDESC"}}, {tCustomers}},
    {{{"i.ITEMATT1", "ITEMATT1"}}, {tItems}},
    {{{"i.ITEMATT2", "ITEMATT2"}}, {tItems}},
    {{{"i.ITEMATT3", "ITEMATT3"}}, {tItems}},
    {{{"i.ITEMATT4", "ITEMATT4"}}, {tItems}},
    {{{"i.ITEMATT5", "ITEMATT5"}}, {tItems}},
    {{{"i.ITEMATTVALUE1", "ITEMATTVALUE1"}}, {tItems}},
    {{{"i.ITEMATTVALUE2", "ITEMATTVALUE2"}}, {tItems}},
    {{{"i.ITEMATTVALUE3", "ITEMATTVALUE3"}}, {tItems}},
    {{{"d.DEPARTMENTDESC", "DEPARTMENTDESC"}, CanExpire}, {tDepartments}},
    {{{"pm.TYPENO", "TYPENO"}, CanExpire}, {tProducts}},
    {{{"pm.STYLENO", "STYLENO"}, {"pm.STYLEDESC", "STYLEDESC"}, CanExpire}, {tProducts}},
    {{{"pm.COLOURDESC", "COLOURDESC"}, CanExpire}, {tProducts}},
    {{{"pm.SIZEDESC", "SIZEDESC"}, CanExpire}, {tProducts}},
    {{{"pm.SKUNO", "SKUNO"}, CanExpire}, {tProducts}},
    {{{"b.BUILDINGNO", "BUILDINGNO"}, {"b.BUILDINGDESC", "BUILDINGDESC"}}, {tBuildings}},
    {{{"a.AREANO", "AREANO"}, {"a.AREADESC", "AREADESC"}}, {tAreas}},
    {{{"bn.BINNO", "BINNO"}}, {tBins}},
    {{{"h.HUNO", "HUNO"}, {"h.HUEXPIRYDATE", "HUEXPIRYDATE"}}, {tHUs}},
    {{{"h.NOTE1", "NOTE1"}}, {tHUs}},
    {{{"h.NOTE2", "NOTE2"}}, {tHUs}},
    {{{"s.STATUSDESC", "STATUSDESC"}, {"s.SORTINDEX", "SORTINDEX"}}, {tStatus}},
    {{{"oh.ORDERNO", "ORDERNO"}}, {tOrders}},
    {{{"dh.BOE", "BOE"}}, {tDeliveries}},
};

class TBuilder
{
public:
    // Marks a table and, through needs, those its join depends on. Need(tBuildings) also marks
    // areas, bins and HUs, which Joins writes as h, bn, a, b. A table already marked had its needs
    // marked with it, so the early return loses nothing.
    void Need(TTable table)
    {
        if (FNeeded[table])
            return;
        FNeeded[table] = true;
        for (TTable t : JoinTable[table].needs)
            Need(t);
    }
    void Need(std::initializer_list<TTable> tables)
    {
        for (TTable t : tables)
            Need(t);
    }
    // The tables must cover the aliases in the condition; one left out gives SQL that fails unless
    // something else happens to join it.
    void Where(const QString &condition, const QString &param, const QVariant &value,
               std::initializer_list<TTable> tables)
    {
        FWhere.append(condition);
        FStatement.Params.append({param, value});
        Need(tables);
    }
    // Complete only after the last Need, so Build calls it once the filter and the groupings are
    // both done.
    QString Joins() const
    {
        QString text;
        for (int t = 0; t < tCount; ++t)
            if (FNeeded[t])
                text += QLatin1String(JoinTable[t].text);
        return text;
    }
    QStringList FWhere;
    // Params grow with each Where; the SQL is set at the end of Build.
    TInventoryStatement FStatement;

private:
    std::array<bool, tCount> FNeeded{};
};

QString Trimmed(const QString &text)
{
    return text.trimmed();
}

} // namespace

TCInventoryEnquiry::TCInventoryEnquiry(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

// Runs nothing itself. Filter values are bound as parameters, and what enters the text is fixed
// expressions and column names.
TInventoryStatement TCInventoryEnquiry::Build(const TInventoryFilter &filter, const TInventoryGroups &groups)
{
    TBuilder b;
    // The result never leaves the user's clients: a chosen customer or client belongs to
    // them, and otherwise the list of them bounds the lines.
    if (!filter.CustomerID.isEmpty())
        b.Where(QStringLiteral("i.CUSTOMERID = :CUSTOMERID::int"), QStringLiteral("CUSTOMERID"),
                filter.CustomerID.toInt(), {tItems});
    else if (!filter.ClientID.isEmpty())
        b.Where(QStringLiteral("cu.CLIENTID = :CLIENTID::int"), QStringLiteral("CLIENTID"), filter.ClientID.toInt(),
                {tCustomers});
    else
        b.Where(QStringLiteral("cu.CLIENTID = any(:CLIENTIDS::int[])"), QStringLiteral("CLIENTIDS"),
                IdArrayText(filter.UserClientIDs), {tCustomers});
    // The array counts from 0 and the columns from 1, so ItemAtt[0] is matched against ITEMATT1.
    for (int n = 0; n < 5; ++n)
        if (const QString v = Trimmed(filter.ItemAtt[size_t(n)]); !v.isEmpty())
            b.Where(QStringLiteral("i.ITEMATT%1 = :ITEMATT%1").arg(n + 1), QStringLiteral("ITEMATT%1").arg(n + 1), v,
                    {tItems});
    for (int n = 0; n < 3; ++n)
        if (const QString v = Trimmed(filter.ItemAttValue[size_t(n)]); !v.isEmpty()) {
            bool ok = false;
            const double value = v.toDouble(&ok);
            if (!ok)
                throw Exception(QStringLiteral("Invalid ItemAttValue%1 - must be numeric").arg(n + 1));
            b.Where(QStringLiteral("i.ITEMATTVALUE%1 = :ITEMATTVALUE%1::double precision").arg(n + 1),
                    QStringLiteral("ITEMATTVALUE%1").arg(n + 1), value, {tItems});
        }
    if (!filter.DepartmentNo.isEmpty())
        b.Where(QStringLiteral("pm.DEPARTMENTNO = :DEPARTMENTNO"), QStringLiteral("DEPARTMENTNO"),
                filter.DepartmentNo, {tProducts});
    // The name serves both as column and as parameter.
    const std::pair<const QString *, const char *> productTexts[] = {
        {&filter.StyleNo, "STYLENO"}, {&filter.Colour, "COLOURDESC"}, {&filter.Size, "SIZEDESC"}, {&filter.SKU, "SKUNO"}};
    for (const auto &[text, column] : productTexts)
        if (const QString v = Trimmed(*text); !v.isEmpty())
            b.Where(QStringLiteral("pm.%1 = :%1").arg(QLatin1String(column)), QLatin1String(column), v, {tProducts});
    // The building is read from the area, so a line whose HU has no bin, or whose bin has no area,
    // drops out.
    if (!filter.BuildingID.isEmpty())
        b.Where(QStringLiteral("a.BUILDINGID = :BUILDINGID::int"), QStringLiteral("BUILDINGID"),
                filter.BuildingID.toInt(), {tHUs, tBins, tAreas, tBuildings});
    if (!filter.AreaID.isEmpty())
        b.Where(QStringLiteral("bn.AREAID = :AREAID::int"), QStringLiteral("AREAID"), filter.AreaID.toInt(),
                {tHUs, tBins, tAreas});
    if (const QString v = Trimmed(filter.BinNo); !v.isEmpty())
        b.Where(QStringLiteral("bn.BINNO = :BINNO"), QStringLiteral("BINNO"), v, {tHUs, tBins});
    const std::pair<const QString *, const char *> huTexts[] = {
        {&filter.HUNo, "HUNO"}, {&filter.Note1, "NOTE1"}, {&filter.Note2, "NOTE2"}};
    for (const auto &[text, column] : huTexts)
        if (const QString v = Trimmed(*text); !v.isEmpty())
            b.Where(QStringLiteral("h.%1 = :%1").arg(QLatin1String(column)), QLatin1String(column), v, {tHUs});
    if (!filter.StatusSubGroup.isEmpty())
        b.Where(QStringLiteral("s.STATUSSUBGROUP = :STATUSSUBGROUP"), QStringLiteral("STATUSSUBGROUP"),
                filter.StatusSubGroup, {tStatus});
    // Reads HULINE itself and so needs no join.
    if (!filter.StatusID.isEmpty())
        b.Where(QStringLiteral("hl.STATUSID = :STATUSID::int"), QStringLiteral("STATUSID"), filter.StatusID.toInt(),
                {});

    // select and group grow in step; order differs from them for the status.
    QStringList select, group, order;
    for (int g = 0; g < igCount; ++g) {
        if (!groups[size_t(g)])
            continue;
        b.Need(Groups[g].tables);
        for (const TColumn &c : Groups[g].columns) {
            const QString expression = QLatin1String(c.expression);
            // Style and colour together both bring pm.CANEXPIRE; the second is skipped so that the
            // field appears once.
            if (group.contains(expression))
                continue;
            select.append(expression + QStringLiteral(" as ") + QLatin1String(c.field));
            group.append(expression);
            // The status comes in its catalogue order, not by its text.
            if (g == igStatus)
                order.append(expression == QLatin1String("s.SORTINDEX") ? expression : QString());
            else
                order.append(expression);
        }
    }
    // The status grouping leaves an empty entry for STATUSDESC, which would put a stray comma in
    // the order by.
    order.removeAll(QString());
    // Added last, where ResultFields also puts it, and it keeps the select valid when no grouping
    // is chosen.
    select.append(QStringLiteral("sum(hl.UNITQTY) as UNITQTY"));

    QString sql = QStringLiteral("select ") + select.join(QStringLiteral(", ")) + QStringLiteral(" from HULINE hl")
                  + b.Joins();
    if (!b.FWhere.isEmpty())
        sql += QStringLiteral(" where ") + b.FWhere.join(QStringLiteral(" and "));
    // Without a grouping the sum covers the matching lines in one row, with a null UNITQTY when
    // there are none.
    if (!group.isEmpty())
        sql += QStringLiteral(" group by ") + group.join(QStringLiteral(", ")) + QStringLiteral(" order by ")
               + order.join(QStringLiteral(", "));
    b.FStatement.SQL = sql;
    return b.FStatement;
}

// Drops repeated fields as Build does. SORTINDEX is selected for sorting and is not reported.
QStringList TCInventoryEnquiry::ResultFields(const TInventoryGroups &groups)
{
    QStringList fields;
    for (int g = 0; g < igCount; ++g)
        if (groups[size_t(g)])
            for (const TColumn &c : Groups[g].columns) {
                const QString field = QLatin1String(c.field);
                if (field != QLatin1String("SORTINDEX") && !fields.contains(field))
                    fields.append(field);
            }
    fields.append(QStringLiteral("UNITQTY"));
    return fields;
}

void TCInventoryEnquiry::Run(const TInventoryFilter &filter, const TInventoryGroups &groups)
{
    // The bound is always the session's own client list, whatever the caller passed.
    TInventoryFilter bounded = filter;
    // Empty parts are dropped, so "3,,7" gives 3 and 7.
    bounded.UserClientIDs = FCore.User().FClientIDs.split(u',', Qt::SkipEmptyParts);
    const TInventoryStatement statement = Build(bounded, groups);
    RunSQL(FQuery, statement.SQL, statement.Params);
}
