/*
 * Runs the report printers screen and the report queue against a PostgreSQL database, covering
 * printers, reports with their layouts, and the routes that join the two. The fixture opens a data
 * module, sets the user's rights and a workstation name, and inserts two printers; the tests then
 * drive the screen through its menu and button handlers. Results are read back from the widgets,
 * from the recorded messages and from the tables by direct SQL. Questions are answered from a
 * script, so a refusal has to be set before the action that asks. Committed rows are found again
 * for removal by their code prefix.
 */
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/shell/uScreenRegistry.h"
#include "core/shell/udmMain.h"
#include "core/util/uComputerName.h"
#include "core/widgets/uJHComboBox.h"
#include "labels/uLabelsRegistration.h"
#include "labels/uReportPrinters.h"
#include "labels/ufrmReportPrinters.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"
#include "platform/exception.h"
#include "pgtest.h"
#include "scriptedmessages.h"
#include "testdb.h"
#include "testvalues.h"

#include <QAction>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QApplication>
#include <QKeyEvent>

#include <memory>
#include <string>

namespace {

// Types the text key by key, as a user does.
void typeInto(QLineEdit *edit, const QString &text)
{
    // The edit takes the character from the event's text, so the unknown key code does not matter.
    // Going through key events runs the edit's input handling, which setText would bypass.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
    }
}

// A layout with non-ASCII text and CR LF line ends, as a designer writes it.
const QByteArray kLayout = QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<TfrxReport Name=\"Gr\xc3\xbc\xc3\x9f"
                                      "e \xe2\x82\xac\">\r\n</TfrxReport>\r\n");

// A logged-in data module; the rows the tests make carry "RP_" in their codes and are
// removed afterwards.
class ReportPrintersTest : public ::testing::Test
{
protected:
    // The connection has to be open before the rows are inserted, and the query is bound to that
    // connection. The two actions give the user the right to the screen and the right to change
    // reports and routes.
    void SetUp() override
    {
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        gCore->User().FUID = 4742;
        gCore->User().FActions = QStringList{"MNUREPORTPRINTERS", "REPORTSANDROUTING"};
        query = std::make_unique<TPgQuery>(&dm->dbMain(), nullptr);
        SetLocalComputerNameOverride(QStringLiteral("RP-STATION"));
        // Clears rows left by a run that stopped before its TearDown; otherwise the inserts below
        // could meet the same printer codes again.
        cleanUp();
        testdb::exec("insert into reportprinters (printercode, printername, printerdesc, enabled) values "
                     "('RP_P1', 'Laser 1', 'RP printer 1', 1), ('RP_P2', 'Laser 2', 'RP printer 2', 1)");
    }

    // The query points at the data module's connection, so it goes first and the module last. The
    // empty name takes back the workstation override for the tests that follow.
    void TearDown() override
    {
        query.reset();
        cleanUp();
        SetLocalComputerNameOverride(QString());
        dm.reset();
    }

    // Spool rows and routes go before the reports and printers they refer to. The routes are also
    // found through the reports table, so deleting the reports first would leave that subselect
    // with nothing to match.
    static void cleanUp()
    {
        testdb::exec("delete from reportspool where printercode like 'RP_%' or reportcode like 'RP_%'; "
                     "delete from reportroutes where printercode like 'RP_%' or reportid in "
                     "(select reportid from reports where reportcode like 'RP_%'); "
                     "delete from reports where reportcode like 'RP_%'; "
                     "delete from reportprinters where printercode like 'RP_%'");
    }

    // Writes the bytes unchanged: without the Text flag no line end is translated. The file is
    // closed when f goes out of scope, so the content is complete before the screen reads it. A
    // second call with the same name replaces the file.
    QString layoutFile(const QByteArray &bytes, const char *name = "layout.frx")
    {
        const QString file = dir.filePath(QString::fromLatin1(name));
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return file;
    }

    // Returns the id the database gave the new row. Pass a code that starts with RP_, or cleanUp
    // will not find the report or its routes.
    int addReport(const std::string &code)
    {
        return Int("insert into reports (reportcode, reportdesc, reportdata) values ('" + code +
                   "', 'RP report', 'x') returning reportid");
    }

    QTemporaryDir dir;
    std::unique_ptr<TdmMain> dm;
    std::unique_ptr<TPgQuery> query;
    // Records the messages shown and supplies the scripted answers. An answer serves one question;
    // in these tests a confirmation without a scripted answer lets the action go on.
    ScopedScriptedMessages messages;
};

