/*
 * Runs the bin maintenance screen against rows of the test database and checks searching, property
 * and reference edits, contents, history and the way to the bin report. The fixture connects the
 * data module, inserts six bins with units and lines for two clients, and signs in a user who has
 * only one of them. A typical test calls open, which the other helpers depend on, then searches,
 * moves to a bin and compares widgets, messages and stored rows. Answers to questions and modal
 * dialogs are set up before the click that brings them up.
 */
#include <gtest/gtest.h>

#include "answermodal.h"
#include "core/business/uCore.h"
#include "core/business/uDictionary.h"
#include "core/dialogs/ufrmInputForm.h"
#include "core/shell/udmMain.h"
#include "core/shell/ufrmMDIMain.h"
#include "core/shell/uScreenRegistry.h"
#include "core/widgets/uJHComboBox.h"
#include "pgtest.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"
#include "scriptedmessages.h"
#include "setup/bins/uBinMaintenance.h"
#include "setup/uSetupRegistration.h"
#include "setup/bins/ufrmBinMaintenance.h"
#include "setup/layout/ufrmEditBin.h"
#include "setup/bins/ufrmRepBinContents.h"
#include "testdb.h"
#include "testhelpers.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>

#include <memory>
#include <string>

namespace {

// An empty result reads as 0, because std::stoi would throw on it. A caller that has to tell a
// stored 0 from no value needs a second query, as the check of bindimid does.
int binMaintInt(const std::string &sql)
{
    const std::string v = testdb::scalar(sql);
    return v.empty() ? 0 : std::stoi(v);
}

QString binMaintText(const std::string &sql)
{
    return QString::fromStdString(testdb::scalar(sql));
}

// Building BM1 with area BM1A and building BM2 with area BM2A; client BMC1 (the user's)
// and BMC2 (not); items of BMC1 with second attributes X2 and Y2 and one of BMC2 with X2.
// Bins of BM1A:
//   BMB01 pick face of item X2 (BMC1), one pick unit holding 10
//   BMB02 pick face of item Y2 (BMC1): BMH11 (L 2, M 3), BMH10 (M 1), BMH12 without lines
//   BMB03 no item, no units
//   BMB04 no item, a unit whose line holds 0
//   BMB05 pick face of BMC2's item X2, no units
// BMB06 in BM2A holds 7 of no pick-face item. Everything named BM... is this file's.
class BinMaintenanceTest : public ::testing::Test
{
protected:
    // The same id is written out in the SQL below and in the expected modifieduid and tranuid
    // values, so they have to change together.
    static constexpr int kUser = 45901;

