/*
 * Supplies the plumbing shared by the repair tabs: a row with a button, the click that leads to
 * RunAction, and the hooks that carry a service's output to the screen. A row is added first, and
 * the button it hands back is then wired.
 */
#include "dbadmin/uRepairTabs.h"

#include "core/business/uCore.h"
#include "dbadmin/repairs/uRepairService.h"
#include "dbadmin/ufrmDatabaseMaintenance.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>

void HookRepairService(TfrmDatabaseMaintenance &form, TCRepairService &service)
{
    service.OnLogLine = [&form](const QString &text) { form.LogLine(text); };
    service.OnShowStep = [&form](const QString &text) { form.ShowStep(text); };
    service.OnProgress = [&form](int position, int maximum) {
        // The maximum goes first because QProgressBar ignores a value outside its range: with an
        // old maximum of 100, position 150 of 200 would be lost.
        form.pgbMain()->setMaximum(maximum);
        form.pgbMain()->setValue(position);
    };
    service.OnRunStart = [&form](const QDateTime &start) { form.SetRunStart(start); };
}

QWidget *AddRepairRow(TfrmDatabaseMaintenance &form, const char *tab, const char *name, const QString &caption,
                      const QString &description, QPushButton **button)
{
    // The page must exist under this object name and have a layout, as both pointers are used
    // unchecked.
    auto *page = form.pctrlMain()->findChild<QWidget *>(QLatin1String(tab));
    auto *row = new QWidget(page);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    *button = new QPushButton(caption, row);
    (*button)->setObjectName(QLatin1String(name));
    layout->addWidget(*button);
    if (!description.isEmpty())
        layout->addWidget(new QLabel(description, row));
    layout->addStretch();
    page->layout()->addWidget(row);
    return row;
}

void WireRepairButton(TfrmDatabaseMaintenance &form, QPushButton *button, std::function<void()> action)
{
    // gCore is tested at the click, so a button may be wired before there is a session.
    QObject::connect(button, &QPushButton::clicked, &form, [&form, action = std::move(action)] {
        if (gCore)
            form.RunAction(action);
    });
}

QString ChooseWithOpenDialog(TfrmDatabaseMaintenance &form)
{
    QFileDialog *dialog = form.dlgOpen();
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return QString();
    return dialog->selectedFiles().first();
}
