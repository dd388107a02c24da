/*
 * Runs a modal form for one shipment hub and hands the result to TCShipmentHubs. The bin is
 * reached through three linked combo boxes: filling the buildings loads the areas of the chosen
 * one, and loading the areas loads the bins of the chosen area. The constructor leaves the form
 * ready for a new hub, and SetEditMode then overwrites the fields and walks the same chain towards
 * a stored bin. OK gathers the texts, the bin and the previously loaded rows, and the dialog is
 * accepted only once the save has returned.
 */
#include "setup/destinations/ufrmEditShipmentHUB.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uEditHooks.h"
#include "platform/db/pgquery.h"
#include "setup/destinations/uShipmentHubs.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace edithub_detail {

// Looks the key up by its stored value, so 12 is searched as "12". A key that isn't in the list
// changes nothing, and the box keeps the choice its last fill gave it.
void SelectKey(TJHComboBox *box, int key)
{
    const int index = box->ValueList().indexOf(QString::number(key));
    if (index >= 0)
        box->setCurrentIndex(index);
}

// Adding the edit to the layout makes the row widget its parent, in place of the dialog it was
// created with.
QWidget *WithSeconds(QLineEdit *edit, QWidget *owner)
{
    auto *row = new QWidget(owner);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edit);
    layout->addWidget(new QLabel(QStringLiteral("seconds"), row));
    return row;
}

} // namespace edithub_detail

