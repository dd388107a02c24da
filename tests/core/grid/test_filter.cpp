/*
 * Drives the filter dialog, its save and browse dialogs and the line-deleting helper over a live
 * PostgreSQL query. The fixture opens ten known rows in a grid and logs in one of two test users;
 * the dialog tests then work the widgets by object name and compare the memo lines, the rows left
 * in the query or the filters table. Message boxes get scripted answers and nested dialogs a
 * callback, both set up before the call that opens them. Dialog, grid and checks share one query,
 * so a filter or record move made through one is seen by the others.
 */
#include <gtest/gtest.h>

#include "answermodal.h"
#include "core/business/uCore.h"
#include "core/grid/uSavedFilters.h"
#include "core/grid/ufrmBrowseFilters.h"
#include "core/grid/ufrmFilter.h"
#include "core/dialogs/ufrmInputForm.h"
#include "core/grid/ufrmSaveFilter.h"
#include "platform/db/dbdatasource.h"
#include "platform/grid/dbgrid.h"
#include "platform/db/pgquery.h"
#include "pgtest.h"
#include "scriptedmessages.h"
#include "testdb.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextBlock>

#include <memory>

namespace {

// Ten rows: QTY 10..100, NAME with quotes, brackets and the words AND and OR in two of
// them and NULL in one, CREATED one day apart.
const char *const kFilterRows =
    "select g as id, g * 10 as qty, "
    "case g when 4 then 'Salt AND Pepper [x] it''s OR' when 6 then null when 9 then 'Smithers' "
    "else 'Smith ' || g end as name, "
    "timestamp '2024-02-01 08:30' + (g - 1) * interval '1 day' as created "
    "from generate_series(1, 10) g";

// Both ids are repeated as plain numbers in the SQL of SetUp and TearDown, so a change here has to
// be made there as well.
constexpr int UserA = 86301;
constexpr int UserB = 86302;

// Gives each test a fresh core, connection, query and grid, with UserA logged in without the right
// to system filters. The filters table is emptied before and after, so tests can compare its whole
// contents.
class FilterDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ConfigureTestConnection(db);
        db.Open();
        core = std::make_unique<TCore>(&db);
        previous = gCore;
        gCore = core.get();
        // Cleared here as well as in TearDown, so rows left by a run that was cut short don't
        // upset the inserts or the counts.
        testdb::exec("delete from filters; delete from sysusers where uid in (86301, 86302); "
                     "insert into sysusers (uid, userno, username, usersurname) values "
                     "(86301, 'FA1', 'Anna', 'Abbot'), (86302, 'FB2', 'Ben', 'Bloggs')");
        login(UserA, false);
        ds.SetDataSet(&q);
        grid = std::make_unique<TDBGrid>();
        // The tests rely on this order: Columns(3) is CREATED, and row 2 of the field list is
        // NAME.
        grid->AddColumn("ID", "Id");
        grid->AddColumn("QTY", "Quantity");
        grid->AddColumn("NAME", "Name");
        grid->AddColumn("CREATED", "Created");
        grid->SetDataSource(&ds);
        q.SetSQL(QString::fromLatin1(kFilterRows));
        q.Open();
    }

    // The grid goes while its data source and query still exist, and gCore is put back before the
    // core it points to is destroyed with the fixture.
    void TearDown() override
    {
        grid.reset();
        gCore = previous;
        testdb::exec("delete from filters; delete from sysusers where uid in (86301, 86302)");
    }

    // Changes the user in place, so a test can call it again halfway to switch user or rights.
    void login(int uid, bool systemFilters)
    {
        core->User().FUID = uid;
        core->User().FActions = systemFilters ? QStringList{"EDITSYSTEMFILTERS"} : QStringList{};
    }

    // Finds a widget by type and object name at any depth; the expectation puts the name looked
    // for in the failure output.
    template <class T>
    static T *child(QObject *dialog, const char *name)
    {
        T *w = dialog->findChild<T *>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // Chooses the field by its title, an operator and a value, and adds the condition.
    static bool add(TfrmFilter &f, const QString &title, const QString &caption, const QString &value,
                    bool useOr = false)
    {
        auto *fields = child<QListWidget>(&f, "lstFields");
        const auto found = fields->findItems(title, Qt::MatchExactly);
        // An EXPECT, because ASSERT returns without a value and doesn't compile in a function that
        // returns bool.
        EXPECT_EQ(found.size(), 1) << title.toStdString();
        fields->setCurrentItem(found.value(0));
        f.ChangeExpr(caption);
        // The button tells how the new condition is joined to those before it, and the word lands
        // on the previous line: adding [QTY] < 30 with OR turns ([QTY] > 70) into ([QTY] > 70) OR.
        child<QRadioButton>(&f, useOr ? "rbOr" : "rbAnd")->setChecked(true);
        child<QLineEdit>(&f, "edtValue")->setText(value);
        return f.Add();
    }

    // Reads the ids from the query itself, so filtered rows show as missing ids. The walk leaves
    // the query past its last record, so checks on the current record or on scroll counts belong
    // before it.
    QString visibleIds()
    {
        QStringList ids;
        for (q.First(); !q.Eof(); q.Next())
            ids << q.FieldByName("ID").AsString();
        return ids.join(u',');
    }

    // Gives the whole table as one string of name/type/creator/text entries in a fixed order, so
    // one comparison catches extra, missing and altered rows. Type 0 is a user filter, 1 a system
    // filter.
    QString savedFilters()
    {
        return QString::fromStdString(testdb::scalar(
            "select string_agg(filtername || '/' || filtertype || '/' || createuid || '/' || filterstring, ' | ' "
            "order by filtertype, createuid, filtername) from filters"));
    }

    // Members are destroyed from last to first: the data source before the query, and the query
    // before its connection.
    TPgConnection db;
    std::unique_ptr<TCore> core;
    TCore *previous = nullptr;
    TPgQuery q{&db, nullptr};
    TDataSource ds;
    std::unique_ptr<TDBGrid> grid;
    ScopedScriptedMessages msgs;
};

