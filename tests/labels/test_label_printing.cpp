/*
 * Runs label printing against a PostgreSQL test database and reads back the spool rows it writes.
 * The fixture opens a connection, names this PC, starts a transaction and adds two printers; the
 * tests then add templates and routes, print, and compare the decoded jobs. The printing object
 * works through query while the helpers use sql, and both sit on one connection, so each sees the
 * other's uncommitted rows. Labels must be added before a print call, which loads the template,
 * then looks for its routes, then writes one job per label and printer. The last test needs no
 * database and covers cutting error texts into lines.
 */
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/util/uComputerName.h"
#include "core/util/uStrings.h"
#include "labels/uDataStringList.h"
#include "labels/uLabelPrinting.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "pgtest.h"
#include "testdb.h"
#include "testvalues.h"

#include <functional>
#include <memory>

namespace {

// The message of whatever fn raises; empty when it raises nothing.

// Each test works inside one transaction on the core's connection and rolls it back,
// so the defaults and routes it makes are never seen by another test.
class LabelPrintingTest : public ::testing::Test
{
protected:
    static constexpr int kUser = 4731;
    static inline const QString kStation = QStringLiteral("LBLTEST-WS01");

    void SetUp() override
    {
        ConfigureTestConnection(db);
        db.Open();
        core = std::make_unique<TCore>(&db);
        core->User().FUID = kUser;
        query = std::make_unique<TPgQuery>(&db, nullptr);
        sql = std::make_unique<TPgQuery>(&db, nullptr);
        // The name is set in lower case while addRoute stores it in capitals, so the expected jobs
        // also show that the case of the PC name does not matter when routes are matched.
        SetLocalComputerNameOverride(kStation.toLower());
        // The transaction must be open before the first insert; otherwise the printers would be
        // committed and outlive the test.
        StartQueryTransaction(*query, false);
        exec("insert into LABELPRINTERS (PRINTERCODE, PRINTERNAME, HOSTNAME, PRINTPORT) values "
             "('LBT_P1', 'Label test printer 1', 'lbt-host', '9101'), "
             "('LBT_P2', 'Label test printer 2', 'lbt-host', '9102')");
    }

    void TearDown() override
    {
        // One test has already ended the transaction when this runs, so the rollback has to cope
        // with there being none.
        RollbackQuietly(*query);
        SetLocalComputerNameOverride(QString());
    }

    void exec(const QString &text) { RunSQL(*sql, text); }

    int scalar(const QString &text)
    {
        RunSQL(*sql, text);
        const int v = sql->Fields(0).AsInteger();
        sql->Close();
        return v;
    }

    // Stores the text hex-encoded, as the print code expects DATA to be, and takes the generated
    // key from the returning clause. The query is closed first because the helpers share it.
    int addTemplate(const QString &type, const QString &desc, const QString &text, bool isDefault = false,
                    bool enabled = true)
    {
        sql->Close();
        sql->SetSQL("insert into LABELTEMPLATES (TEMPLATEDESC, TEMPLATETYPE, DATA, ISDEFAULT, ENABLED) "
                    "values (:D, :T, :DATA, :ISDEF, :EN) returning TEMPLATEID");
        sql->ParamByName("D").SetAsString(desc);
        sql->ParamByName("T").SetAsString(type);
        sql->ParamByName("DATA").SetAsString(StrToHex(text));
        sql->ParamByName("ISDEF").SetAsInteger(isDefault ? 1 : 0);
        sql->ParamByName("EN").SetAsInteger(enabled ? 1 : 0);
        sql->Execute();
        const int id = sql->Fields(0).AsInteger();
        sql->Close();
        return id;
    }

    // The station defaults to the test's own PC; another name makes a route that printing from
    // here must pass over.
    void addRoute(int templateID, const QString &printer, const QString &from = kStation)
    {
        sql->Close();
        sql->SetSQL("insert into LABELROUTES (PRINTEDFROM, TEMPLATEID, PRINTERCODE) values (:F, :T, :P)");
        sql->ParamByName("F").SetAsString(from);
        sql->ParamByName("T").SetAsInteger(templateID);
        sql->ParamByName("P").SetAsString(printer);
        sql->Execute();
    }

    static std::unique_ptr<TCDataStringList> label(const QString &no)
    {
        auto list = std::make_unique<TCDataStringList>();
        list->Add("[no]", no);
        return list;
    }

