/*
 * Declares the archiving dialog, its widgets and the few values that live from one event to the
 * next. Accessors hand out the child widgets, and the handlers are public, so other code can set
 * the choices and start or stop a run without mouse clicks. FRunStart and FStopped link the
 * handlers: Start sets both, Stop raises the flag and the timer reads the start time.
 */
#pragma once
#include <QDateTime>
#include <QDialog>
#include <QList>

class QCheckBox;
class QCloseEvent;
class QDateEdit;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class TPgQuery;

// "Archive Data": deletes the history dated before a chosen day, kind by kind, with a
// time-stamped log. The work is TCArchiveData; the screen holds the choices, Stop and
// the log.
class TfrmArchiveData : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmArchiveData(QWidget *owner = nullptr);
    ~TfrmArchiveData() override;

    QDateEdit *dtpArchiveDate() const { return FDate; }
    QCheckBox *chkLogFiles() const { return FLogFiles; }
    QCheckBox *chkExportFiles() const { return FExportFiles; }
    QCheckBox *chkIntake() const { return FIntake; }
    QCheckBox *chkOrders() const { return FOrders; }
    QCheckBox *chkHUCount() const { return FHUCount; }
    QCheckBox *chkHUPalletMove() const { return FHUPalletMove; }
    QCheckBox *chkHUComSplitFlushCons() const { return FHUCombine; }
    QCheckBox *chkHUArchive() const { return FHUArchive; }
    QCheckBox *chkShipments() const { return FShipments; }
    QPushButton *btnStart() const { return FStart; }
    QPushButton *btnStop() const { return FStop; }
    QPlainTextEdit *mmMain() const { return FMemo; }
    QLabel *lblRecCount() const { return FRecCount; }
    QLabel *lblDuration() const { return FDuration; }
    QProgressBar *ProgressBar() const { return FProgress; }
    QTimer *timMain() const { return FTimer; }

    // Returns only when the run is over, or at once if it is refused or not confirmed.
    void btnStartClick();
    void btnStopClick();
    // Until a first run has set FRunStart it leaves the duration alone and refreshes only the
    // record count.
    void timMainTimer();
    // False (with the message) while a run is under way.
    bool FormCloseQuery();
    void LogMessage(const QString &text);

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void SetChoicesEnabled(bool enabled);

    QDateEdit *FDate = nullptr;
    QLabel *FDateLabel = nullptr;
    QLabel *FModules = nullptr;
    QCheckBox *FLogFiles = nullptr;
    QCheckBox *FExportFiles = nullptr;
    QCheckBox *FIntake = nullptr;
    QCheckBox *FOrders = nullptr;
    QCheckBox *FHUCount = nullptr;
    QCheckBox *FHUPalletMove = nullptr;
    QCheckBox *FHUCombine = nullptr;
    QCheckBox *FHUArchive = nullptr;
    QCheckBox *FShipments = nullptr;
    // The same boxes as the pointers above, for the loops that treat them alike.
    QList<QCheckBox *> FBoxes;
    QPushButton *FStart = nullptr;
    QPushButton *FStop = nullptr;
    QPlainTextEdit *FMemo = nullptr;
    QLabel *FRecCount = nullptr;
    QLabel *FDuration = nullptr;
    QProgressBar *FProgress = nullptr;
    QTimer *FTimer = nullptr;
    TPgQuery *FQry1 = nullptr;
    TPgQuery *FQry2 = nullptr;
    TPgQuery *FQryRead = nullptr;
    // Invalid until the first run.
    QDateTime FRunStart;
    // Raised by Stop during a run, read by the run through its Stopped callback and lowered again
    // at the next start.
    bool FStopped = false;
};
