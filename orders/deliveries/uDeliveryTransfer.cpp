/*
 * Moves a delivery's stock to a new delivery on another purchase order. Transfer opens and commits
 * a transaction around TransferJoined, which does the work and can also join a caller's
 * transaction. TransferJoined locks and checks the order, creates the delivery header, then goes
 * through the handling units one by one, checking and booking each line before linking the unit to
 * the new delivery. Checks and writes alternate, so a refusal can come after rows were written,
 * and only the transaction's rollback undoes them. All statements share one query object, so
 * results are copied out before the next statement runs.
 */
#include "orders/deliveries/uDeliveryTransfer.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/stock/uStockStatuses.h"
#include "core/stock/uStockWrites.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <vector>

namespace {

// The first is the status the purchase order must have; the next two are given to the new delivery
// and to new intake lines. The last two mark the delivery line's transaction type and the reason
// of the stock adjustment.
constexpr int kDtOpenPO = 1020;
constexpr int kDtNewDelivery = 1040;
constexpr int kDtNewIntakeLine = 1030;
constexpr int kDtReceipt = 101;
constexpr int kDtTransferReason = 402;

// A copy of one unit's row, held because the query is reused while the units are processed.
struct TDtHU
{
    int HUID = 0, StatusID = 0;
    QString HUNo;
};

// A copy of one stock line. Allocated means that the line carries an ORDERLINEID.
struct TDtLine
{
    int HULineID = 0, ItemID = 0, ProductID = 0, UnitQty = 0, StatusID = 0;
    bool Allocated = false;
    QString StatusDesc;
};

} // namespace

