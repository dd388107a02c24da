/*
 * Shows buildings, areas and bins in three linked grids, with a panel for the slotting rule of the
 * row in the focused grid. Selection flows downwards: AfterScroll of the buildings query loads the
 * areas, and AfterScroll of the areas query loads the bins. The same handlers, and focus changes
 * caught by eventFilter, decide which row the rule panel follows. Menu commands copy the current
 * row into a record for an editor dialog, or call TCLayout for deletes and moves, and then reload
 * the affected level. Loading, rule handling and export share the grid queries, so the current row
 * of each query is the state most methods work from.
 */
#include "setup/layout/ufrmLayout.h"
#include "core/widgets/uScreenParts.h"

#include "core/business/uCore.h"
#include "core/business/uLayoutImport.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/ufrmProgressSplash.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/dialogs/uPrompts.h"
#include "core/grid/uGridRoutines.h"
#include "core/shell/udmMain.h"
#include "core/shell/uMainMenu.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "platform/grid/dbgrid.h"
#include "setup/layout/ufrmEditArea.h"
#include "setup/layout/ufrmEditBin.h"
#include "setup/layout/ufrmEditBuilding.h"
#include "setup/layout/ufrmImportBins.h"
#include "setup/layout/uLayout.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

QString LayoutText(TPgQuery *q, const char *field)
{
    return q->FieldByName(field).AsString();
}

// Reads a null field as 0, so a record passed to an editor carries 0 where the row has no value,
// for example in SOURCEAREAID.
int Int(TPgQuery *q, const char *field)
{
    return q->FieldByName(field).IsNull() ? 0 : q->FieldByName(field).AsInteger();
}

// Just the value 1 counts as set: 0, null (read as 0) and a value such as 2 give false.
bool LayoutFlag(TPgQuery *q, const char *field)
{
    return Int(q, field) == 1;
}

} // namespace

