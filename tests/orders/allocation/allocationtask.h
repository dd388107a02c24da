/*
 * Fixture for tests that run a whole allocation task. A test calls reserve() first, which draws
 * the task id, and then starts the task with run() or openScreen(), both governed by the global
 * AllocateType. Results are read with inRun() or status() before EndRun() rolls them back.
 */
#pragma once
// Orders reserved for one allocation task and run by the service or on the screen; the
// run's transaction is inspected on the run's own connection (query2).
#include "stockfixture.h"

#include "scriptedmessages.h"
#include "testhelpers.h"

#include "orders/allocation/uAllocateType.h"
#include "orders/allocation/uAllocationRun.h"
#include "orders/allocation/ufrmAllocateOrders.h"
#include "orders/records/uOrderStock.h"

#include <QList>
#include <QString>

#include <memory>
#include <string>

namespace allocationtask {

class AllocationTask : public stockfixture::StockFixture
{
protected:
    void SetUp() override
    {
        StockFixture::SetUp();
        setKey("PREVENT_ALLOC_MODE", "1480");
        setKey("USE_SERVER_ALLOCATION", "0");
        // AllocateType is global, so each test starts from defaults and TearDown restores them for
        // whatever runs next.
        AllocateType = TAllocateType{};
    }

    // The screen closed and the run's transaction rolled back.
    void EndRun()
    {
        // The screen goes first, so nothing is still using the connection when its transaction is
        // rolled back.
        screen.reset();
        RollbackQuietly(*query);
    }

    void TearDown() override
    {
        EndRun();
        testdb::exec("delete from tasks where taskid = " + num(task) + "; delete from tasks_summary where taskid = "
                     + num(task));
        AllocateType = TAllocateType{};
        StockFixture::TearDown();
    }

    void reserve(const QList<int> &orders)
    {
        TCOrderStock stock(*core, *query);
        task = stock.NewTaskID();
        stock.ReserveOrderLines(task, orders);
    }

    int inRun(const std::string &sql) { return SelectInt(*query2, QString::fromStdString(sql)); }
    int status(int orderID) { return inRun("select statusid from orderheader where orderid = " + num(orderID)); }

    // Settings must be in AllocateType and orders reserved before this call. The HU list is set
    // ahead of ReadOrders().
    std::unique_ptr<TCAllocationRun> run(const TAllocationRunEvents &events = {}, const QString &huList = {})
    {
        auto r = std::make_unique<TCAllocationRun>(*core, *query, AllocateType, task);
        EXPECT_EQ(r->StartupRefusal(), QString());
        r->SetHUIDList(huList);
        r->ReadOrders();
        r->Run(events);
        return r;
    }

    TfrmAllocateOrders *openScreen()
    {
        screen = std::make_unique<TfrmAllocateOrders>();
        screen->TaskID = task;
        screen->show();
        // Called directly, so the startup work happens now and needs no event loop.
        screen->timStartupTimer();
        return screen.get();
    }

    ScopedScriptedMessages messages;
    std::unique_ptr<TfrmAllocateOrders> screen;
    int task = 0;
};

} // namespace allocationtask
