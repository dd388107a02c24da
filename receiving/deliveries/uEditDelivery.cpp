/*
 * Books a delivery for a purchase order and saves changes to an existing one, with the look-ups
 * and pre-checks the editor needs. The link between order and delivery is held on both sides:
 * DELIVERYHEADER carries the POID, and POHEADER.DELIVERYID marks the order as busy. CheckPO tests
 * that mark without a lock, and Book tests it again under one before writing. Update relies on the
 * row version that DeliverySQL selects along with the delivery.
 */
#include "receiving/deliveries/uEditDelivery.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

namespace editdelivery_detail {

// Shared by CheckPO and Book, so the early check and the one under the lock refuse in the same
// words.
const QString POMissing = QStringLiteral("PO not found.");
const QString POBusy =
    QStringLiteral("PO already has an active delivery. Multiple active deliveries on a single PO is not possible.");

// The values that Book and Update both write. ASNID and BLINDRECEIVE are left out because only
// Book stores them; a field added here needs its placeholder in both statements.
TSqlParams FieldParams(const TDeliveryFields &f)
{
    // Flags are stored as 1 or 0, and an unset date or route as null: AutoRouteID 0 becomes null,
    // not a reference to route 0. The expiry date needs both HasExpiry and a valid date, and
    // travels as ISO text, which is why both statements cast it to date.
    return {
        {QStringLiteral("ARRIVALDATE"), f.Arrival.isValid() ? QVariant(f.Arrival) : QVariant()},
        {QStringLiteral("BINID"), f.BinID},
        {QStringLiteral("REF1"), TextOrNull(f.Ref1)},
        {QStringLiteral("REF2"), TextOrNull(f.Ref2)},
        {QStringLiteral("REF3"), TextOrNull(f.Ref3)},
        {QStringLiteral("UREF1"), TextOrNull(f.URef1)},
        {QStringLiteral("BOE"), TextOrNull(f.BOE)},
        {QStringLiteral("ALLOWMIXEDHU"), f.AllowMixedHU ? 1 : 0},
        {QStringLiteral("ALLOWQTYCAPTURE"), f.QtyCapture ? 1 : 0},
        {QStringLiteral("REQUIRESTACKING"), f.RequireStacking ? 1 : 0},
        {QStringLiteral("ALLOWMIXEDITEMPALLET"), f.AllowMixedItemPallet ? 1 : 0},
        {QStringLiteral("ALLOWOVERRECEIVE"), f.AllowOverReceive ? 1 : 0},
        {QStringLiteral("COMBINEPALLET"), f.CombinePallet ? 1 : 0},
        {QStringLiteral("AUTOROUTEID"), f.AutoRouteID > 0 ? QVariant(f.AutoRouteID) : QVariant()},
        {QStringLiteral("EXPIRYDATE"),
         f.HasExpiry && f.ExpiryDate.isValid() ? QVariant(f.ExpiryDate.toString(Qt::ISODate)) : QVariant()},
    };
}

} // namespace editdelivery_detail

using namespace editdelivery_detail;