    void SetUp() override
    {
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        messages->setStrict(true);
        // Parents come before the rows that name them. Ids sit in blocks, bins in 451xx, units in
        // 452xx and lines in 453xx, so that TearDown can delete by range. BMH11 is inserted before
        // BMH10, and its BM-2 line before its BM-1 line, so the contents test cannot pass on
        // insertion order alone.
        for (const char *sql : {
                 "insert into sysusers (uid, userno, username, usersurname, statusid, createuid) values "
                 "(45901, 'BMUSR', 'Bea', 'Bins', 1001, 0)",
                 "insert into buildings (buildingid, buildingno, buildingdesc) values (45001, 'BM1', 'Bin one'),"
                 " (45002, 'BM2', 'Bin two')",
                 "insert into areas (areaid, areano, areadesc, buildingid) values (45011, 'BM1A', 'Area one', 45001),"
                 " (45012, 'BM2A', 'Area two', 45002)",
                 "insert into dimensions (dimensionid, dimensioncode, dimlength, dimwidth, dimheight, dimcube, "
                 "dimtypebin) values (45021, 'BMSHELF', 1000, 500, 400, 0.2, 1), (45022, 'BMRACK', 1200, 1000, "
                 "1500, 1.8, 1)",
                 "insert into clients (clientid, clientno, clientname, clientdesc) values (45031, 'BMC1', 'BM one', "
                 "'BM client one'), (45032, 'BMC2', 'BM two', 'BM client two')",
                 "insert into customers (customerid, clientid, customerno, customerdesc) values (45041, 45031, "
                 "'BMK1', 'BM customer one'), (45042, 45032, 'BMK2', 'BM customer two')",
                 "insert into sysusers_clients (uid, clientid) values (45901, 45031)",
                 "insert into departments (departmentno, departmentdesc) values ('BMD', 'BM department')",
                 "insert into productmaster (productid, departmentno, styleno, styledesc, colourdesc, sizedesc, "
                 "sizesort, skuno) values (45051, 'BMD', 'BMS1', 'BM style', 'Red', 'M', 2, 'BM-1'),"
                 " (45052, 'BMD', 'BMS1', 'BM style', 'Red', 'L', 3, 'BM-2'),"
                 " (45053, 'BMD', 'BMS9', 'BM other', 'Blue', 'M', 2, 'BM-9')",
                 "insert into items (itemid, productid, customerid, itematt1, itematt2) values "
                 "(45061, 45051, 45041, 'A', 'X2'), (45062, 45052, 45041, 'A', 'Y2'), (45063, 45053, 45042, 'A', "
                 "'X2')",
                 "insert into bins (binid, binno, bindesc, areaid, bindimid, statusid, rplitemid, reference) values"
                 " (45101, 'BMB01', 'First', 45011, 45021, 1700, 45061, 'Old ref'),"
                 " (45102, 'BMB02', NULL, 45011, NULL, 1700, 45062, NULL),"
                 " (45103, 'BMB03', NULL, 45011, NULL, 1700, NULL, NULL),"
                 " (45104, 'BMB04', NULL, 45011, NULL, 1700, NULL, NULL),"
                 " (45105, 'BMB05', NULL, 45011, NULL, 1700, 45063, NULL),"
                 " (45106, 'BMB06', NULL, 45012, NULL, 1700, NULL, NULL)",
                 "insert into huheader (huid, huno, hutypeid, binid, itemid, statusid) values"
                 " (45201, 'BMH01', 2, 45101, 45061, 1053), (45211, 'BMH11', 1, 45102, NULL, 1053),"
                 " (45210, 'BMH10', 1, 45102, NULL, 1053), (45212, 'BMH12', 1, 45102, NULL, 1053),"
                 " (45204, 'BMH04', 1, 45104, NULL, 1053), (45206, 'BMH06', 1, 45106, NULL, 1053)",
                 "insert into huline (hulineid, huid, itemid, unitqty, statusid) values"
                 " (45301, 45201, 45061, 10, 1070), (45311, 45211, 45062, 2, 1070), (45312, 45211, 45061, 3, 1070),"
                 " (45310, 45210, 45061, 1, 1063), (45304, 45204, 45061, 0, 1070), (45306, 45206, 45061, 7, 1070)",
             })
            testdb::exec(sql);
        // The id has to be set before LoadUserClients, which looks up the clients of the current
        // user. The row in sysusers_clients gives this user client 45031 only, and that is what
        // keeps BMB05, the pick face of an item of client 45032, out of the lists.
        gCore->User().FUID = kUser;
        gCore->LoadUserClients();
    }

    void TearDown() override
    {
        // The screen goes first, while the data module and the connection its queries work on
        // still exist.
        screen.reset();
        dm.reset();
        // The triggers are dropped first. They sit on shared tables and would go on refusing
        // writes after this test; "if exists" is needed because only two tests create them.
        // Cleaning up here, and not in the tests, also covers a test that stopped at a failed
        // assertion. The rest runs from children to parents, with the history rows before their
        // bins.
        for (const char *sql : {
                 "drop trigger if exists bm_history_fails on bins_history",
                 "drop trigger if exists bm_reference_fails on bins",
                 "delete from sysusers_clients where uid = 45901",
                 "delete from huline where hulineid between 45300 and 45399",
                 "delete from huheader where huid between 45200 and 45299",
                 "delete from bins_history where binid between 45100 and 45199",
                 "delete from bins where binid between 45100 and 45199",
                 "delete from items where itemid between 45060 and 45069",
                 "delete from productmaster where productid between 45050 and 45059",
                 "delete from departments where departmentno = 'BMD'",
                 "delete from customers where customerid between 45040 and 45049",
                 "delete from clients where clientid between 45030 and 45039",
                 "delete from dimensions where dimensionid between 45020 and 45029",
                 "delete from areas where areaid between 45010 and 45019",
                 "delete from buildings where buildingid between 45000 and 45009",
                 "delete from sysusers where uid = 45901",
             })
            testdb::exec(sql);
    }

    // The fixture owns the screen, so the returned pointer must not be deleted and is valid until
    // the next open or TearDown.
    TfrmBinMaintenance *open()
    {
        screen = std::make_unique<TfrmBinMaintenance>();
        screen->show();
        return screen.get();
    }

    // The bin numbers listed, in the list's order.
    QStringList listed() const
    {
        QStringList bins;
        TPgQuery *q = screen->dtBins();
        // A list that was never loaded gives the same empty result as a search without hits.
        if (!q->Active())
            return bins;
        // Walking the rows moves the current record, so its number is put back afterwards. Tests
        // can then check RecNo after calling listed, as the sorting test does.
        const int at = q->RecNo();
        for (q->First(); !q->Eof(); q->Next())
            bins << q->FieldByName("BINNO").AsString();
        q->SetRecNo(at);
        return bins;
    }

