/*
 * Runs the Olvana pick note and sub-pack imports, which accept or refuse a file as a whole,
 * against a test database. The tests build fixed-column P records or comma-separated lines, store
 * them as a log file, run it, and compare the outcome of the file with the orders, lines and
 * sub-packs found afterwards. Pick notes create orders and merge equal lines; sub-packs divide the
 * lines of an existing order over stores. Fixture rows with fixed ids supply the client, products
 * and destinations, and rows created by an import are found again through that client or the store
 * numbers. One test uses a second connection to make two imports compete for an order.
 */
#include "formatfixture.h"

#include "core/business/uCore.h"
#include "core/business/uTrackingNumbers.h"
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

// Starts a new order, to which the following records belong. The values come back in the first
// test: due date from column 25, priority 3 from 47, DR1, SO01 and R1 as references. A full
// ship-from time of 14 digits fills columns 318 to 331, right up to the next field.
QString P11(const QString &order, const QString &dest, const QString &shipFrom = QString())
{
    return FixedRecord("P11", {{5, dest}, {15, order}, {25, QStringLiteral("20250310")}, {33, QStringLiteral("OPK")},
                           {43, QStringLiteral("ZOL")}, {47, QStringLiteral("3")}, {164, QStringLiteral("DR1")},
                           {308, QStringLiteral("SO01")}, {318, shipFrom}, {332, QStringLiteral("R1")}});
}
// The destination's address for the order opened by the last P11. An order may do without it, as
// OPN2 shows.
QString P12()
{
    return FixedRecord("P12", {{15, QStringLiteral("Shop")}, {75, QStringLiteral("1 Main Rd")}, {186, QStringLiteral("Town")},
                           {216, QStringLiteral("8001")}, {246, QStringLiteral("ZA")}});
}
// An order line of style OPA, whose size code and style together find the product. A sales order
// brings its item number "10" along, and both end up in the second item attribute: "S77" gives
// "S7710". The indicator sits in column 291, directly before the grade, so a missing one is
// written as a blank.
QString P14(const QString &lineNo, const QString &qty, const QString &size, const QString &grade,
            const QString &indicator = QString(), const QString &so = QString())
{
    return FixedRecord("P14", {{15, lineNo}, {93, qty}, {129, size}, {166, so.isEmpty() ? QString() : QStringLiteral("10")},
                           {173, so}, {183, QStringLiteral("OPA")}, {291, indicator.isEmpty() ? QStringLiteral(" ") : indicator},
                           {292, grade}});
}