    // (printer code, decoded text) of the template's jobs in SPOOLID order.
    QStringList jobs(int templateID)
    {
        // The loop below also checks the writing user of each row, so jobs printed under another
        // SpoolUID would fail here and are counted with scalar instead.
        sql->Close();
        sql->SetSQL("select PRINTERCODE, DATA, CREATEUID from LABELSPOOL where TEMPLATEID = :T order by SPOOLID");
        sql->ParamByName("T").SetAsInteger(templateID);
        sql->Execute();
        QStringList out;
        for (; !sql->Eof(); sql->Next()) {
            EXPECT_EQ(sql->Fields(2).AsInteger(), kUser);
            out << sql->Fields(0).AsString() + ":" + HexToStr(sql->Fields(1).AsString());
        }
        sql->Close();
        return out;
    }

    // Declared first and so destroyed last: core, query and sql are built on its address and are
    // gone before it is.
    TPgConnection db;
    std::unique_ptr<TCore> core;
    std::unique_ptr<TPgQuery> query;
    std::unique_ptr<TPgQuery> sql;
};

} // namespace

TEST_F(LabelPrintingTest, LabelsGoToEveryRoutedPrinterInTheCallersTransaction)
{
    const int id = addTemplate("LBT", "Three by two", "^XA^FD[no]^FS^XZ");
    addRoute(id, "LBT_P1");
    addRoute(id, "LBT_P2");
    addRoute(id, "LBT_P1", "OTHER-PC");

    TCLabelPrinting printing(*core, *query);
    EXPECT_EQ(printing.SpoolCount(), 0);
    EXPECT_EQ(printing.SpoolUID, -1);
    for (const char *no : {"1", "2", "3"})
        printing.AddLabel(label(no));
    printing.PrintWithTemplateID(id);

    // Three labels times the two routes of this PC make six jobs, grouped by printer; the OTHER-PC
    // route adds none.
    EXPECT_EQ(printing.SpoolCount(), 6);
    // The -1 seen before the print has been replaced by the logged-in user's id.
    EXPECT_EQ(printing.SpoolUID, kUser);
    EXPECT_EQ(printing.Printer().PrinterCode, "LBT_P2");
    EXPECT_EQ(jobs(id), QStringList({"LBT_P1:^XA^FD1^FS^XZ", "LBT_P1:^XA^FD2^FS^XZ", "LBT_P1:^XA^FD3^FS^XZ",
                                     "LBT_P2:^XA^FD1^FS^XZ", "LBT_P2:^XA^FD2^FS^XZ", "LBT_P2:^XA^FD3^FS^XZ"}));
    // Stored hex-encoded.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from LABELSPOOL where TEMPLATEID = %1 and DATA = '%2'")
                         .arg(id)
                         .arg(StrToHex("^XA^FD1^FS^XZ"))),
              2);

    EndQueryTransaction(*query, false);
    // The jobs vanish with the caller's rollback, which shows that printing did not commit on its
    // own.
    EXPECT_EQ(testdb::scalar("select count(*) from labelspool where printercode in ('LBT_P1', 'LBT_P2')"), "0");
}

TEST_F(LabelPrintingTest, APrintWithoutLabelsReadsNothingAndADisabledTemplateWritesNothing)
{
    TCLabelPrinting printing(*core, *query);
    // Neither the missing template nor the missing default is looked for.
    EXPECT_EQ(failureOf([&] { printing.PrintWithTemplateID(999999); }), "");
    EXPECT_EQ(failureOf([&] { printing.PrintWithDefaultTemplate("NO SUCH TYPE"); }), "");
    EXPECT_EQ(failureOf([&] { printing.PrintWithTemplateDesc("NO SUCH TYPE", "none"); }), "");
    // Still 0: without labels the calls returned before a template was loaded.
    EXPECT_EQ(printing.Template().TemplateID, 0);

    const int id = addTemplate("LBT", "Disabled", "[no]", false, false);
    // The route exists, so the disabled flag alone keeps the job from being written.
    addRoute(id, "LBT_P1");
    printing.AddLabel(label("1"));
    EXPECT_EQ(failureOf([&] { printing.PrintWithTemplateID(id); }), "");
    EXPECT_EQ(printing.SpoolCount(), 0);
    EXPECT_TRUE(jobs(id).isEmpty());

    // Emptying the labels between jobs frees them and makes the next call a no-op again.
    printing.Labels().clear();
    EXPECT_EQ(failureOf([&] { printing.PrintWithTemplateID(999999); }), "");
}

