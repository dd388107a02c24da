/*
 * Adds or edits one customer in a modal dialog and saves through TCCustomers. The caller chooses
 * the mode with SetAddMode or SetEditMode before exec(); both fill the auto-route list afresh. For
 * the save, a customer ID of 0 stands for a new customer, while FEditMode just reports the mode to
 * callers. OK validates and then saves, and the dialog is accepted after both have succeeded.
 */
#include "setup/clients/ufrmEditCustomer.h"

#include "core/business/uCore.h"
#include "core/business/uDictionary.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uEditHooks.h"
#include "platform/db/pgquery.h"
#include "setup/clients/uCustomers.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmEditCustomer::TfrmEditCustomer(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmEditCustomer"));
    setModal(true);
    FQuery = new TPgQuery(&dmMain->dbMain(), this);
    FQuery->setObjectName(QStringLiteral("qryWork"));
    FWord = gDictionary ? gDictionary->GetValue(QStringLiteral("CUSTOMER")) : QString();

    FNo = new QLineEdit(this);
    FNo->setObjectName(QStringLiteral("edtNo"));
    FNo->setMaxLength(20);
    MakeUpperCaseEdit(FNo);
    FDescription = new QLineEdit(this);
    FDescription->setObjectName(QStringLiteral("edtDescription"));
    FDescription->setMaxLength(50);
    FAutoRoute = new TJHComboBox(this);
    FAutoRoute->setObjectName(QStringLiteral("cmbAutoRoute"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Customer #"), FNo);
    form->addRow(QStringLiteral("Description"), FDescription);
    form->addRow(QStringLiteral("Auto-Route"), FAutoRoute);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { btnOKClick(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Selects the entry with the value 0 as the starting point; SetEditMode may move the selection
// afterwards. Without the right to choose a route the box is disabled but keeps its selection,
// which btnOKClick still reads.
void TfrmEditCustomer::FillAutoRoutes()
{
    ShowErrorsOf([this] { gCore->FillAutoRoutes(FAutoRoute, false, true); });
    FAutoRoute->setCurrentIndex(FAutoRoute->ValueList().indexOf(QStringLiteral("0")));
    FAutoRoute->setEnabled(gCore->HasAction(QStringLiteral("autoroute_customer_select")));
}

void TfrmEditCustomer::SetAddMode(int clientID)
{
    FEditMode = QStringLiteral("ADD");
    FClientID = clientID;
    FCustomerID = 0;
    setWindowTitle(QStringLiteral("Add ") + FWord);
    FNo->clear();
    FDescription->clear();
    FillAutoRoutes();
}

void TfrmEditCustomer::SetEditMode(int customerID, const QString &no, const QString &description, int autoRouteID,
                                   const TLoadedRows &loaded)
{
    FEditMode = QStringLiteral("EDIT");
    FCustomerID = customerID;
    FLoaded = loaded;
    setWindowTitle(QStringLiteral("Edit ") + FWord);
    FNo->setText(no);
    FDescription->setText(description);
    // The fill resets the selection to the entry 0, so the customer's own route has to be selected
    // after it.
    FillAutoRoutes();
    // Zero and negative IDs count as no route: 7 looks for "7", while 0 or -1 looks for "0".
    const int at = FAutoRoute->ValueList().indexOf(QString::number(autoRouteID > 0 ? autoRouteID : 0));
    // A route missing from the list leaves the selection made by FillAutoRoutes instead of
    // clearing the box.
    if (at >= 0)
        FAutoRoute->setCurrentIndex(at);
}

void TfrmEditCustomer::btnOKClick()
{
    TCustomerInput input;
    input.CustomerID = FCustomerID;
    input.Loaded = FLoaded;
    input.ClientID = FClientID;
    input.No = FNo->text();
    input.Description = FDescription->text();
    input.AutoRouteID = FAutoRoute->ActualInt();
    // The site's word for a customer is passed along for the check; a non-empty result is shown
    // and the dialog stays open.
    const QString invalid = TCCustomers::ValidateCustomer(input, FWord);
    if (!invalid.isEmpty()) {
        ShowInformation(invalid);
        return;
    }
    try {
        // The returned ID replaces the old one; if the save throws, the assignment and accept()
        // are both skipped.
        FCustomerID = TCCustomers(*gCore, *FQuery).SaveCustomer(input);
    } catch (const std::exception &e) {
        ShowException(e); // stays open with the input
        return;
    }
    accept();
}
