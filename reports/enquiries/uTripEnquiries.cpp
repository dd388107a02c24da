/*
 * Builds the select behind the trip grid and holds the fixed lists that go with it: the periods,
 * the grid columns and the location fields. TripsSQL turns a selection into SQL text plus bound
 * values, then hands the field names of Columns() to ListedOrderBy together with the requested
 * sort, so the grid and the ordering work from one list. The lists are function-local statics,
 * built on first use and returned by reference, and no call changes them.
 */
#include "reports/enquiries/uTripEnquiries.h"

#include <QDateTime>
#include <QTime>

const QList<TEnquiryDateRange> &TCTripEnquiries::DateSelections()
{
    // The number is the count of days before today, with today itself included: "Last 7 days" is 6
    // and "Today only" is 0.
    static const QList<TEnquiryDateRange> ranges = {
        {QStringLiteral("[all]"), -1},       {QStringLiteral("Today only"), 0},    {QStringLiteral("Last 2 days"), 1},
        {QStringLiteral("Last 3 days"), 2},  {QStringLiteral("Last 7 days"), 6},   {QStringLiteral("Last 14 days"), 13},
        {QStringLiteral("Last 31 days"), 30},
    };
    return ranges;
}

const QList<TCTripEnquiries::TColumn> &TCTripEnquiries::Columns()
{
    // Each field must match an output name of the select in TripsSQL, such as the alias TRANBINNO.
    static const QList<TColumn> columns = {
        {QStringLiteral("TRANDATE"), QStringLiteral("Date"), 120},
        {QStringLiteral("TRANBINNO"), QStringLiteral("Tran bin"), 80},
        {QStringLiteral("TRANSACTIONTYPEDESC"), QStringLiteral("Tran type"), 110},
        {QStringLiteral("USERNAME"), QStringLiteral("User"), 120},
        {QStringLiteral("BUILDINGDESC"), QStringLiteral("Building"), 100},
        {QStringLiteral("AREADESC"), QStringLiteral("Area"), 100},
        {QStringLiteral("BINNO"), QStringLiteral("Bin"), 80},
        {QStringLiteral("PALLETNO"), QStringLiteral("Pallet"), 80},
        {QStringLiteral("HUNO"), QStringLiteral("HU"), 90},
        {QStringLiteral("HUQTY"), QStringLiteral("HU Qty"), 60},
        {QStringLiteral("UNITQTY"), QStringLiteral("Unit Qty"), 60},
        {QStringLiteral("TRIPDURATIONDISPLAY"), QStringLiteral("Duration"), 80},
    };
    return columns;
}

bool TCTripEnquiries::IsLocationColumn(const QString &field)
{
    static const QStringList location = {QStringLiteral("BUILDINGDESC"), QStringLiteral("AREADESC"),
                                         QStringLiteral("BINNO"), QStringLiteral("PALLETNO"), QStringLiteral("HUNO")};
    return location.contains(field);
}

TExportStatement TCTripEnquiries::TripsSQL(const TSelection &selection, const QStringList &sortColumns)
{
    TExportStatement s;
    // BINS is joined twice: tb gives the transaction bin, b the location bin. The left joins keep
    // a trip whose bin, area or user has no row. In PostgreSQL a null in || makes the whole text
    // null, hence the coalesce; trim then drops the space left over when one of the two names is
    // missing.
    s.SQL = QStringLiteral(
        "select tr.TRANID, tr.TRANDATE, tb.BINNO as TRANBINNO, tt.TRANSACTIONTYPEDESC, "
        "trim(coalesce(su.USERNAME, '') || ' ' || coalesce(su.USERSURNAME, '')) as USERNAME, bu.BUILDINGDESC, "
        "ar.AREADESC, b.BINNO, tr.PALLETNO, tr.HUNO, tr.HUQTY, tr.UNITQTY, tr.TRIPDURATIONDISPLAY "
        "from TRIP tr left join BINS tb on tb.BINID = tr.TRANBINID "
        "left join TRANSACTIONTYPES tt on tt.TRANSACTIONTYPEID = tr.TRANTYPEID "
        "left join BUILDINGS bu on bu.BUILDINGID = tr.BUILDINGID left join AREAS ar on ar.AREAID = tr.AREAID "
        "left join BINS b on b.BINID = tr.BINID left join SYSUSERS su on su.UID = tr.TRANUID");
    QStringList where;
    if (!selection.BinNo.trimmed().isEmpty()) {
        where.append(QStringLiteral("b.BINNO = :BINNO"));
        s.Params.append({QStringLiteral("BINNO"), selection.BinNo.trimmed()});
    }
    if (selection.Start.isValid() && selection.End.isValid()) {
        where.append(QStringLiteral("tr.TRANDATE >= :STARTDATE and tr.TRANDATE < :ENDDATE"));
        s.Params.append({QStringLiteral("STARTDATE"), QDateTime(selection.Start, QTime(0, 0))});
        // The end is the midnight after the last day and is compared with <, so 3 to 5 March reads
        // from 3 March 00:00 up to, but not including, 6 March 00:00.
        s.Params.append({QStringLiteral("ENDDATE"), QDateTime(selection.End.addDays(1), QTime(0, 0))});
    }
    // The brackets keep an "or" inside the condition from undoing the bin and date filters it is
    // joined to.
    if (!selection.CustomCondition.trimmed().isEmpty())
        where.append(u'(' + selection.CustomCondition + u')');
    if (!where.isEmpty())
        s.SQL += QStringLiteral(" where ") + where.join(QStringLiteral(" and "));
    QStringList fields;
    for (const TColumn &column : Columns())
        fields.append(column.Field);
    s.SQL += ListedOrderBy(sortColumns, fields);
    return s;
}
