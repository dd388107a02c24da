/*
 * Runs the locations service, the edit dialog and the locations screen against a real PostgreSQL
 * database, and judges the result mainly by reading the tables back with SQL. The fixture seeds
 * rows under fixed high ids, and cleanup finds those rows, and others made under generated ids, by
 * id or by the LT- prefix of the location number. Service tests call TCLocations over the query
 * that gCore shares, while the window tests fill in fields, call the click handlers and read the
 * last scripted message. A rejected action is therefore checked twice in many places: by its
 * message and by the data that must have stayed as it was.
 */
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/shell/udmMain.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "pgtest.h"
#include "setup/destinations/uLocations.h"
#include "setup/destinations/ufrmEditLocation.h"
#include "setup/destinations/ufrmLocations.h"
#include "platform/grid/dbgrid.h"
#include "scriptedmessages.h"
#include "core/widgets/uCheckListBox.h"

#include <QCheckBox>
#include <QLineEdit>
#include "testdb.h"
#include "testhelpers.h"
#include "testvalues.h"

#include <functional>
#include <memory>
#include <string>

namespace {

// A bin LTBIN, two despatch templates and a location LT-OLD created on 5 March 2021.
class LocationsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The data module comes first because its main connection is the one configured and opened
        // next, and the user id must be set before a save, since the tests read it back as
        // createuid.
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        gCore->User().FUID = 9781;
        // With the replica role PostgreSQL skips ordinary triggers and foreign key checks, so the
        // bin can name area 1 and status 1 without this script creating them. The last statement
        // returns the session to origin, so later statements are checked as usual.
        testdb::exec(
            "set session_replication_role = replica;"
            "insert into bins (binid, binno, bindesc, areaid, statusid) values (9751, 'LTBIN', 'Unpack', 1, 1);"
            "insert into labeltemplates (templateid, templatedesc, templatetype) values "
            "(9761, 'LT despatch A', 'DESPATCH'), (9762, 'LT despatch B', 'DESPATCH');"
            "insert into locations (locationid, locationno, locationname1, createdate) values "
            "(9771, 'LT-OLD', 'Old', '2021-03-05 10:00');"
            "insert into locationtemplates (locationid, templateid) values (9771, 9761);"
            "set session_replication_role = origin");
    }
    void TearDown() override
    {
        // Rows that point at others go first: client bins and template links before locations, and
        // bin 9751 last because locations may unpack into it. The subselects look locations up by
        // number, so they need those rows to be still there. The LT- prefix also catches locations
        // saved under an id the test did not choose.
        testdb::exec("delete from locationclients where locationid in (select locationid from locations where "
                     "locationno like 'LT-%');"
                     "delete from clients where clientid in (9791, 9792); delete from bins where binid = 9752;"
                     "delete from locationtemplates where templateid in (9761, 9762) or locationid in (select locationid "
                     "from locations where locationno like 'LT-%');"
                     "delete from locations where locationno like 'LT-%';"
                     "delete from labeltemplates where templateid in (9761, 9762); delete from bins where binid = 9751");
        dm.reset();
    }

    // Each call builds a fresh service on the same shared query, so a test that has opened that
    // query itself must close it before calling a service method again.
    TCLocations service() { return TCLocations(*gCore, gCore->Query()); }

    // Gives the smallest input that passes validation. The location id is left at its default,
    // which makes Save treat the input as a new location; tests that edit set the id themselves.
    static TLocationInput input(const char *no)
    {
        TLocationInput in;
        in.LocationTypeID = 1;
        in.No = QString::fromLatin1(no);
        in.Name1 = QStringLiteral("Name");
        return in;
    }

    std::unique_ptr<TdmMain> dm;
};

} // namespace

TEST_F(LocationsTest, NumberAndNameAreRequired)
{
    // Only one field is wrong at a time: first a number made of a single blank, then a good number
    // with a blank name. Blanks count as empty in both.
    TLocationInput in = input(" ");
    EXPECT_EQ(TCLocations::Validate(in), QStringLiteral("Please enter a location number"));
    in.No = QStringLiteral("LT-1");
    in.Name1 = QStringLiteral("  ");
    EXPECT_EQ(TCLocations::Validate(in), QStringLiteral("Please enter a location name"));
}

