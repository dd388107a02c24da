/*
 * Shows inventory with its routes and jobs in a grid, narrowed by a filter panel and grouped by
 * tick boxes, as the starting point for moving pallets and HUs. Two tables drive the screen: one
 * describes the tick boxes, the other the grid columns and which tick reveals each. ShowStock
 * turns the inputs into a filter and a set of groups, has TCProcessMovementsView build and run the
 * query, and keeps the result in FLastScope. The actions object holds a pointer to that scope and
 * a callback to ShowStock, so it works on the view last loaded and can refresh it. The controls
 * must be built before the actions object and the signal wiring, which both use them.
 */
#include "inventory/movements/ufrmProcessMovements.h"

#include "core/business/uCore.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uEditHooks.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"
#include "core/grid/uEnquiryFilters.h"
#include "core/grid/uEnquiryParts.h"
#include "core/grid/uFilterPanel.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Colour families that tie a filter input to the grid columns of the same subject; mfNone means no
// tint.
enum TMovementFamily { mfNone, mfLocation, mfRoute, mfProduct, mfItem };

// For mfNone the result is an invalid QColor, so both callers test for that family before they
// apply a colour.
QColor FamilyColour(TMovementFamily family)
{
    switch (family) {
    case mfLocation: return {230, 255, 230};
    case mfRoute: return {255, 240, 215};
    case mfProduct: return {255, 255, 208};
    case mfItem: return {210, 230, 255};
    case mfNone: break;
    }
    return {};
}

// The order matches PanelCaptions, and mpCount sizes the captions as well as the per-panel arrays
// in BuildGroupBoxes. A new panel therefore needs its value before mpCount and a caption at the
// same position.
enum TMovementPanel { mpLocation, mpProduct, mpItem, mpOther, mpOrder, mpCount };
const char *const PanelCaptions[mpCount] = {"Group by location", "Group by product", "Group by item", "Other groups",
                                            "Group by order"};

// One tick box: its object name, caption, panel and starting state.
struct TGroupBoxDef
{
    const char *name;
    const char *caption;
    TMovementPanel panel;
    bool ticked;
    bool terminology; // the dictionary may rename or hide it
};

// A row's position is its mg index: BuildGroupBoxes stores the box of row g in FGroupBoxes[g], and
// Groups reads it back by the same number. Rows must therefore follow the order of the mg values,
// even where that scatters a panel's boxes. chkJobUser comes after chkOrder in the table and is
// still placed in the location panel, because the panel field decides that.
const TGroupBoxDef GroupBoxes[mgCount] = {
    {"chkBuilding", "Building", mpLocation, false, false},
    {"chkArea", "Area", mpLocation, true, false},
    {"chkZones", "Zone", mpLocation, false, false},
    {"chkBin", "Bin", mpLocation, true, false},
    {"chkHUExpiry", "EXP", mpLocation, true, false},
    {"chkPallet", "Pallet", mpLocation, true, false},
    {"chkHU", "HU", mpLocation, true, false},
    {"chkHUNote1", "HU Note1", mpLocation, false, false},
    {"chkHUNote2", "HU Note2", mpLocation, false, false},
    {"chkHUNote3", "HU Note3", mpLocation, false, false},
    {"chkRoute", "Route", mpLocation, true, false},
    {"chkDepartment", "Dep", mpProduct, false, false},
    {"chkType", "Type", mpProduct, false, false},
    {"chkStyle", "Style", mpProduct, false, false},
    {"chkStorageType", "Storage type", mpProduct, false, false},
    {"chkExpires", "Expires", mpProduct, false, false},
    {"chkColour", "Colour", mpProduct, false, false},
    {"chkSize", "Size", mpProduct, false, false},
    {"chkSKU", "SKU", mpProduct, false, false},
    {"chkClient", "Client", mpItem, false, false},
    {"chkCustomer", "Customer", mpItem, false, true},
    {"chkItemAtt1", "ItemAtt1", mpItem, false, true},
    {"chkItemAtt2", "ItemAtt2", mpItem, false, true},
    {"chkItemAtt3", "ItemAtt3", mpItem, false, true},
    {"chkItemAtt4", "ItemAtt4", mpItem, false, true},
    {"chkItemAttValue1", "ItemAttValue1", mpItem, false, true},
    {"chkItemAttValue2", "ItemAttValue2", mpItem, false, true},
    {"chkItemAttValue3", "ItemAttValue3", mpItem, false, true},
    {"chkDelivery", "Delivery", mpOther, false, false},
    {"chkPO", "PO", mpOther, false, false},
    {"chkStatus", "Status", mpOther, true, false},
    {"chkWIPUser", "Transit user", mpOther, false, false},
    {"chkOrder", "Order no", mpOrder, false, false},
    {"chkJobUser", "Job user", mpLocation, false, false},
    {"chkJobPriority", "Job priority", mpLocation, false, false},
    {"chkDestination", "Destination", mpOrder, false, false},
    {"chkPriority", "Priority", mpOrder, false, false},
    {"chkHub", "HUB", mpOrder, false, false},
    {"chkSequence", "Sequence", mpOrder, false, false},
    {"chkDestRoute", "New route", mpOther, false, false},
    {"chkDestDim", "New dimension", mpOther, false, false},
    {"chkTaskID", "Task ID", mpOrder, false, false},
    {"chkTaskDate", "Task Date", mpOrder, false, false},
};

