/*
 * Tests the System Settings editor from the stored row to the control and back. A test usually
 * puts rows into systemkeys, opens the editor, works its controls, presses OK and reads the rows
 * again with direct SQL. Only keys whose control changed are written, and one value that cannot be
 * saved stops the whole save; the dictionary page and the rule lists write at once, without
 * waiting for OK. Rows have to be in place before the editor is built, because it reads them then.
 * The tests share one database, so the suite copies the settings and rule tables aside first and
 * restores them at the end. A second fixture runs the writer class without any window.
 */
#include <gtest/gtest.h>

#include "gridfit.h"
#include "answermodal.h"
#include "core/business/uCore.h"
#include "core/business/uDictionary.h"
#include "core/db/uDatabasePG.h"
#include "core/db/uLoadedRows.h"
#include "core/dialogs/ufrmInputForm.h"
#include "core/shell/udmMain.h"
#include "core/shell/uScreenRegistry.h"
#include "core/widgets/uCheckListBox.h"
#include "core/widgets/uJHComboBox.h"
#include "pgtest.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "scriptedmessages.h"
#include "setup/settings/ufrmAddPalletRule.h"
#include "setup/settings/ufrmSystemSettings.h"
#include "setup/uSetupRegistration.h"
#include "setup/settings/uSystemSettings.h"
#include "testdb.h"
#include "testhelpers.h"
#include "testvalues.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>

#include <memory>
#include <string>

namespace {

constexpr int kSettingsUser = 0; // the system user, which rules may reference

// "TYPE/VALUE" of a key, "~" for NULL, "" when there is no row.
std::string SettingRow(const std::string &key)
{
    // In SQL, joining text with NULL gives NULL, so without the coalesce a row with no value could
    // not be told apart by its type. A General key holding NULL reads "General/~", one holding an
    // empty string "General/".
    return testdb::scalar("select key_type || '/' || coalesce(key_value, '~') from systemkeys where key_name = '" + key
                          + "'");
}

// Replaces the row with its type, so a key that had another type becomes General unless one is
// passed. Key and value go into the statement as they are and must not contain a single quote.
void PutSetting(const std::string &key, const std::string &value, const std::string &type = "General")
{
    testdb::exec("delete from systemkeys where key_name = '" + key + "'");
    testdb::exec("insert into systemkeys (key_name, key_type, key_value) values ('" + key + "', '" + type + "', '"
                 + value + "')");
}

// A building with area 5101 and bin SSBIN001 (5101), the bin dimension 5101, and a valid
// value for every look-up setting, so that OK saves.
class SystemSettingsTest : public ::testing::Test
{
protected:
    // The editor saves every key and the tests clear the rule tables: all of it is kept
    // aside first and put back afterwards, with the site rows made for the look-ups gone,
    // so the other suites of the binary find the settings as they were.
    static void SetUpTestSuite()
    {
        // Copies left by a run that never reached its teardown would make the create statements
        // fail, so they are dropped first.
        testdb::exec("drop table if exists zt_systemkeys, zt_palletrules, zt_hurules;"
                     "create table zt_systemkeys as select * from systemkeys;"
                     "create table zt_palletrules as select * from palletrules;"
                     "create table zt_hurules as select * from hurules");
    }
    static void TearDownTestSuite()
    {
        // The site rows are removed in the reverse of the order SetUp makes them, bin, area, then
        // building, so that no row is left pointing at a parent that is gone.
        testdb::exec("delete from systemkeys; insert into systemkeys select * from zt_systemkeys;"
                     "delete from palletrules; insert into palletrules select * from zt_palletrules;"
                     "delete from hurules; insert into hurules select * from zt_hurules;"
                     "drop table zt_systemkeys, zt_palletrules, zt_hurules;"
                     "delete from bins where binid = 5101; delete from areas where areaid = 5101;"
                     "delete from buildings where buildingid = 5101; delete from dimensions where dimensionid = 5101");
    }

    void SetUp() override
    {
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        gCore->User().FUID = kSettingsUser;
        messages->setStrict(true);
        // Each test starts from the settings as the suite found them.
        testdb::exec("delete from systemkeys; insert into systemkeys select * from zt_systemkeys");
        // SetUp runs before every test while these rows stay until the suite ends, so from the
        // second test on the inserts find them present and must do nothing.
        testdb::exec("insert into buildings (buildingid, buildingno, buildingdesc) values (5101, 'SSB', 'Settings') "
                     "on conflict do nothing");
        testdb::exec("insert into areas (areaid, areano, areadesc, buildingid) values (5101, '5101', 'Settings area', "
                     "5101) on conflict do nothing");
        testdb::exec("insert into bins (binid, binno, areaid, statusid) values (5101, 'SSBIN001', 5101, 1700) "
                     "on conflict do nothing");
        testdb::exec("insert into dimensions (dimensionid, dimensioncode, dimlength, dimwidth, dimheight, dimtypebin) "
                     "values (5101, 'SSDIM', 1000, 800, 600, 1) on conflict do nothing");
        // The rule tests expect exact counts, such as one pallet rule after one add, so both
        // tables start empty.
        testdb::exec("delete from palletrules");
        testdb::exec("delete from hurules");
        // The entries with 5101 depend on the area and dimension made above. Since PutSetting
        // replaces the whole row, all of these keys have type General from here on.
        const std::pair<const char *, const char *> lookups[] = {
            {"ALLOW_ADDITIONAL_ITEMS", "0"},
            {"MAXCUBE_DIMENSIONID", "5101"},
            {"DELACCEPT_XDOCKAREATYPE", "0"},
            {"COMBINE_PALLET_RULE", "UseDeliverySetting"},
            {"HUMOVE_SORT_ROUTEDEST_DIR", "ASC"},
            {"HUMOVE_ROUTEDHU_SORTORDER", "c.createdate, a.binpriority, a.BinNo"},
            {"TARGET_OVERFLOW_AREAID", "5101"},
            {"CHECKMETHODID", "0"},
            {"DEFAULT_SERVICELEVEL", "3"},
            {"DEFAULT_LABELTEMPLATE_SOURCE", "LOCATIONS"},
            {"PREVENT_ALLOC_MODE", "-1"},
            {"UNBLOCKED_DESPATCH_AREA", "5101"},
            {"SHIPMENT_AREAID", "5101"},
            {"SERVICELEVEL_PROCEDURE", ""},
        };
        for (const auto &[key, value] : lookups)
            PutSetting(key, value);
    }

