/*
 * Builds the screen that lists box dimensions above an edit panel and passes each action on the
 * current row to TCDimensions. The filter boxes and the grid's sort order become the list's SQL,
 * and the current row feeds the popup menu, the panel and the actions. FEditID and FLoaded carry
 * the row being edited from EditClick to SaveClick, and a successful change lists the rows again.
 * Compressing serves events while it runs, so the form may be closed or destroyed in the middle;
 * FClosing and a guarded pointer tell the loop to stop.
 */
#include "setup/measures/ufrmDimensions.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/uMainMenu.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"
#include "setup/measures/uDimensions.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QCheckBox *MakeCheck(QWidget *parent, const char *name, const QString &caption, bool checked)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    box->setChecked(checked);
    return box;
}

// A maxLength of 0 sets no limit here and leaves Qt's own default in place, as the three measure
// fields do.
QLineEdit *MakeDimensionEdit(QWidget *parent, const char *name, int maxLength = 0)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    return edit;
}

} // namespace

TfrmDimensions::TfrmDimensions(QWidget *owner) : TfrmListEdit(owner)
{
    setObjectName(QStringLiteral("frmDimensions"));
    setWindowTitle(QStringLiteral("Dimensions"));
    // When the base form did not open, the constructor stops here and the widget pointers stay
    // null, so the other methods count on a form that opened.
    if (!Opened())
        return;

    auto *filter = new QHBoxLayout;
    FFilterActive = MakeCheck(this, "chkActive", QStringLiteral("Active"), true);
    FFilterHU = MakeCheck(this, "chkHU", QStringLiteral("HU"), false);
    FFilterBin = MakeCheck(this, "chkBin", QStringLiteral("Bin"), false);
    FFilterDU = MakeCheck(this, "chkDUGen", QStringLiteral("DU Gen"), false);
    FFilterDUConfirm = MakeCheck(this, "chkDUConfirm", QStringLiteral("DU Confirm"), false);
    FShow = new QPushButton(QStringLiteral("Show"), this);
    FShow->setObjectName(QStringLiteral("btnShow"));
    FCompress = new QPushButton(QStringLiteral("Compress Dimensions"), this);
    FCompress->setObjectName(QStringLiteral("btnCompress"));
    // Without the CompressDimensions action the button stays disabled. CompressClick can therefore
    // enable it again afterwards without asking for the right, because it could only be clicked
    // while enabled.
    FCompress->setEnabled(gCore->HasAction(QStringLiteral("CompressDimensions")));
    for (QWidget *w :
         {static_cast<QWidget *>(FFilterActive), static_cast<QWidget *>(FFilterHU), static_cast<QWidget *>(FFilterBin),
          static_cast<QWidget *>(FFilterDU), static_cast<QWidget *>(FFilterDUConfirm), static_cast<QWidget *>(FShow)})
        filter->addWidget(w);
    filter->addStretch();
    filter->addWidget(FCompress);

    // The columns that end in true are the flag fields, which the code below compares with 1.
    MakeList("qryDimensions", "grdDimensions",
             {{"DIMENSIONID", "ID", 50},
              {"ACTIVEIND", "Active", 50, true},
              {"DIMENSIONCODE", "Code", 80},
              {"DIMENSIONDESC", "Description", 180},
              {"DIMLENGTH", "Length", 70},
              {"DIMWIDTH", "Width", 70},
              {"DIMHEIGHT", "Height", 70},
              {"DIMCUBE", "Cube", 70},
              {"DIMTYPEHU", "HU", 40, true},
              {"DIMTYPEBIN", "Bin", 40, true},
              {"DIMTYPEDU", "DU Gen", 55, true},
              {"DIMTYPEDUCONFIRM", "DU Confirm", 70, true}});

    // The panel has to exist first, because FPanel is handed as parent to the fields that follow.
    MakePanel();
    FCode = MakeDimensionEdit(FPanel, "edtCode", 10);
    FDescription = MakeDimensionEdit(FPanel, "edtDescription", 30);
    // All four ticked when the screen opens.
    FTypeHU = MakeCheck(FPanel, "chkTypeHU", QStringLiteral("HU"), true);
    FTypeBin = MakeCheck(FPanel, "chkTypeBin", QStringLiteral("Bin"), true);
    FTypeDU = MakeCheck(FPanel, "chkTypeDU", QStringLiteral("DU Gen"), true);
    FTypeDUConfirm = MakeCheck(FPanel, "chkTypeDUConfirm", QStringLiteral("DU Confirm"), true);
    FLength = MakeDimensionEdit(FPanel, "edtLength");
    FWidth = MakeDimensionEdit(FPanel, "edtWidth");
    FHeight = MakeDimensionEdit(FPanel, "edtHeight");
    FCube = new QLabel(FPanel);
    FCube->setObjectName(QStringLiteral("lblCube"));
    auto *fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("Code"), FPanel), 0, 0);
    fields->addWidget(FCode, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("Description"), FPanel), 0, 2);
    fields->addWidget(FDescription, 0, 3, 1, 3);
    auto *types = new QHBoxLayout;
    for (QCheckBox *box : {FTypeHU, FTypeBin, FTypeDU, FTypeDUConfirm})
        types->addWidget(box);
    types->addStretch();
    fields->addLayout(types, 1, 1, 1, 5);
    fields->addWidget(new QLabel(QStringLiteral("Length"), FPanel), 2, 0);
    fields->addWidget(FLength, 2, 1);
    fields->addWidget(new QLabel(QStringLiteral("Width"), FPanel), 2, 2);
    fields->addWidget(FWidth, 2, 3);
    fields->addWidget(new QLabel(QStringLiteral("Height (mm)"), FPanel), 2, 4);
    fields->addWidget(FHeight, 2, 5);
    fields->addWidget(FCube, 3, 1, 1, 5);
    LayOutPanel(fields);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filter);
    AddListAndPanel(layout);
    // The fields are still empty and their signals not yet connected, so the label gets its first
    // text from this direct call.
    UpdateCube();

    MakePopup("ppDimensions", [this] { ShowErrorsOf([this] { ppDimensionsPopup(); }); });
    connect(AddMenuItem(FPopup, "miActivate", QStringLiteral("Activate")), &QAction::triggered, this,
            [this] { SetActiveClick(true); });
    connect(AddMenuItem(FPopup, "miDeactivate", QStringLiteral("Deactivate")), &QAction::triggered, this,
            [this] { SetActiveClick(false); });
    FPopup->addSeparator();
    AddEditItems();
    FPopup->addSeparator();
    // The captions are what the user sees; the column name is what reaches ToggleTypeClick, which
    // uses it both to read the current row and to tell TCDimensions which flag to change.
    const struct {
        const char *Name;
        const char *Caption;
        const char *Column;
    } toggles[] = {{"miToggleHU", "Toggle type HU", "DIMTYPEHU"},
                   {"miToggleBin", "Toggle type Bin", "DIMTYPEBIN"},
                   {"miToggleDU", "Toggle type DU Gen", "DIMTYPEDU"},
                   {"miToggleDUConfirm", "Toggle type DU Confirm", "DIMTYPEDUCONFIRM"}};
    for (const auto &toggle : toggles) {
        // The lambda keeps its own copy of the column name, since the loop variable is gone by the
        // time the menu item is clicked.
        const QString column = QLatin1String(toggle.Column);
        connect(AddMenuItem(FPopup, toggle.Name, QLatin1String(toggle.Caption)), &QAction::triggered, this,
                [this, column] { ToggleTypeClick(column); });
    }
    // The sort order is part of the SQL, so a click on a column title has to run the query again.
    connect(FGrid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { ShowDimensions(); }); });
    connect(FShow, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { ShowDimensions(); }); });
    connect(FCompress, &QPushButton::clicked, this, [this] { CompressClick(); });
    // QLineEdit sends textChanged for setText and clear as well as for typing, so the cube also
    // follows when EditClick fills the fields or AddClick empties them.
    for (QLineEdit *measure : {FLength, FWidth, FHeight})
        connect(measure, &QLineEdit::textChanged, this, [this] { UpdateCube(); });
}

