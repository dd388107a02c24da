/*
 * Chooses a destination for the HUs of one delivery from the ordered rules of its auto route, and
 * writes routes and notes as it goes. Load reads the delivery and its HUs and comes before Run,
 * which reads the rules, can first set HUs aside for unpacking, and takes the rest through routeHU
 * one by one. Each of those works under its own savepoint, so a failure undoes that HU's writes
 * and leaves earlier ones alone. The steps share one query object, so a result is read out before
 * the next statement runs.
 */
#include "receiving/routing/uAutoRoute.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/stock/uSlotting.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

namespace {

// Handed to RouteHUToBinWithType when the target carries a pick unit; other targets are routed
// without a type.
constexpr int kPickUnitRouteType = 200;
// Candidate bins are read in pages: the first allowed one usually comes early.
constexpr int kBinPage = 50;

// Gives one sort term without a comma, or an empty string for None. A caller that can get None has
// to drop the separating comma too, as pickUnits does.
QString orderBy(TBinPriorityOrder order, const QString &column)
{
    switch (order) {
    case TBinPriorityOrder::Ascending:
        return column + QStringLiteral(" asc");
    case TBinPriorityOrder::Descending:
        return column + QStringLiteral(" desc");
    case TBinPriorityOrder::None:
        break;
    }
    return QString();
}

QString errorText(const std::exception &e)
{
    if (const auto *ex = dynamic_cast<const Exception *>(&e))
        return ex->message();
    return QString::fromUtf8(e.what());
}

// The note columns a rule may write its text into, as the identifier to use.
std::optional<QString> resultColumn(const QString &field)
{
    // Blanks and case do not matter: " Note2 " is accepted as NOTE2. Any other name gives no
    // column, which keeps free text from the rule table out of the SQL built in writeText.
    const QString f = field.trimmed().toUpper();
    if (f == u"NOTE1" || f == u"NOTE2" || f == u"NOTE3")
        return TPgConnection::QuoteIdentifier(f.toLower());
    return std::nullopt;
}

// Passes over candidates that slotting already refused at building or area level.
class TSlottingWalk
{
public:
    TSlottingWalk(TPgQuery &query, int huId) : FQuery(query), FHUID(huId) {}

    // Asks slotting about one candidate, but refuses without asking when the candidate before it
    // was refused for the same building (level 1) or the same area (level 2). A skip keeps the
    // level: after building 3 fails at level 1, its following bins cost no call, and the first bin
    // of building 4 is asked about again. Only the last candidate is remembered, so the saving
    // depends on bins of one building or area standing together in the list. An instance serves
    // one HU and one list.
    bool Allowed(int buildingId, int areaId, int binId)
    {
        const bool skip = (FFailLevel == 1 && buildingId == FBuilding) || (FFailLevel == 2 && areaId == FArea);
        FBuilding = buildingId;
        FArea = areaId;
        if (skip)
            return false;
        const bool ok = gSlotting->HUAllowed(FQuery, FHUID, buildingId, areaId, binId);
        // The level has to be read straight after the call, since gSlotting is shared and its next
        // check can replace it.
        FFailLevel = ok ? 0 : gSlotting->FFailLevel;
        return ok;
    }

private:
    TPgQuery &FQuery;
    int FHUID;
    int FBuilding = -1;
    int FArea = -1;
    int FFailLevel = 0;
};

// A bin row copied out of the query, so that the query is free for the slotting checks while the
// list is walked.
struct TCandidateBin
{
    int BinID = 0;
    QString BinNo;
    int BuildingID = 0;
    int AreaID = 0;
};

} // namespace

TCAutoRoute::TCAutoRoute(TCore &core, TPgQuery &query) : FCore(core), FQuery(query) {}

void TCAutoRoute::log(const QString &line)
{
    FLog.append(line);
    if (OnLog)
        OnLog(line);
}

void TCAutoRoute::LogElapsed(const QString &marker)
{
    // The " ^-" marker measures from the start of the current evaluator, every other marker from
    // the start of the run. A clock that was never started gives 0.
    const QElapsedTimer &from = marker == u" ^-" ? FEvalStart : FRunStart;
    log(marker + QStringLiteral("#Elapsed: ") + QString::number(from.isValid() ? from.elapsed() : 0)
        + QStringLiteral(" ms"));
}

// --- set-up -------------------------------------------------------------------------------

bool TCAutoRoute::Load(int deliveryId)
{
    // Run starts this clock only if it is not running yet, so after a Load the run's times include
    // the loading.
    FRunStart.start();
    log(QStringLiteral("Starting Process..."));
    FQuery.Close();
    FQuery.SetSQL(QStringLiteral("Select dh.DELIVERYID, dh.AUTOROUTEID, po.PONO, ar.AUTOROUTENO From DELIVERYHEADER dh "
                                 "left join AUTOROUTE ar on ar.AUTOROUTEID = dh.AUTOROUTEID "
                                 "left join POHEADER po on po.POID = dh.POID Where dh.DELIVERYID = :DELIVERYID"));
    FQuery.ParamByName("DELIVERYID").SetAsInteger(deliveryId);
    FQuery.Execute();
    // An unknown delivery gives false and leaves the delivery and HUs of an earlier Load in place.
    if (FQuery.Eof()) {
        FQuery.Close();
        return false;
    }
    FDeliveryID = deliveryId;
    FAutoRouteID = FQuery.FieldByName("AUTOROUTEID").AsInteger();
    FPONo = FQuery.FieldByName("PONO").AsString();
    FAutoRouteNo = FQuery.FieldByName("AUTOROUTENO").AsString();
    if (FAutoRouteNo.isEmpty())
        FAutoRouteNo = QStringLiteral("NONE");
    FQuery.Close();
    log(QStringLiteral("Display Delivery Details..."));

    log(QStringLiteral("Get HU Details..."));
    // HUs standing in a bin come first, by bin priority, then those without one; HUID settles
    // ties. The order matters because each routed HU takes space that later ones can no longer
    // get. ITEMID is the item of the first line only, and ROUTEDTO names the bin, or else the
    // area, of a route the HU already has.
    FQuery.SetSQL(QStringLiteral(
        "Select h.HUID, h.HUNO, h.HUEXPIRYDATE, coalesce(a.FLOWTHROUGHAREA, 0) as FLOWAREA, "
        "(Select count(*) From HULINE l Where l.HUID = h.HUID) as LINECOUNT, "
        "(Select l.ITEMID From HULINE l Where l.HUID = h.HUID Order by l.HULINEID limit 1) as ITEMID, "
        "(Select coalesce(rb.BINNO, ra.AREANO) From HUROUTE r left join BINS rb on rb.BINID = r.BINID "
        "left join AREAS ra on ra.AREAID = r.AREAID Where r.ROUTEID = h.ROUTEID) as ROUTEDTO "
        "From HUHEADER h left join BINS b on b.BINID = h.BINID left join AREAS a on a.AREAID = b.AREAID "
        "Where h.DELIVERYID = :DELIVERYID Order by (b.BINID is null), b.BINPRIORITY, h.HUID"));
    FQuery.ParamByName("DELIVERYID").SetAsInteger(deliveryId);
    FQuery.Execute();
    FHUs.clear();
    while (!FQuery.Eof()) {
        TAutoRouteHU hu;
        hu.HUID = FQuery.FieldByName("HUID").AsInteger();
        hu.HUNo = FQuery.FieldByName("HUNO").AsString();
        const TField &expiry = FQuery.FieldByName("HUEXPIRYDATE");
        // Without an expiry the field keeps its default instead of a converted null.
        if (!expiry.IsNull())
            hu.ExpiryDate = expiry.AsDateTime();
        hu.InFlowArea = FQuery.FieldByName("FLOWAREA").AsInteger() == 1;
        hu.LineCount = FQuery.FieldByName("LINECOUNT").AsInteger();
        hu.ItemID = FQuery.FieldByName("ITEMID").AsInteger();
        hu.RouteInForce = FQuery.FieldByName("ROUTEDTO").AsString();
        FHUs.append(hu);
        FQuery.Next();
    }
    FQuery.Close();
    return true;
}

