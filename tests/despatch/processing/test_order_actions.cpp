/*
 * Runs the order actions of the process orders screen against the database and checks what they
 * write, ask or show. The fixture signs on a user for one client and replaces static dialog hooks
 * of TfrmOrdersTab, so that no modal window waits for input. A test adds its orders with Order()
 * before it opens Screen(), which loads the list, then picks a row and triggers the action. The
 * hooks are shared by the whole program, so TearDown() puts back what SetUp() saved.
 */
#include <gtest/gtest.h>

#include "answermodal.h"
#include "core/dialogs/ufrmInputForm.h"
#include "despatch/processing/ufrmOrdersTab.h"
#include "despatch/processing/ufrmProcessOrders.h"
#include "despatch/processing/ufrmPTLSequenceLookup.h"
#include "platform/grid/dbgrid.h"
#include "scriptedmessages.h"
#include "stockfixture.h"
#include "testhelpers.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

using namespace stockfixture;

// Open orders of client 97196 listed one row each.
class OrderActions : public StockFixture
{
protected:
    // The hooks are saved before any is replaced. The ShowOrderForm stub counts its calls and
    // answers mrCancel; it captures this, so it must not outlive the fixture object.
    void SetUp() override
    {
        StockFixture::SetUp();
        testdb::exec("insert into clients (clientid, clientno, clientname, clientdesc) values "
                     "(97196, 'OAC1', 'OA', 'OA client') on conflict do nothing;"
                     "insert into sysusers (uid, userno, username, usersurname, statusid) values "
                     "(97196, 'OA01', 'Olga', 'Actions', 1001) on conflict do nothing;"
                     "insert into sysusers_clients (uid, clientid) values (97196, 97196) on conflict do nothing");
        setKey("KEEP_DATA_HISTORY", "1");
        itemID = item();
        session = std::make_unique<TestSession>(
            0, QStringList{"SetVolumeConsolidation", "SetOrderSequenceNo", "RollbackAllocation"}, QStringLiteral("97196"),
            97196);
        savedAsk = TfrmOrdersTab::AskSequenceNo;
        savedForm = TfrmOrdersTab::ShowOrderForm;
        savedDialog = TfrmOrdersTab::ShowOrderDialog;
        TfrmOrdersTab::ShowOrderForm = [this](TModalForm &) {
            ++formsShown;
            return mrCancel;
        };
    }

    // History rows are found by the ids that Order() collected in m_orders. The user's link to the
    // client goes before the user and the client it points to.
    void TearDown() override
    {
        TfrmOrdersTab::AskSequenceNo = savedAsk;
        TfrmOrdersTab::ShowOrderForm = savedForm;
        TfrmOrdersTab::ShowOrderDialog = savedDialog;
        session.reset();
        testdb::exec("delete from datahistory where upper(tablename) = 'ORDERHEADER' and primarykeyvalue in (" + join(m_orders) + ")");
        StockFixture::TearDown();
        testdb::exec("delete from sysusers_clients where uid = 97196; delete from sysusers where uid = 97196;"
                     "delete from clients where clientid = 97196");
    }

    // currval() repeats the number nextval() has just drawn, so id 5012 gets order number
    // 'OA5012', which the rollback test relies on. set is a piece of SQL such as "sequenceno = 1",
    // applied by a second statement; an empty one leaves the order as inserted.
    int Order(const std::string &set)
    {
        const int id = scalarInt("insert into orderheader (orderid, clientid, orderno, statusid, createdate) values "
                                 "(nextval('gen_orderid'), 97196, 'OA' || currval('gen_orderid'), 1400, now()) "
                                 "returning orderid");
        m_orders.push_back(id);
        if (!set.empty())
            testdb::exec("update orderheader set " + set + " where orderid = " + num(id));
        return id;
    }

