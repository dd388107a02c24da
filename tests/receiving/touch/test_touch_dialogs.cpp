/*
 * Checks the touch dialogs by themselves: the numeric keypad, the list chooser and the delivery
 * chooser. The dialogs are shown without a modal loop, driven through their buttons, keys and
 * methods, and then read for their result fields. The delivery chooser works on database rows
 * inserted once for the whole suite, so a test that changes them has to put them back. Each test
 * gets its own data module, connection and logged-in user.
 */
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/shell/udmMain.h"
#include "pgtest.h"
#include "platform/db/pgquery.h"
#include "receiving/touch/ufrmTouchDialogs.h"
#include "scriptedmessages.h"
#include "testdb.h"
#include "testhelpers.h"
#include "testvalues.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <memory>

namespace {

// Digit keys also carry their text, as a real keyboard would send it: Key_4 lies 4 above Key_0 and
// gives "4". Other keys get an empty text.
void pressKey(QWidget *w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, key >= Qt::Key_0 && key <= Qt::Key_9
                                                                 ? QString(QChar(u'0' + (key - Qt::Key_0)))
                                                                 : QString());
    QApplication::sendEvent(w, &press);
}

// Started deliveries 5801 (client 5801, two intake lines and a journal row) and 5803
// (client 5802, not the user's), a delivery 5802 not started.
class TouchDialogsTest : public ::testing::Test
{
protected:
    // Runs once before the first test. Rows are inserted with the referenced ones first, clients
    // before purchase orders and those before deliveries.
    static void SetUpTestSuite()
    {
        testdb::exec(R"SQL(
INSERT INTO CLIENTS (CLIENTID, CLIENTNO, CLIENTNAME, CLIENTDESC) VALUES (5801, 'TDC1', 'T', 'T'), (5802, 'TDC2', 'U', 'U');
INSERT INTO SYSUSERS (UID, USERNO, USERNAME, USERSURNAME) VALUES (5801, 'TDU', 'Touch', 'Tester');
INSERT INTO SYSUSERS_CLIENTS (UID, CLIENTID) VALUES (5801, 5801);
INSERT INTO LOCATIONS (LOCATIONID, LOCATIONNO, LOCATIONNAME1) VALUES (5801, 'TDSUP', 'Touch Supplier');
INSERT INTO POHEADER (POID, PONO, CLIENTID, LOCATIONID) VALUES (5801, 'TDPO1', 5801, 5801), (5802, 'TDPO2', 5801, 5801), (5803, 'TDPO3', 5802, 5801);
INSERT INTO DELIVERYHEADER (DELIVERYID, POID, REF1, STATUSID) VALUES
  (5801, 5801, 'TDREF1', 1041), (5802, 5802, 'TDREF2', 1040), (5803, 5803, 'TDREF3', 1041);
INSERT INTO INTAKELINE (INTAKELINEID, POID, DELIVERYID, ITEMID, INTAKELINENO, ORDEREDQTY, STAGEDQTY) VALUES
  (5801, 5801, 5801, 1, '1', 10, 4), (5802, 5801, 5801, 2, '2', 5, 1);
INSERT INTO DELIVERYLINE (DELIVERYID, RECEIVEDQTY, STACKEDQTY, STAGEDQTY) VALUES (5801, 5, 5, 5);
)SQL");
    }
    // Deletes in the opposite direction, so that lines go before their headers and headers before
    // the clients.
    static void TearDownTestSuite()
    {
        testdb::exec(R"SQL(
DELETE FROM DELIVERYLINE WHERE DELIVERYID BETWEEN 5801 AND 5803;
DELETE FROM INTAKELINE WHERE POID BETWEEN 5801 AND 5803;
DELETE FROM DELIVERYHEADER WHERE POID BETWEEN 5801 AND 5803;
DELETE FROM POHEADER WHERE POID BETWEEN 5801 AND 5803;
DELETE FROM LOCATIONS WHERE LOCATIONID = 5801;
DELETE FROM SYSUSERS_CLIENTS WHERE UID = 5801;
DELETE FROM SYSUSERS WHERE UID = 5801;
DELETE FROM CLIENTS WHERE CLIENTID IN (5801, 5802);
)SQL");
    }

    void SetUp() override
    {
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        // The connection must be open and the user id set before LoadUserClients, which loads the
        // clients for that user; the delivery chooser's filter depends on them.
        dm->dbMain().Open();
        gCore->User().FUID = 5801;
        gCore->LoadUserClients();
    }
    void TearDown() override { dm.reset(); }

    ScopedScriptedMessages messages;
    std::unique_ptr<TdmMain> dm;
};

} // namespace

TEST_F(TouchDialogsTest, TheKeypadBuildsANumberUpToItsMaximum)
{
    TfrmNumericKeypad pad;
    pad.MaxValue = 1000;
    pad.Message = QStringLiteral("How many labels?");
    pad.show();
    EXPECT_TRUE(child<QLabel>(&pad, "pnlMessage")->isVisible());
    EXPECT_EQ(pad.edtValue()->text(), "0");
    child<QPushButton>(&pad, "btn0")->click();
    EXPECT_EQ(pad.edtValue()->text(), "0"); // "0" on "0" stays "0"
    const QStringList shown = [&] {
        QStringList s;
        for (int i = 0; i < 4; ++i) {
            // The fourth 9 would make 9999, above the maximum of 1000, so the value is set to 1000
            // instead of the key being ignored.
            child<QPushButton>(&pad, "btn9")->click();
            s << pad.edtValue()->text();
        }
        return s;
    }();
    EXPECT_EQ(shown, (QStringList{"9", "99", "999", "1000"}));

    // Keys reach the dialog before its controls; Esc clears and keeps it open.
    pressKey(pad.edtValue(), Qt::Key_Escape);
    EXPECT_EQ(pad.edtValue()->text(), "0");
    EXPECT_TRUE(pad.isVisible());
    // After Esc the value is 0 again, so 4 replaces it and 2 is appended, giving 42; the letter is
    // ignored. The first key goes to the edit field and the others to the dialog, and both routes
    // count.
    pressKey(pad.edtValue(), Qt::Key_4);
    pressKey(&pad, Qt::Key_2);
    pressKey(&pad, Qt::Key_A);
    EXPECT_EQ(pad.edtValue()->text(), "42");
    child<QPushButton>(&pad, "btnDone")->click();
    EXPECT_EQ(pad.result(), QDialog::Accepted);
    EXPECT_EQ(pad.Value, 42);
}

