/*
 * Tests the import server screen against a PostgreSQL test database: its filters, menu rights,
 * reruns, accepting and rejecting, status colours and saving. Files and lines are inserted
 * straight into logfiles and logdetail with a chosen status and age, then the screen is opened and
 * its handlers are called on the selected row. Two import methods registered for the suite note
 * each line they get in gRun, which tells a file that was run here from one that was only queued.
 * In these tables 1010 is new, 1011 correct, 1012 rejected, 1013 accepted and 1014 queued for the
 * server.
 */
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/shell/udmMain.h"
#include "core/widgets/uJHComboBox.h"
#include "imports/engine/uImport.h"
#include "imports/engine/uImportError.h"
#include "imports/server/uImportServer.h"
#include "imports/server/ufrmImportServer.h"
#include "pgtest.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"
#include "scriptedmessages.h"
#include "testdb.h"
#include "testhelpers.h"
#include "testvalues.h"
#include "testday.h"

#include <QAction>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <string>

namespace {

// Shared by both registered methods and emptied in SetUp, so its contents belong to the current
// test alone.
QStringList gRun;

// Notes the line before running it, so a failing line is recorded too. The error is thrown inside
// the callback because RunLineMethod is what turns it into a result. mid(5) drops the "fail:"
// prefix, so "fail:abc" fails with the text "abc".
bool ServerTestLine(TImport &import, int, const QString &input)
{
    gRun << input;
    return import.RunLineMethod([&] {
        if (input.startsWith(QLatin1String("fail:")))
            throw EImportError(input.mid(5));
    });
}

// Fails on a "fail:" line and asks for the file to be accepted.
bool ServerTestAccept(TImport &import, int logFileID, bool &acceptOnError)
{
    // acceptOnError has to be set before the throw, which leaves the callback at once. With it a
    // file whose line failed ends as accepted (1013).
    return import.RunFileLines(logFileID, [&](const TLogLine &line) {
        gRun << line.InputLine;
        if (line.InputLine.startsWith(QLatin1String("fail:"))) {
            acceptOnError = true;
            throw EImportError(line.InputLine.mid(5));
        }
    });
}

// User 7701 "Ivy Importer". Types 9201 "Srv lines" (Line), 9202 "Srv XML" (XML_Line), 9203
// "Srv accept" (File, asks for acceptance), 9204 "Srv missing" (Line, method not registered).
// Files are made per test with keys from 9201.
class ImportServerScreen : public ::testing::Test
{
protected:
    // A method is registered under the name that filetypeheader.methodname holds. The handler goes
    // in the second place for a Line method and in the third for a File method, with the other
    // left empty. Both are removed after the suite so that the names do not stay behind for other
    // tests in the process.
    static void SetUpTestSuite()
    {
        RegisterImportMethod(QStringLiteral("ServerTestLine"), {TImportKind::Line, ServerTestLine, {}});
        RegisterImportMethod(QStringLiteral("ServerTestAccept"), {TImportKind::File, {}, ServerTestAccept});
    }
    static void TearDownTestSuite()
    {
        UnregisterImportMethod(QStringLiteral("ServerTestLine"));
        UnregisterImportMethod(QStringLiteral("ServerTestAccept"));
    }

    // Cleans up first in case an aborted run left rows with these ids. NoSuchXML and NoSuchLine
    // are left unregistered on purpose: the first type is only queued, and the second has to fail
    // when it is run. The session's user 7701 is the one expected later in rerunuid and acceptuid.
    void SetUp() override
    {
        TearDown();
        testdb::exec("insert into sysusers (uid, userno, username, usersurname) values (7701, 'II1', 'Ivy', 'Importer');"
                     "insert into filetypeheader (filetypeid, filetypedesc, processtype, methodname) values "
                     "(9201, 'Srv lines', 'Line', 'ServerTestLine'), (9202, ' Srv XML ', 'XML_Line', 'NoSuchXML'), "
                     "(9203, 'Srv accept', 'File', 'ServerTestAccept'), (9204, 'Srv missing', 'Line', 'NoSuchLine')");
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        session = std::make_unique<TestSession>(0, QStringList{"mnuImportServer", "RerunImportFile", "AcceptImportFile"},
                                                QString(), 7701);
        gRun.clear();
        messages->clear();
    }

