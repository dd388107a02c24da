/*
 * Fills four warehouse report sheets from PostgreSQL queries, writing cells row by row as the
 * records are read. The four report methods share one path: BeginVixReport lays out title,
 * criteria and headings and yields the first data row, OpenVixQuery runs the prepared SQL, VixRows
 * hands the records to a row-writing lambda, and EndVixReport frames the result. CurrentRow ties
 * these steps together, so they must run in that order. Report 29 takes its filter ready-made as a
 * TReportFilter, while the other three bind a plain date period.
 */
#include "reports/inbound/uVixReports.h"

#include "core/grid/uGridTools.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QCoreApplication>
#include <QDateTime>

#include <cmath>

namespace vixreports_detail {

// An invalid date gives an empty string, because QDate::toString does.
QString Day(const QDate &d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

// A null date becomes an empty string, and the time of day is dropped.
QString DayOf(TPgQuery &q, const char *field)
{
    const TField &f = q.FieldByName(field);
    return f.IsNull() ? QString() : Day(f.AsDateTime().date());
}

QString Text(TPgQuery &q, const char *field)
{
    return q.FieldByName(field).AsString();
}

// The period line shows the last day as passed in, for example "From: 01/03/2024 to 31/03/2024",
// although the queries compare with the day after it.
QStringList PeriodCriteria(const QDate &from, const QDate &to)
{
    return {QStringLiteral("Date: ") + QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")),
            QStringLiteral("From: ") + Day(from) + QStringLiteral(" to ") + Day(to)};
}

// The period as bound values: from 00:00 to the start of the day after to.
void BindPeriod(TPgQuery &q, const QDate &from, const QDate &to)
{
    q.ParamByName("PSTART").SetAsDateTime(QDateTime(from, QTime(0, 0)));
    // The extra day keeps the whole last day in the period: a to of 31/03 binds 01/04 00:00, so a
    // record of 31/03 18:20 is found. The SQL must therefore test PEND with a strict less-than.
    q.ParamByName("PEND").SetAsDateTime(QDateTime(to.addDays(1), QTime(0, 0)));
}

// One container of the PO (the first linked).
const char *const kContainer =
    "(select CN.CONTAINERNO from CONTAINERPO CP join CONTAINERS CN on CN.CONTAINERID = CP.CONTAINERID "
    "where CP.POID = PO.POID order by CP.CONTAINERPOID limit 1) as CONTAINERNO";

} // namespace vixreports_detail

namespace vrd = vixreports_detail;

// Builds the filter that ReportVixReport29 joins into its where clause. The conditions use that
// query's aliases D, C and I, and each placeholder must carry the same name as the value added
// with it, since the values are bound by name.
TReportFilter VixReport29Condition(const QDate &fromDate, const QDate &toDate, int clientID, int customerID)
{
    TReportFilter f;
    f.Add(QStringLiteral("D.ACCEPTDATE >= :PSTART"), QStringLiteral("PSTART"), QDateTime(fromDate, QTime(0, 0)));
    f.Add(QStringLiteral("D.ACCEPTDATE < :PEND"), QStringLiteral("PEND"), QDateTime(toDate.addDays(1), QTime(0, 0)));
    // An id of 0 means no restriction: clientID 5 with customerID 0 gives three conditions, the
    // two date bounds and the client.
    if (clientID != 0)
        f.Add(QStringLiteral("C.CLIENTID = :PCLIENTID"), QStringLiteral("PCLIENTID"), clientID);
    if (customerID != 0)
        f.Add(QStringLiteral("I.CUSTOMERID = :PCUSTOMERID"), QStringLiteral("PCUSTOMERID"), customerID);
    return f;
}

// Returns the first data row and leaves CurrentRow on it. Callers keep the returned number for
// EndVixReport, because CurrentRow moves on as rows are written. The number of headings is passed
// on as the report's column count, so a new column needs a heading here as well as a write in the
// row lambda.
int TFlexCelReports::BeginVixReport(const QString &title, const QStringList &criteria, const QStringList &headings)
{
    StartTime = QDateTime::currentDateTime();
    StartReport(int(headings.size()), title);
    if (!criteria.isEmpty())
        WriteCriteriaBlock(criteria, 1);
    // Sheet columns count from 1 and the list from 0, so heading 0 goes to column 1.
    for (int c = 0; c < headings.size(); ++c)
        WriteText(CurrentRow, c + 1, headings.at(c));
    FormatHeaderCells(1, CurrentRow, ColumnCount, CurrentRow, 36, true, 9, true, true, true);
    return ++CurrentRow;
}

// Expects the SQL and its parameters to be set already. It must run before VixRows, which reads
// from the open query and steps the progress prepared here.
void TFlexCelReports::OpenVixQuery(TPgQuery &query, const QString &status)
{
    Status(status);
    query.Open();
    // The exception leaves the report's lambda at once, so an empty result skips both the row loop
    // and EndVixReport.
    if (query.Eof())
        throw Exception(QStringLiteral("No data found."));
    InitProgress(query.RecordCount(), 0, 0, 1, true);
}

// Calls write once per record, with the query standing on that record; write must not move the
// cursor itself. It returns true when it has put a row on the sheet and false when it skipped the
// record. A cancel ends the loop early without an error, so the caller still goes on to
// EndVixReport with the rows written so far.
void TFlexCelReports::VixRows(TPgQuery &query, const std::function<bool()> &write,
                              const std::function<QString()> &status)
{
    // The status text lets the window's events through, so Stop is seen at the next row.
    for (; !query.Eof() && !Cancelled; query.Next()) {
        Status(status ? status()
                      : QStringLiteral("Getting record ") + QString::number(TotalRows) + QStringLiteral("..."));
        // TotalRows counts written rows, while the progress below advances for skipped records
        // too, as it was sized by the full record count.
        if (write())
            ++TotalRows;
        StepProgress();
        QCoreApplication::processEvents();
    }
    query.Close();
}

// lastRow is inclusive. With no data row written it is firstDataRow - 1, and the box is left out.
void TFlexCelReports::EndVixReport(int firstDataRow, int lastRow)
{
    if (lastRow >= firstDataRow)
        DrawBox(1, firstDataRow, ColumnCount, lastRow, false);
    EndReport(false, true);
}

bool TFlexCelReports::ReportVixReport29(TPgQuery &query, const TReportFilter &condition, const QString &clientText,
                                        const QString &customerText, const QDate &fromDate, const QDate &toDate)
{
    return RunGuarded(query, [&] {
        QStringList criteria = vrd::PeriodCriteria(fromDate, toDate);
        criteria << QStringLiteral("Client: ") + clientText << QStringLiteral("Customer: ") + customerText;
        const int first = BeginVixReport(
            QStringLiteral("Report 29"), criteria,
            {"WH_REC", "DATE_", "CONT_NO", "PURCHASE_ORDER", "SKU_NO", "CARTON_COUNT", "CARTON_QTY", "QTY_IN",
             "ITEM_QTY_BKD_WGT_GROSS", "ITEM_QTY_BKD_WGT_NET", "MEASUREMENT", "M3", "DESCRIPTION_", "BOND_DESC"});
        Status(QStringLiteral("Getting record count..."));
        // The same list serves the select and the group by, so the two cannot drift apart. PO.POID
        // has to stay in it because the container subquery refers to it. Unit weight and
        // dimensions are grouped too, so one SKU received at two weights gives two rows.
        const QString groups = QStringLiteral(
            "PO.POID, D.DELIVERYID, D.ACCEPTDATE, PO.PONO, P.SKUNO, HU.HUWEIGHT, DM.DIMWIDTH, DM.DIMHEIGHT, "
            "DM.DIMLENGTH, DM.DIMCUBE, P.STYLEDESC, C.CUSTOMERDESC");
        // The adjustment's unit is live or archived; either gives its weight and dimension.
        const QString sql = QStringLiteral("select ") + groups
            + QStringLiteral(", count(HU.HUID) as CARTONS, coalesce(sum(A.UNITQTY), 0)::bigint as QTY, ")
            + QLatin1String(vrd::kContainer)
            + QStringLiteral(
                  " from STOCKADJUSTMENTS A join DELIVERYHEADER D on D.DELIVERYID = A.DELIVERYID "
                  "left join POHEADER PO on PO.POID = D.POID join ITEMS I on I.ITEMID = A.ITEMID "
                  "join PRODUCTMASTER P on P.PRODUCTID = I.PRODUCTID join CUSTOMERS C on C.CUSTOMERID = I.CUSTOMERID "
                  "left join lateral (select X.HUID, X.HUWEIGHT, X.DIMENSIONID from (select H.HUID, H.HUWEIGHT, "
                  "H.DIMENSIONID, 0 as SRC from HUHEADER H where H.HUID = A.HUID union all select R.HUID, R.HUWEIGHT, "
                  "R.DIMENSIONID, 1 from HUARCHIVE R where R.HUID = A.HUID) X order by X.SRC limit 1) HU on true "
                  "left join DIMENSIONS DM on DM.DIMENSIONID = HU.DIMENSIONID where ")
            + (condition.conditions.isEmpty() ? QStringLiteral("true") : condition.conditions.join(QStringLiteral(" and ")))
            + QStringLiteral(" group by ") + groups
            + QStringLiteral(" order by D.DELIVERYID, D.ACCEPTDATE, PO.PONO, P.SKUNO, HU.HUWEIGHT");
        query.Close();
        query.SetSQL(sql);
        for (const auto &[name, value] : condition.values)
            query.ParamByName(name).SetValue(value);
        OpenVixQuery(query, QStringLiteral("Getting data..."));
        // Taken before the loop, because the status text needs the total while VixRows closes the
        // query at its end.
        const int count = query.RecordCount();
        VixRows(
            query,
            [&] {
                // Claims the row and moves CurrentRow past it, so after the loop CurrentRow - 1 is
                // the last row written.
                const int r = CurrentRow++;
                WriteInteger(r, 1, query.FieldByName("DELIVERYID").AsLargeInt());
                WriteText(r, 2, vrd::DayOf(query, "ACCEPTDATE"));
                WriteText(r, 3, vrd::Text(query, "CONTAINERNO"));
                WriteText(r, 4, vrd::Text(query, "PONO"));
                WriteText(r, 5, vrd::Text(query, "SKUNO"));
                const qint64 cartons = query.FieldByName("CARTONS").AsLargeInt();
                const qint64 qty = query.FieldByName("QTY").AsLargeInt();
                // The division below is on integers and drops the remainder: 25 units in 4 cartons
                // show as 6 per carton.
                WriteInteger(r, 6, cartons);
                // Quantities without a carton have no quantity per carton.
                if (cartons != 0)
                    WriteInteger(r, 7, qty / cartons);
                WriteInteger(r, 8, qty);
                const TField &weight = query.FieldByName("HUWEIGHT");
                WriteText(r, 9, weight.AsString());
                // The net figure is derived from the gross one: 12.5 gives 11.5, a weight of 0
                // stays 0, and a null weight leaves the cell unwritten.
                if (!weight.IsNull()) {
                    const double w = weight.AsFloat();
                    WriteText(r, 10, w == 0 ? QStringLiteral("0") : QString::number(w - 1, 'g', 15));
                }
                // Width, height and length are joined into one text such as "( 40 X 30 X 60 )". A
                // unit without a width gets no text, which avoids a row of bare separators.
                if (!query.FieldByName("DIMWIDTH").IsNull())
                    WriteText(r, 11, QStringLiteral("( ") + vrd::Text(query, "DIMWIDTH") + QStringLiteral(" X ")
                                         + vrd::Text(query, "DIMHEIGHT") + QStringLiteral(" X ")
                                         + vrd::Text(query, "DIMLENGTH") + QStringLiteral(" )"));
                WriteText(r, 12, vrd::Text(query, "DIMCUBE"));
                WriteText(r, 13, vrd::Text(query, "STYLEDESC"));
                WriteText(r, 14, vrd::Text(query, "CUSTOMERDESC"));
                return true;
            },
            [&] {
                return QStringLiteral("Getting ") + FormatThousands(qint64(TotalRows + 1)) + QStringLiteral(" of ")
                       + FormatThousands(qint64(count)) + QStringLiteral(" records...");
            });
        EndVixReport(first, CurrentRow - 1);
    });
}

// Lists deliveries that have both a start and an accept date, with the period tested on the start
// date. Duration is the difference of calendar days, so a start at 23:00 and an accept at 01:00
// the next day count as 1, and the same day counts as 0.
bool TFlexCelReports::ReportVixReceivingAgeing(TPgQuery &query, const QDate &fromDate, const QDate &toDate)
{
    return RunGuarded(query, [&] {
        const int first = BeginVixReport(QStringLiteral("Receiving Ageing"), vrd::PeriodCriteria(fromDate, toDate),
                                         {"PO", "Exp Cartons", "Pallet Build", "QC", "Quarintine", "Putaway",
                                          "Receiving Started", "Receiving Duration", "ASN", "Container Number"});
        // Cartons held for QC (1063) or in the client's quarantine (9006), by their line.
        const QString held = QStringLiteral(
            "(select count(distinct A.HUID) from STOCKADJUSTMENTS A join HULINE L on L.HULINEID = A.HULINEID "
            "where A.DELIVERYID = D.DELIVERYID and L.STATUSID = %1)");
        query.Close();
        query.SetSQL(
            QStringLiteral(
                "select PO.PONO, D.DELIVERYID, D.STARTDATE, ASN.ASNNO, "
                "(select count(distinct IL.ASNHUID) from INTAKELINE IL where IL.POID = D.POID and IL.ASNID = D.ASNID) "
                "as EXPECTED, (select count(distinct A.PALLETNO) from STOCKADJUSTMENTS A where A.DELIVERYID = "
                "D.DELIVERYID) as PALLETS, ")
            + held.arg(1063) + QStringLiteral(" as QC, ") + held.arg(9006)
            + QStringLiteral(
                  " as QUARANTINE, (select count(distinct A.HUID) from STOCKADJUSTMENTS A where A.DELIVERYID = "
                  "D.DELIVERYID) as PUTAWAY, D.ACCEPTDATE::date - D.STARTDATE::date as DAYS, ")
            + QLatin1String(vrd::kContainer)
            + QStringLiteral(
                  " from DELIVERYHEADER D join POHEADER PO on PO.POID = D.POID left join ASNHEADER ASN on ASN.ASNID = "
                  "D.ASNID where PO.STATUSID = 1021 and D.STARTDATE is not null and D.ACCEPTDATE is not null "
                  "and D.STARTDATE >= :PSTART and D.STARTDATE < :PEND order by PO.PONO, D.DELIVERYID"));
        // The period is bound after the SQL text is set and before OpenVixQuery runs it.
        vrd::BindPeriod(query, fromDate, toDate);
        OpenVixQuery(query, QStringLiteral("Getting data..."));
        VixRows(query, [&] {
            const int r = CurrentRow++;
            WriteText(r, 1, vrd::Text(query, "PONO"));
            // The names must match the SQL aliases, and their order must match headings 2 to 6,
            // since the position picks the column.
            const char *counts[] = {"EXPECTED", "PALLETS", "QC", "QUARANTINE", "PUTAWAY"};
            for (int i = 0; i < 5; ++i)
                WriteInteger(r, 2 + i, query.FieldByName(counts[i]).AsLargeInt());
            WriteText(r, 7, vrd::DayOf(query, "STARTDATE"));
            WriteInteger(r, 8, query.FieldByName("DAYS").AsLargeInt());
            WriteText(r, 9, vrd::Text(query, "ASNNO"));
            WriteText(r, 10, vrd::Text(query, "CONTAINERNO"));
            return true;
        });
        EndVixReport(first, CurrentRow - 1);
    });
}

// Writes only deliveries whose received carton count differs from the expected one. EXPECTED is
// counted over the whole PO, GRV over the single delivery.
bool TFlexCelReports::ReportVixGRVVariancePO(TPgQuery &query, const QDate &fromDate, const QDate &toDate)
{
    return RunGuarded(query, [&] {
        const int first = BeginVixReport(QStringLiteral("GRV Variance PO"), vrd::PeriodCriteria(fromDate, toDate),
                                         {"From Date", "To Date", "GRV2 Date", "PO Number", "Zarn Receipt Number",
                                          "Expected Cartons", "GRV Cartons", "Variance"});
        query.Close();
        query.SetSQL(QStringLiteral(
            "select D.ACCEPTDATE, PO.PONO, D.DELIVERYID, PO.POID, "
            "(select count(distinct IL.ASNHUID) from INTAKELINE IL where IL.POID = PO.POID) as EXPECTED, "
            "(select count(distinct A.HUID) from STOCKADJUSTMENTS A where A.DELIVERYID = D.DELIVERYID) as GRV "
            "from DELIVERYHEADER D join POHEADER PO on PO.POID = D.POID "
            "where D.STATUSID = 1042 and D.ACCEPTDATE >= :PSTART and D.ACCEPTDATE < :PEND "
            "order by D.ACCEPTDATE, PO.PONO, D.DELIVERYID"));
        vrd::BindPeriod(query, fromDate, toDate);
        OpenVixQuery(query, QStringLiteral("Getting data..."));
        VixRows(query, [&] {
            const qint64 expected = query.FieldByName("EXPECTED").AsLargeInt();
            const qint64 grv = query.FieldByName("GRV").AsLargeInt();
            // The test comes before CurrentRow is advanced, so a matching delivery leaves no gap
            // on the sheet. If all deliveries match, the report ends with headings and no data
            // rows.
            if (expected == grv)
                return false;
            const int r = CurrentRow++;
            WriteText(r, 1, vrd::Day(fromDate));
            WriteText(r, 2, vrd::Day(toDate));
            WriteText(r, 3, vrd::DayOf(query, "ACCEPTDATE"));
            WriteText(r, 4, vrd::Text(query, "PONO"));
            WriteText(r, 5, vrd::Text(query, "DELIVERYID"));
            WriteInteger(r, 6, expected);
            WriteInteger(r, 7, grv);
            // Negative means short: 120 expected and 118 received give -2.
            WriteInteger(r, 8, grv - expected);
            return true;
        });
        EndVixReport(first, CurrentRow - 1);
    });
}

// The period limits the stacking lines, not the move, so a pallet built on the last day still
// shows a move made later. Build start is the earliest stacking line within the period.
bool TFlexCelReports::ReportVixPutaway(TPgQuery &query, const QDate &fromDate, const QDate &toDate)
{
    return RunGuarded(query, [&] {
        const int first = BeginVixReport(QStringLiteral("Putaway"), vrd::PeriodCriteria(fromDate, toDate),
                                         {"Pallet number", "PO", "SKU", "Pallet build start", "Pallet build end",
                                          "Duration", "User"});
        // Per pallet built in an area: its first pallet move of one of the pallet's
        // received units out of that area.
        query.Close();
        // "is distinct from" also accepts a move with a null target area, which a plain <> would
        // drop. TRANID settles moves with the same time, so the choice is stable. MINUTES is
        // rounded down: built at 10:00:00 and moved at 10:45:30 gives 45. A pallet without a move
        // gets 0 minutes, and UNMOVED tells it apart from one moved within the first minute.
        query.SetSQL(QStringLiteral(
            "select G.PALLETNO, G.PONO, G.BUILDSTART, MV.TRANDATE as PUTAWAY, "
            "coalesce(floor(extract(epoch from MV.TRANDATE - G.BUILDSTART) / 60), 0)::bigint as MINUTES, "
            "trim(coalesce(U.USERNAME, '') || ' ' || coalesce(U.USERSURNAME, '')) as USERTEXT, (MV.TRANDATE is null)::int "
            "as UNMOVED from (select DL.DELIVERYID, DL.PALLETNO, PO.PONO, AR.AREAID, min(DL.TRANDATE) as BUILDSTART "
            "from DELIVERYLINE DL join INTAKELINE IL on IL.INTAKELINEID = DL.INTAKELINEID "
            "join POHEADER PO on PO.POID = IL.POID join AREAS AR on AR.AREANO = DL.AREANO "
            "left join BUILDINGS B on B.BUILDINGID = AR.BUILDINGID "
            "where DL.PALLETNO is not null and DL.PALLETNO <> '' and DL.STACKEDQTY > 0 and PO.STATUSID = 1021 "
            "and (DL.BUILDINGNO is null or DL.BUILDINGNO = '' or B.BUILDINGNO = DL.BUILDINGNO) "
            "and DL.TRANDATE >= :PSTART and DL.TRANDATE < :PEND "
            "group by DL.DELIVERYID, DL.PALLETNO, PO.PONO, AR.AREAID) G "
            "left join lateral (select M.TRANDATE, M.TRANUID from MOVEMENTS M where M.TRANTYPEID = 111 "
            "and M.FROMAREAID = G.AREAID and M.TOAREAID is distinct from G.AREAID and M.FROMHUID in "
            "(select SA.HUID from STOCKADJUSTMENTS SA where SA.DELIVERYID = G.DELIVERYID and SA.PALLETNO = "
            "G.PALLETNO) order by M.TRANDATE, M.TRANID limit 1) MV on true "
            "left join SYSUSERS U on U.UID = MV.TRANUID order by G.DELIVERYID, G.PALLETNO, G.PONO, G.AREAID"));
        vrd::BindPeriod(query, fromDate, toDate);
        OpenVixQuery(query, QStringLiteral("Getting data..."));
        VixRows(query, [&] {
            const int r = CurrentRow++;
            WriteText(r, 1, vrd::Text(query, "PALLETNO"));
            WriteText(r, 2, vrd::Text(query, "PONO"));
            WriteText(r, 4, vrd::DayOf(query, "BUILDSTART"));
            WriteText(r, 5, vrd::DayOf(query, "PUTAWAY"));
            WriteInteger(r, 6, query.FieldByName("MINUTES").AsLargeInt());
            // USERTEXT is an empty string both without a move and for a move whose user is not
            // found, so the flag decides when "n/a" is shown.
            WriteText(r, 7, query.FieldByName("UNMOVED").AsInteger() != 0 ? QStringLiteral("n/a")
                                                                      : vrd::Text(query, "USERTEXT"));
            return true;
        });
        EndVixReport(first, CurrentRow - 1);
    });
}
