/*
 * Reads version texts by cutting them at the dots and turning the pieces into numbers. The numeric
 * readers all end in versionNumber, which raises EConvertError on a piece that is not an integer,
 * while the formatting functions work on the text alone and do not raise. GetVersionText fetches
 * the program's version and hands it to one of the two groups. VersionAtLeast turns the exception
 * into a false answer.
 */
#include "core/util/uVersion.h"

#include "core/util/uStrings.h"
#include "platform/exception.h"
#include "platform/os/programinfo.h"

#include <QFileInfo>

namespace {

int versionNumber(const QString &field)
{
    bool ok = false;
    const int value = field.trimmed().toInt(&ok, 10);
    // An empty field fails here too, which is how a missing field comes to raise.
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid number").arg(field));
    return value;
}

bool isProgramFile(const QString &fileName)
{
    if (fileName.isEmpty())
        return true;
    const QString own = platform::programFilePath();
    if (own.isEmpty())
        return false;
    const QFileInfo given(fileName);
    // A file that does not exist has an empty canonical path, so existence is tested before the
    // paths are compared. Canonical paths let a relative path or a symbolic link match the program
    // file.
    return given.exists() && given.canonicalFilePath() == QFileInfo(own).canonicalFilePath();
}

} // namespace

QString GetFileVersionText(const QString &fileName)
{
    return isProgramFile(fileName) ? platform::programFileVersion() : QString();
}

QString GetVersionText(int kind, const QString &fileName)
{
    const QString version = GetFileVersionText(fileName);
    switch (kind) {
    case 0:
        return version;
    case 1:
        return VersionWithBuild(version);
    case 2:
        return VersionShort(version);
    case 3:
        // For a file other than the program's own the version is empty, so kinds 3 and 4 raise
        // EConvertError where the text kinds return an empty text.
        return QString::number(BuildOfVersion(version));
    case 4:
        return QString::number(ReleaseOfVersion(version));
    case 5:
        return VersionTail(version);
    default:
        return {};
    }
}

int MajorOfVersion(const QString &version)
{
    return versionNumber(GetDelimitedField(version, 1, u'.'));
}

int MinorOfVersion(const QString &version)
{
    return versionNumber(GetDelimitedField(version, 2, u'.'));
}

int ReleaseOfVersion(const QString &version)
{
    return versionNumber(GetDelimitedField(version, 3, u'.'));
}

int BuildOfVersion(const QString &version)
{
    return versionNumber(version.mid(version.lastIndexOf(u'.') + 1));
}

QString VersionWithBuild(const QString &version)
{
    if (version.count(u'.') != 3)
        return version;
    const int third = version.lastIndexOf(u'.');
    return version.left(third) + QStringLiteral(" [Build ") + version.mid(third + 1).trimmed()
           + QLatin1Char(']');
}

QString VersionShort(const QString &version)
{
    if (version.count(u'.') != 3)
        return version;
    return version.left(version.lastIndexOf(u'.'));
}

QString VersionTail(const QString &version)
{
    QString tail = version;
    for (int i = 0; i < 2; ++i)
        tail = tail.mid(tail.indexOf(u'.') + 1);
    return tail;
}

bool VersionAtLeast(const QString &a, const QString &b)
{
    // Every field of both texts is read first: one unreadable field anywhere
    // makes the answer false, even when an earlier field would decide.
    int fa[4], fb[4];
    try {
        using Field = int (*)(const QString &);
        const Field fields[4] = {MajorOfVersion, MinorOfVersion, ReleaseOfVersion, BuildOfVersion};
        for (int i = 0; i < 4; ++i) {
            fa[i] = fields[i](a);
            fb[i] = fields[i](b);
        }
    } catch (const EConvertError &) {
        return false;
    }
    for (int i = 0; i < 3; ++i)
        if (fa[i] != fb[i])
            return fa[i] > fb[i];
    return fa[3] >= fb[3];
}
