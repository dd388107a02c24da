/*
 * Confirms a distribution unit: it is locked and checked, its lines become confirmed stock with a
 * movement each, its header is stamped, and its orders are despatched where the settings ask for
 * it. Refusals travel as exceptions, which ConfirmDUUnit turns into LastError and a rollback.
 * ReadDU, ReadOrder and ReadOrders supply the dialog beforehand; they take no locks and let a
 * refusal reach their caller. The steps of a confirmation share members such as FHUID, FSettings
 * and FTrackingNo, which early steps fill and later ones read, so their order is fixed.
 */
#include "despatch/despatching/uDUConfirm.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/grid/uGridTools.h"
#include "core/stock/uHURouting.h"
#include "core/stock/uStockStatuses.h"
#include "core/stock/uStockWrites.h"
#include "despatch/despatching/uOrders.h"
#include "despatch/uRefusal.h"
#include "platform/db/pgquery.h"

#include <QDateTime>
#include <QRegularExpression>

#include <optional>
#include <stdexcept>
#include <utility>

namespace {

// The movement type that ConfirmLines writes for each line it confirms.
constexpr int kConfirmMovement = 130;
// The queries in ReadOrder and CheckOrderDespatchData carry this 4 as a literal in their text, so
// a change here has to be made there too.
constexpr int kDUType = 4;

QVariant NullIfBlank(const QString &text)
{
    // Blanks alone become null, but other text is passed on untrimmed: " A1" keeps its leading
    // space.
    return text.trimmed().isEmpty() ? QVariant() : QVariant(text);
}

QVariant NullIfZero(int value)
{
    // An id of 0 means none was given; stored as null it does not point to a row that is not
    // there.
    return value == 0 ? QVariant() : QVariant(value);
}

// The order-line column a confirmed line's quantity leaves, empty for another status.
QString ColumnOf(int status)
{
    // The name returned is put into the text of an UPDATE by ConfirmLines, so it has to stay one
    // of these fixed column names and never come from input.
    switch (status) {
    case kPacked: return QStringLiteral("QTYPD");
    case kChecked: return QStringLiteral("QTYCK");
    case kDespatched: return QStringLiteral("QTYDP");
    case kSealed: return QStringLiteral("QTYSL");
    default: return {};
    }
}

// What stops a DU from being confirmed, in the order it is checked: when the dialog
// loads the DU and again under the lock, each time in its own words. du is on the
// DU's HUHEADER row; no is the trimmed number.
void RefuseDUState(TPgQuery &du, const QString &no, bool loading)
{
    // Called only inside the branches that have found a confirmation or a shipment, so the date is
    // formatted just for a refusal that names it.
    auto date = [&](const char *field) {
        return du.FieldByName(field).AsDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    };
    if (du.FieldByName("HUTYPEID").AsInteger() != kDUType)
        Refuse(loading ? QStringLiteral("HU ") + no + QStringLiteral(" exists, but is not a distribution unit.")
                       : QStringLiteral("HU exists, but is not a distribution unit"));
    // Checked ahead of the shipment, so a DU that is both confirmed and shipped is refused as
    // confirmed.
    if (!du.FieldByName("CONFIRMDATE").IsNull())
        Refuse(loading ? QStringLiteral("DU ") + no + QStringLiteral(" has already been confirmed \non ")
                             + date("CONFIRMDATE") + u'.'
                       : QStringLiteral("This DU has already been confirmed on ") + date("CONFIRMDATE"));
    if (!du.FieldByName("SHIPMENTID").IsNull())
        Refuse(loading ? QStringLiteral("DU ") + no + QStringLiteral(" has already been shipped \non ")
                             + date("SHIPMENTLINKDATE") + u'.'
                       : QStringLiteral("This DU has already been shipped on ") + date("SHIPMENTLINKDATE"));
    // The one check with the same words on both occasions. It comes last, so a more telling reason
    // is given first.
    if (du.FieldByName("STATUSID").AsInteger() != kIdle)
        Refuse(QStringLiteral("DU ") + no + QStringLiteral(" is not in an IDLE status."));
}

// The settings a confirmation reads, in one statement at the start of each call.
const QStringList kSettingKeys{"CONFIRM_ALLOWOPENORDERS",  "CONFIRM_DESPATCHED_DUS",       "AUTO_DESPATCH",
                               "CONFIRM_CHECKED_DUS",      "AUTO_DESPATCH_LASTCARTON",     "PREVENT_DUCONFIRM_NO_INVOICE",
                               "DUCONF_ROUTEDU_TO_SHIPBIN", "MULTIPLE_ORDERS_PER_DU",      "CALCULATE_DU_SERVICELEVEL",
                               "SERVICELEVEL_PROCEDURE"};

} // namespace

// Four more queries on the caller's connection: they work in the same transaction and see its
// uncommitted changes, while a walk on one can stay open as others count and write.
TCDUConfirm::TCDUConfirm(TCore &core, TPgQuery &query)
    : FCore(core), FQuery(query), FCount(std::make_unique<TPgQuery>(query.Connection(), nullptr)),
      FRead(std::make_unique<TPgQuery>(query.Connection(), nullptr)),
      FWalk(std::make_unique<TPgQuery>(query.Connection(), nullptr)),
      FWrite(std::make_unique<TPgQuery>(query.Connection(), nullptr))
{
}

TCDUConfirm::~TCDUConfirm() = default;

