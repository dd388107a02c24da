#pragma once
#include "dbadmin/upgrade/uSchemaUpgrade.h"

#include <QList>

// Structure step 1: orders, couriers and tracking numbers first, then bins, stocktake,
// routes, trips, service levels and the later tables.
QList<TUpgradeRow> UpgradeStep1FirstHalf();
QList<TUpgradeRow> UpgradeStep1SecondHalf();
