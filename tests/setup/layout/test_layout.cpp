/*
 * Drives the layout import and the bin, building and area editors against a live PostgreSQL
 * database and checks the rows they leave behind with SQL. The fixture opens a TdmMain connection
 * first, since the tests then work through the global gCore, and inserts a small known site. A
 * test writes a CSV file and imports it, or prepares a dialog, fills its widgets and calls its
 * click handlers directly, while ScopedScriptedMessages records the messages shown. Cleaning up
 * goes by name pattern, so rows made by a fixture test must keep to the LT, LA and 0_ names. Two
 * tests at the end do without the fixture: one checks the target list in memory, the other builds
 * a demo database of its own.
 */
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/business/uLayoutImport.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "pgtest.h"
#include "scriptedmessages.h"
#include "setup/layout/uLayout.h"
#include "setup/layout/ufrmEditArea.h"
#include "setup/layout/ufrmEditBin.h"
#include "setup/layout/ufrmEditBuilding.h"
#include "setup/layout/ufrmImportBins.h"
#include "setup/layout/ufrmLayout.h"
#include "setup/layout/ufrmZones.h"
#include "testdb.h"
#include "testhelpers.h"
#include "testvalues.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QSpinBox>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>

namespace {

// Buildings LT1 (97001) and LT2 (97002), area LA1 (97011, LT1) and LA2 (97012, LT2), an
// area type "LT Bulk" (97031), a bin dimension LTDIM (97021) and bin LTB001 (97041) in
// LA1 with a disabled rule; user 9751. Everything named LT... or numbered 97... is this
// file's, and rows the tests make use those names.
class LayoutTest : public ::testing::Test
{
protected:
    // Runs before each test. The connection must be configured before Open, and the user id is set
    // on gCore only after TdmMain exists.
    void SetUp() override
    {
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        // The import and the editors stamp this id on what they write, so the checks look for 9751
        // in createuid, modifieduid and tranuid.
        gCore->User().FUID = 9751;
        // Some starting values differ from what the code under test writes, so a change shows:
        // LTB001 has status 1720 where a save gives 1700, and its rule 97051 is disabled. LA3 and
        // LA4 lie in LT1 beside LA1 and serve as its target areas.
        testdb::exec(
            "insert into buildings (buildingid, buildingno, buildingdesc, postalcode, address1) values "
            "(97001, 'LT1', 'Layout test one', 'P 1', 'Street 1'), (97002, 'LT2', 'Layout test two', NULL, NULL);"
            "insert into areatypes (areatypeid, areatypedesc) values (97031, 'LT Bulk');"
            "insert into areas (areaid, areano, areadesc, buildingid) values (97011, 'LA1', 'Layout area one', 97001),"
            " (97012, 'LA2', 'Layout area two', 97002), (97013, 'LA3', 'Layout area three', 97001),"
            " (97014, 'LA4', 'Layout area four', 97001);"
            "insert into dimensions (dimensionid, dimensioncode, dimensiondesc, dimlength, dimwidth, dimheight, dimcube,"
            " dimtypehu, dimtypebin, dimtypedu, dimtypeduconfirm, tranuid) values"
            " (97021, 'LTDIM', 'Layout shelf', 1000, 500, 400, 0.2, 0, 1, 0, 0, 1);"
            "insert into bins (binid, binno, bindesc, areaid, statusid, autoconsumeenabled) values"
            " (97041, 'LTB001', 'Old', 97011, 1720, 1);"
            "insert into itemrules (ruleid, targettype, targetid, ruleenabled, ruleformula) values"
            " (97051, 3, 97041, 0, 'it.itemid > 5')");
    }
    // Order matters here. The rules and the target area links are found through the bins and areas
    // they belong to, so they go first; with the bins gone, the subselect would match nothing and
    // the rules would stay. The pattern '0_' catches area 05, which the import makes out of a
    // plain 5.
    void TearDown() override
    {
        testdb::exec(
            "drop trigger if exists lt_history_fails on bins_history;"
            "delete from itemrules where targettype = 3 and targetid in (select binid from bins where binno like 'LT%');"
            "delete from bins_history where binno like 'LT%';"
            "delete from bins where binno like 'LT%';"
            "delete from areas_targetareas where areaid in (select areaid from areas where areano like 'LA%' or areano"
            " like '0_') or targetareaid in (select areaid from areas where areano like 'LA%');"
            "delete from areas where areano like 'LA%' or areano like '0_';"
            "delete from dimensions where dimensionid = 97021; delete from areatypes where areatypeid = 97031;"
            "delete from buildings where buildingno like 'LT%'");
        dm.reset();
    }

    // Ends every line with CR LF, the last one included, and writes UTF-8. Truncate lets a second
    // call with the same name replace the earlier file. The QFile closes as it leaves scope, so
    // the content is flushed before the caller opens the returned path.
    QString writeFile(const QStringList &lines, const QString &name = QStringLiteral("layout.csv"))
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
        return path;
    }

    // Runs one import of the given lines and returns the failure text, which is empty when the
    // import went through. By default areas stay in their building and unknown bins are created;
    // tests pass the flags only to change that.
    QString import(const QStringList &lines, bool moveArea = false, bool autoCreate = true)
    {
        const QString path = writeFile(lines);
        return failureOf([&] { gCore->ImportLayoutFile(gCore->Query(), path, moveArea, autoCreate); });
    }

    std::unique_ptr<TdmMain> dm;
    // Holds the CSV files of one test; QTemporaryDir deletes the directory and its content when
    // the fixture object is destroyed.
    QTemporaryDir dir;
};

// --- the layout import

