#pragma once
#include "core/db/uDatabasePG.h"
#include "labels/uDataStringList.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TCore;
class TPgQuery;

// What "Start" of the start dialog writes for a new delivery of the order.
struct TTouchDeliveryStart
{
    int POID = 0;
    int BinID = 0; // the door; 0 when none is chosen
    QDateTime Arrival;
    QString Ref1, Ref2, Ref3, BOE;
    bool AllowMixedHU = false;
    bool RequireStacking = false;
    bool AllowMixedItemPallet = false;
    bool AllowOverReceive = false;
    bool CombinePallet = false;
    bool BlindReceive = false;
    bool KeypadCapture = false; // "keypad" rather than "scanning"
};

// The delivery panel of the station.
struct TTouchDeliveryProgress
{
    int POID = 0;
    QString PONo, Supplier, BinNo, StartedBy;
    QDateTime CreateDate, ArrivalDate, StartDate;
    qint64 Advised = 0;      // ordered on the intake lines the delivery receives
    qint64 IntakeStaged = 0; // staged on those lines
    qint64 Received = 0;     // the delivery's own journal
    qint64 Staged = 0;
};

// The product panel's texts; "..." while a field is not filled.
struct TTouchProductPanel
{
    QString GroupNo, DepartmentNo, TypeNo, SKUNo, StyleNo, StyleDesc, SizeCode, SizeDesc, ItemAtt1, ItemAtt2,
        ColourCode, ColourDesc;
    TTouchProductPanel();
};

// The product of a scanned SKU as the order carries it.
struct TTouchProduct
{
    bool Found = false;
    bool SerialControlled = false;
    TTouchProductPanel Panel;
};

// The scan edits of one booking, as typed.
struct TTouchScan
{
    QString BinNo, PalletNo, HUNo, SKUNo, Serial, Qty;
    bool SerialShown = false; // the product is serial-controlled
};

// The touch-screen intake station: the open orders, starting a delivery for one, the
// booking of one scanned HU line, SKU labels and the acceptance. Refusals of a booking
// are raised with nothing written; questions and the start and acceptance refusals go
// through the message dialogs.
class TCProcessIntakeTouch
{
public:
    TCProcessIntakeTouch(TCore &core, TPgQuery &query);

    // The station's clock ("This week", the booking's time stamp); tests put their own,
    // an empty one restores the system's.
    static void SetClock(std::function<QDateTime()> now);
    static QDateTime Now();

    // "Created" is that of the delivery list; "Sort" is "Create date", "Delivery date",
    // "Delivery number".
    static const QStringList &SortChoices();
    // The open orders of the user's clients created since the choice's first day, in the
    // chosen order; the values are bound in params.
    static QString POListSQL(int createdChoice, int sortChoice, const QStringList &clientIDs, const QDate &today,
                             TSqlParams &params);
    // The intake lines of the order (:POID) summed per item.
    static QString IntakeSummarySQL();

    // The start dialog's "Start": the checks, then the delivery in one transaction. Gives
    // the new delivery, or 0 after a refusal shown here (or No to the cube question).
    int StartDelivery(const TTouchDeliveryStart &start);

    // False when the delivery does not exist.
    bool ReadProgress(int deliveryID, TTouchDeliveryProgress &progress);

    // The first product of the order's intake lines with the SKU, its item's attributes
    // and its colour; Found false when the order has none.
    TTouchProduct LookUpSKU(int poID, const QString &skuNo);

    // The delivery the bookings go to.
    int DeliveryID = 0;
    // Books one HU line of the delivery in one transaction: true when committed, false
    // after No to the over-receive question. Refusals are raised.
    bool ReceiveScannedItem(const TTouchScan &scan);

    // The placeholders of one SKU label from the panel as shown.
    static std::unique_ptr<TCDataStringList> BuildSKULabelData(const TTouchProductPanel &panel);
    // Queues count labels with the default "SKU" template in a transaction of its own;
    // gives the spool count. Failures roll back and are raised.
    int PrintSKULabels(const TTouchProductPanel &panel, int count);

    // The products-without-a-weight screen; true when the acceptance may go on.
    std::function<bool(int deliveryID)> OnCheckWeights;
    // "Accept delivery": true when the delivery was accepted.
    bool Accept(int deliveryID);

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
