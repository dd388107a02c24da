#pragma once
#include "dbadmin/upgrade/uSchemaUpgrade.h"

#include <QList>

// Structure step 2: rules, labels, sub-packs, stocktake snapshots and the wave-order
// function first; serials, receiving flags, transfers and the settings after.
QList<TUpgradeRow> UpgradeStep2RulesLabelsAndSnapshots();
QList<TUpgradeRow> UpgradeStep2SerialsTransfersAndSettings();

// The rows a create-table row of any step writes: the table, then each further object
// of it with its memo line. Objects the schema files lack are left out.
struct TStepObject {
    TSchemaObjectKind Kind;
    QString Name;
    QString Memo;
};
TUpgradeRow CreateTableWith(const QString &table, const QString &memo, const QList<TStepObject> &objects);
// A setting inserted while no row of that name is there.
TUpgradeRow SystemKeyRow(const QString &name, const QString &type, const QString &value, const QString &desc,
                         const QString &memo);
// A text column that an older database holds in another type becomes varchar(length)
// under the same name, its values kept: added, copied, dropped and renamed in one
// transaction, so a failure leaves no helper column behind.
TUpgradeRow ConvertToVarcharRow(const QString &table, const QString &column, int length, const QString &memo);
