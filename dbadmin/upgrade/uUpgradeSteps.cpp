/*
 * Turns a step number into the rows of that step, joining the two lists of a divided step in a
 * fixed order.
 */
#include "dbadmin/upgrade/uUpgradeSteps.h"

#include "dbadmin/upgrade/uUpgradeStep1.h"
#include "dbadmin/upgrade/uUpgradeStep2.h"
#include "dbadmin/upgrade/uUpgradeStep3.h"
#include "dbadmin/upgrade/uUpgradeStep4.h"
#include "dbadmin/upgrade/uUpgradeStep5.h"

TUpgradeStep UpgradeStepRows(int step)
{
    // A number that no branch below matches gives back this step as it is, with no rows and no
    // error.
    TUpgradeStep s;
    if (step == 1)
        s.Rows = UpgradeStep1OrdersAndCouriers() + UpgradeStep1BinsAndServiceLevels();
    else if (step == 2)
        s.Rows = UpgradeStep2RulesLabelsAndSnapshots() + UpgradeStep2SerialsTransfersAndSettings();
    else if (step == 3)
        s.Rows = UpgradeStep3ZonesHubsAndExports() + UpgradeStep3IndexesKeysAndDUCounts();
    else if (step == 4)
        s.Rows = UpgradeStep4();
    else if (step == 5)
        s.Rows = UpgradeStep5();
    else if (step == AfterSeedsStep)
        s.Rows = UpgradeCouriersAfterSeeds();
    return s;
}
