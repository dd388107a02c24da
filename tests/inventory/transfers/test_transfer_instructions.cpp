/*
 * Covers transfer instructions, whose lines ask for a quantity of stock to be moved to another
 * customer or written off, against the test database. Stock rows are given to Transfer or
 * WriteOff, which check the stock and what the line still lacks, write the journal and raise the
 * done quantity; closing the line in the same transaction may then complete the instruction and
 * mark it for export. Small readers turn lines, journal and status into short strings to compare.
 * The later tests drive the enquiry and processing screens over the same rows and set two
 * workstations against one line.
 */
#include <gtest/gtest.h>

#include "core/db/uDatabasePG.h"
#include "enquiryfixture.h"
#include "inventory/transfers/uTransferInstructions.h"
#include "inventory/transfers/ufrmStockTransferInstructions.h"
#include "inventory/transfers/ufrmProcessStockTransferInstructions.h"
#include "platform/grid/dbgrid.h"
#include "scriptedmessages.h"
#include "platform/db/pgquery.h"
#include "platform/db/pgtransaction.h"
#include "core/db/uDatabasePG.h"
#include "testhelpers.h"
#include "testvalues.h"
#include "workstations.h"

#include <QAction>
#include <QLineEdit>
#include <QGroupBox>
#include <QPushButton>
#include <QSpinBox>

namespace {

using testvalues::failureOf;

// Instruction 96781 (transfer) has lines 96781 (10, 4 done) and 96782 (closed); instruction
// 96782 ('ADJ-SAP') has line 96783 (10). HU 96781 holds line 96781 (20) of item 96781 of
// customer 96701; HU 96782 (storage, its only line) holds line 96782 (10).
class TransferInstructions : public EnquiryFixture
{
protected:
    void SetUp() override
    {
        EnquiryFixture::SetUp();
        TearDown2();
        testdb::exec(
            "insert into items (itemid, productid, customerid, itematt1) values (96781, 96701, 96701, 'TIX');"
            "insert into huheader (huid, huno, hutypeid, binid, statusid) values "
            "(96781, 'TIHU1', 1, 96701, 1053), (96782, 'TIHU2', 1, 96701, 1053);"
            "insert into huline (hulineid, huid, itemid, unitqty, statusid) values "
            "(96781, 96781, 96781, 20, 1070), (96782, 96782, 96781, 10, 1070);"
            "insert into transferheader (transferid, instructionno, transfertype, createdate, statusid) values "
            "(96781, 'TI-1', 'XFER', now(), 1901), (96782, 'TI-2', 'ADJ-SAP', now(), 1902), "
            "(96783, 'TI-3', 'XFER', now(), 1903), (96784, 'TI-4', 'XFER', now(), 1901);"
            "insert into transferline (transferlineid, transferid, lineno, customerid, productid, destcustomerid, "
            "unitqty, transferedqty, statusid) values "
            "(96781, 96781, '1', 96701, 96701, 96703, 10, 4, 1904), "
            "(96782, 96781, '2', 96701, 96701, 96703, 5, 5, 1905), "
            "(96783, 96782, '1', 96701, 96701, 96701, 10, 0, 1904)");
    }

    // The class's own rows go before the base class clears its data, since they point to products,
    // customers and bins with ids the base class's tests work with.
    void TearDown() override
    {
        TearDown2();
        EnquiryFixture::TearDown();
    }

    static void TearDown2()
    {
        // Items come last, after the HUs, journal entries and instruction lines of the test. A
        // transfer to customer 96703 creates an item with an id unknown here; it keeps ItemAtt1
        // 'TIX' and is caught by that.
        RemoveHUs("96781, 96782");
        testdb::exec("delete from stockadjustments where transferlineid between 96781 and 96789;"
                     "delete from transferline where transferid between 96781 and 96789;"
                     "delete from transferheader where transferid between 96781 and 96789;"
                     "delete from items where itematt1 = 'TIX'");
    }

