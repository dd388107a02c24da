/*
 * Prints pallet, HU, shipment and SKU labels through TCLabels against a PostgreSQL database and
 * checks the text that reaches labelspool. SetUp seeds templates that are plain lists of
 * name=value pairs, a print call fills in the placeholders, and spooled() and value() pick single
 * fields out of the queued result. The labels are written on the fixture's query while seeding and
 * checks go through testdb, so a check sees a label only once the printing transaction has
 * committed. Printing also depends on the station name, a route for that station and the printer
 * the route names, so these three are set up to match.
 */
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/shell/udmMain.h"
#include "core/util/uComputerName.h"
#include "core/util/uStrings.h"
#include "labels/uLabels.h"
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

namespace {

// Committed rows with keys in 9760xx, "STL" names and "STL " template descriptions,
// removed afterwards. Each template prints its placeholders as name=value pairs.
class StockLabelsTest : public ::testing::Test
{
protected:
    // The connection is opened before the query that works on it. cleanUp() runs ahead of the
    // inserts because the keys are fixed: rows left by an aborted run would collide with the new
    // ones or be counted twice.
    void SetUp() override
    {
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        gCore->User().FUID = 4761;
        query = std::make_unique<TPgQuery>(&dm->dbMain(), nullptr);
        // Has to equal the printedfrom value that addTemplate() writes to labelroutes, as the
        // route ties a template to its printer by station name.
        SetLocalComputerNameOverride("STL-STATION");
        cleanUp();
        // The rows are chosen for their differences. STLHU1 on STLP1 holds 4 of STL-B on the lower
        // line id and 6 of STL-A on the higher one; STLP2 carries two HUs of a delivery without an
        // ASN; STLHU4 has neither pallet nor lines. Both shipments have an adjustment for the same
        // order but differ in status, 1550 against 1525.
        testdb::exec(
            "insert into labelprinters (printercode, printername, hostname, printport) values "
            "('STL_P1', 'STL printer', 'stl-host', '9401');"
            "insert into producttypes (typeno, typedesc) values ('STLT', 'STL tops');"
            "insert into storagetypes (storagetypeid, storagetypecode) values (976001, 'HANG');"
            "insert into clients (clientid, clientno, clientname, clientdesc) values (976001, 'STL', 'STL', 'STL');"
            "insert into customers (customerid, clientid, customerno, customerdesc) values (976001, 976001, 'STL', 'STL');"
            "insert into productmaster (productid, groupno, departmentno, typeno, styleno, styledesc, colourcode, "
            "colourdesc, sizecode, sizedesc, sizesort, skuno, packqty, costprice, sellprice, productweight, "
            "productcube, seasoncode, timeperiod, suppliertype, suppliername, ref1, ref2, storagetypeid) values "
            "(976001, 'G1', 'D1', 'STLT', 'STL-ST', 'Crew', 'BL', 'Blue', 'M', 'Medium', 2, 'STL-A', 6, 3.5, 9.99, "
            "0.25, 0.002, 'S26', 'Q1', 'T', 'Acme', 'r1', 'r2', 976001), "
            "(976002, 'G1', 'D1', 'STLT', 'STL-ST', 'Crew', 'RD', 'Red', 'L', 'Large', 3, 'STL-B', 12, 3.5, 9.99, "
            "0.25, 0.002, 'S26', 'Q1', 'T', 'Acme', '', '', null);"
            "insert into items (itemid, productid, customerid) values (976001, 976001, 976001), "
            "(976002, 976002, 976001);"
            "insert into asnheader (asnid, asnno) values (976001, 'STL-ASN1');"
            "insert into deliveryheader (deliveryid, asnid) values (976001, 976001), (976002, null);"
            "insert into huheader (huid, huno, hutypeid, palletno, note1, deliveryid, huweight) values "
            "(976001, 'STLHU1', 1, 'STLP1', 'n1', 976001, 12.5), (976002, 'STLHU2', 1, 'STLP2', 'a', 976002, null), "
            "(976003, 'STLHU3', 1, 'STLP2', 'b', 976002, 1), (976004, 'STLHU4', 1, null, null, null, 2);"
            "insert into huline (hulineid, huid, itemid, unitqty) values (976001, 976001, 976002, 4), "
            "(976002, 976001, 976001, 6), (976003, 976002, 976002, 1), (976004, 976003, 976001, 1);"
            "insert into ordertypes (ordertypeid, ordertypeno, ordertypedesc) values (976001, 'STL', 'STL retail');"
            "insert into orderheader (orderid, orderno, ordertypeid) values (976001, 'STL-SO1', 976001);"
            "insert into shipments (shipmentid, shipmentdesc, shipmentref, shipmentref2, shipmentref3, statusid) "
            "values (976001, 'STL ship', 'R1', 'R2', 'R3', 1550), (976002, 'STL open', 'X', 'Y', 'Z', 1525);"
            "insert into stockadjustments (tranid, trandate, shipmentid, orderid) values "
            "(976001, now(), 976001, 976001), (976002, now(), 976002, 976001)");
        // One enabled default template per label type, so the tests can print without naming a
        // template and look up its spool rows by type.
        for (const char *type : {"PALLET", "PALLET HU", "SHIPMENT", "HU PRODUCT", "SKU"})
            templates[type] = addTemplate(type, std::string("STL ") + type, 1, 1);
    }

