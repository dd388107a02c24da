/*
 * Drives the purchase order and ASN intake screen, and the service class behind it, against a live
 * PostgreSQL test database. The fixture clears old rows, inserts its own, opens the data module's
 * connection and loads the global user, and only then can a test build the screen. Tests set named
 * widgets and call the click handlers directly, while scripted messages stand in for dialogs and a
 * hook stands in for the delivery editor. Results are read from the screen's queries, from the
 * recorded messages and by separate SQL on the tables. The rights and clients in gCore are shared
 * state, so a test that changes them must do so before the action that reads them.
 */
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/business/uSettings.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "pgtest.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"
#include "platform/os/settingsstore.h"
#include "core/shell/uScreenRegistry.h"
#include "receiving/intake/uIntake.h"
#include "receiving/uReceivingRegistration.h"
#include "receiving/deliveries/ufrmDeliveries.h"
#include "receiving/deliveries/ufrmEditDelivery.h"
#include "receiving/intake/ufrmIntake.h"
#include "scriptedmessages.h"
#include "testdb.h"
#include "testhelpers.h"
#include "testvalues.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <string>

namespace {


// Client 5801 of the user with customer 5801; client 5802 is not the user's.
// Products: kit 5801 (3 of 5802 and 2 of 5803 per kit), components 5802 and 5803, plain 5804.
// POs: 958001 open with a line of 10 kits (line "9", one detail row) and a plain line
// "10", auto-allocate on; 958002 closed; 958003 on delivery 958001; 958004 with lines
// on ASN 958001 (closed) and ASN 958002 (open); 958005 of client 5802; 958006 created
// three months ago.
class IntakeTest : public ::testing::Test
{
protected:
    // The SQL texts repeat this id as a plain literal, so changing it here alone would leave the
    // current user without rows. The same number also serves as client, customer, kit product,
    // item and product BOM id.
    static constexpr int kUser = 5801;

    void SetUp() override
    {
        // The ids are fixed, so rows left by a run that stopped early would collide with the
        // inserts below. Clearing first makes the setup repeatable.
        TearDown();
        // Statuses used here: a PO is open at 1020 and closed at 1021, an ASN is open at 1022 and
        // closed at 1023. PO 958003 names delivery 958001 before that delivery is inserted, and
        // the delivery names the PO back. Item 5805 belongs to component product 5802 but has the
        // attribute 'X', which matters when the kit is exploded: it is not the plain item that an
        // explosion looks for.
        testdb::exec(
            "insert into sysusers (uid, userno, username, usersurname) values (5801, 'INT', 'Ina', 'Take');"
            "insert into clients (clientid, clientno, clientname, clientdesc) values "
            "(5801, 'INTC1', 'INT', 'INT Client'), (5802, 'INTC2', 'INT2', 'INT Other');"
            "insert into customers (customerid, clientid, customerno, customerdesc) values "
            "(5801, 5801, 'INTK', 'INT Customer');"
            "insert into sysusers_clients (uid, clientid) values (5801, 5801);"
            "insert into productmaster (productid, styleno, skuno) values (5801, 'INTKIT', 'INTK1'), "
            "(5802, 'INTCMP', 'INTC2'), (5803, 'INTCMP', 'INTC3'), (5804, 'INTPLN', 'INTP4');"
            "insert into productboms (productbomid, parentpid, childpid, unitqty) values (5801, 5801, 5802, 3), "
            "(5802, 5801, 5803, 2);"
            "insert into items (itemid, productid, customerid, itematt2) values (5801, 5801, 5801, null), "
            "(5804, 5804, 5801, 'BLUE'), (5805, 5802, 5801, 'X');"
            "insert into poheader (poid, clientid, pono, posource, statusid, deliveryid, autoallocate, blanketpo, "
            "blindreceive, allowmixeditempallet, allowoverreceive, combinepallet, expirydate) values "
            "(958001, 5801, 'INTPO1', 'Internal', 1020, null, 1, 0, 1, 0, 1, 0, '2027-01-31'), "
            "(958002, 5801, 'INTPO2', 'Olvana', 1021, null, 0, 0, 0, 1, 1, 1, null), "
            "(958003, 5801, 'INTPO3', 'Internal', 1020, 958001, 0, 0, 0, 1, 1, 1, null), "
            "(958004, 5801, 'INTPO4', 'Internal', 1020, null, 0, 0, 0, 1, 1, 1, null), "
            "(958005, 5802, 'INTPO5', 'Internal', 1020, null, 0, 0, 0, 1, 1, 1, null);"
            "insert into poheader (poid, clientid, pono, statusid, createdate) values "
            "(958006, 5801, 'INTPO6', 1020, now() - interval '3 months');"
            "insert into deliveryheader (deliveryid, poid, statusid) values (958001, 958003, 1040);"
            "insert into asnheader (asnid, asnno, clientid, asnsource, statusid) values "
            "(958001, 'INTASN1', 5801, 'Internal', 1023), (958002, 'INTASN2', 5801, 'Internal', 1022);"
            "insert into asnhuheader (asnhuid, asnhuno, asnid) values (958001, 'INTHU1', 958002), "
            "(958002, 'INTHU2', 958002);"
            "insert into intakeline (intakelineid, poid, asnid, asnhuid, itemid, intakelineno, orderedqty, "
            "receivedqty, stackedqty, stagedqty, statusid, inputline) values "
            "(958001, 958001, null, null, 5801, '9', 10, 0, 0, 0, 1030, 'KITLINE'), "
            "(958002, 958001, null, null, 5804, '10', 5, 0, 0, 2, 1030, null), "
            "(958003, 958004, 958001, null, 5804, '1', 4, 0, 0, 0, 1030, null), "
            "(958004, 958004, 958002, 958001, 5804, '2', 6, 0, 0, 0, 1030, null), "
            "(958005, 958004, 958002, 958002, 5804, '3', 1, 0, 0, 0, 1030, null);"
            "insert into intakelinedetail (intakelineid, qtyordered, lineno, createuid) values (958001, 10, '9', 0)");
        // The connection is pointed at the test database before it is opened. The user id must be
        // set before LoadUserClients, which loads the clients of that user, and the
        // sysusers_clients row must already be there.
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        gCore->User().FUID = kUser;
        gCore->LoadUserClients();
        // Rights are held in upper case here, although the actions table spells them "Re-openPO"
        // and "Re-openASN".
        gCore->User().FActions = QStringList{"EXPLODEBOMPO", "RE-OPENPO", "RE-OPENASN"};
    }