    // Builds a row as a list would have shown it, without reading the table. That lets a test pass
    // a quantity or status that no longer holds, while item, product and customer stay those of
    // item 96781.
    static TTransferRow Row(int line, int hu, int qty, int status = 1070)
    {
        TTransferRow r;
        r.HULineID = line;
        r.HUID = hu;
        r.ItemID = 96781;
        r.StatusID = status;
        r.UnitQty = qty;
        r.Item.ProductID = 96701;
        r.Item.CustomerID = 96701;
        r.Item.Att[0] = QStringLiteral("TIX");
        return r;
    }

    // The line's destination customer, the two attributes kept, the others blank.
    static TTransferTarget Target()
    {
        TTransferTarget t;
        t.Customer = true;
        t.CustomerID = 96703;
        // Ticked without a value means blank. Item 96781 was inserted without these attributes, so
        // the customer is the only thing that really changes.
        for (size_t i = 2; i < 5; ++i)
            t.AttTicked[i] = true;
        return t;
    }

    // Moving the stock and closing the line share one transaction, so the done quantity, the
    // journal and the status are committed together or not at all. When Transfer throws, the
    // closing step is not reached. Returns the failure text, empty on success.
    QString Transfer(int line, const std::vector<TTransferRow> &rows, int qty)
    {
        TPgQuery q(&dm->dbMain(), nullptr);
        return failureOf([&] {
            TPgTransaction t(dm->dbMain());
            TCTransferInstructions s(*gCore, q);
            s.Transfer(line, rows, Target(), qty);
            s.CloseLineIfTransferred(line, TCTransferInstructions::cmExport);
            t.Commit();
        });
    }

    QString WriteOff(const TTransferRow &row, int qty)
    {
        TPgQuery q(&dm->dbMain(), nullptr), q2(&dm->dbMain(), nullptr);
        return failureOf([&] {
            TPgTransaction t(dm->dbMain());
            TCTransferInstructions s(*gCore, q);
            s.WriteOff(96783, row, qty, q2);
            s.CloseLineIfTransferred(96783, TCTransferInstructions::cmExport);
            t.Commit();
        });
    }

    // Sorted by customer before line, so stock left with 96701 comes before stock moved to 96703,
    // whatever id a new line was given.
    static std::string Lines(int hu)
    {
        return testdb::scalar("select string_agg(i.customerid || ':' || hl.unitqty, ',' order by i.customerid, hl.hulineid) "
                              "from huline hl join items i on i.itemid = hl.itemid where hl.huid = " +
                              std::to_string(hu));
    }

    static std::string Adjustments(int line)
    {
        return testdb::scalar("select string_agg(sa.unitqty || '@' || sa.hulineid || 'r' || sa.reasonid || "
                              "'g' || (sa.groupid is not null), ',' order by sa.tranid) from stockadjustments sa "
                              "where sa.transferlineid = " + std::to_string(line));
    }

    // Status and export mark, such as "1903/-1" for completed and marked. Both columns must be
    // filled, as a null on either side would make the whole text null.
    static std::string Header(int id)
    {
        return testdb::scalar("select statusid || '/' || exportid from transferheader where transferid = " +
                              std::to_string(id));
    }

