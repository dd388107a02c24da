/*
 * Runs the data module TdmMain against the test database through login state, timer ticks, lost
 * links and the end of a session. Clock, tick count, last input and program end are replaced by
 * fixture members, so a test moves time by hand and then calls timConnectedTimer itself. One tick
 * may check in, probe or restore the connection, refresh the status panels and menus, or log out
 * an idle user. The testdb helper works over a connection of its own, so it sees committed data
 * only, still works when the module is disconnected, and can end the module's backend from
 * outside. Screen transactions opened in the tests show what the module must leave alone and what
 * it must roll back.
 */
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/business/uDictionary.h"
#include "core/shell/uScreenRegistry.h"
#include "core/business/uSettings.h"
#include "core/shell/udmMain.h"
#include "core/shell/ufrmMDIMain.h"
#include "platform/db/pgquery.h"
#include "scriptedmessages.h"
#include "pgtest.h"
#include "testdb.h"
#include "testvalues.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

namespace {

// A logged-in session on the test database, with the clock, the tick count and the
// last input under the test's control.
class DmMainTest : public ::testing::Test
{
protected:
    // Imitates a login without the login dialog. The sources come first because UpdateActivity
    // reads the clock, and the user and session ids have to be set before it because it writes to
    // that session's row.
    void SetUp() override
    {
        testdb::exec("insert into sysusers (uid, userno, username, usersurname, statusid) "
                     "values (701, 'T701', 'Tess', 'Tick', 1001)");
        dm = std::make_unique<TdmMain>();
        // The lambdas read the members at each call, so changing now, ticks or lastInput is enough
        // and nothing has to be set again.
        dm->SetClock([this] { return now; });
        dm->SetTickSource([this] { return ticks; });
        dm->SetLastInputSource([this] { return lastInput; });
        // Counts requests to end the program, which would otherwise stop the test run.
        dm->SetTerminateHook([this] { ++terminated; });

        TPgConnection &db = dm->dbMain();
        ConfigureTestConnection(db);
        db.Open();

        // Inserted over the helper's own connection and committed at once, so the module's
        // connection can see and update the row.
        connectionID = std::stoi(testdb::scalar(
            "insert into connections (connectionid, clientguid, appversion, uid, pid) "
            "values (nextval('gen_connectionid'), '{guid}', '5.0.0.1', 701, 1) returning connectionid"));
        gCore->User().FUID = 701;
        gCore->User().FConnectionID = connectionID;
        gSettings.IdleTimeoutEnabled = true;
        dm->SetConnectedSince(now);
        // Gives the tests a known starting point: the text "Login" and an activity time equal to
        // the test clock.
        dm->UpdateActivity(QStringLiteral("Login"));
        ASSERT_EQ(dm->LastActivity(), now);
    }

    // The window is linked to the data module and so goes first. The module follows before the
    // SQL, so that its connection no longer holds anything open when the rows are deleted. Rows
    // that carry the user's id are removed before the user.
    void TearDown() override
    {
        window.reset();
        dm.reset();
        gSettings.IdleTimeoutEnabled = false;
        testdb::exec("delete from function_durations where uid = 701; delete from connections where uid = 701;"
                     "delete from sysusers where uid = 701");
    }

    // Turns a database null into the word NULL so that it differs from an empty text. The column
    // name is pasted into the SQL, so pass only fixed names.
    std::string row(const char *column)
    {
        return testdb::scalar(std::string("select coalesce(") + column + "::text, 'NULL') from connections "
                              "where connectionid = " + std::to_string(connectionID));
    }

    // Moves the clock and the tick count together: advance(30) adds 30 seconds to one and 30,000
    // milliseconds to the other. Tests about idle time or durations change ticks or lastInput
    // directly instead.
    void advance(int seconds)
    {
        now = now.addSecs(seconds);
        ticks += quint64(seconds) * 1000;
        lastInput = ticks; // the user is busy unless a test says otherwise
    }

    // The main window with the one rights-gated item mnuClients available.
    void makeWindow()
    {
        // The screen is registered before the window is created, and the user's action is granted
        // before the window is linked. The action is held in upper case although the menu item is
        // called mnuClients.
        screens.registerScreen(QStringLiteral("TfrmClients"), [](QWidget *owner) { return new QWidget(owner); });
        window = std::make_unique<TfrmMDIMain>(screens);
        window->setRights({[](const QString &name) { return gCore->HasAction(name); },
                           [] { return gCore->HasClientAccess(); }});
        gCore->User().FActions = {QStringLiteral("MNUCLIENTS")};
        window->LinkDataModule(*dm);
    }

    bool clientsEnabled() const { return window->menuItem(QStringLiteral("mnuClients"))->isEnabled(); }

    QDateTime now{QDate(2024, 3, 1), QTime(9, 0, 0)};
    // Starts well above zero because the tests subtract idle times of up to 3,600,000 from this
    // unsigned value, which would otherwise wrap around to a huge number.
    quint64 ticks = 10'000'000;
    quint64 lastInput = 10'000'000;
    int terminated = 0;
    int connectionID = 0;
    std::unique_ptr<TdmMain> dm;
    TScreenRegistry screens;
    std::unique_ptr<TfrmMDIMain> window;
};

} // namespace

