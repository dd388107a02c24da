/*
 * Tests courier regions on a PostgreSQL test database: importing them from text, the bands that
 * link one region to another with weights, sizes and a service level, and the dialogs and screen
 * that maintain them. Regions and bands are mostly made through the service, after which a dialog
 * or the screen is opened on them and driven by direct calls. Modal dialogs are answered by
 * callbacks arranged before the call that opens them. Outcomes are compared with the tables, the
 * scripted messages and the screen's own queries.
 */
#include <gtest/gtest.h>

#include "answermodal.h"
#include "core/business/uCore.h"
#include "core/dialogs/ufrmInputForm.h"
#include "core/dialogs/ufrmLog.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uCheckListBox.h"
#include "core/widgets/uJHComboBox.h"
#include "pgtest.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "platform/grid/dbgrid.h"
#include "scriptedmessages.h"
#include "setup/couriers/uCourierRegions.h"
#include "setup/couriers/ufrmCourierWeightServiceLevels.h"
#include "setup/couriers/ufrmCouriers.h"
#include "setup/couriers/ufrmCustomSelection.h"
#include "setup/couriers/ufrmEditCourierLocation.h"
#include "setup/couriers/ufrmEditCourierRegion.h"
#include "setup/couriers/ufrmImportCourierRegions.h"
#include "testdb.h"
#include "testhelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <memory>
#include <string>

namespace {

// An empty result reads as 0, so counts and looked-up ids share one helper. Text that is not a
// number makes std::stoi throw.
int regionsInt(const std::string &sql)
{
    const std::string v = testdb::scalar(sql);
    return v.empty() ? 0 : std::stoi(v);
}

// Both counts are limited to the test courier, so rows of other couriers in the database do not
// disturb them.
const std::string kRegionCount = "select count(*) from courierregions where courierid = 9701";
const std::string kMemberCount = "select count(*) from courierlocations where courierid = 9701";

// Courier 9701 ("CRA") on a session user 9751; regions are made by each test.
class CourierRegionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        // Bands are stamped with this id, which is why the stored rows below end in 9751.
        gCore->User().FUID = 9751;
        // The courier id is fixed, so anything left by an aborted run is removed before the
        // insert.
        clean();
        testdb::exec("insert into couriers (courierid, couriername, courierdesc, createuid, createdate) values "
                     "(9701, 'CRA', 'Region courier', 1, now())");
    }
    void TearDown() override
    {
        // The screen is destroyed before the data module it was opened under, and clean() then
        // works through testdb, which does not need dm.
        screen.reset();
        dm.reset();
        clean();
    }
    static void clean()
    {
        // Bands carry no courier, so they are found through the regions of 9701 and must go first:
        // with the regions gone, the subquery would be empty and the bands would stay. Members and
        // regions follow, and the courier goes last.
        testdb::exec("delete from courier_region_servicelevels where regionid in (select courierregionid from "
                     "courierregions where courierid = 9701);"
                     "delete from courierlocations where courierid = 9701;"
                     "delete from courierregions where courierid = 9701;"
                     "delete from couriers where courierid = 9701");
    }

    // Builds a new service for each call, so nothing is carried over in memory and a later call
    // sees just what the earlier one stored. It needs gCore with an open connection, so it can be
    // used only after SetUp.
    TCCourierRegions service() { return TCCourierRegions(*gCore, gCore->Query()); }
    // Region id 0 asks for a new region, and the result is the id it was given.
    int region(const QString &name, const QString &desc) { return service().SaveRegion(9701, 0, name, desc); }
    int bandOf(int from, int to)
    {
        // The same pair may be added repeatedly, and each call makes a further band. The highest
        // id of the source region is therefore the one just added, provided that ids ascend.
        service().AddDestinations(from, {to});
        return regionsInt("select max(courierregionslid) from courier_region_servicelevels where regionid = " +
                          std::to_string(from));
    }

    TfrmCouriers *openScreen()
    {
        screen = std::make_unique<TfrmCouriers>();
        screen->show();
        // EXPECT is used because ASSERT cannot return from a function with a result. Standing on
        // courier 9701 gives the region list its content, so tests make their regions before
        // opening the screen.
        EXPECT_TRUE(screen->dtCouriers()->Locate(QStringLiteral("COURIERID"), 9701));
        return screen.get();
    }

    std::unique_ptr<TdmMain> dm;
    std::unique_ptr<TfrmCouriers> screen;
};

} // namespace

