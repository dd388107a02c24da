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

// Merges the stock of several handling units into one target unit inside a single transaction. A
// run first locks the deliveries and units involved, then reads and checks the target, totals the
// weight and reads the sources. After that it takes the sources one at a time: check, make the
// target if one is wanted, move the lines with a movement for each, archive the emptied unit. A
// refused check throws, so the transaction's owner must roll back, because earlier sources may
// already have been moved. The three combine entry points differ in who owns that transaction and
// how the sources are chosen.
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
    // Kept apart from 0 because CheckSource compares it: a unit of delivery 5 and a unit without a
    // delivery count as different.
    std::optional<int> deliveryId;
    int itemId = 0;
    QString routeDesc;
};

// Needs q on a row of kUnitSelect and a freshly constructed p: a null DELIVERYID leaves
// p.deliveryId untouched, so a reused p would keep the delivery of the unit read before.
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

// The left joins keep a unit that has no bin, area or route; with inner joins such a target would
// be reported as not existing and such a source would drop out. The text ends in a space because
// callers append their Where clause directly.
const QString kUnitSelect = QStringLiteral(
    "Select h.HUID, h.HUNO, h.HUTYPEID, h.STATUSID, h.BINID, h.HUWEIGHT, h.PALLETNO, h.DELIVERYID, h.ITEMID, "
    "b.AREAID, a.BUILDINGID, r.ROUTEDESC From HUHEADER h "
    "left join BINS b on b.BINID = h.BINID left join AREAS a on a.AREAID = b.AREAID "
    "left join HUROUTE r on r.ROUTEID = h.ROUTEID ");

