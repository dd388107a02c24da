#include "setup/uSetupRegistration.h"

#include "core/shell/uScreenRegistry.h"
#include "core/widgets/ufrmBase.h"
#include "setup/ufrmDimensions.h"

void RegisterSetupScreens(TScreenRegistry &registry)
{
    registry.registerScreen(QStringLiteral("TfrmDimensions"), &TfrmBase::CreateScreen<TfrmDimensions>);
}
