/*
 * Tests the Pelliborn imports of base data, customers and orders, and the creation of handling
 * units from counted stock, against a real test database. Small builders make the fixed-position
 * records; the fixture stores them as log files and runs them through the import. Outcomes are
 * then read per line or per file from the log, and the written rows are compared as one joined
 * string. Order tests first load base data, because the conversion of bottles and pallets to cases
 * needs its ratios. One test runs a second import behind an open transaction to check that an
 * order number is taken once.
 */
#include "formatfixture.h"

#include "core/business/uCore.h"
#include "core/shell/udmMain.h"
#include "imports/engine/uImport.h"
#include "imports/processors/uIP_Order.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "pgtest.h"
#include "testdb.h"
#include "testhelpers.h"
#include "testvalues.h"
#include "workstations.h"

#include <QStringList>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using testvalues::Int;
using testvalues::num;

// The bottle and case SKUs are built from the last seven characters of the code: "0097601" gives
// 6009760100001 and 6009760100002. The pallet SKU is passed in separately so that a test can leave
// it out, and the weight so that it can be blank.
QString PBase(const QString &code, const QString &perCase, const QString &perPallet, const QString &palletSKU,
              const QString &weight = QStringLiteral("1.2"))
{
    return FixedRecord("", {{1, code}, {11, QStringLiteral("Red wine")}, {56, QStringLiteral("BO")}, {58, weight},
                     {65, QStringLiteral("0.75")}, {72, QStringLiteral("CS")}, {74, perCase}, {79, perPallet},
                     {84, QStringLiteral("6") + code.right(7) + QStringLiteral("00001")},
                     {104, QStringLiteral("6") + code.right(7) + QStringLiteral("00002")}, {126, QStringLiteral("PW")},
                     {128, QStringLiteral("Pelli wines")}, {143, palletSKU}});
}
// The delivery number ties this header to its TD positions, and the plant is matched to a customer
// number, which decides the client. Ship-to, dates and order type are fixed to what SetUp
// provides.
QString TH(const QString &delivery, const QString &plant)
{
    return FixedRecord("TH", {{3, QStringLiteral("PZ01")}, {17, delivery}, {27, plant}, {31, QStringLiteral("S1")},
                       {35, QStringLiteral("PSHIP1")}, {45, QStringLiteral("20250301")}, {53, QStringLiteral("20250310")},
                       {61, QStringLiteral("REF9")}, {86, QStringLiteral("CUST")}, {142, QStringLiteral("Back door")}});
}
// Quantity is passed as text because its form matters: "600.000" is accepted while "12.500" is
// refused.
QString TD(const QString &delivery, const QString &position, const QString &material, const QString &qty,
           const QString &uom)
{
    return FixedRecord("TD", {{3, delivery}, {13, position}, {23, material}, {33, qty}, {50, uom}});
}

