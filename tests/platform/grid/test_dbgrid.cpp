/*
 * Drives a TDBGrid against a live PostgreSQL result and checks what the user would see and what
 * happens to the query underneath. The fixture chains a connection, a query, a data source and the
 * grid, so a cursor move made on the query shows up in the grid and a click or key in the grid
 * moves the query. Mouse and key events are sent straight to the widgets, and results are read
 * back through the grid's model, its header, its painted pixels or the query's own position. Model
 * rows count from 0 and records from 1, so row n shows record n + 1 throughout.
 */
#include <gtest/gtest.h>

#include "platform/db/dbdatasource.h"
#include "platform/grid/dbgrid.h"
#include "platform/exception.h"
#include "platform/db/pgquery.h"
#include "pgtest.h"
#include "testdb.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

// 1000 rows: ID 1..1000, NAME "N<id>", QTY id % 7, FLAG every third row, NOTE NULL on
// every fifth row.
const char *const kGridRows =
    "select g as id, 'N' || g as name, g % 7 as qty, g % 3 = 0 as flag, "
    "case when g % 5 = 0 then null else 'note ' || g end as note "
    "from generate_series(1, 1000) g";

// Each test gets a fresh connection, query, data source and grid. Columns are left to the test,
// which must add them itself or accept the ones the grid makes from the fields.
class DBGridTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ConfigureTestConnection(db);
        db.Open();
        ds.SetDataSet(&q);
        // The handler is static, shared by every grid, and it captures this fixture. TearDown has
        // to take it out again, or a later grid would write into the errors list of a destroyed
        // test.
        TDBGrid::SetErrorHandler([this](const QString &text) { errors << text; });
        grid = std::make_unique<TDBGrid>();
        grid->resize(640, 400);
        grid->SetDataSource(&ds);
    }

    void TearDown() override
    {
        // The grid goes first, while the data source and query it is attached to still exist and
        // while the error handler can still be called.
        grid.reset();
        TDBGrid::SetErrorHandler(nullptr);
    }

    void open(const QString &sql = QString::fromLatin1(kGridRows))
    {
        // Closing and opening again gives a new result even when the SQL is unchanged, which tests
        // use to check what the grid keeps and what it resets.
        q.Close();
        q.SetSQL(sql);
        q.Open();
    }

    void show()
    {
        grid->show();
        // Showing a widget posts layout and paint events. They are run here so that sizes and
        // positions are final before a test measures or clicks.
        QApplication::processEvents();
    }

    // repaint() paints before it returns, whereas update() would only schedule it, so counters set
    // by a paint handler can be read on the next line.
    void paint() { grid->viewport()->repaint(); }

    QPoint cellCentre(int row, int column)
    {
        // Scrolling comes first because visualRect() answers in viewport coordinates, which depend
        // on the scroll position. Asking for a cell's centre can therefore move the view, though
        // not the current row.
        grid->scrollTo(grid->model()->index(row, column));
        return grid->visualRect(grid->model()->index(row, column)).center();
    }

    // Sends a full left click synchronously, so its effects are complete on return. The release
    // names the left button as the cause but passes no button as still held, as a real release
    // does.
    void click(QWidget *w, QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, mods);
        QApplication::sendEvent(w, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            mods);
        QApplication::sendEvent(w, &release);
    }

    void clickRow(int row, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        click(grid->viewport(), cellCentre(row, 0), mods);
    }

    void clickTitle(int column, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QHeaderView *h = grid->horizontalHeader();
        // The section's position in the viewport already allows for horizontal scrolling. Clicking
        // the middle keeps away from the section edges, where a header takes a press as the start
        // of a resize.
        click(h->viewport(), QPoint(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2),
              mods);
    }

    void key(int k)
    {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(grid.get(), &press);
    }

    QString text(int row, int column) { return grid->model()->index(row, column).data().toString(); }
    QColor background(int row, int column)
    {
        return grid->model()->index(row, column).data(Qt::BackgroundRole).value<QBrush>().color();
    }

    // Members are destroyed in reverse order, so the query goes before the connection it was built
    // on, and the data source before the query it refers to.
    TPgConnection db;
    TPgQuery q{&db, nullptr};
    TDataSource ds;
    std::unique_ptr<TDBGrid> grid;
    QStringList errors;
};

