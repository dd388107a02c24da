/*
 * Shows two linked grids and opens the dialogs that add, edit or delete their rows. Choosing a
 * client runs ShowCustomers, which reloads the upper grid and then the lower one; moving to
 * another customer row reloads just the accounts. The click handlers take their keys from the
 * current rows of these two queries, so the lower grid has to stay in step with the upper one.
 * Deletes go through TCCustomers on the separate FWork query. After an accepted add or edit, or a
 * delete, the affected grid is loaded again.
 */
#include "setup/clients/ufrmCustomers.h"

#include "core/business/uCore.h"
#include "core/business/uDictionary.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/grid/uFormSettings.h"
#include "core/shell/uMainMenu.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"
#include "setup/clients/uCustomers.h"
#include "setup/clients/ufrmEditAccount.h"
#include "setup/clients/ufrmEditCustomer.h"
#include "setup/clients/ufrmStorageLocations.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

namespace {

// Finds a menu entry by the object name it got from AddMenuItem. UpdateMenus dereferences the
// result at once, so an entry renamed in the constructor must be renamed there too.
QAction *item(QMenu *menu, const char *name)
{
    return menu->findChild<QAction *>(QLatin1String(name));
}

} // namespace

TfrmCustomers::TfrmCustomers(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmCustomers"));
    setWindowTitle(QStringLiteral("Customers"));
    // When Opened() is false the constructor stops here and the grids, queries and menus stay
    // null; the destructor allows for that.
    if (!Opened())
        return;
    // The dictionary's word for a customer goes into the delete question; it is empty when there
    // is no dictionary.
    FWord = gDictionary ? gDictionary->GetValue(QStringLiteral("CUSTOMER")) : QString();

    auto *layout = new QVBoxLayout(this);
    AddTitleBanner(layout, this, QStringLiteral("Customers"));
    auto *clientRow = new QHBoxLayout;
    clientRow->addWidget(new QLabel(QStringLiteral("Client"), this));
    FClients = new TJHComboBox(this);
    FClients->setObjectName(QStringLiteral("cmbClients"));
    FClients->setToolTip(QStringLiteral("Select the active client here"));
    clientRow->addWidget(FClients, 1);
    layout->addLayout(clientRow);

    // These are just the visible columns. EditCustomerClick also reads AUTOROUTEID, so
    // CustomersSQL has to deliver more fields than are listed here.
    const TDataGrid customers = MakeDataGrid(this, &dmMain->dbMain(), "dtCustomers", "grdCustomers",
                                             {{"CUSTOMERID", "ID", 50},
                                              {"CUSTOMERNO", "Number", 110},
                                              {"CUSTOMERDESC", "Description", 200},
                                              {"AUTOROUTENO", "Auto-Route", 100}});
    FCustomers = customers.Query;
    FCustomersGrid = customers.Grid;
    layout->addWidget(FCustomersGrid, 1);
    const TDataGrid accounts = MakeDataGrid(this, &dmMain->dbMain(), "dtAccounts", "grdAccounts",
                                            {{"ACCOUNTID", "ID", 50},
                                             {"ACCOUNTNO", "Number", 100},
                                             {"ACCOUNTDESC", "Description", 180},
                                             {"ACCOUNTTYPEDESC", "Type", 120},
                                             {"CLIENTREF", "Client reference", 120},
                                             {"BILLING_ADDRESS1", "Billing address 1", 120},
                                             {"BILLING_ADDRESS2", "Billing address 2", 120},
                                             {"BILLING_ADDRESS3", "Billing address 3", 120},
                                             {"BILLING_ADDRESS4", "Billing address 4", 120}});
    FAccounts = accounts.Query;
    FAccountsGrid = accounts.Grid;
    // Columns count from 0, so 5 to 8 are the four billing address lines. They are hidden from the
    // grid, but EditAccountClick reads the same fields from the query. A column inserted before
    // them shifts this start index.
    for (int i = 5; i < FAccountsGrid->ColumnCount(); ++i)
        FAccountsGrid->Columns(i).SetVisible(false);
    layout->addWidget(FAccountsGrid, 1);
    // A query of its own for the deletes, so they run without replacing the row sets behind the
    // two grids.
    FWork = new TPgQuery(&dmMain->dbMain(), this);
    FWork->setObjectName(QStringLiteral("qryWork"));

    FCustomersPopup = new QMenu(this);
    FCustomersPopup->setObjectName(QStringLiteral("ppCustomers"));
    connect(AddMenuItem(FCustomersPopup, "miNewCustomer", QStringLiteral("New")), &QAction::triggered, this,
            [this] { NewCustomerClick(); });
    connect(AddMenuItem(FCustomersPopup, "miEditCustomer", QStringLiteral("Edit")), &QAction::triggered, this,
            [this] { EditCustomerClick(); });
    connect(AddMenuItem(FCustomersPopup, "miDeleteCustomer", QStringLiteral("Delete")), &QAction::triggered, this,
            [this] { DeleteCustomerClick(); });
    connect(AddMenuItem(FCustomersPopup, "miStorageLocations", QStringLiteral("Storage locations")),
            &QAction::triggered, this, [this] { StorageLocationsClick(); });
    FAccountsPopup = new QMenu(this);
    FAccountsPopup->setObjectName(QStringLiteral("ppAccounts"));
    connect(AddMenuItem(FAccountsPopup, "miNewAccount", QStringLiteral("New")), &QAction::triggered, this,
            [this] { NewAccountClick(); });
    connect(AddMenuItem(FAccountsPopup, "miEditAccount", QStringLiteral("Edit")), &QAction::triggered, this,
            [this] { EditAccountClick(); });
    connect(AddMenuItem(FAccountsPopup, "miDeleteAccount", QStringLiteral("Delete")), &QAction::triggered, this,
            [this] { DeleteAccountClick(); });
    // The entries are enabled afresh each time a menu is about to open, so they match the rows and
    // the chosen client at that moment.
    for (QMenu *menu : {FCustomersPopup, FAccountsPopup})
        connect(menu, &QMenu::aboutToShow, this, [this] { UpdateMenus(); });
    FCustomersGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area reports this position relative to its viewport, so the viewport does the
    // mapping; mapping from the grid itself would shift the menu by the size of the headers.
    connect(FCustomersGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        FCustomersPopup->popup(FCustomersGrid->viewport()->mapToGlobal(at));
    });
    FAccountsGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FAccountsGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        FAccountsPopup->popup(FAccountsGrid->viewport()->mapToGlobal(at));
    });
    connect(FClients, &TJHComboBox::changed, this, [this] { ShowErrorsOf([this] { ShowCustomers(); }); });
    // Keeps the accounts in step with the current customer row. The callback holds this form's
    // pointer, which is why the destructor clears it.
    FCustomers->AfterScroll = [this](TPgQuery &) { ShowErrorsOf([this] { ShowAccounts(); }); };
}

