/*
 * Runs stock transfers, which move HU lines to another item, against the test database, first
 * through TCStockTransfer and then through its screens. Rows come from the selection query, go
 * with a TTransferTarget into Check or Transfer, and the result is read back from the line, item
 * and journal tables. Transfer and Merge run in separate transactions on one object, because the
 * object remembers which HUs it touched. The screen tests walk the same path with scripted answers
 * and compare the messages. The data hangs on fixed ids and on ItemAtt1 'TRX', which is also how
 * cleanup finds items that a transfer created.
 */
#include <gtest/gtest.h>

#include "answermodal.h"
#include "core/shell/uScreenRegistry.h"
#include "enquiryfixture.h"
#include "inventory/transfers/uStockTransfer.h"
#include "inventory/transfers/ufrmProcessStockTransferInstructions.h"
#include "inventory/transfers/ufrmStockTransfer.h"
#include "platform/grid/dbgrid.h"
#include "scriptedmessages.h"
#include "setup/uSetupRegistration.h"
#include "platform/db/pgquery.h"
#include "platform/db/pgtransaction.h"
#include "stockfixture.h"
#include "testhelpers.h"
#include "testvalues.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <set>

namespace {

// HU 96761 (pallet TRP1, notes) holds available lines 96761 (4) and 96762 (6) of item
// 96761 and line 96763 (3) of item 96762; HU 96762 holds an allocated line 96764 (8)
// of item 96761 and two available lines 96765, 96766 of item 96763, which no transfer
// touches. Items 96761 to 96763 carry ItemAtt2 "A2".
class StockTransfer : public EnquiryFixture
{
protected:
    // The base class goes first, then Reset puts in this class's own rows, so each test starts
    // from the same six lines whatever the one before it moved.
    void SetUp() override
    {
        EnquiryFixture::SetUp();
        Reset();
    }

    // Items go last, because the deletes before them find their rows through a subselect on items;
    // with the items gone first, those subselects would match nothing. Items created by a transfer
    // have ids unknown here, so they are found by ItemAtt1 rather than by number.
    void TearDown() override
    {
        EnquiryFixture::TearDown();
        RemoveHUs("96761, 96762");
        testdb::exec("delete from stockadjustments where itemid in (select itemid from items where itematt1 = 'TRX');"
                     "delete from movements where itemid in (select itemid from items where itematt1 = 'TRX');"
                     "delete from huline where itemid in (select itemid from items where itematt1 = 'TRX');"
                     "delete from items where itematt1 = 'TRX'");
    }

    static void Reset()
    {
        // The deletes come first so that this can also run in the middle of a test. The line range
        // reaches 96769, beyond the six lines inserted, to cover lines a test adds itself. Note3
        // of the first HU is a single blank, which the journal test later expects as NULL.
        testdb::exec(
            "delete from stockadjustments where hulineid between 96761 and 96769;"
            "delete from huline where hulineid between 96761 and 96769;"
            "delete from huheader where huid in (96761, 96762);"
            "delete from items where itematt1 = 'TRX';"
            "insert into items (itemid, productid, customerid, itematt1, itematt2, itemattvalue1) values "
            "(96761, 96701, 96701, 'TRX', 'A2', 1.5), (96762, 96702, 96701, 'TRX', 'A2', null), "
            "(96763, 96702, 96702, 'TRX', 'A2', null);"
            "insert into huheader (huid, huno, hutypeid, binid, statusid, palletno, note1, note3) values "
            "(96761, 'TRHU1', 1, 96701, 1053, 'TRP1', 'TRN1', ' '), (96762, 'TRHU2', 1, 96702, 1053, null, null, null);"
            "insert into huline (hulineid, huid, itemid, unitqty, statusid) values "
            "(96761, 96761, 96761, 4, 1070), (96762, 96761, 96761, 6, 1070), (96763, 96761, 96762, 3, 1070), "
            "(96764, 96762, 96761, 8, 1100), (96765, 96762, 96763, 2, 1070), (96766, 96762, 96763, 5, 1070)");
    }

