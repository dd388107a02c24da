/*
 * Maintains the custom statuses in a grid with an edit panel below it that is hidden until needed.
 * Add and Edit record the mode and the id, fill the panel and lock the grid; Save or Cancel closes
 * the panel and unlocks it. FMode and FEditID carry the choice from opening the panel to saving.
 * The list is read again after a save or delete.
 */
#include "setup/ufrmCustomStatuses.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "core/shell/uMainMenu.h"
#include "core/widgets/uScreenParts.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"
#include "setup/uCustomStatuses.h"

#include <QAction>
#include <QFormLayout>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TfrmCustomStatuses::TfrmCustomStatuses(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmCustomStatuses"));
    setWindowTitle(QStringLiteral("Custom Statuses"));
    // When the base form did not open, no grid, panel or menu is created, and the member pointers
    // stay unset by this constructor.
    if (!Opened())
        return;

    const TDataGrid list = MakeDataGrid(this, &dmMain->dbMain(), "qryStatuses", "grdStatuses",
                                        {{"STATUSDESC", "Description", 200},
                                         {"SORTINDEX", "Sort Index", 70},
                                         {"CREATEDATE", "Created", 130},
                                         {"CREATEDBY", "Created by", 130},
                                         {"MODIFYDATE", "Modified", 130},
                                         {"MODIFIEDBY", "Modified by", 130}});
    FQuery = list.Query;
    FSource = list.Source;
    FGrid = list.Grid;
    // Kept apart from the list query, so that saving, deleting and fetching the next number leave
    // the grid's rows in place.
    FWork = new TPgQuery(&dmMain->dbMain(), this);
    FWork->setObjectName(QStringLiteral("qryWork"));

    FPanel = new QWidget(this);
    FPanel->setObjectName(QStringLiteral("pnlEdit"));
    FDescription = new QLineEdit(FPanel);
    FDescription->setObjectName(QStringLiteral("edtStatus"));
    FDescription->setMaxLength(30);
    FSortOrder = new QSpinBox(FPanel);
    FSortOrder->setObjectName(QStringLiteral("seSortOrder"));
    // QSpinBox clamps what setValue gives it: 0 would show as 1, and 10000 as 9999. The bounds
    // therefore apply to loaded and suggested values too, not just typed ones.
    FSortOrder->setRange(1, 9999);
    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("Status"), FDescription);
    fields->addRow(QStringLiteral("Sort Order"), FSortOrder);
    auto *panelLayout = new QVBoxLayout(FPanel);
    panelLayout->addLayout(fields);
    const QList<QPushButton *> buttons = AddButtonRow(
        panelLayout, FPanel, {{"btnSave", QStringLiteral("Save"), true}, {"btnCancel", QStringLiteral("Cancel")}});
    // The index follows the order of the button row above: 0 is Save, 1 is Cancel. Reordering that
    // list would swap the shortcut and the click handlers connected below.
    buttons[1]->setShortcut(QKeySequence(Qt::Key_Escape));
    FPanel->hide();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FGrid, 1);
    layout->addWidget(FPanel);

    FPopup = MakeGridPopup(FGrid, "ppStatuses", this);
    connect(AddMenuItem(FPopup, "miAdd", QStringLiteral("Add")), &QAction::triggered, this, [this] { AddClick(); });
    connect(AddMenuItem(FPopup, "miEdit", QStringLiteral("Edit")), &QAction::triggered, this, [this] { EditClick(); });
    connect(AddMenuItem(FPopup, "miDelete", QStringLiteral("Delete")), &QAction::triggered, this,
            [this] { DeleteClick(); });
    connect(FPopup, &QMenu::aboutToShow, this, [this] { ppStatusesPopup(); });
    connect(buttons[0], &QPushButton::clicked, this, [this] { SaveClick(); });
    connect(buttons[1], &QPushButton::clicked, this, [this] { CancelClick(); });
}

TfrmCustomStatuses::~TfrmCustomStatuses() = default;

// Finds a menu item by object name and gives null when there is none. The names passed in must
// match those given to AddMenuItem in the constructor.
QAction *TfrmCustomStatuses::PopupItem(const QString &name) const
{
    return FPopup->findChild<QAction *>(name);
}

void TfrmCustomStatuses::FormShow()
{
    TfrmBase::FormShow();
    ShowErrorsOf([this] { ShowStatuses(); });
    SetFormLoading(false);
}

void TfrmCustomStatuses::ShowStatuses()
{
    RefreshQuery(*FQuery, TCCustomStatuses::ListSQL(), 1);
    // Brings Edit and Delete in line with the new row count at once, without waiting for the menu
    // to open.
    ppStatusesPopup();
}

bool TfrmCustomStatuses::HasRows() const
{
    return FQuery->Active() && !FQuery->IsEmpty();
}

void TfrmCustomStatuses::ppStatusesPopup()
{
    PopupItem(QStringLiteral("miEdit"))->setEnabled(HasRows());
    PopupItem(QStringLiteral("miDelete"))->setEnabled(HasRows());
}

void TfrmCustomStatuses::ShowPanel()
{
    FPanel->show();
    // With the grid disabled, the user cannot move to or double-click another row while the panel
    // holds one row's values.
    FGrid->setEnabled(false);
    FDescription->setFocus();
}

void TfrmCustomStatuses::HidePanel()
{
    FGrid->setEnabled(true);
    FPanel->hide();
}

void TfrmCustomStatuses::AddClick()
{
    ShowErrorsOf([this] {
        FMode = QStringLiteral("ADD");
        FEditID = -1;
        // Fetched before the panel is shown, so if this read raises, the panel does not open. The
        // suggested number can still be changed by the user.
        FSortOrder->setValue(TCCustomStatuses(*gCore, *FWork).NextStatusID());
        FDescription->clear();
        ShowPanel();
    });
}

void TfrmCustomStatuses::EditClick()
{
    if (!HasRows())
        return;
    FMode = QStringLiteral("EDIT");
    // The id is remembered here, so Save does not depend on which row is current by then.
    FEditID = FQuery->FieldByName("STATUSID").AsInteger();
    FDescription->setText(FQuery->FieldByName("STATUSDESC").AsString());
    FSortOrder->setValue(FQuery->FieldByName("SORTINDEX").AsInteger());
    ShowPanel();
}

void TfrmCustomStatuses::SaveClick()
{
    ShowErrorsOf([this] {
        // An id of -1 stands for a new status. If Save raises, the lines after it are skipped, so
        // the panel stays open with the typed text for another try.
        TCCustomStatuses(*gCore, *FWork)
            .Save(FMode == QLatin1String("EDIT") ? FEditID : -1, FDescription->text(), FSortOrder->value());
        FDescription->clear();
        FSortOrder->setValue(1);
        HidePanel();
        ShowStatuses();
    });
}

void TfrmCustomStatuses::CancelClick()
{
    // The typed values stay in the hidden fields, which does no harm because Add and Edit both
    // overwrite them before showing the panel.
    HidePanel();
}

void TfrmCustomStatuses::DeleteClick()
{
    ShowErrorsOf([this] {
        if (!HasRows())
            return;
        // Read before the question is asked, so the user sees which status will go. Declining
        // returns without touching the database.
        const QString description = FQuery->FieldByName("STATUSDESC").AsString();
        if (!Confirm(QStringLiteral("Are you sure that you want to delete custom status \"%1\"?").arg(description)))
            return;
        TCCustomStatuses(*gCore, *FWork).Delete(FQuery->FieldByName("STATUSID").AsInteger());
        ShowStatuses();
    });
}
