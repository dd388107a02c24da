#pragma once
#include "platform/db/pgquery.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

class TCEventDisplay;
class TDBGrid;

// The tools of the main window's Edit menu, as plain functions over a data grid. They
// know nothing of the screen the grid belongs to: only the grid, its columns and its
// dataset. A grid without a data source or dataset makes every tool do nothing.

// Where a tool shows what it is doing (panel 0 of the main status bar); an empty
// function shows nothing.
using TToolStatus = std::function<void(const QString &text)>;

// Tags of the two entries after the columns in the copy pop-up.
constexpr int kCopyAllFields = -1;
constexpr int kCopyAllRecords = -2;
// Auto-space looks at no more records than this (the first one and 2000 more).
constexpr int kAutoSpaceRecords = 2001;

// "#,##0" and "#,##0.00": "," between thousands, "." before the decimals.
QString FormatThousands(qint64 value);
QString FormatThousands(double value, int decimals);

// The grid's dataset, or null when it has no data source or dataset.
TPgQuery *GridDataSet(const TDBGrid *grid);
// The positions of the visible columns, in grid order.
QList<int> VisibleColumns(const TDBGrid &grid);
// The visible columns whose field is a 32-bit or 64-bit integer, a floating-point or a
// numeric (BCD) number: those a grand total can be taken of.
QList<int> TotalColumns(const TDBGrid &grid);

// Holds a grid's dataset still while a tool walks over its records: remembers the current
// record, detaches the scroll handlers (and, when asked, the after-open handler), freezes
// the grids on the dataset and shows the status text. ReturnToRecord goes back to the
// remembered record while it exists; the destructor puts the handlers back, releases the
// display and clears the status text however the walk ends.
class TGridWalk
{
public:
    TGridWalk(TPgQuery &dataSet, TToolStatus status = {}, const QString &text = {}, bool detachAfterOpen = false);
    ~TGridWalk();
    TGridWalk(const TGridWalk &) = delete;
    TGridWalk &operator=(const TGridWalk &) = delete;

    void ReturnToRecord();
    // The after-scroll handler that was detached.
    const TDataSetNotifyEvent &AfterScroll() const { return m_afterScroll; }
    // Lets the window repaint; raises EAbort when the dataset went away meanwhile.
    void ProcessEvents();

private:
    QPointer<TPgQuery> m_ds;
    TToolStatus m_status;
    TBookmark m_here;
    TDataSetNotifyEvent m_beforeScroll;
    TDataSetNotifyEvent m_afterScroll;
    TDataSetNotifyEvent m_afterOpen;
    bool m_detachAfterOpen;
};

// Copy Field to Clipboard. Values are neither quoted nor escaped: the text is for pasting
// into a spreadsheet.
// The current record's value of the column's field, as it is (empty without the field).
QString ColumnValueText(TDBGrid &grid, int column);
// The current record's values of the visible columns, each trimmed, joined by ",".
QString CurrentRecordCsv(TDBGrid &grid);
// A line of the visible columns' titles, then one line per record, each value trimmed and
// joined by ","; lines separated by CR LF, none after the last.
QString AllRecordsCsv(TDBGrid &grid, const TToolStatus &status = {});
// Puts the column's value (tag >= 0), the current record (kCopyAllFields) or all records
// (kCopyAllRecords) on the clipboard.
void CopyColumnToClipboard(TDBGrid *grid, int tag, const TToolStatus &status = {});

// Show/Hide Columns: flips the column's visibility.
void ToggleColumnVisible(TDBGrid *grid, int column);

// Grand Total: 'Grand total for "TITLE" = 1,234' over all records, "#,##0.00" for
// floating-point fields and "#,##0" for the others. Empty when the column has no field.
QString GrandTotalText(TDBGrid &grid, int column);
// Shows the grand total as an information message.
void ShowGrandTotal(TDBGrid *grid, int column);

// Record Count: "1,234 record(s)" into the status text, for an open dataset.
void ShowRecordCount(TDBGrid *grid, const TToolStatus &status);

// Auto-space Columns: each visible column as wide as its title in the grid's font plus 8,
// or as its widest value plus 6 among the first kAutoSpaceRecords records.
void AutoSpaceColumns(TDBGrid *grid, const TToolStatus &status = {});

// Select All: every record joins the selection of a multi-select grid over an open dataset.
void SelectAllRecords(TDBGrid *grid, const TToolStatus &status = {});

// Refresh: runs an enabled grid's dataset again, unless the screen has frozen it, and
// returns to the record that was current when a record with all the same values is still
// there, else stays on the first one. The dataset's handlers stay quiet meanwhile.
void RefreshGrid(TDBGrid *grid, const TToolStatus &status = {});

// Export: the workbook writer lives in the reports library, above this one, which
// installs it here at its registration; until then there is no export. The exporter
// writes the grid's records under the title, reports through the display and its status
// texts also through status, stops when the display is stopped, and returns false with
// the failure's text in error.
using TGridExporter = std::function<bool(TDBGrid &grid, const QString &title, TCEventDisplay &display,
                                         const TToolStatus &status, QString &error)>;
void SetGridExporter(TGridExporter exporter);
bool HasGridExporter();
// The progress splash "Exporting grid..." with its Stop, an event display on the splash,
// the exporter with its status texts in status (panel 0 of the main status bar), and
// its failure as an error message.
void ExportGridToWorkbook(TDBGrid *grid, const QString &title, const TToolStatus &status = {});
