/*
 * Turns record fields into bound values, deciding between empty text and NULL, and collects
 * changed columns into a single update statement.
 */
#include "imports/processors/uImportValues.h"

#include "core/util/uStrings.h"

#include <cmath>

namespace importvalues {

namespace {
QString Cut(const QString &text, int width)
{
    return width < 0 ? text : TruncateTo(text, width);
}
} // namespace

QVariant Kept(const QString &text, int width)
{
    const QString cut = Cut(text, width);
    // A null QString would be bound as NULL, so it is replaced by an empty one.
    return QVariant(cut.isNull() ? QStringLiteral("") : cut);
}

QVariant Optional(const QString &text, int width)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? QVariant() : QVariant(Cut(t, width));
}

QVariant IntOrNull(qint64 value)
{
    return value == 0 ? QVariant() : QVariant(value);
}

QVariant FloatOrNull(double value)
{
    return value == 0 ? QVariant() : QVariant(value);
}

bool NumbersDiffer(double a, double b)
{
    // The tolerance grows with the larger number but stays at least 1e-9: 19.99 against 20.00
    // differs by 0.01, far above about 2e-8, and counts as a change.
    return std::abs(a - b) > 1e-9 * std::max(1.0, std::max(std::abs(a), std::abs(b)));
}

void TColumnChanges::Set(const QString &column, const QVariant &value)
{
    // The column name doubles as placeholder, so set each column once; ROWKEY is reserved for the
    // key.
    FSets << column + QStringLiteral(" = :") + column;
    FValues.append({column, value});
}

void TColumnChanges::Apply(TPgQuery &query, const QString &table, const QString &keyColumn, const QVariant &key) const
{
    if (FSets.isEmpty())
        return;
    TSqlParams values = FValues;
    values.append({QStringLiteral("ROWKEY"), key});
    RunSQL(query,
           QStringLiteral("update ") + table + QStringLiteral(" set ") + FSets.join(QStringLiteral(", "))
               + QStringLiteral(" where ") + keyColumn + QStringLiteral(" = :ROWKEY"),
           values);
}

} // namespace importvalues
