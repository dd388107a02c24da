#pragma once
#include <functional>

class QWidget;

// How the main window runs a modal screen that is not a dialog (a screen on the base form,
// which core's widgets build over the shell): runs it until it closes and says true, or
// says false when the screen is not of that kind. Installed by the core registration.
using TModalScreenRunner = std::function<bool(QWidget *screen)>;
void SetModalScreenRunner(TModalScreenRunner runner);
