#include "setup/uSetupRegistration.h"

#include "core/shell/uScreenRegistry.h"
#include "core/widgets/ufrmBase.h"
#include "setup/ufrmClients.h"
#include "setup/ufrmCouriers.h"
#include "setup/ufrmCustomerReferences.h"
#include "setup/ufrmCustomers.h"
#include "setup/ufrmDepartments.h"
#include "setup/ufrmDestHUBs.h"
#include "setup/ufrmDimensions.h"
#include "setup/ufrmItemRatios.h"
#include "setup/ufrmLayout.h"
#include "setup/ufrmLocations.h"
#include "setup/ufrmCustomStatuses.h"
#include "setup/ufrmDimensions.h"
#include "setup/ufrmItems.h"
#include "setup/ufrmProductTypes.h"
#include "setup/ufrmRatioPacks.h"
#include "setup/ufrmServiceLevels.h"
#include "setup/ufrmShipmentHUBs.h"
#include "setup/ufrmSovrelSetup.h"
#include "setup/ufrmTouchScreenSettings.h"
#include "setup/ufrmZones.h"

void RegisterSetupScreens(TScreenRegistry &registry)
{
    registry.registerScreen(QStringLiteral("TfrmDimensions"), &TfrmBase::CreateScreen<TfrmDimensions>);
    registry.registerScreen(QStringLiteral("TfrmCouriers"), &TfrmBase::CreateScreen<TfrmCouriers>);
    registry.registerScreen(QStringLiteral("TfrmLayout"), &TfrmBase::CreateScreen<TfrmLayout>);
    registry.registerScreen(QStringLiteral("TfrmZones"), &TfrmBase::CreateScreen<TfrmZones>);
    registry.registerScreen(QStringLiteral("TfrmClients"), &TfrmBase::CreateScreen<TfrmClients>);
    registry.registerScreen(QStringLiteral("TfrmCustomers"), &TfrmBase::CreateScreen<TfrmCustomers>);
    registry.registerScreen(QStringLiteral("TfrmDepartments"), &TfrmBase::CreateScreen<TfrmDepartments>);
    registry.registerScreen(QStringLiteral("TfrmCustomerReferences"), &TfrmBase::CreateScreen<TfrmCustomerReferences>);
    registry.registerScreen(QStringLiteral("TfrmLocations"), &TfrmBase::CreateScreen<TfrmLocations>);
    registry.registerScreen(QStringLiteral("TfrmProductTypes"), &TfrmBase::CreateScreen<TfrmProductTypes>);
    registry.registerScreen(QStringLiteral("TfrmCustomStatuses"), &TfrmBase::CreateScreen<TfrmCustomStatuses>);
    registry.registerScreen(QStringLiteral("TfrmItems"), &TfrmBase::CreateScreen<TfrmItems>);
    registry.registerScreen(QStringLiteral("TfrmTouchScreenSettings"), &TfrmBase::CreateScreen<TfrmTouchScreenSettings>);
    registry.registerScreen(QStringLiteral("TfrmItemRatios"), &TfrmBase::CreateScreen<TfrmItemRatios>);
    registry.registerScreen(QStringLiteral("TfrmRatioPacks"), &TfrmBase::CreateScreen<TfrmRatioPacks>);
    registry.registerScreen<TfrmSovrelSetup>(QStringLiteral("TfrmSovrelSetup"));
    registry.registerScreen(QStringLiteral("TfrmServiceLevels"), &TfrmBase::CreateScreen<TfrmServiceLevels>);
    registry.registerScreen(QStringLiteral("TfrmShipmentHUBs"), &TfrmBase::CreateScreen<TfrmShipmentHUBs>);
    registry.registerScreen(QStringLiteral("TfrmDestHubs"), &TfrmBase::CreateScreen<TfrmDestHubs>);
}
