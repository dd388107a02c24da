/*
 * Tests changing the quantity of a received line, and removing a whole unit, against the test
 * database. A test first creates a delivery, its intake lines, units and lines with the fixture's
 * helpers, then calls TCDeliveryCorrection within a transaction or works the
 * TfrmDeliveryCorrection dialog. Afterwards it compares the line, the intake line's quantities and
 * the journal, which have to move together or not at all. Refusals are compared by their text,
 * where an empty text means success. Two cases run a second workstation against an open
 * transaction to show that corrections wait for each other.
 */
#include "stockcorrection_fixture.h"

#include "answermodal.h"
#include "receiving/corrections/uDeliveryCorrection.h"
#include "receiving/deliveries/ufrmDeliveries.h"
#include "receiving/corrections/ufrmDeliveryCorrection.h"
#include "scriptedmessages.h"

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace {

// Wraps the two service calls in transactions, because the service leaves the commit to its
// caller: the two-workstation test relies on this to keep a finished correction open. An asnHUID
// of -1 means that there is no announced unit.
class DeliveryCorrection : public stockcorrection::CorrectionFixture
{
protected:
    // Corrects in a transaction of its own; the refusal's text, empty when it passed.
    QString correct(int huId, int itemId, int openingQty, int newQty, int asnHUID = -1)
    {
        // Commit is reached only if Correct did not throw. After a refusal the transaction object
        // is left without a commit, and the tests then find the data unchanged.
        return failureOf([&] {
            TQueryTransaction transaction = StartQueryTransaction(*query, false);
            TCDeliveryCorrection(*core, *query).Correct(huId, itemId, asnHUID, openingQty, newQty);
            transaction.Commit();
        });
    }

    QString removeHU(int huId, int asnHUID = -1)
    {
        return failureOf([&] {
            TQueryTransaction transaction = StartQueryTransaction(*query, false);
            TCDeliveryCorrection(*core, *query).RemoveHU(huId, asnHUID);
            transaction.Commit();
        });
    }

    std::string qtyOf(int huLineId)
    {
        // The inner select gives null for a deleted line, which coalesce turns into 'gone', so a
        // missing line cannot be mistaken for a quantity.
        return testdb::scalar("select coalesce((select unitqty::text from huline where hulineid = " + num(huLineId) +
                              "), 'gone')");
    }
};

// The journal takes the columns of the line's status; the intake line moves the same.
TEST_F(DeliveryCorrection, ALoweredLineJournalsTheColumnsOfItsStatus)
{
    struct Case {
        int status;
        const char *parts;
    };
    // The parts are the changes to the first three quantities of the intake line, here for a line
    // lowered from 10 to 8. Status 1062 moves all three, 1061 the first two and 1060 only the
    // first.
    const Case cases[] = {{1062, "-2/-2/-2"}, {1061, "-2/-2/0"}, {1060, "-2/0/0"}};
    for (const Case &c : cases) {
        const Delivery d = delivery();
        const int il = intake(d, itemA, 10, 10);
        const int u = unit(d);
        const int l = line(u, itemA, 10, c.status);
        ASSERT_EQ(correct(u, itemA, 10, 8), QString()) << c.status;
        EXPECT_EQ(journal(d), num(il) + ":" + num(itemA) + ":" + c.parts + ":" + num(kClerk)) << c.status;
        const QStringList parts = QString::fromLatin1(c.parts).split(u'/');
        // Adds each part to the starting 10: "-2/-2/0" gives "8/8/10/0". The fourth quantity is
        // not touched by a correction and stays 0.
        EXPECT_EQ(intakeQty(il), std::to_string(10 + parts[0].toInt()) + "/" + std::to_string(10 + parts[1].toInt()) +
                                     "/" + std::to_string(10 + parts[2].toInt()) + "/0")
            << c.status;
        EXPECT_EQ(qtyOf(l), "8") << c.status;
        // The journal also records where the unit is: building, area, bin, pallet and unit number.
        // The expected text is read through the unit's bin, so it holds for whatever building and
        // area the fixture uses.
        EXPECT_EQ(journalPlace(d),
                  testdb::scalar("select bd.buildingno || '|' || a.areano || '|CORBIN|CORPAL|' || "
                                 "h.huno from huheader h join bins b on b.binid = h.binid join areas a "
                                 "on a.areaid = b.areaid join buildings bd on bd.buildingid = "
                                 "a.buildingid where h.huid = " +
                                 num(u)));
    }
}

TEST_F(DeliveryCorrection, ZeroOnTheOnlyLineArchivesTheUnitAndNumbersTheAnnouncedUnitAgain)
{
    const Delivery d = delivery(true);
    // A number from the sequence keeps the unit number unique between runs. The unit and the
    // announced unit share it, and the TMP- text is the number the announced unit must get back.
    const int unitNo = Int("select nextval('gen_huid')");
    const std::string huNo = "CORHU" + num(unitNo);
    const int announced = asnUnit(d, huNo, "TMP-" + num(unitNo));
    const int il = intake(d, itemA, 5, 5, announced);
    const int u = unit(d, huNo);
    const int l = line(u, itemA, 5, 1062);
    ASSERT_EQ(correct(u, itemA, 5, 0, announced), QString());
    // Zero deletes the line. As no other line is left, the unit's header goes too and is kept in
    // huarchive with reason 100.
    EXPECT_EQ(qtyOf(l), "gone");
    EXPECT_EQ(Int("select count(*) from huheader where huid = " + num(u)), 0);
    EXPECT_EQ(testdb::scalar("select archivereasonid from huarchive where huid = " + num(u)), "100");
    // The announced unit itself stays. It drops the real number for its TMP- one and is marked as
    // temporary again, so the trailing 1 is expected.
    EXPECT_EQ(testdb::scalar("select asnhuno || '/' || istempno from asnhuheader where asnhuid = " + num(announced)),
              "TMP-" + num(unitNo) + "/1");
    EXPECT_EQ(intakeQty(il), "0/0/0/0");
    EXPECT_EQ(journal(d), num(il) + ":" + num(itemA) + ":-5/-5/-5:" + num(kClerk));
}

TEST_F(DeliveryCorrection, AQuantityChangedSinceOpeningIsRefused)
{
    const Delivery d = delivery();
    const int il = intake(d, itemA, 10, 10);
    const int u = unit(d);
    const int l = line(u, itemA, 10, 1062);
    // Plays another user who changes the line after the window was opened: the opening quantity of
    // 10 passed below no longer matches the stored 9.
    testdb::exec("update huline set unitqty = 9 where hulineid = " + num(l));
    EXPECT_EQ(correct(u, itemA, 10, 8),
              "This HU's quantity has changed since you opened this window, please try again");
    EXPECT_EQ(qtyOf(l), "9");
    EXPECT_EQ(intakeQty(il), "10/10/10/0");
    EXPECT_EQ(journal(d), "");
}

// Ordered 10 received on two units of 6 and 4: a raise of either takes the intake line
// past its order, whatever the one unit's quantity; a reduction always passes.
TEST_F(DeliveryCorrection, ARaisePastTheOrderNeedsOverReceiving)
{
    const Delivery d = delivery();
    const int il = intake(d, itemA, 10, 10);
    const int six = unit(d);
    const int four = unit(d);
    line(six, itemA, 6, 1062);
    const int l4 = line(four, itemA, 4, 1062);
    EXPECT_EQ(correct(four, itemA, 4, 5),
              "Your adjustment exceeds the ordered quantity (10). Over receive not allowed on this delivery.");
    EXPECT_EQ(qtyOf(l4), "4");
    EXPECT_EQ(intakeQty(il), "10/10/10/0");
    EXPECT_EQ(journal(d), "");

    testdb::exec("update deliveryheader set allowoverreceive = 1 where deliveryid = " + num(d.id));
    EXPECT_EQ(correct(four, itemA, 4, 5), QString());
    EXPECT_EQ(correct(four, itemA, 5, 7), QString());
    // Raising 4 to 5 and then 5 to 7 adds 3 in all, so the intake line goes from 10 to 13.
    EXPECT_EQ(intakeQty(il), "13/13/13/0");

    // Still above the order after it, a reduction passes without over-receiving.
    testdb::exec("update deliveryheader set allowoverreceive = 0 where deliveryid = " + num(d.id));
    EXPECT_EQ(correct(four, itemA, 7, 6), QString());
    EXPECT_EQ(intakeQty(il), "12/12/12/0");
    EXPECT_EQ(qtyOf(l4), "6");
}

// The correction has to move the intake line along with the unit's line. Where there is none it
// must fail as a whole, leaving the unit's quantity and the journal as they were.
TEST_F(DeliveryCorrection, WithoutAnIntakeLineNothingIsWritten)
{
    const Delivery d = delivery();
    const int u = unit(d);
    const int l = line(u, itemA, 3, 1062);
    EXPECT_EQ(correct(u, itemA, 3, 2), "No intake line found for item " + QString::number(itemA) + " on delivery " +
                                           QString::number(d.id) + ".");
    EXPECT_EQ(qtyOf(l), "3");
    EXPECT_EQ(journal(d), "");
}

// Two workstations lower and raise at once: the second waits for the first one's locks and
// then sees its result, so neither check passes on a quantity that is no longer true.
TEST_F(DeliveryCorrection, TwoCorrectionsOfOneLineAreCheckedInTurn)
{
    {
        const Delivery d = delivery();
        intake(d, itemA, 10, 10);
        const int u = unit(d);
        const int l = line(u, itemA, 10, 1062);
        TPgConnection &db = dm->dbMain();
        // This transaction stays open after Correct, so its locks are held until the second
        // callback below commits it.
        db.StartTransaction();
        TCDeliveryCorrection(*core, *query).Correct(u, itemA, -1, 10, 8);
        // The first callback is the second workstation's work, the second one ends the first
        // workstation's transaction. waited must be true, or the two would merely have run one
        // after the other and the test would say nothing about locks.
        const TSecondOutcome second = runOnSecondWorkstation(
            [&](TCore &other, TPgQuery &q) {
                TQueryTransaction transaction = StartQueryTransaction(q, false);
                // 10 was the quantity when this workstation opened its window. After the wait the
                // line holds 8, so the correction is refused instead of overwriting the first one.
                TCDeliveryCorrection(other, q).Correct(u, itemA, -1, 10, 9);
                transaction.Commit();
            },
            [&] { db.Commit(); });
        EXPECT_TRUE(second.waited);
        EXPECT_EQ(second.failure, "This HU's quantity has changed since you opened this window, please try again");
        EXPECT_EQ(qtyOf(l), "8");
    }
    {
        // Split units of one intake line, ordered 10 and received 9: only one raise fits.
        const Delivery d = delivery();
        const int il = intake(d, itemA, 10, 9);
        const int u1 = unit(d);
        const int u2 = unit(d);
        line(u1, itemA, 5, 1062);
        line(u2, itemA, 4, 1062);
        TPgConnection &db = dm->dbMain();
        db.StartTransaction();
        // Takes the intake line from 9 to the full 10. The second raise is on another unit, whose
        // line this one does not change, so the wait has to come from something both share.
        // Checked against the old 9 it would pass and lead to 11.
        TCDeliveryCorrection(*core, *query).Correct(u1, itemA, -1, 5, 6);
        const TSecondOutcome second = runOnSecondWorkstation(
            [&](TCore &other, TPgQuery &q) {
                TQueryTransaction transaction = StartQueryTransaction(q, false);
                TCDeliveryCorrection(other, q).Correct(u2, itemA, -1, 4, 5);
                transaction.Commit();
            },
            [&] { db.Commit(); });
        EXPECT_TRUE(second.waited);
        EXPECT_EQ(second.failure,
                  "Your adjustment exceeds the ordered quantity (10). Over receive not allowed on this delivery.");
        EXPECT_EQ(intakeQty(il), "10/10/10/0");
    }
}

TEST_F(DeliveryCorrection, RemoveHUReversesEveryLineAndDeletesTheUnitWithoutArchive)
{
    const Delivery d = delivery(true);
    const int unitNo = Int("select nextval('gen_huid')");
    const std::string huNo = "CORHU" + num(unitNo);
    const int announced = asnUnit(d, huNo, "TMP-" + num(unitNo));
    const int ilA = intake(d, itemA, 5, 5, announced);
    const int ilB = intake(d, itemB, 5, 3, announced);
    const int u = unit(d, huNo);
    line(u, itemA, 5, 1062);
    line(u, itemB, 3, 1061);
    // A route that refers to the unit, to show that removing the unit takes its routes along.
    testdb::exec("insert into huroute (routeid, routeno, routetypeid, huid, buildingid, exphu, createuid) values "
                 "(nextval('gen_routeid'), nextval('gen_routeno'), 210, " +
                 num(u) + ", " + num(buildingId) + ", 1, " + num(kClerk) + ")");
    ASSERT_EQ(removeHU(u, announced), QString());
    // Each line is journaled by its own status, A before B: the 1062 line takes back all three
    // quantities, the 1061 line only two. That is why the third quantity of B's intake line stays
    // 3 below.
    EXPECT_EQ(journal(d), num(ilA) + ":" + num(itemA) + ":-5/-5/-5:" + num(kClerk) + "," + num(ilB) + ":" + num(itemB) +
                              ":-3/-3/0:" + num(kClerk));
    EXPECT_EQ(intakeQty(ilA), "0/0/0/0");
    EXPECT_EQ(intakeQty(ilB), "0/0/3/0");
    EXPECT_EQ(Int("select count(*) from huline where huid = " + num(u)), 0);
    EXPECT_EQ(routeCount(u), 0);
    EXPECT_EQ(Int("select count(*) from huheader where huid = " + num(u)), 0);
    // Here is the difference from correcting the last line to zero: the header is deleted too, but
    // no archive row is written.
    EXPECT_EQ(Int("select count(*) from huarchive where huid = " + num(u)), 0);
    EXPECT_EQ(testdb::scalar("select asnhuno || '/' || istempno from asnhuheader where asnhuid = " + num(announced)),
              "TMP-" + num(unitNo) + "/1");
}

using DeliveryCorrectionScreen = DeliveryCorrection;

// The alias gives the dialog tests a suite name of their own on the same fixture. The fields must
// be set before FormShow, which reads the unit and fills the labels, the quantity and the state of
// OK.
TEST_F(DeliveryCorrectionScreen, OpensWithTheLineAndCorrectsOnlyAChangedQuantity)
{
    ScopedScriptedMessages messages;
    messages->setStrict(true);
    const Delivery d = delivery();
    const int il = intake(d, itemA, 10, 10);
    intake(d, itemB, 3, 3);
    const int u = unit(d);
    const int l = line(u, itemA, 10, 1062);
    // 1234 makes the unit's total 1,244, so that the label has to show a thousands separator. The
    // correction itself is for item A only.
    line(u, itemB, 1234, 1061);
    TfrmDeliveryCorrection dialog;
    EXPECT_EQ(dialog.HUID, -1);
    EXPECT_EQ(dialog.ASNHUID, -1);
    dialog.HUID = u;
    dialog.ItemID = itemA;
    dialog.FormShow();
    EXPECT_EQ(messages->count(), 0);
    const std::pair<const char *, QString> shown[] = {
        {"lblHUNo", QString::fromStdString(huNo(u))}, {"lblPalletNo", QStringLiteral("CORPAL")},
        {"lblBinNo", QStringLiteral("CORBIN")},       {"lblStyleNo", QStringLiteral("CORA")},
        {"lblItemAtt1", QStringLiteral("A1")},        {"lblItemCount", QStringLiteral("2")},
        {"lblTotalQty", QStringLiteral("1,244")},
    };
    for (const auto &[name, text] : shown)
        EXPECT_EQ(child<QLabel>(&dialog, QLatin1String(name))->text(), text) << name;
    EXPECT_EQ(dialog.edtNewQuantity()->value(), 10);
    EXPECT_EQ(dialog.edtNewQuantity()->maximum(), 1000000);
    EXPECT_TRUE(dialog.btnOK()->isEnabled());

    // The quantity still is the opening 10. OK answers with a message before it asks for
    // confirmation, and nothing is journaled.
    dialog.btnOK()->click();
    EXPECT_EQ(messages->last(), QStringLiteral("Please change the quantity first"));
    EXPECT_EQ(journal(d), "");

    dialog.edtNewQuantity()->setValue(8);
    // The answer is given before the click, because the question is asked while click() is still
    // running.
    messages->answer(mrNo);
    dialog.btnOK()->click();
    EXPECT_EQ(messages->last(), QStringLiteral("Are you sure you want to adjust this item?"));
    EXPECT_EQ(qtyOf(l), "10");
    EXPECT_NE(dialog.result(), QDialog::Accepted);

    messages->answer(mrYes);
    dialog.btnOK()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(qtyOf(l), "8");
    EXPECT_EQ(intakeQty(il), "8/8/8/0");
}

TEST_F(DeliveryCorrectionScreen, AnOnHoldLineDisablesOKAndRemoveHUChangesNothing)
{
    ScopedScriptedMessages messages;
    messages->setStrict(true);
    const Delivery d = delivery();
    const int il = intake(d, itemA, 10, 10);
    const int ilB = intake(d, itemB, 3, 3);
    const int u = unit(d);
    line(u, itemA, 10, 1062);
    // The line on hold is item B's, while the dialog is opened for item A: the status check covers
    // the whole unit, not just the item being corrected.
    line(u, itemB, 3, 1063);
    {
        TfrmDeliveryCorrection dialog;
        dialog.HUID = u;
        dialog.ItemID = itemA;
        dialog.FormShow();
        EXPECT_EQ(messages->last(),
                  QStringLiteral("Some inventory in this HU is not in a RECEIVED/STACKED or STAGED status"));
        EXPECT_FALSE(dialog.btnOK()->isEnabled());
        // Yes gets past the question, so it is the service that refuses the removal. The dialog
        // closes as accepted even so, and the checks below show that both lines, both intake lines
        // and the journal are untouched.
        messages->answer(mrYes);
        dialog.btnRemoveHU()->click();
        EXPECT_EQ(messages->last(), QStringLiteral("Inventory is not in RECEIVED/STACKED or STAGED status"));
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(Int("select count(*) from huline where huid = " + num(u)), 2);
    EXPECT_EQ(intakeQty(il), "10/10/10/0");
    EXPECT_EQ(intakeQty(ilB), "3/3/3/0");
    EXPECT_EQ(journal(d), "");

    // With both lines in an accepted status, the answer No is the only thing left that can stop
    // the removal.
    testdb::exec("update huline set statusid = 1062 where huid = " + num(u));
    TfrmDeliveryCorrection refused;
    refused.HUID = u;
    refused.ItemID = itemA;
    refused.FormShow();
    messages->answer(mrNo);
    refused.btnRemoveHU()->click();
    EXPECT_EQ(messages->last(), QStringLiteral("Are you sure you want to remove this whole HU?"));
    EXPECT_EQ(refused.result(), QDialog::Accepted) << "the caller reloads also after No";
    EXPECT_EQ(Int("select count(*) from huline where huid = " + num(u)), 2);
}

TEST_F(DeliveryCorrectionScreen, AGoneOrDoubledLineDisablesOK)
{
    ScopedScriptedMessages messages;
    messages->setStrict(true);
    const Delivery d = delivery();
    const int u = unit(d);
    line(u, itemA, 2, 1062);
    {
        TfrmDeliveryCorrection dialog;
        dialog.HUID = u;
        // Item B has no line on this unit, so the dialog finds no row to correct.
        dialog.ItemID = itemB;
        dialog.FormShow();
        EXPECT_EQ(messages->last(), QStringLiteral("The HU and/or item does not exist anymore"));
        EXPECT_FALSE(dialog.btnOK()->isEnabled());
    }
    // A second line of the same item on the same unit: the dialog cannot tell which one is meant,
    // so it refuses both.
    line(u, itemA, 3, 1062);
    TfrmDeliveryCorrection dialog;
    dialog.HUID = u;
    dialog.ItemID = itemA;
    dialog.FormShow();
    EXPECT_EQ(messages->last(), QStringLiteral("Multiple records found for the same ITEM number. Please contact your "
                                               "systems administrator"));
    EXPECT_EQ(messages->shown().back().type, TMsgDlgType::mtError);
    EXPECT_FALSE(dialog.btnOK()->isEnabled());
}

// The delivery list's stock row and the summary's unit reach the dialog; a summary row
// without a unit means none.
TEST_F(DeliveryCorrectionScreen, TheDeliveryListOpensItForItsStockRow)
{
    int huID = 0, itemID = 0, asnHUID = 0;
    // Has to be set up before the dialog is opened, as OpenDeliveryCorrection does not return
    // until the dialog closes. The fields are copied out here, while the dialog surely exists, and
    // reject() then ends it.
    auto done = answerModalOf<TfrmDeliveryCorrection>([&](TfrmDeliveryCorrection *dialog) {
        huID = dialog->HUID;
        itemID = dialog->ItemID;
        asnHUID = dialog->ASNHUID;
        dialog->reject();
    });
    ScopedScriptedMessages messages;
    TDeliveryActionContext context;
    context.HUID = 123;
    context.ItemID = 456;
    context.ASNHUID = 0;
    // Rejecting the dialog makes the call return false, so the caller can tell that nothing was
    // corrected.
    EXPECT_FALSE(OpenDeliveryCorrection(context));
    waitForAnswer(done);
    EXPECT_EQ(huID, 123);
    EXPECT_EQ(itemID, 456);
    // The context's 0 must arrive as -1, the value the correction takes as no announced unit.
    // Passed on unchanged, 0 would be looked up as a real id.
    EXPECT_EQ(asnHUID, -1);
}

} // namespace
