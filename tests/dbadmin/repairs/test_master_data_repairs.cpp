/*
 * Checks the master-data repairs, the slotting-rule import and the maintenance screen that starts
 * them, each test on a database of its own. The first fixture opens that database and shares one
 * query between the repair object, the helpers and the checks; the second adds a building with 45
 * bins and writes CSV files for the import. Tests set up rows, run a repair, and compare return
 * value, log, dialogs and stored rows, often running it twice to show that the second run changes
 * nothing. Several also check that no transaction stays open.
 */
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/db/uSchemaProbes.h"
#include "core/shell/udmMain.h"
#include "dbadmin/uMasterDataRepairButtons.h"
#include "dbadmin/repairs/uMasterDataRepairs.h"
#include "dbadmin/repairs/uSlottingRulesImport.h"
#include "dbadmin/ufrmDatabaseMaintenance.h"
#include "pgtest.h"
#include "platform/db/pgquery.h"
#include "scriptedmessages.h"
#include "testdb.h"
#include "testhelpers.h"

#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// Accepted by the reset, unlike the four-character value tried further down. Messages and log
// lines are also searched for it, because the repair must not show it.
const QString ResetValue = QStringLiteral("Reset@2026a");

// The repairs on a database of their own, made from the template.
class MasterDataRepairsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        name = testdb::createTemplateDatabase("mdrep");
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        // The database name is set after the general connection settings and before Open, so that
        // the test's own database is the one opened.
        dm->dbMain().SetDatabase(QString::fromStdString(name));
        dm->dbMain().Open();
        query = std::make_unique<TPgQuery>(&dm->dbMain(), nullptr);
        repairs = std::make_unique<TCMasterDataRepairs>(*gCore, *query);
        repairs->OnLogLine = [this](const QString &text) { log << text; };
    }
    void TearDown() override
    {
        // Taken down in reverse order: the repair object uses the query, and the query uses the
        // data module's connection.
        repairs.reset();
        query.reset();
        dm.reset();
    }

    void sql(const QString &text, const TSqlParams &params = {}) { RunSQL(*query, text, params); }
    int count(const QString &text, const TSqlParams &params = {}) { return SelectInt(*query, text, params); }
    void setResetPassword(const QString &value)
    {
        // Deleting first keeps a single row for the key, so a test can change the value as often
        // as it likes.
        sql("Delete From SYSTEMKEYS Where KEY_NAME = 'OPERATOR_RESET_PASSWORD'");
        sql("Insert Into SYSTEMKEYS (KEY_NAME, KEY_TYPE, KEY_VALUE) Values ('OPERATOR_RESET_PASSWORD', 'General', :V)",
            {{"V", value}});
    }
    // Two operators and one user of another level, no other operator.
    void makeUsers()
    {
        // The template may already have these levels, so each is added only if missing.
        for (int level : {10, 20})
            sql("Insert Into ACCESSLEVELS (ACCESSLEVELID, ACCESSLEVELNAME, ACCESSLEVELRANK, CREATEUID) "
                "Select :ID, :NAME, 5, 0 Where Not Exists (Select 1 From ACCESSLEVELS Where ACCESSLEVELID = :ID)",
                {{"ID", level}, {"NAME", QStringLiteral("Level %1").arg(level)}});
        // Level 20 is the one the reset works on. Moving its existing users to level 10 leaves
        // exactly the two added below, which makes the expected count 2.
        sql("Update SYSUSERS Set ACCESSLEVELID = 10 Where ACCESSLEVELID = 20");
        // 9101 and 9102 get level 20, 9103 gets level 10. Each hash has its own salt, so the
        // stored texts differ although the password is the same.
        for (int uid : {9101, 9102, 9103})
            sql("Insert Into SYSUSERS (UID, USERNO, USERNAME, USERSURNAME, ACCESSLEVELID, USERPASSWORD) "
                "Values (:UID, :NO, 'Test', 'User', :LEVEL, crypt('Old#pass1', gen_salt('bf')))",
                {{"UID", uid}, {"NO", QString::number(uid)}, {"LEVEL", uid == 9103 ? 10 : 20}});
    }
    // The check the login and the password change make.
    bool verifies(int uid, const QString &password)
    {
        // crypt takes the salt from the stored hash, so hashing the right password again gives the
        // same text. An unknown user counts 0 and gives false.
        return count("Select count(*) From SYSUSERS Where UID = :UID And crypt(:P, USERPASSWORD) = USERPASSWORD",
                     {{"UID", uid}, {"P", password}}) == 1;
    }
    // Returns the stored hash itself. Comparing it before and after a run also catches a password
    // that was hashed again with a new salt, which verifies() would not notice.
    QString passwordOf(int uid)
    {
        // The query is shared, so an earlier result is closed before the statement is replaced.
        query->Close();
        query->SetSQL("Select USERPASSWORD From SYSUSERS Where UID = :UID");
        query->ParamByName("UID").SetAsInteger(uid);
        query->Open();
        const QString value = query->Fields(0).AsString();
        query->Close();
        return value;
    }
    // Orders given the same destNo share a destination; name2 is there to make two of them differ.
    void addOrder(int id, const QString &destNo, const QString &name2 = QString())
    {
        sql("Insert Into ORDERHEADER (ORDERID, ORDERNO, DESTNO, DESTNAME1, DESTNAME2, DESTADDRESS1, DESTCITY) "
            "Values (:ID, :NO, :DEST, 'Name one', :NAME2, 'Street 1', '')",
            {{"ID", id}, {"NO", QStringLiteral("MDR%1").arg(id)}, {"DEST", destNo}, {"NAME2", name2}});
    }

    std::string name;
    std::unique_ptr<TdmMain> dm;
    std::unique_ptr<TPgQuery> query;
    std::unique_ptr<TCMasterDataRepairs> repairs;
    QStringList log;
};

