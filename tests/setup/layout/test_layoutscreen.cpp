/*
 * Drives the layout screen, its rule panel and the bin import dialog against a live test database,
 * checking both what the widgets show and what SQL finds in the tables. The fixture opens the
 * connection and inserts its own rows before each test, and removes them again by name and id
 * afterwards. Tests call the screen's slots and loaders directly rather than simulating clicks,
 * and read results back through Text and Int or from exported files. Message boxes are scripted,
 * so an answer has to be queued before the call that asks for it. The datasets are chained: moving
 * to a building reloads its areas, and moving to an area reloads its bins.
 */
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/shell/udmMain.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "pgtest.h"
#include "scriptedmessages.h"
#include "setup/layout/uLayout.h"
#include "setup/layout/ufrmImportBins.h"
#include "setup/layout/ufrmLayout.h"
#include "testdb.h"
#include "testhelpers.h"
#include "testvalues.h"

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <memory>
#include <string>

namespace {

// Opened without the Text flag, so the \r\n line ends reach the comparisons untouched. A failed
// open only records a failure and goes on, giving an empty string.
QString readFile(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(f.readAll());
}

// Building LS1 (96001) with areas LS1A (96011: bins LSB01 "Shelf, top" with a rule whose
// formula holds commas, LSB02 holding stock, LSB03 with a disabled rule) and LS1B (96012,
// empty); building LS2 (96002) without areas. Everything named LS... is this file's.
class LayoutScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The data module comes first because the screen is built later, in open(), once this
        // connection is open.
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        gCore->User().FUID = 9651;
        // Parents go in before children while foreign keys are still checked. The replica role
        // then switches off ordinary triggers, foreign key checks among them, so the stock rows
        // need no matching item or type rows. The role is set back to origin at the end because it
        // would otherwise stay in force for the session.
        testdb::exec(
            "insert into areatypes (areatypeid, areatypedesc) values (96031, 'LS Type');"
            "insert into buildings (buildingid, buildingno, buildingdesc) values (96001, 'LS1', 'Screen one'),"
            " (96002, 'LS2', 'Screen two');"
            "insert into areas (areaid, areano, areadesc, buildingid, areatypeid) values"
            " (96011, 'LS1A', 'Screen area, A', 96001, 96031), (96012, 'LS1B', 'Screen area B', 96001, NULL);"
            "insert into bins (binid, binno, bindesc, areaid, statusid, binpriority, binrow) values"
            " (96041, 'LSB01', 'Shelf, top', 96011, 1700, 1.5, '01'), (96042, 'LSB02', NULL, 96011, 1700, 2, NULL),"
            " (96043, 'LSB03', 'Third', 96011, 1700, NULL, NULL);"
            "insert into itemrules (ruleid, targettype, targetid, ruleenabled, ruleformula) values"
            " (96051, 3, 96041, 1, 'coalesce(pr.grade, ''A'') in (''A'', ''B'')'),"
            " (96052, 3, 96043, 0, 'it.itemid > 3');"
            "set session_replication_role = replica;"
            "insert into huheader (huid, huno, hutypeid, binid) values (96061, 'LSHU1', 1, 96042);"
            "insert into huline (hulineid, huid, itemid, unitqty) values (96071, 96061, 1, 5);"
            "set session_replication_role = origin");
    }
    void TearDown() override
    {
        // The screen goes before the data is removed and before the data module is reset, so no
        // open form outlives its connection.
        screen.reset();
        // Routes and rules are found through a subquery on bins, so they must be deleted while the
        // bins still exist. Matching on LS% and on the target also catches rows with generated
        // ids, such as the rule saved anew by the rule panel test. In the last rule condition
        // "and" binds tighter than "or", so the type 3 test applies only to the subquery.
        testdb::exec(
            "set session_replication_role = replica;"
            "delete from huline where hulineid = 96071; delete from huheader where huid = 96061;"
            "delete from huroute where binid in (select binid from bins where binno like 'LS%');"
            "delete from itemrules where targetid between 96000 and 96999"
            " or targettype = 3 and targetid in (select binid from bins where binno like 'LS%');"
            "delete from bins_history where binno like 'LS%'; delete from bins where binno like 'LS%';"
            "delete from areas where areano like 'LS%'; delete from buildings where buildingno like 'LS%';"
            "delete from areatypes where areatypeid = 96031;"
            "set session_replication_role = origin");
        dm.reset();
    }

    // The fixture keeps ownership; the returned pointer is valid only until TearDown or the next
    // open().
    TfrmLayout *open()
    {
        screen = std::make_unique<TfrmLayout>();
        screen->show();
        return screen.get();
    }

    // The building must be located first, since the areas dataset holds only the current
    // building's areas. A failed ASSERT here returns from this helper alone; the calling test
    // still runs on.
    void gotoArea(int areaID)
    {
        ASSERT_TRUE(screen->dtBuildings()->Locate("BUILDINGID", 96001));
        ASSERT_TRUE(screen->dtAreas()->Locate("AREAID", areaID));
    }

    // Declared before screen, so that even without TearDown the screen would be destroyed first.
    std::unique_ptr<TdmMain> dm;
    std::unique_ptr<TfrmLayout> screen;
    // Removed with its files when the fixture object goes; each test gets a fresh fixture and so
    // an empty directory.
    QTemporaryDir dir;
};

} // namespace

