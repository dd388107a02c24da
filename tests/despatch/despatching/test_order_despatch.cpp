/*
 * Runs TCOrders against a PostgreSQL database and checks what closing an order, despatching a
 * single DU or despatching a pallet leaves in the order, order line, HU and stockdespatched
 * tables. A test builds its rows with order(), orderLine(), du() and the stock fixture's line(),
 * calls Close(), Despatch() or Run(), and reads the result back with Of(). The buckets on the
 * order line and the units in the DU lines are set separately, so a test has to keep the two in
 * step itself. The service used by the last Run() stays in a member, so its error texts and counts
 * can be read after the transaction has ended. The concurrency tests build their own TCOrders
 * objects instead, because each station needs its own connection and transaction.
 */
#include <gtest/gtest.h>

#include "despatch/despatching/uOrders.h"
#include "stockfixture.h"
#include "testhelpers.h"
#include "workstations.h"

#include <atomic>
#include <stdexcept>

namespace {

using namespace stockfixture;

// Orders with DUs made per test: each order line's buckets are set by the test, its DU
// lines by line(); the wave order type is the test's own.
class OrderDespatch : public StockFixture
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the query below is built on dm's connection, and the
        // areas, bins and item made further down use the fixture's helpers.
        StockFixture::SetUp();
        read = std::make_unique<TPgQuery>(&dm->dbMain(), nullptr);
        // The ids are fixed, so rows left by an interrupted run would collide; "on conflict do
        // nothing" lets the next run carry on with them. The wave test uses 97201, and the
        // promotion test uses 97202 by way of its number PRM.
        testdb::exec("insert into ordertypes (ordertypeid, ordertypeno, ordertypedesc) values "
                     "(97201, 'wav', 'Wave test'), (97202, 'PRM', 'Promotion test') on conflict do nothing");
        // Each test starts with the area warning and the return of promotion stock switched off. A
        // test that needs either sets the key itself before it closes an order.
        setKey("MULTIAREA_DESPATCH_WARNING", "0");
        setKey("PROMO_ORDERTYPE_CODE", "");
        setKey("DESP_PROMO_STOCK_TOAVAIL", "0");
        const int b = building();
        areaA = area(b, "", "01");
        areaB = area(b, "", "02");
        binA = bin(areaA);
        binB = bin(areaB);
        itemID = item();
    }

    // The order of steps matters: the query goes while the connection it points to still exists,
    // and the despatch rows are found through the order ids gathered by order(). The order types
    // go last, after the base class has done its own clean-up, since test orders refer to them.
    void TearDown() override
    {
        read.reset();
        testdb::exec("delete from stockdespatched where orderid in (" + join(m_orders) + ")");
        StockFixture::TearDown();
        testdb::exec("delete from ordertypes where ordertypeid in (97201, 97202)");
    }

    // Inserts a bare order and then applies set, which is pasted in as SQL, so a test names just
    // the columns it cares about. The number is built from the id taken in the same statement: id
    // 512 gives OD512. The id is recorded before the update, so TearDown() knows the order even if
    // the update fails.
    int order(const std::string &set = "statusid = 1420")
    {
        const int id = scalarInt("insert into orderheader (orderid, orderno) values (nextval('gen_orderid'), "
                                 "'OD' || currval('gen_orderid')) returning orderid");
        m_orders.push_back(id);
        testdb::exec("update orderheader set " + set + " where orderid = " + num(id));
        return id;
    }

    // An order line of the test's item; set gives its buckets.
    int orderLine(int orderID, const std::string &set)
    {
        // Product and customer are copied from the test item's own row, so the order line agrees
        // with the stock that line() later puts against it.
        const int id = scalarInt("insert into orderline (orderlineid, orderid, productid, customerid) select "
                                 "nextval('gen_orderlineid'), " + num(orderID) + ", productid, customerid from items "
                                 "where itemid = " + num(itemID) + " returning orderlineid");
        testdb::exec("update orderline set " + set + " where orderlineid = " + num(id));
        return id;
    }

    // A binID of 0 means binA, so tests that don't care about the area can call du() bare. DUs
    // given the same pallet text can be despatched together by DespatchPallet().
    int du(int binID = 0, const std::string &pallet = {})
    {
        return hu(HUSpec{binID ? binID : binA, 4, 0, pallet});
    }

    // Runs work in a transaction of the fixture's connection: committed on success.
    bool Run(const std::function<bool(TCOrders &)> &work, TCOrders **keep = nullptr)
    {
        // The service is handed queries and no transaction, so the transaction is opened here,
        // before the work starts, and ended here according to the result. A refusal is therefore
        // rolled back, which is what lets tests check that a failed call left the rows as they
        // were.
        TQueryTransaction t = StartQueryTransaction(*query, false);
        // Held in the member and not in a local, so that ErrorText, ErrorCount, OrderNo and
        // AreaList can be read after Run() returns. The next Run() replaces the object, so read
        // them before that.
        service = std::make_unique<TCOrders>(*core, *read, *query, *query2);
        const bool ok = work(*service);
        if (ok)
            t.Commit();
        else
            t.Rollback();
        return ok;
    }

    // Options are passed by value with a default, so a plain Close(o) asks for a full close with
    // no override given.
    bool Close(int orderID, TCloseOrderOptions options = {})
    {
        return Run([&](TCOrders &s) { return s.CloseOrder(orderID, kUser, options); });
    }

    // A false return means the transaction was rolled back too; the reason is then in
    // service->ErrorText.
    bool Despatch(const std::string &duNo, TDUDespatchResult &result)
    {
        return Run([&](TCOrders &s) { return s.DespatchDU(QString::fromStdString(duNo), kUser, result); });
    }

    // Reads one value as text. Tests join several columns with '/' and compare a single string
    // such as 6/0/0. In SQL a null in such a chain makes the whole result null, which is why
    // columns that may be null are wrapped in coalesce.
    std::string Of(const std::string &sql) { return testdb::scalar(sql); }

    // Points at dm's connection, so TearDown() has to release it before the base class tears down.
    std::unique_ptr<TPgQuery> read;
    std::unique_ptr<TCOrders> service;
    int areaA = 0, areaB = 0, binA = 0, binB = 0, itemID = 0;
};

