/*
 * Creates and removes the rows a receiving test needs and supplies the inputs for TCReceiveHU.
 * SetUp has to run first, because the helpers read the ids it leaves in the members. A test then
 * takes a service() on the fixture's core and query, makes an item current with choose(), passes
 * an entry() to the service and reads the outcome back through the counting helpers. TearDown
 * finds its rows through the order and delivery ids and through fixed names that begin with RH.
 */
#pragma once
// A started delivery of a purchase order with one line of 10 units of item A, a receiving
// bin, a putaway area, storage types with their "HU PRODUCT" label templates routed from
// this workstation, and the receiving service on the test's query.
#include "core/util/uComputerName.h"
#include "core/util/uStrings.h"
#include "receiving/receipt/uReceiveHU.h"
#include "scriptedmessages.h"
#include "stockfixture.h"
#include "testhelpers.h"

#include <memory>
#include <string>

namespace receivehu_test {

using namespace stockfixture;

class ReceiveHUFixture : public StockFixture
{
protected:
    // For the test files, which batch with others and so keep no using-directive.
    static int scalarInt(const std::string &sql) { return stockfixture::scalarInt(sql); }

    // Rows are built parents first: the items before the client that is read from them, the order
    // before its line and its delivery, the printer before the routes that name it.
    void SetUp() override
    {
        StockFixture::SetUp();
        // Has to equal the printedfrom value that labelTemplate() writes, or the label routes
        // would not belong to this workstation. TearDown resets it with an empty name.
        SetLocalComputerNameOverride("RCV-STATION");
        b = building();
        recvArea = area(b);
        recvBin = bin(recvArea);
        putaway = area(b, "putawayarea = 1");
        bin(putaway);
        onlyOwnAreasFlagged("putawayarea");
        ambient = storageType("RHA");
        bulky = storageType("RHB");
        itemA = item("RHS");
        itemB = item("RHS");
        setStorageType(itemA, ambient);
        setStorageType(itemB, bulky);
        // Both items of one client, so the order may carry both.
        client = scalarInt("select c.clientid from customers c join items i on i.customerid = c.customerid "
                           "where i.itemid = " + num(itemA));
        testdb::exec("update items set customerid = (select customerid from items where itemid = " + num(itemA)
                     + ") where itemid = " + num(itemB));
        // currval repeats the number nextval has just drawn, so order 500 is numbered RHPO500.
        poid = scalarInt("insert into poheader (poid, clientid, pono, statusid) values (nextval('gen_poid'), "
                         + num(client) + ", 'RHPO' || currval('gen_poid'), 1020) returning poid");
        m_pos.push_back(poid);
        lineA = intakeLine(itemA, 10);
        delivery = scalarInt("insert into deliveryheader (poid, statusid, allowmixeditempallet, allowoverreceive, "
                             "combinepallet) values (" + num(poid) + ", 1041, 0, 0, 0) returning deliveryid");
        // Registered right after the insert, as TearDown builds its delete lists from m_pos and
        // m_deliveries.
        m_deliveries.push_back(delivery);
        // Order and delivery point at each other, so this half of the link has to wait until both
        // rows exist.
        testdb::exec("update poheader set deliveryid = " + num(delivery) + " where poid = " + num(poid));
        testdb::exec("insert into labelprinters (printercode, printername, hostname, printport) values "
                     "('RHV_P1', 'RH printer', 'rh-host', '9411')");
        // The first two descriptions equal the storage type codes of item A and item B; the third
        // is the one flagged as default.
        for (const char *desc : {"RHA", "RHB", "RHV default"})
            labelTemplate(desc, std::string(desc) == "RHV default");
        setKey("HU_WEIGHT_THRESHOLD", "10");
        for (const char *key : {"WARN_PALLET_NOT_EMPTY", "WARN_HUEXISTS_WITH_PALLETNO", "USE_PALLET_RULES",
                                "COMBINE_PALLET_RULE", "OVERRIDE_COMBINE_PALLET", "CALCULATE_DU_SERVICELEVEL"})
            setKey(key, std::nullopt);
    }

