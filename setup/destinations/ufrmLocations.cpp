/*
 * Shows locations in a main grid, with the label templates, client bins and child locations of the
 * current row beside and below it. ShowLocations runs the filtered list and ends in
 * LocationChanged, which reloads those details; moving to another row calls LocationChanged as
 * well. The menu handlers collect IDs from the selected or current rows, pass the change to
 * TCLocations on a separate work query, and then usually read the list again. Making a location a
 * parent takes two steps, with the marked children held in the form between them.
 */
#include "setup/destinations/ufrmLocations.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/dialogs/ufrmProgressSplash.h"
#include "core/dialogs/ufrmSelectBin.h"
#include "core/shell/uMainMenu.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uCheckListBox.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"
#include "setup/destinations/uLocations.h"
#include "setup/destinations/ufrmEditLocation.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The name must match one given to AddMenuItem for the same menu, because UpdateMenus uses the
// result at once.
QAction *locationMenuItem(QMenu *menu, const char *name)
{
    return menu->findChild<QAction *>(QLatin1String(name));
}

// Tests Active first, so a query that was never opened simply counts as having no rows.
bool hasRows(TPgQuery *q)
{
    return q->Active() && !q->IsEmpty();
}

// The requested position of a scrolling view is relative to its viewport, so it is mapped from
// there and not from the grid's outer frame.
void popupOn(TDBGrid *grid, QMenu *menu)
{
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(grid, &QWidget::customContextMenuRequested, menu,
                     [grid, menu](const QPoint &at) { menu->popup(grid->viewport()->mapToGlobal(at)); });
}

} // namespace