const QString kTwoBreaks = QStringLiteral("\r\n\r\n");

// Each refused case breaks one rule and satisfies the ones before it. The negative case still
// balances (11 - 1 = 10), so it gets past the balance check, and the new and consolidating cases
// balance as 1 + 9 = 10. The pairs with an unpack bin show that the bin lifts the balance check
// but not the one for negative quantities.
TEST_F(OrderDespatch, BucketChecksRefuseInTheirOrderAndAnUnpackBinSkipsTheBalance)
{
    struct Case {
        const char *what;
        const char *lineSet;
        bool unpackBin;
        QString error; // empty: closes
    } cases[] = {
        {"unbalanced", "qtyordered = 10, qtypd = 9", false,
         QStringLiteral("The order quantities does not balance - QtyOrdered=10 SumQty=9") + kTwoBreaks
             + QStringLiteral("Please contact your systems administrator.")},
        {"unbalanced with unpack bin", "qtyordered = 10, qtypd = 9", true, QString()},
        {"negative", "qtyordered = 10, qtypd = 11, qtycm = -1", false,
         QStringLiteral("Order contains a negative quatity") + kTwoBreaks
             + QStringLiteral("Please contact your systems administrator.")},
        {"negative with unpack bin", "qtyordered = 10, qtypd = 11, qtycm = -1", true,
         QStringLiteral("Order contains a negative quatity") + kTwoBreaks
             + QStringLiteral("Please contact your systems administrator.")},
        {"new quantity", "qtyordered = 10, qtynw = 1, qtypd = 9", false,
         QStringLiteral("The order is not fully packed.  Please complete the non-packed order detail first.")},
        {"consolidating", "qtyordered = 10, qtycg = 1, qtypd = 9", false,
         QStringLiteral("The order contains stock in consolidating or consolidated status.") + kTwoBreaks
             + QStringLiteral("Please complete consolidation before trying to close this order.")},
    };
    for (const Case &c : cases) {
        const int o = order(c.unpackBin ? "statusid = 1420, unpackbinid = " + num(binA) : "statusid = 1420");
        const int ol = orderLine(o, c.lineSet);
        // Nine packed units agree with qtypd = 9, so the one case that closes has real stock to
        // despatch.
        line(du(), itemID, 9, 1300, ol);
        EXPECT_EQ(Close(o), c.error.isEmpty()) << c.what;
        EXPECT_EQ(service->ErrorText, c.error) << c.what;
        // The status is read as well as the return value: 1450 after a close, while a refused
        // order must still be at 1420.
        EXPECT_EQ(Of("select statusid from orderheader where orderid = " + num(o)), c.error.isEmpty() ? "1450" : "1420")
            << c.what;
    }
}

