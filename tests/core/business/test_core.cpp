/*
 * Tests the application core against a test database and, where no database is needed, on a bare
 * TCore. The fixture builds the data module, opens its connection and borrows the core; the tests
 * call that core and read the outcome back through testdb, so they check what was stored. A
 * transaction counts for the whole connection, which is why a second query on it can play a screen
 * with work in progress. The search tests use widgets built on the spot and scripted message
 * boxes.
 */
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/shell/udmMain.h"
#include "platform/db/pgquery.h"
#include "scriptedmessages.h"
#include "pgtest.h"
#include "testdb.h"
#include "testvalues.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QWidget>

#include <memory>
#include <string>

namespace {

// gCore as the data module makes it, on an open dbMain.
class CoreTest : public ::testing::Test
{
protected:
    // Order matters: the connection settings must be in place before Open, and gCore is read only
    // once TdmMain has been built. core is a plain pointer that the fixture does not free, so it
    // must not be used after dm is reset.
    void SetUp() override
    {
        dm = std::make_unique<TdmMain>();
        TPgConnection &db = dm->dbMain();
        ConfigureTestConnection(db);
        db.Open();
        core = gCore;
    }

    // Runs even when a test stops at a failed ASSERT, so the users and clients added for the
    // client list do not stay behind. The link rows go first because they refer to both other
    // tables.
    void TearDown() override
    {
        dm.reset();
        testdb::exec("delete from sysusers_clients where uid in (811, 812); delete from sysusers where uid in (811, 812);"
                     "delete from clients where clientid in (3, 7, 12)");
    }

    TPgQuery &q() { return core->Query(); }

    std::unique_ptr<TdmMain> dm;
    TCore *core = nullptr;
};

QDate day(int y, int m, int d)
{
    return QDate(y, m, d);
}

} // namespace

TEST_F(CoreTest, RightsAreTestedByNameIgnoringCase)
{
    const QStringList names = {"mnuOrders", "MNUORDERS", "mnuorders", "AcceptDelivery", "mnuClients", ""};
    for (const QString &name : names)
        EXPECT_FALSE(core->HasAction(name)) << str(name) << " before login";

    const std::string level = testdb::scalar("insert into accesslevels (accesslevelid, accesslevelname, accesslevelrank) "
                                             "values (nextval('gen_accesslevelid'), 'Checker', 50) "
                                             "returning accesslevelid");
    testdb::exec("insert into accesslevels_actions (accesslevelid, actid) select " + level
                 + ", actid from actions where actname in ('mnuOrders', 'AcceptDelivery')");
    core->User().FAccessLevelID = std::stoi(level);
    core->LoadUserActions();
    // The rows are deleted before anything is checked, so the rights found below can come only
    // from the list already loaded into FActions, not from a fresh look in the table.
    testdb::exec("delete from accesslevels_actions where accesslevelid = " + level
                 + "; delete from accesslevels where accesslevelid = " + level);
    // Sorted because the order of loading is not part of the rule. The names are held in upper
    // case, so mnuOrders is kept as MNUORDERS.
    QStringList loaded = core->User().FActions;
    loaded.sort();
    EXPECT_EQ(loaded, QStringList({"ACCEPTDELIVERY", "MNUORDERS"}));
    const struct {
        const char *name;
        bool granted;
    } cases[] = {{"mnuOrders", true},      {"MNUORDERS", true},   {"mnuorders", true},
                 {"acceptdelivery", true}, {"mnuClients", false}, {"", false}};
    for (const auto &c : cases)
        EXPECT_EQ(core->HasAction(QString::fromLatin1(c.name)), c.granted) << c.name;

    // Each field gets a value that differs from its reset state, so one that ResetUser forgets
    // shows up. The rank goes back to 100, not to 0 like the ids.
    core->User().FUID = 5;
    core->User().FUserNo = QStringLiteral("U5");
    core->User().FAccessLevelName = QStringLiteral("Checker");
    core->User().FAccessLevelRank = 50;
    core->User().FConnectionID = 9;
    core->User().FClientGUID = QStringLiteral("{x}");
    core->ResetUser();
    EXPECT_FALSE(core->HasAction(QStringLiteral("mnuOrders")));
    EXPECT_EQ(core->User().FUID, 0);
    EXPECT_TRUE(core->User().FUserNo.isEmpty());
    EXPECT_EQ(core->User().FAccessLevelID, 0);
    EXPECT_TRUE(core->User().FAccessLevelName.isEmpty());
    EXPECT_EQ(core->User().FAccessLevelRank, 100);
    EXPECT_EQ(core->User().FConnectionID, 0);
    EXPECT_TRUE(core->User().FClientGUID.isEmpty());
}