TEST_F(MasterDataRepairsTest, ResetPasswordsChangesOperatorsOnceAndTheResetValueLogsIn)
{
    TestSession session(0, {"Users_ResetPassword"});
    makeUsers();
    setResetPassword(ResetValue);
    ScopedScriptedMessages messages;
    EXPECT_EQ(repairs->ResetPasswords(), 2);
    EXPECT_EQ(log, (QStringList{"2 user(s) updated", "DONE"}));
    EXPECT_TRUE(verifies(9101, ResetValue));
    EXPECT_TRUE(verifies(9102, ResetValue));
    // 9103 is not at the operator level and keeps the old password.
    EXPECT_TRUE(verifies(9103, "Old#pass1"));
    EXPECT_EQ(messages->shown().size(), 2); // the question and "Commit transaction?"
    // Neither the dialogs nor the log may reveal the new password.
    for (const auto &m : messages->shown())
        EXPECT_FALSE(m.text.contains(ResetValue));
    for (const QString &line : log)
        EXPECT_FALSE(line.contains(ResetValue));

    log.clear();
    // Operators who already have the reset value are left out of the second run, so the count is 0
    // and the hash stays the same to the letter.
    const QString before = passwordOf(9101);
    EXPECT_EQ(repairs->ResetPasswords(), 0);
    EXPECT_EQ(log, (QStringList{"0 user(s) updated", "DONE"}));
    EXPECT_EQ(passwordOf(9101), before);
    EXPECT_FALSE(dm->dbMain().InTransaction());
}

TEST_F(MasterDataRepairsTest, NoToCommitLeavesEveryPassword)
{
    TestSession session(0, {"Users_ResetPassword"});
    makeUsers();
    setResetPassword(ResetValue);
    const QString before = passwordOf(9101);
    ScopedScriptedMessages messages;
    // Answers are used in the order given: Yes to the reset question, then No to the commit.
    messages->answer(mrYes);
    messages->answer(mrNo);
    // The result counts the users updated before the commit question, so it is 2 even though No
    // then undoes the change.
    EXPECT_EQ(repairs->ResetPasswords(), 2);
    EXPECT_EQ(messages->last(), "Commit transaction?");
    EXPECT_EQ(passwordOf(9101), before);
    EXPECT_TRUE(verifies(9102, "Old#pass1"));
    EXPECT_FALSE(dm->dbMain().InTransaction());
}

