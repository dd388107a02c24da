/*
 * Exercises item ratios and ratio packs against a real PostgreSQL test database, both through the
 * service classes and through the two screens built on them. The fixture inserts rows with fixed
 * ids, a test calls a service or clicks through a form, and the result is read back from the
 * tables with separate SQL. Services and screens take the acting user and the permitted clients
 * from the global core that the session sets up, so the session has to exist before either is
 * used. Message boxes and the quantity dialog are answered by scripted replies, which must be
 * queued before the click that opens them.
 */
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/shell/udmMain.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "platform/grid/dbgrid.h"
#include "answermodal.h"
#include "core/dialogs/ufrmInputForm.h"
#include "pgtest.h"
#include "scriptedmessages.h"
#include "setup/measures/uItemRatios.h"
#include "setup/measures/ufrmItemRatios.h"
#include "setup/measures/ufrmRatioPacks.h"
#include "testdb.h"
#include "testhelpers.h"
#include "testvalues.h"

#include <QLineEdit>
#include <QTabWidget>

#include <functional>
#include <memory>
#include <string>

namespace {

// Client 9441 (customer 9441, items 9441..9445, style "IRS1", SKUs IR-1..IR-5) and client
// 9442 (customer 9442, item 9446 of style "IRS1"); dimensions 9441 "IRBOX" and 9442 "IRCTN";
// session user 9451 with client 9441 only.
class ItemRatiosTest : public ::testing::Test
{
protected:
    // Opens the connection first, then sets up the session, then replaces the test rows. The user
    // row 9451 has to be present because ratio history refers to it.
    void SetUp() override
    {
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        session = std::make_unique<TestSession>(0, QStringList{}, QStringLiteral("9441"), 9451);
        // An interrupted run never reaches TearDown, and its leftover rows would collide with the
        // fixed ids inserted below.
        cleanUp();
        std::string sql =
            "insert into sysusers (uid, userno, username, usersurname, statusid, createdate, createuid) values "
            "(9451, 'IR1', 'Ida', 'Ratio', (select min(statusid) from status), now(), 0);"
            "insert into clients (clientid, clientno, clientname, clientdesc) values (9441, 'IRA', 'IRA', 'IR client A'), "
            "(9442, 'IRB', 'IRB', 'IR client B');"
            "insert into customers (customerid, clientid, customerno, customerdesc) values (9441, 9441, 'IRA', 'IR cust A'), "
            "(9442, 9442, 'IRB', 'IR cust B');"
            "insert into dimensions (dimensionid, dimensioncode, dimlength, dimwidth, dimheight, dimcube) values "
            "(9441, 'IRBOX', 400, 300, 200, 0.024), (9442, 'IRCTN', 600, 400, 300, 0.072);";
        // Product and item share one id per step: k = 1 gives 9441 with SKU IR-1, and k = 6 gives
        // 9446 with SKU IR-6. Only the sixth goes to customer 9442, so it shares the style but
        // belongs to the client the session user may not see.
        for (int k = 1; k <= 6; ++k) {
            const std::string id = std::to_string(9440 + k);
            sql += "insert into productmaster (productid, styleno, skuno) values (" + id + ", 'IRS1', 'IR-" +
                   std::to_string(k) + "');insert into items (itemid, productid, customerid) values (" + id + ", " + id +
                   ", " + (k == 6 ? "9442" : "9441") + ");";
        }
        testdb::exec(sql);
    }
    void TearDown() override
    {
        // Rows go first, then the session and the data module, in the reverse order of their
        // creation.
        cleanUp();
        session.reset();
        dm.reset();
    }
    void cleanUp()
    {
        // Rows that refer to others are deleted before what they refer to: history and ratios
        // before items and dimensions, pack lines before packs, customers before clients. The user
        // goes last because ratio and history rows carry its id. A test that writes ids outside
        // these ranges leaves them behind.
        testdb::exec("delete from itemdimratio_history where itemid between 9441 and 9446;"
                     "delete from itemdimratio where itemid between 9441 and 9446;"
                     "delete from ratios_items where ratioid between 9441 and 9449;"
                     "delete from ratios where ratioid between 9441 and 9449;"
                     "delete from items where itemid between 9441 and 9446;"
                     "delete from productmaster where productid between 9441 and 9446;"
                     "delete from dimensions where dimensionid in (9441, 9442);"
                     "delete from customers where customerid in (9441, 9442);"
                     "delete from clients where clientid in (9441, 9442);"
                     "delete from sysusers where uid = 9451");
    }
    // Builds a new service for each call, so successive calls in a test share only the core and
    // the database.
    TCItemRatios service() { return TCItemRatios(*gCore, gCore->Query()); }
    // Counts history rows of the test items that also meet the condition; "true" counts them all.
    // The text is appended after "and", so a condition containing "or" needs its own parentheses
    // or it escapes the item range.
    int history(const std::string &where)
    {
        return Int("select count(*) from itemdimratio_history where itemid between 9441 and 9446 and " + where);
    }
    // Runs a generated statement on the application's connection and joins the first column with
    // commas, giving an empty string for no rows. Row order is kept, so a comparison with
    // "9441,9443" checks the order as well as the content.
    std::string ids(const QString &sql)
    {
        TPgQuery q(&dm->dbMain(), nullptr);
        q.SetSQL(sql);
        q.Execute();
        std::string out;
        while (!q.Eof()) {
            out += (out.empty() ? "" : ",") + q.Fields(0).AsString().toStdString();
            q.Next();
        }
        return out;
    }

