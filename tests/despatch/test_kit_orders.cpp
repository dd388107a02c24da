/*
 * Tests the completion of kit orders, both in TCKitOrders and on its screen, against rows in
 * PostgreSQL. A completed kit closes its own order, takes its components out of stock and adds one
 * packed unit for the promo line to a DU. Complete runs one kit in a transaction of its own and
 * turns a refusal into text; PromoLine and Written then read back the state, which tells a success
 * from a refusal that left nothing behind. Other tests put two kits into a single transaction, set
 * two workstations on the same kit, or drive the screen and its timers by hand.
 */
#include <gtest/gtest.h>

#include "core/db/uDatabasePG.h"
#include "core/widgets/uJHComboBox.h"
#include "despatch/uKitOrders.h"
#include "despatch/ufrmProcessKitOrders.h"
#include "platform/grid/dbgrid.h"
#include "scriptedmessages.h"
#include "despatchfixture.h"
#include "platform/db/pgquery.h"
#include "workstations.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <string>

namespace {

// Promo order 97601 line 97601 (10 ordered, none packed) with kit orders 97602 and 97603
// (2 of 2 packed each, components on HUs 97601 and 97602 in area DBA1); promo order
// 97604's stock sits in DU DBDU9; DU DBDU8 holds a line of the promo line still picking.
class KitOrders : public DespatchFixture
{
protected:
    void SetUp() override
    {
        DespatchFixture::SetUp();
        Clean();
        // Setting packqty relies on the product being there already, as an update that finds no
        // row changes nothing and gives no error. The value 90 shows up in the list and as 01:30
        // on the assembly clock.
        testdb::exec(
            "update productmaster set packqty = 90 where productid = 97501;"
            "insert into orderheader (orderid, orderno, statusid, clientid) values (97601, 'DBPROMO', 1410, 97501), "
            "(97604, 'DBPROMO2', 1410, 97501);"
            "insert into orderline (orderlineid, orderid, customerid, productid, qtyordered, qtynw) values "
            "(97601, 97601, 97501, 97501, 10, 10), (97604, 97604, 97501, 97501, 5, 5);"
            "insert into orderheader (orderid, orderno, statusid, clientid, kitorderlineid, sequenceno) values "
            "(97602, 'DBKIT1', 1410, 97501, 97601, 1), (97603, 'DBKIT2', 1410, 97501, 97601, 2);"
            "insert into orderline (orderlineid, orderid, customerid, productid, qtyordered, qtypd) values "
            "(97602, 97602, 97501, 97501, 2, 2), (97603, 97603, 97501, 97501, 2, 2);"
            "insert into huheader (huid, huno, hutypeid, binid, statusid) values (97601, 'DBCOMP1', 4, 97501, 1053), "
            "(97602, 'DBCOMP2', 4, 97501, 1053), (97608, 'DBDU8', 4, 97502, 1053), (97609, 'DBDU9', 4, 97502, 1053);"
            "insert into huline (hulineid, huid, itemid, unitqty, statusid, orderlineid) values "
            "(97601, 97601, 97501, 2, 1300, 97602), (97602, 97602, 97501, 2, 1300, 97603), "
            "(97608, 97608, 97501, 1, 1110, 97601), (97609, 97609, 97501, 1, 1300, 97604)");
    }

    void TearDown() override
    {
        Clean();
        DespatchFixture::TearDown();
    }

    static void Clean()
    {
        // Completion moves a used-up component HU from huheader to huarchive, so its id can be in
        // either table. HUs are found by number because a DU made during a test gets an id not
        // known in advance.
        const std::string hus = "(select huid from huheader where huno like 'DB%' union select huid from huarchive "
                                "where huno like 'DB%')";
        // The subquery reads the two header tables, so the lines have to go before the headers:
        // the other way round it would find no ids, and the lines of a new DU would be missed.
        testdb::exec("delete from stockadjustments where orderid between 97601 and 97609;"
                     "delete from huline where huid in " + hus + " or hulineid between 97601 and 97609;"
                     "delete from huarchive where huno like 'DB%';"
                     "delete from huheader where huno like 'DB%';"
                     "delete from orderline where orderlineid between 97601 and 97609;"
                     "delete from orderheader where orderid between 97601 and 97609");
    }

