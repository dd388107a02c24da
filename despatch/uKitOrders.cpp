/*
 * Completes a kit order: its components leave stock and one unit of the finished kit is packed
 * into a DU for a promo order line. CompleteKit locks and reads the promo line, finds or creates
 * the DU, makes its checks, closes the kit order and then moves the stock and the line quantities.
 * PrepareDU can create the DU beforehand. Refusals are thrown as exceptions, some after rows were
 * written, so the whole call belongs in one transaction, which also keeps the row locks until the
 * end. FQuery is reused by nearly every step, so its values must be copied out before the next
 * one.
 */
#include "despatch/uKitOrders.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/stock/uStockWrites.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QList>

TCKitOrders::TCKitOrders(TCore &core, TPgQuery &query, TPgQuery &query2) : FCore(core), FQuery(query), FQuery2(query2)
{
}

// Returns the DU with its location, creating it in the given bin when the number is unknown. An
// existing DU keeps its own bin, whatever bin the kit names, and must be idle, of the right type
// and free of lines that are unpacked or belong to another order. A promoOrderID of 0 means that
// no promo order is known.
TCKitOrders::TDU TCKitOrders::FindOrCreateDU(const TKitCompletion &kit, int promoOrderID)
{
    const QString duNo = kit.DUNo.trimmed();
    // The lock covers only the HU row, as PostgreSQL refuses for update on the nullable side of a
    // left join. It keeps another completion from changing this DU's row until the transaction
    // ends.
    RunSQL(FQuery,
           QStringLiteral("select h.HUID, h.BINID, b.AREAID, a.BUILDINGID, h.STATUSID, h.HUTYPEID from HUHEADER h"
                          " left join BINS b on b.BINID = h.BINID left join AREAS a on a.AREAID = b.AREAID"
                          " where h.HUNO = :HUNO for update of h"),
           {{QStringLiteral("HUNO"), duNo}});
    TDU du;
    if (FQuery.IsEmpty()) {
        const QString binNo = kit.BinNo.trimmed();
        if (binNo.isEmpty())
            throw Exception(QStringLiteral("This DU does not exist yet. Please specify a bin number for the new DU."));
        RunSQL(FQuery,
               QStringLiteral("select b.BINID, b.AREAID, a.BUILDINGID from BINS b left join AREAS a on a.AREAID = b.AREAID"
                              " where b.BINNO = :BINNO"),
               {{QStringLiteral("BINNO"), binNo}});
        if (FQuery.IsEmpty())
            throw Exception(QStringLiteral("Bin %1 does not exist.").arg(binNo));
        du.BinID = FQuery.FieldByName("BINID").AsInteger();
        du.AreaID = FQuery.FieldByName("AREAID").AsInteger();
        du.BuildingID = FQuery.FieldByName("BUILDINGID").AsInteger();
        const QString pallet = kit.PalletNo.trimmed();
        // Type 4 and status 1053 are the values the checks below ask of an existing DU, so one
        // created here passes them when it is looked up again. A blank pallet number is stored as
        // null.
        RunSQL(FQuery,
               QStringLiteral("insert into HUHEADER (HUID, HUNO, HUTYPEID, BINID, STACKDATE, CREATEDATE, CREATEUID,"
                              " STATUSID, PALLETNO) values (nextval('GEN_HUID'), :HUNO, 4, :BINID::int, now(), now(),"
                              " :UID::int, 1053, :PALLETNO) returning HUID"),
               {{QStringLiteral("HUNO"), duNo},
                {QStringLiteral("BINID"), du.BinID},
                {QStringLiteral("UID"), FCore.User().FUID},
                {QStringLiteral("PALLETNO"), pallet.isEmpty() ? QVariant() : QVariant(pallet)}});
        du.HUID = FQuery.FieldByName("HUID").AsInteger();
        // A new DU has no lines yet, so the checks on status, type and contents are not needed.
        return du;
    }
    du.HUID = FQuery.FieldByName("HUID").AsInteger();
    du.BinID = FQuery.FieldByName("BINID").AsInteger();
    du.AreaID = FQuery.FieldByName("AREAID").AsInteger();
    du.BuildingID = FQuery.FieldByName("BUILDINGID").AsInteger();
    if (FQuery.FieldByName("STATUSID").AsInteger() != 1053)
        throw Exception(QStringLiteral("DU %1 is not in IDLE status.").arg(duNo));
    if (FQuery.FieldByName("HUTYPEID").AsInteger() != 4)
        throw Exception(QStringLiteral("DU %1 exists but is not a distribution unit.").arg(duNo));
    // One pass counts both kinds of unwanted line. "is distinct from" treats null as a value, so a
    // line without an order line counts as foreign, where <> would pass over it. An empty DU gives
    // 0 for both counts.
    RunSQL(FQuery,
           QStringLiteral("select count(*) filter (where ol.ORDERID is distinct from :ORDERID::int) as FOREIGNLINES,"
                          " count(*) filter (where hl.STATUSID <> 1300) as UNPACKED"
                          " from HULINE hl left join ORDERLINE ol on ol.ORDERLINEID = hl.ORDERLINEID"
                          " where hl.HUID = :HUID::int"),
           {{QStringLiteral("ORDERID"), promoOrderID}, {QStringLiteral("HUID"), du.HUID}});
    // Without its promo line there is no promo order to compare with: that refusal follows.
    if (promoOrderID != 0 && FQuery.FieldByName("FOREIGNLINES").AsInteger() > 0)
        throw Exception(kit.AddToKitLine ? QStringLiteral("DU %1 already contains stock for another promo order.").arg(duNo)
                                         : QStringLiteral("DU %1 cannot contain stock for multiple promo orders.").arg(duNo));
    if (FQuery.FieldByName("UNPACKED").AsInteger() > 0)
        throw Exception(kit.AddToKitLine ? QStringLiteral("DU %1 contain stock other than packed status.").arg(duNo)
                                         : QStringLiteral("DU %1 contains stock other than packed status.").arg(duNo));
    return du;
}

