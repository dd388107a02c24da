// Following stocktakes: the bins-in-progress list and its filters, assigning users and
// changing methods under the WIP test, the active snapshot and the statistics.
#include "stocktakefixture.h"

#include "inventory/stocktake/uStocktakeProgress.h"
#include "inventory/stocktake/uStocktakeRelease.h"
#include "inventory/stocktake/ufrmSSCompare.h"
#include "inventory/stocktake/ufrmStocktake.h"
#include "inventory/stocktake/ufrmStocktakeProgressTab.h"
#include "platform/grid/dbgrid.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>

#include <memory>
#include <set>

namespace {

using namespace stocktakefixture;

class StocktakeProgress : public StocktakeFixture
{
protected:
    void SetUp() override
    {
        StocktakeFixture::SetUp();
        screen = std::make_unique<TfrmStocktake>();
        screen->show();
        // Page 2 is the progress page, which the helpers below work on.
        screen->pgcMain()->setCurrentIndex(2);
    }
    void TearDown() override
    {
        // Destroyed before the base removes the bins and sessions its queries show.
        screen.reset();
        StocktakeFixture::TearDown();
    }

    // Sets both filters, runs the list and returns its bin ids. Each call sets the drift filter
    // again, so no choice is carried over, but the value of the "counted at least" box stays as
    // the test left it. The loop ends behind the last row, so a test has to Locate a bin before it
    // reads fields or uses the current row.
    std::set<int> listed(const char *radio = "rbShowAll", int driftFilter = 0)
    {
        child<QRadioButton>(screen.get(), QLatin1String(radio))->setChecked(true);
        child<QComboBox>(screen.get(), QStringLiteral("cmbDriftFilter"))->setCurrentIndex(driftFilter);
        screen->ProgressTab()->ShowProcessBins();
        std::set<int> ids;
        TPgQuery *q = screen->ProgressTab()->qryProcessBins();
        for (q->First(); !q->Eof(); q->Next())
            ids.insert(q->FieldByName("BINID").AsInteger());
        return ids;
    }

    // Adds the bin to the selection of the grid, so repeated calls select several bins. The bin
    // must be in the list already. A failed ASSERT leaves this helper, not the calling test.
    void select(int binId)
    {
        ASSERT_TRUE(screen->ProgressTab()->qryProcessBins()->Locate(QStringLiteral("BINID"), binId));
        screen->ProgressTab()->grdProcessBins()->SelectRecord(screen->ProgressTab()->qryProcessBins()->RecNo());
    }

    // Only the fixture's bins of a list.
    std::set<int> own(const std::set<int> &ids)
    {
        // The list covers the whole database, so bins that other data has in stocktake are dropped
        // before a comparison.
        std::set<int> mine;
        for (int id : ids)
            if (std::find(m_bins.begin(), m_bins.end(), id) != m_bins.end())
                mine.insert(id);
        return mine;
    }

