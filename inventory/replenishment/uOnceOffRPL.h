#pragma once
#include <QString>
#include <QVariant>

class TCore;
class TPgQuery;

// The fields a kanban card's barcode fills, as far as the text reaches.
struct TRPLCard
{
    QString BinNo, SKU, Qty, CardCode, LineSide;
    bool BadQty = false; // positions 20-24 are no integer: bin, SKU and quantity stay blank
};

// What a request is for.
struct TRPLTarget
{
    int BinID = 0, ItemID = 0, RPLLimit = 0;
};

// Once-off replenishment requests of a pick-face bin. Runs in the caller's transaction.
class TCOnceOffRPL
{
public:
    static inline const QString BadQtyMessage = QStringLiteral("Kanban quantity is not a valid integer.");
    static inline const QString LimitMessage = QStringLiteral("RPL Limit reached");

    TCOnceOffRPL(TCore &core, TPgQuery &query);

    // The waiting requests with their place, item and users, by RPLID.
    static QString WaitingSQL();

    // The 28-character card of a request; the kanban screen's card of 33 characters has a
    // 5-character code and then the line-side code.
    static TRPLCard ParseCard(const QString &text, bool kanban = false);
    // Without "-" and leading zeros.
    static QString NormalisedSKU(const QString &sku);

    // The product of a normalised SKU number, else of that barcode; 0 when none.
    int FindProduct(const QString &skuNo, int &rplLimit);
    // The bin, product and the customer's item; raises the screen's refusals.
    TRPLTarget Resolve(const QString &binNo, const QString &sku, int customerID);
    // Waiting requests plus replenishment routes into the bin, once per line of the item.
    // Takes a lock on bin and item that the transaction holds, so a second workstation
    // counts only after this one's request is in.
    int LockOpenWork(const TRPLTarget &target);
    bool LimitReached(const TRPLTarget &target);
    int Insert(const TRPLTarget &target, int qty, const QString &cardCode, int supervisorUID);
    // shownQty as for the kanban card's UpdateQty.
    void UpdateQty(int rplID, int qty, const QVariant &shownQty = QVariant());
    void Delete(int rplID);

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