    void TearDown() override
    {
        // A test that stopped halfway may still hold a transaction. It has to end first, as its
        // locks could block the deletes that cleanUp() sends over another connection.
        if (query->Connection()->InTransaction())
            RollbackQuietly(*query);
        // The query points at the connection owned by dm, so it goes before dm does.
        query.reset();
        cleanUp();
        // The override is set outside the fixture object, so STL-STATION would otherwise stay in
        // force for tests that run later in the same process.
        SetLocalComputerNameOverride(QString());
        dm.reset();
    }

    static void cleanUp()
    {
        // Spool rows and routes are found through this subselect on the template description, so
        // they must be deleted while the templates still exist. After that, dependent rows go
        // before the rows they refer to, such as huline before huheader and items before
        // productmaster.
        const std::string mine = "(select templateid from labeltemplates where templatedesc like 'STL %')";
        testdb::exec("delete from labelspool where templateid in " + mine +
                     "; delete from labelroutes where templateid in " + mine +
                     "; delete from labeltemplates where templatedesc like 'STL %'"
                     "; delete from labelprinters where printercode like 'STL%'"
                     "; delete from stockadjustments where tranid between 976000 and 976099"
                     "; delete from shipments where shipmentid between 976000 and 976099"
                     "; delete from orderheader where orderid = 976001; delete from ordertypes where ordertypeid = 976001"
                     "; delete from huline where huid between 976000 and 976099"
                     "; delete from huroute where huid between 976000 and 976099"
                     "; delete from huheader where huid between 976000 and 976099"
                     "; delete from deliveryheader where deliveryid between 976000 and 976099"
                     "; delete from asnheader where asnid = 976001"
                     "; delete from items where itemid between 976000 and 976099"
                     "; delete from productmaster where productid between 976000 and 976099"
                     "; delete from customers where customerid = 976001; delete from clients where clientid = 976001"
                     "; delete from storagetypes where storagetypeid = 976001"
                     "; delete from producttypes where typeno = 'STLT'");
    }

