/*
 * Runs a dialog that either creates a shipment or edits an open one. The caller sets the public
 * fields before showing the form; FormShow then has Prepare fill the lists and copy those fields,
 * or a proposed key and name, into the controls. OK checks the controls, settles the cross-dock
 * question and writes through Save in one transaction. FRead serves the lookups made while the
 * form loads, and FQry1 serves the save, so Save must stay on FQry1 to remain inside that
 * transaction.
 */
#include "despatch/shipments/ufrmEditShipment.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"
#include "despatch/shipments/uShipmentBuilding.h"
#include "labels/forms/ufrmDocumentDialog.h"
#include "platform/db/pgquery.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmEditShipment::TfrmEditShipment(QWidget *owner) : TModalForm(owner)
{
    setObjectName(QStringLiteral("frmEditShipment"));
    setWindowTitle(QStringLiteral("Edit shipment"));
    if (!Opened())
        return;
    FQry1 = new TPgQuery(&dmMain->dbMain(), this);
    FQry1->setObjectName(QStringLiteral("qry1"));
    FRead = new TPgQuery(&dmMain->dbMain(), this);
    FRead->setObjectName(QStringLiteral("qryRead"));
    auto edit = [&](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    FDesc = edit("edtShipmentDesc");
    MakeUpperCaseEdit(FDesc);
    // Object names count from 1 and the array from 0, so edtShipmentRef1 is FRefs[0];
    // edtShipmentRef(n) makes the same shift.
    for (int i = 0; i < 3; ++i)
        FRefs[i] = edit(QStringLiteral("edtShipmentRef%1").arg(i + 1).toLatin1().constData());
    auto combo = [&](const char *name) {
        auto *c = new TJHComboBox(this);
        c->setObjectName(QLatin1String(name));
        return c;
    };
    FBins = combo("cmbBins");
    FCouriers = combo("cmbCouriers");
    FXDock = combo("cmbXDockLocation");
    FShipByDest = new QCheckBox(QStringLiteral("Ship by destination"), this);
    FShipByDest->setObjectName(QStringLiteral("chkShipByDest"));
    FIsXDock = new QCheckBox(QStringLiteral("Ship to Cross Dock Location"), this);
    FIsXDock->setObjectName(QStringLiteral("chkIsXDock"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Shipment"), FDesc);
    form->addRow(QStringLiteral("Bin"), FBins);
    form->addRow(QStringLiteral("Courier"), FCouriers);
    for (int i = 0; i < 3; ++i)
        form->addRow(QStringLiteral("Reference %1").arg(i + 1), FRefs[i]);
    form->addRow(QString(), FShipByDest);
    form->addRow(QString(), FIsXDock);
    form->addRow(QStringLiteral("Cross dock location"), FXDock);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    const QList<QPushButton *> buttons =
        AddButtonRow(layout, this, {{"btnOK", QStringLiteral("OK")}, {"btnCancel", QStringLiteral("Cancel")}});
    FOK = buttons[0];
    FCancel = buttons[1];
    connect(FOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(FCancel, &QPushButton::clicked, this, [this] { CloseWith(mrCancel); });
    connect(FIsXDock, &QCheckBox::toggled, this, [this] { chkIsXDockClick(); });
}

void TfrmEditShipment::FormShow()
{
    TModalForm::FormShow();
    ShowErrorsOf([this] { Prepare(); });
    SetFormLoading(false);
}

namespace {

// The lists hold their keys as text, hence the conversion. A key that is not listed gives index
// -1, which clears the selection, and btnOKClick then asks for a bin or courier instead of keeping
// a wrong one.
void SelectKey(TJHComboBox *box, int key)
{
    box->setCurrentIndex(int(box->ValueList().indexOf(QString::number(key))));
}

} // namespace

void TfrmEditShipment::Prepare()
{
    // A setting of only blanks counts as missing. The form stays open with empty lists and OK
    // disabled, so nothing can be saved without a shipping area.
    if (gCore->GetSystemKey(*FRead, QStringLiteral("SHIPMENT_AREAID")).trimmed().isEmpty()) {
        ShowInformation(QStringLiteral("Shipping area is not set up"));
        FOK->setEnabled(false);
        return;
    }
    FillLists();
    if (Mode == QLatin1String("EDIT"))
        ShowShipment();
    else
        ProposeShipment();
    FShipByDest->setChecked(ShipByDest);
    FIsXDock->setChecked(IsXDock);
    // Called directly because setChecked emits toggled only when the state changes: with IsXDock
    // false the box was already unchecked, and the location list would stay enabled. It must also
    // come before the location is selected.
    chkIsXDockClick();
    if (IsXDock)
        SelectKey(FXDock, XDockLocationID);
}

void TfrmEditShipment::FillLists()
{
    gCore->FillBinsOfAreaType(FBins, QStringLiteral("Shipping"), false, false);
    // With exactly one bin the selection is left as the fill made it. With none or several it is
    // cleared, so the user has to choose before OK goes on.
    if (FBins->count() != 1)
        FBins->setCurrentIndex(-1);
    gCore->FillCouriers(FCouriers, false);
    FCouriers->setCurrentIndex(-1);
    gCore->FillLocations(FXDock, -1, true, true, false);
    FXDock->setCurrentIndex(-1);
}

// Shows what the caller put in the public fields and reads nothing from the database, so FillLists
// must have run first for the two keys to be found.
void TfrmEditShipment::ShowShipment()
{
    setWindowTitle(QStringLiteral("Edit shipment"));
    FDesc->setText(ShipmentDesc);
    FRefs[0]->setText(ShipmentRef1);
    FRefs[1]->setText(ShipmentRef2);
    FRefs[2]->setText(ShipmentRef3);
    SelectKey(FBins, BinID);
    SelectKey(FCouriers, CourierID);
}

// A new shipment is named after its key and goes with the courier of its first DU.
void TfrmEditShipment::ProposeShipment()
{
    setWindowTitle(QStringLiteral("Create shipment"));
    TCShipmentBuilding building(*gCore, *FRead);
    // The key is taken while the form loads, and Save later passes this same ShipmentID to Create.
    ShipmentID = building.NewShipmentID();
    // Pads the key to seven digits: 123 becomes S0000123. A longer key is not cut, so 12345678
    // becomes S12345678.
    FDesc->setText(QStringLiteral("S%1").arg(ShipmentID, 7, 10, QLatin1Char('0')));
    if (DUList.isEmpty())
        return;
    // Only the first DU is consulted. A result of 0 or less leaves the courier empty for the user
    // to pick.
    const int courier = building.CourierOfDU(DUList.first().toInt());
    if (courier > 0)
        SelectKey(FCouriers, courier);
}

// Unchecking also drops the chosen location, so checking the box again starts with no selection.
void TfrmEditShipment::chkIsXDockClick()
{
    FXDock->setEnabled(FIsXDock->isChecked());
    if (!FIsXDock->isChecked())
        FXDock->setCurrentIndex(-1);
}

void TfrmEditShipment::btnOKClick()
{
    if (FDesc->text().trimmed().isEmpty()) {
        ShowInformation(QStringLiteral("Please enter a shipment description"));
        return;
    }
    if (FBins->currentIndex() < 0) {
        ShowInformation(QStringLiteral("Please select a bin for this shipment"));
        return;
    }
    if (FCouriers->currentIndex() < 0) {
        ShowInformation(QStringLiteral("Please select a courier for this shipment"));
        return;
    }
    // The cross-dock question is asked before the transaction, so nothing waits on it.
    if (Mode != QLatin1String("EDIT") && FIsXDock->isChecked()) {
        QList<int> dus;
        for (const QString &huID : DUList)
            dus.append(huID.toInt());
        FCrossDock = TCShipments(*gCore, *FQry1).AskCrossDock(dus, Fields().XDockLocationID);
    }
    TQueryTransaction transaction = StartQueryTransaction(*FQry1, false);
    try {
        Save();
        transaction.Commit();
    } catch (const std::exception &e) {
        // Rolling back before the message keeps the transaction from staying open while the user
        // reads it. The form keeps its input, so OK can be pressed again with the same key.
        transaction.Rollback();
        ShowError(QString::fromUtf8(e.what()));
        return;
    }
    CloseWith(mrOk);
}

TShipmentFields TfrmEditShipment::Fields() const
{
    TShipmentFields fields;
    fields.Desc = FDesc->text();
    fields.BinID = FBins->ActualInt();
    fields.CourierID = FCouriers->ActualInt();
    fields.Ref1 = FRefs[0]->text();
    fields.Ref2 = FRefs[1]->text();
    fields.Ref3 = FRefs[2]->text();
    fields.ShipByDest = FShipByDest->isChecked();
    fields.IsXDock = FIsXDock->isChecked();
    // 0 means no location: it is returned when the box is unchecked and also when it is checked
    // with nothing picked.
    fields.XDockLocationID = FIsXDock->isChecked() && FXDock->currentIndex() >= 0 ? FXDock->ActualInt() : 0;
    return fields;
}

// Expects the transaction btnOKClick has started and lets exceptions pass, since the caller does
// the rollback.
void TfrmEditShipment::Save()
{
    TCShipmentBuilding building(*gCore, *FQry1);
    if (Mode == QLatin1String("EDIT")) {
        // Loaded goes along with the new values as the row the user started from. DUList plays no
        // part in an edit.
        building.Edit(ShipmentID, Fields(), Loaded);
        return;
    }
    QList<int> dus;
    for (const QString &huID : DUList)
        dus.append(huID.toInt());
    // ClientID counts only when HasClient is set; otherwise no client is passed, which is not the
    // same as client 0.
    building.Create(ShipmentID, Fields(), HasClient ? std::optional<int>(ClientID) : std::nullopt, dus, FCrossDock);
}
