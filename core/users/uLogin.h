#pragma once
#include "core/shell/ufrmMDIMain.h"
#include "platform/net/httpauthapi.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TdmMain;
class TPgConnection;
class TPgQuery;

// The site setting of how long, in seconds, a statement waits for a row another
// workstation holds before it is refused (15 when not set).
inline const QString LockTimeoutKey = QStringLiteral("LOCK_TIMEOUT");
constexpr int DefaultLockTimeoutSeconds = 15;
// Sets the connection's wait limit from the site setting.
void ApplyLockTimeout(TPgConnection &db, TPgQuery &query);

// The site chosen at the last login attempt: cleared at the start of each one.
extern TSiteItem gSite;

// The workstation's address: the last IPv4 address the local host name resolves
// to; empty when the look-up fails.
QString GetLocalIPAddress();

// The e-mail check of the login (the address as typed, trimmed by the caller).
bool IsValidEmailAddress(const QString &email);

// "-u<address>" of the command line; the program path (index 0) never counts. A
// password is never taken from there: every user of the machine could read it in the
// process list.
struct TLoginPrefill
{
    QString email;
};
TLoginPrefill LoginPrefillFromArguments(const QStringList &arguments);

// The per-user settings file: <config>/Zarn5/<program name>.ini, taking over an
// earlier file found beside the program. Empty when the folder cannot be made.
QString LoginSettingsFilePath(const QString &configFolder, const QString &programFilePath);

// The login sequence without its window: the API calls, the connection to the
// chosen site, the checks of the user and the server, the user's data in gCore
// and the session row. Messages go through the message dialogs; the status line
// and the site field are reached through the hooks.
class TLoginService
{
public:
    enum TOutcome {
        loCompleted,      // logged in
        loInvalidEmail,   // refused before any request; focus the e-mail
        loNoPassword,     // refused before any request; focus the password
        loFailed,         // the error was shown and the session ended
        loNotCompleted,   // the client is older than the site allows
    };

    explicit TLoginService(TdmMain &dm);
    ~TLoginService();
    TLoginService(const TLoginService &) = delete;
    TLoginService &operator=(const TLoginService &) = delete;

    // The status line; it should repaint at once.
    std::function<void(const QString &text)> OnStatus;
    // The site field: its items replaced, or items and text cleared.
    std::function<void(const QStringList &names)> OnSiteNames;
    std::function<void()> OnClearSiteField;
    // Waits between connection attempts; by default processes window events
    // (not user input) for that long.
    std::function<void(int milliseconds)> Sleep;
    // The client is older than the site's minimum version: the update offer.
    // Whatever it does, the login is not completed.
    std::function<void(const QString &minVersion)> OnUpdateRequired;

    // Kept when the service is made; the version may be set for tests.
    const QString &VersionText() const { return m_versionText; }
    void SetVersionText(const QString &version) { m_versionText = version; }
    const QString &LocalIP() const { return m_localIP; }

    // The API client of this showing: the installation's access token, or a
    // given one. When the token cannot be read, every request fails with the reason.
    void CreateHttpClient();
    void CreateHttpClient(const QString &accessToken);
    THttpClient *HttpClient() const { return m_http.get(); }

    // The datasets of gSettings; choosing one makes it active and points the API at it.
    QStringList DatasetDescriptions() const;
    void SelectDataset(const QString &description);
    // Base URL from the active dataset's server, HTTPS on.
    void ApplyActiveDataset();

    // Opening the site drop-down: asks the API for the user's site names and
    // hands them to OnSiteNames; a failure is shown. Nothing without an e-mail.
    void LoadSiteNames(const QString &email);

    // The whole login. siteText is the site field's text.
    TOutcome Login(const QString &email, const QString &password, const QString &siteText);

    // What the main window shows after a completed login.
    TLoginResult Result() const;

    TPgQuery &qryRead() const { return *m_qryRead; }
    TPgQuery &qry1() const { return *m_qry1; }

    static constexpr int ConnectAttempts = 10;
    static constexpr int RetryDelayMs = 1000;

private:
    void status(const QString &text) const;
    void checkToken() const;
    void endAttempt();
    void authenticate(const QString &email, const QString &password, const QString &siteText);
    void connect();
    void checkUser();
    bool checkServerStatus();
    void loadUserData();
    void insertSession();

    TdmMain &m_dm;
    QString m_versionText;
    QString m_localIP;
    std::unique_ptr<THttpClient> m_http;
    QString m_tokenError;
    std::unique_ptr<TPgQuery> m_qryRead;
    std::unique_ptr<TPgQuery> m_qry1;
};
