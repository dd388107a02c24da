#include "dbadmin/upgrade/uUpgradeSteps.h"

#include "dbadmin/upgrade/uUpgradeStep1.h"

TUpgradeStep UpgradeStepRows(int step)
{
    TUpgradeStep s;
    if (step == 1)
        s.Rows = UpgradeStep1FirstHalf() + UpgradeStep1SecondHalf();
    return s;
}
