/*
 * Drives TImport::ProcessFile against a live PostgreSQL database and checks what it leaves in
 * logfiles and logdetail. Test methods are registered by name, a file type row names one of them,
 * and ProcessFile looks it up and hands it the lines. The methods note their input in gSeen and
 * mark the file row before they may throw, so the tests can tell what ran from what was kept. The
 * last test leaves files aside and checks the list of published method names.
 */
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/shell/udmMain.h"
#include "imports/engine/uImport.h"
#include "imports/engine/uImportError.h"
#include "pgtest.h"
#include "platform/db/pgquery.h"
#include "testdb.h"
#include "testhelpers.h"
#include "testvalues.h"

#include <memory>
#include <string>

namespace {

// Inputs the test line method saw, in order.
QStringList gSeen;

// "fail:<text>" raises the text; anything else imports.
bool TestLine(TImport &import, int, const QString &input)
{
    gSeen << input;
    return import.RunLineMethod([&] {
        // Written inside the line's transaction, so a failure must undo it.
        RunSQL(import.WriteQuery(), QStringLiteral("update LOGFILES set INTEGRATIONTYPE = 'touched' where LOGFILEID = 9101"));
        if (input.startsWith(QLatin1String("fail:")))
            throw EImportError(input.mid(5));
    });
}

// Passes the lines through RunFileLines and lets an exception end the walk, so lines behind the
// failing one are not seen. The accept argument is fixed by the registered lambda; acceptOnError
// is the caller's flag and is touched only on failure.
bool TestFile(TImport &import, int logFileID, bool &acceptOnError, bool accept)
{
    return import.RunFileLines(logFileID, [&](const TLogLine &line) {
        gSeen << line.InputLine;
        RunSQL(import.WriteQuery(), QStringLiteral("update LOGFILES set INTEGRATIONTYPE = 'touched' where LOGFILEID = :ID"),
               {{QStringLiteral("ID"), logFileID}});
        if (line.InputLine.startsWith(QLatin1String("fail:"))) {
            // Set before the throw, as nothing after it runs; the flag is a reference to the
            // caller's variable and so outlives the unwinding.
            acceptOnError = accept;
            throw EImportError(line.InputLine.mid(5));
        }
    });
}

struct TCountingProgress : TImportProgress
{
    int Steps = -1;
    int Stepped = 0;
    void Start(int steps) override { Steps = steps; }
    void Step() override { ++Stepped; }
};

// File 9101 of type 9101; the type's process type and method are set per test.
class ImportTest : public ::testing::Test
{
protected:
    // Methods are registered by name outside any TImport, so once for the suite is enough. An
    // entry holds a kind, a line method and a file method; the slot that does not fit the kind
    // stays empty.
    static void SetUpTestSuite()
    {
        RegisterImportMethod(QStringLiteral("TestImportLine"), {TImportKind::Line, TestLine, {}});
        RegisterImportMethod(QStringLiteral("TestImportFile"),
                             {TImportKind::File, {}, [](TImport &i, int id, bool &a) { return TestFile(i, id, a, false); }});
        RegisterImportMethod(QStringLiteral("TestImportAccept"),
                             {TImportKind::File, {}, [](TImport &i, int id, bool &a) { return TestFile(i, id, a, true); }});
    }
    static void TearDownTestSuite()
    {
        UnregisterImportMethod(QStringLiteral("TestImportLine"));
        UnregisterImportMethod(QStringLiteral("TestImportFile"));
        UnregisterImportMethod(QStringLiteral("TestImportAccept"));
    }

    void SetUp() override
    {
        // Clears rows an aborted run may have left, since the fixed id 9101 would otherwise be
        // inserted twice. Both pointers are still null here.
        TearDown();
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        import = std::make_unique<TImport>(*gCore, dm->dbMain());
        gSeen.clear();
    }

    // The import is dropped before dm because it was built on dm's connection; the rows go
    // afterwards through testdb, which does not depend on dm.
    void TearDown() override
    {
        import.reset();
        dm.reset();
        testdb::exec("delete from logdetail where logfileid = 9101; delete from logfiles where logfileid = 9101;"
                     "delete from filetypeheader where filetypeid = 9101");
    }

