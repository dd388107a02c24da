/*
 * Checks the delivery acceptance of the core object against a real database. Each test builds a
 * purchase order, a notice and a delivery, puts units with stock lines on it, calls AcceptDelivery
 * and then reads the rows back. The quantities of the delivery line and the states of the units
 * and lines decide the path: refusal, question, hold or release. Refused acceptances are compared
 * with the rows as they stood before, because a failure must leave nothing half done. The later
 * tests cover a transaction owned by the caller and a second workstation working on the same
 * delivery.
 */
#include "stockfixture.h"

#include "scriptedmessages.h"

using namespace stockfixture;

namespace {

// Compared with the shown message character by character, so a change of wording in the core has
// to be made here too.
const QString kNothingReceived =
    QStringLiteral("Nothing has been received against this delivery - do you still want to accept it?");
// The line breaks are CR LF pairs; a bare LF in the message would fail the comparison.
const QString kClosePO = QStringLiteral("This purchase order is fully received.\r\n\r\nDo you want to close the PO?");

class AcceptTest : public StockFixture
{
protected:
    // With DELACCEPT_ASKCLOSEPO at 0 a test that accepts a delivery needs no scripted answer for
    // the closing question. FullyReceivedOrderMayBeClosed switches it to 1 for itself.
    void SetUp() override
    {
        StockFixture::SetUp();
        setKey("DELACCEPT_ASKCLOSEPO", "0");
        b = building();
        a = area(b);
        n = bin(a);
        itemA = item("A");
    }

    // The keys of the three linked headers, so that a test can check what acceptance did to the
    // order and the notice as well as to the delivery.
    struct Delivery
    {
        int id = 0;
        int poId = 0;
        int asnId = 0;
    };

    // A delivery of its own purchase order and notice with one delivery line.
    Delivery delivery(int received, int staged, bool holdForQC = false, int status = 1040)
    {
        Delivery d;
        d.poId = scalarInt("insert into poheader (poid, statusid) values (nextval('gen_poid'), 1020) returning poid");
        m_pos.push_back(d.poId);
        d.asnId = scalarInt("insert into asnheader (asnid) values (nextval('gen_asnid')) returning asnid");
        m_asns.push_back(d.asnId);
        // The hold date and user 99 are filled in even for a delivery that is not held. They are
        // marks: a test can see whether acceptance cleared them or put the current user in place
        // of 99.
        d.id = scalarInt("insert into deliveryheader (deliveryid, poid, asnid, statusid, holdforqc, holdforqcdate, "
                         "holdforqcuid) values (nextval('gen_deliveryid'), " + num(d.poId) + ", " + num(d.asnId) + ", "
                         + num(status) + ", " + (holdForQC ? "1" : "0") + ", '2020-01-01', 99) returning deliveryid");
        m_deliveries.push_back(d.id);
        // The order and the notice point back at the delivery. These links can be set only once
        // the delivery has its id, and acceptance is expected to clear them.
        testdb::exec("update poheader set deliveryid = " + num(d.id) + " where poid = " + num(d.poId));
        testdb::exec("update asnheader set deliveryid = " + num(d.id) + " where asnid = " + num(d.asnId));
        // This pair steers the acceptance: 0 and 0 leads to the question, 10 and 8 is refused as
        // not fully staged, 5 and 5 goes through.
        testdb::exec("insert into deliveryline (deliveryid, receivedqty, stagedqty) values (" + num(d.id) + ", "
                     + num(received) + ", " + num(staged) + ")");
        return d;
    }

    // Makes a unit of the delivery in bin n on pallet "PD" plus the delivery id. note1 and note3
    // are filled while note2 is not, so a test can tell that each note lands in its own column and
    // that a missing one stays null.
    int unitOf(const Delivery &d, int statusId = 1053)
    {
        const int id = hu(HUSpec{n, 1, 0, "PD" + num(d.id), std::nullopt, d.id, statusId});
        testdb::exec("update huheader set note1 = 'first', note3 = 'third' where huid = " + num(id));
        return id;
    }