// Clients 7601 and 7602 with plants P1 and P2; ship-to PSHIP1 with a template; order
// type "PZ01"; bins PBIN1 (in stocktake) and PBIN2; file types 9601 to 9604.
class PellibornTest : public FormatFileTest
{
protected:
    void SetUp() override
    {
        // Has to come before TearDown, which ends by restoring these keys, and before the inserts
        // below replace their values.
        saveKeys({"CHECKMETHODID", "DEFAULT_SERVICELEVEL", "DEFAULT_LOCATIONTYPEID"});
        TearDown();
        // Customer 1 may already exist in the test database. It is created, under a client of its
        // own, just when absent, and the flag tells TearDown whether to remove it again.
        m_ownCustomer1 = Int("select count(*) from customers where customerid = 1") == 0;
        if (m_ownCustomer1)
            testdb::exec("insert into clients (clientid, clientno, clientname, clientdesc) values (7609, 'PEZ', 'P', 'P');"
                         "insert into customers (customerid, clientid, customerno, customerdesc) values (1, 7609, 'PZ1', "
                         "'Z')");
        // Parents go in before the rows that refer to them. Default location type 2 is the type of
        // PSHIP1, and template 97601 is both the default despatch template and the one linked to
        // PSHIP1. Product 987603 is a case row without quantities, for the test of missing ratios.
        // The Operator access level is added just when no level has that name. Base data, customer
        // and handling unit files are of process type Line and judged line by line; order files
        // are of type File and judged as a whole.
        testdb::exec(
            "insert into clients (clientid, clientno, clientname, clientdesc) values (7601, 'PEC', 'P', 'P'), (7602, 'PED', "
            "'P', 'P');"
            "insert into customers (customerid, clientid, customerno, customerdesc) values (7601, 7601, 'P1', 'K'), "
            "(7602, 7602, 'P2', 'K');"
            "insert into ordertypes (ordertypeid, ordertypeno, ordertypedesc) values (97601, 'PZ', 'PZ01');"
            "insert into servicelevels (servicelevelid, servicelevelcode, serviceleveldesc) values (97601, 'PSL', 'P');"
            "insert into labeltemplates (templateid, templatedesc, templatetype, isdefault) values (97601, 'P despatch', "
            "'DESPATCH', 1);"
            "insert into locations (locationid, locationtypeid, locationno, locationname1, address1, address4) values "
            "(97601, 2, 'PSHIP1', 'Ship to one', '1 Vine Rd', 'T1');"
            "insert into locationtemplates (locationid, templateid) values (97601, 97601);"
            "delete from systemkeys where key_name in ('CHECKMETHODID', 'DEFAULT_SERVICELEVEL', 'DEFAULT_LOCATIONTYPEID');"
            "insert into systemkeys (key_name, key_type, key_value) values ('CHECKMETHODID', 'General', '0'), "
            "('DEFAULT_SERVICELEVEL', 'General', '97601'), ('DEFAULT_LOCATIONTYPEID', 'General', '2');"
            "insert into accesslevels (accesslevelid, accesslevelname) select 97601, 'Operator' where not exists (select 1 "
            "from accesslevels where accesslevelname = 'Operator');"
            "insert into buildings (buildingid, buildingno) values (97601, 'PB');"
            "insert into areas (areaid, areano, buildingid) values (97601, 'PA', 97601);"
            "insert into bins (binid, binno, areaid, statusid) values (97601, 'PBIN1', 97601, 1710), (97602, 'PBIN2', "
            "97601, 1700);"
            "insert into productmaster (productid, skuno, styleno, sizecode) values (987601, '0000097601001', 'PHU', '1'), "
            "(987602, '0000097601002', 'PHU', '2'), (987603, 'PCSX', '97604', 'CS');"
            "insert into filetypeheader (filetypeid, filetypedesc, processtype, methodname) values "
            "(9601, 'P BASE', 'Line', 'ProcessLinePellibornBaseData'), (9602, 'P CUST', 'Line', "
            "'ProcessLinePellibornCustomers'), (9603, 'P ORD', 'File', 'ProcessFilePellibornOrder'), (9604, 'HU', 'Line', "
            "'ProcessLineHUCreate')");
        // Opened last, when the keys and file types it may read are in place.
        openImport();
    }
    void TearDown() override
    {
        // The import is closed before its rows are deleted.
        closeImport();
        // Details go before their headers, and handling units before the bins through which they
        // are found. Users and products created by the imports have no fixed ids, so they are
        // matched by number or style: a test that imports a new style, or a user number outside
        // P9, must extend this list. Log files are cleared from 9601 to 9639.
        testdb::exec(
            "delete from orderlinedetail where orderlineid in (select orderlineid from orderline where orderid in (select "
            "orderid from orderheader where clientid in (7601, 7602)));"
            "delete from orderline where orderid in (select orderid from orderheader where clientid in (7601, 7602));"
            "delete from ordertemplates where orderid in (select orderid from orderheader where clientid in (7601, 7602));"
            "delete from orderheader where clientid in (7601, 7602);"
            "delete from stockadjustments where binid in (97601, 97602);"
            "delete from hucount where huid in (select huid from huheader where binid in (97601, 97602));"
            "delete from huline where huid in (select huid from huheader where binid in (97601, 97602));"
            "delete from huheader where binid in (97601, 97602);"
            "delete from bincount where binid in (97601, 97602);"
            "delete from bins where binid in (97601, 97602);"
            "delete from areas where areaid = 97601;"
            "delete from buildings where buildingid = 97601;"
            "delete from sysusers where usersurname = 'AutoCreated' and userno like 'P9%';"
            "delete from accesslevels where accesslevelid = 97601;"
            "delete from items where productid in (select productid from productmaster where styleno in ('97601', "
            "'97602', '97603', '97604', 'PHU'));"
            "delete from productmaster where styleno in ('97601', '97602', '97603', '97604', 'PHU');"
            "delete from departments where departmentno = 'PW';"
            "delete from locationtemplates where locationid in (select locationid from locations where locationno like 'PCUS%');"
            "delete from locationtemplates where templateid = 97601;"
            "delete from locations where locationid = 97601 or locationno like 'PCUS%';"
            "delete from labeltemplates where templateid = 97601;"
            "delete from servicelevels where servicelevelid = 97601;"
            "delete from ordertypes where ordertypeid = 97601;"
            "delete from customers where customerid in (7601, 7602);"
            "delete from clients where clientid in (7601, 7602);"
            "delete from logdetail where logfileid between 9601 and 9639;"
            "delete from logfiles where logfileid between 9601 and 9639;"
            "delete from filetypeheader where filetypeid between 9601 and 9604");
        // False during the call at the start of SetUp, so a customer 1 that was there before is
        // left alone.
        if (m_ownCustomer1) {
            testdb::exec("delete from customers where customerid = 1; delete from clients where clientid = 7609");
            m_ownCustomer1 = false;
        }
        restoreKeys();
    }
    void baseData()
    {
        // Two good rows, then one with a blank weight and one with zero bottles per case. The
        // first has padded numbers and a pallet SKU, the second neither. The closing 9601 is the
        // file type, which here equals the file id.
        logFile(9601, {PBase(QStringLiteral("0097601"), QStringLiteral("00012"), QStringLiteral("00600"),
                             QStringLiteral("6009760100003")),
                       PBase(QStringLiteral("0097602"), QStringLiteral("12"), QStringLiteral("610"), QString()),
                       PBase(QStringLiteral("0097603"), QStringLiteral("12"), QStringLiteral("600"), QString(), QString()),
                       PBase(QStringLiteral("0097603"), QStringLiteral("000"), QStringLiteral("600"), QString())},
                9601);
        run(9601);
    }
    // True while customer 1 and client 7609 belong to this fixture.
    bool m_ownCustomer1 = false;
};

