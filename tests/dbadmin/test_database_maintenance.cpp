/*
 * Drives the maintenance screen against a PostgreSQL database created from a template for each
 * test. SetUp opens the connection before it builds the form, and the tests then click the real
 * button, or call the handlers directly, and read the memo, labels and connection state back.
 * Upgrade steps are swapped for small toy steps through the ConfigureUpgrade hook, so a test
 * decides what a run executes and can even run its own code in the middle of one. The last test
 * opens the screen through the registry to check the right it needs.
 */
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/shell/uScreenRegistry.h"
#include "core/shell/udmMain.h"
#include "dbadmin/uDbAdminRegistration.h"
#include "dbadmin/ufrmDatabaseMaintenance.h"
#include "dbadmin/upgrade/uRightsCatalogue.h"
#include "scriptedmessages.h"
#include "testhelpers.h"
#include "upgradedb.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

namespace {

const QString MaintRule(24, QLatin1Char('='));

// The screen on a database of its own, made from the template.
class DatabaseMaintenanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        name = testdb::createTemplateDatabase("maint");
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().SetDatabase(QString::fromStdString(name));
        dm->dbMain().Open();
        form = std::make_unique<TfrmDatabaseMaintenance>();
        form->CommitPauseMs = 0;
    }
    void TearDown() override
    {
        // The form goes first, while the connection it was built on still exists.
        form.reset();
        dm.reset();
    }

    // Empty parts are skipped, so an empty memo gives an empty list and not a list with one empty
    // string.
    QStringList memo() const { return form->mmMain()->toPlainText().split('\n', Qt::SkipEmptyParts); }

    // Runs only the given first step (the others empty).
    void onlyStep(TUpgradeStep step)
    {
        // The hook runs once for a run that really starts, which makes runs a count of started
        // runs. The step is captured by value because the hook outlives this call; any step number
        // other than 1 gets an empty step.
        form->ConfigureUpgrade = [this, step](TCSchemaUpgrade &u) {
            ++runs;
            u.StepRows = [step](int n) { return n == 1 ? step : TUpgradeStep(); };
        };
    }

    std::string name;
    std::unique_ptr<TdmMain> dm;
    std::unique_ptr<TfrmDatabaseMaintenance> form;
    int runs = 0;
};

TEST_F(DatabaseMaintenanceTest, TheScreenShowsItsTabsLabelsAndIdleState)
{
    EXPECT_EQ(form->windowTitle(), "Database Maintenance");
    ASSERT_EQ(form->pctrlMain()->count(), 7);
    const QStringList names = {"tsUpdateDatabase", "tsFunctions", "tsOnceOffUpdates1", "tsOnceOffUpdates2",
                               "tsOnceOffUpdates3", "tsOnceOffUpdates4", "TabSheet1"};
    const QStringList captions = {"Update database", "Functions", "Once-off Updates 1", "Once-off Updates 2",
                                  "Once-off Updates 3", "Once-off Updates 4", "Once-off Updates 5"};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(form->pctrlMain()->widget(i)->objectName(), names[i]);
        EXPECT_EQ(form->pctrlMain()->tabText(i), captions[i]);
    }
    // Another tab is selected first, so the check for index 0 proves that showing the screen goes
    // back to the first tab.
    form->pctrlMain()->setCurrentIndex(3);
    form->show();
    EXPECT_EQ(form->pctrlMain()->currentIndex(), 0);
    EXPECT_EQ(form->btnUpdateDatabase()->text(), "Update database");
    EXPECT_EQ(form->lblMessage()->text(), "---");
    EXPECT_EQ(form->lblDuration()->text(), "00:00:00");
    EXPECT_EQ(form->lblCounter()->text(), "");
    EXPECT_EQ(form->timMain()->interval(), 500);
    EXPECT_TRUE(form->timMain()->isActive());
    EXPECT_EQ(form->qry1()->objectName(), "qry1");
    EXPECT_FALSE(form->RunStart().isValid());
    form->close();
}

TEST_F(DatabaseMaintenanceTest, ARunOnAFreshDatabaseWritesOnlyTheClosingLines)
{
    onlyStep({});
    // Old text is put in the memo to prove that a run clears it before writing.
    form->mmMain()->setPlainText("an older run");
    form->btnUpdateDatabase()->click();
    // The elapsed time differs from run to run, so it is taken off before the lines are compared.
    EXPECT_EQ(WithoutDuration(memo()), (QStringList{MaintRule, "Completed in", MaintRule}));
    EXPECT_EQ(form->lblMessage()->text(), "");
    EXPECT_FALSE(form->RunStart().isValid());
    EXPECT_FALSE(form->Running());
    EXPECT_TRUE(form->btnUpdateDatabase()->isEnabled());
    EXPECT_FALSE(dm->dbMain().InTransaction());
}

