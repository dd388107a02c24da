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

namespace {

// One combine: the steps in the order they run, over the caller's query and two of its
// clones, with what the earlier steps found.
class TCombineRun
{
public:
    TCombineRun(TCore &core, TPgQuery &query, const QList<int> &sourceIds, const QString &targetHUNo,
                int huTypeId, bool createTarget)
        : FCore(core), query(query), FSourceIds(sourceIds), FTargetHUNo(targetHUNo), FHUTypeId(huTypeId),
          FCreateTarget(createTarget), q2(CloneQuery(query)), q3(CloneQuery(query)),
          FQuotedTarget(u'\'' + targetHUNo + u'\''), FNow(QDateTime::currentDateTime())
    {
    }

    int Run()
    {
        LockParticipants();
        ReadTarget();
        CheckTargetLines();
        AddSourcesWeight();
        const QList<TUnitPlace> sources = ReadSources();
        for (const TUnitPlace &source : sources) {
            CheckSource(source);
            if (FCreateTarget && !FTargetMade)
                MakeTarget(source);
            MoveLines(source);
            TCCombine(FCore, *q2).ArchiveEmptyHU(*q3, source.huId, kCombineArchiveReason);
        }
        if (FTargetFound) {
            StoreTargetWeight();
            RunServiceLevel();
        }
        return FTarget.huId;
    }

private:
    Exception TargetRefusal(const QString &why) const
    {
        return Exception(QStringLiteral("Target HU ") + FQuotedTarget + why);
    }

    // A new unit's number is held for the rest of the transaction, so a second
    // workstation making a unit of the same number waits and then finds it taken. Then
    // the deliveries of the units, as acceptance locks its delivery before its units: a
    // delivery being accepted is combined before or after, never during. Then every unit
    // taking part, in key order, before anything is judged, so a second workstation
    // combining the same stock waits and then sees the outcome.
    void LockParticipants()
    {
        query.Close();
        if (FCreateTarget)
            ReserveHUNo(query, FTargetHUNo);
        query.SetSQL(QStringLiteral("Select h.HUID From HUHEADER h Where h.HUNO = :HUNO Limit 1"));
        query.ParamByName("HUNO").SetAsString(FTargetHUNo);
        query.Execute();
        QList<int> lockIds = FSourceIds;
        if (!query.Eof())
            lockIds.append(query.Fields(0).AsInteger());
        query.Close();
        query.SetSQL(QStringLiteral("Select d.DELIVERYID From DELIVERYHEADER d Where d.DELIVERYID in "
                                    "(Select h.DELIVERYID From HUHEADER h Where h.HUID = any(:IDS::int[])) "
                                    "Order by d.DELIVERYID For Update"));
        query.ParamByName("IDS").SetAsString(IdArrayText(lockIds));
        query.Execute();
        query.Close();
        query.SetSQL(QStringLiteral("Select h.HUID From HUHEADER h Where h.HUID = any(:IDS::int[]) "
                                    "Order by h.HUID For Update"));
        query.ParamByName("IDS").SetAsString(IdArrayText(lockIds));
        query.Execute();
        query.Close();
    }

    // The target: found when it is to be, an idle storage or distribution unit.
    void ReadTarget()
    {
        query.SetSQL(kUnitSelect + QStringLiteral("Where h.HUNO = :HUNO Limit 1"));
        query.ParamByName("HUNO").SetAsString(FTargetHUNo);
        query.Execute();
        FTargetFound = !query.Eof();
        if (!FTargetFound && !FCreateTarget)
            throw TargetRefusal(QStringLiteral(" does not exist."));
        if (FTargetFound && FCreateTarget)
            throw TargetRefusal(QStringLiteral(" already exist."));
        FTargetMade = FTargetFound;
        if (FTargetFound) {
            const int type = query.FieldByName("HUTYPEID").AsInteger();
            if (type != 1 && type != 4)
                throw TargetRefusal(QStringLiteral(" must be of type STORAGE or DISTRIBUTION."));
            if (query.FieldByName("STATUSID").AsInteger() != kIdle)
                throw TargetRefusal(QStringLiteral(" is not IDLE."));
            ReadPlace(query, FTarget);
            FWeight = query.FieldByName("HUWEIGHT").AsFloat();
        }
        query.Close();
    }

