/*
 * Drives the shipment tab of the order processing screen through its own click handlers and checks
 * the outcome in its lists, in the recorded messages and in the database. DU() writes an order
 * with one DU and notes its client; Screen() then opens a session for the clients noted so far, so
 * DUs have to be made first. Two static hooks of the tab, the shipment editor and the destination
 * picker, are replaced so that no dialog waits for a user. Shipments made through the editor hook
 * are collected in made, which the tests index in order of creation and TearDown uses to clean up.
 */
#include <gtest/gtest.h>

#include "core/widgets/uJHComboBox.h"
#include "despatch/processing/ufrmProcessOrders.h"
#include "despatch/shipments/ufrmEditShipment.h"
#include "despatch/shipments/ufrmShipmentDestinations.h"
#include "despatch/shipments/ufrmShipmentTab.h"
#include "platform/grid/dbgrid.h"
#include "scriptedmessages.h"
#include "stockfixture.h"
#include "testhelpers.h"

#include <QAction>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

using namespace stockfixture;

// Confirmed DUs of orders of clients made per test in a shipping area; the editor is
// answered with OK as it shows.
class ShipmentTab : public StockFixture
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, then the rows below, because the area made for shipBin
        // refers to area type 97188. The conflict clauses let rows left by an interrupted run be
        // used again.
        StockFixture::SetUp();
        testdb::exec("insert into areatypes (areatypeid, areatypedesc) values (97188, 'Shipping') on conflict do nothing;"
                     "insert into couriers (courierid, couriername, courierdesc, createuid, createdate) values "
                     "(97188, 'ST one', 'ST one', 0, now()) on conflict do nothing;"
                     "insert into locations (locationid, locationno, locationname1, locationtypeid) values "
                     "(97188, 'STLOC', 'ST destination', 2) on conflict do nothing");
        shipBin = bin(area(building(), "areatypeid = 97188"));
        // Puts the settings into a known state, so a test changes just the one it is about. Tests
        // also change them while the screen is open, and the next click or reload goes by the new
        // value.
        for (const char *key : {"DUSHIP_SINGLEDEST", "DUSHIP_SINGLEORDER", "DUSHIP_SINGLEHUB", "CREATE_EMPTY_SHIPMENTS"})
            setKey(key, "0");
        setKey("DUSHIP_DUCONFIRMED", "1");
        setKey("SHIPMENT_AREAID", "1");
        // Kept before the hook is replaced: the replacement captures this fixture, so leaving it
        // installed would let later code call into a destroyed object.
        savedEditor = TfrmShipmentTab::ShowShipmentEditor;
        TfrmShipmentTab::ShowShipmentEditor = [this](TfrmEditShipment &editor) {
            editor.show();
            // An empty shipment has no order to propose its courier.
            if (editor.cmbCouriers()->currentIndex() < 0)
                editor.cmbCouriers()->setCurrentIndex(int(editor.cmbCouriers()->ValueList().indexOf(QStringLiteral("97188"))));
            editor.btnOKClick();
            // Noted whatever the result of OK, so made grows by one per opened editor. A test can
            // therefore read an empty made as proof that the editor was not reached.
            made.push_back(editor.ShipmentID);
            return editor.ModalResult();
        };
    }

    void TearDown() override
    {
        TfrmShipmentTab::ShowShipmentEditor = savedEditor;
        TfrmShipmentTab::SelectShipmentDestinations = savedPicker;
        // The screen is a local of the test body and is already destroyed here, so the session
        // outlives the form that works under it.
        session.reset();
        // Runs from the referring rows to the referred ones: DUs let go of their shipment and
        // destinations are deleted before the shipments themselves. Clearing courierid on the
        // orders is what lets courier 97188 be deleted further down.
        testdb::exec("update orderheader set clientid = null, courierid = null where orderid in (" + join(myOrders) + ");"
                     "update huheader set shipmentid = null where huid in (" + join(m_hus) + ");"
                     "delete from shipment_locations where shipmentid in (" + join(made) + ");"
                     "delete from shipments where shipmentid in (" + join(made) + ")");
        StockFixture::TearDown();
        // Waits for the base fixture to finish, since the area it made still names area type 97188
        // until then.
        testdb::exec("delete from locations where locationid = 97188; delete from couriers where courierid = 97188;"
                     "delete from areatypes where areatypeid = 97188");
    }

    // Makes one DU with a single line of quantity 1 on an order of its own and returns its huid.
    // The order takes its client from the customer of the item, so DUs of different items can
    // belong to different clients. Calls append to myOrders in step: after a, b and c, myOrders[1]
    // is the order of b.
    int DU()
    {
        const int it = item();
        const int ol = orderLine();
        const int o = scalarInt("select orderid from orderline where orderlineid = " + num(ol));
        myOrders.push_back(o);
        testdb::exec("update orderheader set courierid = 97188, clientid = (select c.clientid from items i join customers c "
                     "on c.customerid = i.customerid where i.itemid = " + num(it) + ") where orderid = " + num(o));
        clients.append(QString::fromStdString(Of("select clientid from orderheader where orderid = " + num(o))));
        const int du = hu(HUSpec{shipBin, 4});
        line(du, it, 1, 1320, ol);
        return du;
    }

    // Opens the screen for a user who has the two listed actions and may see the clients collected
    // by DU(). A DU made after this call has a client the session was not given.
    std::unique_ptr<TfrmProcessOrders> Screen()
    {
        session = std::make_unique<TestSession>(0, QStringList{"CreateShipment", "AddDUToShipment"}, clients.join(u','),
                                                kUser);
        auto screen = std::make_unique<TfrmProcessOrders>();
        screen->show();
        screen->ShipmentTab()->ShowShipments();
        screen->ShipmentTab()->ShowUnassignedShipDUs();
        return screen;
    }

    // Makes the selection exactly the given DUs, as far as they are listed. The old selection is
    // dropped first; an empty list therefore just clears it. A DU missing from the grid is passed
    // over silently, so a test that depends on it has to check SelectedCount().
    static void Select(TfrmProcessOrders &screen, std::initializer_list<int> dus)
    {
        TDBGrid *grid = screen.ShipmentTab()->grdUnassignedShipDUHeaders();
        for (int r : grid->SelectedRecNos())
            grid->SelectRecord(r, false);
        // Record numbers start at 1, hence the inclusive upper bound; an empty list skips the
        // loop.
        for (int r = 1; r <= screen.ShipmentTab()->dtUnassignedShipDUHeaders()->RecordCount(); ++r)
            grid->VisitRecord(r, [&](TPgQuery &q) {
                if (std::find(dus.begin(), dus.end(), q.FieldByName("huid").AsInteger()) != dus.end())
                    grid->SelectRecord(r);
            });
    }

    std::string Of(const std::string &sql) { return testdb::scalar(sql); }
    // Counts in the database and not in the screen's lists, so it shows what was really stored.
    // The count comes back as text, to be compared with "2" and not 2.
    std::string Linked(int shipment) { return Of("select count(*) from huheader where shipmentid = " + num(shipment)); }

    // The shipment list on the shipment; false when it is not listed.
    static bool OnShipment(TfrmProcessOrders &screen, int shipment)
    {
        // Locate also moves the current row, which is the shipment the menu handlers work on.
        // Tests call this both to check the list and to aim the next click.
        return screen.ShipmentTab()->dtShipments()->Locate(QStringLiteral("shipmentid"), shipment);
    }
    // The position of each shipment in the list, in the list's order.
    static std::vector<int> Order(TfrmProcessOrders &screen, const std::vector<int> &shipments)
    {
        std::vector<int> order;
        TPgQuery *list = screen.ShipmentTab()->dtShipments();
        // Leaves the list past its last row, so a shipment must be located again before a menu
        // handler is called.
        for (list->First(); !list->Eof(); list->Next())
            if (std::find(shipments.begin(), shipments.end(), list->FieldByName("shipmentid").AsInteger()) != shipments.end())
                order.push_back(list->FieldByName("shipmentid").AsInteger());
        return order;
    }

    decltype(TfrmShipmentTab::ShowShipmentEditor) savedEditor;
    decltype(TfrmShipmentTab::SelectShipmentDestinations) savedPicker = TfrmShipmentTab::SelectShipmentDestinations;
    std::unique_ptr<TestSession> session;
    std::vector<int> made, myOrders;
    QStringList clients;
    int shipBin = 0;
};

