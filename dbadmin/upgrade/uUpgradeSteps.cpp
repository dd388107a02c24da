#include "dbadmin/upgrade/uUpgradeSteps.h"

TUpgradeStep UpgradeStepRows(int step)
{
    (void)step;
    return {};
}
