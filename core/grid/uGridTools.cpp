/*
 * Carries out the grid's menu-style tools: copying, totals, record counts, column spacing,
 * selecting all, refreshing and export. Operations that run through the dataset do so under a
 * TGridWalk, which silences the scroll handlers and controls, shows a status text, and undoes this
 * in its destructor, also when an exception leaves the loop. Going back to the starting record is
 * a separate call that must come before the walk ends, so that the move is silent too. Export is
 * delegated to a function registered at run time, and does nothing until one is set.
 */
#include "core/grid/uGridTools.h"

#include "core/dialogs/uMessageDlg.h"
#include "core/dialogs/ufrmProgressSplash.h"
#include "core/shell/uEventDisplay.h"
#include "platform/grid/dbgrid.h"
#include "platform/exception.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QGuiApplication>
#include <QLocale>

#include <algorithm>
#include <utility>

namespace {

// A fixed locale keeps totals and counts looking the same whatever the user's regional settings
// are.
const QLocale &NumberLocale()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

// Fields of the visible columns, resolved once for a walk (null when the dataset has no
// field of that name).
QList<TField *> VisibleFields(TDBGrid &grid, TPgQuery &ds, const QList<int> &columns)
{
    QList<TField *> fields;
    for (int c : columns)
        fields.append(ds.Active() ? ds.FindField(grid.Columns(c).FieldName()) : nullptr);
    return fields;
}

QString TrimmedValues(const QList<TField *> &fields)
{
    QStringList values;
    // A missing field still adds an empty entry, which keeps the values lined up with the title
    // row.
    for (const TField *f : fields)
        values.append(f ? TDBGrid::DisplayText(*f).trimmed() : QString());
    return values.join(u',');
}

bool IsTotalField(TFieldType type)
{
    return type == ftInteger || type == ftLargeint || type == ftFloat || type == ftBCD;
}

// A record's values in the given fields, NULL kept apart from an empty text.
QList<QVariant> RecordValues(TPgQuery &ds, const QList<int> &columns)
{
    QList<QVariant> values;
    for (int i : columns) {
        const TField &f = ds.Fields(i);
        values.append(f.IsNull() ? QVariant() : QVariant(f.AsString()));
    }
    return values;
}

// The result's columns that hold the primary key of the table its first table column
// comes from; empty when the result does not carry the whole key (or the catalogue
// cannot be read), so the record is known by its position only.
QList<int> KeyColumns(TPgQuery &ds)
{
    // A table id of 0 marks a result column that comes from no table, such as an expression, so
    // the search goes on to the next column.
    quint32 table = 0;
    for (int i = 0; i < ds.FieldCount() && !table; ++i)
        table = ds.Fields(i).TableOid();
    if (!table || !ds.Connection())
        return {};
    QList<int> attributes;
    try {
        TPgQuery catalogue(ds.Connection(), nullptr);
        catalogue.SetSQL(QStringLiteral("select unnest(i.indkey)::int4 from pg_index i "
                                        "where i.indrelid = :TABLEOID::oid and i.indisprimary"));
        catalogue.ParamByName("TABLEOID").SetAsInteger(table);
        catalogue.Execute();
        for (; !catalogue.Eof(); catalogue.Next())
            attributes.append(catalogue.Fields(0).AsInteger());
    } catch (...) {
        return {}; // a catalogue that cannot be read leaves the position
    }
    QList<int> columns;
    // A composite key must be found in full: with part of it missing, several records could share
    // the remaining values and the wrong one would be picked.
    for (int attribute : std::as_const(attributes)) {
        int found = -1;
        for (int i = 0; i < ds.FieldCount() && found < 0; ++i)
            if (ds.Fields(i).TableOid() == table && ds.Fields(i).TableColumn() == attribute)
                found = i;
        if (found < 0)
            return {};
        columns.append(found);
    }
    // Sorting puts the highest index last, which RefreshGrid uses to check that the reopened
    // result is wide enough.
    std::sort(columns.begin(), columns.end());
    return columns;
}

} // namespace

// Groups digits in threes: 1234567 gives "1,234,567".
QString FormatThousands(qint64 value)
{
    return NumberLocale().toString(value);
}

// Fixed notation with exactly the given decimals: 1234.5 with 2 gives "1,234.50".
QString FormatThousands(double value, int decimals)
{
    return NumberLocale().toString(value, 'f', decimals);
}

