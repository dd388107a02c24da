/*
 * Runs the order option screens and the classes behind them against the test database: VAS text,
 * sub-pack activation, despatch options and the copying of location data onto orders. A test
 * builds its orders through the stock fixture, calls a class directly or drives its dialog, then
 * reads the tables back with SQL, so it checks what was stored and not only what a widget shows.
 * Questions raised on the way are answered by scripted messages, whose reply has to be set before
 * the call that asks. The fixed ids from 8101 up are shared by the tests, so they are cleared both
 * before and after each one.
 */
#include "stockfixture.h"

#include "core/shell/uScreenRegistry.h"
#include "core/widgets/uCheckListBox.h"
#include "core/widgets/uJHComboBox.h"
#include "orders/options/uOrderOptions.h"
#include "orders/options/ufrmEditOrderVAS.h"
#include "orders/options/ufrmOrderDespatchOptions.h"
#include "orders/options/ufrmSubPacks.h"
#include "orders/options/ufrmUpdateOrdersFromLocations.h"
#include "scriptedmessages.h"
#include "testhelpers.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace order_options_test {

using stockfixture::join;
using stockfixture::scalarInt;

// Service levels 8101/8102, despatch templates 8101..8103 and locations 8101/8102 of
// this file; orders and stock come from the stock fixture.
class OrderOptions : public stockfixture::StockFixture
{
protected:
    void SetUp() override
    {
        StockFixture::SetUp();
        // The fixed ids are cleared before they are inserted, because rows left by a run that
        // stopped halfway would collide with the inserts below.
        cleanUp();
        testdb::exec("insert into servicelevels (servicelevelid, servicelevelcode, serviceleveldesc) values "
                     "(8101, 'OOSL1', 'Options one'), (8102, 'OOSL2', 'Options two');"
                     "insert into labeltemplates (templateid, templatedesc, templatetype) values "
                     "(8101, 'OO despatch A', 'DESPATCH'), (8102, 'OO despatch B', 'DESPATCH'), "
                     "(8103, 'OO despatch C', 'DESPATCH')");
        b = building();
        binId = bin(area(b));
        itemA = item("OOA");
    }

    void TearDown() override
    {
        // Rows hanging on this test's orders go before the base class tears down, while m_orders
        // and the order lines are still there. The orderlinesub delete finds its rows through
        // orderline and would match nothing once those lines were gone.
        cleanUp();
        testdb::exec("delete from ordertemplates where orderid in (" + join(m_orders) + ");"
                     "delete from orderlinesub where orderlineid in (select orderlineid from orderline where orderid in (" +
                     join(m_orders) + "));"
                     "delete from orderheadersub where orderid in (" + join(m_orders) + ");"
                     "delete from datahistory where tablename = 'ORDERHEADER' and primarykeyvalue in (" + join(m_orders) +
                     ")");
        StockFixture::TearDown();
    }

    static void cleanUp()
    {
        // Rows that point at a location, template or service level are deleted or set to null
        // before the row they point at. Orders only lose their service level here, since they
        // belong to the stock fixture. Deletes that match nothing do no harm, so this can run on a
        // clean database as well.
        testdb::exec("delete from locationtemplates where locationid between 8101 and 8109;"
                     "delete from locations where locationid between 8101 and 8109;"
                     "delete from ordertemplates where templateid between 8101 and 8109;"
                     "delete from labeltemplates where templateid between 8101 and 8109;"
                     "update orderheader set servicelevelid = null where servicelevelid in (8101, 8102);"
                     "delete from servicelevels where servicelevelid in (8101, 8102)");
    }

    int orderOf(int ol) { return scalarInt("select orderid from orderline where orderlineid = " + num(ol)); }
    int newOrder() { return orderOf(orderLine()); }
    // The column text is pasted into the select as it stands, so a caller may pass a whole
    // expression. Tests use this for coalesce(vastext, '<null>'), which tells a null apart from an
    // empty text.
    std::string orderCol(int order, const std::string &column)
    {
        return testdb::scalar("select " + column + " from orderheader where orderid = " + num(order));
    }
    std::string lineCol(int ol, const std::string &column)
    {
        return testdb::scalar("select " + column + " from orderline where orderlineid = " + num(ol));
    }
    int productOf(int itemId) { return scalarInt("select productid from items where itemid = " + num(itemId)); }