TEST_F(DmMainTest, CreationMakesTheProcessObjectsAndTheColourList)
{
    EXPECT_EQ(dmMain, dm.get());
    ASSERT_NE(gCore, nullptr);
    ASSERT_NE(gDictionary, nullptr);
    // Creating the module does not start the timer. Most time-based tests never start it either
    // and call the tick handler directly, which keeps real time out of the results.
    EXPECT_FALSE(dm->timConnected().isActive());
    EXPECT_EQ(dm->timConnected().interval(), 1000);
    EXPECT_EQ(dm->qryInsertFunctionDuration().SQL(),
              QStringLiteral("INSERT INTO FUNCTION_DURATIONS (FUNCTIONDESC, SQLSTMT, TICKS, UID)\n"
                             "VALUES (:FUNCTIONDESC, :SQLSTMT, :TICKS, :UID)"));

    ASSERT_EQ(gColumnColours.size(), 20);
    const QStringList yellow = {"GROUPNO", "DEPARTMENTNO", "DEPARTMENTDESC", "TYPENO", "TYPEDESC", "STYLENO",
                                "STYLEDESC", "COLOURCODE", "COLOURDESC", "SIZECODE", "SIZEDESC", "SKUNO"};
    const QStringList blue = {"CLIENTDESC", "CUSTOMERNO", "CUSTOMERDESC", "ITEMATT1",
                              "ITEMATT2",   "ITEMATT3",   "ITEMATT4",     "ITEMATT5"};
    // The first twelve entries take the first colour and the other eight the second, so index 12
    // is blue[0]. The order of the list is checked too.
    for (int i = 0; i < 20; ++i) {
        const QString expected = i < 12 ? yellow[i] + QStringLiteral("=$00D0FFFF")
                                        : blue[i - 12] + QStringLiteral("=$00FFE6D2");
        EXPECT_EQ(gColumnColours[i], expected) << i;
    }

    // A data module made afresh starts with an empty find history and the idle logout off.
    gSettings.FindHistory = {QStringLiteral("SKU1")};
    gSettings.IdleTimeoutEnabled = true;
    // Both are released before the new module is made. Assigning straight away would construct the
    // new module while the old one still existed, and the old one's end would then come after the
    // new one's start.
    window.reset();
    dm.reset();
    dm = std::make_unique<TdmMain>();
    EXPECT_TRUE(gSettings.FindHistory.isEmpty());
    EXPECT_FALSE(gSettings.IdleTimeoutEnabled);
    EXPECT_EQ(gCore->User().FUID, 0);
}

TEST_F(DmMainTest, UpdateActivityWritesTheTrimmedTextAndTheTime)
{
    advance(30);
    dm->UpdateActivity(QStringLiteral("  Order enquiry "));
    EXPECT_EQ(row("activitydesc"), "Order enquiry");
    // The column is 50 wide: a longer text is cut, not refused.
    dm->UpdateActivity(QStringLiteral(" Report, ") + QString(60, u'y'));
    // The text is trimmed before it is cut. " Report, " with 60 letters loses its leading blank,
    // and the first 50 characters are then the 8 of "Report, " and 42 letters. Cutting first would
    // leave only 41.
    EXPECT_EQ(row("activitydesc"), "Report, " + std::string(42, 'y'));
    EXPECT_EQ(dm->LastActivity(), now);
    // The stored time comes from the real present and not from the test clock, which stands in
    // March 2024. LastActivity, checked above, does follow the test clock.
    EXPECT_EQ(testdb::scalar("select (now() - activitydate < interval '1 minute')::text from connections "
                             "where connectionid = " + std::to_string(connectionID)),
              "true");
}

TEST_F(DmMainTest, UpdateActivityInsideAnOpenTransactionWritesAndShowsNothing)
{
    ScopedScriptedMessages messages;
    const QDateTime before = dm->LastActivity();
    TPgQuery screen(&dm->dbMain(), nullptr);
    StartQueryTransaction(screen, false);
    RunSQL(screen, QStringLiteral("insert into systemkeys (key_name, key_type, key_value) "
                                  "values ('DM_SCREEN_WORK', 'General', 'x')"));
    advance(30);
    // The activity text is not written inside a transaction that belongs to a screen. The call
    // gives up without a message and leaves LastActivity alone, since nothing was stored.
    dm->UpdateActivity(QStringLiteral("Despatching an order"));

    EXPECT_EQ(messages->count(), 0);
    EXPECT_EQ(dm->LastActivity(), before);
    ASSERT_TRUE(dm->dbMain().InTransaction()); // the screen's transaction is untouched
    EndQueryTransaction(screen, true);
    // The skipped text is not made up for later: after the screen commits, the row still says
    // Login.
    EXPECT_EQ(row("activitydesc"), "Login");
    EXPECT_EQ(testdb::scalar("select key_value from systemkeys where key_name = 'DM_SCREEN_WORK'"), "x");
    testdb::exec("delete from systemkeys where key_name = 'DM_SCREEN_WORK'");
}

