/*
 * The courier setup screen: couriers with their label templates on top, the current courier's
 * regions and destination bands in the middle, and the region's locations below. Moving through
 * the courier grid runs CourierChanged, which ticks the templates and reads the regions;
 * RegionChanged then reads bands and locations. Each grid has its own query, while writes go
 * through TCCouriers or TCCourierRegions on the separate FWork. After a change the lists it can
 * affect are read again from the highest one down.
 */
#include "setup/couriers/ufrmCouriers.h"
#include "core/widgets/uScreenParts.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/ufrmProgressSplash.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/dialogs/uPrompts.h"
#include "core/grid/uGridRoutines.h"
#include "core/shell/udmMain.h"
#include "core/shell/uMainMenu.h"
#include "core/widgets/uCheckListBox.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "platform/grid/dbgrid.h"
#include "setup/couriers/uCourierRegions.h"
#include "setup/couriers/uCouriers.h"
#include "setup/couriers/ufrmCourierWeightServiceLevels.h"
#include "setup/couriers/ufrmCustomSelection.h"
#include "setup/couriers/ufrmEditCourier.h"
#include "setup/couriers/ufrmEditCourierLocation.h"
#include "setup/couriers/ufrmEditCourierRegion.h"
#include "setup/couriers/ufrmImportCourierRegions.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

