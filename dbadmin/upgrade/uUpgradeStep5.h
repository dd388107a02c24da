#pragma once
#include "dbadmin/upgrade/uSchemaUpgrade.h"

#include <QList>

// Structure step 5: expiry dates, the container log, movement status columns, audit
// columns of STATUS, pack slips, the quality-check questionnaire, the wider printer port
// and the stock print of a handling unit.
QList<TUpgradeRow> UpgradeStep5();
