/*
 * Checks user management against the real test database: the list, the editor, PIN reset, client
 * access, the change of one's own password and the rules in TUserService behind them. The fixture
 * seeds levels, users and clients and fills gCore's session user by hand, so a test changes what
 * that user may do by editing the object. Handlers are called directly, and a modal dialog is
 * answered by a function given to answerModal before the call that opens it. Outcomes are then
 * read back from the tables with SQL. A smaller rank number means a higher rank. The installer
 * test stands apart and works on a database of its own.
 */
#include <gtest/gtest.h>

#include <QThread>

#include "answermodal.h"
#include "core/business/uCore.h"
#include "core/widgets/uJHComboBox.h"
#include "core/users/uUsers.h"
#include "core/shell/udmMain.h"
#include "core/users/ufrmChangePassword.h"
#include "core/users/ufrmResetPassword.h"
#include "core/users/ufrmUser.h"
#include "core/users/ufrmUserClients.h"
#include "core/users/ufrmUserClientsAddClient.h"
#include "core/users/ufrmUsers.h"
#include "platform/grid/dbgrid.h"
#include "platform/db/pgquery.h"
#include "pgtest.h"
#include "scriptedmessages.h"
#include "testdb.h"
#include "testvalues.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace {

// Finds a child widget by its object name at any depth, for dialogs that arrive as a plain
// QDialog. The result is null if no child has both that name and that type.
template <class T>
T *field(QObject *form, const char *name)
{
    return form->findChild<T *>(QLatin1String(name));
}

// A session user of rank 10 (9601) among users of rank 5, 10 and 50; 9604 is managed
// by the authentication API, 9605 and 9606 are inactive.
class UsersTest : public ::testing::Test
{
protected:
    // The highest level id is read before the levels are added, so that tear-down can remove
    // whatever was added above it, including levels that a test creates itself. The service is
    // built last, on the connection opened here.
    void SetUp() override
    {
        baseline = Int("select coalesce(max(accesslevelid), 0) from accesslevels");
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        five = AddLevel("US Five", 5);
        ten = AddLevel("US Ten", 10);
        fifty = AddLevel("US Fifty", 50);
        // The rows differ in what the tests turn on. 9601 and 9604 have an authuid, 9602 to 9604
        // have a PIN, and the last logins run 9604, 9603, 9601, 9602 from oldest to newest, with
        // none for 9605 and 9606.
        testdb::exec(
            "insert into sysusers (uid, userno, username, usersurname, statusid, accesslevelid, authuid, company, "
            "userpin, lastlogin) values "
            "(9601, 'U601', 'Ada', 'Admin', 1001, " + S(ten) + ", 601, 'HQ', null, '2024-05-01 08:00'), "
            "(9602, 'U602', 'Bo', 'Boss', 1001, " + S(five) + ", null, null, '555', '2024-05-02 08:00'), "
            "(9603, 'U603', 'Sam', 'Scanner', 1001, " + S(fifty) + ", null, 'Depot', '1234', '2024-04-01 08:00'), "
            "(9604, 'U604', 'Mia', 'Managed', 1001, " + S(ten) + ", 604, 'Org', '4321', '2024-03-01 08:00'), "
            "(9605, 'U605', 'Ivy', 'Idle', 1002, " + S(fifty) + ", null, null, null, null), "
            "(9606, 'U606', 'Otto', 'Old', 1002, " + S(five) + ", null, null, null, null)");
        testdb::exec("insert into clients (clientid, clientno, clientname, clientdesc) values "
                     "(9701, 'U9701', 'ZZ Alpha', 'First test client'), "
                     "(9702, 'U9702', 'ZZ Beta', 'Second test client')");
        // Takes the place of a login. The level id and the rank are separate fields and have to
        // agree with the seeded row of 9601, because nothing here derives one from the other.
        TUser &user = gCore->User();
        user.FUID = 9601;
        user.FUserNo = "U601";
        user.FAccessLevelID = ten;
        user.FAccessLevelRank = 10;
        user.FClientIDs = "9701,9702";
        // Held in upper case, as a login leaves them, while the rules ask for names such as
        // "Users_Create".
        user.FActions = {"USERS_CREATE",      "USERS_ACTIVATE", "USERS_DELETE",
                         "USERS_RIGHTS",      "USERS_RESETPASSWORD", "USERS_PROPERTIES"};
        service = std::make_unique<TUserService>(dm->dbMain());
    }

    // The service was built on the data module's connection, so the module is released after it,
    // and the screen goes before both.
    void TearDown() override
    {
        screen.reset();
        service.reset();
        dm.reset();
        // The second condition catches users created through the editor, whose keys come from the
        // sequence and lie outside the fixed range. The text is a subquery that each statement
        // evaluates again, so it finds them only while their sysusers rows exist.
        const std::string users = "(select uid from sysusers where uid between 9600 and 9699 or createuid = 9601)";
        // The users go after the tables that are cleaned by looking them up, and the access levels
        // go after the users that refer to them.
        testdb::exec("delete from connections where uid in " + users + ";"
                     "delete from sysusers_jobtypes where uid in " + users + ";"
                     "delete from sysusers_clients where uid in " + users + ";"
                     "delete from sysusers where uid in " + users + ";"
                     "delete from clients where clientid in (9701, 9702);"
                     "delete from accesslevels where accesslevelid > " + S(baseline));
    }

    // The key comes from a sequence and is read back by name, so each call within a test needs a
    // name not yet in use.
    static int AddLevel(const std::string &name, int rank)
    {
        testdb::exec("insert into accesslevels (accesslevelid, accesslevelname, accesslevelrank, createuid) values "
                     "(nextval('gen_accesslevelid'), '" + name + "', " + S(rank) + ", 0)");
        return Int("select accesslevelid from accesslevels where accesslevelname = '" + name + "'");
    }

    // Joins the columns with "|" and leaves out those that are null: "userpin, statusid" of 9605
    // gives "1002" and not "|1002". A column that may be null therefore needs coalesce where its
    // place matters, and a single null column gives an empty string.
    static std::string Row(int uid, const std::string &columns)
    {
        return testdb::scalar("select concat_ws('|', " + columns + ") from sysusers where uid = " + S(uid));
    }

    // The fixture keeps ownership, so the returned pointer is valid until the next call or
    // tear-down.
    TfrmUsers *OpenScreen()
    {
        screen = std::make_unique<TfrmUsers>();
        screen->show();
        return screen.get();
    }

