// Combining handling units and archiving emptied ones.
#include "core/stock/uCombine.h"
#include "core/stock/uStockStatuses.h"

#include "core/business/uCore.h"

#include "core/db/uDatabasePG.h"
#include "core/stock/uHUNumbers.h"
#include "core/stock/uSlotting.h"
#include "core/stock/uStockWrites.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QDateTime>

#include <memory>
#include <optional>

namespace {

constexpr int kCombineTransaction = 113;
constexpr int kCombineArchiveReason = 130;

// Where a unit stands and what it carries along.
struct TUnitPlace
{
    int huId = 0;
    QString huNo;
    int buildingId = 0;
    int areaId = 0;
    int binId = 0;
    QString palletNo;
    std::optional<int> deliveryId;
    int itemId = 0;
    QString routeDesc;
};

void ReadPlace(TPgQuery &q, TUnitPlace &p)
{
    p.huId = q.FieldByName("HUID").AsInteger();
    p.huNo = q.FieldByName("HUNO").AsString();
    p.binId = q.FieldByName("BINID").AsInteger();
    p.areaId = q.FieldByName("AREAID").AsInteger();
    p.buildingId = q.FieldByName("BUILDINGID").AsInteger();
    p.palletNo = q.FieldByName("PALLETNO").AsString();
    if (!q.FieldByName("DELIVERYID").IsNull())
        p.deliveryId = q.FieldByName("DELIVERYID").AsInteger();
    p.itemId = q.FieldByName("ITEMID").AsInteger();
    p.routeDesc = q.FieldByName("ROUTEDESC").AsString();
}

// A unit's side of a combine movement; a missing bin, area or building is 0.
TMovementEnd CombineEnd(const TUnitPlace &p)
{
    return {p.buildingId, p.areaId, p.binId, TextOrNull(p.palletNo), p.huId, p.huNo};
}

const QString kUnitSelect = QStringLiteral(
    "Select h.HUID, h.HUNO, h.HUTYPEID, h.STATUSID, h.BINID, h.HUWEIGHT, h.PALLETNO, h.DELIVERYID, h.ITEMID, "
    "b.AREAID, a.BUILDINGID, r.ROUTEDESC From HUHEADER h "
    "left join BINS b on b.BINID = h.BINID left join AREAS a on a.AREAID = b.AREAID "
    "left join HUROUTE r on r.ROUTEID = h.ROUTEID ");

// A plain database function name: letters, digits and "_", not starting with a digit.
bool IsPlainIdentifier(const QString &name)
{
    if (name.isEmpty() || name.size() > 63 || (name[0] >= u'0' && name[0] <= u'9'))
        return false;
    for (QChar c : name)
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_'))
            return false;
    return true;
}

} // namespace

