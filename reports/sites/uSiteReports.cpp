/*
 * Collects daily or per-user figures from one site at a time and writes them to report sheets. A
 * Load method reads through SiteQuery, fills one TRSitePerformance per day or user and appends it
 * to Results with Keep; the matching ReportSite method later writes Results, headed by the
 * criteria in Parameters. The two halves are tied by position: Counters[n] lands in sheet column n
 * + 4, so the type id maps, the counter indexes and the heading lists must change together.
 * Loaders report failure by throwing through Fail, while the report methods return false and leave
 * the text in LastError. Cancelled ends the loops of both halves early.
 */
#include "reports/sites/uSiteReports.h"

#include "core/grid/uGridTools.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "reports/sites/uSites.h"

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>
#include <map>

namespace {

QString SiteDayText(const QDate &d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

QString SiteMomentText(const QDateTime &d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
}

// Runs sql with :PSTART and :PEND and every filter's conditions and values; left open.
void OpenSiteQuery(TPgQuery &q, const QString &sql, const QString &tail, const QDateTime &start, const QDateTime &end,
                   std::initializer_list<const TReportFilter *> filters)
{
    // The conditions are appended with "and", so sql must already contain a where clause, and
    // grouping or ordering belongs in tail, which comes after them. A style filter adds " and
    // (P.STYLENO = :STYLENO)"; the brackets keep a condition containing "or" from changing the
    // meaning of the rest.
    QString text = sql;
    for (const TReportFilter *f : filters)
        for (const QString &c : f->conditions)
            text += QStringLiteral(" and (") + c + u')';
    // The one query object is reused for statement after statement, and the reading loops leave it
    // open, so it is closed before its text is replaced.
    q.Close();
    q.SetSQL(text + tail);
    q.ParamByName("PSTART").SetAsDateTime(start);
    q.ParamByName("PEND").SetAsDateTime(end);
    // Values are bound after the text is set, because the parameters exist only in the new
    // statement. Filters used together need distinct parameter names, or the later value would
    // replace the earlier one.
    for (const TReportFilter *f : filters)
        for (const auto &[name, value] : f->values)
            q.ParamByName(name).SetValue(value);
    q.Open();
}

// True when the value restricts the report. Blank text and the "[all]" list entry both mean no
// restriction, with surrounding spaces ignored.
bool Narrows(const QString &value)
{
    return !value.trimmed().isEmpty() && value.trimmed() != QLatin1String("[all]");
}

// Criteria lines whose value is "[all]" or empty are left out.
void AddCriteriaLine(QStringList &lines, const QString &label, const QString &value)
{
    if (Narrows(value))
        lines.append(label + value);
}

std::map<int, int> SiteColumns(std::initializer_list<std::pair<int, int>> pairs)
{
    return std::map<int, int>(pairs.begin(), pairs.end());
}

} // namespace

QString SitePeriodLine(const QDateTime &start, const QDateTime &end)
{
    // Both end days count, hence the 1: from 1 to 7 March is 7 days, and a single day is 1. Only
    // the dates matter here, not the times of day.
    const qint64 days = start.date().daysTo(end.date()) + 1;
    return QStringLiteral("From: ") + SiteDayText(start.date()) + QStringLiteral(" to ") + SiteDayText(end.date())
        + QStringLiteral(" ") + FormatThousands(days) + QStringLiteral(" day(s)");
}

// The conditions use the alias P, so a statement taking this filter has to join PRODUCTMASTER
// under that name. With no department and no style the filter is empty and adds nothing.
TReportFilter SiteProductFilter(const QString &departmentNo, const QString &styleNo)
{
    TReportFilter f;
    if (Narrows(departmentNo))
        f.Add(QStringLiteral("P.DEPARTMENTNO = :DEPARTMENTNO"), QStringLiteral("DEPARTMENTNO"), departmentNo.trimmed());
    if (Narrows(styleNo))
        f.Add(QStringLiteral("P.STYLENO = :STYLENO"), QStringLiteral("STYLENO"), styleNo.trimmed());
    return f;
}

namespace {

// A building and an area condition, each only for a chosen id (not 0).
TReportFilter BuildingAreaFilter(int buildingID, const QString &buildingCondition, const QString &buildingName,
                                 int areaID, const QString &areaCondition, const QString &areaName)
{
    TReportFilter f;
    if (buildingID != 0)
        f.Add(buildingCondition, buildingName, buildingID);
    if (areaID != 0)
        f.Add(areaCondition, areaName, areaID);
    return f;
}

} // namespace

// For statements that read MOVEMENTS as M. Its parameter names differ from those of
// SiteToLocationFilter, so both can restrict the same statement.
TReportFilter SiteFromLocationFilter(int buildingID, int areaID)
{
    return BuildingAreaFilter(buildingID, QStringLiteral("M.FROMBUILDINGID = :FROMBUILDINGID"),
                              QStringLiteral("FROMBUILDINGID"), areaID, QStringLiteral("M.FROMAREAID = :FROMAREAID"),
                              QStringLiteral("FROMAREAID"));
}

TReportFilter SiteToLocationFilter(int buildingID, int areaID)
{
    return BuildingAreaFilter(buildingID, QStringLiteral("M.TOBUILDINGID = :TOBUILDINGID"),
                              QStringLiteral("TOBUILDINGID"), areaID, QStringLiteral("M.TOAREAID = :TOAREAID"),
                              QStringLiteral("TOAREAID"));
}

// Delivery lines hold building and area numbers while the caller has ids, so each id is matched
// through a subquery. Using exists rather than a join means a line is not repeated by the lookup
// and its quantities are not summed twice.
TReportFilter SiteReceiptLocationFilter(int buildingID, int areaID)
{
    return BuildingAreaFilter(
        buildingID,
        QStringLiteral("exists (select 1 from BUILDINGS B where B.BUILDINGNO = DL.BUILDINGNO "
                       "and B.BUILDINGID = :RCVBUILDINGID)"),
        QStringLiteral("RCVBUILDINGID"), areaID,
        QStringLiteral("exists (select 1 from AREAS A where A.AREANO = DL.AREANO and A.AREAID = :RCVAREAID)"),
        QStringLiteral("RCVAREAID"));
}

// Extends the product filter with conditions on the order, so the statement must supply both the
// aliases P and O.
TReportFilter SiteOrderFilter(const QString &departmentNo, const QString &styleNo, const QString &priority, bool vas,
                              bool subPack)
{
    TReportFilter f = SiteProductFilter(departmentNo, styleNo);
    if (Narrows(priority))
        f.Add(QStringLiteral("O.PRIORITY = :PRIORITY"), QStringLiteral("PRIORITY"), priority);
    // The two flags carry no parameter, so only a condition is added. A cleared flag means no
    // restriction; it does not select the orders without the property.
    if (vas)
        f.conditions.append(QStringLiteral("O.VAS = 1"));
    if (subPack)
        f.conditions.append(QStringLiteral("O.SUBPACK = 1"));
    return f;
}

TCSiteReports::TCSiteReports(TPgConnection &connection, TCSites &sites) : TFlexCelReportBase(connection), FSites(sites)
{
    // A failure to load the sites does not escape the constructor. The object exists all the same,
    // and the caller learns of the failure from LastError.
    try {
        FSites.LoadSites();
    } catch (const std::exception &e) {
        LastError = ExceptionText(e);
    }
}

QString TCSiteReports::SiteName() const
{
    return FSites.CurrentSiteName();
}

// Finishes one record. The callers have already checked that SiteQuery is set. Pending events are
// processed here so that the window stays responsive and a cancel request can arrive before the
// caller's loop tests Cancelled again.
void TCSiteReports::Keep(const TRSitePerformance &record)
{
    SiteQuery->Close();
    Results.append(record);
    StepProgress();
    QCoreApplication::processEvents();
}

// Leaves only by an exception, and LoadUserPerformanceDataSet depends on that: its catch block has
// no return value of its own. The test for SiteQuery is needed because the "No site connected"
// error also comes through here.
void TCSiteReports::Fail(const QString &prefix, const std::exception &e)
{
    if (SiteQuery)
        SiteQuery->Close();
    throw Exception(prefix + ExceptionText(e));
}

TRSitePerformance TCSiteReports::NewRecord(int counters) const
{
    TRSitePerformance r;
    r.SiteName = FSites.CurrentSiteName();
    r.Server = FSites.CurrentServer();
    r.DatabasePath = FSites.CurrentDatabasePath();
    // All counters start at 0, so a day or user without matching rows still gives a full row of
    // zeros. The length also decides how many number columns the sheet writer fills.
    r.Counters = QList<qint64>(counters, 0);
    return r;
}

// Adds one record per calendar day from StartDate to EndDate, both included. Receipts and
// movements are in different tables with different location columns, which is why the receipt
// location arrives as a filter of its own.
void TCSiteReports::LoadMovePerformanceDataSet(const TReportFilter &product, const TReportFilter &fromLocation,
                                               const TReportFilter &receiptLocation, const TReportFilter &toLocation)
{
    try {
        // Thrown inside the try so that this error gets the same prefix as a database error.
        if (!SiteQuery)
            throw Exception(QStringLiteral("No site connected"));
        TPgQuery &q = *SiteQuery;
        const QDate first = StartDate.date(), last = EndDate.date();
        InitProgress(int(first.daysTo(last)) + 1, 0, 0, 1, true);
        Status(SiteName() + QStringLiteral(": loading move performance data"));
        // Counters by column index: "Create" is 0.
        static const std::map<int, int> movementColumns =
            SiteColumns({{110, 5}, {111, 6}, {112, 7}, {113, 8}, {118, 9}, {114, 10}, {117, 11}});
        // A cancel stops before the next day; the days already kept stay in Results.
        for (QDate day = first; day <= last && !Cancelled; day = day.addDays(1)) {
            Status(SiteName() + QStringLiteral(": loading data for ") + SiteDayText(day) + QStringLiteral("..."));
            TRSitePerformance r = NewRecord(MoveCounters);
            r.Date = day;
            // The day runs from its midnight up to but not including the next one, so a row
            // stamped exactly 00:00:00 is counted on one day only. Times of day in StartDate and
            // EndDate play no part.
            const QDateTime from(day, QTime(0, 0)), to(day.addDays(1), QTime(0, 0));
            // The left joins keep lines without an item or product in the totals. Once a product
            // filter is set, its condition on P drops them, since a null does not match. The
            // coalesce turns a group of nothing but nulls into 0.
            OpenSiteQuery(q,
                          QStringLiteral("select DL.TRANTYPEID, coalesce(sum(DL.RECEIVEDQTY), 0)::bigint, "
                                         "coalesce(sum(DL.STACKEDQTY), 0)::bigint, "
                                         "coalesce(sum(DL.STAGEDQTY), 0)::bigint from DELIVERYLINE DL "
                                         "left join ITEMS I on I.ITEMID = DL.ITEMID "
                                         "left join PRODUCTMASTER P on P.PRODUCTID = I.PRODUCTID "
                                         "where DL.TRANDATE >= :PSTART and DL.TRANDATE < :PEND"),
                          QStringLiteral(" group by DL.TRANTYPEID"), from, to, {&receiptLocation, &product});
            for (; !q.Eof(); q.Next()) {
                const qint64 received = q.Fields(1).AsLargeInt(), stacked = q.Fields(2).AsLargeInt(),
                             staged = q.Fields(3).AsLargeInt();
                switch (q.Fields(0).AsInteger()) {
                case 101: r.Counters[0] += received; break;
                case 102: r.Counters[1] += received; break;
                case 103: r.Counters[2] += stacked; break;
                // These two types count in both columns: a row with 40 stacked and 10 staged adds
                // 40 to "Stack" and 10 to "Stage". Type 103 adds its stacked quantity only.
                case 104:
                case 105: r.Counters[2] += stacked; r.Counters[3] += staged; break;
                case 109: r.Counters[4] += received; break;
                default: break;
                }
            }
            // Movements are restricted by origin and destination together, so with both set a
            // movement has to match both ends.
            OpenSiteQuery(q,
                          QStringLiteral("select M.TRANTYPEID, coalesce(sum(M.TRANQTY), 0)::bigint from MOVEMENTS M "
                                         "left join ITEMS I on I.ITEMID = M.ITEMID "
                                         "left join PRODUCTMASTER P on P.PRODUCTID = I.PRODUCTID "
                                         "where M.TRANDATE >= :PSTART and M.TRANDATE < :PEND"),
                          QStringLiteral(" group by M.TRANTYPEID"), from, to, {&product, &fromLocation, &toLocation});
            for (; !q.Eof(); q.Next()) {
                const auto it = movementColumns.find(q.Fields(0).AsInteger());
                // Types without a column in this report are skipped.
                if (it != movementColumns.end())
                    r.Counters[it->second] += q.Fields(1).AsLargeInt();
            }
            Keep(r);
        }
    } catch (const std::exception &e) {
        Fail(QStringLiteral("LoadReportDataSet.DailyMovePerformance: "), e);
    }
}

// Builds one record per day from four sources: ordered units, despatched units, movements by type
// and stock adjustments on order lines. The same order filter goes to all four, so the columns of
// a row describe the same selection of orders.
void TCSiteReports::LoadOrderPerformanceDataSet(const TReportFilter &orderFilter)
{
    try {
        if (!SiteQuery)
            throw Exception(QStringLiteral("No site connected"));
        TPgQuery &q = *SiteQuery;
        const QDate first = StartDate.date(), last = EndDate.date();
        InitProgress(int(first.daysTo(last)) + 1, 0, 0, 1, true);
        Status(SiteName() + QStringLiteral(": loading order performance data"));
        // Counters by column index: "Ordered" is 0, "Desp" 8.
        static const std::map<int, int> movementColumns = SiteColumns(
            {{120, 1}, {121, 2}, {119, 3}, {125, 4}, {116, 5}, {115, 6}, {126, 7}, {130, 9}, {140, 10}});
        for (QDate day = first; day <= last && !Cancelled; day = day.addDays(1)) {
            Status(SiteName() + QStringLiteral(": loading data for ") + SiteDayText(day) + QStringLiteral("..."));
            TRSitePerformance r = NewRecord(OrderCounters);
            r.Date = day;
            // Both day functions are handed the site's own query, so it must not be holding unread
            // rows at this point. The Keep of the previous day has closed it.
            r.Counters[0] = OrderedUnitsOnDay(day, orderFilter, &q);
            r.Counters[8] = DespatchedUnitsOnDay(day, orderFilter, &q);
            const QDateTime from(day, QTime(0, 0)), to(day.addDays(1), QTime(0, 0));
            OpenSiteQuery(q,
                          QStringLiteral("select M.TRANTYPEID, coalesce(sum(M.TRANQTY), 0)::bigint from MOVEMENTS M "
                                         "left join ITEMS I on I.ITEMID = M.ITEMID "
                                         "left join PRODUCTMASTER P on P.PRODUCTID = I.PRODUCTID "
                                         "left join ORDERHEADER O on O.ORDERID = M.ORDERID "
                                         "where M.TRANDATE >= :PSTART and M.TRANDATE < :PEND"),
                          QStringLiteral(" group by M.TRANTYPEID"), from, to, {&orderFilter});
            for (; !q.Eof() && !Cancelled; q.Next()) {
                const auto it = movementColumns.find(q.Fields(0).AsInteger());
                if (it != movementColumns.end())
                    r.Counters[it->second] += q.Fields(1).AsLargeInt();
            }
            // Grouping by order line as well as reason gives one sum per line even though the line
            // is not selected. The absolute value below depends on this; grouping by reason alone
            // would let lines cancel each other out first.
            OpenSiteQuery(q,
                          QStringLiteral("select A.REASONID, coalesce(sum(A.UNITQTY), 0)::bigint from STOCKADJUSTMENTS A "
                                         "left join ITEMS I on I.ITEMID = A.ITEMID "
                                         "left join PRODUCTMASTER P on P.PRODUCTID = I.PRODUCTID "
                                         "left join ORDERHEADER O on O.ORDERID = A.ORDERID "
                                         "where A.TRANDATE >= :PSTART and A.TRANDATE < :PEND "
                                         "and A.ORDERLINEID is not null"),
                          QStringLiteral(" group by A.REASONID, A.ORDERLINEID"), from, to, {&orderFilter});
            for (; !q.Eof(); q.Next()) {
                const qint64 sum = q.Fields(1).AsLargeInt();
                // Reason 300 counts the size of each line's sum whatever its sign: lines of -5 and
                // +3 add 8 to "Shipment". For the other reasons the sign is kept, so the same two
                // sums change "Adjust" by -2.
                if (q.Fields(0).AsInteger() == 300)
                    r.Counters[11] += sum < 0 ? -sum : sum;
                else
                    r.Counters[12] += sum;
            }
            Keep(r);
        }
    } catch (const std::exception &e) {
        Fail(QStringLiteral("TCSiteReports.LoadOrderPerformanceDataSet: "), e);
    }
}

// Adds one record per user and returns the number of users found, or 0 when the period has none.
// After a cancel it still returns the number found, which may be higher than the number of records
// added.
int TCSiteReports::LoadUserPerformanceDataSet()
{
    try {
        if (!SiteQuery)
            throw Exception(QStringLiteral("No site connected"));
        TPgQuery &q = *SiteQuery;
        Status(SiteName() + QStringLiteral(": loading distinct users with active data"));
        const TReportFilter none;
        // Here the period is the exact pair of moments, both ends included, and not whole days as
        // in the daily loaders. That lets an hour preset narrow the result.
        OpenSiteQuery(q,
                      QStringLiteral("select distinct DL.TRANUID from DELIVERYLINE DL "
                                     "where DL.TRANDATE >= :PSTART and DL.TRANDATE <= :PEND "
                                     "and DL.TRANUID is not null and DL.TRANUID <> 0"),
                      QStringLiteral(" order by 1"), StartDate, EndDate, {&none});
        QList<int> users;
        for (; !q.Eof(); q.Next())
            users.append(q.Fields(0).AsInteger());
        // The ids are copied out first because the same query object is needed for the statements
        // of each user. Closing it here also covers the early return, which does not reach Keep.
        q.Close();
        if (users.isEmpty()) {
            Status(SiteName() + QStringLiteral(": no data found for selection!"));
            return 0;
        }
        InitProgress(int(users.size()), 0, 0, 1, true);
        Status(SiteName() + QStringLiteral(": loading user performance data"));
        // Indexes 0 to 3 come from the delivery lines. The order differs from the daily movement
        // report, so the maps cannot be shared: type 114 is index 7 here, "HU Split", but index 10
        // there.
        static const std::map<int, int> movementColumns =
            SiteColumns({{110, 4}, {111, 5}, {112, 6}, {114, 7}, {113, 8}, {117, 9}, {120, 10}, {121, 11}, {116, 12},
                         {125, 13}, {126, 14}, {130, 15}, {140, 16}, {118, 17}});
        for (int i = 0; i < users.size() && !Cancelled; ++i) {
            TRSitePerformance r = NewRecord(UserCounters);
            Status(SiteName() + QStringLiteral(": loading data for ") + QString::number(i + 1) + QStringLiteral(" of ")
                   + FormatThousands(qint64(users.size())) + QStringLiteral(" users"));
            // Reads the user number and names from fields 1 to 3, so both statements below must
            // keep those columns in that place. It runs for each row read, which repeats the same
            // values but needs no test for the first row. The texts are cut to 15 and 80
            // characters.
            auto takeUser = [&] {
                r.UserNo = q.Fields(1).AsString().trimmed().left(15);
                r.Name = (q.Fields(2).AsString().trimmed() + u' ' + q.Fields(3).AsString().trimmed()).left(80);
            };
            TReportFilter user;
            user.Add(QStringLiteral("DL.TRANUID = :UID"), QStringLiteral("UID"), users[i]);
            OpenSiteQuery(q,
                          QStringLiteral("select DL.TRANTYPEID, U.USERNO, U.USERNAME, U.USERSURNAME, "
                                         "coalesce(sum(DL.RECEIVEDQTY), 0)::bigint, "
                                         "coalesce(sum(DL.STACKEDQTY), 0)::bigint, "
                                         "coalesce(sum(DL.STAGEDQTY), 0)::bigint from DELIVERYLINE DL "
                                         "left join SYSUSERS U on U.UID = DL.TRANUID "
                                         "where DL.TRANDATE >= :PSTART and DL.TRANDATE <= :PEND"),
                          QStringLiteral(" group by DL.TRANTYPEID, U.USERNO, U.USERNAME, U.USERSURNAME"), StartDate,
                          EndDate, {&user});
            for (; !q.Eof() && !Cancelled; q.Next()) {
                takeUser();
                const qint64 received = q.Fields(4).AsLargeInt(), stacked = q.Fields(5).AsLargeInt(),
                             staged = q.Fields(6).AsLargeInt();
                switch (q.Fields(0).AsInteger()) {
                case 101: r.Counters[0] += received; break;
                case 102: r.Counters[1] += received; break;
                case 103: r.Counters[3] += stacked; break;
                // In this report the staged quantity comes before the stacked one, the reverse of
                // the daily movement report: index 2 is "HU Stage" and index 3 is "HU Stacked".
                case 104: r.Counters[2] += staged; r.Counters[3] += stacked; break;
                default: break;
                }
            }
            // A second filter is needed because the user condition names the table alias, M here
            // and DL above. The parameter name can be the same, as the two filters are not used in
            // one statement.
            TReportFilter mover;
            mover.Add(QStringLiteral("M.TRANUID = :UID"), QStringLiteral("UID"), users[i]);
            OpenSiteQuery(q,
                          QStringLiteral("select M.TRANTYPEID, U.USERNO, U.USERNAME, U.USERSURNAME, "
                                         "coalesce(sum(M.TRANQTY), 0)::bigint from MOVEMENTS M "
                                         "left join SYSUSERS U on U.UID = M.TRANUID "
                                         "where M.TRANDATE >= :PSTART and M.TRANDATE <= :PEND"),
                          QStringLiteral(" group by M.TRANTYPEID, U.USERNO, U.USERNAME, U.USERSURNAME"), StartDate,
                          EndDate, {&mover});
            for (; !q.Eof() && !Cancelled; q.Next()) {
                takeUser();
                const auto it = movementColumns.find(q.Fields(0).AsInteger());
                if (it != movementColumns.end())
                    r.Counters[it->second] += q.Fields(4).AsLargeInt();
            }
            Keep(r);
        }
        return int(users.size());
    } catch (const std::exception &e) {
        Fail(QStringLiteral("TCSiteReports.LoadUserPerformanceDataSet: "), e);
    }
}

// Writes the sheet shared by the two daily reports: criteria blocks, captions, one row per day and
// site, then totals. The first three headings must be day, date and site, followed by one heading
// per counter in index order. The criteria function turns a Parameters entry into its text lines,
// which is where the two reports differ.
bool TCSiteReports::WriteDailySheet(const QString &title, const QStringList &headings, const QList<int> &separators,
                                    const std::function<QStringList(const TRSiteReportPars &)> &criteria)
{
    try {
        StartTime = QDateTime::currentDateTime();
        StartReport(int(headings.size()), title);
        TotalRows = int(Results.size());
        for (const TRSiteReportPars &p : Parameters)
            WriteCriteriaBlock(criteria(p), 2);
        // The captions start at the row the criteria blocks leave behind, so their position is not
        // fixed and later steps refer to captionRow.
        const int captionRow = CurrentRow;
        for (int c = 0; c < ColumnCount; ++c)
            WriteText(captionRow, c + 1, headings.at(c));
        // BorderFlags is member state, so it is set for the caption alone and put back to 0 before
        // the weekend rows are shaded with the same method.
        BorderFlags = 15;
        ShadeRange(8, 0x000000, 36, captionRow, captionRow, 1, ColumnCount, platform::HAlignCentre, true);
        BorderFlags = 0;

        QList<TRSitePerformance> rows = Results;
        // Results arrives site by site, and sorting by date brings the sites of a day together.
        // Being stable, the sort keeps the sites in loading order within a day: A1, A2, B1, B2
        // becomes A1, B1, A2, B2. It works on a copy, so Results keeps its order.
        std::stable_sort(rows.begin(), rows.end(),
                         [](const TRSitePerformance &a, const TRSitePerformance &b) { return a.Date < b.Date; });
        Status(QStringLiteral("Generating report..."));
        InitProgress(int(rows.size()), 0, 0, 1, true);
        // The C locale gives English day names whatever the language of the machine, in line with
        // the English headings.
        const QLocale names = QLocale::c();
        QDate previous;
        for (int i = 0; i < rows.size() && !Cancelled; ++i) {
            const TRSitePerformance &r = rows.at(i);
            ++CurrentRow;
            // Day and date appear only on the first row of each date. The invalid starting value
            // of previous differs from any real date, so the first row gets them too.
            if (r.Date != previous) {
                WriteText(CurrentRow, 1, names.toString(r.Date, QStringLiteral("ddd")), platform::HAlignCentre);
                WriteText(CurrentRow, 2, SiteDayText(r.Date));
                previous = r.Date;
            }
            WriteText(CurrentRow, 3, r.SiteName, platform::HAlignCentre);
            for (int c = 0; c < r.Counters.size(); ++c)
                WriteInteger(CurrentRow, c + 4, r.Counters.at(c));
            if (r.Date.dayOfWeek() == Qt::Sunday)
                ShadeRange(8, 0x000000, 6, CurrentRow, CurrentRow, 1, ColumnCount, platform::HAlignCentre, false);
            else if (r.Date.dayOfWeek() == Qt::Saturday)
                ShadeRange(8, 0x000000, 36, CurrentRow, CurrentRow, 1, ColumnCount, platform::HAlignCentre, false);
            StepProgress();
            QCoreApplication::processEvents();
        }
        ++CurrentRow;
        WriteTotalsRow(CurrentRow, captionRow);
        // DrawSeparators is passed only the row range, so the columns must be set before the call.
        SeparatorColumns = separators;
        DrawSeparators(captionRow, CurrentRow);
        EndReport(true, true);
        return true;
    } catch (const std::exception &e) {
        LastError = ExceptionText(e);
        return false;
    }
}

bool TCSiteReports::ReportSiteOrderPerformance()
{
    // Sixteen headings: three fixed columns and the 13 counters, indexes 0 to 12, of
    // LoadOrderPerformanceDataSet.
    return WriteDailySheet(QStringLiteral("Daily Order Performance"),
                           {"Day", "Date", "Site", "Ordered", "Picked", "Packed", "Convert", "Count", "Consol", "Comb",
                            "Split", "Desp", "Confirm", "Shipped", "Shipment", "Adjust"},
                           {2, 3}, [](const TRSiteReportPars &p) {
                               QStringList lines{QStringLiteral("Site: ") + p.SiteName,
                                                 SitePeriodLine(p.StartDate, p.EndDate)};
                               AddCriteriaLine(lines, QStringLiteral("Department: "), p.Department);
                               AddCriteriaLine(lines, QStringLiteral("Style: "), p.Style);
                               AddCriteriaLine(lines, QStringLiteral("Priority: "), p.Priority);
                               if (p.VAS)
                                   lines.append(QStringLiteral("VAS: True"));
                               if (p.Subpack)
                                   lines.append(QStringLiteral("Subpack: True"));
                               return lines;
                           });
}

bool TCSiteReports::ReportSiteMovePerformance()
{
    // Fifteen headings: three fixed columns and the 12 counters, indexes 0 to 11, of
    // LoadMovePerformanceDataSet.
    return WriteDailySheet(QStringLiteral("Daily Movement Performance"),
                           {"Day", "Date", "Site", "Create", "Confirm", "Stack", "Stage", "Correct", "HU Move",
                            "Pallet Move", "Count", "Combine", "Flush", "Split", "Consol"},
                           {2, 3, 7, 12, 14}, [](const TRSiteReportPars &p) {
                               QStringList lines{QStringLiteral("Site: ") + p.SiteName,
                                                 SitePeriodLine(p.StartDate, p.EndDate)};
                               AddCriteriaLine(lines, QStringLiteral("Building From: "), p.BuildingFrom);
                               AddCriteriaLine(lines, QStringLiteral("Area From: "), p.AreaFrom);
                               AddCriteriaLine(lines, QStringLiteral("Building To: "), p.BuildingTo);
                               AddCriteriaLine(lines, QStringLiteral("Area To: "), p.AreaTo);
                               AddCriteriaLine(lines, QStringLiteral("Department: "), p.Department);
                               AddCriteriaLine(lines, QStringLiteral("Style: "), p.Style);
                               return lines;
                           });
}

// Does not use WriteDailySheet because its rows are per user and grouped by site, with no date,
// and each row ends in a total of its own.
bool TCSiteReports::ReportSiteUserPerformance()
{
    try {
        StartTime = QDateTime::currentDateTime();
        // Three text columns, 18 counters and the row total make 22; the fixed column numbers
        // further down rest on this layout.
        StartReport(22, QStringLiteral("Daily User Performance"));
        TotalRows = int(Results.size());
        for (const TRSiteReportPars &p : Parameters) {
            QStringList lines{QStringLiteral("Site: ") + p.SiteName};
            // With a preset the exact moments are printed, since an hour preset would be lost in a
            // line of dates. Without one the period is given in whole days.
            if (!p.Preset.isEmpty())
                lines.append(QStringLiteral("From: ") + SiteMomentText(p.StartDate) + QStringLiteral(" to ")
                             + SiteMomentText(p.EndDate) + QStringLiteral(" ") + p.Preset);
            else
                lines.append(SitePeriodLine(p.StartDate, p.EndDate));
            AddCriteriaLine(lines, QStringLiteral("User: "), p.User);
            WriteCriteriaBlock(lines, 2);
        }
        const int captionRow = CurrentRow;
        const QStringList headings{"Site",      "User",     "Name",       "HU Create", "HU Confirm", "HU Stage",
                                   "HU Stacked", "HU Move", "Pallet Move", "HU Count", "HU Split",   "HU Combine",
                                   "HU Cons",   "Picked",   "Packed",     "DU Cons",   "DU Count",   "DU Split",
                                   "DU Confirm", "DU Ship", "PU Flushed", "  Total  "};
        for (int c = 0; c < ColumnCount; ++c)
            WriteText(captionRow, c + 1, headings.at(c));
        BorderFlags = 15;
        ShadeRange(8, 0x000000, 36, captionRow, captionRow, 1, ColumnCount, platform::HAlignCentre, true);
        // The groups get their own header format after the general caption shading, so that it is
        // not painted over. Columns 4 to 7 are the delivery line counters, 8 to 21 the movement
        // counters. The separators below follow the same group ends: 7, 15 and 21.
        FormatHeaderCells(4, captionRow, 7, captionRow, 35, true, 8, true, true, true);
        FormatHeaderCells(8, captionRow, 15, captionRow, 36, true, 8, true, true, true);
        FormatHeaderCells(16, captionRow, 21, captionRow, 40, true, 8, true, true, true);
        RotateRange(captionRow, captionRow, 3, 21, 90, -1, true);
        BorderFlags = 0;

        QList<TRSitePerformance> rows = Results;
        // Case is ignored here and in the comparison of site names below; the two must agree, or a
        // site could be announced twice. Within a site the stable sort keeps the loading order,
        // which is by user id.
        std::stable_sort(rows.begin(), rows.end(), [](const TRSitePerformance &a, const TRSitePerformance &b) {
            return a.SiteName.compare(b.SiteName, Qt::CaseInsensitive) < 0;
        });
        Status(QStringLiteral("Generating report"));
        InitProgress(int(rows.size()), 0, 0, 1, true);
        const int firstDataRow = captionRow + 1;
        QString previous;
        // Without this flag a first row with an empty site name would compare equal to the empty
        // starting value of previous.
        bool first = true;
        for (int i = 0; i < rows.size() && !Cancelled; ++i) {
            const TRSitePerformance &r = rows.at(i);
            ++CurrentRow;
            if (first || r.SiteName.compare(previous, Qt::CaseInsensitive) != 0)
                WriteText(CurrentRow, 1, r.SiteName);
            first = false;
            previous = r.SiteName;
            WriteText(CurrentRow, 2, r.UserNo);
            WriteText(CurrentRow, 3, r.Name);
            for (int c = 0; c < r.Counters.size(); ++c)
                WriteInteger(CurrentRow, c + 4, r.Counters.at(c), 15);
            // Adds up the row's 18 counters, columns D (4) to U (21); row 12 gets "=SUM(D12:U12)".
            // As a formula the total follows later edits to the cells. The number format is
            // applied in a separate call.
            Xls().SetCellFormula(CurrentRow, 22, QStringLiteral("=SUM(D%1:U%1)").arg(CurrentRow));
            Xls().SetCellFormatHandle(CurrentRow, 22, FmtInteger);
            StepProgress();
            QCoreApplication::processEvents();
        }
        ++CurrentRow;
        WriteTotalsRow(CurrentRow, firstDataRow);
        SeparatorColumns = {3, 7, 15, 21};
        DrawSeparators(firstDataRow, CurrentRow);
        // The text columns are fitted after the rows are written, because their width depends on
        // the contents. The counter columns get a fixed width instead.
        for (int c = 1; c <= 3; ++c)
            Xls().AutoFitColumn(c, 1.1);
        for (int c = 4; c <= 21; ++c)
            Xls().SetColumnWidth(c, 2000);
        Xls().SetColumnWidth(22, 2200);
        ShadeEvenRows(firstDataRow, CurrentRow, 1, 22, 34);
        EndReport(true, false);
        return true;
    } catch (const std::exception &e) {
        LastError = ExceptionText(e);
        return false;
    }
}
