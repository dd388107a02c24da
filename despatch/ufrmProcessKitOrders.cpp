/*
 * Lists the kit orders of an area, times the assembly of a chosen kit, and completes either that
 * kit or a number of kits at once. Choosing a building fills the areas, and choosing an area loads
 * the list through ShowKitOrders, which the refresh timer also calls. In single mode
 * grdKitOrdersDblClick stores the kit's ids, loads its components and starts the clock, so it has
 * to run before CloseSingleKitOrder uses those ids. In multi mode CloseMultiKitOrder takes the
 * listed rows in their present order instead. Either close commits one transaction, then reloads
 * the list and resets the kit.
 */
#include "despatch/ufrmProcessKitOrders.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/dialogs/ufrmProgressSplash.h"
#include "core/grid/uGridTools.h"
#include "core/shell/udmMain.h"
#include "core/util/uStrings.h"
#include "core/widgets/uJHComboBox.h"
#include "core/widgets/uScreenParts.h"
#include "despatch/uKitOrders.h"
#include "core/grid/uEnquiryFilters.h"
#include "core/widgets/uEditHooks.h"
#include "labels/uLabels.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "platform/grid/dbgrid.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Kept as a constant because the countdown overwrites the checkbox text, and switching
// auto-refresh off has to put this caption back.
const QString AutoRefreshCaption = QStringLiteral("Auto-refresh every                   seconds");
// Placeholder for a kit label without a value: KitLabel starts with it and ResetKit returns to it.
const QString Nothing = QStringLiteral("...");

// Adds a captioned edit to the form, owned by the given widget. With upper set, the edit also goes
// through MakeUpperCaseEdit.
QLineEdit *FieldIn(QFormLayout *form, QWidget *owner, const char *name, const QString &caption, bool upper)
{
    auto *edit = new QLineEdit(owner);
    edit->setObjectName(QLatin1String(name));
    if (upper)
        MakeUpperCaseEdit(edit);
    form->addRow(caption, edit);
    return edit;
}

QLabel *KitLabel(QFormLayout *form, QWidget *owner, const char *name, const QString &caption)
{
    auto *label = new QLabel(Nothing, owner);
    label->setObjectName(QLatin1String(name));
    form->addRow(caption, label);
    return label;
}

} // namespace