    // Done quantity and status, so "4/1904" is an open line with 4 units done and "10/1905" a
    // closed one.
    static std::string Line(int id)
    {
        return testdb::scalar("select transferedqty || '/' || statusid from transferline where transferlineid = " +
                              std::to_string(id));
    }
};

TEST_F(TransferInstructions, APartOfARowFillsTheLineAndCompletesTheInstructionForTheHost)
{
    const int remaining = 6; // the quantity field: the smaller of 20 and 10 - 4
    EXPECT_EQ(Transfer(96781, {Row(96781, 96781, 20)}, remaining), QString());
    // The row of 20 is split: 14 stay on the old line and 6 go to a new line in the same HU.
    EXPECT_EQ(Lines(96781), "96701:14,96703:6");
    // The id of the new line is not known beforehand, but the HU held a single line before, so the
    // other one must be it.
    const std::string newLine =
        testdb::scalar("select hulineid from huline where huid = 96781 and hulineid <> 96781");
    EXPECT_EQ(Adjustments(96781), "-6@96781r402gtrue,6@" + newLine + "r402gtrue");
    EXPECT_EQ(testdb::scalar("select count(distinct groupid) from stockadjustments where transferlineid = 96781"),
              "1");
    // With 4 + 6 = 10 the line is full and closes. Its sister line was closed already, so the
    // instruction completes too, and -1 marks it for the host.
    EXPECT_EQ(Line(96781), "10/1905");
    EXPECT_EQ(Header(96781), "1903/-1");
}

TEST_F(TransferInstructions, AWholeRowIsReItemedAndTooLargeASelectionIsRefused)
{
    testdb::exec("update huline set unitqty = 5 where hulineid = 96781;"
                 "update huline set huid = 96781, unitqty = 5 where hulineid = 96782");
    // Two rows of 5 against a remainder of 6: nothing is written.
    EXPECT_EQ(Transfer(96781, {Row(96781, 96781, 5), Row(96782, 96781, 5)}, 5),
              TCTransferInstructions::TooManyUnitsMessage(10, 6));
    // The quantity asked for was 5, which the line could still take, but the selected rows add up
    // to 10, and that is what is compared with the 6 lacking.
    EXPECT_EQ(Lines(96781), "96701:5,96701:5");
    EXPECT_EQ(Adjustments(96781), "");
    EXPECT_EQ(Line(96781), "4/1904");

    EXPECT_EQ(Transfer(96781, {Row(96781, 96781, 5)}, 5), QString());
    EXPECT_EQ(Lines(96781), "96701:5,96703:5");
    EXPECT_EQ(Adjustments(96781), "-5@96781r402gtrue,5@96781r402gtrue");
    // 4 + 5 = 9 of 10, so the line stays open and the instruction keeps its status and mark.
    EXPECT_EQ(Line(96781), "9/1904");
    EXPECT_EQ(Header(96781), "1901/0");
}

TEST_F(TransferInstructions, ARowChangedSinceListedOrAlreadyOnTheTargetIsNotMoved)
{
    // Counted down on a handheld since it was listed.
    testdb::exec("update huline set unitqty = 19 where hulineid = 96781");
    // The 19 units left would easily cover the 6 wanted; the refusal comes from the difference to
    // the listed 20 alone.
    EXPECT_EQ(Transfer(96781, {Row(96781, 96781, 20)}, 6), TCStockTransfer::ChangedMessage);
    EXPECT_EQ(Lines(96781), "96701:19");
    EXPECT_EQ(Line(96781), "4/1904");

    // This row already belongs to customer 96703, so its 19 units add nothing to the plan. The 6
    // come from the second row, which could give 10 but is capped by the quantity asked for.
    TTransferRow onTarget = Row(96781, 96781, 19);
    onTarget.Item.CustomerID = 96703;
    EXPECT_EQ(TCStockTransfer::PlannedUnits({onTarget, Row(96782, 96782, 10)}, Target(), 6), 6);

    TPgQuery q(&dm->dbMain(), nullptr);
    // The figures come from the row passed in: it claims 7 units in status 1100, while the table
    // holds 19 in status 1070.
    const TTransferCheck c = TCStockTransfer(*gCore, q).Check({Row(96781, 96781, 7, 1100)}, Target());
    EXPECT_EQ(c.NotAvailableUnits, 7);
}

TEST_F(TransferInstructions, AWriteOffOfTheOnlyLineArchivesTheHUAndLeavesTheExportMark)
{
    // Writing off all 10 units empties the line, and as it was the HU's only one, the HU moves
    // from huheader to huarchive.
    EXPECT_EQ(WriteOff(Row(96782, 96782, 10), 10), QString());
    EXPECT_EQ(testdb::scalar("select count(*) from huline where hulineid = 96782"), "0");
    // A write-off has one side only, so there is a single entry, with reason 401 and no group to
    // tie it to another.
    EXPECT_EQ(Adjustments(96783), "-10@96782r401gfalse");
    EXPECT_EQ(testdb::scalar("select archivereasonid from huarchive where huid = 96782"), "401");
    EXPECT_EQ(testdb::scalar("select count(*) from huheader where huid = 96782"), "0");
    EXPECT_EQ(Line(96783), "10/1905");
    // The instruction completes, but its mark stays 0, although the closing step gets the same
    // mode that yields -1 after a transfer.
    EXPECT_EQ(Header(96782), "1903/0");
}

TEST_F(TransferInstructions, AWriteOffIsRefusedWholeOnStockThatIsNotIdleOrTooSmall)
{
    // Each case spoils one thing and expects its own message. Quantity 4 would be fine on the
    // untouched row of 10. The last case changes nothing and asks for 11, more than the row holds;
    // the instruction line lacks only 10 as well, but the message about the row is the one that
    // appears.
    const struct {
        const char *setup;
        int qty;
        QString failure;
    } cases[] = {
        {"update huheader set statusid = 1054 where huid = 96782", 4,
         QStringLiteral("This HU is not in IDLE status any more, please complete the current movement or count "
                        "action before making adjustments to this HU")},
        {"update huline set statusid = 1100 where hulineid = 96782", 4,
         QStringLiteral("Stock needs to be in available status in order to write-off")},
        {"update huline set unitqty = 9 where hulineid = 96782", 4,
         QStringLiteral("HU quantity changed by another user or process")},
        {"delete from huline where hulineid = 96782", 4,
         QStringLiteral("HU contents changed by another user or process.")},
        {"select 1", 11, TCTransferInstructions::WriteOffTooLargeMessage(11, 10)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.setup);
        // The line is deleted and inserted again rather than updated, because one of the cases
        // removes it and an update would then find no row.
        testdb::exec("delete from huline where hulineid = 96782;"
                     "update huheader set statusid = 1053 where huid = 96782;"
                     "insert into huline (hulineid, huid, itemid, unitqty, statusid) values "
                     "(96782, 96782, 96781, 10, 1070);");
        testdb::exec(c.setup);
        EXPECT_EQ(WriteOff(Row(96782, 96782, 10), c.qty), c.failure);
        // A refusal must leave neither a journal entry nor a raised done quantity, whichever check
        // stopped it.
        EXPECT_EQ(Adjustments(96783), "");
        EXPECT_EQ(Line(96783), "0/1904");
    }
}

TEST_F(TransferInstructions, TheEnquiryClosesDoneLinesAndCompletesOnlyInstructionsWithLines)
{
    TPgQuery q(&dm->dbMain(), nullptr);
    TCTransferInstructions s(*gCore, q);
    // The done quantity is set directly, standing for a line that was filled but never closed.
    testdb::exec("update transferline set transferedqty = 10 where transferlineid = 96781");
    EXPECT_TRUE(s.CloseLineIfTransferred(96781, TCTransferInstructions::cmEnquiry));
    // The enquiry's own rule completes without the host's mark.
    EXPECT_EQ(Header(96781), "1903/0");

    // 8 of 10 is not full, so the call returns false and leaves the line open.
    testdb::exec("update transferline set transferedqty = 8 where transferlineid = 96783");
    EXPECT_FALSE(s.CloseLineIfTransferred(96783, TCTransferInstructions::cmEnquiry));
    EXPECT_EQ(Line(96783), "8/1904");
    // Closed short from the enquiry: marked for the host as short.
    s.CloseLineShort(96783);
    // Completing comes after the line was closed short, since an instruction with an open line is
    // not finished. The export mode sets the mark that cmEnquiry left at 0 above.
    EXPECT_TRUE(s.Complete(96782, TCTransferInstructions::cmExport));
    EXPECT_EQ(Header(96782), "1903/-1");

    // "All lines closed" would hold trivially for an instruction without lines, so both calls must
    // return false and leave it new.
    EXPECT_FALSE(s.CompleteInstructionIfLinesClosed(96784));
    EXPECT_FALSE(s.CompleteInstructionForExport(96784));
    EXPECT_EQ(Header(96784), "1901/0");
}

TEST_F(TransferInstructions, TheStatusFilterListsItsInstructions)
{
    TPgQuery q(&dm->dbMain(), nullptr);
    TCTransferInstructions s(*gCore, q);
    // The fixed data has two new instructions (status 1901), one in progress (1902) and one closed
    // (1903), so each filter value gives a different list.
    const struct {
        TInstructionFilter::TStatus status;
        const char *ids;
    } cases[] = {
        {TInstructionFilter::stNewWIP, "96781,96782,96784"},
        {TInstructionFilter::stNew, "96781,96784"},
        {TInstructionFilter::stWIP, "96782"},
        {TInstructionFilter::stClosed, "96783"},
        {TInstructionFilter::stAny, "96781,96782,96783,96784"},
    };
    for (const auto &c : cases) {
        TInstructionFilter f;
        // Written in small letters on purpose: the numbers are stored as 'TI-1' and so on, and the
        // search must find them all the same.
        f.InstructionNo = QStringLiteral("ti-*");
        f.From = QDate(2008, 6, 1);
        // The instructions were created with now(), that is with a time of day, so the last date
        // has to count as a whole day for them to be listed.
        f.To = QDate::currentDate();
        f.Status = c.status;
        const TTransferStatement st = s.Instructions(f);
        RunSQL(q, st.SQL, st.Params);
        QStringList ids;
        for (; !q.Eof(); q.Next())
            ids << q.FieldByName("TRANSFERID").AsString();
        q.Close();
        EXPECT_EQ(ids.join(u','), QString::fromLatin1(c.ids));
    }
}

// Moves the list to the row whose field holds the id.
void GoTo(TPgQuery *query, const char *field, int id)
{
    for (query->First(); !query->Eof(); query->Next())
        if (query->FieldByName(field).AsInteger() == id)
            return;
    // This ends the helper but not the test that called it; the test goes on with the query past
    // its last row.
    FAIL() << "no row " << id;
}

TEST_F(TransferInstructions, TheEnquiryScreenClosesLinesAndAsksBeforeAShortClose)
{
    ScopedScriptedMessages messages;
    TestSession session(10, {}, QStringLiteral("96701,96702"), 96701);
    TfrmStockTransferInstructions screen;
    ASSERT_TRUE(screen.Opened());
    screen.show();
    EXPECT_EQ(screen.Created().From, QDate(2008, 6, 1));
    child<QLineEdit>(&screen, QStringLiteral("edtInstructionNo"))->setText(QStringLiteral("TI-*"));
    // Show may ask something before it lists, so an answer is queued ahead of each click on it.
    messages->answer(mrYes);
    child<QPushButton>(&screen, QStringLiteral("btnShow"))->click();
    // "New" is chosen when the screen opens.
    EXPECT_EQ(screen.Headers()->RecordCount(), 2);

    // Done in full: closed without a question, the host not told.
    testdb::exec("update transferline set transferedqty = 10 where transferlineid = 96781");
    GoTo(screen.Headers(), "TRANSFERID", 96781);
    // Moving the query alone is not relied on to fill the lower list, so the test asks for the
    // lines itself. In the same way it refreshes the menu items before using them.
    screen.ShowTransferLines();
    ASSERT_EQ(screen.Lines()->RecordCount(), 2);
    GoTo(screen.Lines(), "TRANSFERLINEID", 96781);
    screen.UpdatePopupItems();
    ASSERT_TRUE(screen.miCloseLine()->isEnabled());
    messages->clear();
    screen.miCloseLine()->trigger();
    // One message means that only the success was reported and no question came before it.
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->last(), QStringLiteral("Transfer instruction line successfully closed"));
    EXPECT_EQ(Header(96781), "1903/0");

