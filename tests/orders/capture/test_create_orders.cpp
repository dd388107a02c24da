/*
 * Tests manual order capture at three levels against a real database: the services, the capture
 * screen and the dialog that adds items. Draft lines gather in tmp_orderline under a session id
 * until Save turns them into an order with numbered lines and removes them. The fixture opens the
 * application's data module for one seeded user and replaces the screen's dialogs with callbacks
 * that tests steer through a few fields. The last two tests use further connections to make two
 * stations compete for one order number.
 */
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/dialogs/ufrmSelectLocation.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "imports/engine/uImport.h"
#include "imports/processors/uIP_Order.h"
#include "orders/capture/uCreateOrders.h"
#include "orders/capture/ufrmCreateOrders.h"
#include "orders/uAddOrderItems.h"
#include "orders/ufrmAddOrderItems.h"
#include "pgtest.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"
#include "answermodal.h"
#include "scriptedmessages.h"
#include "testdb.h"
#include "testhelpers.h"
#include "testvalues.h"
#include "workstations.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <barrier>
#include <memory>
#include <thread>

namespace {

// One client with a customer, three products, an order type, a check method, a service
// level, a destination location COLOC1 with a template, and SUN_PREFIX "ZC".
class CreateOrdersTest : public ::testing::Test
{
protected:
    // The SQL texts in the fixture and the tests spell 5601 out, so changing one of these
    // constants means changing those texts as well.
    static constexpr int kUser = 5601;
    static constexpr int kClient = 5601;
    static constexpr int kCustomer = 5601;

    void SetUp() override
    {
        // Clears rows left by a run that broke off, since the fixed ids would otherwise collide.
        // TearDown must therefore also work while screen, dialog and data module are still null.
        TearDown();
        testdb::exec(
            "insert into clients (clientid, clientno, clientname, clientdesc) values (5601, 'COC1', 'CO', 'CO Client');"
            "insert into customers (customerid, clientid, customerno, customerdesc) values "
            "(5601, 5601, 'COK1', 'CO Customer');"
            "insert into sysusers (uid, userno, username, usersurname) values (5601, 'COU', 'Co', 'Tester');"
            "insert into sysusers_clients (uid, clientid) values (5601, 5601);"
            "insert into productmaster (productid, styleno, styledesc, colourdesc, sizedesc, skuno) values "
            "(5601, 'COSTYLE', 'Style', 'Red', 'S', 'CO1'), (5602, 'COSTYLE', 'Style', 'Red', 'M', 'CO2'),"
            "(5603, 'COSTYLE', 'Style', 'Red', 'L', 'CO3');"
            "insert into ordertypes (ordertypeid, ordertypeno, ordertypedesc) values (5601, 'COT', 'CO type');"
            "insert into checkingmethods (checkmethodid, checkmethoddesc) values (5601, 'CO check');"
            "insert into servicelevels (servicelevelid, servicelevelcode, serviceleveldesc) values (5601, 'COS', 'CO sl');"
            "insert into locations (locationid, locationno, locationname1, address1) values "
            "(5601, 'COLOC1', 'CO Shop', 'Main Road 1');"
            "insert into labeltemplates (templateid, templatedesc, templatetype) values (5601, 'CO label', 'DESPATCH');"
            "insert into locationtemplates (locationid, templateid) values (5601, 5601);"
            "delete from systemkeys where key_name = 'SUN_PREFIX';"
            "insert into systemkeys (key_name, key_type, key_value) values ('SUN_PREFIX', 'General', 'ZC')");
        // The rows are seeded before this point because LoadUserClients reads the user's client
        // link. The connection is configured before it is opened, and the user id set before the
        // clients are loaded.
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        gCore->User().FUID = kUser;
        gCore->LoadUserClients();
    }

    // The windows go first because they work on the data module's connection. The SQL then deletes
    // children before parents, and order lines and templates before the headers through which they
    // are found.
    void TearDown() override
    {
        if (screen) {
            screen->OnAddItems = nullptr;
            screen.reset();
        }
        dialog.reset();
        dm.reset();
        // Draft lines are found by product because the screen hands out session ids that are not
        // known in advance.
        testdb::exec(
            "delete from tmp_orderline where productid between 5601 and 5603;"
            "delete from logdetail where logfileid = 5601; delete from logfiles where logfileid = 5601;"
            "delete from filetypeheader where filetypeid = 5601;"
            "delete from systemkeys where key_name in ('DEFAULT_SERVICELEVEL', 'CHECKMETHODID');"
            "delete from ordertemplates where orderid in (select orderid from orderheader where clientid = 5601);"
            "delete from orderline where orderid in (select orderid from orderheader where clientid = 5601);"
            "delete from orderheader where clientid = 5601;"
            "delete from intakeline where poid = 5601;"
            "delete from poheader where poid = 5601;"
            "delete from items where productid between 5601 and 5603;"
            "delete from productmaster where productid between 5601 and 5603;"
            "delete from locationtemplates where locationid = 5601;"
            "delete from labeltemplates where templateid = 5601;"
            "delete from locations where locationid = 5601;"
            "delete from servicelevels where servicelevelid = 5601;"
            "delete from checkingmethods where checkmethodid = 5601;"
            "delete from ordertypes where ordertypeid = 5601;"
            "delete from sysusers_clients where uid = 5601;"
            "delete from sysusers where uid = 5601;"
            "delete from customers where customerid = 5601;"
            "delete from clients where clientid = 5601;"
            "delete from systemkeys where key_name = 'SUN_PREFIX'");
    }

