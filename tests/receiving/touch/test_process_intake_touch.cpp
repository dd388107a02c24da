#include "stockfixture.h"

#include "scriptedmessages.h"
#include "testhelpers.h"

#include "core/shell/uMainMenu.h"
#include "core/shell/uScreenRegistry.h"
#include "core/util/uComputerName.h"
#include "core/util/uStrings.h"
#include "core/widgets/uJHComboBox.h"
#include "receiving/touch/uProcessIntakeTouch.h"
#include "receiving/uReceivingRegistration.h"
#include "receiving/touch/ufrmProcessIntakeTouch.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <functional>
#include <memory>

namespace process_intake_touch_test {

using stockfixture::join;
using stockfixture::scalarInt;

// Wednesday 16 December 2026, mid-morning.
const QDateTime kTouchNow(QDate(2026, 12, 16), QTime(10, 15, 30));
const QString kNothingReceived =
    QStringLiteral("Nothing has been received against this delivery - do you still want to accept the delivery?");
const QString kSureToAccept = QStringLiteral("Are you sure you want to accept this delivery?");

// An open order of the user's client with a plain SKU (10 ordered) and a serial-controlled
// SKU (3 ordered) from a supplier, a receiving door, and a "SKU" label routed from this
// workstation. The station's clock stands at kTouchNow.
class IntakeTouchFixture : public stockfixture::StockFixture
{
protected:
    void SetUp() override
    {
        StockFixture::SetUp();
        SetLocalComputerNameOverride(QStringLiteral("TOUCH-STATION"));
        TCProcessIntakeTouch::SetClock([] { return kTouchNow; });
        for (const char *key : {"PRODUCTMUSTHAVECUBE", "PRODUCTMUSTHAVECUBE_ACCEPT", "DELACCEPT_ASKCLOSEPO",
                                "COPY_POREF_TO_DELIVERY", "ALLOWMIXEDHU", "STACKSTAGE_ASKFORPALLETNO",
                                "DELIVERY_ALLOW_QTY_CAPTURE", "SERVERSIDE_ACCEPT_DELIVERY"})
            setKey(key, std::nullopt);
        b = building();
        doorArea = area(b, "areatypeid = 5");
        door = bin(doorArea);
        storeArea = area(b);
        store = bin(storeArea);
        plain = item("TIS");
        serialled = item("TIS");
        client = scalarInt("select c.clientid from customers c join items i on i.customerid = c.customerid "
                           "where i.itemid = " + num(plain));
        customer = scalarInt("select customerid from items where itemid = " + num(plain));
        testdb::exec("update items set customerid = " + num(customer) + " where itemid = " + num(serialled));
        testdb::exec("update productmaster set groupno = 'GRP', departmentno = 'DEP', typeno = 'TYP', "
                     "styledesc = 'Touch tee', colourcode = 'RED', colourdesc = 'Red', sizecode = 'M', "
                     "sizedesc = 'Medium' where productid = " + num(productOf(plain)));
        testdb::exec("update productmaster set serialcontrolled = 1 where productid = " + num(productOf(serialled)));
        testdb::exec("insert into sysusers (uid, userno, username, usersurname) values (" + num(kUser)
                     + ", 'TIU', 'Touch', 'Operator') on conflict (uid) do nothing");
        testdb::exec("insert into sysusers_clients (uid, clientid) values (" + num(kUser) + ", " + num(client) + ")");
        core->LoadUserClients();
        testdb::exec("insert into locations (locationid, locationno, locationname1) values (7701, 'TISUP', "
                     "'Touch Supplier') on conflict do nothing");
        poid = po(client);
        plainLine = intakeLine(poid, plain, 10);
        serialLine = intakeLine(poid, serialled, 3);
        messages->setStrict(true);
    }

    void TearDown() override
    {
        if (query && query->Connection()->InTransaction())
            RollbackQuietly(*query);
        TCProcessIntakeTouch::SetClock(nullptr);
        SetLocalComputerNameOverride(QString());
        const std::string deliveries = join(m_deliveries);
        const std::string ids = testdb::scalar(
            "select string_agg(huid::text, ',') from huheader where deliveryid in (" + deliveries + ")");
        for (const QString &id : QString::fromStdString(ids).split(u',', Qt::SkipEmptyParts))
            m_hus.push_back(id.toInt());
        const std::string madeItems = testdb::scalar(
            "select string_agg(itemid::text, ',') from items where productid in (" + num(productOf(plain)) + ", "
            + num(productOf(serialled)) + ") and itemid not in (" + num(plain) + ", " + num(serialled) + ")");
        for (const QString &id : QString::fromStdString(madeItems).split(u',', Qt::SkipEmptyParts))
            m_extraItems.push_back(id.toInt());
        testdb::exec("delete from labelspool where templateid in (select templateid from labeltemplates where "
                     "templatedesc like 'TIT%')");
        testdb::exec("delete from labelroutes where printedfrom = 'TOUCH-STATION'");
        testdb::exec("delete from labeltemplates where templatedesc like 'TIT%'");
        testdb::exec("delete from labelprinters where printercode = 'TIT_P1'");
        testdb::exec("delete from sysusers_clients where uid = " + num(kUser));
        // The orders name the clients the base removes; they and the serial items go first.
        const std::string hus = join(m_hus);
        for (const std::string &sql :
             {"delete from stockadjustments where huid in (" + hus + ")", "delete from huline where huid in (" + hus + ")",
              "delete from huheader where huid in (" + hus + ")",
              "delete from deliveryline where deliveryid in (" + deliveries + ")",
              "delete from intakeline where poid in (" + join(m_pos) + ")",
              "update poheader set deliveryid = null where poid in (" + join(m_pos) + ")",
              "delete from deliveryheader where deliveryid in (" + deliveries + ")",
              "delete from poheader where poid in (" + join(m_pos) + ")",
              "delete from items where itemid in (" + join(m_extraItems) + ")"})
            testdb::exec(sql);
        StockFixture::TearDown();
        testdb::exec("delete from locations where locationid = 7701");
    }

