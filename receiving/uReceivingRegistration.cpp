#include "receiving/uReceivingRegistration.h"

#include "core/shell/uScreenRegistry.h"

void RegisterReceivingScreens(TScreenRegistry &registry)
{
    (void)registry;
}