// Client 7561 (CLIENTID_OLVANA), customer "OPK"; products 987561 (OPA/42, size M),
// 987562 (OPA/43, size L, blocked), 987563 (OPA/44, size M); order type "ZOL";
// destinations OLD1 (VAS 1, check method 2) and OLD2 with a template each; file types
// 9561 (pick note) and 9562 (sub-pack).
class OlvanaPickTest : public FormatFileTest
{
protected:
    void SetUp() override
    {
        // The keys are saved before anything else, because TearDown restores them, and it runs
        // both here and at the end of the test. Only after that are they replaced by the test's
        // values.
        saveKeys({"CLIENTID_OLVANA", "CHECKMETHODID", "SUN_PREFIX", "DEFAULT_SERVICELEVEL"});
        TearDown();
        // Some rows differ on purpose. OLD1 has its own check method 2, while OLD2 has none and
        // must get the 1 of CHECKMETHODID. Products 987561 and 987563 share the size text M but
        // not the size code, and 987562 is the blocked one.
        testdb::exec(
            "insert into clients (clientid, clientno, clientname, clientdesc) values (7561, 'OPC', 'O', 'O');"
            "insert into customers (customerid, clientid, customerno, customerdesc) values (7561, 7561, 'OPK', 'K');"
            "insert into productmaster (productid, skuno, styleno, sizecode, sizedesc, styledesc, blocked) values "
            "(987561, 'OPS1', 'OPA', '42', 'M', 'S', 0), (987562, 'OPS2', 'OPA', '43', 'L', 'S', 1), "
            "(987563, 'OPS3', 'OPA', '44', 'M', 'S', 0);"
            "insert into ordertypes (ordertypeid, ordertypeno, ordertypedesc) values (97561, 'ZOL', 'Olvana');"
            "insert into servicelevels (servicelevelid, servicelevelcode, serviceleveldesc) values (97561, 'OPSL', 'O');"
            "insert into labeltemplates (templateid, templatedesc, templatetype, isdefault) values (97561, 'OLV pick', "
            "'DESPATCH', 1);"
            "insert into locations (locationid, locationtypeid, locationno, locationname1, vas, vastext, checkmethodid) "
            "values (97561, 2, 'OLD1', 'D1', 1, 'Tag it', 2), (97562, 2, 'OLD2', 'D2', 0, null, null);"
            "insert into locationtemplates (locationid, templateid) values (97561, 97561), (97562, 97561);"
            "delete from systemkeys where key_name in ('CLIENTID_OLVANA', 'CHECKMETHODID', 'SUN_PREFIX', "
            "'DEFAULT_SERVICELEVEL');"
            "insert into systemkeys (key_name, key_type, key_value) values ('CLIENTID_OLVANA', 'Client', '7561'), "
            "('CHECKMETHODID', 'General', '1'), ('SUN_PREFIX', 'General', 'SUN'), ('DEFAULT_SERVICELEVEL', 'General', "
            "'97561');"
            "insert into filetypeheader (filetypeid, filetypedesc, processtype, methodname) values "
            "(9561, 'OLV PICK', 'File', 'ProcessFileOlvanaPickNote'), (9562, 'OLV SUB', 'File', "
            "'ProcessFileOlvanaSubPack')");
        openImport();
    }
    void TearDown() override
    {
        // The import is closed before its rows are deleted.
        closeImport();
        // The deletes run from the details up to the order header, since each subquery finds its
        // rows through the headers of client 7561; with the headers gone first, it would find
        // nothing. Locations "OST..." are created by the sub-pack import, so they are removed by
        // number and their template links before them.
        testdb::exec(
            "delete from orderlinesub where orderlineid in (select orderlineid from orderline where orderid in (select "
            "orderid from orderheader where clientid = 7561));"
            "delete from orderheadersub where orderid in (select orderid from orderheader where clientid = 7561);"
            "delete from orderlinedetail where orderlineid in (select orderlineid from orderline where orderid in (select "
            "orderid from orderheader where clientid = 7561));"
            "delete from orderline where orderid in (select orderid from orderheader where clientid = 7561);"
            "delete from ordertemplates where orderid in (select orderid from orderheader where clientid = 7561);"
            "delete from orderheader where clientid = 7561;"
            "delete from locationtemplates where locationid in (select locationid from locations where locationno like 'OST%');"
            "delete from locationtemplates where templateid = 97561;"
            "delete from locations where locationid in (97561, 97562) or locationno like 'OST%';"
            "delete from labeltemplates where templateid = 97561;"
            "delete from servicelevels where servicelevelid = 97561;"
            "delete from ordertypes where ordertypeid = 97561;"
            "delete from productmaster where productid in (987561, 987562, 987563);"
            "delete from customers where customerid = 7561;"
            "delete from clients where clientid = 7561;"
            "delete from logdetail where logfileid between 9561 and 9599;"
            "delete from logfiles where logfileid between 9561 and 9599;"
            "delete from filetypeheader where filetypeid in (9561, 9562)");
        restoreKeys();
    }
    // Takes any SQL expression over the order header. A null in a chain of || makes the whole
    // result null, so columns that may be null need a coalesce.
    std::string orderValue(const std::string &order, const std::string &expression)
    {
        return testdb::scalar("select " + expression + " from orderheader where clientid = 7561 and orderno = '" + order
                              + "'");
    }
    // Describes the order's lines in the order of their ids, each as product, attributes,
    // quantity, whether inputline is null, and number of details. "1A:9:true:3" is product 987561,
    // grade A, quantity 9, no input line kept, three detail rows.
    std::string lines(const std::string &order)
    {
        return testdb::scalar("select string_agg(l.productid - 987560 || l.itematt1 || coalesce(l.itematt2, '') || ':' || "
                              "l.qtyordered || ':' || (l.inputline is null) || ':' || (select count(*) from "
                              "orderlinedetail d where d.orderlineid = l.orderlineid), ',' order by l.orderlineid) from "
                              "orderline l join orderheader h on h.orderid = l.orderid where h.clientid = 7561 and "
                              "h.orderno = '" + order + "'");
    }
};

