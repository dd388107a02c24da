/*
 * Turns the filter of the stock adjustment enquiry into one select statement and runs it. Build()
 * goes through the filter field by field; each filled field adds a condition to the where clause
 * and a bound value to the parameters, while a blank one adds nothing. Run() first puts the
 * current user's client list into a copy of the filter, then hands the finished statement to the
 * query. Bad numeric input raises an exception in Build(), before anything reaches the database.
 */
#include "inventory/uStockAdjustmentEnquiry.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QDateTime>
#include <QTime>

namespace {

// The left joins keep an adjustment that has no order, delivery, route or supervisor; those
// columns are then null. The client is reached through item and customer, and Build() always adds
// a condition on it, so an adjustment that leads to no customer is not listed. EXPORTED is 1 for
// an EXPORTID other than null or 0. The aliases used here are relied on by Build() and the column
// names by Columns().
const char *const AdjustmentsSelectFrom =
    "select sa.TRANID, sa.TRANDATE, r.REASONDESC, sa.UNITQTY, concat_ws(' ', u.USERNAME, u.USERSURNAME) as TRANUSER,"
    " cl.CLIENTDESC, cu.CUSTOMERDESC, i.ITEMATT1, i.ITEMATT2, i.ITEMATT3, i.ITEMATTVALUE1, i.ITEMATTVALUE2,"
    " i.ITEMATTVALUE3, pm.DEPARTMENTNO, pm.STYLENO, pm.STYLEDESC, pm.COLOURDESC, pm.SIZEDESC, pm.SKUNO,"
    " sa.DELIVERYID, po.PONO, oh.ORDERNO, b.BUILDINGNO, a.AREANO, bn.BINNO, sa.PALLETNO, sa.HUNO, sa.NOTE1,"
    " sa.NOTE2, sa.NOTE3, sa.ADJNOTE1, sa.ADJNOTE2, sa.ADJNOTE3, ra.ROUTENO, rt.ROUTETYPEDESC, ra.ROUTEDESC,"
    " concat_ws(' ', su.USERNAME, su.USERSURNAME) as SUPERVISOR,"
    " case when coalesce(sa.EXPORTID, 0) <> 0 then 1 else 0 end as EXPORTED, pm.CANEXPIRE"
    " from STOCKADJUSTMENTS sa"
    " left join REASONS r on r.REASONID = sa.REASONID"
    " left join SYSUSERS u on u.UID = sa.TRANUID"
    " left join ITEMS i on i.ITEMID = sa.ITEMID"
    " left join PRODUCTMASTER pm on pm.PRODUCTID = i.PRODUCTID"
    " left join CUSTOMERS cu on cu.CUSTOMERID = i.CUSTOMERID"
    " left join CLIENTS cl on cl.CLIENTID = cu.CLIENTID"
    " left join DELIVERYHEADER dh on dh.DELIVERYID = sa.DELIVERYID"
    " left join POHEADER po on po.POID = dh.POID"
    " left join ORDERHEADER oh on oh.ORDERID = sa.ORDERID"
    " left join BUILDINGS b on b.BUILDINGID = sa.BUILDINGID"
    " left join AREAS a on a.AREAID = sa.AREAID"
    " left join BINS bn on bn.BINID = sa.BINID"
    " left join HUROUTEARCHIVE ra on ra.ROUTEID = sa.ROUTEID"
    " left join ROUTETYPES rt on rt.ROUTETYPEID = ra.ROUTETYPEID"
    " left join SYSUSERS su on su.UID = sa.SUID";

// Collects the conditions and their values side by side. Values travel as parameters and never
// become part of the SQL text.
class TAdjustmentConditions
{
public:
    // An empty param means a condition without a value, as the two reason exclusions use it, so
    // FWhere can be longer than FParams.
    void Add(const QString &condition, const QString &param, const QVariant &value)
    {
        FWhere.append(condition);
        if (!param.isEmpty())
            FParams.append({param, value});
    }
    // Matches the whole text exactly, after trimming. " S12 " for the style gives pm.STYLENO =
    // :STYLENO with the value "S12"; blanks alone give no condition.
    void AddText(const QString &column, const QString &param, const QString &text)
    {
        if (const QString v = text.trimmed(); !v.isEmpty())
            Add(column + QStringLiteral(" = :") + param, param, v);
    }
    // For IDs held as text. An empty key means no restriction; others must be whole numbers, since
    // toInt() gives 0 for other text.
    void AddKey(const QString &column, const QString &param, const QString &key)
    {
        if (!key.isEmpty())
            Add(column + QStringLiteral(" = :") + param + QStringLiteral("::int"), param, key.toInt());
    }
    QStringList FWhere;
    QList<std::pair<QString, QVariant>> FParams;
};

} // namespace