TEST_F(LayoutScreenTest, GridsFollowTheBuildingAndAreaAndReloadOnce)
{
    open();
    ASSERT_TRUE(screen->dtBuildings()->Locate("BUILDINGID", 96001));
    EXPECT_EQ(screen->dtAreas()->RecordCount(), 2);
    ASSERT_TRUE(screen->dtAreas()->Locate("AREAID", 96011));
    EXPECT_EQ(screen->dtBins()->RecordCount(), 3);
    EXPECT_EQ(screen->dtBins()->FieldByName("UNITQTY").IsNull(), true); // LSB01, no stock
    screen->grdBinsEnter();
    EXPECT_EQ(screen->grpSlottingRule()->title(), " Slotting Rule for Bin LSB01 ");

    // A building without areas: empty grids, empty rule memo.
    ASSERT_TRUE(screen->dtBuildings()->Locate("BUILDINGID", 96002));
    // Either state passes: a closed dataset, or an open one without rows.
    EXPECT_FALSE(screen->dtAreas()->Active() && !screen->dtAreas()->IsEmpty());
    EXPECT_FALSE(screen->dtBins()->Active());
    EXPECT_TRUE(screen->memRuleFormula()->toPlainText().isEmpty());

    int areaLoads = 0, binLoads = 0;
    screen->dtAreas()->AfterOpen = [&](TPgQuery &) { ++areaLoads; };
    screen->dtBins()->AfterOpen = [&](TPgQuery &) { ++binLoads; };
    ASSERT_TRUE(screen->dtBuildings()->Locate("BUILDINGID", 96001));
    // Moving to LS1 has itself opened both datasets, so the counters are cleared to measure
    // LoadBuildings alone.
    areaLoads = binLoads = 0;
    screen->LoadBuildings();
    EXPECT_EQ(areaLoads, 1);
    EXPECT_EQ(binLoads, 1);
    // The handlers hold references to the local counters, while the screen lives on until
    // TearDown; they are detached so that a later reload can't write to dead variables.
    screen->dtAreas()->AfterOpen = nullptr;
    screen->dtBins()->AfterOpen = nullptr;

    // Pop-up items follow the data and the import right.
    {
        // The inner block ends this session before the next one, with the import right, begins.
        // Export is tied to that same right, while editing a bin is not.
        TestSession session(50, {});
        screen->UpdateMenus();
        EXPECT_TRUE(child<QAction>(screen.get(), "mnuEditBin")->isEnabled());
        EXPECT_FALSE(child<QAction>(screen.get(), "mnuExportBins")->isEnabled());
        EXPECT_FALSE(child<QAction>(screen.get(), "mnuImportBins")->isEnabled());
    }
    TestSession session(50, {"ImportBins"});
    screen->UpdateMenus();
    EXPECT_TRUE(child<QAction>(screen.get(), "mnuExportBins")->isEnabled());
}