TfrmLayout::TfrmLayout(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmLayout"));
    setWindowTitle(QStringLiteral("Layout"));
    // Without this the form would be built although it did not open. The early return leaves the
    // queries and grids uncreated, which is why the destructor tests its pointers.
    if (!Opened())
        return;

    // The form is the parent of these queries and deletes them along with its other children.
    auto makeQuery = [this](const char *name) {
        auto *q = new TPgQuery(&dmMain->dbMain(), this);
        q->setObjectName(QLatin1String(name));
        return q;
    };
    // FWrite carries saves, deletes and moves, FRead the rule lookups. Keeping both apart from the
    // grid queries lets a rule be read while FBins is being stepped through, as the export does.
    FWrite = makeQuery("qry1");
    FRead = makeQuery("qryRead");

    // The first text in each entry is the field name, so a field renamed in TCLayout::BuildingsSQL
    // must be renamed here as well. The same goes for the areas and bins grids and their SQL.
    const TDataGrid buildings = MakeDataGrid(this, &dmMain->dbMain(), "dtBuildings", "grdBuildings",
                                             {{"BUILDINGID", "ID", 40, false},
                                              {"BUILDINGNO", "Number", 70, false},
                                              {"BUILDINGDESC", "Description", 180, false},
                                              {"RULECOUNT", "Slotting", 55, true},
                                              {"ADDRESS1", "Address 1", 120, false},
                                              {"ADDRESS2", "Address 2", 120, false},
                                              {"ADDRESS3", "Address 3", 100, false},
                                              {"ADDRESS4", "Address 4", 100, false},
                                              {"ADDRESS5", "Address5", 100, false},
                                              {"POSTALCODE", "Postal code", 70, false},
                                              {"CONTACT", "Contact", 100, false},
                                              {"TELEPHONE", "Telephone", 90, false},
                                              {"FAX", "Fax", 90, false},
                                              {"EMAIL", "Email", 140, false},
                                              {"CREATEDATE", "Created", 120, false}});
    FBuildings = buildings.Query;
    FBuildingsSource = buildings.Source;
    FBuildingsGrid = buildings.Grid;
    const TDataGrid areas = MakeDataGrid(this, &dmMain->dbMain(), "dtAreas", "grdAreas",
                                         {{"AREAID", "ID", 40, false},
                                          {"AREANO", "Number", 60, false},
                                          {"AREADESC", "Description", 160, false},
                                          {"AREATYPEDESC", "Type", 90, false},
                                          {"SOURCEAREANO", "Source", 60, false},
                                          {"DEPARTMENTDESC", "Department", 90, false},
                                          {"ACTIVETABLE", "Active Table", 55, true},
                                          {"RULECOUNT", "Slotting", 55, true},
                                          {"FLOWTHROUGHAREA", "Flo Thru", 55, true},
                                          {"PUTAWAYAREA", "Put-away", 55, true},
                                          {"CONFIRMAREA", "Confirm", 55, true},
                                          {"COMBINEAREA", "Combine", 55, true},
                                          {"COMBINEAREAREQUIRED", "Combine Required", 60, true},
                                          {"AUTOSHIPAREA", "Auto ship", 55, true},
                                          {"ONORDERAREA", "On-Order", 55, true},
                                          {"ALLOWADHOCMOVEMENTS", "Allow Ad-Hoc Moves", 70, true},
                                          {"AUTOGENROUTES", "Auto-Gen Ad-Hoc Routes", 80, true},
                                          {"MAXPALLETSPERBIN", "Max Pallets Per Bin", 70, false}});
    FAreas = areas.Query;
    FAreasSource = areas.Source;
    FAreasGrid = areas.Grid;
    GridColumnSetVisible(FAreasGrid, QStringLiteral("FLOWTHROUGHAREA"), true);
    const TDataGrid bins = MakeDataGrid(this, &dmMain->dbMain(), "dtBins", "grdBins",
                                        {{"BINID", "ID", 40, false},
                                         {"BINNO", "Bin", 80, false},
                                         {"BINDESC", "Description", 140, false},
                                         {"DIMENSIONCODE", "Dim code", 60, false},
                                         {"DIMENSIONDESC", "Dimension", 100, false},
                                         {"BINROW", "Row", 40, false},
                                         {"BINCOLUMN", "Column", 50, false},
                                         {"BINHEIGHT", "Height", 50, false},
                                         {"BINPRIORITY", "Priority", 50, false},
                                         {"UNITQTY", "Qty", 50, false},
                                         {"RULECOUNT", "Slotting", 55, true},
                                         {"AUTOCONSUMEENABLED", "Auto-Consume", 60, true},
                                         {"AUTOCOMBINEENABLED", "Auto-Combine", 60, true},
                                         {"SINGLEHUONLY", "Single HU Only", 60, true},
                                         {"LASTSTOCKMOVEMENTDATE", "Last movement", 110, false},
                                         {"QUARANTINE", "Quarantine", 60, true}});
    FBins = bins.Query;
    FBinsSource = bins.Source;
    FBinsGrid = bins.Grid;
    // The column stays defined but hidden; passing true here would bring it into view.
    GridColumnSetVisible(FBinsGrid, QStringLiteral("LASTSTOCKMOVEMENTDATE"), false);
    // Cells of the bins grid can't be edited in place; changes go through TfrmEditBin, which gets
    // the whole record.
    FBinsGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The custom policy is what makes Qt emit customContextMenuRequested, connected further down.
    // The event filter is what brings the grids' FocusIn events to eventFilter.
    for (TDBGrid *grid : {FBuildingsGrid, FAreasGrid, FBinsGrid}) {
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        grid->installEventFilter(this);
        grid->OnDrawColumnCell = [](TDBGrid &g, TPgQuery &dataSet, TGridDrawCell &cell) {
            TfrmBase::DrawAlternateRowCell(g, dataSet, cell);
        };
    }

    FRuleEnabled = new QCheckBox(QStringLiteral("Enabled"), this);
    FRuleEnabled->setObjectName(QStringLiteral("chkRuleEnabled"));
    FRuleFormula = new QPlainTextEdit(this);
    FRuleFormula->setObjectName(QStringLiteral("memRuleFormula"));
    FSaveRule = new QPushButton(QStringLiteral("Save changes"), this);
    FSaveRule->setObjectName(QStringLiteral("btnSaveRuleChanges"));
    // Save starts disabled and is enabled by a user edit of the formula or the check box.
    FSaveRule->setEnabled(false);
    FRuleGroup = new QGroupBox(QStringLiteral(" Slotting Rule "), this);
    FRuleGroup->setObjectName(QStringLiteral("grpSlottingRule"));
    auto *ruleLayout = new QVBoxLayout(FRuleGroup);
    ruleLayout->addWidget(FRuleEnabled);
    ruleLayout->addWidget(FRuleFormula, 1);
    ruleLayout->addWidget(FSaveRule);

    FEmptyOnly = new QCheckBox(QStringLiteral("Show only empty bins"), this);
    FEmptyOnly->setObjectName(QStringLiteral("chkShowEmptyBinsOnly"));
    auto *binsPanel = new QWidget(this);
    auto *binsLayout = new QVBoxLayout(binsPanel);
    binsLayout->setContentsMargins(0, 0, 0, 0);
    binsLayout->addWidget(FEmptyOnly);
    binsLayout->addWidget(FBinsGrid, 1);

    auto *top = new QSplitter(Qt::Horizontal, this);
    top->addWidget(MakeGroupBox(this, "grpBuildings", QStringLiteral(" Buildings "), FBuildingsGrid));
    top->addWidget(FRuleGroup);
    top->setStretchFactor(0, 3);
    top->setStretchFactor(1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(top, 1);
    layout->addWidget(MakeGroupBox(this, "grpAreas", QStringLiteral(" Areas "), FAreasGrid), 1);
    layout->addWidget(MakeGroupBox(this, "grpBins", QStringLiteral(" Bins "), binsPanel), 1);

    // Each popup refreshes the enabled states just before it opens, so they match the rows and
    // rights at that moment, not those at the last load.
    auto menu = [this](const char *name) {
        auto *m = new QMenu(this);
        m->setObjectName(QLatin1String(name));
        connect(m, &QMenu::aboutToShow, this, [this] { UpdateMenus(); });
        return m;
    };
    // The extra lambda drops the checked argument of triggered, so the handlers can be plain
    // members without parameters. The name given here is also the one UpdateMenus searches for; a
    // change must be made in both places.
    auto item = [this](QMenu *m, const char *name, const QString &caption, void (TfrmLayout::*handler)()) {
        connect(AddMenuItem(m, name, caption), &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    };
    FBuildingsMenu = menu("ppBuildings");
    item(FBuildingsMenu, "mnuNewBuilding", QStringLiteral("&New building"), &TfrmLayout::mnuNewBuildingClick);
    item(FBuildingsMenu, "mnuEditBuilding", QStringLiteral("Edit building"), &TfrmLayout::mnuEditBuildingClick);
    item(FBuildingsMenu, "mnuDeleteBuilding", QStringLiteral("Delete building"), &TfrmLayout::mnuDeleteBuildingClick);
    FAreasMenu = menu("ppAreas");
    item(FAreasMenu, "mnuNewArea", QStringLiteral("New area..."), &TfrmLayout::mnuNewAreaClick);
    item(FAreasMenu, "mnuEditArea", QStringLiteral("Edit area..."), &TfrmLayout::mnuEditAreaClick);
    item(FAreasMenu, "mnuDeleteArea", QStringLiteral("Delete area..."), &TfrmLayout::mnuDeleteAreaClick);
    item(FAreasMenu, "mnuMoveBins", QStringLiteral("Move bins to another area"), &TfrmLayout::mnuMoveBinsClick);
    FBinsMenu = menu("ppBins");
    item(FBinsMenu, "mnuNewBin", QStringLiteral("New bin..."), &TfrmLayout::mnuNewBinClick);
    item(FBinsMenu, "mnuEditBin", QStringLiteral("Edit bin..."), &TfrmLayout::mnuEditBinClick);
    item(FBinsMenu, "mnuDeleteBin", QStringLiteral("Delete bin"), &TfrmLayout::mnuDeleteBinClick);
    item(FBinsMenu, "mnuImportBins", QStringLiteral("Import bins"), &TfrmLayout::mnuImportBinsClick);
    item(FBinsMenu, "mnuExportBins", QStringLiteral("Export bins"), &TfrmLayout::mnuExportBinsClick);

    // textChanged also fires when code sets the text. FLoadingRule marks those changes, so loading
    // or clearing a rule doesn't enable Save.
    connect(FRuleFormula, &QPlainTextEdit::textChanged, this, [this] {
        if (!FLoadingRule)
            FSaveRule->setEnabled(true);
    });
    // No guard is needed here: clicked comes from a user action and, unlike toggled, is not
    // emitted by setChecked.
    connect(FRuleEnabled, &QCheckBox::clicked, this, [this] { FSaveRule->setEnabled(true); });
    connect(FSaveRule, &QPushButton::clicked, this, [this] { btnSaveRuleChangesClick(); });
    // Uses toggled, so the filter follows the box even when code changes its state.
    connect(FEmptyOnly, &QCheckBox::toggled, this, [this] { ShowErrorsOf([this] { ApplyEmptyBinsFilter(); }); });
    for (auto [grid, popup] : {std::pair{FBuildingsGrid, FBuildingsMenu}, std::pair{FAreasGrid, FAreasMenu},
                               std::pair{FBinsGrid, FBinsMenu}}) {
        connect(grid, &QWidget::customContextMenuRequested, this, [grid, popup](const QPoint &at) {
            popup->popup(grid->viewport()->mapToGlobal(at));
        });
    }
    // Sorting is done by the database: each load method passes the grid's SortFields to its SQL,
    // so a click on a column title needs a reload.
    connect(FBuildingsGrid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { LoadBuildings(); }); });
    connect(FAreasGrid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { LoadAreas(); }); });
    connect(FBinsGrid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { LoadBins(); }); });

    // LoadAreas must run first. It clears the rule panel when the building has no areas, which
    // would wipe the building's rule if that had been loaded before. The focus test keeps the
    // panel on the row of the grid the user is in, and FormLoading holds back rule lookups during
    // the first load.
    FBuildings->AfterScroll = [this](TPgQuery &) {
        ShowErrorsOf([this] {
            LoadAreas();
            if (FBuildingsGrid->hasFocus() && !FormLoading())
                grdBuildingsEnter();
        });
    };
    // Same order as for buildings: LoadBins may clear the rule panel for an area without bins, so
    // the area's own rule is loaded after it.
    FAreas->AfterScroll = [this](TPgQuery &) {
        ShowErrorsOf([this] {
            LoadBins();
            if (FAreasGrid->hasFocus() && !FormLoading())
                grdAreasEnter();
        });
    };
    // Bins are the lowest level, so there is nothing further to load and just the rule panel has
    // to follow.
    FBins->AfterScroll = [this](TPgQuery &) {
        if (FBinsGrid->hasFocus() && !FormLoading())
            ShowErrorsOf([this] { grdBinsEnter(); });
    };
}

