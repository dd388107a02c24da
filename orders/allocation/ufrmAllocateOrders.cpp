#include "orders/allocation/ufrmAllocateOrders.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uScreenParts.h"
#include "orders/allocation/uAllocateType.h"
#include "orders/allocation/uAllocationRun.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QColor kInProgressColour(170, 221, 255);
const QColor kShortFillColour(255, 196, 196);
const QColor kRolledBackColour(255, 127, 127);

QString Thousands(qint64 n)
{
    return QLocale(QLocale::English).toString(n);
}

} // namespace

TfrmAllocateOrders::TfrmAllocateOrders(QWidget *owner) : TModalForm(owner)
{
    setObjectName(QStringLiteral("frmAllocateOrders"));
    setWindowTitle(QStringLiteral("Allocating orders, please wait..."));
    setWindowFlag(Qt::Window);
    if (!Opened())
        return;
    FWork = new TPgQuery(&dmMain->dbMain(), this);
    FWork->setObjectName(QStringLiteral("qryWork"));

    auto label = [this](const char *name) {
        auto *l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        FLabels[QLatin1String(name)] = l;
        return l;
    };
    auto *summary = new QGroupBox(QStringLiteral(" Summary "), this);
    summary->setObjectName(QStringLiteral("grpSummary"));
    auto *summaryLayout = new QFormLayout(summary);
    summaryLayout->addRow(QStringLiteral("Allocation type"), label("lblAllocateType"));
    summaryLayout->addRow(QStringLiteral("Rollback"), label("lblRollback"));
    summaryLayout->addRow(QStringLiteral("Full HU Source"), label("lblFullHUSource"));
    summaryLayout->addRow(QStringLiteral("Source areas"), label("lblSourceAreas"));
    summaryLayout->addRow(QStringLiteral("Exp area"), label("lblExpediteArea"));
    summaryLayout->addRow(QStringLiteral("Target areas"), label("lblTargetAreas"));
    summaryLayout->addRow(QStringLiteral("Task"), label("lblTask"));
    summaryLayout->addRow(QStringLiteral("Duration"), label("lblDuration"));

    FOrders = new QTableWidget(0, colCount, this);
    FOrders->setObjectName(QStringLiteral("grdOrders"));
    FOrders->setHorizontalHeaderLabels({QStringLiteral("OrderID"), QStringLiteral("Order"), QStringLiteral("Priority"),
                                        QStringLiteral("Created"), QStringLiteral("Due date"),
                                        QStringLiteral("Destination"), QStringLiteral("Ordered"),
                                        QStringLiteral("Allocated"), QStringLiteral("Pick Ready"),
                                        QStringLiteral("Packed"), QStringLiteral("Full HU"), QStringLiteral("Full Qty"),
                                        QStringLiteral("Fill %"), QStringLiteral("Vis"),
                                        QStringLiteral("Ordered Value"), QStringLiteral("Allocated Value")});
    FOrders->setColumnHidden(colOrderID, true);
    FOrders->setColumnHidden(colVis, true);
    FOrders->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FOrders->setSelectionBehavior(QAbstractItemView::SelectRows);
    FOrders->verticalHeader()->setVisible(false);
    auto *orders = MakeGroupBox(this, "grpOrders", QStringLiteral(" Orders "), FOrders);

    auto *totals = new QHBoxLayout;
    for (const auto &[name, caption] : {std::pair{"lblTotalOrdered", "Ordered"}, {"lblTotalAllocated", "Allocated"},
                                        {"lblTotalPickReady", "Pick ready"}, {"lblTotalPacked", "Packed"},
                                        {"lblTotalFill", "Fill"}, {"lblTotalOrders", "Total orders"},
                                        {"lblFullOrders", "Full orders"}, {"lblShortOrders", "Short orders"}}) {
        totals->addWidget(new QLabel(QLatin1String(caption), this));
        totals->addWidget(label(name));
    }
    totals->addStretch(1);

    FStep = label("lblStep");
    FProgress = new QProgressBar(this);
    FProgress->setObjectName(QStringLiteral("pbProgress"));
    auto *bottom = new QVBoxLayout;
    bottom->addWidget(FStep);
    bottom->addWidget(FProgress);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(summary);
    layout->addWidget(orders, 1);
    layout->addLayout(totals);
    layout->addLayout(bottom);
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
    FRollback->setEnabled(false);
    resize(1100, 640);

    FStartup = new QTimer(this);
    FStartup->setObjectName(QStringLiteral("timStartup"));
    FStartup->setInterval(500);
    FStartup->setSingleShot(true);
    FDuration = new QTimer(this);
    FDuration->setObjectName(QStringLiteral("timDuration"));
    FDuration->setInterval(1000);
    connect(FStartup, &QTimer::timeout, this, [this] { timStartupTimer(); });
    connect(FDuration, &QTimer::timeout, this, [this] { timDurationTimer(); });
    connect(FStopButton, &QPushButton::clicked, this, [this] { btnStopClick(); });
    connect(FOrders->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { grdOrdersHeaderClick(column); });
}

