// The shipment list's "Complete shipment": the questions before the completion, the
// completion under a progress window, and the despatch notes and shipment note after it.
#include "despatch/processing/ufrmProcessOrders.h"

#include "core/business/uCore.h"
#include "core/dialogs/ufrmProgressSplash.h"
#include "core/shell/udmMain.h"
#include "despatch/shipments/uCompleteShipment.h"
#include "labels/forms/ufrmRepDespatchNote.h"
#include "orders/shipments/uShipments.h"
#include "platform/db/pgquery.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

// These two values are handed to the completion as its poll count and interval: 1200 polls 100 ms
// apart come to 120 seconds. Being static, they apply to every instance of the screen.
int TfrmProcessOrders::ShipmentServerPolls = 1200;
int TfrmProcessOrders::ShipmentServerPollMs = 100;

// Completes the current shipment. Every question comes before the completion starts, and a refusal
// at any of them leaves the shipment unchanged.
void TfrmProcessOrders::mnuCompleteShipmentClick()
{
    if (!FShipments->Active() || FShipments->IsEmpty() || !gCore->HasAction(QStringLiteral("CompleteShipment")))
        return;
    // The ID and description are copied before the first prompt, so later steps do not depend on
    // the grid's current row.
    const int shipment = FShipments->FieldByName("shipmentid").AsInteger();
    const QString desc = FShipments->FieldByName("shipmentdesc").AsString().trimmed();
    TCShipmentCompletionPrints prints(*gCore, *FRead);
    // The tests run left to right: the key is read only for a blank reference, and the question
    // appears only if the key is on.
    if (FShipments->FieldByName("shipmentref").AsString().trimmed().isEmpty()
        && gCore->GetSystemKeyBool(*FRead, QStringLiteral("CONFIRM_BLANK_SHIPMENTREF"))
        && !Confirm(QStringLiteral("Are you sure that the shipment reference must be empty?")))
        return;
    // An outstanding DU declined: the unshipped list shows that destination's DUs.
    auto declined = [this](const QString &destNo, const QString &warning) {
        if (destNo.isEmpty()
            || Confirm(warning + destNo + QStringLiteral("\nWould you like to still complete this shipment?")))
            return false;
        // The search text must be set first, because click() runs the button's handler at once.
        findChild<QLineEdit *>(QStringLiteral("edtUnassignedShipOrderDestSearch"))->setText(destNo);
        findChild<QPushButton *>(QStringLiteral("btnShowUnassignedShipDUs"))->click();
        return true;
    };
    if (declined(prints.OutstandingForDestinations(shipment),
                 QStringLiteral("There are orders/DU's still not linked to a shipment for the shipment's linked "
                                "destinations. Dest No: ")))
        return;
    // This second check runs only when its key is on, and only after the destination check has
    // passed.
    if (gCore->GetSystemKeyBool(*FRead, QStringLiteral("SHIPMENT_VALOUTSTANDINGLOC"))
        && declined(prints.OutstandingForShipmentBin(shipment),
                    QStringLiteral("There are orders/DU's still not linked to a shipment for this shipment's bin "
                                   "number. Dest No: ")))
        return;
    if (!Confirm(QStringLiteral("Are you sure you want to complete shipment '%1'?").arg(desc)))
        return;

    dmMain->UpdateActivity(QStringLiteral("Complete shipment"));
    bool completed = false;
    {
        // Closing the splash frees it.
        QPointer<TfrmProgressSplash> splash = new TfrmProgressSplash;
        splash->SetMessage(QStringLiteral("Completing shipment... Please wait."));
        splash->show();
        TCShipmentCompletion completion(*gCore, *FQry1);
        completion.Bar = splash->pgbMain();
        // The callback holds its own QPointer, which turns null if the splash is destroyed, so
        // later progress text is skipped instead of reaching a freed window.
        completion.OnProgress = [splash](const QString &text) {
            if (splash)
                splash->SetMessage(text);
        };
        completion.PollCount = ShipmentServerPolls;
        completion.PollIntervalMs = ShipmentServerPollMs;
        completed = completion.CompleteShipment(shipment);
        if (splash)
            splash->close();
    }
    // CompleteShipment has shown its failure; nothing of the shipment was archived.
    if (!completed)
        return;
    if (gCore->GetSystemKeyBool(*FRead, QStringLiteral("SHIPMENT_PRINT_DESPATCHNOTE")))
        PrintShipmentDespatchNotes(shipment);
    // This key works in reverse: the shipment note prints unless it is on. A print failure is
    // shown, and the shipment list is still reloaded.
    if (!gCore->GetSystemKeyBool(*FRead, QStringLiteral("DONT_PRINT_SHIPMENTNOTE"))) {
        QString error;
        if (!TCShipmentCompletionPrints::PrintShipmentNote(*gCore, shipment, &error))
            ShowError(error);
    }
    ShowShipments();
}

// Prints the despatch notes for each order of the completed shipment, using the configured number
// of copies.
void TfrmProcessOrders::PrintShipmentDespatchNotes(int shipmentID)
{
    TCShipmentCompletionPrints prints(*gCore, *FRead);
    int copies = 0;
    try {
        copies = prints.DespatchNoteCopies();
    } catch (const std::exception &e) {
        // The completion is committed: the shipment note still follows.
        ShowError(QString::fromUtf8(e.what()));
        return;
    }
    const QStringList orders = prints.ShippedOrderNos(shipmentID);
    // A copy count of zero or less turns printing off, and a shipment without orders needs no
    // form.
    if (copies <= 0 || orders.isEmpty())
        return;
    TfrmRepDespatchNote note(this, &dmMain->dbMain());
    note.SetShowErrors(true);
    // One form serves all orders. With 3 orders and 2 copies there are up to 6 prints; if the
    // second order's first copy fails, its second is skipped and the third order follows.
    for (const QString &orderNo : orders)
        for (int copy = 0; copy < copies; ++copy)
            if (!note.PrintDespatchNote(orderNo, false, QStringLiteral("Default")))
                break; // shown by the form; the next order still prints
}
