/*
 * Drives the access level list, its editor and TAccessLevelService, and compares what the widgets
 * show with what is stored. SetUp fills the session user by hand and puts four levels around that
 * user's rank, where a lower number means a higher rank. The editor writes each tick to
 * accesslevels_actions at once, so many tests look at the check list and the table side by side.
 * Messages are captured and answered by script, and a dialog that a screen opens is handled by a
 * callback set up beforehand.
 */
#include <gtest/gtest.h>

#include "answermodal.h"
#include "core/users/uAccessLevels.h"
#include "core/widgets/uCheckListBox.h"
#include "core/business/uCore.h"
#include "core/shell/udmMain.h"
#include "core/users/ufrmAccessLevel.h"
#include "core/users/ufrmAccessLevels.h"
#include "platform/grid/dbgrid.h"
#include "platform/db/pgquery.h"
#include "pgtest.h"
#include "scriptedmessages.h"
#include "testdb.h"
#include "testvalues.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <QApplication>
#include <QKeyEvent>

#include <functional>
#include <memory>
#include <string>

namespace {

// Call this before the click that opens the editor, because a modal call returns only after the
// dialog has closed. The callback runs while the editor is open; the returned flag is for
// waitForAnswer.
std::shared_ptr<bool> answerEditor(std::function<void(TfrmAccessLevel *)> act)
{
    return answerModalOf<TfrmAccessLevel>(std::move(act));
}

// Levels around a session user of rank 20: one above (10), their own (20), one in use
// by another user (50) and an unused one (100).
class AccessLevelsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must be read before the first AddLevel, since TearDown removes every level with a higher
        // id. An empty table gives 0.
        baseline = Int("select coalesce(max(accesslevelid), 0) from accesslevels");
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        top = AddLevel("AL Top", 10);
        mine = AddLevel("AL Mine", 20);
        mid = AddLevel("AL Mid", 50);
        low = AddLevel("AL Low", 100);
        // Both rights belong to the module "5 Base data", which the select all test relies on.
        testdb::exec("insert into accesslevels_actions (accesslevelid, actid) select " + S(mid)
                     + ", actid from actions where actname in ('mnuZones', 'mnuLayout')");
        testdb::exec("insert into sysusers (uid, userno, username, usersurname, statusid, accesslevelid) values "
                     "(9501, 'AL01', 'Ada', 'Admin', 1001, " + S(mine) + "), "
                     "(9502, 'AL02', 'Mo', 'Middle', 1001, " + S(mid) + ")");
        // The rank is set here by hand and has to match the 20 given to the user's level above.
        // gCore outlives a test, so setting rank and rights afresh also undoes what an earlier
        // test changed.
        TUser &user = gCore->User();
        user.FUID = 9501;
        user.FAccessLevelID = mine;
        user.FAccessLevelRank = 20;
        user.FActions = AllRights();
    }

    void TearDown() override
    {
        // The screen goes while the data module still exists. In the SQL, users and granted rights
        // go before the levels they refer to.
        screen.reset();
        dm.reset();
        testdb::exec("delete from sysusers where uid in (9501, 9502);"
                     "delete from accesslevels_actions where accesslevelid > " + S(baseline) + ";"
                     "delete from accesslevels where accesslevelid > " + S(baseline));
    }

    static int AddLevel(const std::string &name, int rank)
    {
        // The id comes from the sequence and is then looked up by name, so a name may be used only
        // once per test.
        testdb::exec("insert into accesslevels (accesslevelid, accesslevelname, accesslevelrank, createuid) values "
                     "(nextval('gen_accesslevelid'), '" + name + "', " + S(rank) + ", 0)");
        return Int("select accesslevelid from accesslevels where accesslevelname = '" + name + "'");
    }

    static QStringList AllRights()
    {
        // Reads over a connection of its own. The names are in upper case because that is the form
        // FActions holds, as in "MNUZONES".
        TPgConnection db;
        ConfigureTestConnection(db);
        db.Open();
        TPgQuery q(&db, nullptr);
        q.SetSQL("select upper(actname) from actions");
        q.Open();
        QStringList names;
        for (; !q.Eof(); q.Next())
            names << q.Fields(0).AsString();
        return names;
    }

    static int Rights(int levelID)
    {
        // Counts over all modules, unlike Granted, so it also shows a right written outside the
        // module on view.
        return Int("select count(*) from accesslevels_actions where accesslevelid = " + S(levelID));
    }

    static int Levels() { return Int("select count(*) from accesslevels"); }

    TfrmAccessLevels *OpenScreen()
    {
        // On a second call the new screen is built before the old one is destroyed. A query
        // pointer taken from the old screen is not valid after that.
        screen = std::make_unique<TfrmAccessLevels>();
        screen->show();
        return screen.get();
    }

    // The listed ids, in order.
    QList<int> Listed()
    {
        // Walks the screen's own query and leaves its cursor at the end, so a test that needs a
        // current row has to select it afterwards.
        QList<int> ids;
        TPgQuery *q = screen->qryAccessLevels();
        for (q->First(); !q->Eof(); q->Next())
            ids << q->FieldByName("ACCESSLEVELID").AsInteger();
        return ids;
    }

    void SelectLevel(int levelID)
    {
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(screen->qryAccessLevels()->Locate("ACCESSLEVELID", levelID));
    }

    // An editor shown on the level, on the given module.
    std::unique_ptr<TfrmAccessLevel> OpenEditor(int levelID, const QString &module = "7 Setup")
    {
        // Shown without a modal loop, so the test can work on it directly and has to keep the
        // returned pointer. Making the module the current row is what fills the function list.
        auto editor = std::make_unique<TfrmAccessLevel>(nullptr, levelID);
        editor->show();
        // EXPECT and not ASSERT, because ASSERT needs a function that returns void.
        EXPECT_TRUE(editor->qryModules()->Locate("ACTMODULE", module));
        return editor;
    }

    static QStringList Ticked(TCheckListBox *list)
    {
        // Gives the texts in list order, which Granted matches through its sort, so the two can be
        // compared as they are.
        QStringList texts;
        for (int i = 0; i < list->Count(); ++i)
            if (list->Checked(i))
                texts << list->Text(i);
        return texts;
    }

    static QStringList Granted(int levelID, const std::string &module)
    {
        const QString joined = QString::fromStdString(testdb::scalar(
            "select string_agg(a.actdesc, '|' order by a.sortindex, a.actid) from accesslevels_actions g "
            "join actions a on a.actid = g.actid where g.accesslevelid = " + S(levelID) + " and a.actmodule = '"
            + module + "'"));
        // Splitting an empty string would give a list with one empty text, not an empty list.
        return joined.isEmpty() ? QStringList() : joined.split('|');
    }

    // Declared first and so destroyed last: messages are still captured while the screen and the
    // data module go.
    ScopedScriptedMessages messages;
    std::unique_ptr<TdmMain> dm;
    std::unique_ptr<TfrmAccessLevels> screen;
    int baseline = 0;
    // These are the ids of the four levels, not their ranks.
    int top = 0, mine = 0, mid = 0, low = 0;
};

} // namespace

