/*
 * Fills the screen registry with a factory per screen name and sets three hooks through which the
 * rest of the application uses this library. Report forms go in through the registry's template,
 * which needs just the class. Site management and the enquiry screens bring a factory from
 * TfrmBase, and three multi-site forms bring a lambda. The hooks hand the main window, the grid
 * tools and the product master screen a function to call, so that the site list is released, grids
 * are exported and the product extract is written here without a call back into a form.
 */
#include "reports/uReportsRegistration.h"

#include "core/grid/uGridTools.h"

#include "core/shell/uScreenRegistry.h"
#include "platform/db/pgquery.h"
#include "reports/workbook/uFlexCel.h"
#include "reports/workbook/uFlexCelReports.h"
#include "reports/performance/ufrmRepDailyPerformance.h"
#include "reports/stock/ufrmRepInventory.h"
#include "reports/outbound/ufrmRepOrderTrace.h"
#include "reports/sites/ufrmSites.h"
#include "reports/stock/ufrmRepStocktake.h"
#include "reports/stock/ufrmRepBins.h"
#include "reports/outbound/ufrmRepShipments.h"
#include "reports/outbound/ufrmStoreOrderReports.h"
#include "reports/performance/ufrmRepPackAccuracy.h"
#include "reports/performance/ufrmRepDUCountError.h"
#include "reports/inbound/ufrmRepReceiving.h"
#include "reports/performance/ufrmRepUserPerformance.h"
#include "reports/sites/ufrmRepSitePerformance.h"
#include "reports/sites/uSites.h"
#include "core/shell/ufrmMDIMain.h"
#include "setup/products/uProductMasterExtract.h"
#include "reports/enquiries/ufrmExportedFiles.h"
#include "reports/enquiries/ufrmOrderAllocationHistory.h"
#include "reports/enquiries/ufrmPOEnquiries.h"
#include "reports/enquiries/ufrmTripEnquiries.h"
#include "reports/inbound/ufrmRepVix.h"

