/*
 * Checks what the database does by itself for order records and how TCOrderStock releases and
 * reserves stock. The database part uses plain SQL updates, so keys, defaults and time stamps
 * found afterwards come from the tables and not from C++ code. For a release, newLine makes an
 * order line with its units in qtynw, the test moves them to the column of a stock status, and the
 * release has to bring them back to qtynw and free the stock line. Reservations mark order lines
 * with a task id and a timeout. The last test stands apart from the fixture and checks a query
 * plan on bulk data of its own.
 */
#include "stockfixture.h"

#include "testhelpers.h"

#include "orders/records/uOrderStock.h"

#include <libpq-fe.h>

namespace order_records_test {

using stockfixture::join;
using stockfixture::scalarInt;

class OrderRecords : public stockfixture::StockFixture
{
protected:
    void SetUp() override
    {
        StockFixture::SetUp();
        b = building();
        binId = bin(area(b));
        itemA = item("ORA");
    }

    void TearDown() override
    {
        // orderlinesub is reached through orderline, so it is emptied before the base class tears
        // down. The sales orders are not tied to an order of the test and are found by their
        // ORTEST prefix.
        testdb::exec(
            "delete from stockcancelled where orderid in (" + join(m_orders) +
            ");"
            "delete from orderlinesub where orderlineid in (select orderlineid from orderline where orderid in (" +
            join(m_orders) +
            "));"
            "delete from salesorders where salesorderno like 'ORTEST%'");
        StockFixture::TearDown();
    }

    // A line of a new order asking for qty units, all of them still new.
    int newLine(int qty, int statusId = 1400)
    {
        const int ol = orderLine();
        // All units start in qtynw. A test that links stock afterwards sets qtynw to 0 and the
        // matching column to the same number, which keeps the total equal to qtyordered.
        testdb::exec("update orderline set qtyordered = " + num(qty) + ", qtynw = " + num(qty) +
                     " where orderlineid = " + num(ol));
        testdb::exec("update orderheader set statusid = " + num(statusId) +
                     " where orderid = (select orderid from orderline where orderlineid = " + num(ol) + ")");
        return ol;
    }
    int orderOf(int ol) { return scalarInt("select orderid from orderline where orderlineid = " + num(ol)); }

    std::string lineCol(int ol, const std::string &column)
    {
        return testdb::scalar("select " + column + " from orderline where orderlineid = " + num(ol));
    }
    std::string huLineCol(int hl, const std::string &column)
    {
        return testdb::scalar("select " + column + " from huline where hulineid = " + num(hl));
    }

    // ReleaseLine refuses to work outside a transaction, so one is opened around it here and
    // committed. The result is the id of the stock line that holds the units afterwards, which may
    // differ from the one passed in.
    int release(int hl, TReleaseMerge merge = TReleaseMerge::AnyAvailable)
    {
        TQueryTransaction transaction = StartQueryTransaction(*query, false);
        const int holder = TCOrderStock(*core, *query).ReleaseLine(hl, merge);
        transaction.Commit();
        return holder;
    }

