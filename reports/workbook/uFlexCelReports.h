#pragma once
#include "reports/workbook/uFlexCel.h"

#include <QDate>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class TCheckListBox;
class TPgConnection;
class TPgQuery;

namespace ordertrace_detail {
struct TBlock;
}

// Extra conditions of the per-day sums: condition texts over the sums' tables (P the
// product, O the order header) naming parameters, and the values bound to them.
struct TReportFilter
{
    QStringList conditions;
    std::vector<std::pair<QString, QVariant>> values;

    // condition names the parameter ":name"; the value travels bound.
    TReportFilter &Add(const QString &condition, const QString &name, const QVariant &value);
};

// The codes of a check list's ticked items: each item reads code, blank, hyphen, blank,
// text. Nothing ticked gives an empty list, which every report reads as all.
QStringList CheckedItemsToSQLList(const TCheckListBox &checkList);
// The codes as a text for messages and criteria: 'A1','C3'.
QString QuotedCodes(const QStringList &codes);

// The base of every spreadsheet report: the writer plus the connection the report
// reads from, the query factory, the report frame, the criteria builders, totals rows
// and the per-day sums. Reports only read.
class TFlexCelReportBase : public TFlexCel
{
public:
    explicit TFlexCelReportBase(TPgConnection &connection);

    TPgConnection &Connection;

    // A new query on Connection, owned by the caller.
    std::unique_ptr<TPgQuery> SetupQuery();

    void BeginReport(const QString &title);
    // How every report opens: from row 1 over so many columns, no total known yet; with a
    // title also the page and the title (BeginReport).
    void StartReport(int columns);
    void StartReport(int columns, const QString &title);
    void EndReport(bool drawBox, bool autoFit);

    // Criteria texts for WriteCriteriaBlock; unknown keys raise "Invalid ...".
    QString DepartmentStyleCriteria(const QString &departmentNo, const QString &styleNo, const QString &priority);
    QString ClientCriteria(const QString &clientNo);
    QString LocationRangeCriteria(int buildingFromID, int buildingToID, int areaFromID, int areaToID);
    QString LocationCriteria(int buildingID, int areaID);
    QString ProductTypeCriteria(const QStringList &types);

    void WriteTotalsRow(int row, int firstDataRow);
    void WriteTotalsRowFrom(int row, int firstDataRow, int firstTotalColumn);

    // On a query of its own over Connection, or on query when one is given (another site's).
    qint64 DespatchedUnitsOnDay(const QDate &day, const TReportFilter &filter = {}, TPgQuery *query = nullptr);
    qint64 OrderedUnitsOnDay(const QDate &day, const TReportFilter &filter = {}, TPgQuery *query = nullptr);

private:
    QString buildingDescription(int id);
    QString areaDescription(int id);
    void totals(int row, int firstDataRow, int labelColumn, int firstTotalColumn, int shadeFrom);
    qint64 dailySum(const QString &sql, const QDate &day, const TReportFilter &filter, TPgQuery *query);
};

// One method per report; each returns true when the workbook was produced and opened,
// false with the message in LastError.
class TFlexCelReports : public TFlexCelReportBase
{
public:
    using TFlexCelReportBase::TFlexCelReportBase;

    // --- Bodies in reports/workbook/: the workbook writer's own report.
    // Every product with each of its barcodes, over sheets "PM-A", "PM-B", ...
    bool ReportProductMasterExtract(TPgQuery &query);

    // --- Bodies in reports/stock/: inventory, bins and stocktake.
    // Per bin of the building and area (0 for all) the last movement in and out, or with
    // huCountOnly the last counts; now is the run's time (invalid: the current time).
    bool ReportBinAge(TPgQuery &query, int buildingID, int areaID, bool huCountOnly, const QDateTime &now = {});
    // The bins grouped by area with dimension, stock, HU count and open routes; the filters
    // keep only empty bins, and of those only unreserved ones.
    bool ReportBinStatus(TPgQuery &query, int buildingID, int areaID, bool emptyOnly, bool excludeReserved);
    // Per bin the closed snapshots of the period: first and last count and their difference.
    bool ReportStockTakeHistory(TPgQuery &query, int buildingID, int areaID, const QDateTime &start,
                                const QDateTime &end);
    // Counted bins, counts and empty counts per calendar month of the days and for all of them.
    bool ReportStocktakeActivity(TPgQuery &query, int buildingID, const QDate &fromDate, const QDate &toDate,
                                 int areaID);
    // The live held units of every closed bin under stocktake beside its closing snapshot,
    // per unit and item, with the drift; grouped per bin on request.
    bool ReportStockTakeComparison(TPgQuery &binQuery, TPgQuery &lineQuery, const QDate &fromDate, const QDate &toDate,
                                   int buildingID, int areaID, const QString &binNo, bool differencesOnly,
                                   bool groupByBin);
    // How a period changed the stock of the selection (intake, adjustments, shipped and
    // their sum) beside today's stock on hand, with the rows behind each total on request.
    // criteria are the "Label: value" lines, conditions filter over I (item), P (product)
    // and C (customer).
    bool ReportInventoryReconciliation(TPgQuery &query, const QDate &fromDate, const QDate &toDate,
                                       const QStringList &criteria, const TReportFilter &conditions, bool showDetail);
    // Stock per product in five age buckets bounded by r1 to r4 days; now is the run's
    // time (invalid: the current time).
    bool ReportStockAge(TPgQuery &query, const TReportFilter &conditions, const QString &clientText,
                        const QString &customerText, int r1, int r2, int r3, int r4, const QDateTime &now = {});

