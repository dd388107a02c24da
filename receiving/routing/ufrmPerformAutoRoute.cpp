/*
 * Builds a fixed-width dialog and drives one routing run of a TCAutoRoute engine from it. The
 * constructor creates the controls and starts a one-second timer whose first tick calls Run, so
 * the caller has to set DeliveryID and AutoAllocate before the event loop delivers that tick.
 * During the run the engine calls back for log lines, progress, grid refreshes and the question
 * whether to stop. A run that gets through copies the engine's results into the public output
 * fields and only then enables Commit. The dialog itself neither commits nor rolls back; it leaves
 * the choice in Committed.
 */
#include "receiving/routing/ufrmPerformAutoRoute.h"

#include "core/business/uCore.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/udmMain.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "receiving/routing/uAutoRoute.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The order here is also the order of the header labels and of the values array in fillGrid, so a
// new column has to go in at the same place in all three. colCount stays last because it sizes the
// table and that array.
enum TColumn { colHUNo, colExpiry, colUnpack, colMulti, colRouteable, colAlloc, colDestination, colRule, colHUID,
               colItemID, colCount };

QString tick(bool on)
{
    return on ? QStringLiteral("Y") : QString();
}

} // namespace

TfrmPerformAutoRoute::TfrmPerformAutoRoute(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPerformAutoRoute"));
    setWindowTitle(QStringLiteral("Auto-Routing"));
    FQuery = new TPgQuery(&dmMain->dbMain(), this);

    auto readOnly = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(true);
        return e;
    };
    FDeliveryID = readOnly("edtDeliveryID");
    FPONo = readOnly("edtPONO");
    FAutoRouteNo = readOnly("edtAutoRouteNo");
    FAutoAlloc = new QCheckBox(QStringLiteral("Unpack PO"), this);
    FAutoAlloc->setObjectName(QStringLiteral("chkAutoAlloc"));
    FAutoAlloc->setEnabled(false);
    auto *details = new QFormLayout;
    details->addRow(QStringLiteral("Delivery ID"), FDeliveryID);
    details->addRow(QStringLiteral("PO"), FPONo);
    details->addRow(QString(), FAutoAlloc);
    details->addRow(QStringLiteral("Auto-Route Strategy"), FAutoRouteNo);

    FGrid = new QTableWidget(0, colCount, this);
    FGrid->setObjectName(QStringLiteral("grdOrders"));
    FGrid->setHorizontalHeaderLabels({QStringLiteral("HUNo"), QStringLiteral("Expiry Date"), QStringLiteral("Unpack"),
                                      QStringLiteral("Multi"), QStringLiteral("Routeable"), QStringLiteral("Alloc"),
                                      QStringLiteral("Destination"), QStringLiteral("Rule"), QStringLiteral("HUID"),
                                      QStringLiteral("ITEMID")});
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FGrid->verticalHeader()->hide();
    for (int c : {int(colUnpack), int(colMulti), int(colHUID), int(colItemID)})
        FGrid->setColumnHidden(c, true);

    auto *counters = new QGridLayout;
    // The value label is named after its caption label, as lblHUEvaluated and lblHUEvaluatedCount.
    // It shows "---" until showCounters runs, which a run ended by an exception does not reach.
    auto counter = [&](const char *name, const QString &caption, int row) {
        auto *title = new QLabel(caption, this);
        title->setObjectName(QString::fromLatin1(name));
        auto *value = new QLabel(QStringLiteral("---"), this);
        value->setObjectName(QString::fromLatin1(name) + QStringLiteral("Count"));
        counters->addWidget(title, row, 0);
        counters->addWidget(value, row, 1);
        return value;
    };
    FEvaluated = counter("lblHUEvaluated", QStringLiteral("HUs Evaluated"), 0);
    FNotRouted = counter("lblHUNotRouted", QStringLiteral("Not Routed"), 1);
    FFailRouted = counter("lblHUFailRouted", QStringLiteral("Fail Routed"), 2);
    FSuccessRouted = counter("lblHUSuccessRouted", QStringLiteral("Success Routed"), 3);
    FDefaultRouted = counter("lblHUDefaultRouted", QStringLiteral("Default Routed"), 4);
    FFlowRouted = counter("lblHUFlowThrough", QStringLiteral("Flow Routed"), 5);

    FProgress = new QProgressBar(this);
    FProgress->setObjectName(QStringLiteral("pgbMain"));
    FProgress->setValue(0);
    FCommit = new QPushButton(QStringLiteral("Commit"), this);
    FCommit->setObjectName(QStringLiteral("btnCommit"));
    FCommit->setEnabled(false);
    FRollback = new QPushButton(QStringLiteral("Rollback"), this);
    FRollback->setObjectName(QStringLiteral("btnRollback"));
    FRollback->setEnabled(false);
    FViewLog = new QToolButton(this);
    FViewLog->setObjectName(QStringLiteral("btnViewActivityLog"));
    FViewLog->setText(QStringLiteral("..."));
    FViewLog->setToolTip(QStringLiteral("View Activity Log"));

    FLog = new QPlainTextEdit(this);
    FLog->setObjectName(QStringLiteral("memLog"));
    FLog->setReadOnly(true);

    auto *left = new QVBoxLayout;
    left->addLayout(details);
    left->addWidget(FGrid, 1);
    left->addLayout(counters);
    left->addWidget(FProgress);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(FViewLog);
    buttons->addStretch(1);
    buttons->addWidget(FCommit);
    buttons->addWidget(FRollback);
    left->addLayout(buttons);
    auto *leftPane = new QWidget(this);
    leftPane->setLayout(left);
    // The 12 is the left and right margin of 6 each, so the pane is 458 - 12 = 446 wide. It keeps
    // that width when the dialog grows to 851, and the extra room goes to the log.
    leftPane->setFixedWidth(kNarrowWidth - 12);
    auto *main = new QHBoxLayout(this);
    main->setContentsMargins(6, 6, 6, 6);
    main->addWidget(leftPane);
    main->addWidget(FLog);
    FLog->hide();
    setFixedWidth(kNarrowWidth);
    resize(kNarrowWidth, 520);

    connect(FViewLog, &QToolButton::clicked, this, &TfrmPerformAutoRoute::toggleLog);
    connect(FCommit, &QPushButton::clicked, this, [this] {
        // Set before accept(), so the caller finds it in place as soon as the modal call returns.
        Committed = true;
        accept();
    });
    connect(FRollback, &QPushButton::clicked, this, [this] { reject(); });

    FTimer = new QTimer(this);
    FTimer->setObjectName(QStringLiteral("tmrRoute"));
    FTimer->setInterval(1000);
    connect(FTimer, &QTimer::timeout, this, [this] {
        FTimer->stop();
        Run();
    });
    FTimer->start();
}

