#pragma once
#include <QString>

class TImport;

// Fixed keys of a format that a site may set otherwise: the setting's value, or the
// format's own value when the setting is missing or blank.
namespace formatsettings {

QString Text(TImport &import, const QString &keyName, const QString &fallback);
// As Text, read as an integer; a value that is not one raises the conversion's message.
int Integer(TImport &import, const QString &keyName, int fallback);

} // namespace formatsettings