TfrmLocations::TfrmLocations(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmLocations"));
    setWindowTitle(QStringLiteral("Base data -> Locations"));
    // When the base form did not open, nothing below is built and the form has no grids or
    // queries. The destructor allows for this by testing FQuery.
    if (!Opened())
        return;
    auto *layout = new QVBoxLayout(this);
    AddTitleBanner(layout, this, QStringLiteral("Base data -> Locations"));
    auto *filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("Name 1"), this));
    FName1 = new QLineEdit(this);
    FName1->setObjectName(QStringLiteral("edtName1"));
    filters->addWidget(FName1);
    FOnlyParents = new QCheckBox(QStringLiteral("Only parent locations"), this);
    FOnlyParents->setObjectName(QStringLiteral("chkOnlyParents"));
    FOnlyParents->setChecked(true);
    filters->addWidget(FOnlyParents);
    FShow = new QPushButton(QStringLiteral("Show"), this);
    FShow->setObjectName(QStringLiteral("btnShow"));
    filters->addWidget(FShow);
    filters->addStretch(1);
    layout->addLayout(filters);

    const TDataGrid list = MakeDataGrid(this, &dmMain->dbMain(), "dtLocations", "grdLocations",
                                        {{"LOCATIONID", "ID", 50},
                                         {"LOCATIONTYPEDESC", "Type", 80},
                                         {"LOCATIONNO", "Number", 90},
                                         {"LOCATIONNAME1", "Name 1", 150},
                                         {"LOCATIONNAME2", "Name 2", 120},
                                         {"CHILDCOUNT", "Children", 60},
                                         {"PARENTLOCATIONNO", "Parent", 80},
                                         {"ADDRESS1", "Address 1", 110},
                                         {"ADDRESS2", "Address 2", 110},
                                         {"ADDRESS3", "Address 3", 110},
                                         {"ADDRESS4", "Address 4", 110},
                                         {"POSTALCODE", "Postal Code", 70},
                                         {"COUNTRYCODE", "Country", 60},
                                         {"EMAIL", "Email", 120},
                                         {"VAS", "VAS", 40, true},
                                         {"SUBPACK", "Subpack", 50, true},
                                         {"REQUIREWEIGHTANDDIMS", "Weight and dims", 60, true},
                                         {"ALLOWOVERALLOCATE", "OVR", 40, true},
                                         {"CHECKMETHODDESC", "Check method", 80},
                                         {"HUB", "HUB", 60},
                                         {"UNPACKBINNO", "Un-pack bin", 80},
                                         {"CLIENTBINCOUNT", "Client bins", 60}});
    FQuery = list.Query;
    FGrid = list.Grid;
    FGrid->SetMultiSelect(true);
    // The alternate row colours are drawn first and then overridden, for the "Children" cell only.
    // A location with 3 children gets a green cell, while one with 0 keeps its row colour.
    FGrid->OnDrawColumnCell = [](TDBGrid &grid, TPgQuery &dataSet, TGridDrawCell &cell) {
        TfrmBase::DrawAlternateRowCell(grid, dataSet, cell);
        if (cell.Column && cell.Column->FieldName() == QLatin1String("CHILDCOUNT")
            && dataSet.FieldByName("CHILDCOUNT").AsInteger() > 0) {
            cell.Background = QColor(200, 255, 200);
            cell.Foreground = Qt::black;
        }
    };

    FPages = new QTabWidget(this);
    FPages->setObjectName(QStringLiteral("pcLocation"));
    auto *templatesPage = new QWidget(FPages);
    templatesPage->setObjectName(QStringLiteral("tsTemplates"));
    auto *templatesLayout = new QVBoxLayout(templatesPage);
    FTemplates = new TCheckListBox(templatesPage);
    FTemplates->setObjectName(QStringLiteral("clbTemplates"));
    FTemplates->setEnabled(false); // shows the current location's templates only
    templatesLayout->addWidget(FTemplates, 1);
    auto *applyToAll = new QPushButton(QStringLiteral("Apply to all"), templatesPage);
    applyToAll->setObjectName(QStringLiteral("btnApplyToAll"));
    templatesLayout->addWidget(applyToAll);
    FPages->addTab(templatesPage, QStringLiteral("Despatch label templates"));

    auto *binsPage = new QWidget(FPages);
    binsPage->setObjectName(QStringLiteral("tsClientBins"));
    auto *binsLayout = new QVBoxLayout(binsPage);
    const TDataGrid bins = MakeDataGrid(binsPage, &dmMain->dbMain(), "dtClientBins", "grdClientBins",
                                        {{"CLIENTNAME", "Client", 100},
                                         {"SHIPMENTBINNO", "Shipment bin", 90},
                                         {"UNPACKBINNO", "Un-pack bin", 90}});
    FBins = bins.Query;
    FBinGrid = bins.Grid;
    FBinGrid->SetMultiSelect(true);
    binsLayout->addWidget(FBinGrid, 1);
    FBinPanel = new QWidget(binsPage);
    FBinPanel->setObjectName(QStringLiteral("pnlClientBin"));
    auto *panelLayout = new QVBoxLayout(FBinPanel);
    FBinPanelTitle = new QLabel(QStringLiteral(" Add a client bin setup "), FBinPanel);
    panelLayout->addWidget(FBinPanelTitle);
    auto *form = new QFormLayout;
    FClient = new TJHComboBox(FBinPanel);
    FClient->setObjectName(QStringLiteral("cmbClient"));
    FShipmentBin = new QLineEdit(FBinPanel);
    FShipmentBin->setObjectName(QStringLiteral("edtShipmentBin"));
    FUnpackBin = new QLineEdit(FBinPanel);
    FUnpackBin->setObjectName(QStringLiteral("edtUnpackBin"));
    form->addRow(QStringLiteral("Client"), FClient);
    form->addRow(QStringLiteral("Shipment bin"), FShipmentBin);
    form->addRow(QStringLiteral("Un-pack bin"), FUnpackBin);
    panelLayout->addLayout(form);
    const QList<QPushButton *> panelButtons = AddButtonRow(
        panelLayout, FBinPanel, {{"btnSaveClientBin", QStringLiteral("Add"), true}, {"btnCancelClientBin", QStringLiteral("Cancel")}});
    // The buttons come back in the order they were listed: index 0 is Add or Save, and index 1 is
    // Cancel, which is connected further down. Changing that order means changing both indexes.
    FBinSave = panelButtons[0];
    binsLayout->addWidget(FBinPanel);
    // The panel stays hidden until a client bin is added or edited.
    FBinPanel->hide();
    FPages->addTab(binsPage, QStringLiteral("Client Bins"));

    auto *upper = new QHBoxLayout;
    upper->addWidget(FGrid, 3);
    upper->addWidget(FPages, 1);
    layout->addLayout(upper, 3);

    const TDataGrid children = MakeDataGrid(this, &dmMain->dbMain(), "dtChildren", "grdChildren",
                                            {{"LOCATIONNO", "Number", 90},
                                             {"LOCATIONNAME1", "Name 1", 150},
                                             {"LOCATIONNAME2", "Name 2", 120},
                                             {"ADDRESS1", "Address 1", 110},
                                             {"ADDRESS2", "Address 2", 110},
                                             {"ADDRESS3", "Address 3", 110},
                                             {"ADDRESS4", "Address 4", 110},
                                             {"POSTALCODE", "Postal Code", 70},
                                             {"COUNTRYCODE", "Country", 60},
                                             {"VAS", "VAS", 40, true},
                                             {"SUBPACK", "Subpack", 50, true},
                                             {"CHECKMETHODDESC", "Check method", 80},
                                             {"UNPACKBINNO", "Un-pack bin", 80}});
    FChildren = children.Query;
    FChildGrid = children.Grid;
    FChildGrid->SetMultiSelect(true);
    layout->addWidget(FChildGrid, 2);
    // Look-ups and changes run on this query, so the three grid queries keep their open rows and
    // current positions meanwhile.
    FWork = new TPgQuery(&dmMain->dbMain(), this);
    FWork->setObjectName(QStringLiteral("qryWork"));

    FPopup = new QMenu(this);
    FPopup->setObjectName(QStringLiteral("ppLocations"));
    connect(AddMenuItem(FPopup, "miAdd", QStringLiteral("Add location")), &QAction::triggered, this, [this] { AddClick(); });
    connect(AddMenuItem(FPopup, "miEdit", QStringLiteral("Edit location")), &QAction::triggered, this,
            [this] { EditClick(); });
    connect(AddMenuItem(FPopup, "miDelete", QStringLiteral("Delete location")), &QAction::triggered, this,
            [this] { DeleteClick(); });
    FPopup->addSeparator();
    connect(AddMenuItem(FPopup, "miMarkAsChildren", QStringLiteral("Mark as children")), &QAction::triggered, this,
            [this] { MarkAsChildrenClick(); });
    connect(AddMenuItem(FPopup, "miClearSelection", QStringLiteral("Clear selection")), &QAction::triggered, this,
            [this] { ClearSelectionClick(); });
    connect(AddMenuItem(FPopup, "miSetAsParent", QStringLiteral("Set as parent")), &QAction::triggered, this,
            [this] { SetAsParentClick(); });
    FPopup->addSeparator();
    connect(AddMenuItem(FPopup, "miSetUnpackBin", QStringLiteral("Set un-pack bin")), &QAction::triggered, this,
            [this] { SetUnpackBinClick(FGrid, FQuery); });
    // Bin 0 stands for no bin, so clearing goes through the same method as setting.
    connect(AddMenuItem(FPopup, "miClearUnpackBin", QStringLiteral("Clear un-pack bin")), &QAction::triggered, this,
            [this] { SetUnpackBin(FGrid, FQuery, 0); });
    FChildPopup = new QMenu(this);
    FChildPopup->setObjectName(QStringLiteral("ppChildren"));
    connect(AddMenuItem(FChildPopup, "miRemoveChild", QStringLiteral("Remove child")), &QAction::triggered, this,
            [this] { RemoveChildClick(); });
    connect(AddMenuItem(FChildPopup, "miSetChildUnpackBin", QStringLiteral("Set un-pack bin")), &QAction::triggered, this,
            [this] { SetUnpackBinClick(FChildGrid, FChildren); });
    connect(AddMenuItem(FChildPopup, "miClearChildUnpackBin", QStringLiteral("Clear un-pack bin")), &QAction::triggered,
            this, [this] { SetUnpackBin(FChildGrid, FChildren, 0); });
    FBinPopup = new QMenu(this);
    FBinPopup->setObjectName(QStringLiteral("ppClientBins"));
    connect(AddMenuItem(FBinPopup, "miAddClientBin", QStringLiteral("Add")), &QAction::triggered, this,
            [this] { AddClientBinClick(); });
    connect(AddMenuItem(FBinPopup, "miEditClientBin", QStringLiteral("Edit")), &QAction::triggered, this,
            [this] { EditClientBinClick(); });
    connect(AddMenuItem(FBinPopup, "miDeleteClientBin", QStringLiteral("Delete")), &QAction::triggered, this,
            [this] { DeleteClientBinClick(); });
    connect(AddMenuItem(FBinPopup, "miCopyClientBins", QStringLiteral("Copy to active list of locations")),
            &QAction::triggered, this, [this] { CopyClientBinsClick(); });
    // Item states are worked out each time a menu is about to open, so changes of selection or
    // marks need no handler of their own.
    for (QMenu *menu : {FPopup, FChildPopup, FBinPopup})
        connect(menu, &QMenu::aboutToShow, this, [this] { UpdateMenus(); });
    popupOn(FGrid, FPopup);
    popupOn(FChildGrid, FChildPopup);
    popupOn(FBinGrid, FBinPopup);

    connect(FShow, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { ShowLocations(); }); });
    // Sorting is part of the SQL, so a click on a title runs the query again. For the child grid,
    // reloading the details of the current location is enough.
    connect(FGrid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { ShowLocations(); }); });
    connect(FChildGrid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { LocationChanged(); }); });
    connect(applyToAll, &QPushButton::clicked, this, [this] { ApplyToAllClick(); });
    connect(FBinSave, &QPushButton::clicked, this, [this] { SaveClientBinClick(); });
    connect(panelButtons[1], &QPushButton::clicked, this, [this] { CancelClientBinClick(); });
    // A double click doesn't pass through the menu, so the right to edit is tested here as well.
    connect(FGrid, &QAbstractItemView::doubleClicked, this, [this] {
        if (gCore->HasAction(QStringLiteral("Locations_Edit")))
            EditClick();
    });
    // Keeps the details in step with the current row. It is set at the end of the constructor,
    // when the child grid, client bins and template list that LocationChanged uses all exist.
    FQuery->AfterScroll = [this](TPgQuery &) { ShowErrorsOf([this] { LocationChanged(); }); };
}

