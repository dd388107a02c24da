/*
 * Edits one user in two groups of fields and saves through TUserService. The caller sets the mode,
 * then shows the dialog; the first show fills the access levels and, in edit mode, the stored
 * values. OK gathers the fields into a TUserRecord, has CheckUser judge it and SaveUser write it,
 * and accepts only when both succeed. FManaged and FLoaded are not edited: they carry what was
 * read over to the save.
 */
#include "core/users/ufrmUser.h"

#include "core/business/uCore.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/grid/uFormSettings.h"
#include "core/shell/udmMain.h"
#include "core/users/uUsers.h"
#include "core/widgets/uEditHooks.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"

#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Makes a line edit owned by its parent. The length limit applies to text set by code as well as
// typed text, so a longer stored value is cut when it is loaded.
QLineEdit *MakeEdit(QWidget *parent, const char *name, int maxLength, bool masked = false)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setMaxLength(maxLength);
    if (masked) {
        edit->setEchoMode(QLineEdit::Password);
        edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;")); // "*"
    }
    return edit;
}

} // namespace

// dmMain is used without a test here, so it must exist before this editor is made.
TfrmUser::TfrmUser(QWidget *owner) : QDialog(owner), FService(std::make_unique<TUserService>(dmMain->dbMain()))
{
    setObjectName(QStringLiteral("frmUser"));
    setWindowTitle(QStringLiteral("User"));

    auto *grpRequired = new QGroupBox(QStringLiteral("Required"), this);
    grpRequired->setObjectName(QStringLiteral("grpRequired"));
    FUserNo = MakeEdit(grpRequired, "edtUserNo", 4);
    FName = MakeEdit(grpRequired, "edtName", 20);
    FSurname = MakeEdit(grpRequired, "edtSurname", 40);
    FPassword = MakeEdit(grpRequired, "edtPassword", 20, true);
    FConfirmPassword = MakeEdit(grpRequired, "edtConfirmPassword", 20, true);
    FAccessLevels = new TJHComboBox(grpRequired);
    FAccessLevels->setObjectName(QStringLiteral("cmbAccessLevels"));
    auto *required = new QFormLayout(grpRequired);
    required->addRow(QStringLiteral("User number"), FUserNo);
    required->addRow(QStringLiteral("Name"), FName);
    required->addRow(QStringLiteral("Surname"), FSurname);
    required->addRow(QStringLiteral("Pin Code"), FPassword);
    required->addRow(QStringLiteral("Confirm Pin Code"), FConfirmPassword);
    required->addRow(QStringLiteral("Access level"), FAccessLevels);

    auto *grpAdditional = new QGroupBox(QStringLiteral("Additional"), this);
    grpAdditional->setObjectName(QStringLiteral("grpAdditional"));
    FCompany = MakeEdit(grpAdditional, "edtCompany", 40);
    FJobFunction = MakeEdit(grpAdditional, "edtJobFunction", 30);
    FEmail = MakeEdit(grpAdditional, "edtEmail", 40);
    FNote = new QPlainTextEdit(grpAdditional);
    FNote->setObjectName(QStringLiteral("mmNote"));
    auto *additional = new QFormLayout(grpAdditional);
    additional->addRow(QStringLiteral("Company"), FCompany);
    additional->addRow(QStringLiteral("Job function"), FJobFunction);
    additional->addRow(QStringLiteral("Email"), FEmail);
    additional->addRow(QStringLiteral("Note"), FNote);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(grpRequired);
    layout->addWidget(grpAdditional);
    const QList<QPushButton *> okCancel =
        AddButtonRow(layout, this, {{"btnOK", QStringLiteral("OK"), true}, {"btnCancel", QStringLiteral("Cancel")}});
    FOK = okCancel[0];
    FCancel = okCancel[1];

    // User numbers are upper case.
    MakeUpperCaseEdit(FUserNo);
    // Lets eventFilter see this field lose focus, which is when the number is padded.
    FUserNo->installEventFilter(this);
    connect(FOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
    ApplyFormSettings(this);
}

TfrmUser::~TfrmUser() = default;

void TfrmUser::SetNewMode()
{
    FNewMode = true;
    // A new user has no UID yet; 0 stands for that until the save.
    FUID = 0;
}

void TfrmUser::SetEditMode(int uid)
{
    FNewMode = false;
    FUID = uid;
}

bool TfrmUser::eventFilter(QObject *watched, QEvent *event)
{
    // The number is padded first and the event is then passed on, so the field still does its own
    // focus handling.
    if (watched == FUserNo && event->type() == QEvent::FocusOut)
        edtUserNoExit();
    return QDialog::eventFilter(watched, event);
}

void TfrmUser::edtUserNoExit()
{
    // For example "7" becomes "0007".
    FUserNo->setText(TUserService::PadUserNo(FUserNo->text()));
}

void TfrmUser::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A dialog can be shown more than once, for instance after being hidden. Loading again would
    // overwrite what the user has typed, so only the first show loads. The flag is set before
    // FormShow, so a failed load is not repeated either.
    if (FShown)
        return;
    FShown = true;
    ShowErrorsOf([&] {
        FormShow();
    });
}

