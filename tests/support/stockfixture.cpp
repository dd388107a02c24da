/*
 * Builds test stock straight in SQL and takes it out again by id. Most builders insert a row, note
 * its id in a member list and return it; TearDown then deletes by those lists, and reaches unit
 * and order lines through the id of their parent. Old settings and area flags are noted before
 * their first change, for TearDown to use. All this runs on testdb's own connection and is
 * committed at once, while the code under test works through dm's connection, so neither side sees
 * what the other has not yet committed.
 */
#include "stockfixture.h"

namespace stockfixture {

void StockFixture::SetUp()
{
    dm = std::make_unique<TdmMain>();
    TPgConnection &db = dm->dbMain();
    ConfigureTestConnection(db);
    db.Open();
    core = gCore;
    core->User().FUID = kUser;
    query = std::make_unique<TPgQuery>(&db, nullptr);
    query2 = std::make_unique<TPgQuery>(&db, nullptr);
    // Off unless a test switches it on; the checker reads it on first use.
    setKey("SLOTTING_ENABLED", "0");
}

void StockFixture::TearDown()
{
    // The queries were built on dm's connection, so they go before it. dm goes before the deletes,
    // because these run on another connection and would wait for row locks still held through dm.
    query.reset();
    query2.reset();
    dm.reset();
    // An empty list joins to "-1", which keeps "in (...)" valid SQL and matches no id drawn from a
    // sequence. The deletes are sent as one string, which the server runs as one transaction, so
    // they all take effect or none does. Rows that refer to others go first: bins before areas
    // before buildings, items before products and customers, lines before their headers.
    const std::string hus = join(m_hus);
    testdb::exec("delete from huroute where huid in (" + hus + ");"
                 "delete from huroutearchive where huid in (" + hus + ");"
                 "delete from movements where fromhuid in (" + hus + ") or tohuid in (" + hus + ");"
                 "delete from stockadjustments where huid in (" + hus + ");"
                 "delete from huarchive where huid in (" + hus + ");"
                 "delete from huline where huid in (" + hus + ");"
                 "delete from huheader where huid in (" + hus + ");"
                 "delete from itemrules where ruleid in (" + join(m_rules) + ");"
                 "delete from bins where binid in (" + join(m_bins) + ");"
                 "delete from areas where areaid in (" + join(m_areas) + ");"
                 "delete from buildings where buildingid in (" + join(m_buildings) + ");"
                 "delete from items where itemid in (" + join(m_items) + ");"
                 "delete from productmaster where productid in (" + join(m_products) + ");"
                 "delete from customers where customerid in (" + join(m_customers) + ");"
                 "delete from clients where clientid in (" + join(m_clients) + ");"
                 "delete from orderline where orderid in (" + join(m_orders) + ");"
                 "delete from orderheader where orderid in (" + join(m_orders) + ");"
                 "delete from deliveryline where deliveryid in (" + join(m_deliveries) + ");"
                 "delete from intakeline where poid in (" + join(m_pos) + ");"
                 "delete from deliveryheader where deliveryid in (" + join(m_deliveries) + ");"
                 "delete from poheader where poid in (" + join(m_pos) + ");"
                 "delete from asnheader where asnid in (" + join(m_asns) + ");");
    // Only areas that held 1 were noted, so 1 is the value to write back.
    for (const auto &[column, ids] : m_unflagged)
        testdb::exec("update areas set " + column + " = 1 where areaid in (" + join(ids) + ")");
    for (const auto &[name, old] : m_keys) {
        // No old value means the key had no row before the test, so its row is deleted. An empty
        // old value stands for null, which scalar returns as an empty string.
        if (old)
            testdb::exec("update systemkeys set key_value = " + (old->empty() ? std::string("null") : "'" + *old + "'")
                         + " where key_name = '" + name + "'");
        else
            testdb::exec("delete from systemkeys where key_name = '" + name + "'");
    }
}

// Deletes and inserts rather than updating, so it works whether or not the key has a row. Without
// a value the key is left absent. Name and value go into the SQL as they are, so neither may
// contain a single quote.
void StockFixture::setKey(const std::string &name, const std::optional<std::string> &value)
{
    // Only the first call for a name records the old value. SetUp sets SLOTTING_ENABLED to "0";
    // when a test then sets "1", the entry is found and still holds what was there before the
    // test.
    if (!m_keys.count(name)) {
        // The row is counted separately because scalar returns the same empty string for a missing
        // row and for a null value.
        const bool exists = scalarInt("select count(*) from systemkeys where key_name = '" + name + "'") > 0;
        m_keys[name] = exists ? std::optional<std::string>(
                                    testdb::scalar("select key_value from systemkeys where key_name = '" + name + "'"))
                              : std::nullopt;
    }
    testdb::exec("delete from systemkeys where key_name = '" + name + "'");
    if (value)
        testdb::exec("insert into systemkeys (key_name, key_type, key_value) values ('" + name + "', 'General', '"
                     + *value + "')");
}

int StockFixture::building()
{
    // currval repeats the id nextval has just drawn in this session, so building 12 gets the
    // number B12.
    const int id = scalarInt("insert into buildings (buildingid, buildingno) values (nextval('gen_buildingid'), "
                             "'B' || currval('gen_buildingid')) returning buildingid");
    m_buildings.push_back(id);
    return id;
}

// extra is pasted into the update as SQL. It is applied after the id is noted, so an area whose
// extra fails is still deleted by TearDown.
int StockFixture::area(int buildingId, const std::string &extra, const std::string &areaNo)
{
    const int id = scalarInt("insert into areas (areaid, areano, buildingid) values (nextval('gen_areaid'), "
                             + (areaNo.empty() ? std::string("'A' || currval('gen_areaid')") : "'" + areaNo + "'")
                             + ", " + num(buildingId) + ") returning areaid");
    m_areas.push_back(id);
    if (!extra.empty())
        testdb::exec("update areas set " + extra + " where areaid = " + num(id));
    return id;
}

// Areas of the test that should keep the flag must be built before this call. With areas 3 and 5
// flagged beforehand and the test's own area 9, ids is "3,5", both drop to 0, and TearDown sets
// them to 1 again.
void StockFixture::onlyOwnAreasFlagged(const std::string &column)
{
    const std::string own = join(m_areas);
    const std::string ids = testdb::scalar("select string_agg(areaid::text, ',') from areas where " + column
                                           + " = 1 and areaid not in (" + own + ")");
    // With no foreign area flagged, string_agg gives null and ids is empty. Skipping empty parts
    // then adds nothing, where a kept empty part would be noted as area 0.
    for (const QString &id : QString::fromStdString(ids).split(u',', Qt::SkipEmptyParts))
        m_unflagged[column].push_back(id.toInt());
    testdb::exec("update areas set " + column + " = 0 where " + column + " = 1 and areaid not in (" + own + ")");
}

// No priority and an rplItemId of 0 are both stored as null. Without a binNo, id 42 gives
// N000000042.
int StockFixture::bin(int areaId, std::optional<double> priority, int rplItemId, const std::string &binNo)
{
    const int id = scalarInt(
        "insert into bins (binid, binno, areaid, binpriority, rplitemid) values (nextval('gen_binid'), "
        // Zero-padded, so bins sort by number as they do by id once the ids gain a digit.
        + (binNo.empty() ? std::string("'N' || lpad(currval('gen_binid')::text, 9, '0')") : "'" + binNo + "'") + ", "
        + num(areaId)
        + ", " + (priority ? std::to_string(*priority) : std::string("null")) + ", "
        + (rplItemId ? num(rplItemId) : std::string("null")) + ") returning binid");
    m_bins.push_back(id);
    return id;
}

// Each call makes a new client, customer and product as well, so two items with the same style
// number still differ in product and SKU. Each id is noted right after its insert, so a failure
// halfway leaves the earlier rows known to TearDown.
int StockFixture::item(const std::string &styleNo)
{
    const int client = scalarInt("insert into clients (clientid, clientno, clientname, clientdesc) values "
                                 "(nextval('gen_clientid'), 'C' || currval('gen_clientid'), 'C', 'C') returning clientid");
    m_clients.push_back(client);
    const int customer = scalarInt("insert into customers (customerid, clientid, customerno, customerdesc) values "
                                   "(nextval('gen_customerid'), " + num(client) + ", 'K', 'K') returning customerid");
    m_customers.push_back(customer);
    const int product = scalarInt("insert into productmaster (productid, skuno, styleno) values "
                                  "(nextval('gen_productid'), 'SKU' || currval('gen_productid'), '" + styleNo
                                  + "') returning productid");
    m_products.push_back(product);
    const int id = scalarInt("insert into items (itemid, productid, customerid) values (nextval('gen_itemid'), "
                             + num(product) + ", " + num(customer) + ") returning itemid");
    m_items.push_back(id);
    return id;
}

int StockFixture::rule(int targetType, int targetId, const std::string &formula, int enabled)
{
    std::string quoted;
    // Single quotes are doubled so that the formula survives inside the SQL literal: A='X' is sent
    // as A=''X'' and stored as A='X'.
    for (char c : formula)
        quoted += c == '\'' ? std::string("''") : std::string(1, c);
    // The insert gives no ruleid; the table supplies it and returning reads it back.
    const int id = scalarInt("insert into itemrules (targettype, targetid, ruleenabled, ruleformula) values ("
                             + num(targetType) + ", " + num(targetId) + ", " + num(enabled) + ", '" + quoted
                             + "') returning ruleid");
    m_rules.push_back(id);
    return id;
}

int StockFixture::hu(const HUSpec &s)
{
    // The id is drawn before the insert because the default number is made from it: id 81 becomes
    // T81. A binId, itemId or deliveryId of 0 is stored as null, as are an empty palletNo and a
    // missing weight.
    const int id = scalarInt("select nextval('gen_huid')");
    const std::string no = s.huNo.empty() ? "T" + num(id) : s.huNo;
    testdb::exec("insert into huheader (huid, huno, hutypeid, binid, itemid, palletno, huweight, deliveryid, statusid) "
                 "values (" + num(id) + ", '" + no + "', " + num(s.typeId) + ", "
                 + (s.binId ? num(s.binId) : "null") + ", " + (s.itemId ? num(s.itemId) : "null") + ", "
                 + (s.palletNo.empty() ? "null" : "'" + s.palletNo + "'") + ", "
                 + (s.weight ? std::to_string(*s.weight) : "null") + ", "
                 + (s.deliveryId ? num(s.deliveryId) : "null") + ", " + num(s.statusId) + ")");
    m_hus.push_back(id);
    return id;
}

// The line's id is not noted. TearDown removes lines by their unit, so huId must come from hu() or
// be passed to track(). An orderLineId of 0 is stored as null.
int StockFixture::line(int huId, int itemId, int qty, int statusId, int orderLineId)
{
    return scalarInt("insert into huline (hulineid, huid, itemid, unitqty, statusid, orderlineid) values "
                     "(nextval('gen_hulineid'), " + num(huId) + ", " + num(itemId) + ", " + num(qty) + ", "
                     + num(statusId) + ", " + (orderLineId ? num(orderLineId) : "null") + ") returning hulineid");
}

int StockFixture::orderLine()
{
    const int order = scalarInt("insert into orderheader (orderid, orderno) values (nextval('gen_orderid'), "
                                "'O' || currval('gen_orderid')) returning orderid");
    // Only the order is noted, since its lines are deleted by orderid. The caller gets the line's
    // id, not the order's.
    m_orders.push_back(order);
    return scalarInt("insert into orderline (orderlineid, orderid) values (nextval('gen_orderlineid'), "
                     + num(order) + ") returning orderlineid");
}

// Gives 0 both for a unit without a route and for a unit that does not exist, because scalarInt
// turns an empty result into 0.
int StockFixture::linkedRoute(int huId)
{
    return scalarInt("select coalesce(routeid, 0) from huheader where huid = " + num(huId));
}

} // namespace stockfixture
