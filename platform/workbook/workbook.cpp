/*
 * Keeps a workbook of sheets in memory and evaluates, formats and measures its cells until it is
 * handed to SaveXlsx. Each sheet grows its rows on demand and each row keeps its cells sorted by
 * column, which lets lookups and range sums search by halving and lets fitting stop early. Cells,
 * rows and columns name formats by handle into one shared table, where -1 means no format at that
 * level. Formulas are stored as text, checked on entry and parsed again at each evaluation, so no
 * result is cached. NewFile must come before any work on a sheet, since sheet() throws while there
 * are none.
 */
#include "platform/workbook/workbook.h"
#include "platform/exception.h"
#include "platform/workbook/xlsxsave.h"

#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace platform {

namespace {

// Colours are 0xRRGGBB and indexes count from 1, so index 3 is kPalette[2], pure red. Some colours
// appear twice, for instance 0x000080 at 11 and 25, so a colour does not lead back to one index.
const quint32 kPalette[PaletteSize] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, //  1.. 8
    0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, //  9..16
    0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, // 17..24
    0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF, // 25..32
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99, // 33..40
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, // 41..48
    0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333, // 49..56
};

// One term of a supported formula: a number, a cell or a range, added or taken away.
struct Term
{
    // Either 1 or -1; it multiplies the number, or every cell value of the range.
    int sign = 1;
    bool isNumber = false;
    double number = 0;
    // Rows and columns count from 1 and both ends belong to the range. A single cell has equal
    // first and last values; a number leaves all four at 0.
    int firstRow = 0, firstCol = 0, lastRow = 0, lastCol = 0;
};

// The value of a formula is the plain sum of its signed terms, so there is no precedence to keep.
struct ParsedFormula
{
    bool subtotal = false; // SUBTOTAL(9, ...) leaves out other subtotals in its ranges
    std::vector<Term> terms;
};

// "A1", "$B$7": false when the text is no cell reference.
bool parseCell(const QString &t, int &row, int &col)
{
    int i = 0;
    const int n = int(t.size());
    if (i < n && t[i] == u'$')
        ++i;
    col = 0;
    int letters = 0;
    // isLetter accepts letters of every script, but the sum below works for A to Z only, hence the
    // limit to codes under 128.
    while (i < n && t[i].isLetter() && t[i].unicode() < 128) {
        // Letters are digits 1 to 26 with no zero: "AB" gives 1, then 1 * 26 + 2 = 28.
        col = col * 26 + (t[i].toUpper().unicode() - 'A' + 1);
        ++i;
        ++letters;
    }
    if (letters == 0 || letters > 3)
        return false;
    if (i < n && t[i] == u'$')
        ++i;
    row = 0;
    int digits = 0;
    while (i < n && t[i].isDigit()) {
        row = row * 10 + t[i].digitValue();
        ++i;
        ++digits;
    }
    // The whole text must be used up, so "A1B" fails, and so does row 0. The row and column may
    // have been written even when the answer is false.
    return digits > 0 && digits <= 7 && i == n && row >= 1 && row <= Workbook::MaxRows && col <= Workbook::MaxColumns;
}

bool parseOperand(const QString &text, Term &term)
{
    const QString t = text.trimmed();
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (ok) {
        term.isNumber = true;
        term.number = v;
        return true;
    }
    const int colon = int(t.indexOf(u':'));
    if (colon < 0) {
        if (!parseCell(t, term.firstRow, term.firstCol))
            return false;
        term.lastRow = term.firstRow;
        term.lastCol = term.firstCol;
        return true;
    }
    int r1, c1, r2, c2;
    if (!parseCell(t.left(colon), r1, c1) || !parseCell(t.mid(colon + 1), r2, c2))
        return false;
    // A range may be given from any corner: "B7:A1" becomes rows 1 to 7 and columns 1 to 2. The
    // loops in evaluate rely on first not being greater than last.
    term.firstRow = std::min(r1, r2);
    term.lastRow = std::max(r1, r2);
    term.firstCol = std::min(c1, c2);
    term.lastCol = std::max(c1, c2);
    return true;
}

