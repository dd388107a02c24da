/*
 * Checks SKU labels from the data of a single label up to the print dialog and the main window's
 * menu, using a PostgreSQL database. Product fields come from a grid's dataset or from the lines
 * of an HU, fill the placeholders of a template, and end as rows in labelspool, one per label and
 * routed printer. The fixture supplies printers, products and HUs whose quantities give the
 * expected counts, and a fixed workstation name that the routes are matched by. Dialog tests arm a
 * callback before the modal call, because that call does not return until the dialog closes.
 * Templates are added by the tests themselves.
 */
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/shell/uScreenRegistry.h"
#include "core/shell/udmMain.h"
#include "core/shell/ufrmMDIMain.h"
#include "core/util/uComputerName.h"
#include "core/util/uStrings.h"
#include "core/widgets/uJHComboBox.h"
#include "labels/uDataStringList.h"
#include "labels/uLabelsRegistration.h"
#include "labels/uSKULabels.h"
#include "labels/ufrmPrintSKULabels.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "platform/db/dbdatasource.h"
#include "platform/grid/dbgrid.h"
#include "answermodal.h"
#include "pgtest.h"
#include "scriptedmessages.h"
#include "testdb.h"
#include "testvalues.h"

#include <QAction>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <string>

namespace {

// Compared in full with the message shown, so its spelling, line ends and list of fields have to
// agree with the dialog's text letter by letter.
const QString kMissingFields = QStringLiteral(
    "The current grid does not contain the neccessary fields to produce a SKU label.\r\n Please make sure that the "
    "following fields are visible in the grid: \r\n\r\n - Style number\r\n - Style description\r\n - Colour "
    "description\r\n - Size description\r\n - SKU number");
const QString kNoHU = QStringLiteral("The entered HU cannot be found or does not have any stock in it.");

// A logged-in data module; the rows the tests commit carry SKL in their names or keys in
// 9750xx and are removed afterwards.
class SKULabelsTest : public ::testing::Test
{
protected:
    // addTemplate writes the same name as a literal into its routes; if the two differ, the
    // templates have no route from this workstation.
    static inline const QString kStation = QStringLiteral("SKL-STATION");

    // Three separate queries are needed: one for the printing itself, one that plays the grid's
    // dataset and stays open meanwhile, and one for the lines of an HU.
    void SetUp() override
    {
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        gCore->User().FUID = 4751;
        query = std::make_unique<TPgQuery>(&dm->dbMain(), nullptr);
        grid = std::make_unique<TPgQuery>(&dm->dbMain(), nullptr);
        lines = std::make_unique<TPgQuery>(&dm->dbMain(), nullptr);
        SetLocalComputerNameOverride(kStation);
        cleanUp();
        // Masters are inserted before the rows that refer to them. SKLHU1 has two lines with 3 and
        // 5 units, and its first line points to the second item, so line order and item order can
        // be told apart. SKLHU2 has 1500 units, SKLHU3 has no line, and SKLDU4 is of another type
        // with 2 units.
        testdb::exec(
            "insert into labelprinters (printercode, printername, hostname, printport) values "
            "('SKL_P1', 'SKL printer 1', 'skl-host', '9301'), ('SKL_P2', 'SKL printer 2', 'skl-host', '9302');"
            "insert into producttypes (typeno, typedesc) values ('SKLT', 'SKL tops');"
            "insert into clients (clientid, clientno, clientname, clientdesc) values (975001, 'SKL', 'SKL', 'SKL client');"
            "insert into customers (customerid, clientid, customerno, customerdesc) values (975001, 975001, 'SKL', 'SKL');"
            "insert into productmaster (productid, departmentno, typeno, styleno, styledesc, colourdesc, sizedesc, "
            "sizecode, skuno, sellprice) values "
            "(975001, 'D1', 'SKLT', 'SKL-ST1', 'Crew neck', 'Blue', 'Medium', 'M', 'SKL-SKU-1', 12.5), "
            "(975002, 'D1', 'SKLT', 'SKL-ST1', 'Crew neck', 'Blue', 'Large', 'L', 'SKL-SKU-2', 12.5);"
            "insert into items (itemid, productid, customerid) values (975001, 975001, 975001), (975002, 975002, 975001);"
            "insert into huheader (huid, huno, hutypeid) values (975001, 'SKLHU1', 1), (975002, 'SKLHU2', 1), "
            "(975003, 'SKLHU3', 1), (975004, 'SKLDU4', 4);"
            "insert into huline (hulineid, huid, itemid, unitqty) values (975001, 975001, 975002, 3), "
            "(975002, 975001, 975001, 5), (975003, 975002, 975001, 1500), (975004, 975004, 975001, 2)");
    }

