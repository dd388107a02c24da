// Releasing bins from a stocktake: applying the active snapshot to the live stock, the
// checks and questions of a release, cancelling, and the snapshot comparison dialog.
#include "stocktakefixture.h"

#include "inventory/stocktake/uStocktakeRelease.h"
#include "inventory/stocktake/ufrmSSCompare.h"
#include "inventory/stocktake/ufrmStocktake.h"
#include "inventory/stocktake/ufrmStocktakeProgressTab.h"
#include "platform/grid/dbgrid.h"

#include <QAction>
#include <QCheckBox>
#include <QTableWidget>

#include <algorithm>
#include <memory>

namespace {

using namespace stocktakefixture;

// Adds to the shared stocktake fixture the steps these tests repeat: building the row a release
// takes, running a release or only the applying of a snapshot, and reading back lines and
// adjustments. A typical test sets up live stock, calls addBin to start the session, fills a
// snapshot, makes it active and releases. Bin status 1710 with line status 1071 is expected while
// the stocktake runs, 1700 with 1070 once the bin is out of it.
class StocktakeRelease : public StocktakeFixture
{
protected:
    // The bin's session row as the bins-in-progress list gives it.
    TStocktakeRow row(int binId)
    {
        // Session id and partial flag are read at the time of the call, so a row kept in a
        // variable still names the old session after the bin is released and added again. The
        // stale row test depends on that.
        TStocktakeRow r;
        r.BinID = binId;
        r.BinNo = QString::fromStdString(binNo(binId));
        r.STKID = binInt(binId, "stkid");
        r.Partial = binInt(binId, "stkispartial") == 1;
        return r;
    }

    int release(std::initializer_list<int> binIds)
    {
        // All rows are read before the release starts, so each carries the session its bin had at
        // that moment, whatever happens to earlier bins in the list. The result is the number of
        // bins released.
        QList<TStocktakeRow> rows;
        for (int b : binIds)
            rows << row(b);
        return TCStocktakeRelease(*core, *query, *query2).ReleaseBins(rows);
    }

    void apply(int ssId, int binId)
    {
        // Goes straight to the applying step inside a transaction of its own, without ReleaseBins,
        // so the tests using it script no answers and close no session.
        TQueryTransaction t = StartQueryTransaction(*query, false);
        TCStocktakeRelease(*core, *query, *query2).ApplyStocktakeSnapshot(ssId, binId);
        t.Commit();
    }

