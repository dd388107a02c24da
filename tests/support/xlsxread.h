#pragma once
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

// Reads an .xlsx file back for the tests, straight from its XML parts, independent of
// the code that wrote it.
struct XlsxCell
{
    QString type;    // the cell's t attribute: "s", "inlineStr", "str", "n" (or empty for a number)
    QString value;   // the text, or the number as written
    QString formula; // without "="
    int style = 0;   // index into the cell formats
    bool isText() const { return type == QLatin1String("s") || type == QLatin1String("inlineStr"); }
    bool isNumber() const { return type.isEmpty() || type == QLatin1String("n"); }
    double number() const { return value.toDouble(); }
};

struct XlsxStyle
{
    QString fontName;
    double fontSize = 0;
    bool bold = false;
    QString fontColour;  // "RRGGBB", empty when automatic
    QString numberFormat; // empty for General
    QString fillPattern; // "solid" or empty
    QString fillColour;  // "RRGGBB"
    QString hAlign, vAlign;
    bool wrap = false;
    int rotation = 0;
    QString border[4];       // left, right, top, bottom: "thin" or empty
    QString borderColour[4]; // "RRGGBB"
};

struct XlsxSheet
{
    QString name;
    QMap<QString, XlsxCell> cells; // by reference ("B7")
    QStringList merges;            // "A1:D1"
    QMap<int, double> widths;      // 1-based column -> width
    QSet<int> hidden;
    QString header;
    bool fitToPage = false;
    int fitToWidth = 1, fitToHeight = 1;

    bool has(const QString &ref) const { return cells.contains(ref); }
    XlsxCell cell(const QString &ref) const { return cells.value(ref); }
    QString text(const QString &ref) const { return cells.value(ref).value; }
    int lastRow() const;        // highest row with a cell holding a value
    QStringList row(int r) const; // the values of columns A.. up to the last in that row
};

class XlsxFile
{
public:
    explicit XlsxFile(const QString &path); // raises Exception when unreadable
    QStringList sheetNames() const;
    int sheetCount() const { return int(m_sheets.size()); }
    const XlsxSheet &sheet(int index) const { return m_sheets[index - 1]; } // 1-based
    XlsxStyle style(int index) const { return m_styles.value(index); }
    XlsxStyle styleOf(const XlsxSheet &s, const QString &ref) const { return style(s.cell(ref).style); }

private:
    QList<XlsxSheet> m_sheets;
    QList<XlsxStyle> m_styles;
};
