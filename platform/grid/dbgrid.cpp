/*
 * Keeps a QTableView in step with the TPgQuery behind a data source: rows come from the model's
 * snapshot of the result, columns from a list of TDBGridColumn objects. A changed result goes
 * through DataSetChanged into Rebuild, a moved record into SyncCurrentFromDataSet, and the user's
 * own move comes back through CurrentRowChanged into SetRecNo. m_syncing and m_applying mark
 * changes the grid makes itself, so its handlers do not take them for the user's. Column setters
 * end in ColumnChanged, which pushes the list to the header; title clicks, drags and resizes are
 * written back.
 */
#include "platform/grid/dbgrid.h"
#include "platform/db/dbdatasource.h"
#include "platform/grid/dbgridmodel.h"
#include "platform/grid/displayformat.h"
#include "platform/exception.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QRegularExpression>
#include <QStyleOptionHeader>

#include <algorithm>

namespace {

// The leading space is part of the suffix, so a column named "ADESC" is not taken for a descending
// "A".
const QLatin1String kDesc(" DESC");

bool isDescending(const QString &entry)
{
    return entry.endsWith(kDesc, Qt::CaseInsensitive);
}

// "Total DESC" gives "Total"; an ascending entry comes back unchanged apart from the trimming.
QString sortBase(const QString &entry)
{
    return (isDescending(entry) ? entry.left(entry.size() - kDesc.size()) : entry).trimmed();
}

// A letter or underscore first, then letters, digits, "_" or "$": "order_2" passes, "2nd" and
// "unit price" do not and have to be quoted.
bool isPlainName(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[\\p{L}_][\\p{L}\\p{N}_$]*$"));
    return re.match(name).hasMatch();
}

// The handler is a function-local static, so it exists from the first use on, whether that is
// SetErrorHandler or a failure in Guarded, and all grids share it.
std::function<void(const QString &)> &errorHandler()
{
    static std::function<void(const QString &)> handler = [](const QString &text) {
        QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationDisplayName(), text);
    };
    return handler;
}

} // namespace

// With the list "A, B DESC": a plain click on A gives "A DESC", a plain click on B gives "B" (it
// was not first, so it starts ascending), an extending click on B gives "A, B", and one on C gives
// "A, B DESC, C". An extending click changes an entry in place, so its rank in the sort stays.
QStringList SortListAfterTitleClick(const QStringList &sortList, const QString &name, bool extend)
{
    qsizetype at = -1;
    for (qsizetype i = 0; i < sortList.size() && at < 0; ++i)
        if (sortBase(sortList[i]).compare(name, Qt::CaseInsensitive) == 0)
            at = i;
    auto toggled = [&](qsizetype i) { return isDescending(sortList[i]) ? name : name + kDesc; };
    if (!extend)
        return QStringList{at == 0 ? toggled(0) : name};
    QStringList out = sortList;
    if (at < 0)
        out.append(name);
    else
        out[at] = toggled(at);
    return out;
}

// --- TDBGridColumn ------------------------------------------------------------------------

int TDBGridColumn::Index() const
{
    // Columns are told apart by address, which works because the grid holds each through a
    // unique_ptr: moving columns or growing the list does not move the objects. A column that is
    // no longer in the list gives -1.
    for (int i = 0; i < m_grid->ColumnCount(); ++i)
        if (&m_grid->Columns(i) == this)
            return i;
    return -1;
}

void TDBGridColumn::SetFieldName(const QString &name)
{
    if (name == m_fieldName)
        return;
    m_fieldName = name;
    m_grid->BindColumn(*this);
    m_grid->ColumnChanged(*this);
}

void TDBGridColumn::SetTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    // A new title (the site's word) widens the column to show it, as the grid's sizing
    // does; a width the user chose stands.
    if (!m_userWidth)
        m_width = std::max(m_width, std::min(m_grid->TitleWidth(*this), TDBGrid::MaxAutoWidth));
    m_grid->ColumnChanged(*this);
}

// A width set from code does not count as the user's, so a later AutoSizeColumns may still change
// it; SetUserWidth is the call that pins it. The minimum of 1 keeps a visible column from
// collapsing to nothing.
void TDBGridColumn::SetWidth(int width)
{
    width = std::max(width, 1);
    if (width == m_width)
        return;
    m_width = width;
    m_grid->ColumnChanged(*this);
}

void TDBGridColumn::SetUserWidth(int width)
{
    // Both flags are set before SetWidth because that returns early on an equal width, and the
    // width must be pinned even then.
    m_widthSettled = true;
    m_userWidth = true;
    SetWidth(width);
}

