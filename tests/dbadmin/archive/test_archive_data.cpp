/*
 * Runs the archiving screen on a database of its own and checks which rows go, which stay and what
 * the memo reports. The usual path is to insert rows with the fixture's helpers, tick some boxes,
 * click Start and read the tables and the memo; click() returns when the run has ended. Stopping
 * and closing are done from signals raised during the run, as the test itself is then still inside
 * click(). One test instead runs TCArchiveData on a second thread with its own connection, to meet
 * a row lock.
 */
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/shell/uScreenRegistry.h"
#include "core/shell/udmMain.h"
#include "dbadmin/archive/uArchiveData.h"
#include "dbadmin/archive/ufrmArchiveData.h"
#include "dbadmin/uDbAdminRegistration.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "repairdb.h"
#include "scriptedmessages.h"
#include "testdb.h"
#include "testhelpers.h"
#include "testday.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDialog>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>

#include <atomic>
#include <thread>

namespace {

const QString ArcOld = QStringLiteral("2020-03-01 10:00");
// Midnight at the start of the picked day is the first moment that must stay, since only what is
// dated before that day goes. Rows with this date catch a comparison that is off by one.
const QString ArcOnTheDay = QStringLiteral("2025-06-01 00:00");
const QString ArcStarted = QStringLiteral("**************************** Archiving started ****************************");
const QString ArcFinished = QStringLiteral("*************************** Archiving completed ***************************");

// The archiving screen on a database of its own, its picker on 1 June 2025.
class ArchiveDataTest : public RepairDbTest
{
protected:
    void SetUp() override
    {
        RepairDbTest::SetUp();
        form = std::make_unique<TfrmArchiveData>();
        form->dtpArchiveDate()->setDate(QDate(2025, 6, 1));
    }
    void TearDown() override
    {
        // The form goes first, while the base fixture it was created on is still set up.
        form.reset();
        RepairDbTest::TearDown();
    }
    std::string tag() const override { return "archive"; }

    // The memo without the time stamps of the step lines, empty lines left out.
    QStringList memo() const
    {
        QStringList lines;
        for (QString line : form->mmMain()->toPlainText().split('\n', Qt::SkipEmptyParts)) {
            const int dash = line.indexOf(QLatin1String(" - "));
            // A stamp is recognised by nine characters before the first " - " and a colon at index
            // 2; the text then starts at index 12. In an unstamped "Done - 2 of 8 HUs deleted" the
            // dash is at index 4, so that line stays whole.
            if (dash == 9 && line.at(2) == ':')
                line = line.mid(dash + 3);
            lines << line;
        }
        return lines;
    }
    // A whole line has to match, so a wrong number in a "deleted" line fails the check.
    bool logged(const QString &text) const { return memo().contains(text); }
    void start()
    {
        // Takes the confirmation question, so the click does not wait for a user. Without a
        // scripted answer the run goes ahead. Tests that look at the question or answer it
        // themselves create their own object and click the button directly.
        ScopedScriptedMessages messages;
        form->btnStart()->click();
    }

