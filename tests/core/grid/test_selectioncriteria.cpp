/*
 * Turns search conditions into SQL filter text, first with TSelectionCriteria alone and then
 * through the TfrmSelectionCriteria dialog. A test registers fields, adds conditions by field
 * index, may edit or delete rows, and then builds; the build yields SQL fragments, readable
 * fragments and a list of tables. Because rows and built text are separate states, the tests
 * compare both, and a failed build must leave the earlier text alone. Refusals are read from a
 * scripted message recorder, which stands in for message boxes. The dialog tests add a data module
 * with an open connection and press the buttons by calling their handlers.
 */
#include <gtest/gtest.h>

#include <QPushButton>

#include "core/widgets/uJHComboBox.h"
#include "core/grid/uSelectionCriteria.h"
#include "core/grid/ufrmSelectionCriteria.h"
#include "core/util/uStrings.h"
#include "answermodal.h"
#include "core/shell/udmMain.h"
#include "pgtest.h"
#include "scriptedmessages.h"
#include "testday.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableWidget>

namespace {

// The fields a typical enquiry registers.
class SelectionCriteriaTest : public ::testing::Test
{
protected:
    // The order of these calls fixes the index that AddCriterion takes as its first argument, so a
    // field inserted in the middle would shift the meaning of the numbers in the tests below. New
    // fields belong at the end.
    void SetUp() override
    {
        c.AddCriteriaField("oh.Reference", "Reference", "OrderHeader", ckText);        // 0
        c.AddCriteriaField("oh.Qty", "Quantity", "OrderHeader, OrderLines", ckInteger); // 1
        c.AddCriteriaField("oh.OrderDate", "Order date", "", ckDate);                  // 2
        c.AddCriteriaField("dp.DepartmentNo", "Department", "Departments", ckLookup);  // 3
        c.AddCriteriaField("hu.HUTypeID", "HU type", "HUHeader hu", ckLookup);         // 4
    }

    // Each helper fills just the members that its kind of field uses and leaves the rest at their
    // defaults, so a single number or date needs no end value.
    static TCriterionInput text(const QString &t) { TCriterionInput i; i.Text = t; return i; }
    static TCriterionInput number(int start, int end = 0) { TCriterionInput i; i.Start = start; i.End = end; return i; }
    static TCriterionInput date(QDate start, QDate end = {}) { TCriterionInput i; i.StartDate = start; i.EndDate = end; return i; }
    static TCriterionInput pick(const QString &t, const QString &key) { TCriterionInput i; i.LookupText = t; i.LookupKey = key; return i; }

    // CriteriaText holds the result of the last successful build, so BuildCriteria has to run
    // first. The check is an EXPECT because ASSERT cannot be used in a function that returns a
    // value; after a failure the caller therefore still gets the older text.
    QString build()
    {
        EXPECT_TRUE(c.BuildCriteria()) << msgs->last().toStdString();
        return c.CriteriaText();
    }