    // Packs the header into one string, so a single comparison covers six columns. The last two
    // parts are 1 when the date is null. "1042/7/-1/-/1/0" would read: accepted by user 7,
    // exportid -1, no hold user, no hold date, acceptance date set. The coalesce calls matter
    // because in PostgreSQL one null operand makes the whole concatenation null.
    std::string deliveryRow(int id)
    {
        return testdb::scalar("select statusid || '/' || coalesce(acceptuid::text, '-') || '/' || exportid || '/' || "
                              "coalesce(holdforqcuid::text, '-') || '/' || (holdforqcdate is null)::int || '/' || "
                              "(acceptdate is null)::int from deliveryheader where deliveryid = " + num(id));
    }

    int adjustments(int deliveryId)
    {
        return scalarInt("select count(*) from stockadjustments where deliveryid = " + num(deliveryId));
    }

    int b = 0, a = 0, n = 0, itemA = 0;
};

} // namespace

TEST_F(AcceptTest, AcceptedOrUnstagedDeliveriesAreRefused)
{
    ScopedScriptedMessages messages;
    // Nothing is received here either, so without the status check coming first this delivery
    // would bring up the question.
    const Delivery accepted = delivery(0, 0, false, 1042);
    EXPECT_EQ(failureOf([&] { core->AcceptDelivery(*query, accepted.id); }), "The delivery is already accepted.");
    EXPECT_EQ(messages->count(), 0) << "refused before any question";

    // 10 received against 8 staged. The unit really holds the 8 staged pieces, which leaves the
    // shortfall on the delivery line as the reason to refuse.
    const Delivery partial = delivery(10, 8);
    const int u = unitOf(partial);
    line(u, itemA, 8, 1062);
    const std::string before = deliveryRow(partial.id);
    EXPECT_EQ(failureOf([&] { core->AcceptDelivery(*query, partial.id); }), "The delivery is not yet fully staged.");
    EXPECT_EQ(deliveryRow(partial.id), before);
    EXPECT_EQ(adjustments(partial.id), 0);
}

TEST_F(AcceptTest, EmptyDeliveryIsAcceptedOnlyWhenTheOperatorSaysSo)
{
    ScopedScriptedMessages messages;
    const Delivery d = delivery(0, 0);
    // The line is already at 1070, so there is nothing to release and the acceptance below writes
    // no adjustment.
    const int u = unitOf(d);
    line(u, itemA, 2, 1070);
    const std::string before = deliveryRow(d.id);

    // No is an ordinary outcome: the call returns false without a failure, and both the header and
    // the order's link stay as they were.
    messages->answer(mrNo);
    EXPECT_FALSE(core->AcceptDelivery(*query, d.id));
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->last(), kNothingReceived);
    EXPECT_EQ(messages->shown().back().type, TMsgDlgType::mtConfirmation);
    EXPECT_EQ(deliveryRow(d.id), before);
    EXPECT_EQ(scalarInt("select count(*) from poheader where deliveryid = " + num(d.id)), 1);

    // The first answer left no trace, so the same delivery can be offered again and the question
    // comes up anew.
    messages->answer(mrYes);
    EXPECT_TRUE(core->AcceptDelivery(*query, d.id));
    EXPECT_EQ(deliveryRow(d.id), "1042/" + num(kUser) + "/-1/-/1/0");
    EXPECT_EQ(adjustments(d.id), 0);
    // The call began without a transaction, so whatever it opened must also be ended by the time
    // it returns.
    EXPECT_FALSE(dm->dbMain().InTransaction());
}

TEST_F(AcceptTest, HeldDeliveryPutsItsStagedStockOnHold)
{
    // Same quantities as in the release test below; only the hold flag differs.
    const Delivery d = delivery(5, 5, true);
    const int u = unitOf(d);
    const int l1 = line(u, itemA, 3, 1062);
    const int l2 = line(u, itemA, 2, 1070);
    EXPECT_TRUE(core->AcceptDelivery(*query, d.id));
    // For a held delivery exportid is 0 instead of -1, the hold user changes from 99 to the
    // current user and the hold date stays filled.
    EXPECT_EQ(deliveryRow(d.id), "1042/" + num(kUser) + "/0/" + num(kUser) + "/0/0");
    // Only the staged line moves, from 1062 to 1063. The one at 1070 is left alone, and no
    // adjustment is written because no stock was released.
    EXPECT_EQ(scalarInt("select statusid from huline where hulineid = " + num(l1)), 1063);
    EXPECT_EQ(scalarInt("select statusid from huline where hulineid = " + num(l2)), 1070);
    EXPECT_EQ(adjustments(d.id), 0);
}