    // Moves the screen's own query, whose current row is the one the click handlers act on. A
    // failed search returns from this helper only, and the test itself goes on.
    void SelectUser(int uid) { ASSERT_TRUE(screen->dtUsers()->Locate("UID", uid)); }

    // Reads the rows in the order shown. It walks the screen's own query to the end, so a test has
    // to select a user again before it calls a handler.
    QList<int> Listed()
    {
        QList<int> ids;
        TPgQuery *q = screen->dtUsers();
        for (q->First(); !q->Eof(); q->Next())
            ids << q->FieldByName("UID").AsInteger();
        return ids;
    }

    // A shown editor, new or on the user.
    std::unique_ptr<TfrmUser> Editor(int uid = 0)
    {
        // A uid of 0, the default, opens the editor for a new user.
        auto editor = std::make_unique<TfrmUser>();
        if (uid)
            editor->SetEditMode(uid);
        else
            editor->SetNewMode();
        editor->show();
        return editor;
    }

    // The combo box keeps a list of keys beside its texts, and the position of the key is the item
    // to select. A level that is not offered gives -1, which leaves nothing selected; the tests
    // use this on purpose.
    static void SelectLevel(TfrmUser &editor, int levelID)
    {
        TJHComboBox *box = editor.cmbAccessLevels();
        box->setCurrentIndex(box->ValueList().indexOf(QString::number(levelID)));
    }

    ScopedScriptedMessages messages;
    std::unique_ptr<TdmMain> dm;
    std::unique_ptr<TUserService> service;
    std::unique_ptr<TfrmUsers> screen;
    int baseline = 0;
    // These hold the keys of the levels with rank 5, 10 and 50, not the ranks.
    int five = 0, ten = 0, fifty = 0;
};

} // namespace

// Filter and sort order take effect with the Show button, not when the controls change. The test
// therefore reads the list before and after the click.
TEST_F(UsersTest, ListsEveryUserButTheSystemRowAndHidesInactiveOnesOnShow)
{
    OpenScreen();
    QList<int> ids = Listed();
    EXPECT_FALSE(ids.contains(0));
    for (int uid = 9601; uid <= 9606; ++uid)
        EXPECT_TRUE(ids.contains(uid)) << uid;
    SelectUser(9603);
    TPgQuery *q = screen->dtUsers();
    // 9603 has a PIN and no authuid and counts as a scanner user; 9604 has both and may use the
    // system and the scanner.
    EXPECT_EQ(q->FieldByName("LOGINTYPE").AsString(), "Scanner");
    EXPECT_EQ(q->FieldByName("ACCESSLEVELNAME").AsString(), "US Fifty");
    EXPECT_EQ(q->FieldByName("STATUSDESC").AsString(), "Active");
    SelectUser(9604);
    EXPECT_EQ(q->FieldByName("LOGINTYPE").AsString(), "System and Scanner");

    // The sort list, in its order; last login puts those never logged in last.
    EXPECT_EQ(TUserService::SortOrderNames(), (QStringList{"User number", "Name", "Surname", "Company", "Last login"}));
    screen->chkHideInactive()->setChecked(true);
    // Position 4 is "Last login", the fifth name in the list checked above.
    screen->cmbSortOrder()->setCurrentIndex(4);
    EXPECT_TRUE(Listed().contains(9605)); // not before Show
    screen->btnShow()->click();
    ids = Listed();
    EXPECT_FALSE(ids.contains(9605));
    EXPECT_FALSE(ids.contains(9606));
    // Oldest login first: March for 9604, April for 9603, then the first and the second of May for
    // 9601 and 9602.
    EXPECT_LT(ids.indexOf(9604), ids.indexOf(9603));
    EXPECT_LT(ids.indexOf(9603), ids.indexOf(9601));
    EXPECT_LT(ids.indexOf(9601), ids.indexOf(9602));

    screen->chkHideInactive()->setChecked(false);
    screen->btnShow()->click();
    // Remembers whether a user without a login has been passed. From then on each row must be
    // without one too: dated, dated, none, none is accepted, while dated, none, dated fails at the
    // third row.
    bool neverLoggedIn = false;
    for (int uid : Listed()) {
        const bool never = Row(uid, "lastlogin").empty();
        EXPECT_FALSE(neverLoggedIn && !never) << uid << " comes after a user who never logged in";
        neverLoggedIn = neverLoggedIn || never;
    }
    EXPECT_EQ(messages->count(), 0);
}

TEST_F(UsersTest, StatusCellOfAnInactiveUserIsRed)
{
    OpenScreen();
    TDBGrid *grid = screen->grdUsers();
    TDBGridColumn *status = grid->FindColumn("STATUSDESC");
    TDBGridColumn *name = grid->FindColumn("USERNAME");
    ASSERT_TRUE(status && name);
    // Calls the grid's draw handler with a cell filled in by hand, so the colour can be read
    // without painting anything. The user is selected first because the record number and the
    // handler both use the query's current row.
    const auto paint = [&](int uid, TDBGridColumn *column) {
        SelectUser(uid);
        TGridDrawCell cell;
        cell.RecNo = screen->dtUsers()->RecNo();
        cell.Column = column;
        cell.ColumnIndex = column->Index();
        grid->OnDrawColumnCell(*grid, *screen->dtUsers(), cell);
        return cell.Background.color();
    };
    // Red needs both conditions, an inactive user and the status column. The two checks below each
    // drop one of them.
    EXPECT_EQ(paint(9605, status), QColor(Qt::red));
    EXPECT_NE(paint(9605, name), QColor(Qt::red));
    EXPECT_NE(paint(9603, status), QColor(Qt::red));
}

