/*
 * Replaces the installed program with a downloaded package and moves the old files back when a
 * step fails. Run makes a working folder inside the program folder, then update downloads the
 * package, compares its SHA-256 with the published one, unpacks it into the working folder and
 * only then moves installed files, noting each move in a journal. Failures travel as Exception up
 * to Run, which turns them into a result code and m_lastError. Separate functions judge whether an
 * update is due and build the arguments for the restart.
 */
#include "core/shell/uUpdater.h"

#include "core/shell/uStartup.h"
#include "core/util/uVersion.h"
#include "platform/exception.h"
#include "platform/os/settingsinstallation.h"
#include "platform/os/zipreader.h"

#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>

namespace {

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// A setting that cannot be read becomes an empty string, so a missing package or digest address
// shows up later as an error of checkedUrl rather than here.
QString installationValue(const char *name)
{
    try {
        return platform::installationSetting(QLatin1String(name)).trimmed();
    } catch (const Exception &) {
        return {};
    }
}

// A literal IP address is judged by its value; of host names only "localhost" counts, in any
// letter case, and nothing is looked up.
bool isLoopbackHost(const QString &host)
{
    QHostAddress address;
    if (address.setAddress(host))
        return address.isLoopback();
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
}

// HTTPS only, except to this computer (the local stand-in).
bool allowedAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty())
        return false;
    return scheme == QLatin1String("https") || (scheme == QLatin1String("http") && isLoopbackHost(url.host()));
}

QUrl checkedUrl(const QString &text, const char *what)
{
    if (text.isEmpty())
        throw Exception(QStringLiteral("No address of the %1 is set").arg(QLatin1String(what)));
    const QUrl url(text, QUrl::StrictMode);
    if (!allowedAddress(url))
        throw Exception(QStringLiteral("Refused to fetch \"%1\": only HTTPS may be used, except to this computer")
                            .arg(text));
    return url;
}

