#pragma once
#include "core/widgets/uModalForm.h"

#include <QList>

#include <functional>

class QProgressBar;
class QPushButton;
class QTimer;
class QTreeWidget;
class TPgQuery;

// Creates picking or packing for the chosen orders one by one, each in its own
// transaction, showing each order's result; Cancel stops after the order in hand.
class TfrmCreatePicking : public TModalForm
{
    Q_OBJECT
public:
    explicit TfrmCreatePicking(QWidget *owner = nullptr);
    ~TfrmCreatePicking() override;

    // The orders, as ids; reach every statement as one array parameter.
    QList<int> OrderIDs;
    QString CreateMode = QStringLiteral("Picking"); // or "Packing"
    // The warning of a run that finds nothing left to work on (a list older than the stock).
    static QString NothingLeftText(const QString &mode);
    // Called as an order's turn starts (index in the list), after its row shows "Validating...".
    std::function<void(int index)> OnOrderStarted;

    QTreeWidget *lstOrders() const { return FOrders; }
    QPushButton *btnClose() const { return FClose; }
    QPushButton *btnCancel() const { return FCancel; }
    QPushButton *btnCopyToClipboard() const { return FCopy; }
    QTimer *timStartup() const { return FStartup; }

    // Lists the orders with allocated or pick-ready stock.
    void ListOrders();
    // The run (the start-up timer's handler).
    void timStartupTimer();
    void FitResults();
    void btnCancelClick();
    // The clipboard text of the orders that did not end "Done".
    QString FailedOrdersText() const;
    void btnCopyToClipboardClick();

protected:
    void FormShow() override;

private:
    TPgQuery *FWrite = nullptr;
    QTreeWidget *FOrders = nullptr;
    QProgressBar *FProgress = nullptr;
    QPushButton *FClose = nullptr, *FCancel = nullptr, *FCopy = nullptr;
    QTimer *FStartup = nullptr;
    bool FCancelled = false;
};
