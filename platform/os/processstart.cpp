/*
 * Starts programs through one process-wide, replaceable starter.
 */
#include "platform/os/processstart.h"

#include <QProcess>

namespace platform {

namespace {
// Not owned: a starter put here must outlive its use or be replaced first.
ProcessStarter *g_processStarter = nullptr;
}

bool DetachedProcessStarter::startDetached(const QString &program, const QStringList &arguments,
                                           const QString &workingDirectory)
{
    return QProcess::startDetached(program, arguments, workingDirectory);
}

ProcessStarter &processStarter()
{
    if (g_processStarter)
        return *g_processStarter;
    // Built on first use and kept, so the returned reference stays valid.
    static DetachedProcessStarter detached;
    return detached;
}

void setProcessStarter(ProcessStarter *starter)
{
    g_processStarter = starter;
}

} // namespace platform
