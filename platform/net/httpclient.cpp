/*
 * Posts JSON and waits for the answer, so callers can use it like an ordinary blocking function.
 * PostJSON resolves the path against BaseURL, checks the resulting address, sends the request and
 * spins a local event loop until the reply finishes. Whatever carries an HTTP status comes back as
 * a THttpResponse, error statuses included; anything else raises EHttpConnectError.
 */
#include "platform/net/httpclient.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QUrl>

namespace {

// Only a literal IP address or the name "localhost" can pass. Other names are not looked up, so
// one that resolves to this machine still counts as remote.
bool isLoopbackHost(const QString &host)
{
    QHostAddress address;
    if (address.setAddress(host))
        return address.isLoopback();
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
}

} // namespace

THttpClient::THttpClient(QString accessToken)
    : m_accessToken(std::move(accessToken)), m_manager(std::make_unique<QNetworkAccessManager>())
{
}

// Defined here because the unique_ptr needs the complete QNetworkAccessManager to delete it, and
// the header only declares that class.
THttpClient::~THttpClient() = default;

void THttpClient::SetBaseURL(const QString &host, bool useHTTPS)
{
    UseHTTPS = useHTTPS;
    if (host.startsWith(QLatin1String("http")))
        BaseURL = host;
    else
        BaseURL = (useHTTPS ? QStringLiteral("https://") : QStringLiteral("http://")) + host;
}

QString THttpClient::RequestURL(const QString &path) const
{
    if (path.startsWith(QLatin1String("http")))
        return path;
    if (path.startsWith(QLatin1Char('/')))
        return BaseURL + path;
    return BaseURL + QLatin1Char('/') + path;
}

THttpResponse THttpClient::PostJSON(const QJsonObject &body, const QString &path)
{
    const QString target = RequestURL(path);
    // StrictMode rejects malformed text instead of letting QUrl correct it into some other
    // address.
    const QUrl url(target, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        throw EHttpConnectError(QStringLiteral("\"%1\" is not a valid address.").arg(target));
    // The check is made on the final URL, so it also covers a full URL given as the path or as the
    // base. It must stay ahead of the post, or token and body would already be on their way.
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("https")
        && !(scheme == QLatin1String("http") && isLoopbackHost(url.host())))
        throw EHttpConnectError(QStringLiteral("Refused to send to \"%1\": only HTTPS may be used, "
                                               "except to this computer.").arg(target));

    const QByteArray data = QJsonDocument(body).toJson(QJsonDocument::Compact);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setHeader(QNetworkRequest::ContentLengthHeader, data.size());
    request.setRawHeader(QByteArrayLiteral("X-AUTH-TOKEN"), m_accessToken.toUtf8());
    request.setRawHeader(QByteArrayLiteral("Connection"), QByteArrayLiteral("Keep-Alive"));
    // A redirect would carry the token to wherever it points.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Counts time without any transfer, not the total, so a slow answer that keeps arriving is not
    // cut off.
    request.setTransferTimeout(TimeoutMs);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Set explicitly, so a changed process-wide default cannot turn certificate checks off for
    // this request.
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    request.setSslConfiguration(tls);

    std::unique_ptr<QNetworkReply> reply(m_manager->post(request, data));
    // A reply that has already finished emits no further signal, and the loop would then never
    // quit.
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // Timers and other events still run during the wait, so code they trigger may execute
        // before PostJSON returns. User input is held back until later.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The status, not error(), shows whether the server answered: Qt also sets an error for a 404
    // or 500, and those must reach the caller.
    if (!status.isValid()) {
        // An expired transfer timeout aborts the reply, which shows up as this error; 30000 ms is
        // reported as 30 seconds.
        if (reply->error() == QNetworkReply::OperationCanceledError)
            throw EHttpConnectError(QStringLiteral("No answer from \"%1\" within %2 seconds.")
                                        .arg(target).arg(TimeoutMs / 1000.0));
        throw EHttpConnectError(reply->errorString());
    }

    THttpResponse response;
    const QByteArray answer = reply->readAll();
    response.StatusCode = status.toInt();
    response.StatusDescription = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    response.ResponseString = QString::fromUtf8(answer);
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(answer, &err);
    // An empty body, invalid JSON or a top-level array does not raise; IsJSONObject stays false
    // and ResponseString still holds the text.
    if (err.error == QJsonParseError::NoError && doc.isObject()) {
        response.JSONObj = doc.object();
        response.IsJSONObject = true;
    }
    return response;
}