bool TCDUConfirm::ConfirmDUUnit(const QString &duNo, int dimensionID, double weight, int targetBinID,
                                int requireWeightAndDims, bool ownTransaction)
{
    // Cleared first, so after a success no message of an earlier call is left behind.
    LastError.clear();
    // Refused before any statement.
    if (duNo.trimmed().isEmpty() || duNo.contains(u'&')) {
        LastError = QStringLiteral("Invalid DU number.");
        return false;
    }
    // Stays empty when the caller runs the transaction. Commit and rollback are then the caller's
    // duty, and after a false result it has to roll back, because some steps may already have
    // written.
    std::optional<TQueryTransaction> transaction;
    try {
        // Started inside the try, so a transaction that cannot be started also ends as LastError
        // and false.
        if (ownTransaction)
            transaction.emplace(StartQueryTransaction(FQuery, true));
        Confirm(duNo, dimensionID, weight, targetBinID, requireWeightAndDims);
        if (transaction && transaction->Owns())
            transaction->Commit();
        return true;
    } catch (const std::exception &e) {
        // The one place where a refusal from any step becomes text for the caller. Database errors
        // derived from std::exception take the same way, so LastError can hold a technical message
        // too.
        LastError = QString::fromUtf8(e.what());
        if (transaction && transaction->Owns())
            transaction->Rollback();
        return false;
    }
}

// What one confirmation carries from step to step.
struct TCDUConfirm::TRun
{
    QString DUNo{}; // as passed in
    QString DU{};   // "DU " and the trimmed number, as the refusals name it
    // 0 means no dimension was chosen; it is stored as null.
    int DimensionID = 0;
    double Weight = 0;
    int TargetBinID = 0;
    THUPlace From{};      // where the DU stood
    double OldWeight = 0; // no stored weight counts as 0
    // Filled by ReadTarget and used as the destination of the movements. Both are null for a bin
    // that has no area.
    QVariant ToAreaID{}, ToBuildingID{};
    // An order despatched while settling the orders: its lines (now despatched) are the DU's
    // packed stock.
    bool DespatchedHere = false;
    QList<int> OpenOrders{}; // despatched at the last carton
};

// The steps in this order; the locks fall in it too: the DU, then its orders by key, then
// what the despatch of an order locks.
void TCDUConfirm::Confirm(const QString &duNo, int dimensionID, double weight, int targetBinID, int requireWeightAndDims)
{
    // The braces fill the first five fields by position, so a field inserted among them in TRun
    // would shift the values.
    TRun run{duNo, QStringLiteral("DU ") + duNo.trimmed(), dimensionID, weight, targetBinID};
    // Needs nothing from the DU, so bad input is refused before a lock is taken.
    CheckWeightAndDimension(run, requireWeightAndDims);
    // Sets FHUID, which the queries of the later steps select by.
    LockDU(run);
    // Has to come before the next step, the first to ask SettingOn.
    ReadSettings();
    // Checks all orders of the DU before anything is written, and works out the tracking number
    // and the ship bin used further down.
    CheckOrderDespatchData(duNo);
    ReadTarget(run);
    // Comes before the lines are confirmed, because an order despatched here changes the line
    // statuses that ConfirmLines accepts.
    SettleOrders(run);
    ConfirmLines(run);
    // Writes the target bin into the header, so the routing to the ship bin can only follow it.
    StampDU(run);
    if (FRouteToShipBin)
        TCHURouting(FCore, FQuery).RouteHUToBin(FHUID, FShipBinID);
    // At the last carton every order of the DU still open goes.
    for (int orderID : std::as_const(run.OpenOrders))
        DespatchOrder(orderID, true);
    // Left to the end so that it also reaches rows for this DU that a despatch earlier in the run
    // may have added.
    StampDespatchedStock(run);
}

void TCDUConfirm::CheckWeightAndDimension(const TRun &run, int requireWeightAndDims)
{
    // Only the value 1 asks for the checks; with any other value a weight of 0 and a missing
    // dimension go through.
    if (requireWeightAndDims != 1)
        return;
    // Zero and below: a scale that read nothing is no weight either.
    if (run.Weight <= 0)
        Refuse(QStringLiteral("Invalid weight for this DU."));
    if (run.DimensionID == 0)
        Refuse(QStringLiteral("Invalid dimension ID."));
    // The id is looked up although it is not 0, since the dimension may be unknown to the table.
    if (SelectInt(*FRead, QStringLiteral("select count(*) from DIMENSIONS where DIMENSIONID = :ID"),
                  {{"ID", run.DimensionID}})
        == 0)
        Refuse(QStringLiteral("Invalid dimension code for this DU."));
}

void TCDUConfirm::LockDU(TRun &run)
{
    LockOrdersOfDU(FQuery, run.DUNo);
    // Locked: of two workstations the second waits here and then finds the DU confirmed.
    RunSQL(FQuery,
           QStringLiteral("select ") + kHUPlaceColumns
               + QStringLiteral(", h.HUTYPEID, h.CONFIRMDATE, h.SHIPMENTID, h.SHIPMENTLINKDATE, h.HUWEIGHT, h.STATUSID"
                                " from HUHEADER h")
               + kHUPlaceJoins + QStringLiteral(" where h.HUNO = :HUNO for update of h"),
           {{"HUNO", run.DUNo}});
    if (FQuery.Eof())
        Refuse(QStringLiteral("Could not find DU '") + run.DUNo.trimmed() + QStringLiteral("'."));
    // The dialog made these checks without a lock, and another workstation may have confirmed or
    // shipped the DU since then. This second pass is the one that counts.
    RefuseDUState(FQuery, run.DUNo.trimmed(), false);
    // These members are set only once the DU has passed; after a refusal above they still hold the
    // values of an earlier call.
    Weight = run.Weight;
    FHUID = FQuery.FieldByName("HUID").AsInteger();
    FDUNo = run.DUNo;
    run.OldWeight = FQuery.FieldByName("HUWEIGHT").AsFloat();
    // Taken from the locked row, so the place the movements start from cannot change before they
    // are written.
    run.From = ReadHUPlace(FQuery);
    FQuery.Close();
}

