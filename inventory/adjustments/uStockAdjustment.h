#pragma once
#include "inventory/adjustments/uStockStatusChange.h"

#include <QString>

#include <array>

class TCore;
class TPgQuery;

// A hand correction of one HU line's quantity, journalled with its reason and notes;
// a line that is work in progress for an order moves the same units between the order
// line's QTYNW and the bucket of its status. Runs in the caller's transaction.
class TCStockAdjustment
{
public:
    TCStockAdjustment(TCore &core, TPgQuery &query);

    bool ReadLine(int huLineID, TStockLine &line, bool lock = false);

    enum TOpening { opAdjustable, opNotIdle, opShowOnly };
    // The refusal shown on opening (empty when adjustable) and what the dialog then allows.
    static QString OpeningError(const TStockLine &line, bool hasWIPRight, TOpening &opening);

    // Re-reads the line and applies the adjustment, or raises the refusal when the line's
    // quantity or status is no longer what the dialog showed. The HU is archived with the
    // reason when its last line went.
    void Apply(int huLineID, int openingQty, int openingStatusID, int newQty, int reasonID,
               const std::array<QString, 3> &adjNotes);

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
