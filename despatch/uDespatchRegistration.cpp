#include "despatch/uDespatchRegistration.h"

#include "core/shell/uScreenRegistry.h"
#include "despatch/processing/ufrmProcessOrders.h"

void RegisterDespatchScreens(TScreenRegistry &registry)
{
    // The order-processing screen (mnuProcessOrders).
    registry.registerScreen(QStringLiteral("TfrmProcessOrders"), &TfrmBase::CreateScreen<TfrmProcessOrders>);
}
