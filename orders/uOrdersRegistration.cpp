#include "orders/uOrdersRegistration.h"

#include "core/shell/uScreenRegistry.h"

void RegisterOrdersScreens(TScreenRegistry &registry)
{
    (void)registry;
}
