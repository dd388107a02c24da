#pragma once
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class TCore;
class TPgQuery;

// What the confirmation dialog shows of a DU, read before it opens.
struct TDUConfirmDU
{
    int HUID = 0;
    int DimensionID = 0; // 0: none on the DU
    QString DimensionCode;
    double Weight = 0; // stored, or the product master's for the quantity
    qint64 UnitQty = 0;
    int OrderID = 0;      // the first line's order
    QStringList OrderIDs; // only when the DU holds stock of several orders
    // Sizes of the product master for the quantity, for a DU of one item with
    // DUCONF_GETWEIGHTDIM_FROM_PM on.
    bool SizesFromProductMaster = false;
    double Length = 0, Width = 0, Height = 0;
};

// What the dialog shows of the one order of a DU.
struct TDUConfirmOrder
{
    QString OrderNo, CourierName, ServiceLevelCode, DestHub, OrderType;
    int RequireWeightAndDims = 0;
    // No service level, no courier, or no hub where the courier needs one.
    bool DespatchOptionsMissing = false;
    std::optional<int> CourierBinID;
    bool PrintDespatchNote = false, PrintConsignmentNote = false, PrintInvoice = false, PrintDUConfirmNote = false;
    // The DU's place among the order's DUs by number, and the others not confirmed yet.
    int DUPosition = 0, DUCount = 0, DUsRemaining = 0;
};

// What the dialog shows of the orders of a DU of several orders (the first by id).
struct TDUConfirmOrders
{
    QString CourierName, DestHub;
    bool CourierMissing = false;
    std::optional<int> CourierBinID;
};

// Confirms one packed DU: checks it and its orders' despatch data, moves it and its lines
// to the target bin as CONFIRMED, books the quantities into QTYCN, writes the movements,
// stamps weight, dimension and tracking number, and despatches the order when set so.
// A refusal is false with LastError; nothing is shown. The reads for the dialog raise
// their refusals.
class TCDUConfirm
{
public:
    TCDUConfirm(TCore &core, TPgQuery &query);
    ~TCDUConfirm();

    bool ConfirmDUUnit(const QString &duNo, int dimensionID, double weight, int targetBinID,
                       int requireWeightAndDims, bool ownTransaction);

    // The DU by its trimmed number, refused as the dialog refuses to open for it.
    TDUConfirmDU ReadDU(const QString &duNo);
    TDUConfirmOrder ReadOrder(int orderID, int huID);
    // Refuses orders that differ in destination, courier or weight requirement.
    TDUConfirmOrders ReadOrders(const QStringList &orderIDs);

    QString LastError;
    QStringList OrderIDs; // only when the DU holds stock of several orders
    int UserID = 0;
    double Weight = 0;

private:
    struct TRun;
    void Confirm(const QString &duNo, int dimensionID, double weight, int targetBinID, int requireWeightAndDims);
    void CheckWeightAndDimension(const TRun &run, int requireWeightAndDims);
    void LockDU(TRun &run);
    void ReadTarget(TRun &run);
    void SettleOrders(TRun &run);
    void ConfirmLines(const TRun &run);
    void StampDU(const TRun &run);
    void StampDespatchedStock(const TRun &run);
    void CheckOrderDespatchData(const QString &duNo);
    void DespatchOrder(int orderID, bool multiAreaAccepted);
    void ReadSettings();
    QString Setting(const char *key) const;
    bool SettingOn(const char *key) const;

    TCore &FCore;
    TPgQuery &FQuery;
    std::unique_ptr<TPgQuery> FCount, FRead, FWalk, FWrite;
    // From the despatch-data check.
    int FHUID = 0;
    QString FDUNo;
    QString FTrackingNo;
    bool FRouteToShipBin = false;
    int FShipBinID = 0;
    QHash<QString, QString> FSettings;
};