int TCCombine::CombineHUs(const QString &sourceHUIds, const QString &targetHUNo, int huTypeId,
                      bool createTarget)
{
    TPgQuery &query = FQuery;
    if (sourceHUIds.trimmed().isEmpty() || targetHUNo.trimmed().isEmpty())
        return -1;
    // Outside a transaction each statement would keep what it moved on its own.
    RequireTransaction(query, QStringLiteral("CombineHUs"));
    const QDateTime now = QDateTime::currentDateTime();
    const QList<int> sourceIds = ParseIdList(sourceHUIds);
    std::unique_ptr<TPgQuery> q2(CloneQuery(query));
    std::unique_ptr<TPgQuery> q3(CloneQuery(query));
    const QString quotedTarget = u'\'' + targetHUNo + u'\'';

    // A new unit's number is held for the rest of the transaction, so a second
    // workstation making a unit of the same number waits and then finds it taken.
    query.Close();
    if (createTarget)
        ReserveHUNo(query, targetHUNo);
    query.SetSQL(QStringLiteral("Select h.HUID From HUHEADER h Where h.HUNO = :HUNO Limit 1"));
    query.ParamByName("HUNO").SetAsString(targetHUNo);
    query.Execute();
    QList<int> lockIds = sourceIds;
    if (!query.Eof())
        lockIds.append(query.Fields(0).AsInteger());
    query.Close();
    // The deliveries of the units first, as acceptance locks its delivery before its
    // units: a delivery being accepted is combined before or after, never during.
    query.SetSQL(QStringLiteral("Select d.DELIVERYID From DELIVERYHEADER d Where d.DELIVERYID in "
                                "(Select h.DELIVERYID From HUHEADER h Where h.HUID = any(:IDS::int[])) "
                                "Order by d.DELIVERYID For Update"));
    query.ParamByName("IDS").SetAsString(IdArrayText(lockIds));
    query.Execute();
    query.Close();
    // Then every unit taking part, in key order, before anything is judged, so a second
    // workstation combining the same stock waits and then sees the outcome.
    query.SetSQL(QStringLiteral("Select h.HUID From HUHEADER h Where h.HUID = any(:IDS::int[]) "
                                "Order by h.HUID For Update"));
    query.ParamByName("IDS").SetAsString(IdArrayText(lockIds));
    query.Execute();
    query.Close();

    // The target.
    query.SetSQL(kUnitSelect + QStringLiteral("Where h.HUNO = :HUNO Limit 1"));
    query.ParamByName("HUNO").SetAsString(targetHUNo);
    query.Execute();
    const bool targetFound = !query.Eof();
    if (!targetFound && !createTarget)
        throw Exception(QStringLiteral("Target HU ") + quotedTarget + QStringLiteral(" does not exist."));
    if (targetFound && createTarget)
        throw Exception(QStringLiteral("Target HU ") + quotedTarget + QStringLiteral(" already exist."));
    TUnitPlace target;
    double weight = 0;
    bool targetMade = targetFound;
    if (targetFound) {
        const int type = query.FieldByName("HUTYPEID").AsInteger();
        if (type != 1 && type != 4)
            throw Exception(QStringLiteral("Target HU ") + quotedTarget
                            + QStringLiteral(" must be of type STORAGE or DISTRIBUTION."));
        if (query.FieldByName("STATUSID").AsInteger() != kIdle)
            throw Exception(QStringLiteral("Target HU ") + quotedTarget + QStringLiteral(" is not IDLE."));
        ReadPlace(query, target);
        weight = query.FieldByName("HUWEIGHT").AsFloat();
    }
    query.Close();

    bool targetHoldsReceiving = false;
    if (targetFound) {
        query.SetSQL(QStringLiteral("Select count(*) filter (where l.STATUSID in (1060, 1061, 1062)), "
                                    "count(*) filter (where l.STATUSID = 1310) From HULINE l Where l.HUID = :HUID"));
        query.ParamByName("HUID").SetAsInteger(target.huId);
        query.Execute();
        targetHoldsReceiving = query.Fields(0).AsInteger() > 0;
        const bool despatched = query.Fields(1).AsInteger() > 0;
        query.Close();
        if (despatched)
            throw Exception(QStringLiteral("Target HU ") + quotedTarget + QStringLiteral(" has already been despatched."));
    }

    // Weight: unknown as soon as one source's weight is unknown.
    query.SetSQL(QStringLiteral("Select h.HUWEIGHT From HUHEADER h Where h.HUID = any(:IDS::int[])"));
    query.ParamByName("IDS").SetAsString(IdArrayText(sourceIds));
    query.Execute();
    while (!query.Eof()) {
        if (query.Fields(0).IsNull()) {
            weight = 0;
            break;
        }
        weight += query.Fields(0).AsFloat();
        query.Next();
    }
    query.Close();

    // The sources.
    query.SetSQL(kUnitSelect + QStringLiteral("Where h.HUID = any(:IDS::int[]) Order by h.HUID"));
    query.ParamByName("IDS").SetAsString(IdArrayText(sourceIds));
    query.Execute();
    QList<TUnitPlace> sources;
    while (!query.Eof()) {
        TUnitPlace s;
        ReadPlace(query, s);
        sources.append(s);
        query.Next();
    }
    query.Close();
    if (sources.isEmpty())
        throw Exception(QStringLiteral("Unable to find source HUs '") + sourceHUIds + QStringLiteral("'."));

    std::optional<int> orderId;
    for (const TUnitPlace &source : sources) {
        if (targetMade && target.deliveryId && source.deliveryId != target.deliveryId)
            throw Exception(QStringLiteral("Cannot combine across multiple deliveries."));
        if (source.huNo == targetHUNo)
            throw Exception(QStringLiteral("Source and target HUs are the same."));
        if (targetFound) {
            if (source.routeDesc != target.routeDesc)
                throw Exception(QStringLiteral("HU routes cannot differ."));
            query.SetSQL(QStringLiteral("Delete From HUROUTE Where HUID = :HUID"));
            query.ParamByName("HUID").SetAsInteger(source.huId);
            query.Execute();
        }
        if (createTarget && !targetMade) {
            target = source;
            target.huId = GetNextSequenceValue(query, QStringLiteral("GEN_HUID"));
            target.huNo = targetHUNo;
            query.Close();
            query.SetSQL(QStringLiteral(
                "Insert Into HUHEADER (HUID, HUNO, HUTYPEID, BINID, PALLETNO, DELIVERYID, ITEMID, HUWEIGHT, "
                "STACKDATE, CREATEDATE, CREATEUID, STATUSID) Values (:HUID, :HUNO, :HUTYPEID, :BINID, :PALLETNO, "
                ":DELIVERYID, :ITEMID, :HUWEIGHT, :STACKDATE, :CREATEDATE, :CREATEUID, :STATUSID)"));
            query.ParamByName("HUID").SetAsInteger(target.huId);
            query.ParamByName("HUNO").SetAsString(targetHUNo);
            query.ParamByName("HUTYPEID").SetAsInteger(huTypeId);
            SetParamInt(query, "BINID", source.binId);
            SetParamString(query, "PALLETNO", source.palletNo);
            // A source without a delivery makes a target without one.
            if (source.deliveryId)
                query.ParamByName("DELIVERYID").SetAsInteger(*source.deliveryId);
            else
                query.ParamByName("DELIVERYID").Clear();
            SetParamInt(query, "ITEMID", source.itemId);
            SetParamFloat(query, "HUWEIGHT", weight);
            query.ParamByName("STACKDATE").SetAsDateTime(now);
            query.ParamByName("CREATEDATE").SetAsDateTime(now);
            query.ParamByName("CREATEUID").SetAsInteger(FCore.User().FUID);
            query.ParamByName("STATUSID").SetAsInteger(kIdle);
            WriteHUNo([&] { query.Execute(); },
                      QStringLiteral("Target HU ") + quotedTarget + QStringLiteral(" already exist."));
            targetMade = true;
        }

        q2->Close();
        q2->SetSQL(QStringLiteral("Select l.HULINEID, l.ITEMID, l.UNITQTY, l.STATUSID, l.ORDERLINEID, ol.ORDERID "
                                  "From HULINE l left join ORDERLINE ol on ol.ORDERLINEID = l.ORDERLINEID "
                                  "Where l.HUID = :HUID Order by l.HULINEID"));
        q2->ParamByName("HUID").SetAsInteger(source.huId);
        q2->Execute();
        while (!q2->Eof()) {
            const int lineId = q2->FieldByName("HULINEID").AsInteger();
            const int itemId = q2->FieldByName("ITEMID").AsInteger();
            const int qty = q2->FieldByName("UNITQTY").AsInteger();
            const int status = q2->FieldByName("STATUSID").AsInteger();
            const bool hasOrderLine = !q2->FieldByName("ORDERLINEID").IsNull();
            const int orderLineId = q2->FieldByName("ORDERLINEID").AsInteger();
            const int lineOrderId = q2->FieldByName("ORDERID").AsInteger();

            if (status == kAvailable && targetHoldsReceiving)
                throw Exception(QStringLiteral("Cannot combine receiving (target) with available (source) stock."));
            if (hasOrderLine) {
                if (!orderId)
                    orderId = lineOrderId;
                else if (*orderId != lineOrderId)
                    throw Exception(QStringLiteral("Cannot combine across multiple orders."));
            }

            q3->Close();
            q3->SetSQL(QStringLiteral("Select l.HULINEID From HULINE l Where l.HUID = :HUID and l.ITEMID = :ITEMID "
                                      "and l.ORDERLINEID is not distinct from :ORDERLINEID::int and l.STATUSID = 1062 "
                                      "Order by l.HULINEID Limit 1"));
            q3->ParamByName("HUID").SetAsInteger(target.huId);
            q3->ParamByName("ITEMID").SetAsInteger(itemId);
            SetParamInt(*q3, "ORDERLINEID", hasOrderLine ? orderLineId : 0);
            q3->Execute();
            const int match = q3->Eof() ? 0 : q3->Fields(0).AsInteger();
            q3->Close();

            if (match == 0) {
                q3->SetSQL(QStringLiteral("Select * From sp_canadditemtohu002(:huid, :itemid)"));
                q3->ParamByName("huid").SetAsInteger(target.huId);
                q3->ParamByName("itemid").SetAsInteger(itemId);
                q3->Execute();
                const bool refused = !q3->Eof() && q3->Fields(0).AsInteger() == 0;
                const QString refusal = q3->Eof() ? QString() : q3->Fields(1).AsString();
                q3->Close();
                if (refused)
                    throw Exception(refusal);
                if (!gSlotting->ItemAllowed(*q3, itemId, target.buildingId, target.areaId, target.binId))
                    throw Exception(QStringLiteral("Slotting rules does not allow the item in the bin."));
                q3->SetSQL(QStringLiteral("Update HULINE Set HUID = :TARGET Where HULINEID = :HULINEID"));
                q3->ParamByName("TARGET").SetAsInteger(target.huId);
                q3->ParamByName("HULINEID").SetAsInteger(lineId);
                q3->Execute();
            } else {
                q3->SetSQL(QStringLiteral("Update HULINE Set UNITQTY = UNITQTY + :QTY Where HULINEID = :HULINEID"));
                q3->ParamByName("QTY").SetAsInteger(qty);
                q3->ParamByName("HULINEID").SetAsInteger(match);
                q3->Execute();
                q3->SetSQL(QStringLiteral("Delete From HULINE Where HULINEID = :HULINEID"));
                q3->ParamByName("HULINEID").SetAsInteger(lineId);
                q3->Execute();
            }

            // SetParamInt's rule: an order line or order of 0 is none.
            auto idOrNull = [](int id) { return id == 0 ? QVariant() : QVariant(id); };
            TCMovements(FCore, *q3).Write({.TranUID = FCore.User().FUID,
                                           .TranTypeID = kCombineTransaction,
                                           .HULineID = lineId,
                                           .TranQty = qty,
                                           .ItemID = itemId,
                                           .From = CombineEnd(source),
                                           .To = CombineEnd(target),
                                           .OrderID = idOrNull(hasOrderLine ? lineOrderId : 0),
                                           .OrderLineID = idOrNull(hasOrderLine ? orderLineId : 0)});
            q2->Next();
        }
        q2->Close();
        TCCombine(FCore, *q2).ArchiveEmptyHU(*q3, source.huId, kCombineArchiveReason);
    }

    if (targetFound) {
        query.Close();
        query.SetSQL(QStringLiteral("Update HUHEADER Set HUWEIGHT = :HUWEIGHT Where HUID = :HUID"));
        SetParamFloat(query, "HUWEIGHT", weight);
        query.ParamByName("HUID").SetAsInteger(target.huId);
        query.Execute();
        if (FCore.GetSystemKeyBool(FCore.Query(), QStringLiteral("CALCULATE_DU_SERVICELEVEL"))) {
            const QString procedure = FCore.GetSystemKey(FCore.Query(), QStringLiteral("SERVICELEVEL_PROCEDURE")).trimmed();
            if (procedure.isEmpty())
                throw Exception(
                    QStringLiteral("Cannot combine - service level calculation procedure not set in System Settings."));
            // Unquoted names are folded to lower case by the server; the quoted form must match.
            const QString quoted = TPgConnection::QuoteIdentifier(procedure.toLower());
            if (!IsPlainIdentifier(procedure) || !FCore.FunctionExists(query, quoted + QStringLiteral("(integer)")))
                throw Exception(QStringLiteral("Cannot combine - service level calculation procedure ") + procedure
                                + QStringLiteral(" is not a function of the database."));
            query.Close();
            query.SetSQL(QStringLiteral("SELECT * FROM ") + quoted + QStringLiteral("(:HUID)"));
            query.ParamByName("HUID").SetAsInteger(target.huId);
            query.Execute();
            query.Close();
        }
    }
    return target.huId;
}

