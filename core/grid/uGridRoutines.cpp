/*
 * Turns a grid's selected rows into SQL condition fragments and edits comma-separated sort lists.
 * Both filter functions format their values through one helper, whose false return for NULL is
 * what leads them to "is null". The sort functions work as a pair: DESC marks come off so that
 * bare column names can be compared, then go back by name onto the columns that remain.
 */
#include "core/grid/uGridRoutines.h"

#include "platform/db/pgconnection.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// The leading space is part of the mark, so a column named ORDERDESC is not taken for a descending
// one.
const QLatin1String kDesc(" DESC");

bool isGridNumberText(const QString &text)
{
    // Accepts "12", "-3.", ".5" and "1e3"; text such as "1,234" or an empty string does not match
    // and ends up quoted.
    static const QRegularExpression re(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?$"));
    return re.match(text).hasMatch();
}

// The field's value as it goes into a condition; false for NULL.
bool conditionValue(const TField &field, int kind, QString &value)
{
    if (field.IsNull())
        return false;
    switch (kind) {
    case ftString:
        value = TPgConnection::QuoteLiteral(field.AsString());
        break;
    case ftDateTime:
        // ISO, as the session reads dates; "mm/dd/yyyy" is refused under its date style.
        value = TPgConnection::QuoteLiteral(field.AsDateTime().date().toString(QStringLiteral("yyyy-MM-dd")));
        break;
    default: {
        const QString text = field.AsString().trimmed();
        value = isGridNumberText(text) ? text : TPgConnection::QuoteLiteral(text);
        break;
    }
    }
    return true;
}

} // namespace

void GridColumnSetVisible(TDBGrid *grid, const QString &fieldName, bool visible)
{
    if (!grid)
        return;
    if (TDBGridColumn *column = grid->FindColumn(fieldName))
        column->SetVisible(visible);
}

void GridSelectionFilter(TDBGrid *grid, const QString &fieldName, int kind, QString &result)
{
    result.clear();
    if (!grid)
        return;
    QStringList values;
    bool sawNull = false;
    for (int recNo : grid->SelectedRecNos()) {
        grid->VisitRecord(recNo, [&](TPgQuery &ds) {
            QString value;
            // Duplicates are judged on the finished text, so rows holding 7, 9 and 7 give "in
            // (7,9)", while "1" and "1.0" count as two values.
            if (!conditionValue(ds.FieldByName(fieldName), kind, value))
                sawNull = true;
            else if (!values.contains(value))
                values.append(value);
        });
    }
    if (values.size() == 1)
        result = QStringLiteral("= ") + values.first();
    else if (values.size() > 1)
        result = QStringLiteral("in (") + values.join(u',') + u')';
    else if (sawNull)
        result = QStringLiteral("is null");
}

void GridSelectedRowFilter(TDBGrid *grid, const QString &fieldName, int kind, QString &result, int index)
{
    result.clear();
    if (!grid || !grid->DataSet())
        return;
    TPgQuery &ds = *grid->DataSet();
    ds.GotoBookmark(grid->SelectedBookmark(index));
    QString value;
    result = conditionValue(ds.FieldByName(fieldName), kind, value) ? QStringLiteral("= ") + value
                                                                     : QStringLiteral("is null");
}

QStringList ExtractDescendingColumns(QStringList &columns)
{
    QStringList descending;
    for (QString &c : columns) {
        c = c.trimmed();
        // Trimming comes first so that trailing blanks cannot hide the mark: " NAME DESC " becomes
        // "NAME DESC", then "NAME".
        if (c.endsWith(kDesc, Qt::CaseInsensitive)) {
            c = c.left(c.size() - kDesc.size()).trimmed();
            descending.append(c);
        }
    }
    return descending;
}

void RestoreDescendingColumns(QStringList &columns, const QStringList &descending)
{
    for (QString &c : columns)
        if (descending.contains(c, Qt::CaseInsensitive))
            c += kDesc;
}

bool RemoveHiddenSortColumns(const QString &selectList, const QStringList &optionalColumns, QString &sortOrder)
{
    QStringList columns = sortOrder.split(u',', Qt::SkipEmptyParts);
    // With CITY optional, "CITY DESC,NAME" becomes "NAME" when the select list is "NAME", and
    // keeps its text when the list is "CITY,NAME".
    const QStringList descending = ExtractDescendingColumns(columns);
    const QStringList selected = selectList.split(u',');
    // Walking from the end keeps the indexes still to be visited valid after a removal.
    for (qsizetype i = columns.size() - 1; i >= 0; --i) {
        const QString &column = columns[i];
        // A blank entry, as in "A, ,B", passes the split and is empty once trimmed; every text
        // contains an empty string, so the tests below could not judge it.
        if (column.isEmpty()) {
            columns.removeAt(i);
            continue;
        }
        auto contains = [&](const QString &text) { return text.contains(column, Qt::CaseInsensitive); };
        const bool optional = std::any_of(optionalColumns.begin(), optionalColumns.end(), contains);
        const bool shown = std::any_of(selected.begin(), selected.end(), contains);
        if (optional && !shown)
            columns.removeAt(i);
    }
    RestoreDescendingColumns(columns, descending);
    sortOrder = columns.join(u',');
    return true;
}