    // Screen, session and data module go in the reverse order of their creation. Lines are deleted
    // before files and files before types. Only log files from 9201 to 9299 are removed, so a test
    // must keep its file ids in that range.
    void TearDown() override
    {
        screen.reset();
        session.reset();
        dm.reset();
        testdb::exec("delete from logdetail where logfileid between 9201 and 9299;"
                     "delete from logfiles where logfileid between 9201 and 9299;"
                     "delete from filetypeheader where filetypeid between 9201 and 9204;"
                     "delete from sysusers where uid = 7701");
    }

    // Halfway between midnight and now: today and earlier, whatever the time ("1 hour"
    // ago is yesterday before one in the morning).
    static inline const std::string kEarlierToday = "today";

    // A file of the type with its lines {status, text}; created `age` before now, or kEarlierToday.
    void file(int id, int type, int status, const std::string &age, const std::vector<std::pair<int, std::string>> &lines)
    {
        // For kEarlierToday the time is half of the day so far: 05:00 when it is ten o'clock,
        // 00:15 at half past midnight. Other ages are pasted into an interval literal, such as
        // '400 days'.
        const std::string created = age == kEarlierToday
                                        ? "localtimestamp - (localtimestamp - date_trunc('day', localtimestamp)) / 2"
                                        : "now() - interval '" + age + "'";
        testdb::exec("insert into logfiles (logfileid, filetypeid, filename, folder, linecount, createdate, statusid) values ("
                     + num(id) + ", " + num(type) + ", 'C:\\In\\f" + num(id) + ".csv', 'C:\\In', " + num(int(lines.size()))
                     + ", " + created + ", " + num(status) + ")");
        // Lines are numbered from 1 in the order given. The text goes into the SQL between single
        // quotes as it is, so it must not contain one.
        int no = 0;
        for (const auto &[lineStatus, text] : lines)
            testdb::exec("insert into logdetail (logfileid, lineno, inputline, statusid) values (" + num(id) + ", "
                         + num(++no) + ", '" + text + "', " + num(lineStatus) + ")");
    }
    // Reads a column straight from the database and not from the screen's list, which may be out
    // of date. A null comes back as "<null>", so it can be told from an empty text.
    std::string field(int id, const std::string &col)
    {
        return testdb::scalar("select coalesce(" + col + "::text, '<null>') from logfiles where logfileid = " + num(id));
    }

    TfrmImportServer *open()
    {
        screen = std::make_unique<TfrmImportServer>();
        screen->show();
        return screen.get();
    }
    // Walks the query to its end and so moves the current record. A test has to select a row again
    // before it calls a handler that works on the current one. A closed query gives an empty list.
    QList<int> listed(TPgQuery *q, const char *key) const
    {
        QList<int> ids;
        if (!q->Active())
            return ids;
        for (q->First(); !q->Eof(); q->Next())
            ids << q->FieldByName(key).AsInteger();
        return ids;
    }
    QList<int> files() const { return listed(screen->dtLogFiles(), "LOGFILEID"); }
    // Makes the file the current record, which is the one the menu handlers act on. A failed
    // assertion here ends only this helper, not the calling test.
    void select(int id) { ASSERT_TRUE(screen->dtLogFiles()->Locate(QStringLiteral("LOGFILEID"), id)) << id; }
    // Changing the index sets off the screen's own reaction to a new filter. Choosing the entry
    // that is already current would do nothing, as Qt sends no change signal then.
    void choose(const char *filter)
    {
        screen->cmbFilterFiles()->setCurrentIndex(screen->cmbFilterFiles()->findText(QLatin1String(filter)));
    }

