/*
 * Runs the service and the screen that turn hand-picked stock lines into an order already
 * allocated, against a real test database. Chosen lines are first copied into
 * tmp_generate_allocorder under a tmp id; Save then checks them against HULINE again and writes
 * the order, its lines, one task and the HU's route, and empties the scratch rows. The service is
 * rebuilt for each call, so what links the steps is the tmp id and the tables. Tests seed HUs
 * through the fixture, add lines, save, and read the outcome back with SQL.
 */
#include "orders/allocation/uAllocateType.h"
#include "orders/capture/uCreateAllocatedOrders.h"
#include "orders/capture/uCreateOrders.h"
#include "core/business/uDictionary.h"
#include "core/widgets/uJHComboBox.h"
#include "orders/capture/ufrmCreateAllocatedOrders.h"
#include "platform/grid/dbgrid.h"
#include "scriptedmessages.h"
#include "stockfixture.h"
#include "testhelpers.h"

#include <QLabel>
#include <QLineEdit>

namespace {

using stockfixture::num;
using stockfixture::scalarInt;

// Idle HUs of one client's item in a bulk bin, a target area, a destination location with
// a template, and SUN_PREFIX.
class CreateAllocatedOrdersTest : public stockfixture::StockFixture
{
protected:
    // Stock lies in a bin of one area and the orders are routed to another area of the same
    // building. The target area gets a bin of its own, whose id is not kept because no test places
    // stock there.
    void SetUp() override
    {
        StockFixture::SetUp();
        setKey("SUN_PREFIX", "ZA");
        const int b = building();
        m_bin = bin(area(b));
        m_target = area(b);
        bin(m_target);
        m_item = item("CAO");
        // The second item copies the product and customer of the first. Both therefore belong to
        // one client and match the same style search, yet they count as different items when rows
        // are added or removed.
        m_item2 = scalarInt("insert into items (itemid, productid, customerid) select nextval('gen_itemid'), productid, "
                            "customerid from items where itemid = " + num(m_item) + " returning itemid");
        // The copy is inserted by plain SQL instead of through item(), so it has to be entered in
        // the inherited list by hand; the TearDown below deletes no items itself.
        m_items.push_back(m_item2);
        m_client = scalarInt("select c.clientid from items i join customers c using (customerid) where itemid = " +
                             num(m_item));
        // Only the order type tolerates an existing row. The location, label template and their
        // link use fixed ids without a conflict clause, so rows left by an earlier test would make
        // this insert fail.
        testdb::exec("insert into ordertypes (ordertypeid, ordertypeno, ordertypedesc) values (5701, 'CAO', 'CAO') "
                     "on conflict do nothing;"
                     "insert into locations (locationid, locationno, address1) values (5701, 'CAOLOC', 'Road 1');"
                     "insert into labeltemplates (templateid, templatedesc, templatetype) values (5701, 'CAO', 'DESPATCH');"
                     "insert into locationtemplates (locationid, templateid) values (5701, 5701)");
    }

    // The order of the deletes matters. Tasks are found through HULINE.TASKID, so they go before
    // the lines, and order lines and templates are found through ORDERHEADER, so the headers go
    // after them. The base class cleans up last, because these statements still need its HUs and
    // client.
    void TearDown() override
    {
        // This is subquery text, evaluated afresh in each statement that embeds it, and it finds
        // nothing once the headers are gone. Headers inserted without a client escape it, which is
        // why the header delete also matches GEN numbers.
        const std::string orders = "select orderid from orderheader where clientid = " + num(m_client);
        testdb::exec("delete from tasks where taskid in (select taskid from huline where huid in (" +
                     stockfixture::join(m_hus) + "));"
                     "delete from huroute where huid in (" + stockfixture::join(m_hus) + ");"
                     "delete from huline where huid in (" + stockfixture::join(m_hus) + ");"
                     "delete from tmp_generate_allocorder where huid in (" + stockfixture::join(m_hus) + ");"
                     "delete from ordertemplates where orderid in (" + orders + ");"
                     "delete from orderline where orderid in (" + orders + ");"
                     "delete from orderheader where clientid = " + num(m_client) + " or orderno like 'GEN%';"
                     "delete from locationtemplates where locationid = 5701;"
                     "delete from labeltemplates where templateid = 5701;"
                     "delete from locations where locationid = 5701;"
                     "delete from ordertypes where ordertypeid = 5701;"
                     "delete from sysusers_clients where uid = 5702;"
                     "delete from sysusers where uid = 5702");
        StockFixture::TearDown();
    }

