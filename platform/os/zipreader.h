#pragma once
#include <QList>
#include <QString>

struct zip;

namespace platform {

// One member of a zip archive.
struct ZipEntry
{
    QString name;             // as stored, "/" between folders; a folder ends in "/"
    bool isDirectory = false;
    qint64 size = 0;          // uncompressed
    int unixMode = -1;        // permission bits when the archive was made on Unix, else -1
};

// Reads a zip archive through libzip. Every failure raises Exception.
class ZipReader
{
public:
    explicit ZipReader(const QString &path);
    ~ZipReader();
    ZipReader(const ZipReader &) = delete;
    ZipReader &operator=(const ZipReader &) = delete;

    const QList<ZipEntry> &entries() const { return m_entries; }

    // Writes the data of entry index into filePath, replacing that file. The
    // entry's checksum is checked as it is read.
    void extractTo(int index, const QString &filePath) const;

private:
    QString m_path;
    zip *m_zip = nullptr;
    QList<ZipEntry> m_entries;
};

} // namespace platform
