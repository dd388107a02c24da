/*
 * Runs the commands of the order list screen against real rows and checks what each one writes,
 * refuses or asks. The fixture makes orders of one client with chosen status and columns, puts
 * them on shipments when needed, and lists them in the screen with their rows selected. The tests
 * then call a screen command, with the answers to its questions queued beforehand, and compare the
 * message and the stored columns. The last tests call TCEditOrders directly with rows that no
 * longer match the database, where the caller opens and commits the transaction. Rights belong to
 * the session, so a test that needs one replaces the session before it creates the screen.
 */
#include "stockfixture.h"

#include "answermodal.h"
#include "core/db/uLoadedRows.h"
#include "core/dialogs/ufrmInputForm.h"
#include "orders/editing/uEditOrders.h"
#include "orders/editing/ufrmEditOrders.h"
#include "orders/editing/ufrmSetSequenceNo.h"
#include "platform/grid/dbgrid.h"
#include "scriptedmessages.h"
#include "testhelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace edit_orders_test {

using stockfixture::join;
using stockfixture::scalarInt;

// Searches the whole widget tree below w by object name. A name that is not found clicks nothing
// and reports nothing, so the checks after the call have to notice it.
void clickNamed(QWidget *w, const char *name)
{
    if (auto *b = w->findChild<QPushButton *>(QLatin1String(name)))
        b->click();
}

class EditOrders : public stockfixture::StockFixture
{
protected:
    void SetUp() override
    {
        StockFixture::SetUp();
        b = building();
        stockBin = bin(area(b));
        itemA = item("EOA");
        // The client is taken from the item's customer, so orders, item and session all belong to
        // the same one.
        client = scalarInt("select c.clientid from items i join customers c on c.customerid = i.customerid "
                           "where i.itemid = " + num(itemA));
        customer = scalarInt("select customerid from items where itemid = " + num(itemA));
        rights({});
    }

    void TearDown() override
    {
        // The session ends before its data is removed. The rows are then unlinked from the outside
        // in: HUs leave the shipments before these are deleted, and orders leave their sales
        // orders before these go. Sales orders are found by number, so a test that creates one has
        // to start its number with EOSO.
        session.reset();
        const std::string orders = join(m_orders);
        testdb::exec("update huheader set shipmentid = null where shipmentid in (" + join(m_shipments) + ");"
                     "delete from shipments where shipmentid in (" + join(m_shipments) + ");"
                     "update orderheader set salesorderid = null, clientid = null where orderid in (" + orders + ");"
                     "delete from salesorders where salesorderno like 'EOSO%';"
                     "delete from datahistory where tablename = 'ORDERHEADER' and primarykeyvalue in (" + orders + ");");
        StockFixture::TearDown();
    }

    void rights(const QStringList &r)
    {
        // The old session has to end before the new one is built. Assigning alone would construct
        // the new session first and destroy the old one after it.
        session.reset();
        session = std::make_unique<TestSession>(1, r, QString::number(client));
    }

