/*
 * Lists stock adjustments with their reason, item, place, delivery, order and route, narrowed by
 * the screen's criteria. Build turns a filter into the fixed select text, its conditions and the
 * matching parameters; Run first fills in the session's clients and then opens the query on the
 * outcome. A value Build refuses raises before the query is touched. The names in Columns have to
 * match the select text, and the conditions rely on its table aliases.
 */
#include "inventory/enquiry/uStockAdjustmentEnquiry.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "inventory/enquiry/uEnquiryConditions.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QDateTime>
#include <QTime>

namespace {

// Outer joins keep an adjustment that has no delivery, order, route or other matching row, with
// nulls in those fields. DELIVERYHEADER is joined just to reach PONO in POHEADER. EXPORTED is 1
// when EXPORTID holds a value other than 0; null and 0 both give 0.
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

} // namespace

TCStockAdjustmentEnquiry::TCStockAdjustmentEnquiry(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

// The names repeat the result names of the select list, EXPORTED and CANEXPIRE included, so a
// field renamed there has to be renamed here too.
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
    TEnquiryConditions c;
    // The delivery comes as text: blanks around it are ignored and an empty one adds no condition.
    // " 410 " becomes 410, while "41a" or a number too large for an int stops here with the
    // message.
    if (const QString del = filter.DeliveryID.trimmed(); !del.isEmpty()) {
        bool ok = false;
        const int id = del.toInt(&ok);
        if (!ok)
            throw Exception(QStringLiteral("Invalid delivery ID - must be numeric"));
        c.Add(QStringLiteral("sa.DELIVERYID = :DELIVERYID::int"), QStringLiteral("DELIVERYID"), id);
    }
    c.Add(QStringLiteral("sa.TRANDATE >= :STARTDATE::timestamp"), QStringLiteral("STARTDATE"),
          QDateTime(filter.StartDate, QTime(0, 0)));
    // One day is added so that the end date itself is covered: an end of 31 May gives an upper
    // bound of 1 June 00:00, which is itself left out.
    c.Add(QStringLiteral("sa.TRANDATE < :ENDDATE::timestamp"), QStringLiteral("ENDDATE"),
          QDateTime(filter.EndDate.addDays(1), QTime(0, 0)));
    c.Key(QStringLiteral("sa.REASONID"), QStringLiteral("REASONID"), filter.ReasonID);
    c.Key(QStringLiteral("sa.SUBREASONID"), QStringLiteral("SUBREASONID"), filter.SubReasonID);
    // "is distinct from" treats null as an ordinary value, so an adjustment without a reason stays
    // in the list; a plain not-equal would drop it.
    if (filter.ExcludeIntake)
        c.Add(QStringLiteral("sa.REASONID is distinct from 100"));
    if (filter.ExcludeShipment)
        c.Add(QStringLiteral("sa.REASONID is distinct from 300"));
    AddClientCriteria(c, filter.ClientID, filter.UserClientIDs);
    c.Key(QStringLiteral("i.CUSTOMERID"), QStringLiteral("CUSTOMERID"), filter.CustomerID);
    AddItemAttCriteria(c, filter.ItemAtt, filter.ItemAttValue, TEnquiryMatch::Exact);
    AddProductCriteria(c, filter.StyleNo, filter.Colour, filter.Size, filter.SKU, TEnquiryMatch::Exact);
    c.Key(QStringLiteral("sa.BUILDINGID"), QStringLiteral("BUILDINGID"), filter.BuildingID);
    c.Key(QStringLiteral("sa.AREAID"), QStringLiteral("AREAID"), filter.AreaID);
    c.Text(QStringLiteral("bn.BINNO"), QStringLiteral("BINNO"), filter.BinNo);
    c.Text(QStringLiteral("sa.PALLETNO"), QStringLiteral("PALLETNO"), filter.PalletNo);
    c.Text(QStringLiteral("sa.HUNO"), QStringLiteral("HUNO"), filter.HUNo);
    // PONO, ORDERNO, BINNO and USERNO are tested on joined tables, so those joins must stay even
    // if their fields leave the select list.
    c.Text(QStringLiteral("po.PONO"), QStringLiteral("PONO"), filter.PONo);
    c.Text(QStringLiteral("oh.ORDERNO"), QStringLiteral("ORDERNO"), filter.OrderNo);
    c.Text(QStringLiteral("u.USERNO"), QStringLiteral("USERNO"), filter.UserNo);

    TAdjustmentStatement statement;
    // TRANID settles the order of adjustments with the same date and time.
    statement.SQL = QLatin1String(AdjustmentsSelectFrom) + c.Where()
                    + QStringLiteral(" order by sa.TRANDATE, sa.TRANID");
    statement.Params = c.Params();
    return statement;
}

void TCStockAdjustmentEnquiry::Run(const TAdjustmentFilter &filter)
{
    TAdjustmentFilter bounded = filter;
    // The session's list overwrites the one in the copy, and the caller's filter stays as it was.
    // An empty part between or after commas is skipped.
    bounded.UserClientIDs = FCore.User().FClientIDs.split(u',', Qt::SkipEmptyParts);
    const TAdjustmentStatement statement = Build(bounded);
    RunSQL(FQuery, statement.SQL, statement.Params);
}
