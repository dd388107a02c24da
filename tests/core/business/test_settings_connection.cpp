/*
 * Checks how the list of datasets and the active one travel between a settings store and the
 * global gSettings. The tests fill an in-memory store, load it, and look at both gSettings and the
 * collected error texts; others save first and load back. Loading changes gSettings in place, so
 * what it held before the call can matter, and the fixture resets it before each test. Further
 * cases cover a first start, an older layout, mistyped or oversized values, and how many file
 * writes one save costs.
 */
#include <gtest/gtest.h>

#include "core/business/uSettings.h"
#include "platform/os/settingsstore.h"

#include <QStringList>

using platform::MemorySettingsStore;

namespace {

// Gives each test an empty store and a fresh gSettings. The reset is needed because gSettings is
// global and would otherwise carry datasets from one test into the next.
class ConnectionSettings : public ::testing::Test
{
protected:
    void SetUp() override { gSettings = TSettings(); }

    // Appends to errors and never empties it, so a test that loads again and counts messages must
    // clear the list first.
    bool load()
    {
        return LoadConnectionSettings(store, [this](const QString &text) { errors << text; });
    }

    MemorySettingsStore store;
    QStringList errors;
};

// Writes the layout the loader reads: the count and active description under one key, the numbered
// datasets under another. It removes nothing, so writing a shorter list leaves the higher-numbered
// values behind, and only DatasetCount keeps them from being read.
void writeDatasets(MemorySettingsStore &store, const QList<TDatasetItem> &items, const QString &active)
{
    store.writeInteger(kAuthConnectionsKey, "DatasetCount", static_cast<int>(items.size()));
    store.writeString(kAuthConnectionsKey, kActiveDatasetDesc, active);
    // Stored names count from 1 and the list from 0, so items[0] becomes Dataset1Description and
    // Dataset1ServerIP.
    for (int n = 1; n <= items.size(); ++n) {
        store.writeString(kDatasetsKey, QStringLiteral("Dataset%1Description").arg(n), items[n - 1].Description);
        store.writeString(kDatasetsKey, QStringLiteral("Dataset%1ServerIP").arg(n), items[n - 1].ServerIP);
    }
}

} // namespace

// Loading from an empty store both fills gSettings and writes the defaults back, so the checks
// cover the two sides separately.
TEST_F(ConnectionSettings, FirstRunWritesTheLocalDatasetWithoutAPassword)
{
    ASSERT_TRUE(load());
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(gSettings.DatasetCount, 1);
    ASSERT_EQ(gSettings.Datasets.size(), 1);
    EXPECT_EQ(gSettings.ActiveDataset.Description, "Local");
    EXPECT_EQ(gSettings.ActiveDataset.ServerIP, "127.0.0.1");

    EXPECT_EQ(store.readInteger(kAuthConnectionsKey, "DatasetCount"), 1);
    EXPECT_EQ(store.readString(kAuthConnectionsKey, "ActiveDatasetDesc"), "Local");
    EXPECT_EQ(store.readString(kDatasetsKey, "Dataset1Description"), "Local");
    EXPECT_EQ(store.readString(kDatasetsKey, "Dataset1ServerIP"), "127.0.0.1");
    EXPECT_EQ(store.readString(kDatasetsKey, "Dataset1LocalDatabasePath"), "authdb");
    EXPECT_EQ(store.readString(kDatasetsKey, "Dataset1LocalDatabaseUser"), "postgres");
    EXPECT_FALSE(store.valueExists(kDatasetsKey, "Dataset1LocalDatabasePass"));

    // The second start keeps what the user has.
    writeDatasets(store, {{"Live", "auth.example.com"}}, "Live");
    ASSERT_TRUE(load());
    EXPECT_EQ(gSettings.ActiveDataset.Description, "Live");
}