    // Completes in a transaction of its own; the refusal's text, empty on success.
    std::string Complete(TKitCompletion kit)
    {
        // Both queries use one connection, so work done through query2 belongs to the transaction
        // opened on query.
        TPgQuery query(&dm->dbMain(), nullptr), query2(&dm->dbMain(), nullptr);
        try {
            // An exception from CompleteKit skips Commit and ends the transaction object's scope
            // before the catch hands back the text, so a refused kit leaves no changes.
            TQueryTransaction transaction = StartQueryTransaction(query, false);
            TCKitOrders(*gCore, query, query2).CompleteKit(kit);
            transaction.Commit();
        } catch (const std::exception &e) {
            return e.what();
        }
        return {};
    }

    static TKitCompletion Kit(int kitOrder, const char *du, const char *bin = "")
    {
        TKitCompletion kit;
        kit.KitOrderID = kitOrder;
        kit.PromoOrderLineID = 97601;
        kit.DUNo = QString::fromLatin1(du);
        kit.BinNo = QString::fromLatin1(bin);
        return kit;
    }

    // New and packed quantity of the promo line. Each kit moves one unit across: 9/1 after the
    // first, 8/2 after the second.
    static std::string PromoLine()
    {
        return testdb::scalar("select qtynw || '/' || qtypd from orderline where orderlineid = 97601");
    }

