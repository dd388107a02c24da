/*
 * Lets a user call up an order, choose one of its lines and allocate or release stock for it.
 * Loading runs as a chain: ShowOrder fills the header, ShowOrderLines the lines, ShowLineStock the
 * stock of the current line and ShowSearchResults the candidates, and each step calls the next.
 * FOrderID is -1 while no order is shown, and FTaskID is -1 until the first allocation makes a
 * task, after which the target settings are locked. Writes go through TCManualAllocation on a
 * query of their own, and the chain is then run again from the lines down.
 */
#include "orders/manual/ufrmManualAllocateOrder.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "core/stock/uStockStatuses.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"
#include "orders/manual/uManualAllocation.h"
#include "orders/manual/ufrmSelectOrder.h"
#include "platform/db/pgquery.h"
#include "platform/db/dbdatasource.h"
#include "platform/grid/dbgrid.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// Creates widgets first, then fills the area lists, then connects the signals, so that filling the
// lists does not reach handlers that would query for an order.
TfrmManualAllocateOrder::TfrmManualAllocateOrder(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmManualAllocateOrder"));
    setWindowTitle(QStringLiteral("Manual allocate customer order"));
    // Leaves the window without grids, queries or connections.
    if (!Opened())
        return;
    TPgConnection *db = &dmMain->dbMain();
    // The first text of an entry is the field shown, so it must match a column or alias of
    // OrderSQL; the grids below depend on their own statements in the same way.
    const TDataGrid header = MakeDataGrid(
        this, db, "qryHeader", "grdHeader",
        {{"ORDERNO", "Order", 90},          {"ORDERTYPEDESC", "Type", 90},    {"ORDERSOURCE", "Source", 70},
         {"CREATEDATE", "Created", 110},    {"DUEDATE", "Due", 110},          {"PRIORITY", "Priority", 50},
         {"VAS", "VAS", 40, true},          {"SUBPACK", "Sub-pack", 50, true}, {"SERVICELEVELCODE", "Service level", 80},
         {"COURIERNAME", "Courier", 70},    {"COURIERREF", "Courier ref", 80}, {"QTYORDERED", "Ordered", 55},
         {"QTYNW", "New", 45},              {"QTYAL", "Allocated", 55},       {"QTYPR", "Pick Ready", 55},
         {"QTYPI", "Picking", 50},          {"QTYPA", "Packing", 50},         {"QTYPD", "Packed", 50},
         {"QTYCK", "Checked", 50},          {"QTYDP", "Despatched", 60},      {"QTYCG", "Consolidating", 70},
         {"QTYCD", "Consolidated", 70},     {"QTYSL", "Sealed", 45},          {"QTYCN", "Confirmed", 55},
         {"QTYSD", "Shipped", 50},          {"QTYCA", "Cancelled", 55},       {"QTYCM", "Completed", 55},
         {"DESPATCHDATE", "Despatched on", 110}, {"CREATEUSER", "Created by", 90}, {"DESTNO", "Dest no", 60},
         {"DESTNAME1", "Dest name 1", 120}, {"DESTNAME2", "Dest name 2", 100}, {"DESTREF", "Dest ref", 70},
         {"NOTE1", "Note", 120},            {"CHECKMETHODDESC", "Checking", 70}, {"STATUSDESC", "Status", 80}});
    FHeader = header.Query;
    FHeaderGrid = header.Grid;
    const TDataGrid lines = MakeDataGrid(
        this, db, "qryLines", "grdLines",
        {{"LINENO", "Line", 40},           {"STYLENO", "Style", 80},         {"STYLEDESC", "Style description", 130},
         {"COLOURDESC", "Colour", 70},     {"SIZEDESC", "Size", 50},         {"SKUNO", "SKU", 90},
         {"CUSTOMERNO", "Customer", 70},   {"ITEMATT1", "Att 1", 60},        {"ITEMATT2", "Att 2", 60},
         {"ITEMATTVALUE1", "Value 1", 50}, {"ITEMATTVALUE2", "Value 2", 50}, {"ITEMATTVALUE3", "Value 3", 50},
         {"REF1", "Ref 1", 60},            {"QTYORDERED", "Ordered", 55},    {"QTYNW", "New", 45},
         {"QTYAL", "Allocated", 55},       {"QTYPR", "Pick Ready", 55},      {"QTYPI", "Picking", 50},
         {"QTYPA", "Packing", 50},         {"QTYPD", "Packed", 50},          {"QTYCK", "Checked", 50},
         {"QTYDP", "Despatched", 60},      {"QTYCG", "Consolidating", 70},   {"QTYCD", "Consolidated", 70},
         {"QTYSL", "Sealed", 45},          {"QTYCN", "Confirmed", 55},       {"QTYSD", "Shipped", 50},
         {"QTYCA", "Cancelled", 55},       {"QTYCM", "Completed", 55}});
    FLines = lines.Query;
    FLinesGrid = lines.Grid;
    // HULINEID and STATUSID are not shown but stay in the query, where RemoveHUClick reads them.
    const TDataGrid allocated = MakeDataGrid(this, db, "qryAllocated", "grdAllocated",
                                             {{"BUILDINGNO", "Building", 60},
                                              {"AREANO", "Area", 60},
                                              {"BINNO", "Bin", 80},
                                              {"PALLETNO", "Pallet", 80},
                                              {"HUNO", "HU", 90},
                                              {"UNITQTY", "Qty", 50},
                                              {"STATUSDESC", "Status", 80}});
    FAllocated = allocated.Query;
    FAllocatedGrid = allocated.Grid;
    // The query returns more than these columns: AllocateHUClick also needs HULINEID, ITEMID and
    // STATUSID.
    const TDataGrid search = MakeDataGrid(this, db, "qrySearch", "grdSearch",
                                          {{"BUILDINGNO", "Building", 60},
                                           {"AREANO", "Area", 60},
                                           {"BINNO", "Bin", 80},
                                           {"PALLETNO", "Pallet", 80},
                                           {"HUNO", "HU", 90},
                                           {"ROUTEDESC", "Route", 100},
                                           {"ITEMATT1", "Att 1", 60},
                                           {"UNITQTY", "Qty", 50}});
    FSearch = search.Query;
    FSearchGrid = search.Grid;
    // One allocation can draw on several rows.
    FSearchGrid->SetMultiSelect(true);
    // Separate from the grid queries, so that lookups and writes do not replace an open grid's
    // result. It uses the same connection as they do.
    FWork = new TPgQuery(db, this);

    // Order panel.
    FOrder = new QLineEdit(this);
    FOrder->setObjectName(QStringLiteral("edtOrder"));
    FOrder->setMaxLength(35);
    auto *orderRow = new QHBoxLayout;
    orderRow->addWidget(new QLabel(QStringLiteral("Order"), this));
    orderRow->addWidget(FOrder);
    auto *show = new QPushButton(QStringLiteral("Show"), this);
    show->setObjectName(QStringLiteral("btnShow"));
    show->setDefault(true);
    auto *browse = new QPushButton(QStringLiteral("..."), this);
    browse->setObjectName(QStringLiteral("btnBrowse"));
    FCloseOrder = new QPushButton(QStringLiteral("Close"), this);
    FCloseOrder->setObjectName(QStringLiteral("btnCloseOrder"));
    FCloseOrder->setEnabled(false);
    orderRow->addWidget(show);
    orderRow->addWidget(browse);
    orderRow->addWidget(FCloseOrder);
    orderRow->addStretch();

    // Target settings.
    auto *targets = new QGroupBox(QStringLiteral("Target area settings"), this);
    auto *targetLayout = new QGridLayout(targets);
    FTargetArea = new TJHComboBox(targets);
    FTargetArea->setObjectName(QStringLiteral("cmbTargetArea"));
    FExpedite = new QCheckBox(QStringLiteral("Expedite full HUs to area"), targets);
    FExpedite->setObjectName(QStringLiteral("chkExpedite"));
    FExpediteArea = new TJHComboBox(targets);
    FExpediteArea->setObjectName(QStringLiteral("cmbExpediteArea"));
    FExpediteArea->setEnabled(false);
    // Both radio buttons have the group box as parent, which makes Qt treat them as exclusive;
    // reading FOpenBin alone therefore tells the choice.
    FToArea = new QRadioButton(QStringLiteral("Route to Area"), targets);
    FToArea->setObjectName(QStringLiteral("rbRouteToArea"));
    FToArea->setChecked(true);
    FOpenBin = new QRadioButton(QStringLiteral("Route to Open Bin"), targets);
    FOpenBin->setObjectName(QStringLiteral("rbRouteToOpenBin"));
    FTaskLabel = new QLabel(QStringLiteral("n/a"), targets);
    FTaskLabel->setObjectName(QStringLiteral("lblTask"));
    targetLayout->addWidget(new QLabel(QStringLiteral("Target area"), targets), 0, 0);
    targetLayout->addWidget(FTargetArea, 0, 1);
    targetLayout->addWidget(FExpedite, 1, 0);
    targetLayout->addWidget(FExpediteArea, 1, 1);
    targetLayout->addWidget(FToArea, 2, 0);
    targetLayout->addWidget(FOpenBin, 2, 1);
    targetLayout->addWidget(new QLabel(QStringLiteral("Task"), targets), 3, 0);
    targetLayout->addWidget(FTaskLabel, 3, 1);
    // The settings open up once ShowOrder has found an order.
    SetTargetsEnabled(false);

    FSourceArea = new TJHComboBox(this);
    FSourceArea->setObjectName(QStringLiteral("cmbSourceArea"));
    // Wraps the area choice and the grid into one widget, as the group box is handed a single one.
    auto *searchPanel = new QWidget(this);
    auto *searchLayout = new QVBoxLayout(searchPanel);
    searchLayout->setContentsMargins(0, 0, 0, 0);
    auto *sourceRow = new QHBoxLayout;
    sourceRow->addWidget(new QLabel(QStringLiteral("Source area"), searchPanel));
    sourceRow->addWidget(FSourceArea, 1);
    searchLayout->addLayout(sourceRow);
    searchLayout->addWidget(FSearchGrid, 1);

    FAllocateItem = MakeGridPopup(FSearchGrid, "pmSearch", this)->addAction(QStringLiteral("Allocate HU"));
    FAllocateItem->setObjectName(QStringLiteral("miAllocateHU"));
    FRemoveItem = MakeGridPopup(FAllocatedGrid, "pmAllocated", this)->addAction(QStringLiteral("&Remove HU"));
    FRemoveItem->setObjectName(QStringLiteral("miRemoveHU"));

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(MakeGroupBox(this, "grpAllocated", QStringLiteral("Allocate order line"), FAllocatedGrid), 1);
    bottom->addWidget(MakeGroupBox(this, "grpSearch", QStringLiteral("Search results"), searchPanel), 1);
    auto *top = new QHBoxLayout;
    top->addWidget(MakeGroupBox(this, "grpLines", QStringLiteral("Order lines"), FLinesGrid), 1);
    top->addWidget(targets);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(orderRow);
    // OrderSQL selects by ORDERID, so one row has to fit.
    FHeaderGrid->setMaximumHeight(70);
    layout->addWidget(FHeaderGrid);
    layout->addLayout(top, 1);
    layout->addLayout(bottom, 1);

    gCore->FillAreas(FSourceArea, -1, false, true);
    gCore->FillAreas(FTargetArea, -1, false, false);
    gCore->FillAreas(FExpediteArea, -1, false, false);
    // Index -1 means nothing chosen. The user has to pick a target area, because AllocateHUClick
    // passes this state on as area 0, which MakeTask refuses.
    FTargetArea->setCurrentIndex(-1);
    FExpediteArea->setCurrentIndex(-1);
    // Needs both menu actions and both stock queries, so it cannot run earlier.
    UpdatePopups();

    // Affects quantity cells alone: zeros are blanked, and a non-zero new quantity gets a pale
    // green background to show lines still open for allocation. A selected cell keeps its
    // selection colour.
    FLinesGrid->OnDrawColumnCell = [](TDBGrid &, TPgQuery &dataSet, TGridDrawCell &cell) {
        if (!cell.Column)
            return;
        const QString field = cell.Column->FieldName();
        if (field != QStringLiteral("QTYORDERED") && !TCManualAllocation::StageColumns().contains(field))
            return;
        const int qty = dataSet.FieldByName(field).AsInteger();
        if (qty == 0)
            cell.Text.clear();
        else if (field == QStringLiteral("QTYNW") && !cell.Selected)
            cell.Background = QColor(204, 255, 204);
    };

    // Handlers that run SQL are wrapped in ShowErrorsOf or catch around their write, since Qt does
    // not support exceptions leaving a slot.
    connect(show, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { ShowOrder(); }); });
    connect(FOrder, &QLineEdit::returnPressed, this, [this] { ShowErrorsOf([this] { ShowOrder(); }); });
    connect(browse, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnBrowseClick(); }); });
    connect(FCloseOrder, &QPushButton::clicked, this, [this] { btnCloseOrderClick(); });
    // Follows the same rule as SetTargetsEnabled: the area is open only if the box is both ticked
    // and enabled.
    connect(FExpedite, &QCheckBox::toggled, this,
            [this](bool on) { FExpediteArea->setEnabled(on && FExpedite->isEnabled()); });
    // Moving to another order line reloads its stock and candidates.
    connect(lines.Source, &TDataSource::RecordChanged, this, [this] { ShowErrorsOf([this] { ShowLineStock(); }); });
    connect(FSourceArea, &TJHComboBox::changed, this, [this] { ShowErrorsOf([this] { ShowSearchResults(); }); });
    // QComboBox emits activated even if the same entry is chosen again, which gives the user a way
    // to repeat the search.
    connect(FSourceArea, &QComboBox::activated, this, [this] { ShowErrorsOf([this] { ShowSearchResults(); }); });
    // Sorting is done by the server: the statement is run again with the grid's sort fields in its
    // order by.
    connect(FLinesGrid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { ShowOrderLines(); }); });
    connect(FAllocatedGrid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { ShowLineStock(); }); });
    connect(FSearchGrid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { ShowSearchResults(); }); });
    connect(FAllocateItem, &QAction::triggered, this, [this] { AllocateHUClick(); });
    connect(FRemoveItem, &QAction::triggered, this, [this] { RemoveHUClick(); });
    // Double-clicking bypasses the menu, so it tests the menu item's state itself.
    connect(FSearchGrid, &QAbstractItemView::doubleClicked, this, [this] {
        if (FAllocateItem->isEnabled())
            AllocateHUClick();
    });
    connect(FAllocatedGrid, &QAbstractItemView::doubleClicked, this, [this] {
        if (FRemoveItem->isEnabled())
            RemoveHUClick();
    });
    resize(1100, 700);
}

