#include <gtest/gtest.h>

#include "core/shell/uScreenRegistry.h"
#include "dbadmin/uDbAdminRegistration.h"
#include "dbadmin/ufrmDatabaseQueries.h"
#include "scriptedmessages.h"
#include "stockfixture.h"
#include "testhelpers.h"

#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

namespace {

using stockfixture::num;

class DatabaseQueriesTest : public stockfixture::StockFixture
{
protected:
    void SetUp() override
    {
        StockFixture::SetUp();
        form = std::make_unique<TfrmDatabaseQueries>();
        form->Now = [this] { return clock; };
    }
    void TearDown() override
    {
        form.reset();
        testdb::exec("delete from scansession where deviceid like 'ZTQ%'");
        StockFixture::TearDown();
    }

    QStringList memo() const { return form->mmMain()->toPlainText().split('\n', Qt::SkipEmptyParts); }
    QStringList memoWith(const QStringList &keys) const
    {
        QStringList found;
        for (const QString &line : memo())
            for (const QString &key : keys)
                if (line.contains(',' + key + ','))
                    found << line;
        return found;
    }
    void expectIdle(const char *status)
    {
        EXPECT_EQ(form->lblMessage()->text(), status);
        EXPECT_FALSE(form->btnStop()->isEnabled());
        EXPECT_FALSE(form->RunStart().isValid());
        EXPECT_TRUE(form->mmMain()->updatesEnabled());
    }

