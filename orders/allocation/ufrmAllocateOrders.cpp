/*
 * Runs the reserved allocation task on the GUI thread, shows each order as it changes and then
 * holds the result for a commit or a rollback. The start-up timer, started when the window is
 * shown, creates the run, fills the order grid and passes the run a set of callbacks that repaint
 * rows, pump events and report a stop request. When the run returns or throws, the buttons switch
 * to review, and a run that may be committed also starts a two-minute countdown to rollback. Run,
 * review and commit share one query object, so they work over the same connection. Grid rows are
 * matched to the run's rows by order ID, because sorting moves them.
 */
#include "orders/allocation/ufrmAllocateOrders.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uScreenParts.h"
#include "core/business/uDictionary.h"
#include "orders/allocation/uAllocateType.h"
#include "orders/allocation/uAllocationCommit.h"
#include "orders/allocation/uAllocationReview.h"
#include "orders/allocation/uAllocationRun.h"
#include "orders/allocation/uAllocationTask.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QShortcut>
#include <QSplitter>
#include <QTextStream>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QScopeGuard>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// In-progress and rolled back colours fill the whole order row; the short-fill colour marks just
// the Fill % cell, here and in the detail grid.
const QColor kInProgressColour(170, 221, 255);
const QColor kShortFillColour(255, 196, 196);
const QColor kRolledBackColour(255, 127, 127);

// The English locale is fixed so that grouping does not follow the machine's settings: 1234567
// gives 1,234,567.
QString Thousands(qint64 n)
{
    return QLocale(QLocale::English).toString(n);
}

} // namespace

// When Opened() is false the constructor returns before it builds anything, so the widget pointers
// stay null; a caller has to check Opened() before showing the window. Wire comes last because it
// connects widgets and timers that the earlier steps create.
TfrmAllocateOrders::TfrmAllocateOrders(QWidget *owner) : TModalForm(owner)
{
    setObjectName(QStringLiteral("frmAllocateOrders"));
    setWindowTitle(QStringLiteral("Allocating orders, please wait..."));
    setWindowFlag(Qt::Window);
    if (!Opened())
        return;
    // One query serves the run, the review and the commit, so the review reads what the run has
    // done before it is committed. The window is its parent and frees it.
    FWork = new TPgQuery(&dmMain->dbMain(), this);
    FWork->setObjectName(QStringLiteral("qryWork"));

    QGroupBox *summary = MakeSummary();
    QGroupBox *orders = MakeOrderGrid();
    QHBoxLayout *totals = MakeTotals();
    QVBoxLayout *progress = MakeProgress();
    QSplitter *detail = MakeDetailGrids();
    QHBoxLayout *checks = MakeChecks();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(summary);
    layout->addWidget(orders, 1);
    layout->addLayout(checks);
    layout->addWidget(detail, 1);
    layout->addLayout(totals);
    layout->addLayout(progress);
    MakeButtons(layout);
    resize(1100, 640);
    MakeTimers();
    Wire();
}

// Registers the label in FLabels under its object name. The other methods look labels up with
// FLabels[name], which inserts a null pointer for an unknown name, so the names used there must
// match the ones given here exactly.
QLabel *TfrmAllocateOrders::NewLabel(const char *name)
{
    auto *l = new QLabel(this);
    l->setObjectName(QLatin1String(name));
    FLabels[QLatin1String(name)] = l;
    return l;
}

QGroupBox *TfrmAllocateOrders::MakeSummary()
{
    auto *summary = new QGroupBox(QStringLiteral(" Summary "), this);
    summary->setObjectName(QStringLiteral("grpSummary"));
    auto *summaryLayout = new QFormLayout(summary);
    summaryLayout->addRow(QStringLiteral("Allocation type"), NewLabel("lblAllocateType"));
    summaryLayout->addRow(QStringLiteral("Rollback"), NewLabel("lblRollback"));
    summaryLayout->addRow(QStringLiteral("Full HU Source"), NewLabel("lblFullHUSource"));
    summaryLayout->addRow(QStringLiteral("Source areas"), NewLabel("lblSourceAreas"));
    summaryLayout->addRow(QStringLiteral("Exp area"), NewLabel("lblExpediteArea"));
    summaryLayout->addRow(QStringLiteral("Target areas"), NewLabel("lblTargetAreas"));
    summaryLayout->addRow(QStringLiteral("Task"), NewLabel("lblTask"));
    summaryLayout->addRow(QStringLiteral("Duration"), NewLabel("lblDuration"));
    return summary;
}

