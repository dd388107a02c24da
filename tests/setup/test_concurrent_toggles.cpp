/*
 * Runs each setter in ToggleCases through four rounds: nothing changed in between, another column
 * or row changed, the set value changed, and the row deleted. A case's open() reads the value or
 * row version as a grid would and returns the setter bound to it. The test then plays the other
 * station with plain SQL and calls the setter, so what was shown is already old by then. The
 * result is compared as text, empty when the setter went through. Clean and Fill rebuild the rows
 * before each round, so no round depends on the one before.
 */
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/db/uLoadedRows.h"
#include "core/shell/udmMain.h"
#include "pgtest.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "scriptedmessages.h"
#include "setup/bins/uBinMaintenance.h"
#include "setup/clients/uItems.h"
#include "setup/couriers/uCourierRegions.h"
#include "setup/destinations/uLocations.h"
#include "setup/measures/uDimensions.h"
#include "testdb.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Toggles and bulk setters are set against what the window showed: another station's
// change of the value since (its own toggle included) refuses instead of being undone,
// a deleted row refuses with its "no longer exists", and a change of another column of
// the row lets the setting through (toggles and the bin reference compare their value;
// the band list compares its rows' versions, so there it refuses too).

namespace concurrent_toggles_test {

// One setter together with the SQL that the other station runs: otherColumn in round 1, sameValue
// in round 2 and remove in round 3.
struct TToggleCase {
    const char *name;
    // Reads what the window shows, on this station, and gives the setting over it.
    std::function<std::function<void()>()> open;
    const char *otherColumn; // another column of the row
    // True where the setter is given row versions or loaded rows, as for locations and bands;
    // false where it is given just the shown value.
    bool otherColumnRefuses;
    // Some cases use a different value on purpose, such as the reference 'Theirs' against the
    // setter's 'Mine', so that kept can tell whose value stands.
    const char *sameValue; // the value the setting writes, set by the other station
    const char *remove;
    const char *kept; // after sameValue: the other's value, as text
    const char *keptValue;
    QString goneText;
};

class ConcurrentTogglesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
    }
    void TearDown() override
    {
        Clean();
        dm.reset();
    }

    // The replica role switches off ordinary triggers and foreign key checks for the session, so
    // linked rows can go without regard to their references. It must be set back to origin at the
    // end, or later statements on this connection would run unchecked too. The database user needs
    // the right to change this setting.
    static void Clean()
    {
        testdb::exec("set session_replication_role = replica;"
                     "delete from courier_region_servicelevels where regionid in (94561, 94562);"
                     "delete from courierregions where courierid = 94551; delete from couriers where courierid = 94551;"
                     "delete from items where itemid = 94511; delete from bins where binid = 94541;"
                     "delete from locations where locationid in (94581, 94582, 94583);"
                     "delete from dimensions where dimensionid = 94521;"
                     "set session_replication_role = origin");
    }

    // Needs Clean first, since the ids are fixed and would collide. With foreign keys off, the
    // item needs no product inserted beside it. The cases rely on these starting values: both
    // dimension flags at 1, item status 1003, reference 'R1', location 94582 under 94581, and
    // 94583 without a parent.
    static void Fill()
    {
        testdb::exec(
            "set session_replication_role = replica;"
            "insert into dimensions (dimensionid, dimensioncode, dimensiondesc, dimlength, dimwidth, dimheight,"
            " dimcube, dimtypehu, dimtypebin, dimtypedu, dimtypeduconfirm, tranuid, activeind) values"
            " (94521, 'CTDIM', 'CT shelf', 10, 10, 10, 0.001, 1, 0, 0, 0, 1, 1);"
            "insert into items (itemid, productid, customerid, statusid) values (94511, 94511, 0, 1003);"
            "insert into bins (binid, binno, bindesc, areaid, statusid, reference) values"
            " (94541, 'CTB001', 'Old', 0, 1700, 'R1');"
            "insert into couriers (courierid, couriername, courierdesc, binid, createuid, createdate) values"
            " (94551, 'CTC', 'CT courier', 94541, 1, '2020-01-01');"
            "insert into courierregions (courierregionid, courierid, regionname, regiondesc) values"
            " (94561, 94551, 'CTR1', 'From'), (94562, 94551, 'CTR2', 'To');"
            "insert into courier_region_servicelevels (courierregionslid, regionid, toregionid, minweight, maxweight,"
            " createdate, createuid) values (94571, 94561, 94562, 0, 5, '2020-01-01', 1),"
            " (94572, 94561, 94561, 5, 10, '2020-01-01', 1);"
            "insert into locations (locationid, locationno, locationname1, parentlocationid, createdate) values"
            " (94581, 'CT-P', 'CT parent', null, '2021-01-01'), (94582, 'CT-C', 'CT child', 94581, '2021-01-01'),"
            " (94583, 'CT-L', 'CT loose', null, '2021-01-01');"
            "set session_replication_role = origin");
    }

    // Turns a refusal into its text so that success and failure are compared in the same way. A
    // null QString, equal to an empty one, means that nothing was thrown.
    static QString Outcome(const std::function<void()> &set)
    {
        try {
            set();
        } catch (const std::exception &e) {
            return ExceptionText(e);
        }
        return {};
    }

    ScopedScriptedMessages messages;
    std::unique_ptr<TdmMain> dm;
};

