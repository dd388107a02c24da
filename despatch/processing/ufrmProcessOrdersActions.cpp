// The order actions of the order-processing screen: rollback, release, VAS, sub-packs,
// volume consolidation and the order sequence number, and the PTL sequence lookup.
#include "despatch/processing/ufrmProcessOrders.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uPrompts.h"
#include "core/shell/udmMain.h"
#include "despatch/processing/uProcessOrderActions.h"
#include "orders/closing/ufrmRollbackOrder.h"
#include "orders/options/uOrderReports.h"
#include "orders/options/ufrmEditOrderVAS.h"
#include "orders/options/ufrmSubPacks.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace {

// The same name is used to test whether the report is available and to open it, so the menu state
// and the click handler stay in step.
const QString kOrderVASReport = QStringLiteral("TfrmRepOrderVAS");

} // namespace

// Asks for the number and returns false on cancel, leaving sequenceNo untouched. " 12 " gives 12,
// a blank answer gives the next number, and "12a" throws, which the menu connection passes to
// ShowErrorsOf. It is a static function object, so the prompt can be replaced without changing the
// click handler.
std::function<bool(QWidget *, int &)> TfrmProcessOrders::AskSequenceNo = [](QWidget *, int &sequenceNo) {
    // A blank answer takes the next number of the sequence.
    QString typed;
    if (InputQuery(typed, QStringLiteral("Set order sequence number"),
                   QStringLiteral("Sequence number (blank for the next one)"), QString())
        != mrOk)
        return false;
    bool ok = false;
    // toInt also reports failure for empty text, so the check below must exclude a blank answer
    // before treating a failure as a bad number.
    const int value = typed.trimmed().toInt(&ok);
    if (!typed.trimmed().isEmpty() && !ok)
        throw std::runtime_error("'" + typed.trimmed().toStdString() + "' is not a valid number");
    TPgQuery q(&dmMain->dbMain(), nullptr);
    sequenceNo = typed.trimmed().isEmpty() ? TCProcessOrderActions(*gCore, q).NextSequenceNo() : value;
    return true;
};

// Reduces the dialog result to two values: anything but Accepted counts as cancel.
std::function<TModalResult(QWidget *, QDialog &)> TfrmProcessOrders::ShowOrderDialog = [](QWidget *, QDialog &dialog) {
    return dialog.exec() == QDialog::Accepted ? mrOk : mrCancel;
};

std::function<TModalResult(TModalForm &)> TfrmProcessOrders::ShowOrderForm = [](TModalForm &form) {
    return form.ShowModal();
};

// Adds the order actions to the existing ppAllocate menu and connects the two order buttons.
// BuildAllocatePopup must have run first and both buttons must exist, because the lookups are used
// without a null check.
void TfrmProcessOrders::BuildOrderActions()
{
    auto *popup = findChild<QMenu *>(QStringLiteral("ppAllocate"));
    // The object name given here is the key by which UpdateOrderActions finds the item again, so a
    // rename has to be made in both methods.
    auto add = [&](const char *name, const char *caption, void (TfrmProcessOrders::*handler)()) {
        QAction *action = popup->addAction(QLatin1String(caption));
        action->setObjectName(QLatin1String(name));
        // The handler is captured by value because the connection outlives this lambda's
        // parameters.
        connect(action, &QAction::triggered, this, [this, handler] { ShowErrorsOf([this, handler] { (this->*handler)(); }); });
        return action;
    };
    popup->addSeparator();
    add("mnuEditVAS", "Edit VAS", &TfrmProcessOrders::mnuEditVASClick);
    add("mnuPrintVAS", "Print VAS", &TfrmProcessOrders::mnuPrintVASClick);
    popup->addSeparator();
    add("mnuActivateSubPack", "Activate sub-pack", &TfrmProcessOrders::mnuActivateSubPackClick);
    // Qt flips the tick of a checkable item when it is clicked. The click handler therefore works
    // from the row's value, and UpdateOrderActions sets the tick again when the menu next opens.
    add("mnuVolumeConsolidation", "Volume Consolidation", &TfrmProcessOrders::mnuVolumeConsolidationClick)->setCheckable(true);
    popup->addSeparator();
    add("mnuViewSequenceNumbers", "View sequence numbers", &TfrmProcessOrders::mnuViewSequenceNumbersClick);
    add("mnuSetSequenceNo", "Set order sequence number", &TfrmProcessOrders::mnuSetSequenceNoClick);
    connect(findChild<QPushButton *>(QStringLiteral("btnRollbackOrder")), &QPushButton::clicked, this,
            [this] { ShowErrorsOf([this] { btnRollbackOrderClick(); }); });
    connect(findChild<QPushButton *>(QStringLiteral("btnReleaseOrder")), &QPushButton::clicked, this,
            [this] { ShowErrorsOf([this] { btnReleaseOrderClick(); }); });
}