    // The rows of the selection query for the lines given, in their order.
    std::vector<TTransferRow> Rows(std::vector<int> lines)
    {
        // The rows go through Build and RowOf, the same way the screen gets them, so a transfer
        // sees them as listed at that moment and a later change in the table makes them stale.
        TPgQuery q(&dm->dbMain(), nullptr);
        TTransferFilter f;
        f.HU = QStringLiteral("TRHU*");
        const TTransferStatement s = TCStockTransfer(*gCore, q).Build(f);
        RunSQL(q, s.SQL, s.Params);
        // Keyed by line, so the caller's order replaces the query's. A line the query did not
        // return makes at() throw instead of handing an empty row to the transfer.
        std::map<int, TTransferRow> all;
        for (; !q.Eof(); q.Next()) {
            const TTransferRow r = TCStockTransfer::RowOf(q);
            all[r.HULineID] = r;
        }
        std::vector<TTransferRow> rows;
        for (int l : lines)
            rows.push_back(all.at(l));
        return rows;
    }

    // Transfers and merges as the screen does: transfer in one transaction, merge in
    // another; the failure text, empty on success.
    QString Run(const std::vector<TTransferRow> &rows, const TTransferTarget &target, int *units = nullptr)
    {
        // One TCStockTransfer serves both steps, since TransferredHUs answers from what the
        // Transfer call on this object did. A fresh object for the merge would not know the HUs.
        TPgQuery q(&dm->dbMain(), nullptr);
        TCStockTransfer transfer(*gCore, q);
        // The commit comes before the units are handed out, so after a failure the caller's
        // variable still holds its starting value. A throw leaves the block before the commit, and
        // the transaction is given up with it.
        const QString failure = failureOf([&] {
            TPgTransaction t(dm->dbMain());
            const int n = transfer.Transfer(rows, target);
            t.Commit();
            if (units)
                *units = n;
        });
        // A failed transfer ends here: nothing was moved, so there is nothing to merge.
        if (!failure.isEmpty())
            return failure;
        return failureOf([&] {
            TPgTransaction t(dm->dbMain());
            transfer.Merge(transfer.TransferredHUs());
            t.Commit();
        });
    }