    // --- Bodies in reports/performance/: daily, user and pack accuracy.
    // Per user who recorded receiving lines or movements from start to end (both
    // included), units and units touched per kind of work; userID empty for all users.
    // Receiving lines and the user list read on query1, movements on query2.
    bool ReportUserPerformance(TPgQuery &query1, TPgQuery &query2, const QString &userID, const QDateTime &start,
                               const QDateTime &end);
    // The units of the building and area (0 for all) that no movement of the ticked
    // types (types: five ids, 0 where unticked) came from during the days.
    bool ReportHUsNotProcessed(TPgQuery &query, int buildingID, const QDate &fromDate, const QDate &toDate, int areaID,
                               const QList<int> &types);
    // Per despatch unit corrected by a count in the days, all its corrections and the
    // picking and packing movements into it.
    bool ReportPackAccuracy(TPgQuery &query, const QDate &fromDate, const QDate &toDate);
    // One row per day from fromDate to toDate: the order side's units, the receiving and
    // movement work, and the day's throughput. typeList holds product type codes (empty
    // for all); building and area ids of 0 restrict nothing.
    bool ReportDailyOrderPerformance(TPgQuery &query, const QString &departmentNo, const QString &styleNo,
                                     const QString &priority, const QStringList &typeList, bool vas, bool subPack,
                                     const QDate &fromDate, const QDate &toDate);
    bool ReportDailyMovementPerformance(TPgQuery &query, const QString &departmentNo, const QString &styleNo,
                                        const QStringList &typeList, int buildingFromID, int areaFromID,
                                        int buildingToID, int areaToID, const QDate &fromDate, const QDate &toDate);
    bool ReportDailyThroughput(TPgQuery &query, const QString &departmentNo, const QString &styleNo,
                               const QStringList &typeList, const QDate &fromDate, const QDate &toDate);

    // --- Bodies in reports/outbound/: shipments, timings, store orders and order trace.
    // What left on shipments (stock adjustments of reason 300) in the days: per order, or
    // per despatch unit with weight, dimensions and volume.
    bool ReportShipmentsByOrder(TPgQuery &query, const QDate &fromDate, const QDate &toDate);
    bool ReportShipmentsByDU(TPgQuery &query, const QDate &fromDate, const QDate &toDate);
    // The time between two milestones (column names of the fixed choice lists) of every
    // completed PO or order, by whole days from fromDate to toDate or by one record number.
    bool ReportPOTiming(TPgQuery &query, const QString &startColumn, const QString &endColumn, const QDate &fromDate,
                        const QDate &toDate, const QString &record, bool byDateRange);
    bool ReportOrderTiming(TPgQuery &query, const QString &startColumn, const QString &endColumn,
                           const QDate &fromDate, const QDate &toDate, const QString &record, bool byDateRange);
    // The lines of the closed orders created in the days (clientNo empty for all), sorted
    // by order and line, up to a sheet's rows; a cut is named in the criteria.
    bool ReportStoreOrder(TPgQuery &query, const QString &clientNo, const QDate &fromDate, const QDate &toDate);
    // One row per order and product variant despatched in the days under thirteen fixed
    // names, for another system; destinations are location numbers (empty for all).
    bool ReportDespatchedOrderExport(TPgQuery &query, const QStringList &destinations, const QDate &fromDate,
                                     const QDate &toDate);
    // Its statement: the period as :PSTART and :PEND, the destinations as :DESTS (text[]).
    static QString DespatchedOrderExportSQL();
    // Everything done with one order: its heading and stage sums, movements (sortIndex 0-3
    // gives the row order), adjustments, stock on hand, cancelled and despatched stock and
    // the shipments in shipment groups.
    bool ReportOrderTrace(TPgQuery &query1, TPgQuery &query2, const QString &orderNo, bool excludeHUMove,
                          bool showTracking, int sortIndex);
    // The heading block of one shipment group at row; gives row + 6.
    int WriteShipmentGroupHeading(int row, const QString &shipment, const QString &user, const QString &courier,
                                  const QDateTime &created, const QDateTime &shipped);
    // One order's value-added-service text under a short order heading.
    bool ReportValueAddedServices(TPgQuery &query, const QString &orderNo);