void TCAutoRoute::loadType()
{
    // Everything is cleared first, so a delivery without an auto route runs with no rules and no
    // default bins, and its HUs end as not routed unless they are set aside for unpacking.
    FRules.clear();
    FFailBinID = FSuccessBinID = 0;
    FFailBinNo.clear();
    FSuccessBinNo.clear();
    FDescription.clear();
    if (!FAutoRouteID)
        return;
    FQuery.Close();
    FQuery.SetSQL(QStringLiteral("Select ar.DESCRIPTION, ar.DEFFAILBINID, fb.BINNO as FAILBINNO, ar.DEFSUCCESSBINID, "
                                 "sb.BINNO as SUCCESSBINNO From AUTOROUTE ar "
                                 "left join BINS fb on fb.BINID = ar.DEFFAILBINID "
                                 "left join BINS sb on sb.BINID = ar.DEFSUCCESSBINID Where ar.AUTOROUTEID = :ID"));
    FQuery.ParamByName("ID").SetAsInteger(FAutoRouteID);
    FQuery.Execute();
    if (!FQuery.Eof()) {
        FDescription = FQuery.FieldByName("DESCRIPTION").AsString();
        // A default bin that names no existing bin counts as absent.
        if (!FQuery.FieldByName("FAILBINNO").IsNull()) {
            FFailBinID = FQuery.FieldByName("DEFFAILBINID").AsInteger();
            FFailBinNo = FQuery.FieldByName("FAILBINNO").AsString();
        }
        if (!FQuery.FieldByName("SUCCESSBINNO").IsNull()) {
            FSuccessBinID = FQuery.FieldByName("DEFSUCCESSBINID").AsInteger();
            FSuccessBinNo = FQuery.FieldByName("SUCCESSBINNO").AsString();
        }
    }
    FQuery.Close();

    // Nothing changes the rules inside the acceptance's transaction, so every HU sees the
    // set read here.
    FQuery.SetSQL(QStringLiteral(
        "Select r.RULEID, t.RULETYPENO, fa.ACTIONNO as FAILACTION, r.FAILBINID, fb.BINNO as FAILBINNO, r.LOGFAILURE, "
        "r.FAILRESULTFIELD, sa.ACTIONNO as SUCCEEDACTION, r.LOGSUCCEED, r.SUCCEEDRESULTFIELD "
        "From AUTOROUTE_RULES r left join AUTOROUTE_RULETYPES t on t.RULETYPEID = r.RULETYPEID "
        "left join AUTOROUTE_ACTION fa on fa.ACTIONID = r.FAILACTIONID "
        "left join AUTOROUTE_ACTION sa on sa.ACTIONID = r.SUCCEEDACTIONID "
        "left join BINS fb on fb.BINID = r.FAILBINID "
        "Where r.AUTOROUTEID = :ID and r.ENABLED = 1 Order by r.PRIORITY, r.RULEID"));
    FQuery.ParamByName("ID").SetAsInteger(FAutoRouteID);
    FQuery.Execute();
    while (!FQuery.Eof()) {
        TAutoRouteRule r;
        r.RuleID = FQuery.FieldByName("RULEID").AsInteger();
        r.RuleType = FQuery.FieldByName("RULETYPENO").AsString();
        r.FailAction = FQuery.FieldByName("FAILACTION").AsString();
        r.FailBinID = FQuery.FieldByName("FAILBINID").AsInteger();
        r.FailBinNo = FQuery.FieldByName("FAILBINNO").AsString();
        r.LogFailure = FQuery.FieldByName("LOGFAILURE").AsInteger() == 1;
        r.FailResultField = FQuery.FieldByName("FAILRESULTFIELD").AsString();
        r.SucceedAction = FQuery.FieldByName("SUCCEEDACTION").AsString();
        r.LogSucceed = FQuery.FieldByName("LOGSUCCEED").AsInteger() == 1;
        r.SucceedResultField = FQuery.FieldByName("SUCCEEDRESULTFIELD").AsString();
        FRules.append(r);
        FQuery.Next();
    }
    FQuery.Close();
    // Done after the loop because the parameters are read through the same query, which would
    // replace the rule rows still being read.
    for (TAutoRouteRule &r : FRules)
        r.Params = LoadAutoRouteParams(FQuery, r.RuleID);
}

// --- the run ---------------------------------------------------------------------------------

void TCAutoRoute::Run(bool autoAllocate)
{
    // Covers a run whose clock Load did not start.
    if (!FRunStart.isValid())
        FRunStart.start();
    FCounters = {};
    FCounters.Evaluated = int(FHUs.size());
    FOrdersToAllocate = false;
    FTaskID = 0;
    FOrderLineIDs.clear();
    FHUIDList.clear();

    LogElapsed(QStringLiteral("--"));
    log(QStringLiteral("Process each HU..."));
    // Pick unit space and HU contents may have changed since an earlier run, so the caches start
    // empty.
    forgetRoutedState();
    loadType();
    log(FDescription);

    if (autoAllocate) {
        unpackStage();
        // The unpack stage routes through the core directly and not through routeToBin, so the
        // caches could not follow those routes.
        forgetRoutedState();
    }

    for (TAutoRouteHU &hu : FHUs) {
        if (OnProgress)
            OnProgress();
        // HUs set aside for unpacking were dealt with in unpackStage. They are only listed here
        // and do not pass through the rules.
        if (hu.Alloc) {
            FHUIDList.append(QString::number(hu.HUID));
            continue;
        }
        if (OnIdle)
            OnIdle();
        if (Stopped && Stopped())
            throw EAbort();
        routeHU(hu);
        if (OnProgress)
            OnProgress();
    }
    // Releasing the last HU's savepoint keeps its work and also drops the savepoints set after it.
    // With the clean point gone and FDirty set, an evaluator called after the run takes a fresh
    // savepoint and does not roll back to a released one.
    if (!FHUSavepoint.isEmpty()) {
        FQuery.Connection()->ReleaseSavepoint(FHUSavepoint);
        FHUSavepoint.clear();
        FCleanPoint.clear();
        FDirty = true;
    }
    LogElapsed(QStringLiteral("--"));
    log(QStringLiteral("Update Counters"));
}

