/*
 * Checks the upkeep of label templates, their routes and the label printers, partly by calling the
 * classes that write the tables and partly by driving the windows above them. The fixture logs in,
 * poses as the PC LM-STATION and seeds printer LM_P1; the tests add templates, then compare return
 * values, messages and rows read back with separate SQL. Message answers steer the flow: they must
 * be queued before the call that asks, and a question without a queued answer gets Yes. The
 * registration test at the end needs neither the fixture nor a database.
 */
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/shell/uScreenRegistry.h"
#include "core/shell/udmMain.h"
#include "core/util/uComputerName.h"
#include "core/util/uStrings.h"
#include "core/widgets/uJHComboBox.h"
#include "labels/uLabelPrinters.h"
#include "labels/uLabelTemplates.h"
#include "labels/uLabelsRegistration.h"
#include "labels/uTestLabel.h"
#include "labels/ufrmLabelPrinters.h"
#include "labels/ufrmLabelTemplate.h"
#include "labels/ufrmLabelTemplates.h"
#include "labels/ufrmTestLabelPrinting.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "pgtest.h"
#include "scriptedmessages.h"
#include "testdb.h"
#include "testvalues.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>

namespace {

// A logged-in data module; the rows the tests commit carry "LM" in their names and are
// removed afterwards.
class LabelMaintenanceTest : public ::testing::Test
{
protected:
    // The SQL in the tests spells this name out as 'LM-STATION', so both have to change together:
    // a route counts as printable from this PC by that name.
    static inline const QString kStation = QStringLiteral("LM-STATION");

    void SetUp() override
    {
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        gCore->User().FUID = 4741;
        query = std::make_unique<TPgQuery>(&dm->dbMain(), nullptr);
        // Set before a test builds its windows, which propose or look up the local PC's name.
        SetLocalComputerNameOverride(kStation);
        cleanUp();
        // One test reuses this host and port on purpose to provoke the uniqueness refusal.
        testdb::exec("insert into labelprinters (printercode, printername, hostname, printport) values "
                     "('LM_P1', 'LM printer 1', 'lm-host', '9201')");
    }

    void TearDown() override
    {
        // The query points into the data module's database, so it goes first and the data module
        // last.
        query.reset();
        cleanUp();
        SetLocalComputerNameOverride(QString());
        dm.reset();
    }

    static void cleanUp()
    {
        // The dependent tables find their rows through this subselect, so the templates must be
        // deleted after them, and the printers last. The pattern needs "LM" and a space: a test
        // template described otherwise would stay behind.
        const std::string mine = "(select templateid from labeltemplates where templatedesc like 'LM %')";
        testdb::exec("delete from locationtemplates where templateid in " + mine +
                     "; delete from ordertemplates where templateid in " + mine +
                     "; delete from labelspool where templateid in " + mine +
                     " or printercode like 'LM%'; delete from labelroutes where templateid in " + mine +
                     " or printercode like 'LM%'; delete from labeltemplates where templatedesc like 'LM %'"
                     "; delete from labelprinters where printercode like 'LM%'");
    }

    // Inserts straight into the table, past the checks and questions of Save, so a test can set up
    // any state of defaults. Returns the new ID. Type and description are pasted between single
    // quotes and may not hold one themselves; the text is stored as hex, as Save expects it.
    int addTemplate(const std::string &type, const std::string &desc, int isDefault, const std::string &text = "[x]")
    {
        return Int("insert into labeltemplates (templatedesc, templatetype, isdefault, data) values ('" + desc +
                   "', '" + type + "', " + S(isDefault) + ", '" + StrToHex(QString::fromStdString(text)).toStdString() +
                   "') returning templateid");
    }

    // A record that Save accepts as it stands, so that a test can spoil one field at a time. The
    // ID is left for Save to fill in.
    TLabelTemplateRecord record(const QString &type, const QString &desc, bool isDefault)
    {
        TLabelTemplateRecord r;
        r.TemplateType = type;
        r.TemplateDesc = desc;
        r.IsDefault = isDefault;
        r.Enabled = true;
        r.TemplateDataHex = StrToHex("^XA[x]^XZ");
        return r;
    }

    std::unique_ptr<TdmMain> dm;
    std::unique_ptr<TPgQuery> query;
    ScopedScriptedMessages messages;
};

const QString kOverwrite = QStringLiteral("There is already a default template for this type. Do you want to "
                                          "overwrite this and set this template as the new default?");

} // namespace