    void TearDown() override
    {
        // The editor works on the data module's connection, so it has to be destroyed while that
        // still exists.
        screen.reset();
        dm.reset();
    }

    // Can be called again within a test to read the stored rows anew. The new window is built
    // before the assignment destroys the old one, and pointers to the old window's controls are
    // invalid afterwards, so they have to be fetched again.
    TfrmSystemSettings *open()
    {
        screen = std::make_unique<TfrmSystemSettings>();
        return screen.get();
    }

    // OK; true when the dialog closed with OK.
    bool ok()
    {
        // The result of a new dialog is Rejected, so a save that is refused and leaves the window
        // open comes back as false. A test can then correct the value and call this again on the
        // same window.
        screen->btnOK()->click();
        return screen->result() == QDialog::Accepted;
    }

    ScopedScriptedMessages messages;
    std::unique_ptr<TdmMain> dm;
    std::unique_ptr<TfrmSystemSettings> screen;
};

TEST_F(SystemSettingsTest, TheEditorOpensOnReceivingWithEveryKeyInItsControlsHint)
{
    open();
    EXPECT_EQ(screen->windowTitle(), "System settings");
    EXPECT_EQ(screen->pcSettings()->tabText(screen->pcSettings()->currentIndex()), "Receiving 1");
    EXPECT_EQ(screen->pcSettings()->count(), 9);
    // One key for each kind of control: check box, edit, spin box, combo box, radio group, check
    // list and password edit.
    for (const char *key : {"ALLOWMIXEDHU", "DEFAULT_RECEIVE_BIN", "HU_WEIGHT_THRESHOLD", "CHECKMETHODID",
                            "CREATEPACKING_RULEID", "REC_ITEMID_CHECKLIST_SELECTED", "SMTP_SERVER_PASS"}) {
        QWidget *control = screen->Control(QString::fromLatin1(key));
        ASSERT_NE(control, nullptr) << key;
        EXPECT_EQ(control->toolTip(), QString::fromLatin1(key));
    }
    EXPECT_EQ(screen->clbItemIdentification()->objectName(), "clbItemIdentification");
    for (const char *key : {"SMTP_SERVER_PASS", "MANUAL_MOVE_PASSWORD", "MANUAL_PALLETMOVE_PASSWORD"})
        EXPECT_EQ(screen->Edit(QString::fromLatin1(key))->echoMode(), QLineEdit::Password) << key;
    EXPECT_FALSE(screen->CheckBox("KEEP_DATA_HISTORY")->isEnabled());
    EXPECT_FALSE(screen->Edit("PUTAWAY_SINBIN")->isEnabled());
    // isHidden() tells whether the control itself was hidden, and so works although open() does
    // not show the window. isVisible() needs the window on screen to be true.
    EXPECT_TRUE(screen->CheckBox("SKIP_DIM_RETURN")->isHidden());
    EXPECT_TRUE(screen->RadioGroup("CREATEPACKING_RULEID")->isHidden());
    EXPECT_TRUE(child<QGroupBox>(screen.get(), "grpOther_SMTPEmail")->isHidden());
    EXPECT_FALSE(screen->CheckBox("ALLOW_DESPATCH_PART_FILLED")->isHidden());
    EXPECT_FALSE(screen->CheckBox("SERIALIZATIONSTRICT")->isHidden());
    // The packing lines offer the destination name as well.
    TJHComboBox *line = screen->Combo("PACKING_LINE5_DISPLAY");
    // The texts shown and the codes stored are two lists that run in step, so the last entry of
    // one has to belong to the last entry of the other.
    EXPECT_EQ(line->itemText(line->count() - 1), "Destination Name");
    EXPECT_EQ(line->ValueList().last(), "DESTNAME1");
}

TEST_F(SystemSettingsTest, AKeyWithoutARowShowsItsEmptyStateAndOKCreatesItAsGeneralWhenChanged)
{
    // These rows are removed after SetUp has put the valid look-ups in place and before the editor
    // reads them, so it finds no row at all, which is not the same as an empty value.
    for (const char *key : {"ALLOWMIXEDHU", "DEFAULT_RECEIVE_BIN", "HU_WEIGHT_THRESHOLD", "ORDER_SELECT_LIMIT",
                            "EXPEDITEHUROUTEOVERRIDE_TYPE", "AUTOASSIGNORDERBY", "PACKING_LINE4_DISPLAY"})
        testdb::exec(std::string("delete from systemkeys where key_name = '") + key + "'");
    PutSetting("BLIND_RECEIVING", "True", "Scanner");
    open();
    // The empty state depends on the control: a check box is off, an edit blank, a radio group
    // without a choice. The order limit shows 10 rather than 0, and the packing line falls back to
    // its own default, NOTE. None of these may count as a change later on.
    EXPECT_FALSE(screen->CheckBox("ALLOWMIXEDHU")->isChecked());
    EXPECT_EQ(screen->Edit("DEFAULT_RECEIVE_BIN")->text(), "");
    EXPECT_EQ(screen->Spin("HU_WEIGHT_THRESHOLD")->value(), 0);
    EXPECT_EQ(screen->Spin("ORDER_SELECT_LIMIT")->value(), 10);
    EXPECT_EQ(screen->RadioGroupIndex("EXPEDITEHUROUTEOVERRIDE_TYPE"), -1);
    EXPECT_EQ(screen->Combo("AUTOASSIGNORDERBY")->currentIndex(), 0);
    EXPECT_EQ(screen->Combo("PACKING_LINE4_DISPLAY")->Actual(), "NOTE");
    EXPECT_TRUE(screen->CheckBox("BLIND_RECEIVING")->isChecked());
    // Three changes follow: two keys without a row, which must be created, and one with the type
    // Scanner, which must only be updated.
    screen->CheckBox("ALLOWMIXEDHU")->setChecked(true);
    screen->Spin("HU_WEIGHT_THRESHOLD")->setValue(7);
    screen->CheckBox("BLIND_RECEIVING")->setChecked(false);
    ASSERT_TRUE(ok()) << messages->last().toStdString();
    EXPECT_EQ(SettingRow("ALLOWMIXEDHU"), "General/True");
    EXPECT_EQ(SettingRow("HU_WEIGHT_THRESHOLD"), "General/7");
    // A key nobody changed is not written, so one without a row gets none.
    for (const char *key : {"DEFAULT_RECEIVE_BIN", "ORDER_SELECT_LIMIT", "EXPEDITEHUROUTEOVERRIDE_TYPE",
                            "AUTOASSIGNORDERBY", "PACKING_LINE4_DISPLAY"})
        EXPECT_EQ(SettingRow(key), "") << key;
    // Existing rows keep their type; only the value changes.
    EXPECT_EQ(SettingRow("BLIND_RECEIVING"), "Scanner/False");
    // This key was not touched and its type is not General, so it shows that the save leaves other
    // rows and their types alone.
    EXPECT_EQ(SettingRow("COPY_DELREF3_ITEMATT3"), "Client/False");
    EXPECT_EQ(messages->count(), 0);
}

TEST_F(SystemSettingsTest, StoredValuesAreShownByTheirControlsKind)
{
    // "true" in lower case counts as on, while "yes" counts as off: a check box knows only the
    // word true, in whatever case.
    PutSetting("ALLOWMIXEDHU", "true");
    PutSetting("BLIND_RECEIVING", "yes");
    PutSetting("HU_WEIGHT_THRESHOLD", "15");
    PutSetting("ORDER_SELECT_LIMIT", "500");
    PutSetting("EXPEDITEHUROUTEOVERRIDE_TYPE", "1");
    PutSetting("DELIVERY_ALLOW_QTY_CAPTURE", "False");
    PutSetting("DELIVERY_ALLOW_QTY_SCAN", "True");
    // The stored list has mixed case, a blank after the comma and a name that matches no entry.
    // The first two are accepted and the unknown name is passed over, which leaves exactly two
    // ticks.
    PutSetting("REC_ITEMID_CHECKLIST_SELECTED", "productid, ITEMATT3,unknown");
    PutSetting("REC_ITEMID_EXACT_ITEM", "False");
    PutSetting("REC_ITEMID_CHECKLIST", "True");
    open();
    EXPECT_TRUE(screen->CheckBox("ALLOWMIXEDHU")->isChecked());
    EXPECT_FALSE(screen->CheckBox("BLIND_RECEIVING")->isChecked());
    EXPECT_EQ(screen->Spin("HU_WEIGHT_THRESHOLD")->value(), 15);
    // The stored 500 is beyond what the spin box can hold, so it shows 100. What matters is that
    // the difference between shown and stored is not taken for a change by the user, which is
    // checked after OK.
    EXPECT_EQ(screen->Spin("ORDER_SELECT_LIMIT")->value(), 100);
    EXPECT_EQ(screen->RadioGroupIndex("EXPEDITEHUROUTEOVERRIDE_TYPE"), 1);
    EXPECT_FALSE(screen->Radio("DELIVERY_ALLOW_QTY_CAPTURE")->isChecked());
    EXPECT_TRUE(screen->Radio("DELIVERY_ALLOW_QTY_SCAN")->isChecked());
    EXPECT_EQ(screen->Combo("CHECKMETHODID")->Actual(), "0");
    EXPECT_EQ(screen->Combo("UNBLOCKED_DESPATCH_AREA")->currentText(), "5101 - Settings area");
    TCheckListBox *list = screen->clbItemIdentification();
    QStringList checked;
    for (int i = 0; i < list->Count(); ++i)
        if (list->Checked(i))
            checked << list->Text(i);
    EXPECT_EQ(checked, (QStringList{"Product ID", "Item attribute 3"}));
    EXPECT_TRUE(list->isEnabled());
    // The radio pair follows a click; the check list follows the choice.
    screen->Radio("REC_ITEMID_EXACT_ITEM")->click();
    EXPECT_FALSE(screen->Radio("REC_ITEMID_CHECKLIST")->isChecked());
    EXPECT_FALSE(list->isEnabled());
    // These clicks go away from the state the window opened with and come back to it: default on,
    // then oldest first on again. The second click on a button that is already on must not switch
    // it off. In the end neither key differs from what was shown at the start.
    screen->Radio("INV_RPL_ALG_DEFAULT")->click();
    EXPECT_FALSE(screen->Radio("INV_RPL_ALG_OLDESTHUFIRST")->isChecked());
    screen->Radio("INV_RPL_ALG_OLDESTHUFIRST")->click();
    screen->Radio("INV_RPL_ALG_OLDESTHUFIRST")->click();
    EXPECT_TRUE(screen->Radio("INV_RPL_ALG_OLDESTHUFIRST")->isChecked());
    EXPECT_FALSE(screen->Radio("INV_RPL_ALG_DEFAULT")->isChecked());
    ASSERT_TRUE(ok()) << messages->last().toStdString();
    // Shown as 100 and left so: the stored value stays.
    EXPECT_EQ(SettingRow("ORDER_SELECT_LIMIT"), "General/500");
    // Choosing one of the pair changes both controls, so both keys are written, one as True and
    // the other as False.
    EXPECT_EQ(SettingRow("REC_ITEMID_EXACT_ITEM"), "General/True");
    EXPECT_EQ(SettingRow("REC_ITEMID_CHECKLIST"), "General/False");
    // Shown off (its pair's key is on too) and left off: not written.
    EXPECT_EQ(SettingRow("INV_RPL_ALG_DEFAULT"), "General/True");
    EXPECT_EQ(SettingRow("INV_RPL_ALG_OLDESTHUFIRST"), "General/True");
    EXPECT_EQ(SettingRow("DELIVERY_ALLOW_QTY_SCAN"), "General/True");
    EXPECT_EQ(SettingRow("DELIVERY_ALLOW_QTY_CAPTURE"), "General/False");
}

TEST_F(SystemSettingsTest, ALookupWhoseKeyIsGoneBlocksTheWholeSave)
{
    // No area has this ID, so the combo box finds no matching entry and stays at -1.
    PutSetting("UNBLOCKED_DESPATCH_AREA", "999999");
    PutSetting("BLIND_RECEIVING", "False");
    open();
    EXPECT_EQ(screen->Combo("UNBLOCKED_DESPATCH_AREA")->currentIndex(), -1);
    screen->CheckBox("BLIND_RECEIVING")->setChecked(true);
    EXPECT_FALSE(ok());
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->last(), "Please select a value for system key UNBLOCKED_DESPATCH_AREA first.");
    EXPECT_EQ(messages->shown()[0].type, TMsgDlgType::mtError);
    // This change was valid by itself, yet it must not be stored when another key stops the save.
    // Either everything that changed is written or nothing.
    EXPECT_EQ(SettingRow("BLIND_RECEIVING"), "General/False");
    EXPECT_TRUE(screen->btnOK()->isEnabled());
    EXPECT_TRUE(screen->btnCancel()->isEnabled());
    EXPECT_FALSE(dm->dbMain().InTransaction());
    // Choosing a value lets OK through.
    screen->Combo("UNBLOCKED_DESPATCH_AREA")->setCurrentIndex(0);
    EXPECT_TRUE(ok());
    EXPECT_EQ(SettingRow("BLIND_RECEIVING"), "General/True");
}