TEST_F(MasterDataRepairsTest, ResetPasswordsRefusesWithoutAUsableValueOrTheRight)
{
    makeUsers();
    // A key without a value, a value that is too weak, and a good value without the user right.
    const struct {
        QString value;
        QStringList rights;
    } cases[] = {{QString(), {"Users_ResetPassword"}},
                 {"Ab1!", {"Users_ResetPassword"}},
                 {ResetValue, {}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        // The session lasts for one round of the loop, so each case runs with its own rights.
        TestSession session(1, c.rights);
        setResetPassword(c.value);
        ScopedScriptedMessages messages;
        EXPECT_EQ(repairs->ResetPasswords(), -1);
        // One error and nothing else: the refusal comes before the reset question is asked.
        ASSERT_EQ(messages->count(), 1);
        EXPECT_EQ(messages->shown()[0].type, TMsgDlgType::mtError);
        EXPECT_TRUE(verifies(9101, "Old#pass1"));
    }
}

TEST_F(MasterDataRepairsTest, TheDictionaryIsRewrittenOnceAndAFailedInsertKeepsTheOldRows)
{
    // Leaves OLDNAME as the only dictionary row, so the counts below do not depend on the
    // template.
    sql("Delete From SYSTEMKEYS Where KEY_TYPE = 'Dictionary'");
    sql("Insert Into SYSTEMKEYS (KEY_NAME, KEY_TYPE, KEY_VALUE) Values ('OLDNAME', 'Dictionary', 'Old')");
    // A constraint that the fifth new row breaks.
    sql("Alter Table SYSTEMKEYS Add Constraint CK_MDR Check (KEY_NAME <> 'STYLEDESC')");
    // The error is caught and logged by the repair instead of reaching the test.
    repairs->InsertDictionaryItems();
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].contains("CK_MDR", Qt::CaseInsensitive)) << log[0].toStdString();
    // The one row left is OLDNAME: the removal of the old rows and the four inserts before the
    // failing one were rolled back together.
    EXPECT_EQ(count("Select count(*) From SYSTEMKEYS Where KEY_TYPE = 'Dictionary'"), 1);
    EXPECT_EQ(count("Select count(*) From SYSTEMKEYS Where KEY_NAME = 'OLDNAME'"), 1);
    EXPECT_FALSE(dm->dbMain().InTransaction());

    sql("Alter Table SYSTEMKEYS Drop Constraint CK_MDR");
    log.clear();
    repairs->InsertDictionaryItems();
    EXPECT_EQ(log, QStringList{"Dictionary items inserted"});
    // Fifteen new rows and no OLDNAME, so the old dictionary is replaced and not added to.
    EXPECT_EQ(count("Select count(*) From SYSTEMKEYS Where KEY_TYPE = 'Dictionary'"), 15);
    EXPECT_EQ(count("Select count(*) From SYSTEMKEYS Where KEY_TYPE = 'Dictionary' And KEY_NAME = 'ITEMATT1' "
                    "And KEY_VALUE = 'Grade' And KEY_DESC = 'Product grade(A, B or C)'"),
              1);
    EXPECT_EQ(count("Select count(*) From SYSTEMKEYS Where KEY_TYPE = 'Dictionary' And KEY_NAME = 'ITEMATT5' "
                    "And KEY_VALUE = '[none]' And KEY_DESC Is Null"),
              1);

    // A rewrite would remove this extra row. The count of 16, the 15 items and this one, shows
    // that the second run touched nothing.
    sql("Insert Into SYSTEMKEYS (KEY_NAME, KEY_TYPE, KEY_VALUE) Values ('EXTRA', 'Dictionary', 'Kept')");
    log.clear();
    repairs->InsertDictionaryItems();
    EXPECT_EQ(log, QStringList{"Dictionary update already applied"});
    EXPECT_EQ(count("Select count(*) From SYSTEMKEYS Where KEY_TYPE = 'Dictionary'"), 16);
}

