/*
 * Turns the movement screen's filters and ticked group boxes into one grouped SELECT over HULINE
 * and runs it. Two constant tables drive it: MvJoins, with each join and the tables it depends on,
 * and MvGroups, with the columns and tables of each box. Build first lets filters and then boxes
 * mark the tables they use in the view, and only afterwards writes the joins, so a table used by
 * both is joined once. Values travel as parameters beside the text, and the finished view also
 * keeps its fields, sort and tables for later use.
 */
#include "inventory/movements/uProcessMovementsView.h"

#include "core/business/uCore.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <initializer_list>

namespace {

// One join of the view. MvJoins is indexed by TMovementTable, so its rows must stay in the order
// of that enum. The joins are also written in that order, so a table may list in needs only tables
// that come earlier in the enum; otherwise its condition would use an alias not joined yet.
struct TMvJoin
{
    const char *alias;
    const char *text;
    std::initializer_list<TMovementTable> needs; // tables the join's condition reads
};

// Only the status join is inner: a line whose status is unknown drops out.
const TMvJoin MvJoins[mtCount] = {
    {"hh", "left join HUHEADER hh on hh.HUID = hl.HUID", {}},
    {"bn", "left join BINS bn on bn.BINID = hh.BINID", {mtHUHeader}},
    {"ar", "left join AREAS ar on ar.AREAID = bn.AREAID", {mtBins}},
    {"za", "left join ZONE_AREAS za on za.AREAID = ar.AREAID", {mtAreas}},
    {"zn", "left join ZONES zn on zn.ZONEID = za.ZONEID", {mtZoneAreas}},
    {"bl", "left join BUILDINGS bl on bl.BUILDINGID = ar.BUILDINGID", {mtAreas}},
    {"dh", "left join DELIVERYHEADER dh on dh.DELIVERYID = hh.DELIVERYID", {mtHUHeader}},
    {"po", "left join POHEADER po on po.POID = dh.POID", {mtDeliveries}},
    {"hr", "left join HUROUTE hr on hr.ROUTEID = hh.ROUTEID", {mtHUHeader}},
    {"rt", "left join ROUTETYPES rt on rt.ROUTETYPEID = hr.ROUTETYPEID", {mtRoutes}},
    {"su", "left join SYSUSERS su on su.UID = hh.WIPUID", {mtHUHeader}},
    {"it", "left join ITEMS it on it.ITEMID = hl.ITEMID", {}},
    {"cs", "left join CUSTOMERS cs on cs.CUSTOMERID = it.CUSTOMERID", {mtItems}},
    {"cl", "left join CLIENTS cl on cl.CLIENTID = cs.CLIENTID", {mtCustomers}},
    {"pr", "left join PRODUCTMASTER pr on pr.PRODUCTID = it.PRODUCTID", {mtItems}},
    {"stt", "left join STORAGETYPES stt on stt.STORAGETYPEID = pr.STORAGETYPEID", {mtProducts}},
    {"dp", "left join DEPARTMENTS dp on dp.DEPARTMENTNO = pr.DEPARTMENTNO", {mtProducts}},
    {"st", "join STATUS st on st.STATUSID = hl.STATUSID", {}},
    {"ol", "left join ORDERLINE ol on ol.ORDERLINEID = hl.ORDERLINEID", {}},
    {"oh", "left join ORDERHEADER oh on oh.ORDERID = ol.ORDERID", {mtOrderLines}},
    {"dm", "left join DIMENSIONS dm on dm.DIMENSIONID = hl.DESTDIMID", {}},
    {"job", "left join SYSUSERS job on job.UID = hl.JOBUID", {}},
    {"tsk", "left join TASKS tsk on tsk.TASKID = hl.TASKID", {}},
    {"ru", "left join SYSUSERS ru on ru.UID = hr.JOBUID", {mtRoutes}},
    {"sup", "left join SYSUSERS sup on sup.UID = hr.SUPERVISORUID", {mtRoutes}},
};

// One selected column of a group box. PostgreSQL accepts an expression in the select list when the
// columns it reads are grouped on, which is why a computed name can give its source columns in
// grouped.
struct TMvColumn
{
    const char *expression; // as selected
    const char *field;      // the result field
    const char *grouped;    // the source columns grouped on, when not the expression itself
};

// What one group box adds to the view. MvGroups is indexed by TMovementGroup and must follow its
// order. The table list may leave out what a join needs: the bin box selects hh.BINID but names
// only mtBins, because the bin join brings in HUHEADER itself.
struct TMvGroupDef
{
    std::initializer_list<TMvColumn> columns;
    std::initializer_list<TMovementTable> tables;
};

// Joins first name and surname so that a missing part does not make the whole name null. A user
// with only the first name Ann gives "Ann", and with both parts missing the single blank is
// trimmed away and the result is null. The argument must be a string literal, since it is pasted
// between the other literals.
#define MV_FULLNAME(a) "nullif(trim(coalesce(" a ".USERNAME, '') || ' ' || coalesce(" a ".USERSURNAME, '')), '')"
#define MV_FULLNAMEGROUP(a) a ".USERNAME, " a ".USERSURNAME"

// These order columns are shared by several boxes. Having them defined once keeps expression and
// field name the same everywhere, which Build relies on when it drops a repeated field.
const TMvColumn MvOrderCreated = {"oh.CREATEDATE", "CREATEDATE", nullptr};
const TMvColumn MvOrderVAS = {"oh.VAS", "VAS", nullptr};
const TMvColumn MvOrderSubPack = {"oh.SUBPACK", "SUBPACK", nullptr};

const TMvGroupDef MvGroups[mgCount] = {
    {{{"bl.BUILDINGNO", "BUILDINGNO", nullptr}, {"bl.BUILDINGDESC", "BUILDINGDESC", nullptr}}, {mtBuildings}},
    {{{"ar.AREANO", "AREANO", nullptr}, {"ar.AREADESC", "AREADESC", nullptr}}, {mtAreas}},
    {{{"zn.ZONEID", "ZONEID", nullptr}, {"zn.ZONENAME", "ZONENAME", nullptr}}, {mtZones}},
    {{{"hh.BINID", "BINID", nullptr}, {"bn.BINNO", "BINNO", nullptr}}, {mtBins}},
    {{{"hh.HUEXPIRYDATE", "HUEXPIRYDATE", nullptr}}, {mtHUHeader}},
    {{{"hh.PALLETNO", "PALLETNO", nullptr}}, {mtHUHeader}},
    {{{"hh.HUID", "HUID", nullptr}, {"hh.HUNO", "HUNO", nullptr}}, {mtHUHeader}},
    {{{"hh.NOTE1", "NOTE1", nullptr}}, {mtHUHeader}},
    {{{"hh.NOTE2", "NOTE2", nullptr}}, {mtHUHeader}},
    {{{"hh.NOTE3", "NOTE3", nullptr}}, {mtHUHeader}},
    {{{"hr.ROUTENO", "ROUTENO", nullptr}, {"rt.ROUTETYPEDESC", "ROUTETYPEDESC", nullptr},
      {"hr.ROUTEDESC", "ROUTEDESC", nullptr}, {"hr.CREATEDATE", "ROUTECREATED", nullptr},
      {MV_FULLNAME("sup"), "SUPERVISOR", MV_FULLNAMEGROUP("sup")}, {"hr.SUPERVISORUID", "SUPERVISORUID", nullptr}},
     {mtRouteTypes, mtSupervisors}},
    {{{"dp.DEPARTMENTDESC", "DEPARTMENTDESC", nullptr}}, {mtDepartments}},
    {{{"pr.TYPENO", "TYPENO", nullptr}}, {mtProducts}},
    {{{"pr.STYLENO", "STYLENO", nullptr}, {"pr.STYLEDESC", "STYLEDESC", nullptr}}, {mtProducts}},
    {{{"stt.STORAGETYPECODE", "STORAGETYPECODE", nullptr}, {"stt.STORAGETYPEDESC", "STORAGETYPEDESC", nullptr}},
     {mtStorageTypes}},
    {{{"pr.CANEXPIRE", "CANEXPIRE", nullptr}}, {mtProducts}},
    {{{"pr.COLOURDESC", "COLOURDESC", nullptr}}, {mtProducts}},
    {{{"pr.SIZEDESC", "SIZEDESC", nullptr}}, {mtProducts}},
    {{{"pr.SKUNO", "SKUNO", nullptr}}, {mtProducts}},
    {{{"cl.CLIENTDESC", "CLIENTDESC", nullptr}}, {mtClients}},
    {{{"cs.CUSTOMERDESC", "CUSTOMERDESC", nullptr}}, {mtCustomers}},
    {{{"it.ITEMATT1", "ITEMATT1", nullptr}}, {mtItems}},
    {{{"it.ITEMATT2", "ITEMATT2", nullptr}}, {mtItems}},
    {{{"it.ITEMATT3", "ITEMATT3", nullptr}}, {mtItems}},
    {{{"it.ITEMATT4", "ITEMATT4", nullptr}}, {mtItems}},
    {{{"it.ITEMATTVALUE1", "ITEMATTVALUE1", nullptr}}, {mtItems}},
    {{{"it.ITEMATTVALUE2", "ITEMATTVALUE2", nullptr}}, {mtItems}},
    {{{"it.ITEMATTVALUE3", "ITEMATTVALUE3", nullptr}}, {mtItems}},
    {{{"hh.DELIVERYID", "DELIVERYID", nullptr}}, {mtHUHeader}},
    {{{"po.PONO", "PONO", nullptr}}, {mtPOs}},
    {{{"st.STATUSDESC", "STATUSDESC", nullptr}, {"st.SORTINDEX", "SORTINDEX", nullptr},
      {"st.STATUSID", "STATUSID", nullptr}},
     {mtStatus}},
    {{{"hh.WIPSTART", "WIPSTART", nullptr}, {"su.USERNAME", "USERNAME", nullptr}, {"hh.WIPUID", "WIPUID", nullptr}},
     {mtWIPUsers}},
    {{{"oh.ORDERNO", "ORDERNO", nullptr}, {"oh.ORDERID", "ORDERID", nullptr}, MvOrderCreated, MvOrderVAS, MvOrderSubPack,
      {"oh.SHIPFROMDATE", "SHIPFROMDATE", nullptr}, {"oh.REFERENCE1", "REFERENCE1", nullptr},
      {"oh.REFERENCE2", "REFERENCE2", nullptr}, {"oh.REFERENCE3", "REFERENCE3", nullptr}},
     {mtOrders}},
    // The route's user id comes as ROUTEJOBUID: two fields of one name could not be told apart.
    {{{MV_FULLNAME("job"), "JOBUSER", MV_FULLNAMEGROUP("job")}, {"hl.JOBUID", "JOBUID", nullptr},
      {MV_FULLNAME("ru"), "ROUTEUSER", MV_FULLNAMEGROUP("ru")}, {"hr.JOBUID", "ROUTEJOBUID", nullptr}},
     {mtJobUsers, mtRouteUsers, mtRoutes}},
    {{{"hl.JOBPRIORITY", "JOBPRIORITY", nullptr}, {"hr.JOBPRIORITY", "ROUTEPRIORITY", nullptr}}, {mtRoutes}},
    {{{"oh.DESTNAME1", "DESTNAME1", nullptr}, MvOrderCreated, MvOrderVAS, MvOrderSubPack}, {mtOrders}},
    {{{"oh.PRIORITY", "PRIORITY", nullptr}, MvOrderCreated, MvOrderVAS, MvOrderSubPack}, {mtOrders}},
    {{{"oh.DESTHUB", "DESTHUB", nullptr}}, {mtOrders}},
    {{{"oh.SEQUENCENO", "SEQUENCENO", nullptr}, MvOrderCreated, MvOrderVAS, MvOrderSubPack}, {mtOrders}},
    {{{"hl.DESTROUTEDESC", "DESTROUTEDESC", nullptr}}, {}},
    {{{"hl.HULINEID", "HULINEID", nullptr}, {"hl.DESTDIMID", "DESTDIMID", nullptr}, {"hl.ITEMID", "ITEMID", nullptr},
      {"dm.DIMENSIONCODE", "DIMENSIONCODE", nullptr}},
     {mtDimensions}},
    {{{"hl.TASKID", "TASKID", nullptr}}, {}},
    {{{"tsk.CREATEDATE", "TASKCREATEDATE", nullptr}}, {mtTasks}},
};

// Marks a table and, through recursion, those its join depends on: mtZones also marks mtZoneAreas,
// mtAreas, mtBins and mtHUHeader. The early return is right only because a marked table has its
// needs marked as well, so tables must be marked through this function and not by setting the flag
// directly. The order of marking does not matter, as the joins are written in enum order.
void MvNeed(TMovementTables &tables, TMovementTable table)
{
    if (tables[size_t(table)])
        return;
    tables[size_t(table)] = true;
    for (TMovementTable t : MvJoins[table].needs)
        MvNeed(tables, t);
}

// Collects the conditions and, with each one, its parameter and tables, so that a condition cannot
// end up in the statement without the joins it reads. It writes parameters and tables straight
// into the view it was given, which must outlive it; the conditions stay in FWhere until Build
// joins them with "and".
class TMvBuilder
{
public:
    explicit TMvBuilder(TMovementView &view) : FView(view) {}

