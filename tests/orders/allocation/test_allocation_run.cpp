/*
 * Runs order allocation against a PostgreSQL test database and checks what it leaves in the order,
 * stock and task tables and on the screen. A test creates orders and stock, ties the order lines
 * to a task with reserve, then allocates through run() or through the screen opened by
 * openScreen(). The run leaves its transaction open, so its uncommitted results are read with
 * inRun or status, while scalarInt and testdb::scalar read what stands after a commit or rollback.
 * The second namespace uses the same fixture for what follows a run: booking, closing, the
 * countdown, the review grids and the export.
 */
#include "allocationtask.h"

#include "orders/allocation/uAllocateType.h"
#include "orders/allocation/uAllocationCommit.h"
#include "orders/allocation/uAllocationRun.h"
#include "orders/allocation/ufrmAllocateOrders.h"
#include "orders/records/uOrderStock.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

namespace allocation_run_test {

using stockfixture::join;
using stockfixture::scalarInt;

// A source and a target area, an item with stock, orders of its customer reserved for
// one task.
class AllocationRun : public allocationtask::AllocationTask
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, since the helpers below create their rows with what it
        // sets up. The enhanced setting is switched off because it is refused together with item
        // attribute values; a test that wants that refusal turns it on itself.
        AllocationTask::SetUp();
        setKey("ALLOC_USE_ENHANCED", "0");
        b = building();
        source = area(b);
        target = area(b);
        sourceBin = bin(source);
        itemA = item("ARA");
        // Customer and product are read from the item, so the lines made by order() ask for
        // exactly what stock() puts away.
        customer = scalarInt("select customerid from items where itemid = " + num(itemA));
        product = scalarInt("select productid from items where itemid = " + num(itemA));
        AllocateType = TAllocateType{};
        AllocateType.AllocateTypeDesc = QStringLiteral("Run test");
        // The target area is listed as a source as well, so stock may be found in either area. The
        // source areas are one comma-separated string, while the target areas are a list with one
        // entry per area.
        AllocateType.SourceAreaIDList = QString::number(source) + u',' + QString::number(target);
        AllocateType.SourceHUTypeIDList = QStringLiteral("1,2");
        AllocateType.TargetAreaIDList = {QString::number(target)};
        AllocateType.TargetAreaOnly = true;
        // A column expression for the stock query, with its table alias. Ordering by the stock
        // line id gives the run a fixed order in which to take stock.
        AllocateType.StockOrderBy = QStringLiteral("hl.HULINEID");
    }

    void TearDown() override
    {
        // The run is ended before anything else, so that no row locks of an open transaction stand
        // in the way of the statements that follow.
        EndRun();
        // The stand-ins of the server tests give way to the installed routine again.
        QFile routine(sourceDir() + QStringLiteral("/db/functions/alloc_task.sql"));
        ASSERT_TRUE(routine.open(QIODevice::ReadOnly));
        testdb::exec(routine.readAll().toStdString());
        AllocationTask::TearDown();
    }

    // A new order with lines asking for the quantities; gives its id.
    int order(std::initializer_list<int> quantities, std::optional<int> mode = std::nullopt)
    {
        // currval reads back the id that nextval has just drawn, so order 812 gets the number
        // AR812. Status 1400 is the starting point: the tests read 1400 as untouched or rolled
        // back and 1410 as started. Without a mode the column is null.
        const int o = scalarInt("insert into orderheader (orderid, orderno, statusid, modeid) values "
                                "(nextval('gen_orderid'), 'AR' || currval('gen_orderid'), 1400, "
                                + (mode ? num(*mode) : std::string("null")) + ") returning orderid");
        m_orders.push_back(o);
        // Each quantity becomes a line of its own, with qtynw equal to qtyordered because nothing
        // is booked yet: order({4, 6}) gives two lines, with 4 and 6 still open.
        for (int q : quantities)
            testdb::exec("insert into orderline (orderlineid, orderid, customerid, productid, qtyordered, qtynw) values "
                         "(nextval('gen_orderlineid'), " + num(o) + ", " + num(customer) + ", " + num(product) + ", "
                         + num(q) + ", " + num(q) + ")");
        return o;
    }
    // Every call makes a new handling unit with one line in the source bin, so stock(4) and
    // stock(5) are two separate stock lines. The result is the stock line's id, which tests use to
    // follow its status.
    int stock(int qty) { return line(hu(sourceBin), itemA, qty); }

    int b = 0, source = 0, target = 0, sourceBin = 0, itemA = 0, customer = 0, product = 0;
};

