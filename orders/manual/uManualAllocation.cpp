/*
 * Builds the SQL behind a manual allocation window and makes the two changes it offers: tying
 * chosen HULINE rows to one order line, and taking such a row off again. The SQL builders are
 * static and return text with named parameters for the caller to bind. Allocate checks the order
 * line, makes a task if there is none yet, then moves units between stage columns of ORDERLINE in
 * step with the HULINE rows. Values the grid showed are compared with the locked rows, so a stale
 * selection ends in an exception. Statements share one query object, so results are read into
 * locals before the next one runs.
 */
#include "orders/manual/uManualAllocation.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/grid/uSelectionCriteria.h"
#include "core/stock/uHURouting.h"
#include "core/stock/uStockStatuses.h"
#include "orders/allocation/uAllocationTask.h"
#include "orders/records/uOrderStages.h"
#include "orders/records/uOrderStock.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QCoreApplication>
#include <QMap>

#include <memory>

namespace {

// Route type requested for HUs outside the target area, and the one type an already routed HU may
// have to be accepted.
constexpr int kManualRouteType = 200;
// HUTYPEID of an HU that may be allocated where it stands but not moved to another area.
constexpr int kManualPickUnit = 2;

} // namespace

// These names are pasted into SQL text, so each must be a real ORDERLINE column. The form also
// uses the list to recognise quantity cells.
const QStringList &TCManualAllocation::StageColumns()
{
    static const QStringList columns{
        QStringLiteral("QTYNW"), QStringLiteral("QTYAL"), QStringLiteral("QTYPR"), QStringLiteral("QTYPI"),
        QStringLiteral("QTYPA"), QStringLiteral("QTYPD"), QStringLiteral("QTYCK"), QStringLiteral("QTYDP"),
        QStringLiteral("QTYCG"), QStringLiteral("QTYCD"), QStringLiteral("QTYSL"), QStringLiteral("QTYCN"),
        QStringLiteral("QTYSD"), QStringLiteral("QTYCA"), QStringLiteral("QTYCM")};
    return columns;
}

QString TCManualAllocation::OrderSQL()
{
    QString sums;
    // Both %1 marks take the same name: QTYNW gives "(select coalesce(sum(l.QTYNW), 0) ...) as
    // QTYNW". The coalesce yields 0 for an order without lines.
    for (const QString &column : StageColumns())
        sums += QStringLiteral(", (select coalesce(sum(l.%1), 0) from ORDERLINE l where l.ORDERID = o.ORDERID) as %1")
                    .arg(column);
    // Sums come from subselects rather than a join to ORDERLINE, which keeps one row per order.
    // The left joins keep the order visible when a lookup such as the courier is not set.
    return QStringLiteral("select o.ORDERID, o.ORDERNO, t.ORDERTYPEDESC, o.ORDERSOURCE, o.CREATEDATE, o.DUEDATE, "
                          "o.PRIORITY, o.VAS, o.SUBPACK, sl.SERVICELEVELCODE, c.COURIERNAME, o.COURIERREF, "
                          "(select coalesce(sum(l.QTYORDERED), 0) from ORDERLINE l where l.ORDERID = o.ORDERID) "
                          "as QTYORDERED")
           + sums
           + QStringLiteral(", o.DESPATCHDATE, btrim(coalesce(u.USERNAME, '') || ' ' || coalesce(u.USERSURNAME, '')) "
                            "as CREATEUSER, o.DESTNO, o.DESTNAME1, o.DESTNAME2, o.DESTREF, o.NOTE1, "
                            "m.CHECKMETHODDESC, s.STATUSDESC from ORDERHEADER o "
                            "left join ORDERTYPES t on t.ORDERTYPEID = o.ORDERTYPEID "
                            "left join SERVICELEVELS sl on sl.SERVICELEVELID = o.SERVICELEVELID "
                            "left join COURIERS c on c.COURIERID = o.COURIERID "
                            "left join SYSUSERS u on u.UID = o.CREATEUID "
                            "left join CHECKINGMETHODS m on m.CHECKMETHODID = o.CHECKMETHODID "
                            "left join STATUS s on s.STATUSID = o.STATUSID where o.ORDERID = :ID");
}

