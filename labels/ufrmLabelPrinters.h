/*
 * Declares the form that maintains label printers, with its click handlers public so that they can
 * be called directly as well as from the menu and buttons. The accessors hand out the form's own
 * widgets and query without passing ownership. Handlers share FEditMode and FLoaded: Add or Edit
 * sets both, and saving reads them.
 */
#pragma once
#include "core/db/uLoadedRows.h"
#include "core/widgets/ufrmBase.h"

#include <memory>

class QGroupBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;
class QWidget;
class TDataSource;
class TDBGrid;
class TPgQuery;

// "Label Printer Maintenance": the label printers with their queued jobs; add, edit and
// delete on a panel below the grid, and clearing a printer's queue.
class TfrmLabelPrinters : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmLabelPrinters(QWidget *owner = nullptr);
    ~TfrmLabelPrinters() override;

    TDBGrid *grdPrinters() const { return FGrid; }
    TPgQuery *qryPrinters() const { return FQuery; }
    QMenu *ppPrinters() const { return FPopup; }
    QWidget *pnlEdit() const { return FPanel; }
    QLineEdit *edtCode() const { return FCode; }
    QLineEdit *edtName() const { return FName; }
    QLineEdit *edtHost() const { return FHost; }
    QLineEdit *edtPort() const { return FPort; }
    QSpinBox *edtSpeed() const { return FSpeed; }
    QSpinBox *edtDensity() const { return FDensity; }
    const QString &EditMode() const { return FEditMode; }

    void ShowPrinters();
    void mnuNewClick();
    void mnuEditClick();
    void mnuDeleteClick();
    void mnuClearPrintQeueClick();
    void btnSaveClick();
    void btnCancelEditClick();

protected:
    void FormShow() override;

private:
    // Empty when the list is closed or has no rows.
    QString CurrentCode() const;

    // Feeds the grid; its current row is the printer the menu actions work on.
    TPgQuery *FQuery = nullptr;
    // Used for changes only, apart from the grid's query.
    TPgQuery *FWork = nullptr;
    TDataSource *FSource = nullptr;
    QGroupBox *FGroup = nullptr;
    TDBGrid *FGrid = nullptr;
    QMenu *FPopup = nullptr;
    QWidget *FPanel = nullptr;
    QLineEdit *FCode = nullptr;
    QLineEdit *FName = nullptr;
    QLineEdit *FHost = nullptr;
    QLineEdit *FPort = nullptr;
    QSpinBox *FSpeed = nullptr;
    QSpinBox *FDensity = nullptr;
    // "NEW" or "EDIT" once the panel has been opened. Closing the panel does not reset it, so it
    // does not tell whether an edit is in progress.
    QString FEditMode;
    // The row the panel was filled from.
    TLoadedRows FLoaded;
};