TEST_F(DmMainTest, TheTimerChecksInAfterFourteenWholeMinutes)
{
    // 13 minutes and 59 seconds are 839 seconds and one short of the limit; 840 seconds reach it.
    const struct {
        int seconds;
        bool checkedIn;
    } cases[] = {{13 * 60 + 59, false}, {14 * 60, true}};
    for (const auto &c : cases) {
        // Each case starts from a new activity. Without this the second case would count from the
        // time left by the first.
        dm->UpdateActivity(QStringLiteral("Login"));
        const QDateTime start = now;
        advance(c.seconds);
        dm->timConnectedTimer();
        EXPECT_EQ(row("activitydesc"), c.checkedIn ? "[checked in]" : "Login") << c.seconds;
        EXPECT_EQ(dm->LastActivity(), c.checkedIn ? now : start) << c.seconds;
    }
}

TEST_F(DmMainTest, IdleLogoutComesAfterMoreThan1500SecondsWithoutInput)
{
    ScopedScriptedMessages messages;
    makeWindow();
    dm->timConnected().start();
    // The first tick notices the connection and enables the menu. Without it the later check that
    // the menu is disabled would prove nothing.
    dm->timConnectedTimer(); // connected: rights applied
    ASSERT_TRUE(clientsEnabled());

    // Idle time counts whole seconds: 1500.999 is still 1500.
    for (quint64 idleMs : {quint64(1'500'000), quint64(1'500'999)}) {
        // Division drops the fraction: 1,500,999 milliseconds are 1500 seconds, which is not more
        // than 1500. The next tick uses 1,501,000 and so reaches 1501.
        lastInput = ticks - idleMs;
        dm->timConnectedTimer();
        EXPECT_TRUE(dm->dbMain().Connected()) << idleMs;
        EXPECT_EQ(messages->count(), 0) << idleMs;
        EXPECT_EQ(terminated, 0) << idleMs;
    }

    // Sets only the clock, because the message prints the time of the disconnection. The idle time
    // comes from ticks and lastInput.
    now = QDateTime(QDate(2024, 3, 1), QTime(9, 25, 1));
    lastInput = ticks - 1'501'000;
    dm->timConnectedTimer();

    EXPECT_FALSE(dm->dbMain().Connected());
    EXPECT_FALSE(dm->timConnected().isActive());
    EXPECT_FALSE(clientsEnabled());
    EXPECT_EQ(testdb::scalar("select count(*) from connections where connectionid = " + std::to_string(connectionID)),
              "0");
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->shown()[0].type, TMsgDlgType::mtInformation);
    EXPECT_EQ(str(messages->last()),
              "You have exceeded your idle time of 25 minutes and have therefore been disconnected to free up "
              "resources on the server for other users.\r\n\r\n"
              "Please re-start Zarn if you need to continue your work.\r\n\r\n"
              "Disconnected on 01/03/2024 at 09:25:01");
    // The program is asked to end once, after the session row is gone, the timer has stopped and
    // the user has been told.
    EXPECT_EQ(terminated, 1);
}

namespace {
// A Qt message handler is a plain function pointer and cannot capture anything, so the collected
// warnings have to live outside the test.
QStringList gWarnings;
void collectWarning(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtWarningMsg)
        gWarnings.append(text);
}
} // namespace

