/*
 * Lets the user put together selection criteria from a list of fields, an expression and a value,
 * and shows them as rows in a grid. FCriteria holds the fields and rows; the grid is only a
 * picture of it, rebuilt by RefreshGrid after every change, so edits go to FCriteria first.
 * Choosing a field brings up the editor panel for its kind, and choosing a grid row selects the
 * field behind it. OK builds the result from the rows, and the form stays open if that fails. The
 * form is reused between shows: FormShow resets the controls, while the rows remain.
 */
#include "core/grid/ufrmSelectionCriteria.h"

#include "core/business/uCore.h"
#include "core/widgets/uJHComboBox.h"

#include <QAction>
#include <QDateEdit>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <climits>

namespace {
// Compared with the text of the expression label to decide whether the second bound of a range is
// enabled.
const QString BetweenText = QStringLiteral("between");
}

TfrmSelectionCriteria::TfrmSelectionCriteria(QWidget *owner) : TModalForm(owner)
{
    // Kept by the screen that made it, for its whole life.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setObjectName(QStringLiteral("frmSelectionCriteria"));
    setWindowTitle(QStringLiteral("Selection criteria"));

    auto *title = new QLabel(QStringLiteral("Specify your selection criteria"), this);
    title->setObjectName(QStringLiteral("lblTitle"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto *subTitle = new QLabel(QStringLiteral("Dynamically create and generate your own selection criteria."), this);
    subTitle->setObjectName(QStringLiteral("lblSubTitle"));

    FFields = new QListWidget(this);
    FFields->setObjectName(QStringLiteral("lstFields"));
    // Also fires when code changes the row, so FormShow and grdTempSelectCell block the list's
    // signals and call lstFieldsClick themselves.
    connect(FFields, &QListWidget::currentRowChanged, this, [this](int) { lstFieldsClick(); });

    FExpr = new QLabel(QStringLiteral("equals"), this);
    FExpr->setObjectName(QStringLiteral("lblExpr"));
    FExpr->setCursor(Qt::PointingHandCursor);
    // A QLabel has no click signal, so eventFilter catches the mouse release and opens the menu.
    FExpr->installEventFilter(this);
    FExprMenu = new QMenu(this);
    FExprMenu->setObjectName(QStringLiteral("pmnExpr"));
    for (const QString &e : TSelectionCriteria::Expressions()) {
        QAction *a = FExprMenu->addAction(e);
        connect(a, &QAction::triggered, this, [this, a] { ChangeExpr(a->text()); });
    }

    FPanels = new QStackedWidget(this);
    FPanels->setObjectName(QStringLiteral("pnlValues"));

    FStringPanel = new QWidget(FPanels);
    FStringPanel->setObjectName(QStringLiteral("pnlString"));
    FString = new QLineEdit(FStringPanel);
    FString->setObjectName(QStringLiteral("edtStringValue"));
    (new QVBoxLayout(FStringPanel))->addWidget(FString);

    FIntegerPanel = new QWidget(FPanels);
    FIntegerPanel->setObjectName(QStringLiteral("pnlInteger"));
    FInteger = new QSpinBox(FIntegerPanel);
    FInteger->setObjectName(QStringLiteral("spnInteger"));
    FIntegerAnd = new QSpinBox(FIntegerPanel);
    FIntegerAnd->setObjectName(QStringLiteral("spnIntegerAnd"));
    for (QSpinBox *s : {FInteger, FIntegerAnd})
        s->setRange(-INT_MAX, INT_MAX);
    FAnd = new QLabel(QStringLiteral("and"), FIntegerPanel);
    FAnd->setObjectName(QStringLiteral("lblAnd"));
    auto *intLayout = new QHBoxLayout(FIntegerPanel);
    intLayout->addWidget(FInteger);
    intLayout->addWidget(FAnd);
    intLayout->addWidget(FIntegerAnd);

    FDatePanel = new QWidget(FPanels);
    FDatePanel->setObjectName(QStringLiteral("pnlDate"));
    FStart = new QDateEdit(FDatePanel);
    FStart->setObjectName(QStringLiteral("dtpStart"));
    FEnd = new QDateEdit(FDatePanel);
    FEnd->setObjectName(QStringLiteral("dtpEnd"));
    for (QDateEdit *d : {FStart, FEnd}) {
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        d->setCalendarPopup(true);
    }
    FStart->setDate(QDate::currentDate());
    FTo = new QLabel(QStringLiteral("to"), FDatePanel);
    FTo->setObjectName(QStringLiteral("lblTo"));
    auto *dateLayout = new QHBoxLayout(FDatePanel);
    dateLayout->addWidget(FStart);
    dateLayout->addWidget(FTo);
    dateLayout->addWidget(FEnd);

    FComboPanel = new QGroupBox(FPanels);
    FComboPanel->setObjectName(QStringLiteral("pnlComboBox"));
    FCombo = new TJHComboBox(FComboPanel);
    FCombo->setObjectName(QStringLiteral("cmbComboBox"));
    FCombo->setMaxVisibleItems(20);
    (new QVBoxLayout(FComboPanel))->addWidget(FCombo);
    // Remembers a chosen building or client, which the lists of areas and customers depend on.
    connect(FCombo, &TJHComboBox::changed, this, &TfrmSelectionCriteria::ComboChanged);

    FPanels->addWidget(FStringPanel);
    FPanels->addWidget(FIntegerPanel);
    FPanels->addWidget(FDatePanel);
    FPanels->addWidget(FComboPanel);

    FAdd = new QPushButton(QStringLiteral("Add"), this);
    FAdd->setObjectName(QStringLiteral("btnAddFilter"));
    connect(FAdd, &QPushButton::clicked, this, &TfrmSelectionCriteria::btnAddFilterClick);

    FGrid = new QTableWidget(0, colCount, this);
    FGrid->setObjectName(QStringLiteral("grdTemp"));
    FGrid->setHorizontalHeaderLabels({QStringLiteral("Field"), QStringLiteral("Expression"), QStringLiteral("Value"),
                                      QStringLiteral("SQL syntax"), QStringLiteral("Data type"),
                                      QStringLiteral("Operator"), QStringLiteral("Tables"),
                                      QStringLiteral("Field name"), QStringLiteral("Combobox value")});
    // The first three columns, field, expression and value, stay visible; everything from the SQL
    // syntax on is carried along hidden.
    for (int c = colSQLSyntax; c < colCount; ++c)
        FGrid->setColumnHidden(c, true);
    FGrid->horizontalHeader()->setStretchLastSection(true);
    FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FGrid->setContextMenuPolicy(Qt::ActionsContextMenu);
    FDeleteRow = new QAction(QStringLiteral("Delete row"), FGrid);
    FDeleteRow->setObjectName(QStringLiteral("mnuDeleteRow"));
    FDeleteRow->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    FClear = new QAction(QStringLiteral("Clear"), FGrid);
    FClear->setObjectName(QStringLiteral("mnuClear"));
    FClear->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    for (QAction *a : {FDeleteRow, FClear}) {
        // The shortcuts work only while the focus is in the grid, so they do not act on the rows
        // while the user types in an editor.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        FGrid->addAction(a);
    }
    connect(FDeleteRow, &QAction::triggered, this, &TfrmSelectionCriteria::DeleteSelectedRow);
    connect(FClear, &QAction::triggered, this, &TfrmSelectionCriteria::ClearRows);
    // cellChanged reports changes made by code as well as by the user, which is why RefreshGrid
    // blocks the grid's signals and grdTempChange checks FIgnoreGridEvents.
    connect(FGrid, &QTableWidget::cellChanged, this, &TfrmSelectionCriteria::grdTempChange);
    connect(FGrid, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int, int) { grdTempSelectCell(row); });

    FStatus = new QStatusBar(this);
    FStatus->setObjectName(QStringLiteral("stbStatus"));
    FStatus->setSizeGripEnabled(false);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { btnOKClick(); });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { btnCancelClick(); });

    auto *layout = new QGridLayout(this);
    layout->addWidget(title, 0, 0, 1, 2);
    layout->addWidget(subTitle, 1, 0, 1, 2);
    layout->addWidget(FFields, 2, 0, 3, 1);
    layout->addWidget(FExpr, 2, 1);
    layout->addWidget(FPanels, 3, 1);
    layout->addWidget(FAdd, 4, 1, Qt::AlignRight | Qt::AlignTop);
    layout->addWidget(FGrid, 5, 0, 1, 2);
    layout->addWidget(buttons, 6, 0, 1, 2);
    layout->addWidget(FStatus, 7, 0, 1, 2);

    // Brings the row actions in line with FCriteria, so they are disabled while there are no rows.
    RefreshGrid();
}