    std::unique_ptr<TdmMain> dm;
    std::unique_ptr<TestSession> session;
    std::unique_ptr<TfrmImportServer> screen;
    ScopedScriptedMessages messages;
};

TEST_F(ImportServerScreen, OpeningListsRejectedAndNewFilesAndTheFiltersChangeTheList)
{
    const TTestDay day;
    file(9201, 9201, 1012, "400 days", {{1011, "ok"}, {1012, "bad"}, {1010, "new"}, {1013, "acc"}});
    file(9202, 9201, 1011, "1 day", {{1011, "ok"}});
    file(9203, 9201, 1013, "3 days", {});
    file(9204, 9201, 1010, kEarlierToday, {});
    // Moves file 9203 to one minute before the default start of 2008-01-01. That keeps it out of
    // "[all]", and only an earlier custom date brings it in.
    testdb::exec("update logfiles set createdate = '2007-12-31 23:59' where logfileid = 9203");
    open();
    EXPECT_EQ(screen->windowTitle(), QStringLiteral("Import server"));
    EXPECT_EQ(screen->cmbFilterFiles()->currentText(), QStringLiteral("Rejects only"));
    EXPECT_EQ(screen->dtpFrom()->dateTime(), QDateTime(QDate(2008, 1, 1), QTime(0, 0)));
    EXPECT_TRUE(day.Is(screen->dtpTo()->date()));
    // "Rejects only" lists rejected and new files, here 1012 and 1010. File 9201 is 400 days old
    // and still listed, so this filter is not limited to recent files.
    EXPECT_EQ(files(), (QList<int>{9201, 9204}));
    // files() left the query at its end, so the first file is made current again before its lines
    // are read. The lines follow the same rule as the files: 2 is rejected and 3 is new.
    screen->dtLogFiles()->First();
    EXPECT_EQ(listed(screen->dtLogDetail(), "LINENO"), (QList<int>{2, 3}));
    EXPECT_EQ(screen->dtLogFiles()->FieldByName("FILENAME").AsString(), QStringLiteral("C:\\In\\f9201.csv"));

    // "[all]" asks; No keeps the list and the filter.
    messages->answer(mrNo);
    choose("[all]");
    EXPECT_EQ(messages->last(), QStringLiteral("Are you sure you want to display all files?"));
    EXPECT_EQ(screen->cmbFilterFiles()->currentText(), QStringLiteral("Rejects only"));
    EXPECT_EQ(files(), (QList<int>{9201, 9204}));
    messages->answer(mrYes);
    choose("[all]");
    EXPECT_EQ(files(), (QList<int>{9201, 9202, 9204}));

    // The date filters go by age and ignore the status: the correct file from yesterday and the
    // new one from today are both listed.
    choose("Last 2 days");
    EXPECT_EQ(files(), (QList<int>{9202, 9204}));
    choose("Today's files");
    EXPECT_EQ(files(), (QList<int>{9204}));

    // "Custom date" does not reload; "Show files" does.
    choose("Custom date");
    screen->dtpFrom()->setDateTime(QDateTime(QDate(2007, 1, 1), QTime(0, 0)));
    EXPECT_EQ(files(), (QList<int>{9204}));
    // With the start set to 2007 the reload also brings in file 9203, and files of each status are
    // listed.
    screen->ShowFileHeaders();
    EXPECT_EQ(files(), (QList<int>{9201, 9202, 9203, 9204}));

    // The line filter.
    select(9201);
    const std::vector<std::pair<const char *, QList<int>>> lineCases = {
        {"[all]", {1, 2, 3, 4}}, {"Accepted", {4}}, {"Correct", {1}}, {"Rejected", {2, 3}}};
    for (const auto &[choice, expected] : lineCases) {
        screen->cmbFilterLines()->setCurrentIndex(screen->cmbFilterLines()->findText(QLatin1String(choice)));
        EXPECT_EQ(listed(screen->dtLogDetail(), "LINENO"), expected) << choice;
    }
}

// The files lie one minute on either side of exactly one month ago. A limit at midnight would
// normally take in both. The minute also leaves time for the screen to open before the first file
// passes the limit.
TEST_F(ImportServerScreen, LastMonthCountsFromTheSameTimeOfDay)
{
    file(9201, 9201, 1011, "1 month - 1 minute", {});
    file(9202, 9201, 1011, "1 month 1 minute", {});
    open();
    choose("Last month");
    EXPECT_EQ(files(), (QList<int>{9201}));
}

TEST_F(ImportServerScreen, PopupFollowsTheStatusAndTheRights)
{
    // Expected state of the menu entries for one file status. The file ids are made from the
    // status, so 1012 becomes file 9212.
    struct Case
    {
        int status;
        bool rerun, accept, reject;
    };
    const std::vector<Case> cases = {
        {1010, true, false, false}, {1011, false, false, false}, {1012, true, true, false}, {1013, false, false, true},
        {1014, false, false, false}};
    for (const Case &c : cases)
        file(9200 + c.status - 1000, 9201, c.status, kEarlierToday, {});
    open();
    choose("Today's files");
    for (const Case &c : cases) {
        select(9200 + c.status - 1000);
        // Called directly, since this handler sets the entries for the current row and no menu has
        // to be shown. The entries for all files follow the same conditions as those for a single
        // one.
        screen->ppLogFilesPopup();
        EXPECT_EQ(screen->MenuItem("mnuRerunFile")->isEnabled(), c.rerun) << c.status;
        EXPECT_EQ(screen->MenuItem("mnuRerunAll")->isEnabled(), c.rerun) << c.status;
        EXPECT_EQ(screen->MenuItem("mnuAcceptFile")->isEnabled(), c.accept) << c.status;
        EXPECT_EQ(screen->MenuItem("mnuAcceptAllFiles")->isEnabled(), c.accept) << c.status;
        EXPECT_EQ(screen->MenuItem("mnuRejectFile")->isEnabled(), c.reject) << c.status;
        EXPECT_TRUE(screen->MenuItem("mnuSaveToFile")->isEnabled()) << c.status;
    }

    // Without the rights the actions stay off.
    select(9212);
    // File 9212 is selected because rerun and accept were both enabled for it with full rights, so
    // finding them off now can only come from the rights.
    gCore->User().FActions = QStringList{"MNUIMPORTSERVER"};
    screen->ppLogFilesPopup();
    for (const char *name : {"mnuRerunFile", "mnuRerunAll", "mnuAcceptFile", "mnuAcceptAllFiles"})
        EXPECT_FALSE(screen->MenuItem(name)->isEnabled()) << name;
    // Reject is enabled only for an accepted file, so its right has to be tested on 9213.
    select(9213);
    screen->ppLogFilesPopup();
    EXPECT_FALSE(screen->MenuItem("mnuRejectFile")->isEnabled());

    // An empty list disables all six.
    testdb::exec("delete from logfiles where logfileid between 9201 and 9299");
    screen->ShowFileHeaders();
    screen->ppLogFilesPopup();
    for (QAction *action : screen->findChildren<QAction *>())
        if (action->objectName().startsWith(QLatin1String("mnu"))) {
            EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
        }
}

TEST_F(ImportServerScreen, RerunQueuesServerSideTypesAndShowsABrokenOffRun)
{
    file(9201, 9202, 1012, kEarlierToday, {{1012, "<x/>"}});
    file(9202, 9204, 1010, kEarlierToday, {{1010, "a"}});
    file(9203, 9201, 1012, kEarlierToday, {{1011, "done"}, {1012, "again"}});
    open();

    // An XML_Line file is not run by the screen. It gets status 1014 and the user's stamp, gRun
    // stays empty, and it drops out of the list because "Rejects only" does not show 1014.
    select(9201);
    screen->mnuRerunFileClick();
    EXPECT_EQ(field(9201, "statusid"), "1014");
    EXPECT_NE(field(9201, "rerundate"), "<null>");
    EXPECT_EQ(field(9201, "rerunuid"), "7701");
    EXPECT_TRUE(gRun.isEmpty());
    EXPECT_EQ(messages->count(), 0);
    EXPECT_EQ(files(), (QList<int>{9202, 9203}));

    // The type's method is not registered, so the run breaks off. The file keeps status 1010, but
    // rerunuid is set, which shows that the stamp is saved before the run and outlives its
    // failure.
    select(9202);
    screen->mnuRerunFileClick();
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->shown().back().type, TMsgDlgType::mtError);
    EXPECT_EQ(messages->last(), screen->Import()->ErrorMessage());
    EXPECT_FALSE(messages->last().isEmpty());
    EXPECT_EQ(field(9202, "statusid"), "1010");
    EXPECT_EQ(field(9202, "rerunuid"), "7701");