TEST_F(DmMainTest, IdleLogoutRollsBackWhatIsOpenAndAlwaysEndsTheProgram)
{
    const struct {
        const char *what;
        bool rowCannotGo; // the server refuses to delete the session row
    } cases[] = {{"a screen's transaction open", false}, {"the session row cannot be deleted", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The case before ended with a logout, so the connection is closed and the user reset.
        // Each case needs a new connection, session row and user state.
        if (!dm->dbMain().Connected())
            dm->dbMain().Open();
        connectionID = std::stoi(testdb::scalar(
            "insert into connections (connectionid, clientguid, appversion, uid, pid) "
            "values (nextval('gen_connectionid'), '{guid}', '5.0.0.1', 701, 1) returning connectionid"));
        gCore->User().FUID = 701;
        gCore->User().FConnectionID = connectionID;
        terminated = 0;
        // The trigger refuses to delete this one session row and lets others go, so the logout
        // meets a real server error.
        if (c.rowCannotGo)
            testdb::exec("create function dm_keep_session() returns trigger language plpgsql as "
                         "$$ begin raise exception 'kept'; end $$;"
                         "create trigger dm_keep_session before delete on connections for each row "
                         "when (old.connectionid = " + std::to_string(connectionID) + ") "
                         "execute function dm_keep_session()");
        ScopedScriptedMessages messages;
        // Uncommitted work of a screen that is open at the moment of the logout. It must neither
        // block the logout nor be saved by it.
        TPgQuery screen(&dm->dbMain(), nullptr);
        StartQueryTransaction(screen, false);
        RunSQL(screen, QStringLiteral("insert into systemkeys (key_name, key_type) values ('DM_IDLE_WORK', 'General')"));

        gWarnings.clear();
        // The handler is in place for the one tick only, so warnings from the set-up or the checks
        // are not counted.
        const QtMessageHandler previous = qInstallMessageHandler(collectWarning);
        lastInput = ticks - 1'501'000;
        // The exception must not leave the tick, even when the delete is refused, or the steps
        // after it would be skipped and the program would stay open.
        EXPECT_NO_THROW(dm->timConnectedTimer());
        qInstallMessageHandler(previous);

        EXPECT_EQ(testdb::scalar("select count(*) from systemkeys where key_name = 'DM_IDLE_WORK'"), "0");
        EXPECT_FALSE(dm->dbMain().Connected());
        EXPECT_EQ(testdb::scalar("select count(*) from connections where connectionid = "
                                 + std::to_string(connectionID)),
                  c.rowCannotGo ? "1" : "0");
        // A refused delete leaves the row behind and one warning in the log. The user sees the
        // same single message in both cases.
        EXPECT_EQ(gWarnings.size(), c.rowCannotGo ? 1 : 0);
        EXPECT_EQ(gCore->User().FUID, 0);
        EXPECT_EQ(gCore->User().FConnectionID, 0);
        EXPECT_EQ(messages->count(), 1);
        EXPECT_TRUE(messages->last().startsWith("You have exceeded your idle time of 25 minutes"));
        EXPECT_EQ(terminated, 1);
        // Has to go before TearDown, whose own delete on connections the trigger would refuse as
        // well.
        if (c.rowCannotGo)
            testdb::exec("drop trigger dm_keep_session on connections; drop function dm_keep_session()");
    }
}

TEST_F(DmMainTest, WithoutASessionThePingNeverConnects)
{
    dm->dbMain().Close();
    gCore->ResetUser();
    // Ten seconds are more than the five allowed in the second ping, so that ping cannot rely on a
    // recent check. Only the missing session keeps it from connecting.
    advance(10);
    EXPECT_FALSE(dm->PingConnection(0));
    EXPECT_FALSE(dm->dbMain().Connected());
    dm->PingConnection(5);
    EXPECT_FALSE(dm->dbMain().Connected());
}

TEST_F(DmMainTest, IdleTimeDoesNotCountWhileTheIdleLogoutIsOff)
{
    ScopedScriptedMessages messages;
    gSettings.IdleTimeoutEnabled = false;
    // An hour without input, 3600 seconds and far past the limit, so the switched-off setting is
    // the one thing that prevents the logout.
    lastInput = ticks - 3'600'000;
    dm->timConnectedTimer();
    EXPECT_TRUE(dm->dbMain().Connected());
    EXPECT_EQ(terminated, 0);
}

TEST_F(DmMainTest, InputAnywhereInTheApplicationResetsTheIdleTime)
{
    dm->SetLastInputSource({}); // back to the application-wide input filter
    // Ticks move without advance, as no input takes place. 2,000,000 milliseconds are 2000
    // seconds; the check is "at least" because the last recorded input may be older than the start
    // value.
    ticks += 2'000'000;
    EXPECT_GE(dm->IdleSeconds(), 2000);
    QWidget anywhere;
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    // The widget belongs to no window of the program and is never shown. The key press still
    // counts because a filter on the application object sees events on their way to any widget.
    QCoreApplication::sendEvent(&anywhere, &key);
    EXPECT_EQ(dm->RecordedInputTick(), ticks);
    EXPECT_EQ(dm->IdleSeconds(), 0);
}

TEST_F(DmMainTest, StatusPanelsShowTheConnectionTimeAndTheClock)
{
    makeWindow();
    // 3 hours, 4 minutes and 5 seconds after 09:00:00 it is 12:04:05. The connection panel shows
    // the seconds and the clock panel leaves them out.
    advance(3 * 3600 + 4 * 60 + 5);
    dm->timConnectedTimer();
    EXPECT_EQ(str(window->staMain()->panelText(1)), "Connected 03:04:05");
    EXPECT_EQ(str(window->staMain()->panelText(4)), "01/03/2024 12:04");
}

TEST_F(DmMainTest, PingWithAMinimumAgeTrustsARecentCheck)
{
    ASSERT_TRUE(dm->PingConnection(0));
    EXPECT_EQ(dm->LastConnectionCheck(), now);

    // A closed connection shows whether the probe went to the server.
    advance(4);
    dm->dbMain().Close();
    // The last check is 4 seconds old and younger than the 5 allowed, so the answer is true
    // without contacting the server. The connection staying closed proves it.
    EXPECT_TRUE(dm->PingConnection(5));
    EXPECT_FALSE(dm->dbMain().Connected());

    advance(1);
    // At exactly 5 seconds the earlier check is no longer recent enough. The ping goes to the
    // server, reopens the connection and records the new time.
    EXPECT_TRUE(dm->PingConnection(5));
    EXPECT_TRUE(dm->dbMain().Connected());
    EXPECT_EQ(dm->LastConnectionCheck(), now);
}

TEST_F(DmMainTest, ADeletedSessionRowDoesNotFailTheProbe)
{
    // The probe asks whether the server answers, so finding no session row to update still counts
    // as success.
    testdb::exec("delete from connections where connectionid = " + std::to_string(connectionID));
    advance(1);
    EXPECT_TRUE(dm->PingConnection(0));
    EXPECT_EQ(dm->LastConnectionCheck(), now);
}

TEST_F(DmMainTest, PingInsideAScreensTransactionFailsQuietlyAndLeavesItOpen)
{
    ScopedScriptedMessages messages;
    const QDateTime before = dm->LastConnectionCheck();
    dm->dbMain().StartTransaction();
    advance(1);
    // The ping reports failure because it cannot do its work inside a transaction it did not
    // start. It keeps the time of the last check, so the next ping does not take this attempt for
    // a good one.
    EXPECT_FALSE(dm->PingConnection(0));
    EXPECT_TRUE(dm->dbMain().InTransaction());
    EXPECT_EQ(dm->LastConnectionCheck(), before);
    EXPECT_EQ(messages->count(), 0);
    dm->dbMain().Rollback();
}

TEST_F(DmMainTest, TheTimerProbesWhenTheSecondsSinceTheActivityAreAMultipleOf20)
{
    const QDateTime checked = dm->LastConnectionCheck();
    advance(19);
    dm->timConnectedTimer();
    EXPECT_EQ(dm->LastConnectionCheck(), checked);
    // The seconds count from the activity set in SetUp: 19 leaves a remainder when divided by 20,
    // and 20 does not.
    advance(1);
    dm->timConnectedTimer();
    EXPECT_EQ(dm->LastConnectionCheck(), now);
}

TEST_F(DmMainTest, ADroppedConnectionShowsReconnectingAndComesBack)
{
    makeWindow();
    dm->timConnectedTimer();
    ASSERT_TRUE(dm->ConnectedState());
    ASSERT_TRUE(clientsEnabled());

    // The connection is gone and the server cannot be reached for now.
    const int port = dm->dbMain().Port();
    dm->dbMain().Close();
    // A port where the server does not listen makes the reconnection fail, as an outage would. The
    // real port was kept above so that the server can come back.
    dm->dbMain().SetPort(1);
    advance(1);
    dm->timConnectedTimer();
    EXPECT_FALSE(dm->ConnectedState());
    EXPECT_FALSE(clientsEnabled());
    EXPECT_EQ(str(window->staMain()->panelText(1)), "Reconnecting... ");
    // The connection timeout is 5 while the module is trying to reconnect and goes back to 15 once
    // it has succeeded, as checked below.
    EXPECT_EQ(dm->dbMain().ConnectionTimeout(), 5);

    // The server is back: the next tick reconnects, the one after restores the rights.
    dm->dbMain().SetPort(port);
    advance(1);
    // Recovery takes two ticks. This one reopens the connection while the menu is still disabled,
    // and the next finds it open and applies the rights again.
    dm->timConnectedTimer();
    EXPECT_TRUE(dm->dbMain().Connected());
    EXPECT_EQ(dm->dbMain().ConnectionTimeout(), 15);
    EXPECT_FALSE(clientsEnabled());
    advance(1);
    dm->timConnectedTimer();
    EXPECT_TRUE(dm->ConnectedState());
    EXPECT_TRUE(clientsEnabled());
    // Three advances of one second each, counted from the original login. Losing and regaining the
    // connection does not restart the time shown.
    EXPECT_EQ(str(window->staMain()->panelText(1)), "Connected 00:00:03");
}

TEST_F(DmMainTest, ALostConnectionIsReestablishedAndTheInterruptedCallStillFails)
{
    RunSQL(dm->qry1(), QStringLiteral("select pg_backend_pid()"));
    const std::string pid = str(dm->qry1().Fields(0).AsString());
    // Ends the module's backend from the helper's connection and waits up to 10,000 milliseconds
    // for it to be gone. Without the wait the next statement might still reach the old backend.
    testdb::scalar("select pg_terminate_backend(" + pid + ", 10000)");
    try {
        // The module reconnects but does not repeat the statement, so the caller must learn from
        // the exception that it was not carried out.
        RunSQL(dm->qry1(), QStringLiteral("select 1"));
        FAIL() << "the interrupted statement must fail";
    } catch (const EPgError &e) {
        EXPECT_TRUE(e.connectionLost());
    }
    ASSERT_TRUE(dm->dbMain().Connected());
    RunSQL(dm->qry1(), QStringLiteral("select pg_backend_pid()"));
    // A different process id proves that a new backend is answering.
    EXPECT_NE(str(dm->qry1().Fields(0).AsString()), pid);
}

TEST_F(DmMainTest, EveryServerErrorReachesTheUserWithItsText)
{
    testdb::exec("create table if not exists dm_guarded (n int);"
                 "create or replace function dm_guard() returns trigger language plpgsql as "
                 "$$ begin raise exception 'Bin DM-1 is full'; end $$;"
                 "drop trigger if exists dm_guard on dm_guarded;"
                 "create trigger dm_guard before insert on dm_guarded for each row execute function dm_guard()");
    // Stored beforehand so that the first case runs into a duplicate key.
    RunSQL(dm->qry1(), QStringLiteral("insert into systemkeys (key_name, key_type) values ('DM_DUP', 'General')"));
    // The last three cases raise the codes for a deadlock, an unavailable lock and a server
    // shutdown by hand. The connection itself stays up, so what is tested is that these codes do
    // not hide the server's own text.
    const struct {
        const char *sql;
        const char *state;
        const char *text; // the start of what the user reads
    } cases[] = {
        {"insert into systemkeys (key_name, key_type) values ('DM_DUP', 'General')", "23505", "duplicate key"},
        {"insert into dm_guarded values (1)", "P0001", "Bin DM-1 is full"},
        {"select 'x'::int", "22P02", "invalid input syntax"},
        {"select * from dm_no_such_table", "42P01", "relation \"dm_no_such_table\" does not exist"},
        {"do $$ begin raise exception 'Deadlock on DM' using errcode = '40P01'; end $$", "40P01", "Deadlock on DM"},
        {"do $$ begin raise exception 'Row DM is locked' using errcode = '55P03'; end $$", "55P03", "Row DM is locked"},
        {"do $$ begin raise exception 'DM shutting down' using errcode = '57P01'; end $$", "57P01", "DM shutting down"},
    };
    ScopedScriptedMessages messages;
    for (const auto &c : cases) {
        messages->clear();
        try {
            RunSQL(dm->qry1(), QString::fromUtf8(c.sql));
            // Notes the failure and goes on, where FAIL would end the test and skip the remaining
            // statements and the clean-up.
            ADD_FAILURE() << c.sql << " must fail";
        } catch (const EPgError &e) {
            EXPECT_EQ(str(e.sqlState()), c.state) << c.sql;
        } catch (const EAbort &) {
            ADD_FAILURE() << c.sql << " ended as the silent abort";
        }
        // What a screen action does with what it raised.
        ShowErrorsOf([&] { RunSQL(dm->qry1(), QString::fromUtf8(c.sql)); });
        ASSERT_EQ(messages->count(), 1) << c.sql;
        // rfind with start position 0 can only match at the beginning, so the message must start
        // with the expected text. The server may add details after it.
        EXPECT_EQ(str(messages->last()).rfind(c.text, 0), 0u) << str(messages->last());
    }
    testdb::exec("delete from systemkeys where key_name = 'DM_DUP'; drop table dm_guarded; drop function dm_guard()");
}

TEST_F(DmMainTest, AWriteAfterTheLinkDroppedInsideATransactionNeverCommitsAlone)
{
    testdb::exec("create table if not exists dm_abc (step text)");
    TPgQuery &q = dm->qry1();
    // Asks for the process id with another query object on the same connection, which leaves q and
    // its transaction undisturbed. The helper's connection then ends that backend.
    const auto killBackend = [&] {
        RunSQL(dm->qryActivityUpdate(), QStringLiteral("select pg_backend_pid()"));
        const std::string pid = str(dm->qryActivityUpdate().Fields(0).AsString());
        dm->qryActivityUpdate().Close();
        testdb::scalar("select pg_terminate_backend(" + pid + ", 10000)");
    };
    const QString lost = TPgConnection::TransactionLostMessage();
    // The older form, ended by EndQueryTransaction, and the guard.
    for (const bool guard : {false, true}) {
        testdb::exec("delete from dm_abc");
        {
            // Optional, so that the guard object exists in one of the two forms only. The
            // enclosing block ends it before the checks that follow, and its destruction has to
            // clean up after the failed commit.
            std::optional<TQueryTransaction> transaction;
            if (guard)
                transaction.emplace(StartQueryTransaction(q, false));
            else
                StartQueryTransaction(q, false);
            RunSQL(q, QStringLiteral("insert into dm_abc values ('A')"));
            killBackend();
            try {
                RunSQL(q, QStringLiteral("insert into dm_abc values ('B')"));
                ADD_FAILURE() << "B must fail";
            } catch (const EPgError &e) {
                EXPECT_TRUE(e.connectionLost());
                EXPECT_EQ(e.message(), lost);
            }
            ASSERT_TRUE(dm->dbMain().Connected()); // reconnected as before
            // The new connection has no transaction on the server, yet the module still reports
            // one. This keeps later statements from running alone until the caller has ended the
            // old transaction.
            EXPECT_TRUE(dm->dbMain().InTransaction());
            // The lost transaction is no reason for a joining routine to run on its own.
            EXPECT_THROW(StartQueryTransaction(q, true), EPgError);
            // Must pass without an exception and without touching the lost transaction. The
            // activity text is dropped, as it is in any open transaction.
            dm->UpdateActivity(QStringLiteral("during the lost transaction"));
            try {
                // This is the statement at risk: on the new connection it would run in a
                // transaction of its own and be saved although A was lost with the old backend.
                RunSQL(q, QStringLiteral("insert into dm_abc values ('C')"));
                ADD_FAILURE() << "C must fail";
            } catch (const EPgError &e) {
                EXPECT_EQ(e.message(), lost);
            }
            try {
                if (guard)
                    transaction->Commit();
                else
                    EndQueryTransaction(q, true);
                ADD_FAILURE() << "the commit must fail";
            } catch (const EPgError &e) {
                EXPECT_EQ(e.message(), lost);
            }
            // The failed commit does not end the older form by itself, so the caller still has to
            // roll back. The guard does this when it goes out of scope.
            if (!guard)
                EndQueryTransaction(q, false);
        }
        EXPECT_FALSE(dm->dbMain().TransactionLost()) << guard;
        EXPECT_FALSE(dm->dbMain().InTransaction()) << guard;
        // A went with the old backend, B met the broken link and C was refused, so none of them
        // may be stored.
        EXPECT_EQ(testdb::scalar("select count(*) from dm_abc"), "0") << guard;
        // Ended, the connection works as ever.
        RunSQLInTransaction(q, QStringLiteral("insert into dm_abc values ('D')"));
        EXPECT_EQ(testdb::scalar("select string_agg(step, ',') from dm_abc"), "D") << guard;
    }
    testdb::exec("drop table dm_abc");
}

TEST_F(DmMainTest, AcceptingADeliveryInsideALostTransactionRaisesAndStoresNothing)
{
    // Builds an order, an advice and a delivery that point at one another. The delivery needs the
    // ids of the other two first, so their links back to it are set by the update afterwards.
    const std::string po = testdb::scalar("insert into poheader (poid, statusid) values (nextval('gen_poid'), 1020) "
                                          "returning poid");
    const std::string asn = testdb::scalar("insert into asnheader (asnid) values (nextval('gen_asnid')) returning asnid");
    const std::string id = testdb::scalar(
        "insert into deliveryheader (deliveryid, poid, asnid, statusid, holdforqc) values (nextval('gen_deliveryid'), "
        + po + ", " + asn + ", 1040, 0) returning deliveryid");
    testdb::exec("update poheader set deliveryid = " + id + " where poid = " + po + ";"
                 "update asnheader set deliveryid = " + id + " where asnid = " + asn + ";"
                 "insert into deliveryline (deliveryid, receivedqty, stagedqty) values (" + id + ", 0, 0)");
    const auto status = [&] { return testdb::scalar("select statusid from deliveryheader where deliveryid = " + id); };

    TPgQuery &q = dm->qry1();
    StartQueryTransaction(q, false);
    RunSQL(q, QStringLiteral("update deliveryheader set holdforqc = 0 where deliveryid = ") + QString::fromStdString(id));
    RunSQL(dm->qryActivityUpdate(), QStringLiteral("select pg_backend_pid()"));
    testdb::scalar("select pg_terminate_backend(" + str(dm->qryActivityUpdate().Fields(0).AsString()) + ", 10000)");
    // The first statement after the backend has gone discovers the loss. From here on the
    // transaction counts as lost.
    EXPECT_THROW(RunSQL(q, QStringLiteral("select 1")), EPgError);

    ScopedScriptedMessages messages;
    messages->answer(mrYes); // would accept the empty delivery, were it asked
    try {
        gCore->AcceptDelivery(q, std::stoi(id));
        ADD_FAILURE() << "the delivery was accepted on its own";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), TPgConnection::TransactionLostMessage());
    }
    // The call failed before it reached its question, so the user is not asked about something
    // that cannot be saved.
    EXPECT_EQ(messages->count(), 0);
    // Rolling back clears the lost state. Until the owner of the transaction does this, work on
    // the connection keeps failing.
    EndQueryTransaction(q, false);
    EXPECT_EQ(status(), "1040");

    // Once the caller has ended the lost transaction, the same call works as ever.
    messages->clear();
    // The messages were cleared, so the answer has to be given again. This time the question is
    // asked and the status goes from 1040 to 1042.
    messages->answer(mrYes);
    EXPECT_TRUE(gCore->AcceptDelivery(q, std::stoi(id)));
    EXPECT_EQ(status(), "1042");
    // The links from order and advice to the delivery are emptied first, because the rows refer to
    // each other and could not be deleted in a simple order.
    testdb::exec("update poheader set deliveryid = null where poid = " + po + ";"
                 "update asnheader set deliveryid = null where asnid = " + asn + ";"
                 "delete from deliveryline where deliveryid = " + id + ";"
                 "delete from deliveryheader where deliveryid = " + id + ";"
                 "delete from poheader where poid = " + po + "; delete from asnheader where asnid = " + asn);
}

