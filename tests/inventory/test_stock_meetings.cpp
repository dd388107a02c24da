// Eight workstations meeting on one unit, one new pick-unit number or one pick face:
// one of them wins, the others are refused, and nothing is routed or made twice.
#include <gtest/gtest.h>

#include "core/stock/uCombine.h"
#include "core/stock/uHUNumbers.h"
#include "core/stock/uHURouting.h"
#include "core/stock/uSlotting.h"
#include "inventory/uHUMove.h"
#include "inventory/uPickUnits.h"
#include "inventory/uReplenishmentFill.h"
#include "pickunitfixture.h"
#include "workstations.h"

#include <functional>

namespace {

using stockfixture::failureOf;
using stockfixture::num;
using stockfixture::scalarInt;

// Besides setting how many workers RunAtOnce starts, this sizes the vectors that the work indexes
// by station number, so one entry per station must be made before the race.
constexpr int kStations = 8;
// A meeting can go well by luck, so each race is repeated. The round also goes into new unit
// numbers, which keeps them unused at the start of a round.
constexpr int kRounds = 20;

// Holds the rows the races share. A racing test resets or renews its units each round, sends the
// same job through atOnce, then checks twice: the rows left in the database, and the outcome each
// station reported. Both are needed, since a single row alone would not show whether the losers
// were told of the refusal.
class StockMeetings : public PickUnitFixture
{
protected:
    void SetUp() override
    {
        PickUnitFixture::SetUp();
        bulkArea = area(buildingId, "", "SMBULK");
        bulkBin = bin(bulkArea);
        itemA = item("SMSTYLE");
        // The slotting switch is read once here, so the stations only read it.
        gSlotting->IsSlottingEnabled(*query);
    }

    // Hands each station its index, its own core and its own query. The work captures the test's
    // locals by reference and runs on several stations, so it may read them but must not change
    // them.
    std::vector<QString> atOnce(const std::function<void(int, TCore &, TPgQuery &)> &work)
    {
        return workstations::RunAtOnce(*query, kStations, kUser + 1, work);
    }

    // Every outcome is a commit or the refusal; gives the number of commits.
    int commitsOrRefused(const std::vector<QString> &outcomes, const QString &refusal)
    {
        // An empty outcome stands for a commit. EXPECT rather than ASSERT lets the loop report
        // each wrong message and still return the count.
        for (const QString &o : outcomes)
            if (!o.isEmpty()) {
                EXPECT_EQ(o, refusal);
            }
        return workstations::Commits(outcomes);
    }

    // Counting rows tells the two bad endings apart: 0 when no station made the unit, 2 or more
    // when the number was doubled.
    int unitsOf(const std::string &huNo)
    {
        return scalarInt("select count(*) from huheader where huno = '" + huNo + "'");
    }

    // Clears both the link on the unit and the route rows. A link left behind would have every
    // station refused in the next round, and a row left behind would spoil the route counts.
    void unroute(int huId)
    {
        testdb::exec("update huheader set routeid = null where huid = " + num(huId));
        testdb::exec("delete from huroute where huid = " + num(huId));
    }