    // An order line of itemA in the status, with a version 1 asking for versionQty (none
    // when 0) and stock linked to it in one HU: packed units in 1300 and allocated ones
    // in 1100. Returns the line.
    int subPackLine(int orderStatus, int packed, int versionQty, int allocated = 0)
    {
        const int ol = orderLine();
        const int order = orderOf(ol);
        // The line's quantities are made to agree with the stock linked further down: 4 packed and
        // 1 allocated give qtyordered 5, qtypd 4 and qtyal 1. The order gets versions 1 and 2, but
        // only version 1 can receive line instructions, so version 2 serves as the one that must
        // stay untouched.
        testdb::exec("update orderheader set statusid = " + num(orderStatus) + " where orderid = " + num(order) +
                     ";update orderline set productid = " + num(productOf(itemA)) + ", qtyordered = " +
                     num(packed + allocated) + ", qtynw = 0, qtyal = " + num(allocated) + ", qtypd = " + num(packed) +
                     ", qtypa = 0 where orderlineid = " + num(ol) +
                     ";insert into orderheadersub (orderid, subpackversion, filename, importdate) values (" +
                     num(order) + ", 1, 'v1.csv', now()), (" + num(order) + ", 2, 'v2.csv', now())");
        // With 0 the version exists in orderheadersub but has no quantity for this line, which is
        // the case activation has to refuse as missing instructions.
        if (versionQty)
            testdb::exec("insert into orderlinesub (orderlineid, subpackversion, destlocationid, qtyordered) values (" +
                         num(ol) + ", 1, 1, " + num(versionQty) + ")");
        const int h = hu(binId);
        if (packed)
            packedLine = line(h, itemA, packed, 1300, ol);
        if (allocated)
            line(h, itemA, allocated, 1100, ol);
        huId = h;
        return ol;
    }

    // Returns the text of the failure, or an empty string when the activation went through, so a
    // test can compare refusals and success in the same way.
    QString activate(int order, int version)
    {
        return stockfixture::failureOf(([&] { TCSubPacks(*core, *query).Activate(order, version); }));
    }

    // packedLine and huId describe the latest subPackLine call only. A test that makes several
    // lines must read them before the next call, and packedLine keeps its old value when nothing
    // is packed.
    int b = 0, binId = 0, itemA = 0, packedLine = 0, huId = 0;
};

// --- VAS ------------------------------------------------------------------------------

TEST_F(OrderOptions, TheVASFlagFollowsTheTrimmedText)
{
    const int order = newOrder();
    // An empty vasText stands for a null column. The cases run on one order in this sequence, so
    // the null and blank texts also have to clear the "Gift wrap" and the flag 1 stored by the
    // first case.
    struct Case
    {
        QString text;
        std::string vas, vasText;
    } cases[] = {{QStringLiteral("  Gift wrap  "), "1", "Gift wrap"}, {QString(), "0", ""}, {QStringLiteral("   "), "0", ""}};
    for (const Case &c : cases) {
        TCOrderVAS(*core, *query).Save(order, c.text);
        EXPECT_EQ(orderCol(order, "vas"), c.vas) << c.text.toStdString();
        EXPECT_EQ(orderCol(order, "coalesce(vastext, '<null>')"), c.vasText.empty() ? "<null>" : c.vasText);
    }
}

