/*
 * Shows zones in one grid and the areas of the current zone in a second, and changes both through
 * pop-up menus. Moving to another zone fires AfterScroll, which reloads the areas, so the lower
 * grid follows the upper one. Reads go through the two grid queries, while TCZones does the
 * deleting, adding and removing on the separate FWrite query. After a successful change the
 * affected lists are loaded again, and where the zones are reloaded for an existing zone, that
 * zone is located again by its ID.
 */
#include "setup/layout/ufrmZones.h"
#include "core/widgets/uScreenParts.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/db/uLookupTable.h"
#include "core/dialogs/ufrmAreasSelection.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "core/shell/uMainMenu.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "platform/grid/dbgrid.h"
#include "setup/layout/ufrmEditZone.h"
#include "setup/layout/uZones.h"

#include <QAction>
#include <QGroupBox>
#include <QMenu>
#include <QVBoxLayout>

TfrmZones::TfrmZones(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmZones"));
    setWindowTitle(QStringLiteral("Zones"));
    // Without an opened form the queries, grids and menus stay null, which is why the destructor
    // tests FZones.
    if (!Opened())
        return;
    FWrite = new TPgQuery(&dmMain->dbMain(), this);
    FWrite->setObjectName(QStringLiteral("qryWork"));

    const TDataGrid zones =
        MakeDataGrid(this, &dmMain->dbMain(), "dtZones", "grdZones",
                     {{QStringLiteral("ZONEID"), QStringLiteral("ID"), 40},
                      {QStringLiteral("ZONENAME"), QStringLiteral("Name"), 160},
                      {QStringLiteral("PROCESSTIMEPERHU"), QStringLiteral("Process time per HU"), 110},
                      {QStringLiteral("USERCOUNT"), QStringLiteral("Users"), 60}});
    FZones = zones.Query;
    FZonesSource = zones.Source;
    FZonesGrid = zones.Grid;
    FZonesGrid->SetAlternateRows(false);
    const TDataGrid areas =
        MakeDataGrid(this, &dmMain->dbMain(), "dtAreas", "grdAreas",
                     {{QStringLiteral("AREAID"), QStringLiteral("ID"), 40},
                      {QStringLiteral("AREANO"), QStringLiteral("Number"), 60},
                      {QStringLiteral("AREADESC"), QStringLiteral("Description"), 160},
                      {QStringLiteral("AREATYPEDESC"), QStringLiteral("Type"), 90},
                      {QStringLiteral("ACTIVETABLE"), QStringLiteral("Active Table"), 70, true},
                      {QStringLiteral("PUTAWAYAREA"), QStringLiteral("Put-away"), 70, true},
                      {QStringLiteral("COMBINEAREA"), QStringLiteral("Combine"), 70, true},
                      {QStringLiteral("COMBINEAREAREQUIRED"), QStringLiteral("Combine Required"), 70, true},
                      {QStringLiteral("ALLOWADHOCMOVEMENTS"), QStringLiteral("Allow Ad-Hoc Moves"), 70, true},
                      {QStringLiteral("AUTOGENROUTES"), QStringLiteral("Auto-Gen Ad-Hoc Routes"), 70, true}});
    FAreas = areas.Query;
    FAreasSource = areas.Source;
    FAreasGrid = areas.Grid;
    // mnuRemoveAreasClick works on all selected rows, so several areas can be removed in one go.
    FAreasGrid->SetMultiSelect(true);
    FAreasGrid->SetAlternateRows(false);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(MakeGroupBox(this, "grpZones", QStringLiteral(" Zones "), FZonesGrid), 1);
    layout->addWidget(MakeGroupBox(this, "grpAreas", QStringLiteral(" Areas "), FAreasGrid), 1);

    FZonesMenu = new QMenu(this);
    FZonesMenu->setObjectName(QStringLiteral("ppZones"));
    connect(AddMenuItem(FZonesMenu, "mnuNew", QStringLiteral("New")), &QAction::triggered, this,
            [this] { mnuNewClick(); });
    connect(AddMenuItem(FZonesMenu, "mnuEdit", QStringLiteral("Edit")), &QAction::triggered, this,
            [this] { mnuEditClick(); });
    connect(AddMenuItem(FZonesMenu, "mnuDelete", QStringLiteral("Delete")), &QAction::triggered, this,
            [this] { mnuDeleteClick(); });
    FAreasMenu = new QMenu(this);
    FAreasMenu->setObjectName(QStringLiteral("ppAreas"));
    connect(AddMenuItem(FAreasMenu, "mnuAddAreas", QStringLiteral("Add")), &QAction::triggered, this,
            [this] { mnuAddAreasClick(); });
    connect(AddMenuItem(FAreasMenu, "mnuRemoveAreas", QStringLiteral("Remove")), &QAction::triggered, this,
            [this] { mnuRemoveAreasClick(); });
    // Both grids get the same wiring. The click position is relative to the viewport, so it is
    // mapped from there, and the items are enabled afresh each time a menu is about to open.
    for (auto [grid, popup] : {std::pair{FZonesGrid, FZonesMenu}, std::pair{FAreasGrid, FAreasMenu}}) {
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(grid, &QWidget::customContextMenuRequested, this,
                [grid, popup](const QPoint &at) { popup->popup(grid->viewport()->mapToGlobal(at)); });
        connect(popup, &QMenu::aboutToShow, this, [this] { UpdateMenus(); });
    }
    // Both load methods build their statement from the grid's SortFields, so a title click is
    // answered by querying again in that order.
    connect(FZonesGrid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { LoadZones(); }); });
    connect(FAreasGrid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { LoadZoneAreas(); }); });
    // Set last, once the areas query and grid that LoadZoneAreas uses exist.
    FZones->AfterScroll = [this](TPgQuery &) { ShowErrorsOf([this] { LoadZoneAreas(); }); };
}

