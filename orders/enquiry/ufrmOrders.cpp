/*
 * Lists orders by criteria and lets the user act on the current order or line from two popup
 * menus. Data flows downwards: Filter turns the criteria into a statement for the header grid,
 * ShowOrderLines loads lines and totals for the current order, and ShowLineStock loads stock and
 * detail for the current line. A change of record in an upper grid triggers the loads below it.
 * Menu items are enabled from the current rows just before a menu opens; the writing actions use
 * TCOrderActions on a separate query and the grids are read again afterwards.
 */
#include "orders/enquiry/ufrmOrders.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/dialogs/uPrompts.h"
#include "core/dialogs/ufrmDataHistory.h"
#include "core/shell/uMainMenu.h"
#include "core/shell/uScreenRegistry.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uEditHooks.h"
#include "core/widgets/uJHComboBox.h"
#include "labels/forms/ufrmRepConsignmentNote.h"
#include "labels/forms/ufrmRepDespatchNote.h"
#include "labels/forms/ufrmRepOrderConfirmation.h"
#include "labels/forms/ufrmVoucherPrinting.h"
#include "labels/uDataStringList.h"
#include "labels/ufrmPrintSKULabels.h"
#include "orders/closing/ufrmCancelOrder.h"
#include "orders/closing/ufrmRollbackOrder.h"
#include "orders/enquiry/uOrderActions.h"
#include "orders/enquiry/uOrderGrids.h"
#include "orders/manual/ufrmManualAllocateOrder.h"
#include "orders/options/uOrderReports.h"
#include "orders/options/ufrmEditOrderVAS.h"
#include "orders/options/ufrmSubPacks.h"
#include "platform/db/pgquery.h"
#include "platform/db/dbdatasource.h"
#include "platform/grid/dbgrid.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace ordersscreen_detail {

// Class names under which these screens are looked up at run time, so they have to match the
// registered names exactly.
const QString kTraceReport = QStringLiteral("TfrmRepOrderTrace");
const QString kVASReport = QStringLiteral("TfrmRepOrderVAS");
const QString kImportQor = QStringLiteral("TfrmImportQorOrders");

using TColumns = TOrderGridColumns;

// The fields have to exist in the statement of TCOrdersEnquiry::Orders. For title-click sorting to
// work they must also be in OrderColumns.
const TColumns kOrderColumns{
    {"ORDERID", "ID"}, {"ORDERNO", "Order"}, {"ORDERTYPEDESC", "Type"}, {"MODE", "Block status"},
    {"PROMOORDERNO", "Promo order"}, {"KITSKU", "Kit SKU"}, {"ORDERSOURCE", "Source"}, {"CREATEDATE", "Created"},
    {"DUEDATE", "Due date"}, {"STARTDATE", "Start date"}, {"CONFIRMFROMDATE", "Confirm from"},
    {"SHIPFROMDATE", "Ship from"}, {"PRIORITY", "Priority"}, {"SEQUENCENO", "Sequence"},
    {"PROCESSAREA", "Process area"}, {"?VAS", "VAS"}, {"?SUBPACK", "SUB"}, {"?REQUIREWEIGHTANDDIMS", "DIMs"},
    {"SUBPACKVERSION", "SUBV"}, {"CHECKMETHODDESC", "Check method"}, {"SERVICELEVELCODE", "Service level"},
    {"COURIERNAME", "Courier"}, {"COURIERREF", "Courier Ref"}, {"XDP", "XDP"}, {"QTYORDERED", "Ordered"},
    {"DESPATCHDATE", "Despatch date"}, {"CREATEUSER", "Created by"}, {"DESTNO", "Dest no"},
    {"DESTNAME1", "Dest name 1"}, {"DESTNAME2", "Dest name 2"}, {"DESTREF", "DestRef"},
    {"DESTCONTACT", "Dest contact"}, {"DESTHUB", "Dest Hub"}, {"SALESORG", "Sales org"}, {"NOTE1", "Note"},
    {"NOTE2", "Note 2"}, {"LOCATIONNAME", "Location Name"}, {"STATUSDESC", "Status"}, {"CLOSEDATE", "Close date"},
    {"CLOSEUSERNAME", "Closed by"}, {"CLOSEREASON", "Close reason"}, {"EXPORTTRIGGER", "Export trigger"},
    {"EXPORTID", "Export ID"}, {"?INVOICEPRINTED", "Invoice printed"}, {"ATTACHMENTCOUNT", "Attachments"},
    {"REFERENCE1", "Reference 1"}, {"REFERENCE2", "Reference 2"}, {"REFERENCE3", "Reference 3"},
    {"WIPDATE", "Allocation Date"}, {"ALLOCATIONRESULT", "Allocation Result"},
    {"?AUTOCREATEPACKING", "Auto-create packing"}};

// Shared by the line grid and the totals grid, which is why Summary names its sums after the line
// columns.
const TColumns kStageColumns{
    {"QTYORDERED", "Ordered"}, {"QTYNW", "New"}, {"QTYAL", "Allocated"}, {"QTYPR", "Pick Ready"},
    {"QTYPI", "Picking"}, {"QTYPA", "Packing"}, {"QTYIN", "Under Investigation"}, {"QTYPD", "Packed"},
    {"QTYCK", "Checked"}, {"QTYDP", "Despatched"}, {"QTYCG", "Consolidating"}, {"QTYCD", "Consolidated"},
    {"QTYSL", "Sealed"}, {"QTYCN", "Confirmed"}, {"QTYSD", "Shipped"}, {"QTYCA", "Cancelled"},
    {"QTYCM", "Completed"}};

