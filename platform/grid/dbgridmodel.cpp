/*
 * Feeds a table view from a live dataset and paints its cells. The model keeps a snapshot of the
 * shown result (row count and generation) and fetches contents on demand, by moving the dataset's
 * own cursor to a row and back again. A row is built as a whole: state and colours first, then
 * text, then the painter hook, which can therefore override both. Between BeginPaint and EndPaint
 * built rows are kept, so all cells of a row share one read. The delegate turns a built cell into
 * background, grid lines and either a tick box or text.
 */
#include "platform/grid/dbgridmodel.h"

#include <QItemSelectionModel>
#include <QGlyphRun>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// Datasets that a grid has moved only to read a record; the grids ignore what those
// moves tell their data sources.
QList<const TPgQuery *> &beingRead()
{
    // Holds one entry per read in progress, so a dataset read from within another read stands in
    // it twice and stays listed until the outer read ends.
    static QList<const TPgQuery *> list;
    return list;
}

// Moves a dataset to a record to read it, with its scroll handlers detached, and puts
// the cursor back as it was, Bof and Eof included, so a walk in progress goes on
// unaffected.
class QuietCursor
{
public:
    // Position and Bof/Eof are noted before anything moves. When reads nest, the inner one finds
    // the handlers already detached and puts back empty ones; the outer one restores the real
    // handlers.
    explicit QuietCursor(TPgQuery &dataSet)
        : m_ds(dataSet), m_row(dataSet.RecNo() - 1), m_bof(dataSet.Bof()), m_eof(dataSet.Eof()),
          m_before(std::exchange(dataSet.BeforeScroll, nullptr)),
          m_after(std::exchange(dataSet.AfterScroll, nullptr))
    {
        beingRead().append(&m_ds);
    }

    QuietCursor(const QuietCursor &) = delete;
    QuietCursor &operator=(const QuietCursor &) = delete;

    ~QuietCursor()
    {
        // Without a move the cursor is left alone, which keeps Bof and Eof as they are. After one,
        // First or Last is used where a flag was set, since going to the record by number would
        // not bring the flag back.
        if (m_moved && m_ds.Active()) {
            if (m_bof && m_row == 0)
                m_ds.First();
            else if (m_eof && m_row == m_ds.RecordCount() - 1)
                m_ds.Last();
            else
                m_ds.SetRecNo(m_row + 1);
        }
        // The handlers return only after the cursor is back, so they do not fire for the way back;
        // the dataset leaves the list last for the same reason.
        m_ds.BeforeScroll = std::move(m_before);
        m_ds.AfterScroll = std::move(m_after);
        beingRead().removeOne(&m_ds);
    }

    void MoveTo(int row)
    {
        if (row != m_ds.RecNo() - 1) {
            m_moved = true;
            m_ds.SetRecNo(row + 1);
        }
    }

private:
    TPgQuery &m_ds;
    int m_row;
    bool m_bof;
    bool m_eof;
    bool m_moved = false;
    TDataSetNotifyEvent m_before;
    TDataSetNotifyEvent m_after;
};

bool isNumeric(TFieldType t)
{
    return IsIntegerFieldType(t) || IsFloatFieldType(t);
}

} // namespace

TDBGridModel::TDBGridModel(TDBGrid *grid) : QAbstractTableModel(grid), m_grid(grid) {}

int TDBGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int TDBGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_grid->ColumnCount();
}

QVariant TDBGridModel::data(const QModelIndex &index, int role) const
{
    // A view may still hold an index from a larger result or from a removed column.
    if (!index.isValid() || index.row() >= m_rows || index.column() >= m_grid->ColumnCount())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::CheckStateRole:
    case Qt::BackgroundRole:
    case Qt::ForegroundRole:
    case Qt::TextAlignmentRole:
        break;
    default:
        return QVariant();
    }
    // Reached only for the five roles above: outside painting each call reads the whole row from
    // the dataset, too costly for roles that have no answer here.
    const TGridDrawCell &cell = Cell(index.row(), index.column());
    switch (role) {
    case Qt::DisplayRole:
        return cell.Text;
    case Qt::CheckStateRole:
        // An invalid value tells the view that the cell has no tick box, whereas Unchecked would
        // give it an empty one.
        if (!cell.Column->CheckBox())
            return QVariant();
        return cell.Checked ? Qt::Checked : Qt::Unchecked;
    case Qt::BackgroundRole:
        return cell.Background;
    case Qt::ForegroundRole:
        return cell.Foreground;
    default:
        return QVariant::fromValue(cell.Alignment | Qt::AlignVCenter);
    }
}