    void logFile(int id, const QString &created, int status, int details)
    {
        sql("Insert Into LOGFILES (LOGFILEID, FILENAME, CREATEDATE, STATUSID) Values (:ID, 'f.txt', "
            "Cast(:D As timestamp), :S)",
            {{"ID", id}, {"D", created}, {"S", status}});
        // File 9001 gets the detail ids 90011, 90012 and so on. They keep clear of those of file
        // 9002, which start at 90021, up to ten details per file.
        for (int i = 1; i <= details; ++i)
            sql("Insert Into LOGDETAIL (LOGDETAILID, LOGFILEID, LINENO) Values (:ID, :F, :I)",
                {{"ID", id * 10 + i}, {"F", id}, {"I", i}});
    }
    void exportHeader(int id, const QString &created)
    {
        sql("Insert Into EXPORTHEADERS (EXPORTID, FILENAME, CREATEDATE) Values (:ID, 'e.txt', Cast(:D As timestamp))",
            {{"ID", id}, {"D", created}});
    }
    void order(int id, int status, const QString &closed)
    {
        sql("Insert Into ORDERHEADER (ORDERID, ORDERNO, STATUSID, CLOSEDATE) Values (:ID, :NO, :S, Cast(:D As timestamp))",
            {{"ID", id}, {"NO", QStringLiteral("ARC%1").arg(id)}, {"S", status}, {"D", closed}});
    }
    void orderLine(int id, int orderID, const QString &column = QString(), int qty = 0)
    {
        sql("Insert Into ORDERLINE (ORDERLINEID, ORDERID, QTYORDERED) Values (:ID, :O, 5)", {{"ID", id}, {"O", orderID}});
        // A column name cannot be a bound parameter, so it is put into the statement's text. Pass
        // only fixed names here; the quantity and the id are still bound.
        if (!column.isEmpty())
            sql(QStringLiteral("Update ORDERLINE Set %1 = :Q Where ORDERLINEID = :ID").arg(column),
                {{"Q", qty}, {"ID", id}});
    }
    void movement(int id, int type, const QString &date, const QVariant &orderLine = {}, const QVariant &orderID = {},
                  const QVariant &fromHU = {}, const QVariant &toHU = {})
    {
        // An empty QVariant leaves that link unset, so a movement refers only to what the test
        // names.
        sql("Insert Into MOVEMENTS (TRANID, TRANDATE, TRANTYPEID, ORDERLINEID, ORDERID, FROMHUID, TOHUID) "
            "Values (:ID, Cast(:D As timestamp), :T, :OL, :O, :F, :TO)",
            {{"ID", id}, {"D", date}, {"T", type}, {"OL", orderLine}, {"O", orderID}, {"F", fromHU}, {"TO", toHU}});
    }
    void adjustment(int id, int reason, const QString &date, const QVariant &orderID = {}, const QVariant &huID = {})
    {
        sql("Insert Into STOCKADJUSTMENTS (TRANID, TRANDATE, REASONID, ORDERID, HUID) "
            "Values (:ID, Cast(:D As timestamp), :R, :O, :H)",
            {{"ID", id}, {"D", date}, {"R", reason}, {"O", orderID}, {"H", huID}});
    }
    void archivedUnit(int huID, const QString &archived)
    {
        // Writes the archived unit and its takeover row under the same id, so a test can check
        // that the two go or stay together. No HUHEADER row is made; unit() adds one where the
        // unit should also be active.
        sql("Insert Into HUARCHIVE (HUID, HUNO, HUTYPEID, ARCHIVEDATE) Values (:ID, :NO, 1, Cast(:D As timestamp))",
            {{"ID", huID}, {"NO", QStringLiteral("AH%1").arg(huID)}, {"D", archived}});
        sql("Insert Into HUTAKEOVER (TRANID, TRANDATE, TRANUID, TRANTYPEID, WIPUID, WIPSTART, HUID, HUNO, BINID, AREAID, "
            "BUILDINGID) Values (:ID, now(), 0, 1, 0, now(), :ID, 'T', 1, 1, 1)",
            {{"ID", huID}});
    }
    void unit(int huID)
    {
        sql("Insert Into HUHEADER (HUID, HUNO, HUTYPEID) Values (:ID, :NO, 1)",
            {{"ID", huID}, {"NO", QStringLiteral("HU%1").arg(huID)}});
    }

