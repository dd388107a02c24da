#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uCheckListBox.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "platform/grid/dbgrid.h"
#include "pgtest.h"
#include "scriptedmessages.h"
#include "setup/couriers/uCouriers.h"
#include "setup/couriers/ufrmCouriers.h"
#include "setup/couriers/ufrmEditCourier.h"
#include "setup/couriers/ufrmSovrelSetup.h"
#include "testdb.h"
#include "testhelpers.h"
#include "testvalues.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <functional>
#include <memory>
#include <string>

namespace {

// Two despatch templates, a bin "CB01 - Courier lane" and couriers 9501 (with template
// 9901) and 9502 (with 9902), on a session user 9551.
class CouriersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        // Differs from the createuid 1 of the seeded couriers, so a test can tell that a save
        // recorded the session user.
        gCore->User().FUID = 9551;
        // The replica role keeps ordinary triggers and foreign key checks from firing, so the rows
        // need no complete set of parents. It lasts for the whole session, which is why the last
        // statement switches back to origin. The creation date lies in 2020 so that a renewed date
        // stands out.
        testdb::exec(
            "set session_replication_role = replica;"
            "insert into bins (binid, binno, bindesc, areaid, statusid) values (9511, 'CB01', 'Courier lane', 1, 1);"
            "insert into labeltemplates (templateid, templatedesc, templatetype) values "
            "(9901, 'CT despatch A', 'DESPATCH'), (9902, 'CT despatch B', 'DESPATCH');"
            "insert into couriers (courierid, couriername, courierdesc, binid, createuid, createdate) values "
            "(9501, 'CTA', 'Courier test A', 9511, 1, '2020-01-01'), (9502, 'CTB', 'Courier test B', 9511, 1, "
            "'2020-01-01');"
            "insert into couriertemplates (courierid, templateid) values (9501, 9901), (9502, 9902);"
            "set session_replication_role = origin");
    }
    void TearDown() override
    {
        // The screen works on the data module's connection, so it goes first.
        screen.reset();
        // Couriers are found by name because those added by a save get ids the fixture does not
        // know. The dependent rows go first, since their subselects need the courier rows to be
        // there still. Templates 9901 and 9902 are also matched by id, because apply-to-all links
        // 9902 to couriers outside the fixture.
        testdb::exec("set session_replication_role = replica;"
                     "delete from sovrel where courierid in (select courierid from couriers where couriername like 'CT%');"
                     "delete from couriertemplates where courierid in (select courierid from couriers where couriername "
                     "like 'CT%') or templateid in (9901, 9902);"
                     "delete from orderheader where orderid = 9521; delete from shipments where shipmentid = 9531;"
                     "delete from couriers where couriername like 'CT%';"
                     "delete from labeltemplates where templateid in (9901, 9902); delete from bins where binid = 9511;"
                     "set session_replication_role = origin");
        dm.reset();
    }

    // Built anew for each call, so steps share state through the database and not through a
    // service object.
    TCCouriers service() { return TCCouriers(*gCore, gCore->Query()); }

    // The fixture keeps ownership; the returned pointer is valid until TearDown or the next call.
    TfrmCouriers *openScreen()
    {
        screen = std::make_unique<TfrmCouriers>();
        screen->show();
        return screen.get();
    }

    // Moves the screen's current row and so needs openScreen() first, as screen is null until
    // then. False means the courier is not in the loaded list, which the delete test uses as proof
    // that the list was refreshed.
    bool locate(int courierID)
    {
        return screen->dtCouriers()->Locate(QStringLiteral("COURIERID"), courierID, 0);
    }

    // Declared before the screen: members are destroyed in reverse order, so the connection
    // outlives it even without TearDown.
    std::unique_ptr<TdmMain> dm;
    std::unique_ptr<TfrmCouriers> screen;
};

} // namespace

TEST_F(CouriersTest, TheDialogChecksItsFieldsInOrderAndFindsTheBinByItsText)
{
    // Each of the first four rows spoils a single field, so the message shows which check fired; a
    // lone space counts as missing. The last two reach the same bin, once by its number and once
    // by "number - description" in another case.
    struct Case {
        const char *name, *desc, *bin, *message;
    } cases[] = {
        {" ", "d", "CB01", "Please enter a courier name."},
        {"CTX", " ", "CB01", "Please enter a courier description."},
        {"CTX", "d", " ", "Please enter a bin number."},
        {"CTX", "d", "NOSUCHBIN", "Invalid bin number."},
        {"CTX", "d", "CB01", ""},
        {"CTX", "d", "cb01 - courier LANE", ""},
    };
    for (const auto &c : cases) {
        TCourierInput in;
        in.Name = QString::fromLatin1(c.name);
        in.Description = QString::fromLatin1(c.desc);
        in.BinText = QString::fromLatin1(c.bin);
        int binID = 0;
        EXPECT_EQ(service().Validate(in, binID), QString::fromLatin1(c.message)) << c.bin;
        // An empty message means success, and only then is the bin id handed back through the
        // reference checked.
        if (!*c.message) {
            EXPECT_EQ(binID, 9511);
        }
    }
}