TfrmDimensions::~TfrmDimensions() = default;

// The flag is set before the base class closes the form, so a compress loop further down the call
// stack finds it at its next check.
void TfrmDimensions::FormClose()
{
    // A running compress stops after its current row.
    FClosing = true;
    TfrmBase::FormClose();
}

// The filter boxes are read at the time of the call. A tick changed without pressing Show
// therefore also takes effect at the next sort, save, activation or type toggle, since these list
// again through here.
void TfrmDimensions::ShowDimensions()
{
    TDimensionFilter filter;
    filter.Active = FFilterActive->isChecked();
    filter.TypeHU = FFilterHU->isChecked();
    filter.TypeBin = FFilterBin->isChecked();
    filter.TypeDU = FFilterDU->isChecked();
    filter.TypeDUConfirm = FFilterDUConfirm->isChecked();
    // SortFields only ever holds plain or quoted names with an optional " DESC".
    RefreshQuery(*FQuery, TCDimensions::ListSQL(filter, FGrid->SortFields()), 1);
}

// Gives -1 when the list is closed or empty, the same value that SaveClick passes for a new
// dimension, so callers check HasRows before they use it.
int TfrmDimensions::CurrentID() const
{
    return HasRows() ? FQuery->FieldByName("DIMENSIONID").AsInteger() : -1;
}

