/*
 * Runs the modal dialog for one bin and supplies a helper that selects a combo box item by key.
 * Prepare must run before the dialog is shown: it stores the bin's ID and loaded rows, fills the
 * lists and puts the values in the controls. A change of building refills the area list through
 * cmbBuildingsChange. OK gathers the controls and the stored ID and rows into a new TBinRecord,
 * validates it and saves it, and the dialog closes with success only if both steps pass.
 */
#include "setup/layout/ufrmEditBin.h"

#include "core/business/uCore.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uEditHooks.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLineEdit *MakeBinEdit(QWidget *owner, const char *name, int maxLength, bool upper = false)
{
    auto *edit = new QLineEdit(owner);
    edit->setObjectName(QLatin1String(name));
    // The limit holds for text set from code as well as for typing: with a limit of 3, setting
    // "ABCD" leaves "ABC".
    edit->setMaxLength(maxLength);
    if (upper)
        MakeUpperCaseEdit(edit);
    return edit;
}

} // namespace

bool SelectComboKey(TJHComboBox *box, const QString &key)
{
    // The key list runs parallel to the items, so a key's position is also its item index: with
    // keys 4, 7 and 9, "7" selects index 1. If a key occurs twice, the first one wins.
    const int index = int(box->ValueList().indexOf(key));
    // indexOf gives -1 for a missing key. The second test keeps out a position for which the box
    // has no item.
    if (index < 0 || index >= box->count())
        return false;
    box->setCurrentIndex(index);
    return true;
}

