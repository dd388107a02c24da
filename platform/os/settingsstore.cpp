/*
 * Maps registry-like keys and value names to slash-joined paths and keeps the values in memory or
 * in a JSON file. The public methods of the base class build the path and check types, then hand
 * over to get, put, removeValue and removeTree of the concrete store. The file store passes each
 * change through commit, which writes at once or, inside a batch, leaves the write to the
 * outermost endBatch. The JSON reader and writer are plugged into QSettings as a custom format.
 */
#include "platform/os/settingsstore.h"

#include <utility>
#include "platform/exception.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QStandardPaths>

namespace platform {

namespace {

// Gives the last part of a path for error texts: "Software/Zarnex/Port" becomes "Port".
QString nameOf(const QString &path)
{
    return path.section(QLatin1Char('/'), -1);
}

// Several types must count as integers: writeInteger stores an int, but the same value comes back
// from the file as a qint64.
bool isInteger(const QVariant &v)
{
    const int t = v.metaType().id();
    return t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::UInt
        || t == QMetaType::ULongLong;
}

// The file keeps one JSON object of full paths; numbers are the integer values,
// strings the string values, so a value keeps its type across runs.
bool readJson(QIODevice &device, QSettings::SettingsMap &map)
{
    const QByteArray data = device.readAll();
    // A blank file is a store without values, not a parse error.
    if (data.trimmed().isEmpty())
        return true;
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &err);
    // Returning false makes QSettings report a format error in its status, which checkReadable
    // turns into an Exception.
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject obj = doc.object();
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        const QJsonValue v = it.value();
        if (v.isString()) {
            map.insert(it.key(), v.toString());
        } else if (v.isDouble()) {
            const double d = v.toDouble();
            // JSON has a single number type, so whole numbers are recognised by a round trip
            // through qint64: 5.0 is kept as the integer 5, while 2.5 stays a double, which
            // readInteger refuses.
            if (d == static_cast<double>(static_cast<qint64>(d)))
                map.insert(it.key(), QVariant::fromValue(static_cast<qint64>(d)));
            else
                map.insert(it.key(), d);
        } else {
            map.insert(it.key(), v.toVariant());
        }
    }
    return true;
}

bool writeJson(QIODevice &device, const QSettings::SettingsMap &map)
{
    QJsonObject obj;
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (isInteger(it.value()))
            obj.insert(it.key(), it.value().toLongLong());
        else
            obj.insert(it.key(), it.value().toString());
    }
    return device.write(QJsonDocument(obj).toJson(QJsonDocument::Indented)) >= 0;
}

QSettings::Format jsonFormat()
{
    // Each call of registerFormat takes another of Qt's limited custom format slots, so the static
    // registers it once for all stores.
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("json"), readJson, writeJson);
    return format;
}

// Not owned; null selects the file store of the user.
SettingsStore *g_currentUserStore = nullptr;

} // namespace

QString SettingsStore::keyPath(const QString &key)
{
    // Skipping empty parts makes leading, trailing and doubled backslashes harmless:
    // "Software\Zarnex\" and "Software\Zarnex" both give "Software/Zarnex".
    QStringList parts = key.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    return parts.join(QLatin1Char('/'));
}

QString SettingsStore::valuePath(const QString &key, const QString &name)
{
    // With an empty key the value sits at the root, and its path must not start with a slash.
    const QString k = keyPath(key);
    return k.isEmpty() ? name : k + QLatin1Char('/') + name;
}

bool SettingsStore::valueExists(const QString &key, const QString &name) const
{
    return get(valuePath(key, name)).has_value();
}

QString SettingsStore::readString(const QString &key, const QString &name) const
{
    const auto v = get(valuePath(key, name));
    if (!v)
        throw Exception(QStringLiteral("Failed to get data for '%1'").arg(name));
    // The type is compared rather than converted, since QVariant would readily turn an integer
    // into text.
    if (v->metaType().id() != QMetaType::QString)
        throw Exception(QStringLiteral("Invalid data type for '%1'").arg(name));
    return v->toString();
}

int SettingsStore::readInteger(const QString &key, const QString &name) const
{
    const auto v = get(valuePath(key, name));
    if (!v)
        throw Exception(QStringLiteral("Failed to get data for '%1'").arg(name));
    // The type test comes from the stored variant, because toLongLong would also accept the string
    // "12". The range test is needed as the file can hold 64-bit numbers: 3000000000 is an integer
    // there but does not fit an int, and raises the same error.
    bool ok = isInteger(*v);
    const qlonglong n = v->toLongLong();
    if (!ok || n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        throw Exception(QStringLiteral("Invalid data type for '%1'").arg(name));
    return static_cast<int>(n);
}

void SettingsStore::writeString(const QString &key, const QString &name, const QString &value)
{
    put(valuePath(key, name), value);
}

void SettingsStore::writeInteger(const QString &key, const QString &name, int value)
{
    put(valuePath(key, name), value);
}

void SettingsStore::deleteValue(const QString &key, const QString &name)
{
    removeValue(valuePath(key, name));
}

void SettingsStore::deleteKey(const QString &key)
{
    removeTree(keyPath(key));
}

// ---- MemorySettingsStore

std::optional<QVariant> MemorySettingsStore::get(const QString &path) const
{
    // All access to the map lower-cases the path first; a path stored in any other form would
    // never be found.
    const auto it = m_values.constFind(path.toLower());
    if (it == m_values.constEnd())
        return std::nullopt;
    return *it;
}

void MemorySettingsStore::put(const QString &path, const QVariant &value)
{
    m_values.insert(path.toLower(), value);
}

void MemorySettingsStore::removeValue(const QString &path)
{
    m_values.remove(path.toLower());
}

void MemorySettingsStore::removeTree(const QString &path)
{
    // The closing slash limits the match to what lies below the key: removing "a/b" takes "a/b/c"
    // but leaves "a/bc" and a value named "a/b".
    const QString prefix = path.toLower() + QLatin1Char('/');
    for (auto it = m_values.begin(); it != m_values.end();) {
        if (it.key().startsWith(prefix))
            it = m_values.erase(it);
        else
            ++it;
    }
}

// ---- QSettingsStore

QSettingsStore::QSettingsStore(const QString &filePath)
    : m_settings(std::make_unique<QSettings>(filePath, jsonFormat()))
{
}

QSettingsStore::~QSettingsStore() = default;

QString QSettingsStore::fileName() const
{
    return m_settings->fileName();
}

QString QSettingsStore::userFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Zarnex/Zarn5.json");
}

