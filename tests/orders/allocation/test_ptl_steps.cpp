/*
 * Runs the PTL steps against the database and reads back what they wrote: sequence numbers on
 * stock lines, marks on orders and routes of units. A test stores orders and stock allocated by
 * one task, sets switches in the allocate type and calls a step, which is given the task and the
 * type. The steps write in an open transaction, so their results are read through a second query
 * inside it before teardown rolls it back. The last fixture replaces the steps by counters and
 * checks when an allocation run calls them.
 */
#include "stockfixture.h"

#include "orders/allocation/uAllocateType.h"
#include "orders/allocation/uAllocationRun.h"
#include "orders/allocation/uPtlSteps.h"
#include "orders/records/uOrderStock.h"

namespace ptl_steps_test {

using stockfixture::scalarInt;

// Allocated stock of a task on orders of one customer, inspected inside the open
// transaction the steps run in; the transaction is rolled back at the end.
class PtlSteps : public stockfixture::StockFixture
{
protected:
    void SetUp() override
    {
        StockFixture::SetUp();
        b = building();
        source = area(b);
        itemA = item("PTA");
        itemB = item("PTB");
        // Drawn before the transaction starts, so the rollback does not cover it and TearDown
        // deletes the task by this id.
        task = TCOrderStock(*core, *query).NewTaskID();
        type = TAllocateType{};
        type.AllocateTypeDesc = QStringLiteral("PTL test");
        type.PTLAutoSequence = true;
        StartQueryTransaction(*query, false);
    }

    void TearDown() override
    {
        // Has to come first: it ends the transaction and with it the row locks of the steps, and
        // the deletes below touch the same rows.
        RollbackQuietly(*query);
        testdb::exec("delete from tasks where taskid = " + num(task));
        if (typeId)
            testdb::exec("delete from allocatetypes_deptrules where allocatetypeid = " + num(typeId)
                         + "; delete from allocatetypes where allocatetypeid = " + num(typeId));
        StockFixture::TearDown();
        // The number is taken off the products before the department goes, so no product is left
        // naming a deleted one.
        for (const std::string &d : m_departments)
            testdb::exec("update productmaster set departmentno = null where departmentno = '" + d
                         + "'; delete from departments where departmentno = '" + d + "'");
        if (dimension)
            testdb::exec("delete from dimensions where dimensionid = " + num(dimension));
    }

    int product(int itemId) { return scalarInt("select productid from items where itemid = " + num(itemId)); }

    void department(int itemId, const std::string &no, const std::string &desc)
    {
        testdb::exec("insert into departments (departmentno, departmentdesc) values ('" + no + "', '" + desc
                     + "') on conflict do nothing");
        // Noted for TearDown, because the insert above is not part of the transaction that is
        // rolled back.
        m_departments.push_back(no);
        testdb::exec("update productmaster set departmentno = '" + no + "' where productid = " + num(product(itemId)));
    }

    int newOrder()
    {
        const int o = scalarInt("insert into orderheader (orderid, orderno, statusid) values (nextval('gen_orderid'), "
                                "'PT' || currval('gen_orderid'), 1410) returning orderid");
        m_orders.push_back(o);
        return o;
    }

    // A line of the order for the item, with units of a new HU allocated to it by the task.
    int allocated(int orderId, int itemId, int units, int huId = 0)
    {
        const int customer = scalarInt("select customerid from items where itemid = " + num(itemId));
        const int ol = scalarInt("insert into orderline (orderlineid, orderid, customerid, productid, qtyordered, "
                                 "qtynw) values (nextval('gen_orderlineid'), " + num(orderId) + ", " + num(customer)
                                 + ", " + num(product(itemId)) + ", " + num(units) + ", 0) returning orderlineid");
        // With huId the line joins an existing HU, which lets unit() put allocated and available
        // units side by side; 0 makes a new HU in a new bin.
        const int l = line(huId ? huId : hu(bin(source)), itemId, units, 1100, ol);
        // The steps are told only the task, so a line without it would not count as theirs.
        testdb::exec("update huline set taskid = " + num(task) + " where hulineid = " + num(l));
        // The id of the stock line, not of the order line; a test that needs the order line looks
        // it up from this.
        return l;
    }