    void TearDown() override
    {
        // The screen goes before the data module, since its queries work on that module's
        // connection. On the call from SetUp both pointers are still empty and the resets do
        // nothing.
        screen.reset();
        dm.reset();
        // A test may have installed its own settings store; the null takes it out so that the next
        // test does not inherit it.
        platform::setCurrentUserStore(nullptr);
        // Children are deleted before the rows they refer to. Lines are found by PO and items by
        // product, not by their own ids, because an explosion creates lines and items whose ids
        // the fixture does not know. The systemkeys row is set by one test only, but it would
        // change how explosions behave in the others if it stayed.
        testdb::exec(
            "delete from intakelinedetail where intakelineid in (select intakelineid from intakeline "
            "where poid between 958001 and 958009);"
            "delete from intakeline where poid between 958001 and 958009;"
            "delete from deliveryheader where poid between 958001 and 958009;"
            "delete from asnhuheader where asnid between 958001 and 958009;"
            "delete from asnheader where asnid between 958001 and 958009;"
            "delete from poheader where poid between 958001 and 958009;"
            "delete from items where productid between 5801 and 5804;"
            "delete from productboms where parentpid = 5801;"
            "delete from productmaster where productid between 5801 and 5804;"
            "delete from sysusers_clients where uid = 5801;"
            "delete from customers where customerid = 5801;"
            "delete from clients where clientid in (5801, 5802);"
            "delete from sysusers where uid = 5801;"
            "delete from systemkeys where key_name = 'ALLOWMULTI_ITEMS_PER_SKU'");
    }

    // The fixture keeps ownership of the screen; the returned pointer is valid until TearDown or
    // the next call. SetUp must have run, as the screen needs the open connection and the loaded
    // user.
    TfrmIntake *open()
    {
        screen = std::make_unique<TfrmIntake>();
        // Runs in place of the modal editor, so no test waits for input. It copies what the screen
        // handed over, because the dialog may be gone once the click returns, and answers cancel
        // so that the caller treats the delivery as not saved. An empty POList gives a default
        // PODetails rather than a crash.
        screen->OnShowEditDelivery = [this](TfrmEditDelivery &dialog) {
            ++editorShown;
            editorPO = dialog.POList.value(0);
            editorCustomer = dialog.CustomerID;
            // Joins the five flags into one string in a fixed order, so that a single comparison
            // shows which one is off.
            editorFlags = QString::number(dialog.BlanketPO) + QString::number(dialog.BlindReceive)
                          + QString::number(dialog.DefaultMixedItemPallet) + QString::number(dialog.DefaultOverReceive)
                          + QString::number(dialog.DefaultCombinePallet);
            editorMode = dialog.Mode;
            return mrCancel;
        };
        screen->show();
        return screen.get();
    }

    // Lists the POs of every status and date.
    void listAll()
    {
        // Index 0 switches off the filter of its box. The user's clients and the text fields still
        // apply, so PO 958005 of the other client stays out, and a test can narrow the list by
        // filling a field first.
        child<TJHComboBox>(screen.get(), QStringLiteral("cmbPOStatus"))->setCurrentIndex(0);
        child<TJHComboBox>(screen.get(), QStringLiteral("cmbPOCreated"))->setCurrentIndex(0);
        screen->ShowPOHeaders();
    }

