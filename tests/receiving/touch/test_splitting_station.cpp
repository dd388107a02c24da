/*
 * Exercises TCSplittingStation against a PostgreSQL database: splitting units of an item from one
 * HU into another, moving a whole HU to a bin, and reading a task's target areas. The splitting
 * and moving tests build HUs, lines, orders or tasks through the fixture, act through the helpers
 * or an explicit transaction, and then read the tables back with SQL. What is checked is therefore
 * the stored state: line quantities and statuses, header fields, order line counters and movements
 * rows. Refusals are compared by their exact text, together with proof that nothing was left half
 * done. The last two tests hold a transaction open while a second workstation works on the same
 * HU, so there the order of commits matters.
 */
#include <gtest/gtest.h>

#include "core/db/uDatabasePG.h"
#include "receiving/touch/uSplittingStation.h"
#include "splittingstation_fixture.h"
#include "testhelpers.h"
#include "testvalues.h"

#include <vector>

using namespace testvalues;

namespace {

// Wraps the two station operations so that a test can compare the refusal as a string, and adds a
// counter for journal rows. Both wrappers commit on success, so a test that needs its transaction
// held open has to call TCSplittingStation directly.
class SplittingStation : public splitstationtest::SplittingStationFixture
{
protected:
    // The split in a transaction of its own; the refusal's text, empty on success.
    QString split(const std::string &sourceNo, int itemId, int orderId, const std::string &destNo, int qty)
    {
        const QString failure = failureOf([&] {
            // The transaction lives inside the lambda. When Split throws, Commit is skipped and
            // the object goes out of scope, which is what the rollback checks in the refusal tests
            // depend on.
            TQueryTransaction transaction = StartQueryTransaction(*query, false);
            // A new station object is built for each call, so no state inside it carries over from
            // one split to the next; a second split sees only what the first one committed.
            TCSplittingStation(*core, *query)
                .Split(QString::fromStdString(sourceNo), itemId, orderId, QString::fromStdString(destNo), qty,
                       station());
            transaction.Commit();
        });
        huIdOf(destNo);
        return failure;
    }

    // Same contract as split: one committed transaction on success, otherwise the refusal's text
    // with the changes dropped.
    QString move(const std::string &huNo, int binId)
    {
        return failureOf([&] {
            TQueryTransaction transaction = StartQueryTransaction(*query, false);
            TCSplittingStation(*core, *query).MoveHUToBin(QString::fromStdString(huNo), binId);
            transaction.Commit();
        });
    }

    // Counts the rows of one transaction type that name the HU on either side. A bin move writes
    // the same HU as both source and target, and the "or" still counts that row once.
    int movements(int huId, int tranType)
    {
        return Int("select count(*) from movements where trantypeid = " + S(tranType) + " and (fromhuid = " + S(huId) +
                   " or tohuid = " + S(huId) + ")");
    }
};

} // namespace

TEST_F(SplittingStation, FiveUnitsOfTwoLinesOfThreeTakeTheFirstLineWholeAndTwoOfTheSecond)
{
    std::vector<int> lines;
    const int orderA = order(lines, 2);
    const int source = storageHU(otherBin, 0, "N");
    // The two lines agree in item, quantity and status and differ only in their order line, so the
    // result shows both the order of taking and that stock of different order lines is not merged
    // at the destination.
    const int first = line(source, itemA, 3, 1105, lines[0]);
    const int second = line(source, itemA, 3, 1105, lines[1]);
    const std::string dest = freshHUNo();

    // Five units are taken as 3 + 2: the first line is used up, the second gives two and keeps 3 -
    // 2 = 1.
    ASSERT_EQ(split(huNo(source), itemA, orderA, dest, 5), "");
    const int destId = huIdOf(dest);
    ASSERT_GT(destId, 0);
    EXPECT_EQ(qtyOf(first), -1); // deleted
    EXPECT_EQ(qtyOf(second), 1);
    // Ordered by hulineid, so the expected text also fixes the sequence in which the destination
    // lines were created: the three units first, then the two.
    EXPECT_EQ(testdb::scalar("select string_agg(unitqty || '/' || orderlineid || '/' || statusid, ',' order by "
                             "hulineid) from huline where huid = " +
                             S(destId)),
              S(3) + "/" + S(lines[0]) + "/1105," + S(2) + "/" + S(lines[1]) + "/1105");

    // One journal row per line taken, from the source where it stood to the station.
    const std::string journal = testdb::scalar(
        "select string_agg(m.tranqty || ':' || m.fromhuno || '>' || m.tohuno || ':' || m.frombinid || '>' || "
        "m.tobinid || ':' || m.toareaid || ':' || m.tobuildingid || ':' || m.orderlineid || ':' || m.tranuid || ':' "
        "|| (m.hulineid = d.hulineid) || ':' || m.note1, ',' order by m.tranid) from movements m join huline d on "
        "d.huid = m.tohuid and d.orderlineid = m.orderlineid where m.trantypeid = 114 and m.fromhuid = " +
        S(source));
    // From the source's bin to the station's bin, then the station's area and building: the part
    // that both expected journal rows share.
    const std::string place = S(otherBin) + ">" + S(stationBin) + ":" + S(stationArea) + ":" + S(buildingId);
    // The "true" in each row says that the journal names the destination's line, not the source's.
    // The join on order line pairs each movement with one destination line, because the two lines
    // carry different order lines.
    EXPECT_EQ(journal, "3:" + huNo(source) + ">" + dest + ":" + place + ":" + S(lines[0]) + ":" + S(kUser) +
                           ":true:N1," + "2:" + huNo(source) + ">" + dest + ":" + place + ":" + S(lines[1]) + ":" +
                           S(kUser) + ":true:N1");
    EXPECT_EQ(movements(source, 114), 2);
}

