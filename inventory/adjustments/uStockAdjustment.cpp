/*
 * Corrects the quantity of one HU line by hand. OpeningError decides what the dialog may do with a
 * line read earlier; Apply then reads the line again under lock and compares it with what the
 * dialog showed. For work in progress the order line's columns change first, then the HU line is
 * updated or deleted, then the adjustment is journalled, and an HU line taken to zero ends with
 * the archive call. The methods hold no state between calls, so the opening quantity and status
 * must be passed back to Apply.
 */
#include "inventory/adjustments/uStockAdjustment.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/stock/uStockWrites.h"
#include "inventory/adjustments/uStockBuckets.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QVariant>

namespace {

// Tested on opening and again in Apply, since the order can be closed while the dialog is open.
constexpr int ClosedOrderStatus = 1450;

// "QTYPD" as the messages name it: "QtyPD".
QString BucketCaption(const QString &bucket)
{
    return QStringLiteral("Qty") + bucket.mid(3);
}

} // namespace

TCStockAdjustment::TCStockAdjustment(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

// With lock set, the line and its HU stay locked to the end of the caller's transaction.
bool TCStockAdjustment::ReadLine(int huLineID, TStockLine &line, bool lock)
{
    return TCStockStatusChange(FCore, FQuery).ReadLine(huLineID, line, lock);
}

// The order of the tests decides which message is shown and what opening holds. After the idle and
// available tests it is set to opShowOnly, and work in progress gets back to opAdjustable by
// passing the remaining tests.
QString TCStockAdjustment::OpeningError(const TStockLine &line, bool hasWIPRight, TOpening &opening)
{
    opening = opAdjustable;
    if (line.HUStatusID != TCStockStatusChange::IdleHUStatus) {
        opening = opNotIdle;
        return QStringLiteral("This HU is not in IDLE status, please complete the current movement or count action "
                              "before making adjustments to this HU");
    }
    if (line.StatusID == TCStockStatusChange::AvailableStatus)
        return QString();
    opening = opShowOnly;
    // Compares status numbers: a status below AvailableStatus counts as not yet available, and one
    // above it as work in progress that needs an order.
    if (line.StatusID < TCStockStatusChange::AvailableStatus)
        return QStringLiteral("This stock in not yet in AVAILABLE status, please complete use PO corrections to make "
                              "adjustments to this stock");
    if (line.OrderStatusID == 0)
        return QStringLiteral("This stock is not in AVAILABLE status, and also not linked to an order - and "
                              "therefore cannot be adjusted");
    if (!hasWIPRight)
        return QStringLiteral("This stock is not in AVAILABLE status - and therefore cannot be adjusted");
    if (line.OrderStatusID == ClosedOrderStatus)
        return QStringLiteral("This order has already been closed and cannot be adjusted anymore");
    opening = opAdjustable;
    return QString();
}

void TCStockAdjustment::Apply(int huLineID, int openingQty, int openingStatusID, int newQty, int reasonID,
                              const std::array<QString, 3> &adjNotes)
{
    TStockLine line;
    if (!ReadLine(huLineID, line, true))
        throw Exception(QStringLiteral("HU contents changed by another user or process."));
    // newQty is an absolute figure worked out from openingQty. If the dialog showed 10 and the
    // user entered 8, but the line now held 7, writing 8 would add a unit while the journal
    // recorded -2.
    if (line.UnitQty != openingQty)
        throw Exception(QStringLiteral("HU quantity changed by another user or process"));
    // A line allocated (or released) since the dialog opened would be adjusted under rules
    // the dialog never checked, the user's right for work in progress among them.
    if (line.StatusID != openingStatusID)
        throw Exception(QStringLiteral("HU contents changed by another user or process."));
    if (line.HUStatusID != TCStockStatusChange::IdleHUStatus)
        throw Exception(QStringLiteral("This HU is not in IDLE status any more, please complete the current "
                                       "movement or count action before making adjustments to this HU"));
    const int adjustment = newQty - openingQty;
    const TStockBucket *entry = StockBucketOf(line.StatusID);
    const bool hasBucket = entry && entry->ManualAdjustment;
    // A linked line is refused when its status has no bucket or its bucket is closed to manual
    // adjustment, as 1105 (QTYPR) and 1330 (QTYSD) are. An unlinked line in such a status goes on
    // as free stock and skips the order line part.
    if (!hasBucket && line.OrderLineID != 0)
        throw Exception(QStringLiteral("Stock status is not catered for in Stock Adjustment but linked to an order.\n"
                                       "Status: %1\nPlease contact your systems administrator.")
                            .arg(line.StatusID));
    // Stay null for free stock, so its adjustment names no order.
    QVariant orderID, orderLineID;
    if (hasBucket) {
        if (line.OrderLineID == 0)
            throw Exception(QStringLiteral("SYSERR52: Stock status is WIP, but no OrderLineID"));
        // The bucket name comes from the fixed status table, never from input.
        const QString bucket = entry->Bucket;
        // The lock names ol alone because PostgreSQL refuses to lock the nullable side of an outer
        // join. It is taken after the locks on the HU line and its HU; other code that locks these
        // rows should keep that order to avoid deadlocks.
        RunSQL(FQuery,
               QStringLiteral("select ol.QTYNW, ol.%1 as BUCKET, ol.ORDERID, oh.STATUSID as ORDERSTATUSID"
                              " from ORDERLINE ol left join ORDERHEADER oh on oh.ORDERID = ol.ORDERID"
                              " where ol.ORDERLINEID = :ORDERLINEID::int for update of ol")
                   .arg(bucket),
               {{QStringLiteral("ORDERLINEID"), line.OrderLineID}});
        if (FQuery.Eof())
            throw Exception(QStringLiteral("SYSERR53: Stock status is WIP, but OrderLineID does not exist"));
        const int qtyNW = FQuery.FieldByName("QTYNW").AsInteger();
        const int inBucket = FQuery.FieldByName("BUCKET").AsInteger();
        const int orderStatus = FQuery.FieldByName("ORDERSTATUSID").AsInteger();
        orderID = FQuery.FieldByName("ORDERID").AsInteger();
        orderLineID = line.OrderLineID;
        FQuery.Close();
        if (orderStatus == ClosedOrderStatus)
            throw Exception(QStringLiteral("The linked order has already been closed"));
        const QString shrinkRefusal = QStringLiteral("SYSERR54: Order quantity field ") + BucketCaption(bucket)
                                      + QStringLiteral(" does not have enough units left to shrink");
        const QString gainRefusal =
            QStringLiteral("Cannot gain WIP stock - there are not enough units in NEW status on this order");
        const int n = adjustment < 0 ? -adjustment : adjustment;
        // With an unchanged quantity n is 0, so this refuses just a bucket that is already below
        // zero.
        if (adjustment <= 0 && inBucket < n)
            throw Exception(shrinkRefusal);
        if (adjustment > 0 && qtyNW < n)
            throw Exception(gainRefusal);
        if (n > 0) {
            // The guard keeps a concurrent change from taking either column below zero.
            const QString sql =
                adjustment < 0
                    ? QStringLiteral("update ORDERLINE set QTYNW = coalesce(QTYNW, 0) + :N::int, %1 = %1 - :N::int"
                                     " where ORDERLINEID = :ORDERLINEID::int and %1 >= :N::int")
                    : QStringLiteral("update ORDERLINE set QTYNW = QTYNW - :N::int, %1 = coalesce(%1, 0) + :N::int"
                                     " where ORDERLINEID = :ORDERLINEID::int and QTYNW >= :N::int");
            RunSQL(FQuery, sql.arg(bucket), {{QStringLiteral("N"), n}, {QStringLiteral("ORDERLINEID"), line.OrderLineID}});
            // No row updated means the condition on the giving column failed, so the refusal is
            // the same as for the check above.
            if (FQuery.RowsAffected() != 1)
                throw Exception(adjustment < 0 ? shrinkRefusal : gainRefusal);
        }
    }
    // A line taken to zero is deleted, not kept with no units. An unchanged quantity leaves HULINE
    // alone but still goes on to the journal call with 0 units.
    if (newQty == 0)
        RunSQL(FQuery, QStringLiteral("delete from HULINE where HULINEID = :HULINEID::int"),
               {{QStringLiteral("HULINEID"), huLineID}});
    else if (adjustment != 0)
        RunSQL(FQuery, QStringLiteral("update HULINE set UNITQTY = :QTY::int where HULINEID = :HULINEID::int"),
               {{QStringLiteral("QTY"), newQty}, {QStringLiteral("HULINEID"), huLineID}});
    // The HU line may be gone by now, so the item and HU come from the copy read at the start.
    TCStockAdjustments(FCore, FQuery)
        .WriteAtHU({.TranUID = FCore.User().FUID,
                    .ReasonID = reasonID,
                    .ItemID = line.ItemID,
                    .UnitQty = adjustment,
                    .HULineID = huLineID,
                    .AdjNote1 = TextOrNull(adjNotes[0]),
                    .AdjNote2 = TextOrNull(adjNotes[1]),
                    .AdjNote3 = TextOrNull(adjNotes[2]),
                    .OrderID = orderID,
                    .OrderLineID = orderLineID},
                   line.HUID, {.DeliveryOfHU = true});
    if (newQty == 0) {
        // A second query on the same connection belongs to the same transaction, so the archiving
        // is rolled back together with the adjustment.
        TPgQuery second(FQuery.Connection(), nullptr);
        FCore.ArchiveEmptyHU(FQuery, second, line.HUID, reasonID);
    }
}
