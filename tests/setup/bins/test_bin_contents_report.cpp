/*
 * Drives the bin contents dialog against rows in the test database and checks what it previews,
 * prints and exports. The fixture inserts a filled and an empty bin, turns print jobs into PDF
 * files in a temporary folder, and installs a preview handler that stores the rendered report and
 * its options. Preview and export tests read those two members, while print tests look at the job
 * count and the PDF. TearDown removes the handler and the rows, so the next test starts from the
 * same state.
 */
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/shell/udmMain.h"
#include "pgtest.h"
#include "platform/report/reportengine.h"
#include "platform/report/reportoutput.h"
#include "platform/report/reportpreview.h"
#include "scriptedmessages.h"
#include "setup/bins/ufrmRepBinContents.h"
#include "testdb.h"
#include "testhelpers.h"
#include "xlsxread.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace {

// Counts the page objects in the raw bytes of a PDF, or returns -1 if the file cannot be opened.
// The lookahead keeps out "/Type /Pages", the node of the page tree, so a file with one page and
// one such node gives 1. It relies on the page dictionaries being stored uncompressed. Latin-1
// maps each byte to one character, so binary parts do not upset the search.
int binReportPdfPages(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![a-zA-Z])"));
    return int(QString::fromLatin1(f.readAll()).count(page));
}

// The texts of the items of one name on a page, top to bottom.
QStringList binReportItems(const TRenderedPage &page, const QString &name)
{
    QStringList texts;
    for (const TRenderedItem &i : page.items)
        if (i.name.compare(name, Qt::CaseInsensitive) == 0)
            texts << i.text;
    return texts;
}

// Bin BRB01 in area "Report area" of building "Report building", row 01, column 02,
// height C: unit BRH02 with two lines (5 and 7), unit BRH01 with one (3), unit BRH03
// without lines. Bin BRB02 of the same area is empty. Everything named BR... is this file's.
class BinContentsReportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        messages->setStrict(true);
        for (const char *sql : {
                 "insert into buildings (buildingid, buildingno, buildingdesc) values (45501, 'BR1', 'Report building')",
                 "insert into areas (areaid, areano, areadesc, buildingid) values (45511, 'BR1A', 'Report area', 45501)",
                 "insert into clients (clientid, clientno, clientname, clientdesc) values (45531, 'BRC', 'BR', "
                 "'BR client')",
                 "insert into customers (customerid, clientid, customerno, customerdesc) values (45541, 45531, 'BRK', "
                 "'BR customer')",
                 "insert into departments (departmentno, departmentdesc) values ('BRD', 'BR department')",
                 "insert into productmaster (productid, departmentno, styleno, styledesc, colourdesc, sizedesc, "
                 "sizesort, skuno) values (45551, 'BRD', 'BRS', 'BR style', 'Green', 'S', 1, 'BR-S'),"
                 " (45552, 'BRD', 'BRS', 'BR style', 'Green', 'L', 3, 'BR-L')",
                 "insert into items (itemid, productid, customerid) values (45561, 45551, 45541), (45562, 45552, 45541)",
                 "insert into bins (binid, binno, areaid, binrow, bincolumn, binheight, statusid) values"
                 " (45601, 'BRB01', 45511, '01', '02', 'C', 1700), (45602, 'BRB02', 45511, '02', '01', 'A', 1720)",
                 "insert into huheader (huid, huno, hutypeid, binid, statusid) values (45701, 'BRH01', 1, 45601, 1053),"
                 " (45702, 'BRH02', 1, 45601, 1053), (45703, 'BRH03', 4, 45601, 1053)",
                 "insert into huline (hulineid, huid, itemid, unitqty, statusid) values (45801, 45702, 45562, 7, 1070),"
                 " (45802, 45702, 45561, 5, 1070), (45803, 45701, 45561, 3, 1070)",
             })
            testdb::exec(sql);
        SendReportJobsToPdfFolder(dir.path());
        // The job count is kept outside the fixture, so without this reset a test would also count
        // the jobs of the tests before it.
        ResetReportPrintJobCount();
        // The handler copies the report and its options into the fixture. As shown stays empty
        // until a preview is made, the tests can tell a preview from a print by it.
        SetReportPreviewHandler([this](const TRenderedReport &r, const TReportPreviewOptions &o) {
            shown = r;
            options = o;
        });
    }

    void TearDown() override
    {
        // The handler holds a pointer to this fixture, so it has to be gone before the fixture is
        // destroyed.
        SetReportPreviewHandler({});
        SetReportPrinterResolver({});
        dm.reset();
        // Rows are deleted in the reverse order of their insertion, lines and units before the
        // bins and items they name.
        for (const char *sql : {
                 "delete from huline where hulineid between 45800 and 45899",
                 "delete from huheader where huid between 45700 and 45799",
                 "delete from bins where binid between 45600 and 45699",
                 "delete from items where itemid between 45560 and 45569",
                 "delete from productmaster where productid between 45550 and 45559",
                 "delete from departments where departmentno = 'BRD'",
                 "delete from customers where customerid = 45541",
                 "delete from clients where clientid = 45531",
                 "delete from areas where areaid = 45511",
                 "delete from buildings where buildingid = 45501",
             })
            testdb::exec(sql);
    }

    // Reads shown without a check, so a test must first assert that a preview was made; front also
    // needs at least one page.
    const TRenderedPage &page() const { return shown->pages.front(); }

    ScopedScriptedMessages messages;
    std::unique_ptr<TdmMain> dm;
    QTemporaryDir dir;
    std::optional<TRenderedReport> shown;
    TReportPreviewOptions options;
};

} // namespace

