#pragma once
#include <QList>

class TCore;
class TPgQuery;

// Which available line of the same HU and item may take released units.
enum class TReleaseMerge {
    AnyAvailable,  // any 1070 line (rollback, cancellation)
    FreeAvailable, // only a 1070 line with neither order line nor task (manual allocation)
};

// Order stock on the caller's transaction: reserving order lines for an allocation
// task and handing an order's HU lines back to available stock.
class TCOrderStock
{
public:
    TCOrderStock(TCore &core, TPgQuery &query);

    // Hands one HU line back to available stock: its units join a like 1070 line of the
    // same HU and item (the released line is deleted), else the line itself becomes
    // 1070 without task and order line; its order line's units move from the stage
    // column of the line's status back to QTYNW. Returns the line that now holds the
    // units. A status without a stage column raises "Invalid inventory status". Needs
    // an open transaction.
    int ReleaseLine(int huLineID, TReleaseMerge merge = TReleaseMerge::AnyAvailable);

    // A new allocation task id.
    int NewTaskID();

    // Reserves the free lines with new units of the orders for the task for five
    // minutes of the database's clock, its counters at 0, in one statement. A line
    // is free without a task or with a hold that is missing or passed; a line that
    // another run holds locked is passed over. Returns the number of lines reserved.
    int ReserveOrderLines(int taskID, const QList<int> &orderIDs);

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