// Drives the same print click twice with an unsaved text. After No the report stays closed and the
// column stays null; after Yes the text and its flag are stored and the report is opened once.
TEST_F(OrderOptions, PrintAsksToSaveFirstAndNoDoesNothing)
{
    ScopedScriptedMessages messages;
    // The stand-in stays registered for the rest of the process, so it keeps no reference.
    static int opened = 0;
    // The initialiser of a static runs once per process, so the counter is set back by hand for a
    // repeated run of this test.
    opened = 0;
    gScreenRegistry().registerScreen(QStringLiteral("TfrmRepOrderVAS"), [](QWidget *owner) -> QWidget * {
        ++opened;
        auto *report = new QWidget(owner);
        auto *edit = new QLineEdit(report);
        edit->setObjectName(QStringLiteral("edtOrderNo"));
        return report;
    });
    const int order = newOrder();
    TfrmEditOrderVAS dialog;
    dialog.OrderID = order;
    dialog.SetOrderNo(QString::fromStdString(orderCol(order, "orderno")));
    dialog.show();
    ASSERT_TRUE(dialog.btnPrint()->isEnabled());
    dialog.memVAS()->setPlainText(QStringLiteral("Labels on every carton"));

    // The reply is set before the click because the question is asked and answered inside
    // btnPrintClick.
    messages->answer(mrNo);
    dialog.btnPrintClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Do you want to save your changes before viewing the report?"));
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(orderCol(order, "coalesce(vastext, '<null>')"), "<null>");

    messages->answer(mrYes);
    dialog.btnPrintClick();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(orderCol(order, "vastext"), "Labels on every carton");
    EXPECT_EQ(orderCol(order, "vas"), "1");
    dialog.close();
}

// --- sub-packs ------------------------------------------------------------------------

TEST_F(OrderOptions, ActivationRefusesOpenUnitsAndUncoveredLines)
{
    // The 4 packed units cover the 4 of the version, so the single allocated unit is the only
    // thing left to refuse.
    const int allocatedLine = subPackLine(1410, 4, 4, 1);
    EXPECT_EQ(activate(orderOf(allocatedLine), 1), QStringLiteral("There are 1 unit(s) in ALLOCATED status."));

    const int uncovered = subPackLine(1410, 5, 0);
    EXPECT_EQ(activate(orderOf(uncovered), 1),
              QStringLiteral("Sub-pack version instructions not found. Contact your systems administrator."));

    // 5 units are packed and linked, while version 1 asks for 8. Activation can send a surplus
    // back but cannot make up a shortage, so the order is refused with both quantities in the
    // text.
    const int small = subPackLine(1410, 5, 8);
    EXPECT_EQ(activate(orderOf(small), 1),
              QStringLiteral("The SOH quantity (5) must be greater than or equal to the sub-pack version quantity (8) "
                             "for this product (SKU%1).")
                  .arg(productOf(itemA)));

    // A bare order line with no huline linked to it. It is refused for the missing stock, a
    // different text from the one for missing version instructions.
    const int noStock = orderLine();
    EXPECT_EQ(activate(orderOf(noStock), 1), QStringLiteral("No stock found linked to this order."));
    for (int ol : {allocatedLine, uncovered, small})
        EXPECT_EQ(orderCol(orderOf(ol), "coalesce(subpackversion, 0)"), "0");
}

// Version 1 wants 7 of the 10 packed units, so 3 move from qtypd to qtypa. In stock the packed
// line keeps its id and drops to 7, and the other 3 become a new line in status 1111 in the same
// HU, still linked to the same order line.
TEST_F(OrderOptions, ExcessPackedUnitsGoBackToPacking)
{
    const int ol = subPackLine(1410, 10, 7);
    const int order = orderOf(ol);
    ASSERT_EQ(activate(order, 1), QString());
    EXPECT_EQ(lineCol(ol, "qtypd"), "7");
    EXPECT_EQ(lineCol(ol, "qtypa"), "3");
    EXPECT_EQ(testdb::scalar("select unitqty from huline where hulineid = " + num(packedLine)), "7");
    EXPECT_EQ(testdb::scalar("select string_agg(unitqty || '/' || statusid || '/' || orderlineid, ',') from huline "
                             "where huid = " + num(huId) + " and hulineid <> " + num(packedLine)),
              "3/1111/" + num(ol));
    EXPECT_EQ(orderCol(order, "subpackversion"), "1");
    // Only the activated version carries the user who did it. Version 2 has no activateuid and
    // reads as 0 through the coalesce.
    EXPECT_EQ(testdb::scalar("select string_agg(subpackversion || ':' || coalesce(activateuid, 0), ',' order by "
                             "subpackversion) from orderheadersub where orderid = " + num(order)),
              "1:" + num(kUser) + ",2:0");

    // Again: still the active one, stamped anew, nothing more moved.
    testdb::exec("update orderheadersub set activatedate = now() - interval '1 day' where orderid = " + num(order));
    // The activation date was set back a day, so a date within the last hour can only come from
    // this second call. The packed quantity is already 7, which leaves no surplus to move, and
    // qtypa has to stay at 3 and not grow to 6.
    ASSERT_EQ(activate(order, 1), QString());
    EXPECT_EQ(testdb::scalar("select activatedate > now() - interval '1 hour' from orderheadersub where orderid = " +
                             num(order) + " and subpackversion = 1"),
              "t");
    EXPECT_EQ(lineCol(ol, "qtypa"), "3");
}