// Negative, so neither marker can be taken for a group index, which starts at 0.
constexpr int kAlways = -1;
constexpr int kHidden = -2;

// One grid column. The tick that reveals it and the colour family are independent: ROUTEUSER has
// the route tint but appears with the job user tick.
struct TStockColumn
{
    const char *field;
    const char *title;
    int shownBy; // the group box whose tick shows it, kAlways or kHidden
    TMovementFamily family;
};

// The order here is the column order in the grid, and BuildGrid relies on it when it pairs the two
// by position. Several columns may hang on one tick; ticking Zone, for instance, reveals both
// ZONEID and ZONENAME.
const TStockColumn StockColumns[] = {
    {"BUILDINGDESC", "Building", mgBuilding, mfLocation},
    {"ZONEID", "Zone No", mgZones, mfLocation},
    {"ZONENAME", "Zone", mgZones, mfLocation},
    {"AREANO", "Area", mgArea, mfLocation},
    {"AREADESC", "Area desc", mgArea, mfLocation},
    {"BINNO", "Bin", mgBin, mfLocation},
    {"PALLETNO", "Pallet", mgPallet, mfLocation},
    {"HUNO", "HU", mgHU, mfLocation},
    {"HUEXPIRYDATE", "HU Expiry", kAlways, mfLocation},
    {"NOTE1", "Note 1", mgHUNote1, mfLocation},
    {"NOTE2", "Note 2", mgHUNote2, mfLocation},
    {"NOTE3", "Note 3", mgHUNote3, mfLocation},
    {"DELIVERYID", "Del", mgDelivery, mfNone},
    {"PONO", "PO", mgPO, mfNone},
    {"ROUTENO", "Route", mgRoute, mfRoute},
    {"ROUTETYPEDESC", "Route type", mgRoute, mfRoute},
    {"ROUTEDESC", "Route dest", mgRoute, mfRoute},
    {"ROUTECREATED", "Route created", mgRoute, mfRoute},
    {"ROUTEUSER", "Route user", mgJobUser, mfRoute},
    {"ROUTEPRIORITY", "Route Priority", mgJobPriority, mfRoute},
    {"SUPERVISOR", "Route supervisor", mgRoute, mfRoute},
    {"WIPSTART", "WIP start", mgWIPUser, mfNone},
    {"USERNAME", "WIP user", mgWIPUser, mfNone},
    {"DEPARTMENTDESC", "Dep", mgDepartment, mfProduct},
    {"TYPENO", "Type", mgType, mfProduct},
    {"STYLENO", "Style", mgStyle, mfProduct},
    {"STYLEDESC", "Style description", mgStyle, mfProduct},
    {"COLOURDESC", "Colour", mgColour, mfProduct},
    {"SIZEDESC", "Size", mgSize, mfProduct},
    {"SKUNO", "SKU", mgSKU, mfProduct},
    {"STORAGETYPECODE", "Storage type code", mgStorageType, mfProduct},
    {"STORAGETYPEDESC", "Storage Type", mgStorageType, mfProduct},
    {"CANEXPIRE", "Expires", mgExpires, mfProduct},
    {"CLIENTDESC", "Client", mgClient, mfItem},
    {"CUSTOMERDESC", "Customer", mgCustomer, mfItem},
    {"ITEMATT1", "ITEMATT1", mgItemAtt1, mfItem},
    {"ITEMATT2", "ITEMATT2", mgItemAtt2, mfItem},
    {"ITEMATT3", "ITEMATT3", mgItemAtt3, mfItem},
    {"ITEMATT4", "ITEMATT4", mgItemAtt4, mfItem},
    {"ITEMATTVALUE1", "ItemAttValue1", mgItemAttValue1, mfItem},
    {"ITEMATTVALUE2", "ItemAttValue2", mgItemAttValue2, mfItem},
    {"ITEMATTVALUE3", "ItemAttValue3", mgItemAttValue3, mfItem},
    {"ORDERNO", "Order", mgOrder, mfNone},
    {"SHIPFROMDATE", "Ship From ", mgOrder, mfNone},
    {"PRIORITY", "Priority", mgPriority, mfNone},
    {"SEQUENCENO", "Sequence", mgSequence, mfNone},
    {"CREATEDATE", "Create date", mgDestination, mfNone},
    {"VAS", "VAS", mgDestination, mfNone},
    {"SUBPACK", "SUB", mgDestination, mfNone},
    {"DESTNAME1", "Dest name", mgDestination, mfNone},
    {"DESTHUB", "HUB", mgHub, mfNone},
    {"REFERENCE1", "Reference1", mgOrder, mfNone},
    {"REFERENCE2", "Reference2", mgOrder, mfNone},
    {"REFERENCE3", "Reference3", mgOrder, mfNone},
    {"JOBUSER", "Job user", mgJobUser, mfNone},
    {"JOBPRIORITY", "Job priority", mgJobPriority, mfNone},
    {"TASKID", "Task ID", mgTaskID, mfNone},
    {"TASKCREATEDATE", "Task created", mgTaskDate, mfNone},
    {"DIMENSIONCODE", "New dimension", mgDestDim, mfNone},
    {"DESTROUTEDESC", "New route ", mgDestRoute, mfNone},
    {"STATUSDESC", "Status", mgStatus, mfNone},
    {"UNITQTY", "Quantity", kAlways, mfNone},
    // Read by the actions on a row, never shown.
    {"JOBUID", "JOBUID", kHidden, mfNone},
    {"CLIENTID", "CLIENTID", kHidden, mfNone},
    {"WIPUID", "WIPUID", kHidden, mfNone},
    {"DESTDIMID", "DESTDIMID", kHidden, mfNone},
    {"ORDERID", "ORDERID", kHidden, mfNone},
    {"HULINEID", "HULINEID", kHidden, mfNone},
    {"ITEMID", "ITEMID", kHidden, mfNone},
    {"STATUSID", "STATUSID", kHidden, mfNone},
};

