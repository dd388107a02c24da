/*
 * Drives the routing calls of the core against units, bins and areas made for each test, then
 * reads the huroute rows they leave. Slotting is switched on in the setup, so a rule on style 'B'
 * refuses item A at the building (1), area (2) or bin (3) it is set on. Most tests go through
 * calculate, which supplies the transaction CalculateHURoute demands, while the bin, pallet and
 * flow-through calls are made directly. Expected failures are compared by their full text, usually
 * followed by a check that no route was written.
 */
#include "stockfixture.h"

#include "core/db/uDatabasePG.h"

using namespace stockfixture;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Builds the text expected when no enabled strategy finds a target. It is compared as a whole, so
// line breaks, blank lines and the order of the reasons count as well.
QString calculateFailure(const std::string &huNo)
{
    return "A route could not be calculated to a target area, bin or pick unit for HU " + QString::fromStdString(huNo)
        + "." + kCrLf + kCrLf + "Reasons might include: " + kCrLf + kCrLf
        + " - Slotting rules denies this product in the target areas." + kCrLf
        + " - There are no dedicated pick units set up to receive this product in the target areas." + kCrLf
        + " - There are no dedicated bins set up to receive this product in the target areas." + kCrLf
        + " - There are no more open bins available in the target areas.";
}

// The counterpart for putaway. The number in it is that of the unit that found no area, which for
// a pallet need not be its first unit.
QString putawayFailure(const std::string &huNo)
{
    return "A route could not be calculated to a putaway area for HU " + QString::fromStdString(huNo) + "." + kCrLf
        + kCrLf + "Reasons might include: " + kCrLf + kCrLf
        + " - Slotting rules denies this HU (and its products) in the putaway areas." + kCrLf
        + " - There are no putaway areas set up.";
}

// The newest huroute row of one unit, with the number of its rows. A NULL id reads as 0 here, so
// binNull and targetNull record separately whether the column was really NULL.
struct Route
{
    int count = 0;
    int routeTypeId = 0, buildingId = 0, areaId = 0, binId = 0, targetHUId = 0, expHU = 0, expAreaId = 0, createUID = 0;
    bool binNull = true, targetNull = true;
    std::string desc;
};

Route lastRoute(int huId)
{
    Route r;
    r.count = scalarInt("select count(*) from huroute where huid = " + num(huId));
    // Without a row the defaults are returned, so a test should look at count before it trusts a 0
    // in another field.
    if (!r.count)
        return r;
    // The highest routeid is the newest route, which after a recalculation is not the one the unit
    // is linked to.
    const std::string where = " from huroute where huid = " + num(huId) + " order by routeid desc limit 1";
    auto col = [&](const char *c) { return testdb::scalar(std::string("select ") + c + where); };
    auto intCol = [&](const char *c) {
        const std::string v = col(c);
        // A NULL column arrives as empty text, on which std::stoi would throw.
        return v.empty() ? 0 : std::stoi(v);
    };
    r.routeTypeId = intCol("routetypeid");
    r.buildingId = intCol("buildingid");
    r.areaId = intCol("areaid");
    r.binId = intCol("binid");
    r.targetHUId = intCol("targethuid");
    r.expHU = intCol("exphu");
    r.expAreaId = intCol("expareaid");
    r.createUID = intCol("createuid");
    r.binNull = col("(binid is null)::int") == "1";
    r.targetNull = col("(targethuid is null)::int") == "1";
    r.desc = col("routedesc");
    return r;
}

class RoutingTest : public StockFixture
{
protected:
    void SetUp() override
    {
        // The base setup has to run first, since the helpers below it work on what it prepares.
        StockFixture::SetUp();
        setKey("SLOTTING_ENABLED", "1");
        b = building();
        a = area(b, "", "RA" + num(b));
        itemA = item("A");
    }

    // A storage unit in a receiving bin of its own area, with one line of the item.
    int unit(int itemId, int qty = 1)
    {
        // The bin is made on first use and then shared by all units of the test. Its area is never
        // part of the lists searched, so it cannot be picked as a target by accident.
        if (!dock)
            dock = bin(area(b));
        const int id = hu(dock);
        // Item 0 gives a unit without lines.
        if (itemId)
            line(id, itemId, qty);
        return id;
    }