// Both refusals come from opening the screen. Order and stock would suffice for a run, so the open
// transaction that a run leaves behind would show if a check let it through.
TEST_F(AllocationRun, TheStartUpChecksRefuseWithoutStarting)
{
    const int o = order({5});
    stock(5);
    reserve({o});
    // nullopt leaves the setting without a value, which is the case the first check looks for.
    setKey("PREVENT_ALLOC_MODE", std::nullopt);
    openScreen();
    EXPECT_EQ(messages->last(), QStringLiteral("Please ensure you have selected the \"Prevent Allocation Mode\" system "
                                               "setting first before attempting to allocate."));
    EXPECT_FALSE(dm->dbMain().InTransaction());
    EXPECT_FALSE(screen->RunStarted());

    // The mode is set again so that the start-up gets past the first check and reaches the second,
    // which needs both the enhanced setting and an attribute value in the type.
    setKey("PREVENT_ALLOC_MODE", "1480");
    setKey("ALLOC_USE_ENHANCED", "1");
    AllocateType.UseItemAttValue = true;
    AllocateType.UseItemAttValueX = QStringLiteral("ItemAttValue1");
    openScreen();
    EXPECT_EQ(messages->last(),
              QStringLiteral("Item Attribute Value allocation is not compatible with the old \"Enhanced Allocation\" "
                             "system setting. Please disable the System Setting for \"Use Enhanced allocation\" and "
                             "try again."));
    EXPECT_FALSE(dm->dbMain().InTransaction());
}

TEST_F(AllocationRun, ABlockedOrderIsNeitherListedNorAllocated)
{
    // The order carries mode 1480, the value that the start-up test stores as the prevented mode.
    // The 10 units in stock cover both orders, so a shortage cannot explain why this one gets
    // nothing.
    const int blocked = order({5}, 1480);
    const int open = order({5});
    stock(10);
    reserve({blocked, open});
    const auto r = run();
    // An assertion rather than an expectation, because the next line reads the first row and must
    // not run on an empty list.
    ASSERT_EQ(r->Rows().size(), 1);
    EXPECT_EQ(r->Rows()[0].OrderID, open);
    EXPECT_EQ(status(blocked), 1400);
    EXPECT_EQ(status(open), 1410);
    EXPECT_EQ(inRun("select coalesce(sum(taskqtyal), 0) from orderline where orderid = " + num(blocked)), 0);
}

TEST_F(AllocationRun, AShortOrderIsRolledBackWholeAndTheNextIsAllocated)
{
    // With a threshold of 100 an order has to be filled completely to stay. The first order finds
    // 4 + 5 = 9 of its 10 units, 90 percent, and is undone with both lines, including the one that
    // was full. The 3 units of the next order then come from the stock given back.
    AllocateType.RollbackShortOrders = true;
    AllocateType.RollbackThreshold = 100;
    const int shortOrder = order({4, 6});
    const int next = order({3});
    const int four = stock(4);
    stock(5); // the second line of the short order finds only 5 of 6
    reserve({shortOrder, next});
    openScreen();
    TCAllocationRun *r = screen->Run();
    ASSERT_TRUE(screen->RunSucceeded());
    EXPECT_EQ(r->Rows()[0].Vis, 0);
    EXPECT_EQ(r->Rows()[0].State, TOrderRowState::RolledBack);
    EXPECT_EQ(status(shortOrder), 1400);
    // 1070 is the status of the stock line before the run took it; an allocated line stands at
    // 1100. The count after it makes sure that no stock line still points to a line of the undone
    // order.
    EXPECT_EQ(inRun("select statusid from huline where hulineid = " + num(four)), 1070);
    EXPECT_EQ(inRun("select count(*) from huline where orderlineid in (select orderlineid from orderline where orderid = "
                    + num(shortOrder) + ")"), 0);
    EXPECT_EQ(status(next), 1410);
    EXPECT_EQ(inRun("select taskqtyal from orderline where orderid = " + num(next)), 3);
    // An order rolled back still counts as short, but its 9 units do not count as allocated: the
    // total is the 3 of the next order.
    EXPECT_EQ(r->Totals().ShortOrders, 1);
    EXPECT_EQ(r->Totals().FullOrders, 1);
    EXPECT_EQ(r->Totals().Allocated, 3);
    const int row = screen->RowOfOrder(shortOrder);
    // The row is marked cell by cell: the order number turns red while the id cell keeps no brush.
    EXPECT_EQ(screen->grdOrders()->item(row, TfrmAllocateOrders::colOrder)->background().color(), QColor(255, 127, 127));
    EXPECT_EQ(screen->grdOrders()->item(row, TfrmAllocateOrders::colOrderID)->background().style(), Qt::NoBrush);
    // The rollback concerned one order, not the run. The transaction is still open with the next
    // order's work in it, so both ways out have to be offered.
    EXPECT_TRUE(screen->btnCommit()->isEnabled());
    EXPECT_TRUE(screen->btnRollback()->isEnabled());
    EXPECT_EQ(screen->lblStep()->text(), QStringLiteral("Order Allocation Completed. Please Commit or Rollback."));
}

