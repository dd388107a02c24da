/*
 * Tests the table size screen on a database of its own, to which SetUp adds tables with exactly
 * known row counts. A click on Analyze counts the tables and writes a line for each, either in
 * columns or as CSV, and the form pauses after large tables. The Pause hook records those pauses
 * instead of waiting, so a test can match them against the memo lines. SizeAnalysisLine is tested
 * alone first, and the screen tests then use it to build the lines they expect.
 */
#include <gtest/gtest.h>

#include "core/db/uDatabasePG.h"
#include "core/shell/uScreenRegistry.h"
#include "core/shell/udmMain.h"
#include "dbadmin/uDatabaseSize.h"
#include "dbadmin/uDbAdminRegistration.h"
#include "dbadmin/ufrmDatabaseSizeAnalysis.h"
#include "pgtest.h"
#include "platform/db/pgquery.h"
#include "scriptedmessages.h"
#include "testdb.h"
#include "testhelpers.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

namespace {

class DatabaseSizeAnalysisTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        name = testdb::createTemplateDatabase("sizeanalysis");
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().SetDatabase(QString::fromStdString(name));
        dm->dbMain().Open();
        TPgQuery q(&dm->dbMain(), nullptr);
        // The first two tables lie on either side of the pause limit, 10,000 rows without a pause
        // and 10,001 with one. The third has spaces and mixed case in its name, so the count works
        // only if the name is quoted in the SQL.
        RunSQL(q, "create table ZT_SIZE_TENK as select g as ID from generate_series(1, 10000) g");
        RunSQL(q, "create table ZT_SIZE_TENK1 as select g as ID from generate_series(1, 10001) g");
        RunSQL(q, "create table \"Zt Size Mixed\" as select g as ID from generate_series(1, 3) g");
        form = std::make_unique<TfrmDatabaseSizeAnalysis>();
        // Stores the last memo line at the moment of the pause, which identifies the table that
        // caused it. This works because the line is written before the pause.
        form->Pause = [this](int ms) {
            pauses << memo().value(memo().size() - 1);
            pauseMs = ms;
        };
    }
    void TearDown() override
    {
        form.reset();
        dm.reset();
    }

    QStringList memo() const { return form->mmMain()->toPlainText().split('\n', Qt::SkipEmptyParts); }
    // Finds a table's line in either format. The character after the name must be a space or a
    // comma, so ZT_SIZE_TENK does not find ZT_SIZE_TENK1. The result is empty if the table isn't
    // listed.
    QString lineOf(const QString &table) const
    {
        for (const QString &line : memo())
            if (line.startsWith(table + ' ') || line.startsWith(table + ','))
                return line;
        return {};
    }

    std::string name;
    std::unique_ptr<TdmMain> dm;
    std::unique_ptr<TfrmDatabaseSizeAnalysis> form;
    QStringList pauses;
    int pauseMs = -1;
};

