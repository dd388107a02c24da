#pragma once
#include "dbadmin/upgrade/uSchemaUpgrade.h"

#include <QList>

// Structure step 1: orders, couriers and tracking numbers (rows 1 to 101), then bins,
// stocktake, routes, trips, service levels and the later tables (rows 102 to 189).
QList<TUpgradeRow> UpgradeStep1FirstHalf();
QList<TUpgradeRow> UpgradeStep1SecondHalf();