TEST_F(DmMainTest, ACommitWhoseAnswerIsLostIsReportedInDoubt)
{
    // The backend ends itself while committing, so the answer to COMMIT never comes.
    testdb::exec("create table if not exists dm_doubt (n int);"
                 "create or replace function dm_doubt_end() returns trigger language plpgsql as "
                 "$$ begin perform pg_terminate_backend(pg_backend_pid()); perform pg_sleep(5); return null; end $$;"
                 "drop trigger if exists dm_doubt_end on dm_doubt;"
                 "create constraint trigger dm_doubt_end after insert on dm_doubt deferrable initially deferred "
                 "for each row execute function dm_doubt_end()");
    TPgQuery &q = dm->qry1();
    // The trigger is deferred, so the insert below succeeds and the backend ends only while
    // handling COMMIT. The sleep in the trigger gives the termination time to take effect.
    TQueryTransaction transaction = StartQueryTransaction(q, false);
    RunSQL(q, QStringLiteral("insert into dm_doubt values (1)"));
    try {
        transaction.Commit();
        FAIL() << "the commit must fail";
    } catch (const EPgError &e) {
        // The message differs from that of a lost transaction. When the answer to COMMIT is
        // missing, the client cannot know whether the server finished, so it must not claim that
        // the work was lost.
        EXPECT_EQ(e.message(), TPgConnection::CommitInDoubtMessage());
        EXPECT_TRUE(e.connectionLost());
    }
    // Nothing lost is left pending: the transaction is over, saved or not.
    EXPECT_FALSE(dm->dbMain().TransactionLost());
    RunSQL(q, QStringLiteral("select 1"));
    testdb::exec("drop table dm_doubt; drop function dm_doubt_end()");
}

