/*
 * Lets the user tick areas of one building in a modal dialog, taking area numbers in and giving
 * them back through a string list. Execute runs Prepare, the dialog and Collect in that order;
 * Prepare comes first because it stores the given numbers and the single or multi mode that the
 * handlers read. Choosing a building lists its areas and ticks the given numbers among them.
 * FUpdating marks ticks set by the code itself, so that the itemChanged handler leaves them alone.
 */
#include "core/dialogs/ufrmAreasSelection.h"

#include "core/widgets/uCheckListBox.h"
#include "core/business/uCore.h"
#include "core/widgets/uJHComboBox.h"
#include "core/db/uLookupTable.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmAreasSelection::TfrmAreasSelection(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAreasSelection"));
    setWindowTitle(QStringLiteral("Area Selection"));

    FBuilding = new TJHComboBox(this);
    FBuilding->setObjectName(QStringLiteral("cmbBuilding"));
    FBuilding->setPlaceholderText(QStringLiteral("[Select a building]"));
    FAreas = new TCheckListBox(this);
    FAreas->setObjectName(QStringLiteral("lstAreas"));
    FSelectAll = new QCheckBox(QStringLiteral("Select all"), this);
    FSelectAll->setObjectName(QStringLiteral("chkSelectAll"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Building"), this));
    layout->addWidget(FBuilding);
    layout->addWidget(FAreas);
    layout->addWidget(FSelectAll);
    layout->addWidget(buttons);

    connect(FBuilding, &TJHComboBox::changed, this, &TfrmAreasSelection::BuildingChange);
    connect(FSelectAll, &QCheckBox::toggled, this, &TfrmAreasSelection::SelectAll);
    // keepOnlyTicked clears the other rows and never ticks the clicked one, so the row keeps
    // whatever state the click left it in.
    connect(FAreas, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        if (!FMulti)
            keepOnlyTicked(FAreas->row(item));
    });
    // Catches ticks made without a click, such as with the space bar. Without the FUpdating test,
    // ticks set in BuildingChange would come through here as well.
    connect(FAreas, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        if (!FMulti && !FUpdating && item->checkState() == Qt::Checked)
            keepOnlyTicked(FAreas->row(item));
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QString TfrmAreasSelection::AreaNo(const QString &entry)
{
    // The first separator counts: "12 - Hall - East" gives "12", and an entry without one is taken
    // whole.
    const int at = entry.indexOf(QLatin1String(" - "));
    return (at < 0 ? entry : entry.left(at)).trimmed();
}

void TfrmAreasSelection::Prepare(const QString &caption, const TStringList *areas, int buildingID, bool multiSelect)
{
    setWindowTitle(caption);
    FMulti = multiSelect;
    FSelectAll->setVisible(multiSelect);
    FGiven = areas ? areas->Strings() : QStringList();
    for (QString &no : FGiven)
        no = no.trimmed();
    // With buildingID -1, or an id that is not in the drop-down, BuildingChange is not called
    // below, so rows of an earlier use have to go here.
    FAreas->Clear();
    gCore->FillBuildings(FBuilding, false);
    if (buildingID != -1) {
        const int at = FBuilding->ValueList().indexOf(QString::number(buildingID));
        if (at >= 0) {
            FBuilding->setCurrentIndex(at);
            // Called directly, so the areas are listed whether or not setting the index emits
            // changed.
            BuildingChange();
        }
    }
}

// FGiven is written only in Prepare, so another choice of building ticks by the numbers first
// given, not by what the user has ticked since. The area list gets -1 when no building is chosen.
void TfrmAreasSelection::BuildingChange()
{
    FUpdating = true;
    gCore->FillAreaChecks(FAreas, FBuilding->currentIndex() < 0 ? -1 : FBuilding->ActualInt());
    for (int i = 0; i < FAreas->Count(); ++i) {
        // Numbers are compared as text, so "07" does not match "7". In single-select the first
        // match in list order wins: given 7 and 3 with rows 3, 7, only 3 is ticked.
        if (FGiven.contains(AreaNo(FAreas->Text(i)))) {
            FAreas->SetChecked(i, true);
            if (!FMulti)
                break;
        }
    }
    FUpdating = false;
}

void TfrmAreasSelection::SelectAll(bool checked)
{
    if (!FMulti)
        return;
    FUpdating = true;
    for (int i = 0; i < FAreas->Count(); ++i)
        FAreas->SetChecked(i, checked);
    FUpdating = false;
}

void TfrmAreasSelection::keepOnlyTicked(int index)
{
    FUpdating = true;
    for (int i = 0; i < FAreas->Count(); ++i)
        if (i != index && FAreas->Checked(i))
            FAreas->SetChecked(i, false);
    FUpdating = false;
}

void TfrmAreasSelection::Collect(TStringList *areas) const
{
    // A null list is left alone; otherwise it is cleared first, so OK with nothing ticked returns
    // an empty list.
    if (!areas)
        return;
    areas->Clear();
    for (int i = 0; i < FAreas->Count(); ++i) {
        if (!FAreas->Checked(i))
            continue;
        areas->Add(AreaNo(FAreas->Text(i)), FAreas->Object(i));
        if (!FMulti)
            break;
    }
}

bool TfrmAreasSelection::Execute(const QString &caption, TStringList *areas, int buildingID, bool multiSelect)
{
    Prepare(caption, areas, buildingID, multiSelect);
    // Collect is the step that writes to the caller's list, so after Cancel the list is as it was
    // passed in.
    if (exec() != QDialog::Accepted)
        return false;
    Collect(areas);
    return true;
}
