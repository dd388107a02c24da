/*
 * Exercises the intake line writer TIP_PO against a live test database: single writes in each
 * mode, batch writes, refusals, and waiting behind another connection. Rows are seeded and mostly
 * checked through testdb, while the writes go through a query on the fixture's own connection.
 * Most single writes pass through one helper that turns a refusal into its text, so a test can
 * compare the message and the stored quantity side by side. Tests that compare two ways of writing
 * run both inside transactions and roll back, so each starts from the same lines.
 */
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/shell/udmMain.h"
#include "imports/uIP_PO.h"
#include "pgtest.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "testdb.h"
#include "testhelpers.h"
#include "testvalues.h"
#include "workstations.h"

#include <memory>
#include <string>
#include <vector>

namespace {


// PO 7101 with line 7101 of item 7101 (10 ordered, 4 received) and line 7102 of item
// 7102 (3 ordered, none received); items 7101 and 7103 are of one product.
class IPPOTest : public ::testing::Test
{
protected:
    // Seeds parents before children, then opens the connection that the writes use. The ids are
    // fixed, so every test starts from the same quantities.
    void SetUp() override
    {
        // Clears rows that an interrupted run may have left, which would otherwise collide with
        // the fixed ids. On this first call dm and query are still null, and resetting them does
        // nothing.
        TearDown();
        testdb::exec(
            "insert into clients (clientid, clientno, clientname, clientdesc) values (7101, 'IPC', 'IP', 'IP Client');"
            "insert into customers (customerid, clientid, customerno, customerdesc) values (7101, 7101, 'IPK', 'IP');"
            "insert into productmaster (productid, styleno, skuno) values (7101, 'IPS', 'IP1'), (7102, 'IPS', 'IP2');"
            "insert into items (itemid, productid, customerid, itematt1) values (7101, 7101, 7101, 'A'), "
            "(7102, 7102, 7101, null), (7103, 7101, 7101, 'B');"
            "insert into poheader (poid, clientid, pono, statusid) values (7101, 7101, 'IPPO', 1020);"
            "insert into intakeline (intakelineid, poid, itemid, orderedqty, receivedqty, stackedqty, stagedqty, "
            "statusid, inputline, intakelineno) values (7101, 7101, 7101, 10, 4, 4, 4, 1030, 'first', '1'), "
            "(7102, 7101, 7102, 3, 0, 0, 0, 1030, null, '2')");
        // The connection has to exist before the query, which is built on a pointer to it.
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        query = std::make_unique<TPgQuery>(&dm->dbMain(), nullptr);
    }

    // Drops the query before the TdmMain that owns its connection, then removes the rows.
    void TearDown() override
    {
        query.reset();
        dm.reset();
        // Children go before their parents. Item 7104 lies outside the deleted range, so a test
        // that makes it has to roll back or delete it. The systemkeys row is here because one test
        // adds it.
        testdb::exec("delete from intakelinedetail where intakelineid in (select intakelineid from intakeline "
                     "where poid = 7101);"
                     "delete from intakeline where poid = 7101;"
                     "delete from poheader where poid = 7101;"
                     "delete from items where itemid between 7101 and 7103;"
                     "delete from productmaster where productid between 7101 and 7102;"
                     "delete from customers where customerid = 7101;"
                     "delete from clients where clientid = 7101;"
                     "delete from systemkeys where key_name = 'ALLOWMULTI_ITEMS_PER_SKU'");
    }

    // Writes one record; the refusal text, empty when it passed.
    QString write(int itemID, int quantity, int mode, bool allowZero = false, bool withDetail = false,
                  const QString &input = QStringLiteral("next"))
    {
        // A new processor for each call, so nothing set for one write carries over to the next.
        TIP_PO processor(*gCore, *query);
        TCIntakeLine &line = processor.IntakeLine();
        line.POID = 7101;
        line.ItemID = itemID;
        line.Quantity = quantity;
        line.InputLine = input;
        // Padded on purpose: the tests expect "9" in the table, which shows that the number is
        // trimmed before it is stored.
        line.IntakeLineNo = QStringLiteral(" 9 ");
        try {
            processor.WriteIntakeLine(mode, allowZero, withDetail);
        } catch (const Exception &e) {
            // Only Exception becomes a result; anything else leaves the helper and fails the test.
            return e.message();
        }
        return {};
    }

