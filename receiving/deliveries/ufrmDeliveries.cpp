/*
 * Shows deliveries as a chain of dependent grids: the filter fills the list, the current delivery
 * fills the intake summary, and the current summary row fills whichever detail page is open.
 * Scrolling a grid reloads the levels below it, and FLoading silences those scroll events while a
 * query is refilled. Menu items are enabled from the delivery's status, the user's rights and the
 * registered hooks. Their work runs either here, through the shared work query, or in a hook from
 * DeliveryActionHooks. A write that succeeds, or a hook that returns true, reloads the whole
 * chain.
 */
#include "receiving/deliveries/ufrmDeliveries.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/shell/udmMain.h"
#include "core/shell/uMainMenu.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"
#include "labels/uLabels.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"
#include "receiving/deliveries/uDeliveries.h"
#include "receiving/deliveries/ufrmIntakeProductMeasures.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

// The map is a function-local static, built on first use, so a hook can be registered during
// another source file's static initialisation whatever the order. HasHook and RunHook look a name
// up at the moment of use, so a hook registered after the screen was built is found too.
QMap<QString, TDeliveryActionHook> &DeliveryActionHooks()
{
    static QMap<QString, TDeliveryActionHook> hooks;
    return hooks;
}

namespace {

// Shown after Write has reloaded the list, which is what makes its last sentence true.
const QString StartedMeanwhile =
    QStringLiteral("This delivery is no longer new: another user has started, accepted or cancelled it. "
                   "The list has been reloaded.");

// Name ties an entry to the click handler, HookOfItem and UpdateMenus, so a rename has to be made
// in all of them.
struct TMenuSpec
{
    const char *Name;
    const char *Caption;
};

// The order here is the order in the popup. A new entry needs a branch in the constructor's click
// handler or a line in HookOfItem, and also a line in UpdateMenus, which otherwise never changes
// its enabled state.
const TMenuSpec DeliveryMenu[] = {
    {"miStartDelivery", "Start delivery"},
    {"miEnableOnlineReceiving", "Enable online receiving"},
    {"miAutoReceiveASN", "Auto-receive ASN delivery"},
    {"miHoldForQC", "Hold for QC"},
    {"miEditDelivery", "Edit delivery"},
    {"miDeliveryOffloads", "Delivery offloads"},
    {"miProcessByPallet", "Process delivery by pallet"},
    {"miProcessByItem", "Process delivery by item"},
    {"miAcceptDelivery", "Accept delivery"},
    {"miCancelDelivery", "Cancel delivery"},
    {"miPrintDeliveryInvoice", "Print delivery invoice"},
    {"miPrintPalletLabel", "Print pallet label"},
    {"miPrintPalletHULabels", "Print HU labels for pallet"},
};

// Menu items whose work is a hook, by the hook's name.
const QMap<QString, QString> &HookOfItem()
{
    // The last two belong to the stock popup and are listed for HasHook; their click handlers pass
    // the hook name directly, so both places must use the same name.
    static const QMap<QString, QString> hooks{
        {QStringLiteral("miAutoReceiveASN"), QStringLiteral("AutoReceiveASNDelivery")},
        {QStringLiteral("miEditDelivery"), QStringLiteral("EditDelivery")},
        {QStringLiteral("miDeliveryOffloads"), QStringLiteral("DeliveryOffloads")},
        {QStringLiteral("miProcessByPallet"), QStringLiteral("ProcessDeliveryByPallet")},
        {QStringLiteral("miProcessByItem"), QStringLiteral("ProcessDeliveryByItem")},
        {QStringLiteral("miAcceptDelivery"), QStringLiteral("AcceptDelivery")},
        {QStringLiteral("miPrintDeliveryInvoice"), QStringLiteral("PrintDeliveryInvoice")},
        {QStringLiteral("miDeliveryCorrection"), QStringLiteral("DeliveryCorrection")},
        {QStringLiteral("miRejectStock"), QStringLiteral("RejectStock")},
    };
    return hooks;
}

// An item without an entry gives an empty name, and a name without a registered hook gives an
// empty hook. Both end in false, which keeps the item disabled in UpdateMenus.
bool HasHook(const QString &item)
{
    const QString name = HookOfItem().value(item);
    return !name.isEmpty() && DeliveryActionHooks().value(name) != nullptr;
}

// A grid of the screen with its own query, every column 80 wide.
TDataGrid DeliveryGrid(QWidget *owner, const char *queryName, const char *gridName,
                       std::initializer_list<std::pair<const char *, const char *>> columns)
{
    QList<TGridColumnSpec> specs;
    for (const auto &[field, title] : columns)
        specs.append({QLatin1String(field), QLatin1String(title), 80});
    return MakeDataGrid(owner, &dmMain->dbMain(), queryName, gridName, specs);
}

QLineEdit *FilterEdit(QWidget *owner, const char *name)
{
    auto *edit = new QLineEdit(owner);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

} // namespace

// Builds the widgets and queries first and connects the signals and scroll handlers last. No data
// is loaded here; the first load comes from FormShow.
TfrmDeliveries::TfrmDeliveries(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmDeliveries"));
    setWindowTitle(QStringLiteral("Deliveries"));
    // The grids and queries are not created in this case, which is why the destructor tests
    // FDeliveries before using it.
    if (!Opened())
        return;
    // CheckMeasures opens its dialogs through this function object, and only a result of mrOk lets
    // the start of a delivery go on.
    OnShowMeasures = [](TfrmIntakeProductMeasureBase &dialog) { return dialog.ShowModal(); };

    auto query = [this](const char *name) {
        auto *q = new TPgQuery(&dmMain->dbMain(), this);
        q->setObjectName(QLatin1String(name));
        return q;
    };
    // Serves the settings lookup, the delivery writes and the label printing. It is separate from
    // the grid queries, so none of that work replaces the rows on display, and it is the query
    // that gets rolled back on failure.
    FWork = query("qryWork");

    // Filters
    FFilters = new QGroupBox(QStringLiteral("Filter"), this);
    FFilters->setObjectName(QStringLiteral("pnlFilter"));
    auto *filters = new QGridLayout(FFilters);
    auto combo = [this](const char *name, const QStringList &items) {
        auto *box = new TJHComboBox(FFilters);
        box->setObjectName(QLatin1String(name));
        for (const QString &item : items)
            box->AddItem(item, item);
        return box;
    };
    // ShowDeliveries passes the chosen index of these three boxes to the filter, not the text, so
    // the order of each choice list has to agree with what ListSQL expects.
    FStatus = combo("cmbStatus", TCDeliveries::StatusChoices());
    FCreated = combo("cmbCreated", TCDeliveries::CreatedChoices());
    FAccept = combo("cmbAccept", TCDeliveries::AcceptChoices());
    FDeliveryID = FilterEdit(FFilters, "edtDelID");
    FPONo = FilterEdit(FFilters, "edtPO");
    FASNNo = FilterEdit(FFilters, "edtASN");
    FRef1 = FilterEdit(FFilters, "edtRef1");
    FRef2 = FilterEdit(FFilters, "edtRef2");
    FBinNo = FilterEdit(FFilters, "edtBin");
    // The caption goes in row 0 and its field in row 1. The counter moves on only after the field
    // is placed, so both share a column. The nine fields take columns 0 to 8, which leaves column
    // 9 for the Show button.
    int column = 0;
    auto place = [&](const QString &caption, QWidget *w) {
        filters->addWidget(new QLabel(caption, FFilters), 0, column);
        filters->addWidget(w, 1, column++);
    };
    place(QStringLiteral("Status"), FStatus);
    place(QStringLiteral("Created"), FCreated);
    place(QStringLiteral("Accept"), FAccept);
    place(QStringLiteral("Del ID"), FDeliveryID);
    place(QStringLiteral("PO"), FPONo);
    place(QStringLiteral("ASN"), FASNNo);
    place(QStringLiteral("Ref 1"), FRef1);
    place(QStringLiteral("Ref 2"), FRef2);
    place(QStringLiteral("Bin"), FBinNo);
    auto *show = new QPushButton(QStringLiteral("Show"), FFilters);
    show->setObjectName(QStringLiteral("btnShow"));
    filters->addWidget(show, 1, column);

    // The list
    const TDataGrid deliveries = DeliveryGrid(this, "qryDeliveries", "grdDeliveries",
                                              {{"DELIVERYID", "Del"},
                                               {"PONO", "PO"},
                                               {"ASNNO", "ASN"},
                                               {"SUPPLIER", "Supplier"},
                                               {"BINNO", "Bin"},
                                               {"REF1", "Reference 1"},
                                               {"REF2", "Reference 2"},
                                               {"REF3", "Reference 3"},
                                               {"UREF1", "Unique Ref"},
                                               {"CREATEDATE", "Created"},
                                               {"ARRIVALDATE", "Arrival date"},
                                               {"STARTDATE", "Started"},
                                               {"STARTEDBY", "Started by"},
                                               {"OFFLOADS", "Offloads"},
                                               {"TOTADVISED", "Tot Advised"},
                                               {"TOTSTAGED", "Tot Staged"},
                                               {"RECEIVED", "Received"},
                                               {"STACKED", "Stacked"},
                                               {"STAGED", "Staged"},
                                               {"REJECTED", "Rejected"},
                                               {"ACCEPTDATE", "Accepted"},
                                               {"ACCEPTEDBY", "Accepted by"},
                                               {"STATUSDESC", "Status"},
                                               {"HOLDFORQC", "Hold for QC"},
                                               {"ALLOWMIXEDITEMPALLET", "Mixed pallet"},
                                               {"ALLOWOVERRECEIVE", "Over receive"},
                                               {"COMBINEPALLET", "Combine pallet"},
                                               {"BOE", "BOE"},
                                               {"AUTOROUTENO", "Auto-Route"},
                                               {"POEXPIRYDATE", "PO Expiry"},
                                               {"QCRISKCODE", "ASN QC Risk Code"},
                                               {"QCANSWERED", "ASN QC Answered"}});
    FDeliveries = deliveries.Query;
    FDeliveriesGrid = deliveries.Grid;
    // The flag columns are found by field name, so changing the column order above does not put
    // the check boxes on the wrong columns.
    for (int i = 0; i < FDeliveriesGrid->ColumnCount(); ++i) {
        const QString field = FDeliveriesGrid->Columns(i).FieldName();
        if (field == QLatin1String("HOLDFORQC") || field == QLatin1String("ALLOWMIXEDITEMPALLET")
            || field == QLatin1String("ALLOWOVERRECEIVE") || field == QLatin1String("COMBINEPALLET"))
            FDeliveriesGrid->Columns(i).SetCheckBox(true);
    }
    // The alternate row colour is drawn first so that the colours below can replace it. A selected
    // cell returns early and keeps the look of the selection.
    FDeliveriesGrid->OnDrawColumnCell = [](TDBGrid &grid, TPgQuery &row, TGridDrawCell &cell) {
        TfrmBase::DrawAlternateRowCell(grid, row, cell);
        if (!cell.Column || cell.Selected)
            return;
        const QString field = cell.Column->FieldName();
        if (field == QLatin1String("DELIVERYID")) {
            // Status 1042 is tested first, so such a delivery shows red even when online receiving
            // is enabled for it.
            if (row.FieldByName("STATUSID").AsInteger() == 1042)
                cell.Background = QColor(0xFF, 0x7F, 0x7F);
            else if (row.FieldByName("ONLINEENABLED").AsInteger() == 1)
                cell.Background = QColor(0xC0, 0xDC, 0xC0);
        } else if (field == QLatin1String("OFFLOADS") && row.FieldByName("OFFLOADS").AsInteger() > 0) {
            cell.Background = QColor(0xC0, 0xDC, 0xC0);
        }
    };

    // Intake summary
    auto *summary = new QGroupBox(QStringLiteral("Intake summary"), this);
    auto *summaryLayout = new QVBoxLayout(summary);
    auto *groupings = new QHBoxLayout;
    FByProduct = new QCheckBox(QStringLiteral("Group by product"), summary);
    FByProduct->setObjectName(QStringLiteral("chkGroupByProduct"));
    FByASNHU = new QCheckBox(QStringLiteral("Group by ASN HU"), summary);
    FByASNHU->setObjectName(QStringLiteral("chkGroupByASNHU"));
    groupings->addWidget(FByProduct);
    groupings->addWidget(FByASNHU);
    groupings->addStretch(1);
    summaryLayout->addLayout(groupings);
    // Columns for every grouping are created once here; ShowSummary then hides those that the
    // chosen grouping does not use.
    const TDataGrid summaryParts = DeliveryGrid(this, "qrySummary", "grdSummary",
                                                {{"ASNHUNO", "ASN HU"},
                                                 {"STYLENO", "Style"},
                                                 {"STYLEDESC", "Style description"},
                                                 {"COLOURDESC", "Colour"},
                                                 {"SIZEDESC", "Size"},
                                                 {"SKUNO", "SKU"},
                                                 {"TYPEDESC", "Type description"},
                                                 {"CLIENTDESC", "Client"},
                                                 {"CUSTOMERDESC", "Customer"},
                                                 {"ITEMATT1", "ItemAtt1"},
                                                 {"ITEMATT2", "ItemAtt2"},
                                                 {"ITEMATT3", "ItemAtt3"},
                                                 {"ITEMATTVALUE1", "ItemAttValue1"},
                                                 {"ITEMATTVALUE2", "ItemAttValue2"},
                                                 {"ITEMATTVALUE3", "ItemAttValue3"},
                                                 {"ADVISED", "Advised"},
                                                 {"RECEIVED", "Received"},
                                                 {"STACKED", "Stacked"},
                                                 {"STAGED", "Staged"},
                                                 {"REMAIN", "Remain"},
                                                 {"REJECTED", "Rejected"}});
    FSummary = summaryParts.Query;
    FSummaryGrid = summaryParts.Grid;
    // Only a remainder below zero is tinted: -3 gets the colour, while 0 keeps the alternate row
    // colour.
    FSummaryGrid->OnDrawColumnCell = [](TDBGrid &grid, TPgQuery &row, TGridDrawCell &cell) {
        TfrmBase::DrawAlternateRowCell(grid, row, cell);
        if (cell.Column && !cell.Selected && cell.Column->FieldName() == QLatin1String("REMAIN")
            && row.FieldByName("REMAIN").AsInteger() < 0)
            cell.Background = QColor(0xFF, 0xDD, 0xCC);
    };
    summaryLayout->addWidget(FSummaryGrid, 1);

    // Detail pages
    FPages = new QTabWidget(this);
    FPages->setObjectName(QStringLiteral("pgcDetails"));
    const TDataGrid transactions = DeliveryGrid(this, "qryTransactions", "grdTransactions",
                                                {{"TRANDATE", "Date"},
                                                 {"USERNAME", "User"},
                                                 {"TRANSACTIONTYPEDESC", "Transaction"},
                                                 {"BUILDINGNO", "Building"},
                                                 {"AREANO", "Area"},
                                                 {"BINNO", "Bin"},
                                                 {"PALLETNO", "Pallet"},
                                                 {"HUNO", "HU"},
                                                 {"RECEIVEDQTY", "Received"},
                                                 {"STACKEDQTY", "Stacked"},
                                                 {"STAGEDQTY", "Staged"}});
    FTransactions = transactions.Query;
    FTransactionsGrid = transactions.Grid;
    const TDataGrid stock = DeliveryGrid(this, "qryStock", "grdStock",
                                         {{"BUILDINGNO", "Building"},
                                          {"AREANO", "Area"},
                                          {"BINNO", "Bin"},
                                          {"PALLETNO", "Pallet"},
                                          {"HUNO", "HU"},
                                          {"STYLENO", "Style"},
                                          {"STYLEDESC", "Style description"},
                                          {"COLOURDESC", "Colour"},
                                          {"SIZEDESC", "Size"},
                                          {"SKUNO", "SKU"},
                                          {"UNITQTY", "Quantity"},
                                          {"STATUSDESC", "Status"}});
    FStock = stock.Query;
    FStockGrid = stock.Grid;
    // The tab order matters: ShowDetails takes page 0 as the transactions and any other page as
    // the stock, so a further page would need its own case there.
    FPages->addTab(FTransactionsGrid, QStringLiteral("Transactions"));
    FPages->addTab(FStockGrid, QStringLiteral("Stock on hand"));

    auto *bottom = new QSplitter(Qt::Horizontal, this);
    bottom->addWidget(summary);
    bottom->addWidget(FPages);
    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(FDeliveriesGrid);
    split->addWidget(bottom);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FFilters);
    layout->addWidget(split, 1);