TEST_F(FilterDialogTest, GreaterThenOrLessGivesTwoLinesAndApplyingHidesTheRowsBetween)
{
    int scrolls = 0;
    // Counts what a screen listening to the query would hear. The dialog takes the handler off
    // while it is open and hands it back when it goes.
    q.AfterScroll = [&](TPgQuery &) { ++scrolls; };
    // With CREATED hidden the dialog offers three fields instead of four.
    grid->Columns(3).SetVisible(false);
    {
        TfrmFilter hidden(grid.get());
        auto *fields = child<QListWidget>(&hidden, "lstFields");
        ASSERT_EQ(fields->count(), 3);
        EXPECT_EQ(fields->item(2)->text(), "Name");
    }
    grid->Columns(3).SetVisible(true);
    {
        TfrmFilter f(grid.get());
        EXPECT_EQ(f.windowTitle(), "Filter Data");
        EXPECT_TRUE(q.ControlsDisabled());
        EXPECT_FALSE(q.AfterScroll);
        ASSERT_TRUE(add(f, "Quantity", ">", "70"));
        ASSERT_TRUE(add(f, "Quantity", "<", "30", true));
        EXPECT_EQ(f.Lines(), QStringList({"([QTY] > 70) OR", "([QTY] < 30)"}));
        EXPECT_EQ(child<QStatusBar>(&f, "sbStatus")->currentMessage(), "");

        // QTY 10, 20, 80, 90 and 100 pass, so 5 of the 10 rows are hidden. With false the dialog
        // stays open; the later call with true ends it as Accepted.
        ASSERT_TRUE(f.ApplyFilter(false));
        EXPECT_EQ(child<QLabel>(&f, "lblResult")->text(), "5 record(s) \nhidden");
        EXPECT_TRUE(child<QPushButton>(&f, "btnOK")->isEnabled());
        EXPECT_EQ(grid->model()->rowCount(), 5); // Apply shows the grid the filter at once
        EXPECT_TRUE(q.ControlsDisabled());

        // Applied again over a filter already on: the count is of all the rows.
        ASSERT_TRUE(f.ApplyFilter(true));
        EXPECT_EQ(child<QLabel>(&f, "lblResult")->text(), "5 record(s) \nhidden");
        EXPECT_EQ(f.result(), QDialog::Accepted);
    }
    // Checked before visibleIds, which scrolls with the handler back in place and would raise the
    // count.
    EXPECT_EQ(scrolls, 1); // the screen hears once of its new current record
    EXPECT_FALSE(q.ControlsDisabled());
    EXPECT_TRUE(q.AfterScroll);
    EXPECT_EQ(visibleIds(), "1,2,8,9,10");
    EXPECT_EQ(grid->FilterColor(), DefaultFilterColor);
    EXPECT_TRUE(grid->FilterIndicatorShown());
}

