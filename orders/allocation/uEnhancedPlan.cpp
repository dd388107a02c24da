/*
 * Decides in memory how scarce stock is shared among order lines, then stores the result through a
 * callback. Lines are first gathered into unique items, and candidate stock rows become HU-line
 * records whose units add to an item's totals. Assigning turns those totals into a number of units
 * per line, linking turns that number into takes from particular HU lines, and storing writes the
 * takes and searches again where one is refused. The steps must run in that order, because each
 * consumes what the one before left in Lines, Items and HULines.
 */
#include "orders/allocation/uEnhancedPlan.h"

#include "orders/allocation/uAllocateType.h"
#include "orders/allocation/uAllocationRun.h"
#include "orders/allocation/uBubblePasses.h"
#include "platform/exception.h"

#include <QHash>

#include <algorithm>
#include <numeric>
#include <vector>

// Thrown as the message of a plain Exception, so the text itself is what tells a halt by the user
// from any other failure.
const QString UserHaltedText = QStringLiteral("User halted allocation");

// Called once per unit of work in the assigning loops. It leaves by an exception, so a halt can
// end the work with some lines already given units and others not; the plan is not put back.
void EnhancedCheckpoint(const TAllocationRunEvents &events)
{
    // Pumping comes before the question, so a stop raised while events are pumped takes effect at
    // this same checkpoint.
    if (events.Pump)
        events.Pump();
    if (events.Stopped && events.Stopped())
        throw Exception(UserHaltedText);
}

namespace {

void StepText(const TAllocationRunEvents &events, const QString &text)
{
    if (events.Step)
        events.Step(text);
}

void ProgressOf(const TAllocationRunEvents &events, int done, int total)
{
    if (events.Progress)
        events.Progress(done, total);
}

// An area id of 0 stands for no area and is never in the target, whatever the list holds.
bool TargetAreaHolds(const TAllocateType &type, int areaID)
{
    return areaID != 0 && type.TargetAreaIDList.contains(QString::number(areaID));
}

} // namespace

// With both attributes enabled, agreement in either one is enough: (A, 1) agrees with (A, 2)
// through the first. With neither enabled everything agrees. The relation is therefore not
// transitive: (A, 2) agrees with both (A, 1) and (B, 2), which do not agree with each other, so
// one line can match several items.
bool AttributesAgree(bool att1Enabled, bool att2Enabled, const QString &a1, const QString &a2, const QString &b1,
                     const QString &b2)
{
    if (!att1Enabled && !att2Enabled)
        return true;
    if (att1Enabled && a1 == b1)
        return true;
    return att2Enabled && a2 == b2;
}

bool CustomersAgree(bool ignoreCustomer, int a, int b)
{
    return ignoreCustomer || a == b;
}

// The enabled flags are taken from the item here, whereas HULineFits takes them from the line.
bool LineWantsItem(const OrderLineRecord &line, const UniqueItemRecord &item, bool ignoreCustomer)
{
    return line.ProductID == item.ProductID && CustomersAgree(ignoreCustomer, line.CustomerID, item.CustomerID) &&
           AttributesAgree(item.ItemAtt1Enabled, item.ItemAtt2Enabled, item.ItemAtt1, item.ItemAtt2, line.ItemAtt1,
                           line.ItemAtt2);
}

bool HULineFits(const OrderLineRecord &line, const HULineRecord &hu, bool ignoreCustomer)
{
    return line.ProductID == hu.ProductID && CustomersAgree(ignoreCustomer, line.CustomerID, hu.CustomerID) &&
           AttributesAgree(line.ItemAtt1Enabled, line.ItemAtt2Enabled, line.ItemAtt1, line.ItemAtt2, hu.ItemAtt1,
                           hu.ItemAtt2);
}

// Reads the text as four digits of year, two of month and two of day; anything shorter or not a
// real day raises an exception instead of skipping the stock. The limit is midnight at the start
// of the expiry day. With withinExpiry that exact moment still passes and a minute later does not;
// without it the test is reversed, and only stock past that moment passes. An empty expiry passes
// both ways.
bool EnhancedExpiryHolds(const QString &expiry, bool withinExpiry, const QDateTime &now)
{
    if (expiry.isEmpty())
        return true;
    bool okYear = false, okMonth = false, okDay = false;
    const int year = expiry.left(4).toInt(&okYear);
    const int month = expiry.mid(4, 2).toInt(&okMonth);
    const int day = expiry.mid(6, 2).toInt(&okDay);
    const QDate date(year, month, day);
    if (!okYear || !okMonth || !okDay || !date.isValid())
        throw Exception(QStringLiteral("'%1' is not a valid expiry date").arg(expiry));
    const QDateTime start = date.startOfDay();
    return withinExpiry ? now <= start : now > start;
}

