/*
 * Drives the dialog for adding products to an order or purchase order through its own widgets and
 * checks what reaches the database. A test calls open() to show a new dialog and run the search,
 * then choose() to pick products and fill in customer and quantity, and then triggers the add. The
 * order matters, since choose() works on the dialog and product list that open() leaves behind.
 * The result is read from three places: the last message, the dialog's ModalResult and the tables.
 * Mode and target decide where lines go: a session's tmp_intakeline for CREATEPO, a purchase
 * order's intakeline for EDITPO and an order's orderline for EDITORDER.
 */
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "orders/uAddOrderItems.h"
#include "orders/ufrmAddOrderItems.h"
#include "pgtest.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"
#include "scriptedmessages.h"
#include "testdb.h"
#include "testhelpers.h"
#include "testvalues.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>

#include <memory>
#include <string>

namespace {

// Two clients of the user (one with a customer), three products with SKUs AOI1..AOI3.
class AddOrderItemsTest : public ::testing::Test
{
protected:
    // The SQL below repeats these numbers as literals, so a change here has to be made there too.
    // User, first client and customer share 5301 without conflict because they live in different
    // tables.
    static constexpr int kUser = 5301;
    static constexpr int kClient = 5301;
    static constexpr int kOtherClient = 5302;
    static constexpr int kCustomer = 5301;

    void SetUp() override
    {
        // The ids are fixed, so rows left by a run that broke off would make the inserts fail.
        // Cleaning first prevents that.
        TearDown();
        // Both clients are tied to the user, so both can be offered in the client box, but only
        // the first has a customer to choose.
        testdb::exec(
            "insert into clients (clientid, clientno, clientname, clientdesc) values "
            "(5301, 'AOIC1', 'AOI One', 'AOI Client One'), (5302, 'AOIC2', 'AOI Two', 'AOI Client Two');"
            "insert into customers (customerid, clientid, customerno, customerdesc) values "
            "(5301, 5301, 'AOIK1', 'AOI Customer');"
            "insert into sysusers (uid, userno, username, usersurname) values (5301, 'AOI', 'Aoi', 'Tester');"
            "insert into sysusers_clients (uid, clientid) values (5301, 5301), (5301, 5302);"
            "insert into productmaster (productid, departmentno, styleno, styledesc, colourdesc, sizedesc, skuno) values "
            "(5301, null, 'AOISTYLE', 'Style', 'Red', 'S', 'AOI1'), (5302, null, 'AOISTYLE', 'Style', 'Red', 'M', 'AOI2'),"
            "(5303, null, 'AOISTYLE', 'Style', 'Red', 'L', 'AOI3')");
        dm = std::make_unique<TdmMain>();
        // The connection has to be pointed at the test database before it is opened.
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        // The user id must be in place before the clients are loaded, because they are those of
        // this user.
        gCore->User().FUID = kUser;
        gCore->LoadUserClients();
    }

    void TearDown() override
    {
        // The dialog goes before the data module, whose database connection its queries use.
        dialog.reset();
        dm.reset();
        // Lines are deleted before their headers and items, and items before products and
        // customers. The trigger is dropped as well, since only one test creates it and it would
        // disturb the others.
        testdb::exec(
            "drop trigger if exists aoi_fail on tmp_intakeline;"
            "delete from orderline where orderid in (select orderid from orderheader where orderno = 'AOIORDER');"
            "delete from orderheader where orderno = 'AOIORDER';"
            "delete from tmp_intakeline where itemid in (select itemid from items where productid between 5301 and 5303);"
            "delete from intakeline where poid = 5301;"
            "delete from poheader where poid = 5301;"
            "delete from items where productid between 5301 and 5303;"
            "delete from productmaster where productid between 5301 and 5303;"
            "delete from sysusers_clients where uid = 5301;"
            "delete from sysusers where uid = 5301;"
            "delete from customers where customerid = 5301;"
            "delete from clients where clientid in (5301, 5302)");
    }