// With a current row exactly one of Activate and Deactivate is enabled: ACTIVEIND 1 gives
// Deactivate, another value gives Activate. With no rows only Add remains.
void TfrmDimensions::ppDimensionsPopup()
{
    const bool rows = HasRows();
    const bool active = rows && FQuery->FieldByName("ACTIVEIND").AsInteger() == 1;
    PopupItem(QStringLiteral("miActivate"))->setEnabled(rows && !active);
    PopupItem(QStringLiteral("miDeactivate"))->setEnabled(rows && active);
    PopupItem(QStringLiteral("miAdd"))->setEnabled(true);
    for (const char *name : {"miEdit", "miDelete", "miToggleHU", "miToggleBin", "miToggleDU", "miToggleDUConfirm"})
        PopupItem(QLatin1String(name))->setEnabled(rows);
}

// The raw texts are passed on, so CubeText also gets empty and half-typed values while the user is
// still typing.
void TfrmDimensions::UpdateCube()
{
    FCube->setText(TCDimensions::CubeText(FLength->text(), FWidth->text(), FHeight->text()));
}

// Only the text fields are emptied. The type ticks stand as the constructor, the last edit or the
// last save left them.
void TfrmDimensions::AddClick()
{
    FEditID = -1;
    for (QLineEdit *edit : {FCode, FDescription, FLength, FWidth, FHeight})
        edit->clear();
    ShowPanel(false, FCode);
}

void TfrmDimensions::EditClick()
{
    ShowErrorsOf([this] {
        if (!HasRows())
            return;
        // The ID and the loaded state are taken from the same row at the same moment, because
        // SaveClick runs later, when the grid may stand on another row.
        FEditID = CurrentID();
        FLoaded = TLoadedRows::Current(*FQuery);
        FCode->setText(FQuery->FieldByName("DIMENSIONCODE").AsString());
        FDescription->setText(FQuery->FieldByName("DIMENSIONDESC").AsString());
        FLength->setText(FQuery->FieldByName("DIMLENGTH").AsString());
        FWidth->setText(FQuery->FieldByName("DIMWIDTH").AsString());
        FHeight->setText(FQuery->FieldByName("DIMHEIGHT").AsString());
        // A flag is ticked for the value 1 alone; other values show as unticked.
        FTypeHU->setChecked(FQuery->FieldByName("DIMTYPEHU").AsInteger() == 1);
        FTypeBin->setChecked(FQuery->FieldByName("DIMTYPEBIN").AsInteger() == 1);
        FTypeDU->setChecked(FQuery->FieldByName("DIMTYPEDU").AsInteger() == 1);
        FTypeDUConfirm->setChecked(FQuery->FieldByName("DIMTYPEDUCONFIRM").AsInteger() == 1);
        ShowPanel(true, FCode);
    });
}