    // Writes through the service as the dialog hands over; att1 empty = unticked.
    void add(const QString &mode, int target, QList<int> products, int qty, const QString &att1 = {},
             bool tickAtt1 = false)
    {
        TAddItemsRequest r;
        // The mode decides what the target id means: for CREATEORDER a capture session in
        // tmp_orderline, for EDITORDER an order, for EDITPO a purchase order.
        r.Mode = mode;
        r.TargetID = target;
        r.ClientID = kClient;
        r.CustomerID = kCustomer;
        r.ProductIDs = products;
        r.Quantity = qty;
        // The tick is separate from the text, so a caller can ask for an attribute that is ticked
        // but blank. The other attributes stay unticked.
        r.Enabled[0] = tickAtt1;
        r.ItemAtt1 = att1;
        TPgQuery query(&dm->dbMain(), nullptr);
        TCAddOrderItems(*gCore, query).Write(r);
    }

    // Inserts a bare header in status 1400 without lines, enough for edits and for occupying an
    // order number.
    int makeOrder(const std::string &orderNo)
    {
        return Int("insert into orderheader (clientid, orderno, statusid) values (5601, '" + orderNo +
                   "', 1400) returning orderid");
    }

    TfrmCreateOrders *open()
    {
        screen = std::make_unique<TfrmCreateOrders>();
        // Stands in for the add dialog. It reads nextProducts and nextQuantity when the button is
        // clicked, so a test can set them after open(). Returning true tells the screen that lines
        // were added.
        screen->OnAddItems = [this](int session) {
            add(QStringLiteral("CREATEORDER"), session, nextProducts, nextQuantity);
            return true;
        };
        // Answers the quantity prompt with whatever nextAnswer holds at that moment and always
        // confirms it.
        screen->OnPrompt = [this](QString &answer, const QString &, const QString &, const QString &) {
            answer = nextAnswer;
            return mrOk;
        };
        // COLOC1 is the location with a template, so a header filled from it passes the template
        // check. Springs and HB are not in the seeded row; finding them in a saved order shows
        // that the values came through this selection.
        screen->OnSelectLocation = [](TCSelectedLocation &location) {
            location.LocationNo = QStringLiteral("COLOC1");
            location.LocationName1 = QStringLiteral("CO Shop");
            location.Address1 = QStringLiteral("Main Road 1");
            location.Address3 = QStringLiteral("Springs");
            location.HUB = QStringLiteral("HB");
            return true;
        };
        screen->show();
        return screen.get();
    }

    TJHComboBox *box(const char *name) { return child<TJHComboBox>(screen.get(), QLatin1String(name)); }
    QLineEdit *edit(const char *name) { return child<QLineEdit>(screen.get(), QLatin1String(name)); }

    // A header every check passes, with the lines added.
    void fillCapture(const QString &orderNo, int lines = 1)
    {
        // With lines = 0 only the header is filled in again, and lines already captured stay. With
        // more, products rotate through 5601 to 5603 and quantities run 1, 2, 3 and so on, so ten
        // lines make 55 units. The last callback remains installed afterwards.
        for (int i = 0; i < lines; ++i) {
            nextProducts = {5601 + i % 3};
            nextQuantity = i + 1;
            // Distinct identities: each add is its own line.
            screen->OnAddItems = [this, i](int session) {
                add(QStringLiteral("CREATEORDER"), session, nextProducts, nextQuantity, QString::number(i), true);
                return true;
            };
            // The click runs the callback just installed, which writes one line for the current
            // session.
            screen->btnAddClick();
        }
        edit("edtAddOrderNo")->setText(orderNo);
        box("cmbAddClients")->setCurrentIndex(box("cmbAddClients")->ValueList().indexOf(QString::number(kClient)));
        box("cmbAddOrderTypes")->setCurrentIndex(box("cmbAddOrderTypes")->ValueList().indexOf(QStringLiteral("5601")));
        box("cmbAddCheckMethodID")
            ->setCurrentIndex(box("cmbAddCheckMethodID")->ValueList().indexOf(QStringLiteral("5601")));
        box("cmbAddOrderServiceLevel")
            ->setCurrentIndex(box("cmbAddOrderServiceLevel")->ValueList().indexOf(QStringLiteral("5601")));
        // Fills the destination fields from the stubbed location, which also undoes whatever an
        // earlier step typed or cleared there.
        screen->lblLookupDestinationClick();
    }