    // Declared before the session so that it is destroyed after it, even without the explicit
    // resets in TearDown.
    std::unique_ptr<TdmMain> dm;
    std::unique_ptr<TestSession> session;
};

// Pairs every item with the same dimension: items 9441 and 9442 with dimension 9441 become (9441,
// 9441) and (9442, 9441).
QList<TRatioKey> itemsInto(std::initializer_list<int> items, int dim)
{
    QList<TRatioKey> out;
    for (int i : items)
        out.append({i, dim});
    return out;
}

} // namespace

TEST_F(ItemRatiosTest, QuantitiesAreWholeNumbersNegativeIncluded)
{
    // Spaces around the number are accepted, and so is a minus sign.
    EXPECT_EQ(TCItemRatios::ParseQuantity(QStringLiteral(" -3 ")), -3);
    EXPECT_EQ(TCItemRatios::ParseQuantity(QStringLiteral("0")), 0);
    // The whole text has to be an integer: "12x" is refused rather than read as 12, and "1.5" is
    // not rounded. Empty text is an error too, not zero.
    for (const char *bad : {"abc", "", "1.5", "12x"})
        EXPECT_EQ(failureOf([&] { TCItemRatios::ParseQuantity(QString::fromLatin1(bad)); }),
                  QStringLiteral("Invalid quantity entered"))
            << bad;
}

TEST_F(ItemRatiosTest, CreatingWithZeroWritesRowsButNoHistory)
{
    // The result is the number of pairs skipped because they already had a ratio, not the number
    // created, so two new rows give 0.
    EXPECT_EQ(service().Create(itemsInto({9441, 9442}, 9441), 0), 0);
    EXPECT_EQ(Int("select count(*) from itemdimratio where dimid = 9441 and dimqty = 0 and createuid = 9451 "
                        "and modifieduid = 9451"),
              2);
    EXPECT_EQ(history("true"), 0);
}

TEST_F(ItemRatiosTest, CreatingKeepsExistingRatiosAndCountsThem)
{
    // Two of the five items get a ratio beforehand, so the next call meets both new and existing
    // pairs.
    service().Create(itemsInto({9442, 9444}, 9441), 7);
    EXPECT_EQ(history("trantype = 'Insert' and dimqty = 7"), 2);
    // Items 9442 and 9444 are skipped and counted, while 9441, 9443 and 9445 get 24. The skipped
    // ones must still hold 7.
    EXPECT_EQ(service().Create(itemsInto({9441, 9442, 9443, 9444, 9445}, 9441), 24), 2);
    EXPECT_EQ(Int("select count(*) from itemdimratio where dimid = 9441 and dimqty = 24"), 3);
    EXPECT_EQ(Int("select count(*) from itemdimratio where dimid = 9441 and dimqty = 7"), 2);
    // Only the three rows really written leave history; a skipped pair leaves none.
    EXPECT_EQ(history("trantype = 'Insert' and dimqty = 24 and tranuid = 9451"), 3);
    // one item into several dimensions goes the same way
    EXPECT_EQ(service().Create({{9441, 9441}, {9441, 9442}}, 5), 1);
    // Pair (9441, 9441) exists since the call before and accounts for the 1 returned, so only
    // dimension 9442 receives the 5.
    EXPECT_EQ(Int("select dimqty from itemdimratio where itemid = 9441 and dimid = 9442"), 5);
}