// GETs url, handing the body to sink as it arrives. Raises Exception unless
// the answer is complete with a 2xx status.
void fetch(const QUrl &url, int timeoutMs, const std::function<bool(const QByteArray &)> &sink)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    // Under this policy a redirect waits for redirectAllowed, so each hop passes through
    // allowedAddress below; an HTTPS address cannot lead on to plain HTTP on another computer.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setTransferTimeout(timeoutMs);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    request.setSslConfiguration(tls);

    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    QNetworkReply *r = reply.get();
    bool sinkFailed = false;
    QObject::connect(r, &QNetworkReply::redirected, r, [r](const QUrl &to) {
        if (allowedAddress(to))
            emit r->redirectAllowed();
        else
            r->abort();
    });
    QObject::connect(r, &QNetworkReply::readyRead, r, [r, &sink, &sinkFailed] {
        const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status >= 300 && status < 400)
            return; // the body of a redirect
        // A sink answers false to stop the transfer: the package's on a short write, the digest's
        // beyond 4096 bytes.
        if (!sink(r->readAll())) {
            sinkFailed = true;
            r->abort();
        }
    });
    // A reply already finished would not emit finished again, and the loop would never quit. User
    // input stays unprocessed while waiting, so the user cannot start other work in the middle.
    if (!r->isFinished()) {
        QEventLoop loop;
        QObject::connect(r, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // Tested before the reply's error, since the abort above sets one too and would hide the real
    // cause.
    if (sinkFailed)
        throw Exception(QStringLiteral("Cannot keep what \"%1\" sent").arg(url.toDisplayString()));
    const QVariant status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status means no HTTP answer came, for example from an unknown host. With one, the code is
    // reported first, and an error that remains beside a 2xx code means the transfer broke off
    // midway.
    if (r->error() != QNetworkReply::NoError && !status.isValid())
        throw Exception(QStringLiteral("Cannot fetch \"%1\": %2").arg(url.toDisplayString(), r->errorString()));
    const int code = status.toInt();
    if (code < 200 || code >= 300)
        throw Exception(QStringLiteral("Cannot fetch \"%1\": HTTP %2").arg(url.toDisplayString()).arg(code));
    if (r->error() != QNetworkReply::NoError)
        throw Exception(QStringLiteral("Cannot fetch \"%1\": %2").arg(url.toDisplayString(), r->errorString()));
    if (!sink(r->readAll()))
        throw Exception(QStringLiteral("Cannot keep what \"%1\" sent").arg(url.toDisplayString()));
}

// Translates the nine Unix permission bits and drops higher ones. For example, 0644 gives the
// owner read and write, group and others read. Owner bits set both the Owner and the User flags of
// Qt.
QFileDevice::Permissions permissionsOfMode(int mode)
{
    QFileDevice::Permissions p;
    if (mode & 0400) p |= QFileDevice::ReadOwner | QFileDevice::ReadUser;
    if (mode & 0200) p |= QFileDevice::WriteOwner | QFileDevice::WriteUser;
    if (mode & 0100) p |= QFileDevice::ExeOwner | QFileDevice::ExeUser;
    if (mode & 0040) p |= QFileDevice::ReadGroup;
    if (mode & 0020) p |= QFileDevice::WriteGroup;
    if (mode & 0010) p |= QFileDevice::ExeGroup;
    if (mode & 0004) p |= QFileDevice::ReadOther;
    if (mode & 0002) p |= QFileDevice::WriteOther;
    if (mode & 0001) p |= QFileDevice::ExeOther;
    return p;
}

// A member name as a path below the program folder; a name that would reach
// outside it is refused.
QString relativeTarget(const QString &name)
{
    // "lib/" becomes "lib" and "lib/a.txt" stays as it is, while "../a.txt", "lib//a.txt" and
    // "/a.txt" are refused.
    QString n = name;
    if (n.endsWith(QLatin1Char('/')))
        n.chop(1);
    const QStringList parts = n.split(QLatin1Char('/'));
    if (n.isEmpty() || name.startsWith(QLatin1Char('/')))
        throw Exception(QStringLiteral("The package holds the unusable name \"%1\"").arg(name));
    for (const QString &p : parts)
        if (p.isEmpty() || p == QLatin1String(".") || p == QLatin1String(".."))
            throw Exception(QStringLiteral("The package holds the unusable name \"%1\"").arg(name));
    return n;
}

// The file moves of one update, undone in reverse order when a step fails.
class TMoveJournal
{
public:
    void rename(const QString &from, const QString &to)
    {
        if (!QDir().rename(from, to))
            throw Exception(QStringLiteral("Cannot move \"%1\" to \"%2\"").arg(shown(from), shown(to)));
        // Noted only after the move succeeded, so undo does not try to reverse one that did not
        // happen.
        m_steps.append({from, to});
    }

    // Makes every missing folder of path, below base (which exists).
    void makePath(const QString &base, const QString &relative)
    {
        // Folders already there are not noted, so undo leaves them alone. A link to a folder is
        // refused, not followed, as is a file of that name.
        QString path = base;
        for (const QString &part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            path += QLatin1Char('/') + part;
            const QFileInfo info(path);
            if (info.isDir() && !info.isSymLink())
                continue;
            if (info.exists() || info.isSymLink() || !QDir().mkdir(path))
                throw Exception(QStringLiteral("Cannot make the folder \"%1\"").arg(shown(path)));
            m_steps.append({QString(), path});
        }
    }

    // Puts everything back; what cannot be put back is named in the text.
    QString undo()
    {
        QStringList left;
        // Backwards, because later steps rest on earlier ones: a file moved into a new folder must
        // leave it before rmdir, which removes only empty folders, can succeed. A step that fails
        // is named and the rest are still tried.
        for (qsizetype i = m_steps.size() - 1; i >= 0; --i) {
            const Step &s = m_steps[i];
            const bool ok = s.from.isEmpty() ? QDir().rmdir(s.to) : QDir().rename(s.to, s.from);
            if (!ok)
                left << shown(s.from.isEmpty() ? s.to : s.from);
        }
        m_steps.clear();
        return left.isEmpty() ? QString()
                              : QStringLiteral("; could not restore ") + left.join(QStringLiteral(", "));
    }

private:
    struct Step
    {
        QString from; // empty: a folder made
        QString to;
    };
    QList<Step> m_steps;
};

} // namespace

TUpdateLocations TUpdateLocations::FromInstallation()
{
    return {installationValue("UpdatePackageURL"), installationValue("UpdateDigestURL"),
            installationValue("ReleaseNotesURL")};
}

bool ClientNeedsUpdate(const QString &clientVersion, const QString &minVersion)
{
    if (minVersion.trimmed().isEmpty())
        return false;
    return !VersionAtLeast(clientVersion, minVersion.trimmed());
}

