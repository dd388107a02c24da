/*
 * Saves access levels and users from a state read earlier, after the row has been changed in
 * between. Each TSaveCase brings functions to create, read, save and remove its row along with the
 * SQL of the other station's changes, and savecases::Run plays them. What was read travels as
 * TLoadedRows from one service object to a fresh one, so no other state links reading and saving.
 * The last test covers the opposite: a login in between must not block a save.
 */
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/shell/udmMain.h"
#include "core/users/uAccessLevels.h"
#include "core/users/uUsers.h"
#include "pgtest.h"
#include "platform/db/pgquery.h"
#include "savecases.h"
#include "scriptedmessages.h"

#include <memory>

// The access level editor's OK and the user editor's OK, each over a row another station
// changed or deleted after this one read it. Both services show their refusal and give
// false; the shown text is the outcome.

namespace {

class ConcurrentUserSaves : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        TUser &user = gCore->User();
        // gCore outlives the test, so the rank is put back in TearDown. Rank 0 keeps the limit on
        // ranks out of the way, as no level can be ranked higher.
        savedRank = user.FAccessLevelRank;
        user.FUID = 9611;
        user.FAccessLevelRank = 0;
        // Clears what an interrupted run may have left, since the fixed ids would otherwise
        // collide on insert.
        CleanUp();
        testdb::exec("insert into accesslevels (accesslevelid, accesslevelname, accesslevelrank, createuid) values "
                     "(96101, 'CUS keep', 50, 0)");
    }
    void TearDown() override
    {
        CleanUp();
        gCore->User().FAccessLevelRank = savedRank;
        dm.reset();
    }
    static void CleanUp()
    {
        // The user goes first because it is linked to level 96101.
        testdb::exec("delete from sysusers where uid = 9612;"
                     "delete from accesslevels where accesslevelid in (96101, 96102)");
    }
    // The service's refusal, shown and answered false, raised as the outcome.
    void Refused(bool saved)
    {
        // Takes the newest message as the reason, so the service must have shown its refusal
        // before it returns false.
        if (!saved)
            throw Exception(messages->last());
    }

    std::unique_ptr<TdmMain> dm;
    int savedRank = 0;
    ScopedScriptedMessages messages;
};

} // namespace

