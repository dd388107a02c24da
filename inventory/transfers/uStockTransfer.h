#pragma once
#include "core/business/uMasterData.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <array>
#include <vector>

class TCore;
class TPgQuery;

// The filter of the transfer selection; blank texts and 0 ids add no condition.
struct TTransferFilter
{
    int BuildingID = 0, AreaID = 0, HUTypeID = 0, StatusID = 0, ClientID = 0, CustomerID = 0;
    QString Bin, Pallet, HU, Note1, Note2, Del, PO, Dep, Style, Colour, Size, SKU;
    std::array<QString, 3> ItemAtt, ItemAttValue;
    enum TOrder { byLocation, byProduct, byItem } Order = byLocation;
};

struct TTransferStatement
{
    QString SQL;
    QList<std::pair<QString, QVariant>> Params;
};

// One selected HU line as the grid holds it.
struct TTransferRow
{
    int HULineID = 0, HUID = 0, ItemID = 0, StatusID = 0, UnitQty = 0;
    TItemKey Item; // the line's own customer, product and attributes
};

// The new values; a field not ticked keeps the row's own value.
struct TTransferTarget
{
    bool Customer = false, Product = false;
    int CustomerID = 0, ProductID = 0;
    std::array<bool, 5> AttTicked{};
    std::array<QString, 5> Att;
    std::array<bool, 3> AttValueTicked{};
    std::array<QString, 3> AttValue;
    bool AnyTicked() const;
};

struct TTransferCheck
{
    int NotAvailableUnits = 0, MissingItems = 0, TotalUnits = 0;
};

// Re-items selected available HU lines to the item of the new owner, product or
// attributes, journalling each change as a pair of adjustments; then merges the
// available lines of one item in the HUs it touched. Runs in the caller's transaction.
class TCStockTransfer
{
public:
    static constexpr int TransferReason = 402;
    static constexpr int AvailableStatus = 1070;
    static inline const QString ChangedMessage = QStringLiteral(
        "The stock on hand data has changed since you last refreshed the screen. Please make sure that there are no "
        "movements or adjustments being made to stock that you are trying to transfer");

    TCStockTransfer(TCore &core, TPgQuery &query);

    // The grid's columns: field and title.
    static const QList<std::pair<QString, QString>> &Columns();
    TTransferStatement Build(const TTransferFilter &filter) const;
    // The grid's row from the selection query's current record.
    static TTransferRow RowOf(const TPgQuery &query);

    static TItemKey NewKey(const TTransferRow &row, const TTransferTarget &target);
    // Units not available, new items missing and units in all, over the rows.
    TTransferCheck Check(const std::vector<TTransferRow> &rows, const TTransferTarget &target);
    // Re-items the rows under one group id; the units transferred (rows already equal to
    // the target are skipped). Raises the changed-data message when a line is no longer
    // the available line of its old item.
    int Transfer(const std::vector<TTransferRow> &rows, const TTransferTarget &target);
    // As above, but a line longer than partQty (above 0) is split: partQty units take the
    // new item on a new line, the rest stay. Adjustments name transferLineID when above 0.
    int Transfer(const std::vector<TTransferRow> &rows, const TTransferTarget &target, int partQty,
                 int transferLineID);
    // The units a run with partQty would move (rows already on their target add nothing).
    static int PlannedUnits(const std::vector<TTransferRow> &rows, const TTransferTarget &target, int partQty);
    // The HUs of the lines the last Transfer changed.
    const QList<int> &TransferredHUs() const { return FTransferredHUs; }
    // Folds the available lines of one item in each HU into the first of them.
    void Merge(const QList<int> &huIDs);

private:
    TCore &FCore;
    TPgQuery &FQuery;
    QList<int> FTransferredHUs;
};
