/*
 * Tests how TCAllocateLine finds stock for one order line and takes it, whole or by splitting a
 * line. The fixture builds bins, HUs and order lines, allocate() runs the service with the current
 * settings in a committed transaction, and small readers then check quantity, status, link and
 * route in the database. Later tests cover competing connections: stock locked by another run, and
 * stock that changed between search and take. The last one compares a service that keeps its
 * candidates with one that searches afresh for every line. In the checks, 1070 is stock left free
 * and 1100 is stock allocated to an order line.
 */
#include "stockfixture.h"

#include "testhelpers.h"

#include "orders/allocation/uAllocateLine.h"
#include "orders/allocation/uAllocateType.h"

#include <libpq-fe.h>

#include <functional>
#include <optional>

namespace allocate_line_test {

using stockfixture::join;
using stockfixture::scalarInt;

// A building with a source area, a target area, a staging and an expedite area, an item
// and an order line of its customer; the type takes units from the source and the
// target areas and routes to the target area itself.
class AllocateLine : public stockfixture::StockFixture
{
protected:
    void SetUp() override
    {
        StockFixture::SetUp();
        b = building();
        source = area(b);
        target = area(b);
        staging = area(b);
        expedite = area(b);
        sourceBin = bin(source);
        sourceBin2 = bin(source);
        targetBin = bin(target);
        itemA = item("ALA");
        customer = scalarInt("select customerid from items where itemid = " + num(itemA));
        product = scalarInt("select productid from items where itemid = " + num(itemA));
        task = scalarInt("select nextval('gen_taskid')");
        // The target area is listed as a source too, so stock already lying there is found and can
        // be reported as pick ready.
        type.SourceAreaIDList = QString::number(source) + u',' + QString::number(target);
        type.SourceHUTypeIDList = QStringLiteral("1,2");
        type.TargetAreaIDList = {QString::number(target)};
        type.TargetAreaOnly = true;
        // Smallest line first. Many of the expected results below depend on this order, for
        // instance which line is taken whole and which is split.
        type.StockOrderBy = QStringLiteral("hl.UnitQty");
        type.StagingAreaID = QString::number(staging);
    }

    // A line of a new order asking for qty of the item.
    TOrderLineToAllocate orderLineFor(int qty)
    {
        // Customer and product are those of itemA, since stock is matched to the order line
        // through them. The same figures are written to the database row, so the structure and the
        // row agree.
        TOrderLineToAllocate l;
        l.OrderLineID = orderLine();
        l.CustomerID = customer;
        l.ProductID = product;
        l.QtyNW = qty;
        testdb::exec("update orderline set customerid = " + num(customer) + ", productid = " + num(product)
                     + ", qtyordered = " + num(qty) + ", qtynw = " + num(qty) + " where orderlineid = "
                     + num(l.OrderLineID));
        return l;
    }

    // One HU in the bin holding one line of qty of the item; gives the line.
    int stock(int binId, int qty, int huType = 1)
    {
        // An HU of type 2 is also given the item in its own record; other types pass 0 there.
        const int h = hu(stockfixture::StockFixture::HUSpec{binId, huType, huType == 2 ? itemA : 0});
        return line(h, itemA, qty);
    }
    int huOf(int hl) { return scalarInt("select huid from huline where hulineid = " + num(hl)); }

    // A share of 0 selects the plain path and any other share the scaled one, so a scaled call
    // with 0 has to be made on the service directly. The commit is needed because col(), linked()
    // and routeArea() read over another connection. The service is built anew on each call and so
    // works with the settings as the test last left them.
    TLineAllocation allocate(const TOrderLineToAllocate &l, int share = 0)
    {
        TQueryTransaction transaction = StartQueryTransaction(*query, false);
        TCAllocateLine service(*core, *query, type, task);
        const TLineAllocation r = share ? service.AllocateLineScaled(l, share) : service.AllocateLineFromStock(l);
        transaction.Commit();
        return r;
    }