    // Sorting makes the comparison independent of the query's own order. The walk moves the cursor
    // and leaves it at the end, so a test that needs a certain current row has to locate it again
    // afterwards.
    QList<int> listed(TPgQuery *q, const char *field) const
    {
        QList<int> ids;
        for (q->First(); !q->Eof(); q->Next())
            ids << q->FieldByName(field).AsInteger();
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // Makes the PO the current row, which the click handlers and the line query follow. A failed
    // ASSERT leaves only this helper, not the calling test, which is marked as failed but runs on.
    void pick(int poID)
    {
        ASSERT_TRUE(screen->qryPOHeaders()->Locate(QStringLiteral("POID"), poID));
    }

    // Declared before the screen so that it is destroyed after it, even without the explicit
    // resets in TearDown.
    std::unique_ptr<TdmMain> dm;
    std::unique_ptr<TfrmIntake> screen;
    ScopedScriptedMessages messages;
    // Filled by the hook set in open(); the values keep their defaults until an editor would have
    // been shown.
    int editorShown = 0;
    PODetails editorPO;
    int editorCustomer = 0;
    QString editorFlags, editorMode;
};

// Status index 1 lists open POs and 2 closed ones; created index 1 leaves out 958006, which is
// three months old. So {1, 1} gives 958001, 958003 and 958004. The text " INTPO2 " must match
// after trimming, and the quote in "INT'PO" must be taken as plain text and find nothing instead
// of breaking the SQL. With active deliveries only, just 958003 is left.
TEST_F(IntakeTest, POFiltersKeepToTheUsersClients)
{
    open();
    struct Case {
        int status, created;
        const char *box;
        QString text;
        bool activeOnly;
        QList<int> ids;
    };
    const Case cases[] = {
        {1, 1, nullptr, {}, false, {958001, 958003, 958004}},
        {0, 0, nullptr, {}, false, {958001, 958002, 958003, 958004, 958006}},
        {2, 0, nullptr, {}, false, {958002}},
        {0, 0, "edtPOASN", QStringLiteral("INTASN2"), false, {958004}},
        {0, 0, "edtPOASN", QStringLiteral("NOSUCHASN"), false, {}},
        {0, 0, "edtPONo", QStringLiteral(" INTPO2 "), false, {958002}},
        {0, 0, "edtPONo", QStringLiteral("INT'PO"), false, {}},
        {0, 0, nullptr, {}, true, {958003}},
    };
    for (const Case &c : cases) {
        // One screen serves all the cases, so a text from the case before would otherwise keep
        // narrowing the list.
        for (const char *name : {"edtPOASN", "edtPONo"})
            child<QLineEdit>(screen.get(), QLatin1String(name))->clear();
        child<TJHComboBox>(screen.get(), QStringLiteral("cmbPOStatus"))->setCurrentIndex(c.status);
        child<TJHComboBox>(screen.get(), QStringLiteral("cmbPOCreated"))->setCurrentIndex(c.created);
        child<QCheckBox>(screen.get(), QStringLiteral("chkActiveDeliveries"))->setChecked(c.activeOnly);
        if (c.box)
            child<QLineEdit>(screen.get(), QLatin1String(c.box))->setText(c.text);
        screen->ShowPOHeaders();
        EXPECT_EQ(listed(screen->qryPOHeaders(), "POID"), c.ids) << c.status << " " << c.text.toStdString();
    }
    // The totals of a PO and its lines: Remain is staged minus ordered.
    child<QCheckBox>(screen.get(), QStringLiteral("chkActiveDeliveries"))->setChecked(false);
    screen->ShowPOHeaders();
    pick(958001);
    // The two lines order 10 + 5 = 15 and have 0 + 2 = 2 staged, so REMAIN is 2 - 15 = -13. It is
    // negative while units are still to come.
    EXPECT_EQ(screen->qryPOHeaders()->FieldByName("ORDERED").AsInteger(), 15);
    EXPECT_EQ(screen->qryPOHeaders()->FieldByName("REMAIN").AsInteger(), -13);
    EXPECT_EQ(listed(screen->qryPOLines(), "INTAKELINEID"), (QList<int>{958001, 958002}));
}

TEST_F(IntakeTest, ShowWithoutClientsFails)
{
    testdb::exec("delete from sysusers_clients where uid = 5801");
    // gCore still holds the clients loaded in SetUp, so deleting the row has no effect until they
    // are loaded again.
    gCore->LoadUserClients();
    open();
    // Drops whatever was shown while the screen opened, so that last() can only be the message of
    // the click.
    messages->clear();
    child<QPushButton>(screen.get(), QStringLiteral("btnShowPO"))->click();
    EXPECT_EQ(messages->last(), QStringLiteral("Could not find any clients"));
}

TEST_F(IntakeTest, EnterInAFilterFieldRunsShow)
{
    open();
    child<TJHComboBox>(screen.get(), QStringLiteral("cmbPOStatus"))->setCurrentIndex(0);
    child<TJHComboBox>(screen.get(), QStringLiteral("cmbPOCreated"))->setCurrentIndex(0);
    for (const char *name : {"edtPONo", "edtPORef1", "edtPOASN"}) {
        SCOPED_TRACE(name);
        // Closing the query first is what gives the check its meaning: it can be active again only
        // if the key press ran the search.
        screen->qryPOHeaders()->Close();
        auto *field = child<QLineEdit>(screen.get(), QLatin1String(name));
        PressKey(field, Qt::Key_Return);
        EXPECT_TRUE(screen->qryPOHeaders()->Active());
    }
    child<QLineEdit>(screen.get(), QStringLiteral("edtPONo"))->setText(QStringLiteral("INTPO2"));
    // The key is pressed in a different field from the one that was filled, which shows that a
    // search uses all the fields and not just the one with the focus. Key_Enter is the keypad key,
    // Key_Return the main one.
    PressKey(child<QLineEdit>(screen.get(), QStringLiteral("edtPORef2")), Qt::Key_Enter);
    EXPECT_EQ(listed(screen->qryPOHeaders(), "POID"), (QList<int>{958002}));
}

TEST_F(IntakeTest, SourcesRefillTrimmedAndSorted)
{
    open();
    // The stored name has blanks around it, yet trimming folds it into the "Olvana" of PO 958002,
    // so the box lists that source once.
    testdb::exec("update poheader set posource = '  Olvana ' where poid = 958006");
    screen->RefillPOSources();
    TJHComboBox *source = child<TJHComboBox>(screen.get(), QStringLiteral("cmbPOSource"));
    QStringList items;
    for (int i = 0; i < source->count(); ++i)
        items << source->itemText(i);
    EXPECT_EQ(items, (QStringList{"[all]", "Internal", "Olvana"}));
    source->setCurrentIndex(2);
    listAll();
    // The chosen entry finds 958002 only; 958006, whose stored source still has its blanks, is not
    // listed.
    EXPECT_EQ(listed(screen->qryPOHeaders(), "POID"), (QList<int>{958002}));
}

// PO 958003 is open but already on a delivery, and 958002 is closed, so each meets a different
// refusal. The editor count must still be 0 after both, which proves that the check runs before
// the dialog is built up to its hook.
TEST_F(IntakeTest, SchedulingRefusesBeforeOpeningTheEditor)
{
    open();
    listAll();
    struct Case {
        int poID;
        QString message;
    };
    const Case cases[] = {
        {958003, QStringLiteral("PO already has an active delivery scheduled. Multiple active deliveries for a single "
                                "PO is not possible.")},
        {958002, QStringLiteral("PO is not in an OPEN status.")},
    };
    for (const Case &c : cases) {
        pick(c.poID);
        screen->mnuScheduleDeliveryPOClick();
        EXPECT_EQ(messages->last(), c.message);
    }
    EXPECT_EQ(editorShown, 0);
    // No row has this id, so it cannot be picked on the screen and the service is asked directly.
    EXPECT_EQ(TCIntake(*gCore, gCore->Query()).ScheduleRefusal(958999), QStringLiteral("PO not found"));

    pick(958001);
    screen->mnuScheduleDeliveryPOClick();
    EXPECT_EQ(editorShown, 1);
    EXPECT_EQ(editorMode, QStringLiteral("CREATE"));
    EXPECT_EQ(editorPO.POID, 958001);
    EXPECT_EQ(editorPO.PONo, QStringLiteral("INTPO1"));
    EXPECT_EQ(editorPO.ExpiryDate.date(), QDate(2027, 1, 31));
    EXPECT_EQ(editorCustomer, 5801);
    // The digits come from the insert of INTPO1: not blanket, blind receiving on, mixed pallets
    // off, over-receiving on, combined pallets off.
    EXPECT_EQ(editorFlags, QStringLiteral("01010")); // blanket, blind, mixed, over, combine
}

TEST_F(IntakeTest, ClosingAndReopeningAPO)
{
    open();
    listAll();
    messages->setStrict(true);
    pick(958004);
    // The answer has to be queued before the click, because the handler asks its question inside
    // the call. The question comes first and the check after it: shown()[0] is the question and
    // last() the refusal.
    messages->answer(mrYes);
    screen->mnuClosePOClick();
    EXPECT_EQ(messages->shown()[0].text, QStringLiteral("Are you sure you want to close PO \"INTPO4\"?"));
    EXPECT_EQ(messages->last(), QStringLiteral("This PO contains ASN(s) that are still in OPEN status.  Please close "
                                               "the ASN(s) before you close the PO."));
    EXPECT_EQ(Int("select statusid from poheader where poid = 958004"), 1020);

    messages->answer(mrYes);
    pick(958003);
    screen->mnuClosePOClick();
    EXPECT_EQ(messages->last(), QStringLiteral("This PO is linked to a delivery - you can not close this PO until "
                                               "the delivery has been completed or cancelled."));

    // ASN 958002 was the one still open on PO 958004. Closing it straight in the table removes the
    // reason for the refusal, so the same click now goes through.
    testdb::exec("update asnheader set statusid = 1023 where asnid = 958002");
    messages->answer(mrYes);
    pick(958004);
    screen->mnuClosePOClick();
    EXPECT_EQ(testdb::scalar("select statusid || '/' || (closedate is not null) || '/' || closeuid || '/' || "
                             "exportid_manualclose from poheader where poid = 958004"),
              "1021/true/5801/-1");
    EXPECT_EQ(screen->qryPOHeaders()->FieldByName("POID").AsInteger(), 958004); // the row stays current

    messages->answer(mrYes);
    screen->mnuReOpenPOClick();
    // The question itself is the last message, so a successful re-opening shows nothing after it.
    EXPECT_EQ(messages->last(), QStringLiteral("Are you sure you want to re-open PO \"INTPO4\"?"));
    // Re-opening clears the close date and user but leaves exportid_manualclose at -1. The
    // coalesce calls are needed because one null operand would turn the whole joined string into
    // null.
    EXPECT_EQ(testdb::scalar("select statusid || '/' || coalesce(closedate::text, 'null') || '/' || "
                             "coalesce(closeuid::text, 'null') || '/' || exportid_manualclose from poheader "
                             "where poid = 958004"),
              "1020/null/null/-1");

    // Re-opening an open PO is refused inside the transaction.
    EXPECT_THROW(TCIntake(*gCore, gCore->Query()).ReOpenPO(958004), std::exception);
}

// Works on the service without a screen; a refusal arrives as an exception whose text is the
// message. The refused calls must leave the data alone, since later cases rely on 958002 still
// being open and 958001 still being closed.
TEST_F(IntakeTest, ClosingAndReopeningAnASN)
{
    TCIntake service(*gCore, gCore->Query());
    // Links the open ASN to a delivery, so that its status allows closing and only the link can
    // cause the refusal.
    testdb::exec("update asnheader set deliveryid = 958001 where asnid = 958002");
    struct Case {
        void (TCIntake::*action)(int);
        int asnID;
        QString refusal;
    };
    const Case cases[] = {
        {&TCIntake::CloseASN, 958002, QStringLiteral("This ASN is linked to a delivery - you can not close this ASN "
                                                     "until the delivery has been completed or cancelled")},
        {&TCIntake::CloseASN, 958001, QStringLiteral("This ASN is not in OPEN status anymore")},
        {&TCIntake::ReOpenASN, 958999, QStringLiteral("ASN does not exist?")},
        {&TCIntake::ReOpenASN, 958002, QStringLiteral("This ASN is not in CLOSED status")},
    };
    for (const Case &c : cases) {
        try {
            (service.*c.action)(c.asnID);
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "no refusal for " << c.asnID;
        } catch (const std::exception &e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), c.refusal);
        }
    }
    service.ReOpenASN(958001);
    EXPECT_EQ(testdb::scalar("select statusid || '/' || (closedate is null) from asnheader where asnid = 958001"),
              "1022/true");
    service.CloseASN(958001);
    EXPECT_EQ(testdb::scalar("select statusid || '/' || (closedate is not null) || '/' || closeuid from asnheader "
                             "where asnid = 958001"),
              "1023/true/5801");
}