    // 8 of 10: asked; No leaves it, Yes closes it short and marks the instruction.
    testdb::exec("update transferline set transferedqty = 8 where transferlineid = 96783;"
                 "update transferheader set statusid = 1901 where transferid = 96782");
    // The instruction was just set back from 1902 to 1901, because the screen still lists new
    // instructions only and would not show it otherwise.
    messages->answer(mrYes);
    child<QPushButton>(&screen, QStringLiteral("btnShow"))->click();
    GoTo(screen.Headers(), "TRANSFERID", 96782);
    screen.ShowTransferLines();
    GoTo(screen.Lines(), "TRANSFERLINEID", 96783);
    messages->clear();
    messages->answer(mrNo);
    screen.miCloseLine()->trigger();
    // The start of the text is enough to tell the question from the other messages.
    EXPECT_EQ(messages->last().left(60), QStringLiteral("The instruction has not been entirely transfered. Are you su"));
    EXPECT_EQ(Line(96783), "8/1904");
    messages->clear();
    messages->answer(mrYes);
    messages->answer(mrYes);
    screen.miCloseLine()->trigger();
    EXPECT_EQ(messages->last(), QStringLiteral("Transfer instruction line successfully closed"));
    EXPECT_EQ(Line(96783), "8/1905");
    // The same menu item left the mark at 0 for the full line above; here the line was closed with
    // 2 units missing, and the instruction carries -1.
    EXPECT_EQ(Header(96782), "1903/-1");