TEST_F(ItemRatiosTest, AFailingCreateRollsTheWholeBatchBack)
{
    // there is no dimension 999999: the foreign key refuses the second row
    EXPECT_FALSE(failureOf([&] { service().Create({{9441, 9441}, {9442, 999999}}, 3); }).isEmpty());
    // The first pair is valid on its own, so a count of 0 shows that its row was undone together
    // with the failing one, and its history with it.
    EXPECT_EQ(Int("select count(*) from itemdimratio where itemid between 9441 and 9446"), 0);
    EXPECT_EQ(history("true"), 0);
}

TEST_F(ItemRatiosTest, ChangingToZeroRecordsAnUpdateAndDeletingThenRecordsNothing)
{
    service().Create(itemsInto({9441, 9442}, 9441), 12);
    // Unlike a creation with zero, a change to zero is recorded.
    service().ChangeQuantity(itemsInto({9441}, 9441), 0);
    EXPECT_EQ(history("trantype = 'Update' and dimqty = 0 and itemid = 9441"), 1);
    // A negative quantity is stored as given, which sets up the contrast in the delete below.
    service().ChangeQuantity(itemsInto({9442}, 9441), -4);
    EXPECT_EQ(Int("select dimqty from itemdimratio where itemid = 9442 and dimid = 9441"), -4);
    service().Delete(itemsInto({9441, 9442}, 9441));
    EXPECT_EQ(Int("select count(*) from itemdimratio where itemid between 9441 and 9446"), 0);
    // Deletion history depends on the quantity being other than zero, not on its being positive:
    // item 9441 at 0 leaves no row, item 9442 at -4 leaves one holding the old quantity.
    EXPECT_EQ(history("trantype = 'Delete' and itemid = 9441"), 0);
    EXPECT_EQ(history("trantype = 'Delete' and itemid = 9442 and dimqty = -4"), 1);
}

TEST_F(ItemRatiosTest, HistoryFailuresCarryTheFunctionNameAndRollBack)
{
    // Created while the session user is still valid, so the row stores 9451 as its last user. The
    // delete at the end relies on that.
    service().Create(itemsInto({9441}, 9441), 2);
    // a user missing from SYSUSERS makes the history row refuse
    gCore->User().FUID = 999999;
    const QString failure = failureOf([&] { service().ChangeQuantity(itemsInto({9441}, 9441), 9); });
    EXPECT_TRUE(failure.startsWith(QStringLiteral("SP_INSERTITEMDIMRATIOHISTORY: "))) << failure.toStdString();
    // The quantity is still 2 and not 9, so the update was undone when its history row failed.
    EXPECT_EQ(Int("select dimqty from itemdimratio where itemid = 9441 and dimid = 9441"), 2);
    EXPECT_TRUE(failureOf([&] { service().Delete(itemsInto({9441}, 9441)); }).isEmpty())
        << "the delete history takes the row's last user, who exists";
}

