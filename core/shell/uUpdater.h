#pragma once
#include <QString>
#include <QStringList>

#include <memory>

class QTemporaryDir;

// The client's own updater: fetches the client package from the update
// endpoint, checks it against the digest the endpoint publishes, keeps the old
// program in "Archive" and puts the new one in its place.

inline constexpr int kUpdateSucceeded = 0;
inline constexpr int kUpdateFailed = 666;

inline const QString kUpdatePackageFileName = QStringLiteral("DesktopClient.zip");
inline const QString kUpdateArchiveFolder = QStringLiteral("Archive");

// Where the package, its digest and the release notes are found. Settings of
// the installation: "UpdatePackageURL", "UpdateDigestURL", "ReleaseNotesURL".
struct TUpdateLocations
{
    QString PackageURL;      // HTTPS (plain HTTP to this computer only)
    QString DigestURL;       // text whose first word is the package's SHA-256 in hexadecimal
    QString ReleaseNotesURL;

    // A setting that cannot be read leaves its field empty.
    static TUpdateLocations FromInstallation();
};

// True when the site's minimum version asks for a newer client. An empty
// minimum sets no minimum.
bool ClientNeedsUpdate(const QString &clientVersion, const QString &minVersion);

// The parameters the updated client is started with: the original ones
// (without the program path) unless the first is blank, less any password
// given with "-p", then the second-instance value.
QStringList RestartArguments(const QStringList &arguments);

class TUpdater
{
public:
    // programFile: the installed program; its folder is the one updated.
    TUpdater(QString programFile, TUpdateLocations locations);
    ~TUpdater();
    TUpdater(const TUpdater &) = delete;
    TUpdater &operator=(const TUpdater &) = delete;

    int TimeoutMs = 60000; // no data for this long ends a download

    // Makes the updater's working folder inside the program folder. False when
    // the folder cannot be written (LastError says why).
    bool Prepare();

    // Download, check, archive, expand. Returns kUpdateSucceeded, or
    // kUpdateFailed with the folder left as it was before.
    int Run();

    QString LastError() const { return m_lastError; }

private:
    void update();

    QString m_programFile;
    QString m_folder;
    TUpdateLocations m_locations;
    std::unique_ptr<QTemporaryDir> m_work;
    QString m_lastError;
};
