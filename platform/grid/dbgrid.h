#pragma once
#include "platform/db/dbdatasource.h"
#include "platform/db/pgquery.h"

#include <QBrush>
#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTableView>

#include <functional>
#include <memory>
#include <vector>

class TDBGrid;
class TDBGridModel;

// One column of a data grid: the field it shows and how. Columns belong to their grid;
// changing a property shows at once.
class TDBGridColumn
{
public:
    TDBGrid *Grid() const { return m_grid; }
    // Position in the grid, 0-based.
    int Index() const;

    const QString &FieldName() const { return m_fieldName; }
    void SetFieldName(const QString &name);
    // The field name until a title is given.
    QString Title() const { return m_title.isEmpty() ? m_fieldName : m_title; }
    void SetTitle(const QString &title);
    // Pixels; kept while the column is hidden.
    int Width() const { return m_width; }
    void SetWidth(int width);
    // A width the user chose (dragged, auto-spaced or kept in the saved layout): the
    // grid's sizing on first show leaves it alone.
    void SetUserWidth(int width);
    // False until the column was sized to its values once, or the user set its width.
    bool WidthSettled() const { return m_widthSettled; }
    // True once the user chose the width: no later result resizes the column.
    bool UserWidth() const { return m_userWidth; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);
    // Kept with the layout; flat result sets have nothing to expand.
    bool Expanded() const { return m_expanded; }
    void SetExpanded(bool expanded) { m_expanded = expanded; }
    // Shows the field's truth value as a tick box (read-only).
    bool CheckBox() const { return m_checkBox; }
    void SetCheckBox(bool checkBox);
    // Background of the column's cells that are not selected; invalid for the grid's own.
    const QColor &Color() const { return m_color; }
    void SetColor(const QColor &color);

    // The column's field in the open dataset, or null.
    TField *Field() const;

private:
    friend class TDBGrid;
    friend class TDBGridModel;
    explicit TDBGridColumn(TDBGrid *grid) : m_grid(grid) {}

    TDBGrid *m_grid;
    QString m_fieldName;
    QString m_title;
    int m_width = 64;
    bool m_visible = true;
    bool m_expanded = false;
    bool m_checkBox = false;
    bool m_widthSettled = false;
    bool m_userWidth = false;
    bool m_fittedToRows = false;
    QColor m_color;
    int m_field = -1; // bound field of the shown result
};

// What is about to be painted in one cell. The painter hook may change the colours and
// the text; Selected and Current tell it the cell's state.
struct TGridDrawCell
{
    int RecNo = 0; // 1-based record number of the row
    int ColumnIndex = -1;
    const TDBGridColumn *Column = nullptr;
    bool Selected = false; // highlighted: in the multi-row selection, or the current row/cell
    bool Current = false;  // the row under the cursor
    QBrush Background;
    QColor Foreground;
    QString Text;
    Qt::Alignment Alignment = Qt::AlignLeft; // numbers to the right
    bool Checked = false;                    // check-box columns
};

// Called for every painted cell with the dataset positioned on the cell's record (its
// scroll handlers do not fire for that), after the grid's own colours were set.
using TDrawColumnCellEvent = std::function<void(TDBGrid &grid, TPgQuery &dataSet, TGridDrawCell &cell)>;

// The sort list after a click on the title of the column with the given sort name:
// a plain click sorts by that column alone, ascending, and a second click on it turns
// " DESC" on and off; with extend the column is added to the list, or its " DESC" is
// turned on or off where it stands.
QStringList SortListAfterTitleClick(const QStringList &sortList, const QString &name, bool extend);

// A data grid over a data source: reads the dataset's rows only as they are painted and
// keeps its current row with the dataset's cursor. While the dataset's controls are
// disabled the grid neither follows the dataset nor lets the user move it.
class TDBGrid : public QTableView
{
    Q_OBJECT
public:
    explicit TDBGrid(QWidget *parent = nullptr);
    ~TDBGrid() override;

    TDataSource *DataSource() const { return m_source; }
    void SetDataSource(TDataSource *source);
    // The data source's dataset, or null.
    TPgQuery *DataSet() const;
    // True while the dataset's controls are disabled.
    bool Frozen() const;

    // Columns. Without any added, the grid shows one column per field of each result.
    int ColumnCount() const { return int(m_columns.size()); }
    TDBGridColumn &Columns(int index) { return *m_columns[size_t(index)]; }
    const TDBGridColumn &Columns(int index) const { return *m_columns[size_t(index)]; }
    TDBGridColumn &AddColumn(const QString &fieldName, const QString &title = QString(), int width = 64);
    void RemoveColumn(int index);
    void ClearColumns();
    void MoveColumn(int from, int to);
    // The first column of the field, ignoring case; null when there is none.
    TDBGridColumn *FindColumn(const QString &fieldName);
    bool DefaultColumns() const { return m_defaultColumns; }

    // The current column (the one the current cell is in), -1 when none.
    int SelectedIndex() const;
    void SetSelectedIndex(int column);

    // Multi-row selection: the user selects whole rows (Ctrl+click, Shift+click, Ctrl+A).
    bool MultiSelect() const { return m_multiSelect; }
    void SetMultiSelect(bool multiSelect);
    // The current row is highlighted as a whole rather than its current cell.
    bool RowSelect() const { return m_rowSelect; }
    void SetRowSelect(bool rowSelect);

