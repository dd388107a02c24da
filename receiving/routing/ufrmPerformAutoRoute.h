#pragma once
#include <QDialog>
#include <QString>
#include <QStringList>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTimer;
class QToolButton;
class TCAutoRoute;
class TPgQuery;

// Routes the HUs of a delivery being accepted, inside the acceptance's open transaction,
// and lets the user choose to commit or roll back. The caller sets DeliveryID and
// AutoAllocate, shows the dialog modally, then commits when Committed is set (and
// allocates OrderLineIDs under TaskID for HUIDList when OrdersToAllocate is set).
class TfrmPerformAutoRoute : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmPerformAutoRoute(QWidget *parent = nullptr);
    ~TfrmPerformAutoRoute() override;

    // In.
    int DeliveryID = 0;
    bool AutoAllocate = false;
    // Out.
    bool Committed = false;
    bool OrdersToAllocate = false;
    int TaskID = 0;
    QStringList OrderLineIDs;
    QString HUIDList;

    // The run, started by the first tick of tmrRoute.
    void Run();
    // Whether the run ended without an error (Commit is enabled then).
    bool RunFinished() const { return FFinished; }

    static constexpr int kNarrowWidth = 458;
    static constexpr int kWideWidth = 851;

    // Closing while the run goes on stops it; the caller then rolls back.
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void appendLog(const QString &line);
    void fillGrid();
    void showCounters();
    void toggleLog();

    TPgQuery *FQuery = nullptr;
    std::unique_ptr<TCAutoRoute> FEngine;
    bool FFinished = false;
    bool FRunning = false;
    bool FStopRequested = false;

    QLineEdit *FDeliveryID;
    QLineEdit *FPONo;
    QCheckBox *FAutoAlloc;
    QLineEdit *FAutoRouteNo;
    QTableWidget *FGrid;
    QLabel *FEvaluated;
    QLabel *FNotRouted;
    QLabel *FFailRouted;
    QLabel *FSuccessRouted;
    QLabel *FDefaultRouted;
    QLabel *FFlowRouted;
    QPlainTextEdit *FLog;
    QProgressBar *FProgress;
    QPushButton *FCommit;
    QPushButton *FRollback;
    QToolButton *FViewLog;
    QTimer *FTimer;
};