TEST_F(DmMainTest, HostNotFoundWhileConnectedShowsTheConnectionMessage)
{
    ScopedScriptedMessages messages;
    const struct {
        bool connectedBefore;
        bool raised;
        int shown;
    } cases[] = {{false, true, 0}, {true, false, 1}};
    // The order of the cases matters: the first relies on no tick having run yet, and the second
    // runs one to make the module count as connected.
    for (const auto &c : cases) {
        messages->clear();
        if (c.connectedBefore)
            dm->timConnectedTimer();
        ASSERT_EQ(dm->ConnectedState(), c.connectedBefore);
        EPgError notFound(QStringLiteral("could not translate host name"), QStringLiteral("08001"));
        notFound.setErrorCode(11001);
        bool raise = true;
        // The second argument goes in as true and may be changed. Before a connection is known it
        // stays true and the caller reports the error; afterwards the handler shows its own
        // message and clears the flag, so the user does not read it twice.
        dm->dbMainError(notFound, raise);
        EXPECT_EQ(raise, c.raised) << c.connectedBefore;
        ASSERT_EQ(messages->count(), c.shown) << c.connectedBefore;
        if (c.shown) {
            EXPECT_EQ(str(messages->last()), "Connection Error: Cannot connect to the database.\r\n\r\n"
                                             "Please check your internet connection and try again");
        }
    }
}