TEST_F(PellibornTest, BaseDataWritesBottleCaseAndPalletRows)
{
    baseData();
    EXPECT_EQ(line(9601, 1), "1011 - -");
    EXPECT_EQ(line(9601, 2), "1011 - -");
    // A bad row is refused by itself; the good rows of the same file stay.
    EXPECT_EQ(line(9601, 3), "1012 Invalid product weight PRODUCTODE=0097603 WEIGHT=");
    EXPECT_EQ(line(9601, 4), "1012 Bottles per case cannot be zero PRODUCTODE=0097603");
    // The style loses its leading zeros and the SKU gains one. Weight sits on the bottle row and
    // the ratios on the case row: 12 bottles per case and 600 / 12 = 50 cases per pallet. For
    // 97602, 610 / 12 is 50.83 and is stored as 50. It has no pallet row because its record has no
    // pallet SKU, and 97603 has no rows at all.
    EXPECT_EQ(testdb::scalar("select string_agg(styleno || ':' || sizecode || ':' || sizedesc || ':' || sizesort || ':' || "
                             "skuno || ':' || coalesce(productweight::text, '-') || ':' || coalesce(childqty::text, '-') "
                             "|| ':' || coalesce(parentqty::text, '-') || ':' || departmentno, ',' order by styleno, "
                             "sizesort) from productmaster where styleno in ('97601', '97602', '97603')"),
              "97601:BO:Bottle:1:06009760100001:1.2:-:-:PW,97601:CS:Case:2:06009760100002:-:12:50:PW,"
              "97601:PA:Pallet:3:06009760100003:-:-:-:PW,97602:BO:Bottle:1:06009760200001:1.2:-:-:PW,"
              "97602:CS:Case:2:06009760200002:-:12:50:PW");
    EXPECT_EQ(testdb::scalar("select departmentdesc from departments where departmentno = 'PW'"), "Pelli wines");
}

