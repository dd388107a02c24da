/*
 * Implements a named lock as an exclusive flock on a file in a per-user folder. The open
 * descriptor is the lock: acquire keeps it in m_fd, and release or the destructor gives it up. The
 * lock file stays behind, so its existence says nothing about whether the lock is held.
 */
#include "platform/os/singleinstance.h"

#include "platform/os/privatetemp.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {
namespace {

QString &folderOverride()
{
    static QString folder;
    return folder;
}

QString lockFolder()
{
    if (!folderOverride().isEmpty())
        return folderOverride();
    QString runtime = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    if (!runtime.isEmpty() && QDir(runtime).exists())
        return runtime;
    return PrivateTempFolder();
}

} // namespace

TNamedLock::TNamedLock(QString name) : m_name(std::move(name)) {}

TNamedLock::~TNamedLock()
{
    release();
}

void TNamedLock::setFolderForTests(const QString &folder)
{
    folderOverride() = folder;
}

QString TNamedLock::path() const
{
    return lockFolder() + QStringLiteral("/") + m_name + QStringLiteral(".lock");
}

TNamedLock::Result TNamedLock::acquire()
{
    // Opening the file again would create a second, independent flock that collides with our own,
    // so a held lock is answered here.
    if (m_fd >= 0)
        return Acquired;
    QByteArray file;
    try {
        file = QFile::encodeName(path());
    } catch (const std::exception &) {
        return Failed; // no folder of the user's own
    }
    // O_CLOEXEC keeps the descriptor out of programs started by exec, which would otherwise hold
    // the lock after this process ends.
    int fd = ::open(file.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return Failed;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved at once, because close may change errno.
        int err = errno;
        ::close(fd);
        return err == EWOULDBLOCK ? AlreadyExists : Failed;
    }
    m_fd = fd;
    return Acquired;
}

void TNamedLock::release()
{
    if (m_fd >= 0) {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
        m_fd = -1;
    }
}

} // namespace platform
