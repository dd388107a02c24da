#pragma once
#include "core/widgets/uModalForm.h"

#include <QDateTime>

#include <functional>

class QFileDialog;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTimer;
class TCSchemaUpgrade;
class TPgQuery;

// "Database Maintenance": the schema upgrade of the site database behind one button, and
// the once-off repair actions on the other tabs. The run itself is TCSchemaUpgrade.
class TfrmDatabaseMaintenance : public TModalForm
{
    Q_OBJECT
public:
    explicit TfrmDatabaseMaintenance(QWidget *owner = nullptr);
    ~TfrmDatabaseMaintenance() override;

    QTabWidget *pctrlMain() const { return FPages; }
    QPushButton *btnUpdateDatabase() const { return FUpdate; }
    QLabel *lblMessage() const { return FMessage; }
    QLabel *lblDuration() const { return FDuration; }
    QLabel *lblCounter() const { return FCounter; }
    QProgressBar *pgbMain() const { return FProgress; }
    QPlainTextEdit *mmMain() const { return FMemo; }
    QPlainTextEdit *mmSQLText() const { return FSQLText; }
    QTimer *timMain() const { return FTimer; }
    TPgQuery *qry1() const { return FQry1; }
    TPgQuery *qry2() const { return FQry2; }
    TPgQuery *qry3() const { return FQry3; }
    TPgQuery *qryRead() const { return FQryRead; }
    QFileDialog *dlgOpen() const { return FOpen; }

    // The start of the run under way; invalid when none is.
    const QDateTime &RunStart() const { return FRunStart; }
    bool Running() const { return FRunning; }
    void SetRunStart(const QDateTime &start) { FRunStart = start; }
    // Runs one repair action with the buttons disabled, so that a click while it lets
    // window messages through does not start another inside it; what it raises is shown.
    void RunAction(const std::function<void()> &action);
    // The pause after each commit of a run, in milliseconds.
    int CommitPauseMs = 100;
    // Called with each run's upgrade before it starts (tests put their own steps here).
    std::function<void(TCSchemaUpgrade &)> ConfigureUpgrade;

    void UpdateDatabase();
    void timMainTimer();
    void LogLine(const QString &text);
    void ShowStep(const QString &text);
    void CommitAndRestart(TPgQuery &query, bool restart);

protected:
    void FormShow() override;

private:
    void SetButtonsEnabled(bool enabled);

    QTabWidget *FPages = nullptr;
    QPushButton *FUpdate = nullptr;
    QLabel *FMessage = nullptr;
    QLabel *FDuration = nullptr;
    QLabel *FCounter = nullptr;
    QProgressBar *FProgress = nullptr;
    QPlainTextEdit *FMemo = nullptr;
    QPlainTextEdit *FSQLText = nullptr;
    QTimer *FTimer = nullptr;
    TPgQuery *FQry1 = nullptr;
    TPgQuery *FQry2 = nullptr;
    TPgQuery *FQry3 = nullptr;
    TPgQuery *FQryRead = nullptr;
    QFileDialog *FOpen = nullptr;
    QDateTime FRunStart;
    bool FRunning = false;
};
