#pragma once
#include "core/widgets/uModalForm.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

#include <map>
#include <memory>

class QCheckBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QSplitter;
class QTableWidget;
class QTimer;
class QVBoxLayout;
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

    // The review and the end of the task.
    void btnCommitClick();
    void btnRollbackClick();
    void timRollbackTimer();
    void grdOrdersSelectCell(int row);
    void grdOrderDetailSelectCell(int row);
    void chkShowInventoryClick();
    void chkHideRolledBackOrdersClick();
    // The export's lines (the question already answered); btnExportGridClick asks, then
    // saves them where the save dialog says.
    QStringList ExportLines(bool withDetail);
    void btnExportGridClick();
    // The file the export is saved to; the save dialog unless a test puts its own.
    std::function<QString()> AskExportFile;
    int SecondsLeft() const { return FSecondsLeft; }

    // Whether the run got through and may be committed.
    bool RunSucceeded() const { return FSucceeded; }
    bool RunStarted() const { return FStarted; }
    bool LineInProgress() const { return FLineInProgress; }
    TCAllocationRun *Run() const { return FRun.get(); }
    TPgQuery *qryWork() const { return FWork; }

    QTableWidget *grdOrders() const { return FOrders; }
    QLabel *lblStep() const { return FStep; }
    QLabel *lblStepSubDetail() const { return FSubStep; }
    QLabel *lblTotal(const char *name) const;
    QLabel *lblSummary(const char *name) const;
    QPushButton *btnStop() const { return FStopButton; }
    QPushButton *btnExportGrid() const { return FExport; }
    QPushButton *btnCommit() const { return FCommit; }
    QPushButton *btnRollback() const { return FRollback; }
    QTimer *timStartup() const { return FStartup; }
    QTimer *timRollback() const { return FRollbackTimer; }
    QTableWidget *grdOrderDetail() const { return FDetail; }
    QTableWidget *grdInventory() const { return FInventory; }
    QCheckBox *chkShowInventory() const { return FShowInventory; }
    QCheckBox *chkHideRolledBackOrders() const { return FHideRolledBack; }
    QGroupBox *grpInventory() const { return FInventoryGroup; }
    QTimer *timDuration() const { return FDuration; }

    // The grid row of an order (-1 when not listed).
    int RowOfOrder(int orderID) const;

    // Grid columns.
    enum TColumn {
        colOrderID, colOrder, colPriority, colCreated, colDueDate, colDestination, colOrdered, colAllocated,
        colPickReady, colPacked, colFullHU, colFullQty, colFill, colVis, colOrderedValue, colAllocatedValue,
        colCount
    };

    // Detail grid columns.
    enum TDetailColumn {
        dcCustomer, dcItemAtt1, dcItemAtt2, dcStyle, dcStyleDesc, dcColour, dcSize, dcSKU, dcOrdered, dcAllocated,
        dcPickReady, dcPacked, dcFullHU, dcFullQty, dcFill, dcCustomerID, dcProductID, dcOrderedValue,
        dcAllocatedValue, dcCount
    };

protected:
    void FormShow() override;
    void FormClose() override;
    // The window does not close while the run is going: its transaction is in use.
    void closeEvent(QCloseEvent *event) override;

private:
    // The parts of the window, built in this order.
    QLabel *NewLabel(const char *name);
    QGroupBox *MakeSummary();
    QGroupBox *MakeOrderGrid();
    QHBoxLayout *MakeTotals();
    QVBoxLayout *MakeProgress();
    QSplitter *MakeDetailGrids();
    QHBoxLayout *MakeChecks();
    void MakeButtons(QVBoxLayout *layout);
    void MakeTimers();
    void Wire();

    void ShowSummary();
    void FillGrid();
    void ShowRow(int index);
    void ShowTotals();
    void EndOfRun();

    std::unique_ptr<TCAllocationRun> FRun;
    QTableWidget *FDetail = nullptr;
    QTableWidget *FInventory = nullptr;
    QGroupBox *FInventoryGroup = nullptr;
    QCheckBox *FShowInventory = nullptr;
    QCheckBox *FHideRolledBack = nullptr;
    QTimer *FRollbackTimer = nullptr;
    int FSecondsLeft = 120;
    int FSelectedRow = -1;
    bool FCommitFailed = false;
    TPgQuery *FWork = nullptr;
    QTableWidget *FOrders = nullptr;
    QLabel *FStep = nullptr;
    QLabel *FSubStep = nullptr;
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
    bool FRunning = false;
    bool FEnhanced = false;
};

// Shows the allocation engine for a reserved task, writing the task's TASKS row first
// when the caller has not.
void AllocateReservedTask(QWidget *owner, int taskID, const QString &huIDList, const QString &origin);
