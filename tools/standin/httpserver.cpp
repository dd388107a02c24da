/*
 * Reads HTTP requests from loopback connections, passes each to one handler and writes back its
 * response. Every connection has its own byte buffer, which grows with each read and is parsed as
 * far as whole requests allow. A malformed or oversized request gets an error response and ends
 * the connection without reaching the handler.
 */
#include "standin/httpserver.h"

#include <QTcpSocket>

#include <cstdio>
#include <memory>

namespace standin {

namespace {

constexpr qsizetype kMaxHead = 64 * 1024;
constexpr qsizetype kMaxBody = 64 * 1024 * 1024;

void writeResponse(QTcpSocket *socket, const HttpResponse &r, bool keepAlive)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' + reasonPhrase(r.status) + "\r\n";
    if (!r.contentType.isEmpty())
        out += "Content-Type: " + r.contentType + "\r\n";
    // On a kept-alive connection the client finds the end of the body by this length.
    out += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
    for (const auto &[name, value] : r.headers)
        out += name + ": " + value + "\r\n";
    out += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    out += "\r\n";
    out += r.body;
    socket->write(out);
    // Qt sends the pending bytes before it closes. The socket leaves ConnectedState here, which
    // also ends the loop in readRequests.
    if (!keepAlive)
        socket->disconnectFromHost();
}

HttpResponse plain(int status)
{
    HttpResponse r;
    r.status = status;
    r.contentType = "text/plain";
    r.body = reasonPhrase(status) + "\n";
    return r;
}

} // namespace

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 415: return "Unsupported Media Type";
    case 431: return "Request Header Fields Too Large";
    case 501: return "Not Implemented";
    default: return "Status";
    }
}

HttpServer::HttpServer(Handler handler, QObject *parent) : QObject(parent), m_handler(std::move(handler))
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, so the queue is emptied.
        while (QTcpSocket *socket = m_server.nextPendingConnection())
            serve(socket);
    });
}

bool HttpServer::listen(quint16 port)
{
    return m_server.listen(QHostAddress::LocalHost, port);
}

void HttpServer::serve(QTcpSocket *socket)
{
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] { readRequests(socket, *buffer); });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}

// Runs on every arrival of data. A request leaves the buffer only when complete; until then its
// head is parsed afresh each time.
void HttpServer::readRequests(QTcpSocket *socket, QByteArray &buffer)
{
    buffer += socket->readAll();
    while (socket->state() == QAbstractSocket::ConnectedState) {
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0) {
            // Stops a client that never ends its header from growing the buffer without limit.
            if (buffer.size() > kMaxHead)
                writeResponse(socket, plain(431), false);
            return;
        }
        // Splitting at '\n' leaves a '\r' on the lines, which the trimmed() calls below remove.
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
        if (start.size() != 3 || !start[2].startsWith("HTTP/1.")) {
            writeResponse(socket, plain(400), false);
            return;
        }
        HttpRequest request;
        request.method = start[0];
        request.path = start[1].split('?').value(0);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            // Rejects a line without a colon (-1) and one with an empty name (0).
            if (colon <= 0) {
                writeResponse(socket, plain(400), false);
                return;
            }
            // A repeated header keeps its last value, as insert replaces the earlier one.
            request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        // Bodies are measured by Content-Length alone, so a chunked one could not be delimited.
        if (request.headers.contains("transfer-encoding")) {
            writeResponse(socket, plain(501), false);
            return;
        }
        qsizetype length = 0;
        if (request.headers.contains("content-length")) {
            bool ok = false;
            length = request.header("content-length").toLongLong(&ok);
            if (!ok || length < 0) {
                writeResponse(socket, plain(400), false);
                return;
            }
            // Judged on the declared length, before the body is waited for.
            if (length > kMaxBody) {
                writeResponse(socket, plain(413), false);
                return;
            }
        }
        // The 4 is the blank-line marker "\r\n\r\n": a head of 40 bytes and a body of 10 need 54.
        if (buffer.size() < headEnd + 4 + length)
            return; // the body is still on its way
        request.body = buffer.mid(headEnd + 4, length);
        // Whatever remains is the start of the next request, which the loop takes up at once.
        buffer.remove(0, headEnd + 4 + length);

        // HTTP/1.1 stays open unless told "close"; other versions close unless asked to
        // "keep-alive".
        const bool keepAlive = start[2] == "HTTP/1.1"
            ? request.header("connection").toLower() != "close"
            : request.header("connection").toLower() == "keep-alive";
        writeResponse(socket, m_handler(request), keepAlive);
    }
}

void announce(quint16 port)
{
    std::printf("Listening on 127.0.0.1:%u\n", static_cast<unsigned>(port));
    // Output to a pipe is normally held back in a buffer, and a parent process waiting for this
    // line would not see it.
    std::fflush(stdout);
}

} // namespace standin
