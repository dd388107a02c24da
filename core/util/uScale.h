#pragma once
#include <QAbstractSocket>
#include <QByteArray>
#include <QString>

#include <memory>

class QTcpSocket;

// Client of the workstation's scale server. One connection per request:
// "GETW|" asks for the weight, "GETA|" for the dimensions and the weight.
// Nothing here raises; a failed request returns False with LastError set.
class TScale
{
public:
    TScale();
    ~TScale();
    TScale(const TScale &) = delete;
    TScale &operator=(const TScale &) = delete;

    double Weight = -1;   // kilograms; -1 while no weight was received
    double Width = 0;     // millimetres
    double Height = 0;
    double Length = 0;
    double Cube = 0;      // cubic metres
    int TimeoutSeconds = 1;
    QString Host = QStringLiteral("127.0.0.1");
    int Port = WorkstationPort();
    QString LastError;

    // The port of this workstation's scale server: the integer "Port" under
    // Software\Zarnex\Zarn5\Scale\ of the user's settings, else 4444.
    static int WorkstationPort();

    bool GetWeight();
    bool GetWeightAndDimensions();

private:
    bool Request(const QByteArray &request);
    void SocketRead();
    void SocketError(QAbstractSocket::SocketError error);
    void ParseScaleReply(const QString &reply);

    std::unique_ptr<QTcpSocket> FSocket;
    QString FBuffer;
    bool FWeightReceived = false;
};
