#pragma once
#include "core/stock/uStockStatuses.h"

#include <QList>
#include <QString>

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
class TCSplitOrders
{
public:
    TCSplitOrders(TCore &core, TPgQuery &query);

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