// QueueReportJob must neither commit nor open a transaction of its own: the same call leaves no
// row after a rollback and one row after a commit.
TEST_F(ReportPrintersTest, AQueuedJobIsOneRowOfTheCallersTransaction)
{
    {
        TQueryTransaction transaction = StartQueryTransaction(*query, false);
        QueueReportJob(*query, "RP_DUManifest", "huid", "4711", "RP_P1");
        transaction.Rollback();
    }
    EXPECT_EQ(Int("select count(*) from reportspool where reportcode = 'RP_DUManifest'"), 0);
    {
        TQueryTransaction transaction = StartQueryTransaction(*query, false);
        QueueReportJob(*query, "RP_DUManifest", "huid", "4711", "RP_P1");
        transaction.Commit();
    }
    // The parameter name and value are stored as one text, so \"huid\" and \"4711\" become
    // huid=4711. The creation date is tested just for being set, as its value changes with each
    // run.
    EXPECT_EQ(testdb::scalar("select reportcode || '|' || parameters || '|' || printercode || '|' || "
                             "(createdate is not null) from reportspool where reportcode = 'RP_DUManifest'"),
              "RP_DUManifest|huid=4711|RP_P1|true");
}

TEST_F(ReportPrintersTest, APrinterWithAQueuedJobCannotBeDeletedUntilItsQueueIsCleared)
{
    testdb::exec("insert into reportspool (reportcode, parameters, printercode) values ('RP_X', 'huid=1', 'RP_P1')");
    TfrmReportPrinters screen(nullptr);
    screen.show();
    ASSERT_TRUE(screen.qryPrinters()->Locate("PRINTERCODE", "RP_P1"));
    // QUEUE is the number of waiting jobs of the printer, here the one row inserted above.
    EXPECT_EQ(screen.qryPrinters()->FieldByName("QUEUE").AsString(), "1");
    screen.mnuDeletePrinterClick();
    EXPECT_EQ(messages->last(), "This printer is assigned to an unprocessed print job and cannot be deleted.");
    EXPECT_EQ(Int("select count(*) from reportprinters where printercode = 'RP_P1'"), 1);

    // The refusal covers the first clearing alone, which leaves the job in place. The second call
    // gets no scripted answer and goes through.
    messages->answer(mrNo);
    screen.mnuClearPrintQeueClick();
    EXPECT_EQ(messages->last(), "Are you sure you want clear the print qeue for this printer?");
    EXPECT_EQ(Int("select count(*) from reportspool where printercode = 'RP_P1'"), 1);
    screen.mnuClearPrintQeueClick();
    // Positions on the printer again after the clearing, so that the count and the deletion that
    // follow surely concern RP_P1.
    ASSERT_TRUE(screen.qryPrinters()->Locate("PRINTERCODE", "RP_P1"));
    EXPECT_EQ(screen.qryPrinters()->FieldByName("QUEUE").AsString(), "0");
    screen.mnuDeletePrinterClick();
    EXPECT_EQ(Int("select count(*) from reportprinters where printercode = 'RP_P1'"), 0);

    // Only names of the grid's own columns reach the ORDER BY.
    screen.grdPrinters()->SetSortFields("QUEUE DESC,REPORTID,PRINTERDESC");
    // ShowPrinters builds the statement from the grid's sort fields. REPORTID is no column of this
    // grid and drops out, while QUEUE keeps its DESC and the remaining names keep their order.
    screen.ShowPrinters();
    EXPECT_TRUE(screen.qryPrinters()->SQL().endsWith(" order by QUEUE DESC,PRINTERDESC"))
        << screen.qryPrinters()->SQL().toStdString();
    screen.close();
}