TEST_F(AllocationRun, WithoutTheRollbackAnOrderWithoutStockStillStartsWork)
{
    // Nothing is put in stock and RollbackShortOrders keeps its default, so the order finds 0 of
    // 4. It moves to 1410 all the same and is counted as short.
    const int none = order({4});
    reserve({none});
    const auto r = run();
    EXPECT_EQ(status(none), 1410);
    EXPECT_EQ(r->Totals().ShortOrders, 1);
    EXPECT_EQ(r->Totals().FullOrders, 0);
}

TEST_F(AllocationRun, ScalingSharesShortStockOut)
{
    // The orders ask for 30 units and 15 exist, a factor of 0.5, so each gets 10 * 0.5 = 5.
    // Serving them in turn would give 10, 5 and 0 instead.
    AllocateType.UseScaling = true;
    const int o1 = order({10});
    const int o2 = order({10});
    const int o3 = order({10});
    stock(15);
    reserve({o1, o2, o3});
    const auto r = run();
    for (int o : {o1, o2, o3}) {
        SCOPED_TRACE(o);
        EXPECT_EQ(inRun("select taskqtyal from orderline where orderid = " + num(o)), 5);
        // The single stock line of 15 has to be split between the orders. The units tied to each
        // order line must add up to the quantity written on that line.
        EXPECT_EQ(inRun("select sum(unitqty) from huline where orderlineid in (select orderlineid from orderline "
                        "where orderid = " + num(o) + ")"), 5);
        EXPECT_EQ(status(o), 1410);
    }
    EXPECT_EQ(r->Totals().Allocated, 15);
}

TEST_F(AllocationRun, StopLeavesTheRemainingOrdersUntouched)
{
    QList<int> orders;
    for (int i = 0; i < 5; ++i)
        orders << order({2});
    // Enough for all five orders, so whatever the last three lack is due to the stop alone.
    stock(10);
    reserve(orders);
    int done = 0;
    TAllocationRunEvents events;
    // The two callbacks work together through done: it rises after each finished order, and once
    // it reaches 2 the run is told to stop before the third. Both hold it by reference, so it has
    // to live as long as the run.
    events.OrderDone = [&] { ++done; };
    events.Stopped = [&] { return done >= 2; };
    const auto r = run(events);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(status(orders[i]), i < 2 ? 1410 : 1400);
        EXPECT_EQ(inRun("select coalesce(taskqtyal, 0) from orderline where orderid = " + num(orders[i])), i < 2 ? 2 : 0);
    }
    EXPECT_EQ(r->Totals().Allocated, 4);
}