// orderBy is appended as raw SQL, so it must be a complete clause with its own leading space. The
// join supplies ", l." between names, and the text before it supplies the first "l.".
QString TCManualAllocation::OrderLinesSQL(const QString &orderBy)
{
    return QStringLiteral("select l.ORDERLINEID, l.LINENO, p.STYLENO, p.STYLEDESC, p.COLOURDESC, p.SIZEDESC, "
                          "p.SKUNO, k.CUSTOMERNO, l.ITEMATT1, l.ITEMATT2, l.ITEMATTVALUE1, l.ITEMATTVALUE2, "
                          "l.ITEMATTVALUE3, l.REF1, l.QTYORDERED, l.")
           + StageColumns().join(QStringLiteral(", l."))
           + QStringLiteral(" from ORDERLINE l left join PRODUCTMASTER p on p.PRODUCTID = l.PRODUCTID "
                            "left join CUSTOMERS k on k.CUSTOMERID = l.CUSTOMERID where l.ORDERID = :ID")
           + orderBy;
}

// Bin, area and building are left joined so that stock in an HU without a bin is still listed.
// HULINEID and STATUSID are there for the caller that wants to remove a row.
QString TCManualAllocation::LineStockSQL(const QString &orderBy)
{
    return QStringLiteral("select g.BUILDINGNO, a.AREANO, b.BINNO, h.PALLETNO, h.HUNO, l.UNITQTY, l.HULINEID, "
                          "l.STATUSID, s.STATUSDESC from HULINE l join HUHEADER h on h.HUID = l.HUID "
                          "left join BINS b on b.BINID = h.BINID left join AREAS a on a.AREAID = b.AREAID "
                          "left join BUILDINGS g on g.BUILDINGID = a.BUILDINGID "
                          "left join STATUS s on s.STATUSID = l.STATUSID where l.ORDERLINEID = :OL")
           + orderBy;
}