    void Use(std::initializer_list<TMovementTable> tables)
    {
        for (TMovementTable t : tables)
            MvNeed(FView.Tables, t);
    }
    void Where(const QString &condition, std::initializer_list<TMovementTable> tables)
    {
        FWhere.append(condition);
        Use(tables);
    }
    // The condition must itself contain the placeholder for param, and the name must be unique
    // within the statement.
    void Where(const QString &condition, const QString &param, const QVariant &value,
               std::initializer_list<TMovementTable> tables)
    {
        Where(condition, tables);
        FView.Params.append({param, value});
    }
    // An exact match of the trimmed text; a blank text adds nothing.
    void Text(const char *column, const char *param, const QString &text, std::initializer_list<TMovementTable> tables)
    {
        if (const QString v = text.trimmed(); !v.isEmpty())
            Where(QLatin1String(column) + QStringLiteral(" = :") + QLatin1String(param), QLatin1String(param), v,
                  tables);
    }
    // Only an empty key means no filter; "0" still adds a condition. For a column bl.BUILDINGID
    // and the key "5" the condition is bl.BUILDINGID = :BUILDINGID::int with 5 as its value.
    void Key(const char *column, const char *param, const QString &key, std::initializer_list<TMovementTable> tables)
    {
        if (!key.isEmpty())
            Where(QLatin1String(column) + QStringLiteral(" = :") + QLatin1String(param) + QStringLiteral("::int"),
                  QLatin1String(param), key.toInt(), tables);
    }