const TColumns kLineColumns{
    {"LINENO", "Line no"}, {"STYLENO", "Style"}, {"STYLEDESC", "Style description"}, {"COLOURDESC", "Colour"},
    {"SIZEDESC", "Size"}, {"SKUNO", "SKU"}, {"CUSTOMERDESC", "Customer"}, {"?ITEMATT1ENABLED", "x"},
    {"ITEMATT1", "ITEMATT1"}, {"?ITEMATT2ENABLED", "x"}, {"ITEMATT2", "ITEMATT2"},
    {"?ITEMATTVALUE1ENABLED", "x"}, {"ITEMATTVALUE1", "ITEMATTVALUE1"}, {"?ITEMATTVALUE2ENABLED", "x"},
    {"ITEMATTVALUE2", "ITEMATTVALUE2"}, {"?ITEMATTVALUE3ENABLED", "x"}, {"ITEMATTVALUE3", "ITEMATTVALUE3"},
    {"REF1", "Ref 1"}, {"REF2", "Ref 2"}, {"QTYRB", "Rollback QTY"}, {"CONTROLLERCODE", "Controller code"}};

// The columns are added afterwards through AddOrderGridColumns because the lists use its "?" mark
// for tick boxes.
TDataGrid MakeGrid(QWidget *owner, const char *query, const char *grid, const TColumns &columns)
{
    TDataGrid g = MakeDataGrid(owner, &dmMain->dbMain(), query, grid, {});
    AddOrderGridColumns(g.Grid, columns);
    return g;
}

int Current(TPgQuery *query, const char *field)
{
    // Zero stands for "no current record", both before the first search and after an empty one.
    // The handlers rely on this and treat an id of 0 as nothing selected.
    return query->Active() && !query->IsEmpty() ? query->FieldByName(field).AsInteger() : 0;
}

void ShowColumn(TDBGrid *grid, const char *field, bool visible)
{
    // A grid without the column is left as it is.
    if (TDBGridColumn *c = grid->FindColumn(QLatin1String(field)))
        c->SetVisible(visible);
}

} // namespace ordersscreen_detail

namespace osd = ordersscreen_detail;