// With a check method on the order, units still at 1300 need an override, while those at 1305
// count as checked. Of the 6 units here 4 are unchecked, and that is the figure reported in
// ErrorCount.
TEST_F(OrderDespatch, ACheckedOrderWithPackedStockNeedsTheOverride)
{
    const int o = order("statusid = 1420, checkmethodid = 1, exporttrigger = 'ALLOCATE'");
    const int ol = orderLine(o, "qtyordered = 6, qtypd = 4, qtyck = 2");
    const int d = du();
    line(d, itemID, 4, 1300, ol);
    line(d, itemID, 2, 1305, ol);
    EXPECT_FALSE(Close(o));
    // This text is a keyword for the caller, not a message to show: the caller repeats the call
    // with SecurityOverridden set. OrderNo is filled in on this path as well.
    EXPECT_EQ(service->ErrorText, QStringLiteral("SecurityOverride"));
    EXPECT_EQ(service->ErrorCount, 4);
    EXPECT_EQ(service->OrderNo.toStdString(), Of("select orderno from orderheader where orderid = " + num(o)));
    TCloseOrderOptions overridden;
    overridden.SecurityOverridden = true;
    EXPECT_TRUE(Close(o, overridden)) << service->ErrorText.toStdString();
    // Both the packed and the checked bucket empty into qtydp: 4 + 2 = 6.
    EXPECT_EQ(Of("select qtydp || '/' || qtypd || '/' || qtyck from orderline where orderlineid = " + num(ol)), "6/0/0");
    // Closing a whole order writes one row per stock line, here 2, under a single trangroupid and
    // with the DU number as tracking number. Despatching DU by DU gives different groups and no
    // tracking number, as the test with three DUs shows.
    EXPECT_EQ(Of("select count(*) || '/' || count(distinct trangroupid) || '/' || sum(unitqty) || '/' || min(trackingno)"
                 " from stockdespatched where orderid = " + num(o)),
              "2/1/6/" + huNo(d));
    // The export trigger here is ALLOCATE, so exportid is 0 after the close; the next test uses
    // the despatch trigger and expects -1.
    EXPECT_EQ(Of("select closereason || '/' || exportid_pp || '/' || exportid from orderheader where orderid = " + num(o)),
              "Despatched/-1/0");
    EXPECT_EQ(Of("select count(*) from huline where huid = " + num(d) + " and statusid = 1310"), "2");
    EXPECT_EQ(Of("select (despatchdate is not null)::text || reportind from huheader where huid = " + num(d)), "true1");
}

TEST_F(OrderDespatch, StockInTwoAreasAsksOnlyWithTheWarningOn)
{
    // Builds a new order on every call, because the first one is closed before the warning is
    // switched on. Its 5 units are split 3 and 2 over bins in different areas.
    auto make = [&] {
        const int o = order("statusid = 1420, exporttrigger = 'despatch'");
        const int ol = orderLine(o, "qtyordered = 5, qtypd = 5");
        line(du(binA), itemID, 3, 1300, ol);
        line(du(binB), itemID, 2, 1300, ol);
        return o;
    };
    const int quiet = make();
    EXPECT_TRUE(Close(quiet)) << service->ErrorText.toStdString();
    // The trigger is stored in lower case here, so this also shows that the match does not depend
    // on capitals.
    EXPECT_EQ(Of("select exportid from orderheader where orderid = " + num(quiet)), "-1");

    setKey("MULTIAREA_DESPATCH_WARNING", "1");
    const int o = make();
    EXPECT_FALSE(Close(o));
    // As with the security override, the text is a keyword and the caller repeats the call with
    // MultiAreaAccepted set. AreaList has one line per area, each ended by a line break, the last
    // one included.
    EXPECT_EQ(service->ErrorText, QStringLiteral("MultiAreaStock"));
    EXPECT_EQ(service->ErrorCount, 2);
    EXPECT_EQ(service->AreaList, QStringLiteral("Area 01 contains 3 unit(s)\r\nArea 02 contains 2 unit(s)\r\n"));
    TCloseOrderOptions accepted;
    accepted.MultiAreaAccepted = true;
    EXPECT_TRUE(Close(o, accepted));
}

