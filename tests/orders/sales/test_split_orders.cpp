/*
 * Tests the moving of order line units between orders of one sales order by calling TCSplitOrders
 * directly and reading the tables back. A test sets up lines with units per stage, adds stock
 * lines where units are allocated or pick ready, runs move and compares the quantities left on the
 * source with those on the target. Quantities are compared as text in the order
 * ordered/new/allocated/pick ready. Refused moves are checked for their message and for leaving
 * the rows as they were.
 */
#include "stockfixture.h"

#include "orders/sales/uSplitOrders.h"
#include "testhelpers.h"

namespace split_orders_test {

using stockfixture::join;
using stockfixture::scalarInt;

// Sales order SO of the item's client with the orders A (destination L1) and B (L2).
class SplitOrders : public stockfixture::StockFixture
{
protected:
    void SetUp() override
    {
        StockFixture::SetUp();
        stockBin = bin(area(building()));
        itemA = item("SPA");
        client = scalarInt("select c.clientid from items i join customers c on c.customerid = i.customerid "
                           "where i.itemid = " + num(itemA));
        customer = scalarInt("select customerid from items where itemid = " + num(itemA));
        product = scalarInt("select productid from items where itemid = " + num(itemA));
        // The ids are fixed because tests name them directly, so TearDown has to remove the same
        // range before the next SetUp inserts it again. Orders A and B take the first two
        // locations; the third is free for new orders and is the only one with a label template.
        testdb::exec("insert into locations (locationid, locationtypeid, locationno, locationname1, address1, address3, "
                     "postalcode) values (97901, 2, 'SPL1', 'First', 'A1', 'Town', '1000'), "
                     "(97902, 2, 'SPL2', 'Second', 'B1', 'City', '2000'), (97903, 2, 'SPL3', 'Third', 'C1', 'Village', "
                     "'3000');"
                     "insert into labeltemplates (templateid, templatedesc, templatetype) values (97901, 'SP label', "
                     "'DESPATCH'); insert into locationtemplates (locationid, templateid) values (97903, 97901)");
        so = scalarInt("insert into salesorders (salesorderid, salesorderno, clientid, statusid, createuid) values "
                       "(nextval('gen_salesorderid'), 'SPSO' || currval('gen_salesorderid'), " + num(client) +
                       ", 1460, 0) returning salesorderid");
        a = orderFor("SPL1");
        b = orderFor("SPL2");
    }

    void TearDown() override
    {
        // Deletes run from child to parent, and the location template link goes before both the
        // template and the location. Everything under the sales order is found through its id,
        // which also catches orders that a move created itself.
        testdb::exec("delete from huline where orderlineid in (select orderlineid from orderline where orderid in "
                     "(select orderid from orderheader where salesorderid = " + num(so) + "));"
                     "delete from ordertemplates where orderid in (select orderid from orderheader where salesorderid = " +
                     num(so) + ");"
                     "delete from orderline where orderid in (select orderid from orderheader where salesorderid = " +
                     num(so) + ");"
                     "delete from orderheader where salesorderid = " + num(so) + ";"
                     "delete from salesorders where salesorderid = " + num(so) + ";"
                     "delete from locationtemplates where templateid = 97901;"
                     "delete from labeltemplates where templateid = 97901;"
                     "delete from locations where locationid between 97901 and 97903");
        StockFixture::TearDown();
    }