TEST_F(SystemSettingsTest, TheSpecialKeysAreStoredInTheirFixedFormsWhenChanged)
{
    // The SKU box shows as ticked although False is stored. The odd spelling TRUE is there to show
    // that a key left alone keeps its exact text and is not rewritten as True.
    PutSetting("ITEMID_SKUNO", "False");
    PutSetting("KEEP_DATA_HISTORY", "TRUE");
    open();
    EXPECT_TRUE(screen->CheckBox("ITEMID_SKUNO")->isChecked());
    EXPECT_TRUE(screen->CheckBox("KEEP_DATA_HISTORY")->isChecked());
    TCheckListBox *list = screen->clbItemIdentification();
    // Every entry is set one way or the other, so ticks that came from the stored value do not mix
    // with the choice made here.
    for (int i = 0; i < list->Count(); ++i)
        list->SetChecked(i, list->Text(i) == "Customer ID" || list->Text(i) == "Item attribute 2"
                                || list->Text(i) == "Item value 1");
    // The apostrophe checks that the value reaches the table unharmed and does not end the SQL
    // text early.
    screen->Edit("DEFAULT_RECEIVE_BIN")->setText("O'Brien's bin");
    ASSERT_TRUE(ok()) << messages->last().toStdString();
    // Neither was changed by the user: the SKU number always shows on, the other shows as
    // stored; neither is written.
    EXPECT_EQ(SettingRow("ITEMID_SKUNO"), "General/False");
    EXPECT_EQ(SettingRow("KEEP_DATA_HISTORY"), "General/TRUE");
    // The labels ticked in the list are stored as codes in lower case, joined by a comma without a
    // blank. "Item value 1" adds nothing to them.
    EXPECT_EQ(SettingRow("REC_ITEMID_CHECKLIST_SELECTED"), "General/customerid,itematt2");
    EXPECT_EQ(SettingRow("DEFAULT_RECEIVE_BIN"), "General/O'Brien's bin");

    // Written directly to the table, so the editor has to be opened again to see it.
    PutSetting("KEEP_DATA_HISTORY", "False");
    open();
    for (int i = 0; i < screen->clbItemIdentification()->Count(); ++i)
        screen->clbItemIdentification()->SetChecked(i, false);
    ASSERT_TRUE(ok()) << messages->last().toStdString();
    EXPECT_EQ(SettingRow("KEEP_DATA_HISTORY"), "General/False");
    // With nothing ticked the value becomes an empty string and not NULL, which would read
    // "General/~".
    EXPECT_EQ(SettingRow("REC_ITEMID_CHECKLIST_SELECTED"), "General/");
}

