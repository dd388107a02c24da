/*
 * Tests the confirmation of DUs against the database: which are refused, what a confirmation
 * writes to stock lines, order lines, movements and headers, when it despatches the order, and
 * what happens when workstations collide. Order() builds an order with its packed DUs, Confirm()
 * runs a new service on one of them, and Of() reads the stored result back as text. Settings steer
 * the service, so SetUp turns the relevant switches off and a test turns on what it needs before
 * confirming. The tests with two workstations create a service per connection instead of using
 * Confirm().
 */
#include <gtest/gtest.h>

#include "despatch/despatching/uDUConfirm.h"
#include "despatch/despatching/uOrders.h"
#include "stockfixture.h"
#include "testhelpers.h"
#include "workstations.h"

#include <QDateTime>

#include <optional>
#include <stdexcept>

namespace {

using namespace stockfixture;

// Orders of courier 97401 (no tracking numbers) and service level 97401; DUs packed in
// binFrom, confirmed into binTo.
class DUConfirm : public StockFixture
{
protected:
    void SetUp() override
    {
        // The base class goes first because the settings, bins and item below are made with its
        // helpers.
        StockFixture::SetUp();
        testdb::exec("insert into couriers (courierid, couriername, courierdesc, createuid, createdate) values "
                     "(97401, 'DCC', 'DU confirm courier', 0, now()) on conflict do nothing;"
                     "insert into servicelevels (servicelevelid, servicelevelcode, serviceleveldesc) values "
                     "(97401, 'ON', 'Overnight') on conflict do nothing");
        // Every switch starts at 0, so a value left by an earlier test cannot open another branch.
        for (const char *key : {"CONFIRM_ALLOWOPENORDERS", "AUTO_DESPATCH", "AUTO_DESPATCH_LASTCARTON",
                                "CONFIRM_DESPATCHED_DUS", "CONFIRM_CHECKED_DUS", "CALCULATE_DU_SERVICELEVEL",
                                "DUCONF_ROUTEDU_TO_SHIPBIN", "PREVENT_DUCONFIRM_NO_INVOICE"})
            setKey(key, "0");
        const int a = area(building());
        binFrom = bin(a);
        binTo = bin(a);
        itemID = item();
    }

    void TearDown() override
    {
        testdb::exec("delete from stockdespatched where orderid in (" + join(m_orders) + ")");
        StockFixture::TearDown();
        // The orders made by Order() refer to this courier and service level, so these go only
        // after the base class has cleaned up.
        testdb::exec("delete from couriers where courierid = 97401; delete from servicelevels where servicelevelid = 97401");
    }

    // Makes one order with a single line, spread over dus units of qty each, and appends the
    // units' keys to duIDs without clearing it. The line counts as fully packed: 3 units of 2 give
    // 6 in both qtyordered and qtypd. The optional set is the raw assignment list of an SQL update
    // on the order header.
    int Order(int status, int dus, int qty, std::vector<int> &duIDs, const std::string &set = "")
    {
        // currval repeats the key that nextval has just drawn in the same insert, so each orderno
        // is unique and contains its orderid.
        const int o = scalarInt("insert into orderheader (orderid, orderno, statusid, courierid, servicelevelid, destno) "
                                "values (nextval('gen_orderid'), 'DC' || currval('gen_orderid'), " + num(status)
                                + ", 97401, 97401, 'D1') returning orderid");
        m_orders.push_back(o);
        if (!set.empty())
            testdb::exec("update orderheader set " + set + " where orderid = " + num(o));
        // The product is taken from the item that the units will hold, so the order line and its
        // stock agree.
        const int ol = scalarInt("insert into orderline (orderlineid, orderid, productid, qtyordered, qtypd) select "
                                 "nextval('gen_orderlineid'), " + num(o) + ", productid, " + num(dus * qty) + ", "
                                 + num(dus * qty) + " from items where itemid = " + num(itemID) + " returning orderlineid");
        for (int d = 0; d < dus; ++d) {
            const int du = hu(HUSpec{binFrom, 4, 0, "PDC1"});
            // Status 1300 is where a unit's line starts; a successful confirmation moves it to
            // 1320, which the tests look for.
            line(du, itemID, qty, 1300, ol);
            duIDs.push_back(du);
        }
        return o;
    }