TEST_F(ItemRatiosTest, SearchesStayWithinTheUsersClients)
{
    TRatioSearch search;
    search.StyleNo = QStringLiteral("IRS1");
    // Item 9446 has the same style but belongs to client 9442, so it must be missing here.
    EXPECT_EQ(ids(service().ItemSearchSQL(search, {})), "9441,9442,9443,9444,9445");
    // The criteria text is SQL written against the aliases of the generated query, such as pr for
    // the product and cs for the customer.
    search.CriteriaText = QStringLiteral("pr.SKUNO = 'IR-3'");
    EXPECT_EQ(ids(service().ItemSearchSQL(search, {})), "9443");
    // Criteria naming another client must narrow the search to nothing, not replace the
    // restriction to the user's clients. The customer filter below has to behave the same way.
    search.CriteriaText = QStringLiteral("cs.ClientID = 9442");
    EXPECT_EQ(ids(service().ItemSearchSQL(search, {})), "");
    search = {};
    search.CustomerID = 9442;
    EXPECT_EQ(ids(service().ItemSearchSQL(search, {})), "");

    service().Create({{9441, 9442}, {9443, 9441}}, 1);
    // Gives the other client's item a ratio in IRBOX, so the view has a matching row that it must
    // leave out.
    testdb::exec("insert into itemdimratio (itemid, dimid, dimqty, createuid, modifieduid) values (9446, 9441, 1, 0, 0)");
    search = {};
    search.StyleNo = QStringLiteral("IRS1");
    EXPECT_EQ(ids(service().RatioViewSQL(search, QStringLiteral("idr.ITEMID"))), "9441,9443");
    search.CriteriaText = QStringLiteral("dim.DimensionCode = 'IRBOX'");
    // Item 9441 only has IRCTN and 9446 belongs to the other client, which leaves 9443 as the only
    // IRBOX row.
    EXPECT_EQ(ids(service().RatioViewSQL(search, {})), "9443");

    // A user without clients must see nothing; an empty client list may not turn into no
    // restriction. This second session ends with the test body, before TearDown resets the first.
    TestSession none(0, {}, QString(), 9451);
    EXPECT_EQ(ids(service().ItemSearchSQL({}, {})), "");
}

TEST_F(ItemRatiosTest, DeletingAPackRemovesItsLinesFirst)
{
    // The second pack is the control: its line must survive the deletion of the first.
    testdb::exec("insert into ratios (ratioid, rationame, createuid) values (9441, 'IR pack', 9451), (9442, 'IR two', 9451);"
                 "insert into ratios_items (ratioid, itemid, qty) values (9441, 9441, 4), (9441, 9442, 2), (9442, 9443, 1)");
    TCRatioPacks(*gCore, gCore->Query()).Delete({9441});
    EXPECT_EQ(Int("select count(*) from ratios where ratioid = 9441"), 0);
    EXPECT_EQ(Int("select count(*) from ratios_items where ratioid = 9441"), 0);
    EXPECT_EQ(Int("select count(*) from ratios_items where ratioid = 9442"), 1);

    TPgQuery q(&dm->dbMain(), nullptr);
    // The name passed to ListSQL does not bind the parameter, so the caller sets RATIONAME itself,
    // here already without the surrounding spaces.
    q.SetSQL(TCRatioPacks::ListSQL(QStringLiteral(" IR two ")));
    q.ParamByName("RATIONAME").SetAsString(QStringLiteral("IR two"));
    q.Execute();
    ASSERT_EQ(q.RecordCount(), 1);
    // The creator is shown as first name and surname of user 9451, joined with a space.
    EXPECT_EQ(q.FieldByName("CREATEDBY").AsString(), QStringLiteral("Ida Ratio"));
    // The same query object is closed and given the next statement.
    q.Close();
    q.SetSQL(TCRatioPacks::LinesSQL());
    q.ParamByName("RATIOID").SetAsInteger(9442);
    q.Execute();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName("SKUNO").AsString(), QStringLiteral("IR-3"));
}

TEST_F(ItemRatiosTest, ThePacksScreenListsFiltersAndDeletesSelectedPacks)
{
    testdb::exec("insert into ratios (ratioid, rationame, createuid) values (9441, 'IR pack', 9451), (9442, 'IR two', 9451);"
                 "insert into ratios_items (ratioid, itemid, qty) values (9441, 9441, 4), (9441, 9442, 2), (9442, 9443, 1)");
    ScopedScriptedMessages messages;
    TfrmRatioPacks screen;
    screen.show();
    // The screen has to drop the surrounding spaces itself, or the pack would not be found.
    screen.edtName()->setText(QStringLiteral("  IR pack "));
    screen.ShowClick();
    ASSERT_EQ(screen.dtRatios()->RecordCount(), 1);
    EXPECT_EQ(screen.dtRatios()->FieldByName("CREATEDBY").AsString(), QStringLiteral("Ida Ratio"));
    // The lines follow the current pack: 9441 has two, and the single line of 9442 must not
    // appear.
    EXPECT_EQ(screen.dtRatioItems()->RecordCount(), 2);

    // Clears the selection but leaves the record current, which shows that Delete works on
    // selected rows and does not fall back on the current one.
    screen.grdRatios()->SelectRecord(screen.dtRatios()->RecNo(), false);
    screen.DeleteClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Select a ratio first!"));
    EXPECT_EQ(Int("select count(*) from ratios where ratioid = 9441"), 1);

    screen.grdRatios()->SelectRecord(screen.dtRatios()->RecNo(), true);
    messages->answer(mrYes);
    screen.DeleteClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Delete selected ratios?"));
    EXPECT_EQ(Int("select count(*) from ratios where ratioid = 9441"), 0);
    EXPECT_EQ(Int("select count(*) from ratios_items where ratioid = 9441"), 0);
    EXPECT_EQ(Int("select count(*) from ratios where ratioid = 9442"), 1);
    // The name filter still applies after the reload, so the list is empty although pack 9442
    // exists. With no current pack, the lines are closed rather than shown empty.
    EXPECT_EQ(screen.dtRatios()->RecordCount(), 0);
    EXPECT_FALSE(screen.dtRatioItems()->Active());
}

