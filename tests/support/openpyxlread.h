#pragma once
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

// A second, independent reader of the workbooks the reports write: python3-openpyxl
// loads the file and hands its cells back, so a test does not only check the writer
// against our own XML reader.
struct PyxlCell
{
    QVariant value;      // number, text or bool; a formula's text ("=SUBTOTAL(...)") as written
    QString fill;        // "RRGGBB" of a solid fill, empty without one
    QString fontColour;  // "RRGGBB", empty when automatic
    QString fontName;
    double fontSize = 0;
    bool bold = false;
    QString numberFormat;

    bool isFormula() const { return value.typeId() == QMetaType::QString && value.toString().startsWith(u'='); }
};

struct PyxlSheet
{
    QString name;
    QMap<QString, PyxlCell> cells; // by reference ("B7"), only cells openpyxl reports
    QStringList merges;            // "A1:D1"
    int maxRow = 0;
    int maxColumn = 0;

    PyxlCell cell(const QString &ref) const { return cells.value(ref); }
    PyxlCell cell(int row, int col) const;
    QVariant value(int row, int col) const { return cell(row, col).value; }
    // Row r's values from column 1 to maxColumn (missing cells as invalid variants).
    QList<QVariant> row(int r) const;
};

class PyxlBook
{
public:
    // Raises Exception when python3, openpyxl or the file fails.
    explicit PyxlBook(const QString &path);
    QStringList sheetNames() const;
    int sheetCount() const { return int(m_sheets.size()); }
    const PyxlSheet &sheet(int index) const { return m_sheets[index - 1]; } // 1-based

    static QString CellRef(int row, int col);

private:
    QList<PyxlSheet> m_sheets;
};
