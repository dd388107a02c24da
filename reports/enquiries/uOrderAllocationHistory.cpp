/*
 * Builds three read-only statements: orders found by a chosen date, the allocation rows of one
 * order, and its job assignment rows. The date type travels as an index into DateTypes, which
 * selects the column for Orders and decides whether AllocationHistory limits itself to the period.
 * PeriodOf writes the two date placeholders and PeriodParams binds them, so a statement has to use
 * both or neither. Values are bound, while column names come from fixed text.
 */
#include "reports/enquiries/uOrderAllocationHistory.h"

#include <QDateTime>

namespace {

TSqlParams PeriodParams(const QDate &start, const QDate &end)
{
    // A period from 1 May to 1 May binds 1 May and 2 May at midnight, which covers that one day.
    return {{QStringLiteral("STARTDATE"), QDateTime(start, QTime(0, 0))},
            {QStringLiteral("ENDDATE"), QDateTime(end.addDays(1), QTime(0, 0))}};
}

// Whole days, half-open: the end date counts up to its last moment.
QString PeriodOf(const QString &column)
{
    // The column goes into the text as it stands, so callers pass only names fixed in the code.
    return column + QStringLiteral(" >= :STARTDATE::timestamp and ") + column +
           QStringLiteral(" < :ENDDATE::timestamp");
}

// Position of the allocation date in DateTypes, counted from 0; reordering that list means
// changing this too.
constexpr int kAllocationDate = 2;

} // namespace

const QList<TCOrderAllocationHistory::TDateType> &TCOrderAllocationHistory::DateTypes()
{
    static const QList<TDateType> types = {
        {QStringLiteral("Due date"), QStringLiteral("ORDERHEADER.DUEDATE")},
        {QStringLiteral("Create date"), QStringLiteral("ORDERHEADER.CREATEDATE")},
        {QStringLiteral("Allocation date"), QStringLiteral("ALLOCATIONHISTORY.TRANDATE")},
        {QStringLiteral("Start date"), QStringLiteral("ORDERHEADER.STARTDATE")},
    };
    return types;
}

bool TCOrderAllocationHistory::IsAllocationDate(int dateType)
{
    return dateType == kAllocationDate;
}

TExportStatement TCOrderAllocationHistory::Orders(int dateType, const QDate &start, const QDate &end,
                                                  const QString &orderNo)
{
    // The column comes from the fixed list only; an unknown index searches the due date.
    const QString column = DateTypes().value(dateType, DateTypes().first()).Column;
    TExportStatement s;
    s.Params = PeriodParams(start, end);
    s.SQL = QStringLiteral("select ORDERHEADER.ORDERID, ORDERHEADER.ORDERNO, ORDERHEADER.DESTNO, ORDERHEADER.DESTHUB, "
                           "ORDERHEADER.DUEDATE, ORDERHEADER.NOTE1 from ORDERHEADER where ");
    // The allocation date lies in the history table, so exists tests it without a join: an order
    // with three history rows in the period still comes out once.
    if (IsAllocationDate(dateType))
        s.SQL += QStringLiteral("exists (select 1 from ALLOCATIONHISTORY where ALLOCATIONHISTORY.ORDERID = "
                                "ORDERHEADER.ORDERID and ") +
                 PeriodOf(column) + u')';
    else
        s.SQL += PeriodOf(column);
    // Without a number the condition and its parameter are both left out.
    if (!orderNo.isEmpty()) {
        s.SQL += QStringLiteral(" and ORDERHEADER.ORDERNO = :ORDERNO");
        s.Params.append({QStringLiteral("ORDERNO"), orderNo});
    }
    return s;
}