TEST_F(FilterDialogTest, ConditionsAreWrittenByTheFieldsKind)
{
    // Text is quoted with inner quotes doubled, like gets % on both sides, a number is trimmed and
    // left bare, and a date typed with quotes isn't quoted again. The third value looks like a
    // second condition and has to stay inside its literal.
    const struct {
        const char *title;
        const char *caption;
        const char *value;
        const char *line;
    } cases[] = {
        {"Name", "like", "mith", "([NAME] like '%mith%')"},
        {"Name", "equals", "O'Brien", "([NAME] = 'O''Brien')"},
        {"Name", "not equals", "a ) OR ([ID] = 1", "([NAME] <> 'a ) OR ([ID] = 1')"},
        {"Quantity", ">=", " 20 ", "([QTY] >= 20)"},
        {"Created", "<", "'03/02/2024'", "([CREATED] < '03/02/2024')"},
    };
    for (const auto &c : cases) {
        // A new dialog for each case, so Lines() holds just the condition under test.
        TfrmFilter f(grid.get());
        ASSERT_TRUE(add(f, c.title, c.caption, c.value)) << c.line;
        EXPECT_EQ(f.Lines(), QStringList{c.line});
    }
    TfrmFilter f(grid.get());
    // Equality on a date with a time hits a single moment, so the status bar suggests a range, but
    // the condition is added all the same. The value is read day first: 3 February 08:30 is the
    // CREATED of row 3, two days after row 1.
    ASSERT_TRUE(add(f, "Created", "equals", "'03/02/2024 08:30:00'"));
    EXPECT_TRUE(child<QStatusBar>(&f, "sbStatus")->currentMessage().startsWith("A date range (from and to)"));
    ASSERT_TRUE(f.ApplyFilter(false));
    EXPECT_EQ(visibleIds(), "3");
}

TEST_F(FilterDialogTest, LikeMatchesAnywhereARepeatedConditionChangesNothingAndDeletingTheLastLineDropsItsJoin)
{
    TfrmFilter f(grid.get());
    // Leaves out row 4, Salt AND Pepper, and row 6, whose name is null. Smithers in row 9 matches
    // because the pattern is open at both ends.
    ASSERT_TRUE(add(f, "Name", "like", "mith"));
    ASSERT_TRUE(f.ApplyFilter(false));
    EXPECT_EQ(visibleIds(), "1,2,3,5,7,8,9,10");

    // The refused repeat must leave no trace, not even a join word at the end of the first line.
    EXPECT_FALSE(add(f, "Name", "like", "mith"));
    EXPECT_EQ(msgs->last(), "Expression already added");
    EXPECT_EQ(f.Lines(), QStringList{"([NAME] like '%mith%')"});

    ASSERT_TRUE(add(f, "Quantity", "<", "50"));
    ASSERT_TRUE(add(f, "Quantity", ">", "10", true));
    auto *memo = child<QPlainTextEdit>(&f, "mmFilter");
    // DeleteLine works on the line with the cursor. Block 2 is ([QTY] > 10), and with it goes the
    // OR of the line before, which has nothing left to join.
    memo->setTextCursor(QTextCursor(memo->document()->findBlockByNumber(2)));
    f.DeleteLine();
    EXPECT_EQ(f.Lines(), QStringList({"([NAME] like '%mith%') AND", "([QTY] < 50)"}));
    memo->setTextCursor(QTextCursor(memo->document()->findBlockByNumber(0)));
    f.DeleteLine();
    EXPECT_EQ(f.Lines(), QStringList{"([QTY] < 50)"});
    f.DeleteLine();
    EXPECT_TRUE(f.Lines().isEmpty());
    EXPECT_FALSE(child<QPushButton>(&f, "btnClearExit")->isEnabled());
    EXPECT_FALSE(child<QAction>(&f, "mnuClearFilter")->isEnabled());
    EXPECT_FALSE(child<QAction>(&f, "mnuSaveFilter")->isEnabled());
}