TEST_F(OrderOptions, TheDialogActivatesOnlyWithTheRightAndAnOpenOrder)
{
    ScopedScriptedMessages messages;
    messages->setStrict(true);
    const int ol = subPackLine(1410, 6, 6);
    const int order = orderOf(ol);
    // The first case lacks the right, the second has it but shows the order in status 1500, and
    // the third has both the right and status 1400. The allowed case must come last, because it
    // sets the subpackversion that the refused ones expect to find unset.
    struct Case
    {
        QStringList rights;
        int status;
        bool allowed;
    } cases[] = {{{}, 1410, false}, {{QStringLiteral("ActivateSubPack")}, 1500, false},
                 {{QStringLiteral("ActivateSubPack")}, 1400, true}};
    for (const Case &c : cases) {
        // The session is declared before the dialog so that its rights are in force when the
        // dialog is built, and it outlives the dialog at the end of each round.
        TestSession session(1, c.rights);
        TfrmSubPacks dialog;
        dialog.OrderID = order;
        // The status is given to the dialog only. The order keeps 1410 in the database throughout,
        // so the differing results come from what the dialog was told.
        dialog.OrderStatusID = c.status;
        dialog.show();
        EXPECT_EQ(dialog.qryVersions()->RecordCount(), 2);
        EXPECT_EQ(dialog.btnActivate()->isEnabled(), c.allowed);
        EXPECT_EQ(dialog.miActivate()->isEnabled(), c.allowed);
        if (c.allowed)
            messages->answer(mrYes);
        // Called directly, past the disabled button and menu entry, to show that the method
        // refuses by itself when the right or the status is missing.
        dialog.ActivateSelected();
        EXPECT_EQ(dialog.Activated(), c.allowed);
        EXPECT_EQ(orderCol(order, "coalesce(subpackversion, 0)"), c.allowed ? "1" : "0");
        dialog.close();
    }
    // One question over three rounds: the two refused rounds returned without asking for
    // confirmation.
    EXPECT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->last(), QStringLiteral("Are you sure to activate sub-pack version 1?"));
}

// --- despatch options -----------------------------------------------------------------

