#include "dbadmin/upgrade/uUpgradeSteps.h"

#include "dbadmin/upgrade/uUpgradeStep1.h"
#include "dbadmin/upgrade/uUpgradeStep2.h"

TUpgradeStep UpgradeStepRows(int step)
{
    TUpgradeStep s;
    if (step == 1)
        s.Rows = UpgradeStep1FirstHalf() + UpgradeStep1SecondHalf();
    else if (step == 2)
        s.Rows = UpgradeStep2FirstHalf() + UpgradeStep2SecondHalf();
    return s;
}