// Each line but the last ends with the word joining it to the next. Deleting the last line strips
// that word from the new last one; deleting an earlier line takes its own word along and leaves
// the others alone.
TEST(FilterLines, DeletingALineKeepsEveryLineButTheLastJoined)
{
    const QStringList three = {"(a) AND", "(b) OR", "(c)"};
    // In the fifth case the OR ends the quoted text and not the line, so it has to survive. An
    // index past the end gives the lines back unchanged.
    const struct {
        QStringList lines;
        int index;
        QStringList after;
    } cases[] = {
        {three, 2, {"(a) AND", "(b)"}},
        {three, 1, {"(a) AND", "(c)"}},
        {three, 0, {"(b) OR", "(c)"}},
        {{"(a)"}, 0, {}},
        {{"([N] = 'x OR')", "(b)"}, 1, {"([N] = 'x OR')"}},
        {three, 5, three},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DeleteFilterLine(c.lines, c.index), c.after) << c.lines.join(' ').toStdString() << c.index;
}

TEST_F(FilterDialogTest, AFieldListsItsValuesOnceEachUpTo299AndMoreGoesOn)
{
    // Codes C001 to C400 with number 7 null, plus a lower-case c001. Ignoring case that is 399
    // codes and one blank, 400 values in all.
    q.SetSQL(QStringLiteral("select g as id, case when g = 7 then null else 'C' || lpad(g::text, 3, '0') end as code "
                            "from generate_series(1, 400) g union all select 401, 'c001'"));
    q.Open();
    grid->ClearColumns();
    grid->AddColumn("ID");
    grid->AddColumn("CODE");
    // A start record other than the first, so that the return to it after reject can be seen.
    q.SetRecNo(5);
    TfrmFilter f(grid.get());
    auto *values = child<QListWidget>(&f, "lstValues");
    child<QListWidget>(&f, "lstFields")->setCurrentRow(1);
    // The first 299 values, then more... as the last entry.
    ASSERT_EQ(values->count(), 300);
    EXPECT_EQ(values->item(0)->text(), ""); // the NULL, once
    EXPECT_EQ(values->item(1)->text(), "C001");
    EXPECT_EQ(values->item(299)->text(), "more...");
    EXPECT_EQ(child<QListWidget>(&f, "lstFields")->toolTip(), "299 values");
    // Listing the values leaves the query on its first record; the start record comes back on
    // closing.
    EXPECT_EQ(q.RecNo(), 1);

    f.ValueChosen("C002");
    EXPECT_EQ(child<QLineEdit>(&f, "edtValue")->text(), "C002");
    // Here more... acts as a command and not as a value: the list is filled with the rest. Index 0
    // is the blank and C007 is absent, so C400 lands at index 399.
    f.ValueChosen("more...");
    ASSERT_EQ(values->count(), 400); // blank + 399 codes; "c001" is C001's
    EXPECT_EQ(values->item(399)->text(), "C400");
    // Typing selects the first value that begins with the text, ignoring case. C039 comes earlier
    // but doesn't begin with C39.
    f.ValueTyped("c39");
    EXPECT_EQ(values->currentItem()->text(), "C390");

    // Closing without applying returns to the record of the start.
    f.reject();
    EXPECT_EQ(q.RecNo(), 5);
    EXPECT_FALSE(grid->FilterIndicatorShown());
}

TEST_F(FilterDialogTest, ABlankValueAsksAndNoFieldIsRefused)
{
    TfrmFilter f(grid.get());
    EXPECT_FALSE(f.Add());
    EXPECT_EQ(msgs->last(), "Please select a field first");
    // Answers are queued before the call, as the question is asked inside Add.
    msgs->answer(mrNo);
    EXPECT_FALSE(add(f, "Name", "equals", "  "));
    EXPECT_EQ(msgs->last(), "Value is blank, continue?");
    EXPECT_TRUE(f.Lines().isEmpty());
    msgs->answer(mrYes);
    ASSERT_TRUE(add(f, "Name", "equals", ""));
    EXPECT_EQ(f.Lines(), QStringList{"([NAME] = '')"});
    // The null name of row 6 is found by = '', unlike in PostgreSQL, where a comparison with null
    // isn't true.
    ASSERT_TRUE(f.ApplyFilter(false));
    EXPECT_EQ(visibleIds(), "6");
}

