/*
 * Flattens prepared pages into text, HTML, RTF and worksheet cells. linesOf picks a page's
 * non-blank text items and groups them into printed lines; images, bars, rules and boxes drop out
 * there. ReportPlainText joins those lines, and the HTML and RTF forms are built from its string,
 * so they depend on its tabs, newlines and form feeds. The workbook export uses the grouped items
 * directly, because it needs their left edges. The Write functions encode a finished string and
 * hand it to writeFile.
 */
#include "platform/report/reportexport.h"

#include "platform/exception.h"
#include "platform/workbook/workbook.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <map>
#include <set>

namespace {

// One printed line of a page: its text items left to right.
using TReportLine = std::vector<const TRenderedItem *>;

// The lines hold pointers into page.items, so the page must outlive the result and its items must
// not change meanwhile.
std::vector<TReportLine> linesOf(const TRenderedPage &page)
{
    std::vector<const TRenderedItem *> items;
    for (const TRenderedItem &i : page.items)
        if (i.kind == TRenderedKind::Text && !i.text.trimmed().isEmpty())
            items.push_back(&i);
    std::stable_sort(items.begin(), items.end(),
                     [](const TRenderedItem *a, const TRenderedItem *b) { return a->rect.top() < b->rect.top(); });
    std::vector<TReportLine> lines;
    double top = -1e9;
    for (const TRenderedItem *i : items) {
        // Compares with the top of the line's first item, not the previous one, so small steps
        // can't chain: tops 10.0, 10.4 and 10.8 give one line for the first two, and 10.8 opens a
        // new one (0.8 > 0.5).
        if (lines.empty() || i->rect.top() - top > 0.5) {
            lines.emplace_back();
            top = i->rect.top();
        }
        lines.back().push_back(i);
    }
    // Items came in by top, so one placed slightly higher but further right would otherwise be
    // read first.
    for (TReportLine &l : lines)
        std::stable_sort(l.begin(), l.end(), [](const TRenderedItem *a, const TRenderedItem *b) {
            return a->rect.left() < b->rect.left();
        });
    return lines;
}

QString lineText(const TReportLine &line)
{
    // A wrapped text's own newlines become spaces, which keeps one printed line to one output
    // line.
    QStringList parts;
    for (const TRenderedItem *i : line)
        parts << QString(i->text).replace(u'\n', u' ').trimmed();
    return parts.join(u'\t');
}

void writeFile(const QString &fileName, const QByteArray &bytes)
{
    QFile f(fileName);
    // A short write raises just as a failed open does. Truncate discards the old contents first.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw Exception(QStringLiteral("Cannot write the file %1: %2").arg(fileName, f.errorString()));
}

} // namespace

QString ReportPlainText(const TRenderedReport &report)
{
    QStringList pages;
    for (const TRenderedPage &p : report.pages) {
        QStringList lines;
        for (const TReportLine &l : linesOf(p))
            lines << lineText(l);
        pages << lines.join(u'\n');
    }
    // A page without text adds an empty string but keeps its separator, so the number of form
    // feeds is still one less than the pages.
    return pages.join(QStringLiteral("\n\f"));
}

QString ReportHtml(const TRenderedReport &report, const QString &title)
{
    // Dropping the form feed leaves the newline before it, so pages run on in one block.
    return QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>") + title.toHtmlEscaped() +
           QStringLiteral("</title></head><body><pre>\n") +
           ReportPlainText(report).toHtmlEscaped().replace(u'\f', QString()) +
           QStringLiteral("\n</pre></body></html>\n");
}

QString ReportRtf(const TRenderedReport &report)
{
    QString body;
    // Goes by UTF-16 unit, so a character beyond U+FFFF comes out as two escapes.
    for (const QChar c : ReportPlainText(report)) {
        const ushort u = c.unicode();
        if (c == u'\\' || c == u'{' || c == u'}')
            body += u'\\' + QString(c);
        else if (c == u'\n')
            body += QStringLiteral("\\par\n");
        else if (c == u'\t')
            body += QStringLiteral("\\tab ");
        else if (c == u'\f')
            body += QStringLiteral("\\page\n");
        else if (u < 128)
            body += c;
        else
            body += QStringLiteral("\\u%1?").arg(int(short(u)));
    }
    return QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs18\n") + body + QStringLiteral("\n}\n");
}

void WriteReportText(const TRenderedReport &report, const QString &fileName)
{
    writeFile(fileName, ReportPlainText(report).toUtf8());
}

void WriteReportHtml(const TRenderedReport &report, const QString &fileName, const QString &title)
{
    writeFile(fileName, ReportHtml(report, title).toUtf8());
}

void WriteReportRtf(const TRenderedReport &report, const QString &fileName)
{
    // Latin-1 loses nothing, as ReportRtf escapes whatever lies above ASCII.
    writeFile(fileName, ReportRtf(report).toLatin1());
}

void FillWorkbookFromReport(const TRenderedReport &report, platform::Workbook &workbook)
{
    std::vector<std::vector<TReportLine>> pages;
    // Collected over all pages before any cell is written, so a left edge has the same column on
    // every page. Edges 10.2, 49.8 and 50.4 round to 10, 50 and 50, giving columns 1 and 2.
    std::set<int> lefts;
    for (const TRenderedPage &p : report.pages) {
        pages.push_back(linesOf(p));
        for (const TReportLine &l : pages.back())
            for (const TRenderedItem *i : l)
                lefts.insert(qRound(i->rect.left()));
    }
    std::map<int, int> columnOf;
    for (int left : lefts)
        columnOf.emplace(left, int(columnOf.size()) + 1);
    // "-12.50" goes in as a number; "1,234" has a separator and stays text.
    static const QRegularExpression number(QStringLiteral("^-?\\d+(\\.\\d+)?$"));
    workbook.NewFile(1);
    // Runs on across pages, leaving no empty row between them.
    int row = 0;
    for (const auto &lines : pages) {
        for (const TReportLine &l : lines) {
            ++row;
            int lastCol = 0;
            for (const TRenderedItem *i : l) {
                // Two texts starting within the same millimetre share a cell's place:
                // the later one moves right.
                const int col = std::max(columnOf.at(qRound(i->rect.left())), lastCol + 1);
                // The push carries on along the line: lefts 10.1 and 10.4 both map to column 1, so
                // the second goes to 2, and a text whose own column is 2 moves to 3.
                lastCol = col;
                const QString text = QString(i->text).replace(u'\n', u' ').trimmed();
                if (number.match(text).hasMatch())
                    workbook.SetCellNumber(row, col, text.toDouble());
                else
                    workbook.SetCellText(row, col, text);
            }
        }
    }
}
