/*
 * Writes spreadsheet workbooks cell by cell, saves them in a private folder and has them opened.
 * ExportGrid runs the whole path: count the records, PageSetup, headers, a row per record, column
 * widths, AutoOpenReport. PageSetup comes before other writing because it creates the workbook and
 * the Fmt handles. The range helpers read a cell's format, change a copy and register it as a new
 * handle, so a later helper builds on or replaces what an earlier one left. Status and progress
 * leave through callbacks, which BindEventDisplay ties to a display that can also cancel.
 */
#include "reports/workbook/uFlexCel.h"

#include "core/dialogs/uMessageDlg.h"
#include "core/grid/uGridTools.h"
#include "core/shell/uEventDisplay.h"
#include "platform/os/privatetemp.h"
#include "platform/exception.h"
#include "platform/grid/dbgrid.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <optional>

using platform::CellFormat;

namespace {

// Zero stands for no setting of its own, so the full SheetRecordLimit applies. The value is shared
// by all writers in the process.
int gRecordsPerSheet = 0;

// A static inside the function exists by its first use, whatever order the source files are
// initialised in. It is returned by reference so that SetWorkbookOpener can replace it in place.
TWorkbookOpener &opener()
{
    static TWorkbookOpener o;
    return o;
}

void openWithDesktop(const QString &path)
{
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        throw Exception(QStringLiteral("No program opens the workbook."));
}

CellFormat tahoma(const platform::Workbook &xls, int pointSize)
{
    CellFormat f = xls.Format(platform::Workbook::DefaultFormat);
    f.fontName = QStringLiteral("Tahoma");
    // The size is held in twentieths of a point: 8 points become 160.
    f.fontSize = pointSize * 20;
    return f;
}

void setSolidFill(CellFormat &f, int fill)
{
    f.fillPattern = platform::FillSolid;
    f.fillColour = fill;
}

// The value of a date or timestamp field for a date cell, to the second. The server's
// text ("2024-03-01 07:08:09.5", "2024-03-01") is cut up directly: going through a local
// date-time asks the system for the time zone on every value. No zone is attached, so
// the cell shows the stored wall-clock time.
QDateTime dateTimeValue(const TField &field)
{
    const QString raw = field.AsString();
    // Reads a fixed run of digits. A short text or another character gives -1, which as a month,
    // day or part of a time makes the Qt value invalid and leads to the slower conversion below.
    const auto number = [&](int from, int count) {
        int value = 0;
        for (int i = from; i < from + count; ++i) {
            if (i >= raw.size() || !raw[i].isDigit())
                return -1;
            value = value * 10 + raw[i].digitValue();
        }
        return value;
    };
    const QDate day = raw.size() >= 10 && raw[4] == u'-' && raw[7] == u'-'
                          ? QDate(number(0, 4), number(5, 2), number(8, 2))
                          : QDate();
    if (day.isValid() && raw.size() == 10)
        return QDateTime(day, QTime(0, 0), Qt::UTC);
    // The character after the seconds must not be a digit; whatever else follows is dropped, so
    // "07:08:09.5" becomes 07:08:09.
    if (day.isValid() && raw.size() >= 19 && raw[10] == u' ' && raw[13] == u':' && raw[16] == u':'
        && (raw.size() == 19 || !raw[19].isDigit())) {
        const QTime time(number(11, 2), number(14, 2), number(17, 2));
        if (time.isValid())
            return QDateTime(day, time, Qt::UTC);
    }
    // Other text goes through the field's own conversion. Its date and time parts are then taken
    // as they stand and merely labelled UTC, so the hour does not shift.
    const QDateTime value = field.AsDateTime();
    return QDateTime(value.date(), QTime(value.time().hour(), value.time().minute(), value.time().second()),
                     Qt::UTC);
}

} // namespace

// Returns the opener that was in place so that a caller can put it back. Setting an empty function
// brings back the desktop's own program.
TWorkbookOpener SetWorkbookOpener(TWorkbookOpener o)
{
    return std::exchange(opener(), std::move(o));
}

int TFlexCel::RecordsPerSheet()
{
    return gRecordsPerSheet > 0 ? gRecordsPerSheet : SheetRecordLimit;
}

void TFlexCel::SetRecordsPerSheet(int records)
{
    // A negative value ends up as 0 and thus as the default; a value above the limit is cut to it.
    gRecordsPerSheet = std::clamp(records, 0, int(SheetRecordLimit));
}