TEST_F(CouriersTest, SavingStoresFlagsAsOneOrNullTemplatesAndTheSavingUser)
{
    TCourierInput in;
    in.Name = QStringLiteral("CTN");
    // The outer spaces must be gone from the stored text; the URI below is nothing but spaces and
    // must end up as NULL.
    in.Description = QStringLiteral("  New courier ");
    in.BinText = QStringLiteral("CB01");
    in.URI = QStringLiteral("  ");
    in.PLCIndex = 7;
    in.RequiredHub = true;
    in.TemplateIDs = {9901, 9902};
    // No CourierID is set, so this save inserts and returns the new row's id.
    const int id = service().Save(in);
    // The argument is pasted into the select list, so an expression works as well as a column
    // name. The URI check uses that: its coalesce tells NULL apart from an empty string.
    auto col = [&](const char *c) { return testdb::scalar("select " + std::string(c) + " from couriers where courierid = " + std::to_string(id)); };
    EXPECT_EQ(col("courierdesc"), "New courier");
    EXPECT_EQ(col("requiredhub"), "1");
    EXPECT_EQ(col("createtrackingno"), "");
    EXPECT_EQ(col("coalesce(webserviceuri, 'NULL')"), "NULL");
    EXPECT_EQ(col("plcindex"), "7");
    EXPECT_EQ(col("createuid"), "9551");
    EXPECT_EQ(Int("select count(*) from couriertemplates where courierid = " + std::to_string(id)), 2);

    // An edit replaces the creating user and date and the templates; unticked is NULL.
    in.CourierID = 9501;
    // The same input is used again, so fields not set here, such as the description and PLCIndex
    // 7, are handed over for courier 9501 too.
    in.Name = QStringLiteral("CTA");
    in.RequiredHub = false;
    in.TemplateIDs = {9902};
    service().Save(in);
    // The three parts run together: NULL for the flag, 9551 for the user and true for a date later
    // than the seeded 2020-01-01. Joining a bare NULL with || would make the whole result NULL,
    // hence the coalesce.
    EXPECT_EQ(testdb::scalar("select coalesce(requiredhub::text, 'NULL') || createuid || (createdate > '2021-01-01')::text "
                             "from couriers where courierid = 9501"),
              "NULL9551true");
    EXPECT_EQ(testdb::scalar("select string_agg(templateid::text, ',') from couriertemplates where courierid = 9501"),
              "9902");
}

TEST_F(CouriersTest, ACourierInUseIsNotDeletedAndADeletedOneTakesItsTemplates)
{
    // One courier is held by an order and the other by a shipment, so each reason for refusing
    // shows up by itself.
    testdb::exec("insert into orderheader (orderid, orderno, courierid) values (9521, 'CT-ORDER', 9501);"
                 "insert into shipments (shipmentid, courierid) values (9531, 9502)");
    EXPECT_EQ(failureOf([&] { service().Delete(9501); }),
              QStringLiteral("This courier cannot be deleted - it is used in 1 order(s)"));
    EXPECT_EQ(failureOf([&] { service().Delete(9502); }),
              QStringLiteral("This courier cannot be deleted - it is used in 1 shipment(s)"));
    // With the order gone the same call succeeds, which ties the earlier refusal to that row.
    testdb::exec("delete from orderheader where orderid = 9521");
    service().Delete(9501);
    EXPECT_EQ(Int("select count(*) from couriers where courierid = 9501"), 0);
    EXPECT_EQ(Int("select count(*) from couriertemplates where courierid = 9501"), 0);
}

