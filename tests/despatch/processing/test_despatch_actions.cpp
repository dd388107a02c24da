/*
 * Drives the despatch screen as a user would and checks the prompts, labels, order status and
 * print jobs that follow. A test builds an order with packed stock, opens the screen and clicks a
 * button or calls its handler. The fixture answers security overrides through a stub and sends
 * reports to a temporary folder, so no dialog or printer is needed. Rights come from the current
 * session: a test that changes them calls Session again and then opens a new screen or updates the
 * popups.
 */
#include <gtest/gtest.h>

#include "despatch/processing/ufrmDespatchTabs.h"
#include "despatch/processing/ufrmOrdersTab.h"
#include "despatch/processing/ufrmProcessOrders.h"
#include "platform/grid/dbgrid.h"
#include "platform/report/reportoutput.h"
#include "scriptedmessages.h"
#include "stockfixture.h"
#include "testhelpers.h"

#include <QAction>
#include <functional>
#include <QCheckBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

using namespace stockfixture;

// Orders of client 97191 in areas 01 and 02 (DUs in binA, binB); the session may despatch.
class DespatchActions : public StockFixture
{
protected:
    void SetUp() override
    {
        StockFixture::SetUp();
        // The inserts accept rows that already exist, so leftovers of an interrupted run do not
        // stop the setup. The last one links the user to the client that owns the orders.
        testdb::exec("insert into clients (clientid, clientno, clientname, clientdesc) values "
                     "(97191, 'DAC1', 'DA', 'DA client') on conflict do nothing;"
                     "insert into sysusers (uid, userno, username, usersurname, statusid) values "
                     "(97191, 'DA01', 'Dina', 'Actions', 1001) on conflict do nothing;"
                     "insert into sysusers_clients (uid, clientid) values (97191, 97191) on conflict do nothing");
        // The despatch switches start at off, and a test turns on the one it is about.
        for (const char *key : {"MULTIAREA_DESPATCH_WARNING", "DESP_PROMO_STOCK_TOAVAIL", "PREVENT_DUCONF_NO_DESP_LABELS",
                                "ALLOW_DESPATCH_PART_FILLED"})
            setKey(key, "0");
        setKey("PROMO_ORDERTYPE_CODE", "");
        const int b = building();
        binA = bin(area(b, "", "01"));
        binB = bin(area(b, "", "02"));
        itemID = item();
        ASSERT_TRUE(folder.isValid());
        SendReportJobsToPdfFolder(folder.path());
        // The job count is shared by the whole process, so it starts from zero here.
        ResetReportPrintJobCount();
        // The override prompt is a static hook. The stub refers to this fixture, so TearDown must
        // put the saved one back before the fixture is gone. It records caption and message joined
        // by a bar and answers with grantOverride.
        savedOverride = TfrmOrdersTab::AskSecurityOverride;
        TfrmOrdersTab::AskSecurityOverride = [this](QWidget *, const QString &caption, const QString &message) {
            overrideAsked.append(caption + u'|' + message);
            return grantOverride;
        };
        Session({"DespatchOrder", "DespatchPartialOrder"});
    }

    // Despatch records are deleted by order id before the base class cleans up. The client and
    // user go after it, because the orders made here carry that client, and the link between the
    // two goes before either.
    void TearDown() override
    {
        session.reset();
        TfrmOrdersTab::AskSecurityOverride = savedOverride;
        SetReportPrinterResolver(nullptr);
        testdb::exec("delete from stockdespatched where orderid in (" + join(m_orders) + ")");
        StockFixture::TearDown();
        testdb::exec("delete from sysusers_clients where uid = 97191; delete from sysusers where uid = 97191;"
                     "delete from clients where clientid = 97191");
    }

    void Session(QStringList rights)
    {
        // The old session is ended first. Assigning directly would build the new one while the old
        // still exists, and the old one's end would come after the new one's start.
        session.reset();
        session = std::make_unique<TestSession>(0, rights, QStringLiteral("97191"), 97191);
    }

    // The argument is a piece of SQL with the columns to change, and empty means the defaults.
    // Orders start at 1420, so a status of 1450 later shows that the despatch closed them.
    int Order(const std::string &set)
    {
        const int id = scalarInt("insert into orderheader (orderid, clientid, orderno, statusid, createdate) values "
                                 "(nextval('gen_orderid'), 97191, 'DA' || currval('gen_orderid'), 1420, now()) "
                                 "returning orderid");
        m_orders.push_back(id);
        if (!set.empty())
            testdb::exec("update orderheader set " + set + " where orderid = " + num(id));
        return id;
    }

