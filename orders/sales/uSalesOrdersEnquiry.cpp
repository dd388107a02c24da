/*
 * Builds the SQL text and bound parameters for the sales order enquiry, its line detail and the
 * picker of open sales orders; nothing is run here. The caller gets a statement whose placeholders
 * match its parameter list, so a condition and its parameter are added together. The two enquiry
 * statements take their stage sums and part of their sortable columns from the one StageColumns
 * list. Both wrap the grouped select in an outer one, so that sorting works on plain result names.
 */
#include "orders/sales/uSalesOrdersEnquiry.h"

#include "core/db/uLikeCondition.h"
#include "orders/enquiry/uOrdersEnquiry.h"

// A column added here appears in the sums and in the sortable columns of both enquiry statements,
// so it must exist in ORDERLINE. QTYORDERED stays out because Sums and the column lists name it
// themselves.
const QStringList &TCSalesOrdersEnquiry::StageColumns()
{
    static const QStringList stages{"QTYNW", "QTYAL", "QTYPR", "QTYPI", "QTYPA", "QTYPD", "QTYCK", "QTYDP",
                                    "QTYCG", "QTYCD", "QTYSL", "QTYCN", "QTYSD", "QTYCA", "QTYCM"};
    return stages;
}

namespace salesordersenquiry_detail {

// For the alias L the text starts "sum(L.QTYORDERED) as QTYORDERED, sum(L.QTYNW) as QTYNW". Each
// sum keeps its column's name, which is what the outer order by relies on.
QString Sums(const QString &alias)
{
    QStringList sums{QStringLiteral("sum(%1.QTYORDERED) as QTYORDERED").arg(alias)};
    for (const QString &s : TCSalesOrdersEnquiry::StageColumns())
        sums.append(QStringLiteral("sum(%1.%2) as %2").arg(alias, s));
    return sums.join(QStringLiteral(", "));
}

} // namespace salesordersenquiry_detail

namespace soed = salesordersenquiry_detail;

TSalesOrdersStatement TCSalesOrdersEnquiry::SalesOrders(const TSalesOrdersFilter &f)
{
    TSalesOrdersStatement s;
    QString where = QStringLiteral(" where S.CREATEDATE >= :DATEFROM and S.CREATEDATE < :DATETO");
    // The end is the midnight after the last day and is excluded: with To at 30 June the bound is
    // 1 July 00:00, so an order created on 30 June at 23:59 still counts.
    s.Params = {{QStringLiteral("DATEFROM"), QDateTime(f.From, QTime(0, 0))},
                {QStringLiteral("DATETO"), QDateTime(f.To.addDays(1), QTime(0, 0))}};
    QString no;
    const QString condition =
        LikeOrEqualsCondition(QStringLiteral("S.SALESORDERNO"), QStringLiteral("SALESORDERNO"), f.SalesOrderNo, no);
    // The helper leaves the value to bind in "no"; without a condition there is no placeholder, so
    // nothing may be bound either.
    if (!condition.isEmpty()) {
        where += QStringLiteral(" and ") + condition;
        s.Params.append({QStringLiteral("SALESORDERNO"), no});
    }
    // Just one of the two client conditions is added: the chosen client, or the list of the user's
    // clients when ClientID is 0.
    if (f.ClientID > 0) {
        where += QStringLiteral(" and S.CLIENTID = :CLIENTID");
        s.Params.append({QStringLiteral("CLIENTID"), f.ClientID});
    } else {
        where += QStringLiteral(" and S.CLIENTID = any(:USERCLIENTS::integer[])");
        s.Params.append({QStringLiteral("USERCLIENTS"), IdArrayText(f.UserClientIDs)});
    }
    // One flag alone selects its own status, both select either status, and neither adds no
    // condition, so sales orders in any status come back.
    if (f.Open != f.Closed)
        where += f.Open ? QStringLiteral(" and S.STATUSID = 1460") : QStringLiteral(" and S.STATUSID = 1470");
    else if (f.Open)
        where += QStringLiteral(" and S.STATUSID in (1460, 1470)");
    // These must be result names of the inner select, since the order by stands outside it.
    QStringList columns{"SALESORDERID", "SALESORDERNO", "CLIENTNAME", "CREATEDATE", "QTYORDERED", "DESTNO",
                        "CREATEUSER", "DESTNAME1", "DESTNAME2", "DESTADDRESS1", "DESTADDRESS2", "DESTCITY",
                        "DESTPOSTALCODE", "DESTCOUNTRYCODE", "DESTCONTACT", "DESTTELEPHONE", "STATUSDESC"};
    columns += StageColumns();
    // The left joins keep a sales order that has no orders or lines. The sums add up one row per
    // order line, so a further join that matches several rows would multiply them. Other columns
    // of S need not be grouped as long as SALESORDERID is the primary key; columns of the joined
    // tables must be.
    s.SQL = QStringLiteral(
                "select * from (select S.SALESORDERID, S.SALESORDERNO, C.CLIENTNAME, S.CREATEDATE, S.DESTNO, "
                "trim(coalesce(U.USERNAME, '')) || ' ' || trim(coalesce(U.USERSURNAME, '')) as CREATEUSER, "
                "S.DESTNAME1, S.DESTNAME2, S.DESTADDRESS1, S.DESTADDRESS2, S.DESTCITY, S.DESTPOSTALCODE, "
                "S.DESTCOUNTRYCODE, S.DESTCONTACT, S.DESTTELEPHONE, ST.STATUSDESC, S.STATUSID, ")
            + soed::Sums(QStringLiteral("L"))
            + QStringLiteral(" from SALESORDERS S left join ORDERHEADER O on O.SALESORDERID = S.SALESORDERID "
                             "left join ORDERLINE L on L.ORDERID = O.ORDERID left join SYSUSERS U on U.UID = S.CREATEUID "
                             "left join CLIENTS C on C.CLIENTID = S.CLIENTID left join STATUS ST on ST.STATUSID = "
                             "S.STATUSID")
            + where
            + QStringLiteral(" group by S.SALESORDERID, C.CLIENTNAME, U.USERNAME, U.USERSURNAME, ST.STATUSDESC) X")
            + OrderByClause(TCOrdersEnquiry::SortOf(f.Sort, columns), QStringLiteral("SALESORDERNO"));
    return s;
}