TEST_F(BinContentsReportTest, TheDialogTakesTheBinAndKeepsItsButtonsToAFilledBox)
{
    TfrmRepBinContents dialog;
    EXPECT_EQ(dialog.windowTitle(), "Report -> Bin Contents");
    // The bin number is set through the property name here, where other tests call SetBinNo. Lower
    // case goes in and the box must show upper case.
    dialog.setProperty("BinNo", QStringLiteral("brb01"));
    dialog.show();
    EXPECT_EQ(dialog.edtBinNo()->text(), "BRB01");
    EXPECT_TRUE(dialog.btnPreview()->isEnabled());
    EXPECT_TRUE(dialog.btnPreview()->isDefault());
    dialog.edtBinNo()->clear();
    EXPECT_FALSE(dialog.btnPreview()->isEnabled());
    EXPECT_FALSE(dialog.btnPrint()->isEnabled());
    dialog.btnCancel()->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(BinContentsReportTest, AnUnknownBinIsSaidAndTheDialogStaysOpen)
{
    TfrmRepBinContents dialog;
    dialog.SetBinNo(QStringLiteral("X1"));
    dialog.show();
    dialog.btnPreview()->click();
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->last(), "Bin X1 does not exist");
    EXPECT_EQ(messages->shown().last().type, TMsgDlgType::mtError);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(shown.has_value());
    // Called directly with false, which asks for a print and not a preview, the method must report
    // the failure in its result and send no job.
    EXPECT_FALSE(dialog.PrintBinContents(QStringLiteral("X1"), false));
    EXPECT_EQ(ReportPrintJobCount(), 0);
}

TEST_F(BinContentsReportTest, ThePreviewCarriesTheHeaderTheLinesInOrderAndTheTotals)
{
    TfrmRepBinContents dialog;
    dialog.SetBinNo(QStringLiteral("BRB01"));
    dialog.show();
    dialog.btnPreview()->click();
    EXPECT_EQ(messages->count(), 0) << messages->last().toStdString();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_TRUE(shown.has_value());
    ASSERT_EQ(shown->PageCount(), 1);
    const QStringList texts = page().Texts();
    // The list is searched for whole texts, not parts of them. The column titles are drawn with a
    // leading space, so " HU" has to be written that way to be found.
    for (const char *t : {"Bin Information", "BIN CONTENTS", "Contents", "Bin:", "Row:", "Column:", "Height:",
                          "Status:", "Area:", "Building:", " HU", " HU Type", " Client", " Customer", " Department",
                          " Style", " Style Desc", " Colour Desc", " SKU", " Qty", "Total units:", "Total HUs:",
                          "Authorised Signature", "Page 1 of 1", "BRB01", "01", "02", "C", "Active", "Report area",
                          "Report building"})
        EXPECT_TRUE(texts.contains(QLatin1String(t))) << t;
    // The date is that of the run, so only its shape is checked.
    EXPECT_TRUE(texts.contains(QRegularExpression(QStringLiteral("^Printed \\d\\d/\\d\\d/\\d{4}$"))));

    // The units by number, a unit's lines by style, colour and size order; a unit
    // without lines is a row of its own, and every row counts as a unit.
    EXPECT_EQ(binReportItems(page(), "mmDetailHUNO"), (QStringList{"BRH01", "BRH02", "BRH02", "BRH03"}));
    EXPECT_EQ(binReportItems(page(), "mmDetailSKUNO"), (QStringList{"BR-S", "BR-S", "BR-L", ""}));
    EXPECT_EQ(binReportItems(page(), "mmDetailUNITQTY"), (QStringList{"3", "5", "7", ""}));
    EXPECT_EQ(binReportItems(page(), "mmDetailHUTYPEDESC").last(), "Distribution unit");
    EXPECT_EQ(binReportItems(page(), "mmDetailCLIENTDESC").first(), "BR client");
    // 3 + 5 + 7 = 15; BRH03 has no lines and adds nothing.
    EXPECT_EQ(binReportItems(page(), "mmTotalUnits"), QStringList{"15"});
    // The bin holds three units, but BRH02 takes two rows, so counting rows gives 4.
    EXPECT_EQ(binReportItems(page(), "mmTotalHUs"), QStringList{"4"});

    // The Code 39 bar code of the bin number.
    const TRenderedItem *bars = page().Find("bcBinNo");
    ASSERT_NE(bars, nullptr);
    EXPECT_EQ(bars->kind, TRenderedKind::Bars);
    EXPECT_EQ(bars->text, "BRB01");
    EXPECT_FALSE(bars->bars.empty());

    EXPECT_EQ(options.pdfFileName, "Zarn5BinContents.BRB01.pdf");
    EXPECT_EQ(options.pdfProperties.subject, "Zarn5 Bin Contents");
    const QString pdf = dir.filePath(options.pdfFileName);
    // The handler only stores the report, so the test writes the PDF itself, under the file name
    // and properties that the options suggest.
    WritePdf(*shown, pdf, options.pdfProperties);
    EXPECT_EQ(binReportPdfPages(pdf), 1);
}

