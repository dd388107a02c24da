#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

// The lines of a text file that a user chose for an import. Lines end at CR LF, CR or LF,
// whichever program wrote the file; a last empty line is dropped. A file that is not
// UTF-8 is refused with the first row that does not decode, rather than read with
// replacement characters in its values.
QStringList ReadTextFileLines(const QString &fileName);
// The same over the bytes of a file.
QStringList TextLines(const QByteArray &bytes);
