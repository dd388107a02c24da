#include "receiving/uReceivingRegistration.h"

#include "core/shell/uScreenRegistry.h"
#include "core/widgets/ufrmBase.h"
#include "receiving/ufrmAutoReceiveASN.h"
#include "receiving/ufrmDeliveries.h"
#include "receiving/ufrmDeliveryCorrection.h"
#include "receiving/ufrmDeliveryOffloads.h"
#include "receiving/ufrmEditPO.h"
#include "receiving/ufrmEditRouteTypes.h"
#include "receiving/ufrmRejectStock.h"
#include "receiving/ufrmRepDeliveryContainerReceipt.h"
#include "receiving/ufrmRepDeliveryInvoice.h"

void RegisterReceivingScreens(TScreenRegistry &registry)
{
    registry.registerScreen(QStringLiteral("TfrmAutoRoute"), &TfrmBase::CreateScreen<TfrmAutoRoute>);
    registry.registerScreen(QStringLiteral("TfrmEditPO"), &TfrmBase::CreateScreen<TfrmEditPO>);
    registry.registerScreen(QStringLiteral("TfrmDeliveries"), &TfrmBase::CreateScreen<TfrmDeliveries>);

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
}
