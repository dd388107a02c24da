/*
 * Builds one summed quantity query from a row of toggle buttons and a set of filters. GroupButtons
 * ties each button position to select fields, needed tables and grid columns. CollectGroupFields
 * gathers those of the pressed buttons, BuildPOQuery adds the tables and conditions of the
 * filters, and BuildPOJoins turns the table names into join text. INTAKELINE, alias a, is in every
 * query, as the four sums read it. Table names and aliases have to agree between the button list
 * and the join list, since they meet only as strings.
 */
#include "reports/enquiries/uPOEnquiries.h"

#include <QRegularExpression>

namespace {

// "poh.CREATEDATE as POHDATE": the expression before " as ", the name after it (or after
// the alias's "." without one).
QString GroupExpression(const QString &field)
{
    // Group by takes no alias, so the text from " as " on is cut: "sn.CREATEDATE as ASNDATE"
    // groups by sn.CREATEDATE.
    const qsizetype as = field.indexOf(QLatin1String(" as "), 0, Qt::CaseInsensitive);
    return as < 0 ? field : field.left(as);
}

QString GroupOutputName(const QString &field)
{
    const qsizetype as = field.indexOf(QLatin1String(" as "), 0, Qt::CaseInsensitive);
    if (as >= 0)
        return field.mid(as + 4).trimmed();
    // Without a dot the search gives -1 and mid(0) returns the whole text; "cl.CLIENTDESC" gives
    // CLIENTDESC.
    return field.mid(field.indexOf(u'.') + 1);
}

} // namespace