TEST_F(AccessLevelsTest, ListsTheLevelsRankedAtOrBelowTheUsersOwnWithTheirCounts)
{
    OpenScreen();
    const QList<int> ids = Listed();
    EXPECT_TRUE(ids.contains(mine));
    EXPECT_TRUE(ids.contains(mid));
    EXPECT_TRUE(ids.contains(low));
    EXPECT_FALSE(ids.contains(top));
    // The table may hold levels other than the test's own, so the expected size is counted from
    // the data. Together with the checks above it shows that nothing is missing or extra.
    EXPECT_EQ(Int("select count(*) from accesslevels where accesslevelrank >= 20"), ids.size());
    // Ranked, then by name.
    EXPECT_EQ(ids.indexOf(mine) < ids.indexOf(mid), true);
    EXPECT_EQ(ids.indexOf(mid) < ids.indexOf(low), true);

    SelectLevel(mid);
    TPgQuery *q = screen->qryAccessLevels();
    // SetUp granted this level two rights and gave it one user, 9502.
    EXPECT_EQ(q->FieldByName("FUNCTIONS").AsInteger(), 2);
    EXPECT_EQ(q->FieldByName("USERS").AsInteger(), 1);
    EXPECT_EQ(q->FieldByName("ACCESSLEVELRANK").AsInteger(), 50);
    EXPECT_EQ(messages->count(), 0);
}