TEST_F(TouchDialogsTest, TheKeypadWithoutALimitRefusesANumberBeyondTheIntegerRange)
{
    TfrmNumericKeypad pad;
    pad.show();
    EXPECT_FALSE(child<QLabel>(&pad, "pnlMessage")->isVisible());
    // Nine nines still fit a 32-bit integer, whose largest value is 2147483647. The tenth would
    // make 9999999999, so it is refused with a message and the previous value stays.
    for (int i = 0; i < 10; ++i)
        pad.PressDigit(9);
    EXPECT_EQ(pad.edtValue()->text(), "999999999");
    EXPECT_EQ(messages->last(), "'9999999999' is not a valid integer value");
    child<QPushButton>(&pad, "btnClear")->click();
    EXPECT_EQ(pad.edtValue()->text(), "0");
}

TEST_F(TouchDialogsTest, TheListChooserShowsEveryColumnAndReturnsTheChosenOne)
{
    TfrmTouchSelection chooser;
    chooser.Columns = QStringList{"HU", "SKU", "Qty"};
    // Each row is one comma-separated text. The second has quotes around a value and one value
    // fewer than there are columns.
    chooser.Rows = QStringList{"H1,SKU1,4", "H2,\"SKU2\"", "H3,SKU3,7"};
    chooser.ResultColumn = 0;
    chooser.Message = QStringLiteral("Choose the source HU");
    chooser.show();
    EXPECT_EQ(chooser.lblSelectMessage()->text(), "Choose the source HU");
    QTreeWidget *list = chooser.lstItems();
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(list->topLevelItem(1)->text(1), "SKU2"); // quotes dropped
    EXPECT_EQ(list->topLevelItem(1)->text(2), "");     // a missing value is an empty cell
    EXPECT_FALSE(chooser.btnOK()->isEnabled());
    list->setCurrentItem(list->topLevelItem(2));
    // Fatal when still disabled, because clicking a disabled button does nothing and the result
    // checks would mean little.
    ASSERT_TRUE(chooser.btnOK()->isEnabled());
    chooser.btnOK()->click();
    EXPECT_EQ(chooser.Result, "H3");
    EXPECT_EQ(chooser.ModalResult(), mrOk);

    TfrmTouchSelection second;
    second.Columns = QStringList{"HU", "SKU"};
    second.Rows = QStringList{"H1,SKU1"};
    // Column 1 instead of 0, so the result is the SKU and not the HU. With no Message set, the
    // default prompt shows.
    second.ResultColumn = 1;
    second.show();
    EXPECT_EQ(second.lblSelectMessage()->text(), "Please select an item from the list");
    second.lstItems()->setCurrentItem(second.lstItems()->topLevelItem(0));
    second.btnOKClick();
    EXPECT_EQ(second.Result, "SKU1");
}

TEST_F(TouchDialogsTest, TheDeliveryChooserListsTheUsersStartedDeliveriesWithTheirSums)
{
    TfrmSelectDelivery chooser;
    chooser.show();
    TPgQuery *q = chooser.qryDeliveries();
    ASSERT_TRUE(q->Active());
    ASSERT_EQ(q->RecordCount(), 1); // not started and other clients' deliveries are left out
    EXPECT_EQ(q->FieldByName("DELIVERYID").AsInteger(), 5801);
    EXPECT_EQ(q->FieldByName("PONO").AsString(), "TDPO1");
    EXPECT_EQ(q->FieldByName("LOCATIONNAME1").AsString(), "Touch Supplier");
    // The two intake lines add up to 10 + 5 = 15 advised and 4 + 1 = 5 staged.
    EXPECT_EQ(q->FieldByName("TOTADVISED").AsInteger(), 15);
    EXPECT_EQ(q->FieldByName("TOTSTAGED").AsInteger(), 5);
    // The single journal row counts once; joined plainly to the two intake lines it would have
    // come out as 10.
    EXPECT_EQ(q->FieldByName("RECEIVEDQTY").AsInteger(), 5);
    child<QPushButton>(&chooser, "btnSelect")->click();
    EXPECT_EQ(chooser.DeliveryID, 5801);
    EXPECT_EQ(chooser.ModalResult(), mrOk);

    // Moves the only listed delivery out of the started status, leaving the list empty. Selecting
    // then keeps DeliveryID at 0.
    testdb::exec("update deliveryheader set statusid = 1042 where deliveryid = 5801");
    TfrmSelectDelivery empty;
    empty.show();
    EXPECT_EQ(empty.qryDeliveries()->RecordCount(), 0);
    empty.btnSelectClick();
    EXPECT_EQ(empty.DeliveryID, 0);
    // Puts the shared row back for other tests. The checks above are non-fatal, so a failing one
    // does not skip this.
    testdb::exec("update deliveryheader set statusid = 1041 where deliveryid = 5801");
}
