#pragma once
#include <QString>

class TCore;

// Prints the shipment note of the shipment with that description on the default
// printer, SHIPMENTNOTE_COPIES times, without showing a dialog (after a completion).
// A failure is shown as an error; false, with its text in error when given.
bool PrintShipmentNote(TCore &core, const QString &shipmentDesc, QString *error = nullptr);