TEST_F(OlvanaPickTest, PickNoteMakesOrdersWithTheirDefaultsAndMergedLines)
{
    // The first three P14 lines agree in product and grade and must merge; the fourth differs in
    // grade and the fifth has a sales order, so both stay apart. P99 is passed over, and the
    // second P11 ends the first order and opens another.
    logFile(9561, {P11(QStringLiteral("OPN1"), QStringLiteral("OLD1")), P12(),
                   FixedRecord("P13", {{15, QStringLiteral("Ring first")}}),
                   P14(QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("42"), QStringLiteral("A")),
                   P14(QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("42"), QStringLiteral("A")),
                   P14(QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("42"), QStringLiteral("A")),
                   P14(QStringLiteral("4"), QStringLiteral("1"), QStringLiteral("42"), QStringLiteral("B")),
                   P14(QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("42"), QStringLiteral("A"),
                       QStringLiteral("E"), QStringLiteral("S77")),
                   QStringLiteral("P99"),
                   P11(QStringLiteral("OPN2"), QStringLiteral("OLD2"), QStringLiteral("20250308120000")),
                   P14(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("44"), QStringLiteral("A"))}, 9561);
    run(9561);
    EXPECT_EQ(file(9561), "1011 - -");
    // Besides fields copied from the records, this covers values taken from elsewhere: the VAS,
    // its text and check method 2 from location OLD1, and service level 97561 from the key. The
    // mode is wrapped in coalesce because an order without blocked products may have none.
    EXPECT_EQ(orderValue("OPN1", "exporttrigger || '/' || vas || '/' || vastext || '/' || checkmethodid || '/' || "
                                 "statusid || '/' || exportid_pp || '/' || priority || '/' || duedate::date || '/' || "
                                 "destname1 || '/' || destpostalcode || '/' || note1 || '/' || servicelevelid || '/' || "
                                 "ordersource || '/' || destref || '/' || salesorg || '/' || reference1 || '/' || "
                                 "coalesce(modeid, 0)"),
              "DESPATCH/1/Tag it/2/1400/-1/3/2025-03-10/Shop/8001/Ring first/97561/Olvana SAP/DR1/SO01/R1/0");
    QString ref;
    // The order id comes from a sequence, so the expected reference cannot be written down. It is
    // built from the stored id and the same prefix that SUN_PREFIX holds.
    MakeOrderTrackingNumber(QStringLiteral("SUN"), std::stoi(orderValue("OPN1", "orderid")), ref);
    EXPECT_EQ(orderValue("OPN1", "courierref"), ref.toStdString());
    EXPECT_EQ(Int("select count(*) from ordertemplates t join orderheader h on h.orderid = t.orderid where h.orderno = "
                  "'OPN1' and h.clientid = 7561 and t.templateid = 97561"), 1);
    // The merged line has 2 + 3 + 4 = 9 pieces, no input line of its own and three details. Lines
    // made from a single record keep their input line and have no details.
    EXPECT_EQ(lines("OPN1"), "1A:9:true:3,1B:1:false:0,1AS7710:6:false:0");
    // The details preserve what merging would lose: the line numbers of the file and their
    // quantities.
    EXPECT_EQ(testdb::scalar("select string_agg(d.lineno || '=' || d.qtyordered, ',' order by d.lineno) from "
                             "orderlinedetail d join orderline l on l.orderlineid = d.orderlineid join orderheader h on "
                             "h.orderid = l.orderid where h.orderno = 'OPN1' and h.clientid = 7561"),
              "1=2,2=3,3=4");
    // Without settings at OLD2 the VAS is 0 and the check method falls back to the key's 1. The
    // order with a ship-from date has the trigger SHIPMENT, the one without has DESPATCH.
    EXPECT_EQ(orderValue("OPN2", "exporttrigger || '/' || vas || '/' || checkmethodid || '/' || shipfromdate::date"),
              "SHIPMENT/0/1/2025-03-08");
}

TEST_F(OlvanaPickTest, BlockedProductsPutEachOrderInMode1480)
{
    // Here 9562 is the id of the log file; its file type is the pick note, 9561. OPB1 mixes one
    // free product with two blocked lines, kept apart by grade, and OPB2 has a blocked line alone.
    logFile(9562, {P11(QStringLiteral("OPB1"), QStringLiteral("OLD2")),
                   P14(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("42"), QStringLiteral("A")),
                   P14(QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("43"), QStringLiteral("A")),
                   P14(QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("43"), QStringLiteral("B")),
                   P11(QStringLiteral("OPB2"), QStringLiteral("OLD2")),
                   P14(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("43"), QStringLiteral("A"))}, 9561);
    run(9562);
    EXPECT_EQ(file(9562), "1011 - -");
    // Blocked products do not refuse the file: both orders are stored, and a single blocked line
    // is enough for the mode.
    EXPECT_EQ(Int("select count(*) from orderheader where clientid = 7561 and modeid = 1480"), 2);
}