    // Runs one calculation with the strategies chosen by the four flags: target area, pick unit,
    // dedicated bin, open bin. The list holds the area ids to search, and 202 is the route type
    // that ends up in the row.
    void calculate(int huId, bool areas, bool pickUnit, bool dedicated, bool open, const QString &list,
                   bool recalc = false, bool expedite = false, const QString &expArea = QString())
    {
        // Committed: the callers run it inside their own transactions.
        TPgConnection &db = dm->dbMain();
        db.StartTransaction();
        try {
            core->CalculateHURoute(*query, *query2, huId, 202, areas, pickUnit, dedicated, open, list, expedite,
                                   expArea, recalc);
        } catch (...) {
            // A failed calculation must not leave the transaction open, or the next
            // StartTransaction in the same test would meet it. Rethrowing lets failureOf see the
            // message.
            db.Rollback();
            throw;
        }
        db.Commit();
    }

    // Joins ids in the form the area list takes: {3, 7} becomes "3,7".
    QString list(std::initializer_list<int> ids)
    {
        QStringList s;
        for (int id : ids)
            s << QString::number(id);
        return s.join(',');
    }

    // A dock of 0 means that the receiving bin has not been made yet.
    int b = 0, a = 0, itemA = 0, dock = 0;
};

} // namespace

TEST_F(RoutingTest, PickUnitsAreNeverRouted)
{
    const int n = bin(a);
    const int pu = hu(HUSpec{n, 2, itemA});
    line(pu, itemA, 3);
    // Even a forced recalculation skips a pick unit, and it does so silently: an exception from
    // calculate would fail the test.
    for (bool recalc : {false, true})
        calculate(pu, true, true, true, true, list({a}), recalc);
    EXPECT_EQ(routeCount(pu), 0);
}

TEST_F(RoutingTest, StrategiesThatFindNothingGiveTheFullMessage)
{
    // Two items: no pick-unit and no dedicated-bin search, though both exist for item A.
    const int itemB = item("B");
    const int pu = hu(HUSpec{bin(a), 2, itemA});
    bin(a, 1, itemA);
    const int mixed = unit(itemA);
    line(mixed, itemB, 1);
    const int empty = unit(0);
    // Each case lacks one thing the search needs: a single item, any item at all, or an area to
    // look in. The third unit would fit both the pick unit and the dedicated bin if the list named
    // their area.
    struct
    {
        const char *name;
        int huId;
        QString areas;
    } cases[] = {
        {"two items", mixed, list({a})},
        {"no lines", empty, list({a})},
        {"empty area list", unit(itemA), QString()},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(failureOf([&] { calculate(c.huId, false, true, true, false, c.areas); }),
                  calculateFailure(huNo(c.huId)))
            << c.name;
        EXPECT_EQ(routeCount(c.huId), 0) << c.name;
    }
    // Target area and open bin need areas to choose from too, so an empty list fails with them as
    // well.
    EXPECT_EQ(failureOf([&] { calculate(empty, true, false, false, true, QString()); }), calculateFailure(huNo(empty)));
    (void)pu;
}

TEST_F(RoutingTest, TargetAreaWinsOverPickUnitAndDedicatedBin)
{
    // A pick unit and a dedicated bin that would both accept the item stand ready, so the route to
    // the area shows precedence and not a lack of choice.
    const int puBin = bin(a);
    hu(HUSpec{puBin, 2, itemA});
    bin(a, 1, itemA);
    const int u = unit(itemA);
    calculate(u, true, true, true, true, list({a}), false, true, QString::number(a));
    const Route r = lastRoute(u);
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(r.routeTypeId, 202);
    EXPECT_EQ(r.buildingId, b);
    EXPECT_EQ(r.areaId, a);
    // A route to an area names no bin and no target unit; its description is the area's number.
    EXPECT_TRUE(r.binNull);
    EXPECT_TRUE(r.targetNull);
    EXPECT_EQ(r.desc, areaNo(a));
    EXPECT_EQ(r.expHU, 1);
    EXPECT_EQ(r.expAreaId, a);
    EXPECT_EQ(r.createUID, kUser);
    // The unit has to be linked to the very row that was written.
    EXPECT_EQ(linkedRoute(u), scalarInt("select routeid from huroute where huid = " + num(u)));
    EXPECT_FALSE(testdb::scalar("select routeno from huroute where huid = " + num(u)).empty());
}

