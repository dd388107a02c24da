/*
 * Shows the scanner entities in a grid and edits one at a time in a group below it. FMode is the
 * switch: while it is empty the grid is live and the fields mirror the current row, and while it
 * holds a mode the grid is locked and the fields belong to the user. EditClick and InsertClick
 * enter a mode, SaveClick and CancelClick leave it, and SetEditing keeps the widgets in step.
 * FQuery holds the listed rows, while saving and deleting go through FWork, after which the list
 * is read again.
 */
#include "setup/settings/ufrmScannerSetup.h"

#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/uMainMenu.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uScreenParts.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"
#include "setup/settings/uScannerSetup.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The edit fields of the group: name, caption, column, length and the example beside it.
struct TScanEntityField {
    // Appended to "edt" to form the object name, which is the key Edit() searches by. Renaming one
    // here also means changing the calls that pass it.
    const char *Name;
    const char *Caption;
    const char *FieldName;
    // Zero sets no limit on the edit.
    int MaxLength;
    const char *Example;
};
// FEdits is filled in this order and CopyRowToFields pairs the two by index, so an entry's
// position ties its edit to its column. Description must stay first because the Order box is
// placed right after the first row.
const TScanEntityField kScanEntityFields[] = {
    {"Description", "Description", "ENTITYDESC", 20, nullptr},
    {"Mask", "Mask", "VALIDATIONMASK", 50, nullptr},
    {"Example", "Example", "ENTITYEXAMPLE", 50, nullptr},
    {"FunctionID", "Function ID", "FUNCTIONID", 20, nullptr},
    {"BarcodeTypes", "Barcode types", "BARCODETYPES", 30, "eg: OBR_CD39;CD3_9"},
    {"DataMask", "Data mask", "PATTERNMASK", 10, "eg: Start;Len (0;13)"},
    {"LookupFields", "Lookup fields", "LOOKUP", 50, "eg: fieldname[start,len]"},
    {"DisplayField", "Display field", "DISPLAYFIELD", 10, "eg: SKUNO"},
    {"MultiValue", "Multi value", "MULTIVALUE", 0, "eg: fieldname[start,len];fieldname[start,len]"},
};

} // namespace