// Builds the grids, search boxes and menus first and installs the scroll callbacks on the courier
// and region queries near the end, when the widgets those callbacks use exist. No list is read
// here; FormShow does that.
TfrmCouriers::TfrmCouriers(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmCouriers"));
    setWindowTitle(QStringLiteral("Couriers"));
    // Leaves the form without grids or queries, which is why the destructor tests its query
    // pointers before using them.
    if (!Opened())
        return;

    // A query of its own for reads and writes behind the screen. Running them on a grid's query
    // would replace the rows that grid is showing.
    FWork = new TPgQuery(&dmMain->dbMain(), this);
    FWork->setObjectName(QStringLiteral("qryWork"));
    // Each column is given as field name, title and width. The field names have to match the
    // column names and aliases that TCCouriers::ListSQL selects.
    const TDataGrid couriers =
        MakeDataGrid(this, &dmMain->dbMain(), "dtCouriers", "grdCouriers",
                     {{QStringLiteral("COURIERNAME"), QStringLiteral("Name"), 90},
                      {QStringLiteral("COURIERDESC"), QStringLiteral("Description"), 160},
                      {QStringLiteral("BINNO"), QStringLiteral("Bin"), 90},
                      {QStringLiteral("PLCINDEX"), QStringLiteral("PLC index"), 70},
                      {QStringLiteral("WEBSERVICEURI"), QStringLiteral("URI"), 160},
                      {QStringLiteral("REQUIREDHUBTEXT"), QStringLiteral("Destination HUB required"), 150},
                      {QStringLiteral("CREATETRACKINGNOTEXT"), QStringLiteral("Create tracking no"), 120},
                      {QStringLiteral("COURIERID"), QStringLiteral("ID"), 50},
                      {QStringLiteral("CREATEDBY"), QStringLiteral("Created by"), 140},
                      {QStringLiteral("CREATEDATE"), QStringLiteral("Created on"), 130}});
    FQuery = couriers.Query;
    FSource = couriers.Source;
    FGrid = couriers.Grid;
    // Several rows can be selected, but the courier actions work on one: ApplyToAllClick refuses
    // more than one, and DeleteClick takes the current row.
    FGrid->SetMultiSelect(true);
    // Hides the columns only; the fields stay in the query, and COURIERID is read from there
    // throughout the form.
    GridColumnSetVisible(FGrid, QStringLiteral("COURIERID"), false);
    GridColumnSetVisible(FGrid, QStringLiteral("CREATEDBY"), false);
    GridColumnSetVisible(FGrid, QStringLiteral("CREATEDATE"), false);
    FGrid->OnDrawColumnCell = [](TDBGrid &grid, TPgQuery &dataSet, TGridDrawCell &cell) {
        TfrmBase::DrawAlternateRowCell(grid, dataSet, cell);
    };

    FTemplates = new TCheckListBox(this);
    FTemplates->setObjectName(QStringLiteral("clbTemplates"));
    FTemplates->setEnabled(false); // shows the current courier's templates only
    FApplyToAll = new QPushButton(QStringLiteral("Apply to all"), this);
    FApplyToAll->setObjectName(QStringLiteral("btnApplyToAll"));
    auto *templates = new QVBoxLayout;
    templates->addWidget(new QLabel(QStringLiteral("Despatch label templates"), this));
    templates->addWidget(FTemplates, 1);
    templates->addWidget(FApplyToAll);

    auto *couriersPanel = new QWidget(this);
    couriersPanel->setObjectName(QStringLiteral("pnlCouriers"));
    auto *couriersLayout = new QVBoxLayout(couriersPanel);
    couriersLayout->setContentsMargins(0, 0, 0, 0);
    auto *banner = new QLabel(QStringLiteral("Setup -> Couriers"), couriersPanel);
    banner->setObjectName(QStringLiteral("lblTitle"));
    QFont bold = banner->font();
    bold.setBold(true);
    banner->setFont(bold);
    couriersLayout->addWidget(banner);
    auto *row = new QHBoxLayout;
    row->addWidget(FGrid, 3);
    row->addLayout(templates, 1);
    couriersLayout->addLayout(row, 1);

    // Regions, their destinations and bands, and the region's members.
    const auto searchBox = [this](const char *name, const QString &hint) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setPlaceholderText(hint); // grey while empty, gone while typing
        return e;
    };
    const TDataGrid regions = MakeDataGrid(this, &dmMain->dbMain(), "dtRegions", "grdRegions",
                                           {{"REGIONNAME", "Name", 110},
                                            {"REGIONDESC", "Description", 180},
                                            {"DESTINATIONS", "Destinations", 80},
                                            {"SERVICELEVELS", "Service levels", 90}});
    FRegionsQuery = regions.Query;
    FRegionsGrid = regions.Grid;
    FRegionsGrid->SetMultiSelect(true);
    // The selection is tested first so that a selected row keeps its colours even when it has
    // destinations. Otherwise a region with at least one destination is pale green, and one with 0
    // gets the usual alternating rows.
    FRegionsGrid->OnDrawColumnCell = [](TDBGrid &grid, TPgQuery &dataSet, TGridDrawCell &cell) {
        if (cell.Selected) {
            cell.Background = TDBGrid::SelectionColor();
            cell.Foreground = Qt::white;
        } else if (dataSet.FieldByName("DESTINATIONS").AsInteger() > 0) {
            cell.Background = QColor(230, 255, 230);
            cell.Foreground = Qt::black;
        } else {
            TfrmBase::DrawAlternateRowCell(grid, dataSet, cell);
        }
    };
    FSearchRegion = searchBox("edtSearchRegion", QStringLiteral("Search region by name or description"));
    const TDataGrid bands = MakeDataGrid(this, &dmMain->dbMain(), "dtBands", "grdBands",
                                         {{"TOREGION", "To region", 180},
                                          {"MINWEIGHT", "Min weight", 80},
                                          {"MAXWEIGHT", "Max weight", 80},
                                          {"CUBE", "Max cube", 80},
                                          {"SERVICELEVEL", "Service level", 200}});
    FBandsQuery = bands.Query;
    FBandsGrid = bands.Grid;
    FBandsGrid->SetMultiSelect(true);
    FSearchDestination = searchBox("edtSearchDestination", QStringLiteral("Search destination by name"));
    const TDataGrid members = MakeDataGrid(this, &dmMain->dbMain(), "dtMembers", "grdMembers",
                                           {{"LOCATIONNAME", "Name", 200},
                                            {"GROUPNAME", "Group", 140},
                                            {"RATEAREA", "Rating area", 90},
                                            {"POSTALCODE", "Postal code", 90}});
    FMembersQuery = members.Query;
    FMembersGrid = members.Grid;
    FMembersGrid->SetMultiSelect(true);
    FSearchMember = searchBox("edtSearchMember", QStringLiteral("Search location by name or postal code"));

    // Adding the search box and grid to the box's layout also makes them children of the box. The
    // stretch factor gives the grid the spare height.
    const auto groupOf = [this](const char *name, const QString &title, QLineEdit *search, TDBGrid *grid) {
        auto *box = new QGroupBox(title, this);
        box->setObjectName(QLatin1String(name));
        auto *inner = new QVBoxLayout(box);
        inner->addWidget(search);
        inner->addWidget(grid, 1);
        return box;
    };
    FRegions = groupOf("gbRegions", QStringLiteral(" Regions "), FSearchRegion, FRegionsGrid);
    FBands = groupOf("gbDestinations", QStringLiteral(" Destination regions and service level per weight range "),
                     FSearchDestination, FBandsGrid);
    FMembers = groupOf("gbMembers", QStringLiteral(" Locations "), FSearchMember, FMembersGrid);
    auto *middle = new QHBoxLayout;
    middle->addWidget(FRegions, 1);
    middle->addWidget(FBands, 1);

    // Three equal thirds of the height, the regions half of the middle's width.
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(couriersPanel, 1);
    layout->addLayout(middle, 1);
    layout->addWidget(FMembers, 1);

    // The object names given to the menu items are the keys PopupItem looks up, so renaming one
    // here means changing the lookups too.
    FPopup = MakeGridPopup(FGrid, "ppCouriers", this);
    connect(AddMenuItem(FPopup, "miAdd", QStringLiteral("Add")), &QAction::triggered, this, [this] { AddClick(); });
    connect(AddMenuItem(FPopup, "miEdit", QStringLiteral("Edit")), &QAction::triggered, this, [this] { EditClick(); });
    connect(AddMenuItem(FPopup, "miDelete", QStringLiteral("Delete")), &QAction::triggered, this,
            [this] { DeleteClick(); });
    connect(AddMenuItem(FPopup, "miImportRegions", QStringLiteral("Import region locations")), &QAction::triggered,
            this, [this] { ImportRegionsClick(); });

    FRegionsPopup = MakeGridPopup(FRegionsGrid, "ppRegions", this);
    connect(AddMenuItem(FRegionsPopup, "miAddRegion", QStringLiteral("Add")), &QAction::triggered, this,
            [this] { AddRegionClick(); });
    connect(AddMenuItem(FRegionsPopup, "miEditRegion", QStringLiteral("Edit")), &QAction::triggered, this,
            [this] { EditRegionClick(); });
    connect(AddMenuItem(FRegionsPopup, "miDeleteRegion", QStringLiteral("Delete")), &QAction::triggered, this,
            [this] { DeleteRegionsClick(); });
    FBandsPopup = MakeGridPopup(FBandsGrid, "ppBands", this);
    connect(AddMenuItem(FBandsPopup, "miAddSingleDestination", QStringLiteral("Add single destination")),
            &QAction::triggered, this, [this] { AddSingleDestinationClick(); });
    connect(AddMenuItem(FBandsPopup, "miAddMultipleDestinations", QStringLiteral("Add multiple destinations")),
            &QAction::triggered, this, [this] { AddMultipleDestinationsClick(); });
    connect(AddMenuItem(FBandsPopup, "miRemoveDestination", QStringLiteral("Remove destination")),
            &QAction::triggered, this, [this] { RemoveDestinationClick(); });
    connect(AddMenuItem(FBandsPopup, "miSetWeightServiceLevel", QStringLiteral("Set weight and service level")),
            &QAction::triggered, this, [this] { SetWeightServiceLevelClick(); });
    connect(AddMenuItem(FBandsPopup, "miRemoveWeightServiceLevel", QStringLiteral("Remove weight and service level")),
            &QAction::triggered, this, [this] { RemoveWeightServiceLevelClick(); });
    // The enabled state is worked out again each time the menu opens, so it fits the rows present
    // at that moment.
    connect(FBandsPopup, &QMenu::aboutToShow, this, [this] { UpdateBandsPopup(); });
    FMembersPopup = MakeGridPopup(FMembersGrid, "ppMembers", this);
    connect(AddMenuItem(FMembersPopup, "miAddMember", QStringLiteral("Add")), &QAction::triggered, this,
            [this] { AddMemberClick(); });
    connect(AddMenuItem(FMembersPopup, "miEditMember", QStringLiteral("Edit")), &QAction::triggered, this,
            [this] { EditMemberClick(); });
    connect(AddMenuItem(FMembersPopup, "miDeleteMember", QStringLiteral("Delete")), &QAction::triggered, this,
            [this] { DeleteMembersClick(); });

    // The Show methods take their order from the grid's SortFields, so a click on a title reads
    // the list again instead of sorting the rows in memory.
    connect(FRegionsGrid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { ShowRegions(); }); });
    connect(FBandsGrid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { ShowBands(); }); });
    connect(FMembersGrid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { ShowMembers(); }); });
    connect(FRegionsGrid, &QAbstractItemView::doubleClicked, this, [this] { EditRegionClick(); });
    connect(FMembersGrid, &QAbstractItemView::doubleClicked, this, [this] { EditMemberClick(); });
    // textEdited reports only what the user types, so setting the text from code would not start a
    // search.
    connect(FSearchRegion, &QLineEdit::textEdited, this, [this](const QString &text) {
        SearchGrid(*FRegionsQuery, {QStringLiteral("REGIONNAME"), QStringLiteral("REGIONDESC")}, text);
    });
    connect(FSearchDestination, &QLineEdit::textEdited, this,
            [this](const QString &text) { SearchGrid(*FBandsQuery, {QStringLiteral("TOREGION")}, text); });
    connect(FSearchMember, &QLineEdit::textEdited, this, [this](const QString &text) {
        SearchGrid(*FMembersQuery, {QStringLiteral("LOCATIONNAME"), QStringLiteral("POSTALCODE")}, text);
    });
    // Moving to another region brings its bands and locations along. ShowRegions and SearchGrid
    // take this callback off while they move the query themselves.
    FRegionsQuery->AfterScroll = [this](TPgQuery &) { ShowErrorsOf([this] { RegionChanged(); }); };
    connect(FGrid, &QAbstractItemView::doubleClicked, this, [this] { EditClick(); });
    connect(FGrid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { ShowCouriers(); }); });
    connect(FApplyToAll, &QPushButton::clicked, this, [this] { ApplyToAllClick(); });
    // The top of the chain: a new current courier refreshes the templates and regions, and through
    // them the two lists below.
    FQuery->AfterScroll = [this](TPgQuery &) { ShowErrorsOf([this] { CourierChanged(); }); };
}