// The query may still exist after this body has run. Without the reset, a late scroll would call
// ShowAccounts on a form that is already being torn down. The null check covers a constructor that
// stopped early.
TfrmCustomers::~TfrmCustomers()
{
    if (FCustomers)
        FCustomers->AfterScroll = nullptr;
}

void TfrmCustomers::FormShow()
{
    TfrmBase::FormShow();
    TranslateMenus(this);
    // The client list is filled before UpdateMenus, because the entry for a new customer depends
    // on the selected client.
    ShowErrorsOf([this] { gCore->FillUserClients(FClients, false); });
    UpdateMenus();
    SetFormLoading(false);
}

// The order of the tests matters: emptiness is asked of an open query alone. True means there is a
// current customer row whose fields the handlers can read.
bool TfrmCustomers::HasCustomers() const
{
    return FCustomers->Active() && !FCustomers->IsEmpty();
}

// The same test for the lower grid; the handlers that edit or delete an account rely on it before
// reading fields.
bool TfrmCustomers::HasAccounts() const
{
    return FAccounts->Active() && !FAccounts->IsEmpty();
}

void TfrmCustomers::ShowCustomers()
{
    const int clientID = FClients->ActualInt();
    // Without a real client both queries are closed, so no rows of the previous client stay on
    // view.
    if (clientID <= 0) {
        FCustomers->Close();
        FAccounts->Close();
        return;
    }
    RefreshQuery(*FCustomers, TCCustomers::CustomersSQL(clientID), 1);
    // Called directly as well as through AfterScroll: for a client without customers this is what
    // closes the accounts left over from the previous client.
    ShowAccounts();
}