// Accepts three shapes: =SUBTOTAL(9,...), =SUM(...), and single cells and numbers joined by + and
// -. Anything else throws, so a returned result can be evaluated without further checks.
ParsedFormula parseFormula(const QString &formula)
{
    // It never returns; the declared return type only allows "return fail()" in the branches
    // below.
    auto fail = [&]() -> ParsedFormula {
        throw Exception(QStringLiteral("The formula \"%1\" is not supported.").arg(formula));
    };
    QString body = formula.trimmed();
    if (!body.startsWith(u'='))
        return fail();
    body = body.mid(1).trimmed();
    ParsedFormula parsed;
    const QString upper = body.toUpper();
    QString args;
    bool function = false;
    if (upper.startsWith(QLatin1String("SUBTOTAL(")) && upper.endsWith(u')')) {
        // 9 is the length of "SUBTOTAL(" and 10 adds the closing bracket: "SUBTOTAL(9,A1:A3)"
        // leaves "9,A1:A3". The part before the first comma must then be the function number 9.
        args = body.mid(9, body.size() - 10);
        const int comma = int(args.indexOf(u','));
        if (comma < 0 || args.left(comma).trimmed() != QLatin1String("9"))
            return fail();
        args = args.mid(comma + 1);
        parsed.subtotal = true;
        function = true;
    } else if (upper.startsWith(QLatin1String("SUM(")) && upper.endsWith(u')')) {
        args = body.mid(4, body.size() - 5);
        function = true;
    }
    if (function) {
        // This refuses nested calls, and also "SUM(A1)+SUM(B1)", which passes the start and end
        // tests above but leaves "A1)+SUM(B1" as its arguments.
        if (args.contains(u'(') || args.contains(u')'))
            return fail();
        // An empty argument is neither a number nor a cell, so "SUM()" and "SUM(A1,)" throw.
        for (const QString &part : args.split(u',')) {
            Term term;
            if (!parseOperand(part, term))
                return fail();
            parsed.terms.push_back(term);
        }
        return parsed;
    }
    // Cells and numbers joined by + and -.
    int sign = 1;
    QString operand;
    // Ends the operand collected so far and stores it with the sign that came before it. Ranges
    // are refused here, so "=A1:A3" throws outside a function; as fail() throws, no bad term
    // reaches the list.
    auto flush = [&] {
        Term term;
        term.sign = sign;
        if (!parseOperand(operand, term) || (!term.isNumber && (term.firstRow != term.lastRow || term.firstCol != term.lastCol)))
            fail();
        parsed.terms.push_back(term);
        operand.clear();
    };
    for (int i = 0; i < body.size(); ++i) {
        const QChar c = body[i];
        // An operator ends an operand only when there is one. In "=A1-B2+3" the minus stores A1
        // with sign 1, the plus stores B2 with sign -1, and the flush after the loop stores 3.
        if ((c == u'+' || c == u'-') && !operand.trimmed().isEmpty()) {
            flush();
            sign = c == u'+' ? 1 : -1;
        } else if (c == u'-' && operand.trimmed().isEmpty() && parsed.terms.empty()) {
            // Minus signs before the first operand flip the sign, so "=-A1" starts with -1. After
            // a later operator the minus joins the operand instead: "=A1+-3" reads its second term
            // as the number -3.
            sign = -sign;
        } else {
            operand.append(c);
        }
    }
    // Catches a bare "=" and a formula that ends in an operator, such as "=A1+".
    if (operand.trimmed().isEmpty())
        return fail();
    flush();
    return parsed;
}

// "#,##0", "#,##0.00", "0.0": the decimals and whether thousands are grouped.
QString formatNumber(double v, const QString &numberFormat)
{
    // Only the unbroken run of zeros after the point counts as decimals: "0.00" gives 2, and a
    // format without a point gives 0. LengthRule counts the same way and must change together with
    // this.
    const int point = int(numberFormat.indexOf(u'.'));
    int decimals = 0;
    if (point >= 0)
        while (point + 1 + decimals < numberFormat.size() && numberFormat[point + 1 + decimals] == u'0')
            ++decimals;
    const bool grouped = numberFormat.contains(u',');
    // The C locale fixes comma and point for every user, but it leaves out group separators unless
    // its options are reset. With "#,##0.00", 1234.5 becomes "1,234.50".
    QLocale c = QLocale::c();
    if (!grouped)
        c.setNumberOptions(QLocale::OmitGroupSeparator);
    else
        c.setNumberOptions(QLocale::DefaultNumberOptions);
    return c.toString(v, 'f', decimals);
}

QString formatDate(double serial, const QString &numberFormat)
{
    QString f = numberFormat;
    f.replace(QLatin1String("nn"), QLatin1String("mm")); // minutes as Qt writes them
    const QDateTime dt = DateFromSerial(serial);
    // Spreadsheet "mm" after "hh" is minutes, elsewhere the month.
    QString qtFormat;
    for (int i = 0; i < f.size();) {
        // Qt writes the month as MM and minutes as mm, so the last three characters already
        // written decide. In "hh:mm" they are "hh:" and give minutes; in "dd/mm/yyyy" they are
        // "dd/" and give the month.
        if (f.mid(i, 2).toLower() == QLatin1String("mm")) {
            const QString before = qtFormat.right(3).toLower();
            qtFormat += before.contains(u'h') ? QStringLiteral("mm") : QStringLiteral("MM");
            i += 2;
        } else {
            qtFormat += f[i];
            ++i;
        }
    }
    // A serial that has no date gives an invalid QDateTime here, and its text is empty.
    return dt.toString(qtFormat);
}

bool isDateFormat(const QString &numberFormat)
{
    // A day, year or hour part marks a date. The letters mm, nn or ss alone do not, and such a
    // format is treated as a number format.
    const QString f = numberFormat.toLower();
    return f.contains(QLatin1String("dd")) || f.contains(QLatin1String("yy")) || f.contains(QLatin1String("hh"));
}

