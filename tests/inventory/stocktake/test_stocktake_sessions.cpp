// Bins counted by single HUs with more than one session open, and the writes that must
// meet the bin's lock: each session releases and cancels its own HUs only, the active
// snapshot is set only on a session and snapshot still the bin's.
#include "stocktakefixture.h"

#include "core/users/uLogin.h"
#include "inventory/stocktake/uStocktakeProgress.h"
#include "inventory/stocktake/uStocktakeRelease.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgerror.h"

namespace {

using namespace stocktakefixture;

class StocktakeSessions : public StocktakeFixture
{
protected:
    TStocktakeRow rowOf(int binId, int stkId)
    {
        TStocktakeRow r;
        r.BinID = binId;
        r.BinNo = QString::fromStdString(binNo(binId));
        r.STKID = stkId;
        r.Partial = binInt(binId, "stkispartial") == 1;
        return r;
    }

    int release(const TStocktakeRow &r) { return TCStocktakeRelease(*core, *query, *query2).ReleaseBins({r}); }

    void cancel(int binId, int stkId)
    {
        TQueryTransaction t = StartQueryTransaction(*query, false);
        TCStocktake(*core, *query).CancelStocktake(binId, stkId);
        t.Commit();
    }

    // The STKIDs the bins-in-progress list gives for the bin, in order.
    std::string listed(int binId)
    {
        const TStocktakeStatement s = TCStocktakeProgress::ProcessBins({});
        std::vector<std::string> ids;
        RunSQL(*query, QStringLiteral("select STKID from (") + s.SQL + QStringLiteral(") p where BINID = :B::int"
                                                                                      " order by STKID"),
               s.Params + TSqlParams{{QStringLiteral("B"), binId}});
        std::string text;
        for (; !query->Eof(); query->Next())
            text += (text.empty() ? "" : ",") + num(query->Fields(0).AsInteger());
        query->Close();
        return text;
    }

