/*
 * Reports the build's version text and the path of the running program.
 */
#include "platform/os/programinfo.h"
#include "zarn5_buildinfo.h"

#include <QCoreApplication>

namespace platform {

QString programFileVersion()
{
    return QStringLiteral(ZARN5_VERSION_TEXT);
}

QString programFilePath()
{
    // Qt needs the application object to work out the path.
    if (!QCoreApplication::instance())
        return {};
    return QCoreApplication::applicationFilePath();
}

} // namespace platform
