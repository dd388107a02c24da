#pragma once
#include <QStringList>

#include <functional>

// The names of the printers installed on this computer, the system's order.
QStringList InstalledPrinterNames();

// Puts another list in the system's place (tests); an empty function restores it.
using TPrinterNamesSource = std::function<QStringList()>;
void SetInstalledPrinterNamesSource(TPrinterNamesSource source);
