#pragma once
#include "core/db/uLoadedRows.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <utility>

class TCore;
class TPgQuery;

// The bin search of the bin maintenance screen. Texts as typed (trimmed when used);
// 0 for a combo left on "[all]".
struct TBinSearchFilter {
    int BuildingID = 0;
    int AreaID = 0;
    QString BinNo;
    int ClientID = 0;
    int CustomerID = 0;
    QString ItemAtt1;
    QString ItemAtt2;
    QString StyleNo;
    QString ColourDesc;
    QString SizeDesc;
    QString SKUNo;
    bool UnassignedOnly = false;
    bool EmptyOnly = false;
};

// The item search of the "Assign item" tab; 0 and empty texts add no condition.
struct TPickFaceItemSearch {
    int ClientID = 0; // 0: every client of the user's
    int CustomerID = 0;
    QString ItemAtt1;
    QString ItemAtt2;
    QString StyleNo;
    QString SizeDesc;
    QString ColourDesc;
    QString SKUNo;
    QString DepartmentNo;
    bool DisplayAssignedBin = false;
};

// A bin and an item as the assign questions see them, read afresh.
struct TPickFaceAssignState {
    bool BinExists = false;
    QString BinNo;
    int RPLItemID = 0; // 0 when the bin has no item
    qint64 UnitQty = 0;
    bool ItemHasCube = false;
    // The first other bin that has the item, empty when none.
    QString OtherBinNo;
    QString OtherAreaNo;
    // The quantity of the first line in the bin of another item.
    std::optional<qint64> DifferingQty;
};

struct TPickFaceAutoAssignCounts {
    int Already = 0;
    int Now = 0;
    int NotAssigned = 0;
};

// The "Replenishment settings" tab as its controls hold it.
struct TRPLSettings {
    bool Enabled = false;
    int MaxQty = 0;
    int ROQty = 0;
    QString SourceAreas;
    bool UseItemDim = false;
    int ItemDimID = 0; // 0 for "[none]"
    bool UseItemQty = false;
    int ItemQty = 0;
    bool IgnoreOnceOffQty = false;
};

// The reading and writing work of the bin maintenance screen. Writes run in one
// transaction on the query given and roll back whole when they fail.
class TCBinMaintenance
{
public:
    TCBinMaintenance(TCore &core, TPgQuery &query);

    // Puts the bin list's statement and parameters on list (not opened). sort is the
    // grid's list of sort columns, empty for building, area and bin number. Bins whose
    // pick-face item belongs to a client outside the user's list are left out.
    void PrepareBinSearch(const TBinSearchFilter &filter, const QString &sort, TPgQuery &list) const;
    // Every line of every handling unit in the bin (a unit without lines as one row).
    static void PrepareContents(int binID, TPgQuery &list);
    // The bin's history rows, with the user's name and the bin's current unit quantity.
    static void PrepareHistory(int binID, const QString &sort, TPgQuery &list);

    // The bin's description as typed and its dimension (0 for none), the change
    // recorded as "Properties updated".
    void UpdateProperties(int binID, const QString &description, int dimensionID, const TLoadedRows &loaded = {});
    // The same reference for every bin; a null value clears it.
    // shownBins: each bin's id and its reference as the window showed it; a reference
    // changed since (or a bin gone) refuses the whole setting.
    void SetReference(const QList<std::pair<int, QVariant>> &shownBins, const QVariant &reference);

    static constexpr int MaxReferenceLength = 30;

    // --- pick faces

    // The item search's statement and parameters on list (not opened).
    void PrepareItemSearch(const TPickFaceItemSearch &search, TPgQuery &list) const;
    // 90 % of the bin's cube over the product's, truncated; none unless both are above 0.
    static std::optional<int> MaxQtyFromCubes(const QVariant &binCube, const QVariant &productCube);
    TPickFaceAssignState ReadAssignState(int binID, int itemID);
    // In one transaction: slotting, the item with its maximum, "Item assigned".
    void AssignItem(int binID, int itemID);
    // In one transaction, each item to the first free bin numbered from startBinNo on;
    // a slotting refusal undoes the whole run. step runs after each item.
    TPickFaceAutoAssignCounts AutoAssign(const QList<int> &itemIDs, const QString &startBinNo,
                                         const std::function<void()> &step = {});
    // In the caller's transaction (under a savepoint of its own). Refusals are raised as
    // "UnassignBin: " and the text when raiseErrors, otherwise the bin is left as it was
    // and false given; false also when the user declines the decanting question.
    bool UnassignBin(int binID, int rplItemID, bool raiseErrors, bool clearSettings);
    // One bin in a transaction of its own, refusals raised.
    void UnassignOne(int binID, int rplItemID, bool clearSettings);
    // Every bin (its id and item) in one transaction; the refused ones are skipped.
    // The number unassigned.
    int UnassignAll(const QList<std::pair<int, int>> &bins, bool clearSettings);

    // Checks, then writes the tab's values in one transaction ("RPL Settings updated").
    void UpdateRPLSettings(int binID, const TRPLSettings &settings, const TLoadedRows &loaded = {});
    // Decanting needs the bin's stored source dimension and quantity.
    void UpdateDecantSettings(int binID, bool enabled, double buffer, const TLoadedRows &loaded = {});

    // Area numbers separated by "," to their ids, in list order; numbers of no area are
    // dropped, none found at all raises "Invalid source locations". Blank gives blank.
    QString ResolveSourceAreaIDs(const QString &areaNos);
    // 0 for a blank code or one of no dimension.
    int FindDimensionIDByCode(const QString &code);
    // The item of a client of the user's; 0 when none. A blank attribute matches none.
    int FindRPLItem(const QString &clientNo, const QString &customerNo, const QString &skuNo,
                    const QString &itemAtt1);
    // The ratio's quantity of the item in the dimension; none when there is no ratio.
    std::optional<int> FindItemDimRatio(int itemID, int dimensionID);
    // The item's dimension ratios by code: the text shown and the dimension id.
    QList<std::pair<QString, int>> ItemDimRatioEntries(int itemID);

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
