/*
 * Checks which questions accepting a delivery asks, when it refuses, and what it leaves in the
 * database. The acceptance is entered through TCDeliveryAcceptance, the server function, the
 * by-item screen and the delivery list. A test prepares its data with delivery(), unitOf() and
 * line(), queues the answers to the coming questions, calls accept(), and compares rows condensed
 * into texts such as "1042/-". The acceptance works on the fixture's query while testdb reads
 * through another session, so the rows compared afterwards are committed ones.
 */
#include "stockfixture.h"

#include "scriptedmessages.h"
#include "testhelpers.h"

#include "receiving/receipt/uDeliveryAcceptance.h"
#include "receiving/receipt/ufrmAcceptDelivery.h"
#include "receiving/receipt/uReceiveHUForm.h"
#include "receiving/deliveries/ufrmDeliveries.h"
#include "receiving/receipt/ufrmProcessDeliveryByItem.h"

#include <QPushButton>

namespace delivery_acceptance_test {

using stockfixture::join;
using stockfixture::scalarInt;

const QString kSure = QStringLiteral("Are you sure you want to accept this delivery?");
const QString kFull = QStringLiteral("This purchase order is fully received.\r\n\r\nDo you want to close PO?");
const QString kPartial = QStringLiteral("This purchase order is partially received.\r\n\r\nDo you want to close PO?");

// Records what the allocation screens were asked and answers Continue as planned.
class RecordedAllocation : public IReceivingAllocation
{
public:
    // Setting this to false plays a user who cancels the choice of allocation type.
    bool Continue = true;
    int Selected = 0;
    // Stays 0 until AllocateOrders() is called, so a test can tell that no allocation was opened.
    int AllocatedTask = 0;
    QString AllocatedHUs;
    bool SelectAllocateType(QWidget *) override
    {
        ++Selected;
        return Continue;
    }
    // Allocates nothing; it keeps the arguments for the test to compare.
    void AllocateOrders(QWidget *, int taskId, const QString &huIdList) override
    {
        AllocatedTask = taskId;
        AllocatedHUs = huIdList;
    }
};

// Each test makes its own deliveries, all in one bin and with one item. The settings that steer
// the acceptance start without a value, so a test sets just those it is about.
class DeliveryAcceptance : public stockfixture::StockFixture
{
protected:
    void SetUp() override
    {
        StockFixture::SetUp();
        for (const char *key : {"DELACCEPT_ASKCLOSEPO", "DELACCEPT_ASKCLOSEPOPART", "SERVERSIDE_ACCEPT_DELIVERY",
                                "DELACCEPT_WARNNOAUTOREOUTE", "DELACCEPT_XDOCKENABLED", "PRODUCTMUSTHAVECUBE_ACCEPT"})
            setKey(key, std::nullopt);
        b = building();
        a = area(b);
        n = bin(a);
        itemA = item("ACC");
    }

    // The allocation object and the screen hook are set globally and would reach into later tests,
    // so they are reset first. The answers in deliveryqc go before the base teardown because they
    // refer to the deliveries it removes.
    void TearDown() override
    {
        SetReceivingAllocation(nullptr);
        TfrmProcessDeliveryByItem::AcceptDeliveryHook() = nullptr;
        testdb::exec("delete from qcriskmatrix where riskcode = 'ACR'");
        testdb::exec("delete from qcquestions where questionid = 701");
        testdb::exec("delete from deliveryqc where deliveryid in (" + join(m_deliveries) + ")");
        StockFixture::TearDown();
    }

    struct Delivery
    {
        int id = 0;
        int poId = 0;
        // Stays 0 when the delivery was made without a notice.
        int asnId = 0;
        int intakeLineId = 0;
    };

