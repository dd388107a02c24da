/*
 * Drives the order editing screen against a test database: it loads orders, changes boxes and
 * lines, calls the button handlers, then checks the widgets, the last message and the stored rows.
 * The fixture makes a user limited to one client, and order() builds that client's orders with
 * chosen line quantities. Message boxes are captured by ScopedScriptedMessages, which also
 * supplies the answers to questions. Tests mostly call ClearOrderEdit before closing, since a
 * screen with unsaved changes refuses to close. Two tests cover changes made by another station
 * between load and save, and one calls the service without a screen.
 */
#include "stockfixture.h"

#include "core/widgets/uJHComboBox.h"
#include "orders/editing/uEditOrder.h"
#include "orders/editing/ufrmEditOrder.h"
#include "platform/grid/dbgrid.h"
#include "savecases.h"
#include "scriptedmessages.h"
#include "testhelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace edit_order_test {

using stockfixture::join;
using stockfixture::scalarInt;

// Owns the lookup rows and the user with id 97801, and a session for that user. The session is
// created after the user's rows and ended after they are deleted, with the client lists reloaded
// both times.
class EditOrder : public stockfixture::StockFixture
{
protected:
    void SetUp() override
    {
        StockFixture::SetUp();
        itemA = item("EDA");
        // The client is taken from the item's own customer, so that order header, order line and
        // item belong together.
        client = scalarInt("select c.clientid from items i join customers c on c.customerid = i.customerid "
                           "where i.itemid = " + num(itemA));
        customer = scalarInt("select customerid from items where itemid = " + num(itemA));
        // Rows left by an interrupted run are kept and used again, because a conflict on insert is
        // ignored.
        testdb::exec("insert into servicelevels (servicelevelid, servicelevelcode, serviceleveldesc) values "
                     "(97801, 'EDSL', 'Edit express') on conflict do nothing;"
                     "insert into couriers (courierid, couriername, courierdesc, createuid, createdate) values "
                     "(97801, 'EDCO', 'Edit courier', 0, now()) on conflict do nothing;"
                     "insert into ordertypes (ordertypeid, ordertypeno, ordertypedesc) values "
                     "(97801, 'EDT', 'Edit type') on conflict do nothing");
        // The client lists of the session come from the user's client rows.
        testdb::exec("insert into sysusers (uid, userno, username, usersurname) values (97801, 'ED781', 'Edit', "
                     "'Tester'); insert into sysusers_clients (uid, clientid) values (97801, " + num(client) + ")");
        // The user and client rows must exist by now, since reloadClients() reads the client lists
        // from them.
        session = std::make_unique<TestSession>(1, QStringList{}, QString::number(client), 97801);
        reloadClients();
    }

    void reloadClients()
    {
        // Catches messages raised during the reload, so they do not mix with those a test is
        // checking.
        ScopedScriptedMessages quiet;
        gCore->LoadUserClients();
    }

    void TearDown() override
    {
        // The rows go first and the lists are reloaded after, while the session still exists, so
        // the deleted user's client does not stay in the lists.
        testdb::exec("delete from sysusers_clients where uid = 97801; delete from sysusers where uid = 97801");
        reloadClients();
        session.reset();
        // The orders still exist at this point. Their references are set to null before the
        // service level, courier and order type they point to are deleted.
        testdb::exec("delete from datahistory where tablename = 'ORDERHEADER' and primarykeyvalue in (" +
                     join(m_orders) + ");"
                     "update orderheader set clientid = null, servicelevelid = null, courierid = null, "
                     "ordertypeid = null where orderid in (" + join(m_orders) + ");"
                     "delete from servicelevels where servicelevelid = 97801; delete from couriers where courierid = 97801;"
                     "delete from ordertypes where ordertypeid = 97801");
        StockFixture::TearDown();
    }