namespace {

// Arranges the reply for the next quantity dialog and must be called before the click, because the
// dialog is modal and the click does not return until it closes. The text is captured by value
// since the callback runs after this function has returned.
void answerQuantity(const QString &text)
{
    answerModalOf<TfrmInputForm>([text](TfrmInputForm *form) {
        form->SetText(text);
        form->accept();
    });
}

// Sets or clears the selection of records 1 to rows, numbered from 1 like RecNo. Rows beyond that
// count keep their state.
void selectAll(TDBGrid *grid, int rows, bool select = true)
{
    for (int r = 1; r <= rows; ++r)
        grid->SelectRecord(r, select);
}

} // namespace

TEST_F(ItemRatiosTest, TheFirstTabAssignsSelectedItemsToTheCurrentDimension)
{
    // Gives two items a ratio in IRBOX, which the creation further down must report as already
    // assigned.
    service().Create(itemsInto({9442, 9444}, 9441), 7);
    ScopedScriptedMessages messages;
    TfrmItemRatios screen;
    screen.show();
    EXPECT_EQ(screen.pcMain()->currentIndex(), 0);
    TfrmItemRatios::TTab &t = screen.Tab(0);
    EXPECT_FALSE(t.Ratios->Active()) << "no items listed yet";

    // The search ignores case and matches the start of a code: "irc" moves to IRCTN.
    screen.CodeSearch(0, QStringLiteral("irc"));
    EXPECT_EQ(t.Dims->FieldByName("DIMENSIONCODE").AsString(), QStringLiteral("IRCTN"));
    // Moves the current dimension back to IRBOX, and the ratios created below go into that one.
    screen.CodeSearch(0, QStringLiteral("IRb"));
    EXPECT_EQ(t.Dims->FieldByName("DIMENSIONCODE").AsString(), QStringLiteral("IRBOX"));

    t.Style->setText(QStringLiteral("IRS1"));
    screen.ShowItems(0, false);
    ASSERT_EQ(t.Items->RecordCount(), 5) << "the other client's item stays out";
    selectAll(t.ItemsGrid, 5, false);
    screen.CreateRatioClick(0);
    EXPECT_EQ(messages->last(), QStringLiteral("Select one or more items first"));

    selectAll(t.ItemsGrid, 5);
    // The dialog accepts any text; the check comes after it closes, and a refused quantity must
    // leave the two existing ratios as the only ones.
    answerQuantity(QStringLiteral("abc"));
    screen.CreateRatioClick(0);
    EXPECT_EQ(messages->last(), QStringLiteral("Invalid quantity entered"));
    EXPECT_EQ(Int("select count(*) from itemdimratio where dimid = 9441"), 2);

    // Five items are selected and two already have IRBOX, so three rows get 24 and the message
    // names 2.
    answerQuantity(QStringLiteral("24"));
    screen.CreateRatioClick(0);
    EXPECT_EQ(messages->last(),
              QStringLiteral("2 item(s) already has this dimension assigned (and was not overwritten)"));
    EXPECT_EQ(Int("select count(*) from itemdimratio where dimid = 9441 and dimqty = 24"), 3);
    EXPECT_EQ(Int("select count(*) from itemdimratio where dimid = 9441 and dimqty = 7"), 2);
    // The ratio list shows the current item only, hence one row although five items now have a
    // ratio.
    ASSERT_EQ(t.Ratios->RecordCount(), 1);
    EXPECT_EQ(t.Ratios->FieldByName("ITEMID").AsInteger(), t.Items->FieldByName("ITEMID").AsInteger());

    selectAll(t.RatiosGrid, 1, false);
    screen.ChangeQuantityClick(0);
    EXPECT_EQ(messages->last(), QStringLiteral("Select an item ratio first!"));
    selectAll(t.RatiosGrid, 1);
    answerQuantity(QStringLiteral("-2"));
    screen.ChangeQuantityClick(0);
    // The new quantity is visible without another search, so the list was reloaded after the
    // change.
    EXPECT_EQ(t.Ratios->FieldByName("DIMQTY").AsInteger(), -2);
    messages->answer(mrYes);
    // Selects the row again instead of relying on the selection surviving that reload.
    selectAll(t.RatiosGrid, 1);
    screen.DeleteRatiosClick(0);
    EXPECT_EQ(t.Ratios->RecordCount(), 0);

    // nothing listed: the ratio list closes
    t.Style->setText(QStringLiteral("NO-SUCH-STYLE"));
    screen.ShowItems(0, false);
    EXPECT_FALSE(t.Ratios->Active());
}