    int productOf(int itemId) { return scalarInt("select productid from items where itemid = " + num(itemId)); }
    std::string skuOf(int itemId)
    {
        return testdb::scalar("select p.skuno from items i join productmaster p on p.productid = i.productid "
                              "where i.itemid = " + num(itemId));
    }
    QString sku(int itemId) { return QString::fromStdString(skuOf(itemId)); }

    int po(int clientId, const std::string &created = "'2026-12-16 09:00'")
    {
        const int id = scalarInt("insert into poheader (poid, clientid, pono, statusid, locationid, vendorid, "
                                 "createdate, allowoverreceive) values (nextval('gen_poid'), " + num(clientId)
                                 + ", 'TIPO' || currval('gen_poid'), 1020, 7701, 7701, " + created
                                 + ", 0) returning poid");
        m_pos.push_back(id);
        return id;
    }

    int intakeLine(int poId, int itemId, int ordered)
    {
        return scalarInt("insert into intakeline (intakelineid, poid, itemid, orderedqty, receivedqty, stackedqty, "
                         "stagedqty, rejectedqty, statusid) values (nextval('gen_intakelineid'), " + num(poId) + ", "
                         + num(itemId) + ", " + num(ordered) + ", 0, 0, 0, 0, 1030) returning intakelineid");
    }

    TTouchDeliveryStart startOf(int poId)
    {
        TTouchDeliveryStart s;
        s.POID = poId;
        s.BinID = door;
        s.Arrival = kTouchNow;
        return s;
    }

    int start(int poId = 0)
    {
        const int id = service().StartDelivery(startOf(poId ? poId : poid));
        if (id > 0)
            m_deliveries.push_back(id);
        return id;
    }

    TCProcessIntakeTouch service(int deliveryId = 0)
    {
        TCProcessIntakeTouch s(*core, *query);
        s.DeliveryID = deliveryId;
        return s;
    }

    TTouchScan scanOf(const std::string &huNo, int itemId, const QString &qty, const QString &serial = QString())
    {
        TTouchScan s;
        s.BinNo = QString::fromStdString(binNo(door));
        s.PalletNo = QStringLiteral("TIPAL1");
        s.HUNo = QString::fromStdString(huNo);
        s.SKUNo = sku(itemId);
        s.Qty = qty;
        s.Serial = serial;
        s.SerialShown = !serial.isEmpty();
        return s;
    }

    // The failure text of a booking, empty when it booked.
    QString book(int deliveryId, const TTouchScan &scan)
    {
        TCProcessIntakeTouch s = service(deliveryId);
        return failureOf([&] { EXPECT_TRUE(s.ReceiveScannedItem(scan)); });
    }

    std::string intakeQuantities(int lineId)
    {
        return testdb::scalar("select receivedqty || '/' || stackedqty || '/' || stagedqty from intakeline "
                              "where intakelineid = " + num(lineId));
    }
    int rows(const std::string &table, const std::string &where)
    {
        return scalarInt("select count(*) from " + table + " where " + where);
    }

    void skuLabelTemplate()
    {
        testdb::exec("insert into labelprinters (printercode, printername, hostname, printport) values "
                     "('TIT_P1', 'Touch printer', 'touch-host', '9412')");
        const std::string data =
            StrToHex(QStringLiteral("sku=[skuno];colour=[colourdesc];dep=[depno];att1=[itematt1];")).toStdString();
        const int id = scalarInt("insert into labeltemplates (templatedesc, templatetype, isdefault, enabled, data) "
                                 "values ('TIT SKU', 'SKU', 1, 1, '" + data + "') returning templateid");
        testdb::exec("insert into labelroutes (printedfrom, templateid, printercode) values ('TOUCH-STATION', "
                     + num(id) + ", 'TIT_P1')");
    }
    std::vector<std::string> spooledLabels()
    {
        std::vector<std::string> texts;
        const std::string all = testdb::scalar(
            "select string_agg(data, '|' order by spoolid) from labelspool where templateid in (select templateid "
            "from labeltemplates where templatedesc like 'TIT%')");
        for (const QString &hex : QString::fromStdString(all).split(u'|', Qt::SkipEmptyParts))
            texts.push_back(HexToStr(hex).toStdString());
        return texts;
    }

