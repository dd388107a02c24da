#pragma once

class TfrmDatabaseMaintenance;

// Puts the buttons of the user, setting and master-data repairs on the maintenance
// screen's tabs and wires them to TCMasterDataRepairs.
void AddMasterDataRepairButtons(TfrmDatabaseMaintenance &form);