TEST_F(OrderOptions, TheServiceLevelAndCourierArePreselectedOnlyWhenOne)
{
    const int o1 = newOrder(), o2 = newOrder();
    // Expected 0 means that nothing is selected. 8101 with 8102 is ambiguous and selects nothing,
    // 8101 with null selects 8101 because an order without a level does not count against it, and
    // two orders with 8102 select 8102. Both orders have courier 2 in each case, so OTHER is
    // always preselected.
    struct Case
    {
        const char *sl1, *sl2;
        int expected;
    } cases[] = {{"8101", "8102", 0}, {"8101", "null", 8101}, {"8102", "8102", 8102}};
    for (const Case &c : cases) {
        testdb::exec(std::string("update orderheader set servicelevelid = ") + c.sl1 + ", courierid = 2 where orderid = " +
                     num(o1) + ";update orderheader set servicelevelid = " + c.sl2 +
                     ", courierid = 2 where orderid = " + num(o2));
        TfrmOrderDespatchOptions dialog;
        // For several orders the single id is -1 and the list carries the orders; the number box
        // then shows [multi] and no order number.
        dialog.Prepare(-1, {o1, o2});
        EXPECT_EQ(dialog.edtOrderNo()->text(), QStringLiteral("[multi]"));
        EXPECT_EQ(dialog.cmbServiceLevel()->currentIndex() < 0 ? 0 : dialog.cmbServiceLevel()->ActualInt(), c.expected);
        EXPECT_EQ(dialog.cmbCourier()->currentText(), QStringLiteral("OTHER"));
    }
    // These are the reverse of what the dialog writes for several orders with both boxes left
    // alone, as the saving test shows (1 and 0). The ticks seen here must therefore have been read
    // from the order.
    testdb::exec("update orderheader set printdespatchnote = 0, printconsignmentnote = 1 where orderid = " + num(o1));
    TfrmOrderDespatchOptions one;
    one.Prepare(o1);
    EXPECT_EQ(one.edtOrderNo()->text(), QString::fromStdString(orderCol(o1, "orderno")));
    EXPECT_FALSE(one.chkDespatchNote()->isChecked());
    EXPECT_TRUE(one.chkConsignmentNote()->isChecked());
}

TEST_F(OrderOptions, SavingWritesTheTemplatesOfEveryOrderAndTheOptions)
{
    ScopedScriptedMessages messages;
    const QList<int> orders{newOrder(), newOrder(), newOrder()};
    testdb::exec("insert into ordertemplates (orderid, templateid) values (" + num(orders[0]) + ", 8103)");
    TfrmOrderDespatchOptions dialog;
    dialog.Prepare(-1, orders);
    TCheckListBox *list = dialog.lstTemplates();
    for (int i = 0; i < list->Count(); ++i) {
        const int id = list->Object(i).toInt();
        if (id >= 8101 && id <= 8103) {
            // 8103 belongs to just one of the three orders and still comes up ticked, so the list
            // shows the templates used by at least one order of the selection.
            EXPECT_EQ(list->Checked(i), id == 8103) << id;
        }
        // Sets each entry in the list, not only those of this file, so a template from elsewhere
        // in the database cannot stay ticked and upset the count below.
        list->SetChecked(i, id == 8101 || id == 8102);
    }
    dialog.cmbServiceLevel()->setCurrentIndex(int(dialog.cmbServiceLevel()->ValueList().indexOf(QStringLiteral("8102"))));
    dialog.cmbCourier()->setCurrentIndex(dialog.cmbCourier()->findText(QStringLiteral("OTHER")));
    dialog.btnOKClick();
    EXPECT_EQ(messages->count(), 0) << messages->last().toStdString();
    EXPECT_EQ(dialog.ModalResult(), mrOk);
    const std::string ids = join({orders[0], orders[1], orders[2]});
    // Three orders with two ticked templates give 6 rows. With no 8103 left, this shows that
    // saving replaces the templates of an order and does not add to them.
    EXPECT_EQ(scalarInt("select count(*) from ordertemplates where orderid in (" + ids + ")"), 6);
    EXPECT_EQ(scalarInt("select count(*) from ordertemplates where orderid in (" + ids + ") and templateid = 8103"), 0);
    // distinct folds equal orders into one group, so the result reads as service level 8102,
    // courier 2, despatch note on and consignment note off.
    EXPECT_EQ(testdb::scalar("select string_agg(distinct servicelevelid || '/' || courierid || '/' || printdespatchnote "
                             "|| '/' || printconsignmentnote, ',') from orderheader where orderid in (" + ids + ")"),
              "8102/2/1/0");
}

