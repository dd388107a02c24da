/*
 * Drives the sales order list and the split screen against real database rows, calling their
 * handlers directly and then checking widgets, messages and tables. The fixture inserts sales
 * orders, orders and lines for the client of one test item and deletes them again by the sales
 * order ids it has recorded. Dialogs are answered by a message script, so an expected confirmation
 * needs its answer before the click. The tests cover the search limits, closing and reopening, and
 * the checks on move quantities.
 */
#include "stockfixture.h"

#include "core/widgets/uJHComboBox.h"
#include "orders/sales/ufrmSalesOrders.h"
#include "orders/sales/ufrmSplitOrders.h"
#include "platform/grid/dbgrid.h"
#include "scriptedmessages.h"
#include "testhelpers.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace sales_orders_test {

using stockfixture::scalarInt;

// A test builds its data from the top down: salesOrder, then orderOf, then lineOf, since each
// helper needs the id returned by the one before. Only sales order ids are recorded; TearDown
// finds orders and lines through them, so a row that hangs under no recorded sales order would be
// left behind by its SQL.
class SalesOrders : public stockfixture::StockFixture
{
protected:
    void SetUp() override
    {
        StockFixture::SetUp();
        itemA = item("SOA");
        // The client is reached from the item through its customer, so sales orders, order lines
        // and stock all agree on the same owner.
        client = scalarInt("select c.clientid from items i join customers c on c.customerid = i.customerid "
                           "where i.itemid = " + num(itemA));
        customer = scalarInt("select customerid from items where itemid = " + num(itemA));
        session = std::make_unique<TestSession>(1, QStringList{}, QString::number(client));
    }

    void TearDown() override
    {
        session.reset();
        std::string ids;
        for (int s : m_sales)
            ids += (ids.empty() ? "" : ",") + num(s);
        // Children go before parents: stock lines are only unlinked here, then order lines, orders
        // and sales orders are deleted. The check for an empty list matters because "in ()" is not
        // valid SQL.
        if (!ids.empty())
            testdb::exec("update huline set orderlineid = null where orderlineid in (select orderlineid from orderline "
                         "where orderid in (select orderid from orderheader where salesorderid in (" + ids + ")));"
                         "delete from orderline where orderid in (select orderid from orderheader where salesorderid in (" +
                         ids + ")); delete from orderheader where salesorderid in (" + ids +
                         "); delete from salesorders where salesorderid in (" + ids + ")");
        StockFixture::TearDown();
    }

    // The created argument is pasted in as an SQL expression, so callers can pass now() or
    // current_date + 1, and a literal date must bring its own quotes. The number is SOE plus the
    // id padded to nine digits, so id 42 gives SOE000000042. currval works because nextval has
    // already run in the same statement.
    int salesOrder(const std::string &created, int status = 1460)
    {
        const int s = scalarInt("insert into salesorders (salesorderid, salesorderno, clientid, statusid, createuid, "
                                "createdate) values (nextval('gen_salesorderid'), 'SOE' || lpad(currval('gen_salesorderid')::text, 9, '0'), " +
                                num(client) + ", " + num(status) + ", 0, " + created + ") returning salesorderid");
        m_sales.push_back(s);
        return s;
    }
    int orderOf(int s, const std::string &destNo = "D")
    {
        return scalarInt("insert into orderheader (orderid, orderno, salesorderid, clientid, statusid, destno) values "
                         "(nextval('gen_orderid'), 'SOO' || currval('gen_orderid'), " + num(s) + ", " + num(client) +
                         ", 1410, '" + destNo + "') returning orderid");
    }
    // The ordered quantity is the sum of both stages, so lineOf(o, 2, 1) orders 3 units. The line
    // number is fixed at 1, so two lines of one order share it.
    int lineOf(int o, int nw, int al)
    {
        return scalarInt("insert into orderline (orderlineid, orderid, lineno, productid, customerid, qtyordered, "
                         "qtynw, qtyal, statusid) select nextval('gen_orderlineid'), " + num(o) + ", 1, productid, " +
                         num(customer) + ", " + num(nw + al) + ", " + num(nw) + ", " + num(al) +
                         ", 1400 from items where itemid = " + num(itemA) + " returning orderlineid");
    }
    std::string no(int s) { return testdb::scalar("select salesorderno from salesorders where salesorderid = " + num(s)); }
    // Walks the whole dataset but keeps only ids this test created, so other sales orders in the
    // database cannot disturb a comparison. The ids come back in the order of the screen's rows,
    // which the tests therefore check too. The cursor ends on the first row again.
    std::vector<int> listed(TfrmSalesOrders &screen)
    {
        std::vector<int> ids;
        TPgQuery *q = screen.dtSalesOrderHeaders();
        for (q->First(); !q->Eof(); q->Next())
            for (int s : m_sales)
                if (q->FieldByName("SALESORDERID").AsInteger() == s)
                    ids.push_back(s);
        q->First();
        return ids;
    }

