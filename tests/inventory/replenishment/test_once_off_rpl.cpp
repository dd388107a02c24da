/*
 * Exercises TCOnceOffRPL against the test database, from card text to stored request. ParseCard
 * cuts a scanned card into fields, Resolve turns bin, SKU and customer into a TRPLTarget, and
 * LimitReached has to be asked before Insert writes the request. Failure wraps such calls in a
 * transaction and hands back the refusal text, which is empty on success. The last tests cover
 * what happens when a second workstation works on the same bin or request.
 */
#include <gtest/gtest.h>

#include "core/db/uLoadedRows.h"
#include "enquiryfixture.h"
#include "inventory/replenishment/uOnceOffRPL.h"
#include "platform/db/pgquery.h"
#include "platform/db/pgtransaction.h"
#include "testhelpers.h"
#include "testvalues.h"
#include "workstations.h"

namespace {

using testvalues::failureOf;

// Product 96701 (SKU IVSKU1, barcode 1234) of customer 96701 is item 96701, with a limit
// of 2 for bin IVBIN1; request 96791 waits, and HU 96791 on a replenishment route into
// the bin holds two lines of the item.
class OnceOffRPL : public EnquiryFixture
{
protected:
    // The base fixture goes first, because the inserts refer to bins, a customer and an item that
    // are not created here. Clean runs before the inserts, since the keys are fixed and rows left
    // by a run that broke off would collide with them.
    void SetUp() override
    {
        EnquiryFixture::SetUp();
        Clean();
        testdb::exec(
            "update productmaster set rpllimit = 2 where productid = 96701;"
            "insert into productbarcodes (productbarcodeid, productid, barcodevalue, createuid) values "
            "(96791, 96701, '1234', 0);"
            "insert into onceoffrpl (rplid, binid, itemid, demandqty, createuid) values (96791, 96701, 96701, 5, 96701);"
            "insert into huheader (huid, huno, hutypeid, binid, statusid) values (96791, 'RPLHU1', 1, 96702, 1053);"
            "insert into huline (hulineid, huid, itemid, unitqty, statusid) values "
            "(96791, 96791, 96701, 4, 1070), (96792, 96791, 96701, 6, 1070);"
            "insert into huroute (routeid, routetypeid, huid, buildingid, areaid, binid, createuid) values "
            "(96791, 201, 96791, 96701, 96701, 96701, 0)");
    }

    void TearDown() override
    {
        Clean();
        EnquiryFixture::TearDown();
    }

    // Requests are removed by bin and not by rplid, because Insert creates rows whose ids the
    // tests do not know in advance. The route archive is emptied again after RemoveHUs, so that no
    // row for route 96791 outlives the handling unit.
    static void Clean()
    {
        testdb::exec("update productmaster set rpllimit = 0 where productid = 96701;"
                     "delete from productbarcodes where productbarcodeid = 96791;"
                     "delete from onceoffrpl where binid = 96701;"
                     "delete from huroutearchive where routeid = 96791;");
        RemoveHUs("96791");
        testdb::exec("delete from huroutearchive where routeid = 96791");
    }

