#pragma once
#include <QString>

// This workstation's computer name (the host name without its domain), as label
// routes name the workstation that queues labels; empty when the system gives none.
QString GetLocalComputerName();

// Puts another name in the system's place until it is set back to empty (tests, and
// workstations that must queue under a shared name).
void SetLocalComputerNameOverride(const QString &name);
