#pragma once
#include <QDateTime>
#include <QHash>
#include <QString>

#include <array>
#include <vector>

namespace platform {

// The 56 colours of the standard spreadsheet palette, by 1-based index.
constexpr int PaletteSize = 56;
// 0xRRGGBB of a palette index; raises for an index outside 1..56.
quint32 PaletteColour(int index);
// The index of the palette colour nearest to an 0xRRGGBB value: the smallest sum of
// squared differences of red, green and blue over entries 1 to 55, the first found wins.
int NearestPaletteIndex(quint32 rgb);

enum BorderSide { BorderLeft = 0, BorderRight = 1, BorderTop = 2, BorderBottom = 3 };
enum BorderStyle { BorderNone = 0, BorderThin = 1 };
enum FillPattern { FillNone = 1, FillSolid = 2 };
enum HAlign { HAlignGeneral = 0, HAlignLeft = 1, HAlignCentre = 2, HAlignRight = 3, HAlignJustify = 5 };
enum VAlign { VAlignTop = 0, VAlignCentre = 1, VAlignBottom = 2 };

struct CellBorder
{
    int style = BorderNone;
    int colour = 0; // palette index, 0 automatic
    bool operator==(const CellBorder &) const = default;
};

// One cell format. Colours are palette indexes (0 automatic), the font size is in
// twentieths of a point.
struct CellFormat
{
    QString fontName = QStringLiteral("Calibri");
    int fontSize = 220;
    int fontColour = 0;
    bool bold = false;
    std::array<CellBorder, 4> borders{};
    QString numberFormat; // empty: General
    int fillPattern = FillNone;
    int fillColour = 0;
    int hAlign = HAlignGeneral;
    int vAlign = VAlignBottom;
    bool wrap = false;
    int rotation = 0; // degrees, 90 upwards

    bool operator==(const CellFormat &) const = default;
};
size_t qHash(const CellFormat &f, size_t seed = 0);

// A cell's content. Dates are kept as day serials (days since 30/12/1899, the time
// as the fraction); a formula keeps its text, beginning with "=".
struct CellValue
{
    enum Kind { Empty, Text, Number, Date, Formula };
    Kind kind = Empty;
    QString text;
    double number = 0;
};

double DateSerial(const QDateTime &value);
QDateTime DateFromSerial(double serial);

// "A".."Z", "AA".. of a 1-based column.
QString ColumnName(int col);
// "B7" of a 1-based row and column.
QString CellName(int row, int col);

struct MergedRange
{
    int firstRow, firstCol, lastRow, lastCol;
    bool contains(int row, int col) const
    {
        return row >= firstRow && row <= lastRow && col >= firstCol && col <= lastCol;
    }
};

// An in-memory workbook: sheets of sparse rows whose cells hold a value or a formula
// and a format handle, a shared table of formats, row and column default formats,
// merges, column widths and hidden flags, and each sheet's page header and fitting.
// Rows and columns are 1-based. Every misuse (no open workbook, an index out of
// range, a duplicate sheet name, an unknown format handle, an unsupported formula)
// raises Exception.
class Workbook
{
public:
    // The handle of the workbook's default cell format, the base of every new one.
    static constexpr int DefaultFormat = 15;
    static constexpr int MaxSheetNameLength = 31;
    static constexpr int MaxRows = 1048576;
    static constexpr int MaxColumns = 16384;

    Workbook();

    // A new workbook of sheetCount sheets ("Sheet1", ...) replaces any open one.
    void NewFile(int sheetCount);
    void Close();
    bool IsOpen() const { return !m_sheets.empty(); }

    int SheetCount() const { return int(m_sheets.size()); }
    int ActiveSheet() const { return m_active + 1; }
    void SetActiveSheet(int sheet);
    QString SheetName(int sheet) const;
    // Stored with "/", "\", "?", "[", "]" and "*" as "_" and ":" as ".", cut to 31
    // characters; a name another sheet has (in any case) is refused.
    void SetActiveSheetName(const QString &name);
    static QString CleanSheetName(const QString &name);

    // Cell contents of the active sheet.
    void SetCellText(int row, int col, const QString &text);
    void SetCellNumber(int row, int col, double value);
    void SetCellDate(int row, int col, const QDateTime &value);
    // Formulas are sums over cells: "=SUBTOTAL(9,<refs>)", "=SUM(<refs>)" where refs are
    // ranges, cells or numbers separated by ",", or cells and numbers joined by "+" and "-".
    void SetCellFormula(int row, int col, const QString &formula);
    void ClearCell(int row, int col);
    // Empty value when the cell does not exist.
    CellValue CellValueAt(int row, int col) const;
    // A number for numbers and dates, the computed result for formulas, 0 otherwise.
    double CellNumber(int row, int col) const;
    // The text the cell shows in its effective number format.
    QString DisplayText(int row, int col) const;
    // DisplayText(row, col).size(), counted without making the text where the format allows.
    int DisplayLength(int row, int col) const;