    static std::string ItemOf(int line)
    {
        return testdb::scalar("select concat_ws('|', i.productid, i.customerid, coalesce(i.itematt1, 'NULL'), "
                      "coalesce(i.itematt2, 'NULL'), coalesce(i.itemattvalue1::text, 'NULL')) from huline hl "
                      "join items i on i.itemid = hl.itemid where hl.hulineid = " +
                      std::to_string(line));
    }
};

// Only available lines fold together: an allocated or held line of the same item keeps
// its own row and quantity.
TEST_F(StockTransfer, MergingFoldsOnlyAvailableLines)
{
    // HU 96762 now holds three more lines of item 96761: 9 allocated, 1 in status 1063 and 2
    // available, beside the 8 already allocated.
    testdb::exec("insert into huline (hulineid, huid, itemid, unitqty, statusid) values "
                 "(96767, 96762, 96761, 9, 1100), (96768, 96762, 96761, 1, 1063), (96769, 96762, 96761, 2, 1070)");
    TPgQuery q(&dm->dbMain(), nullptr);
    EXPECT_EQ(failureOf([&] {
                  TPgTransaction t(dm->dbMain());
                  TCStockTransfer(*gCore, q).Merge({96762});
                  t.Commit();
              }),
              QString());
    EXPECT_EQ(testdb::scalar("select string_agg(hulineid || ':' || unitqty || ':' || statusid, ',' order by hulineid) "
                             "from huline where huid = 96762"),
              "96764:8:1100,96765:7:1070,96767:9:1100,96768:1:1063,96769:2:1070");
}

// A ticked attribute with a blank value means "remove it", while attributes left unticked are
// carried over to the new item.
TEST_F(StockTransfer, RemovingAnAttributeKeepsTheOtherValues)
{
    TTransferTarget t;
    // The arrays count from 0, so index 1 is ItemAtt2. The value is two blanks, not an empty
    // string, and still ends as NULL in the item.
    t.AttTicked[1] = true;
    t.Att[1] = QStringLiteral("  ");
    int units = 0;
    EXPECT_EQ(Run(Rows({96761, 96763}), t, &units), QString());
    EXPECT_EQ(units, 7);
    EXPECT_EQ(ItemOf(96761), "96701|96701|TRX|NULL|1.5");
    EXPECT_EQ(ItemOf(96763), "96702|96701|TRX|NULL|NULL");
    // The line not selected keeps its item; line 96762 stays apart, having another item now.
    EXPECT_EQ(ItemOf(96762), "96701|96701|TRX|A2|1.5");
}

// Check only counts and writes nothing; the caller decides what to refuse. Its figures differ in
// kind: unavailable stock is counted in units, missing items in rows.
TEST_F(StockTransfer, ChecksCountUnavailableUnitsAndMissingItems)
{
    TPgQuery q(&dm->dbMain(), nullptr);
    TCStockTransfer transfer(*gCore, q);
    TTransferTarget t;
    t.Customer = true;
    t.CustomerID = 96703;
    TTransferCheck c = transfer.Check(Rows({96761, 96764, 96763}), t);
    EXPECT_EQ(c.NotAvailableUnits, 8);
    EXPECT_EQ(c.MissingItems, 3);
    EXPECT_EQ(c.TotalUnits, 15);
    // Item 96763 is what line 96763 becomes with customer 96702.
    t.CustomerID = 96702;
    c = transfer.Check(Rows({96763, 96761}), t);
    EXPECT_EQ(c.NotAvailableUnits, 0);
    EXPECT_EQ(c.MissingItems, 1);
    EXPECT_EQ(c.TotalUnits, 7);
    // Without a change every row already has its item.
    EXPECT_EQ(transfer.Check(Rows({96761}), TTransferTarget{}).MissingItems, 0);
}

// Every moved line leaves two journal entries, the units out of the old item and the same units
// into the new one, and one run shares a single group id across all its lines.
TEST_F(StockTransfer, EachChangedLineIsJournalledTwiceUnderOneGroup)
{
    TTransferTarget t;
    t.Customer = true;
    t.CustomerID = 96703;
    // Index 0 is ItemAttValue1. The blanks around the number must not matter: the value has to
    // match the existing item with 2.25 and be stored as 2.25 in the new one.
    t.AttValueTicked[0] = true;
    t.AttValue[0] = QStringLiteral(" 2.25 ");
    testdb::exec("insert into items (itemid, productid, customerid, itematt1, itematt2, itemattvalue1) values "
                 "(96764, 96702, 96703, 'TRX', 'A2', 2.25)");
    int units = 0;
    // Line 96763 already becomes item 96764 once; lines 96761 and 96762 share one new item.
    EXPECT_EQ(Run(Rows({96762, 96761, 96763}), t, &units), QString());
    EXPECT_EQ(units, 13);
    EXPECT_EQ(testdb::scalar("select itemid from huline where hulineid = 96763"), "96764");
    // Two lines needed this item, and the second one must reuse what was created for the first
    // within the same run.
    EXPECT_EQ(testdb::scalar("select count(distinct itemid) from items where productid = 96701 and customerid = 96703 and "
                     "itematt1 = 'TRX' and itemattvalue1 = 2.25"),
              "1");
    // Three lines with two entries each make 6, all in one group.
    EXPECT_EQ(testdb::scalar("select count(distinct groupid) || '|' || count(*) from stockadjustments "
                     "where hulineid between 96761 and 96763 and reasonid = 402"),
              "1|6");
    // Ordered by tranid, the outgoing entry comes before the incoming one. Both carry the place
    // and HU details of the stock, and the blank note3 of the HU arrives as NULL.
    EXPECT_EQ(testdb::scalar("select string_agg(concat_ws('|', unitqty, tranuid, buildingid, areaid, binid, "
                     "palletno, huno, note1, coalesce(note3, 'NULL'), huid), ';' order by tranid) "
                     "from stockadjustments where hulineid = 96763"),
              "-3|96701|96701|96701|96701|TRP1|TRHU1|TRN1|NULL|96761;3|96701|96701|96701|96701|TRP1|TRHU1|TRN1|"
              "NULL|96761");
    EXPECT_EQ(testdb::scalar("select string_agg(itemid::text, ',' order by tranid) from stockadjustments "
                     "where hulineid = 96763"),
              "96762,96764");
    // Both lines of item 96761 in HU 96761 went to one item and are one line now.
    EXPECT_EQ(testdb::scalar("select string_agg(hulineid || ':' || unitqty, ',' order by hulineid) from huline "
                     "where huid = 96761"),
              "96761:10,96763:3");
    // The HU outside the transfer keeps its two lines of one item.
    EXPECT_EQ(testdb::scalar("select count(*) from huline where huid = 96762 and itemid = 96763"), "2");
}

// Ticking a field is not yet a change: where the wanted value is the one the item already has, the
// row is passed over without a failure and without a journal entry.
TEST_F(StockTransfer, ARowAlreadyAtTheNewValuesIsSkipped)
{
    TTransferTarget t;
    t.AttTicked[0] = true;
    t.Att[0] = QStringLiteral("TRX");
    // Starts at -1 so that the 0 expected below can only come from a transfer that ran and
    // committed.
    int units = -1;
    EXPECT_EQ(Run(Rows({96761, 96763}), t, &units), QString());
    EXPECT_EQ(units, 0);
    EXPECT_EQ(testdb::scalar("select count(*) from stockadjustments where hulineid between 96761 and 96769"), "0");
}

// Rows are checked against the table when the transfer runs. One stale row refuses them all, so
// the user never ends up with half a selection moved.
TEST_F(StockTransfer, ALineChangedSinceShowStopsTheWholeRun)
{
    TTransferTarget t;
    t.Product = true;
    t.ProductID = 96702;
    struct TCase
    {
        const char *change;
    } cases[] = {{"update huline set statusid = 1100 where hulineid = 96762"},
                 {"update huline set itemid = 96762 where hulineid = 96762"},
                 {"delete from huline where hulineid = 96762"}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.change);
        Reset();
        const std::vector<TTransferRow> rows = Rows({96761, 96762});
        testdb::exec(c.change);
        // Counted after the change and before the run. No item with product 96702 and value 1.5
        // exists, so a transfer would have to create one; an equal count afterwards shows that no
        // such item stays behind.
        const int itemsBefore = stockfixture::scalarInt("select count(*) from items");
        EXPECT_EQ(Run(rows, t), TCStockTransfer::ChangedMessage);
        EXPECT_EQ(testdb::scalar("select itemid from huline where hulineid = 96761"), "96761");
        EXPECT_EQ(testdb::scalar("select count(*) from stockadjustments where hulineid between 96761 and 96769"), "0");
        EXPECT_EQ(stockfixture::scalarInt("select count(*) from items"), itemsBefore);
    }
}

