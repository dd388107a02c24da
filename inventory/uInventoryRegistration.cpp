#include "inventory/uInventoryRegistration.h"

#include "core/shell/uScreenRegistry.h"

void RegisterInventoryScreens(TScreenRegistry &registry)
{
    (void)registry;
}
