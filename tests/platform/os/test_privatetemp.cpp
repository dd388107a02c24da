/*
 * Checks that the private temporary folder is named after the user id below TMPDIR, is open to its
 * owner alone, and is refused when something else already stands under that name. Each block
 * points TMPDIR at a fresh folder through TempRoot, prepares the name in one particular way and
 * compares the message of the exception. The last test shows that the named lock keeps to the same
 * rule when it has to put its file there.
 */
#include <gtest/gtest.h>

#include "platform/exception.h"
#include "platform/os/privatetemp.h"
#include "platform/os/singleinstance.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// TMPDIR pointed at a folder of the test's own, and put back.
class TempRoot
{
public:
    // The folder is made before this body changes TMPDIR, so it lies in the outer temporary folder
    // and not inside itself.
    TempRoot() : m_old(qgetenv("TMPDIR")) { qputenv("TMPDIR", m_dir.path().toUtf8()); }
    ~TempRoot()
    {
        // qgetenv gives an empty array for an unset variable, so both unset and empty end as
        // unset.
        if (m_old.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_old);
    }
    QString root() const { return m_dir.path(); }
    // Only builds the name, such as zarn5-1000 for user id 1000; the tests decide what stands
    // there.
    QString own() const { return m_dir.filePath(QStringLiteral("zarn5-") + QString::number(getuid())); }

private:
    QTemporaryDir m_dir;
    QByteArray m_old;
};

// lstat looks at a link itself and not at its target. The result still holds the file type bits,
// so callers mask out the permissions.
mode_t modeOf(const QString &path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_mode;
}

// Turns the outcome into text to compare: the message of the exception, or "none" when the folder
// was accepted.
std::string refusal()
{
    try {
        platform::PrivateTempFolder();
    } catch (const Exception &e) {
        return e.message().toStdString();
    }
    return "none";
}

} // namespace

TEST(PrivateTempFolder, IsMadeForTheUserAloneAndItsFilesAreUnique)
{
    TempRoot t;
    const QString folder = platform::PrivateTempFolder();
    EXPECT_EQ(folder, t.own());
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, getuid());
    // The same stem and ending twice must still give two names, so the part that differs stands
    // between "Report-A." and ".xlsx".
    const QString a = platform::NewPrivateTempFile(QStringLiteral("Report-A"), QStringLiteral(".xlsx"));
    const QString b = platform::NewPrivateTempFile(QStringLiteral("Report-A"), QStringLiteral(".xlsx"));
    EXPECT_NE(a, b);
    for (const QString &f : {a, b}) {
        EXPECT_EQ(QFileInfo(f).absolutePath(), folder);
        EXPECT_TRUE(QFileInfo(f).fileName().startsWith("Report-A.")) << f.toStdString();
        EXPECT_TRUE(f.endsWith(".xlsx"));
        // The lstat in modeOf must succeed, so the file has to exist already and not just be a
        // free name.
        EXPECT_EQ(modeOf(f) & 0777, 0600u);
    }
    // Asked again, the same folder as it is.
    EXPECT_EQ(platform::PrivateTempFolder(), folder);
}

TEST(PrivateTempFolder, RefusesAFolderItDoesNotOwnAlone)
{
    {
        TempRoot t;
        ASSERT_TRUE(QDir().mkdir(t.own()));
        // These rights make 0752, set outright so that the umask plays no part. The group and
        // others hold 052 of it, which is why the folder is refused.
        ASSERT_TRUE(QFile::setPermissions(t.own(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                       | QFile::ReadGroup | QFile::ExeGroup | QFile::WriteOther));
        EXPECT_EQ(refusal(), "The temporary folder " + t.own().toStdString() + " is not private to this user.");
        // Refused, not repaired.
        EXPECT_NE(modeOf(t.own()) & 077, 0u);
    }
    {
        // A name another user took first, pointing at a folder of theirs.
        TempRoot t;
        // QTemporaryDir makes this folder for the same user with mode 0700, so the link is the
        // only reason left to refuse. It must also stay empty, as nothing may be written through
        // the link.
        QTemporaryDir elsewhere;
        ASSERT_TRUE(QFile::link(elsewhere.path(), t.own()));
        EXPECT_EQ(refusal(), "The temporary folder " + t.own().toStdString() + " is not private to this user.");
        EXPECT_TRUE(QDir(elsewhere.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    }
    {
        TempRoot t;
        QFile file(t.own());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        EXPECT_EQ(refusal(), "The temporary folder " + t.own().toStdString() + " is not private to this user.");
    }
    if (geteuid() == 0) {
        // Owned by another user (only root can make one for the test).
        TempRoot t;
        ASSERT_TRUE(QDir().mkdir(t.own()));
        // The mode is made right first, so that only the foreign owner can be the cause.
        ASSERT_EQ(::chmod(QFile::encodeName(t.own()).constData(), 0700), 0);
        ASSERT_EQ(::chown(QFile::encodeName(t.own()).constData(), 65534, 65534), 0);
        EXPECT_EQ(refusal(), "The temporary folder " + t.own().toStdString() + " is not private to this user.");
    }
    {
        TempRoot t;
        // Set after TempRoot saved the old value, so its destructor still brings that one back.
        qputenv("TMPDIR", "/nonexistent/zarn5-temp");
        EXPECT_EQ(refusal(), "Can't find the TEMP folder");
    }
}

TEST(PrivateTempFolder, TheLockRefusesAFolderOthersCanWrite)
{
    platform::TNamedLock::setFolderForTests(QString());
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    // Without this variable the lock uses the private temporary folder: the second block finds
    // that folder made, with mode 0700, after acquire().
    qunsetenv("XDG_RUNTIME_DIR");
    {
        TempRoot t;
        ASSERT_TRUE(QDir().mkdir(t.own()));
        // mkdir is subject to the umask, so chmod sets the open mode for certain.
        ASSERT_EQ(::chmod(QFile::encodeName(t.own()).constData(), 0777), 0);
        platform::TNamedLock lock(QStringLiteral("zarn5-test-lock"));
        EXPECT_EQ(lock.acquire(), platform::TNamedLock::Failed);
        EXPECT_FALSE(QFile::exists(QDir(t.own()).filePath("zarn5-test-lock.lock")));
    }
    {
        TempRoot t;
        platform::TNamedLock lock(QStringLiteral("zarn5-test-lock"));
        EXPECT_EQ(lock.acquire(), platform::TNamedLock::Acquired);
        EXPECT_EQ(modeOf(t.own()) & 0777, 0700u);
    }
    if (!runtime.isEmpty())
        qputenv("XDG_RUNTIME_DIR", runtime);
}