    // An order of the client with one line of itemA; returns the order id.
    int order(int status = 1400, const std::string &stages = "qtynw = 1", const std::string &header = "")
    {
        // stages and header are pieces of SQL put into the set lists, such as "modeid = 1480,
        // priority = 5". The default stage, qtynw = 1, accounts for the one unit ordered; a caller
        // passing other stages should keep the sum in step with qtyordered.
        const int ol = orderLine();
        testdb::exec("update orderline set customerid = " + num(customer) + ", productid = i.productid, qtyordered = 1, " +
                     stages + " from items i where i.itemid = " + num(itemA) + " and orderlineid = " + num(ol));
        const int o = scalarInt("select orderid from orderline where orderlineid = " + num(ol));
        testdb::exec("update orderheader set statusid = " + num(status) + ", clientid = " + num(client) +
                     (header.empty() ? "" : ", " + header) + " where orderid = " + num(o));
        return o;
    }
    std::string col(int o, const std::string &c)
    {
        // c may be an expression and not just a column, as in "duedate::date". A null comes back
        // as '<null>', so it can be told from an empty text.
        return testdb::scalar("select coalesce((" + c + ")::text, '<null>') from orderheader where orderid = " + num(o));
    }
    std::string cols(const std::vector<int> &orders, const std::string &c)
    {
        // The values follow the order of the ids passed in, not that of the database, so an
        // expected text can be matched position by position.
        std::string s;
        for (int o : orders)
            s += (s.empty() ? "" : ",") + col(o, c);
        return s;
    }
    // An HU holding a line of the order on a shipment.
    void onShipment(int o)
    {
        const int shipment = scalarInt("insert into shipments (shipmentid, shipmentdesc) values "
                                       "(nextval('gen_shipmentid'), 'EO') returning shipmentid");
        // Remembered so that TearDown can take the HUs off the shipment and delete it.
        m_shipments.push_back(shipment);
        const int h = hu(stockBin);
        // The HU line is tied to the order through its order line. That link, together with the
        // shipment on the HU header, is what puts the order on a shipment.
        line(h, itemA, 1, 1330, scalarInt("select orderlineid from orderline where orderid = " + num(o)));
        testdb::exec("update huheader set shipmentid = " + num(shipment) + " where huid = " + num(h));
    }
    // The screen listing the orders (any status), every row selected.
    void list(TfrmEditOrders &screen, const std::vector<int> &orders, bool selectAll = true)
    {
        screen.show();
        QStringList numbers;
        for (int o : orders)
            numbers.append(QString::fromStdString(col(o, "orderno")));
        // One order number per line. The status boxes are ticked as well, so that closed orders
        // are listed beside open ones.
        screen.mmOrderNos()->setPlainText(numbers.join(u'\n'));
        for (int s : {1400, 1410, 1420, 1450})
            screen.chkStatus(s)->setChecked(true);
        screen.RefreshOrderList();
        // Passing false leaves the selection to the test, which is how the "No data selected."
        // refusal is reached.
        if (selectAll)
            screen.grdOrderHeaders()->selectAll();
    }

    int b = 0, stockBin = 0, itemA = 0, client = 0, customer = 0;
    // Shipments made by onShipment, for TearDown.
    std::vector<int> m_shipments;
    std::unique_ptr<TestSession> session;
};

TEST_F(EditOrders, ShipFromDateAsksAboutTheRestAndNoChangesNothing)
{
    ScopedScriptedMessages messages;
    rights({"ChangeShipFromDate"});
    std::vector<int> orders;
    // Five orders, of which those at positions 1 and 3 go on shipments. These are the "2 of 5" in
    // the question, and the two that keep a null date after Yes.
    for (int i = 0; i < 5; ++i)
        orders.push_back(order());
    onShipment(orders[1]);
    onShipment(orders[3]);
    const QDate day(2026, 5, 4);
    // No has to come first: its check expects five null dates, which would not hold once Yes has
    // written three of them.
    for (TModalResult answer : {mrNo, mrYes}) {
        TfrmEditOrders screen;
        list(screen, orders);
        ASSERT_EQ(screen.grdOrderHeaders()->SelectedCount(), 5);
        // Cleared before the answer is queued, so that last() can only be a message of this round.
        messages->clear();
        messages->answer(answer);
        screen.SetShipFromDate(day, true);
        EXPECT_EQ(messages->last(), QStringLiteral("2 of 5 orders could not be updated - orders are closed.\r\n"
                                                   "Commit rest of results?"));
        screen.close();
        if (answer == mrNo) {
            EXPECT_EQ(cols(orders, "shipfromdate"), "<null>,<null>,<null>,<null>,<null>");
        }
    }
    // The orders that received the date also read SHIPMENT as their trigger, while the two on
    // shipments read DESPATCH.
    EXPECT_EQ(cols(orders, "shipfromdate::date"), "2026-05-04,<null>,2026-05-04,<null>,2026-05-04");
    EXPECT_EQ(cols(orders, "exporttrigger"), "SHIPMENT,DESPATCH,SHIPMENT,DESPATCH,SHIPMENT");
}