TEST_F(LocationsTest, AnUnknownUnpackBinWritesNothingTemplatesIncluded)
{
    // The request also swaps template 9761 for 9762, so a save that wrote templates before looking
    // up the bin would leave 9762 behind. Reading back 9761 shows that the refusal came before any
    // lasting write.
    TLocationInput in = input("LT-OLD");
    in.LocationID = 9771;
    in.UnpackBinNo = QStringLiteral("NOBIN");
    in.TemplateIDs = {9762};
    EXPECT_EQ(failureOf([&] { service().Save(in); }),
              QStringLiteral("The entered un-pack bin number does not exist. Please check the entered value and try save "
                             "again."));
    EXPECT_EQ(testdb::scalar("select string_agg(templateid::text, ',') from locationtemplates where locationid = 9771"),
              "9761");
}

TEST_F(LocationsTest, ANewLocationWithAnExistingNumberNamesTheOldOnesDate)
{
    // The blanks around the number must not hide the duplicate. No id is set, so this is a new
    // location clashing with 9771, whose createdate 2021-03-05 appears in the message with the day
    // first.
    TLocationInput in = input(" LT-OLD ");
    EXPECT_EQ(failureOf([&] { service().Save(in); }),
              QStringLiteral("Another location already exists with this number (Created: 05/03/2021)"));
    EXPECT_EQ(testdb::scalar("select count(*) from locations where locationno = 'LT-OLD'"), "1");
}

TEST_F(LocationsTest, SavingCutsTheHubStoresFlagsTheBinAndReplacesTemplates)
{
    TLocationInput in = input("LT-NEW");
    // Two blanks and fourteen letters: the text is trimmed before it is cut to ten characters,
    // giving ABCDEFGHIJ. Cutting first would have left only ABCDEFGH.
    in.HUB = QStringLiteral("  ABCDEFGHIJKLMN");
    in.UnpackBinNo = QStringLiteral("LTBIN");
    in.VAS = true;
    in.CrossDock = true;
    in.RequireWeightAndDims = false;
    in.TemplateIDs = {9761, 9762};
    const int id = service().Save(in);
    const std::string where = " from locations where locationid = " + std::to_string(id);
    // The four flags are joined without separators, so 1100 reads as VAS on, cross-dock on, weight
    // and dimensions off, and subpack off, as the input left it. The coalesce is needed because
    // one NULL would turn the whole joined text into NULL; it also shows that an empty second name
    // is stored as NULL.
    EXPECT_EQ(testdb::scalar("select hub || '/' || unpackbinid || '/' || vas || isxdock || requireweightanddims || subpack "
                             "|| '/' || createuid || '/' || coalesce(locationname2, 'NULL')" + where),
              "ABCDEFGHIJ/9751/1100/9781/NULL");
    EXPECT_EQ(service().TemplateIDs(id), QList<int>({9761, 9762}));

    // With the id set, the same input now edits the row. An emptied bin number clears the stored
    // bin, and the template list replaces the old one instead of adding to it, so 9761 disappears.
    in.LocationID = id;
    in.UnpackBinNo.clear();
    in.TemplateIDs = {9762};
    service().Save(in);
    EXPECT_EQ(testdb::scalar("select coalesce(unpackbinid::text, 'NULL')" + where), "NULL");
    EXPECT_EQ(service().TemplateIDs(id), QList<int>({9762}));
}