TEST_F(LabelPrintingTest, RefusalsCarryTheirTexts)
{
    // Keys drawn in this test stay clear of 7.
    exec("select setval('gen_labeltemplateid', greatest(nextval('gen_labeltemplateid'), 100))");
    // Clears defaults the database may already hold, so that the first lookup finds none and the
    // later one finds just the two added here.
    exec("update LABELTEMPLATES set ISDEFAULT = 0 where TEMPLATETYPE = 'SKU'");
    // Key 7 is inserted by hand further down and has to be free by then.
    exec("delete from LABELTEMPLATES where TEMPLATEID = 7 and not exists (select 1 from LABELSPOOL where TEMPLATEID = 7)");
    TCLabelPrinting printing(*core, *query);
    printing.AddLabel(label("1"));

    EXPECT_EQ(failureOf([&] { printing.PrintWithTemplateID(7); }), "Template not found for ID 7!");
    EXPECT_EQ(failureOf([&] { printing.PrintWithDefaultTemplate("SKU"); }),
              "Default template not found for label type 'SKU'.");
    const int first = addTemplate("SKU", "Product A", "[no]", true);
    addTemplate("SKU", "Product B", "[no]", true);
    EXPECT_EQ(failureOf([&] { printing.PrintWithDefaultTemplate("SKU"); }),
              "More than one default template found for label type 'SKU'.");

    // Template 7 without a route from this PC.
    exec("insert into LABELTEMPLATES (TEMPLATEID, TEMPLATEDESC, TEMPLATETYPE, DATA) values (7, 'Seven', 'LBT', '')");
    EXPECT_EQ(failureOf([&] { printing.PrintWithTemplateID(7); }),
              "A print route could not be found for template ID 7 that is printed from this PC!");
    // The template is loaded before its routes are looked up, so it stays readable after the
    // refusal.
    EXPECT_EQ(printing.Template().TemplateID, 7);

    // A route to a printer that is gone.
    addRoute(first, "LBT_GONE");
    EXPECT_EQ(failureOf([&] { printing.PrintWithTemplateID(first); }),
              "SYSERR: PRNF - Default printer(s) not found. Contact your systems administrator.");
    EXPECT_EQ(failureOf([&] { printing.PrintWithTemplateDesc("SKU", "no such"); }),
              "Template not found for label type 'SKU' and description 'no such'.");

    // A template text too long for a job row makes the insert fail.
    const int big = addTemplate("LBT", "Big", QString(14990, QLatin1Char('x')) + "[no]");
    addRoute(big, "LBT_P1");
    printing.Labels().clear();
    printing.AddLabel(label(QString(20, QLatin1Char('9'))));
    // The merged text has 14990 + 20 = 15010 characters, 30020 as hex digits, whereas the template
    // itself took 29988 and was stored. A failed insert aborts a PostgreSQL transaction, so no
    // further database step can follow in this test.
    EXPECT_NE(failureOf([&] { printing.PrintWithTemplateID(big); }), "");
}

TEST_F(LabelPrintingTest, TemplatesAreLoadedByDefaultByIdAndByDescription)
{
    exec("update LABELTEMPLATES set ISDEFAULT = 0 where TEMPLATETYPE = 'SKU'");
    const int def = addTemplate("SKU", "Product label", "SKU [no]", true);
    const int lower = addTemplate("HU PRODUCT", "Small Label", "small [no]");
    addTemplate("HU PRODUCT", "SMALL LABEL", "second [no]");
    for (int id : {def, lower})
        addRoute(id, "LBT_P1");

    TCLabelPrinting printing(*core, *query);
    printing.AddLabel(label("9"));
    printing.PrintWithDefaultTemplate("SKU");
    EXPECT_EQ(printing.Template().TemplateID, def);
    EXPECT_TRUE(printing.Template().IsDefault);
    EXPECT_TRUE(printing.Template().Enabled);
    EXPECT_EQ(printing.Template().Data, "SKU [no]");
    EXPECT_EQ(jobs(def), QStringList({"LBT_P1:SKU 9"}));

    // The description ignores case, the type does not; the lowest id wins.
    printing.PrintWithTemplateDesc("HU PRODUCT", "small label");
    EXPECT_EQ(printing.Template().TemplateID, lower);
    // The description is the one passed in, not the stored "Small Label".
    EXPECT_EQ(printing.Template().TemplateDesc, "small label");
    // The label added at the start is printed a second time; a print leaves the list as it was.
    EXPECT_EQ(jobs(lower), QStringList({"LBT_P1:small 9"}));
    EXPECT_EQ(failureOf([&] { printing.PrintWithTemplateDesc("hu product", "Small Label"); }),
              "Template not found for label type 'hu product' and description 'Small Label'.");

    // A user given for the job is written instead of the logged-in one.
    printing.SpoolUID = 12;
    printing.PrintWithTemplateID(def);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from LABELSPOOL where TEMPLATEID = %1 and CREATEUID = 12").arg(def)),
              1);
}