// The callback captures this form. It is removed first so that scrolling or closing the query
// during teardown can't call into a form that is being destroyed.
TfrmLocations::~TfrmLocations()
{
    if (FQuery)
        FQuery->AfterScroll = nullptr;
}

void TfrmLocations::FormShow()
{
    TfrmBase::FormShow();
    ShowErrorsOf([this] {
        // The template items must be in the list before the locations are shown, because
        // LocationChanged only ticks items that are already there.
        gCore->FillLabelTemplateChecks(FTemplates, QStringLiteral("DESPATCH"));
        ShowLocations();
    });
    FPages->setCurrentIndex(0);
    UpdateMenus();
    SetFormLoading(false);
}

// Rebuilds the SQL from the filters and the sort order, then tries to return to the same place.
// The place is a record number and not a location ID, so after a delete or a new filter another
// location may hold it.
void TfrmLocations::ShowLocations()
{
    const bool byName1 = !FName1->text().trimmed().isEmpty();
    const int recNo = hasRows(FQuery) ? FQuery->RecNo() : 0;
    FQuery->Close();
    FQuery->SetSQL(TCLocations::ListSQL(FOnlyParents->isChecked(), byName1, FGrid->SortFields()));
    // The parameter is bound only when the SQL was asked for with the name filter; both depend on
    // the same flag and must stay together.
    if (byName1)
        FQuery->ParamByName("NAME1").SetAsString(TCLocations::NAME1Pattern(FName1->text()));
    FQuery->Open();
    // Opening already leaves the query on its first row, so only later positions are restored. If
    // row 5 was current and 4 rows come back, the first row stays current.
    if (recNo > 1 && recNo <= FQuery->RecordCount())
        FQuery->SetRecNo(recNo);
    // Called directly so that the details are also refreshed when the list comes back empty.
    LocationChanged();
}