// PopupState is a plain function of the row, its login type and a rights lookup, so the
// combinations are checked without a screen. The second half then confirms that the screen's menu
// follows the same rules.
TEST_F(UsersTest, PopupItemsFollowRightsStatusAndLoginType)
{
    struct Case
    {
        const char *what;
        bool hasRows;
        int status;
        const char *loginType;
        QStringList rights;
        // New, Edit, Activate, Deactivate, Delete, Rights, ResetPin
        std::array<bool, 7> enabled;
    };
    const QStringList all = {"Users_Create", "Users_Activate", "Users_Delete", "Users_Rights", "Users_ResetPassword",
                             "Users_Properties"};
    // An empty list leaves only the New item, and that only with its right. With a row, the status
    // decides between activating and deactivating, and a managed user loses Delete and Reset PIN
    // even with full rights.
    const Case cases[] = {
        {"empty list", false, 0, "", all, {true, false, false, false, false, false, false}},
        {"empty list, no create right", false, 0, "", {"Users_Delete"}, {false, false, false, false, false, false, false}},
        {"active scanner user", true, 1001, "Scanner", all, {true, true, false, true, true, true, true}},
        {"inactive scanner user", true, 1002, "Scanner", all, {true, true, true, false, true, true, true}},
        {"managed user", true, 1001, "System and Scanner", all, {true, true, false, true, false, true, false}},
        {"no rights", true, 1002, "Scanner", {}, {false, false, false, false, false, false, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const TUserPopupState s = TUserService::PopupState(
            c.hasRows, c.status, c.loginType, [&](const QString &name) { return c.rights.contains(name); });
        // The order has to match the columns of the enabled arrays above, as the two are compared
        // element by element.
        const std::array<bool, 7> got = {s.NewUser, s.Edit, s.Activate, s.Deactivate, s.Delete, s.Rights, s.ResetPin};
        EXPECT_EQ(got, c.enabled);
    }

    // On the screen: a user managed by the authentication API cannot be deleted nor
    // have a PIN reset, whatever the rights.
    OpenScreen();
    SelectUser(9604);
    // The items are enabled from the current row when the popup handler runs, so it is called
    // again after each change of selection.
    screen->ppUsersPopup();
    EXPECT_FALSE(screen->PopupItem("miDeleteUser")->isEnabled());
    EXPECT_FALSE(screen->PopupItem("miResetPinCode")->isEnabled());
    EXPECT_TRUE(screen->PopupItem("miEditUser")->isEnabled());
    EXPECT_TRUE(screen->PopupItem("miDeactivateUser")->isEnabled());
    EXPECT_FALSE(screen->PopupItem("miActivateUser")->isEnabled());
    EXPECT_TRUE(screen->PopupItem("miClientAccess")->isEnabled());
    SelectUser(9603);
    screen->ppUsersPopup();
    EXPECT_TRUE(screen->PopupItem("miDeleteUser")->isEnabled());
    EXPECT_TRUE(screen->PopupItem("miResetPinCode")->isEnabled());
}

TEST_F(UsersTest, NoActionOnAUserRankedAboveOnesOwn)
{
    // Rank 10 acts on 10 and 50, not on 5; no level counts as rank 0.
    testdb::exec("update sysusers set accesslevelid = null where uid = 9605");
    struct Rank
    {
        int uid;
        bool allowed;
        int rank;
    };
    // Against the session rank of 10, the ranks 10 and 50 pass, 5 is refused, and so is 0, the
    // value for a user without a level, since it stands above 10.
    for (const Rank &r : {Rank{9601, true, 10}, Rank{9604, true, 10}, Rank{9603, true, 50}, Rank{9602, false, 5},
                          Rank{9605, false, 0}}) {
        SCOPED_TRACE(r.uid);
        messages->clear();
        EXPECT_EQ(service->UserRank(r.uid), r.rank);
        EXPECT_EQ(service->CheckUserRank(r.uid), r.allowed);
        // CheckUserRank shows the refusal itself, so an allowed user must produce no message.
        EXPECT_EQ(messages->count(), r.allowed ? 0 : 1);
    }

    const QString refusal = "You cannot edit this user's properties or rights because your access level [10] is "
                            "ranked lower than his/hers [5].";
    OpenScreen();
    // 9602 is active (de-activate), 9606 inactive (activate).
    struct Action
    {
        const char *what;
        int uid;
        // A pointer to the handler lets one loop drive the different actions. ActivateUserClick
        // appears twice because it serves both directions, depending on the status of the row.
        void (TfrmUsers::*click)();
    };
    const Action actions[] = {
        {"edit", 9602, &TfrmUsers::EditUserClick},
        {"de-activate", 9602, &TfrmUsers::ActivateUserClick},
        {"activate", 9606, &TfrmUsers::ActivateUserClick},
        {"delete", 9602, &TfrmUsers::DeleteUserClick},
        {"reset PIN", 9602, &TfrmUsers::ResetPinClick},
        {"client access", 9602, &TfrmUsers::ClientAccessClick},
    };
    for (const Action &a : actions) {
        SCOPED_TRACE(a.what);
        messages->clear();
        // Covers the columns that these actions could change, so that an unchanged string shows
        // the refusal came before any write.
        const std::string before = Row(a.uid, "userno, statusid, userpin, accesslevelid");
        bool dialogShown = false;
        // Set up before the click, so that a dialog opening despite the refusal is noticed through
        // the flag.
        const auto answered = answerModal([&](QDialog *) { dialogShown = true; });
        SelectUser(a.uid);
        (screen.get()->*a.click)();
        waitForAnswer(answered);
        EXPECT_FALSE(dialogShown);
        ASSERT_EQ(messages->count(), 1);
        EXPECT_EQ(messages->last(), refusal);
        EXPECT_EQ(messages->shown().back().type, TMsgDlgType::mtInformation);
        EXPECT_EQ(Row(a.uid, "userno, statusid, userpin, accesslevelid"), before);
    }
}

// The same handler goes both ways: 1001 becomes 1002 on the first click and 1001 again on the
// second, without asking for confirmation.
TEST_F(UsersTest, ActivateAndDeactivateFlipTheStatus)
{
    OpenScreen();
    SelectUser(9603);
    screen->ActivateUserClick();
    EXPECT_EQ(Row(9603, "statusid"), "1002");
    SelectUser(9603);
    screen->ppUsersPopup();
    EXPECT_TRUE(screen->PopupItem("miActivateUser")->isEnabled());
    EXPECT_FALSE(screen->PopupItem("miDeactivateUser")->isEnabled());
    screen->ActivateUserClick();
    EXPECT_EQ(Row(9603, "statusid"), "1001");
    EXPECT_EQ(messages->count(), 0);
}

TEST_F(UsersTest, NewScannerUserIsStoredWithAPaddedNumberAndKeyFromTheSequence)
{
    OpenScreen();
    const int listedBefore = Listed().size();
    int newUID = 0;
    // Runs while NewUserClick is waiting in the dialog. An ASSERT in here ends just this function,
    // so the new key is handed out through a captured variable and checked again after the dialog
    // has closed.
    const auto answered = answerModal([&](QDialog *dialog) {
        auto *editor = qobject_cast<TfrmUser *>(dialog);
        ASSERT_TRUE(editor);
        EXPECT_TRUE(editor->NewMode());
        EXPECT_EQ(editor->edtPassword()->echoMode(), QLineEdit::Password);
        // The levels offered are those ranked at or below the user's own.
        const QStringList &keys = editor->cmbAccessLevels()->ValueList();
        EXPECT_FALSE(keys.contains(QString::number(five)));
        EXPECT_TRUE(keys.contains(QString::number(ten)));
        EXPECT_TRUE(keys.contains(QString::number(fifty)));
        editor->edtUserNo()->setText("7");
        // Setting the text in code moves no focus, so the exit handler that pads the number to
        // four digits is called by hand.
        editor->edtUserNoExit();
        EXPECT_EQ(editor->edtUserNo()->text(), "0007");
        editor->edtName()->setText(" Nia ");
        editor->edtSurname()->setText("New");
        // The PIN and its confirmation have different blanks around them. They must still count as
        // equal and be stored as "abc".
        editor->edtPassword()->setText(" abc ");
        editor->edtConfirmPassword()->setText("abc  ");
        editor->edtEmail()->setText("nia@site.info");
        SelectLevel(*editor, fifty);
        editor->btnOKClick();
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        newUID = editor->UID();
    });
    screen->NewUserClick();
    waitForAnswer(answered);
    EXPECT_EQ(messages->count(), 0);
    ASSERT_GT(newUID, 0);
    // The nullable columns go through coalesce so that they keep their place in the joined text.
    // Fields left empty in the dialog are expected as null, and the creation time as a comparison
    // with the clock, which concat_ws writes as "t".
    EXPECT_EQ(Row(newUID, "userno, username, usersurname, userpin, accesslevelid, statusid, createuid, "
                          "coalesce(company, '<null>'), coalesce(jobfunction, '<null>'), email, "
                          "coalesce(note, '<null>'), coalesce(authuid::text, '<null>'), "
                          "createdate > now() - interval '1 minute'"),
              "0007|Nia|New|abc|" + S(fifty) + "|1001|9601|<null>|<null>|nia@site.info|<null>|<null>|t");
    EXPECT_EQ(Listed().size(), listedBefore + 1);

    // The next key comes from the sequence and skips a key someone wrote by hand.
    const int ahead = Int("select last_value + 1 from gen_uid");
    // Takes the key that the sequence would give next. With a last value of 120 this row gets 121,
    // so NextUserID has to step over it and return something higher.
    testdb::exec("insert into sysusers (uid, userno, username, usersurname, createuid) values (" + S(ahead)
                 + ", 'HAND', 'By', 'Hand', 9601)");
    const int next = service->NextUserID();
    EXPECT_GT(next, ahead);
    // Asking for a key does not write a user, so the number is still free.
    EXPECT_EQ(Int("select count(*) from sysusers where uid = " + S(next)), 0);
}

// Each case has one wrong input and is otherwise valid, so the message shown belongs to that check
// alone. A fresh editor for each case keeps the inputs of one from affecting the next.
TEST_F(UsersTest, EditorChecksInOrderAndKeepsTheDialogOpen)
{
    struct Case
    {
        const char *what;
        const char *userNo, *name, *surname, *pin, *confirm;
        bool level;
        const char *message;
        const char *focus;
    };
    const Case cases[] = {
        {"no user number", "  ", "A", "B", "abc", "abc", true, "Please enter a user number.", "edtUserNo"},
        {"no name", "8", " ", "B", "abc", "abc", true, "Please enter a name.", "edtName"},
        {"no surname", "8", "A", "", "abc", "abc", true, "Please enter a surname.", "edtSurname"},
        {"two-character PIN", "8", "A", "B", "ab", "ab", true, "The password must contain 3 or more characters.",
         "edtPassword"},
        {"mismatch", "8", "A", "B", "abc", "abd", true,
         "The confirmed password does not match the original password.  Please retype.", "edtPassword"},
        {"no level", "8", "A", "B", "abc", "abc", false, "Please select an access level.", "cmbAccessLevels"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        messages->clear();
        auto editor = Editor();
        editor->edtUserNo()->setText(c.userNo);
        editor->edtName()->setText(c.name);
        editor->edtSurname()->setText(c.surname);
        editor->edtPassword()->setText(c.pin);
        editor->edtConfirmPassword()->setText(c.confirm);
        // No level has the key -1, so the selection stays empty.
        SelectLevel(*editor, c.level ? fifty : -1);
        editor->btnOKClick();
        ASSERT_EQ(messages->count(), 1);
        EXPECT_EQ(messages->last(), c.message);
        EXPECT_EQ(messages->shown().back().type, TMsgDlgType::mtInformation);
        EXPECT_TRUE(editor->isVisible());
        EXPECT_EQ(editor->focusWidget() ? editor->focusWidget()->objectName() : QString(), c.focus);
        // After a mismatch both boxes are emptied, since the user cannot see which of the two was
        // mistyped. The other refusals leave what was typed.
        const bool emptied = std::string(c.what) == "mismatch";
        EXPECT_EQ(editor->edtPassword()->text().isEmpty(), emptied);
        EXPECT_EQ(editor->edtConfirmPassword()->text().isEmpty(), emptied);
        // Users created in this test would carry the session user as their creator, so a count of
        // zero means nothing was saved.
        EXPECT_EQ(Int("select count(*) from sysusers where createuid = 9601"), 0);
    }
}

// "42" collides with the stored "0042" although the exit handler is not called here, so saving has
// to compare the padded number as well.
TEST_F(UsersTest, ADuplicateUserNumberIsRefusedAndNothingIsSaved)
{
    testdb::exec("update sysusers set userno = '0042' where uid = 9603");
    auto editor = Editor();
    editor->edtUserNo()->setText("42");
    editor->edtName()->setText("Dup");
    editor->edtSurname()->setText("Licate");
    editor->edtPassword()->setText("xyz");
    editor->edtConfirmPassword()->setText("xyz");
    SelectLevel(*editor, fifty);
    editor->btnOKClick();
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->last(), "The user number is already in use by another user.");
    EXPECT_EQ(messages->shown().back().type, TMsgDlgType::mtWarning);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(Int("select count(*) from sysusers where createuid = 9601"), 0);

    // Any other refusal shows the database's message after "Error: ".
    messages->clear();
    // Works on the editor that the first refusal left open. The new number gets past the duplicate
    // check, so the save reaches the constraint added below.
    editor->edtUserNo()->setText("43");
    editor->edtEmail()->setText(QString(40, 'e'));
    testdb::exec("alter table sysusers add constraint zz_test_email check (email not like 'e%')");
    editor->btnOKClick();
    // Dropped before the checks, because a failing ASSERT would leave the test and the constraint
    // would stay on the table.
    testdb::exec("alter table sysusers drop constraint zz_test_email");
    ASSERT_EQ(messages->count(), 1);
    EXPECT_TRUE(messages->last().startsWith("Error: ")) << messages->last().toStdString();
    EXPECT_EQ(messages->shown().back().type, TMsgDlgType::mtError);
    EXPECT_EQ(Int("select count(*) from sysusers where createuid = 9601"), 0);
}

// Three editors in turn: one that leaves the PIN empty and keeps 1234, one that types a new PIN
// and stores it, and one on a user whose level the session user may not give.
TEST_F(UsersTest, EditingLeavesThePinUnlessOneIsTyped)
{
    testdb::exec("update sysusers set jobfunction = 'Picker', note = 'Night shift' where uid = 9603");
    auto editor = Editor(9603);
    EXPECT_EQ(editor->edtUserNo()->text(), "U603");
    EXPECT_EQ(editor->edtName()->text(), "Sam");
    EXPECT_EQ(editor->edtCompany()->text(), "Depot");
    EXPECT_EQ(editor->edtJobFunction()->text(), "Picker");
    EXPECT_EQ(editor->mmNote()->toPlainText(), "Night shift");
    EXPECT_EQ(editor->cmbAccessLevels()->ActualInt(), fifty);
    // The stored PIN is never shown.
    EXPECT_EQ(editor->edtPassword()->text(), "");
    EXPECT_EQ(editor->edtConfirmPassword()->text(), "");

    editor->edtSurname()->setText("Scans");
    // A field holding only blanks is stored as null, not as an empty text.
    editor->edtCompany()->setText(" ");
    SelectLevel(*editor, ten);
    editor->btnOKClick();
    EXPECT_EQ(messages->count(), 0);
    EXPECT_EQ(editor->result(), QDialog::Accepted);
    EXPECT_EQ(Row(9603, "usersurname, userpin, accesslevelid, coalesce(company, '<null>'), statusid"),
              "Scans|1234|" + S(ten) + "|<null>|1001");

    // The assignment destroys the previous editor, and the new one reads the saved row from the
    // database.
    editor = Editor(9603);
    editor->edtPassword()->setText("9876");
    editor->edtConfirmPassword()->setText("9876");
    editor->btnOKClick();
    EXPECT_EQ(Row(9603, "userpin"), "9876");

    // A user whose level is ranked above the list shows none and cannot be saved so.
    editor = Editor(9602);
    // The list leaves out the level of rank 5, so there is nothing to select. Saving has to be
    // refused here, as it would otherwise replace a level that the user cannot see.
    EXPECT_EQ(editor->cmbAccessLevels()->currentIndex(), -1);
    editor->btnOKClick();
    EXPECT_EQ(messages->last(), "Please select an access level.");
    EXPECT_EQ(Row(9602, "accesslevelid"), S(five));
}

// A user with an authuid gets their personal data from the organisation. Only what belongs to this
// system, such as the number and the PIN, can be edited here.
TEST_F(UsersTest, PersonalFieldsOfAManagedUserAreReadOnly)
{
    auto editor = Editor(9604);
    for (QWidget *w : QList<QWidget *>{editor->edtName(), editor->edtSurname(), editor->edtCompany(),
                                       editor->edtJobFunction(), editor->edtEmail(), editor->mmNote()}) {
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_FALSE(w->isEnabled());
        EXPECT_EQ(w->toolTip(), "Managed by Organization");
    }
    EXPECT_TRUE(editor->edtUserNo()->isEnabled());
    EXPECT_TRUE(editor->edtPassword()->isEnabled());

    // The organisation's values stay as they are stored.
    testdb::exec("update sysusers set username = '  Mia  ' where uid = 9604");
    // The name in the table was changed after the editor had loaded it. If saving wrote the
    // personal fields back, even trimmed, the blanks around "Mia" would be gone; only the PIN may
    // change.
    editor->edtPassword()->setText("1111");
    editor->edtConfirmPassword()->setText("1111");
    editor->btnOKClick();
    EXPECT_EQ(messages->count(), 0);
    EXPECT_EQ(Row(9604, "username, usersurname, company, userpin"), "  Mia  |Managed|Org|1111");
}

TEST_F(UsersTest, DeleteRemovesAScannerUserButNotOneWithLoggedTransactions)
{
    // Both users have a client and a job type, but only 9603 has a row in connections. That row is
    // what makes the deletion fail.
    testdb::exec("insert into sysusers_clients (uid, clientid) values (9603, 9701), (9605, 9701);"
                 "insert into sysusers_jobtypes (uid, jobtypeid) values (9603, 1), (9605, 1);"
                 "insert into connections (connectionid, clientguid, clientip, appversion, uid) values "
                 "(nextval('gen_connectionid'), '{T}', '10.0.0.9', '5.0.0.0', 9603)");
    OpenScreen();

    SelectUser(9603);
    // Queues the answer to the confirmation, so it has to come before the handler that asks.
    messages->answer(mrYes);
    screen->DeleteUserClick();
    // The question comes first and the refusal second.
    ASSERT_EQ(messages->count(), 2);
    EXPECT_EQ(messages->shown().front().text, "Are you sure you want to de-assign all rights and try to delete this user?");
    EXPECT_EQ(messages->last(), "Cannot delete this user - there are transactions logged against this user.  "
                                "Rather use \"De-activate user\"");
    EXPECT_EQ(messages->shown().back().type, TMsgDlgType::mtError);
    // All or nothing: the client and job-type rows are still there.
    EXPECT_EQ(Int("select count(*) from sysusers_clients where uid = 9603"), 1);
    // The assignments are there again because removing them and removing the user succeed or fail
    // together.
    EXPECT_EQ(Int("select count(*) from sysusers_jobtypes where uid = 9603"), 1);
    EXPECT_EQ(Int("select count(*) from sysusers where uid = 9603"), 1);

    messages->clear();
    SelectUser(9605);
    // Answering No must leave the user in place, which also keeps 9605 available for the deletion
    // below.
    messages->answer(mrNo);
    screen->DeleteUserClick();
    EXPECT_EQ(Int("select count(*) from sysusers where uid = 9605"), 1);

    messages->clear();
    SelectUser(9605);
    messages->answer(mrYes);
    screen->DeleteUserClick();
    // The question alone; a successful deletion is not reported.
    EXPECT_EQ(messages->count(), 1);
    EXPECT_EQ(Int("select count(*) from sysusers where uid = 9605"), 0);
    EXPECT_EQ(Int("select count(*) from sysusers_clients where uid = 9605"), 0);
    EXPECT_EQ(Int("select count(*) from sysusers_jobtypes where uid = 9605"), 0);
    EXPECT_FALSE(Listed().contains(9605));
}

// The dialog is checked by itself first, for its messages and the value it returns. The screen
// then runs it as a modal dialog and stores the result.
TEST_F(UsersTest, ResetPinStoresTheTrimmedPinAfterBothAgree)
{
    struct Case
    {
        const char *pin, *verify, *error;
    };
    // A null error marks the accepted case, in which " abc " and "abc" agree after trimming.
    // Blanks alone count as an empty PIN and not as two equal ones.
    for (const Case &c : {Case{"  ", "  ", "Password cannot be blank"}, Case{"abc", "abd", "The passwords do not match"},
                          Case{" abc ", "abc", nullptr}}) {
        SCOPED_TRACE(c.pin);
        messages->clear();
        TfrmResetPassword dialog;
        dialog.show();
        dialog.edtPassword()->setText(c.pin);
        dialog.edtPasswordVerify()->setText(c.verify);
        dialog.btnOKClick();
        // The dialog closes only when the PIN is accepted, so a refused one can be corrected.
        EXPECT_EQ(dialog.isVisible(), c.error != nullptr);
        if (c.error) {
            ASSERT_EQ(messages->count(), 1);
            EXPECT_EQ(messages->last(), c.error);
            EXPECT_EQ(messages->shown().back().type, TMsgDlgType::mtError);
        } else {
            EXPECT_EQ(messages->count(), 0);
            EXPECT_EQ(dialog.Password(), "abc");
        }
    }

    messages->clear();
    OpenScreen();
    SelectUser(9603);
    const auto answered = answerModal([](QDialog *dialog) {
        field<QLineEdit>(dialog, "edtPassword")->setText(" 2468 ");
        field<QLineEdit>(dialog, "edtPasswordVerify")->setText("2468");
        field<QPushButton>(dialog, "btnOK")->click();
    });
    screen->ResetPinClick();
    waitForAnswer(answered);
    EXPECT_EQ(Row(9603, "userpin"), "2468");
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->last(), "Password changed");
}

// Starts with one client assigned, adds the other through the add dialog and then removes both,
// following the rows in the dialog's query and in the table at each step.
TEST_F(UsersTest, ClientAccessAddsAndRemovesClients)
{
    testdb::exec("insert into sysusers_clients (uid, clientid) values (9603, 9702)");
    TfrmUserClients dialog(nullptr, 9603);
    dialog.show();
    EXPECT_EQ(dialog.lblUser()->text(), "U603 Sam Scanner");
    EXPECT_EQ(dialog.lblCompany()->text(), "Depot");
    EXPECT_EQ(dialog.qryClients()->RecordCount(), 1);
    EXPECT_EQ(dialog.qryClients()->FieldByName("CLIENTNAME").AsString(), "ZZ Beta");

    // The add dialog offers only clients the user does not have.
    QStringList offered;
    const auto answered = answerModal([&](QDialog *add) {
        auto *form = qobject_cast<TfrmUserClientsAddClient *>(add);
        ASSERT_TRUE(form);
        TPgQuery *q = form->qryClients();
        for (q->First(); !q->Eof(); q->Next())
            offered << q->FieldByName("CLIENTNAME").AsString();
        ASSERT_TRUE(q->Locate("CLIENTID", 9701));
        // Adds the client on the query's current row, which is why the row is located first.
        form->btnOKClick();
    });
    dialog.AddClientClick();
    waitForAnswer(answered);
    EXPECT_TRUE(offered.contains("ZZ Alpha"));
    EXPECT_FALSE(offered.contains("ZZ Beta"));
    // Joining with || turns the comparison into the word "true", where concat_ws in Row gives "t".
    EXPECT_EQ(testdb::scalar("select createuid || '|' || (createdate > now() - interval '1 minute') "
                             "from sysusers_clients where uid = 9603 and clientid = 9701"),
              "9601|true");
    // Re-read, by client name.
    ASSERT_EQ(dialog.qryClients()->RecordCount(), 2);
    // ZZ Alpha was added second but comes first, which shows the order by name.
    dialog.qryClients()->First();
    EXPECT_EQ(dialog.qryClients()->FieldByName("CLIENTNAME").AsString(), "ZZ Alpha");

    dialog.ppClientsPopup();
    EXPECT_TRUE(dialog.ppClients()->findChild<QAction *>("miRemoveClient")->isEnabled());
    messages->answer(mrYes);
    // Removes the client on the current row, after the answer queued above. The count of one then
    // proves that the other assignment was left alone.
    dialog.RemoveClientClick();
    EXPECT_EQ(messages->last(), "Are you sure you want to remove access to this client for the current user?");
    EXPECT_EQ(Int("select count(*) from sysusers_clients where uid = 9603"), 1);
    EXPECT_EQ(dialog.qryClients()->RecordCount(), 1);
    dialog.qryClients()->First();
    messages->answer(mrYes);
    dialog.RemoveClientClick();
    dialog.ppClientsPopup();
    // With no client left there is no row to remove, so the item is disabled once the popup
    // handler has run again.
    EXPECT_FALSE(dialog.ppClients()->findChild<QAction *>("miRemoveClient")->isEnabled());
    EXPECT_EQ(Int("select count(*) from sysusers_clients where uid = 9603"), 0);
}

TEST_F(UsersTest, PasswordPolicyPattern)
{
    struct Case
    {
        const char *password;
        bool accepted;
    };
    // The refused rows each miss one point: "Abcde1!" has seven characters, "ABCDEF1!" no
    // lower-case letter, "Abcdefg!" no digit and "Abcdefg1" no special character. A blank, the "#"
    // and the accented letter are refused even though the rest would do, so the pattern limits
    // which characters may occur at all.
    const Case cases[] = {
        {"abcdefgh", false},  {"Abcdef1!", true},   {"Abc@1234xyz", true}, {"Abcde1!", false},
        {"ABCDEF1!", false},  {"Abcdefg!", false},  {"Abcdefg1", false},   {"Abc def1!", false},
        {"Abcdef1#", false},  {"Abcdéf1!", false},  {"", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TUserService::PasswordMeetsPolicy(QString::fromUtf8(c.password)), c.accepted) << c.password;
}

TEST_F(UsersTest, OwnPasswordIsCheckedAndStoredHashedByTheDatabase)
{
    // Gives the session user a known password, hashed with the database's crypt function, for the
    // dialog to check against.
    testdb::exec("update sysusers set userpassword = crypt('Old1pass!', gen_salt('bf')) where uid = 9601");
    struct Case
    {
        const char *current, *password, *verify, *message, *focus;
    };
    // The current password is tested first, and its case matters: "old1pass!" fails against
    // "Old1pass!". Blanks alone count as no new password, and the rules for its content are
    // applied before the two entries are compared.
    const Case refusals[] = {
        {"old1pass!", "Abcdef1!", "Abcdef1!", "The current password is invalid.", "edtCurrentPassword"},
        {"Old1pass!", "   ", "", "Please enter a new password.", "edtNewPassword"},
        {"Old1pass!", "abcdefgh", "abcdefgh",
         "The password must contain at least 8 characters, 1 uppercase letter, 1 lowercase letter, 1 number and "
         "1 special character",
         "edtNewPassword"},
        {"Old1pass!", "Abcdef1!", "Abcdef1?", "The new and verified passwords does not match.", "edtVerifyPassword"},
    };
    // Hashing with a new salt gives a different string even for the same password, so an identical
    // value later on proves that nothing was written.
    const std::string stored = Row(9601, "userpassword");
    for (const Case &c : refusals) {
        SCOPED_TRACE(c.message);
        messages->clear();
        TfrmChangePassword dialog;
        dialog.show();
        dialog.edtCurrentPassword()->setText(c.current);
        dialog.edtNewPassword()->setText(c.password);
        dialog.edtVerifyPassword()->setText(c.verify);
        dialog.btnOKClick();
        ASSERT_EQ(messages->count(), 1);
        EXPECT_EQ(messages->last(), c.message);
        EXPECT_EQ(messages->shown().back().type, TMsgDlgType::mtInformation);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.focusWidget() ? dialog.focusWidget()->objectName() : QString(), c.focus);
        EXPECT_EQ(Row(9601, "userpassword"), stored);
    }

    messages->clear();
    TfrmChangePassword dialog;
    dialog.show();
    dialog.edtCurrentPassword()->setText("Old1pass!");
    // The blanks are trimmed before the comparison and before hashing, so the password that works
    // afterwards is "New2pass&".
    dialog.edtNewPassword()->setText(" New2pass& ");
    dialog.edtVerifyPassword()->setText("New2pass&");
    dialog.btnOKClick();
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->last(), "Your password has been changed");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const std::string hash = Row(9601, "userpassword");
    // Searching backwards from position 0 can match only at the start, so this tests for the
    // prefix.
    EXPECT_EQ(hash.rfind("$2a$", 0), 0u) << hash; // a Blowfish hash, never the text
    // The stored hash carries its own salt, so hashing the right password with it gives the same
    // hash again, and a wrong one gives another.
    EXPECT_EQ(Row(9601, "crypt('New2pass&', userpassword) = userpassword"), "t");
    EXPECT_EQ(Row(9601, "crypt('Old1pass!', userpassword) = userpassword"), "f");
}

