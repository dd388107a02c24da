/*
 * Checks the planning half of enhanced allocation in memory, with hand-made order lines and stock
 * rows in place of a database. A plan is filled with AddLine and its candidates, Assign decides
 * how many units each order line gets, and Link ties those units to HU lines. DecideTake then says
 * what a link would write, and StoreOrderLines carries the links out through a callback that here
 * only records them. The faster fair share is also compared with a plain reference version on
 * random input.
 */
#include <gtest/gtest.h>

#include "orders/allocation/uAllocateType.h"
#include "orders/allocation/uAllocationRun.h"
#include "orders/allocation/uEnhancedPlan.h"
#include "platform/exception.h"
#include "testhelpers.h"
#include "testvalues.h"

#include <random>

namespace enhanced_plan_test {

constexpr int kProduct = 40, kCustomer = 7;

// QTYToBeAllocated stays untouched, since Assign fills it in, or a test that calls Link alone.
OrderLineRecord Line(int orderID, int lineID, int qty, int product = kProduct)
{
    OrderLineRecord l;
    l.OrderID = orderID;
    l.OrderLineID = lineID;
    l.CustomerID = kCustomer;
    l.ProductID = product;
    l.Outstanding = l.QTYRequested = qty;
    return l;
}

// The default area 1 is neither the target area 2 nor the expedite area 3 of the fixture, so such
// stock needs a route unless a test says otherwise. The HU has a single line, so it can be given
// away whole when its quantity fits.
TStockCandidate Row(int huID, int huLineID, int qty, int areaID = 1)
{
    TStockCandidate c;
    c.HUID = huID;
    c.HULineID = huLineID;
    c.ItemID = 900;
    c.UnitQty = qty;
    c.HUTypeID = 1;
    c.AreaID = areaID;
    c.HULineCount = 1;
    return c;
}

std::vector<int> Given(const std::vector<OrderLineRecord> &lines)
{
    std::vector<int> given;
    for (const OrderLineRecord &l : lines)
        given.push_back(l.QTYToBeAllocated);
    return given;
}

// Read next to Given(): the quantities follow the present order of the lines, and only the ids
// show which line each belongs to.
std::vector<int> LineIDs(const std::vector<OrderLineRecord> &lines)
{
    std::vector<int> ids;
    for (const OrderLineRecord &l : lines)
        ids.push_back(l.OrderLineID);
    return ids;
}

class EnhancedPlan : public ::testing::Test
{
protected:
    void SetUp() override
    {
        type.TargetAreaIDList = {QStringLiteral("2")};
        type.ExpediteAreaID = QStringLiteral("3");
    }

    // Two orders of priority 1 and 2, ten units each, and stock on one HU line.
    TEnhancedPlan twoOrders(int stock)
    {
        TEnhancedPlan plan(type, {}, QDateTime::currentDateTime());
        for (int o : {1, 2}) {
            OrderLineRecord l = Line(o, 10 + o, 10);
            l.Priority = o;
            const int item = plan.AddLine(l, QStringLiteral("Tent"));
            plan.AddNormalCandidates(int(plan.Lines.size()) - 1, item, {Row(5, 50, stock)});
        }
        return plan;
    }