    // Every order gets the same hub and courier reference, which the test for new orders expects
    // to find on the order created by the move.
    int orderFor(const std::string &destNo)
    {
        const int o = scalarInt("insert into orderheader (orderid, orderno, salesorderid, clientid, statusid, destno, "
                                "desthub, courierref) values (nextval('gen_orderid'), 'SP' || currval('gen_orderid'), " +
                                num(so) + ", " + num(client) + ", 1410, '" + destNo + "', 'HUB9', 'CR1') returning orderid");
        return o;
    }
    // Line numbers count up per order, starting at 1. The ordered quantity is the sum of the
    // stages, so 5, 3 and 2 give 10. An empty attribute is stored as null, not as an empty text.
    int lineOf(int o, int nw, int al, int pr, const std::string &att1 = "")
    {
        return scalarInt("insert into orderline (orderlineid, orderid, lineno, productid, customerid, itematt1, "
                         "qtyordered, qtynw, qtyal, qtypr, statusid) values (nextval('gen_orderlineid'), " + num(o) +
                         ", (select coalesce(max(lineno), 0) + 1 from orderline where orderid = " + num(o) + "), " +
                         num(product) + ", " + num(customer) + ", " + (att1.empty() ? "null" : "'" + att1 + "'") + ", " +
                         num(nw + al + pr) + ", " + num(nw) + ", " + num(al) + ", " + num(pr) +
                         ", 1400) returning orderlineid");
    }
    // A deleted line reads as "gone", because the subquery then yields null. A null in one of the
    // quantities would read the same, since joining text with null gives null.
    std::string stages(int ol)
    {
        return testdb::scalar("select coalesce((select qtyordered || '/' || qtynw || '/' || qtyal || '/' || qtypr from "
                              "orderline where orderlineid = " + num(ol) + "), 'gone')");
    }
    std::string linesOf(int o)
    {
        return testdb::scalar("select coalesce(string_agg(lineno || ':' || qtyordered || '/' || qtynw || '/' || qtyal || "
                              "'/' || qtypr, ',' order by lineno), '') from orderline where orderid = " + num(o));
    }
    // Each call works on a fresh TCSplitOrders, so nothing it holds can carry over from one move
    // to the next. For a new order the result is that order's id.
    int move(int source, const TSplitTarget &t, const QList<TMoveLine> &lines)
    {
        return TCSplitOrders(*core, *query).Move(so, source, t, lines);
    }
    // The leading false selects the existing-order route, with the order id last. A new order is
    // the reverse: true, a location id and 0.
    TSplitTarget existing(int o) { return {false, 0, o}; }

