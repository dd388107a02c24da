/*
 * Checks the rules for pick units, first as plain functions on numbers and cubes, then against
 * rows in the database. The database tests send each change through Run, which wraps it in one
 * transaction and hands back the refusal text, empty for success. What was kept is then read back
 * with col and Count, so a refusal is judged by its words and by the rows it left. Questions that
 * only read, such as the cube question or the assign state, are put to a TCPickUnits directly,
 * without that transaction.
 */
#include <gtest/gtest.h>

#include "inventory/pickunits/uPickUnits.h"
#include "pickunitfixture.h"
#include "savecases.h"
#include "platform/db/pgquery.h"
#include "testhelpers.h"

#include <optional>

namespace {

using stockfixture::failureOf;
using stockfixture::num;
using stockfixture::scalarInt;

// Both functions are static and need no database: RunNumber builds one number from a mask,
// RunRefusal judges a whole run and returns an empty text when it may go ahead.
TEST(PickUnitNumbers, RunNumbersAndRefusals)
{
    // The mask is trimmed and put in capitals, and only its first "#" gives way to the padded
    // counter: A#B# with 5 and two digits becomes A05B#. The digits are a minimum, so 1234 with
    // two digits stays whole, and a mask without "#" comes back as it is.
    const struct {
        const char *mask;
        int n, digits;
        const char *number;
    } numbers[] = {
        {"PF1#", 1, 3, "PF1001"},  {"PF1#", 12, 3, "PF1012"}, {" pf1# ", 7, 3, "PF1007"},
        {"A#B#", 5, 2, "A05B#"},   {"P#", 1234, 2, "P1234"},  {"PFXAAAA", 3, 2, "PFXAAAA"},
    };
    for (const auto &c : numbers)
        EXPECT_EQ(TCPickUnits::RunNumber(QLatin1String(c.mask), c.n, c.digits), QLatin1String(c.number)) << c.mask;

    const QString length = QStringLiteral("The pick unit number (as in the example) will not be 7 characters in length.");
    const QString digits = QStringLiteral("The count of digits is too little to cater for the maximum number");
    // Start and finish may be equal, as in 7 to 7, which is a run of one. With PF10# and three
    // digits the last number is PF10012, the 7 characters asked for.
    const struct {
        const char *mask;
        int start, finish, digits;
        QString refusal;
    } runs[] = {
        {"PF10#", 1, 12, 3, QString()},
        {"PF10#", 1, 12, 2, length}, // PF1012: 6 characters
        {"PF1#", 1, 12, 3, length},  // PF1012: 6 characters as well
        {"PF10#", 1, 100, 2, digits}, // the digits before the length
        {"PF10#", 5, 4, 3, QStringLiteral("Finish number must be greater than the starting number")},
        {"PF10#", 7, 7, 3, QString()},
        {"PF1AAAA", 1, 3, 2, QString()}, // no "#": the same 7 characters every time
    };
    for (const auto &r : runs)
        EXPECT_EQ(TCPickUnits::RunRefusal(QLatin1String(r.mask), r.start, r.finish, r.digits), r.refusal)
            << r.mask << " " << r.start << ".." << r.finish << " digits " << r.digits;
}

TEST(PickUnitNumbers, MaximumFromCubes)
{
    // The maximum is 90 % of the pick unit's cube divided by the product's, cut to a whole number:
    // 0.9 * 2.0 / 0.5 = 3.6 gives 3. A result of 0 means not even one piece fits, while no value
    // means a cube is null or the product's is zero, so nothing can be worked out.
    const struct {
        QVariant product, dimension;
        std::optional<int> max;
    } cases[] = {
        {0.5, 2.0, 3},              // 3.6 truncated
        {2.0, 2.0, 0},              // bigger than 90 % of the pick unit
        {0.3, 1.0, 3},              // exactly 3, not 2.999...
        {0.0, 2.0, std::nullopt},
        {QVariant(), 2.0, std::nullopt},
        {0.5, QVariant(), std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TCPickUnits::MaxFromCubes(c.product, c.dimension), c.max)
            << c.product.toString().toStdString() << " / " << c.dimension.toString().toStdString();
}

class PickUnits : public PickUnitFixture
{
protected:
    // Commit is reached only if the work returns. An exception skips it, the transaction ends
    // uncommitted, and failureOf turns the exception into the text the tests compare.
    QString Run(const std::function<void(TCPickUnits &)> &work)
    {
        return failureOf([&] {
            TQueryTransaction transaction = StartQueryTransaction(*query, false);
            TCPickUnits units(*core, *query);
            work(units);
            transaction.Commit();
        });
    }
    // Counts units of every type unless the condition names one, so a result of 0 rules out
    // storage HUs as well.
    int Count(const std::string &where)
    {
        return scalarInt("select count(*) from huheader where " + where);
    }
};

TEST_F(PickUnits, NumberedRunCreatesEveryPickUnitOrNone)
{
    EXPECT_EQ(Run([&](TCPickUnits &u) { u.CreateRun(binId, smallDim, QStringLiteral("QF10#"), 1, 12, 3); }), QString());
    // One count over all the conditions: a unit with a wrong bin, dimension, user or status drops
    // out and the 12 is missed. The quantities and the item have to be null, not zero.
    EXPECT_EQ(Count("huno like 'QF10%' and length(huno) = 7 and hutypeid = 2 and statusid = 1053 and binid = "
                    + num(binId) + " and dimensionid = " + num(smallDim) + " and createuid = " + num(kUser)
                    + " and maxqty is null and roqty is null and itemid is null"),
              12);
    // The total alone would also fit a run from 0 to 11, so both ends are looked up by number.
    EXPECT_EQ(Count("huno in ('QF10001', 'QF10012')"), 2);

    // Without "#" the second number equals the first, so the run collides with itself, and the
    // unit it had already made must go too.
    EXPECT_EQ(Run([&](TCPickUnits &u) { u.CreateRun(binId, smallDim, QStringLiteral("QFXAAAA"), 1, 3, 2); }),
              QStringLiteral("HU QFXAAAA already exists"));
    EXPECT_EQ(Count("huno = 'QFXAAAA'"), 0);

    // A number already in use by a storage HU stops the run and keeps nothing of it.
    hu(HUSpec{bin2Id, 1, 0, {}, std::nullopt, 0, 1053, "QF20003"});
    EXPECT_EQ(Run([&](TCPickUnits &u) { u.CreateRun(binId, smallDim, QStringLiteral("QF20#"), 1, 5, 3); }),
              QStringLiteral("HU QF20003 already exists"));
    // The one left is the storage HU QF20003. Neither the numbers before it nor those after it
    // were kept.
    EXPECT_EQ(Count("huno like 'QF20%'"), 1);
}

TEST_F(PickUnits, AddAndEditKeepNumbersUniqueAndQuantitiesByTheirRule)
{
    int added = 0;
    // The number comes in small letters with spaces around it and is stored as QA01. Quantities of
    // 0 on a new pick unit are stored as null.
    TPickUnitEntry entry{binId, bigDim, QStringLiteral(" qa01 "), 0, 0};
    EXPECT_EQ(Run([&](TCPickUnits &u) { added = u.Add(entry); }), QString());
    EXPECT_EQ(col(added, "huno"), "QA01");
    // In SQL a null joined to a text makes the whole result null, so each column is turned into a
    // word first.
    EXPECT_EQ(col(added, "coalesce(maxqty::text, 'null') || coalesce(roqty::text, 'null')"), "nullnull");
    // The type 2 and the status 1053 are read as one text, "21053".
    EXPECT_EQ(col(added, "hutypeid::text || statusid::text"), "21053");

    pickUnit("QA02");
    hu(HUSpec{bin2Id, 1, 0, {}, std::nullopt, 0, 1053, "QA03"});
    // Numbers are unique over pick units and storage HUs alike and in whatever bin they stand.
    // They are compared after trimming and capitals, so "qa03 " meets QA03.
    for (const char *taken : {"QA02", "qa03 "})
        EXPECT_EQ(Run([&](TCPickUnits &u) { u.Add({binId, bigDim, QLatin1String(taken), 0, 0}); }),
                  QStringLiteral("HU number already exists."))
            << taken;

    testdb::exec("update huheader set maxqty = 40, roqty = 10 where huid = " + num(added));
    // On an edit a quantity of 0 leaves the stored one: the maximum stays 40 while the 5 replaces
    // 10. Saving under its own number must not count as a duplicate.
    EXPECT_EQ(Run([&](TCPickUnits &u) { u.Edit(added, {bin2Id, smallDim, QStringLiteral("QA01"), 0, 5}); }),
              QString());
    EXPECT_EQ(col(added, "maxqty::text || '/' || roqty::text || '/' || binid::text || '/' || dimensionid::text"),
              "40/5/" + num(bin2Id) + "/" + num(smallDim));
    EXPECT_EQ(Run([&](TCPickUnits &u) { u.Edit(added, {bin2Id, smallDim, QStringLiteral("QA02 "), 0, 0}); }),
              QStringLiteral("HU number already exists."));
    EXPECT_EQ(col(added, "huno"), "QA01");
}

// The edit window's save over another station's change or delete of the pick unit. Its
// rows are stamped all day by the warehouse's work, so the version is a digest of what the
// editor writes and shows: a change of another column (its status) lets the save through.
TEST_F(PickUnits, AnEditOverAnotherStationsChangeOrDeleteIsRefused)
{
    // Shared by the lambdas below: make sets it, and the others read it when they are called, so
    // they need the unit made first.
    int id = 0;
    savecases::TSaveCase c;
    c.name = "pick unit edit";
    c.make = [&] { id = pickUnit("QV01"); };
    c.key = [&] { return num(id); };
    // Reads the unit with the editor's own statement, so the loaded rows have the same columns as
    // those Edit compares.
    c.load = [&] {
        TPgQuery q(query->Connection(), nullptr);
        RunSQL(q, TCPickUnits::EditSQL(), {{QStringLiteral("HUID"), id}});
        return TLoadedRows::Current(q);
    };
    // Run has already turned a refusal into text, so it is thrown again here to reach the caller
    // of save as an exception.
    c.save = [&](const TLoadedRows &loaded) {
        TPickUnitEntry entry{bin2Id, smallDim, QStringLiteral("QV01"), 0, 5};
        entry.Loaded = loaded;
        const QString failure = Run([&](TCPickUnits &u) { u.Edit(id, entry); });
        if (!failure.isEmpty())
            throw Exception(failure);
    };
    c.versioned = false;
    // Sets the status to itself: the row is written, and PostgreSQL stores a new version of it,
    // yet no value differs. A check on the row's version would refuse the save here, one on its
    // values does not.
    c.untouched = "update huheader set statusid = statusid where huid = $KEY";
    // The unit was made in binId, so what really changes is the maximum. The 33 is read back below
    // to tell whose values are in the row.
    c.written = "update huheader set binid = " + num(binId) + ", maxqty = 33 where huid = $KEY";
    c.removed = "delete from huheader where huid = $KEY";
    c.writtenColumn = "select maxqty from huheader where huid = $KEY";
    c.writtenValue = "33";
    c.goneText = QStringLiteral("The pick unit does not exist anymore?");
    c.cleanUp = [&] { testdb::exec("delete from huheader where huid = " + num(id)); };
    savecases::Run({c});
}

TEST_F(PickUnits, CubeQuestionOnlyWhenThePickUnitOutgrowsItsBin)
{
    TPgQuery q(&dm->dbMain(), nullptr);
    TCPickUnits units(*core, q);
    // A pick unit of 2.0 against a bin of 0.3. The text shows the first cube with four decimals
    // and the second with three.
    EXPECT_EQ(units.CubeQuestion(binId, bigDim),
              QStringLiteral("The PU cube (2.0000) is greater than its bin cube (0.300).  Do you want to continue?"));
    // Equal cubes raise no question, only a larger pick unit does.
    EXPECT_EQ(units.CubeQuestion(binId, dimension(0.3, 1, 0)), QString());
    // The fixture gives its bin dimension only to its own two bins, so this one has no such cube
    // to compare with.
    const int bare = bin(areaId);
    EXPECT_EQ(units.CubeQuestion(bare, bigDim), QString());
}

TEST_F(PickUnits, AssignChecksAndMaximum)
{
    const int pu = pickUnit("QS01");
    const int item = cubedItem(0.5);
    // Assigning works out the maximum from the cubes, 0.9 * 2.0 / 0.5 cut to 3, and leaves the
    // reorder quantity alone, even though 7 is above it.
    testdb::exec("update huheader set roqty = 7 where huid = " + num(pu));
    EXPECT_EQ(Run([&](TCPickUnits &u) { u.Assign(pu, item); }), QString());
    EXPECT_EQ(col(pu, "itemid::text || '/' || maxqty::text || '/' || roqty::text"), num(item) + "/3/7");

    TPgQuery q(&dm->dbMain(), nullptr);
    TCPickUnits units(*core, q);
    // The pick unit holds 5 of the item and a storage HU in the same bin holds 4. The state must
    // keep the two apart, not report 9.
    const int full = pickUnit("QS02", 0, bin2Id);
    line(full, item, 5);
    hu(HUSpec{bin2Id, 1});
    line(m_hus.back(), item, 4);
    const TPUAssignState state = units.ReadAssignState(full, item);
    EXPECT_TRUE(state.Exists);
    EXPECT_EQ(state.Stock, 5);
    EXPECT_EQ(state.OtherStockInBin, 4);
    EXPECT_TRUE(state.ItemHasCube);
    // QS01 got the item in the assign above, so this part depends on that one having been
    // committed.
    EXPECT_EQ(state.OtherPUNo, QStringLiteral("QS01"));
    EXPECT_EQ(state.OtherPUAreaNo, QString::fromStdString(areaNo(areaId)));
    EXPECT_FALSE(units.ReadAssignState(-5, item).Exists);
    // A negative cube makes cubedItem store null, which is how a product without a cube looks in
    // the table.
    EXPECT_FALSE(units.ReadAssignState(full, cubedItem(-1)).ItemHasCube);

}

// Its own test: the checker reads the setting once and keeps it for ten minutes.
TEST_F(PickUnits, AssignRefusedBySlottingChangesNothing)
{
    const int item = cubedItem(0.5);
    const int refused = pickUnit("QS03");
    // The setting is written before the first Assign of this test, since the checker would keep an
    // earlier value.
    setKey("SLOTTING_ENABLED", "1");
    // The item's style is "PUS", so the condition of this rule does not hold for it.
    rule(3, binId, "pr.styleno = 'never'");
    EXPECT_EQ(Run([&](TCPickUnits &u) { u.Assign(refused, item); }),
              QStringLiteral("Slotting rules does not allow the selected item into the selected pick unit"));
    EXPECT_EQ(col(refused, "coalesce(itemid, 0)"), "0");
}

// The walk starts at the given number and goes up. ZQP04 is taken, so a goes to ZQP05 and b to
// ZQP09. Nothing is free after that for c, and d is left out because it has a pick unit already.
// ZQP03 is free but lies before the start.
TEST_F(PickUnits, AutoAssignTakesTheNextFreeNumbersFromTheCurrentOne)
{
    const int x = cubedItem(0.5), a = cubedItem(0.5), b = cubedItem(1.0), c = cubedItem(0.5), d = cubedItem(0.5);
    const int p03 = pickUnit("ZQP03"), p04 = pickUnit("ZQP04", x), p05 = pickUnit("ZQP05"), p09 = pickUnit("ZQP09");
    pickUnit("ZQOTHER", d, bin2Id); // d already has a pick unit, outside any list
    TPUAutoAssignCounts counts;
    int steps = 0;
    EXPECT_EQ(Run([&](TCPickUnits &u) { counts = u.AutoAssign({a, b, c, d}, QStringLiteral(" ZQP04 "), [&] { ++steps; }); }),
              QString());
    EXPECT_EQ(col(p05, "itemid::text || '/' || maxqty::text"), num(a) + "/3");
    // Item b has a cube of 1.0: 0.9 * 2.0 / 1.0 = 1.8, cut to 1.
    EXPECT_EQ(col(p09, "itemid::text || '/' || maxqty::text"), num(b) + "/1");
    EXPECT_EQ(col(p03, "coalesce(itemid, 0)"), "0");
    EXPECT_EQ(col(p04, "itemid"), num(x));
    // The three counts share out all four items: two assigned, one without a free pick unit, one
    // that had its own.
    EXPECT_EQ(counts.Now, 2);
    EXPECT_EQ(counts.NotAssigned, 1);
    EXPECT_EQ(counts.Already, 1);
    // The callback ran twice for four items, as often as an item was assigned.
    EXPECT_EQ(steps, 2);
}

TEST_F(PickUnits, UnassignAllAndDeleteLeaveStockAndRouteTargetsAlone)
{
    const int item = cubedItem(0.5);
    // Three pick units alike in item and quantities, so that only the stock in one and the route
    // to another can explain a different treatment.
    const int free = pickUnit("QU01", item), stocked = pickUnit("QU02", item), routed = pickUnit("QU03", item);
    testdb::exec("update huheader set maxqty = 9, roqty = 2 where huid in (" + num(free) + ", " + num(stocked) + ", "
                 + num(routed) + ")");
    line(stocked, item, 3);
    const int source = hu(bin2Id);
    // The route moves another unit and names the pick unit only as its target, so a look at the
    // pick unit's own routes would not find it.
    testdb::exec("insert into huroute (routeid, routetypeid, huid, buildingid, targethuid, createuid) values "
                 "(nextval('gen_routeid'), 201, " + num(source) + ", " + num(buildingId) + ", " + num(routed) + ", 7)");
    TPgQuery q(&dm->dbMain(), nullptr);
    EXPECT_TRUE(TCPickUnits(*core, q).IsRouteTarget(routed));
    EXPECT_FALSE(TCPickUnits(*core, q).IsRouteTarget(free));
    int cleared = 0;
    EXPECT_EQ(Run([&](TCPickUnits &u) { cleared = u.UnassignAll({free, stocked, routed}); }), QString());
    // Units with stock or a route to them are passed over without an error, and the result counts
    // only those cleared.
    EXPECT_EQ(cleared, 1);
    // Item, maximum and reorder quantity are all cleared together; "000" stands for three nulls or
    // zeros.
    EXPECT_EQ(col(free, "coalesce(itemid, 0)::text || coalesce(maxqty, 0)::text || coalesce(roqty, 0)::text"), "000");
    EXPECT_EQ(col(stocked, "itemid"), num(item));
    EXPECT_EQ(col(routed, "itemid"), num(item));

    EXPECT_EQ(Run([&](TCPickUnits &u) { u.Delete(stocked); }),
              QStringLiteral("This pick unit contains stock and cannot be deleted"));
    // A route's target is kept, as unassigning keeps it: the route would point at nothing.
    EXPECT_EQ(Run([&](TCPickUnits &u) { u.Delete(routed); }),
              QStringLiteral("The selected pick unit cannot be deleted - it is the destination of a movement job "
                             "that has already been created."));
    // With no stock and no route to it the unit may go, which leaves two of the three for the
    // count below.
    EXPECT_EQ(Run([&](TCPickUnits &u) { u.Delete(free); }), QString());
    EXPECT_EQ(Count("huid in (" + num(free) + ", " + num(stocked) + ", " + num(routed) + ")"), 2);
}

TEST_F(PickUnits, QuantityImportKeepsGoodLinesAndReportsTheOthers)
{
    const int p1 = pickUnit("QQ1"), p2 = pickUnit("QQ2"), p3 = pickUnit("QQ3");
    hu(HUSpec{bin2Id, 1, 0, {}, std::nullopt, 0, 1053, "QQSTORE"});
    TPUQtyImportResult result;
    // Seven lines give two successes and three errors: the heading and the empty line count as
    // neither. A bad line is reported and the work goes on, so the call itself succeeds.
    EXPECT_EQ(Run([&](TCPickUnits &u) {
                  result = u.ImportQuantities({QStringLiteral("PU,MaxQty,ROQty"), QStringLiteral("QQ1,10,5"),
                                               QStringLiteral("QQ2,abc,1"), QStringLiteral("NOPE,3,3"),
                                               QStringLiteral("\"QQ3\",7,"), QStringLiteral("QQSTORE,1,1"),
                                               QString()});
              }),
              QString());
    EXPECT_EQ(result.Successful, 2);
    // Errors come in the order of the lines. QQSTORE does exist, but as a storage HU, and gets the
    // same answer as an unknown number.
    EXPECT_EQ(result.Errors, (QStringList{QStringLiteral("PU: QQ2, Error: 'abc' is not a valid integer value"),
                                          QStringLiteral("PU: NOPE, Error: Pick unit does not exist"),
                                          QStringLiteral("PU: QQSTORE, Error: Pick unit does not exist")}));
    EXPECT_EQ(col(p1, "maxqty::text || '/' || roqty::text"), "10/5");
    // The -1 stands for null, so that an untouched quantity can be told from a stored 0.
    EXPECT_EQ(col(p2, "coalesce(maxqty, -1)"), "-1");
    // The quoted number is read without its quotes, and the empty last field leaves the reorder
    // quantity null.
    EXPECT_EQ(col(p3, "maxqty::text || '/' || coalesce(roqty, -1)::text"), "7/-1");

    // A number beyond the integer columns is refused before the statement: lines 1 and 3 stay.
    EXPECT_EQ(Run([&](TCPickUnits &u) {
                  // There is no heading this time, and the first line is still imported. The last
                  // value is one more than 2147483647, the largest a 32-bit integer holds. Were it
                  // left to the database, the failed statement would spoil the whole transaction
                  // and lose the good lines too.
                  result = u.ImportQuantities({QStringLiteral("QQ1,1,1"), QStringLiteral("QQ2,99999999999,1"),
                                               QStringLiteral("QQ3,2,2"), QStringLiteral("QQ2,1,2147483648")});
              }),
              QString());
    EXPECT_EQ(result.Successful, 2);
    EXPECT_EQ(result.Errors, (QStringList{QStringLiteral("PU: QQ2, Error: '99999999999' is not a valid integer value"),
                                          QStringLiteral("PU: QQ2, Error: '2147483648' is not a valid integer value")}));
    EXPECT_EQ(col(p1, "maxqty::text || '/' || roqty::text"), "1/1");
    EXPECT_EQ(col(p3, "maxqty::text || '/' || roqty::text"), "2/2");

    // An empty list is no error, and the result is a new one: the two successes and two errors of
    // the import before do not carry over.
    EXPECT_EQ(Run([&](TCPickUnits &u) { result = u.ImportQuantities({}); }), QString());
    EXPECT_EQ(result.Successful, 0);
    EXPECT_TRUE(result.Errors.isEmpty());
}

TEST_F(PickUnits, PickUnitImportIsAllOrNothing)
{
    const int item = cubedItem(0.5);
    // The file names things by SKU, customer number, bin number and dimension code, so these are
    // read back for the rows the fixture made.
    const std::string sku = testdb::scalar("select p.skuno from items i join productmaster p on p.productid = "
                                           "i.productid where i.itemid = " + num(item));
    const std::string cust = testdb::scalar("select c.customerno from items i join customers c on c.customerid = "
                                            "i.customerid where i.itemid = " + num(item));
    const std::string bin1 = binNo(binId), bin2 = binNo(bin2Id);
    const std::string dim = testdb::scalar("select dimensioncode from dimensions where dimensionid = " + num(bigDim));
    const int existing = pickUnit("QI01");
    hu(HUSpec{bin2Id, 1, 0, {}, std::nullopt, 0, 1053, "QISTORE"});
    // Builds a row of twelve fields: after the first attribute come four empty ones, then the
    // maximum and an empty last field. It hides the fixture's own line() within this test and puts
    // no quotes around a value.
    auto line = [&](const std::string &binNo, const std::string &pu, const std::string &customer,
                    const std::string &skuNo, const std::string &att1, const std::string &max) {
        return QString::fromStdString(binNo + "," + pu + "," + dim + "," + customer + "," + skuNo + "," + att1
                                      + ",,,,," + max + ",");
    };
    const int items = scalarInt("select count(*) from items");
    // In the first case a good line comes before the bad one, so QINEW must disappear again. The
    // others fail on their only line, and each error names the bin as the file gives it, even when
    // it is blank.
    const struct {
        QStringList lines;
        QString error;
    } refused[] = {
        {{line(bin1, " QINEW ", "", "", "", "5"), line(bin2, "QISTORE", "", "", "", "")},
         "Error with bin: " + QString::fromStdString(bin2) + "\n\nHU QISTORE is not a pick unit"},
        {{line(bin1, "QI02", cust, "NOSUCHSKU", "", "")},
         "Error with bin: " + QString::fromStdString(bin1) + "\n\nSKU NOSUCHSKU does not exist"},
        {{line(bin1, "QI02", "NOSUCHCUST", sku, "", "")},
         "Error with bin: " + QString::fromStdString(bin1) + "\n\nCustomer NOSUCHCUST does not exist"},
        {{line("", "QI02", "", "", "", "")}, QStringLiteral("Error with bin: \n\nBin number cannot be blank")},
        {{line(bin1, "QI02", "", "", "", "x1")},
         "Error with bin: " + QString::fromStdString(bin1) + "\n\nMaxQty is not a valid integer."},
        {{line(bin1, "QI02", "", "", "", "2147483648")},
         "Error with bin: " + QString::fromStdString(bin1) + "\n\nMaxQty is not a valid integer."},
        {{line("NOBIN", "QI02", "", "", "", "")}, QStringLiteral("Error with bin: NOBIN\n\nBin NOBIN does not exist")},
    };
    for (const auto &r : refused) {
        EXPECT_EQ(Run([&](TCPickUnits &u) { u.ImportPickUnits(r.lines); }), r.error);
        // The number is looked for with its spaces as well, so a unit stored untrimmed would not
        // slip by.
        EXPECT_EQ(Count("huno in ('QINEW', ' QINEW ', 'QI02')"), 0) << r.error.toStdString();
    }
    // A refused file must not leave behind an item made for one of its lines either.
    EXPECT_EQ(scalarInt("select count(*) from items"), items);

    // A new pick unit takes the trimmed number; a second run of the same file changes nothing.
    const QStringList file{TCPickUnits::PickUnitsHeader, line(bin1, " QINEW ", cust, sku, "a,b", "5"),
                           line(bin2, "QI01", cust, sku, "", "")};
    // With line() the comma in "a,b" would split the attribute in two and push the maximum one
    // column on. The copy gets the row with quotes, and it is the copy that is imported.
    QStringList quoted = file;
    quoted[1] = QString::fromStdString(bin1 + ", QINEW ," + dim + "," + cust + "," + sku + ",\"a,b\",,,,,5,");
    // On the second pass both units exist already, so the same lines must find them and end in the
    // same values.
    for (int run = 0; run < 2; ++run) {
        EXPECT_EQ(Run([&](TCPickUnits &u) { u.ImportPickUnits(quoted); }), QString());
        EXPECT_EQ(Count("huno = 'QINEW' and hutypeid = 2 and maxqty = 5 and roqty is null and binid = " + num(binId)),
                  1);
        EXPECT_EQ(testdb::scalar("select i.itematt1 from huheader h join items i on i.itemid = h.itemid "
                                 "where h.huno = 'QINEW'"),
                  "a,b");
        // QI01 started in the first bin without an item. The file moves it to the second bin and
        // assigns the item that already exists for that customer and SKU.
        EXPECT_EQ(col(existing, "binid::text || '/' || itemid::text || '/' || dimensionid::text"),
                  num(bin2Id) + "/" + num(item) + "/" + num(bigDim));
    }
    // Only the attribute "a,b" needed a new item. The line without an attribute used the existing
    // one, and the second pass made no more.
    EXPECT_EQ(scalarInt("select count(*) from items"), items + 1);
}

} // namespace