    select(9203);
    screen->mnuRerunFileClick();
    // Only the rejected line is run again. The line that was already correct is skipped, so
    // nothing is imported twice.
    EXPECT_EQ(gRun, QStringList{"again"});
    EXPECT_EQ(field(9203, "statusid"), "1011");
    EXPECT_FALSE(screen->Running());
}

// Rejected and new files are rerun. The correct file 9202 and the accepted file 9203 are passed
// over and get no rerun date, although 9203 still holds a rejected line.
TEST_F(ImportServerScreen, RerunAllRunsOnlyFilesARerunMayRunAndKeepsTheDispatchersStatus)
{
    file(9201, 9201, 1010, kEarlierToday, {{1010, "new line"}});
    file(9202, 9201, 1011, kEarlierToday, {{1011, "imported"}});
    file(9203, 9201, 1013, kEarlierToday, {{1012, "accepted"}});
    file(9204, 9203, 1012, kEarlierToday, {{1010, "first"}, {1010, "fail:Order already exists|ORDER=5"}});
    file(9205, 9202, 1010, kEarlierToday, {{1010, "<x/>"}});
    open();
    messages->answer(mrYes);
    choose("[all]");
    // All five files have to be listed first. Otherwise a file could be left alone merely because
    // the filter hid it, not because of its status.
    ASSERT_EQ(files(), (QList<int>{9201, 9202, 9203, 9204, 9205}));
    screen->mnuRerunAllClick();
    EXPECT_EQ(gRun, (QStringList{"new line", "first", "fail:Order already exists|ORDER=5"}));
    EXPECT_EQ(field(9201, "statusid"), "1011");
    EXPECT_EQ(field(9202, "statusid"), "1011");
    EXPECT_EQ(field(9202, "rerundate"), "<null>");
    EXPECT_EQ(field(9203, "statusid"), "1013");
    EXPECT_EQ(field(9203, "rerundate"), "<null>");
    // The failing line would leave the file rejected, but the method asked for acceptance and the
    // rerun keeps the resulting 1013.
    EXPECT_EQ(field(9204, "statusid"), "1013");
    EXPECT_EQ(field(9204, "rerunuid"), "7701");
    EXPECT_EQ(field(9205, "statusid"), "1014");
    EXPECT_EQ(field(9205, "rerunuid"), "7701");
}

