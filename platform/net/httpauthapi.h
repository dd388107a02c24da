#pragma once
#include "platform/net/httpclient.h"

#include <QList>
#include <QString>
#include <QStringList>

// The two calls of the authentication web API. Both raise EHttpConnectError
// when the request cannot be made and Exception when the answer is unreadable;
// an answer with "success" false comes back with its "message".

// One site of a user with its database connection values (the port as text).
struct TSiteItem
{
    int siteID = 0;
    QString siteName;
    QString siteServer;
    QString siteDatabase;
    QString siteSchema;
    QString siteUsername;
    QString sitePassword;
    QString sitePort;
};

struct TAuthenticateAnswer
{
    bool success = false;
    QString message;
    int authUID = 0;
    QString sessionID;
    QList<TSiteItem> sites;   // in answer order
};

struct TUserSitesAnswer
{
    bool success = false;
    QString message;
    QStringList siteNames;    // in answer order
};

inline const QString kAuthenticatePath = QStringLiteral("/api/DAuthentication/authenticate");
inline const QString kUserSitesPath = QStringLiteral("/api/DAuthentication/getusersites");

// "Email" and "Password" are sent trimmed.
TAuthenticateAnswer ApiAuthenticate(THttpClient &client, const QString &email, const QString &password);
// "Email" is sent trimmed.
TUserSitesAnswer ApiGetUserSites(THttpClient &client, const QString &email);
