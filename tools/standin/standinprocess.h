#pragma once
// For tests: runs one stand-in as a child process on a free loopback port.
// The programs are built into <build>/tools, beside <build>/tests.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <stdexcept>

namespace standin {

class StandinProcess
{
public:
    // name such as "zarn5-scale-standin"; the arguments without --port.
    StandinProcess(const QString &name, const QStringList &arguments)
    {
        const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/") + name;
        if (!QFileInfo(program).isExecutable())
            throw std::runtime_error("stand-in not built: " + program.toStdString());
        m_process.setProgram(program);
        m_process.setArguments(QStringList{QStringLiteral("--port"), QStringLiteral("0")} + arguments);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
        if (!m_process.waitForStarted(5000))
            throw std::runtime_error("stand-in did not start: " + program.toStdString());
        // The first line names the port it listens on.
        static const QRegularExpression line(QStringLiteral("^Listening on 127\\.0\\.0\\.1:(\\d+)"));
        QDeadlineTimer deadline(5000);
        while (!m_process.canReadLine()) {
            const bool more = !deadline.hasExpired()
                && m_process.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
            if (!more && !m_process.canReadLine())
                throw std::runtime_error("stand-in gave no port: "
                                         + m_process.readAllStandardError().toStdString());
        }
        const auto match = line.match(QString::fromLatin1(m_process.readLine()));
        if (!match.hasMatch())
            throw std::runtime_error("stand-in said something else than its port");
        m_port = match.captured(1).toUShort();
    }

    ~StandinProcess()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    quint16 port() const { return m_port; }

private:
    QProcess m_process;
    quint16 m_port = 0;
};

} // namespace standin
