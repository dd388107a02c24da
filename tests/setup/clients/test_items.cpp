/*
 * Runs the item list, the add-item dialog and the item business class against a live PostgreSQL
 * database, and checks both what the widgets show and what the tables hold afterwards. The fixture
 * puts its own rows in place before each test, then points the global gCore and gDictionary at
 * them, so screens must be built after that. List tests go through open(), search() and select()
 * before they trigger an action. An answer to a question has to be queued in messages before the
 * click that asks it. Results are read from the screen's dataset with listed() or straight from
 * the tables with SQL.
 */
#include <gtest/gtest.h>

#include "answermodal.h"
#include "core/business/uCore.h"
#include "core/business/uDictionary.h"
#include "core/shell/udmMain.h"
#include "core/shell/ufrmMDIMain.h"
#include "core/shell/uScreenRegistry.h"
#include "core/widgets/uJHComboBox.h"
#include "pgtest.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"
#include "scriptedmessages.h"
#include "setup/clients/uItems.h"
#include "setup/clients/ufrmAddItem.h"
#include "setup/clients/ufrmItems.h"
#include "setup/uSetupRegistration.h"
#include "testdb.h"
#include "testhelpers.h"
#include "testvalues.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <memory>
#include <string>

namespace {

// Three clients, the user seeing the first two; one customer and one product per
// client, and an item of each (the second deactivated). All rows are the test's own.
class ItemsTest : public ::testing::Test
{
protected:
    // Shared by the inserted sysusers row, the session user and clean(); the add test also expects
    // this number as createuid, so the literal 5392 there must follow a change here.
    static constexpr int kUser = 5392;

    // Builds the data first and the session second: the dictionary and the user's clients are
    // loaded from tables, so both loads have to follow the inserts.
    void SetUp() override
    {
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        messages->setStrict(true);
        // A run that stopped before TearDown leaves rows behind, and the fixed numbers and uid
        // below would then be inserted beside them.
        clean();
        // Counts from 1 so that the index matches the digit in the texts: client[2] is PIC2, with
        // customer PIK2 and product PI-2. The ids themselves come from sequences and differ from
        // run to run.
        for (int i = 1; i <= 3; ++i) {
            const std::string n = S(i);
            client[i] = Int("insert into clients (clientid, clientno, clientname, clientdesc) values "
                            "(nextval('gen_clientid'), 'PIC" + n + "', 'PI client " + n + "', 'PI client " + n +
                            "') returning clientid");
            customer[i] = Int("insert into customers (customerid, clientid, customerno, customerdesc) values "
                              "(nextval('gen_customerid'), " + S(client[i]) + ", 'PIK" + n + "', 'PI customer " + n +
                              "') returning customerid");
            // The three products share the style PIS, so one style search reaches all of them and
            // leaves the narrowing to the filter under test.
            productID[i] = Int("insert into productmaster (productid, skuno, styleno, styledesc) values "
                               "(nextval('gen_productid'), 'PI-" + n + "', 'PIS', 'PI style') returning productid");
        }
        item[1] = newItem(productID[1], customer[1], "1003", "'A'");
        item[2] = newItem(productID[2], customer[2], "1004", "'B'");
        // Active and of the searched style, so nothing but the client restriction can keep this
        // item out of the list.
        item[3] = newItem(productID[3], customer[3], "1003", "'C'");
        // The user gets clients 1 and 2 but not 3. The CUSTOMER key supplies the word that the add
        // dialog must show in "Please select a Store".
        testdb::exec("insert into sysusers (uid, userno, username, usersurname, statusid, createuid) values (" +
                     S(kUser) + ", 'PIUSR', 'Ida', 'Items', 1001, 0);"
                     "insert into sysusers_clients (uid, clientid) values (" + S(kUser) + ", " + S(client[1]) + "), (" +
                     S(kUser) + ", " + S(client[2]) + ");"
                     "insert into systemkeys (key_name, key_type, key_value) values ('CUSTOMER', 'Dictionary', "
                     "'Store')");
        gDictionary->LoadDictionaryList();
        // LoadUserClients takes no argument and works for the current user, so FUID has to be set
        // before it is called.
        gCore->User().FUID = kUser;
        gCore->User().FActions = QStringList{"MNUITEMS", "ITEMS_NEW", "ITEMS_CLONE", "ITEMS_DELETE"};
        gCore->LoadUserClients();
    }

