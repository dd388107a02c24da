#pragma once
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;
class TCore;
class TPgQuery;

// The allocation screens of order management that receiving opens after an acceptance
// whose routing found waiting orders. Order management installs them when it registers;
// until then nothing is allocated from receiving.
class IReceivingAllocation
{
public:
    virtual ~IReceivingAllocation() = default;
    // "Select an allocation type" in automatic mode; true on Continue.
    virtual bool SelectAllocateType(QWidget *owner) = 0;
    // The allocation engine for the task and the comma-separated unit ids.
    virtual void AllocateOrders(QWidget *owner, int taskId, const QString &huIdList) = 0;
};
// Installs the screens; returns the ones replaced (nullptr removes them).
std::shared_ptr<IReceivingAllocation> SetReceivingAllocation(std::shared_ptr<IReceivingAllocation> allocation);
IReceivingAllocation *ReceivingAllocation();

// How the routing screen ended.
struct TAcceptRouting
{
    bool Committed = false;
    bool OrdersToAllocate = false;
    int TaskID = 0;
    QStringList OrderLineIDs;
    QString HUIDList;
};

// What the operator chose to close with the delivery.
struct TAcceptCloseChoices
{
    bool ClosePO = false;
    bool CloseASN = false;
};

// The acceptance of a started delivery from the delivery list: the checks and
// questions, the release of its stock in one transaction (in the database or here),
// the auto-routing inside that transaction, then the allocation of waiting orders and
// the cross-dock allocation. Questions and refusals go through the message dialogs.
class TCDeliveryAcceptance
{
public:
    TCDeliveryAcceptance(TCore &core, TPgQuery &query);

    QWidget *Owner = nullptr;
    // The products-without-a-weight screen; true when the acceptance may go on. Screens
    // put the dialog, tests their own answer.
    std::function<bool(int deliveryId)> OnCheckWeights;
    // The auto-routing screen, shown while the acceptance's transaction is open.
    std::function<TAcceptRouting(int deliveryId, bool autoAllocate)> OnAutoRoute;
    // The cross-dock allocation of a notice delivery after the acceptance.
    std::function<void(int asnId, int deliveryId)> OnCrossDock;

    // The whole action; true when the delivery was accepted (the list then reloads).
    bool Accept(int deliveryId);

    // The close questions of the open transaction.
    TAcceptCloseChoices AskClose(int deliveryId);
    // The release in the caller's open transaction, through func_accept_delivery when
    // SERVERSIDE_ACCEPT_DELIVERY is on and the function exists. Refusals are raised.
    void Release(int deliveryId, const TAcceptCloseChoices &choices);
    void ReleaseOnClient(int deliveryId, const TAcceptCloseChoices &choices);
    void ReleaseOnServer(int deliveryId, const TAcceptCloseChoices &choices);
    // Points the order lines at the task, at most 1000 ids per statement, in a
    // transaction of its own.
    void MarkWaitingOrderLines(int taskId, const QStringList &orderLineIds);

    static constexpr int kMarkChunk = 1000;

private:
    struct TDeliveryHead
    {
        bool Found = false;
        int StatusID = 0;
        int POID = 0;
        int ASNID = 0; // 0 when none
        int AutoRouteID = 0;
        bool AutoAllocate = false;
    };
    TDeliveryHead ReadHead(int deliveryId);
    bool Checks(int deliveryId, const TDeliveryHead &head);
    void AllocateWaiting(const TAcceptRouting &routing);

    TCore &FCore;
    TPgQuery &FQuery;
};