    // Only this file's first building, so the search has two criteria and asks nothing.
    void searchBuilding(const QString &buildingID = QStringLiteral("45001"))
    {
        // An empty id picks the first entry, "[all]". A failed ASSERT in a helper leaves only the
        // helper, so the test itself would go on with the list as it was before.
        if (buildingID.isEmpty())
            screen->cmbBuildings()->setCurrentIndex(0);
        else
            ASSERT_TRUE(SelectComboKey(screen->cmbBuildings(), buildingID));
        screen->cmbBuildings()->Change();
        screen->ShowBins();
    }

    void gotoBin(const QString &binNo)
    {
        ASSERT_TRUE(screen->dtBins()->Locate("BINNO", binNo)) << binNo.toStdString();
    }

    // Each bin is made current before it is selected by its record number, so the last one named
    // stays the current row. After BMB02, BMB03, BMB01 the current row is BMB01, and its reference
    // is the one the edit dialog offers.
    void select(const QStringList &binNos)
    {
        for (const QString &no : binNos) {
            gotoBin(no);
            screen->grdBins()->SelectRecord(screen->dtBins()->RecNo());
        }
    }

    ScopedScriptedMessages messages;
    std::unique_ptr<TdmMain> dm;
    // Members are destroyed in reverse order, so standing after dm the screen would still go first
    // even without the reset in TearDown.
    std::unique_ptr<TfrmBinMaintenance> screen;
};

// The message is compared as a whole, line ends included, so this text has to match the screen's
// character for character.
const QString kLongSearch = QStringLiteral("Your current search selection may cause long load times.\r\n"
                                           "It is recomended that you refine your search parameters.\r\n"
                                           "Would you like to continue?");

TEST_F(BinMaintenanceTest, TheAttributeFiltersShowTheSitesWords)
{
    // The existing rows for the two words are put aside in a table of their own, so that they can
    // be copied back when the test ends.
    testdb::exec("drop table if exists bm_saved_words;"
                 "create table bm_saved_words as select * from systemkeys where key_name in ('ITEMATT1', 'ITEMATT2');"
                 "delete from systemkeys where key_name in ('ITEMATT1', 'ITEMATT2');"
                 "insert into systemkeys (key_name, key_type, key_value) values "
                 "('ITEMATT1', 'Dictionary', 'Grade'), ('ITEMATT2', 'Dictionary', '[none]')");
    // The dictionary works from a loaded list, so it has to be read again after the rows change
    // and before the screen is built from it.
    gDictionary->LoadDictionaryList();
    // A destructor does the restoring so that it also happens when an assertion ends the test
    // early. It runs before TearDown, and it reloads the list so that later tests see the saved
    // words again.
    struct TRestore {
        ~TRestore()
        {
            testdb::exec("delete from systemkeys where key_name in ('ITEMATT1', 'ITEMATT2');"
                         "insert into systemkeys select * from bm_saved_words; drop table bm_saved_words");
            gDictionary->LoadDictionaryList();
        }
    } restore;
    open();
    QStringList shown;
    for (const QLabel *label : screen->findChildren<QLabel *>())
        if (label->isVisibleTo(screen.get()))
            shown << label->text();
    EXPECT_TRUE(shown.contains(QStringLiteral("Grade"))) << shown.join(u'|').toStdString();
    // "Grade" takes the place of the first label. The word "[none]" means that the second
    // attribute is not used: neither it nor the default label may appear, and the filter box is
    // hidden and disabled.
    for (const char *gone : {"ItemAtt1", "ItemAtt2", "[none]"})
        EXPECT_FALSE(shown.contains(QLatin1String(gone))) << gone;
    auto *unused = child<QLineEdit>(screen.get(), "edtItemAtt2");
    EXPECT_FALSE(unused->isVisibleTo(screen.get()));
    EXPECT_FALSE(unused->isEnabled());
    EXPECT_TRUE(child<QLineEdit>(screen.get(), "edtItemAtt1")->isEnabled());
}

} // namespace

TEST_F(BinMaintenanceTest, BaseDataBinMaintenanceOpensTheScreenThroughTheRegistry)
{
    // The session holds a single right, the one named after the menu item, and the window asks
    // gCore for it through the rights callback below.
    TestSession session(0, {"mnuBinMaintenance"}, QStringLiteral("45031"), kUser);
    TScreenRegistry registry;
    RegisterSetupScreens(registry);
    TfrmMDIMain window(registry);
    window.setRights({[](const QString &name) { return gCore->HasAction(name); }, [] { return true; }});
    TMainWindowHooks hooks;
    // This hook stands in for the login dialog and accepts at once, so the login click below
    // finishes without any input.
    hooks.login = [](QWidget *) {
        TLoginResult result;
        result.accepted = true;
        return result;
    };
    hooks.endSession = [] {};
    hooks.resetUser = [] {};
    hooks.checkConnection = [] {};
    hooks.enableVIXReports = [] { return false; };
    window.setHooks(hooks);
    window.show();
    window.clickItem("mnuLogin");
    window.clickItem("mnuBinMaintenance");
    ASSERT_EQ(window.childScreens().size(), 1);
    auto *opened = qobject_cast<TfrmBinMaintenance *>(window.childScreens().front());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->windowTitle(), "Bin Maintenance");
    // Nothing is listed until "Show".
    EXPECT_FALSE(opened->dtBins()->Active());
    // While the screen is open its menu item is disabled.
    EXPECT_FALSE(window.menuItem("mnuBinMaintenance")->isEnabled());
    // The same registration call also has to register the bin contents report, which this screen
    // opens from its popup.
    EXPECT_TRUE(registry.isRegistered(QStringLiteral("TfrmRepBinContents")));
}