    // Mode, target and preset client are set before show(), so that the dialog can start up with
    // them; a preset of 0 means none. The style filter limits the search to this fixture's three
    // products.
    TfrmAddOrderItems *open(const QString &mode, int target, int presetClient)
    {
        dialog = std::make_unique<TfrmAddOrderItems>();
        dialog->Mode = mode;
        dialog->TargetID = target;
        dialog->PresetClientID = presetClient;
        dialog->show();
        child<QLineEdit>(dialog.get(), QStringLiteral("edtStyleNo"))->setText(QStringLiteral("AOISTYLE"));
        dialog->btnShowClick();
        return dialog.get();
    }

    // Selects the products by SKU and fills customer and quantity.
    void choose(const QStringList &skus, const QString &quantity, bool customer = true)
    {
        // The client has to be settled before the customer, because the customer list belongs to
        // the client. The change handler is called by hand after the index is set. With customer
        // false the index goes to -1, which leaves nothing chosen.
        auto *clients = child<TJHComboBox>(dialog.get(), QStringLiteral("cmbClients"));
        if (clients->currentIndex() != 0) {
            clients->setCurrentIndex(0);
            dialog->cmbClientsChange();
        }
        child<TJHComboBox>(dialog.get(), QStringLiteral("cmbCustomers"))->setCurrentIndex(customer ? 0 : -1);
        TPgQuery *q = dialog->qryProducts();
        for (const QString &sku : skus) {
            // Locate moves the query to the product, and its record number then selects the grid
            // row. A failed ASSERT here leaves only choose(), not the test that called it.
            ASSERT_TRUE(q->Locate(QStringLiteral("SKUNO"), sku));
            dialog->grdProducts()->SelectRecord(q->RecNo());
        }
        child<QLineEdit>(dialog.get(), QStringLiteral("edtQuantity"))->setText(quantity);
    }

