/*
 * Lists the customer references of one client and adds, edits or deletes them through an edit
 * panel. The client box leads: its change refills the customer box and reloads the list, so both
 * belong to the same client. FAdding, set by AddClick and EditClick, tells SaveClick whether to
 * make a new reference or change the one on FQuery's current row. Saving and deleting run on FWork
 * through TCCustomerReferences, and the list is read again afterwards.
 */
#include "setup/clients/ufrmCustomerReferences.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/uMainMenu.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"
#include "setup/clients/uCustomerReferences.h"

#include <QAction>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

TfrmCustomerReferences::TfrmCustomerReferences(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmCustomerReferences"));
    setWindowTitle(QStringLiteral("Customer references"));
    // A form that did not open gets no controls, and its pointers stay null.
    if (!Opened())
        return;
    auto *layout = new QVBoxLayout(this);
    AddTitleBanner(layout, this, QStringLiteral("Customer references"));
    auto *clientRow = new QHBoxLayout;
    clientRow->addWidget(new QLabel(QStringLiteral("Client"), this));
    FClient = new TJHComboBox(this);
    FClient->setObjectName(QStringLiteral("cmbClient"));
    clientRow->addWidget(FClient, 1);
    layout->addLayout(clientRow);

    auto *box = new QGroupBox(QStringLiteral("Customer reference(s)"), this);
    auto *boxLayout = new QVBoxLayout(box);
    const TDataGrid list = MakeDataGrid(this, &dmMain->dbMain(), "dtReferences", "grdReferences",
                                        {{"CUSTOMERNO", "Customer no", 110},
                                         {"CUSTOMERDESC", "Customer desc", 200},
                                         {"REFERENCE", "Reference", 200}});
    FQuery = list.Query;
    FGrid = list.Grid;
    boxLayout->addWidget(FGrid);
    layout->addWidget(box, 1);
    FWork = new TPgQuery(&dmMain->dbMain(), this);
    FWork->setObjectName(QStringLiteral("qryWork"));

    FPanel = new QWidget(this);
    FPanel->setObjectName(QStringLiteral("pnlEdit"));
    auto *form = new QFormLayout;
    FCustomer = new TJHComboBox(FPanel);
    FCustomer->setObjectName(QStringLiteral("cmbCustomer"));
    FReference = new QLineEdit(FPanel);
    FReference->setObjectName(QStringLiteral("edtReference"));
    FReference->setMaxLength(30);
    form->addRow(QStringLiteral("Customer"), FCustomer);
    form->addRow(QStringLiteral("Reference"), FReference);
    LayOutEditPanel(FPanel, form, this, [this] { SaveClick(); }, [this] { CancelClick(); });
    layout->addWidget(FPanel);

    FPopup = MakeGridPopup(FGrid, "ppReferences", this);
    AddListEditItems(
        FPopup, this, [this] { AddClick(); }, [this] { EditClick(); }, [this] { DeleteClick(); });
    connect(FGrid, &QAbstractItemView::doubleClicked, this, [this] { EditClick(); });
    // Connected in the constructor, before FormShow fills the client box, so a change made by that
    // filling is handled as well.
    connect(FClient, &TJHComboBox::changed, this, [this] { ClientChanged(); });
}

// Fills just the clients. Customers and references are loaded by ClientChanged, since they depend
// on the client.
void TfrmCustomerReferences::FormShow()
{
    TfrmBase::FormShow();
    ShowErrorsOf([this] { gCore->FillUserClients(FClient, false); });
    SetFormLoading(false);
}

void TfrmCustomerReferences::ClientChanged()
{
    ShowErrorsOf([this] {
        gCore->FillCustomersOfClient(FCustomer, FClient->currentText(), false);
        // No customer is preselected after the refill, so one has to be chosen on purpose.
        FCustomer->setCurrentIndex(-1);
        ShowReferences();
    });
}

void TfrmCustomerReferences::ShowReferences()
{
    // Without a client the query is closed, so that references of the client shown before do not
    // stay in the grid.
    if (FClient->ActualInt() <= 0) {
        FQuery->Close();
        return;
    }
    RefreshQuery(*FQuery, TCCustomerReferences::ListSQL(FClient->ActualInt()), 1);
}

// Disabling the grid keeps clicks from moving to another row, because SaveClick reads the id of an
// edited reference from FQuery's current row and not from a stored copy.
void TfrmCustomerReferences::ShowPanel()
{
    FPanel->show();
    FGrid->setEnabled(false);
    FCustomer->setFocus();
}

void TfrmCustomerReferences::HidePanel()
{
    FPanel->hide();
    FGrid->setEnabled(true);
}

void TfrmCustomerReferences::AddClick()
{
    // A reference is added for a customer of the selected client, so without a client the panel
    // does not open.
    if (FClient->ActualInt() <= 0)
        return;
    FAdding = true;
    FCustomer->setCurrentIndex(-1);
    FReference->clear();
    ShowPanel();
}

// Ignored while the list is closed, as it is without a client, or empty.
void TfrmCustomerReferences::EditClick()
{
    if (!FQuery->Active() || FQuery->IsEmpty())
        return;
    FAdding = false;
    // The row's customer is found in the box by its description. If the box does not have it,
    // findText gives -1 and no customer is selected.
    FCustomer->setCurrentIndex(FCustomer->findText(FQuery->FieldByName("CUSTOMERDESC").AsString()));
    FReference->setText(FQuery->FieldByName("REFERENCE").AsString());
    ShowPanel();
}

void TfrmCustomerReferences::SaveClick()
{
    try {
        // A new reference has id 0 and empty loaded rows, so adding never reads FQuery and also
        // works when the list has no rows. An edit sends the id and the loaded values of the
        // current row.
        const int id = FAdding ? 0 : FQuery->FieldByName("CUSTOMERREFID").AsInteger();
        // The customer and the text are passed on unchecked; whatever Save refuses arrives as an
        // exception.
        TCCustomerReferences(*gCore, *FWork)
            .Save(id, FCustomer->ActualInt(), FReference->text(),
                  FAdding ? TLoadedRows() : TLoadedRows::Current(*FQuery));
    } catch (const std::exception &e) {
        ShowException(e); // the panel stays open with the input
        return;
    }
    FCustomer->setCurrentIndex(-1);
    FReference->clear();
    HidePanel();
    // The reference is stored by now, so an error in reading the list is shown on its own and the
    // panel stays closed.
    ShowErrorsOf([this] { ShowReferences(); });
}

// The input is left in the hidden panel; the next add clears it and the next edit replaces it.
void TfrmCustomerReferences::CancelClick()
{
    HidePanel();
}

// The question names the reference text, but the row is deleted by its id. On any answer but Yes
// nothing is changed, and if the delete raises, the list is not read again.
void TfrmCustomerReferences::DeleteClick()
{
    ShowErrorsOf([this] {
        if (!FQuery->Active() || FQuery->IsEmpty())
            return;
        if (MessageDlg(QStringLiteral("Are you sure that you want to delete reference \"")
                           + FQuery->FieldByName("REFERENCE").AsString() + QStringLiteral("\"?"),
                       TMsgDlgType::mtConfirmation, TMsgDlgButtons::mbYesNo)
            != mrYes)
            return;
        TCCustomerReferences(*gCore, *FWork).Delete(FQuery->FieldByName("CUSTOMERREFID").AsInteger());
        ShowReferences();
    });
}
