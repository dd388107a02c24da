/*
 * A modal dialog that takes a department's code and description and saves them itself. The caller
 * picks the mode with SetAddMode or SetEditMode before exec; FOldCode and FLoaded carry that
 * choice to the save. OK validates, saves and only then accepts, so an accepted result means the
 * department was written.
 */
#include "setup/codes/ufrmEditDepartment.h"

#include "core/business/uCore.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uEditHooks.h"
#include "platform/db/pgquery.h"
#include "setup/codes/uDepartments.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmEditDepartment::TfrmEditDepartment(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmEditDepartment"));
    setModal(true);
    FQuery = new TPgQuery(&dmMain->dbMain(), this);
    FQuery->setObjectName(QStringLiteral("qryWork"));
    FCode = new QLineEdit(this);
    FCode->setObjectName(QStringLiteral("edtCode"));
    FCode->setMaxLength(10);
    MakeUpperCaseEdit(FCode);
    FDescription = new QLineEdit(this);
    FDescription->setObjectName(QStringLiteral("edtDescription"));
    FDescription->setMaxLength(50);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Code"), FCode);
    form->addRow(QStringLiteral("Description"), FDescription);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // OK leads to btnOKClick and not straight to accept, so the dialog can stay open when the
    // input is refused or the save fails.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { btnOKClick(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A dialog whose caller sets no mode adds a department.
    SetAddMode();
}

void TfrmEditDepartment::SetAddMode()
{
    FOldCode.clear();
    FLoaded = TLoadedRows();
    setWindowTitle(QStringLiteral("Add department"));
    FCode->clear();
    FDescription->clear();
}

void TfrmEditDepartment::SetEditMode(const QString &code, const QString &description, const TLoadedRows &loaded)
{
    // Kept apart from the edit field because the code itself can be changed: Save gets both the
    // old and the new one. Padding is dropped, so "AB   " becomes "AB".
    FOldCode = code.trimmed();
    FLoaded = loaded;
    setWindowTitle(QStringLiteral("Edit department"));
    FCode->setText(code);
    FDescription->setText(description);
}

void TfrmEditDepartment::btnOKClick()
{
    // Checked before the write, so refused input is told as information and never reaches Save.
    const QString invalid = TCDepartments::Validate(FCode->text(), FDescription->text());
    if (!invalid.isEmpty()) {
        ShowInformation(invalid);
        return;
    }
    try {
        TCDepartments(*gCore, *FQuery).Save(FOldCode, FCode->text(), FDescription->text(), FLoaded);
    } catch (const std::exception &e) {
        ShowException(e); // stays open with the input
        return;
    }
    accept();
}