    // Each call gives a new object over the fixture's one core and query. Nothing can be carried
    // from AddLines to Save inside the object, and the query must not be left in use between
    // calls.
    TCCreateAllocatedOrders service() { return TCCreateAllocatedOrders(*core, *query); }

    // Takes a snapshot of the line as a user would have seen it in the search result. The service
    // compares such a snapshot with the stored row, so a test makes it stale by changing either
    // side afterwards.
    TChosenStockLine chosen(int huLineId)
    {
        RunSQL(*query,
               QStringLiteral("select a.HUID, h.HUNO, a.ITEMID, b.BINNO, a.STATUSID, a.UNITQTY from HULINE a join HUHEADER "
                              "h on h.HUID = a.HUID left join BINS b on b.BINID = h.BINID where a.HULINEID = :ID"),
               {{QStringLiteral("ID"), huLineId}});
        TChosenStockLine l;
        l.HULineID = huLineId;
        l.HUID = query->FieldByName("HUID").AsInteger();
        l.HUNo = query->FieldByName("HUNO").AsString();
        l.ItemID = query->FieldByName("ITEMID").AsInteger();
        l.BinNo = query->FieldByName("BINNO").AsString();
        l.StatusID = query->FieldByName("STATUSID").AsInteger();
        l.Quantity = query->FieldByName("UNITQTY").AsInteger();
        // The service works on this same query object, so the result is closed once its fields
        // have been copied out.
        query->Close();
        return l;
    }

    // Builds the smallest header the service accepts here: check method and service level stay 0
    // and no courier is set. The destination must be CAOLOC, the location SetUp links to a label
    // template.
    TOrderCaptureInput header(const QString &orderNo)
    {
        TOrderCaptureInput h;
        h.ClientID = m_client;
        h.OrderNo = orderNo;
        h.OrderTypeID = 5701;
        h.CheckMethodID = 0;
        h.ServiceLevelID = 0;
        h.DueDate = QDateTime(QDate::currentDate().addDays(2), QTime());
        h.DestNo = QStringLiteral("CAOLOC");
        h.DestAddress1 = QStringLiteral("Road 1");
        return h;
    }

    TChosenStockRouting routing()
    {
        TChosenStockRouting r;
        r.TargetAreaID = m_target;
        // The text has the form of a combo box entry, area number first. The save test expects
        // just that number, followed by a space, in the resulting area list.
        r.TargetAreaText = QString::fromStdString(areaNo(m_target)) + QStringLiteral(" - Target");
        return r;
    }

    int scratch(int tmpId) { return scalarInt("select count(*) from tmp_generate_allocorder where tmpid = " + num(tmpId)); }