TEST_F(ShipmentTab, EmptyShipmentsNeedTheirSetting)
{
    const int du = DU();
    ScopedScriptedMessages messages;
    auto screen = Screen();
    Select(*screen, {du});
    // The argument true asks for an empty shipment, false for one with the selected DUs. Here the
    // setting is refused although a DU is selected.
    screen->ShipmentTab()->btnCreateNewShipmentClick(true);
    EXPECT_EQ(messages->last(), QStringLiteral("Empty shipments not allowed. Please review your system settings."));
    Select(*screen, {});
    screen->ShipmentTab()->btnCreateNewShipmentClick(false);
    EXPECT_EQ(messages->last(), QStringLiteral("Please select at least one DU first"));
    EXPECT_TRUE(made.empty());

    setKey("CREATE_EMPTY_SHIPMENTS", "1");
    Select(*screen, {du});
    screen->ShipmentTab()->btnCreateNewShipmentClick(true);
    ASSERT_EQ(made.size(), 1u) << messages->last().toStdString();
    // The DU was selected during the click, yet none is linked: an empty shipment ignores the
    // selection.
    EXPECT_EQ(Linked(made[0]), "0");
    EXPECT_EQ(Of("select statusid from shipments where shipmentid = " + num(made[0])), "1500");
}

TEST_F(ShipmentTab, DUsOfTwoClientsMakeAMultipleClientsShipmentAndRemovingTheLastDeletesIt)
{
    const int a = DU(), b = DU();
    ScopedScriptedMessages messages;
    auto screen = Screen();
    Select(*screen, {a, b});
    screen->ShipmentTab()->btnCreateNewShipmentClick(false);
    ASSERT_EQ(made.size(), 1u);
    const int shipment = made[0];
    EXPECT_EQ(Linked(shipment), "2");
    TPgQuery *list = screen->ShipmentTab()->dtShipments();
    bool found = false;
    // Stopping at the match matters beyond the flag: the list stays on this shipment, and the
    // delete and remove clicks below act on the current row.
    for (list->First(); !list->Eof(); list->Next())
        if (list->FieldByName("shipmentid").AsInteger() == shipment) {
            found = true;
            break;
        }
    ASSERT_TRUE(found);
    EXPECT_EQ(list->FieldByName("clientname").AsString(), QStringLiteral("(Multiple Clients)"));

    // Deleting a shipment with DUs is refused.
    messages->answer(mrYes);
    screen->ShipmentTab()->mnuDeleteShipmentClick();
    EXPECT_EQ(messages->last(),
              QStringLiteral("The shipment is not empty. Please remove the DU's from this shipment first"));
    // Removing both DUs: the empty shipment without destinations goes with the last one.
    for (int i = 0; i < 2; ++i) {
        // Checked on both passes because the removal works on the current row of this list. The
        // list has to be refreshed by the first click, going from two DUs to one, for the second
        // click to find its DU.
        ASSERT_GT(screen->ShipmentTab()->dtShipmentDUHeaders()->RecordCount(), 0) << i;
        messages->answer(mrYes);
        screen->ShipmentTab()->mnuRemoveDUFromShipmentClick();
    }
    EXPECT_EQ(Linked(shipment), "0");
    // CREATE_EMPTY_SHIPMENTS is still 0 from SetUp and the shipment has no destinations, the two
    // conditions that would keep it.
    EXPECT_EQ(Of("select count(*) from shipments where shipmentid = " + num(shipment)), "0");
}

