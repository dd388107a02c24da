#pragma once
#include "core/db/uDatabasePG.h"
#include "core/stock/uStockStatuses.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

class TCore;
class TPgQuery;

// Statuses and ids of the stocktake life cycle (a unit at rest and a free line are core's
// kIdle and kAvailable).
namespace stocktake {
constexpr int BinActive = 1700;
constexpr int BinInStocktake = 1710;
constexpr int HUInStocktake = 1054;
constexpr int HUIgnored = 1059;
constexpr int LineInStocktake = 1071;
constexpr int SnapshotWIP = 1810;
constexpr int SnapshotComplete = 1820;
constexpr int StocktakeReason = 110;   // adjustments and archive rows of an applied snapshot
constexpr int StocktakeMoveType = 110; // a counted HU moved in from another bin
// A row's bin no longer in the session, or the state, the list showed.
inline const QString ChangedMessage =
    QStringLiteral("The bin's stocktake has been changed by another user. Refresh the list and try again.");
} // namespace stocktake

// A statement and the values it binds.
struct TStocktakeStatement
{
    QString SQL;
    TSqlParams Params;
};

// The product and item filters both search tabs have; blank texts are not set.
struct TStocktakeItemFilter
{
    QString CustomerID, DepartmentNo;
    QString ItemAtt1, ItemAtt2, StyleNo, Colour, Size, SKU;
    std::array<QString, 3> ItemAttValue;

    bool Blank() const;
};

// The bin tab's filters as the screen reads them; empty texts and keys are not set.
struct TStocktakeBinFilter
{
    QString BuildingID, AreaID;
    QStringList BinNos;
    // With AllClients the user's clients and bins without any client qualify.
    bool AllClients = true;
    QString ClientID;
    TStocktakeItemFilter Item;
    int TransactionFilter = 0; // 0 all bins, 1 movements, 2 picking, 3 split and combine, 4 adjustments
    QDate From, To;
    bool NotCounted = false;
    int NotCountedTimes = 0;
    QDate NotCountedSince;
    bool ReadyOnly = false;
    QString Sort; // the grid's sort fields

    // No location, product or client filter narrows the search.
    bool Unnarrowed() const;
};

// The HU tab's filters.
struct TStocktakeHUFilter
{
    QString ClientID; // empty: any of the user's clients
    TStocktakeItemFilter Item;
    int HUID = 0;      // 0: any HU
    int Movements = 0; // 0 all HUs, 1 movements, 2 picking, 3 split and combine
    QDate FirstDay;
    bool OlderOnly = false; // "Older than 31 days": movements before FirstDay
    QString Sort;
};

// Building (a.BUILDINGID) and area (b.AREAID) conditions of the keys that are set.
void AddLocationConditions(QStringList &where, TSqlParams &params, const QString &buildingID, const QString &areaID);

// One selected row of a stocktake grid.
struct TStocktakeRow
{
    int BinID = 0, HUID = 0, STKID = 0, SSID = 0;
    bool Partial = false;
    QString BinNo, HUNo;
};

// The question after a row's refusal: name + ": " + message + continuation (". Continue
// ..."); a refusal in this system's own words ends in its full stop already.
QString RowRefusalQuestion(const QString &name, const QString &message, const QString &continuation);

// Runs work for each row in a transaction of its own on the query. A failure rolls that
// row back and, unless "Yes to All" was answered in this run, asks name + ": " + the
// message + continuation (Yes, No, Yes to All); No ends the run, and so does a step
// that gives false (a Stop between rows). Gives the rows done.
int RunStocktakeRows(TPgQuery &query, const QList<TStocktakeRow> &rows,
                     const std::function<QString(const TStocktakeRow &)> &name, const QString &continuation,
                     const std::function<void(const TStocktakeRow &)> &work, const std::function<bool()> &step = {});

// Stocktake sessions of bins and HUs: putting them into a stocktake, pairing a snapshot
// with the live stock and closing a session. Every call runs in the caller's
// transaction.
class TCStocktake
{
public:
    TCStocktake(TCore &core, TPgQuery &query);

    // The pairing of snapshot :SSID with the HUs in stocktake of bin :BINID, one row per
    // pair (S_ and L_ columns, DRIFT, DIFFERS); a live line pairs first with the counted
    // line of its own id, then one to one with the counted lines of its HU and item.
    static QString PairingSQL(bool onlyDifferences);
    static TStocktakeStatement Pairing(int ssID, int binID, bool onlyDifferences);

    static TStocktakeStatement BinSearch(const TStocktakeBinFilter &filter, const QStringList &userClientIDs);
    static TStocktakeStatement HUSearch(const TStocktakeHUFilter &filter, const QStringList &userClientIDs);
    // The HU id of the number; raises "HU 'x' does not exist." when there is none.
    int HUIDOfNo(const QString &huNo);

    // Puts the bin with all its HUs and lines into a new whole-bin session, after its
    // checks under lock; raises the refusal. Gives the new session.
    int AddBin(int binID, int methodID);
    // Puts one idle HU into a new session of the bin it is listed in.
    int AddHU(int huID, const QString &huNo, int binID, int methodID);

    // Locks the bin and refuses with ChangedMessage unless stkID is still its session and
    // the bin still in a stocktake (whole bin or partial). Gives whether it is partial.
    bool LockSession(int binID, int stkID);
    // Whether stkID is an open session of the bin (one of a count of single HUs).
    bool OpenPartialSession(int binID, int stkID);
    // The HUs in stocktake of the bin that the session holds.
    int HeldHUCount(int binID, int stkID);
    // Ends the session: with cancel its snapshots go; the HUs it holds and their lines
    // back to idle and available; the bin back to active without stocktake columns, or,
    // while other sessions of single HUs of the bin are open, at the newest of them.
    void CloseStocktakeSession(int binID, bool cancel, int stkID);
    // "Cancel stocktake" of a listed session: refused once the bin has left it.
    void CancelStocktake(int binID, int stkID);
    // Locks the session's bin first, as a release does, and refuses a session the bin
    // has left.
    void DeleteBinSnapshot(int ssID, int stkID);

private:
    TCore &FCore;
    TPgQuery &FQuery;
};