TFlexCel::TFlexCel() : FTimer(std::make_unique<QTimer>())
{
    FTimer->setInterval(1000);
    // The tick refreshes the status once a second, but only while the timer runs and events are
    // processed. ExportGrid starts it and must stop it on both ways out.
    QObject::connect(FTimer.get(), &QTimer::timeout, [this] { ExportTimerTick(); });
}

TFlexCel::~TFlexCel()
{
    FTimer->stop();
    FXls.Close();
}

void TFlexCel::Status(const QString &text, int position)
{
    // An unset callback is skipped here and in the three methods below, since calling an empty
    // std::function throws.
    if (OnStatus)
        OnStatus(text, position);
}

void TFlexCel::InitProgress(int max, int min, int position, int step, bool visible)
{
    if (OnInitProgress)
        OnInitProgress(max, min, position, step, visible);
}

void TFlexCel::StepProgress(const QString &text)
{
    if (OnStepProgress)
        OnStepProgress(text);
}

void TFlexCel::LogLine(const QString &text, bool raw)
{
    if (OnLogLine)
        OnLogLine(text, raw);
}

void TFlexCel::StopTimer()
{
    FTimer->stop();
}

// Keeps the member and the active sheet's name in step. SheetName later supplies the name of the
// file.
void TFlexCel::SetSheetName(const QString &name)
{
    SheetName = name;
    FXls.SetActiveSheetName(name);
}

void TFlexCel::DefineFormats()
{
    // One format is altered step by step, and each handle keeps the settings of its moment. The
    // order matters: date and decimal formats take the centring over from the integer format, and
    // bold is switched off again before the date-time format.
    CellFormat f = tahoma(FXls, 8);
    f.numberFormat = QStringLiteral("@");
    f.hAlign = platform::HAlignGeneral;
    FmtText = FXls.AddFormat(f);
    f.numberFormat = QStringLiteral("#,##0");
    f.hAlign = platform::HAlignCentre;
    FmtInteger = FXls.AddFormat(f);
    f.numberFormat = QStringLiteral("dd/mm/yyyy");
    FmtDate = FXls.AddFormat(f);
    f.numberFormat = QStringLiteral("#,##0.00");
    FmtDecimal2 = FXls.AddFormat(f);
    f.numberFormat = QStringLiteral("#,##0.0");
    FmtDecimal1 = FXls.AddFormat(f);
    f.numberFormat = QStringLiteral("#,##0.00");
    FmtDecimal2Alt = FXls.AddFormat(f);
    f.numberFormat = QStringLiteral("@");
    f.hAlign = platform::HAlignGeneral;
    f.bold = true;
    FmtBoldText = FXls.AddFormat(f);
    f.bold = false;
    f.hAlign = platform::HAlignCentre;
    f.numberFormat = QStringLiteral("dd/mm/yyyy hh:mm:ss");
    FmtDateTime = FXls.AddFormat(f);
}

// Starts a new workbook with its formats and sheet names and leaves the first sheet active.
// Returns false with LastError set when a step fails, so the caller has to test the result.
bool TFlexCel::PageSetup(const QString &title, int sheetCount)
{
    try {
        Status(QStringLiteral("Page setup..."));
        QString base = title.trimmed();
        if (base.isEmpty())
            base = QStringLiteral("[no name]");
        // Room for "-" and two sheet letters within the sheet name's 31 characters.
        base = base.left(platform::Workbook::MaxSheetNameLength - 3);
        FXls.NewFile(sheetCount);
        // Follows NewFile so that the Fmt handles belong to the workbook just created.
        DefineFormats();
        // The C locale gives an English weekday whatever language the system uses.
        FXls.SetPageHeader(QStringLiteral("&L&8Printed on ") + QLocale::c().toString(QDate::currentDate(), QStringLiteral("ddd"))
                           + QStringLiteral(" &D at &T") + QStringLiteral("&R&8Page &P of &N"));
        FXls.SetPrintFit(1, 1000, true);
        for (int i = 1; i <= sheetCount; ++i) {
            FXls.SetActiveSheet(i);
            // Three sheets titled Stock become Stock-A, Stock-B and Stock-C. SheetName keeps the
            // last of them, even though sheet 1 is made active afterwards.
            SetSheetName(base + QLatin1Char('-') + ColumnLetters(i));
        }
        FXls.SetActiveSheet(1);
        return true;
    } catch (const std::exception &e) {
        LastError = ExceptionText(e);
        return false;
    }
}

