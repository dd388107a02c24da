/*
 * Tests service levels, shipment hubs with their linked locations, and destination hubs against a
 * live PostgreSQL database. Each area is covered through its service class, where rules surface as
 * exceptions, and through its screen or dialog, where the same rules surface as messages. The
 * fixture seeds a building, area, bins, locations and couriers under fixed ids, and clean()
 * removes them together with what the tests add. Screens are held by the fixture so that they are
 * destroyed before the data module they work on. Modal pickers and questions need their answers
 * arranged before the click that opens them.
 */
#include <gtest/gtest.h>

#include "answermodal.h"
#include "core/business/uCore.h"
#include "core/dialogs/ufrmSelectLocation.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "pgtest.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "platform/grid/dbgrid.h"
#include "scriptedmessages.h"
#include "setup/destinations/uDestHubs.h"
#include "setup/couriers/uServiceLevels.h"
#include "setup/destinations/uShipmentHubs.h"
#include "setup/destinations/ufrmDestHUBs.h"
#include "setup/destinations/ufrmEditDestHUB.h"
#include "setup/destinations/ufrmEditShipmentHUB.h"
#include "setup/couriers/ufrmServiceLevels.h"
#include "setup/destinations/ufrmShipmentHUBs.h"
#include "testdb.h"
#include "testhelpers.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>

#include <functional>
#include <memory>
#include <string>

namespace {

// An empty result counts as 0, so a query without a row reads like a zero count. Text that does
// not start with a number makes std::stoi throw, which fails the test.
int hubsInt(const std::string &sql)
{
    const std::string v = testdb::scalar(sql);
    return v.empty() ? 0 : std::stoi(v);
}

// Gives back the message of the Exception that fn throws. An empty string means that fn returned
// normally, so comparing with an expected message also fails when nothing was thrown. Exceptions
// of unrelated types are not caught and end the test.
QString hubsFailure(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const Exception &e) {
        return e.message();
    }
    return {};
}

// Building 9601 with area 9611 and bins 9621 ("HB01") and 9622 ("HB02"); locations 9631 to
// 9633; couriers 9641 ("HBA") and 9642 ("HBB"); a session user 9651.
class DeliveryHubsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        // Has to be in place before a test builds a service or screen on gCore.
        gCore->User().FUID = 9651;
        // A run that broke off may have left rows under the same fixed ids, and the inserts below
        // would then collide with them.
        clean();
        // With the replica role, ordinary triggers and foreign key checks do not fire for these
        // inserts. The role holds for the session, so it is set back to origin at the end.
        testdb::exec(
            "set session_replication_role = replica;"
            "insert into buildings (buildingid, buildingno, buildingdesc) values (9601, 'HBLD', 'Hub building');"
            "insert into areas (areaid, areano, areadesc, buildingid) values (9611, 'HAREA', 'Hub area', 9601);"
            "insert into bins (binid, binno, bindesc, areaid, statusid) values (9621, 'HB01', 'Hub lane 1', 9611, 1),"
            " (9622, 'HB02', 'Hub lane 2', 9611, 1);"
            "insert into locations (locationid, locationtypeid, locationno, locationname1) values "
            "(9631, 2, 'HL-1', 'Hub shop one'), (9632, 2, 'HL-2', 'Hub shop two'), (9633, 2, 'HL-3', 'Hub shop three');"
            "insert into couriers (courierid, couriername, courierdesc, createuid, createdate) values "
            "(9641, 'HBA', 'Hub courier A', 1, now()), (9642, 'HBB', 'Hub courier B', 1, now());"
            "set session_replication_role = origin");
    }
    void TearDown() override
    {
        // The screens go before the data module, and clean() comes last: it works through testdb
        // and does not need dm.
        levels.reset();
        hubs.reset();
        destHubs.reset();
        dm.reset();
        clean();
    }
    // Used before and after each test, so it must also work when there is nothing to delete.
    // Cascades do not fire under the replica role, so linked rows are deleted explicitly, ahead of
    // the rows they point to. Service levels up to id 6 are kept as the seeded ones, and anything
    // above is taken to come from a test. Hubs are matched by code, so a hub made by a new test
    // needs a code starting with HB.
    static void clean()
    {
        testdb::exec("set session_replication_role = replica;"
                     "delete from orderheader where orderno like 'HBO-%';"
                     "delete from servicelevels where servicelevelid > 6;"
                     "delete from shipmenthub_locations where locationid between 9631 and 9633;"
                     "delete from shipmenthubs where hubcode like 'HB%';"
                     "delete from desthubs where courierid in (9641, 9642);"
                     "delete from couriers where courierid in (9641, 9642);"
                     "delete from locations where locationid between 9631 and 9633;"
                     "delete from bins where binid in (9621, 9622); delete from areas where areaid = 9611;"
                     "delete from buildings where buildingid = 9601;"
                     "set session_replication_role = origin");
    }

    // Declared first and so destroyed last, which keeps the connection alive for the screens
    // below.
    std::unique_ptr<TdmMain> dm;
    std::unique_ptr<TfrmServiceLevels> levels;
    std::unique_ptr<TfrmShipmentHUBs> hubs;
    std::unique_ptr<TfrmDestHubs> destHubs;
};

} // namespace