void TfrmUser::FormShow()
{
    // Nobody can give a level ranked above their own or holding rights they lack.
    FAccessLevels->Clear();
    // Each level's ID is stored as text beside its name; the lookup by ID below and ActualInt on
    // saving depend on it.
    for (const auto &[name, id] : FService->AssignableLevels(FNewMode ? 0 : FUID))
        FAccessLevels->AddItem(name, QString::number(id));
    // A single choice is made for the user, as the look-up lists do.
    FAccessLevels->setCurrentIndex(FAccessLevels->count() == 1 ? 0 : -1);
    if (FNewMode)
        return;
    TUserRecord user;
    // If the user cannot be read, the levels stay filled and the other fields blank.
    if (!FService->ReadUser(FUID, user))
        return;
    FUserNo->setText(user.UserNo);
    FName->setText(user.Name);
    FSurname->setText(user.Surname);
    FCompany->setText(user.Company);
    FJobFunction->setText(user.JobFunction);
    FEmail->setText(user.Email);
    FNote->setPlainText(user.Note);
    // Finds the level by its ID: with values "3" and "5", level 5 gives index 1. A level that is
    // not assignable gives -1, so nothing is selected.
    FAccessLevels->setCurrentIndex(FAccessLevels->ValueList().indexOf(QString::number(user.AccessLevelID)));
    // The record is local to this method, so these two are kept for btnOKClick.
    FManaged = user.Managed;
    FLoaded = user.Loaded;
    // For a managed user the names, company, job function, e-mail and note are locked. The user
    // number, PIN and access level stay open.
    if (FManaged) {
        for (QWidget *field : {static_cast<QWidget *>(FName), static_cast<QWidget *>(FSurname),
                               static_cast<QWidget *>(FCompany), static_cast<QWidget *>(FJobFunction),
                               static_cast<QWidget *>(FEmail), static_cast<QWidget *>(FNote)}) {
            field->setEnabled(false);
            field->setToolTip(QStringLiteral("Managed by Organization"));
        }
    }
}

void TfrmUser::btnOKClick()
{
    TUserRecord user;
    user.UID = FUID;
    user.UserNo = FUserNo->text();
    user.Name = FName->text();
    user.Surname = FSurname->text();
    user.Company = FCompany->text();
    user.JobFunction = FJobFunction->text();
    user.Email = FEmail->text();
    user.Note = FNote->toPlainText();
    // No selection is passed on as level 0, so CheckUser gets a definite value.
    user.AccessLevelID = FAccessLevels->currentIndex() < 0 ? 0 : FAccessLevels->ActualInt();
    user.Managed = FManaged;
    user.Loaded = FLoaded;

    QString message;
    // The PIN travels beside the record, not in it. The result names the field to correct, and
    // message holds the text to show for it.
    const TUserField field = TUserService::CheckUser(user, FPassword->text(), FConfirmPassword->text(), FNewMode, message);
    if (field != TUserField::None) {
        ShowInformation(message);
        switch (field) {
        case TUserField::UserNo: FUserNo->setFocus(); break;
        case TUserField::Name: FName->setFocus(); break;
        case TUserField::Surname: FSurname->setFocus(); break;
        case TUserField::PinConfirm:
            // Both entries are masked, so the user cannot see which one is wrong; clearing the
            // pair makes them type both again.
            FPassword->clear();
            FConfirmPassword->clear();
            FPassword->setFocus();
            break;
        case TUserField::Pin: FPassword->setFocus(); break;
        case TUserField::AccessLevel: FAccessLevels->setFocus(); break;
        case TUserField::None: break;
        }
        return;
    }
    // A refused save leaves the dialog open with the entries intact.
    if (!FService->SaveUser(user, FPassword->text(), FNewMode))
        return;
    // Copied back from the record before closing, so UID() and the number field agree with it when
    // the caller reads them after exec().
    FUID = user.UID;
    FUserNo->setText(user.UserNo);
    accept();
}

void TfrmUser::done(int result)
{
    // Runs for OK and Cancel alike, so the form settings are kept even when the user is not saved.
    SaveFormSettings(this);
    QDialog::done(result);
}