// The expedite area depends on the tick box as well, so enabling the group does not open it by
// itself.
void TfrmManualAllocateOrder::SetTargetsEnabled(bool enabled)
{
    FTargetArea->setEnabled(enabled);
    FExpedite->setEnabled(enabled);
    FExpediteArea->setEnabled(enabled && FExpedite->isChecked());
    FToArea->setEnabled(enabled);
    FOpenBin->setEnabled(enabled);
}

// Has to follow each opening or closing of the two stock queries; the double-click handlers rely
// on these states too. Active is tested first, so IsEmpty is asked of an open query only.
void TfrmManualAllocateOrder::UpdatePopups()
{
    FAllocateItem->setEnabled(FSearch->Active() && !FSearch->IsEmpty());
    FRemoveItem->setEnabled(FAllocated->Active() && !FAllocated->IsEmpty());
}

// Closes the dependent stock before the lines and header it belongs to.
void TfrmManualAllocateOrder::ClearGrids()
{
    FSearch->Close();
    FAllocated->Close();
    FLines->Close();
    FHeader->Close();
    UpdatePopups();
}

// Also serves to reload an order. Even for the same number the task is dropped, so the next
// allocation makes a new one with settings that can be chosen afresh.
void TfrmManualAllocateOrder::ShowOrder()
{
    const QString orderNo = FOrder->text().trimmed();
    // Tested before anything is cleared, so an empty entry leaves the current order on screen.
    if (orderNo.isEmpty()) {
        ShowInformation(QStringLiteral("Please enter (or browse to) an order number first"));
        return;
    }
    // Cleared before the lookup, so an unknown number does not stand above another order's lines.
    ClearGrids();
    const int orderID = TCManualAllocation(*gCore, *FWork).FindOrder(orderNo);
    if (orderID < 0) {
        FOrderID = -1;
        FCloseOrder->setEnabled(false);
        SetTargetsEnabled(false);
        ShowInformation(QStringLiteral("Order does not exist"));
        return;
    }
    RunSQL(*FHeader, TCManualAllocation::OrderSQL(), {{"ID", orderID}});
    FOrderID = orderID;
    // A task belongs to the order it was made for; -1 makes the next Allocate create one.
    FTaskID = -1;
    FTaskLabel->setText(QStringLiteral("n/a"));
    SetTargetsEnabled(true);
    FCloseOrder->setEnabled(true);
    ShowOrderLines();
}

