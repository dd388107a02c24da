/*
 * Checks that the transaction type names in the database, and those printed by the bin age, pack
 * accuracy and order trace reports, match two fixed tables of ids and names. The fixture turns the
 * movement table into one bin and one movement per type, so a report row can be traced back to its
 * type. Each report runs through the fixture's Run, which returns the finished sheet for reading.
 * The order of the movement table matters, because it sets the times of the movements and the rows
 * expected in the order trace.
 */
#include <gtest/gtest.h>

#include "core/shell/udmMain.h"
#include "openpyxlread.h"
#include "pgtest.h"
#include "platform/db/pgquery.h"
#include "reportfiles.h"
#include "reportrun.h"
#include "reports/workbook/uFlexCelReports.h"
#include "testdb.h"

#include <memory>
#include <string>

namespace movement_type_name_tests {

// Every transaction type the journals carry and the name the reports show for it.
struct TTypeName {
    int id;
    const char *name;
};
// These are compared with the database table alone; no movements are seeded for them.
const TTypeName kDeliveryTypes[] = {
    {101, "Delivery transfer"}, {102, "Import receipt"},     {103, "Stack"}, {104, "Receipt"}, {105, "Stage"},
    {106, "QC Count"},          {109, "Delivery correction"}};
// Ids must be unique, as they form the bin names. The position in the list sets the movement's row
// id and its minute, so a new entry shifts the ones after it.
const TTypeName kMovementTypes[] = {
    {110, "HU Move"},       {111, "Pallet Move"},     {112, "HU Count"},       {113, "HU Combine"},
    {114, "HU Split"},      {115, "DU Combine"},      {116, "DU Consolidate"}, {117, "HU Consolidate"},
    {118, "PU Flush"},      {119, "Picking convert"}, {120, "Picking"},        {121, "Packing"},
    {125, "DU Count"},      {126, "DU Split"},        {127, "DU Seal"},        {130, "DU Confirm"},
    {140, "DU Ship"},       {170, "Decant"},          {180, "Back to stock"},  {190, "Withdrawal"},
    {191, "Status Change"}, {200, "Start Trip"},      {210, "Pallet Load"},    {220, "Warehouse Depart"},
    {230, "Unload Pallet"}, {240, "Unload HU"},       {250, "Consume HU"},     {260, "Flush HU"},
    {270, "Line Depart"}};

// Returns the first row at or below from whose cell equals the text exactly, or 0 if there is
// none. Sheet rows start at 1, so 0 cannot be mistaken for a hit, and callers check for it before
// reading cells.
int FindRow(const PyxlSheet &s, int col, const QString &text, int from = 1)
{
    for (int r = from; r <= s.maxRow; ++r)
        if (s.value(r, col).toString() == text)
            return r;
    return 0;
}

// Building MTB, area MTA with one bin per movement type (MTBIN<id>), each the target of
// one movement of its type; order MTO1 whose line carries one movement of every type;
// despatch unit MTDU1 (HUID 97951) counted and picked, converted and packed into.
class MovementTypeNames : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string bins, movements;
        int n = 0;
        // Builds both value lists in one pass. Bin and movement share the id 97900 + n, and the
        // movement is n minutes after 08:00: type 112 is third, so it gets id 97902, bin MTBIN112
        // and 08:02. The comma goes in front of every entry but the first.
        for (const TTypeName &t : kMovementTypes) {
            const std::string id = std::to_string(97900 + n), type = std::to_string(t.id);
            bins += std::string(n ? ", " : "") + "(" + id + ", 'MTBIN" + type + "', 97901, 1700)";
            movements += std::string(n ? ", " : "") + "(" + id + ", timestamp '2026-07-20 08:00' + interval '" +
                         std::to_string(n) + " minutes', 97901, " + type + ", 1, 97901, " + id + ", 'MTHU', 'MTHU', " +
                         "97901, 97901)";
            ++n;
        }
        // Parents come before the rows that refer to them: building, area, bins, then order, order
        // line and movements. The despatch unit's rows are dated a day later and carry no order,
        // which keeps them out of the order trace and lets pack accuracy pick them by date.
        testdb::exec(
            "insert into sysusers (uid, userno, username, usersurname) values (97901, 'MT1', 'Mia', 'Typer');"
            "insert into productmaster (productid, styleno, styledesc, skuno) values (97901, 'MTS', 'Type style', "
            "'MTSKU');"
            "insert into clients (clientid, clientno, clientname, clientdesc) values (97901, 'MTC', 'Type', 'Type');"
            "insert into customers (customerid, clientid, customerno, customerdesc) values (97901, 97901, 'MTCU', 'T');"
            "insert into items (itemid, productid, customerid) values (97901, 97901, 97901);"
            "insert into buildings (buildingid, buildingno, buildingdesc) values (97901, 'MTB', 'Type building');"
            "insert into areas (areaid, areano, areadesc, buildingid) values (97901, 'MTA', 'Type area', 97901);"
            "insert into bins (binid, binno, areaid, statusid) values " +
            bins +
            ";"
            "insert into orderheader (orderid, orderno, statusid, createdate) values (97901, 'MTO1', 1410, "
            "'2026-07-20 07:00');"
            "insert into orderline (orderlineid, orderid, lineno, productid, qtyordered) values (97901, 97901, 1, "
            "97901, 1);"
            "insert into movements (tranid, trandate, tranuid, trantypeid, tranqty, itemid, tobinid, fromhuno, tohuno, "
            "orderid, orderlineid) values " +
            movements +
            ";"
            // The despatch unit's count correction and the three moves into it.
            "insert into stockadjustments (tranid, trandate, tranuid, reasonid, itemid, unitqty, huid, huno) values "
            "(97901, '2026-07-21 09:00', 97901, 202, 97901, 1, 97951, 'MTDU1');"
            "insert into movements (tranid, trandate, tranuid, trantypeid, tranqty, itemid, fromhuno, tohuid, tohuno) "
            "values (97951, '2026-07-21 08:00', 97901, 120, 2, 97901, 'MTPU', 97951, 'MTDU1'), "
            "(97952, '2026-07-21 08:10', 97901, 119, 1, 97901, 'MTPU', 97951, 'MTDU1'), "
            "(97953, '2026-07-21 08:20', 97901, 121, 3, 97901, 'MTPU', 97951, 'MTDU1');");
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
    }
    void TearDown() override
    {
        // The data module with its open connection goes before the rows it was reading are
        // deleted.
        dm.reset();
        // The range 97900 to 97999 covers the generated movements as well as 97951 to 97953.
        testdb::exec("delete from stockadjustments where tranid = 97901;"
                     "delete from movements where tranid between 97900 and 97999;"
                     "delete from orderline where orderlineid = 97901; delete from orderheader where orderid = 97901;"
                     "delete from bins where binid between 97900 and 97999; delete from areas where areaid = 97901;"
                     "delete from buildings where buildingid = 97901; delete from items where itemid = 97901;"
                     "delete from customers where customerid = 97901; delete from clients where clientid = 97901;"
                     "delete from productmaster where productid = 97901; delete from sysusers where uid = 97901;");
    }

    // Runs one report on the fixture's connection and returns its sheet. Pass error to examine the
    // failure text in the test itself.
    PyxlSheet Run(const std::function<bool(TFlexCelReports &, TPgQuery &)> &run, QString *error = nullptr)
    {
        return RunReportSheet(dm->dbMain(), files, run, error);
    }

    // Created in SetUp after the rows are inserted, and released in TearDown.
    std::unique_ptr<TdmMain> dm;
    ReportFiles files;
};

