/*
 * Writes receiving, delivery offload and supplier performance reports into a workbook. Each one
 * starts the report, writes the criteria and captions, runs its query and writes the result rows
 * downwards from CurrentRow, then ends the report and returns true. An exception caught on the way
 * closes the query, leaves its text in LastError and gives false. CurrentRow, TotalRows and
 * SeparatorColumns are members shared with the rest of TFlexCelReports, so the order of the
 * writing calls decides where cells land. The helpers in receivingreports_detail assemble the SQL
 * from joins, conditions and bound values, and format field values as text.
 */
#include "reports/workbook/uFlexCelReports.h"

#include "core/grid/uGridTools.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QCoreApplication>
#include <QLocale>

namespace receivingreports_detail {

// A missing moment gives an empty cell instead of a made-up date. In Qt "MM" is the month and "mm"
// the minute, and "hh" without an AM/PM mark counts to 23, so a quarter past two in the afternoon
// of 5 March 2024 reads "05/03/2024 14:15:00".
QString MomentText(const TField &f)
{
    return f.IsNull() ? QString() : f.AsDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
}

// "1 day(s), 02:30:00"; empty when either moment is missing.
QString IntervalText(const TField &from, const TField &to)
{
    if (from.IsNull() || to.IsNull())
        return {};
    // From 1 March 08:00 to 2 March 10:30 are 95400 seconds: 95400 / 86400 gives 1 day and leaves
    // 9000, of which 9000 / 3600 gives 2 hours and 9000 / 60 % 60 = 150 % 60 gives 30 minutes.
    // Each part is padded to two digits.
    const qint64 seconds = from.AsDateTime().secsTo(to.AsDateTime());
    const qint64 rest = std::abs(seconds % 86400);
    return QStringLiteral("%1 day(s), ").arg(seconds / 86400)
        + QStringLiteral("%1:%2:%3")
              .arg(rest / 3600, 2, 10, QLatin1Char('0'))
              .arg(rest / 60 % 60, 2, 10, QLatin1Char('0'))
              .arg(rest % 60, 2, 10, QLatin1Char('0'));
}

// The joins the custom criteria's tables need, in a fixed order and only from this list;
// the detail query joins items and products itself.
QString CustomJoins(const QStringList &tables, bool details)
{
    // Blanks around a name and its case do not matter, so " items " matches ITEMS. A name that is
    // not asked for below adds nothing to the statement.
    auto listed = [&](const char *table) {
        return std::any_of(tables.cbegin(), tables.cend(), [&](const QString &t) {
            return t.trimmed().compare(QLatin1String(table), Qt::CaseInsensitive) == 0;
        });
    };
    // The order matters, as a later join reads the alias of an earlier one: cs needs it, cl needs
    // cs, dp needs pr, and dim needs asnhu. The alias il has to come from the caller, and so do it
    // and pr in the detail query, so this text must follow the caller's own joins.
    QString joins;
    if (!details && listed("ITEMS"))
        joins += QStringLiteral(" left join ITEMS it on it.ITEMID = il.ITEMID");
    if (listed("CUSTOMERS"))
        joins += QStringLiteral(" left join CUSTOMERS cs on cs.CUSTOMERID = it.CUSTOMERID");
    if (listed("CLIENTS"))
        joins += QStringLiteral(" left join CLIENTS cl on cl.CLIENTID = cs.CLIENTID");
    if (!details && listed("PRODUCTMASTER"))
        joins += QStringLiteral(" left join PRODUCTMASTER pr on pr.PRODUCTID = it.PRODUCTID");
    if (listed("DEPARTMENTS"))
        joins += QStringLiteral(" left join DEPARTMENTS dp on dp.DEPARTMENTNO = pr.DEPARTMENTNO");
    if (listed("ASNHUHEADER"))
        joins += QStringLiteral(" left join ASNHUHEADER asnhu on asnhu.ASNHUID = il.ASNHUID");
    if (listed("DIMENSIONS"))
        joins += QStringLiteral(" left join DIMENSIONS dim on dim.DIMENSIONID = asnhu.DIMENSIONID");
    return joins;
}

// The delivery columns both reports read, and where their rows start.
const char *const kDeliveryColumns =
    "dh.DELIVERYID, po.PONO, asn.ASNNO, b.BINNO, st.STATUSDESC, dh.REF1, dh.REF2, dh.REF3, dh.BOE, "
    "u.USERNAME, u.USERSURNAME, po.DELIVERYDATE, dh.STARTDATE, dh.ACCEPTDATE, dh.ARRIVALDATE, dh.CREATEDATE";

// The table named first decides which rows remain without a partner: starting from POHEADER keeps
// orders that have no delivery, with the dh columns empty, and starting from DELIVERYHEADER keeps
// deliveries that have no order. The aliases dh, po, asn, b, st and u are the ones
// kDeliveryColumns reads, so both must change together.
QString DeliverySource(bool fromPurchaseOrders)
{
    return QString::fromLatin1(fromPurchaseOrders
                                   ? " from POHEADER po left join DELIVERYHEADER dh on dh.POID = po.POID"
                                   : " from DELIVERYHEADER dh left join POHEADER po on po.POID = dh.POID")
        + QStringLiteral(" left join ASNHEADER asn on asn.ASNID = dh.ASNID left join BINS b on b.BINID = dh.BINID "
                         "left join STATUS st on st.STATUSID = dh.STATUSID left join SYSUSERS u on u.UID = dh.ACCEPTUID");
}

// The constant first condition lets every further one be added with "and", and leaves a valid
// clause that keeps all rows when there are none. The brackets hold a condition containing "or"
// together; without them its second half would escape the others. Conditions enter the SQL as they
// are, while their values arrive through Bind.
QString Where(const TReportFilter &condition)
{
    QString text = QStringLiteral(" where 1 = 1");
    for (const QString &c : condition.conditions)
        text += QStringLiteral(" and (") + c + u')';
    return text;
}

// Must follow SetSQL, since the parameters are looked up by name on the statement just set. Each
// new statement needs its own call, which is why the count and the data query both bind the same
// filter.
void Bind(TPgQuery &q, const TReportFilter &condition)
{
    for (const auto &[name, value] : condition.values)
        q.ParamByName(name).SetValue(value);
}

// Counts the rows a statement would return by wrapping it as a subquery, so a grouped statement is
// counted by groups and not by the lines behind them. The query object is closed before and after,
// and its SQL is replaced, so the caller has to set and bind its own statement again.
int CountRows(TPgQuery &q, const QString &sql, const TReportFilter &condition)
{
    q.Close();
    q.SetSQL(QStringLiteral("select count(*) from (") + sql + QStringLiteral(") N"));
    Bind(q, condition);
    q.Open();
    const int n = q.Fields(0).AsInteger();
    q.Close();
    return n;
}

QString Trimmed(TPgQuery &q, const char *field)
{
    return q.FieldByName(field).AsString().trimmed();
}

// The outer trim removes the joining blank when one of the two names is missing, and gives an
// empty text when both are.
QString UserName(TPgQuery &q)
{
    return (Trimmed(q, "USERNAME") + u' ' + Trimmed(q, "USERSURNAME")).trimmed();
}

} // namespace receivingreports_detail

