#pragma once
#include "platform/workbook/workbook.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QTimer;
class TCEventDisplay;
class TDBGrid;
class TPgQuery;

// Hands a finished workbook file to the program the desktop opens it with. Tests
// install their own so that nothing opens; an empty opener restores the desktop's.
using TWorkbookOpener = std::function<void(const QString &path)>;
TWorkbookOpener SetWorkbookOpener(TWorkbookOpener opener);

// The workbook writer of every report and of the grid export: the house style (cell
// formats, page header, title row, criteria block, shading, borders, totals, column
// fitting) over the in-memory workbook, and the hand-over of the finished workbook to
// the user's spreadsheet program through a file in the temporary folder.
class TFlexCel
{
public:
    // Records a sheet holds under its header row: the sheet limit of the file format.
    static constexpr int SheetRecordLimit = 1048575;
    static int RecordsPerSheet();
    // For tests: a smaller limit; 0 restores the real one.
    static void SetRecordsPerSheet(int records);

    TFlexCel();
    ~TFlexCel();
    TFlexCel(const TFlexCel &) = delete;
    TFlexCel &operator=(const TFlexCel &) = delete;

    bool Cancelled = false;
    QString LastError;
    QString SheetName;
    int ColumnCount = 0;
    int CurrentRow = 0;
    int TotalRows = 0;
    QDateTime StartTime;
    int TotalsRow = 0;
    quint8 BorderFlags = 0; // 1 left, 2 right, 4 top, 8 bottom
    QList<int> SeparatorColumns;
    QList<int> SheetLastRows;
    int FmtText = -1;
    int FmtInteger = -1;
    int FmtDate = -1;
    int FmtDecimal2 = -1;
    int FmtDecimal1 = -1;
    int FmtDecimal2Alt = -1;
    int FmtBoldText = -1;
    int FmtDateTime = -1; // the grid export's date cells

    std::function<void(int max, int min, int position, int step, bool visible)> OnInitProgress;
    std::function<void(const QString &text, int position)> OnStatus;
    std::function<void(const QString &text)> OnStepProgress;
    std::function<void(const QString &text, bool raw)> OnLogLine;

    platform::Workbook &Xls() { return FXls; }
    const platform::Workbook &Xls() const { return FXls; }

    void SetCancel(bool value) { Cancelled = value; }
    void SetSheetName(const QString &name);
    void DefineFormats();
    bool PageSetup(const QString &title, int sheetCount);
    void FinishWorkbook();
    void AutoOpenReport();
    bool ExportGrid(TDBGrid &grid, const QString &title);
    int CountGridRecords(TPgQuery &dataSet);
    // The once-a-second text while a grid export runs.
    QString ExportTimerText() const;
    void ExportTimerTick();
    void StopTimer();

    void WriteTitle(const QString &title);
    void WriteCriteriaBlock(const QStringList &lines, int labelColumns);
    void WriteText(int row, int col, const QString &text, int hAlign = 0);
    void WriteInteger(int row, int col, qint64 value, int zeroColour = -1);
    // A number cell in one of the formats above (FmtDecimal2 and the like).
    void WriteNumber(int row, int col, double value, int format);
    void WriteDate(int row, int col, const QDateTime &value);
    void WriteMergedCell(int row, int col, int lastRow, int lastCol, bool centred, const QString &text, int vAlign,
                         int fill, int baseFormat, bool wrap);
    void WriteSectionHeading(const QString &text, int row, int firstCol, int lastCol);
    void WriteCentredHeading(const QString &text, int row, int firstCol, int lastCol);

    void ApplyBorderFlags(int style, int colour, platform::CellFormat &format) const;
    // fontColour is a colour value (0xRRGGBB), matched to the nearest palette entry.
    void ShadeRange(int fontSize, quint32 fontColour, int fill, int firstRow, int lastRow, int firstCol, int lastCol,
                    int hAlign, bool bold);
    void FormatHeaderCells(int firstCol, int firstRow, int lastCol, int lastRow, int fill, bool bold, int fontSize,
                           bool centred, bool leftBorder, bool rightBorder);
    void RotateRange(int firstRow, int lastRow, int firstCol, int lastCol, int rotation, int fill, bool bold);
    void DrawBox(int firstCol, int firstRow, int lastCol, int lastRow, bool leftEdge);
    void DrawSeparators(int firstRow, int lastRow);
    void HighlightCells(int col, int firstRow, int lastRow, int fill, int fontColour, bool force);
    void ShadeEvenRows(int firstRow, int lastRow, int firstCol, int lastCol, int fill);
    void AutoFitColumns(int columnCount, bool allSheets);
    static QString ColumnLetters(int col);

    // The file AutoOpenReport saved last (empty before).
    const QString &SavedFile() const { return FSavedFile; }

protected:
    void Status(const QString &text, int position = -1);
    void InitProgress(int max, int min, int position, int step, bool visible);
    void StepProgress(const QString &text = QString());
    void LogLine(const QString &text, bool raw = false);

private:
    // The cell's effective format with one side's border set thin black.
    void addBorder(int row, int col, int side);
    void fitSheet(int columnCount);

    platform::Workbook FXls;
    std::unique_ptr<QTimer> FTimer;
    QString FSavedFile;
};

// Binds the writer's four events to a display; a stop asked on the display sets the
// writer's cancel flag at the next step.
void BindEventDisplay(TFlexCel &writer, TCEventDisplay &display);

// Exports a grid into a workbook through a writer bound to the display: the main
// window's export, installed in the core at registration.
// Status texts go to the display and to status as well.
bool ExportGridThroughDisplay(TDBGrid &grid, const QString &title, TCEventDisplay &display,
                              const std::function<void(const QString &text)> &status, QString &error);