    int inRun(const std::string &sql) { return SelectInt(*query2, QString::fromStdString(sql)); }
    // 0 stands for a line that has no number yet; the tests expect a drawn number to be above 0.
    int sequenceOf(int huLineId)
    {
        return inRun("select coalesce(ptlsequenceno, 0) from huline where hulineid = " + num(huLineId));
    }

    // A new object for each call, so a second call in one test starts without state held by the
    // first.
    TCPtlSteps steps() { return TCPtlSteps(*core, *query); }

    int b = 0, source = 0, itemA = 0, itemB = 0, task = 0, typeId = 0, dimension = 0;
    TAllocateType type;
    std::vector<std::string> m_departments;
};

// Five orders at two per number give the pattern 1, 1, 2, 2, 3. The values are compared with each
// other and not with constants, because the number the database starts from is not known here.
TEST_F(PtlSteps, BlocksOfTwoOrdersShareANumberAndEveryOrderIsMarked)
{
    type.PTLSequenceByOrder = true;
    type.PTLOrdersPerSequence = 2;
    std::vector<int> orders, lines;
    for (int i = 0; i < 5; ++i) {
        orders.push_back(newOrder());
        lines.push_back(allocated(orders.back(), itemA, 2));
    }
    QStringList texts;
    TAllocationRunEvents events;
    events.Step = [&](const QString &t) { texts << t; };
    steps().AssignPtlSequences(task, type, events);
    const int s1 = sequenceOf(lines[0]);
    EXPECT_GT(s1, 0);
    EXPECT_EQ(sequenceOf(lines[1]), s1);
    const int s2 = sequenceOf(lines[2]);
    EXPECT_GT(s2, s1);
    EXPECT_EQ(sequenceOf(lines[3]), s2);
    EXPECT_GT(sequenceOf(lines[4]), s2);
    // The mark is checked for all five orders, including the last one, which has its number to
    // itself.
    EXPECT_EQ(inRun("select count(*) from orderheader where ptlintegrated = 1 and orderid in ("
                    + stockfixture::join(orders) + ")"),
              5);
    EXPECT_EQ(texts, QStringList({QStringLiteral("Fetching allocated stock for PTL sequence generation..."),
                                  QStringLiteral("Assigning PTL sequences..."),
                                  QStringLiteral("PTL sequencing done")}));
}

// Both ways of numbering are switched on. By blocks of five the two orders would share one number,
// so the three different numbers show that order and department win.
TEST_F(PtlSteps, AnOrderWithTwoDepartmentsGetsTwoNumbers)
{
    type.PTLOrderByOrderProdDept = true;
    type.PTLSequenceByOrder = true;
    type.PTLOrdersPerSequence = 5;
    department(itemA, "PTD1", "Bags");
    department(itemB, "PTD2", "Shoes");
    const int o = newOrder();
    // The Bags lines are stored with the Shoes line between them, so equal numbers for a and a2
    // show that lines need not be stored next to each other to share one.
    const int a = allocated(o, itemA, 1), b2 = allocated(o, itemB, 1), a2 = allocated(o, itemA, 3);
    const int next = newOrder();
    const int c = allocated(next, itemA, 1);
    steps().AssignPtlSequences(task, type, {});
    EXPECT_EQ(sequenceOf(a), sequenceOf(a2));
    EXPECT_NE(sequenceOf(a), sequenceOf(b2));
    EXPECT_NE(sequenceOf(c), sequenceOf(a));
    EXPECT_NE(sequenceOf(c), sequenceOf(b2));
}

// Capacity 10 and cube 3 put three units in a hole, so the line of 7 becomes 3, 3 and 1. The two
// full holes are new rows, and the original row is reduced to the last unit.
TEST_F(PtlSteps, PigeonHolesSplitStockLinesIntoNewRows)
{
    dimension = scalarInt("insert into dimensions (dimensionid, dimensioncode, dimlength, dimwidth, dimheight, dimcube) "
                          "values (nextval('gen_dimensionid'), 'PTLH', 1, 1, 10, 10) returning dimensionid");
    type.PTLPigeonholeDim = dimension;
    testdb::exec("update productmaster set productcube = 3 where productid = " + num(product(itemA)));
    const int o = newOrder();
    const int first = allocated(o, itemA, 7);
    const int second = allocated(o, itemA, 2);
    const int ol = inRun("select orderlineid from huline where hulineid = " + num(first));
    const int huId = inRun("select huid from huline where hulineid = " + num(first));
    steps().AssignPtlSequences(task, type, {});

    // Sorted by id, the original row comes first and the added ones follow in the order they were
    // created. The second stock line has another order line and HU, so it is not in this result.
    RunSQL(*query2, QStringLiteral("select unitqty, ptlsequenceno, coalesce(ptlintalloc, 0), taskid, createuid "
                                   "from huline where orderlineid = %1 and huid = %2 order by hulineid")
                        .arg(ol)
                        .arg(huId));
    struct Row
    {
        int units, sequence, ptl, task, uid;
    };
    std::vector<Row> rows;
    for (; !query2->Eof(); query2->Next())
        rows.push_back({query2->Fields(0).AsInteger(), query2->Fields(1).AsInteger(), query2->Fields(2).AsInteger(),
                        query2->Fields(3).AsInteger(), query2->Fields(4).AsInteger()});
    // sequenceOf below reads through the same query object.
    query2->Close();
    // Stops the test on another count, since the checks below index three rows.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].units, 1); // the line itself keeps one unit with the third number
    EXPECT_EQ(rows[1].units, 3);
    EXPECT_EQ(rows[2].units, 3);
    EXPECT_LT(rows[1].sequence, rows[2].sequence);
    EXPECT_LT(rows[2].sequence, rows[0].sequence);
    // Starts at 1 because row 0 was made by the fixture; the added rows have to carry the task and
    // the user of the step.
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(rows[i].ptl, 1);
        EXPECT_EQ(rows[i].task, task);
        EXPECT_EQ(rows[i].uid, kUser);
    }
    // 7 of the pigeon hole are left for the next line of the order: its 2 units (6) fit.
    EXPECT_EQ(sequenceOf(second), rows[0].sequence);
    EXPECT_EQ(inRun("select ptlintegrated from orderheader where orderid = " + num(o)), 1);
}

