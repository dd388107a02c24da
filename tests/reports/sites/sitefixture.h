#pragma once
// Site databases of the multi-site tests: further databases on the test server, made
// from the template once per binary, reached through the site connection with the
// test server's user and a password from a private owner-only installation file.
#include "core/business/uCore.h"
#include "pgtest.h"
#include "reports/sites/uSites.h"
#include "testdb.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <string>

namespace sitefixture {

// The n-th site database of this binary (1-based), made on first use.
inline QString SiteDatabase(int n)
{
    static std::string names[4];
    std::string &name = names[n];
    if (name.empty())
        name = testdb::createTemplateDatabase("site" + std::to_string(n));
    return QString::fromStdString(name);
}

// Runs SQL in a site database.
inline void ExecOnSite(int n, const std::string &sql)
{
    testdb::execIn(SiteDatabase(n).toStdString(), sql);
}

} // namespace sitefixture

// The site user setting and the password file for one test; removed afterwards.
class SiteAccess
{
public:
    SiteAccess(bool withPassword = true)
    {
        testdb::exec("delete from systemkeys where key_name = 'SiteDatabaseUser';"
                     "insert into systemkeys (key_name, key_type, key_value) values ('SiteDatabaseUser', 'General', '" +
                     TestDbParam("user").toStdString() + "')");
        WritePassword(withPassword);
    }
    ~SiteAccess()
    {
        qunsetenv("ZARN5_INSTALLATION_FILE");
        testdb::exec("delete from systemkeys where key_name = 'SiteDatabaseUser'");
    }
    void WritePassword(bool withPassword)
    {
        const QString path = m_dir.filePath(QStringLiteral("installation.ini"));
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        QByteArray text = "[General]\n";
        if (withPassword) {
            const QString pw = TestDbParam("password");
            text += "SiteDatabasePassword=" + (pw.isEmpty() ? QByteArray("unused") : pw.toUtf8()) + "\n";
        }
        f.write(text);
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        qputenv("ZARN5_INSTALLATION_FILE", path.toLocal8Bit());
    }

private:
    QTemporaryDir m_dir;
};