TEST_F(CourierRegionsTest, ImportCreatesRegionsAndMembersOnceAndAgainNothing)
{
    // Columns are name, group, postal code, rate area, region and an optional description. The
    // lines cover spaces after commas, a quoted name, an empty description and a missing one. "
    // NGT" and "NGT" have to be trimmed to the same region, so three lines give two regions and
    // three members.
    const QStringList lines = {QStringLiteral("Northgate, Gauteng, 2002, A, NGT, Northgate area"),
                               QStringLiteral("\"Northgate Central\",Gauteng,2001,A,NGT,"),
                               QStringLiteral("Riverside,Coast,8001,C,COAST")};
    EXPECT_EQ(service().Import(9701, lines, false), QStringList());
    EXPECT_EQ(regionsInt(kRegionCount), 2);
    EXPECT_EQ(regionsInt(kMemberCount), 3);
    // COAST had no description and takes its own name. NGT keeps the text from the first line,
    // which the empty field on the second does not overwrite.
    EXPECT_EQ(testdb::scalar("select string_agg(regionname || '=' || regiondesc, ',' order by regionname) from "
                             "courierregions where courierid = 9701"),
              "COAST=COAST,NGT=Northgate area");
    EXPECT_EQ(testdb::scalar("select groupname || '|' || postalcode || '|' || ratearea from courierlocations where "
                             "locationname = 'Northgate Central' and courierid = 9701"),
              "Gauteng|2001|A");

    // The second import finds its regions and members already there, so the counts stay at 2 and
    // 3.
    EXPECT_EQ(service().Import(9701, lines, false), QStringList());
    EXPECT_EQ(regionsInt(kRegionCount), 2);
    EXPECT_EQ(regionsInt(kMemberCount), 3);
}

TEST_F(CourierRegionsTest, ABadLineRollsTheWholeImportBackAndLaterLinesAreStillChecked)
{
    // The first line is a header, so rows are numbered from the line after it: index 1 is row 1
    // and index 4 is row 4. Rows 1, 3 and 4 each lack one required field, and row 2 is valid.
    const QStringList lines = {QStringLiteral("Name,Group,Postal,Rate,Region,Description"),
                               QStringLiteral("Northgate,Gauteng,,A,NGT"),
                               QStringLiteral("Highveld,Inland,3201,B,INLAND"),
                               QStringLiteral(",Inland,3202,B,INLAND"),
                               QStringLiteral("Lowveld,Inland,3203,B,")};
    int steps = 0;
    EXPECT_EQ(service().Import(9701, lines, true, [&](int, int) { ++steps; }),
              (QStringList{QStringLiteral("Row: 1: Post code (col C) cannot be blank."),
                           QStringLiteral("Row: 3: Location name (col A) cannot be blank."),
                           QStringLiteral("Row: 4: Region/branch (col E) cannot be blank.")}));
    // Progress is reported for all five lines, the header included, so errors do not end the loop
    // early.
    EXPECT_EQ(steps, 5);
    // Even the region and member of the valid row 2 are absent, since one bad row undoes the whole
    // import.
    EXPECT_EQ(regionsInt(kRegionCount), 0);
    EXPECT_EQ(regionsInt(kMemberCount), 0);
}