TEST_F(BinMaintenanceTest, TheScreenShowsItsColumnsTabsAndPopup)
{
    open();
    const QStringList titles = {"Building", "Area", "Bin", "Reference", "Dimension", "Client", "Customer",
                                "ItemAtt1", "ItemAtt2", "Dep", "Style", "Style description", "Colour", "Size", "SKU",
                                "Product cube", "Enabled", "Max Qty", "RO Qty", "Source Areas", "Source Dim",
                                "Source Qty", "Engine Check", "Engine SOH", "Engine WIP", "Engine Routed",
                                "Engine Short", "Engine Route #", "Enabled", "Decant Buffer", "SOH Qty"};
    TDBGrid *grid = screen->grdBins();
    QStringList shown;
    for (int i = 0; i < grid->ColumnCount(); ++i)
        shown << grid->Columns(i).Title();
    EXPECT_EQ(shown, titles);
    // The title "Enabled" appears twice, as column 17 for replenishment and column 29 for
    // decanting, so the two are looked up by field name. Both are shown as check boxes.
    EXPECT_TRUE(grid->FindColumn("RPLENABLED")->CheckBox());
    EXPECT_TRUE(grid->FindColumn("DECANTENABLED")->CheckBox());

    QTabWidget *tabs = screen->pctrlMain();
    QStringList captions;
    for (int i = 0; i < tabs->count(); ++i)
        captions << tabs->tabText(i);
    EXPECT_EQ(captions, (QStringList{"Properties", "Assign item", "Replenishment settings", "Decanting settings",
                                     "Contents", "History"}));
    EXPECT_EQ(tabs->currentIndex(), int(TfrmBinMaintenance::tabProperties));
    for (const auto tab : {TfrmBinMaintenance::tabAssignItem, TfrmBinMaintenance::tabReplenishment,
                           TfrmBinMaintenance::tabDecanting})
        EXPECT_FALSE(screen->Page(tab)->children().isEmpty()) << int(tab);

    QStringList items;
    for (QAction *a : screen->ppBins()->actions())
        items << a->text();
    EXPECT_EQ(items, (QStringList{"Unassign bin", "Unassign all bins", "Export RPL Setup", "Import RPL Setup",
                                  "Print bin contents", "Edit reference", "Remove reference"}));
    // Index 0 matters to other code here: searchBuilding uses it for "[all]" buildings, and the
    // properties test uses it for the "[none]" dimension.
    EXPECT_EQ(screen->cmbBuildings()->currentText(), "[all]");
    EXPECT_EQ(screen->cmbClients()->toolTip(), "Select the active client here");
    EXPECT_EQ(screen->cmbBinDimensions()->itemText(0), "[none]");
}

TEST_F(BinMaintenanceTest, ShowWithOneFilterAsksFirstAndNoLeavesTheList)
{
    open();
    screen->Filter("edtPUBinNo")->setText("BMB01");
    screen->Filter("edtItemAtt2")->setText("X2");
    screen->ShowBinsClick(); // two criteria: no question
    EXPECT_EQ(messages->count(), 0);
    EXPECT_EQ(listed(), QStringList{"BMB01"});

    screen->Filter("edtItemAtt2")->clear();
    screen->Filter("edtPUBinNo")->setText("BMB02");
    // The answer is queued before the click because the question comes up while ShowBinsClick is
    // still running.
    messages->answer(mrNo);
    screen->ShowBinsClick();
    EXPECT_EQ(messages->last(), kLongSearch);
    // After No the search is not run, so the list still shows the bin of the first search although
    // the filter now says BMB02.
    EXPECT_EQ(listed(), QStringList{"BMB01"});

    messages->answer(mrYes);
    screen->ShowBinsClick();
    EXPECT_EQ(listed(), QStringList{"BMB02"});
    EXPECT_TRUE(screen->btnShow()->isEnabled());
}