// Reloads everything that depends on the current row. With no rows the ID is -1: the child and
// client bin queries still run, for that ID, and no template is looked up.
void TfrmLocations::LocationChanged()
{
    const int id = hasRows(FQuery) ? FQuery->FieldByName("LOCATIONID").AsInteger() : -1;
    RefreshQuery(*FChildren, TCLocations::ChildrenSQL(id, FChildGrid->SortFields()), 2);
    RefreshQuery(*FBins, TCLocations::ClientBinsSQL(id), 3);
    const QList<int> ids = id > 0 ? TCLocations(*gCore, *FWork).TemplateIDs(id) : QList<int>();
    // Each item carries its template ID. If the location has templates 4 and 9, the items with
    // those IDs are ticked and all others are unticked, which also removes the ticks of the
    // previous location.
    for (int i = 0; i < FTemplates->Count(); ++i)
        FTemplates->SetChecked(i, ids.contains(FTemplates->Object(i).toInt()));
}

void TfrmLocations::UpdateMenus()
{
    const bool rows = hasRows(FQuery);
    locationMenuItem(FPopup, "miAdd")->setEnabled(gCore->HasAction(QStringLiteral("Locations_New")));
    locationMenuItem(FPopup, "miEdit")->setEnabled(rows && gCore->HasAction(QStringLiteral("Locations_Edit")));
    locationMenuItem(FPopup, "miDelete")->setEnabled(rows && gCore->HasAction(QStringLiteral("Locations_Delete")));
    // Marking is open only while nothing is marked, so a second batch can't be mixed with the
    // first.
    locationMenuItem(FPopup, "miMarkAsChildren")->setEnabled(FGrid->SelectedCount() > 0 && FMarked.isEmpty());
    locationMenuItem(FPopup, "miClearSelection")->setEnabled(!FMarked.isEmpty());
    // Needs marked children and one clear target: several selected rows would leave the parent in
    // doubt, whereas no selection is fine because the current row is used.
    locationMenuItem(FPopup, "miSetAsParent")->setEnabled(!FMarked.isEmpty() && FGrid->SelectedCount() <= 1 && rows);
    locationMenuItem(FChildPopup, "miRemoveChild")->setEnabled(FChildGrid->SelectedCount() > 0);
    const int bins = FBinGrid->SelectedCount();
    locationMenuItem(FBinPopup, "miAddClientBin")->setEnabled(rows);
    // The edit panel holds one row, so exactly one must be selected; deleting and copying accept
    // several.
    locationMenuItem(FBinPopup, "miEditClientBin")->setEnabled(bins == 1);
    locationMenuItem(FBinPopup, "miDeleteClientBin")->setEnabled(bins > 0);
    locationMenuItem(FBinPopup, "miCopyClientBins")->setEnabled(bins > 0);
}

