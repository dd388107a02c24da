/*
 * Loads and saves the list of login datasets between a settings store and the global gSettings.
 * Loading clears an older layout, writes a first-run dataset if no count is stored, then reads the
 * numbered entries and picks the active one by its description. Saving writes the same keys back
 * as one batch. The overloads without a store work on the current user's.
 */
#include "core/business/uSettings.h"
#include "core/dialogs/uMessageDlg.h"
#include "platform/exception.h"
#include "platform/os/settingsstore.h"


TSettings gSettings;

namespace {

const QString kDatasetCount = QStringLiteral("DatasetCount");
// More datasets than anyone keeps: a larger count is a damaged file, not a list to read.
constexpr int kMaxDatasetCount = 1000;

// Builds the numbered value name, counted from 1: n = 2 with "ServerIP" gives "Dataset2ServerIP".
QString datasetValue(int n, const char *what)
{
    return QStringLiteral("Dataset%1%2").arg(n).arg(QLatin1String(what));
}

// The first start of a user: one local dataset. The local database's password
// is not written; nothing here reads it and it is not to be kept in the clear.
void writeFirstRunValues(platform::SettingsStore &store)
{
    store.writeInteger(kAuthConnectionsKey, kDatasetCount, 1);
    // Must equal the description written for dataset 1, because loading finds the active dataset
    // by comparing descriptions.
    store.writeString(kAuthConnectionsKey, kActiveDatasetDesc, QStringLiteral("Local"));
    store.writeString(kDatasetsKey, datasetValue(1, "Description"), QStringLiteral("Local"));
    store.writeString(kDatasetsKey, datasetValue(1, "ServerIP"), QStringLiteral("127.0.0.1"));
    store.writeString(kDatasetsKey, datasetValue(1, "LocalDatabasePath"), QStringLiteral("authdb"));
    store.writeString(kDatasetsKey, datasetValue(1, "LocalDatabaseUser"), QStringLiteral("postgres"));
}

} // namespace

bool LoadConnectionSettings(const TShowError &showError)
{
    return LoadConnectionSettings(platform::currentUserStore(), showError);
}

bool LoadConnectionSettings(platform::SettingsStore &store, const TShowError &showError)
{
    try {
        // An older layout is marked by RegVersion; its keys go.
        if (store.valueExists(kZarn5Key, QStringLiteral("RegVersion"))) {
            // The marker goes last: if a delete before it throws, RegVersion is still there and
            // the next load repeats the cleanup.
            store.deleteKey(kZarn5Key + QStringLiteral("Connections"));
            store.deleteKey(kZarn5Key + QStringLiteral("Software"));
            store.deleteValue(kZarn5Key, QStringLiteral("RegVersion"));
        }
        // Presence is tested, not the number, so a stored count of 0 remains an empty list.
        if (!store.valueExists(kAuthConnectionsKey, kDatasetCount))
            writeFirstRunValues(store);

        const int count = store.readInteger(kAuthConnectionsKey, kDatasetCount);
        // Checked before gSettings is touched, so a refused count leaves the earlier settings as
        // they were.
        if (count < 0 || count > kMaxDatasetCount)
            throw Exception(QStringLiteral("Invalid dataset count (%1)").arg(count));
        gSettings.DatasetCount = count;
        const QString activeDesc = store.readString(kAuthConnectionsKey, kActiveDatasetDesc);

        gSettings.Datasets.resize(gSettings.DatasetCount);
        for (int n = 1; n <= gSettings.DatasetCount; ++n) {
            TDatasetItem &item = gSettings.Datasets[n - 1];
            item.Description = store.readString(kDatasetsKey, datasetValue(n, "Description"));
            item.ServerIP = store.readString(kDatasetsKey, datasetValue(n, "ServerIP"));
            // With equal descriptions the last match wins.
            if (item.Description == activeDesc)
                gSettings.ActiveDataset = item;
        }
        return true;
    } catch (const Exception &e) {
        const QString text = QStringLiteral("Error loading connection settings - ") + e.message();
        if (showError)
            showError(text);
        else
            ShowError(text);
        return false;
    }
}

bool SaveConnectionSettings()
{
    return SaveConnectionSettings(platform::currentUserStore());
}

bool SaveConnectionSettings(platform::SettingsStore &store)
{
    // One write of the file for the whole list.
    store.beginBatch();
    try {
        store.writeInteger(kAuthConnectionsKey, kDatasetCount, gSettings.DatasetCount);
        store.writeString(kAuthConnectionsKey, kActiveDatasetDesc, gSettings.ActiveDataset.Description);
        for (int n = 1; n <= gSettings.Datasets.size(); ++n) {
            store.writeString(kDatasetsKey, datasetValue(n, "Description"), gSettings.Datasets[n - 1].Description);
            store.writeString(kDatasetsKey, datasetValue(n, "ServerIP"), gSettings.Datasets[n - 1].ServerIP);
        }
    } catch (...) {
        // A second failure here is swallowed so that the rethrow below hands on the first one.
        try {
            store.endBatch();
        } catch (...) {
        }
        throw;
    }
    // Outside the try, so a failure of the write itself reaches the caller and endBatch is not
    // called twice.
    store.endBatch();
    return true;
}