// One filter is changed step by step, so each expectation also depends on the fields still set
// from the steps before; a field has to be put back to 0 to drop out.
TEST_F(StockTransfer, TheSelectionKeepsToTheFilterAndTheUsersClients)
{
    TPgQuery q(&dm->dbMain(), nullptr);
    // Joins the line ids in the order the query returns them, so the expectations cover the sort
    // order too. The query is closed at the end because the next call reuses it.
    auto ids = [&](const TTransferFilter &f) {
        const TTransferStatement s = TCStockTransfer(*gCore, q).Build(f);
        RunSQL(q, s.SQL, s.Params);
        std::string out;
        for (; !q.Eof(); q.Next())
            out += (out.empty() ? "" : ",") + std::to_string(q.FieldByName("HULINEID").AsInteger());
        q.Close();
        return out;
    };
    TTransferFilter f;
    // The percent sign works as a wildcard here, just as the asterisk does elsewhere in these
    // tests.
    f.HU = QStringLiteral("TRHU%");
    EXPECT_EQ(ids(f), "96761,96762,96763,96764,96765,96766");
    f.Order = TTransferFilter::byItem;
    f.CustomerID = 96702;
    EXPECT_EQ(ids(f), "96765,96766");
    f.CustomerID = 0;
    f.Order = TTransferFilter::byLocation;
    f.StatusID = 1100;
    EXPECT_EQ(ids(f), "96764");
    f.StatusID = 0;
    f.Pallet = QStringLiteral("TRP1");
    f.ItemAttValue[0] = QStringLiteral("1.5");
    EXPECT_EQ(ids(f), "96761,96762");
    // This text is not a number, and the outcome is an empty list rather than an error or a
    // condition silently dropped.
    f.Del = QStringLiteral("1x");
    EXPECT_EQ(ids(f), "");
    f = TTransferFilter{};
    f.HU = QStringLiteral("TRHU*");
    f.Style = QStringLiteral("IVS2");
    f.Note1 = QStringLiteral("TRN1");
    EXPECT_EQ(ids(f), "96763");
    // A user whose clients do not hold the customers sees nothing, whatever the filter says.
    TestSession other(10, {}, QStringLiteral("96703"), 96701);
    f.ClientID = 96701;
    EXPECT_EQ(ids(f), "");
}

