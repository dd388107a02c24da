/*
 * Lets the user add or edit one courier in a modal dialog, with the same fields for both.
 * FCourierID tells the modes apart: 0 means a new courier. The constructor ends in add mode, and
 * SetEditMode resets to that state before it puts in the courier's values. The rows loaded at the
 * start are kept beside the fields and go back with them on OK. TCCouriers checks and saves the
 * input, and the dialog closes as accepted only when both steps succeed.
 */
#include "setup/couriers/ufrmEditCourier.h"

#include "core/business/uCore.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uCheckListBox.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "setup/couriers/uCouriers.h"
#include "setup/couriers/ufrmSovrelSetup.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TfrmEditCourier::TfrmEditCourier(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmEditCourier"));
    setWindowTitle(QStringLiteral("Courier"));
    setModal(true);
    FQuery = new TPgQuery(&dmMain->dbMain(), this);
    FQuery->setObjectName(QStringLiteral("qryWork"));

    FInfo = new QLabel(this);
    FInfo->setObjectName(QStringLiteral("lblInfo"));
    FName = new QLineEdit(this);
    FName->setObjectName(QStringLiteral("edtName"));
    // The limit also applies to text set by code: a 12-character name passed to SetEditMode shows
    // as its first 10 characters, and OK reads those 10.
    FName->setMaxLength(10);
    FDescription = new QLineEdit(this);
    FDescription->setObjectName(QStringLiteral("edtDescription"));
    FDescription->setMaxLength(30);
    FBin = new QLineEdit(this);
    FBin->setObjectName(QStringLiteral("edtBin"));
    FURI = new QLineEdit(this);
    FURI->setObjectName(QStringLiteral("edtURI"));
    FURI->setMaxLength(100);
    FPLCIndex = new QSpinBox(this);
    FPLCIndex->setObjectName(QStringLiteral("sePLCIndex"));
    // setValue clamps to this range, so a PLC index of -1 would show as 0.
    FPLCIndex->setRange(0, 999999);
    FRequiredHub = new QCheckBox(QStringLiteral("Order destination HUB required on DU confirm"), this);
    FRequiredHub->setObjectName(QStringLiteral("chkRequiredHub"));
    FCreateTrackingNo = new QCheckBox(QStringLiteral("Create tracking number on DU confirm"), this);
    FCreateTrackingNo->setObjectName(QStringLiteral("chkCreateTrackingNo"));
    FTemplates = new TCheckListBox(this);
    FTemplates->setObjectName(QStringLiteral("clbTemplates"));
    FSovrel = new QPushButton(QStringLiteral("Sovrel Setup"), this);
    FSovrel->setObjectName(QStringLiteral("btnSovrelSetup"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Name"), FName);
    form->addRow(QStringLiteral("Description"), FDescription);
    form->addRow(QStringLiteral("Bin"), FBin);
    form->addRow(QStringLiteral("URI"), FURI);
    form->addRow(QStringLiteral("PLC index"), FPLCIndex);
    form->addRow(FRequiredHub);
    form->addRow(FCreateTrackingNo);
    form->addRow(QStringLiteral("Despatch label templates"), FTemplates);
    form->addRow(FSovrel);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FInfo);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // Escape presses Cancel (QDialog's own handling); OK saves and stays open on failure.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { btnOKClick(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(FSovrel, &QPushButton::clicked, this, [this] { btnSovrelSetupClick(); });
    // Must stay last, because it writes to the fields and fills the template list created above.
    SetAddMode();
}

// Rebuilds the list and then unticks each row, so the starting state doesn't depend on how the
// fill leaves the ticks.
void TfrmEditCourier::FillTemplates()
{
    FTemplates->Clear();
    ShowErrorsOf([this] { gCore->FillLabelTemplateChecks(FTemplates, QStringLiteral("DESPATCH")); });
    for (int i = 0; i < FTemplates->Count(); ++i)
        FTemplates->SetChecked(i, false);
}

