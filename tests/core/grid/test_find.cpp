/*
 * Tests the text search of a grid at two levels: the functions that parse wildcards, match values
 * and keep the history, and the dialog that uses them to move the query to a matching row. The
 * fixture shows five rows in a grid and counts scroll events; search() fills in the dialog, clicks
 * its button and tells whether the dialog was accepted. The history is global state in gSettings,
 * so the fixture clears it on both sides of a test.
 */
#include <gtest/gtest.h>

#include "core/business/uSettings.h"
#include "core/grid/ufrmFind.h"
#include "platform/db/dbdatasource.h"
#include "platform/grid/dbgrid.h"
#include "platform/exception.h"
#include "platform/db/pgquery.h"
#include "pgtest.h"
#include "scriptedmessages.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>

#include <memory>

TEST(FindText, WildcardsMatchBeginningEndOrPart)
{
    // Without a star the whole value has to match, so ab fails on abc; a star at the end, the
    // start or both ends asks for the beginning, the end or any part. Spaces around text and value
    // don't count, and a lone star matches anything.
    const struct {
        const char *text;
        const char *value;
        bool caseSensitive;
        bool matches;
    } cases[] = {
        {"ab*", "ABCD", false, true},   {"ab*", "xabc", false, false}, {"ab*", "ABCD", true, false},
        {"*ab", "xxAB", false, true},   {"*ab", "abx", false, false},  {"*ab*", "xAbx", false, true},
        {"*ab*", "axb", false, false},  {"*a*b*", "xabx", false, true}, {"ab", " AB ", false, true},
        {"ab", "abc", false, false},    {" ab* ", "abc", false, true}, {"*", "anything", false, true},
    };
    for (const auto &c : cases) {
        const TFindPattern p = ParseFindText(QString::fromUtf8(c.text));
        EXPECT_EQ(FindMatches(p, QString::fromUtf8(c.value), c.caseSensitive), c.matches)
            << c.text << " / " << c.value;
    }
    // A star between letters is an error here, while *a*b* in the table above, with stars at both
    // ends, is accepted. Reaching ADD_FAILURE means nothing was thrown.
    for (const char *invalid : {"a*b", "*a*b", "**a"}) {
        try {
            ParseFindText(QString::fromUtf8(invalid));
            ADD_FAILURE() << invalid;
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), "Invalid wildcard usage") << invalid;
        }
    }
}

TEST(FindText, HistoryKeepsTheMostRecentFirstAndDropsTheOldest)
{
    // The list is full at 21 and runs from t21 down to t1. Repeating t5 moves it without growing
    // the list; t22 then drops t1 and leaves t2 last.
    QStringList history;
    for (int i = 1; i <= 21; ++i)
        AddToFindHistory(history, QStringLiteral("t%1").arg(i));
    EXPECT_EQ(history.size(), 21);
    AddToFindHistory(history, "t5"); // known: moves to the front
    EXPECT_EQ(history.size(), 21);
    EXPECT_EQ(history.first(), "t5");
    EXPECT_EQ(history.count("t5"), 1);
    AddToFindHistory(history, "t22"); // the 22nd text pushes out the oldest
    EXPECT_EQ(history.size(), 21);
    EXPECT_EQ(history.first(), "t22");
    EXPECT_FALSE(history.contains("t1"));
    EXPECT_EQ(history.last(), "t2");
}

namespace {

class FindDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gSettings.FindHistory.clear();
        ConfigureTestConnection(db);
        db.Open();
        ds.SetDataSet(&q);
        grid = std::make_unique<TDBGrid>();
        grid->AddColumn("ID", "Id");
        grid->AddColumn("SKU", "Product");
        grid->AddColumn("NOTE", "Note").SetVisible(false);
        grid->SetDataSource(&ds);
        q.SetSQL("select * from (values (1, 'BOLT-10', 'n'), (2, 'nut-10', 'n'), (3, 'Washer', 'n'), "
                 "(4, 'BOLT-12', 'n'), (5, 'spring', 'n')) as t(id, sku, note)");
        q.Open();
        // Attached after Open, so opening the query isn't counted.
        q.AfterScroll = [this](TPgQuery &) { ++scrolls; };
    }

    void TearDown() override
    {
        // The dialog may still be open or may have deleted itself on closing. The QPointer is null
        // in the second case, and deleting null does nothing.
        delete find.data();
        gSettings.FindHistory.clear();
    }

    void openFind(const QString &column = "Product")
    {
        find = new TfrmFind(nullptr, grid.get(), column);
        find->show();
    }

    // Resets the scroll count just before the click, so it covers this search alone. Deletion on
    // close waits for the event loop, so the result can still be read after a match.
    bool search(const QString &text, bool forward = false)
    {
        find->cboFindText()->setCurrentText(text);
        find->chkForward()->setChecked(forward);
        scrolls = 0;
        find->btnFindClick();
        return find->result() == QDialog::Accepted;
    }

    TPgConnection db;
    TPgQuery q{&db, nullptr};
    TDataSource ds;
    std::unique_ptr<TDBGrid> grid;
    QPointer<TfrmFind> find;
    int scrolls = 0;
    ScopedScriptedMessages messages;
};

} // namespace