    // Unlike Order, this needs at least one column to set, because the update runs in every case.
    int OrderLine(int orderID, const std::string &set)
    {
        const int id = scalarInt("insert into orderline (orderlineid, orderid, productid, customerid) select "
                                 "nextval('gen_orderlineid'), " + num(orderID) + ", productid, customerid from items "
                                 "where itemid = " + num(itemID) + " returning orderlineid");
        testdb::exec("update orderline set " + set + " where orderlineid = " + num(id));
        return id;
    }

    std::unique_ptr<TfrmProcessOrders> Screen()
    {
        auto screen = std::make_unique<TfrmProcessOrders>();
        screen->show();
        return screen;
    }

    // The list on the order's row.
    static void ShowOrder(TfrmProcessOrders &screen, int orderID)
    {
        // Clears the drill boxes and the new-orders box so that no leftover filter hides the
        // order.
        for (int d = 0; d < odCount; ++d)
            screen.OrdersTab()->DrillBox(TOrderDrill(d))->setChecked(false);
        child<QCheckBox>(&screen, QStringLiteral("chkNew"))->setChecked(false);
        screen.OrdersTab()->ShowNewOrders();
        TPgQuery *q = screen.OrdersTab()->dtAllocate();
        // The loop has no body: it moves the list's cursor and stops on the order, which makes it
        // the current row for the despatch handlers.
        for (q->First(); !q->Eof() && q->FieldByName("orderid").AsInteger() != orderID; q->Next()) {
        }
        // A fatal failure leaves just this helper; the calling test goes on.
        ASSERT_FALSE(q->Eof());
    }

    static QString Text(TfrmProcessOrders &screen, const char *label)
    {
        return child<QLabel>(&screen, QLatin1String(label))->text();
    }

    std::string Of(const std::string &sql) { return testdb::scalar(sql); }
    std::string Status(int orderID) { return Of("select statusid from orderheader where orderid = " + num(orderID)); }

    QTemporaryDir folder;
    std::unique_ptr<TestSession> session;
    // Keeps the original hook from SetUp until TearDown.
    decltype(TfrmOrdersTab::AskSecurityOverride) savedOverride;
    QStringList overrideAsked;
    bool grantOverride = true;
    int binA = 0, binB = 0, itemID = 0;
};

// The right to despatch whole orders does not cover a part despatch, so the click is refused and
// the order stays at 1420. With no rights at all the three despatch buttons are disabled from the
// start.
TEST_F(DespatchActions, DespatchPartNeedsItsRight)
{
    const int o = Order("");
    line(hu(HUSpec{binA, 4}), itemID, 2, 1300, OrderLine(o, "qtyordered = 2, qtypd = 2"));
    // Replaces the wider default rights before the screen is built.
    Session({"DespatchOrder"});
    ScopedScriptedMessages messages;
    auto screen = Screen();
    ShowOrder(*screen, o);
    screen->OrdersTab()->DespatchOrderClick(true);
    EXPECT_EQ(messages->last(), QStringLiteral("You do not have the required permission to use this function."));
    EXPECT_EQ(Status(o), "1420");

    Session({});
    auto plain = Screen();
    EXPECT_FALSE(child<QPushButton>(plain.get(), QStringLiteral("btnDespatchDU"))->isEnabled());
    EXPECT_FALSE(child<QPushButton>(plain.get(), QStringLiteral("btnPalletDespatch"))->isEnabled());
    EXPECT_FALSE(child<QPushButton>(plain.get(), QStringLiteral("btnDespatchOrder"))->isEnabled());
}