// Runs each time the popup is about to show, so the items reflect the current row and the user's
// rights at that moment.
void TfrmProcessOrders::UpdateOrderActions()
{
    const bool rows = FAllocate->Active() && !FAllocate->IsEmpty();
    // Gives 0 when there is no current row, so no field is read from a closed or empty query and
    // the flag tests simply fail.
    auto field = [&](const char *name) { return rows ? FAllocate->FieldByName(name).AsInteger() : 0; };
    auto set = [&](const char *name, bool enabled) { findChild<QAction *>(QLatin1String(name))->setEnabled(enabled); };
    set("mnuEditVAS", rows && gCore->HasAction(QStringLiteral("EditVAS")));
    // The VAS report belongs to the reports; without it the item stays off.
    set("mnuPrintVAS", rows && gCore->HasAction(QStringLiteral("mnuRepOrderVAS")) && OrderReportAvailable(kOrderVASReport));
    set("mnuActivateSubPack", rows && field("subpack") == 1 && gCore->HasAction(QStringLiteral("ActivateSubPack")));
    set("mnuVolumeConsolidation", rows && gCore->HasAction(QStringLiteral("SetVolumeConsolidation")));
    // setChecked emits toggled but not triggered, so showing the row's value does not start
    // mnuVolumeConsolidationClick.
    findChild<QAction *>(QStringLiteral("mnuVolumeConsolidation"))->setChecked(field("volumeconsolidation") == 1);
    set("mnuViewSequenceNumbers", rows && field("ptlintegrated") == 1);
    set("mnuSetSequenceNo", gCore->HasAction(QStringLiteral("SetOrderSequenceNo")));
}

// Rolls back the current row's order after two safeguards: the user retypes its number, then
// confirms. The list is reloaded only if the rollback form ends with mrOk.
void TfrmProcessOrders::btnRollbackOrderClick()
{
    if (!FAllocate->Active() || FAllocate->IsEmpty()) {
        ShowInformation(QStringLiteral("Select an order first"));
        return;
    }
    // Number and ID are taken together before any prompt opens, so the text that is checked and
    // the ID that is rolled back come from the same row.
    const QString current = FAllocate->FieldByName("orderno").AsString().trimmed();
    const int orderID = FAllocate->FieldByName("orderid").AsInteger();
    QString typed;
    if (InputText(typed, QStringLiteral("Rollback"), QStringLiteral("Order number to roll back"), QString()) != mrOk)
        return;
    typed = typed.trimmed();
    // The number typed confirms the row: another number rolls nothing back.
    if (typed.compare(current, Qt::CaseInsensitive) != 0) {
        ShowInformation(QStringLiteral("The order number entered does not match the selected order."));
        return;
    }
    if (!Confirm(QStringLiteral("Rollback all allocated stock for order '") + typed + QStringLiteral("'?")))
        return;
    TfrmRollbackOrder dialog(this);
    if (!dialog.Opened())
        return;
    // The form gets its order only after it reports that it opened, and before it is shown.
    dialog.OrderID = orderID;
    if (ShowOrderForm(dialog) == mrOk)
        ShowNewOrders();
}

// Releases the current order through CloseOrderInteractive with part despatch allowed, and reloads
// the list on success.
void TfrmProcessOrders::btnReleaseOrderClick()
{
    if (!FAllocate->Active() || FAllocate->IsEmpty())
        return;
    auto *button = findChild<QPushButton *>(QStringLiteral("btnReleaseOrder"));
    button->setEnabled(false);
    // The guard enables the button again on every way out, including an exception. Until then the
    // disabled button blocks a second click on the same order.
    const auto enable = qScopeGuard([button] { button->setEnabled(true); });
    dmMain->UpdateActivity(QStringLiteral("Releasing an order"));
    TCloseOrderOptions options;
    options.PartDespatch = true;
    QString text;
    // A false result with empty text ends quietly; only a result that brings a message is shown as
    // an error.
    if (CloseOrderInteractive(FAllocate->FieldByName("orderid").AsInteger(), text, options))
        ShowNewOrders();
    else if (!text.isEmpty())
        ShowError(text);
}

void TfrmProcessOrders::mnuEditVASClick()
{
    if (!FAllocate->Active() || FAllocate->IsEmpty())
        return;
    TfrmEditOrderVAS dialog(this);
    if (!dialog.Opened())
        return;
    dialog.OrderID = FAllocate->FieldByName("orderid").AsInteger();
    dialog.SetOrderNo(FAllocate->FieldByName("orderno").AsString().trimmed());
    // The form's result is ignored and the list is reloaded even after a cancel.
    ShowOrderForm(dialog);
    ShowNewOrders();
}

void TfrmProcessOrders::mnuPrintVASClick()
{
    if (!FAllocate->Active() || FAllocate->IsEmpty())
        return;
    OpenOrderReport(kOrderVASReport, this, FAllocate->FieldByName("orderno").AsString().trimmed());
}

void TfrmProcessOrders::mnuActivateSubPackClick()
{
    if (!FAllocate->Active() || FAllocate->IsEmpty())
        return;
    TfrmSubPacks dialog(this);
    if (!dialog.Opened())
        return;
    dialog.OrderID = FAllocate->FieldByName("orderid").AsInteger();
    // The sub-pack form needs the order's status as well as its ID, both from the current row.
    dialog.OrderStatusID = FAllocate->FieldByName("statusid").AsInteger();
    ShowOrderForm(dialog);
    // The form's own Activated() flag decides on the reload, not the way it was closed.
    if (dialog.Activated())
        ShowNewOrders();
}

