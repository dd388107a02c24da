#pragma once
#include "core/dialogs/ufrmProgressSplash.h"

#include <QApplication>
#include <QPointer>
#include <QProgressBar>

// The progress window and hourglass of one stocktake step, closed and reset however the
// step ends.
class TStocktakeSplash
{
public:
    explicit TStocktakeSplash(const QString &message, bool withBar = true) : FSplash(new TfrmProgressSplash)
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        FSplash->SetMessage(message);
        FSplash->pgbMain()->setVisible(withBar);
        FSplash->show();
        ProcessPendingMessages();
    }
    ~TStocktakeSplash()
    {
        if (FSplash)
            FSplash->close();
        QApplication::restoreOverrideCursor();
    }
    TStocktakeSplash(const TStocktakeSplash &) = delete;
    TStocktakeSplash &operator=(const TStocktakeSplash &) = delete;

private:
    QPointer<TfrmProgressSplash> FSplash;
};