// Selects exactly the grid rows of the lines given.
void SelectLines(TfrmStockTransfer &screen, std::set<int> lines)
{
    TPgQuery &rows = *screen.Results();
    // Every row is set either way, so rows selected by an earlier call are cleared. The selection
    // goes by record number, which is why the query has to be walked.
    for (rows.First(); !rows.Eof(); rows.Next())
        screen.grdResults()->SelectRecord(rows.RecNo(), lines.count(rows.FieldByName("HULINEID").AsInteger()) > 0);
    rows.First();
}

// The order of the checks is what the user sees: rows selected, a field ticked, removal confirmed,
// stock available, items present, and only then the final question.
TEST_F(StockTransfer, TheScreenChecksInOrderThenTransfersAndMerges)
{
    // Declared before the screen, so it is already in place for the messages the screen shows and
    // outlives the screen at the end.
    ScopedScriptedMessages messages;
    TestSession session(10, {}, QStringLiteral("96701,96702"), 96701);
    TfrmStockTransfer screen;
    ASSERT_TRUE(screen.Opened());
    screen.show();
    auto *transfer = child<QPushButton>(&screen, QStringLiteral("btnTransfer"));
    // The session was opened without any rights, so the product stays locked; the new attribute is
    // locked merely because its box is not ticked yet.
    EXPECT_FALSE(child<QCheckBox>(&screen, QStringLiteral("chkProduct"))->isEnabled());
    EXPECT_FALSE(child<QLineEdit>(&screen, QStringLiteral("edtNewItemAtt2"))->isEnabled());
    child<QLineEdit>(&screen, QStringLiteral("edtHU"))->setText(QStringLiteral("TRHU*"));
    messages->answer(mrYes);
    child<QPushButton>(&screen, QStringLiteral("btnShow"))->click();
    ASSERT_EQ(screen.Results()->RecordCount(), 6);

    const std::string nothing = "select count(*) from stockadjustments where hulineid between 96761 and 96769";
    transfer->click();
    EXPECT_EQ(messages->last(), QStringLiteral("Please select one or more rows of data to transfer"));
    SelectLines(screen, {96761, 96764});
    transfer->click();
    EXPECT_EQ(messages->last(), QStringLiteral("Please select at least one field to update on the left"));
    child<QCheckBox>(&screen, QStringLiteral("chkItemAtt2"))->click();
    EXPECT_TRUE(child<QLineEdit>(&screen, QStringLiteral("edtNewItemAtt2"))->isEnabled());
    messages->clear();
    messages->answer(mrNo);
    transfer->click();
    EXPECT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->last(), QStringLiteral("Do you want to remove the ItemAtt2?"));
    messages->answer(mrYes);
    transfer->click();
    EXPECT_EQ(messages->last(), QStringLiteral("Your selection contains 8 units(s) that cannot be transferred, because "
                                               "they are not in AVAILABLE status."));
    // Only available stock is left in the selection, so the run gets one check further, to the
    // item that does not exist and that this user may not create.
    SelectLines(screen, {96761});
    messages->answer(mrYes);
    transfer->click();
    EXPECT_EQ(messages->last(), QStringLiteral("Your selection contains 1 product(s) that cannot be transferred to new "
                                               "items, because the new item base data does not exist yet."));
    EXPECT_EQ(testdb::scalar(nothing), "0");
    EXPECT_TRUE(transfer->isEnabled());

    // The same screen goes on under a session that has the right to create items. The refusal
    // above no longer comes, so the right is looked up at the click and not kept from when the
    // screen opened.
    TestSession allowed(10, {QStringLiteral("StockTransferAutoCreateItem")}, QStringLiteral("96701,96702"), 96701);
    SelectLines(screen, {96761, 96762});
    messages->clear();
    // Yes confirms the removal of ItemAtt2 and No declines the final question, so nothing may have
    // been written.
    messages->answer(mrYes);
    messages->answer(mrNo);
    transfer->click();
    EXPECT_EQ(messages->last(), QStringLiteral("Continue and transfer 10 unit(s)?"));
    EXPECT_EQ(testdb::scalar(nothing), "0");
    messages->clear();
    // Both queued answers are used up, so the two questions get the default of the scripted
    // messages, and the run goes through on it. They take places 0 and 1, the two results places 2
    // and 3.
    transfer->click();
    ASSERT_EQ(messages->count(), 4);
    EXPECT_EQ(messages->shown()[2].text, QStringLiteral("Transfer completed successfully - 10 unit(s) transferred."));
    EXPECT_EQ(messages->shown()[3].text, QStringLiteral("Merge completed successfully"));
    EXPECT_EQ(ItemOf(96761), "96701|96701|TRX|NULL|1.5");
    EXPECT_EQ(testdb::scalar("select string_agg(hulineid || ':' || unitqty, ',' order by hulineid) from huline "
                     "where huid = 96761"),
              "96761:10,96763:3");
    // Reloaded, with nothing selected.
    EXPECT_EQ(screen.Results()->RecordCount(), 5);
    EXPECT_EQ(screen.grdResults()->SelectedCount(), 0);
}