    // An instruction without lines: completed only as short, after the question.
    messages->answer(mrYes);
    child<QPushButton>(&screen, QStringLiteral("btnShow"))->click();
    GoTo(screen.Headers(), "TRANSFERID", 96784);
    screen.UpdatePopupItems();
    messages->clear();
    messages->answer(mrNo);
    screen.miCompleteInstruction()->trigger();
    // Only the question appeared: with No there is neither a result message nor a change to the
    // instruction.
    EXPECT_EQ(messages->count(), 1);
    EXPECT_EQ(Header(96784), "1901/0");
}

// Selects exactly the stock row of the line given and makes it current.
void SelectLine(TfrmProcessStockTransferInstructions &screen, int line)
{
    TPgQuery &rows = *screen.Results();
    // Record numbers start at 1, so 0 stands for "not found" and is caught after the loop.
    int at = 0;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        const bool hit = rows.FieldByName("HULINEID").AsInteger() == line;
        screen.grdResults()->SelectRecord(rows.RecNo(), hit);
        if (hit)
            at = rows.RecNo();
    }
    ASSERT_GT(at, 0);
    // The loop ends past the last row, so the cursor is put back on the hit. The handler is then
    // called because the quantity offered depends on the current stock row.
    rows.SetRecNo(at);
    screen.StockRowChanged();
}

