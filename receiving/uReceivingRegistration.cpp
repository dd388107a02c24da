#include "receiving/uReceivingRegistration.h"

#include "core/shell/uScreenRegistry.h"
#include "core/widgets/ufrmBase.h"
#include "receiving/ufrmDeliveries.h"
#include "receiving/ufrmEditPO.h"
#include "receiving/ufrmEditRouteTypes.h"

void RegisterReceivingScreens(TScreenRegistry &registry)
{
    registry.registerScreen(QStringLiteral("TfrmAutoRoute"), &TfrmBase::CreateScreen<TfrmAutoRoute>);
    registry.registerScreen(QStringLiteral("TfrmEditPO"), &TfrmBase::CreateScreen<TfrmEditPO>);
    registry.registerScreen(QStringLiteral("TfrmDeliveries"), &TfrmBase::CreateScreen<TfrmDeliveries>);
}