TEST_F(AccessLevelsTest, NewThenCancelOrCloseLeavesNothingBehind)
{
    struct Case
    {
        const char *what;
        // Functions to tick before leaving. With both flags below false the editor is left through
        // its Cancel button.
        int ticks;
        bool closeWindow;
        bool escape = false;
    };
    for (const Case &c : {Case{"cancel", 0, false}, Case{"three ticks, cancel", 3, false},
                          Case{"three ticks, window closed", 3, true}, Case{"three ticks, Esc", 3, false, true}}) {
        SCOPED_TRACE(c.what);
        OpenScreen();
        const int levels = Levels();
        // The start values here cannot pass the checks below, so a callback that never ran makes
        // the test fail.
        int newID = 0;
        int rightsWhileOpen = -1;
        std::string storedName = "<unread>";
        answerEditor([&](TfrmAccessLevel *editor) {
            newID = editor->LevelID();
            // Read from the database while the editor is still open: the new level is a stored row
            // from the start, and cancelling has to delete it again.
            storedName = testdb::scalar("select coalesce(accesslevelname, '<null>') from accesslevels "
                                        "where accesslevelid = " + S(newID));
            EXPECT_EQ(editor->edtAccessLevelName()->text(), "");
            EXPECT_EQ(editor->edtAccessLevelRank()->value(), 100);
            ASSERT_TRUE(editor->qryModules()->Locate("ACTMODULE", "5 Base data"));
            for (int i = 0; i < c.ticks; ++i)
                editor->clstFunctions()->SetChecked(i, true);
            rightsWhileOpen = Rights(newID);
            if (c.closeWindow)
                editor->close();
            else if (c.escape)
            {
                // The key goes to the name field, as if that had the focus. Qt passes a key press
                // the field does not accept up to its parents, and so to the editor window.
                QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(editor->edtAccessLevelName(), &esc);
            }
            else
                editor->findChild<QPushButton *>("btnCancel")->click();
            EXPECT_FALSE(editor->isVisible());
        });
        // Returns after the callback has closed the editor, so the checks below see the state
        // after the clean-up.
        screen->NewClick();
        EXPECT_GT(newID, 0);
        EXPECT_EQ(storedName, ""); // an empty name, not NULL
        EXPECT_EQ(rightsWhileOpen, c.ticks); // each tick is written at once
        EXPECT_EQ(Levels(), levels);
        // The rights ticked meanwhile were already stored, so they have to go along with the
        // level.
        EXPECT_EQ(Rights(newID), 0);
        EXPECT_FALSE(Listed().contains(newID));
        EXPECT_EQ(messages->count(), 0);
    }
}

TEST_F(AccessLevelsTest, NewThenOKKeepsTheLevelAndPutsTheCursorOnIt)
{
    OpenScreen();
    int newID = 0;
    answerEditor([&](TfrmAccessLevel *editor) {
        newID = editor->LevelID();
        editor->edtAccessLevelName()->setText("  AL Fresh  ");
        editor->edtAccessLevelRank()->setValue(60);
        editor->btnOKClick();
        EXPECT_FALSE(editor->isVisible());
    });
    screen->NewClick();
    // The name is stored without its outer spaces, and 9501 is the session user's id.
    EXPECT_EQ(testdb::scalar("select accesslevelname || '|' || accesslevelrank || '|' || createuid "
                             "from accesslevels where accesslevelid = " + S(newID)),
              "AL Fresh|60|9501");
    EXPECT_EQ(screen->qryAccessLevels()->FieldByName("ACCESSLEVELID").AsInteger(), newID);
}

