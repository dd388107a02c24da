/*
 * Reads and writes SYSTEMKEYS, which holds general and scanner settings as well as dictionary
 * entries, and also deletes pallet and handling-unit rules. The reads return a version with each
 * row; WriteChanged and the dictionary update and delete pass what was loaded back to be checked
 * under a row lock before they write, whereas WriteRows overwrites in batches without comparing.
 * Each writing method is one transaction. The database work shares one query, so a result has to
 * be read out before the next statement runs.
 */
#include "setup/settings/uSystemSettings.h"

#include "core/db/uDatabasePG.h"
#include "core/db/uLoadedRows.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"

#include <QRegularExpression>

#include <algorithm>


TCSystemSettings::TCSystemSettings(TPgQuery &query) : FQuery(query) {}

bool TCSystemSettings::IsTrue(const QString &value)
{
    // "1", "true" and "True" count as true; an empty text, "yes" or " 1" with its blank does not,
    // as nothing is trimmed.
    const QString upper = value.toUpper();
    return upper == QLatin1String("1") || upper == QLatin1String("TRUE");
}

QHash<QString, QString> TCSystemSettings::ReadSettings(QHash<QString, QString> *versions)
{
    // The versions map is optional and is not cleared here, so a caller should pass an empty one
    // or keys from an earlier read stay in it.
    QHash<QString, QString> values;
    RunSQL(FQuery, QStringLiteral("Select KEY_NAME, KEY_VALUE, KEY_DESC, ") + RowVersionColumn(QStringLiteral("SYSTEMKEYS")) +
                       QStringLiteral(" From SYSTEMKEYS Where KEY_TYPE in ('General', 'Scanner') Order by KEY_NAME"));
    for (FQuery.First(); !FQuery.Eof(); FQuery.Next()) {
        values.insert(FQuery.FieldByName("KEY_NAME").AsString(), FQuery.FieldByName("KEY_VALUE").AsString());
        if (versions)
            versions->insert(FQuery.FieldByName("KEY_NAME").AsString(), FQuery.FieldByName(RowVersionField).AsString());
    }
    FQuery.Close();
    return values;
}

QList<TSettingListRow> TCSystemSettings::ReadList(const QString &keyType)
{
    QList<TSettingListRow> rows;
    RunSQL(FQuery,
           QStringLiteral("Select KEY_NAME, KEY_VALUE, KEY_DESC, ") + RowVersionColumn(QStringLiteral("SYSTEMKEYS")) +
               QStringLiteral(" From SYSTEMKEYS Where KEY_TYPE = :KEY_TYPE Order by KEY_NAME"),
           {{QStringLiteral("KEY_TYPE"), keyType}});
    for (FQuery.First(); !FQuery.Eof(); FQuery.Next())
        rows.append({FQuery.FieldByName("KEY_NAME").AsString(), FQuery.FieldByName("KEY_VALUE").AsString(),
                     FQuery.FieldByName("KEY_DESC").AsString(), FQuery.FieldByName(RowVersionField).AsString()});
    FQuery.Close();
    return rows;
}

int TCSystemSettings::WriteRows(const QList<TSettingRow> &rows)
{
    // Rows are gathered into multi-row inserts, and a new statement starts once the current one
    // has grown past BatchLength. The result counts statements, not rows.
    static const QString head = QStringLiteral("Insert Into SYSTEMKEYS (KEY_NAME, KEY_TYPE, KEY_VALUE) Values ");
    // Only the value of an existing key is replaced, so a 'Scanner' row keeps its type although
    // the insert says 'General'. PostgreSQL refuses to update one row twice in a single statement,
    // so a key may occur only once in a batch.
    static const QString tail =
        QStringLiteral(" On Conflict (KEY_NAME) Do Update Set KEY_VALUE = EXCLUDED.KEY_VALUE");
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    int statements = 0;
    QString values;
    TSqlParams params;
    int length = 0; // the statement as it would read with its values written in
    int valueChars = 0;
    // Clears the text, the parameters and both counters together, because the placeholder numbers
    // and the length are worked out from them for the next batch.
    const auto send = [&] {
        RunSQL(FQuery, head + values + tail, params);
        ++statements;
        values.clear();
        params.clear();
        length = 0;
        valueChars = 0;
    };
    for (const TSettingRow &row : rows) {
        // Tested before a row is added, so a statement may exceed the limit by the row that
        // crossed it, and a single oversized row still goes out.
        if (length > BatchLength)
            send();
        // Each row binds two parameters, so half their count is the row's place in the batch: with
        // four bound, the next row gets K2 and V2.
        const int n = int(params.size()) / 2;
        const QString k = QStringLiteral("K%1").arg(n);
        const QString v = QStringLiteral("V%1").arg(n);
        const QString item = QStringLiteral("(:%1, 'General', :%2)").arg(k, v);
        if (!values.isEmpty())
            values += QLatin1String(", ");
        values += item;
        // An empty text is stored as such, never as NULL.
        params.append({k, QVariant(row.Key)});
        params.append({v, QVariant(row.Value.isNull() ? QStringLiteral("") : row.Value)});
        // A key of 5 and a value of 3 characters add 10 here. The placeholders are counted in the
        // statement text as well, so the length is an estimate.
        valueChars += int(row.Key.size() + row.Value.size()) + 2;
        length = int(head.size() + values.size() + tail.size()) + valueChars;
    }
    // Sends the last, partly filled batch; with no rows at all nothing is sent and the result is
    // 0.
    if (!params.isEmpty())
        send();
    transaction.Commit();
    return statements;
}

