/*
 * Tests the order enquiry from three sides: the statement built from a filter, the screen with its
 * menus, and the actions that change order lines, blocks and stock under investigation. The
 * fixture makes orders whose lines carry given stage quantities, lists them through the filter or
 * the screen, and reads columns back as text. Actions are called directly or through a menu
 * handler, and several tests change the database behind a listed row or run a second workstation
 * against an open transaction. These show that an action decides by the current state of the order
 * and not by what the grid displayed.
 */
#include "stockfixture.h"

#include "core/shell/uScreenRegistry.h"
#include "core/widgets/uJHComboBox.h"
#include "orders/enquiry/uOrderActions.h"
#include "orders/enquiry/uOrdersEnquiry.h"
#include "orders/enquiry/ufrmOrders.h"
#include "platform/grid/dbgrid.h"
#include "scriptedmessages.h"
#include "testhelpers.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>

namespace orders_enquiry_test {

using stockfixture::join;
using stockfixture::scalarInt;

// Orders of the item's client, which is the session's; a second client's order apart.
class OrdersEnquiry : public stockfixture::StockFixture
{
protected:
    void SetUp() override
    {
        StockFixture::SetUp();
        b = building();
        stockArea = area(b);
        stockBin = bin(stockArea);
        itemA = item("OEA");
        client = scalarInt("select c.clientid from items i join customers c on c.customerid = i.customerid "
                           "where i.itemid = " + num(itemA));
        // No rights by default. A test that needs some replaces this session before it creates its
        // screen.
        session = std::make_unique<TestSession>(1, QStringList{}, QString::number(client));
    }

    void TearDown() override
    {
        session.reset();
        const std::string orders = join(m_orders);
        // The line details are found through the order lines, so they have to be deleted while
        // those lines still exist, before the base tear-down.
        testdb::exec("delete from orderlinedetail where orderlineid in (select orderlineid from orderline where "
                     "orderid in (" + orders + "));"
                     "delete from datahistory where tablename = 'ORDERHEADER' and primarykeyvalue in (" + orders + ");"
                     "update orderheader set clientid = null where orderid in (" + orders + ")");
        StockFixture::TearDown();
    }

    // A line of itemA in an order of the client with the stage quantities given as
    // "qtyal = 2, ..." (QTYORDERED is qty).
    int orderLineOf(int qty, const std::string &stages = "", int orderStatus = 1410, int ofClient = 0)
    {
        // stages goes into the set list as written. Nothing compares it with qty, so the caller
        // keeps the sum right where it matters: 5 ordered with "qtynw = 2, qtyal = 3", for
        // instance.
        const int ol = orderLine();
        testdb::exec("update orderline set customerid = i.customerid, productid = i.productid, qtyordered = " +
                     num(qty) + (stages.empty() ? std::string() : ", " + stages) + " from items i where i.itemid = " +
                     num(itemA) + " and orderlineid = " + num(ol));
        // ofClient 0 means the session's client. The creation time is set to now; a test about
        // dates overwrites it afterwards.
        testdb::exec("update orderheader set statusid = " + num(orderStatus) + ", clientid = " +
                     num(ofClient ? ofClient : client) + ", createdate = now() where orderid = " + num(orderOf(ol)));
        return ol;
    }
    int orderOf(int ol) { return scalarInt("select orderid from orderline where orderlineid = " + num(ol)); }
    std::string orderNo(int order) { return testdb::scalar("select orderno from orderheader where orderid = " + num(order)); }
    std::string lineCol(int ol, const std::string &column)
    {
        return testdb::scalar("select " + column + " from orderline where orderlineid = " + num(ol));
    }
    std::string orderCol(int order, const std::string &column)
    {
        return testdb::scalar("select " + column + " from orderheader where orderid = " + num(order));
    }
    // Shows the screen listing only the order, whatever its status.
    void ListOrder(TfrmOrders &screen, int order)
    {
        screen.show();
        screen.edtOrderNo()->setText(QString::fromStdString(orderNo(order)));
        // "[any]" keeps the status out of the search, so a closed order is listed as well.
        screen.cmbStatus()->setCurrentIndex(screen.cmbStatus()->findText(QStringLiteral("[any]")));
        screen.RefreshOrderList();
    }
    // Gives the text of the exception that work raises, or an empty text when it runs through.
    QString failure(const std::function<void()> &work) { return stockfixture::failureOf(work); }