TfrmOrders::TfrmOrders(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmOrders"));
    setWindowTitle(QStringLiteral("Orders"));
    // When the base form did not open, no controls, queries or menus are created.
    if (!Opened())
        return;

    FCriteria = new QGroupBox(this);
    FCriteria->setObjectName(QStringLiteral("pnlCriteria"));
    auto *grid = new QGridLayout(FCriteria);
    int column = 0;
    // Puts the caption in row 0 and its control beneath it in row 1, then moves one column right.
    // The five captioned fields take columns 0 to 4, the check boxes column 5 and the buttons
    // column 6.
    auto caption = [&](const QString &text, QWidget *control) {
        grid->addWidget(new QLabel(text, FCriteria), 0, column);
        grid->addWidget(control, 1, column++);
    };
    FOrderNo = new QLineEdit(FCriteria);
    FOrderNo->setObjectName(QStringLiteral("edtOrderNo"));
    MakeUpperCaseEdit(FOrderNo);
    caption(QStringLiteral("Order"), FOrderNo);
    auto combo = [&](const char *name, const QString &text) {
        auto *box = new TJHComboBox(FCriteria);
        box->setObjectName(QLatin1String(name));
        caption(text, box);
        return box;
    };
    FClients = combo("cmbClients", QStringLiteral("Client"));
    FType = combo("cmbType", QStringLiteral("Type"));
    FCreatedBox = combo("cmbCreated", QStringLiteral("Created"));
    FStatus = combo("cmbStatus", QStringLiteral("Status"));
    FExported = new QCheckBox(QStringLiteral("Exported orders only"), FCriteria);
    FExported->setObjectName(QStringLiteral("chkExportedOrdersOnly"));
    FBlocked = new QCheckBox(QStringLiteral("Blocked orders only"), FCriteria);
    FBlocked->setObjectName(QStringLiteral("chkBlockedOrdersOnly"));
    grid->addWidget(FExported, 0, column);
    grid->addWidget(FBlocked, 1, column++);
    FShow = new QPushButton(QStringLiteral("&Show"), FCriteria);
    FShow->setObjectName(QStringLiteral("btnShow"));
    FShow->setDefault(true);
    FShowAddress = new QPushButton(QStringLiteral("Show address"), FCriteria);
    FShowAddress->setObjectName(QStringLiteral("btnShowAddress"));
    grid->addWidget(FShow, 0, column);
    grid->addWidget(FShowAddress, 1, column);
    TCreatedRange::Fill(FCreatedBox);
    // Filter looks these texts up in a list of its own, so a change here has to be made there too.
    for (const char *status : {"[any]", "Open", "Open + WIP", "WIP Only", "Closed"})
        FStatus->AddItem(QString::fromLatin1(status), QString::fromLatin1(status));

    FHeaders = osd::MakeGrid(this, "dtOrderHeaders", "grdOrderHeaders", osd::kOrderColumns);
    // The order actions work on the current record, so a selection of several rows would have no
    // effect on them.
    FHeaders.Grid->SetMultiSelect(false);
    FLines = osd::MakeGrid(this, "dtOrderLines", "grdOrderLines", osd::kLineColumns + osd::kStageColumns);
    FLines.Grid->AddColumn(QStringLiteral("VASTEXT"), QStringLiteral("VAS instruction"), 120);
    FSummary = osd::MakeGrid(this, "dtOrderSummary", "grdOrderSummary",
                             osd::TColumns{{"LINES", "Lines"}} + osd::kStageColumns);
    FStock = osd::MakeGrid(this, "dtStock", "grdStock",
                           {{"BINNO", "Bin"}, {"HUNO", "HU"}, {"HUTYPEDESC", "HU type"}, {"UNITQTY", "Qty"},
                            {"STATUSDESC", "Status"}});
    FDetail = osd::MakeGrid(this, "dtLineDetail", "grdLineDetail",
                            {{"LINENO", "Line no"}, {"QTY", "Qty"}, {"SERIALNUMBERS", "Serial Numbers"}});
    // KITSKU is hidden only until ApplyColumnVisibility finds a kit type chosen.
    for (const char *hidden : {"KITSKU", "NOTE2", "LOCATIONNAME", "REFERENCE1", "REFERENCE2", "REFERENCE3"})
        osd::ShowColumn(FHeaders.Grid, hidden, false);
    // The actions run on a query of their own, so their statements do not replace the result sets
    // the grids are showing.
    FWrite = new TPgQuery(&dmMain->dbMain(), this);
    FWrite->setObjectName(QStringLiteral("qry1"));

    // Quantities of zero draw nothing in the line grid (the rollback quantity shows).
    FLines.Grid->OnDrawColumnCell = [](TDBGrid &grid, TPgQuery &dataSet, TGridDrawCell &cell) {
        // Runs first so that the row shading is applied before the text is judged.
        TfrmBase::DrawAlternateRowCell(grid, dataSet, cell);
        // A cell without a column gives an empty name, which fails the prefix test below and keeps
        // its text.
        const QString field = cell.Column ? cell.Column->FieldName().toUpper() : QString();
        // The prefix covers QTYORDERED and the stage columns alike. The whole trimmed text is
        // compared, so "0" disappears while "10" stays.
        if (field.startsWith(QLatin1String("QTY")) && field != QLatin1String("QTYRB")
            && (cell.Text.trimmed().isEmpty() || cell.Text.trimmed() == QLatin1String("0")))
            cell.Text.clear();
    };

    FAddressPanel = new QWidget(this);
    FAddressPanel->setObjectName(QStringLiteral("pnlAddress"));
    auto *addressLayout = new QVBoxLayout(FAddressPanel);
    addressLayout->setContentsMargins(0, 0, 0, 0);
    FAddress = new QPlainTextEdit(FAddressPanel);
    FAddress->setObjectName(QStringLiteral("mmAddress"));
    FAddress->setReadOnly(true);
    addressLayout->addWidget(FAddress);
    // While the panel is hidden, ShowOrderLines does not fill it; opening it loads the address of
    // the current order.
    FAddressPanel->setVisible(false);

    auto *top = new QSplitter(Qt::Horizontal, this);
    top->addWidget(FHeaders.Grid);
    top->addWidget(FAddressPanel);
    auto *lower = new QSplitter(Qt::Horizontal, this);
    lower->addWidget(FStock.Grid);
    lower->addWidget(FDetail.Grid);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FCriteria);
    layout->addWidget(top, 3);
    layout->addWidget(FLines.Grid, 2);
    layout->addWidget(FSummary.Grid, 0);
    layout->addWidget(lower, 1);
    FSummary.Grid->setMaximumHeight(60);

    // Has to come before FormShow, which sets the state of the menu items.
    BuildPopups();

    connect(FCreatedBox, &TJHComboBox::changed, this, [this] { ShowErrorsOf([this] { cmbCreatedChange(); }); });
    // A change of status applies the created range again as well, through the same handler.
    connect(FStatus, &TJHComboBox::changed, this, [this] { ShowErrorsOf([this] { cmbCreatedChange(); }); });
    connect(FShow, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { ShowOrders(); }); });
    connect(FOrderNo, &QLineEdit::returnPressed, this, [this] { ShowErrorsOf([this] { ShowOrders(); }); });
    connect(FShowAddress, &QPushButton::clicked, this, [this] { btnShowAddressClick(); });
    // Both signals are needed for the grids below to follow: one for a move to another row, the
    // other for a change of the data itself.
    connect(FHeaders.Source, &TDataSource::RecordChanged, this, [this] { ShowErrorsOf([this] { ShowOrderLines(); }); });
    connect(FHeaders.Source, &TDataSource::DataChanged, this, [this] { ShowErrorsOf([this] { ShowOrderLines(); }); });
    connect(FLines.Source, &TDataSource::RecordChanged, this, [this] { ShowErrorsOf([this] { ShowLineStock(); }); });
    connect(FLines.Source, &TDataSource::DataChanged, this, [this] { ShowErrorsOf([this] { ShowLineStock(); }); });
    // Sorting is done by the database, so a click on a title reads the list again with the new
    // order. RefreshOrderList is used here, which does not go through ConfirmLongSearch.
    connect(FHeaders.Grid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { RefreshOrderList(); }); });
    connect(FLines.Grid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { ShowOrderLines(); }); });
}

TfrmOrders::~TfrmOrders() = default;

