/*
 * Opens the process orders screen on a small set of fixed rows and checks the list of open orders,
 * its grouping, filters, sorting and colours, along with the tabs, rights and settings around it.
 * SetUp() inserts the rows, opens the data module and signs on a user with two clients; a test
 * then sets boxes and fields, calls ShowNewOrders() and reads the result back through Rows(). The
 * inserted rows stay in the database after a test and are kept by the next insert, so a test that
 * changes them has to undo that itself. Hooks and dictionary words are program-wide and are
 * restored by the tests that replace them.
 */
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/business/uDictionary.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "despatch/despatching/ufrmDUConfirmTab.h"
#include "despatch/processing/ufrmOrdersTab.h"
#include "despatch/processing/ufrmProcessOrders.h"
#include "despatch/processing/uOpenOrders.h"
#include "gridfit.h"
#include "pgtest.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"
#include "scriptedmessages.h"
#include "testday.h"
#include "testdb.h"
#include "testhelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <memory>

namespace {

// Clients 97101 and 97102 are the user's, 97103 is not. Orders:
// PO1 (1400) lines for two customers; PO2 (1410) one line new, one allocated;
// PO3 (1420) only checked stock; PO4 closed (1450); PO5 (1400) without lines;
// PO6 another client's; PO7 (1400) created 40 days ago, client 97102.
class ProcessOrders : public ::testing::Test
{
protected:
    // The inserts skip rows that exist, so they can run before each test. The log rows of
    // ShowNewOrders are deleted because tests count them from zero. The connection must be open
    // and the session in place before LoadUserClients(), which loads the clients of the user then
    // signed on.
    void SetUp() override
    {
        testdb::exec(
            "insert into clients (clientid, clientno, clientname, clientdesc) values "
            "(97101, 'POC1', 'PO One', 'PO client one'), (97102, 'POC2', 'PO Two', 'PO client two'), "
            "(97103, 'POC3', 'PO Three', 'PO foreign client') on conflict do nothing;"
            "insert into sysusers (uid, userno, username, usersurname, statusid) values "
            "(97101, 'PO01', 'Pia', 'Orders', 1001) on conflict do nothing;"
            "insert into sysusers_clients (uid, clientid) values (97101, 97101), (97101, 97102) "
            "on conflict do nothing;"
            "insert into customers (customerid, clientid, customerno, customerdesc) values "
            "(97101, 97101, 'POCU1', 'PO customer one'), (97102, 97101, 'POCU2', 'PO customer two'), "
            "(97103, 97103, 'POCU3', 'PO foreign customer') on conflict do nothing;"
            "insert into departments (departmentno, departmentdesc) values ('POD1', 'PO dep one'), "
            "('POD2', 'PO dep two') on conflict do nothing;"
            "insert into productmaster (productid, departmentno, typeno, styleno, styledesc, colourcode, colourdesc, "
            "sizedesc, skuno) values (97101, 'POD1', 'POT', 'POS1', 'PO style one', 'R', 'Red', 'S', 'POSKU1'), "
            "(97102, 'POD2', 'POT', 'POS2', 'PO style two', 'B', 'Blue', 'L', 'POSKU2') on conflict do nothing;"
            "insert into orderheader (orderid, clientid, orderno, statusid, priority, createdate) values "
            "(97101, 97101, 'PO1', 1400, 5, now()), (97102, 97101, 'PO2', 1410, 5, now()), "
            "(97103, 97101, 'PO3', 1420, 5, now()), (97104, 97101, 'PO4', 1450, 5, now()), "
            "(97105, 97101, 'PO5', 1400, 5, now()), (97106, 97103, 'PO6', 1400, 5, now()), "
            "(97107, 97102, 'PO7', 1400, 5, now() - interval '40 days') on conflict do nothing;"
            "insert into orderline (orderlineid, orderid, customerid, productid, itematt1, itemattvalue2, qtyordered, "
            "qtynw, qtyal, qtyck) values "
            "(97101, 97101, 97101, 97101, 'A', 1.5, 10, 10, 0, 0), (97102, 97101, 97102, 97102, 'A', 1.5, 5, 3, 2, 0), "
            "(97103, 97102, 97101, 97101, 'A', 2, 4, 4, 0, 0), (97104, 97102, 97101, 97101, 'B', 2, 6, 0, 6, 0), "
            "(97105, 97103, 97101, 97101, 'A', 3, 5, 0, 0, 5), (97106, 97104, 97101, 97101, 'A', 3, 7, 7, 0, 0), "
            "(97107, 97106, 97103, 97101, 'A', 3, 9, 9, 0, 0), (97108, 97107, 97101, 97102, 'A', 3, 8, 8, 0, 0) "
            "on conflict do nothing;"
            "insert into buildings (buildingid, buildingno, buildingdesc) values (97101, 'POB', 'PO building') "
            "on conflict do nothing;"
            "insert into areas (areaid, areano, areadesc, buildingid, confirmarea) values "
            "(97101, 'POA2', 'PO confirm two', 97101, 1), (97102, 'POA1', 'PO confirm one', 97101, 1), "
            "(97103, 'POA0', 'PO not confirm', 97101, 0) on conflict do nothing;"
            "insert into bins (binid, binno, areaid, statusid) values (97101, 'B2', 97101, 1700), "
            "(97102, 'B1', 97101, 1700), (97103, 'C1', 97102, 1700), (97104, 'X1', 97103, 1700) "
            "on conflict do nothing;"
            "delete from function_durations where functiondesc = 'ShowNewOrders';");
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        session = std::make_unique<TestSession>(0, QStringList{"CreatePicking", "DespatchOrder"},
                                                QStringLiteral("97101,97102"), 97101);
        gCore->LoadUserClients();
    }

