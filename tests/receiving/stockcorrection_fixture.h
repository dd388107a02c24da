/*
 * Prepares master data and a clerk in the database, then lets a test build the documents and stock
 * it needs and read the outcome as compact strings. SetUp makes the bin, the items and the target
 * customer and logs the clerk in. A test calls delivery first, because asnUnit, intake and unit
 * take their keys from the Delivery it returns. intakeQty, journal and journalPlace then show what
 * the tested code changed. Ids noted along the way let TearDown remove dependent rows before the
 * base fixture removes the rest.
 */
#pragma once
// Received stock of a started delivery for the correction and rejection tests: a bin, two
// items of their own clients, a target customer the clerk may choose, a visible reason,
// and deliveries with and without a notice built per test.
#include "stockfixture.h"
#include "testhelpers.h"

#include <string>

namespace stockcorrection {

using namespace stockfixture;

// The helpers write rows straight into the tables, so a test can start from any receiving state
// without running the receipt itself.
class CorrectionFixture : public StockFixture
{
protected:
    // The same numbers are written out in the SQL of SetUp and TearDown, so a change here has to
    // be made there too.
    static constexpr int kClerk = 5901;
    static constexpr int kReason = 5901;

    void SetUp() override
    {
        StockFixture::SetUp();
        buildingId = building();
        binId = bin(area(buildingId), std::nullopt, 0, "CORBIN");
        itemA = item("CORA");
        itemB = item("CORB");
        // Only the first item gets this attribute, so the two items can be told apart by more than
        // their numbers.
        testdb::exec("update items set itematt1 = 'A1' where itemid = " + num(itemA));
        const int targetItem = item("TGT");
        // The target item is made for the customer and client that come with it. Both ids are read
        // back from the new row, and the descriptions are then set to texts a test can look for.
        targetCustomer = scalarInt("select customerid from items where itemid = " + num(targetItem));
        targetClient = scalarInt("select clientid from customers where customerid = " + num(targetCustomer));
        testdb::exec("update clients set clientdesc = 'COR Target' where clientid = " + num(targetClient));
        testdb::exec("update customers set customerdesc = 'COR Target Customer' where customerid = " +
                     num(targetCustomer));
        // TearDown leaves the user and the reason in place, so a later test may find them already
        // there and the insert must tolerate that. The client link below has no such clause and is
        // deleted after each test.
        testdb::exec("insert into sysusers (uid, userno, username, usersurname) values (5901, 'COR', 'Cor', 'Clerk')"
                     " on conflict do nothing");
        testdb::exec("insert into sysusers_clients (uid, clientid) values (5901, " + num(targetClient) + ")");
        testdb::exec("insert into reasons (reasonid, reasondesc, visible) values (5901, 'COR damaged', 1)"
                     " on conflict do nothing");
        // The user id and the client link have to be in place before the clerk's clients are
        // loaded, or the target client would not be among them.
        core->User().FUID = kClerk;
        core->LoadUserClients();
    }

    void TearDown() override
    {
        const std::string hus = join(m_hus);
        // Rows that name a handling unit go first, and its lines also have to go before the items
        // they name.
        testdb::exec("delete from stockadjustments where huid in (" + hus + ")");
        testdb::exec("delete from huline where huid in (" + hus + ")");
        // A test may make the tested code create items for the fixture's customers, for instance
        // at the target customer. Those are not in m_items, so they are found through the customer
        // and removed here.
        testdb::exec("delete from items where customerid in (" + join(m_customers) + ") and itemid not in (" +
                     join(m_items) + ")");
        testdb::exec("delete from asnhuheader where asnid in (" + join(m_asns) + ")");
        testdb::exec("delete from sysusers_clients where uid = 5901");
        StockFixture::TearDown();
    }

    struct Delivery {
        // An asn of 0 means the delivery has no notice.
        int id = 0, po = 0, asn = 0;
    };

