/*
 * Starts the program and holds its long-lived objects. A named lock and the command line decide
 * first whether this process may go on; then come the data module, the screens registered by class
 * name, and the main window with its rights and hooks. The window reaches login, session and
 * settings code only through those callbacks, so they are set before the login item is clicked and
 * the event loop starts.
 */
#include "core/uCore.h"
#include "core/uScreenRegistry.h"
#include "core/uStartup.h"
#include "core/ufrmAbout.h"
#include "core/ufrmAccessLevels.h"
#include "core/ufrmChangePassword.h"
#include "core/ufrmConnectionSettings.h"
#include "core/ufrmFilter.h"
#include "core/ufrmUsers.h"
#include "core/udmMain.h"
#include "core/ufrmLogin.h"
#include "core/ufrmMDIMain.h"
#include "platform/programinfo.h"
#include "platform/singleinstance.h"

#include <QApplication>
#include <QDialog>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);

    // Held for the life of the process; the system releases it when the process ends.
    platform::TNamedLock instanceLock(QStringLiteral("Zarn5"));
    // Comes before the data module and the window exist, so a refused start ends with exit code 0
    // and nothing to undo.
    if (!StartupMayRun(QApplication::arguments(), platform::programFilePath(), instanceLock))
        return 0;

    QApplication::setApplicationName(QStringLiteral("Zarn5"));
    QApplication::setApplicationDisplayName(QStringLiteral("Zarn5"));

    // Creation order: the data module (process-wide objects), the main window,
    // then the item-serial dialog, kept hidden for the life of the process.
    auto *dm = new TdmMain(&app);

    // Screens of the core that the menu opens.
    gScreenRegistry().registerScreen<TfrmConnectionSettings>(QStringLiteral("TfrmConnectionSettings"));
    gScreenRegistry().registerScreen<TfrmAbout>(QStringLiteral("TfrmAbout"));
    gScreenRegistry().registerScreen(QStringLiteral("TfrmUsers"), &TfrmBase::CreateScreen<TfrmUsers>);
    gScreenRegistry().registerScreen(QStringLiteral("TfrmAccessLevels"), &TfrmBase::CreateScreen<TfrmAccessLevels>);
    gScreenRegistry().registerScreen<TfrmChangePassword>(QStringLiteral("TfrmChangePassword"));

    TfrmMDIMain frmMDIMain;
    frmMDIMain.setObjectName(QStringLiteral("frmMDIMain"));
    dm->SetMainForm(&frmMDIMain);
    frmMDIMain.setRights({[](const QString &name) { return gCore->HasAction(name); },
                          [] { return gCore->HasClientAccess(); }});
    // The hooks capture nothing: each reads gCore or dmMain when it is called, not when it is set
    // here.
    TMainWindowHooks hooks;
    hooks.login = [](QWidget *owner) {
        TfrmLogin frmLogin(owner);
        frmLogin.OnConnectionSettings = [](QWidget *parent) {
            TfrmConnectionSettings settings(parent);
            return settings.exec() == QDialog::Accepted;
        };
        frmLogin.exec();
        // Read while the dialog is still alive on the stack; it is destroyed on return.
        return frmLogin.LoginResult();
    };
    hooks.endSession = [] { dmMain->EndSession(); };
    hooks.resetUser = [] { gCore->ResetUser(); };
    hooks.checkConnection = [] { dmMain->PingConnection(5); };
    hooks.enableVIXReports = [] {
        return gCore->GetSystemKeyBool(dmMain->qry1(), QStringLiteral("EnableVIXReports"));
    };
    hooks.showFilter = [](TDBGrid *grid) { ShowGridFilter(grid); };
    frmMDIMain.setHooks(hooks);

    // Declared after its parent, so it is destroyed first and leaves the parent's child list; in
    // the other order the parent would delete a stack object.
    QDialog frmSerials(&frmMDIMain);
    frmSerials.setObjectName(QStringLiteral("frmSerials"));
    frmSerials.hide();

    frmMDIMain.showMaximized();
    frmMDIMain.clickItem(QStringLiteral("mnuLogin"));
    return app.exec();
}
