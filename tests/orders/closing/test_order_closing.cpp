/*
 * Checks order rollback and order cancellation against a real database. Each test shapes an order
 * line with orderLineOf, puts stock linked to it into HUs, and then runs TCOrderRollback or
 * TCOrderCancel directly or through their dialogs. Results are read back with SQL that joins
 * several columns by slashes, so that one string comparison covers a whole state. Refusal tests
 * also compare the stock and order quantities afterwards, because a refused run must leave them as
 * they were. The fixture's session carries the client and the rights, and it has to exist before
 * an operation runs.
 */
#include "stockfixture.h"

#include "core/widgets/uCheckListBox.h"
#include "core/widgets/uJHComboBox.h"
#include "orders/closing/uOrderClosing.h"
#include "orders/closing/ufrmCancelOrder.h"
#include "orders/closing/ufrmRollbackOrder.h"
#include "scriptedmessages.h"
#include "testhelpers.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

namespace order_closing_test {

using stockfixture::join;
using stockfixture::scalarInt;

// One building with areas S (stock), A and B (targets); orders of the item's client,
// which is the session's.
class OrderClosing : public stockfixture::StockFixture
{
protected:
    void SetUp() override
    {
        StockFixture::SetUp();
        b = building();
        source = area(b);
        areaA = area(b);
        areaB = area(b);
        // The bin in S is kept because the tests put their stock there. A and B get a bin each as
        // well, but the checks on routes compare area ids, so those bin ids are dropped.
        sourceBin = bin(source);
        bin(areaA);
        bin(areaB);
        itemA = item("OCA");
        // Taking the client from the item's customer gives item, order and session the same
        // client, whatever customer the item helper picked.
        client = scalarInt("select c.clientid from items i join customers c on c.customerid = i.customerid "
                           "where i.itemid = " + num(itemA));
        session = std::make_unique<TestSession>(1, QStringList{}, QString::number(client));
    }

    void TearDown() override
    {
        // Undoes SetUp in reverse: the session was created last, so it goes first, and the base
        // fixture is torn down at the end.
        session.reset();
        const std::string orders = join(m_orders);
        // The orderlinesub rows are found through orderline, so this has to run while the order
        // lines still exist, ahead of the base TearDown. The datahistory delete also filters on
        // the table name, since a key value alone could match a row recorded for another table.
        testdb::exec("delete from stockcancelled where orderid in (" + orders + ");"
                     "delete from stockdespatched where orderid in (" + orders + ");"
                     "delete from orderlinesub where orderlineid in (select orderlineid from orderline where orderid in (" +
                     orders + "));"
                     "delete from orderheadersub where orderid in (" + orders + ");"
                     "delete from datahistory where tablename = 'ORDERHEADER' and primarykeyvalue in (" + orders + ");"
                     "update orderheader set clientid = null where orderid in (" + orders + ")");
        StockFixture::TearDown();
    }

