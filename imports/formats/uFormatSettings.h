#pragma once
#include <QString>

class TImport;

// Fixed keys of a format that a site may set otherwise: the setting's value, or the
// format's own value when the setting is missing or blank.
namespace formatsettings {

QString Text(TImport &import, const QString &keyName, const QString &fallback);
// As Text, read as an integer; a value that is not one raises the conversion's message.
int Integer(TImport &import, const QString &keyName, int fallback);

// A setting that must hold an integer, without a value of the format's own: empty or not a
// number raises the conversion's message.
int RequiredInteger(TImport &import, const QString &keyName);
// DEFAULT_SERVICELEVEL: "System Key 'DEFAULT_SERVICELEVEL' is empty" or "... is not a
// valid Service Level ID" when it is no integer.
int DefaultServiceLevel(TImport &import);

} // namespace formatsettings
