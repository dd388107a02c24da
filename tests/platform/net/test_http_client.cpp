/*
 * Tests the HTTP client and the sign-in call built on it against servers started inside the test
 * on the loopback address. The client turns a base and a path into an address, refuses plain HTTP
 * to other machines, posts JSON and hands back whatever answer arrives. Failing to get an answer
 * raises EHttpConnectError, while an HTTP error status is ordinary data. The sign-in call reads
 * the answer's content and raises a different error when it cannot be understood.
 */
#include <gtest/gtest.h>

#include "platform/net/httpauthapi.h"
#include "platform/net/httpclient.h"
#include "test_http_server.h"

#include <QJsonDocument>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {
const QString kToken = QStringLiteral("5f0c1e2d3b4a69788796a5b4c3d2e1f0");
}

TEST(HttpClient, BuildsTheRequestAddressFromBaseAndPath)
{
    // A scheme written in the host wins over the https flag, a missing slash is added between base
    // and path, a path in the base is kept, and a complete address given as the path replaces the
    // base altogether.
    struct Case
    {
        const char *host;
        bool https;
        const char *path;
        const char *url;
    } cases[] = {
        {"auth.example.com", true, "/api/x", "https://auth.example.com/api/x"},
        {"auth.example.com", true, "api/x", "https://auth.example.com/api/x"},
        {"auth.example.com:8443", false, "/api/x", "http://auth.example.com:8443/api/x"},
        {"https://auth.example.com/base", true, "/api/x", "https://auth.example.com/base/api/x"},
        {"http://127.0.0.1:8530", true, "/api/x", "http://127.0.0.1:8530/api/x"},
        {"auth.example.com", true, "https://other.example.com/y", "https://other.example.com/y"},
    };
    THttpClient client(kToken);
    for (const Case &c : cases) {
        client.SetBaseURL(c.host, c.https);
        EXPECT_EQ(client.UseHTTPS, c.https);
        EXPECT_EQ(client.RequestURL(c.path), c.url) << c.host << " + " << c.path;
    }
}

TEST(HttpClient, RefusesPlainHttpToAnyHostButThisComputer)
{
    THttpClient client(kToken);
    // A private network address is refused like a public one, and the last host only begins with
    // "localhost", so a check on the start of the name would wrongly let it through.
    for (const char *host : {"http://example.com", "http://10.1.2.3:8530", "http://localhost.example.com"}) {
        client.SetBaseURL(host, true);
        try {
            client.PostJSON(QJsonObject{}, "/api/x");
            ADD_FAILURE() << host << " was accepted";
        } catch (const EHttpConnectError &e) {
            EXPECT_TRUE(e.message().startsWith("Refused to send to")) << e.message().toStdString();
        }
    }
    // No scheme is written here; the false flag alone makes it plain HTTP, and that is refused as
    // well.
    client.SetBaseURL("example.com", false);
    EXPECT_THROW(client.PostJSON(QJsonObject{}, "/api/x"), EHttpConnectError);
}

TEST(HttpClient, PostsJsonWithTheTwoHeadersAndReadsAnyAnswer)
{
    CaptureServer server;
    server.answer("HTTP/1.1 500 Internal Server Error", "application/json",
                  "{\"success\":false,\"message\":\"Bad news \xc3\xa9\"}");
    THttpClient client(kToken);
    client.SetBaseURL(server.baseURL(), true);
    // The literal is split because a hex escape takes in all hex digits that follow: without the
    // break, the c of "cret" would be read as part of \xa9.
    const QJsonObject body{{"Email", "ann@example.com"}, {"Password", "s\xc3\xa9" "cret"}};
    const THttpResponse r = client.PostJSON(body, "/api/DAuthentication/authenticate");

    ASSERT_EQ(server.requests().size(), 1);
    const CapturedRequest &req = server.requests().first();
    EXPECT_EQ(req.requestLine, "POST /api/DAuthentication/authenticate HTTP/1.1");
    EXPECT_EQ(req.headers.value("content-type"), "application/json");
    EXPECT_EQ(req.headers.value("x-auth-token"), kToken.toUtf8());
    // The length is counted in bytes of the encoded body, not in characters, which differ here
    // because of the accented letter.
    EXPECT_EQ(req.headers.value("content-length").toLongLong(), req.body.size());
    EXPECT_EQ(req.headers.value("connection").toLower(), "keep-alive");
    EXPECT_EQ(QJsonDocument::fromJson(req.body).object(), body);

    // The status is reported, never raised.
    EXPECT_EQ(r.StatusCode, 500);
    EXPECT_EQ(r.StatusDescription, "Internal Server Error");
    EXPECT_TRUE(r.IsJSONObject);
    EXPECT_EQ(r.JSONObj.value("message").toString(), QString::fromUtf8("Bad news \xc3\xa9"));
    EXPECT_EQ(r.ResponseString, QString::fromUtf8("{\"success\":false,\"message\":\"Bad news \xc3\xa9\"}"));

    // An answer that is not JSON is no error either: the flag is false and the text is still
    // available.
    server.answer("HTTP/1.1 200 OK", "text/html", "<html/>");
    const THttpResponse html = client.PostJSON(body, "api/x");
    EXPECT_FALSE(html.IsJSONObject);
    EXPECT_EQ(html.ResponseString, "<html/>");
}

