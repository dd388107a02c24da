/*
 * Tests the tools that copy, total, count, space, select and refresh the records of a grid, first
 * by direct calls and then through the main window's Edit menu. GridToolsTest counts scroll and
 * open events and collects status texts, which shows whether a tool kept the screen's handlers
 * quiet and put the cursor back. EditMenuTest opens a registered screen and focuses its grid,
 * since the menu works on the focused one. Several entries first fill the shared popup
 * ppGridColumns, and triggering an entry there starts the tool itself.
 */
#include <gtest/gtest.h>

#include "answermodal.h"
#include "core/grid/uGridTools.h"
#include "core/shell/uScreenRegistry.h"
#include "core/grid/ufrmFind.h"
#include "core/shell/ufrmMDIMain.h"
#include "core/dialogs/ufrmQRCode.h"
#include "platform/db/dbdatasource.h"
#include "platform/grid/dbgrid.h"
#include "platform/db/pgquery.h"
#include "pgtest.h"
#include "scriptedmessages.h"
#include "testdb.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QVBoxLayout>

#include <memory>

namespace {

// A grid over a query, with the handlers of a screen counted.
class GridToolsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ConfigureTestConnection(db);
        db.Open();
        ds.SetDataSet(&q);
        grid = std::make_unique<TDBGrid>();
        grid->SetDataSource(&ds);
        q.AfterScroll = [this](TPgQuery &) { ++scrolls; };
        q.AfterOpen = [this](TPgQuery &) { ++opens; };
    }

    // Opens a new result and then zeroes the counters, because opening fires the handlers too.
    // Tests that move the cursor afterwards must reset scrolls themselves.
    void open(const QString &sql)
    {
        q.Close();
        q.SetSQL(sql);
        q.Open();
        scrolls = opens = 0;
    }

    // Each text is appended, so clearing the status shows up as an empty string in the list. The
    // callback refers to the fixture and must not outlive it.
    TToolStatus recorder()
    {
        return [this](const QString &text) { statusTexts.append(text); };
    }

    TPgConnection db;
    TPgQuery q{&db, nullptr};
    TDataSource ds;
    std::unique_ptr<TDBGrid> grid;
    int scrolls = 0;
    int opens = 0;
    QStringList statusTexts;
    ScopedScriptedMessages messages;
};

} // namespace

TEST_F(GridToolsTest, CopiesAllRecordsAsUnquotedLinesWithoutATrailingBreak)
{
    grid->AddColumn("CODE", " Code ");
    // The hidden column sits between the visible ones to show that it is left out of the copy but
    // still counts in column indexes.
    grid->AddColumn("HIDDEN", "Hidden").SetVisible(false);
    grid->AddColumn("NAME", "Name");
    open("select * from (values ('A1', 1, ' Smith, J '), ('B2', 2, 'Jones'), ('C3', 3, null)) "
         "as t(code, hidden, name)");
    q.SetRecNo(2);
    scrolls = 0;

    const QString all = AllRecordsCsv(*grid, recorder());
    // Captions and values are trimmed and not quoted, so the comma inside "Smith, J" stays bare.
    // The null name in the last record becomes an empty value after its comma.
    EXPECT_EQ(all, "Code,Name\r\nA1,Smith, J\r\nB2,Jones\r\nC3,");
    EXPECT_EQ(all.split("\r\n").size(), 4);
    EXPECT_EQ(statusTexts, (QStringList{"Copying all records to clipboard...", ""}));
    EXPECT_EQ(q.RecNo(), 2);
    // The copy visits all records, but the screen's scroll handler must not notice.
    EXPECT_EQ(scrolls, 0);
    EXPECT_FALSE(q.ControlsDisabled());

    q.SetRecNo(1);
    EXPECT_EQ(CurrentRecordCsv(*grid), "A1,Smith, J");
    EXPECT_EQ(ColumnValueText(*grid, 2), " Smith, J "); // a single value is copied unchanged

    // The tag is either a column index, where 2 is NAME because HIDDEN counts as 1, or one of the
    // two constants for a whole record or all records.
    const struct {
        int tag;
        const char *text;
    } cases[] = {
        {2, " Smith, J "},
        {kCopyAllFields, "A1,Smith, J"},
        {kCopyAllRecords, "Code,Name\r\nA1,Smith, J\r\nB2,Jones\r\nC3,"},
    };
    for (const auto &c : cases) {
        CopyColumnToClipboard(grid.get(), c.tag);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8(c.text)) << c.tag;
    }
}