    int itemA = 0, client = 0, customer = 0;
    // Filled by salesOrder and read by listed and TearDown. It starts empty for each test because
    // googletest builds a new fixture object every time.
    std::vector<int> m_sales;
    std::unique_ptr<TestSession> session;
};

TEST_F(SalesOrders, AllCoversJune2008ToTheEndOfTodayAndBothStatuses)
{
    ScopedScriptedMessages messages;
    // The four rows sit tight around the limits: one minute before June 2008, exactly on its
    // start, the last minute of today and midnight tomorrow. Only the middle two may be listed.
    const int before = salesOrder("'2008-05-31 23:59'");
    const int first = salesOrder("'2008-06-01 00:00'");
    const int late = salesOrder("current_date + interval '23 hours 59 minutes'", 1470);
    const int tomorrow = salesOrder("current_date + 1");
    (void)before;
    (void)tomorrow;
    TfrmSalesOrders screen;
    screen.show();
    // With this box off, the 1460 and the 1470 row both pass; switching it on below drops the 1470
    // one.
    screen.chkOpen()->setChecked(false);
    screen.Search();
    EXPECT_EQ(listed(screen), (std::vector<int>{first, late}));
    screen.chkOpen()->setChecked(true);
    screen.Search();
    EXPECT_EQ(listed(screen), (std::vector<int>{first}));
    screen.close();
}

TEST_F(SalesOrders, ClosingPaintsTheNumberAndLeavesOnlyReopen)
{
    ScopedScriptedMessages messages;
    const int s = salesOrder("now()");
    orderOf(s); // an order without lines
    TfrmSalesOrders screen;
    screen.show();
    screen.edtSalesOrderNo()->setText(QString::fromStdString(no(s)));
    screen.chkClosed()->setChecked(true);
    screen.Search();
    ASSERT_EQ(screen.dtSalesOrderHeaders()->RecordCount(), 1);
    // With no lines there is nothing to add up, so the totals are null and not 0.
    EXPECT_TRUE(screen.dtSalesOrderHeaders()->FieldByName("QTYORDERED").IsNull());
    EXPECT_TRUE(screen.dtSalesOrderHeaders()->FieldByName("QTYNW").IsNull());
    EXPECT_EQ(screen.dtOrderLines()->RecordCount(), 0);
    screen.UpdatePopup();
    EXPECT_TRUE(screen.mnuCloseSalesOrder()->isEnabled());
    EXPECT_FALSE(screen.mnuReopenSalesOrder()->isEnabled());
    // The Yes is scripted before the call because the confirmation comes up while SetStatusClick
    // is still running.
    messages->answer(mrYes);
    screen.SetStatusClick(1470);
    EXPECT_EQ(testdb::scalar("select statusid from salesorders where salesorderid = " + num(s)), "1470");
    screen.UpdatePopup();
    EXPECT_FALSE(screen.mnuCloseSalesOrder()->isEnabled());
    EXPECT_TRUE(screen.mnuReopenSalesOrder()->isEnabled());
    TGridDrawCell cell;
    cell.Column = screen.grdSalesOrderHeaders()->FindColumn(QStringLiteral("SALESORDERNO"));
    // Calling the paint handler directly lets the test read the colour from the cell without
    // drawing anything. The handler gets the dataset as well as the cell, and the search by number
    // left just this one sales order in it.
    screen.grdSalesOrderHeaders()->OnDrawColumnCell(*screen.grdSalesOrderHeaders(), *screen.dtSalesOrderHeaders(), cell);
    EXPECT_EQ(cell.Background.color(), QColor(255, 127, 127));
    messages->answer(mrYes);
    screen.SetStatusClick(1460);
    EXPECT_EQ(testdb::scalar("select statusid from salesorders where salesorderid = " + num(s)), "1460");
    screen.close();
}