// The picker starts with the number typed so far, and cancelling it leaves the current order as it
// is.
void TfrmManualAllocateOrder::btnBrowseClick()
{
    TfrmSelectOrder picker(this);
    picker.edtOrder()->setText(FOrder->text());
    if (picker.ShowModal() != mrOk)
        return;
    FOrder->setText(picker.SelectedOrderNo);
    ShowOrder();
}

// Forgets the order and its task, but leaves the order number and the chosen areas in their fields
// for the next order.
void TfrmManualAllocateOrder::btnCloseOrderClick()
{
    ClearGrids();
    FOrderID = -1;
    FTaskID = -1;
    FTaskLabel->setText(QStringLiteral("n/a"));
    SetTargetsEnabled(false);
    FCloseOrder->setEnabled(false);
}

void TfrmManualAllocateOrder::ShowOrderLines()
{
    // A click on a column title can arrive while no order is shown.
    if (FOrderID < 0)
        return;
    // ORDERLINEID breaks ties between equal line numbers, so the default order is fixed.
    RefreshQuery(*FLines,
                 TCManualAllocation::OrderLinesSQL(
                     OrderByClause(FLinesGrid->SortFields(), QStringLiteral("LINENO, ORDERLINEID"))),
                 {{"ID", FOrderID}}, 1);
    // Called directly because the stock may have changed even though the current line is still the
    // same.
    ShowLineStock();
}

