/*
 * Runs the setup screens and dialogs for clients, customers, accounts, storage locations,
 * departments and references against a live database. The fixture inserts rows with fixed ids
 * before each test and afterwards deletes them, and what the tests added, by id or prefix. Tests
 * fill fields and call the click handlers directly, then compare the last scripted message and the
 * stored row. Several columns are often joined into one expected string, so its parts must be read
 * in the order of the select. The session user, its clients and the dictionary are global state,
 * set up before the screen that needs them is built.
 */
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/business/uDictionary.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "platform/grid/dbgrid.h"
#include "pgtest.h"
#include "scriptedmessages.h"
#include "setup/clients/uCustomers.h"
#include "setup/codes/uDepartments.h"
#include "setup/clients/ufrmClients.h"
#include "setup/clients/ufrmCustomerReferences.h"
#include "setup/clients/ufrmCustomers.h"
#include "setup/clients/ufrmEditAccount.h"
#include "setup/clients/ufrmEditCustomer.h"
#include "setup/codes/ufrmEditDepartment.h"
#include "setup/clients/ufrmStorageLocations.h"
#include "testdb.h"
#include "testhelpers.h"
#include "testvalues.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>

#include <functional>
#include <memory>
#include <string>

namespace {

// Clients 9601 (customers 9611, 9612) and 9602 (customer 9621), a rule set 9631, an
// account type 9641, a building 9651 and departments PTD1 and PTD2 (PTD2 used by a
// product); the session user is 9691.
class PartiesTest : public ::testing::Test
{
protected:
    // Sets the session user to 9691 without giving it a sysusers row; GiveClients has to allow for
    // that when it links clients to the user.
    void SetUp() override
    {
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        gCore->User().FUID = 9691;
        // The replica role switches off ordinary triggers, foreign key checks among them, so the
        // rows can go in any order: customer 9611 names rule set 9631 before it exists. The role
        // must go back to origin at the end, because tests that insert through testdb later rely
        // on normal checking.
        testdb::exec(
            "set session_replication_role = replica;"
            "insert into clients (clientid, clientno, clientname, clientdesc, createuid) values "
            "(9601, 'PT1', 'Party one', 'Party client one', 1), (9602, 'PT2', 'Party two', 'Party client two', 1);"
            "insert into customers (customerid, clientid, customerno, customerdesc, autorouteid) values "
            "(9611, 9601, 'PT-A', 'Party customer A', 9631), (9612, 9601, 'PT-B', 'Party customer B', null), "
            "(9621, 9602, 'PT-C', 'Party customer C', null);"
            "insert into autoroute (autorouteid, autorouteno, createuid) values (9631, 'PTROUTE', 1);"
            "insert into accounttypes (accounttypeid, accounttypeno, accounttypedesc) values (9641, 'PTT', 'Party type');"
            "insert into buildings (buildingid, buildingno, buildingdesc) values (9651, 'PTB', 'Party building');"
            "insert into departments (departmentno, departmentdesc) values ('PTD1', 'Party dept one'), "
            "('PTD2', 'Party dept two');"
            "insert into productmaster (productid, skuno, departmentno) values (9661, 'PT-SKU-1', 'PTD2');"
            "set session_replication_role = origin");
        gDictionary->LoadDictionaryList();
    }
    // Removes the fixture's rows and those the tests create, such as client PT3 or customer
    // PT-NEW, by matching their prefixes. New test rows have to keep to these prefixes or they
    // stay in the database.
    void TearDown() override
    {
        // Foreign keys are off here, but the order still counts: accounts are found through their
        // customers and sysusers_clients through the clients, so both must go before the rows they
        // are looked up by.
        testdb::exec(
            "set session_replication_role = replica;"
            "delete from systemkeys where key_name = 'CUSTOMER' and key_type = 'Dictionary';"
            "delete from customer_references where customerid in (9611, 9612, 9621) or reference like 'PTREF%';"
            "delete from customer_buildings where buildingid = 9651;"
            "delete from accounts where customerid in (select customerid from customers where customerno like 'PT-%');"
            "delete from customers where customerno like 'PT-%';"
            "delete from sysusers_clients where clientid in (select clientid from clients where clientno like 'PT%');"
            "delete from orderheader where orderid = 9671;"
            "delete from clients where clientno like 'PT%';"
            "delete from autoroute where autorouteid = 9631; delete from accounttypes where accounttypeid = 9641;"
            "delete from buildings where buildingid = 9651; delete from productmaster where productid = 9661;"
            "delete from departments where departmentno like 'PTD%';"
            "set session_replication_role = origin");
        // The CUSTOMER word may have been set by a test; reloading after its deletion stops it
        // from reaching the next one.
        gDictionary->LoadDictionaryList();
        dm.reset();
    }

