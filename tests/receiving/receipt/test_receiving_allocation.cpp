/*
 * Checks that registering the receiving screens puts in place the object through which acceptance
 * reaches order allocation, and that both of its calls end in order management's own dialogs. The
 * test registers, opens each dialog modally with an answer arranged beforehand, then reads the
 * task row back from the database. The installed object and AllocateType are global state, so the
 * teardown resets both.
 */
#include "stockfixture.h"

#include "answermodal.h"
#include "scriptedmessages.h"
#include "testhelpers.h"

#include "core/shell/uScreenRegistry.h"
#include "orders/allocation/uAllocateType.h"
#include "orders/allocation/ufrmAllocateOrders.h"
#include "orders/allocation/ufrmSelectAllocateType.h"
#include "receiving/receipt/uDeliveryAcceptance.h"
#include "receiving/receipt/uReceivingAllocationScreens.h"
#include "receiving/uReceivingRegistration.h"

#include <QPushButton>

namespace receiving_allocation_test {

using stockfixture::scalarInt;

// Receiving's registration installs order management's type dialog and engine as the
// screens delivery acceptance allocates waiting orders with.
class ReceivingAllocation : public stockfixture::StockFixture
{
protected:
    // The base TearDown comes last, since the delete still needs the database.
    void TearDown() override
    {
        SetReceivingAllocation(nullptr);
        testdb::exec("delete from tasks where taskid = " + num(task));
        AllocateType = TAllocateType{};
        StockFixture::TearDown();
    }
    int task = 0;
};

TEST_F(ReceivingAllocation, AcceptanceOpensTheTypeDialogAndTheEngine)
{
    TScreenRegistry registry;
    RegisterReceivingScreens(registry);
    IReceivingAllocation *allocation = ::ReceivingAllocation();
    ASSERT_NE(dynamic_cast<TReceivingAllocationScreens *>(allocation), nullptr);

    bool automaticOnly = false;
    // The answer is arranged before the call, because SelectAllocateType does not return until the
    // dialog closes; Cancel is what makes it return false.
    auto answered = answerModalOf<TfrmSelectAllocateType>([&](TfrmSelectAllocateType *dialog) {
        automaticOnly = dialog->AutomaticOnly;
        dialog->btnCancel()->click();
    });
    EXPECT_FALSE(allocation->SelectAllocateType(nullptr));
    waitForAnswer(answered);
    EXPECT_TRUE(automaticOnly);

    ScopedScriptedMessages messages;
    AllocateType.AllocateTypeID = 77;
    AllocateType.TargetAreaIDList = {QStringLiteral("3")};
    // Drawn from the sequence and kept in the member, so that TearDown finds the row.
    task = scalarInt("select nextval('gen_taskid')");
    int shownTask = 0;
    QString shownHUs;
    answered = answerModalOf<TfrmAllocateOrders>([&](TfrmAllocateOrders *screen) {
        shownTask = screen->TaskID;
        shownHUs = screen->HUIDList;
        screen->close();
    });
    allocation->AllocateOrders(nullptr, task, QStringLiteral("11,12"));
    waitForAnswer(answered);
    EXPECT_EQ(shownTask, task);
    EXPECT_EQ(shownHUs, QStringLiteral("11,12"));
    // The 77 and the 3 were set in AllocateType above, so the stored row shows that the engine
    // read that global.
    EXPECT_EQ(testdb::scalar("select tasktypeid || '/' || allocatetypeid || '/' || targetareaidlist || '/' || note1 "
                             "from tasks where taskid = " + num(task)),
              "1/77/3/OrderAllocate");
}

} // namespace receiving_allocation_test
