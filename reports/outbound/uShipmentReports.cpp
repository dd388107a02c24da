/*
 * Builds four Excel reports from PostgreSQL queries: shipped stock by order, the same by despatch
 * unit, and elapsed time between milestones of purchase orders or of orders. The two shipment
 * reports share one SQL tail and one period binding, and differ in grouping and columns. The two
 * timing reports go through one routine that picks its SQL from a flag. Each run fills the sheet
 * row by row through the members CurrentRow and TotalRows, which the writing and drawing calls
 * depend on, so the order of steps matters. On failure the query is closed, the text is kept in
 * LastError and false is returned.
 */
#include "reports/workbook/uFlexCelReports.h"

#include "core/grid/uGridTools.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QCoreApplication>
#include <QLocale>

#include <cmath>

namespace shipmentreports_detail {

QString DayText(const QDate &d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

// Both end days count, hence the added 1: from 01/03 to 03/03 daysTo gives 2 and the line reads 3
// day(s), and a single day reads 1. The first entry is the moment the report is run, not part of
// the period.
QStringList PeriodCriteria(const QDate &from, const QDate &to)
{
    return {QStringLiteral("Date: ") + QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")),
            QStringLiteral("From: ") + DayText(from), QStringLiteral("To: ") + DayText(to),
            QStringLiteral("Duration: ") + QString::number(from.daysTo(to) + 1) + QStringLiteral(" day(s)")};
}

// The shipped adjustments of the days, with their order, courier, service level and shipment.
const char *const kShipped =
    " from STOCKADJUSTMENTS A left join ORDERHEADER O on O.ORDERID = A.ORDERID "
    "left join COURIERS C on C.COURIERID = O.COURIERID "
    "left join SERVICELEVELS SL on SL.SERVICELEVELID = O.SERVICELEVELID "
    "left join SHIPMENTS S on S.SHIPMENTID = A.SHIPMENTID "
    "where A.REASONID = 300 and A.TRANDATE >= :PSTART and A.TRANDATE < :PEND";

// The statement must contain :PSTART and :PEND, which kShipped brings in. The query object belongs
// to the caller and may still hold an earlier result, so it is closed before the new text is set,
// and the parameters are bound only once that text names them.
void OpenShipped(TPgQuery &q, const QString &sql, const QDate &from, const QDate &to)
{
    q.Close();
    q.SetSQL(sql);
    q.ParamByName("PSTART").SetAsDateTime(QDateTime(from, QTime(0, 0)));
    // Binds midnight after the last day, which the SQL compares with "<". For a last day of 31/01
    // the bound is 01/02 00:00, so a movement at 23:59:59 on the 31st still counts and one at
    // midnight does not.
    q.ParamByName("PEND").SetAsDateTime(QDateTime(to.addDays(1), QTime(0, 0)));
    q.Open();
}

QString Text(TPgQuery &q, const char *field)
{
    return q.FieldByName(field).AsString().trimmed();
}

// A NULL moment becomes an empty text, so an order or unit with no shipped date shows a blank
// cell. The time is kept because several shipments can leave on one day.
QString Moment(TPgQuery &q, const char *field)
{
    const TField &f = q.FieldByName(field);
    return f.IsNull() ? QString() : f.AsDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
}

} // namespace shipmentreports_detail

namespace srd = shipmentreports_detail;

// Gives one row per order with quantity, unit count and weight summed by the database, then a
// totals row. An empty selection is raised as an exception and so returns false with a message. A
// cancelled run is not a failure: it leaves the loop, totals the rows written so far and returns
// true.
bool TFlexCelReports::ReportShipmentsByOrder(TPgQuery &query, const QDate &fromDate, const QDate &toDate)
{
    try {
        StartReport(16, QStringLiteral("Shipments By Order"));
        WriteCriteriaBlock(srd::PeriodCriteria(fromDate, toDate), 1);
        StartTime = QDateTime::currentDateTime();
        Status(QStringLiteral("Getting record count..."));
        // Used for both the select list and the group by, because each column selected outside an
        // aggregate must also be grouped. A new descriptive column belongs here, not in only one
        // of the two places.
        const QString groups = QStringLiteral(
            "O.ORDERID, O.ORDERNO, O.DESTREF, O.DESTNAME1, O.DESTNAME2, O.DESTADDRESS1, O.DESTADDRESS2, O.DESTCITY, "
            "O.DESTPOSTALCODE, O.COURIERREF, O.DESTHUB, C.COURIERNAME, SL.SERVICELEVELCODE");
        // Each despatch unit's weight once, however many lines it shipped.
        const QString sql =
            QStringLiteral("select ") + groups
            + QStringLiteral(", min(S.SHIPPEDDATE) as SHIPPED, coalesce(sum(A.UNITQTY), 0)::bigint as QTY, "
                             "count(distinct A.HUID) as DUS, (select coalesce(sum(H.HUWEIGHT), 0) from HUARCHIVE H "
                             "where H.HUID = any(array_agg(distinct A.HUID))) as KG")
            + QLatin1String(srd::kShipped) + QStringLiteral(" and A.ORDERID is not null group by ") + groups
            + QStringLiteral(" order by O.ORDERNO");
        srd::OpenShipped(query, sql, fromDate, toDate);
        // Taken before the first row is read, as it drives the empty check, the progress range and
        // the "of n" in the status text.
        const int count = query.RecordCount();
        if (count == 0)
            throw Exception(QStringLiteral("No data found for selection!"));
        InitProgress(count, 0, 0, 1, true);
        Status(QStringLiteral("Getting shipments by order..."));
        static const QStringList captions{"Order No",   "Shipped",     "Destination Ref", "Destination Name 1",
                                          "Destination Name 2", "Address 1", "Address 2",  "City",
                                          "Postal Code", "  Qty  ",    "DU Count",        "Courier",
                                          "Courier Ref", "Service Level", "Dest Hub",     "Actual Kg"};
        for (int c = 0; c < captions.size(); ++c)
            WriteText(CurrentRow, c + 1, captions.at(c));
        // The 16 is the number of captions and comes back in StartReport, the shading and the box.
        // Adding a column means changing all of these, as well as the fixed cell numbers in the
        // loop and the totals.
        FormatHeaderCells(1, CurrentRow, 16, CurrentRow, 36, true, 8, false, true, true);
        qint64 qtyTotal = 0, duTotal = 0;
        // Stops at the end of the data or once Cancelled is set. The processEvents call in each
        // pass lets the window handle input while the loop runs, so Cancelled can change between
        // rows.
        for (; !query.Eof() && !Cancelled; query.Next()) {
            Status(QStringLiteral("Getting ") + FormatThousands(qint64(TotalRows)) + QStringLiteral(" of ")
                   + FormatThousands(qint64(count)) + QStringLiteral(" shipment(s)..."));
            // Moves down before writing, because CurrentRow still stands on the caption row at the
            // first pass. After the loop it is therefore the last row written, which the totals
            // row relies on.
            ++CurrentRow;
            // Fills columns 1 to 9 in caption order, so the position in this list decides the
            // column. The numeric columns 10, 11 and 16 are written separately below.
            const QStringList texts{srd::Text(query, "ORDERNO"),      srd::Moment(query, "SHIPPED"),
                                    srd::Text(query, "DESTREF"),      srd::Text(query, "DESTNAME1"),
                                    srd::Text(query, "DESTNAME2"),    srd::Text(query, "DESTADDRESS1"),
                                    srd::Text(query, "DESTADDRESS2"), srd::Text(query, "DESTCITY"),
                                    srd::Text(query, "DESTPOSTALCODE")};
            for (int c = 0; c < texts.size(); ++c)
                WriteText(CurrentRow, c + 1, texts.at(c));
            const qint64 qty = query.FieldByName("QTY").AsLargeInt(), dus = query.FieldByName("DUS").AsLargeInt();
            WriteInteger(CurrentRow, 10, qty);
            WriteInteger(CurrentRow, 11, dus);
            WriteText(CurrentRow, 12, srd::Text(query, "COURIERNAME"));
            WriteText(CurrentRow, 13, srd::Text(query, "COURIERREF"));
            WriteText(CurrentRow, 14, srd::Text(query, "SERVICELEVELCODE"));
            WriteText(CurrentRow, 15, srd::Text(query, "DESTHUB"));
            // Whole kilograms, with halves rounded away from zero: 12.5 becomes 13 and 12.4
            // becomes 12. The fraction is lost in the cell, and no weight total is kept.
            WriteInteger(CurrentRow, 16, qint64(std::llround(query.FieldByName("KG").AsFloat())));
            qtyTotal += qty;
            duTotal += dus;
            ++TotalRows;
            StepProgress();
            QCoreApplication::processEvents();
        }
        query.Close();
        // The totals go directly under the last data row, while CurrentRow itself is left on that
        // data row.
        const int totals = CurrentRow + 1;
        WriteMergedCell(totals, 1, totals, 1, false, QStringLiteral("Totals"), platform::VAlignBottom, 36, FmtBoldText,
                        false);
        WriteInteger(totals, 10, qtyTotal);
        WriteInteger(totals, 11, duTotal);
        // BorderFlags and SeparatorColumns are members, not arguments, so they have to be set
        // before the drawing calls that follow, and their values outlast this block.
        BorderFlags = 0;
        ShadeRange(8, 0x000000, 2, totals, totals, 2, 16, platform::HAlignCentre, true);
        DrawBox(1, totals, 16, totals, true);
        SeparatorColumns = {1, 9, 10, 11};
        DrawSeparators(totals, totals);
        BorderFlags = 8;
        EndReport(true, true);
        return true;
    } catch (const std::exception &e) {
        // Reached for database errors as well as for the empty selection thrown above. Closing
        // here hands the caller a closed query on this path too, as the normal path does after its
        // loop.
        query.Close();
        LastError = ExceptionText(e);
        return false;
    }
}

// Gives one row per despatch unit, shipment and order, so a unit holding lines of two orders
// appears twice. It runs in the same steps as the report by order, but also brings in the unit's
// tracking number, measures and volume. Cancelling again ends with totals for the rows already
// written.
bool TFlexCelReports::ReportShipmentsByDU(TPgQuery &query, const QDate &fromDate, const QDate &toDate)
{
    try {
        StartReport(24, QStringLiteral("Shipments By DU"));
        WriteCriteriaBlock(srd::PeriodCriteria(fromDate, toDate), 1);
        StartTime = QDateTime::currentDateTime();
        Status(QStringLiteral("Getting record count..."));
        const QString groups = QStringLiteral(
            "A.HUID, A.HUNO, S.SHIPPEDDATE, O.DESTREF, O.DESTNAME1, O.DESTNAME2, O.DESTADDRESS1, O.DESTADDRESS2, "
            "S.SHIPMENTDESC, S.SHIPMENTREF, O.ORDERNO, O.COURIERREF, O.DESTCITY, O.DESTPOSTALCODE, H.HUWEIGHT, "
            "H.TRACKINGNO, O.DESTHUB, D.DIMLENGTH, D.DIMWIDTH, D.DIMHEIGHT, C.COURIERNAME, SL.SERVICELEVELCODE");
        QString shipped = QLatin1String(srd::kShipped);
        // Joins must stand before the where clause, so the two extra ones are spliced in ahead of
        // it. The replacement acts on each " where " it finds, and kShipped holds exactly one; a
        // second, say in a subquery added there, would receive the joins as well.
        shipped.replace(QStringLiteral(" where "), QStringLiteral(" left join HUARCHIVE H on H.HUID = A.HUID "
                                                                  "left join DIMENSIONS D on D.DIMENSIONID = H.DIMENSIONID where "));
        // The absolute value keeps movements of opposite sign from cancelling each other: -5 and 3
        // give 8. PostgreSQL sorts NULLs last in ascending order, so units without a shipped date
        // come at the end.
        const QString sql = QStringLiteral("select ") + groups
            + QStringLiteral(", coalesce(sum(abs(A.UNITQTY)), 0)::bigint as QTY") + shipped
            + QStringLiteral(" group by ") + groups + QStringLiteral(" order by S.SHIPPEDDATE, A.HUNO");
        srd::OpenShipped(query, sql, fromDate, toDate);
        const int count = query.RecordCount();
        if (count == 0)
            throw Exception(QStringLiteral("No data found for selection!"));
        InitProgress(count, 0, 0, 1, true);
        Status(QStringLiteral("Getting shipments by DU..."));
        static const QStringList captions{
            "Shipped",   "Shipment",   "Shipment Ref", "Order",     "Courier",     "Courier Ref",  "Service Level",
            "DU",        "Destination Ref", "Destination Name 1", "Destination Name 2", "Address 1", "Address 2",
            "City",      "Postal Code", "  Qty  ",     "Tracking No", "Dest Hub",  "Actual Kg",    "Length",
            "Width",     "Height",     "Cubic metre",  "Units per cube"};
        for (int c = 0; c < captions.size(); ++c)
            WriteText(CurrentRow, c + 1, captions.at(c));
        // As in the report by order, the column count of 24 is repeated in StartReport, the
        // shading and the box, and must stay equal to the number of captions.
        FormatHeaderCells(1, CurrentRow, 24, CurrentRow, 36, true, 8, false, true, true);
        qint64 qtyTotal = 0;
        for (; !query.Eof() && !Cancelled; query.Next()) {
            Status(QStringLiteral("Getting ") + FormatThousands(qint64(TotalRows)) + QStringLiteral(" of ")
                   + FormatThousands(qint64(count)) + QStringLiteral(" shipment(s)..."));
            ++CurrentRow;
            // These fifteen texts take columns 1 to 15 in caption order; the cells from 16 on are
            // addressed by number.
            const QStringList texts{srd::Moment(query, "SHIPPEDDATE"), srd::Text(query, "SHIPMENTDESC"),
                                    srd::Text(query, "SHIPMENTREF"),  srd::Text(query, "ORDERNO"),
                                    srd::Text(query, "COURIERNAME"),  srd::Text(query, "COURIERREF"),
                                    srd::Text(query, "SERVICELEVELCODE"), srd::Text(query, "HUNO"),
                                    srd::Text(query, "DESTREF"),      srd::Text(query, "DESTNAME1"),
                                    srd::Text(query, "DESTNAME2"),    srd::Text(query, "DESTADDRESS1"),
                                    srd::Text(query, "DESTADDRESS2"), srd::Text(query, "DESTCITY"),
                                    srd::Text(query, "DESTPOSTALCODE")};
            for (int c = 0; c < texts.size(); ++c)
                WriteText(CurrentRow, c + 1, texts.at(c));
            const qint64 qty = query.FieldByName("QTY").AsLargeInt();
            WriteInteger(CurrentRow, 16, qty);
            WriteText(CurrentRow, 17, srd::Text(query, "TRACKINGNO"));
            WriteText(CurrentRow, 18, srd::Text(query, "DESTHUB"));
            // The weight, measures and volume are numbers, so the sheet can sum them.
            WriteNumber(CurrentRow, 19, query.FieldByName("HUWEIGHT").AsFloat(), FmtDecimal2Alt);
            const char *dims[] = {"DIMLENGTH", "DIMWIDTH", "DIMHEIGHT"};
            // Starts at 1 because the loop multiplies each measure into it.
            double volume = 1.0;
            for (int i = 0; i < 3; ++i) {
                // A missing measure leaves its cell blank, so it can be told from a real zero. In
                // the product it counts as zero, which makes the whole volume 0. A unit with no
                // DIMENSIONS row has all three missing, because that table is left joined.
                const TField &f = query.FieldByName(dims[i]);
                if (f.IsNull())
                    WriteText(CurrentRow, 20 + i, QString());
                else
                    WriteNumber(CurrentRow, 20 + i, f.AsFloat(), FmtDecimal2);
                volume *= f.IsNull() ? 0.0 : f.AsFloat();
            }
            // Turns cubic millimetres into the cubic metres of the caption: 1200 x 800 x 1000 is
            // 960,000,000, which gives 0.96.
            volume /= 1e9;
            WriteNumber(CurrentRow, 23, volume, FmtDecimal2);
            // Divides by 1 when there is no volume, to avoid a division by zero, so the cell then
            // shows the plain quantity. With 48 units and 0.96 the result is 50; with a volume of
            // 0 it is 48.
            Xls().SetCellNumber(CurrentRow, 24, double(qty) / (volume == 0.0 ? 1.0 : volume));
            Xls().SetCellFormatHandle(CurrentRow, 24, FmtDecimal2);
            qtyTotal += qty;
            ++TotalRows;
            StepProgress();
            QCoreApplication::processEvents();
        }
        query.Close();
        const int totals = CurrentRow + 1;
        // The label spans columns 1 to 7 and so leaves column 8, under the DU caption, free for
        // the row count written next.
        WriteMergedCell(totals, 1, totals, 7, false, QStringLiteral("Totals"), platform::VAlignBottom, 36, FmtBoldText,
                        false);
        WriteInteger(totals, 8, TotalRows);
        WriteInteger(totals, 16, qtyTotal);
        BorderFlags = 0;
        ShadeRange(8, 0x000000, 2, totals, totals, 2, 24, platform::HAlignCentre, true);
        DrawBox(1, totals, 24, totals, true);
        // The separators lie around the two figures of this row, in columns 8 and 16, and so have
        // to move with them.
        SeparatorColumns = {7, 8, 15, 16};
        DrawSeparators(totals, totals);
        BorderFlags = 8;
        EndReport(true, true);
        return true;
    } catch (const std::exception &e) {
        query.Close();
        LastError = ExceptionText(e);
        return false;
    }
}

// ---- timing

namespace shipmentreports_detail {

// The milestones a report may measure between, in list order; only these reach the SQL.
const QStringList &Milestones(bool purchaseOrders)
{
    // Each name is also a column alias in the inner select of RunTimingReport and a field read
    // from its result, so the three must agree. They are lower case because PostgreSQL folds
    // unquoted aliases that way and the check against this list is case sensitive. List order sets
    // the report columns from the second on, and must match the headings there.
    static const QStringList orders{"firstallocateddate", "firstpackdate", "despatchdate", "firstconfirmdate",
                                    "lastshipdate"};
    static const QStringList pos{"createdate", "firstdeliveryacceptdate", "lastdeliveryacceptdate", "closedate"};
    return purchaseOrders ? pos : orders;
}

// Splits seconds by division and remainder: 93784 gives "1d, 2h 3m 4s". The day part is dropped
// when zero, while the other parts stay, so 59 gives "0h 0m 59s". For a negative value each part
// carries the sign, as C++ division truncates towards zero: -3661 gives "-1h -1m -1s".
QString DurationText(qint64 t)
{
    const qint64 d = t / 86400, h = t % 86400 / 3600, m = t % 3600 / 60, s = t % 60;
    return (d != 0 ? QString::number(d) + QStringLiteral("d, ") : QString()) + QString::number(h) + QStringLiteral("h ")
        + QString::number(m) + QStringLiteral("m ") + QString::number(s) + QStringLiteral("s");
}

} // namespace shipmentreports_detail

// Passes true to select the purchase order SQL, milestones and headings; everything else is shared
// with the order report.
bool TFlexCelReports::ReportPOTiming(TPgQuery &query, const QString &startColumn, const QString &endColumn,
                                     const QDate &fromDate, const QDate &toDate, const QString &record,
                                     bool byDateRange)
{
    return RunTimingReport(query, true, startColumn, endColumn, fromDate, toDate, record, byDateRange);
}

bool TFlexCelReports::ReportOrderTiming(TPgQuery &query, const QString &startColumn, const QString &endColumn,
                                        const QDate &fromDate, const QDate &toDate, const QString &record,
                                        bool byDateRange)
{
    return RunTimingReport(query, false, startColumn, endColumn, fromDate, toDate, record, byDateRange);
}

// With byDateRange set the two dates select the records and record is ignored; otherwise record is
// the one number looked up and the dates are ignored. One row is written per record, with its
// milestones and the time between the two chosen ones.
bool TFlexCelReports::RunTimingReport(TPgQuery &query, bool purchaseOrders, const QString &startColumn,
                                      const QString &endColumn, const QDate &fromDate, const QDate &toDate,
                                      const QString &record, bool byDateRange)
{
    try {
        const QStringList &milestones = srd::Milestones(purchaseOrders);
        // Has to run before the SQL is put together: column names cannot be bound as parameters,
        // so these two strings are inserted into the statement as text. Only exact names from the
        // matching list get through.
        if (!milestones.contains(startColumn) || !milestones.contains(endColumn))
            throw Exception(QStringLiteral("Invalid measurement (%1, %2)").arg(startColumn, endColumn));
        // Both variants deliver RECNO plus one column per milestone, which lets the outer query
        // treat them alike. Purchase orders are limited to closed ones with at least one started
        // delivery; there the first delivery date is the earliest STARTDATE and the last one the
        // latest ACCEPTDATE. Orders carry no such condition.
        const QString inner = purchaseOrders
            ? QStringLiteral("select P.PONO as RECNO, P.CREATEDATE as createdate, "
                             "(select min(D.STARTDATE) from DELIVERYHEADER D where D.POID = P.POID) as firstdeliveryacceptdate, "
                             "(select max(D.ACCEPTDATE) from DELIVERYHEADER D where D.POID = P.POID) as lastdeliveryacceptdate, "
                             "P.CLOSEDATE as closedate from POHEADER P where P.CLOSEDATE is not null and exists "
                             "(select 1 from DELIVERYHEADER D where D.POID = P.POID and D.STARTDATE is not null)")
            : QStringLiteral("select O.ORDERNO as RECNO, O.WIPDATE as firstallocateddate, O.FIRSTPACKTIME as firstpackdate, "
                             "O.DESPATCHDATE as despatchdate, (select min(H.CONFIRMDATE) from STOCKDESPATCHED SD "
                             "join HUARCHIVE H on H.HUID = SD.HUID where SD.ORDERID = O.ORDERID) as firstconfirmdate, "
                             "(select max(S.CREATEDATE) from STOCKDESPATCHED SD join HUARCHIVE H on H.HUID = SD.HUID "
                             "join SHIPMENTS S on S.SHIPMENTID = H.SHIPMENTID where SD.ORDERID = O.ORDERID) as lastshipdate "
                             "from ORDERHEADER O");
        // Filters outside the inner select, where the milestone aliases can be used. The start
        // must fall on or after the first day and the end before midnight following the last. A
        // NULL fails either comparison, so a range leaves out records lacking one of the two
        // dates, whereas a lookup by number does not.
        const QString where = byDateRange
            ? QStringLiteral(" where T.%1 >= :PFROM and T.%2 < :PTO").arg(startColumn, endColumn)
            : QStringLiteral(" where T.RECNO = :RECNO");
        query.Close();
        // The difference is taken as end minus start in seconds and rounded down, so 59.9 counts
        // as 59. It is negative when the end milestone came before the start.
        query.SetSQL(QStringLiteral("select T.*, floor(extract(epoch from (T.%2 - T.%1)))::bigint as DURATION from (")
                         .arg(startColumn, endColumn)
                     + inner + QStringLiteral(") T") + where + QStringLiteral(" order by T.%1").arg(startColumn));
        // Binds just the parameters that the chosen where clause contains.
        if (byDateRange) {
            query.ParamByName("PFROM").SetAsDateTime(QDateTime(fromDate, QTime(0, 0)));
            query.ParamByName("PTO").SetAsDateTime(QDateTime(toDate.addDays(1), QTime(0, 0)));
        } else {
            query.ParamByName("RECNO").SetAsString(record);
        }
        query.Open();
        TotalRows = query.RecordCount();
        if (TotalRows == 0)
            throw Exception(byDateRange
                                ? QStringLiteral("No Completed Records matching the specified Date Range found.")
                                : QStringLiteral("No Completed Records matching %1 = %2 found.")
                                      .arg(purchaseOrders ? QStringLiteral("PoNo") : QStringLiteral("OrderNo"), record));
        StartTime = QDateTime::currentDateTime();
        // Not StartReport: the total is the count taken above.
        CurrentRow = 1;
        // One column for the number, one per milestone and one for the duration: 1 + 4 + 1 for
        // purchase orders, 1 + 5 + 1 for orders. The duration is written to column ColumnCount, so
        // a new milestone must raise this too.
        ColumnCount = purchaseOrders ? 6 : 7;
        BeginReport((purchaseOrders ? QStringLiteral("PO Timing Report - Generated at ")
                                    : QStringLiteral("Order Timing Report - Generated at "))
                    + QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")));
        // Shows the end as the exclusive bound: a last day of 31/01 is printed as 01/02 at 00:00.
        const QString measured = byDateRange
            ? QStringLiteral("From: ") + QDateTime(fromDate, QTime(0, 0)).toString(QStringLiteral("dd/MM/yyyy HH:mm"))
                  + QStringLiteral(" to ") + QDateTime(toDate.addDays(1), QTime(0, 0)).toString(QStringLiteral("dd/MM/yyyy HH:mm"))
            : (purchaseOrders ? QStringLiteral("PONo: ") : QStringLiteral("OrderNo: ")) + record;
        WriteCriteriaBlock({measured, QStringLiteral("First Measure: ") + startColumn.toUpper(),
                            QStringLiteral("Last Measure: ") + endColumn.toUpper(),
                            QStringLiteral("Order: ") + startColumn.toUpper() + QStringLiteral(" Ascending")},
                           1);
        InitProgress(TotalRows, 0, 0, 1, true);
        ++CurrentRow;
        const QStringList headings = purchaseOrders
            ? QStringList{"PO Number", "Create Date", "First Delivery Date", "Last Delivery Date", "Close Date",
                          "Total Duration"}
            : QStringList{"Order Number",      "First Allocate Date", "First Pack Date", "Despatch Date",
                          "First Confirm Date", "Last Ship Date",      "Total Duration"};
        for (int c = 0; c < headings.size(); ++c)
            WriteText(CurrentRow, c + 1, headings.at(c));
        FormatHeaderCells(1, CurrentRow, ColumnCount, CurrentRow, 36, true, 8, true, true, true);
        // Dates follow the regional settings of the machine running the report, unlike the fixed
        // format of the shipment reports, and are written as text. The locale is fetched once for
        // all rows.
        const QLocale regional = QLocale::system();
        for (; !query.Eof(); query.Next()) {
            ++CurrentRow;
            WriteText(CurrentRow, 1, query.FieldByName("RECNO").AsString().trimmed());
            // Milestone i lands in column i + 2, after the record number. One not reached yet is
            // left blank.
            for (int i = 0; i < milestones.size(); ++i) {
                const TField &f = query.FieldByName(milestones.at(i));
                WriteText(CurrentRow, i + 2, f.IsNull() ? QString() : regional.toString(f.AsDateTime(), QLocale::ShortFormat));
            }
            WriteText(CurrentRow, ColumnCount, srd::DurationText(query.FieldByName("DURATION").AsLargeInt()));
            // Set for this row's shading and cleared again, so that later drawing does not inherit
            // it.
            BorderFlags = 15;
            ShadeRange(8, 0x000000, 2, CurrentRow, CurrentRow, 1, ColumnCount, platform::HAlignCentre, false);
            BorderFlags = 0;
        }
        query.Close();
        EndReport(true, true);
        return true;
    } catch (const std::exception &e) {
        query.Close();
        LastError = ExceptionText(e);
        return false;
    }
}