// The length of every text formatDate makes with this format for a year of four digits,
// or -1 when it varies: each of dd, mm, yy, hh, nn, ss gives two characters and yyyy
// four, everything else but letters and quotes stands for itself.
int fixedDateLength(const QString &numberFormat)
{
    const qsizetype n = numberFormat.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = numberFormat[i];
        // Quotes mark literal text in a Qt date format and may not appear in the result, so the
        // format's length would no longer tell.
        if (c == u'\'' || c == u'"')
            return -1;
        if (!c.isLetter()) {
            ++i;
            continue;
        }
        qsizetype run = 1;
        while (i + run < n && numberFormat[i + run] == c)
            ++run;
        const bool known = c == u'd' || c == u'm' || c == u'y' || c == u'h' || c == u'n' || c == u's';
        // A single "d" gives one or two characters and longer runs can give names, so only pairs
        // and yyyy have a known width. Capital letters are not counted as known either.
        if (!known || (run != 2 && !(c == u'y' && run == 4)))
            return -1;
        i += run;
    }
    // Every accepted part yields as many characters as it takes up, so the answer is the format's
    // own length: 16 for "dd/mm/yyyy hh:nn".
    return int(n);
}

// The length of formatNumber's text, or -1 when only making it tells (signed zeros,
// numbers too large for plain digits).
int fixedNumberLength(double v, int decimals, bool grouped)
{
    if (!std::isfinite(v) || std::fabs(v) >= 1e15)
        return -1;
    // Below 1e15 there are at most 15 whole digits; with sign and point that leaves room for 31
    // decimals. More than fit make to_chars report an error, and the caller then measures the real
    // text.
    char buf[48];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    if (r.ec != std::errc())
        return -1;
    const char *digits = buf[0] == '-' ? buf + 1 : buf;
    const char *end = r.ptr;
    // A negative number that rounds to zero, such as -0.001 with two decimals, gives "-0.00" here.
    // Whether the real text keeps the sign is not assumed.
    if (digits != buf && std::all_of(digits, end, [](char c) { return c == '0' || c == '.'; }))
        return -1;
    // Without decimals there is no point, and find returns the end. One separator goes in for
    // every three digits after the first: 7 digits give (7 - 1) / 3 = 2, and 3 digits give 0.
    const int integerDigits = int(std::find(digits, end, '.') - digits);
    return int(end - buf) + (grouped ? (integerDigits - 1) / 3 : 0);
}

// The length of QString::number(v, 'g', 15) for whole numbers, -1 for any other.
int generalNumberLength(double v)
{
    // With 15 significant digits the 'g' format turns to exponents from 1e15 on; whole numbers
    // below that are plain digits. Negative zero is left out because the conversion to qint64
    // would lose its sign.
    if (!std::isfinite(v) || std::fabs(v) >= 1e15 || v != std::trunc(v) || (v == 0 && std::signbit(v)))
        return -1;
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, qint64(v));
    return int(r.ptr - buf);
}

} // namespace

quint32 PaletteColour(int index)
{
    if (index < 1 || index > PaletteSize)
        throw Exception(QStringLiteral("Colour index %1 is outside the palette.").arg(index));
    return kPalette[index - 1];
}