TPgQuery *GridDataSet(const TDBGrid *grid)
{
    return grid ? grid->DataSet() : nullptr;
}

QList<int> VisibleColumns(const TDBGrid &grid)
{
    QList<int> columns;
    for (int i = 0; i < grid.ColumnCount(); ++i)
        if (grid.Columns(i).Visible())
            columns.append(i);
    return columns;
}

// Yields indexes into the grid's columns, not the dataset's fields; hidden columns and those
// without a field are left out.
QList<int> TotalColumns(const TDBGrid &grid)
{
    QList<int> columns;
    for (int i : VisibleColumns(grid))
        if (const TField *f = grid.Columns(i).Field(); f && IsTotalField(f->DataType()))
            columns.append(i);
    return columns;
}

// --- the walk over a dataset -------------------------------------------------------------

TGridWalk::TGridWalk(TPgQuery &dataSet, TToolStatus status, const QString &text, bool detachAfterOpen)
    : m_ds(&dataSet), m_status(std::move(status)), m_here(dataSet.GetBookmark()),
      m_beforeScroll(std::exchange(dataSet.BeforeScroll, nullptr)),
      m_afterScroll(std::exchange(dataSet.AfterScroll, nullptr)), m_detachAfterOpen(detachAfterOpen)
{
    if (detachAfterOpen)
        m_afterOpen = std::exchange(dataSet.AfterOpen, nullptr);
    dataSet.DisableControls();
    if (m_status && !text.isEmpty())
        m_status(text);
}

TGridWalk::~TGridWalk()
{
    // The dataset can be destroyed while events are processed during a walk; its handlers then
    // have nowhere to go back to, but the status text is still cleared.
    if (m_ds) {
        m_ds->BeforeScroll = std::move(m_beforeScroll);
        m_ds->AfterScroll = std::move(m_afterScroll);
        if (m_detachAfterOpen)
            m_ds->AfterOpen = std::move(m_afterOpen);
        m_ds->EnableControls();
    }
    if (m_status)
        m_status(QString());
}

// Kept out of the destructor because a refresh ends on a record it finds itself. A bookmark that
// is no longer valid leaves the cursor where it is.
void TGridWalk::ReturnToRecord()
{
    if (m_ds && m_ds->BookmarkValid(m_here))
        m_ds->GotoBookmark(m_here);
}

void TGridWalk::ProcessEvents()
{
    // A few dozen times a second keeps the window painted; once a record, the event
    // loop's polling would cost more than the records themselves.
    static QElapsedTimer sinceLast;
    if (sinceLast.isValid() && sinceLast.elapsed() < 30)
        return; // no event ran, so the dataset is still there
    // Input waits until the walk is over: a click must not close the screen under it.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    sinceLast.start();
    // The exception takes the caller out of its loop before it can touch the destroyed dataset or
    // the fields belonging to it.
    if (!m_ds)
        throw EAbort();
}

// --- copy ----------------------------------------------------------------------------------

QString ColumnValueText(TDBGrid &grid, int column)
{
    if (column < 0 || column >= grid.ColumnCount())
        return QString();
    const TField *f = grid.Columns(column).Field();
    return f ? TDBGrid::DisplayText(*f) : QString();
}

QString CurrentRecordCsv(TDBGrid &grid)
{
    TPgQuery *ds = GridDataSet(&grid);
    if (!ds)
        return QString();
    return TrimmedValues(VisibleFields(grid, *ds, VisibleColumns(grid)));
}

QString AllRecordsCsv(TDBGrid &grid, const TToolStatus &status)
{
    TPgQuery *ds = GridDataSet(&grid);
    if (!ds)
        return QString();
    const QList<int> columns = VisibleColumns(grid);
    QStringList titles;
    for (int c : columns)
        titles.append(grid.Columns(c).Title().trimmed());
    // The title line is written even when the dataset is closed, so the result is then that line
    // alone.
    QStringList lines{titles.join(u',')};

    TGridWalk walk(*ds, status, QStringLiteral("Copying all records to clipboard..."));
    if (ds->Active()) {
        // Looking the fields up once avoids a search by name for each column of each record; the
        // pointers serve as long as the dataset is not reopened.
        const QList<TField *> fields = VisibleFields(grid, *ds, columns);
        for (ds->First(); !ds->Eof(); ds->Next()) {
            lines.append(TrimmedValues(fields));
            walk.ProcessEvents();
        }
        walk.ReturnToRecord();
    }
    return lines.join(QStringLiteral("\r\n"));
}