void TDBGridColumn::SetVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    m_grid->ColumnChanged(*this);
}

void TDBGridColumn::SetCheckBox(bool checkBox)
{
    if (checkBox == m_checkBox)
        return;
    m_checkBox = checkBox;
    m_grid->ColumnChanged(*this);
}

void TDBGridColumn::SetColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    m_grid->ColumnChanged(*this);
}

// Looked up by name on each call, so the answer belongs to the result open now; null when the
// dataset is closed or lacks the field.
TField *TDBGridColumn::Field() const
{
    TPgQuery *ds = m_grid->DataSet();
    return ds && ds->Active() ? ds->FindField(m_fieldName) : nullptr;
}

// --- TDBGrid --------------------------------------------------------------------------------

TDBGrid::TDBGrid(QWidget *parent) : QTableView(parent)
{
    m_model = new TDBGridModel(this);
    setModel(m_model);
    setItemDelegate(new TDBGridDelegate(this, m_model));
    setEditTriggers(NoEditTriggers);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    // The cells paint their own grid lines and the grid the rest of the view (see paintEvent).
    setShowGrid(false);
    // With WA_OpaquePaintEvent Qt no longer clears the viewport before a paint, so cells and
    // paintEvent together have to cover the whole exposed region, or old pixels stay on screen.
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setHorizontalScrollMode(ScrollPerPixel);
    setVerticalScrollMode(ScrollPerItem);

    QHeaderView *rows = verticalHeader();
    rows->hide();
    rows->setMinimumSectionSize(1);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(fontMetrics().height() + 4);

    QHeaderView *titles = horizontalHeader();
    titles->setSectionsMovable(true);
    titles->setSectionsClickable(true);
    titles->setHighlightSections(false);
    titles->setStretchLastSection(false);
    titles->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    titles->setSectionResizeMode(QHeaderView::Interactive);
    // sectionClicked does not say which keys were held, so eventFilter notes the modifiers of the
    // mouse events on the titles.
    titles->viewport()->installEventFilter(this);
    connect(titles, &QHeaderView::sectionClicked, this, &TDBGrid::HeaderClicked);
    connect(titles, &QHeaderView::sectionMoved, this, &TDBGrid::HeaderMoved);
    connect(titles, &QHeaderView::sectionResized, this, &TDBGrid::HeaderResized);

    // These connections must come after setModel, which gives the view a new selection model;
    // connected earlier they would listen to the wrong one.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current, const QModelIndex &) { CurrentRowChanged(current); });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &TDBGrid::SelectionChanged);
    ApplySelectionMode();
}

TDBGrid::~TDBGrid()
{
    // Disconnected while the members still exist: QObject itself would do so only at the end of
    // destruction, when a late signal could reach a grid already half torn down.
    for (const auto &c : std::as_const(m_sourceConnections))
        disconnect(c);
    disconnect(m_watchedDestroyed);
}

void TDBGrid::SetDataSource(TDataSource *source)
{
    if (source == m_source)
        return;
    for (const auto &c : std::as_const(m_sourceConnections))
        disconnect(c);
    m_sourceConnections.clear();
    m_source = source;
    if (source) {
        m_sourceConnections << connect(source, &TDataSource::DataChanged, this, &TDBGrid::DataSetChanged)
                            << connect(source, &TDataSource::RecordChanged, this, &TDBGrid::RecordChanged)
                            << connect(source, &QObject::destroyed, this, &TDBGrid::DropDataSource);
    }
    DataSetChanged();
}

void TDBGrid::DropDataSource()
{
    // The source is going away, so its connections need no disconnecting, only forgetting.
    // m_source has to be null before DataSetChanged, which would otherwise ask the dying source
    // for its dataset.
    m_sourceConnections.clear();
    m_source = nullptr;
    DataSetChanged();
}

TPgQuery *TDBGrid::DataSet() const
{
    return m_source ? m_source->DataSet() : nullptr;
}

bool TDBGrid::Frozen() const
{
    const TPgQuery *ds = DataSet();
    return ds && ds->ControlsDisabled();
}

// The dataset can be destroyed while its data source lives on, so its end is watched separately.
// Only one dataset is watched at a time; the connection to the former one is dropped first.
void TDBGrid::WatchDataSet()
{
    TPgQuery *ds = DataSet();
    if (ds == m_watched)
        return;
    disconnect(m_watchedDestroyed);
    m_watched = ds;
    if (ds)
        m_watchedDestroyed = connect(ds, &QObject::destroyed, this, [this] { DataSetChanged(); });
}

