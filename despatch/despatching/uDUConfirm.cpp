#include "despatch/despatching/uDUConfirm.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/grid/uGridTools.h"
#include "core/stock/uHURouting.h"
#include "despatch/despatching/uOrders.h"
#include "despatch/uRefusal.h"
#include "platform/db/pgquery.h"

#include <QDateTime>
#include <QRegularExpression>

#include <optional>

#include <stdexcept>

namespace {

QVariant NullIfBlank(const QString &text)
{
    return text.trimmed().isEmpty() ? QVariant() : QVariant(text);
}

QVariant NullIfZero(int value)
{
    return value == 0 ? QVariant() : QVariant(value);
}

// The order-line column a confirmed line's quantity leaves, empty for another status.
QString ColumnOf(int status)
{
    switch (status) {
    case 1300: return QStringLiteral("QTYPD");
    case 1305: return QStringLiteral("QTYCK");
    case 1310: return QStringLiteral("QTYDP");
    case 1315: return QStringLiteral("QTYSL");
    default: return {};
    }
}

// The settings a confirmation reads, in one statement at the start of each call.
const QStringList kSettingKeys{"CONFIRM_ALLOWOPENORDERS",  "CONFIRM_DESPATCHED_DUS",       "AUTO_DESPATCH",
                               "CONFIRM_CHECKED_DUS",      "AUTO_DESPATCH_LASTCARTON",     "PREVENT_DUCONFIRM_NO_INVOICE",
                               "DUCONF_ROUTEDU_TO_SHIPBIN", "MULTIPLE_ORDERS_PER_DU",      "CALCULATE_DU_SERVICELEVEL",
                               "SERVICELEVEL_PROCEDURE"};

} // namespace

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
    LastError.clear();
    // Refused before any statement.
    if (duNo.trimmed().isEmpty() || duNo.contains(u'&')) {
        LastError = QStringLiteral("Invalid DU number.");
        return false;
    }
    std::optional<TQueryTransaction> transaction;
    try {
        if (ownTransaction)
            transaction.emplace(StartQueryTransaction(FQuery, true));
        Confirm(duNo, dimensionID, weight, targetBinID, requireWeightAndDims);
        if (transaction && transaction->Owns())
            transaction->Commit();
        return true;
    } catch (const std::exception &e) {
        LastError = QString::fromUtf8(e.what());
        if (transaction && transaction->Owns())
            transaction->Rollback();
        return false;
    }
}

