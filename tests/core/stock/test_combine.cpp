/*
 * Checks how the core object combines units: it moves or merges the lines of the source units into
 * a target, logs movements and archives the emptied sources. CombineHUs works inside a transaction
 * the caller has opened, CombineHUsInTransaction opens and ends its own, and CombinePalletIntoHU
 * takes its sources from a pallet number. Most tests place units in two bins of one area, so that
 * a movement shows different places. Refusals are run in a transaction that is rolled back, which
 * lets several cases share the same units. The tests with a second workstation check that locks
 * make the later combine see the result of the earlier one.
 */
#include "stockfixture.h"

using namespace stockfixture;

namespace {

class CombineTest : public StockFixture
{
protected:
    void SetUp() override
    {
        StockFixture::SetUp();
        // Switched off so that a combine needs no service level function; the test of that
        // function switches it on.
        setKey("CALCULATE_DU_SERVICELEVEL", "0");
        b = building();
        a = area(b);
        n1 = bin(a);
        n2 = bin(a);
        itemA = item("A");
        itemB = item("B");
    }

    // A route of the unit with the description, linked to it.
    void routeTo(int huId, const std::string &desc)
    {
        // The link runs both ways, from the route to the unit here and from the unit to its route
        // in the update that follows.
        const int id = scalarInt("insert into huroute (routeid, routeno, routetypeid, huid, buildingid, areaid, routedesc, "
                                 "createuid) values (nextval('gen_routeid'), nextval('gen_routeno'), 210, " + num(huId) + ", "
                                 + num(b) + ", " + num(a) + ", '" + desc + "', 1) returning routeid");
        testdb::exec("update huheader set routeid = " + num(id) + " where huid = " + num(huId));
    }

    // Draws a number without making a delivery header. That is enough to give two units different
    // deliveries.
    int deliveryKey() { return scalarInt("select nextval('gen_deliveryid')"); }

    // Runs the combine inside a transaction that is rolled back afterwards.
    QString refusal(const QList<int> &sources, const std::string &target, bool create = false)
    {
        // CombineHUs refuses to run without an open transaction. The rollback also removes
        // whatever was moved before the refusal, so the next case finds the units unchanged.
        TPgConnection &db = dm->dbMain();
        db.StartTransaction();
        const QString failure =
            failureOf([&] { core->CombineHUs(*query, sources, QString::fromStdString(target), 4, create); });
        db.Rollback();
        return failure;
    }

    static QList<int> ids(std::initializer_list<int> list) { return QList<int>(list); }

    int b = 0, a = 0, n1 = 0, n2 = 0, itemA = 0, itemB = 0;
};

} // namespace