TEST_F(EditOrders, InterfaceTriggerRefusalsAndRights)
{
    ScopedScriptedMessages messages;
    // Both orders are closed and selected in the first block, yet the message is about rights: the
    // right is checked before the status of the orders.
    const std::vector<int> closed{order(1450), order(1450)};
    {
        TfrmEditOrders screen;
        list(screen, closed);
        screen.ChangeInterfaceTrigger(QStringLiteral("Shipment"));
        EXPECT_EQ(messages->last(), QStringLiteral("You don't have sufficient security rights to perform this operation."));
        screen.close();
    }
    // The first screen is already destroyed here, so the session can be replaced. The next screen
    // is built under the new rights.
    rights({"ChangeInterfaceTrigger"});
    {
        TfrmEditOrders screen;
        list(screen, closed, false);
        screen.ChangeInterfaceTrigger(QStringLiteral("Shipment"));
        EXPECT_EQ(messages->last(), QStringLiteral("No data selected."));
        screen.grdOrderHeaders()->selectAll();
        screen.ChangeInterfaceTrigger(QStringLiteral("Shipment"));
        EXPECT_EQ(messages->last(), QStringLiteral("No records could be changed - all orders are closed."));
        EXPECT_EQ(cols(closed, "exporttrigger"), "DESPATCH,DESPATCH");
        screen.close();
    }
    // Status 1410 still accepts the change, unlike 1450. The trigger is passed as "Shipment" and
    // stored in capitals.
    const int open = order(1410);
    TfrmEditOrders screen;
    list(screen, {open});
    screen.ChangeInterfaceTrigger(QStringLiteral("Shipment"));
    EXPECT_EQ(col(open, "exporttrigger"), "SHIPMENT");
    screen.close();
}

TEST_F(EditOrders, SendInterfaceDataQueuesClosedOrdersOnce)
{
    ScopedScriptedMessages messages;
    // An exportid of 0 becomes -1 and one that is already -1 stays so. Neither case gives a
    // message, so queuing twice does no more than queuing once.
    const std::vector<int> orders{order(1450, "qtynw = 1", "exportid = 0"), order(1450, "qtynw = 1", "exportid = -1")};
    {
        TfrmEditOrders screen;
        list(screen, orders);
        screen.SendInterfaceData();
        EXPECT_EQ(messages->count(), 0) << messages->last().toStdString();
        EXPECT_EQ(cols(orders, "exportid"), "-1,-1");
        screen.close();
    }
    // A positive exportid counts as sent: the command refuses, and 7 and 9 stay as they are.
    const std::vector<int> sent{order(1450, "qtynw = 1", "exportid = 7"), order(1450, "qtynw = 1", "exportid = 9")};
    TfrmEditOrders screen;
    list(screen, sent);
    screen.SendInterfaceData();
    EXPECT_EQ(messages->last(), QStringLiteral("Interface data has already been sent."));
    EXPECT_EQ(cols(sent, "exportid"), "7,9");
    screen.close();
}