    std::unique_ptr<TfrmArchiveData> form;
};

TEST_F(ArchiveDataTest, NoBoxTickedLogsOnlyTheFrame)
{
    EXPECT_EQ(form->btnStart()->text(), "Start");
    EXPECT_FALSE(form->btnStop()->isEnabled());
    const TTestDay day;
    // The fixture has already moved its own picker, so the default of three months back is read
    // from a fresh form.
    EXPECT_TRUE(day.IsMonths(TfrmArchiveData().dtpArchiveDate()->date(), -3));
    for (QCheckBox *box : form->findChildren<QCheckBox *>())
        EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
    ScopedScriptedMessages messages;
    form->btnStart()->click();
    // With nothing ticked there is nothing to confirm, so the run starts without a question.
    EXPECT_EQ(messages->count(), 0);
    const QStringList lines = memo();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], ArcStarted);
    EXPECT_TRUE(lines[1].startsWith("Completed in ")) << lines[1].toStdString();
    EXPECT_EQ(lines[2], ArcFinished);
    EXPECT_TRUE(form->btnStart()->isEnabled());
    EXPECT_TRUE(form->chkOrders()->isEnabled());
}

TEST_F(ArchiveDataTest, LogFilesInErrorAndRecentFilesStay)
{
    // The first file is old and has the status that may go. The second stays for its status alone
    // and the third for its date alone, so each condition is tested by itself.
    logFile(9001, ArcOld, 1020, 2);
    logFile(9002, ArcOld, 1012, 1);
    logFile(9003, ArcOnTheDay, 1020, 1);
    exportHeader(9101, ArcOld);
    exportHeader(9102, ArcOnTheDay);
    form->chkLogFiles()->setChecked(true);
    form->chkExportFiles()->setChecked(true);
    ScopedScriptedMessages messages;
    form->btnStart()->click();
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->last(), "Delete for good the data dated before 01/06/2025 of: Log files, Export files?");
    EXPECT_TRUE(logged("LogFiles deleted: 1"));
    EXPECT_TRUE(logged("ExportHeaders deleted: 1"));
    EXPECT_EQ(count("Select count(*) From LOGFILES Where LOGFILEID Between 9001 And 9003"), 2);
    EXPECT_EQ(count("Select count(*) From LOGFILES Where LOGFILEID = 9001"), 0);
    // Four details were inserted, 2 + 1 + 1. The two of file 9001 go with it, which leaves 2.
    EXPECT_EQ(count("Select count(*) From LOGDETAIL Where LOGFILEID In (9001, 9002, 9003)"), 2);
    EXPECT_EQ(count("Select count(*) From EXPORTHEADERS Where EXPORTID In (9101, 9102)"), 1);
    EXPECT_EQ(count("Select count(*) From EXPORTHEADERS Where EXPORTID = 9102"), 1);
}

TEST_F(ArchiveDataTest, NoToTheQuestionDeletesNothing)
{
    exportHeader(9101, ArcOld);
    form->chkExportFiles()->setChecked(true);
    ScopedScriptedMessages messages;
    messages->answer(mrNo);
    form->btnStart()->click();
    EXPECT_EQ(count("Select count(*) From EXPORTHEADERS Where EXPORTID = 9101"), 1);
    // The question comes before the opening line is logged, so a No leaves the memo empty.
    EXPECT_TRUE(form->mmMain()->toPlainText().isEmpty());
}

