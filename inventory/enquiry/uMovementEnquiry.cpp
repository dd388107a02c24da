/*
 * Builds and runs the query that lists stock movements with their item, client, from and to
 * places, route and order. Run copies the filter, puts the session's clients into it, has Build
 * turn it into SQL text and parameters, and opens the result on the query it was given. Build is
 * handed no query, so a value it refuses raises before the query is touched. The conditions use
 * the table aliases of the fixed select text, and sorts are checked against the names in Columns,
 * so the select text, Columns and Build have to be changed together.
 */
#include "inventory/enquiry/uMovementEnquiry.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "inventory/enquiry/uEnquiryConditions.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QDateTime>
#include <QTime>

namespace {

// Every join is outer; an area in two zones gives its movement once per zone.
const char *const SelectFrom =
    "select m.TRANID, m.TRANDATE, tt.TRANSACTIONTYPEDESC, m.TRANQTY,"
    " concat_ws(' ', u.USERNAME, u.USERSURNAME) as TRANUSER, cl.CLIENTDESC, cu.CUSTOMERDESC,"
    " i.ITEMATT1, i.ITEMATT2, i.ITEMATT3, i.ITEMATTVALUE1, i.ITEMATTVALUE2, i.ITEMATTVALUE3,"
    " pm.DEPARTMENTNO, pm.STYLENO, pm.STYLEDESC, pm.COLOURDESC, pm.SIZEDESC, pm.SKUNO, pm.CANEXPIRE,"
    " fb.BUILDINGNO as FROMBUILDINGNO, fz.ZONEID as FROMZONEID, fz.ZONENAME as FROMZONENAME,"
    " fa.AREANO as FROMAREANO, fbn.BINNO as FROMBINNO, m.FROMPALLETNO, m.FROMHUNO, h.HUEXPIRYDATE,"
    " m.NOTE1, m.NOTE2, m.NOTE3, fs.STATUSDESC as FROMSTATUSDESC,"
    " tb.BUILDINGNO as TOBUILDINGNO, tz.ZONEID as TOZONEID, tz.ZONENAME as TOZONENAME,"
    " ta.AREANO as TOAREANO, tbn.BINNO as TOBINNO, m.TOPALLETNO, m.TOHUNO,"
    " r.ROUTENO, rt.ROUTETYPEDESC, r.CREATEDATE as ROUTECREATEDATE, r.ROUTEDESC,"
    " concat_ws(' ', rc.USERNAME, rc.USERSURNAME) as ROUTECREATOR,"
    " concat_ws(' ', rs.USERNAME, rs.USERSURNAME) as ROUTESUPERVISOR, oh.ORDERNO,"
    " concat_ws(' ', su.USERNAME, su.USERSURNAME) as SUPERVISOR, ts.STATUSDESC as TOSTATUSDESC"
    " from MOVEMENTS m"
    " left join HUHEADER h on h.HUID = m.FROMHUID"
    " left join ITEMS i on i.ITEMID = m.ITEMID"
    " left join PRODUCTMASTER pm on pm.PRODUCTID = i.PRODUCTID"
    " left join CUSTOMERS cu on cu.CUSTOMERID = i.CUSTOMERID"
    " left join CLIENTS cl on cl.CLIENTID = cu.CLIENTID"
    " left join TRANSACTIONTYPES tt on tt.TRANSACTIONTYPEID = m.TRANTYPEID"
    " left join SYSUSERS u on u.UID = m.TRANUID"
    " left join BUILDINGS fb on fb.BUILDINGID = m.FROMBUILDINGID"
    " left join AREAS fa on fa.AREAID = m.FROMAREAID"
    " left join BINS fbn on fbn.BINID = m.FROMBINID"
    " left join BUILDINGS tb on tb.BUILDINGID = m.TOBUILDINGID"
    " left join AREAS ta on ta.AREAID = m.TOAREAID"
    " left join BINS tbn on tbn.BINID = m.TOBINID"
    " left join HUROUTEARCHIVE r on r.ROUTEID = m.ROUTEID"
    " left join ROUTETYPES rt on rt.ROUTETYPEID = r.ROUTETYPEID"
    " left join SYSUSERS rc on rc.UID = r.CREATEUID"
    " left join ORDERLINE ol on ol.ORDERLINEID = m.ORDERLINEID"
    " left join ORDERHEADER oh on oh.ORDERID = ol.ORDERID"
    " left join SYSUSERS su on su.UID = m.SUID"
    " left join SYSUSERS rs on rs.UID = r.SUPERVISORUID"
    " left join ZONE_AREAS fza on fza.AREAID = m.FROMAREAID"
    " left join ZONES fz on fz.ZONEID = fza.ZONEID"
    " left join ZONE_AREAS tza on tza.AREAID = m.TOAREAID"
    " left join ZONES tz on tz.ZONEID = tza.ZONEID"
    " left join STATUS fs on fs.STATUSID = m.FROMSTATUSID"
    " left join STATUS ts on ts.STATUSID = m.TOSTATUSID";

} // namespace

