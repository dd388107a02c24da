#pragma once
#include "core/widgets/uModalForm.h"

class QDateEdit;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TPgQuery;

// "Import Qor Orders": a Qor kit file imported once per kit as customer orders, all kits
// in one transaction. Closes with OK after a success, a stop, an empty file or a refused
// rerun; stays open after a missing file name or a failure.
class TfrmImportQorOrders : public TModalForm
{
    Q_OBJECT
public:
    explicit TfrmImportQorOrders(QWidget *owner = nullptr);

    void btnOpenClick();
    void btnImportClick();
    void btnStopClick() { FStopRequested = true; }

    QLineEdit *edtFilename() const { return FFilename; }
    QPushButton *btnOpen() const { return FOpen; }
    QSpinBox *spnKits() const { return FKits; }
    QDateEdit *dtDueDate() const { return FDueDate; }
    QPushButton *btnImport() const { return FImport; }
    QPushButton *btnStop() const { return FStop; }
    QPushButton *btnCancel() const { return FCancel; }

protected:
    // Not while an import runs: Stop ends it.
    void closeEvent(QCloseEvent *event) override;

private:
    void SetImporting(bool importing);

    TPgQuery *FQuery = nullptr;
    QLineEdit *FFilename = nullptr;
    QPushButton *FOpen = nullptr;
    QSpinBox *FKits = nullptr;
    QDateEdit *FDueDate = nullptr;
    QPushButton *FImport = nullptr;
    QPushButton *FStop = nullptr;
    QPushButton *FCancel = nullptr;
    bool FStopRequested = false;
    bool FImporting = false;
};