    // A started delivery of its own order (10 ordered on one intake line that the
    // delivery receives) with one journal row, and a notice when asked.
    Delivery delivery(int received, int staged, bool held = false, bool withASN = false)
    {
        Delivery d;
        d.poId = scalarInt("insert into poheader (poid, pono, statusid) values (nextval('gen_poid'), "
                           "'ACPO' || currval('gen_poid'), 1020) returning poid");
        m_pos.push_back(d.poId);
        if (withASN) {
            d.asnId = scalarInt("insert into asnheader (asnid, asnno, statusid) values (nextval('gen_asnid'), "
                                "'ACASN' || currval('gen_asnid'), 1022) returning asnid");
            m_asns.push_back(d.asnId);
        }
        // The QC date, QC user 99 and export marker 5 are planted old values. They let a test see
        // whether the acceptance clears, keeps or replaces each of them.
        d.id = scalarInt("insert into deliveryheader (deliveryid, poid, asnid, statusid, holdforqc, holdforqcdate, "
                         "holdforqcuid, exportid) values (nextval('gen_deliveryid'), " + num(d.poId) + ", "
                         + (withASN ? num(d.asnId) : std::string("null")) + ", 1041, " + (held ? "1" : "0")
                         + ", '2020-01-01', 99, 5) returning deliveryid");
        m_deliveries.push_back(d.id);
        // Order and notice both point at their current delivery. An acceptance clears these links,
        // and a refusal must leave them in place.
        testdb::exec("update poheader set deliveryid = " + num(d.id) + " where poid = " + num(d.poId));
        if (withASN)
            testdb::exec("update asnheader set deliveryid = " + num(d.id) + " where asnid = " + num(d.asnId));
        // The staged quantity fills stackedqty as well: delivery(10, 8) gives 10 received with 8
        // stacked and 8 staged. Nothing is rejected, so only the staged shortfall can matter.
        d.intakeLineId = scalarInt("insert into intakeline (intakelineid, poid, asnid, deliveryid, itemid, orderedqty, "
                                   "receivedqty, stackedqty, stagedqty, rejectedqty, statusid) values "
                                   "(nextval('gen_intakelineid'), " + num(d.poId) + ", "
                                   + (withASN ? num(d.asnId) : std::string("null")) + ", " + num(d.id) + ", "
                                   + num(itemA) + ", 10, " + num(received) + ", " + num(staged) + ", " + num(staged)
                                   + ", 0, 1030) returning intakelineid");
        testdb::exec("insert into deliveryline (deliveryid, intakelineid, trantypeid, receivedqty, stackedqty, stagedqty) "
                     "values (" + num(d.id) + ", " + num(d.intakeLineId) + ", 104, " + num(received) + ", "
                     + num(staged) + ", " + num(staged) + ")");
        return d;
    }

    // Status 1053 is the idle one that acceptance demands; a test passes another to provoke a
    // refusal. The number can be fixed when the test has to know it beforehand.
    int unitOf(const Delivery &d, int statusId = 1053, const std::string &huNo = {})
    {
        const int id = hu(HUSpec{n, 1, 0, "ACP" + num(d.id), std::nullopt, d.id, statusId, huNo});
        // The second note is empty, not null, to show that the stock journal turns an empty note
        // into null.
        testdb::exec("update huheader set note1 = 'first', note2 = '', note3 = 'third' where huid = " + num(id));
        return id;
    }

    // Status / accepting user / export marker / QC user / QC date missing / accept date missing.
    std::string deliveryRow(int id)
    {
        // The user ids go through coalesce, as one null would blank the whole text. Status and
        // export marker do not, and delivery() gives both a value.
        return testdb::scalar("select statusid || '/' || coalesce(acceptuid::text, '-') || '/' || exportid || '/' || "
                              "coalesce(holdforqcuid::text, '-') || '/' || (holdforqcdate is null)::int || '/' || "
                              "(acceptdate is null)::int from deliveryheader where deliveryid = " + num(id));
    }

    int adjustments(int deliveryId)
    {
        return scalarInt("select count(*) from stockadjustments where deliveryid = " + num(deliveryId));
    }

    // Sorted by line id, so the text does not depend on the order in which the updates left the
    // rows.
    std::string lineStatuses(int huId)
    {
        return testdb::scalar("select string_agg(statusid::text, ',' order by hulineid) from huline where huid = "
                              + num(huId));
    }

    std::string poRow(int poId)
    {
        return testdb::scalar("select statusid || '/' || coalesce(deliveryid::text, '-') from poheader where poid = "
                              + num(poId));
    }

    // The whole acceptance on the test's query; routing answered by the test's hook.
    bool accept(int deliveryId, std::function<TAcceptRouting(int, bool)> routing = {})
    {
        // A new acceptance object serves each call. Without a routing function OnAutoRoute stays
        // empty, which suits deliveries that have no routing type.
        TCDeliveryAcceptance acceptance(*core, *query);
        acceptance.OnAutoRoute = std::move(routing);
        return acceptance.Accept(deliveryId);
    }