TEST_F(ArchiveDataTest, OnlyClosedOldOrdersWithoutStockGoWithTheirJournal)
{
    order(8001, 1450, ArcOld); // no lines
    // This order stays for its status and the next one for its closing date. Both would pass the
    // other condition.
    order(8002, 1400, ArcOld);
    order(8003, 1450, ArcOnTheDay);
    order(8004, 1450, ArcOld);
    // One unit in this quantity column is enough to keep the order, although no handling unit
    // refers to the line.
    orderLine(80041, 8004, "QTYRB", 1);
    order(8005, 1450, ArcOld);
    orderLine(80051, 8005);
    // Here the stock is found through a handling unit line that names the order line. That is why
    // the message for this order also gives the unit's number.
    unit(7005);
    item(1);
    sql("Insert Into HULINE (HULINEID, HUID, ITEMID, UNITQTY, ORDERLINEID) Values (70051, 7005, 1, 1, 80051)");
    order(8006, 1450, ArcOld);
    // An order line with only an ordered quantity does not count as stock, so this order goes,
    // together with its line and the line's detail.
    orderLine(80061, 8006);
    sql("Insert Into ORDERLINEDETAIL (ORDERLINEID, LINENO, QTYORDERED) Values (80061, 1, 5)");
    for (int id : {8001, 8006}) {
        adjustment(id, 100, ArcOld, id);
        sql("Insert Into STOCKDESPATCHED (TRANID, TRANDATE, ORDERID) Values (:ID, now(), :ID)", {{"ID", id}});
        // Dated on the picked day and still deleted: the journal rows of an order go with the
        // order, whatever their own date.
        movement(id, 120, ArcOnTheDay, {}, id);
    }
    form->chkOrders()->setChecked(true);
    start();
    EXPECT_TRUE(logged("Orders deleted: 2"));
    EXPECT_TRUE(logged("Order ARC8004 is linked to active stock"));
    EXPECT_TRUE(logged("Order ARC8005 is linked to active stock (HU HU7005)"));
    EXPECT_EQ(count("Select count(*) From ORDERHEADER Where ORDERID In (8001, 8006)"), 0);
    EXPECT_EQ(count("Select count(*) From ORDERHEADER Where ORDERID In (8002, 8003, 8004, 8005)"), 4);
    // The lines of the two orders kept for their stock remain; the line of 8006 is gone.
    EXPECT_EQ(count("Select count(*) From ORDERLINE Where ORDERID In (8004, 8005, 8006)"), 2);
    EXPECT_EQ(count("Select count(*) From ORDERLINEDETAIL Where ORDERLINEID = 80061"), 0);
    for (const char *table : {"STOCKADJUSTMENTS", "STOCKDESPATCHED", "MOVEMENTS"})
        EXPECT_EQ(count(QStringLiteral("Select count(*) From %1 Where ORDERID In (8001, 8006)").arg(table)), 0)
            << table;
}

TEST_F(ArchiveDataTest, MovementStepsKeepWhatCarriesAnOrderLineOrIsRecent)
{
    const struct {
        int id, type;
        QString date;
        QVariant orderLine;
        bool stays;
    } rows[] = {
        {6001, 112, ArcOld, {}, false},     {6002, 112, ArcOnTheDay, {}, true}, {6003, 110, ArcOld, {}, false},
        {6004, 111, ArcOld, {}, false},     {6005, 110, ArcOld, 77, true},      {6006, 113, ArcOld, {}, false},
        {6007, 114, ArcOld, {}, false},     {6008, 117, ArcOld, {}, false},     {6009, 118, ArcOld, {}, false},
        {6010, 118, ArcOld, 77, true},      {6011, 113, ArcOnTheDay, {}, true}, {6012, 120, ArcOld, {}, true},
    };
    for (const auto &r : rows)
        movement(r.id, r.type, r.date, r.orderLine);
    adjustment(6101, 110, ArcOld);
    adjustment(6102, 110, ArcOnTheDay);
    // Old as well, but with another reason than the count step looks for, so it stays.
    adjustment(6103, 100, ArcOld);
    form->chkHUCount()->setChecked(true);
    form->chkHUPalletMove()->setChecked(true);
    form->chkHUComSplitFlushCons()->setChecked(true);
    start();
    for (const auto &r : rows)
        EXPECT_EQ(count("Select count(*) From MOVEMENTS Where TRANID = :ID", {{"ID", r.id}}), r.stays ? 1 : 0) << r.id;
    EXPECT_EQ(SelectIntList(*query, "Select TRANID From STOCKADJUSTMENTS Where TRANID > 6100 Order By TRANID"),
              (QList<int>{6102, 6103}));
    EXPECT_TRUE(logged("HUCount transactions deleted from Movements: 1"));
    EXPECT_TRUE(logged("HUCount transactions deleted from StockAdjustments: 1"));
    // Types 110 and 111 share this step: 6003 and 6004 go, while 6005 is kept by its order line.
    EXPECT_TRUE(logged("HU and Pallet Move transactions deleted from Movements: 2"));
    // Four types share this step, and one old row of each goes: 6006, 6007, 6008 and 6009.
    EXPECT_TRUE(logged("HUComb, HUSplit, HUCons and PU Flush transactions deleted from Movements: 4"));
}

