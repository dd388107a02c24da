/*
 * Shows destination hubs in a grid under a filter row, and adds, edits and deletes them from a
 * popup menu. ShowHubs is the centre: it turns the filter fields and the grid's sort order into a
 * query and reopens the list. The first display, the Show button, a click on a column title and
 * each successful change lead to it. UpdatePopup sets which actions are allowed from the user's
 * rights and the presence of rows, and the click methods read that state before acting.
 */
#include "setup/destinations/ufrmDestHUBs.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/uMainMenu.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"
#include "setup/destinations/uDestHubs.h"
#include "setup/destinations/ufrmEditDestHUB.h"

#include <QAction>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

TfrmDestHubs::TfrmDestHubs(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmDestHubs"));
    setWindowTitle(QStringLiteral("Base data -> Destination HUBs"));
    // The controls below are built only when the base form reports itself opened.
    if (!Opened())
        return;

    const TDataGrid list = MakeDataGrid(this, &dmMain->dbMain(), "dtDestHubs", "grdDestHubs",
                                        {{"COURIERNAME", "Courier Name", 120},
                                         {"DESTHUBID", "HUB ID", 70},
                                         {"DESTHUBNO", "HUB Name", 200},
                                         {"POSTALCODE", "Postal Code", 90}});
    FQuery = list.Query;
    FSource = list.Source;
    FGrid = list.Grid;
    FGrid->SetMultiSelect(true);
    // A second query for writes, so that a delete does not disturb the rows FQuery holds for the
    // grid.
    FWork = new TPgQuery(&dmMain->dbMain(), this);
    FWork->setObjectName(QStringLiteral("qryWork"));

    auto *filter = new QWidget(this);
    filter->setObjectName(QStringLiteral("pnlFilter"));
    FCourier = new TJHComboBox(filter);
    FCourier->setObjectName(QStringLiteral("cmbCourier"));
    FHubID = new QLineEdit(filter);
    FHubID->setObjectName(QStringLiteral("edtDestHubID"));
    // The upper limit is the largest 32-bit int. The field may still be left blank, and ShowHubs
    // passes its text on as it is.
    FHubID->setValidator(new QIntValidator(0, 2147483647, FHubID));
    FHubNo = new QLineEdit(filter);
    FHubNo->setObjectName(QStringLiteral("edtDestHubNo"));
    FPostalCode = new QLineEdit(filter);
    FPostalCode->setObjectName(QStringLiteral("edtPostalCode"));
    auto *show = new QPushButton(QStringLiteral("Show"), filter);
    show->setObjectName(QStringLiteral("btnShow"));
    auto *grid = new QGridLayout(filter);
    grid->addWidget(new QLabel(QStringLiteral("Courier"), filter), 0, 0);
    grid->addWidget(FCourier, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Dest HUB ID"), filter), 0, 1);
    grid->addWidget(FHubID, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Dest HUB No"), filter), 0, 2);
    grid->addWidget(FHubNo, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Postal Code"), filter), 0, 3);
    grid->addWidget(FPostalCode, 1, 3);
    grid->addWidget(show, 1, 4);
    // The empty column 5 takes the spare width, so the filter fields stay together on the left.
    grid->setColumnStretch(5, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(filter);
    layout->addWidget(FGrid, 1);

    FPopup = MakeGridPopup(FGrid, "ppDestHubs", this);
    connect(AddMenuItem(FPopup, "miAddDestHub", QStringLiteral("Add Destination HUB")), &QAction::triggered, this,
            [this] { AddClick(); });
    connect(AddMenuItem(FPopup, "miEditDestHub", QStringLiteral("Edit Destination HUB")), &QAction::triggered, this,
            [this] { EditClick(); });
    connect(AddMenuItem(FPopup, "miDeleteDestHub", QStringLiteral("Delete Destination HUB")), &QAction::triggered,
            this, [this] { DeleteClick(); });
    // Rights and row count are looked at each time the menu opens, so the items match the list as
    // it is then.
    connect(FPopup, &QMenu::aboutToShow, this, [this] { UpdatePopup(); });
    connect(show, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { ShowHubs(); }); });
    // Sorting is done by the database: a title click runs the query again with the grid's current
    // sort fields.
    connect(FGrid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { ShowHubs(); }); });
}

TfrmDestHubs::~TfrmDestHubs() = default;