// Makes sure the DU exists before a kit is completed into it. An existing DU is left as it is and
// not checked here; CompleteKit does that through FindOrCreateDU.
void TCKitOrders::PrepareDU(const TKitCompletion &kit)
{
    if (SelectInt(FQuery, QStringLiteral("select count(*) from HUHEADER where HUNO = :HUNO"),
                  {{QStringLiteral("HUNO"), kit.DUNo.trimmed()}})
        > 0)
        return;
    FindOrCreateDU(kit, 0);
}

// Completes one kit, always a single unit. The order of the steps matters: the tests on the promo
// line come before the kit order is closed, and the kit order is closed before stock moves, so a
// second completion of the same kit stops before it can take the components again.
void TCKitOrders::CompleteKit(const TKitCompletion &kit)
{
    const int uid = FCore.User().FUID;
    // The promo line first, locked: two kits of one promo line queue here.
    RunSQL(FQuery,
           QStringLiteral("select ol.ORDERID, ol.PRODUCTID, ol.CUSTOMERID, ol.ITEMATT1, ol.ITEMATT2, ol.ITEMATT3,"
                          " ol.ITEMATT4, ol.ITEMATT5, ol.QTYORDERED, ol.QTYPD, ol.QTYNW, pm.SKUNO from ORDERLINE ol"
                          " left join PRODUCTMASTER pm on pm.PRODUCTID = ol.PRODUCTID"
                          " where ol.ORDERLINEID = :ID::int for update of ol"),
           {{QStringLiteral("ID"), kit.PromoOrderLineID}});
    // Read under the lock, tested after the DU as the close does in its order: DU, SKU, promo line.
    const bool found = !FQuery.IsEmpty();
    // These values are copied out now because FindOrCreateDU runs its own statements on the same
    // query. A missing promo line leaves them at zero or empty.
    const int promoOrderID = found ? FQuery.FieldByName("ORDERID").AsInteger() : 0;
    const int productID = found ? FQuery.FieldByName("PRODUCTID").AsInteger() : 0;
    const int customerID = found ? FQuery.FieldByName("CUSTOMERID").AsInteger() : 0;
    QString atts[5];
    for (int n = 0; n < 5 && found; ++n)
        atts[n] = FQuery.FieldByName(QStringLiteral("ITEMATT%1").arg(n + 1)).AsString();
    // With 10 ordered, 9 packed still lets a kit through and 10 packed does not.
    const bool fullyPacked = found && FQuery.FieldByName("QTYPD").AsInteger() >= FQuery.FieldByName("QTYORDERED").AsInteger();
    const bool noNewLeft = found && FQuery.FieldByName("QTYNW").AsInteger() < 1;
    const QString skuNo = found ? FQuery.FieldByName("SKUNO").AsString() : QString();

    const TDU du = FindOrCreateDU(kit, promoOrderID);
    // A missing promo line fails this test too, so with CheckSKU set the user sees the SKU message
    // and not the one below.
    if (kit.CheckSKU && (!found || skuNo != kit.SKUNo.trimmed()))
        throw Exception(QStringLiteral("SKU %1 is not a valid product on the promo order.").arg(kit.SKUNo.trimmed()));
    if (!found)
        throw Exception(QStringLiteral("SYSERR454: Unable to find promo order line."));
    if (fullyPacked)
        throw Exception(QStringLiteral("Promo order is already fully packed."));
    if (noNewLeft)
        throw Exception(QStringLiteral("Promo order line has no new quantity left."));
    // The finished kit is stocked as the promo line's product, with that line's customer and
    // attributes, not those of the kit order.
    const int kitItemID = FCore.FindOrCreateItem(FQuery, productID, customerID, atts[0], atts[1], atts[2], atts[3],
                                                 atts[4], QString(), QString(), QString());

    // Closing the kit order decides between two workstations: only one update finds it open.
    RunSQL(FQuery,
           QStringLiteral("update ORDERHEADER set STATUSID = 1450, CLOSEDATE = now(), CLOSEUID = :UID::int,"
                          " CLOSEREASON = 'Kit complete' where ORDERID = :ID::int and STATUSID <> 1450"
                          " returning ORDERID"),
           {{QStringLiteral("UID"), uid}, {QStringLiteral("ID"), kit.KitOrderID}});
    // No row came back, so nothing was closed. The order number is read only for the message, and
    // the ID stands in for it when the order is not found.
    if (FQuery.IsEmpty()) {
        RunSQL(FQuery, QStringLiteral("select ORDERNO from ORDERHEADER where ORDERID = :ID::int"),
               {{QStringLiteral("ID"), kit.KitOrderID}});
        throw Exception(QStringLiteral("Kit order %1 has already been completed.")
                            .arg(FQuery.IsEmpty() ? QString::number(kit.KitOrderID)
                                                  : FQuery.FieldByName("ORDERNO").AsString()));
    }
    // Both assignments read the values from before the update, so a line with QTYPD 3 and QTYCM 0
    // ends with 0 and 3.
    RunSQL(FQuery, QStringLiteral("update ORDERLINE set QTYCM = QTYCM + QTYPD, QTYPD = 0 where ORDERID = :ID::int"),
           {{QStringLiteral("ID"), kit.KitOrderID}});

    // The components leave stock; their emptied HUs are archived.
    RunSQL(FQuery,
           QStringLiteral("with gone as (delete from HULINE hl using ORDERLINE ol where ol.ORDERLINEID = hl.ORDERLINEID"
                          " and ol.ORDERID = :ID::int returning hl.HULINEID, hl.HUID, hl.ITEMID, hl.UNITQTY,"
                          " hl.ORDERLINEID), written as (")
               + TCStockAdjustments::InsertSelect(
                   {.TranUID = QStringLiteral(":UID::int"), .ReasonID = QStringLiteral(":REASON::int"),
                    .ItemID = QStringLiteral("g.ITEMID"), .UnitQty = QStringLiteral("-g.UNITQTY"),
                    .BuildingID = QStringLiteral("a.BUILDINGID"), .AreaID = QStringLiteral("b.AREAID"),
                    .BinID = QStringLiteral("h.BINID"), .HUNo = QStringLiteral("h.HUNO"),
                    .HUID = QStringLiteral("g.HUID"), .HULineID = QStringLiteral("g.HULINEID"), .OrderID = QStringLiteral(":ID::int"),
                    .OrderLineID = QStringLiteral("g.ORDERLINEID")},
                   QStringLiteral("from gone g join HUHEADER h on h.HUID = g.HUID left join BINS b on b.BINID = h.BINID"
                                  " left join AREAS a on a.AREAID = b.AREAID"))
               + QStringLiteral(") select distinct HUID from gone"),
           {{QStringLiteral("ID"), kit.KitOrderID}, {QStringLiteral("UID"), uid},
            {QStringLiteral("REASON"), KitReason}});
    // The statement deletes the component lines, writes a negative adjustment for each and returns
    // each HU once, however many lines it lost. The IDs go into a list first because
    // ArchiveEmptyHU is given the same query and would upset the loop over it.
    QList<int> emptied;
    for (FQuery.First(); !FQuery.Eof(); FQuery.Next())
        emptied << FQuery.FieldByName("HUID").AsInteger();
    for (int huID : emptied)
        FCore.ArchiveEmptyHU(FQuery, FQuery2, huID, KitReason);

    int kitLineID = 0;
    // An added kit joins the packed line of the same item with the lowest HULINEID in the DU, so a
    // line of 4 units becomes 5. If there is none, kitLineID stays 0 and a new line is inserted
    // below.
    if (kit.AddToKitLine) {
        RunSQL(FQuery,
               QStringLiteral("update HULINE set UNITQTY = UNITQTY + 1 where HULINEID = (select HULINEID from HULINE"
                              " where HUID = :HUID::int and ITEMID = :ITEMID::int and STATUSID = 1300"
                              " order by HULINEID limit 1) returning HULINEID"),
               {{QStringLiteral("HUID"), du.HUID}, {QStringLiteral("ITEMID"), kitItemID}});
        if (!FQuery.IsEmpty())
            kitLineID = FQuery.FieldByName("HULINEID").AsInteger();
    }
    if (kitLineID == 0) {
        // The new line carries the promo order line, which is how FindOrCreateDU later recognises
        // the DU's contents as belonging to this promo order.
        RunSQL(FQuery,
               QStringLiteral("insert into HULINE (HULINEID, HUID, ITEMID, UNITQTY, ORDERLINEID, CREATEUID, STATUSID)"
                              " values (nextval('GEN_HULINEID'), :HUID::int, :ITEMID::int, 1, :LINE::int, :UID::int,"
                              " 1300) returning HULINEID"),
               {{QStringLiteral("HUID"), du.HUID}, {QStringLiteral("ITEMID"), kitItemID},
                {QStringLiteral("LINE"), kit.PromoOrderLineID}, {QStringLiteral("UID"), uid}});
        kitLineID = FQuery.FieldByName("HULINEID").AsInteger();
    }
    // The counterpart of the negative component entries: one unit of the kit comes in at the DU's
    // location, under the same reason.
    TCStockAdjustments(FCore, FQuery)
        .Write({.TranUID = uid, .ReasonID = KitReason, .ItemID = kitItemID, .UnitQty = 1,
                .BuildingID = du.BuildingID, .AreaID = du.AreaID, .BinID = du.BinID, .HUNo = kit.DUNo.trimmed(),
                .HUID = du.HUID, .HULineID = kitLineID, .OrderID = kit.KitOrderID,
                .OrderLineID = kit.PromoOrderLineID});
    // One unit moves from new to packed and their sum stays the same: 3 new and 7 packed become 2
    // and 8. The test for new quantity above, made under the row lock, keeps QTYNW from going
    // below zero.
    RunSQL(FQuery, QStringLiteral("update ORDERLINE set QTYNW = QTYNW - 1, QTYPD = QTYPD + 1 where ORDERLINEID = :LINE::int"),
           {{QStringLiteral("LINE"), kit.PromoOrderLineID}});
}