    // The multi-row selection, in the order the rows were selected; empty without
    // multi-row selection. Bookmarks are those of the shown result; a new result clears
    // the selection, enabling the dataset's controls again on the same result keeps it.
    int SelectedCount() const { return int(m_selectionOrder.size()); }
    QList<int> SelectedRecNos() const;
    QList<TBookmark> SelectedBookmarks() const;
    TBookmark SelectedBookmark(int index) const;
    bool IsRecordSelected(int recNo) const;
    void SelectRecord(int recNo, bool select = true);
    // About the dataset's current record (also while it is walked with controls disabled).
    bool CurrentRowSelected() const;
    void SetCurrentRowSelected(bool select);
    // Every record; nothing without multi-row selection. The current record stays.
    void selectAll() override;

    // Runs read with the dataset on the given record, with its scroll handlers detached,
    // then puts the cursor back exactly where it was (Bof and Eof too); grids on the
    // dataset do not follow those moves. False, and nothing run, unless the grid shows the
    // dataset's current result and the record exists.
    bool VisitRecord(int recNo, const std::function<void(TPgQuery &dataSet)> &read) const;

    // Sort columns, each "FIELD" or "FIELD DESC", built by title clicks (see
    // SortListAfterTitleClick; Ctrl+click extends the list).
    const QStringList &SortColumns() const { return m_sortColumns; }
    // The sort columns joined by "," (empty when none), as an ORDER BY list.
    QString SortFields() const { return m_sortColumns.join(u','); }
    // Takes a list such as "SKUNO,QTY DESC" (a saved layout, or one a screen trimmed);
    // entries that are not a plain or double-quoted name, optionally followed by " DESC",
    // are left out, so the text is safe to append to an ORDER BY.
    void SetSortFields(const QString &fields);

    // Painting: alternate white and light grey rows; every grid's selection is one blue,
    // dark enough for its white text.
    bool AlternateRows() const { return m_alternateRows; }
    void SetAlternateRows(bool alternate);
    static void ApplyAlternateRowColours(TGridDrawCell &cell);
    static QColor SelectionColor();

    // Sizes each visible column whose width is not settled to its title and the widest
    // value of the first page of rows, up to MaxAutoWidth. Done by the grid itself when
    // it is shown with rows and again for each new result: a column sized to earlier rows
    // only widens for longer values; one the user sized keeps its width.
    void AutoSizeColumns();
    static constexpr int MaxAutoWidth = 400;
    TDrawColumnCellEvent OnDrawColumnCell;
    // Paints the visible cells again, e.g. after what the painter hook reads has changed.
    void Invalidate();

    // The filter indicator: the column titles take this colour while the dataset is
    // filtered. Invalid (the default) for no indicator.
    const QColor &FilterColor() const { return m_filterColor; }
    void SetFilterColor(const QColor &color);
    bool FilterIndicatorShown() const { return m_filterShown.isValid(); }

    // The text a field shows in the grid: dates as "dd/mm/yyyy", date-times as
    // "dd/mm/yyyy hh:nn", money as "#,##0.00", the rest as the server gives it.
    static QString DisplayText(const TField &field);
    // Where failures of the screen's handlers that a click or key started are shown
    // (the default is an error message box; the application may route it to its own).
    static void SetErrorHandler(std::function<void(const QString &text)> handler);

signals:
    // A column title was clicked and the sort list changed; the screen runs its query again.
    void TitleClick(int column);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyboardSearch(const QString &search) override;

private:
    friend class TDBGridColumn;
    friend class TDBGridModel;
    friend class TDBGridDelegate;

    void DataSetChanged();
    void RecordChanged();
    void Rebuild();
    void BuildDefaultColumns();
    void BindColumn(TDBGridColumn &column);
    void ApplyHeader();
    void ApplySelectionMode();
    void ApplySortIndicator();
    void SyncCurrentFromDataSet();
    void CurrentRowChanged(const QModelIndex &current);
    void SelectionChanged(const QItemSelection &selected, const QItemSelection &deselected);
    void HeaderClicked(int section);
    void HeaderMoved(int logical, int oldVisual, int newVisual);
    void HeaderResized(int logical, int oldSize, int newSize);
    void ColumnChanged(TDBGridColumn &column);
    // The width the column's title takes in the header, room for a sort mark included.
    int TitleWidth(const TDBGridColumn &column) const;
    QString SortName(const TDBGridColumn &column) const;
    void Guarded(const std::function<void()> &work);
    void WatchDataSet();
    void DropDataSource();
    void ApplyFilterIndicator();

    TDBGridModel *m_model = nullptr;
    QPointer<TDataSource> m_source;
    QPointer<TPgQuery> m_watched;
    QMetaObject::Connection m_watchedDestroyed;
    QList<QMetaObject::Connection> m_sourceConnections;
    std::vector<std::unique_ptr<TDBGridColumn>> m_columns;
    bool m_defaultColumns = true;
    bool m_multiSelect = false;
    bool m_rowSelect = false;
    bool m_alternateRows = false;
    bool m_syncing = false;  // moving the view to the dataset's record
    bool m_applying = false; // setting the header from the columns
    Qt::KeyboardModifiers m_titleModifiers;
    QColor m_gridColor;
    QColor m_filterColor;
    QColor m_filterShown; // the colour the titles show, invalid for none
    QStringList m_sortColumns;
    std::vector<int> m_selectionOrder; // rows, 0-based
    std::vector<char> m_selected;      // per row: in m_selectionOrder
};
