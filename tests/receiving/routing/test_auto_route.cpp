// The auto-routing engine over a delivery's HUs, inside the caller's transaction.
#include "autoroute_fixture.h"

#include "platform/exception.h"
#include "receiving/routing/uAutoRoute.h"

#include <QStringList>

using autoroutefixture::AutoRouteFixture;
using autoroutefixture::num;

namespace {

// Adds a small building and the helpers that run the engine and read its results. A test builds
// its rows first, calls run(), then checks. row(), logCount() and logHas() read the engine of the
// latest run, so they may not be called before the first one.
class AutoRouteEngine : public AutoRouteFixture
{
protected:
    void SetUp() override
    {
        AutoRouteFixture::SetUp();
        bld = building();
        // pickArea has no putaway flag, so stock standing there counts as kept outside putaway;
        // bulkArea has it, so its empty bins are open to the BULK and PUTAWAY rules.
        pickArea = area(bld);
        bulkArea = area(bld, "putawayarea = 1");
        // The dock lies in a third area without flags, which keeps waiting units out of both the
        // pick and the putaway area.
        dock = bin(area(bld), 1);
        // Bins elsewhere in the database may be empty putaway bins as well; a bin of
        // this building with the highest priority is the one a descending walk finds.
    }

    // Runs the engine over the delivery and keeps it for the checks.
    TCAutoRoute &run(int deliveryId, bool autoAllocate = false)
    {
        // A new engine for each run starts with its own counters and log, so exact counts in a
        // test's second half are not mixed with the first. The returned reference ends with the
        // next run().
        engine = std::make_unique<TCAutoRoute>(*core, *query);
        EXPECT_TRUE(engine->Load(deliveryId));
        engine->Run(autoAllocate);
        return *engine;
    }

    // Finds the unit's grid row by id. A missing unit is recorded as a failure and answered with
    // an empty row, so the remaining checks still run. Do not hold the reference past the next
    // run().
    const TAutoRouteHU &row(int huId)
    {
        for (const TAutoRouteHU &h : engine->HUs())
            if (h.HUID == huId)
                return h;
        static TAutoRouteHU none;
        ADD_FAILURE() << "no grid row for HU " << huId;
        return none;
    }

    // A type of one BULK rule: bins by ascending priority, above the pick unit's.
    int bulkAbovePickType()
    {
        // With a pick unit at priority 10, a bin at 5 is out, and of two empty bins at 20 and 25
        // the one at 20 is taken first.
        const int type = routeType();
        const int r = rule(type, {.type = "BULK"});
        param(r, "RULE_Bulk_StockStrategy", "0");
        param(r, "RULE_Bulk_PriorityBasedOnPick", "1");
        return type;
    }

    // A unit of the delivery at the dock holding one line.
    int unitOf(int deliveryId, int itemId, int qty)
    {
        const int id = hu(dock, deliveryId);
        line(id, itemId, qty);
        return id;
    }

    // Compares whole lines, indent included, which suits checks that a step ran once or not at
    // all; logHas() accepts a part of a line.
    int logCount(const QString &line) const { return int(engine->Log().count(line)); }
    bool logHas(const QString &part) const
    {
        for (const QString &l : engine->Log())
            if (l.contains(part))
                return true;
        return false;
    }