void TfrmEditCourier::SetAddMode()
{
    FCourierID = 0;
    // Both sets of loaded rows are dropped together with the id, so a new courier is never saved
    // with rows read for an earlier one.
    FLoaded = FLoadedTemplates = TLoadedRows();
    FillTemplates();
    FName->clear();
    FDescription->clear();
    FBin->clear();
    FURI->clear();
    FPLCIndex->setValue(0);
    FRequiredHub->setChecked(false);
    FCreateTrackingNo->setChecked(false);
    FInfo->setText(QStringLiteral("Add Courier"));
}

void TfrmEditCourier::SetEditMode(int courierID, const QString &name, const QString &description, const QString &binNo,
                                  const QString &uri, int plcIndex, bool requiredHub, bool createTrackingNo,
                                  const TLoadedRows &loaded)
{
    // Has to come first: it resets the id, the loaded rows and all fields, and would wipe the
    // values set below. It also refills the template list that the tick loop walks.
    SetAddMode();
    FCourierID = courierID;
    FLoaded = loaded;
    FInfo->setText(QStringLiteral("Edit Courier - ") + name);
    FName->setText(name);
    FDescription->setText(description);
    FBin->setText(binNo);
    FURI->setText(uri);
    FPLCIndex->setValue(plcIndex);
    FRequiredHub->setChecked(requiredHub);
    FCreateTrackingNo->setChecked(createTrackingNo);
    ShowErrorsOf([&] {
        // One call returns the courier's template ids and fills FLoadedTemplates for the later
        // save. Rows are matched by the id they carry, not by text or position: with ids 3 and 7,
        // the rows holding 3 and 7 are ticked and the others unticked.
        const QList<int> ids = TCCouriers(*gCore, *FQuery).TemplateIDs(courierID, &FLoadedTemplates);
        for (int i = 0; i < FTemplates->Count(); ++i)
            FTemplates->SetChecked(i, ids.contains(FTemplates->Object(i).toInt()));
    });
}

void TfrmEditCourier::btnOKClick()
{
    TCourierInput input;
    input.CourierID = FCourierID;
    input.Loaded = FLoaded;
    input.LoadedTemplates = FLoadedTemplates;
    input.Name = FName->text();
    input.Description = FDescription->text();
    // The bin is passed on as typed; checking it is left to Validate.
    input.BinText = FBin->text();
    input.URI = FURI->text();
    input.PLCIndex = FPLCIndex->value();
    input.RequiredHub = FRequiredHub->isChecked();
    input.CreateTrackingNo = FCreateTrackingNo->isChecked();
    for (int i = 0; i < FTemplates->Count(); ++i)
        if (FTemplates->Checked(i))
            input.TemplateIDs << FTemplates->Object(i).toInt();
    TCCouriers couriers(*gCore, *FQuery);
    try {
        int binID = -1;
        // A non-empty result is the message for the user, and the dialog stays open with the
        // entries kept. The binID output isn't used further here, as Save takes only the input.
        const QString invalid = couriers.Validate(input, binID);
        if (!invalid.isEmpty()) {
            ShowInformation(invalid);
            return;
        }
        // The id changes only when Save returns. If it throws, a new courier keeps 0 and the next
        // OK is again an add. The catch below also keeps the exception from leaving a slot, which
        // Qt doesn't support.
        FCourierID = couriers.Save(input);
    } catch (const std::exception &e) {
        ShowException(e);
        return;
    }
    accept();
}

void TfrmEditCourier::btnSovrelSetupClick()
{
    // An unsaved courier has id 0 and is passed as -1, while a saved one, say 5, is passed as 5.
    // The result of exec is ignored, and the fields of this dialog stay as they are.
    TfrmSovrelSetup setup(this, FCourierID > 0 ? FCourierID : -1);
    setup.exec();
}