void TFlexCel::FinishWorkbook()
{
    // A failed save throws out of here, so the completed status and the cleared error are reached
    // only with a workbook on disk. The caller has to catch.
    AutoOpenReport();
    Status(QStringLiteral("Completed"));
    LastError.clear();
}

void TFlexCel::AutoOpenReport()
{
    try {
        // The user's own folder: an earlier run's workbooks are cleared there and nowhere
        // else, and each run's file has a name of its own.
        QDir dir(platform::PrivateTempFolder());
        for (const QString &name : dir.entryList({QStringLiteral("*-A.*.xlsx")}, QDir::Files))
            QFile::remove(dir.filePath(name)); // one still open elsewhere stays
        // The file is named after the last sheet; the active one takes that name unless
        // another sheet has it already.
        bool taken = false;
        // Spreadsheet programs do not tell sheet names apart by case, so the comparison ignores
        // it. The active sheet is left out, as it may already bear the name.
        for (int i = 1; i <= FXls.SheetCount(); ++i)
            if (i != FXls.ActiveSheet() && FXls.SheetName(i).compare(SheetName, Qt::CaseInsensitive) == 0)
                taken = true;
        if (!taken)
            FXls.SetActiveSheetName(SheetName);
        const QString path =
            platform::NewPrivateTempFile(platform::Workbook::CleanSheetName(SheetName), QStringLiteral(".xlsx"));
        FXls.Save(path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        // Set once the file is written and its permissions are requested, so the opener below gets
        // the path of a finished workbook.
        FSavedFile = path;
    } catch (const std::exception &e) {
        throw Exception(QStringLiteral("TFlexCel.AutoOpenReport: ") + ExceptionText(e));
    }
    // The workbook is written: a machine with no program for it gets told where it is,
    // not that the export failed.
    try {
        if (opener())
            opener()(FSavedFile);
        else
            openWithDesktop(FSavedFile);
    } catch (const std::exception &e) {
        ShowInformation(ExceptionText(e) + QStringLiteral("\n\nThe workbook was saved as \"%1\".")
                                               .arg(QDir::toNativeSeparators(FSavedFile)));
    }
}

// Opens a closed dataset as a side effect and leaves it open.
int TFlexCel::CountGridRecords(TPgQuery &dataSet)
{
    // A filtered dataset counts only the records it shows.
    if (!dataSet.Active())
        dataSet.Open();
    return dataSet.RecordCount();
}

QString TFlexCel::ExportTimerText() const
{
    // A clock set back gives 0 instead of a negative time, and so does an unset start. 125 seconds
    // read 02:05; minutes are not split into hours, so 3725 seconds read 62:05.
    const qint64 seconds = StartTime.isValid() ? std::max<qint64>(0, StartTime.secsTo(QDateTime::currentDateTime())) : 0;
    const QString elapsed = QStringLiteral("%1:%2").arg(seconds / 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    const QString row = QStringLiteral(" elapsed  [row ") + FormatThousands(qint64(CurrentRow)) + QLatin1Char(']');
    // Without a known total the percentage is left out, which also avoids dividing by zero. Row
    // 250 of 1000 gives 25.0%.
    if (TotalRows > 0)
        return QStringLiteral("Exporting ") + QString::number(double(CurrentRow) / TotalRows * 100.0, 'f', 1)
               + QStringLiteral("%  ") + elapsed + row;
    return QStringLiteral("Exporting ") + elapsed + row;
}

void TFlexCel::ExportTimerTick()
{
    Status(ExportTimerText());
}

// Exports the visible columns and the records of a grid, split over as many sheets as the record
// limit demands. Returns false with LastError set on failure. Declining the question about too
// many records counts as success, although no workbook is made.
bool TFlexCel::ExportGrid(TDBGrid &grid, const QString &title)
{
    // Declared outside the try so that the catch can still return the grid to its record.
    std::optional<TGridWalk> walk;
    try {
        TPgQuery *ds = GridDataSet(&grid);
        if (!ds)
            throw Exception(QStringLiteral("The grid has no data to export."));
        CurrentRow = 0;
        TotalRows = CountGridRecords(*ds);
        InitProgress(TotalRows, 0, 0, 1, true);
        // Holds the record and the scroll handlers, and keeps the grids still, until the
        // export ends however it ends.
        walk.emplace(*ds);

        const int limit = RecordsPerSheet();
        if (TotalRows > limit
            && !Confirm(QStringLiteral("A spreadsheet can only hold %1 rows on a sheet. This grid contains %2 records.")
                            .arg(FormatThousands(qint64(limit)), FormatThousands(qint64(TotalRows)))
                        + QStringLiteral("\n\nDo you want to continue?")))
            return true;

        // Rounds up: 2500 records at 1000 per sheet give (2500 + 999) / 1000 = 3. An empty grid
        // still gets one sheet for its headers.
        const int sheets = std::max(1, (TotalRows + limit - 1) / limit);
        if (!PageSetup(title, sheets))
            throw Exception(LastError);
        // Zero marks a sheet no record has reached yet; the loop that draws the boxes skips it.
        SheetLastRows = QList<int>(sheets, 0);
        CurrentRow = 1;

        Status(QStringLiteral("Creating column headers..."));
        enum Kind { Text, Integer, Number, DateTime };
        QList<TField *> fields;
        QList<Kind> kinds;
        const QList<int> visible = VisibleColumns(grid);
        for (int s = 1; s <= sheets; ++s) {
            FXls.SetActiveSheet(s);
            int n = 1;
            for (int i : visible) {
                const TDBGridColumn &column = grid.Columns(i);
                TField *field = ds->FindField(column.FieldName());
                const TFieldType type = field ? field->DataType() : ftUnknown;
                // The columns are the same on each sheet, so the lists are filled once; doing it
                // again would add every column a second time. A column without a matching field
                // goes in as null and is written as empty cells.
                if (s == 1) {
                    fields.append(field);
                    // Sums and counts arrive as bigint or numeric: they are numbers too.
                    kinds.append(type == ftDate || type == ftDateTime ? DateTime
                                 : IsIntegerFieldType(type)           ? Integer
                                 : IsFloatFieldType(type)             ? Number
                                                                      : Text);
                }
                FXls.SetCellText(1, n, column.Title());
                int format = -1;
                if (IsDateTimeFieldType(type))
                    format = FmtDate;
                else if (IsFloatFieldType(type))
                    format = FmtDecimal2;
                else if (IsIntegerFieldType(type))
                    format = FmtInteger;
                else if (type == ftString)
                    format = FmtText;
                // The format is set for the whole column, so number and text cells need none of
                // their own. Minus one stands for a type without a format here.
                FXls.SetColumnFormatHandle(n, format);
                ++n;
            }
            BorderFlags = 15;
            if (!visible.isEmpty())
                ShadeRange(8, 0x000000, 37, 1, 1, 1, int(visible.size()), 0, true);
        }
        const int columns = int(visible.size());

        Status(QStringLiteral("Exporting data..."));
        ds->First();
        StartTime = QDateTime::currentDateTime();
        FTimer->start();
        FXls.SetActiveSheet(1);
        int sheet = 1;
        int written = 0;
        while (!ds->Eof()) {
            // CurrentRow includes the header, so with a limit of 1000 a sheet is full at 1001.
            // Testing before a record is written, not after, avoids moving past the last sheet
            // when the records fill it exactly.
            if (CurrentRow == limit + 1) {
                SheetLastRows[sheet - 1] = CurrentRow;
                FXls.SetActiveSheet(++sheet);
                CurrentRow = 1;
            }
            const int row = CurrentRow + 1;
            for (int n = 0; n < columns; ++n) {
                TField *f = fields[n];
                if (!f || f->IsNull())
                    FXls.SetCellText(row, n + 1, QString());
                else if (kinds[n] == DateTime) {
                    FXls.SetCellDate(row, n + 1, dateTimeValue(*f));
                    // Overrides the column's date format, which would hide the time of day.
                    FXls.SetCellFormatHandle(row, n + 1, FmtDateTime);
                } else if (kinds[n] == Integer)
                    FXls.SetCellNumber(row, n + 1, double(f->AsLargeInt()));
                else if (kinds[n] == Number)
                    FXls.SetCellNumber(row, n + 1, f->AsFloat());
                else
                    FXls.SetCellText(row, n + 1, f->AsString());
            }
            ++CurrentRow;
            ++written;
            ds->Next();
            StepProgress();
            walk->ProcessEvents();
            // Stop ends the export after this record; the workbook keeps what is there.
            if (Cancelled)
                break;
        }
        // The last sheet used is not closed by the change of sheet above, so its final row is
        // noted here, also after a stop.
        SheetLastRows[sheet - 1] = CurrentRow;
        for (int s = 1; s <= sheets; ++s) {
            if (SheetLastRows[s - 1] < 1)
                continue;
            FXls.SetActiveSheet(s);
            // The box starts below the header. Without records the last row is 1, and just the
            // line under the header is drawn.
            if (columns > 0)
                DrawBox(1, 2, columns, SheetLastRows[s - 1], false);
        }

        // The record is restored before the walk is released, since the walk is what remembers it.
        walk->ReturnToRecord();
        walk.reset();
        FTimer->stop();

        // Runs after the data is in place because the widths depend on it, and leaves the last
        // sheet active, whose name the file takes.
        AutoFitColumns(columns, true);
        Status(QStringLiteral("Exported ") + FormatThousands(qint64(written)) + QStringLiteral(" rows in ")
               + FormatThousands(StartTime.msecsTo(QDateTime::currentDateTime()) / 1000.0, 1)
               + QStringLiteral(" second(s)"));
        AutoOpenReport();
        LastError.clear();
        return true;
    } catch (const std::exception &e) {
        // An error before the walk began leaves nothing to restore. Stopping a timer that never
        // started does no harm.
        if (walk) {
            walk->ReturnToRecord();
            walk.reset();
        }
        FTimer->stop();
        LastError = ExceptionText(e);
        return false;
    }
}

// --- cell writers ---------------------------------------------------------------------------

void TFlexCel::WriteTitle(const QString &title)
{
    // Expects CurrentRow to be 1, as the shading and the merge below are fixed to row 1. It does
    // not move CurrentRow.
    FXls.SetCellText(CurrentRow, 1, title);
    BorderFlags = 15;
    ShadeRange(16, 0x000000, 37, 1, 1, 1, ColumnCount, 0, true);
    // The format of -1 builds on the shading just applied, and the empty text leaves the title
    // alone; the shading therefore has to come first.
    WriteMergedCell(1, 1, 1, ColumnCount, false, QString(), platform::VAlignBottom, -1, -1, true);
}

// Writes label and value pairs, one per row, starting at CurrentRow and leaving it below the
// block. "A: 1 | B: 2" takes two rows, a blank line none. The label covers labelColumns columns,
// the value the rest up to ColumnCount.
void TFlexCel::WriteCriteriaBlock(const QStringList &lines, int labelColumns)
{
    const int firstRow = CurrentRow;
    for (const QString &line : lines) {
        QString rest = line.trimmed();
        while (!rest.isEmpty()) {
            // One pair runs to the first "|"; its label to the first ":" inside it.
            const int bar = int(rest.indexOf(u'|'));
            const QString pair = bar < 0 ? rest : rest.left(bar);
            rest = bar < 0 ? QString() : rest.mid(bar + 1).trimmed();
            const int colon = int(pair.indexOf(u':'));
            const QString label = colon < 0 ? QString() : pair.left(colon + 1).trimmed();
            // Cuts at the first colon only, so "Date: 01/03/2024 07:08:09" keeps its time. Without
            // a colon the position is -1, mid starts at 0 and the whole text is the value.
            const QString value = pair.mid(colon + 1).trimmed();
            WriteMergedCell(CurrentRow, 1, CurrentRow, labelColumns, false, label, platform::VAlignBottom, 35,
                            FmtBoldText, true);
            WriteMergedCell(CurrentRow, labelColumns + 1, CurrentRow, ColumnCount, false, value, platform::VAlignBottom,
                            35, FmtText, true);
            ++CurrentRow;
        }
    }
    if (CurrentRow > firstRow)
        DrawBox(1, firstRow, ColumnCount, CurrentRow - 1, false);
}

void TFlexCel::WriteText(int row, int col, const QString &text, int hAlign)
{
    FXls.SetCellText(row, col, text);
    // An alignment of 0 uses the ready text format; another value gets a copy with that alignment.
    if (hAlign == 0) {
        FXls.SetCellFormatHandle(row, col, FmtText);
        return;
    }
    CellFormat f = FXls.Format(FmtText);
    f.hAlign = hAlign;
    FXls.SetCellFormatHandle(row, col, FXls.AddFormat(f));
}

void TFlexCel::WriteInteger(int row, int col, qint64 value, int zeroColour)
{
    // Cells hold doubles, which are exact for whole numbers up to 2 to the power of 53.
    FXls.SetCellNumber(row, col, double(value));
    // A zero can get its own font colour so that it stands back among the figures; -1 treats it
    // like other values.
    if (value == 0 && zeroColour != -1) {
        CellFormat f = FXls.Format(FmtInteger);
        f.fontColour = zeroColour;
        FXls.SetCellFormatHandle(row, col, FXls.AddFormat(f));
        return;
    }
    FXls.SetCellFormatHandle(row, col, FmtInteger);
}

void TFlexCel::WriteNumber(int row, int col, double value, int format)
{
    FXls.SetCellNumber(row, col, value);
    FXls.SetCellFormatHandle(row, col, format);
}

void TFlexCel::WriteDate(int row, int col, const QDateTime &value)
{
    FXls.SetCellDate(row, col, value);
    FXls.SetCellFormatHandle(row, col, FmtDate);
}

void TFlexCel::WriteMergedCell(int row, int col, int lastRow, int lastCol, bool centred, const QString &text, int vAlign,
                               int fill, int baseFormat, bool wrap)
{
    FXls.MergeCells(row, col, lastRow, lastCol);
    // A negative baseFormat builds on what the cell already shows. In the same way a fill of -1,
    // centred set to false and an empty text each leave that part as it was, while vertical
    // alignment and wrapping are set regardless.
    CellFormat f = FXls.Format(baseFormat >= 0 ? baseFormat : FXls.EffectiveFormatHandle(row, col));
    f.vAlign = vAlign;
    f.wrap = wrap;
    if (centred)
        f.hAlign = platform::HAlignCentre;
    if (fill != -1)
        setSolidFill(f, fill);
    FXls.SetCellFormatHandle(row, col, FXls.AddFormat(f));
    if (!text.isEmpty())
        FXls.SetCellText(row, col, text);
}

void TFlexCel::WriteSectionHeading(const QString &text, int row, int firstCol, int lastCol)
{
    FXls.SetCellText(row, firstCol, text);
    CellFormat f = tahoma(FXls, 11);
    f.bold = true;
    f.fontColour = 1;
    for (auto &b : f.borders)
        b = {platform::BorderThin, 1};
    setSolidFill(f, 37);
    f.wrap = true;
    f.vAlign = platform::VAlignBottom;
    const int handle = FXls.AddFormat(f);
    // The format goes to each cell of the range, not just the first, because the outer lines of a
    // merged area come from the cells along its edge.
    for (int c = firstCol; c <= lastCol; ++c)
        FXls.SetCellFormatHandle(row, c, handle);
    FXls.MergeCells(row, firstCol, row, lastCol);
}

void TFlexCel::WriteCentredHeading(const QString &text, int row, int firstCol, int lastCol)
{
    FXls.SetCellText(row, firstCol, text);
    CellFormat f = tahoma(FXls, 11);
    f.bold = true;
    f.fontColour = 1;
    // Lines above and below only, where WriteSectionHeading draws them on all sides.
    f.borders[platform::BorderTop] = {platform::BorderThin, 1};
    f.borders[platform::BorderBottom] = {platform::BorderThin, 1};
    setSolidFill(f, 37);
    f.hAlign = platform::HAlignCentre;
    f.wrap = true;
    f.vAlign = platform::VAlignBottom;
    const int handle = FXls.AddFormat(f);
    for (int c = firstCol; c <= lastCol; ++c)
        FXls.SetCellFormatHandle(row, c, handle);
    FXls.MergeCells(row, firstCol, row, lastCol);
}

// --- range formatting -----------------------------------------------------------------------

void TFlexCel::ApplyBorderFlags(int style, int colour, CellFormat &format) const
{
    // Each bit of BorderFlags stands for a side: 15 draws all four, 12 just top and bottom. A side
    // without its bit keeps what the format has.
    static const int sides[4][2] = {{1, platform::BorderLeft}, {2, platform::BorderRight}, {4, platform::BorderTop},
                                    {8, platform::BorderBottom}};
    for (const auto &[bit, side] : sides)
        if (BorderFlags & bit)
            format.borders[size_t(side)] = {style, colour};
}

// Replaces the look of the cells and uses BorderFlags as last set, so callers set the flags first.
// The font colour is an RGB value mapped to the palette, the fill already a palette index.
void TFlexCel::ShadeRange(int fontSize, quint32 fontColour, int fill, int firstRow, int lastRow, int firstCol,
                          int lastCol, int hAlign, bool bold)
{
    CellFormat style = tahoma(FXls, fontSize);
    style.fontColour = platform::NearestPaletteIndex(fontColour);
    style.bold = bold;
    ApplyBorderFlags(platform::BorderThin, 1, style);
    setSolidFill(style, fill);
    style.hAlign = hAlign;
    for (int r = firstRow; r <= lastRow; ++r)
        for (int c = firstCol; c <= lastCol; ++c) {
            CellFormat f = style;
            // The number format is the one setting kept from the cell, and since it can differ
            // between cells each needs a format of its own.
            f.numberFormat = FXls.Format(FXls.EffectiveFormatHandle(r, c)).numberFormat;
            FXls.SetCellFormatHandle(r, c, FXls.AddFormat(f));
        }
}

// Gives all cells one common format and keeps nothing of the old one, number format included, so
// it belongs after the texts and merges but before lines added by DrawBox.
void TFlexCel::FormatHeaderCells(int firstCol, int firstRow, int lastCol, int lastRow, int fill, bool bold, int fontSize,
                                 bool centred, bool leftBorder, bool rightBorder)
{
    CellFormat f = tahoma(FXls, fontSize);
    f.fontColour = 1;
    f.bold = bold;
    if (centred)
        f.hAlign = platform::HAlignCentre;
    f.borders[platform::BorderTop] = {platform::BorderThin, 1};
    f.borders[platform::BorderBottom] = {platform::BorderThin, 1};
    if (leftBorder)
        f.borders[platform::BorderLeft] = {platform::BorderThin, 1};
    if (rightBorder)
        f.borders[platform::BorderRight] = {platform::BorderThin, 1};
    setSolidFill(f, fill);
    const int handle = FXls.AddFormat(f);
    for (int r = firstRow; r <= lastRow; ++r)
        for (int c = firstCol; c <= lastCol; ++c)
            FXls.SetCellFormatHandle(r, c, handle);
}

void TFlexCel::RotateRange(int firstRow, int lastRow, int firstCol, int lastCol, int rotation, int fill, bool bold)
{
    for (int r = firstRow; r <= lastRow; ++r)
        for (int c = firstCol; c <= lastCol; ++c) {
            CellFormat f = FXls.Format(FXls.EffectiveFormatHandle(r, c));
            f.rotation = rotation;
            // Bold is only ever added; false leaves cells that are bold already as they are.
            if (bold)
                f.bold = true;
            if (fill != -1)
                f.fillColour = fill;
            f.fillPattern = platform::FillSolid;
            FXls.SetCellFormatHandle(r, c, FXls.AddFormat(f));
        }
}

// Adds one line and keeps the rest of the format. Writing the cell again with WriteText or
// WriteInteger would replace the format and lose the line.
void TFlexCel::addBorder(int row, int col, int side)
{
    CellFormat f = FXls.Format(FXls.EffectiveFormatHandle(row, col));
    f.borders[size_t(side)] = {platform::BorderThin, 1};
    FXls.SetCellFormatHandle(row, col, FXls.AddFormat(f));
}

// Draws the bottom, the right and, if asked, the left edge. There is no top line: a header row
// above supplies it with its own lower border.
void TFlexCel::DrawBox(int firstCol, int firstRow, int lastCol, int lastRow, bool leftEdge)
{
    for (int c = firstCol; c <= lastCol; ++c)
        addBorder(lastRow, c, platform::BorderBottom);
    for (int r = firstRow; r <= lastRow; ++r) {
        addBorder(r, lastCol, platform::BorderRight);
        if (leftEdge)
            addBorder(r, firstCol, platform::BorderLeft);
    }
}

void TFlexCel::DrawSeparators(int firstRow, int lastRow)
{
    for (int c : SeparatorColumns)
        for (int r = firstRow; r <= lastRow; ++r)
            addBorder(r, c, platform::BorderRight);
    // The list serves one block; the next caller has to fill it anew.
    SeparatorColumns.clear();
}

void TFlexCel::HighlightCells(int col, int firstRow, int lastRow, int fill, int fontColour, bool force)
{
    for (int r = firstRow; r <= lastRow; ++r) {
        CellFormat f = FXls.Format(FXls.EffectiveFormatHandle(r, col));
        // Without force a cell that already has a fill keeps both its fill and its font colour, so
        // an earlier highlight wins.
        if (!force && f.fillPattern != platform::FillNone)
            continue;
        f.fontColour = fontColour;
        if (fill == -1) {
            f.fillPattern = platform::FillNone;
            f.fillColour = 0;
        } else {
            setSolidFill(f, fill);
        }
        FXls.SetCellFormatHandle(r, col, FXls.AddFormat(f));
    }
}

void TFlexCel::ShadeEvenRows(int firstRow, int lastRow, int firstCol, int lastCol, int fill)
{
    for (int r = firstRow; r <= lastRow; ++r) {
        // Goes by the row number on the sheet, not by the position in the block: rows 5 to 9 shade
        // 6 and 8.
        if (r % 2 != 0)
            continue;
        for (int c = firstCol; c <= lastCol; ++c) {
            CellFormat f = FXls.Format(FXls.EffectiveFormatHandle(r, c));
            setSolidFill(f, fill);
            FXls.SetCellFormatHandle(r, c, FXls.AddFormat(f));
        }
    }
}

void TFlexCel::fitSheet(int columnCount)
{
    std::vector<double> factors(size_t(std::max(columnCount, 0)), 0.0);
    for (int c = 1; c <= columnCount; ++c) {
        // Hidden columns keep the factor 0 from the vector.
        if (FXls.ColumnHidden(c))
            continue;
        double factor = 1.1;
        if (TotalsRow > 0) {
            const int own = FXls.CellFormatHandle(TotalsRow, c);
            if (own >= 0) {
                // Columns with integer or two-decimal totals get more room, as a sum can be wider
                // than the figures above it. The texts must match those in DefineFormats, or the
                // column falls back to 1.1.
                const QString &nf = FXls.Format(own).numberFormat;
                if (nf == QLatin1String("#,##0.00") || nf == QLatin1String("#,##0"))
                    factor = 1.5;
            }
        }
        factors[size_t(c - 1)] = factor;
    }
    FXls.AutoFitColumns(factors);
}

// With allSheets the last sheet is left active, and the same TotalsRow is applied to each sheet.
void TFlexCel::AutoFitColumns(int columnCount, bool allSheets)
{
    Status(QStringLiteral("Auto-fitting columns..."));
    if (!allSheets) {
        fitSheet(columnCount);
        return;
    }
    for (int s = 1; s <= FXls.SheetCount(); ++s) {
        FXls.SetActiveSheet(s);
        fitSheet(columnCount);
    }
}

QString TFlexCel::ColumnLetters(int col)
{
    if (col < 1)
        return QString();
    if (col <= 26)
        return QString(QChar(u'A' + col - 1));
    // Covers two letters, up to ZZ at 702. Column 27 gives 26 / 26 - 1 = 0 and 26 % 26 = 0, so AA;
    // column 52 gives AZ.
    return QString(QChar(u'A' + (col - 1) / 26 - 1)) + QChar(u'A' + (col - 1) % 26);
}

// The callbacks keep plain pointers to the writer and the display, so both must stay in place for
// as long as the writer reports anything.
void BindEventDisplay(TFlexCel &writer, TCEventDisplay &display)
{
    TFlexCel *w = &writer;
    TCEventDisplay *d = &display;
    writer.OnInitProgress = [d](int max, int min, int position, int step, bool visible) {
        d->InitProgress(max, min, position, step, visible);
    };
    writer.OnStatus = [d](const QString &text, int position) { d->SetStatus(text, position); };
    writer.OnStepProgress = [w, d](const QString &text) {
        d->StepProgress(text);
        // The stop is asked for here and nowhere else, so a loop that does not call StepProgress
        // cannot be cancelled through the display.
        if (d->Stopped())
            w->SetCancel(true);
    };
    writer.OnLogLine = [d](const QString &text, bool raw) { d->AddLogLine(text, raw); };
}

// Runs a grid export with a writer that lives for this call only, and has the signature
// SetGridExporter is given at registration.
bool ExportGridThroughDisplay(TDBGrid &grid, const QString &title, TCEventDisplay &display,
                              const std::function<void(const QString &text)> &status, QString &error)
{
    TFlexCel writer;
    BindEventDisplay(writer, display);
    // Comes after BindEventDisplay, which sets OnStatus itself and would replace this version. The
    // text goes to both receivers, and without a status function the display alone gets it.
    if (status)
        writer.OnStatus = [d = &display, status](const QString &text, int position) {
            status(text);
            d->SetStatus(text, position);
        };
    const bool ok = writer.ExportGrid(grid, title);
    error = writer.LastError;
    return ok;
}