// Both arguments are kept as references and must outlive the object.
TCManualAllocation::TCManualAllocation(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

int TCManualAllocation::FindOrder(const QString &orderNo)
{
    // If several of the user's clients have the same order number, the lowest ORDERID wins, so
    // repeated lookups give the same order.
    return SelectInt(FQuery,
                     QStringLiteral("select ORDERID from ORDERHEADER where ORDERNO = :NO "
                                    "and CLIENTID = any(:CLIENTS::int[]) order by ORDERID limit 1"),
                     {{"NO", orderNo.trimmed()},
                      {"CLIENTS", IdArrayText(FCore.User().FClientIDs.split(u','))}},
                     -1);
}

// An item attribute counts only when its ENABLED flag on the order line is 1. "is not distinct
// from" lets null match null: an enabled but null ITEMATT1 finds items with a null ITEMATT1, while
// a flag of 0 or null accepts any value. The area condition also drops stock without a bin, and
// :AREA may be bound only when bySourceArea is true.
QString TCManualAllocation::CandidateSQL(bool bySourceArea)
{
    return QStringLiteral(
               "select g.BUILDINGNO, a.AREANO, b.BINNO, h.PALLETNO, h.HUNO, r.ROUTEDESC, i.ITEMATT1, l.UNITQTY, "
               "a.AREAID, l.HULINEID, l.HUID, l.ITEMID, l.STATUSID, l.CREATEDATE, l.CREATEUID, h.ROUTEID, h.HUTYPEID, "
               "r.ROUTETYPEID, r.AREAID as ROUTEAREAID "
               "from ORDERLINE ol join ITEMS i on i.CUSTOMERID = ol.CUSTOMERID and i.PRODUCTID = ol.PRODUCTID "
               "and (coalesce(ol.ITEMATT1ENABLED, 0) <> 1 or i.ITEMATT1 is not distinct from ol.ITEMATT1) "
               "and (coalesce(ol.ITEMATT2ENABLED, 0) <> 1 or i.ITEMATT2 is not distinct from ol.ITEMATT2) "
               "join HULINE l on l.ITEMID = i.ITEMID and l.STATUSID = 1070 "
               "join HUHEADER h on h.HUID = l.HUID and h.STATUSID = 1053 "
               "left join BINS b on b.BINID = h.BINID left join AREAS a on a.AREAID = b.AREAID "
               "left join BUILDINGS g on g.BUILDINGID = a.BUILDINGID left join HUROUTE r on r.ROUTEID = h.ROUTEID "
               "where ol.ORDERLINEID = :OL") +
           (bySourceArea ? QStringLiteral(" and a.AREAID = :AREA") : QString());
}

// Text and parameters grow together, so sql and params must be used as a pair. For example, a
// lookup on o.CLIENTID with "3, 5" and "in" adds "o.CLIENTID = any(:C0::int[])" and one array
// parameter C0.
QString TCManualAllocation::OrderPickerSQL(const QString &filter, const QList<TCriterionRow> &criteria,
                                           const QString &clientIDs, TSqlParams &params)
{
    // The criteria are joined with "and", so one on client can narrow this client list but not
    // widen it.
    QString sql = QStringLiteral(
        "select o.ORDERID, o.ORDERNO, o.PRIORITY, o.DUEDATE, t.ORDERTYPEDESC, o.DESTTOWNCODE, o.DESTHUB "
        "from ORDERHEADER o left join ORDERTYPES t on t.ORDERTYPEID = o.ORDERTYPEID "
        "where o.STATUSID = 1400 and o.CLIENTID = any(:CLIENTS::int[])");
    params.append({"CLIENTS", IdArrayText(clientIDs.split(u','))});
    // "SO*7" becomes "SO%7"; a filter without a wildcard has to match the whole number.
    const QString pattern = filter.trimmed().replace(u'*', u'%');
    if (!pattern.isEmpty()) {
        sql += QStringLiteral(" and o.ORDERNO like :FILTER");
        params.append({"FILTER", pattern});
    }
    // Only the picker's own fields reach the statement; their values are bound.
    const QMap<QString, QString> columns{{QStringLiteral("o.ORDERNO"), QStringLiteral("o.ORDERNO")},
                                         {QStringLiteral("o.PRIORITY"), QStringLiteral("o.PRIORITY")},
                                         {QStringLiteral("o.CLIENTID"), QStringLiteral("o.CLIENTID")}};
    // Shared by both lambdas below and across criteria, so that no two placeholders get the same
    // name.
    int n = 0;
    for (const TCriterionRow &row : criteria) {
        const QString column = columns.value(row.FieldName);
        if (column.isEmpty())
            continue;
        // Values are bound as text, and the cast makes the server compare them in the column's own
        // type.
        const bool text = row.Kind() == ckText;
        const QString cast = text ? QStringLiteral("::varchar") : QStringLiteral("::int");
        const QStringList values = row.Kind() == ckLookup ? row.ComboboxValue.split(QStringLiteral(", "))
                                                          : TSelectionCriteria::SplitValues(row.Value);
        const auto bind = [&](const QString &value) {
            const QString name = QStringLiteral("C%1").arg(n++);
            params.append({name, value.trimmed()});
            return QStringLiteral(":") + name + cast;
        };
        const auto list = [&] {
            const QString name = QStringLiteral("C%1").arg(n++);
            QStringList trimmed;
            for (const QString &v : values)
                trimmed.append(v.trimmed());
            params.append({name, text ? TextArrayText(trimmed) : IdArrayText(trimmed)});
            return QStringLiteral(":") + name + cast + QStringLiteral("[]");
        };
        // The expression is matched against fixed words. An unlisted one adds no condition, and
        // the comparison signs are the only user-chosen operators put into the text.
        const QString expression = row.Expression.trimmed().toLower();
        if (expression == QStringLiteral("equals") || expression == QStringLiteral("in"))
            sql += QStringLiteral(" and %1 = any(%2)").arg(column, list());
        else if (expression == QStringLiteral("not equals") || expression == QStringLiteral("not in"))
            sql += QStringLiteral(" and not (%1 = any(%2))").arg(column, list());
        else if (expression == QStringLiteral("like"))
            sql += QStringLiteral(" and %1 like %2").arg(column, bind(values.value(0)));
        else if (expression == QStringLiteral("between")) {
            // "1 AND 5" splits into 1 and 5 and gives "between :C0::int and :C1::int" when n is 0.
            // Anything but two sides leaves the criterion out.
            const QStringList sides = row.Value.split(QStringLiteral(" and "), Qt::KeepEmptyParts, Qt::CaseInsensitive);
            if (sides.size() == 2) {
                const QString low = bind(sides[0]);
                sql += QStringLiteral(" and %1 between %2 and %3").arg(column, low, bind(sides[1]));
            }
        } else if (QStringList{QStringLiteral(">"), QStringLiteral(">="), QStringLiteral("<"), QStringLiteral("<=")}
                       .contains(expression))
            sql += QStringLiteral(" and %1 %2 %3").arg(column, expression, bind(values.value(0)));
    }
    return sql + QStringLiteral(" order by o.ORDERNO");
}

// Compares the line with what the grid showed and throws on a difference. With lock set, header
// and line stay locked until the caller's transaction ends, so the quantities checked here still
// hold when they are updated; without it the result is only a first look.
void TCManualAllocation::CheckLine(const TManualLine &line, bool lock)
{
    // The header first, as a cancellation locks it: a line allocated while the order is
    // being cancelled would stay linked to the closed order.
    const int orderStatus = SelectInt(
        FQuery,
        QStringLiteral("select h.STATUSID from ORDERHEADER h join ORDERLINE l on l.ORDERID = h.ORDERID "
                       "where l.ORDERLINEID = :OL") +
            (lock ? QStringLiteral(" for update of h") : QString()),
        {{"OL", line.OrderLineID}}, -1);
    // A missing line gives -1 here and is reported by the next read.
    if (orderStatus == kOrderClosed)
        throw Exception(QStringLiteral("This order has already been closed and cannot be allocated anymore"));
    RunSQL(FQuery,
           QStringLiteral("select QTYORDERED, QTYNW, QTYAL, QTYPR from ORDERLINE where ORDERLINEID = :OL") +
               (lock ? QStringLiteral(" for update") : QString()),
           {{"OL", line.OrderLineID}});
    if (FQuery.Eof()) {
        FQuery.Close();
        throw Exception(QStringLiteral("SYSERR1: Order line does not exist anymore?"));
    }
    const int ordered = FQuery.Fields(0).AsInteger();
    const int qtyNew = FQuery.Fields(1).AsInteger();
    FQuery.Close();
    if (ordered != line.QtyOrdered)
        throw Exception(QStringLiteral("SYSERR2: Order line ordered quantity changed"));
    // If the grid showed 10 new units and someone else has since taken 4, the row now holds 6 and
    // the call stops here.
    if (qtyNew != line.QtyNew)
        throw Exception(QStringLiteral("The order's NEW quantity has changed since your last refresh, please refresh "
                                       "the order lines and try again"));
    if (qtyNew < 1)
        throw Exception(QStringLiteral("Cannot allocate to this order line - it is already fully allocated"));
}

// Runs inside the caller's transaction and leaves the commit to it. The settings are checked
// before a task number is drawn, so a refused call uses none.
int TCManualAllocation::MakeTask(const TManualTarget &target)
{
    if (target.TargetAreaID <= 0)
        throw Exception(QStringLiteral("Please select a target area first"));
    if (target.ExpediteFullHUs && target.ExpediteAreaID <= 0)
        throw Exception(QStringLiteral("Please select an expedite area first"));
    // A manual task has no allocation type (-1) and no origin.
    TAllocationTaskRow row;
    row.TaskID = TCOrderStock(FCore, FQuery).NewTaskID();
    row.AllocateTypeID = -1;
    row.TargetAreaIDList = QString::number(target.TargetAreaID);
    row.TargetAreaNoList = target.TargetAreaNo;
    row.ExpediteFullHUs = target.ExpediteFullHUs;
    // Without expediting, the area keeps the row's default even if the caller passed one.
    if (target.ExpediteFullHUs)
        row.ExpediteAreaID = QString::number(target.ExpediteAreaID);
    TCAllocationTask(FCore, FQuery).Write(row);
    return row.TaskID;
}

// Works in up to two transactions: one for a new task, one for the stock. An existing task's
// settings are not compared with target, so the caller must keep them unchanged for as long as it
// reuses the id.
int TCManualAllocation::Allocate(int &taskID, const TManualTarget &target, const TManualLine &line,
                                 const QList<TManualCandidate> &rows)
{
    if (rows.isEmpty())
        throw Exception(QStringLiteral("Please select one or more rows first"));
    if (taskID < 1) {
        TQueryTransaction first = StartQueryTransaction(FQuery, false);
        // Checked before the task is made, so that a line which cannot be allocated leaves no
        // empty task behind.
        CheckLine(line, false);
        const int made = MakeTask(target);
        first.Commit();
        // Handed back only after the commit, so the caller never holds the id of a task that was
        // not stored. If the stock part fails later, the id stays valid for another try.
        taskID = made;
    }

    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    // The first check took no locks and its transaction is over, so the line is checked again,
    // this time locked.
    CheckLine(line, true);
    // A second query for the route calculation on the same connection, and so within the same
    // transaction.
    std::unique_ptr<TPgQuery> slotting = std::make_unique<TPgQuery>(FQuery.Connection(), nullptr);
    int need = line.QtyNew;
    int taken = 0;
    for (const TManualCandidate &row : rows) {
        // Lets the window handle pending events between rows.
        QCoreApplication::processEvents();
        // Locks name l and h because PostgreSQL refuses "for update" on the nullable side of an
        // outer join, where BINS and HUROUTE stand.
        RunSQL(FQuery,
               QStringLiteral("select l.ITEMID, l.UNITQTY, l.STATUSID, l.HUID, h.HUNO, h.HUTYPEID, b.AREAID, "
                              "h.ROUTEID, r.AREAID as ROUTEAREAID, r.ROUTETYPEID "
                              "from HULINE l join HUHEADER h on h.HUID = l.HUID left join BINS b on b.BINID = h.BINID "
                              "left join HUROUTE r on r.ROUTEID = h.ROUTEID where l.HULINEID = :ID for update of l, h"),
               {{"ID", row.HULineID}});
        if (FQuery.Eof()) {
            FQuery.Close();
            throw Exception(QStringLiteral("Unable to retrieve data - please contract a systems adminstrator"));
        }
        const int itemID = FQuery.FieldByName("ITEMID").AsInteger();
        const int qty = FQuery.FieldByName("UNITQTY").AsInteger();
        const int status = FQuery.FieldByName("STATUSID").AsInteger();
        const int huID = FQuery.FieldByName("HUID").AsInteger();
        const QString huNo = FQuery.FieldByName("HUNO").AsString();
        const int huType = FQuery.FieldByName("HUTYPEID").AsInteger();
        const int areaID = FQuery.FieldByName("AREAID").AsInteger();
        // routeArea and routeType mean something only when this is true.
        const bool routed = !FQuery.FieldByName("ROUTEID").IsNull();
        const int routeArea = FQuery.FieldByName("ROUTEAREAID").AsInteger();
        const int routeType = FQuery.FieldByName("ROUTETYPEID").AsInteger();
        FQuery.Close();
        // A mismatch on a later row also discards the earlier ones, since Commit is not reached.
        if (itemID != row.ItemID || qty != row.UnitQty || status != row.StatusID)
            throw Exception(QStringLiteral("The selected stock has changed since your last refresh, please refresh the "
                                           "order lines and try again"));
        // Stock already in the target area needs no move and becomes pick-ready at once; other
        // stock becomes allocated and gets a route.
        const bool inTarget = areaID == target.TargetAreaID;
        if (!inTarget && huType == kManualPickUnit)
            throw Exception(QStringLiteral("HU ") + huNo +
                            QStringLiteral(" is not in the target area and cannot be moved because it is a PU"));
        // An existing route is accepted only if it leads to the target area with the manual route
        // type, as after an earlier manual allocation from the same HU. This applies to HUs inside
        // the target area too.
        if (routed && routeArea != target.TargetAreaID)
            throw Exception(QStringLiteral("HU ") + huNo +
                            QStringLiteral(" is already routed (to another destination) and cannot be used"));
        if (routed && routeType != kManualRouteType)
            throw Exception(QStringLiteral("HU ") + huNo +
                            QStringLiteral(" is already routed (with another route type) and cannot be used"));
        const int newStatus = inTarget ? kPickReady : kAllocated;
        // With 10 units needed and rows of 6 and 8, the first gives 6 and the second 4, leaving 4
        // behind.
        const int take = qMin(qty, need);
        const QVariant hu(huID), item(itemID), ol(line.OrderLineID), task(taskID), st(newStatus), amount(take),
            id(row.HULineID);
        // Looks in the same HU for another line with the same item, order line, task and status,
        // and adds the units to it. That avoids two rows for the same allocation; merged then
        // serves as a yes/no flag.
        const int merged = SelectInt(
            FQuery,
            QStringLiteral("with target as (select HULINEID from HULINE where HUID = :HU and ITEMID = :ITEM "
                           "and ORDERLINEID = :OL and TASKID = :TASK and STATUSID = :STATUS and HULINEID <> :ID "
                           "order by HULINEID limit 1 for update) "
                           "update HULINE h set UNITQTY = h.UNITQTY + :QTY from target t where h.HULINEID = t.HULINEID "
                           "returning h.HULINEID"),
            {{"HU", hu},
             {"ITEM", item},
             {"OL", ol},
             {"TASK", task},
             {"STATUS", st},
             {"ID", id},
             {"QTY", amount}});
        FQuery.Close();
        // Part of the line is taken: the taken units go to the merged line or to a new one, and
        // the source keeps the rest. Taking 4 of 8 leaves 4 under the old HULINEID with its old
        // status.
        if (take < qty) {
            if (!merged)
                RunSQL(FQuery,
                       QStringLiteral("insert into HULINE (HULINEID, HUID, ITEMID, UNITQTY, STATUSID, TASKID, "
                                      "ORDERLINEID, CREATEDATE, CREATEUID) select nextval('gen_hulineid'), HUID, ITEMID, "
                                      ":QTY, :STATUS, :TASK, :OL, CREATEDATE, CREATEUID from HULINE where HULINEID = :ID"),
                       {{"QTY", amount},
                        {"STATUS", st},
                        {"TASK", task},
                        {"OL", ol},
                        {"ID", id}});
            RunSQL(FQuery, QStringLiteral("update HULINE set UNITQTY = UNITQTY - :QTY where HULINEID = :ID"),
                   {{"QTY", amount}, {"ID", id}});
        } else if (merged) {
            // The units were already added to the merged line, so keeping this row would count
            // them twice.
            RunSQL(FQuery, QStringLiteral("delete from HULINE where HULINEID = :ID"), {{"ID", id}});
        } else {
            RunSQL(FQuery,
                   QStringLiteral("update HULINE set STATUSID = :STATUS, TASKID = :TASK, ORDERLINEID = :OL "
                                  "where HULINEID = :ID"),
                   {{"STATUS", st},
                    {"TASK", task},
                    {"OL", ol},
                    {"ID", id}});
        }
        // Done after the stock rows are written, so the calculation can see the new allocation.
        // Area and open-bin routing are passed as opposite flags; exactly one is set.
        if (!inTarget)
            TCHURouting(FCore, FQuery)
                .CalculateHURoute(*slotting, huID, kManualRouteType, !target.RouteToOpenBin, false, false,
                                  target.RouteToOpenBin, QString::number(target.TargetAreaID), target.ExpediteFullHUs,
                                  target.ExpediteFullHUs ? QString::number(target.ExpediteAreaID) : QString(), false);
        // Both columns change by the same amount, so the line's total over the stages stays the
        // same. A column name cannot be bound, hence the arg call.
        RunSQL(FQuery,
               QStringLiteral("update ORDERLINE set TASKID = :TASK, QTYNW = QTYNW - :QTY, %1 = coalesce(%1, 0) + :QTY "
                              "where ORDERLINEID = :OL")
                   .arg(StageColumnFor(newStatus)),
               {{"TASK", task}, {"QTY", amount}, {"OL", ol}});
        need -= take;
        taken += take;
        // Selected rows beyond this point are neither checked nor changed.
        if (need < 1)
            break;
    }
    // The condition on the old status makes this a no-op from the second allocation on.
    RunSQL(FQuery,
           QStringLiteral("update ORDERHEADER set STATUSID = :WIP where STATUSID = :NEW "
                          "and ORDERID = (select ORDERID from ORDERLINE where ORDERLINEID = :OL)"),
           {{"WIP", kOrderInWork}, {"NEW", kOrderNew},
            {"OL", line.OrderLineID}});
    transaction.Commit();
    // May be less than line.QtyNew when the rows run out; the remainder stays new.
    return taken;
}

void TCManualAllocation::Remove(int huLineID)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    // Checked under the lock: a handheld may have picked the line since it was shown.
    const int status = SelectInt(FQuery, QStringLiteral("select STATUSID from HULINE where HULINEID = :ID for update"),
                                 {{"ID", huLineID}});
    FQuery.Close();
    // These are the two statuses Allocate gives a line; stock in another status is refused.
    if (status != kAllocated && status != kPickReady)
        throw Exception(QStringLiteral("You cannot remove a item that is not in ALLOCATED or PICK READY status."));
    // Uses the same query, so the release falls under the lock and commit here.
    TCOrderStock(FCore, FQuery).ReleaseLine(huLineID, TReleaseMerge::FreeAvailable);
    transaction.Commit();
}
