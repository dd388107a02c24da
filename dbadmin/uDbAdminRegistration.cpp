#include "dbadmin/uDbAdminRegistration.h"

#include "core/business/uCore.h"
#include "core/dialogs/uMessageDlg.h"
#include "core/shell/uScreenRegistry.h"
#include "dbadmin/archive/ufrmArchiveData.h"
#include "dbadmin/ufrmDatabaseMaintenance.h"
#include "dbadmin/ufrmDatabaseQueries.h"
#include "dbadmin/ufrmDatabaseSizeAnalysis.h"

namespace {

// The maintenance screens change the schema and data wholesale: each asks for its own
// right again when it opens, whatever path opened it.
bool MayOpen(const char *right)
{
    if (gCore && gCore->HasAction(QLatin1String(right)))
        return true;
    ShowError(QStringLiteral("You do not have the right to open this screen."));
    return false;
}

template <class TScreen>
TScreenFactory Guarded(const char *right)
{
    return [right](QWidget *owner) -> QWidget * {
        return MayOpen(right) ? TfrmBase::CreateScreen<TScreen>(owner) : nullptr;
    };
}

// The plain dialogs of this library, behind the same check.
template <class TDialog>
TScreenFactory GuardedDialog(const char *right)
{
    return [right](QWidget *owner) -> QWidget * { return MayOpen(right) ? new TDialog(owner) : nullptr; };
}

} // namespace

void RegisterDbAdminScreens(TScreenRegistry &registry)
{
    registry.registerScreen(QStringLiteral("TfrmDatabaseMaintenance"),
                            Guarded<TfrmDatabaseMaintenance>("mnuDatabaseMaintenance"));
    registry.registerScreen(QStringLiteral("TfrmDatabaseSizeAnalysis"),
                            GuardedDialog<TfrmDatabaseSizeAnalysis>("mnuDatabaseSizeAnalysis"));
    registry.registerScreen(QStringLiteral("TfrmDatabaseQueries"),
                            GuardedDialog<TfrmDatabaseQueries>("mnuDatabaseQueries"));
    registry.registerScreen(QStringLiteral("TfrmArchiveData"), GuardedDialog<TfrmArchiveData>("mnuArchiveData"));
}
