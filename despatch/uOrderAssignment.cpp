/*
 * Builds the SQL of the assignment screen's lists and carries out its changes of job user and
 * priority. The list builders are static and touch no database: they return the text with its
 * parameters, and the caller runs it on its own query. Both order lists share field and join
 * fragments that fit together in a fixed sequence, and one Conditions helper that adds the filter
 * and its parameters together. The setters run at once on the query given to the constructor,
 * stamping the signed-in user as the modifier, and leave the commit to the caller.
 */
#include "despatch/uOrderAssignment.h"

#include "core/business/uCore.h"
#include "platform/db/pgquery.h"

#include <QStringList>

namespace {

// Ends in a comma, so a further select field has to follow it. It also needs the aliases oh and ot
// from LinesFrom.
const char *const OrderFields =
    " oh.ORDERID as orderid, oh.ORDERNO, ot.ORDERTYPEDESC as ordertypedesc, oh.SALESORG as salesorg,"
    " oh.SEQUENCENO as sequenceno, oh.DESTNO as destno, oh.DESTNAME1 as destname1, oh.DESTHUB as desthub,"
    " oh.DUEDATE as duedate,";

// auser has to be null, not an empty text, for a line without a job user: concat_ws skips nulls
// and would give '', while the grid's colouring tests for null. The alias cu is not joined in
// LinesFrom, so each statement using these fields adds its own CUSTOMERS join.
const char *const JobFields =
    " case when ju.UID is null then null else concat_ws(' ', ju.USERNAME, ju.USERSURNAME) end as auser,"
    " hl.JOBPRIORITY as jobpriority,"
    " case hl.JOBMETHOD when 'ZRN' then 'ZARN' when 'HHT' then 'Scanner' else '' end as jobmethod,"
    " oh.REFERENCE1, cu.CUSTOMERDESC as customerdesc, cl.CLIENTDESC as clientdesc, cl.CLIENTNAME as clientname";

// The inner joins keep only HU lines that belong to an order line. User, type and client are left
// joined, so a line without them still shows.
const char *const LinesFrom =
    " from HULINE hl"
    " join ORDERLINE ol on ol.ORDERLINEID = hl.ORDERLINEID"
    " join ORDERHEADER oh on oh.ORDERID = ol.ORDERID"
    " left join ORDERTYPES ot on ot.ORDERTYPEID = oh.ORDERTYPEID"
    " left join SYSUSERS ju on ju.UID = hl.JOBUID"
    " left join CLIENTS cl on cl.CLIENTID = oh.CLIENTID";

// Returns the where clause and appends its parameters in the same pass, so the placeholders and
// the list cannot drift apart. With Allocated and PickingPacking ticked, STATUSES is bound as
// "{1100,1110,1111}". The client condition is added whatever the filter holds, so the clause is
// never an empty "where".
QString Conditions(const TAssignmentFilter &filter, const QString &userClientIDs, TSqlParams &params)
{
    QStringList where;
    if (const QString statuses = TCOrderAssignment::StatusList(filter); !statuses.isEmpty()) {
        where << QStringLiteral("hl.STATUSID = any(:STATUSES::int[])");
        params.append({QStringLiteral("STATUSES"), QStringLiteral("{%1}").arg(statuses)});
    }
    if (filter.UnassignedUser)
        where << QStringLiteral("hl.JOBUID is null");
    if (filter.UnassignedPriority)
        where << QStringLiteral("hl.JOBPRIORITY is null");
    where << QStringLiteral("oh.CLIENTID = any(:CLIENTIDS::int[])");
    params.append({QStringLiteral("CLIENTIDS"), IdArrayText(userClientIDs.split(u',', Qt::SkipEmptyParts))});
    return QStringLiteral(" where ") + where.join(QStringLiteral(" and "));
}

// The sort goes into the text itself because a column name cannot be a bound parameter. The caller
// must therefore pass only names already checked against the grid's columns.
QString OrderByOrNothing(const QString &orderBy)
{
    return orderBy.isEmpty() ? QString() : QStringLiteral(" order by ") + orderBy;
}

} // namespace

