/*
 * Edits the list of datasets, each a description and a server, in a modal-style form whose working
 * copy is the table itself. The constructor fills the table from gSettings; selecting a row loads
 * its two cells into the edit fields, and typing there writes back to the same row. gSettings and
 * the current user's settings store stay untouched until OK, which reads the table, validates it
 * and applies it, so Cancel drops the edits. The row selected at OK also becomes the active
 * dataset.
 */
#include "core/shell/ufrmConnectionSettings.h"

#include "core/dialogs/uMessageDlg.h"
#include "platform/exception.h"
#include "platform/os/settingsstore.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

// Returns the first failure found, or an empty string when the rows are valid. Messages count rows
// from 1: if the second row has a blank server, i is 1 and the text names dataset 2. Text made of
// spaces counts as blank.
QString ValidateDatasets(const QList<TDatasetItem> &rows)
{
    if (rows.isEmpty())
        return QStringLiteral("You must have at least one dataset");
    for (int i = 0; i < rows.size(); ++i) {
        if (rows[i].Description.trimmed().isEmpty())
            return QStringLiteral("Dataset %1 does not have a description").arg(i + 1);
        if (rows[i].ServerIP.trimmed().isEmpty())
            return QStringLiteral("Dataset %1 does not have a server IP or host name").arg(i + 1);
    }
    return {};
}

// Expects rows that have passed ValidateDatasets, as it checks nothing itself. A selected value
// outside the list, such as the -1 for no selection, leaves the active dataset as it was.
void ApplyDatasets(const QList<TDatasetItem> &rows, int selected)
{
    gSettings.DatasetCount = int(rows.size());
    gSettings.Datasets = rows;
    if (selected >= 0 && selected < rows.size())
        gSettings.ActiveDataset = rows[selected];
    platform::SettingsStore &store = platform::currentUserStore();
    // Deleted before the save, so that values stored under this key for an earlier list do not
    // linger beside the new ones.
    store.deleteKey(kAuthConnectionsKey);
    SaveConnectionSettings(store);
}

TfrmConnectionSettings::TfrmConnectionSettings(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmConnectionSettings"));
    setWindowTitle(QStringLiteral("Zarn5 Connection Settings"));

    auto *layout = new QVBoxLayout(this);

    auto *grpDatasets = new QGroupBox(QStringLiteral("Datasets"), this);
    auto *datasetsLayout = new QVBoxLayout(grpDatasets);
    lstDatasets = new QTableWidget(0, 2, grpDatasets);
    lstDatasets->setObjectName(QStringLiteral("lstDatasets"));
    lstDatasets->setHorizontalHeaderLabels({QStringLiteral("Description"), QStringLiteral("Server")});
    lstDatasets->setSelectionBehavior(QAbstractItemView::SelectRows);
    // SelectedRow takes the first selected row, which relies on there being one at most.
    lstDatasets->setSelectionMode(QAbstractItemView::SingleSelection);
    lstDatasets->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstDatasets->setShowGrid(true);
    lstDatasets->verticalHeader()->hide();
    lstDatasets->setColumnWidth(0, 150);
    lstDatasets->horizontalHeader()->setStretchLastSection(true);
    datasetsLayout->addWidget(lstDatasets);

    auto *datasetButtons = new QHBoxLayout;
    btnAdd = new QPushButton(QStringLiteral("Add"), grpDatasets);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnAdd->setToolTip(QStringLiteral("Add a dataset"));
    // Qt makes buttons in a dialog auto-default, so a focused one would take Enter; with that off,
    // Enter goes to OK.
    btnAdd->setAutoDefault(false);
    btnRemove = new QPushButton(QStringLiteral("Remove"), grpDatasets);
    btnRemove->setObjectName(QStringLiteral("btnRemove"));
    btnRemove->setToolTip(QStringLiteral("Removes the current dataset"));
    btnRemove->setAutoDefault(false);
    datasetButtons->addWidget(btnAdd);
    datasetButtons->addWidget(btnRemove);
    datasetButtons->addStretch();
    datasetsLayout->addLayout(datasetButtons);
    layout->addWidget(grpDatasets);

    auto *grpProperties = new QGroupBox(QStringLiteral("Dataset properties"), this);
    auto *form = new QFormLayout(grpProperties);
    edtDescription = new QLineEdit(grpProperties);
    edtDescription->setObjectName(QStringLiteral("edtDescription"));
    edtServerIP = new QLineEdit(grpProperties);
    edtServerIP->setObjectName(QStringLiteral("edtServerIP"));
    form->addRow(QStringLiteral("Description"), edtDescription);
    form->addRow(QStringLiteral("Server IP address or host name"), edtServerIP);
    layout->addWidget(grpProperties);

    auto *note = new QLabel(QStringLiteral("The default port for socket communications is port 8530."), this);
    note->setObjectName(QStringLiteral("lblPortNote"));
    layout->addWidget(note);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    // Filled before the signals are connected, so loading triggers no handler.
    for (const TDatasetItem &d : gSettings.Datasets) {
        const int row = lstDatasets->rowCount();
        lstDatasets->insertRow(row);
        lstDatasets->setItem(row, 0, new QTableWidgetItem(d.Description));
        lstDatasets->setItem(row, 1, new QTableWidgetItem(d.ServerIP));
    }

    connect(lstDatasets, &QTableWidget::itemSelectionChanged, this, &TfrmConnectionSettings::lstDatasetsSelectItem);
    connect(edtDescription, &QLineEdit::textChanged, this, &TfrmConnectionSettings::ChangeDataset);
    connect(edtServerIP, &QLineEdit::textChanged, this, &TfrmConnectionSettings::ChangeDataset);
    connect(btnAdd, &QPushButton::clicked, this, &TfrmConnectionSettings::btnAddClick);
    connect(btnRemove, &QPushButton::clicked, this, &TfrmConnectionSettings::btnRemoveClick);
    connect(btnOK, &QPushButton::clicked, this, &TfrmConnectionSettings::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmConnectionSettings::reject);
}