    // Destroys the screen before the data module, and reloads the dictionary once the CUSTOMER key
    // is gone, so that the word "Store" does not carry over into the next test.
    void TearDown() override
    {
        screen.reset();
        testdb::exec("delete from systemkeys where key_type = 'Dictionary' and key_name = 'CUSTOMER'");
        gDictionary->LoadDictionaryList();
        dm.reset();
        clean();
    }

    // Deletes children before parents because the foreign keys are in force: huline before items,
    // items before products and customers, sysusers_clients before users and clients. The trigger
    // goes first, since a toggle test that stopped early may have left it on items. Raising
    // client_min_messages keeps the "does not exist" notice quiet when there is no trigger.
    static void clean()
    {
        testdb::exec("set client_min_messages = warning; drop trigger if exists items_pi_fail on items;"
                     "delete from huline where huid in (select huid from huheader where huno like 'PI%');"
                     "delete from huheader where huno like 'PI%';"
                     "delete from items where productid in (select productid from productmaster where skuno like 'PI-%');"
                     "delete from productmaster where skuno like 'PI-%';"
                     "delete from customers where customerno like 'PIK%';"
                     "delete from sysusers_clients where uid = " + S(kUser) + ";"
                     "delete from sysusers where uid = " + S(kUser) + ";"
                     "delete from clients where clientno like 'PIC%'");
    }

    // The status and attribute are pasted into the statement as SQL text, so a string attribute
    // must bring its own quotes, as in "'A'".
    static int newItem(int product, int cust, const std::string &status, const std::string &att1)
    {
        return Int("insert into items (itemid, productid, customerid, statusid, itematt1) values (nextval('gen_itemid'), " +
                   S(product) + ", " + S(cust) + ", " + status + ", " + att1 + ") returning itemid");
    }

    // The fixture keeps ownership of the screen; the returned pointer is valid until the next
    // open() or TearDown.
    TfrmItems *open()
    {
        screen = std::make_unique<TfrmItems>();
        screen->show();
        return screen.get();
    }