const QList<TCPOEnquiries::TGroupButton> &TCPOEnquiries::GroupButtons()
{
    const QStringList items = {QStringLiteral("ITEMS")};
    const QStringList products = {QStringLiteral("ITEMS"), QStringLiteral("PRODUCTMASTER")};
    // A button's place here is its index in the down list, so the two have to keep the same order.
    // Each entry must name every table its joins pass through: the client is reached from ITEMS
    // over CUSTOMERS, and if one were left out, a join would refer to an alias that doesn't exist.
    // The PO button also groups by POID, which has no grid column, so two POs with the same number
    // stay on separate rows.
    static const QList<TGroupButton> buttons = {
        {QStringLiteral("btnClientDesc"), QStringLiteral("Client"), {QStringLiteral("cl.CLIENTDESC")},
         {QStringLiteral("ITEMS"), QStringLiteral("CUSTOMERS"), QStringLiteral("CLIENTS")},
         {{QStringLiteral("CLIENTDESC"), QStringLiteral("Client")}}},
        {QStringLiteral("btnCustomerDesc"), QStringLiteral("Customer"), {QStringLiteral("cs.CUSTOMERDESC")},
         {QStringLiteral("ITEMS"), QStringLiteral("CUSTOMERS")},
         {{QStringLiteral("CUSTOMERDESC"), QStringLiteral("Customer")}}},
        {QStringLiteral("btnItemAtt1"), QStringLiteral("ItemAtt1"), {QStringLiteral("it.ITEMATT1")}, items,
         {{QStringLiteral("ITEMATT1"), QStringLiteral("ITEMATT1")}}},
        {QStringLiteral("btnItemAtt2"), QStringLiteral("ItemAtt2"), {QStringLiteral("it.ITEMATT2")}, items,
         {{QStringLiteral("ITEMATT2"), QStringLiteral("ItemAtt2")}}},
        {QStringLiteral("btnItemAttValue1"), QStringLiteral("ItemAttValue1"), {QStringLiteral("it.ITEMATTVALUE1")},
         items, {{QStringLiteral("ITEMATTVALUE1"), QStringLiteral("ItemAttValue1")}}},
        {QStringLiteral("btnItemAttValue2"), QStringLiteral("ItemAttValue2"), {QStringLiteral("it.ITEMATTVALUE2")},
         items, {{QStringLiteral("ITEMATTVALUE2"), QStringLiteral("ItemAttValue2")}}},
        {QStringLiteral("btnItemAttValue3"), QStringLiteral("ItemAttValue3"), {QStringLiteral("it.ITEMATTVALUE3")},
         items, {{QStringLiteral("ITEMATTVALUE3"), QStringLiteral("ItemAttValue3")}}},
        {QStringLiteral("btnDepartmentDesc"), QStringLiteral("Dep"), {QStringLiteral("dp.DEPARTMENTDESC")},
         {QStringLiteral("ITEMS"), QStringLiteral("PRODUCTMASTER"), QStringLiteral("DEPARTMENTS")},
         {{QStringLiteral("DEPARTMENTDESC"), QStringLiteral("Department")}}},
        {QStringLiteral("btnTypeNo"), QStringLiteral("Type"), {QStringLiteral("pr.TYPENO")}, products,
         {{QStringLiteral("TYPENO"), QStringLiteral("Type")}}},
        {QStringLiteral("btnStyleNo"), QStringLiteral("Style"),
         {QStringLiteral("pr.STYLENO"), QStringLiteral("pr.STYLEDESC")}, products,
         {{QStringLiteral("STYLENO"), QStringLiteral("Style #")},
          {QStringLiteral("STYLEDESC"), QStringLiteral("Style description")}}},
        {QStringLiteral("btnColourDesc"), QStringLiteral("Colour"), {QStringLiteral("pr.COLOURDESC")}, products,
         {{QStringLiteral("COLOURDESC"), QStringLiteral("Colour")}}},
        {QStringLiteral("btnSizeDesc"), QStringLiteral("Size"), {QStringLiteral("pr.SIZEDESC")}, products,
         {{QStringLiteral("SIZEDESC"), QStringLiteral("Size desc")}}},
        {QStringLiteral("btnSKUNo"), QStringLiteral("SKU"), {QStringLiteral("pr.SKUNO")}, products,
         {{QStringLiteral("SKUNO"), QStringLiteral("SKU")}}},
        {QStringLiteral("btnPONo"), QStringLiteral("PO"),
         {QStringLiteral("poh.POID"), QStringLiteral("poh.PONO"), QStringLiteral("poh.CREATEDATE as POHDATE")},
         {QStringLiteral("POHEADER")},
         {{QStringLiteral("PONO"), QStringLiteral("PO No")}, {QStringLiteral("POHDATE"), QStringLiteral("PO Create date")}}},
        {QStringLiteral("btnDeliveryID"), QStringLiteral("Del"),
         {QStringLiteral("dh.DELIVERYID"), QStringLiteral("dh.ACCEPTDATE as DELDATE")}, {QStringLiteral("DELIVERYHEADER")},
         {{QStringLiteral("DELIVERYID"), QStringLiteral("Delivery ID")},
          {QStringLiteral("DELDATE"), QStringLiteral("Delivery accept date")}}},
        {QStringLiteral("btnASNNo"), QStringLiteral("ASN"),
         {QStringLiteral("sn.ASNNO"), QStringLiteral("sn.CREATEDATE as ASNDATE")}, {QStringLiteral("ASNHEADER")},
         {{QStringLiteral("ASNNO"), QStringLiteral("ASN No")}, {QStringLiteral("ASNDATE"), QStringLiteral("ASN create date")}}},
        {QStringLiteral("btnASNHUNo"), QStringLiteral("ASN HU"),
         {QStringLiteral("snhu.ASNHUNO"), QStringLiteral("dim.DIMENSIONDESC")},
         {QStringLiteral("ASNHEADER"), QStringLiteral("ASNHUHEADER"), QStringLiteral("DIMENSIONS")},
         {{QStringLiteral("ASNHUNO"), QStringLiteral("ASN HU")}, {QStringLiteral("DIMENSIONDESC"), QStringLiteral("Dimension")}}},
    };
    return buttons;
}

