/*
 * Prints despatch labels for single DUs, whole orders and pallets against a seeded test database
 * and checks the merged text that reaches the spool. SetUp writes a fixed set of orders, DUs and
 * stock rows through testdb, and cleanUp removes it by key range and name before and after each
 * test. The seeded templates spell out their tokens as ;token=[token], so labels() can fetch the
 * decoded jobs and value() can pick single tokens out of them. Expected sequence numbers and
 * counts follow from the seeded DUs, so changing the seed data changes them too.
 */
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/shell/udmMain.h"
#include "core/util/uComputerName.h"
#include "core/util/uStrings.h"
#include "labels/uDataStringList.h"
#include "labels/uOrderLabels.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "pgtest.h"
#include "testdb.h"
#include "testvalues.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Orders SOL1 (seven DUs), SOL2 (two live DUs and an archived one, on pallet SOLP1 with
// SOL1's first DU and SOL3's unconfirmed one), SOL3 and SOL4 (without templates; the DU
// SOL-MX holds lines of both). Keys in 9770xx-9773xx and "SOL" names, removed afterwards.
class OrderLabelsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        gCore->User().FUID = 4771;
        query = std::make_unique<TPgQuery>(&dm->dbMain(), nullptr);
        SetLocalComputerNameOverride("SOL-STATION");
        // Rows left by a run that stopped before TearDown would clash with the fixed keys below.
        cleanUp();
        // SOL2 appears in DU numbers only: their order carries the number 789, which is what
        // PrintOrderLabels has to be given and what the EAN data pads with zeros.
        std::string sql =
            "insert into labelprinters (printercode, printername, hostname, printport) values "
            "('SOL_P1', 'SOL printer', 'sol-host', '9501');"
            "insert into clients (clientid, clientno, clientname, clientdesc) values (977001, 'SOLC', ' SOL client ', 'SOL');"
            "insert into customers (customerid, clientid, customerno, customerdesc) values (977001, 977001, 'SOL', 'SOL');"
            "insert into productmaster (productid, departmentno, typeno, styleno, styledesc, colourcode, colourdesc, "
            "sizedesc, skuno, packqty, techindex, productlength) values "
            "(977001, 'D1', 'T1', 'STY1', 'Crew', 'BL', 'Blue', 'Small', 'SOL-A', 6, 'TI', 30.4), "
            "(977002, 'D1', 'T1', 'STY1', 'Crew', 'BL', 'Blue', 'Medium', 'SOL-B', 6, 'TI', 30.6);"
            "insert into items (itemid, productid, customerid, itematt1) values (977001, 977001, 977001, 'A1'), "
            "(977002, 977002, 977001, 'A1');"
            "insert into orderheader (orderid, orderno, destno, destref, destname1, note1, shipfromdate, reference1) "
            "values (977001, 'SOL1', 'C1', ' R1 ', 'Shop one', 'first;second', '2026-05-04', 'ref-a'), "
            "(977002, '789', 'C2', 'R2', 'Shop two', null, null, null), (977003, 'SOL3', 'C3', 'R3', '', null, null, null), "
            "(977004, 'SOL4', 'C4', 'R4', '', null, null, null);"
            "insert into orderline (orderlineid, orderid, ref1) values (977011, 977001, 'L1'), (977021, 977002, 'L2'), "
            "(977022, 977002, 'L2'), (977031, 977003, 'L3'), (977041, 977004, 'L4');";
        // DU k has the key 977100 + k and uses k as both weight and quantity, so a mixed-up DU
        // shows in the values: SOL1-03 weighs 3 and holds 3 units. Only the first one is on pallet
        // SOLP1.
        for (int k = 1; k <= 7; ++k)
            sql += "insert into huheader (huid, huno, hutypeid, confirmdate, huweight, palletno) values (" +
                   S(977100 + k) + ", 'SOL1-0" + S(k) + "', 4, now(), " + S(k) + ", " + (k == 1 ? "'SOLP1'" : "null") +
                   "); insert into huline (hulineid, huid, itemid, unitqty, orderlineid) values (" + S(977100 + k) +
                   ", " + S(977100 + k) + ", 977001, " + S(k) + ", 977011);";
        // SOL2-A2 lies between its live neighbours by number but exists only in huarchive. Its
        // contents come from stockadjustments: the -4 with reason 300 is the despatched quantity,
        // expected as 4 on the label, while the 9 with reason 100 must not count.
        sql += "insert into huheader (huid, huno, hutypeid, confirmdate, huweight, trackingno, palletno) values "
               "(977201, 'SOL2-A1', 4, now(), 12.5, 'TRK1', 'SOLP1'), (977203, 'SOL2-A3', 4, now(), 1, null, 'SOLP1'), "
               "(977301, 'SOL-MX', 4, now(), 1, null, null), (977302, 'SOL3-U', 4, null, 1, null, 'SOLP1');"
               "insert into huline (hulineid, huid, itemid, unitqty, orderlineid) values "
               "(977201, 977201, 977001, 2, 977021), (977202, 977201, 977002, 3, 977022), "
               "(977203, 977203, 977001, 1, 977021), (977301, 977301, 977001, 1, 977031), "
               "(977302, 977301, 977001, 1, 977041), (977303, 977302, 977001, 1, 977031);"
               "insert into huarchive (huid, huno, hutypeid, huweight, palletno) values (977202, 'SOL2-A2', 4, 2, 'SOLP1');"
               "insert into stockadjustments (tranid, trandate, reasonid, huid, itemid, unitqty, orderlineid) values "
               "(977001, now(), 300, 977202, 977001, -4, 977021), (977002, now(), 100, 977202, 977001, 9, 977021)";
        testdb::exec(sql);
        // The templates come before the ordertemplates rows, which need their generated ids. SOL1
        // gets one template, 789 gets both and SOL3 and SOL4 get none, so each DU of 789 yields
        // two jobs.
        ta = addTemplate("SOL A", 1);
        tb = addTemplate("SOL B", 1);
        testdb::exec("insert into ordertemplates (orderid, templateid) values (977001, " + S(ta) + "), (977002, " +
                     S(ta) + "), (977002, " + S(tb) + ")");
    }

    void TearDown() override
    {
        // Covers a test that stops at a failed assertion between starting and ending its own
        // transaction.
        if (query->Connection()->InTransaction())
            RollbackQuietly(*query);
        // query points at dm's connection and must be gone before dm is.
        query.reset();
        cleanUp();
        SetLocalComputerNameOverride(QString());
        dm.reset();
    }

    // The rows picked through mine are deleted before labeltemplates, because the subquery is
    // evaluated anew in each statement and would find no ids once the templates are gone. The
    // other tables likewise go from dependent rows to the rows they refer to.
    static void cleanUp()
    {
        const std::string mine = "(select templateid from labeltemplates where templatedesc like 'SOL %')";
        testdb::exec("delete from labelspool where templateid in " + mine +
                     "; delete from labelroutes where templateid in " + mine +
                     "; delete from ordertemplates where templateid in " + mine +
                     "; delete from labeltemplates where templatedesc like 'SOL %'"
                     "; delete from labelprinters where printercode like 'SOL%'"
                     "; delete from systemkeys where key_name = 'PREVENT_DUCONF_NO_DESP_LABELS'"
                     "; delete from stockadjustments where tranid between 977000 and 977099"
                     "; delete from huline where huid between 977000 and 977399"
                     "; delete from huheader where huid between 977000 and 977399"
                     "; delete from huarchive where huid between 977000 and 977399"
                     "; delete from orderline where orderlineid between 977000 and 977099"
                     "; delete from orderheader where orderid between 977000 and 977099"
                     "; delete from items where itemid between 977000 and 977099"
                     "; delete from productmaster where productid between 977000 and 977099"
                     "; delete from customers where customerid = 977001; delete from clients where clientid = 977001");
    }

    // Builds a text such as ;orderno=[orderno];destref=[destref]; where the final semicolon closes
    // the last token for value(). It is stored as hex and routed to SOL_P1 from the test station,
    // without which a print would find no printer.
    int addTemplate(const std::string &desc, int enabled)
    {
        std::string body;
        for (const char *token : {"orderno", "destref", "destname1", "note1", "shipfromdate", "reference1",
                                  "couriername", "huno", "trackingno", "seqno", "destref-seqno", "ducount", "duqty",
                                  "huweight", "dimcode", "skuno", "sizedesc", "packqty", "refno", "clientname",
                                  "clientno", "itematt1", "eandata", "packtype", "styleno", "sku_1", "qty_1",
                                  "length_1", "sku_2", "qty_2", "sku_3"})
            body += std::string(";") + token + "=[" + token + "]";
        body += ";";
        const int id = Int("insert into labeltemplates (templatedesc, templatetype, enabled, data) values ('" + desc +
                           "', 'DESPATCH', " + S(enabled) + ", '" + StrToHex(QString::fromStdString(body)).toStdString() +
                           "') returning templateid");
        testdb::exec("insert into labelroutes (printedfrom, templateid, printercode) values ('SOL-STATION', " + S(id) +
                     ", 'SOL_P1')");
        return id;
    }

    // Deletes before inserting, so a second call in one test replaces the setting instead of
    // adding another row.
    void prevent(bool on)
    {
        testdb::exec("delete from systemkeys where key_name = 'PREVENT_DUCONF_NO_DESP_LABELS'; insert into systemkeys "
                     "(key_name, key_type, key_value) values ('PREVENT_DUCONF_NO_DESP_LABELS', 'B', '" +
                     std::string(on ? "1" : "0") + "')");
    }

    // The template's labels, decoded, in the order they were queued.
    std::vector<std::string> labels(int templateID)
    {
        // The jobs arrive as one string joined by #, so label texts in these tests must not
        // contain that character. Without jobs, coalesce gives an empty string rather than null.
        const std::string all = testdb::scalar(
            "select coalesce(string_agg(convert_from(decode(data, 'hex'), 'WIN1252'), '#' order by spoolid), '') "
            "from labelspool where templateid = " + S(templateID));
        std::vector<std::string> out;
        // The check for an empty string makes a template without jobs yield an empty vector, where
        // a plain split would give one empty label. For A#B the first round takes A and moves on
        // to position 2; the second finds no further # and takes the rest.
        for (size_t from = 0; !all.empty() && from <= all.size();) {
            const size_t to = all.find('#', from);
            out.push_back(all.substr(from, to == std::string::npos ? std::string::npos : to - from));
            if (to == std::string::npos)
                break;
            from = to + 1;
        }
        return out;
    }

    static std::string value(const std::string &label, const std::string &token)
    {
        // The leading semicolon keeps seqno from matching inside destref-seqno.
        const std::string key = ";" + token + "=";
        const size_t at = label.find(key);
        if (at == std::string::npos)
            return "<none>";
        const size_t from = at + key.size();
        return label.substr(from, label.find(';', from) - from);
    }

    std::unique_ptr<TdmMain> dm;
    std::unique_ptr<TPgQuery> query;
    int ta = 0, tb = 0;
};

} // namespace