// Marks the HUs whose item is wanted by an order that unpacks, and collects those order lines for
// allocation. It works in two passes: the first finds the lines and sets Alloc, the second flags
// and routes the marked HUs. It runs outside the HU savepoints, so an error here ends the whole
// run.
void TCAutoRoute::unpackStage()
{
    log(QStringLiteral("Applying Unpack Logic..."));
    FTaskID = GetNextSequenceValue(FQuery, QStringLiteral("GEN_TASKID"));
    QStringList items;
    for (const TAutoRouteHU &hu : FHUs)
        if (hu.ItemID)
            items.append(QString::number(hu.ItemID));
    log(QStringLiteral("  Find candidate Orders for ItemID(s) ") + items.join(u',') + QStringLiteral("..."));

    for (TAutoRouteHU &hu : FHUs) {
        log(QStringLiteral("  Find OrderLineID(s)..."));
        if (!hu.ItemID)
            continue;
        FQuery.Close();
        // An order line matches on product and customer, not on the item itself. It counts only if
        // its order has an unpack bin and a status below 1450, and the line has a quantity above
        // zero. No HU quantity is compared, so one wanted line marks all HUs of that item.
        FQuery.SetSQL(QStringLiteral(
            "Select ol.ORDERLINEID From ITEMS it join ORDERLINE ol on ol.PRODUCTID = it.PRODUCTID "
            "and ol.CUSTOMERID = it.CUSTOMERID join ORDERHEADER oh on oh.ORDERID = ol.ORDERID "
            "Where it.ITEMID = :ITEMID and oh.UNPACKBINID is not null and oh.STATUSID < 1450 and ol.QTYNW > 0 "
            "Order by oh.ORDERID, ol.ORDERLINEID"));
        FQuery.ParamByName("ITEMID").SetAsInteger(hu.ItemID);
        FQuery.Execute();
        while (!FQuery.Eof()) {
            hu.Alloc = true;
            const QString id = FQuery.FieldByName("ORDERLINEID").AsString();
            // Two HUs of the same item find the same order lines, so each line is kept once.
            if (!FOrderLineIDs.contains(id))
                FOrderLineIDs.append(id);
            FQuery.Next();
        }
        FQuery.Close();
    }
    if (FOrderLineIDs.isEmpty())
        log(QStringLiteral("  No qualifying OrderID(s) found."));
    else
        FOrdersToAllocate = true;

    for (TAutoRouteHU &hu : FHUs) {
        if (!hu.Alloc)
            continue;
        log(QStringLiteral("  Set unpack flag for HU ") + QString::number(hu.HUID) + QStringLiteral("..."));
        FQuery.Close();
        FQuery.SetSQL(QStringLiteral("Update HUHEADER set UNPACK = 1 Where HUID = :HUID"));
        FQuery.ParamByName("HUID").SetAsInteger(hu.HUID);
        FQuery.Execute();
        // An HU already standing in a flow-through area needs no route. It still keeps the unpack
        // flag, but counts as not routed.
        if (hu.InFlowArea) {
            hu.Destination = QStringLiteral("NOT ROUTED");
            hu.Rule = QStringLiteral("UNPACKING");
            log(QStringLiteral("  NOT Routing (Already in Flow Area)"));
            ++FCounters.NotRouted;
        } else {
            log(QStringLiteral("  Route HU to flow-through area..."));
            QString areaNo;
            FCore.RouteHUToFlowThroughArea(FQuery, hu.HUID, areaNo);
            setDestination(hu, areaNo);
            hu.Rule = QStringLiteral("UNPACKING");
            ++FCounters.FlowRouted;
        }
    }
    LogElapsed(QStringLiteral("--"));
}

// Turns a rule's logging switches into quoted note columns. A switch that names some other column
// is logged and then treated as off, so the HU is still routed, only without a note.
TCAutoRoute::TLogging TCAutoRoute::loggingOf(const TAutoRouteRule &rule)
{
    TLogging l;
    if (rule.LogSucceed) {
        if (const auto column = resultColumn(rule.SucceedResultField)) {
            l.Success = true;
            l.SuccessField = *column;
        } else {
            log(QStringLiteral("  Result field \"") + rule.SucceedResultField
                + QStringLiteral("\" is not NOTE1, NOTE2 or NOTE3."));
        }
    }
    if (rule.LogFailure) {
        if (const auto column = resultColumn(rule.FailResultField)) {
            l.Failure = true;
            l.FailureField = *column;
        } else {
            log(QStringLiteral("  Result field \"") + rule.FailResultField
                + QStringLiteral("\" is not NOTE1, NOTE2 or NOTE3."));
        }
    }
    return l;
}

// Opens the savepoint one HU works under and releases that of the HU before it, which keeps that
// HU's work and drops the savepoints nested in it. So they do not pile up over a long delivery.
// PostgreSQL allows savepoints only inside a transaction, so the caller must have one open. The
// running number keeps the names distinct.
void TCAutoRoute::beginHUSavepoint()
{
    const QString name = QStringLiteral("autoroute_hu_") + QString::number(++FSavepoint);
    // Two statements: the connection never sends stacked ones.
    if (!FHUSavepoint.isEmpty())
        FQuery.Connection()->ReleaseSavepoint(FHUSavepoint);
    FQuery.Connection()->Savepoint(name);
    FHUSavepoint = name;
    FCleanPoint = name;
    FDirty = false;
}

// Gives a savepoint that stands at the current state. While nothing was written since the last
// one, that one is used again: three rules in a row that only read share the HU's own savepoint.
// This depends on every write setting FDirty first; a write that did not would be undone along
// with a later, unrelated failure.
QString TCAutoRoute::guardPoint()
{
    if (!FDirty && !FCleanPoint.isEmpty())
        return FCleanPoint;
    const QString name = QStringLiteral("autoroute_sp_") + QString::number(++FSavepoint);
    FQuery.Connection()->Savepoint(name);
    FCleanPoint = name;
    FDirty = false;
    return name;
}

void TCAutoRoute::rollbackTo(const QString &savepoint)
{
    // PostgreSQL refuses further statements after an error until the rollback is done, so this
    // comes before any other use of the connection.
    FQuery.Close();
    FQuery.Connection()->RollbackToSavepoint(savepoint);
    // Routes written since are gone again: what the caches learnt from them goes too.
    forgetRoutedState();
    // Later savepoints are gone; this one stands at the state it was taken at.
    FCleanPoint = savepoint;
    // The savepoint outlives a rollback to it, so the next guardPoint can hand it out again.
    FDirty = false;
}

// Adds the query's current row, which stands for one item of the HU. ItemID is overwritten by each
// row, so it speaks for the whole HU only when ItemCount is 1, and the evaluators check that
// first. Two lines of one item with 4 and 6 units arrive as one row: ItemCount 1, Units 10.
void TCAutoRoute::addContentsRow(TContents &c)
{
    ++c.ItemCount;
    c.ItemID = FQuery.FieldByName("ITEMID").AsInteger();
    c.Units += FQuery.FieldByName("UNITS").AsLargeInt();
    const TField &expiry = FQuery.FieldByName("HUEXPIRYDATE");
    c.Expiry = expiry.IsNull() ? QDateTime() : expiry.AsDateTime();
    c.Routed = FQuery.FieldByName("ROUTED").AsBoolean();
}