TEST_F(CoreTest, BooleanSettingsAreTrueOnlyForOneAndTrue)
{
    const struct {
        const char *value; // nullptr: no row
        bool expected;
    } cases[] = {{nullptr, false}, {"yes", false}, {"0", false}, {"", false},
                 {"true", true},   {"True", true}, {"TRUE", true}, {"1", true}};
    // Deleting first makes the nullptr case a truly missing row. The last case, 1, stays in the
    // table for the two checks after the loop.
    for (const auto &c : cases) {
        testdb::exec("delete from systemkeys where key_name = 'CORE_FLAG'");
        if (c.value)
            testdb::exec(std::string("insert into systemkeys (key_name, key_type, key_value) "
                                     "values ('CORE_FLAG', 'General', '") + c.value + "')");
        EXPECT_EQ(core->GetSystemKeyBool(q(), QStringLiteral("CORE_FLAG")), c.expected)
            << (c.value ? c.value : "(missing)");
    }
    // Names are compared exactly.
    EXPECT_FALSE(core->GetSystemKeyBool(q(), QStringLiteral("core_flag")));
    // Reads the 1 left by the last case, which proves that core_flag failed by its spelling and
    // not because the row was missing.
    EXPECT_EQ(core->GetSystemKey(q(), QStringLiteral("CORE_FLAG")), QStringLiteral("1"));
    testdb::exec("delete from systemkeys where key_name = 'CORE_FLAG'");
}

TEST_F(CoreTest, SetSystemKeyCreatesGeneralKeysAndStoresBlankAsNull)
{
    testdb::exec("delete from systemkeys where key_name in ('CORE_NEW', 'CORE_QUOTE')");
    core->SetSystemKey(q(), QStringLiteral("CORE_NEW"), QStringLiteral("  42 "));
    EXPECT_EQ(testdb::scalar("select key_type || '|' || key_value from systemkeys where key_name = 'CORE_NEW'"),
              "General|42");
    core->SetSystemKey(q(), QStringLiteral("CORE_NEW"), QStringLiteral("   "));
    // The count of 1 shows that the second call updated the row instead of adding another.
    // coalesce makes the NULL visible, because joining text with NULL would give NULL for the
    // whole result.
    EXPECT_EQ(testdb::scalar("select count(*) || '|' || coalesce(max(key_value), 'NULL') from systemkeys "
                             "where key_name = 'CORE_NEW'"),
              "1|NULL");
    EXPECT_EQ(core->GetSystemKey(q(), QStringLiteral("CORE_NEW")), QString());

    // Names and values travel as values, quotes and all.
    core->SetSystemKey(q(), QStringLiteral("CORE_QUOTE"), QStringLiteral("O'Brien"));
    EXPECT_EQ(core->GetSystemKey(q(), QStringLiteral("CORE_QUOTE")), QStringLiteral("O'Brien"));
    EXPECT_FALSE(dm->dbMain().InTransaction());
    testdb::exec("delete from systemkeys where key_name in ('CORE_NEW', 'CORE_QUOTE')");
}

TEST_F(CoreTest, SetSystemKeyInsideAnOpenTransactionRaisesAndLeavesItAlone)
{
    // A second query on the same connection plays a screen with unsaved work, so SetSystemKey
    // through q() runs into its transaction.
    TPgQuery screen(&dm->dbMain(), nullptr);
    StartQueryTransaction(screen, false);
    RunSQL(screen, QStringLiteral("insert into systemkeys (key_name, key_type) values ('CORE_SCREEN', 'General')"));
    // A commit by SetSystemKey here would commit the screen's row along with its own, so the call
    // has to raise and leave the transaction open.
    try {
        core->SetSystemKey(q(), QStringLiteral("CORE_OTHER"), QStringLiteral("x"));
        FAIL() << "a second transaction must be refused";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("SYSERR146: Transaction already started"));
    }
    ASSERT_TRUE(dm->dbMain().InTransaction());
    EndQueryTransaction(screen, true);
    EXPECT_EQ(testdb::scalar("select string_agg(key_name, ',') from systemkeys "
                             "where key_name in ('CORE_SCREEN', 'CORE_OTHER')"),
              "CORE_SCREEN");
    testdb::exec("delete from systemkeys where key_name = 'CORE_SCREEN'");
}

