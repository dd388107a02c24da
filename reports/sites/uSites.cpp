/*
 * Keeps the list of report sites in memory and opens one shared connection to whichever site is
 * being read. LoadSites fills the list over the main connection, callers mark records through
 * EditState, and SaveSites writes those marks back in one transaction. ConnectToSite repoints the
 * site connection and the site query, so one site can be read at a time; the look-up loaders call
 * it first and then read through that same query. GetSites creates the process-wide list on top of
 * the main connection, which has to outlive it.
 */
#include "reports/sites/uSites.h"

#include <algorithm>

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/shell/udmMain.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "platform/os/settingsinstallation.h"

#include <QRegularExpression>

namespace {

const QString kSiteUserKey = QStringLiteral("SiteDatabaseUser");
const QString kSitePasswordKey = QStringLiteral("SiteDatabasePassword");

// Created on the first call rather than at program start. An empty pointer means that GetSites has
// not built the list yet or that ReleaseSites has dropped it.
std::unique_ptr<TCSites> &SitesInstance()
{
    static std::unique_ptr<TCSites> sites;
    return sites;
}

// A text converted to an integer, or the conversion's failure.
int SiteLookupInteger(const QString &text)
{
    // The whole trimmed text has to be a number: " 12 " gives 12, while "12A" and an empty text
    // raise.
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return v;
}

} // namespace

bool IsHostNameOrAddress(const QString &text)
{
    // 253 characters is the longest a DNS name may be; the name pattern limits each label to 1 +
    // 61 + 1 = 63.
    if (text.isEmpty() || text.size() > 253)
        return false;
    // Names and dotted IPv4 addresses: labels of letters, digits and inner hyphens.
    static const QRegularExpression name(
        QStringLiteral("^[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*$"));
    // IPv6 in its colon forms (an embedded IPv4 tail included).
    static const QRegularExpression v6(QStringLiteral("^[0-9A-Fa-f:.]+$"));
    if (name.match(text).hasMatch())
        return true;
    // At least two colons are required: "::1" passes, while "db1:5432", a host with a port, is
    // refused. This looks at the characters used, not at the number of groups.
    return text.contains(QLatin1Char(':')) && text.count(QLatin1Char(':')) >= 2 && v6.match(text).hasMatch();
}

// The site query starts without a connection; ConnectToSite gives it one.
TCSites::TCSites(TPgConnection &mainConnection)
    : FMainQuery(std::make_unique<TPgQuery>(&mainConnection, nullptr)),
      FSiteConnection(std::make_unique<TPgConnection>()),
      FSiteQuery(std::make_unique<TPgQuery>())
{
}

// Defined here because the header only forward-declares the connection and query classes, and
// unique_ptr needs the full types to delete them. Members go in reverse order of declaration, so
// the site query is destroyed before the connection it uses.
TCSites::~TCSites() = default;

// The list owns the record. The pointer survives later additions, because a growing vector moves
// the unique_ptr and not the record, but it does not survive Clear or LoadSites.
TCSiteDataSet *TCSites::AddNew()
{
    FItems.push_back(std::make_unique<TCSiteDataSet>());
    return FItems.back().get();
}

int TCSites::Add(std::unique_ptr<TCSiteDataSet> site)
{
    FItems.push_back(std::move(site));
    return Count() - 1;
}

// Records without a stored row share SiteID -1, so a search for -1 finds the first of those.
int TCSites::FindSiteIndex(int siteID) const
{
    for (int i = 0; i < Count(); ++i) {
        if (FItems[size_t(i)]->SiteID == siteID)
            return i;
    }
    return -1;
}

void TCSites::LoadSites()
{
    try {
        // Destroys the present records, so pointers obtained from Items before this call are dead
        // afterwards, even when the read then fails.
        Clear();
        TPgQuery &q = *FMainQuery;
        q.Close();
        q.SetSQL(QStringLiteral("select SITEID, SITENAME, SERVER, DATABASEPATH from SITES order by SITEID"));
        q.Open();
        for (; !q.Eof(); q.Next()) {
            TCSiteDataSet *site = AddNew();
            site->SiteID = q.FieldByName("SITEID").AsInteger();
            site->SetSiteName(q.FieldByName("SITENAME").AsString());
            site->SetServer(q.FieldByName("SERVER").AsString());
            site->SetDatabasePath(q.FieldByName("DATABASEPATH").AsString());
        }
        q.Close();
    } catch (const std::exception &e) {
        FMainQuery->Close();
        throw Exception(QStringLiteral("TCSites.LoadSites: ") + ExceptionText(e));
    }
}