TEST_F(DBGridTest, ShowsTheResultThroughItsColumnsAndFollowsTheCursorBothWays)
{
    grid->AddColumn("ID", "Id", 50);
    grid->AddColumn("name", "Name", 80);
    grid->AddColumn("MISSING", "Gone", 40);
    int scrolls = 0;
    q.AfterScroll = [&](TPgQuery &) { ++scrolls; };
    open();
    show();

    ASSERT_EQ(grid->model()->rowCount(), 1000);
    ASSERT_EQ(grid->model()->columnCount(), 3);
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), "Name");
    // generate_series starts at 1, so row 499 holds ID 500 and NAME "N500".
    EXPECT_EQ(text(499, 1), "N500");
    EXPECT_EQ(text(499, 2), ""); // a column without its field stays blank
    EXPECT_EQ(grid->horizontalHeader()->sectionSize(0), grid->Columns(0).Width()); // sized to "Id" and "1000"
    EXPECT_EQ(grid->currentIndex().row(), 0);

    // Dataset to grid: the row becomes current and is scrolled into view.
    q.SetRecNo(700);
    // Record 700 is row 699. The rectangle check below fails if the row became current but stayed
    // outside the visible part.
    EXPECT_EQ(grid->currentIndex().row(), 699);
    EXPECT_TRUE(grid->viewport()->rect().contains(grid->visualRect(grid->currentIndex()).center()));

    // Grid to dataset: a click and a key move the cursor, with its handlers.
    scrolls = 0;
    clickRow(702);
    // Row 702 is record 703, and the Down key then goes to 704. Two moves must give exactly two
    // AfterScroll calls; a higher count would mean the grid echoes its own change back to the
    // query.
    EXPECT_EQ(q.RecNo(), 703);
    key(Qt::Key_Down);
    EXPECT_EQ(q.RecNo(), 704);
    EXPECT_EQ(scrolls, 2);
    EXPECT_EQ(grid->currentIndex().row(), 703);

    // A new result starts again at its first record.
    open("select g as id, 'M' || g as name from generate_series(1, 5) g");
    // The same columns stay in place over the new result, so column 1 still reads NAME and row 4
    // shows "M5".
    EXPECT_EQ(grid->model()->rowCount(), 5);
    EXPECT_EQ(grid->currentIndex().row(), 0);
    EXPECT_EQ(text(4, 1), "M5");
    q.Close();
    EXPECT_EQ(grid->model()->rowCount(), 0);
}