// A plain database function name: letters, digits and "_", not starting with a digit.
bool IsPlainIdentifier(const QString &name)
{
    // The empty test comes first, as name[0] needs a character. PostgreSQL cuts identifiers at 63
    // bytes, and with only ASCII letters let through a character is a byte, so a longer name could
    // never match as written.
    if (name.isEmpty() || name.size() > 63 || (name[0] >= u'0' && name[0] <= u'9'))
        return false;
    // Only ASCII passes, and no dot, quote or space: "calc_level" is accepted, while "public.calc"
    // and "2calc" are refused. A schema-qualified name therefore cannot be used.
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
    // FLines and FWork are clones because three statements' worth of work overlaps: FLines stays
    // open over a source's lines while FWork checks and changes each one, and FQuery serves the
    // unit-level steps. FQuotedTarget is for messages only; in SQL the number is always bound as a
    // parameter. The object serves one Run, since weight, order and target flags build up in it.
    TCombineRun(TCore &core, TPgQuery &query, const QList<int> &sourceIds, const QString &targetHUNo,
                int huTypeId, bool createTarget)
        : FCore(core), FQuery(query), FSourceIds(sourceIds), FTargetHUNo(targetHUNo), FHUTypeId(huTypeId),
          FCreateTarget(createTarget), FLines(CloneQuery(query)), FWork(CloneQuery(query)),
          FQuotedTarget(u'\'' + targetHUNo + u'\''), FNow(QDateTime::currentDateTime())
    {
    }

    int Run()
    {
        // The order matters: nothing is judged before the locks are held, ReadTarget sets FWeight
        // before the sources are added to it, and the total must be ready when MakeTarget inserts
        // it.
        LockParticipants();
        ReadTarget();
        CheckTargetLines();
        AddSourcesWeight();
        const QList<TUnitPlace> sources = ReadSources();
        // The sources are already in a list, so FQuery is free for CheckSource and MakeTarget to
        // use inside the loop.
        for (const TUnitPlace &source : sources) {
            CheckSource(source);
            // True only for the first source, and only after it has passed CheckSource; later
            // sources go into the unit made here.
            if (FCreateTarget && !FTargetMade)
                MakeTarget(source);
            MoveLines(source);
            // MoveLines has closed FLines, so it can serve as the archiver's own query. The result
            // is not looked at: a source that is a pick unit is emptied but keeps its header, as
            // ArchiveEmptyHU returns false for it.
            TCCombine(FCore, *FLines).ArchiveEmptyHU(*FWork, source.huId, kCombineArchiveReason);
        }
        // A new target received its weight on insert, so only a found one needs the update, and
        // the service level routine runs for found targets only.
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
        FQuery.Close();
        if (FCreateTarget)
            ReserveHUNo(FQuery, FTargetHUNo);
        FQuery.SetSQL(QStringLiteral("Select h.HUID From HUHEADER h Where h.HUNO = :HUNO Limit 1"));
        FQuery.ParamByName("HUNO").SetAsString(FTargetHUNo);
        FQuery.Execute();
        // The target's id joins the list when the number exists, so one statement locks target and
        // sources in the same key order. Locking them separately would let two combines with
        // swapped source and target wait on each other. An id that appears twice does no harm
        // inside any().
        QList<int> lockIds = FSourceIds;
        if (!FQuery.Eof())
            lockIds.append(FQuery.Fields(0).AsInteger());
        FQuery.Close();
        FQuery.SetSQL(QStringLiteral("Select d.DELIVERYID From DELIVERYHEADER d Where d.DELIVERYID in "
                                    "(Select h.DELIVERYID From HUHEADER h Where h.HUID = any(:IDS::int[])) "
                                    "Order by d.DELIVERYID For Update"));
        FQuery.ParamByName("IDS").SetAsString(IdArrayText(lockIds));
        FQuery.Execute();
        FQuery.Close();
        FQuery.SetSQL(QStringLiteral("Select h.HUID From HUHEADER h Where h.HUID = any(:IDS::int[]) "
                                    "Order by h.HUID For Update"));
        FQuery.ParamByName("IDS").SetAsString(IdArrayText(lockIds));
        FQuery.Execute();
        FQuery.Close();
    }

    // The target: found when it is to be, an idle storage or distribution unit.
    void ReadTarget()
    {
        FQuery.SetSQL(kUnitSelect + QStringLiteral("Where h.HUNO = :HUNO Limit 1"));
        FQuery.ParamByName("HUNO").SetAsString(FTargetHUNo);
        FQuery.Execute();
        FTargetFound = !FQuery.Eof();
        if (!FTargetFound && !FCreateTarget)
            throw TargetRefusal(QStringLiteral(" does not exist."));
        if (FTargetFound && FCreateTarget)
            throw TargetRefusal(QStringLiteral(" already exist."));
        // From here on FTargetMade means that FTarget holds a unit to compare with. For a target
        // still to be made it turns true in MakeTarget.
        FTargetMade = FTargetFound;
        if (FTargetFound) {
            const int type = FQuery.FieldByName("HUTYPEID").AsInteger();
            if (type != 1 && type != 4)
                throw TargetRefusal(QStringLiteral(" must be of type STORAGE or DISTRIBUTION."));
            if (FQuery.FieldByName("STATUSID").AsInteger() != kIdle)
                throw TargetRefusal(QStringLiteral(" is not IDLE."));
            ReadPlace(FQuery, FTarget);
            // Assigned, not added, so this has to come before AddSourcesWeight.
            FWeight = FQuery.FieldByName("HUWEIGHT").AsFloat();
        }
        FQuery.Close();
    }

    // Whether a found target holds receiving stock; a despatched one is refused.
    void CheckTargetLines()
    {
        if (!FTargetFound)
            return;
        // The aggregate gives one row even for a unit without lines, with both counts 0, so no Eof
        // test is needed. FTargetHoldsReceiving is settled here once, before any line moves, and
        // stays false for a new target.
        FQuery.SetSQL(QStringLiteral("Select count(*) filter (where l.STATUSID in (1060, 1061, 1062)), "
                                    "count(*) filter (where l.STATUSID = 1310) From HULINE l Where l.HUID = :HUID"));
        FQuery.ParamByName("HUID").SetAsInteger(FTarget.huId);
        FQuery.Execute();
        FTargetHoldsReceiving = FQuery.Fields(0).AsInteger() > 0;
        const bool despatched = FQuery.Fields(1).AsInteger() > 0;
        FQuery.Close();
        if (despatched)
            throw TargetRefusal(QStringLiteral(" has already been despatched."));
    }

    // Weight: unknown as soon as one source's weight is unknown.
    void AddSourcesWeight()
    {
        // Starts from the found target's weight, or 0 for a new one. A target of 10 with sources
        // of 2.5 and 4 gives 16.5; if either source has no weight, the total is dropped to 0 and
        // the reading stops, so that no partial sum is stored.
        FQuery.SetSQL(QStringLiteral("Select h.HUWEIGHT From HUHEADER h Where h.HUID = any(:IDS::int[])"));
        FQuery.ParamByName("IDS").SetAsString(IdArrayText(FSourceIds));
        FQuery.Execute();
        while (!FQuery.Eof()) {
            if (FQuery.Fields(0).IsNull()) {
                FWeight = 0;
                break;
            }
            FWeight += FQuery.Fields(0).AsFloat();
            FQuery.Next();
        }
        FQuery.Close();
    }

    // Sources come back in id order, not in the caller's, so the lowest id decides where a new
    // target stands. Ids without a unit are skipped: of 5 and 9 with only 5 present, 5 is combined
    // alone. Only when none is found does it throw.
    QList<TUnitPlace> ReadSources()
    {
        FQuery.SetSQL(kUnitSelect + QStringLiteral("Where h.HUID = any(:IDS::int[]) Order by h.HUID"));
        FQuery.ParamByName("IDS").SetAsString(IdArrayText(FSourceIds));
        FQuery.Execute();
        QList<TUnitPlace> sources;
        while (!FQuery.Eof()) {
            TUnitPlace s;
            ReadPlace(FQuery, s);
            sources.append(s);
            FQuery.Next();
        }
        FQuery.Close();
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
        // The first source of a new target is not compared, since FTarget is still empty;
        // MakeTarget then copies its delivery and later sources must match it. With a target of
        // delivery 5, a source of delivery 6 or of none is refused. A target without a delivery
        // takes sources of any delivery.
        if (FTargetMade && FTarget.deliveryId && source.deliveryId != FTarget.deliveryId)
            throw Exception(QStringLiteral("Cannot combine across multiple deliveries."));
        if (source.huNo == FTargetHUNo)
            throw Exception(QStringLiteral("Source and target HUs are the same."));
        if (FTargetFound) {
            if (source.routeDesc != FTarget.routeDesc)
                throw Exception(QStringLiteral("HU routes cannot differ."));
            // Run only for a found target; with a new one the source's route goes when
            // ArchiveEmptyHU removes the unit.
            FQuery.SetSQL(QStringLiteral("Delete From HUROUTE Where HUID = :HUID"));
            FQuery.ParamByName("HUID").SetAsInteger(source.huId);
            FQuery.Execute();
        }
    }

    // A new target where the first source stands, with the sources' weight.
    void MakeTarget(const TUnitPlace &source)
    {
        // The whole place is copied before id and number are replaced, so building, area, bin and
        // delivery are at hand for the slotting check, the movements and the delivery check of
        // later sources.
        FTarget = source;
        FTarget.huId = GetNextSequenceValue(FQuery, QStringLiteral("GEN_HUID"));
        FTarget.huNo = FTargetHUNo;
        FQuery.Close();
        FQuery.SetSQL(QStringLiteral(
            "Insert Into HUHEADER (HUID, HUNO, HUTYPEID, BINID, PALLETNO, DELIVERYID, ITEMID, HUWEIGHT, "
            "STACKDATE, CREATEDATE, CREATEUID, STATUSID) Values (:HUID, :HUNO, :HUTYPEID, :BINID, :PALLETNO, "
            ":DELIVERYID, :ITEMID, :HUWEIGHT, :STACKDATE, :CREATEDATE, :CREATEUID, :STATUSID)"));
        FQuery.ParamByName("HUID").SetAsInteger(FTarget.huId);
        FQuery.ParamByName("HUNO").SetAsString(FTargetHUNo);
        FQuery.ParamByName("HUTYPEID").SetAsInteger(FHUTypeId);
        SetParamInt(FQuery, "BINID", source.binId);
        SetParamString(FQuery, "PALLETNO", source.palletNo);
        // A source without a delivery makes a target without one.
        if (source.deliveryId)
            FQuery.ParamByName("DELIVERYID").SetAsInteger(*source.deliveryId);
        else
            FQuery.ParamByName("DELIVERYID").Clear();
        SetParamInt(FQuery, "ITEMID", source.itemId);
        SetParamFloat(FQuery, "HUWEIGHT", FWeight);
        FQuery.ParamByName("STACKDATE").SetAsDateTime(FNow);
        FQuery.ParamByName("CREATEDATE").SetAsDateTime(FNow);
        FQuery.ParamByName("CREATEUID").SetAsInteger(FCore.User().FUID);
        FQuery.ParamByName("STATUSID").SetAsInteger(kIdle);
        // Gives the same refusal as ReadTarget, for a number that turns out to be taken only at
        // the insert.
        WriteHUNo([&] { FQuery.Execute(); }, QStringLiteral("Target HU ") + FQuotedTarget + QStringLiteral(" already exist."));
        FTargetMade = true;
    }

    // One source line, copied out of FLines before anything is changed. hasOrderLine keeps the
    // null of ORDERLINEID, which the plain integer cannot show.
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

    // Each line is checked, then moved or merged, then recorded, before the next is read. FLines
    // holds its position throughout, so the steps called here must use FWork and leave FLines
    // alone. Afterwards the source has no lines left, which ArchiveEmptyHU requires.
    void MoveLines(const TUnitPlace &source)
    {
        FLines->Close();
        FLines->SetSQL(QStringLiteral("Select l.HULINEID, l.ITEMID, l.UNITQTY, l.STATUSID, l.ORDERLINEID, ol.ORDERID "
                                  "From HULINE l left join ORDERLINE ol on ol.ORDERLINEID = l.ORDERLINEID "
                                  "Where l.HUID = :HUID Order by l.HULINEID"));
        FLines->ParamByName("HUID").SetAsInteger(source.huId);
        FLines->Execute();
        while (!FLines->Eof()) {
            const TLine line{FLines->FieldByName("HULINEID").AsInteger(),    FLines->FieldByName("ITEMID").AsInteger(),
                             FLines->FieldByName("UNITQTY").AsInteger(),     FLines->FieldByName("STATUSID").AsInteger(),
                             !FLines->FieldByName("ORDERLINEID").IsNull(),   FLines->FieldByName("ORDERLINEID").AsInteger(),
                             FLines->FieldByName("ORDERID").AsInteger()};
            CheckLine(line);
            const int match = MatchingTargetLine(line);
            if (match == 0)
                MoveLineOver(line);
            else
                AddLineInto(line, match);
            WriteMovement(line, source);
            FLines->Next();
        }
        FLines->Close();
    }

    // Available stock does not join receiving stock, and all lines serve one order.
    void CheckLine(const TLine &line)
    {
        if (line.status == kAvailable && FTargetHoldsReceiving)
            throw Exception(QStringLiteral("Cannot combine receiving (target) with available (source) stock."));
        // FOrderId lasts for the whole run, across sources. If the first line with an order line
        // belongs to order 12, further lines of order 12 pass and one of order 15 is refused;
        // lines without an order line are not compared.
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
        FWork->Close();
        // "is not distinct from" treats two nulls as equal, so a line without an order line finds
        // a target line without one; a plain "=" would never match there.
        FWork->SetSQL(QStringLiteral("Select l.HULINEID From HULINE l Where l.HUID = :HUID and l.ITEMID = :ITEMID "
                                  "and l.ORDERLINEID is not distinct from :ORDERLINEID::int and l.STATUSID = 1062 "
                                  "Order by l.HULINEID Limit 1"));
        FWork->ParamByName("HUID").SetAsInteger(FTarget.huId);
        FWork->ParamByName("ITEMID").SetAsInteger(line.itemId);
        SetParamInt(*FWork, "ORDERLINEID", line.hasOrderLine ? line.orderLineId : 0);
        FWork->Execute();
        const int match = FWork->Eof() ? 0 : FWork->Fields(0).AsInteger();
        FWork->Close();
        return match;
    }

    // The line moves to the target, if the unit takes the item and the slotting allows it there.
    void MoveLineOver(const TLine &line)
    {
        FWork->SetSQL(QStringLiteral("Select * From sp_canadditemtohu002(:huid, :itemid)"));
        FWork->ParamByName("huid").SetAsInteger(FTarget.huId);
        FWork->ParamByName("itemid").SetAsInteger(line.itemId);
        FWork->Execute();
        // A first column of 0 means refused, with the reason in the second. When the function
        // returns no row the item counts as accepted. Both values are read before Close.
        const bool refused = !FWork->Eof() && FWork->Fields(0).AsInteger() == 0;
        const QString refusal = FWork->Eof() ? QString() : FWork->Fields(1).AsString();
        FWork->Close();
        if (refused)
            throw Exception(refusal);
        // Checked against the target's place, not the source's, because that is where the stock
        // will stand. gSlotting must exist by now; TCore::MakeSlotting creates it.
        if (!gSlotting->ItemAllowed(*FWork, line.itemId, FTarget.buildingId, FTarget.areaId, FTarget.binId))
            throw Exception(QStringLiteral("Slotting rules does not allow the item in the bin."));
        FWork->SetSQL(QStringLiteral("Update HULINE Set HUID = :TARGET Where HULINEID = :HULINEID"));
        FWork->ParamByName("TARGET").SetAsInteger(FTarget.huId);
        FWork->ParamByName("HULINEID").SetAsInteger(line.lineId);
        FWork->Execute();
    }

    // The quantity joins the target's matching line and the source's line goes.
    void AddLineInto(const TLine &line, int match)
    {
        FWork->SetSQL(QStringLiteral("Update HULINE Set UNITQTY = UNITQTY + :QTY Where HULINEID = :HULINEID"));
        FWork->ParamByName("QTY").SetAsInteger(line.qty);
        FWork->ParamByName("HULINEID").SetAsInteger(match);
        FWork->Execute();
        FWork->SetSQL(QStringLiteral("Delete From HULINE Where HULINEID = :HULINEID"));
        FWork->ParamByName("HULINEID").SetAsInteger(line.lineId);
        FWork->Execute();
    }

    void WriteMovement(const TLine &line, const TUnitPlace &source)
    {
        // SetParamInt's rule: an order line or order of 0 is none.
        auto idOrNull = [](int id) { return id == 0 ? QVariant() : QVariant(id); };
        // Names the source's line id in both cases, even when AddLineInto has just deleted that
        // line, and the quantity moved rather than the new total. The source's id and number come
        // from the copy read earlier and do not depend on its header row.
        TCMovements(FCore, *FWork).Write({.TranUID = FCore.User().FUID,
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
        FQuery.Close();
        FQuery.SetSQL(QStringLiteral("Update HUHEADER Set HUWEIGHT = :HUWEIGHT Where HUID = :HUID"));
        SetParamFloat(FQuery, "HUWEIGHT", FWeight);
        FQuery.ParamByName("HUID").SetAsInteger(FTarget.huId);
        FQuery.Execute();
    }

    // The site's service level routine over the found target, when the site asks for it.
    void RunServiceLevel()
    {
        if (!FCore.GetSystemKeyBool(FCore.Query(), QStringLiteral("CALCULATE_DU_SERVICELEVEL")))
            return;
        // The name comes from a system setting and cannot be bound as a parameter, so it is
        // spliced into the statement. That is why it has to pass IsPlainIdentifier and exist as a
        // function of one integer before it is used.
        const QString procedure = FCore.GetSystemKey(FCore.Query(), QStringLiteral("SERVICELEVEL_PROCEDURE")).trimmed();
        if (procedure.isEmpty())
            throw Exception(
                QStringLiteral("Cannot combine - service level calculation procedure not set in System Settings."));
        // Unquoted names are folded to lower case by the server; the quoted form must match.
        const QString quoted = TPgConnection::QuoteIdentifier(procedure.toLower());
        if (!IsPlainIdentifier(procedure) || !FCore.FunctionExists(FQuery, quoted + QStringLiteral("(integer)")))
            throw Exception(QStringLiteral("Cannot combine - service level calculation procedure ") + procedure
                            + QStringLiteral(" is not a function of the database."));
        FQuery.Close();
        FQuery.SetSQL(QStringLiteral("SELECT * FROM ") + quoted + QStringLiteral("(:HUID)"));
        FQuery.ParamByName("HUID").SetAsInteger(FTarget.huId);
        FQuery.Execute();
        FQuery.Close();
    }

    TCore &FCore;
    TPgQuery &FQuery;
    const QList<int> FSourceIds;
    const QString FTargetHUNo;
    const int FHUTypeId;
    const bool FCreateTarget;
    std::unique_ptr<TPgQuery> FLines;
    std::unique_ptr<TPgQuery> FWork;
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
    // Tested before the transaction is required, so a call with nothing to do returns -1 even
    // outside one.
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
    // Begun only after the blank input has been turned away, so the early -1 leaves no transaction
    // open. From here each way out either ends it or rolls it back.
    StartQueryTransaction(query, false);
    try {
        const int result = CombineHUs(sourceHUIds, targetHUNo, huTypeId, createTarget);
        EndQueryTransaction(query, true);
        return result;
    } catch (const std::exception &e) {
        // The rollback undoes every source already moved. The error then goes on as an Exception
        // with the same text, whatever its type was.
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
        // The ids are complete and the query is closed first, because CombineHUs runs its own
        // statements on this same query. A pallet without units gives an empty list: CombineHUs
        // returns -1 and the transaction ends with nothing changed.
        query.Close();
        // The target is always to be made, so a number already in use is refused rather than added
        // to.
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
    // Type 2 is the pick unit, which stays in HUHEADER even when empty. This row is also what
    // supplies the column names below.
    if (query.Eof() || query.FieldByName("HUTYPEID").AsInteger() == 2) {
        query.Close();
        return false;
    }
    QStringList columns;
    // The names are taken from the live result, so a column added to HUHEADER is carried along
    // without a change here, provided HUARCHIVE has it too; otherwise the insert fails. They must
    // be collected before Close.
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
    // The same list stands on both sides, so the column order of the two tables need not agree. In
    // PostgreSQL now() is the start of the transaction, so all units archived by one combine carry
    // the same ARCHIVEDATE.
    query2.SetSQL(QStringLiteral("Insert Into HUARCHIVE (") + list + QStringLiteral(", ARCHIVEDATE, ARCHIVEREASONID) Select ")
                  + list + QStringLiteral(", now(), :ARCHIVEREASONID From HUHEADER Where HUID = :HUID"));
    query2.ParamByName("ARCHIVEREASONID").SetAsInteger(archiveReasonId);
    query2.ParamByName("HUID").SetAsInteger(huId);
    query2.Execute();
    query2.SetSQL(QStringLiteral("Delete From HUROUTE Where HUID = :HUID"));
    query2.ParamByName("HUID").SetAsInteger(huId);
    query2.Execute();
    // The header goes last: the insert above reads from it, and its routes are removed before it.
    query2.SetSQL(QStringLiteral("Delete From HUHEADER Where HUID = :HUID"));
    query2.ParamByName("HUID").SetAsInteger(huId);
    query2.Execute();
    return true;
}