// The captions follow TColumn in order, 16 of them for colCount; a column added to the enum needs
// its caption at the same position.
QGroupBox *TfrmAllocateOrders::MakeOrderGrid()
{
    FOrders = new QTableWidget(0, colCount, this);
    FOrders->setObjectName(QStringLiteral("grdOrders"));
    FOrders->setHorizontalHeaderLabels({QStringLiteral("OrderID"), QStringLiteral("Order"), QStringLiteral("Priority"),
                                        QStringLiteral("Created"), QStringLiteral("Due date"),
                                        QStringLiteral("Destination"), QStringLiteral("Ordered"),
                                        QStringLiteral("Allocated"), QStringLiteral("Pick Ready"),
                                        QStringLiteral("Packed"), QStringLiteral("Full HU"), QStringLiteral("Full Qty"),
                                        QStringLiteral("Fill %"), QStringLiteral("Vis"),
                                        QStringLiteral("Ordered Value"), QStringLiteral("Allocated Value")});
    // The hidden columns still carry data: OrderID ties a grid row to its order after a sort, and
    // Vis decides which rows the hide box removes.
    FOrders->setColumnHidden(colOrderID, true);
    FOrders->setColumnHidden(colVis, true);
    FOrders->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FOrders->setSelectionBehavior(QAbstractItemView::SelectRows);
    FOrders->verticalHeader()->setVisible(false);
    // One line per order: dates are widened to, not wrapped.
    FOrders->setWordWrap(false);
    return MakeGroupBox(this, "grpOrders", QStringLiteral(" Orders "), FOrders);
}

QHBoxLayout *TfrmAllocateOrders::MakeTotals()
{
    auto *totals = new QHBoxLayout;
    // The first entry spells out std::pair to fix the list's element type; the braced entries
    // after it are converted to that type.
    for (const auto &[name, caption] : {std::pair{"lblTotalOrdered", "Ordered"}, {"lblTotalAllocated", "Allocated"},
                                        {"lblTotalPickReady", "Pick ready"}, {"lblTotalPacked", "Packed"},
                                        {"lblTotalFill", "Fill"}, {"lblTotalOrders", "Total orders"},
                                        {"lblFullOrders", "Full orders"}, {"lblShortOrders", "Short orders"}}) {
        totals->addWidget(new QLabel(QLatin1String(caption), this));
        totals->addWidget(NewLabel(name));
    }
    totals->addStretch(1);
    return totals;
}

QVBoxLayout *TfrmAllocateOrders::MakeProgress()
{
    FStep = NewLabel("lblStep");
    FSubStep = NewLabel("lblStepSubDetail");
    FProgress = new QProgressBar(this);
    FProgress->setObjectName(QStringLiteral("pbProgress"));
    auto *progress = new QVBoxLayout;
    progress->addWidget(FStep);
    progress->addWidget(FSubStep);
    progress->addWidget(FProgress);
    return progress;
}

// The captions follow TDetailColumn, as does the value array in grdOrdersSelectCell; the three
// have to change together.
QSplitter *TfrmAllocateOrders::MakeDetailGrids()
{
    FDetail = new QTableWidget(0, dcCount, this);
    FDetail->setObjectName(QStringLiteral("grdOrderDetail"));
    FDetail->setHorizontalHeaderLabels(
        {QStringLiteral("Customer"), QStringLiteral("ItemAtt1"), QStringLiteral("ItemAtt2"), QStringLiteral("Style"),
         QStringLiteral("Style description"), QStringLiteral("Colour"), QStringLiteral("Size"), QStringLiteral("SKU"),
         QStringLiteral("Ordered"), QStringLiteral("Allocated"), QStringLiteral("Pick Ready"), QStringLiteral("Packed"),
         QStringLiteral("Full HU"), QStringLiteral("Full Qty"), QStringLiteral("Fill %"), QStringLiteral("CustomerID"),
         QStringLiteral("ProductID"), QStringLiteral("Ordered Value"), QStringLiteral("Allocated Value")});
    // Hidden but needed: grdOrderDetailSelectCell takes the product and customer IDs for its stock
    // question from these cells.
    FDetail->setColumnHidden(dcCustomerID, true);
    FDetail->setColumnHidden(dcProductID, true);
    FInventory = new QTableWidget(0, 4, this);
    FInventory->setObjectName(QStringLiteral("grdInventory"));
    FInventory->setHorizontalHeaderLabels(
        {QStringLiteral("Building"), QStringLiteral("Area"), QStringLiteral("Status"), QStringLiteral("Qty")});
    for (QTableWidget *grid : {FDetail, FInventory}) {
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        grid->verticalHeader()->setVisible(false);
        grid->setWordWrap(false);
    }
    auto *splitter = new QSplitter(this);
    splitter->setObjectName(QStringLiteral("splInventory"));
    splitter->addWidget(MakeGroupBox(this, "grpOrderDetail", QStringLiteral(" Order Detail "), FDetail));
    FInventoryGroup = MakeGroupBox(this, "grpInventory", QStringLiteral("Inventory"), FInventory);
    splitter->addWidget(FInventoryGroup);
    return splitter;
}

