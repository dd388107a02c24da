/*
 * Builds the SQL for the HU enquiry's grids and carries out the corrections made from it. The
 * statement methods run nothing, except SearchStatement, which first resolves the item criteria to
 * HU ids through the shared query and then builds the header statement around them. AddHUCriteria
 * feeds both steps, so they agree on the HU conditions. The corrections write through the same
 * query. ArchiveDU is the longest: it locks, judges the orders, moves the stock line by line and
 * then archives the emptied HU.
 */
#include "inventory/enquiry/uHUEnquiry.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/util/uFieldChecks.h"
#include "core/stock/uStockWrites.h"
#include "inventory/enquiry/uEnquiryConditions.h"
#include "inventory/adjustments/uStockBuckets.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

namespace huenquiry_detail {

// The STATUSID that ArchiveDU requires of every order linked to the DU.
constexpr int ClosedOrderStatus = 1450;
// Given with each line's stock adjustment and again when the emptied HU is archived, so both carry
// the same reason.
constexpr int DUArchiveReason = 301;

// The tables the HU criteria read, joined to h (HUHEADER).
const char *const HUJoins = " left join BINS bn on bn.BINID = h.BINID"
                            " left join AREAS a on a.AREAID = bn.AREAID"
                            " left join DELIVERYHEADER dh on dh.DELIVERYID = h.DELIVERYID"
                            " left join POHEADER po on po.POID = dh.POID";

// Conditions on the header and on what HUJoins reaches. A statement using them must name HUHEADER
// as h and include HUJoins. Those joins are outer, yet a condition on one of their columns drops
// HUs without a match there: an HU without a bin is not found once a building, area or bin is
// asked for.
void AddHUCriteria(TEnquiryConditions &c, const THUEnquiryFilter &f)
{
    c.Key(QStringLiteral("a.BUILDINGID"), QStringLiteral("BUILDINGID"), f.BuildingID);
    c.Key(QStringLiteral("bn.AREAID"), QStringLiteral("AREAID"), f.AreaID);
    c.Pattern(QStringLiteral("bn.BINNO"), QStringLiteral("BINNO"), f.BinNo);
    c.Pattern(QStringLiteral("h.PALLETNO"), QStringLiteral("PALLETNO"), f.PalletNo);
    c.Pattern(QStringLiteral("h.HUNO"), QStringLiteral("HUNO"), f.HUNo);
    c.Pattern(QStringLiteral("h.NOTE1"), QStringLiteral("NOTE1"), f.Note1);
    c.Pattern(QStringLiteral("h.NOTE2"), QStringLiteral("NOTE2"), f.Note2);
    c.Key(QStringLiteral("h.HUTYPEID"), QStringLiteral("HUTYPEID"), f.HUTypeID);
    // Blank text sets no condition. Text that is no integer, or one too large for an int such as
    // 3000000000, raises here instead of failing in the database's cast.
    if (const QString del = f.DeliveryID.trimmed(); !del.isEmpty()) {
        bool ok = false;
        const int id = del.toInt(&ok);
        if (!ok)
            throw Exception(QStringLiteral("Invalid delivery ID - must be numeric"));
        c.Add(QStringLiteral("h.DELIVERYID = :DELIVERYID::int"), QStringLiteral("DELIVERYID"), id);
    }
    c.Pattern(QStringLiteral("po.PONO"), QStringLiteral("PONO"), f.PONo);
    c.Key(QStringLiteral("h.STATUSID"), QStringLiteral("STATUSID"), f.StatusID);
    // Tested with exists rather than a join, because an HU with three routes would otherwise come
    // back three times.
    if (f.RoutedOnly)
        c.Add(QStringLiteral("exists (select 1 from HUROUTE rr where rr.HUID = h.HUID)"));
    // Counts lines, not items: two lines of the same item are enough.
    if (f.MultiLineOnly)
        c.Add(QStringLiteral("(select count(*) from HULINE ml where ml.HUID = h.HUID) > 1"));
}

// Conditions on a single line and its product. They read cu, i and pm, which HUJoins does not
// supply, so ItemHUsStatement adds those joins. A new criterion here also belongs in
// HasItemCriteria, or a search that sets nothing else would skip the item step and ignore it.
void AddItemCriteria(TEnquiryConditions &c, const THUEnquiryFilter &f)
{
    AddClientCriteria(c, f.ClientID, f.UserClientIDs);
    c.Key(QStringLiteral("i.CUSTOMERID"), QStringLiteral("CUSTOMERID"), f.CustomerID);
    AddItemAttCriteria(c, f.ItemAtt, f.ItemAttValue, TEnquiryMatch::Pattern);
    c.Text(QStringLiteral("pm.DEPARTMENTNO"), QStringLiteral("DEPARTMENTNO"), f.DepartmentNo);
    AddProductCriteria(c, f.StyleNo, f.Colour, f.Size, f.SKU, TEnquiryMatch::Pattern);
}

// Reads aliases from HUJoins and HeaderJoins, which must follow in that order because the
// BUILDINGS join uses a. For the user names concat_ws gives an empty text when no user matches,
// and nullif turns that into null. The service level has its case because concat skips nulls and
// would show a bare " - " for an HU without one.
const char *const HeaderSelect =
    "select h.HUID, h.HUNO, b.BUILDINGDESC, a.AREANO, bn.BINNO, h.PALLETNO, ht.HUTYPEDESC,"
    " h.NOTE1, h.NOTE2, h.NOTE3, h.STACKDATE, h.DELIVERYID, po.PONO, r.ROUTENO, rt.ROUTETYPEDESC,"
    " r.ROUTEDESC, dm.DIMENSIONCODE, h.HUWEIGHT,"
    " case when sl.SERVICELEVELID is not null then concat(sl.SERVICELEVELCODE, ' - ', sl.SERVICELEVELDESC) end"
    " as SERVICELEVEL, sh.SHIPMENTDESC, h.CREATEDATE,"
    " nullif(concat_ws(' ', cu_u.USERNAME, cu_u.USERSURNAME), '') as CREATEUSER, h.WIPSTART,"
    " nullif(concat_ws(' ', wu.USERNAME, wu.USERSURNAME), '') as WIPUSER, h.TRACKINGNO, h.VASCOMPLETED,"
    " nullif(concat_ws(' ', vu.USERNAME, vu.USERSURNAME), '') as VASUSER, h.SEALED, s.STATUSDESC, h.SEALEDDATE,"
    " h.CONSOLIDATED, h.CONSOLIDATEDATE, h.HUEXPIRYDATE, h.HUTYPEID, h.STATUSID, h.BINID"
    " from HUHEADER h";

// The client of an HU is that of its first line (lowest line id); none without lines.
const char *const HeaderJoins =
    " left join BUILDINGS b on b.BUILDINGID = a.BUILDINGID"
    " left join HUTYPES ht on ht.HUTYPEID = h.HUTYPEID"
    " left join HUROUTE r on r.ROUTEID = h.ROUTEID"
    " left join ROUTETYPES rt on rt.ROUTETYPEID = r.ROUTETYPEID"
    " left join DIMENSIONS dm on dm.DIMENSIONID = h.DIMENSIONID"
    " left join SERVICELEVELS sl on sl.SERVICELEVELID = h.SERVICELEVELID"
    " left join SHIPMENTS sh on sh.SHIPMENTID = h.SHIPMENTID"
    " left join SYSUSERS cu_u on cu_u.UID = h.CREATEUID"
    " left join SYSUSERS wu on wu.UID = h.WIPUID"
    " left join SYSUSERS vu on vu.UID = h.VASUID"
    " left join STATUS s on s.STATUSID = h.STATUSID"
    " left join lateral (select c1.CLIENTID from HULINE l1"
    " left join ITEMS i1 on i1.ITEMID = l1.ITEMID"
    " left join CUSTOMERS c1 on c1.CUSTOMERID = i1.CUSTOMERID"
    " where l1.HUID = h.HUID order by l1.HULINEID limit 1) hc on true";

// The product and owner columns of the journal and line grids.
const char *const ItemColumns =
    " cl.CLIENTDESC, cu.CUSTOMERDESC, i.ITEMATT1, i.ITEMATT2, i.ITEMATT3,";
// %1 is the alias of the table holding ITEMID, filled in by arg: hl for lines, sa for adjustments,
// m for movements. The joins are outer, so a row without a product record still appears, with
// those columns null.
const char *const ItemJoins = " left join ITEMS i on i.ITEMID = %1.ITEMID"
                              " left join CUSTOMERS cu on cu.CUSTOMERID = i.CUSTOMERID"
                              " left join CLIENTS cl on cl.CLIENTID = cu.CLIENTID"
                              " left join PRODUCTMASTER pm on pm.PRODUCTID = i.PRODUCTID"
                              " left join DEPARTMENTS d on d.DEPARTMENTNO = pm.DEPARTMENTNO";

} // namespace huenquiry_detail