TEST_F(OrderLabelsTest, EANDataPadsPackQuantityAndOrderNumber)
{
    // The parts are a fixed 15, the SKU, the pack quantity padded to four digits, the order number
    // padded to ten and a fixed 1. Longer values are not cut: 12345678901 has eleven digits and
    // goes in whole.
    EXPECT_EQ(TCOrderLabels::BuildEANData("789", "12345", "6"), "15" "12345" "0006" "0000000789" "1");
    EXPECT_EQ(TCOrderLabels::BuildEANData("12345678901", "S", "12345"), "15S12345123456789011");
}

TEST_F(OrderLabelsTest, DULabelKnowsItsPlaceInTheOrder)
{
    TCOrderLabels order(*gCore, *query);
    // The second argument lets archived DUs in. The third, when true, lets an unconfirmed DU
    // through, as the calls for SOL3-U here and in OrdersWithoutTemplatesFollowTheSetting show.
    ASSERT_TRUE(order.PrintDULabels("SOL1-03", false, false));
    const auto third = labels(ta);
    ASSERT_EQ(third.size(), 1u);
    // Third by number among the seven DUs of SOL1; position and count are both padded to three
    // digits.
    EXPECT_EQ(value(third[0], "seqno"), "003");
    EXPECT_EQ(value(third[0], "ducount"), "007");
    EXPECT_EQ(value(third[0], "destref-seqno"), "R1-003");
    // Stored with blanks around it and trimmed before the merge, as is the client name below.
    EXPECT_EQ(value(third[0], "destref"), "R1");
    EXPECT_EQ(value(third[0], "duqty"), "3");
    EXPECT_EQ(value(third[0], "huweight"), "3.00kg");
    EXPECT_EQ(value(third[0], "note1"), "first");
    // Stored as 2026-05-04 and printed with the day first.
    EXPECT_EQ(value(third[0], "shipfromdate"), "04/05/2026");
    EXPECT_EQ(value(third[0], "reference1"), "ref-a");
    EXPECT_EQ(value(third[0], "clientname"), "SOL client");
    EXPECT_EQ(value(third[0], "refno"), "L1");
    // The product length of 30.4 is printed as a whole number.
    EXPECT_EQ(value(third[0], "length_1"), "30");
    EXPECT_EQ(value(third[0], "packtype"), "Solid");

    EXPECT_EQ(failureOf([&] { order.PrintDULabels("SOL-MX", false, false); }),
              "Cannot print a despatch label for a DU containing multiple orders.");
    EXPECT_EQ(failureOf([&] { order.PrintDULabels("SOL3-U", false, false); }), "This DU has not yet been confirmed.");
    // The text for a missing DU depends on whether archived ones were allowed: SYSERR54 with them,
    // SYSERR53 without.
    EXPECT_EQ(failureOf([&] { order.PrintDULabels("SOL-NONE", true, false); }), "SYSERR54: DU does not exist");
    EXPECT_EQ(failureOf([&] { order.PrintDULabels("SOL-NONE", false, false); }), "SYSERR53: DU does not exist.");
}