TEST(HttpClient, FailsWhenNoConnectionOrNoAnswer)
{
    THttpClient client(kToken);
    // Port 0 lets the system pick a free port. The probe closes at the end of the block, which
    // leaves a port number that nothing is listening on.
    quint16 closedPort;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        closedPort = probe.serverPort();
    }
    client.SetBaseURL(QStringLiteral("http://127.0.0.1:%1").arg(closedPort), true);
    EXPECT_THROW(client.PostJSON(QJsonObject{}, "/x"), EHttpConnectError);

    CaptureServer silent;
    silent.answer({}, {}, {});
    client.SetBaseURL(silent.baseURL(), true);
    // The short timeout keeps the wait for an answer brief. The message checked below tells this
    // case apart from a connection that was never made.
    client.TimeoutMs = 300;
    try {
        client.PostJSON(QJsonObject{}, "/x");
        ADD_FAILURE() << "a silent server gave an answer";
    } catch (const EHttpConnectError &e) {
        EXPECT_TRUE(e.message().startsWith("No answer from")) << e.message().toStdString();
    }
}

// A server whose certificate nobody vouches for is refused before anything is sent.
TEST(HttpClient, ValidatesTheServerCertificate)
{
    const QString openssl = QStandardPaths::findExecutable("openssl");
    if (openssl.isEmpty() || !QSslSocket::supportsSsl())
        GTEST_SKIP() << "openssl and a TLS backend are needed for a throw-away certificate";
    QTemporaryDir dir;
    QProcess make;
    // Makes a self-signed certificate whose alternative name holds the address the client connects
    // to. The name therefore matches, and the missing trust is what is left to refuse.
    make.start(openssl, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
                         "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", dir.filePath("key.pem"), "-out",
                         dir.filePath("cert.pem")});
    // Generating the key can take a while, so up to 20 seconds are allowed.
    ASSERT_TRUE(make.waitForFinished(20000));
    ASSERT_EQ(make.exitCode(), 0);
    QFile keyFile(dir.filePath("key.pem")), certFile(dir.filePath("cert.pem"));
    ASSERT_TRUE(keyFile.open(QIODevice::ReadOnly) && certFile.open(QIODevice::ReadOnly));

    QSslServer server;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(certFile.readAll()));
    tls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
    server.setSslConfiguration(tls);
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));

    THttpClient client(kToken);
    client.TimeoutMs = 5000;
    // The base has no scheme, so the true flag makes it https.
    client.SetBaseURL(QStringLiteral("127.0.0.1:%1").arg(server.serverPort()), true);
    try {
        client.PostJSON(QJsonObject{{"Email", "ann@example.com"}}, "/api/x");
        ADD_FAILURE() << "an untrusted certificate was accepted";
    } catch (const EHttpConnectError &e) {
        EXPECT_TRUE(e.message().contains("SSL", Qt::CaseInsensitive)) << e.message().toStdString();
    }
}

TEST(HttpAuthApi, AnswersThatCannotBeReadAreAnError)
{
    CaptureServer server;
    THttpClient client(kToken);
    client.SetBaseURL(server.baseURL(), true);
    // The bodies fail at different depths: not JSON at all, JSON that is an array and not an
    // object, an object without a user, and one with a user but no sites.
    const struct
    {
        QByteArray type, body;
    } cases[] = {
        {"text/html", "<html>gateway</html>"},
        {"application/json", "[1,2]"},
        {"application/json", "{\"success\":true,\"sites\":[]}"},
        {"application/json", "{\"success\":true,\"user\":{\"authUID\":1,\"sessionID\":\"s\"}}"},
    };
    for (const auto &c : cases) {
        server.answer("HTTP/1.1 200 OK", c.type, c.body);
        try {
            ApiAuthenticate(client, "ann@example.com", "pw");
            ADD_FAILURE() << c.body.constData() << " was read";
        } catch (const EHttpConnectError &) {
            // The server did answer, so reporting a connection failure would mislead the caller.
            // This type is caught ahead of the general Exception because the first matching
            // handler runs.
            ADD_FAILURE() << "an unreadable answer is no connection failure";
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), "The reply of the Zarn5 API could not be read.");
        }
    }
    // With success false only the message counts.
    server.answer("HTTP/1.1 200 OK", "application/json", "{\"success\":false,\"message\":\"No such user\"}");
    // The body has neither user nor sites, yet nothing is raised: a refusal is a valid answer, and
    // the caller gets its message.
    const TAuthenticateAnswer refused = ApiAuthenticate(client, "ann@example.com", "pw");
    EXPECT_FALSE(refused.success);
    EXPECT_EQ(refused.message, "No such user");
}