TEST_F(DmMainTest, EndSessionDeletesTheRowDisconnectsAndLocksTheMenus)
{
    makeWindow();
    // This tick enables the menu, so the disabled state after EndSession is a real change.
    dm->timConnectedTimer();
    dm->timConnected().start();
    dm->EndSession();
    EXPECT_FALSE(dm->timConnected().isActive());
    EXPECT_FALSE(dm->dbMain().Connected());
    EXPECT_FALSE(clientsEnabled());
    EXPECT_EQ(testdb::scalar("select count(*) from connections where connectionid = " + std::to_string(connectionID)),
              "0");
}

TEST_F(DmMainTest, EndSessionWhoseDeleteFailsStillEndsTheSessionAndRaisesAfterwards)
{
    makeWindow();
    dm->timConnectedTimer();
    TPgQuery screen(&dm->dbMain(), nullptr);
    // The open transaction makes the deletion of the session row fail, since that needs a
    // transaction of its own.
    StartQueryTransaction(screen, false);
    RunSQL(screen, QStringLiteral("insert into systemkeys (key_name, key_type) values ('DM_LEFT_OPEN', 'General')"));
    try {
        // The error is held back until the connection is closed and the menus are locked, and only
        // then raised. Raising it at once would leave the user half logged in.
        dm->EndSession();
        FAIL() << "the refused delete must reach the caller";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("SYSERR146: Transaction already started"));
    }
    EXPECT_FALSE(dm->dbMain().Connected());
    EXPECT_FALSE(clientsEnabled());
    // Closing the connection discarded the screen's uncommitted row. The session row is left for
    // TearDown, which deletes by user id.
    EXPECT_EQ(testdb::scalar("select count(*) from systemkeys where key_name = 'DM_LEFT_OPEN'"), "0");
}