// The record carries the texts as typed, so checking and converting them is left to TCDimensions.
// Editing() decides between an update of FEditID and a new dimension, marked by -1.
void TfrmDimensions::SaveClick()
{
    ShowErrorsOf([this] {
        TDimensionRecord record;
        record.Code = FCode->text();
        record.Description = FDescription->text();
        record.Length = FLength->text();
        record.Width = FWidth->text();
        record.Height = FHeight->text();
        record.TypeHU = FTypeHU->isChecked();
        record.TypeBin = FTypeBin->isChecked();
        record.TypeDU = FTypeDU->isChecked();
        record.TypeDUConfirm = FTypeDUConfirm->isChecked();
        record.Loaded = FLoaded;
        // A refusal leaves here before the fields are cleared, and an exception does too, so the
        // panel stays open with what the user typed.
        if (!TCDimensions(*gCore, *FWork).Save(record, Editing() ? FEditID : -1))
            return;
        for (QLineEdit *edit : {FCode, FDescription, FLength, FWidth, FHeight})
            edit->clear();
        // These are the ticks the next add starts with, as AddClick does not set them.
        FTypeHU->setChecked(true);
        FTypeBin->setChecked(false);
        FTypeDU->setChecked(true);
        FTypeDUConfirm->setChecked(true);
        HidePanel();
        ShowDimensions();
    });
}

// DeleteCurrent gets the question and the delete as two callbacks. Both read the current row when
// they are called, so the code shown in the question and the ID deleted belong together as long as
// the row does not move in between.
void TfrmDimensions::DeleteClick()
{
    DeleteCurrent(
        [this] {
            return QStringLiteral("Are you sure that you want to delete dimension \"%1\"?")
                .arg(FQuery->FieldByName("DIMENSIONCODE").AsString());
        },
        [this] { TCDimensions(*gCore, *FWork).Delete(CurrentID()); });
}

void TfrmDimensions::SetActiveClick(bool active)
{
    ShowErrorsOf([this, active] {
        if (!HasRows())
            return;
        // Besides the wanted state, the state shown in the list goes along, so TCDimensions knows
        // what the user was looking at.
        TCDimensions(*gCore, *FWork).SetActive(CurrentID(), active, FQuery->FieldByName("ACTIVEIND").AsInteger() == 1);
        ShowDimensions();
    });
}

void TfrmDimensions::ToggleTypeClick(const QString &column)
{
    // The column is captured by reference, which relies on ShowErrorsOf running the lambda before
    // it returns.
    ShowErrorsOf([this, &column] {
        if (!HasRows())
            return;
        // The last argument is the flag as shown now, not the new value: a row with DIMTYPEHU 1
        // passes true.
        TCDimensions(*gCore, *FWork).ToggleType(CurrentID(), column, FQuery->FieldByName(column).AsInteger() == 1);
        ShowDimensions();
    });
}

void TfrmDimensions::CompressClick()
{
    ShowErrorsOf([this] {
        TCDimensions dimensions(*gCore, *FWork);
        // Called for its effect, with the result dropped, before the percentage is put into the
        // question. If it throws, the user is not asked and nothing is compressed.
        dimensions.Tolerance();
        if (!Confirm(QStringLiteral("Are you sure you want to compress the existing dimensions using a tolerance "
                                    "percentage of ") +
                     dimensions.TolerancePercent() + QStringLiteral("?")))
            return;
        // The callback below handles events while rows are processed, so an enabled button could
        // start a second compress inside the first.
        FCompress->setEnabled(false);
        // Events are served after every row: the screen may be closed meanwhile.
        const QPointer<TfrmDimensions> self(this);
        int deleted = 0;
        try {
            // The callback runs pending events first and checks afterwards, so a close handled in
            // that very call already returns false. The guarded pointer is tested before FClosing,
            // because the member cannot be read once the form is destroyed.
            deleted = dimensions.Compress([self] {
                QApplication::processEvents();
                return self && !self->FClosing;
            });
        } catch (...) {
            // The form may have been destroyed before the exception arrived; the error is passed
            // on to ShowErrorsOf either way.
            if (self)
                FCompress->setEnabled(true);
            throw;
        }
        // A destroyed form has no button to enable and gives no message. One that is closing but
        // still exists goes on and reports the count that Compress returned.
        if (!self)
            return;
        FCompress->setEnabled(true);
        ShowInformation(QStringLiteral("Done.  %1 dimension(s) deleted").arg(deleted));
    });
}