// Gives the HU's items and units from the last answer, from the delivery's cache or from a read of
// its own, in that order. The reference points to a single shared member, so it holds only until
// another HU is asked for.
const TCAutoRoute::TContents &TCAutoRoute::contents(int huId)
{
    if (FContentsHUID == huId)
        return FContents;
    // The lines of every HU of the delivery in one read: nothing in the run changes them.
    if (!FDeliveryContentsRead && FDeliveryID) {
        FDeliveryContents.clear();
        // HUs without lines give no row in the join below. An empty entry makes them known with
        // ItemCount 0, so they are not read again one at a time.
        for (const TAutoRouteHU &hu : FHUs)
            FDeliveryContents.insert(hu.HUID, TContents());
        FQuery.Close();
        FQuery.SetSQL(QStringLiteral("Select h.HUID, l.ITEMID, sum(l.UNITQTY) as UNITS, h.HUEXPIRYDATE, "
                                     "(h.ROUTEID is not null) as ROUTED "
                                     "From HUHEADER h join HULINE l on l.HUID = h.HUID Where h.DELIVERYID = :DELIVERYID "
                                     "Group by h.HUID, l.ITEMID, h.HUEXPIRYDATE, h.ROUTEID"));
        FQuery.ParamByName("DELIVERYID").SetAsInteger(FDeliveryID);
        FQuery.Execute();
        for (; !FQuery.Eof(); FQuery.Next())
            addContentsRow(FDeliveryContents[FQuery.FieldByName("HUID").AsInteger()]);
        FQuery.Close();
        FDeliveryContentsRead = true;
    }
    const auto known = FDeliveryContents.constFind(huId);
    if (known != FDeliveryContents.constEnd()) {
        FContents = *known;
        FContentsHUID = huId;
        return FContents;
    }
    // An HU from outside the delivery is read on its own.
    FContents = {};
    FQuery.Close();
    FQuery.SetSQL(QStringLiteral("Select l.ITEMID, sum(l.UNITQTY) as UNITS, count(*) as LINES, h.HUEXPIRYDATE, "
                                 "(h.ROUTEID is not null) as ROUTED "
                                 "From HUHEADER h join HULINE l on l.HUID = h.HUID Where h.HUID = :HUID "
                                 "Group by l.ITEMID, h.HUEXPIRYDATE, h.ROUTEID"));
    FQuery.ParamByName("HUID").SetAsInteger(huId);
    FQuery.Execute();
    for (; !FQuery.Eof(); FQuery.Next())
        addContentsRow(FContents);
    FQuery.Close();
    FContentsHUID = huId;
    return FContents;
}

// Lists the pick units that hold this item, each with its free space and the amount already on its
// way. Lists are kept per item and sort order, so a delivery of many HUs of one item reads them
// once. The reference leads into the cache, where routeToBin keeps the pending amounts up to date.
QList<TCAutoRoute::TPickUnit> &TCAutoRoute::pickUnits(int itemId, TBinPriorityOrder order)
{
    const QPair<int, int> key(itemId, int(order));
    const auto found = FPickUnits.find(key);
    if (found != FPickUnits.end())
        return *found;
    QList<TPickUnit> units;
    FQuery.Close();
    const QString sort = orderBy(order, QStringLiteral("b.BINPRIORITY"));
    // AVAILABLE is the maximum quantity less what the unit holds, and a missing maximum counts as
    // 0. PENDING sums all HUs routed to the bin, whatever their item. Pick units in putaway areas
    // are left out.
    FQuery.SetSQL(QStringLiteral("Select pu.HUID, pu.HUNO, b.BINID, b.BINNO, a.BUILDINGID, a.AREAID, "
                                 "coalesce(pu.MAXQTY, 0) - coalesce((Select sum(l.UNITQTY) From HULINE l "
                                 "Where l.HUID = pu.HUID), 0) as AVAILABLE, "
                                 "coalesce((Select sum(l.UNITQTY) From HULINE l Where l.HUID in "
                                 "(Select r.HUID From HUROUTE r Where r.BINID = pu.BINID)), 0) as PENDING "
                                 "From HUHEADER pu join HUTYPES t on t.HUTYPEID = pu.HUTYPEID "
                                 "join BINS b on b.BINID = pu.BINID join AREAS a on a.AREAID = b.AREAID "
                                 "Where t.HUTYPENO = 'PU' and pu.ITEMID = :ITEMID and a.PUTAWAYAREA = 0 Order by ")
                  + (sort.isEmpty() ? QString() : sort + QStringLiteral(", ")) + QStringLiteral("pu.HUID"));
    FQuery.ParamByName("ITEMID").SetAsInteger(itemId);
    FQuery.Execute();
    while (!FQuery.Eof()) {
        units.append({FQuery.FieldByName("HUID").AsInteger(), FQuery.FieldByName("HUNO").AsString(),
                      FQuery.FieldByName("BINID").AsInteger(), FQuery.FieldByName("BINNO").AsString(),
                      FQuery.FieldByName("BUILDINGID").AsInteger(), FQuery.FieldByName("AREAID").AsInteger(),
                      FQuery.FieldByName("AVAILABLE").AsLargeInt(), FQuery.FieldByName("PENDING").AsLargeInt()});
        FQuery.Next();
    }
    FQuery.Close();
    return *FPickUnits.insert(key, units);
}

void TCAutoRoute::forgetRoutedState()
{
    // Drops what depends on the routes in the database, so that the next use reads it again.
    // Needed whenever routes change without passing through routeToBin, and after a rollback.
    FPickUnits.clear();
    FDeliveryContentsRead = false;
    FContentsHUID = 0;
}

void TCAutoRoute::routeToBin(int huId, int binId, int routeTypeId)
{
    // Set before the call, so that even a routing that fails part of the way makes the next
    // guardPoint take a new savepoint.
    FDirty = true;
    if (routeTypeId)
        FCore.RouteHUToBinWithType(FQuery, routeTypeId, huId, binId);
    else
        FCore.RouteHUToBin(FQuery, huId, binId);
    // What is routed to a bin counts as pending for the pick units standing in it.
    const auto hu = FDeliveryContents.find(huId);
    // The units of an HU outside the delivery's cache are not known here, so the pick units are
    // read anew when next needed.
    if (hu == FDeliveryContents.end()) {
        FPickUnits.clear();
        return;
    }
    // An HU that had a route is already in the pending amounts; adding it again would count its
    // units twice.
    if (hu->Routed)
        return;
    hu->Routed = true;
    // All cached lists are searched, because the same bin can appear under another item or sort
    // order, and pending covers all items routed to it.
    for (QList<TPickUnit> &units : FPickUnits)
        for (TPickUnit &pu : units)
            if (pu.BinID == binId)
                pu.Pending += hu->Units;
}

// Runs the rules for one HU and turns an error into the error path, so that one bad HU does not
// end the run. An error raised in errorPath itself is not caught and does end it.
void TCAutoRoute::routeHU(TAutoRouteHU &hu)
{
    beginHUSavepoint();
    // The shared contents are a copy, so they are taken afresh from the cache for each HU.
    FContentsHUID = 0;
    TLogging logging;
    QString lastRuleType;
    try {
        log(QStringLiteral("Processing HUNo ") + hu.HUNo);
        // Where notes go is decided by the first rule alone and then holds for all rules of the
        // HU.
        if (!FRules.isEmpty())
            logging = loggingOf(FRules.first());
        log(logging.Success ? QStringLiteral("  Successes will be logged in huheader.") + FRules.first().SucceedResultField.trimmed()
                            : QStringLiteral("  Successes will not be logged."));
        log(logging.Failure ? QStringLiteral("  Failures will be logged in huheader.") + FRules.first().FailResultField.trimmed()
                            : QStringLiteral("  Failures will not be logged."));
        evaluateHU(hu, logging, lastRuleType);
    } catch (const std::exception &e) {
        // The HU's partial work goes; the transaction stays usable for the error path.
        rollbackTo(FHUSavepoint);
        // logging and lastRuleType live outside the try block, so the error path knows the rule
        // that failed and where to note it.
        errorPath(hu, logging, lastRuleType, errorText(e));
    }
}