// The screen's list still shows both files as rejected after the database has moved on. A rerun
// must go by the stored status, or the first file would be imported a second time.
TEST_F(ImportServerScreen, RerunFromAStaleListRefusesAFileImportedMeanwhile)
{
    file(9201, 9203, 1012, kEarlierToday, {{1010, "first"}});
    file(9202, 9202, 1012, kEarlierToday, {{1012, "<x/>"}});
    open();
    ASSERT_EQ(files(), (QList<int>{9201, 9202}));
    // Another workstation imports the first file meanwhile, later it queues the second.
    {
        TPgConnection other;
        ConfigureTestConnection(other);
        other.Open();
        TImport otherImport(*gCore, other);
        ASSERT_TRUE(otherImport.ProcessFile(9201, true)) << otherImport.ErrorMessage().toStdString();
    }
    ASSERT_EQ(gRun, QStringList{"first"});
    ASSERT_EQ(field(9201, "statusid"), "1011");

    select(9201);
    screen->mnuRerunFileClick();
    EXPECT_EQ(gRun, QStringList{"first"}) << "the file was imported once";
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->last(), TImport::FileChangedText.arg(9201));
    EXPECT_EQ(field(9201, "statusid"), "1011");
    // Still null, so the refusal comes before the rerun stamp is written, unlike a run that breaks
    // off later.
    EXPECT_EQ(field(9201, "rerundate"), "<null>");

    messages->clear();
    // The plain update plays the other workstation queuing the file. A second request for a queued
    // file is refused in the same way.
    testdb::exec("update logfiles set statusid = 1014 where logfileid = 9202");
    select(9202);
    screen->mnuRerunFileClick();
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->last(), TImport::FileChangedText.arg(9202));
    EXPECT_EQ(field(9202, "statusid"), "1014");
    EXPECT_EQ(field(9202, "rerundate"), "<null>");
}