TfrmLayout::~TfrmLayout()
{
    // The handlers capture this and use the grids. The queries are child objects that are
    // destroyed later, in the base class destructor, so the handlers are removed while the form is
    // still whole.
    for (TPgQuery *q : {FBuildings, FAreas, FBins})
        if (q)
            q->AfterScroll = nullptr;
}

void TfrmLayout::FormShow()
{
    TfrmBase::FormShow();
    // Loads while FormLoading is still set, so the scroll handlers fill the grids without looking
    // up a rule for each level. Clearing the flag comes after that, and the menus are updated last
    // because they depend on the loaded rows.
    ShowErrorsOf([this] { LoadBuildings(); });
    SetFormLoading(false);
    UpdateMenus();
}

// Moving the focus into a grid shows the rule of that grid's current row. Focus going to the rule
// panel matches none of the three, so the panel keeps its target while the user edits and saves.
// The event is passed on to the base class and the grid still handles it.
bool TfrmLayout::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        if (watched == FBuildingsGrid)
            ShowErrorsOf([this] { grdBuildingsEnter(); });
        else if (watched == FAreasGrid)
            ShowErrorsOf([this] { grdAreasEnter(); });
        else if (watched == FBinsGrid)
            ShowErrorsOf([this] { grdBinsEnter(); });
    }
    return TfrmBase::eventFilter(watched, event);
}