int TCCombine::CombineHUsInTransaction(const QString &sourceHUIds, const QString &targetHUNo,
                                   int huTypeId, bool createTarget)
{
    TPgQuery &query = FQuery;
    if (sourceHUIds.trimmed().isEmpty() || targetHUNo.trimmed().isEmpty())
        return -1;
    StartQueryTransaction(query, false);
    try {
        const int result = CombineHUs(sourceHUIds, targetHUNo, huTypeId, createTarget);
        EndQueryTransaction(query, true);
        return result;
    } catch (const std::exception &e) {
        RollbackQuietly(query);
        throw Exception(ExceptionText(e));
    }
}

int TCCombine::CombinePalletIntoHU(const QString &palletNo, const QString &targetHUNo, int huTypeId)
{
    TPgQuery &query = FQuery;
    if (palletNo.trimmed().isEmpty())
        throw Exception(QStringLiteral("Please specify pallet number for combine"));
    if (targetHUNo.trimmed().isEmpty())
        throw Exception(QStringLiteral("Please specify the target HU number for combine"));
    StartQueryTransaction(query, false);
    try {
        query.Close();
        query.SetSQL(QStringLiteral("Select a.HUID From HUHEADER a Where a.PALLETNO = :PALLETNO"));
        query.ParamByName("PALLETNO").SetAsString(palletNo.trimmed());
        query.Execute();
        QStringList ids;
        while (!query.Eof()) {
            ids.append(query.Fields(0).AsString());
            query.Next();
        }
        query.Close();
        const int result = CombineHUs(ids.join(u','), targetHUNo, huTypeId, true);
        EndQueryTransaction(query, true);
        return result;
    } catch (const std::exception &e) {
        RollbackQuietly(query);
        throw Exception(ExceptionText(e));
    }
}