TExportStatement TCOrderAllocationHistory::AllocationHistory(int orderId, int dateType, const QDate &start,
                                                             const QDate &end)
{
    TExportStatement s;
    s.SQL = QStringLiteral(
        "select a.TRANID, a.TRANDATE, tt.TRANSACTIONTYPEDESC, p.STYLENO, p.STYLEDESC, p.COLOURDESC, p.SIZEDESC, "
        "p.SKUNO, cu.CUSTOMERNO, ol.ITEMATT1ENABLED, ol.ITEMATT1, ol.ITEMATT2ENABLED, ol.ITEMATT2, ol.QTYORDERED, "
        "a.QTYNW, bu.BUILDINGNO, ar.AREANO, b.BINNO, a.HUNO, a.PALLETNO, a.UNITQTY, rt.ROUTETYPEDESC, "
        "ra.AREANO as ROUTEAREANO, a.LASTMESSAGE "
        "from ALLOCATIONHISTORY a "
        "left join TRANSACTIONTYPES tt on tt.TRANSACTIONTYPEID = a.TRANTYPEID "
        "left join ORDERLINE ol on ol.ORDERLINEID = a.ORDERLINEID "
        "left join PRODUCTMASTER p on p.PRODUCTID = ol.PRODUCTID "
        "left join CUSTOMERS cu on cu.CUSTOMERID = ol.CUSTOMERID "
        "left join BUILDINGS bu on bu.BUILDINGID = a.BUILDINGID "
        "left join AREAS ar on ar.AREAID = a.AREAID "
        "left join BINS b on b.BINID = a.BINID "
        "left join ROUTETYPES rt on rt.ROUTETYPEID = a.ROUTETYPEID "
        "left join AREAS ra on ra.AREAID = a.ROUTEAREAID "
        "where a.ORDERID = :ORDERID");
    s.Params = {{QStringLiteral("ORDERID"), orderId}};
    // For the other date types start and end go unused and the order's whole history is returned,
    // since those dates belong to the order and not to its history rows.
    if (IsAllocationDate(dateType)) {
        // The history table goes by the alias a in this statement, so the full column name from
        // DateTypes would not resolve.
        s.SQL += QStringLiteral(" and ") + PeriodOf(QStringLiteral("a.TRANDATE"));
        s.Params += PeriodParams(start, end);
    }
    s.SQL += QStringLiteral(" order by a.TRANID");
    return s;
}

TExportStatement TCOrderAllocationHistory::Assignments(int orderId)
{
    // The lateral subquery yields at most one unit for a job row, so it repeats no row, and "on
    // true" keeps a row for which no unit is found. A job without a method falls into the else
    // branch, because a comparison with null isn't true. A user ID without a matching user row
    // gives an empty name.
    TExportStatement s;
    // The unit is the HU line's own, else the archived one, else the live one of the row.
    s.SQL = QStringLiteral(
        "select j.HULINEJOBHISTORYID, j.TRANDATE, trim(coalesce(tu.USERNAME, '') || ' ' || coalesce(tu.USERSURNAME, '')) "
        "as TRANUSER, case when j.JOBUID is null then '[Unassigned]' else "
        "trim(coalesce(ju.USERNAME, '') || ' ' || coalesce(ju.USERSURNAME, '')) end as JOBUSER, j.JOBPRIORITY, "
        "case when j.JOBMETHOD = 'HHT' then 'Scanner' else 'Zarn' end as METHOD, "
        "bu.BUILDINGNO, ar.AREANO, b.BINNO, u.HUNO "
        "from HULINEJOBHISTORY j "
        "left join SYSUSERS tu on tu.UID = j.TRANUID "
        "left join SYSUSERS ju on ju.UID = j.JOBUID "
        "left join lateral (select x.HUNO, x.BINID from ("
        "select 1 as n, h.HUNO, h.BINID from HULINE hl join HUHEADER h on h.HUID = hl.HUID "
        "where hl.HULINEID = j.HULINEID "
        "union all select 2, ha.HUNO, ha.BINID from HUARCHIVE ha where ha.HUID = j.HUID "
        "union all select 3, hh.HUNO, hh.BINID from HUHEADER hh where hh.HUID = j.HUID) x "
        "order by x.n limit 1) u on true "
        "left join BINS b on b.BINID = u.BINID "
        "left join AREAS ar on ar.AREAID = b.AREAID "
        "left join BUILDINGS bu on bu.BUILDINGID = ar.BUILDINGID "
        "where j.ORDERID = :ORDERID order by j.HULINEJOBHISTORYID, j.TRANDATE");
    s.Params = {{QStringLiteral("ORDERID"), orderId}};
    return s;
}
