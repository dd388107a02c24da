#pragma once
#include "orders/allocation/uAllocateLine.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <optional>

class TCEnhancedAllocation;
class TCore;
class TPgConnection;
class TPgQuery;
struct TAllocateType;

enum class TOrderRowState { Waiting, InProgress, Finished, RolledBack };

// One order of the task as the allocation screen shows it.
struct TAllocationOrderRow
{
    int OrderID = 0;
    QString OrderNo;
    int Priority = 0;
    QDateTime Created, DueDate;
    QString Destination;
    int Ordered = 0;
    int Allocated = 0, PickReady = 0, Packed = 0, FullHU = 0, FullQty = 0;
    double FillPct = 0;
    int Vis = 1; // 0 once rolled back
    double OrderedValue = 0, AllocatedValue = 0;
    TOrderRowState State = TOrderRowState::Waiting;
};

struct TAllocationTotals
{
    int Ordered = 0, Allocated = 0, PickReady = 0, Packed = 0;
    int Orders = 0, FullOrders = 0, ShortOrders = 0;
    double FillPct = 0;
    bool FillShown = true; // false while nothing was asked for ("---")
};

// What the run tells the screen while it goes; every member may be left empty.
struct TAllocationRunEvents
{
    std::function<void(int row)> RowChanged;
    std::function<void(bool inProgress)> LineInProgress;
    std::function<bool()> Stopped; // asked after each order
    std::function<void()> OrderDone;
    std::function<void()> Pump; // lets the window repaint
    // The steps after the run: what they are doing, and how far they are.
    std::function<void(const QString &text)> Step;
    std::function<void(const QString &text)> SubStep;
    std::function<void(int done, int total)> Progress;
};

enum class TAllocationPath { Unit, Scaling, Server, Enhanced };

// The steps after a run that put-to-light sequencing and the department rules fill in.
// Empty ones do nothing.
using TAllocationStep = std::function<void(TCore &core, TPgQuery &query, int taskID, const TAllocateType &type,
                                           const TAllocationRunEvents &events)>;
struct TAllocationSteps
{
    TAllocationStep AssignPTLSequences;
    TAllocationStep ApplyDepartmentRules;
};
TAllocationSteps &AllocationSteps();

// An order's row starts: shown in progress, the window repainted, and its savepoint
// "OrderStart" set when asked.
void StartOrderRow(TAllocationOrderRow &row, int index, const TAllocationRunEvents &events,
                   TPgConnection &connection, bool savepoint);

// An order's row is done: shown, counted and the window repainted.
void EndOrderRow(int index, const TAllocationRunEvents &events);

// Writes the task figures of the orders' lines (by order line id; the value only when
// asked) and, when startWork, moves the orders from new to work in progress, with the
// automatic packing flag when one is given.
void WriteOrderFigures(TPgQuery &query, const QList<int> &orderIDs, const QList<std::pair<int, TLineAllocation>> &lines,
                       bool withValue, bool startWork, std::optional<int> autoCreatePacking);

// The text that makes the per-order frame roll the order back and go on.
extern const QString RollbackOrderToken;

// One allocation task's run: reads the task's orders, then in one transaction that it
// leaves open allocates them on the client (by units, or scaled), through the server
// routine, or by the enhanced path, rolling short orders back to their savepoint.
class TCAllocationRun
{
public:
    TCAllocationRun(TCore &core, TPgQuery &query, const TAllocateType &type, int taskID);
    ~TCAllocationRun();

    // The message that refuses the run (no prevent mode set, or the enhanced setting with
    // value allocation), empty when it may start. Reads the prevent mode for the run.
    QString StartupRefusal();
    TAllocationPath Path();
    // The task's orders that are not in the prevent mode, with their new units.
    void ReadOrders();
    // Starts the transaction and runs the path; a failure is raised with the transaction
    // still open.
    void Run(const TAllocationRunEvents &events = {});

    QList<TAllocationOrderRow> &Rows() { return FRows; }
    const TAllocationTotals &Totals() const { return FTotals; }
    // The server routine wrote the task's per-line summary.
    bool ServerRan() const { return FServerRan; }
    // The delivery's HU ids when receiving allocates (the enhanced path only).
    void SetHUIDList(const QString &list) { FHUIDList = list; }
    // The enhanced run, once it started.
    TCEnhancedAllocation *Enhanced() const { return FEnhanced.get(); }

private:
    QList<TOrderLineToAllocate> ReadLines(int orderID);
    // Every order's lines of the task at once: the run holds them, so they stay as read.
    std::map<int, QList<TOrderLineToAllocate>> ReadTaskLines();
    // The per-order frame over every order: give allocates one line (none: left alone).
    void EachOrder(const TAllocationRunEvents &events,
                   const std::function<QList<TOrderLineToAllocate>(int row)> &linesOf,
                   const std::function<std::optional<TLineAllocation>(const TOrderLineToAllocate &)> &give,
                   bool withValue);
    void UnitPath(const TAllocationRunEvents &events);
    void ScalingPath(const TAllocationRunEvents &events);
    void ServerPath();
    void OrderFrame(int row, const TAllocationRunEvents &events,
                    const std::function<void(TAllocationOrderRow &)> &allocate);
    // Keeps the figures of the order's lines given so far and its move from new to work
    // in progress for the next write of finished orders.
    void FinishOrder(int orderID);
    // Writes the finished orders kept so far, outside any order's savepoint.
    void WriteFinishedOrders();
    void AddTotals(const TAllocationOrderRow &row);
    void ClearOpenMarks();

    TCore &FCore;
    TPgQuery &FQuery;
    const TAllocateType &FType;
    int FTaskID;
    QString FPreventMode;
    QList<TAllocationOrderRow> FRows;
    TAllocationTotals FTotals;
    // Per order: its lines and its figures, from plans the server keeps.
    std::unique_ptr<TPgQuery> FOrderQuery;
    TCAllocateLine FLine;
    bool FServerRan = false;
    QString FHUIDList;
    std::unique_ptr<TCEnhancedAllocation> FEnhanced;
    QList<std::pair<int, TLineAllocation>> FPending;
    bool FPendingWithValue = false;
    // Finished orders and their lines not written yet.
    QList<int> FFinishedOrders;
    QList<std::pair<int, TLineAllocation>> FFinishedLines;
};
