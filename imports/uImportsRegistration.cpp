/*
 * Enters four screens in the registry, pairing the class name as text with the matching
 * instantiation of TfrmBase::CreateScreen. The text is the lookup key, so it has to stay the same
 * as the name used to ask for the screen.
 */
#include "imports/uImportsRegistration.h"

#include "core/shell/uScreenRegistry.h"
#include "core/widgets/ufrmBase.h"
#include "imports/integration/ufrmIntegration.h"
#include "imports/integration/ufrmSMTPEmail.h"
#include "imports/qor/ufrmImportQorOrders.h"
#include "imports/server/ufrmImportServer.h"

void RegisterImportsScreens(TScreenRegistry &registry)
{
    registry.registerScreen(QStringLiteral("TfrmImportServer"), &TfrmBase::CreateScreen<TfrmImportServer>);
    registry.registerScreen(QStringLiteral("TfrmIntegration"), &TfrmBase::CreateScreen<TfrmIntegration>);
    registry.registerScreen(QStringLiteral("TfrmSMTPEmail"), &TfrmBase::CreateScreen<TfrmSMTPEmail>);
    registry.registerScreen(QStringLiteral("TfrmImportQorOrders"), &TfrmBase::CreateScreen<TfrmImportQorOrders>);
}
