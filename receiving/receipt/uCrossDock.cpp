// Cross-dock allocation of an accepted notice delivery.
#include "receiving/receipt/uCrossDock.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/stock/uStockWrites.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <memory>

namespace crossdock_detail {

// These codes are stored in the database and must agree with it. kOrderClosed is compared with
// ORDERHEADER.STATUSID, kLineAvailable and kLinePacked are values of HULINE.STATUSID, and
// kDespatchUnit is written to HUHEADER.HUTYPEID.
constexpr int kOrderClosed = 1450;
constexpr int kLineAvailable = 1070;
constexpr int kLinePacked = 1300;
constexpr int kDespatchUnit = 4;
constexpr int kAllocateMovement = 121;
constexpr int kRouteType = 210;

// For message texts only; values reach the SQL as parameters and need no quotes.
QString Quoted(const QString &text)
{
    return QStringLiteral("'") + text + QStringLiteral("'");
}

// One received unit and item of the delivery with the announced unit it came in.
struct TCrossDockRow
{
    int HUID = 0;
    int ItemID = 0;
    // Names the unit in error messages; the stock itself is found by HUID and ItemID.
    QString ASNHUNo;
    QString OrderNo;
    QString LineNo;
};

} // namespace crossdock_detail

namespace xdock = crossdock_detail;

TCCrossDock::TCCrossDock(TCore &core, TPgQuery &query) : FCore(core), FQuery(query)
{
}

// Decides whether and how to allocate, then leaves the writing to Allocate. A notice that is not
// found, or whose ISXDOCK is not 1, ends the run silently, while a missing XDOCK order type is
// told to the user.
void TCCrossDock::CrossDockAllocate(int asnId, int deliveryId)
{
    // Cleared before any early return, so AllocatedHUs never shows the units of an earlier run.
    FAllocated.clear();
    TPgQuery &q = FQuery;
    q.Close();
    q.SetSQL(QStringLiteral("Select ISXDOCK, CLIENTID From ASNHEADER Where ASNID = :ASNID"));
    q.ParamByName("ASNID").SetAsInteger(asnId);
    q.Execute();
    const bool xdock = !q.Eof() && q.FieldByName("ISXDOCK").AsInteger() == 1;
    // Orders are later looked up within this client, since the order number alone does not
    // identify one. Both fields have to be read before Close.
    const int clientId = q.Eof() ? 0 : q.FieldByName("CLIENTID").AsInteger();
    q.Close();
    if (!xdock)
        return;

    const int orderTypeId = FCore.GetOrderTypeIDByDesc(QStringLiteral("XDOCK"));
    if (orderTypeId <= 0) {
        ShowInformation(QStringLiteral("No order type of 'XDOCK' has been setup.\r\nCannot perform Cross Dock allocation."));
        return;
    }

    TCrossDockTarget target;
    bool routed = false;
    const QString areaType = FCore.GetSystemKey(q, QStringLiteral("DELACCEPT_XDOCKAREATYPE")).trimmed();
    // The target is asked for only if the switch is on and an area type is set. A key of "12" asks
    // with 12; "A1" fails toInt and asks nothing. In that case, as after Cancel or without
    // OnSelectTarget, the stock is still allocated, just not routed.
    if (FCore.GetSystemKeyBool(q, QStringLiteral("DELACCEPT_XDOCKASKROUTE")) && !areaType.isEmpty()) {
        bool ok = false;
        const int areaTypeId = areaType.toInt(&ok);
        routed = ok && OnSelectTarget && OnSelectTarget(areaTypeId, target);
    }
    Allocate(deliveryId, clientId, orderTypeId, routed ? &target : nullptr);
}