TEST_F(TransferInstructions, TheProcessingScreenTransfersPartOfARowAndWritesOff)
{
    ScopedScriptedMessages messages;
    // No item of product 96701 for customer 96703 with ItemAtt1 'TIX' exists yet, so the transfer
    // below depends on the right to create one.
    TestSession session(10, {QStringLiteral("StockTransferAutoCreateItem")}, QStringLiteral("96701,96702"), 96701);
    TfrmProcessStockTransferInstructions screen;
    ASSERT_TRUE(screen.Opened());
    screen.show();
    child<QLineEdit>(&screen, QStringLiteral("edtInstructionNo"))->setText(QStringLiteral("TI-*"));
    child<QPushButton>(&screen, QStringLiteral("btnShow"))->click();
    ASSERT_EQ(screen.Instructions()->RecordCount(), 2);
    GoTo(screen.Instructions(), "TRANSFERLINEID", 96781);
    screen.InstructionChanged();
    // The line offers what it lacks, 10 - 4 = 6, before any stock row is chosen.
    EXPECT_EQ(screen.edtUnitQty()->value(), 6);
    EXPECT_FALSE(screen.gbTransferTo()->isHidden());
    EXPECT_TRUE(screen.gbWriteOff()->isHidden());
    EXPECT_EQ(child<QLineEdit>(&screen, QStringLiteral("edtSKU"))->text(), QStringLiteral("IVSKU1"));
    child<QLineEdit>(&screen, QStringLiteral("edtHU"))->setText(QStringLiteral("TIHU*"));
    screen.ShowStock();
    ASSERT_EQ(screen.Results()->RecordCount(), 2);

    SelectLine(screen, 96781);
    // Still 6 after choosing the row of 20: the smaller of the row and the remainder counts.
    EXPECT_EQ(screen.edtUnitQty()->value(), 6);
    messages->clear();
    child<QPushButton>(&screen, QStringLiteral("btnTransfer"))->click();
    // Guards the two reads by position that follow; further messages after them are allowed.
    ASSERT_GE(messages->count(), 2);
    EXPECT_EQ(messages->shown()[0].text, QStringLiteral("Continue and transfer 6 unit(s)?"));
    EXPECT_EQ(messages->shown()[1].text, QStringLiteral("Transfer completed successfully - 6 unit(s) transferred."));
    EXPECT_EQ(Lines(96781), "96701:14,96703:6");
    EXPECT_EQ(Header(96781), "1903/-1");

    // The write-off line lists the stock of its destination customer.
    GoTo(screen.Instructions(), "TRANSFERLINEID", 96783);
    // Changing to the 'ADJ-SAP' instruction brings up the write-off box, with the full 10 offered
    // because nothing is done yet.
    screen.InstructionChanged();
    EXPECT_FALSE(screen.gbWriteOff()->isHidden());
    EXPECT_EQ(screen.edtAdjustQty()->value(), 10);
    // The stock is listed again for this line, since the rows on show still belong to the transfer
    // before it.
    screen.ShowStock();
    SelectLine(screen, 96782);
    messages->clear();
    child<QPushButton>(&screen, QStringLiteral("btnAdjust"))->click();
    ASSERT_GE(messages->count(), 2);
    EXPECT_EQ(messages->shown()[0].text, QStringLiteral("Continue and adjust 10 unit(s)?"));
    EXPECT_EQ(messages->shown()[1].text, QStringLiteral("Write-off completed successfully - 10 unit(s) adjusted."));
    EXPECT_EQ(Header(96782), "1903/0");
    EXPECT_EQ(testdb::scalar("select count(*) from huheader where huid = 96782"), "0");
}

