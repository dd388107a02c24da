/*
 * A dialog that adds one pick unit or edits an existing one, depending on Mode. The first show
 * fills the place boxes, where a building decides the areas and an area the bins, and in edit mode
 * loads the stored row. OK checks the entry, asks about the cube and saves through TCPickUnits in
 * a transaction of its own. FLoaded carries the row as read from loading to saving, so that Edit
 * can refuse when it has changed meanwhile.
 */
#include "inventory/pickunits/ufrmEditPickUnit.h"

#include "core/business/uCore.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uEditHooks.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"
#include "inventory/pickunits/uPickUnits.h"
#include "platform/db/pgquery.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

#include <limits>

namespace editpickunit_detail {

TJHComboBox *MakePlaceCombo(QWidget *owner, const char *name)
{
    auto *box = new TJHComboBox(owner);
    box->setObjectName(QLatin1String(name));
    return box;
}

QSpinBox *MakeQtyBox(QWidget *owner, const char *name)
{
    auto *box = new QSpinBox(owner);
    box->setObjectName(QLatin1String(name));
    // A QSpinBox ends at 99 by default and would cut a stored quantity of 250 down to that.
    box->setRange(0, std::numeric_limits<int>::max());
    box->setValue(0);
    return box;
}

} // namespace editpickunit_detail

namespace epd = editpickunit_detail;

// Looks the key up as text in ValueList, whose entries match the rows of the box by position. A
// key that is not listed clears the selection and returns false, so an old choice never stays in
// its place.
bool SelectComboKey(TJHComboBox *box, int key)
{
    const qsizetype at = box->ValueList().indexOf(QString::number(key));
    box->setCurrentIndex(at >= 0 && at < box->count() ? int(at) : -1);
    return at >= 0;
}

// Call it once per dialog, since a second call would connect the handlers twice. They capture this
// object, which therefore has to live as long as owner, whose end also ends the connections.
void TPickUnitPlaceBoxes::Fill(QWidget *owner)
{
    // The bins are emptied at once because they belong to an area of the building chosen before.
    QObject::connect(Buildings, &TJHComboBox::changed, owner, [this] {
        ShowErrorsOf([this] {
            Bins->Clear();
            gCore->FillAreasOfAreaType(Areas, Buildings, false, false, TCPickUnits::PickFaceAreaType);
        });
    });
    QObject::connect(Areas, &TJHComboBox::changed, owner, [this] {
        ShowErrorsOf([this] {
            if (Areas->currentIndex() < 0)
                Bins->Clear();
            else
                gCore->FillBins(Bins, Areas->ActualInt(), false, false);
        });
    });
    gCore->FillBuildings(Buildings, false);
    gCore->FillDimensions(Dimensions, QStringLiteral("DIMTYPEHU"), false, false);
}

// Returns the first thing missing, in the order listed here, or an empty text when the entry is
// complete. Quantities are not checked, so 0 passes.
QString TPickUnitPlaceBoxes::Refusal(const QString &huNo) const
{
    if (Buildings->currentIndex() < 0)
        return QStringLiteral("Please select a building");
    if (Areas->currentIndex() < 0)
        return QStringLiteral("Please select an area");
    if (Bins->currentIndex() < 0)
        return QStringLiteral("Please select a bin");
    if (huNo.trimmed().isEmpty())
        return QStringLiteral("Please enter a pick unit number");
    if (Dimensions->currentIndex() < 0)
        return QStringLiteral("Please select a dimension first");
    return QString();
}

// Read this and DimensionID after Refusal has come back empty, when a row is sure to be selected
// in both boxes.
int TPickUnitPlaceBoxes::BinID() const
{
    return Bins->ActualInt();
}

int TPickUnitPlaceBoxes::DimensionID() const
{
    return Dimensions->ActualInt();
}

