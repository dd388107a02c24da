/*
 * Clicks through the order menu's items.
 */
#include "menuclick.h"

namespace {

class OrdersMenu : public menuclick::MenuClickTest
{
};

} // namespace

TEST_F(OrdersMenu, EveryOrderMenuItemOpensItsWindowWithoutAnErrorOrOverlap)
{
    // The empty list means no item here may stay hidden.
    EXPECT_EQ(clickEvery(QStringLiteral("mnuOrderMenu")), QStringList{});
}