TEST_F(LabelMaintenanceTest, OneDefaultPerTypeExceptDespatchAndHUProduct)
{
    // With another SKU default in the table, the first save would ask its question and the count
    // of 0 below would fail.
    testdb::exec("update labeltemplates set isdefault = 0 where templatetype = 'SKU'");
    TCLabelTemplates templates(*gCore, *query);
    // Given in lower case to show that the type is stored in capitals.
    TLabelTemplateRecord first = record("sku", "LM sku 1", true);
    ASSERT_TRUE(templates.Save("NEW", first));
    EXPECT_EQ(messages->count(), 0);
    EXPECT_EQ(testdb::scalar("select templatetype from labeltemplates where templateid = " + S(first.TemplateID)), "SKU");

    // No: nothing is saved.
    TLabelTemplateRecord second = record("SKU", "LM sku 2", true);
    // The answer is queued before the save that asks for it.
    messages->answer(mrNo);
    EXPECT_FALSE(templates.Save("NEW", second));
    EXPECT_EQ(messages->last(), kOverwrite);
    EXPECT_EQ(Int("select count(*) from labeltemplates where templatedesc = 'LM sku 2'"), 0);
    // Yes: the new one is the only default.
    messages->answer(mrYes);
    // The same record can be used again because the refused attempt wrote nothing. string_agg
    // joins every SKU default, so a single name in the result proves there is just one.
    ASSERT_TRUE(templates.Save("NEW", second));
    EXPECT_EQ(testdb::scalar("select string_agg(templatedesc, ',') from labeltemplates "
                             "where templatetype = 'SKU' and isdefault = 1"),
              "LM sku 2");
    // Editing the default itself asks nothing.
    messages->clear();
    // The insert gave this record its ID, so the default found on editing is the record itself and
    // not a rival.
    second.TemplateDesc = "LM sku 2 edited";
    ASSERT_TRUE(templates.Save("EDIT", second));
    EXPECT_EQ(messages->count(), 0);

    // "DESPATCH" defaults are a set.
    TLabelTemplateRecord despatch1 = record("DESPATCH", "LM desp 1", true), despatch2 = record("DESPATCH", "LM desp 2", true);
    ASSERT_TRUE(templates.Save("NEW", despatch1));
    ASSERT_TRUE(templates.Save("NEW", despatch2));
    EXPECT_EQ(messages->count(), 0);
    EXPECT_EQ(Int("select count(*) from labeltemplates where templatedesc like 'LM desp%' and isdefault = 1"), 2);

    // "Set as default" keeps other "HU PRODUCT" defaults, and clears the other "SKU" ones.
    addTemplate("HU PRODUCT", "LM hu 1", 1);
    // One HU PRODUCT default exists already and this one is not a default, so the count of 2 shows
    // that SetAsDefault added one and cleared none.
    const int hu2 = addTemplate("HU PRODUCT", "LM hu 2", 0);
    templates.SetAsDefault(hu2);
    EXPECT_EQ(Int("select count(*) from labeltemplates where templatedesc like 'LM hu%' and isdefault = 1"), 2);
    // The first SKU template lost its default to the second one above and now takes it back.
    templates.SetAsDefault(first.TemplateID);
    EXPECT_EQ(testdb::scalar("select string_agg(templatedesc, ',') from labeltemplates "
                             "where templatetype = 'SKU' and isdefault = 1"),
              "LM sku 1");

    // Refusals come before anything is written.
    TLabelTemplateRecord bad = record(" ", "LM bad", false);
    // The blank is a space, not an empty string, so the check has to trim. Each of the three
    // records lacks one thing, and the exception's text tells which check refused it.
    EXPECT_EQ(failureOf([&] { templates.Save("NEW", bad); }), "Please select a template type.");
    bad = record("SKU", " ", false);
    EXPECT_EQ(failureOf([&] { templates.Save("NEW", bad); }), "Please enter a description for the template.");
    bad = record("SKU", "LM bad", false);
    bad.TemplateDataHex.clear();
    EXPECT_EQ(failureOf([&] { templates.Save("NEW", bad); }), "Please upload template contents");
}