TEST_F(CourierRegionsTest, TheImportDialogAsksForAFileAndShowsTheErrorsInTheLog)
{
    ScopedScriptedMessages messages;
    TfrmImportCourierRegions dialog(nullptr, 9701);
    dialog.btnOKClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Select a file first."));
    TfrmImportCourierRegions noCourier(nullptr, 0);
    // The file does not have to exist: the courier id is refused first, so the message is about
    // the id.
    noCourier.edtFile()->setText(QStringLiteral("x.csv"));
    noCourier.btnOKClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Invalid courier ID: 0."));

    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("regions.csv"));
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Name,Group,Postal,Rate,Region\nNorthgate,Gauteng,,A,NGT\nHighveld,Inland,3201,B,INLAND\n");
    // Closing flushes the text to disk, where the dialog opens it by name.
    file.close();
    dialog.edtFile()->setText(name);
    dialog.chkHeaders()->setChecked(true);
    QString logged;
    // The log opens modally inside btnOKClick(), so its answer is arranged beforehand. The text is
    // copied out before the log closes.
    auto done = answerModalOf<TfrmLog>([&](TfrmLog *log) {
        logged = log->mmLog()->toPlainText();
        log->close();
    });
    dialog.btnOKClick();
    waitForAnswer(done);
    EXPECT_EQ(logged, QStringLiteral("Row: 1: Post code (col C) cannot be blank."));
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(regionsInt(kRegionCount), 0);

    // The same dialog tries again with the corrected file under the same name, which shows that a
    // failed import leaves it usable with its settings kept.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("Name,Group,Postal,Rate,Region\nNorthgate,Gauteng,2002,A,NGT\n");
    file.close();
    dialog.btnOKClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(regionsInt(kMemberCount), 1);
}

TEST_F(CourierRegionsTest, TheBandChecksComeInOrder)
{
    // Level -1 stands for no selection, while 0 is a real service level and passes. An empty
    // message means that the band is valid.
    struct Case {
        int level;
        const char *min, *max, *l, *w, *h, *message;
    } cases[] = {
        {-1, "", "", "", "", "", "No service level selected."},
        {1, "", "", "600", "", "", "Either all or no dimension values must be provided."},
        {1, "", "", "600", "400", "", "Either all or no dimension values must be provided."},
        {1, "", "", "", "", "400", "Either all or no dimension values must be provided."},
        {1, "10", "5", "", "", "", "Minimum weight is more than the maximum weight."},
        {1, "10", "", "", "", "", ""},
        {0, "5", "10", "600", "400", "400", ""},
        {1, "1.2.3", "", "", "", "", "'1.2.3' is not a valid floating point value"},
    };
    for (const auto &c : cases) {
        TCourierBandInput in;
        in.ServiceLevelID = c.level;
        in.MinWeight = QString::fromLatin1(c.min);
        in.MaxWeight = QString::fromLatin1(c.max);
        in.Length = QString::fromLatin1(c.l);
        in.Width = QString::fromLatin1(c.w);
        in.Height = QString::fromLatin1(c.h);
        EXPECT_EQ(TCCourierRegions::ValidateBand(in), QString::fromLatin1(c.message)) << c.min << c.l << c.h;
    }
}

TEST_F(CourierRegionsTest, BandsStoreBothWeightsOrZeroAndANullCubeWithoutDimensions)
{
    const int from = region(QStringLiteral("FROM"), QStringLiteral("From"));
    const int to = region(QStringLiteral("TO"), QStringLiteral("To"));
    const int a = bandOf(from, to);
    // A second band between the same two regions, so that later steps can tell a change to one
    // band from a change to the pair.
    const int b = bandOf(from, to);
    const auto row = [](int id) {
        // concat_ws skips nulls, which would shift the later fields, so nulls are spelled out. The
        // cube is rounded to six places to give a fixed text to compare.
        return testdb::scalar("select concat_ws('|', coalesce(servicelevelid::text, 'NULL'), coalesce(minweight::text, "
                              "'NULL'), coalesce(maxweight::text, 'NULL'), coalesce(length::text, 'NULL'), "
                              "coalesce(round(cube::numeric, 6)::text, 'NULL'), createuid) from courier_region_servicelevels where "
                              "courierregionslid = " + std::to_string(id));
    };
    // A new band holds just its two regions and the user. Level, weights and sizes stay null until
    // they are set.
    EXPECT_EQ(row(a), "NULL|NULL|NULL|NULL|NULL|9751");

    TCourierBandInput in;
    in.ServiceLevelID = 3;
    in.MinWeight = QStringLiteral("2.5");
    service().SetBands({a}, in);
    // With the maximum left blank, the minimum of 2.5 is not kept and both weights are stored as
    // 0. Without sizes the cube is null, not 0.
    EXPECT_EQ(row(a), "3|0|0|NULL|NULL|9751");

    // The input still holds the minimum of 2.5 from above, so now both weights are given and both
    // are stored.
    in.ServiceLevelID = 0;
    in.MaxWeight = QStringLiteral("10");
    in.Length = QStringLiteral("600");
    in.Width = QStringLiteral("400");
    in.Height = QStringLiteral("500");
    service().SetBands({a, b}, in);
    // 600 x 400 x 500 is 120,000,000, which divided by 1,000,000,000 gives 0.12.
    EXPECT_EQ(row(a), "0|2.5|10|600|0.120000|9751");
    EXPECT_EQ(row(b), "0|2.5|10|600|0.120000|9751");

    in.Length = QStringLiteral("600");
    in.Width.clear();
    // Two sizes out of three break the all-or-none rule. SetBands() throws instead of returning a
    // message, and the stored row is as it was.
    EXPECT_THROW(service().SetBands({a}, in), Exception);
    EXPECT_EQ(row(a), "0|2.5|10|600|0.120000|9751");

    // Clearing puts the band back to its first state, nulls and not zeros, and keeps the row
    // itself. Band b joins the same regions but is not in the list, so it is untouched.
    service().ClearBands({a});
    EXPECT_EQ(row(a), "NULL|NULL|NULL|NULL|NULL|9751");
    EXPECT_EQ(row(b), "0|2.5|10|600|0.120000|9751");
}