// Defined here because the header only forward-declares TCAutoRoute, and unique_ptr needs the
// complete type to delete the engine.
TfrmPerformAutoRoute::~TfrmPerformAutoRoute() = default;

// Clears the answer of an earlier showing, so a dialog shown again does not start out as
// committed.
void TfrmPerformAutoRoute::showEvent(QShowEvent *event)
{
    Committed = false;
    QDialog::showEvent(event);
}

// Commit, Rollback and the close box all end up here. While Run is still on the call stack the
// flag only asks for a stop: the engine learns of it the next time it calls Stopped, and Run
// returns after that.
void TfrmPerformAutoRoute::done(int result)
{
    if (FRunning)
        FStopRequested = true;
    QDialog::done(result);
}

// Goes by isHidden, the log's own flag, because isVisible would also be false whenever the dialog
// itself is not on screen.
void TfrmPerformAutoRoute::toggleLog()
{
    // The client width shows or hides the log beside the grid.
    const bool show = FLog->isHidden();
    FLog->setVisible(show);
    setFixedWidth(show ? kWideWidth : kNarrowWidth);
}

void TfrmPerformAutoRoute::appendLog(const QString &line)
{
    FLog->appendPlainText(line);
}

// Runs again at each OnIdle call, so cells are created once and later only get new text; the table
// owns them. An invalid expiry date and an ItemID of 0 are shown as blanks. Hidden columns are
// filled too.
void TfrmPerformAutoRoute::fillGrid()
{
    const QList<TAutoRouteHU> &hus = FEngine->HUs();
    FGrid->setRowCount(int(hus.size()));
    for (int r = 0; r < hus.size(); ++r) {
        const TAutoRouteHU &hu = hus[r];
        const QString values[colCount] = {
            hu.HUNo,
            hu.ExpiryDate.isValid() ? hu.ExpiryDate.toString(QStringLiteral("dd/MM/yyyy")) : QString(),
            tick(hu.InFlowArea),
            tick(hu.Multi()),
            tick(hu.Routeable()),
            tick(hu.Alloc),
            hu.Destination,
            hu.Rule,
            QString::number(hu.HUID),
            hu.ItemID ? QString::number(hu.ItemID) : QString(),
        };
        for (int c = 0; c < colCount; ++c) {
            QTableWidgetItem *item = FGrid->item(r, c);
            if (!item) {
                item = new QTableWidgetItem;
                FGrid->setItem(r, c, item);
            }
            item->setText(values[c]);
        }
    }
}