const QList<TCPOEnquiries::TColumn> &TCPOEnquiries::QuantityColumns()
{
    // These names double as sort fields, so they have to match the aliases of the sums in
    // BuildPOQuery, apart from case.
    static const QList<TColumn> columns = {
        {QStringLiteral("ORDEREDQTY"), QStringLiteral("Ordered")},
        {QStringLiteral("RECEIVEDQTY"), QStringLiteral("Received")},
        {QStringLiteral("STACKEDQTY"), QStringLiteral("Stacked")},
        {QStringLiteral("STAGEDQTY"), QStringLiteral("Staged")},
    };
    return columns;
}

// True with no ID means there is nothing to filter by; false means the text is no usable ID, and
// the ID is then empty too.
bool TCPOEnquiries::ParseDeliveryID(const QString &text, std::optional<int> &id)
{
    id.reset();
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return true;
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    bool ok = false;
    const int value = trimmed.toInt(&ok);
    // toInt refuses what overflows, such as 99999999999, and the pattern refuses signs that toInt
    // would take: "+12" and "-5" fail, " 12 " gives 12.
    if (!ok || !digits.match(trimmed).hasMatch())
        return false;
    id = value;
    return true;
}

void TCPOEnquiries::AddGroupField(QStringList &fields, const QString &field)
{
    // The first mention fixes a field's place in both the select list and the group by.
    if (!fields.contains(field))
        fields.append(field);
}

void TCPOEnquiries::AddJoinTable(QStringList &tables, const QString &table)
{
    // The order in which tables are added doesn't matter, as BuildPOJoins follows its own.
    if (!tables.contains(table))
        tables.append(table);
}

void TCPOEnquiries::CollectGroupFields(const QList<bool> &down, QStringList &fields, QStringList &tables)
{
    const QList<TGroupButton> &buttons = GroupButtons();
    // The shorter list ends the loop, so buttons without an entry in down count as up.
    for (int n = 0; n < buttons.size() && n < down.size(); ++n) {
        if (!down[n])
            continue;
        for (const QString &field : buttons[n].Fields)
            AddGroupField(fields, field);
        for (const QString &table : buttons[n].Tables)
            AddJoinTable(tables, table);
    }
}

QString TCPOEnquiries::BuildPOJoins(const QStringList &tables, TStart start)
{
    struct TJoin {
        const char *Table;
        const char *Text;
    };
    // Joins are written in this order, and each may use only aliases that come before it: it
    // before cs and pr, cs before cl, pr before dp, snhu before dim.
    static const TJoin joins[] = {
        {"DELIVERYHEADER", " left join DELIVERYHEADER dh on dh.POID = a.POID"},
        {"ITEMS", " left join ITEMS it on it.ITEMID = a.ITEMID"},
        {"CUSTOMERS", " left join CUSTOMERS cs on cs.CUSTOMERID = it.CUSTOMERID"},
        {"CLIENTS", " left join CLIENTS cl on cl.CLIENTID = cs.CLIENTID"},
        {"PRODUCTMASTER", " left join PRODUCTMASTER pr on pr.PRODUCTID = it.PRODUCTID"},
        {"DEPARTMENTS", " left join DEPARTMENTS dp on dp.DEPARTMENTNO = pr.DEPARTMENTNO"},
        {"POHEADER", " left join POHEADER poh on poh.POID = a.POID"},
        {"ASNHEADER", " left join ASNHEADER sn on sn.ASNID = a.ASNID"},
        {"ASNHUHEADER", " left join ASNHUHEADER snhu on snhu.ASNHUID = a.ASNHUID"},
        {"DIMENSIONS", " left join DIMENSIONS dim on dim.DIMENSIONID = snhu.DIMENSIONID"},
    };
    QString text;
    // The starting table keeps its rows even without intake lines: a PO searched by number alone
    // still gives a row with null sums, where a start from INTAKELINE would find nothing.
    switch (start) {
    case TStart::PurchaseOrders:
        text = QStringLiteral(" from POHEADER poh left join INTAKELINE a on a.POID = poh.POID");
        break;
    case TStart::Deliveries:
        text = QStringLiteral(" from DELIVERYHEADER dh left join INTAKELINE a on a.POID = dh.POID");
        break;
    case TStart::Lines:
        text = QStringLiteral(" from INTAKELINE a");
        break;
    }
    // With CUSTOMERS and ITEMS asked for, the walk writes ITEMS first, whatever their order in
    // tables. A name that isn't in the join list adds nothing. Repeating the starting table would
    // define its alias twice.
    for (const TJoin &join : joins) {
        const QString table = QLatin1String(join.Table);
        if (!tables.contains(table))
            continue;
        // The starting table is there already.
        if ((start == TStart::PurchaseOrders && table == QLatin1String("POHEADER"))
            || (start == TStart::Deliveries && table == QLatin1String("DELIVERYHEADER")))
            continue;
        text += QLatin1String(join.Text);
    }
    return text;
}