TEST_F(RoutingTest, PickUnitThenDedicatedBin)
{
    // The first pick unit by number that the rules allow, with the pick unit as target.
    const int refusedBin = bin(a);
    const int puBin = bin(a);
    hu(HUSpec{refusedBin, 2, itemA, "", std::nullopt, 0, 1053, "P1" + num(refusedBin)});
    const int pu = hu(HUSpec{puBin, 2, itemA, "", std::nullopt, 0, 1053, "P2" + num(puBin)});
    rule(3, refusedBin, "pr.styleno = 'B'");
    const int u = unit(itemA);
    calculate(u, false, true, true, true, list({a}));
    Route r = lastRoute(u);
    EXPECT_EQ(r.binId, puBin);
    EXPECT_EQ(r.targetHUId, pu);
    EXPECT_EQ(r.desc, huNo(pu));

    // Dedicated bins: only the best-ranked one is tried, and its route has no target unit.
    const int a2 = area(b);
    // Rank and number disagree on purpose: the bin of rank 1 is numbered "D1..." and that of rank
    // 2 "D0...". Choosing by number would give the wrong bin.
    const int best = bin(a2, 1, itemA, "D1" + num(a2));
    bin(a2, 2, itemA, "D0" + num(a2));
    const int u2 = unit(itemA);
    // The pick-unit search is on but this area has none, so the calculation falls through to the
    // dedicated bins.
    calculate(u2, false, true, true, false, list({a2}));
    r = lastRoute(u2);
    EXPECT_EQ(r.binId, best);
    EXPECT_TRUE(r.targetNull);
    EXPECT_EQ(r.desc, binNo(best));

    rule(3, best, "pr.styleno = 'B'");
    const int u3 = unit(itemA);
    // The bin of rank 2 would accept the item, yet the refusal of the best one ends the search.
    EXPECT_EQ(failureOf([&] { calculate(u3, false, false, true, false, list({a2})); }), calculateFailure(huNo(u3)));
}

TEST_F(RoutingTest, OpenBinSkipsTargetedBinsAndTriesOnlyTheFirstLeft)
{
    // The bins are ranked 0, 1, 2, 2.5 and 3. Rank 0 is taken by a pick unit, rank 1 is the target
    // of another unit's route, and rank 2.5 holds goods. Rank 2 holds only a unit without lines,
    // which still counts as open, so it is the first one left.
    const int puBin = bin(a, 0);
    hu(HUSpec{puBin, 2, itemA}); // a pick unit dedicated to an item: not open
    const int targeted = bin(a, 1);
    const int other = unit(itemA);
    core->RouteHUToBin(*query, other, targeted);
    const int withEmptyUnit = bin(a, 2);
    hu(withEmptyUnit);
    const int fullBin = bin(a, 2.5);
    line(hu(fullBin), itemA, 1);
    const int last = bin(a, 3);

    const int u = unit(itemA);
    calculate(u, false, false, false, true, list({a}));
    Route r = lastRoute(u);
    EXPECT_EQ(r.binId, withEmptyUnit);
    EXPECT_TRUE(r.targetNull);
    EXPECT_EQ(r.desc, binNo(withEmptyUnit));

    // The route just written targets that bin now; the next open one is refused, and the
    // strategy does not go on to the last bin.
    const int lateBin = bin(a, 2.7);
    // Rank 2.7 puts this bin between the full one and the last. With rank 2 now targeted and 2.5
    // full, it is the next to be tried, and its rule refuses item A.
    rule(3, lateBin, "pr.styleno = 'B'");
    const int u2 = unit(itemA);
    // The bin of rank 3 is open and has no rule, so a failure here proves that only one bin was
    // tried.
    EXPECT_EQ(failureOf([&] { calculate(u2, false, false, false, true, list({a})); }), calculateFailure(huNo(u2)));
    EXPECT_EQ(routeCount(u2), 0);
    (void)last;
}

TEST_F(RoutingTest, RecalculationAddsARouteAndKeepsTheCurrentOne)
{
    const int u = unit(itemA);
    calculate(u, true, false, false, false, list({a}));
    const int first = linkedRoute(u);
    ASSERT_NE(first, 0);
    // Without the recalc flag a unit that has a route is passed over without an error.
    calculate(u, true, false, false, false, list({a}));
    EXPECT_EQ(routeCount(u), 1) << "a routed unit is left alone";
    calculate(u, true, false, false, false, list({a}), true);
    EXPECT_EQ(routeCount(u), 2);
    // The second row is only added: the unit's link stays on the first route, so the newest route
    // and the linked one now differ.
    EXPECT_EQ(linkedRoute(u), first);
}

