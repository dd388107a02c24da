#include "inventory/uInventoryRegistration.h"

#include "core/shell/uScreenRegistry.h"
#include "inventory/ufrmInventoryEnquiries.h"
#include "inventory/ufrmMovements.h"

void RegisterInventoryScreens(TScreenRegistry &registry)
{
    registry.registerScreen(QStringLiteral("TfrmInventoryEnquiries"), &TfrmBase::CreateScreen<TfrmInventoryEnquiries>);
    registry.registerScreen(QStringLiteral("TfrmMovements"), &TfrmBase::CreateScreen<TfrmMovements>);
}
