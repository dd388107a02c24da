#pragma once
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QString>
#include <QVariant>

class TCore;

// Raises "<operation> needs an open transaction." when the query's connection has none:
// the stock writes that join the caller's transaction would otherwise keep whatever
// they wrote before a failure.
inline void RequireTransaction(TPgQuery &query, const QString &operation)
{
    if (!query.Connection() || !query.Connection()->InTransaction())
        throw Exception(operation + QStringLiteral(" needs an open transaction."));
}

// Where a unit stands, as its movements record it. Bin, area and building are NULL
// where the unit has none; the texts are as stored.
struct THUPlace
{
    int HUID = 0;
    QString HUNo;
    QVariant BinID, AreaID, BuildingID;
    QString PalletNo, Note1, Note2, Note3;
};

// The place's columns of HUHEADER h with its bin b and area a, for a caller that reads
// the unit in a statement of its own (under its lock, in one round trip).
extern const QString kHUPlaceColumns;
extern const QString kHUPlaceJoins;
// The place of the current row of such a statement.
THUPlace ReadHUPlace(TPgQuery &row);

// One side of a movement: where the stock was, or where it went.
struct TMovementEnd
{
    QVariant BuildingID{}, AreaID{}, BinID{}, PalletNo{}, HUID{}, HUNo{};
};

// One MOVEMENTS row, its fields in the order of the columns. A NULL field is a column
// the movement does not record; a NULL TranDate takes the database's clock.
struct TMovement
{
    QVariant TranDate{}, TranUID{}, TranTypeID{}, HULineID{}, TranQty{}, ItemID{};
    TMovementEnd From{}, To{};
    QVariant RouteID{}, OrderID{}, OrderLineID{}, Note1{}, Note2{}, Note3{}, FromStatusID{}, ToStatusID{};
};

// The stock movements every stock change writes, on the caller's query and inside its
// transaction. Each caller decides what a column holds (a blank text as NULL, 0 or
// NULL for a missing place), so the rows stay as each change has always written them.
class TCMovements
{
public:
    TCMovements(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

    // The unit's place by its id; a unit that is gone has HUID 0. Read without a lock:
    // the caller has locked the unit, so the place holds until it ends.
    THUPlace Place(int huID);
    void Write(const TMovement &movement);

private:
    TCore &FCore;
    TPgQuery &FQuery;
};

// One STOCKADJUSTMENTS row, its fields in the order of the columns. As values (a NULL
// field is a column the adjustment does not record; a NULL TranDate takes the database's
// clock) or, for a set-based write, as SQL expressions (an empty one leaves the column out).
// EXPORTID is left to its default.
template <class T>
struct TStockAdjustmentOf
{
    T TranDate{}, TranUID{}, ReasonID{}, SubReasonID{}, ItemID{}, UnitQty{}, BuildingID{}, AreaID{}, BinID{},
        PalletNo{}, HUNo{}, HUID{}, HULineID{}, Note1{}, Note2{}, Note3{}, AdjNote1{}, AdjNote2{}, AdjNote3{},
        DeliveryID{}, OrderID{}, OrderLineID{}, RouteID{}, SUID{}, GroupID{}, TransferLineID{}, ShipmentID{},
        InvoiceID{};
};
using TStockAdjustment = TStockAdjustmentOf<QVariant>;
using TStockAdjustmentSelect = TStockAdjustmentOf<QString>;

// How a row written at a unit takes the unit's place from HUHEADER in the same statement.
// By default a missing bin, area or building is NULL, blank texts are NULL, the HU number
// is as stored and the delivery is the row's own.
struct TAdjustmentAtHU
{
    bool ZeroForNoPlace = false;   // a missing bin, area or building as 0
    bool BlankHUNoAsNull = false;  // the HU number trimmed, blank as NULL
    bool DeliveryOfHU = false;     // the unit's delivery, 0 as NULL
};

// The stock adjustments every stock change writes, on the caller's query and inside its
// transaction. Each caller decides what a column holds, so the rows stay as each change
// has always written them.
class TCStockAdjustments
{
public:
    TCStockAdjustments(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

    void Write(const TStockAdjustment &adjustment);
    // The row at the unit's place as HUHEADER holds it now (bin, area, building, pallet,
    // HU number, notes, HU id; the delivery when asked), in one statement; the row's own
    // fields for those are not used. A unit that is gone writes no row.
    void WriteAtHU(const TStockAdjustment &adjustment, int huID, TAdjustmentAtHU form = {});
    // The text of an insert of the rows `source` reads ("from ... where ..."), each column
    // the expression given, for a statement that writes many rows at once (alone or as a
    // data-modifying WITH part); the caller binds what the expressions name.
    static QString InsertSelect(const TStockAdjustmentSelect &columns, const QString &source);

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
