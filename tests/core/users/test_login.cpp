#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/users/uLogin.h"
#include "core/business/uSettings.h"
#include "core/shell/udmMain.h"
#include "core/users/ufrmLogin.h"
#include "platform/os/settingsstore.h"
#include "scriptedmessages.h"
#include "pgtest.h"
#include "testdb.h"
#include "tools/standin/standinprocess.h"
#include "testvalues.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QPushButton>
#include <QKeyEvent>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <memory>
#include <string>

using standin::StandinProcess;

namespace {

// Has to return void, because ASSERT_TRUE leaves the enclosing function with a plain return. A
// file that cannot be opened therefore ends this helper with a recorded failure, while the caller
// carries on.
void writeOwnerOnly(const QString &path, const QByteArray &data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Binding port 0 lets the system choose a free port. The number has to be read before close(),
// because serverPort() returns 0 once the server no longer listens. The tests use the result as an
// address where nothing answers.
quint16 closedPort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    const quint16 port = s.serverPort();
    s.close();
    return port;
}

// One site entry of the users file. Host, database and credentials are those of the test database,
// so a login that succeeds really connects there; a port without a listener turns the same entry
// into a site that cannot be reached.
QJsonObject site(int id, const QString &name, const QString &port)
{
    return {{"siteID", id},
            {"siteName", name},
            {"siteServer", TestDbParam("host")},
            {"siteDatabase", TestDbParam("dbname")},
            {"siteSchema", "public"},
            {"siteUsername", TestDbParam("user")},
            {"sitePassword", TestDbParam("password")},
            {"sitePort", port}};
}

// One account of the users file, with the password "pw" for each of them. The authUID is what the
// login looks up in sysusers.authuid, and the session ID is longer than the part the client keeps.
QJsonObject user(const QString &email, int authUID, const QJsonArray &sites)
{
    return {{"email", email},
            {"password", "pw"},
            {"authUID", authUID},
            {"sessionID", "5b1e0c55-8f0e-4a1b-9d1e-0123456789ab-and-more"},
            {"sites", sites}};
}

const QString kToken = QStringLiteral("0123456789abcdef0123456789abcdef");

// The authentication stand-in with the test users, shared by the whole suite.
class LoginTest : public ::testing::Test
{
protected:
    // Runs once, before the first test of the suite. The files are written before the process
    // starts because it receives their paths on its command line.
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        const QString port = TestDbParam("port");
        // SetUp gives authUID 880101 to the active user 8801 and 880102 to the inactive user 8802;
        // no local user has 880199. The accounts on 880101 differ in their sites: one, two, none,
        // or one on a port where nothing listens.
        const QJsonArray users{
            user("ok.user@site.info", 880101, {site(1, "Main", port)}),
            user("a.b-c@x-y.co.za", 880101, {site(2, "North", port), site(3, "South", port)}),
            user("inactive@site.info", 880102, {site(1, "Main", port)}),
            user("ghost@site.info", 880199, {site(1, "Main", port)}),
            user("dead@site.info", 880101, {site(4, "Dead", QString::number(closedPort()))}),
            user("nosites@site.info", 880101, {}),
        };
        writeOwnerOnly(dir->filePath("users.json"), QJsonDocument(QJsonObject{{"users", users}}).toJson());
        writeOwnerOnly(dir->filePath("token"), kToken.toLatin1());
        writeOwnerOnly(dir->filePath("installation.ini"), "[General]\nApiAccessToken=" + kToken.toLatin1() + "\n");
        server = new StandinProcess("zarn5-authapi-standin", QStringList{"--users", dir->filePath("users.json"),
                                                                         "--token-file", dir->filePath("token")});
    }

    // The process goes before the directory that holds the files it was started with. The pointers
    // return to null so that nothing dangling is left between two runs of the suite.
    static void TearDownTestSuite()
    {
        delete server;
        delete dir;
        server = nullptr;
        dir = nullptr;
    }

