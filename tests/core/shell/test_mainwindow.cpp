#include <gtest/gtest.h>

#include "core/shell/uMainMenu.h"
#include "core/shell/uScreenRegistry.h"
#include "core/util/uVersion.h"
#include "core/shell/ufrmMDIMain.h"
#include "platform/exception.h"
#include "answermodal.h"
#include "core/shell/uCoreRegistration.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uModalForm.h"
#include "pgtest.h"
#include "scriptedmessages.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QGuiApplication>
#include <QHash>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QStatusTipEvent>

#include <memory>

namespace {

// A working screen that notes when it is closed.
class FakeScreen : public QWidget
{
public:
    // The log belongs to the fixture and must outlive the screen. The owner becomes the Qt parent,
    // which deletes the screen with it.
    FakeScreen(QStringList *log, QWidget *owner) : QWidget(owner), m_log(log) {}

protected:
    void closeEvent(QCloseEvent *event) override
    {
        if (m_log)
            m_log->append(QStringLiteral("close ") + objectName());
        QWidget::closeEvent(event);
    }

private:
    QStringList *m_log;
};

// A report dialog that closes itself as soon as it is shown.
class FakeDialog : public QDialog
{
public:
    using QDialog::QDialog;

protected:
    void showEvent(QShowEvent *event) override
    {
        QDialog::showEvent(event);
        // Queued, so accept runs from the event loop once showing has finished. A modal run
        // therefore ends by itself, with no user to close it.
        QMetaObject::invokeMethod(this, &QDialog::accept, Qt::QueuedConnection);
    }
};

// Names the menus whose items depend on client access. Callers pass the parent name of an item, so
// only items directly below these menus match, not those nested under a heading.
bool IsClientMenu(const QString &name)
{
    return name == QLatin1String("mnuProcess") || name == QLatin1String("mnuEnquiries")
        || name == QLatin1String("mnuOrderMenu") || name == QLatin1String("mnuReports");
}

// Holds the registry, the window and the answers its callbacks give. The callbacks capture the
// fixture and read its members at the moment of the call, so no member may go away before the
// window does.
class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The display name is global to the process and becomes part of the caption, so it is
        // saved here and put back in TearDown to keep other tests unaffected.
        m_title = QGuiApplication::applicationDisplayName();
        QGuiApplication::setApplicationDisplayName(QStringLiteral("Zarn5"));
    }

    void TearDown() override
    {
        // Members are destroyed in reverse order of declaration, so log, created and the counters
        // would go before the window. Destroying the window here lets its closing screens and
        // callbacks still use them.
        window.reset();
        QGuiApplication::setApplicationDisplayName(m_title);
    }

    // Registers a stand-in for every screen of the menu.
    void registerAll()
    {
        for (const TMenuItemDef &def : MainMenuItems())
            if (def.opensScreen())
                registerOne(def.screenClassName());
    }

    void registerOne(const QString &className)
    {
        const TMenuItemDef *def = nullptr;
        for (const TMenuItemDef &d : MainMenuItems())
            if (d.screenClassName() == className)
                def = &d;
        const bool modal = def && def->kind == TMenuItemKind::ModalDialog;
        // The class name and the modal flag are captured by value because the factory runs long
        // after this call has returned. Both kinds are counted in created, but only FakeScreen
        // writes to the log.
        screens.registerScreen(className, [this, className, modal](QWidget *owner) -> QWidget * {
            ++created[className];
            if (modal)
                return new FakeDialog(owner);
            return new FakeScreen(&log, owner);
        });
    }

    void makeWindow()
    {
        window = std::make_unique<TfrmMDIMain>(screens);
        // The rights are looked up on each call, yet changing the members does not alter the menu
        // by itself. ApplyAccessRights or a login has to follow.
        window->setRights({[this](const QString &name) { return allRights || rights.contains(name); },
                           [this] { return clientAccess; }});
        TMainWindowHooks hooks;
        // Returns whatever loginResult holds. It starts as not accepted, so clicking mnuLogin
        // directly plays a cancelled login, while logIn() plays a successful one.
        hooks.login = [this](QWidget *owner) {
            ++logins;
            EXPECT_EQ(owner, window.get());
            return loginResult;
        };
        // Throws before it logs, so a failed end of session leaves no "EndSession" entry.
        hooks.endSession = [this] {
            if (!endSessionError.isEmpty())
                throw Exception(endSessionError);
            log.append(QStringLiteral("EndSession"));
        };
        hooks.resetUser = [this] { log.append(QStringLiteral("ResetUser")); };
        hooks.checkConnection = [this] { ++connectionChecks; };
        hooks.enableVIXReports = [this] { return vixReports; };
        hooks.translateMenus = [this](QWidget *form) {
            EXPECT_EQ(form, window.get());
            ++translations;
        };
        window->setHooks(hooks);
    }

    // Goes through the menu item, as a user would, so the window runs its whole login path. The
    // result stays accepted afterwards, and later clicks on mnuLogin succeed too.
    void logIn()
    {
        loginResult.accepted = true;
        window->clickItem(QStringLiteral("mnuLogin"));
    }

    // A misspelt name fails the test and returns false instead of dereferencing null. EXPECT is
    // used because ASSERT cannot return from a function that has a result.
    bool enabled(const char *name) const
    {
        QAction *a = window->menuItem(QLatin1String(name));
        EXPECT_NE(a, nullptr) << name;
        return a && a->isEnabled();
    }

    // Declared before the window that is built on it, so it is destroyed after it.
    TScreenRegistry screens;
    std::unique_ptr<TfrmMDIMain> window;
    QSet<QString> rights;
    // Grants every name, whatever the set of rights holds.
    bool allRights = false;
    bool clientAccess = true;
    bool vixReports = false;
    QString endSessionError;
    // In order: accepted, version, dataset, site, first name, surname and role, as the caption and
    // the panels show them after a login.
    TLoginResult loginResult{false,          QStringLiteral("5.0.0.1"), QStringLiteral("Live"),
                             QStringLiteral("Site A"), QStringLiteral("Ann"), QStringLiteral("Smith"),
                             QStringLiteral("Supervisor")};
    QStringList log;
    // Counts creations by class name. It stays empty as long as no factory ran, which is how tests
    // prove that a click opened nothing.
    QHash<QString, int> created;
    int logins = 0;
    int connectionChecks = 0;
    int translations = 0;

