#include <gtest/gtest.h>

#include "orders/allocation/uPtlPlan.h"
#include "platform/exception.h"

namespace ptl_plan_test {

// Numbers from 101 on, so a test sees which were drawn.
struct Numbers
{
    int last = 100;
    TNextNumber next() { return [this] { return ++last; }; }
};

TPtlStockLine stock(int order, const QString &department = {}, int units = 0, double cube = 0)
{
    TPtlStockLine l;
    l.OrderID = order;
    l.Department = department;
    l.UnitQty = units;
    l.ProductCube = cube;
    l.SkuNo = QStringLiteral("SKU-%1").arg(order);
    return l;
}

TEST(PtlPlan, BlocksOfOrdersShareANumber)
{
    // Orders A to E, A and C with two lines each, two orders per number.
    const QList<TPtlStockLine> lines = {stock(1), stock(1), stock(2), stock(3), stock(3), stock(4), stock(5)};
    Numbers n;
    EXPECT_EQ(SequenceByOrders(lines, false, 2, n.next()), QList<int>({101, 101, 101, 102, 102, 102, 103}));
    Numbers one;
    EXPECT_EQ(SequenceByOrders(lines, false, 1, one.next()), QList<int>({101, 101, 102, 103, 103, 104, 105}));
}

TEST(PtlPlan, OrderAndDepartmentWinsAndGivesEachPairItsNumber)
{
    const QList<TPtlStockLine> lines = {stock(1, "Bags"), stock(1, "Bags"), stock(1, "Shoes"), stock(2, "Shoes"),
                                        stock(3, "Shoes")};
    Numbers n;
    EXPECT_EQ(SequenceByOrders(lines, true, 5, n.next()), QList<int>({101, 101, 102, 103, 104}));
}

TEST(PtlPlan, PigeonHolesSplitALineAndCarryTheirRoomToTheNextLineOfTheOrder)
{
    // Capacity 10, cube 3: 7 units are 3 + 3 in new rows and 1 kept; 7 room is left, so
    // 2 more units (6) fit with the same number; the next order starts a new one.
    const QList<TPtlStockLine> lines = {stock(1, {}, 7, 3), stock(1, {}, 2, 3), stock(2, {}, 1, 3)};
    Numbers n;
    const QList<TPtlVolumeLine> plan = SequenceByVolume(lines, 10, n.next());
    ASSERT_EQ(plan.size(), 3);
    ASSERT_EQ(plan[0].NewLines.size(), 2);
    EXPECT_EQ(plan[0].NewLines[0].Units, 3);
    EXPECT_EQ(plan[0].NewLines[0].Sequence, 101);
    EXPECT_EQ(plan[0].NewLines[1].Units, 3);
    EXPECT_EQ(plan[0].NewLines[1].Sequence, 102);
    EXPECT_EQ(plan[0].KeepUnits, 1);
    EXPECT_EQ(plan[0].KeepSequence, 103);
    EXPECT_TRUE(plan[1].NewLines.isEmpty());
    EXPECT_EQ(plan[1].KeepUnits, 2);
    EXPECT_EQ(plan[1].KeepSequence, 103);
    EXPECT_EQ(plan[2].KeepSequence, 104);
}

TEST(PtlPlan, PigeonHoleEdges)
{
    // A line that fills its hole exactly moves the next line to a new number; a line
    // that fills what the last one left fills the next holes with the rest.
    {
        Numbers n;
        const auto plan = SequenceByVolume({stock(1, {}, 2, 5), stock(1, {}, 1, 5)}, 10, n.next());
        EXPECT_EQ(plan[0].KeepSequence, 101);
        EXPECT_EQ(plan[1].KeepSequence, 102);
    }
    {
        Numbers n;
        const auto plan = SequenceByVolume({stock(1, {}, 4, 0.5), stock(1, {}, 4, 5)}, 10, n.next());
        ASSERT_EQ(plan[1].NewLines.size(), 2);
        EXPECT_EQ(plan[1].NewLines[0].Units, 1); // the 8 left by the first line
        EXPECT_EQ(plan[1].NewLines[0].Sequence, 101);
        EXPECT_EQ(plan[1].NewLines[1].Units, 2);
        EXPECT_EQ(plan[1].NewLines[1].Sequence, 102);
        EXPECT_EQ(plan[1].KeepUnits, 1);
        EXPECT_EQ(plan[1].KeepSequence, 103);
    }
    Numbers none;
    EXPECT_TRUE(SequenceByVolume({stock(1, {}, 7, 3)}, 0, none.next()).isEmpty());
    EXPECT_EQ(none.last, 100);
    try {
        Numbers n;
        SequenceByVolume({stock(4, {}, 1, 11)}, 10, n.next());
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("The Pigeon hole cube is smaller than a single unit of SKU-4. We cannot "
                                              "perform sequencing based on dimensions. Please review."));
    }
}

TEST(PtlPlan, TheFirstRuleOfTheDepartmentWithinItsBoundsWins)
{
    const QList<TDepartmentRule> rules = {{QStringLiteral("D1"), 0, 0, {1}, false},
                                          {QStringLiteral("D2"), 5, 10, {2}, false},
                                          {QStringLiteral("D2"), 11, 0, {3}, true},
                                          {CatchAllDepartment, 0, 0, {4}, true}};
    const struct {
        const char *department;
        int units;
        std::optional<int> rule;
    } cases[] = {{"D1", 1, 0},   {"D1", 5000, 0}, {"D2", 5, 1}, {"D2", 10, 1},
                 {"D2", 12, 2},  {"D2", 4, 3},    {"D9", 1, 3}, {"", 3, 3}};
    for (const auto &c : cases)
        EXPECT_EQ(MatchDepartmentRule(rules, QString::fromUtf8(c.department), c.units), c.rule)
            << c.department << " " << c.units;
    EXPECT_EQ(MatchDepartmentRule(rules.mid(0, 3), QStringLiteral("D9"), 1), std::nullopt);
    EXPECT_EQ(MatchDepartmentRule(rules.mid(0, 2), QStringLiteral("D2"), 12), std::nullopt);
}

} // namespace ptl_plan_test