TEST_F(ReportPrintersTest, PrinterSavesCheckTheirValuesAskBeforeAnEditAndRefuseADuplicateCode)
{
    TfrmReportPrinters screen(nullptr);
    screen.show();
    // Each entry leaves one value blank. The single spaces show that a value of blanks counts as
    // missing, just as the empty description does.
    const struct
    {
        const char *code, *name, *desc, *message;
    } blanks[] = {{" ", "n", "d", "Please specify a printer code."},
                  {"RP_P3", " ", "d", "Please specify a printer name."},
                  {"RP_P3", "n", "", "Please specify a printer description."}};
    for (const auto &blank : blanks) {
        screen.mnuAddPrinterClick();
        screen.edtPrinterCode()->setText(blank.code);
        screen.edtPrinterName()->setText(blank.name);
        screen.edtPrinterDesc()->setText(blank.desc);
        screen.btnSavePrinterClick();
        EXPECT_EQ(messages->last(), blank.message);
        EXPECT_EQ(messages->shown().back().type, TMsgDlgType::mtInformation);
        EXPECT_TRUE(screen.pnlEditPrinter()->isVisible());
        // A refused save leaves the panel open, so it is cancelled before the next round starts a
        // new printer.
        screen.btnCancelPrinterClick();
    }
    EXPECT_EQ(Int("select count(*) from reportprinters where printercode = 'RP_P3'"), 0);

    screen.mnuAddPrinterClick();
    // The printer list is locked while the panel is open, so the current record cannot change
    // under the edit.
    EXPECT_FALSE(screen.grpPrinters()->isEnabled());
    // RP_P2 was inserted by SetUp, so this save runs into the unique printer code.
    screen.edtPrinterCode()->setText("RP_P2");
    screen.edtPrinterName()->setText("Other");
    screen.edtPrinterDesc()->setText("Other");
    screen.btnSavePrinterClick();
    EXPECT_EQ(messages->last(), "No 2 table rows can have duplicate column values. \r\nMake sure that the printer "
                                "code is unique.");
    EXPECT_TRUE(screen.pnlEditPrinter()->isVisible());
    // Only the code is corrected; name and description are still those of the refused attempt. The
    // blanks around the code are trimmed before it is stored.
    screen.edtPrinterCode()->setText(" RP_P3 ");
    screen.btnSavePrinterClick();
    EXPECT_FALSE(screen.pnlEditPrinter()->isVisible());
    EXPECT_TRUE(screen.grpPrinters()->isEnabled());
    EXPECT_EQ(testdb::scalar("select printername || '|' || printerdesc || '|' || enabled from reportprinters "
                             "where printercode = 'RP_P3'"),
              "Other|Other|1");
    // After the save the list stands on the new printer, without a Locate.
    EXPECT_EQ(screen.qryPrinters()->FieldByName("PRINTERCODE").AsString(), "RP_P3");

    ASSERT_TRUE(screen.qryPrinters()->Locate("PRINTERCODE", "RP_P1"));
    screen.mnuEditPrinterClick();
    // The code identifies the printer, so it is fixed once the row exists.
    EXPECT_FALSE(screen.edtPrinterCode()->isEnabled());
    screen.edtPrinterDesc()->setText("RP printer 1 renamed");
    // Answering no keeps the panel open with the typed text and leaves the table as it was, so the
    // same save can be repeated below.
    messages->answer(mrNo);
    screen.btnSavePrinterClick();
    EXPECT_EQ(messages->last(), "Commit your changes?");
    EXPECT_TRUE(screen.pnlEditPrinter()->isVisible());
    EXPECT_EQ(screen.edtPrinterDesc()->text(), "RP printer 1 renamed");
    EXPECT_EQ(testdb::scalar("select printerdesc from reportprinters where printercode = 'RP_P1'"), "RP printer 1");
    screen.btnSavePrinterClick();
    EXPECT_FALSE(screen.pnlEditPrinter()->isVisible());
    EXPECT_EQ(testdb::scalar("select printerdesc from reportprinters where printercode = 'RP_P1'"),
              "RP printer 1 renamed");
    screen.close();
}