// The callbacks capture this form. They are taken off before its members are destroyed, so that a
// scroll during teardown cannot run code on a half-destroyed object.
TfrmCouriers::~TfrmCouriers()
{
    if (FQuery)
        FQuery->AfterScroll = nullptr;
    if (FRegionsQuery)
        FRegionsQuery->AfterScroll = nullptr;
}

void TfrmCouriers::FormShow()
{
    TfrmBase::FormShow();
    ShowErrorsOf([this] {
        // The list of templates has to be filled before the couriers are shown, because
        // CourierChanged only ticks entries that are already there.
        gCore->FillLabelTemplateChecks(FTemplates, QStringLiteral("DESPATCH"));
        ShowCouriers();
    });
    SetFormLoading(false);
}

// CourierChanged is called directly so that the templates and lower lists also follow when the new
// list is empty; they are then cleared rather than left with the previous courier's data.
void TfrmCouriers::ShowCouriers()
{
    RefreshQuery(*FQuery, TCCouriers::ListSQL(FGrid->SortFields()), 1);
    CourierChanged();
}

// Each entry of the check list carries its template id as its object, and an entry is ticked when
// that id belongs to the courier. Without a current courier the id list is empty, so every tick is
// removed.
void TfrmCouriers::CourierChanged()
{
    const int id = CurrentCourierID();
    const QList<int> ids = id > 0 ? TCCouriers(*gCore, *FWork).TemplateIDs(id) : QList<int>();
    for (int i = 0; i < FTemplates->Count(); ++i)
        FTemplates->SetChecked(i, ids.contains(FTemplates->Object(i).toInt()));
    ShowRegions();
}