void TfrmSelectionCriteria::AddCriteriaField(const QString &sqlField, const QString &caption, const QString &tables,
                                             int kind)
{
    FCriteria.AddCriteriaField(sqlField, caption, tables, kind);
}

void TfrmSelectionCriteria::showEvent(QShowEvent *event)
{
    // The base form runs FormShow on the first show; every later show starts afresh too.
    const bool again = FShownBefore;
    FShownBefore = true;
    TModalForm::showEvent(event);
    // A spontaneous event comes from the window system, for example when a minimised window is
    // restored; it must not reset what the user has entered.
    if (again && !event->spontaneous())
        FormShow();
}

bool TfrmSelectionCriteria::eventFilter(QObject *watched, QEvent *event)
{
    // Acts on the release, and places the menu directly below the label.
    if (watched == FExpr && event->type() == QEvent::MouseButtonRelease) {
        FExprMenu->popup(FExpr->mapToGlobal(QPoint(0, FExpr->height())));
        return true;
    }
    return TModalForm::eventFilter(watched, event);
}

void TfrmSelectionCriteria::FormShow()
{
    TModalForm::FormShow();
    // Finish and closeEvent leave this flag set, so a form shown again would ignore grid edits
    // without this line.
    FIgnoreGridEvents = false;
    {
        // Clearing the list would otherwise report a row change for each step and switch panels in
        // the middle of the refill.
        const QSignalBlocker block(FFields);
        FFields->clear();
        for (const TCriteriaField &f : FCriteria.Fields())
            FFields->addItem(f.Caption);
    }
    FEnd->setDate(QDate::currentDate());
    FPanels->setCurrentWidget(FStringPanel);
    // -1 and the empty text mean that no building and no client have been chosen yet in this show.
    FBuildingID = -1;
    FClientDesc.clear();
    FStatus->clearMessage();
    RefreshGrid();
    // Rows left from an earlier show bring back the field of the first one. With no rows, no field
    // is selected and the text panel stays in front.
    if (FCriteria.RowCount() > 0) {
        const QSignalBlocker block(FFields);
        FFields->setCurrentRow(FCriteria.FieldIndex(FCriteria.Rows().first().FieldName));
        lstFieldsClick();
    }
}