// Decides between keeping and rebuilding: if the model still shows the current result, only a
// repaint and the current record are needed; otherwise rows, column bindings and selection all
// start afresh.
void TDBGrid::DataSetChanged()
{
    TPgQuery *ds = DataSet();
    if (ds && TDBGridModel::BeingRead(ds))
        return;
    WatchDataSet();
    ApplyFilterIndicator();
    if (m_model->ShowsCurrentResult()) {
        // The same result (its controls were enabled again): keep the selection.
        Invalidate();
        SyncCurrentFromDataSet();
        return;
    }
    Rebuild();
}

void TDBGrid::RecordChanged()
{
    TPgQuery *ds = DataSet();
    if (!ds || TDBGridModel::BeingRead(ds))
        return;
    if (!m_model->ShowsCurrentResult()) {
        DataSetChanged();
        return;
    }
    SyncCurrentFromDataSet();
}

void TDBGrid::Rebuild()
{
    // Read before the reset, which clears the view's current index.
    const int column = currentIndex().column();
    m_applying = true;
    m_model->BeginReset();
    m_model->TakeSnapshot(DataSet());
    if (m_defaultColumns)
        BuildDefaultColumns();
    for (auto &c : m_columns)
        BindColumn(*c);
    // The selection is kept by row number, which means nothing in another result. The flags get
    // one entry per new row, and SelectionChanged takes their count as its upper bound.
    m_selectionOrder.clear();
    m_selected.assign(size_t(m_model->rowCount()), 0);
    m_model->EndReset();
    m_applying = false;
    // A new result may hold longer values than the one the columns were fitted to.
    for (auto &c : m_columns)
        if (!c->m_userWidth)
            c->m_widthSettled = false;
    if (isVisible())
        AutoSizeColumns();
    ApplyHeader();
    if (column >= 0 && column < ColumnCount()) {
        // The view lost its current cell with the reset; keep the column.
        m_syncing = true;
        selectionModel()->setCurrentIndex(m_model->index(0, column), QItemSelectionModel::NoUpdate);
        m_syncing = false;
    }
    SyncCurrentFromDataSet();
}

void TDBGrid::BuildDefaultColumns()
{
    TPgQuery *ds = DataSet();
    if (!ds || !ds->Active())
        return; // keep the columns (and their widths) until the next result
    QStringList names;
    for (int i = 0; i < ds->FieldCount(); ++i)
        names << ds->Fields(i).FieldName();
    QStringList have;
    for (const auto &c : m_columns)
        have << c->m_fieldName;
    // The same field names in the same order keep the existing column objects, and with them
    // titles, widths and visibility set since.
    if (names == have)
        return;
    m_columns.clear();
    for (const QString &name : std::as_const(names)) {
        auto c = std::unique_ptr<TDBGridColumn>(new TDBGridColumn(this));
        c->m_fieldName = name;
        // A starting width of at least 64: a name 40 pixels wide gives 56 and so 64, one of 100
        // gives 116. AutoSizeColumns fits it later.
        c->m_width = std::max(64, fontMetrics().horizontalAdvance(name) + 16);
        m_columns.push_back(std::move(c));
    }
}

void TDBGrid::BindColumn(TDBGridColumn &column)
{
    // -1 stands for no field. Positions differ between results, so Rebuild binds every column
    // again.
    column.m_field = -1;
    TPgQuery *ds = DataSet();
    if (ds && ds->Active())
        if (TField *f = ds->FindField(column.m_fieldName))
            column.m_field = f->Index();
}

// Makes the header agree with the column list: section i at position i, then visibility, then
// width. Sections that already agree are left alone.
void TDBGrid::ApplyHeader()
{
    QHeaderView *titles = horizontalHeader();
    // m_applying is a plain flag, not a counter, and is false on return, so a caller must have
    // finished its own protected step before calling this.
    m_applying = true;
    for (int i = 0; i < ColumnCount() && i < titles->count(); ++i) {
        if (titles->visualIndex(i) != i)
            titles->moveSection(titles->visualIndex(i), i);
        const TDBGridColumn &c = Columns(i);
        // Equal values mean disagreement here: hidden and meant to be visible, or shown and meant
        // to be hidden. The width follows after this, since a hidden section has size 0.
        if (isColumnHidden(i) == c.m_visible)
            setColumnHidden(i, !c.m_visible);
        if (c.m_visible && titles->sectionSize(i) != c.m_width)
            titles->resizeSection(i, c.m_width);
    }
    m_applying = false;
    ApplySortIndicator();
}

void TDBGrid::ColumnChanged(TDBGridColumn &column)
{
    const int i = column.Index();
    if (i < 0)
        return;
    ApplyHeader();
    m_model->TitleChanged(i);
    Invalidate();
}

