/*
 * Drives the file contents form against a real test database, with message boxes replaced by
 * scripted answers. Each test starts from one stored file and its error rows, opens the form,
 * edits or clicks, and then compares the form's result, the messages shown and the database rows.
 * Saving, its refusal and rollback, the right it needs, the error grid and modal use are covered.
 * The fixture opens the connection before it creates the form, because a form made without one
 * does not open.
 */
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/shell/udmMain.h"
#include "core/dialogs/ufrmEditFileContents.h"
#include "platform/db/pgquery.h"
#include "pgtest.h"
#include "answermodal.h"
#include "scriptedmessages.h"
#include "testdb.h"

#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

#include <memory>
#include <string>

namespace {

constexpr int kFile = 9201;

class EditFileContentsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dm = std::make_unique<TdmMain>();
        TPgConnection &db = dm->dbMain();
        ConfigureTestConnection(db);
        db.Open();
        gCore->User().FUID = 4712;
        gCore->User().FActions = {"EDITFILECONTENTS"};
        // Error 9303 belongs to file 9202, so a grid that failed to filter by file would show a
        // third row. The ids lie within the ranges that TearDown deletes.
        testdb::exec("update systemkeys set key_value = 'False' where key_name = 'EXTERNAL_INTFILES_BLOB_STORAGE';"
                     "update systemkeys set key_value = '' where key_name = 'EXTERNAL_INTFILES_BLOB_PATH';"
                     "insert into intfiles (intfileid, filedata, statusid) values (9201, "
                     "E'H|1\\r\\nD|2\\r\\n', 1012);"
                     "insert into intfileerrors (errormsgid, errormsg, intfileid, nodeinfo, errorcode) values "
                     "(9301, 'Unknown SKU', 9201, 'D|2', 'E1'), (9302, 'Bad quantity', 9201, 'D|3', 'E2'), "
                     "(9303, 'Someone else''s', 9202, 'X', 'E3')");
        form = std::make_unique<TfrmEditFileContents>();
    }

    void TearDown() override
    {
        // The form goes before the data module whose connection it works with. The deletes cover
        // whole id ranges, so they also remove history rows written by a save.
        form.reset();
        dm.reset();
        testdb::exec("delete from intfileerrors where errormsgid between 9300 and 9399;"
                     "delete from intfilehistory where intfileid between 9200 and 9299;"
                     "delete from intfiles where intfileid between 9200 and 9299");
    }

    // The values are set before show() because caption, error panel and button state are checked
    // right after it.
    void open(int fileID, const QString &contents, bool showErrors)
    {
        form->SetFileID(fileID);
        form->SetFileContents(contents);
        form->SetShowErrors(showErrors);
        form->show();
    }

    QPlainTextEdit *memo() { return form->findChild<QPlainTextEdit *>("mmMain"); }
    QPushButton *button(const char *name) { return form->findChild<QPushButton *>(name); }
    QTableWidget *grid() { return form->findChild<QTableWidget *>("grdMessages"); }
    QWidget *errorPanel() { return form->findChild<QWidget *>("pnlErrors"); }
    QStringList gridColumn(int c)
    {
        QStringList texts;
        for (int r = 0; r < grid()->rowCount(); ++r)
            texts << grid()->item(r, c)->text();
        return texts;
    }
    // Joins contents and status so that one comparison covers both: the untouched row reads `H|1`,
    // `D|2`, each with CR LF, then `|1012`.
    static std::string row() { return testdb::scalar("select filedata || '|' || statusid from intfiles where intfileid = 9201"); }
    // Gives the row count and the highest user id. Without history max() is null, which coalesce
    // turns into 0, hence `0|0`; one save by user 4712 gives `1|4712`.
    static std::string history()
    {
        return testdb::scalar("select count(*) || '|' || coalesce(max(tranuid), 0) from intfilehistory "
                              "where intfileid = 9201");
    }

    // Must equal the filedata inserted in SetUp, or the form would be given a text that differs
    // from the stored row.
    const QString stored = QStringLiteral("H|1\r\nD|2\r\n");
    ScopedScriptedMessages messages;
    std::unique_ptr<TdmMain> dm;
    std::unique_ptr<TfrmEditFileContents> form;
};

} // namespace