void TCSites::SaveSites(QString &error)
{
    error.clear();
    TPgQuery &q = *FMainQuery;
    try {
        TQueryTransaction transaction = StartQueryTransaction(q, true);
        for (int i = Count() - 1; i >= 0; --i) {
            const TCSiteDataSet &site = *FItems[size_t(i)];
            if (site.EditState == 0)
                continue;
            // A changed site is deleted here and inserted again below under the same SITEID; a
            // removed one is only deleted. With SiteID -1 there is no stored row to delete.
            if ((site.EditState == 2 || site.EditState == 3) && site.SiteID != -1)
                RunSQL(q, QStringLiteral("delete from SITES where SITEID = :SITEID"), {{"SITEID", site.SiteID}});
            if (site.EditState == 1 || site.EditState == 2)
                RunSQL(q,
                       QStringLiteral("insert into SITES (SITEID, SITENAME, SERVER, DATABASEPATH) "
                                      "values (:SITEID, :SITENAME, :SERVER, :DATABASEPATH)"),
                       {{"SITEID", site.SiteID},
                        {"SITENAME", site.SiteName},
                        {"SERVER", site.Server},
                        {"DATABASEPATH", site.DatabasePath}});
        }
        transaction.Commit();
    } catch (const std::exception &e) {
        RollbackQuietly(q);
        error = QStringLiteral("TCSites.SaveSites: ") + ExceptionText(e);
        throw Exception(error);
    }
    // Only a committed save changes the list, so a failed one can be repeated.
    for (int i = Count() - 1; i >= 0; --i) {
        // Walking from the end keeps the index valid: erasing entry 3 shifts only the later
        // entries, which have been handled already.
        if (FItems[size_t(i)]->EditState == 3)
            FItems.erase(FItems.begin() + i);
        else
            FItems[size_t(i)]->EditState = 0;
    }
}

// Settings and site data are checked before the connection is opened, and each failure ends in the
// catch block, which turns it into error and ConnectionState 1. The user name is read over the
// main connection on every call, so a changed setting takes effect at the next connect.
bool TCSites::ConnectToSite(TCSiteDataSet *site, QString &error)
{
    error.clear();
    if (!site)
        return false;
    try {
        FSiteConnection->Close();
        const QString user = gCore->GetSystemKey(*FMainQuery, kSiteUserKey).trimmed();
        if (user.isEmpty())
            throw Exception(QStringLiteral("The setting %1 is not set, so no site can be reached.").arg(kSiteUserKey));
        // Raises, without the value, when the owner-only installation file lacks it.
        const QString password = platform::installationSetting(kSitePasswordKey);
        const QString host = site->Server.trimmed();
        if (!IsHostNameOrAddress(host))
            throw Exception(QStringLiteral("\"%1\" is not a host name or address.").arg(host));
        const QString database = site->DatabasePath.trimmed();
        if (database.isEmpty())
            throw Exception(QStringLiteral("The site has no database name."));
        FSiteConnection->SetServer(host);
        FSiteConnection->SetDatabase(database);
        // Sites are installed alike: the port is the one the main connection uses.
        FSiteConnection->SetPort(FMainQuery->Connection() ? FMainQuery->Connection()->Port() : 5432);
        FSiteConnection->SetUsername(user);
        FSiteConnection->SetPassword(password);
        FSiteConnection->SetConnectionTimeout(10);
        FSiteConnection->Open();
        FSiteQuery->Close();
        FSiteQuery->SetConnection(FSiteConnection.get());
        // Set only once Open has succeeded, so these never name a site that could not be reached.
        FCurrentSiteName = site->SiteName;
        FCurrentServer = site->Server;
        FCurrentDatabasePath = site->DatabasePath;
        site->ConnectionState = 0;
        return true;
    } catch (const std::exception &e) {
        error = QStringLiteral("TCSites.ConnectToSite: ") + ExceptionText(e);
        site->ConnectionState = 1;
        // A fresh query without a connection cannot go on reading the previous site. It also
        // invalidates references taken from SiteQuery earlier, so callers must fetch the query
        // again after each connect.
        FSiteQuery = std::make_unique<TPgQuery>();
        return false;
    }
}