TEST_F(LayoutScreenTest, TheRulePanelInsertsUpdatesAndDeletesTheTargetsRule)
{
    ScopedScriptedMessages messages;
    open();
    // The first argument is the target type: 1 gives a building title here, and 3 is the type of
    // the bin rules. A RuleID of 0 means the target has no stored rule.
    screen->LoadSlottingRule(1, 96002, "Screen two");
    EXPECT_EQ(screen->grpSlottingRule()->title(), " Slotting Rule for Building Screen two ");
    EXPECT_EQ(screen->RuleID(), 0);
    EXPECT_FALSE(screen->btnSaveRuleChanges()->isEnabled());
    // Blank text with no stored rule has nothing to delete, so saving asks for a formula and
    // leaves the button enabled.
    screen->memRuleFormula()->setPlainText("  ");
    EXPECT_TRUE(screen->btnSaveRuleChanges()->isEnabled());
    screen->btnSaveRuleChangesClick();
    EXPECT_EQ(messages->last(), "Please enter a rule formula first");
    EXPECT_TRUE(screen->btnSaveRuleChanges()->isEnabled());

    // An existing rule: a refused formula changes nothing; emptied, the rule goes.
    screen->LoadSlottingRule(3, 96041, "LSB01");
    EXPECT_EQ(screen->RuleID(), 96051);
    EXPECT_TRUE(screen->chkRuleEnabled()->isChecked());
    screen->memRuleFormula()->setPlainText("pr.styleno = 'A'; delete from bins");
    screen->btnSaveRuleChangesClick();
    EXPECT_EQ(messages->last(), "The rule formula is invalid");
    EXPECT_EQ(Text("select ruleformula from itemrules where ruleid = 96051"),
              "coalesce(pr.grade, 'A') in ('A', 'B')");
    screen->memRuleFormula()->setPlainText("pr.styleno = 'Z'");
    screen->chkRuleEnabled()->setChecked(false);
    screen->btnSaveRuleChangesClick();
    EXPECT_EQ(Text("select ruleenabled || '/' || ruleformula from itemrules where ruleid = 96051"),
              "0/pr.styleno = 'Z'");
    EXPECT_FALSE(screen->btnSaveRuleChanges()->isEnabled());
    // The same empty text now meets stored rule 96051, so saving deletes it and RuleID falls back
    // to 0.
    screen->memRuleFormula()->setPlainText("");
    screen->btnSaveRuleChangesClick();
    EXPECT_EQ(screen->RuleID(), 0);
    EXPECT_EQ(Int("select count(*) from itemrules where targettype = 3 and targetid = 96041"), 0);
    // The panel still targets bin 96041 without another load, so this save inserts a new row under
    // a new id. The surrounding spaces are trimmed before storing.
    screen->memRuleFormula()->setPlainText(" it.itemid > 1 ");
    screen->chkRuleEnabled()->setChecked(true);
    screen->btnSaveRuleChangesClick();
    EXPECT_GT(screen->RuleID(), 0);
    EXPECT_NE(screen->RuleID(), 96051);
    EXPECT_EQ(Text("select ruleid || '/' || ruleenabled || '/' || ruleformula from itemrules where targettype = 3"
                         " and targetid = 96041"),
              QString::number(screen->RuleID()) + "/1/it.itemid > 1");
    EXPECT_FALSE(dm->dbMain().InTransaction());
}

TEST_F(LayoutScreenTest, DeletesAreRefusedForLinkedDataWithTheConstraintsName)
{
    ScopedScriptedMessages messages;
    open();
    gotoArea(96011);
    // LS1A still holds three bins, so the confirmed delete fails on fk_bins1, and the last message
    // is the error rather than the question.
    messages->answer(mrYes);
    screen->mnuDeleteAreaClick();
    EXPECT_EQ(messages->last(),
              "You can not delete this area, because there are other data linked to it already.\r\n\r\n"
              "This data might consist of active or archived inventory, active or archived orders, or transactional "
              "data.\r\n\r\n[Foreign key: fk_bins1]");
    EXPECT_EQ(messages->shown().last().type, TMsgDlgType::mtError);

    const QString binSentence = "You can not delete this bin, because there are other data linked to it already.\r\n\r\n"
                                "This order data might consist of active or archived inventory, active or archived "
                                "orders, or historic transactional data.\r\n\r\n[Foreign key: ";
    // Gives LSB03 a history row, which is what blocks its deletion although it has no stock.
    testdb::exec("select sp_insertbinshistory003(96043, 1, 'EDIT')");
    ASSERT_TRUE(screen->dtBins()->Locate("BINID", 96043));
    messages->answer(mrYes);
    screen->mnuDeleteBinClick();
    EXPECT_EQ(messages->last(), binSentence + "fk_bins_history_1]");
    testdb::exec("set session_replication_role = replica;"
                 "insert into huroute (routeid, huid, binid, routetypeid, buildingid, createuid) values (96081, 96061, 96042, 1, 96001, 1);"
                 "set session_replication_role = origin");
    ASSERT_TRUE(screen->dtBins()->Locate("BINID", 96042));
    messages->answer(mrYes);
    screen->mnuDeleteBinClick();
    // Only the start is compared here, leaving the constraint's name open, unlike the check for
    // LSB03.
    EXPECT_TRUE(messages->last().startsWith(binSentence)) << messages->last().toStdString();
    EXPECT_EQ(Int("select count(*) from bins where binid in (96042, 96043)"), 2);

    // Answered No nothing goes; an empty area goes.
    gotoArea(96012);
    messages->answer(mrNo);
    screen->mnuDeleteAreaClick();
    EXPECT_EQ(Int("select count(*) from areas where areaid = 96012"), 1);
    messages->answer(mrYes);
    screen->mnuDeleteAreaClick();
    EXPECT_EQ(Int("select count(*) from areas where areaid = 96012"), 0);
    // LS1 had two areas; one left shows that the dataset was reloaded after the delete.
    EXPECT_EQ(screen->dtAreas()->RecordCount(), 1);
}

