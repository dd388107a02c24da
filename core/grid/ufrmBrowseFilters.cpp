/*
 * Fills a list of saved filters and hands back the one picked. ShowFilters reads the user's or the
 * system filters through FFilters and keeps a filter's id and text in its grid row, so looking at
 * the current filter needs no further query. CurrentID, FilterName and FilterText read the grid's
 * current row, and CurrentChanged carries a change of row over to the memo and the menu.
 * RenameFilter and DeleteFilter change the stored filter by its id and then list again. After an
 * accepted exec, the caller reads the name and text from the row that is still current.
 */
#include "core/grid/ufrmBrowseFilters.h"

#include "core/business/uCore.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/dialogs/uPrompts.h"
#include "core/grid/uSavedFilters.h"
#include "platform/exception.h"
#include "platform/db/pgquery.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// ColumnCount stays last so that it equals the number of columns, here 3. A new column goes before
// it and needs a header label at the same position.
enum Column { colName, colCreated, colCreatedBy, ColumnCount };
// Both roles are set on the item in colName, so the id and text must be read from that column,
// whichever cell is current.
constexpr int IdRole = Qt::UserRole;
constexpr int TextRole = Qt::UserRole + 1;


} // namespace

TfrmBrowseFilters::TfrmBrowseFilters(QWidget *parent)
    : QDialog(parent), FFilters(std::make_unique<TSavedFilters>(gCore->Query().Connection()))
{
    setObjectName(QStringLiteral("frmBrowseFilters"));
    setWindowTitle(QStringLiteral("Browse Filters"));

    FUser = new QRadioButton(QStringLiteral("User"), this);
    FUser->setObjectName(QStringLiteral("rbUser"));
    FUser->setChecked(true);
    FSystem = new QRadioButton(QStringLiteral("System"), this);
    FSystem->setObjectName(QStringLiteral("rbSystem"));
    FSystem->setEnabled(gCore->HasAction(EditSystemFiltersRight));

    FGrid = new QTableWidget(0, ColumnCount, this);
    FGrid->setObjectName(QStringLiteral("grdFilters"));
    FGrid->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Created"), QStringLiteral("Created by")});
    FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGrid->verticalHeader()->hide();
    FGrid->horizontalHeader()->setStretchLastSection(true);
    FGrid->setColumnWidth(colName, 220);
    FGrid->setColumnWidth(colCreated, 130);
    FGrid->setContextMenuPolicy(Qt::CustomContextMenu);

    FMemo = new QPlainTextEdit(this);
    FMemo->setObjectName(QStringLiteral("mmFilter"));
    FMemo->setReadOnly(true);

    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("ppFilters"));
    FRename = menu->addAction(QStringLiteral("Rename"));
    FRename->setObjectName(QStringLiteral("mnuRename"));
    FDelete = menu->addAction(QStringLiteral("Delete"));
    FDelete->setObjectName(QStringLiteral("mnuDelete"));

    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));

    auto *kinds = new QHBoxLayout;
    kinds->addWidget(FUser);
    kinds->addWidget(FSystem);
    kinds->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(kinds);
    layout->addWidget(FGrid, 3);
    layout->addWidget(FMemo, 2);
    layout->addLayout(buttons);
    resize(560, 420);

    // The first fill comes before the connections, so it can't run CurrentChanged through a
    // signal; ShowFilters calls it directly.
    ShowFilters();

    // The two radio buttons exclude each other, so FUser toggles on a switch in either direction.
    // Connecting FSystem as well would read the list twice per switch.
    connect(FUser, &QRadioButton::toggled, this, &TfrmBrowseFilters::ShowFilters);
    connect(FGrid, &QTableWidget::currentCellChanged, this, &TfrmBrowseFilters::CurrentChanged);
    connect(FGrid, &QTableWidget::cellDoubleClicked, this, &TfrmBrowseFilters::Choose);
    // A scroll area reports this position in viewport coordinates, hence the mapping through the
    // viewport and not the grid.
    connect(FGrid, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint &at) { menu->popup(FGrid->viewport()->mapToGlobal(at)); });
    connect(FRename, &QAction::triggered, this, &TfrmBrowseFilters::RenameFilter);
    connect(FDelete, &QAction::triggered, this, &TfrmBrowseFilters::DeleteFilter);
    connect(ok, &QPushButton::clicked, this, &TfrmBrowseFilters::Choose);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Defined here because the unique_ptr needs the full TSavedFilters type to delete it, and the