TEST_F(CourierRegionsTest, TheBandDialogShowsTheCubeAndWarnsBeforeClosing)
{
    ScopedScriptedMessages messages;
    TfrmCourierWeightServiceLevels dialog;
    EXPECT_EQ(dialog.cmbServiceLevel()->currentText(), QStringLiteral("ONX - Overnight Express"));
    dialog.edtLength()->setText(QStringLiteral("600"));
    // One size is not enough for a cube, so the label stays at its starting text. Once the third
    // size is entered it shows the result with eight decimals.
    EXPECT_EQ(dialog.lblCube()->text(), QStringLiteral("0.000"));
    dialog.edtWidth()->setText(QStringLiteral("400"));
    dialog.btnOKClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Either all or no dimension values must be provided."));
    EXPECT_EQ(messages->shown().back().type, TMsgDlgType::mtWarning);
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    dialog.edtHeight()->setText(QStringLiteral("500"));
    EXPECT_EQ(dialog.lblCube()->text(), QStringLiteral("0.12000000"));
    dialog.btnOKClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The dialog opens on its first entry, ONX, whose id is 0, so accepting it without touching
    // the list gives a valid level and not "none".
    EXPECT_EQ(dialog.Values().ServiceLevelID, 0);

    TfrmCourierWeightServiceLevels fromRow;
    TCourierBandInput band;
    band.ServiceLevelID = 3;
    band.MinWeight = QStringLiteral("1");
    // The opposite direction: the values of an existing band are put into the controls, and level
    // 3 must pick the matching entry by id.
    fromRow.SetValues(band);
    EXPECT_EQ(fromRow.cmbServiceLevel()->currentText(), QStringLiteral("ECO - Economy"));
    EXPECT_EQ(fromRow.edtMinWeight()->text(), QStringLiteral("1"));
}