void TCSystemSettings::WriteChanged(const QList<TSettingChange> &changes)
{
    // One transaction spans all changes, and the commit is reached only when every one of them has
    // passed, so a single conflict keeps the whole set from being saved.
    TQueryTransaction transaction = StartQueryTransaction(FQuery, true);
    QList<TSettingChange> ordered = changes;
    // Locked in key order, so two forms saving overlapping keys queue instead of deadlocking.
    std::sort(ordered.begin(), ordered.end(),
              [](const TSettingChange &a, const TSettingChange &b) { return a.Key < b.Key; });
    for (const TSettingChange &change : ordered) {
        const TSqlParams params = {{QStringLiteral("KEY_NAME"), change.Key},
                                   {QStringLiteral("KEY_VALUE"), change.Value.isNull() ? QStringLiteral("") : change.Value}};
        // A change that kept its loaded row takes the update path; the others are inserted as new
        // keys below.
        if (change.Loaded.Kept()) {
            CheckUnchanged(FQuery, change.Loaded,
                           QStringLiteral("Select ") + RowVersionColumn(QStringLiteral("SYSTEMKEYS")) +
                               QStringLiteral(" From SYSTEMKEYS Where KEY_NAME = :KEY_NAME For Update"),
                           {params.front()}, RecordChangedText, RecordChangedText);
            RunSQL(FQuery, QStringLiteral("Update SYSTEMKEYS Set KEY_VALUE = :KEY_VALUE Where KEY_NAME = :KEY_NAME"),
                   params);
            FQuery.Close();
            continue;
        }
        // No row when the form read: one added since (or by a save running now, which this
        // insert waits for) is another user's.
        RunSQL(FQuery,
               QStringLiteral("Insert Into SYSTEMKEYS (KEY_NAME, KEY_TYPE, KEY_VALUE) Values (:KEY_NAME, 'General', "
                              ":KEY_VALUE) On Conflict (KEY_NAME) Do Nothing"),
               params);
        // Do Nothing reports 0 rows when the key already exists, which is how another user's row
        // is noticed.
        const int written = FQuery.RowsAffected();
        FQuery.Close();
        if (written == 0)
            throw Exception(RecordChangedText);
    }
    transaction.Commit();
}

void TCSystemSettings::CheckServiceLevelProcedure(const QString &name)
{
    const QString text = name.trimmed();
    if (text.isEmpty())
        return;
    // One letter or underscore plus up to 62 more characters makes 63, PostgreSQL's usual limit
    // for a name. "_calc2" passes; "2calc" and "app.calc" fail, so a schema prefix is not
    // accepted.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
    const bool plain = plainName.match(text).hasMatch();
    // The database is asked only when the name is plain. For "calc" it looks up "calc(integer)";
    // to_regprocedure gives null instead of an error when there is no such function.
    if (!plain || SelectInt(FQuery,
                            QStringLiteral("Select case when to_regprocedure(:NAME || '(integer)') is null "
                                           "then 0 else 1 end"),
                            {{QStringLiteral("NAME"), text}})
                      != 1)
        throw Exception(QStringLiteral("System key SERVICELEVEL_PROCEDURE must be empty or the name of a database "
                                       "function that takes one integer argument."));
}