// header just declares that class.
TfrmBrowseFilters::~TfrmBrowseFilters() = default;

void TfrmBrowseFilters::ShowFilters()
{
    // Taken before the rows are cleared, since the id is read from the current row.
    const int keep = CurrentID();
    const bool system = FSystem->isChecked() && FSystem->isEnabled();
    // If the read fails, the list stays empty: the error is shown, then the grid is emptied too,
    // so no rows of the other kind stay under the chosen button.
    QList<TSavedFilter> list;
    try {
        list = FFilters->List(system ? FilterTypeSystem : FilterTypeUser, gCore->User().FUID);
    } catch (const Exception &e) {
        ShowException(e);
    }
    {
        // Keeps the grid from reporting row changes while it is half filled; the one call of
        // CurrentChanged at the end replaces them.
        const QSignalBlocker quiet(FGrid);
        FGrid->setRowCount(0);
        FGrid->setColumnHidden(colCreatedBy, !system);
        // Row 0 is the fallback when the earlier filter is gone, as after a delete or a switch of
        // kind.
        int keepRow = 0;
        for (const TSavedFilter &f : std::as_const(list)) {
            const int row = FGrid->rowCount();
            FGrid->insertRow(row);
            auto *name = new QTableWidgetItem(f.Name);
            name->setData(IdRole, f.FilterID);
            name->setData(TextRole, f.Text);
            FGrid->setItem(row, colName, name);
            FGrid->setItem(row, colCreated,
                           new QTableWidgetItem(f.Created.toString(QStringLiteral("dd/MM/yyyy HH:mm"))));
            FGrid->setItem(row, colCreatedBy, new QTableWidgetItem(f.CreatedBy));
            if (f.FilterID == keep)
                keepRow = row;
        }
        // Row -1 leaves an empty grid without a current cell, which CurrentID turns into 0.
        FGrid->setCurrentCell(list.isEmpty() ? -1 : keepRow, colName);
    }
    CurrentChanged();
}

int TfrmBrowseFilters::CurrentID() const
{
    const QTableWidgetItem *item = FGrid->currentRow() >= 0 ? FGrid->item(FGrid->currentRow(), colName) : nullptr;
    // 0 means that no filter is current; Choose, RenameFilter and DeleteFilter test for it.
    return item ? item->data(IdRole).toInt() : 0;
}

QString TfrmBrowseFilters::FilterName() const
{
    const QTableWidgetItem *item = FGrid->currentRow() >= 0 ? FGrid->item(FGrid->currentRow(), colName) : nullptr;
    return item ? item->text() : QString();
}

QString TfrmBrowseFilters::FilterText() const
{
    const QTableWidgetItem *item = FGrid->currentRow() >= 0 ? FGrid->item(FGrid->currentRow(), colName) : nullptr;
    return item ? item->data(TextRole).toString() : QString();
}

void TfrmBrowseFilters::CurrentChanged()
{
    FMemo->setPlainText(FilterText());
    const bool rows = FGrid->rowCount() > 0;
    FRename->setEnabled(rows);
    FDelete->setEnabled(rows);
}

void TfrmBrowseFilters::Choose()
{
    // OK on an empty list ends as a cancel, so an accepted dialog has a current filter behind it.
    if (CurrentID() == 0)
        return reject();
    accept();
}

void TfrmBrowseFilters::RenameFilter()
{
    // Read before the prompt opens, so the rename goes to the filter that was current when the
    // command was given.
    const int id = CurrentID();
    if (id == 0)
        return;
    QString name;
    if (InputText(name, QStringLiteral("Rename filter"), QStringLiteral("New name"), FilterName()) != mrOk
        || name.trimmed().isEmpty())
        return;
    try {
        FFilters->Rename(id, name);
    } catch (const Exception &e) {
        ShowException(e);
    }
    // Listing again also follows a failed rename. The row is found by id, so the renamed filter
    // stays current even if its position changes.
    ShowFilters();
}

void TfrmBrowseFilters::DeleteFilter()
{
    const int id = CurrentID();
    if (id == 0 || !Confirm(QStringLiteral("Are you sure you want to delete this filter?")))
        return;
    try {
        FFilters->Delete(id);
    } catch (const Exception &e) {
        ShowException(e);
    }
    // After a delete the old id is no longer found and the first row becomes current, or none if
    // the list is now empty.
    ShowFilters();
}