TEST_F(PtlSteps, AUnitLargerThanThePigeonHoleStopsAndCapacityZeroChangesNothing)
{
    // The sides multiply to 1 but dimcube is 0. The first call changes nothing, so the capacity
    // comes from dimcube: a capacity of 1 would be too small for a unit of 3 and would throw.
    dimension = scalarInt("insert into dimensions (dimensionid, dimensioncode, dimlength, dimwidth, dimheight, dimcube) "
                          "values (nextval('gen_dimensionid'), 'PTLS', 1, 1, 1, 0) returning dimensionid");
    type.PTLPigeonholeDim = dimension;
    testdb::exec("update productmaster set productcube = 3, skuno = 'PTLBIG' where productid = " + num(product(itemA)));
    const int o = newOrder();
    const int l = allocated(o, itemA, 2);
    steps().AssignPtlSequences(task, type, {});
    EXPECT_EQ(sequenceOf(l), 0);
    EXPECT_EQ(inRun("select count(*) from huline where taskid = " + num(task)), 1);

    // With 2 the hole exists but cannot take a unit of 3, which ends the step with an error naming
    // the SKU.
    testdb::exec("update dimensions set dimcube = 2 where dimensionid = " + num(dimension));
    try {
        steps().AssignPtlSequences(task, type, {});
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("The Pigeon hole cube is smaller than a single unit of PTLBIG. We "
                                              "cannot perform sequencing based on dimensions. Please review."));
    }
}

// Adds stored rules to the PTL fixture: t1 and t2 are the areas rules send units to, t3 is the
// area used as catch-all.
class DepartmentRules : public PtlSteps
{
protected:
    void SetUp() override
    {
        PtlSteps::SetUp();
        typeId = scalarInt("insert into allocatetypes (allocatetypedesc) values ('PTL rules') returning allocatetypeid");
        // The rules are stored under this id, so the step needs it to find them. A non-zero typeId
        // also makes the inherited TearDown delete the rules and the type.
        type.AllocateTypeID = typeId;
        type.PTLPostRoute = true;
        department(itemA, "PTR1", "Rule one");
        department(itemB, "PTR2", "Rule two");
        t1 = area(b);
        t2 = area(b);
        t3 = area(b);
        bin(t3, 5); // a bin of the catch-all area that holds nothing
        // The bin expected for units the catch-all takes; the one created before it must not be
        // chosen.
        openBin = bin(t3, 1);
    }

