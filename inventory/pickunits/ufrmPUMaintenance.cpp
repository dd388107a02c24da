/*
 * Runs the screen that lists pick units by filter and lets the user create, edit, delete, assign,
 * unassign, replenish, export and import them. Three grids carry the data: the list, the item
 * search, and the contents, which follow the list's current row while their tab is open.
 * Statements and business rules come from TCPickUnits, working on the shared FWork query, while
 * the screen gathers input and asks the questions. Writes made here go through WriteStep, one
 * transaction each, and after a success the filter query runs again so that the list shows what
 * was stored.
 */
#include "inventory/pickunits/ufrmPUMaintenance.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/grid/uEnquiryFilters.h"
#include "core/grid/uEnquiryParts.h"
#include "core/grid/uFilterPanel.h"
#include "core/grid/uGridTools.h"
#include "core/shell/udmMain.h"
#include "core/shell/uMainMenu.h"
#include "core/widgets/uJHComboBox.h"
#include "inventory/pickunits/ufrmEditPickUnit.h"
#include "inventory/pickunits/ufrmNewPickHUSequence.h"
#include "inventory/pickunits/ufrmRPLSourceAreas.h"
#include "platform/db/dbdatasource.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "platform/grid/dbgrid.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace pumaint_detail {

// Gives 0 for the "all" text and for a box without a selection, otherwise the key of the chosen
// item. A key that is not a number also ends as 0, since toInt() yields 0 on failure.
int ComboKeyOf(TJHComboBox *box)
{
    return box->currentText() == kAllText || box->currentIndex() < 0 ? 0 : box->Actual().toInt();
}

QString ErrorText(const std::exception &e)
{
    // The program's own exception type carries its text as a QString; the cast gives null for
    // other types, whose what() is then read as UTF-8.
    if (const auto *own = dynamic_cast<const Exception *>(&e))
        return own->message();
    return QString::fromUtf8(e.what());
}

// One writing step in a transaction of its own on the query; a failure rolls back and
// shows, and says false.
bool WriteStep(TPgQuery &query, const std::function<void()> &step)
{
    try {
        TQueryTransaction transaction = StartQueryTransaction(query, false);
        // The step must run its statements on the same query that was passed in, because the
        // transaction was started on that one.
        step();
        // Inside the try as well: a commit that fails is handled like a failed step and also gives
        // false.
        transaction.Commit();
    } catch (const std::exception &e) {
        // The transaction object was destroyed on leaving the try block, so it is not held open
        // while the user reads the message.
        ShowError(ErrorText(e));
        return false;
    }
    return true;
}

// The lines of an import file; a file that cannot be read shows, and says false.
bool ReadImportLines(const QString &fileName, QStringList &lines)
{
    try {
        lines = TCPickUnits::ReadLines(fileName);
    } catch (const std::exception &e) {
        ShowError(ErrorText(e));
        return false;
    }
    return true;
}

// The dataset's controls held for a walk over it, and back on the first row after.
class TListWalk
{
public:
    // While the controls are disabled, ShowContents() returns early, so a walk over the list does
    // not load the contents of each row it passes.
    explicit TListWalk(TPgQuery &query) : FQuery(query) { FQuery.DisableControls(); }
    ~TListWalk()
    {
        // A full walk ends past the last row, so the cursor is brought back to a real one; a query
        // that is no longer open has none. The move comes before EnableControls() so that it still
        // belongs to the walk. As a destructor this also runs when the loop is left by an
        // exception.
        if (FQuery.Active())
            FQuery.First();
        FQuery.EnableControls();
    }
    // A copy would enable the controls a second time when destroyed, so copying is ruled out.
    TListWalk(const TListWalk &) = delete;
    TListWalk &operator=(const TListWalk &) = delete;

private:
    TPgQuery &FQuery;
};

} // namespace pumaint_detail

namespace pmd = pumaint_detail;

