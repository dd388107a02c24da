/*
 * Sends a repair's log lines, steps and progress to whatever callbacks are set, and ends a
 * transaction by the user's answer.
 */
#include "dbadmin/repairs/uRepairService.h"

#include "core/db/uDatabasePG.h"
#include "core/dialogs/uMessageDlg.h"

#include <QLocale>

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

// The transaction is over on either path, so a caller must not write through it afterwards.
bool TCRepairService::CommitIfConfirmed(TQueryTransaction &transaction)
{
    if (Confirm(QStringLiteral("Commit transaction?"))) {
        transaction.Commit();
        return true;
    }
    transaction.Rollback();
    return false;
}

QString RepairCount(qint64 n)
{
    // The fixed locale keeps the comma whatever the machine's settings.
    return QLocale(QLocale::English).toString(n);
}
