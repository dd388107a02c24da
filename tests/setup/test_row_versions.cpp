/*
 * Runs a table of saves from the setup windows against a PostgreSQL database and checks that a
 * save resting on an outdated read is refused. Cases() supplies the table: each entry's open reads
 * a row through the window's own statement and returns a closure that holds this snapshot and the
 * edited values. The loop calls Clean and Fill, then open, then makes the competing change through
 * testdb, and only then runs the closure, so the snapshot is stale by the time it is used. Outcome
 * turns the result into text for comparison. A last pass per entry, with no competing change,
 * shows that the same save is accepted while its snapshot is current.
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
#include "setup/clients/uClients.h"
#include "setup/clients/uCustomerReferences.h"
#include "setup/clients/uCustomers.h"
#include "setup/codes/uCustomStatuses.h"
#include "setup/codes/uDepartments.h"
#include "setup/codes/uOrderTypes.h"
#include "setup/codes/uProductTypes.h"
#include "setup/codes/uReasons.h"
#include "setup/couriers/uCourierRegions.h"
#include "setup/couriers/uCouriers.h"
#include "setup/couriers/uServiceLevels.h"
#include "setup/destinations/uLocations.h"
#include "setup/destinations/uShipmentHubs.h"
#include "setup/layout/uLayout.h"
#include "setup/layout/uZones.h"
#include "setup/measures/uDimensions.h"
#include "setup/measures/uItemRatios.h"
#include "setup/settings/uWorkstationSettings.h"
#include "testdb.h"
#include "testhelpers.h"

#include <functional>
#include <memory>
#include <vector>
#include <string>

// Every save of a row a window showed, read as its window reads it; then another
// connection (a) changes a column the save does not write, (b) changes one it writes
// (through an expression where the window reads it so), or (c) deletes the row. The save
// is refused each time, with the row's own "no longer exists" in (c), and the other's
// change is kept. The version of the row decides, so (a) is refused as well.

namespace {

using TSave = std::function<void(TPgQuery &)>;

// One save together with the changes that get in ahead of it. Cases() fills this struct by
// position, and several neighbouring fields share the type const char *, so the compiler accepts
// two swapped strings without a word. A field added or moved here means going through every entry.
struct TSaveCase {
    // Goes into SCOPED_TRACE. All entries run inside a single test, so this text is what tells
    // them apart in a failure.
    const char *name;
    // Reads the row as the window does on the connection given; gives the save.
    std::function<TSave(TPgConnection &)> open;
    // SQL run between open and the save. With a null pointer the loop skips the step, and the
    // entry runs only (b), (c) and the closing pass.
    const char *notWritten; // (a), nullptr where the save writes every column
    // Has to work together with kept: after this change kept must give a text that neither Fill's
    // row nor the save's own values would give, or the comparison could not tell whose value
    // survived.
    const char *written;    // (b)
    const char *remove;     // (c)
    // A query for a single value. Many entries join the other's column with one the save edits, so
    // a save that was applied in part shows up as well. In SQL, || with a null operand gives null,
    // so a column that Fill leaves null can be joined here only because (b) has set it.
    const char *kept;       // after (b): the other's change, as text
    const char *keptValue;
    // The message expected after (c): bin, area, dimension and building have a text of their own,
    // the other entries use the shared RecordGoneText.
    QString goneText;
};

// Holds the application's data module and the means to reset the rows. Clean and Fill are static
// and go through testdb instead of dm. The test calls them before every step, because a step
// leaves its rows changed or deleted and the next one counts on Fill's exact values.
class RowVersionSavesTest : public ::testing::Test
{
protected:
    // The order matters: the data module owns the connection that the next lines configure, and
    // the configuration has to be in place before Open.
    void SetUp() override
    {
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        // The same uid as the sysusers row that Fill inserts, so the saves run under a user who
        // exists in the database.
        gCore->User().FUID = 9401;
    }
    // GoogleTest calls this after a failed expectation too, so the rows of the last pass do not
    // stay behind for other tests.
    void TearDown() override
    {
        Clean();
        dm.reset();
    }

    // Removes the rows Fill inserts, by fixed id or key. Deleting what is not there is no error,
    // so it serves both before Fill and at the end. In the replica role PostgreSQL skips ordinary
    // triggers, foreign key checks among them. The order of the deletes is therefore free, but
    // cascades do not run either, and each dependent table has to be named. A new row in Fill
    // needs its delete here, or the next Fill can collide with it.
    static void Clean()
    {
        // Child tables are cleared by the parent's id, such as couriertemplates by courierid,
        // which also catches rows that a save has added or replaced under new ids. The two history
        // tables are cleared as well, although Fill writes to neither.
        testdb::exec(
            "set session_replication_role = replica;"
            "delete from bins_history where binid in (94041, 94042);"
            "delete from itemdimratio_history where itemid = 94111; delete from itemdimratio where itemid = 94111;"
            "delete from items where itemid = 94111;"
            "delete from courierlocations where courierid = 94051; delete from courierregions where courierid = 94051;"
            "delete from locationclients where locationid = 94081; delete from customers where clientid = 94091;"
            "delete from clients where clientid = 94091; delete from locations where locationid = 94081;"
            "delete from sovrel where courierid = 94051; delete from couriertemplates where courierid = 94051;"
            "delete from couriers where courierid = 94051; delete from labeltemplates where templateid = 94061;"
            "delete from servicelevels where servicelevelid = 94101; delete from ordertypes where ordertypeid = 94111;"
            "delete from reasons where reasonid = 94121; delete from status where statusid = 94141;"
            "delete from departments where departmentno = 'RV1'; delete from sysusers where uid = 9401;"
            "delete from zones where zoneid = 94181; delete from producttypes where typeno = 'RVPT';"
            "delete from reasoncategories where categoryid = 94131; delete from workstation_setup where id = 94191;"
            "delete from customer_references where customerrefid = 94195;"
            "delete from shipmenthubs where shipmenthubid = 94197; delete from customer_buildings where customerid = 94151;"
            "delete from systemkeys where key_name = 'DIMENSION_TOLERANCE';"
            "delete from bins where binid in (94041, 94042); delete from dimensions where dimensionid = 94021;"
            "delete from areas_targetareas where areaid between 94011 and 94013;"
            "delete from areas where areaid between 94011 and 94013; delete from buildings where buildingid = 94001;"
            "set session_replication_role = origin");
    }

    // Inserts one connected set of rows that all the entries share. It relies on Clean having run:
    // only the sysusers insert tolerates a row that already exists. The replica role lets a row
    // refer to one that is not inserted, as the item does with product 94111. The last statement
    // puts the role back to origin, so that later work in the session has its triggers and key
    // checks again.
    static void Fill()
    {
        // singlehuonly and maxpalletsperbin start as null. A window that reads them through
        // coalesce then shows a value the table does not hold, which is the starting point the bin
        // and area entries need. Entries also repeat many of these values in their saves and kept
        // texts, so a value changed here has to be changed there too.
        testdb::exec(
            "set session_replication_role = replica;"
            "insert into buildings (buildingid, buildingno, buildingdesc) values (94001, 'RV1', 'Row versions');"
            "insert into areas (areaid, areano, areadesc, buildingid, targettype, maxpalletsperbin) values"
            " (94011, 'RVA1', 'RV area one', 94001, 2, null), (94012, 'RVA2', 'RV area two', 94001, null, null),"
            " (94013, 'RVA3', 'RV area three', 94001, null, null);"
            "insert into areas_targetareas (areaid, targetareaid, sortindex) values (94011, 94012, 0);"
            "insert into dimensions (dimensionid, dimensioncode, dimensiondesc, dimlength, dimwidth, dimheight,"
            " dimcube, dimtypehu, dimtypebin, dimtypedu, dimtypeduconfirm, tranuid, activeind) values"
            " (94021, 'RVDIM', 'RV shelf', 1234, 567, 89, 0.06, 1, 1, 0, 0, 1, 1);"
            "insert into bins (binid, binno, bindesc, areaid, statusid, singlehuonly) values"
            " (94041, 'RVB001', 'Old', 94011, 1700, null), (94042, 'RVB002', 'Lane', 94011, 1700, null);"
            "insert into departments (departmentno, departmentdesc, createuid) values ('RV1', 'RV department', 1);"
            "insert into labeltemplates (templateid, templatedesc, templatetype) values (94061, 'RV despatch', "
            "'DESPATCH');"
            "insert into couriers (courierid, couriername, courierdesc, binid, createuid, createdate) values"
            " (94051, 'RVC', 'RV courier', 94041, 1, '2020-01-01');"
            "insert into couriertemplates (courierid, templateid) values (94051, 94061);"
            "insert into sovrel (sovrelid, courierid, minsec, maxsec, colourrgb, priority) values"
            " (94071, 94051, 0, 3600, 'FF0000', 1);"
            "insert into courierregions (courierregionid, courierid, regionname, regiondesc) values"
            " (94161, 94051, 'RVR1', 'RV region');"
            "insert into courierlocations (courierlocationid, courierid, courierregionid, locationname, groupname,"
            " postalcode, ratearea) values (94171, 94051, 94161, 'RV town', 'G1', '9400', 'R1');"
            "insert into locations (locationid, locationno, locationname1, createdate) values"
            " (94081, 'RV-LOC', 'RV location', '2021-03-05 10:00');"
            "insert into clients (clientid, clientno, clientname, clientdesc) values (94091, 'RVCL', 'RV client', "
            "'RV client');"
            "insert into locationclients (locationclientid, locationid, clientid, shipmentbinid, unpackbinid) values"
            " (94085, 94081, 94091, 94041, 94042);"
            "insert into customers (customerid, clientid, customerno, customerdesc, createuid) values"
            " (94151, 94091, 'RVCU', 'RV customer', 1);"
            "insert into servicelevels (servicelevelid, servicelevelcode, serviceleveldesc) values"
            " (94101, 'RVSL', 'RV level');"
            "insert into ordertypes (ordertypeid, ordertypeno, ordertypedesc, tranuid) values"
            " (94111, 'RVOT', 'RV type', 1);"
            "insert into reasons (reasonid, reasondesc, visible, createuid) values (94121, 'RV reason', 1, 1);"
            "insert into status (statusid, statusdesc, sortindex, statusgroup, statussubgroup, isvisible) values"
            " (94141, 'RV status', 1, 'Inventory', 'CUSTOM', 1);"
            "insert into items (itemid, productid, customerid) values (94111, 94111, 0);"
            "insert into zones (zoneid, zonename, processtimeperhu, usercount, createdate) values"
            " (94181, 'RV zone', 30, 2, '2024-01-01');"
            "insert into producttypes (typeno, typedesc, createuid) values ('RVPT', 'RV product type', 1);"
            "insert into reasoncategories (categoryid, categorydesc) values (94131, 'RV category');"
            "insert into workstation_setup (id, pcname, despnote_printer, pollingtimer) values"
            " (94191, 'RV-PC', 'P1', 5);"
            "insert into shipmenthubs (shipmenthubid, hubcode, hubdesc, confirmleadtime, shipleadtime, binid, "
            "createdate) values (94197, 'RVHUB', 'RV hub', 1, 2, 94041, '2024-01-01');"
            "insert into customer_buildings (customerid, buildingid, sloc) values (94151, 94001, 'S1');"
            "insert into customer_references (customerrefid, customerid, reference, createuid, createdate) values"
            " (94195, 94151, 'RVREF', 1, '2024-01-01');"
            "insert into sysusers (uid, userno, username, usersurname, statusid) values (9401, 'RV941', 'RV', "
            "'Tester', 1001) on conflict do nothing;"
            "insert into systemkeys (key_name, key_type, key_value) values ('DIMENSION_TOLERANCE', 'General', '5');"
            "insert into itemdimratio (itemid, dimid, dimqty, createdate, createuid, modifieddate, modifieduid) "
            "values (94111, 94021, 3, '2024-01-01', 1, '2024-01-01', 1);"
            "set session_replication_role = origin");
    }

    // Makes refusal and success comparable as plain text: the exception's message if the save
    // threw, an empty string if it ran to its end. Something thrown that does not derive from
    // std::exception is not caught here and ends the test body.
    static QString Outcome(const std::function<void()> &save)
    {
        try {
            save();
        } catch (const std::exception &e) {
            return ExceptionText(e);
        }
        return {};
    }

    // Declared ahead of dm, so it is constructed first and destroyed last.
    ScopedScriptedMessages messages;
    // A pointer, so that SetUp decides when the module is created and TearDown destroys it after
    // the cleanup, not at the end of the fixture's life.
    std::unique_ptr<TdmMain> dm;
};

// The row of a window's statement as the window shows it.
TLoadedRows RowOfStatic(TPgConnection &connection, const QString &sql, const char *key, const QVariant &id,
                        const std::function<void(TPgQuery &)> &bind = {})
{
    TPgQuery grid(&connection, nullptr);
    grid.SetSQL(sql);
    // Parameters need their values before Open. An empty std::function tests false, so statements
    // without parameters can leave the argument out.
    if (bind)
        bind(grid);
    grid.Open();
    // ASSERT_TRUE cannot be used in a function that returns a value. A missing row is therefore
    // reported with its statement, and the run still goes on to the next line.
    EXPECT_TRUE(grid.Locate(QLatin1String(key), id)) << sql.toStdString();
    // Takes the row the cursor stands on, so Locate must come first. The grid is destroyed on
    // return, and the save works from this result alone.
    return TLoadedRows::Current(grid);
}

// Building the table touches no rows; the lambdas do that when the loop calls them. Each open
// captures its snapshot by value, because its local variables are gone when the save runs. The
// saves mostly send Fill's values back with one of them edited, often to 'Mine', while 'Theirs'
// marks text written by the other connection. A new entry needs its row in both Fill and Clean.
std::vector<TSaveCase> Cases()
{
    using C = TPgConnection;
    return {
        {"bin (layout grid, single HU only read through coalesce)",
         [](C &c) {
             // Fill leaves singlehuonly null and the save's record does not set it. After (b) the
             // row reads Old/1. Had the save gone through, the description would be Mine.
             const TLoadedRows loaded = RowOfStatic(c, TCLayout::BinsSQL(94011), "BINID", 94041);
             return TSave([loaded](TPgQuery &q) {
                 TBinRecord bin;
                 bin.BinID = 94041;
                 bin.AreaID = 94011;
                 bin.BinNo = QStringLiteral("RVB001");
                 bin.BinDesc = QStringLiteral("Mine");
                 bin.Loaded = loaded;
                 TCLayout(*gCore, q).SaveBin(bin);
             });
         },
         "update bins set reference = 'X' where binid = 94041",
         "update bins set singlehuonly = 1 where binid = 94041",
         "delete from bins where binid = 94041",
         "select bindesc || '/' || singlehuonly from bins where binid = 94041", "Old/1",
         QStringLiteral("The bin no longer exists.")},
        {"area (layout grid, max pallets read through coalesce) and its targets",
         [](C &c) {
             // Two snapshots are at work here, the area's row and its list of target areas. Step
             // (a) leaves the areas row alone and adds target 94013 beside 94012, so this entry is
             // refused only if a change to the list counts as well.
             const TLoadedRows loaded = RowOfStatic(c, TCLayout::AreasSQL(94001), "AREAID", 94011);
             TPgQuery q(&c, nullptr);
             // Shared, because a std::function may be copied and a lambda's captures are const
             // when it is called. The pointer gives every copy the same list and still lets
             // SaveArea take it as non-const.
             auto targets = std::make_shared<TCTargetAreaList>();
             TCLayout(*gCore, q).LoadTargetAreas(94011, *targets);
             return TSave([loaded, targets](TPgQuery &q) {
                 TAreaRecord a;
                 a.AreaID = 94011;
                 a.BuildingID = 94001;
                 a.AreaNo = QStringLiteral("RVA1");
                 a.AreaDesc = QStringLiteral("Mine");
                 a.TargetType = 2;
                 a.OpenBinHUCount = 1;
                 a.Loaded = loaded;
                 TCLayout(*gCore, q).SaveArea(a, *targets, 0);
             });
         },
         "insert into areas_targetareas (areaid, targetareaid, sortindex) values (94011, 94013, 1)",
         "update areas set maxpalletsperbin = 5 where areaid = 94011",
         "delete from areas_targetareas where areaid = 94011; delete from areas where areaid = 94011",
         "select areadesc || '/' || maxpalletsperbin from areas where areaid = 94011", "RV area one/5",
         QStringLiteral("The area no longer exists.")},
        {"bin properties (bin maintenance)",
         [](C &c) {
             // PrepareBinSearch puts its statement on the query it is given and returns no SQL
             // text, so RowOfStatic does not fit and its steps of open, locate and snapshot are
             // repeated here.
             TPgQuery grid(&c, nullptr);
             TBinSearchFilter filter;
             filter.BinNo = QStringLiteral("RVB001");
             TCBinMaintenance(*gCore, grid).PrepareBinSearch(filter, QString(), grid);
             grid.Open();
             EXPECT_TRUE(grid.Locate(QStringLiteral("BINID"), 94041));
             const TLoadedRows loaded = TLoadedRows::Current(grid);
             // The save sends 0 where (b) has put dimension 94021 into bindimid, and Mine over
             // Old. The text Old/94021 shows that neither value was written.
             return TSave([loaded](TPgQuery &q) {
                 TCBinMaintenance(*gCore, q).UpdateProperties(94041, QStringLiteral("Mine"), 0, loaded);
             });
         },
         "update bins set binrow = 'R9' where binid = 94041",
         "update bins set bindimid = 94021 where binid = 94041",
         "delete from bins where binid = 94041",
         "select bindesc || '/' || bindimid from bins where binid = 94041", "Old/94021",
         QStringLiteral("The bin no longer exists.")},
        {"service level",
         [](C &c) {
             // The save sends the code RVSL back unchanged with a new description. If it went
             // through it would undo the other's RVS2, and RVS2/RV level would become RVSL/Mine.
             const TLoadedRows loaded = RowOfStatic(c, TCServiceLevels::ListSQL(QString()), "SERVICELEVELID", 94101);
             return TSave([loaded](TPgQuery &q) {
                 TCServiceLevels(*gCore, q).Save(94101, QStringLiteral("RVSL"), QStringLiteral("Mine"), loaded);
             });
         },
         nullptr, "update servicelevels set servicelevelcode = 'RVS2' where servicelevelid = 94101",
         "delete from servicelevels where servicelevelid = 94101",
         "select servicelevelcode || '/' || serviceleveldesc from servicelevels where servicelevelid = 94101",
         "RVS2/RV level", RecordGoneText},
        {"order-age band",
         [](C &c) {
             // The table keeps the band's limits in seconds and the record takes them as minutes
             // in text: Fill's maxsec of 3600 is the 60 given here, since 60 × 60 = 3600. Only the
             // priority is edited. It starts at 1, the other sets 2 and the save wants 3, so the
             // value found at the end names its writer.
             const TLoadedRows loaded = RowOfStatic(c, TCCouriers::BandsSQL(false), "SOVRELID", 94071);
             return TSave([loaded](TPgQuery &q) {
                 TSovrelBand b;
                 b.SovrelID = 94071;
                 b.CourierName = QStringLiteral("RVC");
                 b.MinMinutes = QStringLiteral("0");
                 b.MaxMinutes = QStringLiteral("60");
                 b.Colour = QStringLiteral("FF0000");
                 b.Priority = QStringLiteral("3");
                 b.Loaded = loaded;
                 TCCouriers(*gCore, q).SaveBand(b);
             });
         },
         nullptr, "update sovrel set priority = 2 where sovrelid = 94071", "delete from sovrel where sovrelid = 94071",
         "select priority from sovrel where sovrelid = 94071", "2", RecordGoneText},
        {"client bin",
         [](C &c) {
             // Fill has bin 94041 for shipment and 94042 for unpacking. The other sets unpacking
             // to 94041 too, giving 94041/94041. The save would write 94042 into one of the two
             // columns, so that text can only come from the other's change.
             const TLoadedRows loaded = RowOfStatic(c, TCLocations::ClientBinsSQL(94081), "LOCATIONCLIENTID", 94085);
             return TSave([loaded](TPgQuery &q) {
                 TCLocations(*gCore, q).EditClientBin(94085, 94042, 94041, loaded);
             });
         },
         nullptr, "update locationclients set unpackbinid = 94041 where locationclientid = 94085",
         "delete from locationclients where locationclientid = 94085",
         "select shipmentbinid || '/' || unpackbinid from locationclients where locationclientid = 94085",
         "94041/94041", RecordGoneText},
        {"reason",
         [](C &c) {
             // The save carries the description only. Step (a) changes visible from 1 to 0,
             // leaving every value the save sends or replaces as it was read, and the save must
             // still be refused.
             const TLoadedRows loaded = RowOfStatic(c, TCReasons::ReasonsSQL(), "REASONID", 94121);
             return TSave(
                 [loaded](TPgQuery &q) { TCReasons(*gCore, q).SaveReason(94121, QStringLiteral("Mine"), loaded); });
         },
         "update reasons set visible = 0 where reasonid = 94121",
         "update reasons set reasondesc = 'Theirs' where reasonid = 94121", "delete from reasons where reasonid = 94121",
         "select reasondesc from reasons where reasonid = 94121", "Theirs", RecordGoneText},
        {"order type",
         [](C &c) {
             // As with the service level, the number goes back as it was read. A save that went
             // through would turn RVO2/RV type into RVOT/Mine.
             const TLoadedRows loaded = RowOfStatic(c, TCOrderTypes::ListSQL(), "ORDERTYPEID", 94111);
             return TSave([loaded](TPgQuery &q) {
                 TCOrderTypes(*gCore, q).Save(94111, QStringLiteral("RVOT"), QStringLiteral("Mine"), loaded);
             });
         },
         nullptr, "update ordertypes set ordertypeno = 'RVO2' where ordertypeid = 94111",
         "delete from ordertypes where ordertypeid = 94111",
         "select ordertypeno || '/' || ordertypedesc from ordertypes where ordertypeid = 94111", "RVO2/RV type",
         RecordGoneText},
        {"client",
         [](C &c) {
             // Location bins and customers hang on this client, so (c) removes them first. The
             // kept text pairs the name, changed by the other, with the description, edited by the
             // save.
             const TLoadedRows loaded = RowOfStatic(c, TCClients::ListSQL(), "CLIENTID", 94091);
             return TSave([loaded](TPgQuery &q) {
                 TClientInput input;
                 input.ClientID = 94091;
                 input.No = QStringLiteral("RVCL");
                 input.Name = QStringLiteral("RV client");
                 input.Description = QStringLiteral("Mine");
                 input.Loaded = loaded;
                 TCClients(*gCore, q).Save(input);
             });
         },
         "update clients set duconfirmnote_componentname = 'X' where clientid = 94091",
         "update clients set clientname = 'Theirs' where clientid = 94091",
         "delete from locationclients where clientid = 94091; delete from customers where clientid = 94091;"
         "delete from clients where clientid = 94091",
         "select clientname || '/' || clientdesc from clients where clientid = 94091", "Theirs/RV client",
         RecordGoneText},
        {"custom status (a delete hides it)",
         [](C &c) {
             // Step (c) is an update here: isvisible goes to 0 and the row stays in the table. The
             // save still has to answer that the record is gone, so finding the row by its id is
             // not enough for it. In (b) the sort index goes from 1 to 7, while the save sends 1
             // again.
             const TLoadedRows loaded = RowOfStatic(c, TCCustomStatuses::ListSQL(), "STATUSID", 94141);
             return TSave([loaded](TPgQuery &q) {
                 TCCustomStatuses(*gCore, q).Save(94141, QStringLiteral("Mine"), 1, loaded);
             });
         },
         "update status set statusvar = 'X' where statusid = 94141",
         "update status set sortindex = 7 where statusid = 94141", "update status set isvisible = 0 where statusid = 94141",
         "select statusdesc || '/' || sortindex from status where statusid = 94141", "RV status/7", RecordGoneText},
        {"customer",
         [](C &c) {
             // The list is read for client 94091 and the row is then found by the customer's own
             // id. The save sends both ids, the unchanged number and a new description.
             const TLoadedRows loaded = RowOfStatic(c, TCCustomers::CustomersSQL(94091), "CUSTOMERID", 94151);
             return TSave([loaded](TPgQuery &q) {
                 TCustomerInput input;
                 input.CustomerID = 94151;
                 input.ClientID = 94091;
                 input.No = QStringLiteral("RVCU");
                 input.Description = QStringLiteral("Mine");
                 input.Loaded = loaded;
                 TCCustomers(*gCore, q).SaveCustomer(input);
             });
         },
         "update customers set createuid = 2 where customerid = 94151",
         "update customers set customerno = 'RVC2' where customerid = 94151",
         "delete from customers where customerid = 94151",
         "select customerno || '/' || customerdesc from customers where customerid = 94151", "RVC2/RV customer",
         RecordGoneText},
        {"item ratio quantity",
         [](C &c) {
             // The row has no single id: item and dimension identify it together. Both are bound
             // as parameters, and Locate then needs only the dimension.
             const TLoadedRows loaded =
                 RowOfStatic(c, TCItemRatios::ItemDimRatioSQL(QString()), "DIMID", 94021, [](TPgQuery &grid) {
                     grid.ParamByName("ITEMID").SetAsInteger(94111);
                     grid.ParamByName("DIMID").SetAsInteger(94021);
                 });
             return TSave([loaded](TPgQuery &q) {
                 // ChangeQuantity takes a list, and each element carries its own snapshot beside
                 // its two ids. The quantity is 3 in Fill, 5 from the other and 7 from the save,
                 // so a result of 5 rules out both other writers.
                 TCItemRatios(*gCore, q).ChangeQuantity({{94111, 94021, loaded}}, 7);
             });
         },
         "update itemdimratio set createuid = 2 where itemid = 94111",
         "update itemdimratio set dimqty = 5 where itemid = 94111", "delete from itemdimratio where itemid = 94111",
         "select dimqty from itemdimratio where itemid = 94111", "5", RecordGoneText},
        {"courier and its templates",
         [](C &c) {
             // A courier is saved together with its label templates, so the row and the template
             // links each need a snapshot.
             const TLoadedRows loaded = RowOfStatic(c, TCCouriers::ListSQL(QString()), "COURIERID", 94051);
             TPgQuery q(&c, nullptr);
             TLoadedRows templates;
             // Called for the snapshot it leaves in templates; the ids it returns are not used, as
             // the save below names 94061 itself.
             TCCouriers(*gCore, q).TemplateIDs(94051, &templates);
             return TSave([loaded, templates](TPgQuery &q) {
                 TCourierInput input;
                 input.CourierID = 94051;
                 input.Name = QStringLiteral("RVC");
                 input.Description = QStringLiteral("Mine");
                 // The bin is given by its number. RVB001 is bin 94041, the one Fill gave the
                 // courier, so the description is the only edit.
                 input.BinText = QStringLiteral("RVB001");
                 // The one template that Fill linked. The kept text counts the links, so Theirs/1
                 // also shows that the refused save neither removed nor doubled them.
                 input.TemplateIDs = {94061};
                 input.Loaded = loaded;
                 input.LoadedTemplates = templates;
                 TCCouriers(*gCore, q).Save(input);
             });
         },
         "update couriers set requiredweight = 1 where courierid = 94051",
         "update couriers set courierdesc = 'Theirs' where courierid = 94051",
         "delete from sovrel where courierid = 94051; delete from courierlocations where courierid = 94051;"
         "delete from courierregions where courierid = 94051; delete from couriertemplates where courierid = 94051;"
         "delete from couriers where courierid = 94051",
         "select courierdesc || '/' || (select count(*) from couriertemplates where courierid = 94051) from couriers "
         "where courierid = 94051",
         "Theirs/1", RecordGoneText},
        {"courier region",
         [](C &c) {
             // The statement lists the regions of one courier, hence the parameter. Step (c)
             // deletes the towns of the region before the region itself.
             const TLoadedRows loaded =
                 RowOfStatic(c, TCCourierRegions::RegionsSQL(QString()), "COURIERREGIONID", 94161,
                             [](TPgQuery &grid) { grid.ParamByName("COURIERID").SetAsInteger(94051); });
             return TSave([loaded](TPgQuery &q) {
                 TCCourierRegions(*gCore, q).SaveRegion(94051, 94161, QStringLiteral("RVR1"), QStringLiteral("Mine"),
                                                        loaded);
             });
         },
         nullptr, "update courierregions set regionname = 'RVR2' where courierregionid = 94161",
         "delete from courierlocations where courierregionid = 94161;"
         "delete from courierregions where courierregionid = 94161",
         "select regionname || '/' || regiondesc from courierregions where courierregionid = 94161", "RVR2/RV region",
         RecordGoneText},
        {"region member",
         [](C &c) {
             // A member is listed under its courier and region, and both parameters have to match
             // Fill's row for Locate to find it. The save changes only the name, and the other's
             // rate area R2 must survive beside the old name.
             const TLoadedRows loaded =
                 RowOfStatic(c, TCCourierRegions::MembersSQL(QString()), "COURIERLOCATIONID", 94171, [](TPgQuery &grid) {
                     grid.ParamByName("COURIERID").SetAsInteger(94051);
                     grid.ParamByName("REGIONID").SetAsInteger(94161);
                 });
             return TSave([loaded](TPgQuery &q) {
                 TCourierMemberInput m;
                 m.MemberID = 94171;
                 m.Name = QStringLiteral("Mine");
                 m.Group = QStringLiteral("G1");
                 m.PostalCode = QStringLiteral("9400");
                 m.RateArea = QStringLiteral("R1");
                 m.Loaded = loaded;
                 TCCourierRegions(*gCore, q).SaveMember(94051, 94161, m);
             });
         },
         nullptr, "update courierlocations set ratearea = 'R2' where courierlocationid = 94171",
         "delete from courierlocations where courierlocationid = 94171",
         "select locationname || '/' || ratearea from courierlocations where courierlocationid = 94171", "RV town/R2",
         RecordGoneText},
        {"dimension",
         [](C &c) {
             // The sizes are sent as text and equal to Fill's, so only the description differs. In
             // (b) the other sets the length to 1300. A save that went through would put 1234 back
             // and leave Mine/1234 in place of RV shelf/1300.
             const TLoadedRows loaded =
                 RowOfStatic(c, TCDimensions::ListSQL(TDimensionFilter{}, QString()), "DIMENSIONID", 94021);
             return TSave([loaded](TPgQuery &q) {
                 TDimensionRecord r;
                 r.Code = QStringLiteral("RVDIM");
                 r.Description = QStringLiteral("Mine");
                 r.Length = QStringLiteral("1234");
                 r.Width = QStringLiteral("567");
                 r.Height = QStringLiteral("89");
                 // Matches the flags of 1 that Fill sets for these two types; the others stay at
                 // the record's defaults.
                 r.TypeHU = r.TypeBin = true;
                 r.Loaded = loaded;
                 TCDimensions(*gCore, q).Save(r, 94021);
             });
         },
         "update dimensions set activeind = 0 where dimensionid = 94021",
         "update dimensions set dimlength = 1300 where dimensionid = 94021",
         "update bins set bindimid = null where bindimid = 94021; delete from dimensions where dimensionid = 94021",
         "select dimensiondesc || '/' || dimlength from dimensions where dimensionid = 94021", "RV shelf/1300",
         QStringLiteral("The dimension no longer exists.")},
        {"building",
         [](C &c) {
             // The record carries no postal code, and Fill leaves that column null. Once the other
             // has set 9999, a save that went through would replace it with the record's unset
             // value, so 9999 in the kept text matters as much as the old description.
             const TLoadedRows loaded = RowOfStatic(c, TCLayout::BuildingsSQL(QString()), "BUILDINGID", 94001);
             return TSave([loaded](TPgQuery &q) {
                 TBuildingRecord b;
                 b.BuildingID = 94001;
                 b.BuildingNo = QStringLiteral("RV1");
                 b.BuildingDesc = QStringLiteral("Mine");
                 b.Loaded = loaded;
                 TCLayout(*gCore, q).SaveBuilding(b);
             });
         },
         nullptr, "update buildings set postalcode = '9999' where buildingid = 94001",
         "delete from areas_targetareas where areaid between 94011 and 94013; delete from bins where areaid between "
         "94011 and 94013; delete from areas where buildingid = 94001; delete from buildings where buildingid = 94001",
         "select buildingdesc || '/' || postalcode from buildings where buildingid = 94001", "Row versions/9999",
         QStringLiteral("The building no longer exists.")},
        {"zone",
         [](C &c) {
             // The save raises the time per HU from 30 to 40 and sends the user count of 2 back.
             // With the other's count of 5 the row must read 30/5. The time goes in as text, the
             // count as a number.
             const TLoadedRows loaded = RowOfStatic(c, TCZones::ZonesSQL(QString()), "ZONEID", 94181);
             return TSave([loaded](TPgQuery &q) {
                 TCZones(*gCore, q).SaveZone(94181, QStringLiteral("RV zone"), QStringLiteral("40"), 2, loaded);
             });
         },
         "update zones set createdate = '2024-02-02' where zoneid = 94181",
         "update zones set usercount = 5 where zoneid = 94181", "delete from zones where zoneid = 94181",
         "select processtimeperhu || '/' || usercount from zones where zoneid = 94181", "30/5", RecordGoneText},
        {"product type",
         [](C &c) {
             // The key is text, so Locate gets a string. Save takes the key twice, here with the
             // same value both times, so the type keeps its number and only the description is
             // edited.
             const TLoadedRows loaded = RowOfStatic(c, TCProductTypes::ListSQL(), "TYPENO", QStringLiteral("RVPT"));
             return TSave([loaded](TPgQuery &q) {
                 TCProductTypes(*gCore, q).Save(QStringLiteral("RVPT"), QStringLiteral("RVPT"), QStringLiteral("Mine"),
                                                loaded);
             });
         },
         nullptr, "update producttypes set typedesc = 'Theirs' where typeno = 'RVPT'",
         "delete from producttypes where typeno = 'RVPT'", "select typedesc from producttypes where typeno = 'RVPT'",
         "Theirs", RecordGoneText},
        {"reason category",
         [](C &c) {
             // Description is the only column besides the id that this entry deals with, so there
             // is no (a), and Theirs against Mine settles who wrote last.
             const TLoadedRows loaded = RowOfStatic(c, TCReasons::CategoriesSQL(), "CATEGORYID", 94131);
             return TSave([loaded](TPgQuery &q) {
                 TCReasons(*gCore, q).SaveCategory(94131, QStringLiteral("Mine"), loaded);
             });
         },
         nullptr, "update reasoncategories set categorydesc = 'Theirs' where categoryid = 94131",
         "delete from reasoncategories where categoryid = 94131",
         "select categorydesc from reasoncategories where categoryid = 94131", "Theirs", RecordGoneText},
        {"customer reference",
         [](C &c) {
             // The statement takes the client, 94091, while the reference belongs to that client's
             // customer, 94151. Fill therefore has to supply both the customer and the reference
             // for the row to be found.
             const TLoadedRows loaded =
                 RowOfStatic(c, TCCustomerReferences::ListSQL(94091), "CUSTOMERREFID", 94195);
             return TSave([loaded](TPgQuery &q) {
                 TCCustomerReferences(*gCore, q).Save(94195, 94151, QStringLiteral("RVMINE"), loaded);
             });
         },
         nullptr, "update customer_references set reference = 'RVTHEIRS' where customerrefid = 94195",
         "delete from customer_references where customerrefid = 94195",
         "select reference from customer_references where customerrefid = 94195", "RVTHEIRS", RecordGoneText},
        {"workstation settings",
         [](C &c) {
             // The row is located by id, but Update is told the workstation by its name RV-PC. The
             // save changes the printer from P1 to P2 and sends the polling timer of 5 back, so
             // P1/9 shows that both columns were left alone.
             const TLoadedRows loaded = RowOfStatic(c, TCWorkstationSettings::ListSQL(QString()), "ID", 94191);
             return TSave([loaded](TPgQuery &q) {
                 TCWorkstationSettings(q).Update(QStringLiteral("RV-PC"), QStringLiteral("P2"), 5, loaded);
             });
         },
         nullptr, "update workstation_setup set pollingtimer = 9 where id = 94191",
         "delete from workstation_setup where id = 94191",
         "select despnote_printer || '/' || pollingtimer from workstation_setup where id = 94191", "P1/9",
         RecordGoneText},
        {"shipment hub",
         [](C &c) {
             // Code, lead times and bin repeat Fill's values, which leaves the description as the
             // only edit. The row must read RV hub/7 after (b); a save that went through would
             // give Mine/2.
             const TLoadedRows loaded = RowOfStatic(c, TCShipmentHubs::HubsSQL(QString()), "SHIPMENTHUBID", 94197);
             return TSave([loaded](TPgQuery &q) {
                 TShipmentHubInput h;
                 h.HubID = 94197;
                 h.Code = QStringLiteral("RVHUB");
                 h.Description = QStringLiteral("Mine");
                 h.ConfirmLeadTime = QStringLiteral("1");
                 h.ShipLeadTime = QStringLiteral("2");
                 h.BinID = 94041;
                 h.Loaded = loaded;
                 TCShipmentHubs(*gCore, q).Save(h);
             });
         },
         "update shipmenthubs set createdate = '2024-02-02' where shipmenthubid = 94197",
         "update shipmenthubs set shipleadtime = 7 where shipmenthubid = 94197",
         "delete from shipmenthubs where shipmenthubid = 94197",
         "select hubdesc || '/' || shipleadtime from shipmenthubs where shipmenthubid = 94197", "RV hub/7",
         RecordGoneText},
        {"storage location",
         [](C &c) {
             // The row is identified by customer and building together. The statement narrows it
             // to the customer, and Locate finds the building. The code is S1 in Fill, S9 from the
             // other and S2 from the save.
             const TLoadedRows loaded = RowOfStatic(c, TCCustomers::StorageLocationsSQL(94151), "BUILDINGID", 94001);
             return TSave([loaded](TPgQuery &q) {
                 TCCustomers(*gCore, q).EditStorageLocation(94151, 94001, QStringLiteral("S2"), loaded);
             });
         },
         nullptr, "update customer_buildings set sloc = 'S9' where customerid = 94151",
         "delete from customer_buildings where customerid = 94151",
         "select sloc from customer_buildings where customerid = 94151", "S9", RecordGoneText},
        {"department",
         [](C &c) {
             // A text key again, passed twice as for the product type. Step (a) touches createuid
             // alone.
             const TLoadedRows loaded = RowOfStatic(c, TCDepartments::ListSQL(), "DEPARTMENTNO", QStringLiteral("RV1"));
             return TSave([loaded](TPgQuery &q) {
                 TCDepartments(*gCore, q).Save(QStringLiteral("RV1"), QStringLiteral("RV1"), QStringLiteral("Mine"),
                                               loaded);
             });
         },
         "update departments set createuid = 2 where departmentno = 'RV1'",
         "update departments set departmentdesc = 'Theirs' where departmentno = 'RV1'",
         "delete from departments where departmentno = 'RV1'",
         "select departmentdesc from departments where departmentno = 'RV1'", "Theirs", RecordGoneText},
    };
}

// The order inside a step carries the test: fresh rows, the window's read, the other's change,
// then the save. If the change came before the read, the snapshot would be current and the save
// would rightly succeed.
TEST_F(RowVersionSavesTest, EverySaveIsRefusedOverAnotherStationsChangeOrDelete)
{
    // Holds a pointer to a member of TSaveCase, so one loop can fetch each kind of change from any
    // entry. The checks further down compare the same pointer to find out which step is running.
    struct TStep {
        const char *what;
        const char *TSaveCase::*change;
    };
    const TStep steps[] = {{"(a) a column the save does not write", &TSaveCase::notWritten},
                           {"(b) a column the save writes", &TSaveCase::written},
                           {"(c) the row deleted", &TSaveCase::remove}};
    for (const TSaveCase &c : Cases()) {
        for (const TStep &step : steps) {
            const char *change = c.*(step.change);
            if (!change)
                continue;
            SCOPED_TRACE(std::string(c.name) + ": " + step.what);
            Clean();
            Fill();
            // Reads on the application's connection and keeps the save for later. From here on the
            // snapshot must not be refreshed.
            const TSave save = c.open(dm->dbMain());
            // In the replica role a parent can be deleted while rows still refer to it, and
            // ordinary triggers do not run. The refusal thus cannot depend on such a trigger
            // marking the row as changed.
            testdb::exec(std::string("set session_replication_role = replica;") + change +
                         ";set session_replication_role = origin");
            const QString outcome = Outcome([&] { save(gCore->Query()); });
            // Compares the exact text. A save turned down for another reason, such as input that
            // fails its checks, does not pass as a refusal.
            EXPECT_EQ(outcome, step.change == &TSaveCase::remove ? c.goneText : RecordChangedText);
            // A refused save must have ended its transaction. One left open would keep its locks
            // and carry over into the next step on this connection.
            EXPECT_FALSE(dm->dbMain().InTransaction());
            // Only (b) is followed by this check, because the kept queries are written for the
            // columns that (b) changes.
            if (step.change == &TSaveCase::written) {
                EXPECT_EQ(testdb::scalar(c.kept), c.keptValue);
            }
            if (step.change == &TSaveCase::remove) {
                // Meant for the courier entry: a save that wrote the template links before finding
                // the courier gone would leave a link without a parent. In the other entries
                // courier 94051 still exists, so the count is 0 there anyway.
                EXPECT_EQ(testdb::scalar("select count(*) from couriertemplates where courierid = 94051 and not exists "
                                         "(select 1 from couriers where courierid = 94051)"),
                          "0");
            }
        }
        // Read again, the same save goes through.
        SCOPED_TRACE(std::string(c.name) + ": read again");
        // Starts from Fill's rows again, with nothing done between read and save. This is the
        // counterpart to the refusals: it shows that the values each entry sends are acceptable,
        // so the stale snapshot is what made the difference above.
        Clean();
        Fill();
        const TSave save = c.open(dm->dbMain());
        // An empty outcome means that nothing was thrown. The values stored are not compared here.
        EXPECT_EQ(Outcome([&] { save(gCore->Query()); }), QString());
    }
}

} // namespace