    std::unique_ptr<TdmMain> dm;
    std::unique_ptr<TPgQuery> query;
};

// On a line that exists, mode 0 refuses, 1 leaves the ordered quantity alone, 2 replaces it, 3
// adds and 4 subtracts; 5 stands for a mode that is not known.
TEST_F(IPPOTest, ModesOnAnExistingLine)
{
    struct Case {
        int mode, quantity;
        QString refusal;
        int ordered;
    };
    // The line has 10 ordered and 4 received. Subtracting 3 leaves 7, which still covers the 4;
    // subtracting 7 leaves 3 and is refused. Subtracting 12 gives -2, and that too is reported by
    // the received check. Each refusal must leave the 10 in place.
    const Case cases[] = {
        {0, 5, QStringLiteral("Intakeline already exists|PO=7101"), 10},
        {1, 5, {}, 10},
        {2, 7, {}, 7},
        {3, 5, {}, 15},
        {4, 3, {}, 7},
        {4, 7, QStringLiteral("Cannot decrease ordered qty, already received more|POID=7101 NEWORD=3"), 10},
        {4, 12, QStringLiteral("Cannot decrease ordered qty, already received more|POID=7101 NEWORD=-2"), 10},
        {5, 1, QStringLiteral("Invalid intake line write mode|MODE=5"), 10},
    };
    for (const Case &c : cases) {
        // Puts the line back before each case; otherwise the add of 5 would start from the 7 left
        // by the replace case and give 12 instead of 15.
        testdb::exec("update intakeline set orderedqty = 10, inputline = 'first', intakelineno = '1' "
                     "where intakelineid = 7101");
        EXPECT_EQ(write(7101, c.quantity, c.mode), c.refusal) << c.mode << " " << c.quantity;
        EXPECT_EQ(Int("select orderedqty from intakeline where intakelineid = 7101"), c.ordered)
            << c.mode << " " << c.quantity;
    }
    // An update takes the record's input and trimmed line number.
    EXPECT_EQ(write(7101, 8, 2), QString());
    EXPECT_EQ(testdb::scalar("select inputline || '/' || intakelineno from intakeline where intakelineid = 7101"),
              "next/9");
    // Still the two seeded lines: no write above added a second line for the item.
    EXPECT_EQ(Int("select count(*) from intakeline where poid = 7101"), 2);
}

// Without a line for the item, modes 0, 2 and 3 all come to the same insert, while mode 4 has
// nothing to subtract from and must leave no row behind.
TEST_F(IPPOTest, AMissingLineIsInsertedUnlessItIsSubtractedFrom)
{
    for (int mode : {0, 2, 3}) {
        // Each mode has to meet a missing line. Item 7103 is not seeded on the order, so the first
        // pass deletes nothing; later passes remove the row of the mode before.
        testdb::exec("delete from intakeline where itemid = 7103");
        EXPECT_EQ(write(7103, 6, mode), QString());
        // Joining with || gives null if any part is null, so this also proves that the four other
        // quantities are stored as zeros and not left empty.
        EXPECT_EQ(testdb::scalar("select orderedqty || '/' || receivedqty || '/' || stackedqty || '/' || stagedqty "
                                 "|| '/' || rejectedqty || '/' || statusid || '/' || createuid || '/' || intakelineno "
                                 "from intakeline where poid = 7101 and itemid = 7103"),
                  "6/0/0/0/0/1030/0/9")
            << mode;
    }
    testdb::exec("delete from intakeline where itemid = 7103");
    EXPECT_EQ(write(7103, 6, 4), QStringLiteral("Cannot subtract from an intake line that does not exist|POID=7101"));
    EXPECT_EQ(Int("select count(*) from intakeline where poid = 7101 and itemid = 7103"), 0);
}

TEST_F(IPPOTest, ZeroOnlyWithTheAllowZeroFlag)
{
    EXPECT_EQ(write(7102, 3, 4), QStringLiteral("New order quantity cannot be zero|POID=7101"));
    EXPECT_EQ(Int("select orderedqty from intakeline where intakelineid = 7102"), 3);
    EXPECT_EQ(write(7102, 3, 4, true), QString());
    EXPECT_EQ(testdb::scalar("select orderedqty from intakeline where intakelineid = 7102"), "0");
}

// The first write with detail also saves what the line held before, as "first:10", then its own
// "a:1"; later writes append one row each. The line itself ends with no input and the sum, 10 + 1
// + 1 + 1 = 13.
TEST_F(IPPOTest, UpdatesWithDetailKeepEveryInput)
{
    EXPECT_EQ(write(7101, 1, 3, false, true, QStringLiteral("a")), QString());
    EXPECT_EQ(write(7101, 1, 3, false, true, QStringLiteral("b")), QString());
    EXPECT_EQ(write(7101, 1, 3, false, true, QStringLiteral("c")), QString());
    EXPECT_EQ(testdb::scalar("select string_agg(inputline || ':' || qtyordered, ',' order by detailid) "
                             "from intakelinedetail where intakelineid = 7101"),
              "first:10,a:1,b:1,c:1");
    // A null input would turn the whole joined text into null, hence the coalesce.
    EXPECT_EQ(testdb::scalar("select coalesce(inputline, '(null)') || '/' || orderedqty from intakeline "
                             "where intakelineid = 7101"),
              "(null)/13");
}

TEST_F(IPPOTest, AnotherItemOfTheProductCountsOnlyWhenTheSettingForbidsIt)
{
    TIP_PO processor(*gCore, *query);
    // The arguments are order, item and product. Item 7103 finds item 7101 of the same product on
    // the order. Item 7101 finds only itself, and 7102 is the only item of its product, so both
    // give false.
    EXPECT_TRUE(processor.ProductHasOtherItemOnPO(7101, 7103, 7101));
    EXPECT_FALSE(processor.ProductHasOtherItemOnPO(7101, 7101, 7101));
    EXPECT_FALSE(processor.ProductHasOtherItemOnPO(7101, 7102, 7102));
    testdb::exec("insert into systemkeys (key_name, key_type, key_value) values ('ALLOWMULTI_ITEMS_PER_SKU', "
                 "'General', 'True')");
    // The same call on the same processor was true before the row was added, so the setting must
    // not be remembered from the earlier calls.
    EXPECT_FALSE(processor.ProductHasOtherItemOnPO(7101, 7103, 7101));
}

} // namespace