void CopyColumnToClipboard(TDBGrid *grid, int tag, const TToolStatus &status)
{
    if (!GridDataSet(grid))
        return;
    QString text;
    // The tag is either one of the two special codes or a column index. The clipboard is set after
    // the text is complete, so a copy that is aborted leaves its old content in place.
    if (tag == kCopyAllFields)
        text = CurrentRecordCsv(*grid);
    else if (tag == kCopyAllRecords)
        text = AllRecordsCsv(*grid, status);
    else
        text = ColumnValueText(*grid, tag);
    QGuiApplication::clipboard()->setText(text);
}

// --- columns -------------------------------------------------------------------------------

void ToggleColumnVisible(TDBGrid *grid, int column)
{
    if (!grid || column < 0 || column >= grid->ColumnCount())
        return;
    TDBGridColumn &c = grid->Columns(column);
    c.SetVisible(!c.Visible());
}

QString GrandTotalText(TDBGrid &grid, int column)
{
    TPgQuery *ds = GridDataSet(&grid);
    if (!ds || !ds->Active() || column < 0 || column >= grid.ColumnCount())
        return QString();
    TField *f = ds->FindField(grid.Columns(column).FieldName());
    if (!f)
        return QString();
    const bool floating = f->DataType() == ftFloat;
    const bool whole = f->DataType() == ftInteger || f->DataType() == ftLargeint;
    // A double holds whole numbers exactly up to 2^53, so large integer totals would lose their
    // last digits if they were added up in one.
    qint64 wholeSum = 0; // exact for integer columns
    double sum = 0;
    {
        TGridWalk walk(*ds);
        for (ds->First(); !ds->Eof(); ds->Next()) {
            if (whole)
                wholeSum += f->AsLargeInt();
            else
                sum += f->AsFloat();
        }
        walk.ReturnToRecord();
    }
    // A floating total of 1234.5 reads "1,234.50"; an integer column without records reads "0".
    const QString total = whole ? FormatThousands(wholeSum) : FormatThousands(sum, floating ? 2 : 0);
    return QStringLiteral("Grand total for \"") + grid.Columns(column).Title() + QStringLiteral("\" = ") + total;
}

void ShowGrandTotal(TDBGrid *grid, int column)
{
    if (!GridDataSet(grid))
        return;
    const QString text = GrandTotalText(*grid, column);
    if (!text.isEmpty())
        ShowInformation(text);
}

void ShowRecordCount(TDBGrid *grid, const TToolStatus &status)
{
    TPgQuery *ds = GridDataSet(grid);
    // The dataset holds its whole result once open, so the count covers every row.
    if (!ds || !ds->Active() || !status)
        return;
    status(FormatThousands(qint64(ds->RecordCount())) + QStringLiteral(" record(s)"));
}

void AutoSpaceColumns(TDBGrid *grid, const TToolStatus &status)
{
    TPgQuery *ds = GridDataSet(grid);
    if (!ds)
        return;
    TGridWalk walk(*ds, status, QStringLiteral("Auto-spacing columns, please wait..."));
    const QFontMetrics metrics(grid->font());
    QList<int> widths;
    // The list has an entry for each column so that it can be indexed by column number; the 10
    // given to hidden columns is a placeholder that is not applied.
    for (int i = 0; i < grid->ColumnCount(); ++i)
        widths.append(grid->Columns(i).Visible() ? metrics.horizontalAdvance(grid->Columns(i).Title()) + 8 : 10);

    if (ds->Active()) {
        QList<QPair<int, TField *>> measured;
        for (int i : VisibleColumns(*grid))
            if (TField *f = ds->FindField(grid->Columns(i).FieldName()))
                measured.append({i, f});
        ds->First();
        // Measuring stops after kAutoSpaceRecords records, so the time needed does not grow with
        // the result, and a wider value further down does not count. A title 50 pixels wide starts
        // at 58; a value of 60 raises that to 66.
        for (int n = 0; n < kAutoSpaceRecords && !ds->Eof(); ++n, ds->Next())
            for (const auto &[column, field] : std::as_const(measured))
                widths[column] = std::max(widths[column], metrics.horizontalAdvance(TDBGrid::DisplayText(*field)) + 6);
    }
    for (int i : VisibleColumns(*grid))
        grid->Columns(i).SetUserWidth(widths[i]);
    walk.ReturnToRecord();
}