    int b = 0, a = 0, n = 0, itemA = 0;
};

// Goes through the refusals in turn, each with a delivery of its own, and compares the rows to
// show that nothing was changed. Strict scripting and exact message counts prove that a refusal
// comes before the final question.
TEST_F(DeliveryAcceptance, ChecksRefuseBeforeAnythingIsWritten)
{
    ScopedScriptedMessages messages;
    messages->setStrict(true);

    // An earlier delivery of the order received stock; this one received nothing.
    const Delivery empty = delivery(0, 0);
    testdb::exec("insert into intakeline (intakelineid, poid, itemid, orderedqty, receivedqty, stackedqty, stagedqty, "
                 "statusid) values (nextval('gen_intakelineid'), " + num(empty.poId) + ", " + num(itemA)
                 + ", 10, 10, 10, 10, 1030)");
    const std::string before = deliveryRow(empty.id);
    EXPECT_FALSE(accept(empty.id));
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->last(),
              "Nothing has been received against this delivery - cancel the delivery instead.");
    EXPECT_EQ(messages->shown().back().type, TMsgDlgType::mtInformation);
    EXPECT_EQ(deliveryRow(empty.id), before);

    messages->clear();
    // All 10 are received but just 8 are staged, so 2 are still on their way.
    const Delivery unstaged = delivery(10, 8);
    EXPECT_FALSE(accept(unstaged.id));
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->last(), "The delivery is not yet fully staged.");
    EXPECT_EQ(messages->shown().back().type, TMsgDlgType::mtError);

    messages->clear();
    // Quantities are in order here, which leaves the status as the reason for the refusal.
    const Delivery done = delivery(4, 4);
    testdb::exec("update deliveryheader set statusid = 1042 where deliveryid = " + num(done.id));
    EXPECT_FALSE(accept(done.id));
    EXPECT_EQ(messages->last(), "The delivery is already accepted.");

    messages->clear();
    const Delivery risky = delivery(4, 4, false, true);
    const int u = unitOf(risky);
    const int l = line(u, itemA, 4, 1062);
    // The risk code on the notice leads through the matrix to question 701. With a question listed
    // and no answer stored, the acceptance asks whether to go on.
    testdb::exec("update asnheader set qcriskcode = 'ACR' where asnid = " + num(risky.asnId));
    testdb::exec("insert into qcquestions (questionid) values (701)");
    testdb::exec("insert into qcriskmatrix (questionid, riskcode) values (701, 'ACR')");
    messages->answer(mrNo);
    EXPECT_FALSE(accept(risky.id));
    ASSERT_EQ(messages->count(), 1) << "No ends the action before the last question";
    EXPECT_EQ(messages->last(), "No QC questions have been answered for this delivery/ASN.\r\n"
                                "Are you sure you want to accept this delivery?");
    // The first four characters are the status, the one part of interest here.
    EXPECT_EQ(deliveryRow(risky.id).substr(0, 4), "1041");
    EXPECT_EQ(lineStatuses(u), "1062");

    // An answer to a listed question lets it through to the last question.
    messages->clear();
    testdb::exec("insert into deliveryqc (deliveryqcid, deliveryid, questionid, answerid) values "
                 "(nextval('gen_deliveryqc_id'), " + num(risky.id) + ", 701, 1)");
    // This No meets the final question, because the QC warning no longer appears.
    messages->answer(mrNo);
    EXPECT_FALSE(accept(risky.id));
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->last(), kSure);
    EXPECT_EQ(scalarInt("select statusid from huline where hulineid = " + num(l)), 1062);
}