    std::unique_ptr<TdmMain> dm;
    std::unique_ptr<TfrmCreateOrders> screen;
    std::unique_ptr<TfrmAddOrderItems> dialog;
    ScopedScriptedMessages messages;
    // Read by the callbacks when they run, not when they are installed.
    QList<int> nextProducts;
    int nextQuantity = 1;
    QString nextAnswer;
};

TEST_F(CreateOrdersTest, CaptureKeepsOneLinePerIdentityAndMakesNoItem)
{
    const QString mode = QStringLiteral("CREATEORDER");
    // Six adds for one product end as four lines. Unticked gives 3 + 4 = 7, A gives 2 + 5 = 7, B
    // stays at 1 and the ticked blank at 6; a line grows only when both text and tick agree.
    add(mode, 990001, {5601}, 3);
    add(mode, 990001, {5601}, 4);
    add(mode, 990001, {5601}, 2, QStringLiteral("A"), true);
    add(mode, 990001, {5601}, 5, QStringLiteral("A"), true);
    add(mode, 990001, {5601}, 1, QStringLiteral("B"), true);
    add(mode, 990001, {5601}, 6, {}, true); // ticked but blank is not the unticked line
    EXPECT_EQ(Int("select count(*) from tmp_orderline where sessionid = 990001"), 4);
    EXPECT_EQ(Int("select qtyordered from tmp_orderline where sessionid = 990001 and itemattvalue1enabled = 0 "
                  "and itematt1enabled = 0"),
              7);
    EXPECT_EQ(Int("select qtyordered from tmp_orderline where sessionid = 990001 and itematt1 = 'A'"), 7);
    EXPECT_EQ(Int("select qtyordered from tmp_orderline where sessionid = 990001 and itematt1 = 'B'"), 1);
    // A ticked blank is stored as null with its flag set, so only the flag tells it from the
    // unticked line.
    EXPECT_EQ(Int("select qtyordered from tmp_orderline where sessionid = 990001 and itematt1enabled = 1 "
                  "and itematt1 is null"),
              6);

    // Adding to an existing order must not create items either; order lines refer to the product.
    const int order = makeOrder("COEDIT1");
    add(QStringLiteral("EDITORDER"), order, {5601}, 2);
    EXPECT_EQ(Int("select count(*) from items where productid between 5601 and 5603"), 0);
}

TEST_F(CreateOrdersTest, EditOrderGrowsTheSameLineOrAddsTheNextLineNumber)
{
    const int empty = makeOrder("COEDIT0");
    add(QStringLiteral("EDITORDER"), empty, {5602}, 4);
    // An order without lines starts at number 1, so the search for the highest number has to cope
    // with finding none.
    EXPECT_EQ(Int("select lineno from orderline where orderid = " + S(empty)), 1);
    EXPECT_EQ(Int("select count(*) from orderline where orderid = " + S(empty) +
                  " and qtyordered = 4 and qtynw = 4 and qtyal = 0 and statusid = 1400 and createuid = 5601"),
              1);

    const int order = makeOrder("COEDIT2");
    testdb::exec("insert into orderline (orderid, lineno, customerid, productid, itematt1, itematt1enabled, "
                 "itematt2, qtyordered, qtynw, statusid) values (" + S(order) + ", 1, 5601, 5601, 'X', 1, 'KEEP', 5, 5, "
                 "1400)");
    // Same identity but for attribute 2, which the line holds unticked: another line.
    add(QStringLiteral("EDITORDER"), order, {5601}, 3, QStringLiteral("X"), true);
    EXPECT_EQ(Int("select count(*) from orderline where orderid = " + S(order)), 2);
    testdb::exec("update orderline set itematt2 = null where orderid = " + S(order) + " and lineno = 1");
    add(QStringLiteral("EDITORDER"), order, {5601}, 3, QStringLiteral("X"), true);
    EXPECT_EQ(Int("select qtyordered + qtynw from orderline where orderid = " + S(order) + " and lineno = 1"), 16);
    EXPECT_EQ(Text("select itematt1 from orderline where orderid = " + S(order) + " and lineno = 1"), QStringLiteral("X"));
    // Without the tick this is a third identity, and it gets the highest number plus one, 3.
    add(QStringLiteral("EDITORDER"), order, {5601}, 1);
    EXPECT_EQ(Int("select max(lineno) from orderline where orderid = " + S(order)), 3);
    EXPECT_EQ(Int("select itematt1enabled from orderline where orderid = " + S(order) + " and lineno = 3"), 0);
}

TEST_F(CreateOrdersTest, EditPORaisesOnlyTheFirstLineOfTheItem)
{
    testdb::exec("insert into poheader (poid, clientid, pono, statusid, allowmanupdate) values (5601, 5601, 'COPO', 1020, 1)");
    // Purchase order lines refer to items, not products, so the item must exist before the lines
    // do. The empty attributes make it the one that an unticked add for the same customer looks
    // for.
    const int item = gCore->FindOrCreateItem(gCore->Query(), 5601, kCustomer, {}, {}, {}, {}, {}, {}, {}, {});
    testdb::exec("insert into intakeline (poid, itemid, orderedqty, receivedqty, stackedqty, stagedqty, statusid) values "
                 "(5601, " + S(item) + ", 5, 0, 0, 0, 1030), (5601, " + S(item) + ", 5, 0, 0, 0, 1030)");
    // Two lines hold the same item with 5 units each. Only the one with the lower id is raised, to
    // 8, so the sum is 13; raising both would give 16.
    add(QStringLiteral("EDITPO"), 5601, {5601}, 3);
    EXPECT_EQ(Int("select sum(orderedqty) from intakeline where poid = 5601"), 13);
    EXPECT_EQ(Int("select orderedqty from intakeline where poid = 5601 order by intakelineid limit 1"), 8);
}

TEST_F(CreateOrdersTest, DialogRefusesANegativeQuantityAndTakesZero)
{
    // The target id belongs to no order or purchase order made here. Getting the quantity message
    // in each mode shows that the quantity is checked before the target matters.
    for (const char *mode : {"CREATEPO", "EDITPO", "CREATEORDER", "EDITORDER"}) {
        TAddItemsRequest r;
        r.Mode = QLatin1String(mode);
        r.TargetID = 990009;
        r.CustomerID = kCustomer;
        r.ProductIDs = {5601};
        r.Quantity = -1;
        TPgQuery query(&dm->dbMain(), nullptr);
        EXPECT_EQ(failureOf([&] { TCAddOrderItems(*gCore, query).Write(r); }),
                  QStringLiteral("Quantity must be a numeric value"))
            << mode;
    }
    // The service refused -1 above; here the dialog has to refuse -2 and accept 0. A new dialog is
    // made for each value so that no result or selection carries over.
    for (const char *qty : {"-2", "0"}) {
        dialog = std::make_unique<TfrmAddOrderItems>();
        dialog->Mode = QStringLiteral("CREATEORDER");
        dialog->TargetID = 990010;
        dialog->show();
        child<QLineEdit>(dialog.get(), QStringLiteral("edtStyleNo"))->setText(QStringLiteral("COSTYLE"));
        dialog->btnShowClick();
        ASSERT_TRUE(dialog->qryProducts()->Locate(QStringLiteral("SKUNO"), QStringLiteral("CO1")));
        // Records are selected by number, so the product is located first and its current position
        // is used.
        dialog->grdProducts()->SelectRecord(dialog->qryProducts()->RecNo());
        child<TJHComboBox>(dialog.get(), QStringLiteral("cmbCustomers"))->setCurrentIndex(0);
        child<QLineEdit>(dialog.get(), QStringLiteral("edtQuantity"))->setText(QLatin1String(qty));
        messages->clear();
        dialog->btnAddToOrderClick();
        if (QLatin1String(qty) == QLatin1String("0"))
            EXPECT_EQ(dialog->ModalResult(), mrOk) << messages->last().toStdString();
        else
            EXPECT_EQ(messages->last(), QStringLiteral("Quantity must be a numeric value"));
    }
    // One row with quantity 0 and one row in all: the refused -2 left nothing behind.
    EXPECT_EQ(Int("select count(*) from tmp_orderline where sessionid = 990010 and qtyordered = 0"), 1);
    EXPECT_EQ(Int("select count(*) from tmp_orderline where sessionid = 990010"), 1);
}

TEST_F(CreateOrdersTest, TheAddDialogKeepsTheClientAndCustomerOfThePreviousLine)
{
    // The second client has two customers and the test picks the later one. Had there been just
    // one, a dialog that simply preselects an entry could not be told from one that remembers.
    testdb::exec("insert into clients (clientid, clientno, clientname, clientdesc) values (5602, 'COC2', 'CO2', 'CO Two');"
                 "insert into customers (customerid, clientid, customerno, customerdesc) values "
                 "(5602, 5602, 'COK2', 'CO2 Customer'), (5603, 5602, 'COK3', 'CO3 Customer');"
                 "insert into sysusers_clients (uid, clientid) values (5601, 5602)");
    // The client list was loaded in SetUp, before this client was linked to the user.
    gCore->LoadUserClients();
    {
        TfrmCreateOrders created; // the screen's own opener of the dialog
        int client = 0, customer = 0;
        // The answer has to be prepared first, because OnAddItems does not return until the modal
        // dialog is closed.
        auto first = answerModalOf<TfrmAddOrderItems>([&](TfrmAddOrderItems *d) {
            auto *clients = d->findChild<TJHComboBox *>(QStringLiteral("cmbClients"));
            clients->setCurrentIndex(clients->ValueList().indexOf(QStringLiteral("5602")));
            // The change handler is called explicitly so that the customer list belongs to client
            // 5602 before customer 5603 is looked up in it.
            d->cmbClientsChange();
            auto *customers = d->findChild<TJHComboBox *>(QStringLiteral("cmbCustomers"));
            customers->setCurrentIndex(customers->ValueList().indexOf(QStringLiteral("5603")));
            d->findChild<QLineEdit *>(QStringLiteral("edtSKUNo"))->setText(QStringLiteral("CO1"));
            d->btnShowClick();
            d->findChild<QLineEdit *>(QStringLiteral("edtQuantity"))->setText(QStringLiteral("2"));
            d->btnAddToOrderClick();
        });
        EXPECT_TRUE(created.OnAddItems(990021)) << messages->last().toStdString();
        waitForAnswer(first);
        // The second dialog is only read and then closed. Nothing is added, so the callback
        // reports false, and both selections must come from the previous dialog.
        auto second = answerModalOf<TfrmAddOrderItems>([&](TfrmAddOrderItems *d) {
            client = d->findChild<TJHComboBox *>(QStringLiteral("cmbClients"))->ActualInt();
            customer = d->findChild<TJHComboBox *>(QStringLiteral("cmbCustomers"))->ActualInt();
            d->close();
        });
        EXPECT_FALSE(created.OnAddItems(990021));
        waitForAnswer(second);
        EXPECT_EQ(client, 5602);
        EXPECT_EQ(customer, 5603);
        EXPECT_EQ(Int("select count(*) from tmp_orderline where sessionid = 990021 and customerid = 5603"), 1);
    }
    // TearDown does not know client 5602 or its customers, so they are removed here, after the
    // inner block has destroyed the screen. Customers go before their client.
    testdb::exec("delete from tmp_orderline where sessionid = 990021;"
                 "delete from items where customerid in (5602, 5603);"
                 "delete from sysusers_clients where clientid = 5602;"
                 "delete from customers where customerid in (5602, 5603);"
                 "delete from clients where clientid = 5602");
}

TEST_F(CreateOrdersTest, GeneratedNumbersHaveAtLeastSixDigits)
{
    // Padding sets a minimum width and not a maximum: 42 becomes 000042, while 1234567 keeps its
    // seven digits.
    EXPECT_EQ(TCCreateOrders::GeneratedOrderNo(42), QStringLiteral("GEN000042"));
    EXPECT_EQ(TCCreateOrders::GeneratedOrderNo(1234567), QStringLiteral("GEN1234567"));
    open();
    // The double click opens a capture session if there is none and takes the number from its id,
    // so the expected text is computed from the session.
    screen->edtAddOrderNoDblClick();
    EXPECT_GT(screen->CaptureSessionID(), 0);
    EXPECT_EQ(edit("edtAddOrderNo")->text(), TCCreateOrders::GeneratedOrderNo(screen->CaptureSessionID()));
}

TEST_F(CreateOrdersTest, SaveChecksComeInOrderAndWriteNothing)
{
    open();
    // Nothing has been captured or filled in yet, and the missing lines are what gets reported,
    // ahead of the empty header fields.
    screen->btnSaveClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Add some items to the order before trying to save"));
    fillCapture(QStringLiteral("COORD1"));
    struct Case {
        const char *box;   // emptied look-up, or nullptr
        const char *field; // emptied edit, or nullptr
        const char *message;
    };
    // Each case empties one field of an otherwise complete header, so the message can come from
    // that field alone.
    const Case cases[] = {
        {"cmbAddClients", nullptr, "Select a client first"},
        {nullptr, "edtAddOrderNo", "Enter an order no first"},
        {"cmbAddOrderTypes", nullptr, "Select an order type first"},
        {nullptr, "edtAddDestNo", "Enter a destination number first"},
        {nullptr, "edtAddDestAddress1", "Enter a destination address first"},
        {"cmbAddCheckMethodID", nullptr, "Select a check method first"},
        {"cmbAddOrderServiceLevel", nullptr, "Select a service level first"},
    };
    for (const Case &c : cases) {
        // Fills the header again without adding a line, which repairs the field emptied by the
        // case before.
        fillCapture(QStringLiteral("COORD1"), 0);
        if (c.box)
            box(c.box)->setCurrentIndex(-1);
        if (c.field)
            edit(c.field)->clear();
        screen->btnSaveClick();
        EXPECT_EQ(messages->last(), QLatin1String(c.message));
    }
    fillCapture(QStringLiteral("NOSUCHLOC"), 0);
    // The lookup has just put COLOC1 here; COLOC9 has no template link, so only the template check
    // can fail.
    edit("edtAddDestNo")->setText(QStringLiteral("COLOC9"));
    screen->btnSaveClick();
    EXPECT_EQ(messages->last(), QStringLiteral("There are no default templates set up for location COLOC9"));
    // The screen stays open while the key changes, so both the empty value and the restored one
    // have to be picked up by the next save.
    testdb::exec("update systemkeys set key_value = '' where key_name = 'SUN_PREFIX'");
    fillCapture(QStringLiteral("COORD1"), 0);
    screen->btnSaveClick();
    EXPECT_EQ(messages->last(), QStringLiteral("System Key 'SUN_PREFIX' is empty"));
    testdb::exec("update systemkeys set key_value = 'ZC' where key_name = 'SUN_PREFIX'");
    // Takes the number that is still in the form. A refused save clears nothing, so Save can be
    // pressed again without filling in the header.
    makeOrder("COORD1");
    screen->btnSaveClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Order No COORD1 already exists!"));
    // The one header is the one makeOrder inserted. The draft line and the typed number also
    // survive all these refusals.
    EXPECT_EQ(Int("select count(*) from orderheader where clientid = 5601"), 1);
    EXPECT_EQ(Int("select count(*) from tmp_orderline where sessionid = " + S(screen->CaptureSessionID())), 1);
    EXPECT_EQ(edit("edtAddOrderNo")->text(), QStringLiteral("COORD1"));
}

TEST_F(CreateOrdersTest, SaveMakesTheOrderWithItsLinesAndClearsTheForm)
{
    open();
    // The blanks around the number must be gone in the saved order. Ten lines with 1 to 10 units
    // give the 55 expected below.
    fillCapture(QStringLiteral(" COORD10 "), 10);
    EXPECT_EQ(screen->TotalUnits(), 55);
    // Kept before saving, because the screen resets its session id to -1 and the draft rows could
    // not be looked up afterwards.
    const int session = screen->CaptureSessionID();
    screen->btnSaveClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Customer order successfully created!"));
    const std::string order = S(Int("select orderid from orderheader where orderno = 'COORD10'"));
    // Most values here were never entered and are defaults of the save. The city comes from
    // Address3 of the selected location and the hub from its HUB, while the empty ship date and
    // courier stay null.
    EXPECT_EQ(Int("select count(*) from orderheader where orderid = " + order +
                  " and shipfromdate is null and courierid is null and statusid = 1400 and ordersource = 'Internal' "
                  "and exportid = 0 and exporttrigger = 'DESPATCH' and priority = 10 and createuid = 5601 "
                  "and destno = 'COLOC1' and destcity = 'Springs' and desthub = 'HB' and clientid = 5601"),
              1);
    // The reference begins with the SUN_PREFIX value ZC followed by S, which is why an empty key
    // blocks the save.
    EXPECT_TRUE(Text("select courierref from orderheader where orderid = " + order).startsWith(QStringLiteral("ZCS")));
    // The order receives its own copy of the location's template link.
    EXPECT_EQ(Int("select count(*) from ordertemplates where orderid = " + order + " and templateid = 5601"), 1);
    EXPECT_EQ(Text("select string_agg(lineno::text, ',' order by lineno) from orderline where orderid = " + order),
              QStringLiteral("1,2,3,4,5,6,7,8,9,10"));
    // New units equal ordered units because capture allocates nothing, and the attribute ticks set
    // by fillCapture come across from the draft lines.
    EXPECT_EQ(Int("select count(*) from orderline where orderid = " + order +
                  " and qtynw = qtyordered and itematt1enabled = 1 and statusid = 1400"),
              10);
    EXPECT_EQ(Int("select sum(qtyordered) from orderline where orderid = " + order), 55);
    EXPECT_EQ(Int("select count(*) from tmp_orderline where sessionid = " + S(session)), 0);
    EXPECT_EQ(screen->CaptureSessionID(), -1);
    EXPECT_EQ(screen->TotalUnits(), 0);
    EXPECT_TRUE(edit("edtAddOrderNo")->text().isEmpty());
    EXPECT_TRUE(edit("edtAddDestNo")->text().isEmpty());
    for (const char *name : {"cmbAddClients", "cmbAddOrderTypes", "cmbAddCourierName", "cmbAddCheckMethodID",
                             "cmbAddOrderServiceLevel"})
        EXPECT_EQ(box(name)->currentIndex(), -1) << name;
    // With no draft lines left there is nothing to save, so the button is disabled again.
    EXPECT_FALSE(child<QWidget>(screen.get(), QStringLiteral("btnSave"))->isEnabled());

    // Unticking "Null" keeps the picker's date.
    fillCapture(QStringLiteral("COORD11"));
    // Filling the form again has started a new session after the reset. The condition below asks
    // for a ship date more than six days ahead, which is the picker's own value since the test
    // sets none.
    child<QCheckBox>(screen.get(), QStringLiteral("chkNullShipFrom"))->setChecked(false);
    screen->btnSaveClick();
    EXPECT_EQ(Int("select count(*) from orderheader where orderno = 'COORD11' and shipfromdate > now() + interval '6 days'"),
              1);
}

TEST_F(CreateOrdersTest, EditRemoveAndTheRefusedClose)
{
    open();
    fillCapture(QStringLiteral("COORD20"), 3);
    auto *grid = screen->grdTmpOrderLines();
    // The three lines hold 1, 2 and 3 units, and all are selected so that one answer applies to
    // each.
    for (int rec = 1; rec <= 3; ++rec)
        grid->SelectRecord(rec);
    nextAnswer = QStringLiteral("x");
    screen->btnEditClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Please enter a valid integer value as a quantity"));
    nextAnswer = QStringLiteral("-3");
    screen->btnEditClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Please enter a valid integer value as a quantity"));
    // The answer replaces each selected quantity, so the total becomes 3 × 5 = 15, up from 6. The
    // two refused answers before it changed nothing.
    nextAnswer = QStringLiteral("5");
    screen->btnEditClick();
    EXPECT_EQ(screen->TotalUnits(), 15);

    messages->clear();
    EXPECT_FALSE(screen->close());
    EXPECT_EQ(messages->last(), QStringLiteral("Please either save or cancel the order before trying to close this window"));

    // Just one of the three lines may go, so the selection used for the edit must no longer be in
    // force.
    grid->SelectRecord(1);
    // Scripts the reply to the confirmation question before the click that raises it.
    messages->answer(mrYes);
    screen->btnRemoveClick();
    EXPECT_EQ(Int("select count(*) from tmp_orderline where sessionid = " + S(screen->CaptureSessionID())), 2);

    // Cancelling ends the session, so its id is read first to check that the draft rows are
    // deleted. After that the window agrees to close.
    const int session = screen->CaptureSessionID();
    messages->answer(mrYes);
    screen->btnCancelClick();
    EXPECT_EQ(Int("select count(*) from tmp_orderline where sessionid = " + S(session)), 0);
    EXPECT_TRUE(screen->close());
}

TEST_F(CreateOrdersTest, TwoCapturesSavingOneNewNumberLeaveOneOrder)
{
    // Both threads use this one header, which is prepared before they start and not altered by
    // them.
    TOrderCaptureInput header;
    header.ClientID = kClient;
    header.OrderNo = QStringLiteral("CORACE");
    header.OrderTypeID = 5601;
    header.CheckMethodID = 5601;
    header.ServiceLevelID = 5601;
    header.DestNo = QStringLiteral("COLOC1");
    header.DestAddress1 = QStringLiteral("Main Road 1");
    header.DueDate = QDateTime::currentDateTime();
    const int sessions[2] = {990021, 990022};
    // Each station gets its own draft line under its own session, so neither can be refused for
    // having no items.
    for (int s : sessions)
        add(QStringLiteral("CREATEORDER"), s, {5601}, 2);
    // Holds both stations until each has its connection open, so that the two saves start as close
    // together as possible.
    std::barrier ready(2);
    QString failures[2];
    std::vector<std::thread> stations;
    for (int s = 0; s < 2; ++s)
        stations.emplace_back([&, s] {
            // Connection, core and query are created inside the thread, so the stations share
            // nothing but the database.
            TPgConnection connection;
            ConfigureTestConnection(connection);
            bool arrived = false;
            failures[s] = failureOf([&] {
                connection.Open();
                TCore station(&connection);
                station.User().FUID = kUser;
                TPgQuery q(&connection, nullptr);
                // Set before the wait, so that a save failing later is not mistaken for a station
                // that never arrived, which would take it off the barrier a second time.
                arrived = true;
                ready.arrive_and_wait();
                TCCreateOrders(station, q).Save(sessions[s], header);
            });
            // A station that failed before the start would leave the other waiting for ever.
            if (!arrived)
                ready.arrive_and_drop();
        });
    // Both threads must have ended before their failure texts are read.
    for (std::thread &t : stations)
        t.join();
    EXPECT_EQ(Int("select count(*) from orderheader where orderno = 'CORACE'"), 1);
    // The two flags must differ, meaning exactly one station failed. Which one is left open.
    EXPECT_NE(failures[0].isEmpty(), failures[1].isEmpty()) << failures[0].toStdString() << failures[1].toStdString();
    // The winner's text is empty, so joining both gives the loser's message whichever way the race
    // went.
    EXPECT_EQ(failures[0] + failures[1], QStringLiteral("Order No CORACE already exists!"));
}

// A capture and a standard order file naming one client and number at the same moment:
// whichever writes first, the other waits for it and finds its order, so the number is one
// order. A file after a capture adds to the captured order; a capture after a file is refused.
TEST_F(CreateOrdersTest, ACaptureAndAnImportOfOneNumberAtOnceLeaveOneOrder)
{
    // The import finds its method through the file type, and both system keys point at the
    // fixture's service level and check method.
    testdb::exec("insert into filetypeheader (filetypeid, filetypedesc, processtype, methodname) values "
                 "(5601, 'CO orders', 'File', 'ProcessFileSTD_Order');"
                 "delete from systemkeys where key_name in ('DEFAULT_SERVICELEVEL', 'CHECKMETHODID');"
                 "insert into systemkeys (key_name, key_type, key_value) values ('DEFAULT_SERVICELEVEL', 'General', "
                 "'5601'), ('CHECKMETHODID', 'General', '5601')");
    // Stores a two-line file as the import reads it: a header line of 38 comma-separated fields,
    // indexes 0 to 37, and a detail line for 4 units of CO2. CO2 is product 5602, which the check
    // on the order lines looks for.
    auto logFile = [](int id, const QString &orderNo) {
        QStringList f(38);
        f[0] = QStringLiteral("H");
        f[1] = QStringLiteral("COC1");
        f[2] = QStringLiteral("COK1");
        f[3] = orderNo;
        f[4] = QStringLiteral("5");
        f[5] = QStringLiteral("01/03/2024");
        f[6] = QStringLiteral("COT");
        f[17] = QStringLiteral("COLOC1");
        f[18] = QStringLiteral("CO Shop");
        f[37] = QStringLiteral("TEST");
        testdb::exec("insert into logfiles (logfileid, filetypeid, filename, linecount) values (" + S(id)
                     + ", 5601, 'co.csv', 2); insert into logdetail (logfileid, lineno, inputline) values (" + S(id)
                     + ", 1, '" + f.join(u',').toStdString() + "'), (" + S(id) + ", 2, 'D,CO2,4')");
    };
    auto captured = [](const QString &orderNo) {
        TOrderCaptureInput h;
        h.ClientID = kClient;
        h.OrderNo = orderNo;
        h.OrderTypeID = 5601;
        h.CheckMethodID = 5601;
        h.ServiceLevelID = 5601;
        h.DestNo = QStringLiteral("COLOC1");
        h.DestAddress1 = QStringLiteral("Main Road 1");
        h.DueDate = QDateTime::currentDateTime();
        return h;
    };
    auto count = [](const std::string &orderNo) {
        return Int("select count(*) from orderheader where clientid = 5601 and orderno = '" + orderNo + "'");
    };
    // The first station has its own connection, so its transaction can stay open while the other
    // station runs.
    TPgConnection first;
    ConfigureTestConnection(first);
    first.Open();
    TCore firstCore(&first);
    firstCore.User().FUID = kUser;
    TPgQuery firstQuery(&first, nullptr);

    // The capture is saving (its order written, not committed) when the file is run.
    logFile(5601, QStringLiteral("COMEET1"));
    first.StartTransaction();
    // Writes only the header, the row both sides compete for, and leaves it uncommitted.
    TCCreateOrders(firstCore, firstQuery).InsertOrderHeader(captured(QStringLiteral("COMEET1")));
    bool waited = false;
    // The first connection is passed along with the work that has to wait behind it, so no commit
    // appears in the test itself. The waited flag shows whether the two really met.
    QString outcome = workstations::RunBehind(
        first, kUser,
        [](TCore &core, TPgConnection &connection) {
            // ProcessFile reports failure by its return value; throwing turns it into the outcome
            // text, so an empty outcome means the file was processed.
            TImport import(core, connection);
            if (!import.ProcessFile(5601, true))
                throw Exception(import.ErrorMessage());
        },
        &waited);
    EXPECT_EQ(outcome, QString());
    EXPECT_TRUE(waited);
    EXPECT_EQ(count("COMEET1"), 1);
    EXPECT_EQ(Int("select statusid from logfiles where logfileid = 5601"), 1011);
    // The file was not refused: its line for product 5602 hangs on the order that the capture
    // created.
    EXPECT_EQ(Int("select count(*) from orderline l join orderheader h on h.orderid = l.orderid where "
                  "h.orderno = 'COMEET1' and l.productid = 5602"),
              1);

    // The file's order is written (not committed) when the capture is saved.
    add(QStringLiteral("CREATEORDER"), 990031, {5601}, 2);
    first.StartTransaction();
    {
        // Now the roles are reversed. The import's own class writes the header, and leaving the
        // block ends that object while the transaction stays open.
        TIP_Order order(firstCore, firstQuery);
        TCOrder &o = order.Order();
        o.ClientID = kClient;
        o.OrderNo = QStringLiteral("COMEET2");
        o.OrderTypeID = 5601;
        o.OrderSource = QStringLiteral("TEST");
        o.CheckMethodID = 5601;
        o.ServiceLevelID = 5601;
        order.WriteOrderHeader(2);
    }
    // Cleared because the flag is still true from the first meeting.
    waited = false;
    outcome = workstations::RunBehind(
        first, kUser,
        [&](TCore &core, TPgConnection &connection) {
            TPgQuery q(&connection, nullptr);
            TCCreateOrders(core, q).Save(990031, captured(QStringLiteral("COMEET2")));
        },
        &waited);
    EXPECT_EQ(outcome, QStringLiteral("Order No COMEET2 already exists!"));
    EXPECT_TRUE(waited);
    EXPECT_EQ(count("COMEET2"), 1);
    // The refused capture keeps its draft line, so the user can save it under another number.
    EXPECT_EQ(Int("select count(*) from tmp_orderline where sessionid = 990031"), 1);

}

} // namespace