// A wave order closes without despatching: its stock becomes available at 1070 and loses its order
// line, and the 7 units move from qtypd to qtycm instead of qtydp. No stockdespatched row is
// written, and the close reason is Released.
TEST_F(OrderDespatch, AWaveOrderIsReleasedToAvailableStock)
{
    const int o = order("statusid = 1420, ordertypeid = 97201, exporttrigger = 'DESPATCH'");
    const int ol = orderLine(o, "qtyordered = 7, qtypd = 7");
    const int d = du();
    const int l = line(d, itemID, 7, 1300, ol);
    ASSERT_TRUE(Close(o)) << service->ErrorText.toStdString();
    EXPECT_EQ(Of("select statusid || '/' || coalesce(orderlineid::text, 'null') from huline where hulineid = " + num(l)),
              "1070/null");
    EXPECT_EQ(Of("select qtypd || '/' || qtycm || '/' || qtydp from orderline where orderlineid = " + num(ol)), "0/7/0");
    EXPECT_EQ(Of("select count(*) from stockdespatched where orderid = " + num(o)), "0");
    // The two dates differ on purpose: the DU's header gets a despatch date although the order's
    // own stays null, as the check below shows.
    EXPECT_EQ(Of("select (despatchdate is not null)::text from huheader where huid = " + num(d)), "true");
    // Both export ids are 0 even though the trigger is DESPATCH, so a released order is not marked
    // for export as a despatched one is.
    EXPECT_EQ(Of("select closereason || '/' || statusid || '/' || coalesce(exportid_pp::text, 'null') || '/'"
                 " || coalesce(exportid::text, 'null') || '/' || (despatchdate is null)::text from orderheader"
                 " where orderid = " + num(o)),
              "Released/1450/0/0/true");
}

// A promotion order differs from a wave order: the stock also returns to 1070, but the order is
// still booked as Despatched with a stockdespatched row, and its DU gets no despatch date.
TEST_F(OrderDespatch, OnlyANamedPromotionTypeReturnsStockToAvailable)
{
    setKey("DESP_PROMO_STOCK_TOAVAIL", "1");
    // Empty setting: an untyped order is despatched as usual.
    const int plain = order();
    const int pl = line(du(), itemID, 2, 1300, orderLine(plain, "qtyordered = 2, qtypd = 2"));
    ASSERT_TRUE(Close(plain)) << service->ErrorText.toStdString();
    EXPECT_EQ(Of("select statusid from huline where hulineid = " + num(pl)), "1310");

    // The setting has to equal the ordertypeno of type 97202, which is what makes the next order a
    // promotion.
    setKey("PROMO_ORDERTYPE_CODE", "PRM");
    const int promo = order("statusid = 1420, ordertypeid = 97202");
    const int d = du();
    const int l = line(d, itemID, 3, 1300, orderLine(promo, "qtyordered = 3, qtypd = 3"));
    ASSERT_TRUE(Close(promo)) << service->ErrorText.toStdString();
    EXPECT_EQ(Of("select statusid from huline where hulineid = " + num(l)), "1070");
    EXPECT_EQ(Of("select hutypeid || '/' || (despatchdate is null)::text from huheader where huid = " + num(d)), "1/true");
    EXPECT_EQ(Of("select count(*) from stockdespatched where orderid = " + num(promo)), "1");
    EXPECT_EQ(Of("select closereason from orderheader where orderid = " + num(promo)), "Despatched");
}

// A part despatch sends what is packed and cancels the rest. The line balances at 2 + 4 + 6 = 12:
// the 6 packed units go to qtydp, while the 2 new and 4 allocated ones end up in qtycm.
TEST_F(OrderDespatch, PartDespatchMergesReturnedStockAndRefusesAMovingHU)
{
    const int o = order();
    const int ol = orderLine(o, "qtyordered = 12, qtynw = 2, qtyal = 4, qtypd = 6");
    const int storage = hu(binA);
    // Available stock of the same item in the same HU gives the returned units a row to merge
    // into.
    const int available = line(storage, itemID, 6, 1070);
    const int allocated = line(storage, itemID, 4, 1100, ol);
    line(du(), itemID, 6, 1300, ol);

    // Being moved: refused, and nothing stays changed.
    testdb::exec("update huheader set statusid = 1055 where huid = " + num(storage));
    TCloseOrderOptions part;
    part.PartDespatch = true;
    EXPECT_FALSE(Close(o, part));
    EXPECT_EQ(service->ErrorText, QStringLiteral("HU ") + QString::fromStdString(huNo(storage))
                                      + QStringLiteral(" is not in an IDLE status - cannot cancel.  Please wait until "
                                                       "the all the linked stock is in an IDLE status"));
    // The refusal must undo the whole attempt, so the new and allocated quantities are still 2 and
    // 4 and nothing is cancelled.
    EXPECT_EQ(Of("select qtynw || '/' || qtyal || '/' || qtycm from orderline where orderlineid = " + num(ol)), "2/4/0");

    // Status 1053 is accepted where 1055 was not. The unpack flag is set so that the check further
    // down can show that the close clears it.
    testdb::exec("update huheader set statusid = 1053, unpack = 1 where huid = " + num(storage));
    ASSERT_TRUE(Close(o, part)) << service->ErrorText.toStdString();
    // The 4 allocated units are added to the 6 available ones on the existing row, giving 10 at
    // 1070, and the allocated row is deleted. Two rows here would mean that the stock was freed
    // but not merged.
    EXPECT_EQ(Of("select string_agg(hulineid || ':' || unitqty || ':' || statusid, ',') from huline where huid = "
                 + num(storage)),
              num(available) + ":10:1070");
    EXPECT_EQ(Of("select count(*) from huline where hulineid = " + num(allocated)), "0");
    // qtycm is 2 + 4 = 6, and qtyrb records the 4 that had to be taken back from stock; the 2 new
    // units never had any.
    EXPECT_EQ(Of("select qtynw || '/' || qtyal || '/' || qtyrb || '/' || qtycm || '/' || qtydp from orderline"
                 " where orderlineid = " + num(ol)),
              "0/0/4/6/6");
    EXPECT_EQ(Of("select unpack from huheader where huid = " + num(storage)), "0");
    EXPECT_EQ(Of("select statusid from orderheader where orderid = " + num(o)), "1450");
}