// Installs three times into a database of its own: empty, with a user numbered by hand, and once
// more without a change. This is also how an existing site is brought up to date, so a repeated
// run has to be harmless.
TEST(UserKeys, InstallerStartsTheKeySequencePastTheUsersOfASite)
{
    const QByteArray source = qgetenv("ZARN5_SOURCE_DIR");
    ASSERT_FALSE(source.isEmpty()) << "run the tests through scripts/test";
    const std::string dbname = testdb::createEmptyDatabase("userkeys");
    // Runs in the db folder, where install.sql is found by its bare name. ON_ERROR_STOP makes a
    // failed statement show in the exit code, and -X keeps a personal psql start-up file from
    // changing the run. The wait has no time limit.
    const auto install = [&] {
        QProcess psql;
        psql.setWorkingDirectory(QString::fromLocal8Bit(source) + "/db");
        psql.start("psql", {QString::fromStdString(testdb::conninfoFor(dbname)), "-v", "ON_ERROR_STOP=1", "-q", "-X",
                            "-f", "install.sql"});
        psql.waitForFinished(-1);
        EXPECT_EQ(psql.exitCode(), 0) << psql.readAllStandardError().toStdString();
    };
    TPgConnection db;
    ConfigureTestConnection(db);
    db.SetDatabase(QString::fromStdString(dbname));
    // Reads the state of the sequence without drawing from it. With is_called false the next key
    // is last_value itself, with true it is the one after.
    const auto sequence = [&] {
        TPgQuery q(&db, nullptr);
        q.SetSQL("select last_value || '|' || is_called from gen_uid");
        q.Open();
        return q.Fields(0).AsString();
    };

    install();
    db.Open();
    EXPECT_EQ(sequence(), "1|false"); // a new site: the first user gets 1
    TPgQuery insert(&db, nullptr);
    // The key is written directly, so the sequence still stands at its start until the installer
    // runs again.
    insert.SetSQL("insert into sysusers (uid, userno, username, usersurname) values (57, '0057', 'Old', 'Site')");
    insert.Execute();
    install();
    // The next user gets 58, one past the highest key in use.
    EXPECT_EQ(sequence(), "57|true");
    install();
    EXPECT_EQ(sequence(), "57|true");
    db.Close();
}