TEST_F(DeliveryHubsTest, AServiceLevelNeedsCodeAndDescriptionAndOneInUseStays)
{
    TCServiceLevels service(*gCore, gCore->Query());
    // The id -1 stands for a new service level. Codes and descriptions made of spaces count as
    // missing.
    EXPECT_EQ(hubsFailure([&] { service.Save(-1, QStringLiteral("  "), QStringLiteral("x")); }),
              QStringLiteral("Please enter a service level code"));
    EXPECT_EQ(hubsFailure([&] { service.Save(-1, QStringLiteral("HBX"), QStringLiteral(" ")); }),
              QStringLiteral("Please enter a service level description"));
    const int id = service.Save(-1, QStringLiteral(" HBX "), QStringLiteral(" Hub express "));
    // An id above 6 also means that clean() will remove the row should the test stop early.
    EXPECT_GT(id, 6);
    EXPECT_EQ(testdb::scalar("select servicelevelcode || '|' || serviceleveldesc from servicelevels where "
                             "servicelevelid = " + std::to_string(id)),
              "HBX|Hub express");

    // The 1,234 orders are there to show the thousands separator in the message. The series gives
    // ids 960001 to 961234 and numbers HBO-1 to HBO-1234, a prefix by which they are deleted
    // again.
    testdb::exec("set session_replication_role = replica;"
                 "insert into orderheader (orderid, orderno, servicelevelid) select 960000 + g, 'HBO-' || g, " +
                 std::to_string(id) + " from generate_series(1, 1234) g; set session_replication_role = origin");
    EXPECT_EQ(hubsFailure([&] { service.Delete(id); }),
              QStringLiteral("This service level cannot be deleted - it is used in 1,234 order(s)"));
    EXPECT_EQ(hubsInt("select count(*) from servicelevels where servicelevelid = " + std::to_string(id)), 1);
    // Once the orders are gone the same Delete goes through, so the refusal came from them alone.
    testdb::exec("delete from orderheader where orderno like 'HBO-%'");
    service.Delete(id);
    EXPECT_EQ(hubsInt("select count(*) from servicelevels where servicelevelid = " + std::to_string(id)), 0);
}

