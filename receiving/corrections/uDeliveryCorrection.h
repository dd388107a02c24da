#pragma once
#include <QString>

class TCore;
class TPgQuery;

// One HU line of a delivery's stock as the correction shows it.
struct TCorrectionLine {
    int HULineID = 0, HUID = 0, ItemID = 0, UnitQty = 0, StatusID = 0, DeliveryID = 0;
    QString HUNo, PalletNo, BinNo, StyleNo, StyleDesc, Colour, Size, SKUNo, ItemAtt1, ItemAtt2;
};

// What the dialog finds on opening: the line, how many lines of its item the HU holds,
// and the HU's line count, total and whether every line is still correctable.
struct TCorrectionOpening {
    bool Found = false;
    TCorrectionLine Line;
    int LinesOfItem = 0;
    int ItemCount = 0;
    int TotalQty = 0;
    bool AllReceiving = true;
};

// Corrects the quantity of one received line or takes a whole received HU off its
// delivery, reversing the receipt in the intake line and the delivery journal. Works
// in the caller's transaction; every refusal is raised.
class TCDeliveryCorrection
{
public:
    static constexpr int ArchiveReason = 100;

    static inline const QString NotCorrectableMessage =
        QStringLiteral("Inventory is not in RECEIVED/STACKED or STAGED status");

    TCDeliveryCorrection(TCore &core, TPgQuery &query);

    TCorrectionOpening Open(int huID, int itemID);
    // Sets the line of the item in the HU from the quantity shown on opening to newQty
    // (0 deletes it; an emptied HU is archived and its announced unit numbered anew).
    void Correct(int huID, int itemID, int asnHUID, int openingQty, int newQty);
    // Reverses every line of the HU and deletes the HU with its routes.
    void RemoveHU(int huID, int asnHUID);

private:
    // The announced unit of the intake line gets its temporary number back.
    void RestoreTemporaryNumber(int intakeLineID);

    TCore &FCore;
    TPgQuery &FQuery;
};
