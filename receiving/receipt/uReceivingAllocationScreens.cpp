/*
 * Turns the type dialog's modal result into a yes or no, and passes the task and HU list on to the
 * allocation under the fixed name OrderAllocate.
 */
#include "receiving/receipt/uReceivingAllocationScreens.h"

#include "orders/allocation/ufrmAllocateOrders.h"
#include "orders/allocation/ufrmSelectAllocateType.h"

bool TReceivingAllocationScreens::SelectAllocateType(QWidget *owner)
{
    TfrmSelectAllocateType dialog(owner);
    if (!dialog.Opened())
        return false;
    dialog.AutomaticOnly = true;
    return dialog.ShowModal() == mrOk;
}

void TReceivingAllocationScreens::AllocateOrders(QWidget *owner, int taskId, const QString &huIdList)
{
    AllocateReservedTask(owner, taskId, huIdList, QStringLiteral("OrderAllocate"));
}