namespace hed = huenquiry_detail;

// Both references are kept, not copied, and must outlive the object. The search's item step and
// the corrections share the one query, so a result still being read from it must be finished with
// first.
TCHUEnquiry::TCHUEnquiry(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

// Decides whether SearchStatement needs the item step. Blanks do not count as a criterion. Nor
// does UserClientIDs: the search fills it from the session, and counting it would send searches
// without item criteria through the lines and lose the HUs that have none.
bool TCHUEnquiry::HasItemCriteria(const THUEnquiryFilter &f)
{
    if (!f.ClientID.trimmed().isEmpty() || !f.CustomerID.trimmed().isEmpty() || !f.DepartmentNo.trimmed().isEmpty())
        return true;
    for (const QString &v : f.ItemAtt)
        if (!v.trimmed().isEmpty())
            return true;
    for (const QString &v : f.ItemAttValue)
        if (!v.trimmed().isEmpty())
            return true;
    for (const QString *v : {&f.StyleNo, &f.Colour, &f.Size, &f.SKU})
        if (!v->trimmed().isEmpty())
            return true;
    return false;
}

// The select starts from HULINE, so the item conditions must hold together on one line, and HUs
// without lines cannot appear. An HU with a red line in size S and a blue one in size M is not
// found by red with M. The distinct reduces an HU with several matching lines to one id.
THUStatement TCHUEnquiry::ItemHUsStatement(const THUEnquiryFilter &filter)
{
    TEnquiryConditions c;
    hed::AddHUCriteria(c, filter);
    hed::AddItemCriteria(c, filter);
    THUStatement s;
    s.SQL = QStringLiteral("select distinct hl.HUID from HULINE hl join HUHEADER h on h.HUID = hl.HUID")
            + QLatin1String(hed::HUJoins)
            + QStringLiteral(" left join ITEMS i on i.ITEMID = hl.ITEMID"
                             " left join CUSTOMERS cu on cu.CUSTOMERID = i.CUSTOMERID"
                             " left join PRODUCTMASTER pm on pm.PRODUCTID = i.PRODUCTID")
            + c.Where();
    s.Params = c.Params();
    return s;
}

// Applies the HU criteria itself but, of the item criteria, just the client; the others have to
// arrive as huIDs. The client is that of hc, the first line: an HU whose lines belong to client 4
// and then client 7 counts as client 4 here.
THUStatement TCHUEnquiry::HeaderStatement(const THUEnquiryFilter &filter, const std::optional<QList<int>> &huIDs)
{
    TEnquiryConditions c;
    hed::AddHUCriteria(c, filter);
    // An HU without lines has a null hc.CLIENTID. A chosen client excludes it, since null equals
    // nothing; without a choice the "is null" branch keeps it.
    if (!filter.ClientID.trimmed().isEmpty())
        c.Key(QStringLiteral("hc.CLIENTID"), QStringLiteral("CLIENTID"), filter.ClientID);
    else
        c.Add(QStringLiteral("(hc.CLIENTID is null or hc.CLIENTID = any(:CLIENTIDS::int[]))"),
              QStringLiteral("CLIENTIDS"), IdArrayText(filter.UserClientIDs));
    // No list means no limit. A list that is present but empty still adds the condition, so item
    // criteria that matched nothing do not open the search to all HUs.
    if (huIDs)
        c.Add(QStringLiteral("h.HUID = any(:HUIDS::int[])"), QStringLiteral("HUIDS"), IdArrayText(*huIDs));
    THUStatement s;
    // HUID settles the order between equal HU numbers.
    s.SQL = QLatin1String(hed::HeaderSelect) + QLatin1String(hed::HUJoins) + QLatin1String(hed::HeaderJoins) + c.Where()
            + QStringLiteral(" order by h.HUNO, h.HUID");
    s.Params = c.Params();
    return s;
}

THUStatement TCHUEnquiry::SearchStatement(const THUEnquiryFilter &filter)
{
    // The work is done on a copy whose UserClientIDs comes from the session, so what the caller
    // put there has no effect.
    THUEnquiryFilter bounded = filter;
    // A list such as "3,7,,9" gives 3, 7 and 9; the empty part is dropped instead of being passed
    // on as an id.
    bounded.UserClientIDs = FCore.User().FClientIDs.split(u',', Qt::SkipEmptyParts);
    // Stays unset unless the item step runs, which HeaderStatement reads as no limit.
    std::optional<QList<int>> ids;
    if (HasItemCriteria(bounded)) {
        const THUStatement items = ItemHUsStatement(bounded);
        ids = SelectIntList(FQuery, items.SQL, items.Params);
        // The ids are already copied into the list, so the query is free for the next statement.
        FQuery.Close();
    }
    return HeaderStatement(bounded, ids);
}

// Sorted by product, with HULINEID last so that two lines of the same product keep a fixed order.
// The outer joins keep lines that have no order, DU or target area.
THUStatement TCHUEnquiry::LinesStatement(int huID)
{
    THUStatement s;
    s.SQL = QStringLiteral("select hl.HULINEID,") + QLatin1String(hed::ItemColumns)
            + QStringLiteral(
                " i.ITEMATTVALUE1, i.ITEMATTVALUE2, i.ITEMATTVALUE3, d.DEPARTMENTDESC, pm.STYLENO, pm.STYLEDESC,"
                " pm.COLOURDESC, pm.SIZEDESC, pm.SKUNO, hl.UNITQTY, s.STATUSDESC, hl.CREATEDATE, hl.TASKID,"
                " oh.ORDERNO, du.DUNO, ta.AREANO as TARGETAREANO, hl.ALLOCATEDATE, hl.PTLINTALLOC,"
                " hl.PTLSEQUENCENO, hl.ITEMID, hl.STATUSID from HULINE hl")
            + QLatin1String(hed::ItemJoins).arg(QStringLiteral("hl"))
            + QStringLiteral(" left join STATUS s on s.STATUSID = hl.STATUSID"
                             " left join ORDERLINE ol on ol.ORDERLINEID = hl.ORDERLINEID"
                             " left join ORDERHEADER oh on oh.ORDERID = ol.ORDERID"
                             " left join DUHEADER du on du.DUID = hl.DUID"
                             " left join AREAS ta on ta.AREAID = hl.TARGETAREAID"
                             " where hl.HUID = :HUID::int"
                             " order by pm.DEPARTMENTNO, pm.STYLENO, pm.COLOURDESC, pm.SIZEDESC, pm.SKUNO, hl.HULINEID");
    s.Params = {{QStringLiteral("HUID"), huID}};
    return s;
}

// Selects by the adjustment's own HUID and not through HULINE, so an entry does not depend on its
// line still existing.
THUStatement TCHUEnquiry::AdjustmentsStatement(int huID, int itemID)
{
    THUStatement s;
    s.SQL = QStringLiteral("select sa.TRANID, sa.TRANDATE, rs.REASONDESC,"
                           " nullif(concat_ws(' ', u.USERNAME, u.USERSURNAME), '') as TRANUSER,")
            + QLatin1String(hed::ItemColumns)
            + QStringLiteral(" d.DEPARTMENTDESC, pm.STYLENO, pm.STYLEDESC, pm.COLOURDESC, pm.SIZEDESC, pm.SKUNO,"
                             " sa.UNITQTY from STOCKADJUSTMENTS sa")
            + QLatin1String(hed::ItemJoins).arg(QStringLiteral("sa"))
            + QStringLiteral(" left join REASONS rs on rs.REASONID = sa.REASONID"
                             " left join SYSUSERS u on u.UID = sa.TRANUID"
                             " where sa.HUID = :HUID::int");
    s.Params = {{QStringLiteral("HUID"), huID}};
    // The where clause is already open, so the item condition joins it with "and" and brings its
    // parameter along. The order by has to wait until after this.
    if (itemID != 0) {
        s.SQL += QStringLiteral(" and sa.ITEMID = :ITEMID::int");
        s.Params.append({QStringLiteral("ITEMID"), itemID});
    }
    s.SQL += QStringLiteral(" order by sa.TRANDATE, sa.TRANID");
    return s;
}

// BUILDINGS, AREAS, BINS and STATUS are joined twice, under f aliases for the "from" side and t
// aliases for the "to" side. Pallet and HU numbers come from the movement row itself, not from the
// HU's present header.
THUStatement TCHUEnquiry::MovementsStatement(int huID, THUMovementDirection direction, int itemID)
{
    THUStatement s;
    s.SQL = QStringLiteral("select m.TRANID, m.TRANDATE, tt.TRANSACTIONTYPEDESC, m.TRANQTY,"
                           " nullif(concat_ws(' ', u.USERNAME, u.USERSURNAME), '') as TRANUSER,")
            + QLatin1String(hed::ItemColumns)
            + QStringLiteral(
                " pm.DEPARTMENTNO, pm.STYLENO, pm.STYLEDESC, pm.COLOURDESC, pm.SIZEDESC, pm.SKUNO,"
                " fb.BUILDINGNO as FROMBUILDINGNO, fa.AREANO as FROMAREANO, fbn.BINNO as FROMBINNO, m.FROMPALLETNO,"
                " m.FROMHUNO, fs.STATUSDESC as FROMSTATUSDESC, tb.BUILDINGNO as TOBUILDINGNO, ta.AREANO as TOAREANO,"
                " tbn.BINNO as TOBINNO, m.TOPALLETNO, m.TOHUNO, ts.STATUSDESC as TOSTATUSDESC from MOVEMENTS m")
            + QLatin1String(hed::ItemJoins).arg(QStringLiteral("m"))
            + QStringLiteral(" left join TRANSACTIONTYPES tt on tt.TRANSACTIONTYPEID = m.TRANTYPEID"
                             " left join SYSUSERS u on u.UID = m.TRANUID"
                             " left join BUILDINGS fb on fb.BUILDINGID = m.FROMBUILDINGID"
                             " left join AREAS fa on fa.AREAID = m.FROMAREAID"
                             " left join BINS fbn on fbn.BINID = m.FROMBINID"
                             " left join STATUS fs on fs.STATUSID = m.FROMSTATUSID"
                             " left join BUILDINGS tb on tb.BUILDINGID = m.TOBUILDINGID"
                             " left join AREAS ta on ta.AREAID = m.TOAREAID"
                             " left join BINS tbn on tbn.BINID = m.TOBINID"
                             " left join STATUS ts on ts.STATUSID = m.TOSTATUSID");
    switch (direction) {
    case THUMovementDirection::Incoming: s.SQL += QStringLiteral(" where m.TOHUID = :HUID::int"); break;
    case THUMovementDirection::Outgoing: s.SQL += QStringLiteral(" where m.FROMHUID = :HUID::int"); break;
    case THUMovementDirection::Both:
        // The parentheses matter once an item condition follows: "and" binds tighter than "or", so
        // without them the incoming movements of other items would be listed too. HUID appears
        // twice in the text but has one entry in Params.
        s.SQL += QStringLiteral(" where (m.TOHUID = :HUID::int or m.FROMHUID = :HUID::int)");
        break;
    }
    s.Params = {{QStringLiteral("HUID"), huID}};
    if (itemID != 0) {
        s.SQL += QStringLiteral(" and m.ITEMID = :ITEMID::int");
        s.Params.append({QStringLiteral("ITEMID"), itemID});
    }
    s.SQL += QStringLiteral(" order by m.TRANDATE, m.TRANID");
    return s;
}

// th is the HU named by the route's TARGETHUID, while the where clause picks the routes by their
// own HUID. JOBUID is returned beside the user's name, which is null when no user is set.
THUStatement TCHUEnquiry::RoutesStatement(int huID)
{
    THUStatement s;
    s.SQL = QStringLiteral(
        "select r.ROUTEID, r.ROUTENO, rt.ROUTETYPEDESC, b.BUILDINGNO, a.AREANO, bn.BINNO, th.HUNO as TARGETHUNO,"
        " r.ROUTEDESC, nullif(concat_ws(' ', ju.USERNAME, ju.USERSURNAME), '') as ROUTEUSER, r.JOBUID,"
        " r.JOBPRIORITY, r.CREATEDATE, nullif(concat_ws(' ', cu.USERNAME, cu.USERSURNAME), '') as CREATEUSER"
        " from HUROUTE r"
        " left join ROUTETYPES rt on rt.ROUTETYPEID = r.ROUTETYPEID"
        " left join BUILDINGS b on b.BUILDINGID = r.BUILDINGID"
        " left join AREAS a on a.AREAID = r.AREAID"
        " left join BINS bn on bn.BINID = r.BINID"
        " left join HUHEADER th on th.HUID = r.TARGETHUID"
        " left join SYSUSERS ju on ju.UID = r.JOBUID"
        " left join SYSUSERS cu on cu.UID = r.CREATEUID"
        " where r.HUID = :HUID::int order by r.ROUTEID");
    s.Params = {{QStringLiteral("HUID"), huID}};
    return s;
}

// The width is measured on the trimmed text, so surrounding spaces do not count towards the 20.
// The check comes before the update.
void TCHUEnquiry::ChangePalletNo(int huID, const QString &palletNo)
{
    CheckTextWidth(QStringLiteral("Pallet number"), palletNo.trimmed(), 20);
    RunSQL(FQuery, QStringLiteral("update HUHEADER set PALLETNO = :PALLETNO where HUID = :HUID::int"),
           {{QStringLiteral("PALLETNO"), TextOrNull(palletNo)}, {QStringLiteral("HUID"), huID}});
}

// Returns nothing when no row has the trimmed code; if several had it, the first read would be
// taken. The fields are copied out before the query is closed, which leaves it free for a
// ChangeDimension that follows.
std::optional<THUDimension> TCHUEnquiry::FindDimension(const QString &code)
{
    RunSQL(FQuery,
           QStringLiteral("select DIMENSIONID, DIMENSIONCODE, DIMLENGTH, DIMWIDTH, DIMHEIGHT from DIMENSIONS"
                          " where DIMENSIONCODE = :CODE"),
           {{QStringLiteral("CODE"), code.trimmed()}});
    std::optional<THUDimension> found;
    if (!FQuery.Eof()) {
        THUDimension d;
        d.ID = FQuery.FieldByName("DIMENSIONID").AsInteger();
        d.Code = FQuery.FieldByName("DIMENSIONCODE").AsString();
        d.Length = FQuery.FieldByName("DIMLENGTH").AsFloat();
        d.Width = FQuery.FieldByName("DIMWIDTH").AsFloat();
        d.Height = FQuery.FieldByName("DIMHEIGHT").AsFloat();
        found = d;
    }
    FQuery.Close();
    return found;
}

// The header holds the current dimension, and HUDIM_HISTORY gets a row with the new one and the
// session's user. The caller's transaction is what keeps one from standing without the other.
void TCHUEnquiry::ChangeDimension(int huID, int dimensionID)
{
    RunSQL(FQuery, QStringLiteral("update HUHEADER set DIMENSIONID = :DIMENSIONID::int where HUID = :HUID::int"),
           {{QStringLiteral("DIMENSIONID"), dimensionID}, {QStringLiteral("HUID"), huID}});
    RunSQL(FQuery,
           QStringLiteral("insert into HUDIM_HISTORY (TRANUID, HUID, DIMENSIONID)"
                          " values (:UID::int, :HUID::int, :DIMENSIONID::int)"),
           {{QStringLiteral("UID"), FCore.User().FUID},
            {QStringLiteral("HUID"), huID},
            {QStringLiteral("DIMENSIONID"), dimensionID}});
}

// The old texts are not copied anywhere here, so they come back only if the caller rolls back.
void TCHUEnquiry::ClearNotes(int huID)
{
    RunSQL(FQuery, QStringLiteral("update HUHEADER set NOTE1 = null, NOTE2 = null, NOTE3 = null where HUID = :HUID::int"),
           {{QStringLiteral("HUID"), huID}});
}

// Nothing here commits or rolls back. A refusal is an exception, and one raised in the line loop
// comes after earlier lines were already changed, so the caller must roll back to undo them.
void TCHUEnquiry::ArchiveDU(int huID)
{
    const TSqlParams hu = {{QStringLiteral("HUID"), huID}};
    // The DU and its lines are locked before their orders are judged, so a line changed
    // or added meanwhile is judged as it is now, not as it was.
    RunSQL(FQuery, QStringLiteral("select HUID from HUHEADER where HUID = :HUID::int for update"), hu);
    // The select was run for its lock, and its row is not read. The lock lasts until the
    // transaction ends, not until this Close.
    FQuery.Close();
    RunSQL(FQuery, QStringLiteral("select HULINEID from HULINE where HUID = :HUID::int order by HULINEID for update"),
           hu);
    FQuery.Close();
    // Every order of the lines must be closed; a line without an order is not.
    RunSQL(FQuery,
           QStringLiteral("select distinct oh.ORDERID, oh.ORDERNO, oh.STATUSID from HULINE hl"
                          " left join ORDERLINE ol on ol.ORDERLINEID = hl.ORDERLINEID"
                          " left join ORDERHEADER oh on oh.ORDERID = ol.ORDERID"
                          " where hl.HUID = :HUID::int order by oh.ORDERNO"),
           hu);
    // No row means the HU has no lines. Without this check the loop below would find nothing to
    // object to, and the HU would be archived with no closed order to show for it.
    if (FQuery.Eof()) {
        FQuery.Close();
        throw Exception(QStringLiteral("Unable to determine the status of the orders"));
    }
    // The left joins give a null STATUSID for a line without an order, and one such row is enough
    // to refuse.
    for (; !FQuery.Eof(); FQuery.Next())
        if (FQuery.FieldByName("STATUSID").IsNull() || FQuery.FieldByName("STATUSID").AsInteger() != hed::ClosedOrderStatus) {
            const QString orderNo = FQuery.FieldByName("ORDERNO").AsString();
            FQuery.Close();
            throw Exception(QStringLiteral("This DU contains stock linked to order ") + orderNo
                            + QStringLiteral(", and the order is not yet closed.  Cannot archive DU."));
        }
    FQuery.Close();

    // The lines are copied out first because the loop below runs its updates on the same query
    // that reads them.
    struct TDULine
    {
        int LineID, ItemID, Qty, StatusID, OrderLineID;
        // A QVariant, so that a missing order is passed to the journal as null and not as 0.
        QVariant OrderID;
        QString OrderLineText;
    };
    QList<TDULine> lines;
    // "of hl" limits the row locks to HULINE: PostgreSQL rejects "for update" on the nullable side
    // of an outer join, which is where ol and oh stand.
    RunSQL(FQuery,
           QStringLiteral("select hl.HULINEID, hl.ITEMID, hl.UNITQTY, hl.STATUSID, hl.ORDERLINEID, ol.ORDERID,"
                          " trim(oh.ORDERNO) || ' line ' || coalesce(ol.LINENO::text, ol.ORDERLINEID::text) as OLTEXT"
                          " from HULINE hl left join ORDERLINE ol on ol.ORDERLINEID = hl.ORDERLINEID"
                          " left join ORDERHEADER oh on oh.ORDERID = ol.ORDERID"
                          " where hl.HUID = :HUID::int order by hl.HULINEID for update of hl"),
           hu);
    for (; !FQuery.Eof(); FQuery.Next())
        lines.append({FQuery.FieldByName("HULINEID").AsInteger(), FQuery.FieldByName("ITEMID").AsInteger(),
                      FQuery.FieldByName("UNITQTY").AsInteger(), FQuery.FieldByName("STATUSID").AsInteger(),
                      FQuery.FieldByName("ORDERLINEID").AsInteger(),
                      FQuery.FieldByName("ORDERID").IsNull() ? QVariant()
                                                              : QVariant(FQuery.FieldByName("ORDERID").AsInteger()),
                      FQuery.FieldByName("OLTEXT").AsString()});
    FQuery.Close();

    for (const TDULine &line : lines) {
        // The line's status decides which ORDERLINE column holds its units. A status without a
        // bucket, or one whose DUArchive is not set, stops the archive.
        const TStockBucket *entry = StockBucketOf(line.StatusID);
        if (!entry || !entry->DUArchive)
            throw Exception(QStringLiteral("Unable to determine the correct status of the stock"));
        // The bucket name comes from the fixed status table, never from input.
        // Never below zero: an order line that holds fewer units than the DU is an
        // inconsistency to be seen, not stored.
        RunSQL(FQuery,
               QStringLiteral("update ORDERLINE set %1 = %1 - :QTY::int, QTYCA = coalesce(QTYCA, 0) + :QTY::int"
                              " where ORDERLINEID = :ORDERLINEID::int and %1 >= :QTY::int")
                   .arg(entry->Bucket),
               {{QStringLiteral("QTY"), line.Qty}, {QStringLiteral("ORDERLINEID"), line.OrderLineID}});
        // The update's own condition turns a shortage into no row updated. For a line of 12, a
        // bucket of 15 goes to 3 and a null QTYCA becomes 12; a bucket of 10 or null matches
        // nothing and raises. The count has to be read before the query runs its next statement.
        if (FQuery.RowsAffected() != 1)
            throw Exception(QStringLiteral("Order ") + line.OrderLineText + QStringLiteral(" holds fewer than ")
                            + QString::number(line.Qty) + QStringLiteral(" units in ") + entry->Bucket
                            + QStringLiteral(".  Cannot archive DU."));
        // The quantity is negated because the units leave stock: a line of 12 is journalled as
        // -12. The entry is written while the line it names still exists.
        TCStockAdjustments(FCore, FQuery)
            .WriteAtHU({.TranUID = FCore.User().FUID, .ReasonID = hed::DUArchiveReason, .ItemID = line.ItemID,
                        .UnitQty = -line.Qty, .HULineID = line.LineID, .OrderID = line.OrderID,
                        .OrderLineID = line.OrderLineID},
                       huID);
        RunSQL(FQuery, QStringLiteral("delete from HULINE where HULINEID = :HULINEID::int"),
               {{QStringLiteral("HULINEID"), line.LineID}});
    }
    // A second query on the same connection, so it works in the same transaction and sees the
    // deletions above.
    TPgQuery second(FQuery.Connection(), nullptr);
    FCore.ArchiveEmptyHU(FQuery, second, huID, hed::DUArchiveReason);
}

// Keyed by ROUTEID, so the HU's other routes keep their user.
void TCHUEnquiry::SetRouteUser(int routeID, const QVariant &uid)
{
    RunSQL(FQuery, QStringLiteral("update HUROUTE set JOBUID = :JOBUID::int where ROUTEID = :ROUTEID::int"),
           {{QStringLiteral("JOBUID"), uid}, {QStringLiteral("ROUTEID"), routeID}});
}

// Changes the priority of one route and leaves its JOBUID alone.
void TCHUEnquiry::SetRoutePriority(int routeID, const QVariant &priority)
{
    RunSQL(FQuery, QStringLiteral("update HUROUTE set JOBPRIORITY = :JOBPRIORITY::int where ROUTEID = :ROUTEID::int"),
           {{QStringLiteral("JOBPRIORITY"), priority}, {QStringLiteral("ROUTEID"), routeID}});
}