void TCDUConfirm::ReadTarget(TRun &run)
{
    // The left join lets a bin without an area through, with null area and building; only an
    // unknown bin is refused.
    RunSQL(*FRead, QStringLiteral("select b.AREAID, a.BUILDINGID from BINS b left join AREAS a on a.AREAID = b.AREAID"
                                  " where b.BINID = :BINID"),
           {{"BINID", run.TargetBinID}});
    if (FRead->Eof())
        Refuse(QStringLiteral("Invalid target bin for DU ") + run.DUNo + QStringLiteral("."));
    run.ToAreaID = FRead->FieldByName("AREAID").AsVariant();
    run.ToBuildingID = FRead->FieldByName("BUILDINGID").AsVariant();
}

void TCDUConfirm::SettleOrders(TRun &run)
{
    // For an order not yet closed, allowOpen wins and leaves it open whatever the other two say.
    // Otherwise autoDespatch alone despatches it at once, autoDespatch with lastCarton waits for
    // its last DU, and without autoDespatch the DU is refused.
    const bool allowOpen = SettingOn("CONFIRM_ALLOWOPENORDERS");
    const bool autoDespatch = SettingOn("AUTO_DESPATCH");
    const bool lastCarton = SettingOn("AUTO_DESPATCH_LASTCARTON");
    // The DU's orders are locked, in key order, before their unconfirmed DUs are counted:
    // of two workstations confirming an order's last two DUs the second waits here, then
    // counts none left and despatches the order.
    RunSQL(*FWalk, QStringLiteral("select oh.ORDERID, oh.STATUSID, oh.CONFIRMFROMDATE from ORDERHEADER oh"
                                  " where oh.ORDERID in (select ol.ORDERID from HULINE hl"
                                  " join ORDERLINE ol on ol.ORDERLINEID = hl.ORDERLINEID where hl.HUID = :HUID)"
                                  " order by oh.ORDERID for update of oh"),
           {{"HUID", FHUID}});
    // FWalk stays open through the loop, so the count, the update and DespatchOrder have to use
    // the other queries.
    for (; !FWalk->Eof(); FWalk->Next()) {
        const int orderID = FWalk->FieldByName("ORDERID").AsInteger();
        // An order without the date has no limit. The comparison includes the time and uses the
        // workstation's clock, while the message shows the day alone: at 14:00 an order free from
        // 15:00 is refused with today's date.
        if (!FWalk->FieldByName("CONFIRMFROMDATE").IsNull()
            && FWalk->FieldByName("CONFIRMFROMDATE").AsDateTime() > QDateTime::currentDateTime())
            Refuse(QStringLiteral(" This order can only be confirmed on ")
                   + FWalk->FieldByName("CONFIRMFROMDATE").AsDateTime().date().toString(QStringLiteral("dd/MM/yyyy")));
        // A closed order needs no despatch and skips the settings, but it still gets the update at
        // the end of the loop.
        if (FWalk->FieldByName("STATUSID").AsInteger() != kOrderClosed) {
            // The refusal can come after an earlier order of the same DU has been despatched in
            // this loop; the rollback takes that back.
            if (!allowOpen && !autoDespatch)
                Refuse(run.DU + QStringLiteral(" contains an order that must first be despatched."));
            // Decided per order: another order of the DU still waiting for a carton keeps
            // only itself open.
            const bool otherUnconfirmed =
                autoDespatch && lastCarton
                && SelectInt(*FCount, QStringLiteral("select count(distinct hl.HUID) from HULINE hl"
                                                     " join ORDERLINE ol on ol.ORDERLINEID = hl.ORDERLINEID"
                                                     " join HUHEADER h on h.HUID = hl.HUID where ol.ORDERID = :ORDERID"
                                                     " and hl.HUID <> :HUID and h.CONFIRMDATE is null"),
                             {{"ORDERID", orderID}, {"HUID", FHUID}})
                       > 0;
            // Despatched before the DU is confirmed. The false means that stock spread over
            // several areas makes it fail, unlike the despatch at the last carton, which accepts
            // that.
            if (!allowOpen && autoDespatch && !lastCarton) {
                DespatchOrder(orderID, false);
                run.DespatchedHere = true;
            }
            // Take an order with DUs A and B. When A is confirmed B still counts as unconfirmed,
            // so the order stays open; when B is confirmed the count is 0 and the order is listed.
            // Confirm despatches it after this DU has been stamped.
            if (!allowOpen && autoDespatch && lastCarton && !otherUnconfirmed)
                run.OpenOrders.append(orderID);
        }
        // Done for every order of the DU, closed or open; StampDU sets the same value on the DU's
        // own header.
        RunSQL(*FWrite, QStringLiteral("update ORDERHEADER set EXPORTID_PP = -1 where ORDERID = :ORDERID"),
               {{"ORDERID", orderID}});
    }
}