private:
    QString m_title;
};

} // namespace

TEST_F(MainWindowTest, CancelledFirstLoginLeavesOnlyAlwaysAvailableItems)
{
    registerAll();
    allRights = true; // rights must not matter while logged off
    makeWindow();
    window->clickItem(QStringLiteral("mnuLogin"));
    EXPECT_EQ(logins, 1);

    for (const TMenuItemDef &def : MainMenuItems()) {
        // Tag 0 marks the items that wait for a login. The rights callback says yes to everything
        // here, so only the logged-off state can keep them disabled.
        if (def.tag == 0) {
            EXPECT_FALSE(window->menuItem(def.itemName())->isEnabled()) << def.name;
        }
    }
    for (const char *name : {"mnuFile", "mnuLogin", "mnuRestoreGridSettings", "mnuExit", "mnuEdit", "mnuFind",
                             "mnuRefresh", "mnuViewQRCode", "mnuSelectAll", "mnuProcess", "mnuEnquiries",
                             "mnuOrderMenu", "mnuBasedata", "mnuReports", "mnuSetup", "mnuUsers", "mnuWindows",
                             "mnuNextWindow", "mnuCascade", "mnuTileHorizontal", "mnuTileVertical", "mnuHelp",
                             "mnuAbout"})
        EXPECT_TRUE(enabled(name)) << name;
    // Clients is gated by its right; Log Off waits for a login.
    EXPECT_FALSE(enabled("mnuClients"));
    EXPECT_FALSE(enabled("mnuLogoff"));
    // Ctrl+L belongs to one of the two items at a time. Qt treats a key shared by two active
    // actions as ambiguous and triggers neither.
    EXPECT_EQ(window->menuItem(QStringLiteral("mnuLogin"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+L")));
    EXPECT_TRUE(window->menuItem(QStringLiteral("mnuLogoff"))->shortcut().isEmpty());

    EXPECT_EQ(window->windowTitle(), QStringLiteral("Zarn"));
    // Even the connection panel is empty: "Disconnected" appears after a log off, not after a
    // first login that was cancelled.
    for (int i = 0; i < TMainStatusBar::PanelCount; ++i)
        EXPECT_TRUE(window->staMain()->panelText(i).isEmpty()) << i;
    EXPECT_TRUE(window->windowState() & Qt::WindowMaximized);
    // The menus are translated after an accepted login, so a cancelled one must not call the hook.
    EXPECT_EQ(translations, 0);
}

TEST_F(MainWindowTest, ItemsFollowTheRightOfTheirName)
{
    registerAll();
    makeWindow();
    struct Case { QSet<QString> rights; bool layout; bool zones; bool clients; };
    // The order matters: the second case takes away what the first granted, so an item that is
    // enabled but never disabled again would fail there.
    const Case cases[] = {
        {{QStringLiteral("mnuLayout")}, true, false, false},
        {{}, false, false, false},
        {{QStringLiteral("mnuZones"), QStringLiteral("mnuClients")}, false, true, true},
    };
    for (const Case &c : cases) {
        rights = c.rights;
        // Nobody has logged in here. Calling the method directly is enough to make the items
        // follow the callbacks.
        window->ApplyAccessRights();
        EXPECT_EQ(enabled("mnuLayout"), c.layout);
        EXPECT_EQ(enabled("mnuZones"), c.zones);
        EXPECT_EQ(enabled("mnuClients"), c.clients);
        EXPECT_TRUE(enabled("mnuUsers")); // the users screen checks ranks itself
    }
}

TEST_F(MainWindowTest, UnregisteredScreenStaysDisabledUntilItsFolderRegistersIt)
{
    registerOne(QStringLiteral("TfrmZones"));
    allRights = true;
    makeWindow();
    EXPECT_FALSE(enabled("mnuUsers")); // Tag 1, but nothing to open yet
    EXPECT_FALSE(enabled("mnuAbout"));
    logIn();
    EXPECT_TRUE(enabled("mnuZones"));
    EXPECT_FALSE(enabled("mnuLayout"));
    // The right is granted but no screen is registered, so the click must do nothing.
    window->clickItem(QStringLiteral("mnuLayout"));
    EXPECT_TRUE(window->childScreens().isEmpty());

    // Registering while logged in updates the menu at once, with no call to ApplyAccessRights.
    registerOne(QStringLiteral("TfrmLayout"));
    registerOne(QStringLiteral("TfrmUsers"));
    EXPECT_TRUE(enabled("mnuLayout"));
    EXPECT_TRUE(enabled("mnuUsers"));

    // Registered while logged off: gated items wait for the rights.
    window->clickItem(QStringLiteral("mnuLogoff"));
    registerOne(QStringLiteral("TfrmItems"));
    // All rights are granted, yet a registration alone must not enable a gated item while logged
    // off. The login that follows does.
    EXPECT_FALSE(enabled("mnuItems"));
    logIn();
    EXPECT_TRUE(enabled("mnuItems"));
}

TEST_F(MainWindowTest, WithoutClientAccessTheClientMenusAreEmptyButTheReportHeadings)
{
    registerAll();
    allRights = true;
    clientAccess = false;
    makeWindow();
    logIn();

    const QSet<QString> headings{"mnuReportsOrder",       "mnuReportsPrintedNotes", "mnuReportsBin",
                                 "mnuReportsPerformance", "mnuReportsDelivery",     "mnuReportsStockTake"};
    int direct = 0;
    for (const TMenuItemDef &def : MainMenuItems()) {
        // Takes only items directly below a client menu, and skips those with a tag, since they do
        // not depend on rights.
        if (!IsClientMenu(def.parentName()) || def.tag != 0)
            continue;
        ++direct;
        EXPECT_EQ(window->menuItem(def.itemName())->isEnabled(), headings.contains(def.itemName())) << def.name;
    }
    // Guards against a loop that matched nothing and so passed without checking anything.
    EXPECT_GT(direct, 40);
    for (const char *name : {"mnuProcess", "mnuEnquiries", "mnuOrderMenu", "mnuReports"})
        EXPECT_TRUE(enabled(name)) << name;
    EXPECT_TRUE(enabled("mnuLayout")); // other menus keep their rights
    EXPECT_TRUE(enabled("mnuCouriers"));

    // Access that comes back is noticed only when the rights are applied again.
    clientAccess = true;
    window->ApplyAccessRights();
    EXPECT_TRUE(enabled("mnuProcessOrders"));
    EXPECT_TRUE(enabled("mnuDashboards"));
}

TEST_F(MainWindowTest, OpenScreenKeepsItsItemDisabledWhenTheRightsAreApplied)
{
    registerAll();
    allRights = true;
    makeWindow();
    logIn();
    window->clickItem(QStringLiteral("mnuProcessOrders"));
    ASSERT_EQ(window->childScreens().size(), 1);
    // The screen is named after its class without the leading T. Replacing "frm" by "mnu" gives
    // mnuProcessOrders, which is how an open screen leads back to its item.
    EXPECT_EQ(window->childScreens().front()->objectName(), QStringLiteral("frmProcessOrders"));

    // Connection lost and back.
    window->DisableMenuItems();
    EXPECT_FALSE(enabled("mnuDeliveries"));
    window->ApplyAccessRights();
    // The right is there, but the screen is still open. ApplyAccessRights has to consider the open
    // screens as well as the rights, while mnuDeliveries, with no open screen, comes back.
    EXPECT_FALSE(enabled("mnuProcessOrders"));
    EXPECT_TRUE(enabled("mnuDeliveries"));
    // A registration after the screen opened does not bring its item back.
    registerOne(QStringLiteral("TfrmProcessOrders"));
    EXPECT_FALSE(enabled("mnuProcessOrders"));
}

TEST_F(MainWindowTest, LoginFillsCaptionAndPanelsAndMovesCtrlL)
{
    registerAll();
    allRights = true;
    makeWindow();
    logIn();

    EXPECT_EQ(window->windowTitle(), QStringLiteral("Zarn5 - 5.0.0.1 - [Live dataset] - [Site A]"));
    TMainStatusBar *bar = window->staMain();
    // The panel shows the time since the login, which is zero because no event loop has run since.
    EXPECT_EQ(bar->panelText(1), QStringLiteral("Connected 00:00:00"));
    EXPECT_EQ(bar->panelText(2), QStringLiteral("Ann Smith"));
    EXPECT_EQ(bar->panelText(3), QStringLiteral("Supervisor"));
    EXPECT_EQ(bar->panelText(5), QStringLiteral("[STANDARD]"));
    // The moment of login is not known in advance, so only the format is checked.
    EXPECT_TRUE(QDateTime::fromString(bar->panelText(4), QStringLiteral("dd/MM/yyyy HH:mm")).isValid())
        << bar->panelText(4).toStdString();
    // The last panel is exactly as wide as its text, while panel 2 gets 20 pixels more.
    EXPECT_EQ(bar->panelWidth(5), bar->fontMetrics().horizontalAdvance(QStringLiteral("[STANDARD]")));
    EXPECT_EQ(bar->panelWidth(2), bar->fontMetrics().horizontalAdvance(QStringLiteral("Ann Smith")) + 20);

    EXPECT_FALSE(enabled("mnuLogin"));
    EXPECT_TRUE(window->menuItem(QStringLiteral("mnuLogin"))->shortcut().isEmpty());
    EXPECT_TRUE(enabled("mnuLogoff"));
    EXPECT_EQ(window->menuItem(QStringLiteral("mnuLogoff"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+L")));
    EXPECT_EQ(translations, 1);

    // Still no key shared by two actions of the window.
    QSet<QKeySequence> keys;
    // The search is recursive, so it covers every action below the window and not just the items
    // of the table. Actions without a key are skipped, or the empty key would count as shared.
    for (QAction *a : window->findChildren<QAction *>()) {
        if (a->shortcut().isEmpty())
            continue;
        EXPECT_FALSE(keys.contains(a->shortcut())) << a->objectName().toStdString();
        keys.insert(a->shortcut());
    }
}

TEST_F(MainWindowTest, LogoffClosesScreensLastFirstBeforeTheSessionEnds)
{
    registerAll();
    allRights = true;
    makeWindow();
    logIn();
    window->clickItem(QStringLiteral("mnuLayout"));
    window->clickItem(QStringLiteral("mnuZones"));
    window->clickItem(QStringLiteral("mnuOrders"));
    ASSERT_EQ(window->childScreens().size(), 3);

    window->clickItem(QStringLiteral("mnuLogoff"));
    // Screens close in reverse order of opening, and all of them before the session ends, so their
    // close handlers still run within the session. The user is reset last.
    EXPECT_EQ(log, QStringList({"close frmOrders", "close frmZones", "close frmLayout", "EndSession", "ResetUser"}));
    EXPECT_TRUE(window->childScreens().isEmpty());

    // The version now comes from the program itself, not from the login result that filled the
    // caption before.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Zarn5 - V") + GetVersionText(2) + QStringLiteral(" - not connected"));
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral(" - not connected")));
    TMainStatusBar *bar = window->staMain();
    EXPECT_EQ(bar->panelText(1), QStringLiteral("Disconnected"));
    // Logging off clears the name and the role, while the date in panel 4 and the text in panel 5
    // stay.
    EXPECT_TRUE(bar->panelText(2).isEmpty());
    EXPECT_TRUE(bar->panelText(3).isEmpty());
    EXPECT_EQ(bar->panelText(5), QStringLiteral("[STANDARD]"));
    EXPECT_FALSE(bar->panelText(4).isEmpty());

    EXPECT_TRUE(enabled("mnuLogin"));
    EXPECT_EQ(window->menuItem(QStringLiteral("mnuLogin"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+L")));
    EXPECT_FALSE(enabled("mnuLogoff"));
    EXPECT_TRUE(window->menuItem(QStringLiteral("mnuLogoff"))->shortcut().isEmpty());
    for (const TMenuItemDef &def : MainMenuItems()) {
        if (def.tag == 0) {
            EXPECT_FALSE(window->menuItem(def.itemName())->isEnabled()) << def.name;
        }
    }
}

TEST_F(MainWindowTest, FailedSessionEndIsShownAndStopsTheLogoff)
{
    ScopedScriptedMessages msgs;
    registerAll();
    allRights = true;
    makeWindow();
    logIn();
    const QString caption = window->windowTitle();
    // Set after the login, so the hook throws at the log off. The text of the exception must reach
    // the user unchanged as an error message.
    endSessionError = QStringLiteral("could not delete the session");
    window->clickItem(QStringLiteral("mnuLogoff"));
    ASSERT_EQ(msgs->count(), 1);
    EXPECT_EQ(msgs->last(), endSessionError);
    EXPECT_EQ(msgs->shown().front().type, TMsgDlgType::mtError);
    // The unchanged caption shows that the window did not go on to its disconnected state.
    EXPECT_EQ(window->windowTitle(), caption);
}

TEST_F(MainWindowTest, HiddenItemsStayHiddenWhateverTheRights)
{
    registerAll();
    allRights = true;
    makeWindow();
    logIn();
    for (const char *name : {"mnuDestHubs", "N37", "mnuSMTPEmail", "mnuZarnSovrelSetup", "mnuZarnSovrelSnapshot",
                             "N20", "N36", "mnuChangePassword", "mnuRepStoreOrder", "N39", "mnuRepSupplierPerf",
                             "N38", "mnuVIXReports", "NVIXSep"})
        EXPECT_FALSE(window->menuItem(QLatin1String(name))->isVisible()) << name;
    // These stay visible under the same rights, so hiding applies to particular items only.
    for (const char *name : {"mnuAutoRoute", "N40", "mnuOrderMenu", "mnuEditProductWeightDimension",
                             "mnuReplication", "N25", "mnuArchiveData"})
        EXPECT_TRUE(window->menuItem(QLatin1String(name))->isVisible()) << name;

    // Not even a shortcut or a direct trigger opens them.
    window->clickItem(QStringLiteral("mnuChangePassword"));
    // Every right is granted, so only being hidden can stop these clicks. The empty created map
    // proves that no factory ran.
    window->clickItem(QStringLiteral("mnuSMTPEmail"));
    EXPECT_TRUE(created.isEmpty());
}

TEST_F(MainWindowTest, TheImportAndExportServersShowOnlyForTheirRights)
{
    registerAll();
    makeWindow();
    struct Case {
        QStringList rights;
        bool importShown, exportShown;
    };
    const Case cases[] = {
        {{}, false, false},
        {{QStringLiteral("mnuImportServer")}, true, false},
        {{QStringLiteral("mnuExportedFiles")}, false, true},
        {{QStringLiteral("mnuImportServer"), QStringLiteral("mnuExportedFiles")}, true, true},
    };
    logIn();
    for (const Case &c : cases) {
        // The cases keep lists so that a failure message can join the names in a fixed order. The
        // window needs only the set.
        rights = QSet<QString>(c.rights.begin(), c.rights.end());
        window->ApplyAccessRights();
        const std::string what = c.rights.join(u',').toStdString();
        EXPECT_EQ(window->menuItem(QStringLiteral("mnuImportServer"))->isVisible(), c.importShown) << what;
        EXPECT_EQ(enabled("mnuImportServer"), c.importShown) << what;
        EXPECT_EQ(window->menuItem(QStringLiteral("mnuExportedFiles"))->isVisible(), c.exportShown) << what;
        // N12 is visible as soon as one of the two items is, and hidden when both are.
        EXPECT_EQ(window->menuItem(QStringLiteral("N12"))->isVisible(), c.importShown || c.exportShown) << what;
    }
    // Follows the case in which both rights were granted, so the click must be refused after the
    // right is withdrawn and work again once it returns.
    rights = {};
    window->ApplyAccessRights();
    window->clickItem(QStringLiteral("mnuImportServer"));
    EXPECT_TRUE(created.isEmpty());
    rights = {QStringLiteral("mnuImportServer")};
    window->ApplyAccessRights();
    window->clickItem(QStringLiteral("mnuImportServer"));
    EXPECT_EQ(created.value(QStringLiteral("TfrmImportServer")), 1);
}

TEST_F(MainWindowTest, TheMaintenanceMenuShowsOnlyForItsRight)
{
    registerAll();
    makeWindow();
    // Grants the item but not the menu it stands in. The menu stays hidden, and the click on the
    // item must be refused even though its own right is there.
    rights = {QStringLiteral("mnuDatabaseMaintenance")};
    logIn();
    EXPECT_FALSE(window->menuItem(QStringLiteral("mnuMaintenance"))->isVisible());
    window->clickItem(QStringLiteral("mnuDatabaseMaintenance"));
    EXPECT_TRUE(created.isEmpty());

    rights = {QStringLiteral("mnuMaintenance"), QStringLiteral("mnuDatabaseMaintenance")};
    window->ApplyAccessRights();
    EXPECT_TRUE(window->menuItem(QStringLiteral("mnuMaintenance"))->isVisible());
    EXPECT_TRUE(enabled("mnuMaintenance"));
    EXPECT_TRUE(enabled("mnuDatabaseMaintenance"));
    // The right to the menu does not pass down: an item without its own right stays disabled.
    EXPECT_FALSE(enabled("mnuDatabaseQueries"));
    window->clickItem(QStringLiteral("mnuDatabaseMaintenance"));
    EXPECT_EQ(created.value(QStringLiteral("TfrmDatabaseMaintenance")), 1);

    // With the items disabled, the menu disappears again instead of remaining visible but greyed
    // out.
    window->DisableMenuItems();
    EXPECT_FALSE(window->menuItem(QStringLiteral("mnuMaintenance"))->isVisible());
}

// A modal screen on the base form runs by the same path as a dialog: shown modally until
// it closes, then freed; nothing said.
TEST_F(MainWindowTest, AModalItemRunsAScreenOnTheBaseFormUntilItCloses)
{
    TdmMain dm; // a screen on the base form opens only on a connection
    ConfigureTestConnection(dm.dbMain());
    dm.dbMain().Open();
    QPointer<TModalForm> made;
    bool wasModal = false;
    RegisterCoreScreens(screens);
    // A later registration under the same class name replaces an earlier one, so this one has to
    // follow RegisterCoreScreens.
    screens.registerScreen(QStringLiteral("TfrmDatabaseMaintenance"), [&made](QWidget *owner) -> QWidget * {
        // The QPointer turns null when the form is destroyed, which is how the test sees that the
        // window freed it.
        made = new TModalForm(owner);
        return made.data();
    });
    makeWindow();
    rights = {QStringLiteral("mnuMaintenance"), QStringLiteral("mnuDatabaseMaintenance")};
    logIn();
    ScopedScriptedMessages messages;
    // Must be set up before the click, because the click returns only after the form has closed.
    answerModalOf<TModalForm>([&](TModalForm *form) { wasModal = form == made.data() && form->isVisible(); });
    window->clickItem(QStringLiteral("mnuDatabaseMaintenance"));
    EXPECT_TRUE(wasModal);
    EXPECT_TRUE(made.isNull());
    EXPECT_EQ(messages->count(), 0) << messages->last().toStdString();
}

TEST_F(MainWindowTest, OpeningMenusChecksTheConnectionAndReportsShowVIXBySetting)
{
    registerAll();
    makeWindow();
    for (const char *name : {"mnuProcess", "mnuEnquiries", "mnuOrderMenu", "mnuBasedata", "mnuSetup"}) {
        const int before = connectionChecks;
        // Emitting the signal runs the handlers of the menu without putting a pop-up on the
        // screen. Counting from a fresh start value ties the one check to this one menu.
        emit window->subMenu(QLatin1String(name))->aboutToShow();
        EXPECT_EQ(connectionChecks, before + 1) << name;
    }
    for (const char *name : {"mnuFile", "mnuEdit", "mnuWindows", "mnuHelp"}) {
        const int before = connectionChecks;
        emit window->subMenu(QLatin1String(name))->aboutToShow();
        EXPECT_EQ(connectionChecks, before) << name;
    }
    // True comes first and false second, so the items must be shown and then hidden again. A
    // setting read only once would fail the second round.
    for (bool setting : {true, false}) {
        vixReports = setting;
        const int before = connectionChecks;
        emit window->subMenu(QStringLiteral("mnuReports"))->aboutToShow();
        EXPECT_EQ(connectionChecks, before + 1);
        EXPECT_EQ(window->menuItem(QStringLiteral("mnuVIXReports"))->isVisible(), setting);
        EXPECT_EQ(window->menuItem(QStringLiteral("NVIXSep"))->isVisible(), setting);
    }
}

TEST_F(MainWindowTest, ModalItemRunsItsDialogAndFreesIt)
{
    QPointer<QWidget> dialog;
    // The class is not named after its item mnuTimingReport. Only child windows need matching
    // names, since a modal dialog is gone before anything has to find its item.
    screens.registerScreen(QStringLiteral("TfrmRepTiming"), [&](QWidget *owner) -> QWidget * {
        auto *d = new FakeDialog(owner);
        dialog = d;
        EXPECT_EQ(owner, window.get());
        return d;
    });
    allRights = true;
    makeWindow();
    logIn();
    window->clickItem(QStringLiteral("mnuTimingReport"));
    EXPECT_TRUE(dialog.isNull()); // shown, closed and freed before the click returned
    EXPECT_TRUE(window->childScreens().isEmpty());
}

TEST_F(MainWindowTest, ScreenThatRefusesToOpenShowsItsText)
{
    ScopedScriptedMessages msgs;
    struct Case { std::function<QWidget *()> make; int messages; };
    // An ordinary exception is shown to the user, whereas EAbort and a null result end the opening
    // silently.
    const Case cases[] = {
        {[]() -> QWidget * { throw Exception(QStringLiteral("Lost connection to the database.")); }, 1},
        {[]() -> QWidget * { throw EAbort(); }, 0},
        {[]() -> QWidget * { return nullptr; }, 0},
    };
    allRights = true;
    makeWindow();
    logIn();
    for (const Case &c : cases) {
        msgs->clear();
        // Registering the class again replaces the factory of the previous case. The reference to
        // c stays valid because the array lives until the test ends.
        screens.registerScreen(QStringLiteral("TfrmLayout"), [&c](QWidget *) { return c.make(); });
        window->clickItem(QStringLiteral("mnuLayout"));
        EXPECT_EQ(msgs->count(), c.messages);
        EXPECT_TRUE(window->childScreens().isEmpty());
    }
    EXPECT_EQ(msgs->count(), 0);
    // A failed opening leaves the item enabled, so the user can try again.
    EXPECT_TRUE(enabled("mnuLayout"));
}

TEST_F(MainWindowTest, WindowCommandsArrangeTheChildWindows)
{
    registerAll();
    allRights = true;
    makeWindow();
    // Tiling is checked in pixels, so the window needs a size and must be shown for its area to be
    // laid out.
    window->resize(1000, 800);
    window->show();
    logIn();
    window->clickItem(QStringLiteral("mnuLayout"));
    window->clickItem(QStringLiteral("mnuZones"));
    QMdiArea *mdi = window->mdiArea();
    // In order of creation, subs[0] is Layout and subs[1] is Zones, whichever of them is active.
    const QList<QMdiSubWindow *> subs = mdi->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(subs.size(), 2);

    EXPECT_EQ(window->menuItem(QStringLiteral("mnuNextWindow"))->shortcut(), QKeySequence(Qt::Key_F6));
    // The screen opened last would be active, so the first is activated to make the second the
    // expected next one.
    mdi->setActiveSubWindow(subs[0]);
    window->clickItem(QStringLiteral("mnuNextWindow"));
    EXPECT_EQ(mdi->activeSubWindow(), subs[1]);

    const QRect area = mdi->viewport()->rect();
    window->clickItem(QStringLiteral("mnuTileHorizontal"));
    // The height is halved in whole pixels and the last window takes the remainder. With a height
    // of 601 the first gets 300 and the second 301, so no gap is left at the bottom.
    EXPECT_EQ(subs[0]->geometry(), QRect(area.left(), area.top(), area.width(), area.height() / 2));
    EXPECT_EQ(subs[1]->geometry().bottom(), area.bottom());
    window->clickItem(QStringLiteral("mnuTileVertical"));
    EXPECT_EQ(subs[0]->geometry(), QRect(area.left(), area.top(), area.width() / 2, area.height()));
    EXPECT_EQ(subs[1]->geometry().right(), area.right());

    // The Windows menu lists the open windows after its commands.
    subs[1]->setWindowTitle(QStringLiteral("Zones"));
    QMenu *menu = window->subMenu(QStringLiteral("mnuWindows"));
    emit menu->aboutToShow();
    // Opened twice on purpose: the window entries must be replaced on each opening, not added to
    // those already there.
    emit menu->aboutToShow();
    QStringList texts;
    for (QAction *a : menu->actions())
        texts << a->text();
    // Four commands, a separator and two windows make 7. Entries left over from the first opening
    // would give at least 9.
    EXPECT_EQ(texts.size(), 4 + 1 + 2);
    EXPECT_EQ(texts.back(), QStringLiteral("&2 Zones"));
}

TEST_F(MainWindowTest, HintsGoToPanelZero)
{
    registerAll();
    allRights = true;
    makeWindow();
    logIn();
    window->clickItem(QStringLiteral("mnuLayout"));
    QStatusTipEvent tip(QStringLiteral("Select the active client here"));
    // Sent to the child screen, not to the main window, so the hint has to find its own way up to
    // the status bar.
    QCoreApplication::sendEvent(window->childScreens().front(), &tip);
    EXPECT_EQ(window->staMain()->panelText(0), QStringLiteral("Select the active client here"));
    EXPECT_EQ(window->staMain()->panelText(3), QStringLiteral("Supervisor"));
}

TEST_F(MainWindowTest, HintsOfControlsAndMenuItemsShowInPanelZero)
{
    registerAll();
    allRights = true;
    makeWindow();
    logIn();
    window->clickItem(QStringLiteral("mnuLayout"));
    QWidget *screen = window->childScreens().front();
    auto *clients = new QComboBox(screen);
    clients->setToolTip(QStringLiteral("Select the active client here"));
    // Has no hint and is a child of the combo box, so the search for a text must climb to its
    // parent.
    auto *plain = new QLabel(QStringLiteral("no hint"), clients);

    // Sends a bare event through the application, so the handlers run as they would for a mouse,
    // but without one.
    auto send = [](QWidget *w, QEvent::Type type) {
        QEvent event(type);
        QCoreApplication::sendEvent(w, &event);
    };
    send(clients, QEvent::Enter);
    EXPECT_EQ(window->staMain()->panelText(0), QStringLiteral("Select the active client here"));
    send(plain, QEvent::Enter); // a control without a hint of its own shows its parent's
    EXPECT_EQ(window->staMain()->panelText(0), QStringLiteral("Select the active client here"));
    // Leaving a control clears the panel, so an old hint does not stay behind.
    send(clients, QEvent::Leave);
    EXPECT_EQ(window->staMain()->panelText(0), QString());

    // A control of a dialog, a window of its own.
    QDialog dialog(window.get());
    auto *add = new QPushButton(QStringLiteral("Add"), &dialog);
    add->setToolTip(QStringLiteral("Add a dataset"));
    send(add, QEvent::Enter);
    EXPECT_EQ(window->staMain()->panelText(0), QStringLiteral("Add a dataset"));

    // A menu item with a hint, in a pop-up menu of a screen.
    QMenu popup(screen);
    QAction *item = popup.addAction(QStringLiteral("Delete line"));
    item->setStatusTip(QStringLiteral("Deletes the current line"));
    item->showStatusText(&popup);
    EXPECT_EQ(window->staMain()->panelText(0), QStringLiteral("Deletes the current line"));
    EXPECT_EQ(window->staMain()->panelText(3), QStringLiteral("Supervisor"));
}

TEST(StatusPanels, WidthsFollowTheirTexts)
{
    // Panels 1 to 4 get their text width plus 20 and panel 5 its plain width: 70, 50, 60, 90 and
    // 60, together 330. Panel 0 ignores its own 99 and takes what is left after another 15: 800 -
    // 330 - 15 = 455.
    EXPECT_EQ(StatusPanelWidths({99, 50, 30, 40, 70, 60}, 800), QList<int>({800 - 70 - 50 - 60 - 90 - 60 - 15, 70,
                                                                          50, 60, 90, 60}));
    // The same sum gives 200 - 345 = -145, so panel 0 stops at zero. The other panels keep their
    // widths even though they no longer fit.
    EXPECT_EQ(StatusPanelWidths({0, 50, 30, 40, 70, 60}, 200), QList<int>({0, 70, 50, 60, 90, 60}));
}
