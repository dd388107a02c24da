#pragma once
#include <QString>
#include <QVariant>

// How the processors hand values to their statements.
namespace importvalues {

// A negative width cuts nothing.
// Cut to the width, kept as it is (an empty text stays empty, never NULL).
QVariant Kept(const QString &text, int width);
// Trimmed and cut; NULL when empty.
QVariant Optional(const QString &text, int width);
QVariant IntOrNull(qint64 value);
QVariant FloatOrNull(double value);
// Prices and measures compare to the stored numeric columns within their scale.
bool NumbersDiffer(double a, double b);

} // namespace importvalues