TEST_F(AcceptTest, ReleasedLinesGetOneAdjustmentEach)
{
    // The lines below add up to 3 + 2 + 4 + 1 = 10 pieces against 5 on the delivery line, and
    // acceptance still goes through: the staging check goes by the delivery line, not by the
    // contents of the units.
    const Delivery d = delivery(5, 5);
    const int u = unitOf(d);
    const int l1 = line(u, itemA, 3, 1062);
    const int l2 = line(u, itemA, 2, 1062);
    const int l3 = line(u, itemA, 4, 1070);
    // A unit without bin or pallet. Its line must be released and recorded like the others, so a
    // missing place may not drop it from the selection.
    const int loose = hu(HUSpec{0, 1, 0, "", std::nullopt, d.id});
    const int l4 = line(loose, itemA, 1, 1062);

    EXPECT_TRUE(core->AcceptDelivery(*query, d.id));
    EXPECT_EQ(deliveryRow(d.id), "1042/" + num(kUser) + "/-1/-/1/0") << "QC user and date cleared, marked for export";
    EXPECT_EQ(scalarInt("select count(*) from huline where statusid = 1070 and hulineid in (" + num(l1) + "," + num(l2)
                        + "," + num(l3) + "," + num(l4) + ")"),
              4);
    // Four lines end at 1070, but l3 was there already, so only l1, l2 and l4 are recorded.
    EXPECT_EQ(adjustments(d.id), 3);
    // The adjustment carries the place, pallet, number and notes of the unit as well as the item
    // and quantity of the line. The dash in the expected text is the empty note2.
    EXPECT_EQ(testdb::scalar("select tranuid || '/' || reasonid || '/' || itemid || '/' || unitqty || '/' || buildingid "
                             "|| '/' || areaid || '/' || binid || '/' || palletno || '/' || huno || '/' || note1 || '/' "
                             "|| coalesce(note2, '-') || '/' || note3 || '/' || huid from stockadjustments where hulineid = "
                             + num(l1)),
              num(kUser) + "/100/" + num(itemA) + "/3/" + num(b) + "/" + num(a) + "/" + num(n) + "/PD" + num(d.id) + "/"
                  + huNo(u) + "/first/-/third/" + num(u));
    // Without a bin the three place columns hold 0 rather than null, while the pallet is null.
    EXPECT_EQ(testdb::scalar("select buildingid || '/' || areaid || '/' || binid || '/' || (palletno is null)::int "
                             "from stockadjustments where hulineid = " + num(l4)),
              "0/0/0/1");
    // The order is let go by the delivery but keeps status 1020, as the closing question is
    // switched off.
    EXPECT_EQ(scalarInt("select count(*) from poheader where statusid = 1020 and deliveryid is null and poid = "
                        + num(d.poId)),
              1);
    EXPECT_EQ(scalarInt("select count(*) from asnheader where deliveryid is null and asnid = " + num(d.asnId)), 1);
}

TEST_F(AcceptTest, OneUnitOutOfStateStopsTheWholeDelivery)
{
    struct
    {
        const char *name;
        int unitStatus;
        int lineStatus;
        // Begins with a blank because it is appended directly to the unit's number.
        std::string text;
    } cases[] = {
        {"unit not idle", 1054, 1062, " is not in IDLE status."},
        {"line allocated", 1053, 1100, " contains stock that is not in STAGED or AVAILABLE status."},
    };
    for (const auto &c : cases) {
        // Each case gets a delivery of its own, so the first refusal cannot influence the second.
        const Delivery d = delivery(3, 3);
        const int good = unitOf(d);
        // A line that could be released, on a unit in order. It must still be at 1062 after the
        // refusal caused by the other unit.
        const int staged = line(good, itemA, 2, 1062);
        const int bad = unitOf(d, c.unitStatus);
        line(bad, itemA, 1, c.lineStatus);
        const std::string before = deliveryRow(d.id);
        EXPECT_EQ(str(failureOf([&] { core->AcceptDelivery(*query, d.id); })), "HU " + huNo(bad) + c.text) << c.name;
        EXPECT_EQ(scalarInt("select statusid from huline where hulineid = " + num(staged)), 1062) << c.name;
        EXPECT_EQ(adjustments(d.id), 0) << c.name;
        EXPECT_EQ(deliveryRow(d.id), before) << c.name;
        EXPECT_FALSE(dm->dbMain().InTransaction());
    }
}