TEST_F(RoutingTest, SlottingFailuresComeOutAsPlainExceptions)
{
    // A refusal by the building leaves no target; a bad area list is reported by its text.
    rule(1, b, "pr.styleno = 'B'");
    const int u = unit(itemA);
    // The area itself has no rule; it drops out because its building refuses the item.
    EXPECT_EQ(failureOf([&] { calculate(u, true, false, false, false, list({a})); }), calculateFailure(huNo(u)));
    EXPECT_EQ(failureOf([&] { calculate(u, true, false, false, false, "1,x"); }),
              "'x' is not a valid integer value");
}

TEST_F(RoutingTest, BinRoutes)
{
    TPgConnection &db = dm->dbMain();
    const int target = bin(a);
    const int routed = unit(itemA);
    calculate(routed, true, false, false, false, list({a}));
    // An empty failure means that the call returns quietly. Missing and already routed units are
    // ignored that way, while a missing bin raises an error.
    struct
    {
        const char *name;
        int huId;
        int binId;
        QString failure;
    } cases[] = {
        {"missing unit", -5, target, QString()},
        {"routed unit", routed, target, QString()},
        {"missing bin", unit(itemA), -5, "Target bin does not exist."},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(failureOf([&] { core->RouteHUToBin(*query, c.huId, c.binId); }), c.failure) << c.name;
        // Called outside a transaction, RouteHUToBin has to leave none open, whether it routed,
        // did nothing or threw.
        EXPECT_FALSE(db.InTransaction()) << c.name;
    }
    EXPECT_EQ(routeCount(routed), 1);

    rule(3, target, "pr.styleno = 'B'");
    const int refused = unit(itemA);
    EXPECT_EQ(failureOf([&] { core->RouteHUToBin(*query, refused, target); }),
              "A route could not be calculated because slotting rules denies these product(s) in the target bin.");
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(routeCount(refused), 0);

    // Inside the caller's transaction the route is the caller's to keep or undo.
    const int open = bin(a);
    // The call has to join the open transaction and not commit it; if it did, the rollback below
    // could not remove the route.
    db.StartTransaction();
    core->RouteHUToBinWithType(*query, 215, refused, open);
    EXPECT_TRUE(db.InTransaction());
    db.Rollback();
    EXPECT_EQ(routeCount(refused), 0);

    // The same unit and bin without a surrounding transaction: this time the route stays.
    // RouteHUToBin writes type 210, where the call above passed its own.
    core->RouteHUToBin(*query, refused, open);
    const Route r = lastRoute(refused);
    EXPECT_EQ(r.routeTypeId, 210);
    EXPECT_EQ(r.binId, open);
    EXPECT_EQ(r.areaId, a);
    EXPECT_EQ(r.buildingId, b);
    EXPECT_EQ(r.desc, binNo(open));
    EXPECT_EQ(r.expHU, 0);
    EXPECT_NE(linkedRoute(refused), 0);
}

TEST_F(RoutingTest, FindAllowedBin)
{
    int binId = 0;
    QString number;
    const int u = unit(itemA);
    const int bare = area(b);
    // An area without bins is no refusal: the result is true with bin id 0 and an empty number, so
    // callers have to check the id as well.
    EXPECT_TRUE(core->FindAllowedBin(*query, u, bare, binId, number)) << "an area without bins";
    EXPECT_EQ(binId, 0);
    EXPECT_TRUE(number.isEmpty());

    const int first = bin(a, 1);
    const int second = bin(a, 2);
    rule(3, first, "pr.styleno = 'B'");
    // Unlike the open-bin strategy, this search goes on after a refused bin and returns the next
    // one. It only looks: no route is written.
    EXPECT_TRUE(core->FindAllowedBin(*query, u, a, binId, number));
    EXPECT_EQ(binId, second);
    EXPECT_EQ(str(number), binNo(second));
    EXPECT_EQ(routeCount(u), 0);

    rule(2, a, "pr.styleno = 'B'");
    EXPECT_FALSE(core->FindAllowedBin(*query, u, a, binId, number));
    // When the area refuses the unit the result is false and the id -1, distinct from the 0 of an
    // area without bins.
    EXPECT_EQ(binId, -1);
}

