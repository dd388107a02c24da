#include "core/util/uTextFile.h"

#include "platform/exception.h"

#include <QFile>
#include <QStringDecoder>

QStringList TextLines(const QByteArray &bytes)
{
    QList<QByteArray> raw;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r' && bytes[i] != '\n')
            continue;
        raw.append(bytes.mid(start, i - start));
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < bytes.size())
        raw.append(bytes.mid(start));
    QStringList lines;
    for (qsizetype row = 0; row < raw.size(); ++row) {
        // CR and LF never occur inside a UTF-8 sequence, so each line decodes alone; the
        // first one keeps its byte order mark out of the first value.
        QStringDecoder decoder(QStringDecoder::Utf8);
        QString line = decoder(raw[row]);
        if (decoder.hasError())
            throw Exception(QStringLiteral("Row %1 of the file is not valid UTF-8 text. Save the file as UTF-8 and "
                                           "import it again.")
                                .arg(row + 1));
        lines.append(line);
    }
    return lines;
}

QStringList ReadTextFileLines(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    return TextLines(file.readAll());
}