// Tries the rules in order until one routes the HU or skips it. A rule that resolves follows its
// succeed action, otherwise its fail action. When the list runs out, the default success bin is
// tried, then the default fail bin. Each way out sets the HU's destination and rule text and
// raises one counter.
void TCAutoRoute::evaluateHU(TAutoRouteHU &hu, const TLogging &logging, QString &lastRuleType)
{
    log(QStringLiteral("  Process each Rule..."));
    bool routed = false;
    bool skip = false;
    TAutoRouteTarget target;
    for (const TAutoRouteRule &rule : FRules) {
        if (routed)
            break;
        log(QStringLiteral("  Rule Type ") + rule.RuleType);
        // Cleared for each rule, so that a pick unit found by an earlier rule does not decide how
        // a later target is routed.
        target = {};
        lastRuleType = rule.RuleType;
        bool resolved = false;
        switch (AutoRouteRuleTypeOf(rule.RuleType)) {
        case TAutoRouteRuleType::Picking:
            resolved = ResolvePickRule(hu.HUID, rule, target);
            break;
        case TAutoRouteRuleType::Bulk:
            resolved = ResolveBulkRule(hu.HUID, rule, target);
            break;
        case TAutoRouteRuleType::Putaway:
            resolved = ResolvePutawayRule(hu.HUID, rule, target);
            break;
        case TAutoRouteRuleType::Unknown:
            // A rule type without an evaluator stops this HU's rules and sends it to the error
            // path; the rules after it are not tried.
            throw Exception(QStringLiteral("No Matching Code for Rule Type=") + rule.RuleType);
        }
        LogElapsed(QStringLiteral("--"));

        if (resolved) {
            switch (AutoRouteActionOf(rule.SucceedAction)) {
            case TAutoRouteAction::Next:
                log(QStringLiteral("  Successfully Resolved ") + target.No
                    + QStringLiteral(". Do nothing, proceed to next rule."));
                // Nothing is remembered of the resolved target. If this was the last rule, the HU
                // goes on to the default bin.
                continue;
            case TAutoRouteAction::Commit:
                log(QStringLiteral("  Successfull Resolved ") + target.No
                    + QStringLiteral(". Perform Routing and proceed to next HU."));
                // The note is written before the routing. If the routing throws, the rollback in
                // routeHU takes the note back too.
                if (logging.Success) {
                    log(QStringLiteral("  Log Success"));
                    writeText(hu.HUID, logging.SuccessField, rule.RuleType, true, target.No);
                }
                // Of the evaluators only ResolvePickRule fills in a pick unit, and such a target
                // gets its own route type.
                if (target.PickUnitHUID >= 0) {
                    log(QStringLiteral("  Perform Routing (Demand RPL)"));
                    routeToBin(hu.HUID, target.ID, kPickUnitRouteType);
                } else {
                    log(QStringLiteral("  Perform Routing (HU To Area)"));
                    routeToBin(hu.HUID, target.ID);
                }
                LogElapsed(QStringLiteral("--"));
                routed = true;
                // Goes back to the loop head, where routed ends the loop. The fail actions below
                // are passed over.
                continue;
            default:
                throw Exception(QStringLiteral("No Matching Action Code for Rule Type ") + rule.RuleType);
            }
        }

        switch (AutoRouteActionOf(rule.FailAction)) {
        case TAutoRouteAction::Next:
            log(QStringLiteral("  Could Not Resolve BIN. Proceed to next rule."));
            break;
        case TAutoRouteAction::SkipHU:
            log(QStringLiteral(" Could Not Resolved BIN. Proceed to next HU."));
            skip = true;
            break;
        // The rule failed but the HU still gets a route, so the loop ends and the default bins are
        // not used. The failure note below is written all the same.
        case TAutoRouteAction::RouteToBin:
            log(QStringLiteral(" Could Not Resolved BIN. Routing to BIN ") + rule.FailBinNo);
            target.No = rule.FailBinNo;
            target.ID = rule.FailBinID;
            routeToBin(hu.HUID, rule.FailBinID);
            routed = true;
            break;
        default:
            throw Exception(QStringLiteral("  No Matching Action Code for Action Type ") + rule.FailAction);
        }
        // Leaves before the failure note, because notRouted writes it; otherwise it would be
        // written twice.
        if (skip)
            break;
        // Each failing rule writes to the same column, so the text of the last one stands.
        if (logging.Failure) {
            log(QStringLiteral("  Log Failure"));
            writeText(hu.HUID, logging.FailureField, rule.RuleType, false, QString());
        }
        LogElapsed(QStringLiteral("--"));
    }

    // Reached by a committed target as well as by a rule's fail bin; both raise the same counter.
    if (routed) {
        setDestination(hu, target.No);
        hu.Rule = lastRuleType;
        ++FCounters.SuccessRouted;
        return;
    }
    if (skip) {
        notRouted(hu, logging, lastRuleType, QStringLiteral("Unresolved"));
        return;
    }
    log(QStringLiteral("Provided Rules did not resolve a route."));
    // Without a default success bin the HU stays where it is. The default fail bin is not tried
    // here; it serves only after an error.
    if (!FSuccessBinID) {
        notRouted(hu, logging, lastRuleType, QStringLiteral("Unresolved"));
        return;
    }
    // Taken after the rules have written their failure notes, so a refusal of the default bin
    // undoes only what follows and the notes stay.
    const QString savepoint = guardPoint();
    try {
        log(QStringLiteral("Route the HU to the Default BIN ") + FSuccessBinNo);
        if (logging.Success) {
            log(QStringLiteral("Log Success"));
            writeText(hu.HUID, logging.SuccessField, lastRuleType, true, FSuccessBinNo);
        }
        log(QStringLiteral("  Perform Routing"));
        routeToBin(hu.HUID, FSuccessBinID);
    } catch (const std::exception &) {
        // The success text written for the refused bin goes with it.
        rollbackTo(savepoint);
        if (!FFailBinID) {
            notRouted(hu, logging, lastRuleType, QStringLiteral("Unresolved"));
            return;
        }
        log(QStringLiteral("  Route the HU to the Default BIN ") + FFailBinNo);
        // An error here leaves the handler and goes up to routeHU, which rolls back the whole HU
        // and takes the error path.
        routeToBin(hu.HUID, FFailBinID);
        setDestination(hu, FFailBinNo);
        // Both default bins show the same rule text. Only the destination and the counter tell
        // them apart.
        hu.Rule = QStringLiteral("Default");
        if (logging.Success)
            writeText(hu.HUID, logging.SuccessField, lastRuleType, true, FFailBinNo);
        ++FCounters.FailRouted;
        return;
    }
    LogElapsed(QStringLiteral("--"));
    setDestination(hu, FSuccessBinNo);
    hu.Rule = QStringLiteral("Default");
    ++FCounters.DefaultRouted;
}