// Parts that are not whole numbers are dropped without an error and duplicates collapse: "12,
// 7,x,,7" gives 12 and 7. A list with no usable number gives an empty set.
QSet<int> ParseHUIDList(const QString &list)
{
    QSet<int> ids;
    for (const QString &part : list.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = part.trimmed().toInt(&ok);
        if (ok)
            ids.insert(id);
    }
    return ids;
}

// Each expiry test of the plan compares with the one moment given here, so a long run judges its
// first and last rows alike.
TEnhancedPlan::TEnhancedPlan(const TAllocateType &type, QSet<int> huList, QDateTime now)
    : FType(type), FHUList(std::move(huList)), FNow(std::move(now))
{
}

// Adds the line's request to every item it matches, not just the first, since the attribute rule
// lets one line match two items. The index returned is that of the last match, or of a new item
// built from the line when none matched. The need of such a line is thus counted in each of its
// items.
int TEnhancedPlan::AddLine(const OrderLineRecord &line, const QString &styleDesc)
{
    Lines.push_back(line);
    int found = -1;
    for (int i = 0; i < int(Items.size()); ++i)
        if (LineWantsItem(line, Items[i], FType.IgnoreCustomer)) {
            Items[i].TotalNeededQTY += line.QTYRequested;
            found = i;
        }
    if (found >= 0)
        return found;
    UniqueItemRecord item;
    item.CustomerID = line.CustomerID;
    item.ProductID = line.ProductID;
    item.ItemAtt1Enabled = line.ItemAtt1Enabled;
    item.ItemAtt1 = line.ItemAtt1;
    item.ItemAtt2Enabled = line.ItemAtt2Enabled;
    item.ItemAtt2 = line.ItemAtt2;
    item.HasItemAtt = line.HasItemAtt;
    item.StyleDesc = styleDesc;
    item.TotalNeededQTY = line.QTYRequested;
    Items.push_back(item);
    return int(Items.size()) - 1;
}

// Gives the indexes into HULines for one HU line, oldest first. The reference points into the
// hash, so callers must be done with it before Append adds to that hash.
const QList<int> &TEnhancedPlan::RecordsOf(int huID, int huLineID) const
{
    static const QList<int> none;
    const auto found = FByHULine.constFind(HULineKey(huID, huLineID));
    return found == FByHULine.constEnd() ? none : *found;
}

// Repeats the search of LinkOrderLines for one line against freshly read rows, without changing
// the plan. The result may cover less than the need, or be empty when nothing usable is left.
std::vector<TEnhancedPlan::TRelink> TEnhancedPlan::Relink(int lineIndex, int need,
                                                          const std::vector<TStockCandidate> &fullHURows,
                                                          const std::vector<TStockCandidate> &rows,
                                                          const std::set<int> &passedOver) const
{
    const OrderLineRecord &line = Lines[lineIndex];
    std::vector<TRelink> links;
    QHash<int, int> used; // units of an HU line linked here
    // Free units are the smaller of what the row holds now and what the plan has not promised to
    // other lines, less what this call has linked. With 10 units on the row, 4 free in the plan
    // and 3 linked here, 1 is left.
    auto freeOf = [&](const TStockCandidate &row) {
        const QList<int> &known = RecordsOf(row.HUID, row.HULineID);
        const int free = known.isEmpty() ? row.UnitQty : std::min(row.UnitQty, HULines[known.first()].QtyFree);
        return free - used.value(row.HULineID);
    };
    // HU lines whose take was refused are left out, otherwise the same refusal could come back on
    // the next round.
    auto usable = [&](const TStockCandidate &row) {
        return !passedOver.count(row.HULineID) && ExpiryHolds(row) && RowAgrees(line, row) && ListAllows(row.HUID);
    };
    // The row's present quantity travels with the link, because DecideTake has to judge it against
    // the stock as just read and not against the plan's older figure.
    auto link = [&](const TStockCandidate &row, int qty, bool whole) {
        links.push_back({{row.HUID, row.HULineID, row.ItemID, row.AreaID, row.HUTypeID, whole, qty,
                          FType.IsUnpack && row.FlowThrough, row.BinID, row.Expiry},
                         row.UnitQty});
        used[row.HULineID] += qty;
        need -= qty;
    };
    auto routeAllows = [&](const TStockCandidate &row) {
        return row.RouteTypeID == 0 || TargetAreaHolds(FType, row.RouteAreaID);
    };
    // A whole HU must be entirely free: if even one unit is promised to another line, freeOf is
    // below UnitQty and the row is left for the partial pass below.
    if (FType.FullHUFirst)
        for (const TStockCandidate &row : fullHURows)
            if (need > 0 && row.HULineCount == 1 && row.UnitQty > 0 && row.UnitQty <= need && row.RouteTypeID == 0
                && row.HUTypeID != kPickUnitType && usable(row) && freeOf(row) == row.UnitQty)
                link(row, row.UnitQty, true);
    const bool pickUnitsFirst = FType.StockOrderBy.contains(QStringLiteral("hh.HUTypeID DESC"), Qt::CaseInsensitive);
    // The first pass runs only when the stock order puts HU types in descending order, and takes
    // pick units alone. The second takes rows of any type in the order given; units linked earlier
    // are already subtracted by freeOf.
    for (bool pickUnits : {true, false}) {
        if (pickUnits && !pickUnitsFirst)
            continue;
        for (const TStockCandidate &row : rows) {
            if (need <= 0)
                break;
            if ((pickUnits && row.HUTypeID != kPickUnitType) || !routeAllows(row) || !usable(row))
                continue;
            const int free = freeOf(row);
            if (free > 0)
                link(row, std::min(free, need), false);
        }
    }
    return links;
}