TEST_F(EditOrders, ModePriorityCheckingMethodAndCourier)
{
    ScopedScriptedMessages messages;
    rights({"ChangeCheckingMethod"});
    // The two orders differ in status, mode and priority, so equal values afterwards show that
    // both rows were written.
    const std::vector<int> orders{order(1400, "qtynw = 1", "modeid = 1480, priority = 5, courierid = null"),
                                  order(1410, "qtynw = 1", "modeid = 1490, priority = 6, courierid = null")};
    TfrmEditOrders screen;
    list(screen, orders);
    // "None" clears the mode whether it was 1480 or 1490. The rows are selected again before each
    // later command, so that none depends on what the previous one left selected.
    screen.ChangeOrderMode(QStringLiteral("None"));
    EXPECT_EQ(cols(orders, "modeid"), "<null>,<null>");
    screen.grdOrderHeaders()->selectAll();

    // Two rows and an empty priority box: 0.
    answerModal([](QDialog *dialog) { clickNamed(dialog, "btnOk"); });
    // The answer is registered before the click, because a modal dialog keeps control until it is
    // closed.
    screen.Button("btnSetPriority")->click();
    EXPECT_EQ(cols(orders, "priority"), "0,0");

    // The id carried with the chosen entry.
    screen.grdOrderHeaders()->selectAll();
    answerModal([](QDialog *dialog) {
        auto *form = static_cast<TfrmInputForm *>(dialog);
        const int detail = form->cmbInput()->findText(QStringLiteral("Detail"));
        // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user.
        // The signal is therefore emitted by hand, or the form would not hear of the pick in that
        // way.
        form->cmbInput()->setCurrentIndex(detail);
        emit form->cmbInput()->activated(detail); // as a pick by the user
        clickNamed(dialog, "btnOk");
    });
    screen.Button("btnChangeChecking")->click();
    EXPECT_EQ(cols(orders, "checkmethodid"), "2,2") << messages->last().toStdString();

    // A name that has no courier writes nothing.
    screen.grdOrderHeaders()->selectAll();
    screen.EditCourier(QStringLiteral("NOSUCHCOURIER"));
    EXPECT_EQ(cols(orders, "courierid"), "<null>,<null>");
    EXPECT_EQ(messages->last(), QStringLiteral("Courier NOSUCHCOURIER does not exist."));
    screen.close();
}

TEST_F(EditOrders, CreateSalesOrderLinksOnlyUnlinkedOrders)
{
    ScopedScriptedMessages messages;
    // destname2 holds two blanks and is expected as null in the sales order, while the other
    // address fields are copied from this order. The second order has no address set here.
    const int first = order(1400, "qtynw = 1", "destno = 'EOD1', destname1 = 'Harbour', destname2 = '  '");
    const int second = order(1400);
    TfrmEditOrders screen;
    list(screen, {first, second});
    messages->answer(mrYes);
    // Passed in small letters and looked up below as EOSO1: the number is stored in capitals.
    screen.CreateSalesOrder(QStringLiteral("eoso1"));
    // In SQL one null makes the whole joined text null, so just destname2, which is expected to be
    // null, is wrapped in coalesce. The expected text reads: one sales order, EOD1, Harbour, null,
    // status 1460.
    EXPECT_EQ(testdb::scalar("select count(*) || '/' || max(destno) || '/' || max(destname1) || '/' || "
                             "coalesce(max(destname2), '<null>') || '/' || max(statusid) from salesorders "
                             "where salesorderno = 'EOSO1'"),
              "1/EOD1/Harbour/<null>/1460");
    const std::string so1 = testdb::scalar("select salesorderid from salesorders where salesorderno = 'EOSO1'");
    EXPECT_EQ(cols({first, second}, "salesorderid"), so1 + "," + so1);

    // An existing number: the unlinked order joins it, the linked one keeps its link.
    testdb::exec("insert into salesorders (salesorderid, salesorderno, clientid, statusid, createuid) values "
                 "(nextval('gen_salesorderid'), 'EOSO2', " + num(client) + ", 1460, 0)");
    const int third = order(1400);
    // The same screen is searched again with other numbers; its status boxes are still ticked from
    // list().
    screen.mmOrderNos()->setPlainText(QString::fromStdString(col(first, "orderno") + "\n" + col(third, "orderno")));
    screen.RefreshOrderList();
    screen.grdOrderHeaders()->selectAll();
    messages->answer(mrYes);
    screen.CreateSalesOrder(QStringLiteral("EOSO2"));
    const std::string so2 = testdb::scalar("select salesorderid from salesorders where salesorderno = 'EOSO2'");
    // The first order keeps EOSO1 although it was selected for EOSO2, and the count of two below
    // shows that the existing EOSO2 was joined and not created a second time.
    EXPECT_EQ(cols({first, third}, "salesorderid"), so1 + "," + so2);
    EXPECT_EQ(testdb::scalar("select count(*) from salesorders where salesorderno like 'EOSO%'"), "2");
    screen.close();
}

