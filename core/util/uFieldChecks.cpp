/*
 * Turns a bad value into an Exception that names its field; a good value passes.
 */
#include "core/util/uFieldChecks.h"

#include "platform/exception.h"

#include <limits>

void CheckTextWidth(const QString &field, const QString &value, int width)
{
    // size() counts UTF-16 units, so a surrogate pair takes two; a text of exactly width passes.
    if (value.size() > width)
        throw Exception(QStringLiteral("%1 cannot be longer than %2 characters").arg(field).arg(width));
}

int CheckedInt(const QString &field, const QString &text)
{
    bool ok = false;
    // Read as 64 bits so that 3000000000 reaches the range test below as itself.
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw Exception(QStringLiteral("%1 must be a whole number from %2 to %3")
                            .arg(field)
                            .arg(std::numeric_limits<int>::min())
                            .arg(std::numeric_limits<int>::max()));
    return int(value);
}