void TCDUConfirm::ConfirmLines(const TRun &run)
{
    // Read after the orders are settled, so a line shows the status a despatch in this run has
    // left it with.
    RunSQL(*FWalk, QStringLiteral("select hl.HULINEID, hl.ITEMID, hl.ORDERLINEID, hl.UNITQTY, hl.STATUSID from HULINE hl"
                                  " where hl.HUID = :HUID order by hl.HULINEID"),
           {{"HUID", FHUID}});
    if (FWalk->Eof())
        Refuse(run.DU + QStringLiteral(" contains no data.  Please contact your systems administrator."));
    // Either setting admits checked and despatched lines alike, and the refusal below names the
    // statuses to match.
    const bool wider = SettingOn("CONFIRM_DESPATCHED_DUS") || SettingOn("CONFIRM_CHECKED_DUS");
    const QVariant pallet = NullIfBlank(run.From.PalletNo);
    // Writes through FWrite, since FWalk is still on the lines and FQuery is busy with the
    // updates.
    TCMovements movements(FCore, *FWrite);
    for (; !FWalk->Eof(); FWalk->Next()) {
        const int status = FWalk->FieldByName("STATUSID").AsInteger();
        const int qty = FWalk->FieldByName("UNITQTY").AsInteger();
        // The last condition takes a despatched line without either setting, when SettleOrders has
        // despatched an order of this DU in the same run.
        const bool passes = status == kPacked || status == kSealed
                            || (wider && (status == kChecked || status == kDespatched))
                            || (run.DespatchedHere && status == kDespatched);
        // Lines before this one are already updated by now. They are undone only by the rollback,
        // so a failure must not be swallowed on the way up.
        if (!passes)
            Refuse(run.DU + QStringLiteral(" contains ") + FormatThousands(qint64(qty))
                   + (wider ? QStringLiteral(" unit(s) not in PACKED, CHECKED, DESPATCHED or SEALED status.")
                            : QStringLiteral(" unit(s) not in PACKED or SEALED status.")));
        const QString column = ColumnOf(status);
        // The four statuses that can pass above all have a column, so this is reached only if
        // someone admits a further status there and forgets ColumnOf.
        if (column.isEmpty())
            Refuse(QStringLiteral("SYSERR834: DU contains stock not in PACKED, CHECKED, DESPATCHED or SEALED status."));
        const int lineID = FWalk->FieldByName("HULINEID").AsInteger();
        RunSQL(FQuery, QStringLiteral("update HULINE set STATUSID = :STATUSID::int where HULINEID = :ID"),
               {{"STATUSID", kConfirmed}, {"ID", lineID}});
        // Units change columns and the sum stays the same: a packed line of 12 takes 12 from QTYPD
        // and adds 12 to QTYCN. Qt's arg() replaces both places of %1, so the column read is also
        // the column written.
        RunSQL(FQuery, QStringLiteral("update ORDERLINE set %1 = %1 - :QTY, QTYCN = QTYCN + :QTY where ORDERLINEID = :ID")
                           .arg(column),
               {{"QTY", qty}, {"ID", FWalk->FieldByName("ORDERLINEID").AsVariant()}});
        // The unit and its number are the same on both sides, because the DU moves as a whole;
        // bin, area and building tell the places apart. A starting bin of 0 is written as null.
        movements.Write({.TranUID = UserID,
                         .TranTypeID = kConfirmMovement,
                         .HULineID = lineID,
                         .TranQty = qty,
                         .ItemID = FWalk->FieldByName("ITEMID").AsInteger(),
                         .From = {run.From.BuildingID, run.From.AreaID, NullIfZero(run.From.BinID.toInt()), pallet,
                                  FHUID, run.DUNo},
                         .To = {run.ToBuildingID, run.ToAreaID, run.TargetBinID, pallet, FHUID, run.DUNo},
                         .OrderLineID = FWalk->FieldByName("ORDERLINEID").AsVariant(),
                         .Note1 = NullIfBlank(run.From.Note1),
                         .Note2 = NullIfBlank(run.From.Note2),
                         .Note3 = NullIfBlank(run.From.Note3)});
    }
}

void TCDUConfirm::StampDU(const TRun &run)
{
    // Compared with the bin read under the lock. A DU confirmed in the bin where it stands keeps
    // its pallet number, and one that changes bin loses it.
    const bool moved = run.TargetBinID != run.From.BinID.toInt();
    // CONFIRMDATE is what makes RefuseDUState turn away a second confirmation. In PostgreSQL now()
    // is the start of the transaction, so it does not drift during a long run.
    RunSQL(FQuery,
           QStringLiteral("update HUHEADER set BINID = :BINID, CONFIRMUID = :UID, CONFIRMDATE = now(), TRACKINGNO = :TRACKINGNO,"
                          " HUWEIGHT = :WEIGHT, DIMENSIONID = :DIMENSIONID::int, EXPORTID_PP = -1")
               + (moved ? QStringLiteral(", PALLETNO = null") : QString()) + QStringLiteral(" where HUID = :HUID"),
           {{"BINID", run.TargetBinID},
            {"UID", UserID},
            {"TRACKINGNO", NullIfBlank(FTrackingNo)},
            {"WEIGHT", run.Weight},
            {"DIMENSIONID", NullIfZero(run.DimensionID)},
            {"HUID", FHUID}});

    // A DU weighed 0 has not changed.
    if (run.OldWeight != run.Weight && SettingOn("CALCULATE_DU_SERVICELEVEL")) {
        // The weight trigger runs the function; here only that it is one the trigger runs.
        const QString name = Setting("SERVICELEVEL_PROCEDURE").trimmed();
        // One leading character and up to 62 more make 63, the longest name PostgreSQL keeps by
        // default. Dots, quotes and brackets are excluded, so a name with a schema in front does
        // not match.
        static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
        // The cheap tests on the text come first and the database is asked last. to_regprocedure
        // gives null for an unknown function and raises no error, so the count is then 0 and the
        // refusal below can explain itself.
        if (!plain.match(name).hasMatch() || !name.toUpper().startsWith(QLatin1String("SP_SETDUSERVICELEVEL"))
            || SelectInt(*FRead, QStringLiteral("select count(*) from pg_proc where oid = to_regprocedure(:NAME ||"
                                                " '(integer)')"),
                         {{"NAME", name}})
                   == 0)
            Refuse(QStringLiteral("Cannot confirm - service level calculation procedure not set in System Settings."));
    }
}