TEST_F(BinMaintenanceTest, TheFiltersPickTheBinsAndOtherClientsPickFacesStayOut)
{
    open();
    struct TCase {
        const char *Name;
        std::function<void()> Set;
        QStringList Expected;
    };
    // Every case adds its filter to the building filter. Area BM1A has five bins, but BMB05 is
    // missing even from the plain case because its item belongs to the other client. BMB04 counts
    // as empty because its only line holds 0. The spaces around " X2 " must be ignored, and BMB05
    // stays out there too although its item has that attribute.
    const TCase cases[] = {
        {"building", [] {}, {"BMB01", "BMB02", "BMB03", "BMB04"}},
        {"empty bins", [this] { screen->chkShowEmptyBinsOnly()->setChecked(true); }, {"BMB03", "BMB04"}},
        {"unassigned bins", [this] { screen->chkShowUnassignedBinsOnly()->setChecked(true); }, {"BMB03", "BMB04"}},
        {"second attribute", [this] { screen->Filter("edtItemAtt2")->setText(" X2 "); }, {"BMB01"}},
        {"size", [this] { screen->Filter("edtSizeDesc")->setText("L"); }, {"BMB02"}},
        {"SKU", [this] { screen->Filter("edtSKUNo")->setText("BM-1"); }, {"BMB01"}},
        {"client", [this] {
             screen->cmbClients()->setCurrentText("BM client one");
             screen->cmbClients()->Change();
         }, {"BMB01", "BMB02"}},
    };
    for (const TCase &c : cases) {
        // Everything a former case may have set is cleared first, so that one filter at a time is
        // tested.
        screen->chkShowEmptyBinsOnly()->setChecked(false);
        screen->chkShowUnassignedBinsOnly()->setChecked(false);
        for (const char *name : {"edtItemAtt2", "edtSizeDesc", "edtSKUNo"})
            screen->Filter(name)->clear();
        screen->cmbClients()->setCurrentText("[all]");
        screen->cmbClients()->Change();
        c.Set();
        searchBuilding();
        EXPECT_EQ(listed(), c.Expected) << c.Name;
    }

    screen->cmbClients()->setCurrentText("[all]");
    screen->cmbClients()->Change();
    // The other building's bin, with the unit quantity of its lines.
    screen->Filter("edtPUBinNo")->setText("BMB06");
    // An empty id searches all buildings, which is needed because BMB06 lies in the second one.
    searchBuilding({});
    ASSERT_EQ(listed(), QStringList{"BMB06"});
    EXPECT_EQ(screen->dtBins()->FieldByName("UNITQTY").AsInteger(), 7);
    EXPECT_EQ(screen->dtBins()->FieldByName("AREADESC").AsString(), "Area two");

    // BMB05 is left out only because its item's client is not the user's.
    screen->Filter("edtPUBinNo")->setText("BMB05");
    searchBuilding();
    EXPECT_TRUE(listed().isEmpty());
    // The client list is widened in memory only. The same search then finds BMB05, so ShowBins
    // must go by the user's current list and not by one read when the screen was opened.
    gCore->User().FClientIDs = QStringLiteral("45031,45032");
    searchBuilding();
    EXPECT_EQ(listed(), QStringList{"BMB05"});
}

TEST_F(BinMaintenanceTest, ATitleClickSortsTheListAndKeepsTheGridPosition)
{
    open();
    searchBuilding();
    gotoBin("BMB03");
    screen->grdBins()->SetSortFields("BINNO DESC");
    screen->ShowBins();
    EXPECT_EQ(listed(), (QStringList{"BMB04", "BMB03", "BMB02", "BMB01"}));
    // What is kept is the position, not the bin. BMB03 was record 3 in ascending order; in
    // descending order record 3 is BMB02.
    EXPECT_EQ(screen->dtBins()->RecNo(), 3);
}

