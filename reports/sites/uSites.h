#pragma once
#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

class TPgConnection;
class TPgQuery;

// One site of the multi-site reports, as SITES stores it, with the report period the
// report forms give it and the state of its last connection attempt.
class TCSiteDataSet
{
public:
    static constexpr int SiteNameWidth = 30;
    static constexpr int ServerWidth = 255;
    static constexpr int DatabasePathWidth = 150;

    int SiteID = -1; // -1: no stored row yet
    QString SiteName;
    QString Server;       // host name or address of the site's database server
    QString DatabasePath; // the site's database name on that server
    QDateTime StartDate;
    QDateTime EndDate;
    int ConnectionState = 2; // 0 connected, 1 failed, 2 not tried since loading
    int EditState = 0;       // 0 unchanged, 1 new, 2 changed, 3 removed

    // The texts kept to their column widths.
    void SetSiteName(const QString &v) { SiteName = v.left(SiteNameWidth); }
    void SetServer(const QString &v) { Server = v.left(ServerWidth); }
    void SetDatabasePath(const QString &v) { DatabasePath = v.left(DatabasePathWidth); }
};

// An entry of a site's look-up list: the text shown and the key it stands for.
struct TSiteLookupEntry
{
    QString Text;
    int Number = 0;
    bool HasNumber = false;
};
using TSiteLookupList = QList<TSiteLookupEntry>;

// A host name or a literal address (IPv4 or IPv6), nothing else: the text goes to the
// client library as the host of a connection.
bool IsHostNameOrAddress(const QString &text);

// The site list and the one connection that reads the sites' own databases.
class TCSites
{
public:
    explicit TCSites(TPgConnection &mainConnection);
    ~TCSites();
    TCSites(const TCSites &) = delete;
    TCSites &operator=(const TCSites &) = delete;

    int Count() const { return int(FItems.size()); }
    TCSiteDataSet *Items(int index) const { return FItems[size_t(index)].get(); }
    TCSiteDataSet *AddNew();
    int Add(std::unique_ptr<TCSiteDataSet> site);
    void Clear() { FItems.clear(); }
    // Position of the first site with that id, -1 when none.
    int FindSiteIndex(int siteID) const;

    // Replaces the list by the rows of SITES. Raises "TCSites.LoadSites: " and the reason.
    void LoadSites();
    // Writes the edit states back in one transaction; on failure nothing is written,
    // the list stays as it was, error holds "TCSites.SaveSites: " and the reason, which
    // is also raised.
    void SaveSites(QString &error);

    // Points SiteConnection at the site: its Server as host, its DatabasePath as the
    // database, the port of the main connection, the user of the setting
    // SiteDatabaseUser and the password SiteDatabasePassword of the installation
    // settings. False with "TCSites.ConnectToSite: " and the reason on failure.
    bool ConnectToSite(TCSiteDataSet *site, QString &error);

    // Connect to the site and append its look-up values, leaving out repeated texts.
    // They never raise; error is empty on success.
    void LoadBuildingsForSite(TCSiteDataSet *site, TSiteLookupList &list, QString &error);
    void LoadAreasForSite(TCSiteDataSet *site, TSiteLookupList &list, QString &error);
    void LoadDepartmentsForSite(TCSiteDataSet *site, TSiteLookupList &list, QString &error);
    void LoadPrioritiesForSite(TCSiteDataSet *site, TSiteLookupList &list, QString &error);

    TPgQuery &MainQuery() const { return *FMainQuery; }
    TPgConnection &SiteConnection() const { return *FSiteConnection; }
    TPgQuery &SiteQuery() const { return *FSiteQuery; }
    const QString &CurrentSiteName() const { return FCurrentSiteName; }
    const QString &CurrentServer() const { return FCurrentServer; }
    const QString &CurrentDatabasePath() const { return FCurrentDatabasePath; }

private:
    enum class TLookupKind { Buildings, Areas, Departments, Priorities };
    void LoadLookup(TLookupKind kind, TCSiteDataSet *site, TSiteLookupList &list, QString &error);

    std::vector<std::unique_ptr<TCSiteDataSet>> FItems;
    std::unique_ptr<TPgQuery> FMainQuery;
    std::unique_ptr<TPgConnection> FSiteConnection;
    std::unique_ptr<TPgQuery> FSiteQuery;
    QString FCurrentSiteName;
    QString FCurrentServer;
    QString FCurrentDatabasePath;
};

// The one site list of the process, made on first use over the data module's connection.
TCSites &GetSites();
// Releases it (the main window's end; tests between their data modules).
void ReleaseSites();