TEST_F(LayoutTest, ImportFindsOrCreatesAreasAndBinsAndMovesBinsIntoTheLineArea)
{
    // Only the header: nothing happens and the transaction is closed.
    EXPECT_EQ(import({TCLayoutImport::HeaderLine}), QString());
    EXPECT_FALSE(dm->dbMain().InTransaction());

    // A line has fourteen fields, so thirteen commas: building, area, area description, area type,
    // bin, bin description, dimension, row, column, height, tag, priority, rule flag and rule
    // formula. Trailing commas stand for blank fields and have to be written out in these tests.
    EXPECT_EQ(import({TCLayoutImport::HeaderLine,
                      "LT1,5,Area five,lt bulk,LTB100,New bin,LTDIM,01,02,A,TAG1,3.5,,",
                      "LT1,LA1,ignored,,LTB001,Moved back,,,,,,,,",
                      "LT2,LA2,x,,LTB101,,,,,,,,,"}),
              QString());
    // Area number 5 is stored as 05, and the type is found whatever its case: "lt bulk" in the
    // file gives 97031, whose description is "LT Bulk".
    EXPECT_EQ(Text("select areadesc || '/' || areatypeid || '/' || buildingid || '/' || tranuid from areas "
                         "where areano = '05'"),
              "Area five/97031/97001/9751");
    // A new bin starts with status 1700 and carries the user in both createuid and modifieduid.
    // The dimension code LTDIM is stored as its id 97021, while row 01 and column 02 keep their
    // leading zeros.
    EXPECT_EQ(Text("select a.areano || '/' || bindesc || '/' || bindimid || '/' || binrow || '/' || bincolumn"
                         " || '/' || binheight || '/' || icarttagid || '/' || binpriority || '/' || b.statusid || '/'"
                         " || b.createuid || '/' || b.modifieduid from bins b join areas a on a.areaid = b.areaid"
                         " where binno = 'LTB100'"),
              "05/New bin/97021/01/02/A/TAG1/3.5/1700/9751/9751");
    // The existing description of LA1 stays; blanks clear the bin's optional fields.
    EXPECT_EQ(Text("select areadesc from areas where areano = 'LA1'"), "Layout area one");
    EXPECT_EQ(Text("select coalesce(bindimid::text, 'null') || '/' || areaid from bins where binno = 'LTB001'"),
              "null/97011");

    // "5" again finds 05; a bin of LA1 named in an LA2 line moves into LA2.
    EXPECT_EQ(import({"LT1,5,Area five,,LTB100,,,,,,,,,", "LT2,LA2,x,,LTB001,,,,,,,,,"}), QString());
    EXPECT_EQ(Int("select count(*) from areas where areano = '05'"), 1);
    EXPECT_EQ(Int("select areaid from bins where binno = 'LTB001'"), 97012);

    // Auto-create off: the unknown bin is passed over, the known one still changes.
    EXPECT_EQ(import({"LT1,LA1,x,,LTB900,,,,,,,,y,it.itemid > 1", "LT1,LA1,x,,LTB001,Back,,,,,,,,"}, false, false),
              QString());
    // The skipped line also carries an enabled rule, so passing over a bin has to pass over its
    // rule as well and must not count as an error.
    EXPECT_EQ(Int("select count(*) from bins where binno = 'LTB900'"), 0);
    EXPECT_EQ(Text("select bindesc from bins where binno = 'LTB001'"), "Back");
    // The import before this one left LTB001 in LA2. It returns to LA1 although moveArea is false:
    // that flag is about moving an area to another building, not a bin to another area.
    EXPECT_EQ(Int("select areaid from bins where binno = 'LTB001'"), 97011);
}