namespace {

// The batch write leaves the lines as the single writes do, and fails at the same record
// with the same message.
TEST_F(IPPOTest, BatchWriteMatchesSingleWrites)
{
    struct Record
    {
        int item, quantity;
    };
    struct Case
    {
        int mode;
        bool allowZero;
        std::vector<Record> records;
    };
    // Case one ends at 12 for item 7101, 5 + 1 = 6 for 7103 and 7 for 7102. Case three takes 7102
    // from 3 to 2 and then to 0, failing at index 1. Case four lets 7102 reach 0, but 7101 would
    // drop to 3, below its 4 received. Case five fails at index 0, and case six at its repeated
    // item, index 1.
    const std::vector<Case> cases = {
        {3, false, {{7101, 2}, {7103, 5}, {7103, 1}, {7102, 4}}},
        {2, false, {{7103, 5}, {7103, 2}, {7101, 6}}},
        {4, false, {{7102, 1}, {7102, 2}, {7101, 1}}},
        {4, true, {{7102, 3}, {7101, 7}}},
        {4, false, {{7103, 1}}},
        {0, false, {{7103, 1}, {7103, 1}}},
    };
    // The coalesces matter: string_agg skips nulls, so a line without input or number would vanish
    // from the comparison.
    const std::string state = "select string_agg(itemid || ':' || orderedqty || ':' || coalesce(inputline, '-') || ':' || "
                              "coalesce(intakelineno, '-'), ',' order by itemid, intakelineid) from intakeline where poid "
                              "= 7101";
    for (const Case &c : cases) {
        QList<TCIntakeLine> lines;
        for (size_t i = 0; i < c.records.size(); ++i) {
            TCIntakeLine l;
            l.POID = 7101;
            l.ItemID = c.records[i].item;
            l.Quantity = c.records[i].quantity;
            // Input and line number differ for each record, so the state shows which record's
            // values a line ended up with.
            l.InputLine = QStringLiteral("in%1").arg(i);
            l.IntakeLineNo = QString::number(i + 20);
            lines << l;
        }
        // One at a time, as a caller without the batch form writes them.
        dm->dbMain().StartTransaction();
        QString singleRefusal;
        // Stays -1 when no record is refused, the value batchFailed also starts with. The loop
        // stops at the first refusal, so records after it are not written.
        int singleFailed = -1;
        {
            TIP_PO processor(*gCore, *query);
            for (int i = 0; i < lines.size() && singleFailed < 0; ++i) {
                processor.IntakeLine() = lines[i];
                try {
                    processor.WriteIntakeLine(c.mode, c.allowZero, false);
                } catch (const Exception &e) {
                    singleRefusal = e.message();
                    singleFailed = i;
                }
            }
        }
        // Reads on the connection that wrote, since the changes are uncommitted and invisible to
        // others. This works after a refusal because the transaction is still usable; after a
        // failed statement PostgreSQL would reject further ones until the rollback.
        TPgQuery reader(&dm->dbMain(), nullptr);
        RunSQL(reader, QString::fromStdString(state));
        const QString singleState = reader.Fields(0).AsString();
        reader.Close();
        // Gives the batch the same starting lines as the single writes had.
        dm->dbMain().Rollback();

        dm->dbMain().StartTransaction();
        QString batchRefusal;
        int batchFailed = -1;
        {
            TIP_PO processor(*gCore, *query);
            try {
                processor.WriteIntakeLines(c.mode, c.allowZero, lines, batchFailed);
            } catch (const Exception &e) {
                batchRefusal = e.message();
            }
        }
        RunSQL(reader, QString::fromStdString(state));
        const QString batchState = reader.Fields(0).AsString();
        reader.Close();
        dm->dbMain().Rollback();

        EXPECT_EQ(batchRefusal, singleRefusal) << c.mode;
        EXPECT_EQ(batchFailed, singleFailed) << c.mode;
        // Compared after refusals too, so a batch has to leave the records before the failing one
        // written, just as single writes do.
        EXPECT_EQ(batchState, singleState) << c.mode;
    }
}

} // namespace

