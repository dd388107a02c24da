// The auto-routing dialog, driven without its timer.
#include "autoroute_fixture.h"

#include "receiving/routing/ufrmPerformAutoRoute.h"
#include "scriptedmessages.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

using autoroutefixture::AutoRouteFixture;
using autoroutefixture::num;

namespace {

// Runs the routing dialog on deliveries built in the database and checks its counters, buttons,
// messages and result fields. A test sets DeliveryID, and AutoAllocate where needed, before it
// calls Run itself instead of waiting for the dialog's timer. Run either finishes and enables the
// commit button, or stops early on an error or a close and leaves it disabled. Committed then
// tells how the dialog was left.
class PerformAutoRouteDialog : public AutoRouteFixture
{
protected:
    template <class T>
    T *child(TfrmPerformAutoRoute &f, const char *name)
    {
        // A missing widget is reported under its name, and the null pointer still goes back to the
        // caller.
        T *w = f.findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QString counter(TfrmPerformAutoRoute &f, const char *name)
    {
        // The value label is named after its caption label, so lblHUEvaluated is read from
        // lblHUEvaluatedCount. The temporary string lives until the whole expression ends, long
        // enough for the look-up.
        return child<QLabel>(f, (std::string(name) + "Count").c_str())->text();
    }
};

TEST_F(PerformAutoRouteDialog, AnEmptyDeliveryEndsWithZeroCountersAndCommitEnabled)
{
    ScopedScriptedMessages messages;
    TfrmPerformAutoRoute f;
    f.DeliveryID = delivery(routeType());
    // The timer is already active, but no events are processed before Run, so it can't start the
    // routing first. Until then the commit button is disabled and the counters show dashes.
    EXPECT_TRUE(child<QTimer>(f, "tmrRoute")->isActive());
    EXPECT_FALSE(child<QPushButton>(f, "btnCommit")->isEnabled());
    EXPECT_EQ(counter(f, "lblHUEvaluated"), QStringLiteral("---"));
    f.Run();
    // Run has to stop the timer, or it could start the routing a second time once events are
    // processed.
    EXPECT_FALSE(child<QTimer>(f, "tmrRoute")->isActive());
    for (const char *name : {"lblHUEvaluated", "lblHUNotRouted", "lblHUFailRouted", "lblHUSuccessRouted",
                             "lblHUDefaultRouted", "lblHUFlowThrough"})
        EXPECT_EQ(counter(f, name), QStringLiteral("0")) << name;
    QPushButton *commit = child<QPushButton>(f, "btnCommit");
    // Having nothing to route is a finished run, not an error: the counters go from dashes to 0
    // and the commit is offered with its plain caption.
    EXPECT_TRUE(commit->isEnabled());
    EXPECT_EQ(commit->text(), QStringLiteral("Commit"));
    EXPECT_EQ(messages->count(), 0);
    commit->click();
    EXPECT_TRUE(f.Committed);
}

TEST_F(PerformAutoRouteDialog, OrdersToUnpackAskForCommitAndAllocate)
{
    ScopedScriptedMessages messages;
    const int bld = building();
    const int dock = bin(area(bld), 1);
    const int it = item();
    // currval reads the number that nextval has just drawn in the same statement, so the order
    // number is AO followed by the order's own id. The dock bin is the order's unpack bin.
    const int order = scalarInt("insert into orderheader (orderid, orderno, statusid, unpackbinid) values "
                                "(nextval('gen_orderid'), 'AO' || currval('gen_orderid'), 1000, " + num(dock)
                                + ") returning orderid");
    // Product and customer are copied from the item, so the order line asks for 5 of the very item
    // of which the handling unit holds 2.
    exec("insert into orderline (orderlineid, orderid, productid, customerid, qtynw) select nextval('gen_orderlineid'), "
         + num(order) + ", productid, customerid, 5 from items where itemid = " + num(it));
    // In a flow-through area already, so no flow-through route is needed.
    const int flowBin = bin(area(bld, "flowthrougharea = 1"), 2);
    const int d = delivery(routeType(), true);
    const int a = hu(flowBin, d);
    line(a, it, 2);

    TfrmPerformAutoRoute f;
    // Both properties are set before Run, which reads them while routing.
    f.DeliveryID = d;
    f.AutoAllocate = true;
    f.Run();
    // The run only announces the allocation and changes the button caption. What is to be
    // allocated is left in OrdersToAllocate, HUIDList and OrderLineIDs.
    EXPECT_EQ(messages->last(), QStringLiteral("Auto Allocation of stock will be done when \"Commit\" is selected."));
    EXPECT_EQ(child<QPushButton>(f, "btnCommit")->text(), QStringLiteral("Commit + Allocate"));
    EXPECT_TRUE(f.OrdersToAllocate);
    // One handling unit is involved, so the list is just its id with no separator.
    EXPECT_EQ(f.HUIDList, QString::number(a));
    EXPECT_EQ(f.OrderLineIDs.size(), 1);
    QTableWidget *grid = child<QTableWidget>(f, "grdOrders");
    ASSERT_EQ(grid->rowCount(), 1);
    // The unit is counted as not routed, yet its order still appears in the grid for unpacking:
    // the unpack stage does not depend on a route having been found.
    EXPECT_EQ(grid->item(0, 6)->text(), QStringLiteral("NOT ROUTED"));
    EXPECT_EQ(grid->item(0, 7)->text(), QStringLiteral("UNPACKING"));
    EXPECT_EQ(counter(f, "lblHUNotRouted"), QStringLiteral("1"));
    EXPECT_FALSE(child<QPlainTextEdit>(f, "memLog")->toPlainText().isEmpty());

    // Rolling back after a complete run must leave Committed false, as that field is how the
    // outcome is told.
    child<QPushButton>(f, "btnRollback")->click();
    EXPECT_FALSE(f.Committed);
}

TEST_F(PerformAutoRouteDialog, AnUnpackStageErrorStopsTheRunWithCommitDisabled)
{
    ScopedScriptedMessages messages;
    const int bld = building();
    const int dock = bin(area(bld), 1);
    const int it = item();
    const int order = scalarInt("insert into orderheader (orderid, orderno, statusid, unpackbinid) values "
                                "(nextval('gen_orderid'), 'AO' || currval('gen_orderid'), 1000, " + num(dock)
                                + ") returning orderid");
    exec("insert into orderline (orderlineid, orderid, productid, customerid, qtynw) select nextval('gen_orderlineid'), "
         + num(order) + ", productid, customerid, 5 from items where itemid = " + num(it));
    // No flow-through area may take it.
    exec("update areas set flowthrougharea = 0 where flowthrougharea = 1");
    const int d = delivery(routeType(), true);
    // The unit stands in the dock area, and with the flag cleared on the areas there is no
    // flow-through area to send it to.
    const int a = hu(dock, d);
    line(a, it, 2);

    TfrmPerformAutoRoute f;
    f.DeliveryID = d;
    f.AutoAllocate = true;
    f.Run();
    // The unpack stage fails with this text. The run then counts as unfinished, and the disabled
    // button keeps its partial result from being committed.
    EXPECT_EQ(messages->last(), QStringLiteral("Failed to determine Flow-Through area for HU"));
    EXPECT_FALSE(child<QPushButton>(f, "btnCommit")->isEnabled());
    EXPECT_FALSE(f.RunFinished());
    // The dialog can still be closed after the failure, and closing it does not commit.
    f.reject();
    EXPECT_FALSE(f.Committed);
}

TEST_F(PerformAutoRouteDialog, ClosingTheDialogDuringTheRunStopsItUncommitted)
{
    ScopedScriptedMessages messages;
    const int dock = bin(area(building()), 1);
    const int d = delivery(routeType(0, dock));
    // Three units, each with an item of its own, give the run work left to do when it is
    // interrupted.
    for (int i = 0; i < 3; ++i)
        line(hu(dock, d), item(), 1);
    TfrmPerformAutoRoute f;
    f.DeliveryID = d;
    f.show();
    // The close box, pressed while the first HU waits for its turn.
    QTimer::singleShot(0, &f, [&f] { f.reject(); });
    // The zero timer above has only queued the close. It fires when Run lets events through, which
    // happens before the first unit is handled.
    f.Run();
    EXPECT_FALSE(f.RunFinished());
    EXPECT_FALSE(f.Committed);
    EXPECT_FALSE(child<QPushButton>(f, "btnCommit")->isEnabled());
    // No unit of the delivery has a route, so the close took effect before any routing was
    // written, not after the first unit.
    EXPECT_EQ(scalarInt("select count(*) from huheader where routeid is not null and deliveryid = " + num(d)), 0);
    EXPECT_EQ(messages->count(), 0);
}

TEST_F(PerformAutoRouteDialog, TheLogButtonShowsAndHidesTheActivityLog)
{
    TfrmPerformAutoRoute f;
    // No delivery has this id. That doesn't matter for the log button, and the end of the test
    // uses it to see Run give up.
    f.DeliveryID = -1;
    f.show();
    // Pending layout and resize events are processed before each width is read, otherwise the old
    // width could still be reported.
    QCoreApplication::processEvents();
    EXPECT_EQ(f.width(), TfrmPerformAutoRoute::kNarrowWidth);
    child<QToolButton>(f, "btnViewActivityLog")->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.width(), TfrmPerformAutoRoute::kWideWidth);
    child<QToolButton>(f, "btnViewActivityLog")->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.width(), TfrmPerformAutoRoute::kNarrowWidth);
    f.Run(); // no such delivery: closes, not committed
    EXPECT_FALSE(f.isVisible());
    EXPECT_FALSE(f.Committed);
}

} // namespace