TEST_F(AccessLevelsTest, OKRefusesAnEmptyOrTakenNameAndKeepsTheEditorOpen)
{
    struct Case
    {
        const char *name;
        const char *refusal; // nullptr: saved
        const char *stored;
    };
    // The order matters, because all cases work on the same level. The last one renames it, and a
    // case after that would no longer find "AL Low". The padded " AL Mid " is refused too, so the
    // name is trimmed before it is compared with the others.
    const Case cases[] = {
        {"   ", "Please enter an access level name", "AL Low"},
        {"AL Mid", "Access level name already exists.", "AL Low"},
        {" AL Mid ", "Access level name already exists.", "AL Low"},
        {"AL Low", nullptr, "AL Low"}, // its own unchanged name
        {"  AL Lower ", nullptr, "AL Lower"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        messages->clear();
        auto editor = OpenEditor(low);
        editor->edtAccessLevelName()->setText(c.name);
        editor->btnOKClick();
        if (c.refusal) {
            ASSERT_EQ(messages->count(), 1);
            EXPECT_EQ(messages->last(), c.refusal);
            EXPECT_EQ(messages->shown().back().type, TMsgDlgType::mtError);
            EXPECT_TRUE(editor->isVisible());
            // The result stays at mrCancel until a save succeeds, so closing the window after a
            // refusal counts as a cancel.
            EXPECT_EQ(editor->ModalResult(), mrCancel);
        } else {
            EXPECT_EQ(messages->count(), 0);
            EXPECT_FALSE(editor->isVisible());
            EXPECT_EQ(editor->ModalResult(), mrOk);
        }
        EXPECT_EQ(testdb::scalar("select accesslevelname from accesslevels where accesslevelid = " + S(low)),
                  c.stored);
        // Only after a refusal is the window still open here.
        editor->close();
    }
}

TEST_F(AccessLevelsTest, NoUserRaisesThemselves)
{
    OpenScreen();
    // Their own level does not open.
    bool opened = false;
    const auto answered = answerEditor([&](TfrmAccessLevel *) { opened = true; });
    SelectLevel(mine);
    screen->EditClick();
    // Waiting first keeps the check of the flag from coming too early.
    waitForAnswer(answered);
    EXPECT_FALSE(opened);
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->last(), TAccessLevelService::OwnLevelText);

    // No rank above their own: the spin box stops there and the save refuses it.
    auto editor = OpenEditor(low);
    // A lower number is a higher rank, so the user's own 20 is the minimum of the spin box and not
    // its maximum.
    EXPECT_EQ(editor->edtAccessLevelRank()->minimum(), 20);
    EXPECT_EQ(editor->edtAccessLevelRank()->maximum(), 100);
    TAccessLevelService service(dm->dbMain());
    messages->clear();
    // Calls the service directly, past the limits of the spin box. 19 is the first rank refused
    // and 20, equal to the user's own, the last one allowed.
    EXPECT_FALSE(service.Save(low, "AL Low", 19));
    EXPECT_EQ(messages->last(), "The rank cannot be higher than the rank of your own access level [20].");
    EXPECT_TRUE(service.Save(low, "AL Low", 20));

    // Only rights they hold can be granted; the refused tick goes again.
    gCore->User().FActions = {"MNUZONES"};
    editor = OpenEditor(low, "5 Base data");
    TCheckListBox *list = editor->clstFunctions();
    // Searched by text because its row depends on the sort order. The other row is 0, or 1 when
    // "View zones" is itself in row 0.
    const QList<QListWidgetItem *> found = list->findItems("View zones", Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    const int zones = list->row(found.first());
    const int other = zones == 0 ? 1 : 0;
    messages->clear();
    // SetChecked sets off the same check and write as a user's tick. On a refusal the editor takes
    // the tick back, so the list never shows a right that was not stored.
    list->SetChecked(other, true);
    EXPECT_FALSE(list->Checked(other));
    EXPECT_EQ(messages->last(), TAccessLevelService::NotHeldText);
    list->SetChecked(zones, true);
    EXPECT_TRUE(list->Checked(zones));
    EXPECT_EQ(Granted(low, "5 Base data"), QStringList{list->Text(zones)});

    // Select all gives only what they hold.
    messages->clear();
    // A single tick without the right brings up a message, while select all passes over such
    // rights silently. One right is left, the one granted above.
    editor->chkSelectAll()->click();
    EXPECT_EQ(messages->count(), 0);
    EXPECT_EQ(Ticked(list), QStringList{list->Text(zones)});
    EXPECT_EQ(Rights(low), 1);
}

TEST_F(AccessLevelsTest, SelectAllGrantsTheMissingRightsAndRevokesTheTickedOnes)
{
    auto editor = OpenEditor(mid, "5 Base data");
    TCheckListBox *list = editor->clstFunctions();
    // mnuZones and mnuLayout are granted already.
    const QStringList before = Ticked(list);
    ASSERT_EQ(before.size(), 2);
    EXPECT_EQ(Granted(mid, "5 Base data"), before);
    const int total = list->Count();

    // Every right can be granted here because SetUp gave the user all of them; otherwise the total
    // would not be reached.
    editor->chkSelectAll()->click();
    EXPECT_TRUE(editor->chkSelectAll()->isChecked());
    EXPECT_EQ(Ticked(list).size(), total);
    EXPECT_EQ(Granted(mid, "5 Base data").size(), total);

    // Partly ticked, then unticking revokes exactly the ticked ones.
    list->SetChecked(0, false);
    list->SetChecked(1, false);
    EXPECT_EQ(Granted(mid, "5 Base data").size(), total - 2);
    // Unticking single rows left the box itself checked. This click therefore unchecks it and
    // revokes the remaining total - 2 rights instead of granting the two missing ones.
    editor->chkSelectAll()->click();
    EXPECT_TRUE(Ticked(list).isEmpty());
    EXPECT_TRUE(Granted(mid, "5 Base data").isEmpty());
    EXPECT_EQ(Rights(mid), 0);
    EXPECT_EQ(messages->count(), 0);

    // A module change shows that module's grants.
    testdb::exec("insert into accesslevels_actions (accesslevelid, actid) select " + S(mid)
                 + ", actid from actions where actname = 'mnuUsersAndSecurity'");
    // The row was inserted past the editor. It still appears, because moving to another module
    // reads that module's grants from the database.
    ASSERT_TRUE(editor->qryModules()->Locate("ACTMODULE", "7 Setup"));
    EXPECT_EQ(Ticked(list), Granted(mid, "7 Setup"));
    EXPECT_EQ(Ticked(list).size(), 1);
}

TEST_F(AccessLevelsTest, ATickWhoseWriteFailsIsUndone)
{
    auto editor = OpenEditor(low, "5 Base data");
    TCheckListBox *list = editor->clstFunctions();
    // Another session deletes the level meanwhile.
    testdb::exec("delete from accesslevels where accesslevelid = " + S(low));
    // The tick is set before the write is tried. The insert then breaks the foreign key to the
    // level, and the editor has to take the tick back.
    list->SetChecked(0, true);
    EXPECT_FALSE(list->Checked(0));
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->shown().back().type, TMsgDlgType::mtError);
    // The name of the constraint in the text shows that the database's own error reaches the user.
    EXPECT_NE(messages->last().indexOf("fk_accesslevels_actions_1", 0, Qt::CaseInsensitive), -1)
        << messages->last().toStdString();
    EXPECT_EQ(Rights(low), 0);
}

