/*
 * Checks row filtering from the text to the screen: reading an expression, binding its names to
 * columns, matching rows, and what the dataset, data source and grid show afterwards. The fixture
 * opens five fixed rows, and many checks compare the ids still visible with a short list such as
 * "1,4". Switching a filter on or off makes a new view, with its own record numbers and bookmarks.
 * The helpers for splitting, quoting and recognising numbers are called directly. MatchingIds
 * binds and matches without a dataset, which lets the long-chain test work on a second thread.
 */
#include <gtest/gtest.h>

#include "platform/db/datasetfilter.h"
#include "platform/db/dbdatasource.h"
#include "platform/grid/dbgrid.h"
#include "platform/exception.h"
#include "platform/db/pgquery.h"
#include "pgtest.h"

#include <QHeaderView>
#include <QThread>

#include <memory>

namespace {

// Five rows of every kind a filter compares: integers, numerics, texts that hold quotes,
// brackets and the words AND and OR, date-times, dates, truth values and NULLs.
const char *const kDatasetRows =
    "select * from (values "
    "(1, 5, 2.50::numeric(10,2), 'Smith', timestamp '2024-02-03 10:00', date '2024-02-03', true), "
    "(2, 10, 10.00, 'O''Brien', timestamp '2024-12-31 23:59:30', date '2024-12-31', false), "
    "(3, 15, null, 'Salt AND Pepper [x]', null, null, null), "
    "(4, 20, 0.10, null, timestamp '2023-01-15 00:00', date '2023-01-15', true), "
    "(5, null, 7.25, 'smith or jones', timestamp '2024-02-03 08:00', date '2024-02-03', false)) "
    "as t(id, qty, price, name, created, day, active)";

class DataSetFilterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ConfigureTestConnection(db);
        db.Open();
        q.SetSQL(QString::fromLatin1(kDatasetRows));
        q.Open();
    }

    // The ids the dataset shows, walking it as a screen would.
    QString visibleIds()
    {
        // First() makes the result independent of where the cursor stood; the walk leaves the
        // dataset at its end, so a caller that needs a row must move there again.
        QStringList ids;
        for (q.First(); !q.Eof(); q.Next())
            ids << q.FieldByName("ID").AsString();
        return ids.join(u',');
    }

    QString idsFor(const QString &filter)
    {
        // Filtering goes off before the text changes, because SetFilter on a filtered dataset acts
        // at once and may raise. Here the new text takes effect with SetFiltered(true).
        q.SetFiltered(false);
        q.SetFilter(filter);
        q.SetFiltered(true);
        return visibleIds();
    }

    TPgConnection db;
    TPgQuery q{&db, nullptr};
};