    void rule(int no, const std::string &department, int from, int to, int areaId)
    {
        // Bounds of 0 and 0 accept any quantity. With toopenbin at 0 a matching rule routes to the
        // area alone, so the tests expect bin 0.
        testdb::exec("insert into allocatetypes_deptrules (allocatetypeid, departmentno, areaid, ruleno, fromqty, "
                     "toqty, toopenbin) values (" + num(typeId) + ", '" + department + "', " + num(areaId) + ", "
                     + num(no) + ", " + num(from) + ", " + num(to) + ", 0)");
    }

    // A unit with a line the task allocated and the units still available in it.
    int unit(int itemId, int available)
    {
        const int h = hu(bin(source));
        allocated(newOrder(), itemId, 1, h);
        if (available > 0)
            line(h, itemId, available);
        return h;
    }

    // The area and bin of the unit's last route of the rules' type; 0, 0 for none.
    std::pair<int, int> routeOf(int huId)
    {
        RunSQL(*query2, QStringLiteral("select areaid, coalesce(binid, 0) from huroute where huid = %1 and "
                                       "routetypeid = 200 order by routeid desc limit 1")
                            .arg(huId));
        // A route to an area without a bin reads as (area, 0), so (0, 0) remains free to mean that
        // there is no route.
        std::pair<int, int> r{0, 0};
        if (!query2->Eof())
            r = {query2->Fields(0).AsInteger(), query2->Fields(1).AsInteger()};
        query2->Close();
        return r;
    }

    int t1 = 0, t2 = 0, t3 = 0, openBin = 0;
};

// Rule 2 takes 5 to 10, both included. The 12 units of its department fall outside and rule 1 is
// for another department, so they go to the catch-all.
TEST_F(DepartmentRules, TheFirstMatchingRuleRoutesAndTheCatchAllTakesTheRest)
{
    rule(1, "PTR1", 0, 0, t1);
    rule(2, "PTR2", 5, 10, t2);
    type.PostPTLTargetAreaIDList = QString::number(t3);
    type.PTLPostRouteValidate = true;
    const int any = unit(itemA, 40);   // any quantity of its department
    const int inside = unit(itemB, 5); // 5 to 10
    const int above = unit(itemB, 12); // above the bounds: the catch-all's open bin
    // The unit still holds its one allocated unit, and rule 1 has no bounds; that it gets no route
    // shows that only available units count.
    const int empty = unit(itemA, 0);  // nothing left to route
    steps().ApplyDepartmentRules(task, type, {});
    EXPECT_EQ(routeOf(any), std::make_pair(t1, 0));
    EXPECT_EQ(routeOf(inside), std::make_pair(t2, 0));
    EXPECT_EQ(routeOf(above), std::make_pair(t3, openBin));
    EXPECT_EQ(routeOf(empty), std::make_pair(0, 0));
}

// One unit is above the bounds of its department's rule, the other belongs to a department that
// has no rule.
TEST_F(DepartmentRules, WithoutACatchAllAUnitNoRuleTakesStaysUnrouted)
{
    rule(1, "PTR2", 5, 10, t2);
    const int above = unit(itemB, 12);
    const int other = unit(itemA, 3);
    steps().ApplyDepartmentRules(task, type, {});
    EXPECT_EQ(routeOf(above), std::make_pair(0, 0));
    EXPECT_EQ(routeOf(other), std::make_pair(0, 0));
    // routeOf looks at one route type only; this count shows that no route of another type was
    // written either.
    EXPECT_EQ(inRun("select count(*) from huroute where huid in (" + num(above) + ", " + num(other) + ")"), 0);
}

TEST_F(DepartmentRules, ACatchAllListThatIsNotAreaIdsFailsNamingTheType)
{
    // The first entry is a number and the second is not. The step has to fail on the whole list
    // and not go on with area 12 alone.
    type.PostPTLTargetAreaIDList = QStringLiteral("12,TGT");
    unit(itemA, 3);
    try {
        steps().ApplyDepartmentRules(task, type, {});
        FAIL();
    } catch (const Exception &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("\"PTL test\""))) << e.message().toStdString();
    }
}