TEST_F(DatabaseMaintenanceTest, AClickDuringARunStartsNothing)
{
    // Starts as true so that the later check for false also fails if the step's code never ran.
    bool wasEnabled = true;
    QStringList memoDuring;
    TUpgradeStep step;
    // The code change runs inside the run, so the click and the call below arrive while it is
    // still busy. Qt ignores click() on a disabled button, so the direct call to UpdateDatabase is
    // what tests the form's own guard.
    step.Rows << TUpgradeRow{{}, {}, {CodeChange([&](TCSchemaUpgrade &) {
                                          wasEnabled = form->btnUpdateDatabase()->isEnabled();
                                          form->btnUpdateDatabase()->click();
                                          form->UpdateDatabase();
                                          memoDuring = memo();
                                      }, "toy change")}};
    onlyStep(step);
    form->btnUpdateDatabase()->click();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(wasEnabled);
    // A change's text reaches the memo after its code has run, so the memo is still empty at this
    // point.
    EXPECT_TRUE(memoDuring.isEmpty());
    EXPECT_EQ(WithoutDuration(memo()), (QStringList{"toy change", MaintRule, "Completed in", MaintRule}));
}

TEST_F(DatabaseMaintenanceTest, TheTimerShowsTheElapsedTimeTheCountAndTheStatement)
{
    QString duringDuration;
    TUpgradeStep step;
    // The timer handler is called by hand inside the step, because the test can't wait for a real
    // tick during the run.
    step.Rows << TUpgradeRow{{}, {}, {CodeChange([&](TCSchemaUpgrade &u) {
                                          RunSQL(u.Query(), "select 42");
                                          u.Query().Close();
                                          form->timMainTimer();
                                          duringDuration = form->lblDuration()->text();
                                      })}};
    onlyStep(step);
    // Before the first run there is no count to show, so a tick leaves the counter empty.
    form->timMainTimer();
    EXPECT_EQ(form->lblCounter()->text(), "");
    form->btnUpdateDatabase()->click();
    EXPECT_EQ(duringDuration, "00:00:00");
    form->timMainTimer();
    // The rights synchronisation counted its rows last.
    const int rights = int(RightsCatalogueRows().size());
    // One arg() call fills both markers, giving the same number twice. The text has no thousands
    // separator, so it matches as long as the catalogue has fewer than 1,000 rows.
    EXPECT_EQ(form->lblCounter()->text(), QStringLiteral("%1 of %1").arg(rights));
    EXPECT_EQ(form->mmSQLText()->toPlainText(), form->qry1()->SQL());
    const struct {
        int value, maximum;
        const char *text;
    } cases[] = {{1234, 2000, "1,234 of 2,000"}, {308, 308, "308 of 308"}};
    for (const auto &c : cases) {
        // The maximum must be set before the value: QProgressBar ignores a value outside its
        // range, so 1234 would be dropped against the smaller maximum left by the run.
        form->pgbMain()->setMaximum(c.maximum);
        form->pgbMain()->setValue(c.value);
        form->timMainTimer();
        EXPECT_EQ(form->lblCounter()->text(), c.text);
    }
    // Back at 0 the label keeps the last count.
    form->pgbMain()->setValue(0);
    form->timMainTimer();
    EXPECT_EQ(form->lblCounter()->text(), "308 of 308");
}

TEST_F(DatabaseMaintenanceTest, AFailedRunShowsTheServerTextKeepsTheMemoAndLeavesNoTransaction)
{
    ScopedScriptedMessages messages;
    TUpgradeStep step;
    // The first row succeeds and writes its line; the second makes the server raise a division by
    // zero. Its text "never" must therefore not appear in the memo.
    step.Rows << TUpgradeRow{{}, {}, {SqlChange("create table ZT_MAINT_A (ID integer)", "ZT_MAINT_A table created")}}
              << TUpgradeRow{{}, {}, {SqlChange("select 1 / 0", "never")}};
    onlyStep(step);
    form->btnUpdateDatabase()->click();
    // Comparing the whole memo also shows that a failed run writes no closing lines.
    EXPECT_EQ(memo(), QStringList{"ZT_MAINT_A table created"});
    ASSERT_EQ(messages->count(), 1);
    EXPECT_TRUE(messages->last().contains("division by zero")) << messages->last().toStdString();
    EXPECT_FALSE(dm->dbMain().InTransaction());
    EXPECT_FALSE(form->Running());
    EXPECT_TRUE(form->btnUpdateDatabase()->isEnabled());
}

TEST_F(DatabaseMaintenanceTest, TheScreenOpensOnlyForItsRight)
{
    ScopedScriptedMessages messages;
    TScreenRegistry registry;
    RegisterDbAdminScreens(registry);
    ASSERT_TRUE(registry.isRegistered("TfrmDatabaseMaintenance"));
    {
        // The inner block ends the session without rights before the one with the right is opened.
        TestSession session(100, {});
        EXPECT_EQ(registry.create("TfrmDatabaseMaintenance", nullptr), nullptr);
        EXPECT_EQ(messages->count(), 1);
    }
    TestSession session(100, {"mnuDatabaseMaintenance"});
    std::unique_ptr<QWidget> screen(registry.create("TfrmDatabaseMaintenance", nullptr));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->objectName(), "frmDatabaseMaintenance");
    // The count is still 1, so the permitted opening added no message of its own.
    EXPECT_EQ(messages->count(), 1);
}

} // namespace