TEST_F(LabelMaintenanceTest, DeletingATemplateInUseAsksAndRemovesEverythingInOneGo)
{
    const int id = addTemplate("DESPATCH", "LM delete", 0);
    // Puts the template in use everywhere: two locations, one order, one route and one waiting
    // print job.
    testdb::exec("insert into locationtemplates values (900001, " + S(id) + "), (900002, " + S(id) +
                 "); insert into ordertemplates values (900001, " + S(id) +
                 "); insert into labelroutes (printedfrom, templateid, printercode) values ('LM-STATION', " + S(id) +
                 ", 'LM_P1'); insert into labelspool (printercode, templateid, data, createuid) values ('LM_P1', " +
                 S(id) + ", '41', 1)");
    TCLabelTemplates templates(*gCore, *query);

    messages->answer(mrNo);
    // No to the first question ends quietly with false; No to a later one raises "User aborted"
    // instead.
    EXPECT_FALSE(templates.DeleteTemplate(id));
    EXPECT_EQ(messages->last(), "Are you sure you want to delete the template?");

    messages->clear();
    // Yes to the deletion itself, No to the question about the locations.
    messages->answer(mrYes);
    messages->answer(mrNo);
    EXPECT_EQ(failureOf([&] { templates.DeleteTemplate(id); }), "User aborted");
    EXPECT_EQ(messages->last(), "This template is assigned to 2 location(s).  Would you like to continue and delete "
                                "the template anyway?");
    // The refusal came after the deletion had been confirmed, so these counts show that nothing
    // was removed on the way.
    EXPECT_EQ(Int("select count(*) from locationtemplates where templateid = " + S(id)), 2);
    EXPECT_EQ(Int("select count(*) from labeltemplates where templateid = " + S(id)), 1);

    messages->clear();
    EXPECT_TRUE(templates.DeleteTemplate(id)); // unplanned questions answer Yes
    // One confirmation, then one question each for locations, orders and print jobs. The route is
    // deleted without a question of its own.
    ASSERT_EQ(messages->count(), 4);
    EXPECT_EQ(messages->shown()[2].text, "This template is assigned to 1 order(s).  Would you like to continue and "
                                         "delete the template anyway?");
    EXPECT_EQ(messages->shown()[3].text, "This template is assigned to 1 unprocessed print job(s).  Would you like to "
                                         "continue and delete the template anyway?");
    for (const char *table : {"locationtemplates", "ordertemplates", "labelspool", "labelroutes", "labeltemplates"})
        EXPECT_EQ(Int(std::string("select count(*) from ") + table + " where templateid = " + S(id)), 0) << table;
}

TEST_F(LabelMaintenanceTest, PrinterFilesAreKeptFromTheirNLineAndTypesProposeSizes)
{
    // Has a header before the N line, the Latin-1 byte E9 for é, and blank lines at the end, each
    // of which the reading has to deal with.
    const QByteArray withN = "; header\r\nI8,A\r\nN\r\nA10,10,0,3,1,1,N,\"[skuno] \xE9\"\r\nP1\r\n\r\n";
    const QString kept = TCLabelTemplates::KeptFileText(withN);
    // The kept text starts with the line break before N; StoredHex then drops that break and the
    // ones at the end, leaving "N" to "P1". The é matches although the file has one byte for it
    // and the expected UTF-8 text two.
    EXPECT_TRUE(kept.startsWith("\r\nN\r\nA10"));
    EXPECT_EQ(HexToStr(TCLabelTemplates::StoredHex(kept)), QString::fromUtf8("N\r\nA10,10,0,3,1,1,N,\"[skuno] \xC3\xA9\"\r\nP1"));
    // Text without an N line is kept whole.
    EXPECT_EQ(TCLabelTemplates::KeptFileText("^XA^FDx^FS^XZ"), "^XA^FDx^FS^XZ");

    QTemporaryDir dir;
    const QString file = dir.filePath("label.prn");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(withN);
    // Closed so that the bytes are on disk before the editor opens the file by name.
    f.close();
    TfrmLabelTemplate editor(nullptr);
    editor.LoadPRNFile(file);
    EXPECT_TRUE(editor.TemplateDataHex().startsWith(StrToHex("N\r\nA10")));
    EXPECT_EQ(editor.mmTemplate()->toPlainText(), QString(kept).replace("\r\n", "\n")); // shown with plain line ends
    // The same file loaded as the form gives the same hex, so both loaders treat the text alike.
    editor.LoadTemplateFormFile(file);
    EXPECT_EQ(editor.FormDataHex(), editor.TemplateDataHex());

    struct Case
    {
        const char *type;
        int length, width, gap;
    };
    for (const Case &c : {Case{"DESPATCH", 97, 100, 3}, Case{"SKU", 34, 74, 3}, Case{"SHIPMENT", 34, 74, 3}}) {
        // The change handler is called by hand after the type is set, and it proposes the sizes.
        // DESPATCH comes first, so the step from 97 x 100 to 34 x 74 is visible for SKU.
        editor.cmbTemplateTypes()->setCurrentText(c.type);
        editor.cmbTemplateTypesChange();
        EXPECT_EQ(editor.edtLength()->value(), c.length) << c.type;
        EXPECT_EQ(editor.edtWidth()->value(), c.width) << c.type;
        EXPECT_EQ(editor.edtGap()->value(), c.gap) << c.type;
    }
}