void TCDUConfirm::StampDespatchedStock(const TRun &run)
{
    // A DU without rows in this table is no error, the update then simply changes nothing. A
    // weight of 0 is stored as null here, whereas StampDU writes the 0 into the header.
    RunSQL(FQuery, QStringLiteral("update STOCKDESPATCHED set TRACKINGNO = :TRACKINGNO, WEIGHT = :WEIGHT,"
                                  " DIMENSIONID = :DIMENSIONID::int where HUID = :HUID"),
           {{"TRACKINGNO", NullIfBlank(FTrackingNo)},
            {"WEIGHT", run.Weight == 0 ? QVariant() : QVariant(run.Weight)},
            {"DIMENSIONID", NullIfZero(run.DimensionID)},
            {"HUID", FHUID}});
}

// Reads the DU and then its lines, without locks, for display; LockDU repeats the state checks
// when the confirmation is made.
TDUConfirmDU TCDUConfirm::ReadDU(const QString &duNo)
{
    // Asked before the DU is selected, because the setting is read over FRead as well and would
    // replace an open result.
    const bool needInvoice = FCore.GetSystemKeyBool(*FRead, QStringLiteral("PREVENT_DUCONFIRM_NO_INVOICE"));
    const QString no = duNo.trimmed();
    RunSQL(*FRead,
           QStringLiteral("select h.HUID, h.HUTYPEID, h.DIMENSIONID, d.DIMENSIONCODE, d.DIMWIDTH, d.DIMHEIGHT,"
                          " d.DIMLENGTH, h.CONFIRMDATE, h.SHIPMENTID, h.SHIPMENTLINKDATE, h.STATUSID, h.HUWEIGHT"
                          " from HUHEADER h left join DIMENSIONS d on d.DIMENSIONID = h.DIMENSIONID"
                          " where h.HUNO = :HUNO"),
           {{"HUNO", no}});
    if (FRead->Eof())
        Refuse(QStringLiteral("DU ") + no + QStringLiteral(" does not exist."));
    RefuseDUState(*FRead, no, true);
    TDUConfirmDU du;
    du.HUID = FRead->FieldByName("HUID").AsInteger();
    // A DU without a dimension still comes through the left join, with its dimension fields null.
    du.DimensionID = FRead->FieldByName("DIMENSIONID").AsInteger();
    du.DimensionCode = FRead->FieldByName("DIMENSIONCODE").AsString().trimmed();
    du.Weight = FRead->FieldByName("HUWEIGHT").AsFloat();
    FRead->Close();

    // ITEMS is a subquery over the whole unit, so it has the same value in each row. Product data
    // is joined loosely, so a line whose item has no product record still counts towards the
    // quantity.
    RunSQL(*FRead,
           QStringLiteral("select hl.UNITQTY, ol.ORDERID, oh.STATUSID, oh.DESTREF, oh.ORDERNO, pm.PRODUCTID,"
                          " pm.PRODUCTWEIGHT, pm.PRODUCTLENGTH, pm.PRODUCTWIDTH, pm.PRODUCTHEIGHT,"
                          " (select count(distinct x.ITEMID) from HULINE x where x.HUID = hl.HUID) as ITEMS"
                          " from HULINE hl join ORDERLINE ol on ol.ORDERLINEID = hl.ORDERLINEID"
                          " join ORDERHEADER oh on oh.ORDERID = ol.ORDERID"
                          " left join ITEMS i on i.ITEMID = hl.ITEMID"
                          " left join PRODUCTMASTER pm on pm.PRODUCTID = i.PRODUCTID"
                          " where hl.HUID = :HUID order by hl.HULINEID"),
           {{"HUID", du.HUID}});
    if (FRead->Eof())
        Refuse(QStringLiteral("DU ") + no + QStringLiteral(" is empty.  Please contact your systems administrator"));
    // The line with the lowest HULINEID decides which order stands for the DU.
    du.OrderID = FRead->FieldByName("ORDERID").AsInteger();
    // Item count and sizes are kept from the first row before the loop moves on. The sizes are
    // used only when the unit holds a single item, and then they fit all lines.
    const int items = FRead->FieldByName("ITEMS").AsInteger();
    const double length = FRead->FieldByName("PRODUCTLENGTH").AsFloat(),
                 width = FRead->FieldByName("PRODUCTWIDTH").AsFloat(),
                 height = FRead->FieldByName("PRODUCTHEIGHT").AsFloat(),
                 productWeight = FRead->FieldByName("PRODUCTWEIGHT").AsFloat();
    for (; !FRead->Eof(); FRead->Next()) {
        const QString order = FRead->FieldByName("ORDERID").AsString();
        // OrderIDs stays empty for a DU with one order. Lines of the orders 7, 7 and 9 leave it
        // empty for two rows, and the third adds "7" and "9" together.
        if (order.toInt() != du.OrderID) {
            for (const QString &id : {QString::number(du.OrderID), order})
                if (!du.OrderIDs.contains(id))
                    du.OrderIDs.append(id);
        }
        // Checked line by line, so each order of a mixed DU has to have its invoice reference.
        if (needInvoice && FRead->FieldByName("DESTREF").AsString().trimmed().isEmpty())
            Refuse(QStringLiteral("Cannot process DU confirm - no invoice number found for order ")
                   + FRead->FieldByName("ORDERNO").AsString().trimmed());
        du.UnitQty += FRead->FieldByName("UNITQTY").AsInteger();
    }
    FRead->Close();
    // The item count is tested first, so the setting is read only when it can matter, and FRead is
    // closed by then. The stored weight gives way to product weight times units: 4 units of 0.5
    // make 2.
    if (items == 1 && FCore.GetSystemKeyBool(*FRead, QStringLiteral("DUCONF_GETWEIGHTDIM_FROM_PM"))) {
        du.SizesFromProductMaster = true;
        du.Length = double(du.UnitQty) * length;
        du.Width = double(du.UnitQty) * width;
        du.Height = double(du.UnitQty) * height;
        du.Weight = double(du.UnitQty) * productWeight;
    }
    return du;
}