TEST_F(OrderLabelsTest, ArchivedDUsCountOnlyWhenAllowed)
{
    TCOrderLabels order(*gCore, *query);
    EXPECT_EQ(failureOf([&] { order.PrintDULabels("SOL2-A2", false, false); }), "SYSERR53: DU does not exist.");
    // Two templates: one label each.
    ASSERT_TRUE(order.PrintDULabels("SOL2-A3", false, false));
    ASSERT_TRUE(order.PrintDULabels("SOL2-A3", true, false));
    ASSERT_TRUE(order.PrintDULabels("SOL2-A2", true, false));
    // Three prints succeeded and each added one label per template, so the same index in a and b
    // stands for the same print.
    const auto a = labels(ta), b = labels(tb);
    ASSERT_EQ(a.size(), 3u);
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(a[0], b[0]);
    // Among live DUs, SOL2-A3 is second of two. With the archive allowed, SOL2-A2 moves in before
    // it, so the same DU becomes third of three.
    EXPECT_EQ(value(a[0], "seqno") + "/" + value(a[0], "ducount"), "002/002");
    EXPECT_EQ(value(a[1], "seqno") + "/" + value(a[1], "ducount"), "003/003");
    // The archived DU in its place by number, its despatched quantity positive.
    EXPECT_EQ(value(a[2], "seqno") + "/" + value(a[2], "ducount"), "002/003");
    EXPECT_EQ(value(a[2], "duqty"), "4");
    EXPECT_EQ(value(a[2], "qty_1"), "4");
    EXPECT_EQ(value(a[2], "huno"), "SOL2-A2");
}

