/*
 * Lets the user narrow down to a bin through building, area and bin lists. A change of building
 * refills the areas and then the bins; a change of area refills the bins only. FLoading is set
 * while lists are filled, so change signals from the filling don't start the handlers again. OK
 * copies the selection into the public result fields, which keep their former values on Cancel.
 */
#include "core/dialogs/ufrmSelectBin.h"

#include "core/business/uCore.h"
#include "core/widgets/uJHComboBox.h"
#include "core/dialogs/uMessageDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QShowEvent>
#include <QVBoxLayout>

TfrmSelectBin::TfrmSelectBin(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSelectBin"));
    setWindowTitle(QStringLiteral("Bin Selection"));

    FBuilding = new TJHComboBox(this);
    FBuilding->setObjectName(QStringLiteral("cmbBuilding"));
    FArea = new TJHComboBox(this);
    FArea->setObjectName(QStringLiteral("cmbArea"));
    FBin = new TJHComboBox(this);
    FBin->setObjectName(QStringLiteral("cmbBin"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Building"), FBuilding);
    form->addRow(QStringLiteral("Area"), FArea);
    form->addRow(QStringLiteral("Bin"), FBin);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    connect(FBuilding, &TJHComboBox::changed, this, &TfrmSelectBin::BuildingChange);
    connect(FArea, &TJHComboBox::changed, this, &TfrmSelectBin::AreaChange);
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmSelectBin::OkClick);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TfrmSelectBin::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, such as restoring a minimised window;
    // reloading then would lose the user's selection.
    if (!event->spontaneous()) {
        LoadBuildings();
        FBin->setFocus();
    }
}

void TfrmSelectBin::LoadBuildings()
{
    // Keeps the selection of the first building from running BuildingChange, so areas and bins
    // stay empty until the user picks.
    FLoading = true;
    FArea->Clear();
    FBin->Clear();
    gCore->FillBuildings(FBuilding, BuildingsAll);
    if (FBuilding->count() > 0)
        FBuilding->setCurrentIndex(0);
    FLoading = false;
}

void TfrmSelectBin::BuildingChange()
{
    if (FLoading)
        return;
    FBin->Clear();
    // The fillers' own selection rules differ by list and options; the picker always
    // takes the first entry and lists what follows from it.
    {
        // The guard puts the flag back even if the filler throws; a flag left set would silence
        // both handlers.
        const QScopedValueRollback<bool> loading(FLoading, true);
        // -1 stands for no restriction by area type.
        if (AreaTypeID != -1)
            gCore->FillAreasOfAreaType(FArea, FBuilding, AreasNone, AreasAll, AreaTypeID);
        else
            gCore->FillAreasOfBuildingCombo(FArea, FBuilding, AreasNone, AreasAll);
    }
    if (FArea->count() > 0) {
        FArea->setCurrentIndex(0);
        // Called directly, so the bins are filled whether or not setting the index signals a
        // change. Without areas the bin list stays empty.
        AreaChange();
    }
}

void TfrmSelectBin::AreaChange()
{
    if (FLoading)
        return;
    {
        const QScopedValueRollback<bool> loading(FLoading, true);
        gCore->FillBinsOfAreaCombo(FBin, FArea, BinsNone, BinsAll);
    }
    if (FBin->count() > 0)
        FBin->setCurrentIndex(0);
}

void TfrmSelectBin::OkClick()
{
    // An entry with an empty text counts as no bin, just like no selection.
    const bool noBin = FBin->currentIndex() < 0 || FBin->currentText().isEmpty();
    if (noBin && !BinsNone) {
        ShowInformation(QStringLiteral("No bin selected."));
        return;
    }
    // Reached only once the bin has been accepted, so a refused OK leaves earlier results
    // untouched.
    SelectedBuildingID = FBuilding->ActualInt();
    SelectedAreaID = FArea->ActualInt();
    SelectedAreaText = FArea->currentText();
    // The "[none]" entry is recognised by its text and gives the same result as no bin: ID 0 and
    // an empty text.
    const bool none = noBin || FBin->currentText() == QLatin1String("[none]");
    SelectedBinID = none ? 0 : FBin->ActualInt();
    SelectedBinText = none ? QString() : FBin->currentText();
    accept();
}
