#include "labels/uLabelsRegistration.h"

#include "core/shell/uScreenRegistry.h"

void RegisterLabelsScreens(TScreenRegistry &registry)
{
    (void)registry;
}
