#include "setup/uSetupRegistration.h"

#include "core/shell/uScreenRegistry.h"
#include "core/widgets/ufrmBase.h"
#include "setup/ufrmCouriers.h"
#include "setup/ufrmDimensions.h"
#include "setup/ufrmItemRatios.h"
#include "setup/ufrmLayout.h"
#include "setup/ufrmRatioPacks.h"
#include "setup/ufrmSovrelSetup.h"
#include "setup/ufrmZones.h"

void RegisterSetupScreens(TScreenRegistry &registry)
{
    registry.registerScreen(QStringLiteral("TfrmDimensions"), &TfrmBase::CreateScreen<TfrmDimensions>);
    registry.registerScreen(QStringLiteral("TfrmCouriers"), &TfrmBase::CreateScreen<TfrmCouriers>);
    registry.registerScreen(QStringLiteral("TfrmLayout"), &TfrmBase::CreateScreen<TfrmLayout>);
    registry.registerScreen(QStringLiteral("TfrmZones"), &TfrmBase::CreateScreen<TfrmZones>);
    registry.registerScreen(QStringLiteral("TfrmItemRatios"), &TfrmBase::CreateScreen<TfrmItemRatios>);
    registry.registerScreen(QStringLiteral("TfrmRatioPacks"), &TfrmBase::CreateScreen<TfrmRatioPacks>);
    registry.registerScreen<TfrmSovrelSetup>(QStringLiteral("TfrmSovrelSetup"));
}
