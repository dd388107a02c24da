#pragma once
#include "dbadmin/upgrade/uSchemaUpgrade.h"

// The rows of structure step 1 to 5 of the upgrade, in their fixed order; AfterSeedsStep
// gives the conversions run again once the seed rows are in.
TUpgradeStep UpgradeStepRows(int step);
