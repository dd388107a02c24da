/*
 * Checks receiving a whole notice delivery in one go, first through TCAutoReceiveASN itself and
 * then through the list's action AutoReceiveASNDelivery, with real rows in the test database. A
 * test announces units, hangs intake lines on them and runs the receipt. It then reads back the
 * units, their lines, the journal and the intake quantities. The refusals are checked by their
 * exact text and by what stayed unwritten. The action tests add the question before the receipt
 * and the printed document after it.
 */
#include "deliverydocs_fixture.h"

#include "core/db/uDatabasePG.h"
#include "receiving/deliveries/uAutoReceiveASN.h"
#include "receiving/deliveries/ufrmAutoReceiveASN.h"
#include "receiving/deliveries/ufrmDeliveries.h"

namespace {

// The pallet and unit numbers are built from the delivery id, so the rows of one test do not clash
// with those of another delivery.
class AutoReceiveASN : public deliverydocs::DocumentsFixture
{
protected:
    void SetUp() override
    {
        DocumentsFixture::SetUp();
        dimension = stockfixture::scalarInt(
            "insert into dimensions (dimensionid, dimensioncode, dimlength, dimwidth, dimheight) values "
            "(nextval('gen_dimensionid'), 'ARBOX' || currval('gen_dimensionid'), 400, 300, 200) "
            "returning dimensionid");
        // The notice flag is needed: without an ASN there is nothing to announce units on. The
        // client keeps the default container receipt layout, which the action tests need for
        // printing.
        d = clientDelivery(layoutClient("frxDeliveryInvoice"), true);
        pallet = "ARP" + num(d.id);
        // The receipt takes its pallet number from ref1, so the units it writes must carry this
        // value and the refusals name it.
        testdb::exec("update deliveryheader set ref1 = '" + pallet + "' where deliveryid = " + num(d.id));
    }

    void TearDown() override
    {
        // The unit lines go first because they are found through the unit headers, and both go
        // while the delivery id still leads to them, before the base teardown.
        testdb::exec("delete from huline where huid in (select huid from huheader where deliveryid = " + num(d.id) +
                     ")");
        testdb::exec("delete from huheader where deliveryid = " + num(d.id));
        DocumentsFixture::TearDown();
        // Announced and received units both carry this id, so the box goes after everything that
        // the steps above remove.
        testdb::exec("delete from dimensions where dimensionid = " + num(dimension));
    }

    // An announced unit with its weight, box and carton data.
    int announced(const std::string &huNo, const std::string &weight, int dimensionId, const char *caseNo,
                  const char *batch, const char *model)
    {
        const int id = asnUnit(d, huNo);
        // The weight is spliced in unquoted, so the text "null" stores an SQL null. A dimensionId
        // of 0 is stored as 0, and the receipt is expected to turn that into no box at all.
        testdb::exec("update asnhuheader set huweight = " + weight + ", dimensionid = " + num(dimensionId) +
                     ", caseno = '" + caseNo + "', batchno = '" + batch + "', modelno = '" + model +
                     "' where asnhuid = " + num(id));
        return id;
    }

    // Gives the failure text, or an empty string when the receipt went through.
    QString receive()
    {
        return failureOf([&] {
            // The caller owns the transaction. Commit is reached only if Receive returns, so an
            // exception leaves the scope without it; the tests that expect "0/0" depend on that.
            TQueryTransaction transaction = StartQueryTransaction(*query, false);
            TCAutoReceiveASN(*core, *query).Receive(d.id);
            transaction.Commit();
        });
    }

    // What the receipt wrote: units, their lines, the journal.
    std::string written()
    {
        // Gives units/journal rows as one text: "1/1" is one unit with one received line, "0/0"
        // means neither table was touched. Lines within the units are not counted.
        return testdb::scalar("select (select count(*) from huheader where deliveryid = " + num(d.id) +
                              ") || '/' || "
                              "(select count(*) from deliveryline where deliveryid = " +
                              num(d.id) + ")");
    }

    std::string huNo(const std::string &suffix) { return "AR" + num(d.id) + suffix; }

