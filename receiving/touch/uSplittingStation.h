#pragma once
#include <QList>
#include <QString>

class TCore;
class TPgQuery;

// Where the station stands: the bin chosen by the operator with its area and building.
struct TSplitStationLocation {
    int BuildingID = 0;
    int AreaID = 0;
    int BinID = 0;
};

// One item of the source HU that carries the scanned SKU, as the touch selection lists it.
struct TSplitItemChoice {
    int ItemID = 0;
    int HUID = 0;
    bool SerialControlled = false;
    QString Customer, SKUNo, StyleNo, ItemAtt1, ItemAtt2, GroupNo, DepartmentNo, TypeNo, StyleDesc, SizeCode, SizeDesc;

    // The selection row: the values in the order of the selection's captions.
    QString SelectionRow() const;
};

// The chosen item as its first line in the source HU shows it (allocated lines first).
struct TSplitSourceItem {
    bool Found = false;
    int ItemID = 0;
    bool SerialControlled = false;
    QString SKUNo, GroupNo, DepartmentNo, TypeNo, StyleNo, StyleDesc, SizeCode, SizeDesc, ItemAtt1, ItemAtt2;
    int OrderID = 0; // 0 when the first line is free stock
    QString OrderNo;
};

// The work of the splitting station: units split from one storage HU into another in the
// station's bin, and HUs moved to a bin with their allocated lines following the target
// areas of their tasks. The writes join the caller's transaction and raise the first
// refusal, so the caller rolls the whole step back.
class TCSplittingStation
{
public:
    static constexpr int SplitTranType = 114;
    static constexpr int MoveTranType = 110;
    static constexpr int SplitArchiveReason = 140;
    static constexpr int IdleHUStatus = 1053;
    static constexpr int StorageHUType = 1;
    static constexpr int AvailableStatus = 1070;
    static constexpr int OnHoldStatus = 1063;
    static constexpr int QCCheckedStatus = 1064;
    static constexpr int AllocatedStatus = 1100;
    static constexpr int PickReadyStatus = 1105;

    static inline const QString SelectionColumns =
        QStringLiteral("ID,Customer,SKU,Style,Serial,SO,Group,Department,Type,Style Desc,Size Code,Size Desc");

    TCSplittingStation(TCore &core, TPgQuery &query);

    // The "Outstanding" grid: the HU's contents (:HUNO) summed by order and item, free
    // stock last.
    static QString OutstandingSQL();

    // The keys of TARGETAREAIDLIST (entries that are not numbers left out) followed by the
    // expedite area when there is one.
    static QList<int> TaskTargetAreas(const QString &targetAreaIDList, int expediteAreaID);

    // Whether the SKU is held in the HU: -1 not held, 1 held and serial-controlled, 0 held.
    int SKUInHU(const QString &huNo, const QString &skuNo);
    // The distinct items of the HU with the SKU; with bySerial only those whose ITEMATT1
    // is the serial number.
    QList<TSplitItemChoice> ItemsOfSKU(const QString &huNo, const QString &skuNo, bool bySerial,
                                       const QString &serialNo);
    // The item's first line in the HU, ordered by order number with free stock last.
    TSplitSourceItem SourceItem(const QString &huNo, int itemID);
    // Another HU in the bin that already holds lines of the order; empty when none.
    QString CurrentHUOfOrder(int orderID, int binID, const QString &sourceHUNo);
    // The bin with that number; 0 when there is none.
    int BinIDOfNo(const QString &binNo);

    // Splits qty units of the item (of the order when orderID > 0) out of the source HU
    // into the destination HU, which is made in the station's bin when the number is new.
    // Archives the source when it is left empty. Gives the destination's key.
    int Split(const QString &sourceHUNo, int itemID, int orderID, const QString &destHUNo, int qty,
              const TSplitStationLocation &station);

    // Moves the idle storage HU into the bin, its allocated lines becoming pick ready
    // inside their tasks' target areas and falling back outside them.
    void MoveHUToBin(const QString &huNo, int binID);

private:
    int HUIDOfNo(const QString &huNo);

    TCore &FCore;
    TPgQuery &FQuery;
};