void SelectAllRecords(TDBGrid *grid, const TToolStatus &status)
{
    TPgQuery *ds = GridDataSet(grid);
    if (!ds || !ds->Active() || !grid->MultiSelect())
        return;
    // Selecting runs inside the walk so that any cursor movement it causes does not reach the
    // scroll handlers.
    TGridWalk walk(*ds, status, QStringLiteral("Selecting all..."));
    grid->selectAll();
    walk.ReturnToRecord();
}

void RefreshGrid(TDBGrid *grid, const TToolStatus &status)
{
    TPgQuery *ds = GridDataSet(grid);
    if (!ds || !grid->isEnabled() || grid->Frozen())
        return;
    // A new result has new bookmarks: the record is found again by its key, which stays
    // when the record's other values change. Without a key, its position is all there is.
    const bool hadRecord = ds->Active() && !ds->IsEmpty();
    const QList<int> keyColumns = hadRecord ? KeyColumns(*ds) : QList<int>();
    // Key and position must be read before the dataset is closed, as both belong to the old
    // result. An empty column list gives an empty key without touching a field.
    const QList<QVariant> key = RecordValues(*ds, keyColumns);
    const int recNo = hadRecord ? ds->RecNo() : 0;
    // The last argument also holds back the AfterOpen handler, so reopening does not trigger it.
    // If opening fails, the destructor still puts the handlers back.
    TGridWalk walk(*ds, status, QStringLiteral("Refreshing..."), true);
    ds->Close();
    ds->Open();
    if (!hadRecord || ds->IsEmpty())
        return;
    if (keyColumns.isEmpty()) {
        // Record 10 is selected again if at least 10 records came back; with 8, the cursor goes to
        // the first.
        if (recNo <= ds->RecordCount())
            ds->SetRecNo(recNo);
        else
            ds->First();
        return;
    }
    // Key columns 0 and 3 need at least four fields in the new result; with fewer, the search is
    // skipped and the first record is taken.
    if (ds->FieldCount() > keyColumns.last())
        for (ds->First(); !ds->Eof(); ds->Next())
            if (RecordValues(*ds, keyColumns) == key)
                return;
    ds->First(); // gone
}

// --- export ---------------------------------------------------------------------------------

namespace {

TGridExporter &gridExporter()
{
    // A static inside the function is created on first use, so an exporter can be registered
    // during program start-up whatever the order in which source files are initialised.
    static TGridExporter exporter;
    return exporter;
}

} // namespace

void SetGridExporter(TGridExporter exporter)
{
    gridExporter() = std::move(exporter);
}

bool HasGridExporter()
{
    return bool(gridExporter());
}

void ExportGridToWorkbook(TDBGrid *grid, const QString &title, const TToolStatus &status)
{
    if (!grid || !GridDataSet(grid) || !HasGridExporter())
        return;
    // The splash frees itself on close; the pointer follows it.
    QPointer<TfrmProgressSplash> splash = new TfrmProgressSplash();
    splash->SetMessage(QStringLiteral("Exporting grid..."));
    splash->SetStoppable(true);
    TCEventDisplay display;
    display.SetProgressBar(splash->pgbMain());
    display.SetLabel(splash->findChild<QLabel *>(QStringLiteral("lblMessage")));
    // A stop request only reaches the display object; the exporter receives that object and is
    // where the request can be acted on.
    QObject::connect(splash, &TfrmProgressSplash::stopRequested, &display, &TCEventDisplay::RequestStop);
    splash->show();
    QString error;
    bool ok = false;
    try {
        ok = gridExporter()(*grid, title, display, status, error);
    } catch (...) {
        if (splash)
            splash->close();
        throw;
    }
    // The pointer is null if the splash was already closed and freed during the export. Closing it
    // comes before the error message, so the two are not shown together.
    if (splash)
        splash->close();
    if (!ok)
        ShowError(error);
}
