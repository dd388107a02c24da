#include "dbadmin/uDbAdminRegistration.h"

#include "core/business/uCore.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/uScreenRegistry.h"
#include "dbadmin/ufrmDatabaseMaintenance.h"

namespace {

// The maintenance screens change the schema and data wholesale: each asks for its own
// right again when it opens, whatever path opened it.
template <class TScreen>
TScreenFactory Guarded(const char *right)
{
    return [right](QWidget *owner) -> QWidget * {
        if (!gCore || !gCore->HasAction(QLatin1String(right))) {
            ShowError(QStringLiteral("You do not have the right to open this screen."));
            return nullptr;
        }
        return TfrmBase::CreateScreen<TScreen>(owner);
    };
}

} // namespace

void RegisterDbAdminScreens(TScreenRegistry &registry)
{
    registry.registerScreen(QStringLiteral("TfrmDatabaseMaintenance"),
                            Guarded<TfrmDatabaseMaintenance>("mnuDatabaseMaintenance"));
}
