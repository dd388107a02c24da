/*
 * Asks for the current password and the new one twice, and leaves the checks and the storing to
 * TUserService. A refusal keeps the dialog open and moves the focus to the field the service
 * names; success closes it with accept. Every way of closing passes through done, which saves the
 * form's settings.
 */
#include "core/users/ufrmChangePassword.h"

#include "core/grid/uFormSettings.h"
#include "core/shell/udmMain.h"
#include "core/users/uUsers.h"
#include "core/widgets/uScreenParts.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The service is built in the initializer list from dmMain's connection, so dmMain must exist
// before the dialog does.
TfrmChangePassword::TfrmChangePassword(QWidget *owner)
    : QDialog(owner), FService(std::make_unique<TUserService>(dmMain->dbMain()))
{
    setObjectName(QStringLiteral("frmChangePassword"));
    setWindowTitle(QStringLiteral("Change my password"));
    FCurrent = new QLineEdit(this);
    FCurrent->setObjectName(QStringLiteral("edtCurrentPassword"));
    FNew = new QLineEdit(this);
    FNew->setObjectName(QStringLiteral("edtNewPassword"));
    // Only the new password and its confirmation are limited to 20 characters; the current one is
    // not cut, so a longer one can still be entered.
    FNew->setMaxLength(20);
    FVerify = new QLineEdit(this);
    FVerify->setObjectName(QStringLiteral("edtVerifyPassword"));
    FVerify->setMaxLength(20);
    for (QLineEdit *edit : {FCurrent, FNew, FVerify}) {
        edit->setEchoMode(QLineEdit::Password);
        edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;")); // "*"
    }
    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("Current password"), FCurrent);
    fields->addRow(QStringLiteral("New password"), FNew);
    fields->addRow(QStringLiteral("Verify password"), FVerify);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    const QList<QPushButton *> okCancel =
        AddButtonRow(layout, this, {{"btnOK", QStringLiteral("OK"), true}, {"btnCancel", QStringLiteral("Cancel")}});
    QPushButton *ok = okCancel[0];
    QPushButton *cancel = okCancel[1];

    connect(ok, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    ApplyFormSettings(this);
}

TfrmChangePassword::~TfrmChangePassword() = default;

void TfrmChangePassword::btnOKClick()
{
    TPasswordField focus = TPasswordField::None;
    // The service shows the refusal itself, so only the focus is left to set here. None leaves it
    // where it is.
    if (FService->ChangeOwnPassword(FCurrent->text(), FNew->text(), FVerify->text(), &focus)) {
        accept();
        return;
    }
    switch (focus) {
    case TPasswordField::Current: FCurrent->setFocus(); break;
    case TPasswordField::New: FNew->setFocus(); break;
    case TPasswordField::Verify: FVerify->setFocus(); break;
    case TPasswordField::None: break;
    }
}

void TfrmChangePassword::done(int result)
{
    // accept and reject both end in done, so the settings are saved after Cancel too, and before
    // the base class hides the dialog.
    SaveFormSettings(this);
    QDialog::done(result);
}
