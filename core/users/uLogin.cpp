/*
 * Takes a user from the login form to an open session on a site's database. Login runs the steps
 * in a fixed order: the API checks the credentials and returns the user's sites, the chosen one
 * goes into gSite, the database is opened from it, the user and server status are checked, user
 * data is loaded and a session row is written. A step refuses by throwing, and Login turns that
 * into one clean-up and one message. The steps share gSite, gSettings and the user in gCore, so
 * each depends on what the earlier ones stored there. The form is reached through optional
 * callbacks, and the file also holds helpers for addresses, start arguments and the settings path.
 */
#include "core/users/uLogin.h"
#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/business/uDictionary.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/business/uSettings.h"
#include "core/util/uVersion.h"
#include "core/shell/udmMain.h"
#include "core/shell/ufrmUpdate.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "platform/db/pgquery.h"
#include "platform/os/regex.h"
#include "platform/os/settingsinstallation.h"
#include "platform/os/settingsstore.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QHostInfo>
#include <QTimer>
#include <QUuid>

// The site being logged in to: authenticate fills it, connect opens the database from it, and
// checkUser and Result read its name.
TSiteItem gSite;

namespace {

// The top-level domain takes two letters or more: .info, .email and .online are
// real domains.
const QString kEmailPattern = QStringLiteral("^([\\w\\.\\-]+)@([\\w\\-]+)((\\.(\\w){2,})+){1,}$");

const QString kClickLoginToStart = QStringLiteral("Click \"Login\" to start");
const QString kCouldNotConnectApi = QStringLiteral("Could not connect to the Zarn5 API.");
const QString kPersists = QStringLiteral("If this problem persists, please contact your system administrator");

QString loginQuoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Waits in a nested event loop instead of blocking the thread, so the window still repaints and
// shows the retry status during the pause.
void waitProcessingEvents(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    // The Login button is disabled meanwhile; user input waits until the attempt ends.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// Until the self-update exists, the offer only tells what the site asks for.
void offerUpdate(const QString &minVersion)
{
    RunUpdateDialog(QApplication::activeWindow(), minVersion);
}

} // namespace

// Looks up this machine's own host name and keeps the last IPv4 address found: with one IPv6 and
// two IPv4 entries, the second IPv4 one is returned. The result is empty when the lookup fails or
// yields no IPv4 address.
QString GetLocalIPAddress()
{
    const QHostInfo info = QHostInfo::fromName(QHostInfo::localHostName());
    if (info.error() != QHostInfo::NoError)
        return {};
    QString last;
    for (const QHostAddress &a : info.addresses()) {
        bool ipv4 = false;
        a.toIPv4Address(&ipv4);
        // Rebuilding the address from its IPv4 value gives plain dotted text even when it was
        // listed as an IPv4-mapped IPv6 address.
        if (ipv4)
            last = QHostAddress(a.toIPv4Address()).toString();
    }
    return last;
}

// The pattern is anchored at both ends, so surrounding spaces make the text invalid and callers
// trim first. Domain parts after the first need two characters or more: "b.co" passes, "b.c" does
// not.
bool IsValidEmailAddress(const QString &email)
{
    try {
        TRegEx re(kEmailPattern);
        return re.Match(email);
    } catch (const ERegExError &) {
        // A subject that exhausts the matcher's limits is no address either.
        return false;
    }
}

TLoginPrefill LoginPrefillFromArguments(const QStringList &arguments)
{
    TLoginPrefill prefill;
    // Starts at 1 because the first argument is the program itself. The value is joined to the
    // switch, so "-ujo" gives "jo"; when the switch is repeated, the last one wins.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (a.startsWith(QLatin1String("-u")))
            prefill.email = a.mid(2);
    }
    return prefill;
}

// Puts the settings file in the user's configuration folder, named after the program, and moves an
// earlier file over from beside the program once. An empty result means the folder could not be
// created.
QString LoginSettingsFilePath(const QString &configFolder, const QString &programFilePath)
{
    const QString folder = configFolder + QStringLiteral("/Zarn5");
    if (!QDir().mkpath(folder))
        return {};
    const QFileInfo program(programFilePath);
    // Only the last extension is replaced, so "tool.v2.exe" gives "tool.v2.ini".
    const QString name = program.completeBaseName() + QStringLiteral(".ini");
    const QString file = folder + QLatin1Char('/') + name;
    const QString earlier = program.absolutePath() + QLatin1Char('/') + name;
    // A file already in the new folder wins over an earlier one, so newer settings are not
    // overwritten. With neither present, the new path is returned for a file yet to be made.
    if (QFileInfo::exists(file) || !QFileInfo::exists(earlier))
        return file;
    if (QFile::rename(earlier, file))
        return file;
    // The move failed: keep using the earlier file where it is, so no layout is lost.
    return earlier;
}