// Each kind supplies a statement with the same column aliases, NO, DESCR and KEY, so one loop can
// read them all; priorities have NO alone. Rows appended before a failure stay in the list.
void TCSites::LoadLookup(TLookupKind kind, TCSiteDataSet *site, TSiteLookupList &list, QString &error)
{
    error.clear();
    if (!ConnectToSite(site, error))
        return;
    QString prefix;
    QString sql;
    switch (kind) {
    case TLookupKind::Buildings:
        prefix = QStringLiteral("TCSites.LoadBuildingsForSite: ");
        sql = QStringLiteral("select BUILDINGNO as NO, BUILDINGDESC as DESCR, BUILDINGID as KEY from BUILDINGS "
                             "order by BUILDINGNO");
        break;
    case TLookupKind::Areas:
        prefix = QStringLiteral("TCSites.LoadAreasForSite: ");
        sql = QStringLiteral("select AREANO as NO, AREADESC as DESCR, AREAID as KEY from AREAS order by AREANO");
        break;
    case TLookupKind::Departments:
        prefix = QStringLiteral("TCSites.LoadDepartmentsForSite: ");
        sql = QStringLiteral("select DEPARTMENTNO as NO, DEPARTMENTDESC as DESCR, DEPARTMENTNO as KEY "
                             "from DEPARTMENTS order by DEPARTMENTNO");
        break;
    case TLookupKind::Priorities:
        prefix = QStringLiteral("TCSites.LoadPrioritiesForSite: ");
        sql = QStringLiteral("select distinct PRIORITY as NO from ORDERHEADER order by 1");
        break;
    }
    TPgQuery &q = *FSiteQuery;
    try {
        q.Close();
        q.SetSQL(sql);
        q.Open();
        for (; !q.Eof(); q.Next()) {
            TSiteLookupEntry entry;
            if (kind == TLookupKind::Priorities) {
                entry.Text = q.FieldByName("NO").AsString();
            } else {
                entry.Text = q.FieldByName("NO").AsString() + QStringLiteral(" - ") + q.FieldByName("DESCR").AsString();
                entry.HasNumber = true;
                // The department's key is its number read as text, so a value that is no integer
                // raises and ends the load with an error.
                entry.Number = kind == TLookupKind::Departments ? SiteLookupInteger(q.FieldByName("KEY").AsString())
                                                                : q.FieldByName("KEY").AsInteger();
            }
            // Compared with the caller's entries too, so a text already in the list before the
            // call is not added twice.
            const bool known = std::any_of(list.cbegin(), list.cend(),
                                           [&](const TSiteLookupEntry &e) { return e.Text == entry.Text; });
            if (!known)
                list.append(entry);
        }
        q.Close();
    } catch (const std::exception &e) {
        q.Close();
        error = prefix + ExceptionText(e);
    }
}

void TCSites::LoadBuildingsForSite(TCSiteDataSet *site, TSiteLookupList &list, QString &error)
{
    LoadLookup(TLookupKind::Buildings, site, list, error);
}

void TCSites::LoadAreasForSite(TCSiteDataSet *site, TSiteLookupList &list, QString &error)
{
    LoadLookup(TLookupKind::Areas, site, list, error);
}

void TCSites::LoadDepartmentsForSite(TCSiteDataSet *site, TSiteLookupList &list, QString &error)
{
    LoadLookup(TLookupKind::Departments, site, list, error);
}

void TCSites::LoadPrioritiesForSite(TCSiteDataSet *site, TSiteLookupList &list, QString &error)
{
    LoadLookup(TLookupKind::Priorities, site, list, error);
}

TCSites &GetSites()
{
    std::unique_ptr<TCSites> &sites = SitesInstance();
    if (!sites)
        sites = std::make_unique<TCSites>(dmMain->dbMain());
    return *sites;
}

void ReleaseSites()
{
    // References from GetSites and record pointers taken from the list are dead after this; the
    // next GetSites builds a new, empty list.
    SitesInstance().reset();
}