TEST_F(AcceptTest, FullyReceivedOrderMayBeClosed)
{
    setKey("DELACCEPT_ASKCLOSEPO", "1");
    ScopedScriptedMessages messages;
    for (TModalResult answer : {mrYes, mrNo}) {
        const Delivery d = delivery(4, 4);
        // The order is judged by its totals: 6 + 4 = 10 ordered, against 3 + 4 staged plus 1 + 2
        // rejected, also 10. The first line alone is short, 3 + 1 of 6, and the second is over, 4
        // + 2 of 4, yet the question is asked.
        testdb::exec("insert into intakeline (poid, orderedqty, stagedqty, rejectedqty) values (" + num(d.poId)
                     + ", 6, 3, 1), (" + num(d.poId) + ", 4, 4, 2)");
        messages->clear();
        messages->answer(answer);
        EXPECT_TRUE(core->AcceptDelivery(*query, d.id));
        ASSERT_EQ(messages->count(), 1);
        EXPECT_EQ(messages->last(), kClosePO);
        // The answer decides only the status, 1021 for Yes and 1020 for No. The link to the
        // delivery is cleared in both cases.
        EXPECT_EQ(testdb::scalar("select statusid || '/' || (deliveryid is null)::int from poheader where poid = "
                                 + num(d.poId)),
                  answer == mrYes ? "1021/1" : "1020/1");
    }

    // Not fully processed: no question.
    const Delivery d = delivery(4, 4);
    // Now 3 + 1 = 4 of 6 is processed, so the order is still open. No answer is scripted, since
    // none may be needed.
    testdb::exec("insert into intakeline (poid, orderedqty, stagedqty, rejectedqty) values (" + num(d.poId) + ", 6, 3, 1)");
    messages->clear();
    EXPECT_TRUE(core->AcceptDelivery(*query, d.id));
    EXPECT_EQ(messages->count(), 0);
}

TEST_F(AcceptTest, InsideTheCallersTransactionTheCallerDecides)
{
    const Delivery d = delivery(2, 2);
    const int l = line(unitOf(d), itemA, 2, 1062);
    TPgConnection &db = dm->dbMain();
    // AcceptDelivery joins a transaction that is already open and leaves it open on success, so
    // the caller's rollback takes back the released line and its adjustment.
    db.StartTransaction();
    EXPECT_TRUE(core->AcceptDelivery(*query, d.id));
    EXPECT_TRUE(db.InTransaction());
    db.Rollback();
    EXPECT_EQ(scalarInt("select statusid from huline where hulineid = " + num(l)), 1062);
    EXPECT_EQ(adjustments(d.id), 0);
}

// Two workstations: A has accepted inside its open transaction; B, on a connection of
// its own, waits for A's lock and then finds the delivery accepted.
TEST_F(AcceptTest, TwoWorkstationsCannotBothAcceptOneDelivery)
{
    const Delivery d = delivery(3, 3);
    const int u = unitOf(d);
    line(u, itemA, 3, 1062);
    TPgConnection &db = dm->dbMain();
    db.StartTransaction();
    // From here on A holds its locks until the commit that is handed to the helper below.
    ASSERT_TRUE(core->AcceptDelivery(*query, d.id));

    // Stays false because B's call ends in a failure before anything is assigned.
    bool resultB = false;
    const TSecondOutcome second = runOnSecondWorkstation(
        [&](TCore &other, TPgQuery &q) { resultB = other.AcceptDelivery(q, d.id); }, [&] { db.Commit(); });
    EXPECT_TRUE(second.waited) << "B did not wait for A: " << str(second.failure);

    EXPECT_FALSE(resultB);
    EXPECT_EQ(second.failure, "The delivery is already accepted.");
    // One staged line, one adjustment: a second acceptance would have recorded the same stock
    // twice.
    EXPECT_EQ(adjustments(d.id), 1);
    EXPECT_EQ(deliveryRow(d.id), "1042/" + num(kUser) + "/-1/-/1/0");
}