    // The order follows the keys: the level comes first because its id goes into the action and
    // user rows. The server status row is copied aside before it is changed to a state that admits
    // a login, and the service is built last, when settings and data module are ready.
    void SetUp() override
    {
        testdb::exec("insert into accesslevels (accesslevelid, accesslevelname, accesslevelrank) "
                     "values (nextval('gen_accesslevelid'), 'Login testers', 40)");
        // The key comes from a sequence, so it is read back by name and kept as text to be joined
        // into the later statements.
        levelID = testdb::scalar("select accesslevelid from accesslevels where accesslevelname = 'Login testers'");
        // Exactly two actions, which is the number the success test expects to find in the session
        // user.
        testdb::exec("insert into accesslevels_actions (accesslevelid, actid) select " + levelID
                     + ", actid from actions where actname in ('mnuDeliveries', 'mnuIntake')");
        // The blanks around "Lena" are there to show that the login trims the name it loads.
        // Status 1001 is accepted by the login and 1002 is refused as inactive.
        testdb::exec("insert into sysusers (uid, userno, username, usersurname, statusid, accesslevelid, authuid) values "
                     "(8801, 'L8801', '  Lena  ', 'Login', 1001, " + levelID + ", 880101), "
                     "(8802, 'L8802', 'Ina', 'Inactive', 1002, " + levelID + ", 880102)");
        // The site's own status row comes back as it was after each test.
        testdb::exec("drop table if exists login_test_serverstatus;"
                     "create table login_test_serverstatus as select * from serverstatus;"
                     "update serverstatus set allownewconnections = 1, connectiondeniedmessage = null, "
                     "minversion = '4.0.104.0'");

        platform::setCurrentUserStore(&store);
        LoadConnectionSettings(store);
        gSettings.ActiveDataset.ServerIP = apiURL();

        dm = std::make_unique<TdmMain>();
        service = std::make_unique<TLoginService>(*dm);
        service->CreateHttpClient(kToken);
        service->OnStatus = [this](const QString &t) { statuses.append(t); };
        service->OnSiteNames = [this](const QStringList &names) { siteNames = names; };
        service->OnClearSiteField = [this] { ++siteFieldCleared; };
        // Replaces the real wait between connection attempts. The retries then take no time, and
        // their number and length can still be checked.
        service->Sleep = [this](int ms) { sleeps.append(ms); };
        service->OnUpdateRequired = [this](const QString &v) { updateOffered = v; };
    }

    // The service was built on a reference to the data module, so it is released first. The
    // current user store points at a member of this fixture and has to be cleared before that
    // member is destroyed.
    void TearDown() override
    {
        service.reset();
        dm.reset();
        platform::setCurrentUserStore(nullptr);
        gSettings = TSettings();
        // Rows that refer to others go first: connections before users, actions before their
        // level. The saved server status row is then put back and its copy dropped, so the next
        // SetUp can create the copy again.
        testdb::exec("delete from connections where uid in (8801, 8802); delete from sysusers where uid in (8801, 8802);"
                     "delete from accesslevels_actions where accesslevelid = " + levelID + ";"
                     "delete from accesslevels where accesslevelid = " + levelID + ";"
                     "delete from serverstatus; insert into serverstatus select * from login_test_serverstatus;"
                     "drop table login_test_serverstatus");
    }

    static QString apiURL() { return QStringLiteral("http://127.0.0.1:%1").arg(server->port()); }

    // Logs in with the password that the accounts share. Leaving the site empty is enough for an
    // account with one site, but not for one with several.
    TLoginService::TOutcome login(const char *email, const char *site = "")
    {
        return service->Login(QString::fromUtf8(email), QStringLiteral("pw"), QString::fromUtf8(site));
    }

    // The errors shown, in order.
    QStringList errors() const
    {
        QStringList list;
        // Information boxes, such as the request to enter a password, are left out, so an empty
        // list means no error and not that no message appeared.
        for (const auto &e : messages->shown())
            if (e.type == TMsgDlgType::mtError)
                list.append(e.text);
        return list;
    }

    // The count comes back as text, so callers compare it with "0" or "1".
    std::string sessionRows(int uid) const
    {
        return testdb::scalar("select count(*) from connections where uid = " + std::to_string(uid));
    }

    static QTemporaryDir *dir;
    static StandinProcess *server;

    ScopedScriptedMessages messages;
    platform::MemorySettingsStore store;
    std::string levelID;
    // Declared before the service so that, as members are destroyed in reverse order, the service
    // goes first even without TearDown.
    std::unique_ptr<TdmMain> dm;
    std::unique_ptr<TLoginService> service;
    QStringList statuses;
    QStringList siteNames;
    int siteFieldCleared = 0;
    QList<int> sleeps;
    QString updateOffered;
};

QTemporaryDir *LoginTest::dir = nullptr;
StandinProcess *LoginTest::server = nullptr;

} // namespace