    // The session goes first, so that the clients are loaded again for the user who was there
    // before, and the data module goes after that reload. testdb has its own way to the database
    // and still works once dm is gone. The settings deleted here are the ones tests write with
    // SetKey(); a test that writes another key must add it to this list or it stays for later
    // tests.
    void TearDown() override
    {
        session.reset();
        {
            // Back to the saved user's (usually no) clients; its warning goes to the script.
            ScopedScriptedMessages quiet;
            gCore->LoadUserClients();
        }
        dm.reset();
        testdb::exec("delete from systemkeys where key_name in ('DUCONF_USE_COURIER_BIN', 'ALLOW_DESPATCH_PART_FILLED')");
    }

    // Deletes before inserting, so a key has one row and an older value doesn't remain beside the
    // new one. Key and value are put into the SQL as they are and must not contain quotes.
    static void SetKey(const char *key, const char *value)
    {
        testdb::exec(std::string("delete from systemkeys where key_name = '") + key
                     + "'; insert into systemkeys (key_name, key_type, key_value) values ('" + key + "', 'General', '"
                     + value + "')");
    }

    // Uses EXPECT_TRUE because the ASSERT macros return without a value and can't be used in a
    // function that returns the screen.
    std::unique_ptr<TfrmProcessOrders> Open()
    {
        auto screen = std::make_unique<TfrmProcessOrders>();
        EXPECT_TRUE(screen->Opened());
        screen->show();
        return screen;
    }

    static QCheckBox *Box(TfrmProcessOrders &screen, const char *name)
    {
        return child<QCheckBox>(&screen, QLatin1String(name));
    }

    // The list as "order|customer|new|allocated" rows (order of the rows as listed).
    static QStringList Rows(TfrmProcessOrders &screen, const char *extra = "customerdesc")
    {
        QStringList rows;
        TPgQuery *q = screen.OrdersTab()->dtAllocate();
        // Walks the query to its end, so the current row is lost. A column the statement doesn't
        // have shows as "-", which is why tests pass "none" when they don't care about one. A null
        // quantity gives an empty text, so an order without lines reads "PO5|-||".
        for (q->First(); !q->Eof(); q->Next())
            rows.append(q->FieldByName("orderno").AsString() + u'|'
                        + (q->FindField(extra) ? q->FieldByName(extra).AsString() : QStringLiteral("-")) + u'|'
                        + q->FieldByName("qtynw").AsString() + u'|' + q->FieldByName("qtyal").AsString());
        return rows;
    }

    // For lists without a sort field, where the order of the rows is up to the database and must
    // not decide the comparison.
    static QStringList Sorted(QStringList rows)
    {
        rows.sort();
        return rows;
    }