    // The queries use the data module's connection, so they are released before the module is.
    void TearDown() override
    {
        query.reset();
        grid.reset();
        lines.reset();
        cleanUp();
        SetLocalComputerNameOverride(QString());
        dm.reset();
    }

    // Spool rows and routes are found through their template's description, so they have to go
    // before the templates. The remaining deletes run from lines and items up to clients and
    // types, dependent rows first.
    static void cleanUp()
    {
        const std::string mine = "(select templateid from labeltemplates where templatedesc like 'SKL %')";
        testdb::exec("delete from labelspool where templateid in " + mine +
                     "; delete from labelroutes where templateid in " + mine +
                     "; delete from labeltemplates where templatedesc like 'SKL %'"
                     "; delete from labelprinters where printercode like 'SKL%'"
                     "; delete from huline where huid between 975000 and 975099"
                     "; delete from huheader where huid between 975000 and 975099"
                     "; delete from items where itemid between 975000 and 975099"
                     "; delete from productmaster where productid between 975000 and 975099"
                     "; delete from customers where customerid = 975001; delete from clients where clientid = 975001"
                     "; delete from producttypes where typeno = 'SKLT'");
    }

    // A template of the type with its routes from this workstation.
    int addTemplate(const std::string &type, const std::string &desc, int isDefault, int enabled,
                    const std::vector<std::string> &printers)
    {
        // The template body is stored as hex text. Its two placeholders make labels such as
        // SKU1|S1, which is enough to see which record a label came from. The description must
        // start with \"SKL \" for cleanUp to find it.
        const int id = Int("insert into labeltemplates (templatedesc, templatetype, isdefault, enabled, data) values ('" +
                           desc + "', '" + type + "', " + S(isDefault) + ", " + S(enabled) + ", '" +
                           StrToHex("[skuno]|[sizedesc]").toStdString() + "') returning templateid");
        for (const std::string &p : printers)
            testdb::exec("insert into labelroutes (printedfrom, templateid, printercode) values ('SKL-STATION', " +
                         S(id) + ", '" + p + "')");
        return id;
    }

    int queued(int templateID) { return Int("select count(*) from labelspool where templateid = " + S(templateID)); }

    // The decoded labels of the template in the order they were queued.
    std::string spooled(int templateID)
    {
        // Undoes the storage of the label data: hex to bytes, then bytes to text as Windows-1252.
        // Ordering by spoolid gives the queueing order; with no rows the aggregate is null.
        return testdb::scalar("select string_agg(convert_from(decode(data, 'hex'), 'WIN1252'), ',' order by spoolid) "
                              "from labelspool where templateid = " + S(templateID));
    }

    // The tests close a grid that is already open before they call this with other SQL.
    void openGrid(const QString &sql)
    {
        grid->SetSQL(sql);
        grid->Open();
    }

    // Makes numbered records whose quantity is a hundred times their number: record 2 is ST2, S2,
    // SKU2 with 200 units. The values differ by record, so labels from the wrong record show up.
    static QString productGrid(int rows)
    {
        return QStringLiteral("select 'ST' || n as styleno, 'Style' as styledesc, 'Red' as colourdesc, "
                              "'S' || n as sizedesc, 'SKU' || n as skuno, n * 100 as unitqty "
                              "from generate_series(1, %1) n order by n")
            .arg(rows);
    }

