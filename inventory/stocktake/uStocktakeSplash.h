#pragma once
#include "core/dialogs/ufrmProgressSplash.h"
#include "core/widgets/uWaitCursor.h"

#include <QPointer>
#include <QProgressBar>

// The progress window and hourglass of one stocktake step, closed and reset however the
// step ends. Without a message only the hourglass shows.
class TStocktakeSplash
{
public:
    explicit TStocktakeSplash(const QString &message, bool withBar = true)
    {
        if (message.isEmpty())
            return;
        FSplash = new TfrmProgressSplash;
        FSplash->SetMessage(message);
        FSplash->pgbMain()->setVisible(withBar);
        FSplash->show();
        ProcessPendingMessages();
    }
    ~TStocktakeSplash()
    {
        if (FSplash)
            FSplash->close();
    }
    // A bar of so many steps with Stop; Step moves it on and tells whether to go on.
    void SetSteps(int steps)
    {
        if (!FSplash)
            return;
        FSplash->pgbMain()->setRange(0, qMax(steps, 1));
        FSplash->pgbMain()->setValue(0);
        FSplash->SetStoppable(true);
    }
    bool Step()
    {
        if (!FSplash)
            return true;
        FSplash->StepIt();
        return !FSplash->Stopped();
    }
    TStocktakeSplash(const TStocktakeSplash &) = delete;
    TStocktakeSplash &operator=(const TStocktakeSplash &) = delete;

private:
    // First, so the hourglass shows before the window and goes after it.
    TWaitCursor FBusy;
    QPointer<TfrmProgressSplash> FSplash;
};
