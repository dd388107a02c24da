#pragma once
#include "core/widgets/uModalForm.h"

#include <QDateTime>
#include <QString>

#include <map>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTimer;
class TCAllocationRun;
class TPgQuery;
struct TAllocationOrderRow;

// The allocation engine: runs one reserved task by the allocation type in use, shows
// each order's result as it goes and keeps the run's transaction open for the review.
class TfrmAllocateOrders : public TModalForm
{
    Q_OBJECT
public:
    explicit TfrmAllocateOrders(QWidget *owner = nullptr);
    ~TfrmAllocateOrders() override;

    int TaskID = 0;
    QString HUIDList; // the delivery's units when receiving allocates

    // The start-up checks and the run (the start-up timer calls it once).
    void timStartupTimer();
    void timDurationTimer();
    void btnStopClick();
    void grdOrdersHeaderClick(int column);

    // Whether the run got through and may be committed.
    bool RunSucceeded() const { return FSucceeded; }
    bool RunStarted() const { return FStarted; }
    bool LineInProgress() const { return FLineInProgress; }
    TCAllocationRun *Run() const { return FRun.get(); }
    TPgQuery *qryWork() const { return FWork; }

    QTableWidget *grdOrders() const { return FOrders; }
    QLabel *lblStep() const { return FStep; }
    QLabel *lblTotal(const char *name) const;
    QLabel *lblSummary(const char *name) const;
    QPushButton *btnStop() const { return FStopButton; }
    QPushButton *btnExportGrid() const { return FExport; }
    QPushButton *btnCommit() const { return FCommit; }
    QPushButton *btnRollback() const { return FRollback; }
    QTimer *timStartup() const { return FStartup; }
    QTimer *timDuration() const { return FDuration; }

    // The grid row of an order (-1 when not listed).
    int RowOfOrder(int orderID) const;

    // Grid columns.
    enum TColumn {
        colOrderID, colOrder, colPriority, colCreated, colDueDate, colDestination, colOrdered, colAllocated,
        colPickReady, colPacked, colFullHU, colFullQty, colFill, colVis, colOrderedValue, colAllocatedValue,
        colCount
    };

protected:
    void FormShow() override;

private:
    void ShowSummary();
    void FillGrid();
    void ShowRow(int index);
    void ShowTotals();
    void EndOfRun();

    std::unique_ptr<TCAllocationRun> FRun;
    TPgQuery *FWork = nullptr;
    QTableWidget *FOrders = nullptr;
    QLabel *FStep = nullptr;
    QProgressBar *FProgress = nullptr;
    QPushButton *FStopButton = nullptr;
    QPushButton *FExport = nullptr;
    QPushButton *FCommit = nullptr;
    QPushButton *FRollback = nullptr;
    QTimer *FStartup = nullptr;
    QTimer *FDuration = nullptr;
    std::map<QString, QLabel *> FLabels;
    QDateTime FStartTime;
    bool FStopped = false;
    bool FStarted = false;
    bool FSucceeded = false;
    bool FLineInProgress = false;
};

// Shows the allocation engine for a reserved task, writing the task's TASKS row first
// when the caller has not.
void AllocateReservedTask(QWidget *owner, int taskID, const QString &huIDList, const QString &origin);
