/*
 * Exercises the receiving of handling units end to end against a PostgreSQL database: each receipt
 * goes through a service object, and the tables are then read back with SQL. A typical test picks
 * an item with choose, builds the typed input with entry, calls ReceiveHU, and may finish the
 * pallet with CompletePallet. The checks before a receipt, CheckWeightThreshold and
 * CheckPalletForItem, put questions to a message double, so an answer has to be queued before the
 * call that asks. The service carries run state between calls (last SKU, weight, quantity,
 * totals), while the fixture's delivery, intake line and settings are shared by the services made
 * within one test.
 */
#include <gtest/gtest.h>

#include "receivehu_fixture.h"

#include "core/db/uDatabasePG.h"
#include "platform/db/pgconnection.h"

#include <QRegularExpression>

namespace {

// Adds nothing of its own; it gives the tests their suite name, while set-up and helpers come from
// the fixture.
class ReceiveHU : public receivehu_test::ReceiveHUFixture
{
};

// The number is an H followed by the id, padded with zeros on the left up to six digits.
TEST_F(ReceiveHU, UnitNumbersArePaddedToSixDigitsAndNeverCut)
{
    EXPECT_EQ(TCReceiveHU::HUNumber(42), "H000042");
    EXPECT_EQ(TCReceiveHU::HUNumber(123), "H000123");
    EXPECT_EQ(TCReceiveHU::HUNumber(999999), "H999999");
    // Seven digits exceed the padding width, so the result grows to eight characters. Cutting it
    // to six digits would give different units the same number.
    EXPECT_EQ(TCReceiveHU::HUNumber(1234567), "H1234567");
}

// Follows one receipt of 12.5 kg and 4 units through the tables it writes, then through the label
// and the running totals the service shows.
TEST_F(ReceiveHU, AReceiptBooksOneUnitItsLineTheIntakeLineAndTheJournal)
{
    auto s = service();
    const QString chosen = choose(*s, itemA);
    ASSERT_TRUE(s->ReceiveHU(entry(chosen, "12.5", "4")));

    // Has to stop the test on failure: the query for huid below expects a single unit on the
    // delivery.
    ASSERT_EQ(unitsOfDelivery(), 1);
    const std::string huId = testdb::scalar("select huid from huheader where deliveryid = " + num(delivery));
    EXPECT_EQ(testdb::scalar("select huno from huheader where huid = " + huId),
              str(TCReceiveHU::HUNumber(std::stoi(huId))));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^H\\d{6,}$")).match(s->LastHUNo).hasMatch());
    // Joining the columns with || gives null as soon as one of them is null, so this one
    // comparison also shows that each column was filled. The last part compares the two dates and
    // comes out as the text true.
    EXPECT_EQ(testdb::scalar("select hutypeid || '/' || statusid || '/' || binid || '/' || palletno || '/' || itemid "
                             "|| '/' || huweight || '/' || createuid || '/' || (stackdate = createdate) "
                             "from huheader where huid = " + huId),
              "1/1053/" + num(recvBin) + "/RHPAL1/" + num(itemA) + "/12.5/" + num(kUser) + "/true");
    // With a count of 1, each min() is simply the value of that single row; the same trick serves
    // the journal query below.
    EXPECT_EQ(testdb::scalar("select count(*) || '/' || min(itemid) || '/' || min(unitqty) || '/' || min(statusid) "
                             "from huline where huid = " + huId),
              "1/" + num(itemA) + "/4/1062");
    // A receipt raises all three quantities together, here from 0 to 4.
    EXPECT_EQ(testdb::scalar("select receivedqty || '/' || stackedqty || '/' || stagedqty from intakeline "
                             "where intakelineid = " + num(lineA)),
              "4/4/4");
    // The last three quantities are joined without a slash, so the expected 444 is received 4,
    // stacked 4 and staged 4, not one large number.
    EXPECT_EQ(testdb::scalar("select count(*) || '/' || min(trantypeid) || '/' || min(tranuid) || '/' || "
                             "min(intakelineid) || '/' || min(huid) || '/' || min(huno) || '/' || min(buildingno) "
                             "|| '/' || min(areano) || '/' || min(binno) || '/' || min(palletno) || '/' || "
                             "min(itemid) || '/' || min(receivedqty) || min(stackedqty) || min(stagedqty) "
                             "from deliveryline where deliveryid = " + num(delivery)),
              "1/104/0/" + num(lineA) + "/" + huId + "/" + str(s->LastHUNo) + "/"
                  + testdb::scalar("select buildingno from buildings where buildingid = " + num(b)) + "/"
                  + areaNo(recvArea) + "/" + binNo(recvBin) + "/RHPAL1/" + num(itemA) + "/444");
    // The unit's label, with the template of its storage type.
    EXPECT_TRUE(s->LabelPrinted);
    EXPECT_TRUE(s->LabelError.isEmpty());
    EXPECT_EQ(scalarInt("select count(*) from labelspool where templateid = (select templateid from labeltemplates "
                        "where templatedesc = 'RHA')"),
              1);
    EXPECT_EQ(s->UnitCountText(), "1 HUs");
    EXPECT_EQ(s->TotalKgText(), "12.50 kg");
    EXPECT_EQ(s->TotalUnitsText(), "4 units");
    EXPECT_EQ(s->LastWeightText(), "12.50 kg");
    EXPECT_EQ(s->LastQty, 4);
    // No transaction was open before the call, so ReceiveHU must have ended the one it worked in.
    EXPECT_FALSE(query->Connection()->InTransaction());
}

// Each case breaks one condition and expects its exact message, then checks that no unit, journal
// row, label, changed quantity or open transaction remains.
TEST_F(ReceiveHU, RefusalsLeaveNothingBehind)
{
    // The "no bin" case relies on B9 being absent; if it existed, that receipt would not be
    // refused for its bin.
    ASSERT_EQ(scalarInt("select count(*) from bins where binno = 'B9'"), 0);
    // Has a storage type but gets no intake line, which leads to the "not found on PO" refusal.
    const int itemC = item("RHS");
    setStorageType(itemC, ambient);
    // Has a storage type and two intake lines, so the receipt can't tell which line to book
    // against.
    const int itemD = item("RHS");
    setStorageType(itemD, ambient);
    intakeLine(itemD, 5);
    intakeLine(itemD, 5);
    // The reverse of the first item: it is on the order but has no storage type, and that is what
    // gets reported.
    const int noStorage = item("RHS");
    intakeLine(noStorage, 5);
    struct Case
    {
        const char *name;
        int itemId;
        // Changes the typed input just before the receipt, starting from a valid entry of 3 kg and
        // 2 units.
        std::function<void(TReceiveHUEntry &)> edit;
        // Changes the database before the service is created and the item picked.
        std::function<void()> arrange;
        TReceiveMode mode;
        QString refusal;
    };
    const auto none = [](TReceiveHUEntry &) {};
    const auto nothing = [] {};
    const std::string skuC = sku(itemC), skuD = sku(itemD);
    // The input is text, so a blank bin, a weight of "12,x" and a quantity of "2.5" all reach the
    // service as typed. Status 1042 appears twice because the wording depends on the mode: the
    // pallet mode reports that the delivery is not in WIP, the item mode that it is already
    // accepted. In the last case 8 received plus 5 new makes 13, above the 10 ordered.
    const std::vector<Case> cases = {
        {"bin", itemA, [](TReceiveHUEntry &e) { e.BinNo = " "; }, nothing, TReceiveMode::ByPallet,
         "You have to specify a bin number."},
        {"pallet", itemA, [](TReceiveHUEntry &e) { e.PalletNo.clear(); }, nothing, TReceiveMode::ByPallet,
         "You have to specify a pallet number."},
        {"weight", itemA, [](TReceiveHUEntry &e) { e.Weight = "12,x"; }, nothing, TReceiveMode::ByPallet,
         "Weight is not a valid float value."},
        {"qty", itemA, [](TReceiveHUEntry &e) { e.Qty = "2.5"; }, nothing, TReceiveMode::ByPallet,
         "Quantity is not a valid integer value."},
        {"no qty", itemA, [](TReceiveHUEntry &e) { e.Qty = "-3"; }, nothing, TReceiveMode::ByPallet,
         "Quantity must be greater than zero."},
        {"storage type", noStorage, none, nothing, TReceiveMode::ByPallet, "Storage type is not set."},
        {"not on PO", itemC, none, nothing, TReceiveMode::ByPallet,
         "Item (" + QString::fromStdString(skuC) + ") not found on PO."},
        {"two lines", itemD, none, nothing, TReceiveMode::ByPallet,
         "Multiple intakelines found for product (" + QString::fromStdString(skuD) + ")."},
        {"no bin", itemA, [](TReceiveHUEntry &e) { e.BinNo = "B9"; }, nothing, TReceiveMode::ByPallet,
         "Bin B9 not found."},
        {"new delivery", itemA, none,
         [this] { testdb::exec("update deliveryheader set statusid = 1040 where deliveryid = " + num(delivery)); },
         TReceiveMode::ByPallet, "Delivery is not in WIP status."},
        {"accepted, pallet", itemA, none,
         [this] { testdb::exec("update deliveryheader set statusid = 1042 where deliveryid = " + num(delivery)); },
         TReceiveMode::ByPallet, "Delivery is not in WIP status."},
        {"accepted, item", itemA, none,
         [this] { testdb::exec("update deliveryheader set statusid = 1042 where deliveryid = " + num(delivery)); },
         TReceiveMode::ByItem, "The delivery is already accepted."},
        {"over-receive", itemA, [](TReceiveHUEntry &e) { e.Qty = "5"; },
         [this] { testdb::exec("update intakeline set receivedqty = 8 where intakelineid = " + num(lineA)); },
         TReceiveMode::ByPallet, "Over-receiving is not allowed on this delivery - Ordered: 10, Received: 8 New: 5."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Earlier cases may have altered the status or the received quantity, so both are put back
        // before the next arrangement; otherwise one case's refusal would leak into the next.
        testdb::exec("update deliveryheader set statusid = 1041 where deliveryid = " + num(delivery));
        testdb::exec("update intakeline set receivedqty = 0 where intakelineid = " + num(lineA));
        c.arrange();
        // Read after arrange, because the over-receive case starts at 8 and has to stay at 8, not
        // return to 0.
        const int receivedBefore = received(lineA);
        auto s = service(c.mode);
        TReceiveHUEntry e = entry(choose(*s, c.itemId), "3", "2");
        c.edit(e);
        EXPECT_EQ(failureOf([&] { s->ReceiveHU(e); }), c.refusal);
        EXPECT_FALSE(query->Connection()->InTransaction());
        EXPECT_EQ(unitsOfDelivery(), 0);
        EXPECT_EQ(journalRows(), 0);
        EXPECT_EQ(received(lineA), receivedBefore);
        EXPECT_EQ(spooled(), 0);
        EXPECT_EQ(s->UnitCount, 0);
    }
    // Makes sure that the id used below belongs to no delivery.
    testdb::exec("delete from deliveryheader where deliveryid = " + num(delivery + 100000));
    auto s = service();
    // Replaces the delivery on the service alone, so the receipt itself has to notice that the row
    // is missing.
    s->DeliveryID = delivery + 100000;
    EXPECT_EQ(failureOf([&] { s->ReceiveHU(entry(choose(*s, itemA), "3", "2")); }),
              "Delivery " + QString::number(delivery + 100000) + " not found.");
}

// With over-receiving allowed on the delivery, the refusal becomes a question. No must leave
// everything as it was, and Yes must book the same entry.
TEST_F(ReceiveHU, OverReceivingAsksAndNoLeavesNoTrace)
{
    testdb::exec("update deliveryheader set allowoverreceive = 1 where deliveryid = " + num(delivery));
    // 8 of 10 are already received, so the entry of 5 goes over by 3.
    testdb::exec("update intakeline set receivedqty = 8, stackedqty = 8, stagedqty = 8 where intakelineid = "
                 + num(lineA));
    messages->setStrict(true);
    auto s = service();
    const QString chosen = choose(*s, itemA);
    // A PostgreSQL sequence isn't wound back by a rollback. An unchanged value therefore shows
    // that the question comes before the number is drawn, which an undone insert alone could not
    // show.
    const int huBefore = scalarInt("select last_value from gen_huid");
    messages->answer(mrNo);
    // Declining is an ordinary outcome: the call returns false and raises no error.
    EXPECT_FALSE(s->ReceiveHU(entry(chosen, "3", "5")));
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->last(), "You are about to over-receive on this delivery - Ordered: 10, Received: 8 New: 5."
                                "\nContinue?");
    EXPECT_EQ(messages->shown()[0].type, TMsgDlgType::mtConfirmation);
    EXPECT_FALSE(query->Connection()->InTransaction());
    EXPECT_EQ(unitsOfDelivery(), 0);
    EXPECT_EQ(journalRows(), 0);
    EXPECT_EQ(received(lineA), 8);
    EXPECT_EQ(scalarInt("select last_value from gen_huid"), huBefore); // no number drawn
    EXPECT_EQ(s->UnitCount, 0);

    // The same service and entry are used again, so the declined attempt must not block a second
    // try. The line ends at 8 + 5 = 13.
    messages->answer(mrYes);
    EXPECT_TRUE(s->ReceiveHU(entry(chosen, "3", "5")));
    EXPECT_EQ(received(lineA), 13);
    EXPECT_EQ(unitsOfDelivery(), 1);
}

// Receives two units in a row in each mode and checks which quantity is remembered for the next
// one, which weight is kept, and how the totals add up.
TEST_F(ReceiveHU, ASecondUnitOfTheRunIsOfferedTheRememberedQuantity)
{
    messages->setStrict(true);
    struct Case
    {
        TReceiveMode mode;
        int offeredAfterSecond; // pallet screen: the run's first; item screen: the last one
    };
    for (const Case &c : {Case{TReceiveMode::ByPallet, 4}, Case{TReceiveMode::ByItem, 3}}) {
        SCOPED_TRACE(c.mode == TReceiveMode::ByPallet ? "pallet" : "item");
        // Both passes book 4 + 3 units on the same line, 14 together. With the usual 10 ordered,
        // the second pass would run into the over-receive check.
        testdb::exec("update intakeline set orderedqty = 100 where intakelineid = " + num(lineA));
        auto s = service(c.mode);
        const QString chosen = choose(*s, itemA);
        // Marks the start of a new run, so the weight check returns false without asking even
        // though an item is already chosen.
        s->SKUChanged = true; // as the item screen's pick of a SKU not shown
        EXPECT_FALSE(s->CheckWeightThreshold(chosen, 10)); // a new run asks nothing
        ASSERT_TRUE(s->ReceiveHU(entry(chosen, "10", "4")));
        messages->answer(mrYes);
        // 10.5 kg lies within the band around the remembered 10 kg. Yes returns true, meaning that
        // the previous quantity may be used again.
        EXPECT_TRUE(s->CheckWeightThreshold(chosen, 10.5));
        EXPECT_EQ(messages->last(), "Same contents as the previous HU?");
        EXPECT_EQ(s->LastQty, 4);
        // Books 3 although 4 was remembered, to tell the modes apart: the pallet mode goes on
        // offering 4, the item mode takes over 3.
        ASSERT_TRUE(s->ReceiveHU(entry(chosen, "10.5", "3")));
        EXPECT_EQ(s->LastQty, c.offeredAfterSecond);
        EXPECT_EQ(s->LastWeightText(), "10.00 kg"); // the run's first weight stays
        EXPECT_EQ(s->UnitCount, 2);
        EXPECT_EQ(s->TotalUnitsText(), "7 units");
        // The total uses the weight of each unit, 10 + 10.5, not the remembered weight twice.
        EXPECT_EQ(s->TotalKgText(), "20.50 kg");
        messages->clear();
        messages->setStrict(true);
    }
}

// Around a remembered 10 kg the band runs from 9 to 11, both ends included. 8.99 and 11.01 fall
// just outside and bring up the other question.
TEST_F(ReceiveHU, TheWeightBandIsThePercentageOfTheRememberedWeight)
{
    messages->setStrict(true);
    auto s = service();
    const QString chosen = choose(*s, itemA);
    // Sets the run state directly instead of receiving a first unit, so the band can be tested
    // without booking anything.
    s->LastSKU = chosen;
    s->LastWeight = 10;
    const QString within = QStringLiteral("Same contents as the previous HU?");
    const QString outside = QStringLiteral("Item weight is not within threshold. Use the last quantity anyway?");
    struct Case
    {
        double weight;
        QString question;
        TModalResult answer;
    };
    for (const Case &c : {Case{9, within, mrYes}, Case{11, within, mrNo}, Case{8.99, outside, mrYes},
                          Case{11.01, outside, mrNo}}) {
        SCOPED_TRACE(c.weight);
        messages->answer(c.answer);
        // The return value follows the answer, not the band: Yes to the question for a weight
        // outside still returns true.
        EXPECT_EQ(s->CheckWeightThreshold(chosen, c.weight), c.answer == mrYes);
        EXPECT_EQ(messages->last(), c.question);
    }
    // Another SKU starts a new run without a question.
    const int count = messages->count();
    // The SKU differs from LastSKU, so the check returns false and clears the remembered weight to
    // 0; the old weight must not be compared with another product.
    EXPECT_FALSE(s->CheckWeightThreshold(QStringLiteral("OTHER"), 10));
    EXPECT_EQ(messages->count(), count);
    EXPECT_EQ(s->LastWeight, 0);
}

// An empty value, a word and no value at all must each stop the check with an error, not pass as a
// threshold of zero.
TEST_F(ReceiveHU, AThresholdThatIsNoNumberStopsTheWeightStep)
{
    auto s = service();
    const QString chosen = choose(*s, itemA);
    for (const std::optional<std::string> &value : {std::optional<std::string>(""), std::optional<std::string>("ten"),
                                                     std::optional<std::string>()}) {
        setKey("HU_WEIGHT_THRESHOLD", value);
        // Remembers the SKU and weight anew in each pass, so that the check compares weights
        // instead of starting a new run.
        s->LastSKU = chosen;
        s->LastWeight = 10;
        // The weight equals the remembered one exactly, yet the error still comes: a matching
        // weight does not bypass the setting.
        EXPECT_EQ(failureOf([&] { s->CheckWeightThreshold(chosen, 10); }),
                  "Setting HU_WEIGHT_THRESHOLD is not a valid number.");
    }
    EXPECT_EQ(messages->count(), 0);
}

// Goes through the pallet checks one at a time: mixed products, a pallet that already holds units,
// and a unit whose number equals the pallet number.
TEST_F(ReceiveHU, PalletChecksOfThePalletScreen)
{
    messages->setStrict(true);
    // Puts 3 units of another product on the pallet under this same delivery; they cause the
    // mixing refusal and are the "3 units in 1 HU(s)" of the later question.
    const int other = hu(HUSpec{recvBin, 1, 0, "RHPAL2", std::nullopt, delivery});
    line(other, itemB, 3);
    auto s = service();
    const QString chosen = choose(*s, itemA);
    EXPECT_FALSE(s->CheckPalletForItem("RHPAL2", chosen));
    EXPECT_EQ(messages->last(), "Multiple products are not allowed on this pallet. Check 'Allow mixed items' flag "
                                "on the delivery.");
    EXPECT_EQ(messages->shown().back().type, TMsgDlgType::mtWarning);
    // Lifts the mixing rule, so the checks that follow can be seen on their own.
    s->MixedPalletAllowed = true;
    EXPECT_TRUE(s->CheckPalletForItem("RHPAL2", chosen));

    setKey("WARN_PALLET_NOT_EMPTY", "True");
    messages->answer(mrNo);
    EXPECT_FALSE(s->CheckPalletForItem("RHPAL2", chosen));
    EXPECT_EQ(messages->last(), "Pallet contains 3 units in 1 HU(s). Continue?");
    s->LastPallet = "RHPAL2"; // the pallet of the last unit is not asked about again
    const int asked = messages->count();
    EXPECT_TRUE(s->CheckPalletForItem("RHPAL2", chosen));
    EXPECT_EQ(messages->count(), asked);
    setKey("WARN_PALLET_NOT_EMPTY", std::nullopt);

    // This unit carries the pallet's number as its own unit number. That alone is accepted until
    // the setting below is switched on.
    hu(HUSpec{recvBin, 1, 0, "RHPAL2", std::nullopt, 0, 1053, "RHPAL2"});
    EXPECT_TRUE(s->CheckPalletForItem("RHPAL2", chosen));
    setKey("WARN_HUEXISTS_WITH_PALLETNO", "True");
    // LastPallet is still RHPAL2 here, so remembering the pallet silences the question about its
    // contents but not this check.
    EXPECT_FALSE(s->CheckPalletForItem("RHPAL2", chosen));
    EXPECT_EQ(messages->last(), "HU already exists with HU number same as the pallet number.");
}

// In item mode a different product on the pallet is no obstacle by itself. A refusal needs both a
// rule and the setting that turns the rules on.
TEST_F(ReceiveHU, TheItemScreenRefusesOnlyUnderPalletRules)
{
    messages->setStrict(true);
    const int other = hu(HUSpec{recvBin, 1, 0, "RHPAL3", std::nullopt, delivery});
    line(other, itemB, 3);
    auto s = service(TReceiveMode::ByItem);
    const QString chosen = choose(*s, itemA);
    EXPECT_TRUE(s->CheckPalletForItem("RHPAL3", chosen)); // another product is fine here
    // Adds the rule while the setting is still off, which separates the effect of the rule from
    // that of the switch.
    skuPalletRule();
    EXPECT_TRUE(s->CheckPalletForItem("RHPAL3", chosen)); // rules off
    setKey("USE_PALLET_RULES", "True");
    EXPECT_FALSE(s->CheckPalletForItem("RHPAL3", chosen));
    EXPECT_EQ(messages->last(), "Pallet rules does not allow this item on the pallet.");
    EXPECT_TRUE(s->CheckPalletForItem("RHPAL9", chosen)); // an empty pallet passes at once
}

// Puts two products on one pallet and completes it. The pallet mode refuses because the storage
// types differ; the item mode accepts and routes each unit.
TEST_F(ReceiveHU, CompletingAPalletOfTwoStorageTypes)
{
    // The second product needs a line on the order too, or its receipt would be refused before the
    // pallet is ever completed.
    intakeLine(itemB, 10);
    struct Case
    {
        TReceiveMode mode;
        std::string pallet;
        QString refusal;
    };
    for (const Case &c : {Case{TReceiveMode::ByPallet, "RHPAL4", "Multiple storage types found on pallet."},
                          Case{TReceiveMode::ByItem, "RHPAL5", ""}}) {
        auto s = service(c.mode);
        s->MixedPalletAllowed = true;
        ASSERT_TRUE(s->ReceiveHU(entry(choose(*s, itemA), "5", "1", c.pallet)));
        ASSERT_TRUE(s->ReceiveHU(entry(choose(*s, itemB), "5", "1", c.pallet)));
        const TCompletePalletOutcome outcome = s->CompletePallet(QString::fromStdString(c.pallet));
        EXPECT_EQ(outcome.Refusal, c.refusal);
        EXPECT_EQ(outcome.Completed, c.refusal.isEmpty());
        // Success counts the pallet and sets the unit count back to 0. A refusal leaves both units
        // counted, so the operator can carry on with the same pallet.
        EXPECT_EQ(s->PalletCount, c.refusal.isEmpty() ? 1 : 0);
        EXPECT_EQ(s->UnitCount, c.refusal.isEmpty() ? 0 : 2); // a refusal keeps the state
        // The units are not combined here, so a completed pallet has two routes, one for each
        // unit, and a refused one has none.
        EXPECT_EQ(scalarInt("select count(*) from huroute where huid in (select huid from huheader where palletno = '"
                            + c.pallet + "')"),
                  c.refusal.isEmpty() ? 2 : 0);
    }
}

// Two units of 2 and 3 become one unit of 5 that bears the pallet number, gets a route to the
// putaway area and one label of its own.
TEST_F(ReceiveHU, ACombinedPalletBecomesOneUnitRoutedAndLabelled)
{
    auto s = service();
    s->CombinePallet = true;
    const QString chosen = choose(*s, itemA);
    ASSERT_TRUE(s->ReceiveHU(entry(chosen, "5", "2", "RHPAL6")));
    ASSERT_TRUE(s->ReceiveHU(entry(chosen, "5", "3", "RHPAL6")));
    // Taken after the receipts, which queue labels themselves, so that the difference further down
    // is the pallet label alone.
    const int labelsBefore = spooled();
    const TCompletePalletOutcome outcome = s->CompletePallet(QStringLiteral("RHPAL6"));
    EXPECT_TRUE(outcome.Completed);
    EXPECT_TRUE(outcome.Combined);
    EXPECT_TRUE(outcome.CombineError.isEmpty());
    EXPECT_TRUE(outcome.LabelPrinted);
    EXPECT_TRUE(outcome.LabelError.isEmpty());
    // Lists every unit number on the pallet, so a source unit left behind would show up beside
    // RHPAL6.
    EXPECT_EQ(testdb::scalar("select string_agg(huno, ',') from huheader where palletno = 'RHPAL6'"), "RHPAL6");
    EXPECT_EQ(testdb::scalar("select sum(l.unitqty) from huline l join huheader h on h.huid = l.huid "
                             "where h.huno = 'RHPAL6'"),
              "5");
    // The inner join drops a unit without a route, so a missing route would also fail this check.
    EXPECT_EQ(testdb::scalar("select r.routetypeid || '/' || r.areaid from huheader h join huroute r "
                             "on r.routeid = h.routeid where h.huno = 'RHPAL6'"),
              "210/" + num(putaway));
    EXPECT_EQ(spooled(), labelsBefore + 1);
    // The spool stores the label as hex text of WIN1252 bytes, hence the decoding before the
    // search. The newest row is the pallet label, and indexOf gives -1 when the text is absent.
    EXPECT_NE(QString::fromStdString(testdb::scalar(
                  "select convert_from(decode(data, 'hex'), 'WIN1252') from labelspool where templateid = "
                  "(select templateid from labeltemplates where templatedesc = 'RHA') order by spoolid desc limit 1"))
                  .indexOf(QStringLiteral("huno=RHPAL6;")),
              -1);
    // Reset for the next pallet.
    EXPECT_EQ(s->UnitCount, 0);
    EXPECT_EQ(s->TotalUnits, 0);
    EXPECT_EQ(s->CurrentItemID, 0);
    EXPECT_TRUE(s->LastSKU.isEmpty());
    // Three dots are what the panel shows when no item is chosen.
    EXPECT_EQ(s->Panel.SKUNo, "...");
    EXPECT_EQ(s->PalletCount, 1);
}

// A pallet number can occur again in a later delivery. Checks, bin lookup, combining and routing
// must then look at the units of the current delivery alone.
TEST_F(ReceiveHU, APalletNumberOfAnEarlierDeliveryIsLeftToThatDelivery)
{
    // The earlier delivery's units of the pallet: one put away in a bin (no route any
    // more), one still routed to a bin of its own.
    const int storeBin = bin(putaway);
    const int earlier = scalarInt("insert into deliveryheader (poid, statusid) values (" + num(poid)
                                  + ", 1042) returning deliveryid");
    m_deliveries.push_back(earlier);
    // Already in its storage bin and without a route; completing the new pallet must not give it
    // one.
    const int putAway = hu(HUSpec{storeBin, 1, 0, "RHPAL10", std::nullopt, earlier});
    line(putAway, itemB, 4, 1070);
    const int routed = hu(HUSpec{recvBin, 1, 0, "RHPAL10", std::nullopt, earlier});
    line(routed, itemB, 2, 1070);
    // Gives the second earlier unit a live route, whose id is noted next so that a replaced route
    // can be detected.
    core->RouteHUToBin(*query, routed, storeBin);
    const std::string routeBefore = testdb::scalar("select routeid from huheader where huid = " + num(routed));

    struct Case
    {
        TReceiveMode mode;
        bool combine;
    };
    for (const Case &c : {Case{TReceiveMode::ByPallet, true}, Case{TReceiveMode::ByItem, false}}) {
        SCOPED_TRACE(c.combine);
        messages->setStrict(true);
        // Both warnings are switched on and no answer is queued, so the check has to pass without
        // a question although the number is already in use.
        setKey("WARN_PALLET_NOT_EMPTY", "True");
        setKey("WARN_HUEXISTS_WITH_PALLETNO", "True");
        auto s = service(c.mode);
        s->CombinePallet = c.combine;
        const QString chosen = choose(*s, itemA);
        // The earlier delivery's units neither fill the pallet nor mix products on it.
        EXPECT_TRUE(s->CheckPalletForItem("RHPAL10", chosen));
        // The earlier units do stand in bins, but their bin must not be offered for this
        // delivery's pallet.
        EXPECT_TRUE(s->PalletBinNo("RHPAL10").isEmpty());
        ASSERT_TRUE(s->ReceiveHU(entry(chosen, "5", "1", "RHPAL10")));
        ASSERT_TRUE(s->ReceiveHU(entry(chosen, "5", "1", "RHPAL10")));
        const TCompletePalletOutcome outcome = s->CompletePallet(QStringLiteral("RHPAL10"));
        EXPECT_TRUE(outcome.Completed);
        EXPECT_EQ(outcome.Combined, c.combine);
        EXPECT_EQ(outcome.CombineError, QString());
        // This delivery's units: combined when ticked, every one routed to putaway.
        EXPECT_EQ(scalarInt("select count(*) from huheader where deliveryid = " + num(delivery)
                            + " and palletno = 'RHPAL10'"),
                  c.combine ? 1 : 2);
        // Counts this delivery's units routed to the putaway area: one when combined, otherwise
        // both.
        EXPECT_EQ(scalarInt("select count(*) from huheader h join huroute r on r.routeid = h.routeid "
                            "where h.deliveryid = " + num(delivery) + " and h.palletno = 'RHPAL10' "
                            "and r.routetypeid = 210 and r.areaid = "
                            + num(putaway)),
                  c.combine ? 1 : 2);
        // The earlier delivery's units keep their bins and routes.
        EXPECT_EQ(scalarInt("select count(*) from huroute where huid = " + num(putAway)), 0);
        // The put-away unit has a null routeid, which would turn the whole joined text into null;
        // coalesce puts a dash in its place.
        EXPECT_EQ(testdb::scalar("select coalesce(routeid::text, '-') || '/' || binid from huheader where huid = "
                                 + num(putAway)),
                  "-/" + num(storeBin));
        EXPECT_EQ(testdb::scalar("select routeid from huheader where huid = " + num(routed)), routeBefore);
        EXPECT_EQ(scalarInt("select count(*) from huroute where huid = " + num(routed)), 1);
        // 4 + 2 units from the earlier delivery. A smaller sum would mean that combining had drawn
        // their contents into the new unit.
        EXPECT_EQ(scalarInt("select sum(unitqty) from huline where huid in (" + num(putAway) + ", " + num(routed)
                            + ")"),
                  6);
        // The combined unit took the pallet's number; the next run starts on a fresh pallet.
        testdb::exec("update huheader set palletno = 'RHPAL10-DONE' where deliveryid = " + num(delivery));
    }
}

// When no route can be found after combining, the operator decides about the label. The combined
// unit stays in either case, just without a route.
TEST_F(ReceiveHU, ARoutingFailureAsksWhetherToPrintTheLabel)
{
    // Withdraws the putaway mark from the area, which leaves routing without a destination.
    testdb::exec("update areas set putawayarea = 0 where areaid = " + num(putaway));
    messages->setStrict(true);
    auto s = service();
    s->CombinePallet = true;
    ASSERT_TRUE(s->ReceiveHU(entry(choose(*s, itemA), "5", "2", "RHPAL7")));
    const int labelsBefore = spooled();
    messages->answer(mrNo);
    const TCompletePalletOutcome outcome = s->CompletePallet(QStringLiteral("RHPAL7"));
    EXPECT_TRUE(outcome.Combined);
    // Only the end of the message is compared, because the text before it reports the routing
    // failure.
    EXPECT_TRUE(messages->last().endsWith("\n\nDo you still want to print the pallet label?")) << str(messages->last());
    EXPECT_EQ(spooled(), labelsBefore);
    // The pallet number now belongs to a unit without a route, so combining was not undone by the
    // failure.
    EXPECT_EQ(testdb::scalar("select count(*) from huheader where huno = 'RHPAL7' and routeid is null"), "1");
}

// Covers the opening state of the box, whether it may be changed, and the storing of a change on
// the delivery.
TEST_F(ReceiveHU, TheCombineBoxFollowsTheRuleAndIsWrittenToTheDelivery)
{
    auto s = service();
    struct Case
    {
        std::optional<std::string> rule;
        bool deliveryFlag, ticked;
    };
    // Two rules decide by themselves and are tested against the opposite delivery flag.
    // UseDeliverySetting passes the flag on, and an unknown or absent rule leaves the box unticked
    // even when the flag is set.
    for (const Case &c : {Case{"Combine_Pallets", false, true}, Case{"DoNotCombine_Pallets", true, false},
                          Case{"UseDeliverySetting", true, true}, Case{"UseDeliverySetting", false, false},
                          Case{"Other", true, false}, Case{std::nullopt, true, false}}) {
        SCOPED_TRACE(c.rule.value_or("(none)"));
        setKey("COMBINE_PALLET_RULE", c.rule);
        EXPECT_EQ(s->CombineOnOpening(c.deliveryFlag), c.ticked);
    }
    EXPECT_FALSE(s->CombineOverridable());
    setKey("OVERRIDE_COMBINE_PALLET", "True");
    EXPECT_TRUE(s->CombineOverridable());
    s->SetCombinePallet(true);
    EXPECT_EQ(scalarInt("select combinepallet from deliveryheader where deliveryid = " + num(delivery)), 1);
    s->SetCombinePallet(false);
    EXPECT_EQ(scalarInt("select combinepallet from deliveryheader where deliveryid = " + num(delivery)), 0);
    // Each change is stored at once, with no transaction left open for a later receipt to end.
    EXPECT_FALSE(query->Connection()->InTransaction());
}

// Replaces the pick dialog with a callback to test both a cancelled pick and a completed one.
TEST_F(ReceiveHU, ThePickFillsThePanel)
{
    auto s = service();
    // Returning false stands for a cancelled pick: the selection fails and the current item
    // becomes -1, which differs from the 0 left after a completed pallet.
    s->OnPickItem = [](int, TDeliveryProduct &) { return false; };
    QString chosen;
    EXPECT_FALSE(s->SelectDeliveryItem(chosen));
    EXPECT_EQ(s->CurrentItemID, -1);
    // Returns the order id it was given as the item id, so the check of CurrentItemID against poid
    // shows that the right order was asked for.
    s->OnPickItem = [](int poidAsked, TDeliveryProduct &p) {
        p.ItemID = poidAsked; // the order is passed on
        p.SKUNo = "S1";
        p.StyleNo = "";
        p.GroupNo = "G";
        p.SizeDesc = "";
        p.StorageTypeCode = "RHA";
        return true;
    };
    ASSERT_TRUE(s->SelectDeliveryItem(chosen));
    EXPECT_EQ(chosen, "S1");
    EXPECT_EQ(s->CurrentItemID, poid);
    EXPECT_EQ(s->StorageTypeCode, "RHA");
    EXPECT_EQ(s->Panel.SKUNo, "S1");
    EXPECT_EQ(s->Panel.StyleNo, ""); // always taken
    EXPECT_EQ(s->Panel.GroupNo, "G");
    // An empty size leaves the dots in place, whereas the empty style above replaces them.
    EXPECT_EQ(s->Panel.SizeDesc, "..."); // taken only when filled
}

// The label comes after the booking and its failure must not undo it: the receipt still returns
// true, and the reason is kept in LabelError.
TEST_F(ReceiveHU, ALabelThatCannotBeQueuedLeavesTheReceipt)
{
    // Without a label route for the RH templates, the label has nowhere to be queued.
    testdb::exec("delete from labelroutes where templateid in (select templateid from labeltemplates "
                 "where templatedesc like 'RH%')");
    auto s = service();
    ASSERT_TRUE(s->ReceiveHU(entry(choose(*s, itemA), "5", "2")));
    EXPECT_FALSE(s->LabelPrinted);
    EXPECT_FALSE(s->LabelError.isEmpty());
    EXPECT_EQ(unitsOfDelivery(), 1);
    EXPECT_EQ(received(lineA), 2);
    EXPECT_EQ(s->UnitCount, 1);
    EXPECT_FALSE(query->Connection()->InTransaction());
}

// Two receipts of 5 compete for the last 5 units of a line. The second must wait for the first and
// then be refused on the updated quantity.
TEST_F(ReceiveHU, TwoWorkstationsTakingTheLastUnitsOfALine)
{
    // Leaves exactly 5 of the 10 ordered, enough for one of the two receipts.
    testdb::exec("update intakeline set receivedqty = 5, stackedqty = 5, stagedqty = 5 where intakelineid = "
                 + num(lineA));
    auto s = service();
    const QString chosen = choose(*s, itemA);
    // This outer transaction keeps the first receipt uncommitted after ReceiveHU returns, so the
    // second workstation meets a line that is still being changed.
    TQueryTransaction transaction = StartQueryTransaction(*query, false);
    ASSERT_TRUE(s->ReceiveHU(entry(chosen, "5", "5")));
    const TDeliveryProduct picked = product(itemA);
    const TReceiveHUEntry secondEntry = entry(chosen, "5", "5", "RHPAL8");
    // The first function receives on another connection, and the second commits the open
    // transaction so that the waiting receipt can go on.
    const TSecondOutcome second = runOnSecondWorkstation(
        [&](TCore &other, TPgQuery &q) { receiveElsewhere(other, q, picked, secondEntry); },
        [&] { transaction.Commit(); });
    EXPECT_TRUE(second.waited);
    // "Received: 10" shows that the second receipt used the quantity as it stood after the commit.
    // With the earlier 5 it would have passed, taking the line to 15.
    EXPECT_EQ(second.failure, "Over-receiving is not allowed on this delivery - Ordered: 10, Received: 10 New: 5.");
    EXPECT_EQ(received(lineA), 10);
    EXPECT_EQ(unitsOfDelivery(), 1);
}

} // namespace