    // --- Bodies in reports/inbound/: receiving and the client report pack.
    // Deliveries (or, by PO number, a PO's deliveries) with their milestones, or with
    // details one block per delivery beside its products. customTables are the tables the
    // custom criteria need (joined from a fixed list); condition holds the bound PO and
    // delivery and the criteria builder's condition text.
    bool ReportReceiving(TPgQuery &query1, TPgQuery &query2, bool details, const QStringList &customTables,
                         const TReportFilter &condition, bool fromPurchaseOrders);
    bool ReportReceivingDetail(TPgQuery &query1, TPgQuery &query2, const QStringList &customTables,
                               const TReportFilter &condition, bool fromPurchaseOrders);
    void WriteDeliveryBlock(int row, TPgQuery &delivery);
    // Offloads recorded in the days, of one delivery when deliveryID is not empty.
    bool ReportDeliveryOffloads(TPgQuery &query, const QString &deliveryID, const QDate &fromDate, const QDate &toDate);
    // Cases and lines ordered against received per supplier (or per PO and SKU) for the
    // POs with a delivery accepted in the days; supplier and client numbers empty for all.
    bool ReportSupplierPerformance(TPgQuery &query, const QString &supplierNo, bool detail, const QString &clientNo,
                                   const QDate &fromDate, const QDate &toDate);
    // The client report pack. Periods run from fromDate 00:00 to the start of the day after
    // toDate. Report 29's condition holds the bound period, client and customer
    // (VixReport29Condition); the texts are for the criteria block.
    bool ReportVixReport29(TPgQuery &query, const TReportFilter &condition, const QString &clientText,
                           const QString &customerText, const QDate &fromDate, const QDate &toDate);
    bool ReportVixReceivingAgeing(TPgQuery &query, const QDate &fromDate, const QDate &toDate);
    bool ReportVixGRVVariancePO(TPgQuery &query, const QDate &fromDate, const QDate &toDate);
    bool ReportVixPutaway(TPgQuery &query, const QDate &fromDate, const QDate &toDate);
    // Held cartons per PO (ITEMATT1) and hold status; today is the ageing's day (invalid: today).
    bool ReportVixHold(TPgQuery &query, const QDate &today = {});
    bool ReportVixStockStatusPOSKU(TPgQuery &query);
    bool ReportVixStockStatusPO(TPgQuery &query);
    // Pack-slip cartons requested against cartons shipped for one closed order.
    bool ReportVixShipmentVariance(TPgQuery &query, const QString &orderNo);

private:
    // The pack's frame: title, criteria lines, headings (gives the first data row); the
    // query opened with its status text, "No data found." when it holds no row; the row
    // loop until Stop (write gives whether the row counts; status by default "Getting
    // record n..."); the box over the data rows and the saved workbook.
    int BeginVixReport(const QString &title, const QStringList &criteria, const QStringList &headings);
    void OpenVixQuery(TPgQuery &query, const QString &status);
    void VixRows(TPgQuery &query, const std::function<bool()> &write, const std::function<QString()> &status = {});
    void EndVixReport(int firstDataRow, int lastRow);
    // A report's run: true when body finishes, else the query closed, the exception's
    // text in LastError and false.
    bool RunGuarded(TPgQuery &query, const std::function<void()> &body);
    bool VixStockStatus(TPgQuery &query, bool perSKU);
    bool RunTimingReport(TPgQuery &query, bool purchaseOrders, const QString &startColumn, const QString &endColumn,
                         const QDate &fromDate, const QDate &toDate, const QString &record, bool byDateRange);
    struct TDailyReport;
    // The day loop the three daily reports share.
    void RunDailyReport(const TDailyReport &report);

    // The order trace's steps (reports/outbound/): the order and its stage sums opened,
    // the heading block, the listed blocks (false once Stop was asked) and the shipments.
    int OpenTracedOrder(TPgQuery &query1, TPgQuery &query2, const QString &orderNo);
    void WriteTraceHeading(TPgQuery &query1, TPgQuery &query2, const QString &orderNo, bool showTracking);
    bool WriteTraceRows(TPgQuery &query, const ordertrace_detail::TBlock &block);
    void WriteTraceHeadings(const ordertrace_detail::TBlock &block);
    bool WriteTraceMovements(TPgQuery &query, int orderID, bool excludeHUMove, int sortIndex);
    bool WriteTraceBlock(TPgQuery &query, int orderID, const ordertrace_detail::TBlock &block);
    ordertrace_detail::TBlock TraceStockBlock(bool showTracking);
    void WriteTraceShipments(TPgQuery &query, int orderID, bool showTracking);
    void WriteTraceShipmentRow(TPgQuery &query, int row, bool showTracking);
};