// Only builds the widgets; the database is not read until the first show, so Mode and HUID can
// still be set after construction.
TfrmEditPickUnit::TfrmEditPickUnit(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmEditPickUnit"));
    setWindowTitle(QStringLiteral("Add pick unit"));
    FPlace.Buildings = epd::MakePlaceCombo(this, "cmbBuildings");
    FPlace.Areas = epd::MakePlaceCombo(this, "cmbAreas");
    FPlace.Bins = epd::MakePlaceCombo(this, "cmbBins");
    FPlace.Dimensions = epd::MakePlaceCombo(this, "cmbDimensions");
    FHUNo = new QLineEdit(this);
    FHUNo->setObjectName(QStringLiteral("edtHUNo"));
    FHUNo->setMaxLength(30);
    KeepUpperCaseText(FHUNo);
    FMaxQty = epd::MakeQtyBox(this, "edtMaxQty");
    FROQty = epd::MakeQtyBox(this, "edtROQty");
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Building"), FPlace.Buildings);
    form->addRow(QStringLiteral("Area"), FPlace.Areas);
    form->addRow(QStringLiteral("Bin"), FPlace.Bins);
    form->addRow(QStringLiteral("Pick unit"), FHUNo);
    form->addRow(QStringLiteral("Dimension"), FPlace.Dimensions);
    form->addRow(QStringLiteral("Max qty"), FMaxQty);
    form->addRow(QStringLiteral("RO qty"), FROQty);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    const QList<QPushButton *> okCancel =
        AddButtonRow(layout, this, {{"btnOK", QStringLiteral("OK"), true}, {"btnCancel", QStringLiteral("Cancel")}});
    // The buttons come back in the order they were listed above.
    FOK = okCancel[0];
    QPushButton *cancel = okCancel[1];
    connect(FOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// A dialog can be shown again after being hidden; loading then would overwrite what the user typed
// and connect the place handlers a second time.
void TfrmEditPickUnit::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!FShown)
        FormShow();
}

void TfrmEditPickUnit::FormShow()
{
    // Set before loading, so a load that fails is not started again by the next show.
    FShown = true;
    ShowErrorsOf([this] {
        FPlace.Fill(this);
        // Anything other than "EDIT" means adding, the same test btnOKClick uses to choose between
        // Edit and Add.
        if (Mode != QLatin1String("EDIT")) {
            setWindowTitle(QStringLiteral("Add pick unit"));
            FPlace.Buildings->setFocus();
            return;
        }
        setWindowTitle(QStringLiteral("Edit pick unit"));
        TPgQuery q(&dmMain->dbMain(), nullptr);
        RunSQL(q, TCPickUnits::EditSQL(), {{QStringLiteral("HUID"), HUID}});
        if (q.Eof())
            return;
        // Taken from the very row that fills the boxes, so the later comparison is against what
        // the user saw.
        FLoaded = TLoadedRows::Current(q);
        // From here the order counts: each list is filled for its parent before its key is
        // selected, because SelectComboKey finds only keys already listed.
        SelectComboKey(FPlace.Buildings, q.FieldByName("BUILDINGID").AsInteger());
        // The pick unit's own area is listed whatever its type.
        gCore->FillAreas(FPlace.Areas, q.FieldByName("BUILDINGID").AsInteger(), false, false);
        SelectComboKey(FPlace.Areas, q.FieldByName("AREAID").AsInteger());
        gCore->FillBins(FPlace.Bins, q.FieldByName("AREAID").AsInteger(), false, false);
        SelectComboKey(FPlace.Bins, q.FieldByName("BINID").AsInteger());
        FHUNo->setText(q.FieldByName("HUNO").AsString());
        SelectComboKey(FPlace.Dimensions, q.FieldByName("DIMENSIONID").AsInteger());
        FMaxQty->setValue(q.FieldByName("MAXQTY").AsInteger());
        FROQty->setValue(q.FieldByName("ROQTY").AsInteger());
        FHUNo->setFocus();
    });
}

// The dialog closes only after a commit; a refusal, a declined question or an error leaves it open
// with the entries in place.
void TfrmEditPickUnit::btnOKClick()
{
    if (const QString refusal = FPlace.Refusal(FHUNo->text()); !refusal.isEmpty()) {
        ShowInformation(refusal);
        return;
    }
    TPickUnitEntry entry;
    entry.BinID = FPlace.BinID();
    entry.DimensionID = FPlace.DimensionID();
    entry.HUNo = FHUNo->text();
    entry.MaxQty = FMaxQty->value();
    entry.ROQty = FROQty->value();
    entry.Loaded = FLoaded;
    try {
        TPgQuery query(&dmMain->dbMain(), nullptr);
        TCPickUnits units(*gCore, query);
        // Asked before the transaction starts, so none is held open while the user decides.
        const QString question = units.CubeQuestion(entry.BinID, entry.DimensionID);
        if (!question.isEmpty() && !Confirm(question))
            return;
        TQueryTransaction transaction = StartQueryTransaction(query, false);
        if (Mode == QLatin1String("EDIT"))
            units.Edit(HUID, entry);
        else
            units.Add(entry);
        transaction.Commit();
    } catch (const std::exception &e) {
        // An exception from Add or Edit, such as a number already in use, has skipped the commit;
        // the user can correct the entry and press OK again.
        ShowException(e);
        return;
    }
    accept();
}