    // Menus
    FPopup = new QMenu(this);
    FPopup->setObjectName(QStringLiteral("ppDeliveries"));
    for (const TMenuSpec &entry : DeliveryMenu) {
        QAction *item = AddMenuItem(FPopup, entry.Name, QLatin1String(entry.Caption));
        const QString name = QLatin1String(entry.Name);
        // The tick only displays the state. UpdateMenus sets it from the row before the popup
        // opens, and the click handlers read the row rather than the tick.
        if (name == QLatin1String("miEnableOnlineReceiving") || name == QLatin1String("miHoldForQC"))
            item->setCheckable(true);
        // The handler keeps its own copy of the name, because the loop variable is gone by the
        // time of a click. Names without a branch go to RunHook, with false because these items
        // act on the delivery and not on a stock row.
        connect(item, &QAction::triggered, this, [this, name] {
            ShowErrorsOf([this, name] {
                if (name == QLatin1String("miStartDelivery"))
                    StartDeliveryClick();
                else if (name == QLatin1String("miEnableOnlineReceiving"))
                    OnlineReceivingClick();
                else if (name == QLatin1String("miHoldForQC"))
                    HoldForQCClick();
                else if (name == QLatin1String("miCancelDelivery"))
                    CancelDeliveryClick();
                else if (name == QLatin1String("miPrintPalletLabel"))
                    PrintPalletLabelClick();
                else if (name == QLatin1String("miPrintPalletHULabels"))
                    PrintPalletHULabelsClick();
                else
                    RunHook(HookOfItem().value(name), false);
            });
        });
    }
    FStockPopup = new QMenu(this);
    FStockPopup->setObjectName(QStringLiteral("ppStock"));
    // Passing true makes Context add the current stock row to what the hook receives; the reject
    // item below does the same.
    connect(AddMenuItem(FStockPopup, "miDeliveryCorrection", QStringLiteral("Delivery correction")), &QAction::triggered,
            this, [this] { ShowErrorsOf([this] { RunHook(QStringLiteral("DeliveryCorrection"), true); }); });
    connect(AddMenuItem(FStockPopup, "miRejectStock", QStringLiteral("Reject stock")), &QAction::triggered, this,
            [this] { ShowErrorsOf([this] { RunHook(QStringLiteral("RejectStock"), true); }); });
    for (auto [grid, menu] : {std::pair{FDeliveriesGrid, FPopup}, std::pair{FStockGrid, FStockPopup}}) {
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        // UpdateMenus runs right before the popup opens, so the enabled items follow the row that
        // is current then. The click position is relative to the grid and has to be mapped to the
        // screen for the menu.
        connect(grid, &QWidget::customContextMenuRequested, this, [this, grid, menu](const QPoint &at) {
            ShowErrorsOf([this] { UpdateMenus(); });
            menu->popup(grid->viewport()->mapToGlobal(at));
        });
    }