    // Uses a new service each time, so LastError belongs to this call alone; the service stays in
    // the member so that a test can read the reason after a false result. The weight of 1.5
    // matters to the tests that compare it with the stored one.
    bool Confirm(int du, double weight = 1.5)
    {
        service = std::make_unique<TCDUConfirm>(*core, *query);
        service->UserID = kUser;
        return service->ConfirmDUUnit(QString::fromStdString(huNo(du)), 0, weight, binTo, 0, true);
    }

    std::string Of(const std::string &sql) { return testdb::scalar(sql); }

    std::unique_ptr<TCDUConfirm> service;
    int binFrom = 0, binTo = 0, itemID = 0;
};

TEST_F(DUConfirm, AnAmpersandIsRefusedBeforeAnyStatement)
{
    TCDUConfirm s(*core, *query);
    // An equal count afterwards proves that both the ampersand and the blank number were turned
    // down without a statement reaching the database.
    const quint64 before = dm->dbMain().StatementCount();
    EXPECT_FALSE(s.ConfirmDUUnit(QStringLiteral("W1&2"), 0, 1, binTo, 0, true));
    EXPECT_FALSE(s.ConfirmDUUnit(QStringLiteral("  "), 0, 1, binTo, 0, true));
    EXPECT_EQ(s.LastError, QStringLiteral("Invalid DU number."));
    EXPECT_EQ(dm->dbMain().StatementCount(), before);
}

TEST_F(DUConfirm, AClosedOrdersDUIsConfirmedIntoTheTargetBinOnce)
{
    std::vector<int> dus;
    const int o = Order(1450, 1, 4, dus);
    ASSERT_TRUE(Confirm(dus[0])) << service->LastError.toStdString();
    const std::string d = num(dus[0]);
    EXPECT_EQ(Of("select string_agg(statusid::text, ',') from huline where huid = " + d), "1320");
    // The 4 packed pieces move from qtypd to qtycn, hence "0/4".
    EXPECT_EQ(Of("select qtypd || '/' || qtycn from orderline where orderid = " + num(o)), "0/4");
    // The count of 1 makes each min() the value of that single movement: 4 pieces from binFrom to
    // binTo.
    EXPECT_EQ(Of("select count(*) || '/' || min(tranqty) || '/' || min(tobinid) || '/' || min(frombinid) from movements "
                 "where trantypeid = 130 and fromhuid = " + d),
              "1/4/" + num(binTo) + "/" + num(binFrom));
    // The unit now stands in the target bin without a pallet number, with the weight passed by
    // Confirm() and the confirming user.
    EXPECT_EQ(Of("select binid || '/' || coalesce(palletno, 'none') || '/' || huweight || '/' || confirmuid from huheader "
                 "where huid = " + d),
              num(binTo) + "/none/1.5/" + num(kUser));
    EXPECT_EQ(Of("select exportid_pp from orderheader where orderid = " + num(o)), "-1");
    EXPECT_EQ(Of("select exportid_pp from huheader where huid = " + d), "-1");

    // Read in the format of the message, so the refusal of the second attempt can be compared word
    // for word.
    const QString when = QString::fromStdString(Of("select to_char(confirmdate, 'DD/MM/YYYY HH24:MI:SS') from huheader "
                                                   "where huid = " + d));
    EXPECT_FALSE(Confirm(dus[0]));
    EXPECT_EQ(service->LastError, QStringLiteral("This DU has already been confirmed on ") + when);
    EXPECT_EQ(Of("select count(*) from movements where trantypeid = 130 and fromhuid = " + d), "1");
}

TEST_F(DUConfirm, OpenOrdersNeedAutomaticDespatchAndTheConfirmFromDate)
{
    std::vector<int> dus;
    // The order has status 1420 and AUTO_DESPATCH is off, so the unit is refused and its line must
    // not reach 1320.
    Order(1420, 1, 2, dus);
    EXPECT_FALSE(Confirm(dus[0]));
    EXPECT_EQ(service->LastError,
              QString::fromStdString("DU " + huNo(dus[0]) + " contains an order that must first be despatched."));
    EXPECT_EQ(Of("select count(*) from huline where statusid = 1320 and huid = " + num(dus[0])), "0");

    std::vector<int> later, earlier;
    // One minute either side of now separates the two cases: the later date refuses, the earlier
    // one lets the confirmation through.
    Order(1450, 1, 1, later, "confirmfromdate = now() + interval '1 minute'");
    Order(1450, 1, 1, earlier, "confirmfromdate = now() - interval '1 minute'");
    EXPECT_FALSE(Confirm(later[0]));
    EXPECT_TRUE(service->LastError.startsWith(QLatin1String(" This order can only be confirmed on ")));
    EXPECT_TRUE(Confirm(earlier[0])) << service->LastError.toStdString();
}

TEST_F(DUConfirm, AutomaticDespatchAtTheLastCartonOrAtOnce)
{
    setKey("AUTO_DESPATCH", "1");
    setKey("AUTO_DESPATCH_LASTCARTON", "1");
    std::vector<int> dus;
    const int o = Order(1420, 3, 2, dus);
    // The first two confirmations leave the order at 1420; the third finds no other unit waiting
    // and takes it to 1450.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(Confirm(dus[size_t(i)])) << i << service->LastError.toStdString();
        EXPECT_EQ(Of("select statusid from orderheader where orderid = " + num(o)), i < 2 ? "1420" : "1450") << i;
    }
    // All 3 x 2 = 6 pieces end in qtydp, with nothing left as packed or confirmed.
    EXPECT_EQ(Of("select qtycn || '/' || qtydp || '/' || qtypd from orderline where orderid = " + num(o)), "0/6/0");