    // Stores the word and reloads the dictionary, so it must run before the dialog that should
    // show it is built. The word is pasted into the SQL and may not contain a quote.
    static void SetCustomerWord(const char *word)
    {
        testdb::exec(std::string("insert into systemkeys (key_name, key_type, key_value) values ('CUSTOMER', "
                                 "'Dictionary', '")
                     + word + "')");
        gDictionary->LoadDictionaryList();
    }

    // The session user's clients, as the login loads them.
    static void GiveClients(const std::string &ids)
    {
        // The ids are a comma-separated list pasted into the IN clause, such as "9601, 9602".
        // Foreign keys are switched off because the fixture creates no sysusers row for 9691.
        testdb::exec("set session_replication_role = replica;"
                     "insert into sysusers_clients (uid, clientid) select 9691, clientid from clients where clientid in ("
                     + ids + "); set session_replication_role = origin");
        // Loads for the current session user, so FUID must be 9691 by now for the new links to be
        // found.
        gCore->LoadUserClients();
    }

    std::unique_ptr<TdmMain> dm;
};

// Takes the edit panel through a refused save, a cancel, a good save and an edit. The row count is
// compared after the first two to show that neither wrote anything.
TEST_F(PartiesTest, ClientsPanelChecksSavesWithTheUserAndDefaultsAndCancels)
{
    ScopedScriptedMessages messages;
    TfrmClients screen;
    screen.show();
    // The table may hold other clients as well, so later counts are compared with this one and not
    // with a fixed number.
    const int before = Int("select count(*) from clients");

    screen.AddClick();
    EXPECT_TRUE(screen.pnlEdit()->isVisible());
    EXPECT_FALSE(screen.grdClients()->isEnabled());
    // Spaces alone must count as no number.
    screen.field(QStringLiteral("edtNo"))->setText(QStringLiteral("   "));
    screen.field(QStringLiteral("edtName"))->setText(QStringLiteral("Party new"));
    screen.SaveClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Please enter a number"));
    EXPECT_TRUE(screen.pnlEdit()->isVisible());
    // A refused save keeps what the user typed.
    EXPECT_EQ(screen.field(QStringLiteral("edtName"))->text(), QStringLiteral("Party new"));
    EXPECT_EQ(Int("select count(*) from clients"), before);

    screen.CancelClick();
    EXPECT_FALSE(screen.pnlEdit()->isVisible());
    EXPECT_TRUE(screen.grdClients()->isEnabled());
    EXPECT_EQ(Int("select count(*) from clients"), before);

    screen.AddClick();
    // The surrounding spaces must be trimmed, because the query below looks for exactly 'PT3'.
    screen.field(QStringLiteral("edtNo"))->setText(QStringLiteral(" PT3 "));
    screen.field(QStringLiteral("edtName"))->setText(QStringLiteral("Party three"));
    screen.field(QStringLiteral("edtDescription"))->setText(QStringLiteral(" Party client three "));
    screen.field(QStringLiteral("edtEmail"))->setText(QStringLiteral("three@party.example"));
    screen.SaveClick();
    EXPECT_FALSE(screen.pnlEdit()->isVisible());
    // In SQL a NULL in any part makes the whole joined text NULL, so this also proves that each of
    // the six columns was filled. The three component names were not typed in anywhere above.
    EXPECT_EQ(testdb::scalar("select clientdesc || '/' || email || '/' || createuid || '/' || kanbancards_componentname "
                             "|| '/' || despatchnote_componentname || '/' || duconfirmnote_componentname from clients "
                             "where clientno = 'PT3'"),
              "Party client three/three@party.example/9691/frxKanbanCardsLandscape/frxDespatchNote/frxDUConfirmNote");
    // Counts the component name columns of clients that have no default; the screen offers no
    // value for them here, so each needs one in the table.
    EXPECT_EQ(Int("select count(*) from information_schema.columns where table_name = 'clients' and column_name "
                        "like '%_componentname' and column_default is null"),
              0);

    // An edit writes the editing user.
    gCore->User().FUID = 9692;
    // The edit works on the dataset's current row, so the cursor is moved to client 9601 first.
    ASSERT_TRUE(screen.dtClients()->Locate(QStringLiteral("CLIENTID"), 9601, 0));
    screen.EditClick();
    EXPECT_EQ(screen.EditMode(), QStringLiteral("EDIT"));
    EXPECT_EQ(screen.field(QStringLiteral("edtDescription"))->text(), QStringLiteral("Party client one"));
    screen.field(QStringLiteral("edtContact"))->setText(QStringLiteral("Somebody"));
    screen.SaveClick();
    // The row was inserted with createuid 1, so 9692 shows that an edit overwrites it with the
    // current user.
    EXPECT_EQ(testdb::scalar("select createuid || contact from clients where clientid = 9601"), "9692Somebody");
}

// Tries to delete a client linked to a user and one used by an order, then the first again with
// its link removed. The client must survive every attempt, either through a foreign key or through
// the answer No.
TEST_F(PartiesTest, DeletingAClientThatAUserOrAnOrderUsesFailsWithTheDatabasesText)
{
    // Runs with foreign keys in force, so the link borrows the lowest existing uid instead of
    // making one up.
    testdb::exec("insert into sysusers_clients (uid, clientid) select min(uid), 9601 from sysusers;"
                 "insert into orderheader (orderid, orderno, clientid) values (9671, 'PT-ORDER', 9602)");
    ScopedScriptedMessages messages;
    TfrmClients screen;
    screen.show();
    for (int id : {9601, 9602}) {
        ASSERT_TRUE(screen.dtClients()->Locate(QStringLiteral("CLIENTID"), id, 0));
        messages->answer(mrYes);
        screen.DeleteClick();
        EXPECT_TRUE(messages->last().contains(QStringLiteral("foreign key"), Qt::CaseInsensitive))
            << messages->last().toStdString();
        EXPECT_EQ(Int("select count(*) from clients where clientid = " + std::to_string(id)), 1);
    }
    // From here on, client 9601 is held by its customers 9611 and 9612 and no longer by a user.
    testdb::exec("delete from sysusers_clients where clientid = 9601; delete from orderheader where orderid = 9671");
    ASSERT_TRUE(screen.dtClients()->Locate(QStringLiteral("CLIENTID"), 9601, 0));
    messages->answer(mrNo);
    screen.DeleteClick();
    // The question is still the last message, so after the answer No the screen went no further.
    EXPECT_EQ(messages->last(), QStringLiteral("Are you sure that you want to delete client \"Party client one\"?"));
    EXPECT_EQ(Int("select count(*) from clients where clientid = 9601"), 1);
    // A client with customers is still refused.
    messages->answer(mrYes);
    screen.DeleteClick();
    EXPECT_EQ(Int("select count(*) from clients where clientid = 9601"), 1);
}

// Gives the user a single client and expects the screen to fill itself from there: the client is
// chosen, its customers are listed, and the accounts follow the current customer.
TEST_F(PartiesTest, WithOneClientItIsSelectedAndItsCustomersAndAccountsLoad)
{
    // The account belongs to 9611; customer 9612 has none, which the last check relies on.
    testdb::exec("insert into accounts (accountid, customerid, accountno, accountdesc, accounttypeid, clientref, "
                 "billing_address1) values (9681, 9611, 'PTACC', 'Party account', 9641, 'REF', 'Line 1')");
    TestSession session(0, {QStringLiteral("Customers_New")});
    gCore->User().FUID = 9691;
    // Must come before the screen is built, since the screen picks its client from the list loaded
    // here.
    GiveClients("9601");
    {
        TfrmCustomers screen;
        screen.show();
        EXPECT_EQ(screen.cmbClients()->ActualInt(), 9601);
        // 9611 and 9612; customer 9621 belongs to the other client.
        ASSERT_EQ(screen.dtCustomers()->RecordCount(), 2);
        ASSERT_TRUE(screen.dtCustomers()->Locate(QStringLiteral("CUSTOMERID"), 9611, 0));
        // The customer row stores 9631, so the list must look up the rule set's number for
        // display.
        EXPECT_EQ(screen.dtCustomers()->FieldByName("AUTOROUTENO").AsString(), QStringLiteral("PTROUTE"));
        ASSERT_EQ(screen.dtAccounts()->RecordCount(), 1);
        EXPECT_EQ(screen.dtAccounts()->FieldByName("ACCOUNTTYPEDESC").AsString(), QStringLiteral("Party type"));
        screen.UpdateMenus();
        // The name must be that of an action in the given menu, because the result of findChild is
        // used directly.
        auto enabled = [&](QMenu *m, const char *name) {
            return m->findChild<QAction *>(QLatin1String(name))->isEnabled();
        };
        // The session holds Customers_New and nothing else, so adding a customer is allowed while
        // editing one and adding an account are not. The storage locations entry is enabled
        // without a right of its own.
        EXPECT_TRUE(enabled(screen.ppCustomers(), "miNewCustomer"));
        EXPECT_FALSE(enabled(screen.ppCustomers(), "miEditCustomer"));
        EXPECT_TRUE(enabled(screen.ppCustomers(), "miStorageLocations"));
        EXPECT_FALSE(enabled(screen.ppAccounts(), "miNewAccount"));
        // Moving the customer cursor must reload the accounts, and 9612 has none.
        ASSERT_TRUE(screen.dtCustomers()->Locate(QStringLiteral("CUSTOMERID"), 9612, 0));
        EXPECT_EQ(screen.dtAccounts()->RecordCount(), 0);
    }
}

// Compares the dialog without a CUSTOMER word, where titles and messages have a gap in its place,
// with the dialog after the word "Store" is set.
TEST_F(PartiesTest, TheCustomerDialogTakesTheDictionaryWord)
{
    ScopedScriptedMessages messages;
    {
        TfrmEditCustomer editor;
        editor.SetAddMode(9601);
        EXPECT_EQ(editor.windowTitle(), QStringLiteral("Add "));
        editor.btnOKClick();
        EXPECT_EQ(messages->last(), QStringLiteral(" number does not have a value"));
    }
    SetCustomerWord("Store");
    // A new dialog is built after the word was loaded; the first one was made without it.
    TfrmEditCustomer editor;
    editor.SetAddMode(9601);
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("Add Store"));
    editor.edtNo()->setText(QStringLiteral("  "));
    editor.btnOKClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Store number does not have a value"));
    // With the number filled in, the check moves on to the description.
    editor.edtNo()->setText(QStringLiteral("PT-N"));
    editor.btnOKClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Store description does not have a value"));
    EXPECT_NE(editor.result(), QDialog::Accepted);
    // Switches the same dialog from adding to editing, and the title must follow with the same
    // word.
    editor.SetEditMode(9611, QStringLiteral("PT-A"), QStringLiteral("Party customer A"), 9631);
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("Edit Store"));
}