    connect(show, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnShowClick(); }); });
    ClickOnEnter(FFilters, show);
    // The grid's sort fields go into ListSQL, so a title click runs the query again instead of
    // sorting the loaded rows. It does not pass through the long search question of btnShowClick.
    connect(FDeliveriesGrid, &TDBGrid::TitleClick, this, [this] { ShowErrorsOf([this] { ShowDeliveries(); }); });
    connect(FByProduct, &QCheckBox::toggled, this, [this] { ShowErrorsOf([this] { ShowSummary(); }); });
    connect(FByASNHU, &QCheckBox::toggled, this, [this] { ShowErrorsOf([this] { ShowSummary(); }); });
    // Connected after the pages were added, because adding the first tab already emits
    // currentChanged and would call ShowDetails during construction.
    connect(FPages, &QTabWidget::currentChanged, this, [this] { ShowErrorsOf([this] { ShowDetails(); }); });
    // FLoading is true while ShowDeliveries or ShowSummary refills a query. Without the test,
    // scroll events during the refill and the Locate would reload the lower grids for rows the
    // user never chose. The loading methods refresh the next level themselves once they are done.
    FDeliveries->AfterScroll = [this](TPgQuery &) {
        if (!FLoading)
            ShowErrorsOf([this] { ShowSummary(); });
    };
    FSummary->AfterScroll = [this](TPgQuery &) {
        if (!FLoading)
            ShowErrorsOf([this] { ShowDetails(); });
    };
}

