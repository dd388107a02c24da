#pragma once
#include <QDateTime>
#include <QDialog>

#include <functional>

class QFileDialog;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class TPgQuery;

// "Database queries": six built-in read-only checks whose results are written as lines
// into the memo, which can be saved to a file. The memo is never cleared: the lines of
// successive checks follow one another.
class TfrmDatabaseQueries : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmDatabaseQueries(QWidget *owner = nullptr);
    ~TfrmDatabaseQueries() override;

    QPushButton *btnMultiItemHUs() const { return FMultiItem; }
    QPushButton *btnDuplicateTransactions() const { return FDuplicates; }
    QPushButton *btnScanSessions() const { return FScanSessions; }
    QPushButton *btnOrderDUAnalysis() const { return FOrderDU; }
    QPushButton *btnOrderDUAnalysisSummary() const { return FOrderDUSummary; }
    QPushButton *btnDeliveryBackTrace() const { return FBackTrace; }
    QPushButton *btnStop() const { return FStop; }
    QPushButton *btnSaveToFile() const { return FSave; }
    QLabel *lblMessage() const { return FMessage; }
    QLabel *lblDuration() const { return FDuration; }
    QLabel *lblPosition() const { return FPosition; }
    QProgressBar *pgbMain() const { return FProgress; }
    QPlainTextEdit *mmMain() const { return FMemo; }
    QFileDialog *dlgSave() const { return FSaveDialog; }
    QTimer *timDuration() const { return FTimer; }

    const QDateTime &RunStart() const { return FRunStart; }
    bool Stopped() const { return FStopFlag; }
    // The clock of the duration display (tests set their own).
    std::function<QDateTime()> Now;
    // The file chosen to save to; empty when cancelled (the default shows dlgSave).
    std::function<QString()> ChooseFile;
    // Called with each result line after it was added (tests press Stop from here).
    std::function<void(const QString &)> LineAdded;

    void btnMultiItemHUsClick();
    void btnDuplicateTransactionsClick();
    void btnScanSessionsClick();
    void btnOrderDUAnalysisClick();
    void btnOrderDUAnalysisSummaryClick();
    void btnDeliveryBackTraceClick();
    void btnStopClick() { FStopFlag = true; }
    void btnSaveToFileClick();
    void timDurationTimer();

    void StartRun();
    void EndRun();
    void AddResultLine(const QString &text);
    void ShowStatus(const QString &text);

private:
    // Runs one check between StartRun and EndRun; a database error still ends the run.
    void Run(const std::function<void()> &check);
    void OrderDUAnalysis(bool summary);

    QPushButton *FMultiItem = nullptr;
    QPushButton *FDuplicates = nullptr;
    QPushButton *FScanSessions = nullptr;
    QPushButton *FOrderDU = nullptr;
    QPushButton *FOrderDUSummary = nullptr;
    QPushButton *FBackTrace = nullptr;
    QPushButton *FStop = nullptr;
    QPushButton *FSave = nullptr;
    QLabel *FMessage = nullptr;
    QLabel *FDuration = nullptr;
    QLabel *FPosition = nullptr;
    QProgressBar *FProgress = nullptr;
    QPlainTextEdit *FMemo = nullptr;
    QFileDialog *FSaveDialog = nullptr;
    QTimer *FTimer = nullptr;
    TPgQuery *FRead1 = nullptr;
    TPgQuery *FRead2 = nullptr;
    TPgQuery *FRead3 = nullptr;
    bool FStopFlag = false;
    QDateTime FRunStart;
    int FLastPosition = 0;
};