    // An open order of the client (or ofClient) with lines of the given stage texts.
    int order(const std::vector<std::string> &lines, const std::string &header = "", int ofClient = 0)
    {
        // o stays 0 until the first line is made, and that line's order becomes the result.
        int o = 0;
        int n = 0;
        for (const std::string &stages : lines) {
            // orderLine() brings an order of its own each time. Lines after the first are moved to
            // the first one's order, which leaves their own orders without them.
            const int ol = orderLine();
            const int own = scalarInt("select orderid from orderline where orderlineid = " + num(ol));
            if (o == 0)
                o = own;
            // The stage text is pasted in as SQL assignments, for example "qtyordered = 3, qtynw =
            // 1, qtyal = 2". Line numbers count from 1 in the order of the vector.
            testdb::exec("update orderline set orderid = " + num(o) + ", lineno = " + num(++n) + ", customerid = " +
                         num(customer) + ", productid = i.productid, statusid = 1400, " + stages +
                         " from items i where i.itemid = " + num(itemA) + " and orderlineid = " + num(ol));
        }
        // An empty list still gives an order with one line, left just as orderLine() made it.
        if (o == 0)
            o = scalarInt("select orderid from orderline where orderlineid = " + num(orderLine()));
        // The header text is added to the same SET list, and PostgreSQL rejects a column assigned
        // twice. So it cannot name statusid, priority or the other columns set here; a test that
        // needs another status updates it afterwards.
        testdb::exec("update orderheader set statusid = 1400, clientid = " + num(ofClient ? ofClient : client) +
                     ", ordertypeid = 97801, checkmethodid = 1, destno = 'D1', destname1 = 'Dest', "
                     "destaddress1 = 'Street 1', priority = 7" + (header.empty() ? "" : ", " + header) +
                     " where orderid = " + num(o));
        return o;
    }
    // c may be any expression over the order's header row, not just a column. A null shows as
    // <null>, and one null part makes a joined expression null as a whole unless the caller wraps
    // it in coalesce.
    std::string col(int o, const std::string &c)
    {
        return testdb::scalar("select coalesce((" + c + ")::text, '<null>') from orderheader where orderid = " + num(o));
    }
    // Gives ordered and qtynw for each line in line order, such as "3/1,4/4" for two lines.
    std::string qty(int o)
    {
        return testdb::scalar("select string_agg(qtyordered || '/' || qtynw, ',' order by lineno) from orderline "
                              "where orderid = " + num(o));
    }
    // Takes the user's way in: the order number is typed into the box and Load is called, so the
    // client restriction applies here too.
    void load(TfrmEditOrder &screen, int o)
    {
        screen.show();
        screen.edtEditOrderNo()->setText(QString::fromStdString(col(o, "orderno")));
        screen.btnLoadClick();
    }

    // The session is held by pointer so that TearDown can end it at a chosen point, before the
    // base class cleans up.
    int itemA = 0, client = 0, customer = 0;
    std::unique_ptr<TestSession> session;
};

TEST_F(EditOrder, AnUnknownNumberEmptiesTheBoxesAndCannotBeSaved)
{
    // Declared before the screen and therefore destroyed after it, so messages raised while the
    // screen goes away are still caught.
    ScopedScriptedMessages messages;
    TfrmEditOrder screen;
    screen.show();
    // Text typed beforehand shows that a failed load really empties the boxes and does not merely
    // leave them empty.
    screen.Control<QLineEdit>("edtEditDestNo")->setText(QStringLiteral("left over"));
    screen.edtEditOrderNo()->setText(QStringLiteral("NOSUCHORDER"));
    screen.btnLoadClick();
    // -1 is the screen's value for no order loaded.
    EXPECT_EQ(screen.OrderID(), -1);
    EXPECT_TRUE(screen.edtEditOrderNo()->text().isEmpty());
    EXPECT_TRUE(screen.Control<QLineEdit>("edtEditDestNo")->text().isEmpty());
    EXPECT_EQ(screen.dtOrderLines()->RecordCount(), 0);
    // The handler is called directly, so the refusal has to come from the save itself and not from
    // a hidden or disabled button.
    screen.btnSaveClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Order number cannot be empty"));
    screen.ClearOrderEdit();
    screen.close();
}

