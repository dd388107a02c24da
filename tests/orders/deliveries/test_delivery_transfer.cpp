/*
 * Moves the stock of one delivery to a new delivery on another order and compares the rows left in
 * the test database with literal expected values. SetUp builds the source delivery, the target
 * order and two bins; a test then adds units with unit() and line() and calls transfer(), or
 * refusal() where an error is expected. Successful moves are checked through the new header, the
 * intake lines and the adjustments, refused ones through the message and through written() staying
 * at zero. The last test runs the same move from two stations at once.
 */
#include "stockfixture.h"

#include "orders/deliveries/uDeliveryTransfer.h"
#include "testhelpers.h"
#include "workstations.h"

namespace delivery_transfer_test {

using stockfixture::scalarInt;

// A source delivery on one order, a target order without a delivery, a receiving bin.
class DeliveryTransfer : public stockfixture::StockFixture
{
protected:
    void SetUp() override
    {
        StockFixture::SetUp();
        const int b = building();
        stockBin = bin(area(b));
        receiveBin = bin(area(b));
        // The setting holds the bin's number, while the new header is later compared by bin id, so
        // the transfer has to resolve one to the other. Using a second bin keeps this apart from
        // the bin the stock stands in.
        setKey("DEFAULT_RECEIVE_BIN", binNo(receiveBin));
        // With "1" the new delivery takes ref1 and ref2 from the target order; a later test sets
        // "0" and expects both to be null.
        setKey("COPY_POREF_TO_DELIVERY", "1");
        itemA = item("DTA");
        itemB = item("DTB");
        sourcePO = po("1020");
        source = delivery(sourcePO);
        targetPO = po("1020");
        targetNo = testdb::scalar("select pono from poheader where poid = " + num(targetPO));
    }

    // currval reads the value nextval has just drawn, so poid 812 gets the number DT812. The
    // status goes into the statement unquoted and must be numeric text. The spaces in ' R1 ' are
    // deliberate: the new delivery is expected to hold R1 without them.
    int po(const std::string &status)
    {
        const int id = scalarInt("insert into poheader (poid, pono, statusid, ref1, ref2) values (nextval('gen_poid'), "
                                 "'DT' || currval('gen_poid'), " + status + ", ' R1 ', 'R2') returning poid");
        m_pos.push_back(id);
        return id;
    }
    // Links the delivery to the order but leaves poheader.deliveryid alone. A test that needs an
    // order with an active delivery has to set that column itself.
    int delivery(int poId)
    {
        const int id = scalarInt("insert into deliveryheader (deliveryid, poid, statusid) values "
                                 "(nextval('gen_deliveryid'), " + num(poId) + ", 1040) returning deliveryid");
        m_deliveries.push_back(id);
        return id;
    }
    // The defaults describe a unit the transfer accepts: status 1053, standing in stockBin and
    // linked to the source delivery. The one-space pallet is expected to arrive as null on the
    // delivery line.
    int unit(int statusId = 1053, const std::string &pallet = " ")
    {
        return hu(HUSpec{stockBin, 1, 0, pallet, std::nullopt, source, statusId});
    }
    // The id is recorded only once Transfer has returned, so a refused transfer adds nothing to
    // m_deliveries.
    int transfer(const QString &poNo)
    {
        const int id = TCDeliveryTransfer(*core, *query).Transfer(source, poNo);
        m_deliveries.push_back(id);
        return id;
    }
    QString refusal(const QString &poNo)
    {
        return failureOf([&] { transfer(poNo); });
    }
    // Adds up deliveries and intake lines on the target order and adjustments on the source
    // delivery. Counts cannot be negative, so a sum of 0 means that all three are 0. A test that
    // puts its own intake line on the target must delete it before asking.
    int written()
    {
        return scalarInt("select (select count(*) from deliveryheader where poid = " + num(targetPO) + ") + "
                         "(select count(*) from intakeline where poid = " + num(targetPO) + ") + "
                         "(select count(*) from stockadjustments where deliveryid = " + num(source) + ")");
    }

