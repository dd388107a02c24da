#pragma once
#include <QList>
#include <QString>

#include <functional>

class TCore;
class TPgQuery;

// The two desktop receiving screens: they share the receipt and differ in the order of
// the steps and in some pallet checks.
enum class TReceiveMode { ByPallet, ByItem };

// One intake line of the order as the item picker returns it.
struct TDeliveryProduct
{
    int ItemID = 0;
    int ProductID = 0;
    QString GroupNo, DepartmentNo, TypeNo, SKUNo, StyleNo, StyleDesc, SizeCode, SizeDesc, ItemAtt1, ItemAtt2,
        CostPrice, StorageTypeCode, SeasonCode, PackQty;
};

// The product panel's texts; "..." while a field is not filled.
struct TReceiveProductPanel
{
    QString GroupNo, DepartmentNo, TypeNo, SKUNo, StyleNo, StyleDesc, SizeCode, SizeDesc, ItemAtt1, ItemAtt2,
        StorageTypeCode, SeasonCode, PackQty;
    TReceiveProductPanel();
};

// What the operator typed for one unit.
struct TReceiveHUEntry
{
    QString BinNo, PalletNo, Item, Weight, Qty;
};

// How "Complete pallet" ended; texts empty when nothing went wrong.
struct TCompletePalletOutcome
{
    bool Completed = false;   // false: refused, the screen keeps its state
    QString Refusal;          // why it was refused
    bool Combined = false;
    QString CombineError;     // shown after the screen has reset
    bool LabelPrinted = false;
    QString LabelError;
};

// The work of receiving a started delivery unit by unit at a workstation: picking the
// item, the pallet and weight checks, the receipt of one handling unit and the
// completion of a pallet, with the counters and remembered values of the screen that
// owns it. Questions go through the message dialogs; refusals of a receipt are raised.
class TCReceiveHU
{
public:
    TCReceiveHU(TCore &core, TPgQuery &query, TReceiveMode mode);

    TReceiveMode Mode() const { return FMode; }

    // Given by the caller.
    int DeliveryID = 0;
    int POID = 0;
    bool MixedPalletAllowed = false;
    bool AllowOverReceive = false;
    bool CombinePallet = false;

    // The item picker, shown for the order; true with the chosen line. Screens put the
    // dialog, tests their own choice.
    std::function<bool(int poid, TDeliveryProduct &picked)> OnPickItem;

    // State of the screen.
    int CurrentItemID = 0;           // -1 while the picker is open, 0 after a completed pallet
    QString StorageTypeCode;         // of the current item; names its label template
    QString LastPallet, LastSKU;     // of the last unit received
    double LastWeight = 0;           // first unit of the current run of one SKU
    int LastQty = 0;                 // the quantity the last-item panel offers
    bool SKUChanged = false;         // item screen: the last pick chose another SKU
    bool PalletCompleted = false;    // item screen: "Complete pallet" ran since the last receipt
    int UnitCount = 0;
    double TotalKg = 0;
    int TotalUnits = 0;
    int PalletCount = 0;
    TReceiveProductPanel Panel;

    // Of the last receipt: its unit number, and how its label went.
    QString LastHUNo;
    bool LabelPrinted = false;
    QString LabelError;

    // The delivery's flags as the delivery list passes them (each true when the column is
    // 1); false when it is missing.
    static bool ReadDeliveryFlags(TPgQuery &query, int deliveryID, bool &mixedPallet, bool &overReceive,
                                  bool &combinePallet);

    // The tick of "Combine HUs on pallet" on opening by COMBINE_PALLET_RULE, and whether
    // the operator may change it (OVERRIDE_COMBINE_PALLET).
    bool CombineOnOpening(bool deliveryCombinePallet);
    bool CombineOverridable();
    // Writes the delivery's COMBINEPALLET at once, in a transaction of its own.
    void SetCombinePallet(bool combine);

    // Opens the picker; on a choice takes its item, storage type and panel and gives its
    // SKU. On cancel false, with the current item left at -1.
    bool SelectDeliveryItem(QString &sku);
    // Whether the SKU may be received on the pallet; refusals and the not-empty question
    // are shown here.
    bool CheckPalletForItem(const QString &palletNo, const QString &sku);
    // Whether the operator takes the offered quantity for a unit of this weight. Raises
    // when HU_WEIGHT_THRESHOLD holds no number.
    bool CheckWeightThreshold(const QString &sku, double weight);
    // Books one unit in one transaction (joining the caller's when one is open); true when
    // it was committed. Refusals are raised with nothing written; No to the over-receive
    // question gives false. The label follows the commit; its failure is kept in
    // LabelError and leaves the receipt in place.
    bool ReceiveHU(const TReceiveHUEntry &entry);
    // Item screen: the bin number of the pallet's units, empty when none stands in a bin.
    QString PalletBinNo(const QString &palletNo);
    // Queues the "HU PRODUCT" label of a unit with the current storage type's template.
    bool PrintHULabel(const QString &huNo);
    // "Complete pallet": combine when ticked, route, label, reset for the next pallet.
    TCompletePalletOutcome CompletePallet(const QString &palletNo);

    // Edit checks of the steps; empty when the text is fine.
    static QString WeightRefusal(const QString &text);
    static QString QtyRefusal(const QString &text);
    // "H" and the key left-padded with zeros to six digits; longer keys in full.
    static QString HUNumber(int huID);

    QString UnitCountText() const;
    QString TotalKgText() const;
    QString TotalUnitsText() const;
    QString PalletCountText() const;
    QString LastWeightText() const;

private:
    // This delivery's units of the pallet, combined into one and routed to putaway.
    QList<int> DeliveryPalletUnits(const QString &palletNo);
    int CombineDeliveryPallet(const QString &palletNo);
    void RouteDeliveryPallet(const QString &palletNo);
    void RememberReceipt(const TReceiveHUEntry &entry, double weight, int qty);
    void ResetForNextPallet();

    TCore &FCore;
    TPgQuery &FQuery;
    TReceiveMode FMode;
};