TEST_F(GridToolsTest, GrandTotalOfNumericColumnsWithTheirFormat)
{
    grid->AddColumn("F", "Float");
    grid->AddColumn("I", "X");
    grid->AddColumn("B", "Big");
    grid->AddColumn("N", "Amount");
    grid->AddColumn("S", "Small");
    grid->AddColumn("T", "Text");
    grid->AddColumn("H", "Hidden").SetVisible(false);
    open("select * from (values (1.25::float8, 2, 4000000000::bigint, 1234.5::numeric, 1::int2, 'x', 1), "
         "(2.5, 3, 1, 1.25, 2::int2, 'y', 2), (null, null, null, null, null, null, null)) as t(f, i, b, n, s, t, h)");
    q.SetRecNo(2);

    // Integer, 64-bit, floating-point and numeric columns that are visible.
    EXPECT_EQ(TotalColumns(*grid), (QList<int>{0, 1, 2, 3}));
    // Nulls add nothing to a sum: 1.25 + 2.5 = 3.75 and 2 + 3 = 5. The third total does not fit in
    // 32 bits. The fourth is 1234.5 + 1.25 = 1235.75, shown rounded to 1,236. The caption in the
    // text is that of the column.
    const struct {
        int column;
        const char *text;
    } cases[] = {
        {0, "Grand total for \"Float\" = 3.75"},
        {1, "Grand total for \"X\" = 5"},
        {2, "Grand total for \"Big\" = 4,000,000,001"},
        {3, "Grand total for \"Amount\" = 1,236"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GrandTotalText(*grid, c.column), QString::fromUtf8(c.text));
    // Adding up walks the records, so the cursor must be back on record 2.
    EXPECT_EQ(q.RecNo(), 2);

    ShowGrandTotal(grid.get(), 1);
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->last(), "Grand total for \"X\" = 5");
    EXPECT_EQ(messages->shown().first().type, TMsgDlgType::mtInformation);
}

TEST_F(GridToolsTest, RecordCountGoesToTheStatusText)
{
    grid->AddColumn("N");
    open("select generate_series(1, 1234) as n");
    ShowRecordCount(grid.get(), recorder());
    EXPECT_EQ(statusTexts, QStringList{"1,234 record(s)"});

    q.Close();
    statusTexts.clear();
    ShowRecordCount(grid.get(), recorder());
    // A closed query gives no text at all, rather than a count of zero.
    EXPECT_TRUE(statusTexts.isEmpty());
}

