/*
 * Turns an in-memory workbook into an .xlsx file through libxlsxwriter. SaveXlsx clears the
 * target, opens a library workbook and sends each sheet through writeSheet, which emits columns
 * first and then rows from top to bottom, with merges ahead of the cells of their row. Cell
 * formats pass through a cache tied to that one library workbook. The final close does the
 * compression, and while it runs a thread-local flag makes the deflateInit2_ defined here lower
 * the level. Library error codes are turned into Exceptions on the way.
 */
#include "platform/os/privatetemp.h"
#include "platform/workbook/xlsxsave.h"
#include "platform/exception.h"
#include "platform/workbook/workbook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <xlsxwriter.h>
#include <zlib.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

namespace {
// Set while this thread closes a workbook: the library compresses its parts at zlib's
// default level and has no setting for it, which was over 40 % of a large sheet's save.
thread_local bool t_fastDeflate = false;
} // namespace

// Every deflate stream of the process starts here; only the library's, while a workbook
// is closed on this thread, is switched to the fastest level (a third larger, still a
// plain zip). The others keep the level they ask for.
extern "C" int deflateInit2_(z_streamp strm, int level, int method, int windowBits, int memLevel, int strategy,
                             const char *version, int stream_size)
{
    using Init = int (*)(z_streamp, int, int, int, int, int, const char *, int);
    // RTLD_NEXT looks past this definition to the next one in the search order; a plain call by
    // name would land here again and recurse without end. The lookup runs once, on the first call.
    static const Init real = reinterpret_cast<Init>(dlsym(RTLD_NEXT, "deflateInit2_"));
    if (!real)
        return Z_VERSION_ERROR;
    // A stream that asks to be stored uncompressed stays so; any other level is replaced, so
    // zlib's default of -1 becomes 1.
    if (t_fastDeflate && level != Z_NO_COMPRESSION)
        level = Z_BEST_SPEED;
    return real(strm, level, method, windowBits, memLevel, strategy, version, stream_size);
}

namespace platform {

namespace {

lxw_color_t rgbOf(int paletteIndex)
{
    // The library reads a colour value of 0 as "not set", so a black palette entry has to go out
    // as its own black constant or it would be lost.
    const quint32 c = PaletteColour(paletteIndex);
    return c == 0 ? lxw_color_t(LXW_COLOR_BLACK) : lxw_color_t(c);
}

// One library format per model handle, made when a cell first needs it.
class FormatCache
{
public:
    // The table is sized once and indexed by handle, so the model must gain no formats while the
    // cache lives.
    FormatCache(lxw_workbook *book, const Workbook &model)
        : m_book(book), m_model(model), m_formats(size_t(model.FormatCount()), nullptr)
    {
    }

