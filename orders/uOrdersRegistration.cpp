/*
 * Gives the screen registry a name and a creation function for each order screen, and installs the
 * PTL steps along the way. No screen is built here, because only the address of each CreateScreen
 * instance is passed.
 */
#include "orders/uOrdersRegistration.h"

#include "core/shell/uScreenRegistry.h"
#include "core/widgets/ufrmBase.h"
#include "orders/allocation/uPtlSteps.h"
#include "orders/allocation/ufrmAllocationTypes.h"
#include "orders/capture/ufrmCreateAllocatedOrders.h"
#include "orders/capture/ufrmCreateOrders.h"
#include "orders/editing/ufrmEditOrder.h"
#include "orders/editing/ufrmEditOrders.h"
#include "orders/enquiry/ufrmOrders.h"
#include "orders/manual/ufrmManualAllocateOrder.h"
#include "orders/sales/ufrmSalesOrders.h"
#include "orders/sales/ufrmSplitOrders.h"

void RegisterOrdersScreens(TScreenRegistry &registry)
{
    // The compiler does not compare the text with the template argument, so a renamed class needs
    // its name changed in both places, and a wrong pairing would still build.
    registry.registerScreen(QStringLiteral("TfrmManualAllocateOrder"), &TfrmBase::CreateScreen<TfrmManualAllocateOrder>);
    registry.registerScreen(QStringLiteral("TfrmAllocationTypes"), &TfrmBase::CreateScreen<TfrmAllocationTypes>);
    registry.registerScreen(QStringLiteral("TfrmCreateOrders"), &TfrmBase::CreateScreen<TfrmCreateOrders>);
    registry.registerScreen(QStringLiteral("TfrmCreateAllocatedOrders"),
                            &TfrmBase::CreateScreen<TfrmCreateAllocatedOrders>);
    // Not a screen and not given the registry; it runs each time this function is called.
    InstallPtlSteps();
    registry.registerScreen(QStringLiteral("TfrmOrders"), &TfrmBase::CreateScreen<TfrmOrders>);
    registry.registerScreen(QStringLiteral("TfrmEditOrders"), &TfrmBase::CreateScreen<TfrmEditOrders>);
    registry.registerScreen(QStringLiteral("TfrmEditOrder"), &TfrmBase::CreateScreen<TfrmEditOrder>);
    registry.registerScreen(QStringLiteral("TfrmSplitOrders"), &TfrmBase::CreateScreen<TfrmSplitOrders>);
    registry.registerScreen(QStringLiteral("TfrmSalesOrders"), &TfrmBase::CreateScreen<TfrmSalesOrders>);
}