// Active is tested first because the load methods close the lower queries when there is no parent
// row; a closed query counts as having no rows.
bool TfrmLayout::HasRows(TPgQuery *query) const
{
    return query->Active() && !query->IsEmpty();
}

// --- loading

void TfrmLayout::LoadBuildings()
{
    RefreshQuery(*FBuildings, TCLayout::BuildingsSQL(FBuildingsGrid->SortFields()), 1);
    if (FBuildings->IsEmpty()) {
        FAreas->Close();
        FBins->Close();
        ClearRule();
    }
}

// Loads the areas of the current building, and the bins follow through AfterScroll of FAreas.
// Without a building, both lower levels are closed and the rule is cleared. With a building but no
// areas, FAreas stays open and empty, and just the bins are closed.
void TfrmLayout::LoadAreas()
{
    if (!HasRows(FBuildings)) {
        FAreas->Close();
        FBins->Close();
        ClearRule();
        return;
    }
    RefreshQuery(*FAreas, TCLayout::AreasSQL(Int(FBuildings, "BUILDINGID"), FAreasGrid->SortFields()), 2);
    if (FAreas->IsEmpty()) {
        FBins->Close();
        ClearRule();
    }
}

void TfrmLayout::LoadBins()
{
    if (!HasRows(FAreas)) {
        FBins->Close();
        ClearRule();
        return;
    }
    // The filter is off during the refresh and is put back afterwards if the box is ticked. The
    // emptiness test comes last, so it sees the rows as they are after filtering.
    FBins->SetFiltered(false);
    RefreshQuery(*FBins, TCLayout::BinsSQL(Int(FAreas, "AREAID"), FBinsGrid->SortFields()), 3);
    if (FEmptyOnly->isChecked())
        ApplyEmptyBinsFilter();
    if (FBins->IsEmpty())
        ClearRule();
}

// Called when the box is toggled and after each load of the bins. Unticking leaves the filter
// expression set but switches it off. A closed query is left alone, since the next LoadBins
// applies the box state anyway.
void TfrmLayout::ApplyEmptyBinsFilter()
{
    if (!FBins->Active())
        return;
    // EMPTYBIN is 1 for a bin whose quantity is 0, negative or none.
    FBins->SetFilter(QStringLiteral("[EMPTYBIN] = 1"));
    FBins->SetFiltered(FEmptyOnly->isChecked());
}

