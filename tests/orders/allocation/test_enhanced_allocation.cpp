/*
 * Runs the enhanced allocation path against a real database and checks what it leaves in the
 * stock, order and route rows. A test first sets AllocateType, then creates orders and stock,
 * reserves the orders for one task and starts the run, either directly or through the allocation
 * screen. The run works on whatever was there when it began, so all of this must come before it.
 * Event hooks then let a test change rows or ask for a stop between the search for stock and its
 * storing. Results are compared as short strings of joined columns, read before the run's changes
 * are committed or rolled back.
 */
#include "allocationtask.h"

#include "orders/allocation/uAllocateType.h"
#include "orders/allocation/uAllocationRun.h"
#include "orders/allocation/uEnhancedAllocation.h"
#include "orders/allocation/ufrmAllocateOrders.h"
#include "platform/db/pgconnection.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

namespace enhanced_allocation_test {

using stockfixture::scalarInt;
using testvalues::failureOf;

// A source, a target and an expedite area with an item of one customer; orders of that
// customer reserved for one task and allocated by the enhanced path.
class EnhancedAllocation : public allocationtask::AllocationTask
{
protected:
    void SetUp() override
    {
        AllocationTask::SetUp();
        setKey("ALLOC_USE_ENHANCED", "1");
        b = building();
        source = area(b);
        target = area(b);
        expedite = area(b);
        sourceBin = bin(source);
        targetBin = bin(target);
        itemA = item("ENA");
        customer = scalarInt("select customerid from items where itemid = " + num(itemA));
        product = productOf(itemA);
        // Assigned afresh so that every test starts from the defaults; a test switches on its own
        // options after this and before its run.
        AllocateType = TAllocateType{};
        AllocateType.AllocateTypeDesc = QStringLiteral("Enhanced test");
        AllocateType.SourceAreaIDList = QString::number(source) + u',' + QString::number(target);
        // Whole HUs are looked for in the source area alone, while ordinary stock may also lie in
        // the target area.
        AllocateType.FullHUSourceAreaIDList = QString::number(source);
        AllocateType.SourceHUTypeIDList = QStringLiteral("1,2,4");
        AllocateType.TargetAreaIDList = {QString::number(target)};
        AllocateType.TargetAreaOnly = true;
        AllocateType.ExpediteAreaID = QString::number(expedite);
        // Stock is ordered by HU line id, so a test decides which stock is used first by the order
        // in which it creates it.
        AllocateType.StockOrderBy = QStringLiteral("hl.HULINEID");
    }

    // Order lines name a product while stock names an item, so a test that orders a second item
    // needs this step between them.
    int productOf(int item) { return scalarInt("select productid from items where itemid = " + num(item)); }

    // A new order with lines of the products and quantities; gives its id.
    int order(std::initializer_list<std::pair<int, int>> lines)
    {
        // currval repeats the id that nextval has just drawn in the same statement, so the order
        // number is EN followed by the order id. Status 1400 is also what the tests expect again
        // when an order got nothing; an order with at least one allocated unit goes to 1410.
        const int o = scalarInt("insert into orderheader (orderid, orderno, statusid, priority) values "
                                "(nextval('gen_orderid'), 'EN' || currval('gen_orderid'), 1400, 1) returning orderid");
        m_orders.push_back(o);
        for (const auto &[productID, qty] : lines)
            testdb::exec("insert into orderline (orderlineid, orderid, customerid, productid, qtyordered, qtynw) values "
                         "(nextval('gen_orderlineid'), " + num(o) + ", " + num(customer) + ", " + num(productID) + ", "
                         + num(qty) + ", " + num(qty) + ")");
        return o;
    }
    int order(int qty) { return order({{product, qty}}); }
    // Finds a line by its quantity, so the lines of one order must have different quantities, as
    // in 4 and 6.
    int lineOf(int orderID, int qty)
    {
        return scalarInt("select orderlineid from orderline where orderid = " + num(orderID) + " and qtynw = "
                         + num(qty));
    }
    // An HU of its own in the bin with one line; gives the line.
    int stock(int qty, int binID = 0, int itemID = 0)
    {
        // A bin or item of 0 stands for the source bin and the first item. Each call makes another
        // HU, so two stocks share an HU only when a test calls line() itself.
        return line(hu(binID ? binID : sourceBin), itemID ? itemID : itemA, qty);
    }
    int huOf(int huLine) { return scalarInt("select huid from huline where hulineid = " + num(huLine)); }
    void route(int huID, int areaID)
    {
        // Both statements go in one call because currval has to see the route id drawn by the
        // insert just before it. Type 200 is the type the tests also expect on routes the run
        // creates.
        testdb::exec("insert into huroute (routeid, routetypeid, huid, buildingid, areaid, createuid) values "
                     "(nextval('gen_routeid'), 200, " + num(huID) + ", " + num(b) + ", " + num(areaID) + ", 7);"
                     "update huheader set routeid = currval('gen_routeid') where huid = " + num(huID));
    }

