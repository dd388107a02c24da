/*
 * Tests the replenishment run, which routes whole storage HUs to pick units that are short of
 * stock, and the dialogs around it. The first fixture builds one pick unit and two source areas,
 * and its tests call the run directly and read the routes and work rows it leaves. The second adds
 * the source area dialog, whose allocate step runs the same plan in an open transaction and shows
 * a summary that either commits it or rolls it back. Modal forms are answered by callbacks armed
 * before the click that opens them. Outcomes are read on a separate connection, so they count as
 * stored only once committed.
 */
#include <gtest/gtest.h>

#include "answermodal.h"
#include "core/grid/uGridTools.h"
#include "core/shell/uEventDisplay.h"
#include "core/widgets/uCheckListBox.h"
#include "inventory/pickunits/uReplenishmentFill.h"
#include "inventory/pickunits/ufrmPUMaintenance.h"
#include "inventory/pickunits/ufrmRPLSourceAreas.h"
#include "inventory/pickunits/ufrmReplenishmentSummary.h"
#include "pickunitfixture.h"
#include "platform/db/pgquery.h"
#include "platform/grid/dbgrid.h"
#include "scriptedmessages.h"
#include "testhelpers.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <functional>
#include <optional>

namespace {

using stockfixture::num;
using stockfixture::scalarInt;

// A pick unit RP1 of item A in the fixture's pick-face area, two source areas (RS1 and
// RS2) with three bins each (priorities 1 to 3), and helpers for storage HUs in them.
class ReplenishmentFill : public PickUnitFixture
{
protected:
    void SetUp() override
    {
        PickUnitFixture::SetUp();
        // Lifts the HU sequence to at least 1000 without ever moving it back, so no HU created
        // here can get the id 77. The failure tests rely on 77 not existing, which the next line
        // confirms.
        testdb::exec("select setval('gen_huid', greatest(1000, (select last_value from gen_huid)))");
        ASSERT_EQ(scalarInt("select count(*) from huheader where huid = 77"), 0);
        itemA = item("RPSTYLE");
        other = item("RPOTHER");
        // The bins are stored one area after the other, so index 0 to 2 are RS1 with priorities 1
        // to 3, and 3 to 5 are RS2 with the same priorities.
        for (const char *no : {"RS1", "RS2"}) {
            const int a = area(buildingId, "", no);
            sources.append(a);
            for (int p = 1; p <= 3; ++p)
                srcBins.push_back(bin(a, p));
        }
        pu = pickUnit("RP1", itemA);
        // The base case of most tests: a maximum of 40 and a re-order level of 10 with no stock,
        // which makes a need of 40.
        setPU(pu, 40, 10);
        // Clears the setting so that the source order starts from its default; one test turns it
        // on itself.
        setKey("INV_RPL_ALG_OLDESTHUFIRST", std::nullopt);
    }
    void TearDown() override
    {
        // The runs are committed, so their work rows stay in the table until they are removed
        // here.
        testdb::exec("delete from tmp_rplallocate");
        PickUnitFixture::TearDown();
    }

    // An absent value is written as SQL null and not as 0, because the run passes over pick units
    // that lack a figure.
    void setPU(int id, std::optional<int> maxQty, std::optional<int> roQty)
    {
        testdb::exec("update huheader set maxqty = " + (maxQty ? num(*maxQty) : std::string("null"))
                     + ", roqty = " + (roQty ? num(*roQty) : std::string("null")) + " where huid = " + num(id));
    }
    // A storage HU of the item in the source bin (0 to 5), with its stack date days ago.
    int stock(int binAt, int qty, int itemId = 0, int stackedDaysAgo = 1)
    {
        // An item id of 0 stands for item A. The stack date is set afterwards, and it decides
        // between HUs that are in the same bin.
        const int id = hu(HUSpec{srcBins[binAt], 1});
        line(id, itemId ? itemId : itemA, qty);
        testdb::exec("update huheader set stackdate = now() - interval '" + num(stackedDaysAgo)
                     + " days' where huid = " + num(id));
        return id;
    }
    // The threshold matters in percent mode, that is with reOrder false; in re-order mode the pick
    // unit's own level is the trigger.
    TRPLFillOptions options(bool reOrder = true, int threshold = 100)
    {
        TRPLFillOptions o;
        o.ReOrderLevel = reOrder;
        o.Threshold = threshold;
        o.SourceAreaIDs = sources;
        o.SourceAreaNos = {QStringLiteral("RS1"), QStringLiteral("RS2")};
        return o;
    }
    // The run in a transaction that stays open for the test's checks, committed unless told.
    // The run in a transaction of its own, committed so other connections see it.
    TRPLRunResult run(const QList<int> &pickUnits, const TRPLFillOptions &o)
    {
        TQueryTransaction transaction = StartQueryTransaction(*query, false);
        TRPLRunResult r = TCReplenishmentFill(*core, *query).Run(pickUnits, o);
        transaction.Commit();
        return r;
    }
    void clearRoutes()
    {
        // The routes go first; the update then finds the HUs whose link points to a route that no
        // longer exists and frees them. Without it the next run would still take them for routed.
        testdb::exec("delete from huroute where targethuid = " + num(pu));
        testdb::exec("update huheader set routeid = null where routeid is not null and routeid not in "
                     "(select routeid from huroute)");
    }
    // The HUs routed to the pick unit, in HU order.
    std::string routedTo(int puId)
    {
        // Without any route the aggregate is null, which the tests compare as an empty string.
        return testdb::scalar("select string_agg(huid::text, ',' order by huid) from huroute where targethuid = "
                              + num(puId));
    }
    // "SOH/in transit/action" of the run's row for the pick unit, "-" without one.
    std::string tmpRow(const TRPLRunResult &r, int puId)
    {
        // The session id is part of the search because rows of earlier committed runs are still in
        // the table. "-" means the pick unit was not planned at all, while "0/0/0" means it was
        // planned but got nothing.
        const std::string v = testdb::scalar("select sohqty || '/' || intranqty || '/' || actionqty from tmp_rplallocate "
                                             "where sessionid = " + num(r.SessionID) + " and huid = " + num(puId));
        return v.empty() ? "-" : v;
    }
    // Joins the ids as given, while routedTo() sorts by HU id, so callers list the HUs in the
    // order in which they were created.
    static std::string ids(std::initializer_list<int> list)
    {
        std::string s;
        for (int id : list)
            s += (s.empty() ? "" : ",") + num(id);
        return s;
    }

