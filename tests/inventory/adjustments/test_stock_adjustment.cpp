/*
 * Tests quantity adjustments on two levels, TCStockAdjustment called directly in a transaction and
 * the dialog used by an operator, and then the enquiry screen that lists the journal. An
 * adjustment changes the line's quantity, shifts units between the order line's quantity columns
 * when the line belongs to an order, and leaves a row in stockadjustments holding the difference.
 * SetUp builds lines in several statuses, and the expected figures follow from its quantities, so
 * a changed seed changes the sums in the tests. Refusals are checked by their text and by the rows
 * staying as they were. Dialogs read the current session's rights, so a TestSession has to be in
 * place before its dialog opens.
 */
#include <gtest/gtest.h>

#include "core/widgets/uJHComboBox.h"
#include "enquiryfixture.h"
#include "inventory/adjustments/uStockAdjustment.h"
#include "inventory/adjustments/ufrmStockAdjustment.h"
#include "inventory/enquiry/ufrmStockAdjustments.h"
#include "inventory/enquiry/ufrmInventoryEnquiries.h"
#include "core/business/uDictionary.h"
#include "platform/grid/dbgrid.h"
#include "platform/db/pgquery.h"
#include "platform/db/pgtransaction.h"
#include "scriptedmessages.h"
#include "testhelpers.h"
#include "testvalues.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

namespace {

// Idle HU 96741 holds an available line of 10 (96741), an allocated line of 6 (96742)
// and a packed line of 5 (96743) of order line 96741 (QTYNW 4, QTYAL 6, QTYPD 3), and a
// pick-ready line (96744) of the same order line; HU 96742 holds only line 96745 and
// has a route; HU 96743 is in transit.
class StockAdjustment : public EnquiryFixture
{
protected:
    // As with the base rows of bins, items and users, the order has to exist before the lines that
    // point to it, so the headers are inserted ahead of their lines.
    void SetUp() override
    {
        EnquiryFixture::SetUp();
        // QTYPD is 3 while the packed line holds 5, and QTYNW is 4. Those two figures set the
        // limits tested below: emptying the packed line asks for more than QTYPD has, and the
        // allocated line can grow by 4 at most.
        testdb::exec(
            "insert into reasons (reasonid, reasondesc, visible) values (96031, 'IV counted', 1) "
            "on conflict do nothing;"
            "delete from stockadjustments where hulineid between 96741 and 96749;"
            "delete from huline where hulineid between 96741 and 96749;"
            "delete from huroute where huid in (96741, 96742, 96743);"
            "delete from huarchive where huid in (96741, 96742, 96743);"
            "delete from huheader where huid in (96741, 96742, 96743);"
            "delete from orderline where orderlineid = 96741; delete from orderheader where orderid = 96741;"
            "insert into orderheader (orderid, orderno, statusid) values (96741, 'IVO1', 1410);"
            "insert into orderline (orderlineid, orderid, qtyordered, qtynw, qtyal, qtypd) "
            "values (96741, 96741, 20, 4, 6, 3);"
            "insert into huheader (huid, huno, hutypeid, binid, statusid, palletno, deliveryid) values "
            "(96741, 'IVHU41', 1, 96701, 1053, 'IVP1', null), (96742, 'IVHU42', 1, 96702, 1053, null, null), "
            "(96743, 'IVHU43', 1, 96701, 1055, null, null);"
            "insert into huline (hulineid, huid, itemid, unitqty, statusid, orderlineid) values "
            "(96741, 96741, 96701, 10, 1070, null), (96742, 96741, 96701, 6, 1100, 96741), "
            "(96743, 96741, 96701, 5, 1300, 96741), (96744, 96741, 96701, 2, 1105, 96741), "
            "(96745, 96742, 96702, 7, 1070, null), (96746, 96743, 96701, 1, 1070, null);"
            "insert into huroute (routeid, routetypeid, huid, buildingid, areaid, binid, createuid) "
            "values (96741, 210, 96742, 96701, 96701, 96701, 96701)");
    }

    void TearDown() override
    {
        EnquiryFixture::TearDown();
        RemoveHUs("96741, 96742, 96743");
        testdb::exec("delete from stockadjustments where tranid between 96751 and 96759;"
                     "delete from orderline where orderlineid = 96741; delete from orderheader where orderid = 96741");
    }