TEST_F(ConcurrentUserSaves, EverySaveRefusesAnotherStationsChangeAndADeletedRow)
{
    using savecases::TSaveCase;
    std::vector<TSaveCase> cases;

    cases.push_back(TSaveCase{
        "access level",
        [] {
            testdb::exec("insert into accesslevels (accesslevelid, accesslevelname, accesslevelrank, createuid) "
                         "values (96102, 'CUS level', 50, 0)");
        },
        [] {
            TAccessLevelService service(dmMain->dbMain());
            QString name;
            int rank = 0;
            // ReadLevel fills this through the pointer, next to the name and rank. Save later
            // needs it to tell whether the row is still the one that was read.
            TLoadedRows loaded;
            EXPECT_TRUE(service.ReadLevel(96102, name, rank, &loaded));
            return loaded;
        },
        [this](const TLoadedRows &loaded) {
            // Sends the rank 50 that was read. If this save got through, it would put 50 back over
            // the other station's 60, which is why the case reads the rank afterwards and expects
            // 60.
            TAccessLevelService service(dmMain->dbMain());
            Refused(service.Save(96102, QStringLiteral("CUS renamed"), 50, loaded));
        },
        "update accesslevels set createuid = 7 where accesslevelid = 96102",
        "update accesslevels set accesslevelrank = 60 where accesslevelid = 96102",
        "delete from accesslevels where accesslevelid = 96102",
        "select accesslevelrank from accesslevels where accesslevelid = 96102", "60",
        [] { testdb::exec("delete from accesslevels where accesslevelid = 96102"); }});

    cases.push_back(TSaveCase{
        "user",
        [] {
            testdb::exec("insert into sysusers (uid, userno, username, usersurname, statusid, accesslevelid, "
                         "company) values (9612, 'CU12', 'Cleo', 'User', 1001, 96101, 'Old co')");
        },
        [] {
            TUserService service(dmMain->dbMain());
            TUserRecord user;
            EXPECT_TRUE(service.ReadUser(9612, user));
            // For a user the loaded state is part of the record, so only that part is handed on.
            return user.Loaded;
        },
        [this](const TLoadedRows &loaded) {
            TUserService service(dmMain->dbMain());
            // Built anew from fixed values, so the earlier read comes in only through Loaded.
            TUserRecord user;
            user.UID = 9612;
            user.UserNo = QStringLiteral("CU12");
            user.Name = QStringLiteral("Cleo");
            user.Surname = QStringLiteral("User");
            user.Company = QStringLiteral("New co");
            user.AccessLevelID = 96101;
            user.Loaded = loaded;
            Refused(service.SaveUser(user, {}, false));
        },
        "update sysusers set statusid = 1002 where uid = 9612",
        "update sysusers set email = 'theirs@example.org' where uid = 9612",
        "delete from sysusers where uid = 9612", "select email from sysusers where uid = 9612",
        "theirs@example.org", [] { testdb::exec("delete from sysusers where uid = 9612"); },
        QStringLiteral("The user no longer exists.")});

    // Activate and De-activate both toggle: a second station's toggle would undo the first.
    TSaveCase toggle{
        "user activation",
        [] {
            testdb::exec("insert into sysusers (uid, userno, username, usersurname, statusid, accesslevelid) values "
                         "(9612, 'CU12', 'Cleo', 'User', 1001, 96101)");
        },
        [] {
            // The toggle starts from the user list and not from an editor, so the state is taken
            // from the list's query. Current reads the row the cursor is on, so Locate has to find
            // the user first.
            TPgQuery list(&dmMain->dbMain(), nullptr);
            list.SetSQL(TUserService::ListSQL(false, {}));
            list.Open();
            EXPECT_TRUE(list.Locate(QStringLiteral("UID"), 9612));
            return TLoadedRows::Current(list);
        },
        [this](const TLoadedRows &loaded) {
            TUserService service(dmMain->dbMain());
            // The user starts at 1001 and the other station sets 1002. A toggle that got through
            // would switch the status back, so the case expects 1002 to stand.
            Refused(service.ToggleActive(9612, loaded));
        },
        "update sysusers set lastlogin = now() where uid = 9612",
        "update sysusers set statusid = 1002 where uid = 9612", "delete from sysusers where uid = 9612",
        "select statusid from sysusers where uid = 9612", "1002",
        [] { testdb::exec("delete from sysusers where uid = 9612"); }, QStringLiteral("The user no longer exists.")};
    // Set on this case alone, and before push_back, which stores a copy.
    toggle.versioned = false;
    cases.push_back(toggle);

    savecases::Run(cases);
}

// A login stamps the user's row; an office save opened before it is not refused for that.
TEST_F(ConcurrentUserSaves, ALoginMeanwhileRefusesNoUserSave)
{
    testdb::exec("insert into sysusers (uid, userno, username, usersurname, statusid, accesslevelid) values "
                 "(9612, 'CU12', 'Cleo', 'User', 1001, 96101)");
    TUserService service(dmMain->dbMain());
    TUserRecord user;
    // Loaded now holds the state before the login, and the same record is saved below. The save
    // can pass only if the lastlogin stamp does not count as a change.
    ASSERT_TRUE(service.ReadUser(9612, user));
    testdb::exec("update sysusers set lastlogin = now() where uid = 9612");
    user.Company = QStringLiteral("After login");
    EXPECT_TRUE(service.SaveUser(user, {}, false)) << messages->last().toStdString();
    EXPECT_EQ(testdb::scalar("select company from sysusers where uid = 9612"), "After login");
}
