#pragma once
#include "orders/allocation/uAllocateLine.h"
#include "orders/allocation/uAllocationRun.h"
#include "orders/allocation/uEnhancedPlan.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <set>
#include <vector>

class TCore;
class TPgQuery;
struct TAllocateType;

// The enhanced allocation with flow-through, inside the run's open transaction: reads
// every task line with its candidates (through the candidate statement of the standard
// path), decides in memory who receives what and from which HU lines, then stores the
// decided takes order by order under the savepoint "OrderStart", through the standard
// path's guarded takes.
class TCEnhancedAllocation
{
public:
    TCEnhancedAllocation(TCore &core, TPgQuery &query, const TAllocateType &type, int taskID,
                         QList<TAllocationOrderRow> &rows, TAllocationTotals &totals);
    ~TCEnhancedAllocation();

    void SetHUIDList(const QString &list) { FHUIDList = list; }
    void SetNow(const QDateTime &now) { FNow = now; }

    // Phases 2 to 5 over the rows read; Stop before storing raises UserHaltedText.
    void Run(const TAllocationRunEvents &events);

    const TEnhancedPlan *Plan() const { return FPlan.get(); }

private:
    void ReadLinesAndCandidates(const TAllocationRunEvents &events);
    void Store(const TAllocationRunEvents &events);
    // One decided take; false when it changed no row.
    bool Write(const TStoreTake &take);
    // The line's refused units linked again from its stock as it is now.
    std::vector<TEnhancedPlan::TRelink> Replan(int lineIndex, int need, const std::set<int> &passedOver);
    void Route(const TStoreTake &take);
    void FinishOrder(int orderID, const std::vector<int> &lines, bool started);

    TCore &FCore;
    TPgQuery &FQuery;
    const TAllocateType &FType;
    int FTaskID;
    QList<TAllocationOrderRow> &FRows;
    TAllocationTotals &FTotals;
    QString FHUIDList;
    QDateTime FNow;
    TCAllocateLine FLine;
    std::unique_ptr<TPgQuery> FWrite;
    std::unique_ptr<TPgQuery> FSlotting;
    std::unique_ptr<TEnhancedPlan> FPlan;
    // Each order line's search, by its id.
    QHash<int, TOrderLineToAllocate> FSearches;
};
