#include "core/uStartup.h"
#include "core/ufrmMDIMain.h"
#include "platform/programinfo.h"
#include "platform/singleinstance.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);

    // Held for the life of the process; the system releases it when the process ends.
    platform::TNamedLock instanceLock(QStringLiteral("Zarn5"));
    if (!StartupMayRun(QApplication::arguments(), platform::programFilePath(), instanceLock))
        return 0;

    QApplication::setApplicationName(QStringLiteral("Zarn5"));
    QApplication::setApplicationDisplayName(QStringLiteral("Zarn5"));

    TfrmMDIMain frmMDIMain;
    frmMDIMain.setObjectName(QStringLiteral("frmMDIMain"));
    frmMDIMain.showMaximized();
    frmMDIMain.clickItem(QStringLiteral("mnuLogin"));
    return app.exec();
}
