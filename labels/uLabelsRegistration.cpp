#include "labels/uLabelsRegistration.h"

#include "core/shell/uScreenRegistry.h"
#include "labels/forms/ufrmVoucherPrinting.h"
#include "labels/ufrmLabelPrinters.h"
#include "labels/ufrmLabelTemplates.h"
#include "labels/ufrmPrintSKULabels.h"

void RegisterLabelsScreens(TScreenRegistry &registry)
{
    registry.registerScreen(QStringLiteral("TfrmLabelTemplates"), &TfrmBase::CreateScreen<TfrmLabelTemplates>);
    registry.registerScreen(QStringLiteral("TfrmLabelPrinters"), &TfrmBase::CreateScreen<TfrmLabelPrinters>);
    registry.registerScreen(QStringLiteral("TfrmVoucherPrinting"), &TfrmBase::CreateScreen<TfrmVoucherPrinting>);
    // Opened by the main window's Edit menu through the SKU-label dialog interface.
    registry.registerScreen(QStringLiteral("TfrmPrintSKULabels"), &TfrmBase::CreateScreen<TfrmPrintSKULabels>);
}