TDUConfirmOrder TCDUConfirm::ReadOrder(int orderID, int huID)
{
    // Courier, service level, bin and order type are joined loosely, so an order lacking them is
    // still found and can be reported as incomplete.
    RunSQL(*FRead,
           QStringLiteral("select oh.ORDERNO, oh.REQUIREWEIGHTANDDIMS, sl.SERVICELEVELCODE, c.COURIERNAME,"
                          " c.REQUIREDHUB, c.CREATETRACKINGNO, oh.DESTHUB, oh.COURIERID, b.BINID as COURIERBINID,"
                          " oh.PRINTDESPATCHNOTE, oh.PRINTCONSIGNMENTNOTE, oh.INVOICEPRINTED, ot.ORDERTYPEDESC"
                          " from ORDERHEADER oh left join SERVICELEVELS sl on sl.SERVICELEVELID = oh.SERVICELEVELID"
                          " left join COURIERS c on c.COURIERID = oh.COURIERID"
                          " left join BINS b on b.BINID = c.BINID"
                          " left join ORDERTYPES ot on ot.ORDERTYPEID = oh.ORDERTYPEID"
                          " where oh.ORDERID = :ORDERID"),
           {{"ORDERID", orderID}});
    if (FRead->Eof())
        Refuse(QStringLiteral("Order does not exist"));
    auto text = [&](const char *field) { return FRead->FieldByName(field).AsString().trimmed(); };
    TDUConfirmOrder order;
    order.OrderNo = text("ORDERNO");
    order.RequireWeightAndDims = FRead->FieldByName("REQUIREWEIGHTANDDIMS").AsInteger();
    // The hub is asked for only when the courier requires one; a missing service level or courier
    // is enough by itself.
    order.DespatchOptionsMissing =
        text("SERVICELEVELCODE").isEmpty() || FRead->FieldByName("COURIERID").IsNull()
        || (FRead->FieldByName("REQUIREDHUB").AsInteger() == 1 && FRead->FieldByName("DESTHUB").IsNull());
    order.CourierName = text("COURIERNAME");
    order.ServiceLevelCode = text("SERVICELEVELCODE");
    order.DestHub = text("DESTHUB");
    order.OrderType = text("ORDERTYPEDESC");
    // Without a courier bin the field keeps its default, so the caller can tell that none is set.
    if (!FRead->FieldByName("COURIERBINID").IsNull())
        order.CourierBinID = FRead->FieldByName("COURIERBINID").AsInteger();
    order.PrintDespatchNote = FRead->FieldByName("PRINTDESPATCHNOTE").AsInteger() == 1;
    order.PrintConsignmentNote = FRead->FieldByName("PRINTCONSIGNMENTNOTE").AsInteger() == 1;
    // True until TCConfirmPrints::SpoolInvoice sets the flag to 1.
    order.PrintInvoice = FRead->FieldByName("INVOICEPRINTED").AsInteger() == 0;
    FRead->Close();
    // This setting is read over FRead too, hence the close just before.
    order.PrintDUConfirmNote = FCore.GetSystemKeyBool(*FRead, QStringLiteral("PRINT_DUCONF_NOTE"));

    // Sorted by HUNO, like the position worked out in CheckOrderDespatchData for the tracking
    // number, so both number the DUs of an order alike.
    RunSQL(*FRead,
           QStringLiteral("select h.HUID, h.CONFIRMDATE from HUHEADER h where h.HUTYPEID = 4 and h.HUID in"
                          " (select hl.HUID from HULINE hl join ORDERLINE ol on ol.ORDERLINEID = hl.ORDERLINEID"
                          " where ol.ORDERID = :ORDERID) order by h.HUNO"),
           {{"ORDERID", orderID}});
    for (; !FRead->Eof(); FRead->Next()) {
        // The position is the count reached when the DU itself comes by. For D1, D2 and D3 with D2
        // in hand it is 2 of 3, and DUsRemaining counts D1 and D3 only if they are unconfirmed.
        // The DU in hand is never counted as remaining.
        ++order.DUCount;
        if (FRead->FieldByName("HUID").AsInteger() == huID)
            order.DUPosition = order.DUCount;
        else if (FRead->FieldByName("CONFIRMDATE").IsNull())
            ++order.DUsRemaining;
    }
    FRead->Close();
    return order;
}