TEST_F(OrderLabelsTest, ContentsOfTwoSKUsOfOneStyle)
{
    TCOrderLabels order(*gCore, *query);
    // The DU holds 2 of SOL-A and 3 of SOL-B, which share the style STY1. With two SKUs the SKU
    // field shows the style, the size becomes Mix and the pack type Assorted, and the EAN data is
    // built from the style as well.
    ASSERT_TRUE(order.PrintDULabels("SOL2-A1", false, false));
    const std::string du = labels(ta).at(0);
    EXPECT_EQ(value(du, "skuno"), "STY1");
    EXPECT_EQ(value(du, "sizedesc"), "Mix");
    EXPECT_EQ(value(du, "packtype"), "Assorted");
    EXPECT_EQ(value(du, "packqty"), "6");
    EXPECT_EQ(value(du, "styleno"), "STY1");
    EXPECT_EQ(value(du, "huweight"), "12.50kg");
    EXPECT_EQ(value(du, "trackingno"), "TRK1");
    EXPECT_EQ(value(du, "sku_1") + "," + value(du, "qty_1") + "," + value(du, "sku_2") + "," + value(du, "qty_2"),
              "SOL-A,2,SOL-B,3");
    // Numbered tokens past the last SKU have no value and are blanked to one space.
    EXPECT_EQ(value(du, "sku_3"), " ");
    EXPECT_EQ(value(du, "eandata"), TCOrderLabels::BuildEANData("789", "STY1", "6").toStdString());

    THUDetails d = order.GetHUDetails(977201);
    EXPECT_EQ(d.ClientNo, "SOLC");
    EXPECT_EQ(d.ItemAtt1, "A1");
    EXPECT_EQ(failureOf([&] { order.GetHUDetails(977999); }), "SYSERR33: Could not locate HU [live or archived]");
    TCDataStringList data;
    EXPECT_EQ(failureOf([&] { order.GetHULineDetails(977999, data); }),
              "SYSERR34: Could not locate HU [live or archived].");

    // The order's labels: one per DU (archived last), weights with one decimal and a bar.
    testdb::exec("delete from labelspool where templateid in (" + S(ta) + ", " + S(tb) + ")");
    ASSERT_TRUE(order.PrintOrderLabels("789"));
    const auto all = labels(tb);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(value(all[0], "huno") + value(all[1], "huno") + value(all[2], "huno"), "SOL2-A1SOL2-A3SOL2-A2");
    EXPECT_EQ(value(all[0], "huweight"), "12.5kg|");
    EXPECT_EQ(value(all[0], "dimcode"), " ");
    EXPECT_EQ(value(all[0], "couriername"), " ");
    // An order print numbers the archived DU after the live ones, 003/003, whereas printing that
    // DU by itself places it by number, 002/003.
    EXPECT_EQ(value(all[2], "seqno") + "/" + value(all[2], "ducount"), "003/003");
    EXPECT_EQ(failureOf([&] { order.PrintOrderLabels("SOL-NONE"); }), "SYSERR53: Order does not exist");
}

