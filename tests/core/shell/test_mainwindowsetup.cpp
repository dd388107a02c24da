/*
 * Drives the main window by menu item name and checks the titles, connection state and messages
 * that follow a log-in and a log-off. SetUp creates the data module, fills the screen registry,
 * builds the window from it and joins the two with SetupMainWindow; the login hook it then
 * installs runs later, when a test clicks mnuLogin. Database rows, gCore and gDictionary are
 * shared with the code under test, so a test must add its dictionary words before that click.
 */
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/business/uDictionary.h"
#include "core/shell/uCoreRegistration.h"
#include "core/shell/uMainWindowSetup.h"
#include "core/shell/uScreenRegistry.h"
#include "core/shell/udmMain.h"
#include "core/shell/ufrmMDIMain.h"
#include "core/widgets/ufrmBase.h"
#include "scriptedmessages.h"
#include "pgtest.h"
#include "testdb.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>

#include <memory>
#include <string>

namespace {

// The main window as the program builds it, with only the login dialog replaced by a
// login that connects to the test database as user 702.
class MainWindowSetupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testdb::exec("insert into sysusers (uid, userno, username, usersurname, statusid) "
                     "values (702, 'T702', 'Sete', 'Upp', 1001)");
        dm = std::make_unique<TdmMain>();
        RegisterCoreScreens(screens);
        window = std::make_unique<TfrmMDIMain>(screens);
        SetupMainWindow(*window, *dm);

        // Working on a copy of the current hooks and changing one field keeps the window's other
        // hooks when the copy is set back.
        TMainWindowHooks hooks = window->hooks();
        hooks.login = [this](QWidget *) {
            TPgConnection &db = dm->dbMain();
            // The connection needs its test settings before Open, and the dictionary load further
            // down comes after Open.
            ConfigureTestConnection(db);
            db.Open();
            gCore->User().FUID = 702;
            gCore->User().FActions = {QStringLiteral("MNUAREAS")};
            // The sequence gives a new id, "returning" hands it back as text, and stoi makes it
            // the number kept as the session's connection id.
            gCore->User().FConnectionID = std::stoi(testdb::scalar(
                "insert into connections (connectionid, clientguid, appversion, uid, pid) "
                "values (nextval('gen_connectionid'), '{setup}', '5.0.0.1', 702, 1) returning connectionid"));
            gDictionary->LoadDictionaryList();
            TLoginResult result;
            result.accepted = true;
            return result;
        };
        window->setHooks(hooks);
    }

    void TearDown() override
    {
        // The window goes before the data module because SetupMainWindow was given *dm.
        window.reset();
        dm.reset();
        // The key_desc text matches the one addWord writes, so just the words of these tests are
        // removed.
        testdb::exec("delete from systemkeys where key_desc = 'main window setup test';"
                     "delete from connections where uid = 702; delete from sysusers where uid = 702");
    }

    void addWord(const char *name, const char *value)
    {
        testdb::exec(std::string("insert into systemkeys (key_name, key_type, key_value, key_desc) values ('") + name
                     + "', 'Dictionary', '" + value + "', 'main window setup test')");
    }

    // Emits the signal that QMenu sends before it pops up, so the connected handlers run without a
    // menu on screen.
    void openMenu(const char *name) { emit window->subMenu(QLatin1String(name))->aboutToShow(); }

    // As the first member it is destroyed last, after the window and the data module.
    ScopedScriptedMessages messages;
    std::unique_ptr<TdmMain> dm;
    TScreenRegistry screens;
    std::unique_ptr<TfrmMDIMain> window;
};

} // namespace

TEST_F(MainWindowSetupTest, LoginTranslatesTheMenusWithTheDictionary)
{
    // REPORTS has a real translation, "[none]" must leave the built-in title, and mnuFile gets no
    // word from this test and keeps its own.
    addWord("REPORTS", "Analyses");
    addWord("ENQUIRIES", "[none]");
    window->clickItem(QStringLiteral("mnuLogin"));
    EXPECT_EQ(window->subMenu(QStringLiteral("mnuReports"))->title(), "Analyses");
    EXPECT_EQ(window->subMenu(QStringLiteral("mnuEnquiries"))->title(), "&Enquiries");
    EXPECT_EQ(window->subMenu(QStringLiteral("mnuFile"))->title(), "&File");
    EXPECT_TRUE(window->menuItem(QStringLiteral("mnuLogoff"))->isEnabled());
    EXPECT_EQ(messages->count(), 0);
}

TEST_F(MainWindowSetupTest, LoggedOffMenusOpenNoConnection)
{
    // The connection still holds the last site's values after a log-off.
    window->clickItem(QStringLiteral("mnuLogin"));
    ASSERT_TRUE(dm->dbMain().Connected());
    window->clickItem(QStringLiteral("mnuLogoff"));
    ASSERT_FALSE(dm->dbMain().Connected());
    // The login hook inserted one row for this user, so a count of 0 shows that the log-off
    // removed it.
    EXPECT_EQ(testdb::scalar("select count(*) from connections where uid = 702"), "0");
    EXPECT_EQ(gCore->User().FUID, 0);

    for (const char *menu : {"mnuProcess", "mnuEnquiries", "mnuOrderMenu", "mnuBasedata", "mnuSetup", "mnuReports"}) {
        // Checked after each menu, so a handler that reconnects is reported with the name of its
        // menu.
        openMenu(menu);
        EXPECT_FALSE(dm->dbMain().Connected()) << menu;
    }
    EXPECT_EQ(messages->count(), 0);

    // An item that needs no right still opens nothing without a connection.
    window->clickItem(QStringLiteral("mnuUsers"));
    EXPECT_TRUE(window->childScreens().isEmpty());
    // The count was 0 before this click, so the one message comes from mnuUsers.
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->last(), LostConnectionText);
    EXPECT_FALSE(dm->dbMain().Connected());
}