TfrmScannerSetup::TfrmScannerSetup(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmScannerSetup"));
    setWindowTitle(QStringLiteral("Setup scanner entities"));
    setModal(true);
    resize(900, 620);

    const TDataGrid list = MakeDataGrid(this, &dmMain->dbMain(), "qryEntities", "grdEntities",
                                        {{"ENTITYDESC", "Description", 100},
                                         {"ENTITYORDER", "Order", 50},
                                         {"VALIDATIONMASK", "Mask", 120},
                                         {"BARCODETYPES", "Barcode Types", 120},
                                         {"ENTITYEXAMPLE", "Example", 110},
                                         {"PATTERNMASK", "Data mask", 80},
                                         {"LOOKUP", "Lookup fields", 120},
                                         {"MULTIVALUE", "Multi value", 140},
                                         {"DISPLAYFIELD", "Display Field", 90},
                                         {"FUNCTIONID", "Function ID", 80}});
    FQuery = list.Query;
    FGrid = list.Grid;
    // A second query keeps the list's result set and current row untouched while an entity is
    // written.
    FWork = new TPgQuery(&dmMain->dbMain(), this);
    FWork->setObjectName(QStringLiteral("qryWork"));

    FGroup = new QGroupBox(QStringLiteral("Edit entity"), this);
    FGroup->setObjectName(QStringLiteral("grpEditEntity"));
    auto *grid = new QGridLayout(FGroup);
    int row = 0;
    for (const TScanEntityField &f : kScanEntityFields) {
        auto *edit = new QLineEdit(FGroup);
        edit->setObjectName(QStringLiteral("edt") + QLatin1String(f.Name));
        if (f.MaxLength > 0)
            edit->setMaxLength(f.MaxLength);
        grid->addWidget(new QLabel(QLatin1String(f.Caption), FGroup), row, 0);
        grid->addWidget(edit, row, 1);
        if (f.Example)
            grid->addWidget(new QLabel(QLatin1String(f.Example), FGroup), row, 2);
        FEdits << edit;
        ++row;
        // True only after the first field. Order then takes grid row 1, so Description is at 0,
        // Order at 1 and Mask at 2.
        if (row == 1) {
            FOrder = new QSpinBox(FGroup);
            FOrder->setObjectName(QStringLiteral("seOrder"));
            // A spin box clamps what it is given, so a value outside this range is shown as the
            // nearest limit.
            FOrder->setRange(0, 9999);
            grid->addWidget(new QLabel(QStringLiteral("Order"), FGroup), row, 0);
            grid->addWidget(FOrder, row, 1);
            ++row;
        }
    }
    auto *groupButtons = new QHBoxLayout;
    groupButtons->addStretch(1);
    auto *save = new QPushButton(QStringLiteral("Save"), FGroup);
    save->setObjectName(QStringLiteral("btnSave"));
    auto *cancelEdit = new QPushButton(QStringLiteral("Cancel"), FGroup);
    cancelEdit->setObjectName(QStringLiteral("btnCancelEdit"));
    groupButtons->addWidget(save);
    groupButtons->addWidget(cancelEdit);
    // By now row is one past the last field: nine edits and the Order box fill rows 0 to 9, and
    // the buttons span all three columns of row 10.
    grid->addLayout(groupButtons, row, 0, 1, 3);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FGrid, 1);
    layout->addWidget(FGroup);
    const QList<QPushButton *> closing = AddButtonRow(
        layout, this, {{"btnOK", QStringLiteral("OK"), false}, {"btnCancel", QStringLiteral("Cancel")}});

    FPopup = MakeGridPopup(FGrid, "ppEntities", this);
    connect(AddMenuItem(FPopup, "miEdit", QStringLiteral("Edit")), &QAction::triggered, this, [this] { EditClick(); });
    connect(AddMenuItem(FPopup, "miInsert", QStringLiteral("Insert")), &QAction::triggered, this,
            [this] { InsertClick(); });
    connect(AddMenuItem(FPopup, "miDelete", QStringLiteral("Delete")), &QAction::triggered, this,
            [this] { DeleteClick(); });
    // The states are worked out each time the menu opens, as both the rows and the mode may have
    // changed. Insert needs no current row and so works on an empty list.
    connect(FPopup, &QMenu::aboutToShow, this, [this] {
        PopupItem(QStringLiteral("miEdit"))->setEnabled(HasRows() && !Editing());
        PopupItem(QStringLiteral("miInsert"))->setEnabled(!Editing());
        PopupItem(QStringLiteral("miDelete"))->setEnabled(HasRows() && !Editing());
    });
    connect(save, &QPushButton::clicked, this, [this] { SaveClick(); });
    connect(cancelEdit, &QPushButton::clicked, this, [this] { CancelClick(); });
    connect(closing[0], &QPushButton::clicked, this, &QDialog::accept);
    connect(closing[1], &QPushButton::clicked, this, &QDialog::reject);
    // Keeps the fields in step with the row while browsing. The check on the mode stops a move of
    // the query from overwriting what the user has typed.
    FQuery->AfterScroll = [this](TPgQuery &) {
        if (!Editing())
            CopyRowToFields();
    };
    // Starts in browsing mode, with the group disabled and the grid enabled.
    SetEditing(false);
}

// Returns null when no item of the popup has that name.
QAction *TfrmScannerSetup::PopupItem(const QString &name) const
{
    return FPopup->findChild<QAction *>(name);
}

QLineEdit *TfrmScannerSetup::Edit(const QString &name) const
{
    return FGroup->findChild<QLineEdit *>(QStringLiteral("edt") + name);
}

void TfrmScannerSetup::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (FShown)
        return;
    // Set before loading, so the list is read on the first show only and a failed load isn't
    // repeated when the dialog is shown again.
    FShown = true;
    ShowErrorsOf([this] { ShowEntities(); });
}

void TfrmScannerSetup::ShowEntities()
{
    RefreshQuery(*FQuery, TCScannerSetup::ListSQL(), 1);
    // Copied here explicitly so that the fields also follow a reload that returns no rows, in
    // which case they are blanked.
    if (!Editing())
        CopyRowToFields();
}

bool TfrmScannerSetup::HasRows() const
{
    // The order matters: the query is asked for rows only once it is known to be open.
    return FQuery->Active() && !FQuery->IsEmpty();
}

// Without rows every edit becomes empty and Order becomes 0, so nothing of a deleted entity
// lingers.
void TfrmScannerSetup::CopyRowToFields()
{
    const bool rows = HasRows();
    for (int i = 0; i < FEdits.size(); ++i)
        FEdits[i]->setText(rows ? FQuery->FieldByName(QLatin1String(kScanEntityFields[i].FieldName)).AsString()
                                : QString());
    FOrder->setValue(rows ? FQuery->FieldByName("ENTITYORDER").AsInteger() : 0);
}

