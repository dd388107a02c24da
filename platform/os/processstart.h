#pragma once
#include <QString>
#include <QStringList>

namespace platform {

// Starts programs that run on after this process ends (the restart after a
// self-update). Replaceable so tests can record what would be started.
class ProcessStarter
{
public:
    virtual ~ProcessStarter() = default;
    // True when the program was started. The arguments go to the program as
    // they are; no shell reads them.
    virtual bool startDetached(const QString &program, const QStringList &arguments,
                               const QString &workingDirectory) = 0;
};

// Starts through QProcess::startDetached.
class DetachedProcessStarter : public ProcessStarter
{
public:
    bool startDetached(const QString &program, const QStringList &arguments,
                       const QString &workingDirectory) override;
};

// The starter in use: DetachedProcessStarter unless another was put in place.
ProcessStarter &processStarter();
// nullptr restores the default.
void setProcessStarter(ProcessStarter *starter);

} // namespace platform
