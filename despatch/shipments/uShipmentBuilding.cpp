/*
 * Writes shipments and the rows that hang on them while they are open, and supplies the SELECT
 * texts of the lists they are built from. Create inserts the row and then links each DU through
 * TCShipments; Edit and RemoveDU lock the shipment row before they judge its state, so a change by
 * another station waits until the caller's transaction ends. The statements share one query, so a
 * result or row count must be used before the next statement runs. The list functions are static
 * and only build text; the caller binds the parameters and opens it.
 */
#include "despatch/shipments/uShipmentBuilding.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "despatch/uRefusal.h"
#include "orders/shipments/uShipments.h"
#include "platform/db/pgquery.h"

namespace {

// The SQL texts below carry the same status as the literal 1500, so the constant and those texts
// have to change together.
constexpr int kShipmentOpen = 1500;

// The text is stored trimmed: " A1 " becomes "A1", and "   " becomes null rather than an empty
// string.
QVariant BlankAsNull(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? QVariant() : QVariant(trimmed);
}

// The columns a create and an edit both write.
TSqlParams FieldParams(int shipmentID, const TShipmentFields &fields)
{
    // The names must match the placeholders of both the insert and the update. The description is
    // left out because the two treat it differently: Create trims it, Edit stores it as given.
    return {{"BINID", fields.BinID},
            {"COURIERID", fields.CourierID},
            {"REF1", BlankAsNull(fields.Ref1)},
            {"REF2", BlankAsNull(fields.Ref2)},
            {"REF3", BlankAsNull(fields.Ref3)},
            {"SHIPBYDEST", fields.ShipByDest ? 1 : 0},
            {"ISXDOCK", fields.IsXDock ? 1 : 0},
            {"XDOCK", fields.XDockLocationID},
            {"SHIPMENTID", shipmentID}};
}

} // namespace

