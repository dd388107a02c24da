/*
 * Runs the allocation rules on values built in memory and checks which stock each of the two
 * passes accepts, which status taken stock gets and how many units are taken. Each test builds an
 * allocation type, a line need and a stock candidate, then changes one field at a time, so a
 * changed answer points to that field. Changes to a type last until the end of its test, which
 * makes the order of the checks matter. The time is passed in as an argument, so results do not
 * depend on the day of the run.
 */
#include <gtest/gtest.h>

#include "orders/allocation/uAllocateRules.h"
#include "orders/allocation/uAllocateType.h"
#include "testhelpers.h"

namespace allocate_rules_test {

// Midday matters: a stock date of 20260310 means the start of that day, which has already passed
// at noon but not at midnight.
const QDateTime kNoon(QDate(2026, 3, 10), QTime(12, 0));

TEST(AllocateRules, TheExpiryTest)
{
    const struct
    {
        const char *value;
        // The two expected answers, for asking with true (stock still within its date) and with
        // false (expired stock). They are not opposites: an empty value passes both ways, and a
        // malformed one fails both ways.
        bool within, expired;
    } cases[] = {
        {"", true, true},          // no value: always
        {"2026031", false, false}, // seven characters
        {"202603100", false, false},
        {"20261310", false, false}, // month 13
        {"20260230", false, false}, // no such day
        {"2026-3-1", false, false},
        {"20260311", true, false}, // tomorrow: still within
        {"20260310", false, true}, // today counts as expired
        {"20260309", false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(ExpiryAllows(QLatin1String(c.value), true, kNoon), c.within);
        EXPECT_EQ(ExpiryAllows(QLatin1String(c.value), false, kNoon), c.expired);
    }
    // Up to the start of the day it is still within.
    EXPECT_TRUE(ExpiryAllows(QStringLiteral("20260310"), true, QDateTime(QDate(2026, 3, 10), QTime(0, 0))));
}

// Area IDs are text here but a number in the candidate, so a rule has to match "9" with an AreaID
// of 9.
TAllocateType Targets(std::initializer_list<const char *> ids)
{
    TAllocateType t;
    for (const char *id : ids)
        t.TargetAreaIDList << QLatin1String(id);
    return t;
}

// The defaults describe a single-line, single-item HU in area 1, which is outside the target area
// 9 used below. Route, value and expiry keep the defaults of the struct until a test sets them.
TStockCandidate Candidate(int units, int area = 1, int huType = 1, int lines = 1, int items = 1)
{
    TStockCandidate c;
    c.UnitQty = units;
    c.AreaID = area;
    c.HUTypeID = huType;
    c.HULineCount = lines;
    c.HUItemCount = items;
    return c;
}

TEST(AllocateRules, TheWholeHUPass)
{
    TAllocateType type = Targets({"9"});
    const TLineNeed need{10, 0, false, false};
    EXPECT_TRUE(FirstPassAccepts(Candidate(10), type, need, kNoon));
    // An HU is taken whole in this pass, so 12 units do not fit a need of 10.
    EXPECT_FALSE(FirstPassAccepts(Candidate(12), type, need, kNoon));
    EXPECT_FALSE(FirstPassAccepts(Candidate(10, 1, 2), type, need, kNoon)); // pick unit
    EXPECT_FALSE(FirstPassAccepts(Candidate(10, 1, 1, 2), type, need, kNoon)); // two lines
    TStockCandidate routed = Candidate(10);
    routed.RouteID = 5;
    EXPECT_FALSE(FirstPassAccepts(routed, type, need, kNoon));
    type.ExpiryField = QStringLiteral("ItemAtt3");
    type.WithinExpiry = true;
    // Matches the candidate accepted first, apart from its date, so only the expiry rule can
    // refuse it.
    TStockCandidate expired = Candidate(10);
    expired.Expiry = QStringLiteral("20260309");
    EXPECT_FALSE(FirstPassAccepts(expired, type, need, kNoon));

    // By value: not worth more than needed, unless over-allocation is allowed.
    TAllocateType byValue;
    // Five units worth 3 each make 15, which is more than the 10 needed, although the unit count
    // of 5 fits exactly.
    const TLineNeed value{5, 10, true, false};
    TStockCandidate worth = Candidate(5);
    worth.UnitValue = 3;
    EXPECT_FALSE(FirstPassAccepts(worth, byValue, value, kNoon));
    byValue.ItemAttValueOverAllocate = true;
    EXPECT_TRUE(FirstPassAccepts(worth, byValue, value, kNoon));
}

TEST(AllocateRules, TheUnitPass)
{
    TAllocateType type = Targets({"9"});
    type.StagingAreaID = QStringLiteral("8");
    const TLineNeed units{4, 0, false, false};
    const TLineNeed scaled{4, 0, false, true};
    // The stock itself stays in area 1, so the route type and the route's area decide the outcome.
    auto routed = [](int type, int area) {
        TStockCandidate c = Candidate(5);
        c.RouteID = 1;
        c.RouteTypeID = type;
        c.RouteAreaID = area;
        return c;
    };
    // Five units for a need of four are fine here, because this pass can take part of an HU.
    EXPECT_TRUE(SecondPassAccepts(Candidate(5), type, units, kNoon));
    EXPECT_TRUE(SecondPassAccepts(routed(200, 9), type, units, kNoon));
    EXPECT_FALSE(SecondPassAccepts(routed(100, 9), type, units, kNoon));
    // Area 8 is the staging area and not a target, so it counts only once StageBeforePacking is
    // on, and even then not for a scaled need.
    EXPECT_FALSE(SecondPassAccepts(routed(200, 8), type, units, kNoon));
    type.StageBeforePacking = true;
    EXPECT_TRUE(SecondPassAccepts(routed(200, 8), type, units, kNoon));
    EXPECT_FALSE(SecondPassAccepts(routed(200, 8), type, scaled, kNoon));

    // Pick units and mixed HUs outside the targets.
    EXPECT_FALSE(SecondPassAccepts(Candidate(5, 1, 2), type, units, kNoon));
    EXPECT_TRUE(SecondPassAccepts(Candidate(5, 9, 2), type, units, kNoon));
    EXPECT_FALSE(SecondPassAccepts(Candidate(5, 1, 1, 2, 2), type, units, kNoon));
    EXPECT_TRUE(SecondPassAccepts(Candidate(5, 9, 1, 2, 2), type, units, kNoon));
    // Both switches go on together, and stock in area 1 that was refused above is now accepted. A
    // scaled need still refuses the pick unit.
    type.PTLIntegration = true;
    type.UseMixedHUs = true;
    EXPECT_TRUE(SecondPassAccepts(Candidate(5, 1, 2), type, units, kNoon));
    EXPECT_FALSE(SecondPassAccepts(Candidate(5, 1, 2), type, scaled, kNoon));
    EXPECT_TRUE(SecondPassAccepts(Candidate(5, 1, 1, 2, 2), type, units, kNoon));

    // By value the stock must be worth something.
    const TLineNeed value{4, 10, true, false};
    EXPECT_FALSE(SecondPassAccepts(Candidate(5), type, value, kNoon));
}

TEST(AllocateRules, TheStatusOfTakenStock)
{
    TAllocateType type = Targets({"9"});
    EXPECT_EQ(SecondPassStatus(Candidate(5, 9), type), kPickReadyStatus);
    EXPECT_EQ(SecondPassStatus(Candidate(5, 1), type), kAllocatedStatus);
    EXPECT_EQ(FirstPassStatus(Candidate(5, 1), type), kAllocatedStatus);
    EXPECT_EQ(FirstPassStatus(Candidate(5, 9), type), kPickReadyStatus);
    // Packing full HUs changes the first-pass status in a target area from pick ready to packed.
    type.PackFullHUs = true;
    EXPECT_EQ(FirstPassStatus(Candidate(5, 9), type), kPackedStatus);
    EXPECT_EQ(SecondPassStatus(Candidate(5, 1), type), kAllocatedStatus);
}

TEST(AllocateRules, TheUnitsTaken)
{
    EXPECT_EQ(UnitsToTake(Candidate(8), {4, 0, false, false}, false), 4);
    EXPECT_EQ(UnitsToTake(Candidate(8), {10, 0, false, false}, false), 8);
    TStockCandidate c = Candidate(5);
    c.UnitValue = 3;
    // Ten divided by 3 is rounded up to 4 units. The last argument permits the surplus of 2.
    EXPECT_EQ(UnitsToTake(c, {5, 10, true, false}, true), 4);        // value 12 for 10 needed
    // Without that permission the result is empty, not a short count of 3 units worth 9.
    EXPECT_EQ(UnitsToTake(c, {5, 10, true, false}, false), std::nullopt);
    EXPECT_EQ(UnitsToTake(c, {5, 15, true, false}, false), 5);       // exactly worth it
    EXPECT_EQ(UnitsToTake(c, {5, 9, true, false}, true), 3);         // ceiling of 9 / 3
    // One unit worth 30 covers a need of 10 on its own, so rounding up gives 1 and not 0.
    TStockCandidate single = Candidate(1);
    single.UnitValue = 30;
    EXPECT_EQ(UnitsToTake(single, {1, 10, true, false}, true), 1);
}

} // namespace allocate_rules_test