TEST_F(LayoutScreenTest, MovingBinsFindsTheAreaByItsExactNumber)
{
    ScopedScriptedMessages messages;
    open();
    gotoArea(96011);
    // Case counts, so 'ls1b' doesn't match LS1B and no bin moves. Below, " LS1B " is found because
    // outer spaces are trimmed, and all three bins move though the test selects none.
    screen->MoveBinsTo("ls1b");
    EXPECT_EQ(messages->last(), "The target area 'ls1b' could not be found");
    EXPECT_EQ(Int("select count(*) from bins where areaid = 96011"), 3);
    screen->MoveBinsTo(" LS1B ");
    EXPECT_EQ(Int("select count(*) from bins where areaid = 96012"), 3);
    EXPECT_FALSE(dm->dbMain().InTransaction());
}

TEST_F(LayoutScreenTest, ExportWritesTheShownBinsAndReadsBackUnchanged)
{
    ScopedScriptedMessages messages;
    TestSession session(50, {"ImportBins"});
    open();
    gotoArea(96011);
    const QString header = "Building no,Area no,Area desc,Area type,Bin no,Bin desc,Dim code,Row,Column,Height,"
                           "iCartTag,Priority,Slotting enabled,Slotting rule\r\n";

    screen->chkShowEmptyBinsOnly()->setChecked(true);
    // LSB02 holds 5 units, so only LSB01 and LSB03 remain.
    EXPECT_EQ(screen->dtBins()->RecordCount(), 2);
    const QString empty = dir.filePath("empty.csv");
    screen->ExportBins(empty, true);
    // Commas are handled in two ways: descriptions such as "Shelf, top" are quoted, while commas
    // in a formula become '|', turning "(pr.grade, 'A')" into "(pr.grade| 'A')". Null columns are
    // written as nothing, and a disabled rule is still exported, with N.
    EXPECT_EQ(readFile(empty),
              header + "LS1,LS1A,\"Screen area, A\",LS Type,LSB01,\"Shelf, top\",,01,,,,1.5,Y,"
                       "coalesce(pr.grade| 'A') in ('A'| 'B')\r\n"
                       "LS1,LS1A,\"Screen area, A\",LS Type,LSB03,Third,,,,,,,N,it.itemid > 3\r\n");
    // Yes writes the current bin alone.
    ASSERT_TRUE(screen->dtBins()->Locate("BINID", 96043));
    const QString one = dir.filePath("one.csv");
    screen->ExportBins(one, false);
    EXPECT_EQ(readFile(one), header + "LS1,LS1A,\"Screen area, A\",LS Type,LSB03,Third,,,,,,,N,it.itemid > 3\r\n");
    // Exporting must leave the cursor on the bin that was current.
    EXPECT_EQ(screen->dtBins()->FieldByName("BINID").AsInteger(), 96043);

    // All bins out, through the import dialog, out again: the same file, the same rows.
    screen->chkShowEmptyBinsOnly()->setChecked(false);
    const QString first = dir.filePath("first.csv");
    screen->ExportBins(first, true);
    // Including ruleid means that the import has to keep the existing rule rows, not delete and
    // recreate them. The left join keeps LSB02, which has no rule, and concat_ws skips its nulls
    // instead of making the whole string null.
    const std::string rows = "select string_agg(concat_ws('/', b.binno, b.bindesc, b.areaid, b.bindimid, b.binrow,"
                             " b.binpriority, r.ruleid, r.ruleenabled, r.ruleformula), ';' order by b.binno) from bins"
                             " b left join itemrules r on r.targettype = 3 and r.targetid = b.binid where b.binno like"
                             " 'LS%'";
    const QString before = Text(rows);
    TfrmImportBins import;
    import.edtBinTemplate()->setText(first);
    import.btnImportClick();
    ASSERT_EQ(import.result(), QDialog::Accepted) << messages->last().toStdString();
    EXPECT_EQ(Text(rows), before);
    // The import wrote through its own dialog, so the screen is reloaded and put back on LS1A
    // before the second export.
    screen->LoadBuildings();
    gotoArea(96011);
    const QString second = dir.filePath("second.csv");
    screen->ExportBins(second, true);
    EXPECT_EQ(readFile(second), readFile(first));
    // One header and three bins make four line ends; this also rules out two equally empty files
    // passing the comparison above.
    EXPECT_EQ(readFile(first).count("\r\n"), 4);
}