    int m_bin = 0, m_target = 0, m_item = 0, m_item2 = 0, m_client = 0;
};

TEST_F(CreateAllocatedOrdersTest, ProposalFollowsOnlyFiveDigitGenNumbers)
{
    // The proposal depends on the order numbers in the whole table, not just on this test's rows.
    // A GEN number already present would shift both expected values, so the test stops here in
    // that case.
    ASSERT_EQ(scalarInt("select count(*) from orderheader where orderno ~ '^GEN[0-9]{5}$'"), 0);
    EXPECT_EQ(service().ProposedOrderNo(), QStringLiteral("GEN00001"));
    // The highest five-digit number is 41, so the next is 42, although 7 is inserted after it.
    // GEN0000042 has seven digits and GENX1234 a letter; had the former counted, the proposal
    // would have been GEN00043.
    testdb::exec("insert into orderheader (orderno, statusid) values ('GEN00041', 1400), ('GEN00007', 1400), "
                 "('GEN0000042', 1400), ('GENX1234', 1400)");
    EXPECT_EQ(service().ProposedOrderNo(), QStringLiteral("GEN00042"));
}

TEST_F(CreateAllocatedOrdersTest, ScratchListRefusalsKeepNothingOfTheAttempt)
{
    const int h = hu(m_bin);
    const int l1 = line(h, m_item, 5), l2 = line(h, m_item2, 4);
    const int tmp = service().NewTmpID();
    service().AddLines(tmp, {chosen(l1)});
    // The new line comes first and the duplicate second, so the failure occurs after a line that
    // would have been accepted on its own. The count staying at 1 shows that the whole call is
    // undone.
    EXPECT_EQ(stockfixture::failureOf([&] { service().AddLines(tmp, {chosen(l2), chosen(l1)}); }),
              QString::fromStdString("HU " + huNo(h) + " already exists in your order"));
    EXPECT_EQ(scratch(tmp), 1);
    TChosenStockLine stale = chosen(l2);
    // Quantity, status and item still agree with the database; a different bin alone is enough for
    // the line to count as changed.
    stale.BinNo = QStringLiteral("ELSEWHERE");
    EXPECT_EQ(stockfixture::failureOf([&] { service().AddLines(tmp, {stale}); }),
              QString::fromStdString("HU " + huNo(h) +
                                     " details have changed since your last refresh. Please refresh your search"));

    // This HU holds 6 units in the default status 1070 and 1234 in status 1060. The message counts
    // just the latter, with a thousands separator, and the 6 available units are not added either.
    const int held = hu(m_bin);
    line(held, m_item, 6);
    line(held, m_item2, 1234, 1060);
    EXPECT_EQ(stockfixture::failureOf([&] { service().AddHUs(tmp, {held}); }),
              QString::fromStdString("HU " + huNo(held) + " contains 1,234 not in AVAILABLE status"));
    EXPECT_EQ(scratch(tmp), 1);

    const int whole = hu(m_bin);
    line(whole, m_item, 1);
    line(whole, m_item2, 2);
    // Naming an HU twice in one call is not a duplicate: its two lines are added once, giving 2
    // rows and not 4. A refusal follows only when the HU has rows in the list from an earlier
    // call.
    service().AddHUs(tmp, {whole, whole});
    EXPECT_EQ(scalarInt("select count(*) from tmp_generate_allocorder where tmpid = " + num(tmp) + " and huid = " +
                        num(whole)),
              2);
    // Only one of this HU's two lines is in the list, and that already bars adding the whole HU.
    EXPECT_EQ(stockfixture::failureOf([&] { service().AddHUs(tmp, {h}); }),
              QString::fromStdString("HU " + huNo(h) + " already exists in your order"));
    // The total is 5 from the first line plus 1 and 2 from the whole HU; none of the refused
    // attempts contributes.
    EXPECT_EQ(service().ScratchTotal(tmp), 8);
}

// One HU holds the same item on two lines. Removal goes by HU and item, so both rows disappear
// together and the row of the other item is the one left.
TEST_F(CreateAllocatedOrdersTest, RemovingAnItemRemovesItsRowsInThatHU)
{
    const int h = hu(m_bin);
    line(h, m_item, 1);
    line(h, m_item, 2);
    const int other = line(h, m_item2, 3);
    const int tmp = service().NewTmpID();
    service().AddHUs(tmp, {h});
    service().RemoveItem(tmp, h, m_item);
    EXPECT_EQ(scratch(tmp), 1);
    EXPECT_EQ(scalarInt("select hulineid from tmp_generate_allocorder where tmpid = " + num(tmp)), other);
    service().RemoveAll(tmp);
    EXPECT_EQ(scratch(tmp), 0);
}

TEST_F(CreateAllocatedOrdersTest, StockSearchKeepsToTheClientAndBindsItsValues)
{
    const int h = hu(m_bin);
    line(h, m_item, 5);
    // A further item with the same style text, stocked in the same bin. Its HU would match the
    // style filter, so only the client condition can keep the result at one record.
    const int foreignItem = item("CAO");
    line(hu(m_bin), foreignItem, 5);
    TChosenStockFilter filter;
    filter.ClientID = m_client;
    // The asterisk is the user's wildcard, and CA* has to find the style CAO.
    filter.StyleNo = QStringLiteral("CA*");
    TSqlParams params;
    RunSQL(*query, TCCreateAllocatedOrders::StockSQL(filter, params), params);
    EXPECT_EQ(query->RecordCount(), 1);
    EXPECT_EQ(query->FieldByName("HUID").AsInteger(), h);
    query->Close();
    // Pasted into the statement, this text would end the literal and add a condition that is true
    // for every row. The value must instead travel in params: the SQL text does not contain it,
    // and as an ordinary HU number it matches nothing.
    filter.HUNo = QStringLiteral("x' or ''='");
    const QString sql = TCCreateAllocatedOrders::StockSQL(filter, params);
    EXPECT_FALSE(sql.contains(QStringLiteral("x'")));
    RunSQL(*query, sql, params);
    EXPECT_EQ(query->RecordCount(), 0);
    query->Close();
}

TEST_F(CreateAllocatedOrdersTest, SaveAllocatesTheChosenLinesUnderOneTaskAndRoutesTheHUOnce)
{
    const int h = hu(m_bin);
    // Lines one and three are the same item with 5 and 3 units. They must stay separate order
    // lines, since each order line is tied to one HU line.
    const int lines[3] = {line(h, m_item, 5), line(h, m_item2, 4), line(h, m_item, 3)};
    const int tmp = service().NewTmpID();
    service().AddLines(tmp, {chosen(lines[0]), chosen(lines[1]), chosen(lines[2])});
    TOrderCaptureInput hd = header(QStringLiteral(" CAO1 "));
    const int order = service().Save(tmp, hd, routing());
    // Each entry reads line number, ordered, allocated, new. With 1:5/5/0 all 5 units are
    // allocated at once and none is left waiting for a later allocation.
    EXPECT_EQ(QString::fromStdString(testdb::scalar(
                  "select string_agg(lineno || ':' || qtyordered || '/' || qtyal || '/' || qtynw, ',' order by lineno) "
                  "from orderline where orderid = " + num(order))),
              QStringLiteral("1:5/5/0,2:4/4/0,3:3/3/0"));
    // Reads one task id; the count of 3 further down, which asks for this same id, proves that the
    // lines share it.
    const int task = scalarInt("select distinct h.taskid from huline h join orderline o using (orderlineid) where "
                               "o.orderid = " + num(order));
    EXPECT_EQ(scalarInt("select count(*) from tasks where taskid = " + num(task) +
                        " and allocatetypeid = 0 and note1 = 'CreateAndAllocate' and statusid is null and tasktypeid = 1 "
                        "and targetareaidlist = '" + num(m_target) + "'"),
              1);
    EXPECT_EQ(scalarInt("select count(*) from huline a join orderline o on o.orderlineid = a.orderlineid where a.huid = " +
                        num(h) + " and a.statusid = 1100 and a.taskid = " + num(task) + " and o.qtyal = a.unitqty"),
              3);
    // Three lines were allocated, but the route belongs to the HU and is written once.
    EXPECT_EQ(routeCount(h), 1);
    // The number was entered as ' CAO1 ' and is stored without its blanks. The courier stays null
    // because the header names none.
    EXPECT_EQ(scalarInt("select count(*) from orderheader where orderid = " + num(order) +
                        " and orderno = 'CAO1' and statusid = 1400 and courierid is null and ordersource = 'Internal'"),
              1);
    EXPECT_EQ(scratch(tmp), 0);
    // Save also leaves its routing choices in the shared AllocateType object, so a test that reads
    // it sees the values of the last save.
    EXPECT_EQ(AllocateType.AllocateTypeDesc, QStringLiteral("CreateAndAllocate"));
    EXPECT_EQ(AllocateType.TargetAreaNoList, QString::fromStdString(areaNo(m_target) + " "));
    EXPECT_TRUE(AllocateType.TargetOpenBin);
}

TEST_F(CreateAllocatedOrdersTest, RefusedSavesWriteNothing)
{
    const int h = hu(m_bin);
    const int l = line(h, m_item, 5);
    const int tmp = service().NewTmpID();
    service().AddLines(tmp, {chosen(l)});
    // The scratch row was added with 5 units, and the stored line now has 4. Save must notice the
    // difference itself, because the check made by AddLines was passed before the change.
    testdb::exec("update huline set unitqty = 4 where hulineid = " + num(l));
    const int tasks = scalarInt("select count(*) from tasks");
    EXPECT_EQ(stockfixture::failureOf([&] { service().Save(tmp, header(QStringLiteral("CAO2")), routing()); }),
              QString::fromStdString("HU " + huNo(h) +
                                     " details have changed since your last refresh. Please refresh your search"));
    // Putting the quantity back lets the stock check pass, so that the next refusal can only come
    // from the order number.
    testdb::exec("update huline set unitqty = 5 where hulineid = " + num(l));
    testdb::exec("insert into orderheader (orderno, clientid, statusid) values ('CAO2', " + num(m_client) + ", 1400)");
    EXPECT_EQ(stockfixture::failureOf([&] { service().Save(tmp, header(QStringLiteral("CAO2")), routing()); }),
              QStringLiteral("Order No CAO2 already exists!"));
    EXPECT_EQ(scalarInt("select count(*) from orderheader where orderno = 'CAO2'"), 1);
    EXPECT_EQ(scalarInt("select count(*) from tasks"), tasks);
    // The line still has its unallocated status and the scratch row is kept, so the user can
    // correct the order number and save again without choosing the stock anew.
    EXPECT_EQ(scalarInt("select statusid from huline where hulineid = " + num(l)), 1070);
    EXPECT_EQ(routeCount(h), 0);
    EXPECT_EQ(scratch(tmp), 1);
}

// The site's words for the first attribute and value, for one test.
struct TSiteWords {
    // Sets the two rows aside in a table before replacing them. The dictionary holds its words in
    // memory, so it has to be reloaded before a screen can show the new ones.
    TSiteWords()
    {
        testdb::exec("drop table if exists sw_saved_words;"
                     "create table sw_saved_words as select * from systemkeys where key_name in ('ITEMATT1', 'ITEMATTVALUE1');"
                     "delete from systemkeys where key_name in ('ITEMATT1', 'ITEMATTVALUE1');"
                     "insert into systemkeys (key_name, key_type, key_value) values "
                     "('ITEMATT1', 'Dictionary', 'Grade'), ('ITEMATTVALUE1', 'Dictionary', 'Unit value')");
        gDictionary->LoadDictionaryList();
    }
    // Puts back exactly what was saved; a key that did not exist before is absent again. The
    // reload keeps later tests from seeing this test's words.
    ~TSiteWords()
    {
        testdb::exec("delete from systemkeys where key_name in ('ITEMATT1', 'ITEMATTVALUE1');"
                     "insert into systemkeys select * from sw_saved_words; drop table sw_saved_words");
        gDictionary->LoadDictionaryList();
    }
};

TEST_F(CreateAllocatedOrdersTest, TheInventoryFilterCaptionsTheAttributesWithTheSitesWords)
{
    ScopedScriptedMessages messages;
    // Declared before the screen, so the words are in place when the screen is built and are
    // restored only after it has been destroyed.
    TSiteWords words;
    TfrmCreateAllocatedOrders screen;
    screen.show();
    QStringList captions;
    // Only labels the user could see are collected, so a hidden label with the right or the wrong
    // text does not affect the outcome.
    for (const QLabel *label : screen.findChildren<QLabel *>())
        if (label->isVisibleTo(&screen))
            captions << label->text();
    EXPECT_TRUE(captions.contains(QStringLiteral("Grade"))) << captions.join(u'|').toStdString();
    EXPECT_TRUE(captions.contains(QStringLiteral("Unit value"))) << captions.join(u'|').toStdString();
    EXPECT_FALSE(captions.contains(QStringLiteral("ItemAtt1")));
    EXPECT_FALSE(captions.contains(QStringLiteral("ItemAttValue1")));
    screen.close();
}

TEST_F(CreateAllocatedOrdersTest, ScreenAddsAWholeHUOnceSavesWithoutCourierAndRefusesToCloseWithRows)
{
    ScopedScriptedMessages messages;
    testdb::exec("insert into sysusers (uid, userno, username, usersurname) values (5702, 'CAOU', 'Cao', 'Tester');"
                 "insert into sysusers_clients (uid, clientid) values (5702, " + num(m_client) + ")");
    // LoadUserClients reads the clients of the current user, so the user id must be set first.
    core->User().FUID = 5702;
    core->LoadUserClients();
    const int h = hu(m_bin);
    line(h, m_item, 5);
    line(h, m_item2, 2);
    TfrmCreateAllocatedOrders screen;
    screen.show();
    EXPECT_TRUE(child<QLineEdit>(&screen, QStringLiteral("edtOrderNo"))->text().startsWith(QStringLiteral("GEN")));
    screen.Filter("edtHU")->setText(QString::fromStdString(huNo(h)));
    screen.Filter("edtStyle")->setText(QStringLiteral("CAO"));
    screen.btnSearchStockClick();
    ASSERT_EQ(screen.qryStock()->RecordCount(), 2) << messages->last().toStdString();
    // Both selected records belong to one HU. Adding by HU must treat them as a single request and
    // yield 2 order rows, not 4 and not a duplicate refusal.
    screen.grdStock()->SelectRecord(1);
    screen.grdStock()->SelectRecord(2);
    screen.btnAddHUClick();
    EXPECT_EQ(screen.qryOrderDetail()->RecordCount(), 2) << messages->last().toStdString();
    EXPECT_GT(screen.TmpID(), 0);

    messages->clear();
    EXPECT_FALSE(screen.close());
    EXPECT_EQ(messages->last(), QStringLiteral("This order has not been saved!  Please save or cancel this order first!"));

    child<QLineEdit>(&screen, QStringLiteral("edtOrderNo"))->setText(QStringLiteral("CAO9"));
    child<QLineEdit>(&screen, QStringLiteral("edtDestNo"))->setText(QStringLiteral("CAOLOC"));
    child<QLineEdit>(&screen, QStringLiteral("edtDestAddress1"))->setText(QStringLiteral("Road 1"));
    auto *types = child<TJHComboBox>(&screen, QStringLiteral("cmbOrderTypes"));
    // The entry is found by the id in the value list, so the test does not depend on captions or
    // sorting.
    types->setCurrentIndex(types->ValueList().indexOf(QStringLiteral("5701")));
    auto *targets = child<TJHComboBox>(&screen, QStringLiteral("cmbTargetAreas"));
    targets->setCurrentIndex(targets->ValueList().indexOf(QString::number(m_target)));
    // The courier box stands on its first entry and is left alone; the saved order then has a null
    // courier.
    EXPECT_EQ(child<TJHComboBox>(&screen, QStringLiteral("cmbCourierName"))->currentIndex(), 0);
    screen.btnSaveClick();
    EXPECT_EQ(messages->last(), QStringLiteral("Order generated successfully"));
    EXPECT_EQ(scalarInt("select count(*) from orderheader where orderno = 'CAO9' and courierid is null"), 1);
    EXPECT_EQ(scalarInt("select count(*) from huline where huid = " + num(h) + " and statusid = 1100"), 2);
    // The tmp id falls back to -1 after the save, and with no unsaved rows the window may be
    // closed.
    EXPECT_EQ(screen.TmpID(), -1);
    EXPECT_TRUE(screen.close());
}

TEST_F(CreateAllocatedOrdersTest, TwoSavesOverOneHULineAllocateItOnce)
{
    const int h = hu(m_bin);
    const int l = line(h, m_item, 6);
    // Two scratch lists may hold the same HU line at once, because adding a line reserves no
    // stock. Save alone decides who gets it.
    const int first = service().NewTmpID();
    const int second = service().NewTmpID();
    service().AddLines(first, {chosen(l)});
    service().AddLines(second, {chosen(l)});
    // The first station has saved and not yet committed when the second saves.
    StartQueryTransaction(*query, false);
    service().Save(first, header(QStringLiteral("CAO21")), routing());
    // The second save runs on another connection while the first transaction is open, and the last
    // lambda commits the first. The second must wait for that and then judge the line as it stands
    // after the commit.
    const TSecondOutcome outcome = runOnSecondWorkstation(
        [&](TCore &other, TPgQuery &q) {
            TCCreateAllocatedOrders(other, q).Save(second, header(QStringLiteral("CAO22")), routing());
        },
        [&] { EndQueryTransaction(*query, true); });
    EXPECT_TRUE(outcome.waited);
    EXPECT_EQ(outcome.failure, QString::fromStdString("HU " + huNo(h) +
                                                      " details have changed since your last refresh. Please refresh "
                                                      "your search"));
    EXPECT_EQ(scalarInt("select count(*) from orderheader where orderno = 'CAO22'"), 0);
    // Six units exist and six are allocated; if both saves had gone through, the sum would be 12.
    EXPECT_EQ(scalarInt("select coalesce(sum(qtyal), 0) from orderline o join orderheader h using (orderid) "
                        "where h.clientid = " + num(m_client)),
              6);
    EXPECT_EQ(scalarInt("select count(*) from huline where huid = " + num(h) + " and statusid = 1100"), 1);
    EXPECT_EQ(scratch(second), 1);
}

TEST_F(CreateAllocatedOrdersTest, TheScreenOpensOnTheFirstClientAndListsItsStock)
{
    ScopedScriptedMessages messages;
    // Gives the user a second client, so that which one is preselected means something. The test
    // expects m_client in first place and this one, named with ZZ, behind it.
    const int second = scalarInt("insert into clients (clientid, clientno, clientname, clientdesc) values "
                                 "(nextval('gen_clientid'), 'ZZCAO' || currval('gen_clientid'), 'Z', 'ZZ second') "
                                 "returning clientid");
    m_clients.push_back(second);
    testdb::exec("insert into sysusers (uid, userno, username, usersurname) values (5702, 'CAOU', 'Cao', 'Tester');"
                 "insert into sysusers_clients (uid, clientid) values (5702, " + num(m_client) + "), (5702, " +
                 num(second) + ")");
    core->User().FUID = 5702;
    core->LoadUserClients();
    const int h = hu(m_bin);
    line(h, m_item, 5);
    TfrmCreateAllocatedOrders screen;
    screen.show();
    auto *clients = child<TJHComboBox>(&screen, QStringLiteral("cmbClients"));
    ASSERT_EQ(clients->count(), 2);
    EXPECT_EQ(clients->currentIndex(), 0);
    EXPECT_EQ(clients->ValueList().value(0), QString::number(m_client));
    // No client is chosen by hand, so the search has to work with the one the screen preselected.
    screen.Filter("edtHU")->setText(QString::fromStdString(huNo(h)));
    screen.Filter("edtStyle")->setText(QStringLiteral("CAO"));
    screen.btnSearchStockClick();
    EXPECT_EQ(screen.qryStock()->RecordCount(), 1) << messages->last().toStdString();
    EXPECT_TRUE(screen.close());
    // The core outlives this test's screen, so it gets its usual user and a client list without
    // the second client back.
    core->User().FUID = kUser;
    testdb::exec("delete from sysusers_clients where uid = 5702");
    core->LoadUserClients();
}

} // namespace