// Builds the panels, grids and tabs first, then the menus, then the connections. Both popups must
// exist before the first UpdatePopupItems(), which looks their actions up by name.
TfrmPUMaintenance::TfrmPUMaintenance(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmPUMaintenance"));
    setWindowTitle(QStringLiteral("Pick Unit Maintenance"));
    // When the base did not open, the constructor stops here, before it makes a grid, query or
    // menu.
    if (!Opened())
        return;

    auto *panel = new QGroupBox(this);
    panel->setObjectName(QStringLiteral("pnlFilter"));
    TFilterPanelLayout filterLayout(panel, 6);
    FBuildings = filterLayout.Combo("cmbBuildings", QStringLiteral("Building"));
    FAreas = filterLayout.Combo("cmbAreas", QStringLiteral("Area"));
    FBin = filterLayout.Edit(QStringLiteral("edtBin"), QStringLiteral("Bin"));
    FPU = filterLayout.Edit(QStringLiteral("edtPU"), QStringLiteral("PU"));
    FStyle = filterLayout.Edit(QStringLiteral("edtStyle"), QStringLiteral("Style"));
    FColour = filterLayout.Edit(QStringLiteral("edtColour"), QStringLiteral("Colour"));
    FSize = filterLayout.Edit(QStringLiteral("edtSize"), QStringLiteral("Size"));
    FSKU = filterLayout.Edit(QStringLiteral("edtSKU"), QStringLiteral("SKU"));
    FClients = filterLayout.Combo("cmbClients", QStringLiteral("Client"));
    FCustomers = filterLayout.Combo("cmbCustomers", QStringLiteral("Customer"));
    FItemAtt1 = filterLayout.Edit(QStringLiteral("edtItemAtt1"), QStringLiteral("ItemAtt1"));
    FItemAtt2 = filterLayout.Edit(QStringLiteral("edtItemAtt2"), QStringLiteral("ItemAtt2"));
    FSortOrder = new QComboBox(panel);
    FSortOrder->setObjectName(QStringLiteral("cmbSortOrder"));
    // The positions matter: Filter() casts the chosen index to TPickUnitFilter::TOrder, so the
    // entries and that enum must keep the same order.
    FSortOrder->addItems({QStringLiteral("Area, Bin"), QStringLiteral("Area, PU"), QStringLiteral("Created")});
    filterLayout.Place(QStringLiteral("Sort order"), FSortOrder);
    FUnassignedOnly = new QCheckBox(QStringLiteral("Show unassigned PUs only"), panel);
    FUnassignedOnly->setObjectName(QStringLiteral("chkUnassignedOnly"));
    FEmptyOnly = new QCheckBox(QStringLiteral("Show empty PUs only"), panel);
    FEmptyOnly->setObjectName(QStringLiteral("chkEmptyOnly"));
    FShow = new QPushButton(QStringLiteral("Show"), panel);
    FShow->setObjectName(QStringLiteral("btnShow"));
    FShow->setDefault(true);
    FRPLFill = new QPushButton(QStringLiteral("RPL Fill"), panel);
    FRPLFill->setObjectName(QStringLiteral("btnRPLFill"));
    // The divisor has to match the 6 given to the layout above. A cell count of 13, for instance,
    // gives 13 / 6 + 1 = 3, the row after rows 0 to 2.
    const int last = filterLayout.Cell() / 6 + 1;
    filterLayout.Grid()->addWidget(FUnassignedOnly, last, 0, 1, 3);
    filterLayout.Grid()->addWidget(FEmptyOnly, last, 3, 1, 3);
    filterLayout.Grid()->addWidget(FShow, last, 8, 1, 2);
    filterLayout.Grid()->addWidget(FRPLFill, last, 10, 1, 2);

    FList = MakeDataGrid(this, &dmMain->dbMain(), "qryPickUnits", "grdPickUnits",
                         {{"BUILDINGNO", "Building", 60},
                          {"AREANO", "Area", 60},
                          {"BINNO", "Bin", 80},
                          {"HUNO", "Pick unit", 80},
                          {"CREATEDATE", "Created", 120},
                          {"DIMENSIONDESC", "Dimension", 100},
                          {"DIMCUBE", "Dim cube", 60},
                          {"CLIENTDESC", "Client", 100},
                          {"CUSTOMERDESC", "Customer", 100},
                          {"ITEMATT1", "ItemAtt1", 70},
                          {"ITEMATT2", "ItemAtt2", 70},
                          {"DEPARTMENTNO", "Dep", 50},
                          {"STYLENO", "Style", 70},
                          {"STYLEDESC", "Style description", 140},
                          {"COLOURDESC", "Colour", 70},
                          {"SIZEDESC", "Size", 60},
                          {"SKUNO", "SKU", 90},
                          {"PRODUCTCUBE", "Product cube", 70},
                          {"MAXQTY", "Max Qty", 60},
                          {"ROQTY", "RO Qty", 60},
                          {"UNITQTY", "Unit Qty", 60},
                          {"PCTFILL", "% Fill", 60}});
    // The multiple selection serves the RPL fill through SelectedHUIDs(). Edit, delete, unassign
    // and assign take the current row of the query, whatever else is selected.
    FList.Grid->SetMultiSelect(true);
    // Kept apart from the queries of the grids, so that lookups and writes can run while the list
    // and the found items stay open.
    FWork = new TPgQuery(&dmMain->dbMain(), this);
    FWork->setObjectName(QStringLiteral("qryWork"));

    // The assign tab: the item search over its grid.
    auto *assign = new QWidget(this);
    assign->setObjectName(QStringLiteral("tsAssign"));
    FSearchPanel = new QGroupBox(assign);
    FSearchPanel->setObjectName(QStringLiteral("pnlSearch"));
    TFilterPanelLayout searchLayout(FSearchPanel, 5);
    FSearchStyle = searchLayout.Edit(QStringLiteral("edtSearchStyle"), QStringLiteral("Style"));
    FSearchSKU = searchLayout.Edit(QStringLiteral("edtSearchSKU"), QStringLiteral("SKU"));
    FSearchColour = searchLayout.Edit(QStringLiteral("edtSearchColour"), QStringLiteral("Colour"));
    FSearchSize = searchLayout.Edit(QStringLiteral("edtSearchSize"), QStringLiteral("Size"));
    FSearchClients = searchLayout.Combo("cmbSearchClients", QStringLiteral("Client"));
    FSearchCustomers = searchLayout.Combo("cmbSearchCustomers", QStringLiteral("Customer"));
    FSearchItemAtt1 = searchLayout.Edit(QStringLiteral("edtSearchItemAtt1"), QStringLiteral("ItemAtt1"));
    FSearchItemAtt2 = searchLayout.Edit(QStringLiteral("edtSearchItemAtt2"), QStringLiteral("ItemAtt2"));
    FDisplayAssigned = new QCheckBox(QStringLiteral("Display assigned PU"), FSearchPanel);
    FDisplayAssigned->setObjectName(QStringLiteral("chkDisplayAssignedPU"));
    FSearch = new QPushButton(QStringLiteral("&Search"), FSearchPanel);
    FSearch->setObjectName(QStringLiteral("btnSearch"));
    // Same sum as for the filter panel, here with 5: a cell count of 8 gives 8 / 5 + 1 = 2, the
    // row after rows 0 and 1.
    const int searchLast = searchLayout.Cell() / 5 + 1;
    searchLayout.Grid()->addWidget(FDisplayAssigned, searchLast, 0, 1, 4);
    searchLayout.Grid()->addWidget(FSearch, searchLast, 8, 1, 2);
    FItems = MakeDataGrid(this, &dmMain->dbMain(), "qryAssign", "grdAssign",
                          {{"CLIENTDESC", "Client", 100},
                           {"CUSTOMERDESC", "Customer", 100},
                           {"ITEMATT1", "ItemAtt1", 70},
                           {"ITEMATT2", "ItemAtt2", 70},
                           {"STYLENO", "Style", 70},
                           {"STYLEDESC", "Style description", 140},
                           {"COLOURDESC", "Colour", 70},
                           {"SIZEDESC", "Size", 60},
                           {"SKUNO", "SKU", 90},
                           {"PRODUCTCUBE", "Product cube", 70},
                           {"ASSIGNEDPU", "Assigned PU", 80}});
    auto *assignLayout = new QVBoxLayout(assign);
    assignLayout->addWidget(FSearchPanel);
    assignLayout->addWidget(FItems.Grid, 1);

    FContents = MakeDataGrid(this, &dmMain->dbMain(), "qryPUDetail", "grdPUDetail",
                             {{"CLIENTDESC", "Client", 100},
                              {"CUSTOMERDESC", "Customer", 100},
                              {"ITEMATT1", "ItemAtt1", 70},
                              {"ITEMATT2", "ItemAtt2", 70},
                              {"DEPARTMENTNO", "Dep", 50},
                              {"STYLENO", "Style", 70},
                              {"STYLEDESC", "Style description", 140},
                              {"COLOURDESC", "Colour", 70},
                              {"SIZEDESC", "Size", 60},
                              {"SKUNO", "SKU", 90},
                              {"UNITQTY", "Unit QTY", 60},
                              {"STATUSDESC", "Status", 100}});
    auto *contents = new QWidget(this);
    contents->setObjectName(QStringLiteral("tsContents"));
    (new QVBoxLayout(contents))->addWidget(FContents.Grid);

    FTabs = new QTabWidget(this);
    FTabs->setObjectName(QStringLiteral("pcDetail"));
    // The order of the two tabs is part of the logic: ShowContents() tests for index 1 and
    // FormShow() goes back to index 0.
    FTabs->addTab(assign, QStringLiteral("Assign item"));
    FTabs->addTab(contents, QStringLiteral("Contents"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addWidget(FList.Grid, 3);
    layout->addWidget(FTabs, 2);

    FPopup = MakeGridPopup(FList.Grid, "ppPickUnits", this);
    // The names are the keys PopupItem() searches for. Renaming an entry here also needs the same
    // change in UpdatePopupItems() and in the shortcut code below, which use the found action
    // without testing for null.
    const struct {
        const char *Name;
        const char *Caption;
        void (TfrmPUMaintenance::*Action)();
        bool SeparatorBefore;
    } items[] = {
        {"miNewPickUnit", "New pick unit...", &TfrmPUMaintenance::miNewPickUnitClick, false},
        {"miEditPickUnit", "Edit pick unit...", &TfrmPUMaintenance::miEditPickUnitClick, false},
        {"miDeletePickUnit", "Delete pick unit...", &TfrmPUMaintenance::miDeletePickUnitClick, false},
        {"miUnassign", "Unassign pick unit", &TfrmPUMaintenance::miUnassignClick, true},
        {"miUnassignAll", "Unassign all pick units", &TfrmPUMaintenance::miUnassignAllClick, false},
        {"miNewSequence", "New pick unit sequence...", &TfrmPUMaintenance::miNewSequenceClick, true},
    };
    for (const auto &item : items) {
        if (item.SeparatorBefore)
            FPopup->addSeparator();
        QAction *action = AddMenuItem(FPopup, item.Name, QLatin1String(item.Caption));
        // Copied out of the table because the lambda outlives it; the array is local to the
        // constructor.
        const auto handler = item.Action;
        connect(action, &QAction::triggered, this, [this, handler] { ShowErrorsOf([&] { (this->*handler)(); }); });
    }
    FPopup->addSeparator();
    // Save decides whether the save or the open dialog asks for the name. The doubled "&&" in a
    // caption shows as one "&", since Qt takes a single one as the mark of a mnemonic.
    const struct {
        const char *Name;
        const char *Caption;
        bool Save;
        const char *Proposed;
        void (TfrmPUMaintenance::*Action)(const QString &);
    } files[] = {
        {"miExportPickUnits", "Export Pick Units", true, "PickUnits.csv", &TfrmPUMaintenance::ExportPickUnits},
        {"miImportPickUnits", "Import Pick Units", false, "PickUnits.csv", &TfrmPUMaintenance::ImportPickUnits},
        {"miExportQty", "Export Max && RO Qty", true, "PUQtyTemplate.csv", &TfrmPUMaintenance::ExportQuantities},
        {"miImportQty", "Import Max && RO Qty", false, "PUQtyTemplate.csv", &TfrmPUMaintenance::ImportQuantities},
    };
    for (const auto &file : files) {
        QAction *action = AddMenuItem(FPopup, file.Name, QLatin1String(file.Caption));
        const auto handler = file.Action;
        const bool save = file.Save;
        const QString proposed = QLatin1String(file.Proposed);
        connect(action, &QAction::triggered, this, [this, handler, save, proposed] {
            ShowErrorsOf([&] {
                const QString name = save ? AskSaveFile(proposed) : AskOpenFile(proposed);
                // A cancelled file dialog gives an empty name, and then nothing is read or
                // written.
                if (!name.isEmpty())
                    (this->*handler)(name);
            });
        });
    }
    QAction *unassign = PopupItem(QStringLiteral("miUnassign"));
    // The Delete key unassigns the pick unit; it does not delete it. Deleting has no shortcut
    // here.
    unassign->setShortcut(QKeySequence(Qt::Key_Delete));
    unassign->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // With this shortcut context the key works only while a widget owning the action, or a child
    // of it, has the focus. Adding the action to the grid is what makes the key work there.
    FList.Grid->addAction(unassign);

    FAssignPopup = MakeGridPopup(FItems.Grid, "ppAssign", this);
    QAction *assignItem = AddMenuItem(FAssignPopup, "miAssign", QStringLiteral("Assign to selected pick unit"));
    assignItem->setShortcut(QKeySequence(Qt::Key_Insert));
    QAction *autoAssign = AddMenuItem(FAssignPopup, "miAutoAssign", QStringLiteral("Auto-assign selection"));
    autoAssign->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Insert));
    for (QAction *a : {assignItem, autoAssign}) {
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        FItems.Grid->addAction(a);
    }
    connect(assignItem, &QAction::triggered, this, [this] { ShowErrorsOf([this] { miAssignClick(); }); });
    connect(autoAssign, &QAction::triggered, this, [this] { ShowErrorsOf([this] { miAutoAssignClick(); }); });
    // A double click goes past the menu action, so the enabled state is brought up to date and
    // tested by hand. Otherwise it could start an assignment that the menu would not offer.
    connect(FItems.Grid, &QAbstractItemView::doubleClicked, this, [this] {
        UpdatePopupItems();
        if (PopupItem(QStringLiteral("miAssign"))->isEnabled())
            ShowErrorsOf([this] { miAssignClick(); });
    });
    connect(FPopup, &QMenu::aboutToShow, this, [this] { UpdatePopupItems(); });
    connect(FAssignPopup, &QMenu::aboutToShow, this, [this] { UpdatePopupItems(); });
    // Refreshing when a menu opens is not enough: the shortcuts work without a menu, and Qt does
    // not fire the shortcut of a disabled action. The state therefore has to follow the data of
    // both grids too.
    for (TDataSource *source : {FList.Source, FItems.Source})
        connect(source, &TDataSource::DataChanged, this, [this] { UpdatePopupItems(); });
    // A record change can alter both the Unassign item, which depends on the current row, and the
    // contents tab.
    connect(FList.Source, &TDataSource::RecordChanged, this, [this] {
        UpdatePopupItems();
        ShowErrorsOf([this] { ShowContents(); });
    });
    connect(FList.Source, &TDataSource::DataChanged, this, [this] { ShowErrorsOf([this] { ShowContents(); }); });
    connect(FTabs, &QTabWidget::currentChanged, this, [this] { ShowErrorsOf([this] { ShowContents(); }); });

    // The area box offers only areas of the pick-face type and is refilled for each newly chosen
    // building.
    connect(FBuildings, &TJHComboBox::changed, this, [this] {
        ShowErrorsOf([this] {
            gCore->FillAreasOfAreaType(FAreas, FBuildings, false, true, TCPickUnits::PickFaceAreaType);
        });
    });
    CustomersFollowClient(this, FClients, FCustomers);
    CustomersFollowClient(this, FSearchClients, FSearchCustomers);
    connect(FShow, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnShowClick(); }); });
    // Enter in a filter box acts like the Show button. Only direct children are connected, so a
    // line edit nested inside another widget of the panel does not start the query.
    for (QLineEdit *e : panel->findChildren<QLineEdit *>(Qt::FindDirectChildrenOnly))
        connect(e, &QLineEdit::returnPressed, this, [this] { ShowErrorsOf([this] { btnShowClick(); }); });
    connect(FSearch, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnSearchClick(); }); });
    for (QLineEdit *e : FSearchPanel->findChildren<QLineEdit *>(Qt::FindDirectChildrenOnly))
        connect(e, &QLineEdit::returnPressed, this, [this] { ShowErrorsOf([this] { btnSearchClick(); }); });
    connect(FRPLFill, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnRPLFillClick(); }); });
    // No query is open yet, so this disables the actions that need rows.
    UpdatePopupItems();
}