QHBoxLayout *TfrmAllocateOrders::MakeChecks()
{
    FShowInventory = new QCheckBox(QStringLiteral("Show inventory"), this);
    FShowInventory->setObjectName(QStringLiteral("chkShowInventory"));
    // Ticked before Wire connects the box, so no handler runs here; it matches the inventory
    // group, which starts out visible.
    FShowInventory->setChecked(true);
    FHideRolledBack = new QCheckBox(QStringLiteral("Hide rolled back orders"), this);
    FHideRolledBack->setObjectName(QStringLiteral("chkHideRolledBackOrders"));
    auto *checks = new QHBoxLayout;
    checks->addWidget(FHideRolledBack);
    checks->addWidget(FShowInventory);
    checks->addStretch(1);
    return checks;
}

// The members are taken from the returned list by position, so the order of the captions and the
// indexes below must agree. Commit, Rollback and Export start disabled and are released by
// EndOfRun.
void TfrmAllocateOrders::MakeButtons(QVBoxLayout *layout)
{
    const QList<QPushButton *> buttons = AddButtonRow(layout, this,
                                                      {{"btnStop", QStringLiteral("Stop")},
                                                       {"btnExportGrid", QStringLiteral("Export grid")},
                                                       {"btnCommit", QStringLiteral("Commit")},
                                                       {"btnRollback", QStringLiteral("Rollback")}});
    FStopButton = buttons[0];
    FStopButton->setToolTip(QStringLiteral("Stop the allocation"));
    FExport = buttons[1];
    FCommit = buttons[2];
    FRollback = buttons[3];
    FExport->setEnabled(false);
    FCommit->setEnabled(false);
    FCommit->setToolTip(QStringLiteral("Accept these results and continue processing"));
    FRollback->setEnabled(false);
    FRollback->setToolTip(QStringLiteral("Rolls back the allocated stock and orders"));
    FRollback->setDefault(true);
    // Escape acts as Rollback, but only once EndOfRun has enabled that button; during the run the
    // shortcut does nothing.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] {
        if (FRollback->isEnabled())
            btnRollbackClick();
    });
}

// Creates the timers without starting them: FormShow starts the first, timStartupTimer the
// duration clock and EndOfRun the countdown.
void TfrmAllocateOrders::MakeTimers()
{
    FStartup = new QTimer(this);
    FStartup->setObjectName(QStringLiteral("timStartup"));
    // Half a second for the window to appear before the run occupies the GUI thread.
    FStartup->setInterval(500);
    FStartup->setSingleShot(true);
    FDuration = new QTimer(this);
    FDuration->setObjectName(QStringLiteral("timDuration"));
    FDuration->setInterval(1000);
    FRollbackTimer = new QTimer(this);
    FRollbackTimer->setObjectName(QStringLiteral("timRollbackTimer"));
    // One tick is one second of FSecondsLeft, so this interval and the 120 the counter starts from
    // together make the two minutes.
    FRollbackTimer->setInterval(1000);
}

// An exception must not leave a slot into Qt's event loop. Handlers that query or write files
// therefore go through ShowErrorsOf, while timStartupTimer and btnCommitClick catch for
// themselves.
void TfrmAllocateOrders::Wire()
{
    connect(FStartup, &QTimer::timeout, this, [this] { timStartupTimer(); });
    connect(FDuration, &QTimer::timeout, this, [this] { timDurationTimer(); });
    connect(FRollbackTimer, &QTimer::timeout, this, [this] { timRollbackTimer(); });
    connect(FStopButton, &QPushButton::clicked, this, [this] { btnStopClick(); });
    connect(FCommit, &QPushButton::clicked, this, [this] { btnCommitClick(); });
    connect(FRollback, &QPushButton::clicked, this, [this] { btnRollbackClick(); });
    connect(FExport, &QPushButton::clicked, this, [this] { ShowErrorsOf([this] { btnExportGridClick(); }); });
    connect(FOrders, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int, int) { ShowErrorsOf([this, row] { grdOrdersSelectCell(row); }); });
    connect(FDetail, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int, int) { ShowErrorsOf([this, row] { grdOrderDetailSelectCell(row); }); });
    connect(FShowInventory, &QCheckBox::toggled, this, [this] { chkShowInventoryClick(); });
    connect(FHideRolledBack, &QCheckBox::toggled, this, [this] { chkHideRolledBackOrdersClick(); });
    connect(FOrders->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { grdOrdersHeaderClick(column); });
}