// Runs the same cases with the setting at 0 and at 1 and holds both to the same rows and messages.
// A rule changed in one of the two implementations has to be changed in the other.
TEST_F(DeliveryAcceptance, ClientAndServerPathEndTheSame)
{
    ScopedScriptedMessages messages;
    // The second round needs this function in the database, so a missing one is reported before
    // either round starts.
    ASSERT_TRUE(core->FunctionExists(*query, QStringLiteral("func_accept_delivery(int,int,int,bool,int)")));
    for (const char *path : {"0", "1"}) {
        SCOPED_TRACE(std::string("SERVERSIDE_ACCEPT_DELIVERY=") + path);
        setKey("SERVERSIDE_ACCEPT_DELIVERY", path);

        // Released: staged lines become available with one journal row each.
        const Delivery d = delivery(5, 5, false, true);
        // Two lines are staged (1062) and one is already available (1070). All three end as 1070,
        // but the journal gets two rows because the third did not change.
        const int u = unitOf(d);
        const int l1 = line(u, itemA, 3, 1062);
        line(u, itemA, 2, 1062);
        line(u, itemA, 4, 1070);
        messages->clear();
        EXPECT_TRUE(accept(d.id));
        EXPECT_EQ(messages->count(), 1);
        // Read in order: accepted, by this user, export marker reset from 5 to -1, QC user
        // removed, QC date missing, accept date present.
        EXPECT_EQ(deliveryRow(d.id), "1042/" + num(kUser) + "/-1/-/1/0");
        EXPECT_EQ(lineStatuses(u), "1070,1070,1070");
        EXPECT_EQ(scalarInt("select count(*) from stockadjustments where reasonid = 100 and deliveryid = " + num(d.id)),
                  2);
        // The journal row copies place, pallet, number and notes from the unit. The dash is the
        // empty second note, stored as null.
        EXPECT_EQ(testdb::scalar("select tranuid || '/' || itemid || '/' || unitqty || '/' || buildingid || '/' || "
                                 "areaid || '/' || binid || '/' || palletno || '/' || huno || '/' || note1 || '/' || "
                                 "coalesce(note2, '-') || '/' || note3 || '/' || huid from stockadjustments "
                                 "where hulineid = " + num(l1)),
                  num(kUser) + "/" + num(itemA) + "/3/" + num(b) + "/" + num(a) + "/" + num(n) + "/ACP" + num(d.id)
                      + "/" + huNo(u) + "/first/-/third/" + num(u));
        // The order keeps its open status 1020, as no closing was asked for, but is free for
        // another delivery.
        EXPECT_EQ(poRow(d.poId), "1020/-");
        EXPECT_EQ(testdb::scalar("select statusid || '/' || coalesce(deliveryid::text, '-') from asnheader "
                                 "where asnid = " + num(d.asnId)),
                  "1022/-");
        EXPECT_FALSE(dm->dbMain().InTransaction());

        // Held for QC: lines on hold, no journal, export marker kept, QC stamp.
        const Delivery held = delivery(3, 3, true);
        const int hu1 = unitOf(held);
        line(hu1, itemA, 3, 1062);
        EXPECT_TRUE(accept(held.id));
        // Here the export marker stays 5, the QC user 99 gives way to the accepting user, and both
        // dates are present.
        EXPECT_EQ(deliveryRow(held.id), "1042/" + num(kUser) + "/5/" + num(kUser) + "/0/0");
        // The planted date lies years back, so a date within the last hour proves that the hold
        // was stamped anew.
        EXPECT_EQ(scalarInt("select (holdforqcdate > now() - interval '1 hour')::int from deliveryheader "
                            "where deliveryid = " + num(held.id)),
                  1);
        EXPECT_EQ(lineStatuses(hu1), "1063");
        EXPECT_EQ(adjustments(held.id), 0);

        // A unit no longer idle stops the whole delivery.
        const Delivery moved = delivery(3, 3);
        // Nothing is wrong with this unit. It is there to show that one bad unit keeps the others
        // from being released too.
        const int good = unitOf(moved);
        line(good, itemA, 1, 1062);
        // A number of each path: numbers name one live unit.
        const std::string badNo = std::string("H000123") + path;
        const int bad = unitOf(moved, 1054, badNo);
        line(bad, itemA, 2, 1062);
        const std::string before = deliveryRow(moved.id);
        messages->clear();
        EXPECT_FALSE(accept(moved.id));
        EXPECT_EQ(messages->last(), QString::fromStdString("HU " + badNo + " is not in an IDLE status."));
        EXPECT_EQ(messages->shown().back().type, TMsgDlgType::mtError);
        EXPECT_EQ(deliveryRow(moved.id), before);
        EXPECT_EQ(lineStatuses(good), "1062");
        EXPECT_EQ(adjustments(moved.id), 0);
        // The order still points at the delivery, so the acceptance can be tried again.
        EXPECT_EQ(poRow(moved.poId), "1020/" + num(moved.id));

        // Lines in another status are named too.
        const Delivery picked = delivery(3, 3);
        // The unit is idle this time, so the refusal comes from its stock line in status 1100.
        const int other = unitOf(picked);
        line(other, itemA, 3, 1100);
        messages->clear();
        EXPECT_FALSE(accept(picked.id));
        EXPECT_EQ(str(messages->last()), "HU " + huNo(other) + " contains stock that is not in STAGED or AVAILABLE status.");
    }
}