    int bulkArea = 0, bulkBin = 0, itemA = 0;
};

// Runs two different jobs against the same unit, because each refuses in its own words: the move
// speaks of a route, the replenishment of a next destination.
TEST_F(StockMeetings, EightMovesOfOneUnitLeaveOneRoute)
{
    const int unit = hu(HUSpec{bulkBin, 1, 0, {}, std::nullopt, 0, 1053, "SMH1"});
    line(unit, itemA, 5);
    pickUnit("SMPU1", itemA);
    const struct {
        const char *job;
        std::function<void(TCHUMove &)> move;
        QString refusal;
    } jobs[] = {
        {"move to area", [&](TCHUMove &m) { m.MoveToArea({unit}, bulkArea); },
         QStringLiteral("HU SMH1 already has a route")},
        {"replenish", [&](TCHUMove &m) { m.Replenish({unit}, areaId); },
         QStringLiteral("HU SMH1 already has a next destination")},
    };
    for (const auto &job : jobs)
        for (int round = 0; round < kRounds; ++round) {
            // Resetting at the start of the round also removes the route that the last round of
            // the previous job left on the unit.
            unroute(unit);
            const std::vector<QString> outcomes = atOnce([&](int, TCore &station, TPgQuery &q) {
                TCHUMove move(station, q);
                job.move(move);
            });
            // Fatal, unlike the checks after it: with no route or several, the join below would
            // say nothing useful.
            ASSERT_EQ(routeCount(unit), 1) << job.job << " round " << round;
            EXPECT_EQ(commitsOrRefused(outcomes, job.refusal), 1) << job.job << " round " << round;
            // The one route is the unit's own: no route row stands beside it.
            EXPECT_EQ(scalarInt("select count(*) from huroute r join huheader h on h.routeid = r.routeid "
                                "where h.huid = " + num(unit)),
                      1);
        }
}

// The routing engine alone, without a caller that locks the unit first: it links a route
// only to a unit that has none, so the later stations are refused and leave no route.
TEST_F(StockMeetings, EightRoutingsOfOneUnitLeaveOneRoute)
{
    const int unit = hu(HUSpec{bulkBin, 1, 0, {}, std::nullopt, 0, 1053, "SMH2"});
    line(unit, itemA, 5);
    // One target bin is made outside the rounds and given to every station, so the unit is what
    // they compete for.
    const int target = bin(bulkArea);
    for (int round = 0; round < kRounds; ++round) {
        unroute(unit);
        const std::vector<QString> outcomes = atOnce(
            [&](int, TCore &station, TPgQuery &q) { TCHURouting(station, q).RouteHUToBin(unit, target); });
        ASSERT_EQ(routeCount(unit), 1) << "round " << round;
        EXPECT_EQ(commitsOrRefused(outcomes, QStringLiteral("HU SMH2 already has a route")), 1) << "round " << round;
        // Reads a single routeid, which is meaningful because the assertion above has already
        // proved that there is exactly one row.
        EXPECT_EQ(linkedRoute(unit), scalarInt("select routeid from huroute where huid = " + num(unit)));
    }
}

// Behind the reservation the database holds too: a second unit of a number is refused,
// in the words the caller gives.
TEST_F(StockMeetings, TheDatabaseRefusesASecondUnitOfOneNumber)
{
    // Plain SQL puts the first unit in, past the core's own number handling, so the refusal of the
    // second must come from the database.
    track(scalarInt("insert into huheader (huid, huno, hutypeid, binid) values (nextval('gen_huid'), 'SMDUP', 1, "
                    + num(bulkBin) + ") returning huid"));
    TQueryTransaction transaction = StartQueryTransaction(*query, false);
    EXPECT_EQ(failureOf([&] {
                  RunHUNoSQL(*query, QStringLiteral("HU SMDUP already exists"),
                             QStringLiteral("insert into huheader (huid, huno, hutypeid) values (nextval('gen_huid'), "
                                            "'SMDUP', 1)"),
                             {});
              }),
              QStringLiteral("HU SMDUP already exists"));
    // PostgreSQL leaves a transaction aborted after a failed statement, so it is ended before the
    // units are counted.
    transaction.Rollback();
    EXPECT_EQ(unitsOf("SMDUP"), 1);
}

// Three ways to give a pick unit its number are raced in turn: adding, a numbered run and an edit.
// Each must end with one winner.
TEST_F(StockMeetings, EightUsersMakingOnePickUnitNumberMakeOneUnit)
{
    // Pick units of their own numbers that the edit path renames.
    std::vector<int> renamed;
    // Every station gets a unit of its own to rename, so the edits meet on the new number and not
    // on the same row.
    for (int s = 0; s < kStations; ++s)
        renamed.push_back(pickUnit("SMR" + num(s)));
    const struct {
        const char *path;
        std::function<void(TCPickUnits &, int station, const QString &number)> make;
        // A function rather than a fixed text, because the run names the number it failed on: for
        // SMNN3 that is "HU SMNN31 already exists".
        std::function<QString(const QString &number)> refusal;
    } paths[] = {
        {"add",
         [&](TCPickUnits &u, int, const QString &no) { u.Add({binId, smallDim, no, 0, 0}); },
         [](const QString &) { return QStringLiteral("HU number already exists."); }},
        {"numbered run",
         [&](TCPickUnits &u, int, const QString &no) { u.CreateRun(binId, smallDim, no + QStringLiteral("#"), 1, 2, 1); },
         [](const QString &no) { return QStringLiteral("HU ") + no + QStringLiteral("1 already exists"); }},
        {"edit",
         [&](TCPickUnits &u, int s, const QString &no) { u.Edit(renamed[size_t(s)], {binId, smallDim, no, 0, 0}); },
         [](const QString &) { return QStringLiteral("HU number already exists."); }},
    };
    for (const auto &path : paths)
        for (int round = 0; round < kRounds; ++round) {
            // The path's first letter keeps the three apart: round 3 gives SMNA3 for add, SMNN3
            // for the run and SMNE3 for edit. A new path needs a different first letter.
            const QString number = QStringLiteral("SMN%1%2").arg(QChar::fromLatin1(path.path[0]).toUpper()).arg(round);
            const std::vector<QString> outcomes = atOnce([&](int s, TCore &station, TPgQuery &q) {
                TCPickUnits units(station, q);
                path.make(units, s, number);
            });
            // The run replaces # by 1 and 2, so SMNN3 becomes SMNN31 and SMNN32, and the first of
            // them is where the runs meet.
            const std::string first = (path.path[0] == 'n' ? number + QStringLiteral("1") : number).toStdString();
            ASSERT_EQ(unitsOf(first), 1) << path.path << " round " << round;
            EXPECT_EQ(commitsOrRefused(outcomes, path.refusal(number)), 1) << path.path << " round " << round;
        }
    // The run's second number was made once, by the run that made its first.
    EXPECT_EQ(scalarInt("select count(*) from huheader where huno like 'SMNN%2'"), kRounds);
}

TEST_F(StockMeetings, EightCombinesIntoOneNewNumberMakeOneUnit)
{
    for (int round = 0; round < kRounds; ++round) {
        // Sources are made anew each round because the winning combine empties its source into the
        // target.
        std::vector<int> sources;
        for (int s = 0; s < kStations; ++s) {
            sources.push_back(hu(HUSpec{bulkBin}));
            line(sources.back(), itemA, 2);
        }
        const QString target = QStringLiteral("SMC%1").arg(round);
        const std::vector<QString> outcomes = atOnce([&](int s, TCore &station, TPgQuery &q) {
            TCCombine(station, q).CombineHUs(QString::number(sources[size_t(s)]), target, 1, true);
        });
        ASSERT_EQ(unitsOf(target.toStdString()), 1) << "round " << round;
        EXPECT_EQ(commitsOrRefused(outcomes, QStringLiteral("Target HU '") + target + QStringLiteral("' already exist.")),
                  1);
        // The target's id is known only to the station that made it, so it is looked up by number.
        const int made = scalarInt("select huid from huheader where huno = '" + target.toStdString() + "'");
        track(made);
        // Stock must be neither lost nor doubled: the winner's 2 now lie in the target and the
        // seven refused sources keep 14, together 16.
        EXPECT_EQ(scalarInt("select coalesce(sum(unitqty), 0) from huline where huid in ("
                            + stockfixture::join(sources) + ", " + num(made) + ")"),
                  2 * kStations);
    }
}

TEST_F(StockMeetings, EightFillsOfOnePickFaceNeverOverfillIt)
{
    const int pu = pickUnit("SMFILL", itemA);
    // Room of 10 against sources of 3 each: three make 9, and a fourth would make 12.
    testdb::exec("update huheader set maxqty = 10, roqty = 10 where huid = " + num(pu));
    std::vector<int> sources;
    // Twelve sources hold 36 units, far more than the room, so the limit stops the filling and not
    // a lack of stock.
    for (int n = 0; n < 12; ++n) {
        const int id = hu(HUSpec{bulkBin});
        line(id, itemA, 3);
        sources.push_back(id);
    }
    TRPLFillOptions options;
    options.SourceAreaIDs = {bulkArea};
    options.SourceAreaNos = {QStringLiteral("SMBULK")};
    for (int round = 0; round < kRounds; ++round) {
        // Routes of the last round still aim at the pick unit and would take up its room, so all
        // sources are released first.
        for (int id : sources)
            unroute(id);
        const std::vector<QString> outcomes = atOnce([&](int, TCore &station, TPgQuery &q) {
            TCReplenishmentFill fill(station, q);
            // Run comes first because Finish needs the session id it returns.
            const TRPLRunResult result = fill.Run({pu}, options, {}, {});
            fill.Finish(result.SessionID);
        });
        // Unlike the other races, a fill that finds no room left is not an error, so all eight
        // stations commit.
        EXPECT_EQ(workstations::Commits(outcomes), kStations) << outcomes[0].toStdString();
        // Three units of 3 fit the room of 10; no source is routed twice.
        EXPECT_EQ(scalarInt("select coalesce(sum(l.unitqty), 0) from huline l where l.huid in "
                            "(select r.huid from huroute r where r.targethuid = " + num(pu) + ")"),
                  9)
            << "round " << round;
        // The inner query lists sources with more than one route, so 0 means that no two stations
        // took the same one.
        EXPECT_EQ(scalarInt("select count(*) from (select huid from huroute where huid in ("
                            + stockfixture::join(sources) + ") group by huid having count(*) > 1) t"),
                  0);
    }
}

} // namespace