// Three levels hang together: the units follow the current ASN and the lines follow the current
// unit. ASN 958002 has two units with 6 and 1 ordered, so HUCOUNT is 2 and ADVISED is 7.
TEST_F(IntakeTest, TheASNViewListsNoticesUnitsAndLines)
{
    open();
    child<TJHComboBox>(screen.get(), QStringLiteral("cmbASNStatus"))->setCurrentIndex(0);
    screen->ShowASNHeaders();
    EXPECT_EQ(listed(screen->qryASNHeaders(), "ASNID"), (QList<int>{958001, 958002}));
    ASSERT_TRUE(screen->qryASNHeaders()->Locate(QStringLiteral("ASNID"), 958002));
    EXPECT_EQ(screen->qryASNHeaders()->FieldByName("HUCOUNT").AsInteger(), 2);
    EXPECT_EQ(screen->qryASNHeaders()->FieldByName("ADVISED").AsInteger(), 7);
    EXPECT_EQ(listed(screen->qryASNLines(), "INTAKELINEID"), (QList<int>{958004})); // of the first unit
    EXPECT_EQ(listed(screen->qryASNHUHeaders(), "ASNHUID"), (QList<int>{958001, 958002}));
    // Moving to the second unit must change the lines from 958004 to 958005.
    screen->qryASNHUHeaders()->Last();
    EXPECT_EQ(listed(screen->qryASNLines(), "INTAKELINEID"), (QList<int>{958005}));

    child<QLineEdit>(screen.get(), QStringLiteral("edtASNNo"))->setText(QStringLiteral("NOSUCH"));
    screen->ShowASNHeaders();
    EXPECT_TRUE(screen->qryASNHeaders()->IsEmpty());
    // Without a current ASN the two dependent queries must be closed, or the grids would go on
    // showing units and lines of the previous search.
    EXPECT_FALSE(screen->qryASNHUHeaders()->Active());
    EXPECT_FALSE(screen->qryASNLines()->Active());

    // "This month" goes back to the first of the month, while "Last 2 months" keeps the day: from
    // 17 December it starts on 17 October.
    EXPECT_EQ(TCIntake::ASNChoiceStart(QStringLiteral("This month"), QDate(2026, 12, 17)), QDate(2026, 12, 1));
    EXPECT_EQ(TCIntake::ASNChoiceStart(QStringLiteral("Last 2 months"), QDate(2026, 12, 17)), QDate(2026, 10, 17));
}

