#include "core/shell/uCoreRegistration.h"
#include "dbadmin/uDbAdminRegistration.h"
#include "despatch/uDespatchRegistration.h"
#include "imports/uImportsRegistration.h"
#include "inventory/uInventoryRegistration.h"
#include "labels/forms/ufrmRepDespatchNote.h"
#include "labels/uLabelsRegistration.h"
#include "orders/uOrdersRegistration.h"
#include "receiving/uReceivingRegistration.h"
#include "reports/uReportsRegistration.h"
#include "setup/uSetupRegistration.h"
#include "core/shell/uScreenRegistry.h"
#include "core/shell/uMainWindowSetup.h"
#include "core/shell/uStartup.h"
#include "core/shell/udmMain.h"
#include "core/shell/ufrmMDIMain.h"
#include "core/widgets/uWindowFit.h"
#include "platform/os/processlimits.h"
#include "platform/os/programinfo.h"
#include "platform/os/singleinstance.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // The process will hold the API token and passwords: a crash must not write them out.
    platform::DisableCoreDumps();
    QApplication app(argc, argv);

    // Held for the life of the process; the system releases it when the process ends.
    platform::TNamedLock instanceLock(QStringLiteral("Zarn5"));
    if (!StartupMayRun(QApplication::arguments(), platform::programFilePath(), instanceLock))
        return 0;

    QApplication::setApplicationName(QStringLiteral("Zarn5"));
    QApplication::setApplicationDisplayName(QStringLiteral("Zarn5"));
    FitWindowsToTheirTitles(app);

    // Creation order: the data module (process-wide objects), the main window,
    // then the item-serial dialog, kept hidden for the life of the process.
    auto *dm = new TdmMain(&app);

    // Each library's screens, opened by class name from the menu.
    RegisterCoreScreens(gScreenRegistry());
    RegisterSetupScreens(gScreenRegistry());
    RegisterLabelsScreens(gScreenRegistry());
    RegisterDbAdminScreens(gScreenRegistry());
    RegisterImportsScreens(gScreenRegistry());
    RegisterOrdersScreens(gScreenRegistry());
    RegisterReceivingScreens(gScreenRegistry());
    RegisterReportsScreens(gScreenRegistry());
    RegisterInventoryScreens(gScreenRegistry());
    RegisterDespatchScreens(gScreenRegistry());

    TfrmMDIMain frmMDIMain;
    SetupMainWindow(frmMDIMain, *dm);
    // The pending despatch notes print through the labels library.
    TMainWindowHooks hooks = frmMDIMain.hooks();
    hooks.printDespatchNotes = [](const QString &printer) { RunDespatchNotePrinting(dmMain->dbMain(), printer); };
    frmMDIMain.setHooks(hooks);

    // The item-serial dialog and any other one-per-process dialog, owned by the main window.
    gScreenRegistry().createProcessDialogs(&frmMDIMain);

    frmMDIMain.showMaximized();
    frmMDIMain.clickItem(QStringLiteral("mnuLogin"));
    return app.exec();
}