bool TCCombine::ArchiveEmptyHU(TPgQuery &query2, int huId, int archiveReasonId)
{
    TPgQuery &query = FQuery;
    RequireTransaction(query, QStringLiteral("ArchiveEmptyHU"));
    query.Close();
    query.SetSQL(QStringLiteral("Select * From HUHEADER Where HUID = :HUID"));
    query.ParamByName("HUID").SetAsInteger(huId);
    query.Execute();
    if (query.Eof() || query.FieldByName("HUTYPEID").AsInteger() == 2) {
        query.Close();
        return false;
    }
    QStringList columns;
    for (int i = 0; i < query.FieldCount(); ++i)
        columns.append(TPgConnection::QuoteIdentifier(query.Fields(i).FieldName()));
    query.Close();

    query2.Close();
    query2.SetSQL(QStringLiteral("Select 1 From HULINE Where HUID = :HUID Limit 1"));
    query2.ParamByName("HUID").SetAsInteger(huId);
    query2.Execute();
    const bool hasLine = !query2.Eof();
    query2.Close();
    if (hasLine)
        return false;

    // The archive has every column of the header under the same name.
    const QString list = columns.join(QStringLiteral(", "));
    query2.SetSQL(QStringLiteral("Insert Into HUARCHIVE (") + list + QStringLiteral(", ARCHIVEDATE, ARCHIVEREASONID) Select ")
                  + list + QStringLiteral(", now(), :ARCHIVEREASONID From HUHEADER Where HUID = :HUID"));
    query2.ParamByName("ARCHIVEREASONID").SetAsInteger(archiveReasonId);
    query2.ParamByName("HUID").SetAsInteger(huId);
    query2.Execute();
    query2.SetSQL(QStringLiteral("Delete From HUROUTE Where HUID = :HUID"));
    query2.ParamByName("HUID").SetAsInteger(huId);
    query2.Execute();
    query2.SetSQL(QStringLiteral("Delete From HUHEADER Where HUID = :HUID"));
    query2.ParamByName("HUID").SetAsInteger(huId);
    query2.Execute();
    return true;
}
