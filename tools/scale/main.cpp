// Stand-in of the workstation's scale server on loopback.
//   zarn5-scale-standin --port N [--weight W] [--dimensions H,W,L] [--unit U]
//                       [--delay-ms MS] [--silent] [--split]
// Answers "GETW|" with "GIVW:" W "|" and "GETA|" with "GIVA:" H,W,L,W,U "|";
// the values are sent as given. --delay-ms answers late, --silent accepts and
// never answers, --split sends each reply in two parts 100 ms apart. Port 0
// picks a free port; the first line on standard output names it.
#include "standin/httpserver.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>
#include <memory>

// Builds both replies once from the options, then answers requests from Qt's event loop. The
// lambdas that borrow main's locals by reference stay valid because those locals live until
// app.exec() returns.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Stand-in of the Zarn5 scale server (loopback).");
    parser.addHelpOption();
    parser.addOption({"port", "TCP port on 127.0.0.1 (0: any free port).", "port", "0"});
    parser.addOption({"weight", "Weight text to report (kilograms).", "text", "0"});
    parser.addOption({"dimensions", "Height, width and length to report.", "h,w,l", "0,0,0"});
    parser.addOption({"unit", "Unit text of the dimensions (\"cm\" for centimetres).", "text", ""});
    parser.addOption({"delay-ms", "Answer this many milliseconds late.", "ms", "0"});
    parser.addOption({"silent", "Accept connections but never answer."});
    parser.addOption({"split", "Send every reply in two parts."});
    parser.process(app);

    const QByteArray weightReply = "GIVW:" + parser.value("weight").toLatin1() + "|";
    // With --dimensions 10,20,30 --weight 2.5 --unit cm this is "GIVA:10,20,30,2.5,cm|". Without
    // --unit the last field is empty but its comma stays.
    const QByteArray dimensionsReply = "GIVA:" + parser.value("dimensions").toLatin1() + ","
        + parser.value("weight").toLatin1() + "," + parser.value("unit").toLatin1() + "|";
    const int delayMs = parser.value("delay-ms").toInt();
    const bool silent = parser.isSet("silent");
    const bool split = parser.isSet("split");

    // A delayed reply may find its client gone. The QPointer turns null once the socket is
    // deleted, and the reply is then dropped.
    auto send = [split](QPointer<QTcpSocket> socket, const QByteArray &reply) {
        if (!socket)
            return;
        if (!split) {
            socket->write(reply);
            return;
        }
        // "GIVW:2.5|" has 9 bytes, so half is 4: "GIVW" goes first and ":2.5|" follows.
        const qsizetype half = reply.size() / 2;
        socket->write(reply.left(half));
        // Hands the first part to the system now rather than on a later pass of the event loop, so
        // the pause falls between the two parts.
        socket->flush();
        QTimer::singleShot(100, socket, [socket, rest = reply.mid(half)] {
            if (socket)
                socket->write(rest);
        });
    };

    QTcpServer server;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            // Each connection has its own buffer, kept alive by the readyRead lambda that holds
            // it.
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [=, &send] {
                *buffer += socket->readAll();
                qsizetype bar;
                // TCP keeps no message borders, so one read may hold several requests or a piece
                // of one. "GETW|GETA|GE" yields two requests and leaves "GE" for the next read.
                while ((bar = buffer->indexOf('|')) >= 0) {
                    const QByteArray request = buffer->left(bar);
                    buffer->remove(0, bar + 1);
                    // The request has already left the buffer, so silent mode still uses up its
                    // input.
                    if (silent)
                        continue;
                    QByteArray reply;
                    // The match is exact and case-sensitive; other requests are skipped without a
                    // reply.
                    if (request == "GETW")
                        reply = weightReply;
                    else if (request == "GETA")
                        reply = dimensionsReply;
                    else
                        continue;
                    QPointer<QTcpSocket> target(socket);
                    // With the socket as context, the timer's call is dropped if the socket is
                    // destroyed first.
                    if (delayMs > 0)
                        QTimer::singleShot(delayMs, socket, [=, &send] { send(target, reply); });
                    else
                        send(target, reply);
                }
            });
        }
    });
    if (!server.listen(QHostAddress::LocalHost, static_cast<quint16>(parser.value("port").toUInt()))) {
        std::fprintf(stderr, "Cannot listen: %s\n", qPrintable(server.errorString()));
        return 2;
    }
    // Must follow listen(): with port 0 the real number is known only then.
    standin::announce(server.serverPort());
    return app.exec();
}
