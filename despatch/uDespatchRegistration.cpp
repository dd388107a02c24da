#include "despatch/uDespatchRegistration.h"

#include "core/shell/uScreenRegistry.h"

void RegisterDespatchScreens(TScreenRegistry &registry)
{
    (void)registry;
}