    int adjustmentCount(int binId)
    {
        return scalarInt("select count(*) from stockadjustments where binid = " + num(binId));
    }
    int qtyOf(int lineId) { return scalarInt("select coalesce(unitqty, -1) from huline where hulineid = " + num(lineId)); }
};

// One bin, HU 1 (5 units) in the older session counted 4, HU 2 (3 units) in the newer
// counted 3; the newer is released or cancelled while the older is complete or still
// being counted.
TEST_F(StocktakeSessions, TheNewerOfTwoPartialSessionsEndsWithItsOwnHUOnly)
{
    struct Case
    {
        const char *name;
        bool cancelNewer;
        int olderStatus;
    };
    const Case cases[] = {{"release newer, older complete", false, 1820},
                          {"release newer, older in progress", false, 1810},
                          {"cancel newer, older complete", true, 1820},
                          {"cancel newer, older in progress", true, 1810}};
    TestSession session(0, {QStringLiteral("StocktakeReleaseVariance"), QStringLiteral("CancelStocktake")});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int b = bins(1)[0];
        const int it = item();
        const int h1 = hu(b), h2 = hu(b);
        const int l1 = line(h1, it, 5), l2 = line(h2, it, 3);
        const int older = addHU(h1, b);
        const int ss1 = snapshot(b, older, c.olderStatus);
        ssHU(ss1, h1, huNo(h1), b);
        ssLine(ss1, l1, h1, it, 4);
        if (c.olderStatus == 1820)
            setActive(older, ss1);
        const int newer = addHU(h2, b);
        const int ss2 = snapshot(b, newer);
        ssHU(ss2, h2, huNo(h2), b);
        ssLine(ss2, l2, h2, it, 3);
        setActive(newer, ss2);
        EXPECT_EQ(listed(b), num(older) + "," + num(newer));

        ScopedScriptedMessages messages;
        messages->setStrict(true);
        if (c.cancelNewer)
            cancel(b, newer);
        else
            EXPECT_EQ(release(rowOf(b, newer)), 1);
        EXPECT_EQ(messages->count(), 0) << messages->last().toStdString();
        // The older session's HU is untouched and its session still the bin's.
        EXPECT_EQ(qtyOf(l1), 5);
        EXPECT_EQ(huStatus(h1), 1054);
        EXPECT_EQ(lineStatus(l1), 1071);
        EXPECT_EQ(adjustmentCount(b), 0);
        EXPECT_EQ(scalarInt("select count(*) from huarchive where huid = " + num(h1)), 0);
        EXPECT_EQ(huStatus(h2), 1053);
        EXPECT_EQ(lineStatus(l2), 1070);
        EXPECT_EQ(qtyOf(l2), 3);
        EXPECT_NE(sessionInt(newer, "closeuid"), -1);
        EXPECT_EQ(sessionInt(older, "closeuid"), -1);
        EXPECT_EQ(scalarInt("select count(*) from bins_ss where ssid = " + num(ss2)), c.cancelNewer ? 0 : 1);
        EXPECT_EQ(binInt(b, "stkispartial"), 1);
        EXPECT_EQ(binInt(b, "stkid"), older);
        EXPECT_EQ(listed(b), num(older));

        // The older session stays workable: released when counted, else cancelled.
        if (c.olderStatus == 1820) {
            EXPECT_EQ(release(rowOf(b, older)), 1);
            EXPECT_EQ(qtyOf(l1), 4);
            EXPECT_EQ(testdb::scalar("select string_agg(unitqty || ':' || hulineid, ',') from stockadjustments "
                                     "where binid = " + num(b)),
                      "-1:" + num(l1));
        } else {
            cancel(b, older);
            EXPECT_EQ(qtyOf(l1), 5);
        }
        EXPECT_EQ(messages->count(), 0) << messages->last().toStdString();
        EXPECT_EQ(huStatus(h1), 1053);
        EXPECT_EQ(lineStatus(l1), 1070);
        EXPECT_NE(sessionInt(older, "closeuid"), -1);
        EXPECT_EQ(binInt(b, "stkispartial"), 0);
        EXPECT_EQ(binInt(b, "stkid"), -1);
        EXPECT_EQ(binInt(b, "statusid"), 1700);
        EXPECT_EQ(listed(b), "");
    }
}

// Two uncounted sessions: releasing one with "Yes" ends that session's HU only.
TEST_F(StocktakeSessions, AnUncountedSessionReleasesItsOwnHUOnly)
{
    const int b = bins(1)[0];
    const int it = item();
    const int h1 = hu(b), h2 = hu(b);
    const int l1 = line(h1, it, 5), l2 = line(h2, it, 3);
    const int older = addHU(h1, b);
    const int newer = addHU(h2, b);
    // The older session's snapshots can be deleted while the bin points at the newer.
    const int dropped = snapshot(b, older);
    {
        TQueryTransaction t = StartQueryTransaction(*query, false);
        EXPECT_EQ(failureOf([&] { TCStocktake(*core, *query).DeleteBinSnapshot(dropped, older); }), QString());
        t.Commit();
    }
    EXPECT_EQ(scalarInt("select count(*) from bins_ss where ssid = " + num(dropped)), 0);
    ScopedScriptedMessages messages;
    messages->setStrict(true);
    messages->answer(mrYes);
    EXPECT_EQ(release(rowOf(b, older)), 1);
    EXPECT_EQ(messages->count(), 1);
    EXPECT_EQ(huStatus(h1), 1053);
    EXPECT_EQ(lineStatus(l1), 1070);
    EXPECT_EQ(huStatus(h2), 1054);
    EXPECT_EQ(lineStatus(l2), 1071);
    EXPECT_EQ(binInt(b, "stkid"), newer);
    EXPECT_EQ(binInt(b, "stkispartial"), 1);
    EXPECT_EQ(sessionInt(newer, "closeuid"), -1);
}