// Null when no field is selected. The pointer leads into the field list of FCriteria, so callers
// fetch it anew each time instead of keeping it while fields are added.
const TCriteriaField *TfrmSelectionCriteria::SelectedField() const
{
    const int i = FFields->currentRow();
    return i >= 0 && i < FCriteria.Fields().size() ? &FCriteria.Fields()[i] : nullptr;
}

// Brings up the editor for the selected field and enables its second bound only for "between". It
// is called directly as well as by the list's signal, and does nothing without a selected field.
void TfrmSelectionCriteria::lstFieldsClick()
{
    const TCriteriaField *field = SelectedField();
    if (!field)
        return;
    const bool between = FExpr->text() == BetweenText;
    switch (field->Kind) {
    case ckInteger:
        FPanels->setCurrentWidget(FIntegerPanel);
        FIntegerAnd->setEnabled(between);
        FAnd->setEnabled(between);
        FInteger->setFocus();
        break;
    case ckDate:
        FPanels->setCurrentWidget(FDatePanel);
        FEnd->setEnabled(between);
        break;
    case ckLookup:
        FPanels->setCurrentWidget(FComboPanel);
        FComboPanel->setTitle(u' ' + field->Key() + u' ');
        // All lookup fields share one combo box, so its entries are loaded again each time such a
        // field is selected.
        FillCriteriaList();
        break;
    default:
        FPanels->setCurrentWidget(FStringPanel);
        FString->setFocus();
        break;
    }
}

void TfrmSelectionCriteria::ChangeExpr(const QString &caption)
{
    QString text = caption;
    // Menu texts can carry a mnemonic mark, and with it the comparison with BetweenText would
    // fail.
    text.remove(u'&');
    FExpr->setText(text);
    const TCriteriaField *field = SelectedField();
    if (!field)
        return;
    const bool between = text == BetweenText;
    // Only date and integer fields have a second bound; for the other kinds changing the label is
    // enough.
    if (field->Kind == ckDate) {
        FEnd->setEnabled(between);
        // Every choice of an expression resets the start date to six days ago. With today as the
        // end date, the 10th gives the 4th to the 10th, seven days counting both ends.
        FStart->setDate(QDate::currentDate().addDays(-6));
    } else if (field->Kind == ckInteger) {
        FIntegerAnd->setEnabled(between);
        FAnd->setEnabled(between);
    }
}