// Changes the Base role, the background of input fields, so a filter input gets the same colour as
// its grid columns. Inputs without a family keep their normal palette.
void Tint(QWidget *widget, TMovementFamily family)
{
    if (family == mfNone)
        return;
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, FamilyColour(family));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

} // namespace

TfrmProcessMovements::TfrmProcessMovements(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmProcessMovements"));
    setWindowTitle(QStringLiteral("Process movements"));
    // If the base class did not open, the constructor stops here and none of the controls below
    // are created.
    if (!Opened())
        return;
    // Loading mode stays on beyond the constructor, until FormShow switches it off.
    SetFormLoading(true);
    QGroupBox *filters = BuildFilterPanel();
    QHBoxLayout *groups = BuildGroupBoxes();
    QHBoxLayout *buttons = BuildButtons();
    BuildGrid();
    // Filled only now because it needs the grid and queries made by BuildGrid and the row made by
    // BuildButtons. LastScope is passed as an address, so the actions see each new scope that
    // ShowStock stores.
    TProcessMovementsContext actions;
    actions.Screen = this;
    actions.Grid = FGrid;
    actions.Stock = FStock;
    actions.Work = FWork;
    actions.LastScope = &FLastScope;
    actions.ShowStock = [this] { ShowStock(); };
    FActions = new TfrmProcessMovementsActions(std::move(actions), buttons, FPalletMove, FHUMove);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(filters);
    layout->addLayout(groups);
    layout->addLayout(buttons);
    layout->addWidget(FGrid, 1);
    Wire(filters);
    FillLists();
}