    int bld = 0, pickArea = 0, bulkArea = 0, dock = 0;
    std::unique_ptr<TCAutoRoute> engine;
};

TEST_F(AutoRouteEngine, ADeliveryWithoutHUsEndsWithEveryCounterAtZero)
{
    TCAutoRoute &e = run(delivery(routeType()));
    const TAutoRouteCounters &c = e.Counters();
    EXPECT_EQ(c.Evaluated + c.NotRouted + c.FailRouted + c.SuccessRouted + c.DefaultRouted + c.FlowRouted, 0);
    EXPECT_TRUE(e.HUs().isEmpty());
    // The last log line shows that the run reached its end and did not break off on the empty
    // list.
    EXPECT_EQ(e.Log().last(), QStringLiteral("Update Counters"));

    // No sequence value is negative here, so -5 stands for a delivery that does not exist; Load
    // reports that with false.
    TCAutoRoute missing(*core, *query);
    EXPECT_FALSE(missing.Load(-5));
}

TEST_F(AutoRouteEngine, WithoutEnabledRulesHUsGoToTheNoMatchBinOrStayUnrouted)
{
    const int noMatch = bin(pickArea, 5);
    const int withBin = routeType(0, noMatch);
    // A disabled rule that would log does not count as the first rule.
    rule(withBin, {.type = "PICKING", .logFailure = true, .logSucceed = true, .enabled = 0});
    const int d1 = delivery(withBin);
    const int a = hu(dock, d1);
    line(a, item(), 3);
    run(d1);
    EXPECT_EQ(routedBin(a), noMatch);
    EXPECT_EQ(row(a).Destination.toStdString(), binNo(noMatch));
    EXPECT_EQ(row(a).Rule, QStringLiteral("Default"));
    EXPECT_EQ(engine->Counters().DefaultRouted, 1);
    EXPECT_EQ(note3(a), "");

    // This type has neither rules nor default bins, so nothing can place the unit.
    const int d2 = delivery(routeType());
    const int b = hu(dock, d2);
    line(b, item(), 3);
    run(d2);
    EXPECT_EQ(routedBin(b), 0);
    EXPECT_EQ(row(b).Destination, QStringLiteral("Not Routed"));
    EXPECT_EQ(row(b).Rule, QStringLiteral("Unresolved"));
    EXPECT_EQ(engine->Counters().NotRouted, 1);
    // The count is 1 although the test has made two units: a run covers its own delivery only.
    EXPECT_EQ(engine->Counters().Evaluated, 1);
    EXPECT_EQ(note3(b), "");
}

TEST_F(AutoRouteEngine, PickingFindsAPickUnitWithRoomAndRoutesWithTheReplenishmentType)
{
    const int it = item();
    // The unit to route brings 2 + 3 = 5 pieces, more than the 2 that fit here, so the search goes
    // on to the next pick unit, which has room for 50.
    const int full = pickUnit(bin(pickArea, 1), it, 10);
    line(full, it, 8); // room for 2 only
    const int roomyBin = bin(pickArea, 2);
    pickUnit(roomyBin, it, 50);
    const int type = routeType();
    rule(type, {.type = "PICKING", .logSucceed = true});
    const int d = delivery(type);
    // Two lines of one item route; two items never do.
    const int one = hu(dock, d, "2030-01-01");
    line(one, it, 2);
    line(one, it, 3);
    const int mixed = hu(dock, d);
    line(mixed, it, 1);
    line(mixed, item(), 1);
    run(d);

    EXPECT_EQ(routedBin(one), roomyBin);
    EXPECT_EQ(routedType(one), 200);
    EXPECT_EQ(row(one).Rule, QStringLiteral("PICKING"));
    // Shows that the full pick unit was tried and passed over, and not simply missed.
    EXPECT_TRUE(logHas(QStringLiteral("    Not enough space in PU ")));
    EXPECT_NE(note3(one).find(" - PICKING - Routed to BIN " + binNo(roomyBin)), std::string::npos);
    EXPECT_EQ(routedBin(mixed), 0);
    EXPECT_EQ(row(mixed).Rule, QStringLiteral("Unresolved"));
    EXPECT_EQ(engine->Counters().SuccessRouted, 1);
    EXPECT_EQ(engine->Counters().NotRouted, 1);
}

TEST_F(AutoRouteEngine, PickUnitsReadOnceStillCountWhatTheRunRoutedToThem)
{
    // Room for 6: the first HU of 4 fits, the second of 4 no longer does and takes the
    // next pick unit, the third of 2 fits the first again, the fourth of 1 fits no more.
    const int it = item();
    const int firstBin = bin(pickArea, 1);
    pickUnit(firstBin, it, 6);
    const int secondBin = bin(pickArea, 2);
    // The trace: the first pick unit goes from 6 to 2, is too small for the second 4, then drops
    // to 0 with the third HU. This one goes from 5 to 1 and ends at 0 with the fourth.
    pickUnit(secondBin, it, 5);
    const int type = routeType();
    rule(type, {.type = "PICKING"});
    const int d = delivery(type);
    int hus[4] = {};
    const int units[4] = {4, 4, 2, 1};
    // The expected split holds only if the HUs are evaluated in the order they are made here; with
    // another order, different units would find the room.
    for (int i = 0; i < 4; ++i) {
        hus[i] = hu(dock, d);
        line(hus[i], it, units[i]);
    }
    run(d);

    EXPECT_EQ(routedBin(hus[0]), firstBin);
    EXPECT_EQ(routedBin(hus[1]), secondBin);
    EXPECT_EQ(routedBin(hus[2]), firstBin);
    EXPECT_EQ(routedBin(hus[3]), secondBin);
    EXPECT_EQ(engine->Counters().SuccessRouted, 4);
}

TEST_F(AutoRouteEngine, PickingRefusesWhenOlderStockIsKeptOutsidePutawayAndTriesNoFurtherPickUnit)
{
    const int it = item();
    pickUnit(bin(pickArea, 1), it, 100);
    pickUnit(bin(pickArea, 2), it, 100);
    // Stock of the same item in an area without the putaway flag, belonging to no delivery: this
    // is what the rule has to find and respect.
    const int older = hu(bin(pickArea, 3), 0, "2029-06-01");
    line(older, it, 4);
    const int type = routeType();
    rule(type, {.type = "PICKING"});
    const int d = delivery(type);
    // The same day as the stored unit, with a time added; the rule still holds that the stored
    // unit goes first.
    const int a = hu(dock, d, "2029-06-01 15:00");
    line(a, it, 5);
    run(d);
    EXPECT_EQ(routedBin(a), 0);
    EXPECT_EQ(logCount(QStringLiteral("    Found higher priority stock in BULK - Do Not Resolve")), 1);
    // Both pick units have room for 100, yet space is checked once: the refusal ends the whole
    // search, not just the try at one pick unit.
    EXPECT_EQ(logCount(QStringLiteral("    Check available space...")), 1);

    // With the check switched off the first pick unit takes it.
    const int type2 = routeType();
    const int r2 = rule(type2, {.type = "PICKING"});
    // The first type left this parameter out and was refused, so the check is on by default and
    // needs an explicit 0.
    param(r2, "RULE_Pick_FailHigherPriorityInBulk", "0");
    const int d2 = delivery(type2);
    const int b = hu(dock, d2, "2029-06-01");
    line(b, it, 5);
    run(d2);
    EXPECT_NE(routedBin(b), 0);
}

TEST_F(AutoRouteEngine, BulkTakesAnEmptyPutawayBinAboveThePickUnitsPriority)
{
    const int it = item();
    // This bin's priority, 10, is the bar. Walking upwards, 5 falls below it and 20 is the first
    // empty bin to pass; 30 would come later and is occupied.
    pickUnit(bin(pickArea, 10), it, 100);
    const int low = bin(bulkArea, 5);
    const int high = bin(bulkArea, 20);
    const int higher = bin(bulkArea, 30);
    hu(higher, 0); // occupied
    (void)low;
    const int type = bulkAbovePickType();
    const int d = delivery(type);
    const int a = hu(dock, d);
    line(a, it, 5);
    // Holds two items, so there is no single item whose pick unit could set the bar, and the rule
    // leaves it alone.
    const int mixed = hu(dock, d);
    line(mixed, it, 1);
    line(mixed, item(), 1);
    run(d);
    EXPECT_EQ(routedBin(a), high);
    EXPECT_EQ(routedType(a), 210);
    EXPECT_EQ(routedBin(mixed), 0);

    // No pick unit and FailIfNoPick: not resolved.
    const int type2 = routeType();
    const int r2 = rule(type2, {.type = "BULK"});
    param(r2, "RULE_Bulk_FailIfNoPick", "1");
    // Both parameters are on, and refusing without a pick unit wins over taking just any bin.
    param(r2, "RULE_Bulk_AnyBINOnNoPick", "1");
    const int d2 = delivery(type2);
    const int b = hu(dock, d2);
    line(b, item(), 5);
    run(d2);
    EXPECT_EQ(routedBin(b), 0);
    EXPECT_EQ(logCount(QStringLiteral("    No PickUnit found.  Will not resolve.")), 1);
}

// Two units of one delivery compete for the room of one pick unit: the route the engine
// wrote for the first counts against the room the second finds.
TEST_F(AutoRouteEngine, ARoutePendingToAPickUnitTakesItsRoom)
{
    // No stock moves during the run. The first unit's route alone takes 6 of the 10, so 4 remain
    // and the second 6 has to go to the pick unit of 50.
    const int it = item();
    const int firstBin = bin(pickArea, 1);
    const int firstUnit = pickUnit(firstBin, it, 10);
    const int secondBin = bin(pickArea, 2);
    pickUnit(secondBin, it, 50);
    const int type = routeType();
    rule(type, {.type = "PICKING"});
    const int d = delivery(type);
    const int a = unitOf(d, it, 6);
    const int b = unitOf(d, it, 6);
    run(d);
    EXPECT_EQ(routedBin(a), firstBin);
    EXPECT_EQ(routedBin(b), secondBin);
    // Once, because the first unit found enough room; the number in the line shows which pick unit
    // was short.
    EXPECT_EQ(logCount(QStringLiteral("    Not enough space in PU ") + QString::fromStdString(huNo(firstUnit))), 1);
    EXPECT_EQ(engine->Counters().SuccessRouted, 2);
}

// Two units of one delivery compete for one empty bulk bin: the first unit's pending
// route keeps the second out of it.
TEST_F(AutoRouteEngine, ARoutePendingToAnEmptyBinKeepsTheNextUnitOut)
{
    // Quantity plays no part here: a pending route takes the whole bin, so the second unit moves
    // on from priority 20 to 25.
    const int it = item();
    pickUnit(bin(pickArea, 10), it, 100);
    const int first = bin(bulkArea, 20);
    const int second = bin(bulkArea, 25);
    const int type = bulkAbovePickType();
    const int d = delivery(type);
    const int a = unitOf(d, it, 5);
    const int b = unitOf(d, it, 5);
    run(d);
    EXPECT_EQ(routedBin(a), first);
    EXPECT_EQ(routedBin(b), second);
    EXPECT_EQ(engine->Counters().SuccessRouted, 2);
}

// Units routed before the acceptance (pallet completion routes its units to putaway)
// keep their routes; the grid shows the route in force and the log says so.
TEST_F(AutoRouteEngine, UnitsAlreadyRoutedShowTheRouteInForce)
{
    const int it = item();
    const int puBin = bin(pickArea, 1);
    pickUnit(puBin, it, 100);
    const int store = bin(bulkArea, 5);
    // The dock is the no-match bin, so the default step would send toArea there if it did not
    // already have a route.
    const int type = routeType(0, dock);
    rule(type, {.type = "PICKING"});
    const int d = delivery(type);
    const int toBin = hu(dock, d);
    line(toBin, it, 2);
    // Sent to a bulk bin beforehand, although the PICKING rule would choose puBin for this item;
    // the checks can thus tell the old route from a new one.
    core->RouteHUToBin(*query, toBin, store);
    const int toArea = hu(dock, d);
    line(toArea, item(), 3); // no pick unit: the default bin
    int areaId = 0;
    QString areaNo;
    // An assertion that stops the test, because areaId and areaNo are the expected values further
    // down.
    ASSERT_TRUE(core->RouteHUToPutawayAreaEx(*query, toArea, areaId, areaNo));
    const int fresh = hu(dock, d);
    line(fresh, it, 1);
    run(d);

    EXPECT_EQ(row(toBin).Destination, QString::fromStdString(binNo(store)));
    // Destination and rule come from different sources: the bin is that of the earlier route, the
    // rule the one that resolved the unit in this run.
    EXPECT_EQ(row(toBin).Rule, QStringLiteral("PICKING"));
    EXPECT_EQ(routedBin(toBin), store);
    EXPECT_EQ(row(toArea).Destination, areaNo);
    EXPECT_EQ(row(toArea).Rule, QStringLiteral("Default"));
    EXPECT_EQ(routedArea(toArea), areaId);
    EXPECT_EQ(row(fresh).Destination, QString::fromStdString(binNo(puBin)));
    EXPECT_EQ(logCount(QStringLiteral("  Route in force ") + QString::fromStdString(binNo(store))
                       + QStringLiteral(" - already routed")),
              1);
    EXPECT_EQ(logCount(QStringLiteral("  Route in force ") + areaNo + QStringLiteral(" - already routed")), 1);
    // The fresh unit had no route before, so the log must not call its new one already routed.
    EXPECT_FALSE(logHas(QStringLiteral("  Route in force ") + QString::fromStdString(binNo(puBin))));
    // The counting is the rules' own.
    EXPECT_EQ(engine->Counters().SuccessRouted, 2);
    EXPECT_EQ(engine->Counters().DefaultRouted, 1);
}

TEST_F(AutoRouteEngine, RouteToBinRoutesToTheFailBinAndStillLogsTheFailure)
{
    const int failBin = bin(pickArea, 7);
    const int type = routeType();
    // The unit's item has no pick unit, so PICKING fails and its fail action decides where the
    // unit goes.
    rule(type, {.type = "PICKING", .failAction = "ROUTETOBIN", .failBinId = failBin, .logFailure = true});
    const int d = delivery(type);
    const int a = hu(dock, d);
    line(a, item(), 5);
    run(d);
    EXPECT_EQ(routedBin(a), failBin);
    EXPECT_EQ(row(a).Rule, QStringLiteral("PICKING"));
    // A fail action that finds its bin counts as a success; FailRouted is left for units that met
    // an error.
    EXPECT_EQ(engine->Counters().SuccessRouted, 1);
    const std::string text = note3(a);
    // The note is a prefix of 16 characters followed by this text. Checking the length as well
    // shows that it was written once and nothing was added.
    EXPECT_EQ(text.size(), 16u + std::string(" - PICKING - NOT Routed").size()) << text;
    EXPECT_NE(text.find(" - PICKING - NOT Routed"), std::string::npos);
}

TEST_F(AutoRouteEngine, ErrorsOfAnHUTakeTheErrorPath)
{
    struct Case
    {
        const char *what;
        std::string failAction;
        bool defaultFailBin;
        // The name expected in the grid's rule column, which tells the default fail bin from
        // having no bin at all.
        const char *rule;
        const char *message;
    };
    // The first two cases ask for ROUTETOBIN without naming a bin, the third uses an action that
    // is not accepted on failure. Each ends in an error for the unit, not in an exception from
    // run().
    const Case cases[] = {
        {"no fail bin, default fail bin", "ROUTETOBIN", true, "Default Fail", "Target bin does not exist."},
        {"no fail bin, no default", "ROUTETOBIN", false, "General Fail", "Target bin does not exist."},
        {"unpack as fail action", "UNPACK", true, "Default Fail", "No Matching Action Code for Action Type UNPACK"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int failBin = bin(pickArea, 9);
        // Present in every case, so that the checks also show a unit in error does not fall
        // through to the no-match bin.
        const int noMatch = bin(pickArea, 8);
        const int type = routeType(c.defaultFailBin ? failBin : 0, noMatch);
        rule(type, {.type = "PICKING", .failAction = c.failAction, .logFailure = true});
        const int d = delivery(type);
        const int a = hu(dock, d);
        line(a, item(), 5);
        run(d);
        EXPECT_EQ(row(a).Rule, QString::fromLatin1(c.rule));
        EXPECT_TRUE(logHas(QString::fromLatin1(c.message)));
        if (c.defaultFailBin) {
            EXPECT_EQ(routedBin(a), failBin);
            EXPECT_EQ(engine->Counters().FailRouted, 1);
        } else {
            EXPECT_EQ(routedBin(a), 0);
            EXPECT_EQ(row(a).Destination, QStringLiteral("Not Routed"));
            EXPECT_EQ(engine->Counters().NotRouted, 1);
            // The rule's failure is still noted on the unit although its fail action then ended in
            // an error.
            EXPECT_NE(note3(a).find(" - PICKING - NOT Routed"), std::string::npos);
        }
    }
}

TEST_F(AutoRouteEngine, SkipHULeavesTheHUUnroutedEvenWithANoMatchBin)
{
    const int type = routeType(0, bin(pickArea, 3));
    // SKIPHU ends the work on this unit: the rule after it is not tried, and the no-match bin is
    // not used either.
    rule(type, {.type = "PICKING", .failAction = "SKIPHU"});
    rule(type, {.type = "PUTAWAY"});
    const int d = delivery(type);
    const int a = hu(dock, d);
    line(a, item(), 5);
    run(d);
    // Ids are positive, so a sum of 0 rules out a bin route and an area route at once.
    EXPECT_EQ(routedBin(a) + routedArea(a), 0);
    EXPECT_EQ(row(a).Rule, QStringLiteral("Unresolved"));
    // The log names a rule type when it is tried, so a count of 0 shows that the second rule was
    // never reached.
    EXPECT_EQ(logCount(QStringLiteral("  Rule Type PUTAWAY")), 0);
}

TEST_F(AutoRouteEngine, AnAnyAreaPutawayRuleLeavesTheHURoutedToTheAreaWhateverFollows)
{
    const int type = routeType(0, bin(pickArea, 3));
    // Without parameters the rule accepts any putaway area and writes the route at once; NEXT then
    // passes the unit on instead of finishing it.
    rule(type, {.type = "PUTAWAY", .succeedAction = "NEXT"});
    const int r = rule(type, {.type = "PUTAWAY"});
    param(r, "RULE_Putaway_AreaID", std::nullopt); // never resolves
    const int d = delivery(type);
    const int a = hu(dock, d);
    line(a, item(), 5);
    run(d);
    // The first putaway area by number, which may be another test's: it is an area route.
    EXPECT_NE(routedArea(a), 0);
    EXPECT_EQ(routedBin(a), 0);
    // The grid names the default step because no later rule resolved the unit, yet the area route
    // from the first rule stands and the no-match bin stays unused.
    EXPECT_EQ(row(a).Rule, QStringLiteral("Default"));

    // Named-area mode finds the area's first allowed bin.
    const int named = bin(bulkArea, 1);
    const int type2 = routeType();
    const int r2 = rule(type2, {.type = "PUTAWAY"});
    // This switches the rule from any area to the one named by RULE_Putaway_AreaID, and the route
    // then carries a bin.
    param(r2, "RULE_Putaway_SpecificArea", "1");
    param(r2, "RULE_Putaway_AreaID", num(bulkArea));
    const int d2 = delivery(type2);
    const int b = hu(dock, d2);
    line(b, item(), 5);
    run(d2);
    EXPECT_EQ(routedBin(b), named);
}

TEST_F(AutoRouteEngine, AutoAllocateFlagsTheHUsUnpackOrdersNeed)
{
    const int flowArea = area(bld, "flowthrougharea = 1");
    const int flowBin = bin(flowArea, 1);
    const int it = item();
    const int other = item();
    const int unpackBin = bin(pickArea, 2);
    const int order = scalarInt("insert into orderheader (orderid, orderno, statusid, unpackbinid) values "
                                "(nextval('gen_orderid'), 'AO' || currval('gen_orderid'), 1400, " + num(unpackBin)
                                + ") returning orderid");
    // The line copies product and customer from the item, which is what ties the units on the
    // delivery to the order.
    const int orderLine = scalarInt(
        "insert into orderline (orderlineid, orderid, productid, customerid, qtynw) select nextval('gen_orderlineid'), "
        + num(order) + ", productid, customerid, 5 from items where itemid = " + num(it) + " returning orderlineid");
    // A closed order of the other item does not count.
    const int closed = scalarInt("insert into orderheader (orderid, orderno, statusid, unpackbinid) values "
                                 "(nextval('gen_orderid'), 'AO' || currval('gen_orderid'), 1450, " + num(unpackBin)
                                 + ") returning orderid");
    exec("insert into orderline (orderlineid, orderid, productid, customerid, qtynw) select nextval('gen_orderlineid'), "
         + num(closed) + ", productid, customerid, 5 from items where itemid = " + num(other));

    const int type = routeType();
    // Automatic allocation is asked for twice, on the purchase order here and in the call of run()
    // below.
    const int d = delivery(type, true);
    const int inFlow = hu(flowBin, d);
    // The order wants 5. This unit holds 3 and the one at the dock 4, so neither is enough alone
    // and both get flagged, whichever is looked at first.
    line(inFlow, it, 3);
    const int second = hu(dock, d);
    line(second, it, 4);
    const int plain = hu(dock, d);
    // Its item is wanted only by the closed order, so this unit must stay without the unpack flag.
    line(plain, other, 4);
    run(d, true);

    EXPECT_TRUE(engine->OrdersToAllocate());
    EXPECT_GT(engine->TaskID(), 0);
    EXPECT_EQ(engine->OrderLineIDs(), QStringList{QString::number(orderLine)});
    EXPECT_EQ(scalarInt("select unpack from huheader where huid = " + num(inFlow)), 1);
    EXPECT_EQ(scalarInt("select coalesce(unpack, 0) from huheader where huid = " + num(plain)), 0);
    // A flagged unit that already stands in the flow-through area gets no route, and the grid says
    // so in capitals. The other flagged unit, at the dock, is sent to an area.
    EXPECT_EQ(row(inFlow).Destination, QStringLiteral("NOT ROUTED"));
    EXPECT_EQ(row(inFlow).Rule, QStringLiteral("UNPACKING"));
    EXPECT_EQ(routedBin(inFlow) + routedArea(inFlow), 0);
    EXPECT_EQ(row(second).Rule, QStringLiteral("UNPACKING"));
    EXPECT_NE(routedArea(second), 0);
    EXPECT_EQ(engine->Counters().FlowRouted, 1);
    EXPECT_EQ(engine->Counters().NotRouted, 2);
    // The grid order of the flagged HUs: the dock bin (priority 1) before the flow bin.
    const QStringList flagged = engine->HUIDList().split(u',');
    // Size and membership are checked here, not the order within the list.
    EXPECT_EQ(flagged.size(), 2);
    EXPECT_TRUE(flagged.contains(QString::number(inFlow)));
    EXPECT_TRUE(flagged.contains(QString::number(second)));
}

TEST_F(AutoRouteEngine, AServerErrorOnOneHULeavesTheOthersRoutedAndTheTransactionUsable)
{
    // The type has no rules, so each unit takes the default step, and its insert into huroute is
    // where the trigger can strike.
    const int type = routeType(0, bin(pickArea, 3));
    const int d = delivery(type);
    const int a = hu(dock, d);
    line(a, item(), 1);
    const int b = hu(dock, d);
    line(b, item(), 1);
    const int c = hu(dock, d);
    line(c, item(), 1);
    // The database refuses any route of b.
    exec("create function pg_temp.refuse_route() returns trigger language plpgsql as $$ begin "
         "if new.huid = " + num(b) + " then raise exception 'route refused'; end if; return new; end $$");
    exec("create trigger refuse_route before insert on huroute for each row execute function pg_temp.refuse_route()");
    // In PostgreSQL an error blocks the transaction until it is rolled back, at least to a
    // savepoint. That c is routed after b failed shows that the engine undoes the one unit only.
    run(d);
    EXPECT_NE(routedBin(a), 0);
    EXPECT_EQ(routedBin(b), 0);
    EXPECT_NE(routedBin(c), 0);
    EXPECT_EQ(row(b).Destination, QStringLiteral("Not Routed"));
    // The refused unit is left out: of three units, a and c count.
    EXPECT_EQ(engine->Counters().DefaultRouted, 2);
    EXPECT_NO_THROW(db().Commit());
}

TEST_F(AutoRouteEngine, AServerErrorInsideAnEvaluatorLetsTheNextRuleRouteTheHU)
{
    const int it = item();
    const int puBin = bin(pickArea, 4);
    pickUnit(puBin, it, 100);
    const int type = routeType();
    // PUTAWAY is created first and so runs first; its fail action is the default NEXT, which gives
    // PICKING its turn.
    rule(type, {.type = "PUTAWAY"});
    rule(type, {.type = "PICKING"});
    const int d = delivery(type);
    const int a = hu(dock, d);
    line(a, it, 5);
    // The database refuses every area route.
    exec("create function pg_temp.refuse_area_route() returns trigger language plpgsql as $$ begin "
         "if new.binid is null then raise exception 'area route refused'; end if; return new; end $$");
    exec("create trigger refuse_area_route before insert on huroute for each row "
         "execute function pg_temp.refuse_area_route()");
    run(d);
    // An area route has no bin, so the trigger refuses it, and the rule reports an unresolved area
    // instead of an error. The PICKING route names a bin and passes the trigger.
    EXPECT_TRUE(logHas(QStringLiteral("    -> Could not resolve Putaway Area")));
    EXPECT_EQ(routedBin(a), puBin);
    EXPECT_EQ(routedType(a), 200);
    EXPECT_EQ(row(a).Rule, QStringLiteral("PICKING"));
}

TEST_F(AutoRouteEngine, AResultFieldOtherThanANoteColumnWritesNothing)
{
    const int type = routeType(0, bin(pickArea, 3));
    // Both field names are unusable, but the item has no pick unit, so the failure field is the
    // one that matters. STATUSID is a real column of huheader, which makes a wrong write visible.
    rule(type, {.type = "PICKING", .logFailure = true, .failField = "STATUSID", .logSucceed = true,
                .succeedField = "NOTE3; drop table huheader"});
    const int d = delivery(type);
    const int a = hu(dock, d);
    line(a, item(), 1);
    run(d);
    // 1053 is the status hu() gave the unit, so the log text did not reach that column.
    EXPECT_EQ(scalarInt("select statusid from huheader where huid = " + num(a)), 1053);
    EXPECT_EQ(note3(a), "");
    EXPECT_TRUE(logHas(QStringLiteral("\"STATUSID\" is not NOTE1, NOTE2 or NOTE3")));
    EXPECT_EQ(logCount(QStringLiteral("  Failures will not be logged.")), 1);
    // An unusable result field switches off the logging and nothing else; the unit still goes
    // through the default step.
    EXPECT_EQ(row(a).Rule, QStringLiteral("Default"));
}

} // namespace
