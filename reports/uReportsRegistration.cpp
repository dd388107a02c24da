#include "reports/uReportsRegistration.h"

#include "core/grid/uGridTools.h"
#include "core/shell/uScreenRegistry.h"
#include "platform/db/pgquery.h"
#include "reports/uFlexCel.h"
#include "reports/uFlexCelReports.h"
#include "reports/ufrmRepDailyPerformance.h"
#include "reports/ufrmRepInventory.h"
#include "reports/ufrmRepOrderTrace.h"
#include "reports/ufrmSites.h"
#include "reports/uSites.h"
#include "core/shell/ufrmMDIMain.h"
#include "setup/uProductMasterExtract.h"

void RegisterReportsScreens(TScreenRegistry &registry)
{
    registry.registerScreen<TfrmRepDailyOrderPerformance>(QStringLiteral("TfrmRepDailyOrderPerformance"));
    registry.registerScreen<TfrmRepMovePerformance>(QStringLiteral("TfrmRepMovePerformance"));
    registry.registerScreen<TfrmRepDailyThroughput>(QStringLiteral("TfrmRepDailyThroughput"));
    registry.registerScreen<TfrmRepInventoryRecon>(QStringLiteral("TfrmRepInventoryRecon"));
    registry.registerScreen<TfrmRepStockAge>(QStringLiteral("TfrmRepStockAge"));
    registry.registerScreen<TfrmRepOrderTrace>(QStringLiteral("TfrmRepOrderTrace"));
    registry.registerScreen<TfrmRepOrderVAS>(QStringLiteral("TfrmRepOrderVAS"));
    registry.registerScreen<TfrmSiteManagement>(QStringLiteral("TfrmSiteManagement"));
    // The site list and its connection live until the main window goes.
    AddMainWindowReleaseHook(&ReleaseSites);
    // The main window's Edit > Export writes through this library's workbook writer.
    SetGridExporter(&ExportGridThroughDisplay);
    // The product master screen of the setup library writes its extract through here.
    SetProductMasterExtractor([](TPgQuery &query, TCEventDisplay &display, QString &error) {
        TFlexCelReports report(*query.Connection());
        BindEventDisplay(report, display);
        const bool ok = report.ReportProductMasterExtract(query);
        error = report.LastError;
        return ok;
    });
}