QVariant TDBGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0
        || section >= m_grid->ColumnCount())
        return QVariant();
    return m_grid->Columns(section).Title();
}

Qt::ItemFlags TDBGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

// True while the snapshot still describes what the dataset holds. The generation tells a rerun
// query from the old result even when both have the same number of rows.
bool TDBGridModel::ShowsCurrentResult() const
{
    const TPgQuery *ds = m_dataSet.data();
    return ds && m_active && ds == m_grid->DataSet() && ds->Active()
        && ds->GetBookmark().generation == m_generation && ds->RecordCount() == m_rows;
}

// Emits no model signals itself, so the caller has to announce the change to the views. Kept rows
// are dropped because they belong to the former result.
void TDBGridModel::TakeSnapshot(TPgQuery *dataSet)
{
    m_dataSet = dataSet;
    m_active = dataSet && dataSet->Active();
    m_generation = m_active ? dataSet->GetBookmark().generation : 0;
    m_rows = m_active ? dataSet->RecordCount() : 0;
    m_painted.clear();
}

void TDBGridModel::BeginPaint()
{
    m_painting = true;
    m_painted.clear();
}

void TDBGridModel::EndPaint()
{
    m_painting = false;
    m_painted.clear();
}

// Outside painting the returned reference lasts only until the next call, which overwrites the
// same scratch row. While painting, the first cell asked for in a row builds the row, and its
// other cells come from the kept copy: ten visible columns cost one cursor move, not ten.
const TGridDrawCell &TDBGridModel::Cell(int row, int column) const
{
    if (m_painting) {
        auto it = m_painted.find(row);
        if (it == m_painted.end()) {
            it = m_painted.insert(row, {});
            ReadRow(row, *it);
        }
        return (*it)[size_t(column)];
    }
    ReadRow(row, m_scratch);
    return m_scratch[size_t(column)];
}

// Returns false without calling read when the snapshot is out of date or the row is out of range.
// The cursor and handlers are restored even if read throws, because the destructor of the local
// cursor does it.
bool TDBGridModel::VisitRow(int row, const std::function<void(TPgQuery &dataSet)> &read) const
{
    if (!ShowsCurrentResult() || row < 0 || row >= m_rows)
        return false;
    TPgQuery &ds = *m_dataSet;
    QuietCursor cursor(ds);
    cursor.MoveTo(row);
    read(ds);
    return true;
}

bool TDBGridModel::BeingRead(const TPgQuery *dataSet)
{
    return beingRead().contains(dataSet);
}

bool TDBGridModel::BeginMoveColumn(int from, int to)
{
    // Qt wants the column before which the moved one lands, counted before the move: from 1 to 3
    // passes 4, from 3 to 1 passes 1. It refuses a move onto the same place, and endMoveColumns
    // may follow only a true result.
    return beginMoveColumns(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to);
}

void TDBGridModel::ReadRow(int row, std::vector<TGridDrawCell> &cells) const
{
    const int n = m_grid->ColumnCount();
    // Clears what an earlier row left in the reused vector, so a row that cannot be read shows
    // blank cells and not old text.
    cells.assign(size_t(n), TGridDrawCell());
    const QItemSelectionModel *selection = m_grid->selectionModel();
    const int currentRow = m_grid->currentIndex().row();
    const QPalette &palette = m_grid->palette();
    for (int c = 0; c < n; ++c) {
        TGridDrawCell &cell = cells[size_t(c)];
        const TDBGridColumn &column = m_grid->Columns(c);
        cell.RecNo = row + 1;
        cell.ColumnIndex = c;
        cell.Column = &column;
        cell.Current = row == currentRow;
        // Must be set before the colours below, which depend on it.
        cell.Selected = selection->isSelected(index(row, c));
        if (m_grid->AlternateRows()) {
            TDBGrid::ApplyAlternateRowColours(cell);
        } else {
            cell.Background = cell.Selected ? QBrush(TDBGrid::SelectionColor()) : palette.base();
            cell.Foreground = cell.Selected ? QColor(Qt::white) : palette.color(QPalette::Text);
        }
        // The column's own colour replaces plain and alternate backgrounds alike, but gives way to
        // the selection.
        if (!cell.Selected && column.Color().isValid())
            cell.Background = column.Color();
        cell.Alignment = column.CheckBox() ? Qt::AlignHCenter : Qt::AlignLeft;
    }
    VisitRow(row, [&](TPgQuery &ds) {
        for (int c = 0; c < n; ++c)
            FillCell(&ds, row, c, cells[size_t(c)]);
    });
}

