/*
 * Collects the data of one account in a modal dialog and saves it through TCCustomers. The caller
 * picks the mode with SetAddMode or SetEditMode before exec(); the mode is carried by FAccountID,
 * which is 0 for a new account. The edits live in FFields under their object names, and the same
 * names are used to fill and to read them. OK validates, then saves, and closes the dialog just
 * when both succeed.
 */
#include "setup/clients/ufrmEditAccount.h"

#include "core/business/uCore.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "platform/db/pgquery.h"
#include "setup/clients/uCustomers.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmEditAccount::TfrmEditAccount(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmEditAccount"));
    setModal(true);
    FQuery = new TPgQuery(&dmMain->dbMain(), this);
    FQuery->setObjectName(QStringLiteral("qryWork"));
    FType = new TJHComboBox(this);
    FType->setObjectName(QStringLiteral("cmbType"));

    auto *form = new QFormLayout;
    // The name becomes both the object name and the key in FFields. SetEditMode and btnOKClick
    // look edits up by that key and use the result directly, so names must match letter for
    // letter.
    auto addField = [&](const char *name, const QString &caption, int maxLength) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        edit->setMaxLength(maxLength);
        form->addRow(caption, edit);
        FFields.insert(QLatin1String(name), edit);
    };
    addField("edtNo", QStringLiteral("Account #"), 20);
    addField("edtDescription", QStringLiteral("Description"), 50);
    form->addRow(QStringLiteral("Type"), FType);
    // For i = 3 this adds edtAddress3 with the caption "Billing address 3". The temporary byte
    // array lives until the call returns, which is long enough because addField makes its own
    // strings from the pointer.
    for (int i = 1; i <= 4; ++i)
        addField(QStringLiteral("edtAddress%1").arg(i).toLatin1().constData(),
                 QStringLiteral("Billing address %1").arg(i), 50);
    addField("edtReference", QStringLiteral("Reference"), 30);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // OK goes to btnOKClick rather than to accept(), so invalid input or a failed save can keep
    // the dialog open.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { btnOKClick(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TfrmEditAccount::SetAddMode(int customerID)
{
    FAccountID = 0;
    FCustomerID = customerID;
    setWindowTitle(QStringLiteral("Add account"));
    for (QLineEdit *edit : std::as_const(FFields))
        edit->clear();
    ShowErrorsOf([this] { gCore->FillAccountTypes(FType, false); });
    // No type is preselected for a new account; this has to follow the fill to have the last word.
    FType->setCurrentIndex(-1);
}

void TfrmEditAccount::SetEditMode(int accountID, int customerID, const QString &no, const QString &description,
                                  int accountTypeID, const QStringList &billingAddress, const QString &clientRef,
                                  const TLoadedRows &loaded)
{
    // Must come first: it empties the edits, sets the account ID to 0 and refills the types, which
    // would undo the values set below.
    SetAddMode(customerID);
    FLoaded = loaded;
    FAccountID = accountID;
    setWindowTitle(QStringLiteral("Edit account"));
    FFields.value(QStringLiteral("edtNo"))->setText(no);
    FFields.value(QStringLiteral("edtDescription"))->setText(description);
    // Stops at four lines or at the end of the list. A list of two fills edtAddress1 and
    // edtAddress2 and leaves the others empty.
    for (int i = 0; i < 4 && i < billingAddress.size(); ++i)
        FFields.value(QStringLiteral("edtAddress%1").arg(i + 1))->setText(billingAddress[i]);
    FFields.value(QStringLiteral("edtReference"))->setText(clientRef);
    // An ID that is not in the list gives index -1, so no type is selected.
    FType->setCurrentIndex(FType->ValueList().indexOf(QString::number(accountTypeID)));
}

void TfrmEditAccount::btnOKClick()
{
    auto text = [this](const QString &name) { return FFields.value(name)->text(); };
    TAccountInput input;
    input.AccountID = FAccountID;
    input.Loaded = FLoaded;
    input.CustomerID = FCustomerID;
    input.No = text(QStringLiteral("edtNo"));
    input.Description = text(QStringLiteral("edtDescription"));
    input.TypeText = FType->currentText();
    input.AccountTypeID = FType->ActualInt();
    input.Address1 = text(QStringLiteral("edtAddress1"));
    input.Address2 = text(QStringLiteral("edtAddress2"));
    input.Address3 = text(QStringLiteral("edtAddress3"));
    input.Address4 = text(QStringLiteral("edtAddress4"));
    input.ClientRef = text(QStringLiteral("edtReference"));
    // A non-empty result is the message for the user; nothing has been written at this point.
    const QString invalid = TCCustomers::ValidateAccount(input);
    if (!invalid.isEmpty()) {
        ShowInformation(invalid);
        return;
    }
    try {
        FAccountID = TCCustomers(*gCore, *FQuery).SaveAccount(input);
    } catch (const std::exception &e) {
        ShowException(e); // stays open with the input
        return;
    }
    accept();
}