void TfrmManualAllocateOrder::ShowLineStock()
{
    // Without a current line there is no id to search by, so both stock grids are emptied.
    if (!FLines->Active() || FLines->IsEmpty()) {
        FAllocated->Close();
        FSearch->Close();
        UpdatePopups();
        return;
    }
    RunSQL(*FAllocated,
           TCManualAllocation::LineStockSQL(OrderByClause(
               FAllocatedGrid->SortFields(), QStringLiteral("BUILDINGNO, AREANO, BINNO, PALLETNO, HUNO, UNITQTY"))),
           {{"OL", FLines->FieldByName("ORDERLINEID").AsInteger()}});
    // The candidates depend on the same order line and must change with its stock.
    ShowSearchResults();
}

void TfrmManualAllocateOrder::ShowSearchResults()
{
    if (!FLines->Active() || FLines->IsEmpty()) {
        FSearch->Close();
        UpdatePopups();
        return;
    }
    // The first entry and no selection both mean no restriction to an area.
    const int area = FSourceArea->currentIndex() > 0 ? FSourceArea->ActualInt() : 0;
    TSqlParams params{{"OL", FLines->FieldByName("ORDERLINEID").AsInteger()}};
    // The parameter and the condition in CandidateSQL hang on the same test, so the statement has
    // :AREA exactly when it is bound.
    if (area > 0)
        params.append({"AREA", area});
    RunSQL(*FSearch,
           TCManualAllocation::CandidateSQL(area > 0) +
               OrderByClause(FSearchGrid->SortFields(), QStringLiteral("BUILDINGNO, AREANO, BINNO, HUNO")),
           params);
    UpdatePopups();
}