    // Format handles of the active sheet; -1 is "none of its own".
    int CellFormatHandle(int row, int col) const;
    void SetCellFormatHandle(int row, int col, int handle);
    int RowFormatHandle(int row) const;
    void SetRowFormatHandle(int row, int handle);
    int ColumnFormatHandle(int col) const;
    void SetColumnFormatHandle(int col, int handle);
    // The cell's own handle, else its row's, else its column's, else the default.
    int EffectiveFormatHandle(int row, int col) const;

    int FormatCount() const { return int(m_formats.size()); }
    const CellFormat &Format(int handle) const;
    // The handle of an identical format when there is one, else of a new one.
    int AddFormat(const CellFormat &format);

    void MergeCells(int firstRow, int firstCol, int lastRow, int lastCol);
    const std::vector<MergedRange> &MergedRanges() const { return sheet().merges; }

    bool ColumnHidden(int col) const;
    void SetColumnHidden(int col, bool hidden);
    // In 1/256 of a character's width; -1 while the sheet's default applies.
    int ColumnWidth(int col) const;
    void SetColumnWidth(int col, int width);
    // Sets the width from the column's longest shown text (merged cells left out), times
    // factor; a column with no text keeps its width.
    void AutoFitColumn(int col, double factor);
    // The same for columns 1..factors.size() in one pass over the rows; a factor of 0
    // leaves its column alone.
    void AutoFitColumns(const std::vector<double> &factors);

    void SetPageHeader(const QString &text);
    QString PageHeader() const { return sheet().header; }
    void SetPageFooter(const QString &text);
    QString PageFooter() const { return sheet().footer; }
    void SetPrintFit(int pagesWide, int pagesTall, bool fitToPage);
    int PrintPagesWide() const { return sheet().fitWide; }
    int PrintPagesTall() const { return sheet().fitTall; }
    bool PrintFitToPage() const { return sheet().fitToPage; }

    // Highest row and column with a cell on the active sheet (0 when none).
    int LastRow() const;
    int LastColumn() const;

    // Writes the workbook as an .xlsx file (overwriting), rows in row order.
    void Save(const QString &path) const;

    // Read access for the back end.
    struct Cell
    {
        int col;
        int format;
        CellValue value;
    };
    struct Row
    {
        std::vector<Cell> cells; // ordered by column
        int format = -1;
    };
    struct Column
    {
        int format = -1;
        int width = -1;
        bool hidden = false;
    };
    struct Sheet
    {
        QString name;
        std::vector<Row> rows; // index row - 1
        std::vector<Column> cols; // index col - 1
        std::vector<MergedRange> merges;
        QString header, footer;
        int fitWide = 0, fitTall = 0;
        bool fitToPage = false;
    };
    const Sheet &SheetAt(int sheet) const;
    int EffectiveFormatHandle(const Sheet &s, int row, int col, int own) const;
    double CellNumber(const Sheet &s, int row, int col) const;

private:
    Sheet &sheet();
    const Sheet &sheet() const;
    void checkOpen() const;
    void checkCell(int row, int col) const;
    void checkHandle(int handle) const;
    Cell &cellAt(int row, int col);
    const Cell *findCell(const Sheet &s, int row, int col) const;
    Column &column(int col);
    QString displayText(const Sheet &s, int row, int col, const Cell *c) const;
    // How a format's texts are counted: see displayLength.
    struct LengthRule
    {
        explicit LengthRule(const QString &numberFormat);
        enum Kind { General, Fixed, Dates } kind = General;
        int decimals = 0;
        bool grouped = false;
        int dateLength = -1; // -1: the length varies
    };
    int displayLength(const Sheet &s, int row, int col, const Cell &c, const LengthRule &rule) const;
    double evaluate(const Sheet &s, const QString &formula, int depth) const;
    double cellNumber(const Sheet &s, int row, int col, int depth) const;

    std::vector<Sheet> m_sheets;
    int m_active = 0;
    std::vector<CellFormat> m_formats;
    QHash<CellFormat, int> m_formatIndex;
};

// Parses a formula of the supported kinds; raises for any other.
void CheckFormula(const QString &formula);

} // namespace platform
