#pragma once
// Eight workstations contending in the inventory tests: the fixture's layout with a bulk
// area of its own, and the checks the contention tests share.
#include "core/stock/uSlotting.h"
#include "pickunitfixture.h"
#include "workstations.h"

#include <functional>
#include <string>
#include <vector>

namespace contention {

using stockfixture::num;
using stockfixture::scalarInt;

constexpr int kStations = 8;
constexpr int kRounds = 20;

class ContentionFixture : public PickUnitFixture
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

    std::vector<QString> atOnce(const std::function<void(int, TCore &, TPgQuery &)> &work)
    {
        return workstations::RunAtOnce(*query, kStations, kUser + 1, work);
    }

    // Every outcome is a commit or the refusal; gives the number of commits.
    int commitsOrRefused(const std::vector<QString> &outcomes, const QString &refusal)
    {
        for (const QString &o : outcomes)
            if (!o.isEmpty()) {
                EXPECT_EQ(o, refusal);
            }
        return workstations::Commits(outcomes);
    }

    int unitsOf(const std::string &huNo)
    {
        return scalarInt("select count(*) from huheader where huno = '" + huNo + "'");
    }

    void unroute(int huId)
    {
        testdb::exec("update huheader set routeid = null where huid = " + num(huId));
        testdb::exec("delete from huroute where huid = " + num(huId));
    }

    int bulkArea = 0, bulkBin = 0, itemA = 0;
};

} // namespace contention
