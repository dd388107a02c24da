/*
 * Creates a report screen by class name through the screen registry and puts the order number in
 * its order box before showing it, since the modal calls return only after the user has closed the
 * screen.
 */
#include "orders/options/uOrderReports.h"

#include "core/shell/uScreenRegistry.h"
#include "core/widgets/uModalForm.h"

#include <QDialog>
#include <QLineEdit>
#include <QPointer>

bool OrderReportAvailable(const QString &className)
{
    return gScreenRegistry().isRegistered(className);
}

void OpenOrderReport(const QString &className, QWidget *owner, const QString &orderNo)
{
    QWidget *report = gScreenRegistry().create(className, owner);
    if (!report)
        return;
    if (auto *edit = report->findChild<QLineEdit *>(QStringLiteral("edtOrderNo")))
        edit->setText(orderNo);
    if (auto *modal = qobject_cast<TModalForm *>(report)) {
        modal->ShowModal();
        delete modal;
        return;
    }
    // The report screens are dialogs: modal, freed when they close.
    if (auto *dialog = qobject_cast<QDialog *>(report)) {
        // The dialog may delete itself while exec runs, for instance with delete-on-close set; the
        // guard is then null and deleting it does nothing, so it is not freed twice.
        QPointer<QDialog> guard(dialog);
        dialog->exec();
        delete guard.data();
        return;
    }
    report->setAttribute(Qt::WA_DeleteOnClose);
    report->show();
}
