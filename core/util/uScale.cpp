/*
 * Asks a scale server over TCP for a weight, with or without dimensions, and holds the caller
 * until an answer, an error or a time-out. Request opens a fresh socket, waits for the connection,
 * sends the request and waits again for the reply. An event loop runs during both waits; in it
 * SocketRead collects text and ParseScaleReply stores the values, while SocketError fills
 * LastError. FWeightReceived and LastError are the shared signals that end the second wait, so
 * both are reset before it.
 */
#include "core/util/uScale.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QLocale>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <cmath>

#include "core/util/uStrings.h"
#include "platform/os/settingsstore.h"

namespace {

// A weight or size as the workstation writes numbers.
bool toFloat(const QString &text, double &value)
{
    if (!IsFloat(text))
        return false;
    // IsFloat has already read the same trimmed text in the same default locale, so no second
    // check is needed. On refusal value stays untouched.
    value = QLocale().toDouble(text.trimmed());
    return true;
}

// The socket errors as the scale server's users know their codes (Winsock).
int errorCode(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError: return 10061;
    case QAbstractSocket::RemoteHostClosedError: return 10054;
    case QAbstractSocket::HostNotFoundError: return 11001;
    case QAbstractSocket::SocketAccessError: return 10013;
    case QAbstractSocket::SocketResourceError: return 10055;
    case QAbstractSocket::SocketTimeoutError: return 10060;
    case QAbstractSocket::NetworkError: return 10065;
    case QAbstractSocket::AddressInUseError: return 10048;
    case QAbstractSocket::SocketAddressNotAvailableError: return 10049;
    case QAbstractSocket::UnsupportedSocketOperationError: return 10045;
    default: return static_cast<int>(error);
    }
}

// Runs the event loop until done() holds or the time is up.
template <class Done>
void waitUntil(QTcpSocket &socket, int timeoutMs, Done done)
{
    // A condition that already holds may bring no further signal, and the loop would then run to
    // the time-out.
    if (done())
        return;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    auto check = [&] {
        if (done())
            loop.quit();
    };
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Qt calls slots in the order they were connected, so SocketRead and SocketError have done
    // their work before check looks at the result.
    QObject::connect(&socket, &QTcpSocket::connected, &loop, check);
    QObject::connect(&socket, &QTcpSocket::readyRead, &loop, check);
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, check);
    timer.start(timeoutMs);
    loop.exec();
}

} // namespace

TScale::TScale() = default;

// Runs as the default of the Port member, so the setting is read when a TScale is built, and a
// failed read must not throw out of the constructor. A stored 9100 is used; 0 or 70000 gives 4444.
int TScale::WorkstationPort()
{
    constexpr int kDefaultPort = 4444;
    const QString key = QStringLiteral("Software\\Zarnex\\Zarn5\\Scale\\");
    try {
        const platform::SettingsStore &store = platform::currentUserStore();
        if (!store.valueExists(key, QStringLiteral("Port")))
            return kDefaultPort;
        const int port = store.readInteger(key, QStringLiteral("Port"));
        return port > 0 && port < 65536 ? port : kDefaultPort;
    } catch (const std::exception &) {
        return kDefaultPort; // an unreadable setting leaves the scale where it always was
    }
}

TScale::~TScale() = default;

bool TScale::GetWeight()
{
    return Request(QByteArrayLiteral("GETW|"));
}

// The four values start at -1, so a failed request leaves no dimensions of an earlier reading
// behind; GetWeight leaves them alone.
bool TScale::GetWeightAndDimensions()
{
    Width = -1;
    Height = -1;
    Length = -1;
    Cube = -1;
    return Request(QByteArrayLiteral("GETA|"));
}