TEST_F(SplittingStation, ANewDestinationIsAStorageHUInTheStationBinWithTheSourcesDeliveryAndNotes)
{
    // The prefix "Case" shows up below as the notes Case1, Case2 and Case3, which the new header
    // has to take over along with delivery 880001.
    const int source = storageHU(otherBin, 880001, "Case");
    line(source, itemA, 4);
    const std::string dest = freshHUNo();

    ASSERT_EQ(split(huNo(source), itemA, 0, dest, 1), "");
    // The route is tested with "is null" because joining a null into the text would turn the whole
    // result into null.
    EXPECT_EQ(testdb::scalar("select hutypeid || '|' || statusid || '|' || binid || '|' || deliveryid || '|' || note1 "
                             "|| '|' || note2 || '|' || note3 || '|' || createuid || '|' || (routeid is null) from "
                             "huheader where huno = '" +
                             dest + "'"),
              "1|1053|" + S(stationBin) + "|880001|Case1|Case2|Case3|" + S(kUser) + "|true");
    EXPECT_EQ(Int("select unitqty from huline where huid = " + S(huIdOf(dest))), 1);
    EXPECT_EQ(Int("select unitqty from huline where huid = " + S(source)), 3);

    // Splitting again into it adds to the line of the same item and status.
    ASSERT_EQ(split(huNo(source), itemA, 0, dest, 2), "");
    // A single "3" proves the merge, 1 + 2 in one line; a separate line for the second split would
    // read "1,2".
    EXPECT_EQ(testdb::scalar("select string_agg(unitqty::text, ',') from huline where huid = " + S(huIdOf(dest))), "3");

    // A source without notes or delivery gives a destination without them.
    const int plain = storageHU(otherBin);
    line(plain, itemA, 2);
    const std::string plainDest = freshHUNo();
    ASSERT_EQ(split(huNo(plain), itemA, 0, plainDest, 1), "");
    EXPECT_EQ(testdb::scalar("select (deliveryid is null) || '|' || (note1 is null) from huheader where huno = '" +
                             plainDest + "'"),
              "true|true");
}