void TfrmOrders::BuildPopups()
{
    FHeaderPopup = MakeGridPopup(FHeaders.Grid, "ppOrderHeader", this);
    // The function is captured by value because the parameter is gone by the time the user picks
    // the item. ShowErrorsOf around it lets the handlers below simply throw when an action is
    // refused.
    auto item = [this](QMenu *menu, const char *name, const QString &text, const std::function<void()> &run) {
        QAction *a = AddMenuItem(menu, name, text);
        connect(a, &QAction::triggered, this, [run] { ShowErrorsOf(run); });
        return a;
    };
    QMenu *h = FHeaderPopup;
    item(h, "mnuCancelOrder", QStringLiteral("Cancel order"), [this] { mnuCancelOrderClick(); })
        ->setToolTip(QStringLiteral("Cancel the complete order"));
    item(h, "mnuCloseOrderFullPick", QStringLiteral("Close order with full pick"), [this] { CloseOrderFullPick(); })
        ->setToolTip(QStringLiteral("Close the order, but send a full pick result back to the host system"));
    item(h, "mnuEditOrderVAS", QStringLiteral("Edit VAS"), [this] { mnuEditOrderVASClick(); });
    item(h, "mnuRollbackOrder", QStringLiteral("Rollback order"), [this] { mnuRollbackOrderClick(); });
    item(h, "mnuToggleBlock", QStringLiteral("Block order"), [this] { mnuToggleBlockClick(); });
    h->addSeparator();
    item(h, "mnuManualAllocate", QStringLiteral("Manual allocate"), [this] { mnuManualAllocateClick(); });
    h->addSeparator();
    item(h, "mnuReportOrderTrace", QStringLiteral("Report -> Order trace"),
         [this] { mnuReportClick(osd::kTraceReport); });
    item(h, "mnuReportOrderVAS", QStringLiteral("Report -> Order VAS"), [this] { mnuReportClick(osd::kVASReport); });
    h->addSeparator();
    item(h, "mnuPrintDespatchNote", QStringLiteral("Print despatch note"),
         [this] { mnuPrintDocumentClick("TfrmRepDespatchNote"); });
    item(h, "mnuPrintConsignmentNote", QStringLiteral("Print consignment note"),
         [this] { mnuPrintDocumentClick("TfrmRepConsignmentNote"); });
    item(h, "mnuRepOrderConfirmation", QStringLiteral("Print order confirmation"),
         [this] { mnuPrintDocumentClick("TfrmRepOrderConfirmation"); });
    h->addSeparator();
    item(h, "mnuViewDataHistory", QStringLiteral("View data history"), [this] { mnuViewDataHistoryClick(); });
    item(h, "mnuViewSubPacks", QStringLiteral("View sub pack instructions"), [this] { mnuViewSubPacksClick(); });
    h->addSeparator();
    item(h, "mnuImportQorOrders", QStringLiteral("Import Qor orders"), [this] { mnuImportQorOrdersClick(); });

    FLinePopup = MakeGridPopup(FLines.Grid, "ppOrderLine", this);
    // The totals grid opens the same menu as the line grid. The items still act on the current
    // line, since the totals row has no line of its own.
    FSummary.Grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FSummary.Grid, &QWidget::customContextMenuRequested, FLinePopup,
            [this](const QPoint &at) { FLinePopup->popup(FSummary.Grid->viewport()->mapToGlobal(at)); });
    QMenu *l = FLinePopup;
    item(l, "mnuEditReference", QStringLiteral("Edit reference"), [this] { mnuEditReferenceClick(); });
    item(l, "mnuRemoveInvestigation", QStringLiteral("Release from investigation"),
         [this] { mnuRemoveInvestigationClick(); });
    l->addSeparator();
    item(l, "mnuCompleteLine", QStringLiteral("Complete order line"), [this] { mnuCompleteLineClick(); });
    item(l, "mnuUnCompleteLine", QStringLiteral("Un-complete order line"), [this] { mnuUnCompleteLineClick(); });
    item(l, "mnuUnCancelLine", QStringLiteral("Un-cancel order line"), [this] { mnuUnCancelLineClick(); });
    item(l, "mnuCompleteAllLines", QStringLiteral("Complete all outstanding lines"),
         [this] { mnuCompleteAllLinesClick(); });
    l->addSeparator();
    item(l, "mnuPrintSKULabels", QStringLiteral("Print order SKU labels"), [this] { mnuPrintSKULabelsClick(); });
    item(l, "mnuPrintVoucherTemplate", QStringLiteral("Print voucher"), [this] { mnuPrintVoucherTemplateClick(); });

    // The state is worked out at the moment of opening, so it reflects the row that is current
    // then.
    connect(FHeaderPopup, &QMenu::aboutToShow, this, [this] { ppOrderHeaderPopup(); });
    connect(FLinePopup, &QMenu::aboutToShow, this, [this] { ppOrderLinePopup(); });
}

QAction *TfrmOrders::Item(const char *name) const
{
    // Gives null for an unknown name. The popup handlers use the result without a test, so each
    // name they pass has to be one set in BuildPopups.
    for (QMenu *menu : {FHeaderPopup, FLinePopup})
        for (QAction *a : menu->actions())
            if (a->objectName() == QLatin1String(name))
                return a;
    return nullptr;
}

void TfrmOrders::FormShow()
{
    TfrmBase::FormShow();
    gCore->FillUserClients(FClients, true);
    gCore->FillOrderTypes(FType, true);
    FCreatedBox->setCurrentIndex(0);
    FStatus->setCurrentIndex(FStatus->findText(QStringLiteral("Open")));
    // Called directly so that FCreated holds a range before the first search, even if setting the
    // index above changed nothing.
    cmbCreatedChange();
    ApplyColumnVisibility();
    // These settings come after the base class has run, so they are the ones in effect when the
    // screen appears.
    osd::ShowColumn(FHeaders.Grid, "WIPDATE", false);
    osd::ShowColumn(FHeaders.Grid, "ALLOCATIONRESULT", false);
    osd::ShowColumn(FHeaders.Grid, "REQUIREWEIGHTANDDIMS", true);
    osd::ShowColumn(FLines.Grid, "QTYRB", true);
    osd::ShowColumn(FDetail.Grid, "SERIALNUMBERS", false);
    // Qt creates actions enabled; running both handlers now puts the items into the state for a
    // screen without orders.
    ppOrderHeaderPopup();
    ppOrderLinePopup();
}

void TfrmOrders::cmbCreatedChange()
{
    // FCreated keeps the two dates, and Filter reads them from there rather than from the combo
    // box.
    FCreated.Apply(FCreatedBox);
}

void TfrmOrders::ApplyColumnVisibility()
{
    // Depends on the text of the chosen type, in any letter case. With "[all]" chosen the column
    // stays hidden, even if kit orders are in the result.
    osd::ShowColumn(FHeaders.Grid, "KITSKU", FType->currentText().toUpper().contains(QLatin1String("KIT")));
}

