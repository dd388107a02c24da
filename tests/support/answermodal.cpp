/*
 * Polls for the active modal window from a zero-interval timer, so an answerer is armed before the
 * call that opens the window: while that call blocks in its own event loop, the timer still fires
 * there and ends it.
 */
#include "answermodal.h"
#include "scriptedmessages.h"

#include <QApplication>
#include <QTimer>

std::shared_ptr<bool> answerModalIf(std::function<bool(QWidget *)> accept, std::function<void(QWidget *)> act)
{
    auto *timer = new QTimer;
    auto ticks = std::make_shared<int>(0);
    auto done = std::make_shared<bool>(false);
    QObject::connect(timer, &QTimer::timeout, [timer, accept, act, ticks, done] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && !accept(modal))
            modal = nullptr;
        // The first 999 ticks without an accepted window just return; the 1000th gives up without
        // calling act.
        if (!modal && ++*ticks < 1000)
            return;
        // Stopped before act runs, since an event loop inside act would otherwise fire the timer
        // again.
        timer->stop();
        timer->deleteLater();
        *done = true;
        if (!modal)
            return;
        ExpectNoLockHeld(QStringLiteral("the modal window ") + modal->objectName() + QStringLiteral(" ")
                         + modal->windowTitle());
        act(modal);
        if (modal->isVisible()) {
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            else
                modal->close();
        }
    });
    timer->start(0);
    return done;
}

std::shared_ptr<bool> answerModal(std::function<void(QDialog *)> act)
{
    return answerModalOf<QDialog>(std::move(act));
}

void waitForAnswer(const std::shared_ptr<bool> &done)
{
    while (!*done)
        QApplication::processEvents();
}
