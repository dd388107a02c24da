/*
 * Checks the rows that TCStockAdjustments puts into stockadjustments by running real writes on the
 * test database and comparing each row as one joined string. The tests take three ways in: Write
 * with explicit fields, WriteAtHU that fills the place from the unit, and InsertSelect that only
 * supplies SQL for the caller to run. Kept commits each write before the row is read back. Rows
 * are found by unit, so each test makes its own units and reads a row before it writes the next
 * one for the same unit.
 */
#include "core/stock/uStockWrites.h"
#include "stockfixture.h"

using namespace stockfixture;

namespace {

class StockAdjustmentsTest : public StockFixture
{
protected:
    // The adjustment columns of the row, NULL as "~", in the order of the table.
    std::string Row(int tranID)
    {
        // concat_ws drops NULL arguments together with their separator, so without the coalesce a
        // NULL would shift the later values to the left. The "~" also keeps NULL apart from an
        // empty string. The date is left out here and compared on its own.
        return testdb::scalar(
            "select concat_ws('|', coalesce(tranuid::text, '~'), coalesce(reasonid::text, '~'),"
            " coalesce(subreasonid::text, '~'), coalesce(itemid::text, '~'), coalesce(unitqty::text, '~'),"
            " coalesce(buildingid::text, '~'), coalesce(areaid::text, '~'), coalesce(binid::text, '~'),"
            " coalesce(palletno, '~'), coalesce(huno, '~'), coalesce(huid::text, '~'), coalesce(hulineid::text, '~'),"
            " coalesce(note1, '~'), coalesce(note2, '~'), coalesce(note3, '~'), coalesce(adjnote1, '~'),"
            " coalesce(adjnote2, '~'), coalesce(adjnote3, '~'), coalesce(deliveryid::text, '~'),"
            " coalesce(orderid::text, '~'), coalesce(orderlineid::text, '~'), coalesce(routeid::text, '~'),"
            " coalesce(suid::text, '~'), coalesce(groupid::text, '~'), coalesce(transferlineid::text, '~'),"
            " coalesce(shipmentid::text, '~'), coalesce(invoiceid::text, '~'), exportid)"
            " from stockadjustments where tranid = "
            + num(tranID));
    }

    // Takes the highest tranid as the newest row, so a second write for the same unit hides the
    // first.
    int Last(int huID) { return scalarInt("select max(tranid) from stockadjustments where huid = " + num(huID)); }

    // Runs the write in a transaction that is kept.
    void Kept(const std::function<void(TCStockAdjustments &)> &write)
    {
        // The commit comes after the callback has returned; a write that throws never reaches it.
        TPgConnection &db = dm->dbMain();
        db.StartTransaction();
        TCStockAdjustments adjustments(*core, *query);
        write(adjustments);
        db.Commit();
    }
};

} // namespace

TEST_F(StockAdjustmentsTest, EveryFieldLandsInItsColumnAndTheRestStayNull)
{
    const int unit = hu(0);
    // The invoice column is the one with a foreign key: an invoice of the test's own.
    testdb::exec("insert into shipments (shipmentid) values (97201);"
                 "insert into orderheader (orderid, orderno) values (97201, 'SAW97201');"
                 "insert into invoices (invoiceid, shipmentid, orderid, invoiceno, invoicedate)"
                 " values (97201, 97201, 97201, 'SAW97201', now())");
    Kept([&](TCStockAdjustments &a) {
        // Nearly every field has a value of its own, so two swapped columns change the joined
        // string. The negative quantity shows that the sign is kept, and the spaces around H10
        // that Write does not trim.
        a.Write({.TranDate = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)), .TranUID = 1, .ReasonID = 2,
                 .SubReasonID = 3, .ItemID = 4, .UnitQty = -5, .BuildingID = 6, .AreaID = 7, .BinID = 8,
                 .PalletNo = QStringLiteral("P9"), .HUNo = QStringLiteral(" H10 "), .HUID = unit, .HULineID = 12,
                 .Note1 = QStringLiteral("n13"), .Note2 = QStringLiteral("n14"), .Note3 = QStringLiteral("n15"),
                 .AdjNote1 = QStringLiteral("a16"), .AdjNote2 = QStringLiteral("a17"),
                 .AdjNote3 = QStringLiteral("a18"), .DeliveryID = 19, .OrderID = 20, .OrderLineID = 21,
                 .RouteID = 22, .SUID = 23, .GroupID = 24, .TransferLineID = 25, .ShipmentID = 26,
                 .InvoiceID = 97201});
    });
    const int all = Last(unit);
    // The closing 0 is the export id, for which no value was given.
    EXPECT_EQ(Row(all), "1|2|3|4|-5|6|7|8|P9| H10 |" + num(unit)
                            + "|12|n13|n14|n15|a16|a17|a18|19|20|21|22|23|24|25|26|97201|0");
    EXPECT_EQ(testdb::scalar("select trandate from stockadjustments where tranid = " + num(all)),
              "2026-03-04 05:06:07");
    // The adjustment goes first because its foreign key points at the invoice; the rest follows in
    // the reverse of the order of insertion.
    testdb::exec("delete from stockadjustments where invoiceid = 97201; delete from invoices where invoiceid = 97201;"
                 "delete from orderheader where orderid = 97201; delete from shipments where shipmentid = 97201");

    // A field left out is NULL, the export id its default; the date is the database's clock.
    Kept([&](TCStockAdjustments &a) { a.Write({.ReasonID = 100, .BinID = 0, .HUID = unit}); });
    const int few = Last(unit);
    // BinID was given as 0 and comes back as 0, not "~": a zero that is set differs from a field
    // left out.
    EXPECT_EQ(Row(few), "~|100|~|~|~|~|~|0|~|~|" + num(unit) + "|~|~|~|~|~|~|~|~|~|~|~|~|~|~|~|~|0");
    // The minute either way allows for the time between the insert and this query. The cast to int
    // makes the boolean a "1" that can be compared as text.
    EXPECT_EQ(testdb::scalar("select (trandate between localtimestamp - interval '1 minute'"
                             " and localtimestamp + interval '1 minute')::int from stockadjustments where tranid = "
                             + num(few)),
              "1");
}