    int b = 0, binId = 0, itemA = 0;
};

TEST_F(OrderRecords, TheTablesFillTheirOwnKeysAndRefuseADuplicateSalesOrder)
{
    const int ol = newLine(5);
    const int sub = scalarInt("insert into orderlinesub (orderlineid, subpackversion, destlocationid, qtyordered) "
                              "values (" +
                              num(ol) + ", 1, 1, 5) returning orderlinesubid");
    EXPECT_GT(sub, 0);
    EXPECT_EQ(testdb::scalar("select qtypacked from orderlinesub where orderlinesubid = " + num(sub)), "0");

    const int hu1 = hu(binId);
    // The insert leaves out tranid, trandate and exportid on purpose; the count below finds the
    // row only if the table filled in all three.
    testdb::exec("insert into stockcancelled (tranuid, orderid, orderlineid, buildingid, areaid, binid, huno, huid, "
                 "itemid, unitqty, statusid) values (7, " +
                 num(orderOf(ol)) + ", " + num(ol) + ", 1, 1, " + num(binId) + ", 'X', " + num(hu1) + ", " +
                 num(itemA) + ", 5, 1100)");
    EXPECT_EQ(scalarInt("select count(*) from stockcancelled where orderlineid = " + num(ol) +
                        " and tranid is not null and trandate is not null and exportid = 0"),
              1);

    testdb::exec("insert into salesorders (salesorderno, clientid, createuid) values ('ORTEST1', 1, 7)");
    EXPECT_GT(scalarInt("select salesorderid from salesorders where salesorderno = 'ORTEST1'"), 0);
    // The second insert uses client 2, so the refusal shows that a sales order number is unique
    // across clients and not just within one.
    EXPECT_THROW(testdb::exec("insert into salesorders (salesorderno, clientid, createuid) values ('ORTEST1', 2, 7)"),
                 std::exception);
}

TEST_F(OrderRecords, WorkStartsOnceAndTheFirstPackIsKept)
{
    const int ol = newLine(10);
    const std::string order = num(orderOf(ol));
    testdb::exec("update orderheader set statusid = 1410 where orderid = " + order);
    // Replaces the stamp with a date no clock would give now. If the next move to 1410 stamped the
    // order again, the old date would be gone.
    testdb::exec("update orderheader set wipdate = '2020-01-02 03:04:05', exportid_start = 0 where orderid = " + order);
    // A second task moving the order again leaves the first start alone.
    testdb::exec("update orderheader set statusid = 1410 where orderid = " + order);
    EXPECT_EQ(testdb::scalar("select wipdate from orderheader where orderid = " + order), "2020-01-02 03:04:05");
    EXPECT_EQ(testdb::scalar("select exportid_start from orderheader where orderid = " + order), "0");

    testdb::exec("update orderline set qtypd = 2 where orderlineid = " + num(ol));
    const std::string first = testdb::scalar("select firstpacktime from orderheader where orderid = " + order);
    EXPECT_FALSE(first.empty());
    testdb::exec("update orderheader set firstpacktime = '2021-05-06 07:08:09' where orderid = " + order);
    // Takes the packed quantity back to 0 and then up to 3, so packing starts from nothing a
    // second time. The marked 2021 date has to survive this.
    testdb::exec("update orderline set qtypd = 0 where orderlineid = " + num(ol));
    testdb::exec("update orderline set qtypd = 3 where orderlineid = " + num(ol));
    EXPECT_EQ(testdb::scalar("select firstpacktime from orderheader where orderid = " + order), "2021-05-06 07:08:09");
}

TEST_F(OrderRecords, AReleasedLineJoinsALikeAvailableLineOfItsHU)
{
    const int ol = newLine(5);
    testdb::exec("update orderline set qtynw = 0, qtyal = 5 where orderlineid = " + num(ol));
    const int h = hu(binId);
    const int available = line(h, itemA, 3);
    const int allocated = line(h, itemA, 5, 1100, ol);
    testdb::exec("update huline set taskid = 77 where hulineid = " + num(allocated));

    // The 5 released units join the 3 available ones, so the available line is returned with 8 and
    // the allocated row is gone from the HU. Task 77 on the released line does not stand in the
    // way. On the order line the 5 move from qtyal back to qtynw.
    EXPECT_EQ(release(allocated), available);
    EXPECT_EQ(scalarInt("select count(*) from huline where huid = " + num(h)), 1);
    EXPECT_EQ(huLineCol(available, "unitqty"), "8");
    EXPECT_EQ(huLineCol(available, "statusid"), "1070");
    EXPECT_EQ(lineCol(ol, "qtynw"), "5");
    EXPECT_EQ(lineCol(ol, "qtyal"), "0");
}

TEST_F(OrderRecords, AReleasedLineWithoutALikeLineBecomesAvailableItself)
{
    // Pairs each stock status with the order line column that counts it. The release has to lower
    // exactly that column, so a new status that can be released needs its pair here too.
    const struct {
        int status;
        const char *column;
    } cases[] = {{1100, "qtyal"}, {1105, "qtypr"}, {1300, "qtypd"}, {1112, "qtyin"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        const int ol = newLine(4);
        testdb::exec("update orderline set qtynw = 0, " + std::string(c.column) +
                     " = 4 where orderlineid = " + num(ol));
        // Each case gets a new HU, because the line released in the round before is now available
        // and would take in the next one.
        const int h = hu(binId);
        const int other = item("ORB");
        line(h, other, 2); // another item stays apart
        const int linked = line(h, itemA, 4, c.status, ol);
        testdb::exec("update huline set taskid = 78 where hulineid = " + num(linked));

        EXPECT_EQ(release(linked), linked);
        EXPECT_EQ(huLineCol(linked, "statusid"), "1070");
        EXPECT_EQ(huLineCol(linked, "unitqty"), "4");
        // An empty string is how a null column reads here: the released line has lost both its
        // task and its link to the order.
        EXPECT_EQ(huLineCol(linked, "taskid"), "");
        EXPECT_EQ(huLineCol(linked, "orderlineid"), "");
        EXPECT_EQ(lineCol(ol, "qtynw"), "4");
        EXPECT_EQ(lineCol(ol, c.column), "0");
    }
}

// With FreeAvailable, a line that carries a task is no target. The marked line keeps its 3 units
// although item and status match, and the released line becomes available on its own.
TEST_F(OrderRecords, TheManualReleaseJoinsOnlyAFreeAvailableLine)
{
    const int ol = newLine(5);
    testdb::exec("update orderline set qtynw = 0, qtypr = 5 where orderlineid = " + num(ol));
    const int h = hu(binId);
    const int marked = line(h, itemA, 3);
    testdb::exec("update huline set taskid = 79 where hulineid = " + num(marked));
    const int linked = line(h, itemA, 5, 1105, ol);

    EXPECT_EQ(release(linked, TReleaseMerge::FreeAvailable), linked);
    EXPECT_EQ(huLineCol(marked, "unitqty"), "3");
    EXPECT_EQ(huLineCol(linked, "statusid"), "1070");
    EXPECT_EQ(lineCol(ol, "qtynw"), "5");

    // A free line does take them.
    const int ol2 = newLine(2);
    testdb::exec("update orderline set qtynw = 0, qtyal = 2 where orderlineid = " + num(ol2));
    const int linked2 = line(h, itemA, 2, 1100, ol2);
    // The line released above is now available and without a task, so it is the one that
    // qualifies: 5 and 2 make 7, while the marked line is passed over again.
    EXPECT_EQ(release(linked2, TReleaseMerge::FreeAvailable), linked);
    EXPECT_EQ(huLineCol(linked, "unitqty"), "7");
}

TEST_F(OrderRecords, AStatusWithoutAColumnChangesNothing)
{
    const int ol = newLine(5);
    const int h = hu(binId);
    // An available line of the same item is there to join, so only the status 1063 can be the
    // reason for the refusal.
    line(h, itemA, 3);
    const int held = line(h, itemA, 5, 1063, ol);
    // Opened by hand and not through release(), since the refused call has to be rolled back and
    // not committed.
    TQueryTransaction transaction = StartQueryTransaction(*query, false);
    EXPECT_EQ(failureOf([&] { TCOrderStock(*core, *query).ReleaseLine(held); }),
              QStringLiteral("Invalid inventory status"));
    transaction.Rollback();
    EXPECT_EQ(huLineCol(held, "statusid"), "1063");
    EXPECT_EQ(lineCol(ol, "qtynw"), "5");
    // No transaction is open any more. The line is still in 1063, yet the text differs from the
    // first one, so the transaction is checked before the status.
    EXPECT_EQ(failureOf([&] { TCOrderStock(*core, *query).ReleaseLine(held); }),
              QStringLiteral("Releasing order stock needs an open transaction."));
}

TEST_F(OrderRecords, TheReservationTakesFreeLinesOnly)
{
    // Five kinds of line: never reserved, reserved but timed out a second ago, held for 4 more
    // minutes, without units, and reserved with no timeout at all. The first, second and last can
    // be taken, which gives the 3 below.
    const int free = newLine(3);
    const int lapsed = newLine(3);
    const int held = newLine(3);
    const int empty = newLine(0);
    const int noHold = newLine(3);
    // The task quantities are filled with leftovers of an earlier run. A new reservation has to
    // set them to 0, or the new task would start from another task's counts.
    testdb::exec("update orderline set taskid = 11, alloctimeout = localtimestamp - interval '1 second', "
                 "taskqtyal = 4, taskqtypr = 5, taskqtypd = 6, taskfullhu = 1, taskfullqty = 2 where orderlineid = " +
                 num(lapsed));
    testdb::exec("update orderline set taskid = 12, alloctimeout = localtimestamp + interval '4 minutes' "
                 "where orderlineid = " +
                 num(held));
    testdb::exec("update orderline set taskid = 13, alloctimeout = null where orderlineid = " + num(noHold));
    // Another order's free line is not asked for.
    const int elsewhere = newLine(3);

    TCOrderStock stock(*core, *query);
    const int task = stock.NewTaskID();
    EXPECT_EQ(
        stock.ReserveOrderLines(task, {orderOf(free), orderOf(lapsed), orderOf(held), orderOf(empty), orderOf(noHold)}),
        3);
    for (int ol : {free, lapsed, noHold}) {
        SCOPED_TRACE(ol);
        EXPECT_EQ(lineCol(ol, "taskid"), num(task));
        EXPECT_EQ(lineCol(ol, "taskqtyal||'/'||taskqtypr||'/'||taskqtypd||'/'||taskfullhu||'/'||taskfullqty"),
                  "0/0/0/0/0");
        // Integer division turns 300 to 309 seconds into 30, so the check asks for a hold of about
        // five minutes counted from the reservation.
        EXPECT_EQ(scalarInt("select extract(epoch from alloctimeout - localtimestamp)::int / 10 from orderline "
                            "where orderlineid = " +
                            num(ol)),
                  30);
    }
    EXPECT_EQ(lineCol(held, "taskid"), "12");
    EXPECT_EQ(lineCol(empty, "taskid"), "");
    EXPECT_EQ(lineCol(elsewhere, "taskid"), "");
}

TEST_F(OrderRecords, TheReservationPassesOverALineAnotherRunHoldsLocked)
{
    const int locked = newLine(3);
    const int open = newLine(3);
    // A second connection is needed because a transaction does not block itself: the row lock has
    // to belong to another session.
    PGconn *other = PQconnectdb(testdb::conninfo().c_str());
    ASSERT_EQ(PQstatus(other), CONNECTION_OK);
    PQclear(PQexec(other, "begin"));
    PQclear(PQexec(other, ("select * from orderline where orderlineid = " + num(locked) + " for update").c_str()));

    TCOrderStock stock(*core, *query);
    const int task = stock.NewTaskID();
    // The lock is released only after this call returns. A reservation that waited for the row
    // would hang here, so the result of 1 shows that it skips the locked line and goes on.
    EXPECT_EQ(stock.ReserveOrderLines(task, {orderOf(locked), orderOf(open)}), 1);
    PQclear(PQexec(other, "rollback"));
    PQfinish(other);
    EXPECT_EQ(lineCol(locked, "taskid"), "");
    EXPECT_EQ(lineCol(open, "taskid"), num(task));
}

// The allocation's stock search for one product in its areas reads through indexes
// even when the site holds many lines.
TEST(OrderRecordsPlan, TheStockSearchOfOneProductUsesIndexes)
{
    // Loads enough rows for the planner to have a real choice: 50000 stock lines spread over 500
    // items make 100 per item, in 5000 HUs, 1000 bins and 20 areas. One line in four is allocated.
    // The closing analyze matters, since without it the planner would judge by statistics taken
    // before the load.
    testdb::exec(
        "insert into clients (clientid, clientno, clientname, clientdesc) values (96101, 'ORPLAN', 'P', 'P');"
        "insert into customers (customerid, clientid, customerno, customerdesc) values (96101, 96101, 'ORPLAN', 'P');"
        "insert into buildings (buildingid, buildingno) values (96101, 'ORPLAN');"
        "insert into areas (areaid, areano, buildingid) select 96100 + g, 'ORPLAN' || g, 96101 from generate_series(1, "
        "20) g;"
        "insert into bins (binid, binno, areaid) select 961000 + g, 'ORPLAN' || g, 96101 + g % 20 "
        "  from generate_series(1, 1000) g;"
        "insert into productmaster (productid, skuno, styleno) select 96100 + g, 'ORPLAN' || g, 'ORPLAN' "
        "  from generate_series(1, 500) g;"
        "insert into items (itemid, productid, customerid) select 96100 + g, 96100 + g, 96101 from generate_series(1, "
        "500) g;"
        "insert into huheader (huid, huno, hutypeid, binid, statusid) select 9610000 + g, 'ORPLAN' || g, 1, "
        "  961001 + g % 1000, 1053 from generate_series(1, 5000) g;"
        "insert into huline (hulineid, huid, itemid, unitqty, statusid) select 9610000 + g, 9610001 + g % 5000, "
        "  96101 + g % 500, 5, case when g % 4 = 0 then 1100 else 1070 end from generate_series(1, 50000) g;"
        "analyze huline; analyze huheader; analyze items; analyze bins; analyze areas");
    PGconn *c = PQconnectdb(testdb::conninfo().c_str());
    ASSERT_EQ(PQstatus(c), CONNECTION_OK);
    // Plain explain plans the query without running it, so the test depends on the chosen plan and
    // not on the rows found. Each result row is one line of the plan, joined into a single text
    // below.
    PGresult *r = PQexec(c, "explain select hl.hulineid, hl.unitqty from huline hl "
                            "join items it on it.itemid = hl.itemid "
                            "join huheader hh on hh.huid = hl.huid "
                            "join bins bn on bn.binid = hh.binid "
                            "join areas ar on ar.areaid = bn.areaid "
                            "left join huroute hr on hr.routeid = hh.routeid "
                            "where it.productid = 96177 and it.customerid = 96101 and hl.statusid = 1070 "
                            "and bn.areaid = any('{96103,96104}'::int[]) and hh.hutypeid = any('{1,2}'::int[]) "
                            "order by hh.hutypeid, bn.binno");
    std::string text;
    for (int i = 0; i < PQntuples(r); ++i)
        text += std::string(PQgetvalue(r, i, 0)) + "\n";
    PQclear(r);
    PQfinish(c);
    // There is no fixture to clean up after this test, so the bulk rows go by id range, children
    // before parents, ahead of the checks on the plan.
    testdb::exec("delete from huline where hulineid between 9610001 and 9660000;"
                 "delete from huheader where huid between 9610001 and 9615000;"
                 "delete from items where itemid between 96101 and 96600;"
                 "delete from productmaster where productid between 96101 and 96600;"
                 "delete from bins where binid between 961001 and 962000;"
                 "delete from areas where areaid between 96101 and 96120;"
                 "delete from buildings where buildingid = 96101;"
                 "delete from customers where customerid = 96101;"
                 "delete from clients where clientid = 96101");
    // The text also occurs within "Parallel Seq Scan on huline", so a parallel full scan fails the
    // test as well. A failure prints the whole plan.
    EXPECT_EQ(text.find("Seq Scan on huline"), std::string::npos) << text;
    EXPECT_NE(text.find("ix_huline_alloc"), std::string::npos) << text;
}

} // namespace order_records_test