TEST_F(EditFileContentsTest, UnchangedContentsCloseWithCancelAndWriteNothing)
{
    open(kFile, stored, false);
    EXPECT_EQ(form->windowTitle(), "Edit File Contents");
    EXPECT_FALSE(errorPanel()->isVisible());
    EXPECT_EQ(button("btnCancel")->text(), "Cancel");
    EXPECT_TRUE(button("btnSave")->isVisible());
    EXPECT_EQ(form->MemoText(), stored); // the memo's line feeds are the file's CR LF again

    // With the text unchanged, the save button asks nothing and ends like a cancel, so status 1012
    // and the empty history stay.
    button("btnSave")->click();
    EXPECT_EQ(form->ModalResult(), mrCancel);
    EXPECT_EQ(messages->count(), 0);
    EXPECT_EQ(row(), "H|1\r\nD|2\r\n|1012");
    EXPECT_EQ(history(), "0|0");
}

TEST_F(EditFileContentsTest, ChangedContentsAreSavedAndRequeuedOnYesOnly)
{
    struct Case
    {
        TModalResult answer;
        TModalResult result;
        std::string row;
        std::string history;
    };
    // The refused case comes first because it leaves the row as it was. After the accepted one the
    // row holds `D|20` and status 1014, and the refused case's expected row would no longer match.
    const Case cases[] = {
        {mrNo, mrCancel, "H|1\r\nD|2\r\n|1012", "0|0"},
        {mrYes, mrOk, "H|1\r\nD|20\r\n|1014", "1|4712"},
    };
    for (const Case &c : cases) {
        messages->clear();
        open(kFile, stored, false);
        memo()->setPlainText("H|1\nD|20\n");
        messages->answer(c.answer);
        button("btnSave")->click();
        // An assert rather than an expect, as the next lines read the first and last message and
        // need one to exist.
        ASSERT_EQ(messages->count(), 1);
        EXPECT_EQ(messages->last(), "Are you sure you want to update and requeue this file?");
        EXPECT_EQ(messages->shown()[0].buttons, TMsgDlgButtons::mbYesNo);
        EXPECT_EQ(form->ModalResult(), c.result);
        EXPECT_EQ(row(), c.row);
        EXPECT_EQ(history(), c.history);
    }
    EXPECT_FALSE(dm->dbMain().InTransaction());
}

TEST_F(EditFileContentsTest, AFailedSaveRollsBackAndShowsTheMessage)
{
    // No row has id 9299, so the save fails only after the question has been confirmed. That makes
    // the question message 0 and the error message 1.
    open(9299, "text", false);
    memo()->setPlainText("changed");
    button("btnSave")->click();
    ASSERT_EQ(messages->count(), 2);
    EXPECT_EQ(messages->shown()[1].text, "Integration file not found.");
    EXPECT_EQ(messages->shown()[1].type, TMsgDlgType::mtError);
    EXPECT_EQ(form->ModalResult(), mrCancel);
    EXPECT_FALSE(dm->dbMain().InTransaction());
    EXPECT_EQ(testdb::scalar("select count(*) from intfilehistory where intfileid = 9299"), "0");
}