TfrmEditShipmentHUB::TfrmEditShipmentHUB(QWidget *owner) : QDialog(owner)
{
    using namespace edithub_detail;
    setObjectName(QStringLiteral("frmEditShipmentHUB"));
    setWindowTitle(QStringLiteral("Edit Shipment HUB"));
    setModal(true);
    FQuery = new TPgQuery(&dmMain->dbMain(), this);
    FQuery->setObjectName(QStringLiteral("qryWork"));

    FCode = new QLineEdit(this);
    FCode->setObjectName(QStringLiteral("edtHubCode"));
    FCode->setMaxLength(10);
    MakeUpperCaseEdit(FCode);
    FDescription = new QLineEdit(this);
    FDescription->setObjectName(QStringLiteral("edtDescription"));
    FDescription->setMaxLength(30);
    FConfirm = new QLineEdit(this);
    FConfirm->setObjectName(QStringLiteral("edtConfirmLeadTime"));
    // The upper bound is the largest 32-bit signed integer. An empty box counts as unfinished
    // rather than invalid, so the user can clear it while typing.
    FConfirm->setValidator(new QIntValidator(0, 2147483647, FConfirm));
    FShip = new QLineEdit(this);
    FShip->setObjectName(QStringLiteral("edtShipLeadTime"));
    FShip->setValidator(new QIntValidator(0, 2147483647, FShip));
    FBuilding = new TJHComboBox(this);
    FBuilding->setObjectName(QStringLiteral("cmbBuilding"));
    FArea = new TJHComboBox(this);
    FArea->setObjectName(QStringLiteral("cmbArea"));
    FBin = new TJHComboBox(this);
    FBin->setObjectName(QStringLiteral("cmbBin"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("HUB Code"), FCode);
    form->addRow(QStringLiteral("Description"), FDescription);
    form->addRow(QStringLiteral("Confirm Lead Time"), WithSeconds(FConfirm, this));
    form->addRow(QStringLiteral("Ship Lead Time"), WithSeconds(FShip, this));
    form->addRow(QStringLiteral("Building"), FBuilding);
    form->addRow(QStringLiteral("Area"), FArea);
    form->addRow(QStringLiteral("Bin"), FBin);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { btnOKClick(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(FBuilding, &TJHComboBox::changed, this, [this] { ShowErrorsOf([this] { BuildingChanged(); }); });
    connect(FArea, &TJHComboBox::changed, this, [this] { ShowErrorsOf([this] { AreaChanged(); }); });
    // Comes last because it writes to every edit and fills all three combo boxes, which must exist
    // by then.
    SetNewMode();
}

// Falls back to the first building if the fill selected none, then calls BuildingChanged directly
// so that areas and bins are loaded whatever the box signalled.
void TfrmEditShipmentHUB::FillBuildings()
{
    gCore->FillBuildings(FBuilding, false);
    if (FBuilding->count() > 0 && FBuilding->currentIndex() < 0)
        FBuilding->setCurrentIndex(0);
    BuildingChanged();
}

// Without a building the area list stays empty, but AreaChanged still runs, so bins of the
// previous building can't remain on offer.
void TfrmEditShipmentHUB::BuildingChanged()
{
    const int buildingID = FBuilding->currentIndex() >= 0 ? FBuilding->ActualInt() : 0;
    FArea->Clear();
    if (buildingID > 0)
        gCore->FillAreas(FArea, buildingID, false, false);
    if (FArea->count() > 0 && FArea->currentIndex() < 0)
        FArea->setCurrentIndex(0);
    AreaChanged();
}

void TfrmEditShipmentHUB::AreaChanged()
{
    const int areaID = FArea->currentIndex() >= 0 ? FArea->ActualInt() : 0;
    FBin->Clear();
    if (areaID > 0)
        gCore->FillBins(FBin, areaID, true, false);
    // A hub starts without a bin: "[none]" until one is chosen.
    if (FBin->count() > 0)
        FBin->setCurrentIndex(0);
}

int TfrmEditShipmentHUB::SelectedBinID()
{
    return FBin->currentIndex() >= 0 ? FBin->ActualInt() : 0;
}

// A hub ID of 0 stands for a hub that has not been saved yet.
void TfrmEditShipmentHUB::SetNewMode()
{
    FHubID = 0;
    FCode->clear();
    FDescription->clear();
    FConfirm->setText(QStringLiteral("0"));
    FShip->setText(QStringLiteral("0"));
    ShowErrorsOf([this] { FillBuildings(); });
}

void TfrmEditShipmentHUB::SetEditMode(int hubID, const QString &code, const QString &description,
                                      const QString &confirmLeadTime, const QString &shipLeadTime, int binID,
                                      const TLoadedRows &loaded)
{
    using namespace edithub_detail;
    FHubID = hubID;
    FLoaded = loaded;
    FCode->setText(code.trimmed());
    FDescription->setText(description.trimmed());
    FConfirm->setText(confirmLeadTime);
    FShip->setText(shipLeadTime);
    ShowErrorsOf([&] {
        // Sets the default choice in all three boxes first; it stays when the hub has no bin or
        // the bin isn't found.
        FillBuildings();
        if (binID <= 0)
            return;
        // The caller passes only the bin, so its area and building are looked up to set the two
        // boxes above it.
        RunSQL(*FQuery,
               QStringLiteral("Select a.BUILDINGID, b.AREAID From BINS b Join AREAS a On a.AREAID = b.AREAID "
                              "Where b.BINID = :BINID"),
               {{QStringLiteral("BINID"), binID}});
        if (FQuery->Eof())
            return;
        const int buildingID = FQuery->FieldByName("BUILDINGID").AsInteger();
        const int areaID = FQuery->FieldByName("AREAID").AsInteger();
        FQuery->Close();
        SelectKey(FBuilding, buildingID);
        // Each list must be loaded before a key can be found in it. For bin 7 in area 3 of
        // building 2: select 2, load its areas, select 3, load its bins, select 7.
        BuildingChanged();
        SelectKey(FArea, areaID);
        AreaChanged();
        SelectKey(FBin, binID);
    });
}

void TfrmEditShipmentHUB::btnOKClick()
{
    if (FCode->text().trimmed().isEmpty()) {
        ShowInformation(QStringLiteral("Please enter a HUB code."));
        return;
    }
    ShowErrorsOf([this] {
        TShipmentHubInput input;
        input.HubID = FHubID;
        input.Loaded = FLoaded;
        input.Code = FCode->text();
        input.Description = FDescription->text();
        input.ConfirmLeadTime = FConfirm->text();
        input.ShipLeadTime = FShip->text();
        input.BinID = SelectedBinID();
        // Keeps the ID that Save returns, so HubID() gives it to the caller afterwards. An
        // exception here skips accept() and leaves the dialog open with its input.
        FHubID = TCShipmentHubs(*gCore, *FQuery).Save(input);
        accept();
    });
}
