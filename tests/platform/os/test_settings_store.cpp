/*
 * Runs one set of tests over the memory store and the file store, so that both keep the same rules
 * on value types, letter case and deletion. The fixture takes the store kind as its parameter and
 * builds a fresh store in a fresh folder for each test. The tests after it concern the file alone:
 * what survives a reopening, what a broken file does, and when a batch is written.
 */
#include <gtest/gtest.h>

#include "platform/exception.h"
#include "platform/os/settingsstore.h"
#include "testvalues.h"

#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <memory>

using platform::MemorySettingsStore;
using platform::QSettingsStore;
using platform::SettingsStore;

namespace {

// This path ends in a backslash and the one below does not; the stores have to accept both forms.
const QString kKey = QStringLiteral("Software\\Zarnex\\Zarn5\\");
const QString kSub = QStringLiteral("Software\\Zarnex\\Zarn5\\Connections");

// The function gets the test's own folder; the memory store ignores it.
struct StoreKind
{
    const char *name;
    std::function<std::unique_ptr<SettingsStore>(const QString &dir)> make;
};

class SettingsStoreTest : public ::testing::TestWithParam<StoreKind>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        store = GetParam().make(dir.path());
    }
    QTemporaryDir dir;
    // Declared after the folder, so the store is destroyed while its folder still exists.
    std::unique_ptr<SettingsStore> store;
};

} // namespace

TEST_P(SettingsStoreTest, KeepsStringsAndIntegersApart)
{
    store->writeString(kKey, "Name", "Local");
    store->writeInteger(kKey, "Count", 3);
    EXPECT_EQ(store->readString(kKey, "Name"), "Local");
    EXPECT_EQ(store->readInteger(kKey, "Count"), 3);
    // A value read as the other type is refused and not converted, and a missing name gives a
    // different message.
    EXPECT_EQ(failureOf([&] { store->readInteger(kKey, "Name"); }), "Invalid data type for 'Name'");
    EXPECT_EQ(failureOf([&] { store->readString(kKey, "Count"); }), "Invalid data type for 'Count'");
    EXPECT_EQ(failureOf([&] { store->readString(kKey, "Missing"); }), "Failed to get data for 'Missing'");
    // A text of digits stays a text.
    store->writeString(kKey, "Digits", "12");
    EXPECT_EQ(failureOf([&] { store->readInteger(kKey, "Digits"); }), "Invalid data type for 'Digits'");
}

TEST_P(SettingsStoreTest, NamesMatchWithoutRegardToCase)
{
    // Written without the closing backslash and in other letter case, yet read back through kKey,
    // so both must lead to the same key.
    store->writeString("software\\ZARNEX\\zarn5", "RegVersion", "4");
    EXPECT_TRUE(store->valueExists(kKey, "regversion"));
    EXPECT_EQ(store->readString(kKey, "REGVERSION"), "4");
    // A second entry under the new spelling would leave "4" to be read below.
    store->writeString(kKey, "REGVERSION", "5");
    EXPECT_EQ(store->readString(kKey, "RegVersion"), "5");
}

TEST_P(SettingsStoreTest, DeletesAKeyWithEverythingBelowAndNothingElse)
{
    // Four neighbours: a value in the key, one in a key below it, a value with the key's own name,
    // and a key whose name only begins the same. Deleting by bare text prefix would wrongly take
    // the last one too.
    store->writeString(kSub, "A", "1");
    store->writeString(kSub + "\\Deeper", "B", "2");
    store->writeString(kKey, "Connections", "a value beside the key");
    store->writeString(kKey + "ConnectionsOther", "C", "3");
    store->deleteKey(kSub);
    EXPECT_FALSE(store->valueExists(kSub, "A"));
    EXPECT_FALSE(store->valueExists(kSub + "\\Deeper", "B"));
    EXPECT_TRUE(store->valueExists(kKey, "Connections"));
    EXPECT_TRUE(store->valueExists(kKey + "ConnectionsOther", "C"));

    // Deleting a value leaves a key of the same name.
    store->writeString(kSub, "A", "1");
    store->deleteValue(kKey, "Connections");
    EXPECT_FALSE(store->valueExists(kKey, "Connections"));
    EXPECT_EQ(store->readString(kSub, "A"), "1");
}

INSTANTIATE_TEST_SUITE_P(
    Stores, SettingsStoreTest,
    ::testing::Values(
        StoreKind{"Memory", [](const QString &) { return std::make_unique<MemorySettingsStore>(); }},
        StoreKind{"QSettings",
                  [](const QString &dir) { return std::make_unique<QSettingsStore>(dir + "/user.json"); }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(QSettingsStore, ValuesAndTheirTypesOutliveTheStore)
{
    QTemporaryDir dir;
    // The Zarnex folder does not exist yet, so the store has to make it before the file can be
    // written.
    const QString file = dir.path() + "/Zarnex/Zarn5.json";
    {
        QSettingsStore store(file);
        store.writeInteger(kKey, "Count", 2);
        store.writeString(kKey, "Digits", "2");
    }
    // The first store is gone by now, so the values can come only from the file. The digits must
    // still be text there, or the integer read would succeed.
    QSettingsStore again(file);
    EXPECT_EQ(again.readInteger(kKey, "count"), 2);
    EXPECT_EQ(again.readString(kKey, "digits"), "2");
    EXPECT_NE(failureOf([&] { again.readInteger(kKey, "Digits"); }), "");
}

TEST(QSettingsStore, AnUnreadableFileFailsEveryRead)
{
    QTemporaryDir dir;
    const QString file = dir.path() + "/broken.json";
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{ not json");
    f.close();
    // Opening the broken file must not throw, as this line stands outside failureOf; the error
    // comes with the first access.
    QSettingsStore store(file);
    EXPECT_TRUE(failureOf([&] { store.valueExists(kKey, "Count"); }).startsWith("The settings file"));
}

TEST(QSettingsStore, ABatchReachesTheFileOnceAtItsEnd)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("user.json");
    QSettingsStore store(file);
    store.writeString("Software\\Zarnex\\", "Before", "b");
    // Opens the file anew on each call, so it shows what has reached the disk and not what the
    // store holds in memory.
    const auto onDisk = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // Batches nest, and two begins need two ends before the file is written.
    store.beginBatch();
    store.beginBatch();
    for (int n = 1; n <= 100; ++n)
        store.writeInteger("Software\\Zarnex\\", QStringLiteral("Value%1").arg(n), n);
    store.endBatch();
    // "Value1" is also the start of Value10 and Value100, so this rules those out as well.
    EXPECT_FALSE(onDisk().contains("Value1")); // the inner end writes nothing yet
    store.endBatch();
    EXPECT_TRUE(onDisk().contains("Value100"));
    QSettingsStore again(file);
    EXPECT_EQ(again.readInteger("Software\\Zarnex\\", "Value37"), 37);
}