// --- the rule panel

void TfrmLayout::ClearRule()
{
    // The flag is needed around clear() alone, because that emits textChanged; setChecked doesn't
    // emit the clicked signal that enables Save.
    FLoadingRule = true;
    FRuleFormula->clear();
    FLoadingRule = false;
    FRuleEnabled->setChecked(false);
    FRuleID = 0;
    FRuleEnabled->setProperty("Tag", 0);
}

// Target types used with TCLayout are 1 for a building, 2 for an area and 3 for a bin. This and
// the next two methods pair the type with the matching id and a text for the panel's title.
void TfrmLayout::grdBuildingsEnter()
{
    if (HasRows(FBuildings))
        LoadSlottingRule(1, Int(FBuildings, "BUILDINGID"), LayoutText(FBuildings, "BUILDINGDESC"));
}

void TfrmLayout::grdAreasEnter()
{
    if (HasRows(FAreas))
        LoadSlottingRule(2, Int(FAreas, "AREAID"), LayoutText(FAreas, "AREANO"));
}

void TfrmLayout::grdBinsEnter()
{
    if (HasRows(FBins) && FBins->FieldCount() > 0)
        LoadSlottingRule(3, Int(FBins, "BINID"), LayoutText(FBins, "BINNO"));
}

// Points the rule panel at one building, area or bin and fills it from the database. The target is
// remembered in FTargetType and FTargetID, which is what btnSaveRuleChangesClick saves to.
void TfrmLayout::LoadSlottingRule(int targetType, int targetID, const QString &text)
{
    // Indexed by target type, with an unused entry at 0. Type 2 with text A01 gives the title "
    // Slotting Rule for Area A01 ". A new target type needs an entry here, or the index runs past
    // the end.
    static const char *const kinds[] = {"", "Building", "Area", "Bin"};
    FRuleGroup->setTitle(QStringLiteral(" Slotting Rule for ") + QLatin1String(kinds[targetType]) + u' ' + text +
                         u' ');
    FTargetType = targetType;
    FTargetID = targetID;
    const TCLayout::TRule rule = TCLayout(*gCore, *FRead).LoadRule(targetType, targetID);
    FRuleID = rule.RuleID;
    // Kept unchanged until the save, which hands it back to SaveRule together with the edited
    // values.
    FRuleLoaded = rule.Loaded;
    FRuleEnabled->setProperty("Tag", FRuleID);
    FRuleEnabled->setChecked(rule.Enabled);
    FLoadingRule = true;
    FRuleFormula->setPlainText(rule.Formula);
    FLoadingRule = false;
    // Comes after the fields are filled: what is shown now equals what was loaded, so there is
    // nothing to save.
    FSaveRule->setEnabled(false);
}

void TfrmLayout::btnSaveRuleChangesClick()
{
    // Type 0 stands for no target; LoadSlottingRule sets 1, 2 or 3.
    if (FTargetType == 0)
        return;
    TCLayout::TRule rule;
    rule.RuleID = FRuleID;
    rule.Loaded = FRuleLoaded;
    rule.Enabled = FRuleEnabled->isChecked();
    rule.Formula = FRuleFormula->toPlainText();
    try {
        TCLayout(*gCore, *FWrite).SaveRule(FTargetType, FTargetID, rule);
    } catch (const std::exception &e) {
        // Save stays enabled and the edited text stays in place, so the user can correct the rule
        // and try again.
        ShowError(ExceptionText(e));
        return;
    }
    // Takes over the id and loaded state that rule holds after SaveRule, so that the next save of
    // the same target starts from them and not from the values of the earlier load.
    FRuleID = rule.RuleID;
    FRuleLoaded = rule.Loaded;
    FRuleEnabled->setProperty("Tag", FRuleID);
    FSaveRule->setEnabled(false);
}

// --- menus

void TfrmLayout::UpdateMenus()
{
    const bool buildings = HasRows(FBuildings);
    const bool areas = HasRows(FAreas);
    const bool bins = HasRows(FBins);
    const bool importRight = gCore->HasAction(QStringLiteral("ImportBins"));
    const std::pair<const char *, bool> states[] = {
        {"mnuNewArea", buildings}, {"mnuEditArea", areas},  {"mnuDeleteArea", areas},
        {"mnuNewBin", areas},      {"mnuEditBin", bins},    {"mnuDeleteBin", bins},
        {"mnuImportBins", importRight}, {"mnuExportBins", bins && importRight},
    };
    for (const auto &[name, enabled] : states)
        if (QAction *a = findChild<QAction *>(QLatin1String(name)))
            a->setEnabled(enabled);
}