    // Joins status, quantity, task and order line, with 0 for a missing task or order line:
    // "1070/6/0/0" is a line of 6 units that belongs to no task and no order line. A row that no
    // longer exists gives "gone".
    std::string lineState(int huLine)
    {
        RunSQL(*query2, QStringLiteral("select statusid || '/' || unitqty || '/' || coalesce(taskid, 0) || '/' || "
                                       "coalesce(orderlineid, 0) from huline where hulineid = %1")
                            .arg(huLine));
        const std::string s = query2->Eof() ? "gone" : query2->Fields(0).AsString().toStdString();
        query2->Close();
        return s;
    }
    // Shows a null column as -1 so that a line whose figures were never set differs from one set
    // to zero. "4/0/0/0/0" is 4 units of ordinary stock; "0/0/10/1/10" is one whole packed HU of
    // 10 units.
    std::string taskFigures(int orderLine)
    {
        RunSQL(*query2, QStringLiteral("select coalesce(taskqtyal, -1) || '/' || coalesce(taskqtypr, -1) || '/' || "
                                       "coalesce(taskqtypd, -1) || '/' || coalesce(taskfullhu, -1) || '/' || "
                                       "coalesce(taskfullqty, -1) from orderline where orderlineid = %1")
                            .arg(orderLine));
        const std::string s = query2->Fields(0).AsString().toStdString();
        query2->Close();
        return s;
    }

