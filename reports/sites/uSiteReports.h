#pragma once
#include "reports/workbook/uFlexCelReports.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

class TCSites;
class TPgConnection;
class TPgQuery;

// One result record of a multi-site report: the site it was read from, then its day
// (order and movement) or its user (user performance), and one counter per sheet
// column in column order.
struct TRSitePerformance
{
    QString SiteName;
    QString Server;
    QString DatabasePath;
    QDate Date;
    QString UserNo; // at most 15 characters
    QString Name;   // at most 80 characters
    QList<qint64> Counters;
};
using TRMovePerformance = TRSitePerformance;
using TROrderPerformance = TRSitePerformance;
using TRUserPerformance = TRSitePerformance;

// One site's selection as its criteria block shows it ("[all]" when not narrowed).
struct TRSiteReportPars
{
    QDateTime StartDate;
    QDateTime EndDate;
    QString SiteName;
    QString Department;
    QString Style;
    QString Priority;
    bool VAS = false;
    bool Subpack = false;
    QString BuildingFrom;
    QString BuildingTo;
    QString AreaFrom;
    QString AreaTo;
    QString User;
    QString Preset; // an hour-based period's text; empty for whole days
};
using TRMoveReportPars = TRSiteReportPars;
using TROrderReportPars = TRSiteReportPars;
using TRUserReportPars = TRSiteReportPars;

// The multi-site performance reports: loaders that read one site's database at a time
// through the site query into Results, and sheet writers that lay every site's records
// out on one sheet with one criteria block per site.
class TCSiteReports : public TFlexCelReportBase
{
public:
    static constexpr int MoveCounters = 12;
    static constexpr int OrderCounters = 13;
    static constexpr int UserCounters = 18; // the sheet adds "  Total  "

    // connection serves the base only; sites is the list whose connection the loaders read.
    // The list is loaded again; a failure is left in LastError.
    TCSiteReports(TPgConnection &connection, TCSites &sites);

    QDateTime StartDate;
    QDateTime EndDate;
    TPgQuery *SiteQuery = nullptr;
    QList<TRSitePerformance> Results;
    QList<TRSiteReportPars> Parameters;

    // Filters over the rows' product P (department, style), their order O, the movement M
    // and the delivery line DL; values travel bound. They raise with their prefixes.
    void LoadMovePerformanceDataSet(const TReportFilter &product, const TReportFilter &fromLocation,
                                    const TReportFilter &receiptLocation, const TReportFilter &toLocation);
    void LoadOrderPerformanceDataSet(const TReportFilter &orderFilter);
    int LoadUserPerformanceDataSet();

    bool ReportSiteOrderPerformance();
    bool ReportSiteMovePerformance();
    bool ReportSiteUserPerformance();

private:
    TRSitePerformance NewRecord(int counters) const;
    // Closes the site query, appends the record and lets the screen follow.
    void Keep(const TRSitePerformance &record);
    [[noreturn]] void Fail(const QString &prefix, const std::exception &e);
    QString SiteName() const;
    bool WriteDailySheet(const QString &title, const QStringList &headings, const QList<int> &separators,
                         const std::function<QStringList(const TRSiteReportPars &)> &criteria);

    TCSites &FSites;
};

// The "From: " line of a whole-day period: both dates and the day count.
QString SitePeriodLine(const QDateTime &start, const QDateTime &end);

// The filters the forms build from a row; an empty or "[all]" value restricts nothing.
TReportFilter SiteProductFilter(const QString &departmentNo, const QString &styleNo);
TReportFilter SiteFromLocationFilter(int buildingID, int areaID);
TReportFilter SiteToLocationFilter(int buildingID, int areaID);
TReportFilter SiteReceiptLocationFilter(int buildingID, int areaID);
TReportFilter SiteOrderFilter(const QString &departmentNo, const QString &styleNo, const QString &priority, bool vas,
                              bool subPack);
