#include "imports/uImportsRegistration.h"

#include "core/shell/uScreenRegistry.h"

void RegisterImportsScreens(TScreenRegistry &registry)
{
    (void)registry;
}