    QStringList FWhere;

private:
    TMovementView &FView;
};

// Raises the given message for a text that is not a whole number. A blank text fails as well, so
// callers test for blank first when it means no filter.
qint64 MvInteger(const QString &text, const char *message)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw Exception(QLatin1String(message));
    return value;
}

} // namespace

TCProcessMovementsView::TCProcessMovementsView(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

QString TCProcessMovementsView::TableAlias(TMovementTable table)
{
    return QLatin1String(MvJoins[table].alias);
}

// Returns the full list of the box, including fields other boxes share: the priority box gives
// PRIORITY, CREATEDATE, VAS and SUBPACK even when the order box already brings the last three into
// a view.
QStringList TCProcessMovementsView::GroupFields(TMovementGroup group)
{
    QStringList fields;
    for (const TMvColumn &c : MvGroups[group].columns)
        fields.append(QLatin1String(c.field));
    return fields;
}

// Uses the same marking as Build, so the bin box gives mtBins and mtHUHeader.
TMovementTables TCProcessMovementsView::GroupTables(TMovementGroup group)
{
    TMovementTables tables{};
    for (TMovementTable t : MvGroups[group].tables)
        MvNeed(tables, t);
    return tables;
}

// Makes the statement without touching the database or the session. Filters are combined with
// "and", and each blank one is left out. Of the owner filters just one applies: the customer if
// chosen, else the client, else the list of the user's clients. The joins can be written only
// after both the filters and the boxes have marked their tables.
TMovementView TCProcessMovementsView::Build(const TMovementViewFilter &f, const TMovementGroups &groups,
                                            const QStringList &sort)
{
    TMovementView view;
    view.Groups = groups;
    TMvBuilder b(view);

    b.Key("bl.BUILDINGID", "BUILDINGID", f.BuildingID, {mtHUHeader, mtBins, mtAreas, mtBuildings});
    b.Key("ar.AREAID", "AREAID", f.AreaID, {mtHUHeader, mtBins, mtAreas});
    b.Text("bn.BINNO", "BINNO", f.BinNo, {mtHUHeader, mtBins});
    b.Text("hh.PALLETNO", "PALLETNO", f.PalletNo, {mtHUHeader});
    b.Text("hh.HUNO", "HUNO", f.HUNo, {mtHUHeader});
    // Bound as HUSTATUSID because the status of the line uses the name STATUSID further down, and
    // both filters can be set together.
    b.Key("hh.STATUSID", "HUSTATUSID", f.HUStatusID, {mtHUHeader});
    // Tested for blank before converting, because MvInteger would raise its message for a blank
    // text too.
    if (!f.DeliveryID.trimmed().isEmpty())
        b.Where(QStringLiteral("hh.DELIVERYID = :DELIVERYID::bigint"), QStringLiteral("DELIVERYID"),
                MvInteger(f.DeliveryID, "Invalid delivery ID - must be numeric"), {mtHUHeader});
    if (!f.RouteNo.trimmed().isEmpty())
        b.Where(QStringLiteral("hr.ROUTENO = :ROUTENO::bigint"), QStringLiteral("ROUTENO"),
                MvInteger(f.RouteNo, "Invalid route number - must be numeric"), {mtRoutes});
    // HUHEADER is left joined, so a line without an HU also has a null ROUTEID here and counts as
    // not routed. The value All adds no condition.
    if (f.Routing == TMovementRouting::RoutedOnly)
        b.Where(QStringLiteral("hh.ROUTEID is not null"), {mtHUHeader});
    else if (f.Routing == TMovementRouting::NotRouted)
        b.Where(QStringLiteral("hh.ROUTEID is null"), {mtHUHeader});
    b.Key("hr.ROUTETYPEID", "ROUTETYPEID", f.RouteTypeID, {mtHUHeader, mtRoutes});
    if (!f.DepartmentNo.isEmpty())
        b.Where(QStringLiteral("pr.DEPARTMENTNO = :DEPARTMENTNO"), QStringLiteral("DEPARTMENTNO"), f.DepartmentNo,
                {mtItems, mtProducts});
    b.Text("pr.TYPENO", "TYPENO", f.TypeNo, {mtItems, mtProducts});
    b.Text("pr.STYLENO", "STYLENO", f.StyleNo, {mtItems, mtProducts});
    b.Text("pr.COLOURDESC", "COLOURDESC", f.Colour, {mtItems, mtProducts});
    b.Text("pr.SIZEDESC", "SIZEDESC", f.Size, {mtItems, mtProducts});
    b.Text("pr.SKUNO", "SKUNO", f.SKU, {mtItems, mtProducts});
    // The lines never leave the user's clients: a chosen customer or client is one of theirs.
    if (!f.CustomerID.isEmpty())
        b.Key("it.CUSTOMERID", "CUSTOMERID", f.CustomerID, {mtItems});
    else if (!f.ClientID.isEmpty())
        b.Key("cs.CLIENTID", "CLIENTID", f.ClientID, {mtItems, mtCustomers});
    else
        b.Where(QStringLiteral("cs.CLIENTID = any(:CLIENTIDS::int[])"), QStringLiteral("CLIENTIDS"),
                IdArrayText(f.UserClientIDs), {mtItems, mtCustomers});
    b.Text("it.ITEMATT1", "ITEMATT1", f.ItemAtt1, {mtItems});
    b.Text("it.ITEMATT2", "ITEMATT2", f.ItemAtt2, {mtItems});
    // The values are numbers: a text that is none matches no line rather than failing the query.
    for (int n = 0; n < 3; ++n)
        if (const QString v = f.ItemAttValue[size_t(n)].trimmed(); !v.isEmpty()) {
            // Serves as both column and parameter name; index 0 of the filter belongs to
            // ITEMATTVALUE1.
            const QString name = QStringLiteral("ITEMATTVALUE%1").arg(n + 1);
            bool ok = false;
            // The conversion ignores the user's locale: "1.5" is a number, while "1,5" is not and
            // leads to the condition that matches nothing.
            const double value = v.toDouble(&ok);
            if (ok)
                b.Where(QStringLiteral("it.") + name + QStringLiteral(" = :") + name + QStringLiteral("::double precision"),
                        name, value, {mtItems});
            else
                b.Where(QStringLiteral("false"), {mtItems});
        }
    b.Text("po.PONO", "PONO", f.PONo, {mtHUHeader, mtDeliveries, mtPOs});
    b.Text("oh.ORDERNO", "ORDERNO", f.OrderNo, {mtOrderLines, mtOrders});
    if (!f.StatusSubGroup.isEmpty())
        b.Where(QStringLiteral("st.STATUSSUBGROUP = :STATUSSUBGROUP"), QStringLiteral("STATUSSUBGROUP"),
                f.StatusSubGroup, {mtStatus});
    b.Key("hl.STATUSID", "STATUSID", f.StatusID, {});

    // select and group are filled in step, one entry each per column, before the sum is added to
    // select alone.
    QStringList select, group;
    // Goes through the boxes in enum order, so the column order does not depend on the order in
    // which they were ticked.
    for (int g = 0; g < mgCount; ++g) {
        if (!groups[size_t(g)])
            continue;
        b.Use(MvGroups[g].tables);
        for (const TMvColumn &c : MvGroups[g].columns) {
            const QString field = QLatin1String(c.field);
            // With the order and priority boxes both ticked, CREATEDATE, VAS and SUBPACK come up
            // twice and are taken once. This holds only while a field name stands for the same
            // expression in each box, so a new column with another meaning needs a name of its
            // own.
            if (view.Fields.contains(field))
                continue;
            view.Fields.append(field);
            select.append(QLatin1String(c.expression) + QStringLiteral(" as ") + field);
            group.append(QLatin1String(c.grouped ? c.grouped : c.expression));
        }
    }
    // The one column that is not grouped on. Its field name joins Fields only at the end, which is
    // why the sort check below asks for UNITQTY separately.
    select.append(QStringLiteral("sum(hl.UNITQTY) as UNITQTY"));

    // A sort stays only while every field of it is still in the view.
    for (const QString &entry : sort) {
        // The entry "orderno desc" gives the name ORDERNO and is kept as "ORDERNO DESC"; a second
        // word other than DESC counts as ascending. The sort becomes part of the SQL text, so the
        // name has to match a known field before it is used.
        const QString name = entry.section(u' ', 0, 0).toUpper();
        const bool descending = entry.section(u' ', 1).trimmed().compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
        if (name != QLatin1String("UNITQTY") && !view.Fields.contains(name)) {
            // One unknown field drops the whole sort, including entries already accepted, rather
            // than leaving a partial order.
            view.Sort.clear();
            break;
        }
        view.Sort.append(descending ? name + QStringLiteral(" DESC") : name);
    }

    QString sql = QStringLiteral("select ") + select.join(QStringLiteral(", ")) + QStringLiteral("\nfrom HULINE hl");
    // Writing in enum order puts each table after those its condition reads, whatever order they
    // were marked in.
    for (int t = 0; t < mtCount; ++t)
        if (view.Tables[size_t(t)])
            sql += u'\n' + QLatin1String(MvJoins[t].text);
    if (!b.FWhere.isEmpty())
        sql += QStringLiteral("\nwhere ") + b.FWhere.join(QStringLiteral(" and "));
    // With no box ticked there is nothing to group on: the sum runs over all matching lines and
    // gives a single row, so no order is written either.
    if (!group.isEmpty()) {
        sql += QStringLiteral("\ngroup by ") + group.join(QStringLiteral(", "));
        if (!view.Sort.isEmpty()) {
            QStringList order;
            // PostgreSQL puts nulls first in a descending order by default; this keeps them last
            // in both directions. A bare UNITQTY here means the result column, so it sorts by the
            // sum and not by the quantity of a line.
            for (const QString &s : view.Sort)
                order.append(s + QStringLiteral(" NULLS LAST"));
            sql += QStringLiteral("\norder by ") + order.join(QStringLiteral(", "));
        }
    }
    view.Fields.append(QStringLiteral("UNITQTY"));
    view.SQL = sql;
    return view;
}

// Works on a copy of the filter, so the caller's own stays unchanged. An invalid number raises
// from Build before the query is touched, which leaves the rows shown so far in place.
TMovementView TCProcessMovementsView::Run(const TMovementViewFilter &filter, const TMovementGroups &groups,
                                          const QStringList &sort)
{
    TMovementViewFilter bounded = filter;
    // Replaces whatever the caller put in UserClientIDs with the session's list. Empty parts are
    // skipped, so "3,,7" gives 3 and 7. Build reads the list only when neither a customer nor a
    // client is chosen.
    bounded.UserClientIDs = FCore.User().FClientIDs.split(u',', Qt::SkipEmptyParts);
    TMovementView view = Build(bounded, groups, sort);
    RefreshQuery(FQuery, view.SQL, view.Params, 1);
    return view;
}