TCEditDelivery::TCEditDelivery(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

QString TCEditDelivery::DoorsSQL()
{
    return QStringLiteral("select b.BINID, a.AREANO, b.BINNO from AREAS a join BINS b on b.AREAID = a.AREAID "
                          "where a.AREATYPEID = 5 order by a.AREANO, b.BINNO");
}

QString TCEditDelivery::ASNChoicesSQL()
{
    // The grouping folds the many lines of a notice into one choice. The left join keeps lines
    // without a notice, and "nulls first" puts that choice at the top.
    return QStringLiteral("select il.ASNID, a.ASNNO from INTAKELINE il left join ASNHEADER a on a.ASNID = il.ASNID "
                          "where il.POID = :POID group by il.ASNID, a.ASNNO order by a.ASNNO nulls first");
}

QString TCEditDelivery::DeliverySQL()
{
    // The row version is read in the same statement as the fields, so it belongs to exactly the
    // values the editor shows. Left joins keep a delivery that has no notice.
    return QStringLiteral("select dh.*, po.PONO, asn.ASNNO, ") +
           RowVersionColumn(QStringLiteral("DELIVERYHEADER"), QStringLiteral("dh")) +
           QStringLiteral(" from DELIVERYHEADER dh "
                          "left join POHEADER po on po.POID = dh.POID left join ASNHEADER asn on asn.ASNID = dh.ASNID "
                          "where dh.DELIVERYID = :DELIVERYID");
}

// The delivery being edited is left out, or its own reference would count as taken.
bool TCEditDelivery::UniqueRefTaken(const QString &uref, int leaveOutDeliveryID)
{
    return SelectInt(FQuery,
                     QStringLiteral("select count(*) from DELIVERYHEADER where UREF1 = :UREF1 and DELIVERYID <> :ID"),
                     {{QStringLiteral("UREF1"), uref.trimmed()}, {QStringLiteral("ID"), leaveOutDeliveryID}})
           > 0;
}

// With booking false only the order's existence matters. The answer can be out of date by the time
// of saving, as nothing is locked here.
void TCEditDelivery::CheckPO(int poID, bool booking)
{
    RunSQL(FQuery, QStringLiteral("select DELIVERYID from POHEADER where POID = :POID"), {{QStringLiteral("POID"), poID}});
    const bool found = !FQuery.Eof();
    // A missing row and a null DELIVERYID are different answers, so the field is read only when
    // there is a row, and before the query is closed.
    const bool busy = found && !FQuery.FieldByName("DELIVERYID").IsNull();
    FQuery.Close();
    if (!found)
        throw Exception(POMissing);
    if (booking && busy)
        throw Exception(POBusy);
}

// A null cube counts like 0, and a product on three lines of the order counts once.
int TCEditDelivery::ProductsWithoutCube(int poID)
{
    return SelectInt(FQuery,
                     QStringLiteral("select count(distinct p.PRODUCTID) from INTAKELINE il "
                                    "join ITEMS i on i.ITEMID = il.ITEMID join PRODUCTMASTER p on p.PRODUCTID = i.PRODUCTID "
                                    "where il.POID = :POID and coalesce(p.PRODUCTCUBE, 0) = 0"),
                     {{QStringLiteral("POID"), poID}});
}

int TCEditDelivery::CustomerAutoRouteID(int customerID)
{
    return SelectInt(FQuery, QStringLiteral("select AUTOROUTEID from CUSTOMERS where CUSTOMERID = :ID"),
                     {{QStringLiteral("ID"), customerID}});
}

int TCEditDelivery::Book(int poID, const TDeliveryFields &fields)
{
    // Opened before the locking read, since a row lock lasts only as long as its transaction.
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    // Read again under a lock: a delivery booked meanwhile on another workstation wins.
    RunSQL(FQuery, QStringLiteral("select DELIVERYID from POHEADER where POID = :POID for update"),
           {{QStringLiteral("POID"), poID}});
    const bool found = !FQuery.Eof();
    const bool busy = found && !FQuery.FieldByName("DELIVERYID").IsNull();
    FQuery.Close();
    if (!found)
        throw Exception(POMissing);
    if (busy)
        throw Exception(POBusy);

    // Drawn after the refusals, so a refused booking uses up no key.
    const int deliveryID = GetNextSequenceValue(FQuery, QStringLiteral("GEN_DELIVERYID"));
    TSqlParams params = FieldParams(fields);
    params.append({QStringLiteral("DELIVERYID"), deliveryID});
    params.append({QStringLiteral("POID"), poID});
    params.append({QStringLiteral("ASNID"), fields.ASNID});
    params.append({QStringLiteral("UID"), FCore.User().FUID});
    params.append({QStringLiteral("BLINDRECEIVE"), fields.BlindReceive ? 1 : 0});
    // The creation date is the database server's time, not the workstation's, and each new
    // delivery starts with status 1040.
    RunSQL(FQuery,
           QStringLiteral("insert into DELIVERYHEADER (DELIVERYID, POID, ASNID, ARRIVALDATE, BINID, REF1, REF2, REF3, "
                          "UREF1, BOE, ALLOWMIXEDHU, ALLOWQTYCAPTURE, REQUIRESTACKING, ALLOWMIXEDITEMPALLET, "
                          "ALLOWOVERRECEIVE, COMBINEPALLET, AUTOROUTEID, EXPIRYDATE, CREATEUID, CREATEDATE, STATUSID, "
                          "BLINDRECEIVE) values (:DELIVERYID, :POID, :ASNID, :ARRIVALDATE, :BINID, :REF1, :REF2, :REF3, "
                          ":UREF1, :BOE, :ALLOWMIXEDHU, :ALLOWQTYCAPTURE, :REQUIRESTACKING, :ALLOWMIXEDITEMPALLET, "
                          ":ALLOWOVERRECEIVE, :COMBINEPALLET, :AUTOROUTEID, cast(:EXPIRYDATE as date), :UID, now(), "
                          "1040, :BLINDRECEIVE)"),
           params);
    const QPair<QString, QVariant> delivery{QStringLiteral("DELIVERYID"), deliveryID};
    const QPair<QString, QVariant> po{QStringLiteral("POID"), poID};
    const QPair<QString, QVariant> notice{QStringLiteral("ASNID"), fields.ASNID};
    // With a notice, only the order's lines on that notice are tied to the delivery, and the
    // notice itself is marked. A null ASNID skips both updates.
    if (!fields.ASNID.isNull()) {
        RunSQL(FQuery,
               QStringLiteral("update INTAKELINE set DELIVERYID = :DELIVERYID where POID = :POID and ASNID = :ASNID"),
               {delivery, po, notice});
        RunSQL(FQuery, QStringLiteral("update ASNHEADER set DELIVERYID = :DELIVERYID where ASNID = :ASNID"),
               {delivery, notice});
    }
    // Sets the mark that the busy test reads; without it the same order could be booked a second
    // time.
    RunSQL(FQuery, QStringLiteral("update POHEADER set DELIVERYID = :DELIVERYID where POID = :POID"), {delivery, po});
    // Header, lines, notice and order become visible to other stations together.
    transaction.Commit();
    return deliveryID;
}

// Leaves the order, the notice, the status and the blind-receive flag as they were booked.
void TCEditDelivery::Update(int deliveryID, const TDeliveryFields &fields, const TLoadedRows &loaded)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    // The version is compared on the locked row, so nobody can change the delivery between this
    // check and the update below.
    CheckUnchanged(FQuery, loaded,
                   QStringLiteral("select ") + RowVersionColumn(QStringLiteral("DELIVERYHEADER")) +
                       QStringLiteral(" from DELIVERYHEADER where DELIVERYID = :DELIVERYID for update"),
                   {{QStringLiteral("DELIVERYID"), deliveryID}});
    TSqlParams params = FieldParams(fields);
    params.append({QStringLiteral("DELIVERYID"), deliveryID});
    RunSQL(FQuery,
           QStringLiteral("update DELIVERYHEADER set ARRIVALDATE = :ARRIVALDATE, BINID = :BINID, REF1 = :REF1, "
                          "REF2 = :REF2, REF3 = :REF3, UREF1 = :UREF1, ALLOWMIXEDHU = :ALLOWMIXEDHU, "
                          "ALLOWQTYCAPTURE = :ALLOWQTYCAPTURE, REQUIRESTACKING = :REQUIRESTACKING, BOE = :BOE, "
                          "ALLOWMIXEDITEMPALLET = :ALLOWMIXEDITEMPALLET, ALLOWOVERRECEIVE = :ALLOWOVERRECEIVE, "
                          "COMBINEPALLET = :COMBINEPALLET, AUTOROUTEID = :AUTOROUTEID, "
                          "EXPIRYDATE = cast(:EXPIRYDATE as date) where DELIVERYID = :DELIVERYID"),
           params);
    // No row matched, so the delivery no longer exists; raised before the commit.
    if (FQuery.RowsAffected() == 0)
        throw Exception(RecordGoneText);
    transaction.Commit();
}
