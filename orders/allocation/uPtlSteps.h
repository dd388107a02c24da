#pragma once
#include "orders/allocation/uPtlPlan.h"

#include <QString>

#include <functional>

class TCore;
class TPgQuery;
struct TAllocateType;
struct TAllocationRunEvents;

// The put-to-light steps after an allocation run, inside the run's transaction: the
// sequence numbers of the task's allocated stock, and the routes of the handling units
// the task opened by the type's department rules. The plan of each comes from
// uPtlPlan; here it is read and written.
class TCPtlSteps
{
public:
    TCPtlSteps(TCore &core, TPgQuery &query);

    void AssignPtlSequences(int taskID, const TAllocateType &type, const TAllocationRunEvents &events);
    void ApplyDepartmentRules(int taskID, const TAllocateType &type, const TAllocationRunEvents &events);

    // The type's rules in their order, the catch-all last when the type names its areas.
    QList<TDepartmentRule> DepartmentRules(const TAllocateType &type);

private:
    QList<TPtlStockLine> ReadStock(int taskID, bool byDepartment);
    void SequenceByOrders(int taskID, const TAllocateType &type, const TAllocationRunEvents &events);
    void SequenceByVolume(int taskID, const TAllocateType &type, const TAllocationRunEvents &events);
    int NextSequence();

    TCore &FCore;
    TPgQuery &FQuery;
};

// Fills the run's hooks with these steps.
void InstallPtlSteps();
