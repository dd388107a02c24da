// Archiving a DU: its header and lines are locked before their orders are judged, so a
// line of an open order that another station adds or links meanwhile stops the archive.
#include "stockfixture.h"

#include "inventory/enquiry/uHUEnquiry.h"

namespace {

using namespace stockfixture;

class DUArchive : public StockFixture
{
};

TEST_F(DUArchive, ALineOfAnOpenOrderAddedOrLinkedMeanwhileStopsTheArchive)
{
    const int b = bin(area(building()));
    const int it = item();
    // Each pass makes its own orders, DU and line, so the inserted line of the first pass cannot
    // reach the second.
    for (const bool added : {true, false}) {
        SCOPED_TRACE(added ? "a line added" : "a line linked");
        const int closed = orderLine(), open = orderLine();
        auto orderOf = [](int orderLineId) {
            return "(select orderid from orderline where orderlineid = " + num(orderLineId) + ")";
        };
        // Both order lines hold 5 units in qtycn, as many as the DU line takes. A refusal can then
        // come only from the open order, not from a shortage of units.
        testdb::exec("update orderheader set statusid = 1450 where orderid = " + orderOf(closed)
                     + "; update orderheader set statusid = 1410 where orderid = " + orderOf(open)
                     + "; update orderline set qtycn = 5 where orderlineid in (" + num(closed) + ", " + num(open)
                     + ")");
        const int du = hu(b, 4);
        // At first the DU's one line points to the closed order, so without the other station's
        // change no open order stands against the archive.
        const int kept = line(du, it, 5, 1320, closed);

        // The other station's change, not yet committed.
        TQueryTransaction t = StartQueryTransaction(*query, false);
        if (added) {
            // An insert locks no existing row, so the header is locked first to give the archive
            // something to wait for. The update below needs no such step, since it locks the line
            // it changes until t ends.
            RunSQL(*query, QStringLiteral("select 1 from huheader where huid = :H::int for update"),
                   {{QStringLiteral("H"), du}});
            query->Close();
            RunSQL(*query,
                   QStringLiteral("insert into huline (hulineid, huid, itemid, unitqty, statusid, orderlineid)"
                                  " values (nextval('gen_hulineid'), :H::int, :I::int, 2, 1320, :O::int)"),
                   {{QStringLiteral("H"), du}, {QStringLiteral("I"), it}, {QStringLiteral("O"), open}});
        } else {
            RunSQL(*query, QStringLiteral("update huline set orderlineid = :O::int where hulineid = :L::int"),
                   {{QStringLiteral("O"), open}, {QStringLiteral("L"), kept}});
        }
        // The first callback archives on a connection of its own, the second commits t and so
        // frees the row. If the archive had not waited, it could have judged the lines as they
        // were before the change.
        const auto outcome = runOnSecondWorkstation(
            [&](TCore &other, TPgQuery &q) {
                TQueryTransaction mine = StartQueryTransaction(q, false);
                TCHUEnquiry(other, q).ArchiveDU(du);
                mine.Commit();
            },
            [&] { t.Commit(); });
        EXPECT_TRUE(outcome.waited);
        const std::string orderNo = testdb::scalar("select orderno from orderheader where orderid = " + orderOf(open));
        EXPECT_EQ(outcome.failure, QString::fromStdString("This DU contains stock linked to order " + orderNo
                                                          + ", and the order is not yet closed.  Cannot archive DU."));
        // The refused archive leaves the other station's work in place: the kept line plus the
        // inserted one make 2, while linking changes the kept line and leaves 1.
        EXPECT_EQ(scalarInt("select count(*) from huline where huid = " + num(du)), added ? 2 : 1);
        EXPECT_EQ(scalarInt("select qtycn from orderline where orderlineid = " + num(open)), 5);
        EXPECT_EQ(scalarInt("select qtycn from orderline where orderlineid = " + num(closed)), 5);
        EXPECT_EQ(scalarInt("select count(*) from stockadjustments where huid = " + num(du)), 0);
        EXPECT_EQ(scalarInt("select count(*) from huheader where huid = " + num(du)), 1);
    }
}

} // namespace