QStringList RestartArguments(const QStringList &arguments)
{
    // Arguments that start with "-p" are dropped, and all are when the first is blank: "-pabc",
    // "x" leaves "x". The value added last makes StartupMayRun skip the instance lock, which this
    // process may still hold when the new one starts.
    QStringList result;
    if (!arguments.isEmpty() && !arguments.first().trimmed().isEmpty()) {
        for (const QString &a : arguments)
            if (!a.startsWith(QLatin1String("-p")))
                result << a;
    }
    result << SecondInstanceValue();
    return result;
}

// The path is made absolute at once, so a later change of the current directory does not shift the
// target.
TUpdater::TUpdater(QString programFile, TUpdateLocations locations)
    : m_programFile(QFileInfo(programFile).absoluteFilePath()),
      m_folder(QFileInfo(programFile).absolutePath()),
      m_locations(std::move(locations))
{
}

TUpdater::~TUpdater() = default;

bool TUpdater::Prepare()
{
    // May be called before Run, which then reuses the folder; Run drops it at its end, so a
    // further Run makes a new one.
    if (m_work)
        return true;
    // Lies inside the program folder, which shows early whether that can be written and keeps the
    // later moves within one folder tree.
    auto work = std::make_unique<QTemporaryDir>(m_folder + QStringLiteral("/.update-XXXXXX"));
    if (!work->isValid()) {
        m_lastError = QStringLiteral("Cannot write in \"%1\": %2").arg(shown(m_folder), work->errorString());
        return false;
    }
    m_work = std::move(work);
    return true;
}

int TUpdater::Run()
{
    m_lastError.clear();
    if (!Prepare())
        return kUpdateFailed;
    const QString package = m_folder + QLatin1Char('/') + kUpdatePackageFileName;
    int result = kUpdateSucceeded;
    try {
        update();
    } catch (const Exception &e) {
        m_lastError = e.message();
        result = kUpdateFailed;
    }
    // Done after failures too, so a partial download is removed. A failed delete sets the error
    // text only after a success, as otherwise it would replace the reason of the failure; the
    // result stays kUpdateSucceeded.
    if (QFileInfo::exists(package) && !QFile::remove(package) && result == kUpdateSucceeded) {
        m_lastError = QStringLiteral("Cannot delete \"%1\"").arg(shown(package));
        // The new program is in place; the package left behind does no harm.
    }
    m_work.reset();
    return result;
}

