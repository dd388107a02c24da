#pragma once
// Test set-up scripts hold several statements; the database layer sends one statement
// at a time (a stacked statement never runs), so set-ups split their scripts here.
#include <QString>
#include <QStringList>

// The statements of a script, split at ";" outside quotes, quoted names and
// dollar-quoted bodies; blank statements are dropped.
inline QStringList SplitSqlScript(const QString &script)
{
    QStringList out;
    QString current;
    QChar quote;       // ' or " while inside one
    QString dollarTag; // "$$" or "$tag$" while inside a body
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
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            current += c;
        } else if (c == QLatin1Char('$')) {
            const qsizetype end = script.indexOf(QLatin1Char('$'), i + 1);
            const QString tag = end > i ? script.mid(i, end - i + 1) : QString();
            bool plain = !tag.isEmpty();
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
            if (!current.trimmed().isEmpty())
                out << current.trimmed();
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.trimmed().isEmpty())
        out << current.trimmed();
    return out;
}