TOrdersFilter TfrmOrders::Filter() const
{
    TOrdersFilter f;
    f.OrderNo = FOrderNo->text();
    // Zero tells TCOrdersEnquiry to fall back to the user's own clients, which are filled in
    // below.
    f.ClientID = FClients->currentIndex() < 0 || FClients->currentText() == QLatin1String("[all]")
                     ? 0
                     : gCore->GetSelectedClientID(FClients);
    // Parts that are not whole numbers are skipped without an error: "3, 7,,x" gives 3 and 7.
    for (const QString &id : gCore->User().FClientIDs.split(u',', Qt::SkipEmptyParts))
        if (bool ok = false; id.trimmed().toInt(&ok), ok)
            f.UserClientIDs.append(id.trimmed().toInt());
    f.OrderTypeID = FType->currentIndex() < 0 || FType->currentText() == QLatin1String("[all]") ? 0
                                                                                              : FType->ActualInt();
    f.From = FCreated.From;
    f.To = FCreated.To;
    static const QStringList statuses{"[any]", "Open", "Open + WIP", "WIP Only", "Closed"};
    // The position in the list is the enum value, so both have to keep the same order: "WIP Only"
    // is at 3, which is stWIP. A text not found gives -1, raised to 0, which is stAny.
    f.Status = TOrdersFilter::TStatus(std::max<qsizetype>(0, statuses.indexOf(FStatus->currentText())));
    f.ExportedOnly = FExported->isChecked();
    f.BlockedOnly = FBlocked->isChecked();
    // The sort travels with the criteria, which is how a click on a column title reaches the
    // statement.
    f.Sort = FHeaders.Grid->SortFields();
    return f;
}

void TfrmOrders::ShowOrders()
{
    // A refused search leaves the present list as it is.
    if (!gCore->ConfirmLongSearch(FCriteria, 2))
        return;
    RefreshOrderList();
}

void TfrmOrders::RefreshOrderList()
{
    // The kit column follows the type used for this search, so it is set on reading and not when
    // the combo box changes.
    ApplyColumnVisibility();
    // Built before the query is closed, so an error while reading the criteria leaves the old list
    // on screen.
    const TOrdersStatement s = TCOrdersEnquiry::Orders(Filter());
    dmMain->UpdateActivity(QStringLiteral("Order enquiry"));
    // The position has to be saved while the old rows are still open and can be restored only once
    // the new ones are. This lets the user stay on the same order after an action.
    SaveRecordPosition(*FHeaders.Query, 1);
    FHeaders.Query->Close();
    RunSQL(*FHeaders.Query, s.SQL, s.Params);
    RestoreRecordPosition(*FHeaders.Query, 1);
    // With no orders found the lower grids are emptied, otherwise they would keep showing the
    // previous order.
    if (FHeaders.Query->IsEmpty())
        for (TPgQuery *q : {FLines.Query, FSummary.Query, FStock.Query, FDetail.Query})
            q->Close();
    // Called directly so that lines and totals belong to the record that is current after the
    // restore.
    ShowOrderLines();
}

bool TfrmOrders::HasOrder() const
{
    // A query that has not been run yet is not active and counts as having no order.
    return FHeaders.Query->Active() && !FHeaders.Query->IsEmpty();
}

bool TfrmOrders::HasLine() const
{
    return FLines.Query->Active() && !FLines.Query->IsEmpty();
}

int TfrmOrders::OrderField(const char *name) const
{
    // Returns 0 without a current order, so a comparison with a status or mode also comes out
    // false then.
    return osd::Current(FHeaders.Query, name);
}

int TfrmOrders::LineField(const char *name) const
{
    return osd::Current(FLines.Query, name);
}

void TfrmOrders::ShowOrderLines()
{
    // Also reached through the data signals when the header query closes, hence the test before
    // any field is read.
    if (!HasOrder()) {
        for (TPgQuery *q : {FLines.Query, FSummary.Query, FStock.Query, FDetail.Query})
            q->Close();
        return;
    }
    // Keeps an open address panel in step with the order while the user moves through the list.
    if (FAddressPanel->isVisible())
        ShowAddress();
    const int orderID = OrderField("ORDERID");
    // The sort of the line grid is read each time, so it stays in force when another order is
    // chosen.
    const TOrdersStatement lines = TCOrdersEnquiry::Lines(orderID, FLines.Grid->SortFields());
    RefreshQuery(*FLines.Query, lines.SQL, lines.Params, 2);
    const TOrdersStatement summary = TCOrdersEnquiry::Summary(orderID);
    FSummary.Query->Close();
    RunSQL(*FSummary.Query, summary.SQL, summary.Params);
    // Comes last because it takes the line number from the line query just loaded.
    ShowLineStock();
}

void TfrmOrders::ShowLineStock()
{
    // Closed before the test, so an order without lines shows empty grids and not the stock of the
    // last line.
    FStock.Query->Close();
    FDetail.Query->Close();
    const int lineID = LineField("ORDERLINEID");
    if (lineID == 0)
        return;
    const TOrdersStatement stock = TCOrdersEnquiry::Stock(lineID);
    RunSQL(*FStock.Query, stock.SQL, stock.Params);
    const TOrdersStatement detail = TCOrdersEnquiry::LineDetail(lineID);
    RunSQL(*FDetail.Query, detail.SQL, detail.Params);
}

void TfrmOrders::btnShowAddressClick()
{
    if (FAddressPanel->isVisible()) {
        FAddressPanel->setVisible(false);
        FShowAddress->setText(QStringLiteral("Show address"));
        return;
    }
    // Made visible first; from then on ShowOrderLines keeps the text up to date.
    FAddressPanel->setVisible(true);
    FShowAddress->setText(QStringLiteral("Hide address"));
    ShowAddress();
}