TEST_F(BinContentsReportTest, AnEmptyBinPrintsTheHeaderWithTotalsOfNought)
{
    TfrmRepBinContents dialog;
    // With true as its second argument the method makes a preview, and it does so here without the
    // dialog being shown. The column titles still appear although there are no detail rows to put
    // under them.
    ASSERT_TRUE(dialog.PrintBinContents(QStringLiteral("BRB02"), true));
    ASSERT_TRUE(shown.has_value());
    EXPECT_TRUE(page().Texts().contains("Inactive"));
    EXPECT_TRUE(page().Texts().contains(" HU"));
    EXPECT_TRUE(binReportItems(page(), "mmDetailHUNO").isEmpty());
    EXPECT_EQ(binReportItems(page(), "mmTotalUnits"), QStringList{"0"});
    EXPECT_EQ(binReportItems(page(), "mmTotalHUs"), QStringList{"0"});
    EXPECT_TRUE(page().Texts().contains("Authorised Signature"));
}

TEST_F(BinContentsReportTest, PrintGoesToTheDefaultPrinterWithoutADialog)
{
    TfrmRepBinContents dialog;
    dialog.SetBinNo(QStringLiteral("BRB01"));
    dialog.show();
    dialog.btnPrint()->click();
    EXPECT_EQ(messages->count(), 0) << messages->last().toStdString();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(shown.has_value());
    EXPECT_EQ(ReportPrintJobCount(), 1);
    // The first job after the reset is written as job1.pdf.
    EXPECT_EQ(binReportPdfPages(QDir(dir.path()).filePath("job1.pdf")), 1);

    // No default printer: the reason in an error box, false.
    SendReportJobsToPdfFolder(dir.path(), {}, false);
    // The dialog was already accepted above, but the method can still be called on it. The message
    // count was 0 until now, so the 1 below belongs to this failure.
    EXPECT_FALSE(dialog.PrintBinContents(QStringLiteral("BRB01"), false));
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->shown().last().type, TMsgDlgType::mtError);
}

TEST_F(BinContentsReportTest, TheSpreadsheetExportWritesTheBinAndItsLines)
{
    TfrmRepBinContents dialog;
    ASSERT_TRUE(dialog.PrintBinContents(QStringLiteral("BRB01"), true));
    EXPECT_EQ(options.spreadsheetFileName, "Zarn5BinContents.BRB01.xlsx");
    // The options carry the export as a callback. The test has to call it, with a path in its own
    // folder, to get a workbook.
    ASSERT_TRUE(bool(options.exportSpreadsheet));
    const QString file = dir.filePath(options.spreadsheetFileName);
    options.exportSpreadsheet(file);
    XlsxFile book(file);
    const XlsxSheet &sheet = book.sheet(1);
    EXPECT_EQ(sheet.name, "Bin Contents");
    EXPECT_EQ(sheet.text("A1"), "BIN CONTENTS");
    EXPECT_EQ(sheet.row(3), (QStringList{"Bin:", "BRB01"}));
    EXPECT_EQ(sheet.row(9), (QStringList{"Building:", "Report building"}));
    EXPECT_EQ(sheet.row(12), (QStringList{"HU", "HU Type", "Client", "Customer", "Department", "Style", "Style Desc",
                                          "Colour Desc", "SKU", "Qty"}));
    // The titles are in row 12 and the four detail rows follow in rows 13 to 16, which is why the
    // totals are expected in rows 18 and 19. One more line in the bin would move them.
    EXPECT_EQ(sheet.row(13).first(), "BRH01");
    // J is the tenth column, "Qty". It is read as a number, whereas the totals are compared as
    // texts.
    EXPECT_EQ(sheet.cell("J13").number(), 3);
    EXPECT_EQ(sheet.row(18), (QStringList{"Total units:", "15"}));
    EXPECT_EQ(sheet.row(19), (QStringList{"Total HUs:", "4"}));
}

TEST(BinContentsFileName, KeepsTheNumberAndReplacesWhatAFileNameCannotHold)
{
    // The hyphen is kept, while the slash and the colon each become one underscore: A/1:2 gives
    // A_1_2.
    EXPECT_EQ(BinContentsFileName("A01-02", ".pdf"), "Zarn5BinContents.A01-02.pdf");
    EXPECT_EQ(BinContentsFileName("A/1:2", ".xlsx"), "Zarn5BinContents.A_1_2.xlsx");
}
