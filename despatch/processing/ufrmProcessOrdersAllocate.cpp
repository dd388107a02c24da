// The order-processing screen's hand-off to allocation: reservation, the task row, the
// allocation run, wave orders and manual allocation.
#include "despatch/processing/ufrmProcessOrders.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/dialogs/ufrmProgressSplash.h"
#include "core/widgets/uScreenParts.h"
#include "orders/allocation/uAllocateType.h"
#include "orders/allocation/uAllocationTask.h"
#include "orders/allocation/ufrmAllocateOrders.h"
#include "orders/allocation/ufrmSelectAllocateType.h"
#include "orders/manual/ufrmManualAllocateOrder.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>

namespace {

// ReserveOrderLines appends the text of the actual exception to this message.
const QString kReserveFailed = QStringLiteral(
    "Unable to reserve order lines for allocation.\r\n\r\nCheck that there are no other users attempting to allocate "
    "the same selection.\r\nPlease try again later.\r\n[Concurrent allocation timeout: 5 min]");

} // namespace

// True only if the form opened and was accepted. False stops AllocateSelectedOrders before any
// line is reserved.
std::function<bool(QWidget *)> TfrmProcessOrders::SelectAllocateType = [](QWidget *owner) {
    TfrmSelectAllocateType dialog(owner);
    return dialog.Opened() && dialog.ShowModal() == mrOk;
};

// Runs the allocation screen modally for one task. The screen is deleted here after it closes, and
// nothing happens if it could not be created.
std::function<void(QWidget *, int)> TfrmProcessOrders::RunAllocation = [](QWidget *owner, int taskID) {
    auto *screen = TfrmBase::CreateScreen<TfrmAllocateOrders>(owner);
    if (!screen)
        return;
    auto *form = static_cast<TfrmAllocateOrders *>(screen);
    form->TaskID = taskID;
    form->ShowModal();
    delete form;
};

std::function<void(QWidget *, const QString &)> TfrmProcessOrders::OpenManualAllocation =
    [](QWidget *owner, const QString &orderNo) {
        auto *screen = TfrmBase::CreateScreen<TfrmManualAllocateOrder>(owner);
        if (!screen)
            return;
        auto *form = static_cast<TfrmManualAllocateOrder *>(screen);
        // This form is shown without blocking, so no caller is left to delete it; it frees itself
        // on closing.
        form->setAttribute(Qt::WA_DeleteOnClose);
        form->edtOrder()->setText(orderNo);
        form->ShowOrder();
        form->show();
    };

// Turns each selected grid row into an order ID plus its restrictions. A field missing from the
// list adds no restriction. A field that is present but null adds an invalid QVariant, which keeps
// null distinct from an empty string.
QList<TReserveRow> TfrmProcessOrders::SelectedReserveRows() const
{
    QList<TReserveRow> rows;
    for (int recNo : FGrid->SelectedRecNos())
        FGrid->VisitRecord(recNo, [&](TPgQuery &q) {
            TReserveRow row;
            row.OrderID = q.FieldByName("orderid").AsInteger();
            // Only the ticked drill-down fields are in the list, and only they restrict.
            for (const QString &field : TCReserveOrders::RestrictionFields())
                if (q.FindField(field))
                    row.Restriction.append({field, q.FieldByName(field).IsNull()
                                                       ? QVariant()
                                                       : QVariant(q.FieldByName(field).AsString())});
            rows.append(row);
        });
    return rows;
}

// Checks the selection, asks for the allocation type, reserves the lines and runs the allocation.
// Each check returns before anything is reserved.
void TfrmProcessOrders::AllocateSelectedOrders()
{
    if (FGrid->SelectedCount() == 0) {
        ShowInformation(QStringLiteral("Please select one or more order(s) first"));
        return;
    }
    QString modeName;
    qint64 newQty = 0;
    int prevented = 0;
    bool unpack = false, regular = false;
    {
        TQueryTransaction transaction = StartQueryTransaction(*FQry1, false);
        const QString mode = gCore->GetSystemKey(*FQry1, QStringLiteral("PREVENT_ALLOC_MODE")).trimmed();
        // The raw key stands in as the name until a status description is found. The cast to text
        // in the query lets a key that is not a number match no row instead of raising a
        // conversion error.
        modeName = mode;
        if (!mode.isEmpty()) {
            RunSQL(*FQry1, QStringLiteral("select STATUSDESC from STATUS where STATUSID::text = :MODE"),
                   {{QStringLiteral("MODE"), mode}});
            if (!FQry1->Eof())
                modeName = FQry1->FieldByName("STATUSDESC").AsString();
            FQry1->Close();
        }
        for (int recNo : FGrid->SelectedRecNos())
            FGrid->VisitRecord(recNo, [&](TPgQuery &q) {
                // One pass gathers the total new quantity, both kinds of order and the count in
                // the prevented mode. The total is 64-bit, so adding many integer quantities does
                // not overflow.
                newQty += q.FieldByName("qtynw").AsInteger();
                (q.FieldByName("unpackbinid").IsNull() ? regular : unpack) = true;
                if (q.FieldByName("ordermode").AsString() == modeName)
                    ++prevented;
            });
        if (unpack && regular) {
            // The transaction ends before the message opens, so it is not held while the user
            // reads.
            transaction.Rollback();
            ShowError(QStringLiteral("Your selection contains both Unpack and Regular Orders.  Only one kind may be "
                                     "selected per transaction."));
            return;
        }
        transaction.Commit();
    }
    // The test is on the sum, so an order without new quantity passes when others in the selection
    // have some.
    if (newQty <= 0) {
        ShowInformation(QStringLiteral("Your selection does not contain any orders with NEW quantity outstanding.  "
                                       "You can only allocate the NEW quantity on an order"));
        return;
    }
    const int selected = FGrid->SelectedCount();
    // With 5 orders selected and 2 in the prevented mode, the user is asked about the remaining 3.
    // With all 5 in that mode, the second branch stops the run.
    if (prevented > 0 && prevented < selected) {
        if (MessageDlg(QStringLiteral("Your selection contains %1 orders in %2 mode.  Do you want to allocate the "
                                      "remaining %3 orders?")
                           .arg(prevented)
                           .arg(modeName)
                           .arg(selected - prevented),
                       TMsgDlgType::mtInformation, TMsgDlgButtons::mbYesCancel)
            != mrYes)
            return;
    } else if (prevented > 0) {
        ShowInformation(QStringLiteral("The orders you've selected are in ") + modeName
                        + QStringLiteral(" mode and can't be allocated "));
        return;
    }
    if (!SelectAllocateType(this))
        return;
    const int taskID = ReserveOrderLines();
    // A negative ID means the reservation failed and was already reported. Otherwise the task row
    // is written first, because the allocation screen receives nothing but the task ID.
    if (taskID >= 0) {
        TCAllocationTask(*gCore, *FQry1)
            .Write(AllocationTaskRowOf(taskID, AllocateType, QStringLiteral("OrderAllocate")));
        RunAllocation(this, taskID);
    }
    // The list is reloaded after a failed reservation too.
    ShowNewOrders();
}