// Loads the combo box by the key of the selected field. A key that is not listed leaves it empty,
// and so does every key but HUTypeID when there is no gCore.
void TfrmSelectionCriteria::FillCriteriaList()
{
    const TCriteriaField *field = SelectedField();
    FCombo->Clear();
    if (!field)
        return;
    const QString key = field->Key();
    if (key == QStringLiteral("HUTypeID")) {
        // These entries are fixed and need no gCore; "[all]" carries an empty key.
        FCombo->AddItem(QStringLiteral("[all]"), QString());
        FCombo->AddItem(QStringLiteral("Storage"), QStringLiteral("1"));
        FCombo->AddItem(QStringLiteral("Pick"), QStringLiteral("2"));
        FCombo->AddItem(QStringLiteral("Distribution"), QStringLiteral("4"));
    } else if (gCore) {
        if (key == QStringLiteral("BuildingID"))
            gCore->FillBuildings(FCombo, false);
        else if (key == QStringLiteral("AreaID"))
            gCore->FillAreas(FCombo, FBuildingID, false, false);
        else if (key == QStringLiteral("StatusID")) {
            // The same key serves two kinds of status, told apart by the field's alias; any other
            // alias leaves the list empty.
            if (field->Alias() == QStringLiteral("hh"))
                gCore->FillStatuses(FCombo, QStringLiteral("HU header"), false);
            else if (field->Alias() == QStringLiteral("bn"))
                gCore->FillStatuses(FCombo, QStringLiteral("Bin"), false);
        } else if (key == QStringLiteral("ClientID"))
            gCore->FillUserClients(FCombo, false);
        else if (key == QStringLiteral("CustomerID"))
            gCore->FillCustomersOfClient(FCombo, FClientDesc, false);
        else if (key == QStringLiteral("DepartmentNo"))
            gCore->FillDepartments(FCombo, false, false);
        else if (key == QStringLiteral("STKMethodID"))
            gCore->FillStockTakeMethods(FCombo, false);
        else if (key == QStringLiteral("TransactionTypeID"))
            gCore->FillTransactionTypes(FCombo, false, false, false);
    }
    // With exactly two entries the second one, index 1, is selected at once. The HUTypeID list has
    // four and so starts without this step.
    if (FCombo->Count() == 2) {
        FCombo->setCurrentIndex(1);
        FCombo->Change();
    }
}

void TfrmSelectionCriteria::ComboChanged()
{
    const TCriteriaField *field = SelectedField();
    // The check is on the field selected now. When the shared box is refilled for areas, for
    // instance, the selected field is already AreaID, so the remembered building survives.
    if (!field || field->Kind != ckLookup)
        return;
    if (field->Key() == QStringLiteral("BuildingID"))
        FBuildingID = FCombo->currentIndex() >= 0 ? FCombo->ActualInt() : -1;
    else if (field->Key() == QStringLiteral("ClientID"))
        FClientDesc = FCombo->currentText();
}

void TfrmSelectionCriteria::btnAddFilterClick()
{
    const TCriteriaField *field = SelectedField();
    TCriterionInput input;
    if (field) {
        // All editors are read, whichever panel is in front; the field index and the expression
        // are passed along with them.
        input.Text = FString->text();
        input.Start = FInteger->value();
        input.End = FIntegerAnd->value();
        input.StartDate = FStart->date();
        input.EndDate = FEnd->date();
        // The key of the entry on show, so the row always matches what the user saw.
        input.LookupText = FCombo->currentText();
        input.LookupKey = FCombo->Actual();
    }
    FIgnoreGridEvents = true;
    // When AddCriterion returns false, the grid is left as it is.
    if (FCriteria.AddCriterion(FFields->currentRow(), FExpr->text(), input))
        RefreshGrid();
    FIgnoreGridEvents = false;
}

void TfrmSelectionCriteria::DeleteSelectedRow()
{
    const int row = FGrid->currentRow();
    if (row < 0)
        return;
    // Grid rows and criteria rows have the same order, so the grid's row number serves as the
    // index.
    FCriteria.DeleteRow(row);
    RefreshGrid();
}

void TfrmSelectionCriteria::ClearRows()
{
    FCriteria.Clear();
    RefreshGrid();
}