TfrmAllocateOrders::~TfrmAllocateOrders() = default;

QLabel *TfrmAllocateOrders::lblTotal(const char *name) const
{
    const auto found = FLabels.find(QLatin1String(name));
    return found == FLabels.end() ? nullptr : found->second;
}

QLabel *TfrmAllocateOrders::lblSummary(const char *name) const
{
    return lblTotal(name);
}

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
    const qint64 seconds = FStartTime.isValid() ? FStartTime.secsTo(QDateTime::currentDateTime()) : 0;
    FLabels["lblDuration"]->setText(QStringLiteral("%1:%2")
                                        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
                                        .arg(seconds % 60, 2, 10, QLatin1Char('0')));
}

void TfrmAllocateOrders::btnStopClick()
{
    FStopButton->setEnabled(false);
    FStopped = true;
}

void TfrmAllocateOrders::grdOrdersHeaderClick(int column)
{
    if (FLineInProgress) {
        FOrders->setSortingEnabled(false);
        return;
    }
    FOrders->setSortingEnabled(true);
    FOrders->sortByColumn(column, FOrders->horizontalHeader()->sortIndicatorOrder());
}

int TfrmAllocateOrders::RowOfOrder(int orderID) const
{
    for (int r = 0; r < FOrders->rowCount(); ++r)
        if (FOrders->item(r, colOrderID) && FOrders->item(r, colOrderID)->data(Qt::EditRole).toInt() == orderID)
            return r;
    return -1;
}

void TfrmAllocateOrders::FillGrid()
{
    FOrders->setSortingEnabled(false);
    const QList<TAllocationOrderRow> &rows = FRun->Rows();
    FOrders->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        for (int c = 0; c < colCount; ++c)
            FOrders->setItem(i, c, new QTableWidgetItem);
        FOrders->item(i, colOrderID)->setData(Qt::EditRole, rows[i].OrderID);
        ShowRow(i);
    }
    FLabels["lblTotalOrdered"]->setText(Thousands(FRun->Totals().Ordered));
    FLabels["lblTotalOrders"]->setText(QString::number(rows.size()));
    FProgress->setRange(0, int(rows.size()));
    FProgress->setValue(0);
}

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
    FOrders->item(r, colFill)->setData(Qt::DisplayRole, QString::number(row.FillPct, 'f', 1) + QStringLiteral(" %"));
    FOrders->item(r, colFill)->setData(Qt::UserRole, row.FillPct);
    set(colVis, row.Vis);
    set(colOrderedValue, row.OrderedValue);
    set(colAllocatedValue, row.AllocatedValue);
    for (int c = 1; c < colCount; ++c) {
        QColor colour;
        if (row.State == TOrderRowState::InProgress)
            colour = kInProgressColour;
        else if (row.State == TOrderRowState::RolledBack)
            colour = kRolledBackColour;
        else if (row.State == TOrderRowState::Finished && c == colFill && row.FillPct < 100)
            colour = kShortFillColour;
        FOrders->item(r, c)->setBackground(colour.isValid() ? QBrush(colour) : QBrush());
    }
}