    int itemA = 0, other = 0, pu = 0;
    QList<int> sources;
    std::vector<int> srcBins;
};

TEST_F(ReplenishmentFill, TriggerLevels)
{
    // The trigger is strict: stock has to be below the level, not at it. The percentage is
    // truncated, so 999 of 1000 counts as 99 and is below 100, and 49 of 100 triggers at 50 but
    // not at 49. A missing re-order level or a maximum of 0 does not trigger.
    const struct
    {
        bool reOrder;
        int threshold, soh, maxQty;
        std::optional<int> ro;
        bool fill;
    } cases[] = {
        {true, 100, 10, 40, 10, false},  // at the re-order level
        {true, 100, 9, 40, 10, true},    // one below it
        {true, 100, 0, 40, std::nullopt, false},
        {false, 100, 999, 1000, std::nullopt, true}, // 99 % (truncated)
        {false, 100, 1000, 1000, std::nullopt, false},
        {false, 49, 49, 100, std::nullopt, false},
        {false, 50, 49, 100, std::nullopt, true},
        {false, 0, 0, 100, std::nullopt, false},
        {false, 100, 0, 0, std::nullopt, false},
    };
    for (const auto &c : cases) {
        TRPLFillOptions o;
        o.ReOrderLevel = c.reOrder;
        o.Threshold = c.threshold;
        EXPECT_EQ(TCReplenishmentFill::BelowTrigger(c.soh, c.maxQty, c.ro, o), c.fill)
            << (c.reOrder ? "ro " : "% ") << c.soh << " of " << c.maxQty << " at " << c.threshold;
    }
}

TEST_F(ReplenishmentFill, RoutesWholeHUsThatFitTheNeed)
{
    // The 40 lies in the bin with the first priority but is larger than the need of 30. HUs are
    // not split, so it is passed over, and 20 plus 10 fill the need exactly.
    const int h40 = stock(0, 40), h20 = stock(1, 20), h10 = stock(2, 10);
    setPU(pu, 30, 10);
    const TRPLRunResult r = run({pu}, options());
    EXPECT_EQ(routedTo(pu), ids({h20, h10}));
    EXPECT_EQ(routeCount(h40), 0);
    EXPECT_EQ(r.TotalRequired, 30);
    EXPECT_EQ(r.TotalAllocated, 30);
    EXPECT_EQ(r.SourceAreaNos, QStringLiteral("RS1,RS2"));
    EXPECT_EQ(tmpRow(r, pu), "0/0/30");
    for (int h : {h20, h10}) {
        // Building, area and bin on the route are those of the pick unit, not of the source bin,
        // and the description is the pick unit's bin number.
        EXPECT_EQ(testdb::scalar("select routetypeid || '/' || buildingid || '/' || areaid || '/' || binid || '/' || "
                                 "routedesc || '/' || exphu || '/' || createuid || '/' || taskid from huroute "
                                 "where huid = " + num(h)),
                  "201/" + num(buildingId) + "/" + num(areaId) + "/" + num(binId) + "/" + binNo(binId) + "/0/7/"
                      + num(r.TaskID));
        // The link has to hold in both directions: the route names the HU, and the HU's header
        // carries the id of that route.
        EXPECT_EQ(linkedRoute(h), scalarInt("select routeid from huroute where huid = " + num(h)));
    }
    EXPECT_NE(r.SessionID, 0);
}

TEST_F(ReplenishmentFill, ReOrderModeFillsUpToTheMaximum)
{
    const int h = stock(0, 31);
    line(pu, itemA, 10);
    run({pu}, options());
    EXPECT_EQ(routedTo(pu), "") << "at the re-order level";

    // One unit below the level of 10 triggers the run. The need is then 40 - 9 = 31, measured up
    // to the maximum and not to the re-order level, so the HU of 31 just fits.
    testdb::exec("update huline set unitqty = 9 where huid = " + num(pu));
    const TRPLRunResult r = run({pu}, options());
    EXPECT_EQ(routedTo(pu), num(h));
    EXPECT_EQ(tmpRow(r, pu), "9/0/31");
}

TEST_F(ReplenishmentFill, PercentModeFillsNinetyNinePercentAtThreshold100)
{
    // Leaving out the re-order level shows that percent mode does not need it. 999 of 1000
    // truncates to 99 %, below the threshold of 100, and the single missing unit is routed.
    setPU(pu, 1000, std::nullopt);
    line(pu, itemA, 999);
    const int h = stock(0, 1);
    const TRPLRunResult r = run({pu}, options(false, 100));
    EXPECT_EQ(routedTo(pu), num(h));
    EXPECT_EQ(tmpRow(r, pu), "999/0/1");
}

TEST_F(ReplenishmentFill, PickUnitsWithoutTheirFiguresArePassedOver)
{
    // Fitting stock is on hand, so the pick units can be left out just for the figure each one
    // lacks: the item, the maximum or the re-order level.
    stock(0, 5);
    const int noItem = pickUnit("RP2");
    setPU(noItem, 40, 10);
    const int noMax = pickUnit("RP3", itemA);
    setPU(noMax, std::nullopt, 10);
    const int noRO = pickUnit("RP4", itemA);
    setPU(noRO, 40, std::nullopt);
    const TRPLRunResult r = run({noItem, noMax, noRO}, options());
    // Passed over means no work row at all and no part in the totals, unlike a pick unit with a
    // need that finds no HU.
    EXPECT_EQ(scalarInt("select count(*) from tmp_rplallocate where sessionid = " + num(r.SessionID)), 0);
    EXPECT_EQ(r.TotalRequired, 0);
    EXPECT_EQ(r.TotalAllocated, 0);
}

TEST_F(ReplenishmentFill, StockInTransitCoversTheNeed)
{
    // 30 on their way: a need of 40 leaves 10.
    const int coming = stock(0, 30);
    testdb::exec("insert into huroute (routeid, routetypeid, huid, buildingid, targethuid, createuid) values "
                 "(nextval('gen_routeid'), 201, " + num(coming) + ", " + num(buildingId) + ", " + num(pu) + ", 7)");
    // currval() belongs to the database session and returns the id drawn by the insert just
    // before, so this must run directly after it on the same connection.
    testdb::exec("update huheader set routeid = currval('gen_routeid') where huid = " + num(coming));
    const int fits = stock(1, 10);
    TRPLRunResult r = run({pu}, options());
    EXPECT_EQ(tmpRow(r, pu), "0/30/10");
    EXPECT_EQ(routeCount(fits), 1);

    // Now all 40 are on their way.
    r = run({pu}, options());
    // The first run added 10 to the 30 already coming. With 40 in transit the pick unit is no
    // longer short, so it does not even get a row.
    EXPECT_EQ(tmpRow(r, pu), "-");
    EXPECT_EQ(r.TotalRequired, 0);
}

TEST_F(ReplenishmentFill, ANeedWithoutAFittingHUStillWritesItsRow)
{
    stock(0, 50);
    const TRPLRunResult r = run({pu}, options());
    // The HU of 50 is too large for the need of 40. The need still counts towards the required
    // total, and the row shows that nothing was moved.
    EXPECT_EQ(tmpRow(r, pu), "0/0/0");
    EXPECT_EQ(r.TotalRequired, 40);
    EXPECT_EQ(r.TotalAllocated, 0);
}

TEST_F(ReplenishmentFill, OnlySingleItemAvailableStockIsRouted)
{
    // The need of 40 leaves room for every HU below, so whichever is missing from the result was
    // excluded by its own rule and not by size.
    const int mixed = stock(0, 5);
    line(mixed, other, 1);
    // One line has the same item but is set to 1063. That line rules out the whole HU, including
    // the 5 units of its other line.
    const int held = stock(1, 5);
    line(held, itemA, 2, 1063);
    const int elsewhere = hu(HUSpec{binId, 1});
    line(elsewhere, itemA, 5); // in the pick-face area, not a source
    // Lies in a source bin with the right item but has HU type 4, where the storage HUs here have
    // type 1.
    const int notStorage = hu(HUSpec{srcBins[3], 4});
    line(notStorage, itemA, 5);
    // Two lines of 5 and 4 units of the same item must be added up to one candidate. Treated line
    // by line, the HU would be routed twice or with the wrong quantity.
    const int doubled = stock(2, 5);
    line(doubled, itemA, 4);
    const int nothing = stock(4, 0); // would be a move job for nothing
    const TRPLRunResult r = run({pu}, options());
    EXPECT_EQ(routeCount(nothing), 0);
    // The HU with two available lines is one candidate of 9, routed once.
    EXPECT_EQ(routedTo(pu), num(doubled));
    EXPECT_EQ(routeCount(doubled), 1);
    EXPECT_EQ(tmpRow(r, pu), "0/0/9");
}

TEST_F(ReplenishmentFill, AnHUIsRoutedToOnePickUnitOnly)
{
    const int second = pickUnit("RP6", itemA, bin2Id);
    setPU(second, 40, 10);
    const int h = stock(0, 10);
    // Both pick units need 40 and compete for one HU of 10. The first in the list gets it; the
    // second keeps its row with nothing allocated.
    const TRPLRunResult r = run({pu, second}, options());
    EXPECT_EQ(routedTo(pu), num(h));
    EXPECT_EQ(routedTo(second), "");
    EXPECT_EQ(tmpRow(r, second), "0/0/0");
}

TEST_F(ReplenishmentFill, SourceOrder)
{
    // With a maximum of 10 and HUs of 10 each, one HU meets the whole need, so the one routed
    // shows which comes first in the source order.
    setPU(pu, 10, 10);
    // Same bin: only the stack date tells them apart.
    const int older = stock(0, 10, 0, 5);
    const int newer = stock(0, 10, 0, 1);
    run({pu}, options());
    EXPECT_EQ(routedTo(pu), num(newer)) << "stack date descending by default";
    clearRoutes();

    TRPLFillOptions asc = options();
    asc.StackDateAscending = true;
    run({pu}, asc);
    EXPECT_EQ(routedTo(pu), num(older));
    clearRoutes();

    // Oldest expiry first, and units without one after all with one.
    setKey("INV_RPL_ALG_OLDESTHUFIRST", "True");
    // The two HUs with an expiry date are in RS2, behind the HUs in the first bin of RS1, so being
    // chosen shows that expiry outranks the bin order.
    const int expiring = stock(5, 10);
    testdb::exec("update huheader set huexpirydate = now() + interval '30 days' where huid = " + num(expiring));
    const int sooner = stock(4, 10);
    testdb::exec("update huheader set huexpirydate = now() + interval '10 days' where huid = " + num(sooner));
    run({pu}, asc);
    EXPECT_EQ(routedTo(pu), num(sooner));
    clearRoutes();
    // Without a date this HU drops behind the one that expires in 30 days, although its bin has
    // the better priority.
    testdb::exec("update huheader set huexpirydate = null where huid = " + num(sooner));
    run({pu}, asc);
    EXPECT_EQ(routedTo(pu), num(expiring));
}

TEST_F(ReplenishmentFill, RunFailures)
{
    // Default options have no source areas, which is refused whatever the pick unit needs.
    EXPECT_EQ(failureOf([&] { run({pu}, TRPLFillOptions{}); }), QStringLiteral("No source areas selected"));
    EXPECT_EQ(failureOf([&] { run({77}, options()); }), QStringLiteral("SYSERR883: HUID 77 does not exist"));
    // Calls Run() directly because the run() helper would open the transaction whose absence is
    // being tested.
    EXPECT_EQ(failureOf([&] { TCReplenishmentFill(*core, *query).Run({pu}, options()); }),
              QStringLiteral("Replenishment fill needs an open transaction."));
}

TEST_F(ReplenishmentFill, AnHURoutedByAnotherWorkstationMeanwhileIsPassedOver)
{
    // A need of 10 calls for one HU. The second is the fallback for when the first turns out to be
    // taken.
    setPU(pu, 10, 10);
    const int first = stock(0, 10), second = stock(1, 10);
    // This workstation routes the first HU elsewhere and holds its lock.
    TQueryTransaction mine = StartQueryTransaction(*query, false);
    RunSQL(*query, QStringLiteral("Insert Into HUROUTE (ROUTEID, ROUTETYPEID, HUID, BUILDINGID, AREAID, CREATEUID) "
                                  "Values (nextval('gen_routeid'), 210, :HUID, :BUILDINGID, :AREAID, 7)"),
           {{QStringLiteral("HUID"), first}, {QStringLiteral("BUILDINGID"), buildingId},
            {QStringLiteral("AREAID"), sources[1]}});
    // The update locks the HU's header row until this transaction ends, and the other
    // workstation's run has to wait on that lock.
    RunSQL(*query, QStringLiteral("Update HUHEADER Set ROUTEID = currval('gen_routeid') Where HUID = :HUID"),
           {{QStringLiteral("HUID"), first}});
    TRPLRunResult theirs;
    // The first callback runs the fill on a connection of its own. The second commits this side's
    // work, which releases the lock and lets the waiting run see that the HU is now routed.
    const TSecondOutcome outcome = runOnSecondWorkstation(
        [&](TCore &otherCore, TPgQuery &q) {
            TQueryTransaction t = StartQueryTransaction(q, false);
            theirs = TCReplenishmentFill(otherCore, q).Run({pu}, options());
            t.Commit();
        },
        [&] { mine.Commit(); });
    // Confirms that the other run really was blocked; if it had simply started after the commit,
    // the test would not have covered the race.
    EXPECT_TRUE(outcome.waited);
    EXPECT_EQ(outcome.failure, QString());
    EXPECT_EQ(routeCount(first), 1);
    // Type 210 is the route made by hand above, so the other run neither replaced it nor added a
    // second one.
    EXPECT_EQ(testdb::scalar("select routetypeid from huroute where huid = " + num(first)), "210");
    EXPECT_EQ(routedTo(pu), num(second));
    EXPECT_EQ(theirs.TotalAllocated, 10);
}

// --- the dialogs

class ReplenishmentFillScreen : public ReplenishmentFill
{
protected:
    void SetUp() override
    {
        ReplenishmentFill::SetUp();
        messages->setStrict(true);
        dialog = std::make_unique<TfrmRPLSourceAreas>();
        // The first reading starts the run; every later one is 65 seconds on.
        dialog->Clock = [this] { return base.addSecs(calls++ == 0 ? 0 : 65 + advance); };
    }
    void TearDown() override
    {
        // The exporter is registered globally, and the one set by the export test refers to that
        // test's local variables, so it must not stay behind.
        SetGridExporter({});
        dialog.reset();
        ReplenishmentFill::TearDown();
    }