namespace {

// Items the caller has just made are not looked up: their lines come out as with the
// look-up, without its statement.
TEST_F(IPPOTest, BatchWriteOfNewItemsSkipsTheLookUp)
{
    const std::string state = "select string_agg(itemid || ':' || orderedqty || ':' || coalesce(inputline, '-'), ',' "
                              "order by itemid, intakelineid) from intakeline where poid = 7101";
    QList<TCIntakeLine> lines;
    // Two records for one item, so the batch has to merge them into a single line of 2 + 3 = 5.
    for (const auto &[item, quantity] : std::vector<std::pair<int, int>>{{7104, 2}, {7104, 3}}) {
        TCIntakeLine l;
        l.POID = 7101;
        l.ItemID = item;
        l.Quantity = quantity;
        l.InputLine = QStringLiteral("in%1").arg(item);
        lines << l;
    }
    std::vector<QString> states;
    std::vector<qint64> trips;
    // The first pass names no new items and so looks them up; the second declares 7104 as new.
    for (const QSet<int> &newItems : {QSet<int>{}, QSet<int>{7104}}) {
        dm->dbMain().StartTransaction();
        // Made inside the transaction, so the rollback removes the item and the second pass can
        // insert it again. It runs before the counter is read and does not count as a trip.
        RunSQL(*query, QStringLiteral("insert into items (itemid, productid, customerid) values (7104, 7102, 7101)"));
        const qint64 before = dm->dbMain().RoundTrips();
        int failed = -1;
        TIP_PO(*gCore, *query).WriteIntakeLines(3, false, lines, failed, newItems);
        trips.push_back(dm->dbMain().RoundTrips() - before);
        EXPECT_EQ(failed, -1);
        RunSQL(*query, QString::fromStdString(state));
        states.push_back(query->Fields(0).AsString());
        query->Close();
        dm->dbMain().Rollback();
    }
    EXPECT_EQ(states[0], QStringLiteral("7101:10:first,7102:3:-,7104:5:in7104"));
    EXPECT_EQ(states[1], states[0]);
    // The lock of the purchase order, the look-up, the insert.
    EXPECT_EQ(trips[0], 3);
    // The lock and the insert remain. Two records still cost one insert, as their quantities are
    // summed before anything is sent.
    EXPECT_EQ(trips[1], 2);
}

} // namespace