void TfrmPerformAutoRoute::showCounters()
{
    const TAutoRouteCounters &c = FEngine->Counters();
    FEvaluated->setText(QString::number(c.Evaluated));
    FNotRouted->setText(QString::number(c.NotRouted));
    FFailRouted->setText(QString::number(c.FailRouted));
    FSuccessRouted->setText(QString::number(c.SuccessRouted));
    FDefaultRouted->setText(QString::number(c.DefaultRouted));
    FFlowRouted->setText(QString::number(c.FlowRouted));
}

void TfrmPerformAutoRoute::Run()
{
    FTimer->stop();
    // OnIdle lets clicks through during the run, so both buttons have to be off until the outcome
    // is known.
    FCommit->setEnabled(false);
    FRollback->setEnabled(false);
    FEngine = std::make_unique<TCAutoRoute>(*gCore, *FQuery);
    FEngine->OnLog = [this](const QString &line) { appendLog(line); };
    FEngine->OnProgress = [this] { FProgress->setValue(FProgress->value() + 1); };
    // processEvents repaints the grid and lets the user open the log or close the dialog in the
    // middle of the run. Without it the stop flag could not change before the engine had finished.
    FEngine->OnIdle = [this] {
        fillGrid();
        QApplication::processEvents();
    };
    FEngine->Stopped = [this] { return FStopRequested; };
    FRunning = true;
    // The destructor clears FRunning on each way out of Run, early returns included, so a later
    // close is not taken for a stop request.
    struct TRunning
    {
        bool &flag;
        ~TRunning() { flag = false; }
    } running{FRunning};
    try {
        if (!FEngine->Load(DeliveryID)) {
            reject();
            return;
        }
        FDeliveryID->setText(QString::number(FEngine->DeliveryID()));
        FPONo->setText(FEngine->PONo());
        FAutoAlloc->setChecked(AutoAllocate);
        FAutoRouteNo->setText(FEngine->AutoRouteNo());
        // Two steps are allowed for each HU, so 5 HUs give a range of 0 to 10. The minimum of 1
        // matters for an empty delivery, since a range of 0 to 0 turns the bar into a busy
        // indicator.
        FProgress->setRange(0, qMax(1, int(FEngine->HUs().size()) * 2));
        FProgress->setValue(0);
        fillGrid();
        FEngine->Run(AutoAllocate);
    } catch (const std::exception &e) {
        // The acceptance cannot be committed after this: only Rollback or the close box.
        fillGrid();
        // TaskID, OrderLineIDs and HUIDList are not copied on this path, so the caller must not be
        // told to allocate.
        OrdersToAllocate = false;
        FRollback->setEnabled(true);
        ShowException(e);
        return;
    }
    fillGrid();
    // Fills the bar however many steps the engine reported.
    FProgress->setValue(FProgress->maximum());
    OrdersToAllocate = FEngine->OrdersToAllocate();
    TaskID = FEngine->TaskID();
    OrderLineIDs = FEngine->OrderLineIDs();
    HUIDList = FEngine->HUIDList();
    if (OrdersToAllocate) {
        ShowInformation(QStringLiteral("Auto Allocation of stock will be done when \"Commit\" is selected."));
        FCommit->setText(QStringLiteral("Commit + Allocate"));
    }
    showCounters();
    FFinished = true;
    FCommit->setEnabled(true);
    FRollback->setEnabled(true);
}