    // A null quantity reads as -1 and so differs from a real zero. Whether a line still exists is
    // checked with lineCount instead.
    int qtyOf(int lineId) { return scalarInt("select coalesce(unitqty, -1) from huline where hulineid = " + num(lineId)); }
    int lineCount(int lineId) { return scalarInt("select count(*) from huline where hulineid = " + num(lineId)); }
    // "qty:hulineid" of the bin's stocktake adjustments, in line order.
    std::string adjustments(int binId)
    {
        // Ordering by line and then by tranid gives a fixed string to compare. A line corrected
        // from 7 to 9 appears as "2:" and its id, a removed line of 3 as "-3:" and its id.
        return testdb::scalar("select string_agg(unitqty || ':' || hulineid, ',' order by hulineid, tranid) from "
                              "stockadjustments where reasonid = 110 and binid = " + num(binId));
    }
};

TEST_F(StocktakeRelease, ApplyCorrectsLinesAndArchivesEmptiedHUs)
{
    // Three HUs cover the outcomes: h1 is counted with one equal and one changed line, h2 is
    // missing from the snapshot, and h3 is counted but holds a different item than the live data
    // says.
    const std::vector<int> b = bins(1);
    const int it = item(), other = item();
    const int h1 = hu(b[0]), h2 = hu(b[0]), h3 = hu(b[0]);
    const int same = line(h1, it, 5), changed = line(h1, other, 7);
    const int gone = line(h2, it, 3);
    const int goneButRecreated = line(h3, it, 4);
    const int stk = addBin(b[0]);
    const int ss = snapshot(b[0], stk);
    ssHU(ss, h1, huNo(h1), b[0]);
    ssLine(ss, same, h1, it, 5);
    ssLine(ss, changed, h1, other, 9);
    ssHU(ss, h3, huNo(h3), b[0]);
    // The id belongs to no live line of this test, and the new line is expected to keep it.
    // ACountedLineOfAnotherItemIsANewLineInEitherPairOrder covers an id that is already taken by a
    // live line.
    ssLine(ss, 950001 + h3, h3, other, 2); // counted under another item: h3 keeps a line
    apply(ss, b[0]);

    EXPECT_EQ(qtyOf(same), 5);
    EXPECT_EQ(qtyOf(changed), 9);
    EXPECT_EQ(lineCount(gone), 0);
    EXPECT_EQ(lineCount(goneButRecreated), 0);
    EXPECT_EQ(lineCount(950001 + h3), 1);
    // Each figure is counted minus live: 9 - 7 = 2, 0 - 3 = -3, 0 - 4 = -4 and 2 - 0 = 2. The
    // entries follow the line ids, so the line with the high id comes last.
    EXPECT_EQ(adjustments(b[0]), "2:" + num(changed) + ",-3:" + num(gone) + ",-4:" + num(goneButRecreated) + ",2:"
                                     + num(950001 + h3));
    // h2 lost its only line and was not counted, so its header moves to the archive. h3 also lost
    // its live line but gained the counted one, so its header has to stay.
    EXPECT_EQ(scalarInt("select count(*) from huarchive where archivereasonid = 110 and huid = " + num(h2)), 1);
    EXPECT_EQ(scalarInt("select count(*) from huheader where huid = " + num(h2)), 0);
    EXPECT_EQ(scalarInt("select count(*) from huheader where huid = " + num(h3)), 1);
    // The line counted at 5 and live at 5 must leave no trace: an equal quantity is not booked as
    // an adjustment of zero.
    EXPECT_EQ(scalarInt("select count(*) from stockadjustments where reasonid = 110 and unitqty = 0 and binid = "
                        + num(b[0])),
              0);
}

TEST_F(StocktakeRelease, ACountedArchivedHUComesBackWithItsIds)
{
    const int b = bins(1)[0];
    const int it = item();
    const int h = hu(b);
    const int l = line(h, it, 6);
    const int stk = addBin(b);
    const std::string no = huNo(h);
    // The snapshot keeps the HU and its line under their original ids. After the live rows are
    // deleted below, it is the one place that still holds the line and its quantity.
    const int ss = snapshot(b, stk);
    ssHU(ss, h, no, b);
    ssLine(ss, l, h, it, 6);
    // Archived after the stocktake began.
    testdb::exec("insert into huarchive (huid, huno, hutypeid, binid, statusid, archivereasonid) values (" + num(h)
                 + ", '" + no + "', 1, " + num(b) + ", 1053, 300); delete from huline where huid = " + num(h)
                 + "; delete from huheader where huid = " + num(h));
    apply(ss, b);
    // The header returns under its old id with the number, type and status it had in the archive,
    // not as a newly numbered HU.
    EXPECT_EQ(testdb::scalar("select huno || '/' || hutypeid || '/' || statusid || '/' || binid from huheader where "
                             "huid = " + num(h)),
              no + "/1/1053/" + num(b));
    // The archive row must go when the header returns, otherwise the same HU would be both live
    // and archived.
    EXPECT_EQ(scalarInt("select count(*) from huarchive where huid = " + num(h)), 0);
    EXPECT_EQ(qtyOf(l), 6);
    EXPECT_EQ(lineStatus(l), 1070);
    // No live line was left when the snapshot was applied, so the whole counted quantity is
    // booked: 6 - 0 = 6.
    EXPECT_EQ(adjustments(b), "6:" + num(l));
}

TEST_F(StocktakeRelease, ACountedHUFoundElsewhereIsMovedIn)
{
    const std::vector<int> b = bins(2);
    const int it = item(), other = item();
    // The HU stands in the second bin in the live data while the snapshot of the first bin has it.
    // One of its lines differs, 4 live against 5 counted, and the other agrees.
    const int h = hu(b[1]);
    const int l1 = line(h, it, 4), l2 = line(h, other, 2);
    const int stk = addBin(b[0]);
    const int ss = snapshot(b[0], stk);
    ssHU(ss, h, huNo(h), b[0]);
    ssLine(ss, l1, h, it, 5);
    ssLine(ss, l2, h, other, 2);
    apply(ss, b[0]);
    EXPECT_EQ(scalarInt("select binid from huheader where huid = " + num(h)), b[0]);
    // The movements carry the live quantities 4 and 2, not the counted ones. Moving and correcting
    // are booked apart: 4 arrive by movement and the missing 1 follows as an adjustment.
    EXPECT_EQ(testdb::scalar("select string_agg(hulineid || ':' || tranqty || ':' || frombinid || '>' || tobinid, ',' "
                             "order by hulineid) from movements where trantypeid = 110 and tohuid = " + num(h)),
              num(l1) + ":4:" + num(b[1]) + ">" + num(b[0]) + "," + num(l2) + ":2:" + num(b[1]) + ">" + num(b[0]));
    EXPECT_EQ(qtyOf(l1), 5);
    // Only the difference 5 - 4 = 1 is an adjustment, and it is booked on the bin that receives
    // the HU. The second line moved with an equal quantity and needs none.
    EXPECT_EQ(adjustments(b[0]), "1:" + num(l1));
}

TEST_F(StocktakeRelease, AMovedHUAssignedToAnOrderFailsTheBin)
{
    const std::vector<int> b = bins(2);
    const int it = item();
    const int h = hu(b[1]);
    // The order line on this HU line is what forbids the move. Apart from it, the setup is close
    // to the one where the HU is moved in.
    const int l = line(h, it, 4, 1070, orderLine());
    const int mine = hu(b[0]);
    // This line is in the bin but not in the snapshot, so a completed release would remove it.
    // That it survives shows that the refused bin was not partly applied.
    const int stay = line(mine, it, 1);
    const int stk = addBin(b[0]);
    const int ss = snapshot(b[0], stk);
    ssHU(ss, h, huNo(h), b[0]);
    ssLine(ss, l, h, it, 4);
    setActive(stk, ss);
    ScopedScriptedMessages messages;
    messages->answer(mrYes);
    {
        // The snapshot differs from the live stock, so without this right the bin would be refused
        // for its variance and the order check would not be what is tested.
        TestSession session(0, {QStringLiteral("StocktakeReleaseVariance")});
        EXPECT_EQ(release({b[0]}), 0);
    }
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->last(), QString::fromStdString(binNo(b[0])) + QStringLiteral(": HU ")
                                    + QString::fromStdString(huNo(h)) + QStringLiteral(" is currently in bin ")
                                    + QString::fromStdString(binNo(b[1]))
                                    + QStringLiteral(" but cannot be moved because it is assigned to an order. "
                                                     "Continue with rest of the bins?"));
    // The refusal leaves everything as it was: the HU in its own bin, the bin still in stocktake
    // and no movement written.
    EXPECT_EQ(scalarInt("select binid from huheader where huid = " + num(h)), b[1]);
    EXPECT_EQ(lineCount(stay), 1);
    EXPECT_EQ(binInt(b[0], "statusid"), 1710);
    EXPECT_EQ(scalarInt("select count(*) from movements where tohuid = " + num(h)), 0);
}