TEST_F(OrderOptions, SaveRefusalsWriteNothing)
{
    ScopedScriptedMessages messages;
    const int o1 = newOrder(), o2 = newOrder();
    testdb::exec("update orderheader set desthub = 'H1' where orderid = " + num(o1) +
                 ";insert into ordertemplates (orderid, templateid) values (" + num(o1) + ", 8101), (" + num(o2) +
                 ", 8102)");
    setKey("PREVENT_DUCONF_NO_DESP_LABELS", "1");
    // The choice is filled in one field at a time, and each addition brings up the next refusal:
    // service level first, then courier, then the destination hub. With SUN only o1 has a desthub,
    // so the pair is refused while o1 alone passes with an empty text.
    TCDespatchOptions options(*core, *query);
    TDespatchChoice choice;
    EXPECT_EQ(options.Refusal({o1, o2}, choice), QStringLiteral("Please select a service level first"));
    choice.ServiceLevelID = 8101;
    EXPECT_EQ(options.Refusal({o1, o2}, choice), QStringLiteral("Please select a default courier first"));
    choice.CourierID = 1;
    choice.CourierName = QStringLiteral("SUN");
    EXPECT_EQ(options.Refusal({o1, o2}, choice),
              QStringLiteral("The destination HUB of some orders has not been populated from the SUN database - please "
                             "contact your network administrator"));
    EXPECT_EQ(options.Refusal({o1}, choice), QString());

    // The courier changes to OTHER to get past the hub check, which would refuse o2 before the
    // question about labels is reached. The choice holds no templates, so Save asks, and No has to
    // leave both template rows and the service level as they were.
    choice.CourierID = 2;
    choice.CourierName = QStringLiteral("OTHER");
    messages->answer(mrNo);
    EXPECT_FALSE(options.Save({o1, o2}, choice));
    EXPECT_EQ(messages->last(), QStringLiteral("You have not selected any despatch labels. Do you want to continue?"));
    EXPECT_EQ(testdb::scalar("select string_agg(orderid || ':' || templateid, ',' order by orderid) from ordertemplates "
                             "where orderid in (" + num(o1) + "," + num(o2) + ")"),
              num(o1) + ":8101," + num(o2) + ":8102");
    EXPECT_EQ(orderCol(o1, "coalesce(servicelevelid, 0)"), "0");

    // A failing write keeps its text for the caller.
    TfrmOrderDespatchOptions dialog;
    dialog.Prepare(o1);
    // Makes the database refuse each insert into ordertemplates, so the save fails partway through
    // its writes.
    testdb::exec("create or replace function oo_fail() returns trigger language plpgsql as $$ begin "
                 "raise exception 'OO write refused'; end $$;"
                 "create trigger oo_fail before insert on ordertemplates for each row execute function oo_fail()");
    // Ticking only 8102 means the save has to replace the stored 8101. The insert it needs is what
    // sets off the trigger.
    for (int i = 0; i < dialog.lstTemplates()->Count(); ++i)
        dialog.lstTemplates()->SetChecked(i, dialog.lstTemplates()->Object(i).toInt() == 8102);
    dialog.cmbServiceLevel()->setCurrentIndex(int(dialog.cmbServiceLevel()->ValueList().indexOf(QStringLiteral("8101"))));
    dialog.cmbCourier()->setCurrentIndex(dialog.cmbCourier()->findText(QStringLiteral("OTHER")));
    dialog.btnOKClick();
    // Dropped before the results are checked, since the trigger sits on a shared table and would
    // break the inserts of later tests.
    testdb::exec("drop trigger oo_fail on ordertemplates; drop function oo_fail()");
    EXPECT_TRUE(dialog.LastError().contains(QStringLiteral("OO write refused"))) << dialog.LastError().toStdString();
    EXPECT_EQ(dialog.ModalResult(), mrCancel);
    // The old template is still there, so whatever the save had removed before the failing insert
    // was undone with it.
    EXPECT_EQ(scalarInt("select count(*) from ordertemplates where orderid = " + num(o1) + " and templateid = 8101"), 1);
}

// --- update from locations ------------------------------------------------------------