void TCAutoRoute::errorPath(TAutoRouteHU &hu, const TLogging &logging, const QString &lastRuleType,
                            const QString &message)
{
    log(QStringLiteral("  Exception=") + message);
    // By now the HU's writes are rolled back, its notes included, so this path starts from the
    // state before its rules ran.
    if (!FFailBinID) {
        notRouted(hu, logging, lastRuleType, QStringLiteral("General Fail"));
        return;
    }
    ++FCounters.FailRouted;
    log(QStringLiteral("  Route the HU to the Default BIN ") + FFailBinNo);
    routeToBin(hu.HUID, FFailBinID);
    LogElapsed(QStringLiteral("--"));
    setDestination(hu, FFailBinNo);
    // Differs from the "Default" of evaluateHU, so the grid shows that an error led to this bin.
    hu.Rule = QStringLiteral("Default Fail");
    if (logging.Success)
        writeText(hu.HUID, logging.SuccessField, lastRuleType, true, FFailBinNo);
}

// Routing leaves a unit that was routed before alone (pallet completion routes its
// units); the grid shows where the unit goes, not the target the rule found.
void TCAutoRoute::setDestination(TAutoRouteHU &hu, const QString &target)
{
    if (hu.RouteInForce.isEmpty()) {
        hu.Destination = target;
        return;
    }
    hu.Destination = hu.RouteInForce;
    log(QStringLiteral("  Route in force ") + hu.RouteInForce + QStringLiteral(" - already routed"));
}

// Common end for HUs that get no route: kind tells the reason, "Unresolved" after the rules and
// "General Fail" after an error. The failure note is written once more with the last rule type,
// which is empty if no rule was reached.
void TCAutoRoute::notRouted(TAutoRouteHU &hu, const TLogging &logging, const QString &ruleType, const QString &kind)
{
    log(QStringLiteral("  Skip routing for this HU."));
    hu.Destination = QStringLiteral("Not Routed");
    hu.Rule = kind;
    ++FCounters.NotRouted;
    if (logging.Failure) {
        log(QStringLiteral("  Log Failure"));
        writeText(hu.HUID, logging.FailureField, ruleType, false, QString());
    }
}

void TCAutoRoute::writeText(int huId, const QString &field, const QString &ruleType, bool routed,
                            const QString &targetNo)
{
    // field is one of the note columns, already quoted (resultColumn).
    FDirty = true;
    FQuery.Close();
    // A column name cannot be a bound parameter, so it is joined into the text; the note itself is
    // bound. A new note replaces the old one in that column.
    FQuery.SetSQL(QStringLiteral("Update HUHEADER set ") + field + QStringLiteral(" = :TEXT Where HUID = :HUID"));
    FQuery.ParamByName("TEXT").SetAsString(
        AutoRouteLogText(QDateTime::currentDateTime(), ruleType, routed, targetNo));
    FQuery.ParamByName("HUID").SetAsInteger(huId);
    FQuery.Execute();
}

// Runs an evaluator so that an error inside it counts as "not resolved". The rule's own fail
// action then decides, and the HU does not go to the error path. The rollback is what makes
// further statements possible after a failed one.
bool TCAutoRoute::guarded(const std::function<bool()> &body, const QStringList &failureText)
{
    // Released together with the HU's savepoint.
    const QString savepoint = guardPoint();
    try {
        return body();
    } catch (const std::exception &e) {
        rollbackTo(savepoint);
        const QString message = errorText(e);
        // The first text gets the error message added, but only if it starts like an exception
        // line; an empty one keeps the message out of the log. The remaining texts are logged as
        // they stand. None of them is logged when the body simply returns false.
        if (!failureText.isEmpty() && failureText.first().startsWith(u"    Exception"))
            log(failureText.first() + message);
        for (qsizetype i = 1; i < failureText.size(); ++i)
            log(failureText[i]);
        return false;
    }
}

// --- evaluators ------------------------------------------------------------------------------

bool TCAutoRoute::ResolvePickRule(int huId, const TAutoRouteRule &rule, TAutoRouteTarget &target)
{
    // Restarts the clock behind the " ^-" lines, so they show the time spent in this evaluator.
    FEvalStart.start();
    LogElapsed(QStringLiteral(" ^-"));
    log(QStringLiteral("    Picking Logic"));
    log(QStringLiteral("    Get Parameters..."));
    const TAutoRouteParams &p = rule.Params;
    const TBinPriorityOrder order = p.PickBinPriority();
    if (const auto v = p.Value(kParamPickBinPriority)) {
        const QString s = v->trimmed();
        if (s == u"0")
            log(QStringLiteral("    BIN Priority will be ignored."));
        else if (s == u"1")
            log(QStringLiteral("    BIN Priority ASCENDING"));
        else if (s == u"2")
            log(QStringLiteral("    BIN Priority DESCENDING"));
    }
    if (const auto strategy = p.PickStockStrategy())
        log(*strategy == TStockStrategy::FIFO ? QStringLiteral("    Stock Strategy FIFO")
                                               : QStringLiteral("    Stock Strategy LIFO"));
    const bool checkBulk = p.PickFailHigherPriorityInBulk();
    const bool checkPutaway = p.PickFailHigherPriorityInPutaway();
    if (checkBulk)
        log(QStringLiteral("    Fail if higher Priority stock in Bulk"));
    if (checkPutaway)
        log(QStringLiteral("    Fail if higher Priority stock in Putaway"));
    LogElapsed(QStringLiteral(" ^-"));

    return guarded(
        [&]() -> bool {
            const TContents &hu = contents(huId);
            log(QStringLiteral("    Check if we can find HULines"));
            if (hu.ItemCount == 0)
                return false;
            // A pick unit is looked up by one item, so an HU of mixed items can never resolve
            // here.
            log(QStringLiteral("    Ensure that there is only one kind of item in HU"));
            if (hu.ItemCount != 1)
                return false;
            log(QStringLiteral("    Find a suitable PickUnit..."));
            const QList<TPickUnit> &candidates = pickUnits(hu.ItemID, order);

            // Older or equally old stock of the item elsewhere; read once, when first needed.
            std::optional<std::pair<qint64, qint64>> olderStock;
            // Both checks below use this, for any number of pick units, but the sums depend only
            // on the HU's item and expiry. An HU without an expiry date gets 0 for both, so
            // neither check can stop it. The shared query is free for this read because the
            // candidates are already in a list.
            auto older = [&]() -> std::pair<qint64, qint64> {
                if (!olderStock) {
                    olderStock = std::pair<qint64, qint64>(0, 0);
                    if (hu.Expiry.isValid()) {
                        FQuery.Close();
                        // Stock with the same expiry day counts as older stock too. The second
                        // half adds lines of HUs headed by this item whose own item is another or
                        // missing; the two halves exclude each other, so no line is summed twice.
                        FQuery.SetSQL(QStringLiteral(
                            "Select coalesce(sum(s.UNITQTY) filter (where a.PUTAWAYAREA = 0 and s.HUID <> :HUID), 0) "
                            "as INBULK, coalesce(sum(s.UNITQTY) filter (where a.PUTAWAYAREA = 1), 0) as INPUTAWAY "
                            "From (Select l.UNITQTY, h.HUID, h.BINID From HULINE l join HUHEADER h on h.HUID = l.HUID "
                            "Where l.ITEMID = :ITEMID and h.HUEXPIRYDATE::date <= :EXPIRY::date "
                            "Union all Select l.UNITQTY, h.HUID, h.BINID From HUHEADER h "
                            "join HULINE l on l.HUID = h.HUID Where h.ITEMID = :ITEMID "
                            "and l.ITEMID is distinct from :ITEMID and h.HUEXPIRYDATE::date <= :EXPIRY::date) s "
                            "join BINS b on b.BINID = s.BINID join AREAS a on a.AREAID = b.AREAID"));
                        FQuery.ParamByName("HUID").SetAsInteger(huId);
                        FQuery.ParamByName("ITEMID").SetAsInteger(hu.ItemID);
                        FQuery.ParamByName("EXPIRY").SetAsDateTime(hu.Expiry);
                        FQuery.Execute();
                        olderStock = std::pair<qint64, qint64>(FQuery.FieldByName("INBULK").AsLargeInt(),
                                                               FQuery.FieldByName("INPUTAWAY").AsLargeInt());
                        FQuery.Close();
                    }
                }
                return *olderStock;
            };

            // Candidates come in the bin order asked for, and the first one that passes slotting
            // and has the space is taken.
            for (const TPickUnit &c : candidates) {
                if (!gSlotting->HUAllowed(FQuery, huId, c.BuildingID, c.AreaID, c.BinID))
                    continue;
                log(QStringLiteral("    Check available space..."));
                // Space already promised to routed HUs is taken off. A maximum of 100 with 40
                // inside leaves 60 available; with 20 pending, an HU of 40 units still fits and
                // one of 50 does not. The HU goes in whole or not at all.
                if (c.Available - c.Pending < hu.Units) {
                    log(QStringLiteral("    Not enough space in PU ") + c.HUNo);
                    continue;
                }
                if (checkBulk) {
                    log(QStringLiteral("    Check for higher priority stock in BULK..."));
                    if (older().first > 0) {
                        log(QStringLiteral("    Found higher priority stock in BULK - Do Not Resolve"));
                        // Ends the rule and does not try the next pick unit, as the older stock
                        // would stand in the way of each of them.
                        return false;
                    }
                    LogElapsed(QStringLiteral(" ^-"));
                }
                if (checkPutaway) {
                    log(QStringLiteral("    Check for higher priority stock in PUTAWAY..."));
                    if (older().second > 0) {
                        log(QStringLiteral("    Found higher priority stock in PUTAWAY - Do Not Resolve"));
                        return false;
                    }
                    LogElapsed(QStringLiteral(" ^-"));
                }
                log(QStringLiteral("    -> Resolved BINNo ") + c.BinNo + QStringLiteral(" (PU ") + c.HUNo
                    + QStringLiteral(")"));
                LogElapsed(QStringLiteral(" ^-"));
                target.No = c.BinNo;
                target.ID = c.BinID;
                // Marks the target as a pick unit, which makes evaluateHU route with the pick unit
                // route type.
                target.PickUnitHUID = c.HUID;
                target.PickUnitHUNo = c.HUNo;
                return true;
            }
            LogElapsed(QStringLiteral(" ^-"));
            log(QStringLiteral("    Rule did not resolve a BIN"));
            return false;
        },
        {QStringLiteral("    Exception : "), QStringLiteral("    Rule did not resolve a BIN")});
}

