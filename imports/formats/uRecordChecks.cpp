#include "imports/formats/uRecordChecks.h"

#include "core/db/uDatabasePG.h"
#include "core/util/uStrings.h"
#include "imports/engine/uImport.h"
#include "imports/engine/uImportError.h"
#include "platform/db/pgquery.h"

namespace records {
namespace {

// The number of fields as the format's reader sees them.
int FieldCount(const TFormat &format, const QString &line)
{
    int count = 1;
    bool inQuotes = false;
    for (const QChar c : line) {
        if (format.Split == TSplit::Csv && c == u'"')
            inQuotes = !inQuotes;
        else if (c == format.Delimiter && !inQuotes)
            ++count;
    }
    return count;
}

QString FieldOf(const TFormat &format, const QString &line, int n, int width)
{
    if (n == 0)
        return line;
    switch (format.Split) {
    case TSplit::Csv: return GetCsvField(line, n).trimmed();
    case TSplit::Delimited: return GetDelimitedField(line, n, format.Delimiter).trimmed();
    case TSplit::Fixed: break;
    }
    return line.mid(n - 1, width).trimmed();
}

const TLayout *LayoutOf(const TFormat &format, const QString &type)
{
    for (const TLayout &layout : format.Layouts)
        if (layout.Type.isEmpty() || layout.Type == type)
            return &layout;
    return nullptr;
}

} // namespace

void Check(TImport &import, const TFormat &format, const QString &line)
{
    const QString type = format.TypeField > 0 ? FieldOf(format, line, format.TypeField, format.TypeWidth) : QString();
    const QString typeKey = format.TypeField > 0 ? QStringLiteral("|TYPE=") + type : QString();
    // A file whose lines end with a carriage return alone reaches the log as one line
    // holding every record.
    if (line.contains(u'\r'))
        throw EImportError(QStringLiteral("Record contains a carriage return.") + typeKey);
    const TLayout *layout = LayoutOf(format, type);
    if (!layout)
        return;
    if (format.Split != TSplit::Fixed && layout->Fields > 0) {
        const int count = FieldCount(format, line);
        if (count > layout->Fields)
            throw EImportError(QStringLiteral("Record has more fields than the format reads.")
                               + (typeKey.isEmpty() ? QStringLiteral("|") : typeKey + u' ') + QStringLiteral("FIELDS=")
                               + QString::number(count));
    }
    QString key = typeKey;
    if (layout->KeyField > 0)
        key = u'|' + QString::fromLatin1(layout->KeyName) + u'=' + FieldOf(format, line, layout->KeyField, layout->KeyWidth);
    for (const TField &field : layout->Checked) {
        const QString value = FieldOf(format, line, field.N, field.Width);
        if (value.isEmpty())
            continue;
        const TColumnFact &fact =
            import.ColumnFact(QString::fromLatin1(field.Table), QString::fromLatin1(field.Column));
        if (field.Quantity) {
            bool ok = false;
            const qint64 n = value.toLongLong(&ok);
            // A text that is no number is the format's own refusal.
            if (ok && fact.Integer && (n > fact.Max || n < fact.Min))
                throw EImportError(QString::fromLatin1(field.What)
                                   + (n > fact.Max ? QStringLiteral(" is too large") : QStringLiteral(" is too small"))
                                   + (key.isEmpty() ? QStringLiteral("|") : key + u' ') + QStringLiteral("QTY=") + value);
            continue;
        }
        if (fact.Width > 0 && value.size() > fact.Width)
            throw EImportError(QString::fromLatin1(field.What) + QStringLiteral(" longer than %1 characters").arg(fact.Width)
                               + key);
    }
}

std::function<void(TImport &, const QString &)> Checker(TFormat format)
{
    return [format = std::move(format)](TImport &import, const QString &line) { Check(import, format, line); };
}

qint64 CheckedSum(TImport &import, const char *table, const char *column, qint64 stored, qint64 added,
                  const QString &message, const QString &data)
{
    const qint64 sum = stored + added;
    const TColumnFact &fact =
        import.ColumnFact(QString::fromLatin1(table), QString::fromLatin1(column));
    if (fact.Integer && (sum > fact.Max || sum < fact.Min))
        throw EImportError(message + u'|' + data);
    return sum;
}

void CheckAddition(TImport &import, TPgQuery &query, const char *table, const char *column, const char *keyColumn,
                   int id, qint64 added, const std::function<QString(qint64 sum)> &refusal)
{
    const QString t = QString::fromLatin1(table), c = QString::fromLatin1(column);
    // Names of this program, never of a file.
    RunSQL(query,
           QStringLiteral("select coalesce(%1, 0)::bigint from %2 where %3 = :ID").arg(c, t, QString::fromLatin1(keyColumn)),
           {{QStringLiteral("ID"), id}});
    const qint64 stored = query.Eof() ? 0 : query.Fields(0).AsLargeInt();
    query.Close();
    const qint64 sum = stored + added;
    const TColumnFact &fact = import.ColumnFact(t, c);
    if (fact.Integer && (sum > fact.Max || sum < fact.Min))
        throw EImportError(refusal(sum));
}

} // namespace records