// ---- TLoginService

TLoginService::TLoginService(TdmMain &dm)
    : Sleep(waitProcessingEvents),
      OnUpdateRequired(offerUpdate),
      m_dm(dm),
      m_versionText(GetVersionText(0)),
      m_localIP(GetLocalIPAddress()),
      m_qryRead(std::make_unique<TPgQuery>(&dm.dbMain(), nullptr)),
      m_qry1(std::make_unique<TPgQuery>(&dm.dbMain(), nullptr))
{
    // qryRead serves the lookups made while logging in; qry1 is kept for the transaction that
    // writes the session.
    m_qryRead->setObjectName(QStringLiteral("qryRead"));
    m_qry1->setObjectName(QStringLiteral("qry1"));
}

TLoginService::~TLoginService() = default;

void TLoginService::status(const QString &text) const
{
    if (OnStatus)
        OnStatus(text);
}

// A token that cannot be obtained does not fail here. Its message is kept and the client stays
// empty, so the form can still open, and checkToken reports the reason once a request is tried.
void TLoginService::CreateHttpClient()
{
    m_http.reset();
    m_tokenError.clear();
    try {
        CreateHttpClient(platform::apiAccessToken());
    } catch (const Exception &e) {
        m_tokenError = e.message();
    }
}

void TLoginService::CreateHttpClient(const QString &accessToken)
{
    m_tokenError.clear();
    m_http = std::make_unique<THttpClient>(accessToken);
    ApplyActiveDataset();
}

// Throws the same type as a failed connection, so callers handle a missing token and an
// unreachable API in one place.
void TLoginService::checkToken() const
{
    if (!m_http)
        throw EHttpConnectError(m_tokenError.isEmpty() ? QStringLiteral("The API access token is not set up.")
                                                       : m_tokenError);
}

QStringList TLoginService::DatasetDescriptions() const
{
    QStringList list;
    for (const TDatasetItem &d : gSettings.Datasets)
        list.append(d.Description);
    return list;
}

// Takes the first dataset with this description. An unknown description leaves the active dataset
// as it was, and the client is simply given the same address again.
void TLoginService::SelectDataset(const QString &description)
{
    for (const TDatasetItem &d : gSettings.Datasets) {
        if (d.Description == description) {
            gSettings.ActiveDataset = d;
            break;
        }
    }
    ApplyActiveDataset();
}

// Does nothing until a client exists. CreateHttpClient calls this as well, so a dataset chosen
// before the client was made still takes effect.
void TLoginService::ApplyActiveDataset()
{
    if (m_http)
        m_http->SetBaseURL(gSettings.ActiveDataset.ServerIP, true);
}

// Fills the site list for an email before any password is entered. API failures are shown here and
// not passed on to the caller.
void TLoginService::LoadSiteNames(const QString &email)
{
    if (email.trimmed().isEmpty())
        return;
    try {
        status(QStringLiteral("Waiting for API Response."));
        checkToken();
        const TUserSitesAnswer answer = ApiGetUserSites(*m_http, email);
        if (!answer.success)
            throw Exception(answer.message);
        status(QStringLiteral("API Request Successfull."));
        status(QStringLiteral("Found %1 Sites").arg(answer.siteNames.size()));
        if (OnSiteNames)
            OnSiteNames(answer.siteNames);
        // Clears the status line after a successful answer.
        status(QString());
    } catch (const EHttpConnectError &e) {
        if (OnClearSiteField)
            OnClearSiteField();
        status(kCouldNotConnectApi);
        ShowError(QStringLiteral("Unexpected Error: \n\n") + kCouldNotConnectApi + QStringLiteral("\n\n") + e.message()
                  + QStringLiteral("\n\nCheck your connection settings.\n\n") + kPersists);
    } catch (const Exception &e) {
        ShowError(QStringLiteral("Unexpected Error: \n\n") + e.message() + QStringLiteral("\n\n") + kPersists);
    }
}

