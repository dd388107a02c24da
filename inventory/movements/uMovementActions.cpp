/*
 * Turns a row of the movement view back into the HU lines it stands for, and changes routes,
 * statuses and job columns of units and lines. RowOf captures a record, RowLinesStatement builds a
 * parameterised select from it and GetRowHULines runs that. Removing routes, putting down and
 * removing decanting require an open transaction, skip entries whose state no longer fits and
 * count what they changed. The instance methods share the one FQuery, so values still needed are
 * copied out before the next statement runs.
 */
#include "inventory/movements/uMovementActions.h"

#include "core/business/uCore.h"
#include "core/stock/uStockStatuses.h"
#include "core/stock/uStockWrites.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

namespace {

// These statuses choose the rows that PutDownHUs and RemoveDecanting touch; a unit or line in
// another status is left alone.
constexpr int kMaInTransit = 1055;
constexpr int kMaDecanting = 1072;

// The boxes that narrow a row's lines, with the column matched and the row's field.
struct TMaRowMatch
{
    TMovementGroup group;
    const char *column;
    // Must be in upper case, because RowOf upper-cases its keys and the lookup is exact.
    const char *field;
};

// The column text goes straight into the SQL, so its alias must be one that the statement joins.
// RowLinesStatement itself supplies hl, it and cs; the other aliases have to come from the view
// that switches the group on.
const TMaRowMatch MaRowMatches[] = {
    {mgDepartment, "dp.DEPARTMENTDESC", "DEPARTMENTDESC"},
    {mgType, "pr.TYPENO", "TYPENO"},
    {mgStyle, "pr.STYLENO", "STYLENO"},
    {mgColour, "pr.COLOURDESC", "COLOURDESC"},
    {mgSize, "pr.SIZEDESC", "SIZEDESC"},
    {mgSKU, "pr.SKUNO", "SKUNO"},
    {mgBuilding, "bl.BUILDINGNO", "BUILDINGNO"},
    {mgArea, "ar.AREANO", "AREANO"},
    {mgBin, "bn.BINNO", "BINNO"},
    {mgPallet, "hh.PALLETNO", "PALLETNO"},
    {mgHU, "hh.HUNO", "HUNO"},
    {mgRoute, "hr.ROUTENO", "ROUTENO"},
    {mgHUNote1, "hh.NOTE1", "NOTE1"},
    {mgHUNote2, "hh.NOTE2", "NOTE2"},
    {mgJobUser, "hl.JOBUID", "JOBUID"},
    {mgJobPriority, "hl.JOBPRIORITY", "JOBPRIORITY"},
    {mgClient, "cl.CLIENTDESC", "CLIENTDESC"},
    {mgCustomer, "cs.CUSTOMERDESC", "CUSTOMERDESC"},
    {mgItemAtt1, "it.ITEMATT1", "ITEMATT1"},
    {mgItemAtt2, "it.ITEMATT2", "ITEMATT2"},
    {mgItemAtt3, "it.ITEMATT3", "ITEMATT3"},
    {mgItemAtt4, "it.ITEMATT4", "ITEMATT4"},
    {mgOrder, "oh.ORDERNO", "ORDERNO"},
    {mgDestination, "oh.DESTNAME1", "DESTNAME1"},
    {mgPriority, "oh.PRIORITY", "PRIORITY"},
    {mgDelivery, "hh.DELIVERYID", "DELIVERYID"},
    {mgPO, "po.PONO", "PONO"},
    {mgStatus, "st.STATUSDESC", "STATUSDESC"},
    {mgWIPUser, "hh.WIPUID", "WIPUID"},
    {mgDestRoute, "hl.DESTROUTEDESC", "DESTROUTEDESC"},
    {mgDestDim, "hl.DESTDIMID", "DESTDIMID"},
};

// The join texts come from the view; its statement holds them line by line.
QStringList MaViewJoins(const TMovementView &view)
{
    // Only lines that begin with the lower-case join words at the first character are taken, so an
    // indented or upper-case join in the view's SQL would be missed.
    QStringList joins;
    for (const QString &line : view.SQL.split(u'\n'))
        if (line.startsWith(QLatin1String("left join ")) || line.startsWith(QLatin1String("join ")))
            joins.append(line);
    return joins;
}

} // namespace