    Delivery d;
    std::string pallet;
    int dimension = 0;
};

TEST_F(AutoReceiveASN, TheUnitsCarryTheAnnouncedDataAndTheIntakeLinesTheAdvisedQuantities)
{
    // Unit A has a weight and a box, unit B has neither, so both the copied and the empty case go
    // through one receipt.
    const int a = announced(huNo("A"), "12.5", dimension, "C1", "B1", "M1");
    const int b = announced(huNo("B"), "null", 0, "C2", "B2", "M2");
    const int la = intake(d, itemA, 24, 0, a);
    const int lb = intake(d, itemB, 6, 0, a);
    const int lc = intake(d, itemA, 12, 0, b);
    ASSERT_EQ(receive(), QString());

    // A null in a || chain makes the whole text null, and string_agg skips such rows; hence the
    // coalesce to '-' for weight and box. The case, batch and model numbers land in note1, note2
    // and note3 in that order, for A as C1|B1|M1.
    EXPECT_EQ(
        testdb::scalar(
            "select string_agg(huno || '|' || hutypeid || '|' || binid || '|' || palletno || '|' || statusid || "
            "'|' || coalesce(huweight::text, '-') || '|' || coalesce(dimensionid::text, '-') || '|' || note1 || "
            "'|' || note2 || '|' || note3 || '|' || createuid || '|' || (stackdate is not null), ',' order by huno) "
            "from huheader where deliveryid = " +
            num(d.id)),
        huNo("A") + "|1|" + num(binId) + "|" + pallet + "|1053|12.5|" + num(dimension) + "|C1|B1|M1|0|true," +
            huNo("B") + "|1|" + num(binId) + "|" + pallet + "|1053|-|-|C2|B2|M2|0|true");
    EXPECT_EQ(
        testdb::scalar("select string_agg(h.huno || ':' || l.itemid || ':' || l.unitqty || ':' || l.statusid, ',' "
                       "order by h.huno, l.itemid) from huline l join huheader h on h.huid = l.huid "
                       "where h.deliveryid = " +
                       num(d.id)),
        huNo("A") + ":" + num(itemA) + ":24:1062," + huNo("A") + ":" + num(itemB) + ":6:1062," + huNo("B") + ":" +
            num(itemA) + ":12:1062");
    // The first three figures rise from 0 to the advised quantity and the fourth stays 0, so 24
    // advised gives 24/24/24/0.
    EXPECT_EQ(intakeQty(la), "24/24/24/0");
    EXPECT_EQ(intakeQty(lb), "6/6/6/0");
    EXPECT_EQ(intakeQty(lc), "12/12/12/0");
    // The journal has a row per intake line, not per unit: two units with three lines give three
    // rows. The building, bin and pallet texts are written along with the unit.
    EXPECT_EQ(
        testdb::scalar("select string_agg(intakelineid || ':' || trantypeid || ':' || tranuid || ':' || huno || ':' "
                       "|| buildingno || ':' || binno || ':' || palletno || ':' || receivedqty || '/' || stackedqty "
                       "|| '/' || stagedqty || ':' || (huid is not null), ',' order by intakelineid) "
                       "from deliveryline where deliveryid = " +
                       num(d.id)),
        num(la) + ":104:0:" + huNo("A") + ":B" + num(buildingId) + ":CORBIN:" + pallet + ":24/24/24:true," + num(lb) +
            ":104:0:" + huNo("A") + ":B" + num(buildingId) + ":CORBIN:" + pallet + ":6/6/6:true," + num(lc) +
            ":104:0:" + huNo("B") + ":B" + num(buildingId) + ":CORBIN:" + pallet + ":12/12/12:true");
    // One stamp for every row of the receipt.
    EXPECT_EQ(testdb::scalar("select count(distinct trandate) from deliveryline where deliveryid = " + num(d.id)), "1");
}

TEST_F(AutoReceiveASN, AnExistingPalletIsRefusedAndNothingWritten)
{
    // Three units already stand on the pallet, which is the count the refusal must report.
    for (int i = 0; i < 3; ++i)
        hu(HUSpec{binId, 1, 0, pallet});
    const int a = announced(huNo("A"), "1", dimension, "C1", "B1", "M1");
    const int l = intake(d, itemA, 5, 0, a);
    EXPECT_EQ(receive(), QString::fromStdString("Pallet number '" + pallet +
                                                "' (Delivery > Ref1) already exist for this ASN and contains 3 HUs"));
    EXPECT_EQ(intakeQty(l), "0/0/0/0");
    EXPECT_EQ(testdb::scalar("select count(*) from deliveryline where deliveryid = " + num(d.id)), "0");
}

TEST_F(AutoReceiveASN, ASecondAutoReceiveFailsOnThePallet)
{
    const int a = announced(huNo("A"), "1", dimension, "C1", "B1", "M1");
    intake(d, itemA, 5, 0, a);
    ASSERT_EQ(receive(), QString());
    // The first receipt put one unit on the pallet. The unit number and the received quantity
    // would now clash as well, so this text shows that the pallet is checked before them.
    EXPECT_EQ(receive(), QString::fromStdString("Pallet number '" + pallet +
                                                "' (Delivery > Ref1) already exist for this ASN and contains 1 HUs"));
    EXPECT_EQ(written(), "1/1");
}

TEST_F(AutoReceiveASN, TwoLinesOfOneItemOnAUnitKeepNothing)
{
    const int a = announced(huNo("A"), "1", dimension, "C1", "B1", "M1");
    const int b = announced(huNo("B"), "1", dimension, "C2", "B2", "M2");
    const int first = intake(d, itemA, 5, 0, a);
    // Unit B lists the same item twice, 3 and 4. The receipt does not add them up to 7 but fails,
    // and unit A, valid on its own, must be undone with it.
    intake(d, itemA, 3, 0, b);
    intake(d, itemA, 4, 0, b);
    EXPECT_EQ(receive(), QString::fromStdString("Item already exists in this HU|HU=" + huNo("B")));
    EXPECT_EQ(written(), "0/0");
    EXPECT_EQ(intakeQty(first), "0/0/0/0");
}

TEST_F(AutoReceiveASN, ANoticeWithALineReceivedByHandIsRefused)
{
    const int a = announced(huNo("A"), "1", dimension, "C1", "B1", "M1");
    const int b = announced(huNo("B"), "1", dimension, "C2", "B2", "M2");
    const int untouched = intake(d, itemA, 5, 0, a);
    // Of the 5 advised, 2 are already received. One such line refuses the whole notice, including
    // the untouched line on unit A.
    intake(d, itemB, 5, 2, b);
    EXPECT_EQ(receive(), "Delivery " + QString::number(d.id) +
                             " already has stock received against its ASN and can not be auto-received.");
    EXPECT_EQ(written(), "0/0");
    EXPECT_EQ(intakeQty(untouched), "0/0/0/0");
}

TEST_F(AutoReceiveASN, AnExistingUnitNumberAndADeliveryNotInProgressAreRefused)
{
    const int a = announced(huNo("A"), "1", dimension, "C1", "B1", "M1");
    intake(d, itemA, 5, 0, a);
    // A unit that already bears the announced number of unit A, though it stands on no pallet, so
    // the pallet check does not step in first.
    const int other = hu(HUSpec{binId, 1, 0, "", std::nullopt, 0, 1053, huNo("A")});
    EXPECT_EQ(receive(), QString::fromStdString("HU " + huNo("A") + " already exists"));
    // With the clashing unit gone, the next refusal can come from the status alone.
    testdb::exec("delete from huheader where huid = " + num(other));
    testdb::exec("update deliveryheader set statusid = 1042 where deliveryid = " + num(d.id));
    EXPECT_EQ(receive(), "Delivery " + QString::number(d.id) +
                             " is not an ASN delivery in progress and can not be auto-received.");
    EXPECT_EQ(written(), "0/0");
}

TEST_F(AutoReceiveASN, TheListsActionAsksReceivesAndPrintsTheReceiptWithoutADialog)
{
    const int a = announced(huNo("A"), "1", dimension, "C1", "B1", "M1");
    intake(d, itemA, 5, 0, a);
    TDeliveryActionContext context;
    context.DeliveryID = d.id;
    messages->setStrict(true);
    messages->answer(mrNo);
    // Answering No returns false before anything is written.
    EXPECT_FALSE(AutoReceiveASNDelivery(context));
    EXPECT_EQ(written(), "0/0");

    // Clearing drops the first question, so the count of 1 below covers the second run and proves
    // that no further message followed the question.
    messages->clear();
    messages->answer(mrYes);
    EXPECT_TRUE(AutoReceiveASNDelivery(context));
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->shown().front().text, "Are you sure you want to auto-receive this delivery?");
    EXPECT_EQ(written(), "1/1");
    // One job printed and no preview caught: the receipt goes straight to the printer, here a PDF
    // file.
    EXPECT_EQ(ReportPrintJobCount(), 1);
    EXPECT_TRUE(shown.empty());
}