TEST_F(SystemSettingsTest, PackingLinesMustDifferAndShowNoteOrVasOnce)
{
    open();
    TJHComboBox *line3 = screen->Combo("PACKING_LINE3_DISPLAY");
    TJHComboBox *line4 = screen->Combo("PACKING_LINE4_DISPLAY");
    TJHComboBox *line5 = screen->Combo("PACKING_LINE5_DISPLAY");
    // Picks by stored code and then calls Change(), which is where the rules between the lines are
    // checked. A code that is not in the list gives -1 and would clear the box, so only codes the
    // line offers should be passed.
    const auto pick = [](TJHComboBox *box, const char *code) {
        box->setCurrentIndex(int(box->ValueList().indexOf(QString::fromLatin1(code))));
        box->Change();
    };
    pick(line5, "STYLE"); // lines ORDER, NOTE, STYLE
    EXPECT_EQ(messages->count(), 0);
    pick(line3, "NOTE");
    EXPECT_EQ(messages->last(), "Each packing information line needs to be unique");
    EXPECT_EQ(line3->currentIndex(), -1);
    EXPECT_EQ(line4->Actual(), "NOTE");
    pick(line5, "VAS");
    EXPECT_EQ(messages->last(), "Only 1 selection of Note or VAS is allowed. Both cannot be displayed at once.");
    EXPECT_EQ(line5->currentIndex(), -1);
    EXPECT_EQ(messages->count(), 2);
    // A line left empty blocks the save.
    EXPECT_FALSE(ok());
    // Two lines are empty at this point, but only the first is named: the save stops at the first
    // value it misses.
    EXPECT_EQ(messages->last(), "Please select a value for system key PACKING_LINE3_DISPLAY first.");
}

