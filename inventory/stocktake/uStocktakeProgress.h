#pragma once
#include "inventory/stocktake/uStocktake.h"

#include <QDate>
#include <QString>

class TCore;
class TPgQuery;

// The filters of "Bins in Progress".
struct TProcessBinsFilter
{
    QString BuildingID, AreaID; // empty: all
    enum TCount { NotCounted, InProgress, CountedOnce, CountedAtLeast, ShowAll };
    TCount Count = ShowAll;
    int AtLeast = 2;
    int Drift = 0; // 0 any, 1 no snapshot with a drift, 2 snapshots with a drift
    QString Sort;
};

// The four figures of " Statistics ".
struct TStocktakeStatistics
{
    int InProgress = 0, CountedOnce = 0, CountedTwice = 0, Completed = 0;
};

// Following stocktakes: the bins in progress with their snapshots, assigning and method
// changes, the active snapshot, the statistics and the look-up. Writes run in the
// caller's transaction.
class TCStocktakeProgress
{
public:
    TCStocktakeProgress(TCore &core, TPgQuery &query);

    static TStocktakeStatement ProcessBins(const TProcessBinsFilter &filter);
    static TStocktakeStatement Snapshots(int binID, int stkID);
    static TStocktakeStatement SnapshotLines(int ssID);

    TStocktakeStatistics Statistics();
    // "#,##0" of the figures other than "Completed".
    static QString Thousands(int value);

    // True when the bin's newest snapshot of any session is still being counted.
    bool NewestSnapshotIsWIP(int binID);
    // Both lock the bin first and refuse a session the bin has left, then test for WIP.
    void AssignUser(int binID, int stkID, int uid);
    void ChangeMethod(int binID, int stkID, int methodID);
    // Locks the bin and refuses unless stkID is still an open session of it and the
    // snapshot one of that session's.
    void SetActiveSnapshot(int ssID, int binID, int stkID);

    // The first day of the look-up's "Counted" entry ("[all]" 0 gives a null date).
    static QDate LookupSince(int entry, const QDate &today);
    static TStocktakeStatement Lookup(const QString &binNo, const QDate &since, const QString &sort);
    static TStocktakeStatement LiveHUs(int binID, const QString &sort);
    static TStocktakeStatement LookupSnapshots(int binID, int stkID, const QString &sort);
    // Adjustments of one HU, or with binBased of the bin.
    static TStocktakeStatement Adjustments(int huID, int binID, bool binBased, const QString &sort);

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
