#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

class TCore;
class TPgQuery;
struct TAllocateType;

// The lines one open-order row stands for: the order and the row's values of the
// ticked drill-down fields that restrict a reservation (key as in the list, a null
// value meaning "column is null").
struct TReserveRow
{
    int OrderID = 0;
    QList<QPair<QString, QVariant>> Restriction;
};

// Reserving order lines for an allocation task: the free lines with new quantity of a
// row get the task and a five-minute lease. Works in the caller's transaction.
class TCReserveOrders
{
public:
    TCReserveOrders(TCore &core, TPgQuery &query);

    // The list fields that restrict a reservation, in the order they are applied.
    static const QStringList &RestrictionFields();
    // The restriction as the jsonb object both paths read it from.
    static QString RestrictionJson(const TReserveRow &row);

    int NewTaskID();
    // Client path: the free lines by id, updated in batches closed above 1,000 ids;
    // each update takes only lines still free. Returns the lines reserved; nothing
    // reserved raises "No lines to reserve".
    int ReserveClient(int taskID, const TReserveRow &row);
    // Server path: one call of alloc_reservelines; nothing reserved raises as above.
    int ReserveServer(int taskID, const TReserveRow &row);
    // A wave order of the lines reserved under the task.
    void CreateWaveOrder(int taskID);

    static constexpr int BatchLimit = 1000;

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