// Loads the accounts by the CUSTOMERID of the current row: with the cursor on customer 42,
// AccountsSQL gets 42. With no customer row the query is closed instead, so accounts are never
// shown without their customer.
void TfrmCustomers::ShowAccounts()
{
    if (!HasCustomers()) {
        FAccounts->Close();
        return;
    }
    RefreshQuery(*FAccounts, TCCustomers::AccountsSQL(FCustomers->FieldByName("CUSTOMERID").AsInteger()), 2);
}

// Editing and deleting need both a row and the matching right. A new customer needs a chosen
// client but no row, since the list may still be empty; a new account needs a customer row to
// belong to, not an existing account. Storage locations depend on the customer row alone.
void TfrmCustomers::UpdateMenus()
{
    const bool customers = HasCustomers();
    const bool accounts = HasAccounts();
    item(FCustomersPopup, "miNewCustomer")
        ->setEnabled(FClients->ActualInt() > 0 && gCore->HasAction(QStringLiteral("Customers_New")));
    item(FCustomersPopup, "miEditCustomer")->setEnabled(customers && gCore->HasAction(QStringLiteral("Customers_Edit")));
    item(FCustomersPopup, "miDeleteCustomer")
        ->setEnabled(customers && gCore->HasAction(QStringLiteral("Customers_Delete")));
    item(FCustomersPopup, "miStorageLocations")->setEnabled(customers);
    item(FAccountsPopup, "miNewAccount")->setEnabled(customers && gCore->HasAction(QStringLiteral("Accounts_New")));
    item(FAccountsPopup, "miEditAccount")->setEnabled(accounts && gCore->HasAction(QStringLiteral("Accounts_Edit")));
    item(FAccountsPopup, "miDeleteAccount")
        ->setEnabled(accounts && gCore->HasAction(QStringLiteral("Accounts_Delete")));
}

void TfrmCustomers::NewCustomerClick()
{
    // Tested again here because the method is public and can be called without the menu that would
    // have been disabled.
    if (FClients->ActualInt() <= 0)
        return;
    TfrmEditCustomer editor(this);
    editor.SetAddMode(FClients->ActualInt());
    // An accepted dialog has already saved, so the list just needs reloading; after a cancel it is
    // left as it is.
    if (editor.exec() == QDialog::Accepted)
        ShowErrorsOf([this] { ShowCustomers(); });
}

void TfrmCustomers::EditCustomerClick()
{
    if (!HasCustomers())
        return;
    TfrmEditCustomer editor(this);
    // The current row is also handed over as TLoadedRows; the editor keeps it and passes it to the
    // save next to the new input.
    editor.SetEditMode(FCustomers->FieldByName("CUSTOMERID").AsInteger(),
                       FCustomers->FieldByName("CUSTOMERNO").AsString(),
                       FCustomers->FieldByName("CUSTOMERDESC").AsString(),
                       FCustomers->FieldByName("AUTOROUTEID").AsInteger(), TLoadedRows::Current(*FCustomers));
    if (editor.exec() == QDialog::Accepted)
        ShowErrorsOf([this] { ShowCustomers(); });
}