TEST_F(ShipmentTab, AShipmentWithDestinationsOrTheSettingStaysWhenEmptied)
{
    const int a = DU(), b = DU();
    ScopedScriptedMessages messages;
    auto screen = Screen();
    // One DU per click gives two shipments with one DU each, so a single removal is enough to
    // empty made[0].
    for (int du : {a, b}) {
        Select(*screen, {du});
        screen->ShipmentTab()->btnCreateNewShipmentClick(false);
    }
    ASSERT_EQ(made.size(), 2u);
    testdb::exec("insert into shipment_locations (shipmentid, locationid) values (" + num(made[0]) + ", 97188)");
    // With the setting off, the destination row added above is the one thing left that can keep
    // the emptied shipment.
    setKey("CREATE_EMPTY_SHIPMENTS", "0");
    screen->ShipmentTab()->ShowShipments();
    TPgQuery *list = screen->ShipmentTab()->dtShipments();
    // The empty body is intended: the loop just moves the current row to made[0], whose DUs are
    // then loaded.
    for (list->First(); !list->Eof() && list->FieldByName("shipmentid").AsInteger() != made[0]; list->Next()) {
    }
    screen->ShipmentTab()->ShowShipmentDUHeaders();
    messages->answer(mrYes);
    screen->ShipmentTab()->mnuRemoveDUFromShipmentClick();
    EXPECT_EQ(Of("select count(*) from shipments where shipmentid = " + num(made[0])), "1");
    // The database refuses to delete a shipment its destinations still name.
    for (list->First(); !list->Eof() && list->FieldByName("shipmentid").AsInteger() != made[0]; list->Next()) {
    }
    messages->answer(mrYes);
    // The shipment has no DUs now, so the refusal for a shipment that is not empty does not apply
    // and the delete gets as far as the database.
    screen->ShipmentTab()->mnuDeleteShipmentClick();
    EXPECT_EQ(Of("select count(*) from shipments where shipmentid = " + num(made[0])), "1");
    // Looks for the table name alone and ignores case, because the rest of the text comes from the
    // database.
    EXPECT_NE(messages->last().indexOf(QLatin1String("shipment_locations"), 0, Qt::CaseInsensitive), -1)
        << messages->last().toStdString();
}