    setKey("AUTO_DESPATCH_LASTCARTON", "0");
    std::vector<int> one;
    const int at = Order(1420, 1, 3, one);
    ASSERT_TRUE(Confirm(one[0])) << service->LastError.toStdString();
    EXPECT_EQ(Of("select statusid || '/' || closereason from orderheader where orderid = " + num(at)), "1450/Despatched");
    // With the last-carton switch off, the 3 pieces stay in qtycn and qtydp remains 0, unlike the
    // 0/6/0 above, although the order reaches 1450 both ways.
    EXPECT_EQ(Of("select qtycn || '/' || qtydp from orderline where orderid = " + num(at)), "3/0");
    EXPECT_EQ(Of("select string_agg(statusid::text, ',') from huline where huid = " + num(one[0])), "1320");
}

TEST_F(DUConfirm, AtTheLastCartonEachOrderOfTheDUIsDecidedOnItsOwn)
{
    setKey("AUTO_DESPATCH", "1");
    setKey("AUTO_DESPATCH_LASTCARTON", "1");
    // Set because the shared unit below holds the lines of two orders.
    setKey("MULTIPLE_ORDERS_PER_DU", "TRUE");
    std::vector<int> first, second;
    // The first order waits for another carton; the second has only the shared DU.
    const int waiting = Order(1420, 2, 2, first);
    const int done = Order(1420, 1, 2, second);
    // The statuses are later joined in orderid order, so "1420,1450" fits the right orders only if
    // waiting has the lower key.
    ASSERT_LT(waiting, done);
    // Puts the second order's only line into first[1]. Confirming that unit completes the second
    // order, while the first still has first[0] open.
    testdb::exec("update huline set huid = " + num(first[1]) + " where huid = " + num(second[0]));
    ASSERT_TRUE(Confirm(first[1])) << service->LastError.toStdString();
    EXPECT_EQ(Of("select string_agg(statusid::text, ',' order by orderid) from orderheader where orderid in (" +
                 num(waiting) + ", " + num(done) + ")"),
              "1420,1450");
    EXPECT_EQ(Of("select qtycn || '/' || qtydp from orderline where orderid = " + num(done)), "0/2");
    // Of the first order's 4 pieces, 2 are confirmed and 2 still packed, and none are despatched,
    // as that order is not complete.
    EXPECT_EQ(Of("select qtypd || '/' || qtycn || '/' || qtydp from orderline where orderid = " + num(waiting)), "2/2/0");
}