TEST_F(FilterDialogTest, AReopenedFilterShowsOneLinePerConditionAndClearExitClearsAndCloses)
{
    // Holds AND, OR, brackets and a quote, so a reopened filter is split wrongly if any of them is
    // taken for syntax inside the literal.
    const QString value = QStringLiteral("Salt AND Pepper [x] it's OR");
    {
        TfrmFilter f(grid.get());
        child<QListWidget>(&f, "lstFields")->setCurrentRow(2);
        auto *values = child<QListWidget>(&f, "lstValues");
        ASSERT_EQ(values->findItems(value, Qt::MatchExactly).size(), 1);
        f.ValueChosen(value);
        ASSERT_TRUE(f.Add());
        ASSERT_TRUE(add(f, "Quantity", ">", "90", true));
        // Every id is below 11, so the result is the same whichever of OR and AND binds first: row
        // 4 by its name and row 10 by its QTY of 100.
        ASSERT_TRUE(add(f, "Id", "<", "11"));
        f.SetColor(Qt::yellow);
        ASSERT_TRUE(f.ApplyFilter(true));
    }
    EXPECT_EQ(visibleIds(), "4,10");
    EXPECT_EQ(grid->FilterColor(), QColor(Qt::yellow));

    TfrmFilter again(grid.get());
    EXPECT_EQ(again.Lines(), QStringList({"([NAME] = 'Salt AND Pepper [x] it''s OR') OR", "([QTY] > 90) AND",
                                          "([ID] < 11)"}));
    EXPECT_EQ(again.Color(), QColor(Qt::yellow));
    child<QPushButton>(&again, "btnClearExit")->click();
    EXPECT_EQ(again.result(), QDialog::Accepted);
    EXPECT_TRUE(again.Lines().isEmpty());
    EXPECT_FALSE(q.Filtered());
    EXPECT_EQ(q.RecordCount(), 10);
    EXPECT_FALSE(grid->FilterColor().isValid());
}

TEST_F(FilterDialogTest, AFilterTheDatasetCannotReadIsShownAndLeavesTheDataUnfiltered)
{
    TfrmFilter f(grid.get());
    // Where a number is expected only a number is taken, so no value can add a
    // condition of its own; the memo as edited by hand is read when applied.
    for (const char *value : {"ten", "5) OR ([QTY] > 0", ""}) {
        if (!*value)
            msgs->answer(mrYes); // a blank value asks first
        EXPECT_FALSE(add(f, "Quantity", "equals", value)) << value;
        EXPECT_EQ(msgs->last(), QStringLiteral("'%1' is not a valid number").arg(QString::fromUtf8(value)))
            << value;
        EXPECT_TRUE(child<QPlainTextEdit>(&f, "mmFilter")->toPlainText().isEmpty());
    }
    ASSERT_TRUE(add(f, "Quantity", "equals", " 5 "));
    EXPECT_EQ(child<QPlainTextEdit>(&f, "mmFilter")->toPlainText(), "([QTY] = 5)");
    // Text typed into the memo bypasses the number check in Add, so the error comes up when the
    // filter is applied.
    child<QPlainTextEdit>(&f, "mmFilter")->setPlainText("([QTY] = ten)");
    EXPECT_FALSE(f.ApplyFilter(true));
    EXPECT_EQ(msgs->last(), "'ten' is not a valid value for field 'QTY'");
    EXPECT_TRUE(child<QPushButton>(&f, "btnOK")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(&f, "btnCancel")->isEnabled());
    // Even with true a failed apply doesn't accept the dialog: 0 is the result it started with.
    EXPECT_EQ(f.result(), 0);
    EXPECT_FALSE(q.Filtered());
    EXPECT_EQ(q.RecordCount(), 10);
}

TEST_F(FilterDialogTest, TheMemoGoesToAFileAndComesBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("big.Z4F");
    TfrmFilter f(grid.get());
    // Replaces the file dialog and gives the same path for saving and loading.
    f.FileChooser = [&](bool) { return path; };
    const QStringList lines = {"([NAME] = 'it''s AND') OR", "([QTY] > 50)"};
    f.SetLines(lines);
    f.SaveFilterFile();

    f.SetLines({"([ID] = 1)"});
    // Loading over existing lines asks first, and No keeps them. The second load has no answer
    // queued and goes ahead.
    msgs->answer(mrNo);
    f.LoadFilterFile();
    EXPECT_EQ(msgs->last(), "Clear the current filter first before loading a new one?");
    EXPECT_EQ(f.Lines(), QStringList{"([ID] = 1)"});
    f.LoadFilterFile();
    EXPECT_EQ(f.Lines(), lines);
}