    int b = 0, doorArea = 0, door = 0, storeArea = 0, store = 0, plain = 0, serialled = 0, client = 0, customer = 0,
        poid = 0, plainLine = 0, serialLine = 0;
    std::vector<int> m_extraItems;
    ScopedScriptedMessages messages;
};

class ProcessIntakeTouch : public IntakeTouchFixture
{
};

TEST_F(ProcessIntakeTouch, StartingNeedsADoorAndLinksTheOrderAndEveryIntakeLine)
{
    TTouchDeliveryStart noDoor = startOf(poid);
    noDoor.BinID = 0;
    EXPECT_EQ(service().StartDelivery(noDoor), 0);
    EXPECT_EQ(messages->last(), "Please select a receiving bin first.");
    EXPECT_EQ(rows("deliveryheader", "poid = " + num(poid)), 0);

    TTouchDeliveryStart s = startOf(poid);
    s.Ref1 = QStringLiteral("  R1 ");
    s.BOE = QStringLiteral(" ");
    s.AllowOverReceive = true;
    s.KeypadCapture = true;
    const int id = service().StartDelivery(s);
    ASSERT_GT(id, 0);
    m_deliveries.push_back(id);
    EXPECT_EQ(testdb::scalar("select statusid || '/' || onlineenabled || '/' || (startdate is not null)::int || '/' || "
                             "(onlinedate is not null)::int || '/' || startuid || '/' || onlineuid || '/' || binid "
                             "|| '/' || ref1 || '/' || coalesce(boe, '-') || '/' || allowoverreceive || '/' || "
                             "allowqtycapture || '/' || allowmixeditempallet || '/' || "
                             "to_char(arrivaldate, 'YYYY-MM-DD HH24:MI:SS') from deliveryheader where deliveryid = "
                             + num(id)),
              "1041/1/1/1/7/7/" + num(door) + "/R1/-/1/1/0/2026-12-16 10:15:30");
    EXPECT_EQ(scalarInt("select deliveryid from poheader where poid = " + num(poid)), id);
    EXPECT_EQ(rows("intakeline", "poid = " + num(poid) + " and deliveryid = " + num(id)), 2);

    messages->clear();
    EXPECT_EQ(service().StartDelivery(startOf(poid)), 0);
    EXPECT_EQ(messages->last(), "This PO is already linked to a delivery.");
    EXPECT_EQ(rows("deliveryheader", "poid = " + num(poid)), 1);
}

TEST_F(ProcessIntakeTouch, ProductsWithoutACubeAskBeforeTheStart)
{
    setKey("PRODUCTMUSTHAVECUBE", "1");
    testdb::exec("update productmaster set productcube = 0.5 where productid = " + num(productOf(plain)));
    messages->answer(mrNo);
    EXPECT_EQ(start(), 0);
    EXPECT_EQ(messages->last(), "1 product(s) linked to this PO does not have valid product cube data.\r\n"
                                "Are you sure you want to continue?");
    EXPECT_EQ(rows("deliveryheader", "poid = " + num(poid)), 0);
    messages->answer(mrYes);
    EXPECT_GT(start(), 0);
}

TEST_F(ProcessIntakeTouch, AnUnknownHUIsMadeInTheScannedBinAndTakesFurtherSKUsOnce)
{
    const int delivery = start();
    ASSERT_GT(delivery, 0);
    EXPECT_EQ(book(delivery, scanOf("TIHU1", plain, QStringLiteral("4"))), "");
    const int hu = scalarInt("select huid from huheader where huno = 'TIHU1'");
    ASSERT_GT(hu, 0);
    EXPECT_EQ(testdb::scalar("select hutypeid || '/' || statusid || '/' || binid || '/' || palletno || '/' || "
                             "deliveryid || '/' || to_char(stackdate, 'YYYY-MM-DD HH24:MI:SS') from huheader "
                             "where huid = " + num(hu)),
              "1/1053/" + num(door) + "/TIPAL1/" + num(delivery) + "/2026-12-16 10:15:30");
    EXPECT_EQ(testdb::scalar("select itemid || '/' || unitqty || '/' || statusid from huline where huid = " + num(hu)),
              num(plain) + "/4/1062");
    EXPECT_EQ(intakeQuantities(plainLine), "4/4/4");
    EXPECT_EQ(testdb::scalar("select trantypeid || '/' || tranuid || '/' || intakelineid || '/' || itemid || '/' || "
                             "binno || '/' || areano || '/' || huno || '/' || receivedqty || '/' || stackedqty || '/' "
                             "|| stagedqty || '/' || to_char(trandate, 'HH24:MI:SS') from deliveryline where "
                             "deliveryid = " + num(delivery)),
              "104/0/" + num(plainLine) + "/" + num(plain) + "/" + binNo(door) + "/" + areaNo(doorArea)
                  + "/TIHU1/4/4/4/10:15:30");

    // A second SKU adds a line to the same unit; the first SKU again is refused whole.
    EXPECT_EQ(book(delivery, scanOf("TIHU1", serialled, QStringLiteral("1"), QStringLiteral("SN-1"))), "");
    EXPECT_EQ(rows("huline", "huid = " + num(hu)), 2);
    EXPECT_EQ(book(delivery, scanOf("TIHU1", plain, QStringLiteral("2"))), "Item already exists in this HU.");
    EXPECT_EQ(rows("huline", "huid = " + num(hu)), 2);
    EXPECT_EQ(intakeQuantities(plainLine), "4/4/4");
    EXPECT_EQ(rows("deliveryline", "deliveryid = " + num(delivery)), 2);
}

TEST_F(ProcessIntakeTouch, EachSerialIsAnItemOfItsOwnAndTwoMayShareAUnit)
{
    const int delivery = start();
    ASSERT_GT(delivery, 0);
    for (const char *serial : {"SN-A", "SN-B"})
        EXPECT_EQ(book(delivery, scanOf("TIHU2", serialled, QStringLiteral("1"), QLatin1String(serial))), "");
    const int hu = scalarInt("select huid from huheader where huno = 'TIHU2'");
    EXPECT_EQ(testdb::scalar("select string_agg(i.itematt1 || ':' || l.unitqty || ':' || (i.productid = "
                             + num(productOf(serialled)) + ")::int || ':' || (i.customerid = " + num(customer)
                             + ")::int || ':' || (i.itemid <> " + num(serialled)
                             + ")::int, ',' order by i.itematt1) from huline l join items i on i.itemid = l.itemid "
                               "where l.huid = " + num(hu)),
              "SN-A:1:1:1:1,SN-B:1:1:1:1");
    // The journal keeps the order's item.
    EXPECT_EQ(testdb::scalar("select string_agg(distinct itemid::text, ',') from deliveryline where deliveryid = "
                             + num(delivery)),
              num(serialled));
    EXPECT_EQ(intakeQuantities(serialLine), "2/2/2");
    EXPECT_EQ(book(delivery, scanOf("TIHU2", serialled, QStringLiteral("1"), QStringLiteral("SN-A"))),
              "Item already exists in this HU.");
}

TEST_F(ProcessIntakeTouch, BookingsAreRefusedWithNothingWritten)
{
    const int delivery = start();
    ASSERT_GT(delivery, 0);
    const int otherPO = po(client);
    const int otherDelivery = scalarInt("insert into deliveryheader (poid, statusid) values (" + num(otherPO)
                                        + ", 1041) returning deliveryid");
    m_deliveries.push_back(otherDelivery);
    track(hu(HUSpec{door, 1, 0, "", std::nullopt, otherDelivery, 1053, "TIOTHER"}));
    track(hu(HUSpec{door, 1, 0, "", std::nullopt, delivery, 1054, "TIMOVING"}));
    const int stranger = item("TIX");

    struct Case
    {
        const char *name;
        std::function<TTouchScan()> scan;
        std::function<void()> before;
        QString refusal;
    };
    const std::vector<Case> cases = {
        {"another delivery's unit", [&] { return scanOf("TIOTHER", plain, "1"); }, nullptr,
         "HU belongs to a different delivery"},
        {"a unit that is not idle", [&] { return scanOf("TIMOVING", plain, "1"); }, nullptr,
         "HU is not in IDLE status"},
        {"a SKU not on the order", [&] { return scanOf("TIHU3", stranger, "1"); }, nullptr,
         "SKU (" + sku(stranger) + ") not found on PO."},
        {"two lines of one SKU", [&] { return scanOf("TIHU3", plain, "1"); },
         [&] { intakeLine(poid, plain, 2); }, "Multiple intakelines found for product (" + sku(plain) + ")."},
        {"a blank pallet", [&] {
             TTouchScan s = scanOf("TIHU3", serialled, "1", "SN-Z");
             s.PalletNo = QStringLiteral(" ");
             return s;
         }, nullptr, "You have to specify a pallet number."},
        {"a blank serial", [&] {
             TTouchScan s = scanOf("TIHU3", serialled, "1", "SN-Z");
             s.Serial.clear();
             return s;
         }, nullptr, "You have to specify a serial number."},
        {"an unknown bin", [&] {
             TTouchScan s = scanOf("TIHU3", serialled, "1", "SN-Z");
             s.BinNo = QStringLiteral("TI-NO-BIN");
             return s;
         }, nullptr, "Bin TI-NO-BIN not found."},
        {"a quantity that is no number", [&] { return scanOf("TIHU3", serialled, "x", "SN-Z"); }, nullptr,
         "Quantity is not a valid integer value."},
        {"over-receiving without permission", [&] { return scanOf("TIHU3", serialled, "4", "SN-Z"); }, nullptr,
         "Over-receiving is not allowed on this delivery - Ordered: 3, Received: 0 New: 4."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.before)
            c.before();
        TCProcessIntakeTouch s = service(delivery);
        const TTouchScan scan = c.scan();
        EXPECT_EQ(failureOf([&] { s.ReceiveScannedItem(scan); }), c.refusal);
        EXPECT_FALSE(query->Connection()->InTransaction());
        EXPECT_EQ(rows("huheader", "huno = 'TIHU3'"), 0);
        EXPECT_EQ(rows("deliveryline", "deliveryid = " + num(delivery)), 0);
        EXPECT_EQ(scalarInt("select coalesce(sum(receivedqty), 0) from intakeline where poid = " + num(poid)), 0);
    }

    testdb::exec("update deliveryheader set statusid = 1042 where deliveryid = " + num(delivery));
    EXPECT_EQ(failureOf([&] { service(delivery).ReceiveScannedItem(scanOf("TIHU3", plain, "1")); }),
              "Delivery is not in WIP status.");
}

TEST_F(ProcessIntakeTouch, OverReceivingAsksWhenTheDeliveryAllowsIt)
{
    const int delivery = start();
    ASSERT_GT(delivery, 0);
    testdb::exec("update deliveryheader set allowoverreceive = 1 where deliveryid = " + num(delivery));
    messages->answer(mrNo);
    TCProcessIntakeTouch s = service(delivery);
    EXPECT_FALSE(s.ReceiveScannedItem(scanOf("TIHU4", plain, "11")));
    EXPECT_EQ(messages->last(),
              "You are about to over-receive on this delivery - Ordered: 10, Received: 0 New: 11.\nContinue?");
    EXPECT_FALSE(query->Connection()->InTransaction());
    EXPECT_EQ(rows("huheader", "huno = 'TIHU4'"), 0);
    messages->answer(mrYes);
    EXPECT_TRUE(s.ReceiveScannedItem(scanOf("TIHU4", plain, "11")));
    EXPECT_EQ(intakeQuantities(plainLine), "11/11/11");
}

TEST_F(ProcessIntakeTouch, AcceptingNothingReceivedAsksOnceAndAcceptsOnYes)
{
    const int delivery = start();
    ASSERT_GT(delivery, 0);
    messages->answer(mrYes);
    EXPECT_TRUE(service().Accept(delivery));
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->last(), kNothingReceived);
    EXPECT_EQ(testdb::scalar("select statusid || '/' || exportid || '/' || acceptuid from deliveryheader where "
                             "deliveryid = " + num(delivery)),
              "1042/-1/7");
    EXPECT_EQ(testdb::scalar("select coalesce(deliveryid::text, '-') || '/' || statusid from poheader where poid = "
                             + num(poid)),
              "-/1020");

