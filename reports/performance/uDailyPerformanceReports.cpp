/*
 * Builds three spreadsheets with one row per day: order performance, movement performance and
 * throughput. Each public method turns its criteria into SQL conditions with bound values, fills a
 * TDailyReport with headings, criteria lines and a callback that returns one day's figures, and
 * hands it to RunDailyReport, which writes the sheet. The callbacks share the caller's query
 * object, so one result has to be read to its end or dropped before the next statement opens. An
 * exception in any step ends in the public method's catch block, which closes the query, stores
 * the text in LastError and returns false.
 */
#include "reports/workbook/uFlexCelReports.h"

#include "core/db/uDatabasePG.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QCoreApplication>
#include <QLocale>

#include <functional>
#include <map>

// What distinguishes one daily report: its frame and the figures of one day, in column
// order from column 3.
struct TFlexCelReports::TDailyReport
{
    QString Title;
    // Covers Day and Date as well, so its size is the number of figures plus 2, plus 1 if AfterRow
    // fills a column of its own. The throughput has 8 figures and a formula column, hence 11
    // headings. A mismatch shifts figures under the wrong heading.
    QStringList Headings;
    QStringList CriteriaLines;
    int LabelColumns = 2;
    // Sheet column numbers counted from 1, not positions in the figures list.
    QList<int> Separators;
    // Must be set: RunDailyReport calls it without a test, once per day in date order. Element i
    // of the result lands in column i + 3.
    std::function<QList<qint64>(const QDate &day)> Figures;
    // Runs after a day row is written (the throughput's formula column).
    std::function<void(int row)> AfterRow;
    // Optional like AfterRow, and called once, after the totals row has been written.
    std::function<void(int firstDataRow)> AfterTotals;
    // Both days are part of the report.
    QDate From, To;
};