    std::unique_ptr<TfrmStocktake> screen;
};

TEST_F(StocktakeProgress, TheFiltersListTheBinsTheyName)
{
    const std::vector<int> b = bins(5);
    const int it = item();
    for (int bin : b)
        line(hu(bin), it, 2);
    const int partialHU = hu(b[4]);
    // The bins differ in one thing each. The last goes in through one of its two HUs, which makes
    // its session partial; the others go in as whole bins.
    const std::vector<int> stk{addBin(b[0]), addBin(b[1]), addBin(b[2]), addBin(b[3]), addHU(partialHU, b[4])};
    snapshot(b[1], stk[1]);                   // counted once
    snapshot(b[2], stk[2], 1820, 3);          // twice, with a drift
    snapshot(b[2], stk[2]);
    snapshot(b[3], stk[3], 1810, std::nullopt); // in progress
    EXPECT_EQ(own(listed()), (std::set<int>{b[0], b[1], b[2], b[3], b[4]}));
    ASSERT_TRUE(screen->ProgressTab()->qryProcessBins()->Locate(QStringLiteral("BINID"), b[4]));
    EXPECT_TRUE(screen->ProgressTab()->qryProcessBins()->FieldByName("STKISPARTIAL").AsBoolean());
    EXPECT_TRUE(screen->ProgressTab()->grdProcessBins()->FindColumn(QStringLiteral("STKISPARTIAL"))->CheckBox());
    // No snapshot at all: the first bin and the partial one.
    EXPECT_EQ(own(listed("rbNotCountedYet")), (std::set<int>{b[0], b[4]}));
    // One snapshot of whatever status is enough, so the bin still being counted is here as well as
    // under "in progress". The bin with two snapshots is not.
    EXPECT_EQ(own(listed("rbCountedOnce")), (std::set<int>{b[1], b[3]}));
    EXPECT_EQ(own(listed("rbInProgress")), (std::set<int>{b[3]}));
    // Set before listed(), which reads the box but does not set it. With 2, the bin with two
    // snapshots is left.
    child<QSpinBox>(screen.get(), QStringLiteral("spnCountedAtLeast"))->setValue(2);
    EXPECT_EQ(own(listed("rbCountedAtLeast")), (std::set<int>{b[2]}));
    // Drift filter 2 keeps bins with a drift and 1 those without. The third bin has drifts of 3
    // and then 0, and the earlier 3 is enough to keep it under 2. Bins without a snapshot, or with
    // a null drift, count as having no drift.
    EXPECT_EQ(own(listed("rbShowAll", 2)), (std::set<int>{b[2]}));
    EXPECT_EQ(own(listed("rbShowAll", 1)), (std::set<int>{b[0], b[1], b[3], b[4]}));
}

TEST_F(StocktakeProgress, WIPSnapshotsRefuseAssigningAndMethodChanges)
{
    const std::vector<int> b = bins(3);
    const std::vector<int> stk{addBin(b[0]), addBin(b[1]), addBin(b[2])};
    snapshot(b[0], stk[0], 1810);
    // An older session's WIP snapshot is the newest of the bin.
    testdb::exec("insert into bins_ss (binid, binno, stkid, stkmethodid, ssstatusid) values (" + num(b[1]) + ", 'x', "
                 + num(stk[1] - 100000) + ", 2, 1810)");
    // A finished snapshot, 1820 and not 1810, does not stand in the way, so this is the one bin
    // that gets its user.
    snapshot(b[2], stk[2], 1820);
    listed();
    for (int bin : b)
        select(bin);
    // Stands in for the user dialog and picks user 8 for the whole selection.
    screen->ProgressTab()->PickUser = [] { return 8; };
    {
        ScopedScriptedMessages messages;
        messages->setStrict(true);
        // One answer for each refused bin. After the second Yes the run goes on to the third bin,
        // which raises no question.
        messages->answer(mrYes);
        messages->answer(mrYes);
        screen->ProgressTab()->btnAssignUserClicked();
        ASSERT_EQ(messages->count(), 2);
        EXPECT_EQ(messages->shown()[0].text,
                  QString::fromStdString(binNo(b[0]))
                      + QStringLiteral(": Bin has an active snapshot in WIP status - cannot assign user.. Continue "
                                       "with rest of the bins?"));
        EXPECT_EQ(messages->shown()[0].buttons, TMsgDlgButtons::mbYesNoYesToAll);
    }
    // A refused bin is left as it was, with no user, while the bin after it is still assigned.
    EXPECT_EQ(binInt(b[0], "stkuid"), -1);
    EXPECT_EQ(binInt(b[1], "stkuid"), -1);
    EXPECT_EQ(binInt(b[2], "stkuid"), 8);
    // Located again, as the run has refreshed the list. The row must already show the new user by
    // full name.
    ASSERT_TRUE(screen->ProgressTab()->qryProcessBins()->Locate(QStringLiteral("BINID"), b[2]));
    EXPECT_EQ(screen->ProgressTab()->qryProcessBins()->FieldByName("ASSIGNEDTO").AsString(), QStringLiteral("Otto Count"));

    TQueryTransaction t = StartQueryTransaction(*query, false);
    // The service itself refuses too, not just the screen. The second bin's own session has no
    // snapshot: the WIP one belongs to another stkid, so the test goes by bin.
    EXPECT_EQ(stockfixture::failureOf([&] { TCStocktakeProgress(*core, *query).ChangeMethod(b[1], binInt(b[1], "stkid"), 0); }),
              QStringLiteral("Bin has an active snapshot in WIP status - cannot change method."));
}

TEST_F(StocktakeProgress, TheMethodGroupStartsOnTheSessionsMethod)
{
    const int b = bins(1)[0];
    // Method 3, not the default 2, so that a group that starts on a fixed choice would be noticed.
    const int stk = addBin(b, 3);
    listed();
    ASSERT_TRUE(screen->ProgressTab()->qryProcessBins()->Locate(QStringLiteral("BINID"), b));
    select(b);
    {
        ScopedScriptedMessages messages;
        // Opening the group asks nothing. The button works on the selected row.
        screen->ProgressTab()->btnChangeMethodClicked();
        EXPECT_EQ(messages->count(), 0);
    }
    EXPECT_TRUE(screen->ProgressTab()->grpMethod()->isVisibleTo(screen.get()));
    // The radios are indexed by method id.
    EXPECT_TRUE(screen->ProgressTab()->MethodRadios()[3]->isChecked());
    // The grid is locked while the group is open, so the row the new method is meant for cannot
    // change.
    EXPECT_FALSE(screen->ProgressTab()->grdProcessBins()->isEnabled());
    screen->ProgressTab()->MethodRadios()[1]->setChecked(true);
    {
        ScopedScriptedMessages messages;
        messages->setStrict(true);
        screen->ProgressTab()->btnMethodOKClicked();
        EXPECT_EQ(messages->count(), 0);
    }
    // The change goes to the bin alone. The session row keeps the method it was started with, 3.
    EXPECT_EQ(binInt(b, "stkmethodid"), 1);
    EXPECT_EQ(sessionInt(stk, "stkmethodid"), 3);
    EXPECT_FALSE(screen->ProgressTab()->grpMethod()->isVisibleTo(screen.get()));
    EXPECT_TRUE(screen->ProgressTab()->grdProcessBins()->isEnabled());

    // Without a selection.
    screen->ProgressTab()->grdProcessBins()->SelectRecord(screen->ProgressTab()->qryProcessBins()->RecNo(), false);
    // With the row deselected the button has nothing to work on, even though the query still has a
    // current row.
    ScopedScriptedMessages messages;
    screen->ProgressTab()->btnChangeMethodClicked();
    EXPECT_EQ(messages->last(), QStringLiteral("No data selected"));
}

TEST_F(StocktakeProgress, ActiveAndDeletedSnapshots)
{
    const int b = bins(1)[0];
    line(hu(b), item(), 2);
    const int stk = addBin(b);
    const int ss1 = snapshot(b, stk), ss2 = snapshot(b, stk);
    // Only the second snapshot gets a line, so a line count of 1 below shows that the lines follow
    // the snapshot chosen.
    copyBinInto(ss2, b);
    listed();
    ASSERT_TRUE(screen->ProgressTab()->qryProcessBins()->Locate(QStringLiteral("BINID"), b));
    ASSERT_EQ(screen->ProgressTab()->qrySS()->RecordCount(), 2);
    ASSERT_TRUE(screen->ProgressTab()->qrySS()->Locate(QStringLiteral("SSID"), ss2));
    EXPECT_EQ(screen->ProgressTab()->qrySSLines()->RecordCount(), 1);
    // Works on the current row of qrySS, hence the Locate before it.
    screen->ProgressTab()->SetActiveSnapshotClicked();
    EXPECT_EQ(sessionInt(stk, "closessid"), ss2);
    // Setting the mark refreshes the list, so both the bin and the snapshot are looked up again
    // before ACTIVE is read.
    ASSERT_TRUE(screen->ProgressTab()->qryProcessBins()->Locate(QStringLiteral("BINID"), b));
    ASSERT_TRUE(screen->ProgressTab()->qrySS()->Locate(QStringLiteral("SSID"), ss2));
    EXPECT_TRUE(screen->ProgressTab()->qrySS()->FieldByName("ACTIVE").AsBoolean());

    screen->ProgressTab()->ppSSPopup();
    // The menu sets its items each time it pops up, so it is opened once without and once with the
    // right to delete.
    EXPECT_FALSE(screen->ProgressTab()->MenuItem(QStringLiteral("mnuDeleteSnapshot"))->isEnabled());
    // The right holds until this object goes out of scope, which is the end of the test.
    TestSession session(0, {QStringLiteral("DeleteBinSnapshot")});
    screen->ProgressTab()->ppSSPopup();
    EXPECT_TRUE(screen->ProgressTab()->MenuItem(QStringLiteral("mnuDeleteSnapshot"))->isEnabled());
    {
        ScopedScriptedMessages messages;
        messages->setStrict(true);
        messages->answer(mrYes);
        screen->ProgressTab()->DeleteSnapshotClicked();
        ASSERT_EQ(messages->count(), 1);
        EXPECT_EQ(messages->last(), QStringLiteral("Are you sure you want to delete the snapshot?"));
    }
    // The chosen snapshot goes, and as it was the active one the session loses its mark. The other
    // snapshot stays and does not take its place.
    EXPECT_EQ(scalarInt("select count(*) from bins_ss where ssid = " + num(ss2)), 0);
    EXPECT_EQ(sessionInt(stk, "closessid"), -1);
    EXPECT_EQ(scalarInt("select count(*) from bins_ss where ssid = " + num(ss1)), 1);

    ASSERT_TRUE(screen->ProgressTab()->qryProcessBins()->Locate(QStringLiteral("BINID"), b));
    select(b);
    ScopedScriptedMessages messages;
    messages->setStrict(true);
    // Yes starts the release, No answers the question after the refused bin. A snapshot is still
    // there, but none is active, and a release needs the active one.
    messages->answer(mrYes);
    messages->answer(mrNo);
    screen->ProgressTab()->btnReleaseFromSTClicked();
    ASSERT_EQ(messages->count(), 2);
    EXPECT_EQ(messages->last(), QString::fromStdString(binNo(b))
                                    + QStringLiteral(": There are no active snapshots for this bin.. Continue with "
                                                     "rest of the bins?"));
}

TEST_F(StocktakeProgress, StatisticsAndTheComparisonEntry)
{
    EXPECT_EQ(TCStocktakeProgress::Thousands(1234), QStringLiteral("1,234"));
    // Other data may already be in stocktake, so the test compares differences and not totals.
    const TStocktakeStatistics before = TCStocktakeProgress(*core, *query).Statistics();
    const std::vector<int> b = bins(3);
    const std::vector<int> stk{addBin(b[0]), addBin(b[1]), addBin(b[2])};
    snapshot(b[0], stk[0], 1810);
    snapshot(b[1], stk[1]);
    snapshot(b[1], stk[1]);
    snapshot(b[2], stk[2]);
    const TStocktakeStatistics after = TCStocktakeProgress(*core, *query).Statistics();
    // The first bin has one WIP snapshot, the second two finished, the third one finished. Counted
    // once are the first and third, so 2; counted twice is the second, so 1. Completed counts
    // bins, not snapshots: the second and third make 2.
    EXPECT_EQ(after.InProgress - before.InProgress, 1);
    EXPECT_EQ(after.CountedOnce - before.CountedOnce, 2);
    EXPECT_EQ(after.CountedTwice - before.CountedTwice, 1);
    EXPECT_EQ(after.Completed - before.Completed, 2);
    // Over a thousand counted bins: "Completed" has no separator, the others have.
    testdb::exec("insert into bins_ss (binid, binno, stkid, stkmethodid, ssstatusid) select -n, 'X', -n, 2, 1820 "
                 "from generate_series(1, 1234) n");
    // The screen recounts here. The inserted snapshots have negative bin ids, which keeps them
    // apart from real bins, and each is the only one of its bin, so "completed" and "counted once"
    // both grow by 1234.
    screen->ProgressTab()->RefreshStocktakeStatistics();
    const QString completed = screen->ProgressTab()->StatisticText("lblStatCompleted");
    const QString once = screen->ProgressTab()->StatisticText("lblStatCountedOnce");
    // Removed before the checks: the tear-down goes by the fixture's bins and would leave these
    // rows.
    testdb::exec("delete from bins_ss where binid < 0 and binno = 'X'");
    EXPECT_EQ(completed, QString::number(after.Completed + 1234));
    EXPECT_FALSE(completed.contains(u','));
    EXPECT_EQ(once, TCStocktakeProgress::Thousands(after.CountedOnce + 1234));
    // The number is at least 1234 whatever else is in the database, so a separator must appear.
    EXPECT_TRUE(once.contains(u','));

    // "Compare to live" opens the comparison of the current snapshot, or explains.
    listed();
    ASSERT_TRUE(screen->ProgressTab()->qryProcessBins()->Locate(QStringLiteral("BINID"), b[1]));
    int shownSS = 0;
    QString shownBin;
    // Takes the place of showing the dialog and notes what it was given.
    screen->ProgressTab()->RunCompare = [&](TfrmSSCompare &dialog) {
        shownSS = dialog.SSID;
        shownBin = dialog.BinNo;
    };
    screen->ProgressTab()->CompareToLiveClicked();
    EXPECT_EQ(shownSS, screen->ProgressTab()->qrySS()->FieldByName("SSID").AsInteger());
    EXPECT_EQ(shownBin, QString::fromStdString(binNo(b[1])));
    // A closed query stands for having no snapshot to compare. The click must then explain itself.
    screen->ProgressTab()->qrySS()->Close();
    ScopedScriptedMessages messages;
    screen->ProgressTab()->CompareToLiveClicked();
    EXPECT_EQ(messages->last(), QStringLiteral("No snapshot selected."));
}

// Assigning a user or another method to a bin another station is releasing: the bin's
// lock comes first, then the session the row listed is looked for, then the WIP test.
TEST_F(StocktakeProgress, AssigningWaitsForAReleaseAndRefusesTheClosedSession)
{
    // Both changes take the same path, each on a bin and session of its own.
    for (const bool method : {false, true}) {
        SCOPED_TRACE(method ? "change method" : "assign user");
        const int b = bins(1)[0];
        line(hu(b), item(), 2);
        const int stk = addBin(b);
        // This side plays the releasing station. It locks the bin's row and closes the session but
        // does not commit yet, so the lock stays held while the other station starts.
        TQueryTransaction t = StartQueryTransaction(*query, false);
        RunSQL(*query, QStringLiteral("select 1 from bins where binid = :B::int for update"),
               {{QStringLiteral("B"), b}});
        query->Close();
        TCStocktake(*core, *query).CloseStocktakeSession(b, false, stk);
        // The first function is the other station's work, with its own core and query. The second
        // lets the release commit, which frees the lock.
        const auto outcome = runOnSecondWorkstation(
            [&](TCore &other, TPgQuery &q) {
                TQueryTransaction mine = StartQueryTransaction(q, false);
                if (method)
                    TCStocktakeProgress(other, q).ChangeMethod(b, stk, 0);
                else
                    TCStocktakeProgress(other, q).AssignUser(b, stk, 8);
                mine.Commit();
            },
            [&] { t.Commit(); });
        // Waiting alone is not enough: after the wait the session must be looked for again, or the
        // user or method would land on a bin that has left stocktake.
        EXPECT_TRUE(outcome.waited);
        EXPECT_EQ(outcome.failure, stocktake::ChangedMessage);
        // Everything is as the release left it: no user, no method and the bin back in 1700.
        EXPECT_EQ(binInt(b, "stkuid"), -1);
        EXPECT_EQ(binInt(b, "stkmethodid"), -1);
        EXPECT_EQ(binInt(b, "statusid"), 1700);
    }
}

} // namespace