bool TEnhancedPlan::ExpiryHolds(const TStockCandidate &row) const
{
    return FType.ExpiryField.isEmpty() || EnhancedExpiryHolds(row.Expiry, FType.WithinExpiry, FNow);
}

bool TEnhancedPlan::RowAgrees(const OrderLineRecord &line, const TStockCandidate &row)
{
    return AttributesAgree(line.ItemAtt1Enabled, line.ItemAtt2Enabled, line.ItemAtt1, line.ItemAtt2, row.ItemAtt1,
                           row.ItemAtt2);
}

// Customer and product come from the item, not from the row, so HULineFits later compares a line
// with the item the stock was found for. The three quantities start equal and then part: QtyFree
// falls as units are linked, QtyOnLine falls as takes are stored, and QtyAtStart keeps the
// original figure.
HULineRecord TEnhancedPlan::Record(int itemIndex, const TStockCandidate &row) const
{
    HULineRecord r;
    r.HUID = row.HUID;
    r.HULineID = row.HULineID;
    r.AreaID = row.AreaID;
    r.HUTypeID = row.HUTypeID;
    r.ItemID = row.ItemID;
    r.CustomerID = Items[itemIndex].CustomerID;
    r.ProductID = Items[itemIndex].ProductID;
    r.ItemAtt1 = row.ItemAtt1;
    r.ItemAtt2 = row.ItemAtt2;
    r.QtyFree = r.QtyOnLine = r.QtyAtStart = row.UnitQty;
    r.IsUnpacking = FType.IsUnpack && row.FlowThrough;
    r.BinID = row.BinID;
    r.Expiry = row.Expiry;
    return r;
}

// With counted set, the units are already in an item's total and must not be added again;
// otherwise 10 units known by two records would be shared out as 20.
void TEnhancedPlan::Append(HULineRecord record, int itemIndex, bool counted)
{
    if (!counted) {
        Items[itemIndex].TotalAvailableQTY += record.QtyAtStart;
        if (record.IsUnpacking)
            Items[itemIndex].TotalFlowQTY += record.QtyAtStart;
    }
    // The index is taken before the record is pushed, so it is the position the record is about to
    // get.
    FByHULine[HULineKey(record.HUID, record.HULineID)].append(int(HULines.size()));
    HULines.push_back(std::move(record));
}

// A row qualifies when it is the only line of its HU, holds no more than the line requests and has
// no route. It is run per line, so an HU of 8 units is passed by for a request of 5 and can still
// qualify for a later request of 10.
void TEnhancedPlan::AddFullHUCandidates(int lineIndex, int itemIndex, const std::vector<TStockCandidate> &rows)
{
    const OrderLineRecord &line = Lines[lineIndex];
    for (const TStockCandidate &row : rows) {
        if (row.HULineCount > 1 || row.UnitQty > line.QTYRequested)
            continue;
        // Worked out ahead of the route test so that a malformed expiry raises an error on routed
        // rows too.
        const bool expiryHolds = ExpiryHolds(row);
        if (row.RouteTypeID != 0 || !expiryHolds || !RowAgrees(line, row))
            continue;
        const QList<int> &known = RecordsOf(row.HUID, row.HULineID);
        if (!known.isEmpty()) {
            // The existing record gets the mark, and no units are added since they were counted
            // when it was created.
            HULines[known.first()].IsFullHUCandidate = true;
            continue;
        }
        if (!ListAllows(row.HUID))
            continue;
        HULineRecord record = Record(itemIndex, row);
        record.IsFullHUCandidate = true;
        Append(std::move(record), itemIndex, false);
    }
}