TEST_F(LabelMaintenanceTest, RoutesRefuseDuplicatesAndShowAGonePrinterEmpty)
{
    const int id = addTemplate("SKU", "LM routes", 0);
    TCLabelTemplates templates(*gCore, *query);
    // A missing PC or printer gives a message and false, whereas the duplicate further down raises
    // an exception.
    EXPECT_FALSE(templates.AddRoute(id, " ", "LM_P1"));
    EXPECT_EQ(messages->last(), "Please specify a pc where this label can be printed from.");
    EXPECT_FALSE(templates.AddRoute(id, "LM-STATION", ""));
    EXPECT_EQ(messages->last(), "Please select a printer where this label should print to.");
    ASSERT_TRUE(templates.AddRoute(id, "LM-STATION", "LM_P1"));
    EXPECT_EQ(failureOf([&] { templates.AddRoute(id, "LM-STATION", "LM_P1"); }),
              "No 2 table rows can have duplicate column values. \r\nMake sure that the 'Printed from' and 'Printed on' "
              "values are unique per label template.");
    // No printer has this code, yet the route is accepted; the query below must still return it,
    // with the printer's columns empty.
    ASSERT_TRUE(templates.AddRoute(id, "LM-GONE", "LM_GONE"));

    query->SetSQL(TCLabelTemplates::RoutesSQL());
    query->ParamByName("TEMPLATEID").SetAsInteger(id);
    query->Execute();
    ASSERT_EQ(query->RecordCount(), 2);
    // The order of the rows matters: the route to LM_P1 is expected first, the one to the missing
    // printer second.
    EXPECT_EQ(query->FieldByName("PRINTERNAME").AsString(), "LM printer 1");
    query->Next();
    EXPECT_EQ(query->FieldByName("PRINTEDFROM").AsString(), "LM-GONE");
    EXPECT_EQ(query->FieldByName("PRINTERNAME").AsString(), "");
    EXPECT_EQ(query->FieldByName("PRINTPORT").AsString(), "");
    // Read before Close, while the query still stands on the second route.
    const int routeID = query->FieldByName("LABELROUTEID").AsInteger();
    query->Close();

    // One No is queued, so the first call keeps the route and the second, answered with Yes,
    // removes it: two routes become one.
    messages->answer(mrNo);
    EXPECT_FALSE(templates.RemoveRoute(routeID));
    EXPECT_TRUE(templates.RemoveRoute(routeID));
    EXPECT_EQ(Int("select count(*) from labelroutes where templateid = " + S(id)), 1);
}

