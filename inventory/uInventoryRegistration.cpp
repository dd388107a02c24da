#include "inventory/uInventoryRegistration.h"

#include "core/shell/uScreenRegistry.h"
#include "inventory/ufrmCreateReplenishment.h"
#include "inventory/ufrmDashboards.h"
#include "inventory/ufrmHUEnquiries.h"
#include "inventory/ufrmInventoryEnquiries.h"
#include "inventory/ufrmMovements.h"
#include "inventory/ufrmPUMaintenance.h"
#include "inventory/ufrmProcessKanban.h"
#include "inventory/ufrmProcessMovements.h"
#include "inventory/ufrmStockAdjustments.h"
#include "inventory/ufrmStockTransfer.h"
#include "inventory/ufrmStocktake.h"
#include "inventory/ufrmStockTransferInstructions.h"
#include "inventory/ufrmProcessStockTransferInstructions.h"

void RegisterInventoryScreens(TScreenRegistry &registry)
{
    registry.registerScreen(QStringLiteral("TfrmInventoryEnquiries"), &TfrmBase::CreateScreen<TfrmInventoryEnquiries>);
    registry.registerScreen(QStringLiteral("TfrmMovements"), &TfrmBase::CreateScreen<TfrmMovements>);
    registry.registerScreen(QStringLiteral("TfrmPUMaintenance"), &TfrmBase::CreateScreen<TfrmPUMaintenance>);
    registry.registerScreen(QStringLiteral("TfrmStockAdjustments"), &TfrmBase::CreateScreen<TfrmStockAdjustments>);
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