QString TCSystemSettings::SinBinID(const QString &binNo)
{
    const int id = SelectInt(FQuery, QStringLiteral("Select BINID From BINS Where BINNO = :BINNO"),
                             {{QStringLiteral("BINNO"), binNo}}, -1);
    // The -1 default marks a bin number that is not in BINS and becomes an empty text; id 42
    // becomes "42".
    return id < 0 ? QString() : QString::number(id);
}

namespace {

// Shared by the update and the delete below. The type condition keeps a general or scanner key of
// the same name out of reach, and the lock covers the time between check and write.
QString DictionaryEntrySQL()
{
    return QStringLiteral("Select ") + RowVersionColumn(QStringLiteral("SYSTEMKEYS")) +
           QStringLiteral(" From SYSTEMKEYS Where KEY_TYPE = 'Dictionary' and KEY_NAME = :KEY_NAME For Update");
}

} // namespace

QString TCSystemSettings::AddDictionaryEntry(const QString &name, const QString &value, const QString &desc)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    // KEY_NAME is unique across all types, as the On Conflict clauses above require, so a name
    // already used by a general setting fails here too. Returning fetches the new row's version in
    // the same statement.
    RunSQL(FQuery,
           QStringLiteral("Insert Into SYSTEMKEYS (KEY_NAME, KEY_TYPE, KEY_VALUE, KEY_DESC) "
                          "Values (:KEY_NAME, 'Dictionary', :KEY_VALUE, :KEY_DESC) Returning ") +
               RowVersionColumn(QStringLiteral("SYSTEMKEYS")),
           {{QStringLiteral("KEY_NAME"), name.trimmed()},
            {QStringLiteral("KEY_VALUE"), value.trimmed()},
            {QStringLiteral("KEY_DESC"), desc.trimmed()}});
    const QString version = FQuery.FieldByName(RowVersionField).AsString();
    FQuery.Close();
    transaction.Commit();
    return version;
}

QString TCSystemSettings::UpdateDictionaryEntry(const QString &oldName, const QString &name, const QString &value,
                                                const QString &desc, const TLoadedRows &loaded)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    // Looks the entry up by its old name, untrimmed, because the update may rename it.
    CheckUnchanged(FQuery, loaded, DictionaryEntrySQL(), {{QStringLiteral("KEY_NAME"), oldName}});
    RunSQL(FQuery,
           QStringLiteral("Update SYSTEMKEYS Set KEY_NAME = :KEY_NAME, KEY_VALUE = :KEY_VALUE, KEY_DESC = :KEY_DESC "
                          "Where KEY_TYPE = 'Dictionary' and KEY_NAME = :OLD_NAME Returning ") +
               RowVersionColumn(QStringLiteral("SYSTEMKEYS")),
           {{QStringLiteral("KEY_NAME"), name.trimmed()},
            {QStringLiteral("KEY_VALUE"), value.trimmed()},
            {QStringLiteral("KEY_DESC"), desc.trimmed()},
            {QStringLiteral("OLD_NAME"), oldName}});
    // Returning yields a row only if the old name was still there. The version is read before
    // Close drops the result, and goes back to the caller so the entry can be saved again without
    // a reload.
    const bool written = !FQuery.IsEmpty();
    const QString version = written ? FQuery.FieldByName(RowVersionField).AsString() : QString();
    FQuery.Close();
    if (!written)
        throw Exception(RecordGoneText);
    transaction.Commit();
    return version;
}

void TCSystemSettings::DeleteDictionaryEntry(const QString &name, const TLoadedRows &loaded)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    // Checks and locks the entry first, so the row deleted next is still the one that was
    // compared.
    CheckUnchanged(FQuery, loaded, DictionaryEntrySQL(), {{QStringLiteral("KEY_NAME"), name}});
    RunSQL(FQuery, QStringLiteral("Delete From SYSTEMKEYS Where KEY_TYPE = 'Dictionary' and KEY_NAME = :KEY_NAME"),
           {{QStringLiteral("KEY_NAME"), name}});
    transaction.Commit();
}

void TCSystemSettings::DeleteRule(TRuleKind kind, int ruleID)
{
    TQueryTransaction transaction = StartQueryTransaction(FQuery, false);
    // The kind has to choose the table, since the same number can be an id in both.
    if (kind == TRuleKind::Pallet)
        RunSQL(FQuery, QStringLiteral("Delete From PALLETRULES Where PALLETRULEID = :ID"),
               {{QStringLiteral("ID"), ruleID}});
    else
        RunSQL(FQuery, QStringLiteral("Delete From HURULES Where HURULEID = :ID"), {{QStringLiteral("ID"), ruleID}});
    transaction.Commit();
}
