/*
 * Hands the main window its data module, two rights checks and a set of hooks for it to call
 * later. The callbacks look up the core object and the data module at call time and do nothing, or
 * answer false, when the one they need is gone.
 */
#include "core/shell/uMainWindowSetup.h"

#include "core/business/uCore.h"
#include "core/grid/uFormSettings.h"
#include "core/grid/ufrmFilter.h"
#include "core/shell/udmMain.h"
#include "core/shell/ufrmConnectionSettings.h"
#include "core/shell/ufrmMDIMain.h"
#include "core/users/ufrmLogin.h"

#include <QDialog>
#include <QPointer>

void SetupMainWindow(TfrmMDIMain &frmMDIMain, TdmMain &dm)
{
    frmMDIMain.LinkDataModule(dm);
    // gCore is read at each call, not captured, so the answers follow the current core object;
    // without one, both checks deny.
    frmMDIMain.setRights({[](const QString &name) { return gCore && gCore->HasAction(name); },
                          [] { return gCore && gCore->HasClientAccess(); }});

    // Becomes null when the data module is destroyed, so a hook called later skips it instead of
    // using a dangling pointer.
    QPointer<TdmMain> module(&dm);
    TMainWindowHooks hooks;
    hooks.login = [](QWidget *owner) {
        TfrmLogin frmLogin(owner);
        frmLogin.OnConnectionSettings = [](QWidget *parent) {
            TfrmConnectionSettings settings(parent);
            return settings.exec() == QDialog::Accepted;
        };
        frmLogin.exec();
        return frmLogin.LoginResult();
    };
    hooks.endSession = [module] {
        if (module)
            module->EndSession();
    };
    hooks.resetUser = [] {
        if (gCore)
            gCore->ResetUser();
    };
    // Logged off, the check finds no session and leaves the connection closed.
    hooks.checkConnection = [module] {
        if (module)
            module->PingConnection(5);
    };
    // Without a connection (logged off, or lost) there is no setting to read.
    hooks.enableVIXReports = [module] {
        return module && module->dbMain().Connected() && gCore
            && gCore->GetSystemKeyBool(module->qry1(), QStringLiteral("EnableVIXReports"));
    };
    hooks.translateMenus = [](QWidget *form) { TranslateMenus(form); };
    hooks.showFilter = [](TDBGrid *grid) { ShowGridFilter(grid); };
    frmMDIMain.setHooks(hooks);
}