TEST_F(EditFileContentsTest, SaveNeedsTheRightAndAFile)
{
    struct Case
    {
        QStringList actions;
        int fileID;
        bool enabled;
    };
    // The second case shows that the right's name is matched without regard to case; the last
    // shows that the right alone is not enough when the file id is 0.
    const Case cases[] = {
        {{"EDITFILECONTENTS"}, kFile, true},
        {{"EditFileContents"}, kFile, true},
        {{"MNUINTEGRATION"}, kFile, false},
        {{"EDITFILECONTENTS"}, 0, false},
    };
    for (const Case &c : cases) {
        gCore->User().FActions = c.actions;
        open(c.fileID, stored, false);
        EXPECT_EQ(button("btnSave")->isEnabled(), c.enabled) << c.actions.join(",").toStdString() << " " << c.fileID;
        // show() on a form already visible would do nothing, so it is hidden for the next case to
        // be a real showing that sets the button again.
        form->hide();
    }
    // Without the right a changed text is not written.
    gCore->User().FActions.clear();
    open(kFile, stored, false);
    memo()->setPlainText("changed");
    // Called directly because click() on a disabled button has no effect; this proves that the
    // handler checks the right itself and returns before asking anything.
    form->btnSaveClick();
    EXPECT_EQ(row(), "H|1\r\nD|2\r\n|1012");
    EXPECT_EQ(messages->count(), 0);
}

TEST_F(EditFileContentsTest, WithErrorsTheFilesMessagesAreListedAndSortedByTitle)
{
    open(kFile, stored, true);
    EXPECT_EQ(form->windowTitle(), "View Error Messages");
    EXPECT_TRUE(errorPanel()->isVisible());
    QStringList titles;
    for (int c = 0; c < grid()->columnCount(); ++c)
        titles << grid()->horizontalHeaderItem(c)->text();
    EXPECT_EQ(titles, QStringList({"ID", "Error Message", "Node Info"}));
    EXPECT_EQ(gridColumn(0), QStringList({"9301", "9302"}));
    EXPECT_EQ(gridColumn(1), QStringList({"Unknown SKU", "Bad quantity"}));
    EXPECT_EQ(gridColumn(2), QStringList({"D|2", "D|3"}));

    // Emits the header's signal to prove that it is connected to the sort, while the second sort
    // calls the handler directly. The first title click sorts ascending, the next on the same
    // column descending: `Bad quantity` leads, then `Unknown SKU`.
    grid()->horizontalHeader()->sectionClicked(1);
    EXPECT_EQ(form->SortColumns(), QStringList{"errormsg"});
    EXPECT_EQ(gridColumn(1), QStringList({"Bad quantity", "Unknown SKU"}));
    form->grdMessagesTitleClick(1);
    EXPECT_EQ(form->SortColumns(), QStringList{"errormsg DESC"});
    EXPECT_EQ(gridColumn(1), QStringList({"Unknown SKU", "Bad quantity"}));

    // Shown again without errors: no panel, the plain caption.
    form->hide();
    open(kFile, stored, false);
    EXPECT_EQ(form->windowTitle(), "Edit File Contents");
    EXPECT_FALSE(errorPanel()->isVisible());
}

// A base form: shown modally it gives its result; without a connection it does not open.
TEST_F(EditFileContentsTest, ShownModallyAndOnlyWithAConnection)
{
    form->SetFileID(kFile);
    form->SetFileContents(stored);
    // Has to be set up before ShowModal(), which does not return until the form is closed. The
    // memo holds bare line feeds here, although the contents were given with CR LF.
    const auto answered = answerModalOf<TfrmEditFileContents>([&](TfrmEditFileContents *shown) {
        EXPECT_EQ(shown->findChild<QPlainTextEdit *>("mmMain")->toPlainText(), QStringLiteral("H|1\nD|2\n"));
        shown->findChild<QPushButton *>("btnCancel")->click();
    });
    EXPECT_EQ(form->ShowModal(), mrCancel);
    waitForAnswer(answered);
    EXPECT_EQ(row(), "H|1\r\nD|2\r\n|1012");

    // The connection is closed before the second form is constructed, since that form must find it
    // missing. Clearing the messages first makes the count of one cover just its construction and
    // ShowModal().
    dm->dbMain().Close();
    messages->clear();
    TfrmEditFileContents closed;
    EXPECT_FALSE(closed.Opened());
    EXPECT_EQ(closed.ShowModal(), mrCancel);
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->last(), LostConnectionText);
}