TEST_F(EditOrder, LookupsLoadByValueAndNoneStaysNone)
{
    ScopedScriptedMessages messages;
    const int withLevel = order({"qtyordered = 2, qtynw = 2"}, "servicelevelid = 97801, courierid = 97801, "
                                                               "duedate = '2026-04-01 10:00'");
    const int plain = order({"qtyordered = 3, qtynw = 3"}, "servicelevelid = null, courierid = null, duedate = null");
    {
        TfrmEditOrder screen;
        load(screen, withLevel);
        // Only the part before the first " - " is compared, so the description shown behind the
        // code does not matter.
        EXPECT_EQ(screen.Control<TJHComboBox>("cmbEditServiceLevelCode")->currentText().section(" - ", 0, 0).trimmed(),
                  QStringLiteral("EDSL"));
        EXPECT_EQ(screen.Control<TJHComboBox>("cmbEditCourierName")->currentText(), QStringLiteral("EDCO"));
        EXPECT_EQ(screen.Control<QDateTimeEdit>("dtpEditDueDate")->dateTime(), QDateTime(QDate(2026, 4, 1), QTime(10, 0)));
        EXPECT_EQ(screen.spnPriority()->value(), 7);
        EXPECT_EQ(screen.lblTotalUnits()->text(), QStringLiteral("Total Units: 2"));
        EXPECT_TRUE(screen.btnSave()->isEnabled()); // a load marks the screen changed
        screen.ClearOrderEdit();
        screen.close();
    }
    TfrmEditOrder screen;
    load(screen, plain);
    // The two lookups show a missing value differently: the courier box selects an entry of its
    // own, the service level box selects nothing.
    EXPECT_EQ(screen.Control<TJHComboBox>("cmbEditCourierName")->currentText(), QStringLiteral("[none]"));
    EXPECT_EQ(screen.Control<TJHComboBox>("cmbEditServiceLevelCode")->currentIndex(), -1);
    // A null due date is offered as seven days from now. The minute of tolerance covers the time
    // between the load and this check.
    const QDateTime due = screen.Control<QDateTimeEdit>("dtpEditDueDate")->dateTime();
    EXPECT_LE(std::abs(due.secsTo(QDateTime::currentDateTime().addDays(7))), 60);
    EXPECT_FALSE(screen.chkShipFromDate()->isChecked());
    // Saves without touching the lookups, to prove that their empty display is written back as
    // null and not as some id.
    screen.btnSaveClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Order header updated!"));
    EXPECT_EQ(col(plain, "courierid"), "<null>");
    EXPECT_EQ(col(plain, "servicelevelid"), "<null>");
    EXPECT_EQ(col(plain, "priority"), "7");
    // A successful save clears the changed mark, which the next check relies on.
    EXPECT_FALSE(screen.btnSave()->isEnabled());
    // Ticking "Ship from" alone does not mark the screen changed.
    screen.chkShipFromDate()->setChecked(true);
    EXPECT_FALSE(screen.btnSave()->isEnabled());
    screen.close();
}

TEST_F(EditOrder, QuantityAndRemovalStopAtTheFirstLineInWork)
{
    ScopedScriptedMessages messages;
    // A line can be edited while all of its quantity is in qtynw. The middle line has only 1 of 3
    // there and 2 in qtyal, so it is the one in work, with an editable line on each side.
    const int o = order({"qtyordered = 2, qtynw = 2", "qtyordered = 3, qtynw = 1, qtyal = 2", "qtyordered = 4, qtynw = 4"});
    TfrmEditOrder screen;
    load(screen, o);
    ASSERT_EQ(screen.dtOrderLines()->RecordCount(), 3);
    screen.grdOrderLines()->selectAll();
    // A bad number is refused before any line is touched, which is why the quantities below still
    // start from 2, 3 and 4.
    screen.EditOrderLines(QStringLiteral("-1"));
    EXPECT_EQ(messages->last(), QStringLiteral("Please enter a valid integer value as a quantity"));
    screen.grdOrderLines()->selectAll();
    screen.EditOrderLines(QStringLiteral("9"));
    EXPECT_EQ(messages->last(), QStringLiteral("The current order line is not available to edit."));
    // Lines are worked from the top, and the first stays changed when the second is refused. The
    // third is never reached. The total is 9 + 3 + 4 = 16.
    EXPECT_EQ(qty(o), "9/9,3/1,4/4");
    EXPECT_TRUE(screen.LinesChanged());
    EXPECT_EQ(screen.TotalUnits(), 16);

    screen.grdOrderLines()->selectAll();
    // The answer has to be queued before the click, because the removal asks its question inside
    // the handler.
    messages->answer(mrYes);
    screen.btnRemoveOrderLineClick();
    EXPECT_EQ(messages->last(), QStringLiteral("The current order line is not available to edit."));
    // The first line is deleted for good and the work stops at the line holding 3/1, as it did for
    // the quantity.
    EXPECT_EQ(qty(o), "3/1,4/4");
    // Cancel after line changes asks the line question.
    messages->answer(mrYes);
    screen.btnCancelEditOrderClick();
    // Only the start of the text is compared. Line changes are already stored by then, so
    // cancelling clears the screen but does not bring back the removed line.
    EXPECT_TRUE(messages->last().startsWith(QStringLiteral("Changes to order detail are committed immediately")));
    EXPECT_EQ(screen.OrderID(), -1);
    screen.close();
}