TDBGridColumn &TDBGrid::AddColumn(const QString &fieldName, const QString &title, int width)
{
    // The first column added by hand ends the generated set. The flag is cleared before Rebuild,
    // which would otherwise generate the columns again.
    if (m_defaultColumns) {
        m_defaultColumns = false;
        if (!m_columns.empty()) {
            m_columns.clear();
            Rebuild();
        }
    }
    auto c = std::unique_ptr<TDBGridColumn>(new TDBGridColumn(this));
    c->m_fieldName = fieldName;
    c->m_title = title;
    c->m_width = std::max(width, 1);
    BindColumn(*c);
    const int at = ColumnCount();
    m_applying = true;
    m_model->BeginInsertColumn(at);
    m_columns.push_back(std::move(c));
    m_model->EndInsertColumn();
    m_applying = false;
    ApplyHeader();
    // Without columns there was no cell to be current, so SyncCurrentFromDataSet had returned
    // early; with the first column the dataset's record can be shown.
    if (!currentIndex().isValid())
        SyncCurrentFromDataSet();
    return *m_columns.back();
}

void TDBGrid::RemoveColumn(int index)
{
    if (index < 0 || index >= ColumnCount())
        return;
    m_applying = true;
    m_model->BeginRemoveColumn(index);
    m_columns.erase(m_columns.begin() + index);
    m_model->EndRemoveColumn();
    m_applying = false;
    ApplyHeader();
}

void TDBGrid::ClearColumns()
{
    m_columns.clear();
    // Back to generated columns: Rebuild makes them from the open result, or leaves the grid
    // without columns until there is one.
    m_defaultColumns = true;
    Rebuild();
}

// "to" is the final position, counted after the removal: in A, B, C moving 0 to 2 leaves B, C and
// inserts at 2, giving B, C, A; moving 2 to 0 gives C, A, B.
void TDBGrid::MoveColumn(int from, int to)
{
    if (from < 0 || from >= ColumnCount() || to < 0 || to >= ColumnCount() || from == to)
        return;
    m_applying = true;
    if (m_model->BeginMoveColumn(from, to)) {
        auto c = std::move(m_columns[size_t(from)]);
        m_columns.erase(m_columns.begin() + from);
        m_columns.insert(m_columns.begin() + to, std::move(c));
        m_model->EndMoveColumn();
    }
    m_applying = false;
    ApplyHeader();
    Invalidate();
}