// The two settings are not independent: the one for partial orders also brings the question for a
// full order, while the one for full orders stays silent on a partial one.
TEST_F(DeliveryAcceptance, CloseQuestionsFollowTheSettings)
{
    struct
    {
        const char *name;
        const char *askFull;
        const char *askPart;
        int staged; // of 10 ordered
        QString question; // empty: none asked
        // Queued only when a question is expected; the rows without one carry mrNone as a filler.
        TModalResult answer;
        std::string po;
    } cases[] = {
        {"only partial on, full order", "0", "1", 10, kFull, mrYes, "1021/-"},
        {"only partial on, partial order", "0", "1", 6, kPartial, mrNo, "1020/-"},
        {"full only, partial order", "1", "0", 6, QString(), mrNone, "1020/-"},
        {"both off", "0", "0", 10, QString(), mrNone, "1020/-"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        setKey("DELACCEPT_ASKCLOSEPO", c.askFull);
        setKey("DELACCEPT_ASKCLOSEPOPART", c.askPart);
        const Delivery d = delivery(c.staged, c.staged);
        const int u = unitOf(d);
        line(u, itemA, c.staged, 1062);
        ScopedScriptedMessages messages;
        messages->setStrict(true);
        // Answers the final question of the acceptance. The question about closing comes after it
        // and takes the next answer.
        messages->answer(mrYes);
        if (!c.question.isEmpty())
            messages->answer(c.answer);
        EXPECT_TRUE(accept(d.id));
        ASSERT_EQ(messages->count(), c.question.isEmpty() ? 1 : 2);
        if (!c.question.isEmpty()) {
            EXPECT_EQ(messages->last(), c.question);
        }
        // The status shows whether the order was closed (1021) or left open (1020). The link to
        // the delivery is gone in both cases.
        EXPECT_EQ(poRow(d.poId), c.po);
    }
}

// The notice has this single order, so closing it leaves none open and a third question follows,
// about the notice itself.
TEST_F(DeliveryAcceptance, ClosingTheLastOrderOfANoticeOffersToCloseIt)
{
    setKey("DELACCEPT_ASKCLOSEPO", "1");
    const Delivery d = delivery(10, 10, false, true);
    line(unitOf(d), itemA, 10, 1062);
    ScopedScriptedMessages messages;
    messages->setStrict(true);
    // One Yes each for accepting the delivery, closing the order and closing the notice, in that
    // order.
    for (TModalResult r : {mrYes, mrYes, mrYes})
        messages->answer(r);
    EXPECT_TRUE(accept(d.id));
    ASSERT_EQ(messages->count(), 3);
    EXPECT_EQ(messages->last(), "This ASN is fully received across all linked POs.\r\n\r\nDo you want to close the ASN?");
    EXPECT_EQ(poRow(d.poId), "1021/-");
    EXPECT_EQ(scalarInt("select statusid from asnheader where asnid = " + num(d.asnId)), 1023);
}

// The routing callback is called after the delivery's rows are changed but before the commit, so a
// failed routing can still take everything back. The test looks at the same row from inside and
// outside the transaction at that moment.
TEST_F(DeliveryAcceptance, RoutingRunsInsideTheAcceptanceAndItsRollbackUndoesIt)
{
    ScopedScriptedMessages messages;
    const Delivery d = delivery(4, 4);
    const int u = unitOf(d);
    line(u, itemA, 4, 1062);
    // The callback is reached because the delivery has a routing type; a delivery without one is
    // accepted with no routing.
    testdb::exec("update deliveryheader set autorouteid = 77 where deliveryid = " + num(d.id));
    // Arrives at the callback as its second argument.
    testdb::exec("update poheader set autoallocate = 1 where poid = " + num(d.poId));

    std::string seenInside, seenOutside;
    bool autoAllocate = false;
    EXPECT_FALSE(accept(d.id, [&](int deliveryId, bool alloc) {
        autoAllocate = alloc;
        // A second query on the same connection belongs to the same transaction and so reads the
        // uncommitted status. testdb, on its own session, still gets the old one.
        TPgQuery look(&dm->dbMain(), nullptr);
        seenInside = std::to_string(SelectInt(look, QStringLiteral("select statusid from deliveryheader where deliveryid = :D"),
                                              {{QStringLiteral("D"), deliveryId}}));
        seenOutside = testdb::scalar("select statusid from deliveryheader where deliveryid = " + num(deliveryId));
        // A default result does not report success, so the acceptance rolls back and returns
        // false.
        return TAcceptRouting{};
    }));
    EXPECT_TRUE(autoAllocate);
    EXPECT_EQ(seenInside, "1042") << "the routing sees the accepted delivery";
    EXPECT_EQ(seenOutside, "1041") << "nobody else does before the commit";
    EXPECT_EQ(deliveryRow(d.id).substr(0, 4), "1041");
    EXPECT_EQ(lineStatuses(u), "1062");
    EXPECT_EQ(adjustments(d.id), 0);
    EXPECT_EQ(poRow(d.poId), "1020/" + num(d.id));
    EXPECT_FALSE(dm->dbMain().InTransaction());

    // Without a routing type the warning setting tells so after the commit.
    setKey("DELACCEPT_WARNNOAUTOREOUTE", "1");
    // This delivery has no routing type, so accept() needs no callback. The notice comes last, and
    // the delivery is accepted all the same.
    const Delivery plain = delivery(2, 2);
    line(unitOf(plain), itemA, 2, 1062);
    messages->clear();
    EXPECT_TRUE(accept(plain.id));
    EXPECT_EQ(messages->last(), "No Auto-Routing Performed for this Delivery.");
    EXPECT_EQ(messages->shown().back().type, TMsgDlgType::mtInformation);
    EXPECT_EQ(deliveryRow(plain.id).substr(0, 4), "1042");
}

// The order lines that the routing returns are updated in groups of 1000 ids. A trigger counts the
// rows of each statement, so 2500 lines must show up as 1000, 1000 and 500.
TEST_F(DeliveryAcceptance, WaitingOrderLinesAreMarkedInChunksOfAThousand)
{
    // Every UPDATE of ORDERLINE logs how many rows it touched.
    testdb::exec("create table acc_chunks (chunkid serial, touched integer)");
    // newrows holds the rows one statement has changed, so each UPDATE adds a single count.
    // Returning null is fine in a trigger that runs after the statement.
    testdb::exec("create function acc_log_chunk() returns trigger language plpgsql as $$ begin "
                 "insert into acc_chunks (touched) select count(*) from newrows; return null; end $$");
    testdb::exec("create trigger acc_chunk_log after update on orderline referencing new table as newrows "
                 "for each statement execute function acc_log_chunk()");
    const int order = scalarInt("insert into orderheader (orderid, orderno) values (nextval('gen_orderid'), "
                                "'ACO' || currval('gen_orderid')) returning orderid");
    m_orders.push_back(order);
    // taskqtyal starts at 9, so finding 0 later proves that it was reset.
    testdb::exec("insert into orderline (orderlineid, orderid, taskqtyal) select nextval('gen_orderlineid'), "
                 + num(order) + ", 9 from generate_series(1, 2500)");
    const QStringList ids = QString::fromStdString(testdb::scalar(
                                "select string_agg(orderlineid::text, ',') from orderline where orderid = " + num(order)))
                                .split(u',');
    ASSERT_EQ(ids.size(), 2500);

    // Shared ownership lets the test read what was recorded after handing the object over.
    auto allocation = std::make_shared<RecordedAllocation>();
    SetReceivingAllocation(allocation);
    ScopedScriptedMessages messages;
    const Delivery d = delivery(4, 4);
    const int u = unitOf(d);
    line(u, itemA, 4, 1062);
    testdb::exec("update deliveryheader set autorouteid = 77 where deliveryid = " + num(d.id));
    EXPECT_TRUE(accept(d.id, [&](int, bool) {
        TAcceptRouting r;
        // Lets the acceptance go through. The callback commits nothing itself, yet the delivery is
        // seen as accepted afterwards.
        r.Committed = true;
        r.OrdersToAllocate = true;
        r.TaskID = 4242;
        r.OrderLineIDs = ids;
        r.HUIDList = QString::number(u);
        return r;
    }));
    EXPECT_EQ(deliveryRow(d.id).substr(0, 4), "1042");
    EXPECT_EQ(allocation->Selected, 1);
    // Sorted by the serial chunk id, so the text also shows the order in which the updates ran.
    EXPECT_EQ(testdb::scalar("select string_agg(touched::text, ',' order by chunkid) from acc_chunks"), "1000,1000,500");
    // All 2500 lines carry the task, and the task quantities of each are back to 0.
    EXPECT_EQ(scalarInt("select count(*) from orderline where taskid = 4242 and taskqtyal = 0 and taskqtypr = 0 and "
                        "taskqtypd = 0 and taskfullhu = 0 and taskfullqty = 0 and orderid = " + num(order)),
              2500);
    EXPECT_EQ(allocation->AllocatedTask, 4242);
    EXPECT_EQ(allocation->AllocatedHUs, QString::number(u));

    // Cancel on the allocation type marks nothing and opens no engine.
    testdb::exec("delete from acc_chunks");
    allocation->Continue = false;
    allocation->AllocatedTask = 0;
    const Delivery next = delivery(1, 1);
    line(unitOf(next), itemA, 1, 1062);
    testdb::exec("update deliveryheader set autorouteid = 77 where deliveryid = " + num(next.id));
    // The same lines come with another task id. Cancelling concerns just the allocation, so
    // accept() still returns true.
    EXPECT_TRUE(accept(next.id, [&](int, bool) {
        TAcceptRouting r;
        r.Committed = true;
        r.OrdersToAllocate = true;
        r.TaskID = 4343;
        r.OrderLineIDs = ids;
        return r;
    }));
    EXPECT_EQ(scalarInt("select count(*) from acc_chunks"), 0);
    EXPECT_EQ(allocation->AllocatedTask, 0);

    // The trigger uses the function and the function writes to the table, so they are dropped in
    // this order.
    testdb::exec("drop trigger acc_chunk_log on orderline");
    testdb::exec("drop function acc_log_chunk()");
    testdb::exec("drop table acc_chunks");
}

// Both workstations try to release the same delivery. The second has to wait for the first and
// then see its result, or the stock would be journalled twice.
TEST_F(DeliveryAcceptance, TwoWorkstationsAcceptingOneDeliveryOnlyOneSucceeds)
{
    for (const char *path : {"0", "1"}) {
        SCOPED_TRACE(std::string("SERVERSIDE_ACCEPT_DELIVERY=") + path);
        setKey("SERVERSIDE_ACCEPT_DELIVERY", path);
        const Delivery d = delivery(3, 3);
        const int u = unitOf(d);
        line(u, itemA, 3, 1062);

        // Release() runs in a transaction that the caller owns. Leaving it open keeps the delivery
        // locked while the second workstation tries.
        TQueryTransaction first = StartQueryTransaction(*query, false);
        TCDeliveryAcceptance(*core, *query).Release(d.id, {});
        const TSecondOutcome second = runOnSecondWorkstation(
            [&](TCore &other, TPgQuery &q) {
                TQueryTransaction own = StartQueryTransaction(q, false);
                TCDeliveryAcceptance(other, q).Release(d.id, {});
                own.Commit();
            },
            [&] { first.Commit(); });
        // Shows that the second attempt was held up by the lock and did not simply start after the
        // commit.
        EXPECT_TRUE(second.waited);
        // Once the first has committed, the second finds the delivery in its accepted status and
        // refuses.
        EXPECT_EQ(second.failure, "The delivery is already accepted.");
        EXPECT_EQ(deliveryRow(d.id), "1042/" + num(kUser) + "/-1/-/1/0");
        EXPECT_EQ(adjustments(d.id), 1) << "released once";
    }
}

// Calls the function directly, without the client's checks in front. Refusals come back as text in
// o_error_message, and the rows must be unchanged afterwards.
TEST_F(DeliveryAcceptance, ServerFunctionRefusesWithNothingWritten)
{
    const Delivery d = delivery(3, 3);
    const int good = unitOf(d);
    line(good, itemA, 1, 1062);
    // The fixed number allows the whole message to be compared. The other unit is correct and must
    // stay staged.
    line(unitOf(d, 1053, "H000777"), itemA, 2, 1100);
    EXPECT_EQ(testdb::scalar("select o_error_message from func_accept_delivery(" + num(d.id) + ", " + num(d.poId)
                             + ", 0, true, 7)"),
              "HU H000777 contains stock that is not in STAGED or AVAILABLE status.");
    EXPECT_EQ(lineStatuses(good), "1062");
    EXPECT_EQ(adjustments(d.id), 0);
    EXPECT_EQ(deliveryRow(d.id).substr(0, 4), "1041");
    EXPECT_EQ(poRow(d.poId), "1020/" + num(d.id));

    // Now 1 of 3 is staged while the bad unit is still there. Getting the staging message shows
    // that the quantities are checked before the units.
    testdb::exec("update intakeline set stagedqty = 1 where intakelineid = " + num(d.intakeLineId));
    EXPECT_EQ(testdb::scalar("select o_error_message from func_accept_delivery(" + num(d.id) + ", " + num(d.poId)
                             + ", 0, true, 7)"),
              "The delivery is not yet fully staged.");
}

// Owns the screen as a member, so that a test which stops early still has it destroyed in
// TearDown.
class DeliveryAcceptanceByItem : public DeliveryAcceptance
{
protected:
    void TearDown() override
    {
        // The screen goes first, while the rows and the session it was opened on still exist.
        screen.reset();
        DeliveryAcceptance::TearDown();
    }
    std::unique_ptr<TfrmProcessDeliveryByItem> screen;
};

// Clicks the real button and removes one obstacle at a time: first the missing right, then the
// unfinished pallet, then the user's No. The delivery has to stay in 1041 until the last click.
TEST_F(DeliveryAcceptanceByItem, ShortAcceptanceNeedsTheRightAndACompletedPallet)
{
    // The screen reaches the acceptance through this hook, so it is set before the button is used.
    // The fixture's TearDown clears it.
    TfrmProcessDeliveryByItem::AcceptDeliveryHook() = &AcceptDeliveryByItem;
    const Delivery d = delivery(4, 4);
    const int u = unitOf(d);
    line(u, itemA, 4, 1062);
    screen = std::make_unique<TfrmProcessDeliveryByItem>();
    screen->Open(d.id, d.poId, false, false, false);
    screen->show();
    QPushButton *button = screen->Form().btnAcceptDelivery;
    ASSERT_TRUE(button->isEnabled());

    ScopedScriptedMessages messages;
    messages->setStrict(true);
    {
        // A user without rights, limited to this block. The pallet counts as completed, so the
        // right is the one thing that is missing.
        TestSession session(1, {});
        screen->Form().Work().PalletCompleted = true;
        button->click();
        ASSERT_EQ(messages->count(), 1);
        EXPECT_EQ(messages->last(), "You do not have sufficient access rights to accept the delivery.");
        EXPECT_EQ(messages->shown().back().type, TMsgDlgType::mtError);
    }
    TestSession session(1, {QStringLiteral("AcceptDelivery")});
    messages->clear();
    // With the right granted, the open pallet becomes the reason for the refusal.
    screen->Form().Work().PalletCompleted = false;
    button->click();
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->last(), "You must complete the pallet before you can accept the delivery.");
    EXPECT_EQ(messages->shown().back().type, TMsgDlgType::mtWarning);
    EXPECT_EQ(deliveryRow(d.id).substr(0, 4), "1041");

    messages->clear();
    screen->Form().Work().PalletCompleted = true;
    messages->answer(mrNo);
    button->click();
    EXPECT_EQ(messages->last(), "Accept delivery?");
    EXPECT_EQ(deliveryRow(d.id).substr(0, 4), "1041");
    // Answering No leaves the screen open, so the user can carry on receiving.
    EXPECT_TRUE(screen->isVisible());

    messages->clear();
    messages->answer(mrYes);
    button->click();
    // The screen's own question is the single one asked; the longer one of the full acceptance
    // does not follow.
    EXPECT_EQ(messages->count(), 1);
    EXPECT_EQ(deliveryRow(d.id), "1042/" + num(kUser) + "/-1/-/1/0");
    EXPECT_EQ(lineStatuses(u), "1070");
    EXPECT_FALSE(screen->isVisible()) << "closed with OK";
}

// Calls the hook the way the delivery list would, with the ids and status of the selected row. It
// asks the same final question as accept().
TEST_F(DeliveryAcceptance, DeliveryListRunsTheAcceptanceOnItsRow)
{
    DeliveryActionHooks()[QStringLiteral("AcceptDelivery")] = &AcceptDeliveryFromList;
    const Delivery d = delivery(2, 2);
    line(unitOf(d), itemA, 2, 1062);
    ScopedScriptedMessages messages;
    messages->setStrict(true);
    messages->answer(mrYes);
    TDeliveryActionContext context;
    context.DeliveryID = d.id;
    context.POID = d.poId;
    context.StatusID = 1041;
    EXPECT_TRUE(DeliveryActionHooks().value(QStringLiteral("AcceptDelivery"))(context));
    EXPECT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->last(), kSure);
    EXPECT_EQ(deliveryRow(d.id).substr(0, 4), "1042");
    // The hook table is global and TearDown does not touch this entry, so the test removes it
    // itself.
    DeliveryActionHooks().remove(QStringLiteral("AcceptDelivery"));
}

} // namespace delivery_acceptance_test