TEST_F(EditOrder, ClosedOrderSavesOnlyItsDestination)
{
    ScopedScriptedMessages messages;
    const int o = order({"qtyordered = 1, qtynw = 0, qtysd = 1"}, "xdp = 'X1'");
    // Set separately because order() has already written status 1400.
    testdb::exec("update orderheader set statusid = 1450 where orderid = " + num(o));
    TfrmEditOrder screen;
    load(screen, o);
    // isVisibleTo asks whether the label would show if the screen did, so the answer does not
    // depend on the window being on display.
    EXPECT_TRUE(screen.lblClosed()->isVisibleTo(&screen));
    EXPECT_FALSE(screen.grpOrderHeader()->isEnabled());
    EXPECT_FALSE(screen.grpOrderDetail()->isEnabled());
    EXPECT_TRUE(screen.grpDestination()->isEnabled());
    // setText and setValue work from code even on disabled widgets. All three values therefore
    // change on the screen, and the save has to leave out the two that a closed order may not
    // take.
    screen.Control<QLineEdit>("edtEditDestCity")->setText(QStringLiteral("New city"));
    screen.Control<QLineEdit>("edtEditXDP")->setText(QStringLiteral("changed"));
    screen.spnPriority()->setValue(55);
    screen.btnSaveClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Order header updated!"));
    EXPECT_EQ(col(o, "destcity"), "New city");
    // The old XDP and priority 7 are still stored, and saving has not reopened the order.
    EXPECT_EQ(col(o, "xdp || '/' || priority || '/' || statusid"), "X1/7/1450");
    screen.close();
}

TEST_F(EditOrder, RenameToATakenNumberAndForeignOrdersAreRefused)
{
    ScopedScriptedMessages messages;
    const int a = order({"qtyordered = 1, qtynw = 1"});
    const int b = order({"qtyordered = 1, qtynw = 1"});
    // This client is not among the session user's clients, so its orders must look as if they did
    // not exist.
    const int foreignClient = scalarInt("insert into clients (clientid, clientno, clientname, clientdesc) values "
                                        "(nextval('gen_clientid'), 'EDX' || currval('gen_clientid'), 'x', 'x') "
                                        "returning clientid");
    m_clients.push_back(foreignClient);
    const int foreign = order({"qtyordered = 1, qtynw = 1"}, "", foreignClient);
    TfrmEditOrder screen;
    load(screen, a);
    // Once an order is loaded, the number box is a field to edit: a changed number is saved as a
    // rename, not used for a search.
    screen.edtEditOrderNo()->setText(QString::fromStdString(col(b, "orderno")));
    screen.btnSaveClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Order No ") + QString::fromStdString(col(b, "orderno")) +
                                    QStringLiteral(" already exists!"));
    EXPECT_NE(col(a, "orderno"), col(b, "orderno"));
    // Closing while changed is refused.
    screen.close();
    // The refused rename left the screen changed, so close() is turned down with this message and
    // the window stays open.
    EXPECT_EQ(messages->last(), QStringLiteral("Please either save or cancel the order before trying to close this window"));
    EXPECT_TRUE(screen.isVisible());
    screen.ClearOrderEdit();

    screen.edtEditOrderNo()->setText(QString::fromStdString(col(foreign, "orderno")));
    screen.btnLoadClick();
    // A foreign order gives the same result as an unknown number, with nothing loaded.
    EXPECT_EQ(screen.OrderID(), -1);
    screen.ClearOrderEdit();
    screen.close();
    testdb::exec("update orderheader set clientid = null where orderid = " + num(foreign));
}

