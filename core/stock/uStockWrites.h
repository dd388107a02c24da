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
