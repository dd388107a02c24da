/*
 * Takes an order's stock back from it, either to let the order start again (TCOrderRollback) or to
 * close it as cancelled (TCOrderCancel). Both lock the order row, refuse by status, export and
 * shipped quantity, read the linked HU lines into a list, release them one by one, tidy the HUs
 * and update the order header last. Each runs in one transaction on the shared FQuery, so a
 * refusal thrown midway leaves before Commit. FQuery is reused for every step, which is why values
 * are copied out and the query closed before the next statement.
 */
#include "orders/closing/uOrderClosing.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/stock/uHURouting.h"
#include "core/stock/uStockStatuses.h"
#include "orders/options/uOrderOptions.h"
#include "orders/records/uOrderStages.h"
#include "orders/records/uOrderStock.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QCoreApplication>
#include <QList>
#include <QLocale>
#include <QSet>

#include <memory>

namespace {

constexpr int kDespatchUnit = 4;
constexpr int kPlainHU = 1;
constexpr int kReturnRouteType = 210;

// No line of the HU is linked to an order line any more.
bool HUFreeOfOrders(TPgQuery &query, int huID)
{
    // Counts links to any order, not just the one being closed, so an HU shared with another order
    // is not free. An HU with no lines counts as free.
    return SelectInt(query,
                     QStringLiteral("select count(*) from HULINE where HUID = :HU and ORDERLINEID is not null"),
                     {{"HU", huID}}) == 0;
}

void RouteTo(TCore &core, TPgQuery &query, TPgQuery &slotting, int huID, const QString &areaID)
{
    // Both callers share this fixed route type. The area travels as text because rollback gets its
    // areas as strings, while cancel converts its number first.
    TCHURouting(core, query)
        .CalculateHURoute(slotting, huID, kReturnRouteType, true, false, false, false, areaID, false, QString(), false);
}

QString CountText(int n)
{
    // Groups the digits the English way whatever the user's locale, so 1250 reads as 1,250.
    return QLocale(QLocale::English).toString(n);
}

} // namespace

bool FullRollbackAllowed(TCore &core, TPgQuery &query)
{
    // Both the system key and the user's own action are needed. The permission lifts the closed,
    // exported and stage checks, but never the check for shipped units.
    return core.GetSystemKeyBool(query, QStringLiteral("ALLOW_FULL_ROLLBACK")) &&
           core.HasAction(QStringLiteral("FULLORDERROLLBACK"));
}

// --- rollback -------------------------------------------------------------------------