TEST_F(ReportPrintersTest, EditingAReportKeepsItsLayoutUnlessANewFileIsChosen)
{
    TfrmReportPrinters screen(nullptr);
    screen.show();
    screen.mnuAddReportClick();
    // Typed text is turned into upper case as it arrives, which is why this one value goes in by
    // key events.
    typeInto(screen.edtReportCode(), "rp_note1");
    EXPECT_EQ(screen.edtReportCode()->text(), "RP_NOTE1");
    screen.btnSaveReportClick();
    EXPECT_EQ(messages->last(), "Please specify a report file.");
    // With the code empty and a file name given, the missing name is reported before the file is
    // looked at; x.frx does not exist.
    screen.edtReportCode()->clear();
    screen.edtReportData()->setText("x.frx");
    screen.btnSaveReportClick();
    EXPECT_EQ(messages->last(), "Please specify a report name.");
    screen.edtReportCode()->setText("RP_NOTE1");
    screen.edtReportDesc()->setText("RP note");
    // A file that cannot be read is told as an error message, with the panel still open and no row
    // written.
    screen.edtReportData()->setText(dir.filePath("missing.frx"));
    screen.btnSaveReportClick();
    EXPECT_EQ(messages->shown().back().type, TMsgDlgType::mtError);
    EXPECT_TRUE(screen.pnlEditReport()->isVisible());
    EXPECT_EQ(Int("select count(*) from reports where reportcode = 'RP_NOTE1'"), 0);

    // The length is given because the array would otherwise end at the zero byte: 3 bytes, the
    // zero and 4 more make 8.
    const QByteArray nul("<a>\0</a>", 8);
    // The bytes FF and FE never occur in UTF-8, and a PostgreSQL text value cannot hold a zero
    // byte, so both files have to be refused before the insert.
    for (const QByteArray &bad : {QByteArray("<a>\xff\xfe</a>"), nul}) {
        screen.edtReportData()->setText(layoutFile(bad, "bad.frx"));
        screen.btnSaveReportClick();
        EXPECT_EQ(messages->last(), "The report file is not a valid text file.");
        EXPECT_EQ(Int("select count(*) from reports where reportcode = 'RP_NOTE1'"), 0);
    }

    screen.edtReportData()->setText(layoutFile(kLayout));
    screen.btnSaveReportClick();
    EXPECT_FALSE(screen.pnlEditReport()->isVisible());
    // Comparing the UTF-8 bytes as hex shows any change to line ends or non-ASCII characters,
    // which a comparison of displayed text could hide.
    const std::string stored = "select encode(convert_to(reportdata, 'UTF8'), 'hex') from reports "
                               "where reportcode = 'RP_NOTE1'";
    EXPECT_EQ(testdb::scalar(stored), kLayout.toHex().toStdString());

    screen.mnuEditReportClick();
    EXPECT_EQ(screen.edtReportCode()->text(), "RP_NOTE1");
    // The edit shows a marker in place of a path. Saving with the marker untouched updates the
    // description and leaves the stored layout alone; other text is taken as the path of a new
    // file.
    EXPECT_EQ(screen.edtReportData()->text(), "[FRXREPORTDATA]");
    screen.edtReportDesc()->setText("RP note renamed");
    screen.btnSaveReportClick();
    EXPECT_EQ(testdb::scalar("select reportdesc from reports where reportcode = 'RP_NOTE1'"), "RP note renamed");
    EXPECT_EQ(testdb::scalar(stored), kLayout.toHex().toStdString());

    const QByteArray next("<TfrxReport Name=\"next\"/>\n");
    screen.mnuEditReportClick();
    screen.edtReportData()->setText(layoutFile(next, "next.frx"));
    screen.btnSaveReportClick();
    EXPECT_EQ(testdb::scalar(stored), next.toHex().toStdString());
    screen.close();
}