TEST_F(MovementTypeNames, EveryTypeTheJournalsCarryHasItsName)
{
    // Looks the name up in transactiontypes directly, so a wrong name there shows up apart from
    // any report. The id is printed on failure to tell the types apart.
    auto expectNamed = [](const TTypeName &t) {
        EXPECT_EQ(testdb::scalar("select transactiontypedesc from transactiontypes where transactiontypeid = " +
                                 std::to_string(t.id)),
                  t.name)
            << t.id;
    };
    for (const TTypeName &t : kDeliveryTypes)
        expectNamed(t);
    for (const TTypeName &t : kMovementTypes)
        expectNamed(t);
}

TEST_F(MovementTypeNames, BinAgeNamesTheLastMovementIntoEveryBin)
{
    // A fixed time two days after the first movement, so the result does not depend on the day the
    // test runs.
    const QDateTime now(QDate(2026, 7, 22), QTime(8, 0));
    const PyxlSheet s = Run([&](TFlexCelReports &r, TPgQuery &q) { return r.ReportBinAge(q, 97901, 0, false, now); });
    for (const TTypeName &t : kMovementTypes) {
        // Each bin received a single movement, so its last movement can only be of the type in its
        // name.
        const int row = FindRow(s, 1, QStringLiteral("MTBIN%1").arg(t.id));
        ASSERT_GT(row, 0) << t.id;
        EXPECT_EQ(s.value(row, 2).toString(), QLatin1String(t.name)) << t.id;
        // The user's first name and surname are joined with a space.
        EXPECT_EQ(s.value(row, 3).toString(), QStringLiteral("Mia Typer")) << t.id;
    }
    // With HU counts only, the one bin counted into shows the count's name.
    const PyxlSheet counts =
        Run([&](TFlexCelReports &r, TPgQuery &q) { return r.ReportBinAge(q, 97901, 0, true, now); });
    const int counted = FindRow(counts, 1, QStringLiteral("MTBIN112"));
    ASSERT_GT(counted, 0);
    EXPECT_EQ(counts.value(counted, 2).toString(), QStringLiteral("HU Count"));
    // This bin was reached by a move and not by a count, so the filter must leave it out
    // altogether.
    EXPECT_EQ(FindRow(counts, 1, QStringLiteral("MTBIN110")), 0);
}

