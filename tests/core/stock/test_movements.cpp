/*
 * Writes movements through TCMovements and reads the rows back as text, so that a value in the
 * wrong column shows as a differing string. One helper commits a movement and looks up its id, the
 * other renders that row, and the tests chain the two. The place tests read a unit's location with
 * Place, and the last one feeds it back into a movement as both of its ends.
 */
#include "core/stock/uStockWrites.h"
#include "stockfixture.h"

using namespace stockfixture;

namespace {

class MovementsTest : public StockFixture
{
protected:
    // The movement columns of the row, NULL as "~", in the order of the table.
    std::string Row(int tranID)
    {
        // The coalesce calls hold the positions: concat_ws drops NULL arguments, so a bare NULL
        // column would vanish and shift all that follow it.
        return testdb::scalar(
            "select concat_ws('|', coalesce(tranuid::text, '~'), coalesce(trantypeid::text, '~'),"
            " coalesce(hulineid::text, '~'), coalesce(tranqty::text, '~'), coalesce(itemid::text, '~'),"
            " coalesce(frombuildingid::text, '~'), coalesce(fromareaid::text, '~'), coalesce(frombinid::text, '~'),"
            " coalesce(frompalletno, '~'), coalesce(fromhuid::text, '~'), coalesce(fromhuno, '~'),"
            " coalesce(tobuildingid::text, '~'), coalesce(toareaid::text, '~'), coalesce(tobinid::text, '~'),"
            " coalesce(topalletno, '~'), coalesce(tohuid::text, '~'), coalesce(tohuno, '~'),"
            " coalesce(routeid::text, '~'), coalesce(orderid::text, '~'), coalesce(orderlineid::text, '~'),"
            " coalesce(note1, '~'), coalesce(note2, '~'), coalesce(note3, '~'), coalesce(fromstatusid::text, '~'),"
            " coalesce(tostatusid::text, '~'), coalesce(suid::text, '~'), exportid) from movements where tranid = "
            + num(tranID));
    }

    // Writes the movement in a transaction that is kept, and returns its TRANID.
    int Written(const TMovement &m)
    {
        TPgConnection &db = dm->dbMain();
        db.StartTransaction();
        TCMovements(*core, *query).Write(m);
        db.Commit();
        // The id is found as the highest TRANID with this from unit, so a movement passed here has
        // to carry From.HUID; without it no row matches.
        return scalarInt("select max(tranid) from movements where fromhuid = " + num(m.From.HUID.toInt()));
    }
};

} // namespace

TEST_F(MovementsTest, EveryFieldLandsInItsColumnAndTheRestStayNull)
{
    // The from unit is a real one because Written searches by it. The other ids are distinct
    // made-up numbers, so two swapped columns cannot go unseen.
    const int unit = hu(bin(area(building())));
    const QString no = QString::fromStdString(huNo(unit));
    const int all = Written({.TranUID = 1, .TranTypeID = 2, .HULineID = 3, .TranQty = 4, .ItemID = 5,
                             .From = {6, 7, 8, QStringLiteral("P9"), unit, no},
                             .To = {12, 13, 14, QStringLiteral("P15"), 16, QStringLiteral("H17")}, .RouteID = 18,
                             .OrderID = 19, .OrderLineID = 20, .Note1 = QStringLiteral(" n21 "),
                             .Note2 = QStringLiteral("n22"), .Note3 = QStringLiteral("n23"), .FromStatusID = 24,
                             .ToStatusID = 25});
    // The last two columns, suid and exportid, are not set by the movement and read NULL and 0.
    // Note1 keeps its outer spaces.
    EXPECT_EQ(Row(all), "1|2|3|4|5|6|7|8|P9|" + num(unit) + "|" + huNo(unit)
                            + "|12|13|14|P15|16|H17|18|19|20| n21 |n22|n23|24|25|~|0");

    // A column left out is NULL; the date is the database's clock unless given.
    const int few = Written({.TranTypeID = 130, .From = {.HUID = unit}, .To = {.BinID = 0}});
    // The bin id 0 comes back as 0 and not as "~": zero is stored as a value, and only a field
    // left out becomes NULL.
    EXPECT_EQ(Row(few), "~|130|~|~|~|~|~|~|~|" + num(unit) + "|~|~|~|0|~|~|~|~|~|~|~|~|~|~|~|~|0");
    EXPECT_EQ(testdb::scalar("select (trandate between now() - interval '1 minute' and now() + interval '1 minute')::int"
                             " from movements where tranid = " + num(few)),
              "1");
    const int dated = Written({.TranDate = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)), .TranTypeID = 110,
                               .From = {.HUID = unit}});
    EXPECT_EQ(testdb::scalar("select trandate from movements where tranid = " + num(dated)), "2026-03-04 05:06:07");
}

TEST_F(MovementsTest, APlaceIsTheUnitsBinAreaBuildingPalletAndNotesAsStored)
{
    const int b = building(), a = area(b), n = bin(a);
    const int placed = hu(HUSpec{n, 1, 0, " PAL1"});
    testdb::exec("update huheader set note1 = ' one ', note2 = null, note3 = '' where huid = " + num(placed));
    const int binless = hu(0);
    TCMovements movements(*core, *query);

    const THUPlace place = movements.Place(placed);
    EXPECT_EQ(place.HUID, placed);
    EXPECT_EQ(str(place.HUNo), huNo(placed));
    EXPECT_EQ(place.BinID, QVariant(n));
    EXPECT_EQ(place.AreaID, QVariant(a));
    EXPECT_EQ(place.BuildingID, QVariant(b));
    EXPECT_EQ(place.PalletNo, QStringLiteral(" PAL1"));
    EXPECT_EQ(place.Note1, QStringLiteral(" one "));
    // Note2 is NULL in the table and Note3 an empty string; both have to read as empty.
    EXPECT_TRUE(place.Note2.isEmpty() && place.Note3.isEmpty());

    // A unit without a bin is still found, so its id is filled while bin, area and building stay
    // null. An unknown unit is told apart by HUID 0, without an exception.
    const THUPlace nowhere = movements.Place(binless);
    EXPECT_EQ(nowhere.HUID, binless);
    EXPECT_TRUE(nowhere.BinID.isNull() && nowhere.AreaID.isNull() && nowhere.BuildingID.isNull());
    EXPECT_EQ(movements.Place(-1).HUID, 0);
}

TEST_F(MovementsTest, AMovementFromAUnitsPlaceKeepsTheBuildingApartFromTheArea)
{
    // The building's and the area's ids differ, so a building written as its area shows.
    const int b = building();
    // Two areas never share an id, so a single second attempt is enough to get one that differs
    // from the building's.
    int a = area(b);
    if (a == b)
        a = area(b);
    ASSERT_NE(a, b);
    const int unit = hu(bin(a));
    TCMovements movements(*core, *query);
    const THUPlace place = movements.Place(unit);
    // The values go in by position: building, area, bin, pallet, unit, number. Swapping the first
    // two would still compile, which is the mix-up this test catches.
    const TMovementEnd here{place.BuildingID, place.AreaID, place.BinID, {}, place.HUID, place.HUNo};
    const int moved = Written({.TranTypeID = 110, .From = here, .To = here});
    EXPECT_EQ(testdb::scalar("select concat_ws('|', frombuildingid, fromareaid, tobuildingid, toareaid) from movements "
                             "where tranid = " + num(moved)),
              num(b) + "|" + num(a) + "|" + num(b) + "|" + num(a));
}