// Called before each read or change, so that a file that could not be parsed is not mistaken for
// an empty store.
void QSettingsStore::checkReadable() const
{
    if (m_settings->status() != QSettings::NoError)
        throw Exception(QStringLiteral("The settings file \"%1\" cannot be read")
                            .arg(QDir::toNativeSeparators(m_settings->fileName())));
}

void QSettingsStore::beginBatch()
{
    ++m_batch;
}

void QSettingsStore::endBatch()
{
    // The order of the tests matters: an unmatched call stops at zero without decrementing, an
    // inner call only lowers the depth, and an outermost call with nothing written skips the sync.
    // With depth 2, the first endBatch leaves 1 and returns, the second reaches 0 and goes on.
    if (m_batch == 0 || --m_batch > 0 || m_batchPath.isEmpty())
        return;
    // The path is cleared before commit, which may raise; otherwise the next batch would start
    // with a leftover path. The depth is 0 by now, so commit really writes.
    const QString path = std::exchange(m_batchPath, QString());
    commit(path);
}

void QSettingsStore::commit(const QString &path)
{
    // The change itself is already in m_settings; only the write to the file and its error check
    // are put off.
    if (m_batch > 0) {
        m_batchPath = path;
        return;
    }
    m_settings->sync();
    if (m_settings->status() != QSettings::NoError)
        throw Exception(QStringLiteral("Failed to set data for '%1'").arg(nameOf(path)));
}

// QSettings matches paths by their exact spelling on this system; the store
// matches them without regard to case, so it looks the spelling up.
QString QSettingsStore::spelling(const QString &path) const
{
    // The exact spelling is tried first, which saves the walk over all keys in the usual case. An
    // empty result means that no spelling of the path exists.
    if (m_settings->contains(path))
        return path;
    for (const QString &k : m_settings->allKeys()) {
        if (k.compare(path, Qt::CaseInsensitive) == 0)
            return k;
    }
    return {};
}

std::optional<QVariant> QSettingsStore::get(const QString &path) const
{
    checkReadable();
    const QString k = spelling(path);
    if (k.isEmpty())
        return std::nullopt;
    return m_settings->value(k);
}

void QSettingsStore::put(const QString &path, const QVariant &value)
{
    checkReadable();
    // Reusing the stored spelling prevents two entries that differ only in case: with "A/Port"
    // present, a write to "a/port" changes "A/Port".
    const QString k = spelling(path);
    m_settings->setValue(k.isEmpty() ? path : k, value);
    commit(path);
}

void QSettingsStore::removeValue(const QString &path)
{
    checkReadable();
    const QString k = spelling(path);
    if (k.isEmpty())
        return;
    // QSettings removes a path with everything below it; keep the subkeys.
    const QString below = k + QLatin1Char('/');
    // Values below are copied out before the removal and put back after it. With "A/B" and "A/B/C"
    // stored, removing "A/B" drops both, and the loop restores "A/B/C".
    QList<QPair<QString, QVariant>> kept;
    for (const QString &other : m_settings->allKeys()) {
        if (other.startsWith(below))
            kept.append({other, m_settings->value(other)});
    }
    m_settings->remove(k);
    for (const auto &[other, v] : kept)
        m_settings->setValue(other, v);
    commit(path);
}

void QSettingsStore::removeTree(const QString &path)
{
    checkReadable();
    const QString below = path + QLatin1Char('/');
    // allKeys returns a list of its own, so entries can be removed while walking it. Comparing
    // without case also catches keys stored under several spellings.
    for (const QString &k : m_settings->allKeys()) {
        if (k.startsWith(below, Qt::CaseInsensitive))
            m_settings->remove(k);
    }
    commit(path);
}

// ---- the current user's store

SettingsStore &currentUserStore()
{
    // The replacement is looked up on each call, and the file store is built only when first
    // needed, so a store set beforehand keeps the user's file from being opened here.
    if (g_currentUserStore)
        return *g_currentUserStore;
    static QSettingsStore userStore(QSettingsStore::userFilePath());
    return userStore;
}

// The caller keeps ownership and must reset the pointer, with null for the file store, before
// destroying its store.
void setCurrentUserStore(SettingsStore *store)
{
    g_currentUserStore = store;
}

} // namespace platform
