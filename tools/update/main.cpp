// Stand-in of the update endpoint on loopback.
//   zarn5-update-standin --port N --package FILE [--digest HEX]
// Serves the package at "/" + its file name (such as /DesktopClient.zip) and
// the package's SHA-256 digest, 64 lower-case hexadecimal characters, at the
// same path followed by ".sha256". --digest publishes another digest instead
// (to try a package that does not match). Port 0 picks a free port; the first
// line on standard output names it.
#include "standin/httpserver.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

using namespace standin;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Stand-in of the Zarn5 update endpoint (loopback, plain HTTP).");
    parser.addHelpOption();
    parser.addOption({"port", "TCP port on 127.0.0.1 (0: any free port).", "port", "0"});
    parser.addOption({"package", "The package file to serve.", "file"});
    parser.addOption({"digest", "Digest to publish instead of the package's own.", "hex"});
    parser.process(app);

    QFile file(parser.value("package"));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "Cannot read the package \"%s\"\n", qPrintable(parser.value("package")));
        return 2;
    }
    const QByteArray package = file.readAll();
    const QByteArray packagePath = "/" + QFileInfo(file.fileName()).fileName().toUtf8();
    const QByteArray digest = parser.isSet("digest")
        ? parser.value("digest").toLatin1()
        : QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex();

    HttpServer server([&](const HttpRequest &request) {
        HttpResponse r;
        if (request.method != "GET") {
            r.status = 405;
        } else if (request.path == packagePath) {
            r.contentType = "application/zip";
            r.body = package;
        } else if (request.path == packagePath + ".sha256") {
            r.contentType = "text/plain";
            r.body = digest;
        } else {
            r.status = 404;
        }
        if (r.status != 200) {
            r.contentType = "text/plain";
            r.body = reasonPhrase(r.status) + "\n";
        }
        return r;
    });
    if (!server.listen(static_cast<quint16>(parser.value("port").toUInt()))) {
        std::fprintf(stderr, "Cannot listen: %s\n", qPrintable(server.errorString()));
        return 2;
    }
    announce(server.port());
    return app.exec();
}