// Shows the two sides of the rule set box: with the right, "[none]" is stored as NULL; without it,
// the box is disabled and a save must leave the stored rule set alone.
TEST_F(PartiesTest, NoneStoresNullOnAddAndEditAndWithoutTheRightAnEditKeepsTheRuleSet)
{
    ScopedScriptedMessages messages;
    {
        // The enclosing block ends this session before the one without rights begins below.
        TestSession session(0, {QStringLiteral("autoroute_customer_select")});
        TfrmEditCustomer editor;
        editor.SetAddMode(9601);
        EXPECT_TRUE(editor.cmbAutoRoute()->isEnabled());
        EXPECT_EQ(editor.cmbAutoRoute()->currentText(), QStringLiteral("[none]"));
        editor.edtNo()->setText(QStringLiteral("PT-NEW"));
        editor.edtDescription()->setText(QStringLiteral(" Party new "));
        editor.btnOKClick();
        ASSERT_EQ(editor.result(), QDialog::Accepted) << messages->last().toStdString();
        // coalesce turns a NULL rule set into readable text; without it the whole joined string
        // would be NULL. The expected value reads NULL, client 9601, the trimmed "Party new" and
        // user 9691.
        EXPECT_EQ(testdb::scalar("select coalesce(autorouteid::text, 'NULL') || clientid || customerdesc || createuid "
                                 "from customers where customerno = 'PT-NEW'"),
                  "NULL9601Party new9691");

        TfrmEditCustomer edit;
        edit.SetEditMode(9611, QStringLiteral("PT-A"), QStringLiteral("Party customer A"), 9631);
        EXPECT_EQ(edit.cmbAutoRoute()->currentText(), QStringLiteral("PTROUTE"));
        // Customer 9611 starts with rule set 9631, so this choice has to clear a stored value and
        // not just leave one empty.
        edit.cmbAutoRoute()->setCurrentIndex(edit.cmbAutoRoute()->findText(QStringLiteral("[none]")));
        edit.btnOKClick();
        EXPECT_EQ(testdb::scalar("select coalesce(autorouteid::text, 'NULL') from customers where customerid = 9611"),
                  "NULL");
    }
    // The edit above stored NULL, so the rule set is put back for the case without the right.
    testdb::exec("update customers set autorouteid = 9631 where customerid = 9611");
    TestSession session(0, {});
    TfrmEditCustomer edit;
    edit.SetEditMode(9611, QStringLiteral("PT-A"), QStringLiteral("Party customer A"), 9631);
    EXPECT_FALSE(edit.cmbAutoRoute()->isEnabled());
    edit.edtDescription()->setText(QStringLiteral("Party customer A2"));
    edit.btnOKClick();
    // The new description proves that the save took place; 9631 beside it proves that the disabled
    // box did not overwrite the rule set.
    EXPECT_EQ(testdb::scalar("select autorouteid || customerdesc from customers where customerid = 9611"),
              "9631Party customer A2");
}