void TfrmManualAllocateOrder::AllocateHUClick()
{
    if (!FSearch->Active() || FSearch->IsEmpty() || FOrderID < 0)
        return;
    if (FSearchGrid->SelectedCount() == 0) {
        ShowInformation(QStringLiteral("Please select one or more rows first"));
        return;
    }
    // Quantities are taken as displayed and not read again; that is how Allocate can tell that the
    // data changed after the user looked at it.
    TManualLine line;
    line.OrderLineID = FLines->FieldByName("ORDERLINEID").AsInteger();
    line.QtyOrdered = FLines->FieldByName("QTYORDERED").AsInteger();
    line.QtyNew = FLines->FieldByName("QTYNW").AsInteger();
    QList<TManualCandidate> rows;
    // Allocate uses the rows in this order and stops when the need is met, so the order decides
    // which stock is left over.
    for (int recNo : FSearchGrid->SelectedRecNos())
        FSearchGrid->VisitRecord(recNo, [&rows](TPgQuery &row) {
            rows.append({row.FieldByName("HULINEID").AsInteger(), row.FieldByName("ITEMID").AsInteger(),
                         row.FieldByName("UNITQTY").AsInteger(), row.FieldByName("STATUSID").AsInteger()});
        });
    TManualTarget target;
    if (FTargetArea->currentIndex() >= 0) {
        target.TargetAreaID = FTargetArea->ActualInt();
        target.TargetAreaNo = TCore::GetSelectedCode(FTargetArea).trimmed();
    }
    target.ExpediteFullHUs = FExpedite->isChecked();
    target.ExpediteAreaID = FExpediteArea->currentIndex() >= 0 ? FExpediteArea->ActualInt() : 0;
    target.RouteToOpenBin = FOpenBin->isChecked();
    // Allocate changes FTaskID by reference and may throw after the new task has been committed.
    // Comparing the ids after the catch block locks the settings in that case as well.
    const int taskBefore = FTaskID;
    try {
        TCManualAllocation(*gCore, *FWork).Allocate(FTaskID, target, line, rows);
    } catch (const std::exception &e) {
        ShowException(e);
    }
    if (FTaskID != taskBefore) {
        SetTargetsEnabled(false);
        // The English locale adds group separators: task 12345 is shown as 12,345.
        FTaskLabel->setText(QLocale(QLocale::English).toString(FTaskID));
    }
    // Also runs after a failure. A common cause is outdated data, and the user then sees the
    // current quantities.
    ShowErrorsOf([this] { ShowOrderLines(); });
}

void TfrmManualAllocateOrder::RemoveHUClick()
{
    if (!FAllocated->Active() || FAllocated->IsEmpty())
        return;
    // Spares the user the question when the displayed status already rules removal out. Remove
    // tests the status again under a lock, since this one may be outdated.
    const int status = FAllocated->FieldByName("STATUSID").AsInteger();
    if (status != kAllocated && status != kPickReady) {
        ShowInformation(QStringLiteral("You cannot remove a item that is not in ALLOCATED or PICK READY status."));
        return;
    }
    if (!Confirm(QStringLiteral("Are you sure you want to un-allocate this stock?")))
        return;
    try {
        TCManualAllocation(*gCore, *FWork).Remove(FAllocated->FieldByName("HULINEID").AsInteger());
    } catch (const std::exception &e) {
        // After a failure the grids stay as they were, with the selected row still in view.
        ShowException(e);
        return;
    }
    // Starts at the order lines, because releasing stock can affect the line's quantities and the
    // candidates as well as the list it was removed from.
    ShowErrorsOf([this] { ShowOrderLines(); });
}
