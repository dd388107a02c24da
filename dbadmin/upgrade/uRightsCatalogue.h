#pragma once
#include <QStringList>

class TCSchemaUpgrade;

// The rights catalogue: the rows of db/core/actions.txt as the client carries them
// ("group|name|description|sort index"), the same file install.sql seeds ACTIONS from.
const QStringList &RightsCatalogueRows();

// The last part of a run: "Updating security functions..." and the synchronisation.
void UpdateSecurityFunctions(TCSchemaUpgrade &upgrade);
// Writes the rows into ACTIONS in one transaction of its own: inserts what is missing,
// corrects what differs and deletes the rest with their grants. Its own failures roll it
// back whole and are logged; an open transaction at its start raises.
void AUpdateFunctionList(TCSchemaUpgrade &upgrade, const QStringList &rows);