// The scroll handlers capture this form, so they are detached before its members and child objects
// go. Otherwise a scroll event raised during teardown would call into a form that is partly
// destroyed.
TfrmDeliveries::~TfrmDeliveries()
{
    if (FDeliveries) {
        FDeliveries->AfterScroll = nullptr;
        FSummary->AfterScroll = nullptr;
    }
}

// Sets the default choices and makes the first load. Accept starts on its second choice (index 1),
// the other two on their first. No handler here listens to the boxes, so setting them loads
// nothing, and the single ShowDeliveries call uses all three.
void TfrmDeliveries::FormShow()
{
    TfrmBase::FormShow();
    FStatus->setCurrentIndex(0);
    FCreated->setCurrentIndex(0);
    FAccept->setCurrentIndex(1);
    ShowErrorsOf([this] { ShowDeliveries(); });
    SetFormLoading(false);
}

// Searches both popups and returns the first match, so item names must be unique across the two.
// The result is null for an unknown name; UpdateMenus uses it directly for the two checkable
// items, which therefore have to stay in DeliveryMenu.
QAction *TfrmDeliveries::MenuItem(const char *name) const
{
    for (QMenu *menu : {FPopup, FStockPopup})
        for (QAction *item : menu->actions())
            if (item->objectName() == QLatin1String(name))
                return item;
    return nullptr;
}