TEST_F(ArchiveDataTest, StopDuringTheCountStepUndoesItAndSkipsTheRest)
{
    movement(6001, 112, ArcOld);
    movement(6003, 110, ArcOld);
    adjustment(6101, 110, ArcOld);
    form->chkHUCount()->setChecked(true);
    form->chkHUPalletMove()->setChecked(true);
    // The slot runs inside the run, as soon as the first deletion is logged and before the step
    // has ended. The check of the Stop button limits the click to a run in progress, and the form
    // as context ends the connection with it.
    QObject::connect(form->mmMain(), &QPlainTextEdit::textChanged, form.get(), [this] {
        if (form->btnStop()->isEnabled() &&
            form->mmMain()->toPlainText().contains("HUCount transactions deleted from Movements: 1"))
            form->btnStop()->click();
    });
    start();
    EXPECT_TRUE(logged("Stopped"));
    EXPECT_FALSE(logged("Deleting HU and Pallet Move transactions, please wait..."));
    // The memo had already reported the first of these rows as deleted, so finding it again shows
    // that the step was rolled back. The other belongs to the next step, which never began.
    EXPECT_EQ(count("Select count(*) From MOVEMENTS Where TRANID In (6001, 6003)"), 2);
    EXPECT_EQ(count("Select count(*) From STOCKADJUSTMENTS Where TRANID = 6101"), 1);
    // The closing frame line comes last, so the line about the user's stop is the one before it.
    EXPECT_TRUE(memo().at(memo().size() - 2).startsWith("User cancelled after "));
    EXPECT_FALSE(dm->dbMain().InTransaction());
}

TEST_F(ArchiveDataTest, StopDuringTheLogFilesKeepsTheUnemptiedFilesAndStillExports)
{
    logFile(9001, ArcOld, 1020, 2);
    logFile(9002, ArcOld, 1020, 3);
    exportHeader(9101, ArcOld);
    order(8001, 1450, ArcOld);
    form->chkLogFiles()->setChecked(true);
    form->chkExportFiles()->setChecked(true);
    form->chkOrders()->setChecked(true);
    QObject::connect(form->ProgressBar(), &QProgressBar::valueChanged, form.get(), [this](int value) {
        // The bar reaches 1 when the first file is done, so the stop falls between two files and
        // the second keeps all its 3 details.
        if (value == 1 && form->btnStop()->isEnabled())
            form->btnStop()->click();
    });
    start();
    EXPECT_TRUE(logged("LogFiles deleted: 1"));
    EXPECT_EQ(count("Select count(*) From LOGFILES Where LOGFILEID = 9001"), 0);
    EXPECT_EQ(count("Select count(*) From LOGDETAIL Where LOGFILEID = 9002"), 3);
    EXPECT_EQ(count("Select count(*) From LOGFILES Where LOGFILEID = 9002"), 1);
    // The stop ends the loop over the log files, but the export step still runs. The orders, which
    // come later, are not started.
    EXPECT_TRUE(logged("ExportHeaders deleted: 1"));
    EXPECT_FALSE(logged("Deleting Orders, please wait..."));
    EXPECT_EQ(count("Select count(*) From ORDERHEADER Where ORDERID = 8001"), 1);
}