// The versions of the locations as the locations grid (or its children grid) shows them.
QHash<int, QString> ShownLocations(const QString &sql, const QList<int> &ids)
{
    // A query of its own on the shared connection, so that reading the grid leaves gCore's query
    // untouched for the setter.
    TPgQuery grid(gCore->Query().Connection(), nullptr);
    RunSQL(grid, sql);
    QHash<int, QString> shown;
    for (int id : ids) {
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that has a result.
        EXPECT_TRUE(grid.Locate(QStringLiteral("LOCATIONID"), id));
        shown.insert(id, grid.FieldByName(RowVersionField).AsString());
    }
    grid.Close();
    return shown;
}

// Runs sql and keeps its one row's field as the grid shows it.
int ShownInt(const QString &sql, const char *field)
{
    TPgQuery grid(gCore->Query().Connection(), nullptr);
    RunSQL(grid, sql);
    // Reads the row the query stands on after opening, so the sql has to select exactly the wanted
    // row.
    const int value = grid.FieldByName(field).AsInteger();
    grid.Close();
    return value;
}

// The reads inside each open() happen when the test calls it, after Fill, and not while this list
// is built. The returned setters capture their values by copy, because the local query is gone by
// the time they run.
std::vector<TToggleCase> ToggleCases()
{
    return {
        {"dimension type toggle",
         [] {
             TPgQuery grid(gCore->Query().Connection(), nullptr);
             RunSQL(grid, TCDimensions::ListSQL({}, {}));
             EXPECT_TRUE(grid.Locate(QStringLiteral("DIMENSIONID"), 94521));
             // Fill sets the flag to 1, so on is true. In round 2 the other station has already
             // made it 0, and a blind toggle would turn it back to 1; the setter has to refuse and
             // leave the 0.
             const bool on = grid.FieldByName("DIMTYPEHU").AsInteger() == 1;
             return std::function<void()>([on] {
                 TCDimensions(*gCore, gCore->Query()).ToggleType(94521, QStringLiteral("DIMTYPEHU"), on);
             });
         },
         "update dimensions set dimensiondesc = 'Theirs' where dimensionid = 94521", false,
         "update dimensions set dimtypehu = 0 where dimensionid = 94521",
         "delete from dimensions where dimensionid = 94521",
         "select dimtypehu from dimensions where dimensionid = 94521", "0",
         QStringLiteral("The dimension no longer exists.")},
        {"dimension set inactive",
         [] {
             TPgQuery grid(gCore->Query().Connection(), nullptr);
             RunSQL(grid, TCDimensions::ListSQL({}, {}));
             EXPECT_TRUE(grid.Locate(QStringLiteral("DIMENSIONID"), 94521));
             // The wanted state is false and active is the state shown. Round 2 refuses even
             // though the row already holds the wanted 0, because it no longer holds the 1 that
             // was shown.
             const bool active = grid.FieldByName("ACTIVEIND").AsInteger() == 1;
             return std::function<void()>(
                 [active] { TCDimensions(*gCore, gCore->Query()).SetActive(94521, false, active); });
         },
         "update dimensions set dimensiondesc = 'Theirs' where dimensionid = 94521", false,
         "update dimensions set activeind = 0 where dimensionid = 94521",
         "delete from dimensions where dimensionid = 94521",
         "select activeind from dimensions where dimensionid = 94521", "0",
         QStringLiteral("The dimension no longer exists.")},
        {"item status toggle",
         [] {
             // Shown as 1003. When the other station has toggled it to 1004, a second toggle must
             // not take it back.
             const int shown = ShownInt(QStringLiteral("select statusid from items where itemid = 94511"), "STATUSID");
             return std::function<void()>(
                 [shown] { TCItems(*gCore, gCore->Query()).ToggleStatus({{94511, shown}}); });
         },
         "update items set itematt1 = 'Theirs' where itemid = 94511", false,
         "update items set statusid = 1004 where itemid = 94511", "delete from items where itemid = 94511",
         "select statusid from items where itemid = 94511", "1004", RecordGoneText},
        {"bin reference",
         [] {
             TPgQuery grid(gCore->Query().Connection(), nullptr);
             RunSQL(grid, QStringLiteral("select BINID, REFERENCE from BINS where BINID = 94541"));
             // Shown as 'R1', which is what the setter compares with the row; a new bindesc in
             // round 1 therefore does not stop it.
             const QVariant shown = grid.FieldByName("REFERENCE").AsString();
             grid.Close();
             return std::function<void()>([shown] {
                 TCBinMaintenance(*gCore, gCore->Query()).SetReference({{94541, shown}}, QStringLiteral("Mine"));
             });
         },
         "update bins set bindesc = 'Theirs' where binid = 94541", false,
         "update bins set reference = 'Theirs' where binid = 94541", "set session_replication_role = replica; delete from bins where binid = 94541;"
         " set session_replication_role = origin",
         "select reference from bins where binid = 94541", "Theirs", QStringLiteral("The bin no longer exists.")},
        {"location set as parent (the marked location)",
         [] {
             // Only the version of the marked location 94583 is handed over, not that of the new
             // parent 94581. In round 2 the other station has put it under 94582, and that parent
             // has to stay.
             const QHash<int, QString> shown = ShownLocations(TCLocations::ListSQL(false, false, {}), {94583});
             return std::function<void()>(
                 [shown] { TCLocations(*gCore, gCore->Query()).SetParent(94581, {94583}, shown); });
         },
         "update locations set locationname2 = 'Theirs' where locationid = 94583", true,
         "update locations set parentlocationid = 94582 where locationid = 94583",
         "delete from locations where locationid = 94583",
         "select parentlocationid from locations where locationid = 94583", "94582", RecordGoneText},
        {"location removed as a child",
         [] {
             // Read through the children list of 94581, where Fill placed 94582. In round 2 the
             // child has moved to 94583, and removing it now would undo that move.
             const QHash<int, QString> shown = ShownLocations(TCLocations::ChildrenSQL(94581, {}), {94582});
             return std::function<void()>(
                 [shown] { TCLocations(*gCore, gCore->Query()).RemoveChildren({94582}, shown); });
         },
         "update locations set locationname2 = 'Theirs' where locationid = 94582", true,
         "update locations set parentlocationid = 94583 where locationid = 94582",
         "delete from locations where locationid = 94582",
         "select parentlocationid from locations where locationid = 94582", "94583", RecordGoneText},
        {"location unpack bin",
         [] {
             // Fill leaves the unpack bin unset, so the update of round 2 writes null over null.
             // It changes locationname1 as well, and that is the column kept reads to see the
             // other station's row still standing.
             const QHash<int, QString> shown = ShownLocations(TCLocations::ListSQL(false, false, {}), {94583});
             return std::function<void()>(
                 [shown] { TCLocations(*gCore, gCore->Query()).SetUnpackBin({94583}, 94541, shown); });
         },
         "update locations set locationname2 = 'Theirs' where locationid = 94583", true,
         "update locations set unpackbinid = null, locationname1 = 'Theirs' where locationid = 94583",
         "delete from locations where locationid = 94583",
         "select locationname1 from locations where locationid = 94583", "Theirs", RecordGoneText},
        {"clear bands",
         [] {
             auto grid = std::make_shared<TPgQuery>(gCore->Query().Connection(), nullptr);
             RunSQL(*grid, TCCourierRegions::BandsSQL({}), {{QStringLiteral("REGIONID"), 94561}});
             // Holds both bands of region 94561, though only 94571 is cleared. Round 1 changes the
             // sibling 94572 and is refused, because the whole list is compared. A deleted band
             // also makes the list differ, so this case expects RecordChangedText in round 3 where
             // the others expect a text for a missing row. The setter captures loaded alone, and
             // the grid is released when open() returns.
             const TLoadedRows loaded = TLoadedRows::All(*grid);
             return std::function<void()>(
                 [loaded] { TCCourierRegions(*gCore, gCore->Query()).ClearBands({94571}, loaded); });
         },
         "update courier_region_servicelevels set createuid = 7 where courierregionslid = 94572", true,
         "update courier_region_servicelevels set maxweight = 6 where courierregionslid = 94571",
         "delete from courier_region_servicelevels where courierregionslid = 94571",
         "select maxweight from courier_region_servicelevels where courierregionslid = 94571", "6",
         RecordChangedText},
    };
}