    std::unique_ptr<TdmMain> dm;
    std::unique_ptr<TPgQuery> query;
    std::unique_ptr<TPgQuery> grid;
    std::unique_ptr<TPgQuery> lines;
    ScopedScriptedMessages messages;
};

// Collects the names in list order, so that a comparison also covers the order of the pairs.
QStringList names(const TCDataStringList &data)
{
    QStringList out;
    for (int i = 0; i < data.Count(); ++i)
        out << data.GetName(i);
    return out;
}

} // namespace

TEST_F(SKULabelsTest, LabelDataTakesTheGridsProductFieldsThenTheExtraPairs)
{
    // Some values carry blanks at their ends to show the trimming, and the price has four decimals
    // because its scale is kept in the label: 12.5 becomes 12.5000.
    openGrid("select ' ST1 ' as styleno, 'Crew neck ' as styledesc, 'Blue' as colourdesc, 'Medium' as sizedesc, "
             "'SKU1' as skuno, 'Lot 7' as itematt1, 'A' as itematt2, 'D1' as departmentno, 'T1' as typeno, "
             "'M' as sizecode, 'C9' as controllercode, 12.5::numeric(18,4) as sellprice, 7 as costprice, "
             "'R1' as ref1, 'R2' as ref2, 'Tops' as typedesc");
    TCDataStringList extra;
    extra.Add("[orderno]", "SO1");
    extra.Add("[custorderno]", "PO9");
    // The print date is passed in, which keeps the result independent of the day the test runs.
    // March 4 comes out as 04/03/2026, day first.
    const auto data = TCSKULabels::MakeSKULabelData(TCSKULabelSource(*grid), &extra, QDate(2026, 3, 4));
    // The order is fixed: product fields, the two attributes, the print date, then the optional
    // fields, and the extra pairs last. The department field appears under the shorter name
    // [depno].
    EXPECT_EQ(names(*data), (QStringList{"[styleno]", "[styledesc]", "[colourdesc]", "[sizedesc]", "[skuno]",
                                         "[itematt1]", "[itematt2]", "[printdate]", "[depno]", "[typeno]",
                                         "[sizecode]", "[controllercode]", "[sellprice]", "[costprice]", "[ref1]",
                                         "[ref2]", "[typedesc]", "[orderno]", "[custorderno]"}));
    EXPECT_EQ(data->ValueAt(0), "ST1");
    EXPECT_EQ(data->ValueAt(1), "Crew neck");
    EXPECT_EQ(data->GetValue("[printdate]"), "04/03/2026");
    EXPECT_EQ(data->GetValue("[sellprice]"), "12.5000");
    EXPECT_EQ(data->GetValue("[custorderno]"), "PO9");

    // Without the optional fields only the attributes stay, empty.
    grid->Close();
    openGrid(productGrid(1));
    // A null list of extra pairs is allowed and adds nothing. The grid's unitqty is no label field
    // either, so it is missing from the names.
    const auto bare = TCSKULabels::MakeSKULabelData(TCSKULabelSource(*grid), nullptr, QDate(2026, 3, 4));
    EXPECT_EQ(names(*bare), (QStringList{"[styleno]", "[styledesc]", "[colourdesc]", "[sizedesc]", "[skuno]",
                                         "[itematt1]", "[itematt2]", "[printdate]"}));
    EXPECT_EQ(bare->GetValue("[itematt1]"), "");
}