// The kit line of 10 becomes 10 * 3 = 30 of product 5802 and 10 * 2 = 20 of 5803. Both new lines
// take the status and the inputline of the kit line, which is deleted together with its detail
// row.
TEST_F(IntakeTest, AKitLineBecomesItsComponents)
{
    open();
    listAll();
    pick(958001);
    screen->mnuExplodeBOMsClick();
    EXPECT_EQ(messages->last(), QStringLiteral("1 PO BOM items successfully exploded."));
    EXPECT_EQ(Int("select count(*) from intakeline where intakelineid = 958001"), 0);
    EXPECT_EQ(Int("select count(*) from intakelinedetail where intakelineid = 958001"), 0);
    // Line numbers go on from "10" compared as a number.
    EXPECT_EQ(testdb::scalar("select string_agg(i.productid || ':' || il.orderedqty || ':' || il.intakelineno || ':' "
                             "|| il.statusid || ':' || il.inputline, ',' order by i.productid) from intakeline il "
                             "join items i on i.itemid = il.itemid where il.poid = 958001 and i.productid in (5802, "
                             "5803)"),
              "5802:30:11:1030:KITLINE,5803:20:12:1030:KITLINE");
    // Item 5805 of product 5802 is not counted because of its attribute 'X'. The explosion
    // therefore had to add an item without attributes for each component.
    EXPECT_EQ(Int("select count(*) from items where productid in (5802, 5803) and customerid = 5801 and "
                  "itematt1 is null and itematt2 is null"),
              2);
    // The plain line plus the two components; the screen's own query has to be refreshed to show
    // them.
    EXPECT_EQ(listed(screen->qryPOLines(), "INTAKELINEID").size(), 3);
}