    // Both are pointers so that SetUp() and TearDown() set the order: the data module is opened
    // before the session is made and closed after it ends.
    std::unique_ptr<TdmMain> dm;
    std::unique_ptr<TestSession> session;
};

// The site's words for the first attribute and value, for one test.
struct TSiteWords {
    // The rows in place are kept in an ordinary table, and one left by a run that was cut short is
    // dropped first. The dictionary holds its words in memory, so it has to be reloaded after the
    // change. Create this before the screen, which takes its captions from the dictionary.
    TSiteWords()
    {
        testdb::exec("drop table if exists sw_saved_words;"
                     "create table sw_saved_words as select * from systemkeys where key_name in ('ITEMATT1', 'ITEMATTVALUE1');"
                     "delete from systemkeys where key_name in ('ITEMATT1', 'ITEMATTVALUE1');"
                     "insert into systemkeys (key_name, key_type, key_value) values "
                     "('ITEMATT1', 'Dictionary', 'Grade'), ('ITEMATTVALUE1', 'Dictionary', 'Unit value')");
        gDictionary->LoadDictionaryList();
    }
    // Removes the test's words before copying the saved rows back, since otherwise both would be
    // there, and reloads the dictionary so that later tests see the old words.
    ~TSiteWords()
    {
        testdb::exec("delete from systemkeys where key_name in ('ITEMATT1', 'ITEMATTVALUE1');"
                     "insert into systemkeys select * from sw_saved_words; drop table sw_saved_words");
        gDictionary->LoadDictionaryList();
    }
};

TEST_F(ProcessOrders, TheDrillDownCaptionsTheAttributesWithTheSitesWords)
{
    TSiteWords words;
    auto screen = Open();
    EXPECT_EQ(Box(*screen, "chkNewItemAtt1")->text(), QStringLiteral("Grade"));
    EXPECT_EQ(Box(*screen, "chkNewItemAttValue1")->text(), QStringLiteral("Unit value"));
    // Style was given no word of its own and keeps its normal caption.
    EXPECT_EQ(Box(*screen, "chkNewStyle")->text(), QStringLiteral("Style"));
}

TEST_F(ProcessOrders, TheFrameHasFiveTabsAndFollowsRightsAndSettings)
{
    const TTestDay day;
    // Written before Open(), so that the screen is built with the setting in place.
    SetKey("ALLOW_DESPATCH_PART_FILLED", "True");
    ScopedScriptedMessages messages;
    auto screen = Open();
    EXPECT_EQ(screen->windowTitle(), QStringLiteral("Process Orders"));
    QTabWidget *pages = screen->pctrlMain();
    // Stops here on a wrong count, because the loops below use the pages by index without checking
    // them.
    ASSERT_EQ(pages->count(), 5);
    const char *tabs[] = {"tsOrders", "tsDUDespatch", "tsPalletDespatch", "tsDUConfirm", "tsShipment"};
    const char *captions[] = {"Orders", "DU Despatch", "Pallet Despatch", "DU Confirm", "Shipment"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(pages->widget(i)->objectName(), QLatin1String(tabs[i]));
        EXPECT_EQ(pages->tabText(i), QLatin1String(captions[i]));
    }
    EXPECT_EQ(pages->currentIndex(), 0);
    // Each tab holds its own queries.
    const std::pair<int, const char *> queries[] = {
        {0, "qryOrderLookups"},          {0, "qryOrderReserve"},         {0, "qryOrderWrites"},
        {0, "dtAllocate"},               {1, "qryDUDespatchLookups"},    {1, "qryDUDespatch"},
        {1, "qryDUDespatchWrites"},      {2, "qryPalletDespatchLookups"}, {2, "qryPalletDespatch"},
        {2, "qryPalletDespatchWrites"},  {3, "qryDUConfirmLookups"},     {3, "qryDUConfirmPrints"},
        {4, "qryShipmentLookups"},       {4, "qryShipmentWrites"}};
    for (const auto &[tab, q] : queries)
        EXPECT_NE(pages->widget(tab)->findChild<TPgQuery *>(QLatin1String(q)), nullptr) << q;
    // The session from SetUp() has the functions CreatePicking and DespatchOrder. So
    // btnCreatePicking is enabled, for example, while btnCreatePacking, whose function is not
    // granted, stays disabled.
    const std::pair<const char *, bool> buttons[] = {
        {"btnAllocate", false},      {"btnCreatePicking", true},  {"btnCreatePacking", false},
        {"btnRollbackOrder", false}, {"btnDespatchOrder", true},  {"btnReleaseOrder", false},
        {"btnDespatchPart", true},   {"btnCreateWaveOrder", false}, {"btnCreateNewShipment", false},
        {"btnAddToShipment", false}, {"btnDespatchDU", true},     {"btnDUIdentify", true}};
    for (const auto &[name, enabled] : buttons)
        EXPECT_EQ(child<QPushButton>(screen.get(), QLatin1String(name))->isEnabled(), enabled) << name;
    // The list stays empty until "Show".
    EXPECT_FALSE(screen->OrdersTab()->dtAllocate()->Active());
    EXPECT_EQ(child<TJHComboBox>(screen.get(), QStringLiteral("cmbClients"))->currentText(), QStringLiteral("[all]"));
    EXPECT_EQ(child<QDateEdit>(screen.get(), QStringLiteral("dtpFromCreationDate"))->date(), QDate(2008, 6, 1));
    EXPECT_TRUE(day.Is(child<QDateEdit>(screen.get(), QStringLiteral("dtpToCreationDate"))->date()));
    EXPECT_EQ(messages->count(), 0) << messages->last().toStdString();
}

TEST_F(ProcessOrders, AShownListFitsItsValuesAlsoForASingleRow)
{
    // The long name is given to PO1 alone, so the column can only fit if the width is taken from
    // the values of that row.
    testdb::exec("insert into ordertypes (ordertypeid, ordertypeno, ordertypedesc) values "
                 "(97109, 'POTL', 'Standard order, long name') on conflict do nothing;"
                 "update orderheader set ordertypeid = 97109 where orderid = 97101");
    ScopedScriptedMessages messages;
    {
        auto screen = Open();
        for (int d = 0; d < odCount; ++d)
            screen->OrdersTab()->DrillBox(TOrderDrill(d))->setChecked(false);
        child<QPushButton>(screen.get(), QStringLiteral("btnShowNewOrders"))->click();
        ASSERT_TRUE(screen->OrdersTab()->dtAllocate()->Locate(QStringLiteral("orderno"), QStringLiteral("PO1")));
        // Lets pending layout and paint events run before the widths are measured.
        QApplication::processEvents();
        for (const char *field : {"orderno", "ordertypedesc", "statusdesc", "createdate"})
            EXPECT_TRUE(ShowsWhole(*screen->OrdersTab()->grdAllocate(), QLatin1String(field))) << field;
        EXPECT_EQ(CutGridTitles(screen.get()), QStringList());
    }
    // Done after the inner block has destroyed the screen. The order lets go of its type before
    // the type is deleted, and the later tests find PO1 as SetUp() inserted it.
    testdb::exec("update orderheader set ordertypeid = null where orderid = 97101;"
                 "delete from ordertypes where ordertypeid = 97109");
}

TEST_F(ProcessOrders, DefaultBoxesGroupByCustomerAndOnlyOpenOrdersOfTheUsersClientsShow)
{
    ScopedScriptedMessages messages;
    auto screen = Open();
    child<QPushButton>(screen.get(), QStringLiteral("btnShowNewOrders"))->click();
    // Customer and new are ticked by default. PO1 has lines for two customers and so takes two
    // rows. PO2 shows 4|0 because its second line, with 0 new and 6 allocated, fails the box for
    // new. PO3 has nothing new, PO4 is closed, PO5 has no lines, and PO6 belongs to a client the
    // user doesn't have.
    EXPECT_EQ(Sorted(Rows(*screen)), (QStringList{"PO1|PO customer one|10|0", "PO1|PO customer two|3|2",
                                                   "PO2|PO customer one|4|0", "PO7|PO customer one|8|0"}));
    // The total of new over the listed rows: 10 + 3 + 4 + 8 = 25.
    EXPECT_EQ(screen->OrdersTab()->AllNew(), 25);
    EXPECT_TRUE(screen->OrdersTab()->grdAllocate()->FindColumn(QStringLiteral("customerdesc"))->Visible());
    EXPECT_FALSE(screen->OrdersTab()->grdAllocate()->FindColumn(QStringLiteral("itemattvalue2"))->Visible());
    EXPECT_TRUE(screen->OrdersTab()->grdAllocate()->MultiSelect());
    EXPECT_EQ(testdb::scalar("select count(*) from function_durations where functiondesc = 'ShowNewOrders'"), "1");

    // Only "ItemAttValue2": one row per order and value.
    for (int d = 0; d < odCount; ++d)
        screen->OrdersTab()->DrillBox(TOrderDrill(d))->setChecked(d == odItemAttValue2);
    screen->OrdersTab()->ShowNewOrders();
    // Both lines of PO1 have the value 1.5 and fall into one row, with 10 + 3 = 13 new and 0 + 2 =
    // 2 allocated. PO2 still lacks its allocated line, since the box for new is on.
    EXPECT_EQ(Sorted(Rows(*screen, "itemattvalue2")),
              (QStringList{"PO1|1.5|13|2", "PO2|2|4|0", "PO7|3|8|0"}));
    EXPECT_FALSE(screen->OrdersTab()->grdAllocate()->FindColumn(QStringLiteral("customerdesc"))->Visible());
    EXPECT_TRUE(screen->OrdersTab()->grdAllocate()->FindColumn(QStringLiteral("itemattvalue2"))->Visible());
    EXPECT_EQ(testdb::scalar("select count(*) from function_durations where functiondesc = 'ShowNewOrders'"), "2");
}

TEST_F(ProcessOrders, QuantityBoxesAreAndedAndNoBoxListsOrdersWithoutLines)
{
    ScopedScriptedMessages messages;
    auto screen = Open();
    for (int d = 0; d < odCount; ++d)
        screen->OrdersTab()->DrillBox(TOrderDrill(d))->setChecked(false);
    // chkNew is not one of the drill-down boxes, so the loop left it ticked and both quantity
    // boxes now apply. They are tested line by line: PO1's first line (10 new, 0 allocated) fails
    // and its second (3 and 2) passes, which gives 3|2 and not 13|2.
    Box(*screen, "chkAllocated")->setChecked(true);
    screen->OrdersTab()->ShowNewOrders();
    // PO2 has new on one line and allocated on another: not listed.
    EXPECT_EQ(Rows(*screen, "none"), QStringList{"PO1|-|3|2"});

    Box(*screen, "chkNew")->setChecked(false);
    Box(*screen, "chkAllocated")->setChecked(false);
    screen->OrdersTab()->ShowNewOrders();
    // With no quantity box a line may hold anything, so PO2 counts both of its lines, 4|6, and PO5
    // appears although it has none. PO4 stays out because of its status.
    EXPECT_EQ(Sorted(Rows(*screen, "none")),
              (QStringList{"PO1|-|13|2", "PO2|-|4|6", "PO3|-|0|0", "PO5|-||", "PO7|-|8|0"}));

    Box(*screen, "chkPackedChecked")->setChecked(true);
    screen->OrdersTab()->ShowNewOrders();
    // PO3 has 5 checked on its single line; the two figures shown are new and allocated, both 0.
    EXPECT_EQ(Rows(*screen, "none"), QStringList{"PO3|-|0|0"});
}

TEST_F(ProcessOrders, FiltersNarrowTheListAndTickTheirFields)
{
    ScopedScriptedMessages messages;
    auto screen = Open();
    auto *deps = child<TJHComboBox>(screen.get(), QStringLiteral("cmbDepartments"));
    auto *orderNo = child<QLineEdit>(screen.get(), QStringLiteral("edtOrderNo"));
    auto *style = child<QLineEdit>(screen.get(), QStringLiteral("edtFilterStyle"));

    // Blank order number and style add nothing.
    orderNo->setText(QStringLiteral("   "));
    style->setText(QStringLiteral(" "));
    screen->OrdersTab()->ShowNewOrders();
    // The four rows of the default list: two for PO1, one each for PO2 and PO7.
    EXPECT_EQ(Rows(*screen).size(), 4);
    EXPECT_FALSE(Box(*screen, "chkNewStyle")->isChecked());

    // The spaces around the number are ignored. Two rows remain because PO1 is still split by
    // customer.
    orderNo->setText(QStringLiteral(" PO1 "));
    screen->OrdersTab()->ShowNewOrders();
    EXPECT_EQ(Rows(*screen).size(), 2);
    // The quotes have to stay part of the value that is searched for. No order has this number, so
    // the list is empty; read as SQL, the condition would hold for all orders.
    orderNo->setText(QStringLiteral("PO1' or '1'='1"));
    screen->OrdersTab()->ShowNewOrders();
    EXPECT_EQ(Rows(*screen).size(), 0);
    orderNo->clear();

    // ValueList() runs parallel to the entries, so the position of a key is also the index of its
    // entry. A missing key gives -1, which the assertion below catches.
    deps->setCurrentIndex(int(deps->ValueList().indexOf(QStringLiteral("POD2"))));
    ASSERT_GE(deps->currentIndex(), 0);
    screen->OrdersTab()->ShowNewOrders();
    // A department filter ticks its own drill-down box, so the column appears in the list. Only
    // the lines for the second product belong to POD2: 3|2 in PO1 and 8|0 in PO7.
    EXPECT_TRUE(Box(*screen, "chkNewDepartment")->isChecked());
    EXPECT_TRUE(screen->OrdersTab()->grdAllocate()->FindColumn(QStringLiteral("departmentdesc"))->Visible());
    EXPECT_EQ(Sorted(Rows(*screen, "departmentdesc")), (QStringList{"PO1|PO dep two|3|2", "PO7|PO dep two|8|0"}));
    // Entry 0 is the choice without a filter; the department must be gone before the style is
    // tried, as POS1 belongs to the other department.
    deps->setCurrentIndex(0);

    style->setText(QStringLiteral("POS1"));
    screen->OrdersTab()->ShowNewOrders();
    EXPECT_TRUE(Box(*screen, "chkNewStyle")->isChecked());
    EXPECT_EQ(Sorted(Rows(*screen, "styleno")), (QStringList{"PO1|POS1|10|0", "PO2|POS1|4|0"}));
    style->clear();

    auto *clients = child<TJHComboBox>(screen.get(), QStringLiteral("cmbClients"));
    clients->setCurrentIndex(int(clients->ValueList().indexOf(QStringLiteral("97102"))));
    ASSERT_GE(clients->currentIndex(), 0);
    screen->OrdersTab()->ShowNewOrders();
    EXPECT_EQ(Rows(*screen), QStringList{"PO7|PO customer one|8|0"});
}

TEST_F(ProcessOrders, EditingADateClearsThePresetAndTheEditedDatesApply)
{
    const TTestDay day;
    ScopedScriptedMessages messages;
    auto screen = Open();
    auto *preset = child<TJHComboBox>(screen.get(), QStringLiteral("cmbDateFilter"));
    auto *from = child<QDateEdit>(screen.get(), QStringLiteral("dtpFromCreationDate"));
    auto *to = child<QDateEdit>(screen.get(), QStringLiteral("dtpToCreationDate"));
    preset->setCurrentIndex(preset->findText(QStringLiteral("Today")));
    // The test calls Change() itself after setting the index, to run what a choice in the combo
    // does.
    preset->Change();
    EXPECT_TRUE(day.Is(from->date()));
    screen->OrdersTab()->ShowNewOrders();
    EXPECT_EQ(Rows(*screen).size(), 3); // PO7 is 40 days old
    preset->setCurrentIndex(preset->findText(QStringLiteral("Last 30 days")));
    preset->Change();
    EXPECT_TRUE(day.Is(from->date(), -30));

    // PO7 was created 40 days back and lies between these two dates with a day to spare on either
    // side, while the other orders are too new. If the preset still applied, its 30 days would
    // leave PO7 out.
    from->setDate(QDate::currentDate().addDays(-41));
    to->setDate(QDate::currentDate().addDays(-39));
    EXPECT_EQ(preset->currentIndex(), -1);
    screen->OrdersTab()->ShowNewOrders();
    EXPECT_EQ(Rows(*screen), QStringList{"PO7|PO customer one|8|0"});
}

TEST_F(ProcessOrders, SortColumnsOfUntickedFieldsAndForeignTextNeverReachTheStatement)
{
    // The expected orderBy is empty where the sort is dropped. A field passes as a bare name or
    // with " DESC", and just when the statement has that column: customerdesc needs its box
    // ticked. Even "orderno ASC" is dropped, because it isn't one of these two forms.
    const struct {
        const char *sort;
        bool customerTicked;
        const char *orderBy;
    } cases[] = {
        {"customerdesc DESC", true, "customerdesc DESC"},
        {"customerdesc DESC", false, ""},
        {"orderno,qtynw DESC", false, "orderno,qtynw DESC"},
        {"orderno; drop table orderline", true, ""},
        {"pg_sleep(10)", true, ""},
        {"orderno ASC", true, ""},
        {"nosuchcolumn", true, ""},
    };
    for (const auto &c : cases) {
        // The empty braces switch all drill-downs off; just the customer varies between the cases.
        TOrderDrills drills{};
        drills[odCustomer] = c.customerTicked;
        const TOpenOrderStatement s = TCOpenOrders::Build(TOpenOrderFilter{}, drills, QLatin1String(c.sort));
        EXPECT_EQ(s.OrderBy, QLatin1String(c.orderBy)) << c.sort;
        // The comparison looks at the first character of the expected text: where it is empty, the
        // statement must not contain an order by at all.
        EXPECT_EQ(s.SQL.contains(QLatin1String(" order by ")), *c.orderBy != 0) << c.sort;
    }

    ScopedScriptedMessages messages;
    auto screen = Open();
    screen->OrdersTab()->ShowNewOrders();
    screen->OrdersTab()->grdAllocate()->SetSortFields(QStringLiteral("customerdesc DESC,orderno"));
    screen->OrdersTab()->ShowNewOrders();
    // PO1's row for customer two is the only one with that name, and descending order puts it
    // before the rows for customer one.
    EXPECT_EQ(Rows(*screen).first(), QStringLiteral("PO1|PO customer two|3|2"));
    Box(*screen, "chkNewCustomer")->setChecked(false);
    screen->OrdersTab()->ShowNewOrders();
    // Without its box customerdesc is no longer in the statement, so ShowNewOrders() takes it out
    // of the grid's sort as well and keeps orderno. The rows are compared unsorted here, because
    // their order is what is being checked.
    EXPECT_EQ(screen->OrdersTab()->grdAllocate()->SortFields(), QStringLiteral("orderno"));
    EXPECT_EQ(Rows(*screen, "none"), (QStringList{"PO1|-|13|2", "PO2|-|4|0", "PO7|-|8|0"}));
    EXPECT_EQ(messages->count(), 0);
}

TEST_F(ProcessOrders, AGroupingTheDatabaseRefusesShowsTheMessageAndListsUnsorted)
{
    // Stands in for a sort the database will not group: any sorted run orders by a line column.
    struct Restore {
        // Saves the hook when the object is made, which has to happen before the hook is replaced
        // below. The destructor puts it back even if an ASSERT leaves the test early.
        decltype(TfrmOrdersTab::BuildStatement) saved = TfrmOrdersTab::BuildStatement;
        ~Restore() { TfrmOrdersTab::BuildStatement = saved; }
    } restore;
    int built = 0;
    // Builds the real statement and swaps only the sort. OL.QTYNW is a column of the single line
    // that the rows aren't grouped by, so PostgreSQL refuses the statement. Without a sort the
    // statement is left alone, which lets the second attempt succeed.
    TfrmOrdersTab::BuildStatement = [&](const TOpenOrderFilter &f, const TOrderDrills &d, const QString &sort) {
        ++built;
        TOpenOrderStatement s = TCOpenOrders::Build(f, d, sort);
        if (!s.OrderBy.isEmpty())
            s.SQL.replace(QStringLiteral(" order by ") + s.OrderBy, QStringLiteral(" order by OL.QTYNW"));
        return s;
    };
    ScopedScriptedMessages messages;
    {
        auto screen = Open();
        screen->OrdersTab()->grdAllocate()->SetSortFields(QStringLiteral("customerdesc DESC,orderno"));
        // Drops customerdesc from the sort but leaves orderno, so the first statement still has an
        // order by for the stub to replace.
        Box(*screen, "chkNewCustomer")->setChecked(false);
        screen->OrdersTab()->ShowNewOrders();
        ASSERT_EQ(messages->count(), 1);
        EXPECT_EQ(messages->last(), QStringLiteral("You cannot remove a drilldown field and then try to sort by that "
                                                   "column again. Refresh your selection and then sort by a column."));
        // One build for the sorted run that was refused and one for the run without a sort, which
        // also leaves the grid's sort fields empty.
        EXPECT_EQ(built, 2);
        EXPECT_EQ(screen->OrdersTab()->grdAllocate()->SortFields(), QString());
        EXPECT_EQ(Sorted(Rows(*screen, "none")), (QStringList{"PO1|-|13|2", "PO2|-|4|0", "PO7|-|8|0"}));
        EXPECT_TRUE(child<QPushButton>(screen.get(), QStringLiteral("btnShowNewOrders"))->isEnabled());
        // Only the run that came through is logged.
        EXPECT_EQ(testdb::scalar("select count(*) from function_durations where functiondesc = 'ShowNewOrders'"), "1");
    }
}

TEST_F(ProcessOrders, CellColoursFollowStatusAndQuantities)
{
    ScopedScriptedMessages messages;
    auto screen = Open();
    for (int d = 0; d < odCount; ++d)
        screen->OrdersTab()->DrillBox(TOrderDrill(d))->setChecked(false);
    // With no quantity box ticked, the five open orders are listed, and sorting by number fixes
    // which record number belongs to which order.
    Box(*screen, "chkNew")->setChecked(false);
    screen->OrdersTab()->grdAllocate()->SetSortFields(QStringLiteral("orderno"));
    screen->OrdersTab()->ShowNewOrders();
    ASSERT_EQ(Rows(*screen, "none").size(), 5);
    TDBGrid *grid = screen->OrdersTab()->grdAllocate();
    // Calls the grid's colour handler directly for one cell and returns the text colour and the
    // background. The cell starts as black on white, so those colours also mean that the handler
    // changed nothing.
    auto paint = [&](int recNo, const char *field) {
        TGridDrawCell cell;
        cell.RecNo = recNo;
        cell.Column = grid->FindColumn(QLatin1String(field));
        cell.Foreground = Qt::black;
        cell.Background = QColor(Qt::white);
        EXPECT_TRUE(grid->VisitRecord(recNo, [&](TPgQuery &q) { grid->OnDrawColumnCell(*grid, q, cell); }));
        return std::pair{cell.Foreground, cell.Background.color()};
    };
    // Rows: PO1 (1400), PO2 (1410), PO3 (1420), PO5, PO7.
    EXPECT_EQ(paint(1, "orderno").second, QColor(Qt::white));
    // The colour of the order number goes by status: 1410 gives light green and 1420 red, while
    // 1400 above keeps the white background.
    EXPECT_EQ(paint(2, "orderno").second, QColor(0xC8, 0xFF, 0xC8));
    EXPECT_EQ(paint(3, "orderno").second, QColor(0xFF, 0x7F, 0x7F));
    EXPECT_EQ(paint(1, "qtyal").first, QColor(Qt::black));
    EXPECT_EQ(paint(2, "qtypd").first, QColor(Qt::white));
    // PO3 has 5 checked, which gives the cell a stronger green of its own. PO1 has none checked,
    // so the same column stays white there.
    const auto checked = paint(3, "qtyck");
    EXPECT_EQ(checked.second, QColor(0x83, 0xFF, 0x83));
    EXPECT_EQ(checked.first, QColor(Qt::black));
    EXPECT_EQ(paint(1, "qtyck").second, QColor(Qt::white));
    EXPECT_EQ(paint(3, "qtypd").second, QColor(0xC8, 0xFF, 0xC8));
}

TEST_F(ProcessOrders, TargetBinComboFollowsTheCourierBinSetting)
{
    ScopedScriptedMessages messages;
    auto screen = Open();
    auto *bins = child<TJHComboBox>(screen.get(), QStringLiteral("cmbTargetBin"));
    // Changing the page fills the combo. Page 3 is the DU Confirm tab.
    screen->pctrlMain()->setCurrentIndex(3);
    QStringList items;
    // Keeps just the areas of this fixture, as the database may hold other confirm areas.
    for (int i = 0; i < bins->count(); ++i)
        if (bins->itemText(i).startsWith(QLatin1String("POA")))
            items.append(bins->itemText(i) + u'=' + bins->ValueList().value(i));
    // Ordered by area number and then bin number, not by id: POA1 comes first although its bin has
    // the highest id of the three. Bin X1 is missing because its area has confirmarea = 0.
    EXPECT_EQ(items, (QStringList{"POA1 - C1=97103", "POA2 - B1=97102", "POA2 - B2=97101"}));
    EXPECT_EQ(bins->currentIndex(), -1);
    EXPECT_TRUE(bins->isEnabled());

    SetKey("DUCONF_USE_COURIER_BIN", "True");
    // The setting is read again on a page change, so the open screen picks it up without being
    // rebuilt. The combo then shows a fixed text and is locked.
    screen->pctrlMain()->setCurrentIndex(0);
    EXPECT_EQ(bins->currentText(), QStringLiteral("Courier bin [Auto]"));
    EXPECT_FALSE(bins->isEnabled());
}

TEST_F(ProcessOrders, TargetBinComboIsEmptyAndEnabledWithoutAConfirmArea)
{
    // Switches off the confirm areas of the whole database, not just the fixture's, and remembers
    // which they were. The temporary table belongs to the connection, so the update at the end has
    // to run on the same one.
    testdb::exec("create temporary table po_saved as select areaid from areas where confirmarea = 1;"
                 "update areas set confirmarea = 0 where areaid in (select areaid from po_saved)");
    ScopedScriptedMessages messages;
    {
        auto screen = Open();
        // Called directly, because the screen opens on its first page and no page change takes
        // place.
        screen->pctrlMainChange();
        auto *bins = child<TJHComboBox>(screen.get(), QStringLiteral("cmbTargetBin"));
        EXPECT_EQ(bins->count(), 0);
        EXPECT_TRUE(bins->isEnabled());
    }
    testdb::exec("update areas set confirmarea = 1 where areaid in (select areaid from po_saved)");
}

TEST_F(ProcessOrders, DULinesListTheUnitsLinesInTheChosenOrder)
{
    // One unit with two lines, 3 of the first product and 7 of the second, so that sorting by
    // quantity reverses the order by style.
    testdb::exec("insert into items (itemid, productid, customerid) values (97101, 97101, 97101), "
                 "(97102, 97102, 97101) on conflict do nothing;"
                 "insert into huheader (huid, huno, hutypeid, binid) values (97101, 'WPO0001', 4, 97101) "
                 "on conflict do nothing;"
                 "insert into huline (hulineid, huid, itemid, unitqty, statusid) values "
                 "(97101, 97101, 97101, 3, 1110), (97102, 97101, 97102, 7, 1110) on conflict do nothing;");
    ScopedScriptedMessages messages;
    auto screen = Open();
    screen->DUConfirmTab()->ShowDULines(97101);
    auto lines = [&] {
        QStringList rows;
        TPgQuery *q = screen->DUConfirmTab()->DULines();
        for (q->First(); !q->Eof(); q->Next())
            rows.append(q->FieldByName("styleno").AsString() + u'|' + q->FieldByName("departmentdesc").AsString()
                        + u'|' + q->FieldByName("unitqty").AsString());
        return rows;
    };
    EXPECT_EQ(lines(), (QStringList{"POS1|PO dep one|3", "POS2|PO dep two|7"}));
    // The new sort field takes effect with the next ShowDULines(), which builds the list again; 7
    // then comes before 3.
    screen->DUConfirmTab()->grdDULines()->SetSortFields(QStringLiteral("unitqty DESC"));
    screen->DUConfirmTab()->ShowDULines(97101);
    EXPECT_EQ(lines(), (QStringList{"POS2|PO dep two|7", "POS1|PO dep one|3"}));
    // The lines go before the header they belong to.
    testdb::exec("delete from huline where huid = 97101; delete from huheader where huid = 97101");
}

} // namespace
