/*
 * Gives the routing tests a database connection and builders that insert rows and hand back their
 * new ids. A test chains those ids, from building to area to bin to unit and from routing type to
 * rule and delivery, lets the engine run, and reads routes and notes back with the query helpers.
 * The builders work through one query object on one connection, so the code under test sees their
 * rows without a commit. Row numbers are made from database sequences, which keeps them apart from
 * rows already there.
 */
#pragma once
// A logged-in core on the test database; each test builds a small layout, items, a
// delivery and an auto-routing type inside one transaction on the shared connection,
// the way an acceptance holds it, and rolls it all back at its end.
#include <gtest/gtest.h>

#include "sqlscript.h"
#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/shell/udmMain.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "pgtest.h"
#include "testvalues.h"

#include <QString>

#include <memory>
#include <optional>
#include <string>

namespace autoroutefixture {

using testvalues::num;

class AutoRouteFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dm = std::make_unique<TdmMain>();
        TPgConnection &db = dm->dbMain();
        ConfigureTestConnection(db);
        db.Open();
        // A borrowed pointer, read once TdmMain exists; it must not be used after dm is reset.
        core = gCore;
        // No login call is made; the user id is set directly.
        core->User().FUID = 0;
        query = std::make_unique<TPgQuery>(&db, nullptr);
        // Started before the first write, so that the change to systemkeys below is undone too.
        db.StartTransaction();
        // Delete and insert fix the key at '0' whether or not the database had a row for it, so
        // its own setting cannot change a result.
        exec("delete from systemkeys where key_name = 'SLOTTING_ENABLED'");
        exec("insert into systemkeys (key_name, key_type, key_value) values ('SLOTTING_ENABLED', 'General', '0')");
    }

    void TearDown() override
    {
        TPgConnection &db = dm->dbMain();
        // A test may have ended the transaction itself, in which case there is nothing left to
        // roll back.
        if (db.InTransaction())
            db.Rollback();
        // The query works on dm's connection and therefore goes first.
        query.reset();
        dm.reset();
    }

    TPgConnection &db() { return dm->dbMain(); }

    // Takes a script of several statements and runs them in turn. Tests pass trigger functions
    // with semicolons between $$ marks, so the splitter has to keep such a body whole.
    void exec(const std::string &sql)
    {
        for (const QString &statement : SplitSqlScript(QString::fromStdString(sql)))
            RunSQL(*query, statement);
    }

    // Gives the first column of the first row as text. No row and a null both become an empty
    // string, so a caller cannot tell them apart. It also runs "insert ... returning", which is
    // how the builders learn their ids.
    std::string scalar(const std::string &sql)
    {
        // The query object is shared, so it is closed before new SQL is set and again once the
        // value has been copied out.
        query->Close();
        query->SetSQL(QString::fromStdString(sql));
        query->Execute();
        const std::string v = query->Eof() || query->Fields(0).IsNull() ? std::string()
                                                                        : query->Fields(0).AsString().toStdString();
        query->Close();
        return v;
    }

    // An empty result counts as 0, and the route readers below rely on this for a unit without a
    // route. Text that does not start with a number makes std::stoi throw.
    int scalarInt(const std::string &sql)
    {
        const std::string v = scalar(sql);
        return v.empty() ? 0 : std::stoi(v);
    }

    // --- layout

    int building()
    {
        // currval repeats the id that nextval has just drawn in this session, so id 57 gets the
        // number AB57. The other builders number their rows the same way.
        return scalarInt("insert into buildings (buildingid, buildingno) values (nextval('gen_buildingid'), "
                         "'AB' || currval('gen_buildingid')) returning buildingid");
    }

    // extra: further "column = value" pairs, e.g. "putawayarea = 1".
    int area(int buildingId, const std::string &extra = "")
    {
        const int id = scalarInt("insert into areas (areaid, areano, buildingid) values (nextval('gen_areaid'), "
                                 "'AA' || currval('gen_areaid'), " + num(buildingId) + ") returning areaid");
        // extra goes into the statement as written, so it has to be valid SQL for a set clause;
        // several pairs are separated by commas.
        if (!extra.empty())
            exec("update areas set " + extra + " where areaid = " + num(id));
        return id;
    }

    // Without a priority the column is null, not 0. A priority of 20 is written as 20.000000,
    // which is the same number to the database.
    int bin(int areaId, std::optional<double> priority = std::nullopt)
    {
        return scalarInt("insert into bins (binid, binno, areaid, binpriority) values (nextval('gen_binid'), "
                         "'AN' || currval('gen_binid'), " + num(areaId) + ", "
                         + (priority ? std::to_string(*priority) : std::string("null")) + ") returning binid");
    }

    std::string binNo(int binId) { return scalar("select binno from bins where binid = " + num(binId)); }
    std::string areaNo(int areaId) { return scalar("select areano from areas where areaid = " + num(areaId)); }

    // An item of a product of its own, of a customer of a client of its own.
    int item()
    {
        // Because client, customer and product are new on each call, two items never share a
        // product, and stock or orders of one cannot match the other.
        const int client = scalarInt("insert into clients (clientid, clientno, clientname, clientdesc) values "
                                     "(nextval('gen_clientid'), 'AC' || currval('gen_clientid'), 'C', 'C') "
                                     "returning clientid");
        const int customer = scalarInt("insert into customers (customerid, clientid, customerno, customerdesc) values "
                                       "(nextval('gen_customerid'), " + num(client) + ", 'K', 'K') returning customerid");
        const int product = scalarInt("insert into productmaster (productid, skuno, styleno) values "
                                      "(nextval('gen_productid'), 'ASKU' || currval('gen_productid'), 'S') "
                                      "returning productid");
        return scalarInt("insert into items (itemid, productid, customerid) values (nextval('gen_itemid'), "
                         + num(product) + ", " + num(customer) + ") returning itemid");
    }

    // --- delivery and units

    int delivery(int autoRouteId, bool autoAllocate = false)
    {
        // The autoallocate flag is a column of the order, so each delivery gets a purchase order
        // of its own to carry it.
        const int po = scalarInt("insert into poheader (poid, pono, autoallocate) values (nextval('gen_poid'), "
                                 "'APO' || currval('gen_poid'), " + num(autoAllocate ? 1 : 0) + ") returning poid");
        return scalarInt("insert into deliveryheader (deliveryid, poid, autorouteid) values "
                         "(nextval('gen_deliveryid'), " + num(po) + ", "
                         + (autoRouteId ? num(autoRouteId) : std::string("null")) + ") returning deliveryid");
    }

    // A unit of the delivery (or a pick unit of the item with maxQty) in the bin.
    int hu(int binId, int deliveryId, std::optional<std::string> expiry = std::nullopt)
    {
        // A bin or delivery of 0 is written as null; hu(bin, 0) thus makes a unit in stock that
        // belongs to no delivery. The expiry is quoted as given and may include a time, as in
        // 2029-06-01 15:00.
        return scalarInt("insert into huheader (huid, huno, hutypeid, binid, deliveryid, statusid, huexpirydate) values "
                         "(nextval('gen_huid'), 'AH' || currval('gen_huid'), 1, "
                         + (binId ? num(binId) : std::string("null")) + ", "
                         + (deliveryId ? num(deliveryId) : std::string("null")) + ", 1053, "
                         + (expiry ? "'" + *expiry + "'" : std::string("null")) + ") returning huid");
    }

    int pickUnit(int binId, int itemId, int maxQty)
    {
        // A pick unit differs from hu() in its type 2 and in naming its item and capacity on the
        // header. What it holds is added with line(), so 8 in a unit of 10 leaves room for 2.
        return scalarInt("insert into huheader (huid, huno, hutypeid, binid, itemid, maxqty, statusid) values "
                         "(nextval('gen_huid'), 'AP' || currval('gen_huid'), 2, " + num(binId) + ", " + num(itemId)
                         + ", " + num(maxQty) + ", 1053) returning huid");
    }

    // May be called repeatedly for one unit: with the same item it makes a unit of several lines,
    // with another item a mixed unit.
    void line(int huId, int itemId, int qty)
    {
        exec("insert into huline (hulineid, huid, itemid, unitqty, statusid) values (nextval('gen_hulineid'), "
             + num(huId) + ", " + num(itemId) + ", " + num(qty) + ", 1070)");
    }

    std::string huNo(int huId) { return scalar("select huno from huheader where huid = " + num(huId)); }

    // --- auto-routing types and rules

    int routeType(int failBinId = 0, int successBinId = 0)
    {
        // failBinId is where a unit goes after an error, successBinId where it goes when no rule
        // resolves it; 0 stores null, meaning no such bin.
        return scalarInt("insert into autoroute (autorouteid, autorouteno, description, createuid, deffailbinid, "
                         "defsuccessbinid) values (nextval('gen_autorouteid'), 'AR' || currval('gen_autorouteid'), "
                         "'Test routing', 0, " + (failBinId ? num(failBinId) : std::string("null")) + ", "
                         + (successBinId ? num(successBinId) : std::string("null")) + ") returning autorouteid");
    }

    // The defaults describe a rule that hands over to the next one on failure, commits on success
    // and logs nothing. Tests fill it with designated initializers, which must follow the order of
    // the fields.
    struct RuleSpec
    {
        std::string type;
        std::string failAction = "NEXT";
        std::string succeedAction = "COMMIT";
        int failBinId = 0;
        bool logFailure = false;
        std::string failField = "NOTE3";
        bool logSucceed = false;
        std::string succeedField = "NOTE3";
        int enabled = 1;
    };

    int rule(int autoRouteId, const RuleSpec &s)
    {
        // Priority follows the order of the calls: the first rule of a type gets 0 + 1 = 1, the
        // next 2. Disabled rules take a number as well.
        const int priority =
            scalarInt("select coalesce(max(priority), 0) + 1 from autoroute_rules where autorouteid = " + num(autoRouteId));
        // Rule type and actions are given by name and looked up, so tests need not know their ids;
        // a name the table lacks gives null.
        return scalarInt(
            "insert into autoroute_rules (ruleid, autorouteid, priority, enabled, ruletypeid, failactionid, failbinid, "
            "logfailure, failresultfield, succeedactionid, logsucceed, succeedresultfield) values "
            "(nextval('gen_ruleid'), " + num(autoRouteId) + ", " + num(priority) + ", " + num(s.enabled) + ", "
            "(select ruletypeid from autoroute_ruletypes where ruletypeno = '" + s.type + "'), "
            "(select actionid from autoroute_action where actionno = '" + s.failAction + "'), "
            + (s.failBinId ? num(s.failBinId) : std::string("null")) + ", " + num(s.logFailure) + ", '" + s.failField
            + "', (select actionid from autoroute_action where actionno = '" + s.succeedAction + "'), "
            + num(s.logSucceed) + ", '" + s.succeedField + "') returning ruleid");
    }

    // nullopt stores a row with a null value, which is not the same as having no row for the
    // parameter.
    void param(int ruleId, const std::string &name, const std::optional<std::string> &value)
    {
        exec("insert into autoroute_ruleparams (ruleid, paramname, paramvalue) values (" + num(ruleId) + ", '" + name
             + "', " + (value ? "'" + *value + "'" : std::string("null")) + ")");
    }

    // The route of a unit: its bin (0 for an area route) and area, or 0s when none.
    int routedBin(int huId)
    {
        // The join yields no row for a unit without a route, and scalarInt turns that into 0 too.
        // Check routedArea as well to tell an area route from none.
        return scalarInt("select coalesce(r.binid, 0) from huheader h join huroute r on r.routeid = h.routeid "
                         "where h.huid = " + num(huId));
    }
    int routedArea(int huId)
    {
        return scalarInt("select coalesce(r.areaid, 0) from huheader h join huroute r on r.routeid = h.routeid "
                         "where h.huid = " + num(huId));
    }
    // Tells which kind of rule wrote the route: the engine tests expect 200 from PICKING and 210
    // from BULK.
    int routedType(int huId)
    {
        return scalarInt("select coalesce(r.routetypeid, 0) from huheader h join huroute r on r.routeid = h.routeid "
                         "where h.huid = " + num(huId));
    }
    // A null note reads as an empty string, so comparing with "" checks that nothing was logged.
    std::string note3(int huId) { return scalar("select note3 from huheader where huid = " + num(huId)); }

    // Members are destroyed in reverse order, so even without TearDown the query would go before
    // the dm whose connection it uses.
    std::unique_ptr<TdmMain> dm;
    TCore *core = nullptr;
    std::unique_ptr<TPgQuery> query;
};

} // namespace autoroutefixture