TEST_F(CourierRegionsTest, TheCheckListChoiceTicksPreselectedTextsAndGivesNamesWithIds)
{
    TfrmCustomSelection dialog;
    const QList<TSelectionItem> items = {{QStringLiteral("A - Alpha"), 1},
                                         {QStringLiteral("B - Beta"), 2},
                                         {QStringLiteral("C - Gamma - three"), 3}};
    // Preselected entries are matched by their full displayed text. The true allows several ticks
    // and shows the select-all box.
    dialog.Prepare(QStringLiteral("Pick"), QStringLiteral("Info"), true, items, {QStringLiteral("B - Beta")});
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Pick"));
    EXPECT_FALSE(dialog.chkSelectAll()->isHidden());
    // The result carries the part before the first " - ", so "C - Gamma - three" gives "C" with id
    // 3.
    EXPECT_EQ(dialog.Ticked(), (QList<TSelectionItem>{{QStringLiteral("B"), 2}}));
    dialog.chkSelectAll()->click();
    EXPECT_EQ(dialog.Ticked().size(), 3);
    EXPECT_EQ(dialog.Ticked()[2], (TSelectionItem{QStringLiteral("C"), 3}));

    TfrmCustomSelection single;
    single.Prepare(QStringLiteral("Pick one"), QString(), false, items, {QStringLiteral("A - Alpha")});
    EXPECT_TRUE(single.chkSelectAll()->isHidden());
    // In single mode a new tick replaces the old one: A was preselected, yet after ticking the
    // entry at index 2 just C is returned.
    single.clbItems()->SetChecked(2, true);
    EXPECT_EQ(single.Ticked(), (QList<TSelectionItem>{{QStringLiteral("C"), 3}}));
}

TEST_F(CourierRegionsTest, MultipleDestinationsTwiceAddEachRegionOnceAndSingleAddsARow)
{
    const int from = region(QStringLiteral("FROM"), QStringLiteral("From"));
    const int north = region(QStringLiteral("NORTH"), QStringLiteral("North"));
    const int south = region(QStringLiteral("SOUTH"), QStringLiteral("South"));
    openScreen();
    ASSERT_TRUE(screen->dtRegions()->Locate(QStringLiteral("COURIERREGIONID"), from));
    const auto tickAll = [](QDialog *d) {
        auto *choice = qobject_cast<TfrmCustomSelection *>(d);
        // Inside a lambda a failed ASSERT leaves just the callback, so the dialog would not be
        // accepted by it.
        ASSERT_NE(choice, nullptr);
        EXPECT_EQ(choice->windowTitle(), QStringLiteral("Courier Destination Regions"));
        choice->chkSelectAll()->click();
        choice->accept();
    };
    // The first run adds the ticked regions and the second finds them present, so nothing is
    // doubled. Each run needs its own answer, because one answer serves one dialog.
    for (int run = 0; run < 2; ++run) {
        auto done = answerModal(tickAll);
        screen->AddMultipleDestinationsClick();
        waitForAnswer(done);
    }
    // Select-all includes the source region, so FROM becomes a destination of itself and three
    // rows are expected, not two.
    EXPECT_EQ(testdb::scalar("select string_agg(toregionid::text, ',' order by toregionid) from "
                             "courier_region_servicelevels where regionid = " + std::to_string(from)),
              std::to_string(from) + "," + std::to_string(north) + "," + std::to_string(south));
    // The screen may have read its regions again while adding, so the row is located anew before
    // its counts are read.
    ASSERT_TRUE(screen->dtRegions()->Locate(QStringLiteral("COURIERREGIONID"), from));
    EXPECT_EQ(screen->dtRegions()->FieldByName("DESTINATIONS").AsInteger(), 3);
    EXPECT_EQ(screen->dtBands()->RecordCount(), 3);
    EXPECT_TRUE(screen->PopupItem(QStringLiteral("miSetWeightServiceLevel"))->isEnabled());

    // The list prompt names "name - description" in name order; the pick adds a further row.
    auto done = answerModal([](QDialog *d) {
        auto *form = qobject_cast<TfrmInputForm *>(d);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Courier Destination Region"));
        EXPECT_EQ(form->cmbInput()->itemText(1), QStringLiteral("NORTH - North"));
        // Entries run FROM, NORTH, SOUTH, so index 1 is NORTH. setCurrentIndex() does not emit
        // activated(), so the signal is sent as a user's choice would send it.
        form->cmbInput()->setCurrentIndex(1);
        emit form->cmbInput()->activated(1);
        form->accept();
    });
    screen->AddSingleDestinationClick();
    waitForAnswer(done);
    // One row comes from the multiple choice and one from this pick: adding a single destination
    // does not check whether the pair exists.
    EXPECT_EQ(regionsInt("select count(*) from courier_region_servicelevels where regionid = " + std::to_string(from) +
                         " and toregionid = " + std::to_string(north)),
              2);
}

