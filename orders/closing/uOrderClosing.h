#pragma once
#include <QString>
#include <QStringList>

#include <functional>

class TCore;
class TPgQuery;

// Whether the user may roll back or cancel an order beyond the usual limits.
bool FullRollbackAllowed(TCore &core, TPgQuery &query);

// Rolling an order back to NEW: its linked stock available again, planned moves
// withdrawn, emptied despatch units ordinary HUs again. One transaction of its own.
class TCOrderRollback
{
public:
    TCOrderRollback(TCore &core, TPgQuery &query);

    // areaIDs: where emptied despatch units are routed, tried in this order (none: no
    // routing). progress, when given, is told what the rollback is doing once its
    // checks have passed. Raises, with nothing changed, on a refusal.
    void Rollback(const QString &orderNo, const QStringList &areaIDs,
                  const std::function<void(const QString &)> &progress = {});

private:
    TCore &FCore;
    TPgQuery &FQuery;
};

// What a cancellation did, for its closing message.
struct TCancelResult
{
    int Units = 0;
    int HUs = 0;
    int StillRouted = 0;
    int NotAvailable = 0;
    int NotMoved = 0;
};

// Closing an order for good: its linked stock back to available, one STOCKCANCELLED
// row per released line, the outstanding quantity booked as cancelled. One transaction
// of its own.
class TCOrderCancel
{
public:
    TCOrderCancel(TCore &core, TPgQuery &query);

    // routeAreaID: where moved HUs are routed, 0 for no routing.
    TCancelResult Cancel(int orderID, const QString &reason, int routeAreaID);

    // The message after a cancellation.
    static QString ResultText(const TCancelResult &result, bool routed);

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