TEST_F(BinMaintenanceTest, PropertiesUpdateWritesBothValuesOnceChanged)
{
    open();
    searchBuilding();
    gotoBin("BMB01");
    EXPECT_EQ(screen->edtBinDescription()->text(), "First");
    EXPECT_EQ(screen->cmbBinDimensions()->Actual(), "45021");
    EXPECT_FALSE(screen->btnUpdate()->isEnabled());
    // BMB02 has NULL in both columns, which shows as an empty box and "[none]". Filling the boxes
    // while moving between bins must not count as a change, so the button stays disabled.
    gotoBin("BMB02");
    EXPECT_EQ(screen->edtBinDescription()->text(), "");
    EXPECT_EQ(screen->cmbBinDimensions()->currentText(), "[none]");
    EXPECT_FALSE(screen->btnUpdate()->isEnabled());

    gotoBin("BMB01");
    screen->edtBinDescription()->setText("Top shelf");
    EXPECT_TRUE(screen->btnUpdate()->isEnabled());
    ASSERT_TRUE(SelectComboKey(screen->cmbBinDimensions(), "45022"));
    screen->btnUpdate()->click();
    EXPECT_EQ(messages->count(), 0) << messages->last().toStdString();
    // In PostgreSQL, joining with || gives NULL as soon as one part is NULL, so this comparison
    // also proves that all three columns were filled.
    EXPECT_EQ(binMaintText("select bindesc || '/' || bindimid || '/' || modifieduid from bins where binid = 45101"),
              "Top shelf/45022/45901");
    // Changing two values in one update makes one history row; a second row would show up after a
    // semicolon.
    EXPECT_EQ(binMaintText("select string_agg(trantype || '/' || bindesc || '/' || tranuid, ';') from bins_history "
                           "where binid = 45101"),
              "Properties updated/Top shelf/45901");
    // The list is read again and the bin stays current.
    EXPECT_EQ(screen->dtBins()->FieldByName("BINNO").AsString(), "BMB01");
    EXPECT_EQ(screen->dtBins()->FieldByName("BINDIMCODE").AsString(), "BMRACK");
    EXPECT_FALSE(screen->btnUpdate()->isEnabled());

    // "[none]" is stored as 0.
    screen->cmbBinDimensions()->setCurrentIndex(0);
    EXPECT_TRUE(screen->btnUpdate()->isEnabled());
    screen->UpdatePropertiesClick();
    EXPECT_EQ(binMaintInt("select bindimid from bins where binid = 45101"), 0);
    // This is what proves a stored 0, because binMaintInt would also give 0 for an empty result.
    // PostgreSQL writes true as "t".
    EXPECT_EQ(binMaintText("select bindimid is not null from bins where binid = 45101"), "t");
    EXPECT_EQ(binMaintInt("select count(*) from bins_history where binid = 45101"), 2);
    EXPECT_FALSE(dm->dbMain().InTransaction());
}

TEST_F(BinMaintenanceTest, AFailingHistoryStillCommitsThePropertiesUpdate)
{
    testdb::exec("create or replace function bm_history_fails() returns trigger language plpgsql as $$ begin "
                 "raise exception 'history refused'; end $$");
    // The trigger refuses every insert into bins_history, so the update of the bin succeeds and
    // only the history step after it fails.
    testdb::exec("create trigger bm_history_fails before insert on bins_history for each row "
                 "execute function bm_history_fails()");
    open();
    searchBuilding();
    gotoBin("BMB03");
    screen->edtBinDescription()->setText("Kept");
    screen->UpdatePropertiesClick();
    ASSERT_EQ(messages->count(), 1);
    EXPECT_TRUE(messages->last().startsWith("InsertBinHistory: ")) << messages->last().toStdString();
    EXPECT_TRUE(messages->last().contains("history refused"));
    EXPECT_EQ(messages->shown().first().type, TMsgDlgType::mtError);
    // In PostgreSQL an error blocks the rest of its transaction until a rollback, or a rollback to
    // a savepoint. Keeping the new description therefore depends on the history insert being kept
    // apart from the update.
    EXPECT_EQ(binMaintText("select bindesc from bins where binid = 45103"), "Kept");
    EXPECT_EQ(binMaintInt("select count(*) from bins_history where binid = 45103"), 0);
    EXPECT_FALSE(dm->dbMain().InTransaction());
}