TEST(SizeAnalysisLine, TextAndCsvForms)
{
    const struct {
        const char *name;
        qint64 rows;
        bool csv;
        // In text form the name is padded to 40 characters and the number, with thousands
        // separators, is set right in 12. ORDERLINE has 9 characters plus 31 spaces, and 1,234,567
        // has 9 characters after 3 spaces, 52 in all. The CSV form has neither padding nor
        // separators.
        QString line;
    } cases[] = {
        {"ORDERLINE", 1234567, false, QString("ORDERLINE") + QString(31, ' ') + "   1,234,567"},
        {"EMPTY", 0, false, QString("EMPTY") + QString(35, ' ') + QString(11, ' ') + "0"},
        {"ORDERHEADER", 15234, true, "ORDERHEADER,15234"},
        {"ORDERLINE", 1234567, true, "ORDERLINE,1234567"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SizeAnalysisLine(c.name, c.rows, c.csv), c.line) << c.name;
    EXPECT_EQ(SizeAnalysisLine("ORDERLINE", 1234567, false).size(), 52);
    // A name longer than its column is not cut.
    const QString longName(45, 'X');
    // The number keeps its 12 places, so the whole line grows to 57 characters.
    EXPECT_EQ(SizeAnalysisLine(longName, 5, false), longName + QString(11, ' ') + "5");
}

TEST_F(DatabaseSizeAnalysisTest, TheScreenStartsIdle)
{
    EXPECT_EQ(form->windowTitle(), "Database size analysis");
    EXPECT_EQ(form->btnAnalyze()->text(), "Analyze");
    EXPECT_EQ(form->edtSleep()->value(), 50);
    EXPECT_EQ(form->edtSleep()->maximum(), 5000);
    EXPECT_EQ(form->edtSleep()->singleStep(), 25);
    EXPECT_FALSE(form->chkCSVFormat()->isChecked());
    EXPECT_EQ(form->lblMessage()->text(), "Click analyze to begin");
}

TEST_F(DatabaseSizeAnalysisTest, ATextRunCountsEveryTableAndPausesOnlyAfterLargeOnes)
{
    form->btnAnalyze()->click();
    const QStringList lines = memo();
    ASSERT_GE(lines.size(), 4);
    // A text run ends with a rule of 11 dashes, which the loop below has to leave out.
    EXPECT_EQ(lines.last(), QString(11, '-'));
    EXPECT_EQ(lineOf("ZT_SIZE_TENK"), SizeAnalysisLine("ZT_SIZE_TENK", 10000, false));
    EXPECT_EQ(lineOf("ZT_SIZE_TENK1"), SizeAnalysisLine("ZT_SIZE_TENK1", 10001, false));
    EXPECT_EQ(lineOf("Zt Size Mixed"), SizeAnalysisLine("Zt Size Mixed", 3, false));
    EXPECT_TRUE(lineOf("ORDERHEADER").startsWith("ORDERHEADER "));
    // PostgreSQL's own catalogue tables and information schema views must not be listed.
    EXPECT_TRUE(lineOf("PG_CLASS").isEmpty());
    EXPECT_TRUE(lineOf("TABLES").isEmpty());
    // Every paused line is a table above 10,000 rows, and every such table paused.
    QStringList large;
    // The number starts at position 40, and its separators are removed before it is converted.
    // This holds for names of up to 40 characters; with a longer one the rest of the name would
    // spoil the number and it would read as 0.
    for (const QString &line : lines.mid(0, lines.size() - 1))
        if (line.mid(40).trimmed().remove(',').toLongLong() > 10000)
            large << line;
    // Comparing the lists also checks the order and that no table paused twice.
    EXPECT_EQ(pauses, large);
    EXPECT_TRUE(pauses.contains(lineOf("ZT_SIZE_TENK1")));
    EXPECT_FALSE(pauses.contains(lineOf("ZT_SIZE_TENK")));
    EXPECT_EQ(pauseMs, 50);
    EXPECT_EQ(form->lblMessage()->text(), "Done");
    EXPECT_TRUE(form->btnAnalyze()->isEnabled());
    EXPECT_FALSE(dm->dbMain().InTransaction());
}

TEST_F(DatabaseSizeAnalysisTest, ACsvRunWithoutPauseAndASecondClickStartsAgain)
{
    form->chkCSVFormat()->setChecked(true);
    // With a sleep time of 0 the hook must not be called at all.
    form->edtSleep()->setValue(0);
    form->btnAnalyze()->click();
    const QStringList first = memo();
    EXPECT_EQ(lineOf("ZT_SIZE_TENK1"), "ZT_SIZE_TENK1,10001");
    EXPECT_EQ(lineOf("Zt Size Mixed"), "Zt Size Mixed,3");
    EXPECT_NE(first.last(), QString(11, '-'));
    EXPECT_TRUE(pauses.isEmpty());
    form->btnAnalyze()->click();
    // The same lines again, not twice as many, show that a click clears the memo first.
    EXPECT_EQ(memo(), first);
}

TEST_F(DatabaseSizeAnalysisTest, AFailingCountKeepsTheLinesSoFarAndShowsTheError)
{
    ScopedScriptedMessages messages;
    // Creating the view succeeds because nothing is calculated yet; the division by ID - ID = 0
    // happens when its rows are read. It also shows that views are counted along with tables.
    TPgQuery q(&dm->dbMain(), nullptr);
    // A view that fails when it is read, named to come last.
    RunSQL(q, "create view ZZZZ_BROKEN as select ID from ZT_SIZE_TENK where 1 / (ID - ID) = 0");
    form->btnAnalyze()->click();
    ASSERT_EQ(messages->count(), 1);
    EXPECT_TRUE(messages->last().contains("division by zero")) << messages->last().toStdString();
    // The tables counted before the failure keep their lines.
    EXPECT_FALSE(lineOf("ZT_SIZE_TENK1").isEmpty());
    EXPECT_FALSE(form->btnAnalyze()->isEnabled());
}

TEST_F(DatabaseSizeAnalysisTest, TheDialogOpensOnlyForItsRight)
{
    ScopedScriptedMessages messages;
    TScreenRegistry registry;
    RegisterDbAdminScreens(registry);
    {
        TestSession session(100, {});
        EXPECT_EQ(registry.create("TfrmDatabaseSizeAnalysis", nullptr), nullptr);
        EXPECT_EQ(messages->count(), 1);
    }
    // The right is the only thing that changes between the two attempts, so it decides whether the
    // dialog opens.
    TestSession session(100, {"mnuDatabaseSizeAnalysis"});
    std::unique_ptr<QWidget> screen(registry.create("TfrmDatabaseSizeAnalysis", nullptr));
    ASSERT_NE(qobject_cast<QDialog *>(screen.get()), nullptr);
    EXPECT_EQ(screen->objectName(), "frmDatabaseSizeAnalysis");
}

} // namespace