    // With the drill-down boxes off an order takes one row. chkNew goes off too, because an order
    // without lines would not pass a quantity box.
    std::unique_ptr<TfrmProcessOrders> Screen()
    {
        auto screen = std::make_unique<TfrmProcessOrders>();
        screen->show();
        for (int d = 0; d < odCount; ++d)
            screen->OrdersTab()->DrillBox(TOrderDrill(d))->setChecked(false);
        child<QCheckBox>(screen.get(), QStringLiteral("chkNew"))->setChecked(false);
        screen->OrdersTab()->ShowNewOrders();
        return screen;
    }

    // Leaves the query on the order, as the actions work on the current row. If the order isn't
    // listed, the loop runs to Eof and the assertion ends this helper, but not the calling test.
    static void Current(TfrmProcessOrders &screen, int orderID)
    {
        TPgQuery *q = screen.OrdersTab()->dtAllocate();
        for (q->First(); !q->Eof() && q->FieldByName("orderid").AsInteger() != orderID; q->Next()) {
        }
        ASSERT_FALSE(q->Eof());
    }

    // Refreshes the actions first, because their state depends on the current row and the rights
    // of the moment. item must be the object name of an existing action.
    static bool Enabled(TfrmProcessOrders &screen, const char *item)
    {
        screen.OrdersTab()->UpdateOrderActions();
        return screen.findChild<QAction *>(QLatin1String(item))->isEnabled();
    }

    std::string Of(const std::string &sql) { return testdb::scalar(sql); }

    std::unique_ptr<TestSession> session;
    decltype(TfrmOrdersTab::AskSequenceNo) savedAsk;
    decltype(TfrmOrdersTab::ShowOrderForm) savedForm;
    decltype(TfrmOrdersTab::ShowOrderDialog) savedDialog;
    int itemID = 0, formsShown = 0;
};

TEST_F(OrderActions, VolumeConsolidationSwitchesBetweenOneAndZero)
{
    // Zero and null both count as off and become 1; a nonzero value counts as on, so 2 becomes 0
    // just like 1.
    const std::pair<const char *, const char *> cases[] = {
        {"volumeconsolidation = 0", "1"}, {"volumeconsolidation = null", "1"}, {"volumeconsolidation = 1", "0"},
        {"volumeconsolidation = 2", "0"}};
    ScopedScriptedMessages messages;
    for (const auto &[set, expected] : cases) {
        const int o = Order(set);
        auto screen = Screen();
        Current(*screen, o);
        EXPECT_TRUE(Enabled(*screen, "mnuVolumeConsolidation"));
        screen->OrdersTab()->mnuVolumeConsolidationClick();
        EXPECT_EQ(Of("select volumeconsolidation from orderheader where orderid = " + num(o)), expected) << set;
    }
    EXPECT_EQ(messages->count(), 0);
}

TEST_F(OrderActions, TheSequenceNumberGoesToEverySelectedOrderWithItsHistory)
{
    const int a = Order("sequenceno = 1"), b = Order(""), c = Order("sequenceno = 3");
    TfrmOrdersTab::AskSequenceNo = [](QWidget *, int &no) {
        no = 4711;
        return true;
    };
    ScopedScriptedMessages messages;
    auto screen = Screen();
    screen->OrdersTab()->mnuSetSequenceNoClick();
    EXPECT_EQ(messages->last(), QStringLiteral("No data selected."));
    TPgQuery *q = screen->OrdersTab()->dtAllocate();
    // Records count from 1. Selection goes by record number, so each row is visited to learn its
    // order id first.
    for (int r = 1; r <= q->RecordCount(); ++r)
        screen->OrdersTab()->grdAllocate()->VisitRecord(r, [&](TPgQuery &row) {
            const int id = row.FieldByName("orderid").AsInteger();
            if (id == a || id == b || id == c)
                screen->OrdersTab()->grdAllocate()->SelectRecord(r);
        });
    ASSERT_EQ(screen->OrdersTab()->grdAllocate()->SelectedCount(), 3);
    screen->OrdersTab()->mnuSetSequenceNoClick();
    // string_agg() skips nulls, so if b, which starts without a number, were missed, only two
    // values would come back.
    EXPECT_EQ(Of("select string_agg(sequenceno::text, ',' order by orderid) from orderheader where orderid in (" +
                 join({a, b, c}) + ")"),
              "4711,4711,4711");
    EXPECT_EQ(Of("select count(*) from datahistory where upper(tablename) = 'ORDERHEADER' and primarykeyvalue in (" + join({a, b, c}) +
                 ")"),
              "3");

    // Same user and client, but no functions. The screen is already open, so the right has to be
    // looked up again and not just when the screen is built.
    TestSession without(0, {}, QStringLiteral("97196"), 97196);
    EXPECT_FALSE(Enabled(*screen, "mnuSetSequenceNo"));
}