TEST_F(AutoReceiveASN, AFailedReceiptShowsItsTextAndPrintsNothing)
{
    const int a = announced(huNo("A"), "1", dimension, "C1", "B1", "M1");
    // The 2 already received make the receipt fail after the question was answered with Yes.
    intake(d, itemA, 5, 2, a);
    TDeliveryActionContext context;
    context.DeliveryID = d.id;
    messages->answer(mrYes);
    EXPECT_FALSE(AutoReceiveASNDelivery(context));
    EXPECT_EQ(messages->shown().back().type, TMsgDlgType::mtError);
    EXPECT_TRUE(messages->last().contains("can not be auto-received"));
    EXPECT_EQ(ReportPrintJobCount(), 0);
}

TEST_F(AutoReceiveASN, ANoticeWithoutUnitsCommitsNothingAndTheReceiptSaysSo)
{
    TDeliveryActionContext context;
    context.DeliveryID = d.id;
    messages->answer(mrYes);
    // With no units announced the receipt has nothing to write, yet does not fail, so the action
    // returns true. It is the printing that then finds no container and reports it.
    EXPECT_TRUE(AutoReceiveASNDelivery(context));
    EXPECT_EQ(written(), "0/0");
    EXPECT_EQ(messages->last(), "Container not found or the delivery has not yet been received.");
    EXPECT_EQ(ReportPrintJobCount(), 0);
}

} // namespace