TEST_F(ReportPrintersTest, RoutesAreUniquePerWorkstationAndPrinterAndGoWithTheirReport)
{
    const int id = addReport("RP_ROUTED");
    const int other = addReport("RP_OTHER");
    testdb::exec("insert into reportroutes (printedfrom, reportid, printercode) values ('RP-ELSEWHERE', " + S(other) +
                 ", 'RP_P1')");
    TfrmReportPrinters screen(nullptr);
    // A fixed size gives the two half-size checks below something definite to measure.
    screen.resize(900, 700);
    screen.show();
    // The routes follow the current report, so moving in the report list decides which routes are
    // shown and changed.
    ASSERT_TRUE(screen.qryReports()->Locate("REPORTID", id));
    EXPECT_EQ(screen.qryRoutes()->RecordCount(), 0);
    EXPECT_EQ(screen.pnlRoutes()->width(), screen.contentsRect().width() / 2);
    EXPECT_EQ(screen.pnlPrinters()->height(), screen.contentsRect().height() / 2);

    // Starts a route and saves it, with an empty argument standing for no choice of printer. The
    // panel stays open when the save is refused, so the caller then has to cancel before adding
    // again.
    auto addRoute = [&](const QString &printer) {
        screen.mnuAddRouteClick();
        EXPECT_EQ(screen.edtPrintFrom()->text(), "RP-STATION");
        EXPECT_FALSE(screen.grpReports()->isEnabled());
        EXPECT_TRUE(screen.cmbPrintTo()->currentText().isEmpty());
        if (!printer.isEmpty()) {
            // The value list holds the printer codes in the order of the displayed items, so a
            // position in it is also the index to select.
            const int at = int(screen.cmbPrintTo()->ValueList().indexOf(printer));
            EXPECT_GE(at, 0);
            screen.cmbPrintTo()->setCurrentIndex(at);
        }
        screen.btnSaveRouteClick();
    };
    addRoute(QString());
    EXPECT_EQ(messages->last(), "Please select a printer where this report should print to.");
    screen.btnCancelRouteClick();
    addRoute("RP_P1");
    EXPECT_FALSE(screen.pnlEditRoute()->isVisible());
    // Same report, workstation and printer as the route just saved, so it is refused. Changing the
    // printer alone, as with RP_P2 below, is enough to make a route unique.
    addRoute("RP_P1");
    EXPECT_EQ(messages->last(), "No 2 table rows can have duplicate column values. \r\nMake sure that the 'Printed "
                                "from' and 'Printed on' values are unique per report.");
    EXPECT_TRUE(screen.pnlEditRoute()->isVisible());
    screen.btnCancelRouteClick();
    addRoute("RP_P2");
    EXPECT_FALSE(screen.pnlEditRoute()->isVisible());
    ASSERT_EQ(screen.qryRoutes()->RecordCount(), 2);
    ASSERT_TRUE(screen.qryRoutes()->Locate("PRINTERCODE", "RP_P2"));
    EXPECT_EQ(screen.qryRoutes()->FieldByName("PRINTERDESC").AsString(), "RP printer 2");

    screen.mnuRemoveRouteClick();
    EXPECT_EQ(messages->last(), "Are you sure you want to delete the route for this report?");
    EXPECT_EQ(screen.qryRoutes()->RecordCount(), 1);

    ASSERT_TRUE(screen.qryReports()->Locate("REPORTID", other));
    // The route list is not limited to this workstation: a route from RP-ELSEWHERE is shown too.
    EXPECT_EQ(screen.qryRoutes()->FieldByName("PRINTEDFROM").AsString(), "RP-ELSEWHERE");
    screen.mnuDeleteReportClick();
    // Deleting the report takes its route along, while the remaining RP_P1 route of the other
    // report stays.
    EXPECT_EQ(Int("select count(*) from reports where reportid = " + S(other)), 0);
    EXPECT_EQ(Int("select count(*) from reportroutes where reportid = " + S(other)), 0);
    EXPECT_EQ(Int("select count(*) from reportroutes where reportid = " + S(id)), 1);
    screen.close();
}

TEST_F(ReportPrintersTest, WithoutTheRightOnlyThePrinterItemsAreEnabled)
{
    TfrmReportPrinters screen(nullptr);
    screen.show();
    // Counts the items a user could choose; separators are left out because they are actions as
    // well.
    const auto enabledItems = [](QMenu *menu) {
        int n = 0;
        for (QAction *item : menu->actions())
            n += !item->isSeparator() && item->isEnabled();
        return n;
    };
    screen.UpdateMenus();
    EXPECT_EQ(enabledItems(screen.ppReports()), 3);
    EXPECT_EQ(enabledItems(screen.ppRoutes()), 2);
    // Takes away the second right while the screen is open. Opening a menu reads the rights again,
    // so no call of UpdateMenus is needed.
    gCore->User().FActions = QStringList{"MNUREPORTPRINTERS"};
    emit screen.ppReports()->aboutToShow();
    emit screen.ppRoutes()->aboutToShow();
    EXPECT_EQ(enabledItems(screen.ppReports()), 0);
    EXPECT_EQ(enabledItems(screen.ppRoutes()), 0);
    EXPECT_EQ(enabledItems(screen.ppPrinters()), 4);
    screen.close();
}

// Needs no data module, since only the registered name is checked and no screen is created.
TEST(ReportPrintersRegistration, TheSetupMenuOpensTheScreen)
{
    TScreenRegistry registry;
    RegisterLabelsScreens(registry);
    EXPECT_TRUE(registry.isRegistered("TfrmReportPrinters"));
}

} // namespace
