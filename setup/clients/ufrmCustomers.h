/*
 * Declares a form with two queries in a master and detail relation. ShowCustomers loads the master
 * rows and ends by calling ShowAccounts, which reads its key from the current master row and can
 * also be called alone.
 */
#pragma once
#include "core/widgets/ufrmBase.h"

class QMenu;
class TDBGrid;
class TJHComboBox;
class TPgQuery;

// "Customers": the customers of the chosen client above, the current customer's
// accounts below.
class TfrmCustomers : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmCustomers(QWidget *owner = nullptr);
    // Detaches the scroll callback that the constructor put on the customer query.
    ~TfrmCustomers() override;

    TJHComboBox *cmbClients() const { return FClients; }
    TDBGrid *grdCustomers() const { return FCustomersGrid; }
    TPgQuery *dtCustomers() const { return FCustomers; }
    TDBGrid *grdAccounts() const { return FAccountsGrid; }
    TPgQuery *dtAccounts() const { return FAccounts; }
    QMenu *ppCustomers() const { return FCustomersPopup; }
    QMenu *ppAccounts() const { return FAccountsPopup; }

    void ShowCustomers();
    void ShowAccounts();
    // Enables the pop-up items by the rows and the user's rights.
    void UpdateMenus();
    void NewCustomerClick();
    void EditCustomerClick();
    void DeleteCustomerClick();
    void StorageLocationsClick();
    void NewAccountClick();
    void EditAccountClick();
    void DeleteAccountClick();

protected:
    void FormShow() override;

private:
    // Guards for the click handlers: fields of the current row may be read just when these return
    // true.
    bool HasCustomers() const;
    bool HasAccounts() const;

    QString FWord;
    TJHComboBox *FClients = nullptr;
    TPgQuery *FCustomers = nullptr;
    TPgQuery *FAccounts = nullptr;
    // Runs the deletes, so FCustomers and FAccounts keep their rows meanwhile.
    TPgQuery *FWork = nullptr;
    TDBGrid *FCustomersGrid = nullptr;
    TDBGrid *FAccountsGrid = nullptr;
    QMenu *FCustomersPopup = nullptr;
    QMenu *FAccountsPopup = nullptr;
};