// Defined here and not in the header, because the unique_ptr needs the full TCAllocationRun type
// to delete it and the header just forward-declares it.
TfrmAllocateOrders::~TfrmAllocateOrders() = default;

QLabel *TfrmAllocateOrders::lblTotal(const char *name) const
{
    // Uses find, not the index operator, so an unknown name gives null and leaves the map
    // unchanged.
    const auto found = FLabels.find(QLatin1String(name));
    return found == FLabels.end() ? nullptr : found->second;
}

// Summary and totals labels live in the same map, so this and lblTotal find either kind.
QLabel *TfrmAllocateOrders::lblSummary(const char *name) const
{
    return lblTotal(name);
}

// The run is left to the timer so that showing the window can finish first. TaskID must be set by
// now, as ShowSummary prints it.
void TfrmAllocateOrders::FormShow()
{
    TModalForm::FormShow();
    ShowSummary();
    FStartup->start();
}

void TfrmAllocateOrders::ShowSummary()
{
    const TAllocateType &t = AllocateType;
    FLabels["lblAllocateType"]->setText(t.AllocateTypeDesc);
    // The second percent sign is literal: a threshold of 80 reads "Less than 80%".
    FLabels["lblRollback"]->setText(t.RollbackShortOrders
                                        ? QStringLiteral("Less than %1%").arg(t.RollbackThreshold)
                                        : QStringLiteral("n/a"));
    FLabels["lblFullHUSource"]->setText(t.FullHUSourceAreaNoList);
    FLabels["lblSourceAreas"]->setText(t.SourceAreaNoList);
    FLabels["lblExpediteArea"]->setText(t.ExpediteAreaID);
    FLabels["lblTargetAreas"]->setText(t.TargetAreaNoList);
    FLabels["lblTask"]->setText(Thousands(TaskID));
}

void TfrmAllocateOrders::timDurationTimer()
{
    // Gives 0 until the run has set its start time. Minutes are not carried into hours: 3725
    // seconds shows as 62:05.
    const qint64 seconds = FStartTime.isValid() ? FStartTime.secsTo(QDateTime::currentDateTime()) : 0;
    FLabels["lblDuration"]->setText(QStringLiteral("%1:%2")
                                        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
                                        .arg(seconds % 60, 2, 10, QLatin1Char('0')));
}

// Sets a flag and nothing more; the run learns of it when it calls the Stopped callback, so it
// ends at a point of its own choosing. The click itself gets in during the run through the Pump
// callback.
void TfrmAllocateOrders::btnStopClick()
{
    FStopButton->setEnabled(false);
    FStopped = true;
}

void TfrmAllocateOrders::grdOrdersHeaderClick(int column)
{
    // With sorting on, QTableWidget moves rows as their cells change, so a click while a line is
    // in progress turns sorting off instead of sorting.
    if (FLineInProgress) {
        FOrders->setSortingEnabled(false);
        return;
    }
    FOrders->setSortingEnabled(true);
    FOrders->sortByColumn(column, FOrders->horizontalHeader()->sortIndicatorOrder());
}

// Searches the hidden ID column from the top, since a row's position says nothing about its order
// once the grid has been sorted.
int TfrmAllocateOrders::RowOfOrder(int orderID) const
{
    for (int r = 0; r < FOrders->rowCount(); ++r)
        if (FOrders->item(r, colOrderID) && FOrders->item(r, colOrderID)->data(Qt::EditRole).toInt() == orderID)
            return r;
    return -1;
}

void TfrmAllocateOrders::FillGrid()
{
    // Sorting has to be off while filling, or a row could move away from index i between creating
    // its cells and writing them.
    FOrders->setSortingEnabled(false);
    const QList<TAllocationOrderRow> &rows = FRun->Rows();
    FOrders->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        // Every cell gets an item, because ShowRow writes through item() without a null check.
        for (int c = 0; c < colCount; ++c)
            FOrders->setItem(i, c, new QTableWidgetItem);
        // The ID goes in before ShowRow, which finds its grid row by that ID and would otherwise
        // return without writing anything.
        FOrders->item(i, colOrderID)->setData(Qt::EditRole, rows[i].OrderID);
        ShowRow(i);
    }
    FLabels["lblTotalOrdered"]->setText(Thousands(FRun->Totals().Ordered));
    FLabels["lblTotalOrders"]->setText(QString::number(rows.size()));
    FProgress->setRange(0, int(rows.size()));
    FProgress->setValue(0);
}