// A closed list and an open but empty one both count as having no delivery. Call this before
// reading a field of the current row.
bool TfrmDeliveries::HasDelivery() const
{
    return FDeliveries->Active() && !FDeliveries->IsEmpty();
}

// Gives 0 when there is no row, so callers can compare a status or flag without a check of their
// own. ShowDeliveries also relies on 0 to mean that no delivery was current.
int TfrmDeliveries::CurrentInt(const char *field) const
{
    return HasDelivery() ? FDeliveries->FieldByName(field).AsInteger() : 0;
}

// The question is asked only for a search started from the filter. Reloads after a write or a hook
// call ShowDeliveries directly and are not interrupted by it.
void TfrmDeliveries::btnShowClick()
{
    if (!gCore->ConfirmLongSearch(FFilters, 2))
        return;
    ShowDeliveries();
}

// Runs the list query from the filter as it stands now, returns to the delivery that was current,
// and refreshes the levels below. A reload after a write therefore also picks up filter text typed
// since the last search.
void TfrmDeliveries::ShowDeliveries()
{
    TDeliveryFilter filter;
    filter.Status = FStatus->currentIndex();
    filter.Created = FCreated->currentIndex();
    filter.Accept = FAccept->currentIndex();
    filter.DeliveryID = FDeliveryID->text();
    filter.PONo = FPONo->text();
    filter.ASNNo = FASNNo->text();
    filter.Ref1 = FRef1->text();
    filter.Ref2 = FRef2->text();
    filter.BinNo = FBinNo->text();
    // ListSQL fills the parameters while it builds the text, so the two must come from the same
    // call.
    TSqlParams params;
    const QString sql =
        TCDeliveries::ListSQL(filter, gCore->ClientIDList(), QDate::currentDate(), FDeliveriesGrid->SortFields(), params);
    // Has to be read before RunSQL replaces the rows. With delivery 5012 current, 5012 is looked
    // up again after the reload; with an empty list the value is 0 and the lookup is skipped.
    const int current = CurrentInt("DELIVERYID");
    {
        // Puts the earlier value back at the end of this block even when RunSQL throws; a flag
        // left on true would stop scrolling from refreshing the lower grids.
        const QScopedValueRollback<bool> loading(FLoading, true);
        RunSQL(*FDeliveries, sql, params);
        if (current != 0)
            FDeliveries->Locate(QStringLiteral("DELIVERYID"), current);
    }
    // With no delivery, ShowSummary returns before it touches the grouping boxes, so the product
    // box is switched off here. With a delivery, ShowSummary decides its state again.
    FByProduct->setEnabled(HasDelivery());
    ShowSummary();
}