// Has to run before a screen is looked up or a grid is exported, since the names and hooks exist
// only afterwards. The registry is passed in, whereas the release hook, the exporter and the
// extractor are set through free functions and are not tied to that object.
void RegisterReportsScreens(TScreenRegistry &registry)
{
    // The string is the key of the screen and repeats the class name. The compiler does not link
    // the two: when a class is renamed, the key has to stay for as long as something looks the
    // screen up by the old text.
    registry.registerScreen<TfrmRepDailyOrderPerformance>(QStringLiteral("TfrmRepDailyOrderPerformance"));
    registry.registerScreen<TfrmRepMovePerformance>(QStringLiteral("TfrmRepMovePerformance"));
    registry.registerScreen<TfrmRepDailyThroughput>(QStringLiteral("TfrmRepDailyThroughput"));
    registry.registerScreen<TfrmRepInventoryRecon>(QStringLiteral("TfrmRepInventoryRecon"));
    registry.registerScreen<TfrmRepStockAge>(QStringLiteral("TfrmRepStockAge"));
    registry.registerScreen<TfrmRepOrderTrace>(QStringLiteral("TfrmRepOrderTrace"));
    registry.registerScreen<TfrmRepOrderVAS>(QStringLiteral("TfrmRepOrderVAS"));
    registry.registerScreen<TfrmRepUserPerformance>(QStringLiteral("TfrmRepUserPerformance"));
    registry.registerScreen<TfrmRepHUsNotProcessed>(QStringLiteral("TfrmRepHUsNotProcessed"));
    registry.registerScreen<TfrmRepReceiving>(QStringLiteral("TfrmRepReceiving"));
    registry.registerScreen<TfrmRepDeliveryOffloads>(QStringLiteral("TfrmRepDeliveryOffloads"));
    registry.registerScreen<TfrmSupplierPerf>(QStringLiteral("TfrmSupplierPerf"));
    registry.registerScreen<TfrmRepShipments>(QStringLiteral("TfrmRepShipments"));
    registry.registerScreen<TfrmStoreOrderRep>(QStringLiteral("TfrmStoreOrderRep"));
    registry.registerScreen<TfrmRepDespatchedOrderExport>(QStringLiteral("TfrmRepDespatchedOrderExport"));
    registry.registerScreen<TfrmRepPackAccuracy>(QStringLiteral("TfrmRepPackAccuracy"));
    registry.registerScreen<TfrmRepDUCountError>(QStringLiteral("TfrmRepDUCountError"));
    registry.registerScreen<TfrmRepTiming>(QStringLiteral("TfrmRepTiming"));
    registry.registerScreen<TfrmRepBinAge>(QStringLiteral("TfrmRepBinAge"));
    registry.registerScreen<TfrmRepBinStatus>(QStringLiteral("TfrmRepBinStatus"));
    registry.registerScreen<TfrmRepStocktakeHistory>(QStringLiteral("TfrmRepStocktakeHistory"));
    registry.registerScreen<TfrmRepStocktakeActivity>(QStringLiteral("TfrmRepStocktakeActivity"));
    registry.registerScreen<TfrmRepStocktakeComparison>(QStringLiteral("TfrmRepStocktakeComparison"));
    // The client report pack.
    registry.registerScreen<TfrmRepVixReport29>(QStringLiteral("TfrmRepVixReport29"));
    registry.registerScreen<TfrmRepVixRecevingAgeing>(QStringLiteral("TfrmRepVixRecevingAgeing"));
    registry.registerScreen<TfrmRepVixGRVPOVariance>(QStringLiteral("TfrmRepVixGRVPOVariance"));
    registry.registerScreen<TfrmRepVixPutawayReport>(QStringLiteral("TfrmRepVixPutawayReport"));
    registry.registerScreen<TfrmRepVixHold>(QStringLiteral("TfrmRepVixHold"));
    registry.registerScreen<TfrmRepVixStockStatus>(QStringLiteral("TfrmRepVixStockStatus"));
    registry.registerScreen<TfrmRepVixShipment>(QStringLiteral("TfrmRepVixShipment"));
    // This overload takes the factory itself. CreateScreen is instantiated for the class, so its
    // address can be passed without a lambda.
    registry.registerScreen(QStringLiteral("TfrmSiteManagement"), &TfrmBase::CreateScreen<TfrmSiteManagement>);
    // The multi-site forms are opened without an owner.
    registry.registerScreen(QStringLiteral("TfrmRepSiteMovePerformance"),
                            [](QWidget *) -> QWidget * { return new TfrmRepSiteMovePerformance; });
    // The lambda has the signature of a factory but drops the owner it is given. Without a Qt
    // parent the form is not deleted along with another widget, so its lifetime must be settled
    // elsewhere.
    registry.registerScreen(QStringLiteral("TfrmRepSiteUserPerformance"),
                            [](QWidget *) -> QWidget * { return new TfrmRepSiteUserPerformance; });
    registry.registerScreen(QStringLiteral("TfrmRepSiteOrderPerformance"),
                            [](QWidget *) -> QWidget * { return new TfrmRepSiteOrderPerformance; });
    // The site list and its connection live until the main window goes.
    AddMainWindowReleaseHook(&ReleaseSites);
    // The main window's Edit > Export writes through this library's workbook writer.
    SetGridExporter(&ExportGridThroughDisplay);
    // The product master screen of the setup library writes its extract through here.
    SetProductMasterExtractor([](TPgQuery &query, TCEventDisplay &display, QString &error) {
        // The writer works on the connection of the query it is handed, so the query must have
        // one. It is a local object and is gone when the lambda returns.
        TFlexCelReports report(*query.Connection());
        // Binding comes before the report runs; otherwise its status and progress would reach no
        // display and a stop would go unnoticed.
        BindEventDisplay(report, display);
        const bool ok = report.ReportProductMasterExtract(query);
        // Copied out while the report object still exists. The returned flag tells success from
        // failure, the text gives the reason.
        error = report.LastError;
        return ok;
    });
    // The enquiry screens are working screens on the base form.
    registry.registerScreen(QStringLiteral("TfrmExportedFiles"), &TfrmBase::CreateScreen<TfrmExportedFiles>);
    // CreateScreen receives the owner that the multi-site lambdas above ignore.
    registry.registerScreen(QStringLiteral("TfrmOrderAllocationHistory"),
                            &TfrmBase::CreateScreen<TfrmOrderAllocationHistory>);
    registry.registerScreen(QStringLiteral("TfrmPOEnquiries"), &TfrmBase::CreateScreen<TfrmPOEnquiries>);
    registry.registerScreen(QStringLiteral("TfrmTripEnquiries"), &TfrmBase::CreateScreen<TfrmTripEnquiries>);
}
