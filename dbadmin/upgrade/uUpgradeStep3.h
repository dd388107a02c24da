#pragma once
#include "dbadmin/upgrade/uSchemaUpgrade.h"

#include <QList>

// Structure step 3: zones, hubs, courier regions, export markers and the unit triggers
// first; look-up indexes, key retrofits, wider columns and the DU count tables after.
QList<TUpgradeRow> UpgradeStep3ZonesHubsAndExports();
QList<TUpgradeRow> UpgradeStep3IndexesKeysAndDUCounts();
