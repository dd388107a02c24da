#pragma once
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

// A SYSTEMKEYS row as read for a list.
struct TSettingListRow {
    QString Key;
    QString Value;
    QString Desc;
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

    // Values of the 'General' and 'Scanner' rows by key name (NULL as empty).
    QHash<QString, QString> ReadSettings();
    // Rows of one key type ('Client', 'Dictionary'), by key name.
    QList<TSettingListRow> ReadList(const QString &keyType);

    // Writes every row as an upsert: a new key is inserted as 'General', an existing one
    // keeps its type and description and takes the value. Joins the caller's
    // transaction; gives the number of statements sent.
    int WriteRows(const QList<TSettingRow> &rows);

    // Locks the rows of the key type and raises "This record was changed by another user.
    // Reload it and try again." when a row shown is gone or has another value. Joins the
    // caller's transaction.
    void CheckListUnchanged(const QString &keyType, const QList<TSettingRow> &shown);

    // Blank, or the plain name of a database function taking one integer; raises naming
    // the key otherwise.
    void CheckServiceLevelProcedure(const QString &name);
    // BINID of the bin with this number as text; empty when there is none.
    QString SinBinID(const QString &binNo);

    // Dictionary entries, each in a transaction of its own; texts trimmed.
    void AddDictionaryEntry(const QString &name, const QString &value, const QString &desc);
    void UpdateDictionaryEntry(const QString &oldName, const QString &name, const QString &value,
                               const QString &desc);
    void DeleteDictionaryEntry(const QString &name);

    // Deletes one pallet or handling-unit rule in a transaction of its own.
    void DeleteRule(TRuleKind kind, int ruleID);

private:
    TPgQuery &FQuery;
};