// Acceptance and a combine of the delivery's unit on two workstations, either one first:
// the delivery ends accepted with every line released, never accepted with lines left
// staged on a unit the acceptance did not see.
TEST_F(AcceptTest, AcceptanceAndACombineOfItsUnitsSerialise)
{
    // A second item gives the unit two different lines, so the combine moves both and merges
    // neither.
    const int itemB = item("B");
    for (const bool combineFirst : {true, false}) {
        const Delivery d = delivery(5, 5);
        const int u = unitOf(d);
        const int l1 = line(u, itemA, 2, 1062);
        const int l2 = line(u, itemB, 3, 1062);
        // Built from the delivery id, so the two rounds ask for different new numbers.
        const QString targetNo = QStringLiteral("AC%1").arg(d.id);
        TPgConnection &db = dm->dbMain();
        db.StartTransaction();
        TSecondOutcome second;
        int target = 0;
        if (combineFirst) {
            // A has moved the lines to the new unit but not committed. B's acceptance must wait
            // and then release them where they are now, not on the source it might have seen
            // earlier.
            target = core->CombineHUs(*query, QList<int>{u}, targetNo, 1, true);
            track(target);
            second = runOnSecondWorkstation([&](TCore &other, TPgQuery &q) { other.AcceptDelivery(q, d.id); },
                                            [&] { db.Commit(); });
        } else {
            ASSERT_TRUE(core->AcceptDelivery(*query, d.id));
            // Atomic, so that the value may be written by B's call and read here even if that call
            // runs on another thread.
            std::atomic<int> made{0};
            second = runOnSecondWorkstation(
                [&](TCore &other, TPgQuery &q) {
                    made = other.CombineHUsInTransaction(q, QList<int>{u}, targetNo, 1, true);
                },
                [&] { db.Commit(); });
            target = made;
            track(target);
        }
        EXPECT_TRUE(second.waited) << combineFirst;
        EXPECT_EQ(second.failure, QString()) << combineFirst;
        EXPECT_EQ(scalarInt("select statusid from deliveryheader where deliveryid = " + num(d.id)), 1042) << combineFirst;
        // Both orders must end alike: the two lines on the new unit, both at 1070.
        EXPECT_EQ(testdb::scalar("select string_agg(huid || ':' || statusid, ',' order by hulineid) from huline "
                                 "where hulineid in (" + num(l1) + "," + num(l2) + ")"),
                  num(target) + ":1070," + num(target) + ":1070")
            << combineFirst;
        EXPECT_EQ(adjustments(d.id), 2) << combineFirst;
    }
}

// A staged line that is no longer staged when it is released fails the acceptance
// whole instead of being passed over.
TEST_F(AcceptTest, AStagedLineThatCannotBeReleasedFailsTheAcceptance)
{
    const Delivery d = delivery(2, 2);
    const int u = unitOf(d);
    const int kept = line(u, itemA, 1, 1062);
    // The trigger below singles out this row. A row trigger that returns null before an update
    // makes PostgreSQL skip the row without an error, so the release simply touches fewer rows
    // than expected.
    const int lost = line(u, itemA, 1, 1062);
    // Stands for a writer that changed the line between the read and the release.
    testdb::exec("create or replace function acctest_skip() returns trigger language plpgsql as $$ begin "
                 "if old.hulineid = " + num(lost) + " then return null; end if; return new; end $$;"
                 "create trigger acctest_skip before update on huline for each row execute function acctest_skip()");
    // The message is kept and the trigger removed before anything is checked. The trigger has to
    // go before the function it uses.
    const QString failure = failureOf([&] { core->AcceptDelivery(*query, d.id); });
    testdb::exec("drop trigger acctest_skip on huline; drop function acctest_skip()");
    EXPECT_EQ(failure, "HU " + QString::fromStdString(huNo(u)) + " changed while the delivery was being accepted.");
    EXPECT_FALSE(dm->dbMain().InTransaction());
    // The kept line could be released, yet it is back at 1062 too: the failure undoes the whole
    // acceptance.
    EXPECT_EQ(testdb::scalar("select string_agg(statusid::text, ',' order by hulineid) from huline where hulineid in ("
                             + num(kept) + "," + num(lost) + ")"),
              "1062,1062");
    EXPECT_EQ(scalarInt("select statusid from deliveryheader where deliveryid = " + num(d.id)), 1040);
    EXPECT_EQ(adjustments(d.id), 0);
}