    // A second delivery of the order asks the same though the order's lines hold receipts.
    testdb::exec("update intakeline set receivedqty = 5, stackedqty = 5, stagedqty = 5 where intakelineid = "
                 + num(plainLine));
    const int second = start();
    ASSERT_GT(second, 0);
    messages->clear();
    messages->answer(mrNo);
    EXPECT_FALSE(service().Accept(second));
    EXPECT_EQ(messages->last(), kNothingReceived);
    EXPECT_EQ(scalarInt("select statusid from deliveryheader where deliveryid = " + num(second)), 1041);
}

TEST_F(ProcessIntakeTouch, AcceptingReleasesTheStagedLinesOrHoldsThem)
{
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held for QC" : "not held");
        const int order = po(client);
        intakeLine(order, plain, 10);
        intakeLine(order, serialled, 3);
        const int delivery = start(order);
        ASSERT_GT(delivery, 0);
        testdb::exec("update deliveryheader set holdforqc = " + num(held ? 1 : 0) + " where deliveryid = "
                     + num(delivery));
        const std::string huNo = held ? "TIHELD" : "TIFREE";
        EXPECT_EQ(book(delivery, scanOf(huNo, plain, "4")), "");
        EXPECT_EQ(book(delivery, scanOf(huNo, serialled, "1", "SN-" + QString::fromStdString(huNo))), "");
        messages->clear();
        messages->answer(mrYes);
        EXPECT_TRUE(service().Accept(delivery));
        EXPECT_EQ(messages->last(), kSureToAccept);
        const int hu = scalarInt("select huid from huheader where huno = '" + huNo + "'");
        EXPECT_EQ(testdb::scalar("select string_agg(statusid::text, ',') from huline where huid = " + num(hu)),
                  held ? "1063,1063" : "1070,1070");
        EXPECT_EQ(rows("stockadjustments", "huid = " + num(hu) + " and reasonid = 100 and deliveryid = "
                                               + num(delivery)),
                  held ? 0 : 2);
        EXPECT_EQ(testdb::scalar("select statusid || '/' || exportid from deliveryheader where deliveryid = "
                                 + num(delivery)),
                  held ? "1042/0" : "1042/-1");
    }
}