TEST_F(ItemRatiosTest, TheSecondTabAssignsSelectedDimensionsToTheCurrentItem)
{
    // One of the two dimensions assigned below is already taken, so both the new and the skipped
    // case occur.
    service().Create(itemsInto({9441}, 9441), 3);
    ScopedScriptedMessages messages;
    TfrmItemRatios screen;
    screen.show();
    screen.pcMain()->setCurrentIndex(1);
    TfrmItemRatios::TTab &t = screen.Tab(1);
    t.Style->setText(QStringLiteral("IRS1"));
    screen.ShowItems(1, false);
    // Makes 9441 the current item, which on this tab is the one that receives the selected
    // dimensions.
    ASSERT_TRUE(t.Items->Locate(QStringLiteral("ITEMID"), 9441, 0));
    EXPECT_EQ(t.Ratios->RecordCount(), 1);

    selectAll(t.DimsGrid, t.Dims->RecordCount(), false);
    screen.CreateRatioClick(1);
    EXPECT_EQ(messages->last(), QStringLiteral("Select one or more dimensions first"));

    // The dimension table can hold rows besides the test's own, so each row is located by its code
    // and selected by whatever record number it has.
    for (const char *code : {"IRBOX", "IRCTN"}) {
        ASSERT_TRUE(t.Dims->Locate(QStringLiteral("DIMENSIONCODE"), QString::fromLatin1(code), 0));
        t.DimsGrid->SelectRecord(t.Dims->RecNo());
    }
    answerQuantity(QStringLiteral("6"));
    screen.CreateRatioClick(1);
    EXPECT_EQ(messages->last(),
              QStringLiteral("1 dimension(s) already has this item assigned (and was not overwritten)"));
    EXPECT_EQ(Int("select dimqty from itemdimratio where itemid = 9441 and dimid = 9442"), 6);
    // IRBOX with its old quantity and IRCTN with 6: the list follows the item after the creation.
    EXPECT_EQ(t.Ratios->RecordCount(), 2);
}

TEST_F(ItemRatiosTest, TheViewTabListsOnlyTheUsersClientsRatios)
{
    service().Create({{9441, 9441}, {9443, 9442}}, 2);
    // A ratio of the other client with the same style, so that only the client restriction can
    // keep it out of the view.
    testdb::exec("insert into itemdimratio (itemid, dimid, dimqty, createuid, modifieduid) values (9446, 9441, 1, 0, 0)");
    ScopedScriptedMessages messages;
    TfrmItemRatios screen;
    screen.show();
    TfrmItemRatios::TTab &t = screen.Tab(2);
    t.Style->setText(QStringLiteral("IRS1"));
    screen.ShowRatioView(false);
    EXPECT_EQ(t.Ratios->RecordCount(), 2);
    EXPECT_FALSE(t.Ratios->Locate(QStringLiteral("ITEMID"), 9446, 0));
}