// The index counts in the run's Rows(), not in the grid; the grid row is looked up by order ID,
// and an order that is not listed is skipped.
void TfrmAllocateOrders::ShowRow(int index)
{
    const TAllocationOrderRow &row = FRun->Rows()[index];
    const int r = RowOfOrder(row.OrderID);
    if (r < 0)
        return;
    auto set = [&](int column, const QVariant &value) { FOrders->item(r, column)->setData(Qt::EditRole, value); };
    set(colOrder, row.OrderNo);
    set(colPriority, row.Priority);
    set(colCreated, row.Created);
    set(colDueDate, row.DueDate);
    set(colDestination, row.Destination);
    set(colOrdered, row.Ordered);
    set(colAllocated, row.Allocated);
    set(colPickReady, row.PickReady);
    set(colPacked, row.Packed);
    set(colFullHU, row.FullHU);
    set(colFullQty, row.FullQty);
    // The cell shows text with one decimal, while the unrounded number is kept under UserRole.
    FOrders->item(r, colFill)->setData(Qt::DisplayRole, QString::number(row.FillPct, 'f', 1) + QStringLiteral(" %"));
    FOrders->item(r, colFill)->setData(Qt::UserRole, row.FillPct);
    set(colVis, row.Vis);
    set(colOrderedValue, row.OrderedValue);
    set(colAllocatedValue, row.AllocatedValue);
    // The enhanced run brings the order it stores into view.
    if (FEnhanced && row.State == TOrderRowState::InProgress)
        FOrders->scrollToItem(FOrders->item(r, colOrder));
    // Starts at 1 to pass over the hidden OrderID. The short-fill test uses the unrounded figure,
    // so a finished order at 99.96 reads "100.0 %" and is still coloured.
    for (int c = 1; c < colCount; ++c) {
        QColor colour;
        if (row.State == TOrderRowState::InProgress)
            colour = kInProgressColour;
        else if (row.State == TOrderRowState::RolledBack)
            colour = kRolledBackColour;
        else if (row.State == TOrderRowState::Finished && c == colFill && row.FillPct < 100)
            colour = kShortFillColour;
        // The empty brush clears a colour left from an earlier state; without it a finished row
        // would stay in the in-progress blue.
        FOrders->item(r, c)->setBackground(colour.isValid() ? QBrush(colour) : QBrush());
    }
}

// Refreshes the figures that move during the run; the ordered units and the number of orders are
// set once in FillGrid.
void TfrmAllocateOrders::ShowTotals()
{
    const TAllocationTotals &t = FRun->Totals();
    FLabels["lblTotalAllocated"]->setText(Thousands(t.Allocated));
    FLabels["lblTotalPickReady"]->setText(Thousands(t.PickReady));
    FLabels["lblTotalPacked"]->setText(Thousands(t.Packed));
    FLabels["lblTotalFill"]->setText(t.FillShown ? QString::number(t.FillPct, 'f', 2) + QStringLiteral(" %")
                                                 : QStringLiteral("---"));
    FLabels["lblFullOrders"]->setText(QString::number(t.FullOrders));
    FLabels["lblShortOrders"]->setText(QString::number(t.ShortOrders));
}