void TfrmAllocateOrders::ShowTotals()
{
    const TAllocationTotals &t = FRun->Totals();
    FLabels["lblTotalAllocated"]->setText(Thousands(t.Allocated));
    FLabels["lblTotalPickReady"]->setText(Thousands(t.PickReady));
    FLabels["lblTotalPacked"]->setText(Thousands(t.Packed));
    FLabels["lblTotalFill"]->setText(QString::number(t.FillPct, 'f', 2) + QStringLiteral(" %"));
    FLabels["lblFullOrders"]->setText(QString::number(t.FullOrders));
    FLabels["lblShortOrders"]->setText(QString::number(t.ShortOrders));
}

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
    FStartTime = QDateTime::currentDateTime();
    FDuration->setInterval(FRun->Path() == TAllocationPath::Server ? 500 : 1000);
    FDuration->start();
    timDurationTimer();
    // Without whole-HU allocation the whole-HU columns say nothing.
    FOrders->setColumnHidden(colFullHU, !AllocateType.FullHUFirst);
    FOrders->setColumnHidden(colFullQty, !AllocateType.FullHUFirst);
    try {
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
        events.Pump = [] { QApplication::processEvents(); };
        FRun->Run(events);
        for (int i = 0; i < FRun->Rows().size(); ++i)
            ShowRow(i);
        ShowTotals();
        FSucceeded = true;
    } catch (const std::exception &e) {
        FLineInProgress = false;
        FDuration->stop();
        ShowException(e);
    }
    EndOfRun();
}

void TfrmAllocateOrders::EndOfRun()
{
    if (FSucceeded)
        FCommit->setEnabled(true);
    FProgress->hide();
    FStopButton->setEnabled(false);
    FStopButton->hide();
    FExport->setEnabled(true);
    FRollback->setEnabled(true);
    FDuration->stop();
    FStep->setText(QStringLiteral("Order Allocation Completed. Please Commit or Rollback."));
    setWindowTitle(QStringLiteral("Order Allocation Completed"));
}

void AllocateReservedTask(QWidget *owner, int taskID, const QString &huIDList, const QString &origin)
{
    TPgQuery query(&dmMain->dbMain(), nullptr);
    const TAllocateType &t = AllocateType;
    InOwnTransaction(query, [&] {
        RunSQL(query,
               QStringLiteral("insert into TASKS (TASKID, TASKTYPEID, ALLOCATETYPEID, TARGETAREAIDLIST, "
                              "TARGETAREANOLIST, EXPEDITEFULLHUS, EXPEDITEAREAID, NOTE1, CREATEDATE, CREATEUID) "
                              "values (:TASKID, 1, :TYPEID, :TARGETIDS, :TARGETNOS, :EXPEDITE, :EXPEDITEAREA, :NOTE1, "
                              "localtimestamp, :UID) on conflict (TASKID) do nothing"),
               {{QStringLiteral("TASKID"), taskID},
                {QStringLiteral("TYPEID"), t.AllocateTypeID},
                {QStringLiteral("TARGETIDS"), t.TargetAreaIDList.join(u',')},
                {QStringLiteral("TARGETNOS"), t.TargetAreaNoList},
                {QStringLiteral("EXPEDITE"), t.ExpediteFullHUs ? 1 : 0},
                {QStringLiteral("EXPEDITEAREA"), t.ExpediteAreaID.isEmpty() ? QVariant() : QVariant(t.ExpediteAreaID)},
                {QStringLiteral("NOTE1"), origin},
                {QStringLiteral("UID"), gCore->User().FUID}});
    });
    auto *screen = new TfrmAllocateOrders(owner);
    if (!screen->Opened()) {
        delete screen;
        return;
    }
    screen->TaskID = taskID;
    screen->HUIDList = huIDList;
    screen->setAttribute(Qt::WA_DeleteOnClose);
    screen->ShowModal();
}