// Two workstations each moving a row of 5 against a line lacking 6: the line is locked
// first, so one moves its 5 and the other is told the line lacks only 1.
TEST_F(TransferInstructions, TwoWorkstationsCannotBothFillOneLine)
{
    // The target item is put in beforehand, so the two stations compete for the instruction line
    // only and not also for creating the same item.
    testdb::exec("insert into items (itemid, productid, customerid, itematt1) values (96782, 96701, 96703, 'TIX')");
    TPgQuery gate(&dm->dbMain(), nullptr);
    // Which station gets the lock first is a matter of timing, so the race is run several times
    // from the same starting point.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        // Both stock lines return to item 96781 with 5 units and the line to 4 of 10. The header
        // needs no reset: 4 + 5 = 9 never fills the line, so the instruction is not completed.
        testdb::exec("delete from stockadjustments where transferlineid = 96781;"
                     "update huline set itemid = 96781, unitqty = 5 where hulineid in (96781, 96782);"
                     "update transferline set transferedqty = 4, statusid = 1904 where transferlineid = 96781");
        const std::vector<QString> outcomes =
            workstations::RunAtOnce(gate, 2, 96701, [](int station, TCore &core, TPgQuery &q) {
                // Each station takes a different stock row in a different HU, so the rows
                // themselves do not collide. Without the lock on the instruction line both could
                // read 4 done and move 5 each, ending at 14 of 10.
                TCTransferInstructions(core, q).Transfer(
                    96781, {station == 0 ? Row(96781, 96781, 5) : Row(96782, 96782, 5)}, Target(), 5);
            });
        EXPECT_EQ(workstations::Commits(outcomes), 1);
        for (const QString &o : outcomes)
            if (!o.isEmpty()) {
                // The loser reads the done quantity after the winner's commit: 10 - 9 leaves 1
                // against its 5.
                EXPECT_EQ(o, TCTransferInstructions::TooManyUnitsMessage(5, 1));
            }
        EXPECT_EQ(Line(96781), "9/1904");
        // Just one of the two stock lines may sit on the target item, in step with the single
        // commit.
        EXPECT_EQ(testdb::scalar("select count(*) from huline where itemid = 96782"), "1");
    }
}

