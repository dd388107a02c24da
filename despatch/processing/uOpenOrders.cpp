/*
 * Turns the order screen's filters, ticked drill-down fields and sort list into one grouped
 * SELECT, and runs it. TickFilteredFields is meant to come before Build, which reads the ticks as
 * they are given and does not call it. Build collects conditions, select list and grouping side by
 * side and returns text and parameters as a value, so nothing is kept between calls. Run then
 * hands that value to the query. DrillTable drives the grouping, the aliases and the grid field
 * names together, so a change there reaches all three.
 */
#include "despatch/processing/uOpenOrders.h"

#include "core/grid/uGridRoutines.h"
#include "platform/db/pgquery.h"

#include <QRegularExpression>

namespace {

// The order's own columns: the select list and, without aliases, the grouping.
const std::pair<const char *, const char *> OrderColumns[] = {
    {"OH.PTLINTEGRATED", "ptlintegrated"},   {"OH.LASTWAVEORDERID", "lastwaveorderid"},
    {"OH.ORDERID", "orderid"},               {"OH.ORDERNO", "orderno"},
    {"OH.PRIORITY", "priority"},             {"SM.STATUSDESC", "ordermode"},
    {"OH.SEQUENCENO", "sequenceno"},         {"OH.CREATEDATE", "createdate"},
    {"OH.DUEDATE", "duedate"},               {"OH.CONFIRMFROMDATE", "confirmfromdate"},
    {"OH.SHIPFROMDATE", "shipfromdate"},     {"OH.ORDERTYPEID", "ordertypeid"},
    {"OT.ORDERTYPEDESC", "ordertypedesc"},   {"OH.SALESORG", "salesorg"},
    {"OH.VAS", "vas"},                       {"OH.SUBPACK", "subpack"},
    {"OH.REQUIREWEIGHTANDDIMS", "requireweightanddims"},
    {"OH.VOLUMECONSOLIDATION", "volumeconsolidation"},
    {"OH.AUTOCREATEPACKING", "autocreatepacking"},
    {"OH.SUBPACKVERSION", "subpackversion"}, {"CM.CHECKMETHODDESC", "checkmethoddesc"},
    {"CR.COURIERNAME", "couriername"},       {"OH.COURIERID", "courierid"},
    {"SL.SERVICELEVELCODE", "servicelevelcode"},
    {"OH.DESTREF", "destref"},               {"OH.DESTNO", "destno"},
    {"OH.DESTNAME1", "destname1"},           {"OH.DESTADDRESS1", "destaddress1"},
    {"OH.DESTPOSTALCODE", "destpostalcode"}, {"OH.DESTHUB", "desthub"},
    {"OH.NOTE1", "note1"},                   {"OH.NOTE2", "note2"},
    {"OH.STATUSID", "statusid"},             {"ST.STATUSDESC", "statusdesc"},
    {"OH.REFERENCE1", "reference1"},         {"OH.REFERENCE2", "reference2"},
    {"OH.REFERENCE3", "reference3"},         {"OH.ALLOCATIONRESULT", "allocationresult"},
    {"OH.UNPACKBINID", "unpackbinid"},
};

// Line quantities, summed per group. The lower-cased name becomes the alias, so QTYNW is selected
// as "sum(OL.QTYNW) as qtynw".
const char *const QuantityColumns[] = {"QTYORDERED", "QTYNW", "QTYAL", "QTYPR", "QTYPI", "QTYPA", "QTYIN", "QTYPD",
                                       "QTYCK",      "QTYDP", "QTYCG", "QTYCD", "QTYSL", "QTYCN", "QTYSD"};

// Each drill-down field's database columns (the alias is the column name).
const QStringList DrillTable[odCount] = {
    {"PR.DEPARTMENTNO", "DP.DEPARTMENTDESC"},
    {"PR.TYPENO"},
    {"PR.STYLENO", "PR.STYLEDESC"},
    {"PR.COLOURDESC"},
    {"PR.SIZEDESC"},
    {"PR.SKUNO"},
    {"CS.CLIENTID", "CL.CLIENTDESC"},
    {"OL.CUSTOMERID", "CS.CUSTOMERDESC"},
    {"OL.ITEMATT1"},
    {"OL.ITEMATT2"},
    {"OL.ITEMATTVALUE1"},
    {"OL.ITEMATTVALUE2"},
    {"OL.ITEMATTVALUE3"},
};

// Cuts the table prefix and lower-cases the rest: "PR.STYLENO" has its dot at 2, so the text from
// 3 on gives "styleno". Without a dot indexOf returns -1 and the whole name is kept.
QString Alias(const QString &column)
{
    return column.mid(column.indexOf(u'.') + 1).toLower();
}

// The ids go through toInt, so only numbers reach the array text; an entry that does not parse
// counts as 0.
QString IdArray(const QStringList &ids)
{
    QList<int> values;
    for (const QString &id : ids)
        values.append(id.trimmed().toInt());
    return IdArrayText(values);
}

// Keeps the sort entries that name one of the aliases, each at most with " DESC".
QString AllowedSort(const QString &sortFields, const QStringList &aliases)
{
    // Anchored at both ends, so an entry is one plain name, with or without quotes, and at most
    // DESC after it. A table prefix, an expression or "ASC" fails the match and the entry is
    // dropped.
    static const QRegularExpression entry(QStringLiteral("^\\s*\"?([A-Za-z_][A-Za-z0-9_]*)\"?(\\s+DESC)?\\s*$"),
                                          QRegularExpression::CaseInsensitiveOption);
    QStringList kept;
    for (const QString &part : sortFields.split(u',', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = entry.match(part);
        if (!m.hasMatch())
            continue;
        const QString name = m.captured(1).toLower();
        // The name is already lower-cased here, and the aliases Build collects are lower case too,
        // so the comparison ignores the case the grid used.
        if (!aliases.contains(name))
            continue;
        // Rebuilt from the matched name instead of copying the entry: "OrderNo" desc, quotes
        // included, comes out as orderno DESC.
        kept.append(m.capturedLength(2) > 0 ? name + QStringLiteral(" DESC") : name);
    }
    return kept.join(u',');
}

} // namespace

// Both arguments are kept by reference, so they must outlive this object.
TCOpenOrders::TCOpenOrders(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

QStringList TCOpenOrders::DrillColumns(TOrderDrill drill)
{
    return DrillTable[drill];
}

QStringList TCOpenOrders::AllDrillColumns()
{
    QStringList all;
    for (const QStringList &columns : DrillTable)
        all += columns;
    return all;
}

// Department, client and customer group by a key and a description but show only the description.
// The others show all their columns, so odStyle gives styleno and styledesc.
QStringList TCOpenOrders::DrillFields(TOrderDrill drill)
{
    switch (drill) {
    case odDepartment: return {QStringLiteral("departmentdesc")};
    case odClient: return {QStringLiteral("clientdesc")};
    case odCustomer: return {QStringLiteral("customerdesc")};
    default: break;
    }
    QStringList fields;
    for (const QString &c : DrillTable[drill])
        fields.append(Alias(c));
    return fields;
}

// Only sets ticks and never clears one, so the user's own choices stay. The style is trimmed as in
// Build, so a style of blanks neither ticks nor filters.
void TCOpenOrders::TickFilteredFields(const TOpenOrderFilter &filter, TOrderDrills &drills)
{
    if (!filter.DepartmentNo.isEmpty())
        drills[odDepartment] = true;
    if (!filter.StyleNo.trimmed().isEmpty())
        drills[odStyle] = true;
}

TOpenOrderStatement TCOpenOrders::Build(const TOpenOrderFilter &filter, const TOrderDrills &drills,
                                        const QString &sortFields)
{
    TOpenOrderStatement s;
    // The status condition is always present, so the where list is never empty and the join with
    // "and" below needs no special case.
    QStringList where{QStringLiteral("OH.STATUSID in (1400, 1410, 1420)")};
    // Adds a condition and its parameter together, so that no placeholder is left without a value.
    // The name is passed without the colon.
    auto bind = [&](const QString &condition, const QString &name, const QVariant &value) {
        where.append(condition);
        s.Params.append({name, value});
    };
    // Without a chosen client the list is still limited to the user's own clients; one of the two
    // conditions is always added.
    if (filter.ClientID.isEmpty())
        bind(QStringLiteral("OH.CLIENTID = any(:CLIENTIDS::int[])"), QStringLiteral("CLIENTIDS"),
             IdArray(filter.UserClientIDs));
    else
        bind(QStringLiteral("OH.CLIENTID = :CLIENTID::int"), QStringLiteral("CLIENTID"), filter.ClientID.toInt());
    if (!filter.OrderTypeID.isEmpty())
        bind(QStringLiteral("OH.ORDERTYPEID = :ORDERTYPEID::int"), QStringLiteral("ORDERTYPEID"),
             filter.OrderTypeID.toInt());
    if (const QString no = filter.OrderNo.trimmed(); !no.isEmpty())
        bind(QStringLiteral("OH.ORDERNO = :ORDERNO"), QStringLiteral("ORDERNO"), no);
    if (!filter.Priority.isEmpty())
        bind(QStringLiteral("OH.PRIORITY = :PRIORITY::int"), QStringLiteral("PRIORITY"), filter.Priority.toInt());
    // The end day is included in full: from 1 to 3 March becomes >= 1 March and < 4 March, so an
    // order created on the 3rd at 17:00 is found. Two parameters belong to this one condition,
    // hence no bind call.
    if (filter.ByDate) {
        where.append(QStringLiteral("OH.CREATEDATE >= :FROMDATE::date and OH.CREATEDATE < :TODATE::date + 1"));
        s.Params.append({QStringLiteral("FROMDATE"), filter.From.toString(Qt::ISODate)});
        s.Params.append({QStringLiteral("TODATE"), filter.To.toString(Qt::ISODate)});
    }
    // This and the style test work on single lines before the grouping. An order with lines in
    // departments 10 and 20, filtered by 10, sums only the lines of 10, and an order without a
    // matching line drops out.
    if (!filter.DepartmentNo.isEmpty())
        bind(QStringLiteral("PR.DEPARTMENTNO = :DEPARTMENTNO"), QStringLiteral("DEPARTMENTNO"), filter.DepartmentNo);
    if (const QString style = filter.StyleNo.trimmed(); !style.isEmpty())
        bind(QStringLiteral("PR.STYLENO = :STYLENO"), QStringLiteral("STYLENO"), style);
    // These conditions also test single lines, so a ticked box narrows what the sums cover as well
    // as which orders appear.
    const std::pair<bool, const char *> boxes[] = {
        {filter.New, "OL.QTYNW > 0"},
        {filter.Allocated, "(OL.QTYAL > 0 or OL.QTYPR > 0 or OL.QTYIN > 0)"},
        {filter.PickingPacking, "(OL.QTYPI > 0 or OL.QTYPA > 0 or OL.QTYIN > 0)"},
        {filter.PackedChecked, "(OL.QTYPD > 0 or OL.QTYCK > 0)"},
        {filter.Sealed, "OL.QTYSL > 0"},
        {filter.UnderInvestigation, "OL.QTYIN > 0"},
    };
    for (const auto &[on, condition] : boxes)
        if (on)
            where.append(QLatin1String(condition));

    // The three lists grow together: each plain column selected must also be grouped, or
    // PostgreSQL rejects the statement, and its alias must be listed to be sortable.
    QStringList select, group, aliases;
    for (const auto &[column, alias] : OrderColumns) {
        select.append(QLatin1String(column) + QStringLiteral(" as ") + QLatin1String(alias));
        group.append(QLatin1String(column));
        aliases.append(QLatin1String(alias));
    }
    // The sums are aggregates, so they get an alias for sorting but no entry in the grouping.
    for (const char *q : QuantityColumns) {
        const QString name = QString::fromLatin1(q).toLower();
        select.append(QStringLiteral("sum(OL.") + QLatin1String(q) + QStringLiteral(") as ") + name);
        aliases.append(name);
    }
    // Kept apart from the order's own columns because the caller gets just the ticked ones in
    // GroupColumns, and the sort cleanup needs them too.
    QStringList groupColumns;
    for (int d = 0; d < odCount; ++d)
        if (drills[size_t(d)])
            for (const QString &c : DrillTable[d]) {
                groupColumns.append(c);
                select.append(c + QStringLiteral(" as ") + Alias(c));
                aliases.append(Alias(c));
            }
    group += groupColumns;
    s.GroupColumns = groupColumns.join(u',');

    QString sort = sortFields;
    // Works on a copy, as the call edits the list in place. A sort on a field that is no longer
    // ticked would name a column the select list lacks.
    RemoveHiddenSortColumns(s.GroupColumns, AllDrillColumns(), sort);
    // Sort names cannot be bound as parameters, so they reach the text only after matching a known
    // alias.
    s.OrderBy = AllowedSort(sort, aliases);

    // Left joins keep orders that have no courier, service level or lines. STATUS is joined twice,
    // ST for the order's status and SM for its mode. CLIENTS hangs on the line's customer, while
    // the client filter tests OH.CLIENTID.
    s.SQL = QStringLiteral("select ") + select.join(QStringLiteral(", "))
            + QStringLiteral(
                " from ORDERHEADER OH"
                " left join ORDERLINE OL on OL.ORDERID = OH.ORDERID"
                " left join PRODUCTMASTER PR on PR.PRODUCTID = OL.PRODUCTID"
                " left join DEPARTMENTS DP on DP.DEPARTMENTNO = PR.DEPARTMENTNO"
                " left join CUSTOMERS CS on CS.CUSTOMERID = OL.CUSTOMERID"
                " left join CLIENTS CL on CL.CLIENTID = CS.CLIENTID"
                " left join ORDERTYPES OT on OT.ORDERTYPEID = OH.ORDERTYPEID"
                " left join CHECKINGMETHODS CM on CM.CHECKMETHODID = OH.CHECKMETHODID"
                " left join COURIERS CR on CR.COURIERID = OH.COURIERID"
                " left join SERVICELEVELS SL on SL.SERVICELEVELID = OH.SERVICELEVELID"
                " left join STATUS ST on ST.STATUSID = OH.STATUSID"
                " left join STATUS SM on SM.STATUSID = OH.MODEID"
                " where ")
            + where.join(QStringLiteral(" and ")) + QStringLiteral(" group by ") + group.join(QStringLiteral(", "));
    // Left out when no sort entry survived, since "order by" with nothing after it is a syntax
    // error.
    if (!s.OrderBy.isEmpty())
        s.SQL += QStringLiteral(" order by ") + s.OrderBy;
    return s;
}

void TCOpenOrders::Run(const TOpenOrderStatement &statement)
{
    (void)FCore;
    RunSQL(FQuery, statement.SQL, statement.Params);
}