TEST_F(SplittingStation, RefusalsLeaveBothHUsAsTheyWere)
{
    std::vector<int> linesA, linesB;
    const int orderA = order(linesA);
    order(linesB);
    const int source = storageHU(otherBin, 880010);
    const int freeLine = line(source, itemA, 5);
    // The item exists but has no line in the source, so the refusal concerns the HU's contents and
    // not an unknown item.
    const int otherItem = item("SPLOTHER");

    // Shares delivery 880010 with sourceOfA, so the delivery test passes and the split gets as far
    // as the comparison of orders.
    const int destOfB = storageHU(otherBin, 880010);
    line(destOfB, itemA, 1, 1105, linesB[0]);
    const int destOtherDelivery = storageHU(otherBin, 880011);
    const int destNoStorage = hu(HUSpec{otherBin, 4});
    // A storage HU (type 1) with the source's delivery, where only status 1055 stands in the way;
    // the idle status seen on a new destination is 1053.
    const int destBusy = hu(HUSpec{otherBin, 1, 0, {}, std::nullopt, 880010, 1055});
    const int destSameDelivery = storageHU(otherBin, 880010);
    const int destRouted = storageHU(otherBin, 880010);
    testdb::exec("update huheader set routeid = 990001 where huid = " + S(destRouted));

    const int routedSource = storageHU(otherBin);
    line(routedSource, itemA, 2);
    testdb::exec("update huheader set routeid = 990002 where huid = " + S(routedSource));
    // Status 1054 here and 1055 on the busy destination, so two different statuses other than idle
    // are covered.
    const int busySource = hu(HUSpec{otherBin, 1, 0, {}, std::nullopt, 0, 1054});
    line(busySource, itemA, 2);
    const int heldSource = storageHU(otherBin, 880010);
    line(heldSource, itemA, 2, 1063);
    const int allocatedSource = storageHU(otherBin);
    line(allocatedSource, itemA, 5, 1100, linesA[0]);
    const int sourceOfA = storageHU(otherBin, 880010);
    line(sourceOfA, itemA, 2, 1105, linesA[0]);

    const std::string src = huNo(source);
    // The setting is given no value, and the "another delivery" row expects that to refuse the
    // split just as "FALSE" does in the next test.
    setKey("Allow_Multi_Delivery_Combine", std::nullopt);
    struct Case {
        const char *what;
        std::string source;
        int item, order;
        std::string dest;
        int qty;
        QString message;
    };
    // The order of the rows is free, since a refused split leaves the data as it was. The fresh
    // numbers are drawn while the list is built, so no two rows share a new destination.
    const std::vector<Case> cases = {
        {"no source", "SPLNONE", itemA, 0, freshHUNo(), 1, "Source HU does not exist"},
        {"source not idle", huNo(busySource), itemA, 0, freshHUNo(), 1, "Source HU is not in IDLE status"},
        {"source routed", huNo(routedSource), itemA, 0, freshHUNo(), 1,
         "Source HU has a route against it. Cannot split out of a routed HU"},
        {"item not in source", src, otherItem, 0, freshHUNo(), 1, "Item does not exist in source HU"},
        {"held first line", huNo(heldSource), itemA, 0, freshHUNo(), 1,
         "Item is not in available, allocated or pick ready status. Cannot split."},
        {"destination not storage", src, itemA, 0, huNo(destNoStorage), 1, "Destination HU is not a storage type."},
        {"destination not idle", src, itemA, 0, huNo(destBusy), 1, "Destination HU is not in IDLE status."},
        {"destination routed", src, itemA, 0, huNo(destRouted), 1,
         "Destination HU has a route, cannot split into this HU."},
        {"another delivery", src, itemA, 0, huNo(destOtherDelivery), 1,
         "Cannot split multiple deliveries into one HU."},
        {"another order", huNo(sourceOfA), itemA, orderA, huNo(destOfB), 1,
         "Destination HU contains stock for a different order. Cannot combine multiple orders into one HU."},
        {"more than there is", src, itemA, 0, huNo(destSameDelivery), 6,
         "There is not enough units in the source HU to split out 6 unit/s."},
        // Allocated stock passes the status test but is not counted as available.
        {"allocated stock", huNo(allocatedSource), itemA, orderA, freshHUNo(), 1,
         "There is not enough units in the source HU to split out 1 unit/s."},
        {"into itself", src, itemA, 0, src, 1, "The destination HU is the source HU. Scan a different destination HU."},
    };
    // Taken after the setup and before the first attempt, so any header or journal row that
    // survives a refused split shows up as a difference.
    const int huCount = Int("select count(*) from huheader");
    const int journal = Int("select count(*) from movements");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(split(c.source, c.item, c.order, c.dest, c.qty), c.message);
    }
    EXPECT_EQ(Int("select count(*) from huheader"), huCount);
    EXPECT_EQ(Int("select count(*) from movements"), journal);
    // The case that asks for 6 of these 5 units must not leave a partial withdrawal behind.
    EXPECT_EQ(qtyOf(freeLine), 5);
    // The destination was brought into the station before the count refused the split.
    EXPECT_EQ(Int("select binid from huheader where huid = " + S(destSameDelivery)), otherBin);
}