void TfrmLayout::mnuNewBuildingClick()
{
    ShowErrorsOf([this] {
        TfrmEditBuilding editor(this);
        editor.Prepare(QStringLiteral("ADD"));
        if (editor.exec() == QDialog::Accepted)
            LoadBuildings();
    });
}

void TfrmLayout::mnuEditBuildingClick()
{
    ShowErrorsOf([this] {
        if (!HasRows(FBuildings))
            return;
        TBuildingRecord b;
        b.BuildingID = Int(FBuildings, "BUILDINGID");
        b.BuildingNo = LayoutText(FBuildings, "BUILDINGNO");
        b.BuildingDesc = LayoutText(FBuildings, "BUILDINGDESC");
        // The field names count from 1 and the array from 0, so i = 0 reads ADDRESS1 and i = 4
        // reads ADDRESS5.
        for (int i = 0; i < 5; ++i)
            b.Address[i] = FBuildings->FieldByName(QStringLiteral("ADDRESS%1").arg(i + 1)).AsString();
        b.PostalCode = LayoutText(FBuildings, "POSTALCODE");
        b.Contact = LayoutText(FBuildings, "CONTACT");
        b.Telephone = LayoutText(FBuildings, "TELEPHONE");
        b.Fax = LayoutText(FBuildings, "FAX");
        b.Email = LayoutText(FBuildings, "EMAIL");
        // Taken from the query while it still stands on the row being edited. The reload comes
        // after the dialog has closed, so the values above and Loaded belong to the same row.
        b.Loaded = TLoadedRows::Current(*FBuildings);
        TfrmEditBuilding editor(this);
        editor.Prepare(QStringLiteral("EDIT"), b);
        if (editor.exec() == QDialog::Accepted)
            LoadBuildings();
    });
}

// The try block covers the delete alone. If it fails, the message is shown and the grids stay as
// they are; the reload after a success reports its own errors.
void TfrmLayout::mnuDeleteBuildingClick()
{
    if (!HasRows(FBuildings) || !Confirm(QStringLiteral("Are you sure you want to delete this building?")))
        return;
    try {
        TCLayout(*gCore, *FWrite).DeleteBuilding(Int(FBuildings, "BUILDINGID"));
    } catch (const std::exception &e) {
        ShowError(ExceptionText(e));
        return;
    }
    ShowErrorsOf([this] { LoadBuildings(); });
}

void TfrmLayout::mnuNewAreaClick()
{
    ShowErrorsOf([this] {
        if (!HasRows(FBuildings))
            return;
        // A new area gets just its building; the other members keep the defaults of TAreaRecord.
        TAreaRecord area;
        area.BuildingID = Int(FBuildings, "BUILDINGID");
        TfrmEditArea editor(this);
        editor.Prepare(QStringLiteral("ADD"), area);
        if (editor.exec() == QDialog::Accepted)
            LoadAreas();
    });
}

// Copies the current area into a record for the editor. Some fields read here, such as AREATYPEID,
// SOURCEAREAID, DEPARTMENTNO, TARGETTYPE and OPENBINHUCOUNT, are not grid columns, so
// TCLayout::AreasSQL has to select them even though the grid doesn't show them.
void TfrmLayout::mnuEditAreaClick()
{
    ShowErrorsOf([this] {
        if (!HasRows(FAreas))
            return;
        TAreaRecord a;
        a.BuildingID = Int(FBuildings, "BUILDINGID");
        a.AreaID = Int(FAreas, "AREAID");
        a.AreaNo = LayoutText(FAreas, "AREANO");
        a.AreaDesc = LayoutText(FAreas, "AREADESC");
        a.AreaTypeID = Int(FAreas, "AREATYPEID");
        a.SourceAreaID = Int(FAreas, "SOURCEAREAID");
        a.DepartmentNo = LayoutText(FAreas, "DEPARTMENTNO");
        a.ActiveTable = LayoutFlag(FAreas, "ACTIVETABLE");
        a.PutawayArea = LayoutFlag(FAreas, "PUTAWAYAREA");
        a.CombineArea = LayoutFlag(FAreas, "COMBINEAREA");
        a.CombineAreaRequired = LayoutFlag(FAreas, "COMBINEAREAREQUIRED");
        a.ConfirmArea = LayoutFlag(FAreas, "CONFIRMAREA");
        a.AutoShipArea = LayoutFlag(FAreas, "AUTOSHIPAREA");
        a.OnOrderArea = LayoutFlag(FAreas, "ONORDERAREA");
        a.FlowThroughArea = LayoutFlag(FAreas, "FLOWTHROUGHAREA");
        a.AllowAdHocMovements = LayoutFlag(FAreas, "ALLOWADHOCMOVEMENTS");
        a.AutoGenRoutes = LayoutFlag(FAreas, "AUTOGENROUTES");
        a.TargetType = Int(FAreas, "TARGETTYPE");
        a.OpenBinHUCount = Int(FAreas, "OPENBINHUCOUNT");
        a.MaxPalletsPerBin = Int(FAreas, "MAXPALLETSPERBIN");
        a.Loaded = TLoadedRows::Current(*FAreas);
        TfrmEditArea editor(this);
        editor.Prepare(QStringLiteral("EDIT"), a);
        if (editor.exec() == QDialog::Accepted)
            LoadAreas();
    });
}