// Goes through start-up checks, path choice, reading, run and review in that order. A refusal or a
// failed check returns before EndOfRun, so Commit, Rollback and Export stay disabled; the window
// can still be closed because FRunning is false.
void TfrmAllocateOrders::timStartupTimer()
{
    FStartup->stop();
    FRun = std::make_unique<TCAllocationRun>(*gCore, *FWork, AllocateType, TaskID);
    try {
        const QString refusal = FRun->StartupRefusal();
        if (!refusal.isEmpty()) {
            ShowInformation(refusal);
            return;
        }
    } catch (const std::exception &e) {
        ShowException(e);
        return;
    }
    const TAllocationPath path = FRun->Path();
    // Kept for later: on this path ShowRow scrolls to the order in progress, and EndOfRun wants
    // units given out before it offers Commit.
    FEnhanced = path == TAllocationPath::Enhanced;
    dmMain->UpdateActivity(FEnhanced                   ? QStringLiteral("Allocating orders w/ Scaling and Flow Through")
                           : AllocateType.UseScaling ? QStringLiteral("Allocating orders w/ Scaling")
                                                     : QStringLiteral("Allocating orders"));
    FRun->SetHUIDList(HUIDList);
    FStartTime = QDateTime::currentDateTime();
    FDuration->setInterval(path == TAllocationPath::Server ? 500 : 1000);
    FDuration->start();
    // Called once directly so that the clock shows at once and does not wait for the first tick.
    timDurationTimer();
    // Without whole-HU allocation the whole-HU columns say nothing.
    FOrders->setColumnHidden(colFullHU, !AllocateType.FullHUFirst);
    FOrders->setColumnHidden(colFullQty, !AllocateType.FullHUFirst);
    FDetail->setColumnHidden(dcFullHU, !AllocateType.FullHUFirst);
    FDetail->setColumnHidden(dcFullQty, !AllocateType.FullHUFirst);
    try {
        // The orders have to be read before FillGrid, which sizes the grid and the progress bar
        // from the run's rows.
        FRun->ReadOrders();
        FillGrid();
        FStarted = true;
        TAllocationRunEvents events;
        events.RowChanged = [this](int index) { ShowRow(index); };
        events.LineInProgress = [this](bool inProgress) { FLineInProgress = inProgress; };
        events.Stopped = [this] { return FStopped; };
        events.OrderDone = [this] {
            ShowTotals();
            FProgress->setValue(FProgress->value() + 1);
        };
        // The run holds the GUI thread, so repaints, the clock and the Stop click get through only
        // when it calls this. Other clicks and close requests get through as well, which is why
        // closeEvent tests FRunning.
        events.Pump = [] { QApplication::processEvents(); };
        events.Step = [this](const QString &text) { FStep->setText(text); };
        events.SubStep = [this](const QString &text) { FSubStep->setText(text); };
        // Replaces the one-step-per-order range set by FillGrid with the run's own scale.
        events.Progress = [this](int done, int total) {
            FProgress->setRange(0, total);
            FProgress->setValue(done);
        };
        FRunning = true;
        // Resets the flag on an exception too; otherwise closeEvent would refuse to close the
        // window for good. The guard ends with the try block, so the flag is already down when the
        // catch block and EndOfRun execute.
        const auto running = qScopeGuard([this] { FRunning = false; });
        FRun->Run(events);
        // A last pass over all rows brings the grid in line with the state the run ended in.
        for (int i = 0; i < FRun->Rows().size(); ++i)
            ShowRow(i);
        ShowTotals();
        // Set as the last step, so an exception anywhere above leaves it false and EndOfRun does
        // not offer Commit.
        FSucceeded = true;
    } catch (const std::exception &e) {
        // The run may have thrown in the middle of a line; left set, this flag would keep the
        // header clicks from sorting during the review.
        FLineInProgress = false;
        FDuration->stop();
        ShowException(e);
    }
    EndOfRun();
}

// Reached after success and failure alike, and turns the window from running to review. After a
// failure Rollback and Export are enabled but Commit is not.
void TfrmAllocateOrders::EndOfRun()
{
    // The enhanced path offers Commit only when it gave something out.
    const bool commit =
        FSucceeded && (!FEnhanced || (FRun && FRun->Totals().Allocated + FRun->Totals().PickReady > 0));
    if (commit) {
        FCommit->setEnabled(true);
        // The countdown starts only together with Commit, and limits how long an unattended result
        // waits for an answer.
        FRollbackTimer->start();
    }
    FProgress->hide();
    FStopButton->setEnabled(false);
    FStopButton->hide();
    FExport->setEnabled(true);
    FRollback->setEnabled(true);
    FDuration->stop();
    FStep->setText(FEnhanced ? QString() : QStringLiteral("Order Allocation Completed. Please Commit or Rollback."));
    FSubStep->clear();
    setWindowTitle(QStringLiteral("Order Allocation Completed"));
}

void TfrmAllocateOrders::closeEvent(QCloseEvent *event)
{
    if (FRunning) {
        event->ignore();
        return;
    }
    TModalForm::closeEvent(event);
}

void TfrmAllocateOrders::FormClose()
{
    // Stopped first, so that no later tick tries to close a window that is already closing.
    FRollbackTimer->stop();
    // A TaskID of 0 means that no task was given, so there is none to close.
    if (TaskID != 0)
        ShowErrorsOf([this] { TCAllocationCommit(*gCore, *FWork, AllocateType, TaskID).Close(); });
    TModalForm::FormClose();
}

void TfrmAllocateOrders::btnCommitClick()
{
    // The method is public and can be called without a click, so the button's state is tested here
    // as well.
    if (!FCommit->isEnabled())
        return;
    TCommitOutcome outcome = TCommitOutcome::Inconsistent;
    try {
        outcome = TCAllocationCommit(*gCore, *FWork, AllocateType, TaskID).Commit();
    } catch (const std::exception &e) {
        // The database has aborted the transaction: only a rollback is left.
        FCommitFailed = true;
        // The window stays open with Rollback as the remaining choice. The countdown is not
        // stopped, so it still ends in a rollback if nobody answers.
        FCommit->setEnabled(false);
        ShowException(e);
        return;
    }
    // An inconsistent result is explained to the user and then closes with the same result as a
    // rollback.
    if (outcome == TCommitOutcome::Inconsistent) {
        ShowInformation(TCAllocationCommit::InconsistentText);
        CloseWith(mrCancel);
        return;
    }
    CloseWith(mrOk);
}