TEST_F(DmMainTest, FunctionDurationsAreLoggedInMilliseconds)
{
    dm->StartFunctionTimer();
    // Only the tick count moves, because durations are the difference between two tick values:
    // 1234 is logged as 1234 milliseconds. A statement text of blanks is stored as null.
    ticks += 1234;
    dm->LogFunctionDuration(QStringLiteral("ShowNewOrders"), QStringLiteral("  "));
    dm->StartFunctionTimer();
    ticks += 7;
    dm->LogFunctionDuration(QStringLiteral("ProcessMovements"), QStringLiteral("select 1"));
    EXPECT_EQ(testdb::scalar("select string_agg(functiondesc || '|' || coalesce(sqlstmt, 'NULL') || '|' || ticks "
                             "|| '|' || uid, ';' order by logid) from function_durations where uid = 701"),
              "ShowNewOrders|NULL|1234|701;ProcessMovements|select 1|7|701");

    // Inside a screen's transaction nothing is written, and nothing fails.
    TPgQuery screen(&dm->dbMain(), nullptr);
    StartQueryTransaction(screen, false);
    // Logging is a side matter and must not disturb the screen's work, so inside an open
    // transaction the entry is dropped. The count of 2 below shows that it is not written later
    // either.
    EXPECT_NO_THROW(dm->LogFunctionDuration(QStringLiteral("ShowNewOrders"), {}));
    EXPECT_TRUE(dm->dbMain().InTransaction());
    EndQueryTransaction(screen, false);
    EXPECT_EQ(testdb::scalar("select count(*) from function_durations where uid = 701"), "2");
}