TEST_F(BinMaintenanceTest, EditReferenceWritesTheSelectedBinsInOneTransaction)
{
    open();
    searchBuilding();
    // With no row selected the click ends in a notice and no dialog opens, so no dialog answer is
    // prepared.
    screen->EditReferenceClick();
    EXPECT_EQ(messages->last(), "No data selected.");
    EXPECT_EQ(messages->shown().last().type, TMsgDlgType::mtInformation);

    select({"BMB02", "BMB03", "BMB01"});
    QString offered, caption;
    // The answer is set up first because EditReferenceClick does not return until its dialog is
    // closed. The lambda writes to offered and caption by reference, so they are read only after
    // waitForAnswer.
    auto done = answerModalOf<TfrmInputForm>([&](TfrmInputForm *form) {
        offered = form->Text();
        caption = form->windowTitle();
        form->SetText("Aisle 9");
        form->accept();
    });
    screen->EditReferenceClick();
    waitForAnswer(done);
    EXPECT_EQ(caption, "Edit Reference");
    EXPECT_EQ(offered, "Old ref"); // the current row's
    EXPECT_EQ(binMaintText("select string_agg(binno || '=' || coalesce(reference, '-'), ',' order by binno) from bins "
                           "where binid between 45101 and 45104"),
              "BMB01=Aisle 9,BMB02=Aisle 9,BMB03=Aisle 9,BMB04=-");
    EXPECT_EQ(screen->dtBins()->FieldByName("REFERENCE").AsString(), "Aisle 9");
    // Unlike a properties update, an edited reference leaves no history row.
    EXPECT_EQ(binMaintInt("select count(*) from bins_history where binid between 45101 and 45104"), 0);

    // One bin refusing the text leaves all three as they were.
    testdb::exec("create or replace function bm_reference_fails() returns trigger language plpgsql as $$ begin "
                 "if new.binno = 'BMB03' and new.reference = 'Refused' then raise exception 'bin refused'; end if; "
                 "return new; end $$");
    // The trigger refuses BMB03 alone. For all three bins to keep "Aisle 9", a new text already
    // written to BMB01 or BMB02 has to be rolled back with it.
    testdb::exec("create trigger bm_reference_fails before update on bins for each row "
                 "execute function bm_reference_fails()");
    select({"BMB01", "BMB02", "BMB03"});
    done = answerModalOf<TfrmInputForm>([](TfrmInputForm *form) {
        form->SetText("Refused");
        form->accept();
    });
    messages->clear();
    screen->EditReferenceClick();
    waitForAnswer(done);
    ASSERT_EQ(messages->count(), 1);
    EXPECT_TRUE(messages->last().contains("bin refused")) << messages->last().toStdString();
    EXPECT_EQ(binMaintInt("select count(*) from bins where binid between 45101 and 45103 and reference = 'Aisle 9'"), 3);
    EXPECT_FALSE(dm->dbMain().InTransaction());
    // The failure must also leave the screen usable, with the grid enabled and the dataset's
    // controls switched on again.
    EXPECT_TRUE(screen->grdBins()->isEnabled());
    EXPECT_FALSE(screen->dtBins()->ControlsDisabled());

    // Longer than the column holds: said so, nothing written.
    select({"BMB01"});
    done = answerModalOf<TfrmInputForm>([](TfrmInputForm *form) {
        // 31 characters is one more than the limit of 30.
        form->SetText(QString(31, u'R'));
        form->accept();
    });
    messages->clear();
    screen->EditReferenceClick();
    waitForAnswer(done);
    EXPECT_EQ(messages->last(), "The bin reference may hold at most 30 characters.");
    EXPECT_EQ(binMaintText("select reference from bins where binid = 45101"), "Aisle 9");
}

TEST_F(BinMaintenanceTest, RemoveReferenceAsksAndClearsTheSelectedBins)
{
    testdb::exec("update bins set reference = 'R' where binid between 45101 and 45103");
    open();
    searchBuilding();
    screen->RemoveReferenceClick();
    EXPECT_EQ(messages->last(), "No data selected.");

    select({"BMB01", "BMB02"});
    messages->answer(mrNo);
    screen->RemoveReferenceClick();
    EXPECT_EQ(messages->last(), "Remove reference field from selected bins?");
    EXPECT_EQ(binMaintInt("select count(*) from bins where binid between 45101 and 45103 and reference = 'R'"), 3);

    // The bins are not selected again, so the selection has to survive the No for this second
    // click to work on the same two.
    messages->answer(mrYes);
    screen->RemoveReferenceClick();
    // coalesce makes a cleared reference visible as NULL; an empty string would show as nothing
    // after the equals sign. BMB03 was not selected and keeps its R.
    EXPECT_EQ(binMaintText("select string_agg(binno || '=' || coalesce(reference, 'NULL'), ',' order by binno) from "
                           "bins where binid between 45101 and 45103"),
              "BMB01=NULL,BMB02=NULL,BMB03=R");
}

TEST_F(BinMaintenanceTest, ContentsListsEveryLineOfEveryUnitInOrder)
{
    open();
    searchBuilding();
    gotoBin("BMB02");
    // Opening the tab is what loads the contents of the current bin; nothing else asks for them
    // here.
    screen->pctrlMain()->setCurrentIndex(TfrmBinMaintenance::tabContents);
    TPgQuery *q = screen->dtBinContents();
    ASSERT_TRUE(q->Active());
    QStringList rows;
    for (q->First(); !q->Eof(); q->Next())
        rows << q->FieldByName("HUNO").AsString() + "/" + q->FieldByName("SKUNO").AsString() + "/" +
                    q->FieldByName("UNITQTY").AsString() + "/" + q->FieldByName("STATUSDESC").AsString();
    // BMH12 has no lines but still gets a row, with the line's fields empty. BMH10 comes first
    // although it was inserted after BMH11, and within BMH11 size M (BM-1) comes before L (BM-2).
    EXPECT_EQ(rows, (QStringList{"BMH10/BM-1/1/On Hold", "BMH11/BM-1/3/Available", "BMH11/BM-2/2/Available",
                                 "BMH12///"}));
    q->First();
    EXPECT_EQ(q->FieldByName("HUTYPEDESC").AsString(), "Storage unit");
    EXPECT_EQ(q->FieldByName("CLIENTDESC").AsString(), "BM client one");
    EXPECT_EQ(q->FieldByName("DEPARTMENTDESC").AsString(), "BM department");

    // Moving to another bin loads its contents into the open tab.
    gotoBin("BMB01");
    ASSERT_EQ(q->RecordCount(), 1);
    EXPECT_EQ(q->FieldByName("HUTYPEDESC").AsString(), "Pick unit");
    // A search finding nothing leaves no bin's contents on show.
    screen->Filter("edtPUBinNo")->setText("BMNONE");
    // No bin is current after this search, so the contents query has to be closed; otherwise the
    // tab would still show the unit of BMB01.
    searchBuilding();
    EXPECT_FALSE(q->Active());

    QStringList titles;
    for (int i = 0; i < screen->grdBinContents()->ColumnCount(); ++i)
        titles << screen->grdBinContents()->Columns(i).Title();
    EXPECT_EQ(titles, (QStringList{"HU", "HU Type", "Client", "Customer", "ItemAtt1", "ItemAtt2", "Dep", "Style",
                                   "Style description", "Colour", "Size", "SKU", "Unit QTY", "Status"}));
}