// The fields pass the dialog's own checks, so the refusal comes from the database. The dialog must
// show that error, stay unaccepted and keep the typed number for another try.
TEST_F(PartiesTest, AFailingCustomerSaveKeepsTheDialogOpen)
{
    ScopedScriptedMessages messages;
    TfrmEditCustomer editor;
    editor.SetAddMode(9699); // no such client: the reference refuses it
    editor.edtNo()->setText(QStringLiteral("PT-X"));
    editor.edtDescription()->setText(QStringLiteral("Party x"));
    editor.btnOKClick();
    EXPECT_NE(editor.result(), QDialog::Accepted);
    EXPECT_TRUE(messages->last().contains(QStringLiteral("foreign key"), Qt::CaseInsensitive));
    EXPECT_EQ(editor.edtNo()->text(), QStringLiteral("PT-X"));
    EXPECT_EQ(Int("select count(*) from customers where customerno = 'PT-X'"), 0);
}

// Goes through the refusals on one dialog, then saves an account, and finally reopens that account
// in a second dialog to change one address line.
TEST_F(PartiesTest, AccountChecksRunInOrderAndAnEditUpdatesTheRow)
{
    // Each case spoils one field and keeps the other four good, so the expected message can come
    // from one check alone. The type flag says whether an account type is chosen.
    struct Case {
        const char *no, *desc;
        bool type;
        const char *address1, *ref, *message;
    } cases[] = {
        {" ", "d", true, "a", "r", "Please enter an account number"},
        {"N", " ", true, "a", "r", "Please enter an account description"},
        {"N", "d", false, "a", "r", "Please select an account type"},
        {"N", "d", true, " ", "r", "Please enter a billing address (line 1 required)"},
        {"N", "d", true, "a", " ", "Please enter the client's reference number to this account"},
    };
    ScopedScriptedMessages messages;
    TfrmEditAccount editor;
    for (const Case &c : cases) {
        // Resets the dialog for each case, as the same object is used for all five.
        editor.SetAddMode(9611);
        EXPECT_EQ(editor.windowTitle(), QStringLiteral("Add account"));
        editor.field(QStringLiteral("edtNo"))->setText(QLatin1String(c.no));
        editor.field(QStringLiteral("edtDescription"))->setText(QLatin1String(c.desc));
        // The third case skips this after two cases have chosen 9641, so it passes only if
        // SetAddMode clears the earlier choice. The index is found through ValueList, where the
        // ids stand as text.
        if (c.type)
            editor.cmbType()->setCurrentIndex(editor.cmbType()->ValueList().indexOf(QStringLiteral("9641")));
        editor.field(QStringLiteral("edtAddress1"))->setText(QLatin1String(c.address1));
        editor.field(QStringLiteral("edtReference"))->setText(QLatin1String(c.ref));
        editor.btnOKClick();
        EXPECT_EQ(messages->last(), QLatin1String(c.message));
        EXPECT_NE(editor.result(), QDialog::Accepted);
    }
    // None of the five refused cases may have left a row.
    EXPECT_EQ(Int("select count(*) from accounts where customerid = 9611"), 0);

    editor.SetAddMode(9611);
    editor.field(QStringLiteral("edtNo"))->setText(QStringLiteral(" PTACC "));
    editor.field(QStringLiteral("edtDescription"))->setText(QStringLiteral("Party account"));
    editor.cmbType()->setCurrentIndex(editor.cmbType()->ValueList().indexOf(QStringLiteral("9641")));
    editor.field(QStringLiteral("edtAddress1"))->setText(QStringLiteral("Line 1"));
    editor.field(QStringLiteral("edtReference"))->setText(QStringLiteral("REF1"));
    editor.btnOKClick();
    ASSERT_EQ(editor.result(), QDialog::Accepted) << messages->last().toStdString();
    const int id = Int("select accountid from accounts where customerid = 9611");
    // The expected text reads PTACC, type 9641, reference REF1 and user 9691. That the number
    // comes without spaces shows the trimming.
    EXPECT_EQ(testdb::scalar("select accountno || accounttypeid || clientref || createuid from accounts where accountid = "
                             + std::to_string(id)),
              "PTACC9641REF19691");

    TfrmEditAccount edit;
    // The braces hold the four address lines, of which just the first is filled; the second is
    // added below.
    edit.SetEditMode(id, 9611, QStringLiteral("PTACC"), QStringLiteral("Party account"), 9641,
                     {QStringLiteral("Line 1"), QString(), QString(), QString()}, QStringLiteral("REF1"));
    EXPECT_EQ(edit.windowTitle(), QStringLiteral("Edit account"));
    EXPECT_EQ(edit.cmbType()->ActualInt(), 9641);
    edit.field(QStringLiteral("edtAddress2"))->setText(QStringLiteral("Line 2"));
    edit.btnOKClick();
    EXPECT_EQ(edit.result(), QDialog::Accepted) << messages->last().toStdString();
    EXPECT_EQ(testdb::scalar("select billing_address2 from accounts where accountid = " + std::to_string(id)), "Line 2");
}