// The callback captures this form, so it is cleared before the members go; a scroll during
// teardown would otherwise call into a form that is partly destroyed.
TfrmZones::~TfrmZones()
{
    if (FZones)
        FZones->AfterScroll = nullptr;
}

void TfrmZones::FormShow()
{
    TfrmBase::FormShow();
    ShowErrorsOf([this] { LoadZones(); });
    SetFormLoading(false);
}

// Returns -1 when the query is closed or has no rows. Callers test for a negative value before
// they use the ID.
int TfrmZones::CurrentZoneID() const
{
    return FZones->Active() && !FZones->IsEmpty() ? FZones->FieldByName("ZONEID").AsInteger() : -1;
}

void TfrmZones::LoadZones()
{
    RefreshQuery(*FZones, TCZones::ZonesSQL(FZonesGrid->SortFields()), 0);
    // With no zones left, the areas are closed so that the rows of a zone that is gone do not stay
    // on screen.
    if (FZones->IsEmpty())
        FAreas->Close();
    else
        LoadZoneAreas();
}

// Also runs from AfterScroll, which may find no current zone; the areas are then closed instead of
// being queried with -1.
void TfrmZones::LoadZoneAreas()
{
    const int zoneID = CurrentZoneID();
    if (zoneID < 0) {
        FAreas->Close();
        return;
    }
    RunSQL(*FAreas, TCZones::ZoneAreasSQL(zoneID, FAreasGrid->SortFields()));
}

void TfrmZones::UpdateMenus()
{
    const bool zones = FZones->Active() && !FZones->IsEmpty();
    const bool areas = FAreas->Active() && !FAreas->IsEmpty();
    // The items are found by object name, so these names must match the ones given to AddMenuItem.
    // "mnuNew" is not in the list because a zone can be added to an empty list; adding areas needs
    // a current zone, removing them needs a listed area.
    for (const auto &[name, enabled] : {std::pair{"mnuEdit", zones}, std::pair{"mnuDelete", zones},
                                        std::pair{"mnuAddAreas", zones}, std::pair{"mnuRemoveAreas", areas}})
        if (QAction *a = findChild<QAction *>(QLatin1String(name)))
            a->setEnabled(enabled);
}

void TfrmZones::mnuNewClick()
{
    ShowErrorsOf([this] {
        TfrmEditZone editor(this);
        // The ID -1 stands for a zone that does not exist yet, hence the empty name and zero
        // values.
        if (editor.Execute(-1, QString(), 0, 0))
            LoadZones();
    });
}

