#pragma once
#include "core/db/uDatabasePG.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class TCore;
class TPgQuery;

// The header of an order keyed in by hand; a look-up left blank is -1.
struct TOrderCaptureInput
{
    int ClientID = -1;
    QString OrderNo;
    int OrderTypeID = -1;
    int CourierID = 0; // 0: none
    int CheckMethodID = -1;
    int ServiceLevelID = -1;
    QDateTime DueDate;
    bool HasShipFrom = false;
    QDateTime ShipFromDate;
    int Priority = 10;
    bool VAS = false;
    QString VASText;
    bool SubPack = false;
    QString Note1;
    QString XDP;
    QString DestNo, DestName1, DestName2, DestAddress1, DestAddress2, DestCity, DestPostalCode, DestCountryCode,
        DestTownCode, DestContact, DestTelephone, DestHub, DestRef;

    // The destination fields in the order above, from DestNo on; missing ones stay as they are.
    void SetDestination(const QStringList &values);
};

// Orders captured by hand: the session's temporary lines in TMP_ORDERLINE and their save
// as one new order. Each writing operation is one transaction.
class TCCreateOrders
{
public:
    TCCreateOrders(TCore &core, TPgQuery &query);

    // "GEN" and the session number, at least six digits.
    static QString GeneratedOrderNo(int sessionID);
    // The session's lines with their descriptions (parameter SESSIONID).
    static QString CaptureLinesSQL();
    // The first of the header checks that fails, empty when all pass.
    static QString SaveRefusal(const TOrderCaptureInput &header, int totalUnits);
    // Inside the caller's transaction: locks the number for the rest of the transaction
    // and raises "Order No ... already exists!" when an order holds it.
    static void ClaimNewOrderNo(TPgQuery &query, const QString &orderNo);

    // Inside the caller's transaction: claims the number, checks SUN_PREFIX, writes the
    // new order's header (1400) with its tracking reference and the destination's
    // templates; gives the ORDERID.
    int InsertOrderHeader(const TOrderCaptureInput &header);

    // A new capture session's number.
    int NewSessionID();
    int CaptureTotal(int sessionID);
    void SetQuantity(const QList<int> &tmpLineIDs, int quantity);
    void RemoveLines(const QList<int> &tmpLineIDs);
    void DeleteCapture(int sessionID);
    // Saves the session's lines as a new order (1400) and deletes them; gives the ORDERID.
    int Save(int sessionID, const TOrderCaptureInput &header);

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