int NearestPaletteIndex(quint32 rgb)
{
    // Only the low 24 bits count; anything in the top byte is ignored.
    const int r = int((rgb >> 16) & 0xFF), g = int((rgb >> 8) & 0xFF), b = int(rgb & 0xFF);
    int best = 1;
    qint64 bestDistance = -1;
    for (int i = 1; i <= PaletteSize - 1; ++i) {
        const quint32 p = kPalette[i - 1];
        const qint64 dr = r - int((p >> 16) & 0xFF), dg = g - int((p >> 8) & 0xFF), db = b - int(p & 0xFF);
        const qint64 d = dr * dr + dg * dg + db * db;
        // A negative bestDistance means nothing has been compared yet. The strict comparison keeps
        // the lowest index on a tie, so 0x000080 gives 11 and not its twin at 25.
        if (bestDistance < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

size_t qHash(const CellFormat &f, size_t seed)
{
    // Only fields that equality compares may be mixed in. Otherwise equal formats could hash
    // differently, and AddFormat would store them twice.
    QtPrivate::QHashCombine combine;
    seed = combine(seed, f.fontName);
    seed = combine(seed, f.fontSize);
    seed = combine(seed, f.fontColour);
    seed = combine(seed, f.bold);
    for (const CellBorder &b : f.borders) {
        seed = combine(seed, b.style);
        seed = combine(seed, b.colour);
    }
    seed = combine(seed, f.numberFormat);
    seed = combine(seed, f.fillPattern);
    seed = combine(seed, f.fillColour);
    seed = combine(seed, f.hAlign);
    seed = combine(seed, f.vAlign);
    seed = combine(seed, f.wrap);
    seed = combine(seed, f.rotation);
    return seed;
}

// Serials count wall-clock days and times: a summer-time change must not move them.
double DateSerial(const QDateTime &value)
{
    // Day 0 is 30 December 1899, so 1 January 1900 is 2 and noon on that day is 2.5.
    static const QDate epoch(1899, 12, 30);
    return double(epoch.daysTo(value.date())) + value.time().msecsSinceStartOfDay() / 86400000.0;
}

QDateTime DateFromSerial(double serial)
{
    static const QDate epoch(1899, 12, 30);
    // A number that is no day at all (not finite, or beyond any year a date can hold) has
    // no date; rounding it to milliseconds would overflow.
    if (!std::isfinite(serial) || std::fabs(serial) > 1e11)
        return {};
    // At the limit of 1e11 days the product is 8.64e18, which still fits in 64 bits. Rounding to
    // whole milliseconds takes up the error of the fractional day.
    const qint64 ms = qint64(std::llround(serial * 86400000.0));
    // Negative values must round down, or the time of day would be negative. For -0.25, ms is
    // -21600000 and days becomes -1, which leaves 64800000 ms: 18:00 on 29 December 1899.
    const qint64 days = ms >= 0 ? ms / 86400000 : -((-ms + 86399999) / 86400000);
    return QDateTime(epoch.addDays(days), QTime::fromMSecsSinceStartOfDay(int(ms - days * 86400000)));
}

QString ColumnName(int col)
{
    QString name;
    while (col > 0) {
        // One is taken off first because the letters have no zero. For 28, rest is 1 ("B") and col
        // becomes 1, which gives "A" in front: "AB". A column of 0 or less gives an empty name.
        const int rest = (col - 1) % 26;
        name.prepend(QChar(u'A' + rest));
        col = (col - 1) / 26;
    }
    return name;
}

QString CellName(int row, int col)
{
    return ColumnName(col) + QString::number(row);
}

void CheckFormula(const QString &formula)
{
    // Only the exception matters here; the parsed terms are dropped.
    parseFormula(formula);
}

Workbook::Workbook()
{
    // Slots 0..15 hold the default format, as the workbook's built-in styles do.
    m_formats.assign(DefaultFormat + 1, CellFormat());
    // The sixteen slots are equal, but the index knows just this one, so AddFormat answers a
    // default format with DefaultFormat.
    m_formatIndex.insert(CellFormat(), DefaultFormat);
}

void Workbook::NewFile(int sheetCount)
{
    // Checked before Close, so a refused call leaves the present workbook as it was.
    if (sheetCount < 1)
        throw Exception(QStringLiteral("A workbook needs at least one sheet."));
    Close();
    m_sheets.resize(size_t(sheetCount));
    for (int i = 0; i < sheetCount; ++i)
        m_sheets[size_t(i)].name = QStringLiteral("Sheet%1").arg(i + 1);
    m_active = 0;
}

void Workbook::Close()
{
    m_sheets.clear();
    m_active = 0;
    // Handles of formats added earlier end here, as the table goes back to its default slots.
    m_formats.assign(DefaultFormat + 1, CellFormat());
    m_formatIndex.clear();
    m_formatIndex.insert(CellFormat(), DefaultFormat);
}

void Workbook::checkOpen() const
{
    if (m_sheets.empty())
        throw Exception(QStringLiteral("No workbook is open."));
}

Workbook::Sheet &Workbook::sheet()
{
    checkOpen();
    // m_active counts from 0, while the sheet indexes passed in by callers count from 1.
    return m_sheets[size_t(m_active)];
}

const Workbook::Sheet &Workbook::sheet() const
{
    checkOpen();
    return m_sheets[size_t(m_active)];
}

const Workbook::Sheet &Workbook::SheetAt(int index) const
{
    checkOpen();
    if (index < 1 || index > SheetCount())
        throw Exception(QStringLiteral("Sheet %1 does not exist.").arg(index));
    return m_sheets[size_t(index - 1)];
}

void Workbook::SetActiveSheet(int index)
{
    // Called only for its checks: a bad index throws before m_active changes.
    SheetAt(index);
    m_active = index - 1;
}

QString Workbook::SheetName(int index) const
{
    return SheetAt(index).name;
}

QString Workbook::CleanSheetName(const QString &name)
{
    // Characters are replaced one for one and the result is cut last: "a/b:c" becomes "a_b.c".
    QString clean = name;
    for (QChar &c : clean) {
        if (c == u'/' || c == u'\\' || c == u'?' || c == u'[' || c == u']' || c == u'*')
            c = u'_';
        else if (c == u':')
            c = u'.';
    }
    return clean.left(MaxSheetNameLength);
}

void Workbook::SetActiveSheetName(const QString &name)
{
    Sheet &s = sheet();
    const QString clean = CleanSheetName(name);
    if (clean.trimmed().isEmpty())
        throw Exception(QStringLiteral("A sheet name cannot be blank."));
    // Names are compared after cleaning and without regard to case, so "Data/1" clashes with
    // "data_1". The active sheet is skipped so that it can keep its name or change only its case.
    for (size_t i = 0; i < m_sheets.size(); ++i) {
        if (int(i) != m_active && m_sheets[i].name.compare(clean, Qt::CaseInsensitive) == 0)
            throw Exception(QStringLiteral("There is already a sheet named \"%1\".").arg(clean));
    }
    s.name = clean;
}

void Workbook::checkCell(int row, int col) const
{
    if (row < 1 || row > MaxRows || col < 1 || col > MaxColumns)
        throw Exception(QStringLiteral("Cell (%1, %2) is outside the sheet.").arg(row).arg(col));
}

void Workbook::checkHandle(int handle) const
{
    // A handle of -1 fails here, so the setters that take it as "no format" test for it first.
    if (handle < 0 || handle >= FormatCount())
        throw Exception(QStringLiteral("Format handle %1 does not exist.").arg(handle));
}

// Finds the cell or creates an empty one without a format. The reference lasts only until another
// cell is added, since growing a row or the sheet may move the cells.
Workbook::Cell &Workbook::cellAt(int row, int col)
{
    checkCell(row, col);
    Sheet &s = sheet();
    if (int(s.rows.size()) < row)
        s.rows.resize(size_t(row));
    std::vector<Cell> &cells = s.rows[size_t(row - 1)].cells;
    // Rows written one after another are mostly as wide as the one before: room for that
    // many cells at once instead of growing cell by cell.
    if (cells.empty() && row > 1)
        cells.reserve(std::min<size_t>(s.rows[size_t(row - 2)].cells.size(), 64));
    // Writing from left to right takes this path and appends without a search.
    if (cells.empty() || cells.back().col < col) {
        cells.push_back({col, -1, {}});
        return cells.back();
    }
    auto it = std::lower_bound(cells.begin(), cells.end(), col, [](const Cell &c, int v) { return c.col < v; });
    if (it != cells.end() && it->col == col)
        return *it;
    // Inserting at the place found keeps the columns in order, which every lower_bound on a row
    // depends on.
    return *cells.insert(it, Cell{col, -1, {}});
}

const Workbook::Cell *Workbook::findCell(const Sheet &s, int row, int col) const
{
    // No exception here: a position outside the stored rows simply has no cell, and callers treat
    // that as empty.
    if (row < 1 || row > int(s.rows.size()))
        return nullptr;
    const std::vector<Cell> &cells = s.rows[size_t(row - 1)].cells;
    auto it = std::lower_bound(cells.begin(), cells.end(), col, [](const Cell &c, int v) { return c.col < v; });
    return it != cells.end() && it->col == col ? &*it : nullptr;
}

Workbook::Column &Workbook::column(int col)
{
    checkCell(1, col);
    Sheet &s = sheet();
    if (int(s.cols.size()) < col)
        s.cols.resize(size_t(col));
    return s.cols[size_t(col - 1)];
}

void Workbook::SetCellText(int row, int col, const QString &text)
{
    // Like the other value setters, this replaces kind, text and number together but keeps the
    // cell's format.
    Cell &c = cellAt(row, col);
    c.value.kind = CellValue::Text;
    c.value.text = text;
    c.value.number = 0;
}

void Workbook::SetCellNumber(int row, int col, double value)
{
    Cell &c = cellAt(row, col);
    c.value.kind = CellValue::Number;
    c.value.text.clear();
    c.value.number = value;
}

void Workbook::SetCellDate(int row, int col, const QDateTime &value)
{
    if (!value.isValid()) {
        // An invalid date becomes an empty text, not an empty cell: its kind is Text.
        SetCellText(row, col, QString());
        return;
    }
    Cell &c = cellAt(row, col);
    c.value.kind = CellValue::Date;
    c.value.text.clear();
    c.value.number = DateSerial(value);
}

void Workbook::SetCellFormula(int row, int col, const QString &formula)
{
    // Parsed before the cell is touched, so an unsupported formula throws without creating or
    // changing a cell.
    parseFormula(formula);
    Cell &c = cellAt(row, col);
    c.value.kind = CellValue::Formula;
    c.value.text = formula.trimmed();
    c.value.number = 0;
}

void Workbook::ClearCell(int row, int col)
{
    checkCell(row, col);
    Sheet &s = sheet();
    if (row > int(s.rows.size()))
        return;
    std::vector<Cell> &cells = s.rows[size_t(row - 1)].cells;
    auto it = std::lower_bound(cells.begin(), cells.end(), col, [](const Cell &c, int v) { return c.col < v; });
    // The cell and its format stay, so LastRow and LastColumn still count it.
    if (it != cells.end() && it->col == col)
        it->value = CellValue();
}

CellValue Workbook::CellValueAt(int row, int col) const
{
    const Cell *c = findCell(sheet(), row, col);
    return c ? c->value : CellValue();
}

double Workbook::CellNumber(int row, int col) const
{
    return cellNumber(sheet(), row, col, 0);
}

double Workbook::CellNumber(const Sheet &s, int row, int col) const
{
    return cellNumber(s, row, col, 0);
}

double Workbook::cellNumber(const Sheet &s, int row, int col, int depth) const
{
    const Cell *c = findCell(s, row, col);
    if (!c)
        return 0;
    // Dates count as their serial, while text and empty cells count as 0.
    switch (c->value.kind) {
    case CellValue::Number:
    case CellValue::Date:
        return c->value.number;
    case CellValue::Formula:
        return evaluate(s, c->value.text, depth + 1);
    default:
        return 0;
    }
}

double Workbook::evaluate(const Sheet &s, const QString &formula, int depth) const
{
    // This depth is the only guard against circular references. An honest chain of formulas nested
    // deeper than the limit throws as well.
    if (depth > 64)
        throw Exception(QStringLiteral("The formula \"%1\" refers to itself.").arg(formula));
    const ParsedFormula parsed = parseFormula(formula);
    double sum = 0;
    for (const Term &t : parsed.terms) {
        if (t.isNumber) {
            sum += t.sign * t.number;
            continue;
        }
        // Rows past the last stored one hold nothing, so a range down to MaxRows costs no more
        // than the rows in use.
        const int lastRow = std::min(t.lastRow, int(s.rows.size()));
        for (int r = t.firstRow; r <= lastRow; ++r) {
            const std::vector<Cell> &cells = s.rows[size_t(r - 1)].cells;
            // Jumps to the first stored cell of the range in this row; the walk from there meets
            // only cells that exist.
            auto it = std::lower_bound(cells.begin(), cells.end(), t.firstCol,
                                       [](const Cell &c, int v) { return c.col < v; });
            for (; it != cells.end() && it->col <= t.lastCol; ++it) {
                const CellValue &v = it->value;
                // Keeps a grand total from counting twice. With 1 and 2 in A1:A2 and
                // SUBTOTAL(9,A1:A2) in A3, SUBTOTAL(9,A1:A3) gives 3, not 6. mid(1) steps over the
                // equals sign.
                if (parsed.subtotal && v.kind == CellValue::Formula
                    && v.text.mid(1).trimmed().startsWith(QLatin1String("SUBTOTAL("), Qt::CaseInsensitive))
                    continue;
                if (v.kind == CellValue::Number || v.kind == CellValue::Date)
                    sum += t.sign * v.number;
                else if (v.kind == CellValue::Formula)
                    sum += t.sign * evaluate(s, v.text, depth + 1);
            }
        }
    }
    return sum;
}

QString Workbook::DisplayText(int row, int col) const
{
    const Sheet &s = sheet();
    return displayText(s, row, col, findCell(s, row, col));
}

// The caller passes the cell it has already found; row and column serve only to find the format
// that applies. Any change to the branches here must be repeated in LengthRule and displayLength.
QString Workbook::displayText(const Sheet &s, int row, int col, const Cell *c) const
{
    if (!c)
        return QString();
    const QString &numberFormat = m_formats[size_t(EffectiveFormatHandle(s, row, col, c->format))].numberFormat;
    double v = 0;
    switch (c->value.kind) {
    case CellValue::Empty:
        return QString();
    case CellValue::Text:
        return c->value.text;
    case CellValue::Date:
        v = c->value.number;
        // A date cell under a number format still shows as a date, in this fallback form.
        return formatDate(v, isDateFormat(numberFormat) ? numberFormat : QStringLiteral("dd/mm/yyyy"));
    case CellValue::Number:
        v = c->value.number;
        break;
    case CellValue::Formula:
        // A formula's result has no kind of its own, so it is shown by the rules for numbers and
        // becomes a date only under a date format.
        v = evaluate(s, c->value.text, 0);
        break;
    }
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 shows as 0.3.
    if (numberFormat.isEmpty() || numberFormat == QLatin1String("@"))
        return QString::number(v, 'g', 15);
    if (isDateFormat(numberFormat))
        return formatDate(v, numberFormat);
    return formatNumber(v, numberFormat);
}

int Workbook::DisplayLength(int row, int col) const
{
    const Sheet &s = sheet();
    const Cell *c = findCell(s, row, col);
    if (!c)
        return 0;
    const int handle = EffectiveFormatHandle(s, row, col, c->format);
    return displayLength(s, row, col, *c, LengthRule(m_formats[size_t(handle)].numberFormat));
}

// Reads a number format once so that many cells can be measured with it. Its three kinds mirror
// the branches of displayText.
Workbook::LengthRule::LengthRule(const QString &numberFormat)
{
    if (isDateFormat(numberFormat)) {
        kind = Dates;
        dateLength = fixedDateLength(numberFormat);
    } else if (numberFormat.isEmpty() || numberFormat == QLatin1String("@")) {
        kind = General;
    } else {
        kind = Fixed;
        const int point = int(numberFormat.indexOf(u'.'));
        if (point >= 0)
            while (point + 1 + decimals < numberFormat.size() && numberFormat[point + 1 + decimals] == u'0')
                ++decimals;
        grouped = numberFormat.contains(u',');
    }
}

// Auto-fitting asks this of every cell: the numbers and dates of a large export must not
// each make a text only to be measured.
int Workbook::displayLength(const Sheet &s, int row, int col, const Cell &c, const LengthRule &rule) const
{
    const CellValue &value = c.value;
    if (value.kind == CellValue::Empty)
        return 0;
    if (value.kind == CellValue::Text)
        return int(value.text.size());
    if (value.kind == CellValue::Number || value.kind == CellValue::Date) {
        const double v = value.number;
        int length = -1;
        // Date cells without a date format are measured by the same dd/mm/yyyy that displayText
        // falls back to.
        if (value.kind == CellValue::Date || rule.kind == LengthRule::Dates) {
            // Four-digit years: 1000-01-01 to 9999-12-30 as serials.
            static const int plainDateLength = fixedDateLength(QStringLiteral("dd/mm/yyyy"));
            if (v >= -328716 && v < 2958465)
                length = rule.kind == LengthRule::Dates ? rule.dateLength : plainDateLength;
        } else if (rule.kind == LengthRule::General) {
            length = generalNumberLength(v);
        } else {
            length = fixedNumberLength(v, rule.decimals, rule.grouped);
        }
        if (length >= 0)
            return length;
    }
    // Reached by formulas, whose value must be worked out first, and by values whose length came
    // back as -1.
    return int(displayText(s, row, col, &c).size());
}

int Workbook::CellFormatHandle(int row, int col) const
{
    checkCell(row, col);
    const Cell *c = findCell(sheet(), row, col);
    // -1 stands both for a missing cell and for one without a format of its own.
    return c ? c->format : -1;
}

void Workbook::SetCellFormatHandle(int row, int col, int handle)
{
    if (handle != -1)
        checkHandle(handle);
    // The cell is created if need be, even for -1, and from then on counts for LastRow and
    // LastColumn.
    cellAt(row, col).format = handle;
}

int Workbook::RowFormatHandle(int row) const
{
    checkCell(row, 1);
    const Sheet &s = sheet();
    return row <= int(s.rows.size()) ? s.rows[size_t(row - 1)].format : -1;
}

void Workbook::SetRowFormatHandle(int row, int handle)
{
    checkCell(row, 1);
    if (handle != -1)
        checkHandle(handle);
    Sheet &s = sheet();
    if (int(s.rows.size()) < row)
        s.rows.resize(size_t(row));
    // A row that exists only for its format has no cells, so LastRow passes over it.
    s.rows[size_t(row - 1)].format = handle;
}

int Workbook::ColumnFormatHandle(int col) const
{
    checkCell(1, col);
    const Sheet &s = sheet();
    return col <= int(s.cols.size()) ? s.cols[size_t(col - 1)].format : -1;
}

void Workbook::SetColumnFormatHandle(int col, int handle)
{
    if (handle != -1)
        checkHandle(handle);
    column(col).format = handle;
}

int Workbook::EffectiveFormatHandle(int row, int col) const
{
    checkCell(row, col);
    const Sheet &s = sheet();
    const Cell *c = findCell(s, row, col);
    return EffectiveFormatHandle(s, row, col, c ? c->format : -1);
}

int Workbook::EffectiveFormatHandle(const Sheet &s, int row, int col, int own) const
{
    // The nearest level wins as a whole: cell, then row, then column, then the default. Formats
    // are not blended, so a bold row hides a column's number format.
    if (own >= 0)
        return own;
    if (row <= int(s.rows.size()) && s.rows[size_t(row - 1)].format >= 0)
        return s.rows[size_t(row - 1)].format;
    if (col <= int(s.cols.size()) && s.cols[size_t(col - 1)].format >= 0)
        return s.cols[size_t(col - 1)].format;
    return DefaultFormat;
}

const CellFormat &Workbook::Format(int handle) const
{
    checkHandle(handle);
    return m_formats[size_t(handle)];
}

int Workbook::AddFormat(const CellFormat &format)
{
    // Equal formats share one handle, so an entry must not be changed in place: that would alter
    // every cell using it and leave the index wrong.
    auto it = m_formatIndex.constFind(format);
    if (it != m_formatIndex.constEnd())
        return it.value();
    m_formats.push_back(format);
    const int handle = int(m_formats.size()) - 1;
    m_formatIndex.insert(format, handle);
    return handle;
}

void Workbook::MergeCells(int firstRow, int firstCol, int lastRow, int lastCol)
{
    // Any two opposite corners will do; they are sorted below, and contains() and the overlap test
    // need them so.
    checkCell(firstRow, firstCol);
    checkCell(lastRow, lastCol);
    Sheet &s = sheet();
    const MergedRange m{std::min(firstRow, lastRow), std::min(firstCol, lastCol), std::max(firstRow, lastRow),
                        std::max(firstCol, lastCol)};
    if (m.firstRow == m.lastRow && m.firstCol == m.lastCol)
        return; // one cell is no merge
    // A merge that overlaps earlier ones replaces them, as the spreadsheet does.
    std::erase_if(s.merges, [&](const MergedRange &o) {
        // Two ranges overlap when, in both directions, each starts no later than the other ends.
        // A1:B2 and B2:C3 share B2; A1:A2 and B1:B2 share nothing and both stay.
        return o.firstRow <= m.lastRow && m.firstRow <= o.lastRow && o.firstCol <= m.lastCol && m.firstCol <= o.lastCol;
    });
    s.merges.push_back(m);
}

bool Workbook::ColumnHidden(int col) const
{
    checkCell(1, col);
    const Sheet &s = sheet();
    return col <= int(s.cols.size()) && s.cols[size_t(col - 1)].hidden;
}

void Workbook::SetColumnHidden(int col, bool hidden)
{
    column(col).hidden = hidden;
}

int Workbook::ColumnWidth(int col) const
{
    checkCell(1, col);
    const Sheet &s = sheet();
    // -1 means that no width has been set, unlike 0, which is a width.
    return col <= int(s.cols.size()) ? s.cols[size_t(col - 1)].width : -1;
}

void Workbook::SetColumnWidth(int col, int width)
{
    // Widths are in 1/256 of a character, so the limit is 255 characters.
    column(col).width = std::clamp(width, 0, 255 * 256);
}

void Workbook::AutoFitColumn(int col, double factor)
{
    checkCell(1, col);
    // Columns before this one get factor 0, which AutoFitColumns skips: column 3 with 1.2 becomes
    // {0, 0, 1.2}.
    std::vector<double> factors(size_t(col), 0.0);
    factors.back() = factor;
    AutoFitColumns(factors);
}

// Fits several columns in one pass over the cells. The first factor belongs to column 1, and a
// factor of 0 or less leaves its column alone.
void Workbook::AutoFitColumns(const std::vector<double> &factors)
{
    const Sheet &s = sheet();
    const int lastCol = int(factors.size());
    std::vector<double> widest(factors.size(), 0.0);
    // One rule for each format, at the same position as in m_formats, so a handle finds its rule
    // directly.
    std::vector<LengthRule> rules;
    rules.reserve(m_formats.size());
    for (const CellFormat &f : m_formats)
        rules.emplace_back(f.numberFormat);
    for (int r = 1; r <= int(s.rows.size()); ++r) {
        for (const Cell &c : s.rows[size_t(r - 1)].cells) {
            // Cells are sorted by column, so nothing further in this row can matter.
            if (c.col > lastCol)
                break;
            if (factors[size_t(c.col - 1)] <= 0 || c.value.kind == CellValue::Empty)
                continue;
            // Text merged across columns has more room than one column, so it must not widen this
            // one. A merge within a single column still counts.
            bool merged = false;
            for (const MergedRange &m : s.merges)
                if (m.contains(r, c.col) && m.firstCol != m.lastCol) {
                    merged = true;
                    break;
                }
            if (merged)
                continue;
            const int handle = EffectiveFormatHandle(s, r, c.col, c.format);
            const int length = displayLength(s, r, c.col, c, rules[size_t(handle)]);
            if (length == 0)
                continue;
            // Font sizes are in twentieths of a point, so 220 is 11 points: ten characters at 440
            // count as 20.
            const CellFormat &f = m_formats[size_t(handle)];
            // Widths count characters of the default 11-point font.
            double chars = double(length) * f.fontSize / 220.0;
            if (f.bold)
                chars *= 1.1;
            widest[size_t(c.col - 1)] = std::max(widest[size_t(c.col - 1)], chars);
        }
    }
    // Ten characters with factor 1 give (10 + 0.7) * 256 = 2739. A column in which nothing was
    // measured keeps its present width.
    for (int col = 1; col <= lastCol; ++col)
        if (factors[size_t(col - 1)] > 0 && widest[size_t(col - 1)] > 0)
            SetColumnWidth(col, int(std::lround((widest[size_t(col - 1)] * factors[size_t(col - 1)] + 0.7) * 256)));
}

void Workbook::SetPageHeader(const QString &text)
{
    sheet().header = text;
}

void Workbook::SetPageFooter(const QString &text)
{
    sheet().footer = text;
}

void Workbook::SetPrintFit(int pagesWide, int pagesTall, bool fitToPage)
{
    Sheet &s = sheet();
    s.fitWide = pagesWide;
    s.fitTall = pagesTall;
    s.fitToPage = fitToPage;
}

int Workbook::LastRow() const
{
    const Sheet &s = sheet();
    // Searches backwards because the last rows may hold only a format. A cleared or merely
    // formatted cell still counts; 0 means there are no cells.
    for (int r = int(s.rows.size()); r >= 1; --r)
        if (!s.rows[size_t(r - 1)].cells.empty())
            return r;
    return 0;
}

int Workbook::LastColumn() const
{
    int last = 0;
    for (const Row &row : sheet().rows)
        if (!row.cells.empty())
            last = std::max(last, row.cells.back().col);
    return last;
}

void Workbook::Save(const QString &path) const
{
    // A closed workbook throws here, before SaveXlsx is given the path.
    checkOpen();
    SaveXlsx(*this, path);
}

} // namespace platform
