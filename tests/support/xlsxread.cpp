/*
 * Turns the XML parts of a workbook into plain structs that tests can compare. The constructor
 * does all the parsing, in an order that matters: shared strings and cell formats come first, then
 * the sheet names, then each sheet, whose cells have their string indexes replaced by text while
 * their style stays an index into the formats. The lookups on sheets afterwards work in memory and
 * convert between references such as "B7" and column and row numbers.
 */
#include "xlsxread.h"

#include "platform/exception.h"
#include "platform/os/zipreader.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace {

// Unpacks the part into the temporary directory under its entry index, since part names contain
// slashes, and returns its bytes. A missing part gives an empty array: without shared strings the
// list just stays empty, while a missing sheet part ends in the XML error raised by the
// constructor.
QByteArray readPart(const platform::ZipReader &zip, const QTemporaryDir &dir, const QString &name)
{
    const auto &entries = zip.entries();
    for (int i = 0; i < entries.size(); ++i) {
        if (entries[i].name != name)
            continue;
        const QString file = dir.filePath(QString::number(i));
        zip.extractTo(i, file);
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            throw Exception(QStringLiteral("cannot read ") + file);
        return f.readAll();
    }
    return {};
}

// Drops the leading alpha pair of an eight-digit colour: "FF336699" becomes "336699". A colour
// given without an rgb attribute comes back empty.
QString rgb(const QXmlStreamAttributes &a)
{
    QString v = a.value(QLatin1String("rgb")).toString();
    return v.size() == 8 ? v.mid(2) : v;
}

// Reads the letters as a base-26 number with digits 1 to 26, so "AB12" gives 1 * 26 + 2 = 28. The
// letters must be capitals.
int columnOf(const QString &ref)
{
    int col = 0;
    for (QChar c : ref) {
        if (!c.isLetter())
            break;
        col = col * 26 + (c.unicode() - 'A' + 1);
    }
    return col;
}

// Skips the column letters and reads the rest: "AB12" gives 12, and a reference without digits
// gives 0.
int rowOf(const QString &ref)
{
    int i = 0;
    while (i < ref.size() && ref[i].isLetter())
        ++i;
    return ref.mid(i).toInt();
}

// The reverse of columnOf. There is no zero digit, hence the col - 1: 28 gives B (27 % 26 = 1),
// then 27 / 26 = 1 gives A, so "AB"; 26 gives "Z" and stops.
QString columnName(int col)
{
    QString name;
    while (col > 0) {
        name.prepend(QChar(u'A' + (col - 1) % 26));
        col = (col - 1) / 26;
    }
    return name;
}

// The text of an <si> or <is> element: every <t> below it.
QString readText(QXmlStreamReader &x, const QString &end)
{
    QString text;
    // Joins the runs of rich text into one string and leaves the reader on the closing tag, so the
    // caller's loop carries on behind the element.
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("t"))
            text += x.readElementText();
        else if (x.isEndElement() && x.name() == end)
            break;
    }
    return text;
}

} // namespace

// Looks at all cells because the map is sorted as text, where "A10" comes before "A9". Cells with
// formatting alone do not count; a sheet without content gives 0.
int XlsxSheet::lastRow() const
{
    int last = 0;
    for (auto it = cells.begin(); it != cells.end(); ++it)
        if (!it->value.isEmpty() || !it->formula.isEmpty())
            last = std::max(last, rowOf(it.key()));
    return last;
}

// Gaps are kept as empty strings: with only A3 and C3 filled, row 3 has three values, the middle
// one empty. A cell with a formula but no stored value still extends the row.
QStringList XlsxSheet::row(int r) const
{
    int lastCol = 0;
    for (auto it = cells.begin(); it != cells.end(); ++it)
        if (rowOf(it.key()) == r && (!it->value.isEmpty() || !it->formula.isEmpty()))
            lastCol = std::max(lastCol, columnOf(it.key()));
    QStringList values;
    for (int c = 1; c <= lastCol; ++c)
        values.append(text(columnName(c) + QString::number(r)));
    return values;
}