// Adding works on an empty list, while editing needs a current row. The couriers are read again
// only after the dialog was accepted.
void TfrmCouriers::OpenEditor(bool add)
{
    TfrmEditCourier editor(this);
    if (add) {
        editor.SetAddMode();
    } else {
        if (!FQuery->Active() || FQuery->IsEmpty())
            return;
        // The flags are read from the numeric columns, not from the Yes or No texts. The current
        // row is handed over with its version, so that the save can tell whether someone else
        // changed it after the list was read.
        editor.SetEditMode(FQuery->FieldByName("COURIERID").AsInteger(), FQuery->FieldByName("COURIERNAME").AsString(),
                           FQuery->FieldByName("COURIERDESC").AsString(), FQuery->FieldByName("BINNO").AsString(),
                           FQuery->FieldByName("WEBSERVICEURI").AsString(), FQuery->FieldByName("PLCINDEX").AsInteger(),
                           FQuery->FieldByName("REQUIREDHUB").AsInteger() == 1,
                           FQuery->FieldByName("CREATETRACKINGNO").AsInteger() == 1, TLoadedRows::Current(*FQuery));
    }
    if (editor.exec() == QDialog::Accepted)
        ShowCouriers();
}

void TfrmCouriers::AddClick()
{
    ShowErrorsOf([this] { OpenEditor(true); });
}

void TfrmCouriers::EditClick()
{
    ShowErrorsOf([this] { OpenEditor(false); });
}

// The question names the current row and the same row is deleted. If the courier is still used by
// orders or shipments, Delete throws and the list is not read again.
void TfrmCouriers::DeleteClick()
{
    ShowErrorsOf([this] {
        if (FGrid->SelectedCount() == 0 || FQuery->IsEmpty()) {
            ShowInformation(QStringLiteral("No data selected."));
            return;
        }
        const QString description = FQuery->FieldByName("COURIERDESC").AsString();
        if (MessageDlg(QStringLiteral("Are you sure that you want to delete the courier \"") + description
                           + QStringLiteral("\"?"),
                       TMsgDlgType::mtConfirmation, TMsgDlgButtons::mbYesNo)
            != mrYes)
            return;
        TCCouriers(*gCore, *FWork).Delete(FQuery->FieldByName("COURIERID").AsInteger());
        ShowCouriers();
    });
}

