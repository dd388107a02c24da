#pragma once
#include "core/db/uDatabasePG.h"
#include "core/db/uLoadedRows.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

class TCore;
class TPgQuery;

// What the add and edit dialogs save; the quantities as their boxes hold them.
struct TPickUnitEntry
{
    int BinID = 0;
    int DimensionID = 0;
    QString HUNo;
    int MaxQty = 0;
    int ROQty = 0;
    // The pick unit as the edit window read it (EditSQL); nothing kept for a new one.
    TLoadedRows Loaded = {};
};

// The pick-unit list's conditions; blank texts and 0 ids add none.
struct TPickUnitFilter
{
    int BuildingID = 0, AreaID = 0, ClientID = 0, CustomerID = 0;
    QString Bin, PU, Style, Colour, Size, SKU, ItemAtt1, ItemAtt2;
    bool UnassignedOnly = false, EmptyOnly = false;
    enum TOrder { byAreaBin, byAreaPU, byCreated } Order = byAreaBin;
};

// The item search of the assign tab.
struct TPUItemSearch
{
    int ClientID = 0, CustomerID = 0;
    QString Style, SKU, Colour, Size, ItemAtt1, ItemAtt2;
    bool ShowAssignedPU = false;
};

struct TPUStatement
{
    QString SQL;
    TSqlParams Params;
};

// A pick unit and an item as the assign checks see them, read afresh.
struct TPUAssignState
{
    bool Exists = false;
    QString HUNo;
    int ItemID = 0; // the item already assigned, 0 for none
    qint64 Stock = 0;
    qint64 OtherStockInBin = 0;
    bool ItemHasCube = false;
    QString OtherPUNo, OtherPUAreaNo; // the first other pick unit holding the item
};

struct TPUAutoAssignCounts
{
    int Already = 0, Now = 0, NotAssigned = 0;
};

struct TPUQtyImportResult
{
    int Successful = 0;
    QStringList Errors; // the error file's lines
};

// Pick units (HUs of type 2 standing in pick-face bins): creating them one at a time or
// as a numbered run, editing, assigning items, clearing and deleting them, and the two
// CSV files. Runs on the caller's query inside the caller's transaction.
class TCPickUnits
{
public:
    static constexpr int PickUnitType = 2;
    static constexpr int PickFaceAreaType = 30;
    static constexpr int IdleStatus = 1053;
    static inline const QString PickUnitsHeader = QStringLiteral(
        "BinNo,PUNO,DimCode,CustomerNo,SKUNo,ItemAtt1,ItemAtt2,ItemAtt3,ItemAtt4,ItemAtt5,MaxQty,ROQty");
    static inline const QString QtyHeader = QStringLiteral("PU,MaxQty,ROQty");

    TCPickUnits(TCore &core, TPgQuery &query);

    // --- numbers

    // The mask (trimmed, upper case) with its first "#" replaced by n, zero-padded to digits.
    static QString RunNumber(const QString &mask, int n, int digits);
    // The first refusal of a run's numbers, empty when it may go ahead.
    static QString RunRefusal(const QString &mask, int start, int finish, int digits);

    // --- one pick unit

    // The question to ask before saving when the dimension's cube exceeds the bin's; empty when none.
    QString CubeQuestion(int binID, int dimensionID);
    // The new pick unit's HUID; raises "HU number already exists." for a number in use.
    int Add(const TPickUnitEntry &entry);
    // A quantity of 0 keeps the stored one; another HU's number is refused.
    // The pick unit as the edit window reads it (:HUID), with its version.
    static QString EditSQL();
    // Refused when the pick unit changed (its number, place, dimension or quantities) or
    // was deleted since entry.Loaded was read.
    void Edit(int huID, const TPickUnitEntry &entry);
    // The run's pick units, in number order; raises "HU <number> already exists".
    QList<int> CreateRun(int binID, int dimensionID, const QString &mask, int start, int finish, int digits);

    // --- lists

    TPUStatement ListStatement(const TPickUnitFilter &filter) const;
    TPUStatement ItemSearchStatement(const TPUItemSearch &search) const;
    static QString ContentsSQL(); // takes :HUID

    // --- assigning

    // 90 % of the dimension cube over the product cube, truncated; none unless both are above 0.
    static std::optional<int> MaxFromCubes(const QVariant &productCube, const QVariant &dimensionCube);
    TPUAssignState ReadAssignState(int huID, int itemID);
    // Slotting, then the item and its maximum from cubes; the re-order level stays.
    void Assign(int huID, int itemID);
    // Each item to the first free pick unit numbered from fromHUNo on; step runs after each one assigned.
    TPUAutoAssignCounts AutoAssign(const QList<int> &itemIDs, const QString &fromHUNo,
                                   const std::function<void()> &step = {});
    bool HasLines(int huID);
    bool IsRouteTarget(int huID);
    void Unassign(int huID);
    // Those without lines and routes to them; the number cleared.
    int UnassignAll(const QList<int> &huIDs);
    // Raises "This pick unit contains stock and cannot be deleted".
    void Delete(int huID);

    // --- files

    // One line of the pick-unit file from the list's current row.
    static QString ExportLine(const TPgQuery &list);
    static QString QtyExportLine(const TPgQuery &list);
    // All or nothing: raises "Error with bin: " + bin, two line breaks and the refusal.
    void ImportPickUnits(const QStringList &lines);
    // One savepoint per line: a refused line is reported and the others stay.
    TPUQtyImportResult ImportQuantities(const QStringList &lines);
    // The file beside the quantity file that takes its refused lines.
    static QString ErrorFileName(const QString &fileName);
    // The file's lines; raises the system's message when it cannot be read.
    static QStringList ReadLines(const QString &fileName);
    static void WriteLines(const QString &fileName, const QStringList &lines);

private:
    bool NumberInUse(const QString &huNo, int leaveOutHUID = 0);
    // inUse: the refusal when the database finds the number taken after all.
    int InsertPickUnit(const QString &huNo, int binID, int dimensionID, const QVariant &itemID, const QVariant &maxQty,
                       const QVariant &roQty, const QString &inUse);
    void ImportPickUnitLine(const QStringList &fields);
    int ImportItem(const QStringList &fields);

    TCore &FCore;
    TPgQuery &FQuery;
};