TEST_F(StockTransfer, TheCountersSumTheSelectionAndKeepTheRow)
{
    ScopedScriptedMessages messages;
    TestSession session(10, {QStringLiteral("StockTransferProducts")}, QStringLiteral("96701,96702"), 96701);
    TfrmStockTransfer screen;
    screen.show();
    EXPECT_TRUE(child<QCheckBox>(&screen, QStringLiteral("chkProduct"))->isEnabled());
    child<QLineEdit>(&screen, QStringLiteral("edtHU"))->setText(QStringLiteral("TRHU*"));
    messages->answer(mrYes);
    child<QPushButton>(&screen, QStringLiteral("btnShow"))->click();
    // The cursor is put on a row in the middle so that a counter which walks the rows without
    // going back would be noticed.
    screen.Results()->SetRecNo(3);
    screen.lblTotalUnitsClick();
    screen.lblUniqueItemsClick();
    screen.lblUniqueProductsClick();
    screen.lblUniqueHUsClick();
    EXPECT_EQ(screen.Results()->RecNo(), 3);
    // The test selects no row, and the figures cover all six: 4 + 6 + 3 + 8 + 2 + 5 = 28 units on
    // 3 items, 2 products and 2 HUs.
    EXPECT_EQ(child<QLabel>(&screen, QStringLiteral("lblTotalUnits"))->text(), QStringLiteral("28"));
    EXPECT_EQ(child<QLabel>(&screen, QStringLiteral("lblUniqueItems"))->text(), QStringLiteral("3"));
    EXPECT_EQ(child<QLabel>(&screen, QStringLiteral("lblUniqueProducts"))->text(), QStringLiteral("2"));
    EXPECT_EQ(child<QLabel>(&screen, QStringLiteral("lblUniqueHUs"))->text(), QStringLiteral("2"));
}

