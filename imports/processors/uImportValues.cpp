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
    return std::abs(a - b) > 1e-9 * std::max(1.0, std::max(std::abs(a), std::abs(b)));
}

} // namespace importvalues