// "Set as active snapshot" from a row that no longer holds: the session was released, or
// the snapshot is another session's. Nothing changes.
TEST_F(StocktakeSessions, SettingTheActiveSnapshotOfAStaleRowIsRefused)
{
    for (const bool released : {true, false}) {
        SCOPED_TRACE(released ? "session released" : "snapshot of another session");
        const int b = bins(1)[0];
        line(hu(b), item(), 5);
        const int stk = addBin(b);
        const int counted = snapshot(b, stk);
        copyBinInto(counted, b);
        setActive(stk, counted);
        const int other = snapshot(b, stk);
        int target = other;
        if (released) {
            ScopedScriptedMessages messages;
            EXPECT_EQ(release(rowOf(b, stk)), 1);
        } else {
            // A snapshot that names this bin under another session.
            target = snapshot(b, stk + 1000000);
        }
        TQueryTransaction t = StartQueryTransaction(*query, false);
        EXPECT_EQ(failureOf([&] { TCStocktakeProgress(*core, *query).SetActiveSnapshot(target, b, stk); }),
                  stocktake::ChangedMessage);
        t.Rollback();
        EXPECT_EQ(sessionInt(stk, "closessid"), counted);
    }
}

// A station setting the active snapshot while another releases the bin waits for the
// release, then finds the session closed: the released session still names the
// snapshot it applied.
TEST_F(StocktakeSessions, SettingTheActiveSnapshotWaitsForTheReleaseOfItsBin)
{
    const int b = bins(1)[0];
    const int l = line(hu(b), item(), 9);
    const int stk = addBin(b);
    const int applied = snapshot(b, stk);
    copyBinInto(applied, b);
    testdb::exec("update huline_ss set unitqty = 5 where ssid = " + num(applied));
    setActive(stk, applied);
    const int other = snapshot(b, stk);
    copyBinInto(other, b);

    TestSession session(0, {QStringLiteral("StocktakeReleaseVariance")});
    TQueryTransaction t = StartQueryTransaction(*query, false);
    RunSQL(*query, QStringLiteral("select 1 from bins where binid = :B::int for update"), {{QStringLiteral("B"), b}});
    query->Close();
    TCStocktakeRelease(*core, *query, *query2).ApplyStocktakeSnapshot(applied, b);
    TCStocktake(*core, *query).CloseStocktakeSession(b, false, stk);
    const auto outcome = runOnSecondWorkstation(
        [&](TCore &station, TPgQuery &q) {
            TQueryTransaction mine = StartQueryTransaction(q, false);
            TCStocktakeProgress(station, q).SetActiveSnapshot(other, b, stk);
            mine.Commit();
        },
        [&] { t.Commit(); });
    EXPECT_TRUE(outcome.waited);
    EXPECT_EQ(outcome.failure, stocktake::ChangedMessage);
    EXPECT_EQ(sessionInt(stk, "closessid"), applied);
    EXPECT_EQ(qtyOf(l), 5);
}

// "Cancel stocktake" on a row of an uncounted session that was released with "Yes" while
// the bin went into a new, still uncounted stocktake: the new count stays open.
TEST_F(StocktakeSessions, AStaleCancelOfAnUncountedSessionLeavesTheNewCount)
{
    const int b = bins(1)[0];
    const int l = line(hu(b), item(), 5);
    const int stk = addBin(b);
    const TStocktakeRow stale = rowOf(b, stk);
    {
        ScopedScriptedMessages messages;
        messages->answer(mrYes);
        EXPECT_EQ(release(stale), 1);
    }
    const std::string closed = testdb::scalar("select closedate::text from binstksession where stkid = " + num(stk));
    const int next = addBin(b);
    TQueryTransaction t = StartQueryTransaction(*query, false);
    EXPECT_EQ(failureOf([&] { TCStocktake(*core, *query).CancelStocktake(b, stk); }), stocktake::ChangedMessage);
    t.Rollback();
    EXPECT_EQ(binInt(b, "statusid"), 1710);
    EXPECT_EQ(binInt(b, "stkid"), next);
    EXPECT_EQ(sessionInt(next, "closeuid"), -1);
    EXPECT_EQ(lineStatus(l), 1071);
    EXPECT_EQ(testdb::scalar("select closedate::text from binstksession where stkid = " + num(stk)), closed);
}

