#pragma once
#include <QDate>
#include <QString>

#include <functional>

class TCore;
class TPgQuery;

// The kinds of history the archiving run deletes, in the order it deletes them.
struct TArchiveKinds
{
    bool LogFiles = false;
    bool ExportFiles = false;
    bool Intake = false;
    bool Orders = false;
    bool HUCount = false;
    bool HUPalletMove = false;
    bool HUCombineSplit = false;
    bool HUArchive = false;
};

// Deletes the history dated before the archive date, kind by kind, on the caller's
// connection (which must have no open transaction). Nothing is copied first. Each kind is
// its own transaction, except the orders, which commit one order at a time; Stopped is
// asked between rows.
class TCArchiveData
{
public:
    TCArchiveData(TCore &core, TPgQuery &query);

    // Step lines, which the screen stamps with the time.
    std::function<void(const QString &)> OnLogMessage;
    // Lines that stand as they are (the banners, the empty lines).
    std::function<void(const QString &)> OnMemoLine;
    std::function<void(int, int)> OnProgress;
    std::function<bool()> Stopped;
    // A failure that ends the run (default: the error box).
    std::function<void(const QString &)> OnFatalError;

    void Run(const QDate &archiveDate, const TArchiveKinds &kinds);

private:
    void DeleteLogFiles();
    void DeleteExportHeaders();
    void DeleteIntake();
    void DeleteClosedOrders();
    void DeleteHUCountTransactions();
    void DeleteHUMoveTransactions();
    void DeleteHUCombineSplitTransactions();
    void DeleteUnusedHUArchive();

    // One set-based delete of movements of the given types that carry no order line.
    void DeleteMovementsWithoutOrderLine(const QString &types, const QString &what);
    void DeleteOrder(int orderID, const QString &orderNo);
    bool UnitIsReferenced(int huID);

    void Log(const QString &text) const;
    void Memo(const QString &text) const;
    bool IsStopped() const;
    void SetMaximum(int maximum);
    void Step();

    TCore &FCore;
    TPgQuery &FQuery;
    QDateTime FArchiveDate;
    int FPosition = 0;
    int FMaximum = 0;
};
