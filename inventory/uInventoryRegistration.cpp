/*
 * Enters the inventory screens in the registry, each as a pair of a text key and a function that
 * creates the screen. Only the addresses of the functions are passed, so no screen is built and no
 * database is needed while this runs. The registry comes in from the caller and nothing is kept
 * here.
 */
#include "inventory/uInventoryRegistration.h"

#include "core/shell/uScreenRegistry.h"
#include "inventory/replenishment/ufrmCreateReplenishment.h"
#include "inventory/enquiry/ufrmDashboards.h"
#include "inventory/enquiry/ufrmHUEnquiries.h"
#include "inventory/enquiry/ufrmInventoryEnquiries.h"
#include "inventory/enquiry/ufrmMovements.h"
#include "inventory/pickunits/ufrmPUMaintenance.h"
#include "inventory/replenishment/ufrmProcessKanban.h"
#include "inventory/movements/ufrmProcessMovements.h"
#include "inventory/enquiry/ufrmStockAdjustments.h"
#include "inventory/transfers/ufrmStockTransfer.h"
#include "inventory/stocktake/ufrmStocktake.h"
#include "inventory/transfers/ufrmStockTransferInstructions.h"
#include "inventory/transfers/ufrmProcessStockTransferInstructions.h"

// A new inventory screen needs its header included above and an entry here. The full class must be
// known, because CreateScreen is instantiated for it at this point.
void RegisterInventoryScreens(TScreenRegistry &registry)
{
    // The key is spelled exactly like the class in each entry. The compiler checks the class but
    // not the text, so a misspelt key still builds; when renaming a class, change both.
    registry.registerScreen(QStringLiteral("TfrmInventoryEnquiries"), &TfrmBase::CreateScreen<TfrmInventoryEnquiries>);
    registry.registerScreen(QStringLiteral("TfrmMovements"), &TfrmBase::CreateScreen<TfrmMovements>);
    registry.registerScreen(QStringLiteral("TfrmPUMaintenance"), &TfrmBase::CreateScreen<TfrmPUMaintenance>);
    registry.registerScreen(QStringLiteral("TfrmStockAdjustments"), &TfrmBase::CreateScreen<TfrmStockAdjustments>);
    // The transfer the user puts together by hand. The host's instructions and their processing
    // are separate screens with longer keys that also contain "StockTransfer", so take care which
    // one you edit.
    registry.registerScreen(QStringLiteral("TfrmStockTransfer"), &TfrmBase::CreateScreen<TfrmStockTransfer>);

    // The HU enquiry (mnuHUEnquiries).
    registry.registerScreen(QStringLiteral("TfrmHUEnquiries"), &TfrmBase::CreateScreen<TfrmHUEnquiries>);

    // The boards the outside replenishment and decanting services keep (mnuDashboards).
    registry.registerScreen(QStringLiteral("TfrmDashboards"), &TfrmBase::CreateScreen<TfrmDashboards>);
    // The stocktake screen (mnuStocktake).
    registry.registerScreen(QStringLiteral("TfrmStocktake"), &TfrmBase::CreateScreen<TfrmStocktake>);
    // Movement processing (mnuProcessMovements).
    registry.registerScreen(QStringLiteral("TfrmProcessMovements"), &TfrmBase::CreateScreen<TfrmProcessMovements>);
    // The host's transfer instructions (mnuStockTransferInstructions).
    registry.registerScreen(QStringLiteral("TfrmStockTransferInstructions"),
                            &TfrmBase::CreateScreen<TfrmStockTransferInstructions>);
    // Carrying them out (mnuProcessStockTransferInstructions).
    registry.registerScreen(QStringLiteral("TfrmProcessStockTransferInstructions"),
                            &TfrmBase::CreateScreen<TfrmProcessStockTransferInstructions>);
    // Once-off replenishment requests (mnuCreateReplenishment).
    registry.registerScreen(QStringLiteral("TfrmCreateReplenishment"), &TfrmBase::CreateScreen<TfrmCreateReplenishment>);
    // Kanban cards (mnuProcessKanban).
    registry.registerScreen(QStringLiteral("TfrmProcessKanban"), &TfrmBase::CreateScreen<TfrmProcessKanban>);
}