TEST_F(GridToolsTest, AutoSpaceMeasuresTheFirst2001RecordsOnly)
{
    grid->AddColumn("N", "Number");
    grid->AddColumn("V", "Value");
    // The width of 33 must survive, since hidden columns are not measured.
    grid->AddColumn("H", "Hidden", 33).SetVisible(false);
    // No field of the result has this name, so only the caption can decide its width.
    grid->AddColumn("MISSING", "Not in the result");
    // Values grow with n; from record 2002 on they are far wider.
    open("select n, case when n <= 2001 then repeat('w', n / 200 + 1) else repeat('W', 80) end as v, 'h' as h "
         "from generate_series(1, 5000) n");
    q.SetRecNo(77);
    scrolls = 0;

    AutoSpaceColumns(grid.get(), recorder());

    const QFontMetrics fm(grid->font());
    // A column is as wide as its caption plus 8 or its widest value plus 6, whichever is more. The
    // font must be the grid's own for the numbers to agree.
    EXPECT_EQ(grid->Columns(0).Width(), std::max(fm.horizontalAdvance("Number") + 8, fm.horizontalAdvance("2001") + 6));
    // Integer division makes 2001 / 200 + 1 = 11, so the widest measured value has 11 letters.
    // Reading just one record further would bring in 80 capitals and a far larger width.
    EXPECT_EQ(grid->Columns(1).Width(), std::max(fm.horizontalAdvance("Value") + 8,
                                                 fm.horizontalAdvance(QString(2001 / 200 + 1, u'w')) + 6));
    EXPECT_EQ(grid->Columns(2).Width(), 33);
    EXPECT_EQ(grid->Columns(3).Width(), fm.horizontalAdvance("Not in the result") + 8);
    EXPECT_EQ(q.RecNo(), 77);
    EXPECT_EQ(scrolls, 0);
    EXPECT_EQ(statusTexts, (QStringList{"Auto-spacing columns, please wait...", ""}));
}

TEST_F(GridToolsTest, SelectAllOnlyOnAMultiSelectGrid)
{
    grid->AddColumn("N");
    open("select generate_series(1, 25) as n");
    q.SetRecNo(7);

    // The grid is not multi-select yet, so nothing is selected and not even a status text appears.
    SelectAllRecords(grid.get(), recorder());
    EXPECT_EQ(grid->SelectedCount(), 0);
    EXPECT_TRUE(statusTexts.isEmpty());

    grid->SetMultiSelect(true);
    scrolls = 0;
    SelectAllRecords(grid.get(), recorder());
    EXPECT_EQ(grid->SelectedCount(), 25);
    // Selecting all 25 records must neither move the cursor for good nor fire the scroll handler.
    EXPECT_EQ(q.RecNo(), 7);
    EXPECT_EQ(scrolls, 0);
    EXPECT_EQ(statusTexts, (QStringList{"Selecting all...", ""}));
}

TEST_F(GridToolsTest, RefreshReturnsToTheRecordOrToTheFirstWhenItIsGone)
{
    // A real table is needed here, because the data must change between opening the query and
    // refreshing it.
    testdb::exec("drop table if exists gridtools_refresh;"
                 "create table gridtools_refresh (id integer primary key, name varchar(20));"
                 "insert into gridtools_refresh values (1, 'a'), (2, 'b'), (3, 'c'), (4, 'd')");
    grid->AddColumn("ID");
    grid->AddColumn("NAME");
    open("select id, name from gridtools_refresh order by id");

    // A row that others put before it: the same record, not the same position.
    q.SetRecNo(3);
    testdb::exec("insert into gridtools_refresh values (0, 'first')");
    scrolls = 0;
    RefreshGrid(grid.get(), recorder());
    EXPECT_EQ(q.RecordCount(), 5);
    // Id 3 was record 3 and is now record 4, since id 0 sorts before it. Going back by position
    // would land on id 2.
    EXPECT_EQ(q.FieldByName("ID").AsInteger(), 3);
    // A refresh that succeeds leaves its text standing, while one that fails adds an empty text to
    // clear it.
    EXPECT_EQ(statusTexts, (QStringList{"Refreshing..."}) << "");

    // The current record changed by another workstation: still the same record.
    testdb::exec("update gridtools_refresh set name = 'changed' where id = 3");
    RefreshGrid(grid.get(), recorder());
    // The name differs from the one read before, so the record has to be found by its key and not
    // by comparing all values.
    EXPECT_EQ(q.FieldByName("ID").AsInteger(), 3);
    EXPECT_EQ(q.FieldByName("NAME").AsString(), "changed");

    // The current record deleted by another user.
    testdb::exec("delete from gridtools_refresh where id = 3");
    RefreshGrid(grid.get(), recorder());
    EXPECT_EQ(q.RecordCount(), 4);
    // With the key gone there is nothing to return to, and the cursor goes to the first record
    // instead of staying near the old position.
    EXPECT_EQ(q.RecNo(), 1);
    EXPECT_EQ(messages->count(), 0);
    // Covers all three refreshes so far. The query was read anew each time, yet neither handler of
    // the screen ran.
    EXPECT_EQ(scrolls, 0);
    EXPECT_EQ(opens, 0);
    EXPECT_FALSE(q.ControlsDisabled());
    // The handlers must still be assigned after the refreshes, or the screen would stop reacting
    // to scrolling.
    EXPECT_TRUE(q.AfterScroll && q.AfterOpen);
    EXPECT_EQ(grid->currentIndex().row(), 0);

    // A grid its screen has frozen, and a disabled one, are left alone.
    testdb::exec("delete from gridtools_refresh where id = 4");
    // The table now has three rows, so a count that stays at 4 proves that neither of the next two
    // refreshes read it. Each blocks for its own reason: first frozen controls, then a disabled
    // grid.
    q.DisableControls();
    RefreshGrid(grid.get(), recorder());
    q.EnableControls();
    grid->setEnabled(false);
    RefreshGrid(grid.get(), recorder());
    EXPECT_EQ(q.RecordCount(), 4);
    grid->setEnabled(true);
    RefreshGrid(grid.get(), recorder());
    // With both obstacles gone the same call does read the table, so the earlier calls were held
    // back by the grid's state alone.
    EXPECT_EQ(q.RecordCount(), 3);
}