TEST_F(DataSetFilterTest, ConditionsCompareByTheFieldsTypeAndJoinWithAndBeforeOr)
{
    // Each expected list follows from kDatasetRows. For the first case, QTY is 5, 10, 15, 20 and
    // NULL: row 4 is over 15, row 1 under 10, and row 5 meets neither side. The unquoted pattern
    // 1% takes 10 and 15 by their written digits. In the case with the outer brackets, rows 1 and
    // 2 pass the OR and QTY 10 leaves row 2; without those brackets AND would bind first and row 1
    // would pass too.
    const struct {
        const char *filter;
        const char *ids;
    } cases[] = {
        // Integers as numbers; NULL meets no comparison.
        {"([QTY] > 15) OR ([QTY] < 10)", "1,4"},
        {"([QTY] >= 10) AND ([QTY] <= 15)", "2,3"},
        {"([QTY] <> 10)", "1,3,4"},
        {"([ID] = '3')", "3"},
        {"([QTY] like 1%)", "2,3"},
        // Numerics as numbers, whatever their written scale.
        {"([PRICE] = 2.5)", "1"},
        {"([PRICE] = 0.1)", "4"},
        {"([PRICE] > 0.1)", "1,2,5"},
        // Texts as they show, case-sensitively; NULL reads as blank.
        {"([NAME] = 'O''Brien')", "2"},
        {"([NAME] like '%Smith%')", "1"},
        {"([NAME] like '%mith%')", "1,5"},
        {"([NAME] like 'S%r [x]')", "3"},
        {"([NAME] like '%AND Pepper [x]%')", "3"},
        {"([NAME] = 'smith or jones')", "5"},
        {"([NAME] = '')", "4"},
        {"([NAME] <> '')", "1,2,3,5"},
        {"([NAME] > 'S')", "1,3,5"},
        // Date-times in the day-first form and in ISO form; dates at midnight.
        {"([CREATED] >= '03/02/2024') AND ([CREATED] < '04/02/2024')", "1,5"},
        {"([CREATED] = '31/12/2024 23:59:30')", "2"},
        {"([CREATED] > '2024-06-01')", "2"},
        {"([DAY] = '03/02/2024')", "1,5"},
        {"([DAY] = 2024-12-31)", "2"},
        // Truth values as the text they show.
        {"([ACTIVE] = 'True')", "1,4"},
        // AND binds first; brackets group; names and keywords in any case; lines are blanks.
        {"([id] = 1) or ([ID] = 2) and ([QTY] = 5)", "1"},
        {"(([ID] = 1) OR ([ID] = 2)) AND ([QTY] = 10)", "2"},
        {"[ID]=1 OR [ID]=4", "1,4"},
        {"([ID] = 1) OR\r\n([ID] = 4)", "1,4"},
        {"   ", "1,2,3,4,5"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(idsFor(QString::fromUtf8(c.filter)), QString::fromLatin1(c.ids)) << c.filter;
}

TEST_F(DataSetFilterTest, ATextThatCannotBeReadRaisesAndLeavesTheDataUnfiltered)
{
    // The cases cover both stages: syntax errors such as a missing bracket, and errors that need
    // the fields, such as an unknown name or a value that does not fit the type. '31/02/2024' has
    // the right form but names a day that does not exist.
    const struct {
        const char *filter;
        const char *message;
    } cases[] = {
        {"([QTY] = )", "value expected for [QTY]"},
        {"([QTY] = abc)", "'abc' is not a valid value for field 'QTY'"},
        {"([CREATED] = 'yesterday')", "'yesterday' is not a valid value for field 'CREATED'"},
        {"([DAY] = '31/02/2024')", "'31/02/2024' is not a valid value for field 'DAY'"},
        {"([NOPE] = 1)", "Field 'NOPE' not found"},
        {"([ID] = 1) AND", "condition expected"},
        {"([ID] = 1", "missing \")\""},
        {"([NAME] = 'abc)", "missing closing quote"},
        {"([ID] 1)", "operator expected after [ID]"},
        {"([ID] = 1) ([ID] = 2)", "\"(\" not expected"},
    };
    for (const auto &c : cases) {
        // Every case starts from a working filter that shows one row. Without it, the later count
        // of five could not tell a dropped filter from one that was never on.
        q.SetFiltered(false);
        q.SetFilter(QStringLiteral("([ID] = 2)"));
        q.SetFiltered(true);
        ASSERT_EQ(q.RecordCount(), 1);
        try {
            // Filtering is on, so the bad text raises here and not at a later SetFiltered call.
            q.SetFilter(QString::fromUtf8(c.filter));
            ADD_FAILURE() << c.filter << " was accepted";
        } catch (const Exception &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message))) << e.message().toStdString();
        }
        // The old filter is not put back: the dataset ends unfiltered, with all five rows in
        // reach.
        EXPECT_FALSE(q.Filtered()) << c.filter;
        EXPECT_EQ(q.RecordCount(), 5) << c.filter;
        EXPECT_EQ(visibleIds(), "1,2,3,4,5") << c.filter;
    }
}