// Unlike the full HU search, this one accepts routed rows, provided the route leads into a target
// area.
void TEnhancedPlan::AddNormalCandidates(int lineIndex, int itemIndex, const std::vector<TStockCandidate> &rows)
{
    const OrderLineRecord &line = Lines[lineIndex];
    for (const TStockCandidate &row : rows) {
        if (!ExpiryHolds(row) || (row.RouteTypeID != 0 && !TargetAreaHolds(FType, row.RouteAreaID)))
            continue;
        const QList<int> &known = RecordsOf(row.HUID, row.HULineID);
        bool marked = false;
        // A record that is not a full HU candidate just gets the normal mark. Where only full HU
        // records exist, a second one is appended, so one HU line can have a record for each role;
        // LinkOrderLines keeps their free units in step.
        for (int index : known)
            if (!HULines[index].IsFullHUCandidate) {
                HULines[index].IsNormalHUCandidate = true;
                marked = true;
                break;
            }
        if (marked)
            continue;
        // Found as a full HU already: a second record, its units counted once.
        const bool counted = !known.isEmpty();
        if (!RowAgrees(line, row) || !ListAllows(row.HUID))
            continue;
        HULineRecord record = Record(itemIndex, row);
        record.IsNormalHUCandidate = true;
        Append(std::move(record), itemIndex, counted);
    }
}

// Takes the totals as they stand after all candidates have been added, so every
// AddFullHUCandidates and AddNormalCandidates call has to come before it.
void TEnhancedPlan::Assign(int orderCount, const TAllocationRunEvents &events)
{
    // The sharing below uses up the totals, while the fair share and its progress text still need
    // the amounts from the start.
    for (UniqueItemRecord &item : Items) {
        item.AvailableAtStart = item.TotalAvailableQTY;
        item.FlowAtStart = item.TotalFlowQTY;
    }
    // With a single order there is nobody to share with, so line order decides even when scaling
    // is switched on.
    if (!FType.UseScaling || orderCount == 1) {
        StepText(events, QStringLiteral("Assigning stock to orders..."));
        AssignFirstCome(Lines, Items, FType.IgnoreCustomer, events);
        if (FType.AllowOverAllocate) {
            StepText(events, QStringLiteral("Assigning remainder stock to orders [Pick to zero]..."));
            AssignPickToZero(Lines, Items, HULines, FType.IgnoreCustomer, events);
        }
        return;
    }
    StepText(events, QStringLiteral("Performing scaling for %1 item(s) across orders [This can take a while]...")
                         .arg(Items.size()));
    AssignFairShare(Lines, Items, FType.IgnoreCustomer, FType.AllowOverAllocate, events);
}

void TEnhancedPlan::Link(const TAllocationRunEvents &events)
{
    LinkOrderLines(Lines, HULines, FType, events);
}

// The order of the lines is their priority. With 10 units and requests of 6 and 7, the first line
// gets 6, the second gets 4 and keeps 3 outstanding.
void AssignFirstCome(std::vector<OrderLineRecord> &lines, std::vector<UniqueItemRecord> &items, bool ignoreCustomer,
                     const TAllocationRunEvents &events)
{
    const int count = int(lines.size());
    ProgressOf(events, 0, count);
    for (int i = 0; i < count; ++i) {
        OrderLineRecord &line = lines[i];
        for (UniqueItemRecord &item : items) {
            if (item.TotalAvailableQTY < 0 || !LineWantsItem(line, item, ignoreCustomer))
                continue;
            // A line that two items serve is not given more than it asks for.
            const int units = std::max(0, std::min(item.TotalAvailableQTY, line.Outstanding));
            line.QTYToBeAllocated += units;
            line.Outstanding -= units;
            item.TotalAvailableQTY -= units;
        }
        ProgressOf(events, i + 1, count);
        EnhancedCheckpoint(events);
    }
}

// Hands out what first come left over, beyond the requests, so Outstanding is left alone. With 5
// units and three matching lines, the first round leaves 2 and the second ends at -1: each line is
// given 2 more. Linking later stops at the units that are really free. Only unpacking records
// start a hand-out, and the first that matches an item drains it.
void AssignPickToZero(std::vector<OrderLineRecord> &lines, std::vector<UniqueItemRecord> &items,
                      const std::vector<HULineRecord> &huLines, bool ignoreCustomer, const TAllocationRunEvents &events)
{
    const int count = int(huLines.size());
    ProgressOf(events, 0, count);
    for (int h = 0; h < count; ++h) {
        const HULineRecord &hu = huLines[h];
        if (hu.IsUnpacking)
            for (UniqueItemRecord &item : items) {
                if (item.ProductID != hu.ProductID || !CustomersAgree(ignoreCustomer, item.CustomerID, hu.CustomerID))
                    continue;
                // Every matching line gets its unit in a round, even past zero; a round
                // without a matching line ends it.
                bool gave = true;
                while (item.TotalAvailableQTY > 0 && gave) {
                    gave = false;
                    for (OrderLineRecord &line : lines)
                        if (line.ProductID == hu.ProductID &&
                            CustomersAgree(ignoreCustomer, line.CustomerID, hu.CustomerID) &&
                            AttributesAgree(item.ItemAtt1Enabled, item.ItemAtt2Enabled, item.ItemAtt1, item.ItemAtt2,
                                            line.ItemAtt1, line.ItemAtt2)) {
                            line.QTYToBeAllocated += 1;
                            item.TotalAvailableQTY -= 1;
                            gave = true;
                        }
                }
            }
        ProgressOf(events, h + 1, count);
        EnhancedCheckpoint(events);
    }
}