TEST_F(CouriersTest, ApplyToAllNeedsExactlyOneSelectedCourierAndCopiesItsTemplates)
{
    ScopedScriptedMessages messages;
    openScreen();
    TDBGrid *grid = screen->grdCouriers();
    ASSERT_TRUE(locate(9502));
    // Moving to 9502 must also refresh the template list, so its one linked template shows as
    // ticked.
    EXPECT_TRUE(screen->clbTemplates()->Checked(0) || screen->clbTemplates()->Checked(1));

    // The current row does not count as selected, so nothing is copied yet.
    screen->ApplyToAllClick();
    EXPECT_EQ(messages->last(), QStringLiteral("No data selected."));

    ASSERT_TRUE(locate(9501));
    // The grid selects by record number and not by courier id, so each number is read after moving
    // to its courier.
    const int a = screen->dtCouriers()->RecNo();
    ASSERT_TRUE(locate(9502));
    const int b = screen->dtCouriers()->RecNo();
    grid->SelectRecord(a);
    grid->SelectRecord(b);
    screen->ApplyToAllClick();
    EXPECT_EQ(messages->last(), QStringLiteral("You may only select one courier as default template."));

    // Deselecting 9501 leaves 9502 as the one source, and the confirmation gets its answer before
    // the click.
    grid->SelectRecord(a, false);
    messages->answer(mrYes);
    // In the query below, a courier without templates yields NULL from string_agg; "is distinct
    // from" counts that as a mismatch, where <> would pass over it.
    screen->ApplyToAllClick();
    // Every other courier, the seeded ones too, has exactly 9902 now.
    EXPECT_EQ(Int("select count(*) from couriers c where c.courierid <> 9502 and "
                        "(select string_agg(templateid::text, ',') from couriertemplates t where t.courierid = c.courierid) "
                        "is distinct from '9902'"),
              0);
}

TEST_F(CouriersTest, TheScreenListsCouriersAndDeletesTheCurrentOneAfterAsking)
{
    ScopedScriptedMessages messages;
    openScreen();
    ASSERT_TRUE(locate(9501));
    EXPECT_EQ(screen->dtCouriers()->FieldByName("BINNO").AsString(), QStringLiteral("CB01"));
    screen->DeleteClick();
    EXPECT_EQ(messages->last(), QStringLiteral("No data selected."));

    screen->grdCouriers()->SetCurrentRowSelected(true);
    messages->answer(mrNo);
    screen->DeleteClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Are you sure that you want to delete the courier \"Courier test A\"?"));
    EXPECT_EQ(Int("select count(*) from couriers where courierid = 9501"), 1);

    // Row and selection are set again, so the second attempt does not depend on what the refused
    // delete did to them.
    ASSERT_TRUE(locate(9501));
    screen->grdCouriers()->SetCurrentRowSelected(true);
    messages->answer(mrYes);
    screen->DeleteClick();
    EXPECT_EQ(Int("select count(*) from couriers where courierid = 9501"), 0);
    EXPECT_FALSE(locate(9501));
}

TEST_F(CouriersTest, TheEditDialogStaysOpenOnAFailedCheckAndSavesOtherwise)
{
    ScopedScriptedMessages messages;
    TfrmEditCourier editor;
    // Nothing is run modally: the fields are filled here, the OK handler is called directly, and
    // result() tells whether the dialog would have closed.
    editor.SetEditMode(9501, QStringLiteral("CTA"), QStringLiteral("Courier test A"), QStringLiteral("CB01"), QString(),
                       0, true, false);
    EXPECT_EQ(editor.lblInfo()->text(), QStringLiteral("Edit Courier - CTA"));
    EXPECT_TRUE(editor.chkRequiredHub()->isChecked());
    editor.edtBin()->setText(QStringLiteral("nowhere"));
    editor.btnOKClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Invalid bin number."));
    EXPECT_NE(editor.result(), QDialog::Accepted);

    editor.edtBin()->setText(QStringLiteral("CB01 - Courier lane"));
    editor.chkCreateTrackingNo()->setChecked(true);
    editor.btnOKClick();
    // The last message is printed on failure, so an unexpected refusal explains itself.
    EXPECT_EQ(editor.result(), QDialog::Accepted) << messages->last().toStdString();
    EXPECT_EQ(testdb::scalar("select createtrackingno from couriers where courierid = 9501"), "1");
}