TEST_F(DeliveryHubsTest, TheServiceLevelsScreenAddsEditsAndDeletesThroughItsPanel)
{
    ScopedScriptedMessages messages;
    messages->setStrict(true);
    levels = std::make_unique<TfrmServiceLevels>();
    levels->show();
    // The exact count relies on clean() having removed levels left behind by other tests.
    EXPECT_EQ(levels->qryServiceLevels()->RecordCount(), 7); // the seeded levels

    levels->PopupItem(QStringLiteral("miAdd"))->trigger();
    EXPECT_TRUE(levels->pnlEdit()->isVisible());
    // With the grid disabled, the user cannot move to another row while the panel is open.
    EXPECT_FALSE(levels->grdServiceLevels()->isEnabled());
    // The panel is still empty, so the save is refused, and it has to stay open for the entry to
    // be completed.
    child<QPushButton>(levels.get(), "btnSave")->click();
    EXPECT_EQ(messages->last(), QStringLiteral("Please enter a service level code"));
    EXPECT_TRUE(levels->pnlEdit()->isVisible());

    levels->edtCode()->setText(QStringLiteral("HBN"));
    levels->edtDescription()->setText(QStringLiteral("Hub next day"));
    child<QPushButton>(levels.get(), "btnSave")->click();
    EXPECT_FALSE(levels->pnlEdit()->isVisible());
    // Proves that the list was reloaded after the save, and makes the new level the current row
    // that EditClick then works on.
    ASSERT_TRUE(levels->qryServiceLevels()->Locate(QStringLiteral("SERVICELEVELCODE"), QStringLiteral("HBN")));

    levels->EditClick();
    EXPECT_EQ(levels->edtDescription()->text(), QStringLiteral("Hub next day"));
    levels->edtDescription()->setText(QStringLiteral("Hub next morning"));
    levels->SaveClick();
    EXPECT_EQ(testdb::scalar("select serviceleveldesc from servicelevels where servicelevelcode = 'HBN'"),
              "Hub next morning");

    // Located again instead of trusting where the save left the current row, since DeleteClick
    // removes a real row.
    ASSERT_TRUE(levels->qryServiceLevels()->Locate(QStringLiteral("SERVICELEVELCODE"), QStringLiteral("HBN")));
    messages->answer(mrYes);
    levels->DeleteClick();
    // The question quotes the description as edited, so the list was refreshed after the second
    // save too.
    EXPECT_EQ(messages->shown().back().text,
              QStringLiteral("Are you sure that you want to delete the service level \"Hub next morning\"?"));
    EXPECT_EQ(hubsInt("select count(*) from servicelevels where servicelevelcode = 'HBN'"), 0);
}

TEST_F(DeliveryHubsTest, AHubIsSavedWithItsCodeUpperCaseItsBinOrNoneAndItsLeadTimes)
{
    TCShipmentHubs service(*gCore, gCore->Query());
    TShipmentHubInput in;
    // Stored as HB1, trimmed and in upper case. The blank description and the absent ship lead
    // time both become NULL, while 600 and the bin are kept as given.
    in.Code = QStringLiteral(" hb1 ");
    in.Description = QStringLiteral(" ");
    in.ConfirmLeadTime = QStringLiteral("600");
    in.ShipLeadTime = QString();
    in.BinID = 9621;
    const int id = service.Save(in);
    // Joining with || gives NULL as soon as one part is NULL, so the two columns expected to be
    // NULL are wrapped in coalesce and show up as the word NULL.
    EXPECT_EQ(testdb::scalar("select hubcode || '|' || coalesce(hubdesc, 'NULL') || '|' || confirmleadtime || '|' || "
                             "coalesce(shipleadtime::text, 'NULL') || '|' || binid from shipmenthubs where "
                             "shipmenthubid = " + std::to_string(id)),
              "HB1|NULL|600|NULL|9621");

    // The input still describes a new hub, so this is a second insert with code HB1. The duplicate
    // comes back as a readable message and the first row stays alone.
    in.Description = QStringLiteral("Other");
    EXPECT_EQ(hubsFailure([&] { service.Save(in); }), QStringLiteral("HUB already exists."));
    EXPECT_EQ(hubsInt("select count(*) from shipmenthubs where hubcode = 'HB1'"), 1);
    in.Code = QStringLiteral(" ");
    EXPECT_EQ(hubsFailure([&] { service.Save(in); }), QStringLiteral("Please enter a HUB code."));

    // The dialog: "[none]" as bin stores NULL; an unchanged edit keeps both lead times.
    ScopedScriptedMessages messages;
    TfrmEditShipmentHUB editor;
    // The ship lead time of 900 is passed in although the row holds NULL, so finding 900 stored
    // afterwards shows that the dialog writes back the values it was given.
    editor.SetEditMode(id, QStringLiteral("HB1"), QString(), QStringLiteral("600"), QStringLiteral("900"), 9621);
    // Only the bin id was handed over; building and area are worked out from it, from bin 9621 to
    // area 9611 to building 9601. The comparison takes just the leading characters, HBLD and
    // HAREA, and leaves the rest of the item text open.
    EXPECT_EQ(editor.cmbBuilding()->currentText().left(4), QStringLiteral("HBLD"));
    EXPECT_EQ(editor.cmbArea()->currentText().left(5), QStringLiteral("HAREA"));
    EXPECT_EQ(editor.SelectedBinID(), 9621);
    EXPECT_EQ(editor.edtConfirmLeadTime()->text(), QStringLiteral("600"));
    EXPECT_EQ(editor.edtShipLeadTime()->text(), QStringLiteral("900"));
    editor.btnOKClick();
    ASSERT_EQ(editor.result(), QDialog::Accepted) << messages->last().toStdString();
    EXPECT_EQ(testdb::scalar("select confirmleadtime || '|' || shipleadtime || '|' || binid from shipmenthubs "
                             "where shipmenthubid = " + std::to_string(id)),
              "600|900|9621");

    // A second dialog is needed because the first already has the result Accepted, which would
    // hide a refused save.
    TfrmEditShipmentHUB again;
    again.SetEditMode(id, QStringLiteral("HB1"), QString(), QStringLiteral("600"), QStringLiteral("900"), 9621);
    EXPECT_EQ(again.cmbBin()->itemText(0), QStringLiteral("[none]"));
    again.cmbBin()->setCurrentIndex(0);
    again.btnOKClick();
    ASSERT_EQ(again.result(), QDialog::Accepted) << messages->last().toStdString();
    EXPECT_EQ(testdb::scalar("select coalesce(binid::text, 'NULL') from shipmenthubs where shipmenthubid = " +
                             std::to_string(id)),
              "NULL");

    // Without SetEditMode the dialog is for a new hub: its confirm lead time starts at 0 and its
    // code is empty, so OK is refused.
    TfrmEditShipmentHUB fresh;
    EXPECT_EQ(fresh.edtConfirmLeadTime()->text(), QStringLiteral("0"));
    fresh.btnOKClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Please enter a HUB code."));
    EXPECT_NE(fresh.result(), QDialog::Accepted);
}