// Loads the summary of the current delivery in the chosen grouping, fits the visible columns to it
// and goes on to the details. It runs after each list load, on scrolling the list and when a
// grouping box is toggled.
void TfrmDeliveries::ShowSummary()
{
    // All three lower grids are closed, so rows of an earlier delivery do not stay on screen below
    // an empty list.
    if (!HasDelivery()) {
        FSummary->Close();
        FTransactions->Close();
        FStock->Close();
        return;
    }
    const bool notice = !FDeliveries->FieldByName("ASNID").IsNull();
    // Grouping by ASN HU needs an ASNID. Without one the box is disabled but may still be ticked
    // from another delivery, so byASNHU tests both, and the product box stays available. Enabling
    // or disabling a box emits no toggled signal, so this does not start a second load.
    FByASNHU->setEnabled(notice);
    FByProduct->setEnabled(!(notice && FByASNHU->isChecked()));
    const bool byASNHU = notice && FByASNHU->isChecked();
    // With "Group by ASN HU" ticked the product box is disabled but keeps its tick.
    const bool product = FByProduct->isChecked();
    // ASNID is bound only when SummarySQL is asked for the form with a notice, so the parameters
    // and the flag have to change together.
    TSqlParams params{{QStringLiteral("POID"), FDeliveries->FieldByName("POID").AsInteger()}};
    if (notice)
        params.append({QStringLiteral("ASNID"), FDeliveries->FieldByName("ASNID").AsInteger()});
    {
        const QScopedValueRollback<bool> loading(FLoading, true);
        RunSQL(*FSummary, TCDeliveries::SummarySQL(notice, product, byASNHU), params);
    }
    // Gets the same three flags as SummarySQL, so the visible columns match the rows just loaded.
    // The quantity columns in the fixed list are shown in every grouping.
    const QStringList shown = TCDeliveries::SummaryColumns(notice, product, byASNHU);
    static const QStringList fixed{QStringLiteral("ADVISED"), QStringLiteral("RECEIVED"), QStringLiteral("STACKED"),
                                   QStringLiteral("STAGED"), QStringLiteral("REMAIN"), QStringLiteral("REJECTED")};
    for (int i = 0; i < FSummaryGrid->ColumnCount(); ++i) {
        TDBGridColumn &column = FSummaryGrid->Columns(i);
        column.SetVisible(fixed.contains(column.FieldName()) || shown.contains(column.FieldName()));
    }
    ShowDetails();
}

// Loads only the open detail page for the current summary row. The other page keeps its earlier
// content until its tab is chosen, when currentChanged calls this method again.
void TfrmDeliveries::ShowDetails()
{
    if (!FSummary->Active() || FSummary->IsEmpty()) {
        FTransactions->Close();
        FStock->Close();
        return;
    }
    // The keys filled in the summary row decide how far the details are narrowed. ITEMID goes
    // before PRODUCTID, and ASNHUNO is added to either. A row with no ITEMID, PRODUCTID 77 and
    // ASNHUNO H5 binds DELIVERYID, PRODUCTID and ASNHUNO; a row with none of the three binds
    // DELIVERYID alone.
    const bool byItem = !FSummary->FieldByName("ITEMID").IsNull();
    const bool byProduct = !byItem && !FSummary->FieldByName("PRODUCTID").IsNull();
    const bool byUnit = !FSummary->FieldByName("ASNHUNO").IsNull();
    TSqlParams params{{QStringLiteral("DELIVERYID"), CurrentInt("DELIVERYID")}};
    if (byItem)
        params.append({QStringLiteral("ITEMID"), FSummary->FieldByName("ITEMID").AsInteger()});
    else if (byProduct)
        params.append({QStringLiteral("PRODUCTID"), FSummary->FieldByName("PRODUCTID").AsInteger()});
    if (byUnit)
        params.append({QStringLiteral("ASNHUNO"), FSummary->FieldByName("ASNHUNO").AsString()});
    // The flags passed to the SQL are the ones that chose the parameters above, so a new condition
    // needs a change in both places.
    if (FPages->currentIndex() == 0)
        RunSQL(*FTransactions, TCDeliveries::TransactionsSQL(byItem, byProduct, byUnit), params);
    else
        RunSQL(*FStock, TCDeliveries::StockSQL(byItem, byProduct, byUnit), params);
}

