/*
 * Builds the parameterised statement that lists exported files for a period, and supplies the
 * range entries and grid columns that go with it. BuildExportSQL picks the select list, joins and
 * type filter by kind, binds the dates and passes the grid's sorts through ListedOrderBy. The
 * column lists are also the list of sortable fields, so each field name must be an output name of
 * the statement. Nothing here runs a query.
 */
#include "reports/enquiries/uExportedFiles.h"

#include <QDateTime>

const QList<TEnquiryDateRange> &EnquiryDateRanges()
{
    // Today counts as a day of its own range, so seven days means going back 6.
    static const QList<TEnquiryDateRange> ranges = {
        {QStringLiteral("[all]"), -1},        {QStringLiteral("Today only"), 0},
        {QStringLiteral("Last 2 days"), 1},   {QStringLiteral("Last 7 days"), 6},
        {QStringLiteral("Last 30 days"), 29},
    };
    return ranges;
}

QDate EnquiryRangeStart(int daysBack, const QDate &today)
{
    // Any negative count gives the fixed start; 29 on 30 March gives 1 March.
    return daysBack < 0 ? QDate(2008, 6, 1) : today.addDays(-daysBack);
}

const QList<TCExportedFiles::TColumn> &TCExportedFiles::FixedColumns()
{
    static const QList<TColumn> columns = {
        {QStringLiteral("EXPORTID"), QStringLiteral("Export ID"), 64},
        {QStringLiteral("CREATEDATE"), QStringLiteral("Exported"), 120},
        {QStringLiteral("FILETYPEDESC"), QStringLiteral("Type"), 100},
        {QStringLiteral("FILENAME"), QStringLiteral("Filename"), 200},
        {QStringLiteral("LINECOUNT"), QStringLiteral("Lines"), 64},
        {QStringLiteral("FOLDER"), QStringLiteral("Export folder (on server)"), 200},
    };
    return columns;
}

QList<TCExportedFiles::TColumn> TCExportedFiles::KindColumns(TExportKind kind)
{
    switch (kind) {
    case TExportKind::GRN:
        return {{QStringLiteral("DeliveryID"), QStringLiteral("Delivery ID"), 64},
                {QStringLiteral("PONO"), QStringLiteral("PO Number"), 120},
                {QStringLiteral("AcceptDate"), QStringLiteral("Accept Date"), 135}};
    case TExportKind::PickNotes:
        return {{QStringLiteral("OrderNo"), QStringLiteral("Order No"), 120},
                {QStringLiteral("DespatchDate"), QStringLiteral("Despatch Date"), 135}};
    case TExportKind::Shipment:
        return {{QStringLiteral("ShipmentDesc"), QStringLiteral("Shipment No"), 120},
                {QStringLiteral("ShippedDate"), QStringLiteral("Shipped Date"), 135}};
    case TExportKind::All:
        // The unfiltered list has no columns beyond the fixed ones.
        break;
    }
    return {};
}

TExportStatement TCExportedFiles::BuildExportSQL(TExportKind kind, const QDate &start, const QDate &end,
                                                 const QStringList &sortColumns)
{
    static const QString fixed =
        QStringLiteral("e.EXPORTID, e.CREATEDATE, e.FILETYPEDESC, e.FILENAME, e.LINECOUNT, e.FOLDER");
    // Whole days, half-open: the end date counts up to its last moment.
    static const QString period =
        QStringLiteral(" where e.CREATEDATE >= :STARTDATE::timestamp and e.CREATEDATE < :ENDDATE::timestamp");
    TExportStatement s;
    // Both bounds are midnights: 3 to 5 March binds 3 March 00:00 and 6 March 00:00, so a file of
    // 5 March 23:59 is found and one of 6 March 00:00 is not.
    s.Params = {{QStringLiteral("STARTDATE"), QDateTime(start, QTime(0, 0))},
                {QStringLiteral("ENDDATE"), QDateTime(end.addDays(1), QTime(0, 0))}};
    switch (kind) {
    case TExportKind::All:
        s.SQL = QStringLiteral("select e.* from EXPORTHEADERS e") + period;
        break;
    case TExportKind::GRN:
        // The left joins keep an export that no delivery points to, with empty delivery fields;
        // one that two deliveries point to gives two rows.
        s.SQL = QStringLiteral("select ") + fixed +
                QStringLiteral(", d.DELIVERYID as DeliveryID, p.PONO, d.ACCEPTDATE as AcceptDate from EXPORTHEADERS e "
                               "left join DELIVERYHEADER d on d.EXPORTID = e.EXPORTID "
                               "left join POHEADER p on p.POID = d.POID") +
                period + QStringLiteral(" and e.FILETYPEDESC like :KIND");
        // The pattern accepts any type text that ends in GRN, while pick notes and shipments
        // compare the whole text.
        s.Params.append({QStringLiteral("KIND"), QStringLiteral("%GRN")});
        break;
    case TExportKind::PickNotes:
        s.SQL = QStringLiteral("select ") + fixed +
                QStringLiteral(", o.ORDERNO as OrderNo, o.DESPATCHDATE as DespatchDate from EXPORTHEADERS e "
                               "left join ORDERHEADER o on o.EXPORTID = e.EXPORTID") +
                period + QStringLiteral(" and e.FILETYPEDESC = :KIND");
        s.Params.append({QStringLiteral("KIND"), QStringLiteral("PickNote")});
        break;
    case TExportKind::Shipment:
        s.SQL = QStringLiteral("select ") + fixed +
                QStringLiteral(", sh.SHIPMENTDESC as ShipmentDesc, sh.SHIPPEDDATE as ShippedDate from EXPORTHEADERS e "
                               "left join SHIPMENTS sh on sh.EXPORTID = e.EXPORTID") +
                period + QStringLiteral(" and e.FILETYPEDESC = :KIND");
        s.Params.append({QStringLiteral("KIND"), QStringLiteral("Shipment")});
        break;
    }

    // A sort reaches the statement only as one of the listed fields' own names.
    QStringList listed;
    for (const TColumn &column : FixedColumns() + KindColumns(kind))
        listed.append(column.Field);
    s.SQL += ListedOrderBy(sortColumns, listed);
    return s;
}

QString ListedOrderBy(const QStringList &sortColumns, const QStringList &fields)
{
    QStringList order;
    for (const QString &entry : sortColumns) {
        QString name = entry.trimmed();
        bool descending = false;
        // The leading space is one of the five characters cut off, so a field that merely ends in
        // DESC, such as FILETYPEDESC, isn't taken for a descending sort.
        if (name.endsWith(QLatin1String(" DESC"), Qt::CaseInsensitive)) {
            descending = true;
            name = name.left(name.size() - 5).trimmed();
        }
        // "filename desc" becomes FILENAME DESC; an unknown name, or one followed by ASC, matches
        // nothing and is dropped.
        for (const QString &field : fields)
            if (field.compare(name, Qt::CaseInsensitive) == 0) {
                order.append(field + (descending ? QStringLiteral(" DESC") : QString()));
                break;
            }
    }
    return OrderByClause(order.join(u','));
}
