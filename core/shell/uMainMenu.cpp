/*
 * Holds the main menu as one flat, read-only table in which each row names its parent, so the tree
 * is expressed by names and not by nesting. Small builder functions fill a row according to its
 * kind, and buildItems lists the rows. MainMenuItems builds the table on its first call and hands
 * out the same list from then on; FindMainMenuItem looks rows up in it through a name index that
 * is also built once. AddMenuItem stands apart: it creates a live action on a given menu and
 * doesn't consult the table.
 */
#include "core/shell/uMainMenu.h"

#include <QAction>
#include <QHash>
#include <QMenu>

namespace {

using K = TMenuItemKind;

// Names for the visible argument, so that a row reads without counting parameters. Take care with
// the order: Sub takes the tag before the visible flag, while Child and Modal take the flag before
// the tag. Since bool and int convert to each other silently, a swapped pair still compiles: 1,
// Hidden passed to Child would give a visible item with tag 0.
constexpr bool Shown = true;
constexpr bool Hidden = false;

// Builds a row that other rows can name as their parent. The tag has no default and must be given;
// the two flags may be left out, which gives a visible, enabled submenu. mnuMaintenance sets both,
// 0, Hidden, false, and so starts hidden and disabled.
TMenuItemDef Sub(const char *name, const char *parent, const char *caption, int tag,
                 bool visible = Shown, bool enabled = true)
{
    // The values are positional: name, parent, caption, shortcut, tag, visible, enabled, kind,
    // screen class. All five builders rely on this order, so a change to the fields of
    // TMenuItemDef has to be carried through each of them.
    return {name, parent, caption, "", tag, visible, enabled, K::SubMenu, ""};
}

// A separator has a name of its own, so it can be found and shown or hidden like any other row.
// Its visibility isn't tied to its neighbours: NVIXSep and mnuVIXReports are both Hidden, and
// showing one leaves the other as it was.
TMenuItemDef Sep(const char *name, const char *parent, bool visible = Shown)
{
    return {name, parent, "-", "", 0, visible, true, K::Separator, ""};
}

// Builds an item that has no screen class, so whatever carries it out has to recognise it by name.
// There is no visible parameter: the trailing flag is enabled. The false on mnuLogoff therefore
// means visible but greyed out, not hidden.
TMenuItemDef Cmd(const char *name, const char *parent, const char *caption, const char *shortcut,
                 int tag, bool enabled = true)
{
    return {name, parent, caption, shortcut, tag, Shown, enabled, K::Command, ""};
}

// Builds an item that opens a screen of kind ChildWindow. The class name is plain text which the
// compiler can't check, so it must match the name used at registration letter for letter, as
// TfrmUsers and TfrmAccessLevels do for the core's screens. Such a row always starts enabled; only
// its visibility can be chosen, and the tag is 0 unless given.
TMenuItemDef Child(const char *name, const char *parent, const char *caption, const char *shortcut,
                   const char *screenClass, bool visible = Shown, int tag = 0)
{
    return {name, parent, caption, shortcut, tag, visible, true, K::ChildWindow, screenClass};
}

// Takes the same arguments as Child, and differs only in the kind it stores. The kind has to suit
// the screen: the runner installed by RegisterCoreScreens runs only forms derived from TModalForm
// and returns false for anything else. TfrmAbout, TfrmChangePassword and TfrmConnectionSettings
// are listed with this kind.
TMenuItemDef Modal(const char *name, const char *parent, const char *caption, const char *shortcut,
                   const char *screenClass, bool visible = Shown, int tag = 0)
{
    return {name, parent, caption, shortcut, tag, visible, true, K::ModalDialog, screenClass};
}

// Rules for adding a row: the name must be unique, because it is the lookup key; the parent must
// be the exact name of a Sub row, or empty for a top-level menu; and a parent stands above the
// rows that name it, so one pass from top to bottom always meets the parent first. For example,
// mnuPrintHUSKUs names mnuPrintSKULabels, which names mnuEdit, which has no parent. No shortcut
// occurs twice; Qt treats a key shared by two active actions as ambiguous and triggers neither.
QList<TMenuItemDef> buildItems()
{
    // Traced through the builder, the mnuAbout row becomes name mnuAbout, parent mnuHelp, caption
    // &About, no shortcut, tag 1, visible, enabled, kind ModalDialog, class TfrmAbout. In captions
    // an ampersand marks the access key, so a literal one has to be doubled. The flags give the
    // starting state only. Rows under a hidden submenu, such as those of mnuVIXReports, are
    // themselves marked Shown, so revealing the submenu is enough to reach them.
    return {
        // File
        Sub("mnuFile", "", "&File", 1),
        Cmd("mnuLogin", "mnuFile", "&Login", "Ctrl+L", 1),
        Cmd("mnuLogoff", "mnuFile", "Log &Off", "", 1, false),
        Modal("mnuChangePassword", "mnuFile", "Change my Password", "", "TfrmChangePassword", Hidden),
        Sep("N12", "mnuFile", Hidden),
        Child("mnuImportServer", "mnuFile", "Import Server", "", "TfrmImportServer", Hidden),
        Child("mnuExportedFiles", "mnuFile", "Export Server", "", "TfrmExportedFiles", Hidden),
        Sep("N1", "mnuFile"),
        Cmd("mnuRestoreGridSettings", "mnuFile", "Restore Grid Settings on Exit", "", 1),
        Sep("N2", "mnuFile"),
        Cmd("mnuExit", "mnuFile", "E&xit", "", 1),

        // Edit: the grid tools
        Sub("mnuEdit", "", "&Edit", 1),
        Cmd("mnuCopyFieldToClipboard", "mnuEdit", "Copy Field to Clipboard", "Ctrl+Shift+C", 1),
        Sep("N3", "mnuEdit"),
        Cmd("mnuFind", "mnuEdit", "Find", "Ctrl+F", 1),
        Cmd("mnuFilter", "mnuEdit", "Filter", "Ctrl+T", 1),
        Sep("N4", "mnuEdit"),
        Cmd("mnuExport", "mnuEdit", "Export", "Ctrl+E", 1),
        Cmd("mnuRecordCount", "mnuEdit", "Record Count", "Ctrl+R", 1),
        Cmd("mnuShowHideColumns", "mnuEdit", "Show/Hide Columns", "F8", 1),
        Cmd("mnuGrandTotalField", "mnuEdit", "Grand Total (sum) Field", "Ctrl+Shift+Z", 1),
        Cmd("mnuAutoSpaceColumns", "mnuEdit", "Auto-space Columns", "Ctrl+Shift+A", 1),
        Sep("N5", "mnuEdit"),
        Sub("mnuPrintSKULabels", "mnuEdit", "Print SKU Labels", 1),
        Cmd("mnuPrintGridSKUs", "mnuPrintSKULabels", "SKUs in current grid", "", 1),
        Cmd("mnuPrintHUSKUs", "mnuPrintSKULabels", "SKUs in HU/DU", "", 1),
        Cmd("mnuViewQRCode", "mnuEdit", "View QR Code", "Ctrl+Shift+Q", 1),
        Cmd("mnuGenerateQRCode", "mnuEdit", "Generate QR Code", "", 1),
        Sep("N6", "mnuEdit"),
        Cmd("mnuSelectAll", "mnuEdit", "Select All", "Ctrl+A", 1),
        Cmd("mnuRefresh", "mnuEdit", "Refresh", "F5", 1),

        // Process
        Sub("mnuProcess", "", "&Process", 1),
        Child("mnuIntake", "mnuProcess", "Intake", "Ctrl+F1", "TfrmIntake"),
        Child("mnuDeliveries", "mnuProcess", "Deliveries", "F1", "TfrmDeliveries"),
        Child("mnuProcessIntakeTouch", "mnuProcess", "Intake Touchscreen", "", "TfrmProcessIntakeTouch"),
        Child("mnuContainerLog", "mnuProcess", "Container Logs", "", "TfrmContainerLog"),
        Child("mnuSplittingStation", "mnuProcess", "Splitting Station", "", "TfrmSplittingStation"),
        Child("mnuProcessMovements", "mnuProcess", "Movements", "F2", "TfrmProcessMovements"),
        Child("mnuProcessOrders", "mnuProcess", "Orders", "F7", "TfrmProcessOrders"),
        Child("mnuProcessKitOrders", "mnuProcess", "Process Kit Orders", "F9", "TfrmProcessKitOrders"),
        Child("mnuOrderAssignment", "mnuProcess", "Order Assignment", "", "TfrmOrderAssignment"),
        Child("mnuStocktake", "mnuProcess", "Stock Take", "", "TfrmStocktake"),
        Child("mnuStockTransfer", "mnuProcess", "Stock Transfer", "", "TfrmStockTransfer"),
        Child("mnuProcessStockTransferInstructions", "mnuProcess", "Stock Transfer Instructions", "",
              "TfrmProcessStockTransferInstructions"),

        // Enquiries
        Sub("mnuEnquiries", "", "&Enquiries", 1),
        Child("mnuInventoryEnquiries", "mnuEnquiries", "Inventory", "Ctrl+I", "TfrmInventoryEnquiries"),
        Child("mnuHUEnquiries", "mnuEnquiries", "HUs", "Ctrl+H", "TfrmHUEnquiries"),
        Child("mnuPOEnquiries", "mnuEnquiries", "PO Enquiries", "", "TfrmPOEnquiries"),
        Child("mnuTripEnquiries", "mnuEnquiries", "Trip Enquiries", "", "TfrmTripEnquiries"),
        Child("mnuItemSerials", "mnuEnquiries", "Item Serials", "", "TfrmItemSerials"),
        Child("mnuStockTransferInstructions", "mnuEnquiries", "Stock Transfer Instructions", "",
              "TfrmStockTransferInstructions"),
        Child("mnuOrders", "mnuEnquiries", "Orders", "Ctrl+O", "TfrmOrders"),
        Child("mnuSalesOrders", "mnuEnquiries", "Sales Orders", "", "TfrmSalesOrders"),
        Child("mnuShipments", "mnuEnquiries", "Shipments", "", "TfrmShipments"),
        Child("mnuOrderAllocationHistory", "mnuEnquiries", "Order Allocation History", "",
              "TfrmOrderAllocationHistory"),
        Child("mnuMovements", "mnuEnquiries", "Movements", "Ctrl+M", "TfrmMovements"),
        Child("mnuSubstitutions", "mnuEnquiries", "Substitutions", "", "TfrmSubstitutions"),
        Child("mnuStockAdjustments", "mnuEnquiries", "Stock Adjustments", "", "TfrmStockAdjustments"),
        Child("mnuDespatchedStock", "mnuEnquiries", "Stock Despatched", "", "TfrmDespatchedStock"),
        Child("mnuIntegration", "mnuEnquiries", "Integration", "F10", "TfrmIntegration"),
        Child("mnuSMTPEmail", "mnuEnquiries", "SMTP Email", "", "TfrmSMTPEmail", Hidden),

        // Orders
        Sub("mnuOrderMenu", "", "&Orders", 1),
        Child("mnuCreateOrders", "mnuOrderMenu", "Create Order", "", "TfrmCreateOrders"),
        Child("mnuEditOrder", "mnuOrderMenu", "Edit Order", "", "TfrmEditOrder"),
        Child("mnuEditOrders", "mnuOrderMenu", "Edit Multiple Orders", "", "TfrmEditOrders"),
        Child("mnuSplitOrders", "mnuOrderMenu", "Split Order", "", "TfrmSplitOrders"),
        Child("mnuCreateAllocatedOrders", "mnuOrderMenu", "Create Allocated Orders", "",
              "TfrmCreateAllocatedOrders"),
        Child("mnuManualAllocateOrder", "mnuOrderMenu", "Manual Allocate Orders", "", "TfrmManualAllocateOrder"),
        Child("mnuEditPO", "mnuOrderMenu", "Create/Edit Purchase Order", "", "TfrmEditPO"),
        Child("mnuCreateASN", "mnuOrderMenu", "Create ASN", "", "TfrmCreateASN"),
        Child("mnuCreateReplenishment", "mnuOrderMenu", "Create Replenishment", "", "TfrmCreateReplenishment"),
        Child("mnuProcessKanban", "mnuOrderMenu", "Process Kanban Cards", "", "TfrmProcessKanban"),

        // Base data
        Sub("mnuBasedata", "", "&Base data", 1),
        Child("mnuCustomers", "mnuBasedata", "Customers", "", "TfrmCustomers"),
        Child("mnuCustomerReferences", "mnuBasedata", "Customer References", "", "TfrmCustomerReferences"),
        Child("mnuDepartments", "mnuBasedata", "Departments", "Ctrl+Shift+D", "TfrmDepartments"),
        Child("mnuProductTypes", "mnuBasedata", "Product Types", "Ctrl+Shift+T", "TfrmProductTypes"),
        Child("mnuProductMaster", "mnuBasedata", "Product Master", "Ctrl+Shift+P", "TfrmProductMaster"),
        Modal("mnuEditProductWeightDimension", "mnuBasedata", "Edit Product Weight and Dimension", "",
              "TfrmEditProductWeightDimension"),
        Child("mnuItems", "mnuBasedata", "Items", "Ctrl+Shift+I", "TfrmItems"),
        Child("mnuLocations", "mnuBasedata", "Locations", "", "TfrmLocations"),
        Child("mnuShipmentHUBs", "mnuBasedata", "Shipment HUBs", "", "TfrmShipmentHUBs"),
        Child("mnuZones", "mnuBasedata", "Zones", "", "TfrmZones"),
        Sep("N37", "mnuBasedata", Hidden),
        Child("mnuDestHubs", "mnuBasedata", "Destination HUBs", "", "TfrmDestHubs", Hidden),
        Child("mnuLayout", "mnuBasedata", "Layout", "Ctrl+Shift+L", "TfrmLayout"),
        Child("mnuBinMaintenance", "mnuBasedata", "Bin Maintenance", "Ctrl+Shift+B", "TfrmBinMaintenance"),
        Child("mnuPUMaintenance", "mnuBasedata", "Pick Unit Maintenance", "Ctrl+Shift+U", "TfrmPUMaintenance"),
        Child("mnuDimensions", "mnuBasedata", "Dimensions", "", "TfrmDimensions"),
        Child("mnuProductDimensions", "mnuBasedata", "Product Dimensions", "", "TfrmProductDimensions"),
        Child("mnuItemRatios", "mnuBasedata", "Item Dimension Ratio", "", "TfrmItemRatios"),
        Child("mnuRatioPacks", "mnuBasedata", "Ratio Packs", "", "TfrmRatioPacks"),
        Child("mnuAllocationTypes", "mnuBasedata", "Allocation Types", "", "TfrmAllocationTypes"),
        Sep("N40", "mnuBasedata"),
        Child("mnuAutoRoute", "mnuBasedata", "Auto-Routing Types", "", "TfrmAutoRoute"),

        // Reports
        Sub("mnuReports", "", "&Reports", 1),
        Sub("mnuReportsOrder", "mnuReports", "Order", 0),
        Modal("mnuRepOrderTrace", "mnuReportsOrder", "Order Trace", "", "TfrmRepOrderTrace"),
        Modal("mnuRepOrderVAS", "mnuReportsOrder", "Order VAS", "", "TfrmRepOrderVAS"),
        Modal("mnuDespatchedOrderExport", "mnuReportsOrder", "Despatched Orders", "",
              "TfrmRepDespatchedOrderExport"),
        Sep("N39", "mnuReportsOrder", Hidden),
        Modal("mnuRepStoreOrder", "mnuReportsOrder", "Store Order", "", "TfrmStoreOrderRep", Hidden),
        Sub("mnuReportsPrintedNotes", "mnuReports", "Printed Notes", 0),
        Modal("mnuRepDUConfirmNote", "mnuReportsPrintedNotes", "DU Confirmation Note", "", "TfrmRepDUConfirmNote"),
        Modal("mnuRepDespatchNote", "mnuReportsPrintedNotes", "Despatch Note", "", "TfrmRepDespatchNote"),
        Modal("mnuRepConsignmentNote", "mnuReportsPrintedNotes", "Consignment Note", "",
              "TfrmRepConsignmentNote"),
        Modal("mnuRepShipmentNote", "mnuReportsPrintedNotes", "Shipment Note", "", "TfrmRepShipmentNote"),
        Modal("mnuRepOrderConfirmation", "mnuReportsPrintedNotes", "Order Confirmation", "",
              "TfrmRepOrderConfirmation"),
        Modal("mnuRepOrderShipmentNote", "mnuReportsPrintedNotes", "Confirmed Order Shipment Note", "",
              "TfrmRepOrderShipmentNote"),
        Modal("mnuRepDailyOrderPerformance", "mnuReportsPrintedNotes", "Daily Order Performance", "",
              "TfrmRepDailyOrderPerformance"),
        Modal("mnuRepMovePerformance", "mnuReportsPrintedNotes", "Daily Movement Performance", "",
              "TfrmRepMovePerformance"),
        Modal("mnuRepDailyThroughput", "mnuReportsPrintedNotes", "Daily Throughput", "",
              "TfrmRepDailyThroughput"),
        Modal("mnuRepShipments", "mnuReportsPrintedNotes", "Shipments", "", "TfrmRepShipments"),
        Modal("mnuRepStockTransfers", "mnuReportsPrintedNotes", "Stock Transfers", "", "TfrmRepStockTransfers"),
        Sub("mnuReportsBin", "mnuReports", "Bin", 0),
        Modal("mnuRepBinStatus", "mnuReportsBin", "Bin Status", "", "TfrmRepBinStatus"),
        Modal("mnuRepBinAge", "mnuReportsBin", "Bin Age", "", "TfrmRepBinAge"),
        Sub("mnuReportsPerformance", "mnuReports", "Performance", 0),
        Modal("mnuRepPackAccuracy", "mnuReportsPerformance", "Pack Accuracy", "", "TfrmRepPackAccuracy"),
        Modal("mnuRepUserPerformance", "mnuReportsPerformance", "User Performance", "", "TfrmRepUserPerformance"),
        Sep("N38", "mnuReportsPerformance", Hidden),
        Modal("mnuRepSupplierPerf", "mnuReportsPerformance", "Supplier Performance", "", "TfrmSupplierPerf",
              Hidden),
        Modal("mnuRepReceiving", "mnuReportsPerformance", "Receiving", "", "TfrmRepReceiving"),
        Modal("mnuRepInventoryRecon", "mnuReportsPerformance", "Inventory Reconciliation", "",
              "TfrmRepInventoryRecon"),
        Modal("mnuRepHUsNotProcessed", "mnuReportsPerformance", "HU's not Processed", "",
              "TfrmRepHUsNotProcessed"),
        Modal("mnuRepStockAge", "mnuReportsPerformance", "Stock Age", "", "TfrmRepStockAge"),
        Modal("mnuRepRebateRegister", "mnuReportsPerformance", "Rebate Register", "", "TfrmRepRebateRegister"),
        Sub("mnuReportsDelivery", "mnuReports", "Delivery", 0),
        Modal("mnuRepDeliveryBatchGRN", "mnuReportsDelivery", "Delivery Batch GRN", "", "TfrmRepDeliveryBatchGRN"),
        Modal("mnuRepDeliveryContainerReceipt", "mnuReportsDelivery", "Delivery Container Receipt", "",
              "TfrmRepDeliveryContainerReceipt"),
        Modal("mnuRepDeliveryOffloads", "mnuReportsDelivery", "Delivery Offloads", "", "TfrmRepDeliveryOffloads"),
        Sub("mnuReportsStockTake", "mnuReports", "Stock Take", 0),
        Modal("mnuRepStockTakeHistory", "mnuReportsStockTake", "Stock Take History", "",
              "TfrmRepStocktakeHistory"),
        Modal("mnuRepStocktakeActivity", "mnuReportsStockTake", "Stock Take Activity", "",
              "TfrmRepStocktakeActivity"),
        Modal("mnuRepStocktakeComparison", "mnuReportsStockTake", "Stock Take Comparison", "",
              "TfrmRepStocktakeComparison"),
        // Shown by the setting when the Reports menu opens.
        Sep("NVIXSep", "mnuReports", Hidden),
        Sub("mnuVIXReports", "mnuReports", "VIX Reports", 1, Hidden),
        Modal("mnuRepVIXReport29", "mnuVIXReports", "Report 29", "", "TfrmRepVixReport29"),
        Modal("mnuRepReceivingAgeing", "mnuVIXReports", "Receiving Ageing", "", "TfrmRepVixRecevingAgeing"),
        Modal("mnuRepHOLDReport", "mnuVIXReports", "HOLD Report", "", "TfrmRepVixHold"),
        Modal("mnuRepStockStatusReport", "mnuVIXReports", "Stock Status Report", "", "TfrmRepVixStockStatus"),
        Modal("mnuRepGRVVariancePOReport", "mnuVIXReports", "GRV Variance PO Report", "",
              "TfrmRepVixGRVPOVariance"),
        Modal("mnuRepVIXShipmentReport", "mnuVIXReports", "Shipment Report", "", "TfrmRepVixShipment"),
        Modal("mnuRepPutawayReport", "mnuVIXReports", "Putaway Report", "", "TfrmRepVixPutawayReport"),
        Child("mnuDashboards", "mnuReports", "Dashboards", "", "TfrmDashboards"),
        Sep("N36", "mnuReports", Hidden),
        Modal("mnuZarnSovrelSnapshot", "mnuReports", "Zarn Sovrel Snapshot", "", "TfrmSovrelSnapshot", Hidden),
        Modal("mnuDUCountErrorReport", "mnuReports", "DU Count Error Report", "", "TfrmRepDUCountError"),
        Modal("mnuTimingReport", "mnuReports", "Order and PO Timing Report", "", "TfrmRepTiming"),
        Sub("mnuMultiSiteReports", "mnuReports", "Multi Site Reports", 0),
        Modal("mnuMultiMovementPerformance", "mnuMultiSiteReports", "Movement Performance", "",
              "TfrmRepSiteMovePerformance"),
        Modal("mnuMultiUserPerformance", "mnuMultiSiteReports", "User Performance", "", "TfrmRepSiteUserPerformance"),
        Modal("mnuMultiOrderPerformance", "mnuMultiSiteReports", "Order Performance", "",
              "TfrmRepSiteOrderPerformance"),

        // Setup
        Sub("mnuSetup", "", "&Setup", 1),
        Modal("mnuSystemSettings", "mnuSetup", "System Settings", "", "TfrmSystemSettings"),
        Modal("mnuConnectionSettings", "mnuSetup", "Connection Settings", "", "TfrmConnectionSettings"),
        Modal("mnuScannerSetup", "mnuSetup", "Scanner Entities", "", "TfrmScannerSetup"),
        Child("mnuTouchScreenSettings", "mnuSetup", "Touch Screen Settings", "", "TfrmTouchScreenSettings"),
        Modal("mnuWorkstationSettings", "mnuSetup", "Workstation Settings", "", "TfrmWorkstationSettings"),
        // The users screen checks ranks itself.
        Child("mnuUsers", "mnuSetup", "Users", "", "TfrmUsers", Shown, 1),
        Child("mnuAccessLevels", "mnuSetup", "Access Levels", "", "TfrmAccessLevels"),
        // Gated like every other item: the clients screen has no rights of its own.
        Child("mnuClients", "mnuSetup", "Clients", "", "TfrmClients"),
        Child("mnuCouriers", "mnuSetup", "Couriers", "", "TfrmCouriers"),
        Child("mnuCustomStatuses", "mnuSetup", "Statuses", "", "TfrmCustomStatuses"),
        Sep("N20", "mnuSetup", Hidden),
        Modal("mnuZarnSovrelSetup", "mnuSetup", "Zarn Sovrel Setup", "", "TfrmSovrelSetup", Hidden),
        Child("mnuReasons", "mnuSetup", "Reasons", "", "TfrmReasons"),
        Child("mnuOrderTypes", "mnuSetup", "Order Types", "", "TfrmOrderTypes"),
        Child("mnuServiceLevels", "mnuSetup", "Service Levels", "", "TfrmServiceLevels"),
        Child("mnuLabelTemplates", "mnuSetup", "Label Templates", "", "TfrmLabelTemplates"),
        Child("mnuLabelPrinters", "mnuSetup", "Label Printers", "", "TfrmLabelPrinters"),
        Child("mnuReportPrinters", "mnuSetup", "Reports and Report Printers", "", "TfrmReportPrinters"),
        Modal("mnuSiteManagement", "mnuSetup", "Site Management", "", "TfrmSiteManagement"),
        Sep("N7", "mnuSetup"),
        // Shown and enabled only for a level that holds its right (the rights pass does both).
        Sub("mnuMaintenance", "mnuSetup", "Database &Maintenance", 0, Hidden, false),
        Modal("mnuDatabaseMaintenance", "mnuMaintenance", "Update Database", "Ctrl+Shift+M",
              "TfrmDatabaseMaintenance"),
        Cmd("mnuReplication", "mnuMaintenance", "Replication", "", 0),
        Modal("mnuDatabaseSizeAnalysis", "mnuMaintenance", "Database Size Analysis", "",
              "TfrmDatabaseSizeAnalysis"),
        Modal("mnuDatabaseQueries", "mnuMaintenance", "Database Queries", "", "TfrmDatabaseQueries"),
        Sep("N25", "mnuMaintenance"),
        Modal("mnuArchiveData", "mnuMaintenance", "Archive Data", "", "TfrmArchiveData"),

        // Windows: the open child windows are listed after these.
        Sub("mnuWindows", "", "&Windows", 1),
        Cmd("mnuNextWindow", "mnuWindows", "Next Window", "F6", 1),
        Cmd("mnuCascade", "mnuWindows", "Cascade", "", 1),
        Cmd("mnuTileHorizontal", "mnuWindows", "Tile Horizontal", "", 1),
        Cmd("mnuTileVertical", "mnuWindows", "Tile Vertical", "", 1),

        // Help
        Sub("mnuHelp", "", "&Help", 1),
        Modal("mnuAbout", "mnuHelp", "&About", "", "TfrmAbout", Shown, 1),
    };
}

} // namespace