TDBGridColumn *TDBGrid::FindColumn(const QString &fieldName)
{
    for (auto &c : m_columns)
        if (c->m_fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return c.get();
    return nullptr;
}

int TDBGrid::SelectedIndex() const
{
    return currentIndex().isValid() ? currentIndex().column() : -1;
}

void TDBGrid::SetSelectedIndex(int column)
{
    const QModelIndex cur = currentIndex();
    if (!cur.isValid() || column < 0 || column >= ColumnCount() || column == cur.column())
        return;
    m_syncing = true;
    selectionModel()->setCurrentIndex(m_model->index(cur.row(), column),
                                      m_multiSelect ? QItemSelectionModel::NoUpdate
                                                    : QItemSelectionModel::ClearAndSelect);
    m_syncing = false;
}

void TDBGrid::SetMultiSelect(bool multiSelect)
{
    if (multiSelect == m_multiSelect)
        return;
    m_multiSelect = multiSelect;
    ApplySelectionMode();
}

void TDBGrid::SetRowSelect(bool rowSelect)
{
    if (rowSelect == m_rowSelect)
        return;
    m_rowSelect = rowSelect;
    ApplySelectionMode();
}

// Changing the mode drops the selection but keeps the current cell, which is selected again only
// in single selection. NoUpdate has no bits set, so in the flags it adds nothing.
void TDBGrid::ApplySelectionMode()
{
    setSelectionMode(m_multiSelect ? ExtendedSelection : SingleSelection);
    setSelectionBehavior(m_multiSelect || m_rowSelect ? SelectRows : SelectItems);
    m_syncing = true;
    clearSelection();
    const QModelIndex cur = currentIndex();
    if (cur.isValid() && !m_multiSelect)
        selectionModel()->select(cur, QItemSelectionModel::ClearAndSelect
                                          | (m_rowSelect ? QItemSelectionModel::Rows
                                                         : QItemSelectionModel::NoUpdate));
    m_syncing = false;
    // Cleared by hand because SelectionChanged ignores signals once multi-selection is off and
    // would leave the old rows marked.
    m_selectionOrder.clear();
    std::fill(m_selected.begin(), m_selected.end(), 0);
    Invalidate();
}

// Moves the view's current cell to the dataset's record, keeping the column. RecNo is 1-based and
// 0 without a record, hence the check before taking 1 off. ShowsCurrentResult is asked first: ds
// is only used once it has said yes.
void TDBGrid::SyncCurrentFromDataSet()
{
    TPgQuery *ds = DataSet();
    if (!m_model->ShowsCurrentResult() || ds->RecNo() < 1 || ColumnCount() == 0)
        return;
    const int row = ds->RecNo() - 1;
    int column = currentIndex().column();
    if (column < 0 || column >= ColumnCount()) {
        // With no current column yet, take the first visible one; the search stops at the last
        // column even if that is hidden.
        column = 0;
        while (column < ColumnCount() - 1 && !Columns(column).Visible())
            ++column;
    }
    const QModelIndex index = m_model->index(row, column);
    if (currentIndex() != index || (!m_multiSelect && !selectionModel()->isSelected(index))) {
        // In multi-selection the current row and the selected rows are independent, so following
        // the dataset must not touch the selection.
        QItemSelectionModel::SelectionFlags how = QItemSelectionModel::NoUpdate;
        if (!m_multiSelect)
            how = QItemSelectionModel::ClearAndSelect
                | (m_rowSelect ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate);
        m_syncing = true;
        selectionModel()->setCurrentIndex(index, how);
        m_syncing = false;
    }
    scrollTo(index);
}

void TDBGrid::CurrentRowChanged(const QModelIndex &current)
{
    // m_syncing is set when the move came from the dataset; passing it back would scroll the
    // dataset again.
    if (m_syncing || !current.isValid())
        return;
    TPgQuery *ds = DataSet();
    if (!ds || TDBGridModel::BeingRead(ds) || ds->ControlsDisabled() || !m_model->ShowsCurrentResult())
        return;
    const int recNo = current.row() + 1;
    if (ds->RecNo() == recNo)
        return;
    // Scroll handlers may raise to refuse the move. Guarded keeps the exception out of Qt's signal
    // code, and comparing RecNo afterwards shows whether the move took place.
    Guarded([&] { ds->SetRecNo(recNo); });
    if (ds->RecNo() != recNo) {
        // A handler refused the move: go back to the dataset's record once the view
        // has finished with the click or key.
        QMetaObject::invokeMethod(this, [this] { SyncCurrentFromDataSet(); }, Qt::QueuedConnection);
    }
}

// Keeps two views of the selection: m_selected, a flag per row for quick tests, and
// m_selectionOrder, the rows in the order they were selected. Several ranges can cover the same
// row, so a flag is checked before it is changed and no row is listed twice.
void TDBGrid::SelectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    if (!m_multiSelect)
        return;
    const int rows = int(m_selected.size());
    bool removed = false;
    for (const QItemSelectionRange &range : deselected)
        for (int r = range.top(); r <= range.bottom() && r < rows; ++r)
            if (m_selected[size_t(r)]) {
                m_selected[size_t(r)] = 0;
                removed = true;
            }
    // The flags are cleared first and the list is then swept once, instead of once per deselected
    // row.
    if (removed)
        std::erase_if(m_selectionOrder, [&](int r) { return !m_selected[size_t(r)]; });
    for (const QItemSelectionRange &range : selected)
        for (int r = range.top(); r <= range.bottom() && r < rows; ++r)
            if (!m_selected[size_t(r)]) {
                m_selected[size_t(r)] = 1;
                m_selectionOrder.push_back(r);
            }
}

QList<int> TDBGrid::SelectedRecNos() const
{
    QList<int> out;
    out.reserve(qsizetype(m_selectionOrder.size()));
    for (int r : m_selectionOrder)
        out.append(r + 1);
    return out;
}

// Rows are 0-based view positions, as in TPgQuery::GetBookmark, so record 5 has row 4. The
// generation is the model's, the one these row numbers were counted in, not whatever the dataset
// has reached since.
QList<TBookmark> TDBGrid::SelectedBookmarks() const
{
    QList<TBookmark> out;
    out.reserve(qsizetype(m_selectionOrder.size()));
    for (int r : m_selectionOrder)
        out.append(TBookmark{m_model->Generation(), r});
    return out;
}

TBookmark TDBGrid::SelectedBookmark(int index) const
{
    if (index < 0 || index >= SelectedCount())
        return TBookmark();
    return TBookmark{m_model->Generation(), m_selectionOrder[size_t(index)]};
}

bool TDBGrid::IsRecordSelected(int recNo) const
{
    return recNo >= 1 && recNo <= int(m_selected.size()) && m_selected[size_t(recNo - 1)];
}

