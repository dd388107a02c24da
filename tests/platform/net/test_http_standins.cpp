#include <gtest/gtest.h>

#include "platform/net/httpauthapi.h"
#include "platform/net/httpclient.h"
#include "tools/standin/standinprocess.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <memory>

using standin::StandinProcess;

namespace {

// Draws 16 random bytes and writes each as two hex digits, which gives 32 characters; a byte of 10
// becomes "0a".
QString randomToken()
{
    QByteArray bytes(16, 0);
    for (char &b : bytes)
        b = static_cast<char>(QRandomGenerator::global()->bounded(256));
    return QString::fromLatin1(bytes.toHex());
}

// ASSERT_TRUE may stand only in a function that returns void, and it leaves just this function, so
// the caller goes on after a failed open with the failure recorded.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
    // Sets the mode outright to read and write for the owner, whatever the umask gave the new
    // file.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Only the id, the name and the port differ between two sites, so those are the fields that show a
// mix-up. The port is a string here, as it is in the client's TSiteItem check.
QJsonObject site(int id, const char *name, const char *port)
{
    return {{"siteID", id},           {"siteName", name},         {"siteServer", "db.example.com"},
            {"siteDatabase", "wms"},  {"siteSchema", "public"},   {"siteUsername", "wms_user"},
            {"sitePassword", "pw-db"}, {"sitePort", port}};
}

// The authentication stand-in with one user, Ann, who may work at two sites.
class AuthApiStandin : public ::testing::Test
{
protected:
    // Runs before each test, so each gets its own token, files and server. A failed ASSERT here
    // keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        token = randomToken();
        const QJsonObject users{
            {"users", QJsonArray{QJsonObject{{"email", "ann@example.com"},
                                             {"password", "open sesame"},
                                             {"authUID", 4711},
                                             {"sessionID", "3f2a0c55-8f0e-4a1b-9d1e-0123456789ab"},
                                             {"sites", QJsonArray{site(1, "North", "5432"),
                                                                  site(2, "South", "6543")}}}}}};
        writeFile(dir.filePath("users.json"), QJsonDocument(users).toJson());
        writeFile(dir.filePath("token"), token.toLatin1());
        server = std::make_unique<StandinProcess>(
            "zarn5-authapi-standin",
            QStringList{"--users", dir.filePath("users.json"), "--token-file", dir.filePath("token")});
    }

    // The token is a parameter so that a test can present a wrong one. The server must be up
    // already, because its port goes into the base URL.
    std::unique_ptr<THttpClient> client(const QString &withToken)
    {
        auto c = std::make_unique<THttpClient>(withToken);
        c->SetBaseURL(QStringLiteral("http://127.0.0.1:%1").arg(server->port()), true);
        return c;
    }

    // Members are destroyed in reverse order, so the server object goes before the folder that
    // holds its files.
    QTemporaryDir dir;
    QString token;
    std::unique_ptr<StandinProcess> server;
};

} // namespace