TEST_F(RoutingTest, PalletRoutesAllOrNone)
{
    TPgConnection &db = dm->dbMain();
    // Sorted first among the putaway areas.
    const int putaway = area(b, "putawayarea = 1, areadesc = ' Put away '", "!P" + num(b));
    const std::string pallet = "PLT" + num(putaway);
    const int itemB = item("B");
    const int u1 = hu(HUSpec{bin(a), 1, 0, pallet});
    line(u1, itemA, 1);
    const int u2 = hu(HUSpec{bin(a), 1, 0, pallet});
    line(u2, itemB, 1);
    // This unit is on the same pallet but has its route already, so routing the pallet has to
    // leave it as it is.
    const int routedBefore = hu(HUSpec{bin(a), 1, 0, pallet});
    calculate(routedBefore, true, false, false, false, list({a}));

    EXPECT_EQ(failureOf([&] { core->RoutePalletToPutaway(*query, "  "); }), "Please specify pallet number for combine");
    db.StartTransaction();
    // Routing a pallet starts a transaction of its own to keep all or nothing, and so refuses to
    // run inside the caller's.
    EXPECT_EQ(failureOf([&] { core->RoutePalletToPutaway(*query, QString::fromStdString(pallet)); }),
              "SYSERR146: Transaction already started");
    db.Rollback();

    // Every putaway area refuses item B: nothing of the pallet is routed.
    testdb::exec("update areas set putawayarea = 1 where areaid = " + num(a));
    // The building now accepts style 'A' only. Unit u1 alone could be routed, but u2 cannot, and
    // the message names u2.
    rule(1, b, "pr.styleno = 'A'");
    onlyOwnAreasFlagged("putawayarea");
    // The pallet number is given with spaces around it and still finds its units.
    EXPECT_EQ(failureOf([&] { core->RoutePalletToPutaway(*query, QString::fromStdString(" " + pallet + " ")); }),
              putawayFailure(huNo(u2)));
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(routeCount(u1), 0);
    EXPECT_EQ(routeCount(u2), 0);

    // With the rule gone both units fit, and the same pallet is routed in one call.
    testdb::exec("delete from itemrules where targetid = " + num(b));
    core->RoutePalletToPutaway(*query, QString::fromStdString(pallet));
    for (int u : {u1, u2}) {
        const Route r = lastRoute(u);
        EXPECT_EQ(r.count, 1);
        EXPECT_EQ(r.areaId, putaway);
        EXPECT_TRUE(r.binNull);
        EXPECT_EQ(r.routeTypeId, 210);
        // The description joins the area's number and its areadesc, trimmed: ' Put away ' becomes
        // "Put away".
        EXPECT_EQ(r.desc, "!P" + num(b) + " - Put away");
        EXPECT_NE(linkedRoute(u), 0);
    }
    EXPECT_EQ(routeCount(routedBefore), 1);
    EXPECT_EQ(lastRoute(routedBefore).areaId, a);

    int areaId = 0;
    QString number;
    // For a routed unit the call reports false with area id 0 and does not throw.
    EXPECT_FALSE(core->RouteHUToPutawayAreaEx(*query, u1, areaId, number)) << "already routed";
    EXPECT_EQ(areaId, 0);
}

TEST_F(RoutingTest, FlowThroughArea)
{
    const int flow = area(b, "flowthrougharea = 1", "!F" + num(b));
    const int u = unit(itemA);
    // The old text shows that the call replaces the number and does not append to it.
    QString number = "stale";
    core->RouteHUToFlowThroughArea(*query, u, number);
    EXPECT_EQ(str(number), "!F" + num(b));
    EXPECT_EQ(lastRoute(u).areaId, flow);

    // The rule is set after the first unit was routed, so it affects only the second one.
    rule(2, flow, "pr.styleno = 'B'");
    const int other = unit(itemA);
    onlyOwnAreasFlagged("flowthrougharea");
    EXPECT_EQ(failureOf([&] { core->RouteHUToFlowThroughArea(*query, other, number); }),
              "Failed to determine Flow-Through area for HU");
    EXPECT_EQ(routeCount(other), 0);
}

TEST_F(RoutingTest, CalculatingNeedsAnOpenTransaction)
{
    const int u = unit(itemA);
    // Called directly, because the helper calculate would open the transaction whose absence is
    // tested here. The same arguments succeed through the helper below.
    EXPECT_EQ(failureOf([&] {
                  core->CalculateHURoute(*query, *query2, u, 202, true, false, false, false, list({a}), false, {}, false);
              }),
              "CalculateHURoute needs an open transaction.");
    EXPECT_EQ(routeCount(u), 0);
    calculate(u, true, false, false, false, list({a}));
    EXPECT_EQ(lastRoute(u).areaId, a);
}