TEST_F(EditOrders, SequenceDialogRefusesALetterAndDrawsTheNextNumber)
{
    ScopedScriptedMessages messages;
    TfrmSetSequenceNo dialog;
    const int next = dialog.lblNextNumber()->text().toInt();
    EXPECT_GT(next, 0);
    EXPECT_FALSE(dialog.edtSeqNo()->isEnabled());
    // The number field opens for entry once the user-defined choice is made; before that it is
    // disabled.
    dialog.rbUserDefined()->setChecked(true);
    EXPECT_TRUE(dialog.edtSeqNo()->isEnabled());
    dialog.edtSeqNo()->setText(QStringLiteral("12a"));
    dialog.show();
    clickNamed(&dialog, "btnOK");
    EXPECT_EQ(messages->last(), QStringLiteral("'12a' is not a valid integer value"));
    EXPECT_TRUE(dialog.isVisible());
    // 0 is also the result of a dialog that has not been closed yet, so the visibility check above
    // is the one that shows it stayed open.
    EXPECT_EQ(dialog.result(), 0);

    TfrmSetSequenceNo generated;
    generated.show();
    clickNamed(&generated, "btnOK");
    EXPECT_EQ(generated.result(), int(QDialog::Accepted));
    // The number handed out equals the sequence's last_value. Reading last_value does not draw
    // another number, so the check leaves the sequence where it was.
    EXPECT_EQ(num(generated.SequenceNo), testdb::scalar("select last_value from gen_ordersequence"));
    const std::vector<int> orders{order(), order()};
    TfrmEditOrders screen;
    list(screen, orders);
    screen.SetSequenceNo(generated.SequenceNo);
    EXPECT_EQ(cols(orders, "sequenceno"), num(generated.SequenceNo) + "," + num(generated.SequenceNo));
    screen.grdOrderHeaders()->selectAll();
    // Removing the sequence number writes 0, not null, in both orders.
    screen.RemoveColumn(QStringLiteral("SEQUENCENO"));
    EXPECT_EQ(cols(orders, "sequenceno"), "0,0");
    screen.close();
}

TEST_F(EditOrders, ProcessAreaOnlyForPromotionTypes)
{
    ScopedScriptedMessages messages;
    testdb::exec("insert into ordertypes (ordertypeid, ordertypeno, ordertypedesc) values "
                 "(97701, '77', 'EO promo'), (97702, '88', 'EO plain') on conflict do nothing");
    const std::vector<int> orders{order(1400, "qtynw = 1", "ordertypeid = 97701"),
                                  order(1400, "qtynw = 1", "ordertypeid = 97702")};
    // With the key absent no order type qualifies and the whole selection is refused. The expected
    // text has two blanks in a row between "any" and "orders", and both have to match.
    setKey("PROMO_ORDERTYPE_CODE", std::nullopt);
    {
        TfrmEditOrders screen;
        list(screen, orders);
        screen.SetProcessArea(QStringLiteral("PA1"));
        EXPECT_EQ(messages->last(), QStringLiteral("No records could be changed as your selection did not contain any "
                                                   " orders."));
        screen.close();
    }
    // The key is a list of type numbers separated by commas. Type 77 is in it and 88 is not, hence
    // "1 of 2"; answering Yes writes the process area to the first order alone.
    setKey("PROMO_ORDERTYPE_CODE", "77,99");
    TfrmEditOrders screen;
    list(screen, orders);
    messages->answer(mrYes);
    screen.SetProcessArea(QStringLiteral("PA1"));
    EXPECT_EQ(messages->last(), QStringLiteral("1 of 2 orders could not be updated - you can only assign a process "
                                               "area to 77,99 orders.\r\nCommit rest of results?"));
    EXPECT_EQ(cols(orders, "processareano"), "PA1,<null>");
    screen.close();
    // The orders give up their types before the types are deleted, since the orders themselves
    // stay until TearDown.
    testdb::exec("update orderheader set ordertypeid = null where orderid in (" + join(orders) +
                 "); delete from ordertypes where ordertypeid in (97701, 97702)");
}