TEST_F(DeliveryHubsTest, LocationsAreLinkedAllOrNoneAndAHubGoesWithItsLinks)
{
    TCShipmentHubs service(*gCore, gCore->Query());
    TShipmentHubInput in;
    in.Code = QStringLiteral("HB2");
    const int id = service.Save(in);
    // Links one location beforehand, so that the next call meets a duplicate in the middle of its
    // list.
    service.AddLocations(id, {9632});
    // 9631 comes before the duplicate 9632 and has to be undone with it. The count stays at 1, so
    // a batch is linked as a whole or not at all.
    EXPECT_EQ(hubsFailure([&] { service.AddLocations(id, {9631, 9632, 9633}); }),
              QStringLiteral("Location already added for this HUB."));
    EXPECT_EQ(hubsInt("select count(*) from shipmenthub_locations where shipmenthubid = " + std::to_string(id)), 1);

    // This would fail as a duplicate if the refused batch had left 9631 behind.
    service.AddLocations(id, {9631, 9633});
    service.RemoveLocations(id, {9631});
    // The sort inside string_agg fixes the order of the ids, which the database otherwise does not
    // promise.
    EXPECT_EQ(testdb::scalar("select string_agg(locationid::text, ',' order by locationid) from shipmenthub_locations "
                             "where shipmenthubid = " + std::to_string(id)),
              "9632,9633");
    // Two links still exist here, so deleting the hub has to take them along.
    service.Delete(id);
    EXPECT_EQ(hubsInt("select count(*) from shipmenthub_locations where shipmenthubid = " + std::to_string(id)), 0);
    EXPECT_EQ(hubsInt("select count(*) from shipmenthubs where shipmenthubid = " + std::to_string(id)), 0);
}