TEST_F(CourierRegionsTest, DeletingARegionTakesItsMembersAndBandsButADestinationStays)
{
    const int a = region(QStringLiteral("AAA"), QStringLiteral("Region A"));
    const int b = region(QStringLiteral("BBB"), QStringLiteral("Region B"));
    const int c = region(QStringLiteral("CCC"), QStringLiteral("Region C"));
    TCourierMemberInput member;
    member.Name = QStringLiteral("Town");
    member.PostalCode = QStringLiteral("1000");
    service().SaveMember(9701, a, member);
    // B is now a destination of both A and C, while A is a destination of itself alone. That makes
    // B refused and A deletable.
    service().AddDestinations(a, {a, b}); // a band to itself goes with it
    service().AddDestinations(c, {b});

    ScopedScriptedMessages messages;
    messages->setStrict(true);
    openScreen();
    const auto select = [&](std::initializer_list<int> ids) {
        for (const int id : ids) {
            ASSERT_TRUE(screen->dtRegions()->Locate(QStringLiteral("COURIERREGIONID"), id));
            // SelectRecord() takes a record number, not an id, so each region is located first and
            // its RecNo() passed on.
            screen->grdRegions()->SelectRecord(screen->dtRegions()->RecNo());
        }
    };
    // Standing on a region is not enough: without a marked row there is nothing to delete.
    screen->DeleteRegionsClick();
    EXPECT_EQ(messages->last(), QStringLiteral("No data selected."));

    // B is marked ahead of A and is also handled ahead of it, which the expectations below depend
    // on. With A first, it would be gone before the warning came.
    select({b, a});
    messages->answer(mrYes); // the question
    messages->answer(mrNo);  // the warning for B: stop
    screen->DeleteRegionsClick();
    // The three messages are "No data selected.", the question and the warning, so the question is
    // the last but one.
    ASSERT_GE(messages->count(), 3);
    EXPECT_EQ(messages->shown()[messages->count() - 2].text,
              QStringLiteral("Are you sure that you want to delete the region? All destinations and service levels "
                             "will also be removed."));
    const auto warning = messages->shown().back();
    EXPECT_EQ(warning.text, QStringLiteral("Region B: The region exists as destination for another region. Continue "
                                           "with rest of the regions?"));
    EXPECT_EQ(warning.buttons, TMsgDlgButtons::mbYesNoYesToAll);
    EXPECT_EQ(regionsInt(kRegionCount), 3); // No stopped before A

    // Marked afresh for the second attempt. This time the Yes to the warning skips B and goes on
    // to A, leaving B and C.
    select({b, a});
    messages->answer(mrYes);
    messages->answer(mrYes);
    screen->DeleteRegionsClick();
    EXPECT_EQ(regionsInt(kRegionCount), 2);
    EXPECT_EQ(regionsInt("select count(*) from courierregions where courierregionid = " + std::to_string(b)), 1);
    EXPECT_EQ(regionsInt(kMemberCount), 0);
    EXPECT_EQ(regionsInt("select count(*) from courier_region_servicelevels where regionid = " + std::to_string(a)), 0);
}

