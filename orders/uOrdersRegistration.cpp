#include "orders/uOrdersRegistration.h"

#include "core/shell/uScreenRegistry.h"
#include "core/widgets/ufrmBase.h"
#include "orders/capture/ufrmCreateAllocatedOrders.h"
#include "orders/capture/ufrmCreateOrders.h"

void RegisterOrdersScreens(TScreenRegistry &registry)
{
    registry.registerScreen(QStringLiteral("TfrmCreateOrders"), &TfrmBase::CreateScreen<TfrmCreateOrders>);
    registry.registerScreen(QStringLiteral("TfrmCreateAllocatedOrders"),
                            &TfrmBase::CreateScreen<TfrmCreateAllocatedOrders>);
}