TEST_F(StocktakeRelease, RequiredCountsFollowTheEarlyReleaseRight)
{
    // Two counts are required and each case below takes a single snapshot, so every release runs
    // into the question.
    setKey("STOCKTAKE_REQUIREXSNAPSHOTS", "1");
    setKey("STOCKTAKE_RELEASESNAPSHOTCOUNT", "2");
    struct Case
    {
        bool early;
        TModalResult answer;
        bool released;
    };
    // The same answer has a different meaning depending on the right. Without it, Yes only skips
    // the bin and cannot release it; with it, Yes releases and Ignore skips.
    for (const Case &c : {Case{false, mrYes, false}, Case{false, mrNo, false}, Case{true, mrYes, true},
                          Case{true, mrIgnore, false}}) {
        SCOPED_TRACE(std::to_string(c.early) + "/" + std::to_string(int(c.answer)));
        const int b = bins(1)[0];
        const int h = hu(b);
        const int l = line(h, item(), 3);
        const int stk = addBin(b);
        const int ss = snapshot(b, stk);
        // The snapshot is a copy of the live bin, so there is no variance and the missing count is
        // the only thing to ask about.
        copyBinInto(ss, b);
        setActive(stk, ss);
        ScopedScriptedMessages messages;
        messages->setStrict(true);
        messages->answer(c.answer);
        TestSession session(0, c.early ? QStringList{QStringLiteral("StocktakeEarlyRelease")} : QStringList{});
        EXPECT_EQ(release({b}), c.released ? 1 : 0);
        // One message in the released case too: ReleaseBins itself does not report success. That
        // message appears when the release is started from the screen.
        ASSERT_EQ(messages->count(), 1);
        const QString head = QStringLiteral("Bin ") + QString::fromStdString(binNo(b))
                             + QStringLiteral(" has not been counted the required amount of times [2].\r\n");
        if (c.early) {
            EXPECT_EQ(messages->last(), head + QStringLiteral("Yes: Release this bin anyway.\r\nIgnore: Ignore this bin "
                                                              "and continue with the remaining bins.\r\nNo: Stop "
                                                              "releasing selected bins."));
            // Three buttons are needed because the user may release, skip or stop. Without the
            // right there is no release to offer, so Yes and No are enough.
            EXPECT_EQ(messages->shown()[0].buttons, TMsgDlgButtons::mbYesNoIgnore);
        } else {
            EXPECT_EQ(messages->last(),
                      head + QStringLiteral("Skip this bin and continue processing the remainder of your selection?"));
            EXPECT_EQ(messages->shown()[0].buttons, TMsgDlgButtons::mbYesNo);
        }
        EXPECT_EQ(binInt(b, "statusid"), c.released ? 1700 : 1710);
        EXPECT_EQ(lineStatus(l), c.released ? 1070 : 1071);
    }
}

