/*
 * Builds the SQL text and bound parameters for the orders screen without running anything. Orders
 * starts from one fixed select and appends a condition for each criterion that is set; the other
 * methods fill in a fixed statement for one order or one line. Values travel as parameters, but
 * sort columns cannot be bound, so SortOf first reduces the grid's sort list to known names.
 */
#include "orders/enquiry/uOrdersEnquiry.h"

#include "core/db/uLikeCondition.h"


namespace ordersenquiry_detail {

// The inner select is wrapped as O so that conditions and sorting can use computed columns such as
// CREATEUSER or KITSKU by name. The text ends inside a where clause, which lets Orders append each
// further condition with " and ". The lookups with "limit 1" stay subselects because a join on a
// number held by several rows would repeat the order.
const QString kOrderSelect = QStringLiteral(
    "select * from (select OH.*, OT.ORDERTYPEDESC, "
    "trim(coalesce(CU.USERNAME, '')) || ' ' || trim(coalesce(CU.USERSURNAME, '')) as CREATEUSER, "
    "XU.USERNAME as CLOSEUSERNAME, S.STATUSDESC, M.STATUSDESC as MODE, CO.COURIERNAME, CO.CREATETRACKINGNO, "
    "CM.CHECKMETHODDESC, SL.SERVICELEVELCODE, "
    "(select trim(A.AREANO) || ' - ' || trim(A.AREADESC) from AREAS A where A.AREANO = OH.PROCESSAREANO "
    " order by A.AREAID limit 1) as PROCESSAREA, "
    "(select L.LOCATIONNAME1 from LOCATIONS L where L.LOCATIONNO = OH.DESTNO and L.LOCATIONTYPEID = 2 "
    " order by L.LOCATIONID limit 1) as LOCATIONNAME, "
    "(select sum(OL.QTYORDERED) from ORDERLINE OL where OL.ORDERID = OH.ORDERID) as QTYORDERED, "
    "P.ORDERNO as PROMOORDERNO, "
    "(select PM.STYLENO from ORDERLINE KL join PRODUCTMASTER PM on PM.PRODUCTID = KL.PRODUCTID "
    " where KL.ORDERLINEID = OH.KITORDERLINEID) as KITSKU, "
    "(select count(*) from ORDERATTACHMENTS OA where OA.ORDERID = OH.ORDERID) as ATTACHMENTCOUNT "
    "from ORDERHEADER OH left join ORDERTYPES OT on OT.ORDERTYPEID = OH.ORDERTYPEID "
    "left join SYSUSERS CU on CU.UID = OH.CREATEUID left join SYSUSERS XU on XU.UID = OH.CLOSEUID "
    "left join STATUS S on S.STATUSID = OH.STATUSID left join STATUS M on M.STATUSID = OH.MODEID "
    "left join COURIERS CO on CO.COURIERID = OH.COURIERID "
    "left join CHECKINGMETHODS CM on CM.CHECKMETHODID = OH.CHECKMETHODID "
    "left join SERVICELEVELS SL on SL.SERVICELEVELID = OH.SERVICELEVELID "
    "left join ORDERHEADER P on P.ORDERID = OH.PARENTORDERID) O "
    "where O.CREATEDATE >= :DATEFROM and O.CREATEDATE < :DATETO");

// Used twice: Summary totals each of these columns, and Lines accepts them as sort columns. A
// stage missing here would have no value in the totals row.
const QStringList kStages{"QTYNW", "QTYAL", "QTYPR", "QTYPI", "QTYPA", "QTYIN", "QTYPD", "QTYCK",
                          "QTYDP", "QTYCG", "QTYCD", "QTYSL", "QTYCN", "QTYSD", "QTYCA", "QTYCM"};

// Names must be in upper case, because SortOf compares after converting the request to upper case.
const QStringList kLineColumns{"ORDERLINEID", "LINENO", "STYLENO", "STYLEDESC", "COLOURDESC", "SIZECODE", "SIZEDESC",
                               "SKUNO", "DEPARTMENTNO", "TYPENO", "CONTROLLERCODE", "CUSTOMERDESC", "ITEMATT1",
                               "ITEMATT2", "ITEMATTVALUE1", "ITEMATTVALUE2", "ITEMATTVALUE3", "REF1", "REF2", "QTYRB",
                               "QTYORDERED", "VASTEXT"};

} // namespace ordersenquiry_detail

namespace oed = ordersenquiry_detail;