TEST_F(SKULabelsTest, GridLimitCountsTheLabelsThatWouldBeQueued)
{
    const int id = addTemplate("SKU", "SKL grid", 1, 1, {"SKL_P1"});
    TCSKULabels labels(*gCore, *query);
    openGrid(productGrid(3));
    const TCSKULabelSource source(*grid);
    // Moves to the record with 200 units, since the count for the current record depends on the
    // position.
    grid->SetRecNo(2);

    // For all records the count is records times copies, and perUnit plays no part: 3 * 400 = 1200
    // and 3 * 2 = 6. For the current record it is the copies, multiplied by the units if perUnit
    // is set: 6 * 200 = 1200 and 5 * 200 = 1000.
    struct Case
    {
        bool all;
        int copies;
        bool perUnit;
        qint64 count;
    };
    // Record 2 holds 200 units.
    for (const Case &c : {Case{true, 400, false, 1200}, Case{false, 6, true, 1200}, Case{false, 5, false, 5},
                          Case{true, 2, true, 6}, Case{false, 5, true, 1000}})
        EXPECT_EQ(TCSKULabels::GridLabelCount(source, c.all, c.copies, c.perUnit), c.count) << c.copies;

    // The limit is checked before the question about printing all records, so the last message is
    // the refusal. A refused print tests as false.
    EXPECT_FALSE(labels.PrintGridLabels(id, source, true, 400, false, nullptr));
    EXPECT_EQ(messages->last(), "You can not print more than 1,000 labels at a time.  You requested 1,200.");
    EXPECT_EQ(messages->shown().back().type, TMsgDlgType::mtError);
    grid->Close();
    openGrid("select 'ST' as styleno, 'S' as styledesc, 'C' as colourdesc, 'Z' as sizedesc, 'SK' as skuno, "
             "600 as unitqty");
    messages->clear();
    // The limit counts units too: 2 copies of 600 units make 1,200 labels from a single record.
    EXPECT_FALSE(labels.PrintGridLabels(id, TCSKULabelSource(*grid), false, 2, true, nullptr));
    EXPECT_EQ(messages->last(), "You can not print more than 1,000 labels at a time.  You requested 1,200.");
    EXPECT_EQ(queued(id), 0);

    // Per unit without a quantity field fails as the dataset does.
    grid->Close();
    openGrid("select 'ST' as styleno, 'S' as styledesc, 'C' as colourdesc, 'Z' as sizedesc, 'SK' as skuno");
    // Only a print per unit reads the quantity, so a grid without that field fails here with the
    // dataset's own error and not with a message box.
    EXPECT_EQ(failureOf([&] { labels.PrintGridLabels(id, TCSKULabelSource(*grid), false, 1, true, nullptr); }),
              "Field 'UNITQTY' not found");
    EXPECT_EQ(queued(id), 0);
}

TEST_F(SKULabelsTest, AllRecordsAreAskedForWalkedInOrderAndTheCurrentRecordKept)
{
    const int id = addTemplate("SKU", "SKL all", 1, 1, {"SKL_P1"});
    TCSKULabels labels(*gCore, *query);
    openGrid(productGrid(3));
    // Starts in the middle, so that a walk that ended on the first or last record would be noticed
    // below.
    grid->SetRecNo(2);
    int scrolls = 0;
    // Attached after the move above, so it counts just the scrolling that printing causes.
    grid->AfterScroll = [&](TPgQuery &) { ++scrolls; };
    const TCSKULabelSource source(*grid);

    // Printing all records asks first, with the number of labels in the question: 3 records * 2
    // copies = 6. A no queues nothing.
    messages->answer(mrNo);
    EXPECT_FALSE(labels.PrintGridLabels(id, source, true, 2, false, nullptr));
    EXPECT_EQ(messages->last(), "Print 6 SKU labels?");
    EXPECT_EQ(queued(id), 0);

    messages->clear();
    messages->answer(mrYes);
    EXPECT_EQ(labels.PrintGridLabels(id, source, true, 2, false, nullptr), 6);
    // Copies of one record stay together, and the records come in grid order although the walk
    // began with record 2 as the current one.
    EXPECT_EQ(spooled(id), "SKU1|S1,SKU1|S1,SKU2|S2,SKU2|S2,SKU3|S3,SKU3|S3");
    // The walk goes unnoticed by the screen: the position is restored, no scroll event fires, and
    // the controls are enabled again afterwards.
    EXPECT_EQ(grid->RecNo(), 2);
    EXPECT_EQ(scrolls, 0);
    EXPECT_FALSE(grid->ControlsDisabled());

    // The current record alone, per unit: copies times its units, without asking.
    testdb::exec("delete from labelspool where templateid = " + S(id));
    grid->Close();
    openGrid("select 'ST' as styleno, 'S' as styledesc, 'C' as colourdesc, 'Z' as sizedesc, 'SK9' as skuno, "
             "3 as unitqty");
    messages->clear();
    // 2 copies * 3 units = 6 labels. The empty message list proves that the current record is
    // printed without a question.
    EXPECT_EQ(labels.PrintGridLabels(id, TCSKULabelSource(*grid), false, 2, true, nullptr), 6);
    EXPECT_EQ(messages->count(), 0);
}

