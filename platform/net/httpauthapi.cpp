/*
 * Turns two JSON posts into typed answers. Each call builds a body, posts it through the caller's
 * client and passes the reply to readAnswer, which settles success and message first; the
 * remaining fields are read only after success. A reply of the wrong overall shape raises an
 * exception, while a missing or mistyped single field falls back to an empty text or 0. The HTTP
 * status is not consulted: the JSON body alone decides.
 */
#include "platform/net/httpauthapi.h"

#include <QJsonArray>

namespace {

Exception unreadable()
{
    return Exception(QStringLiteral("The reply of the Zarn5 API could not be read."));
}

// The reply object, its "success" and, when false, its "message".
QJsonObject readAnswer(const THttpResponse &response, bool &success, QString &message)
{
    if (!response.IsJSONObject)
        throw unreadable();
    const QJsonObject obj = response.JSONObj;
    // toBool gives false for a missing or non-boolean value, so a JSON object without "success"
    // counts as a refusal, possibly with an empty message.
    success = obj.value(QLatin1String("success")).toBool();
    if (!success)
        message = obj.value(QLatin1String("message")).toString();
    return obj;
}

// An empty array is a valid answer with no sites; a missing "sites" or one of another type is
// unreadable.
QJsonArray sitesOf(const QJsonObject &obj)
{
    const QJsonValue sites = obj.value(QLatin1String("sites"));
    if (!sites.isArray())
        throw unreadable();
    return sites.toArray();
}

} // namespace

TAuthenticateAnswer ApiAuthenticate(THttpClient &client, const QString &email, const QString &password)
{
    QJsonObject body;
    body.insert(QLatin1String("Email"), email.trimmed());
    body.insert(QLatin1String("Password"), password.trimmed());
    const THttpResponse response = client.PostJSON(body, kAuthenticatePath);

    TAuthenticateAnswer answer;
    const QJsonObject obj = readAnswer(response, answer.success, answer.message);
    // A refusal needs no "user" or "sites", so return before their absence could raise.
    if (!answer.success)
        return answer;
    const QJsonValue user = obj.value(QLatin1String("user"));
    if (!user.isObject())
        throw unreadable();
    answer.authUID = user.toObject().value(QLatin1String("authUID")).toInt();
    answer.sessionID = user.toObject().value(QLatin1String("sessionID")).toString();
    for (const QJsonValue &v : sitesOf(obj)) {
        // An entry that is not an object becomes an empty one and still adds a site with default
        // values.
        const QJsonObject s = v.toObject();
        TSiteItem site;
        site.siteID = s.value(QLatin1String("siteID")).toInt();
        site.siteName = s.value(QLatin1String("siteName")).toString();
        site.siteServer = s.value(QLatin1String("siteServer")).toString();
        site.siteDatabase = s.value(QLatin1String("siteDatabase")).toString();
        site.siteSchema = s.value(QLatin1String("siteSchema")).toString();
        site.siteUsername = s.value(QLatin1String("siteUsername")).toString();
        site.sitePassword = s.value(QLatin1String("sitePassword")).toString();
        // Read as text: a port sent as a JSON number would come out empty.
        site.sitePort = s.value(QLatin1String("sitePort")).toString();
        answer.sites.append(site);
    }
    return answer;
}

TUserSitesAnswer ApiGetUserSites(THttpClient &client, const QString &email)
{
    QJsonObject body;
    body.insert(QLatin1String("Email"), email.trimmed());
    const THttpResponse response = client.PostJSON(body, kUserSitesPath);

    TUserSitesAnswer answer;
    const QJsonObject obj = readAnswer(response, answer.success, answer.message);
    if (!answer.success)
        return answer;
    // Names are appended without filtering, so duplicates and empty names stay in the list.
    for (const QJsonValue &v : sitesOf(obj))
        answer.siteNames.append(v.toObject().value(QLatin1String("siteName")).toString());
    return answer;
}