// Creates the filter inputs inside one group box. Wire later finds them as children of that box,
// so an input added here gets the common change and Enter handling without further code.
QGroupBox *TfrmProcessMovements::BuildFilterPanel()
{
    auto *filters = new QGroupBox(QStringLiteral("Inventory filter"), this);
    filters->setObjectName(QStringLiteral("pnlFilter"));
    TFilterPanelLayout panel(filters, 6);
    auto combo = [&](const char *name, const char *caption, TMovementFamily family) {
        TJHComboBox *box = panel.Combo(name, QLatin1String(caption));
        Tint(box, family);
        return box;
    };
    // With upper set, the line goes through MakeUpperCaseEdit; code-like fields such as bin,
    // pallet and SKU ask for it, while colour, size and order do not.
    auto edit = [&](const char *name, const char *caption, TMovementFamily family, bool upper) {
        QLineEdit *line = panel.Edit(QLatin1String(name), QLatin1String(caption));
        Tint(line, family);
        if (upper)
            MakeUpperCaseEdit(line);
        return line;
    };
    FBuildings = combo("cmbBuildings", "Building", mfLocation);
    FAreas = combo("cmbAreas", "Area", mfLocation);
    FBinNo = edit("edtBinNo", "Bin", mfLocation, true);
    FPalletNo = edit("edtPalletNo", "Pallet", mfLocation, true);
    FHUNo = edit("edtHUNo", "HU", mfLocation, true);
    FHUStatus = combo("cmbHUStatus", "Status", mfLocation);
    FDeliveryID = edit("edtDeliveryID", "Del", mfNone, false);
    FRouteNo = edit("edtRouteNo", "Route", mfRoute, true);
    FRouting = combo("cmbRouting", "Route", mfRoute);
    FRouteTypes = combo("cmbRouteTypes", "R Type", mfRoute);
    FDepartments = combo("cmbDepartments", "Dep", mfProduct);
    FTypeNo = edit("edtTypeNo", "Type", mfProduct, true);
    FStyleNo = edit("edtStyleNo", "Style", mfProduct, true);
    FColourDesc = edit("edtColourDesc", "Colour", mfProduct, false);
    FSizeDesc = edit("edtSizeDesc", "Size", mfProduct, false);
    FSKUNo = edit("edtSKUNo", "SKU", mfProduct, true);
    FClients = combo("cmbClients", "Client", mfItem);
    FCustomers = combo("cmbCustomers", "Customer", mfItem);
    FItemAtt1 = edit("edtItemAtt1", "ItemAtt1", mfItem, false);
    FItemAtt2 = edit("edtItemAtt2", "ItemAtt2", mfItem, false);
    // Numbers in names and captions start at 1, the array at 0: index 0 becomes edtItemAttValue1.
    // The temporary byte arrays live until the end of the whole statement, so the pointers stay
    // valid throughout the call.
    for (int n = 0; n < 3; ++n)
        FItemAttValue[size_t(n)] =
            edit(QStringLiteral("edtItemAttValue%1").arg(n + 1).toLatin1().constData(),
                 QStringLiteral("ItemAttValue%1").arg(n + 1).toLatin1().constData(), mfItem, false);
    FPONo = edit("edtPONo", "PO", mfNone, false);
    FOrderNo = edit("edtOrderNo", "Order", mfNone, false);
    FStatusSubGroup = combo("cmbStatusSubGroup", "Status", mfNone);
    FStatus = combo("cmbStatus", "Status", mfNone);
    // The text serves as both caption and key, and Filter compares against the same wording. A
    // change to one of these texts has to be made there too, or the choice no longer restricts
    // anything.
    for (const char *text : {"[all]", "Routed only", "Not routed"})
        FRouting->AddItem(QLatin1String(text), QLatin1String(text));
    FRouting->setCurrentIndex(0);
    // The captions the dictionary may rename or hide.
    for (QWidget *w : std::initializer_list<QWidget *>{FCustomers, FItemAtt1, FItemAtt2, FItemAttValue[0],
                                                       FItemAttValue[1], FItemAttValue[2]})
        for (QLabel *label : filters->findChildren<QLabel *>())
            if (label->buddy() == w)
                label->setProperty("HelpContext", 1);
    return filters;
}