// Collects the fields as typed, with no trimming or checking at this stage.
TScanEntityForm TfrmScannerSetup::FieldsForm() const
{
    TScanEntityForm form;
    form.Description = Edit(QStringLiteral("Description"))->text();
    form.Order = FOrder->value();
    form.Mask = Edit(QStringLiteral("Mask"))->text();
    form.Example = Edit(QStringLiteral("Example"))->text();
    form.FunctionID = Edit(QStringLiteral("FunctionID"))->text();
    form.BarcodeTypes = Edit(QStringLiteral("BarcodeTypes"))->text();
    form.DataMask = Edit(QStringLiteral("DataMask"))->text();
    form.LookupFields = Edit(QStringLiteral("LookupFields"))->text();
    form.DisplayField = Edit(QStringLiteral("DisplayField"))->text();
    form.MultiValue = Edit(QStringLiteral("MultiValue"))->text();
    return form;
}

// Entering a mode doesn't set FMode, so the caller must do that first. Leaving clears it here,
// which makes Editing() false for whatever runs next.
void TfrmScannerSetup::SetEditing(bool editing)
{
    if (!editing)
        FMode.clear();
    FGroup->setEnabled(editing);
    FGrid->setEnabled(!editing);
}

void TfrmScannerSetup::EditClick()
{
    if (!HasRows() || Editing())
        return;
    // The ID is fixed at the start of the edit, and SaveClick uses it instead of asking the query
    // again.
    FEntityID = FQuery->FieldByName("ENTITYID").AsInteger();
    // Copied afresh so that editing starts from the row's listed values.
    CopyRowToFields();
    FMode = QStringLiteral("EDIT");
    SetEditing(true);
    Edit(QStringLiteral("Description"))->setFocus();
}

void TfrmScannerSetup::InsertClick()
{
    if (Editing())
        return;
    // The other fields keep the current row's values: a new form starts as a copy.
    FMode = QStringLiteral("NEW");
    FEntityID = -1;
    SetEditing(true);
    // Only these values are reset. Example, barcode types, data mask, look-up fields, display
    // field and multi value carry over from the row last shown.
    FOrder->setValue(0);
    Edit(QStringLiteral("Description"))->clear();
    Edit(QStringLiteral("Mask"))->clear();
    Edit(QStringLiteral("FunctionID"))->clear();
    Edit(QStringLiteral("Description"))->setFocus();
}

// An exception from Save skips the rest of the block, so the group stays open with the typed
// values and the user can correct them and try again.
void TfrmScannerSetup::SaveClick()
{
    if (!Editing())
        return;
    ShowErrorsOf([this] {
        // Read before SetEditing(false) empties FMode. A new entity goes out with ID -1 and an
        // empty TLoadedRows, an edited one with its own ID and the row as listed. That row is
        // still current because the grid is locked during an edit.
        const bool adding = FMode == QLatin1String("NEW");
        const int id = TCScannerSetup(*FWork).Save(adding ? -1 : FEntityID, FieldsForm(),
                                                   adding ? TLoadedRows() : TLoadedRows::Current(*FQuery));
        // Browsing must resume before the reload, since ShowEntities copies the row into the
        // fields only when no edit is open.
        SetEditing(false);
        ShowEntities();
        // The reload loses the old position, so the saved entity is found again by the ID that
        // Save returned.
        FQuery->Locate(QStringLiteral("ENTITYID"), id);
    });
}

void TfrmScannerSetup::CancelClick()
{
    SetEditing(false);
    // Brings back the current row's values, which discards the typed ones and, after an insert,
    // the cleared ones.
    CopyRowToFields();
}

void TfrmScannerSetup::DeleteClick()
{
    ShowErrorsOf([this] {
        // Checked before the question is asked, so the user never confirms a deletion that has no
        // row to act on.
        if (!HasRows() || Editing())
            return;
        if (!Confirm(QStringLiteral("Are you sure you want to delete this scanner entity?")))
            return;
        TCScannerSetup(*FWork).Delete(FQuery->FieldByName("ENTITYID").AsInteger());
        // Reading the list again also refreshes the fields, or blanks them if the last entity has
        // gone.
        ShowEntities();
    });
}