void TfrmLayout::mnuDeleteAreaClick()
{
    if (!HasRows(FAreas) || !Confirm(QStringLiteral("Are you sure you want to delete this area?")))
        return;
    try {
        TCLayout(*gCore, *FWrite).DeleteArea(Int(FAreas, "AREAID"));
    } catch (const std::exception &e) {
        ShowError(ExceptionText(e));
        return;
    }
    ShowErrorsOf([this] { LoadAreas(); });
}

// Asks for the target and leaves the work to MoveBinsTo, which can also be called without the
// prompt.
void TfrmLayout::mnuMoveBinsClick()
{
    QString areaNo;
    if (InputText(areaNo, QStringLiteral("Move bins to another area"), QStringLiteral("Target area number:"),
                  QString()) != mrOk)
        return;
    MoveBinsTo(areaNo);
}

// Moves the bins of the current area to the area with the given number. The number is passed on as
// typed, and an error from TCLayout is shown without a reload.
void TfrmLayout::MoveBinsTo(const QString &targetAreaNo)
{
    if (!HasRows(FAreas))
        return;
    try {
        TCLayout(*gCore, *FWrite).MoveBins(Int(FAreas, "AREAID"), targetAreaNo);
    } catch (const std::exception &e) {
        ShowError(ExceptionText(e));
        return;
    }
    ShowErrorsOf([this] { LoadAreas(); });
}

void TfrmLayout::mnuNewBinClick()
{
    ShowErrorsOf([this] {
        if (!HasRows(FAreas))
            return;
        TBinRecord bin;
        bin.AreaID = Int(FAreas, "AREAID");
        TfrmEditBin editor(this);
        // The building id is passed separately because the record is given just the area id.
        editor.Prepare(QStringLiteral("ADD"), Int(FBuildings, "BUILDINGID"), bin);
        if (editor.exec() == QDialog::Accepted)
            LoadBins();
    });
}

void TfrmLayout::mnuEditBinClick()
{
    ShowErrorsOf([this] {
        if (!HasRows(FBins))
            return;
        TBinRecord b;
        b.AreaID = Int(FAreas, "AREAID");
        b.BinID = Int(FBins, "BINID");
        b.BinNo = LayoutText(FBins, "BINNO");
        b.BinDesc = LayoutText(FBins, "BINDESC");
        // BINDIMID, like ICARTTAGID below, has no grid column, so TCLayout::BinsSQL must select it
        // for the editor.
        b.DimensionID = Int(FBins, "BINDIMID");
        b.Row = LayoutText(FBins, "BINROW");
        b.Column = LayoutText(FBins, "BINCOLUMN");
        b.Height = LayoutText(FBins, "BINHEIGHT");
        b.ICartTag = LayoutText(FBins, "ICARTTAGID");
        b.AutoConsume = LayoutFlag(FBins, "AUTOCONSUMEENABLED");
        b.AutoCombine = LayoutFlag(FBins, "AUTOCOMBINEENABLED");
        b.SingleHUOnly = LayoutFlag(FBins, "SINGLEHUONLY");
        b.Quarantine = LayoutFlag(FBins, "QUARANTINE");
        b.Loaded = TLoadedRows::Current(*FBins);
        TfrmEditBin editor(this);
        editor.Prepare(QStringLiteral("EDIT"), Int(FBuildings, "BUILDINGID"), b);
        if (editor.exec() == QDialog::Accepted)
            LoadBins();
    });
}

void TfrmLayout::mnuDeleteBinClick()
{
    if (!HasRows(FBins) || !Confirm(QStringLiteral("Are you sure you want to delete this bin?")))
        return;
    try {
        TCLayout(*gCore, *FWrite).DeleteBin(Int(FBins, "BINID"));
    } catch (const std::exception &e) {
        ShowError(ExceptionText(e));
        return;
    }
    ShowErrorsOf([this] { LoadBins(); });
}

