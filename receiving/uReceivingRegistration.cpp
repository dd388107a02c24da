#include "receiving/uReceivingRegistration.h"

#include "core/shell/uScreenRegistry.h"
#include "core/widgets/ufrmBase.h"
#include "receiving/ufrmDeliveries.h"
#include "receiving/ufrmDeliveryCorrection.h"
#include "receiving/ufrmEditPO.h"
#include "receiving/ufrmEditRouteTypes.h"
#include "receiving/ufrmEditDelivery.h"
#include "receiving/ufrmIntake.h"
#include "receiving/ufrmRejectStock.h"

void RegisterReceivingScreens(TScreenRegistry &registry)
{
    registry.registerScreen(QStringLiteral("TfrmAutoRoute"), &TfrmBase::CreateScreen<TfrmAutoRoute>);
    registry.registerScreen(QStringLiteral("TfrmEditPO"), &TfrmBase::CreateScreen<TfrmEditPO>);
    registry.registerScreen(QStringLiteral("TfrmDeliveries"), &TfrmBase::CreateScreen<TfrmDeliveries>);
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
}