TEST_F(EditOrder, TheSecondOfTwoSavesAndASaveOverACancellationAreRefused)
{
    ScopedScriptedMessages messages;
    const int o = order({"qtyordered = 2, qtynw = 2"});
    const QString changed = QStringLiteral("This record was changed by another user. Reload it and try again.");
    {
        // Both screens load before either saves, so they start from the same state of the order.
        TfrmEditOrder first, second;
        load(first, o);
        load(second, o);
        first.spnPriority()->setValue(20);
        first.btnSaveClick();
        EXPECT_EQ(messages->last(), QStringLiteral("Order header updated!"));
        second.Control<QLineEdit>("edtEditDestCity")->setText(QStringLiteral("Elsewhere"));
        second.btnSaveClick();
        EXPECT_EQ(messages->last(), changed);
        EXPECT_EQ(messages->shown().last().type, TMsgDlgType::mtWarning); // a refusal, not a notice
        // The destination city is null, so without coalesce the whole text would be null. "20/"
        // shows the first save in place and nothing of the second.
        EXPECT_EQ(col(o, "priority || '/' || coalesce(destcity, '')"), "20/");
        // The first screen saves again on what it saved; the second after a reload.
        first.spnPriority()->setValue(21);
        // This works only if a save also renews the state the screen compares with; otherwise its
        // own first save would count as someone else's change.
        first.btnSaveClick();
        EXPECT_EQ(messages->last(), QStringLiteral("Order header updated!"));
        // The reload replaces the boxes with the stored values, so the city has to be typed again.
        second.FetchOrder();
        second.Control<QLineEdit>("edtEditDestCity")->setText(QStringLiteral("Elsewhere"));
        second.btnSaveClick();
        EXPECT_EQ(messages->last(), QStringLiteral("Order header updated!"));
        // Priority 21 shows that the second screen saved the value it reloaded and did not put
        // back the 7 it first saw.
        EXPECT_EQ(col(o, "priority || '/' || destcity"), "21/Elsewhere");
        first.ClearOrderEdit();
        second.ClearOrderEdit();
    }
    // Loaded while open; cancelled by another station before the rename is saved.
    TfrmEditOrder screen;
    load(screen, o);
    const std::string number = col(o, "orderno");
    // The screen still believes the order is open, so only a comparison with the stored row can
    // stop the rename.
    testdb::exec("update orderheader set statusid = 1450, closereason = 'Cancelled' where orderid = " + num(o));
    screen.edtEditOrderNo()->setText(QStringLiteral("RENAMED") + QString::number(o));
    screen.btnSaveClick();
    EXPECT_EQ(messages->last(), changed);
    // Neither the new number nor an open status has reached the row.
    EXPECT_EQ(col(o, "orderno || '/' || statusid"), number + "/1450");
    screen.ClearOrderEdit();
    screen.close();
}

TEST_F(EditOrder, EnterInTheOrderBoxLoadsAndTheEmptyScreenKeepsItsRowAtTheTop)
{
    ScopedScriptedMessages messages;
    const int o = order({"qtyordered = 2, qtynw = 2"});
    TfrmEditOrder screen;
    // A fixed size and a round of event processing let the layout settle before positions are
    // read.
    screen.resize(1200, 800);
    screen.show();
    QApplication::processEvents();
    // Nothing loaded: the "Order" row at the top, no header buttons in an empty window.
    const QPoint at = screen.edtEditOrderNo()->mapTo(&screen, QPoint(0, 0));
    // The position is measured from the top of the window, so the row must not drift to the middle
    // while the rest is hidden.
    EXPECT_LT(at.y(), 60);
    for (const char *name : {"btnSave", "btnCancelEditOrder"})
        EXPECT_FALSE(screen.findChild<QPushButton *>(name)->isVisible()) << name;

    screen.edtEditOrderNo()->setText(QString::fromStdString(col(o, "orderno")));
    // The key event goes straight to the box and is handled before sendEvent returns, so the
    // result can be checked on the next line without waiting.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(screen.edtEditOrderNo(), &enter);
    EXPECT_EQ(screen.OrderID(), o);
    EXPECT_TRUE(screen.findChild<QWidget *>("pnlOrderHeader")->isVisible());
    EXPECT_TRUE(screen.findChild<QPushButton *>("btnSave")->isVisible());
    // Loaded, Load is off: Enter again reads nothing anew.
    QApplication::sendEvent(screen.edtEditOrderNo(), &enter);
    EXPECT_EQ(screen.OrderID(), o);
    screen.ClearOrderEdit();
    // Clearing takes the screen back to its empty layout, with the header buttons hidden again.
    EXPECT_FALSE(screen.findChild<QPushButton *>("btnSave")->isVisible());
    screen.close();
}

