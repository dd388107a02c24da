#include "orders/uOrdersRegistration.h"

#include "core/shell/uScreenRegistry.h"
#include "core/widgets/ufrmBase.h"
#include "orders/allocation/ufrmAllocationTypes.h"
#include "orders/manual/ufrmManualAllocateOrder.h"

void RegisterOrdersScreens(TScreenRegistry &registry)
{
    (void)registry;
    registry.registerScreen(QStringLiteral("TfrmManualAllocateOrder"), &TfrmBase::CreateScreen<TfrmManualAllocateOrder>);
    registry.registerScreen(QStringLiteral("TfrmAllocationTypes"), &TfrmBase::CreateScreen<TfrmAllocationTypes>);
}