void TfrmOrders::ShowAddress()
{
    // Blank fields stay as empty lines, so each part keeps its row: without a second address line,
    // the city is still on the third row. With no order the list is empty and the box is cleared.
    QStringList lines;
    if (HasOrder())
        for (const char *field : {"DESTADDRESS1", "DESTADDRESS2", "DESTCITY", "DESTTOWNCODE", "DESTPOSTALCODE",
                                  "DESTCOUNTRYCODE"})
            lines.append(FHeaders.Query->FieldByName(field).AsString().trimmed());
    FAddress->setPlainText(lines.join(u'\n'));
}

void TfrmOrders::ppOrderHeaderPopup()
{
    const bool order = HasOrder();
    // False when there is no order, so the items that need an open one test "order" as well.
    const bool closed = OrderField("STATUSID") == TCOrderActions::kClosed;
    // The conditions combine the current row with the user's rights. Cancelling a closed order
    // needs FULLORDERROLLBACK in addition to CancelOrder. The rollback item depends on the right
    // alone, so its handler has to cope with no order being selected. The import item depends only
    // on whether its screen is registered.
    auto set = [this](const char *name, bool enabled) { Item(name)->setEnabled(enabled); };
    set("mnuCancelOrder", order && gCore->HasAction(QStringLiteral("CancelOrder"))
                              && (!closed || gCore->HasAction(QStringLiteral("FULLORDERROLLBACK"))));
    set("mnuCloseOrderFullPick", order && !closed && gCore->HasAction(QStringLiteral("CloseOrderFullPick")));
    set("mnuEditOrderVAS", order && gCore->HasAction(QStringLiteral("EditVAS")));
    set("mnuRollbackOrder", gCore->HasAction(QStringLiteral("RollbackAllocation")));
    const bool toggle = order && !closed && gCore->HasAction(QStringLiteral("CancelOrder"));
    set("mnuToggleBlock", toggle);
    // The text is more than a label: mnuToggleBlockClick reads it to decide between blocking and
    // removing the block. Another wording without "Remove" would turn every click into a block.
    Item("mnuToggleBlock")
        ->setText(toggle && OrderField("MODEID") == TCOrderActions::kBlocked ? QStringLiteral("Remove block")
                                                                             : QStringLiteral("Block order"));
    set("mnuManualAllocate", order && gCore->HasAction(QStringLiteral("mnuManualAllocateOrder")));
    set("mnuReportOrderTrace", order && gCore->HasAction(QStringLiteral("mnuRepOrderTrace"))
                                   && OrderReportAvailable(osd::kTraceReport));
    set("mnuReportOrderVAS", order && gCore->HasAction(QStringLiteral("mnuRepOrderVAS"))
                                 && OrderReportAvailable(osd::kVASReport));
    set("mnuPrintDespatchNote", order && gCore->HasAction(QStringLiteral("mnuRepDespatchNote")));
    set("mnuPrintConsignmentNote", order && gCore->HasAction(QStringLiteral("mnuRepConsignmentNote")));
    set("mnuRepOrderConfirmation", order && gCore->HasAction(QStringLiteral("mnuRepOrderConfirmation")));
    set("mnuViewDataHistory", order);
    set("mnuViewSubPacks", order);
    set("mnuImportQorOrders", gScreenRegistry().isRegistered(osd::kImportQor));
}

void TfrmOrders::ppOrderLinePopup()
{
    const bool line = HasLine();
    // Closed is a property of the order, so it comes from the header row while the quantities
    // below come from the line.
    const bool closed = OrderField("STATUSID") == TCOrderActions::kClosed;
    auto set = [this](const char *name, bool enabled) { Item(name)->setEnabled(enabled); };
    set("mnuEditReference", line && gCore->HasAction(QStringLiteral("EditOrderLineReference")));
    set("mnuRemoveInvestigation", line && LineField("QTYIN") > 0
                                      && gCore->HasAction(QStringLiteral("ReleaseFromInvestigation")));
    // New units on the current line, together with the right, enable both completing items.
    const bool complete = line && LineField("QTYNW") > 0 && gCore->HasAction(QStringLiteral("CompleteOrderLine"));
    set("mnuCompleteLine", complete);
    set("mnuCompleteAllLines", complete);
    set("mnuUnCompleteLine",
        line && LineField("QTYCM") > 0 && !closed && gCore->HasAction(QStringLiteral("CompleteOrderLine")));
    set("mnuUnCancelLine", line && LineField("QTYCA") > 0 && !closed && gCore->HasAction(QStringLiteral("CancelOrder")));
    set("mnuPrintSKULabels", line);
    set("mnuPrintVoucherTemplate", line && gCore->HasAction(QStringLiteral("PrintVouchers")));
}

// --- order items -----------------------------------------------------------------------------

void TfrmOrders::mnuCancelOrderClick()
{
    TfrmCancelOrder dialog(this);
    // The dialog works by id, which has to be set before it is shown.
    dialog.OrderID = OrderField("ORDERID");
    if (dialog.Opened() && dialog.ShowModal() == mrOk)
        ShowOrders();
}

void TfrmOrders::CloseOrderFullPick()
{
    const int orderID = OrderField("ORDERID");
    if (orderID == 0)
        return;
    // Read before the list is loaded again; the trimmed number is used in the refusal text.
    const QString orderNo = FHeaders.Query->FieldByName("ORDERNO").AsString().trimmed();
    TCOrderActions actions(*gCore, *FWrite);
    // Asked first to spare the user a question that could only end in a refusal. This check holds
    // no lock, so CloseFullPick repeats it inside its transaction.
    if (const QString refusal = actions.FullPickRefusal(orderID); !refusal.isEmpty()) {
        ShowInformation(QStringLiteral("Cannot close order ") + orderNo + QStringLiteral("\r\n\r\n") + refusal);
        return;
    }
    if (!Confirm(QStringLiteral("Closing this order with the full-pick option will close the order for any further "
                                "processing and send a despatch notification file to the host system as if the order "
                                "was packed and despatched in full.\r\n\r\nAre you sure you want to close this order?")))
        return;
    // A refusal at this point is thrown and shown by the menu wrapper; the success message and the
    // reload are then skipped.
    actions.CloseFullPick(orderID);
    ShowInformation(QStringLiteral("Order cancelled successfully"));
    ShowOrders();
}