// The two input checks return before anything is touched, so a typing mistake needs no clean-up.
// From the try block on, an attempt that does not complete passes through endAttempt.
TLoginService::TOutcome TLoginService::Login(const QString &email, const QString &password, const QString &siteText)
{
    if (!IsValidEmailAddress(email.trimmed())) {
        ShowInformation(QStringLiteral("The Email entered is not a valid email address"));
        return loInvalidEmail;
    }
    if (password.trimmed().isEmpty()) {
        ShowInformation(QStringLiteral("Please enter your password"));
        return loNoPassword;
    }

    QString failure;
    bool silent = false;
    try {
        // Drops the site of an earlier attempt, so that a failure cannot leave its details in
        // place.
        gSite = TSiteItem();
        // The order matters: authenticate supplies gSite for connect and the API's user number for
        // checkUser, which in turn needs the open database.
        authenticate(email, password, siteText);
        connect();
        checkUser();
        // False means the program is too old and the user has already been told, so the attempt is
        // undone without an error message.
        if (!checkServerStatus()) {
            endAttempt();
            status(kClickLoginToStart);
            return loNotCompleted;
        }
        loadUserData();
        // The session row comes after the checks and the loading, so a refused login does not
        // record a session or change the last login time.
        insertSession();

        gSettings.IdleTimeoutEnabled = true;
        status(QStringLiteral("Connected"));
        m_dm.SetConnectedSince(m_dm.Now());
        m_dm.timConnected().start();
        return loCompleted;
    } catch (const EAbort &) {
        // An abort ends the attempt quietly: it is cleaned up like other failures, but no message
        // is shown.
        silent = true;
    } catch (const Exception &e) {
        failure = e.message();
    } catch (const std::exception &e) {
        failure = QString::fromLocal8Bit(e.what());
    }
    // Cleaning up comes before the message, so the connection is not left open while the user
    // reads it. That is why the handlers above only store the text.
    endAttempt();
    if (!silent)
        ShowError(failure);
    status(kClickLoginToStart);
    return loFailed;
}

// An attempt that did not complete leaves nobody logged in: the session ends and
// the user's fields go back to the logged-off state.
void TLoginService::endAttempt()
{
    try {
        m_dm.EndSession();
    } catch (...) {
        // The session row could not be deleted; the connection is closed anyway
        // and the attempt's own failure is what the user needs to see.
    }
    gCore->ResetUser();
}

void TLoginService::authenticate(const QString &email, const QString &password, const QString &siteText)
{
    status(QStringLiteral("Waiting for API Response."));
    TAuthenticateAnswer answer;
    try {
        checkToken();
        answer = ApiAuthenticate(*m_http, email, password);
    } catch (const EHttpConnectError &e) {
        if (OnClearSiteField)
            OnClearSiteField();
        status(kCouldNotConnectApi);
        // Thrown on as a plain exception with the full text, so that Login shows it once, after
        // its clean-up.
        throw Exception(kCouldNotConnectApi + QStringLiteral("\n\n") + e.message()
                        + QStringLiteral("\n\nCheck your connection settings."));
    }
    if (!answer.success)
        throw Exception(answer.message);

    status(QStringLiteral("API Request Successfull."));
    status(QStringLiteral("Found %1 Sites").arg(answer.sites.size()));
    TUser &user = gCore->User();
    user.FAuthUID = answer.authUID;
    user.FSessionID = answer.sessionID.left(36);

    // Ten connection attempts with empty values would only delay the same answer.
    if (answer.sites.isEmpty())
        throw Exception(QStringLiteral("No site is set up for this user.  Please contact your systems administrator."));

    for (const TSiteItem &site : answer.sites) {
        // The site is matched by its exact name; a match ends the search, and the list in the form
        // is left alone.
        if (site.siteName == siteText) {
            gSite = site;
            return;
        }
    }
    QStringList names;
    for (const TSiteItem &site : answer.sites) {
        names.append(site.siteName);
        // Without a match, gSite ends up as the last site. With a single site that is the right
        // one, so the login goes on without a choice. With two or more, the exception below stops
        // the attempt before gSite is used to connect.
        gSite = site;
    }
    if (OnSiteNames)
        OnSiteNames(names);
    if (names.size() > 1)
        throw Exception(QStringLiteral("Please select a site to connect to."));
}

// Reads the site's lock timeout in seconds and sets it in milliseconds: a stored "15" becomes
// 15000. A missing row, text that is not a number, zero or a negative value gives the default. The
// connection must be open, as the value comes from the site's own database.
void ApplyLockTimeout(TPgConnection &db, TPgQuery &query)
{
    RunSQL(query, QStringLiteral("select KEY_VALUE from SYSTEMKEYS where KEY_NAME = :NAME"),
           {{QStringLiteral("NAME"), LockTimeoutKey}});
    bool ok = false;
    // With no row, ok stays false, and that selects the default below.
    const int seconds = query.Eof() ? 0 : query.Fields(0).AsString().trimmed().toInt(&ok);
    query.Close();
    db.SetLockTimeout((ok && seconds > 0 ? seconds : DefaultLockTimeoutSeconds) * 1000);
}

