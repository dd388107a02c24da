#include "setup/uSetupRegistration.h"

#include "core/shell/uScreenRegistry.h"
#include "core/widgets/ufrmBase.h"
#include "setup/ufrmBinMaintenance.h"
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
#include "setup/ufrmEditProductWeightDimension.h"
#include "setup/ufrmProductDimensions.h"
#include "setup/ufrmProductMaster.h"
#include "setup/ufrmOrderTypes.h"
#include "setup/ufrmProductTypes.h"
#include "setup/ufrmSelectProduct.h"
#include "setup/ufrmRepBinContents.h"
#include "setup/ufrmRatioPacks.h"
#include "setup/ufrmReasons.h"
#include "setup/ufrmScannerSetup.h"
#include "setup/ufrmServiceLevels.h"
#include "setup/ufrmShipmentHUBs.h"
#include "setup/ufrmSovrelSetup.h"
#include "setup/ufrmSystemSettings.h"
#include "setup/ufrmTouchScreenSettings.h"
#include "setup/ufrmWorkstationSettings.h"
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
    registry.registerScreen(QStringLiteral("TfrmProductMaster"), &TfrmBase::CreateScreen<TfrmProductMaster>);
    registry.registerScreen(QStringLiteral("TfrmProductDimensions"), &TfrmBase::CreateScreen<TfrmProductDimensions>);
    // Dialogs: the menu shows the capture modally; other libraries open the picker by name.
    registry.registerScreen<TfrmEditProductWeightDimension>(QStringLiteral("TfrmEditProductWeightDimension"));
    registry.registerScreen<TfrmSelectProduct>(QStringLiteral("TfrmSelectProduct"));
    registry.registerScreen(QStringLiteral("TfrmReasons"), &TfrmBase::CreateScreen<TfrmReasons>);
    registry.registerScreen(QStringLiteral("TfrmOrderTypes"), &TfrmBase::CreateScreen<TfrmOrderTypes>);
    registry.registerScreen<TfrmScannerSetup>(QStringLiteral("TfrmScannerSetup"));
    registry.registerScreen<TfrmWorkstationSettings>(QStringLiteral("TfrmWorkstationSettings"));
    registry.registerScreen(QStringLiteral("TfrmBinMaintenance"), &TfrmBase::CreateScreen<TfrmBinMaintenance>);
    // Opened modally by the screens that print a bin's contents; they set its BinNo property.
    registry.registerScreen(QStringLiteral("TfrmRepBinContents"),
                            [](QWidget *owner) -> QWidget * { return new TfrmRepBinContents(owner); });
    registry.registerScreen(QStringLiteral("TfrmServiceLevels"), &TfrmBase::CreateScreen<TfrmServiceLevels>);
    registry.registerScreen(QStringLiteral("TfrmShipmentHUBs"), &TfrmBase::CreateScreen<TfrmShipmentHUBs>);
    registry.registerScreen(QStringLiteral("TfrmDestHubs"), &TfrmBase::CreateScreen<TfrmDestHubs>);
    // Settings: a modal dialog of the Setup menu.
    registry.registerScreen<TfrmSystemSettings>(QStringLiteral("TfrmSystemSettings"));
}