TEST_F(MovementTypeNames, PackAccuracyNamesThePickingConvertAndPackingMoves)
{
    QString error;
    // The same day as start and end takes in that whole day: the three moves at 08:00, 08:10 and
    // 08:20 are found.
    const PyxlSheet s = Run(
        [](TFlexCelReports &r, TPgQuery &q) { return r.ReportPackAccuracy(q, QDate(2026, 7, 21), QDate(2026, 7, 21)); },
        &error);
    ASSERT_EQ(error, QString());
    // The block is found by its title, with the headings one row below and the data from two rows
    // below, so rows added above it do not break the test.
    const int title = FindRow(s, 3, QStringLiteral("Picking/Packing"));
    ASSERT_GT(title, 0);
    ASSERT_EQ(s.value(title + 1, 4).toString(), QStringLiteral("Tran Type"));
    // The order in which the moves were made, not the order of their ids: Picking convert is 119
    // but comes after Picking, 120.
    const char *const names[] = {"Picking", "Picking convert", "Packing"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(s.value(title + 2 + i, 4).toString(), QLatin1String(names[i])) << i;
}

TEST_F(MovementTypeNames, OrderTraceNamesEveryMovementOfTheOrder)
{
    const PyxlSheet s = Run([](TFlexCelReports &r, TPgQuery &q) {
        // The trace needs a second query besides the one passed in. It is held here so that it
        // lives until the report returns.
        auto q2 = r.SetupQuery();
        return r.ReportOrderTrace(q, *q2, QStringLiteral("MTO1"), false, false, 0);
    });
    const int heading = FindRow(s, 1, QStringLiteral("Line No"));
    ASSERT_GT(heading, 0);
    ASSERT_EQ(s.value(heading, 3).toString(), QStringLiteral("Tran Type"));
    // Rows are matched by position, one per type, in the order of the seeded minutes. A missing or
    // extra movement would shift the names that follow it.
    int row = heading + 1;
    for (const TTypeName &t : kMovementTypes)
        EXPECT_EQ(s.value(row++, 3).toString(), QLatin1String(t.name)) << t.id;
}

} // namespace movement_type_name_tests