QHBoxLayout *TfrmProcessMovements::BuildGroupBoxes()
{
    auto *groups = new QHBoxLayout;
    // placed counts the boxes already put in each panel. It is needed because the rows of one
    // panel are not adjacent in the table.
    std::array<QGridLayout *, mpCount> panels{};
    std::array<int, mpCount> placed{};
    // All panels are created before the first tick box, since any row of the table may refer to
    // any of them.
    for (int p = 0; p < mpCount; ++p) {
        auto *box = new QGroupBox(QLatin1String(PanelCaptions[p]), this);
        box->setObjectName(QStringLiteral("gbGroup%1").arg(p + 1));
        panels[size_t(p)] = new QGridLayout(box);
        groups->addWidget(box);
    }
    for (int g = 0; g < mgCount; ++g) {
        const TGroupBoxDef &d = GroupBoxes[g];
        auto *check = new QCheckBox(QLatin1String(d.caption), panels[d.panel]->parentWidget());
        check->setObjectName(QLatin1String(d.name));
        // Ticked before the change signal is connected below, so the defaults do not count as a
        // change by the user.
        check->setChecked(d.ticked);
        if (d.terminology)
            check->setProperty("HelpContext", 1);
        // Fills downwards in columns of six: the position modulo 6 is the row, the quotient the
        // column. In the location panel chkPallet is at position 5 and lands in row 5, column 0;
        // chkHU at position 6 starts column 1 in row 0.
        const int at = placed[d.panel]++;
        panels[d.panel]->addWidget(check, at % 6, at / 6);
        FGroupBoxes[size_t(g)] = check;
        // Ticking the attribute values alone is no change of criteria.
        if (g != mgItemAttValue1 && g != mgItemAttValue2 && g != mgItemAttValue3)
            connect(check, &QCheckBox::toggled, this, &TfrmBase::CheckDataChange);
    }
    // Ticking Zone brings Area along. It works in that direction only: unticking Zone leaves Area
    // as it is.
    connect(FGroupBoxes[mgZones], &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            FGroupBoxes[mgArea]->setChecked(true);
    });
    return groups;
}

// Both move buttons start disabled because no view has been loaded yet; ShowStock enables them
// according to the grouping of the rows.
QHBoxLayout *TfrmProcessMovements::BuildButtons()
{
    FShow = new QPushButton(QStringLiteral("Show"), this);
    FShow->setObjectName(QStringLiteral("btnShow"));
    FPalletMove = new QPushButton(QStringLiteral("Pallet move"), this);
    FPalletMove->setObjectName(QStringLiteral("btnPalletMove"));
    FPalletMove->setEnabled(false);
    FHUMove = new QPushButton(QStringLiteral("HU move"), this);
    FHUMove->setObjectName(QStringLiteral("btnHUMove"));
    FHUMove->setEnabled(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(FShow);
    buttons->addWidget(FPalletMove);
    buttons->addWidget(FHUMove);
    return buttons;
}

void TfrmProcessMovements::BuildGrid()
{
    QList<TGridColumnSpec> columns;
    // Only CANEXPIRE and VAS get the last flag of the column spec set. The names are compared by
    // content with qstrcmp, as comparing the pointers would not be reliable.
    for (const TStockColumn &c : StockColumns)
        columns.append({QLatin1String(c.field), QLatin1String(c.title), 90,
                        qstrcmp(c.field, "CANEXPIRE") == 0 || qstrcmp(c.field, "VAS") == 0});
    const TDataGrid stock = MakeDataGrid(this, &dmMain->dbMain(), "dtStock", "grdStock", columns);
    FStock = stock.Query;
    FSource = stock.Source;
    FGrid = stock.Grid;
    FGrid->SetMultiSelect(true);
    // Grid column i is taken to be row i of StockColumns, which holds as long as the specs are
    // appended in table order and none is left out.
    for (int i = 0; i < FGrid->ColumnCount(); ++i) {
        const TStockColumn &c = StockColumns[size_t(i)];
        TDBGridColumn &column = FGrid->Columns(i);
        if (c.family != mfNone)
            column.SetColor(FamilyColour(c.family));
        // Before the first view only the kAlways columns, HU expiry and quantity, are visible;
        // ShowColumns applies the ticks later.
        column.SetVisible(c.shownBy == kAlways);
    }
    // A second query for the actions, so their statements do not have to run on FStock, which
    // feeds the grid.
    FWork = new TPgQuery(&dmMain->dbMain(), this);
    FWork->setObjectName(QStringLiteral("qry1"));
}

// Connects the inputs once they all exist. Any edit in the filter box is reported to
// CheckDataChange, but the view is reloaded only by Show, by Enter in a text field or by a click
// on a column title.
void TfrmProcessMovements::Wire(QGroupBox *filters)
{
    AreasFollowBuilding(this, FBuildings, FAreas);
    CustomersFollowClient(this, FClients, FCustomers);
    connect(FStatusSubGroup, &TJHComboBox::changed, this, [this] { ShowErrorsOf([this] { StatusSubGroupChange(); }); });
    for (TJHComboBox *box : filters->findChildren<TJHComboBox *>())
        connect(box, &TJHComboBox::changed, this, &TfrmBase::CheckDataChange);
    for (QLineEdit *line : filters->findChildren<QLineEdit *>()) {
        connect(line, &QLineEdit::textChanged, this, &TfrmBase::CheckDataChange);
        connect(line, &QLineEdit::returnPressed, this, [this] { ShowErrorsOf([this] { ShowStock(); }); });
    }
    connect(FShow, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { ShowStock(); }); });
    // The sort order is an input of the view's Build, so a title click runs the whole view again.
    connect(FGrid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { ShowStock(); }); });
}

