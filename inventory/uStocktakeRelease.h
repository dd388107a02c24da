#pragma once
#include "inventory/uStocktake.h"

#include <QDateTime>
#include <QList>
#include <QString>

class TCore;
class TPgQuery;

// Releasing bins from their stocktake: the checks and questions of each bin, making the
// live stock equal to the active snapshot, and closing the session. The stock routines
// run in the caller's transaction; ReleaseBins gives each bin a transaction of its own.
class TCStocktakeRelease
{
public:
    // query2 is the second query ArchiveEmptyHU needs; both on the same connection.
    TCStocktakeRelease(TCore &core, TPgQuery &query, TPgQuery &query2);

    void ApplyStocktakeSnapshot(int ssID, int binID);
    void MoveHUIntoStocktakeBin(const QString &binNo, const QString &huNo, const QString &palletNo, int countedBinID,
                                int currentBinID, int huID, int targetBuildingID, int currentBuildingID,
                                int targetAreaID, int currentAreaID, int huStatus, bool hasRoute);

    // Releases the rows' bins one by one with the questions of each; gives the bins
    // released.
    int ReleaseBins(const QList<TStocktakeRow> &rows);

    // The drift of the pairing of a snapshot with the bin as it is now.
    int PairingDrift(int ssID, int binID);

private:
    enum class TOutcome { Released, Skipped, Stop };
    TOutcome ReleaseBin(const TStocktakeRow &row);

    TCore &FCore;
    TPgQuery &FQuery;
    TPgQuery &FQuery2;
    QDateTime FNow;
};