// A refused explosion must leave lines and detail rows as they were. The first case has a unit
// staged on the kit line; the second puts item 5805 on the PO, which shares product 5802 with a
// component but is a different item.
TEST_F(IntakeTest, AFailedExplosionLeavesThePOUnchanged)
{
    open();
    listAll();
    struct Case {
        std::string setup;
        QString message;
    };
    const Case cases[] = {
        {"update intakeline set stagedqty = 1 where intakelineid = 958001",
         QStringLiteral("Cannot explode - there are already units received against an unexploded item.")},
        // Another item of a component's product is already on the PO.
        {"insert into intakeline (intakelineid, poid, itemid, orderedqty, statusid) values (958009, 958001, 5805, 1, "
         "1030)",
         QStringLiteral("Cannot explode - multiple items with the same SKU number not allowed on a single PO.")},
    };
    for (const Case &c : cases) {
        testdb::exec(c.setup);
        // Taken after the case's setup, so it includes what the setup added. In the first case it
        // reads "958001:10,958002:5", and in the second ",958009:1" follows.
        const std::string before = testdb::scalar(
            "select string_agg(intakelineid || ':' || orderedqty, ',' order by intakelineid) from intakeline "
            "where poid = 958001");
        pick(958001);
        screen->mnuExplodeBOMsClick();
        EXPECT_EQ(messages->last(), c.message);
        EXPECT_EQ(messages->shown().back().type, TMsgDlgType::mtError);
        EXPECT_EQ(testdb::scalar("select string_agg(intakelineid || ':' || orderedqty, ',' order by intakelineid) "
                                 "from intakeline where poid = 958001"),
                  before);
        EXPECT_EQ(Int("select count(*) from intakelinedetail where intakelineid = 958001"), 1);
        testdb::exec("update intakeline set stagedqty = 0 where intakelineid = 958001");
    }
    // With several items of one SKU allowed, the component line of the other item takes the quantity.
    testdb::exec("insert into systemkeys (key_name, key_type, key_value) values ('ALLOWMULTI_ITEMS_PER_SKU', "
                 "'General', 'True')");
    pick(958001);
    screen->mnuExplodeBOMsClick();
    EXPECT_EQ(messages->last(), QStringLiteral("1 PO BOM items successfully exploded."));
    EXPECT_EQ(Int("select orderedqty from intakeline where intakelineid = 958009"), 1);
}

