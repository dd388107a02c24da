/*
 * Builds and runs the two despatch enquiries, each a fixed select text plus a where clause and
 * parameters gathered in a TEnquiryConditions. The static Build methods take all their input from
 * the filter, and the Run methods hand the finished statement to RunSQL on the one query both
 * enquiries share. RunDespatched first puts the session user's clients into the filter. The column
 * lists name fields that the select texts return, so the two have to change together.
 */
#include "despatch/uDespatchEnquiries.h"

#include "core/business/uCore.h"
#include "inventory/enquiry/uEnquiryConditions.h"
#include "platform/db/pgquery.h"

#include <QDateTime>
#include <QTime>

namespace {

// The inner joins drop a despatch row whose item or customer is missing, while the left joins keep
// rows with no product, order, bin or user. concat_ws skips nulls, so a user without a surname
// still shows a name. The two null::varchar fields give WAREHOUSESHIPMENTNO and INVOICENO a place
// in the result without a value. BuildDespatched writes its conditions with these aliases, so
// renaming one here breaks them.
const char *const DespatchedSelectFrom =
    "select sd.TRANID, oh.ORDERNO, sd.TRANDATE, sd.UNITQTY, concat_ws(' ', u.USERNAME, u.USERSURNAME) as TRANUSERNAME,"
    " cl.CLIENTDESC, cu.CUSTOMERDESC, i.ITEMATT1, i.ITEMATT2, i.ITEMATTVALUE1, i.ITEMATTVALUE2, i.ITEMATTVALUE3,"
    " pm.DEPARTMENTNO, pm.STYLENO, pm.STYLEDESC, pm.COLOURDESC, pm.SIZEDESC, pm.SKUNO, b.BUILDINGNO, a.AREANO,"
    " bn.BINNO, sd.HUNO, sl.SERVICELEVELCODE, co.COURIERNAME,"
    " null::varchar as WAREHOUSESHIPMENTNO, null::varchar as INVOICENO"
    " from STOCKDESPATCHED sd"
    " join ITEMS i on i.ITEMID = sd.ITEMID"
    " join CUSTOMERS cu on cu.CUSTOMERID = i.CUSTOMERID"
    " left join CLIENTS cl on cl.CLIENTID = cu.CLIENTID"
    " left join PRODUCTMASTER pm on pm.PRODUCTID = i.PRODUCTID"
    " left join ORDERHEADER oh on oh.ORDERID = sd.ORDERID"
    " left join COURIERS co on co.COURIERID = oh.COURIERID"
    " left join SERVICELEVELS sl on sl.SERVICELEVELID = oh.SERVICELEVELID"
    " left join BUILDINGS b on b.BUILDINGID = sd.BUILDINGID"
    " left join AREAS a on a.AREAID = sd.AREAID"
    " left join BINS bn on bn.BINID = sd.BINID"
    " left join SYSUSERS u on u.UID = sd.TRANUID";

// BUILDINGS, AREAS and BINS are joined twice, with f aliases for the from side and t aliases for
// the to side; SYSUSERS serves both the user of the substitution (u) and the creator of the route
// (ru). With left joins throughout, a substitution whose route is not in HUROUTEARCHIVE still
// appears, with null route fields.
const char *const SubstitutionsSelectFrom =
    "select s.TRANID, s.TRANDATE, s.TRANQTY, concat_ws(' ', u.USERNAME, u.USERSURNAME) as TRANUSERNAME,"
    " fb.BUILDINGNO as FROMBUILDINGNO, fa.AREANO as FROMAREANO, fbn.BINNO as FROMBINNO, s.FROMPALLETNO, s.FROMHUNO,"
    " tb.BUILDINGNO as TOBUILDINGNO, ta.AREANO as TOAREANO, tbn.BINNO as TOBINNO, s.TOPALLETNO, s.TOHUNO,"
    " ra.ROUTENO, rt.ROUTETYPEDESC, concat_ws(' ', ru.USERNAME, ru.USERSURNAME) as ROUTECREATEUSER, ra.ROUTEDESC"
    " from HUSUBST s"
    " left join SYSUSERS u on u.UID = s.TRANUID"
    " left join BUILDINGS fb on fb.BUILDINGID = s.FROMBUILDINGID"
    " left join AREAS fa on fa.AREAID = s.FROMAREAID"
    " left join BINS fbn on fbn.BINID = s.FROMBINID"
    " left join BUILDINGS tb on tb.BUILDINGID = s.TOBUILDINGID"
    " left join AREAS ta on ta.AREAID = s.TOAREAID"
    " left join BINS tbn on tbn.BINID = s.TOBINID"
    " left join HUROUTEARCHIVE ra on ra.ROUTEID = s.ROUTEID"
    " left join ROUTETYPES rt on rt.ROUTETYPEID = ra.ROUTETYPEID"
    " left join SYSUSERS ru on ru.UID = ra.CREATEUID";

// The date window: from the start day to the day after the end day, so the whole end day counts.
void AddDateWindow(TEnquiryConditions &c, const QString &column, const QDate &start, const QDate &end)
{
    c.Add(column + QStringLiteral(" >= :STARTDATE::timestamp"), QStringLiteral("STARTDATE"),
          QDateTime(start, QTime(0, 0)));
    // For an end date of 5 May the bound is 6 May 00:00: a row stamped 5 May 23:59:59 counts, and
    // the strict comparison leaves out one stamped exactly at that midnight.
    c.Add(column + QStringLiteral(" < :ENDDATE::timestamp"), QStringLiteral("ENDDATE"),
          QDateTime(end.addDays(1), QTime(0, 0)));
}

} // namespace