TEST_F(CoreTest, AFailedSetSystemKeyIsRolledBackAndRaisedWithItsText)
{
    // KEY_VALUE holds 150 characters.
    try {
        // One character more than fits. SQLSTATE 22001 is the server's code for a string too long
        // for its column. The failed transaction must not stay open, because PostgreSQL refuses
        // further statements in it until a rollback.
        core->SetSystemKey(q(), QStringLiteral("CORE_LONG"), QString(151, u'x'));
        FAIL() << "a value that does not fit must fail";
    } catch (const EPgError &e) {
        EXPECT_EQ(e.sqlState(), QStringLiteral("22001"));
        EXPECT_TRUE(e.message().contains(QLatin1String("too long")));
    }
    EXPECT_FALSE(dm->dbMain().InTransaction());
    EXPECT_EQ(testdb::scalar("select count(*) from systemkeys where key_name = 'CORE_LONG'"), "0");
}

TEST_F(CoreTest, AddSystemKeyIfMissingNeverChangesAnExistingKey)
{
    testdb::exec("delete from systemkeys where key_name in ('CORE_ONCE', 'CORE_BLANK');"
                 "insert into systemkeys (key_name, key_type, key_value) values ('CORE_ONCE', 'Client', 'old')");
    // False means the key was already there; both its type and its value survive.
    EXPECT_FALSE(core->AddSystemKeyIfMissing(q(), QStringLiteral("CORE_ONCE"), QStringLiteral("new")));
    EXPECT_EQ(testdb::scalar("select key_type || '|' || key_value from systemkeys where key_name = 'CORE_ONCE'"),
              "Client|old");

    // It works in the caller's transaction: rolled back with it.
    TPgQuery screen(&dm->dbMain(), nullptr);
    // Unlike SetSystemKey, this method joins a transaction that is already open. The call returns
    // true, the transaction is still open afterwards, and ending it with false takes the new key
    // away.
    StartQueryTransaction(screen, false);
    EXPECT_TRUE(core->AddSystemKeyIfMissing(q(), QStringLiteral("CORE_BLANK"), QStringLiteral(" ")));
    EXPECT_TRUE(dm->dbMain().InTransaction());
    EndQueryTransaction(screen, false);
    EXPECT_EQ(testdb::scalar("select count(*) from systemkeys where key_name = 'CORE_BLANK'"), "0");

    EXPECT_TRUE(core->AddSystemKeyIfMissing(q(), QStringLiteral("CORE_BLANK"), QStringLiteral(" ")));
    EXPECT_EQ(testdb::scalar("select key_type || '|' || coalesce(key_value, 'NULL') from systemkeys "
                             "where key_name = 'CORE_BLANK'"),
              "General|NULL");
    testdb::exec("delete from systemkeys where key_name in ('CORE_ONCE', 'CORE_BLANK')");
}