// Each cell must hold an item, because item() returns null for a cell never set. The constructor
// and btnAddClick both fill the two columns.
QList<TDatasetItem> TfrmConnectionSettings::Rows() const
{
    QList<TDatasetItem> rows;
    for (int r = 0; r < lstDatasets->rowCount(); ++r)
        rows.append({lstDatasets->item(r, 0)->text(), lstDatasets->item(r, 1)->text()});
    return rows;
}

int TfrmConnectionSettings::SelectedRow() const
{
    const QModelIndexList rows = lstDatasets->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TfrmConnectionSettings::lstDatasetsSelectItem()
{
    // setText emits textChanged, which runs ChangeDataset at once. Without the flag, moving from
    // row A to row B would set B's description, then copy A's server, still in the other field,
    // into B's row.
    m_loading = true;
    const int row = SelectedRow();
    edtDescription->setText(row < 0 ? QString() : lstDatasets->item(row, 0)->text());
    edtServerIP->setText(row < 0 ? QString() : lstDatasets->item(row, 1)->text());
    m_loading = false;
}

void TfrmConnectionSettings::ChangeDataset()
{
    if (m_loading)
        return;
    const int row = SelectedRow();
    if (row < 0)
        return;
    // Trimmed in the table but not in the field, so a space typed between two words is not taken
    // away under the cursor.
    lstDatasets->item(row, 0)->setText(edtDescription->text().trimmed());
    lstDatasets->item(row, 1)->setText(edtServerIP->text().trimmed());
}

void TfrmConnectionSettings::btnAddClick()
{
    const int row = lstDatasets->rowCount();
    lstDatasets->insertRow(row);
    lstDatasets->setItem(row, 0, new QTableWidgetItem(QStringLiteral("New")));
    lstDatasets->setItem(row, 1, new QTableWidgetItem(QStringLiteral("127.0.0.1")));
    // Both items must exist by now: selecting the row fires lstDatasetsSelectItem, which reads
    // them immediately.
    lstDatasets->selectRow(row);
    lstDatasetsSelectItem();
    edtDescription->setFocus();
}

void TfrmConnectionSettings::btnRemoveClick()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    if (lstDatasets->rowCount() == 1) {
        ShowError(QStringLiteral("You can not delete the only dataset"));
        return;
    }
    // Copied first because removeRow destroys the row's items.
    const QString description = lstDatasets->item(row, 0)->text();
    const QString server = lstDatasets->item(row, 1)->text();
    if (!Confirm(QStringLiteral("Are you sure you want to remove dataset \"%1\"?").arg(description.trimmed())))
        return;
    lstDatasets->removeRow(row);
    // With the selection cleared, OK keeps the current active dataset. If the removed row was the
    // active one, row 0 is selected instead and becomes active on OK; it exists because at least
    // two rows were there before.
    lstDatasets->clearSelection();
    if (description == gSettings.ActiveDataset.Description && server == gSettings.ActiveDataset.ServerIP)
        lstDatasets->selectRow(0);
    lstDatasetsSelectItem();
}

// A validation message or an Exception from applying leaves the dialog open with the table as
// edited, so the user can correct it or cancel.
void TfrmConnectionSettings::btnOKClick()
{
    const QList<TDatasetItem> rows = Rows();
    const QString failure = ValidateDatasets(rows);
    if (!failure.isEmpty()) {
        ShowError(failure);
        return;
    }
    try {
        ApplyDatasets(rows, SelectedRow());
    } catch (const Exception &e) {
        ShowError(e.message());
        return;
    }
    accept();
}