// All fills share one error handler, so the first that throws also skips the ones after it.
// Buildings come before areas because the area list is filled from the building selection.
void TfrmProcessMovements::FillLists()
{
    ShowErrorsOf([this] {
        gCore->FillBuildings(FBuildings, true);
        gCore->FillAreasOfBuildingCombo(FAreas, FBuildings, false, true);
        gCore->FillDepartments(FDepartments, true, false);
        gCore->FillStatuses(FHUStatus, QStringLiteral("HU header"), true);
        gCore->FillRouteTypes(FRouteTypes, true);
        gCore->FillUserClients(FClients, true);
        gCore->FillCustomersOfClient(FCustomers, kAllText, true);
        gCore->FillStatusSubGroups(FStatusSubGroup, true);
        // findText returns -1 when there is no such entry; the selection left by the fill then
        // stands.
        const int avail = FStatusSubGroup->findText(QStringLiteral("AVAIL"));
        if (avail >= 0)
            FStatusSubGroup->setCurrentIndex(avail);
        // Called directly, so the status list is filled whether or not AVAIL was found.
        StatusSubGroupChange();
    });
}

TfrmProcessMovements::~TfrmProcessMovements() = default;

// Ends the loading mode begun in the constructor, then clears the changed mark, so the screen
// starts out with no pending change of criteria.
void TfrmProcessMovements::FormShow()
{
    TfrmBase::FormShow();
    FActions->EnableByRights();
    SetFormLoading(false);
    SetDataChanged(false);
}

// Makes the status list follow the sub group. Without a specific sub group it offers just the
// "all" entry, whose key is empty; otherwise it is filled with the inventory statuses of that sub
// group.
void TfrmProcessMovements::StatusSubGroupChange()
{
    if (FStatusSubGroup->currentText() == kAllText || FStatusSubGroup->currentText().isEmpty()) {
        FStatus->Clear();
        FStatus->AddItem(kAllText, QString());
        FStatus->setCurrentIndex(0);
        return;
    }
    gCore->FillStatuses(FStatus, QStringLiteral("Inventory"), true, FStatusSubGroup->currentText());
}

// Collects the inputs as they stand, with texts neither trimmed nor checked here; Build does the
// refusing. The user's own clients are not included, ShowStock adds them.
TMovementViewFilter TfrmProcessMovements::Filter() const
{
    TMovementViewFilter f;
    f.BuildingID = SelectedKeyOrAll(FBuildings);
    f.AreaID = SelectedKeyOrAll(FAreas);
    f.BinNo = FBinNo->text();
    f.PalletNo = FPalletNo->text();
    f.HUNo = FHUNo->text();
    f.HUStatusID = SelectedKeyOrAll(FHUStatus);
    f.DeliveryID = FDeliveryID->text();
    f.RouteNo = FRouteNo->text();
    // Any other text, including "[all]", leaves Routing at the default of the filter type.
    if (FRouting->currentText() == QLatin1String("Routed only"))
        f.Routing = TMovementRouting::RoutedOnly;
    else if (FRouting->currentText() == QLatin1String("Not routed"))
        f.Routing = TMovementRouting::NotRouted;
    f.RouteTypeID = SelectedKeyOrAll(FRouteTypes);
    f.DepartmentNo = SelectedKeyOrAll(FDepartments);
    f.TypeNo = FTypeNo->text();
    f.StyleNo = FStyleNo->text();
    f.Colour = FColourDesc->text();
    f.Size = FSizeDesc->text();
    f.SKU = FSKUNo->text();
    f.CustomerID = SelectedKeyOrAll(FCustomers);
    f.ClientID = SelectedKeyOrAll(FClients);
    f.ItemAtt1 = FItemAtt1->text();
    f.ItemAtt2 = FItemAtt2->text();
    for (int n = 0; n < 3; ++n)
        f.ItemAttValue[size_t(n)] = FItemAttValue[size_t(n)]->text();
    f.PONo = FPONo->text();
    f.OrderNo = FOrderNo->text();
    // The display text itself is the criterion here, so the "all" entry has to be turned into an
    // empty string.
    f.StatusSubGroup = FStatusSubGroup->currentText() == kAllText ? QString() : FStatusSubGroup->currentText();
    f.StatusID = SelectedKeyOrAll(FStatus);
    return f;
}

