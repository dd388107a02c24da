/*
 * Checks a raw record against a format description and the facts of the target columns, and
 * refuses it by throwing EImportError. Check cuts the record through TRecord, picks the layout for
 * its type with LayoutOf, counts the fields and then tests each listed field for width or range.
 * Checker wraps a format and Check into one callable. CheckedSum and CheckAddition apply the same
 * range test to sums, the first to a value the caller holds, the second to one it reads from the
 * table.
 */
#include "imports/formats/uRecordChecks.h"

#include "core/db/uDatabasePG.h"
#include "core/util/uStrings.h"
#include "imports/engine/uImport.h"
#include "imports/engine/uImportError.h"
#include "platform/db/pgquery.h"

#include <QStringList>
#include <QStringView>

#include <deque>
#include <utility>
#include <vector>

namespace records {
namespace {

// One record's fields as the format's reader cuts them, each cut once however many
// checks read it. CSV: one pass with GetCsvField's cutting; delimited: each field asked
// for once; fixed: columns.
class TRecord
{
public:
    // Only CSV is cut up front. For 1,"a,b",3 this gives three cuts: the first and third are views
    // into the line, while the second has Built = 0 and its text without quotes in FBuilt.
    TRecord(const TFormat &format, const QString &line) : FFormat(format), FLine(line)
    {
        if (format.Split != TSplit::Csv)
            return;
        ForEachQuotedField(line, u',', u'"', [&](int, QStringView raw, bool quoted) {
            TCut cut{raw, -1};
            if (quoted) {
                // The index the text is about to get, hence taken before the append.
                cut.Built = int(FBuilt.size());
                FBuilt.append(WithoutQuotes(raw, u'"'));
            }
            FCuts.push_back(cut);
            return true;
        });
    }

    // The number of fields as the format's reader sees them.
    int Count() const
    {
        if (FFormat.Split == TSplit::Csv)
            return int(FCuts.size());
        // One more than the delimiters, so "a,b,," counts four fields and an empty line one.
        int count = 1;
        for (const QChar c : FLine)
            if (c == FFormat.Delimiter)
                ++count;
        return count;
    }

