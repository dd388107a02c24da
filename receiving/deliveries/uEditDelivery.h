#pragma once
#include "core/db/uLoadedRows.h"
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

class TCore;
class TPgQuery;

// A purchase order handed to the delivery editor.
struct PODetails
{
    int POID = 0;
    QString PONo;
    int DeliveryID = 0;    // the new delivery's id after a booking
    QDateTime ExpiryDate;  // the PO's EXPIRYDATE; invalid when none
};

// The fields of a delivery as the editor holds them.
struct TDeliveryFields
{
    QVariant ASNID; // null: no notice
    QDateTime Arrival;
    int BinID = 0;
    QString Ref1, Ref2, Ref3, URef1, BOE;
    bool AllowMixedHU = false;
    bool RequireStacking = false;
    bool AllowMixedItemPallet = false;
    bool AllowOverReceive = false;
    bool CombinePallet = false;
    bool QtyCapture = false; // keypad (true) or scanning
    bool HasExpiry = false;
    QDate ExpiryDate;
    int AutoRouteID = 0; // 0: none
    bool BlindReceive = false; // booking only
};

// Booking a delivery for a purchase order and changing one. Each save is one
// transaction; the refusals are raised with their texts.
class TCEditDelivery
{
public:
    TCEditDelivery(TCore &core, TPgQuery &query);

    // The receiving bins: BINID, AREANO, BINNO of areas of type 5 that have bins.
    static QString DoorsSQL();
    // The PO's notices (:POID): ASNID (null for lines without one) and ASNNO.
    static QString ASNChoicesSQL();
    // The delivery (:DELIVERYID) with its PO and notice numbers.
    static QString DeliverySQL();

    // Whether another delivery than leaveOut already holds the unique reference.
    bool UniqueRefTaken(const QString &uref, int leaveOutDeliveryID);
    // "PO not found." or, when booking, the active-delivery refusal.
    void CheckPO(int poID, bool booking);
    // Distinct products of the PO's lines without cube data.
    int ProductsWithoutCube(int poID);
    // The customer's auto-route; 0 when none.
    int CustomerAutoRouteID(int customerID);

    // Books a new delivery of the PO; gives its id.
    int Book(int poID, const TDeliveryFields &fields);
    // Over the delivery as the editor read it (loaded): refused when another station
    // changed or deleted it since.
    void Update(int deliveryID, const TDeliveryFields &fields, const TLoadedRows &loaded = {});

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