// Takes a snapshot of the ticks, indexed by the same mg values as FGroupBoxes.
TMovementGroups TfrmProcessMovements::Groups() const
{
    TMovementGroups groups{};
    for (int g = 0; g < mgCount; ++g)
        groups[size_t(g)] = FGroupBoxes[size_t(g)]->isChecked();
    return groups;
}

// The test for 0 or more must come before the array access: kHidden is -2 and would turn into a
// huge index when cast to size_t. Columns are looked up by field name, and one the grid does not
// have is passed over.
void TfrmProcessMovements::ShowColumns(const TMovementGroups &groups)
{
    for (const TStockColumn &c : StockColumns)
        if (TDBGridColumn *column = FGrid->FindColumn(QLatin1String(c.field)))
            column->SetVisible(c.shownBy == kAlways || (c.shownBy >= 0 && groups[size_t(c.shownBy)]));
}

// Loads the view. Callers wrap it in ShowErrorsOf, because refusals from Build and errors from the
// query leave it as exceptions.
void TfrmProcessMovements::ShowStock()
{
    dmMain->StartFunctionTimer();
    // Read once and used for the query, the columns and the move buttons. The events processed
    // below could let a tick change, and the three would otherwise disagree.
    const TMovementGroups groups = Groups();
    // Built first: the numeric refusals stop the view before anything runs or changes.
    TMovementViewFilter filter = Filter();
    // Empty parts are dropped, so "3,,7," gives 3 and 7, and an empty text gives an empty list
    // instead of one blank id.
    filter.UserClientIDs = gCore->User().FClientIDs.split(u',', Qt::SkipEmptyParts);
    const TMovementView built = TCProcessMovementsView::Build(filter, groups, FGrid->SortColumns());
    // Build may return a different sort from the one requested. The grid is then given the sort
    // actually used, so its headings agree with the rows.
    if (built.Sort != FGrid->SortColumns())
        FGrid->SetSortFields(built.Sort.join(u','));
    ShowColumns(groups);
    // Disabled before the events are processed, so the button is repainted and a further click on
    // it does not start a second load.
    FShow->setEnabled(false);
    QApplication::processEvents();
    // Needed on success and failure alike; without it on the error path the Show button would stay
    // disabled.
    auto done = [this] {
        FShow->setEnabled(true);
        SetDataChanged(false);
    };
    try {
        dmMain->UpdateActivity(QStringLiteral("ProcessMovement lookup"));
        // Run has to return before anything is assigned, so a failing query leaves the previous
        // scope complete.
        FLastScope.View = TCProcessMovementsView(*gCore, *FStock).Run(filter, groups, built.Sort);
        FLastScope.CustomerID = filter.CustomerID;
        // A chosen customer takes precedence over the client. With customer 12 and client 3 only
        // 12 is kept; with no customer, client 3 is.
        FLastScope.ClientID = filter.CustomerID.isEmpty() ? filter.ClientID : QString();
        FLastScope.UserClientIDs = filter.UserClientIDs;
        FHasView = true;
        dmMain->LogFunctionDuration(QStringLiteral("ProcessMovements"), FLastScope.View.SQL);
    } catch (...) {
        done();
        // Passed on so that the caller can report it. The move buttons below are not reached and
        // keep the state of the previous view.
        throw;
    }
    // Rows identify a pallet or an HU only when the view is grouped by it, so each move button
    // depends on its own tick.
    FPalletMove->setEnabled(groups[mgPallet]);
    FHUMove->setEnabled(groups[mgHU]);
    done();
}