// Fixed widths keep successive texts aligned: the style is cut or padded to 20 characters and 42
// units show as 00042. The available figure is the one from the start, not what remains.
QString FairShareItemText(const UniqueItemRecord &item)
{
    const QString style = item.StyleDesc.left(20).leftJustified(20, u' ').toUpper();
    return QStringLiteral("PROD: \"%1\" (AV: %2; ORD: %3)")
        .arg(style)
        .arg(item.AvailableAtStart, 5, 10, QLatin1Char('0'))
        .arg(item.TotalNeededQTY, 5, 10, QLatin1Char('0'));
}

namespace {

// What the fair share re-orders: a line's figures, small so the passes stay in cache.
struct TFairLine {
    // Index into the lines vector, which stays valid because that vector is rebuilt only after all
    // sharing is done.
    int Line = 0;
    int ProductID = 0, CustomerID = 0;
    // Given mirrors the line's QTYToBeAllocated and must be updated with it. Requested is held at
    // 1 or more, so a share can be computed for a line that requests nothing.
    int Given = 0, Requested = 0;
};

// The re-ordering rule: a neighbour that has received nothing moves ahead; of two that
// both have, of one product and agreeing customers, the one with the higher share moves
// back.
bool FairExchanges(const TFairLine &a, const TFairLine &b, bool ignoreCustomer)
{
    // True even when neither line has received anything, so the rule holds both ways round for
    // such a pair. It is not a strict ordering and must not be handed to std::sort.
    if (b.Given == 0)
        return true;
    if (a.Given == 0 || a.ProductID != b.ProductID || !CustomersAgree(ignoreCustomer, a.CustomerID, b.CustomerID))
        return false;
    // Compares the shares by cross-multiplying, which avoids rounding, in 64 bits so that the
    // products do not overflow. For 3 of 6 against 2 of 8 it tests 24 > 12, and the first moves
    // back.
    return qint64(a.Given) * b.Requested > qint64(b.Given) * a.Requested;
}

// The same rule with the shares as floating-point quotients, used by the reference variant.
// Requested is at least 1, so neither division is by zero.
bool FairExchangesByRatio(const TFairLine &a, const TFairLine &b, bool ignoreCustomer)
{
    if (b.Given == 0)
        return true;
    if (a.Given == 0 || a.ProductID != b.ProductID || !CustomersAgree(ignoreCustomer, a.CustomerID, b.CustomerID))
        return false;
    return double(a.Given) / double(a.Requested) > double(b.Given) / double(b.Requested);
}

// Gives units to the first line in the order that can take them, then re-orders so that the line
// worst served comes forward. With 3 units and requests of 4 (A) and 2 (B): A gets one and falls
// behind B, B gets one and at 1/2 falls behind A at 1/4, A gets the last. The result is 2 and 1,
// in proportion to the requests. Null events mean no reports and no halting.
template <class Reorder, class SortByUnits>
void ShareFairly(std::vector<OrderLineRecord> &lines, std::vector<UniqueItemRecord> &items, bool ignoreCustomer,
                 bool allowOverAllocate, const TAllocationRunEvents *events, Reorder reorder, SortByUnits sortByUnits)
{
    std::vector<TFairLine> order;
    order.reserve(lines.size());
    for (int i = 0; i < int(lines.size()); ++i)
        order.push_back({i, lines[i].ProductID, lines[i].CustomerID, lines[i].QTYToBeAllocated,
                         std::max(1, lines[i].QTYRequested)});
    std::vector<char> wants(lines.size());
    bool anyScaled = false;
    const int itemCount = int(items.size());
    if (events)
        ProgressOf(*events, 0, itemCount);
    for (int u = 0; u < itemCount; ++u) {
        UniqueItemRecord &item = items[u];
        if (events && events->SubStep)
            events->SubStep(FairShareItemText(item));
        for (size_t i = 0; i < lines.size(); ++i)
            wants[i] = LineWantsItem(lines[i], item, ignoreCustomer);
        // The stock must exceed the need; when the two are equal, units still go out one at a
        // time.
        const bool wholeAtOnce =
            (item.FlowAtStart > item.TotalNeededQTY || item.AvailableAtStart > item.TotalNeededQTY) &&
            !allowOverAllocate;
        // Each round takes at least one unit from both totals, so the loop ends, and either total
        // may drop below zero on the way. Stock nobody can take is left over through the break.
        while (item.TotalAvailableQTY > 0 || item.TotalFlowQTY > 0) {
            TFairLine *taker = nullptr;
            for (TFairLine &f : order) {
                const OrderLineRecord &l = lines[f.Line];
                // A line takes from ordinary stock only while it has units outstanding. With a
                // pack bin and AllowOver it may go on taking while flow stock lasts, which can
                // push its Outstanding below zero.
                if (wants[f.Line] && ((item.TotalAvailableQTY > 0 && l.Outstanding > 0) ||
                                      (item.TotalFlowQTY > 0 && l.HasPackBinID && l.AllowOver))) {
                    taker = &f;
                    break;
                }
            }
            if (!taker)
                break;
            OrderLineRecord &line = lines[taker->Line];
            // Stock beyond the need without over-allocation: the whole outstanding at once.
            const bool whole = wholeAtOnce && line.Outstanding > 0;
            const int units = whole ? line.Outstanding : 1;
            line.QTYToBeAllocated += units;
            line.Outstanding -= units;
            item.TotalAvailableQTY -= units;
            item.TotalFlowQTY -= units;
            if (!whole)
                line.Scaled = anyScaled = true;
            taker->Given = line.QTYToBeAllocated;
            reorder(order);
        }
        if (events) {
            ProgressOf(*events, u + 1, itemCount);
            EnhancedCheckpoint(*events);
        }
    }
    // When every line got its units at once the order is left as the passes made it; sorting by
    // units applies only after sharing unit by unit.
    if (anyScaled) {
        if (events)
            StepText(*events, QStringLiteral("Sorting orders by quantity..."));
        sortByUnits(order);
    }
    // The lines are put into the new order, which linking then follows. Any index into the lines
    // taken before this point no longer refers to the same line.
    std::vector<OrderLineRecord> sorted;
    sorted.reserve(lines.size());
    for (const TFairLine &f : order)
        sorted.push_back(std::move(lines[f.Line]));
    lines = std::move(sorted);
}

} // namespace

