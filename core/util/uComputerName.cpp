/*
 * Gives the machine's host name up to its first dot, "pc7.office" becoming "pc7", unless an
 * override is set.
 */
#include "core/util/uComputerName.h"

#include <QSysInfo>

namespace {
QString gOverride;
}

QString GetLocalComputerName()
{
    if (!gOverride.isEmpty())
        return gOverride;
    const QString host = QSysInfo::machineHostName();
    return host.section(QLatin1Char('.'), 0, 0);
}

void SetLocalComputerNameOverride(const QString &name)
{
    gOverride = name;
}