TCOrderAssignment::TCOrderAssignment(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

QString TCOrderAssignment::StatusList(const TAssignmentFilter &filter)
{
    // With all three boxes off the list is empty and Conditions drops the status test, so lines of
    // every status show rather than none.
    QStringList list;
    if (filter.Allocated)
        list << QStringLiteral("1100");
    if (filter.PickReady)
        list << QStringLiteral("1105");
    if (filter.PickingPacking)
        list << QStringLiteral("1110") << QStringLiteral("1111");
    return list.join(u',');
}

// Grouping includes user, priority and method, so one order can take several rows: 10 units
// assigned to a user and 4 unassigned give rows of 10 and 4 with the same orderid. The sum covers
// the filtered lines, whereas the cost function receives just the order id. The ungrouped oh and
// ju fields are allowed because PostgreSQL derives them from the grouped primary keys.
TAssignmentStatement TCOrderAssignment::ByOrderSQL(const TAssignmentFilter &filter, const QString &userClientIDs)
{
    TAssignmentStatement s;
    s.SQL = QStringLiteral("select") + QLatin1String(OrderFields)
            + QStringLiteral(" sum(hl.UNITQTY) as unitqty, sp_getordercost_001(oh.ORDERID) as totalcost,")
            + QLatin1String(JobFields) + QLatin1String(LinesFrom)
            + QStringLiteral(" left join CUSTOMERS cu on cu.CUSTOMERID = ol.CUSTOMERID")
            + Conditions(filter, userClientIDs, s.Params)
            + QStringLiteral(" group by oh.ORDERID, ot.ORDERTYPEDESC, ju.UID, hl.JOBPRIORITY, hl.JOBMETHOD,"
                             " cu.CUSTOMERDESC, cl.CLIENTDESC, cl.CLIENTNAME")
            + OrderByOrNothing(filter.OrderBy);
    return s;
}

// One HU line per row, with hulineid as the key for later changes. Here the customer comes from
// the item, not from the order line. A line without a product costs 0: 12 units times the
// coalesced 0, where a plain product would be null. Bin, area and zone are left joined, so a line
// without them stays listed.
TAssignmentStatement TCOrderAssignment::ByDetailSQL(const TAssignmentFilter &filter, const QString &userClientIDs)
{
    TAssignmentStatement s;
    // One row per zone of the line's area: an area in two zones lists the line twice.
    s.SQL = QStringLiteral("select") + QLatin1String(OrderFields)
            + QStringLiteral(" bn.BINNO, a.AREADESC, z.ZONEID, z.ZONENAME, pm.DEPARTMENTNO, pm.STYLENO, pm.SKUNO,"
                             " hl.UNITQTY as unitqty, hl.UNITQTY * coalesce(pm.COSTPRICE, 0) as totalcost,"
                             " hl.HULINEID as hulineid,")
            + QLatin1String(JobFields) + QLatin1String(LinesFrom)
            + QStringLiteral(" join ITEMS i on i.ITEMID = hl.ITEMID"
                             " left join CUSTOMERS cu on cu.CUSTOMERID = i.CUSTOMERID"
                             " left join PRODUCTMASTER pm on pm.PRODUCTID = i.PRODUCTID"
                             " join HUHEADER h on h.HUID = hl.HUID"
                             " left join BINS bn on bn.BINID = h.BINID"
                             " left join AREAS a on a.AREAID = bn.AREAID"
                             " left join ZONE_AREAS za on za.AREAID = a.AREAID"
                             " left join ZONES z on z.ZONEID = za.ZONEID")
            + Conditions(filter, userClientIDs, s.Params) + OrderByOrNothing(filter.OrderBy);
    return s;
}

// The order by USERNO also decides which user the screen's search finds first when several match.
QString TCOrderAssignment::UsersSQL()
{
    return QStringLiteral("select UID, concat(USERNO, ' - ', concat_ws(' ', USERNAME, USERSURNAME)) as auser,"
                          " USERNO as userno, USERNAME as username from SYSUSERS"
                          " where STATUSID = 1001 and UID <> 0 order by USERNO");
}

// Lists the recorded changes of an order, or of one HU line when huLineID is not 0. The line
// condition must be added before the sort, which closes the statement.
TAssignmentStatement TCOrderAssignment::JobHistorySQL(int orderID, int huLineID, const QString &orderBy)
{
    TAssignmentStatement s;
    s.SQL = QStringLiteral(
        "select h.ORDERID as orderid, h.TRANDATE, oh.ORDERNO, concat_ws(' ', ju.USERNAME, ju.USERSURNAME) as jobuser,"
        " h.JOBPRIORITY, concat_ws(' ', tu.USERNAME, tu.USERSURNAME) as tranuser,"
        " case when h.JOBMETHOD = 'ZRN' then 'ZARN' else 'Scanner' end as jobmethod"
        " from HULINEJOBHISTORY h"
        " join ORDERHEADER oh on oh.ORDERID = h.ORDERID"
        " left join SYSUSERS ju on ju.UID = h.JOBUID"
        " left join SYSUSERS tu on tu.UID = h.TRANUID"
        " where h.ORDERID = :ORDERID::int");
    s.Params.append({QStringLiteral("ORDERID"), orderID});
    if (huLineID != 0) {
        s.SQL += QStringLiteral(" and h.HULINEID = :HULINEID::int");
        s.Params.append({QStringLiteral("HULINEID"), huLineID});
    }
    s.SQL += OrderByOrNothing(orderBy);
    return s;
}

// Reaches the lines through ORDERLINE. The cast to int gives the server a type even when userID is
// null, which is how a user is removed. JOBMETHOD is set to 'ZRN' on removal as well.
void TCOrderAssignment::SetOrderJobUser(int orderID, const QVariant &userID)
{
    RunSQL(FQuery,
           QStringLiteral("update HULINE hl set JOBUID = :JOBUID::int, JOBMODIFYUID = :MODIFYUID::int, JOBMETHOD = 'ZRN'"
                          " from ORDERLINE ol where ol.ORDERLINEID = hl.ORDERLINEID and ol.ORDERID = :ORDERID::int"),
           {{QStringLiteral("JOBUID"), userID},
            {QStringLiteral("MODIFYUID"), FCore.User().FUID},
            {QStringLiteral("ORDERID"), orderID}});
}

// Called as a select, since the work happens inside the database function. It gets the same
// modifier and method values that the direct updates write themselves.
void TCOrderAssignment::SetOrderJobPriority(int orderID, const QVariant &priority)
{
    RunSQL(FQuery,
           QStringLiteral("select * from sp_AssignPriorityToOrder100(:iorderid::int, :ijobpriority::int,"
                          " :ijobmodifyuid::int, :ijobmethod::varchar)"),
           {{QStringLiteral("iorderid"), orderID},
            {QStringLiteral("ijobpriority"), priority},
            {QStringLiteral("ijobmodifyuid"), FCore.User().FUID},
            {QStringLiteral("ijobmethod"), QStringLiteral("ZRN")}});
}

// Changes this one HU line and leaves the order's other lines alone, unlike SetOrderJobUser. A
// null userID clears the user here too.
void TCOrderAssignment::SetLineJobUser(int huLineID, const QVariant &userID)
{
    RunSQL(FQuery,
           QStringLiteral("update HULINE set JOBUID = :JOBUID::int, JOBMODIFYUID = :MODIFYUID::int, JOBMETHOD = 'ZRN'"
                          " where HULINEID = :HULINEID::int"),
           {{QStringLiteral("JOBUID"), userID},
            {QStringLiteral("MODIFYUID"), FCore.User().FUID},
            {QStringLiteral("HULINEID"), huLineID}});
}

void TCOrderAssignment::SetLineJobPriority(int huLineID, const QVariant &priority)
{
    // The acting user and method go with the priority, so the history names who changed it.
    RunSQL(FQuery,
           QStringLiteral("update HULINE set JOBPRIORITY = :PRIORITY::int, JOBMODIFYUID = :MODIFYUID::int,"
                          " JOBMETHOD = 'ZRN' where HULINEID = :HULINEID::int"),
           {{QStringLiteral("PRIORITY"), priority},
            {QStringLiteral("MODIFYUID"), FCore.User().FUID},
            {QStringLiteral("HULINEID"), huLineID}});
}