TEST_F(EditOrders, OrderWithTwoCustomersIsListedTwiceAndShippedChecks)
{
    const int o = order(1410);
    const int other = scalarInt("insert into customers (customerid, clientid, customerno, customerdesc) values "
                                "(nextval('gen_customerid'), " + num(client) + ", 'EOC2', 'Second') returning customerid");
    // Handed to the base fixture's list of customers, next to those it makes itself.
    m_customers.push_back(other);
    // orderLine() brings an order of its own. The line is moved from there into o, which then has
    // lines of two customers and is listed once for each.
    const int ol = orderLine();
    testdb::exec("update orderline set orderid = " + num(o) + ", customerid = " + num(other) +
                 ", qtyordered = 2, qtycn = 1 where orderlineid = " + num(ol));
    TfrmEditOrders screen;
    list(screen, {o});
    EXPECT_EQ(screen.dtOrderHeaders()->RecordCount(), 2);
    TCEditOrders s(*core, *query);
    // The first line has nothing in qtycn; the single unit on the second line is enough for the
    // order to count as confirmed. In the same way one unit in qtysd makes it shipped below,
    // without a shipment.
    EXPECT_TRUE(s.IsOrderConfirmed(o));
    EXPECT_FALSE(s.IsOrderShippedOrOnShipment(o));
    testdb::exec("update orderline set qtysd = 1 where orderlineid = " + num(ol));
    EXPECT_TRUE(s.IsOrderShippedOrOnShipment(o));
    screen.close();
}

TEST_F(EditOrders, AnOrderDateFollowsTheStatusUnderTheLockNotTheList)
{
    // Listed as open; allocated since. Listed as allocated; rolled back to open since.
    const int allocated = order(1400, "qtynw = 1", "duedate = '2026-03-01'");
    const int reopened = order(1410, "qtynw = 1", "duedate = '2026-03-01'");
    // The rows carry the status as it was when listed. The update that follows swaps the two in
    // the database, so the row and the database disagree for both orders.
    const TEditOrderRow staleOpen{allocated, 1400, 0, QString(), QString()};
    const TEditOrderRow staleAllocated{reopened, 1410, 0, QString(), QString()};
    testdb::exec("update orderheader set statusid = 1410 where orderid = " + num(allocated) +
                 "; update orderheader set statusid = 1400 where orderid = " + num(reopened));
    TCEditOrders service(*core, *query);
    TQueryTransaction transaction = StartQueryTransaction(*query, false);
    // The result tells whether the date was written. The row says open and the database says
    // allocated: refused. In the next call it is the other way round: written.
    EXPECT_FALSE(service.SetOpenOrderDate(staleOpen, QStringLiteral("DUEDATE"), QDate(2026, 5, 6)));
    EXPECT_TRUE(service.SetOpenOrderDate(staleAllocated, QStringLiteral("DUEDATE"), QDate(2026, 5, 6)));
    transaction.Commit();
    EXPECT_EQ(col(allocated, "duedate::date"), "2026-03-01");
    EXPECT_EQ(col(reopened, "duedate::date"), "2026-05-06");
}

// A one-column change over an order deleted since the list was read is refused, not
// passed as done; the other orders of the same command are still written.
TEST_F(EditOrders, AnOrderDeletedSinceTheListIsRefusedNotPassed)
{
    const int kept = order(), gone = order();
    testdb::exec("delete from orderline where orderid = " + num(gone) + "; delete from orderheader where orderid = " +
                 num(gone));
    TCEditOrders service(*core, *query);
    // Only the id is filled in; the other fields keep their defaults.
    TEditOrderRow row;
    row.OrderID = gone;
    QString refusal;
    try {
        // Declared inside the try block, so the first transaction object is gone before the second
        // one is started on the same query.
        TQueryTransaction transaction = StartQueryTransaction(*query, false);
        service.SetPriority(row, 3);
        transaction.Commit();
    } catch (const std::exception &e) {
        refusal = ExceptionText(e);
    }
    EXPECT_EQ(refusal, RecordGoneText);
    row.OrderID = kept;
    TQueryTransaction transaction = StartQueryTransaction(*query, false);
    service.SetPriority(row, 3);
    transaction.Commit();
    EXPECT_EQ(cols({kept}, "priority"), "3");
}

} // namespace edit_orders_test