// Does no database work of its own: it closes with mrCancel, as the countdown does, and closing
// the task is left to FormClose.
void TfrmAllocateOrders::btnRollbackClick()
{
    CloseWith(mrCancel);
}

void TfrmAllocateOrders::timRollbackTimer()
{
    // Starting from 120, the first tick shows 119 and the 120th reaches 0 and closes the window.
    FSecondsLeft = std::max(0, FSecondsLeft - 1);
    FRollback->setText(RollbackCaption(FSecondsLeft));
    if (FSecondsLeft == 0) {
        FRollbackTimer->stop();
        CloseWith(mrCancel);
    }
}

void TfrmAllocateOrders::grdOrdersSelectCell(int row)
{
    // The signal also fires when just the column changes, so a row that is already shown is not
    // read again. Before the start-up timer has created the run there is nothing to read.
    if (row == FSelectedRow || !FRun)
        return;
    FSelectedRow = row;
    FDetail->setRowCount(0);
    FInventory->setRowCount(0);
    if (row < 0 || !FOrders->item(row, colOrderID))
        return;
    const int orderID = FOrders->item(row, colOrderID)->data(Qt::EditRole).toInt();
    const QList<TAllocationDetailRow> rows =
        TCAllocationReview(*gCore, *FWork, AllocateType).DetailRows(TaskID, orderID, FRun->ServerRan());
    FDetail->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const TAllocationDetailRow &r = rows[i];
        // With 40 ordered, 20 allocated and 10 pick ready the fill is 75 %. A line with nothing
        // ordered counts as 0, which avoids the division by zero and colours it as short.
        const double fill = r.QtyNW > 0 ? double(r.Allocated + r.PickReady + r.Packed) / r.QtyNW * 100.0 : 0.0;
        // The position in this array is the column number, so the values must stand in
        // TDetailColumn order.
        const QVariant values[dcCount] = {r.Customer, r.ItemAtt1, r.ItemAtt2, r.StyleNo, r.StyleDesc, r.Colour,
                                          r.Size, r.SKU, r.QtyNW, r.Allocated, r.PickReady, r.Packed, r.FullHU,
                                          r.FullQty, QString::number(fill, 'f', 1) + QStringLiteral(" %"),
                                          r.CustomerID, r.ProductID, r.OrderedValue, r.AllocatedValue};
        for (int c = 0; c < dcCount; ++c) {
            auto *item = new QTableWidgetItem;
            item->setData(Qt::EditRole, values[c]);
            FDetail->setItem(i, c, item);
        }
        if (fill < 100)
            FDetail->item(i, dcFill)->setBackground(kShortFillColour);
    }
}

void TfrmAllocateOrders::grdOrderDetailSelectCell(int row)
{
    FInventory->setRowCount(0);
    if (row < 0 || !FDetail->item(row, dcProductID))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Override cursors are stacked, so each one set needs its restore; the guard does it even when
    // the stock query throws.
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    const auto text = [this, row](int column) { return FDetail->item(row, column)->text(); };
    TAllocationStockQuestion question;
    question.ProductID = FDetail->item(row, dcProductID)->data(Qt::EditRole).toInt();
    // When the allocation type ignores customers, CustomerID keeps its default and the question
    // names no customer.
    if (!AllocateType.IgnoreCustomer)
        question.CustomerID = FDetail->item(row, dcCustomerID)->data(Qt::EditRole).toInt();
    question.ItemAtt1 = text(dcItemAtt1);
    question.ItemAtt2 = text(dcItemAtt2);
    question.StyleNo = text(dcStyle);
    for (const TAllocationStockRow &stock : TCAllocationReview(*gCore, *FWork, AllocateType).Stock(question)) {
        const int r = FInventory->rowCount();
        FInventory->insertRow(r);
        FInventory->setItem(r, 0, new QTableWidgetItem(stock.Building));
        FInventory->setItem(r, 1, new QTableWidgetItem(stock.Area));
        FInventory->setItem(r, 2, new QTableWidgetItem(stock.Status));
        FInventory->setItem(r, 3, new QTableWidgetItem(Thousands(stock.Units)));
    }
}

// Changes visibility alone: selecting a detail line reads its stock even while the group is
// hidden, so ticking the box shows the current line's stock at once.
void TfrmAllocateOrders::chkShowInventoryClick()
{
    FInventoryGroup->setVisible(FShowInventory->isChecked());
}