TEST_F(DBGridTest, PaintingReadsRowsOnTheirRecordsWithoutMovingTheCursorOrFiringHandlers)
{
    grid->AddColumn("ID");
    grid->AddColumn("NAME");
    int scrolls = 0;
    q.BeforeScroll = [&](TPgQuery &) { ++scrolls; };
    q.AfterScroll = [&](TPgQuery &) { ++scrolls; };
    int mismatches = 0;
    int painted = 0;
    // While a cell is painted the query must read as if it stood on that cell's record. IDs equal
    // record numbers in this result, so painting record 301 has to give RecNo 301, ID 301 and the
    // text "301" or "N301"; anything else counts as a mismatch.
    grid->OnDrawColumnCell = [&](TDBGrid &, TPgQuery &d, TGridDrawCell &cell) {
        ++painted;
        if (d.RecNo() != cell.RecNo || d.FieldByName("ID").AsInteger() != cell.RecNo
            || cell.Text != (cell.ColumnIndex == 0 ? QString::number(cell.RecNo) : "N" + QString::number(cell.RecNo)))
            ++mismatches;
    };
    open();
    show();
    // A second grid on the dataset does not follow the first one's reading.
    TDataSource otherSource;
    otherSource.SetDataSet(&q);
    TDBGrid other;
    other.AddColumn("ID");
    other.SetDataSource(&otherSource);
    int otherMoves = 0;
    // Counts current-row changes in the second grid. Reading rows for the first grid's painting
    // must not reach it as cursor moves.
    QObject::connect(other.selectionModel(), &QItemSelectionModel::currentRowChanged, [&] { ++otherMoves; });

    // Each case puts the cursor somewhere and lists the state that painting must leave behind.
    // Being on the last record is not yet Eof: Last() followed by Next() sets it while RecNo stays
    // 1000, and First() with Prior() does the same for Bof at record 1. Restoring only the record
    // number would lose these flags.
    const struct {
        const char *name;
        std::function<void()> place;
        int recNo;
        bool bof, eof;
    } cases[] = {
        {"opened", [&] { open(); }, 1, true, false},
        {"middle", [&] { q.SetRecNo(500); }, 500, false, false},
        {"walked past the end", [&] { q.Last(); q.Next(); }, 1000, false, true},
        {"walked before the start", [&] { q.First(); q.Prior(); }, 1, true, false},
    };
    for (const auto &c : cases) {
        c.place();
        // The counters are cleared after the cursor is placed, since placing it fires the scroll
        // handlers and moves the second grid legitimately.
        scrolls = 0;
        painted = 0;
        otherMoves = 0;
        // Scrolling by the bar shows rows away from the current record, so painting has to read
        // records the cursor is not on.
        for (int top : {0, 300, 990}) {
            grid->verticalScrollBar()->setValue(top);
            paint();
        }
        // Without this check the mismatch count could be zero simply because nothing was painted.
        EXPECT_GT(painted, 0) << c.name;
        EXPECT_EQ(mismatches, 0) << c.name;
        EXPECT_EQ(scrolls, 0) << c.name;
        EXPECT_EQ(q.RecNo(), c.recNo) << c.name;
        EXPECT_EQ(q.Bof(), c.bof) << c.name;
        EXPECT_EQ(q.Eof(), c.eof) << c.name;
        EXPECT_EQ(grid->currentIndex().row(), c.recNo - 1) << c.name;
        EXPECT_EQ(otherMoves, 0) << c.name;
        EXPECT_EQ(other.currentIndex().row(), c.recNo - 1) << c.name;
    }
}

TEST_F(DBGridTest, MultiRowSelectionIsKeptInSelectionOrderAsRecordsAndBookmarks)
{
    grid->AddColumn("ID");
    open();
    show();

    // Without multi-row selection there is no selection to speak of.
    clickRow(3);
    grid->selectAll();
    EXPECT_EQ(grid->SelectedCount(), 0);

    grid->SetMultiSelect(true);
    clickRow(4);
    clickRow(1, Qt::ControlModifier);
    clickRow(8, Qt::ControlModifier);
    clickRow(6, Qt::ControlModifier);
    // Rows 4, 1, 8 and 6 are records 5, 2, 9 and 7. The list follows the order of the clicks, not
    // the order of the records.
    EXPECT_EQ(grid->SelectedRecNos(), (QList<int>{5, 2, 9, 7}));
    clickRow(1, Qt::ControlModifier); // deselects
    EXPECT_EQ(grid->SelectedRecNos(), (QList<int>{5, 9, 7}));
    EXPECT_TRUE(grid->IsRecordSelected(9));
    EXPECT_FALSE(grid->IsRecordSelected(2));

    const QList<TBookmark> marks = grid->SelectedBookmarks();
    ASSERT_EQ(marks.size(), 3);
    // Bookmarks come in the same order as the record numbers, so the second one leads to record 9,
    // which is row 8.
    q.GotoBookmark(marks[1]);
    EXPECT_EQ(q.FieldByName("ID").AsInteger(), 9);
    EXPECT_EQ(grid->currentIndex().row(), 8);

    // Controls disabled and enabled again on the same result keep the selection.
    q.DisableControls();
    q.First();
    while (!q.Eof()) {
        // QTY is ID modulo 7, so below record 30 this picks 7, 14, 21 and 28. Record 7 is already
        // selected and keeps its third place without being added twice; the other three are
        // appended.
        if (q.FieldByName("QTY").AsInteger() == 0 && q.RecNo() < 30)
            grid->SetCurrentRowSelected(true);
        q.Next();
    }
    // The cursor returns to record 9 before the controls are enabled, so the grid takes up a
    // selected record as its current row and CurrentRowSelected() is true.
    q.SetRecNo(9);
    q.EnableControls();
    EXPECT_EQ(grid->SelectedRecNos(), (QList<int>{5, 9, 7, 14, 21, 28}));
    EXPECT_TRUE(grid->CurrentRowSelected());

    grid->selectAll();
    EXPECT_EQ(grid->SelectedCount(), 1000);
    // Selecting everything keeps the six earlier entries in front and appends the rest, beginning
    // with record 1. The cursor stays on record 9.
    EXPECT_EQ(grid->SelectedRecNos().mid(0, 7), (QList<int>{5, 9, 7, 14, 21, 28, 1}));
    EXPECT_EQ(q.RecNo(), 9);

    // A new result has no selection.
    open();
    EXPECT_EQ(grid->SelectedCount(), 0);
}

