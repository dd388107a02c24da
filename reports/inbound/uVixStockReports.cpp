/*
 * Writes three stock reports into worksheet cells: held cartons per PO, stock status per PO or per
 * PO and SKU, and an order's requested against shipped cartons. A report runs inside RunGuarded
 * and takes one path: BeginVixReport gives the first data row, the caller's query is closed and
 * given new SQL, OpenVixQuery opens it, VixRows hands over its rows for writing, and EndVixReport
 * gets the first and last row. CurrentRow is shared by these steps as the next row to write. The
 * table kStockCounts drives the headings, SQL and cells of the stock status alike.
 */
#include "reports/workbook/uFlexCelReports.h"

#include "platform/db/pgquery.h"

#include <QDateTime>
#include <QMap>

#include <algorithm>

namespace vixstockreports_detail {

QString FieldText(TPgQuery &q, const char *field)
{
    return q.FieldByName(field).AsString();
}

// The stock status counts: heading and the count of distinct units over the item's lines
// (L) of the condition, or over its intake lines and received and despatched journal rows.
struct TStockCount
{
    const char *heading;
    // Used twice, as the alias in the SELECT and as the name read back through FieldByName, so it
    // must be unique in the table.
    const char *column;
    const char *sql;
};

// The order here is the order of headings, selected columns and cells. The counts overlap and do
// not add up to SOH: a carton in status 9006 counts under SOH, Quarantine Hold and WIP, one in
// 1200 under SOH, Unavailable for allocation and WIP. The last three entries are sub-selects on
// I.ITEMID, which works because the query groups by that column.
const TStockCount kStockCounts[] = {
    {"SOH Cartons", "SOH", "count(distinct L.HUID)"},
    {"Available", "AVAILABLE", "count(distinct L.HUID) filter (where L.STATUSID = 1070)"},
    {"Unavailable for allocation", "UNAVAILABLE",
     "count(distinct L.HUID) filter (where L.STATUSID > 1070 and L.STATUSID < 9000)"},
    {"Quarantine Hold", "QUARANTINE", "count(distinct L.HUID) filter (where L.STATUSID = 9006)"},
    {"Loss Hold", "LOSS", "count(distinct L.HUID) filter (where L.STATUSID = 9005)"},
    {"Expiry Hold", "EXPIRY", "count(distinct L.HUID) filter (where L.STATUSID = 9004)"},
    {"Donation / Sales Hold", "DONATION", "count(distinct L.HUID) filter (where L.STATUSID = 9007)"},
    {"WIP", "WIP", "count(distinct L.HUID) filter (where L.STATUSID > 1070)"},
    {"Expected Cartons", "EXPECTED", "(select count(distinct IL.ASNHUID) from INTAKELINE IL where IL.ITEMID = I.ITEMID)"},
    {"GRV2 Cartons", "GRV",
     "(select count(distinct A.HUID) from STOCKADJUSTMENTS A where A.ITEMID = I.ITEMID and A.REASONID = 100)"},
    {"Cartons dispatched", "DESPATCHED",
     "(select count(distinct A.HUID) from STOCKADJUSTMENTS A where A.ITEMID = I.ITEMID and A.REASONID = 300)"},
};

// The columns of a hold status: cartons and ageing.
int HoldColumn(int status)
{
    // Gives the cartons column; the ageing goes one to its right, so status 9006 fills 4 and 5.
    // The numbers follow the heading list in ReportVixHold and have to move with it. Zero means no
    // column, and the report's filter on 9004 to 9007 keeps it from occurring.
    switch (status) {
    case 9006: return 4;
    case 9005: return 6;
    case 9004: return 8;
    case 9007: return 10;
    default: return 0;
    }
}

} // namespace vixstockreports_detail

namespace vsd = vixstockreports_detail;