    int stockBin = 0, receiveBin = 0, itemA = 0, itemB = 0, sourcePO = 0, source = 0, targetPO = 0;
    std::string targetNo;
};

TEST_F(DeliveryTransfer, TwoUnitsOfOneItemRaiseOneIntakeLineAndFollowTheirStock)
{
    // Item A is split over both units to show that quantities are summed per item: 4 + 6 gives one
    // intake line of 10.
    const int hu1 = unit(), hu2 = unit();
    line(hu1, itemA, 4);
    line(hu2, itemA, 6);
    line(hu2, itemB, 1);
    // The order already holds item B: its line is raised, not doubled.
    testdb::exec("insert into intakeline (poid, itemid, orderedqty, receivedqty, stackedqty, stagedqty, statusid) "
                 "values (" + num(targetPO) + ", " + num(itemB) + ", 5, 0, 0, 0, 1030)");

    // The blanks around the number must be trimmed, or the order would not be found.
    const int made = transfer(QString::fromStdString("  " + targetNo + " "));
    // concat_ws skips nulls, so a missing value shortens the text and fails the comparison instead
    // of going unnoticed.
    EXPECT_EQ(testdb::scalar("select concat_ws('|', poid, binid, ref1, ref2, statusid, asnid is null, "
                             "createuid, arrivaldate is not null) from deliveryheader where deliveryid = " + num(made)),
              num(targetPO) + "|" + num(receiveBin) + "|R1|R2|1040|t|" + num(kUser) + "|t");
    // Item B had 5 ordered and nothing received; one more unit makes that 6 ordered and 1
    // received, stacked and staged.
    EXPECT_EQ(testdb::scalar("select string_agg(concat_ws('/', itemid, orderedqty, receivedqty, stackedqty, stagedqty, "
                             "statusid), ',' order by itemid) from intakeline where poid = " + num(targetPO)),
              num(itemA) + "/10/10/10/10/1030," + num(itemB) + "/6/1/1/1/1030");
    // Delivery lines follow the stock lines, not the items: two units with three lines give 3,
    // although there are only two items.
    EXPECT_EQ(scalarInt("select count(*) from deliveryline where deliveryid = " + num(made)
                        + " and trantypeid = 101 and palletno is null and binno = '" + binNo(stockBin) + "'"),
              3);
    // The stock is booked off the old delivery line by line. The sum of -11 balances the 10 of
    // item A and the 1 of item B received on the target order.
    EXPECT_EQ(testdb::scalar("select string_agg(unitqty::text, ',' order by hulineid) from stockadjustments "
                             "where reasonid = 402 and deliveryid = " + num(source)),
              "-4,-6,-1");
    // The units now belong to the new delivery; the target order still has none.
    EXPECT_EQ(scalarInt("select count(*) from huheader where deliveryid = " + num(made)), 2);
    EXPECT_EQ(testdb::scalar("select deliveryid is null from poheader where poid = " + num(targetPO)), "t");
    // So the old delivery has nothing left to transfer.
    EXPECT_EQ(refusal(QString::fromStdString(targetNo)),
              QStringLiteral("No stock found linked to delivery ") + QString::number(source));
}

TEST_F(DeliveryTransfer, RefusalsWriteNothing)
{
    const int closedPO = po("1025");
    const int busyPO = po("1020");
    // Makes the order point back to its delivery, which is what the active delivery refusal needs.
    testdb::exec("update poheader set deliveryid = " + num(delivery(busyPO)) + " where poid = " + num(busyPO));
    auto noOf = [](int poId) { return QString::fromStdString(testdb::scalar("select pono from poheader where poid = " + num(poId))); };

    EXPECT_EQ(refusal(QStringLiteral("  ")), QStringLiteral("Target PO cannot be blank"));
    // The apostrophe has to come through as plain data and reappear unchanged in the message.
    EXPECT_EQ(refusal(QStringLiteral("NOPO'1")), QStringLiteral("PO NOPO'1 does not exist"));
    EXPECT_EQ(refusal(noOf(closedPO)), QStringLiteral("PO ") + noOf(closedPO) + QStringLiteral(" is not in an open status"));
    EXPECT_EQ(refusal(noOf(busyPO)),
              QStringLiteral("PO ") + noOf(busyPO) + QStringLiteral(" has an active delivery against it"));
    // This must run before any unit is made, because the source delivery has to be without stock
    // here.
    EXPECT_EQ(refusal(QString::fromStdString(targetNo)),
              QStringLiteral("No stock found linked to delivery ") + QString::number(source));

    // One unit in transit behind a good one: refused before anything stays.
    const int good = unit(), moving = unit(1055);
    line(good, itemA, 2);
    line(moving, itemA, 3);
    const QString target = QString::fromStdString(targetNo);
    EXPECT_EQ(refusal(target), QStringLiteral("HU ") + QString::fromStdString(huNo(moving)) + QStringLiteral(" is not in IDLE status"));
    EXPECT_EQ(written(), 0);

    // From here each step undoes the cause of the last refusal and sets up the next one, so the
    // order of the statements matters. The unit is back in 1053, which lets the check go on to its
    // lines.
    testdb::exec("update huheader set statusid = 1053 where huid = " + num(moving));
    testdb::exec("update huline set statusid = 1100 where huid = " + num(moving));
    EXPECT_EQ(refusal(target), QStringLiteral("HU ") + QString::fromStdString(huNo(moving))
                                   + QStringLiteral(" contains stock that is not in available status, but in ")
                                   + QString::fromStdString(testdb::scalar("select statusdesc from status where statusid = 1100"))
                                   + QStringLiteral(" status"));
    const int ol = orderLine();
    testdb::exec("update huline set statusid = 1070, orderlineid = " + num(ol) + " where huid = " + num(moving));
    EXPECT_EQ(refusal(target), QStringLiteral("HU ") + QString::fromStdString(huNo(moving))
                                   + QStringLiteral(" contains stock that allocated to an order"));
    // The unit itself stays linked to the delivery, so an empty unit is refused by name and not
    // skipped.
    testdb::exec("delete from huline where huid = " + num(moving));
    EXPECT_EQ(refusal(target), QStringLiteral("HU ") + QString::fromStdString(huNo(moving)) + QStringLiteral(" is empty"));

    // The product stands on the order under another item.
    line(moving, itemA, 3);
    // The twin shares product and customer with item A but has its own itemid, so the clash can
    // only be found by product. The message names the good unit, although both carry item A.
    const int twin = scalarInt("insert into items (itemid, productid, customerid) select nextval('gen_itemid'), productid, "
                               "customerid from items where itemid = " + num(itemA) + " returning itemid");
    m_items.push_back(twin);
    testdb::exec("insert into intakeline (poid, itemid, orderedqty, statusid) values (" + num(targetPO) + ", " + num(twin)
                 + ", 1, 1030)");
    EXPECT_EQ(refusal(target), QStringLiteral("HU ") + QString::fromStdString(huNo(good))
                                   + QStringLiteral(" contains a product that already exists on the PO under a different item"));
    // Without this the product clash would hide the bin refusal below, and written() would count
    // the line.
    testdb::exec("delete from intakeline where poid = " + num(targetPO));

    setKey("DEFAULT_RECEIVE_BIN", "NO SUCH BIN");
    EXPECT_EQ(refusal(target), QStringLiteral("Could not determine the default receiving bin number for the new delivery"));
    EXPECT_EQ(written(), 0);
    // A refusal must also close the transaction it was working in, or the next user of the
    // connection would inherit it.
    EXPECT_FALSE(query->Connection()->InTransaction());
}

TEST_F(DeliveryTransfer, WithoutTheSettingTheNewDeliveryHasNoReferences)
{
    setKey("COPY_POREF_TO_DELIVERY", "0");
    line(unit(), itemA, 1);
    const int made = transfer(QString::fromStdString(targetNo));
    // Joining null to text gives null in SQL, so each column is replaced by a visible word first.
    // An empty string would not pass as NULL.
    EXPECT_EQ(testdb::scalar("select coalesce(ref1, 'NULL') || coalesce(ref2, 'NULL') from deliveryheader "
                             "where deliveryid = " + num(made)),
              "NULLNULL");
}

TEST_F(DeliveryTransfer, ACallerTransactionIsRefused)
{
    line(unit(), itemA, 1);
    // The outer transaction is opened on the same query the transfer uses. Only the fact of a
    // refusal is checked, not its wording.
    TQueryTransaction outer = StartQueryTransaction(*query, false);
    EXPECT_FALSE(failureOf([&] { transfer(QString::fromStdString(targetNo)); }).isEmpty());
    outer.Rollback();
    EXPECT_EQ(written(), 0);
}

// Two stations move one delivery at once: the order's lock makes the second wait, and it
// then finds the units gone to the first one's delivery.
TEST_F(DeliveryTransfer, TwoStationsAtOnceMoveTheStockOnce)
{
    line(unit(), itemA, 4);
    const QString target = QString::fromStdString(targetNo);
    // Each station works with its own core and query. An empty outcome means that the station
    // committed; otherwise it holds the refusal text. TransferJoined is called here because
    // Transfer refuses a transaction opened by its caller.
    const std::vector<QString> outcomes =
        workstations::RunAtOnce(*query2, 2, kUser, [&](int, TCore &station, TPgQuery &q) {
            TCDeliveryTransfer(station, q).TransferJoined(source, target);
        });
    EXPECT_EQ(workstations::Commits(outcomes), 1);
    for (const QString &o : outcomes)
        if (!o.isEmpty()) {
            EXPECT_EQ(o, QStringLiteral("No stock found linked to delivery ") + QString::number(source));
        }
    EXPECT_EQ(scalarInt("select count(*) from deliveryheader where poid = " + num(targetPO)), 1);
    // A double move would show 8 here.
    EXPECT_EQ(testdb::scalar("select receivedqty from intakeline where poid = " + num(targetPO)), "4");
    EXPECT_EQ(scalarInt("select count(*) from stockadjustments where deliveryid = " + num(source)), 1);
    // The stations did not go through transfer(), so the new delivery has to be recorded by hand.
    m_deliveries.push_back(scalarInt("select deliveryid from deliveryheader where poid = " + num(targetPO)));
}

} // namespace delivery_transfer_test