TEST_F(SplittingStation, AcrossDeliveriesOnlyWithTheSettingAndNeverWithHeldOrCheckedStock)
{
    // Four available units and two held ones. Asking for 6 needs both lines, while 3 can be met
    // from the available line alone. Because the available line comes first, the status test on
    // the first line passes and the later refusal for crossing deliveries is the one reached.
    const int source = storageHU(otherBin, 880020);
    const int available = line(source, itemA, 4, 1070);
    const int held = line(source, itemA, 2, 1063);
    const int dest = storageHU(otherBin, 880021);
    const int destWithoutDelivery = storageHU(otherBin);
    const std::string src = huNo(source);

    setKey("Allow_Multi_Delivery_Combine", "FALSE");
    EXPECT_EQ(split(src, itemA, 0, huNo(dest), 1), "Cannot split multiple deliveries into one HU.");

    // The available line goes first; the held one stops the split, and the whole of it
    // rolls back.
    setKey("Allow_Multi_Delivery_Combine", "TRUE");
    for (int status : {1063, 1064}) {
        SCOPED_TRACE(status);
        testdb::exec("update huline set statusid = " + S(status) + " where hulineid = " + S(held));
        EXPECT_EQ(split(src, itemA, 0, huNo(dest), 6), "Unable to split across deliveries with stock on hold ot QCed");
        // Still 4, although these units were taken before the held line was reached. The
        // destination must likewise be empty, which shows that both sides were undone.
        EXPECT_EQ(qtyOf(available), 4);
        EXPECT_EQ(Int("select count(*) from huline where huid = " + S(dest)), 0);
    }

    // Available stock crosses, and the destination loses its delivery.
    EXPECT_EQ(split(src, itemA, 0, huNo(dest), 3), "");
    EXPECT_EQ(qtyOf(available), 1);
    EXPECT_EQ(testdb::scalar("select (deliveryid is null) || '|' || binid from huheader where huid = " + S(dest)),
              "true|" + S(stationBin));

    // A destination without a delivery takes stock of any delivery and stays without one.
    setKey("Allow_Multi_Delivery_Combine", std::nullopt);
    // Uses the last available unit, 4 - 3 - 1 = 0. It passes with the setting unset, so a
    // destination with no delivery does not count as a second delivery.
    EXPECT_EQ(split(src, itemA, 0, huNo(destWithoutDelivery), 1), "");
    EXPECT_EQ(testdb::scalar("select (deliveryid is null)::text from huheader where huid = " + S(destWithoutDelivery)),
              "true");
}

TEST_F(SplittingStation, TheLastUnitsArchiveTheSourceWithReason140)
{
    const int source = storageHU(otherBin);
    line(source, itemA, 2);
    const std::string dest = freshHUNo();
    // Two of two units leave the source empty. Its header then moves from huheader to huarchive,
    // and both units must be found at the destination.
    ASSERT_EQ(split(huNo(source), itemA, 0, dest, 2), "");
    EXPECT_EQ(Int("select count(*) from huheader where huid = " + S(source)), 0);
    EXPECT_EQ(Int("select archivereasonid from huarchive where huid = " + S(source)), 140);
    EXPECT_EQ(Int("select sum(unitqty) from huline where huid = " + S(huIdOf(dest))), 2);
}

TEST_F(SplittingStation, TaskTargetAreasAreTheNumbersOfTheListAndTheExpediteArea)
{
    // Entries are trimmed and read as whole decimal numbers: " 3" gives 3 and "007 " gives 7,
    // while "x", the empty entry and "1e2" are dropped. The list's order is kept, and an expedite
    // area of 0 adds nothing.
    EXPECT_EQ(TCSplittingStation::TaskTargetAreas(QStringLiteral(" 3, x,12,,007 ,1e2"), 0), (QList<int>{3, 12, 7}));
    EXPECT_EQ(TCSplittingStation::TaskTargetAreas(QString(), 9), (QList<int>{9}));
    EXPECT_EQ(TCSplittingStation::TaskTargetAreas(QStringLiteral("112"), 0), (QList<int>{112}));
}