TEST_F(GridToolsTest, RefreshWithoutAKeyInTheResultKeepsTheRecordNumber)
{
    testdb::exec("drop table if exists gridtools_nokey;"
                 "create table gridtools_nokey (id integer primary key, name varchar(20));"
                 "insert into gridtools_nokey values (1, 'a'), (2, 'b'), (3, 'c')");
    grid->AddColumn("NAME");
    // Two ways to have no usable key: the table is known but its id is not selected, or the only
    // column is an expression that belongs to no table. Both fall back to the record number.
    const struct {
        const char *what;
        const char *sql;
    } cases[] = {
        {"key not selected", "select name from gridtools_nokey order by id"},
        {"no table behind the columns", "select upper(name) as name from gridtools_nokey order by id"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The case before left 'B2' in the table. Without this reset the second case would open on
        // the final value and could not show that the refresh read anything.
        testdb::exec("update gridtools_nokey set name = 'b' where id = 2");
        open(c.sql);
        q.SetRecNo(2);
        testdb::exec("update gridtools_nokey set name = 'B2' where id = 2");
        RefreshGrid(grid.get(), recorder());
        EXPECT_EQ(q.RecNo(), 2);
        EXPECT_EQ(q.FieldByName("NAME").AsString(), "B2");
    }
}

TEST_F(GridToolsTest, AFailingRefreshReleasesTheDisplayAndClearsTheStatus)
{
    testdb::exec("drop table if exists gridtools_gone; create table gridtools_gone (id integer)");
    grid->AddColumn("ID");
    open("select id from gridtools_gone");
    testdb::exec("drop table gridtools_gone");
    // The table no longer exists, so reading it again fails, and the exception must reach the
    // caller after the tool has tidied up.
    EXPECT_THROW(RefreshGrid(grid.get(), recorder()), Exception);
    // Controls left disabled would freeze the grid and, as another test shows, make later
    // refreshes do nothing.
    EXPECT_FALSE(q.ControlsDisabled());
    EXPECT_TRUE(q.AfterScroll && q.AfterOpen);
    EXPECT_EQ(statusTexts, (QStringList{"Refreshing...", ""}));
}

TEST_F(GridToolsTest, ToolsDoNothingWithoutADataSet)
{
    TDBGrid bare;
    bare.AddColumn("A");
    TToolStatus status = recorder();
    // Runs each tool on a grid without a data source and on no grid. The cast gives both list
    // entries the same type, without which the loop would not compile.
    for (TDBGrid *g : {&bare, static_cast<TDBGrid *>(nullptr)}) {
        CopyColumnToClipboard(g, kCopyAllRecords, status);
        ShowGrandTotal(g, 0);
        ShowRecordCount(g, status);
        AutoSpaceColumns(g, status);
        SelectAllRecords(g, status);
        RefreshGrid(g, status);
    }
    EXPECT_TRUE(statusTexts.isEmpty());
    EXPECT_EQ(messages->count(), 0);
    // This is the width of a column added without one, so auto-spacing did not touch it.
    EXPECT_EQ(bare.Columns(0).Width(), 64);
}

// --- through the main window's Edit menu ------------------------------------------------------

namespace {

// A working screen holding one grid over a small result.
class GridScreen : public QWidget
{
public:
    // The columns are chosen for the menus: QTY is the only one that can be totalled, and NOTE
    // starts hidden so that it can be switched on.
    explicit GridScreen(TPgConnection *db, QWidget *owner) : QWidget(owner)
    {
        query = new TPgQuery(db, this);
        source = new TDataSource(this);
        source->SetDataSet(query);
        grid = new TDBGrid(this);
        grid->AddColumn("CODE", "Code");
        grid->AddColumn("QTY", "Qty");
        grid->AddColumn("NOTE", "Note").SetVisible(false);
        grid->SetDataSource(source);
        (new QVBoxLayout(this))->addWidget(grid);
        query->SetSQL("select * from (values ('A1', 2, 'x'), ('B2', 3, 'y')) as t(code, qty, note)");
        query->Open();
    }
    TPgQuery *query;
    TDataSource *source;
    TDBGrid *grid;
};

class EditMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ConfigureTestConnection(db);
        db.Open();
        screens.registerScreen("TfrmDeliveries", [this](QWidget *owner) {
            screen = new GridScreen(&db, owner);
            return screen;
        });
        window = std::make_unique<TfrmMDIMain>(screens);
        // Both callbacks grant everything, so an entry that is still disabled is so for another
        // reason than missing rights.
        window->setRights({[](const QString &) { return true; }, [] { return true; }});
        TMainWindowHooks hooks;
        // Takes the place of a filter dialog: it only notes which grid it was handed.
        hooks.showFilter = [this](TDBGrid *g) { filtered.append(g); };
        window->setHooks(hooks);
        window->show();
        window->ApplyAccessRights();
        window->clickItem("mnuDeliveries");
        ASSERT_NE(screen, nullptr);
        screen->grid->setFocus();
    }

    void TearDown() override
    {
        // Triggering an action by code does not close the menu it belongs to, so the popup may
        // still be open and is hidden before its window is destroyed.
        window->ppGridColumns()->hide();
        window.reset();
    }

    // Separators are written as "-", which lets a test compare the whole layout of the popup in
    // one go.
    QStringList popupEntries() const
    {
        QStringList texts;
        for (QAction *a : window->ppGridColumns()->actions())
            texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return texts;
    }

    // The text must match exactly, ampersands included. The tests use the result without a null
    // check, so a changed caption has to be changed there as well.
    QAction *popupEntry(const QString &text) const
    {
        for (QAction *a : window->ppGridColumns()->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    }

    TPgConnection db;
    TScreenRegistry screens;
    std::unique_ptr<TfrmMDIMain> window;
    GridScreen *screen = nullptr;
    QList<TDBGrid *> filtered;
    ScopedScriptedMessages messages;
};

} // namespace