TEST(LoginEmail, PatternAcceptsLongTopLevelDomainsOnly)
{
    const struct
    {
        const char *email;
        bool valid;
    } cases[] = {
        {"a.b-c@x-y.co.za", true}, {"ops@site.info", true}, {"x_1@y.email", true}, {"x@shop.online", true},
        {"a@b.c", false},          {"a@b", false},          {"plain", false},      {"a b@c.de", false},
        {"a@b..de", false},        {"@b.de", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsValidEmailAddress(QString::fromUtf8(c.email)), c.valid) << c.email;
}

TEST(LoginPrefill, TakesTheAddressOfMinusUAndNeverAPassword)
{
    const TLoginPrefill p = LoginPrefillFromArguments({"zarn5", "-psecret word", "-uann@x.com", "other"});
    EXPECT_EQ(p.email, "ann@x.com");
    const TLoginPrefill none = LoginPrefillFromArguments({"/opt/app-u-p/zarn5", "x-uy", "--verbose"});
    EXPECT_TRUE(none.email.isEmpty());
}

// The file takes its name from the program, so zarn5.exe leads to zarn5.ini. The first call moves
// the file lying beside the program into the user folder; the second has nothing left to move and
// must still return the same path.
TEST(LoginSettingsFile, LivesInTheUserFolderAndTakesOverAnEarlierFile)
{
    QTemporaryDir config, program;
    const QString exe = program.filePath("zarn5.exe");
    writeOwnerOnly(program.filePath("zarn5.ini"), "[grid]\n");
    const QString path = LoginSettingsFilePath(config.path(), exe);
    EXPECT_EQ(path, config.filePath("Zarn5/zarn5.ini"));
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_FALSE(QFile::exists(program.filePath("zarn5.ini")));
    EXPECT_EQ(LoginSettingsFilePath(config.path(), exe), path);
}

TEST_F(LoginTest, RefusalsBeforeAnyRequest)
{
    EXPECT_EQ(service->Login("a@b.c", "pw", ""), TLoginService::loInvalidEmail);
    EXPECT_EQ(messages->last(), "The Email entered is not a valid email address");
    EXPECT_EQ(messages->shown().back().type, TMsgDlgType::mtInformation);
    // The address is valid this time, so the check reaches the password, where three blanks count
    // as none.
    EXPECT_EQ(service->Login("ops@site.info", "   ", ""), TLoginService::loNoPassword);
    EXPECT_EQ(messages->last(), "Please enter your password");
    EXPECT_EQ(messages->count(), 2);
    EXPECT_TRUE(statuses.isEmpty()); // "Waiting for API Response." comes before every request
}

TEST_F(LoginTest, SuccessWritesTheSessionAndLoadsTheUser)
{
    // The stored time is read without its fraction, so a login at 10:00:05.9 reads as 10:00:05 and
    // could seem to precede a start taken at 10:00:05.8. Two seconds of slack keep the comparison
    // true.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
    ASSERT_EQ(service->Login("  ok.user@site.info ", " pw ", "whatever"), TLoginService::loCompleted)
        << str(errors().join("|"));
    EXPECT_TRUE(errors().isEmpty());

    // The one site, whatever the text, with its own port.
    EXPECT_EQ(gSite.siteName, "Main");
    EXPECT_TRUE(dm->dbMain().Connected());
    EXPECT_EQ(dm->dbMain().Port(), TestDbParam("port").toInt());

    const TUser &u = gCore->User();
    EXPECT_EQ(u.FUID, 8801);
    EXPECT_EQ(u.FAuthUID, 880101);
    // The account's session ID has 45 characters, of which the first 36, the length of a plain
    // GUID, are to be kept.
    EXPECT_EQ(u.FSessionID.size(), 36);
    EXPECT_EQ(u.FUserNo, "L8801");
    EXPECT_EQ(u.FUserName, "Lena");
    EXPECT_EQ(u.FAccessLevelName, "Login testers");
    EXPECT_EQ(u.FAccessLevelRank, 40);
    EXPECT_EQ(QStringList(u.FActions).size(), 2);
    // The actions table holds the names in mixed case and the session user holds them in upper
    // case, so "mnuDeliveries" is looked up as "MNUDELIVERIES".
    EXPECT_TRUE(u.FActions.contains("MNUDELIVERIES"));
    EXPECT_TRUE(u.FActions.contains("MNUINTAKE"));

    // Stops the test here if no session was recorded, because this id selects the row in the
    // queries below.
    ASSERT_NE(u.FConnectionID, 0);
    const std::string id = std::to_string(u.FConnectionID);
    EXPECT_EQ(testdb::scalar("select clientguid from connections where connectionid = " + id), str(u.FClientGUID));
    // A GUID of 36 characters plus its two braces.
    EXPECT_EQ(u.FClientGUID.size(), 38);
    EXPECT_TRUE(u.FClientGUID.startsWith('{') && u.FClientGUID.endsWith('}'));
    EXPECT_EQ(testdb::scalar("select appversion from connections where connectionid = " + id),
              str(service->VersionText()));
    EXPECT_EQ(testdb::scalar("select uid || '/' || pid from connections where connectionid = " + id),
              "8801/" + std::to_string(QCoreApplication::applicationPid()));
    // A null address reads as empty text, which matches an empty LocalIP().
    EXPECT_EQ(testdb::scalar("select coalesce(clientip, '') from connections where connectionid = " + id),
              str(service->LocalIP()));
    const QDateTime lastLogin = QDateTime::fromString(
        QString::fromStdString(testdb::scalar("select to_char(lastlogin, 'YYYY-MM-DD\"T\"HH24:MI:SS') from sysusers "
                                              "where uid = 8801")),
        Qt::ISODate);
    EXPECT_GE(lastLogin, before);

    EXPECT_TRUE(dm->timConnected().isActive());
    EXPECT_TRUE(gSettings.IdleTimeoutEnabled);
    EXPECT_EQ(store.readString(kAuthConnectionsKey, kLastActiveSiteName), "Main");
    EXPECT_EQ(store.readString(kAuthConnectionsKey, kActiveDatasetDesc), "Local");
    EXPECT_EQ(statuses.first(), "Waiting for API Response.");
    EXPECT_TRUE(statuses.contains("Found 1 Sites"));
    EXPECT_TRUE(statuses.contains("Connected to \"Main\" database."));
    EXPECT_EQ(statuses.last(), "Connected");

    const TLoginResult r = service->Result();
    EXPECT_TRUE(r.accepted);
    EXPECT_EQ(r.siteName, "Main");
    EXPECT_EQ(r.datasetDescription, "Local");
    EXPECT_EQ(r.accessLevelName, "Login testers");

    // Log-off, then a second login that fails: nothing of the first site is reused.
    dm->EndSession();
    gCore->ResetUser();
    // EndSession has removed the row that the login added to connections.
    EXPECT_EQ(sessionRows(8801), "0");
    EXPECT_EQ(login("nosites@site.info"), TLoginService::loFailed);
    EXPECT_TRUE(gSite.siteName.isEmpty());
    EXPECT_TRUE(gSite.siteServer.isEmpty());
}

// With two sites the name decides. An unknown name ends the login before any connection is made
// and hands the names to the callback, so that the user can pick one; the second attempt then
// succeeds on the same service.
TEST_F(LoginTest, SeveralSitesNeedAMatchingName)
{
    EXPECT_EQ(login("a.b-c@x-y.co.za", "Nowhere"), TLoginService::loFailed);
    EXPECT_EQ(errors(), QStringList{"Please select a site to connect to."});
    EXPECT_EQ(siteNames, (QStringList{"North", "South"}));
    EXPECT_FALSE(dm->dbMain().Connected());
    EXPECT_TRUE(sleeps.isEmpty());
    EXPECT_EQ(statuses.last(), "Click \"Login\" to start");

    ASSERT_EQ(login("a.b-c@x-y.co.za", "South"), TLoginService::loCompleted) << str(errors().join("|"));
    EXPECT_EQ(gSite.siteName, "South");
    EXPECT_EQ(gSite.siteID, 3);
}

// Both accounts pass the authentication API and are refused by the site's own user table: 8802 has
// the inactive status and 880199 matches no row. The connection opened for that lookup has to be
// closed again, and no user may stay logged in.
TEST_F(LoginTest, RefusedUsersLeaveNoSession)
{
    EXPECT_EQ(login("inactive@site.info"), TLoginService::loFailed);
    EXPECT_EQ(login("ghost@site.info"), TLoginService::loFailed);
    EXPECT_EQ(errors(), (QStringList{"User account inactive.  Please contact your systems administrator.",
                                     "User does not exist on the system. Please contact your systems administrator."}));
    EXPECT_EQ(sessionRows(8802), "0");
    EXPECT_FALSE(dm->dbMain().Connected());
    EXPECT_FALSE(dm->timConnected().isActive());
    EXPECT_EQ(gCore->User().FUID, 0);
    EXPECT_EQ(statuses.last(), "Click \"Login\" to start");
}

TEST_F(LoginTest, ServerStatusDecides)
{
    // The cases run in this order on one row and build on each other: the second deletes it, the
    // third inserts a new one and the fourth updates that. The completed login comes last because
    // it leaves a session behind.
    const struct
    {
        const char *sql;
        TLoginService::TOutcome outcome;
        const char *error;
        const char *update;
    } cases[] = {
        {"update serverstatus set allownewconnections = 0, connectiondeniedmessage = 'Down for stocktake'",
         TLoginService::loFailed, "The server is not accepting new connections:\n\nDown for stocktake", ""},
        {"delete from serverstatus", TLoginService::loFailed, "SYSERR056: ServerStatus not setup yet", ""},
        {"insert into serverstatus (allownewconnections, lastcheck, minversion) values (1, now(), '99.0.0.0')",
         TLoginService::loNotCompleted, "", "99.0.0.0"},
        {"update serverstatus set minversion = ''", TLoginService::loCompleted, "", ""},
    };
    for (const auto &c : cases) {
        messages->clear();
        // The callback only sets this text, so an offer from the previous case would otherwise
        // still be there.
        updateOffered.clear();
        testdb::exec(c.sql);
        EXPECT_EQ(login("ok.user@site.info"), c.outcome) << c.sql;
        EXPECT_EQ(errors().join("|"), QString::fromUtf8(c.error)) << c.sql;
        EXPECT_EQ(updateOffered, QString::fromUtf8(c.update)) << c.sql;
        EXPECT_EQ(sessionRows(8801), c.outcome == TLoginService::loCompleted ? "1" : "0") << c.sql;
        if (c.outcome != TLoginService::loCompleted) {
            EXPECT_EQ(statuses.last(), "Click \"Login\" to start") << c.sql;
        }
    }
}

TEST_F(LoginTest, ADeadDatabaseIsTriedTenTimes)
{
    EXPECT_EQ(login("dead@site.info"), TLoginService::loFailed);
    // Ten entries of 1000 each, one wait of a second for each retry.
    EXPECT_EQ(sleeps, QList<int>(10, 1000));
    QStringList retries;
    for (const QString &s : statuses)
        if (s.startsWith("Retrying("))
            retries.append(s);
    // Must hold before the loop below indexes the list, which numbers its texts from 1:
    // "Retrying(1)" is element 0.
    ASSERT_EQ(retries.size(), 10);
    for (int n = 1; n <= 10; ++n)
        EXPECT_EQ(retries[n - 1], QStringLiteral("Retrying(%1) connection to \"Dead\" database").arg(n));
    EXPECT_TRUE(statuses.contains("Unable to connect to \"Dead\" database"));
    ASSERT_EQ(errors().size(), 1);
    const QString e = errors().first();
    EXPECT_TRUE(e.startsWith("Could not connect to the Zarn5 database.\n")) << str(e);
    EXPECT_TRUE(e.endsWith("\nCheck your connection settings.  If this problem persists, please contact your "
                           "system administrator"))
        << str(e);
    EXPECT_GT(e.count('\n'), 1); // the server's own reason sits between the lines
}

TEST_F(LoginTest, APIAnswersThatStopTheLogin)
{
    EXPECT_EQ(login("nosites@site.info"), TLoginService::loFailed);
    EXPECT_EQ(service->Login("ok.user@site.info", "wrong", ""), TLoginService::loFailed);
    EXPECT_EQ(errors(), (QStringList{"No site is set up for this user.  Please contact your systems administrator.",
                                     "Invalid email address or password"}));
    // Waiting belongs to database connections; an answer from the API that stops the login is not
    // retried.
    EXPECT_TRUE(sleeps.isEmpty());

    // No API behind the address.
    messages->clear();
    gSettings.ActiveDataset.ServerIP = QStringLiteral("http://127.0.0.1:%1").arg(closedPort());
    // The service was set up with the earlier address, so it has to be told to take over the
    // changed dataset.
    service->ApplyActiveDataset();
    EXPECT_EQ(login("ok.user@site.info"), TLoginService::loFailed);
    ASSERT_EQ(errors().size(), 1);
    EXPECT_TRUE(errors().first().startsWith("Could not connect to the Zarn5 API.\n\n")) << str(errors().first());
    EXPECT_TRUE(errors().first().endsWith("\n\nCheck your connection settings."));
    // Three logins have failed by now, but the site field was cleared just once, by the API that
    // could not be reached.
    EXPECT_EQ(siteFieldCleared, 1);
    EXPECT_TRUE(statuses.contains("Could not connect to the Zarn5 API."));
}

TEST_F(LoginTest, SiteListOfTheDropDown)
{
    // A blank address is ignored without a request or a status text, so the texts checked below
    // belong to the next call alone. That call ends with an empty text, which clears the message
    // line.
    service->LoadSiteNames(QStringLiteral("   "));
    EXPECT_TRUE(statuses.isEmpty());
    service->LoadSiteNames(QStringLiteral("a.b-c@x-y.co.za"));
    EXPECT_EQ(siteNames, (QStringList{"North", "South"}));
    EXPECT_EQ(statuses, (QStringList{"Waiting for API Response.", "API Request Successfull.", "Found 2 Sites", ""}));
    service->LoadSiteNames(QStringLiteral("nobody@site.info"));
    EXPECT_EQ(messages->last(), "Unexpected Error: \n\nUser not found\n\nIf this problem persists, please contact "
                                "your system administrator");
}

TEST_F(LoginTest, DialogShowsPrefillsAndLogsIn)
{
    QTemporaryDir config;
    // Both variables apply to the whole process and have to be set before the dialog is built,
    // which finds its settings folder and access token through them. They are removed at the end
    // for the tests that follow.
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    qputenv("ZARN5_INSTALLATION_FILE", dir->filePath("installation.ini").toLocal8Bit());
    // What the run command writes: the local dataset's API as a whole base URL.
    store.writeString(kDatasetsKey, "Dataset1ServerIP", apiURL());
    store.writeString(kAuthConnectionsKey, kLastActiveSiteName, "Main");
    {
        TfrmLogin frm(nullptr, {"zarn5", "-uok.user@site.info"});
        frm.show();
        for (const char *name : {"edtEmail", "edtPassword", "cmbDataset", "btnSettings", "cmbSiteName", "btnOK",
                                 "lblMessage", "lblVersion", "imgClose"})
            EXPECT_NE(frm.findChild<QWidget *>(name), nullptr) << name;
        EXPECT_TRUE(frm.windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(frm.edtEmail()->text(), "ok.user@site.info");
        EXPECT_TRUE(frm.edtPassword()->text().isEmpty());
        EXPECT_EQ(frm.edtPassword()->echoMode(), QLineEdit::Password);
        // The style hint returns the masking character as a code point, hence the comparison with
        // the number of an asterisk.
        EXPECT_EQ(frm.edtPassword()->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr,
                                                        frm.edtPassword()),
                  int(u'*'));
        EXPECT_EQ(frm.cmbDataset()->count(), 1);
        EXPECT_EQ(frm.cmbDataset()->currentText(), "Local");
        EXPECT_EQ(frm.cmbSiteName()->currentText(), "Main");
        EXPECT_EQ(frm.lblVersion()->text(), "Version " + frm.Service().VersionText());
        EXPECT_EQ(gCore->SettingsFile(), config.filePath("Zarn5/" + QFileInfo(QCoreApplication::applicationFilePath())
                                                                        .completeBaseName() + ".ini"));
        // The dialog owns its own service, so the recorder that SetUp put on the fixture's service
        // does not apply here.
        frm.Service().Sleep = [](int) {};

        // The prefilled address is valid but no password was typed. The dialog has to stay open
        // with its button enabled again, so that the user can go on.
        frm.btnOKClick();
        EXPECT_EQ(messages->last(), "Please enter your password");
        EXPECT_TRUE(frm.btnOK()->isEnabled());
        EXPECT_TRUE(frm.isVisible());

        frm.edtPassword()->setText("pw");
        frm.btnOKClick();
        EXPECT_EQ(frm.result(), QDialog::Accepted) << str(errors().join("|"));
        const TLoginResult r = frm.LoginResult();
        EXPECT_TRUE(r.accepted);
        EXPECT_EQ(r.siteName, "Main");
        EXPECT_EQ(r.userName, "Lena");
        EXPECT_EQ(frm.lblMessage()->text(), "Connected");
    }
    {
        // Escape cancels.
        TfrmLogin frm(nullptr, {"zarn5"});
        frm.show();
        // The key is sent straight to the dialog, so the test does not depend on which window has
        // the focus.
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&frm, &esc);
        EXPECT_EQ(frm.result(), QDialog::Rejected);
        EXPECT_FALSE(frm.LoginResult().accepted);
    }
    qunsetenv("ZARN5_INSTALLATION_FILE");
    qunsetenv("XDG_CONFIG_HOME");
}