TEST_F(CoreTest, UserClientsMakeTheClientListOrWarn)
{
    // The links of user 811 are entered as 12, 3, 7, so the expected 3, 7, 12 cannot come from the
    // order of entry. Sorting the ids as text would not give it either, since "12" comes before
    // "3".
    testdb::exec(
        "insert into clients (clientid, clientno, clientname, clientdesc) values "
        "(3, 'CL03', 'Three', 'Client three'), (7, 'CL07', 'Seven', 'Client seven'), "
        "(12, 'CL12', 'Twelve', 'Client twelve');"
        "insert into sysusers (uid, userno, username, usersurname) values "
        "(811, 'U811', 'With', 'Clients'), (812, 'U812', 'No', 'Clients');"
        "insert into sysusers_clients (uid, clientid) values (811, 12), (811, 3), (811, 7)");

    ScopedScriptedMessages messages;
    core->User().FUID = 811;
    core->User().FUserNo = QStringLiteral("U811");
    core->LoadUserClients();
    EXPECT_EQ(str(core->User().FClientIDs), "3,7,12");
    EXPECT_EQ(core->ClientIDList(), QStringList({"3", "7", "12"}));
    EXPECT_EQ(core->ClientNames(), QStringList({"Client three", "Client seven", "Client twelve"}));
    EXPECT_TRUE(core->HasClientAccess());
    EXPECT_EQ(messages->count(), 0);

    // The same core moves on to a user without clients, so the list of user 811 has to be emptied
    // and not left as it was. FUserNo is set too because the warning shows it.
    core->User().FUID = 812;
    core->User().FUserNo = QStringLiteral("U812");
    core->LoadUserClients();
    EXPECT_TRUE(core->User().FClientIDs.isEmpty());
    EXPECT_TRUE(core->ClientIDList().isEmpty());
    EXPECT_FALSE(core->HasClientAccess());
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->shown()[0].type, TMsgDlgType::mtWarning);
    EXPECT_EQ(messages->shown()[0].buttons, TMsgDlgButtons::mbOK);
    EXPECT_EQ(str(messages->last()),
              "User U812 does not have any client access.\r\n"
              "Ask your systems administrator to provide client access for your user.\r\n\r\n"
              "Please note: Some functionalities are limited without client access.");
}

TEST_F(CoreTest, FunctionExistsAnswersWithoutSpoilingTheCallersTransaction)
{
    // The argument is a signature with its parameter types. Text that is no signature at all
    // answers false as well and does not raise.
    EXPECT_TRUE(core->FunctionExists(q(), QStringLiteral("lower(text)")));
    EXPECT_FALSE(core->FunctionExists(q(), QStringLiteral("func_no_such_thing(int,int)")));
    EXPECT_FALSE(core->FunctionExists(q(), QStringLiteral("not a signature")));

    TPgQuery screen(&dm->dbMain(), nullptr);
    // In PostgreSQL one failed statement spoils the whole open transaction until it is rolled
    // back. The probe for a missing function must not leave such an error behind, or the update
    // after it would fail and the inserted key would be lost.
    StartQueryTransaction(screen, false);
    RunSQL(screen, QStringLiteral("insert into systemkeys (key_name, key_type) values ('CORE_PROBED', 'General')"));
    EXPECT_FALSE(core->FunctionExists(q(), QStringLiteral("func_no_such_thing(int)")));
    EXPECT_TRUE(core->FunctionExists(q(), QStringLiteral("lower(text)")));
    RunSQL(screen, QStringLiteral("update systemkeys set key_value = 'kept' where key_name = 'CORE_PROBED'"));
    EndQueryTransaction(screen, true);
    EXPECT_EQ(testdb::scalar("select key_value from systemkeys where key_name = 'CORE_PROBED'"), "kept");
    testdb::exec("delete from systemkeys where key_name = 'CORE_PROBED'");
}

TEST(CoreHelpers, StrInArrayLooksUpToTheLastIndex)
{
    const QStringList items = {"A", "b", "C"};
    // The third argument is the last index to look at, inclusive, and the comparison is
    // case-sensitive. With 1 only A and b are looked at, so C at index 2 gives -1.
    EXPECT_EQ(TCore::StrInArray(QStringLiteral("b"), items, 2), 1);
    EXPECT_EQ(TCore::StrInArray(QStringLiteral("B"), items, 2), -1);
    EXPECT_EQ(TCore::StrInArray(QStringLiteral("C"), items, 1), -1);
    EXPECT_EQ(TCore::StrInArray(QStringLiteral("C"), items, 9), 1);
}

