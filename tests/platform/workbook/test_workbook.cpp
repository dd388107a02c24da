/*
 * Builds workbooks in memory and checks them in two ways: by asking the model back for formats,
 * names, formula results, display texts and widths, and by saving to a temporary folder and
 * reading the xlsx again. AddFormat turns a format into a handle, and cells, rows and columns then
 * refer to that handle, so a format is added before it is set. NewFile has to come first: without
 * it, naming a sheet and saving both throw. The last test goes below the xlsx reader and opens the
 * file as a zip, to compare the packed size of a sheet with what zlib gives.
 */
#include <gtest/gtest.h>

#include "platform/exception.h"
#include "platform/workbook/workbook.h"
#include "platform/workbook/xlsxsave.h"
#include "xlsxread.h"

#include <QFile>
#include <QTemporaryDir>

#include <zip.h>
#include <zlib.h>

#include <cmath>

using platform::CellFormat;
using platform::CellValue;
using platform::Workbook;

namespace {

// Sizes are twentieths of a point: 160 is 8 pt, and the title saved below with 320 reads back as
// 16.
CellFormat tahoma(int size, bool bold = false)
{
    CellFormat f;
    f.fontName = QStringLiteral("Tahoma");
    f.fontSize = size;
    f.bold = bold;
    return f;
}

// The caller owns dir and must keep it while the file is needed, as QTemporaryDir deletes its
// folder when it is destroyed. Using the same name again replaces the earlier book.
XlsxFile saveAndRead(const Workbook &wb, const QTemporaryDir &dir, const QString &name = QStringLiteral("book.xlsx"))
{
    const QString path = dir.filePath(name);
    wb.Save(path);
    return XlsxFile(path);
}

// Raw deflate of data at a level, as the workbook's zip stores a part.
qint64 deflatedSize(const QByteArray &data, int level)
{
    z_stream z{};
    // Negative window bits make zlib leave out its own header and checksum. Zip entries hold such
    // bare deflate data, so the result can be compared with an entry's comp_size.
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound gives the worst-case packed size for these settings, so one deflate call with
    // Z_FINISH has room enough to end the stream.
    QByteArray out(int(deflateBound(&z, uLong(data.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    const qint64 size = qint64(z.total_out);
    deflateEnd(&z);
    return size;
}

} // namespace

TEST(WorkbookPalette, NamedColoursAndNearestMatch)
{
    EXPECT_EQ(platform::PaletteColour(1), 0x000000u);
    EXPECT_EQ(platform::PaletteColour(35), 0xCCFFCCu);
    EXPECT_EQ(platform::PaletteColour(36), 0xFFFF99u);
    EXPECT_EQ(platform::PaletteColour(37), 0x99CCFFu);
    EXPECT_EQ(platform::PaletteColour(40), 0xFFCC99u);
    // Indexes count from 1 and 56 is the last, so 57 throws instead of giving some default colour.
    EXPECT_THROW(platform::PaletteColour(57), Exception);
    EXPECT_EQ(platform::NearestPaletteIndex(0x000000), 1);
    // One step per channel away from 0xFF0000: the match goes by smallest distance, not by
    // equality.
    EXPECT_EQ(platform::NearestPaletteIndex(0xFE0101), 3);
    // Entry 8 and 28 are both cyan: the first found wins.
    EXPECT_EQ(platform::NearestPaletteIndex(0x00FFFF), 8);
    // 56 (#333333) is not looked at: the dark grey goes to the nearest of 1..55.
    EXPECT_NE(platform::NearestPaletteIndex(0x333333), 56);
}

TEST(WorkbookModel, FormatsComeBackWithTheHandleOfAnIdenticalOne)
{
    Workbook wb;
    wb.NewFile(1);
    // A default-constructed format equals the one a new workbook already has, so its handle comes
    // back and none is added.
    EXPECT_EQ(wb.AddFormat(CellFormat()), Workbook::DefaultFormat);
    const int a = wb.AddFormat(tahoma(160));
    const int b = wb.AddFormat(tahoma(160, true));
    EXPECT_NE(a, b);
    EXPECT_EQ(wb.AddFormat(tahoma(160)), a);
    EXPECT_EQ(wb.Format(b).bold, true);
    // The count is one past the last handle, so it is refused. An unknown handle is also refused
    // when it is set on a cell, which keeps cells from pointing at a format that does not exist.
    EXPECT_THROW(wb.Format(wb.FormatCount()), Exception);
    EXPECT_THROW(wb.SetCellFormatHandle(1, 1, 999), Exception);
}

// Column 2, row 3 and cell (3, 2) get different formats. The four cells asked then show one level
// each: (1, 1) has nothing set, (1, 2) only the column's, (3, 1) only the row's, and at (3, 2) all
// three apply and the cell's own wins.
TEST(WorkbookModel, EffectiveFormatIsOwnThenRowThenColumnThenDefault)
{
    Workbook wb;
    wb.NewFile(1);
    const int colF = wb.AddFormat(tahoma(100));
    const int rowF = wb.AddFormat(tahoma(120));
    const int own = wb.AddFormat(tahoma(140));
    wb.SetColumnFormatHandle(2, colF);
    wb.SetRowFormatHandle(3, rowF);
    wb.SetCellFormatHandle(3, 2, own);
    EXPECT_EQ(wb.EffectiveFormatHandle(1, 1), Workbook::DefaultFormat);
    EXPECT_EQ(wb.EffectiveFormatHandle(1, 2), colF);
    EXPECT_EQ(wb.EffectiveFormatHandle(3, 1), rowF);
    EXPECT_EQ(wb.EffectiveFormatHandle(3, 2), own);
    // This asks only for what was set on the cell itself: -1 means none, even though the column's
    // format is in effect there.
    EXPECT_EQ(wb.CellFormatHandle(1, 2), -1);
}

TEST(WorkbookModel, SheetNamesAreCleanedCutAndUnique)
{
    Workbook wb;
    EXPECT_THROW(wb.SetActiveSheetName("x"), Exception); // no workbook
    wb.NewFile(3);
    wb.SetActiveSheet(1);
    // The colon becomes a dot, while the slashes, brackets, question mark and asterisk become
    // underscores.
    wb.SetActiveSheetName("a/b\\c?d[e]f*g:h");
    EXPECT_EQ(wb.SheetName(1), "a_b_c_d_e_f_g.h");
    wb.SetActiveSheet(2);
    // Names are cut to 31 characters, the most an xlsx sheet name may have.
    wb.SetActiveSheetName(QString(40, u'x'));
    EXPECT_EQ(wb.SheetName(2), QString(31, u'x'));
    wb.SetActiveSheet(3);
    // Cut to 31, this differs from sheet 2's name only in case. It is refused, so uniqueness is
    // judged after the cut and without regard to case, and the sheet keeps the name it had.
    EXPECT_THROW(wb.SetActiveSheetName(QString(35, u'X')), Exception);
    EXPECT_EQ(wb.SheetName(3), "Sheet3");
    EXPECT_THROW(wb.SetActiveSheet(4), Exception);
}

TEST(WorkbookModel, FormulasCarryTheirComputedResult)
{
    Workbook wb;
    wb.NewFile(1);
    for (int r = 5; r <= 9; ++r)
        wb.SetCellNumber(r, 3, r); // 5..9 = 35
    wb.SetCellText(6, 4, "text is ignored");
    wb.SetCellFormula(10, 3, "=SUBTOTAL(9,C5:C9)");
    wb.SetCellFormula(11, 3, "=SUBTOTAL(9,C5:C10)"); // leaves out the other subtotal
    // Unlike SUBTOTAL, SUM does count the subtotal in C10, hence the 35 in the expected sum of 56.
    wb.SetCellFormula(12, 3, "=SUM(C5,C7,C9:C10)");
    wb.SetCellFormula(13, 3, "=C5+C6-C7+2");
    // Dollar signs are accepted in references. The range also covers D6, whose text adds nothing:
    // 5 + 6 = 11.
    wb.SetCellFormula(14, 3, "=SUM($C$5:$D$6)");
    EXPECT_DOUBLE_EQ(wb.CellNumber(10, 3), 35);
    EXPECT_DOUBLE_EQ(wb.CellNumber(11, 3), 35);
    EXPECT_DOUBLE_EQ(wb.CellNumber(12, 3), 5 + 7 + 9 + 35);
    EXPECT_DOUBLE_EQ(wb.CellNumber(13, 3), 6);
    EXPECT_DOUBLE_EQ(wb.CellNumber(14, 3), 11);
    // One sample for each kind of refusal: no equals sign, another function, multiplication,
    // another SUBTOTAL code, an open bracket and a missing operand. The throw comes when the
    // formula is set, so a cell never takes one that cannot be computed.
    for (const char *bad : {"SUM(A1)", "=AVERAGE(A1:A3)", "=A1*B1", "=SUBTOTAL(1,A1:A2)", "=SUM(A1:B2", "=A1+"})
        EXPECT_THROW(wb.SetCellFormula(1, 1, bad), Exception) << bad;
    // Setting either formula passes, even the second, which closes the circle. It is noticed when
    // the value is asked for, and must end in an exception rather than endless recursion.
    wb.SetCellFormula(20, 1, "=A21");
    wb.SetCellFormula(21, 1, "=A20");
    EXPECT_THROW(wb.CellNumber(20, 1), Exception);
}

TEST(WorkbookModel, DateSerialsCountWallClockDays)
{
    // Day 0 is 30 December 1899, so 1 January 1900 is 2. The fraction is the part of the day:
    // 18:00 is 0.75, in July too, with no daylight-saving shift.
    EXPECT_DOUBLE_EQ(platform::DateSerial(QDateTime(QDate(1900, 1, 1), QTime(0, 0))), 2);
    EXPECT_DOUBLE_EQ(platform::DateSerial(QDateTime(QDate(2024, 7, 1), QTime(18, 0))), 45474.75);
    EXPECT_EQ(platform::DateFromSerial(45474.75), QDateTime(QDate(2024, 7, 1), QTime(18, 0)));
    // Negative serials run back along the time line: a quarter day before 30 December 00:00 is
    // 18:00 on the 29th, not 06:00.
    EXPECT_EQ(platform::DateFromSerial(-0.25), QDateTime(QDate(1899, 12, 29), QTime(18, 0)));
}

TEST(WorkbookModel, ColumnNamesAndDisplayTexts)
{
    EXPECT_EQ(platform::ColumnName(1), "A");
    EXPECT_EQ(platform::ColumnName(26), "Z");
    EXPECT_EQ(platform::ColumnName(27), "AA");
    // 26 one-letter and 676 two-letter names make 702, so 703 is the first with three letters.
    EXPECT_EQ(platform::ColumnName(703), "AAA");
    // The row comes first and the column second, as in the workbook's own cell methods.
    EXPECT_EQ(platform::CellName(7, 2), "B7");

    Workbook wb;
    wb.NewFile(1);
    CellFormat f;
    f.numberFormat = "#,##0";
    const int integer = wb.AddFormat(f);
    f.numberFormat = "#,##0.00";
    const int decimal = wb.AddFormat(f);
    f.numberFormat = "dd/mm/yyyy";
    const int date = wb.AddFormat(f);
    wb.SetCellNumber(1, 1, 1234567);
    wb.SetCellFormatHandle(1, 1, integer);
    wb.SetCellNumber(1, 2, 1234.5);
    wb.SetCellFormatHandle(1, 2, decimal);
    wb.SetCellDate(1, 3, QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
    wb.SetCellFormatHandle(1, 3, date);
    wb.SetCellNumber(1, 4, 0.5);
    EXPECT_EQ(wb.DisplayText(1, 1), "1,234,567");
    EXPECT_EQ(wb.DisplayText(1, 2), "1,234.50");
    EXPECT_EQ(wb.DisplayText(1, 3), "05/03/2024");
    EXPECT_EQ(wb.DisplayText(1, 4), "0.5");
}

// A number that is no day has no date (rounding it to milliseconds overflowed), and
// shows as no text in a date format.
TEST(WorkbookModel, ANumberBeyondEveryDateHasNoDate)
{
    EXPECT_EQ(platform::DateFromSerial(45292.5), QDateTime(QDate(2024, 1, 1), QTime(12, 0)));
    // Covers NaN, both infinities and finite numbers too large. Even 1e12 days make 8.64e19
    // milliseconds, more than a signed 64-bit integer holds (about 9.22e18).
    for (const double v : {1e300, -1e300, std::nan(""), HUGE_VAL, -HUGE_VAL, 1e12})
        EXPECT_FALSE(platform::DateFromSerial(v).isValid()) << v;
    Workbook wb;
    wb.NewFile(1);
    CellFormat f;
    f.numberFormat = "dd/mm/yyyy";
    wb.SetCellNumber(1, 1, 1e300);
    wb.SetCellFormatHandle(1, 1, wb.AddFormat(f));
    EXPECT_EQ(wb.DisplayText(1, 1), "");
}

// Auto-fitting counts numbers and dates without making their texts: the count must be
// the length of the text shown, whatever the value and format.
TEST(WorkbookModel, DisplayLengthIsTheLengthOfTheDisplayText)
{
    Workbook wb;
    wb.NewFile(1);
    const QStringList formats = {"", "@", "#,##0", "#,##0.00", "#,##0.0", "0.0", "0", "dd/mm/yyyy",
                                 "dd/mm/yyyy hh:mm:ss", "hh:nn", "d/m/yy", "dd mmm yyyy"};
    // Among these are values whose text changes length by rounding, such as 9.995, 99.5 and 999.5,
    // which may gain a digit, and negative ones that may round to zero, such as -0.001, where the
    // sign matters.
    const double numbers[] = {0, -0.0, 1, -1, 0.5, -0.001, 0.125, 9.995, 99.5, 999.5, 1234.5, -1234567.891,
                              999999, 1e14, 1e15 - 1, 1e16, -1e16, 45292.000694444445, 2958464.9999,
                              2958465.5, -328716, -328717, 1e300};
    int row = 1;
    for (const QString &nf : formats) {
        CellFormat f;
        f.numberFormat = nf;
        const int handle = wb.AddFormat(f);
        for (const double v : numbers) {
            wb.SetCellNumber(row, 1, v);
            wb.SetCellFormatHandle(row, 1, handle);
            // fmod keeps the sign and brings values such as 1e16 or 1e300 below 3e6 days before
            // they are made into a date. The unreduced number is still tried in column 1.
            const QDateTime date = platform::DateFromSerial(std::fmod(v, 3e6));
            wb.SetCellDate(row, 2, date);
            wb.SetCellFormatHandle(row, 2, handle);
            for (int col : {1, 2})
                EXPECT_EQ(wb.DisplayLength(row, col), wb.DisplayText(row, col).size())
                    << "format \"" << nf.toStdString() << "\", value " << v << ", column " << col << ": \""
                    << wb.DisplayText(row, col).toStdString() << "\"";
            ++row;
        }
    }
    wb.SetCellText(row, 1, "twelve chars");
    EXPECT_EQ(wb.DisplayLength(row, 1), 12);
    // The row after the last one written has no cell, which counts as length 0.
    EXPECT_EQ(wb.DisplayLength(row + 1, 1), 0);
}

TEST(WorkbookModel, AutoFitTakesTheLongestTextTimesTheFactorAndSkipsMergedCells)
{
    Workbook wb;
    wb.NewFile(1);
    wb.SetCellText(1, 1, "A very long title that is merged over two columns");
    wb.MergeCells(1, 1, 1, 2);
    wb.SetCellText(2, 1, "short");
    wb.SetCellText(3, 1, "a longer text");
    wb.AutoFitColumn(1, 1.0);
    const int narrow = wb.ColumnWidth(1);
    wb.AutoFitColumn(1, 1.5);
    const int wide = wb.ColumnWidth(1);
    EXPECT_GT(narrow, 0);
    // Widths are in 1/256 of a character. The title has 49 characters, the longest unmerged text
    // 13, so a width below 20 characters shows which one was measured.
    EXPECT_LT(narrow, 20 * 256); // the merged title does not count
    // A fixed 0.7 character of each width is not scaled by the factor, so it is taken off both
    // before the ratio is formed.
    EXPECT_NEAR(double(wide - 0.7 * 256) / (narrow - 0.7 * 256), 1.5, 0.01);
    wb.AutoFitColumn(5, 1.1); // nothing there
    // -1 means that no width was set: fitting an empty column leaves it as it was.
    EXPECT_EQ(wb.ColumnWidth(5), -1);
}

// The saved file read back: values with their types, formats, merges, columns, header.
TEST(WorkbookSave, WritesCellsFormatsAndLayoutAsAWorkbook)
{
    QTemporaryDir dir;
    // Both rounds must give the same contents in the file. They differ in the merge, which decides
    // how the workbook is saved.
    for (bool multiRowMerge : {false, true}) {
        Workbook wb;
        wb.NewFile(2);
        wb.SetActiveSheetName("Stock-A");
        CellFormat title = tahoma(320, true);
        title.fillPattern = platform::FillSolid;
        title.fillColour = 37;
        for (auto &b : title.borders)
            b = {platform::BorderThin, 1};
        title.fontColour = 1;
        const int t = wb.AddFormat(title);
        CellFormat num = tahoma(160);
        num.numberFormat = "#,##0";
        num.hAlign = platform::HAlignCentre;
        const int n = wb.AddFormat(num);
        CellFormat text = tahoma(160);
        text.numberFormat = "@";
        text.wrap = true;
        text.rotation = 90;
        const int tx = wb.AddFormat(text);

        wb.SetCellText(1, 1, "Stock report");
        for (int c = 1; c <= 3; ++c)
            wb.SetCellFormatHandle(1, c, t);
        wb.MergeCells(1, 1, multiRowMerge ? 2 : 1, 3);
        wb.SetCellText(3, 1, "Widgets & <things>");
        wb.SetCellFormatHandle(3, 1, tx);
        wb.SetColumnFormatHandle(2, n);
        wb.SetCellNumber(3, 2, 1500);
        wb.SetCellNumber(4, 2, 2500);
        wb.SetCellFormula(5, 2, "=SUBTOTAL(9,B3:B4)");
        wb.SetCellDate(3, 3, QDateTime(QDate(2024, 1, 2), QTime(12, 0)));
        wb.SetCellText(4, 3, QString());
        wb.SetColumnWidth(1, 20 * 256);
        wb.SetColumnHidden(4, true);
        wb.SetPageHeader("&L&8Printed on Mon &D at &T&R&8Page &P of &N");
        wb.SetPrintFit(1, 1000, true);
        wb.SetActiveSheet(2);
        wb.SetActiveSheetName("Stock-B");
        wb.SetCellText(1, 1, "second");

        // A merge within row 1 can still be written in constant memory, while one that reaches
        // into row 2 cannot.
        EXPECT_EQ(platform::SavesInConstantMemory(wb), !multiRowMerge);
        const XlsxFile x = saveAndRead(wb, dir);
        ASSERT_EQ(x.sheetNames(), QStringList({"Stock-A", "Stock-B"}));
        const XlsxSheet &s = x.sheet(1);
        EXPECT_EQ(s.merges, QStringList{multiRowMerge ? "A1:C2" : "A1:C1"});
        EXPECT_TRUE(s.cell("A1").isText());
        EXPECT_EQ(s.text("A1"), "Stock report");
        const XlsxStyle ts = x.styleOf(s, "A1");
        EXPECT_EQ(ts.fontName, "Tahoma");
        EXPECT_EQ(ts.fontSize, 16);
        EXPECT_TRUE(ts.bold);
        EXPECT_EQ(ts.fillPattern, "solid");
        EXPECT_EQ(ts.fillColour, "99CCFF");
        for (int side = 0; side < 4; ++side)
            EXPECT_EQ(ts.border[side], "thin") << side;
        // C1 lies under the merge and holds no value, yet its format must be written as well.
        EXPECT_EQ(x.styleOf(s, "C1").fillColour, "99CCFF");

        EXPECT_EQ(s.text("A3"), "Widgets & <things>");
        EXPECT_TRUE(x.styleOf(s, "A3").wrap);
        EXPECT_EQ(x.styleOf(s, "A3").rotation, 90);
        EXPECT_EQ(x.styleOf(s, "A3").numberFormat, "@");
        ASSERT_TRUE(s.cell("B3").isNumber());
        EXPECT_EQ(s.cell("B3").number(), 1500);
        // A cell without a format of its own shows its column's.
        EXPECT_EQ(x.styleOf(s, "B4").numberFormat, "#,##0");
        EXPECT_EQ(x.styleOf(s, "B4").hAlign, "center");
        // The file keeps the formula without its equals sign, and the computed result beside it:
        // 1500 + 2500 = 4000.
        EXPECT_EQ(s.cell("B5").formula, "SUBTOTAL(9,B3:B4)");
        EXPECT_EQ(s.cell("B5").number(), 4000);
        EXPECT_TRUE(s.cell("C3").isNumber());
        // 1 January 2024 is 45292, so noon on the 2nd is 45293.5.
        EXPECT_DOUBLE_EQ(s.cell("C3").number(), 45293.5);
        EXPECT_TRUE(s.text("C4").isEmpty());
        EXPECT_NEAR(s.widths.value(1), 20, 0.75); // the file adds its cell padding
        EXPECT_TRUE(s.hidden.contains(4));
        EXPECT_EQ(s.header, "&L&8Printed on Mon &D at &T&R&8Page &P of &N");
        EXPECT_TRUE(s.fitToPage);
        EXPECT_EQ(s.fitToWidth, 1);
        EXPECT_EQ(s.fitToHeight, 1000);
        EXPECT_EQ(x.sheet(2).text("A1"), "second");
    }
}

TEST(WorkbookSave, ReplacesAnOldFileAndRefusesWithoutAWorkbook)
{
    QTemporaryDir dir;
    Workbook wb;
    EXPECT_THROW(wb.Save(dir.filePath("none.xlsx")), Exception);
    wb.NewFile(1);
    wb.SetCellText(1, 1, "first");
    wb.Save(dir.filePath("b.xlsx"));
    wb.SetCellText(1, 1, "second");
    // Saves to the path that already holds "first", so reading "second" proves that the old file
    // was replaced.
    EXPECT_EQ(saveAndRead(wb, dir, "b.xlsx").sheet(1).text("A1"), "second");
    EXPECT_THROW(wb.Save(dir.filePath("no/such/folder/b.xlsx")), Exception);
}

TEST(WorkbookSave, PartsAreDeflatedAtTheFastestLevelAndOtherStreamsKeepTheirs)
{
    QTemporaryDir dir;
    Workbook wb;
    wb.NewFile(1);
    // The row number makes each text and number different, so that the packing has real work and
    // its levels give different sizes.
    for (int r = 1; r <= 3000; ++r) {
        wb.SetCellText(r, 1, QStringLiteral("Text %1").arg(r));
        wb.SetCellNumber(r, 2, r * 7.0);
    }
    const QString path = dir.filePath("fast.xlsx");
    wb.Save(path);

    int error = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    ASSERT_NE(z, nullptr);
    zip_stat_t st;
    ASSERT_EQ(zip_stat(z, "xl/worksheets/sheet1.xml", 0, &st), 0);
    QByteArray xml(int(st.size), Qt::Uninitialized);
    zip_file_t *f = zip_fopen(z, "xl/worksheets/sheet1.xml", 0);
    ASSERT_NE(f, nullptr);
    // st.size is the unpacked size, and the read returns unpacked bytes. All of them are needed,
    // as they are packed again below for the comparison.
    EXPECT_EQ(zip_fread(f, xml.data(), st.size), zip_int64_t(st.size));
    zip_fclose(f);
    zip_close(z);

    const qint64 fast = deflatedSize(xml, Z_BEST_SPEED);
    const qint64 normal = deflatedSize(xml, Z_DEFAULT_COMPRESSION);
    // The levels must tell apart on this sheet, or the comparison says nothing.
    ASSERT_LT(normal * 20, fast * 19);
    // A tolerance of 1 % is well inside the gap of more than 5 % demanded above, so a sheet packed
    // at the default level cannot pass.
    EXPECT_NEAR(double(st.comp_size), double(fast), fast * 0.01);
}