TCDeliveryTransfer::TCDeliveryTransfer(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

int TCDeliveryTransfer::Transfer(int deliveryID, const QString &targetPONo)
{
    // An exception from TransferJoined skips the Commit, so nothing of a refused transfer remains.
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    const int made = TransferJoined(deliveryID, targetPONo);
    transaction.Commit();
    return made;
}

int TCDeliveryTransfer::TransferJoined(int deliveryID, const QString &targetPONo)
{
    // Row locks taken with "for update" last only until the transaction ends, and later refusals
    // rely on a rollback, so working without a transaction is refused first.
    RequireTransaction(FQuery, QStringLiteral("Transferring a delivery"));
    const QString poNo = targetPONo.trimmed();
    if (poNo.isEmpty())
        throw Exception(QStringLiteral("Target PO cannot be blank"));

    // Locked: two transfers onto one order raise its intake lines one after the other.
    RunSQL(FQuery,
           QStringLiteral("select POID, STATUSID, DELIVERYID, trim(REF1) as REF1, trim(REF2) as REF2"
                          " from POHEADER where PONO = :PONO for update"),
           {{QStringLiteral("PONO"), poNo}});
    if (FQuery.Eof())
        throw Exception(QStringLiteral("PO ") + poNo + QStringLiteral(" does not exist"));
    // Everything needed from the order is read before Close, as the following lookups run on the
    // same query.
    const int poID = FQuery.FieldByName("POID").AsInteger();
    const int poStatus = FQuery.FieldByName("STATUSID").AsInteger();
    const bool hasDelivery = !FQuery.FieldByName("DELIVERYID").IsNull();
    const QVariant ref1 = FQuery.FieldByName("REF1").AsVariant(), ref2 = FQuery.FieldByName("REF2").AsVariant();
    FQuery.Close();
    if (poStatus != kDtOpenPO)
        throw Exception(QStringLiteral("PO ") + poNo + QStringLiteral(" is not in an open status"));
    if (hasDelivery)
        throw Exception(QStringLiteral("PO ") + poNo + QStringLiteral(" has an active delivery against it"));
    // When this key is off, the new delivery gets null references instead of the order's REF1 and
    // REF2.
    const bool copyRefs = FCore.GetSystemKeyBool(FQuery, QStringLiteral("COPY_POREF_TO_DELIVERY"));

    // Should several bins share the configured number, the one with the lowest id is used.
    const int binID = SelectInt(FQuery, QStringLiteral("select BINID from BINS where BINNO = :BINNO order by BINID limit 1"),
                                {{QStringLiteral("BINNO"), FCore.GetSystemKey(FQuery, QStringLiteral("DEFAULT_RECEIVE_BIN"))}});
    if (binID <= 0)
        throw Exception(QStringLiteral("Could not determine the default receiving bin number for the new delivery"));

    const int uid = FCore.User().FUID;
    // The header is written before any unit has been checked, because the delivery lines need its
    // id. A later refusal removes the row, but PostgreSQL does not give back a sequence value, so
    // refused transfers leave gaps in the delivery ids.
    const int newDelivery = SelectInt(
        FQuery,
        QStringLiteral("insert into DELIVERYHEADER (DELIVERYID, POID, ASNID, BINID, REF1, REF2, CREATEUID, CREATEDATE,"
                       " ARRIVALDATE, ALLOWMIXEDHU, ALLOWQTYCAPTURE, REQUIRESTACKING, STATUSID)"
                       " values (nextval('gen_deliveryid'), :POID::int, null, :BINID::int, :REF1, :REF2, :UID::int,"
                       " now(), now(), :MIXED::int, :QTYCAPTURE::int, :STACKING::int, :STATUSID::int)"
                       " returning DELIVERYID"),
        {{QStringLiteral("POID"), poID},
         {QStringLiteral("BINID"), binID},
         {QStringLiteral("REF1"), copyRefs ? ref1 : QVariant()},
         {QStringLiteral("REF2"), copyRefs ? ref2 : QVariant()},
         {QStringLiteral("UID"), uid},
         {QStringLiteral("MIXED"), FCore.GetSystemKeyBool(FQuery, QStringLiteral("ALLOWMIXEDHU")) ? 1 : 0},
         {QStringLiteral("QTYCAPTURE"), FCore.GetSystemKeyBool(FQuery, QStringLiteral("DELIVERY_ALLOW_QTY_CAPTURE")) ? 1 : 0},
         {QStringLiteral("STACKING"), FCore.GetSystemKeyBool(FQuery, QStringLiteral("STACKSTAGE_ASKFORPALLETNO")) ? 1 : 0},
         {QStringLiteral("STATUSID"), kDtNewDelivery}});

    // Locked in key order: a second transfer of the same delivery waits, then finds the
    // units gone to this one.
    std::vector<TDtHU> hus;
    RunSQL(FQuery,
           QStringLiteral("select HUID, HUNO, STATUSID from HUHEADER where DELIVERYID = :DELIVERYID::int"
                          " order by HUID for update"),
           {{QStringLiteral("DELIVERYID"), deliveryID}});
    for (; !FQuery.Eof(); FQuery.Next())
        hus.push_back({FQuery.FieldByName("HUID").AsInteger(), FQuery.FieldByName("STATUSID").AsInteger(),
                       FQuery.FieldByName("HUNO").AsString()});
    FQuery.Close();
    // Also the outcome for a delivery that was already transferred, since its units now carry
    // another delivery id.
    if (hus.empty())
        throw Exception(QStringLiteral("No stock found linked to delivery ") + QString::number(deliveryID));

    // A unit is booked completely before the next is checked. If the third of three is refused,
    // the bookings of the first two are undone with the transaction.
    for (const TDtHU &hu : hus) {
        if (hu.StatusID != kIdle)
            throw Exception(QStringLiteral("HU ") + hu.HUNo + QStringLiteral(" is not in IDLE status"));
        std::vector<TDtLine> lines;
        // The lock is limited to HULINE with "of l": PostgreSQL rejects "for update" on the
        // nullable side of an outer join, which is where ITEMS and STATUS stand here.
        RunSQL(FQuery,
               QStringLiteral("select l.HULINEID, l.ITEMID, it.PRODUCTID, l.UNITQTY, l.STATUSID,"
                              " l.ORDERLINEID is not null as ALLOCATED, st.STATUSDESC"
                              " from HULINE l left join ITEMS it on it.ITEMID = l.ITEMID"
                              " left join STATUS st on st.STATUSID = l.STATUSID"
                              " where l.HUID = :HUID::int order by l.HULINEID for update of l"),
               {{QStringLiteral("HUID"), hu.HUID}});
        for (; !FQuery.Eof(); FQuery.Next())
            lines.push_back({FQuery.FieldByName("HULINEID").AsInteger(), FQuery.FieldByName("ITEMID").AsInteger(),
                             FQuery.FieldByName("PRODUCTID").AsInteger(), FQuery.FieldByName("UNITQTY").AsInteger(),
                             FQuery.FieldByName("STATUSID").AsInteger(), FQuery.FieldByName("ALLOCATED").AsBoolean(),
                             FQuery.FieldByName("STATUSDESC").AsString()});
        FQuery.Close();
        // An empty unit stops the whole transfer; it is not skipped.
        if (lines.empty())
            throw Exception(QStringLiteral("HU ") + hu.HUNo + QStringLiteral(" is empty"));
        for (const TDtLine &line : lines) {
            if (line.StatusID != kAvailable)
                throw Exception(QStringLiteral("HU ") + hu.HUNo
                                + QStringLiteral(" contains stock that is not in available status, but in ")
                                + line.StatusDesc + QStringLiteral(" status"));
            if (line.Allocated)
                throw Exception(QStringLiteral("HU ") + hu.HUNo + QStringLiteral(" contains stock that allocated to an order"));
            const TSqlParams poItem{{QStringLiteral("POID"), poID},
                                    {QStringLiteral("ITEMID"), line.ItemID},
                                    {QStringLiteral("PRODUCTID"), line.ProductID}};
            // One product may appear on the order under one item only. If the order has item 70 of
            // product 7, a line with item 71 of product 7 is refused, while another line with item
            // 70 passes. Intake lines inserted earlier in this loop are counted as well, so two
            // items of one product within the delivery are refused too.
            if (SelectInt(FQuery,
                          QStringLiteral("select count(*) from INTAKELINE il join ITEMS it on it.ITEMID = il.ITEMID"
                                         " where il.POID = :POID::int and it.PRODUCTID = :PRODUCTID::int"
                                         " and il.ITEMID <> :ITEMID::int"),
                          poItem) > 0)
                throw Exception(QStringLiteral("HU ") + hu.HUNo
                                + QStringLiteral(" contains a product that already exists on the PO under a different item"));
            TSqlParams qty{{QStringLiteral("POID"), poID},
                           {QStringLiteral("ITEMID"), line.ItemID},
                           {QStringLiteral("QTY"), line.UnitQty}};
            // Raises all four quantities alike, as the stock counts as ordered, received, stacked
            // and staged at once. A line with ORDEREDQTY 10 and RECEIVEDQTY null becomes 14 and 4
            // for a quantity of 4. If the item has several intake lines on the order, only the one
            // with the lowest id is raised, so the quantity is not counted twice.
            int intakeLineID = SelectInt(
                FQuery,
                QStringLiteral("update INTAKELINE set ORDEREDQTY = coalesce(ORDEREDQTY, 0) + :QTY::int,"
                               " RECEIVEDQTY = coalesce(RECEIVEDQTY, 0) + :QTY::int,"
                               " STACKEDQTY = coalesce(STACKEDQTY, 0) + :QTY::int,"
                               " STAGEDQTY = coalesce(STAGEDQTY, 0) + :QTY::int"
                               " where INTAKELINEID = (select min(INTAKELINEID) from INTAKELINE"
                               " where POID = :POID::int and ITEMID = :ITEMID::int) returning INTAKELINEID"),
                qty);
            // Added only now because the update above has no placeholders for them; the insert
            // below needs both.
            qty.append({QStringLiteral("UID"), uid});
            qty.append({QStringLiteral("STATUSID"), kDtNewIntakeLine});
            // No id came back, so the order has no line for this item yet. Two stock lines of 5
            // and 3 for a new item insert a line with 5, which the second pass then raises to 8.
            if (intakeLineID <= 0)
                intakeLineID = SelectInt(
                    FQuery,
                    QStringLiteral("insert into INTAKELINE (POID, ITEMID, ORDEREDQTY, RECEIVEDQTY, STACKEDQTY, STAGEDQTY,"
                                   " CREATEUID, STATUSID) values (:POID::int, :ITEMID::int, :QTY::int, :QTY::int,"
                                   " :QTY::int, :QTY::int, :UID::int, :STATUSID::int) returning INTAKELINEID"),
                    qty);
            const TSqlParams common{{QStringLiteral("UID"), uid},
                                    {QStringLiteral("HUID"), hu.HUID},
                                    {QStringLiteral("ITEMID"), line.ItemID},
                                    {QStringLiteral("QTY"), line.UnitQty}};
            // The location is copied as text from where the unit stands now, not from the new
            // delivery's receiving bin. The outer joins still give a row, with nulls, for a unit
            // whose bin, area or building is not found, and a blank pallet number is stored as
            // null.
            RunSQL(FQuery,
                   QStringLiteral("insert into DELIVERYLINE (DELIVERYID, INTAKELINEID, TRANTYPEID, TRANUID, HUID,"
                                  " BUILDINGNO, AREANO, BINNO, PALLETNO, HUNO, ITEMID, RECEIVEDQTY, STACKEDQTY, STAGEDQTY)"
                                  " select :NEWDELIVERY::int, :INTAKELINEID::int, :TRANTYPEID::int, :UID::int, h.HUID,"
                                  " b.BUILDINGNO, a.AREANO, bn.BINNO, nullif(trim(h.PALLETNO), ''), h.HUNO,"
                                  " :ITEMID::int, :QTY::int, :QTY::int, :QTY::int"
                                  " from HUHEADER h left join BINS bn on bn.BINID = h.BINID"
                                  " left join AREAS a on a.AREAID = bn.AREAID"
                                  " left join BUILDINGS b on b.BUILDINGID = a.BUILDINGID where h.HUID = :HUID::int"),
                   common + TSqlParams{{QStringLiteral("NEWDELIVERY"), newDelivery},
                                       {QStringLiteral("INTAKELINEID"), intakeLineID},
                                       {QStringLiteral("TRANTYPEID"), kDtReceipt}});
            // Written with a negative quantity against the delivery the stock came from: a line of
            // 12 units is passed as -12 with the old delivery's id.
            TCStockAdjustments(FCore, FQuery)
                .WriteAtHU({.TranUID = uid, .ReasonID = kDtTransferReason, .ItemID = line.ItemID,
                            .UnitQty = -line.UnitQty, .HULineID = line.HULineID, .DeliveryID = deliveryID},
                           hu.HUID);
        }
        // Done once per unit, after all its lines are booked. From here on a search by the old
        // delivery id no longer finds the unit.
        RunSQL(FQuery, QStringLiteral("update HUHEADER set DELIVERYID = :NEWDELIVERY::int where HUID = :HUID::int"),
               {{QStringLiteral("NEWDELIVERY"), newDelivery}, {QStringLiteral("HUID"), hu.HUID}});
    }
    return newDelivery;
}

// Supplies the global core object, so a caller needs only its query; as with Transfer, it must not
// hold a transaction.
int TransferDeliveryToPO(TPgQuery &query, int deliveryID, const QString &targetPONo)
{
    return TCDeliveryTransfer(*gCore, query).Transfer(deliveryID, targetPONo);
}