TEST_F(SystemSettingsTest, CouplingRulesFollowTheClicks)
{
    // Starts with HU expiry asked for and mixed HUs off, the state in which ticking the mixed box
    // has to be refused.
    PutSetting("ALLOWMIXEDHU", "False");
    PutSetting("HUIDENTIFY_ASKFORHUEXPIRY", "True");
    PutSetting("AutoAssignOrders", "False");
    open();
    const char *mixedHU = "Mixed Product HUs are not allowed when using HU Expiry.";
    // click() acts as a user does and sends the clicked signal, while setChecked() sends only
    // toggled. The refusals and the ticking of related boxes are tested through click(), so
    // setChecked() serves where a state has to be prepared.
    screen->CheckBox("ALLOWMIXEDHU")->click();
    EXPECT_EQ(messages->last(), mixedHU);
    EXPECT_EQ(messages->shown().last().type, TMsgDlgType::mtError);
    EXPECT_FALSE(screen->CheckBox("ALLOWMIXEDHU")->isChecked());
    // Without expiry the mixed box may be ticked, and then expiry may not.
    screen->CheckBox("HUIDENTIFY_ASKFORHUEXPIRY")->click();
    EXPECT_FALSE(screen->CheckBox("HUIDENTIFY_HUEXPIRYREQUIRED")->isChecked());
    screen->CheckBox("ALLOWMIXEDHU")->click();
    EXPECT_TRUE(screen->CheckBox("ALLOWMIXEDHU")->isChecked());
    messages->clear();
    // Requiring an expiry would also switch on asking for it, and that conflicts with the mixed
    // box ticked just before. The refusal has to leave both expiry boxes off, not only the one
    // clicked.
    screen->CheckBox("HUIDENTIFY_HUEXPIRYREQUIRED")->click();
    EXPECT_EQ(messages->last(), mixedHU);
    EXPECT_FALSE(screen->CheckBox("HUIDENTIFY_HUEXPIRYREQUIRED")->isChecked());
    EXPECT_FALSE(screen->CheckBox("HUIDENTIFY_ASKFORHUEXPIRY")->isChecked());
    // Required boxes tick their asking box; unticking the asking box clears its Required.
    screen->CheckBox("HUIDENTIFY_HUREFREQUIRED")->click();
    EXPECT_TRUE(screen->CheckBox("HUIDENTIFY_ASKFORHUREF")->isChecked());
    screen->CheckBox("HUIDENTIFY_ASKFORHUREF")->click();
    EXPECT_FALSE(screen->CheckBox("HUIDENTIFY_HUREFREQUIRED")->isChecked());
    // ItemAtt2 needs ItemAtt1.
    screen->CheckBox("ITEMID_ITEMATT1")->setChecked(false);
    screen->CheckBox("ITEMID_ITEMATT2")->click();
    EXPECT_TRUE(screen->CheckBox("ITEMID_ITEMATT1")->isChecked());
    screen->CheckBox("ITEMID_ITEMATT1")->click();
    EXPECT_FALSE(screen->CheckBox("ITEMID_ITEMATT2")->isChecked());
    // Enabling.
    EXPECT_FALSE(screen->Edit("PACKJOBSIZEINMINUTES")->isEnabled());
    screen->CheckBox("AutoAssignOrders")->click();
    EXPECT_TRUE(screen->Edit("PACKJOBSIZEINMINUTES")->isEnabled());
    // Here setChecked() is enough to switch the combo box, so its enabling follows the state of
    // the check box however that came about.
    screen->CheckBox("CALCULATE_DU_SERVICELEVEL")->setChecked(false);
    EXPECT_FALSE(screen->Combo("SERVICELEVEL_FROM_REGION")->isEnabled());
    screen->CheckBox("CALCULATE_DU_SERVICELEVEL")->setChecked(true);
    EXPECT_TRUE(screen->Combo("SERVICELEVEL_FROM_REGION")->isEnabled());
    // Counted since the clear above: only the refused expiry box gave a message, so the boxes that
    // tick, untick or enable each other do so silently.
    EXPECT_EQ(messages->count(), 1);
}

TEST_F(SystemSettingsTest, EnhancedAllocationWarnsOnlyWhenTheServerAllocates)
{
    PutSetting("ALLOC_USE_ENHANCED", "False");
    PutSetting("USE_SERVER_ALLOCATION", "False");
    open();
    screen->CheckBox("ALLOC_USE_ENHANCED")->click();
    EXPECT_EQ(messages->count(), 0);
    // Unticks the box again, so that the next click is once more a change from off to on; the
    // warning belongs to switching on.
    screen->CheckBox("ALLOC_USE_ENHANCED")->click();
    // Changed in the table while the editor is open. The warning appears at the next click all the
    // same, so the stored value is looked up at that moment and not remembered from opening.
    PutSetting("USE_SERVER_ALLOCATION", "True");
    screen->CheckBox("ALLOC_USE_ENHANCED")->click();
    ASSERT_EQ(messages->count(), 1);
    EXPECT_TRUE(messages->last().startsWith("Please note that \"Enhanced\" allocation forces"));
    EXPECT_TRUE(messages->last().endsWith("\n\nPlease review the need to enable \"Enhanced\" allocation."));
}

