/*
 * Gives list screens their common frame: a grid, an edit panel under it and a pop-up menu. A
 * subclass builds them in order, MakeList and MakePanel before AddListAndPanel and LayOutPanel,
 * and MakePopup before AddEditItems, since each step uses pointers set by earlier ones. The panel
 * and the grid take turns: opening the panel disables the grid, and hiding it enables the grid
 * again.
 */
#include "core/widgets/ufrmListEdit.h"

#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"

#include <QAction>
#include <QBoxLayout>
#include <QMenu>

TfrmListEdit::TfrmListEdit(QWidget *owner) : TfrmBase(owner) {}

TfrmListEdit::~TfrmListEdit() = default;

QAction *TfrmListEdit::PopupItem(const QString &name) const
{
    // Needs MakePopup to have run, because FPopup is used without a test.
    return FPopup->findChild<QAction *>(name);
}

void TfrmListEdit::FormShow()
{
    TfrmBase::FormShow();
    ShowErrorsOf([this] { ShowList(); });
    // Cleared after ShowList, so changes signalled while the list is read do not mark the data as
    // changed.
    SetFormLoading(false);
}

void TfrmListEdit::MakeList(const char *queryName, const char *gridName,
                            std::initializer_list<TGridColumnSpec> columns, QWidget *parent)
{
    // Uses dmMain directly, so call it only when Opened() is true.
    const TDataGrid list = MakeDataGrid(parent ? parent : this, &dmMain->dbMain(), queryName, gridName, columns);
    FQuery = list.Query;
    FSource = list.Source;
    FGrid = list.Grid;
    // A second query on the same connection, so other statements need not replace the list's
    // result.
    FWork = new TPgQuery(&dmMain->dbMain(), this);
    FWork->setObjectName(QStringLiteral("qryWork"));
}

QWidget *TfrmListEdit::MakePanel(QWidget *parent)
{
    FPanel = new QWidget(parent ? parent : this);
    FPanel->setObjectName(QStringLiteral("pnlEdit"));
    return FPanel;
}

void TfrmListEdit::LayOutPanel(QLayout *fields)
{
    LayOutEditPanel(FPanel, fields, this, [this] { SaveClick(); }, [this] { CancelClick(); });
}

void TfrmListEdit::AddListAndPanel(QBoxLayout *layout)
{
    layout->addWidget(FGrid, 1);
    layout->addWidget(FPanel);
}

QMenu *TfrmListEdit::MakePopup(const char *name, const std::function<void()> &beforeShow)
{
    FPopup = MakeGridPopup(FGrid, name, this);
    if (beforeShow)
        connect(FPopup, &QMenu::aboutToShow, this, beforeShow);
    return FPopup;
}

void TfrmListEdit::AddEditItems()
{
    AddListEditItems(
        FPopup, this, [this] { AddClick(); }, [this] { EditClick(); }, [this] { DeleteClick(); });
}

void TfrmListEdit::EnableRowItems()
{
    PopupItem(QStringLiteral("miEdit"))->setEnabled(HasRows());
    PopupItem(QStringLiteral("miDelete"))->setEnabled(HasRows());
}

bool TfrmListEdit::HasRows() const
{
    // Active is tested first, so a query not yet opened counts as having no rows.
    return FQuery->Active() && !FQuery->IsEmpty();
}

void TfrmListEdit::ShowPanel(bool editing, QWidget *focus)
{
    FEditing = editing;
    // Kept now: the list may be read again before Save, and the save is of what was shown.
    FEditedRow = editing ? TLoadedRows::Current(*FQuery) : TLoadedRows();
    FPanel->show();
    // With the grid disabled, the user cannot move to another row while the panel is open.
    FGrid->setEnabled(false);
    focus->setFocus();
}

void TfrmListEdit::HidePanel()
{
    FGrid->setEnabled(true);
    FPanel->hide();
}

void TfrmListEdit::CancelClick()
{
    HidePanel();
}

void TfrmListEdit::DeleteCurrent(const std::function<QString()> &question, const std::function<void()> &remove)
{
    ShowErrorsOf([&] {
        if (!HasRows())
            return;
        // The question is built only once a row is known to exist, so its text can use the current
        // row. Declining leaves the list as it is; after a removal it is read again.
        if (!Confirm(question()))
            return;
        remove();
        ShowList();
    });
}