TEST_F(StockTransfer, TheProductButtonOpensTheRegisteredPickerAndTakesItsChoice)
{
    // The picker is the product master's, reached by its class name as the menu does.
    RegisterSetupScreens(gScreenRegistry());
    ASSERT_TRUE(gScreenRegistry().isRegistered(QStringLiteral("TfrmSelectProduct")));
    ScopedScriptedMessages messages;
    messages->setStrict(true);
    TestSession session(10, {QStringLiteral("StockTransferProducts")}, QStringLiteral("96701,96702"), 96701);
    TfrmStockTransfer screen;
    screen.show();
    child<QCheckBox>(&screen, QStringLiteral("chkProduct"))->setChecked(true);
    auto *button = child<QPushButton>(&screen, QStringLiteral("btnSelectProduct"));
    ASSERT_TRUE(button->isEnabled());

    // Cancel keeps the target as it was.
    auto done = answerModal([](QDialog *picker) { picker->reject(); });
    // The answer has to be armed before the click, because the click opens a modal dialog and does
    // not return until that dialog is closed.
    button->click();
    waitForAnswer(done);
    EXPECT_EQ(screen.Target().ProductID, 0);
    EXPECT_TRUE(child<QLineEdit>(&screen, QStringLiteral("edtProduct"))->text().isEmpty());

    // The SKU search moves to the product; Select hands it back.
    QString title;
    // The title is taken while the picker is open and compared only after the click has returned;
    // the captured variable lives in the test, so it outlasts the dialog.
    done = answerModal([&title](QDialog *picker) {
        title = picker->windowTitle();
        child<QLineEdit>(picker, QStringLiteral("edtSKU"))->setText(QStringLiteral("IVSKU2"));
        child<QPushButton>(picker, QStringLiteral("btnSelect"))->click();
    });
    button->click();
    waitForAnswer(done);
    // If a message did appear, its text is printed with the failure.
    EXPECT_EQ(messages->count(), 0) << messages->last().toStdString();
    EXPECT_EQ(title, QStringLiteral("Select a product"));
    const TTransferTarget target = screen.Target();
    EXPECT_TRUE(target.Product);
    EXPECT_EQ(target.ProductID, 96702);
    EXPECT_EQ(child<QLineEdit>(&screen, QStringLiteral("edtProduct"))->text(), QStringLiteral("IVS2/IVSKU2"));
}

// The new attribute values are written to the item's attribute columns: each edit stops
// at its column's width, so the server never refuses a typed value as too long.
TEST_F(StockTransfer, TheNewAttributesStopAtTheirColumnsWidths)
{
    ScopedScriptedMessages messages;
    TestSession session(10, {QStringLiteral("StockTransferProducts")}, QStringLiteral("96701,96702"), 96701);
    TfrmStockTransfer screen;
    for (int n = 1; n <= 5; ++n) {
        // The width is read from the schema, so widening a column without the edit makes this
        // fail. The current schema is named because another one may hold a table of the same name.
        const int width = std::stoi(testdb::scalar("select character_maximum_length from information_schema.columns "
                                                   "where table_schema = current_schema() and table_name = 'items' and "
                                                   "column_name = 'itematt" + std::to_string(n) + "'"));
        auto *edit = child<QLineEdit>(&screen, QStringLiteral("edtNewItemAtt%1").arg(n));
        EXPECT_EQ(edit->maxLength(), width) << n;
        // The edit is locked until its attribute is ticked, so it is opened directly. The text is
        // five characters too long: with a width of 10, for example, 15 go in and 10 must remain.
        edit->setEnabled(true);
        edit->insert(QString(width + 5, u'Q'));
        EXPECT_EQ(edit->text(), QString(width, u'Q')) << n;
    }
}

// The transfer instructions' new attributes too.
TEST_F(StockTransfer, TheInstructionsNewAttributesStopAtTheirColumnsWidths)
{
    ScopedScriptedMessages messages;
    TestSession session(10, {QStringLiteral("StockTransferAutoCreateItem")}, QStringLiteral("96701,96702"), 96701);
    TfrmProcessStockTransferInstructions screen;
    ASSERT_TRUE(screen.Opened());
    // Here the first two attributes are tried, against the same columns of items as on the
    // transfer screen.
    for (int n = 1; n <= 2; ++n) {
        const int width = std::stoi(testdb::scalar("select character_maximum_length from information_schema.columns "
                                                   "where table_schema = current_schema() and table_name = 'items' and "
                                                   "column_name = 'itematt" + std::to_string(n) + "'"));
        auto *edit = child<QLineEdit>(&screen, QStringLiteral("edtNewItemAtt%1").arg(n));
        EXPECT_EQ(edit->maxLength(), width) << n;
        edit->setEnabled(true);
        edit->insert(QString(width + 5, u'Q'));
        EXPECT_EQ(edit->text(), QString(width, u'Q')) << n;
    }
}

} // namespace
