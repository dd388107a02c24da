/*
 * Provides a per-user temporary folder and uniquely named files in it. NewPrivateTempFile calls
 * PrivateTempFolder each time, so the folder is created or checked again before every new file.
 */
#include "platform/os/privatetemp.h"

#include "platform/exception.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

QString PrivateTempFolder()
{
    const QString root = QDir::tempPath();
    if (root.isEmpty() || !QDir(root).exists())
        throw Exception(QStringLiteral("Can't find the TEMP folder"));
    const QString folder = QDir(root).filePath(QStringLiteral("zarn5-") + QString::number(getuid()));
    const QByteArray path = QFile::encodeName(folder);
    // Made here with owner-only access, or found as it was made: a name another user
    // took first is refused, never used.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        throw Exception(QStringLiteral("The temporary folder %1 cannot be created.").arg(QDir::toNativeSeparators(folder)));
    // lstat looks at the name itself, so a symbolic link fails the folder test instead of being
    // followed. Any group or other bit is enough to refuse: 0700 passes, 0750 does not.
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()
        || (st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        throw Exception(
            QStringLiteral("The temporary folder %1 is not private to this user.").arg(QDir::toNativeSeparators(folder)));
    return folder;
}

QString NewPrivateTempFile(const QString &stem, const QString &suffix)
{
    QString safeStem = stem;
    // A slash would point into a subfolder: "A/B" becomes "A_B".
    safeStem.replace(u'/', u'_');
    QTemporaryFile file(QDir(PrivateTempFolder()).filePath(safeStem + QStringLiteral(".XXXXXX") + suffix));
    // Otherwise the file would be deleted when this object goes out of scope; removing it is now
    // up to the caller.
    file.setAutoRemove(false);
    if (!file.open())
        throw Exception(QStringLiteral("A temporary file cannot be created: %1").arg(file.errorString()));
    // The unique name exists only once open has succeeded.
    return file.fileName();
}

} // namespace platform