TEST_F(MasterDataRepairsTest, OrdersWithOneNewDestinationMakeOneLocation)
{
    // The last argument, 7, is the user expected in CREATEUID below.
    TestSession session(0, {}, {}, 7);
    sql("Delete From LOCATIONS Where LOCATIONNO In ('MDR-NEW', 'MDR-OLD')");
    sql("Insert Into LOCATIONS (LOCATIONID, LOCATIONNO) Values (nextval('gen_locationid'), 'MDR-OLD')");
    const int before = count("Select count(*) From LOCATIONS");
    // Two orders share the new destination but differ in the second name, and the third names a
    // location that already exists.
    addOrder(990001, "MDR-NEW");
    addOrder(990002, "MDR-NEW", "second");
    addOrder(990003, "MDR-OLD");
    const int made = repairs->InsertLocationsFromOrders();
    EXPECT_EQ(log.first(), "Inserting locations from orders...");
    EXPECT_EQ(log.last(), "DONE");
    // The demo's own orders may add theirs; ours add exactly one.
    EXPECT_EQ(count("Select count(*) From LOCATIONS Where LOCATIONNO = 'MDR-NEW'"), 1);
    EXPECT_EQ(count("Select count(*) From LOCATIONS Where LOCATIONNO = 'MDR-OLD'"), 1);
    // The return value must equal the growth of the table, whatever the template's own orders add.
    EXPECT_EQ(count("Select count(*) From LOCATIONS"), before + made);
    // LOCATIONNAME2 is NULL, so the location was filled from order 990001 and not from 990002,
    // whose second name is "second".
    EXPECT_EQ(count("Select count(*) From LOCATIONS Where LOCATIONNO = 'MDR-NEW' And LOCATIONTYPEID = 2 "
                    "And LOCATIONNAME1 = 'Name one' And LOCATIONNAME2 Is Null And ADDRESS1 = 'Street 1' "
                    "And ADDRESS3 Is Null And CREATEUID = 7"),
              1);
    EXPECT_FALSE(dm->dbMain().InTransaction());

    log.clear();
    // Every destination has its location by now, so nothing is left to add.
    EXPECT_EQ(repairs->InsertLocationsFromOrders(), 0);
}

TEST_F(MasterDataRepairsTest, NoOrdersSaysSo)
{
    sql("Delete From ORDERHEADER");
    EXPECT_EQ(repairs->InsertLocationsFromOrders(), 0);
    // Without orders the repair ends early, and no DONE follows.
    EXPECT_EQ(log, (QStringList{"Inserting locations from orders...", "No orders found?!"}));
}

TEST_F(MasterDataRepairsTest, PrintOptionsBecomeTheTwoFlagsAndTheColumnMayBeDropped)
{
    // The repair reads a column that the template's table lacks, so the test adds it.
    sql("Alter Table ORDERHEADER Add Column PRINTOPTIONS varchar(10)");
    // The fourth character sets the despatch note flag and the fifth the consignment note flag.
    // "0001" ends before the fifth, giving 1 and 0; "1" is too short for both and gives 0 and 0.
    const struct {
        int id;
        QString options;
        int despatch, consignment;
    } cases[] = {{990011, "00011", 1, 1}, {990012, "0001", 1, 0}, {990013, "00001", 0, 1}, {990014, "1", 0, 0}};
    for (const auto &c : cases) {
        addOrder(c.id, "MDR-P");
        // Both flags start at 9, so an expected 0 can only come from the repair having written it.
        sql("Update ORDERHEADER Set PRINTOPTIONS = :P, PRINTDESPATCHNOTE = 9, PRINTCONSIGNMENTNOTE = 9 "
            "Where ORDERID = :ID",
            {{"P", c.options}, {"ID", c.id}});
    }
    ScopedScriptedMessages messages;
    // Orders from the template would have NULL in the new column; only the four with options are
    // counted. With false the column stays and no question is asked.
    EXPECT_EQ(repairs->SetDespatchReportOptions(false), 4);
    EXPECT_EQ(messages->count(), 0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.options.toStdString());
        EXPECT_EQ(count("Select PRINTDESPATCHNOTE From ORDERHEADER Where ORDERID = :ID", {{"ID", c.id}}),
                  c.despatch);
        EXPECT_EQ(count("Select PRINTCONSIGNMENTNOTE From ORDERHEADER Where ORDERID = :ID", {{"ID", c.id}}),
                  c.consignment);
    }
    EXPECT_TRUE(ColumnExists(*query, "ORDERHEADER", "PRINTOPTIONS"));

    messages->answer(mrNo);
    // Answering No keeps the column, so the next call can ask again.
    repairs->SetDespatchReportOptions(true);
    EXPECT_EQ(messages->last(), "Drop the PrintOptions field on ORDERHEADER?");
    EXPECT_TRUE(ColumnExists(*query, "ORDERHEADER", "PRINTOPTIONS"));

    messages->answer(mrYes);
    log.clear();
    repairs->SetDespatchReportOptions(true);
    EXPECT_EQ(log.last(), "DONE");
    EXPECT_TRUE(log.contains("ORDERHEADER.PRINTOPTIONS field deleted"));
    EXPECT_FALSE(ColumnExists(*query, "ORDERHEADER", "PRINTOPTIONS"));

    log.clear();
    // Once the column is gone there is nothing to read, so the repair returns 0 with a single log
    // line and no DONE.
    EXPECT_EQ(repairs->SetDespatchReportOptions(true), 0);
    EXPECT_EQ(log, QStringList{"ORDERHEADER.PRINTOPTIONS field already removed"});
    EXPECT_FALSE(dm->dbMain().InTransaction());
}