TEST_F(StocktakeRelease, RefusalsOfTheActiveSnapshot)
{
    const std::vector<int> b = bins(4);
    const int it = item();
    std::vector<int> lines;
    // The lines are created before addBin so that they are part of the bin when its stocktake
    // starts.
    for (int bin : b)
        lines.push_back(line(hu(bin), it, 4));
    for (int bin : b)
        addBin(bin);
    // b0: the active snapshot deleted; b1: no drift figure but a difference; b2: a WIP
    // snapshot beside the active one; b3: released.
    const int ss0 = snapshot(b[0], binInt(b[0], "stkid"));
    // The snapshot is made active first and deleted afterwards. The one added next is not made
    // active, so the bin has been counted and yet has no active snapshot, which is a different
    // refusal from a bin never counted.
    setActive(binInt(b[0], "stkid"), ss0);
    {
        TQueryTransaction t = StartQueryTransaction(*query, false);
        TCStocktake(*core, *query).DeleteBinSnapshot(ss0, binInt(b[0], "stkid"));
        snapshot(b[0], binInt(b[0], "stkid"));
        t.Commit();
    }
    // The snapshot is stored without a drift figure and its line is then set to 3 against 4 live.
    // The refusal can therefore not come from a stored drift; the difference has to be found in
    // the lines.
    const int ss1 = snapshot(b[1], binInt(b[1], "stkid"), 1820, std::nullopt);
    copyBinInto(ss1, b[1]);
    testdb::exec("update huline_ss set unitqty = 3 where ssid = " + num(ss1));
    setActive(binInt(b[1], "stkid"), ss1);
    const int ss2 = snapshot(b[2], binInt(b[2], "stkid"));
    copyBinInto(ss2, b[2]);
    setActive(binInt(b[2], "stkid"), ss2);
    // The active snapshot of this bin is complete and equal to the stock. The second one, still in
    // progress at 1810, is enough to block the release.
    snapshot(b[2], binInt(b[2], "stkid"), 1810);
    const int ss3 = snapshot(b[3], binInt(b[3], "stkid"));
    copyBinInto(ss3, b[3]);
    setActive(binInt(b[3], "stkid"), ss3);

    ScopedScriptedMessages messages;
    messages->setStrict(true);
    // One Yes for each of the three refusals. The fourth bin raises no question, and its release
    // shows that a refused bin does not end the run.
    for (int n = 0; n < 3; ++n)
        messages->answer(mrYes);
    EXPECT_EQ(release({b[0], b[1], b[2], b[3]}), 1);
    ASSERT_EQ(messages->count(), 3);
    const QString tail = QStringLiteral(". Continue with rest of the bins?");
    EXPECT_EQ(messages->shown()[0].text, QString::fromStdString(binNo(b[0]))
                                             + QStringLiteral(": There are no active snapshots for this bin.") + tail);
    EXPECT_EQ(messages->shown()[1].text,
              QString::fromStdString(binNo(b[1]))
                  + QStringLiteral(": There is a variance on the bin, you require access to release this bin.") + tail);
    EXPECT_EQ(messages->shown()[2].text,
              QString::fromStdString(binNo(b[2]))
                  + QStringLiteral(": Bin has an active snapshot in WIP status and cannot be released - complete the "
                                   "stocktake first.")
                  + tail);
    EXPECT_EQ(binInt(b[3], "statusid"), 1700);
    // The refused variance was not applied: the live line still has 4 although 3 were counted.
    EXPECT_EQ(qtyOf(lines[1]), 4);

    // With the right the variance is released and booked.
    messages->clear();
    // The right is the one thing that changes between the two attempts on this bin. The same
    // snapshot is now accepted and 3 - 4 = -1 is booked.
    TestSession session(0, {QStringLiteral("StocktakeReleaseVariance")});
    EXPECT_EQ(release({b[1]}), 1);
    EXPECT_EQ(qtyOf(lines[1]), 3);
    EXPECT_EQ(adjustments(b[1]), "-1:" + num(lines[1]));
}

TEST_F(StocktakeRelease, UncountedBinsAskWhatToDo)
{
    struct Case
    {
        bool require;
        TModalResult answer;
        int released;
    };
    // Without the requirement the user may release an uncounted bin or skip it. With it, Yes is
    // not offered, so only Ignore is tried.
    for (const Case &c : {Case{false, mrYes, 1}, Case{false, mrIgnore, 0}, Case{true, mrIgnore, 0}}) {
        SCOPED_TRACE(std::to_string(c.require) + "/" + std::to_string(int(c.answer)));
        setKey("STOCKTAKE_REQUIREXSNAPSHOTS", c.require ? "1" : "0");
        const std::vector<int> b = bins(2);
        const int l = line(hu(b[0]), item(), 2);
        addBin(b[0]);
        addBin(b[1]);
        ScopedScriptedMessages messages;
        messages->setStrict(true);
        messages->answer(c.answer);
        // The second bin is uncounted as well. Its question proves that the run went on after the
        // first bin, whether that one was released or skipped.
        messages->answer(mrNo); // the second bin: stop
        EXPECT_EQ(release({b[0], b[1]}), c.released);
        ASSERT_EQ(messages->count(), 2);
        const QString bin = QStringLiteral("Bin ") + QString::fromStdString(binNo(b[0]));
        if (c.require) {
            EXPECT_EQ(messages->shown()[0].text, bin + QStringLiteral(" has not been counted yet.\r\n\r\nSelect 'No' to "
                                                                      "exit the procedure.\r\nSelect 'Ignore' to skip "
                                                                      "this bin and continue with the rest."));
            EXPECT_EQ(messages->shown()[0].buttons, TMsgDlgButtons::mbNoIgnore);
        } else {
            EXPECT_EQ(messages->shown()[0].text,
                      bin + QStringLiteral(" has not been counted yet.\r\n\r\nSelect 'Yes' to continue releasing this "
                                           "bin.\r\nSelect 'No' to exit the procedure.\r\nSelect 'Ignore' to skip this "
                                           "bin and continue with the rest."));
            EXPECT_EQ(messages->shown()[0].buttons, TMsgDlgButtons::mbYesNoIgnore);
        }
        EXPECT_EQ(binInt(b[0], "statusid"), c.released ? 1700 : 1710);
        // Releasing an uncounted bin has no snapshot to apply, so the quantity must stay at 2. The
        // bin must not be emptied as if nothing had been found in it.
        EXPECT_EQ(qtyOf(l), 2);
        EXPECT_EQ(lineStatus(l), c.released ? 1070 : 1071);
        EXPECT_EQ(binInt(b[1], "statusid"), 1710);
    }
}