TfrmPUMaintenance::~TfrmPUMaintenance() = default;

// Searches the list's popup first, then the assign popup, and gives null when neither has the
// name. The callers use the result at once, so they must pass names that exist.
QAction *TfrmPUMaintenance::PopupItem(const QString &name) const
{
    if (QAction *a = FPopup->findChild<QAction *>(name))
        return a;
    return FAssignPopup->findChild<QAction *>(name);
}

void TfrmPUMaintenance::FormShow()
{
    TfrmBase::FormShow();
    FTabs->setCurrentIndex(0);
    FRPLFill->setEnabled(true);
    // The three fills share one guarded block, so a failure in one skips those after it. The
    // dependent boxes below are still tried, each in a block of its own.
    ShowErrorsOf([this] {
        gCore->FillBuildings(FBuildings, true);
        gCore->FillUserClients(FClients, true);
        gCore->FillUserClients(FSearchClients, true);
    });
    // Filling the buildings can already have filled the areas through the changed signal connected
    // in the constructor. An empty box means that this did not happen, so it is filled here; the
    // count test avoids a second load. The two customer boxes below follow the same pattern with
    // their client boxes.
    if (FAreas->count() == 0)
        ShowErrorsOf([this] {
            gCore->FillAreasOfAreaType(FAreas, FBuildings, false, true, TCPickUnits::PickFaceAreaType);
        });
    if (FCustomers->count() == 0)
        ShowErrorsOf([this] { gCore->FillCustomersOfClient(FCustomers, FClients->currentText(), true); });
    if (FSearchCustomers->count() == 0)
        ShowErrorsOf([this] { gCore->FillCustomersOfClient(FSearchCustomers, FSearchClients->currentText(), true); });
    UpdatePopupItems();
}