    // Other defaults of the type are switched off while the test runs.
    int addTemplate(const std::string &type, const std::string &desc, int isDefault, int enabled,
                    const std::string &text = "")
    {
        // A text passed in replaces the standard body. The standard body starts each pair with a
        // semicolon and one more closes the last pair, so value() finds a delimiter on both sides
        // of every field.
        std::string body = text;
        if (body.empty())
            for (const char *token : {"palletno", "deliveryid", "asnno", "hucount", "huno", "note1", "colourcode",
                                      "shipmentdesc", "ordertypedesc", "shipmentref1", "shipmentref3", "huweight",
                                      "unitqty", "routedesc", "skuno", "depno", "stcode", "typeno", "typedesc",
                                      "packqty", "groupno", "sizesort", "sellprice", "ref2"})
                body += std::string(";") + token + "=[" + token + "]";
        body += ";";
        // The body is stored as hex, the same form in which spooled() finds the finished label.
        const int id = Int("insert into labeltemplates (templatedesc, templatetype, isdefault, enabled, data) values ('" +
                           desc + "', '" + type + "', " + S(isDefault) + ", " + S(enabled) + ", '" +
                           StrToHex(QString::fromStdString(body)).toStdString() + "') returning templateid");
        // Without a route from this station the template would have no printer to go to. STL_P1 is
        // the printer inserted by SetUp.
        testdb::exec("insert into labelroutes (printedfrom, templateid, printercode) values ('STL-STATION', " + S(id) +
                     ", 'STL_P1')");
        return id;
    }

    // The labels of a template, decoded, "|" between them.
    std::string spooled(int templateID)
    {
        // Ordered by spoolid, so labels come back in the order they were queued. The coalesce
        // turns "no rows" into an empty string, which the tests use to assert that nothing was
        // printed.
        return testdb::scalar("select coalesce(string_agg(convert_from(decode(data, 'hex'), 'WIN1252'), '|' order by "
                              "spoolid), '') from labelspool where templateid = " + S(templateID));
    }

    // The value of one placeholder in a decoded label.
    static std::string value(const std::string &label, const std::string &token)
    {
        // The leading semicolon makes the whole name match, not the tail of a longer one. In
        // ";huno=STLHU1;note1=n1;" the key ";huno=" is found at 0, the value starts at 6 and ends
        // before the next semicolon, giving "STLHU1".
        const std::string key = ";" + token + "=";
        const size_t at = label.find(key);
        // A missing field gives a marker of its own, so it can't be mistaken for a field that
        // printed empty.
        if (at == std::string::npos)
            return "<none>";
        const size_t from = at + key.size();
        return label.substr(from, label.find(';', from) - from);
    }

    std::unique_ptr<TdmMain> dm;
    std::unique_ptr<TPgQuery> query;
    // Template id by label type, filled by SetUp.
    std::map<std::string, int> templates;
};

} // namespace

TEST_F(StockLabelsTest, PalletSummaryAndHULabels)
{
    TCLabels labels(*gCore, *query);
    EXPECT_TRUE(labels.PrintPalletSummaryLabel("STLP1"));
    EXPECT_TRUE(labels.PrintPalletSummaryLabel("STLP2"));
    const std::string summaries = spooled(templates["PALLET"]);
    // STLP1 was printed first, so its label stands before the separator and the one for STLP2
    // after it.
    const std::string one = summaries.substr(0, summaries.find('|')), two = summaries.substr(summaries.find('|') + 1);
    // Placeholders without a value print as one blank.
    EXPECT_EQ(value(one, "huno"), " ");
    EXPECT_EQ(value(one, "deliveryid"), "976001");
    EXPECT_EQ(value(one, "asnno"), "STL-ASN1");
    EXPECT_EQ(value(one, "hucount"), "1");
    // Both HUs on STLP2 belong to delivery 976002 and that delivery has no ASN, yet the two fields
    // read "multi". STLP1, with its single HU, shows the actual values.
    EXPECT_EQ(value(two, "deliveryid"), "multi");
    EXPECT_EQ(value(two, "asnno"), "multi");
    EXPECT_EQ(value(two, "hucount"), "2");

    EXPECT_TRUE(labels.PrintPalletHULabels("STLP1"));
    // One label per HU, the colour of the line entered first.
    const std::string hu = spooled(templates["PALLET HU"]);
    // No separator means exactly one label, although STLHU1 has two lines.
    EXPECT_EQ(hu.find('|'), std::string::npos);
    EXPECT_EQ(value(hu, "huno"), "STLHU1");
    EXPECT_EQ(value(hu, "palletno"), "STLP1");
    EXPECT_EQ(value(hu, "note1"), "n1");
    EXPECT_EQ(value(hu, "colourcode"), "RD");

    // The two methods word the same refusal differently: only the HU label message ends in a full
    // stop.
    EXPECT_EQ(failureOf([&] { labels.PrintPalletSummaryLabel("STL-P9"); }), "Pallet STL-P9 does not exist");
    EXPECT_EQ(failureOf([&] { labels.PrintPalletHULabels("STL-P9"); }), "Pallet STL-P9 does not exist.");
    // Neither the successful prints nor the two failures may leave a transaction open on the
    // shared connection.
    EXPECT_FALSE(query->Connection()->InTransaction());
}

