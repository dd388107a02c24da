/*
 * Asks for a new PIN twice in masked fields and closes with Accepted only when
 * TUserService::CheckNewPin passes the pair. The caller then reads the result through Password().
 * The form settings are applied last in the constructor, once the widgets exist, and saved in
 * done().
 */
#include "core/users/ufrmResetPassword.h"

#include "core/grid/uFormSettings.h"
#include "core/users/uUsers.h"
#include "core/widgets/uScreenParts.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmResetPassword::TfrmResetPassword(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmResetPassword"));
    setWindowTitle(QStringLiteral("Reset password"));
    FPassword = new QLineEdit(this);
    FPassword->setObjectName(QStringLiteral("edtPassword"));
    FVerify = new QLineEdit(this);
    FVerify->setObjectName(QStringLiteral("edtPasswordVerify"));
    for (QLineEdit *edit : {FPassword, FVerify}) {
        // The limit holds for pasted text too: anything past the 20th character is cut.
        edit->setMaxLength(20);
        edit->setEchoMode(QLineEdit::Password);
        edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;")); // "*"
    }
    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("Enter the new password"), FPassword);
    fields->addRow(QStringLiteral("Verify the password"), FVerify);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    const QList<QPushButton *> okCancel =
        AddButtonRow(layout, this, {{"btnOK", QStringLiteral("OK"), true}, {"btnCancel", QStringLiteral("Cancel")}});
    // The buttons come back in the order they were listed, so index 0 is OK and 1 is Cancel.
    QPushButton *ok = okCancel[0];
    QPushButton *cancel = okCancel[1];

    connect(ok, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    ApplyFormSettings(this);
}

QString TfrmResetPassword::Password() const
{
    return FPassword->text().trimmed();
}

void TfrmResetPassword::btnOKClick()
{
    // When the check refuses, the dialog stays open with both entries as typed.
    if (TUserService::CheckNewPin(FPassword->text(), FVerify->text()))
        accept();
}

void TfrmResetPassword::done(int result)
{
    // Accepting, rejecting and closing the window all end in done(), so this one place covers
    // every way out.
    SaveFormSettings(this);
    QDialog::done(result);
}