TEST(CoreDates, ParseDateRangeSplitsTheRangeText)
{
    QDate from, to;
    // Dates are read as day, month, year: 01/02/2024 is 1 February. The day count after the colon
    // is not part of the second date.
    TCore::ParseDateRange(QStringLiteral("01/02/2024 - 15/02/2024: 15 days"), from, to);
    EXPECT_EQ(from, QDate(2024, 2, 1));
    EXPECT_EQ(to, QDate(2024, 2, 15));

    // from and to still hold the February dates here, so this shows that an empty text resets both
    // instead of leaving them alone.
    TCore::ParseDateRange(QString(), from, to);
    EXPECT_FALSE(from.isValid());
    EXPECT_FALSE(to.isValid());

    const struct {
        const char *text;
        const char *message;
    } bad[] = {
        {"31/02/2024 - 01/03/2024: 2 days", "'31/02/2024' is not a valid date and time"},
        {"01/02/2024 - 1.3.2024: 30 days", "'1.3.2024' is not a valid date and time"},
        {"Last 7 days", "'' is not a valid date and time"},
    };
    for (const auto &c : bad) {
        try {
            TCore::ParseDateRange(QString::fromLatin1(c.text), from, to);
            ADD_FAILURE() << c.text;
        } catch (const EConvertError &e) {
            EXPECT_EQ(str(e.message()), c.message) << c.text;
        }
    }
}

TEST(CoreSearches, RecentSearchesKeepTheFiveNewest)
{
    TCore core(nullptr);
    for (int i = 1; i <= 5; ++i)
        core.AddRecentSearch(QStringLiteral("search %1").arg(i));
    // A search already in the list is not added again and keeps its place: search 3 stays third
    // instead of moving to the front. Search 6 then pushes out search 1, the oldest.
    core.AddRecentSearch(QStringLiteral("search 3"));
    EXPECT_EQ(core.RecentSearches(),
              QStringList({"search 5", "search 4", "search 3", "search 2", "search 1"}));
    core.AddRecentSearch(QStringLiteral("search 6"));
    EXPECT_EQ(core.RecentSearches(),
              QStringList({"search 6", "search 5", "search 4", "search 3", "search 2"}));
}

TEST(CoreSearches, ShowRecentSearchesListsThemBelowTheSeparator)
{
    TCore core(nullptr);
    QComboBox combo;
    const QStringList choices = {"[all]", "Today only", "Last 2 days", "Last 7 days", "Last 30 days", "Custom"};
    combo.addItems(choices);
    const QString first = QStringLiteral("01/02/2024 - 15/02/2024: 15 days");
    const QString second = QStringLiteral("01/03/2024 - 02/03/2024: 2 days");
    // Each call remembers the text and refreshes the combo. After two calls there are 6 choices,
    // one separator and 2 searches, 9 items in all, so the second call must not add another
    // separator.
    core.ShowRecentSearches(first, &combo);
    core.ShowRecentSearches(second, &combo);

    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items << combo.itemText(i);
    EXPECT_EQ(items, choices + QStringList({TCore::RecentSearchSeparator, second, first}));
    EXPECT_EQ(combo.currentText(), second);
    EXPECT_EQ(combo.maxVisibleItems(), combo.count());
}

