#include "receiving/uReceivingRegistration.h"

#include "core/shell/uScreenRegistry.h"
#include "core/widgets/ufrmBase.h"
#include "receiving/ufrmContainerLog.h"
#include "receiving/ufrmCreateASN.h"
#include "receiving/ufrmDeliveries.h"
#include "receiving/ufrmDeliveryCorrection.h"
#include "receiving/ufrmEditPO.h"
#include "receiving/ufrmEditRouteTypes.h"
#include "receiving/ufrmEditDelivery.h"
#include "receiving/ufrmIntake.h"
#include "receiving/ufrmRejectStock.h"
#include "receiving/uReceiveHU.h"
#include "receiving/ufrmProcessDeliveryByItem.h"
#include "receiving/ufrmProcessDeliveryByPallet.h"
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
}