TEST_F(ArchiveDataTest, ArchivedUnitsGoOnlyWhenNothingRefersToThem)
{
    // Eight units are old enough and two of them, 5001 and 5002, get no reference. The other six
    // each get a different one: an active unit, a movement from it, a movement to it, an
    // adjustment, a despatch and a delivery line.
    for (int id : {5001, 5002, 5003, 5004, 5005, 5006, 5007, 5008})
        archivedUnit(id, ArcOld);
    // Too recent to be looked at, so it is not among the 8 in the final message.
    archivedUnit(5009, ArcOnTheDay);
    unit(5003);
    movement(5004, 110, ArcOnTheDay, {}, {}, 5004);
    movement(5005, 110, ArcOnTheDay, {}, {}, {}, 5005);
    adjustment(5006, 100, ArcOnTheDay, {}, 5006);
    sql("Insert Into STOCKDESPATCHED (TRANID, TRANDATE, HUID) Values (5007, now(), 5007)");
    sql("Insert Into DELIVERYLINE (DELIVERYLINEID, HUID) Values (5008, 5008)");
    form->chkHUArchive()->setChecked(true);
    start();
    EXPECT_TRUE(logged("Done - 2 of 8 HUs deleted"));
    EXPECT_EQ(SelectIntList(*query, "Select HUID From HUARCHIVE Where HUID Between 5001 And 5009 Order By HUID"),
              (QList<int>{5003, 5004, 5005, 5006, 5007, 5008, 5009}));
    // The takeover rows of deleted units go too, while the one of a unit that stays is kept.
    EXPECT_EQ(SelectIntList(*query, "Select HUID From HUTAKEOVER Where HUID In (5001, 5002, 5003) Order By HUID"),
              (QList<int>{5003}));
}

TEST_F(ArchiveDataTest, StopDuringTheArchiveStepKeepsWhatWentSoFar)
{
    // Dates and ids rise together, so the first unit to go is 5001 whether the step goes by date
    // or by id.
    archivedUnit(5001, "2020-01-01");
    archivedUnit(5002, "2020-01-02");
    archivedUnit(5003, "2020-01-03");
    form->chkHUArchive()->setChecked(true);
    QObject::connect(form->ProgressBar(), &QProgressBar::valueChanged, form.get(), [this](int value) {
        if (value == 1 && form->btnStop()->isEnabled())
            form->btnStop()->click();
    });
    start();
    // Unlike in the count step, a deletion made before the stop is kept, and the message gives the
    // number reached out of the total.
    EXPECT_TRUE(logged("Done - 1 of 3 HUs deleted"));
    EXPECT_EQ(SelectIntList(*query, "Select HUID From HUARCHIVE Where HUID Between 5001 And 5003 Order By HUID"),
              (QList<int>{5002, 5003}));
    EXPECT_FALSE(dm->dbMain().InTransaction());
}

TEST_F(ArchiveDataTest, ClosingDuringARunIsRefused)
{
    form->chkIntake()->setChecked(true);
    ScopedScriptedMessages messages;
    // Starts as true so that the test fails if the slot below never gets to try closing the form.
    bool closed = true;
    QObject::connect(form->mmMain(), &QPlainTextEdit::textChanged, form.get(), [&] {
        // A disabled Start button marks a run in progress. Once a close has been refused, closed
        // is false and later memo lines do not try again, so the message is not repeated.
        if (form->mmMain()->toPlainText().contains("DeleteIntake not implemented yet") && !form->btnStart()->isEnabled() &&
            closed)
            closed = form->close();
    });
    form->show();
    form->btnStart()->click();
    EXPECT_FALSE(closed);
    EXPECT_EQ(messages->last(), "Please stop the archiving process first");
    EXPECT_TRUE(form->isVisible());
    // With the run over, the same call succeeds.
    EXPECT_TRUE(form->close());
}

TEST_F(ArchiveDataTest, AnOpenTransactionEndsTheRunWithItsMessage)
{
    exportHeader(9101, ArcOld);
    form->chkLogFiles()->setChecked(true);
    form->chkExportFiles()->setChecked(true);
    // The header above was inserted before this transaction began, so the rollback at the end does
    // not remove it.
    dm->dbMain().StartTransaction();
    ScopedScriptedMessages messages;
    form->btnStart()->click();
    EXPECT_EQ(messages->last(), "SYSERR146: Transaction already started");
    const QStringList lines = memo();
    EXPECT_TRUE(lines.contains("SYSERR146: Transaction already started"));
    // The log files step fails first and the error ends the whole run, so the export step is never
    // reached. The closing frame line is still written.
    EXPECT_FALSE(lines.contains("Deleting ExportHeaders, please wait..."));
    EXPECT_EQ(lines.last(), ArcFinished);
    // The run leaves open a transaction that it did not start; ending it stays with whoever began
    // it.
    EXPECT_TRUE(dm->dbMain().InTransaction());
    dm->dbMain().Rollback();
    EXPECT_EQ(count("Select count(*) From EXPORTHEADERS Where EXPORTID = 9101"), 1);
}

