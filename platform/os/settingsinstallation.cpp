/*
 * Locates the installation's INI file and reads single settings from it. Each lookup works out the
 * path again, refuses a file whose permissions reach beyond the owner, and opens it only after
 * that. The token lookup builds on the general one and adds a check of the form.
 */
#include "platform/os/settingsinstallation.h"
#include "platform/exception.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

namespace platform {

QString installationFilePath()
{
    const QString fromEnv = qEnvironmentVariable("ZARN5_INSTALLATION_FILE");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Zarnex/Zarn5.installation.ini");
}

QString installationSetting(const QString &name)
{
    const QString path = installationFilePath();
    const QString shown = QDir::toNativeSeparators(path);
    const QFileInfo info(path);
    if (!info.isFile())
        throw Exception(QStringLiteral("The installation settings file \"%1\" does not exist.").arg(shown));
    // One of these bits is enough to refuse the file: mode 0640 fails on the group's read bit,
    // while 0600 passes.
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
        | QFileDevice::WriteOther;
    if (info.permissions() & others)
        throw Exception(QStringLiteral("The installation settings file \"%1\" is open to other users; "
                                       "only its owner may read it.").arg(shown));
    QSettings file(path, QSettings::IniFormat);
    if (file.status() != QSettings::NoError)
        throw Exception(QStringLiteral("The installation settings file \"%1\" cannot be read.").arg(shown));
    const QVariant v = file.value(name);
    // A setting that is present but empty counts as missing, so callers need no check for an empty
    // result.
    if (!v.isValid() || v.toString().isEmpty())
        throw Exception(QStringLiteral("The installation settings file \"%1\" has no setting \"%2\".")
                            .arg(shown, name));
    return v.toString();
}

QString apiAccessToken()
{
    // Blanks around the value in the file are dropped first, because the anchored pattern below
    // would refuse them.
    const QString token = installationSetting(QStringLiteral("ApiAccessToken")).trimmed();
    static const QRegularExpression form(QStringLiteral("^[0-9a-f]{32}$"));
    if (!form.match(token).hasMatch())
        throw Exception(QStringLiteral("The API access token of the installation is not 32 lower-case "
                                       "hexadecimal characters."));
    return token;
}

} // namespace platform