    TAllocateType type;
    TAllocationRunEvents events;
};

// Two lines of 10 want 20 units. With 10 in stock scaling gives 5 and 5; with 25 both get their 10
// and neither is marked as scaled. Without scaling the order of priority 1 takes all 10 and the
// other gets 0.
TEST_F(EnhancedPlan, ScalingSharesShortStockUnitByUnitAndAmpleStockWhole)
{
    type.UseScaling = true;
    {
        TEnhancedPlan plan = twoOrders(10);
        ASSERT_EQ(plan.Items.size(), 1u);
        EXPECT_EQ(plan.Items[0].TotalNeededQTY, 20);
        EXPECT_EQ(plan.Items[0].TotalAvailableQTY, 10); // the second line finds the same HU line
        plan.Assign(2, events);
        EXPECT_EQ(Given(plan.Lines), std::vector<int>({5, 5}));
        EXPECT_TRUE(plan.Lines[0].Scaled);
    }
    {
        TEnhancedPlan plan = twoOrders(25);
        plan.Assign(2, events);
        EXPECT_EQ(Given(plan.Lines), std::vector<int>({10, 10}));
        EXPECT_FALSE(plan.Lines[0].Scaled || plan.Lines[1].Scaled);
        EXPECT_EQ(plan.Items[0].TotalAvailableQTY, 5);
    }
    type.UseScaling = false;
    TEnhancedPlan plan = twoOrders(10);
    plan.Assign(2, events);
    EXPECT_EQ(LineIDs(plan.Lines), std::vector<int>({11, 12}));
    EXPECT_EQ(Given(plan.Lines), std::vector<int>({10, 0}));
}

// Hands out more than was ordered so that opened flow stock is used up. Of 13 units each line
// first gets its 5, which leaves 3; one round brings that to 1 and the next to -1, so each line
// ends with 7, 14 units in all.
TEST_F(EnhancedPlan, PickToZeroGivesEveryLineAUnitARoundUntilTheCountIsBelowZero)
{
    type.IsUnpack = true;
    type.AllowOverAllocate = true;
    TEnhancedPlan plan(type, {}, QDateTime::currentDateTime());
    TStockCandidate flow = Row(5, 50, 13);
    flow.FlowThrough = true;
    for (int id : {11, 12}) {
        const int item = plan.AddLine(Line(1, id, 5), QStringLiteral("Tent"));
        plan.AddNormalCandidates(int(plan.Lines.size()) - 1, item, {flow});
    }
    // Both lines bring the same row, which is kept once, so its 13 units are not counted twice.
    ASSERT_EQ(plan.HULines.size(), 1u);
    EXPECT_TRUE(plan.HULines[0].IsUnpacking);
    EXPECT_EQ(plan.Items[0].TotalFlowQTY, 13);
    QStringList steps;
    events.Step = [&](const QString &text) { steps << text; };
    plan.Assign(1, events);
    // 3 left after first come first served; two rounds of one unit to each line.
    EXPECT_EQ(Given(plan.Lines), std::vector<int>({7, 7}));
    EXPECT_EQ(plan.Items[0].TotalAvailableQTY, -1);
    EXPECT_EQ(steps, QStringList({QStringLiteral("Assigning stock to orders..."),
                                  QStringLiteral("Assigning remainder stock to orders [Pick to zero]...")}));
}

// The stop is asked for from the start, yet the progress text of the first product still appears,
// so the text is reported before the halt. It shows the name in capitals padded to a fixed width,
// then the available and ordered units with leading zeros.
TEST_F(EnhancedPlan, StopWhileScalingHaltsTheRun)
{
    type.UseScaling = true;
    TEnhancedPlan plan = twoOrders(10);
    QString sub;
    events.SubStep = [&](const QString &text) { sub = text; };
    events.Stopped = [] { return true; };
    EXPECT_EQ(testvalues::failureOf([&] { plan.Assign(2, events); }), UserHaltedText);
    EXPECT_EQ(sub, QStringLiteral("PROD: \"TENT                \" (AV: 00010; ORD: 00020)"));
}

// Both versions get the same random lines and items and must agree on the order of the lines, on
// each line's quantity and on the stock left per item.
TEST_F(EnhancedPlan, TheFairShareAgreesWithTheLiteralPasses)
{
    // A fixed seed repeats the same rounds each time the test runs, and the traced round number
    // leads back to the one that failed.
    std::mt19937 random(20261217);
    for (int round = 0; round < 1500; ++round) {
        const bool ignoreCustomer = random() % 2 == 0;
        const bool allowOver = random() % 3 == 0;
        std::vector<OrderLineRecord> lines;
        const int lineCount = 1 + int(random() % 14);
        for (int i = 0; i < lineCount; ++i) {
            OrderLineRecord l = Line(1 + int(random() % 4), 100 + i, 1 + int(random() % 12), 1 + int(random() % 3));
            l.CustomerID = 1 + int(random() % 2);
            l.HasPackBinID = random() % 2 == 0;
            // A line may take more than it ordered only in rounds that allow it at all, so rounds
            // without any such line occur as well.
            l.AllowOver = allowOver && random() % 2 == 0;
            lines.push_back(l);
        }
        std::vector<UniqueItemRecord> items;
        for (int product = 1; product <= 3; ++product)
            for (int customer = 1; customer <= (ignoreCustomer ? 1 : 2); ++customer) {
                UniqueItemRecord u;
                u.ProductID = product;
                u.CustomerID = customer;
                u.StyleDesc = QStringLiteral("Style");
                // The need is added up by the same matching rule that decides which lines want an
                // item, so the totals fit the lines.
                for (const OrderLineRecord &l : lines)
                    if (LineWantsItem(l, u, ignoreCustomer))
                        u.TotalNeededQTY += l.QTYRequested;
                // From 0 to 39 units against a random need gives rounds with no stock, short stock
                // and ample stock.
                u.AvailableAtStart = u.TotalAvailableQTY = int(random() % 40);
                u.FlowAtStart = u.TotalFlowQTY = int(random() % 8);
                items.push_back(u);
            }
        // Copied before the first call, since both versions change the lines and items they are
        // given.
        std::vector<OrderLineRecord> refLines = lines;
        std::vector<UniqueItemRecord> refItems = items;
        AssignFairShare(lines, items, ignoreCustomer, allowOver, {});
        AssignFairShareReference(refLines, refItems, ignoreCustomer, allowOver);
        SCOPED_TRACE(round);
        ASSERT_EQ(LineIDs(lines), LineIDs(refLines));
        ASSERT_EQ(Given(lines), Given(refLines));
        for (size_t u = 0; u < items.size(); ++u)
            ASSERT_EQ(items[u].TotalAvailableQTY, refItems[u].TotalAvailableQTY);
    }
}

// Offers the same rows to the full HU pass and the ordinary pass and checks which of them become
// records, of which kind, and how they count towards the available stock.
TEST_F(EnhancedPlan, CandidatesByTheHUListTheFullHUPassAndTheirRoutes)
{
    type.FullHUFirst = true;
    TEnhancedPlan plan(type, ParseHUIDList(QStringLiteral("5,112")), QDateTime::currentDateTime());
    const int item = plan.AddLine(Line(1, 11, 10), QStringLiteral("Tent"));
    TStockCandidate routedIn = Row(112, 70, 3);
    routedIn.RouteTypeID = 200;
    routedIn.RouteAreaID = 2; // a target area
    TStockCandidate routedOut = Row(5, 71, 3);
    routedOut.RouteTypeID = 200;
    routedOut.RouteAreaID = 9;
    // HU 12 appears in the list "5,112" only as part of 112, so a plain text search would wrongly
    // let it in.
    plan.AddFullHUCandidates(0, item, {Row(12, 60, 10), Row(5, 61, 12), Row(5, 62, 10), routedIn});
    plan.AddNormalCandidates(0, item, {Row(12, 60, 10), Row(5, 61, 12), Row(5, 62, 10), routedIn, routedOut});
    // HU 12 is not listed; 12 units are no whole HU for a line of 10; a route into a
    // target area leaves an ordinary candidate, one elsewhere none.
    ASSERT_EQ(plan.HULines.size(), 4u);
    EXPECT_EQ(plan.RecordsOf(12, 60).size(), 0);
    EXPECT_TRUE(plan.HULines[plan.RecordsOf(5, 62)[0]].IsFullHUCandidate);
    ASSERT_EQ(plan.RecordsOf(5, 62).size(), 2); // full and ordinary, counted once
    EXPECT_TRUE(plan.HULines[plan.RecordsOf(5, 62)[1]].IsNormalHUCandidate);
    EXPECT_FALSE(plan.HULines[plan.RecordsOf(5, 61)[0]].IsFullHUCandidate);
    EXPECT_TRUE(plan.HULines[plan.RecordsOf(112, 70)[0]].IsNormalHUCandidate);
    EXPECT_FALSE(plan.HULines[plan.RecordsOf(112, 70)[0]].IsFullHUCandidate);
    EXPECT_EQ(plan.RecordsOf(5, 71).size(), 0);
    EXPECT_EQ(plan.Items[0].TotalAvailableQTY, 12 + 10 + 3);
    // Spaces around a number are ignored, and empty or non-numeric parts are dropped without an
    // error.
    EXPECT_EQ(ParseHUIDList(QStringLiteral(" 5, 112,,x")), QSet<int>({5, 112}));

    type.ExpiryField = QStringLiteral("ItemAtt3");
    TStockCandidate bad = Row(5, 80, 1);
    // Month 13 makes this an impossible date; adding the candidate fails with a message and does
    // not quietly treat the stock as undated.
    bad.Expiry = QStringLiteral("20261399");
    EXPECT_FALSE(testvalues::failureOf([&] { plan.AddNormalCandidates(0, item, {bad}); }).isEmpty());
}

TEST_F(EnhancedPlan, LinkingTakesWholeHUsThenPickUnitsThenOrdinaryStockOnce)
{
    type.FullHUFirst = true;
    type.StockOrderBy = QStringLiteral("hh.HUTypeID DESC, hl.HULINEID");
    TEnhancedPlan plan(type, {}, QDateTime::currentDateTime());
    const int item = plan.AddLine(Line(1, 11, 10), QStringLiteral("Tent"));
    // No candidates are added for this line; it finds its stock through the item it shares with
    // the first one.
    plan.AddLine(Line(1, 12, 10), QStringLiteral("Tent"));
    TStockCandidate pick = Row(6, 61, 3);
    pick.HUTypeID = kPickUnitType;
    plan.AddFullHUCandidates(0, item, {Row(5, 51, 8)});
    plan.AddNormalCandidates(0, item, {Row(5, 51, 8), Row(7, 71, 20), pick});
    // Set by hand so that Assign is left out and the result depends on Link alone.
    plan.Lines[0].QTYToBeAllocated = 10;
    plan.Lines[1].QTYToBeAllocated = 10;
    plan.Link(events);
    const auto &first = plan.Lines[0].Allocations;
    ASSERT_EQ(first.size(), 2u);
    EXPECT_TRUE(first[0].IsFullHU);
    EXPECT_EQ(first[0].HULineID, 51);
    EXPECT_EQ(first[0].Qty, 8);
    EXPECT_EQ(first[1].HULineID, 61); // the pick unit before the ordinary HU
    EXPECT_EQ(first[1].Qty, 2);
    const auto &second = plan.Lines[1].Allocations;
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0].HULineID, 61);
    EXPECT_EQ(second[0].Qty, 1);
    EXPECT_EQ(second[1].HULineID, 71); // not the whole HU's ordinary twin
    EXPECT_EQ(second[1].Qty, 9);
}