void AssignFairShare(std::vector<OrderLineRecord> &lines, std::vector<UniqueItemRecord> &items, bool ignoreCustomer,
                     bool allowOverAllocate, const TAllocationRunEvents &events)
{
    ShareFairly(
        lines, items, ignoreCustomer, allowOverAllocate, &events,
        [ignoreCustomer](std::vector<TFairLine> &order) {
            SettledBubblePasses(
                order, [ignoreCustomer](const TFairLine &a, const TFairLine &b) { return FairExchanges(a, b, ignoreCustomer); },
                [](const TFairLine &f) { return f.Given == 0; });
        },
        // Passes that swap whenever the first holds fewer units: a stable sort, most first.
        [](std::vector<TFairLine> &order) {
            std::stable_sort(order.begin(), order.end(),
                             [](const TFairLine &a, const TFairLine &b) { return a.Given > b.Given; });
        });
}

// Shares by the same procedure but with the plain passes and the quotient comparison, as a
// yardstick for AssignFairShare. A change to the sharing rule has to be made in both comparison
// functions for the two to remain comparable.
void AssignFairShareReference(std::vector<OrderLineRecord> &lines, std::vector<UniqueItemRecord> &items,
                              bool ignoreCustomer, bool allowOverAllocate)
{
    ShareFairly(
        lines, items, ignoreCustomer, allowOverAllocate, nullptr,
        [ignoreCustomer](std::vector<TFairLine> &order) {
            LiteralBubblePasses(order, [ignoreCustomer](const TFairLine &a, const TFairLine &b) {
                return FairExchangesByRatio(a, b, ignoreCustomer);
            });
        },
        [](std::vector<TFairLine> &order) {
            LiteralBubblePasses(order, [](const TFairLine &a, const TFairLine &b) { return a.Given < b.Given; });
        });
}