// A part despatch must not wait for a locked HU. The lock below is released by this same thread,
// and not until Close() has returned, so a close that waited would hang the test.
TEST_F(OrderDespatch, PartDespatchTurnsALockConflictIntoTheRetryText)
{
    const int o = order();
    const int ol = orderLine(o, "qtyordered = 10, qtyal = 4, qtypd = 6");
    const int storage = hu(binA);
    line(storage, itemID, 4, 1100, ol);
    line(du(), itemID, 6, 1300, ol);
    TPgConnection other;
    ConfigureTestConnection(other);
    other.Open();
    TPgQuery holder(&other, nullptr);
    // A second connection is needed, since a transaction never blocks on its own row locks. It
    // holds the header of the HU with the allocated stock.
    TQueryTransaction held = StartQueryTransaction(holder, false);
    RunSQL(holder, QStringLiteral("select 1 from huheader where huid = :HUID for update"),
           {{QStringLiteral("HUID"), storage}});
    TCloseOrderOptions part;
    part.PartDespatch = true;
    EXPECT_FALSE(Close(o, part));
    EXPECT_TRUE(service->ErrorText.startsWith(
        QLatin1String("Stock linked to this order was mofified while attempting to rollback the WIP stock.")))
        << service->ErrorText.toStdString();
    // Ends the other transaction before tear-down, which would otherwise wait on the locked HU
    // row.
    held.Rollback();
}

// Three DUs of 3 units share one order line. The order must stay open until the last of them, and
// the despatch note falls due only then.
TEST_F(OrderDespatch, TheLastDUClosesTheOrderEvenAfterAShipmentRemovedAnEarlierOne)
{
    const int o = order("statusid = 1420, printdespatchnote = 1");
    const int ol = orderLine(o, "qtyordered = 9, qtypd = 9");
    const int d1 = du(), d2 = du(), d3 = du();
    for (int d : {d1, d2, d3})
        line(d, itemID, 3, 1300, ol);
    TDUDespatchResult r;
    ASSERT_TRUE(Despatch(huNo(d1), r)) << service->ErrorText.toStdString();
    EXPECT_EQ(r.UnitsDespatched, 3);
    EXPECT_EQ(r.UnitsRemaining, 6);
    EXPECT_FALSE(r.DespatchNoteDue);
    EXPECT_EQ(Of("select statusid from orderheader where orderid = " + num(o)), "1420");
    // Only the despatched DU is flagged; the other two must be untouched.
    EXPECT_EQ(Of("select string_agg(huid::text, ',') from huheader where reportind = 1 and huid in ("
                 + join({d1, d2, d3}) + ")"),
              num(d1));
    // Shipment completion: the DU's lines go, its quantity moves to shipped.
    testdb::exec("delete from huline where huid = " + num(d1) + "; update orderline set qtydp = qtydp - 3, "
                 "qtysd = qtysd + 3 where orderlineid = " + num(ol));
    // The first DU now has no lines and its 3 units are in qtysd, so 3 despatched and 3 packed are
    // left. The remainder is 3, which shows that shipped units are not counted as still to go.
    ASSERT_TRUE(Despatch(huNo(d2), r));
    EXPECT_EQ(r.UnitsRemaining, 3);
    ASSERT_TRUE(Despatch(huNo(d3), r));
    EXPECT_EQ(r.UnitsRemaining, 0);
    EXPECT_TRUE(r.DespatchNoteDue);
    EXPECT_EQ(Of("select statusid || '/' || closereason from orderheader where orderid = " + num(o)), "1450/Despatched");
    // Three separate calls give three transaction groups. count(trackingno) skips nulls, so 0
    // means that no row has a tracking number.
    EXPECT_EQ(Of("select count(*) || '/' || count(distinct trangroupid) || '/' || count(trackingno) from stockdespatched"
                 " where orderid = " + num(o)),
              "3/3/0");
    EXPECT_FALSE(Despatch(huNo(d3), r));
    // Only the start is compared, because the text goes on after "on".
    EXPECT_TRUE(service->ErrorText.startsWith(QString::fromStdString("DU " + huNo(d3) + " has already been despatched \r\non ")));
}