TEST_F(StocktakeRelease, IgnoredHUsAreAskedAbout)
{
    const int b = bins(1)[0];
    const int h = hu(b);
    line(h, item(), 2);
    const int stk = addBin(b);
    const int ss = snapshot(b, stk);
    copyBinInto(ss, b);
    // Only the snapshot's copy of the HU gets the ignored status; the live HU is untouched.
    // Quantities still agree, so the question comes from the status alone.
    testdb::exec("update huheader_ss set statusid = 1059 where ssid = " + num(ss));
    setActive(stk, ss);
    ScopedScriptedMessages messages;
    messages->setStrict(true);
    messages->answer(mrNo);
    EXPECT_EQ(release({b}), 0);
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->last(), QStringLiteral("Bin ") + QString::fromStdString(binNo(b)) + QStringLiteral(", snapshot ")
                                    + QString::number(ss)
                                    + QStringLiteral(": There are HU's on this snapshot that has been ignored. "
                                                     "Continue anyway?"));
    // No must leave the bin in stocktake, although its snapshot is active and matches the stock.
    EXPECT_EQ(binInt(b, "statusid"), 1710);
}

TEST_F(StocktakeRelease, TheScreenReleasesAndCancels)
{
    const std::vector<int> b = bins(2);
    const int it = item();
    const int h0 = hu(b[0]);
    const int l0 = line(h0, it, 5);
    line(hu(b[1]), it, 5);
    const int stk0 = addBin(b[0]);
    const int stk1 = addBin(b[1]);
    const int ss0 = snapshot(b[0], stk0);
    copyBinInto(ss0, b[0]);
    setActive(stk0, ss0);
    // This snapshot is not made active. The second bin is there to be cancelled, and cancelling
    // has to remove its snapshots without needing an active one.
    const int ss1 = snapshot(b[1], stk1);

    TfrmStocktake screen;
    screen.show();
    screen.pgcMain()->setCurrentIndex(2);
    screen.ProgressTab()->ShowProcessBins();
    // The dataset is positioned on the bin and the grid row is then selected by record number. The
    // buttons work on the grid's selection, so locating the record is not enough.
    auto select = [&](int bin) {
        ASSERT_TRUE(screen.ProgressTab()->qryProcessBins()->Locate(QStringLiteral("BINID"), bin));
        screen.ProgressTab()->grdProcessBins()->SelectRecord(screen.ProgressTab()->qryProcessBins()->RecNo());
    };
    {
        ScopedScriptedMessages messages;
        messages->setStrict(true);
        // Nothing is selected yet, so the click ends with a notice and the release question is not
        // asked.
        screen.ProgressTab()->btnReleaseFromSTClicked();
        ASSERT_EQ(messages->count(), 1);
        EXPECT_EQ(messages->last(), QStringLiteral("No data selected."));
    }
    select(b[0]);
    {
        ScopedScriptedMessages messages;
        messages->setStrict(true);
        // Two messages follow but one answer is scripted: only the first is a question, the second
        // just reports success.
        messages->answer(mrYes);
        screen.ProgressTab()->btnReleaseFromSTClicked();
        ASSERT_EQ(messages->count(), 2);
        EXPECT_EQ(messages->shown()[0].text,
                  QStringLiteral("Release selected bin(s) from stocktake and apply the active snapshot?"));
        EXPECT_EQ(messages->last(), QStringLiteral("Bin(s) released successfully."));
    }
    EXPECT_EQ(binInt(b[0], "statusid"), 1700);
    EXPECT_EQ(lineStatus(l0), 1070);
    // A released session keeps its snapshot as history. Cancelling, further down, deletes it.
    EXPECT_EQ(scalarInt("select count(*) from bins_ss where ssid = " + num(ss0)), 1);
    // The test does not reload the list itself, so the bin is gone only if the button's handler
    // read the list again.
    EXPECT_FALSE(screen.ProgressTab()->qryProcessBins()->Locate(QStringLiteral("BINID"), b[0]));

    // Cancelling follows the right and throws the snapshots away.
    screen.ProgressTab()->ppProcessBinsPopup();
    // The menu item gets its state when the popup handler runs. The handler is therefore called
    // again after the session with the right has begun.
    EXPECT_FALSE(screen.ProgressTab()->MenuItem(QStringLiteral("CancelStocktake"))->isEnabled());
    TestSession session(0, {QStringLiteral("CancelStocktake")});
    screen.ProgressTab()->ppProcessBinsPopup();
    EXPECT_TRUE(screen.ProgressTab()->MenuItem(QStringLiteral("CancelStocktake"))->isEnabled());
    select(b[1]);
    {
        ScopedScriptedMessages messages;
        messages->setStrict(true);
        messages->answer(mrYes);
        screen.ProgressTab()->CancelStocktakeClicked();
        ASSERT_EQ(messages->count(), 1);
        EXPECT_EQ(messages->last(), QStringLiteral("Are you sure you want to cancel the selected stocktake session(s)?"));
    }
    EXPECT_EQ(binInt(b[1], "statusid"), 1700);
    EXPECT_EQ(scalarInt("select count(*) from bins_ss where ssid = " + num(ss1)), 0);
    // The list is read again: neither of the test's bins, both out of stocktake, is on it.
    EXPECT_EQ(binInt(b[1], "stkispartial"), 0);
    EXPECT_FALSE(screen.ProgressTab()->qryProcessBins()->Locate(QStringLiteral("BINID"), b[0]));
    EXPECT_FALSE(screen.ProgressTab()->qryProcessBins()->Locate(QStringLiteral("BINID"), b[1]));
}

