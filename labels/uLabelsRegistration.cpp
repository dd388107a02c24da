#include "labels/uLabelsRegistration.h"

#include "core/shell/uScreenRegistry.h"
#include "labels/forms/ufrmVoucherPrinting.h"

void RegisterLabelsScreens(TScreenRegistry &registry)
{
    registry.registerScreen(QStringLiteral("TfrmVoucherPrinting"), &TfrmBase::CreateScreen<TfrmVoucherPrinting>);
}
