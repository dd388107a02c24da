/*
 * Registers the module's screens under their class names, each with a function that creates the
 * widget for a given owner. RegisterLabelsScreens creates no form itself: it passes the functions
 * to the registry, and a form comes into being when one of them is called. The form headers are
 * included because the templates and lambdas need the complete types.
 */
#include "labels/uLabelsRegistration.h"

#include "core/shell/uScreenRegistry.h"
#include "labels/forms/ufrmRepConsignmentNote.h"
#include "labels/forms/ufrmRepDeliveryBatchGRN.h"
#include "labels/forms/ufrmRepDespatchNote.h"
#include "labels/forms/ufrmRepOrderConfirmation.h"
#include "labels/forms/ufrmRepOrderShipmentNote.h"
#include "labels/forms/ufrmRepRebateRegister.h"
#include "labels/forms/ufrmRepStockTransfers.h"
#include "labels/forms/ufrmSovrelSnapshot.h"
#include "labels/forms/ufrmVoucherPrinting.h"
#include "labels/ufrmLabelPrinters.h"
#include "labels/ufrmLabelTemplates.h"
#include "labels/ufrmPrintSKULabels.h"
#include "labels/ufrmReportPrinters.h"

void RegisterLabelsScreens(TScreenRegistry &registry)
{
    // The text is the name a screen is registered under, so a change here has to be matched
    // wherever the screen is asked for by name. This screen and the next four use the shared
    // template function as their creator.
    registry.registerScreen(QStringLiteral("TfrmLabelTemplates"), &TfrmBase::CreateScreen<TfrmLabelTemplates>);
    registry.registerScreen(QStringLiteral("TfrmLabelPrinters"), &TfrmBase::CreateScreen<TfrmLabelPrinters>);
    registry.registerScreen(QStringLiteral("TfrmReportPrinters"), &TfrmBase::CreateScreen<TfrmReportPrinters>);
    registry.registerScreen(QStringLiteral("TfrmVoucherPrinting"), &TfrmBase::CreateScreen<TfrmVoucherPrinting>);
    // Opened by the main window's Edit menu through the SKU-label dialog interface.
    registry.registerScreen(QStringLiteral("TfrmPrintSKULabels"), &TfrmBase::CreateScreen<TfrmPrintSKULabels>);
    // Opened for a user: failures show in a box.
    registry.registerScreen(QStringLiteral("TfrmRepDespatchNote"), [](QWidget *owner) -> QWidget * {
        auto *form = new TfrmRepDespatchNote(owner);
        // Set before the form is handed over, because the caller gets a plain QWidget and could
        // not reach this setting without a cast.
        form->SetShowErrors(true);
        return form;
    });
    // Created without a call to SetShowErrors, so the form keeps its own default for showing
    // failures.
    registry.registerScreen(QStringLiteral("TfrmRepOrderConfirmation"),
                            [](QWidget *owner) -> QWidget * { return new TfrmRepOrderConfirmation(owner); });
    registry.registerScreen(QStringLiteral("TfrmRepOrderShipmentNote"),
                            [](QWidget *owner) -> QWidget * { return new TfrmRepOrderShipmentNote(owner); });
    registry.registerScreen(QStringLiteral("TfrmRepConsignmentNote"), [](QWidget *owner) -> QWidget * {
        auto *form = new TfrmRepConsignmentNote(owner);
        form->SetShowErrors(true);
        return form;
    });
    // The period reports and the order-age snapshot.
    registry.registerScreen(QStringLiteral("TfrmRepStockTransfers"),
                            [](QWidget *owner) -> QWidget * { return new TfrmRepStockTransfers(owner); });
    registry.registerScreen(QStringLiteral("TfrmRepDeliveryBatchGRN"),
                            [](QWidget *owner) -> QWidget * { return new TfrmRepDeliveryBatchGRN(owner); });
    registry.registerScreen(QStringLiteral("TfrmRepRebateRegister"),
                            [](QWidget *owner) -> QWidget * { return new TfrmRepRebateRegister(owner); });
    registry.registerScreen(QStringLiteral("TfrmSovrelSnapshot"), [](QWidget *owner) -> QWidget * {
        auto *form = new TfrmSovrelSnapshot(owner);
        form->SetShowErrors(true);
        return form;
    });
}