void TfrmAllocateOrders::chkHideRolledBackOrdersClick()
{
    // Rolled back orders are the rows whose Vis is 0, whatever they were filled to.
    const bool hide = FHideRolledBack->isChecked();
    for (int r = 0; r < FOrders->rowCount(); ++r) {
        const QTableWidgetItem *vis = FOrders->item(r, colVis);
        FOrders->setRowHidden(r, hide && vis && vis->data(Qt::EditRole).toInt() == 0);
    }
    FOrders->viewport()->update();
    FDetail->setRowCount(0);
    // Forgetting the row lets a new selection of the same order load its detail again, as the grid
    // was just emptied.
    FSelectedRow = -1;
}

// Walks the grid from top to bottom, so the export follows the sort order on screen. Rows hidden
// by the rolled back box are exported too, as their visibility is not tested.
QStringList TfrmAllocateOrders::ExportLines(bool withDetail)
{
    const QString customer = gDictionary ? gDictionary->Translate(QStringLiteral("Customer")) : QStringLiteral("Customer");
    QStringList lines{ExportHeader(withDetail, customer)};
    FProgress->setRange(0, FOrders->rowCount());
    FProgress->setValue(0);
    FProgress->show();
    if (withDetail) {
        FDetail->setRowCount(0);
        FSelectedRow = -1;
    }
    for (int r = 0; r < FOrders->rowCount(); ++r) {
        QStringList fields;
        // Takes the 12 columns from Order to Fill %, leaving out the ID, Vis and the two value
        // columns. The whole-HU columns are included even when the grid hides them.
        for (int c = colOrder; c <= colFill; ++c)
            fields << (FOrders->item(r, c) ? FOrders->item(r, c)->text() : QString());
        lines << ExportLine(fields);
        if (withDetail && FOrders->item(r, colOrderID)) {
            const int orderID = FOrders->item(r, colOrderID)->data(Qt::EditRole).toInt();
            for (const TAllocationDetailRow &d :
                 TCAllocationReview(*gCore, *FWork, AllocateType).DetailRows(TaskID, orderID, false))
                lines << ExportDetailLine({d.QtyNW, d.Allocated, d.PickReady, d.Packed, d.FullHU, d.FullQty,
                                           d.Customer, d.ItemAtt1, d.ItemAtt2, d.StyleNo, d.StyleDesc, d.Colour,
                                           d.Size, d.SKU});
        }
        FProgress->setValue(r + 1);
    }
    FProgress->hide();
    return lines;
}

void TfrmAllocateOrders::btnExportGridClick()
{
    const bool withDetail = Confirm(QStringLiteral("Include allocation detail for each order?"));
    // The lines are built before the file name is asked for, so cancelling the save dialog
    // discards them and writes nothing.
    const QStringList lines = ExportLines(withDetail);
    QString fileName =
        AskExportFile ? AskExportFile()
                      : QFileDialog::getSaveFileName(this, QStringLiteral("Save order allocation results"), QString(),
                                                     QStringLiteral("Comma Separated Value (*.csv);;All files (*.*)"));
    if (fileName.isEmpty())
        return;
    // A name typed without a suffix gets one: "results" becomes "results.csv", while "results.txt"
    // stays as it is.
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += QStringLiteral(".csv");
    QFile file(fileName);
    // An existing file is replaced. The exception thrown on failure is dealt with by the
    // ShowErrorsOf wrapper that Wire puts around the button.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        throw Exception(QStringLiteral("Cannot write %1: %2").arg(fileName, file.errorString()));
    QTextStream out(&file);
    for (const QString &line : lines)
        out << line << '\n';
}

void AllocateReservedTask(QWidget *owner, int taskID, const QString &huIDList, const QString &origin)
{
    TPgQuery query(&dmMain->dbMain(), nullptr);
    // The task row is written before the window is created, so it is there when the run starts.
    TCAllocationTask(*gCore, query).Write(AllocationTaskRowOf(taskID, AllocateType, origin));
    auto *screen = new TfrmAllocateOrders(owner);
    if (!screen->Opened()) {
        // A window that is not shown is not closed either, so WA_DeleteOnClose would not free it
        // and it is deleted by hand.
        delete screen;
        return;
    }
    // Both values must be set before ShowModal: the summary prints TaskID, and the start-up timer
    // passes both to the run.
    screen->TaskID = taskID;
    screen->HUIDList = huIDList;
    // Qt frees the window once it has closed, so the pointer must not be used after ShowModal.
    screen->setAttribute(Qt::WA_DeleteOnClose);
    screen->ShowModal();
}