TEST_F(LocationsTest, TheDialogFillsItsFieldsAndStaysOpenOnAFailedSave)
{
    // The row is changed before the dialog is put in edit mode, because that is when the fields
    // are filled. The bin is stored as id 9751 but must be shown as its number.
    testdb::exec("update locations set hub = 'H1', vas = 1, unpackbinid = 9751 where locationid = 9771");
    ScopedScriptedMessages messages;
    TfrmEditLocation editor;
    editor.SetEditMode(9771);
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("Edit location"));
    EXPECT_EQ(editor.field(QStringLiteral("edtUnpackBinNo"))->text(), QStringLiteral("LTBIN"));
    EXPECT_EQ(editor.field(QStringLiteral("edtHUB"))->text(), QStringLiteral("H1"));
    EXPECT_TRUE(editor.box(QStringLiteral("chkVAS"))->isChecked());
    // The list may hold templates from outside this test, so the loop looks at each entry: a
    // ticked one must carry id 9761, and exactly one may be ticked.
    int ticked = 0;
    for (int i = 0; i < editor.clbTemplates()->Count(); ++i)
        if (editor.clbTemplates()->Checked(i)) {
            ++ticked;
            EXPECT_EQ(editor.clbTemplates()->Object(i).toInt(), 9761);
        }
    EXPECT_EQ(ticked, 1);

    // A refused save must leave the dialog usable, as the next steps go on with the same instance.
    editor.field(QStringLiteral("edtUnpackBinNo"))->setText(QStringLiteral("NOBIN"));
    editor.btnOKClick();
    EXPECT_EQ(messages->last(), QStringLiteral("The entered un-pack bin number does not exist. Please check the entered "
                                               "value and try save again."));
    EXPECT_NE(editor.result(), QDialog::Accepted);

    // The bin is emptied along with the name, so the unknown bin can no longer be the cause and
    // the next message must be about the name.
    editor.field(QStringLiteral("edtUnpackBinNo"))->clear();
    editor.field(QStringLiteral("edtName1"))->clear();
    editor.btnOKClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Please enter a location name"));
    editor.field(QStringLiteral("edtName1"))->setText(QStringLiteral("Renamed"));
    editor.btnOKClick();
    EXPECT_EQ(editor.result(), QDialog::Accepted) << messages->last().toStdString();
    EXPECT_EQ(testdb::scalar("select locationname1 || coalesce(unpackbinid::text, 'NULL') from locations where "
                             "locationid = 9771"),
              "RenamedNULL");
}

TEST_F(LocationsTest, ParentsChildrenUnpackBinsAndTemplatesForAll)
{
    // 9772 has a child, while 9774 and 9775 stand alone, which gives one location that may not
    // become a child and two that may.
    testdb::exec("insert into locations (locationid, locationno, locationname1, parentlocationid) values "
                 "(9772, 'LT-P', 'Parent', null), (9773, 'LT-C', 'Child', 9772), (9774, 'LT-A', 'Loose', null), "
                 "(9775, 'LT-B', 'Loose too', null)");
    int skipped = 0;
    // A location that already has children is left out and counted: three ids go in, two come back
    // and skipped becomes 1.
    EXPECT_EQ(service().Markable({9772, 9774, 9775}, skipped), QList<int>({9774, 9775}));
    EXPECT_EQ(skipped, 1);
    service().SetParent(9771, {9774, 9775});
    EXPECT_EQ(testdb::scalar("select string_agg(locationno, ',' order by locationno) from locations where "
                             "parentlocationid = 9771"),
              "LT-A,LT-B");
    service().RemoveChildren({9774});
    EXPECT_EQ(testdb::scalar("select coalesce(parentlocationid::text, 'NULL') from locations where locationid = 9774"),
              "NULL");

    // Only parents: a child is listed under its parent alone.
    TPgQuery &q = gCore->Query();
    // This is the query the service calls use as well, so it is closed before its statement
    // changes and again before the next service call.
    q.Close();
    q.SetSQL(TCLocations::ListSQL(true, true, QString()));
    q.ParamByName("NAME1").SetAsString(TCLocations::NAME1Pattern(QStringLiteral("Child")));
    q.Open();
    EXPECT_TRUE(q.IsEmpty());
    q.Close();
    q.SetSQL(TCLocations::ListSQL(true, true, QString()));
    // The letters aren occur only inside the word Parent, so a hit shows that the pattern matches
    // in the middle of a name.
    q.ParamByName("NAME1").SetAsString(TCLocations::NAME1Pattern(QStringLiteral("aren")));
    q.Open();
    ASSERT_FALSE(q.IsEmpty());
    EXPECT_EQ(q.FieldByName("CHILDCOUNT").AsInteger(), 1);
    q.Close();

    service().SetUnpackBin({9772, 9773}, 9751);
    EXPECT_EQ(testdb::scalar("select count(*) from locations where unpackbinid = 9751"), "2");
    // Bin id 0 clears the unpack bin. Two locations had bin 9751; 9772 loses it and 9773 keeps it,
    // so the count falls to 1.
    service().SetUnpackBin({9772}, 0);
    EXPECT_EQ(testdb::scalar("select count(*) from locations where unpackbinid = 9751"), "1");

    // 9772 gets a different template first, so the call has to replace lists and not just fill
    // empty ones. The check covers the whole table, and is distinct from also counts locations
    // with no template, where the aggregate is NULL.
    testdb::exec("insert into locationtemplates (locationid, templateid) values (9772, 9762)");
    service().ApplyTemplatesToAll(9771);
    EXPECT_EQ(testdb::scalar("select count(*) from locations l where (select string_agg(templateid::text, ',') from "
                             "locationtemplates t where t.locationid = l.locationid) is distinct from '9761'"),
              "0");
}

