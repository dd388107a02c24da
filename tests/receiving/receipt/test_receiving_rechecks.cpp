/*
 * Plays two sessions against one purchase order or delivery, to check that an operation looks
 * again at the state it depends on before it writes. The first session works in an open
 * transaction, the second runs through runOnSecondWorkstation and has to wait, and the commit
 * callback lets it go on and meet the changed data. Receipt against PO edit is tried in both
 * orders, each with a removal and a quantity change. The other two tests need one session and
 * check the guards on a booked delivery and on the start status.
 */
#include <gtest/gtest.h>

#include "receivehu_fixture.h"

#include "core/db/uDatabasePG.h"
#include "receiving/deliveries/uDeliveries.h"
#include "receiving/intake/uEditPO.h"

namespace {

// Two workstations of one site: one receives a line of the order while the other
// changes or removes it on Edit PO, or starts a delivery the other already started.
class ReceivingRechecks : public receivehu_test::ReceiveHUFixture
{
protected:
    void SetUp() override
    {
        ReceiveHUFixture::SetUp();
        // What Edit PO read when it asked its question: no delivery against the order yet.
        testdb::exec("update poheader set deliveryid = null where poid = " + num(poid));
    }

    // The PO edit of a case, on the given session and query.
    struct EditCase
    {
        const char *what;
        // Takes the edit object as an argument, so the same edit can run on this session or on the
        // second workstation's core and query.
        std::function<void(TCEditPO &, int line)> edit;
    };
    std::vector<EditCase> editCases()
    {
        // The 3 conflicts with a receipt of 5 in either order: it is below what was received, or
        // it leaves too little ordered for what comes in.
        return {{"remove", [](TCEditPO &po, int line) { po.RemoveLines({line}); }},
                {"quantity", [](TCEditPO &po, int line) { po.SetLineQuantity({line}, 3); }}};
    }

    // No journal row of the delivery points at a line that is gone, and no line ends
    // ordered below received.
    void expectConsistentLines()
    {
        // A journal row outlives a removed line here, so the query looks for rows without a
        // partner; an inner join would drop just those.
        EXPECT_EQ(scalarInt("select count(*) from deliveryline d where d.deliveryid = " + num(delivery)
                            + " and not exists (select 1 from intakeline i where i.intakelineid = d.intakelineid)"),
                  0);
        EXPECT_EQ(scalarInt("select count(*) from intakeline where poid = " + num(poid)
                            + " and orderedqty < receivedqty"),
                  0);
    }
};

TEST_F(ReceivingRechecks, AReceiptFirstStopsThePOEdit)
{
    for (const EditCase &c : editCases()) {
        SCOPED_TRACE(c.what);
        // Each pass gets a new line of 10 in place of the last one, so nothing received or edited
        // before carries over; lineA follows it for the next delete.
        const int line = intakeLine(itemA, 10);
        testdb::exec("delete from intakeline where intakelineid = " + num(lineA));
        lineA = line;
        auto s = service();
        const QString chosen = choose(*s, itemA);
        // The receipt has to stay uncommitted while the second session starts, or the edit would
        // have nothing to wait for.
        TQueryTransaction transaction = StartQueryTransaction(*query, false);
        ASSERT_TRUE(s->ReceiveHU(entry(chosen, "5", "5")));
        const TSecondOutcome second = runOnSecondWorkstation(
            [&](TCore &other, TPgQuery &q) {
                TCEditPO po(other, q);
                c.edit(po, line);
            },
            [&] { transaction.Commit(); });
        // An edit that began after the commit would fail with the same message, so only the wait
        // shows that the two really overlapped.
        EXPECT_TRUE(second.waited);
        EXPECT_EQ(second.failure, "This line has already been received, cannot edit.");
        EXPECT_EQ(testdb::scalar("select orderedqty || '/' || receivedqty from intakeline where intakelineid = "
                                 + num(line)),
                  "10/5");
        expectConsistentLines();
        // The next pass deletes this line, and a journal row left here would then be counted as
        // pointing at nothing.
        testdb::exec("delete from deliveryline where deliveryid = " + num(delivery));
    }
}

TEST_F(ReceivingRechecks, APOEditFirstStopsTheReceipt)
{
    struct Case
    {
        EditCase edit;
        QString refusal;
    };
    const std::vector<EditCase> edits = editCases();
    // In the second case the edit lowers 10 to 3, nothing is received yet and the unit brings 5,
    // so 0 + 5 exceeds 3.
    const Case cases[] = {
        {edits[0], ""}, // filled in below: the SKU names the missing line
        {edits[1], "Over-receiving is not allowed on this delivery - Ordered: 3, Received: 0 New: 5."}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.edit.what);
        const int line = intakeLine(itemA, 10);
        testdb::exec("delete from intakeline where intakelineid = " + num(lineA));
        lineA = line;
        const QString refusal = c.refusal.isEmpty()
                                    ? QStringLiteral("Item (") + QString::fromStdString(sku(itemA))
                                          + QStringLiteral(") not found on PO.")
                                    : c.refusal;
        // Picked before the edit, while the line still has 10 ordered: the second workstation then
        // enters its receipt with outdated data, and only a fresh look can refuse it.
        const TDeliveryProduct picked = product(itemA);
        const TReceiveHUEntry unit = entry(picked.SKUNo, "5", "5");
        TQueryTransaction transaction = StartQueryTransaction(*query, false);
        TCEditPO po(*core, *query);
        c.edit.edit(po, line);
        const TSecondOutcome second = runOnSecondWorkstation(
            [&](TCore &other, TPgQuery &q) { receiveElsewhere(other, q, picked, unit); },
            [&] { transaction.Commit(); });
        EXPECT_TRUE(second.waited);
        EXPECT_EQ(second.failure, refusal);
        // A refused receipt must leave neither a unit nor a journal row behind.
        EXPECT_EQ(unitsOfDelivery(), 0);
        EXPECT_EQ(journalRows(), 0);
        expectConsistentLines();
    }
}