TEST_F(LabelPrintingTest, ManyLabelsKeepTheirOrderAcrossBatches)
{
    const int id = addTemplate("LBT", "Batches", "[no]");
    // P2 is routed before P1 and its jobs come first, so printers follow the order of the routes,
    // not of their codes.
    addRoute(id, "LBT_P2");
    addRoute(id, "LBT_P1");
    TCLabelPrinting printing(*core, *query);
    constexpr int kCount = 1234;
    for (int i = 0; i < kCount; ++i)
        printing.AddLabel(label(QString::number(i)));
    printing.PrintWithTemplateID(id);
    EXPECT_EQ(printing.SpoolCount(), 2 * kCount);
    const QStringList rows = jobs(id);
    ASSERT_EQ(rows.size(), 2 * kCount);
    for (int i = 0; i < kCount; ++i) {
        // The first 1234 rows belong to P2 and the rest to P1, so row 1234 is label 0 again.
        ASSERT_EQ(rows[i], "LBT_P2:" + QString::number(i));
        ASSERT_EQ(rows[kCount + i], "LBT_P1:" + QString::number(i));
    }
}

TEST(LabelErrorLines, CutTheTextIntoFortyCharacterLines)
{
    const auto lines = [](const QString &text) {
        TCDataStringList list;
        TCLabelPrinting::AddErrorLines(text, list);
        QStringList out;
        for (int i = 0; i < list.Count(); ++i)
            out << list.GetName(i) + "=" + list.ValueAt(i);
        return out;
    };
    EXPECT_TRUE(lines("").isEmpty());

    // A text that fits into one line keeps its outer blanks, and the list is filled up with empty
    // values as far as error9.
    const QString thirty = " Scale did not answer in time ";
    ASSERT_EQ(thirty.size(), 30);
    EXPECT_EQ(lines(thirty), QStringList({"error1=" + thirty, "error2=", "error3=", "error4=", "error5=", "error6=",
                                          "error7=", "error8=", "error9="}));

    // Both a and b are 40 characters long, so the cut falls exactly between them. The full piece a
    // loses its outer blanks and shrinks to 38, while the short last piece keeps its leading one.
    const QString a = " " + QString(38, 'a') + " ";
    const QString b = QString(40, 'b');
    const QString text = a + b + " cccc";
    ASSERT_EQ(text.size(), 85);
    EXPECT_EQ(lines(text), QStringList({"error1=" + QString(38, 'a'), "error2=" + b, "error3= cccc", "error4=",
                                        "error5=", "error6=", "error7=", "error8=", "error9="}));

    // Line breaks count for the number of lines but are taken out of the pieces.
    const QString broken = QString(39, 'x') + "\r\n" + QString(5, 'y');
    // 39 + 2 + 5 = 46 characters call for two lines; without the break 44 remain, cut into 40 and
    // 4, so one y ends the first line.
    EXPECT_EQ(lines(broken).mid(0, 3), QStringList({"error1=" + QString(39, 'x') + "y", "error2=yyyy", "error3="}));

    // Past 360 characters further lines are added and nothing is padded.
    const QStringList long_ = lines(QString(400, 'z'));
    // 400 / 40 = 10 lines, one more than the nine to which shorter texts are filled up.
    ASSERT_EQ(long_.size(), 10);
    EXPECT_EQ(long_.last(), "error10=" + QString(40, 'z'));
}
