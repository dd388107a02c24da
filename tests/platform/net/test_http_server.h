/*
 * Listens on a port of the loopback address that the system picks, gathers the bytes of each
 * connection until a whole request is there, stores it and writes the current reply. All of this
 * happens in socket signals, so the thread that owns the server must be running an event loop, or
 * nothing is read or answered. A call to answer() changes only the replies to requests completed
 * after it.
 */
#pragma once
// A loopback HTTP server for the client tests: keeps every request it gets
// and answers each with one fixed reply (or stays silent).
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>

struct CapturedRequest
{
    QByteArray requestLine;
    QMap<QByteArray, QByteArray> headers; // names lower-cased
    QByteArray body;
};

class CaptureServer
{
public:
    CaptureServer()
    {
        // Port 0 asks the system for a free port, so several servers can run at once; baseURL()
        // reads the real number back.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { read(s); });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }

    // The reply: status line, Content-Type and body; an empty status stays silent.
    void answer(QByteArray statusLine, QByteArray contentType, QByteArray body)
    {
        m_status = std::move(statusLine);
        m_type = std::move(contentType);
        m_body = std::move(body);
    }

    QString baseURL() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    const QList<CapturedRequest> &requests() const { return m_requests; }

private:
    void read(QTcpSocket *s)
    {
        // A request may arrive in pieces, so its bytes wait here under their socket until head and
        // body are complete.
        QByteArray &buf = m_buffers[s];
        buf += s->readAll();
        const qsizetype end = buf.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        CapturedRequest r;
        const QList<QByteArray> lines = buf.left(end).split('\n');
        r.requestLine = lines.value(0).trimmed();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            r.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        // Without a Content-Length header the empty value converts to 0, and the request counts as
        // complete right after its head.
        const qsizetype length = r.headers.value("content-length").toLongLong();
        // The 4 is the CR LF CR LF that closes the head. With the head ending at 80 and a body of
        // 20, nothing is recorded before 104 bytes are there.
        if (buf.size() < end + 4 + length)
            return;
        r.body = buf.mid(end + 4, length);
        buf.remove(0, end + 4 + length);
        m_requests.append(r);
        // The request is already recorded, so a silent server still shows what the client sent.
        if (m_status.isEmpty())
            return;
        s->write(m_status + "\r\nContent-Type: " + m_type + "\r\nContent-Length: "
                 + QByteArray::number(m_body.size()) + "\r\n\r\n" + m_body);
    }

    QTcpServer m_server;
    QMap<QTcpSocket *, QByteArray> m_buffers;
    QList<CapturedRequest> m_requests;
    QByteArray m_status = "HTTP/1.1 200 OK";
    QByteArray m_type = "application/json";
    QByteArray m_body = "{\"success\":true}";
};