    // Returns the listed ids in ascending order, so that tests do not depend on the screen's
    // sorting. A closed query gives the same empty list as a search without hits, which is why one
    // test checks Active() itself. The walk leaves the cursor at the end, so a caller that needs a
    // row must Locate it again.
    QList<int> listed() const
    {
        QList<int> ids;
        TPgQuery *q = screen->qryItems();
        if (!q->Active())
            return ids;
        for (q->First(); !q->Eof(); q->Next())
            ids << q->FieldByName("ITEMID").AsInteger();
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // Searches by the PI style, the status box as it is.
    void search(const QString &statusText = "[all]")
    {
        screen->Filter("edtStyle")->setText("PIS");
        // Set on every call, so plain search() covers all statuses whatever was chosen before.
        screen->cmbStatus()->setCurrentText(statusText);
        // A SKU left by an earlier step would narrow the result further.
        screen->Filter("edtSKU")->clear();
        messages->clear();
        // Goes to ShowItems rather than ShowClick, which can put a question about long load times
        // in front of the search.
        screen->ShowItems();
    }

    // Marks rows by moving the dataset cursor to each id and passing its record number to the
    // grid. It adds to the selection and clears nothing. A failed ASSERT leaves this helper but
    // not the calling test.
    void select(const QList<int> &ids)
    {
        TPgQuery *q = screen->qryItems();
        for (int id : ids) {
            ASSERT_TRUE(q->Locate("ITEMID", id));
            screen->grdItems()->SelectRecord(q->RecNo());
        }
    }

    // Reads the table and not the grid, so it proves that a change was stored.
    int status(int id) const { return Int("select statusid from items where itemid = " + S(id)); }

    // Declared before dm and screen, so it is destroyed after them.
    ScopedScriptedMessages messages;
    std::unique_ptr<TdmMain> dm;
    std::unique_ptr<TfrmItems> screen;
    // Slot 0 is unused; the indexes 1 to 3 match the digits in the row texts.
    int client[4] = {}, customer[4] = {}, productID[4] = {}, item[4] = {};
};

// Checks the opening state first, then varies one filter at a time over the same three items, so
// that each expected list can be traced to one restriction.
TEST_F(ItemsTest, TheListShowsOnlyTheUsersClientsByTheFilters)
{
    open();
    EXPECT_EQ(screen->cmbStatus()->currentText(), "Active only");
    // The site's standard words: Grade and SO, the third attribute unused.
    EXPECT_EQ(screen->AttLabel(1)->text(), "Grade");
    EXPECT_EQ(screen->AttLabel(2)->text(), "SO");
    EXPECT_FALSE(screen->Filter("edtItemAtt3")->isEnabled());
    ASSERT_NE(screen->grdItems()->FindColumn("ITEMATT1"), nullptr);
    EXPECT_EQ(screen->grdItems()->FindColumn("ITEMATT1")->Title(), "Grade");
    EXPECT_EQ(screen->cmbClient()->currentText(), "[all]");

    search("[all]");
    // All three items match the style and the status box excludes none, yet item 3 is missing
    // because its client is not the user's.
    EXPECT_EQ(listed(), (QList<int>{item[1], item[2]}));
    search("Active only");
    EXPECT_EQ(listed(), QList<int>{item[1]});
    search("Deactivated only");
    EXPECT_EQ(listed(), QList<int>{item[2]});

    screen->cmbStatus()->setCurrentText("[all]");
    screen->cmbClient()->setCurrentText("PI client 2");
    // After the change the customer box must stand at "[all]", so the next search is narrowed by
    // the client alone.
    screen->cmbClient()->Change();
    EXPECT_EQ(screen->cmbCustomer()->currentText(), "[all]");
    search();
    EXPECT_EQ(listed(), QList<int>{item[2]});
    screen->cmbClient()->setCurrentText("[all]");
    screen->cmbClient()->Change();
    // Item 3 is the one with attribute C. An empty result with the client box at "[all]" shows
    // that "[all]" still means the user's own clients.
    screen->Filter("edtItemAtt1")->setText("C");
    search();
    EXPECT_TRUE(listed().isEmpty()); // the third client's item, out of reach
    screen->Filter("edtItemAtt1")->clear();

    // Without clients nothing is asked of the database.
    gCore->User().FClientIDs.clear();
    // PI-1 belongs to item 1, so the filter itself is not what stops this search.
    screen->Filter("edtSKU")->setText("PI-1");
    messages->clear();
    screen->ShowClick();
    EXPECT_EQ(messages->last(), "Could not find any clients");
}

// Runs the same SKU search twice: the button asks and is told No, then Enter in the field searches
// without a question.
TEST_F(ItemsTest, AShortSearchAsksFirstAndEnterSearchesAtOnce)
{
    open();
    screen->Filter("edtSKU")->setText("PI-1");
    screen->cmbStatus()->setCurrentText("[all]");
    messages->answer(mrNo);
    screen->ShowClick();
    ASSERT_EQ(messages->count(), 1);
    EXPECT_TRUE(messages->last().startsWith("Your current search selection may cause long load times."));
    // An inactive query, unlike an empty one, shows that the search was never run.
    EXPECT_FALSE(screen->qryItems()->Active());

    messages->clear();
    emit screen->Filter("edtSKU")->returnPressed();
    EXPECT_EQ(messages->count(), 0);
    EXPECT_EQ(listed(), QList<int>{item[1]});
}

// The bad values sit around the 32-bit range: 2147483648 is one above its maximum and -2147483649
// one below its minimum. 9223372036854775807 still fits in 64 bits, so a wider parse would let it
// through, and "12x" is no number at all. Each must give the same message with the typed text in
// it.
TEST_F(ItemsTest, AnIdFilterBeyondTheKeysRangeIsRefusedBeforeTheServer)
{
    open();
    for (const char *field : {"edtItemID", "edtProductID"})
        for (const char *value : {"2147483648", "9223372036854775807", "-2147483649", "12x"}) {
            screen->Filter(field)->setText(QLatin1String(value));
            messages->clear();
            emit screen->Filter(field)->returnPressed();
            EXPECT_EQ(messages->last(), QStringLiteral("'%1' is not a valid integer value").arg(QLatin1String(value)))
                << field << " " << value;
            // Otherwise a bad item id would still be in its box while edtProductID is tried.
            screen->Filter(field)->clear();
        }
    // The status box still has its opening value "Active only", which item 1 satisfies, so a valid
    // id finds it.
    screen->Filter("edtItemID")->setText(QString::number(item[1]));
    messages->clear();
    emit screen->Filter("edtItemID")->returnPressed();
    EXPECT_EQ(messages->count(), 0);
    EXPECT_EQ(listed(), QList<int>{item[1]});
}

// Follows two items through three toggles: 1003 becomes 1004, and both 1004 and 1070 become 1003.
// The last toggle fails halfway to show that the batch is one transaction.
TEST_F(ItemsTest, ToggleFlipsTheSelectedItemsAllOrNone)
{
    // Gives item 2 a status that is neither 1003 nor 1004, to show that toggling such an item
    // makes it 1003.
    testdb::exec("update items set statusid = 1070 where itemid = " + S(item[2]));
    open();
    search();
    screen->ToggleStatusClick();
    EXPECT_EQ(messages->last(), "Please select one or more records first");

    select({item[1], item[2]});
    messages->clear();
    screen->ToggleStatusClick();
    EXPECT_EQ(messages->count(), 0);
    EXPECT_EQ(status(item[1]), 1004);
    EXPECT_EQ(status(item[2]), 1003);
    // Takes item 1 alone back to 1003, so both items start the failing toggle with the same
    // status.
    select({item[1]});
    screen->ToggleStatusClick();
    EXPECT_EQ(status(item[1]), 1003);

    // The second update fails: the first one is rolled back with it.
    testdb::exec("create or replace function public.pi_fail_items() returns trigger language plpgsql as $$ begin "
                 "if new.itemid = " + S(item[2]) + " then raise exception 'PI refused'; end if; return new; end $$");
    // The trigger runs before each row's update and raises an error for item 2; item 1 passes.
    testdb::exec("create trigger items_pi_fail before update on items for each row execute function "
                 "public.pi_fail_items()");
    select({item[1], item[2]});
    messages->clear();
    screen->ToggleStatusClick();
    EXPECT_TRUE(messages->last().contains("PI refused"));
    // 1004 here would mean that the first update had been kept although the second one failed.
    EXPECT_EQ(status(item[1]), 1003);
    EXPECT_EQ(status(item[2]), 1003);
    // The trigger depends on the function, so it has to be dropped first.
    testdb::exec("drop trigger items_pi_fail on items; drop function public.pi_fail_items()");
}

TEST_F(ItemsTest, AnItemWithStockIsNotDeletedAndNeitherIsTheRestOfTheBatch)
{
    // One batch lets currval pick up the huid that nextval has just drawn, both for the number and
    // for the line. The number starts with PI, which is how clean() finds these rows.
    testdb::exec("insert into huheader (huid, huno, hutypeid, statusid) values (nextval('gen_huid'), 'PI' || "
                 "currval('gen_huid'), 1, 1053);"
                 "insert into huline (hulineid, huid, itemid, unitqty, statusid) values (nextval('gen_hulineid'), "
                 "currval('gen_huid'), " + S(item[2]) + ", 1, 1053)");
    open();
    search();
    select({item[1], item[2]});
    messages->answer(mrYes);
    screen->DeleteItemClick();
    // The first message is the question, the second the refusal.
    ASSERT_EQ(messages->count(), 2);
    EXPECT_EQ(messages->shown()[0].text, "Are you sure you want to delete these  2 item(s)?");
    EXPECT_EQ(messages->last(),
              "You can not delete this item, because there are other data linked to it already.\r\n\r\n"
              "This data might might include purchase orders, inventory, orders, and movements or adjustments "
              "transactions.\r\n\r\n[Foreign key: fk_huline_items]");
    // Item 1 has no stock and could have been deleted alone; that both remain shows that the batch
    // was undone as a whole.
    EXPECT_EQ(Int("select count(*) from items where itemid in (" + S(item[1]) + ", " + S(item[2]) + ")"), 2);

    // Reads the list again and picks item 1 alone, so the item with stock is no longer part of the
    // batch.
    search();
    select({item[1]});
    messages->clear();
    messages->answer(mrYes);
    screen->DeleteItemClick();
    EXPECT_EQ(messages->count(), 1);
    EXPECT_EQ(Int("select count(*) from items where itemid = " + S(item[1])), 0);
    // No search comes between the delete and this check, so DeleteItemClick itself must have
    // refreshed the list.
    EXPECT_EQ(listed(), QList<int>{item[2]});
}

// Clears up one missing choice at a time, so the messages appear in the order client, customer,
// product. Then it tries a batch with a duplicate and the same batch without one.
TEST_F(ItemsTest, AddItemChecksAndAddsAllOrNone)
{
    // A product that has no item yet; its number fits the PI- pattern, so clean() removes it too.
    const int extra = Int("insert into productmaster (productid, skuno, styleno, styledesc) values "
                          "(nextval('gen_productid'), 'PI-4', 'PIS', 'PI style') returning productid");
    TfrmAddItem dialog;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Add Item");
    dialog.Field("edtStyle")->setText("PIS");
    dialog.ShowProducts();
    ASSERT_TRUE(dialog.qryProducts()->Active());

    dialog.cmbClient()->setCurrentIndex(-1);
    dialog.AddItemClick();
    EXPECT_EQ(messages->last(), "Please select a client");
    dialog.cmbClient()->setCurrentText("PI client 1");
    dialog.cmbClient()->Change();
    dialog.cmbCustomer()->setCurrentIndex(-1);
    dialog.AddItemClick();
    EXPECT_EQ(messages->last(), "Please select a Store");
    dialog.cmbCustomer()->setCurrentText("PI customer 1");
    dialog.AddItemClick();
    EXPECT_EQ(messages->last(), "Please select a product");

    // The second product already has this item: none is added.
    auto pick = [&](const QList<int> &products) {
        // Starts from an empty selection, so that exactly the given products are marked.
        dialog.grdProducts()->clearSelection();
        for (int id : products) {
            ASSERT_TRUE(dialog.qryProducts()->Locate("PRODUCTID", id));
            dialog.grdProducts()->SelectRecord(dialog.qryProducts()->RecNo());
        }
    };
    // The stored attribute is "A", so the duplicate is found only if the spaces are trimmed before
    // the comparison.
    dialog.Field("edtItemAtt1")->setText(" A ");
    pick({productID[2], productID[1], extra});
    messages->clear();
    dialog.AddItemClick();
    EXPECT_EQ(messages->last(), "Item already exists");
    const std::string ours = "select count(*) from items where customerid = " + S(customer[1]);
    // The one row is item 1 from SetUp. Products 2 and 4 were new to this customer, so a higher
    // count would mean a partly added batch.
    EXPECT_EQ(Int(ours), 1);
    EXPECT_NE(dialog.result(), QDialog::Accepted);

    // With attribute N none of the three products has a matching item, and the selection from
    // pick() is still in place.
    dialog.Field("edtItemAtt1")->setText("N");
    dialog.Field("edtItemAttValue1")->setText("2.5");
    messages->clear();
    dialog.AddItemClick();
    EXPECT_EQ(messages->count(), 0) << messages->last().toStdString();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Each entry reads status, user, first attribute, its value and second attribute, with a blank
    // attribute stored as NULL. The three entries are identical, so the order in which string_agg
    // joins them does not matter.
    EXPECT_EQ(testdb::scalar("select string_agg(statusid || ':' || createuid || ':' || itematt1 || ':' || "
                             "itemattvalue1 || ':' || coalesce(itematt2, 'NULL'), ',') from items where customerid = " +
                             S(customer[1]) + " and itematt1 = 'N'"),
              "1003:5392:N:2.5:NULL,1003:5392:N:2.5:NULL,1003:5392:N:2.5:NULL");
}

// Sends a real key event instead of emitting returnPressed, because a QDialog answers an unhandled
// Enter by pressing its default button. With no client chosen, an attempt to add would show a
// message.
TEST_F(ItemsTest, EnterInAddItemsFilterOnlySearches)
{
    TfrmAddItem dialog;
    dialog.show();
    dialog.cmbClient()->setCurrentIndex(-1);
    dialog.Field("edtSKU")->setText("PI-2");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(dialog.Field("edtSKU"), &enter);
    EXPECT_EQ(messages->count(), 0) << messages->last().toStdString(); // no "Please select a client"
    ASSERT_TRUE(dialog.qryProducts()->Active());
    EXPECT_EQ(dialog.qryProducts()->RecordCount(), 1);
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(ItemsTest, AddItemHidesTheAttributesTheSiteDoesNotUse)
{
    // The standard dictionary marks ItemAtt3 to ItemAtt5 "[none]".
    ASSERT_EQ(gDictionary->GetValue("ITEMATT3"), "[none]");
    TfrmAddItem dialog;
    // isVisible() is false for children of a window that is not shown, so the checks on the used
    // fields need this.
    dialog.show();
    for (const QLabel *label : dialog.findChildren<QLabel *>())
        EXPECT_NE(label->text(), "[none]");
    EXPECT_FALSE(dialog.Field("edtItemAtt3")->isVisible());
    EXPECT_TRUE(dialog.Field("edtItemAtt1")->isVisible());
    EXPECT_TRUE(dialog.Field("edtItemAttValue1")->isVisible());
}

TEST_F(ItemsTest, CloneOpensTheDialogOnTheItemsClientCustomerAndProduct)
{
    open();
    search();
    ASSERT_TRUE(screen->qryItems()->Locate("ITEMID", item[2]));
    QString client, cust, sku, att1;
    int products = -1;
    // The handler is set up before the menu action because the dialog runs modally inside
    // trigger(). It copies the values into locals, to be compared once the dialog has closed.
    auto done = answerModalOf<TfrmAddItem>([&](TfrmAddItem *d) {
        client = d->cmbClient()->currentText();
        cust = d->cmbCustomer()->currentText();
        sku = d->Field("edtSKU")->text();
        att1 = d->Field("edtItemAtt1")->text();
        // -1 keeps "query not open" apart from "no rows found".
        products = d->qryProducts()->Active() ? d->qryProducts()->RecordCount() : -1;
        d->reject();
    });
    screen->PopupItem("miCloneItem")->trigger();
    waitForAnswer(done);
    EXPECT_EQ(client, "PI client 2");
    EXPECT_EQ(cust, "PI customer 2");
    EXPECT_EQ(sku, "PI-2");
    EXPECT_EQ(att1, "B");
    EXPECT_EQ(products, 1);
}

// Takes the whole path from menu click to screen: the registry supplies the screen, the hooks
// replace the login and session work, and the window must end up with one child of the right type.
TEST_F(ItemsTest, BaseDataItemsOpensTheListThroughTheRegistry)
{
    TScreenRegistry registry;
    RegisterSetupScreens(registry);
    TfrmMDIMain window(registry);
    // Asks gCore for the right, and its action list holds MNUITEMS from SetUp.
    window.setRights({[](const QString &name) { return gCore->HasAction(name); }, [] { return true; }});
    TMainWindowHooks hooks;
    // Accepts the login at once, so no login dialog appears.
    hooks.login = [](QWidget *) {
        TLoginResult result;
        result.accepted = true;
        return result;
    };
    hooks.endSession = [] {};
    hooks.resetUser = [] {};
    hooks.checkConnection = [] {};
    hooks.enableVIXReports = [] { return false; };
    window.setHooks(hooks);
    window.show();
    window.clickItem("mnuLogin");
    window.clickItem("mnuItems");
    ASSERT_EQ(window.childScreens().size(), 1);
    auto *opened = qobject_cast<TfrmItems *>(window.childScreens().front());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->windowTitle(), "Items");
}

} // namespace

namespace {

// Shows that uniq_items_1 covers the attributes but not their values: product 1 already has a to e
// with value 1, and adding a to e with value 2 is still refused.
TEST_F(ItemsTest, ItemsDifferingOnlyInAValueAreOneForTheDatabase)
{
    const std::string atts = "itematt1 = 'a', itematt2 = 'b', itematt3 = 'c', itematt4 = 'd', itematt5 = 'e'";
    testdb::exec("update items set " + atts + ", itemattvalue1 = 1 where itemid = " + S(item[1]));
    TPgQuery query(&dm->dbMain(), nullptr);
    try {
        // Product 3 comes first and has no such item, so its insert has something to lose when
        // product 1 fails.
        TCItems(*gCore, query).AddItems({productID[3], productID[1]}, customer[1], {"a", "b", "c", "d", "e"},
                                        {"2", "", ""});
        ADD_FAILURE() << "the second insert was accepted";
    } catch (const std::exception &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("uniq_items_1")) << e.what();
    }
    // Still the one item from SetUp, so the insert for product 3 was rolled back as well.
    EXPECT_EQ(Int("select count(*) from items where customerid = " + S(customer[1])), 1);
}

} // namespace