TEST_F(LabelMaintenanceTest, PrintersAreUniqueAndKeepTheirJobsUntilTheQueueIsCleared)
{
    TfrmLabelPrinters screen(nullptr);
    screen.show();
    screen.mnuNewClick();
    EXPECT_TRUE(screen.pnlEdit()->isVisible());
    // A new printer starts with this PC's host name, speed 3 and density 5.
    EXPECT_EQ(screen.edtHost()->text(), GetLocalHostName());
    EXPECT_EQ(screen.edtSpeed()->value(), 3);
    EXPECT_EQ(screen.edtDensity()->value(), 5);
    screen.edtCode()->setText("LM_P2");
    screen.edtName()->setText("LM printer 2");
    // Code and name are new, but host and port are those of LM_P1, and that alone is enough for
    // the refusal.
    screen.edtHost()->setText("lm-host");
    screen.edtPort()->setText("9201");
    screen.btnSaveClick();
    EXPECT_EQ(messages->last(), "No 2 table rows can have duplicate column values. \r\nMake sure that the printer "
                                "name, host name and printer port is unique.");
    // After a refusal the panel stays open with its input, and no row has been added.
    EXPECT_TRUE(screen.pnlEdit()->isVisible());
    EXPECT_EQ(Int("select count(*) from labelprinters where printercode = 'LM_P2'"), 0);

    TCLabelPrinters printers(*gCore, *query);
    // The record names LM_P1 with a new name, speed 4 and density 6. The No queued below leaves
    // the old name in place; the second save gets the default Yes, and name and speed joined read
    // "LM printer 1 renamed4".
    TLabelPrinterRecord p1{"LM_P1", "LM printer 1 renamed", "lm-host", "9201", 4, 6};
    messages->answer(mrNo);
    EXPECT_FALSE(printers.Save("EDIT", p1));
    EXPECT_EQ(messages->last(), "Commit your changes?");
    EXPECT_EQ(testdb::scalar("select printername from labelprinters where printercode = 'LM_P1'"), "LM printer 1");
    EXPECT_TRUE(printers.Save("EDIT", p1));
    EXPECT_EQ(testdb::scalar("select printername || printspeed from labelprinters where printercode = 'LM_P1'"),
              "LM printer 1 renamed4");
    TLabelPrinterRecord blank{"LM_P3", " ", "h", "1", 3, 5};
    EXPECT_EQ(failureOf([&] { printers.Save("NEW", blank); }), "Please specify a printer name.");

    const int id = addTemplate("SKU", "LM jobs", 0);
    testdb::exec("insert into labelspool (printercode, templateid, data, createuid) values ('LM_P1', " + S(id) +
                 ", '41', 1), ('LM_P1', " + S(id) + ", '42', 1)");
    // Leaves the refused new printer behind, then reads the list again so that it shows the jobs
    // inserted by SQL.
    screen.btnCancelEditClick();
    screen.ShowPrinters();
    ASSERT_TRUE(screen.qryPrinters()->Locate("PRINTERCODE", "LM_P1"));
    EXPECT_EQ(screen.qryPrinters()->FieldByName("PRINTQEUE").AsInteger(), 2);
    // Two jobs are waiting, so the delete is refused and the printer stays.
    screen.mnuDeleteClick();
    EXPECT_EQ(messages->last(), "This printer is assigned to an unprocessed print job and cannot be deleted.");
    EXPECT_EQ(Int("select count(*) from labelprinters where printercode = 'LM_P1'"), 1);
    screen.mnuClearPrintQeueClick();
    // The row is looked up again after the queue was cleared, since the delete below works on the
    // current row.
    ASSERT_TRUE(screen.qryPrinters()->Locate("PRINTERCODE", "LM_P1"));
    EXPECT_EQ(screen.qryPrinters()->FieldByName("PRINTQEUE").AsInteger(), 0);
    screen.mnuDeleteClick();
    EXPECT_EQ(Int("select count(*) from labelprinters where printercode = 'LM_P1'"), 0);
    screen.close();
}