// Adds, repeats, edits and deletes one storage location of customer 9611, relying on the table's
// keys for the cases the dialog does not check itself.
TEST_F(PartiesTest, StorageLocationsCheckTheCodeAndTheKeyRefusesASecondRowPerBuilding)
{
    ScopedScriptedMessages messages;
    TestSession session(0, {QStringLiteral("Customers_Edit_SLOC")});
    TfrmStorageLocations dialog(nullptr, 9611);
    dialog.show();
    EXPECT_EQ(dialog.dtLocations()->RecordCount(), 0);
    dialog.NewClick();
    // The list is locked while a row is being edited, and released again after a successful save.
    EXPECT_FALSE(dialog.grdLocations()->isEnabled());
    dialog.cmbBuilding()->setCurrentIndex(dialog.cmbBuilding()->ValueList().indexOf(QStringLiteral("9651")));
    dialog.edtSLOC()->setText(QStringLiteral("  "));
    dialog.SaveClick();
    EXPECT_EQ(messages->last(), QStringLiteral("SLOC does not have a value"));
    dialog.edtSLOC()->setText(QStringLiteral(" S1 "));
    dialog.SaveClick();
    // The new row must appear without an explicit reload, so the save refreshes the list.
    EXPECT_EQ(dialog.dtLocations()->RecordCount(), 1);
    EXPECT_TRUE(dialog.grdLocations()->isEnabled());
    EXPECT_EQ(testdb::scalar("select sloc from customer_buildings where customerid = 9611"), "S1");

    // The same building is entered again with another code, so the primary key refuses it although
    // the two codes differ.
    dialog.NewClick();
    dialog.cmbBuilding()->setCurrentIndex(dialog.cmbBuilding()->ValueList().indexOf(QStringLiteral("9651")));
    dialog.edtSLOC()->setText(QStringLiteral("S2"));
    dialog.SaveClick();
    EXPECT_TRUE(messages->last().contains(QStringLiteral("pk_cust_buildings"), Qt::CaseInsensitive))
        << messages->last().toStdString();
    EXPECT_EQ(Int("select count(*) from customer_buildings where customerid = 9611"), 1);
    // The refused entry is still being edited, so it is given up before the existing row is
    // opened.
    dialog.CancelClick();

    dialog.EditClick();
    // The building is part of what identifies the row, so an edit may change the code but not the
    // building.
    EXPECT_FALSE(dialog.cmbBuilding()->isEnabled());
    dialog.edtSLOC()->setText(QStringLiteral("S3 "));
    dialog.SaveClick();
    // An edit keeps the trailing space, whereas adding " S1 " stored "S1". The bar after the code
    // makes that space visible in the comparison.
    EXPECT_EQ(testdb::scalar("select sloc || '|' from customer_buildings where customerid = 9611"), "S3 |");

    // A customer with a storage location is refused by the reference.
    EXPECT_TRUE(failureOf([] { TCCustomers(*gCore, gCore->Query()).DeleteCustomer(9611); })
                    .contains(QStringLiteral("fk_customer_buildings_1"), Qt::CaseInsensitive));
    // Queued just before the delete that asks for it.
    messages->answer(mrYes);
    dialog.DeleteClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Are you sure you want to delete the building relationship?"));
    EXPECT_EQ(dialog.dtLocations()->RecordCount(), 0);
}