    lxw_format *get(int handle)
    {
        // Null is the library's value for "no format". An untouched default format needs nothing
        // else, but once handle 15 has been altered it is built like the others, so the change
        // reaches the file.
        if (handle < 0 || (handle == Workbook::DefaultFormat && m_model.Format(handle) == CellFormat()))
            return nullptr;
        // The slot is a reference into the table, so the assignment below also stores the pointer
        // for later cells with this handle.
        lxw_format *&slot = m_formats[size_t(handle)];
        if (!slot)
            slot = make(m_model.Format(handle));
        return slot;
    }

private:
    // Font name and size are set every time, the rest only where it departs from the library's
    // defaults. The library's workbook owns the result and frees it on closing, so cached pointers
    // must not be used after that.
    lxw_format *make(const CellFormat &f)
    {
        lxw_format *x = workbook_add_format(m_book);
        format_set_font_name(x, f.fontName.toUtf8().constData());
        // From twentieths of a point: 220 gives 11.0.
        format_set_font_size(x, f.fontSize / 20.0);
        // Index 0 is automatic, so the colour is left unset; borders and fill below follow the
        // same rule.
        if (f.fontColour > 0)
            format_set_font_color(x, rgbOf(f.fontColour));
        if (f.bold)
            format_set_bold(x);
        const CellBorder &l = f.borders[BorderLeft], &r = f.borders[BorderRight], &t = f.borders[BorderTop],
                         &b = f.borders[BorderBottom];
        if (l.style) {
            format_set_left(x, uint8_t(l.style));
            if (l.colour > 0)
                format_set_left_color(x, rgbOf(l.colour));
        }
        if (r.style) {
            format_set_right(x, uint8_t(r.style));
            if (r.colour > 0)
                format_set_right_color(x, rgbOf(r.colour));
        }
        if (t.style) {
            format_set_top(x, uint8_t(t.style));
            if (t.colour > 0)
                format_set_top_color(x, rgbOf(t.colour));
        }
        if (b.style) {
            format_set_bottom(x, uint8_t(b.style));
            if (b.colour > 0)
                format_set_bottom_color(x, rgbOf(b.colour));
        }
        if (!f.numberFormat.isEmpty())
            format_set_num_format(x, f.numberFormat.toUtf8().constData());
        if (f.fillPattern == FillSolid) {
            format_set_pattern(x, LXW_PATTERN_SOLID);
            if (f.fillColour > 0)
                format_set_bg_color(x, rgbOf(f.fillColour));
        }
        switch (f.hAlign) {
        case HAlignLeft: format_set_align(x, LXW_ALIGN_LEFT); break;
        case HAlignCentre: format_set_align(x, LXW_ALIGN_CENTER); break;
        case HAlignRight: format_set_align(x, LXW_ALIGN_RIGHT); break;
        case HAlignJustify: format_set_align(x, LXW_ALIGN_JUSTIFY); break;
        default: break;
        }
        // Bottom is already the default and needs no call. Horizontal and vertical alignment are
        // separate properties behind one function, so this call does not undo the one above.
        if (f.vAlign == VAlignTop)
            format_set_align(x, LXW_ALIGN_VERTICAL_TOP);
        else if (f.vAlign == VAlignCentre)
            format_set_align(x, LXW_ALIGN_VERTICAL_CENTER);
        if (f.wrap)
            format_set_text_wrap(x);
        if (f.rotation)
            format_set_rotation(x, int16_t(f.rotation));
        return x;
    }