TCPOEnquiries::TQuery TCPOEnquiries::BuildPOQuery(const QList<bool> &down, const TFilter &filter,
                                                  const QStringList &sortColumns)
{
    TQuery q;
    // The buttons come first; the filters below then add tables that no pressed button has asked
    // for.
    CollectGroupFields(down, q.Fields, q.Tables);

    QStringList where;
    const QString po = filter.PONo.trimmed();
    const QString style = filter.StyleNo.trimmed();
    if (!po.isEmpty()) {
        AddJoinTable(q.Tables, QStringLiteral("POHEADER"));
        where.append(QStringLiteral("poh.PONO = :PONO"));
        q.Params.append({QStringLiteral("PONO"), po});
    }
    // Tests whether an ID is present, not its value, so 0 would filter as well.
    if (filter.DeliveryID) {
        AddJoinTable(q.Tables, QStringLiteral("DELIVERYHEADER"));
        where.append(QStringLiteral("dh.DELIVERYID = :DELIVERYID"));
        q.Params.append({QStringLiteral("DELIVERYID"), *filter.DeliveryID});
    }
    if (!style.isEmpty()) {
        // ITEMS is needed too, because the PRODUCTMASTER join reads it.PRODUCTID.
        AddJoinTable(q.Tables, QStringLiteral("ITEMS"));
        AddJoinTable(q.Tables, QStringLiteral("PRODUCTMASTER"));
        where.append(QStringLiteral("pr.STYLENO = :STYLENO"));
        q.Params.append({QStringLiteral("STYLENO"), style});
    }
    // With both a PO and a delivery given, the PO sets the start and the delivery stays a
    // condition over its join.
    const TStart start = !po.isEmpty()       ? TStart::PurchaseOrders
                         : filter.DeliveryID ? TStart::Deliveries
                                             : TStart::Lines;

    QStringList select = q.Fields;
    select.append(QStringLiteral("SUM(a.OrderedQty) as OrderedQTY, SUM(a.ReceivedQty) as ReceivedQTY, "
                                 "SUM(a.StackedQty) as StackedQTY, SUM(a.StagedQty) as StagedQTY"));
    q.SQL = QStringLiteral("select ") + select.join(QStringLiteral(", ")) + BuildPOJoins(q.Tables, start);
    if (!where.isEmpty())
        q.SQL += QStringLiteral(" Where ") + where.join(QStringLiteral(" and "));
    // With no button pressed the sums alone make one total row, which needs neither grouping nor
    // sorting.
    if (!q.Fields.isEmpty()) {
        QStringList groups, names;
        // The PO button alone gives the groups poh.POID, poh.PONO, poh.CREATEDATE and the names
        // POID, PONO, POHDATE. A sort by POHDATE is therefore accepted and one by CREATEDATE
        // dropped.
        for (const QString &field : q.Fields) {
            groups.append(GroupExpression(field));
            names.append(GroupOutputName(field));
        }
        for (const TColumn &column : QuantityColumns())
            names.append(column.Field);
        q.SQL += QStringLiteral(" group by ") + groups.join(QStringLiteral(", ")) + ListedOrderBy(sortColumns, names);
    }
    return q;
}