void TCDUConfirm::Confirm(const QString &duNo, int dimensionID, double weight, int targetBinID, int requireWeightAndDims)
{
    const QString du = QStringLiteral("DU ") + duNo.trimmed();
    if (requireWeightAndDims == 1) {
        // Zero and below: a scale that read nothing is no weight either.
        if (weight <= 0)
            Refuse(QStringLiteral("Invalid weight for this DU."));
        if (dimensionID == 0)
            Refuse(QStringLiteral("Invalid dimension ID."));
        if (SelectInt(*FRead, QStringLiteral("select count(*) from DIMENSIONS where DIMENSIONID = :ID"),
                      {{QStringLiteral("ID"), dimensionID}}) == 0)
            Refuse(QStringLiteral("Invalid dimension code for this DU."));
    }
    // Locked: of two workstations the second waits here and then finds the DU confirmed.
    RunSQL(FQuery,
           QStringLiteral("select h.HUID, h.HUTYPEID, h.CONFIRMDATE, h.SHIPMENTID, h.SHIPMENTLINKDATE, h.HUWEIGHT,"
                          " h.BINID, h.PALLETNO, h.NOTE1, h.NOTE2, h.NOTE3, h.STATUSID, b.AREAID, a.BUILDINGID"
                          " from HUHEADER h left join BINS b on b.BINID = h.BINID left join AREAS a on a.AREAID = b.AREAID"
                          " where h.HUNO = :HUNO for update of h"),
           {{QStringLiteral("HUNO"), duNo}});
    if (FQuery.Eof())
        Refuse(QStringLiteral("Could not find DU '") + duNo.trimmed() + QStringLiteral("'."));
    if (FQuery.FieldByName("HUTYPEID").AsInteger() != 4)
        Refuse(QStringLiteral("HU exists, but is not a distribution unit"));
    const QString dateForm = QStringLiteral("dd/MM/yyyy HH:mm:ss");
    if (!FQuery.FieldByName("CONFIRMDATE").IsNull())
        Refuse(QStringLiteral("This DU has already been confirmed on ")
               + FQuery.FieldByName("CONFIRMDATE").AsDateTime().toString(dateForm));
    if (!FQuery.FieldByName("SHIPMENTID").IsNull())
        Refuse(QStringLiteral("This DU has already been shipped on ")
               + FQuery.FieldByName("SHIPMENTLINKDATE").AsDateTime().toString(dateForm));
    if (FQuery.FieldByName("STATUSID").AsInteger() != 1053)
        Refuse(du + QStringLiteral(" is not in an IDLE status."));
    Weight = weight;
    FHUID = FQuery.FieldByName("HUID").AsInteger();
    FDUNo = duNo;
    const QString palletNo = FQuery.FieldByName("PALLETNO").AsString();
    const QString notes[3] = {FQuery.FieldByName("NOTE1").AsString(), FQuery.FieldByName("NOTE2").AsString(),
                              FQuery.FieldByName("NOTE3").AsString()};
    const int fromBin = FQuery.FieldByName("BINID").AsInteger();
    const QVariant fromArea = FQuery.FieldByName("AREAID").AsVariant(),
                   fromBuilding = FQuery.FieldByName("BUILDINGID").AsVariant();
    const double oldWeight = FQuery.FieldByName("HUWEIGHT").AsFloat();

    ReadSettings();
    auto on = [&](const char *key) { return SettingOn(key); };
    const bool allowOpen = on("CONFIRM_ALLOWOPENORDERS");
    const bool confirmDespatched = on("CONFIRM_DESPATCHED_DUS");
    const bool autoDespatch = on("AUTO_DESPATCH");
    const bool confirmChecked = on("CONFIRM_CHECKED_DUS");
    const bool lastCarton = on("AUTO_DESPATCH_LASTCARTON");

    CheckOrderDespatchData(duNo);

    RunSQL(*FRead, QStringLiteral("select b.AREAID, a.BUILDINGID from BINS b left join AREAS a on a.AREAID = b.AREAID"
                                  " where b.BINID = :BINID"),
           {{QStringLiteral("BINID"), targetBinID}});
    if (FRead->Eof())
        Refuse(QStringLiteral("Invalid target bin for DU ") + duNo + QStringLiteral("."));
    const QVariant toArea = FRead->FieldByName("AREAID").AsVariant(), toBuilding = FRead->FieldByName("BUILDINGID").AsVariant();

    // The DU's orders are locked, in key order, before their unconfirmed DUs are counted:
    // of two workstations confirming an order's last two DUs the second waits here, then
    // counts none left and despatches the order.
    RunSQL(*FWalk, QStringLiteral("select oh.ORDERID, oh.STATUSID, oh.CONFIRMFROMDATE from ORDERHEADER oh"
                                  " where oh.ORDERID in (select ol.ORDERID from HULINE hl"
                                  " join ORDERLINE ol on ol.ORDERLINEID = hl.ORDERLINEID where hl.HUID = :HUID)"
                                  " order by oh.ORDERID for update of oh"),
           {{QStringLiteral("HUID"), FHUID}});
    QList<int> openOrders;
    bool despatchedHere = false;
    for (; !FWalk->Eof(); FWalk->Next()) {
        const int orderID = FWalk->FieldByName("ORDERID").AsInteger();
        if (!FWalk->FieldByName("CONFIRMFROMDATE").IsNull()
            && FWalk->FieldByName("CONFIRMFROMDATE").AsDateTime() > QDateTime::currentDateTime())
            Refuse(QStringLiteral(" This order can only be confirmed on ")
                   + FWalk->FieldByName("CONFIRMFROMDATE").AsDateTime().date().toString(QStringLiteral("dd/MM/yyyy")));
        if (FWalk->FieldByName("STATUSID").AsInteger() != 1450) {
            if (!allowOpen && !autoDespatch)
                Refuse(du + QStringLiteral(" contains an order that must first be despatched."));
            // Decided per order: another order of the DU still waiting for a carton keeps
            // only itself open.
            const bool otherUnconfirmed =
                autoDespatch && lastCarton
                && SelectInt(*FCount, QStringLiteral("select count(distinct hl.HUID) from HULINE hl"
                                                     " join ORDERLINE ol on ol.ORDERLINEID = hl.ORDERLINEID"
                                                     " join HUHEADER h on h.HUID = hl.HUID where ol.ORDERID = :ORDERID"
                                                     " and hl.HUID <> :HUID and h.CONFIRMDATE is null"),
                             {{QStringLiteral("ORDERID"), orderID}, {QStringLiteral("HUID"), FHUID}})
                       > 0;
            if (!allowOpen && autoDespatch && !lastCarton) {
                DespatchOrder(orderID, false);
                despatchedHere = true;
            }
            if (!allowOpen && autoDespatch && lastCarton && !otherUnconfirmed)
                openOrders.append(orderID);
        }
        RunSQL(*FWrite, QStringLiteral("update ORDERHEADER set EXPORTID_PP = -1 where ORDERID = :ORDERID"),
               {{QStringLiteral("ORDERID"), orderID}});
    }

    RunSQL(*FWalk, QStringLiteral("select hl.HULINEID, hl.ITEMID, hl.ORDERLINEID, hl.UNITQTY, hl.STATUSID from HULINE hl"
                                  " where hl.HUID = :HUID order by hl.HULINEID"),
           {{QStringLiteral("HUID"), FHUID}});
    if (FWalk->Eof())
        Refuse(du + QStringLiteral(" contains no data.  Please contact your systems administrator."));
    const bool wider = confirmDespatched || confirmChecked;
    for (; !FWalk->Eof(); FWalk->Next()) {
        const int status = FWalk->FieldByName("STATUSID").AsInteger();
        const int qty = FWalk->FieldByName("UNITQTY").AsInteger();
        // Lines this call's own despatch moved to 1310 are the DU's packed stock.
        const bool passes = status == 1300 || status == 1315 || (wider && (status == 1305 || status == 1310))
                            || (despatchedHere && status == 1310);
        if (!passes)
            Refuse(du + QStringLiteral(" contains ") + FormatThousands(qint64(qty))
                   + (wider ? QStringLiteral(" unit(s) not in PACKED, CHECKED, DESPATCHED or SEALED status.")
                            : QStringLiteral(" unit(s) not in PACKED or SEALED status.")));
        const QString column = ColumnOf(status);
        if (column.isEmpty())
            Refuse(QStringLiteral("SYSERR834: DU contains stock not in PACKED, CHECKED, DESPATCHED or SEALED status."));
        const int lineID = FWalk->FieldByName("HULINEID").AsInteger();
        RunSQL(FQuery, QStringLiteral("update HULINE set STATUSID = 1320 where HULINEID = :ID"),
               {{QStringLiteral("ID"), lineID}});
        RunSQL(FQuery, QStringLiteral("update ORDERLINE set %1 = %1 - :QTY, QTYCN = QTYCN + :QTY where ORDERLINEID = :ID")
                           .arg(column),
               {{QStringLiteral("QTY"), qty}, {QStringLiteral("ID"), FWalk->FieldByName("ORDERLINEID").AsVariant()}});
        RunSQL(*FWrite,
               QStringLiteral("insert into MOVEMENTS (TRANTYPEID, TRANUID, HULINEID, ITEMID, TRANQTY, ORDERLINEID,"
                              " FROMBUILDINGID, FROMAREAID, FROMBINID, FROMPALLETNO, TOPALLETNO, FROMHUNO, TOHUNO, FROMHUID,"
                              " TOHUID, NOTE1, NOTE2, NOTE3, TOBUILDINGID, TOAREAID, TOBINID) values (130, :UID, :HULINEID,"
                              " :ITEMID, :QTY, :ORDERLINEID::int, :FROMBUILDINGID::int, :FROMAREAID::int, :FROMBINID::int,"
                              " :PALLETNO, :PALLETNO, :HUNO, :HUNO, :HUID, :HUID, :NOTE1, :NOTE2, :NOTE3,"
                              " :TOBUILDINGID::int, :TOAREAID::int, :TOBINID)"),
               {{QStringLiteral("UID"), UserID}, {QStringLiteral("HULINEID"), lineID},
                {QStringLiteral("ITEMID"), FWalk->FieldByName("ITEMID").AsInteger()}, {QStringLiteral("QTY"), qty},
                {QStringLiteral("ORDERLINEID"), FWalk->FieldByName("ORDERLINEID").AsVariant()},
                {QStringLiteral("FROMBUILDINGID"), fromBuilding}, {QStringLiteral("FROMAREAID"), fromArea},
                {QStringLiteral("FROMBINID"), NullIfZero(fromBin)}, {QStringLiteral("PALLETNO"), NullIfBlank(palletNo)},
                {QStringLiteral("HUNO"), duNo}, {QStringLiteral("HUID"), FHUID},
                {QStringLiteral("NOTE1"), NullIfBlank(notes[0])}, {QStringLiteral("NOTE2"), NullIfBlank(notes[1])},
                {QStringLiteral("NOTE3"), NullIfBlank(notes[2])}, {QStringLiteral("TOBUILDINGID"), toBuilding},
                {QStringLiteral("TOAREAID"), toArea}, {QStringLiteral("TOBINID"), targetBinID}});
    }

    RunSQL(FQuery,
           QStringLiteral("update HUHEADER set BINID = :BINID, CONFIRMUID = :UID, CONFIRMDATE = now(), TRACKINGNO = :TRACKINGNO,"
                          " HUWEIGHT = :WEIGHT, DIMENSIONID = :DIMENSIONID::int, EXPORTID_PP = -1")
               + (targetBinID != fromBin ? QStringLiteral(", PALLETNO = null") : QString())
               + QStringLiteral(" where HUID = :HUID"),
           {{QStringLiteral("BINID"), targetBinID}, {QStringLiteral("UID"), UserID},
            {QStringLiteral("TRACKINGNO"), NullIfBlank(FTrackingNo)}, {QStringLiteral("WEIGHT"), weight},
            {QStringLiteral("DIMENSIONID"), NullIfZero(dimensionID)}, {QStringLiteral("HUID"), FHUID}});

    // No stored weight counts as 0: a DU weighed 0 has not changed.
    if (oldWeight != weight && on("CALCULATE_DU_SERVICELEVEL")) {
        // The weight trigger runs the function; here only that it is one the trigger runs.
        const QString name = Setting("SERVICELEVEL_PROCEDURE").trimmed();
        static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
        if (!plain.match(name).hasMatch() || !name.toUpper().startsWith(QLatin1String("SP_SETDUSERVICELEVEL"))
            || SelectInt(*FRead, QStringLiteral("select count(*) from pg_proc where oid = to_regprocedure(:NAME ||"
                                                " '(integer)')"),
                         {{QStringLiteral("NAME"), name}}) == 0)
            Refuse(QStringLiteral("Cannot confirm - service level calculation procedure not set in System Settings."));
    }

    if (FRouteToShipBin)
        TCHURouting(FCore, FQuery).RouteHUToBin(FHUID, FShipBinID);

    // At the last carton every order of the DU still open goes.
    for (int orderID : openOrders)
        DespatchOrder(orderID, true);

    RunSQL(FQuery, QStringLiteral("update STOCKDESPATCHED set TRACKINGNO = :TRACKINGNO, WEIGHT = :WEIGHT,"
                                  " DIMENSIONID = :DIMENSIONID::int where HUID = :HUID"),
           {{QStringLiteral("TRACKINGNO"), NullIfBlank(FTrackingNo)},
            {QStringLiteral("WEIGHT"), weight == 0 ? QVariant() : QVariant(weight)},
            {QStringLiteral("DIMENSIONID"), NullIfZero(dimensionID)}, {QStringLiteral("HUID"), FHUID}});
}