void TfrmCouriers::ApplyToAllClick()
{
    ShowErrorsOf([this] {
        if (FGrid->SelectedCount() == 0) {
            ShowError(QStringLiteral("No data selected."));
            return;
        }
        if (FGrid->SelectedCount() > 1) {
            ShowError(QStringLiteral("You may only select one courier as default template."));
            return;
        }
        int courierID = -1;
        // Read from the selected record and not from the query's current one, as the selection and
        // the current row need not be the same.
        FGrid->VisitRecord(FGrid->SelectedRecNos().first(),
                           [&](TPgQuery &ds) { courierID = ds.FieldByName("COURIERID").AsInteger(); });
        if (MessageDlg(QStringLiteral("Are you sure you want to apply these templates to all couriers? Note that this "
                                      "cannot be rolled back."),
                       TMsgDlgType::mtConfirmation, TMsgDlgButtons::mbYesNo)
            != mrYes)
            return;
        TfrmProgressSplash progress(this);
        // Held here: a close from the window system must not free it.
        progress.setAttribute(Qt::WA_DeleteOnClose, false);
        progress.SetMessage(QStringLiteral("Applying templates to all couriers. This may take a while..."));
        progress.show();
        // The total is known only after the couriers have been read, so the first step sets the
        // bar's range: with 12 other couriers the first call brings 1 of 12, and 12 steps fill it.
        // If there is no other courier, the callback does not run.
        TCCouriers(*gCore, *FWork).ApplyTemplatesToAll(courierID, [&](int done, int total) {
            if (done == 1)
                progress.pgbMain()->setMaximum(total);
            progress.StepIt();
        });
        // The current courier may be one of those just overwritten, so its ticks are read again.
        CourierChanged();
    });
}

// Looks through the four menus in turn, so item names must be unique across all of them. An
// unknown name gives a null pointer.
QAction *TfrmCouriers::PopupItem(const QString &name) const
{
    for (QMenu *menu : {FPopup, FRegionsPopup, FBandsPopup, FMembersPopup})
        if (QAction *a = menu->findChild<QAction *>(name))
            return a;
    return nullptr;
}

// Returns 0 when there is no current courier. Callers that need one test for this, while
// ShowRegions passes it on as the courier to list.
int TfrmCouriers::CurrentCourierID() const
{
    return FQuery->Active() && !FQuery->IsEmpty() ? FQuery->FieldByName("COURIERID").AsInteger() : 0;
}

int TfrmCouriers::CurrentRegionID() const
{
    return FRegionsQuery->Active() && !FRegionsQuery->IsEmpty()
               ? FRegionsQuery->FieldByName("COURIERREGIONID").AsInteger()
               : 0;
}

// Reads the given field from each selected record. An empty selection is reported to the user
// here, so callers just return when the list is empty and must not show a second message.
QList<int> TfrmCouriers::SelectedIDs(TDBGrid *grid, const char *field) const
{
    QList<int> ids;
    for (const int recNo : grid->SelectedRecNos())
        grid->VisitRecord(recNo, [&](TPgQuery &q) { ids << q.FieldByName(field).AsInteger(); });
    if (ids.isEmpty())
        ShowInformation(QStringLiteral("No data selected."));
    return ids;
}

void TfrmCouriers::ShowRegions()
{
    // The current region stays current when the list is read again for the same courier.
    const int regionID = CurrentRegionID();
    // Reading the list and locating the old region both move the query. With the callback left on,
    // bands and locations could be read for regions that are current only in passing; instead they
    // are read once, by the RegionChanged call at the end.
    const auto afterScroll = FRegionsQuery->AfterScroll;
    FRegionsQuery->AfterScroll = nullptr;
    RunSQL(*FRegionsQuery, TCCourierRegions::RegionsSQL(FRegionsGrid->SortFields()),
           {{QStringLiteral("COURIERID"), CurrentCourierID()}});
    if (regionID > 0)
        FRegionsQuery->Locate(QStringLiteral("COURIERREGIONID"), regionID);
    FRegionsQuery->AfterScroll = afterScroll;
    RegionChanged();
}

void TfrmCouriers::RegionChanged()
{
    ShowBands();
    ShowMembers();
}

void TfrmCouriers::ShowBands()
{
    // The position is kept by row number, not by id: standing on row 3 and reading another
    // region's bands leads to row 3 there, if it has that many. After the last of 5 rows is
    // removed, 5 exceeds the count and no move is made.
    const int recNo = FBandsQuery->Active() ? FBandsQuery->RecNo() : 0;
    RunSQL(*FBandsQuery, TCCourierRegions::BandsSQL(FBandsGrid->SortFields()),
           {{QStringLiteral("REGIONID"), CurrentRegionID()}});
    if (recNo > 1 && recNo <= FBandsQuery->RecordCount())
        FBandsQuery->SetRecNo(recNo);
    UpdateBandsPopup();
}