    void TearDown() override
    {
        // A transaction left open on the service's connection would hold its row locks and make
        // the deletes below wait, since testdb works on a session of its own.
        if (query && query->Connection()->InTransaction())
            RollbackQuietly(*query);
        const std::string deliveries = join(m_deliveries);
        // Units that the service received were not made by the fixture, so they are looked up by
        // delivery, archived ones included, and added to m_hus for the base teardown.
        for (const char *table : {"huheader", "huarchive"}) {
            const std::string ids = testdb::scalar("select string_agg(huid::text, ',') from " + std::string(table)
                                                   + " where deliveryid in (" + deliveries + ")");
            // string_agg yields null when nothing matches. Skipping empty parts keeps an empty
            // text from turning into unit id 0.
            for (const QString &id : QString::fromStdString(ids).split(u',', Qt::SkipEmptyParts))
                m_hus.push_back(id.toInt());
        }
        const std::string mine = "(select templateid from labeltemplates where templatedesc like 'RH%')";
        // Children go before parents. The spool and route deletes find their rows through the
        // templates, so the templates must still exist at that point.
        testdb::exec("delete from labelspool where templateid in " + mine + ";"
                     "delete from labelroutes where templateid in " + mine + ";"
                     "delete from labeltemplates where templatedesc like 'RH%';"
                     "delete from labelprinters where printercode = 'RHV_P1';"
                     "delete from palletrules where fielddesc = 'RHSKU';"
                     "delete from deliveryline where deliveryid in (" + deliveries + ");"
                     "delete from intakeline where poid in (" + join(m_pos) + ");"
                     "delete from deliveryheader where deliveryid in (" + deliveries + ");"
                     "delete from poheader where poid in (" + join(m_pos) + ")");
        StockFixture::TearDown();
        // Products point at these types through setStorageType(), which is why they outlast the
        // base teardown.
        testdb::exec("delete from storagetypes where storagetypecode like 'RH%'");
        SetLocalComputerNameOverride(QString());
    }

    // At most one SKU per pallet.
    void skuPalletRule()
    {
        // TearDown deletes the rule by its description RHSKU. The creator is simply the lowest
        // existing user id.
        testdb::exec("insert into palletrules (fieldname, fielddesc, maxcount, createuid) values ('SKUNO', 'RHSKU', 1, "
                     "(select min(uid) from sysusers))");
    }

    // The code has to begin with RH, because TearDown removes storage types by that prefix.
    int storageType(const std::string &code)
    {
        return scalarInt("insert into storagetypes (storagetypeid, storagetypecode) values "
                         "(nextval('gen_storagetypeid'), '" + code + "') returning storagetypeid");
    }

    // The type is stored on the product, so items that share a product change together. Passing 0
    // clears it to null.
    void setStorageType(int itemId, int storageTypeId)
    {
        testdb::exec("update productmaster set storagetypeid = " + (storageTypeId ? num(storageTypeId) : "null")
                     + " where productid = (select productid from items where itemid = " + num(itemId) + ")");
    }

    // intakeLine(itemA, 10, 4) gives 10 ordered and 4 each received, stacked and staged. The line
    // joins the order in poid, which must be set before.
    int intakeLine(int itemId, int ordered, int received = 0)
    {
        return scalarInt("insert into intakeline (intakelineid, poid, itemid, orderedqty, receivedqty, stackedqty, "
                         "stagedqty, statusid) values (nextval('gen_intakelineid'), " + num(poid) + ", "
                         + num(itemId) + ", " + num(ordered) + ", " + num(received) + ", " + num(received) + ", "
                         + num(received) + ", 1030) returning intakelineid");
    }

    // Prints its placeholders as name=value pairs.
    void labelTemplate(const std::string &desc, bool isDefault)
    {
        // The body is stored as hex text, so none of its characters can disturb the quoting of the
        // insert.
        const std::string data =
            StrToHex(QStringLiteral("huno=[huno];stcode=[stcode];unitqty=[unitqty];")).toStdString();
        const int id = scalarInt("insert into labeltemplates (templatedesc, templatetype, isdefault, enabled, data) "
                                 "values ('" + desc + "', 'HU PRODUCT', " + num(isDefault ? 1 : 0) + ", 1, '" + data
                                 + "') returning templateid");
        testdb::exec("insert into labelroutes (printedfrom, templateid, printercode) values ('RCV-STATION', "
                     + num(id) + ", 'RHV_P1')");
    }

