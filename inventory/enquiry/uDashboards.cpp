/*
 * Supplies the dashboards with their rows and with the arithmetic and number formats for their
 * figures. Each TCDashboards method runs one select on the shared query and leaves it open, so a
 * second call replaces the rows of the first. The percentage and required-quantity columns are
 * selected as typed nulls, and the functions in the dashboards namespace compute such figures from
 * the raw columns. Title sorts pass through OrderBy, which accepts only the field names listed for
 * that board.
 */
#include "inventory/enquiry/uDashboards.h"

#include "core/db/uDatabasePG.h"
#include "core/grid/uGridTools.h"
#include "platform/db/pgquery.h"

#include <cmath>

namespace dashboards {

// Halves go to the even neighbour: 12.5 gives 12 and 37.5 gives 38. This relies on the thread's
// floating-point rounding mode being left at its default.
qint64 RoundHalfEven(double value)
{
    return qint64(std::nearbyint(value)); // the default rounding mode is to nearest, ties to even
}

// The division is done in double, so the fraction survives until rounding: 1 of 8 is 12.5 and
// gives 12. The result is not capped; 15 of 10 gives 150.
std::optional<qint64> Percent(qint64 part, qint64 total)
{
    if (total <= 0)
        return std::nullopt;
    return RoundHalfEven(double(part) * 100.0 / double(total));
}

// With maximum 100, stock 20, 10 on the way and re-order point 40, 30 is below 40 and the result
// is 70. At exactly 40 nothing is required.
qint64 RequiredQty(qint64 maxQty, qint64 sohQty, qint64 wipQty, qint64 reorderQty)
{
    return sohQty + wipQty < reorderQty ? maxQty - sohQty - wipQty : 0;
}

// Stock 5 of maximum 20 gives 25. With maximum 0 Percent returns nothing, which becomes 0 here.
qint64 CapacityFill(qint64 sohQty, qint64 maxQty)
{
    if (sohQty < 1)
        return 0;
    return Percent(sohQty, maxQty).value_or(0);
}

std::optional<qint64> BufferStatus(qint64 soh, qint64 demandQty)
{
    return Percent(soh, demandQty);
}

QString FormatCount(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    return FormatThousands(value.toLongLong());
}

QString FormatNonZero(const QVariant &value)
{
    if (!value.isValid() || value.isNull() || value.toLongLong() == 0)
        return QString();
    return FormatThousands(value.toLongLong());
}

} // namespace dashboards

namespace {

// Expects PRODUCTMASTER under the alias p in the query that embeds it. The coalesce calls keep a
// null part from making the whole text null; a row with no product gets a single space.
const QString kStyle = QStringLiteral(
    "trim(coalesce(p.STYLENO, '')) || ' ' || trim(coalesce(p.STYLEDESC, '')) as STYLE");

// "order by" from the grid's title sorts, keeping only the board's own fields.
QString OrderBy(const QStringList &sortColumns, const QStringList &fields)
{
    QStringList parts;
    for (const QString &entry : sortColumns) {
        const QStringList words = entry.split(u' ', Qt::SkipEmptyParts);
        if (words.isEmpty() || !fields.contains(words.first(), Qt::CaseInsensitive))
            continue;
        const bool desc = words.size() > 1 && words.at(1).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
        parts.append(words.first().toUpper() + (desc ? QStringLiteral(" desc") : QString()));
    }
    return parts.isEmpty() ? QString() : QStringLiteral(" order by ") + parts.join(QStringLiteral(", "));
}

// BUFFERSTATUS is left out because the query returns it as null in every row, so sorting on it
// would have no effect.
const QStringList &DecantingFields()
{
    static const QStringList fields{"DECANTCHECK", "CUSTOMERDESC", "DEPARTMENTDESC", "STYLE", "ITEMQTY",
                                    "DEMANDQTY", "SOH", "WIP", "REQUIREDQTY", "DECANTQTY", "RESULT"};
    return fields;
}

} // namespace