TEST(CoreSearches, LongSearchesAreConfirmedByTheirSpanCriteriaAndTicks)
{
    TCore core(nullptr);
    ScopedScriptedMessages messages;
    const QString question = QStringLiteral("Your current search selection may cause long load times.\r\n"
                                            "It is recomended that you refine your search parameters.\r\n"
                                            "Would you like to continue?");

    struct Case
    {
        const char *label;
        bool onForm;
        QDate from, to;
        int minimum;
        int ticks;
        bool asks;
    };
    // The span is the difference between the two dates: 1 to 30 January is 29 days and stays
    // quiet, 1 to 31 January is 30 and asks. On a form the limit is one day higher, so 30 is still
    // quiet and 1 January to 1 February, 31 days, asks. Ten ticked boxes are accepted, eleven are
    // not.
    const Case cases[] = {
        {"1st to 30th", false, day(2024, 1, 1), day(2024, 1, 30), 0, 0, false},
        {"1st to 31st", false, day(2024, 1, 1), day(2024, 1, 31), 0, 0, true},
        {"on form, 1st to 31st", true, day(2024, 1, 1), day(2024, 1, 31), 0, 0, false},
        {"on form, 1st to next 1st", true, day(2024, 1, 1), day(2024, 2, 1), 0, 0, true},
        {"too few criteria", false, day(2024, 1, 1), day(2024, 1, 2), 2, 0, true},
        {"ten ticks", false, day(2024, 1, 1), day(2024, 1, 2), 0, 10, false},
        {"eleven ticks", false, day(2024, 1, 1), day(2024, 1, 2), 0, 11, true},
    };
    for (const Case &c : cases) {
        QWidget form;
        // On a form the pickers may sit in a panel; the container test sees direct children only.
        QWidget *panel = c.onForm ? new QWidget(&form) : &form;
        auto *start = new QDateEdit(c.from, panel);
        start->setObjectName(QStringLiteral("dtpStartDate"));
        auto *end = new QDateEdit(c.to, panel);
        end->setObjectName(QStringLiteral("dtpEndDate"));
        auto *criterion = new QLineEdit(QStringLiteral("SKU1"), panel);
        criterion->setObjectName(QStringLiteral("edtSKU"));
        for (int i = 0; i < c.ticks; ++i)
            (new QCheckBox(panel))->setChecked(true);

        messages->clear();
        messages->answer(mrNo);
        // The call wants minimum + 1 criteria: a minimum of 0 wants one, which the filled fields
        // provide, and 2 wants three, which they do not.
        const bool result = c.onForm ? core.ConfirmLongSearchOnForm(&form, c.minimum + 1)
                                     : core.ConfirmLongSearch(&form, c.minimum + 1);
        EXPECT_EQ(messages->count(), c.asks ? 1 : 0) << c.label;
        EXPECT_EQ(result, !c.asks) << c.label;
        if (c.asks) {
            EXPECT_EQ(messages->last(), question) << c.label;
            EXPECT_EQ(messages->shown()[0].buttons, TMsgDlgButtons::mbYesNo) << c.label;
        }
    }

    // Yes lets the search run; the setting turns the question off.
    QWidget form;
    messages->clear();
    messages->answer(mrYes);
    EXPECT_TRUE(core.ConfirmLongSearch(&form, 1));
    EXPECT_EQ(messages->count(), 1);
    core.SetHideSearchCriteriaPopup(true);
    EXPECT_TRUE(core.ConfirmLongSearch(&form, 1));
    EXPECT_TRUE(core.ConfirmLongSearchOnForm(&form, 1));
    // The count is not cleared after the first question, so a count still at 1 proves that neither
    // later call asked.
    EXPECT_EQ(messages->count(), 1);
}

TEST(CoreSearches, CombosCountAsCriteriaByNameAndText)
{
    TCore core(nullptr);
    ScopedScriptedMessages messages;
    // Name and text decide together: "Last 7 days" counts as a criterion in cmbCreated but not in
    // cmbDateRange. A custom range in cmbCreated does not count and is judged by its span instead,
    // where 1 to 31 January is 30 days and asks.
    const struct {
        const char *name;
        const char *text;
        bool editable;
        bool counts; // one criterion
        bool asksForSpan;
    } cases[] = {
        {"cmbClient", "Client three", false, true, false},
        {"cmbClient", "[all]", false, false, false},
        {"cmbClient", "<SHOW ALL>", false, false, false},
        {"cmbDateRange", "Last 7 days", false, false, false},
        {"cmbCreated", "Last 7 days", false, true, false},
        {"cmbCreated", "01/01/2024 - 31/01/2024: 31 days", false, false, true},
        {"cmbQuickDate", "01/01/2024 - 30/01/2024: 30 days", true, false, false},
    };
    for (const auto &c : cases) {
        QWidget form;
        auto *combo = new QComboBox(&form);
        combo->setObjectName(QString::fromLatin1(c.name));
        combo->setEditable(c.editable);
        // The first item added to an empty combo becomes the current one, so no separate selection
        // is needed.
        combo->addItem(QString::fromLatin1(c.text));
        // With one criterion wanted, a combo that counts is enough to keep the search quiet.
        messages->clear();
        core.ConfirmLongSearchOnForm(&form, 1);
        EXPECT_EQ(messages->count(), c.counts ? 0 : 1) << c.name << " " << c.text;
        // With none wanted only the span of a custom range can make it ask.
        messages->clear();
        core.ConfirmLongSearch(&form, 0);
        EXPECT_EQ(messages->count(), c.asksForSpan ? 1 : 0) << c.name << " " << c.text;
    }
}