TEST_F(AllocationRun, TheServerPathShowsTheServersSummary)
{
    setKey("USE_SERVER_ALLOCATION", "1");
    // No stock is created here, so the quantities shown further down can only come from the
    // procedure.
    const int o = order({5});
    reserve({o});
    testdb::exec("insert into tasks (taskid, tasktypeid, allocatetypeid) values (" + num(task) + ", 1, 0)");
    // PostgreSQL replaces a routine only where the argument types agree and refuses renamed input
    // parameters, so the signature must stay that of the installed routine, spelling included.
    testdb::exec("create or replace procedure alloc_task(p_taskid int, p_rollbackshort boolean, p_rollbackthreashold int) "
                 "language plpgsql as $$ begin "
                 "insert into tasks_summary (taskid, orderid, orderallocated, orderpickready, orderpacked, orderfullhu, "
                 "orderfullqty, orderallocatedvalue) select p_taskid, ol.orderid, 3, 1, 0, 0, 0, 2.6 from orderline ol "
                 "where ol.taskid = p_taskid; "
                 "update tasks set totalordered = 5, totalallocated = 3, totalpickready = 1, totalpacked = 0, "
                 "fullorders = 0, shortorders = 1 where taskid = p_taskid; end $$");
    openScreen();
    ASSERT_TRUE(screen->RunSucceeded());
    const TAllocationOrderRow &row = screen->Run()->Rows()[0];
    EXPECT_EQ(row.Allocated, 3);
    EXPECT_EQ(row.PickReady, 1);
    // Pick-ready units count towards the fill as well: (3 + 1) / 5 = 80 percent. The value of 2.6
    // from the summary comes out as the whole number 3.
    EXPECT_DOUBLE_EQ(row.FillPct, 80.0);
    EXPECT_DOUBLE_EQ(row.AllocatedValue, 3.0);
    // The labels show the totals the procedure wrote to the task row, with the same sum behind the
    // fill: 3 + 1 of 5.
    EXPECT_EQ(screen->lblTotal("lblShortOrders")->text(), QStringLiteral("1"));
    EXPECT_EQ(screen->lblTotal("lblTotalFill")->text(), QStringLiteral("80.00 %"));
    EXPECT_TRUE(screen->btnCommit()->isEnabled());
}

TEST_F(AllocationRun, TheServerPathReportsTheServersError)
{
    setKey("USE_SERVER_ALLOCATION", "1");
    const int o = order({5});
    reserve({o});
    testdb::exec("create or replace procedure alloc_task(p_taskid int, p_rollbackshort boolean, p_rollbackthreashold int) "
                 "language plpgsql as $$ begin "
                 "update tasks set lasterror = 'No stock rules for this client' where taskid = p_taskid; end $$");
    openScreen();
    EXPECT_EQ(messages->last(), QStringLiteral("SYSERR: 2844: No task record!"));
    EXPECT_FALSE(screen->btnCommit()->isEnabled());
    EXPECT_TRUE(screen->btnRollback()->isEnabled());

    // The failed attempt is rolled back before the second start. This time the row exists, so the
    // text the procedure leaves in lasterror reaches the user unchanged, as an error message.
    RollbackQuietly(*query);
    testdb::exec("insert into tasks (taskid, tasktypeid, allocatetypeid) values (" + num(task) + ", 1, 0)");
    openScreen();
    EXPECT_EQ(messages->last(), QStringLiteral("No stock rules for this client"));
    EXPECT_EQ(messages->shown().back().type, TMsgDlgType::mtError);
    EXPECT_FALSE(screen->btnCommit()->isEnabled());
}

} // namespace allocation_run_test