TEST_F(DataSetFilterTest, TheCursorRecordNumbersLocateAndBookmarksSeeOnlyMatchingRows)
{
    q.SetFilter(QStringLiteral("([ID] = 2) OR ([ID] = 4) OR ([ID] = 5)"));
    q.Last();
    // Taken on the last row, id 5, which the filter also lets through. It still becomes invalid,
    // so validity depends on the view and not on whether the row is visible.
    const TBookmark before = q.GetBookmark();
    q.SetFiltered(true);
    EXPECT_FALSE(q.BookmarkValid(before)); // a new view
    EXPECT_EQ(q.RecordCount(), 3);
    EXPECT_EQ(q.RecNo(), 1);
    EXPECT_EQ(q.FieldByName("ID").AsInteger(), 2);
    EXPECT_TRUE(q.Bof());

    q.Next();
    EXPECT_EQ(q.FieldByName("NAME").AsString(), ""); // row 4: NULL name
    EXPECT_TRUE(q.FieldByName("NAME").IsNull());
    // MoveBy returns the rows really moved: from the second of three only one step is left, and
    // running past the end sets Eof.
    EXPECT_EQ(q.MoveBy(5), 1);
    EXPECT_TRUE(q.Eof());
    EXPECT_EQ(q.FieldByName("ID").AsInteger(), 5);
    // Record numbers count the matching rows, here ids 2, 4 and 5, so number 2 is id 4.
    q.SetRecNo(2);
    EXPECT_EQ(q.FieldByName("ID").AsInteger(), 4);
    const TBookmark four = q.GetBookmark();
    q.First();
    q.GotoBookmark(four);
    EXPECT_EQ(q.FieldByName("ID").AsInteger(), 4);

    // Row 3 exists but is hidden, so the search fails, and a failed search must leave the cursor
    // on id 4.
    EXPECT_FALSE(q.Locate("ID", 3));
    EXPECT_EQ(q.FieldByName("ID").AsInteger(), 4);
    EXPECT_TRUE(q.Locate("NAME", QStringLiteral("smith OR jones"), loCaseInsensitive));
    EXPECT_EQ(q.RecNo(), 3);

    // Switching off is a new view as well: the bookmark dies, the cursor goes from record 3 back
    // to 1, and the hidden row 3 can be found again.
    q.SetFiltered(false);
    EXPECT_FALSE(q.BookmarkValid(four));
    EXPECT_EQ(q.RecordCount(), 5);
    EXPECT_EQ(q.RecNo(), 1);
    EXPECT_TRUE(q.Locate("ID", 3));
    EXPECT_EQ(q.FieldByName("NAME").AsString(), "Salt AND Pepper [x]");
}

TEST_F(DataSetFilterTest, AFilterStaysOverNewResultsUntilOneLacksItsField)
{
    q.SetFilter(QStringLiteral("([QTY] >= 15)"));
    q.SetFiltered(true);
    q.Close();
    q.Open();
    EXPECT_EQ(visibleIds(), "3,4");

    TPgQuery other(&db, nullptr);
    // No result is open yet, so there are no fields to check the name against; that has to wait
    // for Open, which then keeps ids 2 and 3.
    other.SetFilter(QStringLiteral("([ID] > 1)"));
    other.SetFiltered(true); // before opening: applied when the rows arrive
    other.SetSQL(QStringLiteral("select g as id from generate_series(1, 3) g"));
    other.Open();
    EXPECT_EQ(other.RecordCount(), 2);

    // This result has no QTY for the kept filter. Open does not raise; the filter is switched off
    // and the single row shows.
    q.SetSQL(QStringLiteral("select 1 as id"));
    q.Open();
    EXPECT_FALSE(q.Filtered());
    EXPECT_EQ(q.RecordCount(), 1);
}