void TfrmOrders::mnuEditOrderVASClick()
{
    {
        // The inner block ends the dialog's life before the list is read again.
        TfrmEditOrderVAS dialog(this);
        dialog.OrderID = OrderField("ORDERID");
        dialog.SetOrderNo(FHeaders.Query->FieldByName("ORDERNO").AsString());
        if (dialog.Opened())
            dialog.ShowModal();
    }
    // Done whatever the dialog returned, so an edit is picked up without relying on its result.
    RefreshOrderList();
}

void TfrmOrders::mnuRollbackOrderClick()
{
    // Needed because this item can be enabled with an empty list.
    if (!HasOrder()) {
        ShowInformation(QStringLiteral("Select an order first"));
        return;
    }
    QString orderNo = FHeaders.Query->FieldByName("ORDERNO").AsString().trimmed();
    if (InputText(orderNo, QStringLiteral("Rollback"), QStringLiteral("Order to rollback"), orderNo) != mrOk)
        return;
    if (!Confirm(QStringLiteral("Rollback all allocated stock for order '") + orderNo.trimmed() + QStringLiteral("'?")))
        return;
    TfrmRollbackOrder dialog(this);
    dialog.OrderID = OrderField("ORDERID");
    if (dialog.Opened() && dialog.ShowModal() == mrOk)
        RefreshOrderList();
}

void TfrmOrders::mnuToggleBlockClick()
{
    const int orderID = OrderField("ORDERID");
    if (orderID == 0)
        return;
    TCOrderActions actions(*gCore, *FWrite);
    // Follows the text the user saw when choosing the item, which was set as the menu opened. The
    // action checks the stored status itself, so a row that has gone stale is caught there.
    const bool remove = Item("mnuToggleBlock")->text().contains(QLatin1String("Remove"));
    // Only removal asks, since it also moves stock; a block sets nothing but the mode.
    if (remove && !Confirm(QStringLiteral("If there is 'Under Investigation' stock linked to this order, the stock will "
                                          "be reverted back to their previous statuses.\r\nContinue?")))
        return;
    try {
        if (remove)
            actions.RemoveBlock(orderID);
        else
            actions.Block(orderID);
    } catch (...) {
        // A failure often means that the row shown is out of date, so the list is read again. The
        // rethrow then lets the wrapper show the message.
        RefreshOrderList();
        throw;
    }
    RefreshOrderList();
}

void TfrmOrders::mnuManualAllocateClick()
{
    // Parented to this screen's owner and not to the screen itself, so it does not go away when
    // the orders screen is closed.
    auto *screen = new TfrmManualAllocateOrder(Owner());
    if (!screen->Opened()) {
        // A screen that failed to open is never shown or closed, so delete-on-close would not free
        // it.
        delete screen;
        return;
    }
    screen->setAttribute(Qt::WA_DeleteOnClose);
    // The order number has to be in the box before ShowOrder, which is called last to load it.
    screen->edtOrder()->setText(FHeaders.Query->FieldByName("ORDERNO").AsString().trimmed());
    screen->show();
    screen->ShowOrder();
}

void TfrmOrders::mnuReportClick(const QString &className)
{
    // One handler serves both reports; the class name passed by the menu item decides which one
    // opens.
    OpenOrderReport(className, this, FHeaders.Query->FieldByName("ORDERNO").AsString());
}

void TfrmOrders::mnuPrintDocumentClick(const char *className)
{
    const QString orderNo = FHeaders.Query->FieldByName("ORDERNO").AsString().trimmed();
    const QString name = QLatin1String(className);
    // Qt would free the dialog only together with this screen, its parent. The unique_ptr frees it
    // as soon as it closes, so repeated printing does not pile up dialogs.
    std::unique_ptr<QDialog> dialog;
    if (name == QLatin1String("TfrmRepDespatchNote")) {
        auto *d = new TfrmRepDespatchNote(this);
        d->SetInitialOrderNo(orderNo);
        d->SetShowErrors(true);
        dialog.reset(d);
    } else if (name == QLatin1String("TfrmRepConsignmentNote")) {
        auto *d = new TfrmRepConsignmentNote(this);
        d->SetInitialOrderNo(orderNo);
        d->SetShowErrors(true);
        dialog.reset(d);
    } else {
        auto *d = new TfrmRepOrderConfirmation(this);
        d->SetInitialOrderNo(orderNo);
        dialog.reset(d);
    }
    dialog->exec();
}

void TfrmOrders::mnuViewDataHistoryClick()
{
    // The table and key names tell the history which record to show; the id comes from the current
    // order.
    TfrmDataHistory dialog(this, QStringLiteral("OrderHeader"), QStringLiteral("ORDERID"), OrderField("ORDERID"));
    dialog.exec();
}

void TfrmOrders::mnuViewSubPacksClick()
{
    bool changed = false;
    {
        TfrmSubPacks dialog(this);
        dialog.OrderID = OrderField("ORDERID");
        dialog.OrderStatusID = OrderField("STATUSID");
        if (dialog.Opened()) {
            dialog.ShowModal();
            // Read while the dialog still exists and carried out of the block, so that the list is
            // loaded after the dialog is gone.
            changed = dialog.Activated();
        }
    }
    if (changed)
        RefreshOrderList();
}

