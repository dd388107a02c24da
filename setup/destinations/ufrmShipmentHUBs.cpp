/*
 * Runs a screen of two linked lists: the upper query holds the hubs, the lower one the locations
 * of whichever hub is current. Scrolling the hubs reruns the locations query, and ShowLocations
 * ends by enabling or greying the menu items to match. The lists are read through FHubs and
 * FLocations, while changes go through a short-lived TCShipmentHubs working on FWork, a query
 * separate from the displayed ones. The click handlers do their work inside ShowErrorsOf and
 * reload after a change, so the grids show what the database then holds.
 */
#include "setup/destinations/ufrmShipmentHUBs.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/dialogs/ufrmSelectLocation.h"
#include "core/shell/uMainMenu.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uScreenParts.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"
#include "setup/destinations/uShipmentHubs.h"
#include "setup/destinations/ufrmEditShipmentHUB.h"

#include <QAction>
#include <QGroupBox>
#include <QMenu>
#include <QVBoxLayout>

TfrmShipmentHUBs::TfrmShipmentHUBs(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmShipmentHUBs"));
    setWindowTitle(QStringLiteral("Shipment HUBs"));
    // Leaving here keeps the query, grid and menu pointers at nullptr, which is why the destructor
    // tests FHubs first.
    if (!Opened())
        return;

    const TDataGrid hubs = MakeDataGrid(this, &dmMain->dbMain(), "dtHubs", "grdHubs",
                                        {{"SHIPMENTHUBID", "ID", 50},
                                         {"HUBCODE", "Code", 90},
                                         {"HUBDESC", "Description", 200},
                                         {"BINNO", "Bin", 90},
                                         {"CONFIRMLEADTIME", "Confirm lead time", 120},
                                         {"SHIPLEADTIME", "Ship lead time", 120}});
    FHubs = hubs.Query;
    FHubsSource = hubs.Source;
    FHubsGrid = hubs.Grid;
    const TDataGrid locations = MakeDataGrid(this, &dmMain->dbMain(), "dtLocations", "grdLocations",
                                             {{"LOCATIONID", "ID", 50},
                                              {"LOCATIONNO", "Number", 90},
                                              {"LOCATIONTYPEDESC", "Type", 110},
                                              {"LOCATIONNAME1", "Name", 200},
                                              {"ADDRESS1", "Address 1", 180},
                                              {"ADDRESS2", "Address 2", 180}});
    FLocations = locations.Query;
    FLocationsSource = locations.Source;
    FLocationsGrid = locations.Grid;
    // RemoveLocationsClick reads this selection, so several locations can be removed in one go.
    FLocationsGrid->SetMultiSelect(true);
    FWork = new TPgQuery(&dmMain->dbMain(), this);
    FWork->setObjectName(QStringLiteral("qryWork"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(MakeGroupBox(this, "gbHubs", QStringLiteral(" HUBs "), FHubsGrid), 1);
    layout->addWidget(MakeGroupBox(this, "gbLocations", QStringLiteral(" Locations "), FLocationsGrid), 1);

    FHubsPopup = MakeGridPopup(FHubsGrid, "ppHubs", this);
    connect(AddMenuItem(FHubsPopup, "miNew", QStringLiteral("New")), &QAction::triggered, this, [this] { NewClick(); });
    connect(AddMenuItem(FHubsPopup, "miEdit", QStringLiteral("Edit")), &QAction::triggered, this,
            [this] { EditClick(); });
    connect(AddMenuItem(FHubsPopup, "miDelete", QStringLiteral("Delete")), &QAction::triggered, this,
            [this] { DeleteClick(); });
    FLocationsPopup = MakeGridPopup(FLocationsGrid, "ppLocations", this);
    connect(AddMenuItem(FLocationsPopup, "miAddLocation", QStringLiteral("Add")), &QAction::triggered, this,
            [this] { AddLocationsClick(); });
    connect(AddMenuItem(FLocationsPopup, "miRemoveLocation", QStringLiteral("Remove")), &QAction::triggered, this,
            [this] { RemoveLocationsClick(); });
    // The items are set again as a menu opens, so they fit the row that is current at that moment.
    connect(FHubsPopup, &QMenu::aboutToShow, this, [this] { UpdatePopups(); });
    connect(FLocationsPopup, &QMenu::aboutToShow, this, [this] { UpdatePopups(); });
    connect(FHubsGrid, &QAbstractItemView::doubleClicked, this, [this] { EditClick(); });
    // Both SQL builders take the grid's SortFields, so a new sort order shows only once the query
    // is run again.
    connect(FHubsGrid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { ShowHubs(); }); });
    connect(FLocationsGrid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { ShowLocations(); }); });
    // This keeps the lower grid in step with the hub: without it the locations of the previous hub
    // would stay listed.
    FHubs->AfterScroll = [this](TPgQuery &) { ShowErrorsOf([this] { ShowLocations(); }); };
}

// The scroll handler captures this form, so it is detached before the base class takes down the
// child objects.
TfrmShipmentHUBs::~TfrmShipmentHUBs()
{
    if (FHubs)
        FHubs->AfterScroll = nullptr;
}

// Searches the hubs menu first, then the locations menu, and gives nullptr for a name in neither.
// UpdatePopups uses the result unchecked, so the names there must match those given in the
// constructor.
QAction *TfrmShipmentHUBs::PopupItem(const QString &name) const
{
    if (QAction *a = FHubsPopup->findChild<QAction *>(name))
        return a;
    return FLocationsPopup->findChild<QAction *>(name);
}

