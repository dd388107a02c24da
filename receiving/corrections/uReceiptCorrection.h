#pragma once
#include <QString>

class TCore;
class TPgQuery;

// One correction or rejection of received stock as the delivery journal books it: the
// unit's place by its numbers, the item and the signed quantities of the three columns.
struct TReceiptCorrectionRow {
    int DeliveryID = 0;
    int IntakeLineID = 0;
    int HUID = 0;
    int ItemID = 0;
    QString BuildingNo, AreaNo, BinNo, PalletNo, HUNo;
    int Received = 0, Stacked = 0, Staged = 0;
};

// Journals the row (transaction type 109, the user) and adds its quantities to the
// intake line, with rejected units on top. Runs in the caller's transaction.
void BookReceiptCorrection(TCore &core, TPgQuery &query, const TReceiptCorrectionRow &row, int rejected = 0);

// The received, stacked and staged parts of a change of d units of a line in a
// receiving status: received alone for 1060, with stacked for 1061, all three from 1062
// up to lastAllThree. False for any other status.
bool ReceiptCorrectionParts(int statusID, int d, int lastAllThree, TReceiptCorrectionRow &row);