// The first selected PO decides and the others take its new value instead of each flipping its
// own. At first 958001 is on, so all three go to 0. Later 958004 is off and 958002 on, and both
// end at 1; had 958002 decided, both would be 0.
TEST_F(IntakeTest, ToggleFollowsTheFirstSelectedPO)
{
    open();
    listAll();
    TDBGrid *grid = screen->grdPOHeaders();
    TPgQuery *q = screen->qryPOHeaders();
    // SelectRecord takes a record number, so each PO has to be made current first to read its
    // RecNo. The old selection is cleared, or POs of the previous step would be toggled too.
    auto select = [&](QList<int> ids) {
        grid->clearSelection();
        for (int id : ids) {
            ASSERT_TRUE(q->Locate(QStringLiteral("POID"), id));
            grid->SelectRecord(q->RecNo());
        }
    };
    select({958001, 958004, 958002});
    screen->mnuToggleAutoAllocateClick();
    EXPECT_EQ(testdb::scalar("select string_agg(poid || ':' || autoallocate, ',' order by poid) from poheader "
                             "where poid in (958001, 958002, 958004)"),
              "958001:0,958002:0,958004:0");
    testdb::exec("update poheader set autoallocate = 1 where poid = 958002");
    select({958004, 958002});
    screen->mnuToggleAutoAllocateClick();
    EXPECT_EQ(testdb::scalar("select string_agg(poid || ':' || autoallocate, ',' order by poid) from poheader "
                             "where poid in (958001, 958002, 958004)"),
              "958001:0,958002:1,958004:1");
}

// Exploding needs an open PO and its right, and a delivery does not prevent it. Closing needs an
// open PO without an active delivery but no right. Re-opening needs a closed PO and its right.
// Scheduling stays enabled even for 958002 and 958003, because the refusal is given on the click.
TEST_F(IntakeTest, ThePopUpFollowsTheCurrentPOAndTheRights)
{
    open();
    listAll();
    struct Case {
        int poID;
        QStringList rights;
        bool explode, close, reopen;
    };
    const Case cases[] = {
        {958001, {"EXPLODEBOMPO", "RE-OPENPO"}, true, true, false},
        {958001, {}, false, true, false},
        {958003, {"EXPLODEBOMPO"}, true, false, false},
        {958002, {"EXPLODEBOMPO", "RE-OPENPO"}, false, false, true},
        {958002, {}, false, false, false},
    };
    for (const Case &c : cases) {
        // Rights and current row are both set before the pop-up handler runs, since the handler
        // works out the state of the menu items from them.
        gCore->User().FActions = c.rights;
        pick(c.poID);
        screen->ppPOHeadersPopup();
        EXPECT_EQ(screen->MenuItem("mnuExplodeBOMs")->isEnabled(), c.explode) << c.poID;
        EXPECT_EQ(screen->MenuItem("mnuClosePO")->isEnabled(), c.close) << c.poID;
        EXPECT_EQ(screen->MenuItem("mnuReOpenPO")->isEnabled(), c.reopen) << c.poID;
        EXPECT_TRUE(screen->MenuItem("mnuScheduleDeliveryPO")->isEnabled());
        EXPECT_FALSE(screen->MenuItem("mnuCreateASN")->isEnabled()); // more than one PO listed
        EXPECT_TRUE(screen->MenuItem("mnuDebug")->isVisible());
    }
}

TEST_F(IntakeTest, CellsShowDeliveriesAndUnitsToCome)
{
    open();
    listAll();
    TDBGrid *grid = screen->grdPOHeaders();
    // Calls the grid's draw handler directly with a cell that names only the column, so the colour
    // can be read without painting. EXPECT is used because an ASSERT cannot return from a lambda
    // that yields a value.
    auto background = [&](int poID, const char *field) {
        EXPECT_TRUE(screen->qryPOHeaders()->Locate(QStringLiteral("POID"), poID));
        TGridDrawCell cell;
        cell.Column = grid->FindColumn(QLatin1String(field));
        grid->OnDrawColumnCell(*grid, *screen->qryPOHeaders(), cell);
        return cell.Background.color();
    };
    EXPECT_EQ(background(958003, "DELIVERYID"), QColor(192, 220, 192));
    EXPECT_NE(background(958001, "DELIVERYID"), QColor(192, 220, 192));
    // PO 958001 has 13 units to come and is coloured; 958003 has no lines, so nothing is
    // outstanding.
    EXPECT_EQ(background(958001, "REMAIN"), QColor(255, 221, 204));
    EXPECT_NE(background(958003, "REMAIN"), QColor(255, 221, 204));
}