TEST_F(SystemSettingsTest, TheServiceLevelProcedureMustNameAFunctionOfOneInteger)
{
    // An empty name is allowed and so is an existing function. Of the two refused values, one is
    // not a plain name at all, and the other is well formed but names nothing in the database.
    struct {
        const char *value;
        bool saved;
    } cases[] = {{"", true}, {"SP_SETDUSERVICELEVEL_002", true}, {"x; drop", false}, {"no_such_function", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        // Differs from every case, so each one counts as a change and is really checked. It also
        // shows that a refused save leaves the old value in place.
        PutSetting("SERVICELEVEL_PROCEDURE", "before");
        // The edit takes its text from the row when the window is built, so each case needs a new
        // window after the row was reset.
        open();
        screen->Edit("SERVICELEVEL_PROCEDURE")->setText(QString::fromLatin1(c.value));
        messages->clear();
        EXPECT_EQ(ok(), c.saved);
        if (c.saved) {
            EXPECT_EQ(SettingRow("SERVICELEVEL_PROCEDURE"), "General/" + std::string(c.value));
        } else {
            EXPECT_TRUE(messages->last().contains("SERVICELEVEL_PROCEDURE")) << str(messages->last());
            EXPECT_EQ(SettingRow("SERVICELEVEL_PROCEDURE"), "General/before");
        }
    }
}

TEST_F(SystemSettingsTest, TheSaveReloadsTheDictionary)
{
    open();
    // Added after the editor was opened, so the window knows nothing of this entry and cannot be
    // the one that writes it.
    testdb::exec("insert into systemkeys (key_name, key_type, key_value) values ('SSWORD', 'Dictionary', 'Thing')");
    gDictionary->LoadDictionaryList();
    // Changes the table but not the list already loaded, which is why GetValue still returns the
    // old word on the next line and gives the new one only after the save.
    testdb::exec("update systemkeys set key_value = 'Other thing' where key_name = 'SSWORD'");
    EXPECT_EQ(gDictionary->GetValue("SSWORD"), "Thing");
    ASSERT_TRUE(ok()) << messages->last().toStdString();
    EXPECT_EQ(gDictionary->GetValue("SSWORD"), "Other thing");
    EXPECT_EQ(SettingRow("SSWORD"), "Dictionary/Other thing");
}

TEST_F(SystemSettingsTest, OKLeavesDictionaryEntriesAnotherStationChangedOrDeletedAsTheyAre)
{
    testdb::exec("insert into systemkeys (key_name, key_type, key_value) values ('SSWORD', 'Dictionary', 'Thing'), "
                 "('SSGONE', 'Dictionary', 'Gone')");
    // A connection of its own plays the other station: its changes are made outside the editor's
    // connection, after the editor has read both entries.
    TPgConnection otherConnection;
    ConfigureTestConnection(otherConnection);
    otherConnection.Open();
    TPgQuery otherQuery(&otherConnection, nullptr);

    open();
    TCSystemSettings(otherQuery).UpdateDictionaryEntry(QStringLiteral("SSWORD"), QStringLiteral("SSWORD"),
                                                       QStringLiteral("Their thing"), QString());
    TCSystemSettings(otherQuery).DeleteDictionaryEntry(QStringLiteral("SSGONE"));
    // Flips the box whatever its stored value is, so that OK surely has something to write.
    // Without a change, the entries could stay as they are simply because nothing was saved.
    screen->CheckBox("BLIND_RECEIVING")->setChecked(!screen->CheckBox("BLIND_RECEIVING")->isChecked());
    ASSERT_TRUE(ok()) << messages->last().toStdString();
    EXPECT_EQ(SettingRow("SSWORD"), "Dictionary/Their thing");
    EXPECT_EQ(testdb::scalar("select count(*) from systemkeys where key_name = 'SSGONE'"), "0");
    otherQuery.Close();
    otherConnection.Close();
}

// Two System Settings windows open at once, each changing a key, the second OK last.
TEST_F(SystemSettingsTest, TwoFormsKeepEachOthersKeysAndTheSecondOfOneKeyIsRefused)
{
    // The last two fields are the rows expected after both windows are done. In the second case
    // the first window's True must survive the refused save of the other, and COMBINE_PALLET,
    // changed by neither, stays False.
    struct TCase {
        const char *what;
        const char *firstKey, *secondKey;
        bool secondSaves;
        const char *blind, *combine;
    };
    const TCase cases[] = {
        {"two different keys", "BLIND_RECEIVING", "COMBINE_PALLET", true, "General/True", "General/True"},
        {"the same key", "BLIND_RECEIVING", "BLIND_RECEIVING", false, "General/True", "General/False"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.what);
        PutSetting("BLIND_RECEIVING", "False");
        PutSetting("COMBINE_PALLET", "False");
        // Both keys of this radio pair are on, which the window cannot show, so one of them
        // appears as off. That difference must not be written by either window.
        PutSetting("INV_RPL_ALG_DEFAULT", "True");
        PutSetting("INV_RPL_ALG_OLDESTHUFIRST", "True");
        // Both are built before either saves, so both start from the same stored values. Built one
        // after the other, the second would already know the first one's change and there would be
        // no conflict.
        TfrmSystemSettings first, second;
        first.CheckBox(c.firstKey)->setChecked(true);
        first.btnOK()->click();
        ASSERT_EQ(first.result(), QDialog::Accepted) << messages->last().toStdString();
        second.CheckBox(c.secondKey)->setChecked(true);
        second.btnOK()->click();
        EXPECT_EQ(second.result() == QDialog::Accepted, c.secondSaves);
        EXPECT_EQ(messages->count(), c.secondSaves ? 0 : 1);
        if (!c.secondSaves) {
            EXPECT_EQ(messages->last(), RecordChangedText);
        }
        // The same message object serves both rounds, and the count checked above must start from
        // zero in each.
        messages->clear();
        EXPECT_EQ(SettingRow("BLIND_RECEIVING"), c.blind);
        EXPECT_EQ(SettingRow("COMBINE_PALLET"), c.combine);
        // Neither window wrote the key it could not show as stored.
        EXPECT_EQ(SettingRow("INV_RPL_ALG_DEFAULT"), "General/True");
    }
}

// Two windows edit one dictionary entry on the Dictionary page: the second is refused.
TEST_F(SystemSettingsTest, TheSecondEditOfADictionaryEntryIsRefused)
{
    // The entry may already be there with another text, so it is replaced by one with a known
    // value. The suite's teardown brings the original settings back.
    testdb::exec("delete from systemkeys where key_name = 'ADJNOTE2';"
                 "insert into systemkeys (key_name, key_type, key_value, key_desc) values ('ADJNOTE2', 'Dictionary', "
                 "'Counted by', 'Who counted')");
    // Goes the way a user does: selecting the row fills the edits, then the value is replaced and
    // the page's own OK pressed. The name is checked first, because without a matching row the
    // edit would change another entry. A failed ASSERT leaves only this lambda.
    const auto edit = [](TfrmSystemSettings &form, const QString &value) {
        QTableWidget *list = form.lvDictionary();
        for (int i = 0; i < list->rowCount(); ++i)
            if (list->item(i, 0)->text() == "ADJNOTE2")
                list->selectRow(i);
        ASSERT_EQ(form.edtDictName()->text(), "ADJNOTE2");
        form.edtDictValue()->setText(value);
        form.findChild<QPushButton *>("btnDictOK")->click();
    };
    TfrmSystemSettings first, second;
    edit(first, QStringLiteral("Checked by"));
    EXPECT_EQ(messages->count(), 0) << messages->last().toStdString();
    // The second window still remembers "Counted by" while the table already holds "Checked by".
    // It is refused because the stored entry is no longer the one it read.
    edit(second, QStringLiteral("Found by"));
    EXPECT_EQ(messages->last(), RecordChangedText);
    EXPECT_EQ(SettingRow("ADJNOTE2"), "Dictionary/Checked by");
    // The first window goes on from what it wrote; the second's delete is refused too.
    edit(first, QStringLiteral("Seen by"));
    EXPECT_EQ(SettingRow("ADJNOTE2"), "Dictionary/Seen by");
    messages->clear();
    // The question is answered with Yes, and the delete is refused only after that; so the last
    // message is the refusal and not the question.
    messages->answer(mrYes);
    second.findChild<QAction *>("miDictDelete")->trigger();
    EXPECT_EQ(messages->last(), RecordChangedText);
    EXPECT_EQ(SettingRow("ADJNOTE2"), "Dictionary/Seen by");
    // Gone meanwhile: said so, nothing written.
    testdb::exec("delete from systemkeys where key_name = 'ADJNOTE2'");
    messages->clear();
    // A missing entry gets another text than a changed one, and the update must not create it
    // again.
    edit(first, QStringLiteral("Lost"));
    EXPECT_EQ(messages->last(), RecordGoneText);
    EXPECT_EQ(SettingRow("ADJNOTE2"), "");
}

TEST_F(SystemSettingsTest, TheDictionaryPageWritesInItsOwnTransaction)
{
    open();
    screen->pcSettings()->setCurrentIndex(7);
    EXPECT_EQ(screen->DictionaryMode(), TfrmSystemSettings::TDictionaryMode::Edit);
    // With no entry selected, neither OK nor delete has a target in edit mode, so both must answer
    // with a message and write nothing.
    screen->lvDictionary()->clearSelection();
    screen->DictionaryOKClick();
    EXPECT_EQ(messages->last(), "Select an item first!");
    screen->DictionaryDeleteClick();
    EXPECT_EQ(messages->last(), "Select an item first!");
    screen->DictionaryAddClick();
    EXPECT_EQ(screen->DictionaryMode(), TfrmSystemSettings::TDictionaryMode::Add);
    // The blanks around name and value are dropped before storing, as the plain "SSNEW" and "New
    // word" show further down.
    screen->edtDictName()->setText(" SSNEW ");
    screen->edtDictValue()->setText(" New word ");
    screen->edtDictDesc()->setText("A word");
    screen->DictionaryOKClick();
    // Counts the new entry as well. At the end of the test, after that entry is deleted, the list
    // of the second window must have one row fewer than this.
    const int rows = screen->lvDictionary()->rowCount();
    EXPECT_EQ(screen->lvDictionary()->item(rows - 1, 0)->text(), "SSNEW");
    // Cancel discards pending settings, but the dictionary entry was already written when its own
    // OK was pressed, so it has to stay.
    screen->btnCancel()->click();
    EXPECT_EQ(SettingRow("SSNEW"), "Dictionary/New word");
    // Editing renames the selected entry; deleting asks first.
    open();
    // Belongs to the window just opened; a pointer taken before open() would refer to a destroyed
    // table.
    QTableWidget *list = screen->lvDictionary();
    int row = -1;
    // Searched by name, because the place of the entry in a freshly read list is not known to the
    // test.
    for (int i = 0; i < list->rowCount(); ++i)
        if (list->item(i, 0)->text() == "SSNEW")
            row = i;
    ASSERT_GE(row, 0);
    list->selectRow(row);
    EXPECT_EQ(screen->edtDictValue()->text(), "New word");
    screen->edtDictValue()->setText("Newer word");
    screen->DictionaryOKClick();
    EXPECT_EQ(SettingRow("SSNEW"), "Dictionary/Newer word");
    messages->answer(mrNo);
    screen->DictionaryDeleteClick();
    EXPECT_EQ(SettingRow("SSNEW"), "Dictionary/Newer word");
    messages->answer(mrYes);
    screen->DictionaryDeleteClick();
    EXPECT_EQ(messages->last(), "Delete dictionary item?");
    EXPECT_EQ(SettingRow("SSNEW"), "");
    EXPECT_EQ(screen->DictionaryMode(), TfrmSystemSettings::TDictionaryMode::Deleted);
    EXPECT_EQ(list->rowCount(), rows - 1);
}

TEST_F(SystemSettingsTest, CustomValuesAreChangedByPromptAndWrittenByOK)
{
    open();
    QTableWidget *list = screen->lvCustom();
    int row = -1;
    for (int i = 0; i < list->rowCount(); ++i)
        if (list->item(i, 0)->text() == "COPY_DELREF3_ITEMATT3")
            row = i;
    ASSERT_GE(row, 0);
    QString caption, prompt, offered;
    // Has to be arranged before the double click, since the prompt is modal and CustomDblClick
    // does not return until it is closed. The lambda only records what it sees, and the checks run
    // after the dialog has gone.
    auto done = answerModalOf<TfrmInputForm>([&](TfrmInputForm *form) {
        caption = form->windowTitle();
        offered = form->Text();
        form->SetText("True");
        form->accept();
    });
    screen->CustomDblClick(row);
    waitForAnswer(done);
    EXPECT_EQ(caption, "Change value");
    EXPECT_EQ(offered, "False");
    EXPECT_EQ(list->item(row, 1)->text(), "True");
    // The grid already shows the new value while the table still holds the old one: unlike a
    // dictionary entry, a custom value waits for the window's OK. Its type Client stays when it is
    // written.
    EXPECT_EQ(SettingRow("COPY_DELREF3_ITEMATT3"), "Client/False");
    ASSERT_TRUE(ok()) << messages->last().toStdString();
    EXPECT_EQ(SettingRow("COPY_DELREF3_ITEMATT3"), "Client/True");
}

TEST_F(SystemSettingsTest, TheSinBinButtonLooksTheBinUp)
{
    open();
    screen->Edit("PUTAWAY_SINBINNO")->setText("SSBIN001");
    // The button translates the bin number into its ID. SSBIN001 was made in SetUp with ID 5101,
    // and the ID edit is disabled, so the lookup is the way to fill it.
    child<QPushButton>(screen.get(), "btnSinBin")->click();
    EXPECT_EQ(screen->Edit("PUTAWAY_SINBIN")->text(), "5101");
    // A number that is not found must empty the ID. Otherwise the ID of the bin found before would
    // stay beside a number it does not belong to.
    screen->Edit("PUTAWAY_SINBINNO")->setText("NOSUCHBIN");
    child<QPushButton>(screen.get(), "btnSinBin")->click();
    EXPECT_EQ(screen->Edit("PUTAWAY_SINBIN")->text(), "");
    screen->Edit("PUTAWAY_SINBINNO")->setText("SSBIN001");
    child<QPushButton>(screen.get(), "btnSinBin")->click();
    ASSERT_TRUE(ok()) << messages->last().toStdString();
    EXPECT_EQ(SettingRow("PUTAWAY_SINBIN"), "General/5101");
    EXPECT_EQ(SettingRow("PUTAWAY_SINBINNO"), "General/SSBIN001");
}

TEST_F(SystemSettingsTest, RulesAreAddedThroughTheirDialogAndDeleted)
{
    open();
    EXPECT_TRUE(screen->qryPalletRules()->IsEmpty());
    // Set up before AddRuleClick, which runs the dialog modally and waits in it until this answer
    // has pressed Add.
    auto done = answerModalOf<TfrmAddPalletRule>([](TfrmAddPalletRule *dlg) {
        dlg->SelectField("STYLENO");
        dlg->seMaxCount()->setValue(2);
        dlg->btnAddClick();
    });
    screen->AddRuleClick(TRuleKind::Pallet);
    waitForAnswer(done);
    EXPECT_EQ(messages->count(), 0) << str(messages->last());
    EXPECT_EQ(testvalues::Int("select count(*) from palletrules"), 1);
    // The table and the editor's own query are checked separately: the rule must be stored, and
    // the grid must have been read again to show it.
    ASSERT_EQ(screen->qryPalletRules()->RecordCount(), 1);
    EXPECT_EQ(screen->qryPalletRules()->FieldByName("FIELDDESC").AsString(), "Style no");
    EXPECT_EQ(screen->qryPalletRules()->FieldByName("MAXCOUNT").AsInteger(), 2);
    // No comes first, so that the rule is still there for the second try, which deletes it.
    messages->answer(mrNo);
    screen->DeleteRuleClick(TRuleKind::Pallet);
    EXPECT_EQ(messages->last(), "Are you sure you want to delete this pallet rule");
    EXPECT_EQ(testvalues::Int("select count(*) from palletrules"), 1);
    messages->answer(mrYes);
    screen->DeleteRuleClick(TRuleKind::Pallet);
    EXPECT_EQ(testvalues::Int("select count(*) from palletrules"), 0);
    // The query must also have been read again after the delete, so that the removed rule does not
    // stay in the grid.
    EXPECT_TRUE(screen->qryPalletRules()->IsEmpty());
    // The HU grid lists what the table holds.
    testdb::exec("insert into hurules (fieldname, fielddesc, maxcount, createuid) values ('STYLENO', 'Style No', 3, "
                 "0)");
    // The HU rule was inserted directly, so a new window is needed to read it.
    open();
    ASSERT_EQ(screen->qryHURules()->RecordCount(), 1);
    messages->answer(mrYes);
    screen->DeleteRuleClick(TRuleKind::HandlingUnit);
    EXPECT_EQ(messages->last(), "Are you sure you want to delete this HU rule");
    EXPECT_EQ(testvalues::Int("select count(*) from hurules"), 0);
}

TEST_F(SystemSettingsTest, TheSetupMenuOpensTheEditorByName)
{
    TScreenRegistry registry;
    RegisterSetupScreens(registry);
    // Created without a parent, so nothing else would destroy the window; the unique_ptr owns it.
    // If the name is not registered as this class, the cast gives null and the check fails.
    std::unique_ptr<QWidget> made(registry.create("TfrmSystemSettings", nullptr));
    EXPECT_NE(qobject_cast<TfrmSystemSettings *>(made.get()), nullptr);
}

// The writer on its own: batches and the one transaction.
class SystemSettingsWriterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        query = std::make_unique<TPgQuery>(&dm->dbMain(), nullptr);
        testdb::exec("delete from systemkeys where key_name like 'SSBATCH%'");
    }
    void TearDown() override
    {
        // The query uses the data module's connection, so it goes first.
        query.reset();
        dm.reset();
        testdb::exec("delete from systemkeys where key_name like 'SSBATCH%'");
    }
    // Makes names of equal length that sort in order, such as SSBATCH007 for i = 7. With 60
    // characters of value each, 120 rows carry 7200 characters of values alone, enough to need
    // several statements.
    static QList<TSettingRow> Rows(int count)
    {
        QList<TSettingRow> rows;
        for (int i = 0; i < count; ++i)
            rows.append({QStringLiteral("SSBATCH%1").arg(i, 3, 10, QLatin1Char('0')), QString(60, QLatin1Char('v'))});
        return rows;
    }
    std::unique_ptr<TdmMain> dm;
    std::unique_ptr<TPgQuery> query;
};