// Decides for both popups what the current row, its status, the user's rights and the registered
// hooks allow. The values come from the last load, so StartDeliveryClick and CancelDeliveryClick
// ask for a refusal again before they write.
void TfrmDeliveries::UpdateMenus()
{
    const bool row = HasDelivery();
    // Without a row the status is 0. That already fails the tests for 1040 and 1041 but would pass
    // a test such as status != 1042, which is why each condition also asks for a row.
    const int status = CurrentInt("STATUSID");
    const bool notice = row && !FDeliveries->FieldByName("ASNID").IsNull();
    auto set = [this](const char *name, bool enabled) {
        if (QAction *item = MenuItem(name))
            item->setEnabled(enabled);
    };
    // The right needed can depend on the status: editing asks for EditAcceptedDelivery at status
    // 1042 and for EditDelivery at any other.
    auto right = [](const char *name) { return gCore->HasAction(QLatin1String(name)); };
    set("miStartDelivery", row && status == 1040 && right("StartDelivery"));
    set("miEnableOnlineReceiving", row && status == 1041 && right("DeliveryEnableOnlineReceiving"));
    // A click flips the tick of a checkable item before its handler runs, even if the write then
    // fails, so the tick is set from the row each time. setChecked does not emit triggered, so no
    // write starts here.
    MenuItem("miEnableOnlineReceiving")->setChecked(row && CurrentInt("ONLINEENABLED") == 1);
    set("miAutoReceiveASN", row && right("AutoReceiveASNDelivery") && status == 1041 && notice
                                && HasHook(QStringLiteral("miAutoReceiveASN")));
    set("miHoldForQC", row && status != 1042 && right("HoldDeliveryForQC"));
    MenuItem("miHoldForQC")->setChecked(row && CurrentInt("HOLDFORQC") == 1);
    set("miEditDelivery", row && (status == 1042 ? right("EditAcceptedDelivery") : right("EditDelivery"))
                              && HasHook(QStringLiteral("miEditDelivery")));
    set("miDeliveryOffloads", row && (status == 1041 || status == 1042) && right("DeliveryOffloads")
                                  && HasHook(QStringLiteral("miDeliveryOffloads")));
    set("miProcessByPallet", row && status == 1041 && HasHook(QStringLiteral("miProcessByPallet")));
    set("miProcessByItem", row && status == 1041 && HasHook(QStringLiteral("miProcessByItem")));
    set("miAcceptDelivery", row && status == 1041 && right("AcceptDelivery") && HasHook(QStringLiteral("miAcceptDelivery")));
    set("miCancelDelivery", row && status != 1042 && right("CancelDelivery"));
    set("miPrintDeliveryInvoice", row && right("PrintDelivery") && HasHook(QStringLiteral("miPrintDeliveryInvoice")));
    set("miPrintPalletLabel", row && right("PrintDeliveryPalletLabel"));
    set("miPrintPalletHULabels", row && right("PrintPalletHUsLabel"));
    // The stock items need a loaded stock row as well as a delivery. The stock query is opened by
    // ShowDetails when the stock page is the open one.
    const bool stockRow = row && FStock->Active() && !FStock->IsEmpty();
    set("miDeliveryCorrection", stockRow && status == 1041 && right("DeliveryCorrection")
                                    && HasHook(QStringLiteral("miDeliveryCorrection")));
    set("miRejectStock", stockRow && right("DeliveryRejection") && HasHook(QStringLiteral("miRejectStock")));
}

// Runs one piece of work on FWork and reloads the list when it succeeds. On an exception it rolls
// back first and shows the message second, so no transaction is held open while the box waits for
// the user. The grids then keep the rows they had.
template <class Work> void TfrmDeliveries::Write(Work &&work)
{
    try {
        work();
    } catch (const std::exception &e) {
        RollbackQuietly(*FWork);
        ShowError(QString::fromUtf8(e.what()));
        return;
    }
    // Stands outside the try block because the work is finished by now: an error in the reload
    // goes to the caller and is not handled as a failed write.
    ShowDeliveries();
}

// Returns true when the start may go on: the system key for this measure is off, no product lacks
// the value, or the dialog ended with mrOk. The load runs first in each condition, so the dialog
// opens only when it found products to fill in.
bool TfrmDeliveries::CheckMeasures(bool weights, int deliveryID)
{
    const char *setting = weights ? "PRODUCTMUSTHAVEWEIGHT" : "PRODUCTMUSTHAVECUBE";
    if (!gCore->GetSystemKeyBool(*FWork, QLatin1String(setting)))
        return true;
    if (weights) {
        TfrmIntakeProductWeights dialog(this);
        dialog.DeliveryID = deliveryID;
        return !dialog.LoadProductsWithoutWeight() || OnShowMeasures(dialog) == mrOk;
    }
    TfrmIntakeProductCubes dialog(this);
    dialog.DeliveryID = deliveryID;
    return !dialog.LoadProductsWithoutCube() || OnShowMeasures(dialog) == mrOk;
}

// The steps run in a fixed order: missing weights, missing cubes, the refusal, the question, and
// only then the write. Leaving the weight dialog without mrOk skips the cubes and all the rest.
// The id is read once at the top, so each step works on the same delivery.
void TfrmDeliveries::StartDeliveryClick()
{
    if (!HasDelivery())
        return;
    const int deliveryID = CurrentInt("DELIVERYID");
    if (!CheckMeasures(true, deliveryID) || !CheckMeasures(false, deliveryID))
        return;
    const QString refusal = TCDeliveries(*gCore, *FWork).StartRefusal(deliveryID);
    if (!refusal.isEmpty()) {
        ShowError(refusal);
        return;
    }
    if (!Confirm(QStringLiteral("Are you sure you want to start this delivery?")))
        return;
    // Begins as true so that an exception, which Write has already shown, does not bring up the
    // warning as well. Only a Start that ran and returned false does.
    bool started = true;
    Write([&] { started = TCDeliveries(*gCore, *FWork).Start(deliveryID); });
    if (!started)
        ShowWarning(StartedMeanwhile);
}