void TfrmCustomers::DeleteCustomerClick()
{
    ShowErrorsOf([this] {
        if (!HasCustomers())
            return;
        // With the word "customer" and the description "North depot" the question reads: Are you
        // sure you want to delete customer 'North depot'? Any answer but yes ends the lambda
        // before something is deleted.
        if (MessageDlg(QStringLiteral("Are you sure you want to delete ") + FWord + QStringLiteral(" '")
                           + FCustomers->FieldByName("CUSTOMERDESC").AsString() + QStringLiteral("'?"),
                       TMsgDlgType::mtConfirmation, TMsgDlgButtons::mbYesNo)
            != mrYes)
            return;
        // The key comes from the row that was current for the question. If the delete throws, the
        // reload below is skipped and the grid keeps its rows.
        TCCustomers(*gCore, *FWork).DeleteCustomer(FCustomers->FieldByName("CUSTOMERID").AsInteger());
        ShowCustomers();
    });
}

// The dialog gets the customer's key and its result is ignored; neither grid is reloaded
// afterwards.
void TfrmCustomers::StorageLocationsClick()
{
    if (!HasCustomers())
        return;
    TfrmStorageLocations dialog(this, FCustomers->FieldByName("CUSTOMERID").AsInteger());
    dialog.exec();
}

void TfrmCustomers::NewAccountClick()
{
    if (!HasCustomers())
        return;
    TfrmEditAccount editor(this);
    // The new account belongs to the current customer, so reloading the lower grid is enough
    // afterwards.
    editor.SetAddMode(FCustomers->FieldByName("CUSTOMERID").AsInteger());
    if (editor.exec() == QDialog::Accepted)
        ShowErrorsOf([this] { ShowAccounts(); });
}

void TfrmCustomers::EditAccountClick()
{
    // This one test covers both queries read below, because ShowAccounts closes the accounts when
    // there is no customer row.
    if (!HasAccounts())
        return;
    TfrmEditAccount editor(this);
    // The four address lines must be passed in this order, since the dialog puts the first into
    // edtAddress1 and the last into edtAddress4. ACCOUNTTYPEID is not a grid column, so
    // AccountsSQL must deliver it as well.
    editor.SetEditMode(
        FAccounts->FieldByName("ACCOUNTID").AsInteger(), FCustomers->FieldByName("CUSTOMERID").AsInteger(),
        FAccounts->FieldByName("ACCOUNTNO").AsString(), FAccounts->FieldByName("ACCOUNTDESC").AsString(),
        FAccounts->FieldByName("ACCOUNTTYPEID").AsInteger(),
        {FAccounts->FieldByName("BILLING_ADDRESS1").AsString(), FAccounts->FieldByName("BILLING_ADDRESS2").AsString(),
         FAccounts->FieldByName("BILLING_ADDRESS3").AsString(), FAccounts->FieldByName("BILLING_ADDRESS4").AsString()},
        FAccounts->FieldByName("CLIENTREF").AsString(), TLoadedRows::Current(*FAccounts));
    if (editor.exec() == QDialog::Accepted)
        ShowErrorsOf([this] { ShowAccounts(); });
}

void TfrmCustomers::DeleteAccountClick()
{
    // Works like DeleteCustomerClick, but reloads just the accounts, so the customer grid keeps
    // its current row.
    ShowErrorsOf([this] {
        if (!HasAccounts())
            return;
        if (MessageDlg(QStringLiteral("Are you sure you want to delete account '")
                           + FAccounts->FieldByName("ACCOUNTDESC").AsString() + QStringLiteral("'?"),
                       TMsgDlgType::mtConfirmation, TMsgDlgButtons::mbYesNo)
            != mrYes)
            return;
        TCCustomers(*gCore, *FWork).DeleteAccount(FAccounts->FieldByName("ACCOUNTID").AsInteger());
        ShowAccounts();
    });
}
