#pragma once
#include "core/stock/uStockStatuses.h"

#include <QString>

class TCore;
class TPgQuery;

// The writing actions of the orders screen on one order or one order line. Each runs
// in one transaction of its own, or joins the caller's; a failure rolls it back whole.
class TCOrderActions
{
public:
    TCOrderActions(TCore &core, TPgQuery &query);

    // Why the order may not be closed with a full pick (units past NEW, or stock still
    // linked), as the text after "Cannot close order ..."; empty when it may.
    QString FullPickRefusal(int orderID);
    // The order's new units cancelled and the order closed for the host as if picked in
    // full. Raises the refusal when it no longer may close.
    void CloseFullPick(int orderID);
    // New units of one line (orderLineID) or of every line (0) completed, then the
    // order closed when nothing is left outstanding. True when it closed.
    bool CompleteLines(int orderID, int orderLineID);
    // Closes the order when its shipped, cancelled and completed units make up the ordered.
    bool CloseOrderIfComplete(int orderID);
    void UnCompleteLine(int orderLineID);
    void UnCancelLine(int orderLineID);
    void Block(int orderID);
    // Stock under investigation back to its previous statuses, then the mode cleared
    // when nothing is left under investigation.
    void RemoveBlock(int orderID);
    // The line's stock under investigation released; false (nothing changed) when the
    // line has none.
    bool ReleaseFromInvestigation(int orderLineID);
    // REF1 as typed; a blank text stores null.
    void EditReference(int orderLineID, const QString &text);

    static constexpr int kClosed = kOrderClosed;
    static constexpr int kBlocked = kOrderBlocked;
    static constexpr int kUnderInvestigation = ::kUnderInvestigation;

private:
    // Moves the HU line's units from QTYIN back to the stage of its previous status.
    void RevertInvestigation(int huLineID, int orderLineID, int prevStatusID, int qty, bool prevToNull);
    void ClearModeWhenNothingInvestigated(int orderID);
    void CloseOrder(int orderID, const QString &reason);

    TCore &FCore;
    TPgQuery &FQuery;
};