namespace {

// A delivery transfer on another workstation locks the purchase order and adds to a line's
// ordered quantity; an import writing the same line meanwhile waits for it and adds to
// what it left, one line at a time and in a batch.
TEST_F(IPPOTest, AWriteWaitsForAnotherWriterOfThePurchaseOrder)
{
    for (const bool batch : {false, true}) {
        TPgConnection other;
        ConfigureTestConnection(other);
        other.Open();
        TPgQuery otherQuery(&other, nullptr);
        other.StartTransaction();
        // The row lock lasts until this transaction ends, so the import cannot get past its own
        // lock of the order before then.
        RunSQL(otherQuery, QStringLiteral("select POID from POHEADER where POID = 7101 for update"));
        otherQuery.Close();
        RunSQL(otherQuery, QStringLiteral("update INTAKELINE set ORDEREDQTY = ORDEREDQTY + 5 where INTAKELINEID = 7102"));
        // Read outside the other transaction, so it does not include the uncommitted 5.
        const int before = testvalues::Int("select orderedqty from intakeline where intakelineid = 7102");
        bool waited = false;
        const QString outcome = workstations::RunBehind(
            other, 0,
            [&](TCore &core, TPgConnection &connection) {
                TPgQuery q(&connection, nullptr);
                TQueryTransaction transaction = StartQueryTransaction(q, false);
                TIP_PO processor(core, q);
                TCIntakeLine l;
                l.POID = 7101;
                l.ItemID = 7102;
                l.Quantity = 2;
                l.InputLine = QStringLiteral("added");
                if (batch) {
                    int failed = -1;
                    processor.WriteIntakeLines(3, false, {l}, failed);
                } else {
                    processor.IntakeLine() = l;
                    processor.WriteIntakeLine(3, false, false);
                }
                // Without the commit the final check, made on another connection, would not see
                // the added 2.
                transaction.Commit();
            },
            &waited);
        EXPECT_EQ(outcome, QString()) << batch;
        EXPECT_TRUE(waited) << batch;
        // The first pass gives 3 + 5 + 2 = 10 and the second, starting from that, 17. Had the
        // import read the quantity before waiting, the other station's 5 would be lost.
        EXPECT_EQ(testvalues::Int("select orderedqty from intakeline where intakelineid = 7102"), before + 5 + 2) << batch;
    }
}

// A sum beyond the column's range is refused, not wrapped round to a negative quantity.
TEST_F(IPPOTest, AnOrderedQuantityBeyondTheColumnIsRefused)
{
    // 2147483000 + 648 = 2147483648, one more than a 32-bit integer column can hold.
    testdb::exec("update intakeline set orderedqty = 2147483000 where intakelineid = 7102");
    const QString refusal = QStringLiteral("New order quantity is too large|POID=7101 NEWORD=2147483648");
    EXPECT_EQ(write(7102, 648, 3), refusal);
    TIP_PO processor(*gCore, *query);
    TCIntakeLine l;
    l.POID = 7101;
    l.ItemID = 7104;
    // The largest value that fits, so the first record passes alone and only the sum with the
    // second is too large. The batch must therefore check its running total and name index 1.
    l.Quantity = 2147483647;
    TCIntakeLine m = l;
    m.Quantity = 1;
    TCIntakeLine n = l;
    n.ItemID = 7102;
    n.Quantity = 648;
    int failed = -1;
    testdb::exec("insert into items (itemid, productid, customerid) values (7104, 7102, 7101)");
    EXPECT_EQ(testvalues::failureOf([&] { processor.WriteIntakeLines(3, false, {l, m}, failed); }),
              QStringLiteral("New order quantity is too large|POID=7101 NEWORD=2147483648"));
    EXPECT_EQ(failed, 1);
    // Here the excess comes from the stored quantity, not from the batch. The index variable still
    // holds 1 from the last call and has to be set to 0.
    EXPECT_EQ(testvalues::failureOf([&] { processor.WriteIntakeLines(3, false, {n}, failed); }), refusal);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(testvalues::Int("select orderedqty from intakeline where intakelineid = 7102"), 2147483000);
    // Lines go before the item they refer to.
    testdb::exec("delete from intakeline where itemid = 7104; delete from items where itemid = 7104");
}

} // namespace