// A station that waits on another's bin longer than its limit (short here, 15 s on a
// site without the setting) is refused in the system's words, and what its transaction
// wrote before is undone with it.
TEST_F(StocktakeSessions, AWaitLongerThanTheLockTimeoutIsRefusedAndRolledBackWhole)
{
    const std::vector<int> two = bins(2);
    const int free = two[0], held = two[1];
    line(hu(free), item(), 1);
    line(hu(held), item(), 1);
    const int freeSession = addBin(free), heldSession = addBin(held);
    TQueryTransaction t = StartQueryTransaction(*query, false);
    RunSQL(*query, QStringLiteral("select 1 from bins where binid = :B::int for update"), {{QStringLiteral("B"), held}});
    query->Close();
    QString state, defaultLimit, siteLimit;
    testdb::exec("insert into systemkeys (key_name, key_type, key_value) values ('LOCK_TIMEOUT', 'General', '3')");
    const auto outcome = runOnSecondWorkstation(
        [&](TCore &station, TPgQuery &q) {
            defaultLimit = QString::fromStdString(std::to_string(q.Connection()->LockTimeout()));
            RunSQL(q, QStringLiteral("show lock_timeout"));
            defaultLimit += u' ' + q.Fields(0).AsString();
            q.Close();
            ApplyLockTimeout(*q.Connection(), q);
            RunSQL(q, QStringLiteral("show lock_timeout"));
            siteLimit = q.Fields(0).AsString();
            q.Close();
            q.Connection()->SetLockTimeout(50);
            TQueryTransaction mine = StartQueryTransaction(q, false);
            TCStocktakeProgress progress(station, q);
            progress.AssignUser(free, freeSession, 8);
            try {
                progress.AssignUser(held, heldSession, 8);
            } catch (const EPgError &e) {
                state = e.sqlState();
                throw;
            }
            mine.Commit();
        },
        [&] {});
    t.Commit();
    testdb::exec("delete from systemkeys where key_name = 'LOCK_TIMEOUT'");
    EXPECT_EQ(outcome.failure, TPgConnection::LockTimeoutMessage());
    EXPECT_EQ(state, QStringLiteral("55P03"));
    EXPECT_EQ(defaultLimit, QStringLiteral("15000 15s"));
    EXPECT_EQ(siteLimit, QStringLiteral("3s"));
    EXPECT_EQ(binInt(free, "stkuid"), -1);
    EXPECT_EQ(binInt(held, "stkuid"), -1);
}

// The question after a refused row reads with one full stop after the system's own refusals.
TEST_F(StocktakeSessions, TheContinuationFollowsTheRefusalWithOneFullStop)
{
    const QString more = QStringLiteral(". Continue with rest of the bins?");
    EXPECT_EQ(RowRefusalQuestion(QStringLiteral("B1"), stocktake::ChangedMessage, more),
              QStringLiteral("B1: ") + stocktake::ChangedMessage + QStringLiteral(" Continue with rest of the bins?"));
    EXPECT_EQ(RowRefusalQuestion(QStringLiteral("B1"), TPgConnection::LockTimeoutMessage(), more),
              QStringLiteral("B1: Another workstation is working on this record. Try again in a moment. Continue with "
                             "rest of the bins?"));
    EXPECT_EQ(RowRefusalQuestion(QStringLiteral("B1"), QStringLiteral("SYSERR[111]: Bin is not in stocktake status."),
                                 more),
              QStringLiteral("B1: SYSERR[111]: Bin is not in stocktake status.. Continue with rest of the bins?"));
}

} // namespace
