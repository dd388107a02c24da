#pragma once
#include <QString>

class TCore;
class TPgQuery;

// One ordered item of a purchase order as a caller hands it to TIP_PO, with the values
// the write works out.
struct TCIntakeLine
{
    int IntakeLineID = 0;  // the matching line, set by WriteIntakeLine
    int POID = 0;
    int ItemID = 0;
    int Quantity = 0;      // the quantity of the caller's record
    int NewOrderedQty = 0; // what an update writes, worked out by WriteIntakeLine
    QString InputLine;
    QString IntakeLineNo;
    int CreateUID = 0;     // creating user of detail rows
};

// The purchase-order processor: writes the ordered items of a purchase order on the
// caller's query, inside the caller's transaction. It never commits or rolls back;
// a refusal is raised with its text ("message|DATA").
class TIP_PO
{
public:
    TIP_PO(TCore &core, TPgQuery &query);

    TCIntakeLine &IntakeLine() { return FIntakeLine; }
    void SetDefaults() {}

    // Writes IntakeLine for its POID and ItemID. A missing line is inserted whatever the
    // mode; an existing one: 0 refuses, 1 keeps it, 2 sets, 3 adds, 4 subtracts the
    // quantity. allowZero lets an update reach 0; withDetail keeps the earlier input
    // and the new one as INTAKELINEDETAIL rows.
    void WriteIntakeLine(int mode, bool allowZero, bool withDetail);
    void InsertIntakeLine();
    void UpdateIntakeLine();
    void UpdateIntakeLineWithDetail();
    void DeleteIntakeLine(int intakeLineID);
    // True with the line's id when the PO has a line for the item; false with -1.
    bool FindIntakeLine(int poID, int itemID, int &intakeLineID);
    // True when ALLOWMULTI_ITEMS_PER_SKU is off and the PO has a line of another item of
    // the product; always false with the setting on.
    bool ProductHasOtherItemOnPO(int poID, int itemID, int productID);

private:
    TCore &FCore;
    TPgQuery &FQuery;
    TCIntakeLine FIntakeLine;
    // Whether the line found by the last write held an input line.
    bool FStoredInputLineNull = true;
};
