// Eight stations making a unit of one new number at once, through each receiving path:
// one unit of that number comes of it, and the stock is conserved.
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "receiving/deliveries/uAutoReceiveASN.h"
#include "receiving/touch/uProcessIntakeTouch.h"
#include "receiving/touch/uSplittingStation.h"
#include "splittingstation_fixture.h"
#include "stockcorrection_fixture.h"
#include "workstations.h"

#include <set>

namespace {

using stockfixture::num;
using stockfixture::scalarInt;

constexpr int kStations = 8;
constexpr int kRounds = 20;

int unitsOf(const std::string &huNo)
{
    return scalarInt("select count(*) from huheader where huno = '" + huNo + "'");
}

class SplitContention : public splitstationtest::SplittingStationFixture
{
};

// Each station splits one unit out of a source of its own into the same new number:
// the first makes the unit, the others split into it.
TEST_F(SplitContention, EightStationsSplittingIntoOneNewNumberMakeOneUnit)
{
    for (int round = 0; round < kRounds; ++round) {
        std::vector<std::string> sources;
        std::vector<int> sourceIds;
        for (int s = 0; s < kStations; ++s) {
            const int id = storageHU(otherBin);
            line(id, itemA, 3);
            sourceIds.push_back(id);
            sources.push_back(huNo(id));
        }
        setKey("Allow_Multi_Delivery_Combine", "1");
        const std::string dest = freshHUNo();
        const std::vector<QString> outcomes = workstations::RunAtOnce(
            *query, kStations, kUser + 1, [&](int s, TCore &station, TPgQuery &q) {
                TCSplittingStation(station, q)
                    .Split(QString::fromStdString(sources[size_t(s)]), itemA, 0, QString::fromStdString(dest), 1,
                           this->station());
            });
        ASSERT_EQ(unitsOf(dest), 1) << "round " << round;
        const int destId = huIdOf(dest);
        const int moved = scalarInt("select coalesce(sum(unitqty), 0) from huline where huid = " + num(destId));
        const int left = scalarInt("select coalesce(sum(unitqty), 0) from huline where huid in ("
                                   + stockfixture::join(sourceIds) + ")");
        EXPECT_EQ(moved, workstations::Commits(outcomes)) << "round " << round;
        EXPECT_EQ(moved + left, 3 * kStations) << "round " << round;
        EXPECT_EQ(workstations::Commits(outcomes), kStations) << outcomes[0].toStdString();
    }
}

class IntakeContention : public stockcorrection::CorrectionFixture
{
protected:
    void TearDown() override
    {
        const std::string ids = testdb::scalar("select string_agg(huid::text, ',') from huheader where deliveryid in ("
                                               + stockfixture::join(m_deliveries) + ")");
        for (const QString &id : QString::fromStdString(ids).split(u',', Qt::SkipEmptyParts))
            track(id.toInt());
        testdb::exec("delete from deliveryline where deliveryid in (" + stockfixture::join(m_deliveries) + ")");
        CorrectionFixture::TearDown();
    }
    std::string sku(int itemId)
    {
        return testdb::scalar("select p.skuno from items i join productmaster p on p.productid = i.productid "
                              "where i.itemid = " + num(itemId));
    }
};

// Each touch station scans an item of its own into one new number of one delivery: one
// unit, holding every station's line.
TEST_F(IntakeContention, EightTouchStationsScanningIntoOneNewNumberMakeOneUnit)
{
    const Delivery d = delivery();
    testdb::exec("update deliveryheader set binid = " + num(binId) + " where deliveryid = " + num(d.id));
    std::vector<int> items, lines;
    for (int s = 0; s < kStations; ++s) {
        items.push_back(item("TIM"));
        lines.push_back(intake(d, items.back(), 1000, 0));
    }
    std::vector<std::string> skus;
    for (int itemId : items)
        skus.push_back(sku(itemId));
    for (int round = 0; round < kRounds; ++round) {
        const std::string number = "TIMHU" + num(d.id) + "R" + num(round);
        const std::vector<QString> outcomes = workstations::RunAtOnce(
            *query, kStations, kUser + 1, [&](int s, TCore &station, TPgQuery &q) {
                TCProcessIntakeTouch touch(station, q);
                touch.DeliveryID = d.id;
                TTouchScan scan;
                scan.BinNo = QStringLiteral("CORBIN");
                scan.PalletNo = QStringLiteral("TIMPAL");
                scan.HUNo = QString::fromStdString(number);
                scan.SKUNo = QString::fromStdString(skus[size_t(s)]);
                scan.Qty = QStringLiteral("2");
                if (!touch.ReceiveScannedItem(scan))
                    throw Exception(QStringLiteral("not booked"));
            });
        ASSERT_EQ(unitsOf(number), 1) << "round " << round;
        EXPECT_EQ(workstations::Commits(outcomes), kStations) << outcomes[0].toStdString();
        EXPECT_EQ(scalarInt("select count(*) from huline l join huheader h on h.huid = l.huid where h.huno = '"
                            + number + "'"),
                  kStations);
    }
    // Every booking reached its intake line and the journal once.
    for (int lineId : lines)
        EXPECT_EQ(intakeQty(lineId), num(2 * kRounds) + "/" + num(2 * kRounds) + "/" + num(2 * kRounds) + "/0");
    EXPECT_EQ(scalarInt("select count(*) from deliveryline where deliveryid = " + num(d.id)), kStations * kRounds);
}

// Eight notices announcing one unit number, received at once: one unit, seven refusals.
TEST_F(IntakeContention, EightAutoReceiptsOfOneAnnouncedNumberMakeOneUnit)
{
    for (int round = 0; round < kRounds; ++round) {
        const std::string number = "AMHU" + num(scalarInt("select nextval('gen_huid')"));
        std::vector<Delivery> deliveries;
        std::vector<int> lines;
        for (int s = 0; s < kStations; ++s) {
            deliveries.push_back(delivery(true));
            testdb::exec("update deliveryheader set binid = " + num(binId) + " where deliveryid = "
                         + num(deliveries.back().id));
            lines.push_back(intake(deliveries.back(), itemA, 5, 0, asnUnit(deliveries.back(), number)));
        }
        const std::vector<QString> outcomes = workstations::RunAtOnce(
            *query, kStations, kUser + 1, [&](int s, TCore &station, TPgQuery &q) {
                TCAutoReceiveASN(station, q).Receive(deliveries[size_t(s)].id);
            });
        ASSERT_EQ(unitsOf(number), 1) << "round " << round;
        EXPECT_EQ(workstations::Commits(outcomes), 1);
        int received = 0;
        for (size_t s = 0; s < outcomes.size(); ++s) {
            if (!outcomes[s].isEmpty()) {
                EXPECT_EQ(outcomes[s], QString::fromStdString("HU " + number + " already exists"));
            }
            received += scalarInt("select receivedqty from intakeline where intakelineid = " + num(lines[s]));
        }
        EXPECT_EQ(received, 5);
        EXPECT_EQ(scalarInt("select coalesce(sum(l.unitqty), 0) from huline l join huheader h on h.huid = l.huid "
                            "where h.huno = '" + number + "'"),
                  5);
    }
}

} // namespace
