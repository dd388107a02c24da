#pragma once
// A pick-face area (type 30) with two bins of a 0.3 cube, HU dimensions of 2.0 and 0.5
// cubes, and helpers for pick units; every HU standing in the fixture's bins goes with it.
#include "stockfixture.h"

#include <string>
#include <vector>

class PickUnitFixture : public stockfixture::StockFixture
{
protected:
    void SetUp() override
    {
        StockFixture::SetUp();
        buildingId = building();
        areaId = area(buildingId, "areatypeid = 30");
        binDim = dimension(0.3, 0, 1);
        bigDim = dimension(2.0, 1, 0);
        smallDim = dimension(0.5, 1, 0);
        binId = bin(areaId);
        bin2Id = bin(areaId);
        testdb::exec("update bins set bindimid = " + stockfixture::num(binDim) + " where binid in ("
                     + stockfixture::num(binId) + ", " + stockfixture::num(bin2Id) + ")");
    }

    void TearDown() override
    {
        const std::string bins = stockfixture::join(m_bins);
        const std::string hus = "select huid from huheader where binid in (" + bins + ")";
        testdb::exec("delete from huroute where huid in (" + hus + ") or targethuid in (" + hus + ")");
        testdb::exec("delete from huline where huid in (" + hus + ")");
        testdb::exec("delete from huheader where binid in (" + bins + ")");
        testdb::exec("delete from items where productid in (" + stockfixture::join(m_products) + ")");
        StockFixture::TearDown();
        testdb::exec("delete from dimensions where dimensionid in (" + stockfixture::join(m_dims) + ")");
    }

    int dimension(double cube, int huType, int binType)
    {
        const int id = stockfixture::scalarInt(
            "insert into dimensions (dimensionid, dimensioncode, dimlength, dimwidth, dimheight, dimcube, dimtypehu, "
            "dimtypebin) values (nextval('gen_dimensionid'), 'PD' || currval('gen_dimensionid'), 10, 20, 30, "
            + std::to_string(cube) + ", " + stockfixture::num(huType) + ", " + stockfixture::num(binType)
            + ") returning dimensionid");
        m_dims.push_back(id);
        return id;
    }

    // A pick unit of the number in the first bin, of the big dimension unless told.
    int pickUnit(const std::string &no, int itemId = 0, int binAt = 0, int dimId = 0)
    {
        const int id = hu(HUSpec{binAt ? binAt : binId, 2, itemId, {}, std::nullopt, 0, 1053, no});
        testdb::exec("update huheader set dimensionid = " + stockfixture::num(dimId ? dimId : bigDim)
                     + " where huid = " + stockfixture::num(id));
        return id;
    }

    // An item whose product has the cube (none for a negative one); its customer gets the
    // number "PUK" + its id so file lines can name it.
    int cubedItem(double cube, const std::string &style = "PUS")
    {
        const int id = item(style);
        testdb::exec("update productmaster set productcube = "
                     + (cube < 0 ? std::string("null") : std::to_string(cube))
                     + " where productid = (select productid from items where itemid = " + stockfixture::num(id) + ")");
        testdb::exec("update customers set customerno = 'PUK' || customerid where customerid = (select customerid "
                     "from items where itemid = " + stockfixture::num(id) + ")");
        return id;
    }

    std::string col(int huId, const std::string &column)
    {
        return testdb::scalar("select " + column + " from huheader where huid = " + stockfixture::num(huId));
    }

    int buildingId = 0, areaId = 0, binId = 0, bin2Id = 0, binDim = 0, bigDim = 0, smallDim = 0;
    std::vector<int> m_dims;
};