void TDBGrid::SelectRecord(int recNo, bool select)
{
    if (!m_multiSelect || recNo < 1 || recNo > m_model->rowCount() || ColumnCount() == 0)
        return;
    // Goes through the selection model, so the view repaints and SelectionChanged does the
    // bookkeeping. The current record does not move.
    selectionModel()->select(m_model->index(recNo - 1, 0),
                             (select ? QItemSelectionModel::Select : QItemSelectionModel::Deselect)
                                 | QItemSelectionModel::Rows);
}

bool TDBGrid::CurrentRowSelected() const
{
    const TPgQuery *ds = DataSet();
    return m_model->ShowsCurrentResult() && IsRecordSelected(ds->RecNo());
}

void TDBGrid::SetCurrentRowSelected(bool select)
{
    if (m_model->ShowsCurrentResult())
        SelectRecord(DataSet()->RecNo(), select);
}

void TDBGrid::selectAll()
{
    if (!m_multiSelect || ColumnCount() == 0 || m_model->rowCount() == 0)
        return;
    // Select only adds: rows already marked keep their place in the selection order, and the
    // dataset stays on its record.
    selectionModel()->select(QItemSelection(m_model->index(0, 0),
                                            m_model->index(m_model->rowCount() - 1, ColumnCount() - 1)),
                             QItemSelectionModel::Select);
}

bool TDBGrid::VisitRecord(int recNo, const std::function<void(TPgQuery &dataSet)> &read) const
{
    return m_model->VisitRow(recNo - 1, read);
}

