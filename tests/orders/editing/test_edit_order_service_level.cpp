/*
 * Checks that the service level of an order survives a header save on the order editing screen,
 * and that typing into the level box is limited. The fixture adds two levels, an order type and a
 * user tied to the item's client, and makes orders carrying one of those levels. A test loads such
 * an order by its number, changes the level box or types into it, then reads back the saved row or
 * the text of the box. The user's client row has to exist before LoadUserClients runs in SetUp and
 * has to be gone before it runs again in TearDown.
 */
#include "stockfixture.h"

#include "core/widgets/uJHComboBox.h"
#include "orders/editing/ufrmEditOrder.h"
#include "scriptedmessages.h"
#include "testhelpers.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace edit_order_level_test {

using stockfixture::join;
using stockfixture::scalarInt;

// Two levels whose entries ("code - description") are longer than what may be typed, one
// code the start of the other's.
class EditOrderServiceLevel : public stockfixture::StockFixture
{
protected:
    void SetUp() override
    {
        StockFixture::SetUp();
        const int itemA = item("ESL");
        client = scalarInt("select c.clientid from items i join customers c on c.customerid = i.customerid "
                           "where i.itemid = " + num(itemA));
        testdb::exec("insert into servicelevels (servicelevelid, servicelevelcode, serviceleveldesc) values "
                     "(97821, 'QSL', 'Overnight delivery'), (97822, 'QSLX', 'Overnight express') "
                     "on conflict do nothing;"
                     "insert into ordertypes (ordertypeid, ordertypeno, ordertypedesc) values "
                     "(97821, 'ESLT', 'Level type') on conflict do nothing;"
                     "insert into sysusers (uid, userno, username, usersurname) values (97821, 'ES821', 'Level', "
                     "'Tester'); insert into sysusers_clients (uid, clientid) values (97821, " + num(client) + ")");
        // The session runs as user 97821, so the sysusers rows are inserted before it.
        // LoadUserClients follows once the session is in place, with its messages kept out of the
        // tests' own.
        session = std::make_unique<TestSession>(1, QStringList{}, QString::number(client), 97821);
        ScopedScriptedMessages quiet;
        gCore->LoadUserClients();
    }

    void TearDown() override
    {
        // The user's rows go first and the client list is loaded again while the session still
        // exists; the session is dropped after that.
        testdb::exec("delete from sysusers_clients where uid = 97821; delete from sysusers where uid = 97821");
        {
            ScopedScriptedMessages quiet;
            gCore->LoadUserClients();
        }
        session.reset();
        // The orders let go of the level and the type before those rows are deleted. The base
        // tear-down comes last because this update still needs the order rows.
        testdb::exec("delete from datahistory where tablename = 'ORDERHEADER' and primarykeyvalue in (" +
                     join(m_orders) + ");"
                     "update orderheader set clientid = null, servicelevelid = null, ordertypeid = null where "
                     "orderid in (" + join(m_orders) + ");"
                     "delete from servicelevels where servicelevelid in (97821, 97822);"
                     "delete from ordertypes where ordertypeid = 97821");
        StockFixture::TearDown();
    }

    // An open order of the client at the level, ready for a header save.
    int Order(int level)
    {
        const int o = scalarInt("select orderid from orderline where orderlineid = " + num(orderLine()));
        testdb::exec("update orderheader set statusid = 1400, clientid = " + num(client) +
                     ", ordertypeid = 97821, checkmethodid = 1, destno = 'D1', destname1 = 'Dest', "
                     "destaddress1 = 'Street 1', courierid = null, servicelevelid = " + num(level) +
                     " where orderid = " + num(o));
        return o;
    }

    std::string Level(int o)
    {
        // A wiped level reads as '<null>', which equals none of the expected ids and shows up
        // plainly in a failure.
        return testdb::scalar("select coalesce(servicelevelid::text, '<null>') from orderheader where orderid = " +
                              num(o));
    }

    static TJHComboBox *Box(TfrmEditOrder &screen)
    {
        return screen.Control<TJHComboBox>("cmbEditServiceLevelCode");
    }

    void Load(TfrmEditOrder &screen, int o)
    {
        screen.show();
        screen.edtEditOrderNo()->setText(QString::fromStdString(
            testdb::scalar("select orderno from orderheader where orderid = " + num(o))));
        screen.btnLoadClick();
    }

    static void Type(QWidget *edit, const QString &text)
    {
        for (QChar ch : text) {
            // Qt's key codes for letters are those of the capitals, hence toUpper; the event's
            // text carries the character as typed. sendEvent delivers at once, so the result can
            // be checked right after the loop.
            QKeyEvent press(QEvent::KeyPress, ch.toUpper().unicode(), Qt::NoModifier, QString(ch));
            QApplication::sendEvent(edit, &press);
        }
    }

    int client = 0;
    std::unique_ptr<TestSession> session;
};

// The level loaded, chosen or typed by its code is the one saved: a header save never
// looks up a cut entry and wipes the order's level.
TEST_F(EditOrderServiceLevel, TheSavedLevelIsTheOneShownChosenOrTyped)
{
    struct Case
    {
        const char *what;
        int loaded;
        std::function<void(TJHComboBox *)> change;
        const char *saved;
    };
    // In the last case both entries begin with QSL, yet typing QSL over the loaded 97822 must save
    // 97821: the exact code wins over the longer one.
    const Case cases[] = {
        {"as loaded", 97821, [](TJHComboBox *) {}, "97821"},
        {"as loaded, the longer code", 97822, [](TJHComboBox *) {}, "97822"},
        {"another entry chosen", 97821,
         [](TJHComboBox *box) { box->setCurrentIndex(int(box->ValueList().indexOf(QStringLiteral("97822")))); }, "97822"},
        {"its code typed", 97822, [](TJHComboBox *box) { box->setEditText(QStringLiteral("QSL")); }, "97821"},
    };
    for (const Case &c : cases) {
        ScopedScriptedMessages messages;
        const int o = Order(c.loaded);
        TfrmEditOrder screen;
        Load(screen, o);
        TJHComboBox *box = Box(screen);
        // The whole entry shows, not its first ten characters.
        EXPECT_EQ(box->currentText(), box->itemText(int(box->ValueList().indexOf(QString::number(c.loaded)))))
            << c.what;
        // Guards the test data: with an entry of ten characters or fewer, a cut one would look the
        // same. "QSL - Overnight delivery" has 24 characters; cut, it would read "QSL - Over".
        EXPECT_GT(box->currentText().size(), 10) << c.what;
        c.change(box);
        screen.btnSaveClick();
        EXPECT_EQ(messages->last(), QStringLiteral("Order header updated!")) << c.what;
        EXPECT_EQ(Level(o), c.saved) << c.what;
        screen.close();
    }
}

// What is typed stays held to ten characters.
TEST_F(EditOrderServiceLevel, TypingStopsAtTenCharacters)
{
    ScopedScriptedMessages messages;
    TfrmEditOrder screen;
    Load(screen, Order(97821));
    QLineEdit *edit = Box(screen)->lineEdit();
    // lineEdit() is null for a combo box that is not editable, so the test stops here instead of
    // using it.
    ASSERT_NE(edit, nullptr);
    // With the loaded entry selected, the first key replaces it and the count starts from nothing.
    // Of the 13 letters sent, K, L and M must be dropped.
    edit->selectAll();
    Type(edit, QStringLiteral("ABCDEFGHIJKLM"));
    EXPECT_EQ(edit->text(), QStringLiteral("ABCDEFGHIJ"));
    screen.close();
}

} // namespace edit_order_level_test