TEST_F(DUConfirm, TwoWorkstationsConfirmingTheLastTwoDUsDespatchTheOrder)
{
    setKey("AUTO_DESPATCH", "1");
    setKey("AUTO_DESPATCH_LASTCARTON", "1");
    // How the two workstations interleave differs from run to run, so several rounds with new
    // orders give a clash more chances to appear.
    for (int round = 0; round < 10; ++round) {
        std::vector<int> dus;
        const int o = Order(1420, 2, 2, dus);
        const QString numbers[] = {QString::fromStdString(huNo(dus[0])), QString::fromStdString(huNo(dus[1]))};
        TPgQuery gate(&dm->dbMain(), nullptr);
        const std::vector<QString> outcomes =
            workstations::RunAtOnce(gate, 2, kUser, [&](int station, TCore &core, TPgQuery &q) {
                TCDUConfirm confirm(core, q);
                confirm.UserID = core.User().FUID;
                // A refusal only returns false, so it is thrown to make it show up in the outcomes
                // with its reason.
                if (!confirm.ConfirmDUUnit(numbers[station], 0, 2, binTo, 0, false))
                    throw std::runtime_error(confirm.LastError.toStdString());
            });
        EXPECT_EQ(workstations::Commits(outcomes), 2) << round << " " << outcomes[0].toStdString() << " / "
                                                      << outcomes[1].toStdString();
        // If each workstation saw the other's unit as still unconfirmed, neither would be the last
        // one and the order would stay at 1420.
        EXPECT_EQ(Of("select statusid || '/' || closereason from orderheader where orderid = " + num(o)),
                  "1450/Despatched")
            << round;
        EXPECT_EQ(Of("select qtycn || '/' || qtydp from orderline where orderid = " + num(o)), "0/4") << round;
        EXPECT_EQ(Of("select count(*) from huheader where confirmdate is not null and despatchdate is not null and "
                     "exportid_pp = -1 and huid in (" + num(dus[0]) + "," + num(dus[1]) + ")"),
                  "2")
            << round;
    }
}

TEST_F(DUConfirm, ADUConfirmedWhileItsOrderIsClosedElsewhereWaitsAndNeitherDeadlocks)
{
    setKey("AUTO_DESPATCH", "1");
    setKey("AUTO_DESPATCH_LASTCARTON", "1");
    for (int round = 0; round < 6; ++round) {
        std::vector<int> dus;
        const int o = Order(1420, 2, 2, dus);
        const QString first = QString::fromStdString(huNo(dus[0]));
        TPgQuery gate(&dm->dbMain(), nullptr);
        const std::vector<QString> outcomes =
            workstations::RunAtOnce(gate, 2, kUser, [&](int station, TCore &core, TPgQuery &q) {
                // One workstation confirms a unit of the order while the other closes that same
                // order, so both need the order's rows at the same time.
                if (station == 0) {
                    TCDUConfirm confirm(core, q);
                    confirm.UserID = core.User().FUID;
                    if (!confirm.ConfirmDUUnit(first, 0, 2, binTo, 0, false))
                        throw std::runtime_error(confirm.LastError.toStdString());
                } else {
                    // The extra queries share the connection of q, so all the statements of
                    // CloseOrder belong to the same session and cannot block each other.
                    TPgQuery probe(q.Connection(), nullptr), write(q.Connection(), nullptr);
                    TCOrders orders(core, probe, q, write);
                    if (!orders.CloseOrder(o, core.User().FUID, {}))
                        throw std::runtime_error(orders.ErrorText.toStdString());
                }
            });
        // Which side comes first is open and either may be refused for it, so refusals are not
        // counted; only a deadlock fails the test, and the order must end despatched in any case.
        for (const QString &outcome : outcomes)
            EXPECT_FALSE(outcome.contains(QLatin1String("deadlock"))) << round << " " << outcome.toStdString();
        EXPECT_EQ(Of("select statusid || '/' || closereason from orderheader where orderid = " + num(o)),
                  "1450/Despatched")
            << round;
    }
}

TEST_F(DUConfirm, TheServiceLevelRunsOnlyForAChangedWeightAndTheTriggersFamily)
{
    setKey("CALCULATE_DU_SERVICELEVEL", "1");
    setKey("SERVICELEVEL_FROM_REGION", "0"); // the family's function then leaves the DU alone
    const QString refused = QStringLiteral("Cannot confirm - service level calculation procedure not set in System Settings.");
    // The function setting matters only when the typed weight differs from the stored one. A
    // missing weight counts as 0, so the first case confirms with no function set, while typing 2
    // over a missing weight is refused.
    struct Case {
        const char *what;
        std::optional<double> stored; // the DU's weight before
        double typed;
        const char *function;
        bool confirms;
    } cases[] = {
        {"no stored weight is 0: unchanged", std::nullopt, 0, "", true},
        {"unchanged weight, no function", 1.5, 1.5, "", true},
        {"new weight, no function", std::nullopt, 2, "", false},
        {"a one-integer function outside the family", 1, 2, "abs", false},
        {"a family name without its function", 1, 2, "SP_SETDUSERVICELEVEL_ZZNONE", false},
        {"not a plain name", 1, 2, "SP_SETDUSERVICELEVEL_002(1); select 1", false},
        {"the family's function", 1, 2, "SP_SETDUSERVICELEVEL_002", true},
        {"the family's function, as the server keeps it", 1, 2, "sp_setduservicelevel_002", true},
    };
    for (const Case &c : cases) {
        setKey("SERVICELEVEL_PROCEDURE", c.function);
        std::vector<int> dus;
        Order(1450, 1, 1, dus);
        // num() is given a whole number, so the weight travels in tenths: 1.5 becomes 15 / 10.0. A
        // case with a second decimal would lose it here.
        testdb::exec("update huheader set huweight = " + (c.stored ? num(int(*c.stored * 10)) + " / 10.0" : "null") +
                     " where huid = " + num(dus[0]));
        EXPECT_EQ(Confirm(dus[0], c.typed), c.confirms) << c.what << ": " << service->LastError.toStdString();
        if (!c.confirms) {
            EXPECT_EQ(service->LastError, refused) << c.what;
            // A refusal must leave the unit unconfirmed; PostgreSQL's true arrives as the text
            // "t".
            EXPECT_EQ(Of("select confirmdate is null from huheader where huid = " + num(dus[0])), "t") << c.what;
        }
    }
}