void TCDUConfirm::ReadSettings()
{
    FSettings.clear();
    RunSQL(*FRead, QStringLiteral("select KEY_NAME, KEY_VALUE from SYSTEMKEYS where KEY_NAME = any(:KEYS::varchar[])"),
           {{QStringLiteral("KEYS"), TextArrayText(kSettingKeys)}});
    for (; !FRead->Eof(); FRead->Next())
        FSettings.insert(FRead->FieldByName("KEY_NAME").AsString(), FRead->FieldByName("KEY_VALUE").AsString());
    FRead->Close();
}

QString TCDUConfirm::Setting(const char *key) const
{
    return FSettings.value(QLatin1String(key));
}

bool TCDUConfirm::SettingOn(const char *key) const
{
    // As GetSystemKeyBool reads a setting.
    const QString value = Setting(key).toUpper();
    return value == QLatin1String("1") || value == QLatin1String("TRUE");
}

void TCDUConfirm::DespatchOrder(int orderID, bool multiAreaAccepted)
{
    TCOrders orders(FCore, *FCount, *FRead, *FWrite);
    TCloseOrderOptions options;
    options.MultiAreaAccepted = multiAreaAccepted;
    if (orders.CloseOrder(orderID, UserID, options))
        return;
    const QString du = QStringLiteral("DU ") + FDUNo.trimmed();
    if (orders.ErrorText == QLatin1String("SecurityOverride"))
        Refuse(du + QStringLiteral(" contains an order that could not be despatched, because it is not fully checked yet."));
    if (orders.ErrorText == QLatin1String("MultiAreaStock"))
        Refuse(du + QStringLiteral(" contains an order that could not be despatched, because its stock is spread over "
                                   "multiple areas."));
    Refuse(du + QStringLiteral(" contains an order that could not be despatched: ") + orders.ErrorText);
}