// Goes through the decisions for one link without writing anything. Stock in target area 2 gets
// 1105 and no route; stock in area 1 gets 1100 and a route, to staging if that is switched on. A
// packed whole HU gets 1300 and goes to the expedite area, and flow stock is unpacked and not
// routed.
TEST_F(EnhancedPlan, WhatEachTakeWrites)
{
    type.PackFullHUs = true;
    type.StageBeforePacking = false;
    const struct {
        const char *name;
        // In the values below the fourth is the area, the sixth says whether the whole HU is
        // taken, the seventh is the quantity and the eighth marks stock to unpack.
        AllocationRecord link;
        // Units on the HU line at the moment of the take: 4 of 10 are split off, 6 of 6 are taken
        // in place, and 7 of 6 give nothing.
        int onLine;
        bool pack, stage;
        TTakeKind kind;
        int status;
        bool despatchUnit, unpack;
        TTakeRoute route;
    } cases[] = {
        {"full HU packed", {5, 50, 900, 1, 1, true, 10, false, 0, {}}, 10, true, false, TTakeKind::Whole, 1300, true, false,
         TTakeRoute::Expedite},
        {"full HU in a target area", {5, 50, 900, 2, 1, true, 10, false, 0, {}}, 10, false, false, TTakeKind::Whole, 1105,
         false, false, TTakeRoute::None},
        {"full HU elsewhere", {5, 50, 900, 1, 1, true, 10, false, 0, {}}, 10, false, false, TTakeKind::Whole, 1100, false,
         false, TTakeRoute::Target},
        {"part of a line", {5, 50, 900, 1, 1, false, 4, false, 0, {}}, 10, false, false, TTakeKind::SplitOff, 1100, false,
         false, TTakeRoute::Target},
        {"part staged", {5, 50, 900, 1, 1, false, 4, false, 0, {}}, 10, false, true, TTakeKind::SplitOff, 1100, false, false,
         TTakeRoute::Staging},
        {"the rest in place", {5, 50, 900, 2, 1, false, 6, false, 0, {}}, 6, false, false, TTakeKind::InPlace, 1105, false,
         false, TTakeRoute::None},
        {"flow stock", {5, 50, 900, 1, 1, false, 1, true, 0, {}}, 10, false, false, TTakeKind::SplitOff, 1100, false, true,
         TTakeRoute::None},
        {"more than is left", {5, 50, 900, 1, 1, false, 7, false, 0, {}}, 6, false, false, TTakeKind::Nothing, 0, false,
         false, TTakeRoute::None},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Set for each case in turn, so the values given before the table do not affect the
        // results.
        type.PackFullHUs = c.pack;
        type.StageBeforePacking = c.stage;
        const TStoreTake take = DecideTake(c.link, c.onLine, type);
        EXPECT_EQ(take.Kind, c.kind);
        EXPECT_EQ(take.Status, c.status);
        EXPECT_EQ(take.DespatchUnit, c.despatchUnit);
        EXPECT_EQ(take.Unpack, c.unpack);
        EXPECT_EQ(take.Route, c.route);
    }
}