// Rebuilds the whole grid from FCriteria and enables the row actions only when there are rows.
// Call it after each change to the rows, or the row numbers of the grid no longer fit those of
// FCriteria.
void TfrmSelectionCriteria::RefreshGrid()
{
    // The former state is put back at the end, not simply cleared, so a caller that was already
    // ignoring grid events goes on doing so.
    const bool ignoring = FIgnoreGridEvents;
    FIgnoreGridEvents = true;
    {
        const QSignalBlocker block(FGrid);
        const QList<TCriterionRow> &rows = FCriteria.Rows();
        FGrid->setRowCount(int(rows.size()));
        for (int r = 0; r < rows.size(); ++r) {
            const TCriterionRow &row = rows[r];
            // The order must match the column constants and the header labels, and the list must
            // have at least colCount entries, since the loop below indexes it by column.
            const QStringList cells{row.Field,     row.Expression, row.Value,     row.SQLSyntax,    row.DataType,
                                    row.Operator,  row.Tables,     row.FieldName, row.ComboboxValue};
            for (int c = 0; c < colCount; ++c) {
                auto *item = new QTableWidgetItem(cells[c]);
                // Only the expression and the value can be edited in place.
                if (c != colExpression && c != colValue)
                    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
                // The table takes ownership of the new item and deletes the one it replaces, so no
                // item pointer may be kept across a refresh.
                FGrid->setItem(r, c, item);
            }
        }
    }
    FIgnoreGridEvents = ignoring;
    const bool any = FCriteria.RowCount() > 0;
    FDeleteRow->setEnabled(any);
    FClear->setEnabled(any);
}

void TfrmSelectionCriteria::grdTempChange(int row, int column)
{
    if (FIgnoreGridEvents || (column != colExpression && column != colValue))
        return;
    // A cell without an item counts as empty text.
    const QString expression = FGrid->item(row, colExpression) ? FGrid->item(row, colExpression)->text() : QString();
    const QString value = FGrid->item(row, colValue) ? FGrid->item(row, colValue)->text() : QString();
    // Both cells are passed whichever one was edited. The refresh afterwards shows the row as
    // FCriteria now holds it, which need not be what was typed.
    FCriteria.EditCell(row, expression, value);
    FStatus->showMessage(FCriteria.StatusText());
    RefreshGrid();
}

void TfrmSelectionCriteria::grdTempSelectCell(int row)
{
    // The row is -1 when the grid loses its current cell.
    if (FIgnoreGridEvents || row < 0 || row >= FCriteria.RowCount())
        return;
    const int field = FCriteria.FieldIndex(FCriteria.Rows()[row].FieldName);
    if (field < 0)
        return;
    // With the signal blocked and the call made by hand, the panel is updated exactly once, even
    // if the field was already the selected one.
    const QSignalBlocker block(FFields);
    FFields->setCurrentRow(field);
    lstFieldsClick();
}

// Common end of OK and Cancel. Without rows the results are cleared for either button; with rows
// OK builds them, and Cancel leaves them as they were.
void TfrmSelectionCriteria::Finish(TModalResult result)
{
    if (FCriteria.RowCount() == 0) {
        FCriteria.ClearResults();
    } else if (result != mrCancel) {
        // The form stays open when the criteria cannot be built, and nothing has been changed yet
        // that would have to be undone.
        if (!FCriteria.BuildCriteria())
            return;
    }
    // Stays set after closing, so that late grid signals are ignored until the next FormShow.
    FIgnoreGridEvents = true;
    // Tells closeEvent that a result is already being delivered, so it does not replace an OK with
    // Cancel. The flag is reset after CloseWith, which relies on the form not being deleted on
    // close, as the constructor arranges.
    FFinishing = true;
    CloseWith(result);
    FFinishing = false;
}

void TfrmSelectionCriteria::btnOKClick()
{
    Finish(mrOk);
}

void TfrmSelectionCriteria::btnCancelClick()
{
    Finish(mrCancel);
}

void TfrmSelectionCriteria::closeEvent(QCloseEvent *event)
{
    // The window's own close is Cancel.
    if (!FFinishing) {
        // Does what Finish does for Cancel: no rows means cleared results, and existing rows leave
        // the earlier results alone.
        if (FCriteria.RowCount() == 0)
            FCriteria.ClearResults();
        FIgnoreGridEvents = true;
        SetModalResult(mrCancel);
    }
    TModalForm::closeEvent(event);
}