TEST_F(OrderOptions, UpdateFromLocationsCopiesAndCutsTheLocationData)
{
    const int o1 = newOrder(), o2 = newOrder();
    // The location is found by destno matching locationno. The values test the edges: a name of 40
    // letters has to be cut to 30, the blank second name has to replace 'old' with null, and
    // address3 has to land in destcity. Only o1 starts with a template, 8103, which must give way
    // to the location's 8101 and 8102.
    testdb::exec("insert into locations (locationid, locationno, locationname1, locationname2, address1, address3, "
                 "postalcode, countrycode, telephone, checkmethodid, vas, vastext, subpack) values "
                 "(8101, 'OOLOC1', '" + std::string(40, 'N') + "', '  ', 'Street 1', 'Town', 'PC1', 'NZ', '555', 0, 1, "
                 "'Tags', 1);"
                 "insert into locationtemplates (locationid, templateid) values (8101, 8101), (8101, 8102);"
                 "update orderheader set destno = 'OOLOC1', destname2 = 'old' where orderid in (" + num(o1) + "," +
                 num(o2) + ");"
                 "insert into ordertemplates (orderid, templateid) values (" + num(o1) + ", 8103)");
    // Default options update all the parts checked below: address, checking method, VAS, sub-pack
    // and label templates.
    TCUpdateOrdersFromLocations(*core, *query).Update({o1, o2}, {});
    for (int order : {o1, o2}) {
        EXPECT_EQ(orderCol(order, "destname1"), std::string(30, 'N'));
        EXPECT_EQ(orderCol(order, "coalesce(destname2, '<null>') || '/' || destaddress1 || '/' || destcity || '/' || "
                                  "destpostalcode || '/' || destcountrycode || '/' || desttelephone || '/' || "
                                  "checkmethodid || '/' || vas || '/' || vastext || '/' || subpack"),
                  "<null>/Street 1/Town/PC1/NZ/555/0/1/Tags/1");
        EXPECT_EQ(testdb::scalar("select string_agg(templateid::text, ',' order by templateid) from ordertemplates "
                                 "where orderid = " + num(order)),
                  "8101,8102");
    }

    // Only what is ticked changes.
    testdb::exec("update locations set locationname1 = 'Renamed', vas = 0, vastext = null where locationid = 8101");
    // Four of the options are switched off and VAS keeps its default. The renamed location must
    // therefore not reach destname1, which stays at 30 letters, while vas drops to 0 and the old
    // vastext becomes null.
    TLocationUpdateOptions vasOnly;
    vasOnly.Address = vasOnly.CheckingMethod = vasOnly.SubPack = vasOnly.LabelTemplates = false;
    TCUpdateOrdersFromLocations(*core, *query).Update({o1}, vasOnly);
    EXPECT_EQ(orderCol(o1, "destname1 || '/' || vas || '/' || coalesce(vastext, '<null>')"),
              std::string(30, 'N') + "/0/<null>");
}

TEST_F(OrderOptions, OneOrderWithoutItsLocationRefusesTheWholeUpdate)
{
    ScopedScriptedMessages messages;
    const int o1 = newOrder(), o2 = newOrder();
    testdb::exec("insert into locations (locationid, locationno, locationname1) values (8101, 'OOLOC1', 'Known');"
                 "update orderheader set destno = 'OOLOC1', destname1 = 'old' where orderid = " + num(o1) +
                 ";update orderheader set destno = 'OONONE' where orderid = " + num(o2));
    TfrmUpdateOrdersFromLocations dialog;
    dialog.OrderIDs = {o1, o2};
    dialog.btnUpdateClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Order ") + QString::fromStdString(orderCol(o2, "orderno")) +
                                    QStringLiteral(" with destination number OONONE does not have a location record "
                                                   "in the location base data (anymore)."));
    // o1 has a valid location and would have become 'Known'. It keeps 'old' because the missing
    // location of o2 stops the update for the whole selection.
    EXPECT_EQ(orderCol(o1, "destname1"), "old");
    EXPECT_TRUE(dialog.btnUpdate()->isEnabled());

    // o2 still has no location, yet the message is now about the options, so the ticks are checked
    // before the locations are.
    for (QCheckBox *box : {dialog.chkAddress(), dialog.chkCheckingMethod(), dialog.chkVAS(), dialog.chkSubpack(),
                           dialog.chkLabelTemplates()})
        box->setChecked(false);
    dialog.btnUpdateClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Please select at least one option to update"));
}

} // namespace order_options_test