    // A line of itemA in an order of the client, with the stage quantities given as
    // "QTYAL = 2, ..." (QTYORDERED is set to qty).
    int orderLineOf(int qty, const std::string &stages = "", int orderStatus = 1410)
    {
        const int ol = orderLine();
        // Customer and product are copied from itemA so that the line fits the stock the tests
        // link to it. The stages text is pasted in as SQL assignments and must not start with a
        // comma: orderLineOf(5, "qtyal = 5") yields "qtyordered = 5, qtyal = 5".
        testdb::exec("update orderline set customerid = i.customerid, productid = i.productid, qtyordered = " +
                     num(qty) + (stages.empty() ? std::string() : ", " + stages) + " from items i where i.itemid = " +
                     num(itemA) + " and orderlineid = " + num(ol));
        testdb::exec("update orderheader set statusid = " + num(orderStatus) + ", clientid = " + num(client) +
                     " where orderid = " + num(orderOf(ol)));
        return ol;
    }
    int orderOf(int ol) { return scalarInt("select orderid from orderline where orderlineid = " + num(ol)); }
    std::string orderNo(int ol)
    {
        return testdb::scalar("select orderno from orderheader where orderid = " + num(orderOf(ol)));
    }
    std::string lineCol(int ol, const std::string &column)
    {
        return testdb::scalar("select " + column + " from orderline where orderlineid = " + num(ol));
    }
    std::string huLines(int huId)
    {
        // Gives one unitqty/statusid/orderlineid group per line, in hulineid order so that the
        // text is stable. A line without an order shows 0, so "7/1070/0" reads as 7 units in
        // status 1070 linked to no order line.
        return testdb::scalar("select string_agg(unitqty || '/' || statusid || '/' || coalesce(orderlineid, 0), ',' "
                              "order by hulineid) from huline where huid = " + num(huId));
    }
    // A route of the type to area A, linked to the HU.
    int routeHU(int huId, int type = 200)
    {
        const int route = scalarInt("insert into huroute (routeid, routetypeid, huid, buildingid, areaid, createuid) "
                                    "values (nextval('gen_routeid'), " + num(type) + ", " + num(huId) + ", " + num(b) +
                                    ", " + num(areaA) + ", 7) returning routeid");
        // The link runs both ways: huroute holds the HU, and the header holds the route. Tests
        // check both sides after a rollback.
        testdb::exec("update huheader set routeid = " + num(route) + " where huid = " + num(huId));
        return route;
    }
    QString rollback(int ol, const QStringList &areas = {})
    {
        // Runs a new TCOrderRollback by order number, not id, and returns the failure text, which
        // is empty on success. The order of the areas matters, since the first one that accepts
        // the stock is used.
        return stockfixture::failureOf(
            [&] { TCOrderRollback(*core, *query).Rollback(QString::fromStdString(orderNo(ol)), areas); });
    }
    QString id(int areaId) { return QString::number(areaId); }
    void allowFullRollback()
    {
        setKey("ALLOW_FULL_ROLLBACK", "1");
        // The old session is released first. Assigning straight away would build the new
        // TestSession while the old one was alive and destroy the old one last.
        session.reset();
        session = std::make_unique<TestSession>(1, QStringList{QStringLiteral("FULLORDERROLLBACK")},
                                                QString::number(client));
    }

