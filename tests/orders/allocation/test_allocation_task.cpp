/*
 * Checks the row that TCAllocationTask writes to the tasks table, filled either from an allocation
 * type through AllocationTaskRowOf or by hand. Each test draws a task id, writes with the
 * fixture's query and reads the row back through testdb as one text to compare. Write is also
 * tried on a task that already has a row and inside a transaction opened by the caller.
 */
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/shell/udmMain.h"
#include "orders/allocation/uAllocateType.h"
#include "orders/allocation/uAllocationTask.h"
#include "pgtest.h"
#include "platform/db/pgquery.h"
#include "testdb.h"
#include "testvalues.h"

#include <memory>
#include <string>
#include <vector>

namespace allocation_task_test {

using testvalues::num;

// Task rows of their own, from the task sequence, removed afterwards.
class AllocationTaskRow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        // The user belongs to the global core, so its id is kept and put back in TearDown. The
        // fixed 7 is what the tests expect as the creator.
        uid = gCore->User().FUID;
        gCore->User().FUID = 7;
        query = std::make_unique<TPgQuery>(&dm->dbMain(), nullptr);
    }

    void TearDown() override
    {
        gCore->User().FUID = uid;
        for (int task : tasks)
            testdb::exec("delete from tasks where taskid = " + num(task));
        // The query points to the data module's connection, so it has to go before the module
        // does.
        query.reset();
        dm.reset();
    }

    int newTask()
    {
        // The id is noted before anything is written, so the row is removed even when a test fails
        // halfway.
        tasks.push_back(GetNextSequenceValue(*query, QStringLiteral("GEN_TASKID")));
        return tasks.back();
    }

    static std::string row(int task)
    {
        // concat_ws leaves out nulls but keeps empty texts. A null note1 therefore drops its
        // field, an empty area list shows as nothing between two bars, and a null wrapped in
        // coalesce shows as a dash.
        return testdb::scalar("select concat_ws('|', tasktypeid, allocatetypeid, coalesce(targetareaidlist, '-'), "
                              "coalesce(targetareanolist, '-'), expeditefullhus, coalesce(expediteareaid::text, '-'), "
                              "note1, createuid, createdate is not null) from tasks where taskid = "
                              + num(task));
    }

    std::unique_ptr<TdmMain> dm;
    std::unique_ptr<TPgQuery> query;
    std::vector<int> tasks;
    int uid = 0;
};

TEST_F(AllocationTaskRow, TheTypeInUseGivesTheRow)
{
    const struct
    {
        int TypeID;
        QStringList TargetIDs;
        const char *TargetNos;
        bool Expedite;
        const char *ExpediteArea;
        const char *Origin;
        const char *Row;
    } cases[] = {
        {5, {"3", "4"}, "A1,A2", true, "96", "OrderAllocate", "1|5|3,4|A1,A2|1|96|OrderAllocate|7|t"},
        {0, {"12"}, "B7", false, "", "CreateAndAllocate", "1|0|12|B7|0|-|CreateAndAllocate|7|t"},
        {2, {}, "", false, "", "OrderAllocate", "1|2|||0|-|OrderAllocate|7|t"},
    };
    for (const auto &c : cases) {
        TAllocateType type;
        type.AllocateTypeID = c.TypeID;
        type.TargetAreaIDList = c.TargetIDs;
        type.TargetAreaNoList = QString::fromLatin1(c.TargetNos);
        type.ExpediteFullHUs = c.Expedite;
        type.ExpediteAreaID = QString::fromLatin1(c.ExpediteArea);
        const int task = newTask();
        TCAllocationTask(*gCore, *query).Write(AllocationTaskRowOf(task, type, QString::fromLatin1(c.Origin)));
        EXPECT_EQ(row(task), c.Row) << c.Origin << " " << c.TypeID;
    }
}

TEST_F(AllocationTaskRow, AManualTaskHasNoTypeAndNoOrigin)
{
    TAllocationTaskRow manual;
    manual.TaskID = newTask();
    manual.AllocateTypeID = -1;
    manual.TargetAreaIDList = QStringLiteral("12");
    manual.TargetAreaNoList = QStringLiteral("B7");
    manual.ExpediteFullHUs = true;
    manual.ExpediteAreaID = QStringLiteral("96");
    TCAllocationTask(*gCore, *query).Write(manual);
    // Asked separately because a missing note1 only shortens the text below to eight fields.
    EXPECT_EQ(testdb::scalar("select note1 is null from tasks where taskid = " + num(manual.TaskID)), "t");
    EXPECT_EQ(row(manual.TaskID), "1|-1|12|B7|1|96|7|t");
    // A type's expedite area as the editor may have stored it.
    TAllocateType type;
    type.ExpediteFullHUs = true;
    // The blanks around the id are trimmed before it is stored, so the row shows 96.
    type.ExpediteAreaID = QStringLiteral(" 96 ");
    const int task = newTask();
    TCAllocationTask(*gCore, *query).Write(AllocationTaskRowOf(task, type, QStringLiteral("OrderAllocate")));
    EXPECT_EQ(row(task), "1|0|||1|96|OrderAllocate|7|t");
}

TEST_F(AllocationTaskRow, ARowTheReservationWroteStaysAsItIs)
{
    const int task = newTask();
    testdb::exec("insert into tasks (taskid, tasktypeid, allocatetypeid, note1, createuid) values (" + num(task)
                 + ", 1, 9, 'Reserved', 3)");
    TAllocateType type;
    type.AllocateTypeID = 5;
    TCAllocationTask(*gCore, *query).Write(AllocationTaskRowOf(task, type, QStringLiteral("OrderAllocate")));
    // Type 9, the note and user 3 survive although the write brought type 5, another origin and
    // user 7: an existing row is neither changed nor doubled.
    EXPECT_EQ(row(task), "1|9|-|-|0|-|Reserved|3|t");
}

TEST_F(AllocationTaskRow, InTheCallersTransactionTheRowGoesWithIt)
{
    const int task = newTask();
    TQueryTransaction transaction = StartQueryTransaction(*query, false);
    TCAllocationTask(*gCore, *query).Write(AllocationTaskRowOf(task, TAllocateType{}, QStringLiteral("OrderAllocate")));
    EXPECT_TRUE(dm->dbMain().InTransaction());
    // Had Write committed on its own, the row would outlive this rollback and the count would be
    // 1.
    RollbackQuietly(*query);
    EXPECT_EQ(testdb::scalar("select count(*) from tasks where taskid = " + num(task)), "0");
}

} // namespace allocation_task_test