TEST_F(DBGridTest, TitleClicksBuildTheSortListThatTheScreenRunsItsQueryWith)
{
    const struct {
        QStringList before;
        const char *name;
        bool extend;
        QStringList after;
    } cases[] = {
        {{}, "QTY", false, {"QTY"}},
        {{"QTY"}, "QTY", false, {"QTY DESC"}},
        {{"QTY DESC"}, "qty", false, {"qty"}},
        {{"QTY DESC"}, "NAME", false, {"NAME"}},
        {{"NAME", "QTY"}, "QTY", false, {"QTY"}},
        {{"QTY DESC"}, "NAME", true, {"QTY DESC", "NAME"}},
        {{"QTY DESC", "NAME"}, "NAME", true, {"QTY DESC", "NAME DESC"}},
        {{"QTY DESC", "NAME"}, "QTY", true, {"QTY", "NAME"}},
    };
    // A plain click leaves only the clicked name, and it turns to DESC only when that name was
    // already the sole ascending entry: from NAME,QTY a click on QTY gives QTY, not QTY DESC. An
    // extending click flips the name where it stands or appends it, and leaves the others as they
    // are. Names match without regard to case, and the result takes the clicked spelling, so "qty"
    // replaces "QTY DESC".
    for (const auto &c : cases)
        EXPECT_EQ(SortListAfterTitleClick(c.before, c.name, c.extend), c.after) << c.name;

    grid->AddColumn("ID");
    grid->AddColumn("QTY");
    grid->AddColumn("Mixed Case");
    // The mixed-case name works only when quoted in SQL, so it shows whether SortFields() quotes
    // what needs it. Its value is the negated ID, so ascending order puts ID 20 first.
    const QString select = QStringLiteral("select g as id, g % 7 as qty, -g as \"Mixed Case\" "
                                          "from generate_series(1, 20) g");
    QStringList heard;
    // Acts as a screen would: the sort list is already updated when the signal arrives, and the
    // query is reopened from inside it. The final id breaks ties, so the first row is determined
    // for every list.
    QObject::connect(grid.get(), &TDBGrid::TitleClick, [&](int) {
        heard << grid->SortFields();
        open(select + (grid->SortFields().isEmpty() ? QString() : " Order by " + grid->SortFields() + ", id"));
    });
    open(select);
    show();

    // QTY ascending starts with 0, whose lowest ID is 7. Descending starts with 6, shared by IDs
    // 6, 13 and 20, so 6 comes first; adding ID changes nothing, and ID DESC brings up 20. "Mixed
    // Case" ascending starts at -20, which is ID 20, and descending at -1, which is ID 1.
    clickTitle(1);
    EXPECT_EQ(text(0, 0), "7");
    clickTitle(1);
    EXPECT_EQ(text(0, 0), "6");
    clickTitle(0, Qt::ControlModifier);
    EXPECT_EQ(text(0, 0), "6");
    clickTitle(0, Qt::ControlModifier);
    EXPECT_EQ(text(0, 0), "20");
    clickTitle(2);
    EXPECT_EQ(text(0, 0), "20");
    clickTitle(2);
    EXPECT_EQ(text(0, 0), "1");
    EXPECT_EQ(heard, (QStringList{"QTY", "QTY DESC", "QTY DESC,ID", "QTY DESC,ID DESC", "\"Mixed Case\"",
                                  "\"Mixed Case\" DESC"}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_EQ(grid->horizontalHeader()->sortIndicatorSection(), 2);

    // A saved or trimmed list keeps only names, each optionally descending.
    grid->SetSortFields("SKUNO, qty desc,1;drop table x,\"A \"\"b\"\" c\" DESC,PR.STYLENO");
    // Four of the five entries survive. "1;drop table x" is not a name and is dropped, which
    // matters because the list is pasted into an Order by clause. Spaces are trimmed and desc
    // becomes DESC, while doubled quotes inside a quoted name and a dotted name are kept.
    EXPECT_EQ(grid->SortColumns(), (QStringList{"SKUNO", "qty DESC", "\"A \"\"b\"\" c\" DESC", "PR.STYLENO"}));
    EXPECT_EQ(grid->SortFields(), "SKUNO,qty DESC,\"A \"\"b\"\" c\" DESC,PR.STYLENO");
    grid->SetSortFields("QTY DESC");
    // A list set from code moves the header's arrow too: QTY is column 1.
    EXPECT_EQ(grid->horizontalHeader()->sortIndicatorSection(), 1);
    EXPECT_EQ(grid->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
}

TEST_F(DBGridTest, CellsArePaintedInRowColumnAndCellColours)
{
    grid->AddColumn("ID");
    TDBGridColumn &sku = grid->AddColumn("NAME", "SKU");
    TDBGridColumn &flag = grid->AddColumn("FLAG");
    flag.SetCheckBox(true);
    grid->AddColumn("QTY");
    sku.SetColor(QColor(0x12, 0x34, 0x56));
    // The handler may change a cell's colour and text, and the changes come back through the
    // model's data as well as on the screen. Leaving selected cells alone lets the selection
    // colour win.
    grid->OnDrawColumnCell = [](TDBGrid &, TPgQuery &d, TGridDrawCell &cell) {
        if (cell.ColumnIndex == 3 && d.FieldByName("QTY").AsInteger() == 0 && !cell.Selected) {
            cell.Background = QColor(255, 127, 127);
            cell.Text.clear();
        }
    };
    // With row selection the whole current row carries the selection colour, so column 0 and
    // column 1 of row 2 are both expected in it.
    grid->SetRowSelect(true);
    open();
    show();
    q.SetRecNo(3); // the current (selected) row

    grid->SetAlternateRows(true);
    // These lines pin down which colour wins: the alternate-row grey over white, the column's
    // colour over the row's, the selection over the column's, and the handler's colour on cells
    // that are not selected.
    EXPECT_EQ(background(0, 0), QColor(Qt::white));
    EXPECT_EQ(background(1, 0), QColor(239, 239, 239));
    EXPECT_EQ(background(2, 0), TDBGrid::SelectionColor()); // selected
    EXPECT_EQ(grid->model()->index(2, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::white));
    EXPECT_EQ(background(0, 1), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(background(2, 1), TDBGrid::SelectionColor());
    EXPECT_EQ(background(6, 3), QColor(255, 127, 127)); // QTY 0 on record 7
    EXPECT_EQ(text(6, 3), "");
    EXPECT_EQ(text(5, 3), "6");
    // The alignment value may also hold a vertical flag, so only the right-align bit is compared.
    EXPECT_EQ(grid->model()->index(5, 3).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight,
              Qt::AlignRight);
    // FLAG is true on every third record: record 3 (row 2) is checked and record 4 (row 3) is not.
    EXPECT_EQ(grid->model()->index(2, 2).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(grid->model()->index(3, 2).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);

    // What is painted on the screen.
    const QImage image = grid->viewport()->grab().toImage();
    auto pixel = [&](int row, int column) {
        const QRect r = grid->visualRect(grid->model()->index(row, column));
        // Samples one pixel inside the bottom-left corner, where the cell shows bare background
        // and not its text.
        return QColor(image.pixel(r.left() + 1, r.bottom() - 1));
    };
    EXPECT_EQ(pixel(0, 1), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(pixel(6, 3), QColor(255, 127, 127));
    EXPECT_EQ(pixel(1, 0), QColor(239, 239, 239));
    EXPECT_EQ(pixel(2, 1), TDBGrid::SelectionColor());

    // Check boxes look as the style draws them on the cell's background, checked or not,
    // selected or not (they are drawn once per look and copied).
    auto indicatorDiffers = [&](int row, bool checked) {
        const QModelIndex index = grid->model()->index(row, 2);
        const QRect cell = grid->visualRect(index);
        // Builds the expected cell from the style alone, in coordinates starting at 0,0, over the
        // background that the model reports for that cell.
        QImage expected(cell.size(), QImage::Format_ARGB32_Premultiplied);
        expected.fill(index.data(Qt::BackgroundRole).value<QBrush>().color());
        QStyleOptionViewItem box;
        box.initFrom(grid->viewport());
        box.features |= QStyleOptionViewItem::HasCheckIndicator;
        box.checkState = checked ? Qt::Checked : Qt::Unchecked;
        box.state = QStyle::State_Enabled | (checked ? QStyle::State_On : QStyle::State_Off);
        box.rect = QRect(QPoint(0, 0), cell.size());
        QRect r = grid->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &box, grid.get());
        // The centre is taken in a rectangle one pixel smaller each way, which shows only for odd
        // sizes: a width of 51 gives x = 24 where the full cell would give 25, while a width of 50
        // gives 24 either way. A different rounding would shift the box by a pixel and fail the
        // comparison.
        r.moveCenter(QRect(0, 0, cell.width() - 1, cell.height() - 1).center());
        box.rect = r;
        {
            // The enclosing block ends the painter before the image's pixels are read.
            QPainter p(&expected);
            grid->style()->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, &p, grid.get());
        }
        int worst = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor a = image.pixelColor(cell.left() + x, cell.top() + y), b = expected.pixelColor(x, y);
                // Keeps the largest difference found in a single colour channel, so one wrong
                // pixel is enough to show.
                worst = std::max({worst, std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                  std::abs(a.blue() - b.blue())});
            }
        return worst;
    };
    // Row 2 is checked and selected, row 5 checked and not selected, and rows 0, 1 and 3 are
    // unchecked, on both plain and alternate backgrounds.
    for (int row : {0, 1, 2, 3, 5}) {
        const bool checked = grid->model()->index(row, 2).data(Qt::CheckStateRole).toInt() == Qt::Checked;
        EXPECT_EQ(checked, row == 2 || row == 5);
        EXPECT_LE(indicatorDiffers(row, checked), 2) << "row " << row;
        EXPECT_GT(indicatorDiffers(row, !checked), 40) << "row " << row; // the comparison sees a wrong look
    }
}

TEST_F(DBGridTest, FreezesWhileTheDatasetIsWalkedWithItsControlsDisabled)
{
    grid->AddColumn("ID");
    grid->AddColumn("QTY");
    int titleClicks = 0;
    QObject::connect(grid.get(), &TDBGrid::TitleClick, [&](int) { ++titleClicks; });
    open();
    show();
    q.SetRecNo(10);

    q.DisableControls();
    EXPECT_TRUE(grid->Frozen());
    int walked = 0;
    qint64 sum = 0;
    q.First();
    while (!q.Eof()) {
        ++walked;
        sum += q.FieldByName("ID").AsInteger();
        // Happens at records 250, 500, 750 and 1000. If the scrolling, painting or clicking moved
        // the cursor, the count of 1000 or the sum 1000 * 1001 / 2 = 500500 would come out wrong.
        if (walked % 250 == 0) {
            // The window is repainted and the user clicks while the walk goes on.
            grid->verticalScrollBar()->setValue(walked);
            paint();
            clickRow(walked + 2);
            clickTitle(1);
        }
        q.Next();
    }
    EXPECT_EQ(walked, 1000);
    EXPECT_EQ(sum, 500500);
    // The grid still shows row 9, where record 10 was current before the freeze, and the title
    // clicks were swallowed. Only enabling the controls makes it catch up, in one step, with
    // record 600.
    EXPECT_EQ(grid->currentIndex().row(), 9);
    EXPECT_EQ(titleClicks, 0);
    q.SetRecNo(600);
    q.EnableControls();
    EXPECT_FALSE(grid->Frozen());
    EXPECT_EQ(grid->currentIndex().row(), 599);
}

TEST_F(DBGridTest, ColumnDescriptorsDriveTheHeaderAndFollowTheUser)
{
    // Without added columns there is one per field, kept while the fields stay the same.
    open();
    ASSERT_EQ(grid->ColumnCount(), 5);
    EXPECT_TRUE(grid->DefaultColumns());
    EXPECT_EQ(grid->Columns(1).FieldName(), "name");
    // A width set on a column the grid made itself survives reopening, because the result has the
    // same fields.
    grid->Columns(1).SetWidth(123);
    open();
    EXPECT_EQ(grid->Columns(1).Width(), 123);

    // The first added column replaces the five automatic ones, so three columns remain afterwards
    // and not eight.
    grid->AddColumn("ID", "Id", 40);
    TDBGridColumn &name = grid->AddColumn("NAME", "Name", 90);
    grid->AddColumn("QTY", "Qty", 50);
    EXPECT_FALSE(grid->DefaultColumns());
    ASSERT_EQ(grid->ColumnCount(), 3);
    show();
    QHeaderView *h = grid->horizontalHeader();

    name.SetVisible(false);
    EXPECT_TRUE(grid->isColumnHidden(1));
    // A width given to a hidden column is remembered and reaches the header when the column is
    // shown again.
    name.SetWidth(70);
    name.SetVisible(true);
    EXPECT_EQ(h->sectionSize(1), 70);
    name.SetTitle("Product");
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), "Product");
    EXPECT_EQ(grid->Columns(1).Field()->FieldName(), "name");

    // The user resizes and drags columns; the grid order is the columns' order.
    h->resizeSection(2, 77);
    EXPECT_EQ(grid->Columns(2).Width(), 77);
    q.SetRecNo(4);
    // Dragging QTY to the front reorders the columns themselves to QTY, ID, NAME. The header's own
    // order is put back to match, so logical and visual positions agree and model column 0 is now
    // QTY. The name reference stays valid and reports its new index, 2, and the current row is
    // unaffected.
    h->moveSection(2, 0);
    EXPECT_EQ(grid->Columns(0).FieldName(), "QTY");
    EXPECT_EQ(grid->Columns(1).FieldName(), "ID");
    EXPECT_EQ(name.Index(), 2);
    EXPECT_EQ(h->visualIndex(0), 0);
    EXPECT_EQ(h->sectionSize(0), 77);
    EXPECT_EQ(text(3, 1), "4");
    EXPECT_EQ(text(3, 2), "N4");
    EXPECT_EQ(grid->currentIndex().row(), 3);

    // The order becomes ID, NAME, QTY, and NAME brings its width of 70 to section 1.
    grid->MoveColumn(0, 2);
    EXPECT_EQ(grid->Columns(2).FieldName(), "QTY");
    EXPECT_EQ(grid->FindColumn("qty"), &grid->Columns(2));
    EXPECT_EQ(h->sectionSize(1), 70);
    // Removing ID shifts the rest down, so column 0 is now NAME.
    grid->RemoveColumn(0);
    EXPECT_EQ(grid->model()->columnCount(), 2);
    EXPECT_EQ(text(3, 0), "N4");
}

TEST_F(DBGridTest, FailuresOfTheScreensHandlersAreShownAndTheGridStaysWithTheDataset)
{
    grid->AddColumn("ID");
    open();
    show();
    q.BeforeScroll = [](TPgQuery &) { throw Exception("Not now"); };
    // The handler throws before the cursor moves. The message must reach the error handler without
    // escaping through event delivery, and the grid must fall back to record 1, since the row it
    // was asked for never became current in the query.
    clickRow(5);
    QApplication::processEvents();
    EXPECT_EQ(errors, QStringList{"Not now"});
    EXPECT_EQ(q.RecNo(), 1);
    EXPECT_EQ(grid->currentIndex().row(), 0);

    // A dataset or data source that goes away leaves an empty grid.
    auto other = std::make_unique<TPgQuery>(&db, nullptr);
    other->SetSQL("select 1 as id");
    other->Open();
    ds.SetDataSet(other.get());
    EXPECT_EQ(grid->model()->rowCount(), 1);
    // The query is destroyed while the data source still refers to it. The grid must be empty at
    // once, and the paint that follows must manage without a dataset.
    other.reset();
    EXPECT_EQ(grid->model()->rowCount(), 0);
    paint();
    auto source = std::make_unique<TDataSource>();
    source->SetDataSet(&q);
    grid->SetDataSource(source.get());
    EXPECT_EQ(grid->model()->rowCount(), 1000);
    // Here the data source itself goes while the query lives on; the grid has to drop its pointer
    // and its rows.
    source.reset();
    EXPECT_EQ(grid->DataSource(), nullptr);
    EXPECT_EQ(grid->model()->rowCount(), 0);
}

} // namespace