// A DU is despatched whole or not at all. The first one holds 2 checked and 2 unchecked units of
// an order that needs checking, so the checked half must stay behind as well.
TEST_F(OrderDespatch, DUsThatCannotGoAreRefusedWholeAndNothingMoves)
{
    const int checkedOrder = order("statusid = 1420, checkmethodid = 1");
    const int col = orderLine(checkedOrder, "qtyordered = 4, qtypd = 2, qtyck = 2");
    const int mixed = du();
    line(mixed, itemID, 2, 1305, col);
    line(mixed, itemID, 2, 1300, col);

    // Two orders with one unit each are put into the same DU, which makes it a DU that cannot be
    // booked to a single order.
    const int a = order(), b = order();
    const int la = orderLine(a, "qtyordered = 1, qtypd = 1"), lb = orderLine(b, "qtyordered = 1, qtypd = 1");
    const int twoOrders = du();
    line(twoOrders, itemID, 1, 1300, la);
    line(twoOrders, itemID, 1, 1300, lb);
    const int storage = hu(binA);

    // The last three entries fail before any stock is looked at: an HU that is not a DU, a number
    // that matches nothing and a number made of blanks.
    const std::pair<std::string, QString> cases[] = {
        {huNo(mixed), QString::fromStdString("DU " + huNo(mixed) + " requires checking.")},
        {huNo(twoOrders), QStringLiteral("Multi-order DUs cannot be despatched.")},
        {huNo(storage), QString::fromStdString("HU " + huNo(storage) + " exists, but is not a distribution unit")},
        {"NOSUCHDU", QStringLiteral("DU NOSUCHDU does not exist")},
        {"  ", QStringLiteral("Please enter a DU number first")},
    };
    for (const auto &[no, text] : cases) {
        TDUDespatchResult r;
        EXPECT_FALSE(Despatch(no, r)) << no;
        EXPECT_EQ(service->ErrorText, text) << no;
    }
    // Looks at the rows themselves after all the refusals: no line has reached 1310 and no order
    // line has a despatched quantity.
    EXPECT_EQ(Of("select count(*) from huline where statusid = 1310 and huid in (" + join({mixed, twoOrders}) + ")"), "0");
    EXPECT_EQ(Of("select sum(qtydp) from orderline where orderid in (" + join({checkedOrder, a, b}) + ")"), "0");
}

// The two DUs on the pallet belong to different orders, so both orders close in one call. The
// result adds up over the DUs, 2 + 5 = 7 units, and gives a fixed text in place of an order
// number.
TEST_F(OrderDespatch, APalletDespatchesEachDUAndReportsMultipleOrders)
{
    const int a = order(), b = order();
    line(du(binA, "PLT97"), itemID, 2, 1300, orderLine(a, "qtyordered = 2, qtypd = 2"));
    line(du(binA, "PLT97"), itemID, 5, 1300, orderLine(b, "qtyordered = 5, qtypd = 5"));
    TDUDespatchResult r;
    ASSERT_TRUE(Run([&](TCOrders &s) { return s.DespatchPallet(QStringLiteral("PLT97"), kUser, r); }))
        << service->ErrorText.toStdString();
    EXPECT_EQ(r.DUCount, 2);
    EXPECT_EQ(r.UnitsDespatched, 7);
    EXPECT_EQ(r.OrderNo, QStringLiteral("[multiple]"));
    EXPECT_EQ(Of("select count(*) from orderheader where statusid = 1450 and orderid in (" + join({a, b}) + ")"), "2");
    EXPECT_FALSE(Run([&](TCOrders &s) { return s.DespatchPallet(QStringLiteral("NOPALLET"), kUser, r); }));
    EXPECT_EQ(service->ErrorText, QStringLiteral("Pallet no does not exist"));
}