// Reads the received units, ties each to its order line, then routes them if there is a target; a
// null target means no routing. Checks and writes alternate row by row, so a check may fail after
// earlier rows were written. That is why a failed check throws: the catch at the end rolls back
// everything.
void TCCrossDock::Allocate(int deliveryId, int clientId, int orderTypeId, const TCrossDockTarget *target)
{
    TPgQuery &q = FQuery;
    const int uid = FCore.User().FUID;
    // The step count must match the calls of step below: reading, routing and saving make 3, and
    // without a target routing drops out, leaving 2.
    if (Progress.Start)
        Progress.Start(QStringLiteral("Processing..."), target ? 3 : 2);
    // Each callback is optional, and calling an empty std::function would throw, hence the test
    // here and in step.
    auto message = [this](const QString &text) {
        if (Progress.Message)
            Progress.Message(text);
    };
    auto step = [this] {
        if (Progress.Step)
            Progress.Step();
    };
    try {
        TQueryTransaction transaction = StartQueryTransaction(q, false);

        message(QStringLiteral("Getting all stock linked to this delivery..."));
        QList<xdock::TCrossDockRow> rows;
        // Distinct folds delivery lines that agree in all selected columns into one row, so their
        // stock line is not allocated twice. HUTYPEID = 1 also leaves out units that an earlier
        // run turned into kDespatchUnit.
        q.SetSQL(QStringLiteral(
            "Select distinct h.HUID, dl.ITEMID, il.ASNID, il.ASNHUID, h.BINID, ah.ASNHUNO, ah.XDOCK_ORDERNO, "
            "i.PRODUCTID, il.INTAKELINENO, il.POID From DELIVERYLINE dl "
            "join INTAKELINE il on il.INTAKELINEID = dl.INTAKELINEID "
            "join HUHEADER h on h.HUID = dl.HUID "
            "join ASNHUHEADER ah on ah.ASNHUID = il.ASNHUID "
            "join ITEMS i on i.ITEMID = dl.ITEMID "
            "join PRODUCTMASTER p on p.PRODUCTID = i.PRODUCTID "
            "Where dl.DELIVERYID = :DELIVERYID and h.HUTYPEID = 1 "
            "Order by ah.XDOCK_ORDERNO, il.INTAKELINENO, h.HUID, dl.ITEMID"));
        q.ParamByName("DELIVERYID").SetAsInteger(deliveryId);
        q.Execute();
        // All rows are collected before anything is written, which frees q for the routing calls
        // further down.
        while (!q.Eof()) {
            xdock::TCrossDockRow r;
            r.HUID = q.FieldByName("HUID").AsInteger();
            r.ItemID = q.FieldByName("ITEMID").AsInteger();
            r.ASNHUNo = q.FieldByName("ASNHUNO").AsString();
            r.OrderNo = q.FieldByName("XDOCK_ORDERNO").AsString();
            r.LineNo = q.FieldByName("INTAKELINENO").AsString();
            rows.append(r);
            q.Next();
        }
        q.Close();
        step();

        std::unique_ptr<TPgQuery> look(CloneQuery(q));
        for (const xdock::TCrossDockRow &r : rows) {
            message(QStringLiteral("Allocating stock to order ") + xdock::Quoted(r.OrderNo) + QStringLiteral("..."));

            // If several orders share the number, the lowest ORDERID is taken, and only its status
            // counts: if it is closed, the run fails even when a later one is open.
            look->SetSQL(QStringLiteral("Select ORDERID, STATUSID From ORDERHEADER Where CLIENTID = :CLIENTID "
                                        "and ORDERTYPEID = :ORDERTYPEID and ORDERNO = :ORDERNO Order by ORDERID"));
            look->ParamByName("CLIENTID").SetAsInteger(clientId);
            look->ParamByName("ORDERTYPEID").SetAsInteger(orderTypeId);
            look->ParamByName("ORDERNO").SetAsString(r.OrderNo);
            look->Execute();
            if (look->Eof())
                throw Exception(QStringLiteral("No order found for number ") + xdock::Quoted(r.OrderNo));
            const int orderId = look->FieldByName("ORDERID").AsInteger();
            const bool closed = look->FieldByName("STATUSID").AsInteger() == xdock::kOrderClosed;
            look->Close();
            if (closed)
                throw Exception(QStringLiteral("Order is closed, cannot add to this order. Order ") + xdock::Quoted(r.OrderNo));

            // The lock keeps status and quantity as checked here until the transaction ends. It
            // names l because PostgreSQL refuses row locks on the nullable side of an outer join,
            // here ITEMS.
            look->SetSQL(QStringLiteral("Select l.HULINEID, l.UNITQTY, l.STATUSID, l.ITEMID, i.PRODUCTID From HULINE l "
                                        "join HUHEADER h on h.HUID = l.HUID "
                                        "left join ITEMS i on i.ITEMID = l.ITEMID "
                                        "Where l.HUID = :HUID and l.ITEMID = :ITEMID Order by l.HULINEID "
                                        "For Update of l"));
            look->ParamByName("HUID").SetAsInteger(r.HUID);
            look->ParamByName("ITEMID").SetAsInteger(r.ItemID);
            look->Execute();
            if (look->Eof())
                throw Exception(QStringLiteral("HU ") + xdock::Quoted(r.ASNHUNo) + QStringLiteral(" doesn't exist in stock."));
            if (look->FieldByName("STATUSID").AsInteger() != xdock::kLineAvailable)
                throw Exception(QStringLiteral("Stock is not in Available status. HU ") + xdock::Quoted(r.ASNHUNo));
            const int huLineId = look->FieldByName("HULINEID").AsInteger();
            const int qty = look->FieldByName("UNITQTY").AsInteger();
            const int productId = look->FieldByName("PRODUCTID").AsInteger();
            look->Close();
            TCMovements movements(FCore, *look);
            const THUPlace place = movements.Place(r.HUID);

            // LINENO is a number; a line number of the notice that is none matches no line.
            bool numeric = false;
            const int lineNo = r.LineNo.trimmed().toInt(&numeric);
            // Stays 0 both when the line number is not numeric and when the order has no such
            // line; one throw below covers both. For example, " 12 " is looked up as 12, while
            // "12A" skips the query.
            int orderLineId = 0;
            int orderProductId = 0;
            if (numeric) {
                look->SetSQL(QStringLiteral("Select ORDERLINEID, PRODUCTID From ORDERLINE Where ORDERID = :ORDERID "
                                            "and LINENO = :LINENO Order by ORDERLINEID For Update"));
                look->ParamByName("ORDERID").SetAsInteger(orderId);
                look->ParamByName("LINENO").SetAsInteger(lineNo);
                look->Execute();
                if (!look->Eof()) {
                    orderLineId = look->FieldByName("ORDERLINEID").AsInteger();
                    orderProductId = look->FieldByName("PRODUCTID").AsInteger();
                }
                look->Close();
            }
            if (orderLineId == 0)
                throw Exception(QStringLiteral("Unable to find referenced lines in the destination order. Line no: ")
                                + xdock::Quoted(r.LineNo));
            // The comparison is by product, not by item, so a different item of the same product
            // is accepted.
            if (orderProductId != productId)
                throw Exception(QStringLiteral("Products do not match! HU ") + xdock::Quoted(r.ASNHUNo)
                                + QStringLiteral("; Order ") + xdock::Quoted(r.OrderNo) + QStringLiteral("; Line ")
                                + xdock::Quoted(r.LineNo));

            // The stock line goes to the order line as a whole; its quantity is never split.
            RunSQL(*look, QStringLiteral("Update HULINE Set ORDERLINEID = :ORDERLINEID, STATUSID = :STATUSID "
                                         "Where HULINEID = :HULINEID"),
                   {{QStringLiteral("ORDERLINEID"), orderLineId},
                    {QStringLiteral("STATUSID"), xdock::kLinePacked},
                    {QStringLiteral("HULINEID"), huLineId}});
            // The sums are done in SQL on the stored values, so several units for one line add up.
            // With QTYNW at 10 and two units of 6, QTYPD rises by 12 while QTYNW goes to 4 and
            // then stops at 0.
            RunSQL(*look, QStringLiteral("Update ORDERLINE Set QTYPD = QTYPD + :QTY, QTYNW = greatest(QTYNW - :QTY, 0) "
                                         "Where ORDERLINEID = :ORDERLINEID"),
                   {{QStringLiteral("QTY"), qty}, {QStringLiteral("ORDERLINEID"), orderLineId}});
            // The stock does not move: from and to are both where the unit stands.
            const TMovementEnd here{place.BuildingID, place.AreaID, place.BinID, TextOrNull(place.PalletNo),
                                    r.HUID, TextOrNull(place.HUNo)};
            movements.Write({.TranUID = uid,
                             .TranTypeID = xdock::kAllocateMovement,
                             .HULineID = huLineId,
                             .TranQty = qty,
                             .ItemID = r.ItemID,
                             .From = here,
                             .To = here,
                             .OrderID = orderId,
                             .OrderLineID = orderLineId});
            // A unit holding several items gets here once per item. Its later rows are not lost by
            // the new type, because the list was read beforehand.
            RunSQL(*look, QStringLiteral("Update HUHEADER Set HUTYPEID = :HUTYPEID Where HUID = :HUID"),
                   {{QStringLiteral("HUTYPEID"), xdock::kDespatchUnit}, {QStringLiteral("HUID"), r.HUID}});
            // A unit with two items has two rows but must be routed and counted once.
            if (!FAllocated.contains(r.HUID))
                FAllocated.append(r.HUID);
        }

        // Routing waits until every row is allocated, so a unit is routed with all its items
        // already tied to orders. It runs before the commit, so a routing failure undoes the
        // allocation too.
        if (target) {
            message(QStringLiteral("Assigning routes to all new DU's..."));
            std::unique_ptr<TPgQuery> slotting(CloneQuery(q));
            for (int huId : FAllocated) {
                // A bin takes precedence over the area: BinID 0 with AreaID 7 calculates a route
                // with "7" as the area.
                if (target->BinID > 0)
                    FCore.RouteHUToBin(q, huId, target->BinID);
                else
                    FCore.CalculateHURoute(q, *slotting, huId, xdock::kRouteType, true, false, false, false,
                                           QString::number(target->AreaID), false, QString(), false);
            }
            step();
        }

        message(QStringLiteral("Saving changes..."));
        // Still inside the try, so a failing commit is handled like any other error.
        transaction.Commit();
        step();
        if (Progress.Close)
            Progress.Close();
    } catch (const std::exception &e) {
        if (Progress.Close)
            Progress.Close();
        // Rolling back before the message is shown releases the row locks, so they are not held
        // while the user reads it.
        RollbackQuietly(q);
        // Units gathered before the failure are no longer allocated after the rollback and must
        // not be reported.
        FAllocated.clear();
        ShowException(e);
        return;
    }
    // A delivery without matching units commits an empty run and ends without a message.
    if (!FAllocated.isEmpty())
        ShowInformation(QStringLiteral("Successfully allocated ") + QString::number(FAllocated.size())
                        + QStringLiteral(" cross dock HU's to order(s)."));
}
