// Eight workstations making a unit of one new number at once (pick-unit add, numbered
// run and edit, combining): one unit of that number, the others refused.
#include <gtest/gtest.h>

#include "core/stock/uCombine.h"
#include "core/stock/uHUNumbers.h"
#include "inventory/pickunits/uPickUnits.h"
#include "contentionfixture.h"

namespace {

using namespace contention;
using stockfixture::failureOf;

class NumberContention : public ContentionFixture
{
};

// Behind the reservation the database holds too: a second unit of a number is refused,
// in the words the caller gives.
TEST_F(NumberContention, TheDatabaseRefusesASecondUnitOfOneNumber)
{
    // This row is written by plain SQL, past the number checks of the pick-unit and combine code,
    // so the refusal of the second one can come only from the database.
    track(scalarInt("insert into huheader (huid, huno, hutypeid, binid) values (nextval('gen_huid'), 'SMDUP', 1, "
                    + num(bulkBin) + ") returning huid"));
    TQueryTransaction transaction = StartQueryTransaction(*query, false);
    // The first SMDUP stands in a bin and the second has none: the number alone is enough for a
    // clash.
    EXPECT_EQ(failureOf([&] {
                  RunHUNoSQL(*query, QStringLiteral("HU SMDUP already exists"),
                             QStringLiteral("insert into huheader (huid, huno, hutypeid) values (nextval('gen_huid'), "
                                            "'SMDUP', 1)"),
                             {});
              }),
              QStringLiteral("HU SMDUP already exists"));
    // After a failed statement PostgreSQL refuses every further one in the same transaction, so it
    // is ended here.
    transaction.Rollback();
    EXPECT_EQ(unitsOf("SMDUP"), 1);
}

TEST_F(NumberContention, EightUsersMakingOnePickUnitNumberMakeOneUnit)
{
    // Pick units of their own numbers that the edit path renames.
    std::vector<int> renamed;
    // Each station renames a unit of its own. On one shared unit the stations would contend for
    // its row and not for the number.
    for (int s = 0; s < kStations; ++s)
        renamed.push_back(pickUnit("SMR" + num(s)));
    const struct {
        const char *path;
        std::function<void(TCPickUnits &, int station, const QString &number)> make;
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
            // The path's first letter and the round keep the numbers apart: "add" in round 0 makes
            // SMNA0, the numbered run SMNN0 and the edit SMNE0. A number left by an earlier round
            // would refuse all stations.
            const QString number = QStringLiteral("SMN%1%2").arg(QChar::fromLatin1(path.path[0]).toUpper()).arg(round);
            const std::vector<QString> outcomes = atOnce([&](int s, TCore &station, TPgQuery &q) {
                TCPickUnits units(station, q);
                path.make(units, s, number);
            });
            // The run puts its counter behind the number, so mask SMNN0# with one digit makes
            // SMNN01 and SMNN02. The losers stop at the first of them, which is the one counted.
            const std::string first = (path.path[0] == 'n' ? number + QStringLiteral("1") : number).toStdString();
            ASSERT_EQ(unitsOf(first), 1) << path.path << " round " << round;
            EXPECT_EQ(commitsOrRefused(outcomes, path.refusal(number)), 1) << path.path << " round " << round;
        }
    // The run's second number was made once, by the run that made its first.
    EXPECT_EQ(scalarInt("select count(*) from huheader where huno like 'SMNN%2'"), kRounds);
}

TEST_F(NumberContention, EightCombinesIntoOneNewNumberMakeOneUnit)
{
    // Each round gives every station a fresh source with 2 pieces, so the target number is the
    // only thing they share.
    for (int round = 0; round < kRounds; ++round) {
        std::vector<int> sources;
        for (int s = 0; s < kStations; ++s) {
            sources.push_back(hu(HUSpec{bulkBin}));
            line(sources.back(), itemA, 2);
        }
        const QString target = QStringLiteral("SMC%1").arg(round);
        const std::vector<QString> outcomes = atOnce([&](int s, TCore &station, TPgQuery &q) {
            TCCombine(station, q).CombineHUs(QList<int>{sources[size_t(s)]}, target, 1, true);
        });
        ASSERT_EQ(unitsOf(target.toStdString()), 1) << "round " << round;
        EXPECT_EQ(commitsOrRefused(outcomes, QStringLiteral("Target HU '") + target + QStringLiteral("' already exist.")),
                  1);
        // The combine made this unit itself, so its id has to be looked up by number before it can
        // be tracked and summed.
        const int made = scalarInt("select huid from huheader where huno = '" + target.toStdString() + "'");
        track(made);
        // Stock is counted over the sources and the new unit together. The winner's 2 pieces may
        // stand in either place, but a refused station that had already taken its 2 off would make
        // the sum fall short.
        EXPECT_EQ(scalarInt("select coalesce(sum(unitqty), 0) from huline where huid in ("
                            + stockfixture::join(sources) + ", " + num(made) + ")"),
                  2 * kStations);
    }
}

} // namespace