namespace allocation_commit_test {

using allocation_run_test::AllocationRun;
using stockfixture::scalarInt;
using testvalues::num;

TEST(AllocationCommitRules, TheBookingCountdownCheckAndExportLines)
{
    // The first four numbers are the open, allocated, pick-ready and packed quantities of the
    // line, the last three what the task adds. Open falls by the sum of the three, 10 - 12 = -2,
    // and the others grow: 1 + 4 = 5, 2 + 3 = 5, 3 + 5 = 8.
    const TStageBooking booked = BookTask({10, 1, 2, 3}, 4, 3, 5);
    EXPECT_EQ(booked.QtyNW, 0); // over-allocated: floored at 0
    EXPECT_EQ(booked.QtyAL, 5);
    EXPECT_EQ(booked.QtyPR, 5);
    EXPECT_EQ(booked.QtyPD, 8);
    EXPECT_EQ(BookTask({10, 0, 0, 0}, 4, 0, 0).QtyNW, 6);

    // The seconds are not padded: 119 is 1 * 60 + 59, but 5 gives 0:5 and 120 gives 2:0.
    EXPECT_EQ(RollbackCaption(119), QStringLiteral("Rollback (1:59)"));
    EXPECT_EQ(RollbackCaption(5), QStringLiteral("Rollback (0:5)"));
    EXPECT_EQ(RollbackCaption(120), QStringLiteral("Rollback (2:0)"));

    // Every status group stands in its own column.
    EXPECT_TRUE(StagesAgree({{1, 1100, 5, 5, 0, 0, 0, 0}, {1, 1300, 2, 5, 0, 0, 0, 2}, {1, 1320, 9, 5, 0, 0, 0, 2}}));
    // The third value is the units in that status and the ones after it are the booked columns.
    // Status 1100 is held against the first column, so 6 against 5 fails. The 1320 row above
    // passes with 9 units although no column holds 9.
    EXPECT_FALSE(StagesAgree({{1, 1100, 6, 5, 0, 0, 0, 0}}));
    EXPECT_FALSE(StagesAgree({{1, 1100, 6, 0, 6, 0, 0, 0}})); // the units stand in the wrong column
    EXPECT_FALSE(StagesAgree({{1, 1111, 1, 0, 0, 0, 0, 0}}));

    // A field is quoted only when it holds a comma or a quote, and a quote inside it is doubled.
    EXPECT_EQ(CsvField(QStringLiteral("plain")), QStringLiteral("plain"));
    EXPECT_EQ(CsvField(QStringLiteral("Acme, Rosebank")), QStringLiteral("\"Acme, Rosebank\""));
    EXPECT_EQ(CsvField(QStringLiteral("5\" tent")), QStringLiteral("\"5\"\" tent\""));
    EXPECT_EQ(ExportHeader(false, QStringLiteral("Customer")).split(u',').size(), 12);
    // The detailed form adds eight columns to the twelve of the plain one. The second argument
    // becomes the title of the first added column.
    EXPECT_EQ(ExportHeader(true, QStringLiteral("Store")),
              QStringLiteral("Order,Priority,Created,DueDate,Destination,Ordered,Allocated,PickReady,Packed,FullHU,"
                             "FullQty,Fill%,Store,ItemAtt1,ItemAtt2,Style,Style description,Colour,Size,SKU"));
    TExportDetail d;
    // The five order columns stay blank in a detail line, and QtyNW fills the Ordered column. The
    // last digits of the fill show that the division comes first: 1 / 3 * 100 ends in 29, whereas
    // 100 / 3 would end in 36.
    d.QtyNW = 3;
    d.TaskAL = 1;
    d.Customer = QStringLiteral("Retail");
    d.StyleDesc = QStringLiteral("Tent, two person");
    EXPECT_EQ(ExportDetailLine(d),
              QStringLiteral(",,,,,3,1,0,0,0,0,33.333333333333329,Retail,,,,\"Tent, two person\",,,"));
}

TEST_F(AllocationRun, CommitBooksTheTaskAndClosesIt)
{
    const int o = order({10});
    reserve({o});
    const int ol = scalarInt("select orderlineid from orderline where orderid = " + num(o));
    testdb::exec("insert into tasks (taskid, tasktypeid, allocatetypeid) values (" + num(task) + ", 1, 0);"
                 "insert into tasks_summary (taskid, orderid) values (" + num(task) + ", " + num(o) + ");"
                 "insert into tasks_summaryline (taskid, orderlineid) values (" + num(task) + ", " + num(ol) + ")");
    // The quantities are written inside an open transaction, as a run would leave them, because
    // Commit has to end that transaction itself.
    StartQueryTransaction(*query, false);
    RunSQL(*query, QStringLiteral("update orderline set taskqtyal = 4, taskqtypr = 3, taskqtypd = 5 where orderlineid = %1")
                       .arg(ol));
    TCAllocationCommit commit(*core, *query, AllocateType, task);
    EXPECT_EQ(commit.Commit(), TCommitOutcome::Committed);
    EXPECT_FALSE(dm->dbMain().InTransaction());
    // Close comes after Commit, when the transaction is already over. It marks the task records as
    // completed and lets go of the order lines.
    commit.Close();
    // The task has 4 + 3 + 5 = 12 units for an order of 10, so the open quantity stops at 0. The
    // -1 stands for a taskqtyal set to null, while taskqtypd keeps its 5.
    EXPECT_EQ(testdb::scalar("select qtynw || '/' || qtyal || '/' || qtypr || '/' || qtypd || '/' || "
                             "coalesce(taskqtyal, -1) || '/' || taskqtypd from orderline where orderlineid = " + num(ol)),
              "0/4/3/5/-1/5");
    for (const char *table : {"tasks", "tasks_summary", "tasks_summaryline"})
        EXPECT_EQ(scalarInt(std::string("select count(*) from ") + table + " where statusid = 8025 and completedate "
                            "is not null and taskid = " + num(task)), 1) << table;
    // The line is free for another task, and lasttaskid remembers this one. Each nullable column
    // is wrapped in coalesce because a single null would turn the whole concatenated text into
    // null.
    EXPECT_EQ(testdb::scalar("select coalesce(taskid, 0) || '/' || lasttaskid || '/' || coalesce(alloctimeout::text, 'none') "
                             "from orderline where orderlineid = " + num(ol)),
              "0/" + num(task) + "/none");
    testdb::exec("delete from tasks_summaryline where taskid = " + num(task));
}

TEST_F(AllocationRun, TheCloseBoxRollsBackAndReleases)
{
    const int o = order({4});
    const int four = stock(4);
    reserve({o});
    testdb::exec("insert into tasks (taskid, tasktypeid, allocatetypeid) values (" + num(task) + ", 1, 0)");
    openScreen();
    ASSERT_TRUE(screen->RunSucceeded());
    EXPECT_EQ(inRun("select statusid from huline where hulineid = " + num(four)), 1100);
    // Closing after a successful run without a commit counts as a rollback: the stock goes from
    // 1100 back to 1070, the order to 1400, and the task gets 8030 where a commit gives 8025.
    screen->close();
    EXPECT_FALSE(dm->dbMain().InTransaction());
    EXPECT_EQ(scalarInt("select statusid from tasks where taskid = " + num(task)), 8030);
    EXPECT_EQ(scalarInt("select statusid from huline where hulineid = " + num(four)), 1070);
    EXPECT_EQ(scalarInt("select statusid from orderheader where orderid = " + num(o)), 1400);
    EXPECT_EQ(testdb::scalar("select coalesce(taskid, 0) || '/' || lasttaskid from orderline where orderid = " + num(o)),
              "0/" + num(task));

    // A screen closed before its run started only releases the lines.
    const int again = order({4});
    reserve({again});
    testdb::exec("insert into tasks (taskid, tasktypeid, allocatetypeid) values (" + num(task) + ", 1, 0)");
    // Built by hand because openScreen would start the run.
    screen = std::make_unique<TfrmAllocateOrders>();
    screen->TaskID = task;
    screen->close();
    // With no run there is nothing to undo, so the task keeps its null status and gets neither
    // 8025 nor 8030.
    EXPECT_EQ(testdb::scalar("select coalesce(statusid::text, 'null') from tasks where taskid = " + num(task)), "null");
    EXPECT_EQ(testdb::scalar("select coalesce(taskid, 0) || '/' || lasttaskid from orderline where orderid = "
                             + num(again)),
              "0/" + num(task));
}

TEST_F(AllocationRun, AnInconsistentCommitRollsBack)
{
    // This setting turns on the comparison of stock and booking at commit.
    setKey("ALLOCATE_SANITY", "1");
    const struct
    {
        // A piece of the SET clause, put into the update below. The first case books 5 of the 6
        // allocated units; the second books all 6, but as pick-ready instead of allocated, which a
        // comparison of sums alone would not notice.
        const char *booked;
    } cases[] = {{"taskqtyal = 5"}, {"taskqtyal = 0, taskqtypr = 6"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.booked);
        const int o = order({6});
        const int six = stock(6);
        reserve({o});
        testdb::exec("insert into tasks (taskid, tasktypeid, allocatetypeid) values (" + num(task) + ", 1, 0)");
        openScreen();
        ASSERT_TRUE(screen->RunSucceeded());
        // The stock says 6 allocated; the line is made to book otherwise.
        RunSQL(*query2, QStringLiteral("update orderline set %1 where orderid = %2").arg(QLatin1String(c.booked)).arg(o));
        // Emptied so that the last message can only come from the commit.
        messages->clear();
        screen->btnCommitClick();
        EXPECT_EQ(messages->last(), TCAllocationCommit::InconsistentText);
        EXPECT_EQ(screen->ModalResult(), mrCancel);
        EXPECT_FALSE(dm->dbMain().InTransaction());
        EXPECT_EQ(scalarInt("select statusid from tasks where taskid = " + num(task)), 8030);
        EXPECT_EQ(scalarInt("select statusid from huline where hulineid = " + num(six)), 1070);
        // The open quantity is still 6, so nothing was booked before the check failed.
        EXPECT_EQ(scalarInt("select qtynw from orderline where orderid = " + num(o)), 6);
        testdb::exec("delete from tasks where taskid = " + num(task));
    }
}

TEST_F(AllocationRun, TheWindowDoesNotCloseWhileTheRunGoes)
{
    const int o = order({2});
    stock(2);
    reserve({o});
    // The screen is opened step by step because the request to close has to be queued before the
    // run begins.
    screen = std::make_unique<TfrmAllocateOrders>();
    screen->TaskID = task;
    screen->show();
    // Asked while the run lets the window process its messages.
    QTimer::singleShot(0, screen.get(), [this] { screen->close(); });
    // Calling the timer's handler directly runs the whole allocation before it returns.
    screen->timStartupTimer();
    EXPECT_TRUE(screen->RunSucceeded());
    // The request was ignored rather than postponed: the window is still there, and the
    // transaction is open with the order at 1410, waiting for a decision.
    EXPECT_TRUE(screen->isVisible());
    EXPECT_TRUE(dm->dbMain().InTransaction());
    EXPECT_EQ(status(o), 1410);
}

TEST_F(AllocationRun, TheCountdownEndsInARollback)
{
    const int o = order({2});
    stock(2);
    reserve({o});
    testdb::exec("insert into tasks (taskid, tasktypeid, allocatetypeid) values (" + num(task) + ", 1, 0)");
    openScreen();
    ASSERT_TRUE(screen->timRollback()->isActive());
    // The handler is called in place of waiting for the timer. The countdown starts at 120
    // seconds, so the first tick shows 1:59.
    screen->timRollbackTimer();
    EXPECT_EQ(screen->btnRollback()->text(), QStringLiteral("Rollback (1:59)"));
    while (screen->SecondsLeft() > 5)
        screen->timRollbackTimer();
    EXPECT_EQ(screen->btnRollback()->text(), QStringLiteral("Rollback (0:5)"));
    // The tick that reaches zero does what the close box does: it rolls back, marks the task 8030
    // and closes the window.
    while (screen->SecondsLeft() > 0)
        screen->timRollbackTimer();
    EXPECT_FALSE(screen->isVisible());
    EXPECT_EQ(scalarInt("select statusid from tasks where taskid = " + num(task)), 8030);
    EXPECT_EQ(scalarInt("select statusid from orderheader where orderid = " + num(o)), 1400);
}

TEST_F(AllocationRun, TheOrderRowsKeepToOneLineAndShowTheirDatesWhole)
{
    const int o = order({3});
    stock(5);
    // Fixed dates with two-digit days and months, so the text to fit is a long one and does not
    // depend on the day of the test.
    testdb::exec("update orderheader set createdate = '2026-12-19 14:05:00', duedate = '2026-12-21 09:30:00' "
                 "where orderid = " + num(o));
    reserve({o});
    openScreen();
    ASSERT_TRUE(screen->RunSucceeded());
    // Lets pending layout work finish before the grid is measured.
    QApplication::processEvents();
    QTableWidget *grid = screen->grdOrders();
    const int row = screen->RowOfOrder(o);
    ASSERT_GE(row, 0);
    for (int c : {int(TfrmAllocateOrders::colCreated), int(TfrmAllocateOrders::colDueDate)}) {
        // As the cell shows it.
        const QString text = QLocale().toString(grid->item(row, c)->data(Qt::DisplayRole).toDateTime(), QLocale::ShortFormat);
        ASSERT_FALSE(text.isEmpty());
        // The column needs room for the text as drawn in the grid's own font, plus 6 pixels of
        // margin.
        EXPECT_GE(grid->columnWidth(c), grid->fontMetrics().horizontalAdvance(text) + 6) << text.toStdString();
    }
    EXPECT_FALSE(grid->wordWrap());
    EXPECT_LE(grid->rowHeight(row), grid->verticalHeader()->defaultSectionSize());
}

TEST_F(AllocationRun, TheReviewGridsAndTheExport)
{
    // At a threshold of 50 the first order, with 4 of 10 units or 40 percent, is rolled back, and
    // so is the second with 0 percent. The third finds its 2 units because the 4 have been
    // returned to the stock of 6.
    AllocateType.RollbackShortOrders = true;
    AllocateType.RollbackThreshold = 50;
    const int partial = order({4, 6}); // the second line finds nothing: rolled back with its first line filled
    const int none = order({3});       // nothing, under the threshold as well
    const int full = order({2});
    testdb::exec("update orderheader set destname1 = 'Acme, Rosebank' where orderid = " + num(full));
    stock(6);
    reserve({partial, none, full});
    // The lines change their product after they were reserved, to items without stock. The
    // quantity of 6 singles out the second line, so the first still finds its 4 units.
    testdb::exec("update orderline set productid = (select productid from items where itemid = " + num(item("ARZ"))
                 + ") where qtyordered = 6 and orderid = " + num(partial));
    testdb::exec("update orderline set productid = (select productid from items where itemid = " + num(item("ARY"))
                 + ") where orderid = " + num(none));
    openScreen();
    ASSERT_TRUE(screen->RunSucceeded());
    TCAllocationRun *r = screen->Run();
    EXPECT_EQ(r->Rows()[0].Vis, 0);
    // A rolled back row keeps the fill it had reached, so the user can see how far the order got.
    EXPECT_GT(r->Rows()[0].FillPct, 0.0);
    EXPECT_EQ(r->Rows()[1].Vis, 0);

    // The detail of the full order, then its stock.
    screen->grdOrdersSelectCell(screen->RowOfOrder(full));
    ASSERT_EQ(screen->grdOrderDetail()->rowCount(), 1);
    EXPECT_EQ(screen->grdOrderDetail()->item(0, TfrmAllocateOrders::dcAllocated)->text(), QStringLiteral("2"));
    EXPECT_EQ(screen->grdOrderDetail()->item(0, TfrmAllocateOrders::dcFill)->text(), QStringLiteral("100.0 %"));
    // Selecting a detail line loads the stock of its item, not just the part taken for this order:
    // 2 allocated and 4 free make 6. Column 3 holds the quantity.
    screen->grdOrderDetailSelectCell(0);
    int total = 0;
    for (int i = 0; i < screen->grdInventory()->rowCount(); ++i)
        total += screen->grdInventory()->item(i, 3)->text().toInt();
    EXPECT_EQ(total, 6);

    screen->chkShowInventory()->setChecked(false);
    // isVisibleTo asks whether the group would show within the screen, whatever the state of the
    // window itself.
    EXPECT_FALSE(screen->grpInventory()->isVisibleTo(screen.get()));

    // Hiding works on the grid rows and leaves the run's rows alone, so clearing the box brings
    // them back. It also empties the detail grid.
    screen->chkHideRolledBackOrders()->setChecked(true);
    EXPECT_TRUE(screen->grdOrders()->isRowHidden(screen->RowOfOrder(partial)));
    EXPECT_TRUE(screen->grdOrders()->isRowHidden(screen->RowOfOrder(none)));
    EXPECT_FALSE(screen->grdOrders()->isRowHidden(screen->RowOfOrder(full)));
    EXPECT_EQ(screen->grdOrderDetail()->rowCount(), 0);
    screen->chkHideRolledBackOrders()->setChecked(false);
    EXPECT_FALSE(screen->grdOrders()->isRowHidden(screen->RowOfOrder(partial)));

    const QStringList plain = screen->ExportLines(false);
    ASSERT_EQ(plain.size(), 4);
    EXPECT_EQ(plain[0].split(u',').size(), 12);
    // The header takes the first place, and the orders follow in the order of the grid rows.
    const QString fullLine = plain[1 + screen->RowOfOrder(full)];
    EXPECT_TRUE(fullLine.contains(QStringLiteral(",\"Acme, Rosebank\",")));
    EXPECT_EQ(fullLine.split(u',').size(), 13); // the quoted comma
    const QStringList detailed = screen->ExportLines(true);
    // One header, three orders and their 2 + 1 + 1 lines. Each order is followed by its own lines,
    // so entries 2 and 3 are the two lines of the first order. Rolled back orders are exported
    // too.
    ASSERT_EQ(detailed.size(), 1 + 3 + 4);
    EXPECT_TRUE(detailed[2].startsWith(QStringLiteral(",,,,,4,")));
    EXPECT_TRUE(detailed[3].startsWith(QStringLiteral(",,,,,6,")));
}

} // namespace allocation_commit_test