TEST_F(PellibornTest, CustomersBecomeLocationsOfTheDefaultType)
{
    // The quote in the name and the 55-character address are there to be changed: the name is
    // stored as "O Neil" and the address is cut to 50 characters.
    const QString customer = FixedRecord("", {{1, QStringLiteral("PCUS1")}, {11, QStringLiteral("O'Neil")},
                                       {81, QString(55, u'a')}, {381, QStringLiteral("8001")}, {394, QStringLiteral("021")}});
    // The same number exists with type 1 while the default is 2, so the import must refuse it
    // instead of taking over the location.
    testdb::exec("insert into locations (locationid, locationtypeid, locationno, locationname1) values "
                 "(nextval('gen_locationid'), 1, 'PCUS2', 'Other')");
    logFile(9605, {customer, FixedRecord("", {{1, QStringLiteral("PCUS2")}, {11, QStringLiteral("Two")}})}, 9602);
    run(9605);
    EXPECT_EQ(line(9605, 1), "1011 - -");
    EXPECT_EQ(line(9605, 2), "1012 Location already exists, but with a different location type LOCATIONNO=PCUS2 "
                             "LOCATIONTYPEID=1");
    // Type 2 comes from the system key, and the last 1 shows that the default despatch template
    // was linked to the new location.
    EXPECT_EQ(testdb::scalar("select locationname1 || '/' || length(address1) || '/' || postalcode || '/' || telephone || "
                             "'/' || locationtypeid || '/' || (select count(*) from locationtemplates t where t.locationid "
                             "= l.locationid and t.templateid = 97601) from locations l where locationno = 'PCUS1'"),
              "O Neil/50/8001/021/2/1");
}

TEST_F(PellibornTest, OrdersAreConvertedToCasesUnderTheirOwnHeader)
{
    // Supplies the ratios that the conversions below work with.
    baseData();
    // Positions first in the file; the second header is of another client. Read in
    // descending text, position 20 comes first and names the merged line.
    logFile(9610, {TD(QStringLiteral("PD1"), QStringLiteral("10"), QStringLiteral("0097601"), QStringLiteral("600.000"),
                      QStringLiteral("BO")),
                   TD(QStringLiteral("PD1"), QStringLiteral("20"), QStringLiteral("0097601"), QStringLiteral("3"),
                      QStringLiteral("PA")),
                   TD(QStringLiteral("PD2"), QStringLiteral("10"), QStringLiteral("0097602"), QStringLiteral("100.000"),
                      QStringLiteral("CS")),
                   TH(QStringLiteral("PD1"), QStringLiteral("P1")), TH(QStringLiteral("PD2"), QStringLiteral("P2"))},
            9603);
    run(9610);
    EXPECT_EQ(file(9610), "1011 - -");
    // For PD1, 600 bottles / 12 = 50 cases and 3 pallets * 50 = 150 cases, together 200 on one
    // order line with two details. PD2 is already in cases, and its 100 make two full pallets.
    EXPECT_EQ(testdb::scalar("select string_agg(h.orderno || ':' || h.clientid || ':' || h.priority || ':' || l.lineno || "
                             "':' || l.qtyordered || ':' || l.qtynw || ':' || l.customerid || ':' || (select count(*) from "
                             "orderlinedetail d where d.orderlineid = l.orderlineid), ',' order by h.orderno) from "
                             "orderheader h join orderline l on l.orderid = h.orderid where h.clientid in (7601, 7602)"),
              "PD1:7601:7601:20:200:200:7601:2,PD2:7602:7602:10:100:100:7602:1");
    // Name and town code come from location PSHIP1, reference and note from the TH record, and the
    // template from the location's link. The fixture creates no courier, so the expected one, the
    // lowest id, is read from the table.
    EXPECT_EQ(testdb::scalar("select ordersource || '/' || destname1 || '/' || desttowncode || '/' || destref || '/' || "
                             "note1 || '/' || exporttrigger || '/' || courierid || '/' || (select count(*) from "
                             "ordertemplates t where t.orderid = h.orderid and t.templateid = 97601) from orderheader h "
                             "where orderno = 'PD1'"),
              "Pelliborn SAP/Ship to one/T1/REF9/Back door/DESPATCH/" + testdb::scalar("select min(courierid) from couriers")
                  + "/1");

    // A header alone is enough to be refused once the number is taken. The number after @ is the
    // file line at fault.
    logFile(9611, {TH(QStringLiteral("PD1"), QStringLiteral("P1"))}, 9603);
    run(9611);
    EXPECT_EQ(file(9611), "1012 Order already exists ORDER=PD1 @1");

    struct Case
    {
        QString position;
        std::string outcome;
    };
    // A pallet of 97601 holds 600 bottles or 50 cases. So 24 bottles, which are 2 full cases, fail
    // just as 30 cases do. Product 97604 has no ratios, and PD9 has no header in its file. In the
    // last case 100000000 * 50 = 5000000000 cases exceed 2147483647, though the quantity in the
    // file fits.
    const std::vector<Case> cases = {
        {TD(QStringLiteral("PD3"), QStringLiteral("1"), QStringLiteral("0097601"), QStringLiteral("24"), QStringLiteral("BO")),
         "1012 Conversion failed - bottle qty not in pallet ratio ORDER=PD3 MATERIAL=97601 BOQTY=24 @1"},
        {TD(QStringLiteral("PD3"), QStringLiteral("1"), QStringLiteral("0097601"), QStringLiteral("30"), QStringLiteral("CS")),
         "1012 Ordered quantity is not in pallet ratio ORDER=PD3 MATERIAL=97601 UOM=CS QTY=30 @1"},
        {TD(QStringLiteral("PD3"), QStringLiteral("1"), QStringLiteral("0097601"), QStringLiteral("12.500"),
            QStringLiteral("CS")),
         "1012 Invalid ordered quantity ORDER=PD3 MATERIAL=0097601 QTY=12.500 @1"},
        {TD(QStringLiteral("PD3"), QStringLiteral("1"), QStringLiteral("0097604"), QStringLiteral("1"), QStringLiteral("PA")),
         "1012 Conversion failed - case ratios not set ORDER=PD3 MATERIAL=97604 @1"},
        {TD(QStringLiteral("PD9"), QStringLiteral("1"), QStringLiteral("0097601"), QStringLiteral("1"), QStringLiteral("PA")),
         "1012 Order does not exist in detail ORDER=PD9 @1"},
        // Pallets of 50 cases: the cases leave the column's range (they used to wrap).
        {TD(QStringLiteral("PD3"), QStringLiteral("1"), QStringLiteral("0097601"), QStringLiteral("100000000"),
            QStringLiteral("PA")),
         "1012 Ordered quantity is too large ORDER=PD3 MATERIAL=97601 QTY=5000000000 @1"},
    };
    int id = 9612;
    for (const Case &c : cases) {
        logFile(id, {c.position, TH(QStringLiteral("PD3"), QStringLiteral("P1"))}, 9603);
        run(id);
        EXPECT_EQ(file(id), c.outcome) << c.outcome;
        // A bad position takes its whole order with it, header included.
        EXPECT_EQ(Int("select count(*) from orderheader where orderno = 'PD3'"), 0) << c.outcome;
        ++id;
    }
}