void TDBGrid::SetSortFields(const QString &fields)
{
    // An entry is a name, possibly dotted, or one in double quotes with inner quotes doubled, then
    // optionally DESC in any case. "A, t.b desc, 1+1" becomes "A" and "t.b DESC"; entries of
    // another form are dropped.
    static const QRegularExpression entry(
        QStringLiteral("^((?:[\\p{L}_][\\p{L}\\p{N}_$]*)(?:\\.[\\p{L}_][\\p{L}\\p{N}_$]*)*|\"(?:[^\"]|\"\")+\")"
                       "(\\s+DESC)?$"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList list;
    for (const QString &part : fields.split(u',', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = entry.match(part.trimmed());
        if (m.hasMatch())
            list << (m.capturedLength(2) ? m.captured(1) + kDesc : m.captured(1));
    }
    m_sortColumns = list;
    ApplySortIndicator();
}

// The name as it goes into the sort list. A field "total" under a column "Total" gives Total,
// which folds to the right name; a field "OrderNo" has to be quoted. Without an open result the
// column's own name decides.
QString TDBGrid::SortName(const TDBGridColumn &column) const
{
    const QString name = column.m_fieldName.trimmed();
    if (name.isEmpty())
        return QString();
    if (const TField *f = column.Field()) {
        // An unquoted name is read in lower case: names of another case are quoted.
        const QString &actual = f->FieldName();
        if (isPlainName(actual) && actual == actual.toLower())
            return isPlainName(name) ? name : actual;
        return TPgConnection::QuoteIdentifier(actual);
    }
    return isPlainName(name) ? name : TPgConnection::QuoteIdentifier(name);
}

// The header can mark one section, so only the first sort entry is shown. It is compared with both
// the sort name and the plain field name, as SetSortFields may have been given either; no match
// removes the mark.
void TDBGrid::ApplySortIndicator()
{
    int section = -1;
    Qt::SortOrder order = Qt::AscendingOrder;
    if (!m_sortColumns.isEmpty()) {
        const QString first = sortBase(m_sortColumns.first());
        for (int i = 0; i < ColumnCount() && section < 0; ++i)
            if (SortName(Columns(i)).compare(first, Qt::CaseInsensitive) == 0
                || Columns(i).FieldName().compare(first, Qt::CaseInsensitive) == 0)
                section = i;
        order = isDescending(m_sortColumns.first()) ? Qt::DescendingOrder : Qt::AscendingOrder;
    }
    QHeaderView *titles = horizontalHeader();
    titles->setSortIndicatorShown(section >= 0);
    titles->setSortIndicator(section, order);
}

void TDBGrid::HeaderClicked(int section)
{
    if (section < 0 || section >= ColumnCount() || Frozen()) {
        // The header flips its own indicator before it reports the click, so a click that is not
        // acted on has to put the old one back.
        ApplySortIndicator();
        return;
    }
    const QString name = SortName(Columns(section));
    if (name.isEmpty()) {
        ApplySortIndicator();
        return;
    }
    // The list is updated before TitleClick is emitted, so a handler that reads it sees the new
    // order.
    m_sortColumns = SortListAfterTitleClick(m_sortColumns, name, m_titleModifiers & Qt::ControlModifier);
    ApplySortIndicator();
    Guarded([&] { emit TitleClick(section); });
}

void TDBGrid::HeaderMoved(int logical, int oldVisual, int newVisual)
{
    if (m_applying)
        return;
    // Columns keep their grid order in the model; the header stays in that order.
    m_applying = true;
    // Dragging title 0 to position 2 leaves the header showing 1, 2, 0. That is undone first, and
    // MoveColumn then moves the column itself; keeping both would apply the move twice.
    horizontalHeader()->moveSection(newVisual, oldVisual);
    m_applying = false;
    MoveColumn(logical, newVisual);
}

void TDBGrid::HeaderResized(int logical, int, int newSize)
{
    // A hidden section reports size 0, which must not replace the width the column returns to when
    // shown again.
    if (m_applying || newSize <= 0 || logical < 0 || logical >= ColumnCount())
        return;
    m_columns[size_t(logical)]->m_width = newSize;
    m_columns[size_t(logical)]->m_widthSettled = true;
    m_columns[size_t(logical)]->m_userWidth = true;
}

// Fits the columns not yet settled to their title and the first page of rows, up to MaxAutoWidth.
// Measuring a page rather than the whole result keeps the cost independent of its size.
void TDBGrid::AutoSizeColumns()
{
    std::vector<int> columns;
    for (int i = 0; i < ColumnCount(); ++i)
        if (Columns(i).m_visible && !Columns(i).m_widthSettled)
            columns.push_back(i);
    if (columns.empty())
        return;
    const int rowHeight = std::max(1, verticalHeader()->defaultSectionSize());
    // A viewport 400 high with rows of 20 gives 21 rows; one only 100 high would give 6 and is
    // raised to 20.
    const int pageRows = std::max(20, viewport()->height() / rowHeight + 1);
    const int rows = m_model->ShowsCurrentResult() ? std::min(m_model->rowCount(), pageRows) : 0;
    const QFontMetrics values = fontMetrics();
    m_model->BeginPaint(); // each row is read once for all its columns
    for (int i : columns) {
        TDBGridColumn &c = Columns(i);
        int width = TitleWidth(c);
        if (c.m_checkBox)
            width = std::max(width, 24);
        else
            for (int r = 0; r < rows; ++r)
                width = std::max(width, values.horizontalAdvance(m_model->Cell(r, i).Text) + 12);
        // Without rows the screen's own width stands unless the title needs more; a
        // column already fitted to rows only widens, so it does not jump as results change.
        const bool widenOnly = rows == 0 || c.m_fittedToRows;
        // A first fit may narrow: from 120 to 80 if 80 is enough. After that a need of 80 leaves
        // 120 standing, while a need of 150 widens it.
        if (widenOnly)
            c.m_width = std::max(c.m_width, std::min(width, MaxAutoWidth));
        else
            c.m_width = std::min(width, MaxAutoWidth);
        c.m_fittedToRows = c.m_fittedToRows || rows > 0;
        // Measured without rows, a column stays unsettled, so it is fitted again once a result has
        // some.
        c.m_widthSettled = rows > 0;
    }
    m_model->EndPaint();
    ApplyHeader();
}

int TDBGrid::TitleWidth(const TDBGridColumn &column) const
{
    QHeaderView *titles = horizontalHeader();
    QStyleOptionHeader header;
    header.initFrom(titles);
    header.fontMetrics = titles->fontMetrics();
    header.sortIndicator = QStyleOptionHeader::SortDown; // room for it when the user sorts
    header.text = column.Title();
    return style()->sizeFromContents(QStyle::CT_HeaderSection, &header, QSize(), titles).width();
}

void TDBGrid::showEvent(QShowEvent *event)
{
    // Rebuild skips the sizing while the grid is hidden, so it is made up for here.
    QTableView::showEvent(event);
    AutoSizeColumns();
}

void TDBGrid::SetAlternateRows(bool alternate)
{
    m_alternateRows = alternate;
    Invalidate();
}

QColor TDBGrid::SelectionColor()
{
    return QColor(0, 90, 170);
}

void TDBGrid::ApplyAlternateRowColours(TGridDrawCell &cell)
{
    if (cell.Selected) {
        cell.Background = SelectionColor();
        cell.Foreground = Qt::white;
    } else {
        cell.Background = cell.RecNo % 2 ? QColor(Qt::white) : QColor(239, 239, 239);
        cell.Foreground = Qt::black;
    }
}

void TDBGrid::keyboardSearch(const QString &)
{
    // Typing would search the rows one by one through the whole result.
}

void TDBGrid::Invalidate()
{
    viewport()->update();
}

void TDBGrid::SetFilterColor(const QColor &color)
{
    m_filterColor = color;
    ApplyFilterIndicator();
}

void TDBGrid::ApplyFilterIndicator()
{
    const TPgQuery *ds = DataSet();
    const QColor shown = ds && ds->Filtered() ? m_filterColor : QColor();
    // Setting a style sheet makes the header restyle itself, so it is done only when the colour
    // really changes. An invalid colour stands for no indicator.
    if (shown == m_filterShown)
        return;
    m_filterShown = shown;
    horizontalHeader()->setStyleSheet(
        shown.isValid() ? QStringLiteral("QHeaderView::section { background-color: %1; }").arg(shown.name())
                        : QString());
}

QString TDBGrid::DisplayText(const TField &field)
{
    switch (field.DataType()) {
    case ftDate:
        return DisplayDate(field.AsString());
    case ftDateTime:
        return DisplayDateTime(field.AsString());
    case ftBCD:
    // Money formatting depends on the field's name as well as its type. It starts from the text,
    // which has a numeric's exact digits, and NULL falls through to the empty string.
    case ftFloat:
        if (!field.IsNull() && IsMoneyFieldName(field.FieldName()))
            return DisplayMoney(field.AsString());
        break;
    default:
        break;
    }
    return field.AsString();
}

// An empty handler is allowed: Guarded then drops the message.
void TDBGrid::SetErrorHandler(std::function<void(const QString &text)> handler)
{
    errorHandler() = std::move(handler);
}

// Runs code that may raise from within a Qt signal or event, where an exception must not travel on
// through Qt. EAbort ends the work silently and is caught first, because it is itself an Exception
// and would otherwise be reported.
void TDBGrid::Guarded(const std::function<void()> &work)
{
    try {
        work();
    } catch (const EAbort &) {
    } catch (const Exception &e) {
        if (errorHandler())
            errorHandler()(e.message());
    } catch (const std::exception &e) {
        if (errorHandler())
            errorHandler()(QString::fromLocal8Bit(e.what()));
    }
}

void TDBGrid::paintEvent(QPaintEvent *event)
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    m_gridColor = QColor::fromRgba(QRgb(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
    // The view's background only where no cell covers it: one fill over the whole view
    // would be shared out among threads on every paint.
    QRegion rest = event->region();
    // The area under the cells, moved by the scroll offsets: columns 500 wide in total, scrolled
    // by 120, cover x from -120 to 379. Right to left they start from the other edge, so there the
    // whole region is filled.
    if (!isRightToLeft())
        rest -= QRect(-horizontalOffset(), -verticalOffset(), horizontalHeader()->length(),
                      verticalHeader()->length());
    if (!rest.isEmpty()) {
        QPainter painter(viewport());
        for (const QRect &r : rest)
            painter.fillRect(r, palette().brush(QPalette::Base));
    }
    // The matching EndPaint is in End's destructor, so it also runs if painting the cells raises.
    m_model->BeginPaint();
    struct End
    {
        TDBGridModel *m;
        ~End() { m->EndPaint(); }
    } end{m_model};
    QTableView::paintEvent(event);
}

// While the dataset is walked with its controls disabled, the user does not move it.
void TDBGrid::mousePressEvent(QMouseEvent *event)
{
    // Accepting without handling stops the event here instead of passing it to the parent widget.
    if (Frozen())
        return event->accept();
    QTableView::mousePressEvent(event);
}

void TDBGrid::mouseReleaseEvent(QMouseEvent *event)
{
    if (Frozen())
        return event->accept();
    QTableView::mouseReleaseEvent(event);
}

void TDBGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (Frozen())
        return event->accept();
    QTableView::mouseDoubleClickEvent(event);
}

void TDBGrid::mouseMoveEvent(QMouseEvent *event)
{
    if (Frozen())
        return event->accept();
    QTableView::mouseMoveEvent(event);
}

void TDBGrid::keyPressEvent(QKeyEvent *event)
{
    if (Frozen())
        return event->accept();
    QTableView::keyPressEvent(event);
}

bool TDBGrid::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sees the release before the header does, so the modifiers are current when
    // HeaderClicked runs. The event itself is passed on, not consumed.
    if (watched == horizontalHeader()->viewport()
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease))
        m_titleModifiers = static_cast<QMouseEvent *>(event)->modifiers();
    return QTableView::eventFilter(watched, event);
}