TEST_F(ShipmentTab, AfterARefusedEditOrDeleteTheListShowsTheShipmentsAsTheyAre)
{
    const int du = DU();
    setKey("CREATE_EMPTY_SHIPMENTS", "1");
    ScopedScriptedMessages messages;
    auto screen = Screen();
    Select(*screen, {du});
    for (int i = 0; i < 2; ++i)
        screen->ShipmentTab()->btnCreateNewShipmentClick(true);
    ASSERT_EQ(made.size(), 2u) << messages->last().toStdString();
    screen->ShipmentTab()->ShowShipments();
    // Adds to the running session the edit and delete actions that Screen() does not grant.
    gCore->User().FActions << QStringLiteral("EDITSHIPMENT") << QStringLiteral("DELETESHIPMENT");

    // Completed on another station while this list still shows it open.
    ASSERT_TRUE(OnShipment(*screen, made[0]));
    // Written past the screen, so the list still holds the old status. The refusal below shows
    // that the delete checks the stored status and not the listed one.
    testdb::exec("update shipments set statusid = 1550 where shipmentid = " + num(made[0]));
    messages->answer(mrYes);
    screen->ShipmentTab()->mnuDeleteShipmentClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Shipment not open. Cannot delete."));
    // The row disappears without a call to ShowShipments() here, so the refused delete itself has
    // read the list again.
    EXPECT_FALSE(OnShipment(*screen, made[0]));

    // The editor refuses the save and is closed: the list is read again as well.
    ASSERT_TRUE(OnShipment(*screen, made[1]));
    testdb::exec("update shipments set statusid = 1550 where shipmentid = " + num(made[1]));
    // Replaces the fixture's hook for the rest of this test; it opens nothing and adds nothing to
    // made. TearDown puts the saved editor back.
    TfrmShipmentTab::ShowShipmentEditor = [](TfrmEditShipment &) { return mrCancel; };
    screen->ShipmentTab()->mnuEditShipmentClick();
    EXPECT_FALSE(OnShipment(*screen, made[1]));
    // Gives both shipments the status they were created with before TearDown deletes them.
    testdb::exec("update shipments set statusid = 1500 where shipmentid in (" + join(made) + ")");
}