void TCDUConfirm::CheckOrderDespatchData(const QString &duNo)
{
    OrderIDs.clear();
    const QString du = QStringLiteral("DU ") + duNo.trimmed();
    const bool needInvoice = SettingOn("PREVENT_DUCONFIRM_NO_INVOICE");
    FRouteToShipBin = SettingOn("DUCONF_ROUTEDU_TO_SHIPBIN");
    RunSQL(*FRead, QStringLiteral("select ol.ORDERID from HULINE hl left join ORDERLINE ol on ol.ORDERLINEID = hl.ORDERLINEID"
                                  " where hl.HUID = :HUID order by hl.HULINEID"),
           {{QStringLiteral("HUID"), FHUID}});
    if (FRead->Eof())
        Refuse(du + QStringLiteral(" is empty.  Please contact your systems administrator."));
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
    const QString destNo = FRead->FieldByName("DESTNO").AsString();
    const QString courierName = FRead->FieldByName("COURIERNAME").AsString();
    const QString courierDesc = FRead->FieldByName("COURIERDESC").AsString();
    FShipBinID = FRead->FieldByName("SHIPBINID").AsInteger();
    bool tracking = false;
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
        tracking = FRead->FieldByName("CREATETRACKINGNO").AsInteger() == 1;
    }
    const int position = SelectInt(*FRead,
                                   QStringLiteral("select n from (select h.HUID, row_number() over (order by h.HUNO) as n"
                                                  " from HUHEADER h where h.HUTYPEID = 4 and h.HUID in (select hl.HUID"
                                                  " from HULINE hl join ORDERLINE ol on ol.ORDERLINEID = hl.ORDERLINEID"
                                                  " where ol.ORDERID = any(:IDS::int[]))) s where s.HUID = :HUID"),
                                   {{QStringLiteral("IDS"), idArray}, {QStringLiteral("HUID"), FHUID}});
    FTrackingNo.clear();
    if (tracking)
        FCore.CalculateTrackingNumber(courierDesc, duNo, position, FTrackingNo);
}