// A RegVersion value marks the old layout. The Connections and Software branches must go,
// including the nested Software\Deep, while the unrelated Other branch survives. The load then
// carries on as a first start and ends with the Local dataset.
TEST_F(ConnectionSettings, AnOlderLayoutIsClearedAndStartsAfresh)
{
    store.writeInteger(kZarn5Key, "RegVersion", 3);
    store.writeString(kZarn5Key + "Connections", "Server", "old");
    store.writeString(kZarn5Key + "Software\\Deep", "X", "old");
    store.writeString(kZarn5Key + "Other", "Y", "kept");
    ASSERT_TRUE(load());
    EXPECT_FALSE(store.valueExists(kZarn5Key, "RegVersion"));
    EXPECT_FALSE(store.valueExists(kZarn5Key + "Connections", "Server"));
    EXPECT_FALSE(store.valueExists(kZarn5Key + "Software\\Deep", "X"));
    EXPECT_TRUE(store.valueExists(kZarn5Key + "Other", "Y"));
    EXPECT_EQ(gSettings.ActiveDataset.Description, "Local");
}

// Two datasets share the description Test, and the later one supplies the address: c.example.com,
// not a.example.com. The value placed in ActiveDataset beforehand has to be replaced by that
// match.
TEST_F(ConnectionSettings, TheLastDatasetOfTheActiveDescriptionWins)
{
    gSettings.ActiveDataset = {"Earlier", "earlier.example.com"};
    writeDatasets(store, {{"Test", "a.example.com"}, {"Live", "b.example.com"}, {"Test", "c.example.com"}}, "Test");
    ASSERT_TRUE(load());
    ASSERT_EQ(gSettings.Datasets.size(), 3);
    EXPECT_EQ(gSettings.Datasets[1].ServerIP, "b.example.com");
    EXPECT_EQ(gSettings.ActiveDataset.ServerIP, "c.example.com");

    // No equal description: the active dataset stays as it was.
    writeDatasets(store, {{"Live", "b.example.com"}}, "Gone");
    ASSERT_TRUE(load());
    EXPECT_EQ(gSettings.ActiveDataset.ServerIP, "c.example.com");
}

// The fault sits in the second dataset's address, after the first dataset and the second
// description have been read. Those values remain in gSettings and Live is already active, so a
// false result does not mean gSettings is untouched.
TEST_F(ConnectionSettings, AMistypedValueIsReportedAndWhatWasReadStays)
{
    writeDatasets(store, {{"Live", "b.example.com"}, {"Test", "a.example.com"}}, "Live");
    store.writeInteger(kDatasetsKey, "Dataset2ServerIP", 42);
    EXPECT_FALSE(load());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], "Error loading connection settings - Invalid data type for 'Dataset2ServerIP'");
    EXPECT_EQ(gSettings.DatasetCount, 2);
    ASSERT_EQ(gSettings.Datasets.size(), 2);
    EXPECT_EQ(gSettings.Datasets[0].ServerIP, "b.example.com");
    EXPECT_EQ(gSettings.Datasets[1].Description, "Test");
    EXPECT_EQ(gSettings.ActiveDataset.Description, "Live");

    errors.clear();
    // Text is refused even when it looks like a number. Dataset2ServerIP is still mistyped, yet
    // the single message names DatasetCount, so the count is checked first and the load stops at
    // the first bad value.
    store.writeString(kAuthConnectionsKey, "DatasetCount", "2");
    EXPECT_FALSE(load());
    EXPECT_EQ(errors, QStringList{"Error loading connection settings - Invalid data type for 'DatasetCount'"});
}

TEST_F(ConnectionSettings, SavedSettingsLoadBack)
{
    gSettings.DatasetCount = 2;
    gSettings.Datasets = {{"Live", "https://auth.example.com"}, {"Test", "test.example.com"}};
    gSettings.ActiveDataset = gSettings.Datasets[1];
    ASSERT_TRUE(SaveConnectionSettings(store));
    EXPECT_EQ(store.readInteger(kAuthConnectionsKey, "DatasetCount"), 2);
    EXPECT_EQ(store.readString(kDatasetsKey, "Dataset1ServerIP"), "https://auth.example.com");

    // Clears what was just saved, so the checks below can only pass on values read from the store.
    gSettings = TSettings();
    ASSERT_TRUE(load());
    EXPECT_EQ(gSettings.DatasetCount, 2);
    EXPECT_EQ(gSettings.Datasets[0].Description, "Live");
    EXPECT_EQ(gSettings.ActiveDataset.Description, "Test");
    EXPECT_EQ(gSettings.ActiveDataset.ServerIP, "test.example.com");
}