TEST_F(ProcessIntakeTouch, AcceptingIsRefusedWhileNotReadyOrDone)
{
    const int delivery = start();
    ASSERT_GT(delivery, 0);
    EXPECT_EQ(book(delivery, scanOf("TIHU5", plain, "2")), "");
    // Staging behind receiving, as the handheld steps can leave it.
    testdb::exec("insert into deliveryline (deliveryid, intakelineid, trantypeid, receivedqty, stackedqty, stagedqty) "
                 "values (" + num(delivery) + ", " + num(plainLine) + ", 104, 1, 0, 0)");
    EXPECT_FALSE(service().Accept(delivery));
    EXPECT_EQ(messages->last(), "This delivery is not fully staged yet.");
    testdb::exec("delete from deliveryline where deliveryid = " + num(delivery) + " and stagedqty = 0");

    messages->answer(mrNo);
    EXPECT_FALSE(service().Accept(delivery));
    EXPECT_EQ(messages->last(), kSureToAccept);
    EXPECT_EQ(scalarInt("select statusid from deliveryheader where deliveryid = " + num(delivery)), 1041);

    setKey("DELACCEPT_ASKCLOSEPO", "1");
    messages->answer(mrYes);
    EXPECT_TRUE(service().Accept(delivery));
    // 2 of 13 staged: the order is not fully received and is not offered for closing.
    EXPECT_EQ(messages->last(), kSureToAccept);
    EXPECT_FALSE(service().Accept(delivery));
    EXPECT_EQ(messages->last(), "This delivery is already accepted.");
}

TEST_F(ProcessIntakeTouch, AFullyReceivedOrderMayBeClosedWithItsAcceptance)
{
    setKey("DELACCEPT_ASKCLOSEPO", "1");
    testdb::exec("update intakeline set orderedqty = 0 where intakelineid = " + num(serialLine));
    const int delivery = start();
    ASSERT_GT(delivery, 0);
    EXPECT_EQ(book(delivery, scanOf("TIHU6", plain, "10")), "");
    messages->answer(mrYes);
    messages->answer(mrYes);
    EXPECT_TRUE(service().Accept(delivery));
    EXPECT_EQ(messages->last(), "This purchase order is fully received.\r\n\r\nDo you want to close PO?");
    EXPECT_EQ(scalarInt("select statusid from poheader where poid = " + num(poid)), 1021);
}