// A rank-10 user who holds only Users_Properties reaches no level holding a right they
// lack, cannot change their own level and gives no client they lack; rank 0 can.
TEST_F(UsersTest, NobodyGivesALevelOrAClientBeyondTheirOwn)
{
    // Has the same rank as US Fifty, so the added right is the one thing that can keep it out of
    // the list.
    const int rich = AddLevel("US Rich", 50);
    testdb::exec("insert into accesslevels_actions (accesslevelid, actid) select " + S(rich)
                 + ", actid from actions where actname = 'mnuZones'");
    testdb::exec("insert into clients (clientid, clientno, clientname, clientdesc) values "
                 "(9703, 'U9703', 'ZZ Gamma', 'Not the granting user''s')");
    TUser &user = gCore->User();
    user.FActions = {"USERS_PROPERTIES"};
    user.FClientIDs = "9701";

    // Returns a copy of the keys, since the editor that owns the list is destroyed when the
    // function ends.
    auto levelsOffered = [&](int uid) {
        auto editor = Editor(uid);
        return editor->cmbAccessLevels()->ValueList();
    };
    const QStringList offered = levelsOffered(9603);
    EXPECT_TRUE(offered.contains(QString::number(fifty)));
    EXPECT_TRUE(offered.contains(QString::number(ten)));
    EXPECT_FALSE(offered.contains(QString::number(rich))) << "holds a right the user lacks";
    EXPECT_FALSE(offered.contains(QString::number(five))) << "ranked above the user";
    EXPECT_EQ(levelsOffered(9601), QStringList{QString::number(ten)}) << "their own level only";

    TUserRecord other;
    ASSERT_TRUE(service->ReadUser(9603, other));
    // Puts the level straight into the record, past the editor's list, to show that SaveUser
    // applies the rule by itself.
    other.AccessLevelID = rich;
    messages->clear();
    EXPECT_FALSE(service->SaveUser(other, QString(), false));
    EXPECT_EQ(messages->last(), "Please select an access level.");
    TUserRecord self;
    ASSERT_TRUE(service->ReadUser(9601, self));
    self.AccessLevelID = fifty;
    EXPECT_FALSE(service->SaveUser(self, QString(), false));
    EXPECT_EQ(messages->last(), TUserService::OwnLevelText);
    // Both users still have the levels they were seeded with, so neither refused save reached the
    // table.
    EXPECT_EQ(Row(9601, "accesslevelid") + "/" + Row(9603, "accesslevelid"), S(ten) + "/" + S(fifty));

    TPgQuery missing(&dm->dbMain(), nullptr);
    // Binds and opens the query anew on each call, because the answer depends on the session user,
    // which the test changes between calls.
    auto clientsOffered = [&] {
        missing.Close();
        missing.SetSQL(TUserService::MissingClientsSQL());
        TUserService::BindMissingClients(missing, 9603);
        missing.Open();
        QStringList names;
        for (; !missing.Eof(); missing.Next())
            names << missing.FieldByName("CLIENTNAME").AsString();
        missing.Close();
        return names;
    };
    EXPECT_TRUE(clientsOffered().contains("ZZ Alpha"));
    // 9603 lacks ZZ Beta as well, but the session user's own clients have been cut down to ZZ
    // Alpha, so it is not offered.
    EXPECT_FALSE(clientsOffered().contains("ZZ Beta"));
    EXPECT_FALSE(clientsOffered().contains("ZZ Gamma"));
    // The service refuses the client itself, without relying on what the list offers.
    EXPECT_FALSE(service->AddClient(9601, 9702));
    EXPECT_EQ(messages->last(), TUserService::NotYourClientText);
    EXPECT_EQ(Int("select count(*) from sysusers_clients where uid = 9601"), 0);

    // Rank 0: every level, their own changed, and any client.
    user.FAccessLevelRank = 0;
    EXPECT_TRUE(levelsOffered(9603).contains(QString::number(rich)));
    EXPECT_TRUE(clientsOffered().contains("ZZ Gamma"));
    other.AccessLevelID = rich;
    EXPECT_TRUE(service->SaveUser(other, QString(), false));
    // The session user may now change their own level, even to one ranked above the level stored
    // for them.
    self.AccessLevelID = five;
    EXPECT_TRUE(service->SaveUser(self, QString(), false));
    EXPECT_TRUE(service->AddClient(9601, 9703));
    EXPECT_EQ(Row(9603, "accesslevelid") + "/" + Row(9601, "accesslevelid"), S(rich) + "/" + S(five));
    // Tear-down knows nothing of the third client or of the level's action row, so both are
    // removed here, each after the rows that refer to it.
    testdb::exec("update sysusers set accesslevelid = " + S(fifty) + " where uid = 9603;"
                 "delete from accesslevels_actions where accesslevelid = " + S(rich) + ";"
                 "delete from sysusers_clients where clientid = 9703; delete from clients where clientid = 9703");
}

