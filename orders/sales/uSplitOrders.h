#pragma once
#include "core/stock/uStockStatuses.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

class TCore;
class TPgQuery;

// One line of the source order and the units to move from it.
struct TMoveLine
{
    int OrderLineID = 0;
    int Move = 0;
};

// Where the units go: a new order for a location, or an existing order of the sales order.
struct TSplitTarget
{
    bool NewOrder = true;
    int LocationID = 0;
    int ExistingOrderID = 0;
};

// Moving units of a sales order's order to another of its orders. The move is one
// transaction (or joins the caller's); every refusal raises with its message and
// leaves nothing written.
// A sales order as the split screen opens it; the texts trimmed.
struct TSalesOrderHead
{
    int SalesOrderID = 0, StatusID = 0;
    int LocationID = 0; // the destination's location, 0 when none has its number
    QString DestNo, DestName1, DestName2, DestAddress1, DestAddress2, DestCity, DestPostalCode, DestContact,
        DestTelephone;
};

class TCSplitOrders
{
public:
    TCSplitOrders(TCore &core, TPgQuery &query);

    // None when no sales order has the number.
    std::optional<TSalesOrderHead> ReadSalesOrder(const QString &salesOrderNo);
    // The sales order's orders with their stage sums (bound :SO).
    static QString OrdersSQL();
    // An order's lines (bound :ORDERID); only those with units to move when asked.
    static QString LinesSQL(bool onlyMovable);
    // The sales order's orders as the target list offers them: ORDERID texts with
    // "number - name", by number.
    QList<std::pair<QString, QString>> ExistingOrders(int salesOrderID);

    // Gives the target order. Each source line is read again under a row lock and the
    // Move split over its current pick-ready, allocated and new units.
    int Move(int salesOrderID, int sourceOrderID, const TSplitTarget &target, const QList<TMoveLine> &lines);
    // The number of an order made by a split: its ORDERID in eight digits.
    static QString OrderNoOf(int orderID);
    // 1460 open, 1470 closed; one transaction.
    void SetSalesOrderStatus(int salesOrderID, int statusID);

    // A Move that is not a whole number from 0 up to the line's movable units.
    static const QString kBadMove;
    static constexpr int kOpen = kSalesOrderOpen;
    static constexpr int kClosed = kSalesOrderClosed;

private:
    int NewOrder(int salesOrderID, int sourceOrderID, int locationID);
    int CheckExisting(int salesOrderID, int sourceOrderID, int orderID);
    void MoveLine(int sourceLineID, int targetOrderID, int move);
    // N units of the status from the source line's HU lines to the target line, smallest
    // first, splitting the last; raises when they run out.
    void MoveHULines(int sourceLineID, int targetLineID, int statusID, int units);

    TCore &FCore;
    TPgQuery &FQuery;
};