TEST_F(StockLabelsTest, HUProductLabelSummarisesItsProducts)
{
    TCLabels labels(*gCore, *query);
    EXPECT_TRUE(labels.PrintHUProductLabels("STLHU1", ""));
    const std::string label = spooled(templates["HU PRODUCT"]);
    // The two lines carry different SKUs, so the field collapses to "Mix", while the department
    // below is D1 on both and stays as it is.
    EXPECT_EQ(value(label, "skuno"), "Mix");
    EXPECT_EQ(value(label, "depno"), "D1");
    EXPECT_EQ(value(label, "huweight"), "12.50 kg");
    // The sum over both lines, 4 + 6.
    EXPECT_EQ(value(label, "unitqty"), "10");
    // Completely empty here, unlike huno on the pallet summary, which prints one blank.
    EXPECT_EQ(value(label, "routedesc"), "");
    // STL-B is read last: its storage type is empty.
    EXPECT_EQ(value(label, "stcode"), "Mix");
    // The pack quantities are 6 and 12, but this field shows neither "Mix" nor a sum: it is the 12
    // of STL-B.
    EXPECT_EQ(value(label, "packqty"), "12");
    EXPECT_EQ(value(label, "typedesc"), "STL tops");

    // By description, and a single product: its own values.
    const int byDesc = addTemplate("HU PRODUCT", "STL named", 0, 1);
    // The description is matched without regard to case, and it selects a template that isn't the
    // default of its type.
    EXPECT_TRUE(labels.PrintHUProductLabels("STLHU3", "stl NAMED"));
    const std::string named = spooled(byDesc);
    EXPECT_EQ(value(named, "skuno"), "STL-A");
    EXPECT_EQ(value(named, "stcode"), "HANG");
    EXPECT_EQ(value(named, "huweight"), "1.00 kg");

    EXPECT_EQ(failureOf([&] { labels.PrintHUProductLabels("STL-NONE", ""); }), "HU STL-NONE does not exist.");
    // STLHU4 exists but is empty, which is reported differently from an unknown HU.
    EXPECT_EQ(failureOf([&] { labels.PrintHUProductLabels("STLHU4", ""); }), "No lines found for HU STLHU4.");
}

TEST_F(StockLabelsTest, StorageTypeSummaryDependsOnWhatIsReadFirst)
{
    struct Case
    {
        QStringList values;
        QString summary;
    };
    // An empty summary counts as nothing read yet. With "" then "HANG" the second value simply
    // replaces it, but with "HANG" then "" the values differ and give "Mix". Once "Mix" is reached
    // it stays, as A, B, A shows.
    for (const Case &c : {Case{{"", "HANG"}, "HANG"}, Case{{"HANG", ""}, "Mix"}, Case{{"HANG", "HANG"}, "HANG"},
                          Case{{"A", "B", "A"}, "Mix"}, Case{{"", ""}, ""}}) {
        QString summary;
        for (const QString &v : c.values)
            TCLabels::Summarise(summary, v);
        EXPECT_EQ(summary, c.summary) << c.values.join(',').toStdString();
    }
}

