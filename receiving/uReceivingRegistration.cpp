#include "receiving/uReceivingRegistration.h"

#include "core/shell/uScreenRegistry.h"
#include "receiving/ufrmEditRouteTypes.h"

void RegisterReceivingScreens(TScreenRegistry &registry)
{
    registry.registerScreen(QStringLiteral("TfrmAutoRoute"), &TfrmBase::CreateScreen<TfrmAutoRoute>);
}