TEST_F(StocktakeRelease, TheComparisonShowsBothSidesAndTheDrift)
{
    const int b = bins(1)[0];
    const int it = item();
    const int h = hu(b);
    // The three lines give one row of each kind: equal on both sides, live only with 3, and
    // counted only with 4.
    const int same = line(h, it, 5), uncounted = line(h, item(), 3);
    const int stk = addBin(b);
    const int ss = snapshot(b, stk);
    ssHU(ss, h, huNo(h), b);
    ssLine(ss, same, h, it, 5);
    ssLine(ss, 960001, h, item(), 4); // counted, not live
    TfrmSSCompare dialog;
    // The snapshot, bin and bin number have to be set before RefreshCompare, which fills the grid
    // and builds the caption from them.
    dialog.SSID = ss;
    dialog.BinID = b;
    dialog.BinNo = QString::fromStdString(binNo(b));
    dialog.RefreshCompare();
    // The total drift adds the sizes of the differences: 3 missing and 4 extra make 7, not a net
    // 1.
    const QString caption = QStringLiteral("Snapshot comparison to live data - ") + dialog.BinNo
                            + QStringLiteral(" [Total drift: 7]");
    EXPECT_EQ(dialog.windowTitle(), caption);
    QTableWidget *grid = dialog.grdCompare();
    ASSERT_EQ(grid->columnCount(), 16);
    EXPECT_EQ(grid->rowCount(), 3);
    bool countedOnly = false, liveOnly = false;
    for (int r = 0; r < grid->rowCount(); ++r) {
        // An empty column 1 means the row has no live side, an empty column 10 that it has no
        // counted side. Columns 7, 8 and 9 hold the live quantity, the drift and the counted
        // quantity, so the counted-only row reads 0, 4, 4.
        if (grid->item(r, 1)->text().isEmpty()) {
            countedOnly = true;
            EXPECT_EQ(grid->item(r, 7)->text(), QStringLiteral("0"));
            EXPECT_EQ(grid->item(r, 8)->text(), QStringLiteral("4"));
            EXPECT_EQ(grid->item(r, 9)->text(), QStringLiteral("4"));
            EXPECT_EQ(grid->item(r, 10)->text(), QString::fromStdString(huNo(h)));
        }
        if (grid->item(r, 10)->text().isEmpty()) {
            liveOnly = true;
            EXPECT_EQ(grid->item(r, 7)->text(), QStringLiteral("3"));
            EXPECT_EQ(grid->item(r, 9)->text(), QStringLiteral("0"));
        }
        // The colours belong to the columns, live side, drift and counted side, and are the same
        // on every row whether its cells are filled or not.
        EXPECT_EQ(grid->item(r, 1)->background().color(), QColor(220, 240, 250));
        EXPECT_EQ(grid->item(r, 8)->background().color(), QColor(221, 221, 221));
        EXPECT_EQ(grid->item(r, 9)->background().color(), QColor(255, 225, 234));
    }
    EXPECT_TRUE(countedOnly);
    EXPECT_TRUE(liveOnly);
    EXPECT_EQ(grid->horizontalHeaderItem(8)->text(), QStringLiteral("Drift"));
    // The filter hides the equal row, so 3 rows become 2. The caption must not change, since a row
    // without difference adds nothing to the drift of 7.
    dialog.chkOnlyDifferences()->setChecked(true);
    dialog.RefreshCompare();
    EXPECT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(dialog.windowTitle(), caption);
    (void)uncounted;
}

TEST_F(StocktakeRelease, TwoWorkstationsReleasingOneBinOneWins)
{
    const int b = bins(1)[0];
    line(hu(b), item(), 3);
    const int stk = addBin(b);
    const int ss = snapshot(b, stk);
    copyBinInto(ss, b);
    setActive(stk, ss);
    // The row is read while the bin is still in stocktake, so the other workstation starts from a
    // list entry that was valid when it was shown.
    const TStocktakeRow r = row(b);
    // This workstation holds the bin; the other waits, then finds it released.
    TQueryTransaction t = StartQueryTransaction(*query, false);
    // Locking the bin's row and closing its session in an open transaction puts this workstation
    // in the middle of a release. The other one cannot see the closed session until the commit.
    RunSQL(*query, QStringLiteral("select 1 from bins where binid = :B::int for update"), {{QStringLiteral("B"), b}});
    query->Close();
    TCStocktake(*core, *query).CloseStocktakeSession(b, false, stk);
    ScopedScriptedMessages messages;
    messages->answer(mrNo);
    int released = -1;
    const auto outcome = runOnSecondWorkstation(
        [&](TCore &other, TPgQuery &q) {
            // ReleaseBins needs two queries. The second is opened on the same connection as the
            // first, so both work in the same transaction and see the same locks.
            TPgQuery q2(q.Connection(), nullptr);
            released = TCStocktakeRelease(other, q, q2).ReleaseBins({r});
        },
        [&] { t.Commit(); });
    // The first function runs as the other workstation, and the commit in the second lets it go
    // on. That it waited proves the release takes the bin's lock before it checks the status.
    EXPECT_TRUE(outcome.waited);
    // The loser is told by a question within ReleaseBins, not by an exception that would end the
    // whole run.
    EXPECT_EQ(outcome.failure, QString());
    EXPECT_EQ(released, 0);
    EXPECT_EQ(messages->last(), QString::fromStdString(binNo(b))
                                    + QStringLiteral(": SYSERR[111]: Bin is not in stocktake status.. Continue with "
                                                     "rest of the bins?"));
    EXPECT_EQ(scalarInt("select count(*) from stockadjustments where binid = " + num(b)), 0);
}