TEST_F(SKULabelsTest, HULabelsArePerSKUOrPerUnitWithoutALimit)
{
    const int id = addTemplate("SKU", "SKL hu", 1, 1, {"SKL_P1"});
    TCSKULabels labels(*gCore, *query);

    // The blanks around the number are trimmed. Without the per-unit choice each line gives one
    // label whatever its quantity, so two lines make 2.
    EXPECT_EQ(labels.PrintHULabels(id, *lines, " SKLHU1 ", false, nullptr), 2);
    // Lines in their order, the product read through the line's item.
    EXPECT_EQ(spooled(id), "SKL-SKU-2|Large,SKL-SKU-1|Medium");
    // Opens the lines directly to look at the fields behind a label. The query stands on the first
    // line, the Large item, which explains the size code L; the type description comes from the
    // product type.
    ASSERT_TRUE(TCSKULabels::OpenHULines(*lines, "SKLHU1"));
    const auto data = TCSKULabels::MakeSKULabelData(TCSKULabelSource(*lines), nullptr, QDate(2026, 1, 2));
    EXPECT_EQ(data->GetValue("[typedesc]"), "SKL tops");
    EXPECT_EQ(data->GetValue("[depno]"), "D1");
    EXPECT_EQ(data->GetValue("[sizecode]"), "L");

    testdb::exec("delete from labelspool where templateid = " + S(id));
    // Per unit the quantities of the lines add up: 3 + 5 = 8.
    EXPECT_EQ(labels.PrintHULabels(id, *lines, "SKLHU1", true, nullptr), 8);
    // 1500 is above the 1,000 that a grid print allows; that limit does not apply to an HU.
    EXPECT_EQ(labels.PrintHULabels(id, *lines, "SKLHU2", true, nullptr), 1500);
    // A despatch unit is found by its number as well.
    EXPECT_EQ(labels.PrintHULabels(id, *lines, "SKLDU4", true, nullptr), 2);
    // 8 + 1500 + 2, as the two labels of the first print were deleted above.
    EXPECT_EQ(queued(id), 1510);

    // Unknown, or known without lines: told, and nothing queued.
    for (const char *huNo : {"SKLHU3", "SKL-NONE", "' or 1=1 --"}) {
        // Clearing the messages makes sure the text checked below belongs to this number. The one
        // with a quote in it is looked up as plain text and finds nothing.
        messages->clear();
        EXPECT_FALSE(labels.PrintHULabels(id, *lines, huNo, false, nullptr)) << huNo;
        EXPECT_EQ(messages->last(), kNoHU) << huNo;
    }
    EXPECT_EQ(queued(id), 1510);
}

TEST_F(SKULabelsTest, SpooledCountIsLabelsTimesPrintersAndAFailureQueuesNone)
{
    // Three kinds of template: one with two printers, one that is disabled, and one whose second
    // route names a printer that does not exist.
    const int two = addTemplate("SKU", "SKL two", 1, 1, {"SKL_P1", "SKL_P2"});
    const int off = addTemplate("SKU", "SKL off", 0, 0, {"SKL_P1"});
    const int broken = addTemplate("SKU", "SKL broken", 0, 1, {"SKL_P1", "SKL_GONE"});
    TCSKULabels labels(*gCore, *query);
    openGrid(productGrid(2));
    const TCSKULabelSource source(*grid);

    // The result counts spool rows, not labels: 5 copies on 2 printers are 10. A disabled template
    // gives 0 and leaves the spool untouched.
    EXPECT_EQ(labels.PrintGridLabels(two, source, false, 5, false, nullptr), 10);
    EXPECT_EQ(labels.PrintGridLabels(off, source, false, 5, false, nullptr), 0);
    EXPECT_EQ(queued(off), 0);
    // The first printer of this template exists and the second does not, so the whole print is
    // undone and even the valid printer gets nothing.
    EXPECT_EQ(failureOf([&] { labels.PrintGridLabels(broken, source, false, 5, false, nullptr); }),
              "SYSERR: PRNF - Default printer(s) not found. Contact your systems administrator.");
    EXPECT_EQ(queued(broken), 0);
    // The rollback ended the transaction: the next print starts its own.
    EXPECT_EQ(labels.PrintHULabels(two, *lines, "SKLHU1", false, nullptr), 4);
    EXPECT_EQ(queued(two), 14);
}