TEST_F(CombineTest, TargetMustExistOnceAndBeAnIdleStorageOrDistributionUnit)
{
    const int source = hu(n1);
    line(source, itemA, 1);
    const int storage = hu(n2, 1);
    // Type 2 with an item of its own; the type alone rules it out as a target.
    const int pickUnit = hu(HUSpec{n2, 2, itemA});
    const int busy = hu(HUSpec{n2, 4, 0, "", std::nullopt, 0, 1054});
    // The unit itself passes for idle. It is the line at 1310 that marks it as despatched.
    const int despatched = hu(n2, 4);
    line(despatched, itemB, 1, 1310);
    const QList<int> src = {source};
    struct
    {
        std::string target;
        // Turns the first check round: without it the number must exist, with it the number must
        // still be free. That is why the storage unit, a valid target otherwise, is refused in the
        // second case.
        bool create;
        std::string text;
    } cases[] = {
        {"NOSUCH" + num(source), false, " does not exist."},
        {huNo(storage), true, " already exist."},
        {huNo(pickUnit), false, " must be of type STORAGE or DISTRIBUTION."},
        {huNo(busy), false, " is not IDLE."},
        {huNo(despatched), false, " has already been despatched."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(str(refusal(src, c.target, c.create)), "Target HU '" + c.target + "'" + c.text) << c.target;
    // No sources, or a blank target number, give -1 instead of a failure. No transaction is open
    // here, so these checks come before the one for the transaction.
    EXPECT_EQ(core->CombineHUs(*query, {}, "X", 4, true), -1);
    EXPECT_EQ(core->CombineHUs(*query, src, " ", 4, true), -1);
    // The failure lists the ids that were asked for, here one that belongs to no unit.
    EXPECT_EQ(str(refusal({-5}, huNo(storage))), "Unable to find source HUs '-5'.");
}

TEST_F(CombineTest, CombineRefusals)
{
    // A line at 1062 is still being received and one at 1070 is available. Mixing the two in one
    // unit is what the first case tries.
    const int receiving = hu(n1);
    line(receiving, itemA, 1, 1062);
    const int available = hu(n2);
    line(available, itemA, 1, 1070);

    // Empty, so the conflict lies between the two sources and not between a source and the target.
    const int orderTarget = hu(n1);
    const int order1 = hu(n2);
    line(order1, itemA, 1, 1070, orderLine());
    line(order1, itemB, 1, 1070); // no order line: never part of the check
    const int order2 = hu(n2);
    line(order2, itemA, 1, 1070, orderLine());

    const int d1 = deliveryKey();
    const int delTarget = hu(HUSpec{n1, 1, 0, "", std::nullopt, d1});
    // A different delivery key from the target's. Both units carry their delivery themselves, so
    // the target needs no lines for the check.
    const int delSource = hu(HUSpec{n2, 1, 0, "", std::nullopt, deliveryKey()});
    line(delSource, itemA, 1, 1062);

    const int routed = hu(n2);
    line(routed, itemA, 1, 1070);
    routeTo(routed, "BIN 1");
    // Without a route. Against the routed source this counts as a difference, just as two unlike
    // routes would.
    const int unrouted = hu(n1);

    struct
    {
        const char *name;
        QList<int> sources;
        int target;
        const char *text;
    } cases[] = {
        {"receiving target", ids({available}), receiving,
         "Cannot combine receiving (target) with available (source) stock."},
        {"two orders", ids({order1, order2}), orderTarget, "Cannot combine across multiple orders."},
        {"two deliveries", ids({delSource}), delTarget, "Cannot combine across multiple deliveries."},
        {"itself", ids({available, unrouted}), unrouted, "Source and target HUs are the same."},
        {"routes differ", ids({routed}), unrouted, "HU routes cannot differ."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(str(refusal(c.sources, huNo(c.target))), c.text) << c.name;

    // Its own transaction is rolled back whole: the first source stays as it was.
    TPgConnection &db = dm->dbMain();
    // The same pair of orders as above, now with the transaction owned by the call. It has to roll
    // back by itself, and the counts below show order1 still holding both lines and no movement
    // left behind.
    EXPECT_EQ(failureOf([&] { core->CombineHUsInTransaction(*query, ids({order1, order2}), QString::fromStdString(huNo(orderTarget)), 4, false); }),
              "Cannot combine across multiple orders.");
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(scalarInt("select count(*) from huline where huid = " + num(order1)), 2);
    EXPECT_EQ(scalarInt("select count(*) from movements where tohuid = " + num(orderTarget)), 0);
    // The owning variant will not join a transaction that is already open, unlike AcceptDelivery.
    // The one begun here is still the caller's to end.
    db.StartTransaction();
    EXPECT_EQ(failureOf([&] { core->CombineHUsInTransaction(*query, ids({order1}), "X", 4, true); }),
              "SYSERR146: Transaction already started");
    db.Rollback();
}

TEST_F(CombineTest, LinesMergeIntoAStagedLineOfTheSameItemAndOrderLine)
{
    // Shared by staged, merged and second, the three lines that are to become one.
    const int ol = orderLine();
    const int target = hu(HUSpec{n1, 4, 0, "PT", 2.0});
    const int staged = line(target, itemA, 5, 1062, ol);
    // Same item as itemBLine but at 1061, so it is no candidate for a merge and must keep its 4.
    const int stacked = line(target, itemB, 4, 1061);
    // The target and both sources get the same description; otherwise the combine would be refused
    // because the routes differ.
    routeTo(target, "DESP");

    const int s1 = hu(HUSpec{n2, 1, 0, "PS", 1.0});
    routeTo(s1, "DESP");
    const int merged = line(s1, itemA, 3, 1062, ol);
    // Item and status match the target's staged line, but the order line is missing. That alone
    // keeps it separate.
    const int otherLine = line(s1, itemA, 2, 1062);
    const int itemBLine = line(s1, itemB, 7, 1062);
    const int s2 = hu(HUSpec{n1, 4, 0, "", 1.5});
    routeTo(s2, "DESP");
    const int second = line(s2, itemA, 1, 1062, ol);

    EXPECT_EQ(core->CombineHUsInTransaction(*query, ids({s1, s2}), QString::fromStdString(huNo(target)), 4, false),
              target);

    // Asks for the line on the target, so a line that kept its quantity but was not moved would
    // fail the check.
    auto qtyOf = [&](int lineId) {
        return scalarInt("select unitqty from huline where huid = " + num(target) + " and hulineid = " + num(lineId));
    };
    // 5 on the target plus 3 from s1 plus 1 from s2.
    EXPECT_EQ(qtyOf(staged), 9);
    EXPECT_EQ(qtyOf(stacked), 4);
    EXPECT_EQ(qtyOf(otherLine), 2) << "no order line: moved as it is";
    EXPECT_EQ(qtyOf(itemBLine), 7) << "the target's item-B line is not staged";
    // A merged line hands over its quantity and is deleted, so these two ids no longer exist.
    EXPECT_EQ(scalarInt("select count(*) from huline where hulineid in (" + num(merged) + "," + num(second) + ")"), 0);
    // staged and stacked were there before; otherLine and itemBLine came over as lines of their
    // own.
    EXPECT_EQ(scalarInt("select count(*) from huline where huid = " + num(target)), 4);
    // The weights are added up: 2.0 + 1.0 + 1.5.
    EXPECT_EQ(testdb::scalar("select huweight from huheader where huid = " + num(target)), "4.5");
    EXPECT_EQ(routeCount(target), 1);

    // One movement per source line, from the source's place to the target's.
    EXPECT_EQ(scalarInt("select count(*) from movements where tranTypeid = 113 and tohuid = " + num(target)), 4);
    // The movement is found by the id of the deleted source line, so the log outlives the line.
    // Its quantity is the 3 that were moved, not the 9 the target holds afterwards.
    EXPECT_EQ(testdb::scalar("select fromhuid || '/' || frombinid || '/' || fromareaid || '/' || frombuildingid || '/' || "
                             "frompalletno || '>' || tobinid || '/' || topalletno || '/' || tohuno || '/' || tranqty || '/' "
                             "|| orderlineid || '/' || orderid || '/' || tranuid from movements where hulineid = "
                             + num(merged)),
              num(s1) + "/" + num(n2) + "/" + num(a) + "/" + num(b) + "/PS>" + num(n1) + "/PT/" + huNo(target) + "/3/"
                  + num(ol) + "/" + testdb::scalar("select orderid from orderline where orderlineid = " + num(ol)) + "/"
                  + num(kUser));
    // A line without an order line leaves both order columns null instead of 0.
    EXPECT_EQ(testdb::scalar("select (orderlineid is null and orderid is null)::int from movements where hulineid = "
                             + num(otherLine)),
              "1");

    // The sources are archived with their routes gone.
    for (int s : {s1, s2}) {
        // The header is gone from huheader, its route is deleted, and a row in huarchive with
        // reason 130 remains.
        EXPECT_EQ(scalarInt("select count(*) from huheader where huid = " + num(s)), 0);
        EXPECT_EQ(scalarInt("select count(*) from huroute where huid = " + num(s)), 0);
        EXPECT_EQ(scalarInt("select archivereasonid from huarchive where huid = " + num(s)), 130);
    }
}

TEST_F(CombineTest, PalletMakesANewTargetAtTheFirstSource)
{
    const std::string pallet = "PC" + num(n1);
    // This source has a weight and s2 has none, so the new unit gets no weight at all rather than
    // a partial 2.0.
    const int s1 = hu(HUSpec{n1, 1, 0, pallet, 2.0});
    const int first = line(s1, itemA, 2, 1062);
    const int s2 = hu(HUSpec{n2, 1, 0, pallet, std::nullopt});
    const int later = line(s2, itemA, 3, 1062);
    const std::string number = "NEW" + num(s1);

    // The blanks around the pallet number must be trimmed, or neither unit would be found. No
    // transaction is open, so the call has to provide its own.
    const int target = core->CombinePalletIntoHU(*query, QString::fromStdString(" " + pallet + " "),
                                                 QString::fromStdString(number), 1);
    // Comes before the assertion, which would end the test at once.
    track(target);
    ASSERT_GT(target, 0);
    // Type, bin and pallet are those of the first source. The status is 1053, and weight, delivery
    // and item are null, which the three closing 1s stand for.
    EXPECT_EQ(testdb::scalar("select huno || '/' || hutypeid || '/' || binid || '/' || palletno || '/' || statusid || '/' "
                             "|| createuid || '/' || (huweight is null)::int || '/' || (deliveryid is null)::int || '/' "
                             "|| (itemid is null)::int from huheader where huid = " + num(target)),
              number + "/1/" + num(n1) + "/" + pallet + "/1053/" + num(kUser) + "/1/1/1");
    // The first staged line is moved; the later one of the same item merges into it.
    EXPECT_EQ(testdb::scalar("select string_agg(hulineid || ':' || unitqty, ',') from huline where huid = " + num(target)),
              num(first) + ":5");
    // The line was merged away, but its movement still records the way from its own bin to the one
    // the new unit took from s1.
    EXPECT_EQ(testdb::scalar("select frombinid || '>' || tobinid from movements where hulineid = " + num(later)),
              num(n2) + ">" + num(n1));
    EXPECT_EQ(scalarInt("select count(*) from huarchive where huid in (" + num(s1) + "," + num(s2) + ")"), 2);

    // An unknown pallet is answered with -1, whereas a blank pallet number or a missing target
    // number raises a failure.
    EXPECT_EQ(core->CombinePalletIntoHU(*query, "NOPALLET" + QString::number(n1), "X", 1), -1);
    EXPECT_EQ(failureOf([&] { core->CombinePalletIntoHU(*query, " ", "X", 1); }), "Please specify pallet number for combine");
    EXPECT_EQ(failureOf([&] { core->CombinePalletIntoHU(*query, "P", "", 1); }),
              "Please specify the target HU number for combine");
}

TEST_F(CombineTest, ServiceLevelFunctionMustBeAPlainExistingName)
{
    setKey("CALCULATE_DU_SERVICELEVEL", "1");
    // Leaves a visible mark, level 3, on the unit whose id it receives, so the last check can tell
    // that it ran and for which unit.
    testdb::exec("create or replace function zz_combine_sl(ihuid integer) returns void language sql as "
                 "$$ update huheader set servicelevelid = 3 where huid = ihuid $$");
    const int target = hu(n1, 4);
    const std::string targetNo = huNo(target);
    struct
    {
        // An empty optional stands for a setting that is absent. It has to give the same failure
        // as one made of blanks.
        std::optional<std::string> name;
        std::string failure;
    } cases[] = {
        {std::nullopt, "Cannot combine - service level calculation procedure not set in System Settings."},
        {"  ", "Cannot combine - service level calculation procedure not set in System Settings."},
        {"zz_combine_sl(1); delete from items; --",
         "Cannot combine - service level calculation procedure zz_combine_sl(1); delete from items; -- is not a "
         "function of the database."},
        {"zz combine_sl", "Cannot combine - service level calculation procedure zz combine_sl is not a function of the "
                          "database."},
        {"ZZ_NO_SUCH_FUNCTION", "Cannot combine - service level calculation procedure ZZ_NO_SUCH_FUNCTION is not a "
                                "function of the database."},
    };
    // The configured name must match an existing function as a whole. Text with more than a name
    // in it is reported back as it stands, and the combine is refused.
    for (const auto &c : cases) {
        setKey("SERVICELEVEL_PROCEDURE", c.name);
        const int source = hu(n2);
        line(source, itemA, 1);
        EXPECT_EQ(str(refusal(QList<int>{source}, targetNo)), c.failure) << (c.name ? *c.name : "absent");
    }
    // The function was created in lower case, so this spelling shows that upper and lower case
    // make no difference, in line with PostgreSQL's folding of unquoted names.
    setKey("SERVICELEVEL_PROCEDURE", std::string("ZZ_Combine_SL"));
    const int source = hu(n2);
    line(source, itemA, 1);
    // This one is committed, unlike the refusals above, because the level is read back afterwards.
    core->CombineHUsInTransaction(*query, QList<int>{source}, QString::fromStdString(targetNo), 4, false);
    EXPECT_EQ(scalarInt("select servicelevelid from huheader where huid = " + num(target)), 3);
    testdb::exec("drop function zz_combine_sl(integer)");
}

TEST_F(CombineTest, ArchiveTakesOnlyEmptyUnitsThatAreNoPickUnits)
{
    const int pickUnit = hu(HUSpec{n1, 2, itemA});
    const int withLine = hu(n1);
    line(withLine, itemA, 1);
    const int empty = hu(HUSpec{n2, 4, 0, "PA", 3.25});
    // Together with the pallet and the weight of 3.25 these give the archive row distinct values
    // to be compared with.
    testdb::exec("update huheader set note1 = 'n1', trackingno = 'TR' where huid = " + num(empty));
    routeTo(empty, "GONE");
    // The first three are turned down with false rather than a failure, so one transaction can
    // carry all four: a missing unit, an empty pick unit, a unit with a line and finally the one
    // that may go.
    const struct
    {
        int huId;
        bool archived;
    } cases[] = {{-5, false}, {pickUnit, false}, {withLine, false}, {empty, true}};
    // Archiving touches several tables, so it insists on a transaction of the caller's. The
    // refusal comes before any change, and the header is still there.
    EXPECT_EQ(failureOf([&] { core->ArchiveEmptyHU(*query, *query2, empty, 301); }),
              "ArchiveEmptyHU needs an open transaction.");
    EXPECT_EQ(scalarInt("select count(*) from huheader where huid = " + num(empty)), 1);
    TPgConnection &db = dm->dbMain();
    // Stays open until the archive date is read: localtimestamp is fixed at the start of a
    // transaction, so the exact comparison below holds only inside this one.
    db.StartTransaction();
    for (const auto &c : cases)
        EXPECT_EQ(core->ArchiveEmptyHU(*query, *query2, c.huId, 301), c.archived) << c.huId;
    // Stamped by the database's clock (the transaction's time), not the workstation's.
    EXPECT_EQ(SelectInt(*query, QStringLiteral("select (archivedate = localtimestamp)::int from huarchive where huid = ")
                                    + QString::number(empty)),
              1);
    query->Close();
    db.Commit();
    EXPECT_EQ(scalarInt("select count(*) from huheader where huid = " + num(empty)), 0);
    EXPECT_EQ(routeCount(empty), 0);
    // The row in huarchive takes over the values of the header and adds the reason passed in and
    // the date.
    EXPECT_EQ(testdb::scalar("select huno || '/' || hutypeid || '/' || binid || '/' || palletno || '/' || huweight || '/' "
                             "|| note1 || '/' || trackingno || '/' || archivereasonid || '/' || (archivedate is not null)::int "
                             "from huarchive where huid = " + num(empty)),
              "T" + num(empty) + "/4/" + num(n2) + "/PA/3.25/n1/TR/301/1");
    EXPECT_EQ(scalarInt("select count(*) from huheader where huid in (" + num(pickUnit) + "," + num(withLine) + ")"), 2);
}

// Two workstations combining the same source into different units: the second waits for
// the first one's lock and then finds the source gone.
TEST_F(CombineTest, TwoWorkstationsCannotBothCombineOneUnit)
{
    const int source = hu(n1);
    line(source, itemA, 4, 1070);
    const int targetA = hu(n2);
    const int targetB = hu(n2);
    TPgConnection &db = dm->dbMain();
    db.StartTransaction();
    // A has moved the line and archived the source, but nothing of this is visible to others until
    // the commit.
    ASSERT_EQ(core->CombineHUs(*query, QList<int>{source}, QString::fromStdString(huNo(targetA)), 1, false), targetA);

    const QString numberB = QString::fromStdString(huNo(targetB));
    // B runs the variant with its own transaction on its own connection; the second function given
    // here is A's commit.
    const TSecondOutcome second = runOnSecondWorkstation(
        [&](TCore &other, TPgQuery &q) { other.CombineHUsInTransaction(q, QList<int>{source}, numberB, 1, false); },
        [&] { db.Commit(); });
    EXPECT_TRUE(second.waited) << "B did not wait for A: " << str(second.failure);
    // B gets no stale copy of the unit. After the wait it looks for the source again and finds
    // none.
    EXPECT_EQ(str(second.failure), "Unable to find source HUs '" + num(source) + "'.");
    // The whole stock of 4 is on A's target, once, and B's target got nothing.
    EXPECT_EQ(testdb::scalar("select huid || '/' || unitqty from huline where itemid = " + num(itemA)), num(targetA) + "/4");
    EXPECT_EQ(scalarInt("select count(*) from movements where fromhuid = " + num(source)), 1);
}

// Without an open transaction a combine refuses before it moves anything.
TEST_F(CombineTest, CombiningNeedsAnOpenTransaction)
{
    const int source = hu(n1);
    const int l = line(source, itemA, 2, 1070);
    const int target = hu(n2);
    // The request itself is valid, so the missing transaction is the only reason to refuse.
    EXPECT_EQ(failureOf([&] { core->CombineHUs(*query, QList<int>{source}, QString::fromStdString(huNo(target)), 1, false); }),
              "CombineHUs needs an open transaction.");
    EXPECT_EQ(scalarInt("select huid from huline where hulineid = " + num(l)), source);
    EXPECT_EQ(scalarInt("select count(*) from movements where fromhuid = " + num(source)), 0);
}

// The site's own check of an item in a unit, and the slotting rules of the target's
// place, each refuse the line and the whole combine.
TEST_F(CombineTest, TheSitesItemCheckAndTheSlottingRulesRefuseALine)
{
    // On from the start: the checker keeps the setting it read first.
    setKey("SLOTTING_ENABLED", "1");
    // The standard definition is read first so that it can be put back. pg_get_functiondef returns
    // a complete create or replace statement, which only has to be executed again.
    const std::string standard = testdb::scalar(
        "select pg_get_functiondef('sp_canadditemtohu002(integer, integer)'::regprocedure)");
    // Name, argument types and returned columns have to match the standard function, as PostgreSQL
    // does not let a replacement change the result type. An oresult of 0 refuses, and omessage
    // becomes the text of the failure.
    testdb::exec("create or replace function sp_canadditemtohu002(ihuid integer, iitemid integer) "
                 "returns table (oresult integer, omessage varchar(255)) language plpgsql as $$ begin "
                 "oresult := case when iitemid = " + num(itemB) + " then 0 else 1 end; "
                 "omessage := 'Item B may not join this unit.'; return next; end $$");
    const int source = hu(n1);
    // Item A passes the site's check, so one acceptable line in the source does not save the
    // combine.
    line(source, itemA, 1, 1070);
    const int lineB = line(source, itemB, 1, 1070);
    const int target = hu(n2);
    const std::string targetNo = huNo(target);
    // The result is only stored here. The standard function is restored before the first check,
    // and the slotting part below then runs with it in force.
    const QString siteRefusal = refusal(QList<int>{source}, targetNo);
    testdb::exec(standard);
    EXPECT_EQ(siteRefusal, "Item B may not join this unit.");
    EXPECT_EQ(scalarInt("select huid from huline where hulineid = " + num(lineB)), source);

    // With the site's check back to normal, the failure now has to come from the slotting rules.
    rule(1, b, "pr.styleno = 'A'");
    EXPECT_EQ(refusal(QList<int>{source}, targetNo), "Slotting rules does not allow the item in the bin.");
    // Both lines are still on the source, since a refusal for one line counts for all of them.
    EXPECT_EQ(scalarInt("select count(*) from huline where huid = " + num(source)), 2);
}

// Two workstations making a new unit of one number from different sources: the second
// waits for the first and then finds the number taken.
TEST_F(CombineTest, TwoWorkstationsCannotBothMakeAUnitOfOneNumber)
{
    const int sourceA = hu(n1);
    line(sourceA, itemA, 1, 1070);
    // A source of B's own, so it is not a shared source that makes B wait but the number both
    // want.
    const int sourceB = hu(n1);
    line(sourceB, itemA, 2, 1070);
    // Derived from a unit id, so it is a number no earlier unit should carry.
    const QString number = QStringLiteral("NEW%1").arg(sourceA);
    TPgConnection &db = dm->dbMain();
    db.StartTransaction();
    const int made = core->CombineHUs(*query, QList<int>{sourceA}, number, 1, true);
    // The new unit exists only in the open transaction at this point; the commit follows in the
    // helper call.
    track(made);

    // B also asks for a new unit. Had it not waited, it would have found the number free and made
    // a second unit with it.
    const TSecondOutcome second = runOnSecondWorkstation(
        [&](TCore &other, TPgQuery &q) { track(other.CombineHUsInTransaction(q, QList<int>{sourceB}, number, 1, true)); },
        [&] { db.Commit(); });
    EXPECT_TRUE(second.waited) << "B did not wait for A: " << str(second.failure);
    EXPECT_EQ(second.failure, "Target HU '" + number + "' already exist.");
    EXPECT_EQ(scalarInt("select count(*) from huheader where huno = '" + str(number) + "'"), 1);
    // B's line stays where it was, so the operator can try again with another number.
    EXPECT_EQ(scalarInt("select count(*) from huline where huid = " + num(sourceB)), 1);
}