    // The order ids a filter lists, restricted to the test's own orders.
    std::vector<int> listed(TOrdersFilter f)
    {
        // Without a client list the session's client is filled in. The filter is a copy, so the
        // caller's stays unchanged.
        if (f.UserClientIDs.isEmpty())
            f.UserClientIDs = {client};
        const TOrdersStatement s = TCOrdersEnquiry::Orders(f);
        RunSQL(*query, s.SQL, s.Params);
        std::vector<int> ids;
        // The statement may return orders from elsewhere in the database; only those made by this
        // test are kept. They stay in the order returned, and one returned twice would appear
        // twice, so comparing with an expected list covers both.
        for (; !query->Eof(); query->Next())
            for (int o : m_orders)
                if (query->FieldByName("ORDERID").AsInteger() == o)
                    ids.push_back(o);
        query->Close();
        return ids;
    }

    int b = 0, stockArea = 0, stockBin = 0, itemA = 0, client = 0;
    std::unique_ptr<TestSession> session;
};

// --- the list ------------------------------------------------------------------------------

TEST_F(OrdersEnquiry, TodayOnlyCoversMidnightToMidnight)
{
    // One second before midnight, midnight itself, 23:59 and the next midnight. The middle two are
    // expected: the start of the day belongs to it and the start of the next day does not.
    const char *const created[] = {"current_date - interval '1 second'", "current_date",
                                   "current_date + interval '23 hours 59 minutes'", "current_date + 1"};
    std::vector<int> orders;
    for (const char *at : created) {
        const int o = orderOf(orderLineOf(1, "", 1400));
        testdb::exec(std::string("update orderheader set createdate = ") + at + " where orderid = " + num(o));
        orders.push_back(o);
    }
    TOrdersFilter f;
    // From and To are the same day, which has to mean the whole day and not a single instant.
    f.From = f.To = QDate::currentDate();
    EXPECT_EQ(listed(f), (std::vector<int>{orders[1], orders[2]}));
}

TEST_F(OrdersEnquiry, CriteriaTable)
{
    // currval returns the value that nextval has just drawn in this row, so the client number is
    // different on each run.
    const int other = scalarInt("insert into clients (clientid, clientno, clientname, clientdesc) values "
                                "(nextval('gen_clientid'), 'OEX' || currval('gen_clientid'), 'x', 'x') returning clientid");
    m_clients.push_back(other);
    const int open = orderOf(orderLineOf(1, "", 1400));
    const int wip = orderOf(orderLineOf(1, "", 1410));
    const int closed = orderOf(orderLineOf(1, "", 1450));
    const int blocked = orderOf(orderLineOf(1, "", 1410));
    const int unblocked = orderOf(orderLineOf(1, "", 1400));
    const int closedBlocked = orderOf(orderLineOf(1, "", 1450));
    const int foreign = orderOf(orderLineOf(1, "", 1400, other));
    const int exported = orderOf(orderLineOf(1, "", 1450));
    // Modes and the export id are set on orders of differing status, so that each criterion can be
    // told apart from the status. For instance, the blocked orders are one in progress, one open
    // and one closed.
    testdb::exec("update orderheader set modeid = 1480 where orderid in (" + num(blocked) + "," + num(closedBlocked) +
                 "); update orderheader set modeid = 1490 where orderid = " + num(unblocked) +
                 "; update orderheader set exportid = 5 where orderid = " + num(exported));
    struct Case
    {
        const char *name;
        // Changes a default filter, which asks for open orders. The expected ids below are in
        // order of creation.
        std::function<void(TOrdersFilter &)> set;
        std::vector<int> expected;
    };
    // An order counts as blocked with mode 1490 as well as 1480, so "blocked" lists three. For
    // "other client", ClientID decides although listed() fills UserClientIDs with the session's
    // client. The foreign order is missing from the "any" case for the same reason: there the
    // session's client applies.
    const Case cases[] = {
        {"open", [](TOrdersFilter &) {}, {open, unblocked}},
        {"any", [](TOrdersFilter &f) { f.Status = TOrdersFilter::stAny; },
         {open, wip, closed, blocked, unblocked, closedBlocked, exported}},
        {"wip", [](TOrdersFilter &f) { f.Status = TOrdersFilter::stWIP; }, {wip, blocked}},
        {"blocked", [](TOrdersFilter &f) { f.Status = TOrdersFilter::stAny; f.BlockedOnly = true; },
         {blocked, unblocked, closedBlocked}},
        {"closed blocked", [](TOrdersFilter &f) { f.Status = TOrdersFilter::stClosed; f.BlockedOnly = true; },
         {closedBlocked}},
        {"exported", [](TOrdersFilter &f) { f.Status = TOrdersFilter::stAny; f.ExportedOnly = true; }, {exported}},
        {"other client", [&](TOrdersFilter &f) { f.ClientID = other; }, {foreign}},
        {"number", [&](TOrdersFilter &f) { f.Status = TOrdersFilter::stAny; f.OrderNo = QString::fromStdString(orderNo(wip)); },
         {wip}},
        {"pattern", [&](TOrdersFilter &f) {
             // The status is set to any so that it cannot be the reason for an empty list. The
             // quote and the condition after it have to stay part of the number searched for;
             // taken as SQL, "or 1=1" would let other orders through.
             f.Status = TOrdersFilter::stAny;
             f.OrderNo = QString::fromStdString(orderNo(wip)).left(3) + QStringLiteral("*' or 1=1 --");
         },
         {}},
    };
    for (const Case &c : cases) {
        TOrdersFilter f;
        c.set(f);
        EXPECT_EQ(listed(f), c.expected) << c.name;
    }
    // A sort by text that is no column of the statement is left out.
    EXPECT_EQ(TCOrdersEnquiry::SortOf(QStringLiteral("ORDERNO DESC,1;drop table x,PRIORITY"),
                                      TCOrdersEnquiry::OrderColumns()),
              QStringLiteral("ORDERNO DESC,PRIORITY"));
}

TEST_F(OrdersEnquiry, ScreenListsLinesSummaryStockAndSerialNumbers)
{
    ScopedScriptedMessages messages;
    // 2 new and 3 allocated make up the 5 ordered. The stock line of 3 units below stands for the
    // allocated part.
    const int ol = orderLineOf(5, "qtynw = 2, qtyal = 3");
    const int order = orderOf(ol);
    const int h = hu(stockBin);
    line(h, itemA, 3, 1100, ol);
    // The first detail holds two serial number tags and the second none. The list shown is built
    // from the tags: each number in quotes, separated by a comma, or an empty text when there are
    // none.
    testdb::exec("insert into orderlinedetail (orderlineid, lineno, qtyordered, inputline) values (" + num(ol) +
                 ", 1, 2, 'x;<SerNo>SN1</SerNo>;<SerNo>SN2</SerNo>'), (" + num(ol) + ", 2, 3, 'no tags')");
    TfrmOrders screen;
    ListOrder(screen, order);
    // A wrong count ends the test here, before fields are read from a list that may be empty.
    ASSERT_EQ(screen.dtOrderHeaders()->RecordCount(), 1);
    EXPECT_EQ(screen.dtOrderHeaders()->FieldByName("QTYORDERED").AsInteger(), 5);
    ASSERT_EQ(screen.dtOrderLines()->RecordCount(), 1);
    EXPECT_EQ(screen.dtOrderSummary()->FieldByName("LINES").AsInteger(), 1);
    EXPECT_EQ(screen.dtOrderSummary()->FieldByName("QTYAL").AsInteger(), 3);
    ASSERT_EQ(screen.dtStock()->RecordCount(), 1);
    EXPECT_EQ(screen.dtStock()->FieldByName("UNITQTY").AsInteger(), 3);
    ASSERT_EQ(screen.dtLineDetail()->RecordCount(), 2);
    EXPECT_EQ(screen.dtLineDetail()->FieldByName("SERIALNUMBERS").AsString(), QStringLiteral("\"SN1\", \"SN2\""));
    screen.dtLineDetail()->Next();
    EXPECT_EQ(screen.dtLineDetail()->FieldByName("SERIALNUMBERS").AsString(), QString());
    // Kit SKU only for a type containing KIT.
    EXPECT_FALSE(screen.grdOrderHeaders()->FindColumn(QStringLiteral("KITSKU"))->Visible());
    screen.btnShowAddressClick();
    EXPECT_TRUE(screen.pnlAddress()->isVisible());
    EXPECT_EQ(screen.btnShowAddress()->text(), QStringLiteral("Hide address"));
    // Five line breaks make six lines.
    EXPECT_EQ(screen.mmAddress()->toPlainText().count(u'\n'), 5);
    EXPECT_EQ(messages->count(), 0);
    screen.close();
}

TEST_F(OrdersEnquiry, PopupItemsFollowTheOrderAndTheRights)
{
    ScopedScriptedMessages messages;
    // The items checked in the first block, in the order in which the enabled ones are collected.
    static const char *const headerItems[] = {
        "mnuCancelOrder", "mnuCloseOrderFullPick", "mnuEditOrderVAS", "mnuRollbackOrder", "mnuToggleBlock",
        "mnuManualAllocate", "mnuReportOrderTrace", "mnuReportOrderVAS", "mnuPrintDespatchNote",
        "mnuPrintConsignmentNote", "mnuRepOrderConfirmation", "mnuViewDataHistory", "mnuViewSubPacks",
        "mnuImportQorOrders"};
    // Puts an empty widget in the registry under the import screen's name. The menu item for that
    // screen is expected to be enabled below.
    gScreenRegistry().registerScreen(QStringLiteral("TfrmImportQorOrders"),
                                     [](QWidget *owner) -> QWidget * { return new QWidget(owner); });
    // Ended explicitly, since assigning alone would build the new session while the old one is
    // still in place.
    session.reset();
    session = std::make_unique<TestSession>(
        1, QStringList{"CancelOrder", "RollbackAllocation", "CompleteOrderLine"}, QString::number(client));
    {
        TfrmOrders screen;
        screen.show();
        // The handler is called directly, as if the menu were about to open; it is what sets the
        // state of the items.
        screen.ppOrderHeaderPopup();
        QStringList enabled;
        for (const char *name : headerItems)
            if (screen.Item(name)->isEnabled())
                enabled.append(QLatin1String(name));
        // No order is listed yet. Cancel stays disabled although its right is given, while
        // rollback is enabled and tells the user to select an order when it is clicked.
        EXPECT_EQ(enabled, (QStringList{"mnuRollbackOrder", "mnuImportQorOrders"}));
        screen.mnuRollbackOrderClick();
        EXPECT_EQ(messages->last(), QStringLiteral("Select an order first"));
        screen.close();
    }

    const int blockedLine = orderLineOf(4, "qtynw = 4");
    const int blocked = orderOf(blockedLine);
    const int unblocked = orderOf(orderLineOf(1, "qtynw = 1"));
    testdb::exec("update orderheader set modeid = 1480 where orderid = " + num(blocked) +
                 "; update orderheader set modeid = 1490 where orderid = " + num(unblocked));
    // The caption follows the mode: 1480 offers to remove the block, whereas 1490 offers to block
    // the order again, even though the filter counts both as blocked.
    for (const auto &[order, caption] :
         {std::pair{blocked, QStringLiteral("Remove block")}, std::pair{unblocked, QStringLiteral("Block order")}}) {
        TfrmOrders screen;
        ListOrder(screen, order);
        screen.ppOrderHeaderPopup();
        screen.ppOrderLinePopup();
        EXPECT_EQ(screen.Item("mnuToggleBlock")->text(), caption);
        EXPECT_TRUE(screen.Item("mnuCancelOrder")->isEnabled());
        EXPECT_FALSE(screen.Item("mnuCloseOrderFullPick")->isEnabled()); // no right
        EXPECT_TRUE(screen.Item("mnuCompleteLine")->isEnabled());
        EXPECT_TRUE(screen.Item("mnuCompleteAllLines")->isEnabled());
        // The lines have units in new and none completed, so completing is offered and taking it
        // back is not.
        EXPECT_FALSE(screen.Item("mnuUnCompleteLine")->isEnabled());
        EXPECT_FALSE(screen.Item("mnuEditReference")->isEnabled());
        screen.close();
    }
    // Completing through the screen: the question, then the search again.
    {
        TfrmOrders screen;
        ListOrder(screen, blocked);
        messages->answer(mrYes); // the long-search question may come first
        messages->answer(mrYes);
        messages->answer(mrYes);
        screen.mnuCompleteLineClick();
        // All four new units are now completed. This was the order's one line, so the order is
        // closed too and carries the reason CompleteLines.
        EXPECT_EQ(lineCol(blockedLine, "qtycm"), "4");
        EXPECT_EQ(orderCol(blocked, "closereason"), "CompleteLines");
        screen.close();
    }
}

// --- the actions ---------------------------------------------------------------------------

TEST_F(OrdersEnquiry, FullPickRefusalsAndTheClose)
{
    // Three units are cancelled before the full pick, and that alone is enough to refuse it.
    const int cancelled = orderLineOf(5, "qtynw = 2, qtyca = 3");
    const QString refusal = TCOrderActions(*core, *query).FullPickRefusal(orderOf(cancelled));
    EXPECT_EQ(refusal, QStringLiteral("There are 3 unit(s) in CANCELLED status already.  Please process or complete "
                                      "these unit(s) first."));

    const int linked = orderLineOf(4, "qtynw = 4");
    const int h = hu(stockBin);
    // Two lines of 2 and 1 units share status 1100 and are reported as one total of 3. The 5 units
    // of status 1070 get a row of their own, ahead of them.
    line(h, itemA, 2, 1100, linked);
    line(h, itemA, 1, 1100, linked);
    line(h, itemA, 5, 1070, linked);
    EXPECT_EQ(TCOrderActions(*core, *query).FullPickRefusal(orderOf(linked)),
              QStringLiteral("The following stock was found linked to this order:\r\n\r\nStatus: Available  - Stock: "
                             "5\r\nStatus: Allocated  - Stock: 3\r\n\r\nPlease rollback this stock first"));
    // The close makes the check itself and raises, so a caller that skips FullPickRefusal cannot
    // get past it. The line keeps its 4 new units.
    EXPECT_NE(failure([&] { TCOrderActions(*core, *query).CloseFullPick(orderOf(linked)); }), QString());
    EXPECT_EQ(lineCol(linked, "qtynw"), "4");

    const int a = orderLineOf(6, "qtynw = 4, qtyca = 0");
    const int order = orderOf(a);
    // The line is moved from its own order into the first one, to show that the close covers more
    // than one line.
    const int second = orderLine();
    testdb::exec("update orderline set orderid = " + num(order) + ", qtyordered = 2, qtynw = 2 where orderlineid = " +
                 num(second));
    EXPECT_EQ(TCOrderActions(*core, *query).FullPickRefusal(order), QString());
    TCOrderActions(*core, *query).CloseFullPick(order);
    // Units still new become cancelled: 4 on the first line and 2 on the second.
    EXPECT_EQ(lineCol(a, "qtynw || '/' || qtyca"), "0/4");
    EXPECT_EQ(lineCol(second, "qtynw || '/' || qtyca"), "0/2");
    // Status 1450, the reason, exportid -1 and the user who closed it. One null among them would
    // make the whole text null and fail the comparison.
    EXPECT_EQ(orderCol(order, "statusid || '/' || closereason || '/' || exportid || '/' || closeuid"),
              "1450/FullPick/-1/" + num(core->User().FUID));
    EXPECT_FALSE(orderCol(order, "closedate").empty());
}

TEST_F(OrdersEnquiry, ScreenShowsTheFullPickRefusalAndAsksBeforeClosing)
{
    ScopedScriptedMessages messages;
    session.reset();
    session = std::make_unique<TestSession>(1, QStringList{"CloseOrderFullPick"}, QString::number(client));
    // The cancelled units make this order refuse the full pick; the next one has just new units
    // and gets as far as the question.
    const int refused = orderOf(orderLineOf(3, "qtyca = 3"));
    const int closing = orderOf(orderLineOf(2, "qtynw = 2"));
    for (int order : {refused, closing}) {
        TfrmOrders screen;
        ListOrder(screen, order);
        screen.ppOrderHeaderPopup();
        ASSERT_TRUE(screen.Item("mnuCloseOrderFullPick")->isEnabled());
        // Clearing in each round means that the count after the loop covers the second order
        // alone.
        messages->clear();
        messages->answer(mrNo);
        screen.CloseOrderFullPick();
        screen.close();
    }
    // The refusal, then for the second order only the question (answered No).
    EXPECT_EQ(messages->count(), 1);
    EXPECT_TRUE(messages->last().startsWith(QStringLiteral("Closing this order with the full-pick option")));
    // Answering No leaves the order in its former status.
    EXPECT_EQ(orderCol(closing, "statusid"), "1410");
    // The refusal is read again on a new screen, as the loop has cleared the first one. The screen
    // puts the order number in front of the text from FullPickRefusal.
    TfrmOrders screen;
    ListOrder(screen, refused);
    messages->clear();
    screen.CloseOrderFullPick();
    EXPECT_EQ(messages->last(), QStringLiteral("Cannot close order ") + QString::fromStdString(orderNo(refused)) +
                                    QStringLiteral("\r\n\r\nThere are 3 unit(s) in CANCELLED status already.  "
                                                   "Please process or complete these unit(s) first."));
    screen.close();
}

TEST_F(OrdersEnquiry, TwoWorkstationsClosingOneOrderWithAFullPick)
{
    const int ol = orderLineOf(3, "qtynw = 3");
    const int order = orderOf(ol);
    // The first close is left uncommitted, so that the second workstation runs into it.
    StartQueryTransaction(*query, false);
    TCOrderActions(*core, *query).CloseFullPick(order);
    // The second close has to wait for the first. The other function commits that one, after which
    // the second goes on, finds the order closed and is refused.
    const auto second = runOnSecondWorkstation(
        [&](TCore &other, TPgQuery &q) { TCOrderActions(other, q).CloseFullPick(order); },
        [&] { EndQueryTransaction(*query, true); });
    EXPECT_TRUE(second.waited);
    EXPECT_EQ(second.failure, QStringLiteral("The order has already been closed."));
    // 3 and not 6: the units were cancelled once.
    EXPECT_EQ(lineCol(ol, "qtyca"), "3");
}

TEST_F(OrdersEnquiry, CompletingClosesOnlyWhenNothingIsOutstanding)
{
    // Line A: 2 new; line B: shipped 1, cancelled 1.
    const int a = orderLineOf(2, "qtynw = 2");
    const int order = orderOf(a);
    const int b2 = orderLine();
    // 1 shipped and 1 cancelled account for both units ordered, so this line does not keep the
    // order open.
    testdb::exec("update orderline set orderid = " + num(order) +
                 ", qtyordered = 2, qtysd = 1, qtyca = 1 where orderlineid = " + num(b2));
    // An order of its own. Its 1 new unit is completed, but 2 stay allocated, so CompleteLines
    // returns false and the order remains at 1410.
    const int c = orderLineOf(3, "qtynw = 1, qtyal = 2");
    EXPECT_FALSE(TCOrderActions(*core, *query).CompleteLines(orderOf(c), c));
    EXPECT_EQ(lineCol(c, "qtycm || '/' || qtynw"), "1/0");
    EXPECT_EQ(orderCol(orderOf(c), "statusid"), "1410");

    // The 2 new units of line A become completed and line B has nothing outstanding, so the result
    // is true and the order is closed with exportid -1.
    EXPECT_TRUE(TCOrderActions(*core, *query).CompleteLines(order, a));
    EXPECT_EQ(orderCol(order, "statusid || '/' || closereason || '/' || exportid"), "1450/CompleteLines/-1");

    // Un-complete and un-cancel bring the units back to new; the status stays. They are
    // offered only for orders that are not closed: here the order was reopened.
    testdb::exec("update orderheader set statusid = 1410 where orderid = " + num(order));
    TCOrderActions(*core, *query).UnCompleteLine(a);
    TCOrderActions(*core, *query).UnCancelLine(b2);
    // Line A gets its 2 completed units back as new. Line B gets back the 1 cancelled unit, while
    // its shipped unit stays shipped.
    EXPECT_EQ(lineCol(a, "qtynw || '/' || qtycm"), "2/0");
    EXPECT_EQ(lineCol(b2, "qtynw || '/' || qtyca"), "1/0");
    // The stages still add up to the quantity ordered: 2 = 2 + 0 + 0 + 0 + 0.
    EXPECT_EQ(lineCol(a, "qtyordered = qtynw + qtyal + qtycm + qtyca + qtysd"), "t");
    EXPECT_EQ(orderCol(order, "statusid"), "1410");
}

TEST_F(OrdersEnquiry, LineAndBlockActionsFromAStaleRowRefuseAClosedOrder)
{
    // The grids showed the order open; it has been closed since.
    const int ol = orderLineOf(6, "qtynw = 0, qtycm = 2, qtyca = 1, qtysd = 1, qtyin = 2");
    const int order = orderOf(ol);
    const int investigated = line(hu(stockBin), itemA, 2, 1112, ol);
    // The previous status 1100 is one that RemoveBlock can restore, so the refusal expected below
    // comes from the closed order and not from the stock.
    testdb::exec("update huline set prevstatusid = 1100 where hulineid = " + num(investigated) +
                 "; update orderheader set statusid = 1450, exportid = 5, modeid = 1490 where orderid = " + num(order));
    const QString closed = QStringLiteral("The order has already been closed.");
    const std::function<void()> actions[] = {
        [&] { TCOrderActions(*core, *query).UnCompleteLine(ol); },
        [&] { TCOrderActions(*core, *query).UnCancelLine(ol); },
        [&] { TCOrderActions(*core, *query).Block(order); },
        [&] { TCOrderActions(*core, *query).RemoveBlock(order); },
    };
    // The actions run one after another on the same rows. Checking everything after each one shows
    // which of them wrote something; the index printed is its place in the array.
    for (const auto &action : actions) {
        EXPECT_EQ(failure(action), closed) << int(&action - actions);
        EXPECT_EQ(lineCol(ol, "qtynw || '/' || qtycm || '/' || qtyca || '/' || qtyin || '/' || qtyal"), "0/2/1/2/0");
        EXPECT_EQ(testdb::scalar("select statusid from huline where hulineid = " + num(investigated)), "1112");
        EXPECT_EQ(orderCol(order, "statusid || '/' || exportid || '/' || modeid"), "1450/5/1490");
    }
    // Without stock under investigation the block of a closed order can still be removed.
    testdb::exec("delete from huline where hulineid = " + num(investigated) +
                 "; update orderline set qtyin = 0, qtynw = 2 where orderlineid = " + num(ol));
    EXPECT_EQ(failure([&] { TCOrderActions(*core, *query).RemoveBlock(order); }), QString());
    EXPECT_EQ(orderCol(order, "coalesce(modeid::text, 'null')"), "null");
}

TEST_F(OrdersEnquiry, AnUnCancelWaitingBehindTheCloseOfItsOrderIsRefused)
{
    // The cancelled unit is what the second workstation tries to bring back, while the first
    // completes the 2 new ones.
    const int ol = orderLineOf(3, "qtynw = 2, qtyca = 1");
    const int order = orderOf(ol);
    StartQueryTransaction(*query, false);
    // True means that the order was closed too, since 2 completed and 1 cancelled leave nothing
    // outstanding. The change is not committed yet.
    EXPECT_TRUE(TCOrderActions(*core, *query).CompleteLines(order, ol));
    // UnCancelLine has to wait for the open close and then read the status it left behind.
    // Deciding by the earlier status would put a new unit into a closed order.
    const auto second = runOnSecondWorkstation(
        [&](TCore &other, TPgQuery &q) { TCOrderActions(other, q).UnCancelLine(ol); },
        [&] { EndQueryTransaction(*query, true); });
    EXPECT_TRUE(second.waited);
    EXPECT_EQ(second.failure, QStringLiteral("The order has already been closed."));
    // 2 completed by the first workstation and 1 still cancelled: the refused action has moved
    // nothing.
    EXPECT_EQ(lineCol(ol, "qtynw || '/' || qtyca || '/' || qtycm"), "0/1/2");
    EXPECT_EQ(orderCol(order, "statusid"), "1450");
}

TEST_F(OrdersEnquiry, InvestigationRevertsByPreviousStatus)
{
    // The 5 units under investigation are the two stock lines below, of 2 and 3 units.
    const int ol = orderLineOf(5, "qtyin = 5");
    const int order = orderOf(ol);
    testdb::exec("update orderheader set modeid = 1480 where orderid = " + num(order));
    const int h = hu(stockBin);
    const int allocated = line(h, itemA, 2, 1112, ol);
    const int packing = line(h, itemA, 3, 1112, ol);
    // The previous status decides the stage a line returns to: 1100 goes to qtyal and 1111 to
    // qtypa.
    testdb::exec("update huline set prevstatusid = 1100 where hulineid = " + num(allocated) +
                 "; update huline set prevstatusid = 1111 where hulineid = " + num(packing));

    // An unknown previous status stops both actions with nothing changed.
    const int odd = line(h, itemA, 1, 1112, ol);
    testdb::exec("update huline set prevstatusid = 1110 where hulineid = " + num(odd) +
                 "; update orderline set qtyin = 6 where orderlineid = " + num(ol));
    EXPECT_EQ(failure([&] { TCOrderActions(*core, *query).RemoveBlock(order); }),
              QStringLiteral("Unknown order line status"));
    EXPECT_EQ(failure([&] { TCOrderActions(*core, *query).ReleaseFromInvestigation(ol); }),
              QStringLiteral("Unknown order line status"));
    EXPECT_EQ(lineCol(ol, "qtyin || '/' || qtyal || '/' || qtypa"), "6/0/0");
    // The two lines that could have been reverted are unchanged as well, so one unknown status
    // stops the whole action and not just its own line.
    EXPECT_EQ(testdb::scalar("select string_agg(statusid::text, ',' order by hulineid) from huline where huid = " +
                             num(h)),
              "1112,1112,1112");
    EXPECT_EQ(orderCol(order, "modeid"), "1480");

    // With the odd line gone, qtyin goes back to 5 = 2 + 3 and the same action can succeed.
    testdb::exec("delete from huline where hulineid = " + num(odd) +
                 "; update orderline set qtyin = 5 where orderlineid = " + num(ol));
    TCOrderActions(*core, *query).RemoveBlock(order);
    EXPECT_EQ(lineCol(ol, "qtyin || '/' || qtyal || '/' || qtypa"), "0/2/3");
    // After RemoveBlock the previous status is null. ReleaseFromInvestigation, further down,
    // leaves 0 there instead.
    EXPECT_EQ(testdb::scalar("select string_agg(statusid || '/' || coalesce(prevstatusid::text, 'null'), ',' "
                             "order by hulineid) from huline where huid = " + num(h)),
              "1100/null,1111/null");
    EXPECT_EQ(orderCol(order, "coalesce(modeid::text, 'null')"), "null");

    // Release: previous status set to 0; a line without stock under investigation is told
    // and the connection is free for the next action.
    testdb::exec("update huline set statusid = 1112, prevstatusid = 1105 where hulineid = " + num(allocated) +
                 "; update orderline set qtyin = 2, qtyal = 0 where orderlineid = " + num(ol) +
                 "; update orderheader set modeid = 1480 where orderid = " + num(order));
    EXPECT_TRUE(TCOrderActions(*core, *query).ReleaseFromInvestigation(ol));
    EXPECT_EQ(lineCol(ol, "qtyin || '/' || qtypr"), "0/2");
    EXPECT_EQ(testdb::scalar("select statusid || '/' || prevstatusid from huline where hulineid = " + num(allocated)),
              "1105/0");
    EXPECT_EQ(orderCol(order, "coalesce(modeid::text, 'null')"), "null");
    // False is the answer when the line has no stock left under investigation; it raises nothing.
    // Block follows at once to show that the query can be used again.
    EXPECT_FALSE(TCOrderActions(*core, *query).ReleaseFromInvestigation(ol));
    TCOrderActions(*core, *query).Block(order);
    EXPECT_EQ(orderCol(order, "modeid"), "1480");
}

TEST_F(OrdersEnquiry, ReferenceKeepsLeadingBlanksAndBlankIsNull)
{
    const int ol = orderLineOf(1);
    // Blanks in front of a text are kept. Blanks alone, or no text at all, are stored as null,
    // which the query shows as '<null>'.
    const struct
    {
        QString typed;
        std::string stored;
    } cases[] = {{QStringLiteral("  REF 7"), "  REF 7"}, {QStringLiteral("   "), "<null>"}, {QString(), "<null>"}};
    for (const auto &c : cases) {
        TCOrderActions(*core, *query).EditReference(ol, c.typed);
        EXPECT_EQ(lineCol(ol, "coalesce(ref1, '<null>')"), c.stored) << c.typed.toStdString();
    }
}

TEST_F(OrdersEnquiry, TheScreenTellsOfAnOrderClosedSinceItWasListedAndReadsItAgain)
{
    ScopedScriptedMessages messages;
    const int ol = orderLineOf(3, "qtynw = 2, qtyca = 1");
    const int order = orderOf(ol);
    TfrmOrders screen;
    ListOrder(screen, order);
    ASSERT_EQ(screen.dtOrderLines()->RecordCount(), 1);
    // Closed in the database alone, so the grid still shows the order as open when the menu item
    // is used.
    testdb::exec("update orderheader set statusid = 1450 where orderid = " + num(order));
    messages->answer(mrYes);
    // The menu's handler shows what the action raises.
    EXPECT_EQ(failure([&] { screen.mnuUnCancelLineClick(); }), QStringLiteral("The order has already been closed."));
    // The refusal has left the line as it was: 2 new and 1 cancelled.
    EXPECT_EQ(lineCol(ol, "qtynw || '/' || qtyca"), "2/1");
    // No search is made by the test in between, so the new status shows that the handler read the
    // list again even though the action failed.
    EXPECT_EQ(screen.dtOrderHeaders()->FieldByName("STATUSID").AsInteger(), 1450);
    screen.close();
}

} // namespace orders_enquiry_test