// Builds the kit list, the component list and both closing panels, then connects the handlers, and
// only then fills the buildings and areas, so a change signal sent during the filling finds its
// handler in place.
TfrmProcessKitOrders::TfrmProcessKitOrders(QWidget *owner) : TfrmBase(owner)
{
    setObjectName(QStringLiteral("frmProcessKitOrders"));
    setWindowTitle(QStringLiteral("Process Kit Orders"));
    // When the base form did not open, the constructor stops here: no widget, timer or connection
    // below exists in that case.
    if (!Opened())
        return;
    TPgConnection *db = &dmMain->dbMain();

    auto *kitBox = new QGroupBox(QStringLiteral(" Kit Orders "), this);
    auto *kitLayout = new QVBoxLayout(kitBox);
    auto *bar = new QHBoxLayout;
    FBuildings = new TJHComboBox(kitBox);
    FBuildings->setObjectName(QStringLiteral("cmbBuildings"));
    FAreas = new TJHComboBox(kitBox);
    FAreas->setObjectName(QStringLiteral("cmbAreas"));
    FRefresh = new QPushButton(QStringLiteral("Refresh"), kitBox);
    FRefresh->setObjectName(QStringLiteral("btnRefresh"));
    FAutoRefresh = new QCheckBox(AutoRefreshCaption, kitBox);
    FAutoRefresh->setObjectName(QStringLiteral("chkAutoRefresh"));
    FInterval = new QSpinBox(kitBox);
    FInterval->setObjectName(QStringLiteral("edtRefreshInterval"));
    FInterval->setRange(0, 1000000);
    FInterval->setValue(30);
    FSecs = new QLabel(QStringLiteral("seconds"), kitBox);
    FSecs->setObjectName(QStringLiteral("lblSecs"));
    auto *select = new QPushButton(QStringLiteral("Select order"), kitBox);
    select->setObjectName(QStringLiteral("btnSelectOrder"));
    // The element type is spelled out because the widgets have different classes, so a plain
    // braced list would give the loop no common type to deduce.
    for (QWidget *w : std::initializer_list<QWidget *>{FBuildings, FAreas, FRefresh, FAutoRefresh, FInterval, FSecs,
                                                       select})
        bar->addWidget(w);
    bar->addStretch();
    kitLayout->addLayout(bar);
    const TDataGrid kits = MakeDataGrid(
        this, db, "dtKitOrders", "grdKitOrders",
        {{"promoorderno", "Promo order", 90}, {"styleno", "Style", 80}, {"styledesc", "Style description", 140},
         {"packqty", "Time", 50}, {"orderno", "Kit order", 90}, {"sequenceno", "Sequence", 60}, {"hucount", "HUs", 50},
         {"qtyordered", "Ordered", 60}, {"qtypd", "Packed", 60}, {"qtyinarea", "In area", 60},
         {"qtyinbuilding", "In building", 70}, {"kitorderlineid", "kitorderlineid", 10}});
    FKitOrders = kits.Query;
    FKitGrid = kits.Grid;
    FKitGrid->SetMultiSelect(true);
    // The id column is hidden from the user; the handlers read kitorderlineid from the query, not
    // from the grid.
    FKitGrid->FindColumn(QStringLiteral("kitorderlineid"))->SetVisible(false);
    // Colours a row by where its ordered quantity stands. Ordered 5, packed 5 and in area 5 gives
    // green. Ordered 5, in area 3 and in building 5 gives red: everything is in the building but
    // not yet in this area. Ordered 5, packed 3 and in area 5 matches neither test and keeps the
    // alternate row colours.
    FKitGrid->OnDrawColumnCell = [](TDBGrid &grid, TPgQuery &row, TGridDrawCell &cell) {
        TfrmBase::DrawAlternateRowCell(grid, row, cell);
        // Without a current row there are no quantities to compare, so only the base drawing
        // applies.
        if (row.IsEmpty())
            return;
        const int ordered = row.FieldByName("qtyordered").AsInteger();
        const int inArea = row.FieldByName("qtyinarea").AsInteger();
        if (ordered == row.FieldByName("qtypd").AsInteger() && ordered == inArea) {
            cell.Background = QColor(69, 255, 69);
            cell.Foreground = Qt::black;
        } else if (ordered == row.FieldByName("qtyinbuilding").AsInteger() && ordered != inArea) {
            cell.Background = QColor(255, 63, 63);
            cell.Foreground = Qt::black;
        }
    };
    kitLayout->addWidget(FKitGrid, 1);

    auto *componentsBox = new QGroupBox(QStringLiteral(" Kit Components "), this);
    auto *componentsLayout = new QHBoxLayout(componentsBox);
    auto *labels = new QFormLayout;
    FOrderNo = KitLabel(labels, componentsBox, "lblOrderNo", QStringLiteral("Kit order"));
    FSeqNo = KitLabel(labels, componentsBox, "lblSeqNo", QStringLiteral("Sequence"));
    FStyleNo = KitLabel(labels, componentsBox, "lblStyleNo", QStringLiteral("Style"));
    FStyleDesc = KitLabel(labels, componentsBox, "lblStyleDesc", QStringLiteral("Style description"));
    FTime = KitLabel(labels, componentsBox, "lblTime", QStringLiteral("Time"));
    FRemaining = new QLabel(QStringLiteral("00:00"), componentsBox);
    FRemaining->setObjectName(QStringLiteral("lblRemaining"));
    labels->addRow(QStringLiteral("Remaining"), FRemaining);
    componentsLayout->addLayout(labels);
    const TDataGrid components = MakeDataGrid(this, db, "dtKitComponents", "grdKitComponents",
                                              {{"STYLENO", "Style", 80}, {"STYLEDESC", "Style description", 160},
                                               {"QTY", "Qty", 50}});
    FComponents = components.Query;
    FComponentsGrid = components.Grid;
    componentsLayout->addWidget(FComponentsGrid, 1);

    FSinglePanel = new QWidget(componentsBox);
    FSinglePanel->setObjectName(QStringLiteral("pnlSingleKitClose"));
    auto *single = new QFormLayout(FSinglePanel);
    FBin = FieldIn(single, FSinglePanel, "edtBin", QStringLiteral("Bin"), false);
    FDUNo = FieldIn(single, FSinglePanel, "edtDUNo", QStringLiteral("DU"), true);
    auto *complete = new QPushButton(QStringLiteral("Complete"), FSinglePanel);
    complete->setObjectName(QStringLiteral("btnComplete"));
    single->addRow(complete);
    FMultiPanel = new QWidget(componentsBox);
    FMultiPanel->setObjectName(QStringLiteral("pnlMultiKitClose"));
    auto *multi = new QFormLayout(FMultiPanel);
    FPalletMulti = FieldIn(multi, FMultiPanel, "edtPalletMulti", QStringLiteral("Pallet"), true);
    FQtyMulti = FieldIn(multi, FMultiPanel, "edtQtyMulti", QStringLiteral("Quantity"), false);
    // The validator lets 0 through, and CloseMultiKitOrder refuses it later. An empty field is not
    // acceptable to it, so Return does nothing there, while the Complete button still reports the
    // missing quantity.
    FQtyMulti->setValidator(new QIntValidator(0, 1000000, FQtyMulti));
    FBinMulti = FieldIn(multi, FMultiPanel, "edtBinMulti", QStringLiteral("Bin"), false);
    FDUMulti = FieldIn(multi, FMultiPanel, "edtDUMulti", QStringLiteral("DU"), false);
    FSKUMulti = FieldIn(multi, FMultiPanel, "edtSKUMulti", QStringLiteral("SKU"), false);
    auto *completeMulti = new QPushButton(QStringLiteral("Complete"), FMultiPanel);
    completeMulti->setObjectName(QStringLiteral("btnCompleteMulti"));
    multi->addRow(completeMulti);
    componentsLayout->addWidget(FSinglePanel);
    componentsLayout->addWidget(FMultiPanel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(kitBox, 2);
    layout->addWidget(componentsBox, 1);

    FRefreshTimer = new QTimer(this);
    FRefreshTimer->setObjectName(QStringLiteral("tmrKitOrders"));
    // Both timers tick once a second, which is what lets FCountdown and FClock be counted in
    // seconds by steps of one.
    FRefreshTimer->setInterval(1000);
    FAssemblyTimer = new QTimer(this);
    FAssemblyTimer->setObjectName(QStringLiteral("tmrAssembly"));
    FAssemblyTimer->setInterval(1000);

    // Turns a handler method into a slot that runs inside ShowErrorsOf. The slot captures this and
    // the method pointer by value, because it is called long after this local helper has gone.
    auto guarded = [this](void (TfrmProcessKitOrders::*handler)()) {
        return [this, handler] { ShowErrorsOf([this, handler] { (this->*handler)(); }); };
    };
    connect(FRefreshTimer, &QTimer::timeout, this, guarded(&TfrmProcessKitOrders::tmrKitOrdersTimer));
    connect(FAssemblyTimer, &QTimer::timeout, this, guarded(&TfrmProcessKitOrders::tmrAssemblyTimer));
    connect(FBuildings, &TJHComboBox::changed, this, [this] {
        ShowErrorsOf([this] { gCore->FillAreasOfBuildingCombo(FAreas, FBuildings, false, false); });
    });
    // Refreshing makes sense only with an area chosen, so both refresh controls follow the
    // selection. An index of -1 disables them.
    connect(FAreas, &TJHComboBox::changed, this, [this] {
        const bool shown = FAreas->currentIndex() >= 0;
        FRefresh->setEnabled(shown);
        FAutoRefresh->setEnabled(shown);
        ShowErrorsOf([this] { ShowKitOrders(); });
    });
    connect(FRefresh, &QPushButton::clicked, this, guarded(&TfrmProcessKitOrders::ShowKitOrders));
    // A title click changes the sort, and sorting is done by the server, so the query has to run
    // again.
    connect(FKitGrid, &TDBGrid::TitleClick, this, guarded(&TfrmProcessKitOrders::ShowKitOrders));
    connect(FAutoRefresh, &QCheckBox::clicked, this, guarded(&TfrmProcessKitOrders::chkAutoRefreshClick));
    connect(FKitGrid, &QAbstractItemView::doubleClicked, this, guarded(&TfrmProcessKitOrders::grdKitOrdersDblClick));
    connect(select, &QPushButton::clicked, this, guarded(&TfrmProcessKitOrders::grdKitOrdersDblClick));
    connect(FComponentsGrid, &TDBGrid::TitleClick, this, guarded(&TfrmProcessKitOrders::grdKitOrdersDblClick));
    connect(complete, &QPushButton::clicked, this, guarded(&TfrmProcessKitOrders::CloseSingleKitOrder));
    connect(FDUNo, &QLineEdit::returnPressed, this, guarded(&TfrmProcessKitOrders::CloseSingleKitOrder));
    connect(completeMulti, &QPushButton::clicked, this, guarded(&TfrmProcessKitOrders::CloseMultiKitOrder));
    connect(FQtyMulti, &QLineEdit::returnPressed, this, guarded(&TfrmProcessKitOrders::CloseMultiKitOrder));

    // These calls reach the database, so their errors are shown instead of leaving the
    // constructor. The system key read last decides between the single and the multi panel.
    ShowErrorsOf([this] {
        gCore->FillBuildings(FBuildings, false);
        gCore->FillAreasOfBuildingCombo(FAreas, FBuildings, false, false);
        TPgQuery query(&dmMain->dbMain(), nullptr);
        SetMultiClose(gCore->GetSystemKeyBool(query, QStringLiteral("KITTING_CLOSE_MULTI_ORDERS")));
    });
}

TfrmProcessKitOrders::~TfrmProcessKitOrders() = default;

// Keeps the flag and the panels in step: exactly one of the two panels is set visible, and
// FMultiClose tells grdKitOrdersDblClick which path to take.
void TfrmProcessKitOrders::SetMultiClose(bool multi)
{
    FMultiClose = multi;
    FMultiPanel->setVisible(multi);
    FSinglePanel->setVisible(!multi);
}

// Loads the kit orders of the chosen area. It serves the refresh button, the area box, title
// clicks, the countdown and both closes, so each of them also restarts the countdown.
void TfrmProcessKitOrders::ShowKitOrders()
{
    // With no area key the present list stays as it is, and the countdown is not restarted.
    const QString areaID = SelectedKeyOrAll(FAreas);
    if (areaID.isEmpty())
        return;
    FRefreshing = true;
    // Runs on the way out even when the query throws. Otherwise FRefreshing would stay set and
    // stop the countdown for good; as it is, the next attempt comes after a full interval.
    const auto done = qScopeGuard([this] {
        FRefreshing = false;
        FCountdown = FInterval->value();
    });
    // The sort also decides which kits CloseMultiKitOrder takes, since that works from the top of
    // this list. With no sort chosen there is no order by, and the rows come as the server returns
    // them.
    const QString sort = FKitGrid->SortFields();
    // The columns orderid and skuno are not in the grid but are needed by the handlers. The left
    // join keeps a kit in the list even if its order header is not found.
    RunSQL(*FKitOrders,
           QStringLiteral("select v.PROMOORDERNO as promoorderno, v.ORDERID as orderid, oh.ORDERNO as orderno,"
                          " v.KITORDERLINEID as kitorderlineid, v.HUCOUNT as hucount, v.QTYORDERED as qtyordered,"
                          " v.QTYPD as qtypd, v.QTYINAREA as qtyinarea, v.QTYINBUILDING as qtyinbuilding,"
                          " v.SKUNO as skuno, v.STYLENO as styleno, v.STYLEDESC as styledesc, v.PACKQTY as packqty,"
                          " v.SEQUENCENO as sequenceno from SP_KITORDERVIEW004(:AREAID::int) v"
                          " left join ORDERHEADER oh on oh.ORDERID = v.ORDERID")
               + (sort.isEmpty() ? QString() : QStringLiteral(" order by ") + sort),
           {{QStringLiteral("AREAID"), areaID.toInt()}});
}

// Starts or stops the automatic refresh. The interval box is hidden while it runs, so the interval
// can be edited only when it is off.
void TfrmProcessKitOrders::chkAutoRefreshClick()
{
    if (FAutoRefresh->isChecked()) {
        // A short first countdown: the direct call below shows 2 at once, the next tick shows 1,
        // and the one after reaches 0 and loads the list. From then on the interval box sets the
        // count.
        FCountdown = 3;
        FInterval->hide();
        FSecs->hide();
        tmrKitOrdersTimer();
        FRefreshTimer->start();
    } else {
        FRefreshTimer->stop();
        FAutoRefresh->setText(AutoRefreshCaption);
        FInterval->show();
        FSecs->show();
    }
}

void TfrmProcessKitOrders::tmrKitOrdersTimer()
{
    // Skips a tick that arrives while a load is still under way, so that loads do not nest.
    if (FRefreshing)
        return;
    --FCountdown;
    FAutoRefresh->setText(QStringLiteral("Refreshing in ") + QString::number(FCountdown));
    // ShowKitOrders sets the count back to the interval. The test is <= 0 because an interval of 0
    // makes the next tick count to -1, which then reloads every second.
    if (FCountdown <= 0)
        ShowKitOrders();
}

// Starts the assembly countdown from the given seconds, or restarts it if it is already running.
// The text is minutes and seconds, each padded to two digits: 125 shows as 02:05.
void TfrmProcessKitOrders::StartClock(int seconds)
{
    FClock = seconds;
    FOverdue = false;
    FRemaining->setText(QStringLiteral("%1:%2").arg(FClock / 60, 2, 10, QChar(u'0')).arg(FClock % 60, 2, 10, QChar(u'0')));
    FAssemblyTimer->start();
}

// Counts down to zero, then up again as overdue time. Started at 2, the ticks show 01 and 00 in
// grey, then 01 and 02 in red.
void TfrmProcessKitOrders::tmrAssemblyTimer()
{
    if (!FOverdue) {
        --FClock;
        // Holding the clock at 0 covers a start value of 0, where the first tick would otherwise
        // show -1. The colour turns red only with the following tick.
        if (FClock <= 0) {
            FClock = 0;
            FOverdue = true;
        }
        FRemaining->setStyleSheet(QStringLiteral("color: rgb(128, 128, 128)"));
    } else {
        ++FClock;
        FRemaining->setStyleSheet(QStringLiteral("color: red"));
    }
    FRemaining->setText(QStringLiteral("%1:%2").arg(FClock / 60, 2, 10, QChar(u'0')).arg(FClock % 60, 2, 10, QChar(u'0')));
}

// Takes the current row as the kit to assemble. It fills the labels and starts the clock in both
// modes; the ids, the component list and the SKU label belong to single mode only.
void TfrmProcessKitOrders::grdKitOrdersDblClick()
{
    if (!FKitOrders->Active() || FKitOrders->IsEmpty())
        return;
    // The grid allows several selected rows, but the labels, ids and clock hold a single kit.
    if (FKitGrid->SelectedCount() > 1) {
        ShowInformation(QStringLiteral("You can only select one order at a time."));
        return;
    }
    TPgQuery &row = *FKitOrders;
    // A kit with 5 ordered and 4 packed is refused here, before any label or id changes.
    if (row.FieldByName("qtyordered").AsInteger() != row.FieldByName("qtypd").AsInteger()) {
        ShowInformation(QStringLiteral("You can only complete kits that are fully packed."));
        return;
    }
    FOrderNo->setText(row.FieldByName("orderno").AsString());
    FSeqNo->setText(row.FieldByName("sequenceno").AsString());
    FStyleNo->setText(row.FieldByName("styleno").AsString());
    FStyleDesc->setText(row.FieldByName("styledesc").AsString());
    FTime->setText(row.FieldByName("packqty").AsString());
    const int packQty = row.FieldByName("packqty").AsInteger();
    // Multi mode stops here without storing ids, because CloseMultiKitOrder reads them from the
    // list's rows.
    if (FMultiClose) {
        StartClock(packQty);
        return;
    }
    // Set up before the query and the label printing, so that the DU field gets the focus and the
    // clock starts even if one of those throws.
    const auto started = qScopeGuard([this, packQty] {
        FDUNo->setFocus();
        StartClock(packQty);
    });
    // CloseSingleKitOrder passes on these two ids, so they must stay those of the kit shown in the
    // labels until ResetKit clears them.
    FKitOrderID = row.FieldByName("orderid").AsInteger();
    FPromoOrderLineID = row.FieldByName("kitorderlineid").AsInteger();
    const QString sku = row.FieldByName("skuno").AsString();
    const QString sort = FComponentsGrid->SortFields();
    RunSQL(*FComponents,
           QStringLiteral("select pm.STYLENO, pm.STYLEDESC, ol.QTYPD as QTY from ORDERLINE ol"
                          " left join PRODUCTMASTER pm on pm.PRODUCTID = ol.PRODUCTID where ol.ORDERID = :ID::int")
               + (sort.isEmpty() ? QString() : QStringLiteral(" order by ") + sort),
           {{QStringLiteral("ID"), FKitOrderID}});
    // Printing gets a query of its own, so the component list just loaded into FComponents is left
    // alone.
    TPgQuery labels(&dmMain->dbMain(), nullptr);
    TCLabels(*gCore, labels).PrintSKULabel(sku);
}

// Returns to the state with no kit chosen: labels at their placeholder, clock stopped, component
// list closed and both ids 0. Both closes call it after a successful commit.
void TfrmProcessKitOrders::ResetKit()
{
    for (QLabel *l : {FOrderNo, FSeqNo, FStyleNo, FStyleDesc, FTime})
        l->setText(Nothing);
    FAssemblyTimer->stop();
    FComponents->Close();
    FKitOrderID = 0;
    FPromoOrderLineID = 0;
}

// Completes the kit chosen by grdKitOrdersDblClick on the DU entered. Only the DU number is
// checked here; the bin goes to CompleteKit as typed.
void TfrmProcessKitOrders::CloseSingleKitOrder()
{
    const QString duNo = FDUNo->text().trimmed();
    if (duNo.isEmpty() || HasSpecialChars(duNo)) {
        ShowError(duNo.isEmpty() ? QStringLiteral("DU number is required.")
                                 : QStringLiteral("DU number contains foreign characters."));
        FDUNo->setFocus();
        return;
    }
    FBin->setEnabled(false);
    FDUNo->setEnabled(false);
    // Enables the fields again on each way out, including the return after an error.
    const auto enable = qScopeGuard([this] {
        FBin->setEnabled(true);
        FDUNo->setEnabled(true);
    });
    TPgQuery query(&dmMain->dbMain(), nullptr), query2(&dmMain->dbMain(), nullptr);
    try {
        TQueryTransaction transaction = StartQueryTransaction(query, false);
        TKitCompletion kit;
        kit.KitOrderID = FKitOrderID;
        kit.PromoOrderLineID = FPromoOrderLineID;
        kit.DUNo = duNo;
        kit.BinNo = FBin->text();
        TCKitOrders(*gCore, query, query2).CompleteKit(kit);
        // Reached only if CompleteKit did not throw, so a failed completion is never committed.
        transaction.Commit();
    } catch (const std::exception &e) {
        ShowError(QString::fromUtf8(e.what()));
        // Leaves the ids, the DU number and the clock as they are, so the user can correct the
        // entry and try the same kit again.
        return;
    }
    ShowKitOrders();
    FDUNo->clear();
    ResetKit();
}

// Completes the first rows of the kit list, as many as the quantity says, onto one DU and pallet.
// All of them share one transaction: if the third kit fails, the first two are not committed
// either.
void TfrmProcessKitOrders::CloseMultiKitOrder()
{
    const QString pallet = FPalletMulti->text().trimmed();
    const QString duNo = FDUMulti->text().trimmed();
    const QString qtyText = FQtyMulti->text().trimmed();
    // The checks in the order they are reported. Only the first one with a text is shown, and its
    // field gets the focus. An empty quantity also converts to 0, so the fourth entry excludes it
    // and leaves it to the third.
    const std::pair<QLineEdit *, QString> refusals[] = {
        {FPalletMulti, pallet.isEmpty() ? QStringLiteral("Pallet number is required.") : QString()},
        {FDUMulti, duNo.isEmpty() ? QStringLiteral("DU number is required.") : QString()},
        {FQtyMulti, qtyText.isEmpty() ? QStringLiteral("Quantity is required.") : QString()},
        {FQtyMulti, qtyText.toInt() <= 0 && !qtyText.isEmpty() ? QStringLiteral("Quantity must be greater than 0.")
                                                              : QString()},
        {FDUMulti, HasSpecialChars(duNo) ? QStringLiteral("DU number contains foreign characters.") : QString()},
    };
    for (const auto &[field, text] : refusals)
        if (!text.isEmpty()) {
            ShowError(text);
            field->setFocus();
            return;
        }
    const int quantity = qtyText.toInt();
    for (QLineEdit *e : {FPalletMulti, FQtyMulti, FBinMulti, FDUMulti})
        e->setEnabled(false);
    TfrmProgressSplash splash(this);
    // Held here: a close from the window system must not free it.
    splash.setAttribute(Qt::WA_DeleteOnClose, false);
    splash.SetMessage(QStringLiteral("Completing kit orders..."));
    const auto restore = qScopeGuard([this] {
        for (QLineEdit *e : {FPalletMulti, FQtyMulti, FBinMulti, FDUMulti})
            e->setEnabled(true);
    });
    TPgQuery query(&dmMain->dbMain(), nullptr), query2(&dmMain->dbMain(), nullptr);
    try {
        TQueryTransaction transaction = StartQueryTransaction(query, false);
        TCKitOrders kits(*gCore, query, query2);
        TKitCompletion du;
        du.DUNo = duNo;
        du.BinNo = FBinMulti->text();
        du.PalletNo = pallet;
        // Runs once for the whole batch, before the kits and inside their transaction, so it is
        // not committed if a later check or kit fails.
        kits.PrepareDU(du);
        TPgQuery &rows = *FKitOrders;
        const int open = rows.Active() ? rows.RecordCount() : 0;
        // With 3 kits listed and 5 requested, nothing is completed. The throw goes to the catch
        // below, which shows the text. A list that was never loaded counts as 0.
        if (open < quantity)
            throw Exception(QStringLiteral("There are not enough open kit orders in the area to complete - open: %1, "
                                           "requested: %2.")
                                .arg(open)
                                .arg(quantity));
        // The list's rows as they stand: the list itself is re-run afterwards.
        struct TRow
        {
            int OrderID, PromoLineID, Ordered, Packed;
            QString OrderNo;
        };
        QList<TRow> list;
        for (rows.First(); !rows.Eof(); rows.Next())
            list.append({rows.FieldByName("orderid").AsInteger(), rows.FieldByName("kitorderlineid").AsInteger(),
                         rows.FieldByName("qtyordered").AsInteger(), rows.FieldByName("qtypd").AsInteger(),
                         rows.FieldByName("orderno").AsString()});
        splash.pgbMain()->setMaximum(int(list.size()));
        int done = 0;
        // Rows are checked as they are reached, so those beyond the requested quantity need not be
        // packed or belong to the same promo line.
        for (const TRow &row : list) {
            splash.SetMessage(QStringLiteral("Completing %1 of %2 kits...")
                                  .arg(FormatThousands(done + 1), FormatThousands(qint64(list.size()))));
            if (row.Ordered != row.Packed)
                throw Exception(QStringLiteral("Kit order %1 is not fully packed.").arg(row.OrderNo));
            // The first row sets the promo line for the batch; a different one further down ends
            // it without a commit.
            if (row.PromoLineID != list.first().PromoLineID)
                throw Exception(QStringLiteral("Multiple promo orders found in area."));
            TKitCompletion kit;
            kit.KitOrderID = row.OrderID;
            kit.PromoOrderLineID = row.PromoLineID;
            kit.DUNo = duNo;
            kit.BinNo = FBinMulti->text();
            kit.PalletNo = pallet;
            kit.SKUNo = FSKUMulti->text();
            // Set only on this path; the single close leaves CheckSKU, AddToKitLine, the SKU and
            // the pallet at their defaults.
            kit.CheckSKU = true;
            kit.AddToKitLine = true;
            kits.CompleteKit(kit);
            splash.StepIt();
            // Stops once the requested number is done. For a quantity of 2, done becomes 1 after
            // the first kit and 2 after the second, which ends the loop before a third.
            if (++done == quantity)
                break;
        }
        transaction.Commit();
    } catch (const std::exception &e) {
        ShowError(QString::fromUtf8(e.what()));
        return;
    }
    // Reloaded only after the commit, so the list reflects the completed kits. The bin and SKU
    // fields keep their text for the next batch.
    ShowKitOrders();
    FDUMulti->clear();
    FPalletMulti->clear();
    FQtyMulti->clear();
    ResetKit();
}