    // The file with its lines: {line number, status, text}.
    struct Line
    {
        int no;
        int status;
        std::string text;
    };
    // Plants 'stale' and 'old error' so that a test can see whether the rerun reset took place.
    // The texts go into the SQL unescaped: a caller who wants one quote stored must pass two.
    void makeFile(const std::string &processType, const std::string &method, const std::vector<Line> &lines,
                  int fileStatus = 1010)
    {
        testdb::exec("insert into filetypeheader (filetypeid, filetypedesc, processtype, methodname) values (9101, "
                     "'Test type', '" + processType + "', '" + method + "');"
                     "insert into logfiles (logfileid, filetypeid, filename, statusid, lasterror) values (9101, 9101, "
                     "'t.csv', " + num(fileStatus) + ", 'old error')");
        for (const Line &l : lines)
            testdb::exec("insert into logdetail (logfileid, lineno, inputline, statusid, resultmessage) values (9101, "
                         + num(l.no) + ", '" + l.text + "', " + num(l.status) + ", 'stale')");
    }
    int lineStatus(int no) { return Int("select statusid from logdetail where logfileid = 9101 and lineno = " + num(no)); }
    // A null comes back as '<null>', which keeps it apart from an empty text. There is no cast
    // here, so col must be a text column; fileField casts and takes numbers and dates as well.
    std::string lineField(int no, const std::string &col)
    {
        return testdb::scalar("select coalesce(" + col + ", '<null>') from logdetail where logfileid = 9101 and lineno = "
                              + num(no));
    }
    std::string fileField(const std::string &col)
    {
        return testdb::scalar("select coalesce(" + col + "::text, '<null>') from logfiles where logfileid = 9101");
    }

