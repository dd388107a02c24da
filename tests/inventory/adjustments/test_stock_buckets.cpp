/*
 * Pins the table that ties a work-in-progress status to its order line quantity column and says
 * whether manual adjustment and DU archiving are allowed.
 */
#include <gtest/gtest.h>

#include "inventory/adjustments/uStockBuckets.h"

TEST(StockBuckets, EveryWorkInProgressStatusHasItsBucketAndItsOperations)
{
    struct Case {
        int status;
        const char *bucket;
        bool adjust;
        bool duArchive;
    };
    // The two flags are independent: 1105 allows neither, 1112 only the adjustment and 1330 only
    // the archiving.
    const Case cases[] = {
        {1100, "QTYAL", true, true},  {1105, "QTYPR", false, false}, {1110, "QTYPI", true, true},
        {1111, "QTYPA", true, true},  {1112, "QTYIN", true, false},  {1300, "QTYPD", true, true},
        {1305, "QTYCK", true, true},  {1307, "QTYCG", true, false},  {1308, "QTYCD", true, false},
        {1310, "QTYDP", true, true},  {1315, "QTYSL", true, true},   {1320, "QTYCN", true, true},
        {1330, "QTYSD", false, true},
    };
    // Equal sizes make a status added to the table fail here until it gets a row above.
    ASSERT_EQ(StockBuckets().size(), qsizetype(std::size(cases)));
    for (const auto &c : cases) {
        EXPECT_EQ(OrderLineBucket(c.status), QLatin1String(c.bucket)) << c.status;
        EXPECT_EQ(ManualAdjustmentAllows(c.status), c.adjust) << c.status;
        EXPECT_EQ(DUArchiveAllows(c.status), c.duArchive) << c.status;
    }
    // Statuses outside the table give a null entry and an empty column name.
    for (int free : {1060, 1062, 1070, 9001}) {
        EXPECT_EQ(StockBucketOf(free), nullptr) << free;
        EXPECT_TRUE(OrderLineBucket(free).isEmpty()) << free;
    }
}