bool TFlexCelReports::ReportVixHold(TPgQuery &query, const QDate &today)
{
    return RunGuarded(query, [&] {
        const int first = BeginVixReport(
            QStringLiteral("Hold Report"), {},
            {"PO", "Zarn Receipt Number", "Received Cartons", "Quarantine Cartons", "Ageing in status days",
             "Loss hold", "Ageing in status days", "Expiry hold", "Ageing in status days", "Donation/Sale hold",
             "Ageing in status days", "DC Area", "Date and time order received"});
        // Groups of held lines per PO, delivery, area and status; the PO's cartons in any status.
        query.Close();
        // The coalesce makes null and blank ITEMATT1 one PO, in the groups and in the TOTAL
        // sub-select alike; there a null would otherwise never equal G.PO. AGEING is a difference
        // of dates, so whole days, counted from the earliest STATUSDATE: 1 March seen on 10 March
        // gives 9. The order by PO is what lets the loop below detect a new PO by comparing
        // neighbours.
        query.SetSQL(QStringLiteral(
            "select G.*, (select count(distinct L2.HUID) from HULINE L2 join ITEMS I2 on I2.ITEMID = L2.ITEMID "
            "where coalesce(I2.ITEMATT1, '') = G.PO) as TOTAL from (select coalesce(I.ITEMATT1, '') as PO, "
            "H.DELIVERYID, AR.AREADESC, L.STATUSID, count(distinct L.HUID) as CARTONS, "
            "(:PTODAY)::date - min(L.STATUSDATE)::date as AGEING, min(D.ACCEPTDATE) as ACCEPTED "
            "from HULINE L join HUHEADER H on H.HUID = L.HUID join ITEMS I on I.ITEMID = L.ITEMID "
            "left join BINS B on B.BINID = H.BINID left join AREAS AR on AR.AREAID = B.AREAID "
            "left join DELIVERYHEADER D on D.DELIVERYID = H.DELIVERYID where L.STATUSID between 9004 and 9007 "
            "group by coalesce(I.ITEMATT1, ''), H.DELIVERYID, AR.AREADESC, L.STATUSID) G "
            "order by G.PO, G.DELIVERYID, G.AREADESC, G.STATUSID"));
        query.ParamByName("PTODAY").SetAsDateTime(QDateTime(today.isValid() ? today : QDate::currentDate(), QTime(0, 0)));
        OpenVixQuery(query, QStringLiteral("Getting data..."));
        // A PO's cartons in one status add up over its deliveries and areas; the ageing is the longest.
        struct THeld
        {
            qint64 cartons = 0;
            // -1 means no status date seen yet, which leaves the ageing cell unwritten; 0 is a
            // real age, a status set today.
            qint64 ageing = -1;
        };
        QMap<int, THeld> held;
        QString po;
        int row = first - 1;
        VixRows(query, [&] {
            const QString groupPO = vsd::FieldText(query, "PO");
            // The row test is needed for a first group with a blank PO: that equals the still
            // empty po, and without the test its cells would land above the first data row.
            if (row < first || groupPO != po) {
                ++row;
                po = groupPO;
                held.clear();
                WriteText(row, 1, po);
                // Delivery, area and acceptance come from the PO's first group, the one with the
                // lowest delivery id, as PostgreSQL sorts nulls last. Later groups leave them
                // alone.
                if (!query.FieldByName("DELIVERYID").IsNull())
                    WriteInteger(row, 2, query.FieldByName("DELIVERYID").AsLargeInt());
                WriteInteger(row, 3, query.FieldByName("TOTAL").AsLargeInt());
                WriteText(row, 12, vsd::FieldText(query, "AREADESC"));
                const TField &accepted = query.FieldByName("ACCEPTED");
                if (!accepted.IsNull())
                    WriteText(row, 13, accepted.AsDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")));
            }
            const int status = query.FieldByName("STATUSID").AsInteger();
            const int col = vsd::HoldColumn(status);
            THeld &h = held[status];
            h.cartons += query.FieldByName("CARTONS").AsLargeInt();
            if (!query.FieldByName("AGEING").IsNull())
                h.ageing = std::max(h.ageing, query.FieldByName("AGEING").AsLargeInt());
            // Overwrites the cell with the running sum. Groups of 3 cartons aged 5 days and 2
            // cartons aged 9 days, both in 9006, leave 5 in column 4 and 9 in column 5.
            WriteInteger(row, col, h.cartons);
            if (h.ageing >= 0)
                WriteInteger(row, col + 1, h.ageing);
            return true;
        });
        CurrentRow = row + 1;
        EndVixReport(first, row);
    });
}

// An item needs a HULINE row with a header to appear, so one that has nothing but expected or
// despatched cartons is left out.
bool TFlexCelReports::VixStockStatus(TPgQuery &query, bool perSKU)
{
    return RunGuarded(query, [&] {
        QStringList headings{QStringLiteral("PO")};
        if (perSKU)
            headings << QStringLiteral("Description") << QStringLiteral("SKU");
        // PostgreSQL's sum over bigint returns numeric; the cast in sums brings it back to the
        // integer type that count gives, so both layouts are read the same way.
        QString counts, sums;
        for (const vsd::TStockCount &c : vsd::kStockCounts) {
            headings << QLatin1String(c.heading);
            counts += QStringLiteral(", ") + QLatin1String(c.sql) + QStringLiteral(" as ") + QLatin1String(c.column);
            sums += QStringLiteral(", sum(S.") + QLatin1String(c.column) + QStringLiteral(")::bigint as ")
                    + QLatin1String(c.column);
        }
        // Has to stay last, as its cell follows the eleven counts: column 15 with description and
        // SKU, column 13 without.
        headings << QStringLiteral("Duty Status");
        const int first = BeginVixReport(perSKU ? QStringLiteral("Stock status report PO-SKU")
                                                : QStringLiteral("Stock status report PO"),
                                         {}, headings);
        // Per item with lines; by PO the items' counts add up, so a carton with two of
        // the PO's items counts for each.
        const QString perItem =
            QStringLiteral("select I.ITEMID, I.ITEMATT1, P.STYLEDESC, P.SKUNO, C.CUSTOMERNO, C.CUSTOMERDESC") + counts
            + QStringLiteral(
                  " from HULINE L join HUHEADER H on H.HUID = L.HUID join ITEMS I on I.ITEMID = L.ITEMID "
                  "left join PRODUCTMASTER P on P.PRODUCTID = I.PRODUCTID "
                  "left join CUSTOMERS C on C.CUSTOMERID = I.CUSTOMERID "
                  "group by I.ITEMID, I.ITEMATT1, P.STYLEDESC, P.SKUNO, C.CUSTOMERNO, C.CUSTOMERDESC");
        query.Close();
        // perItem carries no order of its own, so it can be the whole query or the inner one. By
        // PO the customer is part of the key, so a PO with two customers gets two rows.
        query.SetSQL(perSKU ? perItem + QStringLiteral(" order by I.ITEMATT1, P.STYLEDESC, P.SKUNO, C.CUSTOMERNO, I.ITEMID")
                            : QStringLiteral("select S.ITEMATT1, S.CUSTOMERNO, S.CUSTOMERDESC") + sums
                                  + QStringLiteral(" from (") + perItem
                                  + QStringLiteral(") S group by S.ITEMATT1, S.CUSTOMERNO, S.CUSTOMERDESC "
                                                   "order by S.ITEMATT1, S.CUSTOMERNO, S.CUSTOMERDESC"));
        OpenVixQuery(query, QStringLiteral("Getting data [This WILL take a while]..."));
        VixRows(query, [&] {
            const int r = CurrentRow++;
            int col = 1;
            WriteText(r, col++, vsd::FieldText(query, "ITEMATT1"));
            if (perSKU) {
                WriteText(r, col++, vsd::FieldText(query, "STYLEDESC"));
                WriteText(r, col++, vsd::FieldText(query, "SKUNO"));
            }
            for (const vsd::TStockCount &c : vsd::kStockCounts)
                WriteInteger(r, col++, query.FieldByName(c.column).AsLargeInt());
            WriteText(r, col, vsd::FieldText(query, "CUSTOMERDESC"));
            return true;
        });
        EndVixReport(first, CurrentRow - 1);
    });
}

bool TFlexCelReports::ReportVixStockStatusPOSKU(TPgQuery &query)
{
    return VixStockStatus(query, true);
}

bool TFlexCelReports::ReportVixStockStatusPO(TPgQuery &query)
{
    return VixStockStatus(query, false);
}

// An order number that is unknown or not in status 1450 gives no rows; the report is then a single
// total line of zeros.
bool TFlexCelReports::ReportVixShipmentVariance(TPgQuery &query, const QString &orderNo)
{
    return RunGuarded(query, [&] {
        const int first = BeginVixReport(QStringLiteral("Shipment Report"), {QStringLiteral("Shipment: ") + orderNo},
                                         {"PO", "Description", "SKU", "Requested Cartons", "Shipped Cartons",
                                          "Variance"});
        // Per PO and SKU of the closed order: its pack slips and its archived despatched units.
        query.Close();
        // Slips and despatched units join to the same order line and multiply each other: 3 slips
        // and 4 units make 12 rows, from which the distinct counts recover 3 and 4. A unit without
        // an archive row leaves HA.HUID null and is not counted.
        query.SetSQL(QStringLiteral(
            "select OL.ITEMATT1, P.STYLEDESC, P.SKUNO, count(distinct PS.PACKSLIPID) as REQUESTED, "
            "count(distinct HA.HUID) as SHIPPED from ORDERHEADER O join ORDERLINE OL on OL.ORDERID = O.ORDERID "
            "left join PRODUCTMASTER P on P.PRODUCTID = OL.PRODUCTID "
            "left join STOCKDESPATCHED SD on SD.ORDERLINEID = OL.ORDERLINEID "
            "left join HUARCHIVE HA on HA.HUID = SD.HUID "
            "left join ORDERPACKSLIPLINE PS on PS.ORDERLINEID = OL.ORDERLINEID "
            "where O.STATUSID = 1450 and O.ORDERNO = :PORDERNO "
            "group by O.ORDERNO, OL.ITEMATT1, P.STYLEDESC, P.SKUNO order by OL.ITEMATT1, P.SKUNO, P.STYLEDESC"));
        query.ParamByName("PORDERNO").SetAsString(orderNo);
        OpenVixQuery(query, QStringLiteral("Getting data..."));
        qint64 requestedTotal = 0, shippedTotal = 0;
        VixRows(query, [&] {
            const int r = CurrentRow++;
            const qint64 requested = query.FieldByName("REQUESTED").AsLargeInt();
            const qint64 shipped = query.FieldByName("SHIPPED").AsLargeInt();
            WriteText(r, 1, vsd::FieldText(query, "ITEMATT1"));
            WriteText(r, 2, vsd::FieldText(query, "STYLEDESC"));
            WriteText(r, 3, vsd::FieldText(query, "SKUNO"));
            WriteInteger(r, 4, requested);
            WriteInteger(r, 5, shipped);
            WriteInteger(r, 6, requested - shipped);
            requestedTotal += requested;
            shippedTotal += shipped;
            return true;
        });
        // Adds up the rows above, so a pack slip with lines for two SKUs counts once in each row
        // and twice here.
        const int totals = CurrentRow++;
        WriteText(totals, 1, QStringLiteral("Total"));
        WriteInteger(totals, 4, requestedTotal);
        WriteInteger(totals, 5, shippedTotal);
        WriteInteger(totals, 6, requestedTotal - shippedTotal);
        EndVixReport(first, totals);
    });
}