namespace dailyreports_detail {

QString DayText(const QDate &d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

// The criteria every daily report restricts its rows by: P is the row's product, O its
// order. Every value is bound.
TReportFilter ProductFilter(const QString &departmentNo, const QString &styleNo, const QStringList &types)
{
    // An empty criterion adds no condition. With none chosen the filter is empty and rows whose
    // left join found no product are kept; as soon as one condition is set they drop out, because
    // a comparison with null is not true.
    TReportFilter f;
    if (!departmentNo.isEmpty())
        f.Add(QStringLiteral("P.DEPARTMENTNO = :DEPARTMENTNO"), QStringLiteral("DEPARTMENTNO"), departmentNo);
    if (!styleNo.isEmpty())
        f.Add(QStringLiteral("P.STYLENO = :STYLENO"), QStringLiteral("STYLENO"), styleNo);
    // All types travel as one array parameter, so the statement text is the same for one type or
    // for twenty.
    if (!types.isEmpty())
        f.Add(QStringLiteral("P.TYPENO = any(:TYPES::varchar[])"), QStringLiteral("TYPES"), TextArrayText(types));
    return f;
}

// Runs sql (with :DAYSTART and :DAYEND) for day under filter's conditions appended with
// "and", then any group-by tail; the query is left open.
void OpenForDay(TPgQuery &q, const QString &sql, const QString &tail, const QDate &day, const TReportFilter &filter)
{
    // The conditions are glued on with "and", so sql has to end inside its where clause, and a
    // group by has to come through tail, after them. The brackets keep an "or" within one
    // condition from loosening the date bounds. Every alias a condition names (P, O, M, DL, R)
    // must be joined in sql.
    QString text = sql;
    for (const QString &c : filter.conditions)
        text += QStringLiteral(" and (") + c + u')';
    q.Close();
    q.SetSQL(text + tail);
    // The window is half open: from midnight of the day up to, but without, the next midnight. A
    // row stamped 23:59:59.5 still belongs to this day, and one stamped 00:00 counts on the
    // following day only, so no row is counted on two days.
    q.ParamByName("DAYSTART").SetAsDateTime(QDateTime(day, QTime(0, 0)));
    q.ParamByName("DAYEND").SetAsDateTime(QDateTime(day.addDays(1), QTime(0, 0)));
    // Conditions without a placeholder, such as O.VAS = 1, have no entry here; the two lists need
    // not be equally long.
    for (const auto &[name, value] : filter.values)
        q.ParamByName(name).SetValue(value);
    q.Open();
}

// The day's movement quantities per transaction type, each row joined to its item,
// product and order.
std::map<int, qint64> MovementsByType(TPgQuery &q, const QDate &day, const TReportFilter &filter,
                                      const bool &cancelled)
{
    // The left joins keep movements that have no item, product or order, so an unfiltered report
    // counts them too. P and O are joined even when the filter is empty because its conditions may
    // name either.
    OpenForDay(q,
               QStringLiteral("select M.TRANTYPEID, coalesce(sum(M.TRANQTY), 0)::bigint from MOVEMENTS M "
                              "left join ITEMS I on I.ITEMID = M.ITEMID "
                              "left join PRODUCTMASTER P on P.PRODUCTID = I.PRODUCTID "
                              "left join ORDERHEADER O on O.ORDERID = M.ORDERID "
                              "where M.TRANDATE >= :DAYSTART and M.TRANDATE < :DAYEND"),
               QStringLiteral(" group by M.TRANTYPEID"), day, filter);
    std::map<int, qint64> sums;
    // The grouping delivers each type once, so plain assignment loses nothing. The flag comes in
    // by reference and is read afresh for every row; after a stop the types not yet read are
    // missing from the map and count as 0 through Of.
    for (; !q.Eof() && !cancelled; q.Next())
        sums[q.Fields(0).AsInteger()] = q.Fields(1).AsLargeInt();
    q.Close();
    return sums;
}

// One group of the adjustment query. Several groups can carry the same ReasonID, because the order
// line is part of the grouping, so callers add up Qty instead of assigning it. Qty keeps its sign.
struct TAdjustmentSum
{
    int ReasonID = 0;
    bool HasOrderLine = false;
    qint64 Qty = 0;
};

// The day's stock adjustments summed per reason and order line.
QList<TAdjustmentSum> AdjustmentsByReasonAndLine(TPgQuery &q, const QDate &day, const TReportFilter &filter,
                                                 bool orderLinesOnly, bool joinOrder)
{
    QString sql = QStringLiteral("select A.REASONID, A.ORDERLINEID, coalesce(sum(A.UNITQTY), 0)::bigint "
                                 "from STOCKADJUSTMENTS A left join ITEMS I on I.ITEMID = A.ITEMID "
                                 "left join PRODUCTMASTER P on P.PRODUCTID = I.PRODUCTID ");
    // Needed whenever the filter holds a condition on O, such as the priority; without the join
    // the statement would name an alias it doesn't have. The throughput has product conditions
    // only and passes false.
    if (joinOrder)
        sql += QStringLiteral("left join ORDERHEADER O on O.ORDERID = A.ORDERID ");
    sql += QStringLiteral("where A.TRANDATE >= :DAYSTART and A.TRANDATE < :DAYEND");
    // Has to be added before OpenForDay appends the filter's conditions and the group by.
    if (orderLinesOnly)
        sql += QStringLiteral(" and A.ORDERLINEID is not null");
    OpenForDay(q, sql, QStringLiteral(" group by A.REASONID, A.ORDERLINEID"), day, filter);
    QList<TAdjustmentSum> sums;
    for (; !q.Eof(); q.Next())
        sums.append({q.Fields(0).AsInteger(), !q.Fields(1).IsNull(), q.Fields(2).AsLargeInt()});
    q.Close();
    return sums;
}

// A type without movements on the day has no entry and yields 0. Looking it up with find also
// works on the const map, where operator[] would not compile.
qint64 Of(const std::map<int, qint64> &sums, int type)
{
    const auto it = sums.find(type);
    return it == sums.end() ? 0 : it->second;
}

} // namespace dailyreports_detail

namespace drd = dailyreports_detail;

// Writes the whole sheet from title to totals. It catches nothing, so a failing statement inside
// Figures goes straight to the calling report method. CurrentRow carries the position throughout:
// it rests on the last row written, and each new row starts by raising it.
void TFlexCelReports::RunDailyReport(const TDailyReport &report)
{
    StartReport(int(report.Headings.size()), report.Title);
    WriteCriteriaBlock(report.CriteriaLines, report.LabelColumns);

    // CurrentRow stays on the heading row until the first day raises it. The loop runs to
    // ColumnCount but reads from Headings, which is why StartReport is given the size of that
    // list.
    for (int c = 0; c < ColumnCount; ++c)
        WriteText(CurrentRow, c + 1, report.Headings.at(c));
    // The border setting is a member and outlives the call, so it is raised for the heading row
    // and put back to 0 before the day rows.
    BorderFlags = 15;
    ShadeRange(8, 0x000000, 36, CurrentRow, CurrentRow, 1, ColumnCount, platform::HAlignCentre, true);

    StartTime = QDateTime::currentDateTime();
    // daysTo gives the distance between the dates, so 1 is added to include the last day: 3 March
    // to 5 March is 2 + 1 = 3 rows. If From lies after To the result is 0 or less and the loop
    // below doesn't run.
    const int days = int(report.From.daysTo(report.To)) + 1;
    TotalRows = days;
    InitProgress(days, 0, 0, 1, true);
    BorderFlags = 0;
    const int firstDataRow = CurrentRow + 1;
    // The C locale gives English day names such as "Mon" whatever language the computer is set to.
    const QLocale names = QLocale::c();
    // A stop takes effect between two days. The rows written so far stay, and the totals row is
    // placed directly below them.
    for (QDate day = report.From; day <= report.To && !Cancelled; day = day.addDays(1)) {
        Status(QStringLiteral("Exporting ") + drd::DayText(day) + QStringLiteral("..."), -1);
        // Fetched before the row number is raised, so an exception here leaves CurrentRow on the
        // last finished row.
        const QList<qint64> figures = report.Figures(day);
        ++CurrentRow;
        WriteText(CurrentRow, 1, names.toString(day, QStringLiteral("ddd")), platform::HAlignCentre);
        WriteText(CurrentRow, 2, drd::DayText(day));
        // Columns 1 and 2 hold the day name and the date, hence the offset of 3 for a list that
        // starts at 0.
        for (int i = 0; i < figures.size(); ++i)
            WriteInteger(CurrentRow, i + 3, figures.at(i));
        // Runs before the weekend shading, so a cell the callback fills gets the shade of its row
        // as well.
        if (report.AfterRow)
            report.AfterRow(CurrentRow);
        if (day.dayOfWeek() == Qt::Sunday)
            ShadeRange(8, 0x000000, 6, CurrentRow, CurrentRow, 1, ColumnCount, platform::HAlignCentre, false);
        else if (day.dayOfWeek() == Qt::Saturday)
            ShadeRange(8, 0x000000, 36, CurrentRow, CurrentRow, 1, ColumnCount, platform::HAlignCentre, false);
        StepProgress();
        // Handles pending window events, which gives a stop request the chance to set Cancelled
        // before the loop tests it again.
        QCoreApplication::processEvents();
    }
    // If no day was written, this is firstDataRow itself, so the totals row sits right under the
    // headings.
    ++CurrentRow;
    WriteTotalsRow(CurrentRow, firstDataRow);
    if (report.AfterTotals)
        report.AfterTotals(firstDataRow);
    // DrawSeparators is passed rows only, so the columns must be in the member before the call.
    SeparatorColumns = report.Separators;
    DrawSeparators(firstDataRow, CurrentRow);
    EndReport(true, true);
}

// One filter serves every source of the day's figures: movements, adjustments, ordered units and
// despatched units. All columns therefore cover the same orders, and a condition added here must
// make sense in each of those statements. Returns true after a stop as well, since the sheet is
// still finished.
bool TFlexCelReports::ReportDailyOrderPerformance(TPgQuery &query, const QString &departmentNo,
                                                  const QString &styleNo, const QString &priority,
                                                  const QStringList &typeList, bool vas, bool subPack,
                                                  const QDate &fromDate, const QDate &toDate)
{
    try {
        TReportFilter filter = drd::ProductFilter(departmentNo, styleNo, typeList);
        // The priority arrives as text but is bound as a number. Text such as "2a" is refused
        // here, before RunDailyReport starts a sheet, and the message reaches the caller through
        // LastError.
        if (!priority.isEmpty()) {
            bool ok = false;
            const int value = priority.toInt(&ok);
            if (!ok)
                throw Exception(QStringLiteral("Invalid priority (%1)").arg(priority));
            filter.Add(QStringLiteral("O.PRIORITY = :PRIORITY"), QStringLiteral("PRIORITY"), value);
        }
        // There is no value to bind, so the condition goes straight into the list. Leaving the
        // flag off means no restriction; it doesn't select orders without VAS.
        if (vas)
            filter.conditions.append(QStringLiteral("O.VAS = 1"));
        if (subPack)
            filter.conditions.append(QStringLiteral("O.SUBPACK = 1"));

        TDailyReport report;
        report.Title = QStringLiteral("Daily Order Performance");
        report.From = fromDate;
        report.To = toDate;
        // The order must match the list Figures returns. "Convert", for example, is column 6 and
        // so takes the list's fourth element, type 119.
        report.Headings = {"Day",  "Date",   "Ordered", "Picked", "Packed", "Convert", "Count",   "Consol",
                           "Sealed", "Comb", "Split",   "Desp",   "Confirm", "Shipped", "Shipment", "Adjust"};
        report.CriteriaLines = {QStringLiteral("From: ") + drd::DayText(fromDate) + QStringLiteral(" to ")
                                    + drd::DayText(toDate),
                                DepartmentStyleCriteria(departmentNo, styleNo, priority)};
        if (vas)
            report.CriteriaLines.append(QStringLiteral("VAS: True"));
        if (subPack)
            report.CriteriaLines.append(QStringLiteral("Subpack: True"));
        report.CriteriaLines.append(ProductTypeCriteria(typeList));
        report.LabelColumns = 2;
        report.Separators = {2};
        // Captures the query, the filter and the dates' owner by reference. That holds because
        // RunDailyReport makes its calls before this method returns; the callback must not be kept
        // beyond that.
        report.Figures = [&](const QDate &day) {
            // Reads all sums into the map and closes the query, which frees it for the adjustments
            // that follow.
            const std::map<int, qint64> m = drd::MovementsByType(query, day, filter, Cancelled);
            qint64 shipment = 0, adjust = 0;
            // Only adjustments tied to an order line count here, and the order is joined because
            // the filter may restrict by priority, VAS or subpack.
            for (const drd::TAdjustmentSum &a : drd::AdjustmentsByReasonAndLine(query, day, filter, true, true)) {
                // The sign is dropped per group, not per row or per day. Groups of -5 and +2 on
                // two order lines add 7 to the shipment figure, whereas the same two rows on one
                // line arrive as a single -3 and add 3. Other reasons keep their sign and may
                // cancel out.
                if (a.ReasonID == 300)
                    shipment += a.Qty < 0 ? -a.Qty : a.Qty;
                else
                    adjust += a.Qty;
            }
            // Always 14 elements, one for each heading from "Ordered" to "Adjust", because a type
            // without movements still supplies its 0.
            return QList<qint64>{OrderedUnitsOnDay(day, filter), drd::Of(m, 120), drd::Of(m, 121), drd::Of(m, 119),
                                 drd::Of(m, 125), drd::Of(m, 116), drd::Of(m, 127), drd::Of(m, 115),
                                 drd::Of(m, 126), DespatchedUnitsOnDay(day, filter), drd::Of(m, 130),
                                 drd::Of(m, 140), shipment, adjust};
        };
        RunDailyReport(report);
        return true;
    } catch (const std::exception &e) {
        // The exception may have come in the middle of a result, so the caller's query is closed
        // before it is handed back.
        query.Close();
        LastError = ExceptionText(e);
        return false;
    }
}

// Collects 28 figures a day from five statements: receiving lines, movements by target unit,
// splits and decants by source unit, routes created and routes completed. A building or area id of
// 0 means no restriction on that end.
bool TFlexCelReports::ReportDailyMovementPerformance(TPgQuery &query, const QString &departmentNo,
                                                     const QString &styleNo, const QStringList &typeList,
                                                     int buildingFromID, int areaFromID, int buildingToID,
                                                     int areaToID, const QDate &fromDate, const QDate &toDate)
{
    try {
        // The route filter starts empty because its statements read HUROUTEARCHIVE alone and have
        // no P to compare with. Department, style and product type therefore don't narrow the two
        // route columns.
        const TReportFilter product = drd::ProductFilter(departmentNo, styleNo, typeList);
        // Movements take both ends, receiving lines the "to" end, routes the "from" end.
        TReportFilter movements = product, lines = product, routes;
        // The movement and route filters use the same parameter names. They don't collide, because
        // each filter goes into a statement of its own.
        auto fromEnd = [&](TReportFilter &f, const QString &building, const QString &area) {
            if (buildingFromID != 0)
                f.Add(building + QStringLiteral(" = :BUILDINGFROMID"), QStringLiteral("BUILDINGFROMID"), buildingFromID);
            if (areaFromID != 0)
                f.Add(area + QStringLiteral(" = :AREAFROMID"), QStringLiteral("AREAFROMID"), areaFromID);
        };
        fromEnd(movements, QStringLiteral("M.FROMBUILDINGID"), QStringLiteral("M.FROMAREAID"));
        fromEnd(routes, QStringLiteral("R.BUILDINGID"), QStringLiteral("R.AREAID"));
        // Receiving lines carry the building's number, not its id, so the id is matched through
        // BUILDINGS. Using exists instead of a join keeps each line single, so its quantities
        // can't be multiplied in the sums.
        if (buildingToID != 0) {
            movements.Add(QStringLiteral("M.TOBUILDINGID = :BUILDINGTOID"), QStringLiteral("BUILDINGTOID"), buildingToID);
            lines.Add(QStringLiteral("exists (select 1 from BUILDINGS B where B.BUILDINGNO = DL.BUILDINGNO "
                                     "and B.BUILDINGID = :BUILDINGTOID)"),
                      QStringLiteral("BUILDINGTOID"), buildingToID);
        }
        if (areaToID != 0) {
            movements.Add(QStringLiteral("M.TOAREAID = :AREATOID"), QStringLiteral("AREATOID"), areaToID);
            lines.Add(QStringLiteral("exists (select 1 from AREAS A where A.AREANO = DL.AREANO and A.AREAID = :AREATOID)"),
                      QStringLiteral("AREATOID"), areaToID);
        }

        TDailyReport report;
        report.Title = QStringLiteral("Daily Movement Performance");
        report.From = fromDate;
        report.To = toDate;
        // From column 3 to 28 the columns come in pairs, quantity in the odd column and handling
        // units in the even one after it. Columns 29 and 30 are plain route counts. The numbers
        // passed to add below depend on this layout.
        report.Headings = {"Day",         "Date",         "Create",          "Create HUs",     "Confirm",
                           "Confirm HUs", "Stack",        "Stack HUs",       "Stage",          "Stage HUs",
                           "Correct",     "Correct HUs",  "HU Move",         "HU Move HUs",    "Pallet Move",
                           "Pallet Move HUs", "HU Count", "HU Count HUs",    "HU Combine",     "HU Combine HUs",
                           "Flush",       "Flush HUs",    "Split",           "Split HUs",      "Consol",
                           "Consol HUs",  "Decant",       "Decant HUs",      "Routes Created", "Routes Completed"};
        report.CriteriaLines = {QStringLiteral("From: ") + drd::DayText(fromDate) + QStringLiteral(" to ")
                                    + drd::DayText(toDate),
                                DepartmentStyleCriteria(departmentNo, styleNo, QString()),
                                LocationRangeCriteria(buildingFromID, buildingToID, areaFromID, areaToID),
                                ProductTypeCriteria(typeList)};
        report.LabelColumns = 2;
        // Each number is the last column of a group: the labels, the receiving figures in 3 to 12,
        // the moves up to the flush in 13 to 22, and split, consol and decant in 23 to 28.
        report.Separators = {2, 12, 22, 28};
        report.Figures = [&](const QDate &day) {
            // Figures by column, from column 3.
            QList<qint64> f(28, 0);
            // Takes sheet column numbers, so 3 is index 0 and 30 is index 27. A column outside 3
            // to 30 would reach outside the list.
            auto add = [&f](int column, qint64 value) { f[column - 3] += value; };

            // Grouped by type and HUID, so each row stands for one handling unit and adding 1
            // counts units. Two lines of 10 and 15 for one unit of type 101 arrive as one row:
            // "Create" grows by 25 and "Create HUs" by 1.
            drd::OpenForDay(query,
                            QStringLiteral("select DL.TRANTYPEID, coalesce(sum(DL.RECEIVEDQTY), 0)::bigint, "
                                           "coalesce(sum(DL.STACKEDQTY), 0)::bigint, "
                                           "coalesce(sum(DL.STAGEDQTY), 0)::bigint from DELIVERYLINE DL "
                                           "left join ITEMS I on I.ITEMID = DL.ITEMID "
                                           "left join PRODUCTMASTER P on P.PRODUCTID = I.PRODUCTID "
                                           "where DL.TRANDATE >= :DAYSTART and DL.TRANDATE < :DAYEND"),
                            QStringLiteral(" group by DL.TRANTYPEID, DL.HUID"), day, lines);
            for (; !query.Eof(); query.Next()) {
                const qint64 received = query.Fields(1).AsLargeInt(), stacked = query.Fields(2).AsLargeInt(),
                             staged = query.Fields(3).AsLargeInt();
                switch (query.Fields(0).AsInteger()) {
                case 101: add(3, received); add(4, 1); break;
                case 102: add(5, received); add(6, 1); break;
                case 103: add(7, stacked); add(8, 1); break;
                case 104:
                // Both types stack and stage in one step, so the unit counts once in each of the
                // two HU columns.
                case 105: add(7, stacked); add(9, staged); add(8, 1); add(10, 1); break;
                // A correction shows in its own pair of columns and also alters the figures it
                // corrects, but adds no units there. With -4 received, columns 11 and 3 both
                // change by -4 and only column 12 goes up by 1.
                case 109: add(11, received); add(12, 1); add(3, received); add(7, stacked); add(9, staged); break;
                default: break;
                }
            }
            query.Close();

            // Maps a type to its quantity column; its HU column is the next one to the right. Type
            // 112, for instance, writes to 17 and 18.
            static const std::map<int, int> columns{{110, 13}, {111, 15}, {112, 17}, {113, 19},
                                                    {118, 21}, {114, 23}, {117, 25}, {170, 27}};
            // TRANID is part of the grouping, so two movements with different ids onto the same
            // unit come as two rows and raise the HU column by 2.
            drd::OpenForDay(query,
                            QStringLiteral("select M.TRANTYPEID, coalesce(sum(M.TRANQTY), 0)::bigint from MOVEMENTS M "
                                           "left join ITEMS I on I.ITEMID = M.ITEMID "
                                           "left join PRODUCTMASTER P on P.PRODUCTID = I.PRODUCTID "
                                           "where M.TRANDATE >= :DAYSTART and M.TRANDATE < :DAYEND"),
                            QStringLiteral(" group by M.TRANTYPEID, M.TOHUNO, M.TRANID"), day, movements);
            for (; !query.Eof(); query.Next()) {
                const int type = query.Fields(0).AsInteger();
                const auto it = columns.find(type);
                // Types without a column in this report, such as 120, also come back from the
                // statement and are passed over.
                if (it == columns.end())
                    continue;
                add(it->second, query.Fields(1).AsLargeInt());
                // Split and decant count their source units below, not their targets.
                if (type != 114 && type != 170)
                    add(it->second + 1, 1);
            }
            query.Close();

            // Grouped by source unit this time: a unit split into three others has three movements
            // but forms one group, which adds 1. The count itself isn't read; only the number of
            // rows matters.
            drd::OpenForDay(query,
                            QStringLiteral("select M.TRANTYPEID, count(*) from MOVEMENTS M "
                                           "left join ITEMS I on I.ITEMID = M.ITEMID "
                                           "left join PRODUCTMASTER P on P.PRODUCTID = I.PRODUCTID "
                                           "where M.TRANDATE >= :DAYSTART and M.TRANDATE < :DAYEND "
                                           "and M.TRANTYPEID in (114, 170)"),
                            QStringLiteral(" group by M.TRANTYPEID, M.FROMHUNO"), day, movements);
            // The statement lets only 114 and 170 through, so whatever isn't 170 is a split.
            for (; !query.Eof(); query.Next())
                add(query.Fields(0).AsInteger() == 170 ? 28 : 24, 1);
            query.Close();

            // A count without group by returns exactly one row, 0 included, so the field can be
            // read without testing for the end.
            drd::OpenForDay(query,
                            QStringLiteral("select count(*) from HUROUTEARCHIVE R "
                                           "where R.CREATEDATE >= :DAYSTART and R.CREATEDATE < :DAYEND"),
                            QString(), day, routes);
            add(29, query.Fields(0).AsLargeInt());
            // Opening again drops the previous result. A route created on Monday and completed on
            // Tuesday counts in column 29 on Monday and in column 30 on Tuesday.
            drd::OpenForDay(query,
                            QStringLiteral("select count(*) from HUROUTEARCHIVE R "
                                           "where R.COMPLETEDATE >= :DAYSTART and R.COMPLETEDATE < :DAYEND"),
                            QString(), day, routes);
            add(30, query.Fields(0).AsLargeInt());
            query.Close();
            return f;
        };
        RunDailyReport(report);
        return true;
    } catch (const std::exception &e) {
        query.Close();
        LastError = ExceptionText(e);
        return false;
    }
}

// Eight figures fill columns 3 to 10, and column 11 is a formula added to each row by AfterRow.
bool TFlexCelReports::ReportDailyThroughput(TPgQuery &query, const QString &departmentNo, const QString &styleNo,
                                            const QStringList &typeList, const QDate &fromDate, const QDate &toDate)
{
    try {
        const TReportFilter filter = drd::ProductFilter(departmentNo, styleNo, typeList);
        TDailyReport report;
        report.Title = QStringLiteral("Daily Throughput");
        report.From = fromDate;
        report.To = toDate;
        report.Headings = {"Day",    "Date",   "Intake",     "Adjust",   "Order",    "Packed",
                           "Consolidated", "Sealed", "Despatched", "Shipment", "Delta Inv"};
        report.CriteriaLines = {QStringLiteral("From: ") + drd::DayText(fromDate) + QStringLiteral(" to ")
                                    + drd::DayText(toDate),
                                DepartmentStyleCriteria(departmentNo, styleNo, QString()), ProductTypeCriteria(typeList)};
        report.LabelColumns = 1;
        report.Separators = {2, 3, 4, 9, 10};
        report.Figures = [&](const QDate &day) {
            qint64 intake = 0, adjust = 0, shipment = 0;
            // Adjustments without an order line count too, and no order join is needed because the
            // filter holds product conditions only.
            for (const drd::TAdjustmentSum &a : drd::AdjustmentsByReasonAndLine(query, day, filter, false, false)) {
                // All three sums keep their sign, the shipments included, because the formula in
                // column 11 adds them up as changes in stock.
                if (a.ReasonID == 100)
                    intake += a.Qty;
                else if (a.ReasonID == 300)
                    shipment += a.Qty;
                else
                    adjust += a.Qty;
            }
            const std::map<int, qint64> m = drd::MovementsByType(query, day, filter, Cancelled);
            // Types 120 and 121 share the "Packed" column.
            return QList<qint64>{intake, adjust, OrderedUnitsOnDay(day, filter), drd::Of(m, 120) + drd::Of(m, 121),
                                 drd::Of(m, 116), drd::Of(m, 127), DespatchedUnitsOnDay(day, filter), shipment};
        };
        // Adds intake (C), adjustments (D) and shipments (J). An intake of 100, adjustments of -5
        // and shipments of -60 give 35. One arg call replaces every %1, so row 12 becomes
        // =C12+D12+J12.
        report.AfterRow = [this](int row) {
            Xls().SetCellFormula(row, 11, QStringLiteral("=C%1+D%1+J%1").arg(row));
            // A formula doesn't pass through WriteInteger, so the cell needs its number format set
            // separately.
            Xls().SetCellFormatHandle(row, 11, FmtInteger);
        };
        // Grey from the heading row as it stands without department and style lines.
        report.AfterTotals = [this](int) { HighlightCells(11, 4, CurrentRow, -1, 15, true); };
        RunDailyReport(report);
        return true;
    } catch (const std::exception &e) {
        query.Close();
        LastError = ExceptionText(e);
        return false;
    }
}