TEST_F(AccessLevelsTest, DeleteAsksAndRefusesALevelInUse)
{
    struct Case
    {
        const char *what;
        // Points at the fixture's id, which is read when the case runs.
        int *level;
        TModalResult answer;
        bool gone;
        const char *information;
    };
    // The order matters: the last two cases share one level, so the one that really deletes it has
    // to come last. The first case answers Yes and is refused all the same, so the check for users
    // comes after the question.
    const Case cases[] = {
        {"in use", &mid, mrYes, false,
         "This access level cannot be deleted, because there are some users who are linked to it.  First revoke "
         "all user rights to this access level and then try to delete it again"},
        {"answered No", &low, mrNo, false, nullptr},
        {"unused", &low, mrYes, true, nullptr},
    };
    // Gives the unused level one right, so that its deletion has to clear the rights as well.
    testdb::exec("insert into accesslevels_actions (accesslevelid, actid) select " + S(low)
                 + ", actid from actions where actname = 'mnuZones'");
    OpenScreen();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        messages->clear();
        const int level = *c.level;
        const int rights = Rights(level);
        SelectLevel(level);
        // Must be set before the click, which asks its question and goes on with this answer.
        messages->answer(c.answer);
        screen->DeleteClick();
        EXPECT_EQ(messages->shown().front().text, "Are you sure you want to delete this access level?");
        EXPECT_EQ(messages->shown().front().buttons, TMsgDlgButtons::mbYesNo);
        EXPECT_EQ(Int("select count(*) from accesslevels where accesslevelid = " + S(level)), c.gone ? 0 : 1);
        EXPECT_EQ(Rights(level), c.gone ? 0 : rights);
        EXPECT_EQ(Listed().contains(level), !c.gone);
        if (c.information) {
            // The question comes first and the refusal second, which is why front() and back() are
            // looked at separately.
            ASSERT_EQ(messages->count(), 2);
            EXPECT_EQ(messages->last(), c.information);
            EXPECT_EQ(messages->shown().back().type, TMsgDlgType::mtInformation);
        } else {
            EXPECT_EQ(messages->count(), 1);
        }
    }
}