// Turns each line's unit count into takes, in three passes: untouched whole HUs, then pick units
// if the stock order asks for them, then normal stock. A need of 12 with a whole HU of 8 and a
// normal line of 10 links the 8 and then 4, leaving 6 free. Earlier lines have first choice. Units
// that find no stock are not linked, so a line's links may add up to less than it was given.
void LinkOrderLines(std::vector<OrderLineRecord> &lines, std::vector<HULineRecord> &huLines,
                    const TAllocateType &type, const TAllocationRunEvents &events)
{
    StepText(events, QStringLiteral("Linking orders to HU's..."));
    // The records of one HU line share its free units: stock linked through one record
    // is gone for the other.
    QHash<int, QList<int>> twins;
    // A line only fits stock of its own product: each line walks its product's records
    // (in the records' order) instead of all of them.
    QHash<int, std::vector<int>> ofProduct;
    for (int h = 0; h < int(huLines.size()); ++h) {
        twins[huLines[h].HULineID].append(h);
        ofProduct[huLines[h].ProductID].push_back(h);
    }
    const std::vector<int> noRecords;
    const bool pickUnitsFirst = type.StockOrderBy.contains(QStringLiteral("hh.HUTypeID DESC"), Qt::CaseInsensitive);
    const int count = int(lines.size());
    ProgressOf(events, 0, count);
    for (int i = 0; i < count; ++i) {
        OrderLineRecord &line = lines[i];
        int need = line.QTYToBeAllocated;
        // The record passed in is one of those lowered here, so its QtyFree changes during the
        // call. The quantity is passed by value and is not affected.
        auto link = [&](const HULineRecord &hu, int qty, bool fullHU) {
            line.Allocations.push_back({hu.HUID, hu.HULineID, hu.ItemID, hu.AreaID, hu.HUTypeID, fullHU, qty,
                                        hu.IsUnpacking, hu.BinID, hu.Expiry});
            for (int t : twins.value(hu.HULineID))
                huLines[t].QtyFree = std::max(0, huLines[t].QtyFree - qty);
            need -= qty;
        };
        const auto found = ofProduct.constFind(line.ProductID);
        const std::vector<int> &records = found == ofProduct.constEnd() ? noRecords : *found;
        if (type.FullHUFirst)
            for (size_t k = 0; k < records.size() && need > 0; ++k) {
                const HULineRecord &hu = huLines[size_t(records[k])];
                // QtyFree equal to QtyAtStart shows that no earlier line has linked any unit of
                // it, which is what makes a whole take possible.
                if (hu.IsFullHUCandidate && hu.HUTypeID != kPickUnitType && hu.QtyAtStart > 0 &&
                    hu.QtyFree == hu.QtyAtStart && hu.QtyAtStart <= need && HULineFits(line, hu, type.IgnoreCustomer))
                    link(hu, hu.QtyAtStart, true);
            }
        if (pickUnitsFirst)
            for (size_t k = 0; k < records.size() && need > 0; ++k) {
                const HULineRecord &hu = huLines[size_t(records[k])];
                if (hu.HUTypeID == kPickUnitType && hu.QtyFree > 0 && HULineFits(line, hu, type.IgnoreCustomer))
                    link(hu, std::min(hu.QtyFree, need), false);
            }
        for (size_t k = 0; k < records.size() && need > 0; ++k) {
            const HULineRecord &hu = huLines[size_t(records[k])];
            if (hu.IsNormalHUCandidate && hu.QtyFree > 0 && HULineFits(line, hu, type.IgnoreCustomer))
                link(hu, std::min(hu.QtyFree, need), false);
        }
        ProgressOf(events, i + 1, count);
    }
}

// Works out kind, status and route of one take from the link and the units on the HU line at this
// moment, and writes nothing itself. Refused links return early with Kind, Status and Route as a
// new TStoreTake has them.
TStoreTake DecideTake(const AllocationRecord &link, int onLine, const TAllocateType &type)
{
    TStoreTake take;
    take.HUID = link.HUID;
    take.HULineID = link.HULineID;
    take.ItemID = link.ItemID;
    take.HUTypeID = link.HUTypeID;
    take.AreaID = link.AreaID;
    take.BinID = link.BinID;
    take.Expiry = link.Expiry;
    take.OnLine = onLine;
    take.Qty = link.Qty;
    take.FullHU = link.IsFullHU;
    // Stock that is no longer on the line (or a whole HU no longer whole) is not taken.
    if (link.Qty <= 0 || link.Qty > onLine || (link.IsFullHU && link.Qty != onLine))
        return take;
    take.Unpack = link.IsFlow;
    const bool inTarget = TargetAreaHolds(type, link.AreaID);
    // Packing full HUs goes before the target area test, so such an HU becomes packed even when it
    // already stands in the target area. Flow stock is given no route in any branch.
    if (link.IsFullHU) {
        take.Kind = TTakeKind::Whole;
        if (type.PackFullHUs) {
            take.Status = kPackedStatus;
            take.DespatchUnit = link.HUTypeID != 4;
            if (!link.IsFlow && !type.ExpediteAreaID.isEmpty())
                take.Route = TTakeRoute::Expedite;
        } else if (inTarget) {
            take.Status = kPickReadyStatus;
        } else {
            take.Status = kAllocatedStatus;
            if (!link.IsFlow)
                take.Route = TTakeRoute::Target;
        }
        return take;
    }
    // Taking 4 of 10 units splits them off; taking 10 of 10 changes the line in place, as nothing
    // remains to be left behind.
    take.Kind = onLine > link.Qty ? TTakeKind::SplitOff : TTakeKind::InPlace;
    take.Status = inTarget ? kPickReadyStatus : kAllocatedStatus;
    if (take.Status == kAllocatedStatus && !link.IsFlow)
        take.Route = type.StageBeforePacking ? TTakeRoute::Staging : TTakeRoute::Target;
    return take;
}