// Toggles the flag on the current order in its own transaction.
void TfrmProcessOrders::mnuVolumeConsolidationClick()
{
    if (!FAllocate->Active() || FAllocate->IsEmpty())
        return;
    // Any non-zero value turns to 0 and 0 turns to 1, so a row holding 1 is switched off and an
    // empty flag that reads as 0 is switched on.
    const int value = FAllocate->FieldByName("volumeconsolidation").AsInteger() != 0 ? 0 : 1;
    const int orderID = FAllocate->FieldByName("orderid").AsInteger();
    TQueryTransaction transaction = StartQueryTransaction(*FQry2, false);
    try {
        TCProcessOrderActions(*gCore, *FQry2).SetVolumeConsolidation(orderID, value);
        transaction.Commit();
    } catch (const std::exception &e) {
        // Rolled back before the message, so the transaction does not stay open while the user
        // reads it.
        transaction.Rollback();
        ShowInformation(QStringLiteral("An error occured while trying to set volume consolidation.\r\n")
                        + QString::fromUtf8(e.what()));
        return;
    }
    ShowNewOrders();
}

// Gives one sequence number to all selected rows, unlike the neighbouring actions, which work on
// the current row.
void TfrmProcessOrders::mnuSetSequenceNoClick()
{
    // The menu item is enabled by the user's right alone, so an empty selection has to be caught
    // here.
    if (FGrid->SelectedCount() == 0) {
        ShowInformation(QStringLiteral("No data selected."));
        return;
    }
    int sequenceNo = 0;
    if (!AskSequenceNo(this, sequenceNo))
        return;
    // The IDs are collected before the transaction starts. With three rows selected and 7 entered,
    // the list of three IDs and the single 7 go to SetSequenceNo in one call.
    QList<int> orders;
    for (int recNo : FGrid->SelectedRecNos())
        FGrid->VisitRecord(recNo, [&](TPgQuery &q) { orders.append(q.FieldByName("orderid").AsInteger()); });
    // There is no catch here: an exception skips the commit and the reload and reaches
    // ShowErrorsOf in the menu connection.
    TQueryTransaction transaction = StartQueryTransaction(*FQry2, false);
    TCProcessOrderActions(*gCore, *FQry2).SetSequenceNo(orders, sequenceNo);
    transaction.Commit();
    ShowNewOrders();
}

void TfrmProcessOrders::mnuViewSequenceNumbersClick()
{
    if (!FAllocate->Active() || FAllocate->IsEmpty())
        return;
    // The dialog reads its data when shown, so OrderID must be set before ShowOrderDialog.
    TfrmPTLSequenceLookup dialog(this);
    dialog.OrderID = FAllocate->FieldByName("orderid").AsInteger();
    ShowOrderDialog(this, dialog);
}

TfrmPTLSequenceLookup::TfrmPTLSequenceLookup(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmPTLSequenceLookup"));
    setWindowTitle(QStringLiteral("PTL Sequence numbers"));
    FOrderNo = new QLineEdit(this);
    FOrderNo->setObjectName(QStringLiteral("edtOrderNo"));
    FSequence = new QLineEdit(this);
    FSequence->setObjectName(QStringLiteral("edtOrderSequence"));
    FNumbers = new QPlainTextEdit(this);
    FNumbers->setObjectName(QStringLiteral("mmbSequenceNumbers"));
    for (QLineEdit *e : {FOrderNo, FSequence})
        e->setReadOnly(true);
    FNumbers->setReadOnly(true);
    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("Order"), FOrderNo);
    fields->addRow(QStringLiteral("Sequence"), FSequence);
    auto *group = new QGroupBox(QStringLiteral(" Assigned Sequence Numbers "), this);
    (new QVBoxLayout(group))->addWidget(FNumbers);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    // The stretch of 1 gives the number list all spare height when the dialog is enlarged.
    layout->addWidget(group, 1);
    layout->addWidget(buttons);
}

// The base class handles the event first; the read then runs under ShowErrorsOf.
void TfrmPTLSequenceLookup::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    ShowErrorsOf([this] { FormShow(); });
}

void TfrmPTLSequenceLookup::FormShow()
{
    // An unset or negative ID leaves the fields as they are without touching the database.
    if (OrderID <= 0)
        return;
    TPgQuery q(&dmMain->dbMain(), nullptr);
    const TPTLSequence sequence = TCProcessOrderActions(*gCore, q).ReadPTLSequence(OrderID);
    if (sequence.Found) {
        FOrderNo->setText(sequence.OrderNo);
        FSequence->setText(sequence.SequenceNo);
    }
    // The list is emptied even when no sequence was found, and then filled with one number per
    // line.
    FNumbers->clear();
    FNumbers->setPlainText(sequence.Numbers.join(u'\n'));
}