    int b = 0, source = 0, areaA = 0, areaB = 0, sourceBin = 0, itemA = 0, client = 0;
    // Held by pointer so that a test can swap the session midway, as allowFullRollback does.
    std::unique_ptr<TestSession> session;
};

// --- rollback -------------------------------------------------------------------------

TEST_F(OrderClosing, RollbackRefusalsChangeNothing)
{
    // No HU stock is linked to this order, so its refusal has to come from the order data, here
    // qtysd = 1.
    const int shipped = orderLineOf(2, "qtysd = 1, qtyal = 1");
    const int packing = orderLineOf(2, "qtypa = 1, qtyal = 1");
    const int held = orderLineOf(1, "qtyal = 1");
    const int h = hu(sourceBin);
    const int allocatedLine = line(h, itemA, 1, 1100, packing);
    line(h, itemA, 1, 1100, held);
    // This 1080 line is what makes the held order fail. The 1100 line next to it could be rolled
    // back by itself, so the later checks show that nothing was half done.
    line(h, itemA, 1, 1080, held);
    const QString shippedText = QStringLiteral(
        "Part of this order has already been shipped and therefore can not be rolled back any more.");
    EXPECT_EQ(rollback(shipped), shippedText);
    EXPECT_EQ(rollback(packing), QStringLiteral("Part of this order has already been put into packing status and "
                                                "therefore can not be rolled back any more."));
    EXPECT_EQ(rollback(held), QStringLiteral("Invalid inventory status"));
    EXPECT_EQ(huLines(h), "1/1100/" + num(packing) + ",1/1100/" + num(held) + ",1/1080/" + num(held));
    EXPECT_EQ(lineCol(held, "qtynw || '/' || qtyal"), "0/1");
    EXPECT_EQ(testdb::scalar("select statusid from huline where hulineid = " + num(allocatedLine)), "1100");

    // The extra right lifts the packing refusal but not the shipped one, so the shipped order is
    // tried again under the new session.
    allowFullRollback();
    EXPECT_EQ(rollback(shipped), shippedText);
    EXPECT_EQ(rollback(packing), QString()) << "a full rollback takes packing stock too";
}

TEST_F(OrderClosing, RollbackFreesTheStockAndRoutesOfTheOrderOnly)
{
    const int ol = orderLineOf(5, "qtyal = 5");
    const int other = orderLineOf(1, "qtyal = 1");
    const int mixed = hu(sourceBin), own = hu(sourceBin);
    // The order's 5 units are split as 2 + 1 in the mixed HU and 2 in its own HU, to cover both
    // merging and route removal.
    line(mixed, itemA, 2, 1100, ol);
    line(mixed, itemA, 1, 1100, ol);
    const int available = line(mixed, itemA, 4);
    line(mixed, itemA, 1, 1100, other);
    line(own, itemA, 2, 1100, ol);
    routeHU(mixed);
    routeHU(own);
    // Seeds a packed sub-version and a despatch row, so that the rollback has something to clear:
    // qtypacked must drop from 3 to 0 and the stockdespatched row must go.
    testdb::exec("insert into orderheadersub (orderid, subpackversion, filename, importdate) values (" +
                 num(orderOf(ol)) + ", 1, 'v1', now());"
                 "update orderheader set subpackversion = 1, exportid = 0 where orderid = " + num(orderOf(ol)) +
                 ";insert into orderlinesub (orderlineid, subpackversion, destlocationid, qtyordered, qtypacked) "
                 "values (" + num(ol) + ", 1, 1, 5, 3);"
                 "insert into stockdespatched (tranid, trandate, orderid, orderlineid, huid, itemid, unitqty) values "
                 "(nextval('gen_tranid'), now(), " + num(orderOf(ol)) + ", " + num(ol) + ", " + num(own) + ", " +
                 num(itemA) + ", 1)");

    ASSERT_EQ(rollback(ol), QString());
    // The freed 2 + 1 units join the 4 already available, giving 7. The next check shows that the
    // existing available line survives the merge and keeps its id.
    EXPECT_EQ(huLines(mixed), "7/1070/0,1/1100/" + num(other));
    EXPECT_EQ(testdb::scalar("select unitqty from huline where hulineid = " + num(available)), "7");
    EXPECT_EQ(routeCount(mixed), 1) << "another order's stock keeps the route";
    EXPECT_EQ(routeCount(own), 0);
    // Deleting the route is not enough; the HU header must no longer point to it either.
    EXPECT_EQ(linkedRoute(own), 0);
    EXPECT_EQ(lineCol(ol, "qtynw || '/' || qtyal"), "5/0");
    EXPECT_EQ(testdb::scalar("select statusid || '/' || exportid from orderheader where orderid = " + num(orderOf(ol))),
              "1400/0");
    EXPECT_EQ(scalarInt("select count(*) from stockdespatched where orderid = " + num(orderOf(ol))), 0);
    EXPECT_EQ(lineCol(ol, "(select qtypacked from orderlinesub s where s.orderlineid = orderline.orderlineid)"), "0");
}

TEST_F(OrderClosing, AnEmptiedDespatchUnitIsRoutedToTheFirstAreaThatTakesIt)
{
    setKey("SLOTTING_ENABLED", "1");
    allowFullRollback();
    struct Case
    {
        bool refuseA, refuseB;
        int expectedArea; // 0: the rollback fails
    } cases[] = {{false, false, 0}, {true, false, 0}, {true, true, 0}};
    // With no refusals the first area in the list wins. When A refuses, the choice falls to B.
    // When both refuse, expectedArea stays 0 and the rollback must fail.
    cases[0].expectedArea = areaA;
    cases[1].expectedArea = areaB;
    for (const Case &c : cases) {
        std::vector<int> rules;
        // A rule asking for style NOTOCA makes the area turn itemA down.
        if (c.refuseA)
            rules.push_back(rule(2, areaA, "pr.styleno = 'NOTOCA'"));
        if (c.refuseB)
            rules.push_back(rule(2, areaB, "pr.styleno = 'NOTOCA'"));
        const int ol = orderLineOf(3, "qtypd = 3");
        const int du = hu(sourceBin, 4);
        line(du, itemA, 3, 1300, ol);
        const QString failure = rollback(ol, {id(areaA), id(areaB)});
        if (c.expectedArea) {
            EXPECT_EQ(failure, QString());
            // Success turns the HU from type 4 into type 1 and gives it a route of type 210,
            // unlike the 200 that routeHU uses by default.
            EXPECT_EQ(testdb::scalar("select hutypeid from huheader where huid = " + num(du)), "1");
            EXPECT_EQ(scalarInt("select r.areaid from huheader h join huroute r on r.routeid = h.routeid "
                                "where h.huid = " + num(du)),
                      c.expectedArea);
            EXPECT_EQ(scalarInt("select routetypeid from huroute where huid = " + num(du)), 210);
        } else {
            // Failing to find a route undoes the whole rollback: the HU type, the 1300 line and
            // its order link all stay.
            EXPECT_TRUE(failure.startsWith(QStringLiteral("A route could not be calculated"))) << failure.toStdString();
            EXPECT_EQ(testdb::scalar("select hutypeid from huheader where huid = " + num(du)), "4");
            EXPECT_EQ(huLines(du), "3/1300/" + num(ol));
            EXPECT_EQ(routeCount(du), 0);
        }
        // The rules sit in the database and would outlive this pass, so they are disabled before
        // the next case. The checks above use EXPECT, which carries on after a failure, so this
        // cleanup still runs.
        for (int r : rules)
            testdb::exec("update itemrules set ruleenabled = 0 where ruleid = " + num(r));
    }
}

TEST_F(OrderClosing, TheRollbackDialogWantsAnAreaWhenRouting)
{
    ScopedScriptedMessages messages;
    const int ol = orderLineOf(2, "qtyal = 2");
    line(hu(sourceBin), itemA, 2, 1100, ol);
    TfrmRollbackOrder dialog;
    dialog.OrderID = orderOf(ol);
    dialog.show();
    EXPECT_EQ(dialog.lblOrderNo()->text(), QString::fromStdString(orderNo(ol)));
    // The fixture creates three areas, so at least three rows are expected; further rows do no
    // harm.
    EXPECT_GT(dialog.lstAreas()->Count(), 2);
    // Routing is on when the dialog opens and no area is checked, so Continue must stop before
    // touching the order.
    dialog.btnContinueClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Select at least one area to route moved stock to."));
    EXPECT_EQ(lineCol(ol, "qtyal"), "2");

    // Up and Down keep the mark and the key.
    dialog.lstAreas()->setCurrentRow(1);
    dialog.lstAreas()->SetChecked(1, true);
    // The key is read before the move, so that it can be compared with row 0 afterwards.
    const QVariant key = dialog.lstAreas()->Object(1);
    dialog.btnUpClick();
    EXPECT_EQ(dialog.lstAreas()->Object(0), key);
    EXPECT_TRUE(dialog.lstAreas()->Checked(0));
    // A second Up on the top row must do nothing and leave the selection at 0.
    dialog.btnUpClick();
    EXPECT_EQ(dialog.lstAreas()->currentRow(), 0);

    // With routing off the rollback goes ahead without sending stock anywhere, even though row 0
    // is still checked.
    dialog.chkRoute()->setChecked(false);
    dialog.btnContinueClick();
    EXPECT_EQ(dialog.ModalResult(), mrOk);
    EXPECT_EQ(lineCol(ol, "qtynw || '/' || qtyal"), "2/0");
    EXPECT_EQ(dialog.ProgressTexts(), (QStringList{QStringLiteral("Rolling back order..."),
                                                   QStringLiteral("Rolling back allocated stock, please wait...")}));
}

TEST_F(OrderClosing, RollbackLeavesStockUnderInvestigationHeldAndTheOrderBlocked)
{
    const int ol = orderLineOf(3, "qtyal = 1, qtyin = 2");
    const int order = orderOf(ol);
    testdb::exec("update orderheader set modeid = 1480 where orderid = " + num(order));
    const int h = hu(sourceBin);
    line(h, itemA, 1, 1100, ol);
    const int investigated = line(h, itemA, 2, 1112, ol);
    // Even with 1100 as its previous status, the 1112 line must not be treated as allocated stock.
    testdb::exec("update huline set prevstatusid = 1100 where hulineid = " + num(investigated));
    QStringList progress;
    // The callback collects progress, which shows that the run had started before it was refused.
    EXPECT_EQ(stockfixture::failureOf([&] {
                  TCOrderRollback(*core, *query).Rollback(QString::fromStdString(orderNo(ol)), {},
                                                          [&](const QString &text) { progress.append(text); });
              }),
              QStringLiteral("Invalid inventory status"));
    EXPECT_EQ(huLines(h), "1/1100/" + num(ol) + ",2/1112/" + num(ol));
    EXPECT_EQ(lineCol(ol, "qtynw || '/' || qtyal || '/' || qtyin"), "0/1/2");
    EXPECT_EQ(testdb::scalar("select statusid || '/' || modeid from orderheader where orderid = " + num(order)),
              "1410/1480");
    // value(0) returns an empty string if no progress arrived, so the check fails cleanly instead
    // of indexing an empty list.
    EXPECT_EQ(progress.value(0), QStringLiteral("Rolling back order..."));
}

// --- cancellation ---------------------------------------------------------------------

TEST_F(OrderClosing, CancelRefusesStockThatIsNotIdle)
{
    const int ol = orderLineOf(3, "qtyal = 3");
    // The last value, 1055, puts the HU in a status that is not idle; the line in it is ordinary
    // allocated stock.
    const int moving = hu(HUSpec{sourceBin, 1, 0, "", std::nullopt, 0, 1055});
    line(moving, itemA, 3, 1100, ol);
    EXPECT_EQ(stockfixture::failureOf([&] { TCOrderCancel(*core, *query).Cancel(orderOf(ol), QString(), 0); }),
              QStringLiteral("HU ") + QString::fromStdString(huNo(moving)) +
                  QStringLiteral(" is not in an IDLE status - cannot cancel.  Please wait until the all the linked stock "
                                 "is in an IDLE status"));
    EXPECT_EQ(huLines(moving), "3/1100/" + num(ol));
    EXPECT_EQ(scalarInt("select count(*) from stockcancelled where orderid = " + num(orderOf(ol))), 0);
    EXPECT_EQ(testdb::scalar("select statusid from orderheader where orderid = " + num(orderOf(ol))), "1410");
}

TEST_F(OrderClosing, CancelJournalsEveryLineAndClosesTheOrder)
{
    const int ol = orderLineOf(10, "qtysd = 1, qtyal = 2, qtypd = 3, qtycg = 1, qtycd = 1, qtyin = 1, qtyrb = 2");
    const int h = hu(sourceBin);
    const int allocated = line(h, itemA, 2, 1100, ol);
    line(h, itemA, 3, 1300, ol);
    // Just one line gets a task, so the journal check can tell a copied task id (77) from a
    // missing one (shown as 0).
    testdb::exec("update huline set taskid = 77 where hulineid = " + num(allocated));
    // The stored closereason is 255 characters long, 12 more than these 243. An empty reason, used
    // further down, leaves the bare word Cancelled.
    const std::string reason(243, 'r');
    const TCancelResult result =
        TCOrderCancel(*core, *query).Cancel(orderOf(ol), QString::fromStdString(reason), 0);
    // Units counts stock found in HUs, 2 + 3 = 5. The other stage quantities on the line have no
    // stock behind them and add nothing.
    EXPECT_EQ(result.Units, 5);
    EXPECT_EQ(result.HUs, 1);
    EXPECT_EQ(huLines(h), "5/1070/0");
    // The journal holds the state before the cancel: the old statuses 1100 and 1300 and the
    // separate quantities, although the HU now has a single merged line of 5.
    EXPECT_EQ(testdb::scalar("select string_agg(unitqty || '/' || statusid || '/' || coalesce(taskid, 0) || '/' || "
                             "huno || '/' || areaid, ',' order by tranid) from stockcancelled where orderid = " +
                             num(orderOf(ol))),
              "2/1100/77/" + huNo(h) + "/" + num(source) + ",3/1300/0/" + huNo(h) + "/" + num(source));
    // qtyca is what was ordered less what was shipped, 10 - 1 = 9, and not the sum of the cleared
    // stages, which is 2 + 3 + 1 + 1 + 1 = 8. qtyrb and qtysd keep their values.
    EXPECT_EQ(lineCol(ol, "qtyca || '/' || qtynw || '/' || qtyal || '/' || qtypd || '/' || qtycg || '/' || qtycd || "
                          "'/' || qtyin || '/' || qtyrb || '/' || qtysd"),
              "9/0/0/0/0/0/0/2/1");
    EXPECT_EQ(testdb::scalar("select statusid || '/' || exportid || '/' || length(closereason) || '/' || closeuid || "
                             "'/' || (closedate is not null) from orderheader where orderid = " + num(orderOf(ol))),
              "1450/-1/255/" + num(kUser) + "/true");

    // An exported order keeps its mark; one exported with nothing ordered is refused.
    const int exported = orderLineOf(2, "qtynw = 2");
    testdb::exec("update orderheader set exportid = 5 where orderid = " + num(orderOf(exported)));
    TCOrderCancel(*core, *query).Cancel(orderOf(exported), QString(), 0);
    EXPECT_EQ(testdb::scalar("select exportid || '/' || closereason from orderheader where orderid = " +
                             num(orderOf(exported))),
              "5/Cancelled");
    const int empty = orderLineOf(0);
    testdb::exec("update orderheader set exportid = 5 where orderid = " + num(orderOf(empty)));
    EXPECT_EQ(stockfixture::failureOf([&] { TCOrderCancel(*core, *query).Cancel(orderOf(empty), QString(), 0); }),
              QStringLiteral("This order has already been fully shipped and exported and cannot be rolled back anymore"));
}

TEST_F(OrderClosing, RoutingAfterCancelCountsWhatCouldNotGo)
{
    ScopedScriptedMessages messages;
    const int ol = orderLineOf(6, "qtyal = 2, qtypd = 4");
    const int other = orderLineOf(1, "qtypd = 1");
    // Each of the three HUs meets a different outcome. This one counts as not moved from its
    // original bin, the second still holds another order's 1300 line, and the third can be routed.
    // Together they free 2 + 3 + 1 = 6 units.
    const int unit = hu(HUSpec{sourceBin, 2, itemA});
    line(unit, itemA, 2, 1100, ol);
    const int du = hu(sourceBin, 4);
    line(du, itemA, 3, 1300, ol);
    line(du, itemA, 1, 1300, other);
    const int moved = hu(sourceBin, 4);
    line(moved, itemA, 1, 1300, ol);
    TfrmCancelOrder dialog;
    dialog.OrderID = orderOf(ol);
    dialog.show();
    // The entry is looked up by area id, because its position in the list is not fixed. An id that
    // is not listed gives index -1, which selects nothing.
    dialog.cmbArea()->setCurrentIndex(int(dialog.cmbArea()->ValueList().indexOf(id(areaA))));
    dialog.btnContinueClick();
    EXPECT_EQ(dialog.ModalResult(), mrOk);
    EXPECT_EQ(messages->last(),
              QStringLiteral("Order cancelled successfully\n\n6 unit(s) in 3 HU(s) rolled back to available status and "
                             "routed to the specified target area\n\nThe following HU(s) could not be routed to your "
                             "target destination:\n0 HU(s) were still routed after the order was rolled back due to "
                             "other orders contained within them\n1 HU(s) contained non-available stock after the order "
                             "was rolled back\n1 HU(s) were not routed because they have not moved from their original "
                             "bin"));
    // The area is read through the route linked in the header, so this proves the link as well as
    // the target. The type changes from 4 to 1, while the HU shared with the other order stays at
    // 4.
    EXPECT_EQ(testdb::scalar("select hutypeid || '/' || (select r.areaid from huroute r where r.routeid = h.routeid) "
                             "from huheader h where huid = " + num(moved)),
              "1/" + num(areaA));
    EXPECT_EQ(testdb::scalar("select hutypeid from huheader where huid = " + num(du)), "4");

    // Nothing linked: still closed, no trace question.
    const int bare = orderLineOf(2, "qtynw = 2");
    // Clearing first makes the later count of 1 cover the second dialog alone, so any extra
    // question would show up.
    messages->clear();
    messages->setStrict(true);
    TfrmCancelOrder second;
    second.OrderID = orderOf(bare);
    second.show();
    second.chkRoute()->setChecked(false);
    second.btnContinueClick();
    EXPECT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->last(),
              QStringLiteral("Order cancelled successfully\n\n0 unit(s) in 0 HU(s) rolled back to available status"));
    EXPECT_EQ(testdb::scalar("select statusid from orderheader where orderid = " + num(orderOf(bare))), "1450");
}

} // namespace order_closing_test