TEST_F(SalesOrders, SplitScreenColoursTheMoveAndBlocksTooMany)
{
    ScopedScriptedMessages messages;
    const int closed = salesOrder("now()", 1470);
    const int s = salesOrder("now()");
    const int o = orderOf(s);
    const int ol = lineOf(o, 2, 1);
    // One unit of stock in status 1100 stands behind the single allocated unit of the line. With
    // the 2 new units, 3 can be moved.
    line(hu(bin(area(building()))), itemA, 1, 1100, ol);
    TfrmSplitOrders screen;
    screen.show();
    screen.edtSalesOrderNo()->setText(QString::fromStdString(no(closed)));
    screen.btnLoadClick();
    EXPECT_EQ(messages->last(), QStringLiteral("The sales order is not in an OPEN status anymore"));
    // isVisibleTo asks whether the group would show if the screen did, so the result does not
    // depend on the window really being on display.
    EXPECT_FALSE(screen.grpOrders()->isVisibleTo(&screen));
    screen.edtSalesOrderNo()->setText(QStringLiteral("NOSUCH"));
    screen.btnLoadClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Sales order does not exist"));

    screen.edtSalesOrderNo()->setText(QString::fromStdString(no(s)));
    screen.btnLoadClick();
    ASSERT_EQ(screen.grdOrderLines()->rowCount(), 1);
    EXPECT_EQ(screen.btnMove()->text(), QStringLiteral("Move specified units"));
    QTableWidgetItem *move = screen.grdOrderLines()->item(0, TfrmSplitOrders::lcMove);
    EXPECT_EQ(move->background().color(), QColor(219, 255, 219));
    // 4 is one more than the 2 + 1 units on the line. Setting the text alone must recolour the
    // cell and relabel the button, before any click.
    move->setText(QStringLiteral("4"));
    EXPECT_EQ(move->background().color(), QColor(Qt::red));
    EXPECT_EQ(screen.btnMove()->text(), QStringLiteral("Move 4 units"));
    // Clearing first makes the count below cover this click only; a single message shows that no
    // confirmation followed the refusal.
    messages->clear();
    screen.btnMoveClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Cannot move more units than available"));
    EXPECT_EQ(messages->count(), 1);
    move->setText(QStringLiteral("0"));
    screen.btnMoveClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Please update the move quantity column first"));
    // A target of the same sales order through the existing-order choice.
    const int other = orderOf(s, "D2");
    // The second order was inserted after the screen loaded, so it can be picked below only if the
    // list has been read again by then. Otherwise indexOf gives -1 and nothing is selected.
    screen.rbExistingOrder()->setChecked(true);
    screen.cmbExistingOrders()->setCurrentIndex(
        int(screen.cmbExistingOrders()->ValueList().indexOf(QString::number(other))));
    move->setText(QStringLiteral("2"));
    messages->answer(mrYes);
    screen.btnMoveClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Are you sure you want to move 2 units?"));
    // Of the 2 units moved, the allocated one goes first and a new one makes up the rest, hence 2
    // ordered, 1 new, 1 allocated.
    EXPECT_EQ(testdb::scalar("select qtyordered || '/' || qtynw || '/' || qtyal from orderline where orderid = " +
                             num(other)),
              "2/1/1");
    screen.close();
}

TEST_F(SalesOrders, SplitScreenTakesOnlyWholeNumbersUpToTheLine)
{
    ScopedScriptedMessages messages;
    const int s = salesOrder("now()");
    const int o = orderOf(s);
    lineOf(o, 5, 0);
    lineOf(o, 5, 0);
    const int other = orderOf(s, "D2");
    TfrmSplitOrders screen;
    screen.show();
    screen.edtSalesOrderNo()->setText(QString::fromStdString(no(s)));
    screen.btnLoadClick();
    ASSERT_EQ(screen.grdOrderLines()->rowCount(), 2);
    screen.rbExistingOrder()->setChecked(true);
    screen.FillExistingOrders();
    screen.cmbExistingOrders()->setCurrentIndex(
        int(screen.cmbExistingOrders()->ValueList().indexOf(QString::number(other))));
    const QString bad = QStringLiteral("The move quantity must be a whole number from 0 up to the units available");
    // The red flag concerns the first row only, while the button adds up both rows. An unusable
    // entry counts as nothing: "-3" with "5" reads 5 units, not 2. An empty cell is no error, so
    // it stays uncoloured and leads to the request for a quantity.
    const struct
    {
        QString first, second;
        QString button, message;
        bool red;
    } cases[] = {
        {QStringLiteral("abc"), QStringLiteral("0"), QStringLiteral("Move 0 units"), bad, true},
        {QStringLiteral("-3"), QStringLiteral("5"), QStringLiteral("Move 5 units"), bad, true},
        {QStringLiteral("2.5"), QStringLiteral("0"), QStringLiteral("Move 0 units"), bad, true},
        {QStringLiteral("6"), QStringLiteral("0"), QStringLiteral("Move 6 units"),
         QStringLiteral("Cannot move more units than available"), true},
        {QString(), QStringLiteral("0"), QStringLiteral("Move specified units"),
         QStringLiteral("Please update the move quantity column first"), false},
    };
    for (const auto &c : cases) {
        QTableWidgetItem *first = screen.grdOrderLines()->item(0, TfrmSplitOrders::lcMove);
        first->setText(c.first);
        // Both cells must be set before the button is read, or its total would still hold the
        // previous case's second row.
        screen.grdOrderLines()->item(1, TfrmSplitOrders::lcMove)->setText(c.second);
        EXPECT_EQ(screen.btnMove()->text(), c.button) << c.first.toStdString();
        EXPECT_EQ(first->background().color() == QColor(Qt::red), c.red) << c.first.toStdString();
        messages->clear();
        screen.btnMoveClick();
        EXPECT_EQ(messages->last(), c.message) << c.first.toStdString();
        EXPECT_EQ(messages->count(), 1) << "no confirmation is asked";
        // The target order stays without lines in every case, so the cases can share the same two
        // source lines without a reset.
        EXPECT_EQ(testdb::scalar("select count(*) from orderline where orderid = " + num(other)), "0");
    }
    screen.close();
}

} // namespace sales_orders_test