TEST_F(SplittingStation, MovingIntoATargetAreaMakesAllocatedStockPickReadyAndMovingOutReversesIt)
{
    std::vector<int> lines;
    order(lines, 2);
    // The two tasks reach the station area by different ways, one through a list that also holds
    // an unusable entry and a foreign area, the other through the expedite area with an empty
    // list. Both lines must react alike.
    const int targetTask = task("x, " + S(stationArea) + ",99999");
    const int expediteTask = task("", stationArea);
    const int movingHU = storageHU(otherBin, 0, "M");
    testdb::exec("update huheader set palletno = 'P1', stackdate = null where huid = " + S(movingHU));
    const int allocated = taskLine(movingHU, itemA, 4, 1100, lines[0], targetTask);
    const int expedited = taskLine(movingHU, itemA, 2, 1100, lines[1], expediteTask);
    const int free = line(movingHU, itemA, 3);
    // The order lines' allocated quantities are set to match the stock lines, 4 and 2, so the move
    // has exact amounts to shift between qtyal and qtypr.
    testdb::exec("update orderline set qtyal = 4 where orderlineid = " + S(lines[0]));
    testdb::exec("update orderline set qtyal = 2 where orderlineid = " + S(lines[1]));
    // Gives the line statuses in order of hulineid, then qtyal/qtypr for each order line. At the
    // start that would be "1100,1100,1070", with 4 and 2 allocated.
    auto state = [&] {
        return testdb::scalar("select string_agg(statusid::text, ',' order by hulineid) from huline where huid = " +
                              S(movingHU)) +
               " " +
               testdb::scalar("select string_agg(qtyal || '/' || qtypr, ',' order by orderlineid) from "
                              "orderline where orderlineid in (" +
                              S(lines[0]) + "," + S(lines[1]) + ")");
    };

    ASSERT_EQ(move(huNo(movingHU), stationBin), "");
    // Both allocated lines went from 1100 to 1105 and their quantities from allocated to pick
    // ready. The free line keeps 1070, as it has no order line to update.
    EXPECT_EQ(state(), "1105,1105,1070 0/4,0/2");
    EXPECT_EQ(testdb::scalar("select binid || '|' || (palletno is null) || '|' || (stackdate > now() - interval '1 "
                             "hour') from huheader where huid = " +
                             S(movingHU)),
              S(stationBin) + "|true|true");
    // Read before the next move, which would add three more rows of type 110 for this HU. The
    // pallet number P1 must survive in the journal although the header has just lost it. The
    // coalesce calls are needed for the free line: a null order would make its text null, and
    // string_agg skips nulls.
    EXPECT_EQ(testdb::scalar("select string_agg(m.hulineid || ':' || m.tranqty || ':' || m.fromhuno || '>' || "
                             "m.tohuno || ':' || m.frombinid || '>' || m.tobinid || ':' || m.toareaid || ':' || "
                             "m.frompalletno || ':' || coalesce(m.orderlineid::text, '-') || ':' || "
                             "coalesce(m.orderid::text, '-') || ':' || m.note1, ',' order by m.hulineid) from "
                             "movements m where m.trantypeid = 110 and m.fromhuid = " +
                             S(movingHU)),
              S(allocated) + ":4:" + huNo(movingHU) + ">" + huNo(movingHU) + ":" + S(otherBin) + ">" + S(stationBin) +
                  ":" + S(stationArea) + ":P1:" + S(lines[0]) + ":" +
                  testdb::scalar("select orderid from orderline where orderlineid = " + S(lines[0])) + ":M1," +
                  S(expedited) + ":2:" + huNo(movingHU) + ">" + huNo(movingHU) + ":" + S(otherBin) + ">" +
                  S(stationBin) + ":" + S(stationArea) + ":P1:" + S(lines[1]) + ":" +
                  testdb::scalar("select orderid from orderline where orderlineid = " + S(lines[1])) + ":M1," +
                  S(free) + ":3:" + huNo(movingHU) + ">" + huNo(movingHU) + ":" + S(otherBin) + ">" + S(stationBin) +
                  ":" + S(stationArea) + ":P1:-:-:M1");

    // Within the target areas a pick-ready line stays as it is.
    ASSERT_EQ(move(huNo(movingHU), stationBin), "");
    EXPECT_EQ(state(), "1105,1105,1070 0/4,0/2");

    // Leaving the target areas reverses the first move exactly: 1105 back to 1100, and 0/4 and 0/2
    // back to 4/0 and 2/0.
    ASSERT_EQ(move(huNo(movingHU), otherBin), "");
    EXPECT_EQ(state(), "1100,1100,1070 4/0,2/0");
    // Three moves of three lines each. The second move, into the bin where the HU already stood,
    // is journalled as well, even though it changed no status.
    EXPECT_EQ(movements(movingHU, 110), 9);
}

