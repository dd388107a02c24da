#include "core/db/uLoadedRows.h"

#include "platform/exception.h"

#include <algorithm>

const QString RecordChangedText = QStringLiteral("This record was changed by another user. Reload it and try again.");

namespace {

quint64 ColumnKey(TField &field)
{
    return quint64(field.TableOid()) << 32 | quint32(field.TableColumn());
}

} // namespace

void TLoadedRows::TakeFields(TPgQuery &dataSet)
{
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        TField &field = dataSet.Fields(i);
        if (field.TableOid() == 0)
            continue;
        FFields.append({ColumnKey(field), field.FieldName().toUpper()});
        FFieldIndexes.append(i);
    }
}

TLoadedRows::TRow TLoadedRows::RowOf(TPgQuery &dataSet) const
{
    TRow row;
    for (int i : FFieldIndexes) {
        TField &field = dataSet.Fields(i);
        const bool null = field.IsNull();
        row.append({null, null ? QString() : field.AsString()});
    }
    return row;
}

TLoadedRows TLoadedRows::Current(TPgQuery &dataSet)
{
    TLoadedRows loaded;
    if (!dataSet.Active() || dataSet.IsEmpty())
        return loaded;
    loaded.FKept = true;
    loaded.FSingle = true;
    loaded.TakeFields(dataSet);
    loaded.FRows.append(loaded.RowOf(dataSet));
    return loaded;
}

TLoadedRows TLoadedRows::All(TPgQuery &dataSet)
{
    TLoadedRows loaded;
    if (!dataSet.Active())
        return loaded;
    loaded.FKept = true;
    loaded.TakeFields(dataSet);
    if (dataSet.IsEmpty())
        return loaded;
    const TDataSetNotifyEvent before = dataSet.BeforeScroll, after = dataSet.AfterScroll;
    dataSet.BeforeScroll = nullptr;
    dataSet.AfterScroll = nullptr;
    dataSet.DisableControls();
    const TBookmark at = dataSet.GetBookmark();
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
        loaded.FRows.append(loaded.RowOf(dataSet));
    if (dataSet.BookmarkValid(at))
        dataSet.GotoBookmark(at);
    dataSet.BeforeScroll = before;
    dataSet.AfterScroll = after;
    dataSet.EnableControls();
    return loaded;
}

void CheckUnchanged(TPgQuery &query, const TLoadedRows &loaded, const QString &sql, const TSqlParams &params,
                    const QString &text)
{
    if (!loaded.Kept())
        return;
    RunSQL(query, sql, params);
    // Each column of the statement paired with the loaded field of the same table column;
    // where the window showed that column twice (a table joined to itself) the field of
    // the same name, or none.
    QList<std::pair<int, int>> pairs;
    QStringList now;
    if (query.Active()) {
        for (int i = 0; i < query.FieldCount(); ++i) {
            TField &field = query.Fields(i);
            if (field.TableOid() == 0)
                continue;
            const quint64 key = ColumnKey(field);
            QList<int> same, named;
            for (int j = 0; j < loaded.FFields.size(); ++j) {
                if (loaded.FFields[j].first != key)
                    continue;
                same << j;
                if (loaded.FFields[j].second == field.FieldName().toUpper())
                    named << j;
            }
            if (same.size() == 1)
                pairs.append({i, same.front()});
            else if (named.size() == 1)
                pairs.append({i, named.front()});
        }
        for (query.First(); !query.Eof(); query.Next()) {
            QString line;
            for (const auto &[i, j] : pairs) {
                Q_UNUSED(j);
                const TField &field = query.Fields(i);
                line += field.IsNull() ? QStringLiteral("\x1e") : field.AsString() + QChar(0x1f);
            }
            now << line;
        }
    }
    query.Close();
    if (loaded.FSingle && now.isEmpty())
        return;
    QStringList then;
    for (const TLoadedRows::TRow &row : loaded.FRows) {
        QString line;
        for (const auto &[i, j] : pairs) {
            Q_UNUSED(i);
            line += row[j].Null ? QStringLiteral("\x1e") : row[j].Text + QChar(0x1f);
        }
        then << line;
    }
    now.sort();
    then.sort();
    if (now != then)
        throw Exception(text);
}