// The fixture's product uses PTD2 and not PTD1, so PTD1 can be renamed and later deleted, while
// PTD2 can change nothing but its description.
TEST_F(PartiesTest, DepartmentsChangeTheCodeOnlyWhenUnused)
{
    ScopedScriptedMessages messages;
    TfrmEditDepartment editor;
    editor.SetAddMode();
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("Add department"));
    editor.edtDescription()->setText(QStringLiteral("x"));
    editor.btnOKClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Code does not have a value"));
    editor.edtCode()->setText(QStringLiteral("PTD3"));
    editor.edtDescription()->clear();
    editor.btnOKClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Description does not have a value"));
    EXPECT_NE(editor.result(), QDialog::Accepted);

    TCDepartments departments(*gCore, gCore->Query());
    // The first argument is the current code and the second the new one, so this renames PTD1 to
    // PTD9 and changes the description in the same step.
    departments.Save(QStringLiteral("PTD1"), QStringLiteral("PTD9"), QStringLiteral("Renamed"));
    EXPECT_EQ(testdb::scalar("select departmentdesc from departments where departmentno = 'PTD9'"), "Renamed");
    // The old code must be gone, which shows that the row was renamed and not copied.
    EXPECT_EQ(Int("select count(*) from departments where departmentno = 'PTD1'"), 0);

    TfrmEditDepartment edit;
    edit.SetEditMode(QStringLiteral("PTD2"), QStringLiteral("Party dept two"));
    edit.edtCode()->setText(QStringLiteral("PTD8"));
    edit.btnOKClick();
    // The 1 is the number of products using the code, here product 9661.
    EXPECT_EQ(messages->last(), QStringLiteral("This department cannot be changed - it is used by 1 product(s)"));
    EXPECT_NE(edit.result(), QDialog::Accepted);
    EXPECT_EQ(Int("select count(*) from departments where departmentno = 'PTD2'"), 1);
    // The description alone may change.
    edit.edtCode()->setText(QStringLiteral("PTD2"));
    // With the old code back in its box, the same dialog must accept the new description even
    // though the department is in use.
    edit.edtDescription()->setText(QStringLiteral("Still two"));
    edit.btnOKClick();
    EXPECT_EQ(edit.result(), QDialog::Accepted);

    // Calls the business class directly, so this refusal does not depend on any screen.
    EXPECT_EQ(failureOf([&] { departments.Delete(QStringLiteral("PTD2")); }),
              QStringLiteral("This department cannot be deleted - it is used by 1 product(s)"));
    EXPECT_EQ(Int("select count(*) from departments where departmentno = 'PTD2'"), 1);
    // PTD9 is the renamed PTD1, which no product uses, so the delete goes through.
    departments.Delete(QStringLiteral("PTD9"));
    EXPECT_EQ(Int("select count(*) from departments where departmentno = 'PTD9'"), 0);
}