TEST_F(StockLabelsTest, ShipmentAndSKULabels)
{
    TCLabels labels(*gCore, *query);
    EXPECT_TRUE(labels.PrintShipmentLabel(976001));
    const std::string shipment = spooled(templates["SHIPMENT"]);
    EXPECT_EQ(value(shipment, "shipmentdesc"), "STL ship");
    EXPECT_EQ(value(shipment, "ordertypedesc"), "STL retail");
    EXPECT_EQ(value(shipment, "shipmentref1"), "R1");
    EXPECT_EQ(value(shipment, "shipmentref3"), "R3");
    // This shipment has an adjustment and an order type just like the first, so what sets it apart
    // is its status of 1525.
    EXPECT_EQ(failureOf([&] { labels.PrintShipmentLabel(976002); }), "SYSERR969: Shipment not found.");

    EXPECT_TRUE(labels.PrintSKULabel("STL-A"));
    const std::string sku = spooled(templates["SKU"]);
    EXPECT_EQ(value(sku, "groupno"), "G1");
    EXPECT_EQ(value(sku, "typedesc"), "STL tops");
    EXPECT_EQ(value(sku, "sizesort"), "2");
    // The price 9.99 is printed with four decimals.
    EXPECT_EQ(value(sku, "sellprice"), "9.9900");
    EXPECT_EQ(value(sku, "ref2"), "r2");
    EXPECT_EQ(failureOf([&] { labels.PrintSKULabel("STL-X"); }), "SYSERR696: Product not found for SKU STL-X.");
}

TEST_F(StockLabelsTest, JoinsTheCallersTransactionAndRollsBackItsOwn)
{
    TCLabels labels(*gCore, *query);
    // Inside the caller's transaction: nothing is committed or rolled back.
    StartQueryTransaction(*query, false);
    // The print succeeds but must leave the commit to the caller, whose transaction is already
    // open.
    EXPECT_TRUE(labels.PrintSKULabel("STL-A"));
    EXPECT_EQ(failureOf([&] { labels.PrintSKULabel("STL-X"); }), "SYSERR696: Product not found for SKU STL-X.");
    // Still open after the failed print: an error must not end a transaction that the labels
    // didn't start.
    EXPECT_TRUE(query->Connection()->InTransaction());
    EXPECT_EQ(spooled(templates["SKU"]), ""); // not yet visible to others
    // Ends the transaction without a commit, so the label queued above disappears, as the next
    // check confirms.
    EndQueryTransaction(*query, false);
    EXPECT_EQ(spooled(templates["SKU"]), "");

    // Its own transaction: a failure after some labels were written leaves none.
    testdb::exec("insert into labelroutes (printedfrom, templateid, printercode) values ('STL-STATION', " +
                 S(templates["PALLET HU"]) + ", 'STL_GONE')");
    // STLP2 has two HUs and the template now has two routes, one to STL_P1 and one to a printer
    // that isn't in labelprinters. The failure has to undo the whole print, including anything
    // queued for the valid printer.
    EXPECT_EQ(failureOf([&] { labels.PrintPalletHULabels("STLP2"); }),
              "SYSERR: PRNF - Default printer(s) not found. Contact your systems administrator.");
    EXPECT_FALSE(query->Connection()->InTransaction());
    EXPECT_EQ(spooled(templates["PALLET HU"]), "");

    // A disabled template: True, and nothing queued.
    testdb::exec("update labeltemplates set enabled = 0 where templateid = " + S(templates["SKU"]));
    EXPECT_TRUE(labels.PrintSKULabel("STL-A"));
    EXPECT_EQ(spooled(templates["SKU"]), "");
}