TEST_F(OrderLabelsTest, OrdersWithoutTemplatesFollowTheSetting)
{
    TCOrderLabels order(*gCore, *query);
    // cleanUp has removed the setting, so this is the case without a row. It ends like the setting
    // switched off: nothing is raised and the result is false.
    EXPECT_FALSE(order.PrintOrderLabels("SOL3"));
    prevent(true);
    EXPECT_EQ(failureOf([&] { order.PrintOrderLabels("SOL3"); }), "No despatch labels were selected for order SOL3.");
    // With true as third argument the unconfirmed DU passes the confirmation check and gets as far
    // as the missing templates.
    EXPECT_EQ(failureOf([&] { order.PrintDULabels("SOL3-U", false, true); }),
              "No despatch labels were selected for order SOL3.");
    prevent(false);
    EXPECT_FALSE(order.PrintDULabels("SOL3-U", false, true));
}

TEST_F(OrderLabelsTest, PalletLabelsGoOrderByOrder)
{
    TCOrderLabels order(*gCore, *query);
    // SOL1, then 789 with two templates; SOL3 has none.
    ASSERT_TRUE(order.PrintPalletLabels("SOLP1"));
    const auto a = labels(ta);
    // One label for SOL1 and three for 789. SOL3-U adds none, since its order has no template and
    // the setting is absent.
    ASSERT_EQ(a.size(), 4u);
    // Position and count refer to the pallet, not to the order: SOL1 has seven DUs but just one on
    // SOLP1, hence 001/001.
    EXPECT_EQ(value(a[0], "huno") + " " + value(a[0], "seqno") + "/" + value(a[0], "ducount"), "SOL1-01 001/001");
    EXPECT_EQ(value(a[1], "huno") + " " + value(a[1], "seqno") + "/" + value(a[1], "ducount"), "SOL2-A1 001/003");
    EXPECT_EQ(value(a[2], "huno") + " " + value(a[2], "seqno") + "/" + value(a[2], "ducount"), "SOL2-A3 002/003");
    EXPECT_EQ(value(a[3], "huno") + " " + value(a[3], "seqno") + "/" + value(a[3], "ducount"), "SOL2-A2 003/003");
    // A DU enters with the quantity of its first SKU; no references on pallet labels.
    EXPECT_EQ(value(a[1], "duqty"), "2");
    EXPECT_EQ(value(a[0], "reference1"), " ");
    EXPECT_EQ(labels(tb).size(), 3u);

    // Refused for SOL3: nothing of the pallet stays queued.
    testdb::exec("delete from labelspool where templateid in (" + S(ta) + ", " + S(tb) + ")");
    prevent(true);
    EXPECT_EQ(failureOf([&] { order.PrintPalletLabels("SOLP1"); }), "No despatch labels were selected for order SOL3.");
    EXPECT_TRUE(labels(ta).empty());
    // No transaction was open before the call, so the one used for the pallet must also be closed
    // when the print fails; left open, it would take in whatever this connection does next.
    EXPECT_FALSE(query->Connection()->InTransaction());
    EXPECT_EQ(failureOf([&] { order.PrintPalletLabels("SOL-P9"); }), "SYSERROR54: Pallet does not exist");
}