// Another workstation's import is writing the same new order: this one waits for it and
// then finds the order, instead of inserting it a second time.
TEST_F(PellibornTest, TheSameNewOrderFromTwoWorkstationsAtOnceIsInsertedOnce)
{
    baseData();
    logFile(9620, {TD(QStringLiteral("PW1"), QStringLiteral("10"), QStringLiteral("0097601"), QStringLiteral("600.000"),
                      QStringLiteral("BO")),
                   TH(QStringLiteral("PW1"), QStringLiteral("P1"))},
            9603);
    // Stands in for the other workstation, with a connection and a transaction of its own.
    TPgConnection first;
    ConfigureTestConnection(first);
    first.Open();
    TPgQuery firstQuery(&first, nullptr);
    first.StartTransaction();
    // Taken before the insert and held until the transaction ends; this is what the second import
    // has to wait for.
    LockOrderNumber(firstQuery, QStringLiteral("PW1"));
    // Not committed here, so at this point the new order is invisible to other connections.
    RunSQL(firstQuery, QStringLiteral("insert into orderheader (orderid, clientid, orderno, statusid) values "
                                      "(nextval('gen_orderid'), 7601, 'PW1', 1400)"));
    bool waited = false;
    // The second import runs on the core and connection handed to it, not on the fixture's. A
    // false result is thrown so that it reaches outcome as text. A refused order is no failure in
    // this sense: ProcessFile still returns true and the refusal is found on the log file.
    const QString outcome = workstations::RunBehind(
        first, 0,
        [](TCore &core, TPgConnection &connection) {
            TImport second(core, connection);
            if (!second.ProcessFile(9620, true))
                throw Exception(second.ErrorMessage());
        },
        &waited);
    EXPECT_EQ(outcome, QString());
    // Without this check the test could also pass when the second import simply ran after the
    // first had finished.
    EXPECT_TRUE(waited);
    EXPECT_EQ(file(9620), "1012 Order already exists ORDER=PW1 @2");
    // The remaining order is the one inserted by hand above, which must be committed by now to be
    // counted.
    EXPECT_EQ(Int("select count(*) from orderheader where clientid = 7601 and orderno = 'PW1'"), 1);
}