// Reads the field from each selected record, not from the current row. With nothing selected the
// list is empty, which several callers take as their sign to stop.
QList<int> TfrmLocations::SelectedIDs(TDBGrid *grid, TPgQuery *, const char *field) const
{
    QList<int> ids;
    for (int recNo : grid->SelectedRecNos())
        grid->VisitRecord(recNo, [&](TPgQuery &ds) { ids << ds.FieldByName(field).AsInteger(); });
    return ids;
}

// Maps each selected location ID to its row version as text, to be passed to TCLocations along
// with the IDs. A record without the version field is left out instead of raising an error.
QHash<int, QString> TfrmLocations::SelectedVersions(TDBGrid *grid) const
{
    QHash<int, QString> versions;
    for (int recNo : grid->SelectedRecNos())
        grid->VisitRecord(recNo, [&](TPgQuery &ds) {
            if (TField *version = ds.FindField(RowVersionField))
                versions.insert(ds.FieldByName("LOCATIONID").AsInteger(), version->AsString());
        });
    return versions;
}

// The editor saves by itself before it returns OK, so the list is read again only then; after a
// cancel the grid is left as it was.
void TfrmLocations::AddClick()
{
    TfrmEditLocation editor(this);
    editor.SetAddMode();
    if (editor.exec() == QDialog::Accepted)
        ShowErrorsOf([this] { ShowLocations(); });
}

// Opens the current row, whatever else is selected. The check for rows matters because a double
// click also leads here.
void TfrmLocations::EditClick()
{
    if (!hasRows(FQuery))
        return;
    TfrmEditLocation editor(this);
    editor.SetEditMode(FQuery->FieldByName("LOCATIONID").AsInteger());
    if (editor.exec() == QDialog::Accepted)
        ShowErrorsOf([this] { ShowLocations(); });
}

// Acts on the current row alone, even when several are selected. If the delete throws, the reload
// after it is skipped and the grid keeps its rows.
void TfrmLocations::DeleteClick()
{
    ShowErrorsOf([this] {
        if (!hasRows(FQuery))
            return;
        if (MessageDlg(QStringLiteral("Are you sure you want to delete this location?"), TMsgDlgType::mtConfirmation,
                       TMsgDlgButtons::mbYesNo)
            != mrYes)
            return;
        TCLocations(*gCore, *FWork).Delete(FQuery->FieldByName("LOCATIONID").AsInteger());
        ShowLocations();
    });
}