    // Whether a found target holds receiving stock; a despatched one is refused.
    void CheckTargetLines()
    {
        if (!FTargetFound)
            return;
        query.SetSQL(QStringLiteral("Select count(*) filter (where l.STATUSID in (1060, 1061, 1062)), "
                                    "count(*) filter (where l.STATUSID = 1310) From HULINE l Where l.HUID = :HUID"));
        query.ParamByName("HUID").SetAsInteger(FTarget.huId);
        query.Execute();
        FTargetHoldsReceiving = query.Fields(0).AsInteger() > 0;
        const bool despatched = query.Fields(1).AsInteger() > 0;
        query.Close();
        if (despatched)
            throw TargetRefusal(QStringLiteral(" has already been despatched."));
    }

    // Weight: unknown as soon as one source's weight is unknown.
    void AddSourcesWeight()
    {
        query.SetSQL(QStringLiteral("Select h.HUWEIGHT From HUHEADER h Where h.HUID = any(:IDS::int[])"));
        query.ParamByName("IDS").SetAsString(IdArrayText(FSourceIds));
        query.Execute();
        while (!query.Eof()) {
            if (query.Fields(0).IsNull()) {
                FWeight = 0;
                break;
            }
            FWeight += query.Fields(0).AsFloat();
            query.Next();
        }
        query.Close();
    }

    QList<TUnitPlace> ReadSources()
    {
        query.SetSQL(kUnitSelect + QStringLiteral("Where h.HUID = any(:IDS::int[]) Order by h.HUID"));
        query.ParamByName("IDS").SetAsString(IdArrayText(FSourceIds));
        query.Execute();
        QList<TUnitPlace> sources;
        while (!query.Eof()) {
            TUnitPlace s;
            ReadPlace(query, s);
            sources.append(s);
            query.Next();
        }
        query.Close();
        if (sources.isEmpty()) {
            QStringList ids;
            for (int id : FSourceIds)
                ids << QString::number(id);
            throw Exception(QStringLiteral("Unable to find source HUs '") + ids.join(u',') + QStringLiteral("'."));
        }
        return sources;
    }

    // One delivery, not the target itself, and into a found target only on the same
    // route (the source's route then goes).
    void CheckSource(const TUnitPlace &source)
    {
        if (FTargetMade && FTarget.deliveryId && source.deliveryId != FTarget.deliveryId)
            throw Exception(QStringLiteral("Cannot combine across multiple deliveries."));
        if (source.huNo == FTargetHUNo)
            throw Exception(QStringLiteral("Source and target HUs are the same."));
        if (FTargetFound) {
            if (source.routeDesc != FTarget.routeDesc)
                throw Exception(QStringLiteral("HU routes cannot differ."));
            query.SetSQL(QStringLiteral("Delete From HUROUTE Where HUID = :HUID"));
            query.ParamByName("HUID").SetAsInteger(source.huId);
            query.Execute();
        }
    }

    // A new target where the first source stands, with the sources' weight.
    void MakeTarget(const TUnitPlace &source)
    {
        FTarget = source;
        FTarget.huId = GetNextSequenceValue(query, QStringLiteral("GEN_HUID"));
        FTarget.huNo = FTargetHUNo;
        query.Close();
        query.SetSQL(QStringLiteral(
            "Insert Into HUHEADER (HUID, HUNO, HUTYPEID, BINID, PALLETNO, DELIVERYID, ITEMID, HUWEIGHT, "
            "STACKDATE, CREATEDATE, CREATEUID, STATUSID) Values (:HUID, :HUNO, :HUTYPEID, :BINID, :PALLETNO, "
            ":DELIVERYID, :ITEMID, :HUWEIGHT, :STACKDATE, :CREATEDATE, :CREATEUID, :STATUSID)"));
        query.ParamByName("HUID").SetAsInteger(FTarget.huId);
        query.ParamByName("HUNO").SetAsString(FTargetHUNo);
        query.ParamByName("HUTYPEID").SetAsInteger(FHUTypeId);
        SetParamInt(query, "BINID", source.binId);
        SetParamString(query, "PALLETNO", source.palletNo);
        // A source without a delivery makes a target without one.
        if (source.deliveryId)
            query.ParamByName("DELIVERYID").SetAsInteger(*source.deliveryId);
        else
            query.ParamByName("DELIVERYID").Clear();
        SetParamInt(query, "ITEMID", source.itemId);
        SetParamFloat(query, "HUWEIGHT", FWeight);
        query.ParamByName("STACKDATE").SetAsDateTime(FNow);
        query.ParamByName("CREATEDATE").SetAsDateTime(FNow);
        query.ParamByName("CREATEUID").SetAsInteger(FCore.User().FUID);
        query.ParamByName("STATUSID").SetAsInteger(kIdle);
        WriteHUNo([&] { query.Execute(); }, QStringLiteral("Target HU ") + FQuotedTarget + QStringLiteral(" already exist."));
        FTargetMade = true;
    }