TDUConfirmOrders TCDUConfirm::ReadOrders(const QStringList &orderIDs)
{
    // Only the word FALSE, in any letter case, forbids mixed DUs; a missing or empty setting
    // allows them.
    if (FCore.GetSystemKey(*FRead, QStringLiteral("MULTIPLE_ORDERS_PER_DU")).trimmed().toUpper() == QLatin1String("FALSE"))
        Refuse(QStringLiteral("Multiple orders per DU not allowed."));
    RunSQL(*FRead,
           QStringLiteral("select oh.REQUIREWEIGHTANDDIMS, oh.ORDERID, oh.DESTNO, oh.COURIERID, oh.DESTHUB,"
                          " b.BINID as COURIERBINID, c.COURIERNAME from ORDERHEADER oh"
                          " left join COURIERS c on c.COURIERID = oh.COURIERID"
                          " left join BINS b on b.BINID = c.BINID"
                          " where oh.ORDERID = any(:ORDERIDS::int[]) order by oh.ORDERID"),
           {{"ORDERIDS", IdArrayText(orderIDs)}});
    // The order with the lowest id is the yardstick, and the loop holds the others against it.
    const QString destNo = FRead->FieldByName("DESTNO").AsString(), courier = FRead->FieldByName("COURIERNAME").AsString();
    const int require = FRead->FieldByName("REQUIREWEIGHTANDDIMS").AsInteger();
    for (; !FRead->Eof(); FRead->Next()) {
        if (FRead->FieldByName("DESTNO").AsString() != destNo)
            Refuse(QStringLiteral("Multiple destinations found for orders."));
        if (FRead->FieldByName("COURIERNAME").AsString() != courier)
            Refuse(QStringLiteral("Multiple couriers found for orders."));
        if (FRead->FieldByName("REQUIREWEIGHTANDDIMS").AsInteger() != require)
            Refuse(QStringLiteral("All orders must match in terms of Weight and Dimensions requirements."));
    }
    // The loop has run past the last row, so the result is set back before the shared courier data
    // is read.
    FRead->First();
    TDUConfirmOrders orders;
    // Read from the first order alone; the loop has made sure that the courier name is the same
    // for all.
    orders.CourierMissing = FRead->FieldByName("COURIERID").IsNull();
    if (!FRead->FieldByName("COURIERBINID").IsNull())
        orders.CourierBinID = FRead->FieldByName("COURIERBINID").AsInteger();
    orders.CourierName = FRead->FieldByName("COURIERNAME").AsString().trimmed();
    orders.DestHub = FRead->FieldByName("DESTHUB").AsString().trimmed();
    FRead->Close();
    return orders;
}

void TCDUConfirm::ReadSettings()
{
    // Emptied first, so a key removed from the table since the last call does not live on with its
    // old value.
    FSettings.clear();
    RunSQL(*FRead, QStringLiteral("select KEY_NAME, KEY_VALUE from SYSTEMKEYS where KEY_NAME = any(:KEYS::varchar[])"),
           {{QStringLiteral("KEYS"), TextArrayText(kSettingKeys)}});
    for (; !FRead->Eof(); FRead->Next())
        FSettings.insert(FRead->FieldByName("KEY_NAME").AsString(), FRead->FieldByName("KEY_VALUE").AsString());
    FRead->Close();
}

QString TCDUConfirm::Setting(const char *key) const
{
    // A key that is not in kSettingKeys, or not in the table, comes back empty and reads as off
    // without any error. A new setting therefore has to be added to that list as well.
    return FSettings.value(QLatin1String(key));
}

bool TCDUConfirm::SettingOn(const char *key) const
{
    // As GetSystemKeyBool reads a setting.
    const QString value = Setting(key).toUpper();
    // Nothing is trimmed and nothing else counts as on: "True" and "1" are, while "YES" or "1 "
    // are off.
    return value == QLatin1String("1") || value == QLatin1String("TRUE");
}

void TCDUConfirm::DespatchOrder(int orderID, bool multiAreaAccepted)
{
    // Takes every query but FQuery and FWalk, since SettleOrders calls this in the middle of its
    // walk. A result open on FRead, FCount or FWrite does not survive the call.
    TCOrders orders(FCore, *FCount, *FRead, *FWrite);
    TCloseOrderOptions options;
    options.MultiAreaAccepted = multiAreaAccepted;
    if (orders.CloseOrder(orderID, UserID, options))
        return;
    const QString du = QStringLiteral("DU ") + FDUNo.trimmed();
    // CloseOrder reports these two cases by a code word, which is turned into a sentence for the
    // operator; other texts are passed on as they are.
    if (orders.ErrorText == QLatin1String("SecurityOverride"))
        Refuse(du + QStringLiteral(" contains an order that could not be despatched, because it is not fully checked yet."));
    if (orders.ErrorText == QLatin1String("MultiAreaStock"))
        Refuse(du + QStringLiteral(" contains an order that could not be despatched, because its stock is spread over "
                                   "multiple areas."));
    Refuse(du + QStringLiteral(" contains an order that could not be despatched: ") + orders.ErrorText);
}