    std::unique_ptr<TfrmDatabaseQueries> form;
    QDateTime clock = QDateTime(QDate(2026, 3, 4), QTime(10, 0));
};

TEST_F(DatabaseQueriesTest, TheScreenStartsIdle)
{
    EXPECT_EQ(form->windowTitle(), "Database queries");
    EXPECT_EQ(form->btnMultiItemHUs()->text(), "Multi Item HUs");
    EXPECT_EQ(form->btnScanSessions()->text(), "View Scan Sessions");
    EXPECT_EQ(form->lblPosition()->text(), "0 of 1,000");
    EXPECT_EQ(form->lblDuration()->text(), "00:00:00.000");
    EXPECT_EQ(form->timDuration()->interval(), 1000);
    EXPECT_FALSE(form->btnStop()->isEnabled());
}

TEST_F(DatabaseQueriesTest, MultiItemUnitsAreReportedWithTheirAllocatedUnits)
{
    const int b = bin(area(building()));
    const int i1 = item("Q1"), i2 = item("Q2");
    const int twice = hu(b), allocated = hu(b), free = hu(b), du = hu(b, 4);
    line(twice, i1, 1);
    line(twice, i1, 2);
    line(allocated, i1, 3, 1070, orderLine());
    line(allocated, i2, 4);
    line(free, i1, 1);
    line(free, i2, 1);
    line(du, i1, 1);
    line(du, i2, 1);
    form->btnMultiItemHUs()->click();
    const QString binNo = QString::fromStdString(this->binNo(b));
    const auto no = [this](int id) { return QString::fromStdString(huNo(id)); };
    EXPECT_EQ(memoWith({no(twice), no(allocated), no(free), no(du)}),
              (QStringList{binNo + ',' + no(allocated) + ",contains,2,items,of which,3,units is allocated",
                           binNo + ',' + no(free) + ",contains,2,items,none of which is allocated"}));
    expectIdle("Done");
}

TEST_F(DatabaseQueriesTest, StopEndsTheCheckBeforeItsNextRow)
{
    testdb::exec("insert into scansession (deviceid, sessionid, sessiondate, functionid, duplicates) values "
                 "('ZTQ1', 1, '2026-01-02 03:04:05', 7, 0), ('ZTQ2', 2, '2026-01-02 03:04:06', 7, 0)");
    int lines = 0;
    form->LineAdded = [&](const QString &) {
        if (++lines == 2)
            form->btnStop()->click();
        EXPECT_TRUE(form->btnStop()->isEnabled());
        EXPECT_FALSE(form->mmMain()->updatesEnabled());
    };
    form->btnScanSessions()->click();
    EXPECT_EQ(memo().size(), 2); // the header and one session
    expectIdle("Stopped");
    form->LineAdded = nullptr;
    form->btnScanSessions()->click();
    EXPECT_FALSE(form->Stopped());
    expectIdle("Done");
}

TEST_F(DatabaseQueriesTest, ScanSessionsAreListedInColumnsThatLongValuesPush)
{
    testdb::exec("delete from scansession");
    testdb::exec("insert into scansession (deviceid, sessionid, sessiondate, functionid, duplicates) values "
                 "('ZTQ-A', 42, '2026-01-02 03:04:05', 7, 2), ('ZTQ-DEVICE-LONGER-15', 43, '2026-01-03 00:00:00', 12, 0)");
    form->btnScanSessions()->click();
    EXPECT_EQ(memo(), (QStringList{
                          "DEVICEID       |SESSIONID      |SESSIONDATE         |FUNCTIONID|DUPLICATES",
                          "ZTQ-A          |             42|2026-01-02 03:04:05 |         7|         2",
                          "ZTQ-DEVICE-LONGER-15|             43|2026-01-03 00:00:00 |        12|         0",
                      }));
}

TEST_F(DatabaseQueriesTest, ADatabaseErrorReturnsTheScreenToIdle)
{
    ScopedScriptedMessages messages;
    testdb::exec("alter table scansession rename to scansession_zt");
    form->btnScanSessions()->click();
    testdb::exec("alter table scansession_zt rename to scansession");
    ASSERT_EQ(messages->count(), 1);
    EXPECT_TRUE(messages->last().contains("scansession")) << messages->last().toStdString();
    EXPECT_FALSE(form->btnStop()->isEnabled());
    EXPECT_FALSE(form->RunStart().isValid());
    EXPECT_TRUE(form->mmMain()->updatesEnabled());
}

TEST_F(DatabaseQueriesTest, SaveWritesTheLinesOfEveryRun)
{
    ScopedScriptedMessages messages;
    QTemporaryDir dir;
    const QString file = dir.filePath("results.csv");
    int asked = 0;
    form->ChooseFile = [&] {
        ++asked;
        return file;
    };
    form->mmMain()->setPlainText("  \n");
    form->btnSaveToFile()->click();
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(messages->count(), 0);

    testdb::exec("delete from scansession");
    testdb::exec("insert into scansession (deviceid, sessionid) values ('ZTQ-S', 1)");
    form->mmMain()->clear();
    form->btnScanSessions()->click();
    form->btnScanSessions()->click();
    form->btnSaveToFile()->click();
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->last(), "4 record(s) saved to file");
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(saved.readAll()).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines, memo());
    EXPECT_EQ(lines.size(), 4);
}

TEST_F(DatabaseQueriesTest, TheTimerShowsTheRateThePositionAndTheDuration)
{
    form->StartRun();
    form->pgbMain()->setMaximum(2000);
    form->pgbMain()->setValue(1500);
    clock = clock.addSecs(3725);
    form->timDurationTimer();
    EXPECT_EQ(form->lblPosition()->text(), "1,500/sec   1,500 of 2,000");
    EXPECT_EQ(form->lblDuration()->text(), "01:02:05");
    form->pgbMain()->setValue(1600);
    form->timDurationTimer();
    EXPECT_EQ(form->lblPosition()->text(), "100/sec   1,600 of 2,000");
    form->EndRun();
    expectIdle("Done");
}

TEST_F(DatabaseQueriesTest, TheDialogOpensOnlyForItsRight)
{
    ScopedScriptedMessages messages;
    TScreenRegistry registry;
    RegisterDbAdminScreens(registry);
    {
        TestSession session(100, {});
        EXPECT_EQ(registry.create("TfrmDatabaseQueries", nullptr), nullptr);
        EXPECT_EQ(messages->count(), 1);
    }
    TestSession session(100, {"mnuDatabaseQueries"});
    std::unique_ptr<QWidget> screen(registry.create("TfrmDatabaseQueries", nullptr));
    ASSERT_NE(qobject_cast<QDialog *>(screen.get()), nullptr);
}

} // namespace