// The run calls the steps only after it allocated or made pick ready some units.
class PtlAfterRun : public stockfixture::StockFixture
{
protected:
    void SetUp() override
    {
        StockFixture::SetUp();
        setKey("PREVENT_ALLOC_MODE", "1480");
        setKey("ALLOC_USE_ENHANCED", "0");
        setKey("USE_SERVER_ALLOCATION", "0");
        // The steps are shared beyond this fixture, so they are copied here and put back in
        // TearDown.
        saved = AllocationSteps();
        // Both replacements add to the same counter, so calls holds the sum over the two steps.
        AllocationSteps().AssignPTLSequences = [this](TCore &, TPgQuery &, int, const TAllocateType &,
                                                      const TAllocationRunEvents &) { ++calls; };
        AllocationSteps().ApplyDepartmentRules = [this](TCore &, TPgQuery &, int, const TAllocateType &,
                                                        const TAllocationRunEvents &) { ++calls; };
        const int b = building();
        source = area(b);
        itemA = item("PTRUN");
        type.AllocateTypeDesc = QStringLiteral("PTL run");
        type.SourceAreaIDList = QString::number(source);
        type.SourceHUTypeIDList = QStringLiteral("1");
        type.StockOrderBy = QStringLiteral("hl.HULINEID");
        type.NoTargetRoute = true;
        // Both steps are switched on in the type, so a count of 0 can only come from what the run
        // gave out.
        type.PTLAutoSequence = true;
        type.PTLPostRoute = true;
    }

    void TearDown() override
    {
        RollbackQuietly(*query);
        // The replacements hold a pointer to this fixture; left in place, a later run would call
        // into a destroyed object.
        AllocationSteps() = saved;
        testdb::exec("delete from tasks where taskid = " + num(task));
        StockFixture::TearDown();
    }

    int runWith(int stockUnits, int ordered)
    {
        line(hu(bin(source)), itemA, stockUnits);
        const int customer = scalarInt("select customerid from items where itemid = " + num(itemA));
        const int product = scalarInt("select productid from items where itemid = " + num(itemA));
        const int o = scalarInt("insert into orderheader (orderid, orderno, statusid) values (nextval('gen_orderid'), "
                                "'PR' || currval('gen_orderid'), 1400) returning orderid");
        m_orders.push_back(o);
        testdb::exec("insert into orderline (orderlineid, orderid, customerid, productid, qtyordered, qtynw) values "
                     "(nextval('gen_orderlineid'), " + num(o) + ", " + num(customer) + ", " + num(product) + ", "
                     + num(ordered) + ", " + num(ordered) + ")");
        TCOrderStock reservation(*core, *query);
        task = reservation.NewTaskID();
        // The lines have to be reserved for the task before the run, created with the same task,
        // reads its orders.
        reservation.ReserveOrderLines(task, {o});
        TCAllocationRun run(*core, *query, type, task);
        // An empty text means that the run does not refuse to start.
        EXPECT_EQ(run.StartupRefusal(), QString());
        run.ReadOrders();
        run.Run();
        // Nothing is committed here; the caller gets the packed units and TearDown rolls the rest
        // back.
        return run.Totals().Packed;
    }

    TAllocationSteps saved;
    TAllocateType type;
    int source = 0, itemA = 0, task = 0, calls = 0;
};

// The HU holds exactly the 4 units ordered and is packed whole, so no units are left as allocated
// or pick ready for the steps to work on.
TEST_F(PtlAfterRun, OnlyPackedWholeUnitsRunNeitherStep)
{
    type.PackFullHUs = true;
    EXPECT_EQ(runWith(4, 4), 4);
    EXPECT_EQ(calls, 0);
}

// Only 4 of the 10 units are ordered, so the HU is not packed whole: packed stays 0, the units are
// allocated and both steps are called.
TEST_F(PtlAfterRun, AllocatedUnitsRunBothSteps)
{
    EXPECT_EQ(runWith(10, 4), 0);
    EXPECT_EQ(calls, 2);
}

} // namespace ptl_steps_test