bool TfrmPUMaintenance::ListHasRows() const
{
    // Active() is tested first, so a query that was never opened or is closed is not asked for its
    // count.
    return FList.Query->Active() && FList.Query->RecordCount() > 0;
}

bool TfrmPUMaintenance::ItemsHaveRows() const
{
    return FItems.Query->Active() && FItems.Query->RecordCount() > 0;
}

// Sets the actions that depend on rows. Those not named here, such as New pick unit, Unassign all
// and the file items, stay enabled even with an empty list.
void TfrmPUMaintenance::UpdatePopupItems()
{
    const bool rows = ListHasRows();
    PopupItem(QStringLiteral("miEditPickUnit"))->setEnabled(rows);
    PopupItem(QStringLiteral("miDeletePickUnit"))->setEnabled(rows);
    // Unassigning needs an item on the current row. The order of the tests matters: the field is
    // read only when there are rows and the cursor is not past the last one.
    PopupItem(QStringLiteral("miUnassign"))->setEnabled(rows && !FList.Query->Eof()
                                                        && !FList.Query->FieldByName("ITEMID").IsNull());
    // Assigning joins a row of each grid, so both must have rows.
    const bool assign = rows && ItemsHaveRows();
    PopupItem(QStringLiteral("miAssign"))->setEnabled(assign);
    PopupItem(QStringLiteral("miAutoAssign"))->setEnabled(assign);
}

