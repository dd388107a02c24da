#pragma once
#include "receiving/receipt/uDeliveryAcceptance.h"

// Delivery acceptance allocates the orders waiting for the delivered stock through order
// management's type dialog (automatic types only) and allocation engine.
class TReceivingAllocationScreens : public IReceivingAllocation
{
public:
    bool SelectAllocateType(QWidget *owner) override;
    void AllocateOrders(QWidget *owner, int taskId, const QString &huIdList) override;
};
