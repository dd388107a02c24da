#include "labels/uLabelsRegistration.h"

#include "core/shell/uScreenRegistry.h"
#include "labels/forms/ufrmVoucherPrinting.h"
#include "labels/ufrmLabelPrinters.h"
#include "labels/ufrmLabelTemplates.h"

void RegisterLabelsScreens(TScreenRegistry &registry)
{
    registry.registerScreen(QStringLiteral("TfrmLabelTemplates"), &TfrmBase::CreateScreen<TfrmLabelTemplates>);
    registry.registerScreen(QStringLiteral("TfrmLabelPrinters"), &TfrmBase::CreateScreen<TfrmLabelPrinters>);
    registry.registerScreen(QStringLiteral("TfrmVoucherPrinting"), &TfrmBase::CreateScreen<TfrmVoucherPrinting>);
}