void TDBGridModel::FillCell(TPgQuery *ds, int row, int column, TGridDrawCell &cell) const
{
    const TDBGridColumn &col = *cell.Column;
    // A column bound to no field (-1) keeps its empty text, yet still reaches the painter hook,
    // which may supply one.
    if (col.m_field >= 0 && col.m_field < ds->FieldCount()) {
        const TField &field = ds->Fields(col.m_field);
        cell.Text = TDBGrid::DisplayText(field);
        if (col.CheckBox()) {
            try {
                // A value that has no truth value shows as unticked.
                cell.Checked = field.AsBoolean();
            } catch (const Exception &) {
                cell.Checked = false;
            }
        } else if (isNumeric(field.DataType())) {
            cell.Alignment = Qt::AlignRight;
        }
    }
    if (m_grid->OnDrawColumnCell) {
        // A failing painter must not stop the paint (it would fail again on every one).
        try {
            m_grid->OnDrawColumnCell(*m_grid, *ds, cell);
        } catch (...) {
        }
    }
}

// --- delegate ---------------------------------------------------------------------------

namespace {

// Texts of Latin letters, digits and signs need no shaping: their glyphs are drawn
// straight from the font, and only as many as the cell shows.
bool needsNoShaping(const QString &text)
{
    // Control characters and everything from U+0300, where the combining marks begin, take the
    // slower route: "é" (U+00E9) passes, "€" (U+20AC) does not.
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u < 0xA0) || u >= 0x300)
            return false;
    }
    return true;
}

} // namespace

TDBGridDelegate::TDBGridDelegate(TDBGrid *grid, TDBGridModel *model)
    : QStyledItemDelegate(grid), m_grid(grid), m_model(model)
{
}

void TDBGridDelegate::DrawText(QPainter *painter, const QRect &rect, const QString &text,
                               Qt::Alignment alignment, const QFont &font) const
{
    const int flags = int(alignment | Qt::AlignVCenter) | Qt::TextSingleLine;
    if (!needsNoShaping(text)) {
        painter->setFont(font);
        return painter->drawText(rect, flags, text);
    }
    // Building a raw font is worth avoiding for each cell, so the last one is kept until another
    // font is asked for.
    if (!m_rawFont.isValid() || font != m_rawFontOf) {
        m_rawFont = QRawFont::fromFont(font);
        m_rawFontOf = font;
    }
    const QList<quint32> glyphs = m_rawFont.glyphIndexesForString(text);
    if (glyphs.contains(0u)) {
        // A character the font lacks: Qt finds it in another.
        painter->setFont(font);
        return painter->drawText(rect, flags, text);
    }
    const QList<QPointF> advances = m_rawFont.advancesForGlyphIndexes(glyphs, QRawFont::KernedAdvances);
    const bool right = alignment & Qt::AlignRight;
    const bool centre = alignment & Qt::AlignHCenter;
    // Left-aligned text starts at 0 whatever its width, so a long text is not measured.
    qreal width = 0;
    if (right || centre)
        for (const QPointF &a : advances)
            width += a.x();
    const qreal limit = rect.width();
    // Negative when right-aligned or centred text is wider than the cell; its start is then cut
    // off.
    qreal x = right ? limit - width : centre ? (limit - width) / 2 : 0;
    const bool clip = x < 0;
    QList<QPointF> positions;
    positions.reserve(glyphs.size());
    qsizetype first = 0;
    // Stops at the first glyph beyond the right edge and counts those wholly left of the cell. Ten
    // glyphs of 8 pixels, right-aligned in 50, start at -30: three are skipped, the fourth spans
    // -6 to 2 and is kept, so positions holds seven and the glyph list below is cut to match from
    // index 3.
    for (qsizetype i = 0; i < glyphs.size() && x < limit; ++i) {
        if (x + advances[i].x() <= 0)
            ++first; // left of the cell
        else
            positions.append(QPointF(x, 0));
        x += advances[i].x();
    }
    if (positions.isEmpty())
        return;
    QGlyphRun run;
    run.setRawFont(m_rawFont);
    run.setGlyphIndexes(glyphs.mid(first, positions.size()));
    run.setPositions(positions);
    const qreal ascent = m_rawFont.ascent();
    // The origin lies on the baseline. With height 20, ascent 11 and descent 3 it is (20 - 14) / 2
    // + 11 = 14 pixels below the top.
    const QPointF origin(rect.left(), rect.top() + (rect.height() - ascent - m_rawFont.descent()) / 2 + ascent);
    // Clipping is set up only when a glyph really crosses an edge of the cell.
    if (clip || x > limit) {
        painter->save();
        painter->setClipRect(rect, Qt::IntersectClip);
        painter->drawGlyphRun(origin, run);
        painter->restore();
    } else {
        painter->drawGlyphRun(origin, run);
    }
}