TCOrderRollback::TCOrderRollback(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

void TCOrderRollback::Rollback(const QString &orderNo, const QStringList &areaIDs,
                               const std::function<void(const QString &)> &progress)
{
    // The progress callback may be empty, in which case the texts are dropped.
    const auto show = [&progress](const QString &text) {
        if (progress)
            progress(text);
    };
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    const bool full = FullRollbackAllowed(FCore, FQuery);
    // An order of a client outside the user's list is reported as not existing. Where several
    // clients use the same number, the lowest ORDERID is taken. The row lock keeps the status and
    // export number read here from changing before the commit.
    RunSQL(FQuery,
           QStringLiteral("select ORDERID, SUBPACKVERSION, STATUSID, coalesce(EXPORTID, 0) as EXPORTID from ORDERHEADER "
                          "where ORDERNO = :NO and CLIENTID = any(:CLIENTS::int[]) order by ORDERID limit 1 for update"),
           {{"NO", orderNo.trimmed()},
            {"CLIENTS", IdArrayText(FCore.User().FClientIDs.split(u','))}});
    if (FQuery.Eof()) {
        FQuery.Close();
        throw Exception(QStringLiteral("Order does not exist"));
    }
    const int orderID = FQuery.FieldByName("ORDERID").AsInteger();
    // A null SUBPACKVERSION has to be noted separately, because the integer alone could not tell
    // it from a real version. The version is used only when this flag is set.
    const bool hasVersion = !FQuery.FieldByName("SUBPACKVERSION").IsNull();
    const int version = FQuery.FieldByName("SUBPACKVERSION").AsInteger();
    const int status = FQuery.FieldByName("STATUSID").AsInteger();
    const int exportID = FQuery.FieldByName("EXPORTID").AsInteger();
    FQuery.Close();
    if (!full && status == kOrderClosed)
        throw Exception(QStringLiteral("This order has already been closed and cannot be rolled back anymore"));
    if (!full && exportID != 0)
        throw Exception(QStringLiteral("This order has already been exported and cannot be rolled back anymore"));

    // Each pair gives the ORDERLINE column to sum and the words for its refusal. The order
    // matters: the first column above zero names the reason, so an order with both QTYPI and QTYSL
    // filled is refused as put into picking status.
    static const QList<QPair<QString, QString>> stages{
        {QStringLiteral("QTYPI"), QStringLiteral("put into picking status")},
        {QStringLiteral("QTYPA"), QStringLiteral("put into packing status")},
        {QStringLiteral("QTYPD"), QStringLiteral("packed")},
        {QStringLiteral("QTYCK"), QStringLiteral("checked")},
        {QStringLiteral("QTYDP"), QStringLiteral("despatched")},
        {QStringLiteral("QTYSL"), QStringLiteral("sealed")},
        {QStringLiteral("QTYCN"), QStringLiteral("confirmed")},
        {QStringLiteral("QTYCG"), QStringLiteral("put into consolidating status")},
        {QStringLiteral("QTYCD"), QStringLiteral("put into consolidated status")}};
    // A sum over no rows is null in SQL, so coalesce lets an order without lines pass as zero
    // everywhere. QTYSD stands apart from the list because it is tested even with the full
    // permission.
    QString sums = QStringLiteral("coalesce(sum(QTYSD), 0) as QTYSD");
    for (const auto &stage : stages)
        sums += QStringLiteral(", coalesce(sum(%1), 0) as %1").arg(stage.first);
    RunSQL(FQuery, QStringLiteral("select ") + sums + QStringLiteral(" from ORDERLINE where ORDERID = :ID"),
           {{"ID", orderID}});
    const auto refusal = [](const QString &what) {
        return QStringLiteral("Part of this order has already been ") + what +
               QStringLiteral(" and therefore can not be rolled back any more.");
    };
    // Shipped units block the rollback for everyone. One unit in QTYSD on one line is enough.
    if (FQuery.FieldByName("QTYSD").AsInteger() > 0) {
        FQuery.Close();
        throw Exception(refusal(QStringLiteral("shipped")));
    }
    if (!full)
        for (const auto &stage : stages)
            if (FQuery.FieldByName(stage.first).AsInteger() > 0) {
                FQuery.Close();
                throw Exception(refusal(stage.second));
            }
    FQuery.Close();

    struct TLinked
    {
        // These values are a snapshot from before any release. Routed and HUType therefore don't
        // follow the updates made in the loop, and the HU's present links are asked for again
        // through HUFreeOfOrders.
        int HULineID, HUID, OrderLineID, HUType;
        bool Routed;
        int StatusID;
    };
    QList<TLinked> linked;
    show(QStringLiteral("Rolling back order..."));
    // The whole list is read before the loop because the loop runs its own statements on FQuery.
    // Lines and HU headers are locked together, so neither can be changed by another session while
    // the stock is released.
    RunSQL(FQuery,
           QStringLiteral("select l.HULINEID, l.HUID, l.ORDERLINEID, h.HUTYPEID, h.ROUTEID, l.STATUSID from HULINE l "
                          "join ORDERLINE ol on ol.ORDERLINEID = l.ORDERLINEID join HUHEADER h on h.HUID = l.HUID "
                          "where ol.ORDERID = :ID order by l.HULINEID for update of l, h"),
           {{"ID", orderID}});
    for (; !FQuery.Eof(); FQuery.Next())
        linked.append({FQuery.Fields(0).AsInteger(), FQuery.Fields(1).AsInteger(), FQuery.Fields(2).AsInteger(),
                       FQuery.Fields(3).AsInteger(), !FQuery.Fields(4).IsNull(), FQuery.Fields(5).AsInteger()});
    FQuery.Close();
    show(QStringLiteral("Rolling back allocated stock, please wait..."));

    // Routing gets a second query object besides FQuery. It sits on the same connection, so its
    // work belongs to the same transaction and is committed or undone with the rest.
    std::unique_ptr<TPgQuery> slotting = std::make_unique<TPgQuery>(FQuery.Connection(), nullptr);
    for (const TLinked &line : linked) {
        // Stock under investigation stays held, and so does the order's block.
        if (line.StatusID == kUnderInvestigation)
            throw Exception(QStringLiteral("Invalid inventory status"));
        TCOrderStock(FCore, FQuery).ReleaseLine(line.HULineID, TReleaseMerge::AnyAvailable);
        const TSqlParams hu{{"HU", line.HUID}};
        if (!line.Routed) {
            // Only an HU without a route whose UNPACK is 1 is changed; others keep their status.
            RunSQL(FQuery, QStringLiteral("update HUHEADER set UNPACK = 0, STATUSID = 1053 where HUID = :HU and UNPACK = 1"),
                   hu);
        } else if (HUFreeOfOrders(FQuery, line.HUID)) {
            // The update would return the new null, so the old route number is read in the CTE
            // first. A result of 0 means that the HU had no route left, and the delete is skipped.
            const int route = SelectInt(
                FQuery,
                QStringLiteral("with old as (select HUID, ROUTEID from HUHEADER where HUID = :HU and ROUTEID is not null) "
                               "update HUHEADER h set ROUTEID = null from old where h.HUID = old.HUID "
                               "returning old.ROUTEID"),
                hu);
            FQuery.Close();
            // Removes the rows of that route whatever HU they name, as well as other rows of this
            // HU. Cancel is narrower and deletes by HUID alone.
            if (route)
                RunSQL(FQuery, QStringLiteral("delete from HUROUTE where ROUTEID = :ROUTE or HUID = :HU"),
                       {{"ROUTE", route}, {"HU", line.HUID}});
        }
        // A despatch unit becomes a plain HU again only when no order has a line in it, and only
        // then are the areas tried.
        if (line.HUType == kDespatchUnit && HUFreeOfOrders(FQuery, line.HUID)) {
            RunSQL(FQuery, QStringLiteral("update HUHEADER set HUTYPEID = :PLAIN where HUID = :HU"),
                   {{"PLAIN", kPlainHU}, {"HU", line.HUID}});
            for (int i = 0; i < areaIDs.size(); ++i) {
                // Only the last area's failure counts; the areas before are tries.
                if (i + 1 == areaIDs.size()) {
                    RouteTo(FCore, FQuery, *slotting, line.HUID, areaIDs[i]);
                    break;
                }
                // PostgreSQL refuses further statements after an error until a rollback. Going
                // back to the savepoint discards just this attempt and keeps the stock released so
                // far. With areas 5 and 8, a failure for 5 is swallowed, while one for 8 ends the
                // whole rollback.
                RunSQL(FQuery, QStringLiteral("savepoint RouteTry"));
                try {
                    RouteTo(FCore, FQuery, *slotting, line.HUID, areaIDs[i]);
                    RunSQL(FQuery, QStringLiteral("release savepoint RouteTry"));
                } catch (const std::exception &) {
                    RunSQL(FQuery, QStringLiteral("rollback to savepoint RouteTry"));
                }
            }
        }
        // Clears the packed quantity of the order's current sub-pack version only; rows of other
        // versions stay as they are.
        if (hasVersion)
            RunSQL(FQuery,
                   QStringLiteral("update ORDERLINESUB set QTYPACKED = 0 where ORDERLINEID = :OL and SUBPACKVERSION = :V"),
                   {{"OL", line.OrderLineID}, {"V", version}});
        // Lets the window repaint during a long loop. Event handlers that run here do so while the
        // transaction and its row locks are still open.
        QCoreApplication::processEvents();
    }
    RunSQL(FQuery, QStringLiteral("delete from STOCKDESPATCHED where ORDERID = :ID"), {{"ID", orderID}});
    // An EXPORTID of 0 reads the same as none in the checks above, so the order counts as not
    // exported from here on.
    UpdateWithHistory(FQuery, QStringLiteral("update ORDERHEADER set STATUSID = 1400, EXPORTID = 0 where ORDERID = :ID"),
                      {{"ID", orderID}}, QStringLiteral("ORDERHEADER"), QStringLiteral("ORDERID"),
                      orderID);
    transaction.Commit();
}

// --- cancellation ---------------------------------------------------------------------

TCOrderCancel::TCOrderCancel(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

TCancelResult TCOrderCancel::Cancel(int orderID, const QString &reason, int routeAreaID)
{
    TCancelResult result;
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    const bool full = FullRollbackAllowed(FCore, FQuery);
    // The lock and the client filter work as in Rollback, but the lookup is by ID, so there can be
    // no choice between duplicates.
    RunSQL(FQuery,
           QStringLiteral("select STATUSID, SUBPACKVERSION, coalesce(EXPORTID, 0) as EXPORTID from ORDERHEADER "
                          "where ORDERID = :ID and CLIENTID = any(:CLIENTS::int[]) for update"),
           {{"ID", orderID},
            {"CLIENTS", IdArrayText(FCore.User().FClientIDs.split(u','))}});
    if (FQuery.Eof()) {
        FQuery.Close();
        throw Exception(QStringLiteral("SYSERR194: Order not found"));
    }
    const int status = FQuery.Fields(0).AsInteger();
    const bool hasVersion = !FQuery.Fields(1).IsNull();
    const int version = FQuery.Fields(1).AsInteger();
    const int exportID = FQuery.Fields(2).AsInteger();
    FQuery.Close();
    if (status == kOrderClosed && !full)
        throw Exception(QStringLiteral("This order has already been closed and cannot be cancelled anymore"));
    // Stays true for an order that was never exported, which then gets EXPORTID -1 at the end. An
    // exported order keeps the number it has.
    bool markExport = true;
    // Shipped units are tested only for an exported order. An unexported one may have some, and
    // they are left out of the cancelled quantity below.
    if (exportID != 0) {
        RunSQL(FQuery,
               QStringLiteral("select coalesce(sum(QTYORDERED), 0), coalesce(sum(QTYSD), 0) from ORDERLINE "
                              "where ORDERID = :ID"),
               {{"ID", orderID}});
        const int ordered = FQuery.Fields(0).AsInteger();
        const int shipped = FQuery.Fields(1).AsInteger();
        FQuery.Close();
        if (shipped > 0)
            throw Exception(QStringLiteral("This order has already been shipped and cannot be rolled back anymore"));
        if (shipped == ordered)
            throw Exception(
                QStringLiteral("This order has already been fully shipped and exported and cannot be rolled back anymore"));
        markExport = false;
    }

    struct TLinked
    {
        // StatusID is the line's status and HUStatus that of its HU. The snapshot also feeds the
        // STOCKCANCELLED record, as the line itself may have been merged away by then.
        int HULineID, HUID, ItemID, Qty, OrderLineID, StatusID, HUStatus, BinID, AreaID, BuildingID;
        QVariant TaskID;
        QString HUNo;
    };
    QList<TLinked> linked;
    // The left joins keep lines whose HU has no bin or whose bin has no area; an inner join would
    // drop them and leave their stock linked to a cancelled order.
    RunSQL(FQuery,
           QStringLiteral("select l.HULINEID, l.HUID, l.ITEMID, l.UNITQTY, l.ORDERLINEID, l.STATUSID, h.STATUSID, "
                          "h.BINID, b.AREAID, a.BUILDINGID, l.TASKID, h.HUNO from HULINE l "
                          "join ORDERLINE ol on ol.ORDERLINEID = l.ORDERLINEID join HUHEADER h on h.HUID = l.HUID "
                          "left join BINS b on b.BINID = h.BINID left join AREAS a on a.AREAID = b.AREAID "
                          "where ol.ORDERID = :ID order by l.HULINEID for update of l, h"),
           {{"ID", orderID}});
    for (; !FQuery.Eof(); FQuery.Next())
        linked.append({FQuery.Fields(0).AsInteger(), FQuery.Fields(1).AsInteger(), FQuery.Fields(2).AsInteger(),
                       FQuery.Fields(3).AsInteger(), FQuery.Fields(4).AsInteger(), FQuery.Fields(5).AsInteger(),
                       FQuery.Fields(6).AsInteger(), FQuery.Fields(7).AsInteger(), FQuery.Fields(8).AsInteger(),
                       FQuery.Fields(9).AsInteger(),
                       FQuery.Fields(10).IsNull() ? QVariant() : QVariant(FQuery.Fields(10).AsInteger()),
                       FQuery.Fields(11).AsString()});
    FQuery.Close();

    QList<int> hus;
    for (const TLinked &line : linked) {
        // The first HU found busy stops everything. Lines handled before it have been updated but
        // not committed.
        if (line.HUStatus != kIdle)
            throw Exception(QStringLiteral("HU ") + line.HUNo +
                            QStringLiteral(" is not in an IDLE status - cannot cancel.  Please wait until the all the "
                                           "linked stock is in an IDLE status"));
        // One HU may hold several lines of the order. The list keeps it once, for the count and
        // for the single pass over HUs below.
        if (!hus.contains(line.HUID))
            hus.append(line.HUID);
        // Every status goes back; the order line's columns are all reset below.
        const int merged = SelectInt(
            FQuery,
            QStringLiteral("with target as (select HULINEID from HULINE where HUID = :HU and ITEMID = :ITEM "
                           "and STATUSID = :AVAILABLE and HULINEID <> :ID order by HULINEID limit 1 for update) "
                           "update HULINE h set UNITQTY = h.UNITQTY + :QTY from target t where h.HULINEID = t.HULINEID "
                           "returning h.HULINEID"),
            {{"HU", line.HUID},
             {"ITEM", line.ItemID},
             {"AVAILABLE", kAvailable},
             {"ID", line.HULineID},
             {"QTY", line.Qty}});
        FQuery.Close();
        if (merged)
            RunSQL(FQuery, QStringLiteral("delete from HULINE where HULINEID = :ID"),
                   {{"ID", line.HULineID}});
        else
            RunSQL(FQuery,
                   QStringLiteral("update HULINE set STATUSID = :AVAILABLE, TASKID = null, ORDERLINEID = null "
                                  "where HULINEID = :ID"),
                   {{"AVAILABLE", kAvailable}, {"ID", line.HULineID}});
        // Records where the stock stood and the status it had before the release. A building, area
        // or bin of 0 is stored as null.
        RunSQL(FQuery,
               QStringLiteral("insert into STOCKCANCELLED (TRANUID, ORDERID, ORDERLINEID, BUILDINGID, AREAID, BINID, "
                              "HUNO, HUID, ITEMID, UNITQTY, TASKID, STATUSID) values (:UID, :ORDER, :OL, :BUILDING, "
                              ":AREA, :BIN, :HUNO, :HU, :ITEM, :QTY, :TASK, :STATUS)"),
               {{"UID", FCore.User().FUID},
                {"ORDER", orderID},
                {"OL", line.OrderLineID},
                {"BUILDING", line.BuildingID ? QVariant(line.BuildingID) : QVariant()},
                {"AREA", line.AreaID ? QVariant(line.AreaID) : QVariant()},
                {"BIN", line.BinID ? QVariant(line.BinID) : QVariant()},
                {"HUNO", line.HUNo},
                {"HU", line.HUID},
                {"ITEM", line.ItemID},
                {"QTY", line.Qty},
                {"TASK", line.TaskID},
                {"STATUS", line.StatusID}});
        // Reduces the despatched record by what was taken back. The row is kept for now, even at
        // zero, and removed after the loop.
        RunSQL(FQuery,
               QStringLiteral("update STOCKDESPATCHED set UNITQTY = UNITQTY - :QTY where ORDERLINEID = :OL "
                              "and HUID = :HU and ITEMID = :ITEM"),
               {{"QTY", line.Qty},
                {"OL", line.OrderLineID},
                {"HU", line.HUID},
                {"ITEM", line.ItemID}});
        result.Units += line.Qty;
        if (hasVersion)
            RunSQL(FQuery,
                   QStringLiteral("update ORDERLINESUB set QTYPACKED = 0 where ORDERLINEID = :OL and SUBPACKVERSION = :V"),
                   {{"OL", line.OrderLineID}, {"V", version}});
        QCoreApplication::processEvents();
    }
    result.HUs = int(hus.size());

    // HUs are handled in a second pass because an HU's links and statuses are final only after all
    // its lines have been released.
    std::unique_ptr<TPgQuery> slotting = std::make_unique<TPgQuery>(FQuery.Connection(), nullptr);
    for (int huID : hus) {
        RunSQL(FQuery, QStringLiteral("select HUTYPEID, ROUTEID from HUHEADER where HUID = :HU"),
               {{"HU", huID}});
        const int type = FQuery.Fields(0).AsInteger();
        bool routed = !FQuery.Fields(1).IsNull();
        FQuery.Close();
        // Still false when another order has lines in the HU. The route is then kept, and the HU
        // is later counted as StillRouted.
        const bool free = HUFreeOfOrders(FQuery, huID);
        if (routed && free) {
            RunSQL(FQuery, QStringLiteral("update HUHEADER set ROUTEID = null where HUID = :HU"),
                   {{"HU", huID}});
            RunSQL(FQuery, QStringLiteral("delete from HUROUTE where HUID = :HU"), {{"HU", huID}});
            routed = false;
        }
        // A line with a null status counts as not available, which a plain <> would miss. An HU
        // without lines passes.
        const bool available = SelectInt(FQuery,
                                         QStringLiteral("select count(*) from HULINE where HUID = :HU "
                                                        "and STATUSID is distinct from :AVAILABLE"),
                                         {{"HU", huID}, {"AVAILABLE", kAvailable}}) == 0;
        // A despatch unit counts as moved outright; a plain HU only if this order has a movement
        // out of it. The type was read before the update below, so turning the unit into a plain
        // HU does not alter the answer.
        const bool moved =
            type == kDespatchUnit ||
            (type == kPlainHU && SelectInt(FQuery,
                                           QStringLiteral("select count(*) from MOVEMENTS where FROMHUID = :HU "
                                                          "and ORDERID = :ORDER"),
                                           {{"HU", huID}, {"ORDER", orderID}}) > 0);
        if (type == kDespatchUnit && available)
            RunSQL(FQuery,
                   QStringLiteral("update HUHEADER set HUTYPEID = :PLAIN, DESPATCHDATE = null, DESPATCHUID = null "
                                  "where HUID = :HU"),
                   {{"PLAIN", kPlainHU}, {"HU", huID}});
        // Without a target area the three counters stay 0. With one, an HU falls under the first
        // reason that fits: one that has not moved and also holds unavailable stock adds to
        // NotMoved only. There is no savepoint here, so a routing failure ends the whole
        // cancellation.
        if (routeAreaID > 0) {
            if (!moved)
                ++result.NotMoved;
            else if (!available)
                ++result.NotAvailable;
            else if (routed)
                ++result.StillRouted;
            else
                RouteTo(FCore, FQuery, *slotting, huID, QString::number(routeAreaID));
        }
        QCoreApplication::processEvents();
    }

    // What was not shipped becomes cancelled: 10 ordered and 3 shipped give a QTYCA of 7. QTYSD is
    // not reset, so the shipped units stay on record.
    RunSQL(FQuery,
           QStringLiteral("update ORDERLINE set QTYCA = QTYORDERED - QTYSD, QTYNW = 0, QTYAL = 0, QTYPR = 0, QTYPI = 0, "
                          "QTYPA = 0, QTYPD = 0, QTYCK = 0, QTYDP = 0, QTYSL = 0, QTYCN = 0, QTYCM = 0, QTYCG = 0, "
                          "QTYCD = 0, QTYIN = 0 where ORDERID = :ID"),
           {{"ID", orderID}});
    // The prefix "Cancelled - " has 12 characters, so the stored reason is at most 255 long. A
    // reason of blanks alone gives just "Cancelled".
    const QString trimmed = reason.trimmed().left(243);
    UpdateWithHistory(FQuery,
                      QStringLiteral("update ORDERHEADER set STATUSID = 1450, CLOSEDATE = now(), CLOSEUID = :UID, "
                                     "CLOSEREASON = :REASON") +
                          (markExport ? QStringLiteral(", EXPORTID = -1") : QString()) +
                          QStringLiteral(" where ORDERID = :ID"),
                      {{"UID", FCore.User().FUID},
                       {"REASON", trimmed.isEmpty() ? QStringLiteral("Cancelled")
                                                                    : QStringLiteral("Cancelled - ") + trimmed},
                       {"ID", orderID}},
                      QStringLiteral("ORDERHEADER"), QStringLiteral("ORDERID"), orderID);
    // Drops only the rows that the loop brought down to nothing. With 10 despatched and 4 taken
    // back, a row of 6 remains; Rollback deletes them all.
    RunSQL(FQuery, QStringLiteral("delete from STOCKDESPATCHED where ORDERID = :ID and UNITQTY <= 0"),
           {{"ID", orderID}});
    transaction.Commit();
    return result;
}

QString TCOrderCancel::ResultText(const TCancelResult &result, bool routed)
{
    // The flag comes from the caller and should match whether Cancel was given an area, because
    // the routing counters are filled only then. With routing and at least one HU, all three
    // reasons are listed, even those at 0.
    QString text = QStringLiteral("Order cancelled successfully\n\n") + CountText(result.Units) +
                   QStringLiteral(" unit(s) in ") + CountText(result.HUs) +
                   QStringLiteral(" HU(s) rolled back to available status");
    if (routed)
        text += QStringLiteral(" and routed to the specified target area");
    if (routed && result.HUs > 0)
        text += QStringLiteral("\n\nThe following HU(s) could not be routed to your target destination:\n") +
                CountText(result.StillRouted) +
                QStringLiteral(" HU(s) were still routed after the order was rolled back due to other orders contained "
                               "within them\n") +
                CountText(result.NotAvailable) +
                QStringLiteral(" HU(s) contained non-available stock after the order was rolled back\n") +
                CountText(result.NotMoved) +
                QStringLiteral(" HU(s) were not routed because they have not moved from their original bin");
    return text;
}