XlsxFile::XlsxFile(const QString &path)
{
    platform::ZipReader zip(path);
    QTemporaryDir dir;

    // Cells refer to these strings by position, so an empty string must be appended too.
    QStringList shared;
    {
        QXmlStreamReader x(readPart(zip, dir, QStringLiteral("xl/sharedStrings.xml")));
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("si"))
                shared.append(readText(x, QStringLiteral("si")));
        }
    }

    {
        // The formats listed here need no definition in the file; numFmt elements add to the map
        // or replace an entry. An id found in neither gives an empty format.
        QMap<int, QString> numFmts{{0, {}}, {1, "0"}, {2, "0.00"}, {3, "#,##0"}, {4, "#,##0.00"}, {49, "@"}};
        QList<XlsxStyle> fonts, fills, borders;
        QXmlStreamReader x(readPart(zip, dir, QStringLiteral("xl/styles.xml")));
        // The same element names occur in several places, such as color in fonts and borders or xf
        // in cellStyleXfs and cellXfs, so the enclosing list decides what an element means.
        QString section;
        XlsxStyle current;
        int side = -1;
        while (!x.atEnd()) {
            x.readNext();
            const QString n = x.name().toString();
            const QXmlStreamAttributes a = x.attributes();
            if (x.isStartElement()) {
                if (n == "numFmt")
                    numFmts[a.value("numFmtId").toInt()] = a.value("formatCode").toString();
                else if (n == "fonts" || n == "fills" || n == "borders" || n == "cellXfs" || n == "cellStyleXfs")
                    section = n;
                else if (n == "font" || n == "fill" || n == "border")
                    current = XlsxStyle();
                else if (section == "fonts" && n == "b")
                    current.bold = true;
                else if (section == "fonts" && n == "sz")
                    current.fontSize = a.value("val").toDouble();
                else if (section == "fonts" && n == "name")
                    current.fontName = a.value("val").toString();
                else if (section == "fonts" && n == "color")
                    current.fontColour = rgb(a);
                else if (section == "fills" && n == "patternFill")
                    current.fillPattern = a.value("patternType").toString();
                else if (section == "fills" && n == "fgColor")
                    current.fillColour = rgb(a);
                else if (section == "borders" && (n == "left" || n == "right" || n == "top" || n == "bottom")) {
                    // Follows the order of XlsxStyle::border. The color element is nested in its
                    // side, so the index is kept until that side closes.
                    side = n == "left" ? 0 : n == "right" ? 1 : n == "top" ? 2 : 3;
                    current.border[side] = a.value("style").toString();
                } else if (section == "borders" && n == "color" && side >= 0)
                    current.borderColour[side] = rgb(a);
                else if (section == "cellXfs" && n == "xf") {
                    // Combines the font, fill and border the xf points to into one flat style.
                    // This relies on those lists standing before cellXfs in the part. An index out
                    // of range yields a default style.
                    XlsxStyle s;
                    const XlsxStyle f = fonts.value(a.value("fontId").toInt());
                    const XlsxStyle fill = fills.value(a.value("fillId").toInt());
                    const XlsxStyle b = borders.value(a.value("borderId").toInt());
                    s.fontName = f.fontName;
                    s.fontSize = f.fontSize;
                    s.bold = f.bold;
                    s.fontColour = f.fontColour;
                    s.fillPattern = fill.fillPattern == "none" ? QString() : fill.fillPattern;
                    s.fillColour = fill.fillColour;
                    for (int i = 0; i < 4; ++i) {
                        s.border[i] = b.border[i];
                        s.borderColour[i] = b.borderColour[i];
                    }
                    s.numberFormat = numFmts.value(a.value("numFmtId").toInt());
                    m_styles.append(s);
                } else if (section == "cellXfs" && n == "alignment" && !m_styles.isEmpty()) {
                    // The alignment element is a child of xf, so it belongs to the style appended
                    // last.
                    XlsxStyle &s = m_styles.last();
                    s.hAlign = a.value("horizontal").toString();
                    s.vAlign = a.value("vertical").toString();
                    s.wrap = a.value("wrapText") == QLatin1String("1");
                    s.rotation = a.value("textRotation").toInt();
                }
            } else if (x.isEndElement()) {
                // Appended at the closing tag, which the reader also reports for an empty element
                // such as <border/>, so the positions match the ids used by xf.
                if (n == "font")
                    fonts.append(current);
                else if (n == "fill")
                    fills.append(current);
                else if (n == "border")
                    borders.append(current);
                else if (n == "left" || n == "right" || n == "top" || n == "bottom")
                    side = -1;
            }
        }
    }

    QStringList names;
    {
        QXmlStreamReader x(readPart(zip, dir, QStringLiteral("xl/workbook.xml")));
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("sheet"))
                names.append(x.attributes().value("name").toString());
        }
    }
    if (names.isEmpty())
        throw Exception(QStringLiteral("no sheets in ") + path);

    // Parts are found by position: the second name in the workbook is read from sheet2.xml, so the
    // writer must number its parts in workbook order.
    for (int i = 0; i < names.size(); ++i) {
        XlsxSheet sheet;
        sheet.name = names[i];
        QXmlStreamReader x(readPart(zip, dir, QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1)));
        QString ref;
        XlsxCell cell;
        while (!x.atEnd()) {
            x.readNext();
            const QString n = x.name().toString();
            const QXmlStreamAttributes a = x.attributes();
            if (x.isStartElement()) {
                if (n == "c") {
                    ref = a.value("r").toString();
                    cell = XlsxCell();
                    cell.type = a.value("t").toString();
                    cell.style = a.value("s").toInt();
                } else if (n == "f") {
                    cell.formula = x.readElementText();
                } else if (n == "v") {
                    cell.value = x.readElementText();
                    // For type "s" the number is a position in the shared strings; the text
                    // replaces it, while the type stays "s" for isText.
                    if (cell.type == "s")
                        cell.value = shared.value(cell.value.toInt());
                } else if (n == "is") {
                    cell.value = readText(x, QStringLiteral("is"));
                } else if (n == "mergeCell") {
                    sheet.merges.append(a.value("ref").toString());
                } else if (n == "col") {
                    // One col element can cover a range: min 2 and max 4 set the width of columns
                    // 2, 3 and 4.
                    for (int c = a.value("min").toInt(); c <= a.value("max").toInt(); ++c) {
                        sheet.widths[c] = a.value("width").toDouble();
                        if (a.value("hidden") == QLatin1String("1"))
                            sheet.hidden.insert(c);
                    }
                } else if (n == "oddHeader") {
                    sheet.header = x.readElementText();
                } else if (n == "pageSetUpPr") {
                    sheet.fitToPage = a.value("fitToPage") == QLatin1String("1");
                } else if (n == "pageSetup") {
                    // Read only when present, so that a missing attribute keeps the default of 1
                    // and an explicit 0 stays distinct from it.
                    if (a.hasAttribute("fitToWidth"))
                        sheet.fitToWidth = a.value("fitToWidth").toInt();
                    if (a.hasAttribute("fitToHeight"))
                        sheet.fitToHeight = a.value("fitToHeight").toInt();
                }
            } else if (x.isEndElement() && n == "c") {
                // Stored at the closing tag, once value and formula are known. A cell with only a
                // style is stored too, so has() is true for it.
                sheet.cells.insert(ref, cell);
            }
        }
        // The loop also ends on malformed XML, so without this check a broken sheet would pass as
        // a shorter one.
        if (x.hasError())
            throw Exception(QStringLiteral("bad sheet XML: ") + x.errorString());
        m_sheets.append(sheet);
    }
}

// In workbook order, so the first name belongs to sheet(1).
QStringList XlsxFile::sheetNames() const
{
    QStringList names;
    for (const XlsxSheet &s : m_sheets)
        names.append(s.name);
    return names;
}