// Each bad line follows a good one in a file without a header, so the error names row 2. The good
// line would create LTB199, and its absence afterwards shows that the whole file is rolled back,
// not just the failing row.
TEST_F(LayoutTest, ImportRefusesABadRowAndKeepsNothingOfTheFile)
{
    const QString header = TCLayoutImport::HeaderLine;
    // One bad line, the move flag and the full message expected for it. The flag is false in all
    // cases here and is tried on its own after the loop. The first case is an empty line: it is
    // not skipped but fails as a row with a blank building number.
    struct Case {
        QString line;
        bool moveArea;
        QString row2;
    } cases[] = {
        {"", false, "Error in row 2 - Bin no \r\n\r\nBuilding number cannot be blank"},
        {"LT1,,d,,LTB200,,,,,,,,,", false, "Error in row 2 - Bin no LTB200\r\n\r\nArea number cannot be blank"},
        {"LT1,LA1,,,LTB200,,,,,,,,,", false, "Error in row 2 - Bin no LTB200\r\n\r\nArea description cannot be blank"},
        {"LT1,LA1,d,,,,,,,,,,,", false, "Error in row 2 - Bin no \r\n\r\nBin number cannot be blank"},
        {"LTX,LA1,d,,LTB200,,,,,,,,,", false, "Error in row 2 - Bin no LTB200\r\n\r\nBuilding does not exist"},
        {"LT1,LA9,d,No such type,LTB200,,,,,,,,,", false, "Error in row 2 - Bin no LTB200\r\n\r\nInvalid area type"},
        {"LT1,LA2,d,,LTB200,,,,,,,,,", false,
         "Error in row 2 - Bin no LTB200\r\n\r\nArea LA2 exists, but in a different building"},
        {"LT1,LA1,d,,LTB200,,NODIM,,,,,,,", false,
         "Error in row 2 - Bin no LTB200\r\n\r\nDimension 'NODIM' does not exist."},
        {"LT1,LA1,d,,LTB200,,,,,,,abc,,", false,
         "Error in row 2 - Bin no LTB200\r\n\r\n'abc' is not a valid floating point value"},
        {"LT1,LA1,d,,LTB200,,,,,,,,Y,it.itemid > 0; delete from bins", false,
         "Error in row 2 - Bin no LTB200\r\n\r\nThe rule formula is invalid"},
        // Values wider than their columns are refused by name, not by the server.
        {"LT1,LA9," + QString(51, u'd') + ",,LTB200,,,,,,,,,", false,
         "Error in row 2 - Bin no LTB200\r\n\r\nArea description cannot be longer than 50 characters"},
        {"LT1,LA1,d,,LTB200," + QString(51, u'b') + ",,,,,,,,", false,
         "Error in row 2 - Bin no LTB200\r\n\r\nBin description cannot be longer than 50 characters"},
        {"LT1,LA1,d,,LTB200,,,1234,,,,,,", false,
         "Error in row 2 - Bin no LTB200\r\n\r\nRow cannot be longer than 3 characters"},
    };
    for (const Case &c : cases) {
        // The first line's new bin goes too.
        EXPECT_EQ(import({"LT1,LA1,d,,LTB199,,,,,,,,,", c.line}, c.moveArea), c.row2) << c.line.toStdString();
        EXPECT_EQ(Int("select count(*) from bins where binno in ('LTB199', 'LTB200')"), 0);
        // A failed import must end its transaction. PostgreSQL refuses further statements in a
        // failed transaction until it is rolled back, so the next case could not run.
        EXPECT_FALSE(dm->dbMain().InTransaction());
    }
    // One of the cases above named LA2 under building LT1 and was refused; the area must still
    // belong to LT2 before the move flag is tried.
    EXPECT_EQ(Int("select buildingid from areas where areano = 'LA2'"), 97002);
    // With the move flag the area comes into the line's building.
    EXPECT_EQ(import({"LT1,LA2,d,,LTB200,,,,,,,,,"}, true), QString());
    EXPECT_EQ(Int("select buildingid from areas where areano = 'LA2'"), 97001);

    // Row 120 of 500 (the header counts) names its bin; nothing of the rows before stays.
    QStringList lines{header};
    // The header is row 1, so i is both the row in the file and the number in the bin name. At i =
    // 120 the name is padded to LTM0120 and the dimension becomes NODIM, after 118 good bins in
    // rows 2 to 119.
    for (int i = 2; i <= 500; ++i)
        lines << QStringLiteral("LT1,LA1,d,,LTM%1,,%2,,,,,,,").arg(i, 4, 10, QChar(u'0')).arg(i == 120 ? "NODIM" : "");
    EXPECT_EQ(import(lines), "Error in row 120 - Bin no LTM0120\r\n\r\nDimension 'NODIM' does not exist.");
    EXPECT_EQ(Int("select count(*) from bins where binno like 'LTM%'"), 0);

    // A missing file fails before anything is written.
    EXPECT_FALSE(failureOf([&] { gCore->ImportLayoutFile(gCore->Query(), dir.filePath("none.csv"), false, true); })
                     .isEmpty());
    // An empty path does nothing.
    EXPECT_EQ(failureOf([&] { gCore->ImportLayoutFile(gCore->Query(), QString(), false, true); }), QString());
}

