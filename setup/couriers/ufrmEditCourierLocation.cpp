/*
 * Builds and runs the dialog for one member of a courier's region. SetAddMode or SetEditMode first
 * stores the courier, region and member IDs and fills the edits. btnOKClick then checks the
 * required fields, packs the edits into a TCourierMemberInput and hands it to TCCourierRegions,
 * which works through the dialog's own query. The returned ID is kept for MemberID().
 */
#include "setup/couriers/ufrmEditCourierLocation.h"

#include "core/business/uCore.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "platform/db/pgquery.h"
#include "setup/couriers/uCourierRegions.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmEditCourierLocation::TfrmEditCourierLocation(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmEditCourierLocation"));
    setWindowTitle(QStringLiteral("Courier Location"));
    setModal(true);
    // dmMain is dereferenced here, so the main data module must exist before the dialog is made.
    FQuery = new TPgQuery(&dmMain->dbMain(), this);
    FQuery->setObjectName(QStringLiteral("qryWork"));
    FInfo = new QLabel(this);
    FInfo->setObjectName(QStringLiteral("lblInfo"));
    // The length limit holds for text set by code as well as typed text: QLineEdit cuts a longer
    // value in setText.
    const auto edit = [this](const char *name, int length) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setMaxLength(length);
        return e;
    };
    FName = edit("edtName", 60);
    FGroup = edit("edtGroup", 60);
    FPostalCode = edit("edtPostalCode", 20);
    FRateArea = edit("edtRateArea", 20);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Name"), FName);
    form->addRow(QStringLiteral("Group"), FGroup);
    form->addRow(QStringLiteral("Postal code"), FPostalCode);
    form->addRow(QStringLiteral("Rating area"), FRateArea);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FInfo);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // OK goes to btnOKClick and not straight to accept(), so a failed check can keep the dialog
    // open.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { btnOKClick(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TfrmEditCourierLocation::SetAddMode(int courierID, int regionID)
{
    FCourierID = courierID;
    FRegionID = regionID;
    // Member ID 0 marks a new member; btnOKClick passes it on to SaveMember as it is.
    FMemberID = 0;
    FInfo->setText(QStringLiteral("Add Location"));
    for (QLineEdit *e : {FName, FGroup, FPostalCode, FRateArea})
        e->clear();
}

void TfrmEditCourierLocation::SetEditMode(int courierID, int regionID, const TCourierMemberInput &member)
{
    FCourierID = courierID;
    FRegionID = regionID;
    FMemberID = member.MemberID;
    // Kept from the time the member was read and passed back unchanged in btnOKClick along with
    // the edited values.
    FLoaded = member.Loaded;
    FInfo->setText(QStringLiteral("Edit Location - ") + member.Name);
    FName->setText(member.Name);
    FGroup->setText(member.Group);
    FPostalCode->setText(member.PostalCode);
    FRateArea->setText(member.RateArea);
}

void TfrmEditCourierLocation::btnOKClick()
{
    // Trimming makes a name of blanks only count as empty.
    if (FName->text().trimmed().isEmpty()) {
        ShowInformation(QStringLiteral("Please enter a location name."));
        return;
    }
    if (FPostalCode->text().trimmed().isEmpty()) {
        ShowInformation(QStringLiteral("Please enter a postal code."));
        return;
    }
    ShowErrorsOf([this] {
        TCourierMemberInput input;
        input.MemberID = FMemberID;
        input.Loaded = FLoaded;
        input.Name = FName->text();
        input.Group = FGroup->text();
        input.PostalCode = FPostalCode->text();
        input.RateArea = FRateArea->text();
        // The order matters: if SaveMember throws, neither the ID nor the dialog's result changes,
        // and the input stays on screen.
        FMemberID = TCCourierRegions(*gCore, *FQuery).SaveMember(FCourierID, FRegionID, input);
        accept();
    });
}