TEST_F(LocationsTest, ClientBinsCheckTheirBinsAddForAllOnceAndCopyToLocationsWithout)
{
    // The role goes back to origin before the last insert, so the client bin row is written with
    // triggers and foreign key checks active.
    testdb::exec("set session_replication_role = replica;"
                 "insert into bins (binid, binno, bindesc, areaid, statusid) values (9752, 'LTSHIP', 'Ship', 1, 1);"
                 "insert into clients (clientid, clientno, clientname, clientdesc) values (9791, 'LTC1', 'LT one', "
                 "'LT client one'), (9792, 'LTC2', 'LT two', 'LT client two');"
                 "insert into locations (locationid, locationno, locationname1) values (9776, 'LT-D', 'Dest'), "
                 "(9777, 'LT-E', 'Has bins');"
                 "set session_replication_role = origin;"
                 "insert into locationclients (locationid, clientid, unpackbinid, shipmentbinid) values "
                 "(9777, 9791, 9751, 9752)");
    int ship = 0, unpack = 0;
    // An empty result means both bins were accepted. A blank unpack bin is refused just like an
    // unknown one, and text in the form number - description is resolved by its number, giving
    // 9752 for LTSHIP.
    EXPECT_EQ(service().CheckClientBins(QStringLiteral("NOPE"), QStringLiteral("LTBIN"), ship, unpack),
              QStringLiteral("Please enter a valid shipment bin no"));
    EXPECT_EQ(service().CheckClientBins(QStringLiteral("LTSHIP"), QStringLiteral(" "), ship, unpack),
              QStringLiteral("Please enter a valid unpack bin no"));
    EXPECT_EQ(service().CheckClientBins(QStringLiteral("LTSHIP - Ship"), QStringLiteral("LTBIN"), ship, unpack),
              QString());
    EXPECT_EQ(ship, 9752);

    // Client 9791 gets its row first; client id 0 then means all clients. Running that twice must
    // still leave one row per client, so the total equals the number of clients in the table.
    service().AddClientBin(9771, 9791, ship, unpack);
    const std::string clients = testdb::scalar("select count(*) from clients");
    service().AddClientBin(9771, 0, ship, unpack);
    service().AddClientBin(9771, 0, ship, unpack);
    EXPECT_EQ(testdb::scalar("select count(*) from locationclients where locationid = 9771"), clients);

    const int row = std::stoi(testdb::scalar("select locationclientid from locationclients where locationid = 9771 and "
                                             "clientid = 9791"));
    int copied = 0, skipped = 0;
    // Of the three targets, 9771 is the source itself and 9777 already has a row for client 9791,
    // so both are skipped. Only 9776 receives a copy.
    service().CopyClientBins(9771, {row}, {9771, 9776, 9777}, copied, skipped);
    EXPECT_EQ(copied, 1);
    EXPECT_EQ(skipped, 2);
    EXPECT_EQ(testdb::scalar("select clientid || '/' || shipmentbinid from locationclients where locationid = 9776"),
              "9791/9752");
    EXPECT_EQ(testdb::scalar("select count(*) from locationclients where locationid = 9777"), "1");
}