// First step of assigning a parent: remembers the selected locations that Markable accepts and
// reports how many it refused. With 5 selected, 2 of them parents already, 3 are marked and the
// message says 2 were skipped.
void TfrmLocations::MarkAsChildrenClick()
{
    ShowErrorsOf([this] {
        if (FGrid->SelectedCount() == 0 || !FMarked.isEmpty())
            return;
        int skipped = 0;
        FMarked = TCLocations(*gCore, *FWork).Markable(SelectedIDs(FGrid, FQuery, "LOCATIONID"), skipped);
        // The versions are taken together with the marks, because the user will select another row
        // before SetAsParentClick uses them.
        FMarkedVersions = SelectedVersions(FGrid);
        if (skipped > 0)
            ShowInformation(QStringLiteral("Some records are already set as a parent, they could not be marked as "
                                           "children, skipped ")
                            + QString::number(skipped) + QStringLiteral(" parent location(s)."));
    });
}

// Drops the marks but leaves the grid selection alone. Until this runs or a parent is set,
// MarkAsChildrenClick does nothing while marks exist.
void TfrmLocations::ClearSelectionClick()
{
    FMarked.clear();
}

// Second step: the current row becomes the parent of all marked locations. The guard repeats the
// conditions of the menu item, so the method also holds when called another way.
void TfrmLocations::SetAsParentClick()
{
    ShowErrorsOf([this] {
        if (FMarked.isEmpty() || FGrid->SelectedCount() > 1 || !hasRows(FQuery))
            return;
        if (MessageDlg(QStringLiteral("Are you sure you want to assign ") + QString::number(FMarked.size())
                           + QStringLiteral(" location(s) as children of the selected location?"),
                       TMsgDlgType::mtConfirmation, TMsgDlgButtons::mbYesNo)
            != mrYes)
            return;
        TCLocations(*gCore, *FWork).SetParent(FQuery->FieldByName("LOCATIONID").AsInteger(), FMarked, FMarkedVersions);
        // Reached only after SetParent has returned. Answering No or a failed call keeps the
        // marks, and the user can try again or choose another parent.
        FMarked.clear();
        ShowLocations();
    });
}

void TfrmLocations::RemoveChildClick()
{
    ShowErrorsOf([this] {
        // Collected before the question, so the number the user confirms is the number of
        // locations acted on.
        const QList<int> ids = SelectedIDs(FChildGrid, FChildren, "LOCATIONID");
        if (ids.isEmpty())
            return;
        if (MessageDlg(QStringLiteral("Are you sure you want to remove ") + QString::number(ids.size())
                           + QStringLiteral(" location(s) as children?"),
                       TMsgDlgType::mtConfirmation, TMsgDlgButtons::mbYesNo)
            != mrYes)
            return;
        TCLocations(*gCore, *FWork).RemoveChildren(ids, SelectedVersions(FChildGrid));
        ShowLocations();
    });
}

// Serves both the main and the child grid; a bin ID of 0 clears the un-pack bin. The versions come
// from the same grid as the IDs, so the two always describe the same rows.
void TfrmLocations::SetUnpackBin(TDBGrid *grid, TPgQuery *dataSet, int binID)
{
    ShowErrorsOf([&] {
        const QList<int> ids = SelectedIDs(grid, dataSet, "LOCATIONID");
        if (ids.isEmpty())
            return;
        TCLocations(*gCore, *FWork).SetUnpackBin(ids, binID, SelectedVersions(grid));
        ShowLocations();
    });
}

void TfrmLocations::SetUnpackBinClick(TDBGrid *grid, TPgQuery *dataSet)
{
    TfrmSelectBin picker(this);
    // Closing the picker without a bin must stop here, since passing on 0 would clear the bin of
    // the selected locations.
    if (picker.exec() != QDialog::Accepted || picker.SelectedBinID <= 0)
        return;
    SetUnpackBin(grid, dataSet, picker.SelectedBinID);
}