TEST_F(ShipmentTab, TheFirstRefusedLinkUndoesTheWholeClick)
{
    const int a = DU(), b = DU(), c = DU();
    ScopedScriptedMessages messages;
    auto screen = Screen();
    Select(*screen, {a});
    screen->ShipmentTab()->btnCreateNewShipmentClick(false);
    ASSERT_EQ(made.size(), 1u);
    // c is not confirmed any more: its link is refused after b's.
    testdb::exec("update huline set statusid = 1300 where huid = " + num(c));
    screen->ShipmentTab()->ShowUnassignedShipDUs();
    // Switched off for one reload so that the unconfirmed c is listed and can be selected, then on
    // again so that the click applies the rule. With the setting on throughout, c could not be
    // picked and no link would be refused.
    setKey("DUSHIP_DUCONFIRMED", "0");
    screen->ShipmentTab()->ShowUnassignedShipDUs();
    setKey("DUSHIP_DUCONFIRMED", "1");
    Select(*screen, {b, c});
    // Guards the premise: Select() passes over unlisted DUs, and with b alone the click would
    // succeed.
    ASSERT_EQ(screen->ShipmentTab()->grdUnassignedShipDUHeaders()->SelectedCount(), 2);
    messages->answer(mrYes);
    screen->ShipmentTab()->btnAddToShipmentClick();
    EXPECT_TRUE(messages->last().contains(QLatin1String("not in CONFIRMED status"))) << messages->last().toStdString();
    // The one link is that of a. Had the link of b survived the refusal of c, the count would be
    // 2.
    EXPECT_EQ(Linked(made[0]), "1");
}