TEST_F(DespatchActions, AnOverrideAndYesToTheAreasCloseTheOrderWithBothOptions)
{
    setKey("MULTIAREA_DESPATCH_WARNING", "1");
    // Five packed units, 3 in one area and 2 in the other, on an order with a check method and
    // nothing checked yet. It therefore meets both obstacles: 5 units outstanding in the check,
    // and stock in 2 areas.
    auto make = [&] {
        const int o = Order("checkmethodid = 1");
        const int ol = OrderLine(o, "qtyordered = 5, qtypd = 5");
        line(hu(HUSpec{binA, 4}), itemID, 3, 1300, ol);
        line(hu(HUSpec{binB, 4}), itemID, 2, 1300, ol);
        return o;
    };
    const int o = make();
    ScopedScriptedMessages messages;
    // Queued before the click, because the area question is answered from this list while the
    // click is still being handled.
    messages->answer(mrYes);
    auto screen = Screen();
    ShowOrder(*screen, o);
    child<QPushButton>(screen.get(), QStringLiteral("btnDespatchOrder"))->click();
    ASSERT_EQ(overrideAsked.size(), 1);
    EXPECT_EQ(overrideAsked[0].toStdString(), "Despatch order|Order " + Of("select orderno from orderheader where orderid = " +
                                                                           num(o)) +
                                                  " is not fully checked - 5 unit(s) outstanding.  Please finish the QC "
                                                  "process before you continue.");
    // The override went to the stub, so the area question is the one message counted here.
    ASSERT_EQ(messages->count(), 1);
    EXPECT_TRUE(messages->last().startsWith(QLatin1String("This order contains stock spread across 2 areas\n\n")));
    EXPECT_TRUE(messages->last().endsWith(QLatin1String("\nAre you sure you want to continue?")));
    EXPECT_EQ(Status(o), "1450");
    EXPECT_TRUE(child<QPushButton>(screen.get(), QStringLiteral("btnDespatchOrder"))->isEnabled());

    // A declined override ends silently and leaves the order.
    grantOverride = false;
    const int other = make();
    messages->clear();
    ShowOrder(*screen, other);
    screen->OrdersTab()->DespatchOrderClick(false);
    // This order spans two areas as well, so a count of zero shows that the override comes first
    // and that declining it skips the area question.
    EXPECT_EQ(messages->count(), 0);
    EXPECT_EQ(Status(other), "1420");
}

TEST_F(DespatchActions, DespatchingDUsFillsTheGroupAndPrintsTheNoteWhenTheOrderIsDone)
{
    const int o = Order("printdespatchnote = 1");
    const int ol = OrderLine(o, "qtyordered = 6, qtypd = 6");
    // Two DUs of 3 units make up the order of 6, so the first leaves 003 remaining and the second
    // 000.
    const int d1 = hu(HUSpec{binA, 4}), d2 = hu(HUSpec{binA, 4});
    line(d1, itemID, 3, 1300, ol);
    line(d2, itemID, 3, 1300, ol);
    ScopedScriptedMessages messages;
    auto screen = Screen();
    auto *edit = child<QLineEdit>(screen.get(), QStringLiteral("edtDUToDespatch"));
    edit->setText(QString::fromStdString(huNo(d1)));
    // The first DU is sent with the Return key, as a scanner or keyboard would, and the later ones
    // through the button's handler, so both ways in are covered.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(edit, &enter);
    EXPECT_EQ(Text(*screen, "lblDUDespDUNo").toStdString(), huNo(d1));
    EXPECT_EQ(Text(*screen, "lblDUDespRemainingQty"), QStringLiteral("003"));
    EXPECT_EQ(Text(*screen, "lblDUDespQty"), QStringLiteral("3"));
    EXPECT_EQ(edit->text(), QString());
    // The order asks for a despatch note, but with 3 units still to go it must not be printed yet.
    EXPECT_EQ(ReportPrintJobCount(), 0);

    // A refusal leaves the group and shows in the message label.
    edit->setText(QString::fromStdString(huNo(d1)));
    // The first DU is entered again after it has been despatched. The remaining quantity must stay
    // at 003 and not drop a second time.
    screen->DUDespatchTab()->btnDespatchDUClick();
    EXPECT_TRUE(Text(*screen, "lblDUToDespatchMessage").startsWith(QString::fromStdString("DU " + huNo(d1))));
    EXPECT_EQ(Text(*screen, "lblDUDespRemainingQty"), QStringLiteral("003"));

    // Reset so that the count of one below can come just from the DU that completes the order.
    ResetReportPrintJobCount();
    edit->setText(QString::fromStdString(huNo(d2)));
    screen->DUDespatchTab()->btnDespatchDUClick();
    EXPECT_EQ(Text(*screen, "lblDUDespRemainingQty"), QStringLiteral("000"));
    EXPECT_EQ(Status(o), "1450");
    EXPECT_EQ(ReportPrintJobCount(), 1) << messages->last().toStdString();
    EXPECT_EQ(messages->last(), QStringLiteral("Despatch note printed."));
}