TEST_F(StockAdjustmentsTest, AtAUnitThePlaceIsTheUnitsAsStoredInTheFormAsked)
{
    const int b = building(), a = area(b), n = bin(a);
    const int placed = hu(HUSpec{n, 1, 0, " PAL1"});
    // Padding, NULL and blanks are put in on purpose: the notes are expected back as "one|~|~", so
    // trimmed, with a blank one turned into NULL.
    testdb::exec("update huheader set huno = ' ' || huno || ' ', note1 = ' one ', note2 = null, note3 = '  ',"
                 " deliveryid = 0 where huid = " + num(placed));
    // Read after the update, so it has the padding that the default form must hand on unchanged.
    const std::string no = testdb::scalar("select huno from huheader where huid = " + num(placed));
    const int binless = hu(0);
    testdb::exec("update huheader set huno = '  ', deliveryid = 31 where huid = " + num(binless));

    // The row's own place fields are not used; the others are bound as given.
    const TStockAdjustment row{.TranUID = 1, .ReasonID = 2, .ItemID = 4, .UnitQty = 5, .BuildingID = 90,
                               .AreaID = 91, .BinID = 92, .PalletNo = QStringLiteral("X"),
                               .HUNo = QStringLiteral("X"), .HUID = 93, .HULineID = 12,
                               .Note1 = QStringLiteral("X"), .AdjNote1 = QStringLiteral("a16"), .DeliveryID = 19,
                               .OrderID = 20, .GroupID = 24};
    struct Case
    {
        int Unit;
        TAdjustmentAtHU Form;
        // Place holds five values, from building to unit number. Delivery is kept apart because it
        // stands further along in the row.
        std::string Place, Delivery;
    };
    // DeliveryOfHU replaces the row's 19 with the unit's own delivery: 0 becomes NULL, 31 stays
    // 31. BlankHUNoAsNull trims a filled number as well as turning a blank one into NULL.
    // ZeroForNoPlace gives 0 for building, area and bin, but the pallet number stays NULL.
    const std::vector<Case> cases = {
        {placed, {}, num(b) + "|" + num(a) + "|" + num(n) + "|PAL1|" + no, "19"},
        {placed, {.BlankHUNoAsNull = true, .DeliveryOfHU = true},
         num(b) + "|" + num(a) + "|" + num(n) + "|PAL1|" + testvalues::str(QString::fromStdString(no).trimmed()),
         "~"},
        {binless, {}, "~|~|~|~|  ", "19"},
        {binless, {.ZeroForNoPlace = true, .BlankHUNoAsNull = true, .DeliveryOfHU = true}, "0|0|0|~|~", "31"},
    };
    for (const Case &c : cases) {
        Kept([&](TCStockAdjustments &w) { w.WriteAtHU(row, c.Unit, c.Form); });
        const std::string notes = c.Unit == placed ? "one|~|~" : "~|~|~";
        // The unit id comes from the argument, not from the row's 93, and the notes come from the
        // unit, not from the row's "X". AdjNote1, the order and the group are still the row's.
        EXPECT_EQ(Row(Last(c.Unit)), "1|2|~|4|5|" + c.Place + "|" + num(c.Unit) + "|12|" + notes + "|a16|~|~|"
                                         + c.Delivery + "|20|~|~|~|24|~|~|~|0")
            << c.Unit;
    }

    // A unit that is gone writes no row.
    const int before = scalarInt("select count(*) from stockadjustments");
    // No unit has the id -1. The call must come back without an exception, and the unchanged count
    // shows that nothing was inserted.
    Kept([&](TCStockAdjustments &w) { w.WriteAtHU(row, -1); });
    EXPECT_EQ(scalarInt("select count(*) from stockadjustments"), before);
}

TEST_F(StockAdjustmentsTest, ASetBasedInsertWritesARowPerSourceRowWithOnlyTheColumnsGiven)
{
    const int first = hu(0), second = hu(0);
    Kept([&](TCStockAdjustments &) {
        // The fields here are SQL expressions, not values, and InsertSelect gives back only the
        // statement text. The writer passed to the callback is therefore not needed; Kept serves
        // for its transaction.
        RunSQL(*query,
               TCStockAdjustments::InsertSelect(
                   {.TranUID = QStringLiteral(":UID::int"), .ReasonID = QStringLiteral("7"),
                    .UnitQty = QStringLiteral("-h.HUID"), .HUNo = QStringLiteral("h.HUNO"),
                    .HUID = QStringLiteral("h.HUID")},
                   QStringLiteral("from HUHEADER h where h.HUID in (:A::int, :B::int)")),
               {{QStringLiteral("UID"), 3}, {QStringLiteral("A"), first}, {QStringLiteral("B"), second}});
    });
    // The quantity is the negated unit id, so each row proves which source row it came from: unit
    // 41 would give -41.
    for (int unit : {first, second})
        EXPECT_EQ(Row(Last(unit)), "3|7|~|~|-" + num(unit) + "|~|~|~|~|" + huNo(unit) + "|" + num(unit)
                                       + "|~|~|~|~|~|~|~|~|~|~|~|~|~|~|~|~|0");
}