TEST_F(ProcessIntakeTouch, TheCreatedFilterCountsTheWeekFromTheSaturdayBefore)
{
    // Sunday 20 December 2026.
    const QDate sunday(2026, 12, 20);
    testdb::exec("update poheader set createdate = '2026-12-20 08:00' where poid = " + num(poid));
    const int saturday = po(client, "'2026-12-19 23:00'");
    const int friday = po(client, "'2026-12-18 12:00'");
    const int monthAgo = po(client, "'2026-11-20 00:00'");
    const int otherClient = po(scalarInt("select clientid from customers where customerid = (select customerid from "
                                         "items where itemid = " + num(item("TIY")) + ")"));
    const int closed = po(client);
    testdb::exec("update poheader set statusid = 1021 where poid = " + num(closed));
    const std::string mine = join({poid, saturday, friday, monthAgo, otherClient, closed});

    struct Case
    {
        int created;
        std::vector<int> listed;
    };
    for (const Case &c : std::vector<Case>{{1, {poid}},
                                           {2, {saturday, poid}},
                                           {3, {monthAgo, friday, saturday, poid}},
                                           {0, {monthAgo, friday, saturday, poid}}}) {
        SCOPED_TRACE(c.created);
        TSqlParams params;
        const QString sql =
            TCProcessIntakeTouch::POListSQL(c.created, 0, core->ClientIDList(), sunday, params);
        RunSQL(*query, "select POID from (" + sql + ") l where POID in (" + QString::fromStdString(mine) + ")", params);
        std::vector<int> listed;
        for (; !query->Eof(); query->Next())
            listed.push_back(query->Fields(0).AsInteger());
        query->Close();
        EXPECT_EQ(listed, c.listed);
    }
}

TEST_F(ProcessIntakeTouch, TheSKULabelCarriesThePanelAsShown)
{
    TTouchProductPanel panel;
    panel.SKUNo = QStringLiteral("S1");
    panel.ColourDesc = QStringLiteral("Red");
    panel.DepartmentNo = QString();
    std::unique_ptr<TCDataStringList> data = TCProcessIntakeTouch::BuildSKULabelData(panel);
    EXPECT_EQ(data->GetValue("[skuno]"), "S1");
    EXPECT_EQ(data->GetValue("[colourdesc]"), "Red");
    EXPECT_EQ(data->GetValue("[styledesc]"), "...");
    EXPECT_EQ(data->GetValue("[itematt1]"), "");
    QStringList names;
    for (int i = 0; i < data->Count(); ++i)
        names << data->GetName(i);
    EXPECT_FALSE(names.contains("[depno]"));    // empty
    EXPECT_FALSE(names.contains("[typeno]"));   // "..."
    panel.SizeCode = QStringLiteral("M");
    EXPECT_EQ(TCProcessIntakeTouch::BuildSKULabelData(panel)->GetValue("[sizecode]"), "M");

    skuLabelTemplate();
    EXPECT_EQ(service().PrintSKULabels(panel, 2), 2);
    EXPECT_EQ(spooledLabels(), (std::vector<std::string>(2, "sku=S1;colour=Red;dep= ;att1=;")));
}

// --- The screen -------------------------------------------------------------------------

class ProcessIntakeTouchScreen : public IntakeTouchFixture
{
protected:
    void TearDown() override
    {
        screen.reset();
        IntakeTouchFixture::TearDown();
    }

    TfrmProcessIntakeTouch &open()
    {
        screen = std::make_unique<TfrmProcessIntakeTouch>();
        screen->OnChooseDelivery = [this](int &deliveryId) {
            ++chooserShown;
            deliveryId = chosen;
            return chosen != 0;
        };
        screen->show();
        return *screen;
    }

    static void press(QWidget *edit, int key)
    {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(edit, &event);
    }
    static void type(QLineEdit *edit, const QString &text)
    {
        edit->setText(text);
        press(edit, Qt::Key_Return);
    }
    QString label(const char *name) { return child<QLabel>(screen.get(), name)->text(); }
    QWidget *focused() { return screen->focusWidget(); }

    std::unique_ptr<TfrmProcessIntakeTouch> screen;
    int chosen = 0;
    int chooserShown = 0;
};