TfrmEditBin::TfrmEditBin(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmEditBin"));
    setModal(true);
    // The query is a child of the dialog and is freed with it. It works on the main connection, so
    // dmMain must exist before the dialog is constructed.
    FQuery = new TPgQuery(&dmMain->dbMain(), this);
    FQuery->setObjectName(QStringLiteral("qryWork"));

    FBuildings = new TJHComboBox(this);
    FBuildings->setObjectName(QStringLiteral("cmbBuildings"));
    FAreas = new TJHComboBox(this);
    FAreas->setObjectName(QStringLiteral("cmbAreas"));
    FDimensions = new TJHComboBox(this);
    FDimensions->setObjectName(QStringLiteral("cmbDimensions"));
    FBinNo = MakeBinEdit(this, "edtBinNo", 30, true);
    FBinDesc = MakeBinEdit(this, "edtBinDesc", 50);
    FRow = MakeBinEdit(this, "edtBinRow", 3);
    FColumn = MakeBinEdit(this, "edtBinColumn", 5);
    FHeight = MakeBinEdit(this, "edtBinHeight", 30);
    FICartTag = MakeBinEdit(this, "edtICartTag", 10);
    FAutoConsume = new QCheckBox(QStringLiteral("Auto-consume"), this);
    FAutoConsume->setObjectName(QStringLiteral("chkAutoConsume"));
    FAutoCombine = new QCheckBox(QStringLiteral("Auto-combine"), this);
    FAutoCombine->setObjectName(QStringLiteral("chkAutoCombine"));
    FSingleHUOnly = new QCheckBox(QStringLiteral("Single HU only"), this);
    FSingleHUOnly->setObjectName(QStringLiteral("chkSingleHUOnly"));
    FQuarantine = new QCheckBox(QStringLiteral("Quarantine Bin   "), this);
    FQuarantine->setObjectName(QStringLiteral("chkQuarantineBin"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Building"), FBuildings);
    form->addRow(QStringLiteral("Area"), FAreas);
    form->addRow(QStringLiteral("Bin #"), FBinNo);
    form->addRow(QStringLiteral("Description"), FBinDesc);
    form->addRow(QStringLiteral("Dimension"), FDimensions);
    form->addRow(QStringLiteral("Row"), FRow);
    form->addRow(QStringLiteral("Column/Code"), FColumn);
    form->addRow(QStringLiteral("Height/Desc"), FHeight);
    form->addRow(QStringLiteral("iCart tag"), FICartTag);
    form->addRow(FAutoConsume);
    form->addRow(FAutoCombine);
    form->addRow(FSingleHUOnly);
    form->addRow(FQuarantine);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // OK does not close the dialog by itself. It runs btnOKClick, which calls accept() only after
    // a save, while Cancel rejects at once.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { btnOKClick(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(FBuildings, &TJHComboBox::changed, this, [this] { cmbBuildingsChange(); });
}

void TfrmEditBin::Prepare(const QString &mode, int buildingID, const TBinRecord &bin)
{
    FMode = mode;
    // Only "EDIT" takes over the ID and the loaded rows. In any other mode the ID is 0 and the
    // rows are empty, even if the record passed in has values there.
    FBinID = mode == QLatin1String("EDIT") ? bin.BinID : 0;
    FLoaded = mode == QLatin1String("EDIT") ? bin.Loaded : TLoadedRows();
    // The order matters: the area list depends on the selected building, and an area can be
    // selected only once its list is filled.
    ShowErrorsOf([&] {
        {
            // Filling and selecting would otherwise emit changed and refill the areas from
            // half-finished states. With signals blocked, the areas are loaded once, by the
            // explicit call after this block.
            const QSignalBlocker block(FBuildings);
            gCore->FillBuildings(FBuildings, false);
            SelectComboKey(FBuildings, QString::number(buildingID));
        }
        cmbBuildingsChange();
        // This runs in both modes, so a new bin starts in the area its caller passed. If the key
        // is not in the list, the selection stays as the fill left it.
        SelectComboKey(FAreas, QString::number(bin.AreaID));
        gCore->FillDimensions(FDimensions, QStringLiteral("DIMTYPEBIN"), true, false);
    });
    // Without the right the box shows the stored value and cannot be changed.
    FAutoConsume->setEnabled(gCore->HasAction(QStringLiteral("SET_AUTOCONSUME_FLAG")));
    if (FMode == QLatin1String("EDIT")) {
        setWindowTitle(QStringLiteral("Edit bin"));
        FBinNo->setText(bin.BinNo);
        FBinDesc->setText(bin.BinDesc);
        FRow->setText(bin.Row);
        FColumn->setText(bin.Column);
        FHeight->setText(bin.Height);
        FICartTag->setText(bin.ICartTag);
        // An ID of 0 or less, or one that is not in the list, falls back to the first item. With
        // an empty list the index becomes -1, which means no selection.
        if (bin.DimensionID <= 0 || !SelectComboKey(FDimensions, QString::number(bin.DimensionID)))
            FDimensions->setCurrentIndex(FDimensions->count() ? 0 : -1);
        FAutoConsume->setChecked(bin.AutoConsume);
        FAutoCombine->setChecked(bin.AutoCombine);
        FSingleHUOnly->setChecked(bin.SingleHUOnly);
        FQuarantine->setChecked(bin.Quarantine);
    } else {
        setWindowTitle(QStringLiteral("Add bin"));
        FDimensions->setCurrentIndex(FDimensions->count() ? 0 : -1);
        FAutoConsume->setChecked(false);
        FAutoCombine->setChecked(false);
        FSingleHUOnly->setChecked(false);
        // Unlike the other three flags, this one comes from the record even for a new bin, so the
        // caller can preset it.
        FQuarantine->setChecked(bin.Quarantine);
    }
}

void TfrmEditBin::cmbBuildingsChange()
{
    ShowErrorsOf([this] {
        // Keeps the area box from signalling while its items are being replaced.
        const QSignalBlocker block(FAreas);
        // A building is passed on only if its ID is positive: 5 gives 5, while 0 gives -2.
        gCore->FillAreas(FAreas, FBuildings->ActualInt() > 0 ? FBuildings->ActualInt() : -2, false, false);
    });
}

void TfrmEditBin::btnOKClick()
{
    TBinRecord bin;
    bin.BinID = FBinID;
    // The rows received in Prepare go back unchanged with the edited values, so SaveBin gets both.
    bin.Loaded = FLoaded;
    bin.AreaID = FAreas->ActualInt();
    bin.BinNo = FBinNo->text();
    bin.BinDesc = FBinDesc->text();
    bin.DimensionID = FDimensions->ActualInt();
    bin.Row = FRow->text();
    bin.Column = FColumn->text();
    bin.Height = FHeight->text();
    bin.ICartTag = FICartTag->text();
    bin.AutoConsume = FAutoConsume->isChecked();
    bin.AutoCombine = FAutoCombine->isChecked();
    bin.SingleHUOnly = FSingleHUOnly->isChecked();
    bin.Quarantine = FQuarantine->isChecked();
    // Validation comes first and needs no query. A non-empty result is the message for the user,
    // and the dialog stays open with the input intact.
    if (const QString invalid = TCLayout::ValidateBin(bin); !invalid.isEmpty()) {
        ShowInformation(invalid);
        return;
    }
    if (bin.AreaID <= 0) {
        ShowInformation(QStringLiteral("Please select an area"));
        return;
    }
    try {
        // FBinID changes only if SaveBin returns. After an exception it keeps its old value and
        // the dialog stays open, so the user can correct the input and press OK again.
        FBinID = TCLayout(*gCore, *FQuery).SaveBin(bin);
    } catch (const std::exception &e) {
        ShowException(e);
        return;
    }
    accept();
}