TEST_F(ReceivingRechecks, ADeliveryBookedMeanwhileStopsThePOEdit)
{
    for (const EditCase &c : editCases()) {
        SCOPED_TRACE(c.what);
        testdb::exec("update poheader set deliveryid = " + num(delivery) + " where poid = " + num(poid));
        TCEditPO po(*core, *query);
        EXPECT_EQ(failureOf([&] { c.edit(po, lineA); }),
                  "This order cannot be edited anymore due to the order having a delivery against it");
        EXPECT_EQ(testdb::scalar("select orderedqty from intakeline where intakelineid = " + num(lineA)), "10");
        // A refusal must also close its transaction, or the next pass would run inside it.
        EXPECT_FALSE(query->Connection()->InTransaction());
    }
}

TEST_F(ReceivingRechecks, StartingADeliveryOnlyFromNew)
{
    struct Case
    {
        int status;
        bool started;
    };
    // 1040 becomes 1041 and takes the user's id; 1041 and 1042 keep their status and an empty
    // startuid, which the query shows as a dash.
    for (const Case &c : {Case{1040, true}, Case{1041, false}, Case{1042, false}}) {
        SCOPED_TRACE(c.status);
        // startuid is cleared on each pass, otherwise the id written in the 1040 pass would look
        // like a write by a later one.
        testdb::exec("update deliveryheader set statusid = " + num(c.status) + ", startuid = null where deliveryid = "
                     + num(delivery));
        EXPECT_EQ(TCDeliveries(*core, *query).Start(delivery), c.started);
        EXPECT_EQ(scalarInt("select statusid from deliveryheader where deliveryid = " + num(delivery)),
                  c.started ? 1041 : c.status);
        EXPECT_EQ(testdb::scalar("select coalesce(startuid::text, '-') from deliveryheader where deliveryid = "
                                 + num(delivery)),
                  c.started ? num(kUser) : "-");
    }
}

TEST_F(ReceivingRechecks, TwoWorkstationsStartingOneDelivery)
{
    testdb::exec("update deliveryheader set statusid = 1040 where deliveryid = " + num(delivery));
    TQueryTransaction transaction = StartQueryTransaction(*query, false);
    ASSERT_TRUE(TCDeliveries(*core, *query).Start(delivery));
    // Set to true so that the check below fails if Start never gave an answer.
    bool theirs = true;
    const TSecondOutcome second = runOnSecondWorkstation(
        [&](TCore &other, TPgQuery &q) { theirs = TCDeliveries(other, q).Start(delivery); },
        [&] { transaction.Commit(); });
    EXPECT_TRUE(second.waited);
    // Losing the race is no error: the second Start waits, finds the delivery at 1041 and returns
    // false.
    EXPECT_EQ(second.failure, "");
    EXPECT_FALSE(theirs);
    EXPECT_EQ(testdb::scalar("select statusid || '/' || startuid from deliveryheader where deliveryid = "
                             + num(delivery)),
              "1041/" + num(kUser));
}

} // namespace