void TfrmZones::mnuEditClick()
{
    const int zoneID = CurrentZoneID();
    if (zoneID < 0)
        return;
    // Position, field values and the loaded row are all taken before the editor opens, so they
    // describe the zone the user chose. The ID is kept as well, because a reload may put the zone
    // in another place.
    const TBookmark here = FZones->GetBookmark();
    const QString name = FZones->FieldByName("ZONENAME").AsString();
    const int users = FZones->FieldByName("USERCOUNT").AsInteger();
    const int seconds = FZones->FieldByName("PROCESSTIMEPERHU").AsInteger();
    const TLoadedRows loaded = TLoadedRows::Current(*FZones);
    bool saved = false;
    FZones->DisableControls();
    ShowErrorsOf([&] {
        TfrmEditZone editor(this);
        saved = editor.Execute(zoneID, name, users, seconds, loaded);
    });
    // Pairs with DisableControls above and must be reached on both the saved and the cancelled
    // path, or the grid would stay detached from its query.
    FZones->EnableControls();
    ShowErrorsOf([&] {
        // A save reloads the list, so the zone is found again by ID; after a cancel the rows are
        // the same and the bookmark is enough, provided it is still valid.
        if (saved) {
            LoadZones();
            FZones->Locate(QStringLiteral("ZONEID"), zoneID);
        } else if (FZones->BookmarkValid(here)) {
            FZones->GotoBookmark(here);
        }
    });
}

void TfrmZones::mnuDeleteClick()
{
    const int zoneID = CurrentZoneID();
    // The ID is tested first, so no question is asked when there is no zone to delete.
    if (zoneID < 0 || !Confirm(QStringLiteral("Are you sure you want to delete this zone?")))
        return;
    // A failed delete is reported and ends here, leaving the list and its current row untouched.
    try {
        TCZones(*gCore, *FWrite).DeleteZone(zoneID);
    } catch (const std::exception &e) {
        ShowError(ExceptionText(e));
        return;
    }
    ShowErrorsOf([this] { LoadZones(); });
}

void TfrmZones::mnuAddAreasClick()
{
    if (CurrentZoneID() < 0)
        return;
    TfrmAreasSelection picker(this);
    TStringList chosen;
    if (!picker.Execute(QStringLiteral("Select Zone Areas"), &chosen, -1, true))
        return;
    QList<int> ids;
    // Each picked entry carries its area ID as the attached object; the text is not used.
    for (int i = 0; i < chosen.Count(); ++i)
        ids << chosen.Objects(i).toInt();
    AddAreas(ids);
}

void TfrmZones::AddAreas(const QList<int> &areaIDs)
{
    // Read before LoadZones, which can change the current row; Locate below uses this copy to
    // return to the zone that received the areas.
    const int zoneID = CurrentZoneID();
    if (zoneID < 0)
        return;
    ShowErrorsOf([&] {
        TCZones(*gCore, *FWrite).AddAreas(zoneID, areaIDs);
        LoadZones();
        FZones->Locate(QStringLiteral("ZONEID"), zoneID);
    });
}

void TfrmZones::mnuRemoveAreasClick()
{
    const int zoneID = CurrentZoneID();
    if (zoneID < 0 || !FAreas->Active() || FAreas->IsEmpty() ||
        !Confirm(QStringLiteral("Are you sure you want to remove this area?")))
        return;
    // Reading an area's ID means moving the query to its row, so all IDs are gathered before
    // anything is removed. Bookmarks that are no longer valid are skipped: with three rows
    // selected and one of them stale, two IDs are passed on.
    QList<int> ids;
    for (const TBookmark &b : FAreasGrid->SelectedBookmarks())
        if (FAreas->BookmarkValid(b)) {
            FAreas->GotoBookmark(b);
            ids << FAreas->FieldByName("AREAID").AsInteger();
        }
    // With no usable selection the current row is taken, so a plain right-click on one area works
    // too.
    if (ids.isEmpty())
        ids << FAreas->FieldByName("AREAID").AsInteger();
    ShowErrorsOf([&] {
        TCZones(*gCore, *FWrite).RemoveAreas(zoneID, ids);
        LoadZoneAreas();
    });
}