TEST_F(AuthApiStandin, AuthenticatesAndListsTheSites)
{
    auto c = client(token);
    // The blanks around the address and the password must not count; those inside the password do.
    const TAuthenticateAnswer a = ApiAuthenticate(*c, "  ann@example.com ", " open sesame  ");
    ASSERT_TRUE(a.success) << a.message.toStdString();
    EXPECT_EQ(a.authUID, 4711);
    EXPECT_EQ(a.sessionID, "3f2a0c55-8f0e-4a1b-9d1e-0123456789ab");
    ASSERT_EQ(a.sites.size(), 2);
    // The second site is checked field by field: its port 6543 differs from the 5432 of the first,
    // so values taken from the wrong entry would show.
    const TSiteItem &south = a.sites[1];
    EXPECT_EQ(south.siteID, 2);
    EXPECT_EQ(south.siteName, "South");
    EXPECT_EQ(south.siteServer, "db.example.com");
    EXPECT_EQ(south.siteDatabase, "wms");
    EXPECT_EQ(south.siteSchema, "public");
    EXPECT_EQ(south.siteUsername, "wms_user");
    EXPECT_EQ(south.sitePassword, "pw-db");
    EXPECT_EQ(south.sitePort, "6543");

    // Only the password is wrong, yet the message leaves open which of the two did not fit.
    const TAuthenticateAnswer wrong = ApiAuthenticate(*c, "ann@example.com", "open says me");
    EXPECT_FALSE(wrong.success);
    EXPECT_EQ(wrong.message, "Invalid email address or password");

    // This lookup takes no password and gives the names in the order of the users file.
    const TUserSitesAnswer names = ApiGetUserSites(*c, " ann@example.com");
    ASSERT_TRUE(names.success);
    EXPECT_EQ(names.siteNames, QStringList({"North", "South"}));
    const TUserSitesAnswer nobody = ApiGetUserSites(*c, "bob@example.com");
    EXPECT_FALSE(nobody.success);
    EXPECT_EQ(nobody.message, "User not found");
}

TEST_F(AuthApiStandin, RefusesAWrongToken)
{
    // A fresh token has the right form but, with 128 random bits, practically cannot equal the
    // server's.
    auto c = client(randomToken());
    // The raw call shows the HTTP status, the call below how the same refusal reaches a caller.
    // The address and password are right in both, so only the token can be the cause.
    const THttpResponse r = c->PostJSON(QJsonObject{{"Email", "ann@example.com"}, {"Password", "open sesame"}},
                                        kAuthenticatePath);
    EXPECT_EQ(r.StatusCode, 401);
    const TAuthenticateAnswer a = ApiAuthenticate(*c, "ann@example.com", "open sesame");
    EXPECT_FALSE(a.success);
    EXPECT_EQ(a.message, "Invalid access token");
    EXPECT_TRUE(a.sites.isEmpty());
}

namespace {

// Waits for the reply in a local event loop and returns its body, also for an error status.
// Without any HTTP answer the status attribute is missing and converts to 0.
QByteArray fetch(QNetworkAccessManager &manager, const QString &url, int *status)
{
    std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(QUrl(url))));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that has already finished would not send the signal again, and the loop would never
    // end.
    if (!reply->isFinished())
        loop.exec();
    *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return reply->readAll();
}

} // namespace

TEST(UpdateStandin, ServesThePackageAndItsDigest)
{
    QTemporaryDir dir;
    // Random bytes include zeros and line ends, so a transfer that treats the package as text
    // would show in the comparison.
    QByteArray package(200000, 0);
    for (char &b : package)
        b = static_cast<char>(QRandomGenerator::global()->bounded(256));
    writeFile(dir.filePath("DesktopClient.zip"), package);
    const QByteArray digest = QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex();

    // It has the 64 characters of a SHA-256 digest in hex, so the second server hands out a
    // well-formed digest that does not belong to its package.
    const QString wrong(64, QLatin1Char('0'));
    StandinProcess own("zarn5-update-standin", {"--package", dir.filePath("DesktopClient.zip")});
    StandinProcess lying("zarn5-update-standin", {"--package", dir.filePath("DesktopClient.zip"), "--digest", wrong});
    QNetworkAccessManager manager;
    int status = 0;
    const QString base = QStringLiteral("http://127.0.0.1:%1/DesktopClient.zip").arg(own.port());
    EXPECT_EQ(fetch(manager, base, &status), package);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(fetch(manager, base + ".sha256", &status), digest);
    // A file name other than the package's gets a 404 instead of the package.
    fetch(manager, QStringLiteral("http://127.0.0.1:%1/Other.zip").arg(own.port()), &status);
    EXPECT_EQ(status, 404);
    EXPECT_EQ(fetch(manager, QStringLiteral("http://127.0.0.1:%1/DesktopClient.zip.sha256").arg(lying.port()), &status),
              wrong.toLatin1());
}