TCShipmentBuilding::TCShipmentBuilding(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

int TCShipmentBuilding::NewShipmentID()
{
    // The number is drawn before any row exists. A PostgreSQL sequence does not roll back, so a
    // creation given up after this leaves a gap in the numbers.
    return GetNextSequenceValue(FQuery, QStringLiteral("GEN_SHIPMENTID"));
}

int TCShipmentBuilding::CourierOfDU(int huID)
{
    // Lines whose order has no courier are filtered out before the first is picked, so a DU with
    // couriers null, 4 and 6 in HULINEID order gives 4.
    return SelectInt(FQuery,
                     QStringLiteral("select oh.COURIERID from HULINE hl join ORDERLINE ol on ol.ORDERLINEID ="
                                    " hl.ORDERLINEID join ORDERHEADER oh on oh.ORDERID = ol.ORDERID where hl.HUID ="
                                    " :HUID and oh.COURIERID is not null order by hl.HULINEID limit 1"),
                     {{"HUID", huID}});
}

// The shipment row goes in first because the links refer to it. A refusal at the third DU leaves
// the row and two links in the open transaction, and it is for the caller to roll them back.
void TCShipmentBuilding::Create(int shipmentID, const TShipmentFields &fields, std::optional<int> clientID,
                                const QList<int> &huIDs, const TCrossDockAnswers &answers)
{
    TSqlParams params = FieldParams(shipmentID, fields);
    params.append({"DESC", fields.Desc.trimmed()});
    params.append({"UID", FCore.User().FUID});
    // An absent client is bound as an untyped null, which is why the statement casts :CLIENTID to
    // integer.
    params.append({"CLIENTID", clientID ? QVariant(*clientID) : QVariant()});
    RunSQL(FQuery,
           QStringLiteral("insert into SHIPMENTS (SHIPMENTID, BINID, SHIPMENTDESC, SHIPMENTREF, SHIPMENTREF2, SHIPMENTREF3,"
                          " CREATEUID, STATUSID, COURIERID, ISXDOCK, XDOCKLOCATIONID, SHIPBYDEST, TMPCLIENTID) values"
                          " (:SHIPMENTID, :BINID, :DESC, :REF1, :REF2, :REF3, :UID, 1500, :COURIERID, :ISXDOCK, :XDOCK,"
                          " :SHIPBYDEST, cast(:CLIENTID as integer))"),
           params);
    // The linker works on the same query and therefore in the same transaction as the insert, so
    // it sees the shipment that is not yet committed.
    TCShipments links(FCore, FQuery);
    for (int huID : huIDs)
        links.AddDUToShipment(huID, shipmentID, answers);
}

// The steps run from the widest refusal to the narrowest: the row changed since it was loaded, the
// shipment is no longer open, a DU does not fit the courier. The update comes last, so a refusal
// leaves the row untouched.
void TCShipmentBuilding::Edit(int shipmentID, const TShipmentFields &fields, const TLoadedRows &loaded)
{
    // The version is read with "for update", so the row compared is also the row held until the
    // transaction ends. Without the lock another station could change it between the comparison
    // and the update.
    CheckUnchanged(FQuery, loaded,
                   QStringLiteral("select ") + RowVersionColumn(QStringLiteral("SHIPMENTS")) +
                       QStringLiteral(" from SHIPMENTS where SHIPMENTID = :SHIPMENTID for update"),
                   {{"SHIPMENTID", shipmentID}});
    LockOpen(shipmentID);
    // This comes after the lock because linking a DU locks the shipment too; no DU of another
    // courier can be added between this check and the update.
    CheckCourier(shipmentID, fields.CourierID);
    TSqlParams params = FieldParams(shipmentID, fields);
    params.append({"DESC", fields.Desc});
    // The client, the creator and the status are not among the columns set. The status test in the
    // where clause repeats what LockOpen has established.
    RunSQL(FQuery,
           QStringLiteral("update SHIPMENTS set SHIPMENTDESC = :DESC, BINID = :BINID, COURIERID = :COURIERID,"
                          " SHIPMENTREF = :REF1, SHIPMENTREF2 = :REF2, SHIPMENTREF3 = :REF3, SHIPBYDEST = :SHIPBYDEST,"
                          " ISXDOCK = :ISXDOCK, XDOCKLOCATIONID = :XDOCK where SHIPMENTID = :SHIPMENTID and STATUSID = 1500"),
           params);
}

// The editor's row may be stale: only a shipment still open, locked against a completion
// starting meanwhile, is changed.
void TCShipmentBuilding::LockOpen(int shipmentID)
{
    RunSQL(FQuery, QStringLiteral("select STATUSID from SHIPMENTS where SHIPMENTID = :SHIPMENTID for update"),
           {{"SHIPMENTID", shipmentID}});
    // A shipment that no longer exists returns no row and counts as not open, so it meets the same
    // refusal as a completed one.
    const bool open = !FQuery.Eof() && FQuery.FieldByName("STATUSID").AsInteger() == kShipmentOpen;
    // Closed before the refusal is raised, so that the shared query is not left open when the
    // exception passes through.
    FQuery.Close();
    if (!open)
        Refuse(QStringLiteral("Shipment not open. Cannot edit."));
}

// A DU whose order has no courier goes with any.
void TCShipmentBuilding::CheckCourier(int shipmentID, int courierID)
{
    // A null courier compared with <> gives null, not true, so such lines drop out of the count.
    // With courier 5 chosen, lines of couriers 5, null and 7 count 1, and the edit is refused. The
    // count is of lines rather than DUs, but only zero or not matters here.
    if (SelectInt(FQuery,
                  QStringLiteral("select count(*) from HUHEADER h join HULINE hl on hl.HUID = h.HUID join ORDERLINE ol"
                                 " on ol.ORDERLINEID = hl.ORDERLINEID join ORDERHEADER oh on oh.ORDERID = ol.ORDERID"
                                 " where h.SHIPMENTID = :SHIPMENTID and oh.COURIERID <> :COURIERID"),
                  {{"SHIPMENTID", shipmentID}, {"COURIERID", courierID}})
        > 0)
        Refuse(QStringLiteral("There are DU(s) in this shipment that cannot be shipped with the selected courier"));
}

void TCShipmentBuilding::AddDestinations(int shipmentID, const QList<int> &locationIDs)
{
    // An empty list runs no statement. The rows are inserted one by one, and a failure partway
    // leaves it to the caller to roll back those before it.
    for (int locationID : locationIDs)
        RunSQL(FQuery,
               QStringLiteral("insert into SHIPMENT_LOCATIONS (SHIPMENTID, LOCATIONID) values (:SHIPMENTID, :LOCATIONID)"),
               {{"SHIPMENTID", shipmentID}, {"LOCATIONID", locationID}});
}

// The ids are keys of SHIPMENT_LOCATIONS rows, as DestinationsSQL returns them in
// shipmentlocationid, not the LOCATIONID values that AddDestinations takes.
void TCShipmentBuilding::RemoveDestinations(int shipmentID, const QList<int> &shipmentLocationIDs)
{
    RunSQL(FQuery,
           QStringLiteral("delete from SHIPMENT_LOCATIONS where SHIPMENTID = :SHIPMENTID"
                          " and SHIPMENTLOCATIONID = any(cast(:IDS as int[]))"),
           {{"SHIPMENTID", shipmentID}, {"IDS", IdArrayText(shipmentLocationIDs)}});
}

void TCShipmentBuilding::RemoveDU(int huID, int shipmentID)
{
    // Locked first, as a link and a delete lock it: a link in hand is committed before the
    // emptied shipment is judged, so it is never deleted under a DU just linked to it.
    RunSQL(FQuery, QStringLiteral("select 1 from SHIPMENTS where SHIPMENTID = :SHIPMENTID for update"),
           {{"SHIPMENTID", shipmentID}});
    FQuery.Close();
    // Only while the shipment is still open: a completion in hand keeps its DUs.
    RunSQL(FQuery,
           QStringLiteral("update HUHEADER h set SHIPMENTID = null, SHIPMENTLINKUID = null,"
                          " SHIPMENTLINKDATE = null where h.HUID = :HUID and h.SHIPMENTID = :SHIPMENTID"
                          " and exists (select 1 from SHIPMENTS s where s.SHIPMENTID = h.SHIPMENTID"
                          " and s.STATUSID = 1500)"),
           {{"HUID", huID}, {"SHIPMENTID", shipmentID}});
    // Read straight after the update, since the setting read below uses the same query. No row is
    // also the outcome when the DU has meanwhile left this shipment, so that case is refused in
    // the same words.
    if (FQuery.RowsAffected() == 0)
        Refuse(QStringLiteral("Shipment not open. Cannot remove."));
    // The judgement comes after the unlink, because until then the DU itself still keeps the
    // shipment from being empty.
    if (!FCore.GetSystemKeyBool(FQuery, QStringLiteral("CREATE_EMPTY_SHIPMENTS")))
        DeleteIfEmpty(shipmentID);
}

// Emptiness is tested inside the delete, so a shipment with no DU but one destination stays, and
// finding nothing to delete is no error. The status is not tested here; RemoveDU has already
// established that the shipment is open.
void TCShipmentBuilding::DeleteIfEmpty(int shipmentID)
{
    RunSQL(FQuery,
           QStringLiteral("delete from SHIPMENTS s where s.SHIPMENTID = :SHIPMENTID and not exists"
                          " (select 1 from HUHEADER h where h.SHIPMENTID = s.SHIPMENTID) and not exists"
                          " (select 1 from SHIPMENT_LOCATIONS l where l.SHIPMENTID = s.SHIPMENTID)"),
           {{"SHIPMENTID", shipmentID}});
}

// The sort is appended unescaped and cannot be bound, so it has to be built from column names and
// never from typed text. This holds for the other list texts below as well. The order and status
// are left joined, so a line without them is still listed.
QString TCShipmentBuilding::DULinesSQL(const QString &sort)
{
    return QStringLiteral("select trim(oh.ORDERNO) as orderno, pr.STYLENO as styleno, pr.STYLEDESC as styledesc,"
                          " pr.COLOURCODE as colourcode, pr.SIZEDESC as sizedesc, pr.SKUNO as skuno,"
                          " i.ITEMATT1 as itematt1, i.ITEMATT2 as itematt2, i.ITEMATT3 as itematt3,"
                          " i.ITEMATT4 as itematt4, i.ITEMATTVALUE1 as itemattvalue1,"
                          " i.ITEMATTVALUE2 as itemattvalue2, i.ITEMATTVALUE3 as itemattvalue3,"
                          " hl.UNITQTY as unitqty, st.STATUSDESC as statusdesc"
                          " from HULINE hl join ITEMS i on i.ITEMID = hl.ITEMID"
                          " join PRODUCTMASTER pr on pr.PRODUCTID = i.PRODUCTID"
                          " left join ORDERLINE ol on ol.ORDERLINEID = hl.ORDERLINEID"
                          " left join ORDERHEADER oh on oh.ORDERID = ol.ORDERID"
                          " left join STATUS st on st.STATUSID = hl.STATUSID where hl.HUID = :HUID order by ") +
           (sort.isEmpty() ? QStringLiteral("oh.ORDERNO, pr.STYLENO, pr.COLOURDESC, pr.SIZESORT, hl.HULINEID") : sort);
}

QString TCShipmentBuilding::OpenShipmentsSQL(const QString &sort)
{
    // The casts give a null parameter a type that PostgreSQL can resolve. A TMPCLIENTID of -1
    // stands for several clients: it is labelled as such and passes the client filter for each
    // user, as does a shipment without a client.
    return QStringLiteral(
               "select s.SHIPMENTID as shipmentid, s.SHIPMENTDESC as shipmentdesc, b.BINNO as binno, s.BINID as binid,"
               " s.SHIPMENTREF as shipmentref, s.SHIPMENTREF2 as shipmentref2, s.SHIPMENTREF3 as shipmentref3,"
               " s.COURIERID as courierid, c.COURIERNAME as couriername, s.CREATEDATE as createdate,"
               " s.ISXDOCK as isxdock, s.XDOCKLOCATIONID as xdocklocationid, l.LOCATIONNAME1 as xdocklocationname,"
               " l.LOCATIONNO as xdocklocationno,"
               " trim(coalesce(u.USERNAME, '') || ' ' || coalesce(u.USERSURNAME, '')) as createuser,"
               " s.SHIPBYDEST as shipbydest, s.TMPCLIENTID as tmpclientid, ") +
           RowVersionColumn(QStringLiteral("SHIPMENTS"), QStringLiteral("s")) +
           QStringLiteral(", case when s.TMPCLIENTID = -1 then '(Multiple Clients)' else cl.CLIENTNAME end as clientname"
               " from SHIPMENTS s left join BINS b on b.BINID = s.BINID left join COURIERS c on c.COURIERID ="
               " s.COURIERID left join LOCATIONS l on l.LOCATIONID = s.XDOCKLOCATIONID left join SYSUSERS u on"
               " u.UID = s.CREATEUID left join CLIENTS cl on cl.CLIENTID = s.TMPCLIENTID"
               " where s.STATUSID = 1500 and (cast(:DESC as varchar) is null or s.SHIPMENTDESC = :DESC)"
               " and (cast(:FROM as date) is null or s.CREATEDATE >= :FROM)"
               " and (s.TMPCLIENTID is null or s.TMPCLIENTID = -1 or s.TMPCLIENTID = any(cast(:CLIENTS as int[])))"
               " order by ") +
           (sort.isEmpty() ? QStringLiteral("createdate desc, shipmentid") : sort);
}

QString TCShipmentBuilding::ShipmentDUsSQL(const QString &sort)
{
    // Lines are left joined and summed, so a DU without lines still appears, with a quantity of 0
    // from the coalesce. A column added to the select must also go into the group by.
    return QStringLiteral("select h.HUID as huid, h.HUNO as huno, b.BINNO as binno, h.HUWEIGHT as huweight,"
                          " h.CONFIRMDATE as confirmdate, coalesce(sum(hl.UNITQTY), 0) as unitqty from HUHEADER h"
                          " left join BINS b on b.BINID = h.BINID left join HULINE hl on hl.HUID = h.HUID"
                          " where h.SHIPMENTID = :SHIPMENTID group by h.HUID, h.HUNO, b.BINNO, h.HUWEIGHT,"
                          " h.CONFIRMDATE order by ") +
           (sort.isEmpty() ? QStringLiteral("huno") : sort);
}

QString TCShipmentBuilding::DestinationsSQL(const QString &sort)
{
    // Unlike in the other lists, the row key is added behind a given sort too: "locationname1"
    // becomes "locationname1, shipmentlocationid", which keeps destinations of equal name in a
    // fixed order.
    return QStringLiteral("select sl.SHIPMENTLOCATIONID as shipmentlocationid, l.LOCATIONNO as locationno,"
                          " l.LOCATIONNAME1 as locationname1, l.LOCATIONNAME2 as locationname2"
                          " from SHIPMENT_LOCATIONS sl join LOCATIONS l on l.LOCATIONID = sl.LOCATIONID"
                          " where sl.SHIPMENTID = :SHIPMENTID order by ") +
           (sort.isEmpty() ? QStringLiteral("shipmentlocationid") : sort + QStringLiteral(", shipmentlocationid"));
}

// The filters work on lines before the grouping, so with :CONFIRMED true a DU of 4 confirmed and 2
// unconfirmed units shows 4. The grouping includes the order's client, destination and hub, so a
// DU holding 3 units for one client and 5 for another gives two rows, not one of 8. Bind
// :CONFIRMED as true or false; a null acts like true.
QString TCShipmentBuilding::UnshippedDUsSQL(const QString &sort)
{
    // The order is inner joined, so a DU without an order line is not listed. The destination is
    // left joined, so an order whose DESTNO matches no location of type 2 still is. "nulls last"
    // is needed because PostgreSQL puts nulls first in a descending sort, which would lead with
    // the unconfirmed DUs.
    return QStringLiteral(
               "select h.HUID as huid, h.HUNO as huno, b.BINNO as binno, h.CREATEDATE as createdate,"
               " h.CONFIRMDATE as confirmdate, h.HUWEIGHT as huweight, a.AREADESC as areadesc,"
               " sum(hl.UNITQTY) as unitqty, dl.LOCATIONID as locationid, dl.PARENTLOCATIONID as parentlocationid,"
               " pl.ISXDOCK as parentisxdock, pl.LOCATIONNO as parentlocationno, oh.CLIENTID as clientid,"
               " cl.CLIENTNAME as clientname, oh.DESTHUB as desthub"
               " from HUHEADER h join HULINE hl on hl.HUID = h.HUID"
               " join ORDERLINE ol on ol.ORDERLINEID = hl.ORDERLINEID join ORDERHEADER oh on oh.ORDERID = ol.ORDERID"
               " left join BINS b on b.BINID = h.BINID left join AREAS a on a.AREAID = b.AREAID"
               " left join CLIENTS cl on cl.CLIENTID = oh.CLIENTID"
               " left join LOCATIONS dl on dl.LOCATIONTYPEID = 2 and dl.LOCATIONNO = oh.DESTNO"
               " left join LOCATIONS pl on pl.LOCATIONID = dl.PARENTLOCATIONID"
               " where h.HUTYPEID = 4 and h.SHIPMENTID is null and oh.CLIENTID = any(cast(:CLIENTS as int[]))"
               " and (cast(:BIN as varchar) is null or b.BINNO = :BIN)"
               " and (cast(:ORDERNO as varchar) is null or oh.ORDERNO = :ORDERNO)"
               " and (cast(:PALLET as varchar) is null or h.PALLETNO = :PALLET)"
               " and (cast(:DEST as varchar) is null or oh.DESTNO = :DEST)"
               " and (not cast(:CONFIRMED as boolean) or hl.STATUSID = 1320)"
               " group by h.HUID, h.HUNO, b.BINNO, h.CREATEDATE, h.CONFIRMDATE, h.HUWEIGHT, a.AREADESC,"
               " dl.LOCATIONID, dl.PARENTLOCATIONID, pl.ISXDOCK, pl.LOCATIONNO, oh.CLIENTID, cl.CLIENTNAME,"
               " oh.DESTHUB order by ") +
           (sort.isEmpty() ? QStringLiteral("confirmdate desc nulls last, huno") : sort);
}
