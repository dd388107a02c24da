#pragma once
#include "dbadmin/upgrade/uSchemaUpgrade.h"

#include <QList>

// Structure step 1: orders, couriers and tracking numbers first, then bins, stocktake,
// routes, trips, service levels and the later tables.
QList<TUpgradeRow> UpgradeStep1OrdersAndCouriers();
QList<TUpgradeRow> UpgradeStep1BinsAndServiceLevels();
// The courier conversion again: names that matched no courier, and the couriers of a site
// without the bins the step's seeds name, which come with the seed rows.
QList<TUpgradeRow> UpgradeCouriersAfterSeeds();