TEST_F(DUConfirm, TheServiceLevelSettingMustNameAFunctionWhenTheWeightChanges)
{
    setKey("CALCULATE_DU_SERVICELEVEL", "1");
    setKey("SERVICELEVEL_PROCEDURE", "no_such_function; drop table huline");
    std::vector<int> dus;
    // Two units of one order: the first is confirmed with a changed weight, the second with an
    // unchanged one, under the same unusable setting.
    Order(1450, 2, 1, dus);
    EXPECT_FALSE(Confirm(dus[0]));
    EXPECT_EQ(service->LastError,
              QStringLiteral("Cannot confirm - service level calculation procedure not set in System Settings."));
    EXPECT_EQ(Of("select count(*) from movements where fromhuid = " + num(dus[0])), "0");
    EXPECT_EQ(Of("select confirmdate is null from huheader where huid = " + num(dus[0])), "t");
    // Stores the weight that Confirm() passes by default, so nothing has changed and the setting
    // no longer stands in the way.
    testdb::exec("update huheader set huweight = 1.5 where huid = " + num(dus[1]));
    EXPECT_TRUE(Confirm(dus[1])) << service->LastError.toStdString();
}

TEST_F(DUConfirm, TwoWorkstationsConfirmingOneDUConfirmItOnce)
{
    for (int round = 0; round < 20; ++round) {
        std::vector<int> dus;
        const int o = Order(1450, 1, 2, dus);
        const QString no = QString::fromStdString(huNo(dus[0]));
        // The first confirmation is held open in this transaction, so the second workstation meets
        // it before it is committed.
        TQueryTransaction mine = StartQueryTransaction(*query, false);
        TCDUConfirm first(*core, *query);
        first.UserID = kUser;
        // The last argument is false because the transaction belongs to the test, which commits it
        // through mine; the second workstation passes true.
        ASSERT_TRUE(first.ConfirmDUUnit(no, 0, 2, binTo, 0, false)) << first.LastError.toStdString();
        bool secondOk = true;
        QString secondText;
        // The commit is handed over as a callback so that it can happen while the second
        // workstation is already at work on the same unit.
        const TSecondOutcome outcome = runOnSecondWorkstation(
            [&](TCore &other, TPgQuery &q) {
                TCDUConfirm second(other, q);
                second.UserID = kUser + 1;
                secondOk = second.ConfirmDUUnit(no, 0, 2, binTo, 0, true);
                secondText = second.LastError;
            },
            [&] { mine.Commit(); });
        EXPECT_EQ(outcome.failure, QString()) << round;
        // The second must have been held up by the first. Without that wait it could read the unit
        // as unconfirmed and confirm it again.
        EXPECT_TRUE(outcome.waited) << round;
        EXPECT_FALSE(secondOk) << round;
        EXPECT_TRUE(secondText.startsWith(QLatin1String("This DU has already been confirmed on ")))
            << round << secondText.toStdString();
        EXPECT_EQ(Of("select count(*) from movements where trantypeid = 130 and fromhuid = " + num(dus[0])), "1") << round;
        // The 2 pieces are counted once; a double confirmation would show as 4 here or as a second
        // movement above.
        EXPECT_EQ(Of("select qtycn from orderline where orderid = " + num(o)), "2") << round;
    }
}

} // namespace