TEST_F(EnhancedPlan, StoringSplitsOnceTakesTheRestInPlaceAndRollsShortOrdersBack)
{
    type.RollbackShortOrders = true;
    type.RollbackThreshold = 100;
    std::vector<HULineRecord> huLines(1);
    huLines[0].HUID = 5;
    huLines[0].HULineID = 50;
    huLines[0].AreaID = 1;
    huLines[0].QtyOnLine = huLines[0].QtyAtStart = 10;
    std::vector<OrderLineRecord> lines{Line(1, 11, 4), Line(1, 12, 6), Line(2, 13, 10)};
    lines[0].Allocations = {{5, 50, 900, 1, 1, false, 4, false, 0, {}}};
    lines[1].Allocations = {{5, 50, 900, 1, 1, false, 6, false, 0, {}}};
    lines[2].Allocations = {{5, 50, 900, 1, 1, false, 9, false, 0, {}}};
    std::vector<TStoreTake> written;
    // Takes the place of the database: it keeps each take and answers true, meaning that the row
    // was changed.
    auto write = [&](const TStoreTake &t) {
        written.push_back(t);
        return true;
    };
    // Takes the indexes of one order's lines and lowers QtyOnLine after each successful write.
    // That is why the second take sees 6 units and not 10, and becomes a take in place.
    const TOrderStored stored = StoreOrderLines(lines, {0, 1}, huLines, FirstRecords(huLines), type, write);
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0].Kind, TTakeKind::SplitOff);
    EXPECT_EQ(written[0].OnLine, 10);
    EXPECT_EQ(written[0].OrderLineID, 11);
    EXPECT_EQ(written[1].Kind, TTakeKind::InPlace);
    EXPECT_EQ(written[1].OnLine, 6);
    EXPECT_EQ(stored.Allocated, 10);
    EXPECT_EQ(huLines[0].QtyOnLine, 0);

    // 9 of 10 under a threshold of 100; a write that changed nothing gives nothing.
    huLines[0].QtyOnLine = 10;
    // The order gets 90 percent, so the call ends with the rollback token as its error text
    // instead of returning a result.
    EXPECT_EQ(testvalues::failureOf([&] { StoreOrderLines(lines, {2}, huLines, FirstRecords(huLines), type, write); }),
              RollbackOrderToken);
    // Switched off because an order that gets nothing would otherwise end in the rollback error
    // before the refused write could be checked.
    type.RollbackShortOrders = false;
    huLines[0].QtyOnLine = 10;
    const TOrderStored none = StoreOrderLines(lines, {2}, huLines, FirstRecords(huLines), type,
                                              [](const TStoreTake &) { return false; });
    EXPECT_EQ(none.Allocated, 0);
    EXPECT_EQ(lines[2].QTYAllocated, 0);
    // A refused write leaves the count as it was, so those units can still go to another line.
    EXPECT_EQ(huLines[0].QtyOnLine, 10);
}

} // namespace enhanced_plan_test
