/*
 * Connects the setup screens to the names they are opened by. The single function fills the
 * registry it is given, pairing a class name as text with a way to create that form. It keeps no
 * state, so the registry must be filled before anything looks up one of these names. Three forms
 * of registration appear: the CreateScreen factory of TfrmBase, the class as template argument,
 * and a lambda.
 */
#include "setup/uSetupRegistration.h"

#include "core/shell/uScreenRegistry.h"
#include "core/widgets/ufrmBase.h"
#include "setup/bins/ufrmBinMaintenance.h"
#include "setup/clients/ufrmClients.h"
#include "setup/couriers/ufrmCouriers.h"
#include "setup/clients/ufrmCustomerReferences.h"
#include "setup/clients/ufrmCustomers.h"
#include "setup/codes/ufrmDepartments.h"
#include "setup/destinations/ufrmDestHUBs.h"
#include "setup/measures/ufrmDimensions.h"
#include "setup/measures/ufrmItemRatios.h"
#include "setup/layout/ufrmLayout.h"
#include "setup/destinations/ufrmLocations.h"
#include "setup/codes/ufrmCustomStatuses.h"
#include "setup/measures/ufrmDimensions.h"
#include "setup/clients/ufrmItems.h"
#include "setup/measures/ufrmEditProductWeightDimension.h"
#include "setup/measures/ufrmProductDimensions.h"
#include "setup/products/ufrmProductMaster.h"
#include "setup/codes/ufrmOrderTypes.h"
#include "setup/codes/ufrmProductTypes.h"
#include "setup/products/ufrmSelectProduct.h"
#include "setup/bins/ufrmRepBinContents.h"
#include "setup/measures/ufrmRatioPacks.h"
#include "setup/codes/ufrmReasons.h"
#include "setup/settings/ufrmScannerSetup.h"
#include "setup/couriers/ufrmServiceLevels.h"
#include "setup/destinations/ufrmShipmentHUBs.h"
#include "setup/couriers/ufrmSovrelSetup.h"
#include "setup/settings/ufrmSystemSettings.h"
#include "setup/settings/ufrmTouchScreenSettings.h"
#include "setup/settings/ufrmWorkstationSettings.h"
#include "setup/layout/ufrmZones.h"

// Builds no form itself; it hands over the means to build one. A new setup screen needs its header
// included above and a line here, and until then it cannot be found by name in this registry.
void RegisterSetupScreens(TScreenRegistry &registry)
{
    // The name is plain text that the compiler does not compare with the class beside it. After
    // renaming a class, change the text as well, together with the places that open the screen by
    // it.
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
    // Registered by class alone, without CreateScreen. The other entries in this form are the
    // product capture, the product picker, and the scanner, workstation and system settings.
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
    // Back to the CreateScreen form. The bin contents entry after it uses a lambda instead, which
    // passes the owner on to the constructor, so Qt's parent ownership applies to the form if an
    // owner is given.
    registry.registerScreen(QStringLiteral("TfrmBinMaintenance"), &TfrmBase::CreateScreen<TfrmBinMaintenance>);
    // Opened modally by the screens that print a bin's contents; they set its BinNo property.
    registry.registerScreen(QStringLiteral("TfrmRepBinContents"),
                            [](QWidget *owner) -> QWidget * { return new TfrmRepBinContents(owner); });
    registry.registerScreen(QStringLiteral("TfrmServiceLevels"), &TfrmBase::CreateScreen<TfrmServiceLevels>);
    registry.registerScreen(QStringLiteral("TfrmShipmentHUBs"), &TfrmBase::CreateScreen<TfrmShipmentHUBs>);
    // Spelled "Hubs", unlike the "HUBs" of the shipment screen above. Text that opens this screen
    // must follow the spelling used here.
    registry.registerScreen(QStringLiteral("TfrmDestHubs"), &TfrmBase::CreateScreen<TfrmDestHubs>);
    // Settings: a modal dialog of the Setup menu.
    registry.registerScreen<TfrmSystemSettings>(QStringLiteral("TfrmSystemSettings"));
}