// Follows one reference through all its steps: no client, no customer, a value already taken, a
// good save, a move to another customer and the delete.
TEST_F(PartiesTest, ReferencesNeedAClientACustomerAndAReferenceUniqueOverAllClients)
{
    // The taken reference belongs to customer 9621 of client 9602, while the test enters its own
    // under client 9601. The clash therefore shows that uniqueness reaches across clients.
    testdb::exec("insert into customer_references (customerid, reference, createuid) values (9621, 'PTREF-TAKEN', 1)");
    ScopedScriptedMessages messages;
    // With two clients none is chosen in advance, unlike the single client case in the customer
    // screen.
    GiveClients("9601, 9602");
    {
        TfrmCustomerReferences screen;
        screen.show();
        EXPECT_EQ(screen.cmbClient()->currentIndex(), -1);
        // Without a client, adding must not open the panel.
        screen.AddClick();
        EXPECT_FALSE(screen.pnlEdit()->isVisible());

        screen.cmbClient()->setCurrentIndex(0);
        screen.cmbClient()->Change();
        // Two customers means that entry 0 is client 9601, since 9602 has just one.
        EXPECT_EQ(screen.cmbCustomer()->count(), 2);
        screen.AddClick();
        EXPECT_TRUE(screen.pnlEdit()->isVisible());
        screen.edtReference()->setText(QStringLiteral("PTREF-1"));
        // The reference itself is valid here, so the message can come only from the missing
        // customer.
        screen.SaveClick();
        EXPECT_EQ(messages->last(), QStringLiteral("Please select a customer"));
        screen.cmbCustomer()->setCurrentIndex(screen.cmbCustomer()->findText(QStringLiteral("Party customer A")));
        screen.edtReference()->setText(QStringLiteral("PTREF-TAKEN"));
        screen.SaveClick();
        EXPECT_TRUE(messages->last().contains(QStringLiteral("unq1_customer_references"), Qt::CaseInsensitive))
            << messages->last().toStdString();
        // After the database refuses the value, the panel stays open so that it can be corrected;
        // the next save uses the same entry.
        EXPECT_TRUE(screen.pnlEdit()->isVisible());
        EXPECT_EQ(Int("select count(*) from customer_references where customerid = 9611"), 0);

        screen.edtReference()->setText(QStringLiteral(" PTREF-1 "));
        screen.SaveClick();
        EXPECT_FALSE(screen.pnlEdit()->isVisible());
        ASSERT_EQ(screen.dtReferences()->RecordCount(), 1);
        // Reads customer 9611, the trimmed PTREF-1 and user 9691, run together.
        EXPECT_EQ(testdb::scalar("select customerid || reference || createuid from customer_references where "
                                 "reference = 'PTREF-1'"),
                  "9611PTREF-19691");

        // An edit moves the reference to another customer of the client.
        testdb::exec("update customer_references set createdate = '2020-01-01' where reference = 'PTREF-1'");
        screen.ShowReferences(); // read again: a row changed since it was listed is not saved over
        screen.EditClick();
        EXPECT_EQ(screen.cmbCustomer()->currentText(), QStringLiteral("Party customer A"));
        // Party customer B is 9612, of the same client, so the reference changes its owner but not
        // its client.
        screen.cmbCustomer()->setCurrentIndex(screen.cmbCustomer()->findText(QStringLiteral("Party customer B")));
        screen.SaveClick();
        // The date was set back to 2020 above, so "true" shows that the edit wrote today's date;
        // 9612 is the new customer.
        EXPECT_EQ(testdb::scalar("select customerid || (createdate = current_date)::text from customer_references "
                                 "where reference = 'PTREF-1'"),
                  "9612true");

        messages->answer(mrYes);
        screen.DeleteClick();
        EXPECT_EQ(messages->last(), QStringLiteral("Are you sure that you want to delete reference \"PTREF-1\"?"));
        // The list must be empty without a reload, since PTREF-1 was the one reference shown for
        // this client.
        EXPECT_EQ(screen.dtReferences()->RecordCount(), 0);
    }
}

} // namespace