    // Commit is reached only when the work returns normally; an exception leaves the transaction
    // uncommitted and comes back as its message. Callers therefore compare with an empty QString
    // to assert success.
    QString Failure(const std::function<void(TCOnceOffRPL &)> &work)
    {
        TPgQuery q(&dm->dbMain(), nullptr);
        return failureOf([&] {
            TPgTransaction t(dm->dbMain());
            TCOnceOffRPL s(*gCore, q);
            work(s);
            t.Commit();
        });
    }
};

TEST(OnceOffRPLCard, TheCardFillsTheFieldsAsFarAsItReaches)
{
    // The card has fixed widths: 6 for the bin, 13 for the SKU, 5 for the quantity and 4 for the
    // code, 28 in all. A field cut short stays empty: with 12 characters the bin is complete, but
    // the SKU has only 6 of its 13. A quantity such as 00A12 sets BadQty and blanks bin, SKU and
    // quantity, while the code is still filled. The blank inside "00 7" is kept.
    const struct {
        const char *text, *bin, *sku, *qty, *code;
        bool bad;
    } cases[] = {
        {"RK01-A00TX4471-09230002000 7", "RK01-A", "00TX4471-0923", "00020", "00 7", false},
        {"RK01-A00TX4471-0923000200007", "RK01-A", "00TX4471-0923", "00020", "0007", false},
        {"RK01-A00TX4471-092300A120007", "", "", "", "0007", true},
        {"RK01-A00TX44", "RK01-A", "", "", "", false},
        {"RK0", "", "", "", "", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const TRPLCard card = TCOnceOffRPL::ParseCard(QString::fromLatin1(c.text));
        EXPECT_EQ(card.BinNo, QString::fromLatin1(c.bin));
        EXPECT_EQ(card.SKU, QString::fromLatin1(c.sku));
        EXPECT_EQ(card.Qty, QString::fromLatin1(c.qty));
        EXPECT_EQ(card.CardCode, QString::fromLatin1(c.code));
        EXPECT_EQ(card.BadQty, c.bad);
    }
    // Outer blanks, hyphens and leading zeros go. Zeros behind a leading "0-" count as leading
    // too: 0-00123-4 becomes 0001234 without its hyphens and then 1234.
    EXPECT_EQ(TCOnceOffRPL::NormalisedSKU(QStringLiteral("00TX4471-0923")), QStringLiteral("TX44710923"));
    EXPECT_EQ(TCOnceOffRPL::NormalisedSKU(QStringLiteral(" 0-00123-4 ")), QStringLiteral("1234"));
}

TEST_F(OnceOffRPL, TheLookupsFindBinSkuOrBarcodeAndTheCustomersItem)
{
    // The bin matches whatever its case, and 0-00123-4 normalises to 1234, which is the barcode
    // and not the SKU of product 96701.
    TRPLTarget t;
    EXPECT_EQ(Failure([&](TCOnceOffRPL &s) { t = s.Resolve(QStringLiteral("ivbin1"), QStringLiteral("0-00123-4"), 96701); }),
              QString());
    EXPECT_EQ(t.BinID, 96701);
    EXPECT_EQ(t.ItemID, 96701);
    EXPECT_EQ(t.RPLLimit, 2);
    // The refusals quote the normalised SKU, so 00NOSKU is reported as NOSKU. In the last row the
    // product exists, but customer 96702 has no item of it.
    const struct {
        const char *bin, *sku;
        int customer;
        QString failure;
    } cases[] = {
        {"NOBIN", "IVSKU1", 96701, QStringLiteral("Bin number 'NOBIN' does not exist")},
        {"IVBIN1", "00NOSKU", 96701, QStringLiteral("A product with SKU number 'NOSKU' does not exist")},
        {"IVBIN1", "IVSKU1", 96702,
         QStringLiteral("An item with SKU number 'IVSKU1' does not exist for this customer")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Failure([&](TCOnceOffRPL &s) {
                      s.Resolve(QString::fromLatin1(c.bin), QString::fromLatin1(c.sku), c.customer);
                  }),
                  c.failure);
}

TEST_F(OnceOffRPL, OpenWorkCountsWaitingRequestsAndRouteLines)
{
    const TRPLTarget t{96701, 96701, 2};
    int open = 0;
    bool reached = false;
    EXPECT_EQ(Failure([&](TCOnceOffRPL &s) {
                  open = s.LockOpenWork(t);
                  reached = s.LimitReached(t);
              }),
              QString());
    // Rows are counted, not quantities: one waiting request and two lines on the route make 3,
    // whatever their 5, 4 and 6 units. As 3 is not below the limit of 2, the limit is reached.
    EXPECT_EQ(open, 3);
    EXPECT_TRUE(reached);
    // A limit of 0 means no limit, so the same 3 open rows do not reach it.
    EXPECT_EQ(Failure([&](TCOnceOffRPL &s) { reached = s.LimitReached({96701, 96701, 0}); }), QString());
    EXPECT_FALSE(reached);
    // Insert does not check the limit itself: it succeeds here with 3 open against 2. The
    // supervisor is passed in as 96702, while the creator 96701 comes from the core's user.
    EXPECT_EQ(Failure([&](TCOnceOffRPL &s) { s.Insert(t, 20, QStringLiteral("0007"), 96702); }), QString());
    EXPECT_EQ(testdb::scalar("select demandqty || '/' || cardcode || '/' || supervisoruid || '/' || createuid "
                             "from onceoffrpl where binid = 96701 and rplid <> 96791"),
              "20/0007/96702/96701");
}

TEST_F(OnceOffRPL, ARequestTheProcessorTookIsNeitherChangedNorDeleted)
{
    // Zero is a valid quantity for a request; only a negative one is refused.
    EXPECT_EQ(Failure([](TCOnceOffRPL &s) { s.UpdateQty(96791, 0); }), QString());
    EXPECT_EQ(Failure([](TCOnceOffRPL &s) { s.UpdateQty(96791, -1); }),
              QStringLiteral("Please enter a valid integer value as a quantity."));
    testdb::exec("update onceoffrpl set processed = 1 where rplid = 96791");
    EXPECT_EQ(Failure([](TCOnceOffRPL &s) { s.UpdateQty(96791, 9); }),
              QStringLiteral("The item does not exist anymore or has been processed."));
    EXPECT_EQ(Failure([](TCOnceOffRPL &s) { s.Delete(96791); }),
              QStringLiteral("No items deleted. The item has already been processed."));
    // The value is the 0 written before the request was marked processed, so the refused 9 left no
    // trace.
    EXPECT_EQ(testdb::scalar("select demandqty from onceoffrpl where rplid = 96791"), "0");
    testdb::exec("update onceoffrpl set processed = 0 where rplid = 96791");
    EXPECT_EQ(Failure([](TCOnceOffRPL &s) { s.Delete(96791); }), QString());
}

// Limit 3 with 3 open: one waiting request goes, so each workstation sees room for one;
// the lock lets only the first past.
TEST_F(OnceOffRPL, TwoWorkstationsCannotBothPassTheLimit)
{
    TPgQuery gate(&dm->dbMain(), nullptr);
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        // Clearing by bin also removes the request stored in the round before, so each round
        // starts with just the two route lines open.
        testdb::exec("delete from onceoffrpl where binid = 96701");
        const std::vector<QString> outcomes =
            workstations::RunAtOnce(gate, 2, 96701, [](int, TCore &core, TPgQuery &q) {
                TCOnceOffRPL s(core, q);
                const TRPLTarget t{96701, 96701, 3};
                // Both stations would count 2 against 3 if the count were not locked until the
                // insert is committed. With the lock the second counts 3 and stops.
                if (s.LimitReached(t))
                    throw Exception(TCOnceOffRPL::LimitMessage);
                s.Insert(t, 1, QString(), 0);
            });
        EXPECT_EQ(workstations::Commits(outcomes), 1);
        EXPECT_EQ(testdb::scalar("select count(*) from onceoffrpl where binid = 96701"), "1");
    }
}

// The quantity is set over the one the window showed: another station's change of it since
// refuses and is kept; a change of another column lets it through.
TEST_F(OnceOffRPL, AQuantityChangedByAnotherStationSinceItWasShownIsNotWrittenOver)
{
    testdb::exec("update onceoffrpl set cardcode = 'XX' where rplid = 96791");
    // The third argument is the quantity the window showed. It still equals the stored 5, so the
    // new card code does not matter and 4 is written.
    EXPECT_EQ(Failure([](TCOnceOffRPL &s) { s.UpdateQty(96791, 4, QVariant(5)); }), QString());
    testdb::exec("update onceoffrpl set demandqty = 7 where rplid = 96791");
    // The window still shows 4 while 7 is stored, so the 9 is refused.
    EXPECT_EQ(Failure([](TCOnceOffRPL &s) { s.UpdateQty(96791, 9, QVariant(4)); }), RecordChangedText);
    EXPECT_EQ(testdb::scalar("select demandqty from onceoffrpl where rplid = 96791"), "7");
    testdb::exec("delete from onceoffrpl where rplid = 96791");
    // A missing row is reported as gone and not as changed, even though 7 was its last quantity.
    EXPECT_EQ(Failure([](TCOnceOffRPL &s) { s.UpdateQty(96791, 9, QVariant(7)); }),
              QStringLiteral("The item does not exist anymore or has been processed."));
}

} // namespace