// Where an HU line has two records, storing keeps its QtyOnLine on the first alone, so both roles
// draw on one count. The map holds positions and must be built after the last record is added.
QHash<int, int> FirstRecords(const std::vector<HULineRecord> &huLines)
{
    QHash<int, int> first;
    for (int h = 0; h < int(huLines.size()); ++h)
        if (!first.contains(huLines[h].HULineID))
            first.insert(huLines[h].HULineID, h);
    return first;
}

// Stores the lines of one order and returns its totals. If it leaves by an exception, takes
// already written and the changed quantities remain, and undoing them is up to the caller; the
// before list holds the former quantities for that.
TOrderStored StoreOrderLines(std::vector<OrderLineRecord> &lines, const std::vector<int> &orderLines,
                             std::vector<HULineRecord> &huLines, const QHash<int, int> &firstRecords,
                             const TAllocateType &type, const std::function<bool(const TStoreTake &)> &write,
                             const TReplan &replan, std::vector<THULineBefore> *before)
{
    TOrderStored stored;
    // Must run ahead of each change. One record can be noted several times, for example at 10 and
    // then at 6, so restoring has to go from the last entry to the first to end at 10.
    auto note = [&](int first) {
        if (before)
            before->push_back({first, huLines[first].QtyOnLine, huLines[first].QtyFree});
    };
    for (int index : orderLines) {
        OrderLineRecord &line = lines[index];
        line.QTYAllocated = line.QTYPickReady = line.QTYPacked = line.TaskFullHU = line.TaskFullQty = 0;
        std::set<int> passedOver;
        int refused = 0;
        // Writes one link; the units taken, 0 for none.
        auto store = [&](const AllocationRecord &link, int onLine) {
            TStoreTake take = DecideTake(link, onLine, type);
            take.OrderLineID = line.OrderLineID;
            if (take.Kind == TTakeKind::Nothing)
                return 0;
            // Only a refusal by write adds to the units to look for again and bars the HU line; a
            // link that DecideTake turned down does neither.
            if (!write(take)) {
                passedOver.insert(link.HULineID);
                refused += link.Qty;
                return 0;
            }
            if (take.Status == kAllocatedStatus) {
                line.QTYAllocated += take.Qty;
                stored.Allocated += take.Qty;
            } else {
                (take.Status == kPackedStatus ? line.QTYPacked : line.QTYPickReady) += take.Qty;
                stored.PickReady += take.Qty;
            }
            if (take.FullHU) {
                line.TaskFullHU += 1;
                line.TaskFullQty += take.Qty;
                stored.FullHU += 1;
                stored.FullQty += take.Qty;
            }
            return take.Qty;
        };
        for (const AllocationRecord &link : line.Allocations) {
            // A link without a record is judged against 0 units and so turned down, which means
            // that first is a valid index whenever something was taken.
            const int first = firstRecords.value(link.HULineID, -1);
            const int taken = store(link, first >= 0 ? huLines[first].QtyOnLine : 0);
            if (taken > 0) {
                note(first);
                // QtyFree is not lowered here, since LinkOrderLines did that when it made the
                // link.
                huLines[first].QtyOnLine -= taken;
            }
        }
        // Stock moved, held or taken since the search: the line looks again.
        while (refused > 0 && replan) {
            const int need = refused;
            refused = 0;
            const std::vector<TEnhancedPlan::TRelink> relinks = replan(index, need, passedOver);
            for (const TEnhancedPlan::TRelink &r : relinks) {
                const int taken = store(r.Link, r.OnLine);
                const int first = firstRecords.value(r.Link.HULineID, -1);
                if (taken > 0 && first >= 0) {
                    note(first);
                    // The fresh reading replaces the plan's figure: if the plan had 10 but 7 were
                    // read and 3 taken, 4 remain. QtyFree is lowered as well, because these links
                    // were not known when the plan was linked.
                    huLines[first].QtyOnLine = r.OnLine - taken;
                    huLines[first].QtyFree = std::max(0, huLines[first].QtyFree - taken);
                }
            }
        }
        // One line below the threshold rejects the whole order, including its lines stored before.
        // With 6 of 8 given, 75 percent, a threshold of 80 throws and one of 75 does not. Lines
        // that request nothing are left out, which also avoids dividing by zero.
        const int given = line.QTYAllocated + line.QTYPickReady + line.QTYPacked;
        if (type.RollbackShortOrders && line.QTYRequested > 0 &&
            double(given) / double(line.QTYRequested) * 100.0 < type.RollbackThreshold)
            throw Exception(RollbackOrderToken);
    }
    return stored;
}