// Lines end at CR LF, CR or LF; bytes that are no UTF-8 are refused with their row and
// nothing of the file is written.
TEST_F(LayoutTest, ImportReadsEveryLineEndAndRefusesTextThatIsNotUTF8)
{
    // Gives a label for failure output, the raw file content, the expected message and the number
    // of bins that must exist afterwards. The LF file has no line end after its last line, which
    // still has to be read. In the last file the explicit length 6 keeps the zero bytes, at which
    // a plain C string would stop; its first line is good, yet no bin may remain.
    const struct {
        const char *ends;
        QByteArray bytes;
        QString failure;
        int bins;
    } files[] = {
        {"CR", "LT1,LA1,d,,LTB301,,,,,,,,,\rLT1,LA1,d,,LTB302,,,,,,,,,\r", QString(), 2},
        {"LF", "LT1,LA1,d,,LTB301,,,,,,,,,\nLT1,LA1,d,,LTB302,,,,,,,,,", QString(), 2},
        {"mixed", "LT1,LA1,d,,LTB301,,,,,,,,,\r\nLT1,LA1,d,,LTB302,,,,,,,,,\rLT1,LA1,d,,LTB303,,,,,,,,,\n", QString(),
         3},
        {"FF FE", QByteArray("LT1,LA1,d,,LTB301,,,,,,,,,\r\n") + QByteArray("\xff\xfeL\0T\0", 6) + "1,LA1\r\n",
         QStringLiteral("Row 2 of the file is not valid UTF-8 text. Save the file as UTF-8 and import it again."), 0},
    };
    for (const auto &f : files) {
        // The bytes are written directly because writeFile would put CR LF at every line end and
        // encode the text as UTF-8, which are the two things under test.
        const QString path = dir.filePath(QStringLiteral("ends.csv"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(f.bytes);
        // The QFile is still in scope during the import, so it has to be closed here; otherwise
        // the content could still sit in its buffer and the import would read a short or empty
        // file.
        file.close();
        EXPECT_EQ(failureOf([&] { gCore->ImportLayoutFile(gCore->Query(), path, false, true); }), f.failure) << f.ends;
        EXPECT_EQ(Int("select count(*) from bins where binno like 'LTB30_'"), f.bins) << f.ends;
        // The files share their bin numbers. Without this delete, the bins of one file would be
        // counted for the next, and the last file could not show a count of 0.
        testdb::exec("delete from bins where binno like 'LTB30_'");
    }
}

TEST_F(LayoutTest, ImportSetsTheBinRuleByTheFlagAndTurnsBarsIntoCommas)
{
    // The first three fields go into the line, the other three are what itemrules must hold
    // afterwards. A formula in an unquoted field writes its commas as bars: "coalesce(it.itemid|
    // 0) > 0" is stored as "coalesce(it.itemid, 0) > 0". A lower case y enables the rule, but " Y"
    // with a leading blank does not. An empty formula makes no row for a new bin, while an
    // existing row stays and is emptied and disabled.
    struct Case {
        const char *bin, *enabled, *rule;
        int rows;
        int ruleEnabled;
        const char *formula;
    } cases[] = {
        {"LTR01", "y", "coalesce(it.itemid| 0) > 0", 1, 1, "coalesce(it.itemid, 0) > 0"},
        {"LTR02", " Y", "it.itemid > 0", 1, 0, "it.itemid > 0"},
        {"LTR03", "Y", "", 0, 0, ""},
        // The existing rule of LTB001 is updated in place: enabled, then emptied.
        {"LTB001", "Y", "it.itemid > 7", 1, 1, "it.itemid > 7"},
        {"LTB001", "Y", "", 1, 0, ""},
    };
    for (const auto &c : cases) {
        // The enabled field is not trimmed: write it exactly.
        EXPECT_EQ(import({QStringLiteral("LT1,LA1,d,,%1,,,,,,,,%2,%3").arg(c.bin, c.enabled, c.rule)}), QString())
            << c.bin;
        // With target type 3 the targetid of a rule is a bin id, so the rule is looked up through
        // the bin number.
        const std::string where = " from itemrules where targettype = 3 and targetid = (select binid from bins where"
                                  " binno = '" + std::string(c.bin) + "')";
        EXPECT_EQ(Int("select count(*)" + where), c.rows) << c.bin;
        if (c.rows) {
            EXPECT_EQ(Int("select ruleenabled" + where), c.ruleEnabled) << c.bin;
            EXPECT_EQ(Text("select ruleformula" + where), c.formula) << c.bin;
        }
    }
    // The id is still the one SetUp inserted, so the rule row was updated and not deleted and
    // inserted again.
    EXPECT_EQ(Int("select ruleid from itemrules where targettype = 3 and targetid = 97041"), 97051);

    // A quoted description keeps its comma; an unquoted file reads as before.
    EXPECT_EQ(import({"LT1,LA1,d,,LTQ01,\"Shelf, top\",,,,,,,,", "LT1,LA1,d,,LTQ02,Plain,,,,,,,,"}), QString());
    EXPECT_EQ(Text("select bindesc from bins where binno = 'LTQ01'"), "Shelf, top");
    EXPECT_EQ(Text("select bindesc from bins where binno = 'LTQ02'"), "Plain");
}

// For a header and two bin lines the total 3 is announced once, with the header counted in, and
// the step callback runs twice.
TEST_F(LayoutTest, ImportReportsProgressOncePerLine)
{
    QList<int> inits;
    int steps = 0;
    gCore->OnInitProgress = [&](int n) { inits << n; };
    gCore->OnStepProgress = [&] { ++steps; };
    EXPECT_EQ(import({TCLayoutImport::HeaderLine, "LT1,LA1,d,,LTP01,,,,,,,,,", "LT1,LA1,d,,LTP02,,,,,,,,,"}), QString());
    // Both callbacks capture locals of this test by reference, so they are cleared before those
    // locals go out of scope; a later import would otherwise call into dead variables.
    gCore->OnInitProgress = nullptr;
    gCore->OnStepProgress = nullptr;
    EXPECT_EQ(inits, QList<int>{3});
    EXPECT_EQ(steps, 2);
}

// --- bin editor

TEST_F(LayoutTest, BinEditorAddsAndEditsWithHistory)
{
    // Stands in for the user at message boxes. It must live as long as the dialogs are driven, and
    // last() gives the text shown most recently.
    ScopedScriptedMessages messages;
    {
        TfrmEditBin dlg;
        TBinRecord bin;
        bin.AreaID = 97011;
        // Prepare comes before any widget is filled. In ADD mode the record only supplies the
        // area, which becomes the choice in the area combo.
        dlg.Prepare(QStringLiteral("ADD"), 97001, bin);
        EXPECT_EQ(dlg.windowTitle(), "Add bin");
        EXPECT_EQ(dlg.cmbAreas()->Actual(), "97011");
        dlg.btnOKClick();
        EXPECT_EQ(messages->last(), "Please enter a bin number");
        EXPECT_NE(dlg.result(), QDialog::Accepted);
        // Blanks around the number are trimmed, so LTE01 is stored, and a description of blanks
        // alone is stored as null. The same dialog is used again after the refused OK, which
        // leaves it open.
        dlg.edtBinNo()->setText(QStringLiteral(" LTE01 "));
        dlg.edtBinDesc()->setText(QStringLiteral("  "));
        dlg.edtBinRow()->setText(QStringLiteral("R1"));
        // ValueList holds the keys in the order of the combo's entries, so the position of "97021"
        // is also the index to select.
        dlg.cmbDimensions()->setCurrentIndex(int(dlg.cmbDimensions()->ValueList().indexOf("97021")));
        dlg.btnOKClick();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    EXPECT_EQ(Text("select statusid || '/' || coalesce(binpriority::text, 'null') || '/' || "
                         "coalesce(bindesc, 'null') || '/' || binrow || '/' || bindimid || '/' || createuid from bins "
                         "where binno = 'LTE01'"),
              "1700/null/null/R1/97021/9751");
    // string_agg joins all history rows of the bin, so a second row would show as
    // "ADD:9751,ADD:9751" and fail the check.
    EXPECT_EQ(Text("select string_agg(trantype || ':' || tranuid, ',') from bins_history where binno = 'LTE01'"),
              "ADD:9751");

    // Editing LTB001 (status 1720) writes 1700 and an EDIT row with the new values.
    {
        TfrmEditBin dlg;
        TBinRecord bin;
        bin.BinID = 97041;
        bin.AreaID = 97011;
        bin.BinNo = "LTB001";
        bin.BinDesc = "Old";
        dlg.Prepare(QStringLiteral("EDIT"), 97001, bin);
        EXPECT_EQ(dlg.windowTitle(), "Edit bin");
        dlg.edtBinDesc()->setText(QStringLiteral("New desc"));
        dlg.btnOKClick();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    EXPECT_EQ(Text("select statusid || '/' || bindesc from bins where binid = 97041"), "1700/New desc");
    EXPECT_EQ(Text("select trantype || '/' || bindesc || '/' || statusid from bins_history where binid = 97041"),
              "EDIT/New desc/1700");

    // A second bin with the number: the sentence, the dialog stays, nothing written.
    {
        TfrmEditBin dlg;
        TBinRecord bin;
        bin.AreaID = 97011;
        dlg.Prepare(QStringLiteral("ADD"), 97001, bin);
        // LTE01 was created by the first block, so this duplicate check depends on that block
        // having run.
        dlg.edtBinNo()->setText(QStringLiteral("LTE01"));
        dlg.btnOKClick();
        EXPECT_EQ(messages->last(), "Another bin already exists with the same number.");
        EXPECT_NE(dlg.result(), QDialog::Accepted);
    }
    // The one row is the ADD from the first block; the refused attempt wrote no history.
    EXPECT_EQ(Int("select count(*) from bins_history where binno = 'LTE01'"), 1);
    EXPECT_FALSE(dm->dbMain().InTransaction());
}

// Saving the bin does not depend on its history row. When the history insert fails, the bin stays,
// the dialog still ends with Accepted and the user gets an error message.
TEST_F(LayoutTest, BinEditorKeepsTheBinWhenTheHistoryFails)
{
    // The trigger refuses only LTH01, so other history inserts still work. TearDown drops the
    // trigger but leaves the function, which is why it is made with "create or replace": a later
    // run on the same database can define it again.
    testdb::exec("create or replace function lt_history_fails() returns trigger language plpgsql as $$ begin "
                 "if new.binno = 'LTH01' then raise exception 'history refused'; end if; return new; end $$;"
                 "create trigger lt_history_fails before insert on bins_history for each row "
                 "execute function lt_history_fails()");
    ScopedScriptedMessages messages;
    TfrmEditBin dlg;
    TBinRecord bin;
    bin.AreaID = 97011;
    dlg.Prepare(QStringLiteral("ADD"), 97001, bin);
    dlg.edtBinNo()->setText(QStringLiteral("LTH01"));
    dlg.btnOKClick();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // Asserted rather than expected, because the lines below read the last and first message and
    // need one to exist.
    ASSERT_EQ(messages->count(), 1);
    EXPECT_TRUE(messages->last().startsWith("InsertBinHistory: ")) << messages->last().toStdString();
    EXPECT_TRUE(messages->last().contains("history refused"));
    EXPECT_EQ(messages->shown().first().type, TMsgDlgType::mtError);
    EXPECT_EQ(Int("select count(*) from bins where binno = 'LTH01'"), 1);
    EXPECT_EQ(Int("select count(*) from bins_history where binno = 'LTH01'"), 0);
}

TEST_F(LayoutTest, BinEditorAutoConsumeNeedsTheRightAndCombosMoveTheBin)
{
    ScopedScriptedMessages messages;
    TBinRecord bin;
    bin.BinID = 97041;
    bin.AreaID = 97011;
    bin.BinNo = "LTB001";
    bin.AutoConsume = true;
    // Runs the same record once without and once with the right. The box shows the stored flag in
    // both passes, but can be changed only with the right.
    for (const bool right : {false, true}) {
        TestSession session(50, right ? QStringList{"SET_AUTOCONSUME_FLAG"} : QStringList{});
        TfrmEditBin dlg;
        dlg.Prepare(QStringLiteral("EDIT"), 97001, bin);
        EXPECT_TRUE(dlg.chkAutoConsume()->isChecked());
        EXPECT_EQ(dlg.chkAutoConsume()->isEnabled(), right);
    }
    // Another building's area through the two combos.
    TfrmEditBin dlg;
    dlg.Prepare(QStringLiteral("EDIT"), 97001, bin);
    ASSERT_TRUE(SelectComboKey(dlg.cmbBuildings(), "97002"));
    // The building combo's change is triggered by hand so that the area combo is refilled;
    // afterwards it lists only the area of LT2.
    dlg.cmbBuildings()->Change();
    EXPECT_EQ(dlg.cmbAreas()->ValueList(), QStringList{"97012"});
    // No area is picked here, yet the bin is saved in 97012, so refilling the combo also settles
    // on an area of the new building. The auto-consume flag from the record is kept.
    dlg.btnOKClick();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(Text("select areaid || '/' || autoconsumeenabled from bins where binid = 97041"), "97012/1");
}

// --- building editor and import dialog

TEST_F(LayoutTest, BuildingEditorValidatesAndKeepsUnchangedColumns)
{
    ScopedScriptedMessages messages;
    // Casts the whole row to text, so a change in any column shows, including columns the dialog
    // has no field for.
    const std::string all = "select row(b.*)::text from buildings b where buildingid = 97001";
    const QString before = Text(all);
    TBuildingRecord b;
    // The record repeats the values SetUp inserted. If one differed, OK would save it as an edit
    // and the row would no longer match.
    b.BuildingID = 97001;
    b.BuildingNo = "LT1";
    b.BuildingDesc = "Layout test one";
    b.PostalCode = "P 1";
    b.Address[0] = "Street 1";
    {
        TfrmEditBuilding dlg;
        dlg.Prepare(QStringLiteral("EDIT"), b);
        EXPECT_EQ(dlg.windowTitle(), "Edit building");
        dlg.btnOKClick();
        EXPECT_EQ(dlg.result(), QDialog::Accepted) << messages->last().toStdString();
    }
    EXPECT_EQ(Text(all), before);

    TfrmEditBuilding dlg;
    dlg.Prepare(QStringLiteral("ADD"));
    EXPECT_EQ(dlg.windowTitle(), "Add building");
    // The number is checked before the description, so with both empty only the number is asked
    // for.
    dlg.btnOKClick();
    EXPECT_EQ(messages->last(), "Please enter a building number");
    dlg.edtBuildingNo()->setText("LT3");
    dlg.btnOKClick();
    EXPECT_EQ(messages->last(), "Please enter a building description");
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    dlg.edtBuildingDesc()->setText(" Third ");
    // Text fields are trimmed on saving: the blank email becomes null and " Third " becomes
    // "Third".
    dlg.edtEmail()->setText(" ");
    dlg.btnOKClick();
    EXPECT_EQ(dlg.result(), QDialog::Accepted) << messages->last().toStdString();
    EXPECT_EQ(Text("select buildingdesc || '/' || coalesce(email, 'null') || '/' || createuid from buildings "
                         "where buildingno = 'LT3'"),
              "Third/null/9751");
}

TEST_F(LayoutTest, ImportDialogNeedsATemplateAndReportsTheOutcome)
{
    ScopedScriptedMessages messages;
    {
        TfrmImportBins dlg;
        // A path of blanks alone counts as no template. The next block has blanks around a real
        // path, which are trimmed before the file is opened.
        dlg.edtBinTemplate()->setText("  ");
        dlg.btnImportClick();
        EXPECT_EQ(messages->last(), "Select a template first.");
        EXPECT_NE(dlg.result(), QDialog::Accepted);
    }
    {
        TfrmImportBins dlg;
        dlg.edtBinTemplate()->setText(" " + writeFile({TCLayoutImport::HeaderLine, "LT1,LA1,d,,LTI01,,,,,,,,,"}) + " ");
        dlg.chkCreateBins()->setChecked(true);
        // Drops the message of the block above, so the count of 0 below speaks for this import
        // alone.
        messages->clear();
        dlg.btnImportClick();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(messages->count(), 0);
        EXPECT_EQ(Int("select count(*) from bins where binno = 'LTI01'"), 1);
        // Once the import is over, the dialog must leave no progress callback in gCore, since such
        // a callback could outlive the dialog.
        EXPECT_FALSE(gCore->OnInitProgress);
    }
    {
        // Without auto-create nothing new is made; an error ends with Cancel and its text.
        TfrmImportBins dlg;
        dlg.edtBinTemplate()->setText(writeFile({"LT1,LA2,d,,LTI02,,,,,,,,,"}, "bad.csv"));
        dlg.btnImportClick();
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
        // The file has no header line, so its only line is row 1.
        EXPECT_EQ(messages->last(), "Error in row 1 - Bin no LTI02\r\n\r\nArea LA2 exists, but in a different building");
    }
}

// --- area editor

TEST_F(LayoutTest, AreaEditorFlagRulesAndValidation)
{
    ScopedScriptedMessages messages;
    TfrmEditArea dlg;
    TAreaRecord area;
    area.BuildingID = 97001;
    dlg.Prepare(QStringLiteral("ADD"), area);
    EXPECT_EQ(dlg.windowTitle(), "Add area");
    // The dialog is never shown, and isVisible is false for every child of a hidden window.
    // isHidden tells whether the widget itself was hidden, so it works here.
    EXPECT_TRUE(dlg.grpTargetArea()->isHidden());
    EXPECT_TRUE(dlg.grpTargetAreas()->isHidden());
    EXPECT_EQ(dlg.seOpenBinHUCount()->value(), 1);

    // The two boxes bind each other: requiring the combine area also turns on combining, and
    // turning combining off clears the requirement.
    dlg.chkCombineAreaRequired()->setChecked(true);
    EXPECT_TRUE(dlg.chkCombineArea()->isChecked());
    dlg.chkCombineArea()->setChecked(false);
    EXPECT_FALSE(dlg.chkCombineAreaRequired()->isChecked());

    // Ad-hoc off disables the route switch and clears it.
    EXPECT_FALSE(dlg.pnlAdHoc()->isEnabled());
    dlg.chkAllowAdHocMovements()->setChecked(true);
    EXPECT_TRUE(dlg.pnlAdHoc()->isEnabled());
    EXPECT_FALSE(dlg.pnlRouting()->isEnabled());
    // A click on the label works like a click on its check box; checking the box is what enables
    // the routing panel.
    dlg.lblAutoGenerateRouteClick();
    EXPECT_TRUE(dlg.chkAutoGenerateRoute()->isChecked());
    EXPECT_TRUE(dlg.pnlRouting()->isEnabled());
    dlg.chkAllowAdHocMovements()->setChecked(false);
    EXPECT_FALSE(dlg.chkAutoGenerateRoute()->isChecked());
    EXPECT_FALSE(dlg.lblAutoGenerateRoute()->isEnabled());
    EXPECT_FALSE(dlg.lblTargetDetermined()->isEnabled());

    dlg.edtAreaNo()->setText("LA7");
    dlg.edtAreaDesc()->setText("Seven");
    dlg.chkFlowThroughArea()->setChecked(true);
    dlg.chkConfirmArea()->setChecked(true);
    dlg.btnOKClick();
    EXPECT_EQ(messages->last(), "FlowThrough areas must be exclusively used for this purpose.");
    EXPECT_EQ(Int("select count(*) from areas where areano = 'LA7'"), 0);
    dlg.chkConfirmArea()->setChecked(false);
    // LA1 exists from SetUp, so the description and flags are fine and only the number stands in
    // the way.
    dlg.edtAreaNo()->setText("LA1");
    dlg.btnOKClick();
    EXPECT_EQ(messages->last(), "Another area with this number already exists.");
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    dlg.edtAreaNo()->setText(" ");
    dlg.btnOKClick();
    EXPECT_EQ(messages->last(), "Please enter an area number.");
    dlg.edtAreaNo()->setText("LA7");
    dlg.edtAreaDesc()->setText("");
    dlg.btnOKClick();
    EXPECT_EQ(messages->last(), "Please enter an area description.");

    dlg.edtAreaDesc()->setText("Seven");
    // Flow-through goes together with putaway and active table, but not with confirm, which was
    // cleared above. That combination is what OK accepts here.
    dlg.chkPutawayArea()->setChecked(true);
    dlg.chkActiveTable()->setChecked(true);
    dlg.btnOKClick();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // The target type is null because ad-hoc movements were switched off and no type was chosen.
    EXPECT_EQ(Text("select flowthrougharea || '/' || putawayarea || '/' || activetable || '/' || confirmarea"
                         " || '/' || buildingid || '/' || coalesce(targettype::text, 'null') || '/' || tranuid"
                         " from areas where areano = 'LA7'"),
              "1/1/1/0/97001/null/9751");
}

TEST_F(LayoutTest, AreaEditorTargetListsSaveInTheirOrder)
{
    ScopedScriptedMessages messages;
    testdb::exec("insert into areas_targetareas (areaid, targetareaid, sortindex) values (97011, 97013, 0),"
                 " (97011, 97014, 1)");
    TAreaRecord area;
    area.AreaID = 97011;
    area.BuildingID = 97001;
    area.AreaNo = "LA1";
    area.AreaDesc = "Layout area one";
    area.AllowAdHocMovements = true;
    area.AutoGenRoutes = true;
    // Gives the saved targets as id:index pairs in index order, for example "97013:0,97014:1", so
    // one comparison checks both membership and order.
    const std::string targets = "select string_agg(targetareaid || ':' || sortindex, ',' order by sortindex) from "
                                "areas_targetareas where areaid = 97011";

    // No target type: the list is shown, the stored targets stay.
    {
        TfrmEditArea dlg;
        dlg.Prepare(QStringLiteral("EDIT"), area);
        EXPECT_EQ(dlg.windowTitle(), "Edit area");
        EXPECT_FALSE(dlg.grpTargetAreas()->isHidden());
        EXPECT_TRUE(dlg.grpTargetArea()->isHidden());
        EXPECT_EQ(dlg.lstTargetAreas()->count(), 2);
        dlg.lstTargetAreas()->setCurrentRow(0);
        dlg.mnuRemoveClick();
        dlg.btnOKClick();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    EXPECT_EQ(Text(targets), "97013:0,97014:1");

    // Open bin: reorder with Move Up, a second Add of a listed area is refused.
    area.TargetType = 3;
    {
        TfrmEditArea dlg;
        dlg.Prepare(QStringLiteral("EDIT"), area);
        EXPECT_FALSE(dlg.pnlOpenBin()->isHidden());
        // 97013 came into the list from areas_targetareas when the dialog was prepared, so adding
        // it must be refused and the count stays 2.
        ASSERT_TRUE(SelectComboKey(dlg.cmbAddTargetArea(), "97013"));
        dlg.btnAddTargetAreaClick();
        EXPECT_EQ(messages->last(), "This area is already in the list of target areas.");
        EXPECT_EQ(dlg.TargetAreas().Count(), 2);
        dlg.lstTargetAreas()->setCurrentRow(0);
        dlg.mnuMoveUpClick(); // the first entry stays
        dlg.lstTargetAreas()->setCurrentRow(1);
        dlg.mnuMoveUpClick();
        EXPECT_EQ(dlg.lstTargetAreas()->item(0)->text(), "LA4 - Layout area four");
        // A move clears the selection, so moving an entry twice needs a new setCurrentRow in
        // between.
        EXPECT_EQ(dlg.lstTargetAreas()->currentRow(), -1);
        dlg.seOpenBinHUCount()->setValue(4);
        dlg.btnOKClick();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    // Indexes are saved by position in the list, so LA4 now has 0 and LA3 has 1.
    EXPECT_EQ(Text(targets), "97014:0,97013:1");
    EXPECT_EQ(Text("select targettype || '/' || openbinhucount from areas where areaid = 97011"), "3/4");
    {
        TfrmEditArea dlg;
        // The record has not changed since the last dialog, so the new order of the list comes
        // from the saved rows.
        dlg.Prepare(QStringLiteral("EDIT"), area);
        ASSERT_EQ(dlg.lstTargetAreas()->count(), 2);
        EXPECT_EQ(dlg.lstTargetAreas()->item(0)->text(), "LA4 - Layout area four");
        EXPECT_EQ(dlg.lstTargetAreas()->item(1)->text(), "LA3 - Layout area three");
        // Single area: one row, sort index 0, whatever the list held.
        dlg.cmbTargetDetermined()->setCurrentIndex(0);
        // The handler is called directly to swap the two target groups. The first entry of this
        // combo is saved as target type 1.
        dlg.cmbTargetDeterminedChange();
        EXPECT_FALSE(dlg.grpTargetArea()->isHidden());
        EXPECT_TRUE(dlg.grpTargetAreas()->isHidden());
        ASSERT_TRUE(SelectComboKey(dlg.cmbTargetArea(), "97013"));
        // Clearing ad-hoc keeps the chosen target type, which is saved.
        dlg.chkAllowAdHocMovements()->setChecked(false);
        dlg.btnOKClick();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    EXPECT_EQ(Text(targets), "97013:0");
    // Clearing ad-hoc movements also cleared the route switch, which the record had set, so both
    // are saved as 0 while the target type remains.
    EXPECT_EQ(Text("select targettype || '/' || allowadhocmovements || '/' || autogenroutes from areas "
                         "where areaid = 97011"),
              "1/0/0");
    // Opened again as type 1, the dialog shows the one saved target row as the choice of the
    // single area combo.
    area.TargetType = 1;
    TfrmEditArea dlg;
    dlg.Prepare(QStringLiteral("EDIT"), area);
    EXPECT_EQ(dlg.cmbTargetArea()->Actual(), "97013");
}

// Works on the list alone, without a database. Entries are told apart by id, so id 2 is refused a
// second time even with another text. From a0, b1, c2, moving row 0 down gives b0, a1, c2, and
// removing row 0 then gives a0, c1: the index follows the position after each change.
TEST(TargetAreaList, MovesAndRemovesKeepSortIndexesInOrder)
{
    TCTargetAreaList list;
    EXPECT_TRUE(list.Add(1, "a"));
    EXPECT_TRUE(list.Add(2, "b"));
    EXPECT_TRUE(list.Add(3, "c"));
    EXPECT_FALSE(list.Add(2, "b again"));
    list.MoveDown(2); // last: nothing
    list.MoveDown(0);
    list.Remove(5);   // none: nothing
    QStringList order;
    for (const auto &t : list.Items())
        order << t.DisplayText + QString::number(t.SortIndex);
    EXPECT_EQ(order, (QStringList{"b0", "a1", "c2"}));
    list.Remove(0);
    order.clear();
    for (const auto &t : list.Items())
        order << t.DisplayText + QString::number(t.SortIndex);
    EXPECT_EQ(order, (QStringList{"a0", "c1"}));
}

// The sample file beside the demo imports onto the demo site, and again without change.
TEST(LayoutSample, ImportsOntoTheDemoSite)
{
    // A database of its own keeps the demo site apart from the rows of the fixture tests, so the
    // fixed record counts below hold.
    const std::string name = testdb::createEmptyDatabase("layout_demo");
    // Needs ZARN5_SOURCE_DIR to point at the source tree, where the SQL scripts and the sample
    // file are read; the test fails when it is not set.
    const QString source = qEnvironmentVariable("ZARN5_SOURCE_DIR");
    ASSERT_FALSE(source.isEmpty());
    for (const char *file : {"install.sql", "demo/demo.sql"}) {
        QProcess p;
        p.setWorkingDirectory(source + QStringLiteral("/db"));
        // ON_ERROR_STOP makes psql stop at the first failing statement and exit with an error
        // code; without it a broken script would still end with 0. The option -X keeps a personal
        // psqlrc from changing the run.
        p.start(QStringLiteral("psql"), {"-X", "-q", "-v", "ON_ERROR_STOP=1", "-d",
                                         QString::fromStdString(testdb::conninfoFor(name)), "-f", file});
        // Waits up to five minutes, as waitForFinished gives up after 30 seconds by default.
        ASSERT_TRUE(p.waitForFinished(300000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
    auto dm = std::make_unique<TdmMain>();
    ConfigureTestConnection(dm->dbMain());
    // Replaces the database set by ConfigureTestConnection, so it has to come after that call and
    // before Open.
    dm->dbMain().SetDatabase(QString::fromStdString(name));
    dm->dbMain().Open();
    // The screens show the demo site: its buildings, areas, bins, a bin's rule and the zones.
    {
        TfrmLayout layout;
        layout.show();
        EXPECT_EQ(layout.dtBuildings()->RecordCount(), 2);
        // The Locate calls must go from building to area to bin, because each list shows the rows
        // of the current row in the list above it.
        ASSERT_TRUE(layout.dtBuildings()->Locate("BUILDINGNO", "NGT"));
        ASSERT_TRUE(layout.dtAreas()->Locate("AREANO", "1200"));
        EXPECT_EQ(layout.dtBins()->RecordCount(), 11); // six storage bins and the five stocktake bins
        ASSERT_TRUE(layout.dtBins()->Locate("BINNO", "NBLK0101"));
        // Called directly as if the focus moved into the bin grid; the rule text is read from the
        // memo after that.
        layout.grdBinsEnter();
        EXPECT_EQ(layout.memRuleFormula()->toPlainText(), "upper(pr.styleno) like 'A%' or pr.grade is null");
        TfrmZones zones;
        zones.show();
        EXPECT_EQ(zones.dtZones()->RecordCount(), 2);
    }
    const QString sample = source + QStringLiteral("/db/demo/layout_sample.csv");
    for (int pass = 0; pass < 2; ++pass)
        EXPECT_EQ(failureOf([&] { gCore->ImportLayoutFile(gCore->Query(), sample, false, true); }), QString());
    // This is the same query object the import was given, so it is closed before it gets new SQL.
    TPgQuery &q = gCore->Query();
    q.Close();
    q.SetSQL("select (select count(*) from areas where areano = '1600'), (select count(*) from bins b join areas a on "
             "a.areaid = b.areaid where a.areano = '1600'), (select bindesc from bins where binno = 'NOVF0101'), "
             "(select ruleformula from itemrules where targettype = 3 and targetid = (select binid from bins where "
             "binno = 'NOVF0101'))");
    q.Open();
    // Still one area and three bins after two passes, so the second pass found the rows by their
    // numbers instead of adding them again.
    EXPECT_EQ(q.Fields(0).AsInteger(), 1);
    EXPECT_EQ(q.Fields(1).AsInteger(), 3);
    // This text and the formula below both contain a comma, so they show that commas in the sample
    // file reach the database.
    EXPECT_EQ(q.Fields(2).AsString(), "Overflow, floor");
    EXPECT_EQ(q.Fields(3).AsString(), "coalesce(pr.grade, '') <> 'X'");
    q.Close();
    // The query is closed and the screens went out of scope in the block above, so nothing uses
    // the connection any more when TdmMain goes.
    dm.reset();
}

} // namespace
