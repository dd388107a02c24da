/*
 * Pins the mapping from inventory status to quantity column through both lookups: StageColumnOf
 * answers with an optional, while StageColumnFor gives the column directly and fails on a status
 * that has none.
 */
#include <gtest/gtest.h>

#include "orders/records/uOrderStages.h"
#include "testhelpers.h"
#include "testvalues.h"

namespace order_stages_test {

TEST(OrderStages, EveryLinkedStatusHasItsColumn)
{
    const struct {
        int status;
        const char *column;
    } cases[] = {{1100, "QTYAL"}, {1105, "QTYPR"}, {1110, "QTYPI"}, {1111, "QTYPA"}, {1112, "QTYIN"}, {1300, "QTYPD"},
                 {1305, "QTYCK"}, {1307, "QTYCG"}, {1308, "QTYCD"}, {1310, "QTYDP"}, {1315, "QTYSL"}, {1320, "QTYCN"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        // This has to be an ASSERT: the next line dereferences the optional, which is undefined
        // behaviour when it is empty.
        ASSERT_TRUE(StageColumnOf(c.status).has_value());
        EXPECT_EQ(*StageColumnOf(c.status), QString::fromLatin1(c.column));
        EXPECT_EQ(StageColumnFor(c.status), QString::fromLatin1(c.column));
    }
}

TEST(OrderStages, AnyOtherStatusIsRefused)
{
    for (int status : {0, 1053, 1063, 1064, 1070, 1071, 1072, 1101, 1400, -1}) {
        SCOPED_TRACE(status);
        EXPECT_FALSE(StageColumnOf(status).has_value());
        EXPECT_EQ(testvalues::failureOf([&] { StageColumnFor(status); }), QStringLiteral("Invalid inventory status"));
    }
}

} // namespace order_stages_test
