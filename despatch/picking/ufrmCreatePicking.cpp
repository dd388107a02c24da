/*
 * Runs the chosen orders through TCCreatePicking in a modal window and shows the outcome of each
 * in a list. FormShow fills the list and then starts a one-shot timer, whose handler does the
 * whole run on the GUI thread. Between steps the handler pumps events, which is how the rows
 * repaint and a click on Cancel gets through. Listing and processing share the FWrite query, so
 * the list is read out and closed before the first transaction starts.
 */
#include "despatch/picking/ufrmCreatePicking.h"

#include "core/business/uCore.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/db/uDatabasePG.h"
#include "core/grid/uGridTools.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uScreenParts.h"
#include "despatch/picking/uCreatePicking.h"
#include "platform/db/pgquery.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
enum { colOrder, colUnits, colResult };
// Also the mark of success: FailedOrdersText compares the result column with this text.
const QString kDone = QStringLiteral("Done");
} // namespace

TfrmCreatePicking::TfrmCreatePicking(QWidget *owner) : TModalForm(owner)
{
    setObjectName(QStringLiteral("frmCreatePicking"));
    setWindowTitle(QStringLiteral("Create picking"));
    // Without this the window stays bare and the widget pointers remain null.
    if (!Opened())
        return;
    FWrite = new TPgQuery(&dmMain->dbMain(), this);
    FWrite->setObjectName(QStringLiteral("qryWrite"));
    FOrders = new QTreeWidget(this);
    FOrders->setObjectName(QStringLiteral("lstOrders"));
    FOrders->setRootIsDecorated(false);
    FOrders->setHeaderLabels({QStringLiteral("Order"), QStringLiteral("Units"), QStringLiteral("Result")});
    FProgress = new QProgressBar(this);
    FProgress->setObjectName(QStringLiteral("pgbMain"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FOrders, 1);
    layout->addWidget(FProgress);
    const QList<QPushButton *> buttons =
        AddButtonRow(layout, this,
                     {{"btnCopyToClipboard", QStringLiteral("Copy errors to clipboard")},
                      {"btnCancel", QStringLiteral("Cancel")},
                      {"btnClose", QStringLiteral("Close")}});
    FCopy = buttons[0];
    FCancel = buttons[1];
    FClose = buttons[2];
    // Both buttons wait for the end of the run; until then Cancel is the one in use.
    FCopy->setEnabled(false);
    FClose->setEnabled(false);
    FStartup = new QTimer(this);
    FStartup->setObjectName(QStringLiteral("timStartup"));
    // The short delay lets the window appear before the run occupies the thread.
    FStartup->setInterval(100);
    FStartup->setSingleShot(true);
    connect(FStartup, &QTimer::timeout, this, [this] { ShowErrorsOf([this] { timStartupTimer(); }); });
    connect(FCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(FCopy, &QPushButton::clicked, this, [this] { btnCopyToClipboardClick(); });
    connect(FClose, &QPushButton::clicked, this, [this] { CloseWith(mrOk); });
}

TfrmCreatePicking::~TfrmCreatePicking() = default;

void TfrmCreatePicking::FormShow()
{
    TModalForm::FormShow();
    FCancelled = false;
    // Has to come before the timer starts, because the run takes its orders from the rows of the
    // list and not from OrderIDs.
    ShowErrorsOf([this] { ListOrders(); });
    FStartup->start();
    SetFormLoading(false);
}

void TfrmCreatePicking::ListOrders()
{
    FOrders->clear();
    QList<int> ids = OrderIDs;
    // The inner joins drop an order with no lines at status 1100 or 1105, so the list can be
    // shorter than OrderIDs or even empty.
    RunSQL(*FWrite, QStringLiteral("select oh.ORDERID, oh.ORDERNO, sum(hl.UNITQTY) as UNITS from ORDERHEADER oh"
                                   " join ORDERLINE ol on ol.ORDERID = oh.ORDERID"
                                   " join HULINE hl on hl.ORDERLINEID = ol.ORDERLINEID"
                                   " where oh.ORDERID = any(:ORDERIDS::int[]) and hl.STATUSID in (1100, 1105)"
                                   " group by oh.ORDERID, oh.ORDERNO"
                                   // The orders are worked through in this order: keep it the same each time.
                                   " order by oh.ORDERID"),
           {{QStringLiteral("ORDERIDS"), IdArrayText(ids)}});
    for (; !FWrite->Eof(); FWrite->Next()) {
        auto *row = new QTreeWidgetItem(FOrders);
        row->setText(colOrder, FWrite->FieldByName("ORDERNO").AsString());
        row->setText(colUnits, FormatThousands(FWrite->FieldByName("UNITS").AsLargeInt()));
        row->setTextAlignment(colUnits, Qt::AlignRight | Qt::AlignVCenter);
        // The id travels with the row, since the visible text holds just the order number.
        row->setData(colOrder, Qt::UserRole, FWrite->FieldByName("ORDERID").AsInteger());
    }
    FWrite->Close();
}

// A mode other than "Packing" reads as picking, matching the branch the run takes.
QString TfrmCreatePicking::NothingLeftText(const QString &mode)
{
    const QString what = mode == QLatin1String("Packing") ? QStringLiteral("pack") : QStringLiteral("pick");
    return QStringLiteral("Nothing was left to ") + what
           + QStringLiteral(": the selected orders' lines were picked or packed meanwhile.");
}

// Works through the rows one at a time. An exception ends the order it came from and not the run,
// so later orders still get their turn.
void TfrmCreatePicking::timStartupTimer()
{
    FStartup->stop();
    if (FOrders->topLevelItemCount() == 0) {
        // The list the user chose from was older than the stock: say so, not an empty run.
        FCancel->setEnabled(false);
        FClose->setEnabled(true);
        ShowWarning(NothingLeftText(CreateMode));
        CloseWith(mrOk);
        return;
    }
    dmMain->UpdateActivity(QStringLiteral("Creating picking or packing"));
    FProgress->setMaximum(FOrders->topLevelItemCount());
    FProgress->setValue(0);
    int errors = 0;
    for (int i = 0; i < FOrders->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = FOrders->topLevelItem(i);
        FOrders->setCurrentItem(row);
        row->setText(colResult, QStringLiteral("Validating..."));
        // Shows the new text and lets a waiting click on Cancel set its flag.
        QApplication::processEvents();
        if (OnOrderStarted)
            OnOrderStarted(i);
        const int orderID = row->data(colOrder, Qt::UserRole).toInt();
        try {
            // Opened anew for each order, so that a failure leaves the orders committed before it
            // untouched. Validation is inside it as well, on the same query.
            TQueryTransaction transaction = StartQueryTransaction(*FWrite, false);
            TCCreatePicking work(*gCore, *FWrite);
            work.Validate(orderID);
            row->setText(colResult, QStringLiteral("Processing..."));
            QApplication::processEvents();
            if (CreateMode == QLatin1String("Packing")) {
                work.CreatePackingForOrder(orderID);
            } else {
                work.CreatePickingForOrder(orderID);
                // Printed before the commit: an exception from printing undoes the picking of this
                // order too. The rows just written are visible here because the same query reads
                // them.
                work.PrintDUSummaryLabels(orderID);
            }
            transaction.Commit();
            row->setText(colResult, kDone);
        } catch (const std::exception &e) {
            RollbackQuietly(*FWrite);
            // The message becomes the row's result, so the reason stays visible after the run.
            row->setText(colResult, QString::fromUtf8(e.what()));
            ++errors;
        }
        // Tested after the order in hand was committed or rolled back, so a cancel does not cut
        // one in half. The orders not reached keep an empty result.
        if (FCancelled)
            break;
        FProgress->setValue(i + 1);
        QApplication::processEvents();
    }
    FCopy->setEnabled(errors > 0);
    FCancel->setEnabled(false);
    FClose->setEnabled(true);
    FitResults();
}

// A refusal is a sentence: the columns take their texts and the window widens to show
// them, as far as the screen allows.
void TfrmCreatePicking::FitResults()
{
    for (int c : {colOrder, colUnits, colResult})
        FOrders->resizeColumnToContents(c);
    // The window's width outside the viewport plus the width of the columns: a window of 400 with
    // a viewport of 380 and columns of 500 needs 520.
    const int need = width() - FOrders->viewport()->width() + FOrders->header()->length();
    int room = need;
    if (const QScreen *shown = screen())
        room = std::min(need, shown->availableGeometry().width());
    // The window is widened but not made narrower.
    if (width() < room)
        resize(room, height());
    // The last column fills spare room only when the columns fit; otherwise it keeps its full
    // width and the list scrolls.
    FOrders->header()->setStretchLastSection(width() >= need);
}

// Sets a flag and interrupts nothing; the run looks at it after each order.
void TfrmCreatePicking::btnCancelClick()
{
    FCancelled = true;
    FCancel->setEnabled(false);
}

// Orders a cancelled run did not reach count as well, since their result is not "Done". For A1 and
// B2 the loop builds "OR (Order='A1')OR (Order='B2')", and dropping three characters removes the
// leading "OR ". With no such order the text is empty.
QString TfrmCreatePicking::FailedOrdersText() const
{
    QString text;
    for (int i = 0; i < FOrders->topLevelItemCount(); ++i)
        if (FOrders->topLevelItem(i)->text(colResult) != kDone)
            text += QStringLiteral("OR (Order='") + FOrders->topLevelItem(i)->text(colOrder) + QStringLiteral("')");
    return text.mid(3);
}

void TfrmCreatePicking::btnCopyToClipboardClick()
{
    QGuiApplication::clipboard()->setText(FailedOrdersText());
}