TPickUnitFilter TfrmPUMaintenance::Filter()
{
    TPickUnitFilter f;
    f.BuildingID = pmd::ComboKeyOf(FBuildings);
    f.AreaID = pmd::ComboKeyOf(FAreas);
    f.ClientID = pmd::ComboKeyOf(FClients);
    f.CustomerID = pmd::ComboKeyOf(FCustomers);
    f.Bin = FBin->text();
    f.PU = FPU->text();
    f.Style = FStyle->text();
    f.Colour = FColour->text();
    f.Size = FSize->text();
    f.SKU = FSKU->text();
    f.ItemAtt1 = FItemAtt1->text();
    f.ItemAtt2 = FItemAtt2->text();
    f.UnassignedOnly = FUnassignedOnly->isChecked();
    f.EmptyOnly = FEmptyOnly->isChecked();
    // With nothing selected the index is -1, which is clamped to 0, the "Area, Bin" order; the
    // cast therefore always gets 0, 1 or 2.
    f.Order = TPickUnitFilter::TOrder(qBound(0, FSortOrder->currentIndex(), 2));
    return f;
}

TPUItemSearch TfrmPUMaintenance::Search()
{
    TPUItemSearch s;
    s.ClientID = pmd::ComboKeyOf(FSearchClients);
    s.CustomerID = pmd::ComboKeyOf(FSearchCustomers);
    s.Style = FSearchStyle->text();
    s.SKU = FSearchSKU->text();
    s.Colour = FSearchColour->text();
    s.Size = FSearchSize->text();
    s.ItemAtt1 = FSearchItemAtt1->text();
    s.ItemAtt2 = FSearchItemAtt2->text();
    s.ShowAssignedPU = FDisplayAssigned->isChecked();
    return s;
}