TEST_F(SKULabelsTest, DialogOpensOnlyForAGridWithProductFieldsAndATypeWithADefault)
{
    // No default for the type: raised, nothing shown.
    addTemplate("SKU", "SKL not default", 0, 1, {"SKL_P1"});
    openGrid(productGrid(1));
    {
        TfrmPrintSKULabels dialog;
        bool shown = false;
        // The callback has to be in place before ShowSKULabels, since it can run only while the
        // dialog is open. Here it just notes that a dialog appeared.
        auto done = answerModalOf<TfrmPrintSKULabels>([&](TfrmPrintSKULabels *) { shown = true; });
        EXPECT_EQ(failureOf([&] { dialog.ShowSKULabels(grid.get(), nullptr); }),
                  "Default template not found for label type 'SKU'.");
        waitForAnswer(done);
        EXPECT_FALSE(shown);
    }

    const int def = addTemplate("SKU", "SKL default", 1, 1, {"SKL_P1"});
    // A default of another type: it must not show up among the SKU templates below.
    addTemplate("SKU ORDER", "SKL order", 1, 1, {"SKL_P1"});
    // One record: the choice of all records is off; the default is selected.
    {
        TfrmPrintSKULabels dialog;
        QStringList templates;
        // These start with the opposite of what is expected, so the checks also fail if the
        // callback never runs.
        bool allEnabled = true;
        int selected = 0;
        auto done = answerModalOf<TfrmPrintSKULabels>([&](TfrmPrintSKULabels *d) {
            allEnabled = d->rbAllRecords()->isEnabled();
            for (int i = 0; i < d->cmbTemplates()->count(); ++i)
                templates << d->cmbTemplates()->itemText(i);
            selected = gCore->GetSelectedTemplateID(d->cmbTemplates());
            // Closing the dialog is what lets ShowSKULabels return.
            d->close();
        });
        dialog.ShowSKULabels(grid.get(), nullptr);
        waitForAnswer(done);
        // With a single record, \"all records\" would mean the same as the current one, so the
        // choice is disabled.
        EXPECT_FALSE(allEnabled);
        EXPECT_EQ(templates, (QStringList{"SKL default", "SKL not default"}));
        EXPECT_EQ(selected, def);
    }
    // 1,234 records: counted into the caption.
    grid->Close();
    // Enough records to show the thousands separator in the caption.
    openGrid(productGrid(1234));
    {
        TfrmPrintSKULabels dialog;
        QString caption;
        bool allEnabled = false;
        auto done = answerModalOf<TfrmPrintSKULabels>([&](TfrmPrintSKULabels *d) {
            caption = d->rbAllRecords()->text();
            allEnabled = d->rbAllRecords()->isEnabled();
            d->close();
        });
        dialog.ShowSKULabels(grid.get(), nullptr);
        waitForAnswer(done);
        EXPECT_EQ(caption, "all 1,234 record(s) in the grid");
        EXPECT_TRUE(allEnabled);
    }
    // Without SIZEDESC (or closed or empty): no dialog.
    for (const QString &sql : {QStringLiteral("select 'a' as styleno, 'b' as styledesc, 'c' as colourdesc, "
                                              "'d' as skuno"),
                               QStringLiteral("select 'a' as styleno where false"), QString()}) {
        // The empty string in the list stands for a grid that stays closed.
        grid->Close();
        if (!sql.isEmpty())
            openGrid(sql);
        messages->clear();
        TfrmPrintSKULabels dialog;
        bool shown = false;
        // Closes a dialog that should not have appeared, so the test fails on shown instead of
        // waiting in the modal call.
        auto done = answerModalOf<TfrmPrintSKULabels>([&](TfrmPrintSKULabels *d) {
            shown = true;
            d->close();
        });
        dialog.ShowSKULabels(grid.get(), nullptr);
        waitForAnswer(done);
        EXPECT_FALSE(shown) << sql.toStdString();
        // Only the grid that has a record but lacks SIZEDESC gets the message. The empty one lacks
        // fields too, yet says nothing, as does the closed one.
        EXPECT_EQ(messages->last(), sql.contains("colourdesc") ? kMissingFields : QString()) << sql.toStdString();
    }
}