TEST_F(ProcessIntakeTouchScreen, StartDeliveryStartsTheCurrentOrderAndShowsIt)
{
    setKey("DELIVERY_ALLOW_QTY_CAPTURE", "1");
    setKey("COPY_POREF_TO_DELIVERY", "1");
    testdb::exec("update poheader set ref1 = 'TIREF', allowoverreceive = 1, combinepallet = 0 where poid = " + num(poid));
    TfrmProcessIntakeTouch &s = open();
    EXPECT_EQ(s.pgcMain()->currentIndex(), 0);
    ASSERT_TRUE(s.qryPOHeaders()->Locate("POID", poid));
    EXPECT_EQ(s.qryPOHeaders()->FieldByName("LOCATIONNAME1").AsString(), "Touch Supplier");
    EXPECT_EQ(s.qryPOHeaders()->FieldByName("REMAIN").AsInteger(), -13);
    EXPECT_FALSE(s.btnAcceptDelivery()->isVisibleTo(&s));

    bool startShown = false;
    s.OnShowStart = [&](TfrmStartDeliveryTouch &dialog) {
        startShown = true;
        dialog.show();
        EXPECT_EQ(dialog.edtPO()->text().toStdString(), testdb::scalar("select pono from poheader where poid = "
                                                                       + num(poid)));
        EXPECT_EQ(dialog.cmbDoor()->currentIndex(), -1);
        EXPECT_TRUE(child<QRadioButton>(&dialog, "rbKeypad")->isChecked());
        EXPECT_TRUE(child<QCheckBox>(&dialog, "chkAllowOverReceive")->isChecked()); // the order's flag
        EXPECT_FALSE(child<QCheckBox>(&dialog, "chkCombinePallet")->isChecked());
        EXPECT_EQ(child<QLineEdit>(&dialog, "edtRef1")->text(), "TIREF");
        dialog.btnStartClick();
        EXPECT_EQ(messages->last(), "Please select a receiving bin first.");
        EXPECT_TRUE(dialog.isVisible());
        const int at = dialog.cmbDoor()->ValueList().indexOf(QString::number(door));
        EXPECT_EQ(dialog.cmbDoor()->itemText(at).toStdString(), areaNo(doorArea) + " - " + binNo(door));
        dialog.cmbDoor()->setCurrentIndex(at);
        dialog.btnStartClick();
        return dialog.result() == QDialog::Accepted;
    };
    child<QPushButton>(&s, "btnStartDelivery")->click();
    ASSERT_TRUE(startShown);
    ASSERT_GT(s.DeliveryID, 0);
    m_deliveries.push_back(s.DeliveryID);
    EXPECT_EQ(testdb::scalar("select allowqtycapture || '/' || allowoverreceive || '/' || ref1 from deliveryheader "
                             "where deliveryid = " + num(s.DeliveryID)),
              "1/1/TIREF");
    EXPECT_EQ(s.pgcMain()->currentIndex(), 1);
    EXPECT_EQ(s.POID, poid);
    EXPECT_EQ(label("lblDelivery"), QString::number(s.DeliveryID));
    EXPECT_EQ(label("lblSupplier"), "Touch Supplier");
    EXPECT_EQ(label("lblBin").toStdString(), binNo(door));
    EXPECT_EQ(label("lblStartedBy"), "Touch Operator");
    EXPECT_EQ(label("lblArrivalDate"), "16/12/2026 10:15:30");
    EXPECT_EQ(label("lblTotalAdvised"), "13");
    EXPECT_EQ(s.qryIntakeSummary()->RecordCount(), 2);
    EXPECT_TRUE(s.btnAcceptDelivery()->isVisibleTo(&s));
    EXPECT_EQ(s.lblMessage()->text(), "Please enter Bin No");
    EXPECT_EQ(focused(), s.edtBin());

    // Back on the orders page the list is read again and shows the order's delivery.
    s.pgcMain()->setCurrentIndex(0);
    ASSERT_TRUE(s.qryPOHeaders()->Locate("POID", poid));
    EXPECT_EQ(s.qryPOHeaders()->FieldByName("DELIVERYID").AsInteger(), s.DeliveryID);
}

TEST_F(ProcessIntakeTouchScreen, TheScanStepsBookOneLineAndClearForTheNext)
{
    chosen = start();
    ASSERT_GT(chosen, 0);
    TfrmProcessIntakeTouch &s = open();
    s.pgcMain()->setCurrentIndex(1);
    child<QPushButton>(&s, "btnChooseDelivery")->click();
    ASSERT_EQ(s.DeliveryID, chosen);

    press(s.edtBin(), Qt::Key_Return);
    EXPECT_EQ(messages->last(), "You have to specify a bin number.");
    EXPECT_EQ(focused(), s.edtBin());
    type(s.edtBin(), QString::fromStdString(binNo(door)));
    EXPECT_EQ(s.lblMessage()->text(), "Enter the pallet number");
    EXPECT_EQ(focused(), s.edtPallet());
    press(s.edtPallet(), Qt::Key_Up);
    EXPECT_EQ(focused(), s.edtBin());
    type(s.edtPallet(), QStringLiteral("TIPAL9"));
    EXPECT_EQ(s.lblMessage()->text(), "Enter the HU");
    press(s.edtHU(), Qt::Key_Return);
    EXPECT_EQ(messages->last(), "You have to specify an HU number.");
    type(s.edtHU(), QStringLiteral("TIHU7"));
    EXPECT_EQ(s.lblMessage()->text(), "Enter the SKU");
    EXPECT_EQ(focused(), s.edtSKU());

    type(s.edtSKU(), QStringLiteral("NOT-ON-PO"));
    EXPECT_EQ(messages->last(), "SKU (NOT-ON-PO) not found on PO.");
    EXPECT_EQ(focused(), s.edtSKU());

    // The serial-controlled SKU forces one unit.
    type(s.edtSKU(), sku(serialled));
    EXPECT_TRUE(s.SerialShown());
    EXPECT_TRUE(s.pnlSerial()->isVisibleTo(&s));
    EXPECT_EQ(s.edtQty()->text(), "1");
    EXPECT_TRUE(s.edtQty()->isReadOnly());
    EXPECT_EQ(s.lblMessage()->text(), "Enter the Serial");
    EXPECT_EQ(focused(), s.edtSerial());
    type(s.edtSerial(), QStringLiteral("SN-77"));
    EXPECT_EQ(focused(), s.edtQty());
    press(s.edtQty(), Qt::Key_Return);
    EXPECT_EQ(rows("huline l join items i on i.itemid = l.itemid join huheader h on h.huid = l.huid",
                   "h.huno = 'TIHU7' and i.itematt1 = 'SN-77' and l.unitqty = 1"),
              1);
    EXPECT_EQ(label("lblTotalReceived"), "1");
    EXPECT_EQ(s.lblMessage()->text(), "Enter the specify another item or change the HU");
    EXPECT_FALSE(s.pnlSerial()->isVisibleTo(&s));
    EXPECT_FALSE(s.edtQty()->isReadOnly());
    EXPECT_EQ(s.edtSKU()->text(), "");
    EXPECT_EQ(label("lblSKU"), "...");
    EXPECT_EQ(s.edtHU()->text(), "TIHU7"); // bin, pallet and HU stay
    EXPECT_EQ(focused(), s.edtSKU());

    // The plain SKU fills the panel with its colour and takes the quantity typed.
    type(s.edtSKU(), sku(plain));
    EXPECT_FALSE(s.SerialShown());
    EXPECT_EQ(label("lblColourDesc"), "Red");
    EXPECT_EQ(label("lblDepartment"), "DEP");
    EXPECT_EQ(s.lblMessage()->text(), "Enter the Quantity");
    EXPECT_EQ(focused(), s.edtQty());
    type(s.edtQty(), QString());
    EXPECT_EQ(messages->last(), "You have to specify a quantity.");
    type(s.edtQty(), QStringLiteral("1.5"));
    EXPECT_EQ(messages->last(), "Quantity is not a valid integer value.");
    type(s.edtQty(), QStringLiteral("3"));
    EXPECT_EQ(intakeQuantities(plainLine), "3/3/3");
    EXPECT_EQ(label("lblTotalReceived"), "4");
    EXPECT_EQ(s.qryIntakeSummary()->RecordCount(), 2);

    // A refused booking is shown and the item is cleared all the same.
    type(s.edtSKU(), sku(plain));
    type(s.edtQty(), QStringLiteral("1"));
    EXPECT_EQ(messages->last(), "Item already exists in this HU.");
    EXPECT_EQ(messages->shown().back().type, TMsgDlgType::mtError);
    EXPECT_EQ(s.edtSKU()->text(), "");
    EXPECT_EQ(intakeQuantities(plainLine), "3/3/3");

    // A blank pallet passes its step; the booking refuses it.
    s.edtPallet()->clear();
    press(s.edtPallet(), Qt::Key_Return);
    EXPECT_EQ(focused(), s.edtHU());
    type(s.edtSKU(), sku(serialled));
    type(s.edtSerial(), QStringLiteral("SN-78"));
    press(s.edtQty(), Qt::Key_Return);
    EXPECT_EQ(messages->last(), "You have to specify a pallet number.");
}