TEST_F(AccessLevelsTest, SelectAllWritesEachRightAloneAndGoesOnPastAFailure)
{
    auto editor = OpenEditor(low, "5 Base data");
    TCheckListBox *list = editor->clstFunctions();
    // Row 1 will be refused, so three rows are needed to have one right before it and one after
    // it.
    ASSERT_GE(list->Count(), 3);
    const std::string refused = list->Text(1).toStdString();
    // The trigger raises an error for one action only, found by its description, and lets the
    // other inserts through.
    testdb::exec("create or replace function altest_refuse() returns trigger language plpgsql as $$ begin "
                 "if new.actid = (select actid from actions where actdesc = '" + refused + "') then "
                 "raise exception 'refused for the test' using errcode = '23514'; end if; return new; end $$;"
                 "create trigger altest_refuse before insert on accesslevels_actions for each row "
                 "execute function altest_refuse()");
    editor->chkSelectAll()->click();
    // Dropped before the first check, because a failing ASSERT would leave the test and the
    // trigger would stay for the tests that follow.
    testdb::exec("drop trigger altest_refuse on accesslevels_actions; drop function altest_refuse()");
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->shown().back().type, TMsgDlgType::mtError);
    // Only the refused right is missing. In one shared transaction the failure would have taken
    // the other rights with it, and stopping at it would have lost those after row 1.
    EXPECT_EQ(Rights(low), list->Count() - 1);
    EXPECT_FALSE(Granted(low, "5 Base data").contains(QString::fromStdString(refused)));
    EXPECT_EQ(Ticked(list).size(), list->Count() - 1);
}

// Rank 0 is the site's administrator: its own level opens, and a right that no level
// holds (one an upgrade added) can be given.
TEST_F(AccessLevelsTest, TheAdministratorRankEditsItsOwnLevelAndGivesAnyRight)
{
    // Added after SetUp collected the rights, and the user's list is emptied below as well, so
    // only rank 0 can allow the grant.
    testdb::exec("insert into actions (actname, actdesc, actmodule, sortindex) values "
                 "('zzALNewRight', 'ZZ AL new right', 'ZZ AL module', 1)");
    TUser &user = gCore->User();
    user.FAccessLevelRank = 0;
    user.FActions.clear();
    TAccessLevelService service(dm->dbMain());
    EXPECT_TRUE(service.MayEdit(mine));
    EXPECT_TRUE(service.MayEdit(top));
    // The outcome is kept in variables so that the extra action can be removed before the checks.
    // TearDown would not remove it, since it clears only levels, their rights and the two users.
    const bool granted = service.SetRight(mine, "ZZ AL new right", true);
    const int held = Int("select count(*) from accesslevels_actions g join actions a on a.actid = g.actid "
                         "where a.actname = 'zzALNewRight' and g.accesslevelid = " + S(mine));
    testdb::exec("delete from accesslevels_actions where actid in (select actid from actions where actname = "
                 "'zzALNewRight'); delete from actions where actname = 'zzALNewRight'");
    EXPECT_TRUE(granted);
    EXPECT_EQ(held, 1);
    EXPECT_EQ(messages->count(), 0);

    // Anyone else still gives only what they hold and never opens their own level.
    user.FAccessLevelRank = 20;
    // The list of rights is still empty, so with rank 20 even "View zones" cannot be given.
    EXPECT_FALSE(service.MayEdit(mine));
    EXPECT_FALSE(service.SetRight(low, "View zones", true));
    EXPECT_EQ(messages->last(), TAccessLevelService::NotHeldText);
}