TEST_F(FilterDialogTest, WithoutTheRightSystemIsDisabledInBothDialogs)
{
    TfrmSaveFilter save("(a)", "", nullptr);
    TfrmBrowseFilters browse;
    EXPECT_FALSE(save.rbSystem()->isEnabled());
    EXPECT_TRUE(save.rbUser()->isChecked());
    EXPECT_FALSE(browse.rbSystem()->isEnabled());

    login(UserA, true);
    // Built anew after the login, since the first two dialogs were set up for a user without the
    // right.
    TfrmSaveFilter save2("(a)", "", nullptr);
    TfrmBrowseFilters browse2;
    EXPECT_TRUE(save2.rbSystem()->isEnabled());
    EXPECT_TRUE(browse2.rbSystem()->isEnabled());
}

TEST_F(FilterDialogTest, SavingNeverOverwritesAnotherUsersOrASystemFilterAndAsksBeforeOverwriting)
{
    auto saveAs = [&](const QString &text, const QString &name, bool system = false) {
        TfrmSaveFilter save(text, QString(), nullptr);
        if (system)
            save.rbSystem()->setChecked(true);
        save.cmbDescription()->setEditText(name);
        save.Save();
        return save.result();
    };
    login(UserA, true);
    // Spaces around the name are cut. User A, the system filters and user B can each hold a Big,
    // so these three saves ask nothing.
    EXPECT_EQ(saveAs("([QTY] > 1)", "  Big  "), QDialog::Accepted);
    EXPECT_EQ(saveAs("([QTY] > 2)", "Big", true), QDialog::Accepted); // a system filter apart
    login(UserB, false);
    EXPECT_EQ(saveAs("([QTY] > 3)", "Big"), QDialog::Accepted);
    EXPECT_EQ(msgs->count(), 0);

    login(UserA, false);
    msgs->answer(mrNo);
    // Within one user and kind, names are compared without case, so BIG meets user A's Big. After
    // Yes the row takes the new spelling along with the new text, and the other two rows stay as
    // they were.
    EXPECT_EQ(saveAs("([QTY] > 4)", "BIG"), 0); // stays open
    EXPECT_EQ(msgs->last(), "Filter already exists, overwrite?");
    msgs->answer(mrYes);
    EXPECT_EQ(saveAs("([QTY] > 5)", "BIG "), QDialog::Accepted);
    EXPECT_EQ(savedFilters(), "BIG/0/86301/([QTY] > 5) | Big/0/86302/([QTY] > 3) | Big/1/86301/([QTY] > 2)");

    msgs->clear();
    EXPECT_EQ(saveAs("(a)", "   "), 0);
    EXPECT_EQ(msgs->last(), "Please enter a filter name");
    // Refused by the database: shown, nothing kept, the dialog closes.
    EXPECT_EQ(saveAs("(a)", QString(61, u'x')), QDialog::Rejected);
    EXPECT_EQ(msgs->shown().last().type, TMsgDlgType::mtError);
    EXPECT_TRUE(msgs->last().contains("too long")) << msgs->last().toStdString();
    EXPECT_EQ(testdb::scalar("select count(*) from filters"), "3");

    // The list holds the user's own names, without user B's Big or the system one. The proposed
    // name fills the edit field but doesn't join the list.
    TfrmSaveFilter names("(a)", "Proposed", nullptr);
    EXPECT_EQ(names.cmbDescription()->currentText(), "Proposed");
    EXPECT_EQ(names.cmbDescription()->count(), 1);
    EXPECT_EQ(names.cmbDescription()->itemText(0), "BIG");
}