    struct TLine
    {
        int lineId = 0;
        int itemId = 0;
        int qty = 0;
        int status = 0;
        bool hasOrderLine = false;
        int orderLineId = 0;
        int orderId = 0;
    };

    void MoveLines(const TUnitPlace &source)
    {
        q2->Close();
        q2->SetSQL(QStringLiteral("Select l.HULINEID, l.ITEMID, l.UNITQTY, l.STATUSID, l.ORDERLINEID, ol.ORDERID "
                                  "From HULINE l left join ORDERLINE ol on ol.ORDERLINEID = l.ORDERLINEID "
                                  "Where l.HUID = :HUID Order by l.HULINEID"));
        q2->ParamByName("HUID").SetAsInteger(source.huId);
        q2->Execute();
        while (!q2->Eof()) {
            const TLine line{q2->FieldByName("HULINEID").AsInteger(),    q2->FieldByName("ITEMID").AsInteger(),
                             q2->FieldByName("UNITQTY").AsInteger(),     q2->FieldByName("STATUSID").AsInteger(),
                             !q2->FieldByName("ORDERLINEID").IsNull(),   q2->FieldByName("ORDERLINEID").AsInteger(),
                             q2->FieldByName("ORDERID").AsInteger()};
            CheckLine(line);
            const int match = MatchingTargetLine(line);
            if (match == 0)
                MoveLineOver(line);
            else
                AddLineInto(line, match);
            WriteMovement(line, source);
            q2->Next();
        }
        q2->Close();
    }

    // Available stock does not join receiving stock, and all lines serve one order.
    void CheckLine(const TLine &line)
    {
        if (line.status == kAvailable && FTargetHoldsReceiving)
            throw Exception(QStringLiteral("Cannot combine receiving (target) with available (source) stock."));
        if (line.hasOrderLine) {
            if (!FOrderId)
                FOrderId = line.orderId;
            else if (*FOrderId != line.orderId)
                throw Exception(QStringLiteral("Cannot combine across multiple orders."));
        }
    }

    // The target's receiving line of the same item and order line, 0 when there is none.
    int MatchingTargetLine(const TLine &line)
    {
        q3->Close();
        q3->SetSQL(QStringLiteral("Select l.HULINEID From HULINE l Where l.HUID = :HUID and l.ITEMID = :ITEMID "
                                  "and l.ORDERLINEID is not distinct from :ORDERLINEID::int and l.STATUSID = 1062 "
                                  "Order by l.HULINEID Limit 1"));
        q3->ParamByName("HUID").SetAsInteger(FTarget.huId);
        q3->ParamByName("ITEMID").SetAsInteger(line.itemId);
        SetParamInt(*q3, "ORDERLINEID", line.hasOrderLine ? line.orderLineId : 0);
        q3->Execute();
        const int match = q3->Eof() ? 0 : q3->Fields(0).AsInteger();
        q3->Close();
        return match;
    }

    // The line moves to the target, if the unit takes the item and the slotting allows it there.
    void MoveLineOver(const TLine &line)
    {
        q3->SetSQL(QStringLiteral("Select * From sp_canadditemtohu002(:huid, :itemid)"));
        q3->ParamByName("huid").SetAsInteger(FTarget.huId);
        q3->ParamByName("itemid").SetAsInteger(line.itemId);
        q3->Execute();
        const bool refused = !q3->Eof() && q3->Fields(0).AsInteger() == 0;
        const QString refusal = q3->Eof() ? QString() : q3->Fields(1).AsString();
        q3->Close();
        if (refused)
            throw Exception(refusal);
        if (!gSlotting->ItemAllowed(*q3, line.itemId, FTarget.buildingId, FTarget.areaId, FTarget.binId))
            throw Exception(QStringLiteral("Slotting rules does not allow the item in the bin."));
        q3->SetSQL(QStringLiteral("Update HULINE Set HUID = :TARGET Where HULINEID = :HULINEID"));
        q3->ParamByName("TARGET").SetAsInteger(FTarget.huId);
        q3->ParamByName("HULINEID").SetAsInteger(line.lineId);
        q3->Execute();
    }

