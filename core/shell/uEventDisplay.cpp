/*
 * Passes the progress, log and status calls of a running routine on to the bound controls, then
 * lets waiting window events run. A click on the stop button is handled in that last step, and
 * only sets a flag for the routine to read.
 */
#include "core/shell/uEventDisplay.h"

#include "core/dialogs/ufrmProgressSplash.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStatusBar>
#include <QTime>

TCEventDisplay::TCEventDisplay(QObject *owner) : QObject(owner)
{
    setObjectName(QStringLiteral("EventDisplay"));
}

TCEventDisplay::~TCEventDisplay() = default;

void TCEventDisplay::SetStopButton(QAbstractButton *button)
{
    // Without this the earlier button would go on requesting a stop after being replaced.
    if (FStopConnection)
        disconnect(FStopConnection);
    FStopButton = button;
    if (button)
        FStopConnection = connect(button, &QAbstractButton::clicked, this, [this] { RequestStop(); });
}

void TCEventDisplay::InitProgress(int maximum, int minimum, int position, int step, bool visible)
{
    FStep = step;
    FStopped = false;
    if (FProgressBar) {
        // The range goes first because QProgressBar ignores a value outside its current range.
        FProgressBar->setRange(minimum, maximum);
        FProgressBar->setValue(position);
        FProgressBar->setVisible(visible);
    }
    ProcessPendingMessages();
}

void TCEventDisplay::AddLogLine(const QString &text, bool raw)
{
    if (FMemo) {
        if (text.isEmpty())
            FMemo->appendPlainText(QString());
        else if (raw || text.contains(QLatin1String("==========")))
            FMemo->appendPlainText(text);
        else
            FMemo->appendPlainText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(" - ")
                                   + text);
    }
    ProcessPendingMessages();
}

void TCEventDisplay::SetStatus(const QString &text, int position)
{
    if (FProgressBar) {
        if (position != -1)
            FProgressBar->setValue(position);
        // Position -1 also shows the bar; only 0 hides it.
        FProgressBar->setVisible(position != 0);
    }
    showStatusText(text);
    ProcessPendingMessages();
}

void TCEventDisplay::StepProgress(const QString &text)
{
    if (FProgressBar) {
        // A reset bar's value lies below its minimum, so counting starts at the minimum. The upper
        // bound matters too: from 98 with step 5 and maximum 100, the bar gets 100, where 103
        // would be ignored.
        const int from = qMax(FProgressBar->value(), FProgressBar->minimum());
        FProgressBar->setValue(qBound(FProgressBar->minimum(), from + FStep, FProgressBar->maximum()));
    }
    if (!text.isEmpty())
        showStatusText(text);
    ProcessPendingMessages();
}

void TCEventDisplay::showStatusText(const QString &text)
{
    if (FLabel)
        FLabel->setText(text);
    if (FStatusBar)
        FStatusBar->showMessage(text);
}
