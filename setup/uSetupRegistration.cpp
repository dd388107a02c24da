#include "setup/uSetupRegistration.h"

#include "core/shell/uScreenRegistry.h"

void RegisterSetupScreens(TScreenRegistry &registry)
{
    (void)registry;
}
