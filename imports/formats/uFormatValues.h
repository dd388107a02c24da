#pragma once
#include "imports/engine/uImportError.h"

#include <QLocale>
#include <QString>
#include <QVariant>

#include <cmath>

// Numbers of the interface files, read the same way by every format.
namespace formatvalues {

inline bool ReadInt(const QString &value, int &out)
{
    bool ok = false;
    out = value.trimmed().toInt(&ok);
    if (!ok)
        out = 0;
    return ok;
}

// Numbers come with "." whatever the workstation's locale.
inline bool ReadNumber(const QString &value, double &out)
{
    bool ok = false;
    out = QLocale::c().toDouble(value.trimmed(), &ok);
    if (!ok || !std::isfinite(out)) {
        out = 0;
        return false;
    }
    return true;
}

// A field of a fixed-column record: 1-based start and width, trimmed; a short line gives
// an empty field.
inline QString FixedField(const QString &line, int start, int width)
{
    return line.mid(start - 1, width).trimmed();
}

// A field a record cannot do without: an empty one refuses the line with what the field
// is, " cannot be blank" and the rest of the message (most often the line's keys).
inline void RequireText(const QString &value, const QString &what, const QString &rest = QString())
{
    if (value.isEmpty())
        throw EImportError(what + QStringLiteral(" cannot be blank") + rest);
}

// An empty text as NULL.
inline QVariant TextOrNullValue(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

} // namespace formatvalues
