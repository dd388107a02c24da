/*
 * Writes two order reports from PostgreSQL queries: a listing of closed orders with their lines on
 * a single sheet, and an export of despatched quantities that runs over as many sheets as it
 * needs. Both bind a period of whole days the same way and do their work in a lambda handed to
 * RunGuarded. The listing cuts its rows at the sheet limit and says so in the criteria, while the
 * export counts its rows first and prepares all sheets before filling them. Both read query fields
 * by position, so select order and column order have to change together.
 */
#include "reports/workbook/uFlexCelReports.h"

#include "core/db/uDatabasePG.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>

namespace storeorderreports_detail {

QString DayText(const QDate &d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

// The upper bound is midnight after the last day and is compared with "<", so that day counts in
// full: for 31/01 it is 01/02 00:00.
void BindPeriod(TPgQuery &q, const QDate &from, const QDate &to)
{
    q.ParamByName("PSTART").SetAsDateTime(QDateTime(from, QTime(0, 0)));
    q.ParamByName("PEND").SetAsDateTime(QDateTime(to.addDays(1), QTime(0, 0)));
}

// An integer cell, or nothing for a NULL (an order without lines).
void IntegerOrEmpty(TFlexCelReports &r, int row, int col, const TField &f)
{
    if (!f.IsNull())
        r.WriteInteger(row, col, f.AsLargeInt());
}

// Must keep the order of the select list in DespatchedOrderExportSQL, since the export matches
// names and fields by index. The number of entries equals the 13 passed to StartReport, and the
// two numeric positions below count from 0 in this list.
const QStringList kExportNames{"packinglist",   "number_of_packages", "order_type",     "reference_document",
                               "sold_to_party", "name_of_sold_to_party", "shipto_name", "material_number",
                               "grid_value",    "delivery_quantity",  "deliv_date",     "description",
                               "po_number"};
// The export's two figures, numbers where every other field is a text.
constexpr int kPackagesField = 1, kQuantityField = 9;

} // namespace storeorderreports_detail

namespace sord = storeorderreports_detail;

// Gives one row per line of each closed order created in the period. An order without lines still
// gets one row, with its line cells empty, because the lines are left joined.
bool TFlexCelReports::ReportStoreOrder(TPgQuery &query, const QString &clientNo, const QDate &fromDate,
                                       const QDate &toDate)
{
    return RunGuarded(query, [&] {
        StartReport(12);
        StartTime = QDateTime::currentDateTime();
        // Rows a sheet holds below the title, the criteria (at most three rows) and the captions.
        const int limit = std::min(RecordsPerSheet(), int(SheetRecordLimit) - 4);
        // An empty client number means all clients, here and in the SQL, where the same empty text
        // switches the client condition off.
        const QString client = clientNo.isEmpty() ? QStringLiteral("Client: [all]") : ClientCriteria(clientNo);

        query.Close();
        // The inner join to STATUS is what restricts the result to closed orders. The twelve
        // selected columns stand in sheet order, as the loop writes field c - 1 into column c. The
        // sort by line number and line id keeps a cut selection repeatable.
        query.SetSQL(QStringLiteral(
            "select O.CREATEDATE, O.CLOSEDATE, O.ORDERNO, O.DESTNO, O.DESTNAME1, L.LINENO, P.SKUNO, P.STYLEDESC, "
            "L.QTYORDERED, L.QTYSD, L.QTYCM - L.QTYRB as NOSTOCK, L.QTYRB "
            "from ORDERHEADER O "
            "join STATUS S on S.STATUSID = O.STATUSID and upper(S.STATUSDESC) = 'CLOSED' "
            "and upper(S.STATUSGROUP) = 'ORDERS' "
            "left join CLIENTS C on C.CLIENTID = O.CLIENTID "
            "left join ORDERLINE L on L.ORDERID = O.ORDERID "
            "left join PRODUCTMASTER P on P.PRODUCTID = L.PRODUCTID "
            "where O.CREATEDATE >= :PSTART and O.CREATEDATE < :PEND "
            "and (:CLIENTNO::text = '' or C.CLIENTNO = :CLIENTNO::text) "
            "order by O.ORDERNO, L.LINENO, L.ORDERLINEID limit :ROWLIMIT::integer"));
        sord::BindPeriod(query, fromDate, toDate);
        query.ParamByName("CLIENTNO").SetAsString(clientNo);
        // One row past the limit tells a cut selection from one that fits.
        query.ParamByName("ROWLIMIT").SetAsInteger(qint64(limit) + 1);
        query.Open();
        if (query.IsEmpty())
            throw Exception(QStringLiteral("No data found for selection!"));
        // With a limit of 1000 the query returns at most 1001 rows: 1001 means the selection was
        // cut, exactly 1000 means it fitted.
        const bool truncated = query.RecordCount() > limit;

        BeginReport(QStringLiteral("Store Order"));
        QStringList criteria{QStringLiteral("From: ") + sord::DayText(fromDate) + QStringLiteral(" to ")
                                 + sord::DayText(toDate),
                             client};
        if (truncated)
            criteria << QStringLiteral("Rows truncated at ") + QString::number(limit);
        WriteCriteriaBlock(criteria, 1);
        static const QStringList captions{"Create Date", "Close Date",  "Order No",    "Store No",
                                          "Store Name",  "Line No",     "SKU No",      "Style Desc",
                                          "Qty Ordered", "Qty Shipped", "No Stock",    "In Stock, Not Shipped"};
        for (int c = 0; c < captions.size(); ++c)
            WriteText(CurrentRow, c + 1, captions.at(c));
        ShadeRange(8, 0x000000, 36, CurrentRow, CurrentRow, 1, ColumnCount, platform::HAlignJustify, true);
        // From here CurrentRow is the next free row, not the last one written as in the shipment
        // reports.
        const int firstDataRow = ++CurrentRow;
        InitProgress(std::min(query.RecordCount(), limit), 0, 0, 1, true);
        // The bound on TotalRows leaves out the one extra row that was fetched only to detect a
        // cut.
        for (; !query.Eof() && !Cancelled && TotalRows < limit; query.Next()) {
            // A NULL date leaves the cell untouched, for example the close date of an order that
            // has none.
            for (int c : {1, 2})
                if (!query.Fields(c - 1).IsNull())
                    WriteDate(CurrentRow, c, query.Fields(c - 1).AsDateTime());
            for (int c : {3, 4, 5, 7, 8})
                WriteText(CurrentRow, c, query.Fields(c - 1).AsString().trimmed());
            for (int c : {6, 9, 10, 11, 12})
                sord::IntegerOrEmpty(*this, CurrentRow, c, query.Fields(c - 1));
            ++CurrentRow;
            ++TotalRows;
            StepProgress();
        }
        query.Close();
        // Steps back from the next free row to the last data row, where the separators must end.
        --CurrentRow;
        for (int c = 1; c <= ColumnCount; ++c)
            SeparatorColumns << c;
        DrawSeparators(firstDataRow, CurrentRow);
        EndReport(true, true);
    });
}

// D holds the period's despatch rows and K the packages per order. Order type, reference and PO
// number are the text before the first semicolon, or the whole text without one. The grid value
// adds only the parts present: size 42, no tech index, grade A and length 32 give "42/A/32". In
// PostgreSQL joining text with NULL gives NULL, which is why optional parts are guarded. An empty
// :DESTS array selects all destinations. The caller must bind :PSTART, :PEND and :DESTS.
QString TFlexCelReports::DespatchedOrderExportSQL()
{
    // The period's despatch rows reach their order through the order line; the package
    // count is over all the order's despatch rows, whatever their date. Location numbers
    // need not be unique: the first location of the number names the sold-to party, so
    // a repeated number never counts a quantity twice.
    return QStringLiteral(
        "with D as (select D.ITEMID, D.UNITQTY, OL.ORDERID from STOCKDESPATCHED D "
        "join ORDERLINE OL on OL.ORDERLINEID = D.ORDERLINEID "
        "where D.TRANDATE >= :PSTART and D.TRANDATE < :PEND), "
        "K as (select X.ORDERID, count(X.HUNO) as PACKAGES from STOCKDESPATCHED X "
        "where X.ORDERID in (select distinct ORDERID from D) group by X.ORDERID) "
        "select O.ORDERNO, coalesce(K.PACKAGES, 0) as PACKAGES, split_part(O.DESTREF, ';', 1) as ORDERTYPE, "
        "split_part(O.NOTE1, ';', 1) as REFDOC, O.DESTNO, LC.LOCATIONNAME1, O.DESTNAME2, "
        "P.STYLENO || '-' || P.TYPENO || '-' || P.COLOURCODE as MATERIAL, "
        "P.SIZECODE || case when coalesce(P.TECHINDEX, '') <> '' then '/' || P.TECHINDEX else '' end "
        "|| case when coalesce(P.GRADE, '') <> '' then '/' || P.GRADE else '' end "
        "|| case when P.PRODUCTLENGTH > 0 then '/' || round(P.PRODUCTLENGTH)::bigint else '' end as GRIDVALUE, "
        "sum(D.UNITQTY)::bigint as QTY, to_char(O.DUEDATE, 'DD/MM/YYYY') as DELIVDATE, "
        "P.STYLEDESC || '/' || P.COLOURDESC || '/' || round(P.PRODUCTLENGTH)::bigint || '/' "
        "|| coalesce(P.GRADE, '') || '/' || coalesce(P.SIZECODE, '') as DESCRIPTION, "
        "split_part(O.NOTE2, ';', 1) as PONUMBER "
        "from D join ORDERHEADER O on O.ORDERID = D.ORDERID "
        "left join K on K.ORDERID = O.ORDERID "
        "left join (select distinct on (LOCATIONNO) LOCATIONNO, LOCATIONNAME1 from LOCATIONS "
        "order by LOCATIONNO, LOCATIONID) LC on LC.LOCATIONNO = O.DESTNO "
        "left join ITEMS I on I.ITEMID = D.ITEMID "
        "left join PRODUCTMASTER P on P.PRODUCTID = I.PRODUCTID "
        "where (cardinality(:DESTS::text[]) = 0 or O.DESTNO = any(:DESTS::text[])) "
        "group by O.ORDERNO, O.ORDERID, K.PACKAGES, O.DESTREF, O.NOTE1, O.DESTNO, LC.LOCATIONNAME1, O.DESTNAME2, "
        "P.STYLENO, P.TECHINDEX, P.GRADE, P.TYPENO, P.COLOURCODE, P.COLOURDESC, P.SIZECODE, P.PRODUCTLENGTH, "
        "O.DUEDATE, P.STYLEDESC, O.NOTE2 "
        "order by O.ORDERNO, MATERIAL, GRIDVALUE, O.ORDERID");
}

// An empty selection is no error here, unlike in the store order listing: the result is one sheet
// holding just the name row.
bool TFlexCelReports::ReportDespatchedOrderExport(TPgQuery &query, const QStringList &destinations,
                                                  const QDate &fromDate, const QDate &toDate)
{
    return RunGuarded(query, [&] {
        StartReport(13);
        query.Close();
        query.SetSQL(DespatchedOrderExportSQL());
        sord::BindPeriod(query, fromDate, toDate);
        query.ParamByName("DESTS").SetAsString(TextArrayText(destinations));
        query.Open();
        const int total = query.RecordCount();

        // A selection larger than a sheet goes on over further sheets, each with the name row.
        const int perSheet = std::max(1, RecordsPerSheet() - 1);
        // Rounds up, so with 1000 rows per sheet 2001 rows need 3 sheets and 2000 need 2. With no
        // rows the division gives 0, and the maximum keeps one sheet.
        const int sheets = std::max(1, (total + perSheet - 1) / perSheet);
        // A failed setup is turned into an exception to leave the lambda, carrying the reason from
        // LastError.
        if (!PageSetup(QStringLiteral("Despatched Order Export"), sheets))
            throw Exception(LastError);
        // Starts at 1, the name row, which stays the last row of a sheet that receives no data.
        // The list counts from 0 and the sheets from 1, hence the sheet - 1 below.
        SheetLastRows = QList<int>(sheets, 1);
        for (int s = 1; s <= sheets; ++s) {
            Xls().SetActiveSheet(s);
            for (int c = 0; c < ColumnCount; ++c)
                WriteText(1, c + 1, sord::kExportNames.at(c));
            ShadeRange(8, 0x000000, 36, 1, 1, 1, ColumnCount, platform::HAlignCentre, true);
        }
        // The loop above leaves the last sheet active, so the first must be chosen again before
        // data is written.
        Xls().SetActiveSheet(1);
        StartTime = QDateTime::currentDateTime();
        InitProgress(total, 0, 0, 1, true);
        Status(QStringLiteral("Exporting..."));
        int sheet = 1;
        CurrentRow = 2;
        // The window repaints and Stop gets in a few dozen times a second, not per row.
        QElapsedTimer sincePaint;
        sincePaint.start();
        for (; !query.Eof() && !Cancelled; query.Next()) {
            // Data fills rows 2 to perSheet + 1, so with 1000 per sheet the change comes at row
            // 1002. Testing before the write means a new sheet is entered only when there is a row
            // for it, which keeps the number within the sheets set up from the total.
            if (CurrentRow == perSheet + 2) {
                Xls().SetActiveSheet(++sheet);
                CurrentRow = 2;
            }
            for (int c = 0; c < ColumnCount; ++c)
                if (c == sord::kPackagesField || c == sord::kQuantityField)
                    WriteInteger(CurrentRow, c + 1, query.Fields(c).AsLargeInt());
                else
                    WriteText(CurrentRow, c + 1, query.Fields(c).AsString());
            // Updated with each row, so the value is also right for the current sheet when the run
            // is cancelled halfway.
            SheetLastRows[sheet - 1] = CurrentRow;
            ++CurrentRow;
            ++TotalRows;
            StepProgress();
            // The interval is in milliseconds, so events are handled at most about 40 times a
            // second, and only between rows.
            if (sincePaint.hasExpired(25)) {
                QCoreApplication::processEvents();
                sincePaint.restart();
            }
        }
        query.Close();
        EndReport(true, true);
    });
}
