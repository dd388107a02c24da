/*
 * Decides whether this start may go on: the instance lock comes first, then the program's folder,
 * and the first failed check shows its message and ends the decision. A start that carries the
 * second-instance value skips the lock.
 */
#include "core/shell/uStartup.h"

#include "core/dialogs/uMessageDlg.h"
#include "platform/os/singleinstance.h"
#include "zarn5_buildinfo.h"

#include <QDir>
#include <QFileInfo>

QString SecondInstanceValue()
{
    return QStringLiteral(ZARN5_SECOND_INSTANCE_VALUE);
}

bool HasSecondInstanceValue(const QStringList &arguments)
{
    const QString value = SecondInstanceValue();
    for (const QString &a : arguments)
        if (a == value)
            return true;
    return false;
}

bool IsUpdateFolder(const QString &programFilePath)
{
    // "/srv/Updates/zarn5" gives "UPDATES" and matches; "/srv/Updates/bin/zarn5" gives "BIN" and
    // does not.
    const QString folder = QFileInfo(programFilePath).absoluteDir().dirName().toUpper();
    return folder == QStringLiteral("ZARN5UPDATES") || folder == QStringLiteral("UPDATES");
}

bool StartupMayRun(const QStringList &arguments, const QString &programFilePath,
                   platform::TNamedLock &instanceLock)
{
    // With the value present the lock is not acquired at all; otherwise only AlreadyExists stops
    // the start here.
    if (!HasSecondInstanceValue(arguments)) {
        if (instanceLock.acquire() == platform::TNamedLock::AlreadyExists) {
            MessageDlg(QStringLiteral("Zarn5 is already running on this PC.  Only one instance is allowed."),
                       TMsgDlgType::mtInformation, TMsgDlgButtons::mbOK);
            return false;
        }
    }
    if (IsUpdateFolder(programFilePath)) {
        MessageDlg(QStringLiteral("You may not run the Zarn5 application from the shared update folder."),
                   TMsgDlgType::mtError, TMsgDlgButtons::mbOK);
        return false;
    }
    return true;
}