// Also called after each successful change to reload the list. It reads the filter boxes as they
// stand now, so a filter typed since the last Show takes effect then as well.
void TfrmPUMaintenance::btnShowClick()
{
    {
        FShow->setEnabled(false);
        // The guard enables the button again even when the statement throws. The inner block ends
        // its life before the popup items are updated.
        const auto reenable = qScopeGuard([this] { FShow->setEnabled(true); });
        // Built before the list is closed, so an exception while building leaves the old rows on
        // the screen.
        const TPUStatement s = TCPickUnits(*gCore, *FWork).ListStatement(Filter());
        FList.Query->Close();
        RunSQL(*FList.Query, s.SQL, s.Params);
    }
    UpdatePopupItems();
}

void TfrmPUMaintenance::btnSearchClick()
{
    // A false answer returns before the query is closed, so the earlier results stay visible.
    if (!gCore->ConfirmLongSearch(FSearchPanel, 2))
        return;
    {
        FSearch->setEnabled(false);
        const auto reenable = qScopeGuard([this] { FSearch->setEnabled(true); });
        const TPUStatement s = TCPickUnits(*gCore, *FWork).ItemSearchStatement(Search());
        FItems.Query->Close();
        RunSQL(*FItems.Query, s.SQL, s.Params);
    }
    UpdatePopupItems();
}

void TfrmPUMaintenance::ShowContents()
{
    // The contents are loaded only while their tab is open, which spares a query for each cursor
    // move on the other tab. The ControlsDisabled() test does the same for walks over the list,
    // such as an export.
    if (FTabs->currentIndex() != 1 || !ListHasRows() || FList.Query->ControlsDisabled()) {
        if (FTabs->currentIndex() != 1)
            FContents.Query->Close();
        return;
    }
    RunSQL(*FContents.Query, TCPickUnits::ContentsSQL(),
           {{QStringLiteral("HUID"), FList.Query->FieldByName("HUID").AsInteger()}});
}

// --- pick units

void TfrmPUMaintenance::miNewPickUnitClick()
{
    TfrmEditPickUnit dialog(this);
    dialog.Mode = QStringLiteral("ADD");
    // Accepted means that the dialog has saved, so the list is read again; after a cancel the list
    // and its cursor are left as they were.
    if (dialog.exec() == QDialog::Accepted)
        btnShowClick();
}

void TfrmPUMaintenance::miEditPickUnitClick()
{
    // Tested here too, although the menu item is disabled without rows, because the HUID comes
    // from the current row.
    if (!ListHasRows())
        return;
    TfrmEditPickUnit dialog(this);
    dialog.Mode = QStringLiteral("EDIT");
    dialog.HUID = FList.Query->FieldByName("HUID").AsInteger();
    if (dialog.exec() == QDialog::Accepted)
        btnShowClick();
}

void TfrmPUMaintenance::miNewSequenceClick()
{
    TfrmNewPickHUSequence dialog(this);
    if (dialog.exec() == QDialog::Accepted)
        btnShowClick();
}

void TfrmPUMaintenance::miDeletePickUnitClick()
{
    // The row test comes first, so the question is not asked when there is nothing to delete.
    if (!ListHasRows() || !Confirm(QStringLiteral("Delete this pick unit?")))
        return;
    // Read into a local before the write, so the step does not depend on the list's cursor.
    const int huID = FList.Query->FieldByName("HUID").AsInteger();
    if (!pmd::WriteStep(*FWork, [&] { TCPickUnits(*gCore, *FWork).Delete(huID); }))
        return;
    btnShowClick();
}

void TfrmPUMaintenance::miUnassignClick()
{
    // Repeats the condition of the menu item: a unit without an item has nothing to unassign.
    if (!ListHasRows() || FList.Query->FieldByName("ITEMID").IsNull())
        return;
    const int huID = FList.Query->FieldByName("HUID").AsInteger();
    const QString huNo = FList.Query->FieldByName("HUNO").AsString().trimmed();
    if (!Confirm(QStringLiteral("Unassign pick unit '") + huNo + QStringLiteral("'?")))
        return;
    TCPickUnits units(*gCore, *FWork);
    // Remaining stock is only a warning that the user may override. Being the destination of a
    // movement job, tested next, is a firm stop, so a user who answers yes here can still be
    // refused.
    if (units.HasLines(huID)
        && !Confirm(QStringLiteral("The selected pick still contains stock. You should not unassign this pick unit "
                                   "before removing the stock first. Pick units cannot be assigned a new item if it "
                                   "still contains stock.\n\nWould you like to continue anyway and unassign the pick "
                                   "unit?")))
        return;
    if (units.IsRouteTarget(huID)) {
        ShowInformation(QStringLiteral("The selected pick unit cannot be unassigned - it is the destination of a "
                                       "movement job that has already been created."));
        return;
    }
    // The same units object is used inside the step, which works because it was built on FWork,
    // the query the transaction is started on.
    if (!pmd::WriteStep(*FWork, [&] { units.Unassign(huID); }))
        return;
    btnShowClick();
}