    // Takes any SQL expression over the line. Joining parts with || gives null as soon as one part
    // is null, which is why callers wrap a possibly empty taskid in coalesce.
    std::string col(int hl, const std::string &c)
    {
        return testdb::scalar("select " + c + " from huline where hulineid = " + num(hl));
    }
    // "qty:status" of the order line's stock, by line id.
    std::string linked(int orderLineId)
    {
        // Limited to this fixture's task, so stock given to the order line by another task doesn't
        // show.
        return testdb::scalar("select string_agg(unitqty || ':' || statusid, ',' order by hulineid) from huline "
                              "where orderlineid = " + num(orderLineId) + " and taskid = " + num(task));
    }
    int routeArea(int huId)
    {
        // Follows the route linked in huheader. An HU without one gives 0, and a huroute row that
        // merely names the HU isn't seen.
        return scalarInt("select coalesce(r.areaid, 0) from huheader h left join huroute r on r.routeid = h.routeid "
                         "where h.huid = " + num(huId));
    }

    TAllocateType type;
    int b = 0, source = 0, target = 0, staging = 0, expedite = 0, sourceBin = 0, sourceBin2 = 0, targetBin = 0;
    int itemA = 0, customer = 0, product = 0, task = 0;
};

TEST_F(AllocateLine, TakesWholeLinesThenSplitsWhatIsLeft)
{
    const int six = stock(sourceBin, 6);
    const int eight = stock(sourceBin2, 8);
    // A recognisable creation stamp, to show below that a split row inherits it from the line it
    // was cut from.
    testdb::exec("update huline set createdate = '2025-01-02 03:04:05', createuid = 42 where hulineid = " + num(eight));
    const TOrderLineToAllocate l = orderLineFor(10);

    // The line of 6 goes first and is taken whole, leaving 4 to find. The line of 8 is then split:
    // 4 stay on the old row, free and without a task, and 4 move to a new row for the order.
    const TLineAllocation r = allocate(l);
    EXPECT_EQ(r.Allocated, 10);
    EXPECT_EQ(r.PickReady + r.Packed + r.FullHUCount + r.FullHUQty, 0);
    EXPECT_EQ(col(six, "statusid || '/' || orderlineid || '/' || taskid"), "1100/" + num(l.OrderLineID) + "/" + num(task));
    EXPECT_EQ(col(eight, "unitqty || '/' || statusid || '/' || coalesce(taskid, 0)"), "4/1070/0");
    // The HU held one line before, so any other line in it is the row made by the split.
    const int split = scalarInt("select hulineid from huline where huid = " + num(huOf(eight)) + " and hulineid <> "
                                + num(eight));
    EXPECT_EQ(col(split, "unitqty || '/' || statusid || '/' || orderlineid"), "4/1100/" + num(l.OrderLineID));
    EXPECT_EQ(col(split, "createdate || '/' || createuid"), "2025-01-02 03:04:05/42");
    // Stock that has to move is routed by allocation to the target area.
    for (int hl : {six, eight}) {
        EXPECT_EQ(routeArea(huOf(hl)), target);
        EXPECT_EQ(scalarInt("select routetypeid from huroute where huid = " + num(huOf(hl))), 200);
    }
}

TEST_F(AllocateLine, TwoSplitsOfOneHUForOneLineEndInOneRow)
{
    const int eight = stock(sourceBin, 8);
    const TOrderLineToAllocate l = orderLineFor(10);
    // Two calls cut 2 and then 3 from the same line of 8. The second cut must be added to the row
    // made by the first, giving one row of 5 and 3 left over.
    EXPECT_EQ(allocate(l, 2).Allocated, 2);
    EXPECT_EQ(allocate(l, 3).Allocated, 3);
    EXPECT_EQ(linked(l.OrderLineID), "5:1100");
    EXPECT_EQ(col(eight, "unitqty"), "3");
}

TEST_F(AllocateLine, TheWholeHUPassTakesOnlyWholeUnroutedSingleLineHUs)
{
    type.FullHUFirst = true;
    type.FullHUSourceAreaIDList = QString::number(source);
    // Only this HU qualifies for an order of 10. The next has too many units, the third has the
    // right quantity but already carries a route, and the last is of type 2.
    const int ten = stock(sourceBin, 10);
    const int twelve = stock(sourceBin, 12);
    const int routedLine = stock(sourceBin, 10);
    // Both statements go in one call, so currval refers to the route id just drawn in the same
    // session.
    testdb::exec("insert into huroute (routeid, routetypeid, huid, buildingid, areaid, createuid) values "
                 "(nextval('gen_routeid'), 120, " + num(huOf(routedLine)) + ", " + num(b) + ", " + num(source) + ", 7);"
                 "update huheader set routeid = currval('gen_routeid') where huid = " + num(huOf(routedLine)));
    const int pick = stock(sourceBin, 10, 2);
    const TOrderLineToAllocate l = orderLineFor(10);

    const TLineAllocation r = allocate(l);
    EXPECT_EQ(r.FullHUCount, 1);
    // The units taken as whole HUs are included in Allocated as well, not reported in place of it.
    EXPECT_EQ(r.FullHUQty, 10);
    EXPECT_EQ(r.Allocated, 10);
    EXPECT_EQ(col(ten, "statusid"), "1100");
    for (int other : {twelve, routedLine, pick})
        EXPECT_EQ(col(other, "statusid || '/' || unitqty"), "1070/" + col(other, "unitqty"));
    // Checks that the larger HU was left intact at 12 and not opened to supply 10.
    EXPECT_EQ(col(twelve, "unitqty"), "12");
}

TEST_F(AllocateLine, PackedWholeHUsBecomeDespatchUnitsAndGoToTheExpediteArea)
{
    type.FullHUFirst = true;
    type.FullHUSourceAreaIDList = QString::number(source);
    type.PackFullHUs = true;
    for (bool withExpedite : {false, true}) {
        SCOPED_TRACE(withExpedite);
        type.ExpediteAreaID = withExpedite ? QString::number(expedite) : QString();
        // Fresh stock each round, since the HU of the previous round is already packed.
        const int ten = stock(sourceBin, 10);
        const TOrderLineToAllocate l = orderLineFor(10);
        const TLineAllocation r = allocate(l);
        EXPECT_EQ(r.Packed, 10);
        EXPECT_EQ(r.FullHUCount, 1);
        // Packing sets the line to 1300 instead of 1100 and turns the HU into type 4.
        EXPECT_EQ(col(ten, "statusid"), "1300");
        EXPECT_EQ(scalarInt("select hutypeid from huheader where huid = " + num(huOf(ten))), 4);
        // Without an expedite area a packed HU gets no route, which routeArea() reports as 0.
        EXPECT_EQ(routeArea(huOf(ten)), withExpedite ? expedite : 0);
    }
}

TEST_F(AllocateLine, TargetStockIsPickReadyAndOtherStockIsRouted)
{
    const struct
    {
        bool staging, noRoute;
    } cases[] = {{false, false}, {true, false}, {false, true}};
    for (const auto &c : cases) {
        // The trace number reads 10 for staging, 1 for no route and 0 for neither.
        SCOPED_TRACE(c.staging * 10 + c.noRoute);
        type.StageBeforePacking = c.staging;
        type.NoTargetRoute = c.noRoute;
        // The order for 10 uses up both lines, 3 in the target area and 7 outside it, so each
        // round leaves no free stock to disturb the next.
        const int there = stock(targetBin, 3);
        const int away = stock(sourceBin, 7);
        const TOrderLineToAllocate l = orderLineFor(10);
        const TLineAllocation r = allocate(l);
        // Units already in a target area count as PickReady with status 1105 and are not included
        // in Allocated.
        EXPECT_EQ(r.PickReady, 3);
        EXPECT_EQ(r.Allocated, 7);
        EXPECT_EQ(col(there, "statusid"), "1105");
        EXPECT_EQ(col(away, "statusid"), "1100");
        EXPECT_EQ(routeCount(huOf(there)), 0);
        if (c.noRoute) {
            EXPECT_EQ(routeCount(huOf(away)), 0);
        } else if (c.staging) {
            // Staged first: the linked route goes to staging, the target route stands beside it.
            EXPECT_EQ(routeArea(huOf(away)), staging);
            EXPECT_EQ(scalarInt("select count(*) from huroute where areaid = " + num(target) + " and huid = "
                                + num(huOf(away))), 1);
        } else {
            EXPECT_EQ(routeArea(huOf(away)), target);
        }
    }
}

TEST_F(AllocateLine, PickUnitsAndMixedHUsOutsideTheTargets)
{
    const int pick = stock(sourceBin, 5, 2);
    const int mixedHU = hu(sourceBin);
    const int mixed = line(mixedHU, itemA, 5);
    line(mixedHU, item("ALB"), 1);
    const TOrderLineToAllocate l = orderLineFor(10);
    // Under the default settings neither the type 2 HU nor the HU holding two items may be used
    // outside the target areas, so nothing is found although 10 units are there.
    EXPECT_EQ(allocate(l).Allocated, 0);
    EXPECT_EQ(col(pick, "statusid"), "1070");
    EXPECT_EQ(col(mixed, "statusid"), "1070");

    // With both settings on, the two HUs become available, and lines taken from them are marked in
    // ptlintalloc.
    type.PTLIntegration = true;
    type.UseMixedHUs = true;
    const TOrderLineToAllocate scaled = orderLineFor(10);
    EXPECT_EQ(allocate(scaled, 10).Allocated, 5); // the scaled path never takes a pick unit
    EXPECT_EQ(col(mixed, "statusid || '/' || ptlintalloc"), "1100/1");
    EXPECT_EQ(col(pick, "statusid"), "1070");
    // The first order line got nothing earlier and still asks for 10. The plain path now accepts
    // the type 2 HU, whose 5 units are all that is left.
    EXPECT_EQ(allocate(l).Allocated, 5);
    EXPECT_EQ(col(pick, "statusid || '/' || ptlintalloc || '/' || orderlineid"), "1100/1/" + num(l.OrderLineID));
}

TEST_F(AllocateLine, PartialHUFirstMarksTheOpenedHU)
{
    type.PartialHUFirst = true;
    type.UseMixedHUs = true;
    // This HU comes before the one with 9 because its line is smaller. It also holds a second
    // item, hence UseMixedHUs above.
    const int eight = stock(sourceBin, 8);
    const int other = line(huOf(eight), item("ALC"), 2);
    const int untouched = stock(sourceBin2, 9);
    const TOrderLineToAllocate l = orderLineFor(3);
    EXPECT_EQ(allocate(l).Allocated, 3);
    // The remaining 5 units stay free but carry the task, and so does the other item's line in the
    // same HU. A stock order that sorts by TaskID can then prefer an HU that is already open.
    EXPECT_EQ(col(eight, "statusid || '/' || taskid"), "1070/" + num(task));
    EXPECT_EQ(col(other, "statusid || '/' || taskid"), "1070/" + num(task));
    EXPECT_EQ(col(untouched, "coalesce(taskid, 0)"), "0");
}

TEST_F(AllocateLine, ByValueTakesTheUnitsThatCoverTheValue)
{
    // One unit is worth 3 and the line asks for a value of 10. Four units give 12 and are taken
    // only if exceeding the value is allowed. Otherwise nothing is taken, not even the three units
    // worth 9.
    type.UseItemAttValue = true;
    type.UseItemAttValueX = QStringLiteral("ItemAttValue1");
    testdb::exec("update items set itemattvalue1 = 3 where itemid = " + num(itemA));
    for (bool over : {false, true}) {
        SCOPED_TRACE(over);
        type.ItemAttValueOverAllocate = over;
        const int five = stock(sourceBin, 5);
        TOrderLineToAllocate l = orderLineFor(5);
        l.ItemAttValue = 10;
        l.ItemAttValueEnabled = true;
        const TLineAllocation r = allocate(l);
        EXPECT_EQ(r.Allocated, over ? 4 : 0);
        EXPECT_DOUBLE_EQ(r.AllocatedValue, over ? 12.0 : 0.0);
        EXPECT_EQ(col(five, "unitqty"), over ? "1" : "5");
        // Takes the rest out of the free stock, so the next round finds only its own line.
        testdb::exec("update huline set statusid = 1063 where huid = " + num(huOf(five)));
    }
}

TEST_F(AllocateLine, ExpiredAndUnreadableExpiriesAreLeft)
{
    type.ExpiryField = QStringLiteral("ItemAtt3");
    type.WithinExpiry = true;
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    const QString later = QDate::currentDate().addDays(30).toString(QStringLiteral("yyyyMMdd"));
    const struct
    {
        QString value;
        bool within;
        // Units taken out of the 4 in stock. A date with seven digits or with month 13 is refused.
        // Today's date already counts as expired: it yields 0 when unexpired stock is wanted and 4
        // when expired stock is. A date 30 days ahead gives the reverse.
        int taken;
    } cases[] = {{QStringLiteral("2026031"), true, 0}, {QStringLiteral("20261310"), true, 0},
                 {today, true, 0}, {later, true, 4}, {today, false, 4}, {later, false, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value.toStdString() + (c.within ? " within" : " expired"));
        type.WithinExpiry = c.within;
        // Each round has an item of its own with its own expiry, moved to the product and customer
        // of the order line so that the search matches it.
        const int attItem = item("ALE");
        testdb::exec("update items set itematt3 = '" + c.value.toStdString() + "', productid = " + num(product)
                     + ", customerid = " + num(customer) + " where itemid = " + num(attItem));
        const int h = hu(sourceBin);
        const int hl = line(h, attItem, 4);
        const TOrderLineToAllocate l = orderLineFor(4);
        EXPECT_EQ(allocate(l).Allocated, c.taken);
        testdb::exec("update huline set statusid = 1063 where hulineid = " + num(hl));
    }
}

TEST_F(AllocateLine, NothingNewOrNoStock)
{
    // A quantity of 0 is refused with an error, whereas a valid quantity without stock, further
    // down, simply returns zero figures.
    const TOrderLineToAllocate none = orderLineFor(0);
    TQueryTransaction transaction = StartQueryTransaction(*query, false);
    TCAllocateLine service(*core, *query, type, task);
    EXPECT_EQ(failureOf([&] { service.AllocateLineFromStock(none); }),
              QStringLiteral("SYSERR774: Cannot allocate a zero (or less) ordered quantity"));
    // The share is checked as well: the order line asks for 5, but a share of 0 is still refused.
    EXPECT_EQ(failureOf([&] { service.AllocateLineScaled(orderLineFor(5), 0); }),
              QStringLiteral("SYSERR774: Cannot allocate a zero (or less) ordered quantity"));
    transaction.Rollback();

    const TOrderLineToAllocate l = orderLineFor(5);
    const TLineAllocation r = allocate(l);
    EXPECT_EQ(r.Allocated + r.PickReady + r.Packed + r.FullHUCount + r.FullHUQty, 0);
    // A run that finds nothing must not leave its task on any stock line or route.
    EXPECT_EQ(scalarInt("select count(*) from huline where taskid = " + num(task)), 0);
    EXPECT_EQ(scalarInt("select count(*) from huroute where taskid = " + num(task)), 0);
}

TEST_F(AllocateLine, ACandidateAnotherRunHoldsIsPassedOver)
{
    // The smaller line sorts first, so it is the one this run would normally take.
    const int first = stock(sourceBin, 4);
    const int second = stock(sourceBin2, 6);
    const TOrderLineToAllocate mine = orderLineFor(4);
    const TOrderLineToAllocate theirs = orderLineFor(4);
    // The other workstation takes the first candidate and holds it while this run searches.
    PGconn *other = PQconnectdb(testdb::conninfo().c_str());
    ASSERT_EQ(PQstatus(other), CONNECTION_OK);
    PQclear(PQexec(other, "begin"));
    // The update isn't committed yet, so its row lock is held while this run searches.
    PQclear(PQexec(other, ("update huline set statusid = 1100, taskid = -5, orderlineid = " + num(theirs.OrderLineID)
                           + " where hulineid = " + num(first)).c_str()));

    // This call must skip the locked row and not wait for it. The commit that releases the lock
    // comes only after the call returns, on the same thread, so waiting would never end. The 4
    // units are split from the line of 6, leaving 2.
    const TLineAllocation r = allocate(mine);
    PQclear(PQexec(other, "commit"));
    PQfinish(other);
    EXPECT_EQ(r.Allocated, 4);
    EXPECT_EQ(col(first, "orderlineid"), num(theirs.OrderLineID));
    EXPECT_EQ(col(second, "unitqty || '/' || statusid"), "2/1070");
    EXPECT_EQ(linked(mine.OrderLineID), "4:1100");
    // The stock went once: to them, to this run, and the rest is still free.
    EXPECT_EQ(linked(theirs.OrderLineID), "");
    // The other order line does hold its 4 units, but under task -5, which linked() filters out.
    EXPECT_EQ(scalarInt("select sum(unitqty) from huline where orderlineid = " + num(theirs.OrderLineID)), 4);
    EXPECT_EQ(scalarInt("select sum(unitqty) from huline where huid in (" + join(m_hus) + ")"), 10);
}

// A take repeats everything the search asked of its stock: a candidate whose line, HU,
// bin, area or expiry another workstation changed since the search read it is refused,
// whole or split, and nothing is written; an unchanged one is taken.
TEST_F(AllocateLine, ATakeRefusesStockThatChangedSinceItsSearch)
{
    type.ExpiryField = QStringLiteral("ItemAtt3");
    type.WithinExpiry = true;
    const std::string later = QDate::currentDate().addDays(30).toString(QStringLiteral("yyyyMMdd")).toStdString();
    // The staging area isn't among the source areas, so an HU moved to this bin is no longer
    // allowed stock.
    const int awayBin = bin(staging);
    const struct
    {
        const char *what;
        std::function<std::string(int hl, int h, int binId, int itemId)> change;
    } cases[] = {
        {"nothing", [](int, int, int, int) { return std::string("select 1"); }},
        {"line given to another order", [](int hl, int, int, int) {
             return "update huline set statusid = 1100 where hulineid = " + num(hl); }},
        {"line's units", [](int hl, int, int, int) { return "update huline set unitqty = 9 where hulineid = " + num(hl); }},
        {"HU in a stocktake", [](int, int h, int, int) { return "update huheader set statusid = 1054 where huid = " + num(h); }},
        {"HU's type", [](int, int h, int, int) { return "update huheader set hutypeid = 4 where huid = " + num(h); }},
        {"HU moved in its area", [this](int, int h, int, int) {
             // The new bin is in the same source area and would be allowed in itself. The take is
             // still refused because the candidate was read in another bin.
             return "update huheader set binid = " + num(sourceBin2) + " where huid = " + num(h); }},
        {"HU moved out of the source areas", [awayBin](int, int h, int, int) {
             return "update huheader set binid = " + num(awayBin) + " where huid = " + num(h); }},
        {"bin moved to another area", [this](int, int, int binId, int) {
             // Neither the line nor the HU changes here, so the take has to look at the area of
             // the bin again.
             return "update bins set areaid = " + num(staging) + " where binid = " + num(binId); }},
        {"expiry passed", [](int, int, int, int itemId) {
             return "update items set itematt3 = '20000101' where itemid = " + num(itemId); }},
    };
    for (bool whole : {true, false}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (whole ? ", whole" : ", split"));
            // Bin and item are new in each round because some cases change them for good: the
            // change is made through testdb and the rollback at the end doesn't undo it.
            const int binId = bin(source);
            const int attItem = item("ALT");
            testdb::exec("update items set itematt3 = '" + later + "', productid = " + num(product) + ", customerid = "
                         + num(customer) + " where itemid = " + num(attItem));
            const int h = hu(binId);
            const int hl = line(h, attItem, 8);
            // Asking for 8 matches the line exactly and suits a whole take; asking for 3 leaves 5
            // and needs a split.
            const TOrderLineToAllocate l = orderLineFor(whole ? 8 : 3);
            TQueryTransaction transaction = StartQueryTransaction(*query, false);
            TCAllocateLine service(*core, *query, type, task);
            std::optional<TStockCandidate> seen;
            // The search happens before the change, so the candidate handed to the take below
            // describes the stock as it was.
            for (const TStockCandidate &candidate : service.ReadCandidates(l, type.SourceAreaIDList, true))
                if (candidate.HULineID == hl)
                    seen = candidate;
            ASSERT_TRUE(seen);
            testdb::exec(c.change(hl, h, binId, attItem));
            const bool taken = whole ? service.TakeWhole(*seen, l, kAllocatedStatus, false)
                                     : service.TakeSplit(*seen, l, 3, kAllocatedStatus);
            EXPECT_EQ(taken, std::string(c.what) == "nothing");
            // Counted on the run's own connection, as the take isn't committed. A whole take links
            // the existing line and a split links one new line, so success gives 1 either way.
            RunSQL(*query, QStringLiteral("select count(*) from huline where orderlineid = %1").arg(l.OrderLineID));
            EXPECT_EQ(query->Fields(0).AsInteger(), taken ? 1 : 0);
            query->Close();
            transaction.Rollback();
            // The line would otherwise remain free stock for the same product and turn up in later
            // searches.
            testdb::exec("update huline set statusid = 1063 where hulineid = " + num(hl));
        }
    }
}

