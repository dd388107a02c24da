#include "core/db/uLikeCondition.h"

QString LikeOrEqualsCondition(const QString &column, const QString &param, const QString &text, QString &value)
{
    value = text.trimmed();
    if (value.isEmpty())
        return QString();
    if (!value.contains(u'*') && !value.contains(u'%'))
        return column + QStringLiteral(" = :") + param;
    // Escaped first, so "A_1*" finds no "AB1" and a trailing backslash is no broken escape.
    value.replace(u'\\', QStringLiteral("\\\\"));
    value.replace(u'_', QStringLiteral("\\_"));
    value.replace(u'*', u'%');
    return column + QStringLiteral(" like :") + param + QStringLiteral(" escape '\\'");
}