    // Three counts in one string: stock adjustments, closed kits and the new DU. After a refusal
    // 0/0/0 shows that none of these was kept.
    static std::string Written()
    {
        return testdb::scalar("select (select count(*) from stockadjustments where orderid between 97601 and 97609) || '/' "
                              "|| (select count(*) from orderheader where orderid in (97602, 97603) and statusid = 1450)"
                              " || '/' || (select count(*) from huheader where huno = 'DBNEWDU')");
    }
};

TEST_F(KitOrders, TheListShowsOpenKitOrdersWithTheirStock)
{
    // concat_ws leaves out nulls, so a column that came back null would shorten the string and
    // fail the comparison. In the first row one HU holds the components, and 2 are ordered,
    // packed, in the area and in the building.
    const std::string rows = testdb::scalar(
        "select string_agg(concat_ws('|', promoorderno, orderid, kitorderlineid, hucount, qtyordered, qtypd, "
        "qtyinarea, qtyinbuilding, skuno, packqty, sequenceno), ',' order by orderid) from sp_kitorderview004(97501)");
    EXPECT_EQ(rows, "DBPROMO|97602|97601|1|2|2|2|2|DBSKU1|90|1,DBPROMO|97603|97601|1|2|2|2|2|DBSKU1|90|2");
    // From the other area of the building the stock is in the building, not in the area.
    EXPECT_EQ(testdb::scalar("select string_agg(qtyinarea || '/' || qtyinbuilding, ',') from sp_kitorderview004(97502) "
                             "where orderid = 97602"),
              "0/2");
}

TEST_F(KitOrders, CompletingIntoANewDUClosesTheKitAndPacksOnePromoUnit)
{
    EXPECT_EQ(Complete(Kit(97602, "DBNEWDU")),
              "This DU does not exist yet. Please specify a bin number for the new DU.");
    EXPECT_EQ(Complete(Kit(97602, "DBNEWDU", "NOSUCHBIN")), "Bin NOSUCHBIN does not exist.");
    // Neither the missing bin nor the unknown one may leave a DU behind, which the last of the
    // three counts shows.
    EXPECT_EQ(Written(), "0/0/0");
    EXPECT_EQ(Complete(Kit(97602, "DBNEWDU", "DBBIN2")), "");
    EXPECT_EQ(testdb::scalar("select statusid || '/' || hutypeid || '/' || binid from huheader where huno = 'DBNEWDU'"),
              "1053/4/97502");
    // Two components go in and one finished unit comes out, booked on the promo line and not on
    // the kit's own line.
    EXPECT_EQ(testdb::scalar("select string_agg(unitqty || '/' || statusid || '/' || orderlineid, ',') from huline "
                             "where huid = (select huid from huheader where huno = 'DBNEWDU')"),
              "1/1300/97601");
    EXPECT_EQ(testdb::scalar("select statusid || '/' || closereason || '/' || closeuid from orderheader "
                             "where orderid = 97602"),
              "1450/Kit complete/97501");
    // The kit's line moves its 2 units from qtypd to qtycm.
    EXPECT_EQ(testdb::scalar("select qtycm || '/' || qtypd from orderline where orderlineid = 97602"), "2/0");
    EXPECT_EQ(PromoLine(), "9/1");
    // With its stock used up, the component HU leaves huheader and turns up in huarchive under the
    // same id.
    EXPECT_EQ(testdb::scalar("select count(*) from huheader where huid = 97601"), "0");
    EXPECT_EQ(testdb::scalar("select archivereasonid from huarchive where huid = 97601"), "122");
    // One entry for the two components taken out and one for the unit made.
    EXPECT_EQ(testdb::scalar("select string_agg(unitqty::text, ',' order by unitqty) from stockadjustments "
                             "where orderid = 97602 and reasonid = 122"),
              "-2,1");

    // A second kit into the same DU adds a line in single mode.
    EXPECT_EQ(Complete(Kit(97603, "DBNEWDU")), "");
    // No bin was needed this time, as the DU now exists. There are two lines of one unit each,
    // where a close with AddToKitLine would raise the first line to 2.
    EXPECT_EQ(testdb::scalar("select count(*) from huline where huid = (select huid from huheader where huno = 'DBNEWDU')"),
              "2");
    EXPECT_EQ(PromoLine(), "8/2");
    // And the kit done cannot be done again.
    EXPECT_EQ(Complete(Kit(97603, "DBNEWDU")), "Kit order DBKIT2 has already been completed.");
    EXPECT_EQ(PromoLine(), "8/2");
}

TEST_F(KitOrders, RefusalsWriteNothing)
{
    struct Case
    {
        const char *du;
        const char *setup;
        const char *text;
    };
    const Case cases[] = {
        {"DBDU9", "", "DU DBDU9 cannot contain stock for multiple promo orders."},
        {"DBDU8", "", "DU DBDU8 contains stock other than packed status."},
        {"DBCOMP2", "update huheader set statusid = 1055 where huid = 97602", "DU DBCOMP2 is not in IDLE status."},
        {"DBNEWDU", "update orderline set qtypd = 10 where orderlineid = 97601", "Promo order is already fully packed."},
        {"DBNEWDU", "update orderline set qtynw = 0 where orderlineid = 97601",
         "Promo order line has no new quantity left."},
    };
    for (const Case &c : cases) {
        if (*c.setup)
            testdb::exec(c.setup);
        // The bin is given throughout, so a missing one cannot be the reason DBNEWDU is refused.
        EXPECT_EQ(Complete(Kit(97602, c.du, "DBBIN2")), c.text);
        EXPECT_EQ(Written(), "0/0/0") << c.du;
        EXPECT_EQ(testdb::scalar("select count(*) from huline where hulineid = 97601"), "1");
        // Undoes each of the setups, whichever ran, so that the next case fails for its own reason
        // alone.
        testdb::exec("update huheader set statusid = 1053 where huid = 97602;"
                     "update orderline set qtypd = 0, qtynw = 10 where orderlineid = 97601");
    }
}

TEST_F(KitOrders, TheDUIsCheckedBeforeTheSKUAndThePromoLine)
{
    // A promo line already fully packed and a wrong SKU: the DU's own refusal comes first.
    testdb::exec("update orderline set qtypd = 10 where orderlineid = 97601");
    struct Case
    {
        const char *du;
        const char *bin;
        bool multi;
        const char *text;
    };
    // The promo line is fully packed in each case, so the message shows which check came first:
    // bin, contents of the DU, SKU, promo line. DBDU9 appears twice because the wording depends on
    // the mode.
    const Case cases[] = {
        {"DBNEWDU", "", false, "This DU does not exist yet. Please specify a bin number for the new DU."},
        {"DBNEWDU", "NOSUCHBIN", false, "Bin NOSUCHBIN does not exist."},
        {"DBDU8", "", false, "DU DBDU8 contains stock other than packed status."},
        {"DBDU9", "", false, "DU DBDU9 cannot contain stock for multiple promo orders."},
        {"DBDU9", "", true, "DU DBDU9 already contains stock for another promo order."},
        {"DBNEWDU", "DBBIN2", true, "SKU X is not a valid product on the promo order."},
        {"DBNEWDU", "DBBIN2", false, "Promo order is already fully packed."},
    };
    for (const Case &c : cases) {
        TKitCompletion kit = Kit(97602, c.du, c.bin);
        kit.AddToKitLine = c.multi;
        // The SKU is wrong in single mode too but is not checked there, which is why the last case
        // gets as far as the promo line.
        kit.CheckSKU = c.multi;
        kit.SKUNo = QStringLiteral("X");
        EXPECT_EQ(Complete(kit), c.text) << c.du << " " << c.bin;
        EXPECT_EQ(Written(), "0/0/0") << c.du;
    }
}

TEST_F(KitOrders, MultiCloseRaisesTheKitLineAndChecksTheSKU)
{
    TKitCompletion kit = Kit(97602, "DBNEWDU", "DBBIN2");
    // With this set, the unit is added to the line the DU already has for the promo line, if there
    // is one, instead of going on a line of its own.
    kit.AddToKitLine = true;
    kit.CheckSKU = true;
    kit.SKUNo = QStringLiteral("X");
    EXPECT_EQ(Complete(kit), "SKU X is not a valid product on the promo order.");
    kit.SKUNo = QStringLiteral("DBSKU1");
    kit.PalletNo = QStringLiteral("DBPAL1");
    // Both kits in one transaction: the second raises the line the first made.
    TPgQuery query(&dm->dbMain(), nullptr), query2(&dm->dbMain(), nullptr);
    {
        TQueryTransaction transaction = StartQueryTransaction(query, false);
        TCKitOrders kits(*gCore, query, query2);
        kits.CompleteKit(kit);
        kit.KitOrderID = 97603;
        kits.CompleteKit(kit);
        transaction.Commit();
    }
    EXPECT_EQ(testdb::scalar("select string_agg(unitqty::text, ',') from huline "
                             "where huid = (select huid from huheader where huno = 'DBNEWDU')"),
              "2");
    EXPECT_EQ(testdb::scalar("select palletno from huheader where huno = 'DBNEWDU'"), "DBPAL1");
    EXPECT_EQ(PromoLine(), "8/2");

    // A failing kit rolls back the ones before it in the same run.
    testdb::exec("update orderheader set statusid = 1410 where orderid in (97602, 97603);"
                 "update orderline set qtypd = 2, qtycm = 0 where orderlineid in (97602, 97603)");
    // This is 8/2: the update reopens the kits but leaves the promo line as the two completions
    // made it.
    const std::string before = PromoLine();
    try {
        TQueryTransaction transaction = StartQueryTransaction(query, false);
        TCKitOrders kits(*gCore, query, query2);
        kit.KitOrderID = 97602;
        kits.CompleteKit(kit);
        // No order has this id. The refusal is worded like the one for a finished kit, with the id
        // in place of an order number.
        kit.KitOrderID = 97699;
        kits.CompleteKit(kit);
        transaction.Commit();
        ADD_FAILURE() << "the unknown kit order was completed";
    } catch (const std::exception &e) {
        // The text names 97699, so 97602 had gone through and there was something to roll back.
        EXPECT_EQ(std::string(e.what()), "Kit order 97699 has already been completed.");
    }
    EXPECT_EQ(PromoLine(), before);
    EXPECT_EQ(testdb::scalar("select statusid from orderheader where orderid = 97602"), "1410");
}

TEST_F(KitOrders, TwoWorkstationsCompletingOneKitOneWins)
{
    TPgQuery gate(&dm->dbMain(), nullptr);
    const std::vector<QString> outcomes =
        workstations::RunAtOnce(gate, 2, 97500, [](int station, TCore &core, TPgQuery &q) {
            // The second query has to share the station's own connection; on another one its work
            // would fall outside the station's transaction.
            TPgQuery q2(q.Connection(), nullptr);
            // Each station names a DU of its own, so the kit order is what they compete for, not
            // the DU.
            TKitCompletion kit = Kit(97602, station == 0 ? "DBNEWDU" : "DBOTHERDU", "DBBIN2");
            TCKitOrders(core, q, q2).CompleteKit(kit);
        });
    EXPECT_EQ(workstations::Commits(outcomes), 1);
    // An empty outcome is a commit, so the refusal is in the other slot.
    const QString refused = outcomes[0].isEmpty() ? outcomes[1] : outcomes[0];
    EXPECT_EQ(refused, QStringLiteral("Kit order DBKIT1 has already been completed."));
    EXPECT_EQ(PromoLine(), "9/1");
    EXPECT_EQ(testdb::scalar("select count(*) from stockadjustments where orderid = 97602 and unitqty = 1"), "1");
}

// The screen on area DBA1: selection refusals, the single close, the clocks, the multi close.
TEST_F(KitOrders, TheScreenSelectsCompletesAndCounts)
{
    ScopedScriptedMessages messages;
    TfrmProcessKitOrders screen;
    ASSERT_TRUE(screen.Opened());
    // Set outright, so the test does not depend on the mode the screen opens in.
    screen.SetMultiClose(false);
    TJHComboBox *areas = screen.cmbAreas();
    areas->SetValueList({});
    areas->Clear();
    areas->AddItem(QStringLiteral("DBA1"), QStringLiteral("97501"));
    areas->setCurrentIndex(0);
    screen.ShowKitOrders();
    // Bound once and read again after each reload, so its record count follows the list.
    TPgQuery &rows = *screen.KitOrders();
    ASSERT_EQ(rows.RecordCount(), 2);

    screen.grdKitOrders()->SelectRecord(1);
    screen.grdKitOrders()->SelectRecord(2);
    screen.grdKitOrdersDblClick();
    EXPECT_EQ(messages->last(), QStringLiteral("You can only select one order at a time."));
    screen.grdKitOrders()->SelectRecord(2, false);
    // With 4 of 5 packed, kit 97603 is refused. It stays that way until it is reset further down,
    // and is the one record left in the list once 97602 is closed.
    testdb::exec("update orderline set qtyordered = 5, qtypd = 4 where orderlineid = 97603");
    screen.ShowKitOrders();
    rows.SetRecNo(2);
    screen.grdKitOrdersDblClick();
    EXPECT_EQ(messages->last(), QStringLiteral("You can only complete kits that are fully packed."));

    rows.SetRecNo(1);
    ASSERT_EQ(rows.FieldByName("orderid").AsInteger(), 97602);
    // The site has no SKU label template: the label's failure comes after the kit is
    // taken and the clock started.
    try {
        screen.grdKitOrdersDblClick();
        ADD_FAILURE() << "no label template, yet the label printed";
    } catch (const std::exception &e) {
        EXPECT_EQ(std::string(e.what()), "Default template not found for label type 'SKU'.");
    }
    EXPECT_TRUE(screen.tmrAssembly()->isActive());
    EXPECT_EQ(screen.lblOrderNo()->text(), QStringLiteral("DBKIT1"));
    EXPECT_EQ(screen.KitComponents()->RecordCount(), 1);
    // The assembly clock: 90 seconds show 01:30, then down to 00:00 and up in red.
    EXPECT_EQ(screen.lblRemaining()->text(), QStringLiteral("01:30"));
    // The real timer is stopped so that ticks come from the direct calls below and not from
    // elapsed time.
    screen.tmrAssembly()->stop();
    screen.tmrAssemblyTimer();
    EXPECT_EQ(screen.lblRemaining()->text(), QStringLiteral("01:29"));
    // At 01:29 there are 89 seconds left, so 89 ticks bring the clock to zero and the next one
    // counts up.
    for (int n = 0; n < 89; ++n)
        screen.tmrAssemblyTimer();
    EXPECT_EQ(screen.lblRemaining()->text(), QStringLiteral("00:00"));
    screen.tmrAssemblyTimer();
    EXPECT_EQ(screen.lblRemaining()->text(), QStringLiteral("00:01"));
    EXPECT_TRUE(screen.lblRemaining()->styleSheet().contains(QStringLiteral("red")));

    screen.edtDUNo()->setText(QStringLiteral("DBNEWDU"));
    // A refusal keeps the kit on the screen with the DU box open, so adding the bin is enough to
    // try again.
    screen.CloseSingleKitOrder();
    EXPECT_EQ(messages->last(), QStringLiteral("This DU does not exist yet. Please specify a bin number for the new DU."));
    EXPECT_TRUE(screen.edtDUNo()->isEnabled());
    screen.edtBin()->setText(QStringLiteral("DBBIN2"));
    // A close that works shows no message, so the count must not move.
    const int before = messages->count();
    screen.CloseSingleKitOrder();
    EXPECT_EQ(messages->count(), before) << messages->last().toStdString();
    EXPECT_EQ(PromoLine(), "9/1");
    EXPECT_EQ(screen.lblOrderNo()->text(), QStringLiteral("..."));
    EXPECT_EQ(screen.edtDUNo()->text(), QString());
    EXPECT_EQ(rows.RecordCount(), 1);

    // Auto-refresh counts down from 3 and refreshes at 0.
    testdb::exec("update orderline set qtyordered = 2, qtypd = 2 where orderlineid = 97603;"
                 "update orderheader set statusid = 1410 where orderid = 97602;"
                 "insert into huheader (huid, huno, hutypeid, binid, statusid) values (97601, 'DBCOMP1', 4, 97501, 1053);"
                 "insert into huline (hulineid, huid, itemid, unitqty, statusid, orderlineid) values "
                 "(97601, 97601, 97501, 2, 1300, 97602)");
    screen.chkAutoRefresh()->setChecked(true);
    screen.chkAutoRefreshClick();
    screen.tmrKitOrders()->stop();
    // Switching the box on already takes the first step, from 3 to 2.
    EXPECT_EQ(screen.chkAutoRefresh()->text(), QStringLiteral("Refreshing in 2"));
    screen.tmrKitOrdersTimer();
    EXPECT_EQ(screen.chkAutoRefresh()->text(), QStringLiteral("Refreshing in 1"));
    // The database has two open kits again by now; the list must not show the second before the
    // count gets to 0.
    EXPECT_EQ(rows.RecordCount(), 1);
    screen.tmrKitOrdersTimer();
    EXPECT_EQ(screen.chkAutoRefresh()->text(), QStringLiteral("Refreshing in 0"));
    EXPECT_EQ(rows.RecordCount(), 2);
    screen.chkAutoRefresh()->setChecked(false);
    screen.chkAutoRefreshClick();

    // Multi close: more kits than the list holds is refused.
    testdb::exec("update orderheader set statusid = 1450 where orderid = 97602");
    // Just 97603 is open now, which is the 1 in the refusals below.
    screen.ShowKitOrders();
    screen.SetMultiClose(true);
    screen.edtPalletMulti()->setText(QStringLiteral("DBPAL1"));
    screen.edtDUMulti()->setText(QStringLiteral("DBNEWDU"));
    screen.edtSKUMulti()->setText(QStringLiteral("DBSKU1"));
    screen.edtQtyMulti()->setText(QStringLiteral("3"));
    // The DU comes before the count, as in a single close: a new one needs its bin, and
    // one made for a close that is refused goes with it.
    screen.edtDUMulti()->setText(QStringLiteral("DBNEWDU2"));
    screen.CloseMultiKitOrder();
    EXPECT_EQ(messages->last(), QStringLiteral("This DU does not exist yet. Please specify a bin number for the new DU."));
    screen.edtBinMulti()->setText(QStringLiteral("DBBIN2"));
    screen.CloseMultiKitOrder();
    EXPECT_EQ(messages->last(),
              QStringLiteral("There are not enough open kit orders in the area to complete - open: 1, requested: 3."));
    EXPECT_EQ(testdb::scalar("select count(*) from huheader where huno = 'DBNEWDU2'"), "0");
    screen.edtBinMulti()->clear();
    // DBNEWDU is there from the single close, so it needs no bin.
    screen.edtDUMulti()->setText(QStringLiteral("DBNEWDU"));
    screen.CloseMultiKitOrder();
    EXPECT_EQ(messages->last(),
              QStringLiteral("There are not enough open kit orders in the area to complete - open: 1, requested: 3."));
    screen.edtQtyMulti()->setText(QStringLiteral("1"));
    const int quiet = messages->count();
    screen.CloseMultiKitOrder();
    EXPECT_EQ(messages->count(), quiet) << messages->last().toStdString();
    // The single close left 9/1 and this one adds a unit. Reopening 97602 by SQL did not touch the
    // promo line.
    EXPECT_EQ(PromoLine(), "8/2");
    // The multi close raised the single close's line from 1 to 2 instead of adding another.
    EXPECT_EQ(testdb::scalar("select string_agg(unitqty::text, ',') from huline "
                             "where huid = (select huid from huheader where huno = 'DBNEWDU')"),
              "2");
}

} // namespace