TEST_F(ShipmentTab, TheDestinationsOfTheShipmentsDUsAreListedOnce)
{
    const int a = DU(), b = DU();
    // Both orders get the same number, name and hub, so two DUs must come out as one destination
    // row.
    testdb::exec("update orderheader set destno = 'STD1', destname1 = 'ST shop', desthub = 'H1' where orderid in (" +
                 join(myOrders) + ")");
    ScopedScriptedMessages messages;
    auto screen = Screen();
    Select(*screen, {a, b});
    screen->ShipmentTab()->btnCreateNewShipmentClick(false);
    ASSERT_EQ(made.size(), 1u);
    TfrmShipmentDestinations form;
    // Set before show(), which is what loads the list; the test calls nothing else to fill it.
    form.ShipmentID = made[0];
    form.show();
    ASSERT_EQ(form.dtDestinations()->RecordCount(), 1);
    EXPECT_EQ(form.dtDestinations()->FieldByName("destno").AsString() + u'|' +
                  form.dtDestinations()->FieldByName("desthub").AsString(),
              QStringLiteral("STD1|H1"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Shipment Destinations"));
}

TEST_F(ShipmentTab, TheDestinationPanelKeepsAShipByDestinationShipmentsList)
{
    const int a = DU(), b = DU(), c = DU();
    // Gives the order of b the location number that SetUp stored for location 97188. The order of
    // c keeps its own, so the filter later has one DU to keep and one to drop.
    testdb::exec("update orderheader set destno = 'STLOC' where orderid = " + num(myOrders[1]));
    ScopedScriptedMessages messages;
    auto screen = Screen();
    Select(*screen, {a});
    screen->ShipmentTab()->btnCreateNewShipmentClick(false);
    ASSERT_EQ(made.size(), 1u);
    ASSERT_TRUE(screen->ShipmentTab()->dtUnassignedShipDUHeaders()->Locate(QStringLiteral("huid"), c));
    auto *panel = child<QGroupBox>(screen.get(), QStringLiteral("grpShipmentDestinations"));
    ASSERT_TRUE(OnShipment(*screen, made[0]));
    // isHidden() reports the panel's own state, whereas isVisible() would also depend on its
    // parents being shown.
    EXPECT_TRUE(panel->isHidden());
    testdb::exec("update shipments set shipbydest = 1 where shipmentid = " + num(made[0]));
    screen->ShipmentTab()->ShowShipments();
    ASSERT_TRUE(OnShipment(*screen, made[0]));
    EXPECT_FALSE(panel->isHidden());
    EXPECT_EQ(panel->title(), QStringLiteral("Shipment Destination(s)"));

    // The same destination twice is two rows; a location the database refuses adds none.
    QList<int> picked{97188, 97188};
    TfrmShipmentTab::SelectShipmentDestinations = [&](QWidget *, QList<int> &ids) {
        ids = picked;
        return true;
    };
    screen->ShipmentTab()->mnuAddShipmentDestClick();
    TPgQuery *dests = screen->ShipmentTab()->dtShipmentDestinations();
    EXPECT_EQ(dests->RecordCount(), 2);
    // The first location is valid and the second is not. The count staying at 2 instead of rising
    // to 3 shows that the valid one is undone with the refused one.
    picked = {97188, -97188};
    screen->ShipmentTab()->mnuAddShipmentDestClick();
    EXPECT_EQ(dests->RecordCount(), 2);
    EXPECT_NE(messages->last().indexOf(QLatin1String("fk_shipment_locations_2"), 0, Qt::CaseInsensitive), -1)
        << messages->last().toStdString();
    EXPECT_EQ(Of("select count(*) from shipment_locations where shipmentid = " + num(made[0])), "2");

    // The filter acts on exactly one selected destination.
    auto *destSearch = child<QLineEdit>(screen.get(), QStringLiteral("edtUnassignedShipOrderDestSearch"));
    TDBGrid *grid = screen->ShipmentTab()->grdShipmentDestinations();
    grid->SelectRecord(1);
    grid->SelectRecord(2);
    screen->ShipmentTab()->UpdateShipmentPopups();
    EXPECT_FALSE(child<QAction>(screen.get(), QStringLiteral("FilterUnshippedDUsforthislocation1"))->isEnabled());
    EXPECT_TRUE(child<QAction>(screen.get(), QStringLiteral("mnuRemoveShipDest"))->isEnabled());
    // Calling the handler directly goes around the disabled action, so this checks that the
    // handler itself declines when two rows are selected.
    screen->ShipmentTab()->FilterUnshippedDUsforthislocation1Click();
    EXPECT_EQ(destSearch->text(), QString());
    grid->SelectRecord(2, false);
    // Compared after the click to show that a filter on one destination raises no message.
    const int count = messages->count();
    screen->ShipmentTab()->FilterUnshippedDUsforthislocation1Click();
    EXPECT_EQ(destSearch->text(), QStringLiteral("STLOC"));
    EXPECT_EQ(messages->count(), count);
    ASSERT_EQ(screen->ShipmentTab()->dtUnassignedShipDUHeaders()->RecordCount(), 1);
    EXPECT_EQ(screen->ShipmentTab()->dtUnassignedShipDUHeaders()->FieldByName("huid").AsInteger(), b);

    // Row 1 is the one still selected. Both rows name location 97188, so going from 2 to 1 shows
    // that the removal takes the selected row and not every row of that location.
    screen->ShipmentTab()->mnuRemoveShipDestClick();
    EXPECT_EQ(dests->RecordCount(), 1);
    EXPECT_EQ(Of("select count(*) from shipment_locations where shipmentid = " + num(made[0])), "1");
}

TEST_F(ShipmentTab, TheCurrentDUsLinesAreListedUnderEachDUList)
{
    const int a = DU(), b = DU();
    ScopedScriptedMessages messages;
    auto screen = Screen();
    Select(*screen, {a});
    screen->ShipmentTab()->btnCreateNewShipmentClick(false);
    ASSERT_EQ(made.size(), 1u);
    ASSERT_TRUE(OnShipment(*screen, made[0]));
    TPgQuery *lines = screen->ShipmentTab()->dtShipmentDUDetail();
    ASSERT_EQ(lines->RecordCount(), 1);
    EXPECT_EQ(lines->FieldByName("orderno").AsString().toStdString(),
              Of("select trim(oh.orderno) from huline hl join orderline ol on ol.orderlineid = hl.orderlineid join "
                 "orderheader oh on oh.orderid = ol.orderid where hl.huid = " + num(a)));
    EXPECT_EQ(lines->FieldByName("unitqty").AsInteger(), 1);
    TPgQuery *unshipped = screen->ShipmentTab()->dtUnassignedShipDUHeaders();
    // Moving the current row is enough: the detail list below follows it without a reload being
    // called.
    ASSERT_TRUE(unshipped->Locate(QStringLiteral("huid"), b));
    EXPECT_EQ(screen->ShipmentTab()->dtUnassignedShipDUDetail()->RecordCount(), 1);
    EXPECT_EQ(screen->ShipmentTab()->dtUnassignedShipDUDetail()->FieldByName("skuno").AsString().toStdString(),
              Of("select p.skuno from huline hl join items i on i.itemid = hl.itemid join productmaster p on "
                 "p.productid = i.productid where hl.huid = " + num(b)));
    // An empty shipment list leaves nothing behind.
    child<QLineEdit>(screen.get(), QStringLiteral("edtFilterShipmentDesc"))->setText(QStringLiteral("NO SUCH SHIPMENT"));
    screen->ShipmentTab()->ShowShipments();
    EXPECT_EQ(screen->ShipmentTab()->dtShipmentDUHeaders()->RecordCount(), 0);
    // The same query object was filled above, so zero rows means the lines were cleared along with
    // the shipments and DUs over them.
    EXPECT_EQ(lines->RecordCount(), 0);
}

TEST_F(ShipmentTab, ShipmentsListByCreatedUntilTheSortIsCleared)
{
    setKey("CREATE_EMPTY_SHIPMENTS", "1");
    ScopedScriptedMessages messages;
    auto screen = Screen();
    screen->ShipmentTab()->btnCreateNewShipmentClick(true);
    screen->ShipmentTab()->btnCreateNewShipmentClick(true);
    ASSERT_EQ(made.size(), 2u);
    // Makes the later shipment the older one by date. Without this, creation order and date order
    // would agree and the two expectations below could not tell the sorts apart.
    testdb::exec("update shipments set createdate = now() - interval '1 day' where shipmentid = " + num(made[1]));
    screen->ShipmentTab()->ShowShipments();
    EXPECT_EQ(Order(*screen, made), (std::vector<int>{made[1], made[0]}));
    // An empty field list removes the grid's sort; the new order shows after the reload that
    // follows, and here it is the order of creation.
    screen->ShipmentTab()->grdShipments()->SetSortFields(QString());
    screen->ShipmentTab()->ShowShipments();
    EXPECT_EQ(Order(*screen, made), (std::vector<int>{made[0], made[1]}));
}

} // namespace