// Tries up to ConnectAttempts times, setting the connection up afresh each time. Only the last
// error is kept for the final message; the earlier ones show up just as retries in the status
// line.
void TLoginService::connect()
{
    const QString site = loginQuoted(gSite.siteName);
    status(QStringLiteral("Connecting to ") + site + QStringLiteral(" database..."));
    TPgConnection &db = m_dm.dbMain();
    QString lastError;
    for (int attempt = 1; attempt <= ConnectAttempts; ++attempt) {
        try {
            // Closed first, so that the settings below are not applied to a connection still open
            // from an earlier login.
            db.Close();
            db.SetServer(gSite.siteServer);
            db.SetDatabase(gSite.siteDatabase);
            db.SetSchema(gSite.siteSchema);
            db.SetUsername(gSite.siteUsername);
            db.SetPassword(gSite.sitePassword);
            bool ok = false;
            const int port = gSite.sitePort.trimmed().toInt(&ok);
            if (!ok)
                throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(gSite.sitePort));
            db.SetPort(port);
            db.Open();
            // A small query proves that the server really answers before the attempt counts as
            // connected.
            RunSQL(*m_qryRead, QStringLiteral("select 1;"));
            m_qryRead->Close();
            ApplyLockTimeout(db, *m_qryRead);
            break;
        } catch (const Exception &e) {
            lastError = e.message();
            // A connection whose probe failed is no connection.
            m_qryRead->Close();
            db.Close();
            status(QStringLiteral("Retrying(%1) connection to ").arg(attempt) + site + QStringLiteral(" database"));
            if (Sleep)
                Sleep(RetryDelayMs);
        }
    }
    // Leaving the loop does not tell success from failure. This test can, because the handler
    // above closes the connection after a failed attempt.
    if (!db.Connected()) {
        status(QStringLiteral("Unable to connect to ") + site + QStringLiteral(" database"));
        throw Exception(QStringLiteral("Could not connect to the Zarn5 database.\n") + lastError
                        + QStringLiteral("\nCheck your connection settings.  ") + kPersists);
    }
}

void TLoginService::checkUser()
{
    status(QStringLiteral("Connected to ") + loginQuoted(gSite.siteName) + QStringLiteral(" database."));
    TPgQuery &q = *m_qryRead;
    q.Close();
    // The user is found by the number the API returned, not by the email typed. The left join
    // keeps users without an access level in the result; an inner join would report them as not
    // existing.
    q.SetSQL(QStringLiteral("select a.uid, a.userno, a.username, a.usersurname, a.statusid, a.accesslevelid, "
                            "b.accesslevelname, b.accesslevelrank "
                            "from SysUsers a left join AccessLevels b on a.accesslevelid = b.accesslevelid "
                            "where a.authuid = :AUTHUID"));
    TUser &user = gCore->User();
    q.ParamByName("AUTHUID").SetAsInteger(user.FAuthUID);
    q.Execute();
    if (q.IsEmpty())
        throw Exception(QStringLiteral("User does not exist on the system. Please contact your systems administrator."));
    // 1001 is the one status that may log in; any other value is refused.
    if (q.FieldByName("statusid").AsInteger() != 1001)
        throw Exception(QStringLiteral("User account inactive.  Please contact your systems administrator."));

    // The dataset and site are remembered for next time only once the account has been found and
    // is active, so a refusal up to this point leaves the previous choice in place.
    platform::SettingsStore &store = platform::currentUserStore();
    store.writeString(kAuthConnectionsKey, kActiveDatasetDesc, gSettings.ActiveDataset.Description);
    store.writeString(kAuthConnectionsKey, kLastActiveSiteName, gSite.siteName);

    user.FUID = q.FieldByName("uid").AsInteger();
    // The text fields are trimmed before they are cut, so leading spaces do not use up the allowed
    // length.
    user.FUserNo = q.FieldByName("userno").AsString().trimmed().left(5);
    user.FUserName = q.FieldByName("username").AsString().trimmed().left(20);
    user.FUserSurname = q.FieldByName("usersurname").AsString().trimmed().left(40);
    user.FAccessLevelID = q.FieldByName("accesslevelid").AsInteger();
    user.FAccessLevelName = q.FieldByName("accesslevelname").AsString().trimmed().left(30);
    // A user without an access level has the lowest rank, never the highest.
    const TField &rank = q.FieldByName("accesslevelrank");
    // The rank is read through a reference to the query's field, so this must happen before the
    // Close below.
    user.FAccessLevelRank = rank.IsNull() ? 100 : rank.AsInteger();
    q.Close();
    gCore->SetHideSearchCriteriaPopup(
        gCore->GetSystemKeyBool(q, QStringLiteral("HIDE_SEARCH_CRITERIA_POPUP")));
}