TEST_F(MasterDataRepairsTest, TheStyleListStoresNothing)
{
    sql("Delete From PRODUCTMASTER Where SKUNO = '000123'");
    const int products = count("Select count(*) From PRODUCTMASTER");
    repairs->ListConcatenatedStyles();
    // One line for each product, plus the heading and DONE.
    EXPECT_EQ(log.size(), products + 2);
    EXPECT_EQ(log.first(), "Checking for concatenated styles...");
    EXPECT_EQ(log.last(), "DONE");
}

TEST_F(MasterDataRepairsTest, TheScreenShowsTheButtonsAndRunsThem)
{
    TfrmDatabaseMaintenance form;
    const struct {
        const char *tab, *button, *caption;
    } rows[] = {{"tsFunctions", "btnResetPasswords", "Reset passwords"},
                {"tsOnceOffUpdates2", "btnDictionary", "Insert new dictionary items"},
                {"tsOnceOffUpdates3", "btnInsertLocations", "Insert locations from orders"},
                {"tsOnceOffUpdates3", "btnStyleDecompile", "Split style into style,colour,size"},
                {"tsOnceOffUpdates3", "btnSetDespatchReportFields", "Set despatch report options"},
                {"tsOnceOffUpdates3", "btnImportSlottingRules", "Import slotting rules"},
                {"TabSheet1", "btnExternalBlobsIntFiles", "Externalize Blobs for IntFiles"}};
    for (const auto &r : rows) {
        // The button is looked up below its tab and not in the whole form, so a button on the
        // wrong tab fails the test.
        QWidget *tab = child<QWidget>(&form, r.tab);
        ASSERT_TRUE(tab);
        auto *button = child<QPushButton>(tab, r.button);
        ASSERT_TRUE(button) << r.button;
        EXPECT_EQ(button->text(), r.caption);
    }
    auto *drop = child<QCheckBox>(&form, "chkDropPrintOptions");
    ASSERT_TRUE(drop);
    EXPECT_EQ(drop->text(), "Drop PrintOptions field");
    EXPECT_FALSE(drop->isChecked());

    // With GROUPNO present the dictionary counts as already inserted, which gives the click a
    // known one-line result.
    sql("Insert Into SYSTEMKEYS (KEY_NAME, KEY_TYPE, KEY_VALUE) Select 'GROUPNO', 'Dictionary', 'Group' "
        "Where Not Exists (Select 1 From SYSTEMKEYS Where KEY_TYPE = 'Dictionary' And KEY_NAME = 'GROUPNO')");
    child<QPushButton>(&form, "btnDictionary")->click();
    // The screen writes to its own memo; the fixture's log receives nothing from it.
    EXPECT_EQ(form.mmMain()->toPlainText().trimmed(), "Dictionary update already applied");
}