void TfrmPUMaintenance::miUnassignAllClick()
{
    if (!Confirm(QStringLiteral("Continue and unassign all pick units that do not contain any stock?")))
        return;
    // The scope is the loaded list, not all pick units: a filter that shows 40 rows passes 40 ids.
    // Units with stock or without an item are not left out here; each id goes to UnassignAll().
    QList<int> ids;
    if (FList.Query->Active()) {
        // The block ends the walk before the write starts, so the controls are enabled again by
        // the time the list is reloaded.
        pmd::TListWalk walk(*FList.Query);
        for (FList.Query->First(); !FList.Query->Eof(); FList.Query->Next())
            ids.append(FList.Query->FieldByName("HUID").AsInteger());
    }
    if (!pmd::WriteStep(*FWork, [&] { TCPickUnits(*gCore, *FWork).UnassignAll(ids); }))
        return;
    btnShowClick();
}

// --- assigning

void TfrmPUMaintenance::miAssignClick()
{
    if (!ListHasRows() || !ItemsHaveRows())
        return;
    const int huID = FList.Query->FieldByName("HUID").AsInteger();
    const int itemID = FItems.Query->FieldByName("ITEMID").AsInteger();
    TCPickUnits units(*gCore, *FWork);
    // The state is asked of TCPickUnits by the two ids and not taken from the grids, whose rows
    // may be older than the database. The firm refusals follow first and the two questions last,
    // so the user is not asked about an assignment that cannot go ahead.
    const TPUAssignState state = units.ReadAssignState(huID, itemID);
    if (!state.Exists) {
        ShowError(QStringLiteral("The pick unit does not exist anymore?"));
        return;
    }
    // An item id above 0 means the unit is taken. It is never replaced silently; the user has to
    // unassign it first.
    if (state.ItemID > 0) {
        ShowInformation(QStringLiteral("Pick unit ") + state.HUNo.trimmed()
                        + QStringLiteral(" already has an item assigned.  Please unassign this pick unit first."));
        return;
    }
    if (state.Stock > 0) {
        ShowInformation(QStringLiteral("This pick unit already contains ") + QString::number(state.Stock)
                        + QStringLiteral(" unit(s).  You cannot assign an item to this pick unit while it contains "
                                         "stock"));
        return;
    }
    // The bin is checked as well as the unit: an empty pick unit is still refused when other HUs
    // in its bin hold stock.
    if (state.OtherStockInBin > 0) {
        ShowInformation(QStringLiteral("This bin already contains ") + QString::number(state.OtherStockInBin)
                        + QStringLiteral(" unit(s) in other HUs.  You cannot assign this pick unit while the bin "
                                         "contains other stock"));
        return;
    }
    // A missing product cube does not stop the assignment; it only means that no max quantity can
    // be worked out, so the user decides.
    if (!state.ItemHasCube
        && !Confirm(QStringLiteral("The selected item does not have a product cube.  The max quantity for the PU "
                                   "cannot be calculated.  Do you want to continue without setting the max quantity?")))
        return;
    // An item may have more than one pick unit, but only after the user has seen where it already
    // is.
    if (!state.OtherPUNo.isEmpty()
        && !Confirm(QStringLiteral("This item is already assigned to pick unit '") + state.OtherPUNo
                    + QStringLiteral("' in area '") + state.OtherPUAreaNo
                    + QStringLiteral("'\nAssign the item to this pick unit as well?")))
        return;
    if (!pmd::WriteStep(*FWork, [&] { units.Assign(huID, itemID); }))
        return;
    btnShowClick();
}