TEST_F(EditOrder, AQuantityChangeRefusesALineTakenSinceTheCheck)
{
    const int o = order({"qtyordered = 4, qtynw = 4"});
    const int ol = scalarInt("select orderlineid from orderline where orderid = " + num(o));
    // The service is used without a window, so no check made by the screen can hide what
    // SetLineQuantity does itself.
    TCEditOrder service(*core, *query);
    // Proves that the line was free at first, so the refusal below can only come from a new check
    // inside the change.
    ASSERT_TRUE(service.IsOrderLineEditable(ol));
    // Allocated by another station between the window's check and the change.
    testdb::exec("update orderline set qtynw = 1, qtyal = 3 where orderlineid = " + num(ol));
    // The refusal leaves the row as the other station wrote it: 4 ordered, 1 in qtynw.
    EXPECT_EQ(stockfixture::failureOf([&] { service.SetLineQuantity(ol, 9); }), TCEditOrder::kNotEditable);
    EXPECT_EQ(qty(o), "4/1");
    // With the quantity given back the same call succeeds, and it sets both the ordered quantity
    // and qtynw to 9.
    testdb::exec("update orderline set qtynw = 4, qtyal = 0 where orderlineid = " + num(ol));
    service.SetLineQuantity(ol, 9);
    EXPECT_EQ(qty(o), "9/9");
}


// The header save over an order another station changed or deleted after the screen
// loaded it. The version is a digest of what the screen shows and saves, so the
// warehouse's own work on the order (its sequence, here) refuses nothing.
TEST_F(EditOrder, TheHeaderSaveRefusesAnotherStationsChangeAndADeletedOrder)
{
    ScopedScriptedMessages messages;
    // Loading and saving are separate steps of the case, so the screen has to outlive the function
    // that creates it.
    std::unique_ptr<TfrmEditOrder> screen;
    int o = 0;
    // The order is loaded with priority 7 and the conflicting change sets 9. The final select
    // expects 9, because a save that went through would have written the 7 back. The sequence
    // number change is the harmless one and must not block the save.
    savecases::TSaveCase header{
        "order header",
        [&] { o = order({"qtyordered = 2, qtynw = 2"}); },
        [&] {
            screen = std::make_unique<TfrmEditOrder>();
            load(*screen, o);
            return TLoadedRows::OfVersion(QStringLiteral("shown"));
        },
        [&](const TLoadedRows &) {
            // The loaded version passed in is ignored, since the screen itself remembers the state
            // it loaded.
            screen->Control<QLineEdit>("edtEditDestCity")->setText(QStringLiteral("Mine"));
            screen->btnSaveClick();
            // The message is read before the screen is cleared and destroyed. The screen reports a
            // refusal as a message only, so anything but the success text is thrown to make the
            // failure visible to the runner.
            const QString shown = messages->last();
            screen->ClearOrderEdit();
            screen.reset();
            if (shown != QStringLiteral("Order header updated!"))
                throw Exception(shown);
        },
        "update orderheader set sequenceno = 4 where orderid = $KEY",
        "update orderheader set priority = 9 where orderid = $KEY",
        "delete from orderline where orderid = $KEY; delete from orderheader where orderid = $KEY",
        "select priority from orderheader where orderid = $KEY", "9", [] {}};
    // The version returned by the load step is a fixed word and not read from a row, so the case
    // is marked as having none.
    header.versioned = false;
    // The order id exists only after the first step has run, so the key is a function that reads o
    // when asked.
    header.key = [&] { return num(o); };
    savecases::Run({header});
}

} // namespace edit_order_test
