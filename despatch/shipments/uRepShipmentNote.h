#pragma once
#include <QString>

class TCore;

// Prints the shipment note of a shipment on the default printer, SHIPMENTNOTE_COPIES
// times, without a dialog and without an error box (after a completion, whose caller
// shows the failure): false with the reason in error when given.
bool PrintShipmentNote(TCore &core, int shipmentID, QString *error = nullptr);
