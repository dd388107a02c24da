#pragma once
#include <QString>

class TCore;
class TPgQuery;
struct TAllocateType;

// The TASKS row an allocation runs under, as the allocation type in use gives it.
struct TAllocationTaskRow
{
    int TaskID = 0;
    int AllocateTypeID = 0;
    QString TargetAreaIDList, TargetAreaNoList;
    bool ExpediteFullHUs = false;
    QString ExpediteAreaID; // empty: none
    QString Origin;         // NOTE1: what started the task (empty: none)
};
TAllocationTaskRow AllocationTaskRowOf(int taskID, const TAllocateType &type, const QString &origin);

// Writes the task rows of allocation runs, in the caller's transaction when one is open.
class TCAllocationTask
{
public:
    TCAllocationTask(TCore &core, TPgQuery &query);

    // A row already there stays as it is: the reservation before the run may have
    // written it.
    void Write(const TAllocationTaskRow &row);

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
