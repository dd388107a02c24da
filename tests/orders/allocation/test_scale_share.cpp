/*
 * Checks how ShareOut divides each group's stock among the lines asking for it, first on
 * hand-worked cases, then against ShareOutReference on random input.
 */
#include <gtest/gtest.h>

#include "orders/allocation/uScaleShare.h"
#include "testhelpers.h"

#include <random>

namespace scale_share_test {

TEST(ScaleShare, ThreeLinesOfTenShareFifteen)
{
    // 30 asked of 15 in stock, so each line gets half of its 10.
    const QList<TShareLine> lines{{0, 10}, {0, 10}, {0, 10}};
    EXPECT_EQ(ShareOut(lines, {15}), QList<int>({5, 5, 5}));
    EXPECT_EQ(ShareOutReference(lines, {15}), QList<int>({5, 5, 5}));
}

TEST(ScaleShare, GroupsShareOnlyTheirOwnStockAndNoLineGetsMoreThanItAsks)
{
    const QList<TShareLine> lines{{0, 4}, {1, 10}, {0, 2}, {1, 1}};
    const QList<int> shared = ShareOut(lines, {100, 3});
    EXPECT_EQ(shared[0], 4);
    EXPECT_EQ(shared[2], 2);
    // Only the sum is fixed here; how the 3 units split is left to the comparison with
    // ShareOutReference.
    EXPECT_EQ(shared[1] + shared[3], 3);
    EXPECT_EQ(shared, ShareOutReference(lines, {100, 3}));
    EXPECT_EQ(ShareOut({}, {5}), QList<int>());
    EXPECT_EQ(ShareOut({{0, 3}}, {0}), QList<int>({0}));
}

TEST(ScaleShare, TheShareOutAgreesWithTheLiteralRule)
{
    // The fixed seed repeats the same cases, so a failing round can be reproduced.
    std::mt19937 random(20261217);
    for (int round = 0; round < 1000; ++round) {
        const int lineCount = 1 + int(random() % 12);
        const int groupCount = 1 + int(random() % 4);
        QList<TShareLine> lines;
        for (int i = 0; i < lineCount; ++i)
            lines.append({int(random() % groupCount), 1 + int(random() % 15)});
        QList<int> available;
        // Stock of 0 to 59 leaves some groups short and others oversupplied.
        for (int g = 0; g < groupCount; ++g)
            available.append(int(random() % 60));
        SCOPED_TRACE(round);
        ASSERT_EQ(ShareOut(lines, available), ShareOutReference(lines, available));
    }
}

} // namespace scale_share_test
