#pragma once
#include "platform/exception.h"

#include <QJsonObject>
#include <QString>

#include <memory>

class QNetworkAccessManager;

// The request could not be made: a refused address, no connection, a TLS or
// certificate failure, or no answer in time.
class EHttpConnectError : public Exception
{
public:
    using Exception::Exception;
};

// One answer of the server, whatever its HTTP status.
class THttpResponse
{
public:
    QJsonObject JSONObj;         // the body as a JSON object; empty when it is not one
    bool IsJSONObject = false;   // the body was a JSON object
    QString ResponseString;      // the body as UTF-8 text
    int StatusCode = 0;
    QString StatusDescription;
};

// JSON over HTTPS to the authentication web API. Plain HTTP is allowed to a
// loopback host only, for the local stand-in.
class THttpClient
{
public:
    // The token goes unchanged into the X-AUTH-TOKEN header of every request.
    explicit THttpClient(QString accessToken);
    ~THttpClient();
    THttpClient(const THttpClient &) = delete;
    THttpClient &operator=(const THttpClient &) = delete;

    QString BaseURL;
    bool UseHTTPS = true;
    int TimeoutMs = 30000;   // no answer within this ends the request

    // A host that starts with "http" is the base URL as it stands; otherwise
    // "https://" (or "http://" with HTTPS off) goes in front of it.
    void SetBaseURL(const QString &host, bool useHTTPS);

    // The URL a path is posted to: the path itself when it starts with "http",
    // else the base URL joined to the path by one "/".
    QString RequestURL(const QString &path) const;

    // Posts the object and returns the answer. Raises EHttpConnectError when
    // the request cannot be made or no answer arrives.
    THttpResponse PostJSON(const QJsonObject &body, const QString &path);

private:
    QString m_accessToken;
    std::unique_ptr<QNetworkAccessManager> m_manager;
};