    // The quantity joins the target's matching line and the source's line goes.
    void AddLineInto(const TLine &line, int match)
    {
        q3->SetSQL(QStringLiteral("Update HULINE Set UNITQTY = UNITQTY + :QTY Where HULINEID = :HULINEID"));
        q3->ParamByName("QTY").SetAsInteger(line.qty);
        q3->ParamByName("HULINEID").SetAsInteger(match);
        q3->Execute();
        q3->SetSQL(QStringLiteral("Delete From HULINE Where HULINEID = :HULINEID"));
        q3->ParamByName("HULINEID").SetAsInteger(line.lineId);
        q3->Execute();
    }

    void WriteMovement(const TLine &line, const TUnitPlace &source)
    {
        // SetParamInt's rule: an order line or order of 0 is none.
        auto idOrNull = [](int id) { return id == 0 ? QVariant() : QVariant(id); };
        TCMovements(FCore, *q3).Write({.TranUID = FCore.User().FUID,
                                       .TranTypeID = kCombineTransaction,
                                       .HULineID = line.lineId,
                                       .TranQty = line.qty,
                                       .ItemID = line.itemId,
                                       .From = CombineEnd(source),
                                       .To = CombineEnd(FTarget),
                                       .OrderID = idOrNull(line.hasOrderLine ? line.orderId : 0),
                                       .OrderLineID = idOrNull(line.hasOrderLine ? line.orderLineId : 0)});
    }

    void StoreTargetWeight()
    {
        query.Close();
        query.SetSQL(QStringLiteral("Update HUHEADER Set HUWEIGHT = :HUWEIGHT Where HUID = :HUID"));
        SetParamFloat(query, "HUWEIGHT", FWeight);
        query.ParamByName("HUID").SetAsInteger(FTarget.huId);
        query.Execute();
    }

    // The site's service level routine over the found target, when the site asks for it.
    void RunServiceLevel()
    {
        if (!FCore.GetSystemKeyBool(FCore.Query(), QStringLiteral("CALCULATE_DU_SERVICELEVEL")))
            return;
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
        query.ParamByName("HUID").SetAsInteger(FTarget.huId);
        query.Execute();
        query.Close();
    }

    TCore &FCore;
    TPgQuery &query;
    const QList<int> FSourceIds;
    const QString FTargetHUNo;
    const int FHUTypeId;
    const bool FCreateTarget;
    std::unique_ptr<TPgQuery> q2;
    std::unique_ptr<TPgQuery> q3;
    const QString FQuotedTarget;
    const QDateTime FNow;
    TUnitPlace FTarget;
    double FWeight = 0;
    bool FTargetFound = false;
    bool FTargetMade = false;
    bool FTargetHoldsReceiving = false;
    std::optional<int> FOrderId;
};

} // namespace

int TCCombine::CombineHUs(const QList<int> &sourceHUIds, const QString &targetHUNo, int huTypeId, bool createTarget)
{
    if (sourceHUIds.isEmpty() || targetHUNo.trimmed().isEmpty())
        return -1;
    // Outside a transaction each statement would keep what it moved on its own.
    RequireTransaction(FQuery, QStringLiteral("CombineHUs"));
    return TCombineRun(FCore, FQuery, sourceHUIds, targetHUNo, huTypeId, createTarget).Run();
}

int TCCombine::CombineHUsInTransaction(const QList<int> &sourceHUIds, const QString &targetHUNo, int huTypeId,
                                       bool createTarget)
{
    TPgQuery &query = FQuery;
    if (sourceHUIds.isEmpty() || targetHUNo.trimmed().isEmpty())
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
        QList<int> ids;
        while (!query.Eof()) {
            ids.append(query.Fields(0).AsInteger());
            query.Next();
        }
        query.Close();
        const int result = CombineHUs(ids, targetHUNo, huTypeId, true);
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
