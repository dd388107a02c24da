#pragma once
#include "core/db/uDatabasePG.h"

#include <QDateTime>
#include <QString>

class TPgQuery;

// The steps the scanned receipts share. Each runs inside the caller's transaction and
// raises its refusal, so the caller rolls the whole receipt back.

struct TReceiptDelivery
{
    int StatusID = 0;
    int POID = 0;
    bool OverReceiveAllowed = false;
};

// The delivery a receipt books to, read shared: receipts go side by side, its
// acceptance waits for them. Raises "Delivery n not found.".
TReceiptDelivery ReadReceiptDelivery(TPgQuery &query, int deliveryID);

struct TReceiptBin
{
    int BinID = 0;
    QString BinNo, AreaNo, BuildingNo;
};

// The bin of the number with its area and building. Raises "Bin X not found.".
TReceiptBin ReadReceiptBin(TPgQuery &query, const QString &binNo);

// When the units take the intake line beyond its order: refused without the delivery's
// permission, asked with it. False when the answer is No.
bool AcceptOverReceipt(int ordered, int received, int qty, bool allowed);

// The over-receive question asked before the intake line is locked, and the quantities
// it named.
struct TOverReceiptAsk
{
    bool Asked = false;
    int Ordered = 0, Received = 0;
};
// Before the receipt's transaction, with nothing locked: reads the delivery, the bin and
// the one intake line lineSQL (ORDEREDQTY, RECEIVEDQTY; :POID is bound) finds, and asks
// the over-receive question when they call for it; false when the answer is No. What
// the locked reads would refuse asks nothing here.
bool AskOverReceiptFirst(TPgQuery &query, TOverReceiptAsk &ask, int deliveryID, const QString &binNo,
                         const QString &lineSQL, TSqlParams lineParams, int qty);
// Under the lock: the refusal without permission, and the line changed when it now goes
// beyond its order with other quantities than the question named.
void CheckOverReceiptUnderLock(const TOverReceiptAsk &ask, int ordered, int received, int qty, bool allowed);

// One booked HU line of a delivery.
struct TReceiptLine
{
    int DeliveryID = 0;
    int IntakeLineID = 0;
    int HUID = 0;
    QString HUNo, PalletNo;
    TReceiptBin Bin;
    int HUItemID = 0;      // the item on the HU line
    int JournalItemID = 0; // the item the journal row names (the intake line's)
    int Qty = 0;
    QDateTime Stamp;
    int UID = 0;
};

// Adds the HU line (staged), the units to the intake line's received, stacked and staged
// quantities, and the receipt's journal row. Raises "Item already exists in this HU.".
void BookReceiptLine(TPgQuery &query, const TReceiptLine &line);