TEST_F(ConcurrentTogglesTest, ASettingOverAChangeOfItsValueOrADeleteIsRefused)
{
    for (const TToggleCase &c : ToggleCases()) {
        for (int round = 0; round < 4; ++round) {
            // Names the case and the round in a failure, since all of them share the same checks
            // below.
            SCOPED_TRACE(std::string(c.name) + " round " + std::to_string(round));
            Clean();
            Fill();
            // Has to come after Fill and before the other station's SQL. Read any later, the
            // setter would know the new value and find nothing to refuse.
            const std::function<void()> set = c.open();
            if (round == 1)
                testdb::exec(c.otherColumn);
            else if (round == 2)
                testdb::exec(c.sameValue);
            else if (round == 3)
                testdb::exec(c.remove);
            const QString outcome = Outcome(set);
            // The dimension toggle goes through in rounds 0 and 1, reports a changed record in
            // round 2 and its own missing-row text in round 3. The unpack bin differs in round 1,
            // where its row version has changed and it is refused.
            if (round == 0 || (round == 1 && !c.otherColumnRefuses)) {
                EXPECT_EQ(outcome, QString());
            } else if (round == 3) {
                EXPECT_EQ(outcome, c.goneText);
            } else {
                EXPECT_EQ(outcome, RecordChangedText);
            }
            // The right message is not enough: the refused setter must also have left the other
            // station's value in the row.
            if (round == 2) {
                EXPECT_EQ(testdb::scalar(c.kept), c.keptValue);
            }
        }
    }
}

} // namespace concurrent_toggles_test
