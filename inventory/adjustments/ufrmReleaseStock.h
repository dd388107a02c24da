#pragma once
#include <QDialog>
#include <QStringList>

#include <functional>

class QPlainTextEdit;
class QPushButton;
class TPgQuery;

// Asks before releasing the held and QC-checked stock of the listed deliveries.
class TfrmReleaseStock : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmReleaseStock(QWidget *owner = nullptr);

    QPlainTextEdit *mmDeliveries() const { return FDeliveries; }
    QPushButton *btnOK() const { return FOK; }

    // How the dialog is run (tests press a button instead of waiting on the window).
    static inline std::function<int(TfrmReleaseStock &)> ExecHook;

private:
    QPlainTextEdit *FDeliveries = nullptr;
    QPushButton *FOK = nullptr;
};

// Shows the dialog with the list; on OK releases everything in one transaction on the
// query's connection. True on OK (whether or not anything was released), false on Cancel.
// A failure rolls the whole release back and is raised with the dialog's prefix.
bool ExecuteReleaseStockForm(const QStringList &deliveryIDs, TPgQuery &query);
