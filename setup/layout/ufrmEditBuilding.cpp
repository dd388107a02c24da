/*
 * Runs the modal dialog for one building, either blank for a new one or filled from an existing
 * record. The constructor creates the controls and ends in the "ADD" state; a caller that wants to
 * edit calls Prepare again with "EDIT" and the record. Prepare copies the record into the edits
 * and keeps its ID and loaded rows aside. OK reverses that copy into a new record, validates it,
 * saves it and closes the dialog only on success.
 */
#include "setup/layout/ufrmEditBuilding.h"

#include "core/business/uCore.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uEditHooks.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLineEdit *MakeBuildingEdit(QWidget *owner, const QString &name, int maxLength)
{
    auto *edit = new QLineEdit(owner);
    edit->setObjectName(name);
    edit->setMaxLength(maxLength);
    return edit;
}

} // namespace

TfrmEditBuilding::TfrmEditBuilding(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmEditBuilding"));
    setModal(true);
    FQuery = new TPgQuery(&dmMain->dbMain(), this);
    FQuery->setObjectName(QStringLiteral("qryWork"));

    FNo = MakeBuildingEdit(this, QStringLiteral("edtBuildingNo"), 10);
    MakeUpperCaseEdit(FNo);
    FDesc = MakeBuildingEdit(this, QStringLiteral("edtBuildingDesc"), 50);
    // The index counts from 0 but the object names count from 1, so FAddress[0] is edtAddress1 and
    // FAddress[4] is edtAddress5.
    for (int i = 0; i < 5; ++i)
        FAddress[i] = MakeBuildingEdit(this, QStringLiteral("edtAddress%1").arg(i + 1), 30);
    FPostalCode = MakeBuildingEdit(this, QStringLiteral("edtPostalCode"), 30);
    FContact = MakeBuildingEdit(this, QStringLiteral("edtContact"), 30);
    FTelephone = MakeBuildingEdit(this, QStringLiteral("edtTelephone"), 30);
    FFax = MakeBuildingEdit(this, QStringLiteral("edtFax"), 30);
    FEmail = MakeBuildingEdit(this, QStringLiteral("edtEmail"), 40);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Number"), FNo);
    form->addRow(QStringLiteral("Description"), FDesc);
    for (int i = 0; i < 5; ++i)
        form->addRow(QStringLiteral("Address %1").arg(i + 1), FAddress[i]);
    form->addRow(QStringLiteral("Postal code"), FPostalCode);
    form->addRow(QStringLiteral("Contact"), FContact);
    form->addRow(QStringLiteral("Telephone"), FTelephone);
    form->addRow(QStringLiteral("Fax"), FFax);
    form->addRow(QStringLiteral("Email"), FEmail);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // The button box creates both buttons itself, so they are fetched by their standard role to be
    // named.
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { btnOKClick(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // This has to come last, because Prepare writes to all the edits created above. It also makes
    // a newly constructed dialog usable for adding without a further call.
    Prepare(QStringLiteral("ADD"));
}

void TfrmEditBuilding::Prepare(const QString &mode, const TBuildingRecord &building)
{
    // Any mode other than "EDIT" counts as adding.
    const bool editing = mode == QLatin1String("EDIT");
    setWindowTitle(editing ? QStringLiteral("Edit building") : QStringLiteral("Add building"));
    // When adding, a default record replaces whatever was passed, so the assignments below also
    // clear values left from an earlier Prepare on the same dialog.
    const TBuildingRecord values = editing ? building : TBuildingRecord{};
    FBuildingID = values.BuildingID;
    FLoaded = values.Loaded;
    FNo->setText(values.BuildingNo);
    FDesc->setText(values.BuildingDesc);
    for (int i = 0; i < 5; ++i)
        FAddress[i]->setText(values.Address[i]);
    FPostalCode->setText(values.PostalCode);
    FContact->setText(values.Contact);
    FTelephone->setText(values.Telephone);
    FFax->setText(values.Fax);
    FEmail->setText(values.Email);
}

void TfrmEditBuilding::btnOKClick()
{
    TBuildingRecord building;
    building.BuildingID = FBuildingID;
    // The ID and loaded rows have no control of their own. They must be carried over from Prepare,
    // or SaveBuilding would not receive them.
    building.Loaded = FLoaded;
    building.BuildingNo = FNo->text();
    building.BuildingDesc = FDesc->text();
    for (int i = 0; i < 5; ++i)
        building.Address[i] = FAddress[i]->text();
    building.PostalCode = FPostalCode->text();
    building.Contact = FContact->text();
    building.Telephone = FTelephone->text();
    building.Fax = FFax->text();
    building.Email = FEmail->text();
    // A non-empty result is the message to show. Returning here keeps the dialog open and leaves
    // the database untouched.
    if (const QString invalid = TCLayout::ValidateBuilding(building); !invalid.isEmpty()) {
        ShowInformation(invalid);
        return;
    }
    try {
        // The returned ID is stored before accept(), so BuildingID() is current when the caller
        // sees the dialog close. If the save throws, the old ID stays and the user can try again.
        FBuildingID = TCLayout(*gCore, *FQuery).SaveBuilding(building);
    } catch (const std::exception &e) {
        ShowException(e);
        return;
    }
    accept();
}