void TCDUConfirm::CheckOrderDespatchData(const QString &duNo)
{
    // Filled again only when the DU holds more than one order, so an empty list means a single
    // order.
    OrderIDs.clear();
    const QString du = QStringLiteral("DU ") + duNo.trimmed();
    const bool needInvoice = SettingOn("PREVENT_DUCONFIRM_NO_INVOICE");
    FRouteToShipBin = SettingOn("DUCONF_ROUTEDU_TO_SHIPBIN");
    // The left join keeps a unit line without an order line in the result, so the refusal below
    // speaks only of a unit with no lines at all.
    RunSQL(*FRead, QStringLiteral("select ol.ORDERID from HULINE hl left join ORDERLINE ol on ol.ORDERLINEID = hl.ORDERLINEID"
                                  " where hl.HUID = :HUID order by hl.HULINEID"),
           {{QStringLiteral("HUID"), FHUID}});
    if (FRead->Eof())
        Refuse(du + QStringLiteral(" is empty.  Please contact your systems administrator."));
    // Each order is listed once, in the order in which the lines name it.
    QList<int> ids;
    for (; !FRead->Eof(); FRead->Next())
        if (const int id = FRead->FieldByName("ORDERID").AsInteger(); !ids.contains(id))
            ids.append(id);
    if (ids.size() > 1) {
        for (int id : ids)
            OrderIDs.append(QString::number(id));
        if (Setting("MULTIPLE_ORDERS_PER_DU").toUpper() == QLatin1String("FALSE"))
            Refuse(QStringLiteral("Multiple orders per DU not allowed."));
    }
    // The ids travel as one parameter, an array in text form that the queries cast to int[], so
    // the statement is the same for one order or for ten.
    const QString idArray = IdArrayText(ids);
    RunSQL(*FRead,
           QStringLiteral("select oh.ORDERNO, sl.SERVICELEVELCODE, c.COURIERNAME, c.COURIERDESC, c.REQUIREDHUB,"
                          " c.CREATETRACKINGNO, oh.DESTNO, oh.DESTHUB, oh.COURIERID, oh.DESTREF, sb.BINID as SHIPBINID"
                          " from ORDERHEADER oh left join SERVICELEVELS sl on sl.SERVICELEVELID = oh.SERVICELEVELID"
                          " left join COURIERS c on c.COURIERID = oh.COURIERID"
                          " left join SHIPMENTHUBS sh on sh.HUBCODE = oh.DESTHUB left join BINS sb on sb.BINID = sh.BINID"
                          " where oh.ORDERID = any(:IDS::int[]) order by oh.ORDERID"),
           {{QStringLiteral("IDS"), idArray}});
    if (FRead->Eof())
        Refuse(QStringLiteral("No order despatch data found. Contact your systems administrator."));
    // Destination and courier of the lowest order id are kept as the yardstick; the loop starts on
    // that same row, which matches itself.
    const QString destNo = FRead->FieldByName("DESTNO").AsString();
    const QString courierName = FRead->FieldByName("COURIERNAME").AsString();
    const QString courierDesc = FRead->FieldByName("COURIERDESC").AsString();
    // The ship bin is the first order's. When routing is on, the loop insists that the other
    // orders have a bin as well.
    FShipBinID = FRead->FieldByName("SHIPBINID").AsInteger();
    bool tracking = false;
    // Every order goes through all the checks before the next one is read, so the refusal names
    // the first order at fault by id and that order's first fault.
    for (; !FRead->Eof(); FRead->Next()) {
        const QString orderNo = FRead->FieldByName("ORDERNO").AsString() + u'.';
        if (FRead->FieldByName("DESTNO").AsString() != destNo)
            Refuse(QStringLiteral("Multiple destinations found for order ") + orderNo);
        if (FRead->FieldByName("SERVICELEVELCODE").AsString().trimmed().isEmpty())
            Refuse(QStringLiteral("Service level not set for order ") + orderNo);
        if (FRead->FieldByName("REQUIREDHUB").AsInteger() == 1 && FRead->FieldByName("DESTHUB").IsNull())
            Refuse(QStringLiteral("Required HUB not specified for order ") + orderNo);
        if (needInvoice && FRead->FieldByName("DESTREF").AsString().trimmed().isEmpty())
            Refuse(QStringLiteral("Required invoice number not found for order ") + orderNo);
        if (FRead->FieldByName("COURIERID").IsNull())
            Refuse(QStringLiteral("Courier not set for order ") + orderNo);
        if (FRead->FieldByName("COURIERNAME").AsString() != courierName)
            Refuse(QStringLiteral("Multiple couriers found for order ") + orderNo);
        if (FRouteToShipBin && FRead->FieldByName("SHIPBINID").IsNull())
            Refuse(QStringLiteral("Required shipment HUB bin is not set for order ") + orderNo);
        // Set anew by each row, so the value of the last order is the one that stands.
        tracking = FRead->FieldByName("CREATETRACKINGNO").AsInteger() == 1;
    }
    // The rank of this DU among all DUs of its orders, sorted by number. With D1, D2 and D3 it is
    // 2 for D2, and for a mixed DU the units of all its orders are counted together, each once.
    const int position = SelectInt(*FRead,
                                   QStringLiteral("select n from (select h.HUID, row_number() over (order by h.HUNO) as n"
                                                  " from HUHEADER h where h.HUTYPEID = 4 and h.HUID in (select hl.HUID"
                                                  " from HULINE hl join ORDERLINE ol on ol.ORDERLINEID = hl.ORDERLINEID"
                                                  " where ol.ORDERID = any(:IDS::int[]))) s where s.HUID = :HUID"),
                                   {{QStringLiteral("IDS"), idArray}, {QStringLiteral("HUID"), FHUID}});
    // Emptied even when no number is to be made; otherwise the tracking number of the DU before
    // would be stamped on this one. Left empty, it is stored as null.
    FTrackingNo.clear();
    if (tracking)
        FCore.CalculateTrackingNumber(courierDesc, duNo, position, FTrackingNo);
}