// Only references are kept, so the core and the query must outlive this object.
TCStockAdjustmentEnquiry::TCStockAdjustmentEnquiry(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

// Pairs of field and title. The field must be a column or alias of the select above, so change the
// two together. The list is built on the first call and the reference stays valid afterwards.
const QList<std::pair<QString, QString>> &TCStockAdjustmentEnquiry::Columns()
{
    static const QList<std::pair<QString, QString>> columns = {
        {"TRANID", "ID"}, {"TRANDATE", "Date"}, {"REASONDESC", "Reason"}, {"UNITQTY", "Qty"}, {"TRANUSER", "User"},
        {"CLIENTDESC", "Client"}, {"CUSTOMERDESC", "Customer"}, {"ITEMATT1", "ItemAtt1"}, {"ITEMATT2", "ItemAtt2"},
        {"ITEMATT3", "ItemAtt3"}, {"ITEMATTVALUE1", "ItemAttValue1"}, {"ITEMATTVALUE2", "ItemAttValue2"},
        {"ITEMATTVALUE3", "ItemAttValue3"}, {"DEPARTMENTNO", "Dep"}, {"STYLENO", "Style"},
        {"STYLEDESC", "Style description"}, {"COLOURDESC", "Colour"}, {"SIZEDESC", "Size"}, {"SKUNO", "SKU"},
        {"DELIVERYID", "Del"}, {"PONO", "PO"}, {"ORDERNO", "Order"}, {"BUILDINGNO", "Building"}, {"AREANO", "Area"},
        {"BINNO", "Bin"}, {"PALLETNO", "Pallet"}, {"HUNO", "HU"}, {"NOTE1", "Note 1"}, {"NOTE2", "Note 2"},
        {"NOTE3", "Note 3"}, {"ADJNOTE1", "AdjNote1"}, {"ADJNOTE2", "AdjNote2"}, {"ADJNOTE3", "AdjNote3"},
        {"ROUTENO", "Route"}, {"ROUTETYPEDESC", "RouteType"}, {"ROUTEDESC", "Route desc"},
        {"SUPERVISOR", "Supervisor"}, {"EXPORTED", "Exported"}, {"CANEXPIRE", "Expires"},
    };
    return columns;
}

TAdjustmentStatement TCStockAdjustmentEnquiry::Build(const TAdjustmentFilter &filter)
{
    TAdjustmentConditions c;
    if (const QString del = filter.DeliveryID.trimmed(); !del.isEmpty()) {
        bool ok = false;
        // toInt() also fails on a number too large for an int, so 99999999999 gets the same
        // message as letters do.
        const int id = del.toInt(&ok);
        if (!ok)
            throw Exception(QStringLiteral("Invalid delivery ID - must be numeric"));
        c.Add(QStringLiteral("sa.DELIVERYID = :DELIVERYID::int"), QStringLiteral("DELIVERYID"), id);
    }
    // Whole days, with the end date included: 1 to 3 March becomes from 1 March 00:00 up to but
    // not including 4 March 00:00, so an entry late on 3 March is found. These two conditions are
    // always added, so the where clause is never empty.
    c.Add(QStringLiteral("sa.TRANDATE >= :STARTDATE::timestamp"), QStringLiteral("STARTDATE"),
          QDateTime(filter.StartDate, QTime(0, 0)));
    c.Add(QStringLiteral("sa.TRANDATE < :ENDDATE::timestamp"), QStringLiteral("ENDDATE"),
          QDateTime(filter.EndDate.addDays(1), QTime(0, 0)));
    c.AddKey(QStringLiteral("sa.REASONID"), QStringLiteral("REASONID"), filter.ReasonID);
    c.AddKey(QStringLiteral("sa.SUBREASONID"), QStringLiteral("SUBREASONID"), filter.SubReasonID);
    // "is distinct from" keeps adjustments with no reason, which a plain <> would drop because
    // comparing with null is not true.
    if (filter.ExcludeIntake)
        c.Add(QStringLiteral("sa.REASONID is distinct from 100"), QString(), {});
    if (filter.ExcludeShipment)
        c.Add(QStringLiteral("sa.REASONID is distinct from 300"), QString(), {});
    if (!filter.ClientID.isEmpty())
        c.AddKey(QStringLiteral("cu.CLIENTID"), QStringLiteral("CLIENTID"), filter.ClientID);
    else {
        // With no client chosen, the list sets the limit. "3", " 7" and "x" become {3,7}: each
        // entry is converted to a number and back, so the array text holds only integers. An empty
        // list gives {}, which matches no client and therefore returns no rows.
        QStringList ids;
        for (const QString &id : filter.UserClientIDs) {
            bool ok = false;
            const int n = id.trimmed().toInt(&ok);
            if (ok)
                ids.append(QString::number(n));
        }
        c.Add(QStringLiteral("cu.CLIENTID = any(:CLIENTIDS::int[])"), QStringLiteral("CLIENTIDS"),
              u'{' + ids.join(u',') + u'}');
    }
    c.AddKey(QStringLiteral("i.CUSTOMERID"), QStringLiteral("CUSTOMERID"), filter.CustomerID);
    // The filter's arrays count from 0 and the columns from 1, hence n + 1 in both the column and
    // the parameter name.
    for (int n = 0; n < 3; ++n)
        c.AddText(QStringLiteral("i.ITEMATT%1").arg(n + 1), QStringLiteral("ITEMATT%1").arg(n + 1),
                  filter.ItemAtt[size_t(n)]);
    for (int n = 0; n < 3; ++n)
        if (const QString v = filter.ItemAttValue[size_t(n)].trimmed(); !v.isEmpty()) {
            bool ok = false;
            const double value = v.toDouble(&ok);
            if (!ok)
                throw Exception(QStringLiteral("Invalid ItemAttValue%1 - must be numeric").arg(n + 1));
            // arg() replaces both %1 marks, so the column and its parameter get the same number.
            c.Add(QStringLiteral("i.ITEMATTVALUE%1 = :ITEMATTVALUE%1::double precision").arg(n + 1),
                  QStringLiteral("ITEMATTVALUE%1").arg(n + 1), value);
        }
    c.AddText(QStringLiteral("pm.STYLENO"), QStringLiteral("STYLENO"), filter.StyleNo);
    c.AddText(QStringLiteral("pm.COLOURDESC"), QStringLiteral("COLOURDESC"), filter.Colour);
    c.AddText(QStringLiteral("pm.SIZEDESC"), QStringLiteral("SIZEDESC"), filter.Size);
    c.AddText(QStringLiteral("pm.SKUNO"), QStringLiteral("SKUNO"), filter.SKU);
    // Building and area are compared by ID, but the bin below by its number, which comes from the
    // joined BINS row.
    c.AddKey(QStringLiteral("sa.BUILDINGID"), QStringLiteral("BUILDINGID"), filter.BuildingID);
    c.AddKey(QStringLiteral("sa.AREAID"), QStringLiteral("AREAID"), filter.AreaID);
    c.AddText(QStringLiteral("bn.BINNO"), QStringLiteral("BINNO"), filter.BinNo);
    c.AddText(QStringLiteral("sa.PALLETNO"), QStringLiteral("PALLETNO"), filter.PalletNo);
    c.AddText(QStringLiteral("sa.HUNO"), QStringLiteral("HUNO"), filter.HUNo);
    c.AddText(QStringLiteral("po.PONO"), QStringLiteral("PONO"), filter.PONo);
    c.AddText(QStringLiteral("oh.ORDERNO"), QStringLiteral("ORDERNO"), filter.OrderNo);
    // Alias u is the user who made the adjustment; the supervisor is su and is not searched.
    c.AddText(QStringLiteral("u.USERNO"), QStringLiteral("USERNO"), filter.UserNo);

    TAdjustmentStatement statement;
    // TRANID settles the order of adjustments with the same date and time, so repeated searches
    // list them alike.
    statement.SQL = QLatin1String(AdjustmentsSelectFrom) + QStringLiteral(" where ") + c.FWhere.join(QStringLiteral(" and "))
                    + QStringLiteral(" order by sa.TRANDATE, sa.TRANID");
    statement.Params = c.FParams;
    return statement;
}

// The caller's UserClientIDs are replaced with those of the current user, on a copy because the
// filter is const. Empty parts are skipped, so "3,,7" gives 3 and 7. If Build() throws, the query
// has not been touched.
void TCStockAdjustmentEnquiry::Run(const TAdjustmentFilter &filter)
{
    TAdjustmentFilter bounded = filter;
    bounded.UserClientIDs = FCore.User().FClientIDs.split(u',', Qt::SkipEmptyParts);
    const TAdjustmentStatement statement = Build(bounded);
    RunSQL(FQuery, statement.SQL, statement.Params);
}
