#include "receiving/touch/ufrmTouchDialogs.h"
#include "receiving/uReceivingRegistration.h"

#include "core/shell/uScreenRegistry.h"
#include "core/widgets/ufrmBase.h"
#include "receiving/intake/ufrmContainerLog.h"
#include "receiving/intake/ufrmCreateASN.h"
#include "receiving/receipt/ufrmAcceptDelivery.h"
#include "receiving/deliveries/ufrmAutoReceiveASN.h"
#include "receiving/deliveries/ufrmDeliveries.h"
#include "receiving/corrections/ufrmDeliveryCorrection.h"
#include "receiving/deliveries/ufrmDeliveryOffloads.h"
#include "receiving/intake/ufrmEditPO.h"
#include "receiving/routing/ufrmEditRouteTypes.h"
#include "receiving/deliveries/ufrmEditDelivery.h"
#include "receiving/intake/ufrmIntake.h"
#include "receiving/receipt/ufrmItemSerials.h"
#include "receiving/receipt/ufrmSerials.h"
#include "receiving/touch/ufrmSplittingStation.h"
#include "receiving/corrections/ufrmRejectStock.h"
#include "receiving/deliveries/ufrmRepDeliveryContainerReceipt.h"
#include "receiving/deliveries/ufrmRepDeliveryInvoice.h"
#include "receiving/receipt/uReceiveHU.h"
#include "receiving/receipt/uReceivingAllocationScreens.h"
#include "receiving/receipt/ufrmProcessDeliveryByItem.h"
#include "receiving/receipt/ufrmProcessDeliveryByPallet.h"
#include "receiving/touch/ufrmProcessIntakeTouch.h"
#include "core/shell/udmMain.h"
#include "platform/db/pgquery.h"

void RegisterReceivingScreens(TScreenRegistry &registry)
{
    registry.registerScreen(QStringLiteral("TfrmAutoRoute"), &TfrmBase::CreateScreen<TfrmAutoRoute>);
    registry.registerScreen(QStringLiteral("TfrmEditPO"), &TfrmBase::CreateScreen<TfrmEditPO>);
    registry.registerScreen(QStringLiteral("TfrmDeliveries"), &TfrmBase::CreateScreen<TfrmDeliveries>);
    // Internal notices made from a PO, and the container log.
    registry.registerScreen(QStringLiteral("TfrmCreateASN"), &TfrmBase::CreateScreen<TfrmCreateASN>);
    registry.registerScreen(QStringLiteral("TfrmContainerLog"), &TfrmBase::CreateScreen<TfrmContainerLog>);
    // Intake enquiry, and the delivery editor behind "Edit delivery" of the delivery list.
    registry.registerScreen(QStringLiteral("TfrmIntake"), &TfrmBase::CreateScreen<TfrmIntake>);
    DeliveryActionHooks()[QStringLiteral("EditDelivery")] = [](const TDeliveryActionContext &c) {
        return TfrmEditDelivery::EditFromDeliveryList(c.Owner, c.DeliveryID, c.POID, c.PONo, c.StatusID == 1042);
    };

    // Correction and rejection of received stock: the delivery list's stock actions; the
    // HU enquiry opens the rejection by its class name.
    registry.registerScreen<TfrmRejectStock>(QStringLiteral("TfrmRejectStock"));
    DeliveryActionHooks()[QStringLiteral("DeliveryCorrection")] = &OpenDeliveryCorrection;
    DeliveryActionHooks()[QStringLiteral("RejectStock")] = &OpenRejectStock;

    // Delivery documents, offloads and the auto-receive of a notice delivery.
    registry.registerScreen<TfrmRepDeliveryContainerReceipt>(QStringLiteral("TfrmRepDeliveryContainerReceipt"));
    DeliveryActionHooks()[QStringLiteral("PrintDeliveryInvoice")] = &OpenDeliveryInvoice;
    DeliveryActionHooks()[QStringLiteral("DeliveryOffloads")] = &OpenDeliveryOffloads;
    DeliveryActionHooks()[QStringLiteral("AutoReceiveASNDelivery")] = &AutoReceiveASNDelivery;

    // Receiving a delivery unit by unit, opened from the delivery list.
    DeliveryActionHooks()[QStringLiteral("ProcessDeliveryByPallet")] = [](const TDeliveryActionContext &c) {
        TPgQuery query(&dmMain->dbMain(), nullptr);
        bool mixed = false, over = false, combine = false;
        TCReceiveHU::ReadDeliveryFlags(query, c.DeliveryID, mixed, over, combine);
        TfrmProcessDeliveryByPallet screen(c.Owner);
        screen.Open(c.DeliveryID, c.POID, mixed, over, combine);
        screen.exec();
        return true;
    };
    DeliveryActionHooks()[QStringLiteral("ProcessDeliveryByItem")] = [](const TDeliveryActionContext &c) {
        TPgQuery query(&dmMain->dbMain(), nullptr);
        bool mixed = false, over = false, combine = false;
        TCReceiveHU::ReadDeliveryFlags(query, c.DeliveryID, mixed, over, combine);
        TfrmProcessDeliveryByItem screen(c.Owner);
        if (!screen.Opened())
            return false;
        screen.Open(c.DeliveryID, c.POID, mixed, over, combine);
        screen.ShowModal();
        return true;
    };

    // The touch stations' dialogs, for the stations of other libraries.
    registry.registerScreen<TfrmNumericKeypad>(QStringLiteral("TfrmNumericKeypad"));
    registry.registerScreen(QStringLiteral("TfrmTouchSelection"), &TfrmBase::CreateScreen<TfrmTouchSelection>);
    registry.registerScreen(QStringLiteral("TfrmSelectDelivery"), &TfrmBase::CreateScreen<TfrmSelectDelivery>);
    // The touch-screen intake station.
    registry.registerScreen(QStringLiteral("TfrmProcessIntakeTouch"), &TfrmBase::CreateScreen<TfrmProcessIntakeTouch>);
    // Acceptance of a delivery: the list's full acceptance and the item screen's short one.
    DeliveryActionHooks()[QStringLiteral("AcceptDelivery")] = &AcceptDeliveryFromList;
    TfrmProcessDeliveryByItem::AcceptDeliveryHook() = &AcceptDeliveryByItem;

    // Item serial numbers: the enquiry, and the capture dialog the process keeps one of.
    registry.registerScreen(QStringLiteral("TfrmItemSerials"), &TfrmBase::CreateScreen<TfrmItemSerials>);
    registry.registerProcessDialog(QStringLiteral("frmSerials"), [](QWidget *owner) -> QWidget * {
        return new TfrmSerials(owner);
    });

    // The touch-screen splitting station, a child window of the Process menu.
    registry.registerScreen(QStringLiteral("TfrmSplittingStation"), &TfrmBase::CreateScreen<TfrmSplittingStation>);
    // Accepting a delivery allocates the orders waiting for its stock.
    SetReceivingAllocation(std::make_shared<TReceivingAllocationScreens>());
}