TEST_F(LabelMaintenanceTest, TestLabelsCarryTheSamplesAndTheErrorLines)
{
    // 40 + 40 + 5 = 85 characters. Split into lines of 40 they fill error1 and error2, leave
    // "ccccc" for error3 and nothing for error4.
    const QString error = QString(40, 'a') + QString(40, 'b') + "ccccc";
    // Two different dates, so that swapping them would show; 4 March 2026 becomes 04/03/2026, day
    // first.
    const auto data = TCTestLabel::BuildData(QDate(2026, 3, 4), QDate(2026, 5, 6), error);
    EXPECT_EQ(data->GetValue("[shipfromdate]"), "04/03/2026");
    EXPECT_EQ(data->GetValue("[printdate]"), "06/05/2026");
    EXPECT_EQ(data->GetValue("[deliveryid]"), "multi");
    EXPECT_EQ(data->GetValue("[hucount]"), data->GetValue("[ducount]"));
    EXPECT_EQ(data->GetValue("error3"), "ccccc");
    EXPECT_EQ(data->GetValue("error4"), "");

    // The error names stand in the text without brackets, unlike the other placeholders.
    const int id = addTemplate("ERROR", "LM error", 0, "E1 error1 E2 error2 E3 error3 E4 error4");
    TfrmTestLabelPrinting dialog(nullptr);
    // Set before show, which selects the template with this ID in the list.
    dialog.TemplateID = id;
    dialog.show();
    ASSERT_GE(dialog.cmbTemplates()->currentIndex(), 0);
    dialog.mmError()->setPlainText(error);
    EXPECT_EQ(dialog.lblErrorCount()->text(), "(85/360)");

    // Without a route from this PC the queue's message is shown and nothing is queued.
    dialog.btnPrintClick();
    EXPECT_EQ(messages->last(), QStringLiteral("A print route could not be found for template ID %1 that is printed "
                                               "from this PC!")
                                    .arg(id));
    EXPECT_EQ(Int("select count(*) from labelspool where templateid = " + S(id)), 0);

    // The route leaves from LM-STATION, the name this PC goes by in the fixture, so the same click
    // now finds a printer.
    testdb::exec("insert into labelroutes (printedfrom, templateid, printercode) values ('LM-STATION', " + S(id) +
                 ", 'LM_P1')");
    dialog.btnPrintClick();
    EXPECT_EQ(messages->last(), "Test label printed!");
    // The queued data is hex. Decoded, it holds the three error pieces, and "E4 " ends in a space
    // because error4 is empty.
    EXPECT_EQ(HexToStr(QString::fromStdString(testdb::scalar("select data from labelspool where templateid = " + S(id)))),
              "E1 " + QString(40, 'a') + " E2 " + QString(40, 'b') + " E3 ccccc E4 ");

    testdb::exec("update labeltemplates set enabled = 0 where templateid = " + S(id));
    dialog.btnPrintClick();
    EXPECT_EQ(messages->last(), "The template is disabled - no label was queued.");
    // Still the one label from the print before; the disabled template added none.
    EXPECT_EQ(Int("select count(*) from labelspool where templateid = " + S(id)), 1);

    // Opened for a template that is gone, nothing is chosen and Print does nothing.
    TfrmTestLabelPrinting gone(nullptr);
    // An ID that no template is expected to have, so the list finds nothing to select.
    gone.TemplateID = 999999;
    gone.show();
    EXPECT_EQ(gone.cmbTemplates()->currentIndex(), -1);
    // Cleared first, so that a count of 0 proves the click showed nothing.
    messages->clear();
    gone.btnPrintClick();
    EXPECT_EQ(messages->count(), 0);
    gone.close();
    dialog.close();
}

TEST_F(LabelMaintenanceTest, TheTemplateScreenListsTemplatesWithTheirRoutes)
{
    const int id = addTemplate("SKU", "LM screen", 0);
    testdb::exec("insert into labelroutes (printedfrom, templateid, printercode) values ('LM-STATION', " + S(id) +
                 ", 'LM_P1')");
    TfrmLabelTemplates screen(nullptr);
    // A fixed size gives the height comparison below something definite: the two group boxes
    // should share the space to within 2 pixels.
    screen.resize(800, 600);
    screen.show();
    ASSERT_TRUE(screen.qryTemplates()->Locate("TEMPLATEID", id));
    // Called by hand after Locate, to load the routes of the row just found.
    screen.ShowRoutes();
    ASSERT_EQ(screen.qryRoutes()->RecordCount(), 1);
    EXPECT_EQ(screen.qryRoutes()->FieldByName("PRINTERNAME").AsString(), "LM printer 1");
    EXPECT_NEAR(screen.grpTemplates()->height(), screen.grpRoutes()->height(), 2);

    screen.mnuAddRouteClick();
    EXPECT_TRUE(screen.pnlRoute()->isVisible());
    // The template list is locked while a route is being entered, so the route cannot end up under
    // another template.
    EXPECT_FALSE(screen.grpTemplates()->isEnabled());
    EXPECT_EQ(screen.edtPrintedFrom()->text(), kStation);
    // The printer is picked by its code in ValueList; -1 would mean it is not offered.
    const int at = int(screen.cmbPrintTo()->ValueList().indexOf("LM_P1"));
    ASSERT_GE(at, 0);
    screen.cmbPrintTo()->setCurrentIndex(at);
    // LM-STATION with LM_P1 exists already, so the save is refused. Changing just the PC to
    // LM-OTHER makes the pair unique, and the next save closes the panel.
    screen.btnSaveRouteClick();
    EXPECT_TRUE(messages->last().startsWith("No 2 table rows can have duplicate column values."));
    EXPECT_TRUE(screen.pnlRoute()->isVisible());
    screen.edtPrintedFrom()->setText("LM-OTHER");
    screen.btnSaveRouteClick();
    EXPECT_FALSE(screen.pnlRoute()->isVisible());
    // The template is located again after the save and its routes reloaded before they are
    // counted.
    ASSERT_TRUE(screen.qryTemplates()->Locate("TEMPLATEID", id));
    screen.ShowRoutes();
    EXPECT_EQ(screen.qryRoutes()->RecordCount(), 2);
    screen.close();
}