TCDespatchEnquiries::TCDespatchEnquiries(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

// Pairs of field name and caption, in the order of the select list. The list is built on the first
// call and then stays, so the returned reference remains valid.
const QList<std::pair<QString, QString>> &TCDespatchEnquiries::DespatchedColumns()
{
    static const QList<std::pair<QString, QString>> columns = {
        {"TRANID", "ID"}, {"ORDERNO", "Order"}, {"TRANDATE", "Date"}, {"UNITQTY", "Qty"}, {"TRANUSERNAME", "User"},
        {"CLIENTDESC", "Client"}, {"CUSTOMERDESC", "Customer"}, {"ITEMATT1", "ItemAtt1"}, {"ITEMATT2", "ItemAtt2"},
        {"ITEMATTVALUE1", "ItemAttValue1"}, {"ITEMATTVALUE2", "ItemAttValue2"}, {"ITEMATTVALUE3", "ItemAttValue3"},
        {"DEPARTMENTNO", "Dep"}, {"STYLENO", "Style"}, {"STYLEDESC", "Style description"}, {"COLOURDESC", "Colour"},
        {"SIZEDESC", "Size"}, {"SKUNO", "SKU"}, {"BUILDINGNO", "Building"}, {"AREANO", "Area"}, {"BINNO", "Bin"},
        {"HUNO", "HU"}, {"SERVICELEVELCODE", "Service level"}, {"COURIERNAME", "Courier"},
        {"WAREHOUSESHIPMENTNO", "Warehouse Ship. No."}, {"INVOICENO", "Invoice No."},
    };
    return columns;
}

const QList<std::pair<QString, QString>> &TCDespatchEnquiries::SubstitutionColumns()
{
    static const QList<std::pair<QString, QString>> columns = {
        {"TRANID", "ID"}, {"TRANDATE", "Date"}, {"TRANQTY", "Qty"}, {"TRANUSERNAME", "User"},
        {"FROMBUILDINGNO", "F Building"}, {"FROMAREANO", "F Area"}, {"FROMBINNO", "F Bin"},
        {"FROMPALLETNO", "F Pallet"}, {"FROMHUNO", "F HU"}, {"TOBUILDINGNO", "T Building"}, {"TOAREANO", "T Area"},
        {"TOBINNO", "T Bin"}, {"TOPALLETNO", "T Pallet"}, {"TOHUNO", "T HU"}, {"ROUTENO", "Route"},
        {"ROUTETYPEDESC", "Route type"}, {"ROUTECREATEUSER", "Route created"}, {"ROUTEDESC", "Route desc"},
    };
    return columns;
}

TEnquiryStatement TCDespatchEnquiries::BuildDespatched(const TDespatchedStockFilter &f)
{
    TEnquiryConditions c;
    AddDateWindow(c, QStringLiteral("sd.TRANDATE"), f.StartDate, f.EndDate);
    // The user's clients bound the search even when one client is chosen.
    AddClientCriteria(c, QString(), f.UserClientIDs);
    c.Key(QStringLiteral("cu.CLIENTID"), QStringLiteral("CLIENTID"), f.ClientID);
    c.Key(QStringLiteral("i.CUSTOMERID"), QStringLiteral("CUSTOMERID"), f.CustomerID);
    // The attributes are upper-cased in a copy, as the filter is const, before the exact match.
    // The attribute values go through as given.
    std::array<QString, 3> atts = f.ItemAtt;
    for (QString &att : atts)
        att = att.toUpper();
    AddItemAttCriteria(c, atts, f.ItemAttValue, TEnquiryMatch::Exact);
    AddProductCriteria(c, f.StyleNo, f.Colour, f.Size, f.SKU, TEnquiryMatch::Exact);
    c.Key(QStringLiteral("sd.BUILDINGID"), QStringLiteral("BUILDINGID"), f.BuildingID);
    c.Key(QStringLiteral("sd.AREAID"), QStringLiteral("AREAID"), f.AreaID);
    // A condition on a left-joined table such as bn, oh or u also drops the rows with no match
    // there, since comparing with null is never true.
    c.Text(QStringLiteral("bn.BINNO"), QStringLiteral("BINNO"), f.BinNo);
    c.Text(QStringLiteral("sd.HUNO"), QStringLiteral("HUNO"), f.HUNo);
    c.Text(QStringLiteral("oh.ORDERNO"), QStringLiteral("ORDERNO"), f.OrderNo);
    c.Text(QStringLiteral("u.USERNO"), QStringLiteral("USERNO"), f.UserNo);
    c.Key(QStringLiteral("oh.COURIERID"), QStringLiteral("COURIERID"), f.CourierID);
    c.Key(QStringLiteral("oh.SERVICELEVELID"), QStringLiteral("SERVICELEVELID"), f.ServiceLevelID);
    TEnquiryStatement s;
    s.SQL = QLatin1String(DespatchedSelectFrom) + c.Where();
    // The sort enters the SQL as plain text, not as a parameter, so it has to be a valid order by
    // list for this select. Without one the row order is left to the database.
    if (!f.OrderBy.isEmpty())
        s.SQL += QStringLiteral(" order by ") + f.OrderBy;
    s.Params = c.Params();
    return s;
}

TEnquiryStatement TCDespatchEnquiries::BuildSubstitutions(const TSubstitutionFilter &f)
{
    TEnquiryConditions c;
    AddDateWindow(c, QStringLiteral("s.TRANDATE"), f.StartDate, f.EndDate);
    c.Text(QStringLiteral("u.USERNO"), QStringLiteral("USERNO"), f.UserNo);
    c.Key(QStringLiteral("s.FROMBUILDINGID"), QStringLiteral("FROMBUILDINGID"), f.FromBuildingID);
    c.Key(QStringLiteral("s.FROMAREAID"), QStringLiteral("FROMAREAID"), f.FromAreaID);
    // Both sides can be searched in one statement, so each bin number has its own alias and
    // parameter name.
    c.Text(QStringLiteral("fbn.BINNO"), QStringLiteral("FROMBINNO"), f.FromBinNo);
    c.Text(QStringLiteral("s.FROMPALLETNO"), QStringLiteral("FROMPALLETNO"), f.FromPalletNo);
    c.Text(QStringLiteral("s.FROMHUNO"), QStringLiteral("FROMHUNO"), f.FromHUNo);
    c.Key(QStringLiteral("s.TOBUILDINGID"), QStringLiteral("TOBUILDINGID"), f.ToBuildingID);
    c.Key(QStringLiteral("s.TOAREAID"), QStringLiteral("TOAREAID"), f.ToAreaID);
    c.Text(QStringLiteral("tbn.BINNO"), QStringLiteral("TOBINNO"), f.ToBinNo);
    c.Text(QStringLiteral("s.TOPALLETNO"), QStringLiteral("TOPALLETNO"), f.ToPalletNo);
    c.Text(QStringLiteral("s.TOHUNO"), QStringLiteral("TOHUNO"), f.ToHUNo);
    return {QLatin1String(SubstitutionsSelectFrom) + c.Where(), c.Params()};
}

void TCDespatchEnquiries::RunDespatched(const TDespatchedStockFilter &filter)
{
    // The client list is set in a copy and replaces whatever the caller put there. A session list
    // of "3,,7" gives the keys 3 and 7, because empty parts are skipped.
    TDespatchedStockFilter bounded = filter;
    bounded.UserClientIDs = FCore.User().FClientIDs.split(u',', Qt::SkipEmptyParts);
    const TEnquiryStatement s = BuildDespatched(bounded);
    RunSQL(FQuery, s.SQL, s.Params);
}

void TCDespatchEnquiries::RunSubstitutions(const TSubstitutionFilter &filter)
{
    const TEnquiryStatement s = BuildSubstitutions(filter);
    RunSQL(FQuery, s.SQL, s.Params);
}
