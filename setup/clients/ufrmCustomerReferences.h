/*
 * Declares the screen's surface: click handlers and refresh methods that other code can call
 * directly, and accessors that hand out the inner widgets and the query as plain pointers.
 * Ownership does not pass to the caller of an accessor.
 */
#pragma once
#include "core/widgets/ufrmBase.h"

class QLineEdit;
class QMenu;
class QWidget;
class TDBGrid;
class TJHComboBox;
class TPgQuery;

// "Customer references": the references of the chosen client's customers, with an
// edit panel.
class TfrmCustomerReferences : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmCustomerReferences(QWidget *owner = nullptr);

    TJHComboBox *cmbClient() const { return FClient; }
    TJHComboBox *cmbCustomer() const { return FCustomer; }
    QLineEdit *edtReference() const { return FReference; }
    TDBGrid *grdReferences() const { return FGrid; }
    TPgQuery *dtReferences() const { return FQuery; }
    QWidget *pnlEdit() const { return FPanel; }
    QMenu *ppReferences() const { return FPopup; }

    void ClientChanged();
    void ShowReferences();
    void AddClick();
    void EditClick();
    void DeleteClick();
    void SaveClick();
    void CancelClick();

protected:
    // Overrides the base form's show step, so the base version runs just when the override calls
    // it.
    void FormShow() override;

private:
    void ShowPanel();
    void HidePanel();

    bool FAdding = false;
    // Starts as null, like the pointers below, so an accessor returns null until its object has
    // been created and stored here.
    TJHComboBox *FClient = nullptr;
    TJHComboBox *FCustomer = nullptr;
    QLineEdit *FReference = nullptr;
    TPgQuery *FQuery = nullptr;
    TPgQuery *FWork = nullptr;
    TDBGrid *FGrid = nullptr;
    QWidget *FPanel = nullptr;
    QMenu *FPopup = nullptr;
};