    // Declared before c, so the recorder is in place before the criteria object exists and
    // outlives it.
    ScopedScriptedMessages msgs;
    TSelectionCriteria c;
};

TEST_F(SelectionCriteriaTest, EqualValuesOnOneFieldMergeIntoOneInRow)
{
    ASSERT_TRUE(c.AddCriterion(0, "equals", text("a")));
    ASSERT_TRUE(c.AddCriterion(0, "equals", text("b")));
    ASSERT_EQ(c.RowCount(), 1);
    EXPECT_EQ(c.Rows()[0].Expression, " IN ");
    EXPECT_EQ(c.Rows()[0].Value, "'a', 'b'");
    // The fragment is the field, a blank, the expression, a blank and the values. The merged
    // expression carries blanks of its own, which is why IN has two on each side. Each fragment
    // then ends with a blank, the joining word and a blank: "AND" gives ") AND ", while the empty
    // word of the last row leaves two blanks.
    EXPECT_EQ(build(), "(oh.Reference  IN  ('a', 'b'))  ");
    EXPECT_EQ(c.ReadableText(), "(Reference  IN  ('a', 'b'))  ");

    // Surrounding blanks do not make a new value: ' a ' matches the stored 'a'. The message still
    // quotes the text as it was entered.
    EXPECT_FALSE(c.AddCriterion(0, "equals", text(" a ")));
    EXPECT_EQ(msgs->last(), "'Reference' with value ' a ' is already added!");
    EXPECT_EQ(c.Rows()[0].Value, "'a', 'b'");

    // Not equals joins as NOT IN; whole numbers merge the same way and stay numbers.
    ASSERT_TRUE(c.AddCriterion(1, "not equals", number(5)));
    ASSERT_TRUE(c.AddCriterion(1, "not equals", number(6)));
    ASSERT_EQ(c.RowCount(), 2);
    EXPECT_EQ(build(), "(oh.Reference  IN  ('a', 'b')) AND (oh.Qty  NOT IN  (5, 6))  ");
}

TEST_F(SelectionCriteriaTest, OtherOperatorsKeepTheirOwnRow)
{
    // A row merges with one that has the same field and the same mergeable operator. Here > 5 and
    // = 7 share a field but differ in operator, so they stay two rows joined by AND.
    ASSERT_TRUE(c.AddCriterion(1, ">", number(5)));
    ASSERT_TRUE(c.AddCriterion(1, "equals", number(7)));
    ASSERT_TRUE(c.AddCriterion(0, "like", text("A%")));
    ASSERT_TRUE(c.AddCriterion(0, "equals", text("B")));
    ASSERT_EQ(c.RowCount(), 4);
    EXPECT_EQ(build(), "(oh.Qty > (5)) AND (oh.Qty = (7)) AND (oh.Reference like ('A%')) AND "
                       "(oh.Reference = ('B'))  ");
    EXPECT_TRUE(c.CriteriaHasField("oh.Qty"));
    // The field name is compared with its case, so callers have to pass the SQL name exactly as it
    // was registered.
    EXPECT_FALSE(c.CriteriaHasField("oh.qty"));
}

TEST_F(SelectionCriteriaTest, DateEqualsIsTheWholeDayAcrossMonthAndYearEnds)
{
    // The upper bound is the next calendar day, so the cases sit where the day, month or year
    // rolls over. 28 February leads to the 29th in 2024, a leap year, but to 1 March in 2023.
    const struct { QDate day; const char *next; } cases[] = {
        {QDate(2024, 1, 31), "'2024-02-01'"}, {QDate(2023, 12, 31), "'2024-01-01'"},
        {QDate(2024, 2, 28), "'2024-02-29'"}, {QDate(2023, 2, 28), "'2023-03-01'"},
        {QDate(2024, 6, 15), "'2024-06-16'"},
    };
    for (const auto &k : cases) {
        TSelectionCriteria one;
        one.AddCriteriaField("oh.OrderDate", "Order date", "", ckDate);
        // The second field is there to give the date row a successor; its fragment then ends in
        // AND instead of the two blanks of a last row.
        one.AddCriteriaField("oh.Qty", "Quantity", "", ckInteger);
        ASSERT_TRUE(one.AddCriterion(0, "equals", date(k.day)));
        ASSERT_TRUE(one.AddCriterion(1, "equals", number(3)));
        ASSERT_TRUE(one.BuildCriteria());
        const QString d = "'" + k.day.toString("yyyy-MM-dd") + "'";
        // Equals on a date becomes a half-open range, so a stored time such as 17:30 on that day
        // still matches, which a comparison with the bare date would miss. The SQL takes the date
        // as yyyy-MM-dd, while the readable text shows one day in dd/MM/yyyy.
        EXPECT_EQ(one.CriteriaList()[0], "(oh.OrderDate >= " + d + ") and (oh.OrderDate < " + k.next + ") AND ");
        EXPECT_EQ(one.ReadableList()[0], "(Order date equals (" + k.day.toString("dd/MM/yyyy") + ")) AND ");
    }

    ASSERT_TRUE(c.AddCriterion(2, "between", date(QDate(2024, 1, 1), QDate(2024, 1, 31))));
    EXPECT_EQ(build(), "(oh.OrderDate between '2024-01-01' and '2024-01-31')  ");
    EXPECT_EQ(c.ReadableText(), "(Order date between 01/01/2024 and 31/01/2024)  ");
    // A date field takes a single row. The between row blocks a later equals even though 1
    // February lies outside the January range, and the message names no value because the value
    // plays no part in the refusal.
    EXPECT_FALSE(c.AddCriterion(2, "equals", date(QDate(2024, 2, 1))));
    EXPECT_EQ(msgs->last(), "'Order date' is already added!");
    EXPECT_EQ(c.RowCount(), 1);
}

TEST_F(SelectionCriteriaTest, RefusalsAddNothing)
{
    // For between, equal bounds and reversed bounds have separate messages, so 4 to 4 and 9 to 4
    // are both needed. A text of blanks counts as empty, as does the [all] pick with its empty
    // key. Field -1 is what a Qt list returns when nothing is selected.
    const struct { int field; const char *expr; TCriterionInput input; const char *message; } cases[] = {
        {1, "between", number(4, 4), "Start and end value is the same"},
        {1, "between", number(9, 4), "Start value cannot be greater than the end value"},
        {0, "between", text("x"), "Cannot use 'between' with a string or combobox value"},
        {3, "between", pick("Sales", "D1"), "Cannot use 'between' with a string or combobox value"},
        {2, "between", date(QDate(2024, 3, 1), QDate(2024, 3, 1)), "Start and end date is the same"},
        {2, "between", date(QDate(2024, 3, 2), QDate(2024, 3, 1)), "Start date cannot be greater than the end date"},
        {0, "equals", text("  "), "Value is empty!"},
        {4, "equals", pick("[all]", ""), "Value is empty!"},
        {-1, "equals", text("x"), "Select a field first!"},
    };
    // The row count is checked after every case, so a refused condition cannot linger and change
    // the outcome of the next one.
    for (const auto &k : cases) {
        EXPECT_FALSE(c.AddCriterion(k.field, k.expr, k.input)) << k.message;
        EXPECT_EQ(msgs->last(), k.message);
        EXPECT_EQ(c.RowCount(), 0);
    }
    // An accepted range after nine refusals shows that they left nothing behind. The bounds of
    // between stand without the brackets that single values and lists get.
    EXPECT_TRUE(c.AddCriterion(1, "between", number(4, 9)));
    EXPECT_EQ(build(), "(oh.Qty between 4 and 9)  ");
}

TEST_F(SelectionCriteriaTest, ValuesReachTheSqlOnlyAsLiterals)
{
    ASSERT_TRUE(c.AddCriterion(0, "equals", text("O'Brien")));
    EXPECT_EQ(build(), "(oh.Reference = ('O''Brien'))  ");
    // The merge must not quote the first value a second time. O'Brien is already stored as
    // 'O''Brien', and doubling its quotes again would search for a different name.
    ASSERT_TRUE(c.AddCriterion(0, "equals", text("D'Arcy")));
    EXPECT_EQ(build(), "(oh.Reference  IN  ('O''Brien', 'D''Arcy'))  ");
    // Searching the same name again is still recognised after the quoting.
    EXPECT_FALSE(c.AddCriterion(0, "equals", text("O'Brien")));

    // A typed value is one value, quoted once: commas and quotes are its own. Only a
    // merged list (and a hand edit, below) is split.
    const struct { const char *typed; const char *sql; } typed[] = {
        {"Smith, John", "(oh.Reference = ('Smith, John'))  "},
        {"'abc'", "(oh.Reference = ('''abc'''))  "},
        {"a, 'b, c'", "(oh.Reference = ('a, ''b, c'''))  "},
    };
    // Inside this loop c is the case and hides the fixture's c, so each case fills its own
    // criteria object t. For 'abc' both typed quotes are doubled and the whole is wrapped once,
    // giving '''abc'''.
    for (const auto &c : typed) {
        TSelectionCriteria t;
        t.AddCriteriaField("oh.Reference", "Reference", "", ckText);
        ASSERT_TRUE(t.AddCriterion(0, "equals", text(c.typed)));
        ASSERT_TRUE(t.BuildCriteria());
        EXPECT_EQ(t.CriteriaText(), c.sql) << c.typed;
        // Another value merges with the first one whole.
        ASSERT_TRUE(t.AddCriterion(0, "equals", text("Jones")));
        ASSERT_TRUE(t.BuildCriteria());
        // The expected text quotes the typed value as one literal. If the merge split at the
        // comma, Smith, John would come out as two values before Jones.
        EXPECT_EQ(t.CriteriaText(), QStringLiteral("(oh.Reference  IN  (") + QuotedStr(QString::fromUtf8(c.typed))
                                        + QStringLiteral(", 'Jones'))  "))
            << c.typed;
    }
}

TEST_F(SelectionCriteriaTest, HandEditedWholeNumbersAreValidatedAtBuild)
{
    ASSERT_TRUE(c.AddCriterion(1, "equals", number(1)));
    EXPECT_EQ(build(), "(oh.Qty = (1))  ");

    // A null sql marks a value that the build has to refuse. The comma list 1,2 under equals turns
    // into IN (1, 2), and its not equals counterpart into NOT IN, with the blanks around the
    // numbers normalised.
    const struct { const char *expr; const char *value; const char *sql; } cases[] = {
        {"equals", "1; drop table x", nullptr},
        {"equals", "1 or 1=1", nullptr},
        {"equals", "1,2", "(oh.Qty IN (1, 2))  "},
        {"not equals", " 3 , 4 ", "(oh.Qty NOT IN (3, 4))  "},
        {"between", "2 and 8", "(oh.Qty between 2 and 8)  "},
        {"between", "2 and x", nullptr},
        {"equals", "", nullptr},
    };
    for (const auto &k : cases) {
        // EditCell accepts any text for a whole number and only stores it; the check happens in
        // BuildCriteria. A true result here therefore says nothing about whether the value can be
        // used.
        ASSERT_TRUE(c.EditCell(0, k.expr, k.value));
        const bool built = c.BuildCriteria();
        if (!k.sql) {
            EXPECT_FALSE(built) << k.value;
            EXPECT_TRUE(msgs->last().startsWith("'Quantity' needs")) << msgs->last().toStdString();
            EXPECT_EQ(c.CriteriaText(), "(oh.Qty = (1))  ") << "the last good build stays";
        } else {
            EXPECT_TRUE(built) << k.value;
            EXPECT_EQ(c.CriteriaText(), k.sql);
            // Puts the row back to a plain 1 and builds it, because the next refused case expects
            // exactly that text as the last good build.
            ASSERT_TRUE(c.EditCell(0, "equals", "1"));
            ASSERT_TRUE(c.BuildCriteria());
        }
    }

    // An expression typed by hand that is none of the known ones never reaches the SQL.
    ASSERT_TRUE(c.EditCell(0, "= 1 or 1=1 --", "1"));
    EXPECT_FALSE(c.BuildCriteria());
    EXPECT_TRUE(msgs->last().contains("'Quantity'"));
}

TEST_F(SelectionCriteriaTest, HandEdits)
{
    ASSERT_TRUE(c.AddCriterion(0, "equals", text("a")));
    ASSERT_TRUE(c.AddCriterion(2, "equals", date(QDate(2024, 5, 1))));
    ASSERT_TRUE(c.AddCriterion(3, "equals", pick("Sales", "D1")));

    // An edit that turns one value into a list changes the expression at once. This IN has no
    // blanks of its own, unlike the one made by merging two added values.
    ASSERT_TRUE(c.EditCell(0, "equals", "a,b"));
    EXPECT_EQ(c.Rows()[0].Expression, "IN");
    // For text the edit is stored and the problem goes to the status text, so EditCell returns
    // true here although the same combination is refused by AddCriterion.
    ASSERT_TRUE(c.EditCell(0, "between", "a"));
    EXPECT_EQ(c.StatusText(), "Cannot use 'between' with a string or combobox value");

    // Row 1 is a date and row 2 a lookup. A lookup row keeps its shown text and its key apart, so
    // typing over the text would leave the old key behind it.
    for (int row : {1, 2}) {
        // A copy and not a reference, since a reference would follow any change and the comparison
        // below could not fail.
        const TCriterionRow before = c.Rows()[row];
        EXPECT_FALSE(c.EditCell(row, before.Expression, "x"));
        EXPECT_EQ(msgs->last(), "Can't edit a combobox or a date value");
        EXPECT_EQ(c.Rows()[row].Value, before.Value);
    }
}

TEST_F(SelectionCriteriaTest, DeletingTheLastRowLeavesNoDanglingAnd)
{
    ASSERT_TRUE(c.AddCriterion(0, "equals", text("a")));
    ASSERT_TRUE(c.AddCriterion(1, ">=", number(2)));
    ASSERT_TRUE(c.AddCriterion(1, "<", number(9)));
    EXPECT_EQ(c.Rows()[1].Operator, "AND");
    // The joining word is stored on the row before the one it joins to. Removing the last row must
    // therefore also clear the word of the new last row, or the filter would end in AND.
    c.DeleteRow(2);
    EXPECT_EQ(c.Rows()[1].Operator, "");
    EXPECT_EQ(build(), "(oh.Reference = ('a')) AND (oh.Qty >= (2))  ");
}

TEST_F(SelectionCriteriaTest, DepartmentsAreQuotedAndTablesListedOnce)
{
    ASSERT_TRUE(c.AddCriterion(3, "equals", pick("Sales", "D1")));
    ASSERT_TRUE(c.AddCriterion(3, "equals", pick("Returns", "D'2")));
    ASSERT_TRUE(c.AddCriterion(4, "equals", pick("Pick", "2")));
    ASSERT_TRUE(c.AddCriterion(4, "equals", pick("Storage", "1")));
    ASSERT_TRUE(c.AddCriterion(0, "equals", text("a")));
    ASSERT_TRUE(c.AddCriterion(1, "equals", number(3)));
    // The row stores the bare keys, here with the single quote of D'2 untouched. Quoting happens
    // in the build, which writes department keys as text literals and HU type keys as plain
    // numbers.
    EXPECT_EQ(c.Rows()[0].ComboboxValue, "D1, D'2");
    EXPECT_EQ(build(), "(dp.DepartmentNo  IN  ('D1','D''2')) AND (hu.HUTypeID  IN  (2, 1)) AND "
                       "(oh.Reference = ('a')) AND (oh.Qty = (3))  ");
    EXPECT_EQ(c.ReadableList()[0], "(Department  IN  ('Sales', 'Returns')) AND ");
    // Tables appear in the order in which the rows first use them. The quantity field names two
    // tables separated by a comma; they are split, and OrderHeader, already added by the reference
    // row, is not repeated.
    EXPECT_EQ(c.TablesList(), QStringList({"Departments", "HUHeader hu", "OrderHeader", "OrderLines"}));

    // A table stays listed after its row is gone.
    c.Clear();
    ASSERT_TRUE(c.AddCriterion(0, "equals", text("b")));
    build();
    EXPECT_EQ(c.TablesList(), QStringList({"Departments", "HUHeader hu", "OrderHeader", "OrderLines"}));
}

// The dialog, driven through its methods (never shown modally).
class SelectionCriteriaDialogTest : public ::testing::Test
{
protected:
    // The connection is opened before the form is created, and the fields are registered before
    // FormShow, so that the list is complete when the tests start.
    void SetUp() override
    {
        // A base form: it opens on a connection.
        ConfigureTestConnection(dm.dbMain());
        dm.dbMain().Open();
        dlg = std::make_unique<TfrmSelectionCriteria>();
        dlg->AddCriteriaField("oh.Reference", "Reference", "OrderHeader", ckText);
        dlg->AddCriteriaField("oh.Qty", "Quantity", "OrderHeader", ckInteger);
        dlg->AddCriteriaField("oh.OrderDate", "Order date", "", ckDate);
        dlg->AddCriteriaField("hu.HUTypeID", "HU type", "HUHeader hu", ckLookup);
        // Called by hand because these tests work on a dialog that has not been shown.
        dlg->FormShow();
    }
    // Picks the field first and the expression second, as a user would. ChangeExpr takes a menu
    // caption, so "&between" with its shortcut mark ends up as "between" on the label.
    void choose(int field, const QString &expr)
    {
        dlg->lstFields()->setCurrentRow(field);
        dlg->ChangeExpr(expr);
    }