    std::unique_ptr<TdmMain> dm;
    std::unique_ptr<TImport> import;
};

TEST_F(ImportTest, RefusalsBeforeAnyLineIsRun)
{
    EXPECT_FALSE(import->ProcessFile(9101, true));
    EXPECT_EQ(import->ErrorMessage(), QStringLiteral("[001] Invalid LogFileID in ProcessFile function."));

    // The type check comes before the rerun reset: nothing is written.
    makeFile("line", "TestImportLine", {{1, 1012, "a"}});
    // 'line' in lower case is refused although 'Line' is accepted below: the process type is
    // matched with its letter case.
    EXPECT_FALSE(import->ProcessFile(9101, true));
    EXPECT_EQ(import->ErrorMessage(), QStringLiteral("ProcessType line not supported."));
    EXPECT_EQ(lineField(1, "resultmessage"), "stale");
    EXPECT_EQ(fileField("lasterror"), "old error");
    EXPECT_TRUE(gSeen.isEmpty());

    // A method nobody bears: the reset is committed, the file's status stays.
    testdb::exec("update filetypeheader set processtype = 'Line', methodname = 'NoSuchMethod' where filetypeid = 9101");
    EXPECT_FALSE(import->ProcessFile(9101, true));
    EXPECT_EQ(import->ErrorMessage(), QStringLiteral("Method NoSuchMethod not found in object TImport"));
    EXPECT_EQ(lineField(1, "resultmessage"), "<null>");
    EXPECT_EQ(fileField("lasterror"), "<null>");
    EXPECT_EQ(fileField("statusid"), "1010");
    EXPECT_EQ(lineStatus(1), 1012);

    // A line method named as a file type's method is no file method.
    testdb::exec("update filetypeheader set processtype = 'File', methodname = 'TestImportLine' where filetypeid = 9101");
    EXPECT_FALSE(import->ProcessFile(9101, true));
    EXPECT_EQ(import->ErrorMessage(), QStringLiteral("Method TestImportLine not found in object TImport"));
}

TEST_F(ImportTest, LineFileRunsOnlyPendingLinesInLineOrder)
{
    // Inserted out of line order on purpose.
    makeFile("Line", "testimportLINE", {{3, 1012, "third"}, {1, 1010, "first"}, {2, 1011, "second"}});
    TCountingProgress progress;
    import->SetProgress(&progress);
    ASSERT_TRUE(import->ProcessFile(9101, true)) << import->ErrorMessage().toStdString();
    EXPECT_EQ(gSeen, (QStringList{QStringLiteral("first"), QStringLiteral("third")}));
    EXPECT_EQ(progress.Steps, 2);
    EXPECT_EQ(progress.Stepped, 2);
    for (int no : {1, 2, 3}) {
        EXPECT_EQ(lineStatus(no), 1011) << no;
        EXPECT_EQ(lineField(no, "resultmessage"), "<null>") << no;
    }
    EXPECT_EQ(fileField("statusid"), "1011");
    EXPECT_EQ(fileField("lasterror"), "<null>");
}

// With both lines at 1011 there is nothing to run, so a method name that is refused elsewhere does
// not matter and the file still ends at 1011.
TEST_F(ImportTest, FileOfCorrectLinesNeverLooksTheMethodUp)
{
    makeFile("Line", "NoSuchMethod", {{1, 1011, "a"}, {2, 1011, "b"}}, 1012);
    ASSERT_TRUE(import->ProcessFile(9101, true)) << import->ErrorMessage().toStdString();
    EXPECT_EQ(fileField("statusid"), "1011");
}

TEST_F(ImportTest, ErrorTextsAreSplitCleanedAndCut)
{
    const std::string longData(600, 'x');
    struct Case
    {
        // What is raised, then the expected message and data. The first bar ends the message, the
        // second ends the data and the remainder is dropped: "One|TWO=2|lost" gives "One" and
        // "TWO=2". The doubled quotes around the system key reach the table as single ones, and
        // the import removes those as it removes double quotes.
        std::string raised, message, data;
    } cases[] = {
        {"Invalid customer|CUSTOMERNO=", "Invalid customer", "CUSTOMERNO="},
        {"Plain failure", "Plain failure", "<null>"},
        {"System Key ''DEFAULT_SERVICELEVEL'' is empty.", "System Key DEFAULT_SERVICELEVEL is empty.", "<null>"},
        {"One|TWO=2|lost", "One", "TWO=2"},
        {"Quoted \"word\"|K=\"v\"", "Quoted word", "K=v"},
        {"Long|" + longData, "Long", std::string(255, 'x')},
    };
    std::vector<Line> lines;
    int no = 0;
    for (const Case &c : cases)
        lines.push_back({++no, 1010, "fail:" + c.raised});
    lines.push_back({++no, 1010, "fine"});
    makeFile("Line", "TestImportLine", lines);
    // True although six lines fail: the result says the file was processed, and the outcome stands
    // in the rows.
    ASSERT_TRUE(import->ProcessFile(9101, true)) << import->ErrorMessage().toStdString();
    no = 0;
    for (const Case &c : cases) {
        ++no;
        EXPECT_EQ(lineStatus(no), 1012) << c.raised;
        EXPECT_EQ(lineField(no, "resultmessage"), c.message) << c.raised;
        EXPECT_EQ(lineField(no, "resultdata"), c.data) << c.raised;
    }
    EXPECT_EQ(lineStatus(no + 1), 1011);
    // The failing lines' own writes were rolled back; the good line's stands.
    EXPECT_EQ(fileField("integrationtype"), "touched");
    // The file carries the last failing line's error, even though a good line came after it.
    EXPECT_EQ(fileField("statusid"), "1012");
    EXPECT_EQ(fileField("lasterror"), "Long");
    EXPECT_EQ(fileField("lasterrordata"), std::string(255, 'x'));
}

TEST_F(ImportTest, FailingFileMethodRollsBackAndBooksTheLine)
{
    makeFile("File", "TestImportFile",
             {{1, 1010, "a"}, {2, 1012, "b"}, {3, 1010, "c"}, {4, 1011, "d"}, {5, 1010, "fail:Bad record|LINE=5"},
              {6, 1010, "f"}});
    ASSERT_TRUE(import->ProcessFile(9101, false)) << import->ErrorMessage().toStdString();
    EXPECT_EQ(gSeen.size(), 5);
    const int before[] = {1010, 1012, 1010, 1011};
    for (int no = 1; no <= 4; ++no)
        EXPECT_EQ(lineStatus(no), before[no - 1]) << no;
    EXPECT_EQ(lineStatus(5), 1012);
    EXPECT_EQ(lineField(5, "resultmessage"), "Bad record");
    EXPECT_EQ(lineField(5, "resultdata"), "LINE=5");
    EXPECT_EQ(lineStatus(6), 1010);
    EXPECT_EQ(fileField("statusid"), "1012");
    EXPECT_EQ(fileField("lasterror"), "Bad record");
    EXPECT_EQ(fileField("lasterrordata"), "LINE=5");
    EXPECT_EQ(fileField("integrationtype"), "<null>");
    EXPECT_EQ(fileField("acceptdate"), "<null>");

    // Without the failing line the whole file imports.
    testdb::exec("delete from logdetail where logfileid = 9101 and lineno = 5");
    ASSERT_TRUE(import->ProcessFile(9101, true));
    for (int no : {1, 2, 3, 4, 6})
        EXPECT_EQ(lineStatus(no), 1011) << no;
    EXPECT_EQ(fileField("statusid"), "1011");
    EXPECT_EQ(fileField("lasterror"), "<null>");
}

TEST_F(ImportTest, FailureThatAsksForAcceptanceAcceptsTheFile)
{
    TestSession session(0, {}, {}, 77);
    makeFile("File", "TestImportAccept", {{1, 1010, "a"}, {2, 1010, "fail:Order already exists|ORDER=7"}});
    ASSERT_TRUE(import->ProcessFile(9101, true));
    EXPECT_EQ(fileField("statusid"), "1013");
    EXPECT_EQ(fileField("lasterror"), "Order already exists");
    EXPECT_EQ(fileField("lasterrordata"), "ORDER=7");
    EXPECT_NE(fileField("acceptdate"), "<null>");
    EXPECT_EQ(fileField("acceptuid"), "77");
    EXPECT_EQ(lineStatus(2), 1012);
}

TEST_F(ImportTest, TwoWorkstationsCannotRunOneFileAtOnce)
{
    makeFile("Line", "TestImportLine", {{1, 1010, "a"}});
    TPgConnection other;
    ConfigureTestConnection(other);
    other.Open();
    TPgQuery otherQuery(&other, nullptr);
    // The key pair must match the one ProcessFile locks: the hash of 'LOGFILES' and the file's id.
    // The function returns void, so it is wrapped in a select that yields 1 for SelectInt.
    SelectInt(otherQuery, QStringLiteral("select 1 from (select pg_advisory_lock(hashtext('LOGFILES'), 9101)) l"));
    EXPECT_FALSE(import->ProcessFile(9101, true));
    EXPECT_EQ(import->ErrorMessage(), QStringLiteral("Log file 9101 is being processed on another workstation."));
    EXPECT_TRUE(gSeen.isEmpty());
    EXPECT_EQ(lineStatus(1), 1010);
    // Still 'stale', so the lock is tried before the rerun reset writes anything.
    EXPECT_EQ(lineField(1, "resultmessage"), "stale");
    // Ended explicitly: a closed session's locks go only once the server has seen it leave.
    SelectInt(otherQuery, QStringLiteral("select 1 from (select pg_advisory_unlock(hashtext('LOGFILES'), 9101)) l"));
    EXPECT_TRUE(import->ProcessFile(9101, true));
    EXPECT_EQ(lineStatus(1), 1011);
}

// Method names are looked up without letter case, so two published names that differ in case alone
// would mean the same method.
TEST(ImportMethodNames, PublishedNamesAreUniqueWithoutLetterCase)
{
    QStringList seen;
    for (const TPublishedImportMethod &m : PublishedImportMethods()) {
        const QString name = QString::fromLatin1(m.Name).toUpper();
        EXPECT_FALSE(seen.contains(name)) << m.Name;
        seen << name;
        // Line methods are named ProcessLine..., file methods ProcessFile....
        EXPECT_EQ(name.startsWith(QLatin1String("PROCESSLINE")), m.Kind == TImportKind::Line) << m.Name;
    }
    // Pins the size of the published list: adding or removing a method means changing this number
    // too.
    EXPECT_EQ(seen.size(), 40);
    // Every registered built-in method is a published one of its kind.
    for (const TPublishedImportMethod &m : PublishedImportMethods()) {
        if (const TImportMethod *found = FindImportMethod(QString::fromLatin1(m.Name))) {
            EXPECT_EQ(found->Kind, m.Kind) << m.Name;
        }
    }
}

} // namespace