// Kept candidates follow what the lines do to them (splits, whole takes, merges, marks of
// opened HUs, line counts, routes): lines over mixed HUs, more than a first read's worth,
// end exactly as with a fresh search for every line, whatever the stock order.
TEST_F(AllocateLine, KeptCandidatesEndAsFreshSearchesDo)
{
    const int itemB = item("ALB");
    const int customerB = scalarInt("select customerid from items where itemid = " + num(itemB));
    const int productB = scalarInt("select productid from items where itemid = " + num(itemB));
    const int bins[] = {sourceBin, sourceBin2, targetBin};
    // Builds 24 HUs spread over the three bins with uneven contents. For n = 1 the HU is in
    // sourceBin2 with 8 and 3 of itemA (7 % 9 + 1 and 1 % 4 + 2) and 2 of itemB (1 % 5 + 1).
    for (int n = 0; n < 24; ++n) {
        const int h = hu(bins[n % 3]);
        line(h, itemA, n * 7 % 9 + 1);
        if (n % 2)
            line(h, itemA, n % 4 + 2);
        if (n % 3 == 1)
            line(h, itemB, n % 5 + 1);
    }
    std::vector<TOrderLineToAllocate> lines;
    for (int qty : {4, 7, 3, 12, 5, 2, 40, 6, 1, 8, 9, 3}) {
        lines.push_back(orderLineFor(qty));
        // Quantities divisible by 3 are followed by a line for itemB, so searches for two products
        // alternate: 12 is followed by one for 12 / 3 + 1 = 5.
        if (qty % 3 == 0) {
            TOrderLineToAllocate b = orderLineFor(qty / 3 + 1);
            b.CustomerID = customerB;
            b.ProductID = productB;
            testdb::exec("update orderline set customerid = " + num(customerB) + ", productid = " + num(productB)
                         + " where orderlineid = " + num(b.OrderLineID));
            lines.push_back(b);
        }
    }
    // The stock, the lines' figures and the routes, without the ids the run draws, as the
    // run's own transaction sees them.
    const std::string hus = join(m_hus);
    auto inRun = [&](const std::string &sql) {
        RunSQL(*query, QString::fromStdString(sql));
        const std::string text = query->Fields(0).AsString().toStdString();
        query->Close();
        return text;
    };
    // Runs all lines in one transaction and rolls it back, so each call starts from the same stock
    // and two results can be compared as text. One service handles all the lines, since candidates
    // can be kept only within it.
    auto outcome = [&](bool keep) {
        TQueryTransaction transaction = StartQueryTransaction(*query, false);
        TCAllocateLine service(*core, *query, type, task);
        service.KeepCandidates(keep);
        std::string given;
        for (const TOrderLineToAllocate &l : lines) {
            const TLineAllocation r = service.AllocateLineFromStock(l);
            given += num(r.Allocated) + "/" + num(r.PickReady) + " ";
        }
        // Line ids decide the order of the rows but aren't printed, because rows made by splits
        // draw new ids in each run.
        given += inRun("select string_agg(huid || ':' || itemid || ':' || unitqty || ':' || statusid || ':' || "
                                "coalesce(orderlineid, 0) || ':' || (taskid is not null), ' ' order by huid, hulineid) "
                                "from huline where huid in (" + hus + ")");
        given += " | " + inRun("select string_agg(h.huid || ':' || h.hutypeid || ':' || coalesce(r.areaid, 0) || ':' "
                               "|| coalesce(r.routetypeid, 0), ' ' order by h.huid) from huheader h "
                               "left join huroute r on r.routeid = h.routeid where h.huid in (" + hus + ")");
        transaction.Rollback();
        return given;
    };
    const struct {
        const char *order;
        bool partialFirst, fullHUFirst, packFullHUs;
    } cases[] = {{"hl.TaskID NULLS last, hl.UnitQty", true, false, false},
                 {"hl.TaskID NULLS last, hl.UnitQty DESC, bn.BinNo", true, false, true},
                 {"bn.BinNo DESC, hl.UnitQty", false, true, false},
                 {"hh.HUNO DESC, hl.TaskID NULLS last", true, true, false},
                 {"hl.UnitQty + 0", true, false, false}}; // not followed: read every time
    type.FullHUSourceAreaIDList = QString::number(source) + u',' + QString::number(target);
    for (const auto &c : cases) {
        type.StockOrderBy = QString::fromLatin1(c.order);
        type.PartialHUFirst = c.partialFirst;
        type.FullHUFirst = c.fullHUFirst;
        type.PackFullHUs = c.packFullHUs;
        const std::string fresh = outcome(false);
        // Makes sure that the fresh run allocated something; two runs that did nothing would also
        // be equal.
        EXPECT_NE(fresh.find(":1100:"), std::string::npos) << c.order;
        EXPECT_EQ(outcome(true), fresh) << c.order;
    }
}

} // namespace allocate_line_test