// Needs exactly one selected location as the source. Only its ID is passed on, not the ticks on
// the screen, so TCLocations works from the location and not from the check list.
void TfrmLocations::ApplyToAllClick()
{
    ShowErrorsOf([this] {
        if (FGrid->SelectedCount() == 0) {
            ShowError(QStringLiteral("No data selected."));
            return;
        }
        if (FGrid->SelectedCount() > 1) {
            ShowError(QStringLiteral("You may only select one location as default template."));
            return;
        }
        const QList<int> ids = SelectedIDs(FGrid, FQuery, "LOCATIONID");
        if (MessageDlg(QStringLiteral("Are you sure you want to apply these templates to all locations? Note that "
                                      "this cannot be rolled back."),
                       TMsgDlgType::mtConfirmation, TMsgDlgButtons::mbYesNo)
            != mrYes)
            return;
        TfrmProgressSplash progress(this);
        // Held here: a close from the window system must not free it.
        progress.setAttribute(Qt::WA_DeleteOnClose, false);
        progress.SetMessage(QStringLiteral("Applying templates to all locations. This may take a while..."));
        progress.show();
        TCLocations(*gCore, *FWork).ApplyTemplatesToAll(ids.first(), [&](int done, int total) {
            // The total is first known when the work reports its first location, so the range of
            // the bar is set then. With 40 locations, the first call sets the maximum to 40 and
            // every call moves the bar one step.
            if (done == 1)
                progress.pgbMain()->setMaximum(total);
            progress.StepIt();
            // Lets the window repaint during the long loop while holding back mouse and keyboard
            // input, so the user can't start another action in the middle of it.
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
        LocationChanged();
    });
}

void TfrmLocations::AddClientBinClick()
{
    if (!hasRows(FQuery))
        return;
    // Tells SaveClientBinClick whether to add a row or change the selected one.
    FAddingBin = true;
    ShowErrorsOf([this] {
        FClient->Clear();
        // Client 0 stands for all clients and is offered first, as the default choice.
        FClient->AddItem(QStringLiteral("[all]"), QStringLiteral("0"));
        // Names and IDs are two parallel lists matched by position; the loop ends with the shorter
        // one so neither is read past its end.
        for (int i = 0; i < gCore->ClientNames().size() && i < gCore->ClientIDList().size(); ++i)
            FClient->AddItem(gCore->ClientNames()[i], gCore->ClientIDList()[i]);
        FClient->setCurrentIndex(0);
    });
    FClient->setEnabled(true);
    FShipmentBin->clear();
    FUnpackBin->clear();
    FBinPanelTitle->setText(QStringLiteral(" Add a client bin setup "));
    FBinSave->setText(QStringLiteral("Add"));
    FBinPanel->show();
    // The grid is locked while the panel is open, so the user can't change the selected row before
    // saving or cancelling.
    FBinGrid->setEnabled(false);
}

void TfrmLocations::EditClientBinClick()
{
    if (FBinGrid->SelectedCount() != 1)
        return;
    FAddingBin = false;
    QString clientID, shipment, unpack;
    // Takes everything needed from the selected record in one visit, including the loaded row that
    // EditClientBin later receives with the change.
    FBinGrid->VisitRecord(FBinGrid->SelectedRecNos().first(), [&](TPgQuery &ds) {
        clientID = ds.FieldByName("CLIENTID").AsString();
        shipment = ds.FieldByName("SHIPMENTBINNO").AsString();
        unpack = ds.FieldByName("UNPACKBINNO").AsString();
        FBinLoaded = TLoadedRows::Current(ds);
    });
    ShowErrorsOf([this] { gCore->FillUserClients(FClient, false); });
    // If the client isn't in the list, indexOf gives -1 and the box shows no choice. Saving
    // doesn't depend on it, because an edit passes the row ID and the bins but no client.
    FClient->setCurrentIndex(FClient->ValueList().indexOf(clientID));
    FClient->setEnabled(false);
    FShipmentBin->setText(shipment);
    FUnpackBin->setText(unpack);
    FBinPanelTitle->setText(QStringLiteral(" Edit a client bin setup "));
    FBinSave->setText(QStringLiteral("Save"));
    FBinPanel->show();
    FBinGrid->setEnabled(false);
}

// Turns the two typed bin numbers into IDs and then adds or edits, depending on FAddingBin. When
// the check returns a message, the method ends early and the panel stays open with the input for
// correction.
void TfrmLocations::SaveClientBinClick()
{
    TCLocations locations(*gCore, *FWork);
    int shipmentBinID = 0, unpackBinID = 0;
    try {
        const QString invalid =
            locations.CheckClientBins(FShipmentBin->text(), FUnpackBin->text(), shipmentBinID, unpackBinID);
        if (!invalid.isEmpty()) {
            ShowInformation(invalid);
            return;
        }
        if (FAddingBin) {
            locations.AddClientBin(FQuery->FieldByName("LOCATIONID").AsInteger(), FClient->ActualInt(), shipmentBinID,
                                   unpackBinID);
        } else {
            // The row ID wasn't kept when the panel opened, so it is read again from the
            // selection, which the locked grid has held in place.
            int row = 0;
            FBinGrid->VisitRecord(FBinGrid->SelectedRecNos().value(0),
                                  [&](TPgQuery &ds) { row = ds.FieldByName("LOCATIONCLIENTID").AsInteger(); });
            locations.EditClientBin(row, shipmentBinID, unpackBinID, FBinLoaded);
        }
    } catch (const std::exception &e) {
        ShowException(e);
    }
    FBinPanel->hide();
    FBinGrid->setEnabled(true);
    ShowErrorsOf([this] { ShowLocations(); });
}

// Nothing has been written at this point, so the list needn't be read again; it is enough to
// unlock the grid.
void TfrmLocations::CancelClientBinClick()
{
    FShipmentBin->clear();
    FUnpackBin->clear();
    FBinPanel->hide();
    FBinGrid->setEnabled(true);
}

void TfrmLocations::DeleteClientBinClick()
{
    ShowErrorsOf([this] {
        // All row IDs are collected before the first delete, so the loop no longer depends on the
        // grid or its selection.
        const QList<int> rows = SelectedIDs(FBinGrid, FBins, "LOCATIONCLIENTID");
        for (int row : rows)
            TCLocations(*gCore, *FWork).DeleteClientBin(row);
        ShowLocations();
    });
}

// Copies the selected client bins of the current location to the locations that match the filters.
// The question shows the number of rows in the grid, while the copy uses a fresh read, so the two
// counts can differ if data changed in between.
void TfrmLocations::CopyClientBinsClick()
{
    const QList<int> rows = SelectedIDs(FBinGrid, FBins, "LOCATIONCLIENTID");
    if (rows.isEmpty() || !hasRows(FQuery))
        return;
    const int listed = FQuery->RecordCount();
    if (MessageDlg(QStringLiteral("Are you sure you want to attempt tp copy this list of ") + QString::number(rows.size())
                       + QStringLiteral(" client bins to all ") + QString::number(listed)
                       + QStringLiteral(" locations that are listed in the left grid?") + QStringLiteral("\n")
                       + QStringLiteral("PLEASE NOTE: This will not add/update/remove against locations with client "
                                        "bins already setup."),
                   TMsgDlgType::mtConfirmation, TMsgDlgButtons::mbYesNo)
        != mrYes)
        return;
    const int currentID = FQuery->FieldByName("LOCATIONID").AsInteger();
    // The grids and the Show button are switched off until the copy is finished, so the list and
    // the selection stay as they were confirmed.
    FGrid->setEnabled(false);
    FChildGrid->setEnabled(false);
    FBinGrid->setEnabled(false);
    FShow->setEnabled(false);
    try {
        // The list as it is now, read again.
        FWork->Close();
        // Runs on the work query because stepping through the grid's own query would call
        // AfterScroll for each row and reload the details every time.
        FWork->SetSQL(TCLocations::ListSQL(FOnlyParents->isChecked(), !FName1->text().trimmed().isEmpty(),
                                           FGrid->SortFields()));
        if (!FName1->text().trimmed().isEmpty())
            FWork->ParamByName("NAME1").SetAsString(TCLocations::NAME1Pattern(FName1->text()));
        FWork->Open();
        QList<int> ids;
        for (FWork->First(); !FWork->Eof(); FWork->Next())
            ids << FWork->FieldByName("LOCATIONID").AsInteger();
        // Closed before TCLocations takes over the same query for the copy; the IDs are already
        // held in the list.
        FWork->Close();
        int copied = 0, skipped = 0;
        TCLocations(*gCore, *FWork).CopyClientBins(currentID, rows, ids, copied, skipped);
        ShowInformation(QString::number(rows.size()) + QStringLiteral(" client bins successfully copied to ")
                        + QString::number(copied) + QStringLiteral(" active locations.") + QStringLiteral("\n")
                        + QStringLiteral("Skipped ") + QString::number(skipped)
                        + QStringLiteral(" locations that already had 1 or more client bins setup."));
    } catch (const std::exception &e) {
        ShowError(QStringLiteral("Failed to copy client bins to locations.") + QStringLiteral("\n")
                  + QString::fromUtf8(e.what()));
    }
    // Placed after the catch so that the controls come back after a reported failure as well as
    // after a success.
    FGrid->setEnabled(true);
    FChildGrid->setEnabled(true);
    FBinGrid->setEnabled(true);
    FShow->setEnabled(true);
    ShowErrorsOf([this] { ShowLocations(); });
}
