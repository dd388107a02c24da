/*
 * Runs edit saves of four kinds of record against PostgreSQL rows that plain SQL or a second
 * window has altered since they were read. A TSaveCase bundles a seed step, a loader returning the
 * TLoadedRows the save is given, the save, three rival statements and a closing query with its
 * expected answer; savecases::Run takes the whole list. The second test drives two
 * TfrmLabelPrinters windows instead. Both work through the fixture's data module and query, on
 * rows with fixed keys that are removed before and after each test.
 */
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/shell/udmMain.h"
#include "labels/uLabelPrinters.h"
#include "labels/uLabelTemplates.h"
#include "labels/uReportPrinters.h"
#include "labels/ufrmLabelPrinters.h"
#include "pgtest.h"
#include "platform/db/pgquery.h"
#include "savecases.h"
#include "scriptedmessages.h"

#include <QLineEdit>
#include <QSpinBox>

#include <memory>

// The saves of the label and report printers, the reports and the label templates, each
// over a row another station changed or deleted after this one read it.

namespace {

class ConcurrentLabelSaves : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The connection has to be configured before it is opened, and the query is built on a
        // pointer into the data module, so the data module comes first.
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        gCore->User().FUID = 4743;
        query = std::make_unique<TPgQuery>(&dm->dbMain(), nullptr);
        // Cleaning here as well as in TearDown keeps rows left by an interrupted run from
        // colliding with the inserts below.
        CleanUp();
    }
    void TearDown() override
    {
        // Released ahead of the data module because it points to that module's database.
        query.reset();
        CleanUp();
        dm.reset();
    }
    static void CleanUp()
    {
        testdb::exec("delete from labelprinters where printercode = 'CLS_P';"
                     "delete from reportprinters where printercode = 'CLS_R';"
                     "delete from reports where reportid = 94701;"
                     "delete from labeltemplates where templateid = 94702");
    }

    // The list row of key as the window's grid shows it.
    TLoadedRows Shown(const QString &sql, const char *key, const QVariant &value)
    {
        // A local query leaves the fixture's own query, which the saves use, untouched. The row
        // state is captured while the grid is still open on the located row.
        TPgQuery grid(&dm->dbMain(), nullptr);
        grid.SetSQL(sql);
        grid.Open();
        // A failed Locate is recorded but does not stop the function, so the SQL is printed to
        // show which list lacked the row.
        EXPECT_TRUE(grid.Locate(QLatin1String(key), value)) << sql.toStdString();
        return TLoadedRows::Current(grid);
    }

    // Declared before query, so that even without TearDown the query would be destroyed first.
    std::unique_ptr<TdmMain> dm;
    std::unique_ptr<TPgQuery> query;
    ScopedScriptedMessages messages;
};

} // namespace