TEST_F(SKULabelsTest, DialogPrintsTheGridOrAnHUAndReportsTheQueuedCount)
{
    // Two printers double the counts reported below.
    const int id = addTemplate("SKU", "SKL dialog", 1, 1, {"SKL_P1", "SKL_P2"});
    openGrid(productGrid(3));
    {
        TfrmPrintSKULabels dialog;
        TCDataStringList extra;
        extra.Add("[orderno]", "SO7");
        bool closed = false;
        auto done = answerModalOf<TfrmPrintSKULabels>([&](TfrmPrintSKULabels *d) {
            EXPECT_EQ(d->pgcSKUs()->currentIndex(), TfrmPrintSKULabels::GridTab);
            // Nothing else is chosen, so the defaults apply: the current record, not per unit. 5
            // copies on 2 printers give the 10 labels of the message, where all 3 records would
            // give 30.
            d->seCopies()->setValue(5);
            d->btnPrint()->click();
            // A successful print closes the dialog by itself; the callback never calls close.
            closed = !d->isVisible();
        });
        dialog.ShowSKULabels(grid.get(), &extra);
        waitForAnswer(done);
        EXPECT_TRUE(closed);
        EXPECT_EQ(messages->last(), "10 label(s) sent to the printer.");
        // The dialog keeps the caller's pointer, so the list has to stay alive while the dialog
        // uses it.
        EXPECT_EQ(dialog.ExtraLabelData, &extra);
    }
    // Without a dataset: the HU tab alone; a refusal leaves the dialog open.
    {
        TfrmPrintSKULabels dialog;
        bool gridTabVisible = true, openAfterRefusal = false;
        auto done = answerModalOf<TfrmPrintSKULabels>([&](TfrmPrintSKULabels *d) {
            gridTabVisible = d->pgcSKUs()->isTabVisible(TfrmPrintSKULabels::GridTab);
            EXPECT_EQ(d->pgcSKUs()->currentIndex(), TfrmPrintSKULabels::HUTab);
            // An unknown number is refused with a message and the dialog stays open, so the same
            // dialog can go on with a valid one.
            d->edHUNo()->setText("SKL-NONE");
            d->btnPrint()->click();
            openAfterRefusal = d->isVisible();
            d->edHUNo()->setText("SKLHU1");
            // SKLHU1 has 3 + 5 = 8 units, and two printers make that 16.
            d->rbPerSKUUnit()->setChecked(true);
            d->btnPrint()->click();
        });
        dialog.ShowSKULabels(nullptr, nullptr);
        waitForAnswer(done);
        EXPECT_FALSE(gridTabVisible);
        EXPECT_TRUE(openAfterRefusal);
        // Read from the end, because messages of the first dialog are still in the list: the
        // refusal is second to last, the report of success last.
        EXPECT_EQ(messages->shown().at(messages->count() - 2).text, kNoHU);
        EXPECT_EQ(messages->last(), "16 label(s) sent to the printer.");
    }
    // Both prints together: 10 from the grid and 16 from the HU.
    EXPECT_EQ(queued(id), 26);
}

namespace {

// A minimal screen with a grid for the main window to find. Its dataset has the product fields
// while the grid shows just the SKU column, which is enough for the dialog to open. Query, source
// and grid are children of the widget and go with it, so the two pointers are valid only as long
// as the screen is.
class ProductGridScreen : public QWidget
{
public:
    ProductGridScreen(TPgConnection *db, QWidget *owner) : QWidget(owner)
    {
        setObjectName("frmProductGrid");
        query = new TPgQuery(db, this);
        auto *source = new TDataSource(this);
        source->SetDataSet(query);
        grid = new TDBGrid(this);
        grid->AddColumn("SKUNO", "SKU");
        grid->SetDataSource(source);
        (new QVBoxLayout(this))->addWidget(grid);
        query->SetSQL("select 'ST' || n as styleno, 'S' as styledesc, 'C' as colourdesc, 'Z' as sizedesc, "
                      "'SKU' || n as skuno from generate_series(1, 2) n");
        query->Open();
    }
    TPgQuery *query;
    TDBGrid *grid;
};

} // namespace