TEST_F(SystemSettingsWriterTest, ManyRowsGoInSeveralStatementsOfOneTransaction)
{
    TCSystemSettings writer(*query);
    // WriteRows returns the number of statements it sent, not the number of rows: three short rows
    // fit into one.
    EXPECT_EQ(writer.WriteRows(Rows(3)), 1);
    EXPECT_EQ(testvalues::Int("select count(*) from systemkeys where key_name like 'SSBATCH%'"), 3);
    // The first three names exist already from the call above. They are updated and not added a
    // second time, so the table ends with 120 rows and not 123.
    const int statements = writer.WriteRows(Rows(120));
    EXPECT_GE(statements, 3);
    EXPECT_EQ(testvalues::Int("select count(*) from systemkeys where key_name like 'SSBATCH%' and key_type = "
                              "'General'"),
              120);

    // A value too long for the column fails the last statement; nothing of the save stays.
    testdb::exec("delete from systemkeys where key_name like 'SSBATCH%'");
    QList<TSettingRow> rows = Rows(120);
    // Only the last row is too long, so the statements before it have already succeeded when the
    // error comes. That is what makes the check for zero rows meaningful.
    rows.last().Value = QString(151, QLatin1Char('x'));
    {
        // The inner block ends the life of the transaction object, and nothing in it commits, so
        // the rows already sent are rolled back there. The checks on the connection and the table
        // only make sense after the closing brace.
        TQueryTransaction transaction = StartQueryTransaction(*query, false);
        EXPECT_THROW(writer.WriteRows(rows), std::exception);
    }
    EXPECT_FALSE(dm->dbMain().InTransaction());
    EXPECT_EQ(testvalues::Int("select count(*) from systemkeys where key_name like 'SSBATCH%'"), 0);
}

TEST_F(SystemSettingsTest, EveryGridTitleShowsWhole)
{
    // Shown first, because the widths of the grid columns are only settled once the window is laid
    // out.
    open()->show();
    // Compared with an empty list instead of a count, so that a failure prints the titles that are
    // cut off.
    EXPECT_EQ(CutGridTitles(screen.get()), QStringList());
}

} // namespace