TEST_F(DataSetFilterTest, DataSourcesAndGridsHearOfAChangeOnceAndShowTheMatchingRows)
{
    TDataSource ds;
    ds.SetDataSet(&q);
    int changed = 0;
    QObject::connect(&ds, &TDataSource::DataChanged, [&] { ++changed; });
    TDBGrid grid;
    grid.SetDataSource(&ds);
    grid.SetMultiSelect(true);
    grid.SetFilterColor(QColor(204, 255, 204));
    EXPECT_FALSE(grid.FilterIndicatorShown());
    int scrolled = 0;
    q.AfterScroll = [&](TPgQuery &) { ++scrolled; };

    q.SetFilter(QStringLiteral("([QTY] > 15) OR ([QTY] < 10)"));
    EXPECT_EQ(changed, 0); // not on yet
    // One switch must give one DataChanged and one AfterScroll. More would make every listener
    // redraw again for the same change.
    q.SetFiltered(true);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(scrolled, 1);
    EXPECT_EQ(grid.model()->rowCount(), 2);
    EXPECT_TRUE(grid.FilterIndicatorShown());
    EXPECT_TRUE(grid.horizontalHeader()->styleSheet().contains(QColor(204, 255, 204).name()));

    // The selection's bookmarks are those of the rows shown.
    grid.SelectRecord(2);
    // Rows 1 and 4 are showing and SelectRecord counts from 1, so record 2 is id 4. Its bookmark
    // must lead the dataset to that same row.
    ASSERT_EQ(grid.SelectedCount(), 1);
    q.GotoBookmark(grid.SelectedBookmark(0));
    EXPECT_EQ(q.FieldByName("ID").AsInteger(), 4);

    // A change made with the controls disabled is heard when they come back.
    q.DisableControls();
    // The dataset changes now, but the grid keeps its two old rows until EnableControls sends the
    // one held-back notice. That notice also empties the selection, whose bookmarks belonged to
    // the filtered view.
    q.SetFiltered(false);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(grid.model()->rowCount(), 2);
    q.EnableControls();
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(grid.model()->rowCount(), 5);
    EXPECT_EQ(grid.SelectedCount(), 0);
    EXPECT_FALSE(grid.FilterIndicatorShown());
    EXPECT_TRUE(grid.horizontalHeader()->styleSheet().isEmpty());
}

TEST(SplitFilterLines, EachLineButTheLastKeepsItsJoiningWordAndQuotedWordsDoNotSplit)
{
    // A break comes after a joining word that stands alone outside quotes and field brackets.
    // ORDER merely begins with OR, so it does not split, and the doubled quote in 'it''s AND' does
    // not end the text. Outer blanks go, and an empty filter gives no lines.
    const struct {
        const char *text;
        QStringList lines;
    } cases[] = {
        {"([QTY] > 15) OR ([QTY] < 10)", {"([QTY] > 15) OR", "([QTY] < 10)"}},
        {"([A] = 1) AND ([B] = 2) OR ([C] = 3)", {"([A] = 1) AND", "([B] = 2) OR", "([C] = 3)"}},
        {"([NAME] = 'Salt AND Pepper') OR ([NAME] = 'x OR y')",
         {"([NAME] = 'Salt AND Pepper') OR", "([NAME] = 'x OR y')"}},
        {"([NAME] = 'it''s AND') AND ([WEIRD OR NAME] = 1)", {"([NAME] = 'it''s AND') AND", "([WEIRD OR NAME] = 1)"}},
        {"([ORDERNO] = 1) ORDER", {"([ORDERNO] = 1) ORDER"}},
        {"  ([A] = 1)  ", {"([A] = 1)"}},
        {"", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SplitFilterLines(QString::fromUtf8(c.text)), c.lines) << c.text;
}

TEST(FilterQuoting, NamesAndTextsComeBackThroughTheFilterAsTheyWere)
{
    EXPECT_EQ(FilterQuotedText("O'Brien"), "'O''Brien'");
    EXPECT_EQ(FilterFieldName("A]B"), "[A]]B]");
    // The value holds a quote, a bracket and what looks like a second condition. Read properly it
    // is one text, so the name callback is left with A]B; binding an X after it would have
    // overwritten boundName.
    TDataSetFilter f(FilterFieldName("A]B") + " = " + FilterQuotedText("it's ) OR ([X] = 1"));
    QString boundName;
    f.Bind([&](const QString &name) { boundName = name; return 0; }, [](int) { return ftString; });
    EXPECT_EQ(boundName, "A]B");
}

// Rows (ID, QTY) of 1..5 as the dataset has them (5 without a quantity), for matching a
// filter without a dataset.
class TIdQtyRecord : public TFilterRecord
{
public:
    // Zero-based, and moved by the caller, so one record object serves for all five rows.
    int row = 0;
    bool IsNull(int column) const override { return column == 1 && row == 4; }
    QString AsString(int column) const override { return IsNull(column) ? QString() : QString::number(AsLargeInt(column)); }
    // For the row without a quantity this still computes 25, so a matcher has to ask IsNull first;
    // otherwise id 5 would pass [QTY] > 5.
    qint64 AsLargeInt(int column) const override { return column == 0 ? row + 1 : 5 * (row + 1); }
    double AsFloat(int column) const override { return double(AsLargeInt(column)); }
    QDateTime AsDateTime(int) const override { return {}; }
};

QString MatchingIds(const QString &text)
{
    TDataSetFilter filter(text);
    // Gives column 0 or 1, or -1 for a name it does not know. The comparison is exact, so filters
    // passed here must write ID and QTY in capitals.
    filter.Bind([](const QString &name) { return name == QLatin1String("ID") ? 0 : name == QLatin1String("QTY") ? 1 : -1; },
                [](int) { return ftInteger; });
    TIdQtyRecord record;
    QStringList ids;
    for (record.row = 0; record.row < 5; ++record.row)
        if (filter.Matches(record))
            ids << QString::number(record.row + 1);
    return ids.join(u',');
}

} // namespace

