#pragma once
#include <QObject>

#include <functional>

class QWidget;

// Runs an action on Enter or Return in a widget that does not take the key itself (a
// drop-down list); the key goes no further.
void OnEnter(QWidget *widget, std::function<void()> action);
// "nn:ss.zzz" of an elapsed time.
QString ElapsedText(qint64 milliseconds);
