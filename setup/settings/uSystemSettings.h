#pragma once
#include "core/db/uLoadedRows.h"
#include "setup/settings/uRules.h"

#include <QHash>
#include <QList>
#include <QString>

class TPgQuery;

// One setting as the editor writes it.
struct TSettingRow {
    QString Key;
    QString Value;
};

// A setting a form changed: its key, the value to write and the version of the row the
// form read (nothing kept when the form found no row).
struct TSettingChange {
    QString Key;
    QString Value;
    TLoadedRows Loaded;
};

// A SYSTEMKEYS row as read for a list.
struct TSettingListRow {
    QString Key;
    QString Value;
    QString Desc;
    QString Version;
};

// The work of the system settings editor, on the query given: reading the settings,
// writing them all back, the dictionary entries and the rule deletes.
class TCSystemSettings
{
public:
    explicit TCSystemSettings(TPgQuery &query);

    // A statement grown past this many characters is sent before the next row joins it.
    static constexpr int BatchLength = 3500;

    static QString BoolText(bool on) { return on ? QStringLiteral("True") : QStringLiteral("False"); }
    // "1" or "TRUE" in any case.
    static bool IsTrue(const QString &value);

    // Values of the 'General' and 'Scanner' rows by key name (NULL as empty); versions,
    // when given, gets each row's version.
    QHash<QString, QString> ReadSettings(QHash<QString, QString> *versions = nullptr);
    // Rows of one key type ('Client', 'Dictionary'), by key name.
    QList<TSettingListRow> ReadList(const QString &keyType);

    // Writes every row as an upsert: a new key is inserted as 'General', an existing one
    // keeps its type and description and takes the value. Joins the caller's
    // transaction; gives the number of statements sent.
    int WriteRows(const QList<TSettingRow> &rows);

    // Writes only the settings a form changed, each over the version the form read: a
    // row changed, deleted or (for a key the form found no row of) added since is refused
    // with "This record was changed by another user. Reload it and try again."; a new
    // key is inserted as 'General', an existing one keeps its type and description.
    // Joins the caller's transaction.
    void WriteChanged(const QList<TSettingChange> &changes);

    // Blank, or the plain name of a database function taking one integer; raises naming
    // the key otherwise.
    void CheckServiceLevelProcedure(const QString &name);
    // BINID of the bin with this number as text; empty when there is none.
    QString SinBinID(const QString &binNo);

    // Dictionary entries, each in a transaction of its own; texts trimmed. An edit or a
    // delete compares the entry with the version loaded (see CheckUnchanged); an add or an
    // edit gives the version it wrote.
    QString AddDictionaryEntry(const QString &name, const QString &value, const QString &desc);
    QString UpdateDictionaryEntry(const QString &oldName, const QString &name, const QString &value,
                                  const QString &desc, const TLoadedRows &loaded = {});
    void DeleteDictionaryEntry(const QString &name, const TLoadedRows &loaded = {});

    // Deletes one pallet or handling-unit rule in a transaction of its own.
    void DeleteRule(TRuleKind kind, int ruleID);

private:
    TPgQuery &FQuery;
};