// Built once on first use. A grid column whose field is not listed here can be shown, but its sort
// request is dropped by SortOf without a message.
const QStringList &TCOrdersEnquiry::OrderColumns()
{
    static const QStringList columns = [] {
        QStringList c{"ORDERID", "ORDERNO", "ORDERTYPEDESC", "MODE", "PROMOORDERNO", "KITSKU", "ORDERSOURCE",
                      "CREATEDATE", "DUEDATE", "STARTDATE", "CONFIRMFROMDATE", "SHIPFROMDATE", "PRIORITY",
                      "SEQUENCENO", "PROCESSAREA", "VAS", "SUBPACK", "REQUIREWEIGHTANDDIMS", "SUBPACKVERSION",
                      "CHECKMETHODDESC", "SERVICELEVELCODE", "COURIERNAME", "COURIERREF", "XDP", "QTYORDERED",
                      "DESPATCHDATE", "CREATEUSER", "DESTNO", "DESTNAME1", "DESTNAME2", "DESTREF", "DESTCONTACT",
                      "DESTHUB", "SALESORG", "NOTE1", "NOTE2", "LOCATIONNAME", "STATUSDESC", "CLOSEDATE",
                      "CLOSEUSERNAME", "CLOSEREASON", "EXPORTTRIGGER", "EXPORTID", "INVOICEPRINTED",
                      "ATTACHMENTCOUNT", "REFERENCE1", "REFERENCE2", "REFERENCE3", "WIPDATE", "ALLOCATIONRESULT",
                      "AUTOCREATEPACKING"};
        return c;
    }();
    return columns;
}

// Keeps the order of the request, which is the sort priority. For "orderno desc, foo, createdate"
// the result is "ORDERNO DESC,CREATEDATE". An empty result means no usable sort was asked for.
QString TCOrdersEnquiry::SortOf(const QString &sort, const QStringList &columns)
{
    QStringList kept;
    for (const QString &part : sort.split(u',', Qt::SkipEmptyParts)) {
        const QString p = part.trimmed().toUpper();
        const bool desc = p.endsWith(QLatin1String(" DESC"));
        // Cuts the five characters of " DESC", space included. Another suffix stays part of the
        // name, which then matches no column and is left out.
        const QString name = desc ? p.left(p.size() - 5).trimmed() : p;
        if (columns.contains(name))
            kept.append(desc ? name + QStringLiteral(" DESC") : name);
    }
    return kept.join(u',');
}

TOrdersStatement TCOrdersEnquiry::Orders(const TOrdersFilter &f)
{
    TOrdersStatement s;
    s.SQL = oed::kOrderSelect;
    // The upper bound is midnight after the last day and is compared with "<". With To on the 31st
    // the bound is the start of the 1st, so an order created at 23:59 on the 31st is still listed.
    s.Params = {{QStringLiteral("DATEFROM"), QDateTime(f.From, QTime(0, 0))},
                {QStringLiteral("DATETO"), QDateTime(f.To.addDays(1), QTime(0, 0))}};
    QString orderNo;
    const QString orderCondition =
        LikeOrEqualsCondition(QStringLiteral("O.ORDERNO"), QStringLiteral("ORDERNO"), f.OrderNo, orderNo);
    // An empty condition means no filter on the number. The parameter is added together with the
    // text, so the statement does not carry a value it has no place for.
    if (!orderCondition.isEmpty()) {
        s.SQL += QStringLiteral(" and ") + orderCondition;
        s.Params.append({QStringLiteral("ORDERNO"), orderNo});
    }
    if (f.ClientID > 0) {
        s.SQL += QStringLiteral(" and O.CLIENTID = :CLIENTID");
        s.Params.append({QStringLiteral("CLIENTID"), f.ClientID});
    } else {
        // Without a chosen client the list is still limited to the clients of the user, passed as
        // one array parameter whatever their number.
        s.SQL += QStringLiteral(" and O.CLIENTID = any(:USERCLIENTS::integer[])");
        s.Params.append({QStringLiteral("USERCLIENTS"), IdArrayText(f.UserClientIDs)});
    }
    // Null fails this test, and so does the -1 that closing an order writes to EXPORTID.
    if (f.ExportedOnly)
        s.SQL += QStringLiteral(" and O.EXPORTID > 0");
    if (f.OrderTypeID > 0) {
        s.SQL += QStringLiteral(" and O.ORDERTYPEID = :ORDERTYPEID");
        s.Params.append({QStringLiteral("ORDERTYPEID"), f.OrderTypeID});
    }
    // Orders without a mode hold null, which is not greater than 0, and drop out.
    if (f.BlockedOnly)
        s.SQL += QStringLiteral(" and O.MODEID > 0");
    // The numbers are ORDERHEADER.STATUSID values: 1400 open, 1410 and 1420 in progress, 1450
    // closed. stAny adds no condition.
    switch (f.Status) {
    case TOrdersFilter::stAny:
        break;
    case TOrdersFilter::stOpen:
        s.SQL += QStringLiteral(" and O.STATUSID = 1400");
        break;
    case TOrdersFilter::stOpenWIP:
        s.SQL += QStringLiteral(" and O.STATUSID in (1400, 1410, 1420)");
        break;
    case TOrdersFilter::stWIP:
        s.SQL += QStringLiteral(" and O.STATUSID in (1410, 1420)");
        break;
    case TOrdersFilter::stClosed:
        s.SQL += QStringLiteral(" and O.STATUSID = 1450");
        break;
    }
    s.SQL += OrderByClause(SortOf(f.Sort, OrderColumns()), QStringLiteral("ORDERID"));
    return s;
}

