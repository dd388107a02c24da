#pragma once
#include "dbadmin/repairs/uRepairService.h"

#include <QString>

#include <functional>

class QPushButton;
class QWidget;
class TfrmDatabaseMaintenance;

// Connects a repair service to the screen's memo, step label, bar and run start.
void HookRepairService(TfrmDatabaseMaintenance &form, TCRepairService &service);

// One row of a repair tab: the button, its description (none when empty), and room for
// extra controls. Gives the row.
QWidget *AddRepairRow(TfrmDatabaseMaintenance &form, const char *tab, const char *name, const QString &caption,
                      const QString &description, QPushButton **button);

// Runs action when the button is clicked, unless the screen has no session or a run is
// under way.
void WireRepairButton(TfrmDatabaseMaintenance &form, QPushButton *button, std::function<void()> action);

// The file chosen in the screen's dlgOpen; empty for Cancel.
QString ChooseWithOpenDialog(TfrmDatabaseMaintenance &form);
