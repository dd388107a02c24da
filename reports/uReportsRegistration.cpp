#include "reports/uReportsRegistration.h"

#include "core/shell/uScreenRegistry.h"

void RegisterReportsScreens(TScreenRegistry &registry)
{
    (void)registry;
}