TEST_F(DeliveryHubsTest, TheHubsScreenAddsPickedLocationsAndRemovesSelectedOnes)
{
    ScopedScriptedMessages messages;
    TShipmentHubInput in;
    in.Code = QStringLiteral("HB3");
    in.BinID = 9622;
    // Saved before the screen is made, so the hub is already in the list that the screen loads.
    const int id = TCShipmentHubs(*gCore, gCore->Query()).Save(in);
    hubs = std::make_unique<TfrmShipmentHUBs>();
    hubs->show();
    ASSERT_TRUE(hubs->dtHubs()->Locate(QStringLiteral("SHIPMENTHUBID"), id));
    EXPECT_EQ(hubs->dtHubs()->FieldByName("BINNO").AsString(), QStringLiteral("HB02"));
    EXPECT_EQ(hubs->dtLocations()->RecordCount(), 0);
    // Without a linked location there is nothing to remove, so the menu item is off; it comes on
    // once one is listed.
    EXPECT_FALSE(hubs->PopupItem(QStringLiteral("miRemoveLocation"))->isEnabled());

    // Has to be arranged before AddLocationsClick, because that call opens the picker modally and
    // does not return until it is closed. The steps search for HL-1, select the first hit and
    // confirm.
    auto done = answerModalOf<TfrmSelectLocation>([](TfrmSelectLocation *picker) {
        picker->edtNumber()->setText(QStringLiteral("HL-1"));
        picker->Search();
        picker->grdLocations()->SelectRecord(1);
        picker->OkClick();
    });
    hubs->AddLocationsClick();
    waitForAnswer(done);
    // Moves to the hub again, because the location list follows the current hub and the add may
    // have reloaded the hubs.
    ASSERT_TRUE(hubs->dtHubs()->Locate(QStringLiteral("SHIPMENTHUBID"), id));
    ASSERT_EQ(hubs->dtLocations()->RecordCount(), 1);
    EXPECT_EQ(hubs->dtLocations()->FieldByName("LOCATIONNO").AsString(), QStringLiteral("HL-1"));
    EXPECT_TRUE(hubs->PopupItem(QStringLiteral("miRemoveLocation"))->isEnabled());

    // Goes round the picker with 9631, which is HL-1 and already linked. The screen turns the
    // service's exception into a message, so nothing is thrown here.
    hubs->AddLocations({9631});
    EXPECT_EQ(messages->last(), QStringLiteral("Location already added for this HUB."));

    // Selects by record number, so 1 is the only linked location. The answer is queued first
    // because removing asks for confirmation.
    hubs->grdLocations()->SelectRecord(1);
    messages->answer(mrYes);
    hubs->RemoveLocationsClick();
    EXPECT_EQ(hubsInt("select count(*) from shipmenthub_locations where shipmenthubid = " + std::to_string(id)), 0);
    EXPECT_EQ(hubs->dtLocations()->RecordCount(), 0);
}

TEST_F(DeliveryHubsTest, DestinationHubsNeedFourDigitsAndAFreeCourierAndPostalCode)
{
    // The postal code needs exactly four digits: 12a4 has the length but holds a letter, 123 is
    // too short, and 0123 is fine with its leading zero. Courier 0 means that none was chosen.
    struct Case {
        const char *name, *postal;
        int courier;
        const char *message;
    } cases[] = {
        {" ", "2001", 9641, "Please enter a Destination HUB Name"},
        {"North", " ", 9641, "Please enter a Postal Code"},
        {"North", "12a4", 9641, "Please enter a valid Postal Code (4 Digits)"},
        {"North", "123", 9641, "Please enter a valid Postal Code (4 Digits)"},
        {"North", "2001", 0, "Please select a valid Courier"},
        {"North", "0123", 9641, ""},
    };
    for (const auto &c : cases) {
        TDestHubInput in;
        in.Name = QString::fromLatin1(c.name);
        in.PostalCode = QString::fromLatin1(c.postal);
        in.CourierID = c.courier;
        // Validate is static and takes just the input, so whether courier and postal code are
        // already taken is found out in Save.
        EXPECT_EQ(TCDestHubs::Validate(in), QString::fromLatin1(c.message)) << c.postal;
    }

    TCDestHubs service(*gCore, gCore->Query());
    TDestHubInput in;
    in.Name = QStringLiteral(" North ");
    in.PostalCode = QStringLiteral("0123");
    in.CourierID = 9641;
    const int id = service.Save(in);
    // The postal code is kept as text; as a number, 0123 would have come back as 123.
    EXPECT_EQ(testdb::scalar("select desthubno || '|' || postalcode || '|' || courierid from desthubs where "
                             "desthubid = " + std::to_string(id)),
              "North|0123|9641");
    // A new name does not help: the pair of courier and postal code has to be unique, and 9641
    // with 0123 is taken.
    in.Name = QStringLiteral("Second");
    EXPECT_EQ(hubsFailure([&] { service.Save(in); }),
              QStringLiteral("The Courier and Postal Code combination already exists in the Destination HUBs"));
    in.CourierID = 9642;
    const int other = service.Save(in); // another courier may map the same code
    // Editing a row into the other's courier and code is refused; saving it unchanged is not.
    in.DestHubID = other;
    in.CourierID = 9641;
    EXPECT_EQ(hubsFailure([&] { service.Save(in); }),
              QStringLiteral("The Courier and Postal Code combination already exists in the Destination HUBs"));
    // Back to the row's own pair, 9642 with 0123. The duplicate check must not count the row being
    // saved, or no destination hub could be renamed.
    in.CourierID = 9642;
    in.Name = QStringLiteral("Renamed");
    service.Save(in);
    EXPECT_EQ(testdb::scalar("select desthubno from desthubs where desthubid = " + std::to_string(other)), "Renamed");
}

