#pragma once
#include <QString>

namespace platform {

// A per-user lock named like the Windows mutex it replaces: held for the life of
// the process and released by the system when the process dies, whatever the
// way it ends (an flock on a file in the user's runtime folder).
class TNamedLock
{
public:
    enum Result { Acquired, AlreadyExists, Failed };

    explicit TNamedLock(QString name);
    ~TNamedLock();
    TNamedLock(const TNamedLock &) = delete;
    TNamedLock &operator=(const TNamedLock &) = delete;

    Result acquire();
    void release();
    QString path() const;

    // Folder of the lock files: $XDG_RUNTIME_DIR, else the temporary folder
    // with a per-user subfolder. Tests may point it elsewhere.
    static void setFolderForTests(const QString &folder);

private:
    QString m_name;
    int m_fd = -1;
};

} // namespace platform