// Both references are kept, not copied, so the core and the query must outlive this object.
TCMovementEnquiry::TCMovementEnquiry(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

// The field names do two jobs: they tie the titles to the result, and they are the list of sorts
// that Build accepts. CANEXPIRE is selected but has no entry here, so it has no title and cannot
// be sorted on.
const QList<std::pair<QString, QString>> &TCMovementEnquiry::Columns()
{
    static const QList<std::pair<QString, QString>> columns = {
        {"TRANID", "ID"}, {"TRANDATE", "Date"}, {"TRANSACTIONTYPEDESC", "Tran type"}, {"TRANQTY", "Qty"},
        {"TRANUSER", "User"}, {"CLIENTDESC", "Client"}, {"CUSTOMERDESC", "Customer"},
        {"ITEMATT1", "ItemAtt1"}, {"ITEMATT2", "ItemAtt2"}, {"ITEMATT3", "ItemAtt3"},
        {"ITEMATTVALUE1", "ItemAttValue1"}, {"ITEMATTVALUE2", "ItemAttValue2"}, {"ITEMATTVALUE3", "ItemAttValue3"},
        {"DEPARTMENTNO", "Dep"}, {"STYLENO", "Style"}, {"STYLEDESC", "Style description"},
        {"COLOURDESC", "Colour"}, {"SIZEDESC", "Size"}, {"SKUNO", "SKU"},
        {"FROMBUILDINGNO", "F Building"}, {"FROMZONEID", "F Zone ID"}, {"FROMZONENAME", "F Zone"},
        {"FROMAREANO", "F Area"}, {"FROMBINNO", "F Bin"}, {"FROMPALLETNO", "F Pallet"}, {"FROMHUNO", "F HU"},
        {"HUEXPIRYDATE", "HU Expiry Date"}, {"NOTE1", "F Note 1"}, {"NOTE2", "F Note 2"}, {"NOTE3", "F Note3"},
        {"FROMSTATUSDESC", "F Status"},
        {"TOBUILDINGNO", "T Building"}, {"TOZONEID", "T Zone ID"}, {"TOZONENAME", "T Zone"},
        {"TOAREANO", "T Area"}, {"TOBINNO", "T Bin"}, {"TOPALLETNO", "T Pallet"}, {"TOHUNO", "T HU"},
        {"ROUTENO", "Route"}, {"ROUTETYPEDESC", "Route type"}, {"ROUTECREATEDATE", "Route created"},
        {"ROUTEDESC", "Route desc"}, {"ROUTECREATOR", "Created"}, {"ROUTESUPERVISOR", "Route supervisor"},
        {"ORDERNO", "Order"}, {"SUPERVISOR", "Supervisor"}, {"TOSTATUSDESC", "T Status"},
    };
    return columns;
}

TMovementStatement TCMovementEnquiry::Build(const TMovementFilter &filter, const QStringList &sortColumns)
{
    TEnquiryConditions c;
    // Whole days, half-open: the end date counts up to its last moment.
    c.Add(QStringLiteral("m.TRANDATE >= :STARTDATE::timestamp"), QStringLiteral("STARTDATE"),
          QDateTime(filter.StartDate, QTime(0, 0)));
    // With 5 March as both start and end the bounds are 5 March 00:00 and 6 March 00:00, so one
    // date gives one full day, and a movement at exactly midnight belongs to the later day.
    c.Add(QStringLiteral("m.TRANDATE < :ENDDATE::timestamp"), QStringLiteral("ENDDATE"),
          QDateTime(filter.EndDate.addDays(1), QTime(0, 0)));
    c.Key(QStringLiteral("m.TRANTYPEID"), QStringLiteral("TRANTYPEID"), filter.TranTypeID);
    // USERNO belongs to the joined SYSUSERS row, not to the movement, so this condition depends on
    // the alias u in the select text; the bin conditions depend on fbn and tbn in the same way.
    c.Text(QStringLiteral("u.USERNO"), QStringLiteral("USERNO"), filter.UserNo);
    c.Key(QStringLiteral("m.FROMBUILDINGID"), QStringLiteral("FROMBUILDINGID"), filter.FromBuildingID);
    c.Key(QStringLiteral("m.FROMAREAID"), QStringLiteral("FROMAREAID"), filter.FromAreaID);
    c.Text(QStringLiteral("fbn.BINNO"), QStringLiteral("FROMBINNO"), filter.FromBinNo);
    c.Text(QStringLiteral("m.FROMPALLETNO"), QStringLiteral("FROMPALLETNO"), filter.FromPalletNo);
    c.Text(QStringLiteral("m.FROMHUNO"), QStringLiteral("FROMHUNO"), filter.FromHUNo);
    // UserClientIDs is taken as it stands in the filter. Run puts the session's clients there, so
    // a direct call of Build has to fill it.
    AddClientCriteria(c, filter.ClientID, filter.UserClientIDs);
    c.Key(QStringLiteral("i.CUSTOMERID"), QStringLiteral("CUSTOMERID"), filter.CustomerID);
    AddItemAttCriteria(c, filter.ItemAtt, filter.ItemAttValue, TEnquiryMatch::Exact);
    AddProductCriteria(c, filter.StyleNo, filter.Colour, filter.Size, filter.SKU, TEnquiryMatch::Exact);
    c.Key(QStringLiteral("m.TOBUILDINGID"), QStringLiteral("TOBUILDINGID"), filter.ToBuildingID);
    c.Key(QStringLiteral("m.TOAREAID"), QStringLiteral("TOAREAID"), filter.ToAreaID);
    c.Text(QStringLiteral("tbn.BINNO"), QStringLiteral("TOBINNO"), filter.ToBinNo);
    c.Text(QStringLiteral("m.TOPALLETNO"), QStringLiteral("TOPALLETNO"), filter.ToPalletNo);
    c.Text(QStringLiteral("m.TOHUNO"), QStringLiteral("TOHUNO"), filter.ToHUNo);

    // A sort reaches the statement only as one of the result's own field names.
    QStringList order;
    for (const QString &entry : sortColumns) {
        QString name = entry.trimmed();
        bool descending = false;
        // The five characters of " DESC" are cut off before the lookup: " styleno desc " is
        // trimmed, loses its ending and is looked up as "styleno", with the direction kept aside.
        if (name.endsWith(QLatin1String(" DESC"), Qt::CaseInsensitive)) {
            descending = true;
            name = name.left(name.size() - 5).trimmed();
        }
        for (const auto &[field, title] : Columns())
            if (field.compare(name, Qt::CaseInsensitive) == 0) {
                // The text added is the name from Columns, not the caller's, so "styleno desc"
                // gives "STYLENO DESC" and a name without a match adds nothing. PostgreSQL
                // resolves such a bare name to the result column first, which lets aliases such as
                // TRANUSER be sorted on.
                order.append(field + (descending ? QStringLiteral(" DESC") : QString()));
                break;
            }
    }

    TMovementStatement statement;
    statement.SQL = QLatin1String(SelectFrom) + c.Where();
    // With no accepted sort there is no order by at all, and the database may return the rows in
    // whatever order it likes.
    if (!order.isEmpty())
        statement.SQL += QStringLiteral(" order by ") + order.join(QStringLiteral(", "));
    statement.Params = c.Params();
    return statement;
}

void TCMovementEnquiry::Run(const TMovementFilter &filter, const QStringList &sortColumns)
{
    TMovementFilter bounded = filter;
    // Replaces whatever the caller put in the list, so the client bound comes from the session and
    // not from the screen. Empty parts are dropped: "3,,7" gives 3 and 7, and an empty text gives
    // an empty list.
    bounded.UserClientIDs = FCore.User().FClientIDs.split(u',', Qt::SkipEmptyParts);
    const TMovementStatement statement = Build(bounded, sortColumns);
    RunSQL(FQuery, statement.SQL, statement.Params);
}
