/*
 * Registers five core screens under the class names that the menu items carry, and installs the
 * function that runs modal ones. Users and access levels are created through
 * TfrmBase::CreateScreen, the other three by the registry's template.
 */
#include "core/shell/uCoreRegistration.h"

#include "core/dialogs/ufrmAbout.h"
#include "core/shell/uScreenRegistry.h"
#include "core/shell/ufrmConnectionSettings.h"
#include "core/users/ufrmAccessLevels.h"
#include "core/users/ufrmChangePassword.h"
#include "core/users/ufrmUsers.h"
#include "core/shell/uModalScreen.h"
#include "core/widgets/uModalForm.h"
#include "core/widgets/ufrmBase.h"

void RegisterCoreScreens(TScreenRegistry &registry)
{
    registry.registerScreen<TfrmConnectionSettings>(QStringLiteral("TfrmConnectionSettings"));
    registry.registerScreen<TfrmAbout>(QStringLiteral("TfrmAbout"));
    registry.registerScreen(QStringLiteral("TfrmUsers"), &TfrmBase::CreateScreen<TfrmUsers>);
    registry.registerScreen(QStringLiteral("TfrmAccessLevels"), &TfrmBase::CreateScreen<TfrmAccessLevels>);
    registry.registerScreen<TfrmChangePassword>(QStringLiteral("TfrmChangePassword"));
    // A modal menu item's screen on the base form runs as a dialog runs.
    SetModalScreenRunner([](QWidget *screen) {
        auto *form = qobject_cast<TModalForm *>(screen);
        if (form)
            form->ShowModal();
        // Reports whether the screen was a TModalForm and so was run, not how the user closed it;
        // any other widget gives false.
        return form != nullptr;
    });
}