// Reserves the selected rows under a new task ID and returns that ID, or -1 on failure. One
// transaction covers all rows, so an error on the third of five also undoes the first two.
int TfrmProcessOrders::ReserveOrderLines()
{
    TCReserveOrders reserve(*gCore, *FQry1);
    const int taskID = reserve.NewTaskID();
    // Read once before the loop, so every row of a task takes the same route, server or client.
    const bool server = gCore->GetSystemKeyBool(*FQry1, QStringLiteral("USE_SERVER_ALLOCATION"));
    const QList<TReserveRow> rows = SelectedReserveRows();
    auto *splash = new TfrmProgressSplash;
    // Closing frees the splash, so the pointer must not be used after close() below. Success and
    // the caught failure both reach that call.
    splash->setAttribute(Qt::WA_DeleteOnClose);
    splash->pgbMain()->setRange(0, int(rows.size()));
    splash->show();
    splash->SetMessage(QStringLiteral("Reserving selected order lines for allocation... Please wait."));
    int result = taskID;
    TQueryTransaction transaction = StartQueryTransaction(*FQry1, false);
    try {
        for (const TReserveRow &row : rows) {
            if (server)
                reserve.ReserveServer(taskID, row);
            else
                reserve.ReserveClient(taskID, row);
            splash->StepIt();
        }
        transaction.Commit();
    } catch (const std::exception &e) {
        transaction.Rollback();
        // The task ID is given up with the rollback; callers recognise the failure by the negative
        // value.
        result = -1;
        // The operator sees the one concurrency message, with the real reason under it.
        ShowError(kReserveFailed + QStringLiteral("\r\n") + QString::fromUtf8(e.what()));
    }
    splash->close();
    return result;
}

// Reserves the selected lines and builds a wave order from the new task.
void TfrmProcessOrders::btnCreateWaveOrderClick()
{
    const int taskID = ReserveOrderLines();
    // ReserveOrderLines has already shown its error, so no second message follows.
    if (taskID < 0)
        return;
    // The reservation was committed in its own transaction, so a rollback here undoes only the
    // wave order step.
    TQueryTransaction transaction = StartQueryTransaction(*FQry1, false);
    try {
        TCReserveOrders(*gCore, *FQry1).CreateWaveOrder(taskID);
        transaction.Commit();
    } catch (const std::exception &e) {
        transaction.Rollback();
        ShowError(QString::fromUtf8(e.what()));
        return;
    }
    ShowInformation(QStringLiteral("Wave order created"));
    ShowNewOrders();
}

void TfrmProcessOrders::mnuManualAllocateClick()
{
    if (!FAllocate->Active() || FAllocate->IsEmpty())
        return;
    OpenManualAllocation(this, FAllocate->FieldByName("orderno").AsString().trimmed());
}

// Creates the ppAllocate menu that BuildOrderActions extends.
void TfrmProcessOrders::BuildAllocatePopup()
{
    QMenu *popup = MakeGridPopup(FGrid, "ppAllocate", this);
    QAction *manual = popup->addAction(QStringLiteral("Manual allocate"));
    manual->setObjectName(QStringLiteral("mnuManualAllocate"));
    connect(manual, &QAction::triggered, this, [this] { ShowErrorsOf([this] { mnuManualAllocateClick(); }); });
    // Both updates look up items by name without a null check, so BuildOrderActions must have run
    // before the menu first opens.
    connect(popup, &QMenu::aboutToShow, this, [this] {
        UpdateAllocatePopup();
        UpdateOrderActions();
    });
}

void TfrmProcessOrders::UpdateAllocatePopup()
{
    auto *manual = findChild<QAction *>(QStringLiteral("mnuManualAllocate"));
    // The order of the tests matters: the quantity is read only once the query is known to be open
    // and to have a row.
    manual->setEnabled(FAllocate->Active() && !FAllocate->IsEmpty() && FAllocate->FieldByName("qtynw").AsInteger() > 0
                       && gCore->HasAction(QStringLiteral("mnuManualAllocateOrder")));
}