TEST_F(CourierRegionsTest, TheRegionsGridCountsPaintsAndSearches)
{
    const int coast = region(QStringLiteral("COAST"), QStringLiteral("Seaside towns"));
    const int inland = region(QStringLiteral("INLAND"), QStringLiteral("Coal country"));
    const int ngt = region(QStringLiteral("NGT"), QStringLiteral("Northgate"));
    const int band = bandOf(ngt, coast);
    bandOf(ngt, inland);
    TCourierBandInput in;
    in.ServiceLevelID = 1;
    // One of the two bands gets a level, so the region must show two destinations but one service
    // level.
    service().SetBands({band}, in);
    openScreen();
    TPgQuery *regions = screen->dtRegions();
    ASSERT_TRUE(regions->Locate(QStringLiteral("COURIERREGIONID"), ngt));
    EXPECT_EQ(regions->FieldByName("DESTINATIONS").AsInteger(), 2);
    EXPECT_EQ(regions->FieldByName("SERVICELEVELS").AsInteger(), 1);
    EXPECT_EQ(screen->dtBands()->RecordCount(), 2);
    EXPECT_EQ(screen->dtBands()->FieldByName("TOREGION").AsString(), QStringLiteral("COAST - Seaside towns"));
    EXPECT_EQ(screen->dtBands()->FieldByName("SERVICELEVEL").AsString(),
              QStringLiteral("SUN - Overnight Express, Sunrise Option"));

    TGridDrawCell cell;
    // The paint handler is called directly for the current record, so nothing has to be drawn on
    // screen.
    screen->grdRegions()->OnDrawColumnCell(*screen->grdRegions(), *regions, cell);
    EXPECT_EQ(cell.Background.color(), QColor(230, 255, 230));
    cell.Selected = true;
    // The same cell goes in again with the pale green still in it, so the handler has to overwrite
    // the background: selection colours win over the tint.
    screen->grdRegions()->OnDrawColumnCell(*screen->grdRegions(), *regions, cell);
    EXPECT_EQ(cell.Background.color(), TDBGrid::SelectionColor());
    EXPECT_EQ(cell.Foreground, QColor(Qt::white));

    EXPECT_EQ(screen->edtSearchRegion()->placeholderText(), QStringLiteral("Search region by name or description"));
    // "co" starts COAST's name and Coal country's description: the description wins.
    EXPECT_TRUE(TfrmCouriers::SearchGrid(*regions, {QStringLiteral("REGIONNAME"), QStringLiteral("REGIONDESC")},
                                         QStringLiteral("co")));
    EXPECT_EQ(regions->FieldByName("COURIERREGIONID").AsInteger(), inland);
    EXPECT_TRUE(TfrmCouriers::SearchGrid(*regions, {QStringLiteral("REGIONNAME"), QStringLiteral("REGIONDESC")},
                                         QStringLiteral("sea")));
    EXPECT_EQ(regions->FieldByName("COURIERREGIONID").AsInteger(), coast);
    // The search moved the cursor from NGT with two bands to COAST, which is just a destination
    // and has none of its own.
    EXPECT_EQ(screen->dtBands()->RecordCount(), 0); // moving to a region loads its destinations
    EXPECT_FALSE(TfrmCouriers::SearchGrid(*regions, {QStringLiteral("REGIONNAME")}, QStringLiteral("zz")));
}

TEST_F(CourierRegionsTest, TheRegionDialogNeedsANameAndSavesTrimmedTexts)
{
    ScopedScriptedMessages messages;
    TfrmEditCourierRegion editor;
    // The mode is set before anything else, as it tells the dialog which courier the new region
    // belongs to.
    editor.SetAddMode(9701);
    EXPECT_EQ(editor.lblInfo()->text(), QStringLiteral("Add Region"));
    editor.btnOKClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Please enter a region name."));
    EXPECT_NE(editor.result(), QDialog::Accepted);
    editor.edtName()->setText(QStringLiteral(" WEST "));
    editor.edtDescription()->setText(QStringLiteral(" Western towns "));
    editor.btnOKClick();
    // Later lines read the saved region by its id, so a failed save stops the test here.
    ASSERT_EQ(editor.result(), QDialog::Accepted);
    EXPECT_EQ(testdb::scalar("select regionname || '|' || regiondesc from courierregions where courierregionid = " +
                             std::to_string(editor.RegionID())),
              "WEST|Western towns");
    TfrmEditCourierRegion edit;
    edit.SetEditMode(9701, editor.RegionID(), QStringLiteral("WEST"), QStringLiteral("Western towns"));
    EXPECT_EQ(edit.lblInfo()->text(), QStringLiteral("Edit Region - WEST"));
}

