#pragma once
#include "dbadmin/upgrade/uSchemaUpgrade.h"

#include <QList>

// Structure step 4: product attributes, the auto-routing tables, allocation-type flags,
// the 'HU Expiry' and 'Flow Through Alloc' moves and the cross-dock columns.
QList<TUpgradeRow> UpgradeStep4();

// The stock-order option 'HU Expiry' for every allocation type that has stock-order rows
// but none of that name in any letter case; runs on every run.
void AddHuExpiryOption(TCSchemaUpgrade &upgrade);
// 'Flow Through Alloc' becomes the unpack flags of its type, the option goes and the
// later options close the gap.
void MoveFlowThroughAlloc(TCSchemaUpgrade &upgrade);
