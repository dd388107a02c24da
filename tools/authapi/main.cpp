// Stand-in of the authentication web API on loopback, for tests and local work.
//   zarn5-authapi-standin --port N --users FILE --token-file FILE
// FILE of --users: {"users": [{"email", "password", "authUID", "sessionID",
// "sites": [{"siteID", "siteName", "siteServer", "siteDatabase", "siteSchema",
// "siteUsername", "sitePassword", "sitePort"}]}]}. The token file holds the
// access token that every request must carry in X-AUTH-TOKEN. Port 0 picks a
// free port; the first line on standard output names it.
#include "standin/httpserver.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

using namespace standin;

namespace {

HttpResponse json(int status, const QJsonObject &obj)
{
    HttpResponse r;
    r.status = status;
    r.body = QJsonDocument(obj).toJson(QJsonDocument::Compact);
    return r;
}

// Refusals share this shape whatever the status; a failed login or an unknown user is answered
// with 200, and only success tells the caller.
HttpResponse failure(int status, const QString &message)
{
    return json(status, QJsonObject{{"success", false}, {"message", message}});
}

// Ignores case and takes the first match. No match gives an empty object, which the callers test
// with isEmpty.
QJsonObject findUser(const QJsonArray &users, const QString &email)
{
    for (const QJsonValue &u : users) {
        if (u.toObject().value("email").toString().compare(email, Qt::CaseInsensitive) == 0)
            return u.toObject();
    }
    return {};
}

// Returns the exit code, so that main can report and leave in one statement. The text goes to
// standard error because standard output carries the port line.
int fail(const QString &text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
    return 2;
}

} // namespace

// Reads both files once, before listening, so a change to either needs a restart. An unreadable or
// unusable file ends the program with code 2 before a port is opened.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Stand-in of the Zarn5 authentication web API (loopback, plain HTTP).");
    parser.addHelpOption();
    parser.addOption({"port", "TCP port on 127.0.0.1 (0: any free port).", "port", "0"});
    parser.addOption({"users", "JSON file of the users and their sites.", "file"});
    parser.addOption({"token-file", "File holding the access token.", "file"});
    parser.process(app);

    QFile usersFile(parser.value("users"));
    if (!usersFile.open(QIODevice::ReadOnly))
        return fail("Cannot read the users file \"" + parser.value("users") + "\"");
    const QJsonDocument usersDoc = QJsonDocument::fromJson(usersFile.readAll());
    if (!usersDoc.isObject() || !usersDoc.object().value("users").isArray())
        return fail("The users file holds no \"users\" array");
    const QJsonArray users = usersDoc.object().value("users").toArray();

    QFile tokenFile(parser.value("token-file"));
    if (!tokenFile.open(QIODevice::ReadOnly))
        return fail("Cannot read the token file \"" + parser.value("token-file") + "\"");
    // Trimmed because a text file often ends with a line break, which would make the exact
    // comparison with the header fail.
    const QByteArray token = tokenFile.readAll().trimmed();
    if (token.isEmpty())
        return fail("The token file is empty");

    // The first check that fails gives the answer: an unknown path is 404 even without a token,
    // and the body is parsed only after method, token and content type have passed. The lambda
    // refers to users and token by reference; both live in main until exec returns.
    HttpServer server([&](const HttpRequest &request) -> HttpResponse {
        const bool authenticate = request.path == "/api/DAuthentication/authenticate";
        const bool userSites = request.path == "/api/DAuthentication/getusersites";
        if (!authenticate && !userSites)
            return failure(404, "Not found");
        if (request.method != "POST")
            return failure(405, "Use POST");
        if (request.header("x-auth-token") != token)
            return failure(401, "Invalid access token");
        // Only the media type before the semicolon counts, so "application/json; charset=utf-8"
        // passes.
        if (request.header("content-type").split(';').value(0).trimmed().toLower() != "application/json")
            return failure(415, "Content-Type must be application/json");
        const QJsonDocument body = QJsonDocument::fromJson(request.body);
        if (!body.isObject())
            return failure(400, "The request body is not a JSON object");
        const QJsonObject user = findUser(users, body.object().value("Email").toString());

        // An unknown email and a wrong password get the same message. The password must match
        // exactly, case included, unlike the email.
        if (authenticate) {
            if (user.isEmpty() || user.value("password").toString() != body.object().value("Password").toString())
                return failure(200, "Invalid email address or password");
            // The sites go out as they stand in the users file, connection fields included,
            // whereas getusersites sends a reduced list.
            QJsonObject answer{{"success", true},
                               {"message", ""},
                               {"user", QJsonObject{{"authUID", user.value("authUID")},
                                                    {"sessionID", user.value("sessionID")}}},
                               {"sites", user.value("sites").toArray()}};
            return json(200, answer);
        }
        if (user.isEmpty())
            return failure(200, "User not found");
        // Copies just the id and name of each site; the server, database and login fields stay out
        // of this answer, which asks for no password. A key the file lacks is left out of the
        // copy.
        QJsonArray sites;
        for (const QJsonValue &s : user.value("sites").toArray())
            sites.append(QJsonObject{{"siteID", s.toObject().value("siteID")},
                                     {"siteName", s.toObject().value("siteName")}});
        return json(200, QJsonObject{{"success", true}, {"message", ""}, {"sites", sites}});
    });
    // A port text that is not a number converts to 0 and so means any free port.
    if (!server.listen(static_cast<quint16>(parser.value("port").toUInt())))
        return fail("Cannot listen: " + server.errorString());
    // Must follow listen, since with port 0 the real number is not known earlier. Requests are
    // then served from the event loop.
    announce(server.port());
    return app.exec();
}