// Looks for an empty bin in a putaway area, if wanted with a higher priority than the bin of the
// item's pick unit. The parameters decide whether a missing pick unit ends the rule and whether
// any empty bin will do as a fallback.
bool TCAutoRoute::ResolveBulkRule(int huId, const TAutoRouteRule &rule, TAutoRouteTarget &target)
{
    FEvalStart.start();
    LogElapsed(QStringLiteral(" ^-"));
    log(QStringLiteral("    Bulk Logic"));
    log(QStringLiteral("    Get Parameters..."));
    const TAutoRouteParams &p = rule.Params;
    const TBinPriorityOrder order = p.BulkStockStrategy();
    if (const auto v = p.Value(kParamBulkStockStrategy)) {
        if (v->trimmed() == u"0")
            log(QStringLiteral("    BIN Priority ASCENDING"));
        else if (v->trimmed() == u"1")
            log(QStringLiteral("    BIN Priority DESCENDING"));
    }
    const bool failIfNoPick = p.BulkFailIfNoPick();
    const bool basedOnPick = p.BulkPriorityBasedOnPick();
    const bool anyBin = p.BulkAnyBINOnNoPick();
    log(failIfNoPick ? QStringLiteral("    Do NOT resolve if no Pick Unit found")
                     : QStringLiteral("    Resolve even if no Pick Unit found"));
    log(basedOnPick ? QStringLiteral("    BIN Priority greater than resolved Pick Unit")
                    : QStringLiteral("    Any BIN Priority"));
    log(anyBin ? QStringLiteral("    Use any BIN Priority as fallback")
               : QStringLiteral("    Do NOT resolve if BIN priorirty cannot be satisfied"));
    LogElapsed(QStringLiteral(" ^-"));

    return guarded(
        [&]() -> bool {
            const TContents &hu = contents(huId);
            if (hu.ItemCount == 0)
                return false;
            log(QStringLiteral("    Ensure that there is only one kind of item in HU"));
            if (hu.ItemCount != 1)
                return false;
            const QString sort = orderBy(order, QStringLiteral("b.BINPRIORITY"));

            bool havePick = false;
            int pickBuilding = 0;
            std::optional<double> pickPriority;
            // Both settings need to know the pick unit; without them this read is saved and
            // havePick stays false.
            if (basedOnPick || failIfNoPick) {
                log(QStringLiteral("    Try to find a suitable pick unit..."));
                FQuery.Close();
                FQuery.SetSQL(QStringLiteral("Select a.BUILDINGID, a.AREAID, b.BINID, b.BINPRIORITY "
                                             "From HUHEADER pu join HUTYPES t on t.HUTYPEID = pu.HUTYPEID "
                                             "join BINS b on b.BINID = pu.BINID join AREAS a on a.AREAID = b.AREAID "
                                             "Where t.HUTYPENO = 'PU' and pu.ITEMID = :ITEMID and a.PUTAWAYAREA = 0 "
                                             "Order by ")
                              + sort + QStringLiteral(", pu.HUID"));
                FQuery.ParamByName("ITEMID").SetAsInteger(hu.ItemID);
                FQuery.Execute();
                struct TPick
                {
                    TCandidateBin Bin;
                    // A bin without a priority has to stay apart from one with priority 0, since
                    // nothing can be compared with the former.
                    std::optional<double> Priority;
                };
                QList<TPick> picks;
                while (!FQuery.Eof()) {
                    const TField &prio = FQuery.FieldByName("BINPRIORITY");
                    picks.append({{FQuery.FieldByName("BINID").AsInteger(), QString(),
                                   FQuery.FieldByName("BUILDINGID").AsInteger(), FQuery.FieldByName("AREAID").AsInteger()},
                                  prio.IsNull() ? std::nullopt : std::optional<double>(prio.AsFloat())});
                    FQuery.Next();
                }
                FQuery.Close();
                TSlottingWalk walk(FQuery, huId);
                // The first pick unit whose bin slotting allows gives the building and priority
                // for the search below. Its free space is not looked at, because nothing is to be
                // put into it.
                for (const TPick &pick : picks) {
                    if (walk.Allowed(pick.Bin.BuildingID, pick.Bin.AreaID, pick.Bin.BinID)) {
                        havePick = true;
                        pickBuilding = pick.Bin.BuildingID;
                        pickPriority = pick.Priority;
                        break;
                    }
                }
                LogElapsed(QStringLiteral(" ^-"));
            }
            if (failIfNoPick && !havePick) {
                log(QStringLiteral("    No PickUnit found.  Will not resolve."));
                return false;
            }

            // Walks the empty bins of putaway areas that the condition picks, page by page.
            auto walkBins = [&](const QString &condition, const QString &tieBreak,
                                const std::function<void(TPgQuery &)> &bind, const QString &resolvedSep) -> bool {
                // One walk serves all pages, so a building refused at the end of one page is still
                // skipped at the start of the next.
                TSlottingWalk walk(FQuery, huId);
                int tried = 0;
                // Reads on until a bin is allowed or a page comes back short. With 120 candidates
                // the offsets are 0, 50 and 100, and the 20 rows of the third page end the search;
                // with exactly 100, the third page is empty and ends it.
                for (int offset = 0;; offset += kBinPage) {
                    FQuery.Close();
                    // Empty means that no HU stands in the bin and none is routed to it. The
                    // closing sort by BINID gives a fixed order; without it, pages could repeat or
                    // miss bins of equal priority.
                    FQuery.SetSQL(QStringLiteral("Select b.BINID, b.BINNO, a.BUILDINGID, a.AREAID From BINS b "
                                                 "join AREAS a on a.AREAID = b.AREAID Where a.PUTAWAYAREA = 1 ")
                                  + condition
                                  + QStringLiteral(" and not exists (Select 1 From HUHEADER h Where h.BINID = b.BINID) "
                                                   "and not exists (Select 1 From HUROUTE r Where r.BINID = b.BINID) "
                                                   "Order by ")
                                  + sort + tieBreak + QStringLiteral(", b.BINID limit :LIMIT offset :OFFSET"));
                    // Sets only the parameters that the given condition names; the page limits are
                    // set here for all searches.
                    bind(FQuery);
                    FQuery.ParamByName("LIMIT").SetAsInteger(kBinPage);
                    FQuery.ParamByName("OFFSET").SetAsInteger(offset);
                    FQuery.Execute();
                    QList<TCandidateBin> bins;
                    while (!FQuery.Eof()) {
                        bins.append({FQuery.FieldByName("BINID").AsInteger(), FQuery.FieldByName("BINNO").AsString(),
                                     FQuery.FieldByName("BUILDINGID").AsInteger(),
                                     FQuery.FieldByName("AREAID").AsInteger()});
                        FQuery.Next();
                    }
                    FQuery.Close();
                    for (const TCandidateBin &b : bins) {
                        ++tried;
                        if (walk.Allowed(b.BuildingID, b.AreaID, b.BinID)) {
                            log(QStringLiteral("    -> Resolved BINNo ") + b.BinNo + resolvedSep
                                + QStringLiteral("[Bins Tried: ") + QString::number(tried) + QStringLiteral("]"));
                            target.No = b.BinNo;
                            target.ID = b.BinID;
                            return true;
                        }
                    }
                    if (bins.size() < kBinPage)
                        return false;
                }
            };

            if (havePick && basedOnPick) {
                log(QStringLiteral("    Find a BULK BIN with higher priority than ")
                    + (pickPriority ? QString::number(*pickPriority) : QString()) + QStringLiteral("..."));
                // The priority must be strictly greater and the bin in the same building: with a
                // pick priority of 30, a bin of 31 qualifies and one of 30 does not. A pick bin
                // without a priority skips this search and leaves only the fallback.
                if (pickPriority) {
                    const bool found = walkBins(QStringLiteral("and a.BUILDINGID = :BUILDINGID and b.BINPRIORITY > :PRIORITY"),
                                                QString(),
                                                [&](TPgQuery &q) {
                                                    q.ParamByName("BUILDINGID").SetAsInteger(pickBuilding);
                                                    q.ParamByName("PRIORITY").SetAsFloat(*pickPriority);
                                                },
                                                QString());
                    LogElapsed(QStringLiteral(" ^-"));
                    if (found)
                        return true;
                } else {
                    LogElapsed(QStringLiteral(" ^-"));
                }
            }
            if (anyBin) {
                log(QStringLiteral("    Find any suitable BULK BIN..."));
                // With no building fixed, sorting by building and area within a priority keeps
                // their bins together, which lets the walk pass over refused ones without asking.
                if (walkBins(QString(), QStringLiteral(", a.BUILDINGID, a.AREAID"), [](TPgQuery &) {},
                             QStringLiteral(" ")))
                    return true;
                LogElapsed(QStringLiteral(" ^-"));
            }
            log(QStringLiteral("    Rule did not resolve a BIN"));
            return false;
        },
        {QStringLiteral("    Exception : "), QStringLiteral("    Rule did not resolve a BIN")});
}

