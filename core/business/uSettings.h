#pragma once
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace platform {
class SettingsStore;
}

// One authentication server the workstation can log in through.
struct TDatasetItem
{
    QString Description;
    QString ServerIP;   // host of the authentication API, or a whole base URL starting with "http"
};

struct TSettings
{
    int DatasetCount = 0;
    TDatasetItem ActiveDataset;   // the dataset offered for login
    QList<TDatasetItem> Datasets; // in stored order
    QStringList FindHistory;
    bool IdleTimeoutEnabled = false;
};

extern TSettings gSettings;

// Where the connection settings are kept in the current user's store.
inline const QString kZarn5Key = QStringLiteral("Software\\Zarnex\\Zarn5\\");
inline const QString kAuthConnectionsKey = QStringLiteral("Software\\Zarnex\\Zarn5\\AuthConnections\\");
inline const QString kDatasetsKey = QStringLiteral("Software\\Zarnex\\Zarn5\\AuthConnections\\Datasets");
inline const QString kLastActiveSiteName = QStringLiteral("LastActiveSiteName");
inline const QString kActiveDatasetDesc = QStringLiteral("ActiveDatasetDesc");

using TShowError = std::function<void(const QString &)>;

// Fills gSettings from the current user's store, writing the first-run "Local"
// dataset when there is none. On failure shows "Error loading connection
// settings - ..." (through showError, else as an error message box), keeps what
// was read and returns False.
bool LoadConnectionSettings(const TShowError &showError = {});
bool LoadConnectionSettings(platform::SettingsStore &store, const TShowError &showError = {});

// Writes the count, the active dataset's description and every dataset.
// Failures reach the caller. Returns True.
bool SaveConnectionSettings();
bool SaveConnectionSettings(platform::SettingsStore &store);