TEST_F(ConcurrentLabelSaves, EverySaveRefusesAnotherStationsChangeAndADeletedRow)
{
    using savecases::TSaveCase;
    const auto cleanUp = [] { CleanUp(); };
    std::vector<TSaveCase> cases;

    // The fields go by position. Of the two updates, the first touches createdate, which the
    // save's record does not carry, and the second touches printport, which it does. The closing
    // query reads the column of the second update.
    cases.push_back(TSaveCase{
        "label printer",
        [] {
            testdb::exec("insert into labelprinters (printercode, printername, hostname, printport, printspeed, "
                         "printdensity) values ('CLS_P', 'CLS printer', 'cls-host', '9100', 3, 5)");
        },
        [this] { return Shown(TCLabelPrinters::ListSQL({}), "PRINTERCODE", QStringLiteral("CLS_P")); },
        [this](const TLoadedRows &loaded) {
            // Differs from the seeded row in density alone, 8 instead of 5, and still holds port
            // 9100. A save that wrote this whole record over the rival's row would turn 9101 back
            // into 9100, and the closing query would show it.
            TLabelPrinterRecord r{QStringLiteral("CLS_P"), QStringLiteral("CLS printer"), QStringLiteral("cls-host"),
                                  QStringLiteral("9100"), 3, 8, loaded};
            TCLabelPrinters(*gCore, *query).Save(QStringLiteral("EDIT"), r);
        },
        "update labelprinters set createdate = createdate - interval '1 day' where printercode = 'CLS_P'",
        "update labelprinters set printport = '9101' where printercode = 'CLS_P'",
        "delete from labelprinters where printercode = 'CLS_P'",
        "select printport from labelprinters where printercode = 'CLS_P'", "9101", cleanUp});

    cases.push_back(TSaveCase{
        "report printer",
        [] {
            testdb::exec("insert into reportprinters (printercode, printername, printerdesc, enabled) values "
                         "('CLS_R', 'CLS report printer', 'Old desc', 1)");
        },
        [this] { return Shown(TCReportPrinters::PrintersSQL({}), "PRINTERCODE", QStringLiteral("CLS_R")); },
        [this](const TLoadedRows &loaded) {
            // Changes the description while the rival renames the printer, so the two edits meet
            // in one row but not in one column.
            TReportPrinterRecord r{QStringLiteral("CLS_R"), QStringLiteral("CLS report printer"),
                                   QStringLiteral("New desc"), loaded};
            TCReportPrinters(*gCore, *query).SavePrinter(QStringLiteral("EDIT"), r);
        },
        "update reportprinters set enabled = 0 where printercode = 'CLS_R'",
        "update reportprinters set printername = 'CLS renamed' where printercode = 'CLS_R'",
        "delete from reportprinters where printercode = 'CLS_R'",
        "select printername from reportprinters where printercode = 'CLS_R'", "CLS renamed", cleanUp});

    cases.push_back(TSaveCase{
        "report",
        [] {
            testdb::exec("insert into reports (reportid, reportcode, reportdesc, reportdata) values "
                         "(94701, 'CLS_REPORT', 'Old', '<layout/>')");
        },
        [this] { return Shown(TCReportPrinters::ReportsSQL({}), "REPORTID", 94701); },
        [this](const TLoadedRows &loaded) {
            int id = 94701;
            // Passes kKeepReportData where a layout would go, so this edit brings just a new
            // description, while the first rival update replaces the layout.
            TCReportPrinters(*gCore, *query)
                .SaveReport(QStringLiteral("EDIT"), id, QStringLiteral("CLS_REPORT"), QStringLiteral("New"),
                            QString::fromLatin1(kKeepReportData), loaded);
        },
        "update reports set reportdata = '<other/>' where reportid = 94701",
        "update reports set reportdesc = 'Theirs' where reportid = 94701",
        "delete from reports where reportid = 94701", "select reportdesc from reports where reportid = 94701",
        "Theirs", cleanUp});

    cases.push_back(TSaveCase{
        "label template",
        [] {
            testdb::exec("insert into labeltemplates (templateid, templatedesc, templatetype, isdefault, data, "
                         "labellength) values (94702, 'CLS template', 'CLSTYPE', 0, '5B785D', 100)");
        },
        [this] {
            // Templates take their loaded state from Load, not from a grid row as the three cases
            // above do. Just that state is handed on; the save builds its record anew.
            TLabelTemplateRecord r;
            EXPECT_TRUE(TCLabelTemplates(*gCore, *query).Load(94702, r));
            return r.Loaded;
        },
        [this](const TLoadedRows &loaded) {
            TLabelTemplateRecord r;
            r.TemplateID = 94702;
            r.TemplateType = QStringLiteral("CLSTYPE");
            r.TemplateDesc = QStringLiteral("CLS mine");
            // The length as seeded; the rival sets 120, which must still be there at the end.
            r.LabelLength = 100;
            r.TemplateDataHex = QStringLiteral("5B785D");
            r.Loaded = loaded;
            TCLabelTemplates(*gCore, *query).Save(QStringLiteral("EDIT"), r);
        },
        "update labeltemplates set createdate = createdate - interval '1 day' where templateid = 94702",
        "update labeltemplates set labellength = 120 where templateid = 94702",
        "delete from labeltemplates where templateid = 94702",
        "select labellength from labeltemplates where templateid = 94702", "120", cleanUp});

    // The lambdas hold this, so they have to run before the test body ends.
    savecases::Run(cases);
}

// The printer screen at two stations, both editing one printer: A moves the port, then
// B's density is refused and A's port is kept; B's panel stays open on its edit.
TEST_F(ConcurrentLabelSaves, TheSecondOfTwoPrinterScreensIsRefused)
{
    testdb::exec("insert into labelprinters (printercode, printername, hostname, printport, printspeed, "
                 "printdensity) values ('CLS_P', 'CLS printer', 'cls-host', '9100', 3, 5)");
    TfrmLabelPrinters a(nullptr), b(nullptr);
    // Both windows enter edit mode before either saves, so both hold the row as 9100/5. Locate is
    // asserted because the edit starts from the current row.
    for (TfrmLabelPrinters *screen : {&a, &b}) {
        screen->show();
        ASSERT_TRUE(screen->qryPrinters()->Locate(QStringLiteral("PRINTERCODE"), QStringLiteral("CLS_P")));
        screen->mnuEditClick();
    }
    a.edtPort()->setText(QStringLiteral("9101"));
    a.btnSaveClick();
    // A closed panel is the sign that the first save went through; the last message explains a
    // failure.
    EXPECT_FALSE(a.pnlEdit()->isVisible()) << messages->last().toStdString();
    b.edtDensity()->setValue(8);
    b.btnSaveClick();
    EXPECT_EQ(messages->last(), RecordChangedText);
    EXPECT_TRUE(b.pnlEdit()->isVisible());
    // 9101 comes from A and 5 from the seed: neither B's density 8 nor B's outdated port 9100 was
    // written.
    EXPECT_EQ(testdb::scalar("select printport || '/' || printdensity from labelprinters where printercode = 'CLS_P'"),
              "9101/5");
}