    int b = 0, source = 0, target = 0, expedite = 0, sourceBin = 0, targetBin = 0, itemA = 0, customer = 0,
        product = 0;
};

// Sends five HUs through the search, each to be accepted or dropped for a different reason, and
// reads the plan that the run keeps after it has ended.
TEST_F(EnhancedAllocation, CandidatesByTheHUListWholeHUsAndRoutes)
{
    AllocateType.FullHUFirst = true;
    const int o = order(10);
    const int whole = stock(10);
    const int unlisted = stock(10);
    // Holds more than the 10 ordered, so it cannot go to the line whole but still counts as
    // ordinary stock.
    const int twelve = stock(12);
    const int routedIn = stock(3);
    const int routedOut = stock(3);
    // A route that already leads into a target area keeps the HU as an ordinary candidate; the
    // route to the source area below takes the other HU out of the search.
    route(huOf(routedIn), target);
    route(huOf(routedOut), source);
    reserve({o});
    // This object only answers which path would be chosen; the run itself starts further down.
    EXPECT_EQ(TCAllocationRun(*core, *query, AllocateType, task).Path(), TAllocationPath::Enhanced);
    // The unlisted HU's id stands in the list only inside another number.
    const QString list = QStringLiteral("%1,1%2,%3,%4,%5")
                             .arg(huOf(whole))
                             .arg(huOf(unlisted))
                             .arg(huOf(twelve))
                             .arg(huOf(routedIn))
                             .arg(huOf(routedOut));
    const auto r = run({}, list);
    const TEnhancedPlan *plan = r->Enhanced()->Plan();
    EXPECT_TRUE(plan->RecordsOf(huOf(unlisted), unlisted).isEmpty());
    // Asserted rather than expected, because the next line reads element 0 and must not be reached
    // with an empty list.
    ASSERT_FALSE(plan->RecordsOf(huOf(whole), whole).isEmpty());
    EXPECT_TRUE(plan->HULines[plan->RecordsOf(huOf(whole), whole)[0]].IsFullHUCandidate);
    ASSERT_EQ(plan->RecordsOf(huOf(twelve), twelve).size(), 1);
    EXPECT_FALSE(plan->HULines[plan->RecordsOf(huOf(twelve), twelve)[0]].IsFullHUCandidate);
    ASSERT_EQ(plan->RecordsOf(huOf(routedIn), routedIn).size(), 1);
    EXPECT_TRUE(plan->HULines[plan->RecordsOf(huOf(routedIn), routedIn)[0]].IsNormalHUCandidate);
    EXPECT_TRUE(plan->RecordsOf(huOf(routedOut), routedOut).isEmpty());
    // Gives 25: the whole HU counts once, although it can be both a whole and an ordinary
    // candidate, and the unlisted HU and the one routed elsewhere add nothing.
    EXPECT_EQ(plan->Items[0].AvailableAtStart, 10 + 12 + 3);
    // The whole HU went to the line whole.
    EXPECT_EQ(lineState(whole), "1100/10/" + num(task) + "/" + num(lineOf(o, 10)));
    EXPECT_EQ(lineState(unlisted), "1070/10/0/0");
}

// Packing a whole HU finishes it in one step: the line goes straight to 1300, the HU changes its
// type to 4 and its route leads to the expedite area instead of the target area.
TEST_F(EnhancedAllocation, APackedWholeHUBecomesADespatchUnitForTheExpediteAreaAndOffersCommit)
{
    AllocateType.FullHUFirst = true;
    AllocateType.PackFullHUs = true;
    const int o = order(10);
    const int whole = stock(10);
    reserve({o});
    // Goes through the screen, because the totals, the step label and the buttons are checked as
    // well as the rows.
    openScreen();
    ASSERT_TRUE(screen->RunSucceeded()) << messages->last().toStdString();
    EXPECT_EQ(lineState(whole), "1300/10/" + num(task) + "/" + num(lineOf(o, 10)));
    EXPECT_EQ(inRun("select hutypeid from huheader where huid = " + num(huOf(whole))), 4);
    EXPECT_EQ(inRun("select r.areaid from huheader h join huroute r on r.routeid = h.routeid where h.huid = "
                    + num(huOf(whole))), expedite);
    EXPECT_EQ(inRun("select r.routetypeid from huheader h join huroute r on r.routeid = h.routeid where h.huid = "
                    + num(huOf(whole))), 200);
    // The order line keeps the 10 units as its third figure, together with one full HU of 10
    // units. The screen's row below counts the same units as PickReady and leaves Packed at 0.
    EXPECT_EQ(taskFigures(lineOf(o, 10)), "0/0/10/1/10");
    const TAllocationOrderRow &row = screen->Run()->Rows()[0];
    EXPECT_EQ(row.PickReady, 10);
    EXPECT_EQ(row.Packed, 0);
    EXPECT_EQ(row.FullHU, 1);
    EXPECT_EQ(status(o), 1410);
    EXPECT_TRUE(screen->btnCommit()->isEnabled());
    EXPECT_EQ(screen->lblTotal("lblTotalFill")->text(), QStringLiteral("100.00 %"));
    EXPECT_EQ(screen->lblStep()->text(), QString());
}

// Orders 4 of 10 units, then 4 and 6 of the same 10, to show when a new HU line is made and when
// the existing one is used.
TEST_F(EnhancedAllocation, PartOfAnHULineIsSplitOffAndRoutedTheRestTakenInPlace)
{
    const int four = order(4);
    const int ten = stock(10);
    reserve({four});
    run();
    // A new line of 4 for the order; the source keeps 6 available; the HU moves.
    const int split = inRun("select hulineid from huline where orderlineid = " + num(lineOf(four, 4)));
    EXPECT_EQ(lineState(split), "1100/4/" + num(task) + "/" + num(lineOf(four, 4)));
    EXPECT_EQ(inRun("select createuid from huline where hulineid = " + num(split)), kUser);
    EXPECT_EQ(lineState(ten), "1070/6/0/0");
    // A route belongs to the HU and not to its lines, so the HU is routed although 6 of its 10
    // units stay available.
    EXPECT_EQ(inRun("select r.routetypeid from huheader h join huroute r on r.routeid = h.routeid where h.huid = "
                    + num(huOf(ten))), 200);
    EXPECT_EQ(taskFigures(lineOf(four, 4)), "4/0/0/0/0");

    // Undoes the first run so that the HU line holds its 10 units again for the second order.
    RollbackQuietly(*query);
    const int both = order({{product, 4}, {product, 6}});
    reserve({both});
    run();
    // One split for the line of 4, then the line of 6 takes the source itself.
    EXPECT_EQ(inRun("select count(*) from huline where huid = " + num(huOf(ten))), 2);
    EXPECT_EQ(lineState(ten), "1100/6/" + num(task) + "/" + num(lineOf(both, 6)));
    EXPECT_EQ(inRun("select sum(unitqty) from huline where orderlineid = " + num(lineOf(both, 4))), 4);
}

// With this option an opened HU is tied to the task as a whole: what is left keeps status 1070 and
// has no order line, but it carries the task id. Without the option the remaining 6 units in the
// split test above carry task 0.
TEST_F(EnhancedAllocation, PartialHUsFirstMarkTheOpenedHUsAvailableStock)
{
    AllocateType.PartialHUFirst = true;
    const int o = order(4);
    const int ten = stock(10);
    // Another item in the same HU that nobody ordered; it is marked too, because the mark follows
    // the HU and not the item.
    const int other = line(huOf(ten), item("END"), 5);
    const int untouched = stock(7);
    reserve({o});
    run();
    EXPECT_EQ(lineState(ten), "1070/6/" + num(task) + "/0");
    EXPECT_EQ(lineState(other), "1070/5/" + num(task) + "/0");
    EXPECT_EQ(lineState(untouched), "1070/7/0/0");
}

// Orders one product with stock in a flow area and one without any stock, so a single order shows
// both outcomes.
TEST_F(EnhancedAllocation, FlowStockIsUnpackedNotRoutedAndALineWithoutStockGetsZeros)
{
    const int flow = area(b, "flowthrougharea = 1");
    AllocateType.IsUnpack = true;
    // The new area must join the searched areas, or its stock would not be found at all.
    AllocateType.SourceAreaIDList += u',' + QString::number(flow);
    const int itemB = item("ENB");
    const int o = order({{product, 3}, {productOf(itemB), 2}});
    const int flowLine = stock(5, bin(flow));
    reserve({o});
    const auto r = run();
    EXPECT_EQ(inRun("select unpack from huheader where huid = " + num(huOf(flowLine))), 1);
    EXPECT_EQ(inRun("select count(*) from huroute where huid = " + num(huOf(flowLine))), 0);
    EXPECT_EQ(inRun("select statusid from huline where orderlineid = " + num(lineOf(o, 3))), 1100);
    // Zeros and not -1: the run writes figures even for a line that got nothing.
    EXPECT_EQ(taskFigures(lineOf(o, 2)), "0/0/0/0/0");
    // One line with stock is enough for 1410, yet the order counts as short because its other line
    // got 0 of 2.
    EXPECT_EQ(status(o), 1410);
    EXPECT_EQ(r->Totals().ShortOrders, 1);
}

// The first order gets 9 of 10 units, 90 percent and so below the threshold of 100. Its own writes
// are undone while those of the next order stay.
TEST_F(EnhancedAllocation, AShortOrderIsRolledBackAndTheNextStored)
{
    AllocateType.RollbackShortOrders = true;
    AllocateType.RollbackThreshold = 100;
    const int itemB = item("ENC");
    // order() writes the first item's customer on each line, so the second item has to belong to
    // that customer for its stock to match.
    testdb::exec("update items set customerid = " + num(customer) + " where itemid = " + num(itemB));
    const int shortOrder = order(10);
    const int next = order({{productOf(itemB), 2}});
    const int nine = stock(9);
    stock(2, 0, itemB);
    reserve({shortOrder, next});
    openScreen();
    ASSERT_TRUE(screen->RunSucceeded());
    TCAllocationRun *r = screen->Run();
    EXPECT_EQ(r->Rows()[0].Vis, 0);
    EXPECT_EQ(r->Rows()[0].State, TOrderRowState::RolledBack);
    EXPECT_EQ(status(shortOrder), 1400);
    EXPECT_EQ(lineState(nine), "1070/9/0/0");
    EXPECT_EQ(taskFigures(lineOf(shortOrder, 10)), "0/0/0/0/0"); // as reserved
    EXPECT_EQ(status(next), 1410);
    EXPECT_EQ(taskFigures(lineOf(next, 2)), "2/0/0/0/0");
    EXPECT_EQ(r->Totals().ShortOrders, 1);
    EXPECT_EQ(r->Totals().FullOrders, 1);
    // The grid row is looked up by order id, so the check does not depend on how the grid is
    // sorted.
    const int row = screen->RowOfOrder(shortOrder);
    EXPECT_EQ(screen->grdOrders()->item(row, TfrmAllocateOrders::colOrder)->background().color(), QColor(255, 127, 127));
    // A rolled back order does not fail the run, so the orders that were stored can still be
    // committed.
    EXPECT_TRUE(screen->btnCommit()->isEnabled());
}

// The 8 units left would still cover the 4 wanted, but the row no longer holds the 10 the search
// saw, so the link is refused. There is no other stock to turn to, and the order stays at 1400.
TEST_F(EnhancedAllocation, StockChangedBeforeItIsStoredGivesItsLinkNothing)
{
    const int o = order(4);
    const int ten = stock(10);
    reserve({o});
    TAllocationRunEvents events;
    // The hook waits for the exact text of the storing step: by then the search is over and the
    // plan is fixed, but no stock row has been written.
    events.Step = [&](const QString &text) {
        if (text == QStringLiteral("Storing order allocation results..."))
            RunSQL(*query2, QStringLiteral("update huline set unitqty = 8 where hulineid = %1").arg(ten));
    };
    const auto r = run(events);
    EXPECT_EQ(lineState(ten), "1070/8/0/0");
    EXPECT_EQ(taskFigures(lineOf(o, 4)), "0/0/0/0/0");
    EXPECT_EQ(status(o), 1400);
    EXPECT_EQ(r->Totals().Allocated, 0);
}

// Changes the HU header and leaves the HU line as it was, so the changes can be noticed only by
// checking the header again when the stock is stored.
TEST_F(EnhancedAllocation, StockMovedOrHeldByAnotherWorkstationAfterTheSearchIsNotTaken)
{
    const int elsewhere = bin(area(b));
    const int o1 = order(6);
    const int o2 = order(6);
    const int o3 = order(6);
    const int hu1 = stock(6);
    const int hu2 = stock(6);
    const int hu3 = stock(6);
    reserve({o1, o2, o3});
    // A second connection plays the other workstation; its changes are committed so that the run
    // can see them.
    TPgConnection other;
    ConfigureTestConnection(other);
    other.Open();
    TPgQuery q(&other, nullptr);
    int stored = 0;
    TAllocationRunEvents events;
    events.OrderDone = [&] {
        // The hook is called for each finished order, but the change must happen once, after the
        // first order has its stock and before the second is stored.
        if (++stored != 1)
            return;
        other.StartTransaction();
        RunSQL(q, QStringLiteral("update huheader set binid = %1 where huid = %2").arg(elsewhere).arg(huOf(hu2)));
        RunSQL(q, QStringLiteral("update huheader set statusid = 1054 where huid = %1").arg(huOf(hu3)));
        other.Commit();
    };
    const auto r = run(events);
    EXPECT_EQ(lineState(hu1), "1100/6/" + num(task) + "/" + num(lineOf(o1, 6)));
    EXPECT_EQ(lineState(hu2), "1070/6/0/0");
    EXPECT_EQ(lineState(hu3), "1070/6/0/0");
    EXPECT_EQ(taskFigures(lineOf(o2, 6)), "0/0/0/0/0");
    EXPECT_EQ(taskFigures(lineOf(o3, 6)), "0/0/0/0/0");
    EXPECT_EQ(status(o2), 1400);
    EXPECT_EQ(status(o3), 1400);
    // Only the first order's 6 of the 18 ordered units count.
    EXPECT_EQ(r->Totals().Allocated, 6);
}

// The search gives the 6 units to the first order and 4 of the 10 to the second, which leaves 6 of
// the 10 unclaimed. When the first take is refused, these 6 may be used, but not the 4 promised to
// the order stored later.
TEST_F(EnhancedAllocation, ARefusedTakeLooksAgainForStockNoOtherLineIsGiven)
{
    const int o1 = order(6);
    const int o2 = order(4);
    const int planned = stock(6);
    const int spare = stock(10);
    reserve({o1, o2});
    // The line of 6 finds its stock taken by another run after the search; the 10 are
    // shared: 4 go to the second order, 6 were nobody's.
    TAllocationRunEvents events;
    events.Step = [&](const QString &text) {
        if (text == QStringLiteral("Storing order allocation results..."))
            RunSQL(*query2, QStringLiteral("update huline set statusid = 1100 where hulineid = %1").arg(planned));
    };
    const auto r = run(events);
    EXPECT_EQ(taskFigures(lineOf(o1, 6)), "6/0/0/0/0");
    EXPECT_EQ(taskFigures(lineOf(o2, 4)), "4/0/0/0/0");
    // The first order splits its 6 off this line, which leaves the 4 that the second order then
    // takes in place.
    EXPECT_EQ(lineState(spare), "1100/4/" + num(task) + "/" + num(lineOf(o2, 4)));
    EXPECT_EQ(inRun("select sum(unitqty) from huline where orderlineid = " + num(lineOf(o1, 6))), 6);
    EXPECT_EQ(r->Totals().Allocated, 10);
}

// A row locked elsewhere has to be skipped at once. The lock is released only after run() returns,
// on this same thread, so a run that waited for it would never come back.
TEST_F(EnhancedAllocation, StockAnotherWorkstationHoldsIsPassedOverWithoutWaiting)
{
    const int o = order({{product, 4}, {product, 3}});
    const int held = stock(4);
    const int free = stock(3);
    reserve({o});
    TPgConnection other;
    ConfigureTestConnection(other);
    other.Open();
    TPgQuery lock(&other, nullptr);
    other.StartTransaction();
    // The row lock lasts until the transaction ends; closing the query below does not release it.
    RunSQL(lock, QStringLiteral("select hulineid from huline where hulineid = %1 for update").arg(held));
    lock.Close();
    run();
    other.Rollback();
    EXPECT_EQ(lineState(held), "1070/4/0/0");
    EXPECT_EQ(lineState(free), "1100/3/" + num(task) + "/" + num(lineOf(o, 3)));
    // The line of 4 does not take the 3 free units instead, since these are planned for the other
    // line.
    EXPECT_EQ(taskFigures(lineOf(o, 4)), "0/0/0/0/0");
    EXPECT_EQ(status(o), 1410);
}

TEST_F(EnhancedAllocation, StopOnTheScreenShowsTheHaltAndOffersOnlyRollback)
{
    const int o = order(4);
    const int four = stock(4);
    reserve({o});
    // Built by hand and not with openScreen(), because the click has to be queued after the screen
    // is shown and before the run starts.
    screen = std::make_unique<TfrmAllocateOrders>();
    screen->TaskID = task;
    screen->show();
    // Pressed while the run lets the window process its messages.
    QTimer::singleShot(0, screen.get(), [this] { screen->btnStop()->click(); });
    // Starts the run directly; the queued click can arrive only when the run processes messages.
    screen->timStartupTimer();
    EXPECT_FALSE(screen->RunSucceeded());
    EXPECT_EQ(messages->last(), UserHaltedText);
    EXPECT_FALSE(screen->btnCommit()->isEnabled());
    EXPECT_TRUE(screen->btnRollback()->isEnabled());
    EXPECT_EQ(lineState(four), "1070/4/0/0");
    EXPECT_EQ(status(o), 1400);
}

// Two orders of 10 share 10 units, so stock is short and has to be scaled. The stop therefore
// falls in the sharing step, before anything is stored.
TEST_F(EnhancedAllocation, StopWhileScalingEndsTheRunWithNothingWritten)
{
    AllocateType.UseScaling = true;
    const int o1 = order(10);
    const int o2 = order(10);
    stock(10);
    reserve({o1, o2});
    bool scaling = false;
    TAllocationRunEvents events;
    // The stop is asked for only once the progress text shows that a product is being shared out;
    // the earlier steps run undisturbed.
    events.SubStep = [&](const QString &text) { scaling = text.startsWith(QStringLiteral("PROD: ")); };
    events.Stopped = [&] { return scaling; };
    EXPECT_EQ(failureOf([&] { run(events); }), UserHaltedText);
    EXPECT_EQ(inRun("select count(*) from huline where taskid = " + num(task)), 0);
    EXPECT_EQ(inRun("select count(*) from orderline where coalesce(taskqtyal, 0) + coalesce(taskqtypr, 0) + "
                    "coalesce(taskqtypd, 0) > 0 and taskid = " + num(task)), 0);
    EXPECT_EQ(status(o1), 1400);
    EXPECT_EQ(status(o2), 1400);
}

// The first order uses stock already in the target area and needs no route. The second needs one
// for stock outside, and the run fails there with the first order already written.
TEST_F(EnhancedAllocation, ARouteThatCannotBePlannedLeavesOnlyRollback)
{
    AllocateType.TargetAreaOnly = false; // no way to find a target
    const int first = order(3);
    const int second = order(4);
    const int inTarget = stock(3, targetBin);
    const int outside = stock(10);
    reserve({first, second});
    openScreen();
    EXPECT_FALSE(screen->RunSucceeded());
    // Only the start is compared, because the message goes on to name the HU.
    EXPECT_TRUE(messages->last().startsWith(
        QStringLiteral("A route could not be calculated to a target area, bin or pick unit for HU ")))
        << messages->last().toStdString();
    EXPECT_FALSE(screen->btnCommit()->isEnabled());
    EXPECT_TRUE(screen->btnRollback()->isEnabled());
    // The first order's result is still present after the failure, with 1105 for stock that
    // already lies in a target area; it goes only with the rollback below.
    EXPECT_EQ(lineState(inTarget), "1105/3/" + num(task) + "/" + num(lineOf(first, 3)));
    screen->btnRollbackClick();
    EXPECT_FALSE(dm->dbMain().InTransaction());
    EXPECT_EQ(testdb::scalar("select statusid || '/' || unitqty from huline where hulineid = " + num(inTarget)),
              "1070/3");
    EXPECT_EQ(testdb::scalar("select statusid || '/' || unitqty from huline where hulineid = " + num(outside)),
              "1070/10");
    // A single line in the HU shows that no line split off for the second order has stayed behind.
    EXPECT_EQ(scalarInt("select count(*) from huline where huid = " + num(huOf(outside))), 1);
    EXPECT_EQ(scalarInt("select statusid from orderheader where orderid = " + num(first)), 1400);
    EXPECT_EQ(routeCount(huOf(outside)), 0);
}

} // namespace enhanced_allocation_test
