// Eight workstations contending for one unit or one pick face: one move wins, the others are
// refused, and no unit is routed twice or a face filled past its room.
#include <gtest/gtest.h>

#include "core/stock/uHURouting.h"
#include "inventory/movements/uHUMove.h"
#include "inventory/pickunits/uReplenishmentFill.h"
#include "contentionfixture.h"

namespace {

using namespace contention;

class StockContention : public ContentionFixture
{
};

TEST_F(StockContention, EightMovesOfOneUnitLeaveOneRoute)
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
            unroute(unit);
            const std::vector<QString> outcomes = atOnce([&](int, TCore &station, TPgQuery &q) {
                TCHUMove move(station, q);
                job.move(move);
            });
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
TEST_F(StockContention, EightRoutingsOfOneUnitLeaveOneRoute)
{
    const int unit = hu(HUSpec{bulkBin, 1, 0, {}, std::nullopt, 0, 1053, "SMH2"});
    line(unit, itemA, 5);
    const int target = bin(bulkArea);
    for (int round = 0; round < kRounds; ++round) {
        unroute(unit);
        const std::vector<QString> outcomes = atOnce(
            [&](int, TCore &station, TPgQuery &q) { TCHURouting(station, q).RouteHUToBin(unit, target); });
        ASSERT_EQ(routeCount(unit), 1) << "round " << round;
        EXPECT_EQ(commitsOrRefused(outcomes, QStringLiteral("HU SMH2 already has a route")), 1) << "round " << round;
        EXPECT_EQ(linkedRoute(unit), scalarInt("select routeid from huroute where huid = " + num(unit)));
    }
}

TEST_F(StockContention, EightFillsOfOnePickFaceNeverOverfillIt)
{
    const int pu = pickUnit("SMFILL", itemA);
    testdb::exec("update huheader set maxqty = 10, roqty = 10 where huid = " + num(pu));
    std::vector<int> sources;
    for (int n = 0; n < 12; ++n) {
        const int id = hu(HUSpec{bulkBin});
        line(id, itemA, 3);
        sources.push_back(id);
    }
    TRPLFillOptions options;
    options.SourceAreaIDs = {bulkArea};
    options.SourceAreaNos = {QStringLiteral("SMBULK")};
    for (int round = 0; round < kRounds; ++round) {
        for (int id : sources)
            unroute(id);
        const std::vector<QString> outcomes = atOnce([&](int, TCore &station, TPgQuery &q) {
            TCReplenishmentFill fill(station, q);
            const TRPLRunResult result = fill.Run({pu}, options, {}, {});
            fill.Finish(result.SessionID);
        });
        EXPECT_EQ(workstations::Commits(outcomes), kStations) << outcomes[0].toStdString();
        // Three units of 3 fit the room of 10; no source is routed twice.
        EXPECT_EQ(scalarInt("select coalesce(sum(l.unitqty), 0) from huline l where l.huid in "
                            "(select r.huid from huroute r where r.targethuid = " + num(pu) + ")"),
                  9)
            << "round " << round;
        EXPECT_EQ(scalarInt("select count(*) from (select huid from huroute where huid in ("
                            + stockfixture::join(sources) + ") group by huid having count(*) > 1) t"),
                  0);
    }
}

} // namespace