// Keeps the row number in the same way as ShowBands. The locations depend on courier and region
// together, so both ids are bound.
void TfrmCouriers::ShowMembers()
{
    const int recNo = FMembersQuery->Active() ? FMembersQuery->RecNo() : 0;
    RunSQL(*FMembersQuery, TCCourierRegions::MembersSQL(FMembersGrid->SortFields()),
           {{QStringLiteral("COURIERID"), CurrentCourierID()}, {QStringLiteral("REGIONID"), CurrentRegionID()}});
    if (recNo > 1 && recNo <= FMembersQuery->RecordCount())
        FMembersQuery->SetRecNo(recNo);
}

// Both lookups are used without a null test, so these names have to match the ones given in the
// constructor. Only these two actions are switched off without rows; removing a destination
// instead reports an empty selection when it is clicked.
void TfrmCouriers::UpdateBandsPopup()
{
    const bool rows = FBandsQuery->Active() && !FBandsQuery->IsEmpty();
    PopupItem(QStringLiteral("miSetWeightServiceLevel"))->setEnabled(rows);
    PopupItem(QStringLiteral("miRemoveWeightServiceLevel"))->setEnabled(rows);
}

// Moves to a row where one of the fields starts with the text, in any letter case: sm finds Smith
// but not Blacksmith. Returns whether there was a match; without one the current row stays where
// it was.
bool TfrmCouriers::SearchGrid(TPgQuery &query, const QStringList &fields, const QString &text)
{
    if (!query.Active() || query.IsEmpty() || text.isEmpty())
        return false;
    int found = 0;
    // The loop below walks through the whole query. Switching off the controls and the callback
    // keeps the grid from following each step and the lower lists from being read for each row
    // passed.
    query.DisableControls();
    const auto afterScroll = query.AfterScroll;
    query.AfterScroll = nullptr;
    const int here = query.RecNo();
    for (const QString &field : fields) {
        for (query.First(); !query.Eof(); query.Next()) {
            if (query.FieldByName(field).AsString().startsWith(text, Qt::CaseInsensitive)) {
                found = query.RecNo();
                break;
            }
        }
    }
    // The old row is restored before the callback and controls come back, so a search without a
    // match leaves nothing changed on the screen.
    query.SetRecNo(here);
    query.AfterScroll = afterScroll;
    query.EnableControls();
    // When the match is already the current row, the lower lists are right and need no new read.
    // The callback is tested because this form sets one for regions but not for bands or
    // locations.
    if (found > 0 && found != here) {
        query.SetRecNo(found);
        if (query.AfterScroll)
            query.AfterScroll(query);
    }
    return found > 0;
}

// A region belongs to a courier, so nothing opens without one, and editing also needs a current
// region. The region's row goes along with its version for the later comparison.
void TfrmCouriers::OpenRegionEditor(bool add)
{
    const int courierID = CurrentCourierID();
    if (courierID <= 0)
        return;
    TfrmEditCourierRegion editor(this);
    if (add) {
        editor.SetAddMode(courierID);
    } else {
        if (CurrentRegionID() <= 0)
            return;
        editor.SetEditMode(courierID, CurrentRegionID(), FRegionsQuery->FieldByName("REGIONNAME").AsString(),
                           FRegionsQuery->FieldByName("REGIONDESC").AsString(), TLoadedRows::Current(*FRegionsQuery));
    }
    if (editor.exec() != QDialog::Accepted)
        return;
    ShowRegions();
    // ShowRegions returns to the region that was current before, so the saved one has to be looked
    // up afterwards. For an added region the editor's id is the only way to find it.
    FRegionsQuery->Locate(QStringLiteral("COURIERREGIONID"), editor.RegionID());
}

void TfrmCouriers::AddRegionClick()
{
    ShowErrorsOf([this] { OpenRegionEditor(true); });
}

void TfrmCouriers::EditRegionClick()
{
    ShowErrorsOf([this] { OpenRegionEditor(false); });
}