TEST_F(PellibornTest, CountedStockCreatesHandlingUnitsInStocktake)
{
    // Comma-separated lines of bin, handling unit, SKU, quantity, scan date and user. Dates are
    // day first, with an optional time: 05/03/2024 passes, but 05/13/2024 would need a month 13.
    // The short SKU 97601001 matches the stored 0000097601001.
    logFile(9620, {QStringLiteral("PBIN1,*,1,0,05/03/2024,P901"), QStringLiteral("PBIN1,PHU1,97601001,4,05/03/2024 10:00:00,P901"),
                   QStringLiteral("PBIN1,PHU1,97601002,6,05/03/2024,P901"),
                   QStringLiteral("PBIN2,PHU2,97601001,1,05/03/2024,P902"),
                   QStringLiteral("PBIN1,PHU3,97601001,1,05/13/2024,P901")},
            9604);
    run(9620);
    EXPECT_EQ(line(9620, 1), "1011 - -");
    EXPECT_EQ(line(9620, 2), "1011 - -");
    EXPECT_EQ(line(9620, 3), "1011 - -");
    // PBIN2 has status 1700, whereas PBIN1 is in stocktake with 1710.
    EXPECT_EQ(line(9620, 4), "1012 Bin is not in stocktake status BIN=PBIN2");
    EXPECT_EQ(line(9620, 5), "1012 Invalid scan date BIN=PBIN1 HU=PHU3 SKU=97601001");
    // Three accepted lines of P901 create one user, without a pin. P902 is absent, as its line was
    // refused.
    EXPECT_EQ(testdb::scalar("select string_agg(usersurname || ':' || coalesce(userpin, '<null>') || ':' || statusid, ',') "
                             "from sysusers where userno like 'P9%'"),
              "AutoCreated:<null>:1001");
    // The bin must point to the user who counted it and to its own bincount row.
    EXPECT_EQ(testdb::scalar("select b.stkcount || '/' || (b.stkuid = u.uid) || '/' || (b.bincountid = c.bincountid) from "
                             "bins b join bincount c on c.binid = b.binid join sysusers u on u.userno = 'P901' where "
                             "b.binid = 97601"),
              "3/true/true");
    // Both lines land on one handling unit: its count is 4 + 6 = 10, with two lines and two stock
    // adjustments. The 9620 in reportind is the id of the log file that created it.
    EXPECT_EQ(testdb::scalar("select h.statusid || '/' || h.reportind || '/' || c.qty || '/' || (select string_agg(l.unitqty "
                             "|| ':' || l.statusid, ',' order by l.hulineid) from huline l where l.huid = h.huid) || '/' || "
                             "(select count(*) from stockadjustments s where s.huid = h.huid and s.reasonid = 110) from "
                             "huheader h join hucount c on c.hucountid = h.hucountid where h.huno = 'PHU1'"),
              "1054/9620/10/4:1071,6:1071/2");

    // Lines of one file may add to a handling unit, as above, but a later file may not.
    logFile(9621, {QStringLiteral("PBIN1,PHU1,97601001,1,05/03/2024,P901")}, 9604);
    run(9621);
    EXPECT_EQ(line(9621, 1), "1012 HU Created with another file, cannot append HU=PHU1");
    EXPECT_EQ(Int("select count(*) from sysusers where userno = 'P902'"), 0);
}

// A counted HU's lines add up on its count: a sum beyond the column is refused on the line
// that reaches it, in the format's words (the server's sum used to overflow).
TEST_F(PellibornTest, ACountBeyondItsColumnIsRefused)
{
    // Each quantity fits by itself; the sum of 4000000000 does not.
    logFile(9622, {QStringLiteral("PBIN1,PHU4,97601001,2000000000,05/03/2024,P901"),
                   QStringLiteral("PBIN1,PHU4,97601002,2000000000,05/03/2024,P901")},
            9604);
    run(9622);
    EXPECT_EQ(line(9622, 1), "1011 - -");
    EXPECT_EQ(line(9622, 2), "1012 Quantity is too large BIN=PBIN1 HU=PHU4 SKU=97601002 QTY=4000000000");
    // Being a Line type, the file keeps its first line: the count stays at 2000000000 with one
    // line, where an order file would have been refused whole.
    EXPECT_EQ(testdb::scalar("select c.qty || '/' || (select count(*) from huline l where l.huid = h.huid) from huheader h "
                             "join hucount c on c.hucountid = h.hucountid where h.huno = 'PHU4'"),
              "2000000000/1");
}

} // namespace
