/*
 * Turns an allocation type into a TASKS row and inserts it, stamped with the current user and the
 * database's own time. AllocationTaskRowOf only fills the struct; nothing reaches the database
 * until Write runs the insert.
 */
#include "orders/allocation/uAllocationTask.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "orders/allocation/uAllocateType.h"
#include "platform/db/pgquery.h"

TAllocationTaskRow AllocationTaskRowOf(int taskID, const TAllocateType &type, const QString &origin)
{
    // The values follow the member order of TAllocationTaskRow, so a member moved there has to
    // move here too.
    return {taskID,
            type.AllocateTypeID,
            type.TargetAreaIDList.join(u','),
            type.TargetAreaNoList,
            type.ExpediteFullHUs,
            type.ExpediteAreaID.trimmed(),
            origin};
}

// Both objects are held by reference and have to outlive this one.
TCAllocationTask::TCAllocationTask(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

void TCAllocationTask::Write(const TAllocationTaskRow &row)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    // A second call with the same TASKID raises no error. An empty expedite area or origin is
    // stored as null, not as empty text.
    RunSQL(FQuery,
           QStringLiteral("insert into TASKS (TASKID, TASKTYPEID, ALLOCATETYPEID, TARGETAREAIDLIST, TARGETAREANOLIST, "
                          "EXPEDITEFULLHUS, EXPEDITEAREAID, NOTE1, CREATEDATE, CREATEUID) values (:TASKID, 1, :TYPEID, "
                          ":TARGETIDS, :TARGETNOS, :EXPEDITE, :EXPEDITEAREA, :NOTE1, localtimestamp, :UID) "
                          "on conflict (TASKID) do nothing"),
           {{"TASKID", row.TaskID},
            {"TYPEID", row.AllocateTypeID},
            {"TARGETIDS", row.TargetAreaIDList},
            {"TARGETNOS", row.TargetAreaNoList},
            {"EXPEDITE", row.ExpediteFullHUs ? 1 : 0},
            {"EXPEDITEAREA", row.ExpediteAreaID.isEmpty() ? QVariant() : QVariant(row.ExpediteAreaID)},
            {"NOTE1", row.Origin.isEmpty() ? QVariant() : QVariant(row.Origin)},
            {"UID", FCore.User().FUID}});
    transaction.Commit();
}
