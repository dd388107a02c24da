#pragma once
#include <QDialog>

#include <functional>
#include <memory>

// Acts on the next modal window that accept() takes, once it is up, and ends it
// if the action did not, so a test never waits on a modal window. The flag turns
// true when the answerer is done, also when no such window came.
std::shared_ptr<bool> answerModalIf(std::function<bool(QWidget *)> accept, std::function<void(QWidget *)> act);

// The same for the next modal window of class T (screens shown modally are not dialogs).
template <class T>
std::shared_ptr<bool> answerModalOf(std::function<void(T *)> act)
{
    return answerModalIf([](QWidget *modal) { return qobject_cast<T *>(modal) != nullptr; },
                         [act](QWidget *modal) { act(qobject_cast<T *>(modal)); });
}

// The next modal dialog.
std::shared_ptr<bool> answerModal(std::function<void(QDialog *)> act);

// Processes events until the answerer is done.
void waitForAnswer(const std::shared_ptr<bool> &done);