TCMovementActions::TCMovementActions(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

TMovementRow TCMovementActions::RowOf(TPgQuery &dataSet)
{
    TMovementRow row;
    for (int f = 0; f < dataSet.FieldCount(); ++f) {
        const TField &field = dataSet.Fields(f);
        // NULL is kept as a null QVariant so that RowLinesStatement can tell it from a value;
        // everything else is held as text.
        row.insert(field.FieldName().toUpper(), field.IsNull() ? QVariant() : QVariant(field.AsString()));
    }
    return row;
}

QString TCMovementActions::RowLinesStatement(const TMovementScope &scope, const TMovementRow &row, TSqlParams &params)
{
    // A list used before must not carry old parameters into this statement.
    params.clear();
    QStringList where;
    int n = 0;
    // With style and bin switched on, a row with STYLENO A1 and a null BINNO gives "pr.STYLENO =
    // :V1 and bn.BINNO is null", followed by the client condition.
    for (const TMaRowMatch &m : MaRowMatches) {
        // A group that is off adds no condition, so lines with any value in that column match.
        if (!scope.View.Groups[size_t(m.group)])
            continue;
        const QString field = QLatin1String(m.field);
        const auto value = row.constFind(field);
        // A missing field raises instead of being skipped, because dropping its condition would
        // widen the match to lines the row does not stand for.
        if (value == row.constEnd())
            throw Exception(QStringLiteral("Field '") + field + QStringLiteral("' not found"));
        // In SQL a comparison with NULL is never true, so null needs its own form. It takes no
        // parameter, and the V numbering does not advance.
        if (value->isNull()) {
            where.append(QLatin1String(m.column) + QStringLiteral(" is null"));
            continue;
        }
        const QString name = QStringLiteral("V%1").arg(++n);
        where.append(QLatin1String(m.column) + QStringLiteral(" = :") + name);
        params.append({name, *value});
    }
    // A row never reaches past the clients its view was bounded by.
    if (!scope.CustomerID.isEmpty()) {
        where.append(QStringLiteral("it.CUSTOMERID = :CUSTOMERID::int"));
        // Just one of the three bounds applies: the customer if set, else the client, else the
        // user's client list. Each also drops lines whose left join found no item or customer.
        params.append({QStringLiteral("CUSTOMERID"), scope.CustomerID});
    } else if (!scope.ClientID.isEmpty()) {
        where.append(QStringLiteral("cs.CLIENTID = :CLIENTID::int"));
        params.append({QStringLiteral("CLIENTID"), scope.ClientID});
    } else {
        where.append(QStringLiteral("cs.CLIENTID = any(:CLIENTIDS::int[])"));
        params.append({QStringLiteral("CLIENTIDS"), IdArrayText(scope.UserClientIDs)});
    }
    QStringList joins = MaViewJoins(scope.View);
    // The bounds above need it and cs even when the view does not join them. The exact text is
    // compared so that a join already present is not added twice, and ITEMS comes first because
    // the CUSTOMERS join refers to it.
    for (const char *needed : {"left join ITEMS it on it.ITEMID = hl.ITEMID",
                               "left join CUSTOMERS cs on cs.CUSTOMERID = it.CUSTOMERID"})
        if (!joins.contains(QLatin1String(needed)))
            joins.append(QLatin1String(needed));
    const QString sql = QStringLiteral("select hl.HULINEID from HULINE hl\n") + joins.join(u'\n')
                        + QStringLiteral("\nwhere ") + where.join(QStringLiteral(" and "))
                        + QStringLiteral("\norder by hl.HULINEID");
    // Counts the characters of the SQL text without the parameter values; a statement of exactly
    // 4096 still passes. The parameters are cleared so that none remain without a statement.
    if (sql.size() > MaxLinesStatement) {
        params.clear();
        return {};
    }
    return sql;
}

std::optional<QList<int>> TCMovementActions::GetRowHULines(const TMovementScope &scope, const TMovementRow &row)
{
    TSqlParams params;
    const QString sql = RowLinesStatement(scope, row, params);
    // Keeps "too long to run" apart from an empty list, which means that no line matched.
    if (sql.isEmpty())
        return std::nullopt;
    return SelectIntList(FQuery, sql, params);
}

int TCMovementActions::RemoveRoutes(const QList<int> &huIDs)
{
    RequireTransaction(FQuery, QStringLiteral("Removing routes"));
    int removed = 0;
    for (const int huID : huIDs) {
        // Only the header row is locked: PostgreSQL does not allow a row lock on the nullable side
        // of an outer join.
        RunSQL(FQuery,
               QStringLiteral("select h.ROUTEID, r.ROUTETYPEID from HUHEADER h"
                              " left join HUROUTE r on r.ROUTEID = h.ROUTEID where h.HUID = :HUID::int for update of h"),
               {{QStringLiteral("HUID"), huID}});
        // Covers both a unit that is gone and one without a route.
        if (FQuery.Eof() || FQuery.FieldByName("ROUTEID").IsNull()) {
            FQuery.Close();
            continue;
        }
        const int routeID = FQuery.FieldByName("ROUTEID").AsInteger();
        const int type = FQuery.FieldByName("ROUTETYPEID").AsInteger();
        FQuery.Close();
        // Units earlier in the list may already have lost their routes at this point, so the
        // caller has to roll back after this exception.
        if (type == 200 || type == 201)
            throw Exception(QStringLiteral("System generated routes (Demand and Forecast RPL types) cannot be deleted"));
        const TSqlParams hu{{QStringLiteral("HUID"), huID}};
        RunSQL(FQuery, QStringLiteral("delete from HUROUTE where HUID = :HUID::int"), hu);
        RunSQL(FQuery, QStringLiteral("update HUROUTEARCHIVE set DELETEUID = :UID::int where ROUTEID = :ROUTEID::int"),
               {{QStringLiteral("UID"), FCore.User().FUID}, {QStringLiteral("ROUTEID"), routeID}});
        // The test on ROUTEID makes RowsAffected tell whether this statement really cleared a
        // pointer, which is what the count rests on.
        RunSQL(FQuery, QStringLiteral("update HUHEADER set ROUTEID = null where HUID = :HUID::int and ROUTEID is not null"),
               hu);
        if (FQuery.RowsAffected() > 0)
            ++removed;
    }
    return removed;
}

int TCMovementActions::PutDownHUs(const QList<int> &huIDs)
{
    RequireTransaction(FQuery, QStringLiteral("Putting down HUs"));
    int putDown = 0;
    for (const int huID : huIDs) {
        // The status test is part of the update, so no separate read is needed. A unit listed
        // twice counts once, since it is no longer in transit the second time.
        RunSQL(FQuery,
               QStringLiteral("update HUHEADER set WIPUID = null, WIPSTART = null, STATUSID = :IDLE::int"
                              " where HUID = :HUID::int and STATUSID = :TRANSIT::int"),
               {{QStringLiteral("HUID"), huID}, {QStringLiteral("IDLE"), kIdle}, {QStringLiteral("TRANSIT"), kMaInTransit}});
        putDown += FQuery.RowsAffected() > 0 ? 1 : 0;
    }
    return putDown;
}

int TCMovementActions::RemoveDecanting(const QList<int> &huLineIDs)
{
    RequireTransaction(FQuery, QStringLiteral("Removing decanting tasks"));
    int taken = 0;
    for (const int lineID : huLineIDs) {
        // The lock holds the line's quantity steady until the merge is done. An id given twice is
        // passed over the second time, because the line has by then been deleted or made
        // available.
        RunSQL(FQuery,
               QStringLiteral("select HUID, ITEMID, UNITQTY from HULINE where HULINEID = :HULINEID::int"
                              " and STATUSID = :DECANTING::int for update"),
               {{QStringLiteral("HULINEID"), lineID}, {QStringLiteral("DECANTING"), kMaDecanting}});
        if (FQuery.Eof()) {
            FQuery.Close();
            continue;
        }
        const int qty = FQuery.FieldByName("UNITQTY").AsInteger();
        // Copied out before the query is closed and used again for the search below.
        const TSqlParams p{{QStringLiteral("HULINEID"), lineID},
                           {QStringLiteral("HUID"), FQuery.FieldByName("HUID").AsInteger()},
                           {QStringLiteral("ITEMID"), FQuery.FieldByName("ITEMID").AsInteger()},
                           {QStringLiteral("AVAILABLE"), kAvailable}};
        FQuery.Close();
        // Looks for a line to merge into, leaving out the line itself. The lowest id wins, so the
        // choice is repeatable, and the row is locked before its quantity is raised.
        const int into = SelectInt(FQuery,
                                   QStringLiteral("select HULINEID from HULINE where HUID = :HUID::int and ITEMID = :ITEMID::int"
                                                  " and STATUSID = :AVAILABLE::int and DESTDIMID is null and ORDERLINEID is null"
                                                  " and DESTROUTEDESC is null and HULINEID <> :HULINEID::int"
                                                  " order by HULINEID limit 1 for update"),
                                   p);
        if (into > 0) {
            // A decanting line of 4 merged into an available line of 10 leaves one line of 14, so
            // the unit's total does not change.
            RunSQL(FQuery, QStringLiteral("update HULINE set UNITQTY = UNITQTY + :QTY::int where HULINEID = :INTO::int"),
                   {{QStringLiteral("QTY"), qty}, {QStringLiteral("INTO"), into}});
            RunSQL(FQuery, QStringLiteral("delete from HULINE where HULINEID = :HULINEID::int"),
                   {{QStringLiteral("HULINEID"), lineID}});
        } else {
            // With nothing to merge into, the line is converted in place. It can then take in the
            // next one: two decanting lines of 4 and 6 of one item, without order lines, end as a
            // single available line of 10.
            RunSQL(FQuery,
                   QStringLiteral("update HULINE set DESTDIMID = null, DESTROUTEDESC = null, STATUSID = :AVAILABLE::int"
                                  " where HULINEID = :HULINEID::int"),
                   {{QStringLiteral("HULINEID"), lineID}, {QStringLiteral("AVAILABLE"), kAvailable}});
        }
        ++taken;
    }
    return taken;
}

namespace {

// A column name cannot be a bound parameter, so it is chosen from two fixed texts and never taken
// from input.
const char *MaJobColumnName(TJobColumn column)
{
    return column == TJobColumn::User ? "JOBUID" : "JOBPRIORITY";
}

} // namespace

void TCMovementActions::SetLinesJob(TJobColumn column, const QList<int> &huLineIDs, const QVariant &value)
{
    // One update covers the whole list, so it takes effect for all the lines or for none; ids
    // without a line match nothing.
    RunSQL(FQuery,
           QStringLiteral("update HULINE set ") + QLatin1String(MaJobColumnName(column))
               + QStringLiteral(" = :VALUE::int where HULINEID = any(:IDS::int[])"),
           {{QStringLiteral("VALUE"), value}, {QStringLiteral("IDS"), IdArrayText(huLineIDs)}});
}

void TCMovementActions::SetRoutesJob(TJobColumn column, const QList<int> &huIDs, const QVariant &value)
{
    // A unit without a route matches no row, because a null ROUTEID equals nothing.
    RunSQL(FQuery,
           QStringLiteral("update HUROUTE r set ") + QLatin1String(MaJobColumnName(column))
               + QStringLiteral(" = :VALUE::int from HUHEADER h where h.HUID = any(:IDS::int[]) and r.ROUTEID = h.ROUTEID"),
           {{QStringLiteral("VALUE"), value}, {QStringLiteral("IDS"), IdArrayText(huIDs)}});
}