TOrdersStatement TCOrdersEnquiry::Lines(int orderID, const QString &sort)
{
    TOrdersStatement s;
    // Wrapped as L for the same reason as the order statement: the product and customer columns
    // can then be sorted by plain name. Left joins keep a line whose product or customer is not
    // found.
    s.SQL = QStringLiteral(
                "select * from (select OL.*, P.STYLENO, P.STYLEDESC, P.COLOURDESC, P.SIZECODE, P.SIZEDESC, P.SKUNO, "
                "P.DEPARTMENTNO, P.TYPENO, P.CONTROLLERCODE, C.CUSTOMERDESC from ORDERLINE OL "
                "left join PRODUCTMASTER P on P.PRODUCTID = OL.PRODUCTID "
                "left join CUSTOMERS C on C.CUSTOMERID = OL.CUSTOMERID where OL.ORDERID = :ORDERID) L")
            + OrderByClause(SortOf(sort, oed::kLineColumns + oed::kStages), QStringLiteral("LINENO, ORDERLINEID"));
    s.Params = {{QStringLiteral("ORDERID"), orderID}};
    return s;
}

TOrdersStatement TCOrdersEnquiry::Summary(int orderID)
{
    // No group by, so exactly one row comes back. For an order without lines LINES is 0 and the
    // sums are null.
    QStringList sums{QStringLiteral("count(*) as LINES"), QStringLiteral("sum(QTYORDERED) as QTYORDERED")};
    for (const QString &stage : oed::kStages)
        sums.append(QStringLiteral("sum(%1) as %1").arg(stage));
    return {QStringLiteral("select ") + sums.join(QStringLiteral(", "))
                + QStringLiteral(" from ORDERLINE where ORDERID = :ORDERID"),
            {{QStringLiteral("ORDERID"), orderID}}};
}

TOrdersStatement TCOrdersEnquiry::Stock(int orderLineID)
{
    // A bin, type or status that is not found leaves a blank and keeps the stock in the list.
    // HULINEID comes last in the sort to make the order the same on each read.
    return {QStringLiteral("select B.BINNO, H.HUNO, T.HUTYPEDESC, L.UNITQTY, S.STATUSDESC, L.HULINEID from HULINE L "
                           "join HUHEADER H on H.HUID = L.HUID left join BINS B on B.BINID = H.BINID "
                           "left join HUTYPES T on T.HUTYPEID = H.HUTYPEID left join STATUS S on S.STATUSID = L.STATUSID "
                           "where L.ORDERLINEID = :ORDERLINEID order by S.SORTINDEX, B.BINNO, H.HUNO, L.HULINEID"),
            {{QStringLiteral("ORDERLINEID"), orderLineID}}};
}

TOrdersStatement TCOrdersEnquiry::LineDetail(int orderLineID)
{
    // The serial numbers between <SerNo> tags of the import line, each quoted, joined by ", ".
    return {QStringLiteral("select LINENO, sum(QTYORDERED) as QTY, INPUTLINE, left(array_to_string(array("
                           "select '\"' || m[1] || '\"' from regexp_matches(INPUTLINE, '<SerNo>(.*?)</SerNo>', 'g') "
                           "as m), ', '), 100) as SERIALNUMBERS from ORDERLINEDETAIL "
                           "where ORDERLINEID = :ORDERLINEID group by LINENO, INPUTLINE order by LINENO, INPUTLINE"),
            {{QStringLiteral("ORDERLINEID"), orderLineID}}};
}