TEST_F(ConnectionSettings, TheCurrentUserStoreCanBeReplaced)
{
    platform::setCurrentUserStore(&store);
    const bool loaded = LoadConnectionSettings([this](const QString &text) { errors << text; });
    // Cleared before the assertion, because a failing ASSERT leaves the test at once and the
    // global pointer would then outlive the fixture's store.
    platform::setCurrentUserStore(nullptr);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(store.readString(kDatasetsKey, "Dataset1Description"), "Local");
}

// Tests both sides of the limit: 1001 is refused and 1000 is loaded. A refused count leaves
// DatasetCount at 0 and the list empty, unlike a mistyped value further on, which keeps what was
// read.
TEST_F(ConnectionSettings, AnAbsurdDatasetCountIsALoadErrorAndLoadsNothing)
{
    for (const int count : {1001, 100000, 2147483647}) {
        gSettings = TSettings();
        errors.clear();
        store.writeInteger(kAuthConnectionsKey, "DatasetCount", count);
        store.writeString(kAuthConnectionsKey, kActiveDatasetDesc, "Local");
        EXPECT_FALSE(load()) << count;
        ASSERT_EQ(errors.size(), 1) << count;
        EXPECT_EQ(errors[0], QStringLiteral("Error loading connection settings - Invalid dataset count (%1)").arg(count));
        EXPECT_TRUE(gSettings.Datasets.isEmpty());
        EXPECT_EQ(gSettings.DatasetCount, 0);
    }
    errors.clear();
    QList<TDatasetItem> many;
    for (int n = 1; n <= 1000; ++n)
        many.append({QStringLiteral("Site %1").arg(n), QStringLiteral("host%1").arg(n)});
    writeDatasets(store, many, "Site 7");
    EXPECT_TRUE(load()) << errors.join(u'|').toStdString();
    EXPECT_EQ(gSettings.Datasets.size(), 1000);
}

// A store that counts how often its file would be written: every write outside a
// batch, and the end of each outermost batch.
class CountingStore : public MemorySettingsStore
{
public:
    int fileWrites = 0;
    // Depth is tracked so that nested batches count once: begin, begin, end, end takes it 1, 2, 1,
    // 0 and adds one write, at the last step.
    void beginBatch() override { ++m_depth; }
    void endBatch() override
    {
        if (--m_depth == 0)
            ++fileWrites;
    }

protected:
    void put(const QString &path, const QVariant &value) override
    {
        MemorySettingsStore::put(path, value);
        if (m_depth == 0)
            ++fileWrites;
    }

private:
    int m_depth = 0;
};

// Saving 300 datasets stores hundreds of values, so a total of 1 shows that all of them are put
// inside one outermost batch.
TEST_F(ConnectionSettings, SavingWritesTheFileOnce)
{
    CountingStore counting;
    for (int n = 1; n <= 300; ++n)
        gSettings.Datasets.append({QStringLiteral("Site %1").arg(n), QStringLiteral("10.0.0.%1").arg(n % 250)});
    gSettings.DatasetCount = int(gSettings.Datasets.size());
    gSettings.ActiveDataset = gSettings.Datasets[4];
    ASSERT_TRUE(SaveConnectionSettings(counting));
    EXPECT_EQ(counting.fileWrites, 1);

    gSettings = TSettings();
    ASSERT_TRUE(LoadConnectionSettings(counting, [this](const QString &text) { errors << text; }));
    EXPECT_EQ(gSettings.Datasets.size(), 300);
    EXPECT_EQ(gSettings.Datasets[299].Description, "Site 300");
    EXPECT_EQ(gSettings.ActiveDataset.Description, "Site 5");
}