    // Declared before the dialog, so it is also destroyed after it if a test ends without TearDown
    // having reset them.
    std::unique_ptr<TdmMain> dm;
    std::unique_ptr<TfrmAddOrderItems> dialog;
    ScopedScriptedMessages messages;
};

// Typed filters travel as bound parameters and never as part of the SQL text. The blanks around
// AOI2 are trimmed, and department "0" adds no parameter, so exactly one is left.
TEST_F(AddOrderItemsTest, ProductListKeepsToTheTypedFilterAndBindsIt)
{
    TSqlParams params;
    TProductFilter filter;
    filter.DepartmentNo = QStringLiteral("0");
    filter.SKUNo = QStringLiteral(" AOI2 ");
    const QString sql = TCAddOrderItems::ProductListSQL(filter, params);
    EXPECT_FALSE(sql.contains(QStringLiteral("AOI2")));
    ASSERT_EQ(params.size(), 1);
    EXPECT_EQ(params[0].second.toString(), QStringLiteral("AOI2"));

    open(QStringLiteral("CREATEPO"), 900001, 0);
    EXPECT_EQ(dialog->qryProducts()->RecordCount(), 3);
    // The quotes remain part of the value searched for. No SKU has that text, so the list must be
    // empty rather than show all three products.
    child<QLineEdit>(dialog.get(), QStringLiteral("edtSKUNo"))->setText(QStringLiteral("AOI2' or ''='"));
    dialog->btnShowClick();
    EXPECT_EQ(dialog->qryProducts()->RecordCount(), 0);
}

// A preset client is chosen for the user and cannot be changed, and its customers are loaded
// without any click. Without a preset the box is free and offers both of the user's clients.
TEST_F(AddOrderItemsTest, PresetClientLocksTheClientBox)
{
    open(QStringLiteral("CREATEPO"), 900002, kClient);
    auto *clients = child<TJHComboBox>(dialog.get(), QStringLiteral("cmbClients"));
    EXPECT_FALSE(clients->isEnabled());
    EXPECT_EQ(clients->ActualInt(), kClient);
    EXPECT_EQ(child<TJHComboBox>(dialog.get(), QStringLiteral("cmbCustomers"))->itemText(0),
              QStringLiteral("AOI Customer"));

    open(QStringLiteral("CREATEPO"), 900002, 0);
    clients = child<TJHComboBox>(dialog.get(), QStringLiteral("cmbClients"));
    EXPECT_TRUE(clients->isEnabled());
    EXPECT_EQ(clients->count(), 2);
}

TEST_F(AddOrderItemsTest, RefusalsComeInOrderAndWriteNothing)
{
    struct Case {
        QStringList skus;
        QString quantity;
        QString value1;
        QString message;
        bool customer = true;
    };
    // Each case breaks one input and leaves the others valid, so the message can only come from
    // the check it names.
    const Case cases[] = {
        {{}, QStringLiteral("5"), {}, QStringLiteral("Please select one or more products from the grid first")},
        {{QStringLiteral("AOI1")}, QStringLiteral("5"), {}, QStringLiteral("Please select a customer"), false},
        {{QStringLiteral("AOI1")}, {}, {}, QStringLiteral("Please enter the quantity")},
        {{QStringLiteral("AOI1")}, QStringLiteral("x5"), {}, QStringLiteral("Quantity must be a numeric value")},
        {{QStringLiteral("AOI1")}, QStringLiteral("5"), QStringLiteral("abc"),
         QStringLiteral("Please enter a valid numeric value for ItemAttValue1")},
    };
    for (const Case &c : cases) {
        open(QStringLiteral("CREATEPO"), 900003, kClient);
        choose(c.skus, c.quantity, c.customer);
        if (!c.value1.isEmpty()) {
            // The value is checked only for a ticked attribute, so the box has to be set along
            // with the text.
            child<QCheckBox>(dialog.get(), QStringLiteral("chkItemAttValue1"))->setChecked(true);
            child<QLineEdit>(dialog.get(), QStringLiteral("edtItemAttValue1"))->setText(c.value1);
        }
        messages->clear();
        dialog->btnAddToOrderClick();
        EXPECT_EQ(messages->last(), c.message);
        // After a refusal the dialog stays open and has no OK result, so the user can correct the
        // input and add again.
        EXPECT_EQ(dialog->ModalResult(), mrCancel);
        EXPECT_TRUE(dialog->isVisible());
    }
    EXPECT_EQ(Int("select count(*) from tmp_intakeline where sessionid = 900003"), 0);
}

TEST_F(AddOrderItemsTest, OpensWideASingleResultIsSelectedAndEnterInTheQuantityAdds)
{
    open(QStringLiteral("CREATEPO"), 900007, 0);
    // Lets Qt finish the layout, since the grid has its real width only after the pending events
    // have run.
    QApplication::processEvents();
    TDBGrid *grid = dialog->grdProducts();
    int columns = 0;
    for (int c = 0; c < grid->ColumnCount(); ++c)
        columns += grid->Columns(c).Width();
    EXPECT_GE(grid->viewport()->width(), columns) << "the grid shows " << grid->viewport()->width() << " of " << columns;

    child<QLineEdit>(dialog.get(), QStringLiteral("edtSKUNo"))->setText(QStringLiteral("AOI2"));
    dialog->btnShowClick();
    ASSERT_EQ(dialog->qryProducts()->RecordCount(), 1);
    // A single hit is selected without a click, so this test can go on to add without calling
    // choose().
    EXPECT_EQ(grid->SelectedCount(), 1);

    auto *clients = child<TJHComboBox>(dialog.get(), QStringLiteral("cmbClients"));
    // Looks the client up by id, because its place in the list is not something to rely on.
    clients->setCurrentIndex(clients->ValueList().indexOf(QString::number(kClient)));
    dialog->cmbClientsChange();
    child<TJHComboBox>(dialog.get(), QStringLiteral("cmbCustomers"))->setCurrentIndex(0);
    auto *quantity = child<QLineEdit>(dialog.get(), QStringLiteral("edtQuantity"));
    quantity->setText(QStringLiteral("3"));
    messages->clear();
    // Return in the quantity field has to act like the add button, so the button handler is not
    // called here.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(quantity, &enter);
    EXPECT_EQ(dialog->ModalResult(), mrOk) << messages->last().toStdString();
    EXPECT_EQ(Int("select sum(orderedqty) from tmp_intakeline t join items i on i.itemid = t.itemid "
                  "where t.sessionid = 900007 and i.productid = 5302"),
              3);
    // After a successful add the dialog holds the client and customer just used, ready to be
    // handed to the dialog for the next line.
    EXPECT_EQ(dialog->DefaultClientID, kClient);
    EXPECT_EQ(dialog->DefaultCustomerID, kCustomer);
}

// Defaults select client and customer but leave the box enabled, which is the difference from a
// preset client. The dialog is built here without open(), which has no arguments for them.
TEST_F(AddOrderItemsTest, TheClientAndCustomerOfThePreviousLineArePreselected)
{
    dialog = std::make_unique<TfrmAddOrderItems>();
    dialog->Mode = QStringLiteral("CREATEPO");
    dialog->TargetID = 900008;
    dialog->DefaultClientID = kClient;
    dialog->DefaultCustomerID = kCustomer;
    dialog->show();
    auto *clients = child<TJHComboBox>(dialog.get(), QStringLiteral("cmbClients"));
    EXPECT_EQ(clients->ActualInt(), kClient);
    EXPECT_TRUE(clients->isEnabled()); // chosen before, not locked
    EXPECT_EQ(child<TJHComboBox>(dialog.get(), QStringLiteral("cmbCustomers"))->ActualInt(), kCustomer);
}

// The second add raises the existing line, 4 + 6 = 10, and does not insert another. The item for
// this product and customer is also created once and then reused.
TEST_F(AddOrderItemsTest, SameItemTwiceGivesOneCaptureLineWithTheSum)
{
    for (const char *qty : {"4", "6"}) {
        open(QStringLiteral("CREATEPO"), 900004, kClient);
        choose({QStringLiteral("AOI1")}, QString::fromLatin1(qty));
        dialog->btnAddToOrderClick();
        EXPECT_EQ(dialog->ModalResult(), mrOk);
    }
    EXPECT_EQ(Int("select count(*) from tmp_intakeline where sessionid = 900004"), 1);
    EXPECT_EQ(Int("select orderedqty from tmp_intakeline where sessionid = 900004"), 10);
    EXPECT_EQ(Int("select count(*) from items where productid = 5301 and customerid = 5301"), 1);
}

TEST_F(AddOrderItemsTest, AFailureOnTheThirdProductLeavesNone)
{
    // The trigger refuses only the third product, so the first two lines have already been written
    // when the error comes. It finds the product through items, so the item must exist before its
    // line. "Or replace" is needed because tear-down drops the trigger but not this function.
    testdb::exec(
        "create or replace function aoi_fail() returns trigger language plpgsql as $$ begin "
        "if exists (select 1 from items where itemid = new.itemid and productid = 5303) then "
        "raise exception 'AOI refused'; end if; return new; end $$");
    testdb::exec("create trigger aoi_fail before insert on tmp_intakeline for each row execute function aoi_fail()");
    open(QStringLiteral("CREATEPO"), 900005, kClient);
    choose({QStringLiteral("AOI1"), QStringLiteral("AOI2"), QStringLiteral("AOI3")}, QStringLiteral("2"));
    dialog->btnAddToOrderClick();
    EXPECT_TRUE(messages->last().contains(QStringLiteral("AOI refused"))) << messages->last().toStdString();
    EXPECT_EQ(dialog->ModalResult(), mrCancel);
    EXPECT_EQ(Int("select count(*) from tmp_intakeline where sessionid = 900005"), 0);
    // The items created on the way are gone too, so items and lines are written in one
    // transaction.
    EXPECT_EQ(Int("select count(*) from items where productid between 5301 and 5303"), 0);
}

TEST_F(AddOrderItemsTest, EditPOAddsOpenLinesOrRaisesTheExistingOne)
{
    testdb::exec("insert into poheader (poid, clientid, pono, statusid, allowmanupdate) values "
                 "(5301, 5301, 'AOIPO', 1020, 1)");
    // The first pass inserts a line of 3 for each product and the second raises both by 2, which
    // gives two lines and 2 x 5 = 10 in total.
    for (const char *qty : {"3", "2"}) {
        open(QStringLiteral("EDITPO"), 5301, 0);
        choose({QStringLiteral("AOI1"), QStringLiteral("AOI2")}, QString::fromLatin1(qty));
        dialog->btnAddToOrderClick();
        EXPECT_EQ(dialog->ModalResult(), mrOk) << messages->last().toStdString();
    }
    EXPECT_EQ(Int("select count(*) from intakeline where poid = 5301"), 2);
    EXPECT_EQ(Int("select sum(orderedqty) from intakeline where poid = 5301"), 10);
    // The new lines start in status 1030 with their received, stacked and staged quantities at
    // zero, and they carry the user who added them.
    EXPECT_EQ(Int("select count(*) from intakeline where poid = 5301 and statusid = 1030 and createuid = 5301 "
                  "and receivedqty = 0 and stackedqty = 0 and stagedqty = 0"),
              2);
}

// Two reasons to refuse an add as a whole: a sum that no longer fits an integer column, and an
// order whose status has moved on from the open 1400.
TEST_F(AddOrderItemsTest, AnOrderNoLongerOpenTakesNoItemsAndNoLineOverflows)
{
    const int order = Int("insert into orderheader (orderid, orderno, clientid, statusid) values "
                          "(nextval('gen_orderid'), 'AOIORDER', 5301, 1400) returning orderid");
    testdb::exec("insert into orderline (orderlineid, orderid, lineno, customerid, productid, qtyordered, qtynw, "
                 "statusid) values (nextval('gen_orderlineid'), " + std::to_string(order) + ", 1, 5301, 5301, 5, 5, "
                 "1400)");
    testdb::exec("insert into items (itemid, productid, customerid) select nextval('gen_itemid'), 5301, 5301 "
                 "where not exists (select 1 from items where productid = 5301 and customerid = 5301)");
    // Gives the session a line of 5, so that adding 2147483647, the largest integer, overflows
    // here just as it does on the order line.
    testdb::exec("insert into tmp_intakeline (sessionid, itemid, orderedqty) select 900006, itemid, 5 from items "
                 "where productid = 5301 and customerid = 5301 on conflict do nothing");
    // Shows each order line as number:ordered/qtynw, so the untouched order reads "1:5/5". An
    // added line would appear as a second entry after a comma.
    const std::string lines = "select string_agg(lineno || ':' || qtyordered || '/' || qtynw, ',' order by lineno) "
                              "from orderline where orderid = " + std::to_string(order);
    struct Case
    {
        QString mode;
        int target;
        QString quantity;
        const char *status;
        QString message;
    };
    const Case cases[] = {
        {QStringLiteral("EDITORDER"), order, QStringLiteral("2147483647"), "1400",
         QStringLiteral("The quantity is too large for this line")},
        {QStringLiteral("CREATEPO"), 900006, QStringLiteral("2147483647"), "1400",
         QStringLiteral("The quantity is too large for this line")},
        // Allocated or closed since the editor found it open.
        {QStringLiteral("EDITORDER"), order, QStringLiteral("1"), "1410",
         QStringLiteral("The selected order is not open. Cannot edit")},
        {QStringLiteral("EDITORDER"), order, QStringLiteral("1"), "1450",
         QStringLiteral("The selected order is not open. Cannot edit")},
    };
    for (const Case &c : cases) {
        testdb::exec(std::string("update orderheader set statusid = ") + c.status +
                     " where orderid = " + std::to_string(order));
        open(c.mode, c.target, 0);
        // AOI2 has no line yet and its quantity would fit by itself. It must still not be written,
        // because AOI1 in the same add is refused.
        choose({QStringLiteral("AOI1"), QStringLiteral("AOI2")}, c.quantity);
        messages->clear();
        dialog->btnAddToOrderClick();
        EXPECT_EQ(messages->last(), c.message) << c.mode.toStdString() << " " << c.status;
        EXPECT_EQ(dialog->ModalResult(), mrCancel);
        EXPECT_EQ(testdb::scalar(lines), "1:5/5");
        // The session's line is checked in the EDITORDER cases too, so an add to an order must
        // leave it alone.
        EXPECT_EQ(Int("select sum(orderedqty) from tmp_intakeline where sessionid = 900006"), 5);
        EXPECT_EQ(Int("select count(*) from tmp_intakeline where sessionid = 900006"), 1);
    }
    testdb::exec("delete from tmp_intakeline where sessionid = 900006");
}

} // namespace