    lxw_workbook *m_book;
    const Workbook &m_model;
    std::vector<lxw_format *> m_formats;
};

// The message argument is built before the call even on success, which is why the row and cell
// loops test the error themselves first.
void check(lxw_error e, const QString &what)
{
    if (e != LXW_NO_ERROR)
        throw Exception(QStringLiteral("%1: %2").arg(what, QString::fromUtf8(lxw_strerror(e))));
}

// Closes the library's workbook however the writing ends; a close after a failure
// only frees it.
struct BookCloser
{
    lxw_workbook *book;
    // Acts only when an exception leaves SaveXlsx early; the normal path sets the pointer to null
    // before closing the book itself.
    ~BookCloser()
    {
        if (book)
            workbook_close(book);
    }
};

// The text in UTF-8 for the library. Texts of plain ASCII, most of a large export, are
// copied into one buffer used again for every cell instead of a new array each.
const char *utf8Of(const QString &text, std::string &buffer, QByteArray &other)
{
    // The result points into one of the two buffers, so it holds only until the next call that
    // uses them.
    const qsizetype n = text.size();
    const QChar *p = text.constData();
    // Shrinking keeps the capacity, so memory is allocated again only for a text longer than those
    // before it.
    buffer.resize(size_t(n));
    for (qsizetype i = 0; i < n; ++i) {
        // From 0x80 on a character takes several bytes in UTF-8, so the copy is dropped and the
        // whole text converted: "Café" gets three characters in before it switches.
        if (p[i].unicode() >= 0x80 || p[i].unicode() == 0) {
            other = text.toUtf8();
            return other.constData();
        }
        buffer[size_t(i)] = char(p[i].unicode());
    }
    return buffer.c_str();
}

// Gives -1 when the row or the cell does not exist, which EffectiveFormatHandle takes as "none of
// its own".
int ownFormat(const Workbook::Row *row, int col)
{
    if (!row)
        return -1;
    // The binary search relies on the row's cells being ordered by column.
    auto c = std::lower_bound(row->cells.begin(), row->cells.end(), col,
                              [](const Workbook::Cell &x, int v) { return x.col < v; });
    return c != row->cells.end() && c->col == col ? c->format : -1;
}

void writeSheet(const Workbook &model, const Workbook::Sheet &s, lxw_worksheet *ws, FormatCache &formats)
{
    if (!s.header.isEmpty())
        check(worksheet_set_header(ws, s.header.toUtf8().constData()), QStringLiteral("Page header"));
    if (!s.footer.isEmpty())
        check(worksheet_set_footer(ws, s.footer.toUtf8().constData()), QStringLiteral("Page footer"));
    if (s.fitToPage)
        worksheet_fit_to_pages(ws, uint16_t(s.fitWide), uint16_t(s.fitTall));

    for (int c = 1; c <= int(s.cols.size()); ++c) {
        const Workbook::Column &col = s.cols[size_t(c - 1)];
        // A column with no setting of its own is left out, so the sheet's defaults go on applying
        // to it.
        if (col.format < 0 && col.width < 0 && !col.hidden)
            continue;
        lxw_row_col_options options{};
        options.hidden = col.hidden ? 1 : 0;
        // From 1/256 of a character: 2560 gives 10.0. A column that is only hidden or formatted
        // gets the default width, because the call requires one.
        const double width = col.width < 0 ? LXW_DEF_COL_WIDTH : col.width / 256.0;
        check(worksheet_set_column_opt(ws, lxw_col_t(c - 1), lxw_col_t(c - 1), width, formats.get(col.format), &options),
              QStringLiteral("Column %1").arg(c));
    }

    // Keyed by first row so that each merge is written when the loop reaches that row; in
    // constant-memory mode the library cannot go back to an earlier one.
    std::multimap<int, MergedRange> mergesByRow;
    for (const MergedRange &m : s.merges)
        mergesByRow.emplace(m.firstRow, m);

    // A merge may reach below the last stored row: with 3 rows and a merge on row 5 the loop runs
    // to 5, and rows 4 and 5 have a null row pointer.
    int rowCount = int(s.rows.size());
    for (const MergedRange &m : s.merges)
        rowCount = std::max(rowCount, m.lastRow);
    std::string buffer;
    QByteArray other;
    for (int r = 1; r <= rowCount; ++r) {
        const Workbook::Row *row = r <= int(s.rows.size()) ? &s.rows[size_t(r - 1)] : nullptr;
        const lxw_row_t xr = lxw_row_t(r - 1);
        if (row && row->format >= 0) {
            const lxw_error e = worksheet_set_row(ws, xr, LXW_DEF_ROW_HEIGHT, formats.get(row->format));
            if (e != LXW_NO_ERROR)
                check(e, QStringLiteral("Row %1").arg(r));
        }
        // Merges must precede the row's cells: the call fills the range with an empty text and
        // formatted blanks, and the cell loop then writes the real contents over them. The other
        // way round the text would be wiped.
        auto [from, to] = mergesByRow.equal_range(r);
        for (auto it = from; it != to; ++it) {
            const MergedRange &m = it->second;
            // The whole range takes the effective format of its top left cell, even where no such
            // cell is stored.
            const int first = model.EffectiveFormatHandle(s, m.firstRow, m.firstCol, ownFormat(row, m.firstCol));
            check(worksheet_merge_range(ws, xr, lxw_col_t(m.firstCol - 1), lxw_row_t(m.lastRow - 1),
                                        lxw_col_t(m.lastCol - 1), "", formats.get(first)),
                  QStringLiteral("Merge at row %1").arg(r));
        }
        if (!row)
            continue;
        for (const Workbook::Cell &cell : row->cells) {
            const lxw_col_t xc = lxw_col_t(cell.col - 1);
            lxw_format *f = formats.get(model.EffectiveFormatHandle(s, r, cell.col, cell.format));
            lxw_error e = LXW_NO_ERROR;
            switch (cell.value.kind) {
            case CellValue::Empty:
                // The library drops a blank without a format, so an unformatted empty cell leaves
                // no trace in the file.
                e = worksheet_write_blank(ws, xr, xc, f);
                break;
            case CellValue::Text:
                e = cell.value.text.isEmpty() ? worksheet_write_blank(ws, xr, xc, f)
                                              : worksheet_write_string(ws, xr, xc, utf8Of(cell.value.text, buffer, other), f);
                break;
            case CellValue::Number:
            case CellValue::Date:
                // A date goes out as its day serial; only the cell's number format makes it show
                // as a date.
                e = worksheet_write_number(ws, xr, xc, cell.value.number, f);
                break;
            case CellValue::Formula:
                // The computed result is stored beside the formula, so a reader that does not
                // recalculate still shows the right figure.
                e = worksheet_write_formula_num(ws, xr, xc, cell.value.text.toUtf8().constData(), f,
                                                model.CellNumber(s, r, cell.col));
                break;
            }
            if (e != LXW_NO_ERROR) // the message only when needed: this runs for every cell
                check(e, QStringLiteral("Cell %1 of sheet \"%2\"").arg(CellName(r, cell.col), s.name));
        }
    }
}

} // namespace

bool SavesInConstantMemory(const Workbook &workbook)
{
    // The mode belongs to the whole workbook, so a single tall merge decides for all sheets: A1:C1
    // keeps streaming, A1:A2 turns it off.
    for (int i = 1; i <= workbook.SheetCount(); ++i)
        for (const MergedRange &m : workbook.SheetAt(i).merges)
            if (m.firstRow != m.lastRow)
                return false;
    return true;
}

int CloseAsSaved(lxw_workbook *book)
{
    // The library packs and compresses its parts during the close, on this thread, so the flag
    // needs to cover only that call.
    t_fastDeflate = true;
    const lxw_error e = workbook_close(book);
    t_fastDeflate = false;
    return int(e);
}

void SaveXlsx(const Workbook &workbook, const QString &path)
{
    if (!workbook.IsOpen())
        throw Exception(QStringLiteral("No workbook is open."));
    const QString target = QFileInfo(path).absoluteFilePath();
    if (QFileInfo::exists(target) && !QFile::remove(target))
        throw Exception(QStringLiteral("The file \"%1\" cannot be replaced.").arg(QDir::toNativeSeparators(target)));

    lxw_workbook_options options{};
    options.constant_memory = SavesInConstantMemory(workbook) ? LXW_TRUE : LXW_FALSE;
    // The library's scratch files go to the user's own folder.
    const QByteArray tmp = QFile::encodeName(PrivateTempFolder());
    // The options hold a bare pointer into tmp. Both tmp and file are declared before the closer,
    // so they outlive a close made by its destructor.
    options.tmpdir = const_cast<char *>(tmp.constData());
    const QByteArray file = QFile::encodeName(target);
    BookCloser closer{workbook_new_opt(file.constData(), &options)};
    if (!closer.book)
        throw Exception(QStringLiteral("The workbook \"%1\" cannot be created.").arg(QDir::toNativeSeparators(target)));

    FormatCache formats(closer.book, workbook);
    for (int i = 1; i <= workbook.SheetCount(); ++i) {
        const Workbook::Sheet &s = workbook.SheetAt(i);
        lxw_worksheet *ws = workbook_add_worksheet(closer.book, s.name.toUtf8().constData());
        if (!ws)
            throw Exception(QStringLiteral("The sheet \"%1\" cannot be added.").arg(s.name));
        // In constant-memory mode the rows go through a scratch file, cell by cell: a
        // large buffer writes it in big pieces. Nothing is written to it before the rows.
        if (ws->optimize_tmpfile)
            std::setvbuf(ws->optimize_tmpfile, nullptr, _IOFBF, size_t(1) << 20);
        writeSheet(workbook, s, ws, formats);
    }
    lxw_workbook *book = closer.book;
    // The close frees the book even when it reports an error, so the closer must let go first or
    // the book would be freed twice.
    closer.book = nullptr;
    const lxw_error e = lxw_error(CloseAsSaved(book));
    if (e != LXW_NO_ERROR) {
        // A failed close may leave a partial file, which must not stay under the target's name.
        QFile::remove(target);
        throw Exception(QStringLiteral("The workbook \"%1\" cannot be saved: %2")
                            .arg(QDir::toNativeSeparators(target), QString::fromUtf8(lxw_strerror(e))));
    }
}

} // namespace platform