// The second station asks for the same DU while the first has despatched it but not committed. It
// has to wait, then see the committed result and refuse.
TEST_F(OrderDespatch, TwoWorkstationsDespatchingOneDUMoveTheBucketsOnce)
{
    const int o = order();
    const int ol = orderLine(o, "qtyordered = 8, qtypd = 8");
    const int d1 = du(), d2 = du();
    line(d1, itemID, 4, 1300, ol);
    line(d2, itemID, 4, 1300, ol);
    const QString no = QString::fromStdString(huNo(d1));
    // Run() is not used here, because it would end the transaction on return and the second
    // station would have nothing to wait for.
    TQueryTransaction mine = StartQueryTransaction(*query, false);
    TCOrders first(*core, *read, *query, *query2);
    TDUDespatchResult r1;
    ASSERT_TRUE(first.DespatchDU(no, kUser, r1)) << first.ErrorText.toStdString();
    bool secondOk = true;
    QString secondText;
    const TSecondOutcome outcome = runOnSecondWorkstation(
        [&](TCore &other, TPgQuery &q) {
            // Every query of the second service is on the second station's connection, so all of
            // its work belongs to transaction t.
            TPgQuery q2(q.Connection(), nullptr), q3(q.Connection(), nullptr);
            TQueryTransaction t = StartQueryTransaction(q, false);
            TCOrders second(other, q, q2, q3);
            TDUDespatchResult r2;
            secondOk = second.DespatchDU(no, kUser + 1, r2);
            secondText = second.ErrorText;
            if (secondOk)
                t.Commit();
        },
        [&] { mine.Commit(); });
    EXPECT_EQ(outcome.failure, QString());
    // Shows that the two really overlapped; without the wait the refusal would prove no more than
    // a repeated call does.
    EXPECT_TRUE(outcome.waited);
    EXPECT_FALSE(secondOk);
    EXPECT_TRUE(secondText.startsWith(QStringLiteral("DU ") + no + QStringLiteral(" has already been despatched")))
        << secondText.toStdString();
    // Only the first DU's 4 of the 8 units have moved. A second booking would give 8/0 here and
    // two despatch rows below.
    EXPECT_EQ(Of("select qtydp || '/' || qtypd from orderline where orderlineid = " + num(ol)), "4/4");
    EXPECT_EQ(Of("select count(*) from stockdespatched where huid = " + num(d1)), "1");
}

// Each station despatches one of the last two DUs, and exactly one of them has to notice that
// nothing is left and close the order. Which one does depends on timing, so the test runs ten
// rounds.
TEST_F(OrderDespatch, TwoWorkstationsDespatchingTheLastTwoDUsCloseTheOrderOnce)
{
    for (int round = 0; round < 10; ++round) {
        const int o = order("statusid = 1420, printdespatchnote = 1");
        // A line per DU: neither station waits on the other's order line.
        QString numbers[2];
        for (QString &no : numbers) {
            const int d = du();
            line(d, itemID, 2, 1300, orderLine(o, "qtyordered = 2, qtypd = 2"));
            no = QString::fromStdString(huNo(d));
        }
        // Atomic because both stations may add to it at the same time.
        std::atomic<int> notesDue{0};
        TPgQuery gate(&dm->dbMain(), nullptr);
        const std::vector<QString> outcomes =
            workstations::RunAtOnce(gate, 2, kUser, [&](int station, TCore &core, TPgQuery &q) {
                TPgQuery probe(q.Connection(), nullptr), write(q.Connection(), nullptr);
                TCOrders orders(core, probe, q, write);
                TDUDespatchResult result;
                // The work has no commit of its own; throwing passes the refusal text on to the
                // outcomes and keeps the despatch from counting as a commit.
                if (!orders.DespatchDU(numbers[station], core.User().FUID, result))
                    throw std::runtime_error(orders.ErrorText.toStdString());
                if (result.DespatchNoteDue)
                    ++notesDue;
            });
        // Both must commit, since they despatch different DUs and neither has a reason to be
        // refused.
        EXPECT_EQ(workstations::Commits(outcomes), 2) << round << " " << outcomes[0].toStdString() << " / "
                                                      << outcomes[1].toStdString();
        EXPECT_EQ(Of("select statusid || '/' || closereason || '/' || exportid_pp from orderheader where orderid = " +
                     num(o)),
                  "1450/Despatched/-1")
            << round;
        EXPECT_EQ(Of("select sum(qtypd) || '/' || sum(qtydp) from orderline where orderid = " + num(o)), "0/4") << round;
        // Zero would mean that each station took the other's DU as still outstanding, and 2 that
        // both of them closed the order.
        EXPECT_EQ(notesDue, 1) << round;
    }
}

