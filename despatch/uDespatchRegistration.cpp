/*
 * Ties the despatch screens to the names they are opened by, and connects shipment completion to
 * the printing of the note. Each registration stores a factory, so a form is created when its
 * factory is called and not here. Most screens use the shared CreateScreen template, while the two
 * report forms have factories of their own.
 */
#include "despatch/uDespatchRegistration.h"

#include "core/shell/uScreenRegistry.h"
#include "despatch/despatching/ufrmRepDUConfirmNote.h"
#include "despatch/processing/ufrmProcessOrders.h"
#include "despatch/shipments/uCompleteShipment.h"
#include "despatch/shipments/uRepShipmentNote.h"
#include "despatch/shipments/ufrmRepShipmentNote.h"
#include "despatch/shipments/ufrmShipments.h"
#include "despatch/ufrmDespatchedStock.h"
#include "despatch/ufrmOrderAssignment.h"
#include "despatch/ufrmProcessKitOrders.h"
#include "despatch/ufrmSubstitutions.h"

void RegisterDespatchScreens(TScreenRegistry &registry)
{
    // The order-processing screen (mnuProcessOrders).
    registry.registerScreen(QStringLiteral("TfrmProcessOrders"), &TfrmBase::CreateScreen<TfrmProcessOrders>);
    // The despatch enquiries (mnuDespatchedStock, mnuSubstitutions).
    registry.registerScreen(QStringLiteral("TfrmDespatchedStock"), &TfrmBase::CreateScreen<TfrmDespatchedStock>);
    registry.registerScreen(QStringLiteral("TfrmSubstitutions"), &TfrmBase::CreateScreen<TfrmSubstitutions>);
    // Pick-work assignment (mnuOrderAssignment).
    registry.registerScreen(QStringLiteral("TfrmOrderAssignment"), &TfrmBase::CreateScreen<TfrmOrderAssignment>);
    // Kit-order processing (mnuProcessKitOrders).
    registry.registerScreen(QStringLiteral("TfrmProcessKitOrders"), &TfrmBase::CreateScreen<TfrmProcessKitOrders>);
    // The DU confirmation note (mnuRepDUConfirmNote).
    registry.registerScreen(QStringLiteral("TfrmRepDUConfirmNote"), [](QWidget *owner) -> QWidget * {
        // This form needs a call after construction, so its factory switches the showing of errors
        // on before handing the form over.
        auto *form = new TfrmRepDUConfirmNote(owner);
        form->SetShowErrors(true);
        return form;
    });
    // The shipment enquiry (mnuShipments) and the shipment note (mnuRepShipmentNote).
    registry.registerScreen(QStringLiteral("TfrmShipments"), &TfrmBase::CreateScreen<TfrmShipments>);
    registry.registerScreen(QStringLiteral("TfrmRepShipmentNote"),
                            [](QWidget *owner) -> QWidget * { return new TfrmRepShipmentNote(owner); });
    // A completed shipment prints its note through the shipment-note form.
    TCShipmentCompletionPrints::PrintShipmentNote = [](TCore &core, int shipmentID, QString *error) {
        // The leading :: names the free function, not the static hook of the same name that is
        // being assigned. Its result goes back unchanged, and the caller's error pointer is passed
        // straight through. The hook is static, so this one assignment serves all completions.
        return ::PrintShipmentNote(core, shipmentID, error);
    };
}
