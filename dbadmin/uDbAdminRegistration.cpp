#include "dbadmin/uDbAdminRegistration.h"

#include "core/shell/uScreenRegistry.h"

void RegisterDbAdminScreens(TScreenRegistry &registry)
{
    (void)registry;
}