// After Log Off nobody is logged in: opening Users opens no screen and no connection,
// and shows the base form's connection message.
TEST_F(UsersTest, AfterLogOffUsersOpensNoSession)
{
    // Counts the server's sessions for this database by application name. This shows a connection
    // that opens behind the form, which the data module's own state might not reveal.
    const std::string sessions = "select count(*) from pg_stat_activity where application_name = 'Zarn5 Client' "
                                 "and datname = current_database()";
    const int before = Int(sessions);
    dm->EndSession();
    gCore->ResetUser();
    // The server ends a closed connection's backend on its own time.
    int after = Int(sessions);
    // Waits up to 100 times 50 milliseconds, five seconds in all, and stops as soon as the session
    // has gone. If it never goes, the check after the loop fails.
    for (int i = 0; i < 100 && after != before - 1; ++i) {
        QThread::msleep(50);
        after = Int(sessions);
    }
    EXPECT_EQ(after, before - 1);

    messages->clear();
    // The connection checks of the menu and of the timer.
    EXPECT_FALSE(dm->PingConnection(5));
    // Neither check may connect again by itself, since that would bring back a session after
    // log-off.
    EXPECT_FALSE(dm->PingConnection(0));
    QWidget *opened = TfrmBase::CreateScreen<TfrmUsers>(nullptr);
    EXPECT_EQ(opened, nullptr);
    // Does nothing for the expected null, and frees the screen if one was opened after all.
    delete opened;
    EXPECT_FALSE(dm->dbMain().Connected());
    // Still one session fewer than at the start, so the attempt to open the screen made no new
    // connection.
    EXPECT_EQ(Int(sessions), before - 1);
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->last(), LostConnectionText);
}