TEST_F(OlvanaPickTest, RefusedPickNotesLeaveNothing)
{
    // A valid header on which most cases build, so that the refusal comes from the line after it.
    const QString head = P11(QStringLiteral("OPR1"), QStringLiteral("OLD2"));
    // The outcome ends with "@" and the number of the line that caused the refusal.
    struct Case
    {
        QStringList file;
        std::string outcome;
    };
    const std::vector<Case> cases = {
        {{head, P14(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("42"), QStringLiteral("A"), QStringLiteral("E"))},
         "1012 Sales order number not supplied ORDER=OPR1 @2"},
        {{head, P14(QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("42"), QStringLiteral("A"))},
         "1012 Ordered quantity cannot be zero (or less) ORDER=OPR1 QTY=0 @2"},
        {{P12(), head}, "1012 Detail record before header ORDER= @1"},
        {{head, P14(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("42"), QStringLiteral("D"))},
         "1012 Invalid grade ORDER=OPR1 GRADE=D @2"},
        {{P11(QStringLiteral("OPR1"), QStringLiteral("OLDX"))}, "1012 There are no default templates set up for location "
                                                                "OLDX - @1"},
        // A line's sum beyond its column, refused on the line that reaches it.
        {{head, P14(QStringLiteral("1"), QStringLiteral("2000000000"), QStringLiteral("42"), QStringLiteral("A")),
          P14(QStringLiteral("2"), QStringLiteral("2000000000"), QStringLiteral("42"), QStringLiteral("A"))},
         "1012 Ordered quantity is too large ORDER=OPR1 QTY=4000000000 @3"},
    };
    int id = 9570;
    for (const Case &c : cases) {
        logFile(id, c.file, 9561);
        run(id);
        EXPECT_EQ(file(id), c.outcome) << c.outcome;
        // No header may remain, even where the P11 itself was valid and the fault came on a later
        // line.
        EXPECT_EQ(Int("select count(*) from orderheader where clientid = 7561"), 0) << c.outcome;
        // Each case needs a log file id of its own, within the range up to 9599 that TearDown
        // clears.
        ++id;
    }
}

TEST_F(OlvanaPickTest, AnImportedPickNoteIsAcceptedOnlyWhenAllItsOrdersExist)
{
    logFile(9563, {P11(QStringLiteral("OPE1"), QStringLiteral("OLD2")),
                   P14(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("42"), QStringLiteral("A"))}, 9561);
    run(9563);
    ASSERT_EQ(file(9563), "1011 - -");
    // The same content under a new log file id. All its orders exist, so it ends with 1013, a
    // different status from the refusal 1012.
    logFile(9564, {P11(QStringLiteral("OPE1"), QStringLiteral("OLD2")),
                   P14(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("42"), QStringLiteral("A"))}, 9561);
    run(9564);
    EXPECT_EQ(file(9564), "1013 Order already exists ORDER=OPE1 @1");
    logFile(9565, {P11(QStringLiteral("OPE2"), QStringLiteral("OLD2")), P11(QStringLiteral("OPE1"), QStringLiteral("OLD2"))}, 9561);
    run(9565);
    EXPECT_EQ(file(9565), "1012 Order already exists ORDER=OPE1 @2");
    // Still one order: OPE2, read before the refusal, was not kept.
    EXPECT_EQ(Int("select count(*) from orderheader where clientid = 7561"), 1);
    // The quantity is still 1, so the repeated file has not been added to the existing line.
    EXPECT_EQ(lines("OPE1"), "1A:1:false:0");
}