TEST_F(ProcessIntakeTouchScreen, PrintSKULabelAsksTheNumberAndReportsTheSpoolCount)
{
    skuLabelTemplate();
    chosen = start();
    TfrmProcessIntakeTouch &s = open();
    child<QPushButton>(&s, "btnChooseDelivery")->click();
    type(s.edtSKU(), sku(plain));
    QString asked;
    int maximum = 0;
    s.OnKeypad = [&](const QString &message, int maxValue, int &value) {
        asked = message;
        maximum = maxValue;
        value = 3;
        return true;
    };
    messages->answer(mrYes);
    s.btnPrintSKULabel()->click();
    EXPECT_EQ(asked, "Enter the number of labels required.");
    EXPECT_EQ(maximum, 1000);
    ASSERT_GE(messages->count(), 2);
    EXPECT_EQ(messages->shown()[messages->count() - 2].text, "Print 3 SKU labels?");
    EXPECT_EQ(messages->last(), "3 label(s) sent to the printer.");
    EXPECT_EQ(spooledLabels(),
              std::vector<std::string>(3, "sku=" + skuOf(plain) + ";colour=Red;dep=DEP;att1=;"));

    // No to the question, or a cancelled keypad, prints nothing.
    messages->answer(mrNo);
    s.btnPrintSKULabel()->click();
    s.OnKeypad = [](const QString &, int, int &) { return false; };
    s.btnPrintSKULabel()->click();
    EXPECT_EQ(spooledLabels().size(), 3u);
}

TEST_F(ProcessIntakeTouchScreen, AcceptDeliveryOpensTheChooserForTheNextDelivery)
{
    chosen = start();
    TfrmProcessIntakeTouch &s = open();
    child<QPushButton>(&s, "btnChooseDelivery")->click();
    const int accepted = s.DeliveryID;
    chosen = 0; // the chooser is cancelled
    messages->answer(mrYes);
    s.btnAcceptDelivery()->click();
    EXPECT_EQ(messages->last(), kNothingReceived);
    EXPECT_EQ(scalarInt("select statusid from deliveryheader where deliveryid = " + num(accepted)), 1042);
    EXPECT_EQ(chooserShown, 2);
    EXPECT_EQ(s.DeliveryID, accepted); // cancelling leaves the accepted delivery on screen

    // A chooser without a started delivery gives 0.
    chosen = 0;
    s.OnChooseDelivery = [](int &deliveryId) {
        deliveryId = 0;
        return true;
    };
    child<QPushButton>(&s, "btnChooseDelivery")->click();
    EXPECT_EQ(messages->last(), "Delivery does not exist");
}

TEST_F(ProcessIntakeTouchScreen, TheProcessMenuOffersTheStationUnderItsOwnRight)
{
    const TMenuItemDef *item = FindMainMenuItem(QStringLiteral("mnuProcessIntakeTouch"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->parentName(), "mnuProcess");
    EXPECT_EQ(item->captionText(), "Intake Touchscreen");
    EXPECT_EQ(item->tag, 0); // enabled by the right of its name
    EXPECT_EQ(item->kind, TMenuItemKind::ChildWindow);
    EXPECT_EQ(scalarInt("select count(*) from actions where actname = 'mnuProcessIntakeTouch'"), 1);

    TScreenRegistry registry;
    RegisterReceivingScreens(registry);
    std::unique_ptr<QWidget> made(registry.create(item->screenClassName(), nullptr));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->objectName(), "frmProcessIntakeTouch");
    EXPECT_EQ(made->windowTitle(), "Process Intake Orders");
}

} // namespace process_intake_touch_test