void TUpdater::update()
{
    const QUrl packageUrl = checkedUrl(m_locations.PackageURL, "client package");
    const QUrl digestUrl = checkedUrl(m_locations.DigestURL, "package digest");
    const QString package = m_folder + QLatin1Char('/') + kUpdatePackageFileName;

    // 1. Download, hashing on the way.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    {
        QFile out(package);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw Exception(QStringLiteral("Cannot write \"%1\": %2").arg(shown(package), out.errorString()));
        fetch(packageUrl, TimeoutMs, [&](const QByteArray &data) {
            hash.addData(data);
            return out.write(data) == data.size();
        });
        // Writes buffered bytes out now, so a full disk is reported here rather than as a damaged
        // package later.
        if (!out.flush())
            throw Exception(QStringLiteral("Cannot write \"%1\": %2").arg(shown(package), out.errorString()));
    }

    // 2. The digest the endpoint publishes must be the package's own.
    QByteArray published;
    fetch(digestUrl, TimeoutMs, [&](const QByteArray &data) {
        published += data;
        return published.size() <= 4096;
    });
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{64}$"));
    // Takes the usual checksum line too: of a digest, blanks and a file name, only the first word
    // is kept.
    const QString expected = QString::fromLatin1(published).simplified().section(QLatin1Char(' '), 0, 0);
    if (!hex.match(expected).hasMatch())
        throw Exception(QStringLiteral("\"%1\" does not give a SHA-256 digest").arg(digestUrl.toDisplayString()));
    if (expected.toLower() != QString::fromLatin1(hash.result().toHex()))
        throw Exception(QStringLiteral("The package does not match its published digest"));

    // 3. Expand into the working folder; nothing installed is touched yet.
    const QString programName = QFileInfo(m_programFile).fileName();
    // The first takes the unpacked package, the second the archive copies of an earlier update
    // while this one runs.
    const QString staged = m_work->path() + QStringLiteral("/new");
    const QString previous = m_work->path() + QStringLiteral("/previous");
    if (!QDir().mkpath(staged) || !QDir().mkpath(previous))
        throw Exception(QStringLiteral("Cannot write in \"%1\"").arg(shown(m_work->path())));

    struct Member
    {
        QString target; // relative to the program folder
        bool isDirectory;
    };
    QList<Member> members;
    QStringList targets;
    bool holdsProgram = false;
    {
        platform::ZipReader zip(package);
        const QFile::Permissions programPermissions = QFile::permissions(m_programFile);
        TMoveJournal scratch; // folders in the working folder, which goes anyway
        for (int i = 0; i < zip.entries().size(); ++i) {
            const platform::ZipEntry &e = zip.entries()[i];
            QString target = relativeTarget(e.name);
            // The program may come in another letter case; it keeps its own name.
            const bool isProgram = !e.isDirectory && !target.contains(QLatin1Char('/'))
                && target.compare(programName, Qt::CaseInsensitive) == 0;
            if (isProgram)
                target = programName;
            // Tested after the program's name was unified, so two spellings of it in one package
            // also count as a duplicate.
            if (targets.contains(target))
                throw Exception(QStringLiteral("The package holds \"%1\" more than once").arg(target));
            targets << target;
            holdsProgram = holdsProgram || isProgram;
            members.append({target, e.isDirectory});
            if (e.isDirectory) {
                scratch.makePath(staged, target);
                continue;
            }
            // path() gives "." for a top-level name and "lib" for "lib/a.txt". Parents are made
            // here because a package may list a file without an entry for its folder.
            const QString parent = QFileInfo(target).path();
            if (parent != QLatin1String("."))
                scratch.makePath(staged, parent);
            const QString file = staged + QLatin1Char('/') + target;
            zip.extractTo(i, file);
            // The program keeps the permissions it was installed with, so it
            // still starts when the package was made without them.
            if (isProgram)
                QFile::setPermissions(file, programPermissions);
            else if (e.unixMode > 0)
                QFile::setPermissions(file, permissionsOfMode(e.unixMode));
        }
    }
    if (!holdsProgram)
        throw Exception(QStringLiteral("The package does not hold the program \"%1\"").arg(programName));

    // What goes to the archive: the program and every file the package replaces.
    QStringList replaced;
    // Conflicts are looked for before the first move, so a refusal here needs no undo.
    for (const Member &m : members) {
        const QFileInfo installed(m_folder + QLatin1Char('/') + m.target);
        if (m.isDirectory) {
            if (installed.exists() && !installed.isDir())
                throw Exception(QStringLiteral("\"%1\" is in the way of a folder of the package")
                                    .arg(shown(installed.filePath())));
            continue;
        }
        if (installed.isDir() && !installed.isSymLink())
            throw Exception(QStringLiteral("The folder \"%1\" is in the way of a file of the package")
                                .arg(shown(installed.filePath())));
        // exists() follows links and is false for a dangling one, so the link itself is tested
        // too.
        if (installed.exists() || installed.isSymLink())
            replaced << m.target;
    }

    // 4. Archive and install; any failure puts every file back.
    TMoveJournal journal;
    // For an installed "lib/a.txt" with an older archive copy, the older copy goes to
    // "previous/lib", the installed file to the archive's "lib", and the new file from "new/lib"
    // to the program folder. Undo walks the same moves back.
    try {
        const QString archive = m_folder + QLatin1Char('/') + kUpdateArchiveFolder;
        journal.makePath(m_folder, kUpdateArchiveFolder);
        for (const QString &target : replaced) {
            const QString archived = archive + QLatin1Char('/') + target;
            const QString parent = QFileInfo(target).path();
            if (parent != QLatin1String("."))
                journal.makePath(archive, parent);
            // An earlier update's copy is kept aside until this one has succeeded.
            const QFileInfo earlier(archived);
            // QDir::rename does not overwrite an existing file, so the archive name must be free
            // before the installed file moves there.
            if (earlier.exists() || earlier.isSymLink()) {
                if (parent != QLatin1String("."))
                    journal.makePath(previous, parent);
                journal.rename(archived, previous + QLatin1Char('/') + target);
            }
            journal.rename(m_folder + QLatin1Char('/') + target, archived);
        }
        for (const Member &m : members) {
            if (m.isDirectory) {
                journal.makePath(m_folder, m.target);
                continue;
            }
            const QString parent = QFileInfo(m.target).path();
            if (parent != QLatin1String("."))
                journal.makePath(m_folder, parent);
            // The name is free because the loop above moved every replaced file away.
            journal.rename(staged + QLatin1Char('/') + m.target, m_folder + QLatin1Char('/') + m.target);
        }
    } catch (const Exception &e) {
        // The text of undo is empty when all was restored; otherwise it names what was not, and
        // Run keeps the whole as m_lastError.
        throw Exception(e.message() + journal.undo());
    }
}