TEST_F(BinMaintenanceTest, HistoryListsTheBinsRowsWithTheUsersName)
{
    // The bin is changed between the first two calls to show that a history row keeps the values
    // of its own moment: the first has no dimension, the second BMSHELF. The row for BMB01 must
    // not appear in the list of BMB02.
    testdb::exec("select sp_insertbinshistory003(45102, 45901, 'Item assigned')");
    testdb::exec("update bins set bindesc = 'Later', bindimid = 45021 where binid = 45102");
    testdb::exec("select sp_insertbinshistory003(45102, 45901, 'Properties updated')");
    testdb::exec("select sp_insertbinshistory003(45101, 45901, 'Item assigned')");
    open();
    searchBuilding();
    gotoBin("BMB02");
    screen->pctrlMain()->setCurrentIndex(TfrmBinMaintenance::tabHistory);
    TPgQuery *q = screen->dtHistory();
    ASSERT_TRUE(q->Active());
    QStringList rows;
    for (q->First(); !q->Eof(); q->Next())
        rows << q->FieldByName("TRANTYPE").AsString() + "/" + q->FieldByName("TRANUSER").AsString() + "/" +
                    q->FieldByName("BINDIMCODE").AsString() + "/" + q->FieldByName("BUILDINGNO").AsString() + "/" +
                    q->FieldByName("SKUNO").AsString() + "/" + q->FieldByName("UNITQTY").AsString();
    // The quantity 6 is the sum over the units of the bin: 2 + 3 in BMH11 and 1 in BMH10. The user
    // is shown as first name and surname from sysusers.
    EXPECT_EQ(rows, (QStringList{"Item assigned/Bea Bins//BM1/BM-2/6", "Properties updated/Bea Bins/BMSHELF/BM1/BM-2/6"}));

    QStringList titles;
    for (int i = 0; i < screen->grdHistory()->ColumnCount(); ++i)
        titles << screen->grdHistory()->Columns(i).Title();
    EXPECT_EQ(titles,
              (QStringList{"Date", "User", "Type", "Building", "Area", "Bin", "Dimension", "Client", "Customer",
                           "ItemAtt1", "ItemAtt2", "Dep", "Style", "Style description", "Colour", "Size", "SKU",
                           "Product cube", "Enabled", "Max Qty", "RO Qty", "Source Areas", "Source Dim", "Source Qty",
                           "Enabled (decanting)", "Decant Buffer", "SOH Qty", "Auto-Consume"}));

    // A title click orders by that column.
    screen->grdHistory()->SetSortFields("TRANTYPE DESC");
    screen->LoadBinHistory();
    q->First();
    EXPECT_EQ(q->FieldByName("TRANTYPE").AsString(), "Properties updated");
}

TEST_F(BinMaintenanceTest, PrintBinContentsOpensTheReportWithTheCurrentBin)
{
    open();
    searchBuilding();
    gotoBin("BMB02");
    // The popup's handler sets which items are enabled, so it is called by hand before each look
    // at the item.
    screen->ppBinsPopup();
    EXPECT_TRUE(screen->PopupItem("miPrintBinContents")->isEnabled());
    QString shown;
    // The dialog is rejected once its bin number has been read, so no report is made.
    auto done = answerModalOf<TfrmRepBinContents>([&shown](TfrmRepBinContents *dialog) {
        shown = dialog->edtBinNo()->text();
        dialog->reject();
    });
    screen->PopupItem("miPrintBinContents")->trigger();
    waitForAnswer(done);
    EXPECT_EQ(shown, "BMB02");

    // With an empty list there is no current bin to print, so the item must be disabled.
    screen->Filter("edtPUBinNo")->setText("BMNONE");
    searchBuilding();
    screen->ppBinsPopup();
    EXPECT_FALSE(screen->PopupItem("miPrintBinContents")->isEnabled());
}