TEST_F(DataSetFilterTest, DeepBracketsAreRefusedAndLongChainsStillMatch)
{
    // Brackets nested past the bound: a clear refusal, not an exhausted stack.
    for (const int depth : {TDataSetFilter::MaxNesting + 1, 100000}) {
        // Both depths must give the same message: reading stops at the 101st bracket, however many
        // follow.
        const QString text = QString(depth, u'(') + QStringLiteral("[QTY] > 5") + QString(depth, u')');
        try {
            TDataSetFilter filter(text);
            ADD_FAILURE() << depth << " brackets were read";
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Filter expression incorrect: brackets nested deeper than 100 "
                                                  "levels at position 101"))
                << depth;
        }
    }
    // Exactly at the limit the text is still accepted, which pins the bound from both sides.
    const int deepest = TDataSetFilter::MaxNesting;
    EXPECT_EQ(idsFor(QString(deepest, u'(') + QStringLiteral("[QTY] > 5") + QString(deepest, u')')), "2,3,4");

    // Long chains joined by AND and by OR, read and matched on a thread with a small
    // stack: a reader or matcher that went one call deeper per condition would run out of
    // it long before the end (50,000 conditions need far more than 256 KB that way), so
    // this shows chains of any length are safe without a chain of a million.
    const int n = 50000;
    QString all;
    QString any;
    // The longest piece, " AND ([QTY] > 5)", has 16 characters, so 18 for each condition avoids
    // regrowing the string.
    all.reserve(n * 18);
    any.reserve(n * 18);
    for (int i = 0; i < n; ++i) {
        all += i ? QStringLiteral(" AND ([QTY] > 5)") : QStringLiteral("([QTY] > 5)");
        // No row has id 9, so only the first condition can match. Rows other than 2 have to fail
        // all 50,000 before they are turned down.
        any += i ? QStringLiteral(" OR ([ID] = 9)") : QStringLiteral("([ID] = 2)");
    }
    QString allIds, anyIds, failure;
    std::unique_ptr<QThread> small(QThread::create([&] {
        // An exception must not leave the thread's function, so its text is carried out in failure
        // and checked on the main thread.
        try {
            allIds = MatchingIds(all);
            anyIds = MatchingIds(any);
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        }
    }));
    // The stack size only counts if it is set before start().
    small->setStackSize(256 * 1024);
    small->start();
    // The thread writes the strings by reference, so they may be read only once wait() has seen it
    // finish; the assertion ends the test otherwise.
    ASSERT_TRUE(small->wait(60000));
    EXPECT_EQ(failure, QString());
    EXPECT_EQ(allIds, "2,3,4");
    EXPECT_EQ(anyIds, "2");
    // The same through the dataset, on the main thread.
    EXPECT_EQ(idsFor(all), "2,3,4");
}

TEST(FilterNumbers, OnlyNumbersCountAsNumbers)
{
    for (const char *yes : {"5", "-3", "+7", "2.5", "1e3", " 12 "})
        EXPECT_TRUE(IsFilterNumber(QString::fromUtf8(yes))) << yes;
    // The whole text must be one finite decimal number. A leading 5 is not enough when filter
    // syntax follows, hexadecimal and the words inf and nan are refused, and so are integers too
    // long for 64 bits, of either sign.
    for (const char *no : {"", "ten", "5) OR ([N] > 0", "inf", "nan", "1 2", "0x10", "99999999999999999999999",
                           "-99999999999999999999999"})
        EXPECT_FALSE(IsFilterNumber(QString::fromUtf8(no))) << no;
}