TEST_F(OrderLabelsTest, JoinsTheCallersTransactionAndADisabledTemplateQueuesNothing)
{
    TCOrderLabels order(*gCore, *query);
    order.SpoolUID = 31;
    // With a transaction already open, PrintDULabels leaves its end to the caller: the refusal for
    // SOL-MX keeps it open, and the SOL1-02 job queued before that survives to the commit below.
    StartQueryTransaction(*query, false);
    ASSERT_TRUE(order.PrintDULabels("SOL1-02", false, false));
    EXPECT_EQ(failureOf([&] { order.PrintDULabels("SOL-MX", false, false); }),
              "Cannot print a despatch label for a DU containing multiple orders.");
    EXPECT_TRUE(query->Connection()->InTransaction());
    EndQueryTransaction(*query, true);
    // The job carries the SpoolUID set above instead of the logged-in user 4771.
    EXPECT_EQ(Int("select count(*) from labelspool where createuid = 31 and templateid = " + S(ta)), 1);

    testdb::exec("update labeltemplates set enabled = 0 where templateid = " + S(ta));
    // The result is true although nothing is queued, because the order does have a template, if a
    // disabled one. The single label counted below is the one from the first print.
    EXPECT_TRUE(order.PrintDULabels("SOL1-02", false, false));
    EXPECT_EQ(labels(ta).size(), 1u);
}
