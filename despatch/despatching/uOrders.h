#pragma once
#include <QString>

class TCore;
class TPgQuery;

struct TCloseOrderOptions
{
    bool PartDespatch = false;       // roll back what is not packed yet, then close
    bool SecurityOverridden = false; // a supervisor allowed packed but unchecked stock
    bool MultiAreaAccepted = false;  // the user accepted DUs standing in several areas
};

// What a DU or pallet despatch reports back.
struct TDUDespatchResult
{
    bool DespatchNoteDue = false;
    QString OrderNo;
    QString CourierName;
    int UnitsDespatched = 0;
    int UnitsRemaining = 0;
    int DUCount = 0; // pallets only
};

// Locks the orders of the DU's lines, in key order. Every writer locks an order before
// its DUs, as closing an order does: two workstations then wait for each other instead of
// deadlocking.
void LockOrdersOfDU(TPgQuery &query, const QString &duNo);

// Ends an order's life in the warehouse: closes it whole, or despatches one DU or every DU
// of a pallet. Runs inside the caller's transaction on the caller's queries and never
// commits: a refusal is false with ErrorText, and the caller rolls back.
class TCOrders
{
public:
    // read serves single-value probes, query the selects walked through, write every change.
    TCOrders(TCore &core, TPgQuery &read, TPgQuery &query, TPgQuery &write);

    bool CloseOrder(int orderID, int userID, const TCloseOrderOptions &options = {});
    bool DespatchDU(const QString &duNo, int userID, TDUDespatchResult &result);
    bool DespatchPallet(const QString &palletNo, int userID, TDUDespatchResult &result);

    QString ErrorText;
    QString OrderNo;
    int ErrorCount = 0;
    QString AreaList;

private:
    void DoCloseOrder(int orderID, int userID, const TCloseOrderOptions &options);
    void RollbackUnfinished(int orderID);
    void CheckBuckets(int orderID, bool checkBalance);
    void CloseDespatched(int orderID, int userID, bool exportOnDespatch);
    void DoDespatchDU(const QString &duNo, int userID, TDUDespatchResult &result);
    // The pack-slip number the link answers (empty for none); a refusal raises.
    QString LinkPackSlip(int huID);

    TCore &FCore;
    TPgQuery &FRead;
    TPgQuery &FQuery;
    TPgQuery &FWrite;
};
