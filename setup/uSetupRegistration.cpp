#include "setup/uSetupRegistration.h"

#include "core/shell/uScreenRegistry.h"
#include "core/widgets/ufrmBase.h"
#include "setup/ufrmCouriers.h"
#include "setup/ufrmCustomStatuses.h"
#include "setup/ufrmDimensions.h"
#include "setup/ufrmItems.h"
#include "setup/ufrmProductTypes.h"
#include "setup/ufrmSovrelSetup.h"

void RegisterSetupScreens(TScreenRegistry &registry)
{
    registry.registerScreen(QStringLiteral("TfrmDimensions"), &TfrmBase::CreateScreen<TfrmDimensions>);
    registry.registerScreen(QStringLiteral("TfrmCouriers"), &TfrmBase::CreateScreen<TfrmCouriers>);
    registry.registerScreen(QStringLiteral("TfrmProductTypes"), &TfrmBase::CreateScreen<TfrmProductTypes>);
    registry.registerScreen(QStringLiteral("TfrmCustomStatuses"), &TfrmBase::CreateScreen<TfrmCustomStatuses>);
    registry.registerScreen(QStringLiteral("TfrmItems"), &TfrmBase::CreateScreen<TfrmItems>);
    registry.registerScreen<TfrmSovrelSetup>(QStringLiteral("TfrmSovrelSetup"));
}
