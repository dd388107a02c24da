/*
 * Declares the dialog that edits each computer's despatch-note printing, with a grid of
 * workstations and one panel shared by adding and editing. The accessors hand out the widgets and
 * queries that the dialog creates itself, while the Click methods carry out the menu items and
 * buttons.
 */
#pragma once
#include <QDialog>

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;
class QWidget;
class TDBGrid;
class TPgQuery;

// "Workstation Settings": the despatch-note printer and polling interval of each
// computer, keyed by its computer name.
class TfrmWorkstationSettings : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmWorkstationSettings(QWidget *owner = nullptr);

    TDBGrid *grdWorkstations() const { return FGrid; }
    TPgQuery *qryWorkstations() const { return FQuery; }
    QMenu *ppWorkstations() const { return FPopup; }
    QWidget *pnlEdit() const { return FPanel; }
    QLineEdit *edtPCName() const { return FPCName; }
    QPushButton *btnCurrent() const { return FCurrent; }
    QComboBox *cmbPrinterName() const { return FPrinter; }
    QSpinBox *sePollInterval() const { return FInterval; }
    QCheckBox *chkEnabled() const { return FEnabled; }
    // miAdd, miAddCurrent, miEdit or miDelete.
    QAction *PopupItem(const QString &name) const;
    // "ADD" or "EDIT" after the panel was first opened, empty before; it keeps its value when the
    // panel closes.
    QString Mode() const { return FMode; }

    void ShowWorkstations();
    void ppWorkstationsPopup();
    void AddClick();
    void AddCurrentClick();
    void EditClick();
    void CurrentClick();
    void SaveClick();
    void CancelClick();
    void DeleteClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool HasRows() const;
    void StartAdd(const QString &pcName);
    void HidePanel();

    // True from the first show event on; guards the one-time loading.
    bool FShown = false;
    QString FMode;
    // The key of the row being edited; empty while adding.
    QString FEditPCName;
    TPgQuery *FQuery = nullptr;
    TPgQuery *FWork = nullptr;
    TDBGrid *FGrid = nullptr;
    QMenu *FPopup = nullptr;
    QWidget *FPanel = nullptr;
    QLineEdit *FPCName = nullptr;
    QPushButton *FCurrent = nullptr;
    QComboBox *FPrinter = nullptr;
    QSpinBox *FInterval = nullptr;
    // Not saved itself: it mirrors whether FInterval is other than 0.
    QCheckBox *FEnabled = nullptr;
};
