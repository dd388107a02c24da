#pragma once
#include <QMap>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

class QSettings;

namespace platform {

// A tree of keys holding named values that are either strings or integers, in
// the manner of the current user's registry. Keys are written with backslashes
// ("Software\Zarnex\Zarn5\AuthConnections\"); key and value names match without
// regard to letter case. Reads and writes raise Exception on failure.
class SettingsStore
{
public:
    virtual ~SettingsStore() = default;

    bool valueExists(const QString &key, const QString &name) const;
    // A missing value gives "Failed to get data for 'name'", a value of the
    // other type "Invalid data type for 'name'".
    QString readString(const QString &key, const QString &name) const;
    int readInteger(const QString &key, const QString &name) const;
    void writeString(const QString &key, const QString &name, const QString &value);
    void writeInteger(const QString &key, const QString &name, int value);
    // Removes the value only; a subkey of the same name stays.
    void deleteValue(const QString &key, const QString &name);
    // Removes the key with every value and key below it.
    void deleteKey(const QString &key);

    // Writes between beginBatch and endBatch reach the backing file once, at the
    // outermost endBatch (which raises when that write fails). Calls nest.
    virtual void beginBatch() {}
    virtual void endBatch() {}

protected:
    // Paths are the key's parts joined by "/", the value name last.
    virtual std::optional<QVariant> get(const QString &path) const = 0;
    virtual void put(const QString &path, const QVariant &value) = 0;
    virtual void removeValue(const QString &path) = 0;
    virtual void removeTree(const QString &path) = 0;

    static QString keyPath(const QString &key);
    static QString valuePath(const QString &key, const QString &name);
};

// Kept in memory only; for tests.
class MemorySettingsStore : public SettingsStore
{
protected:
    std::optional<QVariant> get(const QString &path) const override;
    void put(const QString &path, const QVariant &value) override;
    void removeValue(const QString &path) override;
    void removeTree(const QString &path) override;

private:
    QMap<QString, QVariant> m_values; // by lower-cased path
};

// Kept in a file through QSettings, in a format that keeps strings and
// integers apart. Every write reaches the file at once.
class QSettingsStore : public SettingsStore
{
public:
    explicit QSettingsStore(const QString &filePath);
    ~QSettingsStore() override;
    QString fileName() const;

    // The current user's file in the user's configuration folder.
    static QString userFilePath();

    void beginBatch() override;
    void endBatch() override;

protected:
    std::optional<QVariant> get(const QString &path) const override;
    void put(const QString &path, const QVariant &value) override;
    void removeValue(const QString &path) override;
    void removeTree(const QString &path) override;

private:
    void checkReadable() const;
    QString spelling(const QString &path) const;
    void commit(const QString &path);
    std::unique_ptr<QSettings> m_settings;
    int m_batch = 0;
    QString m_batchPath; // the last path written in the batch, for the failure's text
};

// The store of the current user: the user's QSettings file unless another
// store was put in place (tests put a MemorySettingsStore there).
SettingsStore &currentUserStore();
void setCurrentUserStore(SettingsStore *store);

} // namespace platform