// Closing an order locks the order before its DUs; despatching a DU does too, so the two
// at once wait for each other instead of ending in the server's deadlock message.
TEST_F(OrderDespatch, ADUDespatchedWhileItsOrderIsClosedElsewhereWaitsAndNeitherDeadlocks)
{
    // Repeated because a single round may happen to run one after the other without the two ever
    // meeting.
    for (int round = 0; round < 6; ++round) {
        const int o = order();
        const int ol = orderLine(o, "qtyordered = 5, qtypd = 5");
        const int d1 = du(), d2 = du();
        line(d1, itemID, 2, 1300, ol);
        line(d2, itemID, 3, 1300, ol);
        const QString first = QString::fromStdString(huNo(d1));
        TPgQuery gate(&dm->dbMain(), nullptr);
        const std::vector<QString> outcomes =
            workstations::RunAtOnce(gate, 2, kUser, [&](int station, TCore &core, TPgQuery &q) {
                TPgQuery probe(q.Connection(), nullptr), write(q.Connection(), nullptr);
                TCOrders orders(core, probe, q, write);
                TDUDespatchResult result;
                // Station 0 despatches one DU while station 1 closes the order that owns it.
                const bool done = station == 0 ? orders.DespatchDU(first, core.User().FUID, result)
                                               : orders.CloseOrder(o, core.User().FUID, {});
                if (!done)
                    throw std::runtime_error(orders.ErrorText.toStdString());
            });
        // A refusal is allowed: if the close wins, the DU has already gone and its own despatch is
        // turned down. Only the server's deadlock message counts as a failure, so the number of
        // commits is not checked.
        for (const QString &outcome : outcomes)
            EXPECT_FALSE(outcome.contains(QLatin1String("deadlock"))) << round << " " << outcome.toStdString();
        // Whichever came first, the order ends despatched with each DU's stock booked once.
        EXPECT_EQ(Of("select statusid || '/' || closereason from orderheader where orderid = " + num(o)),
                  "1450/Despatched")
            << round;
        EXPECT_EQ(Of("select qtypd || '/' || qtydp from orderline where orderlineid = " + num(ol)), "0/5") << round;
        // Lists every despatch row, so a DU booked by both stations would appear twice. The
        // expected list is 2 units for the first DU and 3 for the second.
        EXPECT_EQ(Of("select string_agg(huid || ':' || unitqty, ',' order by huid) from stockdespatched where orderid = "
                     + num(o)),
                  num(d1) + ":2," + num(d2) + ":3")
            << round;
    }
}

// The same pair of calls one after the other, with a fixed order: the DU first, then the rest of
// its order. The close must skip the lines already despatched and book just the 3 units that are
// left.
TEST_F(OrderDespatch, DespatchingTheOrderAfterOneOfItsDUsTakesOnlyTheOthers)
{
    const int o = order();
    const int ol = orderLine(o, "qtyordered = 5, qtypd = 5");
    const int d1 = du(), d2 = du();
    line(d1, itemID, 2, 1300, ol);
    line(d2, itemID, 3, 1300, ol);
    TDUDespatchResult r;
    ASSERT_TRUE(Despatch(huNo(d1), r)) << service->ErrorText.toStdString();
    // One of the two DUs is still packed, so the order has to be open for the close that follows.
    EXPECT_EQ(Of("select statusid from orderheader where orderid = " + num(o)), "1420");
    ASSERT_TRUE(Close(o)) << service->ErrorText.toStdString();
    EXPECT_EQ(Of("select statusid || '/' || closereason from orderheader where orderid = " + num(o)), "1450/Despatched");
    EXPECT_EQ(Of("select qtypd || '/' || qtydp from orderline where orderlineid = " + num(ol)), "0/5");
    // One entry per DU shows that the close did not book the first one again.
    EXPECT_EQ(Of("select string_agg(huid || ':' || unitqty, ',' order by huid) from stockdespatched where orderid = " +
                 num(o)),
              num(d1) + ":2," + num(d2) + ":3");
}

} // namespace
