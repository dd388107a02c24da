/*
 * Exposes the storage locations dialog's grid, list query, edit panel and menu, and keeps the menu
 * and button actions public so that they can also be called directly.
 */
#pragma once
#include <QDialog>

class QLineEdit;
class QMenu;
class QWidget;
class TDBGrid;
class TJHComboBox;
class TPgQuery;

// "Storage locations": a customer's storage-location code per building.
class TfrmStorageLocations : public QDialog
{
    Q_OBJECT
public:
    TfrmStorageLocations(QWidget *owner, int customerID);

    TDBGrid *grdLocations() const { return FGrid; }
    TPgQuery *dtLocations() const { return FQuery; }
    QWidget *pnlEdit() const { return FPanel; }
    TJHComboBox *cmbBuilding() const { return FBuilding; }
    QLineEdit *edtSLOC() const { return FSLOC; }
    QMenu *ppLocations() const { return FPopup; }

    void ShowLocations();
    void UpdateMenu();
    void NewClick();
    void EditClick();
    void DeleteClick();
    void SaveClick();
    void CancelClick();

private:
    int FCustomerID = 0;
    // "ADD" or "EDIT", set when the panel opens; SaveClick treats anything but "ADD" as an edit.
    QString FEditMode;
    TPgQuery *FQuery = nullptr;
    TPgQuery *FWork = nullptr;
    TDBGrid *FGrid = nullptr;
    QWidget *FPanel = nullptr;
    TJHComboBox *FBuilding = nullptr;
    QLineEdit *FSLOC = nullptr;
    QMenu *FPopup = nullptr;
};