    // Field n trimmed (n = 0: the whole record); fixed: width characters from n.
    QStringView Field(int n, int width)
    {
        // The whole record comes back untrimmed, since it is measured as it would be stored.
        if (n == 0)
            return FLine;
        switch (FFormat.Split) {
        case TSplit::Csv: {
            // A field past the end reads as empty, and Check passes over empty values, so a short
            // record is not refused here.
            if (n < 1 || n > int(FCuts.size()))
                return {};
            const TCut &cut = FCuts[size_t(n - 1)];
            return (cut.Built >= 0 ? QStringView(FBuilt[cut.Built]) : cut.Text).trimmed();
        }
        case TSplit::Delimited: {
            for (const auto &[number, text] : FDelimited)
                if (number == n)
                    return text;
            FDelimited.push_back({n, GetDelimitedField(FLine, n, FFormat.Delimiter).trimmed()});
            return FDelimited.back().second;
        }
        case TSplit::Fixed: break;
        }
        // Positions count from 1: n = 5 with width 3 takes the characters at indexes 4 to 6.
        return QStringView(FLine).mid(n - 1, width).trimmed();
    }

private:
    struct TCut
    {
        QStringView Text;
        int Built = -1; // in FBuilt when the field held quotes
    };
    // Held by reference, as the cuts are views into the line: format and line must outlive the
    // record.
    const TFormat &FFormat;
    const QString &FLine;
    std::vector<TCut> FCuts;
    QStringList FBuilt;
    std::deque<std::pair<int, QString>> FDelimited; // grows without moving the texts handed out
};

// The first match wins, so a layout with an empty type would hide those listed after it.
const TLayout *LayoutOf(const TFormat &format, QStringView type)
{
    for (const TLayout &layout : format.Layouts)
        if (layout.Type.isEmpty() || layout.Type == type)
            return &layout;
    return nullptr;
}

} // namespace

void Check(TImport &import, const TFormat &format, const QString &line)
{
    TRecord record(format, line);
    const QStringView type = format.TypeField > 0 ? record.Field(format.TypeField, format.TypeWidth) : QStringView();
    // The texts a refusal names are built only for a refusal.
    const auto typeKey = [&] { return format.TypeField > 0 ? QStringLiteral("|TYPE=") + type.toString() : QString(); };
    // A file whose lines end with a carriage return alone reaches the log as one line
    // holding every record.
    if (line.contains(u'\r'))
        throw EImportError(QStringLiteral("Record contains a carriage return.") + typeKey());
    const TLayout *layout = LayoutOf(format, type);
    if (!layout)
        return;
    // A trailing delimiter counts too: with a limit of 3, a CSV record "D,1,5," has four fields
    // and is refused with "|TYPE=D FIELDS=4".
    if (format.Split != TSplit::Fixed && layout->Fields > 0) {
        const int count = record.Count();
        if (count > layout->Fields) {
            const QString key = typeKey();
            throw EImportError(QStringLiteral("Record has more fields than the format reads.")
                               + (key.isEmpty() ? QStringLiteral("|") : key + u' ') + QStringLiteral("FIELDS=")
                               + QString::number(count));
        }
    }
    const auto key = [&] {
        if (layout->KeyField > 0)
            return u'|' + QString::fromLatin1(layout->KeyName) + u'='
                   + record.Field(layout->KeyField, layout->KeyWidth).toString();
        return typeKey();
    };
    for (const TField &field : layout->Checked) {
        const QStringView value = record.Field(field.N, field.Width);
        // Whether a field may be empty is for the format to decide.
        if (value.isEmpty())
            continue;
        const TColumnFact fact = import.LiteralColumnFact(field.Table, field.Column);
        if (field.Quantity) {
            bool ok = false;
            const qint64 n = value.toLongLong(&ok);
            // A text that is no number is the format's own refusal.
            if (ok && fact.Integer && (n > fact.Max || n < fact.Min)) {
                const QString k = key();
                throw EImportError(QString::fromLatin1(field.What)
                                   + (n > fact.Max ? QStringLiteral(" is too large") : QStringLiteral(" is too small"))
                                   + (k.isEmpty() ? QStringLiteral("|") : k + u' ') + QStringLiteral("QTY=") + value.toString());
            }
            // A quantity is held to its column's range alone; the width test below is for texts.
            continue;
        }
        // A width of 0 sets no limit, and a text of exactly the column's width passes.
        if (fact.Width > 0 && value.size() > fact.Width)
            throw EImportError(QString::fromLatin1(field.What) + QStringLiteral(" longer than %1 characters").arg(fact.Width)
                               + key());
    }
}

std::function<void(TImport &, const QString &)> Checker(TFormat format)
{
    // The closure owns the format, so the reference TRecord keeps stays valid throughout each
    // call.
    return [format = std::move(format)](TImport &import, const QString &line) { Check(import, format, line); };
}

qint64 CheckedSum(TImport &import, const char *table, const char *column, qint64 stored, qint64 added,
                  const QString &message, const QString &data)
{
    const qint64 sum = stored + added;
    const TColumnFact fact = import.LiteralColumnFact(table, column);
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
    // No such row counts as 0, as a null does through coalesce. With 30000 stored, 5000 added and
    // a column maximum of 32767, the sum 35000 is refused.
    const qint64 stored = query.Eof() ? 0 : query.Fields(0).AsLargeInt();
    query.Close();
    const qint64 sum = stored + added;
    const TColumnFact &fact = import.ColumnFact(t, c);
    if (fact.Integer && (sum > fact.Max || sum < fact.Min))
        throw EImportError(refusal(sum));
}

} // namespace records