// Sends the opposite of the flag in the loaded row, not the state of the menu tick: an
// ONLINEENABLED of 1 sends false.
void TfrmDeliveries::OnlineReceivingClick()
{
    if (!HasDelivery())
        return;
    const bool enabled = CurrentInt("ONLINEENABLED") == 1;
    const int deliveryID = CurrentInt("DELIVERYID");
    Write([&] { TCDeliveries(*gCore, *FWork).SetOnlineReceiving(deliveryID, !enabled); });
}

// Toggles in the same way as OnlineReceivingClick. Any HOLDFORQC other than 1 counts as not held
// and sends true.
void TfrmDeliveries::HoldForQCClick()
{
    if (!HasDelivery())
        return;
    const bool held = CurrentInt("HOLDFORQC") == 1;
    const int deliveryID = CurrentInt("DELIVERYID");
    Write([&] { TCDeliveries(*gCore, *FWork).SetHoldForQC(deliveryID, !held); });
}

// The refusal is asked for before the question, so the user never confirms a cancellation that is
// then turned down. It appears as information, whereas a refused start appears as an error.
void TfrmDeliveries::CancelDeliveryClick()
{
    if (!HasDelivery())
        return;
    const int deliveryID = CurrentInt("DELIVERYID");
    const QString refusal = TCDeliveries(*gCore, *FWork).CancelRefusal(deliveryID);
    if (!refusal.isEmpty()) {
        ShowInformation(refusal);
        return;
    }
    if (!Confirm(QStringLiteral("Are you sure you want to cancel this delivery?")))
        return;
    Write([&] { TCDeliveries(*gCore, *FWork).Cancel(deliveryID); });
}

// Does the work of both label commands; units chooses the pallet's HU labels instead of its
// summary label. The pallet number is the delivery's REF1, trimmed, so a value of spaces alone
// counts as empty. Write is not used because printing calls for no reload, but its rollback of
// FWork is repeated here.
void TfrmDeliveries::PrintPalletLabels(bool units)
{
    if (!HasDelivery())
        return;
    const QString palletNo = FDeliveries->FieldByName("REF1").AsString().trimmed();
    if (palletNo.isEmpty()) {
        ShowError(QStringLiteral("The pallet number for the delivery is empty."));
        return;
    }
    try {
        TCLabels labels(*gCore, *FWork);
        if (units)
            labels.PrintPalletHULabels(palletNo);
        else
            labels.PrintPalletSummaryLabel(palletNo);
    } catch (const std::exception &e) {
        RollbackQuietly(*FWork);
        ShowError(QString::fromUtf8(e.what()));
        return;
    }
    ShowInformation(QStringLiteral("Labels printed successfully!"));
}

void TfrmDeliveries::PrintPalletLabelClick()
{
    PrintPalletLabels(false);
}

void TfrmDeliveries::PrintPalletHULabelsClick()
{
    PrintPalletLabels(true);
}

// Collects what a hook needs to know about the current rows, so hooks do not have to read the
// grids. The cast is there because Owner serves as the parent of a hook's dialogs and reports,
// which needs a non-const widget.
TDeliveryActionContext TfrmDeliveries::Context(bool stockRow) const
{
    TDeliveryActionContext c;
    c.Owner = const_cast<TfrmDeliveries *>(this);
    c.DeliveryID = CurrentInt("DELIVERYID");
    c.POID = CurrentInt("POID");
    c.PONo = HasDelivery() ? FDeliveries->FieldByName("PONO").AsString() : QString();
    c.StatusID = CurrentInt("STATUSID");
    // Taken from the current summary row whatever stockRow says; without such a row the field
    // keeps its default.
    if (FSummary->Active() && !FSummary->IsEmpty())
        c.ASNHUID = FSummary->FieldByName("ASNHUID").AsInteger();
    // Filled only for the stock popup, and only when a stock row is loaded; otherwise these fields
    // keep their defaults.
    if (stockRow && FStock->Active() && !FStock->IsEmpty()) {
        c.HUID = FStock->FieldByName("HUID").AsInteger();
        c.ItemID = FStock->FieldByName("ITEMID").AsInteger();
        c.HUNo = FStock->FieldByName("HUNO").AsString();
        c.StyleNo = FStock->FieldByName("STYLENO").AsString();
        c.SKUNo = FStock->FieldByName("SKUNO").AsString();
    }
    return c;
}

// Does nothing, without a message, when the name has no hook or the list has no row. The hook's
// result decides about the reload: AutoReceiveASNDelivery, for example, returns false when the
// user answers no or the receipt fails, and the grids are then left alone.
void TfrmDeliveries::RunHook(const QString &name, bool stockRow)
{
    const TDeliveryActionHook hook = DeliveryActionHooks().value(name);
    if (!hook || !HasDelivery())
        return;
    if (hook(Context(stockRow)))
        ShowDeliveries();
}