// A write-off line with 4 of its 10 done lacks 6: writing off 10 is refused under the line
// lock, also when the window still showed 0 done, and the spin box offers at most 6.
TEST_F(TransferInstructions, AWriteOffCannotExceedWhatTheLineLacks)
{
    testdb::exec("update transferline set transferedqty = 4 where transferlineid = 96783");
    // The row itself holds 10 and would allow this; the limit comes from the line, 10 - 4 = 6.
    EXPECT_EQ(WriteOff(Row(96782, 96782, 10), 10), TCTransferInstructions::WriteOffTooManyMessage(10, 6));
    // One unit more than the line lacks is already too many.
    EXPECT_EQ(WriteOff(Row(96782, 96782, 10), 7), TCTransferInstructions::WriteOffTooManyMessage(7, 6));
    EXPECT_EQ(WriteOff(Row(96782, 96782, 10), 0),
              QStringLiteral("You need to specify the amount of units to be adjusted down."));
    // Checked after three refusals in a row, so none of them may have left anything behind.
    EXPECT_EQ(Adjustments(96783), "");
    EXPECT_EQ(Line(96783), "4/1904");
    EXPECT_EQ(testdb::scalar("select unitqty from huline where hulineid = 96782"), "10");
    // Exactly the remainder is accepted and closes the line. The stock line keeps 10 - 6 = 4
    // units, so this time it is not removed.
    EXPECT_EQ(WriteOff(Row(96782, 96782, 10), 6), QString());
    EXPECT_EQ(Line(96783), "10/1905");
    EXPECT_EQ(testdb::scalar("select unitqty from huline where hulineid = 96782"), "4");

    // The write-off closed the line and completed the instruction, so both are reopened with 4
    // done; the processing screen lists open lines.
    testdb::exec("update transferline set transferedqty = 4, statusid = 1904 where transferlineid = 96783;"
                 "update transferheader set statusid = 1902 where transferid = 96782");
    ScopedScriptedMessages messages;
    TestSession session(10, {}, QStringLiteral("96701,96702"), 96701);
    TfrmProcessStockTransferInstructions screen;
    ASSERT_TRUE(screen.Opened());
    screen.show();
    child<QLineEdit>(&screen, QStringLiteral("edtInstructionNo"))->setText(QStringLiteral("TI-*"));
    child<QPushButton>(&screen, QStringLiteral("btnShow"))->click();
    GoTo(screen.Instructions(), "TRANSFERLINEID", 96783);
    screen.InstructionChanged();
    // The maximum as well as the value is capped, so a larger number cannot be typed in over the
    // one offered.
    EXPECT_EQ(screen.edtAdjustQty()->maximum(), 6);
    EXPECT_EQ(screen.edtAdjustQty()->value(), 6);
}

} // namespace