TEST_F(IntakeTest, TheSampleASNFileGoesIntoTheFolderOfTheSetting)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    platform::MemorySettingsStore store;
    platform::setCurrentUserStore(&store);
    // Neither level of this path exists yet, so writing the file has to create both folders.
    const QString folder = temp.filePath(QStringLiteral("made/here"));
    store.writeString(kZarn5Key, TCIntake::SampleASNFolderSetting, folder);
    open();
    // Narrows the list to one PO, as the menu item is enabled only then; listAll() leaves this
    // field as it is.
    child<QLineEdit>(screen.get(), QStringLiteral("edtPONo"))->setText(QStringLiteral("INTPO1"));
    listAll();
    screen->mnuCreateASNClick();
    QFile file(QDir(folder).filePath(QStringLiteral("SampleASN.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << messages->last().toStdString();
    const QStringList records = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    QStringList shape;
    // Reduces each record to its type and field count. A closing "^" counts as one more, empty
    // field: "ITM^^^INTPLN^12^TQ^CM^BLUE^" has 9.
    for (const QString &r : records)
        shape << r.left(3) + QString::number(r.split(u'^').size());
    EXPECT_EQ(shape, (QStringList{"HDR36", "PPL15", "ITM9", "CON5", "CTN9", "DTL10", "ITM9", "CON5", "CTN9", "DTL10"}));
    EXPECT_EQ(records[1].split(u'^')[1], QStringLiteral("INTPO1"));
    EXPECT_EQ(records[1].split(u'^')[4], QStringLiteral("INTPO1"));
    // The second ITM record belongs to the plain line: BLUE is the attribute of item 5804, and the
    // 5 in the DTL record below is the quantity ordered.
    EXPECT_EQ(records[6], QStringLiteral("ITM^^^INTPLN^12^TQ^CM^BLUE^"));
    EXPECT_EQ(records[9], QStringLiteral("DTL^^34^5^01^34^28^14^E^INTP4"));
    EXPECT_TRUE(records[0].split(u'^')[2].startsWith(QStringLiteral("801")));
    EXPECT_TRUE(screen->qryPOLines()->Eof() || screen->qryPOLines()->RecNo() == 2);

    // A folder that cannot be made is reported with the file's name.
    QFile blocker(temp.filePath(QStringLiteral("blocked")));
    // A plain file takes the name "blocked", so no folder can be created beneath it.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The screen stays open, so the new folder counts only because the setting is read again on
    // the click.
    store.writeString(kZarn5Key, TCIntake::SampleASNFolderSetting, temp.filePath(QStringLiteral("blocked/sub")));
    screen->mnuCreateASNClick();
    EXPECT_TRUE(messages->last().contains(temp.filePath(QStringLiteral("blocked/sub/SampleASN.txt"))))
        << messages->last().toStdString();
    EXPECT_EQ(messages->shown().back().type, TMsgDlgType::mtError);
}

// Styles and attributes are compared after trimming, so "S1 " with "A" continues "S1" with " A "
// and adds only CTN and DTL. "S2" starts a new ITM and CON. That makes 2 + 4 + 2 + 4 = 12 records.
TEST_F(IntakeTest, SampleRecordsStartANewStyleOnlyWhenItChanges)
{
    // The fixed seed makes a failure repeatable. The checks below look only at lengths and fixed
    // prefixes, so they do not depend on the numbers drawn.
    QRandomGenerator random(7);
    const QStringList records = TCIntake::SampleASNRecords(
        QStringLiteral("P1"), {{QStringLiteral("S1"), QStringLiteral(" A "), QStringLiteral("K1"), 2},
                               {QStringLiteral("S1 "), QStringLiteral("A"), QStringLiteral("K2"), 3},
                               {QStringLiteral("S2"), QStringLiteral("B"), QStringLiteral("K3"), 4}},
        random);
    QStringList kinds;
    for (const QString &r : records)
        kinds << r.left(3);
    EXPECT_EQ(kinds, (QStringList{"HDR", "PPL", "ITM", "CON", "CTN", "DTL", "CTN", "DTL", "ITM", "CON", "CTN", "DTL"}));
    EXPECT_EQ(records[2], QStringLiteral("ITM^^^S1^12^TQ^CM^A^"));
    const QString hu = records[4].split(u'^')[2];
    EXPECT_EQ(hu.size(), 20);
    EXPECT_TRUE(hu.startsWith(QStringLiteral("1122334455")));
    EXPECT_EQ(records[0].split(u'^')[1].size(), 9);
    EXPECT_EQ(records[0].split(u'^')[2].size(), 10);
}

// The registry is a local, empty one, so the screen can be found only if the registration call
// added it. The two rights come from the database's own actions rows, which the fixture neither
// inserts nor deletes.
TEST_F(IntakeTest, TheScreenAndItsRightsAreThere)
{
    TScreenRegistry registry;
    RegisterReceivingScreens(registry);
    EXPECT_TRUE(registry.isRegistered(QStringLiteral("TfrmIntake")));
    EXPECT_TRUE(DeliveryActionHooks().value(QStringLiteral("EditDelivery")) != nullptr);
    EXPECT_EQ(testdb::scalar("select string_agg(actname || ':' || actmodule, ',' order by actname) from actions "
                             "where actname in ('Re-openPO', 'Re-openASN')"),
              "Re-openASN:2 Process,Re-openPO:2 Process");
}

} // namespace