TEST_F(FindDialogTest, OffersTheVisibleColumnsAndPreselectsTheGivenOne)
{
    openFind("Product");
    EXPECT_EQ(find->cboField()->count(), 2);
    EXPECT_EQ(find->cboField()->currentText(), "Product");
    delete find.data();
    openFind("Nothing like it");
    // An unknown column falls back to the first field.
    EXPECT_EQ(find->cboField()->currentText(), "Id");
    EXPECT_TRUE(find->testAttribute(Qt::WA_DeleteOnClose));
}

TEST_F(FindDialogTest, AMatchClosesTheDialogOnItsRow)
{
    // Starts below the match: without the forward option the search begins at the top and still
    // finds row 4.
    q.SetRecNo(5);
    openFind();
    EXPECT_TRUE(search("*-12"));
    EXPECT_EQ(q.FieldByName("ID").AsInteger(), 4);
    EXPECT_EQ(scrolls, 1); // the screen hears of the new row once
    EXPECT_EQ(grid->currentIndex().row(), 3);
    EXPECT_EQ(messages->count(), 0);
    EXPECT_FALSE(q.ControlsDisabled());
    EXPECT_TRUE(find->lblMessage()->text().isEmpty());
}

TEST_F(FindDialogTest, NoMatchStaysOpenOnTheRememberedRow)
{
    q.SetRecNo(3);
    openFind();
    // No star, so BOLT-10 and BOLT-12 are not whole matches.
    EXPECT_FALSE(search("bolt"));
    EXPECT_EQ(messages->last(), "No matching records found.");
    EXPECT_EQ(messages->shown().last().type, TMsgDlgType::mtInformation);
    EXPECT_EQ(q.RecNo(), 3);
    EXPECT_TRUE(find->isVisible());

    EXPECT_FALSE(search("B*LT"));
    EXPECT_EQ(messages->last(), "Invalid wildcard usage");
    EXPECT_EQ(gSettings.FindHistory, QStringList{"bolt"}); // an invalid text is not kept

    // The value is nut-10, so NUT* fails while case counts and finds row 2 once it doesn't.
    find->chkCaseSensitive()->setChecked(true);
    EXPECT_FALSE(search("NUT*"));
    find->chkCaseSensitive()->setChecked(false);
    EXPECT_TRUE(search("NUT*"));
    EXPECT_EQ(q.RecNo(), 2);
}

TEST_F(FindDialogTest, SearchingForwardTestsTheCurrentRowToo)
{
    // From row 2 the next match is row 4. The second forward search starts on row 4 and stays
    // there, because the current row is tested first; without forward it goes back to row 1.
    q.SetRecNo(2);
    openFind();
    EXPECT_TRUE(search("bolt*", true));
    EXPECT_EQ(q.RecNo(), 4);
    delete find.data();
    openFind();
    EXPECT_TRUE(search("bolt*", true));
    EXPECT_EQ(q.RecNo(), 4);
    delete find.data();
    openFind();
    EXPECT_TRUE(search("bolt*"));
    EXPECT_EQ(q.RecNo(), 1);
}

TEST_F(FindDialogTest, HistoryListsRecentTextsAndItsListPicksTheOneContainingTheTypedText)
{
    gSettings.FindHistory = {"washer", "BOLT-12", "nut"};
    openFind();
    EXPECT_EQ(find->cboFindText()->count(), 3);
    EXPECT_TRUE(find->cboFindText()->currentText().isEmpty());
    // LT-1 is found in the middle of BOLT-12, so the list looks for the typed text anywhere in an
    // entry and not just at its start.
    find->cboFindText()->setCurrentText("LT-1");
    find->cboFindText()->SelectEntryContainingText();
    EXPECT_EQ(find->cboFindText()->currentText(), "BOLT-12");

    // A text without a match is still remembered, both in gSettings and in the open list.
    EXPECT_FALSE(search("gear"));
    EXPECT_EQ(gSettings.FindHistory, (QStringList{"gear", "washer", "BOLT-12", "nut"}));
    EXPECT_EQ(find->cboFindText()->itemText(0), "gear");
}