void TfrmShipmentHUBs::FormShow()
{
    TfrmBase::FormShow();
    ShowErrorsOf([this] { ShowHubs(); });
    SetFormLoading(false);
}

// Gives 0 when the query is closed or has no rows; the callers test for an ID above 0 before they
// edit or delete.
int TfrmShipmentHUBs::CurrentHubID() const
{
    return FHubs->Active() && !FHubs->IsEmpty() ? FHubs->FieldByName("SHIPMENTHUBID").AsInteger() : 0;
}

void TfrmShipmentHUBs::ShowHubs()
{
    RefreshQuery(*FHubs, TCShipmentHubs::HubsSQL(FHubsGrid->SortFields()), 1);
    // The locations depend on the current hub, so they are read after the hubs. With no hub left
    // the query still runs, with HUBID 0.
    ShowLocations();
}

void TfrmShipmentHUBs::ShowLocations()
{
    RunSQL(*FLocations, TCShipmentHubs::LocationsSQL(FLocationsGrid->SortFields()),
           {{QStringLiteral("HUBID"), CurrentHubID()}});
    // Comes after the query because miRemoveLocation depends on whether it returned rows.
    UpdatePopups();
}

void TfrmShipmentHUBs::UpdatePopups()
{
    const bool hubs = CurrentHubID() > 0;
    PopupItem(QStringLiteral("miEdit"))->setEnabled(hubs);
    PopupItem(QStringLiteral("miDelete"))->setEnabled(hubs);
    PopupItem(QStringLiteral("miAddLocation"))->setEnabled(hubs);
    PopupItem(QStringLiteral("miRemoveLocation"))->setEnabled(FLocations->Active() && !FLocations->IsEmpty());
}

// For a new hub SetEditMode is skipped and the editor keeps its initial state. For an edit it gets
// the current row's values together with that row as loaded. The lists are reloaded only if the
// dialog was accepted.
void TfrmShipmentHUBs::OpenEditor(bool add)
{
    TfrmEditShipmentHUB editor(this);
    if (!add) {
        if (CurrentHubID() <= 0)
            return;
        editor.SetEditMode(CurrentHubID(), FHubs->FieldByName("HUBCODE").AsString(),
                           FHubs->FieldByName("HUBDESC").AsString(), FHubs->FieldByName("CONFIRMLEADTIME").AsString(),
                           FHubs->FieldByName("SHIPLEADTIME").AsString(), FHubs->FieldByName("BINID").AsInteger(),
                           TLoadedRows::Current(*FHubs));
    }
    if (editor.exec() == QDialog::Accepted)
        ShowHubs();
}

void TfrmShipmentHUBs::NewClick()
{
    ShowErrorsOf([this] { OpenEditor(true); });
}

void TfrmShipmentHUBs::EditClick()
{
    ShowErrorsOf([this] { OpenEditor(false); });
}

void TfrmShipmentHUBs::DeleteClick()
{
    ShowErrorsOf([this] {
        // The ID is taken before the question, so the delete applies to the hub that was current
        // when it was asked. With no hub the test stops before asking.
        const int hubID = CurrentHubID();
        if (hubID <= 0 || !Confirm(QStringLiteral("Are you sure you want to delete this HUB?")))
            return;
        TCShipmentHubs(*gCore, *FWork).Delete(hubID);
        ShowHubs();
    });
}

void TfrmShipmentHUBs::AddLocationsClick()
{
    ShowErrorsOf([this] {
        if (CurrentHubID() <= 0)
            return;
        TfrmSelectLocation picker(this);
        QList<std::shared_ptr<TCSelectedLocation>> chosen;
        if (!picker.SelectLocations(chosen))
            return;
        QList<int> ids;
        // Only the IDs are handed on; AddLocations does the write and the reload.
        for (const auto &location : std::as_const(chosen))
            ids << location->LocationID;
        AddLocations(ids);
    });
}

// Links the locations to the hub that is current at the time of the call, then reloads both lists.
void TfrmShipmentHUBs::AddLocations(const QList<int> &locationIDs)
{
    ShowErrorsOf([&] {
        TCShipmentHubs(*gCore, *FWork).AddLocations(CurrentHubID(), locationIDs);
        ShowHubs();
    });
}

void TfrmShipmentHUBs::RemoveLocationsClick()
{
    ShowErrorsOf([this] {
        if (!FLocations->Active() || FLocations->IsEmpty())
            return;
        if (!Confirm(QStringLiteral("Are you sure you want to remove this location?")))
            return;
        // The selected records are visited one by one to collect their IDs. Records 2 and 5
        // selected give two IDs.
        QList<int> ids;
        for (const int recNo : FLocationsGrid->SelectedRecNos())
            FLocationsGrid->VisitRecord(recNo, [&ids](TPgQuery &q) { ids << q.FieldByName("LOCATIONID").AsInteger(); });
        // With nothing selected the current row is meant, so the list holds one ID; the emptiness
        // test above ensures there is such a row.
        if (ids.isEmpty())
            ids << FLocations->FieldByName("LOCATIONID").AsInteger();
        TCShipmentHubs(*gCore, *FWork).RemoveLocations(CurrentHubID(), ids);
        // The hubs themselves are not changed here, so the lower list alone is reloaded and the
        // current hub stays where it is.
        ShowLocations();
    });
}
