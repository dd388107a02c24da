/*
 * Cuts a SQL script into single statements in one pass over its characters. The loop is in plain
 * text, inside quotes or inside a dollar-quoted body, and only plain text is searched for
 * semicolons, comments and psql commands. Text collects in one buffer, which is trimmed and stored
 * at each cut.
 */
#include "core/db/uSqlScript.h"

QStringList SplitSqlScript(const QString &script)
{
    QStringList out;
    QString current;
    QChar quote;
    // The opening tag, such as $body$, until the same tag comes again; never set together with
    // quote.
    QString dollarTag;
    const auto flush = [&] {
        if (!current.trimmed().isEmpty())
            out << current.trimmed();
        current.clear();
    };
    for (qsizetype i = 0; i < script.size(); ++i) {
        const QChar c = script[i];
        if (!dollarTag.isEmpty()) {
            if (script.mid(i, dollarTag.size()) == dollarTag) {
                current += dollarTag;
                i += dollarTag.size() - 1;
                dollarTag.clear();
            } else {
                current += c;
            }
            continue;
        }
        if (!quote.isNull()) {
            current += c;
            // A doubled quote closes and reopens at once, so 'it''s; ok' stays in one piece.
            if (c == quote)
                quote = QChar();
            continue;
        }
        const QChar next = i + 1 < script.size() ? script[i + 1] : QChar();
        if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            const qsizetype end = script.indexOf(QLatin1Char('\n'), i);
            // Stops before the newline, which is then copied and keeps the words on both sides
            // apart.
            i = end < 0 ? script.size() : end - 1;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const qsizetype end = script.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? script.size() : end + 1;
            current += QLatin1Char(' ');
        } else if (c == QLatin1Char('\\') && current.trimmed().isEmpty()) {
            const qsizetype end = script.indexOf(QLatin1Char('\n'), i);
            current = script.mid(i, end < 0 ? -1 : end - i);
            flush();
            i = end < 0 ? script.size() : end;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            current += c;
        } else if (c == QLatin1Char('$')) {
            const qsizetype end = script.indexOf(QLatin1Char('$'), i + 1);
            const QString tag = end > i ? script.mid(i, end - i + 1) : QString();
            // $$ and $fn$ open a body; in $1 + $2 the digit after the first dollar rules that out.
            bool plain = !tag.isEmpty() && !(tag.size() > 2 && tag[1].isDigit());
            for (qsizetype k = 1; plain && k + 1 < tag.size(); ++k)
                plain = tag[k].isLetterOrNumber() || tag[k] == QLatin1Char('_');
            if (plain) {
                dollarTag = tag;
                current += tag;
                i = end;
            } else {
                current += c;
            }
        } else if (c == QLatin1Char(';')) {
            flush();
        } else {
            current += c;
        }
    }
    // The last statement may lack its semicolon.
    flush();
    return out;
}