void TfrmOrders::mnuImportQorOrdersClick()
{
    // Created by name, so this code needs no header of the import screen. An unregistered name
    // gives null and the click does nothing.
    QWidget *screen = gScreenRegistry().create(osd::kImportQor, this);
    if (!screen)
        return;
    bool ok = false;
    // The registry returns a plain QWidget, so the type decides how it is run and what counts as
    // success. A screen of neither kind is not shown and leaves ok false.
    if (auto *modal = qobject_cast<TModalForm *>(screen))
        ok = modal->ShowModal() == mrOk;
    else if (auto *dialog = qobject_cast<QDialog *>(screen))
        ok = dialog->exec() == QDialog::Accepted;
    // The result has been taken by now, and the reload below does not need the screen.
    delete screen;
    if (ok)
        RefreshOrderList();
}

// --- line items ------------------------------------------------------------------------------

void TfrmOrders::RunLineAction(const QString &question, const std::function<void()> &action)
{
    // Shared by the line actions that ask first. Without a current line no question appears.
    if (!HasLine() || !Confirm(question))
        return;
    try {
        action();
    } catch (...) {
        // Refused on what the row no longer shows: the list is read again under the message.
        RefreshOrderList();
        // Passed on after the reload so that the wrapper in BuildPopups can show why the action
        // was refused.
        throw;
    }
    // Success goes through ShowOrders, and so through its search confirmation, while the failure
    // path above reloads directly.
    ShowOrders();
}

void TfrmOrders::mnuCompleteLineClick()
{
    RunLineAction(QStringLiteral("Are you sure you want to COMPLETE this order line?"), [this] {
        // The ids are read when the action runs, after the question was answered, and come from
        // the current rows. The order closes itself here when this was its last outstanding line.
        TCOrderActions(*gCore, *FWrite).CompleteLines(OrderField("ORDERID"), LineField("ORDERLINEID"));
    });
}

void TfrmOrders::mnuCompleteAllLinesClick()
{
    RunLineAction(QStringLiteral("Are you sure you want to complete all oustanding order lines?"),
                  [this] { TCOrderActions(*gCore, *FWrite).CompleteLines(OrderField("ORDERID"), 0); });
}

void TfrmOrders::mnuUnCompleteLineClick()
{
    RunLineAction(QStringLiteral("Are you sure you want to UNCOMPLETE this order line?"),
                  [this] { TCOrderActions(*gCore, *FWrite).UnCompleteLine(LineField("ORDERLINEID")); });
}

void TfrmOrders::mnuUnCancelLineClick()
{
    RunLineAction(QStringLiteral("Are you sure you want to UN-CANCEL this order line?"),
                  [this] { TCOrderActions(*gCore, *FWrite).UnCancelLine(LineField("ORDERLINEID")); });
}

void TfrmOrders::mnuRemoveInvestigationClick()
{
    const int lineID = LineField("ORDERLINEID");
    if (lineID == 0)
        return;
    // The menu item is enabled by the QTYIN counter, while the action looks for HU lines under
    // investigation. False means it found none and changed nothing.
    if (!TCOrderActions(*gCore, *FWrite).ReleaseFromInvestigation(lineID)) {
        ShowInformation(QStringLiteral("Could not locate stock linked to this order line."));
        return;
    }
    // The whole list is read again because the release can also clear the mode shown in the order
    // row.
    RefreshOrderList();
}

void TfrmOrders::mnuEditReferenceClick()
{
    const int lineID = LineField("ORDERLINEID");
    if (lineID == 0)
        return;
    // Serves as the starting text and receives the answer, so a cancelled dialog leaves the stored
    // reference alone.
    QString text = FLines.Query->FieldByName("REF1").AsString();
    if (InputQuery(text, QStringLiteral("Edit reference"), QStringLiteral("New reference"), text) != mrOk)
        return;
    TCOrderActions(*gCore, *FWrite).EditReference(lineID, text);
    // Only the line has changed, so the order list is not read again.
    ShowOrderLines();
}

void TfrmOrders::mnuPrintSKULabelsClick()
{
    if (!HasLine())
        return;
    // Values the labels take from the order and not from the line. The list is passed by pointer
    // and has to live until ShowSKULabels returns.
    TCDataStringList extra;
    extra.Add(QStringLiteral("[ordertypedesc]"), FHeaders.Query->FieldByName("ORDERTYPEDESC").AsString().trimmed());
    extra.Add(QStringLiteral("[destno]"), FHeaders.Query->FieldByName("DESTNO").AsString().trimmed());
    extra.Add(QStringLiteral("[salesorg]"), FHeaders.Query->FieldByName("SALESORG").AsString().trimmed());
    TfrmPrintSKULabels dialog(this);
    dialog.LabelType = QStringLiteral("SKU ORDER");
    dialog.lblGridCaption()->setText(QStringLiteral("Print order SKU labels for: "));
    // Receives the line query itself and not one line number, so the dialog works from the rows in
    // the line grid.
    dialog.ShowSKULabels(FLines.Query, &extra);
}

void TfrmOrders::mnuPrintVoucherTemplateClick()
{
    if (!HasLine())
        return;
    TfrmVoucherPrinting dialog(this);
    // The voucher data sits in general fields of the line: REF1 holds the value, ITEMATT1 the code
    // and REF2 the expiry. Editing the reference of a line therefore changes the value offered
    // here.
    dialog.SetVoucherValue(FLines.Query->FieldByName("REF1").AsString());
    dialog.SetVoucherCode(FLines.Query->FieldByName("ITEMATT1").AsString());
    dialog.SetVoucherExpiry(FLines.Query->FieldByName("REF2").AsString());
    dialog.ShowModal();
}
