/*
 * Checks that the API access token is read from the installation file only when the file's rights
 * and the token's form fit. The file is found through an environment variable, which the helper
 * sets for its lifetime, so one helper object at a time may exist. A refusal is an exception, and
 * its text is compared by its beginning.
 */
#include <gtest/gtest.h>

#include "platform/exception.h"
#include "platform/os/settingsinstallation.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// Points the installation file at a fresh file for one test.
class InstallationFile
{
public:
    InstallationFile(const QByteArray &content, QFileDevice::Permissions permissions)
    {
        path = dir.path() + "/Zarn5.installation.ini";
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(content);
        f.close();
        // The mode is set last and outright, so the umask of the new file does not matter.
        f.setPermissions(permissions);
        qputenv("ZARN5_INSTALLATION_FILE", path.toLocal8Bit());
    }
    ~InstallationFile() { qunsetenv("ZARN5_INSTALLATION_FILE"); }
    QTemporaryDir dir;
    QString path;
};

const QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Gives an empty string when no exception came, and the checks on its beginning then fail.
QString tokenFailure()
{
    try {
        platform::apiAccessToken();
    } catch (const Exception &e) {
        return e.message();
    }
    return {};
}

} // namespace

TEST(InstallationSettings, GivesTheTokenOfAnOwnerOnlyFile)
{
    InstallationFile file("ApiAccessToken=0123456789abcdef0123456789abcdef\n", kOwnerOnly);
    EXPECT_EQ(platform::installationFilePath(), file.path);
    EXPECT_EQ(platform::apiAccessToken(), "0123456789abcdef0123456789abcdef");
}

TEST(InstallationSettings, RefusesFilesAndTokensThatDoNotFit)
{
    const QByteArray good = "ApiAccessToken=0123456789abcdef0123456789abcdef\n";
    // The first two rows hold a good token, so only the extra read right can be the cause. The
    // others lack the entry, use capital hex digits, or have 16 digits instead of 32.
    struct Case
    {
        QByteArray content;
        QFileDevice::Permissions permissions;
        const char *failureStart;
    } cases[] = {
        {good, kOwnerOnly | QFileDevice::ReadGroup, "The installation settings file"},
        {good, kOwnerOnly | QFileDevice::ReadOther, "The installation settings file"},
        {"Other=1\n", kOwnerOnly, "The installation settings file"},
        {"ApiAccessToken=0123456789ABCDEF0123456789ABCDEF\n", kOwnerOnly, "The API access token"},
        {"ApiAccessToken=0123456789abcdef\n", kOwnerOnly, "The API access token"},
    };
    for (const Case &c : cases) {
        InstallationFile file(c.content, c.permissions);
        const QString failure = tokenFailure();
        EXPECT_TRUE(failure.startsWith(c.failureStart)) << c.content.constData() << " -> " << failure.toStdString();
        // The tokens in the table all start with these digits, so even a shortened token in the
        // message would be noticed.
        EXPECT_FALSE(failure.contains("0123456789")) << "the message must not show the token";
    }
    // Set directly, because the helper would create the file.
    qputenv("ZARN5_INSTALLATION_FILE", "/nonexistent/Zarn5.installation.ini");
    EXPECT_TRUE(tokenFailure().contains("does not exist"));
    qunsetenv("ZARN5_INSTALLATION_FILE");
}