// A row listed before another station released the bin and put it into a new stocktake.
TEST_F(StocktakeRelease, AStaleRowIsRefusedOnceItsBinIsInANewStocktake)
{
    const int b = bins(1)[0];
    const int it = item();
    const int h = hu(b);
    const int l = line(h, it, 5);
    const int stk = addBin(b);
    const int ss = snapshot(b, stk);
    ssHU(ss, h, huNo(h), b);
    ssLine(ss, l, h, it, 3);
    setActive(stk, ss);
    // Kept from the first session on purpose. By the time it is used, the bin is in stocktake
    // again, so checking the bin's status alone would not reveal that the row is out of date.
    const TStocktakeRow stale = row(b);
    TestSession session(0, {QStringLiteral("StocktakeReleaseVariance")});
    {
        ScopedScriptedMessages messages;
        messages->setStrict(true);
        EXPECT_EQ(release({b}), 1);
    }
    // Stock put away between the two sessions is unknown to the old snapshot. Applying that
    // snapshot a second time would remove this line.
    const int putAway = line(hu(b), it, 4);
    const int next = addBin(b);

    ScopedScriptedMessages messages;
    messages->setStrict(true);
    messages->answer(mrYes);
    // The stale row is passed directly, because the release helper would read the bin again and
    // pick up the new session id.
    EXPECT_EQ(TCStocktakeRelease(*core, *query, *query2).ReleaseBins({stale}), 0);
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->last(), QString::fromStdString(binNo(b)) + QStringLiteral(": ") + stocktake::ChangedMessage
                                    + QStringLiteral(" Continue with rest of the bins?"));
    EXPECT_EQ(qtyOf(l), 3);
    EXPECT_EQ(qtyOf(putAway), 4);
    // Only the first release is booked, 3 - 5 = -2. A second entry would mean the old snapshot had
    // been applied again.
    EXPECT_EQ(adjustments(b), "-2:" + num(l));
    EXPECT_EQ(binInt(b, "statusid"), 1710);
    EXPECT_EQ(binInt(b, "stkid"), next);
    // A closeuid of -1 marks a session nobody has closed, so the new count is still running.
    EXPECT_EQ(sessionInt(next, "closeuid"), -1);
    EXPECT_EQ(lineStatus(putAway), 1071);
}

// "Cancel stocktake" on a row whose session was released meanwhile: the released
// session keeps its snapshots and the bin's new count stays open.
TEST_F(StocktakeRelease, AStaleCancelKeepsTheReleasedHistoryAndTheNewCount)
{
    const int b = bins(1)[0];
    const int l = line(hu(b), item(), 5);
    const int stk = addBin(b);
    const int ss = snapshot(b, stk);
    copyBinInto(ss, b);
    setActive(stk, ss);

    TfrmStocktake screen;
    screen.show();
    screen.pgcMain()->setCurrentIndex(2);
    screen.ProgressTab()->ShowProcessBins();
    ASSERT_TRUE(screen.ProgressTab()->qryProcessBins()->Locate(QStringLiteral("BINID"), b));
    // The selection is made while the first session is open. The release below does not go through
    // the screen, so the list is not refreshed and the selected row keeps the old session id.
    screen.ProgressTab()->grdProcessBins()->SelectRecord(screen.ProgressTab()->qryProcessBins()->RecNo());
    {
        ScopedScriptedMessages messages;
        EXPECT_EQ(release({b}), 1);
    }
    const int next = addBin(b);
    const int nextSS = snapshot(b, next, 1810);

    TestSession session(0, {QStringLiteral("CancelStocktake")});
    ScopedScriptedMessages messages;
    messages->setStrict(true);
    // Yes confirms the cancelling as such; No answers the question raised when the row turns out
    // to be out of date.
    messages->answer(mrYes);
    messages->answer(mrNo);
    screen.ProgressTab()->CancelStocktakeClicked();
    ASSERT_EQ(messages->count(), 2);
    EXPECT_EQ(messages->last(), QString::fromStdString(binNo(b)) + QStringLiteral(": ") + stocktake::ChangedMessage
                                    + QStringLiteral(" Continue with rest of the bins?"));
    // Both snapshots must survive: the released one is history, and the other belongs to a count
    // in progress that the user did not choose to cancel.
    EXPECT_EQ(scalarInt("select count(*) from bins_ss where ssid in (" + num(ss) + ", " + num(nextSS) + ")"), 2);
    EXPECT_EQ(scalarInt("select count(*) from huline_ss where ssid = " + num(ss)), 1);
    // The closed session still points to the snapshot it was released with, so that reference
    // would be broken if the snapshot were deleted.
    EXPECT_EQ(sessionInt(stk, "closessid"), ss);
    EXPECT_EQ(binInt(b, "statusid"), 1710);
    EXPECT_EQ(binInt(b, "stkid"), next);
    EXPECT_EQ(sessionInt(next, "closeuid"), -1);
    EXPECT_EQ(lineStatus(l), 1071);
}