TEST_F(LabelMaintenanceTest, TheEditorStaysOpenUntilItSaves)
{
    // First clears every SKU default, then adds one, so exactly one rival stands when the editor
    // saves.
    testdb::exec("update labeltemplates set isdefault = 0 where templatetype = 'SKU'");
    addTemplate("SKU", "LM editor old default", 1);
    QTemporaryDir dir;
    const QString file = dir.filePath("sku.prn");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\r\nN\r\nA1,1,0,3,1,1,N,\"[skuno]\"\r\nP1\r\n");
    f.close();

    TfrmLabelTemplate editor(nullptr);
    editor.show();
    editor.cmbTemplateTypes()->setCurrentText("SKU");
    editor.edtDescription()->setText("LM editor new");
    // Type and description are filled in but no contents are loaded; the refusal has to leave the
    // window open with the input in it.
    editor.btnSaveClick();
    EXPECT_EQ(messages->last(), "Please upload template contents");
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(editor.edtDescription()->text(), "LM editor new");

    editor.LoadPRNFile(file);
    editor.chkDefault()->setChecked(true);
    // No to the overwrite question keeps the window and the loaded file, so the next click needs
    // nothing but another answer.
    messages->answer(mrNo);
    editor.btnSaveClick();
    EXPECT_EQ(messages->last(), kOverwrite);
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(Int("select count(*) from labeltemplates where templatedesc = 'LM editor new'"), 0);

    messages->answer(mrYes);
    editor.btnSaveClick();
    EXPECT_FALSE(editor.isVisible());
    // The new template is now the SKU default in place of the old one, and its data starts at N
    // without the file's leading and closing line breaks.
    EXPECT_EQ(testdb::scalar("select templatedesc || ':' || data from labeltemplates "
                             "where templatetype = 'SKU' and isdefault = 1"),
              "LM editor new:" + StrToHex("N\r\nA1,1,0,3,1,1,N,\"[skuno]\"\r\nP1").toStdString());

    // Opened again on the saved template, it shows what was stored.
    TfrmLabelTemplate again(nullptr);
    // Mode and ID are set before show, which loads the stored template. The first editor, though
    // closed, still holds the ID that its save assigned.
    again.EditMode = "EDIT";
    again.TemplateID = editor.TemplateID;
    again.show();
    EXPECT_EQ(again.cmbTemplateTypes()->currentText(), "SKU");
    EXPECT_TRUE(again.chkDefault()->isChecked());
    EXPECT_EQ(again.mmTemplate()->toPlainText(), "N\nA1,1,0,3,1,1,N,\"[skuno]\"\nP1");
    again.close();
}

TEST_F(LabelMaintenanceTest, DeletingFromTheListShowsUserAborted)
{
    const int id = addTemplate("DESPATCH", "LM list delete", 0);
    testdb::exec("insert into locationtemplates values (900011, " + S(id) + "), (900012, " + S(id) + ")");
    TfrmLabelTemplates screen(nullptr);
    screen.show();
    ASSERT_TRUE(screen.qryTemplates()->Locate("TEMPLATEID", id));
    // Yes to the deletion, No to the question about the two locations.
    messages->answer(mrYes);
    messages->answer(mrNo);
    screen.mnuDeleteClick();
    // Two questions and then the error: the window turns the exception from the abort into a
    // message of type mtError rather than letting it escape.
    ASSERT_EQ(messages->count(), 3);
    EXPECT_EQ(messages->last(), "User aborted");
    EXPECT_EQ(messages->shown()[2].type, TMsgDlgType::mtError);
    EXPECT_EQ(Int("select count(*) from locationtemplates where templateid = " + S(id)), 2);
    screen.close();
}

// Uses a registry of its own and looks up both names in it; no window is created.
TEST(LabelsRegistration, TheSetupMenuOpensBothMaintenanceScreens)
{
    TScreenRegistry registry;
    RegisterLabelsScreens(registry);
    EXPECT_TRUE(registry.isRegistered("TfrmLabelTemplates"));
    EXPECT_TRUE(registry.isRegistered("TfrmLabelPrinters"));
}