// Follows the menu through its states: off without registered label screens, then on with the grid
// entry still off, then fully on once a grid has the focus.
TEST_F(SKULabelsTest, MainWindowOpensTheDialogForTheActiveGridOrAnHU)
{
    // Without a default template the dialog would raise an error instead of opening.
    addTemplate("SKU", "SKL main", 1, 1, {"SKL_P1"});
    TScreenRegistry screens;
    ProductGridScreen *screen = nullptr;
    // Puts the test screen behind the name that the deliveries menu item opens, and keeps a
    // pointer to it so the test can reach its grid.
    screens.registerScreen("TfrmDeliveries", [&](QWidget *owner) {
        screen = new ProductGridScreen(&dm->dbMain(), owner);
        return screen;
    });
    TfrmMDIMain window(screens);
    // Both callbacks grant everything, so an item that is off below is off for another reason than
    // missing rights.
    window.setRights({[](const QString &) { return true; }, [] { return true; }});
    window.show();
    window.ApplyAccessRights();
    EXPECT_FALSE(window.menuItem("mnuPrintSKULabels")->isEnabled());
    // Registering the screens after the window is built turns the menu on at once, with no second
    // call of ApplyAccessRights.
    RegisterLabelsScreens(screens);
    EXPECT_TRUE(window.menuItem("mnuPrintSKULabels")->isEnabled());

    // No grid yet: the grid entry is off when the sub-menu opens.
    auto *menu = window.findChild<QMenu *>("mnuPrintSKULabels");
    ASSERT_NE(menu, nullptr);
    // The entries are set when the sub-menu is about to open, so the signal is sent by hand before
    // their state is read, here and again after the focus changes.
    emit menu->aboutToShow();
    EXPECT_FALSE(window.menuItem("mnuPrintGridSKUs")->isEnabled());
    EXPECT_TRUE(window.menuItem("mnuPrintHUSKUs")->isEnabled());

    window.clickItem("mnuDeliveries");
    ASSERT_NE(screen, nullptr);
    // The window takes the focused grid as the active one, and the grid entry depends on that.
    screen->grid->setFocus();
    ASSERT_EQ(window.ActiveGrid(), screen->grid);
    emit menu->aboutToShow();
    EXPECT_TRUE(window.menuItem("mnuPrintGridSKUs")->isEnabled());

    QString caption;
    bool gridTab = false;
    auto done = answerModalOf<TfrmPrintSKULabels>([&](TfrmPrintSKULabels *d) {
        caption = d->rbAllRecords()->text();
        gridTab = d->pgcSKUs()->currentIndex() == TfrmPrintSKULabels::GridTab;
        d->close();
    });
    window.clickItem("mnuPrintGridSKUs");
    waitForAnswer(done);
    // The 2 records are those of the screen's own query, which shows that the dialog was given the
    // active grid's dataset.
    EXPECT_EQ(caption, "all 2 record(s) in the grid");
    EXPECT_TRUE(gridTab);

    bool huOnly = false;
    // A callback serves one dialog, so a new one is armed for the HU entry. The grid still has the
    // focus, yet this entry opens the dialog without the grid tab.
    done = answerModalOf<TfrmPrintSKULabels>([&](TfrmPrintSKULabels *d) {
        huOnly = !d->pgcSKUs()->isTabVisible(TfrmPrintSKULabels::GridTab);
        d->close();
    });
    window.clickItem("mnuPrintHUSKUs");
    waitForAnswer(done);
    EXPECT_TRUE(huOnly);
    // The dialog is gone and its menu is back.
    EXPECT_TRUE(window.findChildren<TfrmPrintSKULabels *>().isEmpty());
    EXPECT_TRUE(window.menuItem("mnuPrintSKULabels")->isEnabled());
}
