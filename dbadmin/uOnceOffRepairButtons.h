#pragma once
#include <QString>

#include <functional>

class TfrmDatabaseMaintenance;

// Puts the buttons of the tracking-number, despatch-record, stock, movement and route
// repairs on the maintenance screen's tabs and wires them to TCDespatchRepairs and
// TCStockRepairs.
void AddOnceOffRepairButtons(TfrmDatabaseMaintenance &form);

// How the repairs ask for a typed value (an input box unless replaced, as tests do):
// false for Cancel.
extern std::function<bool(QString &value, const QString &caption, const QString &prompt)> gAskRepairValue;
// How "Move specified HUs" picks its list: the screen's dlgOpen unless replaced. An empty
// name is a Cancel.
extern std::function<QString(TfrmDatabaseMaintenance &)> gChooseMoveListFile;