void TfrmLayout::mnuImportBinsClick()
{
    // Checks the right again, since the handler can be reached without going through the menu's
    // enabled state.
    if (!gCore->HasAction(QStringLiteral("ImportBins")))
        return;
    TfrmImportBins dialog(this);
    // Covers both a cancel and a failed import; in the second case the dialog has already shown
    // the error.
    if (dialog.exec() == QDialog::Rejected)
        return;
    ShowInformation(QStringLiteral("Import completed successfully."));
    ShowErrorsOf([this] { LoadAreas(); });
}

void TfrmLayout::mnuExportBinsClick()
{
    if (!HasRows(FBins) || !gCore->HasAction(QStringLiteral("ImportBins")))
        return;
    const TModalResult answer =
        ConfirmYesNoAll(QStringLiteral("Continue and create a template to import bins? Select 'Yes' for the selected "
                                       "record or 'Yes to All' for all bins."));
    // Yes exports the selected bin and Yes to All the bins in the grid; another answer stops here,
    // before a file name is asked for.
    if (answer != mrYes && answer != mrYesToAll)
        return;
    QString file = QFileDialog::getSaveFileName(this, QStringLiteral("Save bin priority layout"), QString(),
                                                QStringLiteral("Comma separated values (*.csv);;All files (*.*)"));
    if (file.isEmpty())
        return;
    // Adds the extension just when the name has none: bins becomes bins.csv, while bins.txt is
    // kept.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".csv");
    ExportBins(file, answer == mrYesToAll);
}

// Builds the line for the bin FBins stands on, with the building and area taken from the current
// rows of the upper grids. The rule is looked up for each bin through FRead, so a full export runs
// one lookup per line. The order of the values has to match TCLayoutImport::HeaderLine.
QString TfrmLayout::AddBinExportLine()
{
    const TCLayout::TRule rule = TCLayout(*gCore, *FRead).LoadRule(3, Int(FBins, "BINID"));
    return TCLayout::ExportLine({LayoutText(FBuildings, "BUILDINGNO"), LayoutText(FAreas, "AREANO"), LayoutText(FAreas, "AREADESC"),
                                 LayoutText(FAreas, "AREATYPEDESC"), LayoutText(FBins, "BINNO"), LayoutText(FBins, "BINDESC"),
                                 LayoutText(FBins, "DIMENSIONCODE"), LayoutText(FBins, "BINROW"), LayoutText(FBins, "BINCOLUMN"),
                                 LayoutText(FBins, "BINHEIGHT"), LayoutText(FBins, "ICARTTAGID"), LayoutText(FBins, "BINPRIORITY")},
                                rule.Enabled, rule.Formula);
}

// Collects the lines in memory first and writes the file afterwards. With allBins it steps through
// the rows of FBins, which holds the bins of the selected area and not those of other areas.
void TfrmLayout::ExportBins(const QString &fileName, bool allBins)
{
    if (!HasRows(FBins))
        return;
    QPointer<TfrmProgressSplash> splash = new TfrmProgressSplash;
    splash->SetMessage(QStringLiteral("Exporting bins. This may take a while..."));
    splash->pgbMain()->setVisible(false);
    splash->show();
    QStringList lines{TCLayoutImport::HeaderLine};
    QString failure;
    const TBookmark here = FBins->GetBookmark();
    const TDataSetNotifyEvent scroll = FBins->AfterScroll;
    // Stepping through the rows would otherwise run the scroll handler and load a rule into the
    // panel for each bin when the grid has the focus. DisableControls keeps the grid from
    // following the steps.
    FBins->AfterScroll = nullptr;
    FBins->DisableControls();
    try {
        if (allBins) {
            for (FBins->First(); !FBins->Eof(); FBins->Next())
                lines << AddBinExportLine();
        } else {
            lines << AddBinExportLine();
        }
    } catch (const std::exception &e) {
        failure = ExceptionText(e);
    }
    // Goes to the first row as a fallback, then back to the starting row if its bookmark is still
    // valid. Both moves happen before AfterScroll is restored, so they don't touch the rule panel.
    FBins->First();
    if (FBins->BookmarkValid(here))
        FBins->GotoBookmark(here);
    FBins->AfterScroll = scroll;
    FBins->EnableControls();
    // The file is opened after the lines were collected without an error, so a failed rule lookup
    // doesn't truncate an existing file.
    if (failure.isEmpty()) {
        QFile file(fileName);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            // The joined text lacks a final line break, so one is added: a header and two bins
            // give three lines, each ending in CR LF.
            file.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
            // QFile buffers its writes. Flushing here brings a write error to light while it can
            // still be reported; the destructor would close the file without a message.
            if (!file.flush())
                failure = file.errorString();
        } else {
            failure = QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString());
        }
    }
    if (splash)
        splash->close();
    // Shown after the splash has closed, so the splash doesn't stay open behind the message.
    if (!failure.isEmpty())
        ShowError(failure);
}