TEST_F(EditMenuTest, ToolsWorkOnTheFocusedGridOfTheCurrentScreen)
{
    ASSERT_EQ(window->ActiveGrid(), screen->grid);

    window->clickItem("mnuRecordCount");
    EXPECT_EQ(window->staMain()->panelText(0), "2 record(s)");

    window->clickItem("mnuCopyFieldToClipboard");
    // The popup is filled anew for each command. Note is missing here because the column is
    // hidden.
    EXPECT_EQ(popupEntries(), (QStringList{"Code", "Qty", "-", "&All fields (csv)", "All &records (csv)"}));
    popupEntry("All &records (csv)")->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Code,Qty\r\nA1,2\r\nB2,3");
    EXPECT_TRUE(window->staMain()->panelText(0).isEmpty());

    window->clickItem("mnuShowHideColumns");
    // This list does include the hidden column, since the check mark is what tells visible from
    // hidden.
    EXPECT_EQ(popupEntries(), (QStringList{"Code", "Qty", "Note"}));
    EXPECT_TRUE(popupEntry("Qty")->isChecked());
    EXPECT_FALSE(popupEntry("Note")->isChecked());
    popupEntry("Note")->trigger();
    EXPECT_TRUE(screen->grid->Columns(2).Visible());

    window->clickItem("mnuGrandTotalField");
    // Note is visible by now but holds text, so Qty remains the only choice; its total is 2 + 3 =
    // 5.
    EXPECT_EQ(popupEntries(), QStringList{"Qty"});
    popupEntry("Qty")->trigger();
    EXPECT_EQ(messages->last(), "Grand total for \"Qty\" = 5");

    window->clickItem("mnuFilter");
    EXPECT_EQ(filtered, QList<TDBGrid *>{screen->grid});

    // No grid has the focus: nothing happens.
    window->staMain()->setPanelText(0, QString());
    // Moves the focus from the grid to the screen around it, which leaves no active grid. The
    // panel was emptied just before, so any new text would betray a tool that ran.
    screen->setFocus();
    EXPECT_EQ(window->ActiveGrid(), nullptr);
    window->clickItem("mnuRecordCount");
    window->clickItem("mnuFilter");
    EXPECT_TRUE(window->staMain()->panelText(0).isEmpty());
    EXPECT_EQ(filtered.size(), 1);
}