// Callers get a reference to the one shared list, not a list of their own. It is const, so
// showing, hiding or enabling an item at run time has to be done on the live menu and never shows
// up here.
const QList<TMenuItemDef> &MainMenuItems()
{
    // Built on the first call, which C++ guarantees happens once even with several threads, so the
    // table doesn't depend on the start-up order of other global objects. It then lives until the
    // program ends.
    static const QList<TMenuItemDef> items = buildItems();
    return items;
}

// Finds a row by its exact, case-sensitive name: mnuAbout is found, mnuabout is not. An unknown
// name gives a null pointer, which the caller has to test for. A pointer that is found leads into
// the shared table, so it may be kept but must not be deleted.
const TMenuItemDef *FindMainMenuItem(const QString &name)
{
    // Made once from the finished table, so later calls cost one hash lookup instead of a walk
    // over all the rows. It has no way to be refreshed, which is fine only as long as the table
    // never changes after it is built.
    static const QHash<QString, qsizetype> index = [] {
        QHash<QString, qsizetype> h;
        const QList<TMenuItemDef> &items = MainMenuItems();
        // Stores the row's position: mnuFile gets 0, mnuLogin 1, mnuLogoff 2. Inserting a key that
        // is already there replaces its value, so if two rows shared a name the later one would be
        // found and the earlier one could no longer be reached, without any error.
        for (qsizetype i = 0; i < items.size(); ++i)
            h.insert(items[i].itemName(), i);
        return h;
    }();
    // An iterator tells a missing name apart from position 0. Asking the hash for a plain value
    // would give 0 for an unknown name, and the caller would receive mnuFile.
    const auto it = index.constFind(name);
    // The list is const, so indexing it doesn't detach or copy, and the address taken is that of
    // the shared row itself.
    return it == index.constEnd() ? nullptr : &MainMenuItems()[*it];
}

// Adds one item at the end of an existing menu and returns it for further setup. It sets only the
// caption and the name: the shortcut, the enabled state and the connection to triggered are left
// to the caller. The menu must not be null, as it is used without a test.
QAction *AddMenuItem(QMenu *menu, const char *name, const QString &caption)
{
    // The menu becomes the action's parent and deletes it along with itself, so the caller doesn't
    // own the result.
    QAction *item = menu->addAction(caption);
    // Gives the action a name that doesn't depend on the caption, so that it can be found with
    // findChild even if the caption changes. The name is read as Latin-1.
    item->setObjectName(QLatin1String(name));
    return item;
}