TEST_F(ImportServerScreen, AcceptRejectAndAcceptAll)
{
    file(9201, 9201, 1012, kEarlierToday, {});
    file(9202, 9201, 1012, "20 days", {});
    file(9203, 9201, 1011, kEarlierToday, {});
    open();
    choose("Today's files");
    select(9201);
    screen->mnuAcceptFileClick();
    EXPECT_EQ(field(9201, "statusid"), "1013");
    EXPECT_EQ(field(9201, "acceptuid"), "7701");
    const std::string accepted = field(9201, "acceptdate");
    EXPECT_NE(accepted, "<null>");
    // The name is joined from the user's first name and surname. Finding it here shows that the
    // list was reloaded and is still on the same file, which "Today's files" keeps listed whatever
    // its status.
    EXPECT_EQ(screen->dtLogFiles()->FieldByName("ACCEPTUSER").AsString(), QStringLiteral("Ivy Importer"));

    select(9201);
    screen->mnuRejectFileClick();
    EXPECT_EQ(field(9201, "statusid"), "1012");
    // Rejecting sets only the status back. The accept date stays as it was, which is why it was
    // stored above for the comparison.
    EXPECT_EQ(field(9201, "acceptdate"), accepted);
    EXPECT_EQ(messages->count(), 0);

    // Accept all takes every rejected file, also the one not listed.
    screen->mnuAcceptAllFilesClick();
    EXPECT_EQ(field(9201, "statusid"), "1013");
    EXPECT_EQ(field(9202, "statusid"), "1013");
    EXPECT_EQ(field(9202, "acceptuid"), "7701");
    EXPECT_EQ(field(9203, "statusid"), "1011");
}

TEST_F(ImportServerScreen, OfTwoWorkstationsAcceptingOneFileTheSecondIsRefused)
{
    file(9201, 9201, 1012, kEarlierToday, {});
    TdmMain *first = dm.get();
    TPgConnection other;
    ConfigureTestConnection(other);
    other.Open();
    TPgQuery firstQuery(&first->dbMain(), nullptr);
    TPgQuery otherQuery(&other, nullptr);
    TCImportServer(*gCore, firstQuery).AcceptFile(9201);
    // The second accept finds the file no longer rejected and throws, and failureOf returns the
    // text of that error. Without the check the later user would overwrite the first one's accept
    // stamp.
    const QString refused = failureOf([&] { TCImportServer(*gCore, otherQuery).AcceptFile(9201); });
    EXPECT_EQ(refused, TCImportServer::FileChangedText.arg(9201));
    // A refused call must not leave a transaction open on its connection.
    EXPECT_FALSE(other.InTransaction());
    EXPECT_EQ(field(9201, "statusid"), "1013");
    // And a reject of a file that is no longer accepted.
    TCImportServer(*gCore, otherQuery).RejectFile(9201);
    EXPECT_EQ(failureOf([&] { TCImportServer(*gCore, firstQuery).RejectFile(9201); }),
              TCImportServer::FileChangedText.arg(9201));
}