// A count of another item on the id of a live line: whichever pair comes first, the live
// line goes with its quantity journalled off and the count is a new line journalled on.
TEST_F(StocktakeRelease, ACountedLineOfAnotherItemIsANewLineInEitherPairOrder)
{
    for (const bool countedFirst : {false, true}) {
        SCOPED_TRACE(countedFirst ? "counted pair first" : "live pair first");
        const int b = bins(1)[0];
        const int live = item(), counted = item();
        const int h = hu(b);
        const int l = line(h, live, 12);
        const int stk = addBin(b);
        const int ss = snapshot(b, stk);
        ssHU(ss, h, huNo(h), b);
        // The snapshot uses the live line's id but names another item, with 30 counted against 12
        // live. Matching by id alone would turn this into a wrong correction of +18 on the live
        // item.
        ssLine(ss, l, h, counted, 30);
        {
            TQueryTransaction t = StartQueryTransaction(*query, false);
            TCStocktakeRelease release(*core, *query, *query2);
            // A differing item splits the line into two pairs, one with only a live side and one
            // with only a counted side, although both carry the same id.
            std::vector<TStocktakePair> pairs = release.DifferingPairs(ss, b);
            ASSERT_EQ(pairs.size(), 2u);
            // Puts the pairs into the order under test: live side first when countedFirst is
            // false, counted side first when it is true. The assertion after it makes sure the
            // order really was obtained.
            std::stable_partition(pairs.begin(), pairs.end(),
                                  [&](const TStocktakePair &p) { return p.Live.Present != countedFirst; });
            ASSERT_EQ(pairs.front().Live.Present, !countedFirst);
            release.ApplyPairs(b, pairs);
            t.Commit();
        }
        EXPECT_EQ(lineCount(l), 0);
        const int newLine = scalarInt("select hulineid from huline where huid = " + num(h));
        // The counted line cannot take the id from the snapshot, because that id stood for another
        // item. It has to get a fresh one in both orders.
        EXPECT_NE(newLine, l);
        EXPECT_EQ(testdb::scalar("select string_agg(itemid || ':' || unitqty, ',') from huline where huid = " + num(h)),
                  num(counted) + ":30");
        // Sorting by quantity puts the removal of 12 before the 30 added, so one expected text
        // fits both orders. Each entry names its own item and line id.
        EXPECT_EQ(testdb::scalar("select string_agg(itemid || ':' || unitqty || ':' || hulineid, ',' order by unitqty) "
                                 "from stockadjustments where reasonid = 110 and binid = " + num(b)),
                  num(live) + ":-12:" + num(l) + "," + num(counted) + ":30:" + num(newLine));
        // With the live pair first, the HU loses its only line before the counted one is added. It
        // must not be archived as empty on the way.
        EXPECT_EQ(scalarInt("select count(*) from huheader where huid = " + num(h)), 1);
        EXPECT_EQ(scalarInt("select count(*) from huarchive where huid = " + num(h)), 0);
    }
}

// A snapshot deleted while a release of its bin runs waits for it, and then finds the
// session released: the history stays.
TEST_F(StocktakeRelease, DeletingASnapshotWaitsForTheReleaseOfItsBin)
{
    const int b = bins(1)[0];
    const int it = item();
    const int h = hu(b);
    const int l = line(h, it, 5);
    const int stk = addBin(b);
    const int ss = snapshot(b, stk);
    copyBinInto(ss, b);
    setActive(stk, ss);
    // The release is carried out step by step in an open transaction, lock, apply, close, so that
    // it can be held just before its commit while the other workstation tries to delete the
    // snapshot.
    TQueryTransaction t = StartQueryTransaction(*query, false);
    RunSQL(*query, QStringLiteral("select 1 from bins where binid = :B::int for update"), {{QStringLiteral("B"), b}});
    query->Close();
    TCStocktakeRelease(*core, *query, *query2).ApplyStocktakeSnapshot(ss, b);
    TCStocktake(*core, *query).CloseStocktakeSession(b, false, stk);
    const auto outcome = runOnSecondWorkstation(
        [&](TCore &other, TPgQuery &q) {
            // The deletion runs in a transaction of its own on the second connection, as it would
            // on another workstation, and has to wait for the bin's lock.
            TQueryTransaction mine = StartQueryTransaction(q, false);
            TCStocktake(other, q).DeleteBinSnapshot(ss, stk);
            mine.Commit();
        },
        [&] { t.Commit(); });
    EXPECT_TRUE(outcome.waited);
    // Unlike a refused release, the refused deletion comes back as a failure, so its transaction
    // does not reach the commit.
    EXPECT_EQ(outcome.failure, stocktake::ChangedMessage);
    EXPECT_EQ(scalarInt("select count(*) from bins_ss where ssid = " + num(ss)), 1);
    EXPECT_EQ(scalarInt("select count(*) from huline_ss where ssid = " + num(ss)), 1);
    // The session closed by the release still refers to the snapshot, and the snapshot's header
    // and line are still there to be looked up.
    EXPECT_EQ(sessionInt(stk, "closessid"), ss);
    EXPECT_EQ(qtyOf(l), 5);
}

} // namespace