namespace rrd = receivingreports_detail;

// Writes one line of 24 columns per result row, or hands the whole job to ReportReceivingDetail
// when details is set. The statement is used twice: once inside CountRows for the progress range
// and once, with an order added, for the data.
bool TFlexCelReports::ReportReceiving(TPgQuery &query1, TPgQuery &query2, bool details,
                                      const QStringList &customTables, const TReportFilter &condition,
                                      bool fromPurchaseOrders)
{
    // The detail report signals failure by returning false with LastError set, and here that
    // becomes an exception. A caller therefore meets an exception in the detailed case but a false
    // result when the plain report below fails.
    if (details) {
        if (!ReportReceivingDetail(query1, query2, customTables, condition, fromPurchaseOrders))
            throw Exception(LastError);
        return true;
    }
    try {
        StartReport(24, QStringLiteral("Receiving"));
        WriteCriteriaBlock({QStringLiteral("Date: ")
                            + QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"))},
                           1);
        StartTime = QDateTime::currentDateTime();
        // The same text serves the select list and the group by, because PostgreSQL rejects a
        // plain selected column that is not grouped. Extending kDeliveryColumns keeps the two in
        // step.
        const QString columns = QString::fromLatin1(rrd::kDeliveryColumns);
        // INTAKELINE is joined only so that conditions and custom joins can refer to il. It
        // multiplies a delivery's rows, and the group by folds them together again. The counts and
        // sums are separate subqueries by delivery for that reason: summed over the joined rows,
        // 100 pieces received on a delivery with three intake lines would come out as 300.
        const QString sql =
            QStringLiteral("select ") + columns
            + QStringLiteral(", (select min(x.TRANDATE) from DELIVERYLINE x where x.DELIVERYID = dh.DELIVERYID) as FIRSTTRAN, "
                             "(select max(x.TRANDATE) from DELIVERYLINE x where x.DELIVERYID = dh.DELIVERYID) as LASTTRAN, "
                             "(select count(*) from HUHEADER h where h.DELIVERYID = dh.DELIVERYID) as HUCOUNT, "
                             "(select coalesce(sum(x.RECEIVEDQTY), 0) from DELIVERYLINE x "
                             "where x.DELIVERYID = dh.DELIVERYID) as RECEIVED")
            + rrd::DeliverySource(fromPurchaseOrders)
            + QStringLiteral(" left join INTAKELINE il on il.DELIVERYID = dh.DELIVERYID")
            + rrd::CustomJoins(customTables, false) + rrd::Where(condition) + QStringLiteral(" group by ") + columns;
        Status(QStringLiteral("Getting record count..."));
        const int n = rrd::CountRows(query1, sql, condition);
        InitProgress(n, 0, 0, 1, true);
        Status(QStringLiteral("Getting data..."));
        // An empty selection is treated as a failure, so no report with captions alone is
        // finished.
        if (n == 0)
            throw Exception(QStringLiteral("No data found for selection!"));
        static const QStringList captions{
            "Delivery", "PO", "ASN", "Receiving bay", "Status", "Ref 1", "Ref 2", "Ref 3", "BOE", "Accepted by",
            "Scheduled", "Started", "Accepted", "Duration", "Received Qty", "HU Count", "Arrival", "First Transaction",
            "Last Transaction", "Schedule/Create to Arrival", "Arrival to First Start",
            "First Start to First Transaction", "First to Last Transaction", "Last Transaction to Accept"};
        // The captions fill columns 1 to 24 in list order, while the data below is written partly
        // by fixed column numbers. Inserting a caption means moving those numbers, the header
        // range and the box as well.
        for (int c = 0; c < captions.size(); ++c)
            WriteText(CurrentRow, c + 1, captions.at(c));
        FormatHeaderCells(1, CurrentRow, 24, CurrentRow, 36, true, 8, false, true, true);
        // Steps past the caption row first and then remembers the new row, so firstDataRow is
        // where the first record goes.
        const int firstDataRow = ++CurrentRow;
        query1.Close();
        // The order is added only here, as the count does not depend on it.
        query1.SetSQL(sql + QStringLiteral(" order by dh.DELIVERYID, po.PONO"));
        rrd::Bind(query1, condition);
        query1.Open();
        // Cancelled is tested between records, and the events handled at the end of each pass give
        // it a chance to change. A cancelled run stops after a complete line, keeps what was
        // written, and still ends as a normal report with true.
        for (; !query1.Eof() && !Cancelled; query1.Next()) {
            Status(QStringLiteral("Getting ") + FormatThousands(qint64(TotalRows)) + QStringLiteral(" of ")
                   + FormatThousands(qint64(n)) + QStringLiteral(" record(s)..."));
            const QStringList texts{rrd::Trimmed(query1, "DELIVERYID"), rrd::Trimmed(query1, "PONO"),
                                    rrd::Trimmed(query1, "ASNNO"),  rrd::Trimmed(query1, "BINNO"),
                                    rrd::Trimmed(query1, "STATUSDESC"), rrd::Trimmed(query1, "REF1"),
                                    rrd::Trimmed(query1, "REF2"),   rrd::Trimmed(query1, "REF3"),
                                    rrd::Trimmed(query1, "BOE"),    rrd::UserName(query1)};
            // The ten texts take columns 1 to 10; the moments, durations and counts follow from
            // column 11.
            for (int c = 0; c < texts.size(); ++c)
                WriteText(CurrentRow, c + 1, texts.at(c));
            const TField &started = query1.FieldByName("STARTDATE"), &accepted = query1.FieldByName("ACCEPTDATE"),
                         &arrival = query1.FieldByName("ARRIVALDATE"), &created = query1.FieldByName("CREATEDATE"),
                         &first = query1.FieldByName("FIRSTTRAN"), &last = query1.FieldByName("LASTTRAN");
            WriteText(CurrentRow, 11, rrd::MomentText(query1.FieldByName("DELIVERYDATE")));
            WriteText(CurrentRow, 12, rrd::MomentText(started));
            WriteText(CurrentRow, 13, rrd::MomentText(accepted));
            WriteText(CurrentRow, 14, rrd::IntervalText(started, accepted));
            // Quantities are written as integers rather than text, so that the sheet can calculate
            // with them. An order without a delivery shows 0 in both, since the subqueries then
            // find no rows.
            WriteInteger(CurrentRow, 15, query1.FieldByName("RECEIVED").AsLargeInt());
            WriteInteger(CurrentRow, 16, query1.FieldByName("HUCOUNT").AsLargeInt());
            WriteText(CurrentRow, 17, rrd::MomentText(arrival));
            WriteText(CurrentRow, 18, rrd::MomentText(first));
            WriteText(CurrentRow, 19, rrd::MomentText(last));
            // Columns 20 to 24 follow the delivery through its stages: created, arrived, started,
            // first transaction, last transaction, accepted. A stage without a moment empties the
            // two durations that touch it and leaves the others intact.
            WriteText(CurrentRow, 20, rrd::IntervalText(created, arrival));
            WriteText(CurrentRow, 21, rrd::IntervalText(arrival, started));
            WriteText(CurrentRow, 22, rrd::IntervalText(started, first));
            WriteText(CurrentRow, 23, rrd::IntervalText(first, last));
            WriteText(CurrentRow, 24, rrd::IntervalText(last, accepted));
            ++CurrentRow;
            ++TotalRows;
            StepProgress();
            QCoreApplication::processEvents();
        }
        query1.Close();
        // CurrentRow stands one below the last record after the loop, hence the minus one here and
        // for the separators.
        DrawBox(1, firstDataRow, 24, CurrentRow - 1, false);
        SeparatorColumns = {2};
        DrawSeparators(firstDataRow, CurrentRow - 1);
        EndReport(false, true);
        return true;
    } catch (const std::exception &e) {
        query1.Close();
        LastError = ExceptionText(e);
        return false;
    }
}

// Writes one block per delivery: a 16-row summary in columns 1 and 2 and, beside it, the product
// lines in columns 3 to 11. The rows must arrive sorted by delivery, as a block is closed as soon
// as the delivery ID changes.
bool TFlexCelReports::ReportReceivingDetail(TPgQuery &query1, TPgQuery &, const QStringList &customTables,
                                            const TReportFilter &condition, bool fromPurchaseOrders)
{
    try {
        StartReport(11, QStringLiteral("Receiving"));
        WriteCriteriaBlock({QStringLiteral("Date: ")
                            + QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"))},
                           1);
        StartTime = QDateTime::currentDateTime();
        const QString columns = QString::fromLatin1(rrd::kDeliveryColumns);
        const QString product = QStringLiteral(
            "pr.GROUPNO, pr.DEPARTMENTNO, pr.STYLENO, pr.STYLEDESC, pr.COLOURDESC, pr.SIZECODE, pr.SIZEDESC, pr.SKUNO");
        // The plain join to DELIVERYLINE drops deliveries without lines, and orders without a
        // delivery too, even when the source starts from POHEADER. QTY is summed per product
        // group, whereas HUCOUNT and RECEIVED are figures of the whole delivery and so repeat on
        // each of its rows; the block takes them from its first row.
        const QString sql =
            QStringLiteral("select ") + columns + QStringLiteral(", ") + product
            + QStringLiteral(", coalesce(sum(dl.RECEIVEDQTY), 0) as QTY, "
                             "(select count(*) from HUHEADER h where h.DELIVERYID = dh.DELIVERYID) as HUCOUNT, "
                             "(select coalesce(sum(x.RECEIVEDQTY), 0) from DELIVERYLINE x "
                             "where x.DELIVERYID = dh.DELIVERYID) as RECEIVED")
            + rrd::DeliverySource(fromPurchaseOrders)
            + QStringLiteral(" join DELIVERYLINE dl on dl.DELIVERYID = dh.DELIVERYID "
                             "left join INTAKELINE il on il.INTAKELINEID = dl.INTAKELINEID "
                             "left join ITEMS it on it.ITEMID = dl.ITEMID "
                             "left join PRODUCTMASTER pr on pr.PRODUCTID = it.PRODUCTID")
            + rrd::CustomJoins(customTables, true) + rrd::Where(condition) + QStringLiteral(" group by ") + columns
            + QStringLiteral(", ") + product;
        Status(QStringLiteral("Getting record count..."));
        const int n = rrd::CountRows(query1, sql, condition);
        InitProgress(n, 0, 0, 1, true);
        Status(QStringLiteral("Getting data..."));
        if (n == 0)
            throw Exception(QStringLiteral("No data found for selection!"));
        query1.Close();
        // By delivery and then product, so a delivery's rows make one block.
        query1.SetSQL(sql + QStringLiteral(" order by dh.DELIVERYID, ") + product);
        rrd::Bind(query1, condition);
        query1.Open();
        // While a block is open, blockRow is its heading row and productRows the number of product
        // lines written under it. The separate flag marks the start, so no delivery ID has to be
        // reserved to mean "none yet".
        int blockRow = 0, productRows = 0;
        bool first = true;
        int previous = 0;
        // Frames the product part from the heading row to the last line written. It relies on
        // CurrentRow standing just below that line, so it has to run before CurrentRow moves on to
        // the next block.
        auto closeBlock = [&] {
            DrawBox(3, blockRow, 11, CurrentRow - 1, false);
            SeparatorColumns = {2};
            DrawSeparators(blockRow, CurrentRow - 1);
        };
        for (; !query1.Eof() && !Cancelled; query1.Next()) {
            Status(QStringLiteral("Getting ") + FormatThousands(qint64(TotalRows)) + QStringLiteral(" of ")
                   + FormatThousands(qint64(n)) + QStringLiteral(" record(s)..."));
            const int delivery = query1.FieldByName("DELIVERYID").AsInteger();
            if (first || delivery != previous) {
                if (!first) {
                    closeBlock();
                    // The summary covers blockRow to blockRow + 15, so a short product list must
                    // not pull the next block up into it. With 5 products the next block starts at
                    // blockRow + 17, one row below the summary. With 20 products the last line is
                    // blockRow + 20 and the next block starts at blockRow + 23, leaving two rows
                    // free.
                    CurrentRow = productRows < 16 ? blockRow + 17 : blockRow + productRows + 3;
                }
                // Called while the query stands on the delivery's first row, from which the
                // summary is read. It does not move CurrentRow, so the step to the first product
                // line is taken here.
                WriteDeliveryBlock(CurrentRow, query1);
                blockRow = CurrentRow;
                ++CurrentRow;
                productRows = 0;
                first = false;
                previous = delivery;
            }
            // The order must match the headings in WriteDeliveryBlock: field 0 goes to column 3
            // and field 8, the quantity, to column 11.
            static const char *const fields[] = {"GROUPNO",   "DEPARTMENTNO", "STYLENO", "STYLEDESC", "COLOURDESC",
                                                 "SIZECODE", "SIZEDESC",     "SKUNO",   "QTY"};
            for (int c = 0; c < 9; ++c)
                WriteText(CurrentRow, c + 3, rrd::Trimmed(query1, fields[c]));
            ++CurrentRow;
            ++TotalRows;
            ++productRows;
            StepProgress();
            QCoreApplication::processEvents();
        }
        query1.Close();
        // The loop closes a block only when another begins, so the last one is closed here. If a
        // cancel came before the first record there is no block to frame.
        if (!first)
            closeBlock();
        EndReport(false, true);
        return true;
    } catch (const std::exception &e) {
        query1.Close();
        LastError = ExceptionText(e);
        return false;
    }
}

// Fills the fixed part of a delivery's block from the query's current row, starting at the given
// row: labels in column 1, values in column 2, and the product headings in columns 3 to 11 of the
// first row. It occupies rows row to row + 15 and changes neither CurrentRow nor the query's
// position.
void TFlexCelReports::WriteDeliveryBlock(int row, TPgQuery &q)
{
    // The range row to row + 15 is the 16 labels. One more label needs a larger range here, a
    // matching value below, and a larger minimum distance between blocks in ReportReceivingDetail.
    FormatHeaderCells(1, row, 1, row + 15, 36, true, 8, false, true, true);
    FormatHeaderCells(2, row, 2, row + 15, 35, false, 8, false, true, true);
    FormatHeaderCells(3, row, 11, row, 36, true, 8, false, true, true);
    static const QStringList labels{"Delivery", "PO",          "ASN",       "Receiving bay", "Status",   "Ref 1",
                                    "Ref 2",    "Ref 3",       "BOE",       "Accepted by",   "Scheduled", "Started",
                                    "Accepted", "Duration",    "Received Qty", "Hu Count"};
    static const QStringList headings{"Group", "Department", "Style", "Style Desc", "Colour Desc",
                                      "Size",  "Size Desc",  "SKU",   "Qty"};
    for (int i = 0; i < labels.size(); ++i)
        Xls().SetCellText(row + i, 1, labels.at(i));
    for (int i = 0; i < headings.size(); ++i)
        Xls().SetCellText(row, i + 3, headings.at(i));
    const TField &started = q.FieldByName("STARTDATE"), &accepted = q.FieldByName("ACCEPTDATE");
    // Entry for entry in the order of the labels, as both lists are placed by index alone.
    const QStringList values{rrd::Trimmed(q, "DELIVERYID"),
                             rrd::Trimmed(q, "PONO"),
                             rrd::Trimmed(q, "ASNNO"),
                             rrd::Trimmed(q, "BINNO"),
                             rrd::Trimmed(q, "STATUSDESC"),
                             rrd::Trimmed(q, "REF1"),
                             rrd::Trimmed(q, "REF2"),
                             rrd::Trimmed(q, "REF3"),
                             rrd::Trimmed(q, "BOE"),
                             rrd::UserName(q),
                             rrd::MomentText(q.FieldByName("DELIVERYDATE")),
                             rrd::MomentText(started),
                             rrd::MomentText(accepted),
                             rrd::IntervalText(started, accepted),
                             rrd::Trimmed(q, "RECEIVED"),
                             rrd::Trimmed(q, "HUCOUNT")};
    for (int i = 0; i < values.size(); ++i)
        Xls().SetCellText(row + i, 2, values.at(i));
}

// Lists the offloads created between two dates, both days included, for one delivery or for all
// when the delivery text is blank after trimming.
bool TFlexCelReports::ReportDeliveryOffloads(TPgQuery &query, const QString &deliveryID, const QDate &fromDate,
                                             const QDate &toDate)
{
    try {
        StartTime = QDateTime::currentDateTime();
        StartReport(10, QStringLiteral("Delivery Offloads"));
        Xls().SetCellText(1, 1, QStringLiteral("Delivery Offloads - ")
                                    + QLocale::c().toString(QDateTime::currentDateTime(),
                                                            QStringLiteral("dddd, d MMMM yyyy hh:mm:ss")));
        const QString delivery = deliveryID.trimmed();
        WriteCriteriaBlock({QStringLiteral("Date range: ") + fromDate.toString(QStringLiteral("dd/MM/yyyy"))
                                + QStringLiteral(" to ") + toDate.toString(QStringLiteral("dd/MM/yyyy")),
                            QStringLiteral("Delivery: ") + (delivery.isEmpty() ? QStringLiteral("[all]") : delivery)},
                           1);
        TReportFilter filter;
        // The range is half open: from the start of the first day up to, but not including, the
        // start of the day after the last. For 1 to 3 March the limits are 1 March 00:00 and 4
        // March 00:00, so an offload at 23:59 on the 3rd is still found.
        filter.conditions << QStringLiteral("o.CREATEDATE >= :PSTART") << QStringLiteral("o.CREATEDATE < :PEND");
        filter.values.push_back({QStringLiteral("PSTART"), QDateTime(fromDate, QTime(0, 0))});
        filter.values.push_back({QStringLiteral("PEND"), QDateTime(toDate.addDays(1), QTime(0, 0))});
        // The delivery is bound as text and cast to integer by the database. A text that is no
        // number therefore makes the query fail, and the report ends with that message in
        // LastError.
        if (!delivery.isEmpty())
            filter.Add(QStringLiteral("o.DELIVERYID = :DELIVERYID::integer"), QStringLiteral("DELIVERYID"), delivery);
        const QString sql = QStringLiteral(
                                "select o.LOADNO, dh.DELIVERYID, po.PONO, o.REFERENCE1, o.REFERENCE2, o.CREATEDATE, "
                                "o.SEALNO, o.ADVISEDQTY, o.BOXCOUNT, u.USERNAME, u.USERSURNAME "
                                "from DELIVERYOFFLOADS o left join DELIVERYHEADER dh on dh.DELIVERYID = o.DELIVERYID "
                                "left join POHEADER po on po.POID = dh.POID left join SYSUSERS u on u.UID = o.CREATEUID")
            + rrd::Where(filter);
        // Built from the same filter object as the data query below, so the count and the list
        // cover the same rows.
        const int n = rrd::CountRows(query, sql, filter);
        InitProgress(n, 0, 0, 1, true);
        if (n == 0)
            throw Exception(QStringLiteral("No data found for selection!"));
        static const QStringList captions{"Offload No", "Delivery", "PO",          "Ref 1",   "Ref 2",
                                          "Created         ", "Seal No", "Advised Qty", "Box Qty", "User"};
        for (int c = 0; c < captions.size(); ++c)
            WriteText(CurrentRow, c + 1, captions.at(c));
        FormatHeaderCells(1, CurrentRow, 10, CurrentRow, 36, true, 10, true, true, true);
        const int firstDataRow = ++CurrentRow;
        query.Close();
        // LOADID settles the order of offloads with the same creation time, so repeated runs list
        // them alike.
        query.SetSQL(sql + QStringLiteral(" order by o.CREATEDATE, o.LOADID"));
        rrd::Bind(query, filter);
        query.Open();
        for (; !query.Eof() && !Cancelled; query.Next()) {
            // CREATEDATE needs no null check, unlike the quantities below, because the range
            // conditions already exclude rows without one.
            const QStringList texts{rrd::Trimmed(query, "LOADNO"),     rrd::Trimmed(query, "DELIVERYID"),
                                    rrd::Trimmed(query, "PONO"),       rrd::Trimmed(query, "REFERENCE1"),
                                    rrd::Trimmed(query, "REFERENCE2"),
                                    query.FieldByName("CREATEDATE").AsDateTime().toString(QStringLiteral("dd/MM/yyyy")),
                                    rrd::Trimmed(query, "SEALNO")};
            for (int c = 0; c < texts.size(); ++c)
                WriteText(CurrentRow, c + 1, texts.at(c));
            // The two quantities are numbers a spreadsheet can add up.
            for (const auto &[col, field] : {std::pair{8, "ADVISEDQTY"}, std::pair{9, "BOXCOUNT"}}) {
                const TField &f = query.FieldByName(field);
                // A quantity that was never entered stays blank, which keeps it apart from a
                // recorded zero.
                if (f.IsNull())
                    WriteText(CurrentRow, col, QString());
                else
                    WriteInteger(CurrentRow, col, f.AsLargeInt());
            }
            WriteText(CurrentRow, 10, rrd::UserName(query));
            ++CurrentRow;
            ++TotalRows;
            StepProgress();
            QCoreApplication::processEvents();
        }
        query.Close();
        // A cancel before the first record leaves CurrentRow on firstDataRow, and the box would
        // then end one row above its start.
        if (CurrentRow > firstDataRow)
            DrawBox(1, firstDataRow, 10, CurrentRow - 1, false);
        EndReport(false, true);
        return true;
    } catch (const std::exception &e) {
        query.Close();
        LastError = ExceptionText(e);
        return false;
    }
}

// Compares ordered with staged quantities per supplier, or per PO and SKU when detail is set, for
// orders with a delivery accepted between the two dates. Both layouts share the order selection
// and the figures; they differ in grouping and in the columns written after the supplier code.
bool TFlexCelReports::ReportSupplierPerformance(TPgQuery &query, const QString &supplierNo, bool detail,
                                                const QString &clientNo, const QDate &fromDate, const QDate &toDate)
{
    try {
        // The widths must agree with the two caption lists below: 7 columns with detail, 8
        // without.
        StartReport(detail ? 7 : 8,
                    detail ? QStringLiteral("Supplier Performance (Detail)") : QStringLiteral("Supplier Performance"));
        StartTime = QDateTime::currentDateTime();
        QStringList criteria{QStringLiteral("From: ") + fromDate.toString(QStringLiteral("dd/MM/yyyy"))
                                 + QStringLiteral(" to ") + toDate.toString(QStringLiteral("dd/MM/yyyy")),
                             QStringLiteral("Supplier: ") + (supplierNo.isEmpty() ? QStringLiteral("[all]") : supplierNo),
                             QStringLiteral("Client: ") + (clientNo.isEmpty() ? QStringLiteral("[all]") : clientNo)};
        if (detail)
            criteria << QStringLiteral("Check PO & SKU: True");
        WriteCriteriaBlock(criteria, 1);
        const QStringList captions =
            detail ? QStringList{"Supplier Code", "Supplier Name", "PO", "SKU", "Total Cases Ordered",
                                 "Total Cases Received", "Efficiency % Cases"}
                   : QStringList{"Supplier Code",       "Supplier Name",       "Total Cases Ordered",
                                 "Total Cases Received", "Efficiency % Cases",  "Total Lines Ordered",
                                 "Total Lines Received", "Efficiency % Lines"};
        for (int c = 0; c < captions.size(); ++c)
            WriteText(CurrentRow, c + 1, captions.at(c));
        ShadeRange(8, 0x000000, 36, CurrentRow, CurrentRow, 1, ColumnCount, platform::HAlignCentre, true);
        const int firstDataRow = ++CurrentRow;

        // Each PO once, however many of its deliveries were accepted in the days.
        const QString pos = QStringLiteral(
            "with P as (select distinct po.POID, po.PONO, po.LOCATIONID from POHEADER po "
            "join DELIVERYHEADER dh on dh.POID = po.POID left join LOCATIONS l on l.LOCATIONID = po.LOCATIONID "
            "left join CLIENTS c on c.CLIENTID = po.CLIENTID "
            "where dh.ACCEPTDATE >= :PSTART and dh.ACCEPTDATE < :PEND and po.STATUSID in (1020, 1021) "
            "and (:SUPPLIER::varchar = '' or l.LOCATIONNO = :SUPPLIER::varchar) "
            "and (:CLIENT::varchar = '' or c.CLIENTNO = :CLIENT::varchar)) ");
        // The left join gives an order without intake lines one row of nulls, so lines are counted
        // by INTAKELINEID, which yields 0 where count(*) would yield 1. The casts bring the sums
        // back to bigint, since PostgreSQL returns a sum of bigint values as numeric.
        // RECEIVEDLINES takes only the lines with a staged quantity above zero.
        const QString figures = QStringLiteral(
            "coalesce(sum(il.ORDEREDQTY), 0)::bigint as ORDERED, coalesce(sum(il.STAGEDQTY), 0)::bigint as RECEIVED, "
            "count(il.INTAKELINEID) as LINES, count(il.INTAKELINEID) filter (where il.STAGEDQTY > 0) as RECEIVEDLINES, "
            "count(il.STAGEDQTY) as STAGEDLINES ");
        // The order list P is distinct because an order with two accepted deliveries would
        // otherwise bring its lines in twice and show 100 ordered cases as 200. Joining P to
        // LOCATIONS without "left" leaves out orders that have no location, even when no supplier
        // was asked for.
        const QString sql = detail
            ? pos + QStringLiteral("select l.LOCATIONNO, l.LOCATIONNAME1, P.PONO, pr.SKUNO, ") + figures
                  + QStringLiteral("from P join LOCATIONS l on l.LOCATIONID = P.LOCATIONID "
                                   "left join INTAKELINE il on il.POID = P.POID left join ITEMS it on it.ITEMID = il.ITEMID "
                                   "left join PRODUCTMASTER pr on pr.PRODUCTID = it.PRODUCTID "
                                   "group by l.LOCATIONNO, l.LOCATIONNAME1, P.PONO, pr.SKUNO "
                                   "order by l.LOCATIONNO, P.PONO, pr.SKUNO")
            : pos + QStringLiteral("select l.LOCATIONNO, l.LOCATIONNAME1, ") + figures
                  + QStringLiteral("from P join LOCATIONS l on l.LOCATIONID = P.LOCATIONID "
                                   "left join INTAKELINE il on il.POID = P.POID "
                                   "group by l.LOCATIONNO, l.LOCATIONNAME1 order by l.LOCATIONNO");
        query.Close();
        query.SetSQL(sql);
        query.ParamByName("PSTART").SetAsDateTime(QDateTime(fromDate, QTime(0, 0)));
        // Midnight after the last day, compared with "less than", so that deliveries accepted at
        // any time on that day count.
        query.ParamByName("PEND").SetAsDateTime(QDateTime(toDate.addDays(1), QTime(0, 0)));
        // An empty supplier or client switches its condition off in the SQL, matching the "[all]"
        // written in the criteria block. Both parameters are set in either case, as the statement
        // always contains them.
        query.ParamByName("SUPPLIER").SetAsString(supplierNo);
        query.ParamByName("CLIENT").SetAsString(clientNo);
        query.Open();
        // This report makes no count beforehand, so the opened query itself shows whether anything
        // was found.
        if (query.IsEmpty())
            throw Exception(QStringLiteral("No data found for selection!"));
        // The share in percent: 45 of 60 gives 75. A whole of zero gives 100, which avoids the
        // division and shows a supplier with nothing due as fully served.
        auto efficiency = [](qint64 part, qint64 whole) {
            return whole == 0 ? 100.0 : double(part) / double(whole) * 100.0;
        };
        QString previousPO;
        bool first = true;
        for (; !query.Eof(); query.Next()) {
            const qint64 ordered = query.FieldByName("ORDERED").AsLargeInt();
            const qint64 received = query.FieldByName("RECEIVED").AsLargeInt();
            // Codes and names are texts; the figures numbers, so the sheet can sum them.
            WriteText(CurrentRow, 1, query.FieldByName("LOCATIONNO").AsString());
            // A running column number serves both layouts: the detail one inserts PO and SKU after
            // the name, which moves the quantities from column 3 to column 5.
            int col = 2;
            if (detail) {
                const QString po = query.FieldByName("PONO").AsString();
                // The name is written on the first line of a PO and left blank on the following
                // ones. This works because the rows arrive sorted with a PO's lines together.
                WriteText(CurrentRow, col++,
                          first || po != previousPO ? query.FieldByName("LOCATIONNAME1").AsString() : QString());
                WriteText(CurrentRow, col++, po);
                WriteText(CurrentRow, col++, query.FieldByName("SKUNO").AsString());
                previousPO = po;
            } else {
                WriteText(CurrentRow, col++, query.FieldByName("LOCATIONNAME1").AsString());
            }
            WriteInteger(CurrentRow, col++, ordered);
            WriteInteger(CurrentRow, col++, received);
            WriteNumber(CurrentRow, col++, efficiency(received, ordered), FmtDecimal2);
            if (!detail) {
                const qint64 receivedLines = query.FieldByName("RECEIVEDLINES").AsLargeInt();
                WriteInteger(CurrentRow, col++, query.FieldByName("LINES").AsLargeInt());
                WriteInteger(CurrentRow, col++, receivedLines);
                WriteNumber(CurrentRow, col++, efficiency(receivedLines, query.FieldByName("STAGEDLINES").AsLargeInt()),
                            FmtDecimal2);
            }
            first = false;
            ++CurrentRow;
            ++TotalRows;
        }
        query.Close();
        // The list is a member and may still hold another report's columns, so it is emptied
        // first. ColumnCount then lets one loop serve both widths.
        SeparatorColumns.clear();
        for (int c = 1; c <= ColumnCount; ++c)
            SeparatorColumns << c;
        DrawSeparators(firstDataRow, CurrentRow - 1);
        EndReport(true, true);
        return true;
    } catch (const std::exception &e) {
        query.Close();
        LastError = ExceptionText(e);
        return false;
    }
}
