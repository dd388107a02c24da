#pragma once
#include "inventory/stocktake/uStocktake.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

class TCore;
class TPgQuery;

// One side of a pair of the pairing; present when its HU number is set.
struct TStocktakeSide
{
    bool Present = false;
    int HUID = 0, HULineID = 0, ItemID = 0, UnitQty = 0, AreaID = 0, BuildingID = 0;
    QString HUNo, PalletNo;
    QVariant ExpiryDate;
};

struct TStocktakePair
{
    TStocktakeSide Counted, Live;
};

// Releasing bins from their stocktake: the checks and questions of each bin, making the
// live stock equal to the active snapshot, and closing the session. The stock routines
// run in the caller's transaction; ReleaseBins gives each bin a transaction of its own.
class TCStocktakeRelease
{
public:
    // query2 is the second query ArchiveEmptyHU needs; both on the same connection.
    TCStocktakeRelease(TCore &core, TPgQuery &query, TPgQuery &query2);

    void ApplyStocktakeSnapshot(int ssID, int binID);
    // The pairs of the snapshot with the bin that differ, in the order the server gives.
    std::vector<TStocktakePair> DifferingPairs(int ssID, int binID);
    // Makes the bin's stock what the pairs counted; the outcome is the same in any order.
    void ApplyPairs(int binID, const std::vector<TStocktakePair> &pairs);
    void MoveHUIntoStocktakeBin(const QString &binNo, const QString &huNo, const QString &palletNo, int countedBinID,
                                int currentBinID, int huID, int targetBuildingID, int currentBuildingID,
                                int targetAreaID, int currentAreaID, int huStatus, bool hasRoute);

    // Releases the rows' bins one by one with the questions of each; gives the bins
    // released. A step that gives false between bins ends the run.
    int ReleaseBins(const QList<TStocktakeRow> &rows, const std::function<bool()> &step = {});

    // The drift of the pairing of a snapshot with the bin as it is now.
    int PairingDrift(int ssID, int binID);

private:
    // What applying one bin's pairs carries from pair to pair.
    struct TApplyState
    {
        int BinID = 0;
        QSet<int> LiveLineIDs; // the live lines of the bin, whose ids a counted line never takes
        QList<int> Archive;    // HUs a removed line may have emptied, archived at the end
    };
    // One function for each kind of pair: a live line the count did not find, a counted
    // line the bin does not hold, and a line both hold with different quantities.
    void RemoveLiveLine(const TStocktakeSide &live, TApplyState &state);
    void AddCountedLine(const TStocktakeSide &counted, TApplyState &state);
    void CorrectLine(const TStocktakeSide &counted, const TStocktakeSide &live, const TApplyState &state);
    // The counted HU's id, after moving it in from another bin or bringing it back.
    int BringCountedHU(const TStocktakeSide &counted, TApplyState &state);
    void InsertLine(int huLineID, int huID, int itemID, int qty);
    void Adjust(const TApplyState &state, const TStocktakeSide &side, int qty, int huID, int huLineID);

    enum class TOutcome { Released, Skipped, Stop };
    class TQuestions;
    TOutcome ReleaseBin(const TStocktakeRow &row);
    // Without write it reads and asks; with it, the bin locked, it asks again from the
    // answers given and writes.
    TOutcome ReleasePass(const TStocktakeRow &row, TQuestions &questions, bool write);

    TCore &FCore;
    TPgQuery &FQuery;
    TPgQuery &FQuery2;
    QDateTime FNow;
};