TEST_F(CourierRegionsTest, MembersAreKeptPerRegionAndBandsClearedOrRemovedFromTheScreen)
{
    const int from = region(QStringLiteral("FROM"), QStringLiteral("From"));
    const int to = region(QStringLiteral("TO"), QStringLiteral("To"));
    const int band = bandOf(from, to);
    TCourierBandInput in;
    in.ServiceLevelID = 2;
    service().SetBands({band}, in);

    ScopedScriptedMessages messages;
    openScreen();
    ASSERT_TRUE(screen->dtRegions()->Locate(QStringLiteral("COURIERREGIONID"), from));
    // The first OK lacks a postal code and is refused with the dialog still open, so the same
    // callback can fill it in and press OK again. The group is left blank on purpose and must be
    // stored as null.
    auto done = answerModal([&](QDialog *d) {
        auto *editor = qobject_cast<TfrmEditCourierLocation *>(d);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->lblInfo()->text(), QStringLiteral("Add Location"));
        editor->edtName()->setText(QStringLiteral("Harbour"));
        editor->btnOKClick();
        EXPECT_EQ(messages->last(), QStringLiteral("Please enter a postal code."));
        editor->edtPostalCode()->setText(QStringLiteral(" 7001 "));
        editor->btnOKClick();
    });
    screen->AddMemberClick();
    waitForAnswer(done);
    EXPECT_EQ(testdb::scalar("select postalcode || '|' || coalesce(groupname, 'NULL') from courierlocations where "
                             "courierid = 9701 and courierregionid = " + std::to_string(from)),
              "7001|NULL");
    ASSERT_EQ(screen->dtMembers()->RecordCount(), 1);

    screen->DeleteMembersClick();
    EXPECT_EQ(messages->last(), QStringLiteral("No data selected."));
    // Record numbers start at 1, and the ASSERT above made sure that there is exactly one member.
    screen->grdMembers()->SelectRecord(1);
    messages->answer(mrYes);
    screen->DeleteMembersClick();
    EXPECT_EQ(regionsInt(kMemberCount), 0);

    ASSERT_EQ(screen->dtBands()->RecordCount(), 1);
    // Two different removals follow on one band: the first empties its level, weights and sizes
    // but keeps the destination, and the second deletes the row. The band is marked again in
    // between.
    screen->grdBands()->SelectRecord(1);
    messages->answer(mrYes);
    screen->RemoveWeightServiceLevelClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Remove dims, weight and service levels?"));
    EXPECT_EQ(testdb::scalar("select coalesce(servicelevelid::text, 'NULL') from courier_region_servicelevels where "
                             "courierregionslid = " + std::to_string(band)),
              "NULL");
    screen->grdBands()->SelectRecord(1);
    messages->answer(mrYes);
    screen->RemoveDestinationClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Are you sure that you want to remove the destination region?"));
    EXPECT_EQ(regionsInt("select count(*) from courier_region_servicelevels where regionid = " + std::to_string(from)),
              0);
    EXPECT_EQ(screen->dtBands()->RecordCount(), 0);
}

TEST_F(CourierRegionsTest, YesToAllGoesOnPastEveryRefusedRegionWithoutAskingAgain)
{
    const int a = region(QStringLiteral("AAA"), QStringLiteral("Region A"));
    const int b = region(QStringLiteral("BBB"), QStringLiteral("Region B"));
    const int c = region(QStringLiteral("CCC"), QStringLiteral("Region C"));
    const int d = region(QStringLiteral("DDD"), QStringLiteral("Region D"));
    // D points to A and B, so both are refused as destinations of another region, and C is free to
    // go.
    service().AddDestinations(d, {a, b});

    ScopedScriptedMessages messages;
    messages->setStrict(true);
    openScreen();
    for (const int id : {a, b, c}) {
        ASSERT_TRUE(screen->dtRegions()->Locate(QStringLiteral("COURIERREGIONID"), id));
        screen->grdRegions()->SelectRecord(screen->dtRegions()->RecNo());
    }
    // Two answers are queued: Yes for the question and yes-to-all for A's warning. In strict mode
    // the list holds no answer for a further warning about B.
    messages->answer(mrYes);
    messages->answer(mrYesToAll);
    screen->DeleteRegionsClick();
    EXPECT_EQ(messages->count(), 2); // B's refusal is not asked about
    // A and B remain because they are still in use, not because the run stopped: C, marked after
    // them, has been deleted.
    EXPECT_EQ(testdb::scalar("select string_agg(regionname, ',' order by regionname) from courierregions where "
                             "courierid = 9701"),
              "AAA,BBB,DDD");
}