// Each of the two waits may take the full TimeoutSeconds, so with 1 second a call can last about
// 2. True means that a valid weight came in; any other end leaves LastError filled.
bool TScale::Request(const QByteArray &request)
{
    FSocket = std::make_unique<QTcpSocket>();
    QTcpSocket &socket = *FSocket;
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &socket,
                     [this](QAbstractSocket::SocketError e) { SocketError(e); });
    QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [this] { SocketRead(); });
    FBuffer.clear();
    Weight = -1;
    FWeightReceived = false;
    LastError.clear();

    const int timeoutMs = TimeoutSeconds * 1000;
    socket.connectToHost(Host, static_cast<quint16>(Port));
    waitUntil(socket, timeoutMs, [&] {
        return socket.state() == QAbstractSocket::ConnectedState || !LastError.isEmpty();
    });
    if (socket.state() != QAbstractSocket::ConnectedState) {
        if (LastError.isEmpty())
            LastError = QStringLiteral("Timeout occured while trying to connect to the scale server");
        FSocket.reset();
        return false;
    }

    socket.write(request);
    LastError.clear();
    waitUntil(socket, timeoutMs, [&] { return FWeightReceived || !LastError.isEmpty(); });

    bool ok = FWeightReceived;
    if (ok) {
        QThread::msleep(25);
    } else if (LastError.isEmpty()) {
        LastError = QStringLiteral("Timeout occured while waiting for response from the scale server");
    }
    // The handlers are cut off first, so that closing the socket cannot reach SocketError and
    // overwrite LastError.
    QObject::disconnect(&socket, nullptr, nullptr, nullptr);
    socket.abort();
    FSocket.reset();
    return ok;
}

// TCP may deliver a reply in pieces, so text gathers in FBuffer until the closing bar arrives:
// "GIVW 1" and then "2|" are parsed once, as "GIVW 12|".
void TScale::SocketRead()
{
    FBuffer += QString::fromLatin1(FSocket->readAll());
    const qsizetype bar = FBuffer.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return;
    // One reply per request; whatever followed it in this read is dropped.
    const QString reply = FBuffer.left(bar + 1);
    FBuffer.clear();
    ParseScaleReply(reply);
}

void TScale::SocketError(QAbstractSocket::SocketError error)
{
    // Once the reply is in, the server closing its end is no failure.
    if (FWeightReceived)
        return;
    LastError = QStringLiteral("Could not connect to the weight server. Please make sure that the Zarn5 Scale "
                               "Server program is running.\r\n"
                               "If this problem persists, please contact your system or network administrator.\r\n"
                               "Error code (%1)")
                    .arg(errorCode(error));
}

void TScale::ParseScaleReply(const QString &reply)
{
    // Four letters of command, one character skipped unread, then the value: "GIVW 12|" gives 12.
    // The reply's command decides the branch; an unknown one sets neither FWeightReceived nor
    // LastError, so Request waits on until the time-out.
    const QString command = reply.left(4);
    QString value = reply.mid(5);
    if (value.endsWith(QLatin1Char('|')))
        value.chop(1);
    auto invalid = [this](const char *what, const QString &field) {
        LastError = QStringLiteral("Invalid %1 (%2) received from the scale server")
                        .arg(QLatin1String(what), field);
    };

    // A weight of -1 would read as "nothing received"; it is refused as a reply
    // in its own right so the caller is not left waiting for the time-out.
    if (command == QLatin1String("GIVW")) {
        double w = 0;
        if (!toFloat(value, w) || w == -1) {
            invalid("Weight", value);
            return;
        }
        Weight = w;
        FWeightReceived = true;
    } else if (command == QLatin1String("GIVA")) {
        const QString h = GetDelimitedField(value, 1, QLatin1Char(','));
        const QString wd = GetDelimitedField(value, 2, QLatin1Char(','));
        const QString l = GetDelimitedField(value, 3, QLatin1Char(','));
        const QString wt = GetDelimitedField(value, 4, QLatin1Char(','));
        const QString unit = GetDelimitedField(value, 5, QLatin1Char(','));
        // All four numbers are read before a member is set, so a bad field leaves the members as
        // they were.
        double hv = 0, wv = 0, lv = 0, weight = 0;
        bool valid = false;
        if (!toFloat(h, hv))
            invalid("Height", h);
        else if (!toFloat(wd, wv))
            invalid("Width", wd);
        else if (!toFloat(l, lv))
            invalid("Length", l);
        else if (!toFloat(wt, weight) || weight == -1)
            invalid("Weight", wt);
        else
            valid = true;
        if (!valid)
            return;
        // Sizes in cm become millimetres; any other unit text counts as millimetres already. "GIVA
        // 20,30,40,5,cm|" gives height 200, width 300, length 400 and a cube of 0.2 * 0.3 * 0.4 =
        // 0.024.
        const double factor = unit == QLatin1String("cm") ? 10 : 1;
        Height = hv * factor;
        Width = wv * factor;
        Length = lv * factor;
        Cube = Height / 1000 * Width / 1000 * Length / 1000;
        Weight = weight;
        FWeightReceived = true;
    }
}