// Another workstation's import is writing the same new order: this one waits for it and
// then finds the order, instead of inserting it a second time.
TEST_F(OlvanaPickTest, TheSameNewOrderFromTwoWorkstationsAtOnceIsInsertedOnce)
{
    logFile(9566, {P11(QStringLiteral("OPW1"), QStringLiteral("OLD2")),
                   P14(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("42"), QStringLiteral("A"))}, 9561);
    // This connection plays the other workstation. It must be separate from the fixture's, as two
    // transactions have to be open at the same time.
    TPgConnection first;
    ConfigureTestConnection(first);
    first.Open();
    TPgQuery firstQuery(&first, nullptr);
    first.StartTransaction();
    // The lock is taken before the insert and inside the transaction. Until that transaction ends,
    // the new row is invisible to other connections, so a plain search for the order would find
    // nothing and the lock is what makes the second import wait.
    LockOrderNumber(firstQuery, QStringLiteral("OPW1"));
    RunSQL(firstQuery, QStringLiteral("insert into orderheader (orderid, clientid, orderno, statusid) values "
                                      "(nextval('gen_orderid'), 7561, 'OPW1', 1400)"));
    bool waited = false;
    // The competing import runs on the core and connection passed to the lambda, while the first
    // transaction is still open at the time of the call.
    const QString outcome = workstations::RunBehind(
        first, 0,
        [](TCore &core, TPgConnection &connection) {
            TImport second(core, connection);
            // A false result is turned into an exception so that the failure is not lost inside
            // the lambda; the empty outcome below rules it out.
            if (!second.ProcessFile(9566, true))
                throw Exception(second.ErrorMessage());
        },
        &waited);
    EXPECT_EQ(outcome, QString());
    // Without this check the test could pass even if the import had simply run after the first
    // one, with no waiting involved.
    EXPECT_TRUE(waited);
    // The order is reported as existing with status 1012, not with the 1013 of a pick note that is
    // imported again.
    EXPECT_EQ(file(9566), "1012 Order already exists ORDER=OPW1 @1");
    EXPECT_EQ(Int("select count(*) from orderheader where clientid = 7561 and orderno = 'OPW1'"), 1);
}

// Makes a comma-separated line of ten fields: order first, store and its name fourth and fifth,
// style sixth, then size, quantity and version in the last three. The texts are not quoted, so a
// comma in one of them would shift the fields after it.
QString Sub(const QString &order, const QString &store, const QString &size, const QString &qty, const QString &version,
            const QString &storeName = QStringLiteral("Store"))
{
    return QStringList{order, {}, {}, store, storeName, QStringLiteral("OPA"), {}, size, qty, version}.join(u',');
}