TEST_F(ImportServerScreen, StatusCellsAreColouredInBothGrids)
{
    file(9201, 9201, 1012, kEarlierToday, {{1012, "bad"}, {1013, "acc"}, {1011, "ok"}});
    file(9202, 9201, 1013, kEarlierToday, {});
    open();
    messages->answer(mrYes);
    choose("[all]");
    screen->cmbFilterLines()->setCurrentIndex(0);
    // Builds the cell that the grid would draw for the given row's status column and passes it to
    // the draw handler, so the colour can be read without painting. Locate moves the current
    // record, so the line checks come before those on the file grid, which change the file.
    auto paint = [](TDBGrid *grid, TPgQuery *q, const char *key, int value) {
        EXPECT_TRUE(q->Locate(QString::fromLatin1(key), value));
        TGridDrawCell cell;
        cell.RecNo = q->RecNo();
        cell.Column = grid->FindColumn(QStringLiteral("STATUSDESC"));
        grid->OnDrawColumnCell(*grid, *q, cell);
        return cell.Background.color();
    };
    select(9201);
    EXPECT_EQ(paint(screen->grdLogDetail(), screen->dtLogDetail(), "LINENO", 1), QColor(255, 63, 63));
    EXPECT_EQ(paint(screen->grdLogDetail(), screen->dtLogDetail(), "LINENO", 2), QColor(170, 221, 255));
    EXPECT_NE(paint(screen->grdLogDetail(), screen->dtLogDetail(), "LINENO", 3), QColor(255, 63, 63));
    EXPECT_EQ(paint(screen->grdLogFiles(), screen->dtLogFiles(), "LOGFILEID", 9201), QColor(255, 63, 63));
    EXPECT_EQ(paint(screen->grdLogFiles(), screen->dtLogFiles(), "LOGFILEID", 9202), QColor(170, 221, 255));
    // A correct file has no colour of its own, which is expressed by an invalid QColor.
    EXPECT_FALSE(TfrmImportServer::StatusColour(1011).isValid());
}

TEST_F(ImportServerScreen, SaveToFileWritesTheLinesOnlyWhenThereAreAny)
{
    file(9201, 9201, 1012, kEarlierToday, {{1011, "second"}, {1012, "third"}});
    file(9202, 9201, 1012, kEarlierToday, {});
    // The rows are inserted as second, third, first but numbered 5, 9 and 2, so the saved order
    // can only come from lineno. "third" gives up number 2 before "first" takes it.
    testdb::exec("update logdetail set lineno = 9 where logfileid = 9201 and inputline = 'third';"
                 "update logdetail set lineno = 5 where logfileid = 9201 and inputline = 'second';"
                 "insert into logdetail (logfileid, lineno, inputline, statusid) values (9201, 2, 'first', 1011)");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    open();
    QString preset;
    QString target = dir.filePath(QStringLiteral("out.txt"));
    // Replaces the file dialog. It returns target by reference, so changing that variable changes
    // the next answer, and it keeps the suggested name for checking.
    screen->AskSaveFile = [&](const QString &name) {
        preset = name;
        return target;
    };

    select(9202);
    screen->mnuSaveToFileClick();
    // The suggestion is the file name without its folder: C:\In\f9202.csv gives f9202.csv. The
    // name is asked for even though the file turns out to have no lines.
    EXPECT_EQ(preset, QStringLiteral("f9202.csv"));
    EXPECT_EQ(messages->last(), QStringLiteral("The file has no lines; nothing was saved."));
    EXPECT_FALSE(QFile::exists(target));

    select(9201);
    screen->mnuSaveToFileClick();
    EXPECT_EQ(messages->last(), QStringLiteral("File saved successfully"));
    QFile saved(target);
    // Text mode turns the platform's line ends into \n, so the comparison holds on Windows too.
    // The last line also ends with one.
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly | QIODevice::Text));
    EXPECT_EQ(QString::fromUtf8(saved.readAll()), QStringLiteral("first\nsecond\nthird\n"));

    // A write error names the file and claims nothing.
    target = dir.filePath(QStringLiteral("missing/out.txt"));
    messages->clear();
    select(9201);
    screen->mnuSaveToFileClick();
    // Exactly one message, so the error is not followed by the one that reports success.
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->shown().back().type, TMsgDlgType::mtError);
    EXPECT_TRUE(messages->last().contains(target));

    // Cancel does nothing.
    target.clear();
    messages->clear();
    screen->mnuSaveToFileClick();
    EXPECT_EQ(messages->count(), 0);
}

} // namespace
