#pragma once
#include "core/db/uDatabasePG.h"

#include <QDate>
#include <QString>
#include <QStringList>

class TCore;
class TPgQuery;

// The filters of the delivery list. The indexes are the positions in the screen's
// look-up lists (0 is "[all]" everywhere).
struct TDeliveryFilter
{
    int Status = 0;  // [all], New, WIP, WIP (Enabled only), Accepted
    int Created = 0; // [all], Today, This week, Last month, Last 2 months
    int Accept = 1;  // [all], [none], Today, This week, Last month, Last 2 months
    QString DeliveryID, PONo, ASNNo, Ref1, Ref2, BinNo;
};

// The deliveries of the user's clients and the actions on one delivery: start, online
// receiving, hold for quality control and cancel. Each writing action is one transaction.
class TCDeliveries
{
public:
    TCDeliveries(TCore &core, TPgQuery &query);

    static const QStringList &StatusChoices();
    static const QStringList &CreatedChoices();
    static const QStringList &AcceptChoices();
    // The first day a date choice ("Today", "This week", ...) keeps; null for "[all]".
    static QDate ChoiceStart(const QString &choice, const QDate &today);
    // The list statement with its bound values; orderBy is the grid's sort (may be empty).
    static QString ListSQL(const TDeliveryFilter &filter, const QStringList &clientIDs, const QDate &today,
                           const QString &orderBy, TSqlParams &params);

    // The intake summary of a delivery's order (:POID, and :ASNID for a notice delivery)
    // in one of its six groupings.
    static QString SummarySQL(bool withNotice, bool byProduct, bool byASNHU);
    // Which optional summary columns the grouping fills.
    static QStringList SummaryColumns(bool withNotice, bool byProduct, bool byASNHU);
    // The journal and the stock of the delivery (:DELIVERYID), narrowed to an item
    // (:ITEMID), else a product (:PRODUCTID), and an announced unit (:ASNHUNO) when given.
    static QString TransactionsSQL(bool byItem, bool byProduct, bool byUnit);
    static QString StockSQL(bool byItem, bool byProduct, bool byUnit);

    // Why the delivery may not start for duplicate SKUs; empty when it may.
    QString StartRefusal(int deliveryID);
    // Starts a new delivery; false when it was no longer new (started, accepted or gone).
    bool Start(int deliveryID);
    void SetOnlineReceiving(int deliveryID, bool enabled);
    void SetHoldForQC(int deliveryID, bool hold);
    // Why the delivery may no longer be cancelled; empty when it may.
    QString CancelRefusal(int deliveryID);
    // Deletes the delivery and its journal and frees its order, notice and intake lines.
    // The checks are made again on the locked delivery; a refusal is raised.
    void Cancel(int deliveryID);

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