// A building MDRB with bins MDRB0001 .. MDRB0045 on the test's own database.
class SlottingRulesImportTest : public MasterDataRepairsTest
{
protected:
    void SetUp() override
    {
        MasterDataRepairsTest::SetUp();
        // nextval here and currval below tie the area to this building and the bins to that area.
        // currval returns the last number drawn on the same connection, so the three inserts must
        // keep this order.
        sql("Insert Into BUILDINGS (BUILDINGID, BUILDINGNO) Values (nextval('gen_buildingid'), 'MDRB')");
        sql("Insert Into AREAS (AREAID, AREANO, BUILDINGID) Values (nextval('gen_areaid'), 'MDRA', "
            "currval('gen_buildingid'))");
        // Padding to four digits turns 7 into MDRB0007, eight characters long, the length the
        // import demands of a bin number.
        sql("Insert Into BINS (BINID, BINNO, AREAID) Select nextval('gen_binid'), 'MDRB' || lpad(n::text, 4, '0'), "
            "currval('gen_areaid') From generate_series(1, 45) n");
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without
        // its folder.
        ASSERT_TRUE(dir.isValid());
    }
    int binID(int n)
    {
        // Pads n the same way as the insert in SetUp: width 4, base 10, filled with zeros.
        return count("Select BINID From BINS Where BINNO = :NO", {{"NO", QStringLiteral("MDRB%1").arg(n, 4, 10, QChar('0'))}});
    }
    // Target type 3 means that TARGETID holds a bin's id.
    void addRule(int n, const QString &formula)
    {
        sql("Insert Into ITEMRULES (RULEID, TARGETTYPE, TARGETID, RULEENABLED, RULEFORMULA) "
            "Values (nextval('gen_ruleid'), 3, :BIN, 1, :F)",
            {{"BIN", binID(n)}, {"F", formula}});
    }
    int rules(int n) { return count("Select count(*) From ITEMRULES Where TARGETTYPE = 3 And TARGETID = :BIN", {{"BIN", binID(n)}}); }
    // A line of 24 fields.
    static QString line(const QString &building, const QString &bin, const QString &enabled, const QString &formula)
    {
        // Only the building, bin, enabled flag and formula are filled; the other twenty fields
        // stay empty. Nothing is quoted, so a comma inside a formula would shift the fields.
        QStringList fields(24);
        fields[0] = building;
        fields[1] = bin;
        fields[2] = enabled;
        fields[23] = formula;
        return fields.join(',');
    }
    QString file(const QStringList &lines)
    {
        // The counter gives each file a new name, so a test that writes several never overwrites
        // one.
        const QString path = dir.filePath(QStringLiteral("rules%1.csv").arg(++files));
        QFile f(path);
        // ASSERT_TRUE cannot be used in a function that returns a value, hence EXPECT_TRUE. The
        // file is flushed and closed when f goes out of scope, before the caller imports it.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write((lines.join("\r\n") + "\r\n").toUtf8());
        return path;
    }
    // Returns the text of the exception that ended the import, or a null string if it ran through.
    QString failureOf(const QString &path)
    {
        TCSlottingRulesImport import(*gCore, *query);
        try {
            import.Import(path);
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    }

    QTemporaryDir dir;
    int files = 0;
};

TEST_F(SlottingRulesImportTest, AnEmptyFormulaDisablesAnExistingRuleAndAddsNoNewOne)
{
    addRule(1, "(pr.styleno = 'A')");
    // The heading has only three fields and must be skipped. Then come an empty formula for a bin
    // with a rule, one for a bin without, a lower-case "y" with a formula that needs tidying, and
    // an eight-character bin number that does not exist.
    const QString path = file({"Building no,Bin no,Enabled", line("MDRB", "MDRB0001", "Y", ""),
                               line("MDRB", "MDRB0002", "Y", ""), line("MDRB", "MDRB0003", "y", "pr.styleno in ('B'|'C')) tail"),
                               line("MDRB", "NOBIN001", "Y", "(pr.styleno = 'A')")});
    TCSlottingRulesImport import(*gCore, *query);
    const TSlottingRulesCounts counts = import.Import(path);
    // The unknown bin is counted and the import goes on, unlike the errors that end it in the
    // tests below.
    EXPECT_EQ(counts.BinErrors, 1);
    EXPECT_EQ(counts.Inserted, 1);
    EXPECT_EQ(counts.Updated, 1);
    // The rule is switched off although its line says "Y": an empty formula overrides the flag.
    EXPECT_EQ(count("Select count(*) From ITEMRULES Where TARGETID = :BIN And RULEENABLED = 0 And RULEFORMULA = ''",
                    {{"BIN", binID(1)}}),
              1);
    EXPECT_EQ(rules(2), 0);
    // "pr.styleno in ('B'|'C')) tail" is stored as "pr.styleno in ('B','C')". The bar stands for a
    // comma, which would split the field in the CSV file, and everything after the bracket that
    // closes the list is cut off.
    EXPECT_EQ(count("Select count(*) From ITEMRULES Where TARGETID = :BIN And RULEENABLED = 1 "
                    "And RULEFORMULA = 'pr.styleno in (''B'',''C'')'",
                    {{"BIN", binID(3)}}),
              1);
    EXPECT_FALSE(dm->dbMain().InTransaction());
}

TEST_F(SlottingRulesImportTest, AnInvalidFormulaOnLine40ImportsNothingAndNamesItsBin)
{
    QStringList lines;
    // All 45 bins get a line, and only the 40th names a column that does not exist.
    for (int n = 1; n <= 45; ++n)
        lines << line("MDRB", QStringLiteral("MDRB%1").arg(n, 4, 10, QChar('0')), "Y",
                      n == 40 ? "(nosuchcolumn = 1)" : "(pr.styleno = 'A')");
    EXPECT_EQ(failureOf(file(lines)), "Error with Bin no MDRB0040\n\nThe rule formula is invalid");
    // The 39 good lines before the error are undone as well; the import is all or nothing.
    EXPECT_EQ(count("Select count(*) From ITEMRULES Where TARGETTYPE = 3"), 0);
    EXPECT_FALSE(dm->dbMain().InTransaction());
}

TEST_F(SlottingRulesImportTest, BadLinesEndTheImportWithTheirReason)
{
    const struct {
        QString line, failure;
    } cases[] = {
        {line("", "MDRB0001", "Y", ""), "Error with Bin no MDRB0001\n\nBuilding number cannot be blank"},
        {line("MDRB", "", "Y", ""), "Error with Bin no \n\nBin number cannot be blank"},
        {line("MDRB", "MDRB001", "Y", ""), "Error with Bin no MDRB001\n\nInvalid bin number - not 8 characters long"},
        {line("NOPE", "MDRB0001", "Y", ""), "Error with Bin no MDRB0001\n\nBuilding does not exist"},
        {line("MDRB", "MDRB0001", "Y", "(pr.styleno = 'A;')"),
         "Error with Bin no MDRB0001\n\nThe rule formula is invalid"},
        {line("MDRB", "MDRB0001", "Y", "(pr.styleno = 'A' -- x)"),
         "Error with Bin no MDRB0001\n\nThe rule formula is invalid"},
        {line("MDRB", "MDRB0001", "Y", "(pr.styleno = 'A' /* x */)"),
         "Error with Bin no MDRB0001\n\nThe rule formula is invalid"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        // A good line for bin 2 comes first, so that every failure has something to undo.
        EXPECT_EQ(failureOf(file({line("MDRB", "MDRB0002", "Y", "(pr.styleno = 'A')"), c.line})), c.failure);
        EXPECT_EQ(rules(2), 0);
    }
    // No line changed the bins themselves; all 45 are still there.
    EXPECT_EQ(count("Select count(*) From BINS Where BINNO Like 'MDRB%'"), 45);
}

TEST_F(SlottingRulesImportTest, TheButtonImportsTheChosenFileAndReportsTheCounts)
{
    TfrmDatabaseMaintenance form;
    const QString path = file({line("MDRB", "MDRB0005", "Y", "(pr.styleno = 'A')")});
    // The file chooser is a global hook, so the old one is kept to be put back at the end.
    const auto saved = gChooseSlottingRulesFile;
    QString chosen = path;
    // Takes the place of the file dialog. It captures chosen by reference, so changing the
    // variable later changes what the next click gets.
    gChooseSlottingRulesFile = [&chosen](TfrmDatabaseMaintenance &) { return chosen; };
    ScopedScriptedMessages messages;
    child<QPushButton>(&form, "btnImportSlottingRules")->click();
    EXPECT_EQ(messages->last(), "Bin errors: 0\nRules inserted: 1\nRules updated: 0");
    EXPECT_EQ(form.mmMain()->toPlainText().trimmed(), "DONE");
    // An empty path means that no file was chosen; the second click must then end without a
    // message.
    chosen.clear();
    messages->clear();
    child<QPushButton>(&form, "btnImportSlottingRules")->click();
    EXPECT_EQ(messages->count(), 0);
    // Must be restored before the test ends, since the lambda refers to a local variable that is
    // about to disappear.
    gChooseSlottingRulesFile = saved;
    EXPECT_EQ(rules(5), 1);
}

TEST_F(MasterDataRepairsTest, InterfaceFilesMoveOutOfTheDatabaseAndReferencesAreLeftAlone)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // The blob folder lies one level below the temporary root, so a file written beside it would
    // still be found by the search further down.
    const QString base = root.filePath("blobs");
    ASSERT_TRUE(QDir().mkpath(base));
    sql("Delete From INTFILEHISTORY");
    sql("Delete From INTFILES");
    // Both settings are cleared and then only the storage switch is turned on, so the first run
    // finds the folder missing.
    sql("Delete From SYSTEMKEYS Where KEY_NAME In ('EXTERNAL_INTFILES_BLOB_STORAGE', 'EXTERNAL_INTFILES_BLOB_PATH')");
    sql("Insert Into SYSTEMKEYS (KEY_NAME, KEY_TYPE, KEY_VALUE) Values ('EXTERNAL_INTFILES_BLOB_STORAGE', 'General', "
        "'True')");
    // Text starting with "@" is a reference to a file outside the database. 991 and 992 hold
    // contents, one of them empty; 993 and 994 are already references and must stay as they are.
    const struct {
        int id;
        QVariant data;
    } rows[] = {{991, "hello"}, {992, ""}, {993, "@../x"}, {994, "@2026\\01_JAN\\KEPT.TXT"}};
    for (const auto &r : rows)
        sql("Insert Into INTFILES (INTFILEID, FILEDATA, STATUSID) Values (:ID, :DATA, 1800)",
            {{"ID", r.id}, {"DATA", r.data}});

    // Without the folder setting nothing is stored.
    EXPECT_EQ(repairs->ExternalizeIntFileBlobs(), -1);
    EXPECT_EQ(count("Select count(*) From INTFILES Where FILEDATA = 'hello'"), 1);
    EXPECT_EQ(count("Select count(*) From INTFILEHISTORY"), 0);
    EXPECT_FALSE(dm->dbMain().InTransaction());

    sql("Insert Into SYSTEMKEYS (KEY_NAME, KEY_TYPE, KEY_VALUE) Values ('EXTERNAL_INTFILES_BLOB_PATH', 'General', :P)",
        {{"P", base}});
    log.clear();
    // The empty file counts too: 991 and 992 are moved, 993 and 994 are not.
    EXPECT_EQ(repairs->ExternalizeIntFileBlobs(), 2);
    EXPECT_EQ(log, (QStringList{"Selecting from intfiles...", "Processing records...",
                                "DONE. Exported 2 integration docs."}));
    EXPECT_EQ(count("Select count(*) From INTFILES Where FILEDATA Like '@%' And INTFILEID In (991, 992)"), 2);
    EXPECT_EQ(count("Select count(*) From INTFILES Where INTFILEID = 993 And FILEDATA = '@../x'"), 1);
    EXPECT_EQ(count("Select count(*) From INTFILES Where INTFILEID = 994 And FILEDATA = '@2026\\01_JAN\\KEPT.TXT'"), 1);
    // One history row for each file moved; the table was emptied at the start.
    EXPECT_EQ(count("Select count(*) From INTFILEHISTORY Where TRANDESC = 'Contents Updated'"), 2);

    QStringList written;
    // Searches from the root and not from the blob folder, to catch files that ended up outside
    // it.
    QDirIterator it(root.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        written << it.next();
    ASSERT_EQ(written.size(), 2);
    for (const QString &path : written)
        EXPECT_TRUE(path.startsWith(base + "/")) << path.toStdString();
    QString contents;
    QString full;
    // Reading through the core follows the new reference, which shows that the moved contents can
    // still be reached.
    gCore->ReadIntFileData(*query, 991, contents, full);
    EXPECT_EQ(contents, "hello");

    log.clear();
    // All four rows are references now, so a second run exports nothing.
    EXPECT_EQ(repairs->ExternalizeIntFileBlobs(), 0);
    EXPECT_EQ(log.last(), "DONE. Exported 0 integration docs.");
}

} // namespace