    // Applies in a transaction of its own, as a dialog opened on the line as it stands
    // now with the quantity shown; the refusal's text, empty on success.
    std::string Apply(int line, int opening, int newQty, std::array<QString, 3> notes = {})
    {
        // The status is read just before the call, so it matches the line and a test can vary the
        // opening quantity on its own. A line that does not exist gives an empty text, passed on
        // as 0: std::stoi would throw on it, and its message would be returned in place of the
        // refusal.
        const std::string status = testdb::scalar("select statusid from huline where hulineid = " + std::to_string(line));
        TPgQuery query(&dm->dbMain(), nullptr);
        try {
            TPgTransaction transaction(dm->dbMain());
            TCStockAdjustment(*gCore, query)
                .Apply(line, opening, status.empty() ? 0 : std::stoi(status), newQty, 96031, notes);
            // Reached only when Apply did not throw. A refusal leaves the block before the commit,
            // which is why the tests can expect unchanged quantities and no journal row after it.
            transaction.Commit();
        } catch (const std::exception &e) {
            return e.what();
        }
        return {};
    }

    // Gives the three columns as new|allocated|packed, for example "4|6|3" after SetUp. A zero is
    // shown, but concat_ws would leave out a null and so shorten the text.
    static std::string OrderLine()
    {
        return testdb::scalar("select concat_ws('|', qtynw, qtyal, qtypd) from orderline where orderlineid = 96741");
    }
};

TEST_F(StockAdjustment, OnlyTheNotesWritesAJournalRowOfNothing)
{
    // Opening and new quantity are both 6, so the difference is 0 and neither the line nor the
    // order changes. The row is still written for the sake of its notes.
    EXPECT_EQ(Apply(96742, 6, 6, {QStringLiteral(" counted "), QString(), QStringLiteral("  ")}), "");
    EXPECT_EQ(testdb::scalar("select unitqty from huline where hulineid = 96742"), "6");
    EXPECT_EQ(OrderLine(), "4|6|3");
    // The journal copies the place, pallet, HU and order as they stand, so the row can be read
    // without the line. The first note is trimmed, and both the empty and the blank one become
    // NULL.
    EXPECT_EQ(testdb::scalar("select concat_ws('|', unitqty, reasonid, tranuid, itemid, buildingid, areaid, binid, palletno, "
                     "huno, adjnote1, coalesce(adjnote2, 'NULL'), coalesce(adjnote3, 'NULL'), huid, orderid, "
                     "orderlineid, coalesce(deliveryid::text, 'NULL')) from stockadjustments where hulineid = 96742"),
              "0|96031|96701|96701|96701|96701|96701|IVP1|IVHU41|counted|NULL|NULL|96741|96741|96741|NULL");
}

TEST_F(StockAdjustment, OrderBucketsMoveWithTheAdjustmentOrRefuse)
{
    // Going from 5 to 0 would take 5 units out of QTYPD, which has 3.
    EXPECT_EQ(Apply(96743, 5, 0),
              "SYSERR54: Order quantity field QtyPD does not have enough units left to shrink");
    // Going from 6 to 11 needs 5 units from QTYNW, which has 4.
    EXPECT_EQ(Apply(96742, 6, 11), "Cannot gain WIP stock - there are not enough units in NEW status on this order");
    EXPECT_EQ(OrderLine(), "4|6|3");
    EXPECT_EQ(testdb::scalar("select count(*) from stockadjustments where hulineid in (96742, 96743)"), "0");
    // A gain of 4 uses up exactly what QTYNW has: 4 - 4 = 0 and 6 + 4 = 10. Reaching zero is
    // allowed.
    EXPECT_EQ(Apply(96742, 6, 10), "");
    EXPECT_EQ(OrderLine(), "0|10|3");
    EXPECT_EQ(testdb::scalar("select unitqty from huline where hulineid = 96742"), "10");
    // A loss goes back to QTYNW: 5 to 3 gives 0 + 2 = 2 there and 3 - 2 = 1 in QTYPD.
    EXPECT_EQ(Apply(96743, 5, 3), "");
    EXPECT_EQ(OrderLine(), "2|10|1");
    // Status 1105 is linked to an order but closed to manual adjustment, so it is refused by name
    // instead of leaving the order's figures out of step with the stock.
    EXPECT_EQ(Apply(96744, 2, 1),
              "Stock status is not catered for in Stock Adjustment but linked to an order.\nStatus: 1105\n"
              "Please contact your systems administrator.");
    // What was read at opening is checked again.
    EXPECT_EQ(Apply(96741, 9, 8), "HU quantity changed by another user or process");
    // rfind with start position 0 matches at the beginning or not at all, so this is a test for
    // the prefix.
    EXPECT_EQ(Apply(96746, 1, 2).rfind("This HU is not in IDLE status any more", 0), 0u);
    EXPECT_EQ(Apply(96799, 1, 2), "HU contents changed by another user or process.");
}

TEST_F(StockAdjustment, TheLastLineAtZeroArchivesItsHUAndItsRoute)
{
    // HU 96742 has this one line, so taking 7 down to 0 empties the HU as well. The line, the
    // header and the route go, and the archive row carries the reason of the adjustment.
    EXPECT_EQ(Apply(96745, 7, 0), "");
    EXPECT_EQ(testdb::scalar("select count(*) from huline where hulineid = 96745"), "0");
    EXPECT_EQ(testdb::scalar("select count(*) from huheader where huid = 96742"), "0");
    EXPECT_EQ(testdb::scalar("select archivereasonid from huarchive where huid = 96742"), "96031");
    EXPECT_EQ(testdb::scalar("select count(*) from huroute where huid = 96742"), "0");
    // The journal row outlives the line it names and holds the difference, 0 - 7 = -7.
    EXPECT_EQ(testdb::scalar("select unitqty from stockadjustments where hulineid = 96745"), "-7");
}

TEST_F(StockAdjustment, OpeningChecksDecideWhatTheDialogAllows)
{
    ScopedScriptedMessages messages;
    {
        // The right for work in progress lets this user open an allocated or later line. The
        // braces end the session before the next one with other rights begins.
        TestSession session(10, {QStringLiteral("ManualStockAdjustmentWIP")}, QStringLiteral("96701,96702"), 96701);
        TfrmStockAdjustment dialog;
        dialog.HULineID = 96744;
        dialog.FormShow();
        EXPECT_EQ(messages->count(), 0);
        EXPECT_TRUE(dialog.cmbReasons()->isEnabled());
        // OK waits for a changed quantity. A missing reason does not keep it disabled but is
        // reported on the click.
        EXPECT_FALSE(dialog.btnOK()->isEnabled());
        dialog.edtNewQuantity()->setValue(1);
        EXPECT_TRUE(dialog.btnOK()->isEnabled());
        dialog.btnOK()->click();
        EXPECT_EQ(messages->last(), QStringLiteral("Please select a reason"));
        dialog.cmbReasons()->setCurrentIndex(dialog.cmbReasons()->findText(QStringLiteral("IV counted")));
        dialog.btnOK()->click();
        // The right opens the dialog, yet the status itself is still refused when the adjustment
        // is applied, and the dialog stays unaccepted.
        EXPECT_TRUE(messages->last().startsWith(QLatin1String("Stock status is not catered for")));
        EXPECT_TRUE(messages->last().contains(QLatin1String("Status: 1105")));
        EXPECT_NE(dialog.result(), QDialog::Accepted);
    }
    {
        // The same kind of line without the right is refused on opening, and its inputs are
        // disabled.
        TestSession session(10, {}, QStringLiteral("96701,96702"), 96701);
        TfrmStockAdjustment dialog;
        dialog.HULineID = 96742;
        dialog.FormShow();
        EXPECT_EQ(messages->last(), QStringLiteral("This stock is not in AVAILABLE status - and therefore cannot be adjusted"));
        EXPECT_FALSE(dialog.edtNewQuantity()->isEnabled());
        EXPECT_FALSE(dialog.cmbReasons()->isEnabled());
    }
    // Outside both blocks, so neither of their sessions applies. The HU in transit is refused
    // before the reasons are loaded, hence the empty list.
    TfrmStockAdjustment moving;
    moving.HULineID = 96746;
    moving.FormShow();
    EXPECT_TRUE(messages->last().startsWith(QLatin1String("This HU is not in IDLE status, please complete")));
    EXPECT_EQ(moving.cmbReasons()->count(), 0);

    TfrmStockAdjustment available;
    available.HULineID = 96741;
    available.FormShow();
    // The refusal of the previous dialog is dropped, so that the count of 0 below speaks for this
    // one.
    messages->clear();
    available.edtNewQuantity()->setValue(12);
    available.cmbReasons()->setCurrentIndex(available.cmbReasons()->findText(QStringLiteral("IV counted")));
    available.AdjNote(1)->setText(QStringLiteral("recount"));
    available.btnOK()->click();
    EXPECT_EQ(messages->count(), 0);
    EXPECT_EQ(available.result(), QDialog::Accepted);
    EXPECT_EQ(testdb::scalar("select unitqty from huline where hulineid = 96741"), "12");
    // 12 - 10 = 2, joined with the note into one text.
    EXPECT_EQ(testdb::scalar("select unitqty || adjnote1 from stockadjustments where hulineid = 96741"), "2recount");
}

// The line is allocated on a second connection while the dialog is open: OK is refused,
// also for a user without the right for work in progress, and nothing is written.
TEST_F(StockAdjustment, ALineAllocatedSinceTheDialogOpenedIsRefused)
{
    ScopedScriptedMessages messages;
    TestSession session(10, {}, QStringLiteral("96701,96702"), 96701);
    // Set before the dialog opens, so 7 is the quantity it reads and the quantity check passes
    // later on.
    testdb::exec("update huline set unitqty = 7 where hulineid = 96741");
    TfrmStockAdjustment dialog;
    dialog.HULineID = 96741;
    dialog.FormShow();
    EXPECT_EQ(messages->count(), 0);
    // Only the status and the order link of the line change. QTYAL 13 is the seeded 6 plus the 7
    // of this line, so an adjustment to 5 that slipped through would show as 11.
    testdb::exec("update huline set statusid = 1100, orderlineid = 96741 where hulineid = 96741;"
                 "update orderline set qtynw = 0, qtyal = 13 where orderlineid = 96741");
    dialog.edtNewQuantity()->setValue(5);
    dialog.cmbReasons()->setCurrentIndex(dialog.cmbReasons()->findText(QStringLiteral("IV counted")));
    dialog.btnOK()->click();
    EXPECT_EQ(messages->last(), QStringLiteral("HU contents changed by another user or process."));
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    // The quantity and the other user's status both stay as the second connection left them.
    EXPECT_EQ(testdb::scalar("select unitqty || '/' || statusid from huline where hulineid = 96741"), "7/1100");
    EXPECT_EQ(OrderLine(), "0|13|3");
    EXPECT_EQ(testdb::scalar("select count(*) from stockadjustments where hulineid = 96741"), "0");
}

TEST_F(StockAdjustment, EnquiryListsTheJournalOfTheUsersClientsByDate)
{
    const std::string today = QDate::currentDate().toString(Qt::ISODate).toStdString();
    // The rows sit on the edges of the date range: the last second of today and midnight of the
    // first day belong to it, noon of the day before does not. The fourth row is dated today, so
    // its item's client is the reason it is left out.
    testdb::exec("delete from stockadjustments where tranid between 96751 and 96759;"
                 "insert into stockadjustments (tranid, trandate, tranuid, reasonid, itemid, unitqty, hulineid, huno) "
                 "values (96751, '" + today + " 23:59:59', 96701, 96031, 96701, 5, 96741, 'IVHU41'), "
                 "(96752, '2008-05-31 12:00', 96701, 96031, 96701, 100, 96741, 'IVHU41'), "
                 "(96753, '2008-06-01 00:00', 96701, 96031, 96702, -2, 96741, 'IVHU41'), "
                 "(96754, '" + today + " 08:00', 96701, 96031, 96704, 900, 96741, 'IVHU41')");
    ScopedScriptedMessages messages;
    TfrmStockAdjustments screen;
    ASSERT_TRUE(screen.Opened());
    auto *range = child<TJHComboBox>(&screen, QStringLiteral("cmbDateRange"));
    EXPECT_EQ(range->currentText(), QStringLiteral("Today only"));
    // The first entry of the list starts the range on 1 June 2008. Change is called so that the
    // date fields follow the choice.
    range->setCurrentIndex(0);
    range->Change();
    EXPECT_EQ(child<QDateEdit>(&screen, QStringLiteral("dtpStartDate"))->date(), QDate(2008, 6, 1));
    child<QLineEdit>(&screen, QStringLiteral("edtHU"))->setText(QStringLiteral("IVHU41"));

    child<QLineEdit>(&screen, QStringLiteral("edtDel"))->setText(QStringLiteral("x"));
    // The answer is queued before the click, because the question is asked while the click is
    // being handled.
    messages->answer(mrYes);
    screen.btnSearch()->click();
    EXPECT_EQ(messages->last(), QStringLiteral("Invalid delivery ID - must be numeric"));
    // The filter is checked before anything is queried, so a wrong ID leaves the results closed.
    EXPECT_FALSE(screen.Results()->Active());

    child<QLineEdit>(&screen, QStringLiteral("edtDel"))->clear();
    messages->answer(mrYes);
    screen.btnSearch()->click();
    TPgQuery &rows = *screen.Results();
    ASSERT_TRUE(rows.Active());
    QStringList ids;
    for (rows.First(); !rows.Eof(); rows.Next())
        ids.append(rows.FieldByName("TRANID").AsString());
    // By date; the day before the first of June 2008 and another client's item are out.
    EXPECT_EQ(ids, (QStringList{"96753", "96751"}));
    // The total covers the listed rows alone: 5 + (-2) = 3.
    screen.lblTotalUnitsClick();
    EXPECT_EQ(screen.lblTotalUnits()->text(), QStringLiteral("3"));
}

// The three screens show the site's words for the attributes and the adjustment notes.
TEST_F(StockAdjustment, TheScreensShowTheDictionarysCaptions)
{
    // Existing entries are deleted first, so the site's own words cannot stand in for the ones
    // expected here.
    testdb::exec("delete from systemkeys where key_name in ('ITEMATT1', 'ITEMATT2', 'ADJNOTE1');"
                 "insert into systemkeys (key_name, key_type, key_value) values ('ITEMATT1', 'Dictionary', 'Grade'), "
                 "('ITEMATT2', 'Dictionary', 'SO'), ('ADJNOTE1', 'Dictionary', 'Reference')");
    // The dictionary works from a loaded list and does not see the rows written by SQL until it is
    // reloaded. This has to happen before the screens are built.
    gDictionary->LoadDictionaryList();
    // Collects the text of each label at any depth below the screen, in whatever group or tab it
    // sits.
    const auto labels = [](const QWidget &screen) {
        QStringList texts;
        for (const QLabel *label : screen.findChildren<QLabel *>())
            texts << label->text();
        return texts;
    };
    ScopedScriptedMessages messages;
    TestSession session(10, {QStringLiteral("ManualStockAdjustment")}, QStringLiteral("96701,96702"), 96701);
    TfrmStockAdjustment dialog;
    TfrmStockAdjustments adjustments;
    TfrmInventoryEnquiries inventory;
    struct Case
    {
        const char *what;
        QStringList texts;
        QStringList words;
    };
    // AdjNote2 gets no entry above, so the dialog is expected to show its plain name. The two
    // filters have no adjustment notes and are checked for the attributes alone.
    const Case cases[] = {{"adjustment", labels(dialog), {"Grade", "SO", "Reference", "AdjNote2"}},
                          {"adjustments filter", labels(adjustments), {"Grade", "SO"}},
                          {"inventory filter", labels(inventory), {"Grade", "SO"}}};
    EXPECT_EQ(child<QToolButton>(&inventory, QStringLiteral("btnGroupItemAtt1"))->text(), QStringLiteral("Grade"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString &word : c.words)
            EXPECT_TRUE(c.texts.contains(word)) << word.toStdString();
        // contains compares whole label texts, so a raw name is found here just when a label
        // consists of it.
        for (const char *raw : {"ItemAtt1", "ItemAtt2", "AdjNote1"})
            EXPECT_FALSE(c.texts.contains(QLatin1String(raw))) << raw;
    }
    testdb::exec("delete from systemkeys where key_name = 'ADJNOTE1'");
    // Reloading drops the deleted word from the global dictionary, which outlives this test.
    gDictionary->LoadDictionaryList();
}

} // namespace