bool TCAutoRoute::ResolvePutawayRule(int huId, const TAutoRouteRule &rule, TAutoRouteTarget &target)
{
    FEvalStart.start();
    LogElapsed(QStringLiteral(" ^-"));
    log(QStringLiteral("    Putaway Logic"));
    log(QStringLiteral("    Get Parameters..."));
    // The switches are only read for the log here; Putaway combines them into the one mode that
    // decides below.
    const TAutoRouteParams &p = rule.Params;
    if (p.Value(kParamPutawayPutAwayArea).value_or(QString()).trimmed() == u"1")
        log(QStringLiteral("    Any PutAway Area"));
    if (p.Value(kParamPutawaySpecificArea).value_or(QString()).trimmed() == u"1")
        log(QStringLiteral("    Specified Area"));
    if (p.HasRow(kParamPutawayAreaID))
        log(QStringLiteral("    AreaID = ") + p.Value(kParamPutawayAreaID).value_or(QString()));
    const TPutawayTarget mode = p.Putaway();
    LogElapsed(QStringLiteral(" ^-"));
    log(QStringLiteral("    Try to resolve Putaway Area..."));

    return guarded(
        [&]() -> bool {
            bool resolved = false;
            switch (mode.Mode) {
            case TPutawayMode::AnyPutawayArea: {
                int areaId = 0;
                QString areaNo;
                // This mode routes the HU while resolving, unlike a mere look-up. Marking the
                // write makes the next guardPoint take its own savepoint, so a later rule's error
                // does not undo this route.
                FDirty = true;
                resolved = FCore.RouteHUToPutawayAreaEx(FQuery, huId, areaId, areaNo);
                // Routed somewhere the pick units' pending counts cannot follow.
                FPickUnits.clear();
                if (resolved) {
                    target.No = areaNo;
                    target.ID = areaId;
                }
                break;
            }
            case TPutawayMode::NamedArea: {
                int binId = -1;
                QString binNo;
                // Only looks for a bin in the area the rule names; the routing is left to the
                // rule's succeed action.
                resolved = FCore.FindAllowedBin(FQuery, huId, mode.AreaId, binId, binNo);
                if (resolved) {
                    target.No = binNo;
                    target.ID = binId;
                }
                break;
            }
            // Resolves nothing, so the rule's fail action applies.
            case TPutawayMode::NeverResolves:
                break;
            }
            LogElapsed(QStringLiteral(" ^-"));
            return resolved;
        },
        {QString(), QStringLiteral("    -> Could not resolve Putaway Area")});
}