void TfrmPUMaintenance::miAutoAssignClick()
{
    if (!ListHasRows()) {
        ShowInformation(QStringLiteral("You do not have any pick units for this area.  Please create some pick units "
                                       "first"));
        return;
    }
    if (!ItemsHaveRows())
        return;
    // The current row of the list marks the starting point: the question offers units whose name
    // is "greater" than this one.
    const QString from = FList.Query->FieldByName("HUNO").AsString().trimmed();
    QList<int> items;
    {
        // A bookmark is used here instead of TListWalk because the user should come back to the
        // same item, not to the first row.
        const TBookmark here = FItems.Query->GetBookmark();
        FItems.Query->DisableControls();
        // The whole search result is taken, not just the rows selected in the grid; the count in
        // the question below is that of all found items.
        for (FItems.Query->First(); !FItems.Query->Eof(); FItems.Query->Next())
            items.append(FItems.Query->FieldByName("ITEMID").AsInteger());
        // The bookmark is tested before use, and the cursor is restored before the controls are
        // enabled so that they do not follow the walk.
        if (FItems.Query->BookmarkValid(here))
            FItems.Query->GotoBookmark(here);
        FItems.Query->EnableControls();
    }
    if (!Confirm(QStringLiteral("Auto-assign ") + FormatThousands(qint64(items.size()))
                 + QStringLiteral(" item(s) to pick units with a name 'greater' than '") + from
                 + QStringLiteral("'?")))
        return;
    // Declared outside the step because the lambda fills it by reference; it is shown only after
    // the commit succeeded.
    TPUAutoAssignCounts counts;
    const auto autoAssign = [&] {
        // The callback lets the window repaint during a long run. User input is held back, so no
        // click or key can start another action on FWork in the middle of the transaction.
        counts = TCPickUnits(*gCore, *FWork).AutoAssign(
            items, from, [] { QApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
    };
    if (!pmd::WriteStep(*FWork, autoAssign))
        return;
    ShowInformation(QStringLiteral("Done\n\n%1 pick units already assigned\n%2 pick units assigned now\n%3 pick units "
                                   "needed - NOT ASSIGNED")
                        .arg(counts.Already)
                        .arg(counts.Now)
                        .arg(counts.NotAssigned));
    btnShowClick();
}

// --- replenishment

QList<int> TfrmPUMaintenance::SelectedHUIDs()
{
    QList<int> ids;
    // Painting is switched off while the records are visited and switched on again afterwards,
    // which avoids flicker.
    FList.Grid->setUpdatesEnabled(false);
    QList<int> recNos = FList.Grid->SelectedRecNos();
    // Sorted so that the ids follow the order of the list and not that of the selection: rows
    // picked as 7, 2, 5 are visited as 2, 5, 7.
    std::sort(recNos.begin(), recNos.end());
    for (int recNo : recNos)
        FList.Grid->VisitRecord(recNo, [&](TPgQuery &q) { ids.append(q.FieldByName("HUID").AsInteger()); });
    FList.Grid->setUpdatesEnabled(true);
    return ids;
}

void TfrmPUMaintenance::btnRPLFillClick()
{
    // Counts selected rows, so a current row that is not selected is not enough.
    if (FList.Grid->SelectedCount() == 0) {
        ShowInformation(QStringLiteral("Please select at least one PU first"));
        return;
    }
    OpenRPLFill(SelectedHUIDs());
}

void TfrmPUMaintenance::OpenRPLFill(const QList<int> &huIDs)
{
    TfrmRPLSourceAreas dialog(this);
    // Has to be set before exec(), which returns only when the dialog is closed.
    dialog.PickUnits = huIDs;
    dialog.exec();
}

// --- files

QString TfrmPUMaintenance::AskSaveFile(const QString &proposed)
{
    return QFileDialog::getSaveFileName(this, QString(), proposed,
                                        QStringLiteral("CSV files (*.csv);;All files (*.*)"));
}

QString TfrmPUMaintenance::AskOpenFile(const QString &proposed)
{
    return QFileDialog::getOpenFileName(this, QString(), proposed,
                                        QStringLiteral("CSV files (*.csv);;All files (*.*)"));
}

// Shared by both exports: the caller passes the function that turns the current row into one line,
// and this walks the loaded rows in their shown order. Without an open list the result is the
// header alone.
QStringList TfrmPUMaintenance::ListLines(QString (*line)(const TPgQuery &), const QString &header)
{
    QStringList lines{header};
    if (!FList.Query->Active())
        return lines;
    pmd::TListWalk walk(*FList.Query);
    for (FList.Query->First(); !FList.Query->Eof(); FList.Query->Next())
        lines.append(line(*FList.Query));
    return lines;
}

void TfrmPUMaintenance::ExportPickUnits(const QString &fileName)
{
    // Exports the rows of the current list, so the filter decides what ends up in the file. An
    // exception while writing skips the message and reaches ShowErrorsOf in the menu handler.
    TCPickUnits::WriteLines(fileName, ListLines(&TCPickUnits::ExportLine, TCPickUnits::PickUnitsHeader));
    ShowInformation(QStringLiteral("Successfull exported Pick Units"));
}

void TfrmPUMaintenance::ExportQuantities(const QString &fileName)
{
    TCPickUnits::WriteLines(fileName, ListLines(&TCPickUnits::QtyExportLine, TCPickUnits::QtyHeader));
    ShowInformation(QStringLiteral("PU template successfully exported"));
}

void TfrmPUMaintenance::ImportPickUnits(const QString &fileName)
{
    QStringList lines;
    // The file is read completely before WriteStep starts, so no transaction is open meanwhile and
    // an unreadable file touches no data.
    if (!pmd::ReadImportLines(fileName, lines))
        return;
    // All lines share one transaction: an exception at any of them undoes the whole import.
    if (!pmd::WriteStep(*FWork, [&] { TCPickUnits(*gCore, *FWork).ImportPickUnits(lines); }))
        return;
    ShowInformation(QStringLiteral("Import successful"));
    btnShowClick();
}

void TfrmPUMaintenance::ImportQuantities(const QString &fileName)
{
    QStringList lines;
    if (!pmd::ReadImportLines(fileName, lines))
        return;
    TPUQtyImportResult result;
    // Lines reported in result.Errors do not throw, so the step still commits; only an exception
    // rolls everything back.
    if (!pmd::WriteStep(*FWork, [&] { result = TCPickUnits(*gCore, *FWork).ImportQuantities(lines); }))
        return;
    // Written after the commit, so trouble with the error file cannot undo the stored quantities.
    // Without errors no such file is made.
    if (!result.Errors.isEmpty())
        TCPickUnits::WriteLines(TCPickUnits::ErrorFileName(fileName), result.Errors);
    ShowInformation(QStringLiteral("PU Template successfully loaded\nSuccessfull: %1\nErrors: %2")
                        .arg(result.Successful)
                        .arg(result.Errors.size()));
    btnShowClick();
}