TEST_F(DespatchActions, LookupsWithBothNumbersAreRefusedBeforeAnyQuery)
{
    ScopedScriptedMessages messages;
    auto screen = Screen();
    TfrmDUDespatchTab *du = screen->DUDespatchTab();
    TfrmPalletDespatchTab *pallet = screen->PalletDespatchTab();
    // Each row gives the two fields to fill, the handler to call and the message expected. The
    // handlers hold plain pointers to tabs of the screen, which lives until the end of the test.
    const std::tuple<const char *, const char *, std::function<void()>, const char *> cases[] = {
        {"edtDUDespatchDUNo", "edtDUDespatchOrderNo", [du] { du->btnDUDespatchLookupClick(); },
         "Please enter only a DU or an order number for the lookup - not both"},
        {"edtPalletDespatchPalletNo", "edtPalletDespatchOrderNo", [pallet] { pallet->btnPalletDespatchSearchClick(); },
         "Please enter only a Pallet or an order number for the lookup - not both"},
    };
    for (const auto &[first, second, handler, text] : cases) {
        child<QLineEdit>(screen.get(), QLatin1String(first))->setText(QStringLiteral("A"));
        child<QLineEdit>(screen.get(), QLatin1String(second))->setText(QStringLiteral("B"));
        // Compares the connection's statement count before and after, which shows that the refusal
        // came without a trip to the database.
        const quint64 before = dm->dbMain().StatementCount();
        handler();
        EXPECT_EQ(messages->last(), QLatin1String(text));
        EXPECT_EQ(dm->dbMain().StatementCount(), before);
    }
    EXPECT_FALSE(screen->DUDespatchTab()->dtDUDespatch()->Active());
    EXPECT_FALSE(screen->PalletDespatchTab()->dtPalletDespatch()->Active());
}

TEST_F(DespatchActions, LabelReprintsSayWhatTheyDid)
{
    const int o = Order("");
    const int ol = OrderLine(o, "qtyordered = 2, qtypd = 2");
    // Packed stock on pallet DAPAL1, so the same DU turns up in the DU lookup and counts for the
    // pallet list.
    const int packed = hu(HUSpec{binA, 4, 0, "DAPAL1"});
    line(packed, itemID, 2, 1300, ol);
    ScopedScriptedMessages messages;
    auto screen = Screen();
    // No pallet has been handled on this screen yet, so the reprint ends in the error text instead
    // of a label.
    child<QPushButton>(screen.get(), QStringLiteral("btnPrintLastPalletLabel"))->click();
    EXPECT_EQ(messages->last(), QStringLiteral("SYSERROR54: Pallet does not exist"));

    // The DU list's reprint: the order has no despatch label templates.
    screen->pctrlMain()->setCurrentWidget(screen->Tab(QStringLiteral("tsDUDespatch")));
    child<QLineEdit>(screen.get(), QStringLiteral("edtDUDespatchDUNo"))->setText(QString::fromStdString(huNo(packed)));
    screen->DUDespatchTab()->btnDUDespatchLookupClick();
    // Fatal, because the field read and the reprint below need a current row.
    ASSERT_EQ(screen->DUDespatchTab()->dtDUDespatch()->RecordCount(), 1);
    EXPECT_EQ(screen->DUDespatchTab()->dtDUDespatch()->FieldByName("unitqty").AsInteger(), 2);
    screen->DUDespatchTab()->mnuReprintDespatchLabelsClick();
    EXPECT_EQ(messages->last(),
              QStringLiteral("No labels were printed. Make sure that there are despatch labels for this order."));

    // The pallet list: packed DUs on a pallet, and their reprint item follows the right.
    screen->PalletDespatchTab()->btnPalletDespatchShowPackedClick();
    // At least one, not exactly one: this list is not narrowed to the test's order.
    ASSERT_GE(screen->PalletDespatchTab()->dtPalletDespatch()->RecordCount(), 1);
    screen->DUDespatchTab()->UpdateDespatchPopup();
    screen->PalletDespatchTab()->UpdateDespatchPopup();
    EXPECT_TRUE(screen->findChild<QAction *>(QStringLiteral("mnuRePrintPalletDespatchLabels"))->isEnabled() == false);
    // The screen stays open while the rights change, so both popups are updated again before their
    // reprint items are checked.
    Session({"DespatchOrder", "ReprintDespatchLabel"});
    screen->DUDespatchTab()->UpdateDespatchPopup();
    screen->PalletDespatchTab()->UpdateDespatchPopup();
    EXPECT_TRUE(screen->findChild<QAction *>(QStringLiteral("mnuRePrintPalletDespatchLabels"))->isEnabled());
    EXPECT_TRUE(screen->findChild<QAction *>(QStringLiteral("mnuReprintDUDespatchLabels"))->isEnabled());
}

} // namespace
