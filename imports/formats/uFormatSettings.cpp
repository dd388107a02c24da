/*
 * Reads site settings on the import's ThirdQuery. Text trims the stored value and picks the
 * fallback; the integer readers build on it and turn text that ReadInt refuses into an
 * EImportError.
 */
#include "imports/formats/uFormatSettings.h"

#include "core/business/uCore.h"
#include "imports/engine/uImport.h"
#include "imports/engine/uImportError.h"
#include "imports/formats/uFormatValues.h"

namespace formatsettings {

QString Text(TImport &import, const QString &keyName, const QString &fallback)
{
    const QString value = import.Core().GetSystemKey(import.ThirdQuery(), keyName).trimmed();
    return value.isEmpty() ? fallback : value;
}

int Integer(TImport &import, const QString &keyName, int fallback)
{
    // The fallback travels as text through the same conversion: a blank setting with fallback 5
    // gives "5", then 5.
    const QString value = Text(import, keyName, QString::number(fallback));
    int out = 0;
    if (!formatvalues::ReadInt(value, out))
        throw EImportError(QStringLiteral("'") + value + QStringLiteral("' is not a valid integer value"));
    return out;
}

int RequiredInteger(TImport &import, const QString &keyName)
{
    // With an empty fallback a missing setting stays empty, which ReadInt refuses.
    const QString value = Text(import, keyName, QString());
    int out = 0;
    if (!formatvalues::ReadInt(value, out))
        throw EImportError(QStringLiteral("'") + value + QStringLiteral("' is not a valid integer value"));
    return out;
}

int DefaultServiceLevel(TImport &import)
{
    const QString value = Text(import, QStringLiteral("DEFAULT_SERVICELEVEL"), QString());
    // Tested before the conversion, which would report an empty key as an invalid one.
    if (value.isEmpty())
        throw EImportError(QStringLiteral("System Key 'DEFAULT_SERVICELEVEL' is empty"));
    int out = 0;
    if (!formatvalues::ReadInt(value, out))
        throw EImportError(QStringLiteral("System Key 'DEFAULT_SERVICELEVEL' is not a valid Service Level ID"));
    return out;
}

} // namespace formatsettings