TEST_F(FilterDialogTest, BrowsingListsTheKindChosenRenamesDeletesAndHandsTheFilterToTheDialog)
{
    TSavedFilters filters(&db);
    // Zeta is inserted before Alpha, so the list shows that it sorts by name and not by insertion.
    filters.Insert("Zeta", "([ID] = 2)", FilterTypeUser, UserA);
    filters.Insert("Alpha", "([QTY] > 50) OR\n([ID] = 1)", FilterTypeUser, UserA);
    filters.Insert("Other's", "([ID] = 3)", FilterTypeUser, UserB);
    filters.Insert("Shared", "([ID] = 4)", FilterTypeSystem, UserB);
    login(UserA, true);

    TfrmBrowseFilters browse;
    QTableWidget *list = browse.grdFilters();
    ASSERT_EQ(list->rowCount(), 2);
    EXPECT_EQ(list->item(0, 0)->text(), "Alpha");
    EXPECT_EQ(browse.mmFilter()->toPlainText(), "([QTY] > 50) OR\n([ID] = 1)");
    // Column 2 names the creator. It is hidden for a user's own filters and shown for system
    // filters, which can come from someone else.
    EXPECT_TRUE(list->isColumnHidden(2));
    list->setCurrentCell(1, 0);
    EXPECT_EQ(browse.FilterName(), "Zeta");
    browse.rbSystem()->setChecked(true);
    ASSERT_EQ(list->rowCount(), 1);
    EXPECT_EQ(list->item(0, 2)->text(), "Ben Bloggs");
    EXPECT_FALSE(list->isColumnHidden(2));
    browse.rbUser()->setChecked(true);

    // Set up before RenameFilter, which runs the input dialog modally and returns after it has
    // closed.
    answerModal([](QDialog *dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Rename filter");
        auto *input = static_cast<TfrmInputForm *>(dialog);
        EXPECT_EQ(input->Text(), "Alpha");
        input->SetText("  Beta it's ");
        dialog->findChild<QPushButton *>("btnOk")->click();
    });
    list->setCurrentCell(0, 0);
    browse.RenameFilter();
    EXPECT_EQ(browse.FilterName(), "Beta it's"); // still the current one
    EXPECT_EQ(list->item(1, 0)->text(), "Zeta");

    msgs->answer(mrNo);
    browse.DeleteFilter();
    EXPECT_EQ(msgs->last(), "Are you sure you want to delete this filter?");
    EXPECT_EQ(list->rowCount(), 2);
    list->setCurrentCell(1, 0);
    browse.DeleteFilter();
    ASSERT_EQ(list->rowCount(), 1);
    EXPECT_EQ(savedFilters(), "Beta it's/0/86301/([QTY] > 50) OR\n([ID] = 1) | Other's/0/86302/([ID] = 3) | "
                              "Shared/1/86302/([ID] = 4)");

    // The filter dialog takes the chosen one into its memo and proposes its name on save.
    TfrmFilter f(grid.get());
    // The button is btnOK here but btnOk in the input dialog, and findChild is case-sensitive.
    // Browsing starts on the first filter, now the only one user A has, so OK alone picks it.
    answerModal([](QDialog *dialog) { dialog->findChild<QPushButton *>("btnOK")->click(); });
    f.OpenFilters();
    EXPECT_EQ(f.Lines(), QStringList({"([QTY] > 50) OR", "([ID] = 1)"}));
    EXPECT_EQ(f.FilterName(), "Beta it's");
    QString proposed;
    answerModal([&](QDialog *dialog) {
        proposed = static_cast<TfrmSaveFilter *>(dialog)->cmbDescription()->currentText();
    });
    f.SaveFilter();
    EXPECT_EQ(proposed, "Beta it's");
    // Rows 6 to 10 have a QTY above 50, and row 1 comes in through the OR.
    ASSERT_TRUE(f.ApplyFilter(false));
    EXPECT_EQ(visibleIds(), "1,6,7,8,9,10");

    f.SetLines({});
    f.SaveFilter();
    EXPECT_EQ(msgs->last(), "Please create a filter first");
}

TEST_F(FilterDialogTest, TheEditMenuEntryOpensTheDialogModallyOnlyForAGridWithADataset)
{
    // No reply is set up for these two calls, so both have to return without opening a dialog.
    ShowGridFilter(nullptr);
    TDBGrid bare;
    ShowGridFilter(&bare);
    QString title;
    // Starts as the grid, so the null found afterwards must have come from the dialog.
    QWidget *owner = grid.get();
    answerModal([&](QDialog *dialog) {
        title = dialog->windowTitle();
        owner = dialog->parentWidget();
    });
    ShowGridFilter(grid.get());
    EXPECT_EQ(title, "Filter Data");
    EXPECT_EQ(owner, nullptr);
    EXPECT_FALSE(q.ControlsDisabled());
}

} // namespace