TEST_F(EditMenuTest, FindAndQRCodeOpenOnTheGridsValues)
{
    screen->grid->SetSelectedIndex(1);
    QString preselected;
    // The answer has to be in place before the click, because a modal dialog holds up the test
    // until something closes it.
    answerModal([&](QDialog *d) {
        if (auto *find = qobject_cast<TfrmFind *>(d))
            preselected = find->cboField()->currentText();
    });
    window->clickItem("mnuFind");
    // Column 1 was made the selected one, and the dialog must start on that field and not on the
    // first.
    EXPECT_EQ(preselected, "Qty");

    // Moves off the first record, so that "B2" proves the code shows the current record; record 1
    // would give "A1".
    screen->query->SetRecNo(2);
    window->clickItem("mnuViewQRCode");
    EXPECT_EQ(popupEntries(), (QStringList{"Code", "Qty", "-"}));
    QString shown;
    answerModal([&](QDialog *d) {
        if (auto *qr = qobject_cast<TfrmQRCode *>(d))
            shown = qr->edValue()->text();
    });
    popupEntry("Code")->trigger();
    EXPECT_EQ(shown, "B2");
}

TEST_F(EditMenuTest, ExportAndSKULabelsStayDisabled)
{
    // This fixture installs no export writer, so mnuExport stays off even with all rights granted.
    for (const char *name : {"mnuExport", "mnuPrintSKULabels", "mnuPrintGridSKUs", "mnuPrintHUSKUs"})
        EXPECT_FALSE(window->menuItem(name)->isEnabled()) << name;
    // The rights are applied a second time after logging off. Find is enabled while Export is not,
    // so the export entry is not merely following the rights.
    window->Logoff();
    window->ApplyAccessRights();
    EXPECT_FALSE(window->menuItem("mnuExport")->isEnabled());
    EXPECT_TRUE(window->menuItem("mnuFind")->isEnabled());
}