// Lines of different orders fall together when product, customer and the listed attributes agree:
// 3 units in one order and 4 in another show as one row of 7. A column added to the select that is
// not a sum must go into the group by as well.
TSalesOrdersStatement TCSalesOrdersEnquiry::Lines(int salesOrderID, const QString &sort)
{
    QStringList columns{"STYLENO", "STYLEDESC", "COLOURDESC", "SIZEDESC", "SKUNO", "CUSTOMERDESC", "ITEMATT1",
                        "ITEMATT2", "ITEMATTVALUE1", "ITEMATTVALUE2", "ITEMATTVALUE3", "QTYORDERED"};
    columns += StageColumns();
    return {QStringLiteral("select * from (select L.PRODUCTID, C.CUSTOMERDESC, P.STYLENO, P.STYLEDESC, P.COLOURDESC, "
                           "P.SIZEDESC, P.SKUNO, L.ITEMATT1ENABLED, L.ITEMATT1, L.ITEMATT2ENABLED, L.ITEMATT2, "
                           "L.ITEMATTVALUE1, L.ITEMATTVALUE2, L.ITEMATTVALUE3, ")
                + soed::Sums(QStringLiteral("L"))
                + QStringLiteral(" from ORDERHEADER O join ORDERLINE L on L.ORDERID = O.ORDERID "
                                 "left join PRODUCTMASTER P on P.PRODUCTID = L.PRODUCTID "
                                 "left join CUSTOMERS C on C.CUSTOMERID = L.CUSTOMERID where O.SALESORDERID = :ID "
                                 "group by L.PRODUCTID, C.CUSTOMERDESC, P.STYLENO, P.STYLEDESC, P.COLOURDESC, P.SIZEDESC, "
                                 "P.SKUNO, L.ITEMATT1ENABLED, L.ITEMATT1, L.ITEMATT2ENABLED, L.ITEMATT2, "
                                 "L.ITEMATTVALUE1, L.ITEMATTVALUE2, L.ITEMATTVALUE3) X")
                + OrderByClause(TCOrdersEnquiry::SortOf(sort, columns), QStringLiteral("STYLENO, SKUNO")),
            {{QStringLiteral("ID"), salesOrderID}}};
}

TSalesOrdersStatement TCSalesOrdersEnquiry::OpenSalesOrders(const QString &salesOrderNo, const QString &orderNo,
                                                            const QString &destNo, const QString &destName1)
{
    TSalesOrdersStatement s;
    s.SQL = QStringLiteral("select S.SALESORDERID, S.SALESORDERNO, S.DESTNO, S.DESTNAME1, S.CREATEDATE, "
                           "(select count(*) from ORDERHEADER O where O.SALESORDERID = S.SALESORDERID) as ORDERS "
                           "from SALESORDERS S where S.STATUSID = 1460");
    // A blank filter adds neither condition nor parameter. The name passed must be the placeholder
    // used in the condition, and the value is bound trimmed.
    auto add = [&s](const QString &value, const QString &condition, const char *name) {
        if (value.trimmed().isEmpty())
            return;
        s.SQL += QStringLiteral(" and ") + condition;
        s.Params.append({QLatin1String(name), value.trimmed()});
    };
    add(salesOrderNo, QStringLiteral("S.SALESORDERNO = :SALESORDERNO"), "SALESORDERNO");
    // Compares with the sales order of the first order that has this number. If no order has it,
    // the subquery gives null and the picker stays empty.
    add(orderNo,
        QStringLiteral("S.SALESORDERID = (select O.SALESORDERID from ORDERHEADER O where O.ORDERNO = :ORDERNO "
                       "order by O.ORDERID limit 1)"),
        "ORDERNO");
    add(destNo, QStringLiteral("S.DESTNO = :DESTNO"), "DESTNO");
    add(destName1, QStringLiteral("S.DESTNAME1 = :DESTNAME1"), "DESTNAME1");
    s.SQL += QStringLiteral(" order by S.SALESORDERNO");
    return s;
}