    int stockBin = 0, itemA = 0, client = 0, customer = 0, product = 0, so = 0, a = 0, b = 0;
};

TEST_F(SplitOrders, MoveSplitsPickReadyAllocatedThenNewWithTheirStock)
{
    const int ol = lineOf(a, 5, 3, 2);
    const int h = hu(stockBin);
    const int pr = line(h, itemA, 2, 1105, ol);
    const int al2 = line(h, itemA, 2, 1100, ol);
    const int al1 = line(h, itemA, 1, 1100, ol);
    // The 7 units are made up of 2 pick ready, 3 allocated and 2 new ones, which leaves 3 new
    // units on the source line.
    move(a, existing(b), {{ol, 7}});
    EXPECT_EQ(stages(ol), "3/3/0/0");
    EXPECT_EQ(linesOf(b), "1:7/2/3/2");
    const int target = scalarInt("select orderlineid from orderline where orderid = " + num(b));
    // The stock lines keep their ids and only change owner, since all of them are used up whole: 2
    // pick ready and 2 + 1 allocated.
    for (int hl : {pr, al2, al1})
        EXPECT_EQ(scalarInt("select orderlineid from huline where hulineid = " + num(hl)), target) << hl;
}

TEST_F(SplitOrders, AllocatedUnitsTakeTheSmallestHULinesAndSplitTheNext)
{
    const int ol = lineOf(a, 0, 7, 0);
    const int h = hu(stockBin);
    // The larger stock line is inserted first, so taking stock in order of creation would fail
    // this test.
    const int five = line(h, itemA, 5, 1100, ol);
    const int two = line(h, itemA, 2, 1100, ol);
    move(a, existing(b), {{ol, 3}});
    const int target = scalarInt("select orderlineid from orderline where orderid = " + num(b));
    EXPECT_EQ(scalarInt("select orderlineid from huline where hulineid = " + num(two)), target);
    // Moving 3 units uses the line of 2 whole and takes 1 from the line of 5. That one keeps its
    // id, its 4 remaining units and its old order line; the single unit becomes a stock line of
    // its own on the target.
    EXPECT_EQ(testdb::scalar("select unitqty || '/' || orderlineid from huline where hulineid = " + num(five)),
              "4/" + num(ol));
    EXPECT_EQ(testdb::scalar("select string_agg(unitqty::text, ',' order by unitqty) from huline where orderlineid = " +
                             num(target)),
              "1,2");
    EXPECT_EQ(stages(ol), "4/0/4/0");
}

TEST_F(SplitOrders, EmptiedLinesAndOrdersGoAndASecondMoveAddsToTheSameLine)
{
    const int keep = lineOf(a, 4, 0, 0);
    // The attribute sets this line apart from the one above, which has the same product and
    // customer. That is why the target ends up with two lines.
    const int all = lineOf(a, 2, 0, 0, "X");
    move(a, existing(b), {{keep, 1}, {all, 2}});
    EXPECT_EQ(stages(all), "gone");
    EXPECT_EQ(linesOf(b), "1:1/1/0/0,2:2/2/0/0");
    // The 3 units left on the first line join the 1 already moved, giving 4 on the same target
    // line. The source order then has no lines and its header disappears.
    move(a, existing(b), {{keep, 3}});
    EXPECT_EQ(linesOf(b), "1:4/4/0/0,2:2/2/0/0");
    EXPECT_EQ(testdb::scalar("select count(*) from orderheader where orderid = " + num(a)), "0");
}

TEST_F(SplitOrders, NewOrderTakesTheLocationAndItsNumberIsTheIdInEightDigits)
{
    const int ol = lineOf(a, 3, 0, 0);
    const int o = move(a, {true, 97903, 0}, {{ol, 1}});
    // Number, name and city of the destination come from the chosen location, while hub and
    // courier reference match those of the source order. The order number is derived from the new
    // id, so it can be computed here from the returned value.
    EXPECT_EQ(testdb::scalar("select orderno || '/' || destno || '/' || destname1 || '/' || destcity || '/' || "
                             "desthub || '/' || courierref || '/' || salesorderid from orderheader where orderid = " +
                             num(o)),
              TCSplitOrders::OrderNoOf(o).toStdString() + "/SPL3/Third/Village/HUB9/CR1/" + num(so));
    EXPECT_EQ(TCSplitOrders::OrderNoOf(42), QStringLiteral("00000042"));
    EXPECT_EQ(linesOf(o), "1:1/1/0/0");
    // The template was linked to the location only, so finding it on the order shows that the move
    // copies it.
    EXPECT_EQ(testdb::scalar("select string_agg(templateid::text, ',') from ordertemplates where orderid = " + num(o)),
              "97901");
}

TEST_F(SplitOrders, RefusalsWriteNothing)
{
    const int ol = lineOf(a, 3, 0, 0);
    const int closed = orderFor("SPL3");
    testdb::exec("update orderheader set statusid = 1450 where orderid = " + num(closed));
    // The first three cases ask for a new order: no location, an unknown one, and one that order B
    // already serves. The others name an existing order that is closed, is the source itself or is
    // unknown, and the last asks for 4 of 3 units.
    const struct
    {
        TSplitTarget target;
        int move;
        QString message;
    } cases[] = {
        {{true, 0, 0}, 1, QStringLiteral("Please select a location first")},
        {{true, 97999, 0}, 1, QStringLiteral("Location does not exist. Please select a valid location")},
        {{true, 97902, 0}, 1,
         QStringLiteral("An order (") + QString::fromStdString(testdb::scalar("select orderno from orderheader where "
                                                                              "orderid = " + num(b))) +
             QStringLiteral(") already exists for the selected destination.  If you want to add to this order please "
                            "use the \"existing order\" option.")},
        {existing(closed), 1, QStringLiteral("The existing order has been closed and cannot be appended to anymore")},
        {existing(a), 1, QStringLiteral("Cannot move units to the same order.  Please select a different order to "
                                        "append to")},
        {existing(0), 1, QStringLiteral("The existing order does not exist anymore")},
        {existing(b), 4, QStringLiteral("Cannot move more units than available")},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(stockfixture::failureOf([&] { move(a, c.target, {{ol, c.move}}); }), c.message);
        // Source and target are checked after each refusal, so the next case starts from the same
        // untouched line.
        EXPECT_EQ(stages(ol), "3/3/0/0");
        EXPECT_EQ(linesOf(b), "");
    }
}

TEST_F(SplitOrders, ALineChangedByAnotherWorkstationIsReadAgain)
{
    // Loaded as 3 allocated; meanwhile another workstation rolled back two of them.
    lineOf(a, 1, 0, 0); // keeps the order
    const int ol = lineOf(a, 0, 3, 0);
    const int h = hu(stockBin);
    line(h, itemA, 3, 1100, ol);
    // The line now has 1 allocated and 2 new units, with stock to match. A move of 3 must
    // therefore take 1 allocated and 2 new, where the quantities first inserted would have given 3
    // allocated.
    testdb::exec("update orderline set qtyal = 1, qtynw = 2 where orderlineid = " + num(ol) +
                 "; update huline set unitqty = 1 where orderlineid = " + num(ol));
    EXPECT_EQ(stockfixture::failureOf([&] { move(a, existing(b), {{ol, 3}}); }), QString());
    EXPECT_EQ(linesOf(b), "1:3/2/1/0");
    // HU lines that run out before the allocated units fail the whole move.
    const int short_ = lineOf(a, 0, 2, 0);
    // Only 1 unit of stock stands behind 2 allocated units, so the move cannot find the second
    // one. The line must still read 2/0/2/0 afterwards, with no part of the move kept.
    line(h, itemA, 1, 1100, short_);
    EXPECT_EQ(stockfixture::failureOf([&] { move(a, existing(b), {{short_, 2}}); }),
              QStringLiteral("Cannot move more units than available"));
    EXPECT_EQ(stages(short_), "2/0/2/0");
}

TEST_F(SplitOrders, AMoveTakesPickReadyThenAllocatedThenNewUnits)
{
    // Each line: 5 new, 3 allocated, 2 pick ready; the target line's ordered/new/allocated/pick ready.
    const struct
    {
        int move;
        std::string target, source;
    } cases[] = {
        {1, "1/0/0/1", "9/5/3/1"},
        {3, "3/0/1/2", "7/5/2/0"},
        {6, "6/1/3/2", "4/4/0/0"},
    };
    // A new target order and a new source line per case keep the amounts apart. A move of 6 takes
    // all 2 pick ready and 3 allocated units, then 1 of the 5 new ones.
    for (const auto &c : cases) {
        const int target = orderFor("SPL3");
        const int ol = lineOf(a, 5, 3, 2);
        const int h = hu(stockBin);
        line(h, itemA, 3, 1100, ol);
        line(h, itemA, 2, 1105, ol);
        move(a, existing(target), {{ol, c.move}});
        EXPECT_EQ(linesOf(target), "1:" + c.target) << c.move;
        EXPECT_EQ(stages(ol), c.source) << c.move;
        const int targetLine = scalarInt("select orderlineid from orderline where orderid = " + num(target));
        // Stock follows its stage: a move of 1 gives "1105:1", 3 gives "1100:1,1105:2" and 6 gives
        // "1100:3,1105:2". The sixth unit is new and has no stock line, so the allocated part
        // stops at 3.
        EXPECT_EQ(testdb::scalar("select coalesce(string_agg(statusid || ':' || unitqty, ',' order by statusid), '') "
                                 "from huline where orderlineid = " + num(targetLine)),
                  std::string(c.move >= 3 ? "1100:" + num(c.move >= 5 ? 3 : c.move - 2) + ",1105:2"
                                          : "1105:" + num(c.move)))
            << c.move;
    }
}

TEST_F(SplitOrders, ANegativeMoveAndAClosedSalesOrderAreRefused)
{
    const int ol = lineOf(a, 5, 0, 0);
    // The two entries for the same line add up to 2, which the line could supply. The refusal
    // shows that each quantity is checked by itself and not just the total.
    EXPECT_EQ(stockfixture::failureOf([&] { move(a, existing(b), {{ol, -3}, {ol, 5}}); }),
              TCSplitOrders::kBadMove);
    // Closed by another user since the screen loaded it.
    testdb::exec("update salesorders set statusid = 1470 where salesorderid = " + num(so));
    // Both targets would be acceptable with an open sales order, so its status alone causes the
    // refusal on either route.
    for (const TSplitTarget &t : {existing(b), TSplitTarget{true, 97903, 0}})
        EXPECT_EQ(stockfixture::failureOf([&] { move(a, t, {{ol, 2}}); }),
                  QStringLiteral("The sales order is not in an OPEN status anymore"));
    EXPECT_EQ(stages(ol), "5/5/0/0");
    EXPECT_EQ(linesOf(b), "");
    // Still just A and B: the refused new-order route left no order header behind.
    EXPECT_EQ(testdb::scalar("select count(*) from orderheader where salesorderid = " + num(so)), "2");
}

} // namespace split_orders_test
