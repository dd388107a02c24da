#pragma once

class TfrmDatabaseMaintenance;

// Puts the buttons of the user, setting and master-data repairs on the maintenance
// screen's tabs and wires them to TCMasterDataRepairs.
void AddMasterDataRepairButtons(TfrmDatabaseMaintenance &form);

#include <QString>

#include <functional>

// How "Import slotting rules" picks its file: the screen's dlgOpen unless replaced (tests).
// An empty name is a Cancel.
extern std::function<QString(TfrmDatabaseMaintenance &)> gChooseSlottingRulesFile;
