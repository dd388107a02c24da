/*
 * Connects repair services to the maintenance form and builds the buttons that start them. The
 * reporting methods forward to optional callbacks, and HookRepairService fills those with calls on
 * the form. A button comes from AddRepairRow first and then gets its action through
 * WireRepairButton.
 */
#include "dbadmin/repairs/uRepairParts.h"

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"
#include "dbadmin/ufrmDatabaseMaintenance.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>

void TCRepairService::Log(const QString &text) const
{
    if (OnLogLine)
        OnLogLine(text);
}

void TCRepairService::Step(const QString &text) const
{
    if (OnShowStep)
        OnShowStep(text);
}

void TCRepairService::Progress(int position, int maximum) const
{
    if (OnProgress)
        OnProgress(position, maximum);
}

void TCRepairService::RunStarts() const
{
    if (OnRunStart)
        OnRunStart(QDateTime::currentDateTime());
}

void TCRepairService::RunEnds() const
{
    if (OnRunStart)
        OnRunStart(QDateTime());
}

bool TCRepairService::CommitIfConfirmed(TQueryTransaction &transaction)
{
    if (Confirm(QStringLiteral("Commit transaction?"))) {
        transaction.Commit();
        return true;
    }
    transaction.Rollback();
    return false;
}

void HookRepairService(TfrmDatabaseMaintenance &form, TCRepairService &service)
{
    // The callbacks hold the form by reference, so the service must not report after the form is
    // gone.
    service.OnLogLine = [&form](const QString &text) { form.LogLine(text); };
    service.OnShowStep = [&form](const QString &text) { form.ShowStep(text); };
    service.OnProgress = [&form](int position, int maximum) {
        // The maximum goes first because QProgressBar ignores a value outside its current range.
        form.pgbMain()->setMaximum(maximum);
        form.pgbMain()->setValue(position);
    };
    service.OnRunStart = [&form](const QDateTime &start) { form.SetRunStart(start); };
}

QWidget *AddRepairRow(TfrmDatabaseMaintenance &form, const char *tab, const char *name, const QString &caption,
                      const QString &description, QPushButton **button)
{
    // The tab must name a widget below pctrlMain that already has a layout, since the row is added
    // to it.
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
    // Passing the form as context ends the connection with the form. gCore is tested at the click,
    // so the button does nothing while it is null.
    QObject::connect(button, &QPushButton::clicked, &form, [&form, action = std::move(action)] {
        if (gCore)
            form.RunAction(action);
    });
}

QString RepairCount(qint64 n)
{
    return QLocale(QLocale::English).toString(n);
}