    // A started delivery of its own purchase order, with a notice when asked.
    Delivery delivery(bool notice = false, int allowOverReceive = 0)
    {
        Delivery d;
        // No client: the fixture removes its clients before the orders.
        d.po = scalarInt("insert into poheader (poid, pono, statusid) values (nextval('gen_poid'), "
                         "'CORPO' || currval('gen_poid'), 1020) returning poid");
        // The id is noted at once, so the order is known to the clean-up even if the next insert
        // throws.
        m_pos.push_back(d.po);
        if (notice) {
            d.asn = scalarInt("insert into asnheader (asnid, asnno, statusid) values (nextval('gen_asnid'), "
                              "'CORASN' || currval('gen_asnid'), 1022) returning asnid");
            m_asns.push_back(d.asn);
        }
        // Without a notice the column gets SQL null, not the 0 held in the struct, which would
        // name a notice that doesn't exist.
        d.id = scalarInt("insert into deliveryheader (deliveryid, poid, asnid, statusid, allowoverreceive) values "
                         "(nextval('gen_deliveryid'), " +
                         num(d.po) + ", " + (notice ? num(d.asn) : "null") + ", 1041, " + num(allowOverReceive) +
                         ") returning deliveryid");
        m_deliveries.push_back(d.id);
        return d;
    }

    // An announced unit of the delivery's notice.
    int asnUnit(const Delivery &d, const std::string &unitNo, const std::string &origTempNo = "")
    {
        // The delivery must have been made with a notice, since its asn becomes the parent key.
        // When no original temporary number is passed, that column is stored as null.
        return scalarInt("insert into asnhuheader (asnhuid, asnhuno, asnid, istempno, origtemphuno) values "
                         "(nextval('gen_asnhuid'), '" +
                         unitNo + "', " + num(d.asn) + ", 0, " +
                         (origTempNo.empty() ? std::string("null") : "'" + origTempNo + "'") + ") returning asnhuid");
    }

    // An intake line with received, stacked and staged all at received.
    int intake(const Delivery &d, int itemId, int ordered, int received, int asnHUID = 0)
    {
        // Without an announced unit both notice columns are null, even if the delivery has a
        // notice. For 10 ordered and 4 received the line starts with 4 received, 4 stacked and 4
        // staged, so a correction has stock to take back at each stage.
        return scalarInt("insert into intakeline (intakelineid, poid, asnid, asnhuid, deliveryid, itemid, orderedqty,"
                         " receivedqty, stackedqty, stagedqty, statusid) values (nextval('gen_intakelineid'), " +
                         num(d.po) + ", " + (asnHUID ? num(d.asn) : "null") + ", " + (asnHUID ? num(asnHUID) : "null") +
                         ", " + num(d.id) + ", " + num(itemId) + ", " + num(ordered) + ", " + num(received) + ", " +
                         num(received) + ", " + num(received) + ", 1030) returning intakelineid");
    }

    int unit(const Delivery &d, const std::string &huNo = "", int statusId = 1053)
    {
        // The unit stands in the fixture's bin and belongs to the given delivery. A test passes
        // another status or a number of its own when it needs one.
        return hu(HUSpec{binId, 1, 0, "CORPAL", std::nullopt, d.id, statusId, huNo});
    }

    // The intake line's received/stacked/staged/rejected.
    std::string intakeQty(int intakeLineId)
    {
        // The line from the example above reads 4/4/4/0 while nothing is rejected. One null
        // quantity would turn the whole text into null.
        return testdb::scalar("select receivedqty || '/' || stackedqty || '/' || stagedqty || '/' || rejectedqty "
                              "from intakeline where intakelineid = " +
                              num(intakeLineId));
    }

    // The delivery's correction rows: intake line, item, the three quantities and the user.
    std::string journal(const Delivery &d)
    {
        return testdb::scalar(
            "select string_agg(intakelineid || ':' || itemid || ':' || receivedqty || '/' || stackedqty || '/' || "
            "stagedqty || ':' || tranuid, ',' order by deliverylineid) from deliveryline where trantypeid = 109 "
            "and deliveryid = " +
            num(d.id));
    }

    // The journal row's place: building, area, bin, pallet and HU numbers.
    std::string journalPlace(const Delivery &d)
    {
        // The pallet number may be missing, and a null would drop the row from the result, so it
        // is shown as a dash.
        return testdb::scalar("select string_agg(buildingno || '|' || areano || '|' || binno || '|' || "
                              "coalesce(palletno, '-') || '|' || huno, ',' order by deliverylineid) "
                              "from deliveryline where trantypeid = 109 and deliveryid = " +
                              num(d.id));
    }

    int buildingId = 0, binId = 0, itemA = 0, itemB = 0, targetCustomer = 0, targetClient = 0;
};

} // namespace stockcorrection
