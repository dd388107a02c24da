/*
 * Feeds comma-separated lines to three import methods and checks both what the import reports and
 * what it stores. A test writes its lines as a numbered log file of one file type, runs that file,
 * compares the outcome text of the lines or of the file, then reads the tables. The 'Line' types
 * report on each line and keep the good ones, while the 'File' type succeeds or fails as one unit.
 * Apart from order 4711, rows are recognised for cleanup by fixed ids and ZV prefixes, so new test
 * data has to follow them.
 */
#include "formatfixture.h"

namespace {

using testvalues::Int;

// Location type 94201 "SUPPLIERS"; supplier ZVS1; customers ZVK1 (94201) and ZVK2 (94202)
// of client 94201; product ZVP1 (style ZVST1). File types 94201 (base data), 94202
// (suppliers), 94203 (purchase orders); files from 94211.
class ZOVTest : public FormatFileTest
{
protected:
    // saveKeys runs before TearDown because TearDown ends with restoreKeys. TearDown then removes
    // what an interrupted run left behind, which could collide with the fixed ids inserted next.
    // openImport waits until the rows are in.
    void SetUp() override
    {
        saveKeys({"DEFAULT_LOCATIONTYPEID"});
        TearDown();
        // The default location type is set to 1, not 94201, so a supplier stored under 94201 shows
        // that the type was found through its description SUPPLIERS.
        testdb::exec(
            "insert into labeltemplates (templateid, templatedesc, templatetype, isdefault) values (94201, 'ZV "
            "despatch', "
            "'DESPATCH', 1);"
            "insert into locationtypes (locationtypeid, locationtypedesc, createuid) values (94201, 'SUPPLIERS', 0);"
            "insert into locations (locationid, locationtypeid, locationno, locationname1) values (94201, 94201, "
            "'ZVS1', 'S');"
            "insert into clients (clientid, clientno, clientname, clientdesc) values (94201, 'ZVC', 'Z', 'Z');"
            "insert into customers (customerid, clientid, customerno, customerdesc) values (94201, 94201, 'ZVK1', "
            "'K'), "
            "(94202, 94201, 'ZVK2', 'K');"
            "insert into productmaster (productid, skuno, styleno, styledesc) values (942001, 'ZVP1', 'ZVST1', 'Kept');"
            "delete from systemkeys where key_name = 'DEFAULT_LOCATIONTYPEID';"
            "insert into systemkeys (key_name, key_type, key_value) values ('DEFAULT_LOCATIONTYPEID', 'General', '1');"
            "insert into filetypeheader (filetypeid, filetypedesc, processtype, methodname) values "
            "(94201, 'ZOV BASE', 'Line', 'ProcessLineZOVBaseData'), (94202, 'ZOV SUP', 'Line', "
            "'ProcessLineZOVSuppliers'), "
            "(94203, 'ZOV PO', 'File', 'ProcessFileZOVPO')");
        openImport();
    }
    void TearDown() override
    {
        closeImport();
        // Children go before parents, and the lookups need that order too: order lines, items and
        // location templates are found through subqueries on the rows deleted right after them.
        // Order 4711 is named separately because it lacks the ZV prefix.
        testdb::exec(
            "delete from intakeline where poid in (select poid from poheader where posource = 'MFGPRO' and (pono like "
            "'ZV%' or pono = '4711'));"
            "delete from poheader where posource = 'MFGPRO' and (pono like 'ZV%' or pono = '4711');"
            "delete from items where productid in (select productid from productmaster where skuno like 'ZV%');"
            "delete from productmaster where skuno like 'ZV%';"
            "delete from producttypes where typeno like 'ZVT%';"
            "delete from departments where departmentno like 'ZVD%';"
            "delete from locationtemplates where locationid in (select locationid from locations where locationno like "
            "'ZVS%');"
            "delete from locations where locationno like 'ZVS%';"
            "delete from locationtypes where locationtypeid = 94201;"
            "delete from labeltemplates where templateid = 94201;"
            "delete from customers where customerid in (94201, 94202);"
            "delete from clients where clientid = 94201;"
            "delete from logdetail where logfileid between 94211 and 94299;"
            "delete from logfiles where logfileid between 94211 and 94299;"
            "delete from filetypeheader where filetypeid between 94201 and 94203");
        restoreKeys();
    }
    std::string po(const char *poNo)
    {
        // Folds the attributes that are the same for all orders into one true or false, then
        // appends the values that differ. In SQL a null operand makes the whole concatenation
        // null, so the delivery date, which may be blank, is turned into '-'. The expected client
        // is the lowest id in the table, not necessarily 94201. The inner joins find nothing
        // unless the order has a line with an item.
        return testdb::scalar(
            "select (h.clientid = (select min(clientid) from clients) and h.locationid = 94201 and h.createuid = 0 "
            "and h.allowpoupdate = 1 and h.allowasnupdate = 0 and h.allowmanupdate = 0 and h.blanketpo = 0 "
            "and h.statusid = 1020 and h.posource = 'MFGPRO' and i.productid = 942001 and i.itematt1 is null "
            "and i.itematt3 is null)::text || '|' || h.podesc || '/' || h.ref1 || '/' || h.ref2 || '/' || "
            "coalesce(to_char(h.deliverydate, 'YYYY-MM-DD HH24:MI:SS'), '-') || '/' || i.customerid || '/' || "
            "l.orderedqty || '/' || l.inputline from poheader h join intakeline l on l.poid = h.poid join items i on "
            "i.itemid = l.itemid where h.pono = '" +
            std::string(poNo) + "'");
    }
};

TEST_F(ZOVTest, BaseDataFindsProductsByStyle)
{
    logFile(94211,
            {QStringLiteral("ZVP2,G1,ZVD1,Dept one,ZVT1,ZVST2,New style,RED,M"),
             QStringLiteral("ZVP3,G2,ZVD1,,,ZVST1,Second SKU,BLU,L"), QStringLiteral(""), QStringLiteral("ZVP4,,ZVD1"),
             QStringLiteral("ZVP4,,ZVD1,,,ZVST4"), QStringLiteral("ZVP4,,,,,ZVST4,Desc")},
            94201);
    run(94211);
    EXPECT_EQ(line(94211, 1), "1011 - -");
    EXPECT_EQ(line(94211, 2), "1011 - -");
    EXPECT_EQ(line(94211, 3), "1012 SKU cannot be blank. -");
    // This line lacks both style number and description; only the style number is reported because
    // the first failed check ends the line.
    EXPECT_EQ(line(94211, 4), "1012 Style number cannot be blank. SKU=ZVP4");
    EXPECT_EQ(line(94211, 5), "1012 Style description cannot be blank. SKU=ZVP4 STYLENO=ZVST4");
    EXPECT_EQ(line(94211, 6), "1012 Department cannot be blank. SKU=ZVP4 STYLENO=ZVST4");
    EXPECT_EQ(
        testdb::scalar("select skuno || '/' || groupno || '/' || departmentno || '/' || typeno || '/' || styledesc "
                       "|| '/' || colourcode || '/' || sizecode || '/' || createuid from productmaster where "
                       "styleno = 'ZVST2'"),
        "ZVP2/G1/ZVD1/ZVT1/New style/RED/M/0");
    EXPECT_EQ(testdb::scalar("select typedesc from producttypes where typeno = 'ZVT1'"), "ZVT1");
    EXPECT_EQ(testdb::scalar("select departmentdesc from departments where departmentno = 'ZVD1'"), "Dept one");
    // The known style: its product updated, its SKU kept, no product for the new SKU.
    EXPECT_EQ(
        testdb::scalar("select skuno || '/' || styledesc || '/' || colourcode || '/' || sizecode || '/' || groupno "
                       "from productmaster where productid = 942001"),
        "ZVP1/Second SKU/BLU/L/G2");
    EXPECT_EQ(Int("select count(*) from productmaster where skuno in ('ZVP3', 'ZVP4')"), 0);
}

TEST_F(ZOVTest, SuppliersAreLocationsOfTheirType)
{
    logFile(94212,
            {QStringLiteral("North Mill,ZVS2,ZA"), QStringLiteral("Renamed Mill,ZVS2,GB"), QStringLiteral(",ZVS3"),
             QStringLiteral("Nameless code,")},
            94202);
    run(94212);
    EXPECT_EQ(line(94212, 1), "1011 - -");
    EXPECT_EQ(line(94212, 2), "1011 - -");
    EXPECT_EQ(line(94212, 3), "1012 Supplier name cannot be blank. -");
    EXPECT_EQ(line(94212, 4), "1012 Supplier code cannot be blank. SUPPLIERNAME=Nameless code");
    EXPECT_EQ(testdb::scalar("select locationtypeid || '/' || locationname1 || '/' || countrycode from locations where "
                             "locationno = 'ZVS2'"),
              "94201/North Mill/ZA");

    // Without a location type of this description even a well-formed line fails. Cleanup deletes
    // the type by id, so the rename does not get in its way.
    testdb::exec("update locationtypes set locationtypedesc = 'VENDORS' where locationtypeid = 94201");
    logFile(94213, {QStringLiteral("South Mill,ZVS3,ZA")}, 94202);
    run(94213);
    EXPECT_EQ(line(94213, 1), "1012 Location type not found TYPEDESC=SUPPLIERS");
    EXPECT_EQ(Int("select count(*) from locations where locationno = 'ZVS3'"), 0);
}

TEST_F(ZOVTest, PurchaseOrderFileMakesOnePurchaseOrderALine)
{
    // The lines differ in their optional columns: ZV10 has no customer and a date without a time,
    // ZV11 has both customer and time, ZV12 has no date.
    logFile(94214,
            {QStringLiteral("ZV10,First,ZVS1,R1,,R2,31/12/2024,ZVP1,5"),
             QStringLiteral("ZV11,Second,ZVS1,R3,ZVK2,R4,31/12/2024 10:30:00,ZVP1,7"),
             QStringLiteral("ZV12,Third,ZVS1,R5,ZVK1,R6,,ZVP1,1")},
            94203);
    run(94214);
    // Here the result goes on the file, which becomes 1011 while its lines stay at 1010.
    EXPECT_EQ(file(94214), "1011 - -");
    for (int no = 1; no <= 3; ++no)
        EXPECT_EQ(line(94214, no), "1010 - -");
    // A blank customer falls back to the lowest id in the whole table, which may be a row from
    // outside this fixture, so it is read rather than written as 94201.
    const std::string defaultCustomer = testdb::scalar("select min(customerid) from customers");
    EXPECT_EQ(po("ZV10"), "true|First/R1/R2/2024-12-31 00:00:00/" + defaultCustomer +
                              "/5/ZV10,First,ZVS1,R1,,R2,31/12/2024,ZVP1,5");
    EXPECT_EQ(po("ZV11"), "true|Second/R3/R4/2024-12-31 10:30:00/94202/7/ZV11,Second,ZVS1,R3,ZVK2,R4,31/12/2024 "
                          "10:30:00,ZVP1,7");
    EXPECT_EQ(po("ZV12"), "true|Third/R5/R6/-/94201/1/ZV12,Third,ZVS1,R5,ZVK1,R6,,ZVP1,1");
}

TEST_F(ZOVTest, AFailingPurchaseOrderLineKeepsNothingAndMarksNoLine)
{
    // Each row breaks one rule. A quantity of 12abc is not read as 12 but refused like 0, and
    // 2024-12-31 fails because dates are given as day/month/year.
    const struct {
        const char *line;
        const char *outcome;
    } cases[] = {
        {",D,ZVS1,,,,,ZVP1,1", "1012 PO number cannot be blank. -"},
        {"ZV20,D,,,,,,ZVP1,1", "1012 Supplier code cannot be blank PONO=ZV20"},
        {"ZV20,D,ZVS1,,,,,,1", "1012 SKU cannot be blank PONO=ZV20"},
        {"ZV20,D,ZVS1,,,,,ZVP1,", "1012 Ordered quantity cannot be blank PONO=ZV20"},
        {"ZV20,D,ZVS1,,,,,ZVP1,0", "1012 Ordered quantity cannot be zero (or less) PONO=ZV20 SKU=ZVP1 QTY=0"},
        {"ZV20,D,ZVS1,,,,,ZVP1,12abc", "1012 Ordered quantity cannot be zero (or less) PONO=ZV20 SKU=ZVP1 QTY=12abc"},
        {"ZV20,D,ZVS1,,,,2024-12-31,ZVP1,1", "1012 Delivery date is not a valid date DATE=2024-12-31 PONO=ZV20"},
        {"ZV20,D,ZVS9,,,,,ZVP1,1", "1012 Supplier does not exist PONO=ZV20 SUPPLIERCODE=ZVS9"},
        {"ZV20,D,ZVS1,,ZVK9,,,ZVP1,1", "1012 Invalid customer CUSTOMERNO=ZVK9"},
        {"ZV20,D,ZVS1,,,,,ZVP9,1", "1012 Product does not exist SKU=ZVP9"},
    };
    // Incremented before use, so the ten cases take 94221 to 94230, inside the range that TearDown
    // deletes and clear of 94240 below.
    int id = 94220;
    for (const auto &c : cases) {
        ++id;
        logFile(id, {QStringLiteral("ZV19,D,ZVS1,,,,,ZVP1,1"), QString::fromLatin1(c.line)}, 94203);
        run(id);
        EXPECT_EQ(file(id), c.outcome) << c.line;
        EXPECT_EQ(line(id, 2), "1010 - -") << c.line;
    }
    // The same number twice: the second refused, the first rolled back with it.
    logFile(94240, {QStringLiteral("4711,D,ZVS1,,,,,ZVP1,1"), QStringLiteral("4711,E,ZVS1,,,,,ZVP1,2")}, 94203);
    run(94240);
    EXPECT_EQ(file(94240), "1012 PO already exists PO=4711");
    EXPECT_EQ(Int("select count(*) from poheader where posource = 'MFGPRO' and (pono like 'ZV%' or pono = '4711')"), 0);
}

} // namespace