void TfrmCouriers::DeleteRegionsClick()
{
    ShowErrorsOf([this] {
        // All selected regions are gathered before the question and the first delete. The
        // description is kept with each id because a failure message has to name its region.
        QList<std::pair<int, QString>> regions;
        for (const int recNo : FRegionsGrid->SelectedRecNos())
            FRegionsGrid->VisitRecord(recNo, [&](TPgQuery &q) {
                regions.append({q.FieldByName("COURIERREGIONID").AsInteger(), q.FieldByName("REGIONDESC").AsString()});
            });
        if (regions.isEmpty()) {
            ShowInformation(QStringLiteral("No data selected."));
            return;
        }
        if (!Confirm(QStringLiteral("Are you sure that you want to delete the region? All destinations and service "
                                    "levels will also be removed.")))
            return;
        // Once set, later failures are passed over without a question, and the remaining regions
        // are still tried.
        bool yesToAll = false;
        for (const auto &[regionID, description] : std::as_const(regions)) {
            // The exception is caught for each region, so one that cannot be deleted does not stop
            // the others unless the user says so.
            try {
                TCCourierRegions(*gCore, *FWork).DeleteRegion(regionID);
            } catch (const std::exception &e) {
                if (yesToAll)
                    continue;
                QString message = ExceptionText(e);
                // The question below adds its own full stop after the message, so one at the end
                // is cut off to avoid two in a row.
                if (message.endsWith(u'.'))
                    message.chop(1);
                const TModalResult answer =
                    MessageDlg(description + QStringLiteral(": ") + message
                                   + QStringLiteral(". Continue with rest of the regions?"),
                               TMsgDlgType::mtWarning, TMsgDlgButtons::mbYesNoYesToAll);
                // Yes goes on with the next region and asks again at the next failure, Yes to all
                // goes on without asking, and any other answer ends the loop.
                if (answer == mrYesToAll)
                    yesToAll = true;
                else if (answer != mrYes)
                    break;
            }
        }
        // Read again even when the loop was stopped, as earlier regions may already be gone.
        ShowRegions();
    });
}

// A location needs both a courier and a region, so without either nothing opens. After the save
// the list is read again and the saved location is made current by its id.
void TfrmCouriers::OpenMemberEditor(bool add)
{
    const int courierID = CurrentCourierID();
    const int regionID = CurrentRegionID();
    if (courierID <= 0 || regionID <= 0)
        return;
    TfrmEditCourierLocation editor(this);
    if (add) {
        editor.SetAddMode(courierID, regionID);
    } else {
        if (!FMembersQuery->Active() || FMembersQuery->IsEmpty())
            return;
        TCourierMemberInput member;
        member.MemberID = FMembersQuery->FieldByName("COURIERLOCATIONID").AsInteger();
        member.Name = FMembersQuery->FieldByName("LOCATIONNAME").AsString();
        member.Group = FMembersQuery->FieldByName("GROUPNAME").AsString();
        member.PostalCode = FMembersQuery->FieldByName("POSTALCODE").AsString();
        member.RateArea = FMembersQuery->FieldByName("RATEAREA").AsString();
        // The row as the grid shows it travels with the values, so that the save can compare it
        // with the database.
        member.Loaded = TLoadedRows::Current(*FMembersQuery);
        editor.SetEditMode(courierID, regionID, member);
    }
    if (editor.exec() != QDialog::Accepted)
        return;
    ShowMembers();
    FMembersQuery->Locate(QStringLiteral("COURIERLOCATIONID"), editor.MemberID());
}

void TfrmCouriers::AddMemberClick()
{
    ShowErrorsOf([this] { OpenMemberEditor(true); });
}

void TfrmCouriers::EditMemberClick()
{
    ShowErrorsOf([this] { OpenMemberEditor(false); });
}

// The common path for removing selected rows: collect the ids, ask, call the given
// TCCourierRegions method, then reload. If the removal throws, the reload is skipped. The two
// member pointers let each caller choose what to remove and which list to read again.
void TfrmCouriers::RemoveSelected(TDBGrid *grid, const char *field, const QString &question,
                                  void (TCCourierRegions::*remove)(const QList<int> &), void (TfrmCouriers::*reload)())
{
    ShowErrorsOf([=, this] {
        const QList<int> ids = SelectedIDs(grid, field);
        if (ids.isEmpty())
            return;
        if (!Confirm(question))
            return;
        (TCCourierRegions(*gCore, *FWork).*remove)(ids);
        (this->*reload)();
    });
}

void TfrmCouriers::DeleteMembersClick()
{
    RemoveSelected(FMembersGrid, "COURIERLOCATIONID",
                   QStringLiteral("Are you sure that you want to delete the location?"), &TCCourierRegions::DeleteMembers, &TfrmCouriers::ShowMembers);
}

void TfrmCouriers::AddSingleDestinationClick()
{
    ShowErrorsOf([this] {
        const int regionID = CurrentRegionID();
        if (regionID <= 0)
            return;
        TCCourierRegions regions(*gCore, *FWork);
        const QList<TSelectionItem> choices = regions.RegionChoices(CurrentCourierID());
        // The texts are built in the same order as choices, so the index the user picks leads
        // straight back to the region's id.
        QStringList texts;
        for (const auto &choice : choices)
            texts << choice.first;
        QString chosen;
        int index = -1;
        // The index starts at -1, so nothing is chosen beforehand. Confirming without a choice
        // leaves it negative and is treated like a cancel.
        if (InputFromListIndex(chosen, QStringLiteral("Courier Destination Region"),
                               QStringLiteral("Select a destination region for the courier:"), index, texts)
                != mrOk
            || index < 0 || index >= choices.size())
            return;
        regions.AddDestinations(regionID, {choices[index].second});
        // The regions are read again, not just the bands, because their grid shows the number of
        // destinations. The bands follow through RegionChanged.
        ShowRegions();
    });
}