TEST_F(DeliveryHubsTest, TheDestinationHubFilterTakesPatternsInAnyCaseAsParameters)
{
    // Doubled quotes are SQL's way of writing one quote, so 9665 is named x' or '1'='1.
    testdb::exec("insert into desthubs (desthubid, desthubno, courierid, postalcode) values "
                 "(9661, 'NGT North', 9641, '2001'), (9662, 'ngt south', 9641, '2002'), "
                 "(9663, 'Coast', 9641, '8001'), (9664, 'NGT Other', 9642, '2001'), "
                 "(9665, 'x'' or ''1''=''1', 9642, '9999')");
    TPgQuery q(&dm->dbMain(), nullptr);
    // Lists the ids that a filter finds, joined by commas in the order of the rows. Couriers below
    // 9641 are skipped, so rows from outside the test do not disturb the expected strings. The
    // query is closed at the end because the next call prepares it again.
    const auto ids = [&](const TDestHubFilter &f) {
        TCDestHubs::PrepareList(q, f, QStringLiteral("DESTHUBID"));
        q.Open();
        QStringList found;
        for (; !q.Eof(); q.Next())
            if (q.FieldByName("COURIERID").AsInteger() >= 9641)
                found << q.FieldByName("DESTHUBID").AsString();
        q.Close();
        return found.join(u',');
    };
    // Courier 0 and empty strings leave a field out of the filter, and filled fields must all
    // match: 9642 with ng* and 2001 leaves just 9664. Both * and % stand for any run of
    // characters, so 200* finds 2001 and 2002, while a value without them must match the whole
    // text. The value with quotes is taken as plain text and finds only the row of that name; as
    // part of the SQL it would match every row.
    struct Case {
        int courier;
        const char *id, *no, *postal, *expected;
    } cases[] = {
        {0, "", "ng*", "", "9661,9662,9664"},
        {9641, "", "NG%", "", "9661,9662"},
        {0, "", "ngt north", "", "9661"},
        {0, "", "", "200*", "9661,9662,9664"},
        {0, "", "", "2001", "9661,9664"},
        {0, "9663", "", "", "9663"},
        {0, "", "x' or '1'='1", "", "9665"},
        {9642, "", "ng*", "2001", "9664"},
    };
    for (const auto &c : cases) {
        TDestHubFilter f;
        f.CourierID = c.courier;
        f.DestHubID = QString::fromLatin1(c.id);
        f.DestHubNo = QString::fromLatin1(c.no);
        f.PostalCode = QString::fromLatin1(c.postal);
        EXPECT_EQ(ids(f), QString::fromLatin1(c.expected)) << c.no << "/" << c.postal;
    }
}