    // Shows the source areas, ticks exactly the given ones and allocates; act plays the
    // user on the summary, which is rolled back unless act closes it otherwise.
    void allocate(const QList<int> &pickUnits, const QList<int> &ticked,
                  const std::function<void(TfrmReplenishmentSummary *)> &act)
    {
        dialog->PickUnits = pickUnits;
        dialog->show();
        // Sets each tick by area id, so the choice does not depend on the defaults or on the order
        // of the list, which may hold other areas too.
        TCheckListBox *list = dialog->lstSourceAreas();
        for (int i = 0; i < list->Count(); ++i)
            list->SetChecked(i, ticked.contains(list->Object(i).toInt()));
        // Armed before the click, because btnAllocateClick() does not return while the modal
        // summary is open.
        auto done = answerModalOf<TfrmReplenishmentSummary>([&](TfrmReplenishmentSummary *s) {
            summaryShown = true;
            act(s);
        });
        dialog->btnAllocateClick();
        waitForAnswer(done);
    }
    // Counts through the test's own connection, so routes of a transaction that is still open are
    // not included.
    int runRoutes() { return scalarInt("select count(*) from huroute where routetypeid = 201"); }
    int workRows() { return scalarInt("select count(*) from tmp_rplallocate"); }
    // Sends the key straight to the widget and waits for it to be handled, so it works whether or
    // not the window has the focus.
    static void SendKey(QWidget *w, int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
    }