TCDashboards::TCDashboards(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

// CAPACITYFILL and REQUIREDQTY are missing for the same reason: they are null in every row of this
// board's query.
const QStringList &TCDashboards::ReplenishmentFields()
{
    static const QStringList fields{"BINNO",        "STYLE",        "RPLMAXQTY",   "RPLROQTY",
                                    "RPLSOHQTY",    "RPLWIPQTY",    "RPLROUTEDQTY", "RPLSHORTQTY",
                                    "RPLAVAILQTY",  "RPLAVAILALLQTY", "RPLERRORMESSAGE"};
    return fields;
}

void TCDashboards::Replenishment(bool onlyShort, bool onlyErrors, const QStringList &sortColumns)
{
    // The inner select gives the computed STYLE its name, so the order by outside can treat it
    // like a plain column. The left joins keep bins that have no item or product.
    QString sql = QStringLiteral(
                      "select * from (select x.BINID, x.BINNO, ")
                  + kStyle
                  + QStringLiteral(", x.RPLMAXQTY, x.RPLROQTY, x.RPLSOHQTY, x.RPLWIPQTY, x.RPLROUTEDQTY, "
                                   "x.RPLSHORTQTY, x.RPLAVAILQTY, x.RPLAVAILALLQTY, x.RPLERRORMESSAGE, "
                                   "null::integer as CAPACITYFILL, null::integer as REQUIREDQTY "
                                   "from BINS x left join ITEMS i on i.ITEMID = x.RPLITEMID "
                                   "left join PRODUCTMASTER p on p.PRODUCTID = i.PRODUCTID "
                                   "where x.RPLENABLED = 1");
    // Both filters may apply together, and a bin must then meet both. A null short quantity does
    // not pass the first.
    if (onlyShort)
        sql += QStringLiteral(" and x.RPLSHORTQTY > 0");
    if (onlyErrors)
        sql += QStringLiteral(" and x.RPLERRORMESSAGE is not null");
    sql += QStringLiteral(") q") + OrderBy(sortColumns, ReplenishmentFields());
    RunSQL(FQuery, sql);
}

void TCDashboards::Decanting(const QStringList &sortColumns)
{
    RunSQL(FQuery, QStringLiteral("select * from (select d.DECANTINGID, d.DECANTCHECK, cu.CUSTOMERDESC, "
                                  "dp.DEPARTMENTDESC, ")
                       + kStyle
                       + QStringLiteral(", d.ITEMQTY, null::integer as BUFFERSTATUS, d.DEMANDQTY, d.SOH, d.WIP, "
                                        "d.REQUIREDQTY, d.DECANTQTY, d.RESULT "
                                        "from DECANTINGRESULTS d left join ITEMS i on i.ITEMID = d.ITEMID "
                                        "left join PRODUCTMASTER p on p.PRODUCTID = i.PRODUCTID "
                                        "left join DEPARTMENTS dp on dp.DEPARTMENTNO = p.DEPARTMENTNO "
                                        "left join CUSTOMERS cu on cu.CUSTOMERID = i.CUSTOMERID) q")
                       + OrderBy(sortColumns, DecantingFields()));
}

// A bin with stock 5, 10 on the way and re-order point 10 counts as below on stock alone, but as
// above once the stock on its way is included. Stock equal to the point counts as below. The
// lateral count has no group by, so it yields one row even for a building without enabled bins,
// which is then listed with zeros.
void TCDashboards::ReplenishmentSummary()
{
    // Null stock counts as none; a bin without a re-order point compares to nothing and
    // so counts neither above nor below it.
    RunSQL(FQuery,
           QStringLiteral(
               "select b.BUILDINGID, b.BUILDINGNO || ' - ' || coalesce(b.BUILDINGDESC, '') as BUILDING, "
               "c.TOTALBINS, c.ABOVERO, null::integer as ABOVEROPCT, c.BELOWRO, null::integer as BELOWROPCT, "
               "c.ABOVEROWIP, null::integer as ABOVEROWIPPCT, c.BELOWROWIP, null::integer as BELOWROWIPPCT, "
               "c.EMPTYBINS "
               "from BUILDINGS b cross join lateral ("
               "select count(*) as TOTALBINS, "
               "count(*) filter (where coalesce(x.RPLSOHQTY, 0) > x.RPLROQTY) as ABOVERO, "
               "count(*) filter (where coalesce(x.RPLSOHQTY, 0) <= x.RPLROQTY) as BELOWRO, "
               "count(*) filter (where coalesce(x.RPLSOHQTY, 0) + coalesce(x.RPLWIPQTY, 0) > x.RPLROQTY) "
               "as ABOVEROWIP, "
               "count(*) filter (where coalesce(x.RPLSOHQTY, 0) + coalesce(x.RPLWIPQTY, 0) <= x.RPLROQTY) "
               "as BELOWROWIP, "
               "count(*) filter (where coalesce(x.RPLSOHQTY, 0) = 0) as EMPTYBINS "
               "from BINS x join AREAS a on a.AREAID = x.AREAID "
               "where a.BUILDINGID = b.BUILDINGID and x.RPLENABLED = 1) c"));
}

void TCDashboards::Allocation()
{
    RunSQL(FQuery, QStringLiteral("select ORDERID, ORDERNO, NOTE1 from ORDERHEADER where EXPORTID_PP = 1 "
                                  "order by ORDERNO"));
}