TEST_F(DeliveryHubsTest, TheDestinationHubsScreenFollowsTheRightsAndDeletesTheSelectedRows)
{
    ScopedScriptedMessages messages;
    testdb::exec("insert into desthubs (desthubid, desthubno, courierid, postalcode) values "
                 "(9671, 'HB Alpha', 9641, '3001'), (9672, 'HB Beta', 9641, '3002')");
    // Grants the rights to add and delete but not to edit, which the menu checks below tell apart.
    TestSession session(0, {QStringLiteral("desthub_new"), QStringLiteral("desthub_delete")});
    // The screen notes its activity in the row of the current connection, so the test makes such a
    // row and takes its id from the returning clause.
    const int connectionID = std::stoi(testdb::scalar(
        "insert into connections (connectionid, clientguid, appversion, uid, pid) values "
        "(nextval('gen_connectionid'), '{guid}', '5.0.0.1', 0, 1) returning connectionid"));
    gCore->User().FConnectionID = connectionID;
    destHubs = std::make_unique<TfrmDestHubs>();
    destHubs->show();
    // The pattern matches HB Alpha and HB Beta in spite of the lower case, and keeps destination
    // hubs from outside the test out of the count.
    destHubs->edtDestHubNo()->setText(QStringLiteral("hb*"));
    child<QPushButton>(destHubs.get(), "btnShow")->click();
    ASSERT_EQ(destHubs->dtDestHubs()->RecordCount(), 2);
    EXPECT_EQ(testdb::scalar("select activitydesc from connections where connectionid = " +
                             std::to_string(connectionID)),
              "Destination HUB enquiry");
    EXPECT_TRUE(destHubs->PopupItem(QStringLiteral("miAddDestHub"))->isEnabled());
    EXPECT_FALSE(destHubs->PopupItem(QStringLiteral("miEditDestHub"))->isEnabled());
    EXPECT_TRUE(destHubs->PopupItem(QStringLiteral("miDeleteDestHub"))->isEnabled());

    // The list holds two rows but none is selected, so there is nothing to delete and no question
    // is asked.
    destHubs->DeleteClick();
    EXPECT_EQ(messages->last(), QStringLiteral("No data selected."));
    // Record numbers and not ids; the question must then name the number of selected rows, 2.
    destHubs->grdDestHubs()->SelectRecord(1);
    destHubs->grdDestHubs()->SelectRecord(2);
    messages->answer(mrYes);
    destHubs->DeleteClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Are you sure you want to delete these 2 destination HUB(s)?"));
    EXPECT_EQ(hubsInt("select count(*) from desthubs where desthubid in (9671, 9672)"), 0);
    EXPECT_EQ(destHubs->dtDestHubs()->RecordCount(), 0);
    // The right to delete is still held, so it is the empty list that turns the item off: it needs
    // both the right and a row.
    EXPECT_FALSE(destHubs->PopupItem(QStringLiteral("miDeleteDestHub"))->isEnabled());
}

TEST_F(DeliveryHubsTest, TheDestinationHubDialogWarnsAndSavesAsTyped)
{
    ScopedScriptedMessages messages;
    testdb::exec("insert into desthubs (desthubid, desthubno, courierid, postalcode) values "
                 "(9681, 'HB Gamma', 9642, '4001')");
    TfrmEditDestHUB editor;
    // Only the id is passed, so the dialog reads name, courier and postal code from the row
    // itself.
    editor.SetEditMode(9681);
    EXPECT_EQ(editor.edtDestHubName()->text(), QStringLiteral("HB Gamma"));
    EXPECT_EQ(editor.cmbCourier()->currentText(), QStringLiteral("HBB"));
    editor.edtPostalCode()->setText(QStringLiteral("12a4"));
    editor.btnSaveClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Please enter a valid Postal Code (4 Digits)"));
    // The failed check is shown as a warning, and the dialog does not count as accepted.
    EXPECT_EQ(messages->shown().back().type, TMsgDlgType::mtWarning);
    EXPECT_NE(editor.result(), QDialog::Accepted);
    // The leading zeros have to survive the way from the field to the table, so the check below
    // expects 0042 and not 42.
    editor.edtPostalCode()->setText(QStringLiteral("0042"));
    editor.btnSaveClick();
    ASSERT_EQ(editor.result(), QDialog::Accepted) << messages->last().toStdString();
    EXPECT_EQ(testdb::scalar("select postalcode from desthubs where desthubid = 9681"), "0042");
}