    // A fixed start time makes the time labels predictable. The run is timed at 65 seconds, and
    // advance adds the seconds that pass while the summary is open.
    QDateTime base = QDateTime(QDate(2026, 3, 2), QTime(9, 0));
    int calls = 0;
    int advance = 0;
    bool summaryShown = false;
    std::unique_ptr<TfrmRPLSourceAreas> dialog;
    ScopedScriptedMessages messages;
};

TEST_F(ReplenishmentFillScreen, SourceAreaListTicksTheDefaultSources)
{
    const int never = area(buildingId, "areatypeid = 40", "RS9");
    // Another allocation type's source area is not ticked.
    testdb::exec("insert into allocatetypes (allocatetypeid, allocatetypedesc, activeind) values (11, 'Other', 0) "
                 "on conflict do nothing");
    // Type 12 is the one that provides the default ticks, here for RS2. RS1 belongs to type 11 and
    // must therefore be listed without a tick.
    testdb::exec("insert into allocatetypes_sourceareas (allocatetypeid, areaid) values (12, " + num(sources[1])
                 + "), (11, " + num(sources[0]) + ")");
    // The surrounding spaces have to be gone in the list, which shows "RS2 - Reserve".
    testdb::exec("update areas set areadesc = ' Reserve ' where areaid = " + num(sources[1]));
    // The second id need not exist, since the dialog just shows how many pick units it was handed.
    dialog->PickUnits = {pu, pu + 1};
    dialog->show();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Pick Unit RPL - Source Area Selection"));
    EXPECT_EQ(dialog->lblPickUnitCount()->text(), QStringLiteral("2"));
    EXPECT_TRUE(dialog->rbtnROQty()->isChecked());
    EXPECT_EQ(dialog->edtThreshold()->value(), 100);
    EXPECT_FALSE(dialog->chkStackDate()->isChecked());
    EXPECT_EQ(dialog->chkStackDate()->text(), QStringLiteral("Sort By Stack Date ASC"));
    QMap<int, QPair<QString, bool>> shown;
    TCheckListBox *list = dialog->lstSourceAreas();
    ASSERT_EQ(list->Count(), dialog->SourceAreaEntries().size());
    for (int i = 0; i < list->Count(); ++i)
        shown[list->Object(i).toInt()] = {list->Text(i), list->Checked(i)};
    EXPECT_FALSE(shown.contains(never));
    EXPECT_EQ(shown.value(sources[0]), qMakePair(QStringLiteral("RS1 - "), false));
    EXPECT_EQ(shown.value(sources[1]), qMakePair(QStringLiteral("RS2 - Reserve"), true));
    // Removes the default as well, so showing the dialog again must leave RS2 unticked. The links
    // go before the allocation type they refer to.
    testdb::exec("delete from allocatetypes_sourceareas where areaid in (" + num(sources[0]) + "," + num(sources[1]) + ")");
    testdb::exec("delete from allocatetypes where allocatetypeid = 11");

    // Shown again: refilled, not added to.
    const int count = list->Count();
    dialog->hide();
    dialog->show();
    EXPECT_EQ(list->Count(), count);
    EXPECT_FALSE(list->Checked(list->row(list->findItems(QStringLiteral("RS2 - Reserve"), Qt::MatchExactly).value(0))));
}

TEST_F(ReplenishmentFillScreen, SummaryShowsThePlanAndCommitKeepsIt)
{
    const int h20 = stock(0, 20), h15 = stock(1, 15);
    // After 20 and 15 the need has 5 left, so this 10 does not fit, and 5 units stay open in the
    // summary.
    stock(2, 10); // would overfill
    const int earlier = stock(3, 1);
    testdb::exec("insert into huroute (routeid, routetypeid, huid, buildingid, targethuid, taskid, createuid) values "
                 "(nextval('gen_routeid'), 201, " + num(earlier) + ", " + num(buildingId) + ", " + num(pu) + ", 0, 7)");
    testdb::exec("update huheader set routeid = currval('gen_routeid') where huid = " + num(earlier));
    // A maximum of 41 less the 1 unit already on its way leaves a need of exactly 40.
    testdb::exec("update huheader set maxqty = 41 where huid = " + num(pu));
    const int progressMax = 1;
    allocate({pu}, sources, [&](TfrmReplenishmentSummary *s) {
        EXPECT_EQ(s->windowTitle(), QStringLiteral("Post allocate summary"));
        EXPECT_TRUE(s->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_EQ(child<QLabel>(s, QStringLiteral("lblSourceAreas"))->text(), QStringLiteral("RS1,RS2"));
        // The clock's second reading is 65 seconds after the first, hence 01:05; the countdown of
        // two minutes then starts in full.
        EXPECT_EQ(child<QLabel>(s, QStringLiteral("lblCalculated"))->text(), QStringLiteral("01:05"));
        EXPECT_EQ(child<QLabel>(s, QStringLiteral("lblTimeRemaining"))->text(), QStringLiteral("02:00"));
        EXPECT_EQ(child<QLabel>(s, QStringLiteral("lblRequired"))->text(), QStringLiteral("40"));
        EXPECT_EQ(child<QLabel>(s, QStringLiteral("lblAllocated"))->text(), QStringLiteral("35"));
        // 35 of 40 units is 87.5 %, so the label keeps one decimal.
        EXPECT_EQ(child<QLabel>(s, QStringLiteral("lblFill"))->text(), QStringLiteral("87.5%"));
        const QString task = child<QLabel>(s, QStringLiteral("lblTask"))->text();
        TPgQuery *units = s->PickUnits();
        ASSERT_EQ(units->RecordCount(), 1);
        EXPECT_EQ(units->FieldByName("HUNO").AsString(), QStringLiteral("RP1"));
        EXPECT_EQ(units->FieldByName("MAXQTY").AsInteger(), 41);
        EXPECT_EQ(units->FieldByName("INTRANQTY").AsInteger(), 1);
        EXPECT_EQ(units->FieldByName("REQUIREDQTY").AsInteger(), 40);
        EXPECT_EQ(units->FieldByName("ACTIONQTY").AsInteger(), 35);
        // This run's routes and the earlier one, by task descending.
        TPgQuery *detail = s->Detail();
        ASSERT_TRUE(detail->Active());
        QStringList rows;
        for (detail->First(); !detail->Eof(); detail->Next())
            rows << detail->FieldByName("TASKID").AsString() + QStringLiteral("/")
                        + detail->FieldByName("HUNO").AsString() + QStringLiteral("/")
                        + detail->FieldByName("QTY").AsString() + QStringLiteral("/")
                        + detail->FieldByName("ROUTETYPEDESC").AsString();
        // The earlier route has task 0 and therefore comes last; within this run's task the HU of
        // 20 precedes the one of 15.
        EXPECT_EQ(rows, (QStringList{task + "/" + QString::fromStdString(huNo(h20)) + "/20/Pick unit replenishment",
                                     task + "/" + QString::fromStdString(huNo(h15)) + "/15/Pick unit replenishment",
                                     "0/" + QString::fromStdString(huNo(earlier)) + "/1/Pick unit replenishment"}));
        EXPECT_EQ(dialog->pbProgress()->value(), progressMax);
        child<QPushButton>(s, QStringLiteral("btnCommit"))->click();
    });
    EXPECT_EQ(messages->count(), 0);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(dialog->btnAllocate()->isEnabled());
    // Committed (read on another connection), and the work rows are gone.
    EXPECT_EQ(routedTo(pu), ids({h20, h15, earlier}));
    // The work rows serve the summary alone and must be gone after a commit too, while the routes
    // stay.
    EXPECT_EQ(workRows(), 0);
}

TEST_F(ReplenishmentFillScreen, EveryOtherCloseRollsBackSilently)
{
    const struct
    {
        const char *how;
        std::function<void(TfrmReplenishmentSummary *)> close;
    } cases[] = {
        {"deadline",
         [&](TfrmReplenishmentSummary *s) {
             // The countdown starts at the reading of 65 seconds, so 119 more leave one second and
             // the form stays open. At 120 the time is up and the tick itself closes it.
             advance = 119;
             s->TimerTick();
             EXPECT_EQ(child<QLabel>(s, QStringLiteral("lblTimeRemaining"))->text(), QStringLiteral("00:01"));
             EXPECT_TRUE(s->isVisible());
             advance = 120;
             s->TimerTick();
             EXPECT_FALSE(s->isVisible());
         }},
        {"Escape", [](TfrmReplenishmentSummary *s) { SendKey(s, Qt::Key_Escape); }},
        {"Enter", [](TfrmReplenishmentSummary *s) { SendKey(s, Qt::Key_Return); }},
        {"Rollback", [](TfrmReplenishmentSummary *s) { child<QPushButton>(s, QStringLiteral("btnRollback"))->click(); }},
    };
    // All cases share this one HU. Each needs the rollback of the case before to have freed it, as
    // otherwise there would be nothing to plan.
    const int h = stock(0, 20);
    for (const auto &c : cases) {
        // Resetting the count makes the next reading the start of a run again, so every case has
        // its full two minutes.
        calls = 0;
        advance = 0;
        summaryShown = false;
        bool closedByIt = false;
        allocate({pu}, sources, [&](TfrmReplenishmentSummary *s) {
            // Read on another connection while the summary is open: the planned route is not
            // visible there yet.
            ASSERT_EQ(scalarInt("select count(*) from huroute where huid = " + num(h)), 0) << "not yet committed";
            c.close(s);
            // Taken inside the callback, because the helper closes the summary afterwards if it is
            // still open, which would hide a case that failed to close it.
            closedByIt = !s->isVisible();
        });
        EXPECT_TRUE(closedByIt) << c.how;
        EXPECT_EQ(dialog->result(), QDialog::Rejected) << c.how;
        EXPECT_EQ(messages->count(), 0) << c.how;
        EXPECT_EQ(runRoutes(), 0) << c.how;
        EXPECT_EQ(linkedRoute(h), 0) << c.how;
        EXPECT_EQ(workRows(), 0) << c.how;
        EXPECT_TRUE(dialog->btnAllocate()->isEnabled()) << c.how;
    }
}

TEST_F(ReplenishmentFillScreen, NothingNeededShowsNoFill)
{
    // A full pick unit requires nothing, and a percentage of 0 required units cannot be worked
    // out, hence "n/a". With no row in the upper list there is no pick unit whose routes the
    // detail could show.
    line(pu, itemA, 40);
    allocate({pu}, sources, [&](TfrmReplenishmentSummary *s) {
        EXPECT_EQ(child<QLabel>(s, QStringLiteral("lblFill"))->text(), QStringLiteral("n/a"));
        EXPECT_EQ(child<QLabel>(s, QStringLiteral("lblRequired"))->text(), QStringLiteral("0"));
        EXPECT_EQ(s->PickUnits()->RecordCount(), 0);
        EXPECT_FALSE(s->Detail()->Active());
    });
}

TEST_F(ReplenishmentFillScreen, FailuresAreShownAndNothingOfTheRunRemains)
{
    const int h = stock(0, 20);
    // In the second case RP1 comes before the missing 77 and has a fitting HU, so work may already
    // be done when the failure occurs. None of it may remain: no route, no link and no work row.
    const struct
    {
        QList<int> units;
        QList<int> ticked;
        QString expected;
    } cases[] = {
        {{pu}, {}, QStringLiteral("No source areas selected")},
        {{pu, 77}, sources, QStringLiteral("SYSERR883: HUID 77 does not exist")},
    };
    for (const auto &c : cases) {
        messages->clear();
        summaryShown = false;
        // The callback is empty because a failing run must not reach the summary at all.
        allocate(c.units, c.ticked, [](TfrmReplenishmentSummary *) {});
        EXPECT_FALSE(summaryShown);
        ASSERT_EQ(messages->count(), 1);
        EXPECT_EQ(messages->last(), c.expected);
        EXPECT_EQ(messages->shown().first().type, TMsgDlgType::mtInformation);
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        EXPECT_EQ(runRoutes(), 0);
        EXPECT_EQ(linkedRoute(h), 0);
        EXPECT_EQ(workRows(), 0);
        EXPECT_TRUE(dialog->btnAllocate()->isEnabled());
    }
}

TEST_F(ReplenishmentFillScreen, CellColoursAndTheExport)
{
    stock(0, 20);
    allocate({pu}, sources, [&](TfrmReplenishmentSummary *s) {
        // Task cells of this run are green.
        TDBGrid *detail = s->grdDetail();
        TGridDrawCell task;
        task.Column = detail->FindColumn(QStringLiteral("TASKID"));
        s->DrawCell(*s->Detail(), task);
        EXPECT_EQ(task.Background.color(), QColor(69, 255, 69));
        EXPECT_EQ(task.Foreground, QColor(Qt::black));

        // Required: aqua on red when more is moved than required; never below 0.
        TPgQuery row(&dmMain->dbMain(), nullptr);
        const struct
        {
            int required, moved;
            bool red;
            QString text;
        } cases[] = {{5, 5, false, "5"}, {5, 6, true, "5"}, {-3, 0, true, "0"}, {-3, -4, false, "0"}};
        // Colour and text follow different rules: the colour compares the raw figures, so -3
        // against 0 is red, while the text is raised to 0 for display. Equal figures are not
        // marked.
        for (const auto &c : cases) {
            // A row made of two literals is enough for the drawing code, so no stock has to be
            // arranged for these combinations.
            RunSQL(row, QStringLiteral("Select :R::int as REQUIREDQTY, :M::int as ACTIONQTY"),
                   {{QStringLiteral("R"), c.required}, {QStringLiteral("M"), c.moved}});
            TGridDrawCell cell;
            cell.Column = s->grdPickUnits()->FindColumn(QStringLiteral("REQUIREDQTY"));
            cell.Text = QString::number(c.required);
            // Starts from white, so a red background afterwards can only come from DrawCell().
            cell.Background = Qt::white;
            s->DrawCell(row, cell);
            EXPECT_EQ(cell.Background.color() == QColor(255, 63, 63), c.red) << c.required << "/" << c.moved;
            EXPECT_EQ(cell.Foreground == QColor(0, 255, 255), c.red) << c.required << "/" << c.moved;
            EXPECT_EQ(cell.Text, c.text);
        }

        // The export is the main window's: off until the workbook writer is there.
        QAction *exportItem = s->ExportItem();
        EXPECT_EQ(exportItem->text(), QStringLiteral("&Export"));
        EXPECT_EQ(exportItem->shortcut(), QKeySequence(QStringLiteral("Ctrl+E")));
        EXPECT_FALSE(exportItem->isEnabled());
        TDBGrid *exported = nullptr;
        SetGridExporter([&](TDBGrid &g, const QString &, TCEventDisplay &, const TToolStatus &, QString &) {
            exported = &g;
            return true;
        });
        // The menu entry is brought up to date when its popup is about to show, so the signal is
        // sent by hand instead of opening the menu.
        emit s->findChild<QMenu *>(QStringLiteral("ppDetail"))->aboutToShow();
        EXPECT_TRUE(exportItem->isEnabled());
        exportItem->trigger();
        EXPECT_EQ(exported, detail);
    });
}

TEST_F(ReplenishmentFillScreen, RPLFillOfPickUnitMaintenancePlansTheSelectedPickUnits)
{
    const int h = stock(0, 20);
    // Nothing is ticked by hand in this test: the default for RS1 gives the dialog its source
    // area.
    testdb::exec("insert into allocatetypes_sourceareas (allocatetypeid, areaid) values (12, " + num(sources[0]) + ")");
    testdb::exec("insert into sysusers (uid, userno, username, usersurname, statusid) values "
                 "(7, 'PU07', 'Pia', 'Unit', 1001) on conflict do nothing");
    // Without this grant the maintenance screen would leave RP1 out, since it lists just the
    // user's clients.
    testdb::exec("insert into sysusers_clients (uid, clientid) select 7, c.clientid from items i join customers c "
                 "on c.customerid = i.customerid where i.itemid = " + num(itemA));
    core->LoadUserClients();
    {
        TfrmPUMaintenance screen;
        screen.show();
        screen.btnShowClick();
        ASSERT_TRUE(screen.PickUnits()->Locate(QStringLiteral("HUID"), pu));
        screen.grdPickUnits()->SelectRecord(screen.PickUnits()->RecNo());
        QList<int> handed;
        bool planned = false;
        // Two modal forms are nested here. Each callback is armed before the click that opens its
        // form: this one before btnRPLFillClick(), the inner one before btnAllocateClick().
        auto done = answerModalOf<TfrmRPLSourceAreas>([&](TfrmRPLSourceAreas *d) {
            handed = d->PickUnits;
            auto summary = answerModalOf<TfrmReplenishmentSummary>([&](TfrmReplenishmentSummary *s) {
                planned = s->PickUnits()->RecordCount() == 1;
                child<QPushButton>(s, QStringLiteral("btnCommit"))->click();
            });
            d->btnAllocateClick();
            waitForAnswer(summary);
        });
        screen.btnRPLFillClick();
        waitForAnswer(done);
        EXPECT_EQ(handed, QList<int>{pu});
        EXPECT_TRUE(planned);
        EXPECT_EQ(messages->count(), 0);
    }
    // The screen is already destroyed here, and the route has to be there because the summary was
    // committed.
    EXPECT_EQ(routedTo(pu), num(h));
    // These rows belong to the test itself and not to the fixture's setup. The core is reloaded
    // last so that it does not keep the client just withdrawn.
    testdb::exec("delete from sysusers_clients where uid = 7");
    testdb::exec("delete from allocatetypes_sourceareas where areaid = " + num(sources[0]));
    core->LoadUserClients();
}

} // namespace