TEST_F(SplittingStation, AnHUThatCannotBeMovedIsRefusedAndStaysWhereItIs)
{
    const int routed = storageHU(otherBin);
    line(routed, itemA, 1);
    testdb::exec("update huheader set routeid = 990003 where huid = " + S(routed));
    const int busy = hu(HUSpec{otherBin, 1, 0, {}, std::nullopt, 0, 1055});
    const int pickUnit = hu(HUSpec{otherBin, 2});
    // Can be moved in every respect, so in the first case the missing bin 0 is the sole ground for
    // refusal.
    const int fine = storageHU(otherBin);
    struct Case {
        std::string hu;
        int bin;
        QString message;
    } cases[] = {
        {huNo(fine), 0, "Destination bin does not exist"},
        {"SPLNOHU", stationBin, "HU does not exist"},
        {huNo(busy), stationBin, "HU is not in IDLE status"},
        {huNo(routed), stationBin, "Cannot move routed HU's with this function."},
        {huNo(pickUnit), stationBin, "Cannot move none storage type HU's with this function."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hu);
        EXPECT_EQ(move(c.hu, c.bin), c.message);
    }
    // Neither count is limited to this test's HUs, so the test needs the station bin empty and no
    // movements of type 110 when it starts.
    EXPECT_EQ(Int("select count(*) from huheader where binid = " + S(stationBin)), 0);
    EXPECT_EQ(Int("select count(*) from movements where trantypeid = 110"), 0);
}

TEST_F(SplittingStation, AnHURoutedByAnotherWorkstationAfterTheScanIsRefusedAndNothingMoves)
{
    const int scanned = storageHU(otherBin);
    line(scanned, itemA, 2);
    const QString scannedNo = QString::fromStdString(huNo(scanned));

    // Another workstation routes the HU while this one moves it: the move waits for the
    // route and then refuses.
    TQueryTransaction routing = StartQueryTransaction(*query, false);
    core->RouteHUToBin(*query, scanned, otherBin);
    // Read through the same query object as the open transaction, since PostgreSQL shows
    // uncommitted changes to their own session only. Without a route in place, the refusal checked
    // below would prove nothing.
    ASSERT_GT(SelectInt(*query, QStringLiteral("select coalesce(routeid, 0) from huheader where huid = :H::int"),
                        {{QStringLiteral("H"), scanned}}),
              0);
    const TSecondOutcome outcome = runOnSecondWorkstation(
        [&](TCore &other, TPgQuery &q) {
            TQueryTransaction transaction = StartQueryTransaction(q, false);
            TCSplittingStation(other, q).MoveHUToBin(scannedNo, stationBin);
            transaction.Commit();
        },
        [&] { routing.Commit(); });
    // The wait matters as much as the refusal: a move that did not wait would have judged the HU
    // by its old, unrouted state.
    EXPECT_TRUE(outcome.waited);
    EXPECT_EQ(outcome.failure, "Cannot move routed HU's with this function.");
    EXPECT_EQ(Int("select binid from huheader where huid = " + S(scanned)), otherBin);
    EXPECT_EQ(movements(scanned, 110), 0);
    EXPECT_GT(linkedRoute(scanned), 0);
}

TEST_F(SplittingStation, TwoStationsSplittingOneHUCannotBothTakeItsUnits)
{
    const int source = storageHU(otherBin);
    const int only = line(source, itemA, 5);
    const std::string mine = freshHUNo(), theirs = freshHUNo();
    const QString sourceNo = QString::fromStdString(huNo(source));

    TQueryTransaction first = StartQueryTransaction(*query, false);
    // Called directly because the split helper would commit at once, and the second station has to
    // meet this split while it is still uncommitted.
    TCSplittingStation(*core, *query).Split(sourceNo, itemA, 0, QString::fromStdString(mine), 4, station());
    const TSecondOutcome outcome = runOnSecondWorkstation(
        [&](TCore &other, TPgQuery &q) {
            TQueryTransaction transaction = StartQueryTransaction(q, false);
            TCSplittingStation(other, q).Split(sourceNo, itemA, 0, QString::fromStdString(theirs), 4, station());
            transaction.Commit();
        },
        [&] { first.Commit(); });
    huIdOf(mine);
    huIdOf(theirs);
    EXPECT_TRUE(outcome.waited);
    // Each station wants 4 of the 5 units. The first leaves 1, and the second must count again
    // after its wait and find 1 < 4. Counting before the wait would have let both through, 8 units
    // out of 5.
    EXPECT_EQ(outcome.failure, "There is not enough units in the source HU to split out 4 unit/s.");
    EXPECT_EQ(qtyOf(only), 1);
    // The refused split must not leave its new destination behind as an empty HU.
    EXPECT_EQ(Int("select count(*) from huheader where huno = '" + theirs + "'"), 0);
}