void TfrmCouriers::AddMultipleDestinationsClick()
{
    ShowErrorsOf([this] {
        const int regionID = CurrentRegionID();
        if (regionID <= 0)
            return;
        TCCourierRegions regions(*gCore, *FWork);
        const QList<TSelectionItem> choices = regions.RegionChoices(CurrentCourierID());
        const QList<int> destinations = regions.DestinationIDs(regionID);
        // The selection dialog takes its ticks as texts, so the ids of the present destinations
        // are turned into the texts of the matching choices.
        QStringList preselected;
        for (const auto &choice : choices)
            if (destinations.contains(choice.second))
                preselected << choice.first;
        QList<TSelectionItem> ticked;
        if (!TfrmCustomSelection::Execute(this, QStringLiteral("Courier Destination Regions"),
                                          QStringLiteral("Select destination regions for the courier"), true, choices,
                                          preselected, ticked))
            return;
        // Holds every ticked region, those present before as well as the new ones.
        QList<int> ids;
        for (const auto &item : std::as_const(ticked))
            ids << item.second;
        // A destination ticked before keeps its rows: only the new ones get a first band.
        regions.AddNewDestinations(regionID, ids);
        ShowRegions();
    });
}

// Reloads from the regions down, as taking away bands can change the destination and service level
// counts shown there.
void TfrmCouriers::RemoveDestinationClick()
{
    RemoveSelected(FBandsGrid, "COURIERREGIONSLID",
                   QStringLiteral("Are you sure that you want to remove the destination region?"),
                   &TCCourierRegions::RemoveBands, &TfrmCouriers::ShowRegions);
}

// A single selected band fills the dialog with its own values. With several selected the dialog
// starts with empty fields, and the values entered go to all of them.
void TfrmCouriers::SetWeightServiceLevelClick()
{
    ShowErrorsOf([this] {
        const QList<int> ids = SelectedIDs(FBandsGrid, "COURIERREGIONSLID");
        if (ids.isEmpty())
            return;
        TfrmCourierWeightServiceLevels dialog(this);
        if (ids.size() == 1) {
            TCourierBandInput band;
            FBandsGrid->VisitRecord(FBandsGrid->SelectedRecNos().first(), [&](TPgQuery &q) {
                // A band without a service level has to become -1, since 0 is the id of a real
                // level.
                band.ServiceLevelID = q.FieldByName("SERVICELEVELID").IsNull()
                                          ? -1
                                          : q.FieldByName("SERVICELEVELID").AsInteger();
                // NULL becomes an empty text, so an unset limit shows as an empty field.
                const auto text = [&](const char *field) {
                    return q.FieldByName(field).IsNull() ? QString() : q.FieldByName(field).AsString();
                };
                band.MinWeight = text("MINWEIGHT");
                band.MaxWeight = text("MAXWEIGHT");
                band.Length = text("LENGTH");
                band.Width = text("WIDTH");
                band.Height = text("HEIGHT");
            });
            dialog.SetValues(band);
        }
        if (dialog.exec() != QDialog::Accepted)
            return;
        // All rows of the grid are passed as loaded, not just the selected ones, so the bands are
        // handed over together with the state the user was looking at.
        TCCourierRegions(*gCore, *FWork).SetBands(ids, dialog.Values(), TLoadedRows::All(*FBandsQuery));
        ShowRegions();
    });
}

// Follows the same steps as setting the values, with a question in place of the dialog. The
// regions are read again because their service level counts may change.
void TfrmCouriers::RemoveWeightServiceLevelClick()
{
    ShowErrorsOf([this] {
        const QList<int> ids = SelectedIDs(FBandsGrid, "COURIERREGIONSLID");
        if (ids.isEmpty())
            return;
        if (!Confirm(QStringLiteral("Remove dims, weight and service levels?")))
            return;
        // Cleared over the bands as the grid shows them: another station's change refuses.
        TCCourierRegions(*gCore, *FWork).ClearBands(ids, TLoadedRows::All(*FBandsQuery));
        ShowRegions();
    });
}

// The dialog is given the current courier. A cancelled import reads nothing again; an accepted one
// reloads the regions and, through them, the bands and locations.
void TfrmCouriers::ImportRegionsClick()
{
    ShowErrorsOf([this] {
        TfrmImportCourierRegions dialog(this, CurrentCourierID());
        if (dialog.exec() == QDialog::Accepted)
            ShowRegions();
    });
}
