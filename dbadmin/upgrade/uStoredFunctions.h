#pragma once
#include <QStringList>

class TCSchemaUpgrade;

// The versioned server functions the client carries, in the order they are checked.
const QStringList &UpgradeFunctionNames();
// Their creation text, from db/functions/<name>.sql as the client carries it.
QString StoredFunctionText(const QString &name);

// Checks the seven functions; leaves no transaction open.
void UpdateStoredProcedures(TCSchemaUpgrade &upgrade);
// One function: an older version on the server is dropped and this one created; a
// family the server holds in no version gets its newest version of the list.
void ValidateStoredProcedure(TCSchemaUpgrade &upgrade, const QString &name, const QString &text);