TEST_F(CouriersTest, BandsStoreSecondsAndHideAsNullAndRefuseBrokenMinutes)
{
    // MinMinutes stays empty and is stored as NULL, whereas 30 minutes become 30 * 60 = 1800
    // seconds.
    TSovrelBand band;
    band.CourierName = QStringLiteral("CTA");
    band.Colour = QStringLiteral("HIDE");
    band.Priority = QStringLiteral("1");
    band.MaxMinutes = QStringLiteral("30");
    const int id = service().AddBand(band);
    EXPECT_EQ(testdb::scalar("select coalesce(colourrgb, 'NULL') || '/' || priority || '/' || coalesce(minsec::text, "
                             "'NULL') || '/' || maxsec from sovrel where sovrelid = " + std::to_string(id)),
              "NULL/1/NULL/1800");

    // One and a half minutes would be an exact 90 seconds, yet the rule is whole minutes, for
    // adding and saving alike.
    band.MinMinutes = QStringLiteral("1.5");
    EXPECT_EQ(failureOf([&] { service().AddBand(band); }),
              QStringLiteral("The minimum age must be a whole number of minutes."));
    band.SovrelID = id;
    EXPECT_EQ(failureOf([&] { service().SaveBand(band); }),
              QStringLiteral("The minimum age must be a whole number of minutes."));
    // Still one band, so the refused add left no row behind.
    EXPECT_EQ(Int("select count(*) from sovrel s join couriers c using (courierid) where c.couriername = 'CTA'"), 1);

    // 5 minutes become 300 seconds, which the check below reads joined to the colour as 300FF9F00.
    band.MinMinutes = QStringLiteral("5");
    band.Colour = QStringLiteral("FF9F00");
    service().SaveBand(band);
    EXPECT_EQ(testdb::scalar("select minsec || colourrgb from sovrel where sovrelid = " + std::to_string(id)), "300FF9F00");
}

TEST_F(CouriersTest, TheBandDialogFollowsItsModesAndShowsFailures)
{
    ScopedScriptedMessages messages;
    // The courier id passed in preselects CTB and limits the list to it. No band is seeded for
    // CTB, so there is nothing to delete or edit yet.
    TfrmSovrelSetup dialog(nullptr, 9502);
    dialog.show();
    EXPECT_EQ(dialog.cmbCourier()->currentText(), QStringLiteral("CTB"));
    EXPECT_TRUE(dialog.chkShowOnlyCourier()->isChecked());
    EXPECT_EQ(dialog.dtLevels()->RecordCount(), 0);
    EXPECT_FALSE(dialog.button(QStringLiteral("btnDel"))->isEnabled());
    EXPECT_FALSE(dialog.edtPriority()->isEnabled());

    dialog.NewClick();
    EXPECT_EQ(dialog.Mode(), QStringLiteral("NEW"));
    EXPECT_TRUE(dialog.button(QStringLiteral("btnAdd"))->isEnabled());
    EXPECT_FALSE(dialog.button(QStringLiteral("btnSave"))->isEnabled());
    dialog.swatch(QStringLiteral("HIDE"))->click();
    EXPECT_EQ(dialog.edtColour()->text(), QStringLiteral("HIDE"));
    // A swatch puts its own code into the colour field, and the preview follows: FF0000 is red
    // 255, green 0, blue 0.
    dialog.swatch(QStringLiteral("FF0000"))->click();
    EXPECT_EQ(dialog.edtColour()->text(), QStringLiteral("FF0000"));
    EXPECT_EQ(dialog.pnlPreview()->palette().color(QPalette::Window), QColor(255, 0, 0));
    dialog.edtPriority()->setText(QStringLiteral("x"));
    dialog.AddClick();
    EXPECT_EQ(messages->last(), QStringLiteral("The priority must be a whole number."));
    EXPECT_EQ(dialog.dtLevels()->RecordCount(), 0);

    // The colour is not chosen again, so this second try relies on the field still holding it
    // after the refusal.
    dialog.edtPriority()->setText(QStringLiteral("2"));
    dialog.chkMinAge()->setChecked(true);
    dialog.edtMinAge()->setText(QStringLiteral("10"));
    dialog.AddClick();
    ASSERT_EQ(dialog.dtLevels()->RecordCount(), 1);
    // A successful add goes back to browsing with the new band shown, its age again in minutes
    // although bands are stored in seconds.
    EXPECT_EQ(dialog.Mode(), QStringLiteral("BROWSE"));
    EXPECT_EQ(dialog.edtMinAge()->text(), QStringLiteral("10"));
    EXPECT_TRUE(dialog.button(QStringLiteral("btnDel"))->isEnabled());

    messages->answer(mrNo);
    dialog.DelClick();
    EXPECT_EQ(dialog.dtLevels()->RecordCount(), 1);
    messages->answer(mrYes);
    dialog.DelClick();
    EXPECT_EQ(dialog.dtLevels()->RecordCount(), 0);
}