void TDBGridDelegate::DrawCheckBox(QPainter *painter, const QStyleOptionViewItem &option, const QRect &inner,
                                   bool checked) const
{
    QStyle *style = m_grid->style();
    QStyleOptionViewItem box(option);
    // Without this feature the style reserves no room for a box and the rectangle asked for next
    // would be of no use.
    box.features |= QStyleOptionViewItem::HasCheckIndicator;
    box.checkState = checked ? Qt::Checked : Qt::Unchecked;
    QRect r = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &box, m_grid);
    r.moveCenter(inner.center());
    // Selection, hover and focus are dropped from the state, so cells differing only in those
    // share one picture.
    box.state = (option.state & QStyle::State_Enabled) | (checked ? QStyle::State_On : QStyle::State_Off);
    // The style draws a box with gradients and paths, the costliest thing in a row: each
    // look is drawn once and copied after.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // Everything the drawn box depends on belongs in this key; a property left out would bring
    // back a picture made for another look.
    const TCheckBoxLook look{style, r.size(), ratio, int(box.state), box.palette.cacheKey()};
    auto it = std::find_if(m_checkBoxes.begin(), m_checkBoxes.end(),
                           [&](const std::pair<TCheckBoxLook, QPixmap> &p) { return p.first == look; });
    if (it == m_checkBoxes.end()) {
        // Bounds the cache when palettes, styles or screens change; emptying it merely costs
        // drawing the few looks in use again.
        if (m_checkBoxes.size() >= 16)
            m_checkBoxes.clear();
        QPixmap pixmap(r.size() * ratio);
        // Set before painting, so that the style draws in logical pixels while the pixmap holds
        // device pixels.
        pixmap.setDevicePixelRatio(ratio);
        // A new pixmap has undefined contents, and the cell's background has to show around the
        // box.
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        box.rect = QRect(QPoint(0, 0), r.size());
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, &p, m_grid);
        p.end();
        m_checkBoxes.emplace_back(look, pixmap);
        it = std::prev(m_checkBoxes.end());
    }
    painter->drawPixmap(r.topLeft(), it->second);
}

void TDBGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                            const QModelIndex &index) const
{
    if (index.row() >= m_model->rowCount() || index.column() >= m_grid->ColumnCount())
        return;
    const TGridDrawCell &cell = m_model->Cell(index.row(), index.column());
    QStyle *style = m_grid->style();
    // The grid lines are the cell's own right and bottom edges: lines across the whole
    // view would be filled by several threads each, which costs more than they do.
    const QRect &full = option.rect;
    const QRect inner = full.adjusted(0, 0, -1, -1);
    painter->save();
    painter->fillRect(inner, cell.Background);
    // The bottom line stops one pixel short, so the corner is filled once. A 64 by 20 cell gets a
    // 63 by 19 interior, a 1 by 20 right edge and a 63 by 1 bottom edge.
    painter->fillRect(QRect(full.right(), full.top(), 1, full.height()), m_grid->m_gridColor);
    painter->fillRect(QRect(full.left(), full.bottom(), full.width() - 1, 1), m_grid->m_gridColor);
    if (cell.Column->CheckBox()) {
        DrawCheckBox(painter, option, inner, cell.Checked);
    } else if (!cell.Text.isEmpty()) {
        painter->setPen(cell.Foreground);
        DrawText(painter, inner.adjusted(3, 0, -3, 0), cell.Text, cell.Alignment, option.font);
    }
    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(option);
        focus.rect = inner;
        // Some styles draw the focus frame only when this flag says that the focus came from the
        // keyboard.
        focus.state |= QStyle::State_KeyboardFocusChange;
        focus.backgroundColor = cell.Background.color();
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, m_grid);
    }
    painter->restore();
}