TEST_F(OlvanaPickTest, SubPackVersionsSplitOrderLinesPerStore)
{
    // One insert makes both order lines, by joining the header with a list of two product ids;
    // each has a quantity of 10. No pick note is needed for this.
    testdb::exec("insert into orderheader (orderid, clientid, orderno, statusid) values (nextval('gen_orderid'), 7561, "
                 "'OSP1', 1400);"
                 "insert into orderline (orderlineid, orderid, productid, customerid, qtyordered, statusid) select "
                 "nextval('gen_orderlineid'), orderid, p, 7561, 10, 1400 from orderheader, (values (987561), (987562)) "
                 "as v (p) where orderno = 'OSP1' and clientid = 7561");
    // The id comes from a sequence, and a refusal below quotes it in its message, so it is read
    // here.
    const std::string lineM = testdb::scalar("select min(orderlineid) from orderline l join orderheader h on h.orderid = "
                                             "l.orderid where h.orderno = 'OSP1' and l.productid = 987561");
    // Sizes are given as the size text, M or L, and not as the code 42 or 43 that pick notes use.
    logFile(9580, {Sub(QStringLiteral("OSP1"), QStringLiteral("OST1"), QStringLiteral("M"), QStringLiteral("4"),
                       QStringLiteral("9")),
                   Sub(QStringLiteral("OSP1"), QStringLiteral("OST2"), QStringLiteral("L"), QStringLiteral("6"),
                       QStringLiteral("9"))},
            9562);
    run(9580);
    EXPECT_EQ(file(9580), "1011 - -");
    // Each store gets its own part of an order line, with nothing packed yet. The quantities 4 and
    // 6 stay below the ordered 10, so a sub-pack need not cover the whole line.
    EXPECT_EQ(testdb::scalar("select string_agg(s.subpackversion || ':' || l.locationno || ':' || s.qtyordered || ':' || "
                             "s.qtypacked, ',' order by s.orderlinesubid) from orderlinesub s join locations l on "
                             "l.locationid = s.destlocationid where s.orderlineid in (select orderlineid from orderline "
                             "where productid in (987561, 987562))"),
              "9:OST1:4:0,9:OST2:6:0");
    // Neither store existed before. The import creates them as locations of type 1, unlike the
    // destinations of the fixture, which have type 2, and links them to a template.
    EXPECT_EQ(Int("select count(*) from locationtemplates t join locations l on l.locationid = t.locationid where "
                  "l.locationno in ('OST1', 'OST2') and l.locationtypeid = 1"), 2);
    // The version is recorded once for the order, although the file has two lines.
    EXPECT_EQ(testdb::scalar("select string_agg(subpackversion || ':' || filename, ',') from orderheadersub where orderid in "
                             "(select orderid from orderheader where clientid = 7561)"),
              "9:file9580.txt");

    struct Case
    {
        QStringList file;
        std::string outcome;
    };
    const std::vector<Case> cases = {
        {{Sub(QStringLiteral("OSP1"), QStringLiteral("OST1"), QStringLiteral("M"), QStringLiteral("1"), QStringLiteral("10")),
          Sub(QStringLiteral("OSP2"), QStringLiteral("OST1"), QStringLiteral("M"), QStringLiteral("1"), QStringLiteral("10"))},
         "1012 Multiple orders found ORDER=OSP1 NEWORDER=OSP2 @2"},
        {{Sub(QStringLiteral("OSP1"), QStringLiteral("OST1"), QStringLiteral("M"), QStringLiteral("1"), QStringLiteral("9"))},
         "1012 Sub-pack version for order already exists ORDER=OSP1 VERSION=9 @1"},
        {{Sub(QStringLiteral("OSP1"), QStringLiteral("OST1"), QStringLiteral("M"), QStringLiteral("1"), QStringLiteral("10")),
          Sub(QStringLiteral("OSP1"), QStringLiteral("OST1"), QStringLiteral("M"), QStringLiteral("2"), QStringLiteral("10"))},
         "1012 " + lineM + " Sub-pack order already exists for this destination ORDER=OSP1 VERSION=10 DEST=OST1 @2"},
        {{Sub(QStringLiteral("OSP1"), QStringLiteral("OST1"), QStringLiteral("M"), QStringLiteral("00"), QStringLiteral("10"))},
         "1012 Quantity cannot be zero ORDER=OSP1 @1"},
        {{Sub(QStringLiteral("OSP1"), QStringLiteral("OST1"), QStringLiteral("M"), QStringLiteral("-2"), QStringLiteral("10"))},
         "1012 Quantity cannot be zero ORDER=OSP1 @1"},
        {{}, "1012 File contains no lines. -"},
    };
    int id = 9581;
    for (const Case &c : cases) {
        logFile(id, c.file, 9562);
        run(id);
        EXPECT_EQ(file(id), c.outcome) << c.outcome;
        // The two rows of version 9 must be all there is, so a valid first line of a refused file
        // leaves no row behind.
        EXPECT_EQ(Int("select count(*) from orderlinesub s join orderline l on l.orderlineid = s.orderlineid where "
                      "l.productid in (987561, 987562)"), 2) << c.outcome;
        ++id;
    }

    // A higher version passes, under another store name as a second location; a lower one is refused.
    logFile(9590, {Sub(QStringLiteral("OSP1"), QStringLiteral("OST1"), QStringLiteral("M"), QStringLiteral("3"),
                       QStringLiteral("10"), QStringLiteral("Other name"))},
            9562);
    run(9590);
    // Version 10 is accepted after 9, which shows that versions are compared as numbers: as text,
    // "10" would come before "9".
    EXPECT_EQ(file(9590), "1011 - -");
    // A store is recognised by number and name together, so OST1 now stands for two locations. A
    // lookup by number alone would no longer be unique here.
    EXPECT_EQ(Int("select count(*) from locations where locationno = 'OST1'"), 2);
    logFile(9591, {Sub(QStringLiteral("OSP1"), QStringLiteral("OST1"), QStringLiteral("M"), QStringLiteral("3"),
                       QStringLiteral("9"))},
            9562);
    run(9591);
    // The version in the message is the highest one stored, 10, although version 9 exists for this
    // order as well.
    EXPECT_EQ(file(9591), "1012 Existing sub-pack version is greater than imported version ORDER=OSP1 VERSION=10 "
                          "NEWVERSION=9 @1");
}

} // namespace
