#include "imports/uImportsRegistration.h"

#include "core/shell/uScreenRegistry.h"
#include "core/widgets/ufrmBase.h"
#include "imports/server/ufrmImportServer.h"

void RegisterImportsScreens(TScreenRegistry &registry)
{
    registry.registerScreen(QStringLiteral("TfrmImportServer"), &TfrmBase::CreateScreen<TfrmImportServer>);
}