QAction *TfrmDestHubs::PopupItem(const QString &name) const
{
    // The search goes by object name and gives null for an unknown one, so names must match those
    // passed to AddMenuItem; the callers here use the result without a test.
    return FPopup->findChild<QAction *>(name);
}

void TfrmDestHubs::FormShow()
{
    TfrmBase::FormShow();
    ShowErrorsOf([this] {
        gCore->FillCouriersWithAll(FCourier);
        // Entry 0 stands for all couriers, so the first list is not limited to one.
        FCourier->setCurrentIndex(0);
        ShowHubs();
    });
    SetFormLoading(false);
}

bool TfrmDestHubs::HasRows() const
{
    // Active is tested first, so a query that has not been opened yet counts as having no rows.
    return FQuery->Active() && !FQuery->IsEmpty();
}

void TfrmDestHubs::ShowHubs()
{
    TDestHubFilter filter;
    // Index 0, and -1 for no selection, both give courier 0, which means no courier filter.
    filter.CourierID = FCourier->currentIndex() > 0 ? FCourier->ActualInt() : 0;
    filter.DestHubID = FHubID->text();
    filter.DestHubNo = FHubNo->text();
    filter.PostalCode = FPostalCode->text();
    // The position must be saved before PrepareList replaces the query, and can be restored only
    // once the new list is open.
    SaveRecordPosition(*FQuery, 1);
    TCDestHubs::PrepareList(*FQuery, filter, FGrid->SortFields());
    dmMain->UpdateActivity(QStringLiteral("Destination HUB enquiry"));
    FQuery->Open();
    RestoreRecordPosition(*FQuery, 1);
    // The new list may be empty, which has to disable edit and delete.
    UpdatePopup();
}

void TfrmDestHubs::UpdatePopup()
{
    PopupItem(QStringLiteral("miAddDestHub"))->setEnabled(gCore->HasAction(QStringLiteral("desthub_new")));
    PopupItem(QStringLiteral("miEditDestHub"))
        ->setEnabled(gCore->HasAction(QStringLiteral("desthub_edit")) && HasRows());
    PopupItem(QStringLiteral("miDeleteDestHub"))
        ->setEnabled(gCore->HasAction(QStringLiteral("desthub_delete")) && HasRows());
}

void TfrmDestHubs::OpenEditor(bool add)
{
    // A new editor starts in add mode, so only editing needs a further call.
    TfrmEditDestHUB editor(this);
    if (!add) {
        if (!HasRows())
            return;
        // Takes the grid's current record, not the selection; only deleting works on several rows.
        editor.SetEditMode(FQuery->FieldByName("DESTHUBID").AsInteger());
    }
    if (editor.exec() == QDialog::Accepted)
        ShowHubs();
}

void TfrmDestHubs::AddClick()
{
    // This method is public and can run without the menu having opened, so the state is refreshed
    // before it is read. The edit and delete clicks do the same.
    UpdatePopup();
    if (!PopupItem(QStringLiteral("miAddDestHub"))->isEnabled())
        return;
    ShowErrorsOf([this] { OpenEditor(true); });
}

void TfrmDestHubs::EditClick()
{
    UpdatePopup();
    if (!PopupItem(QStringLiteral("miEditDestHub"))->isEnabled())
        return;
    ShowErrorsOf([this] { OpenEditor(false); });
}

void TfrmDestHubs::DeleteClick()
{
    UpdatePopup();
    if (!PopupItem(QStringLiteral("miDeleteDestHub"))->isEnabled())
        return;
    ShowErrorsOf([this] {
        QList<int> ids;
        // Record numbers are positions in the list, not hub ids, so each selected record is
        // visited to read its id while the list is still open.
        for (const int recNo : FGrid->SelectedRecNos())
            FGrid->VisitRecord(recNo, [&ids](TPgQuery &q) { ids << q.FieldByName("DESTHUBID").AsInteger(); });
        if (ids.isEmpty()) {
            ShowInformation(QStringLiteral("No data selected."));
            return;
        }
        // Shows how many hubs are about to go; with three rows selected the question says 3.
        if (!Confirm(QStringLiteral("Are you sure you want to delete these ") + QString::number(ids.size())
                     + QStringLiteral(" destination HUB(s)?")))
            return;
        TCDestHubs(*gCore, *FWork).Delete(ids);
        ShowHubs();
    });
}