TEST_F(OrderActions, SequenceNumbersAreViewedOnlyForPutToLightOrders)
{
    const int plain = Order("ptlintegrated = 0");
    const int ptl = Order("ptlintegrated = 1, sequenceno = 12");
    const int ol = scalarInt("insert into orderline (orderlineid, orderid, productid, qtyordered, qtyal) select "
                             "nextval('gen_orderlineid'), " + num(ptl) + ", productid, 3, 3 from items where itemid = " +
                             num(itemID) + " returning orderlineid");
    const int h = hu(HUSpec{0, 1});
    // The numbers are stored out of order, 7 before 5, to show that the lookup sorts them. The
    // line with 9 has ptlintalloc = 0 and must be left out.
    for (const char *set : {"ptlsequenceno = 7, ptlintalloc = 1", "ptlsequenceno = 5, ptlintalloc = 1",
                            "ptlsequenceno = 9, ptlintalloc = 0"})
        testdb::exec("update huline set " + std::string(set) + " where hulineid = " + num(line(h, itemID, 1, 1100, ol)));
    QString shown;
    // Reads the texts while the dialog is alive and returns at once. The cast holds because the
    // test triggers no other action that opens a dialog.
    TfrmOrdersTab::ShowOrderDialog = [&](QWidget *, QDialog &dialog) {
        dialog.show();
        auto &lookup = static_cast<TfrmPTLSequenceLookup &>(dialog);
        shown = lookup.edtOrderSequence()->text() + u'|' + lookup.mmbSequenceNumbers()->toPlainText();
        return mrOk;
    };
    ScopedScriptedMessages messages;
    auto screen = Screen();
    Current(*screen, plain);
    EXPECT_FALSE(Enabled(*screen, "mnuViewSequenceNumbers"));
    Current(*screen, ptl);
    EXPECT_TRUE(Enabled(*screen, "mnuViewSequenceNumbers"));
    screen->OrdersTab()->mnuViewSequenceNumbersClick();
    EXPECT_EQ(shown, QStringLiteral("12|5\n7"));
}

TEST_F(OrderActions, ARollbackNumberOfAnotherOrderIsRefused)
{
    const int o = Order("");
    ScopedScriptedMessages messages;
    auto screen = Screen();
    Current(*screen, o);
    // The answer is arranged before the click, because the click doesn't return until the input
    // form is closed. text is copied into the inner lambda, which runs after this call has ended.
    auto answer = [](const QString &text) {
        return answerModal([text](QDialog *dialog) {
            auto *form = static_cast<TfrmInputForm *>(dialog);
            form->SetText(text);
            form->findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
        });
    };
    auto done = answer(QStringLiteral("SOMEOTHER"));
    screen->OrdersTab()->btnRollbackOrderClick();
    waitForAnswer(done);
    EXPECT_EQ(messages->last(), QStringLiteral("The order number entered does not match the selected order."));
    EXPECT_EQ(formsShown, 0);

    Current(*screen, o);
    // The matching number leads on to a question, whose mrYes must be queued before the click. The
    // form that follows is the stub from SetUp(), which counts to 1 and cancels.
    messages->answer(mrYes);
    done = answer(QString::fromStdString("OA" + num(o)));
    screen->OrdersTab()->btnRollbackOrderClick();
    waitForAnswer(done);
    EXPECT_EQ(messages->last().toStdString(), "Rollback all allocated stock for order 'OA" + num(o) + "'?");
    EXPECT_EQ(formsShown, 1);
}

} // namespace