    // Members are destroyed in reverse order, so the dialog goes before the data module whose
    // connection it uses, and the recorder goes last.
    ScopedScriptedMessages msgs;
    TdmMain dm;
    std::unique_ptr<TfrmSelectionCriteria> dlg;
};

TEST_F(SelectionCriteriaDialogTest, AddsRowsAndBuildsAtOk)
{
    const TTestDay day;
    EXPECT_EQ(dlg->lstFields()->count(), 4);
    EXPECT_EQ(dlg->lblExpr()->text(), "equals");
    EXPECT_FALSE(dlg->mnuClear()->isEnabled());
    dlg->btnAddFilterClick();
    EXPECT_EQ(msgs->last(), "Select a field first!");

    choose(0, "equals");
    dlg->edtStringValue()->setText("a");
    dlg->btnAddFilterClick();
    dlg->edtStringValue()->setText("b");
    dlg->btnAddFilterClick();

    choose(1, "&between");
    EXPECT_EQ(dlg->lblExpr()->text(), "between");
    EXPECT_TRUE(dlg->spnIntegerAnd()->isEnabled());
    dlg->spnInteger()->setValue(2);
    dlg->spnIntegerAnd()->setValue(5);
    dlg->btnAddFilterClick();

    choose(2, "equals");
    EXPECT_FALSE(dlg->dtpEnd()->isEnabled());
    // The proposed start date lies six days before the test day, so the test asks the day object
    // instead of using a fixed date.
    EXPECT_TRUE(day.Is(dlg->dtpStart()->date(), -6));
    dlg->dtpStart()->setDate(QDate(2024, 12, 31));
    dlg->btnAddFilterClick();

    choose(3, "equals");
    ASSERT_EQ(dlg->cmbComboBox()->count(), 4);
    dlg->cmbComboBox()->setCurrentIndex(3);
    dlg->btnAddFilterClick();

    // Five additions give four rows, because the two reference values merged into the first one.
    ASSERT_EQ(dlg->grdTemp()->rowCount(), 4);
    EXPECT_EQ(dlg->grdTemp()->item(0, TfrmSelectionCriteria::colExpression)->text(), " IN ");
    EXPECT_EQ(dlg->grdTemp()->item(3, TfrmSelectionCriteria::colComboboxValue)->text(), "4");
    EXPECT_TRUE(dlg->mnuDeleteRow()->isEnabled());

    dlg->btnOKClick();
    EXPECT_EQ(dlg->ModalResult(), mrOk);
    EXPECT_EQ(dlg->CriteriaList().join(""),
              "(oh.Reference  IN  ('a', 'b')) AND (oh.Qty between 2 and 5) AND "
              "(oh.OrderDate >= '2024-12-31') and (oh.OrderDate < '2025-01-01') AND (hu.HUTypeID = (4))  ");
    EXPECT_EQ(dlg->TablesList(), QStringList({"OrderHeader", "HUHeader hu"}));

    // Cancel with rows keeps the last build; closing without rows empties it.
    const QStringList built = dlg->CriteriaList();
    // Showing the dialog again does not discard the rows or the last result, so Cancel can be
    // tested once with rows and once after ClearRows.
    dlg->FormShow();
    EXPECT_EQ(dlg->lstFields()->currentRow(), 0);
    dlg->btnCancelClick();
    EXPECT_EQ(dlg->CriteriaList(), built);
    dlg->FormShow();
    dlg->ClearRows();
    dlg->btnCancelClick();
    EXPECT_TRUE(dlg->CriteriaList().isEmpty());
    EXPECT_TRUE(dlg->ReadableList().isEmpty());
}

TEST_F(SelectionCriteriaDialogTest, GridEditsGoThroughTheChecks)
{
    choose(1, "equals");
    dlg->spnInteger()->setValue(7);
    dlg->btnAddFilterClick();
    choose(0, "equals");
    dlg->edtStringValue()->setText("a");
    dlg->btnAddFilterClick();
    dlg->btnOKClick();
    const QStringList built = dlg->CriteriaList();
    dlg->FormShow();

    // Setting the item's text raises the same change signal as typing in the cell, so the dialog's
    // edit handling runs. Row 0 is the quantity, which was added first, and row 1 the reference.
    dlg->grdTemp()->item(0, TfrmSelectionCriteria::colValue)->setText("1; drop table x");
    dlg->grdTemp()->item(1, TfrmSelectionCriteria::colExpression)->setText("between");
    EXPECT_EQ(dlg->stbStatus()->currentMessage(), "Cannot use 'between' with a string or combobox value");
    // The dialog has to be visible before OK is pressed; otherwise the check that it stays open
    // would fail whatever OK did.
    dlg->show();
    dlg->btnOKClick();
    EXPECT_TRUE(dlg->isVisible()) << "kept open";
    EXPECT_TRUE(msgs->last().startsWith("'Quantity' needs")) << msgs->last().toStdString();
    EXPECT_EQ(dlg->CriteriaList(), built);

    // Deleting the selected last row leaves the first without a joining word.
    dlg->grdTemp()->setCurrentCell(1, 0);
    dlg->DeleteSelectedRow();
    ASSERT_EQ(dlg->grdTemp()->rowCount(), 1);
    EXPECT_EQ(dlg->grdTemp()->item(0, TfrmSelectionCriteria::colOperator)->text(), "");
}

TEST_F(SelectionCriteriaDialogTest, ShownModallyOverTheConnection)
{
    choose(0, "equals");
    dlg->edtStringValue()->setText("a");
    dlg->btnAddFilterClick();
    // The answer has to be arranged before ShowModal, since that call does not return until the
    // dialog is closed.
    const auto answered = answerModalOf<TfrmSelectionCriteria>(
        [](TfrmSelectionCriteria *shown) { shown->findChild<QPushButton *>("btnOK")->click(); });
    EXPECT_EQ(dlg->ShowModal(), mrOk);
    waitForAnswer(answered);
    EXPECT_EQ(dlg->CriteriaList().join(""), "(oh.Reference = ('a'))  ");

    // With the connection closed, ShowModal of a new dialog returns mrCancel by itself. That is
    // why no button press is arranged for it; if the dialog did open, the test would wait for a
    // click.
    dm.dbMain().Close();
    msgs->clear();
    TfrmSelectionCriteria closed;
    EXPECT_EQ(closed.ShowModal(), mrCancel);
    EXPECT_EQ(msgs->last(), LostConnectionText);
}

} // namespace