    std::string sku(int itemId)
    {
        return testdb::scalar("select p.skuno from items i join productmaster p on p.productid = i.productid "
                              "where i.itemid = " + num(itemId));
    }

    // Reads the storage type at the moment of the call, so setStorageType() has to come first. The
    // left join and coalesce give a product without a type an empty code instead of no row.
    TDeliveryProduct product(int itemId)
    {
        TDeliveryProduct p;
        p.ItemID = itemId;
        p.SKUNo = QString::fromStdString(sku(itemId));
        p.StyleNo = QStringLiteral("RHS");
        p.StorageTypeCode = QString::fromStdString(testdb::scalar(
            "select coalesce(st.storagetypecode, '') from items i join productmaster p on p.productid = i.productid "
            "left join storagetypes st on st.storagetypeid = p.storagetypeid where i.itemid = " + num(itemId)));
        return p;
    }

    // Services made here share the fixture's query, and with it one connection and one
    // transaction. Use receiveElsewhere() to act as a second workstation.
    std::unique_ptr<TCReceiveHU> service(TReceiveMode mode = TReceiveMode::ByPallet)
    {
        auto s = std::make_unique<TCReceiveHU>(*core, *query, mode);
        s->DeliveryID = delivery;
        s->POID = poid;
        return s;
    }

    // Makes the item the current one, as a choice in the picker does.
    QString choose(TCReceiveHU &s, int itemId)
    {
        // The callback stays on the service after this method returns, so itemId is captured by
        // value. A later choose() replaces it.
        s.OnPickItem = [this, itemId](int, TDeliveryProduct &picked) {
            picked = product(itemId);
            return true;
        };
        QString chosen;
        EXPECT_TRUE(s.SelectDeliveryItem(chosen));
        return chosen;
    }

    TReceiveHUEntry entry(const QString &item, const QString &weight, const QString &qty,
                          const std::string &pallet = "RHPAL1")
    {
        return TReceiveHUEntry{QString::fromStdString(binNo(recvBin)), QString::fromStdString(pallet), item, weight,
                               qty};
    }

    // One unit of the picked item received on another workstation's session and query.
    void receiveElsewhere(TCore &other, TPgQuery &q, const TDeliveryProduct &picked, const TReceiveHUEntry &unit)
    {
        // The product comes ready-made from the caller, so nothing here touches the fixture's own
        // query. Capturing by reference is enough, as s2 ends with this call.
        TCReceiveHU s2(other, q, TReceiveMode::ByPallet);
        s2.DeliveryID = delivery;
        s2.POID = poid;
        s2.OnPickItem = [&](int, TDeliveryProduct &p) {
            p = picked;
            return true;
        };
        QString chosen;
        s2.SelectDeliveryItem(chosen);
        s2.ReceiveHU(unit);
    }

    // Counts live units; one that has moved to huarchive is not included.
    int unitsOfDelivery() { return scalarInt("select count(*) from huheader where deliveryid = " + num(delivery)); }
    int journalRows() { return scalarInt("select count(*) from deliveryline where deliveryid = " + num(delivery)); }
    int received(int intakeLineId)
    {
        return scalarInt("select receivedqty from intakeline where intakelineid = " + num(intakeLineId));
    }
    int spooled()
    {
        return scalarInt("select count(*) from labelspool where templateid in (select templateid from labeltemplates "
                         "where templatedesc like 'RH%')");
    }

    int b = 0, recvArea = 0, recvBin = 0, putaway = 0, ambient = 0, bulky = 0, itemA = 0, itemB = 0, client = 0,
        poid = 0, lineA = 0, delivery = 0;
    // Exists as long as the fixture, so message boxes are already scripted when SetUp runs.
    ScopedScriptedMessages messages;
};

} // namespace receivehu_test