// Refuses by throwing when the site is closed to new connections, but returns false for a program
// that is too old, since OnUpdateRequired has then dealt with the user.
bool TLoginService::checkServerStatus()
{
    TPgQuery &q = *m_qryRead;
    RunSQL(q, QStringLiteral("select AllowNewConnections, ConnectionDeniedMessage, MinVersion from ServerStatus limit 1"));
    if (q.IsEmpty())
        throw Exception(QStringLiteral("SYSERR056: ServerStatus not setup yet"));
    const int allow = q.FieldByName("allownewconnections").AsInteger();
    const QString denied = q.FieldByName("connectiondeniedmessage").AsString();
    // No minimum when the site has none set.
    const QString minVersion = q.FieldByName("minversion").AsString().trimmed();
    // The three values were copied above, so the query can be released before a refusal or the
    // update dialog.
    q.Close();
    if (allow != 1)
        throw Exception(QStringLiteral("The server is not accepting new connections:\n\n") + denied);
    // An empty minimum skips the comparison, so a site that has set none accepts any program
    // version.
    if (!minVersion.isEmpty() && !VersionAtLeast(m_versionText, minVersion)) {
        if (OnUpdateRequired)
            OnUpdateRequired(minVersion);
        return false;
    }
    return true;
}

// Needs the user fields that checkUser filled and the database connection still open.
void TLoginService::loadUserData()
{
    status(QStringLiteral("Connected, setting up data access..."));
    gCore->LoadUserClients();
    status(QStringLiteral("Connected, setting up program access..."));
    gCore->LoadUserActions();
    gDictionary->LoadDictionaryList();
}

// The connection row and the user's last login time are written in one transaction, so both are
// stored or neither is.
void TLoginService::insertSession()
{
    status(QStringLiteral("Connected, updating user info..."));
    TPgQuery &q = *m_qry1;
    TUser &user = gCore->User();
    StartQueryTransaction(q, false);
    try {
        user.FClientGUID = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
        // PostgreSQL does not take sequence numbers back on a rollback, so a failed login can
        // leave a gap in the connection numbers.
        user.FConnectionID = GetNextSequenceValue(q, QStringLiteral("GEN_CONNECTIONID"));
        q.Close();
        q.SetSQL(QStringLiteral("insert into CONNECTIONS (CONNECTIONID, CLIENTGUID, CLIENTIP, APPVERSION, UID, PID) "
                                "values (:CONNECTIONID, :CLIENTGUID, :CLIENTIP, :APPVERSION, :UID, :PID)"));
        q.ParamByName("CONNECTIONID").SetAsInteger(user.FConnectionID);
        q.ParamByName("CLIENTGUID").SetAsString(user.FClientGUID);
        q.ParamByName("CLIENTIP").SetAsString(m_localIP);
        q.ParamByName("APPVERSION").SetAsString(m_versionText);
        q.ParamByName("UID").SetAsInteger(user.FUID);
        q.ParamByName("PID").SetAsInteger(QCoreApplication::applicationPid());
        q.Execute();
        // PostgreSQL itself turns the text 'NOW' into the current time, so the server's clock
        // counts and not the workstation's.
        q.SetSQL(QStringLiteral("update SysUsers set LastLogin = 'NOW' where UID = :UID"));
        q.ParamByName("UID").SetAsInteger(user.FUID);
        q.Execute();
        EndQueryTransaction(q, true);
    } catch (...) {
        // A failure of the rollback is swallowed, so that the rethrow below passes on the original
        // error, which is the one that explains the failed login.
        try {
            EndQueryTransaction(q, false);
        } catch (...) {
        }
        throw;
    }
}

// Copies the outcome for the caller out of the shared settings, site and user. It marks the login
// as accepted without checking, so it is meant to be called after Login has returned loCompleted;
// a failed attempt resets the user it reads.
TLoginResult TLoginService::Result() const
{
    TLoginResult r;
    r.accepted = true;
    r.versionText = m_versionText;
    r.datasetDescription = gSettings.ActiveDataset.Description;
    r.siteName = gSite.siteName;
    r.userName = gCore->User().FUserName;
    r.userSurname = gCore->User().FUserSurname;
    r.accessLevelName = gCore->User().FAccessLevelName;
    return r;
}