TEST_F(ArchiveDataTest, AnOrderArchivedMeanwhileByAnotherStationIsPassedOver)
{
    order(8001, 1450, ArcOld);
    // This station holds the order as another archiving run would, and deletes it.
    dm->dbMain().StartTransaction();
    // The row lock makes any other connection that wants to lock or change this order wait until
    // the commit below.
    sql("Select ORDERID From ORDERHEADER Where ORDERID = 8001 For Update");
    std::atomic<int> pid{0};
    std::atomic<bool> done{false};
    QStringList lines;
    std::thread worker([&] {
        // The second run needs its own connection to the same database: within one connection it
        // would share the transaction and never wait for the lock.
        TPgConnection connection;
        ConfigureTestConnection(connection);
        connection.SetDatabase(QString::fromStdString(name));
        connection.Open();
        TCore other(&connection);
        TPgQuery q(&connection, nullptr);
        // The server process id is handed to the main thread before archiving begins, so that it
        // can ask the server whether this connection is blocked.
        pid = SelectInt(q, "Select pg_backend_pid()");
        TCArchiveData archive(other, q);
        archive.OnLogMessage = [&](const QString &text) { lines << text; };
        archive.OnFatalError = [&](const QString &text) { lines << text; };
        TArchiveKinds kinds;
        kinds.Orders = true;
        archive.Run(QDate(2025, 6, 1), kinds);
        done = true;
    });
    // Waits until the server reports the worker as blocked, which is surer than a fixed delay. The
    // check of done ends the loop if the worker finishes without waiting, and pid stays 0 until
    // the worker has set it.
    while (!done && !(pid > 0 && count("Select cardinality(pg_blocking_pids(:P))", {{"P", int(pid)}}) > 0))
        QThread::yieldCurrentThread();
    // Has to be read before the commit, since the worker may finish at any moment after it.
    const bool waited = !done;
    sql("Delete From ORDERHEADER Where ORDERID = 8001");
    dm->dbMain().Commit();
    // Both threads use lines without a lock, so it may only be read once the worker has ended.
    worker.join();
    EXPECT_TRUE(waited);
    // The order was found as a candidate, but once the lock is free it is gone. It is reported and
    // passed over, and the count stays at 0.
    EXPECT_EQ(lines, (QStringList{"Deleting Orders, please wait...", "Order ARC8001 is no longer closed",
                                  "Orders deleted: 0"}));
}

TEST_F(ArchiveDataTest, TheMenuItemOpensItOnlyWithItsRight)
{
    ScopedScriptedMessages messages;
    TScreenRegistry registry;
    RegisterDbAdminScreens(registry);
    {
        // A session without the right gets no screen and one message. The block ends this session
        // before the next one is made.
        TestSession session(100, {});
        EXPECT_EQ(registry.create("TfrmArchiveData", nullptr), nullptr);
        EXPECT_EQ(messages->count(), 1);
    }
    TestSession session(100, {"mnuArchiveData"});
    // Created without a parent, so the test has to own the screen and free it.
    std::unique_ptr<QWidget> screen(registry.create("TfrmArchiveData", nullptr));
    ASSERT_NE(qobject_cast<QDialog *>(screen.get()), nullptr);
    EXPECT_EQ(screen->objectName(), "frmArchiveData");
    EXPECT_EQ(screen->windowTitle(), "Archive Data");
}

} // namespace