TEST_F(LocationsTest, TheScreenShowsParentsAboveChildrenBelowAndPaintsTheChildrenCell)
{
    testdb::exec("insert into locations (locationid, locationno, locationname1, parentlocationid) values "
                 "(9772, 'LT-P', 'LT Parent', null), (9773, 'LT-C', 'LT Child', 9772), (9774, 'LT-A', 'LT Loose', null)");
    ScopedScriptedMessages messages;
    TfrmLocations screen;
    screen.show();
    // All three names begin with LT and a blank, so the name filter lets the child through and
    // only the parents-only box can explain why it is not listed.
    screen.edtName1()->setText(QStringLiteral("LT "));
    screen.ShowLocations();
    EXPECT_TRUE(screen.chkOnlyParents()->isChecked());
    EXPECT_FALSE(screen.dtLocations()->Locate(QStringLiteral("LOCATIONID"), 9773, 0));
    // Locate makes the parent the current row, and the children dataset follows it. The assertion
    // stops the test here because the following checks depend on that row.
    ASSERT_TRUE(screen.dtLocations()->Locate(QStringLiteral("LOCATIONID"), 9772, 0));
    ASSERT_EQ(screen.dtChildren()->RecordCount(), 1);
    EXPECT_EQ(screen.dtChildren()->FieldByName("LOCATIONNO").AsString(), QStringLiteral("LT-C"));

    TDBGrid *grid = screen.grdLocations();
    // The column is looked up by field name because its position is not fixed; -1 means it was not
    // found.
    int children = -1;
    for (int i = 0; i < grid->ColumnCount(); ++i)
        if (grid->Columns(i).FieldName() == QLatin1String("CHILDCOUNT"))
            children = i;
    ASSERT_GE(children, 0);
    // The cell is filled in by hand and passed to the drawing handler while the grid visits the
    // record, so the colour can be checked without real painting.
    TGridDrawCell cell;
    cell.Column = &grid->Columns(children);
    cell.ColumnIndex = children;
    cell.RecNo = screen.dtLocations()->RecNo();
    grid->VisitRecord(cell.RecNo, [&](TPgQuery &ds) { grid->OnDrawColumnCell(*grid, ds, cell); });
    EXPECT_EQ(cell.Background.color(), QColor(200, 255, 200));

    // Marking the parent and a loose location marks the loose one only.
    const int parentRow = screen.dtLocations()->RecNo();
    ASSERT_TRUE(screen.dtLocations()->Locate(QStringLiteral("LOCATIONID"), 9774, 0));
    const int looseRow = screen.dtLocations()->RecNo();
    grid->SelectRecord(parentRow);
    grid->SelectRecord(looseRow);
    screen.MarkAsChildrenClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Some records are already set as a parent, they could not be marked as "
                                               "children, skipped 1 parent location(s)."));
    EXPECT_EQ(screen.Marked(), QList<int>({9774}));

    // This button counts the rows selected in the grid, not the marked locations: two selected
    // rows are too many, and with none selected it reports no data although 9774 is still marked.
    screen.ApplyToAllClick();
    EXPECT_EQ(messages->last(), QStringLiteral("You may only select one location as default template."));
    grid->SelectRecord(looseRow, false);
    grid->SelectRecord(parentRow, false);
    screen.ApplyToAllClick();
    EXPECT_EQ(messages->last(), QStringLiteral("No data selected."));

    // The parent becomes the current row and takes the marked location.
    ASSERT_TRUE(screen.dtLocations()->Locate(QStringLiteral("LOCATIONID"), 9772, 0));
    // The answer is queued before the click because the question is asked during it. Afterwards
    // the marks are used up, so the list must be empty.
    messages->answer(mrYes);
    screen.SetAsParentClick();
    EXPECT_EQ(testdb::scalar("select parentlocationid from locations where locationid = 9774"), "9772");
    EXPECT_TRUE(screen.Marked().isEmpty());

    // A client bin with an unknown shipment bin is refused.
    ASSERT_TRUE(screen.dtLocations()->Locate(QStringLiteral("LOCATIONID"), 9772, 0));
    // The panel opens for the current row. The unpack bin typed below exists, so the message can
    // only be about the shipment bin.
    screen.AddClientBinClick();
    EXPECT_FALSE(screen.pnlClientBin()->isHidden());
    screen.edtShipmentBin()->setText(QStringLiteral("NOPE"));
    screen.edtUnpackBin()->setText(QStringLiteral("LTBIN"));
    screen.SaveClientBinClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Please enter a valid shipment bin no"));
}
