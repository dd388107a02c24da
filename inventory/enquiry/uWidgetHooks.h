#pragma once
#include <QObject>

#include <functional>

class QWidget;

// Runs an action on a click of a widget that has no click signal (a label).
void OnClick(QWidget *widget, std::function<void()> action);
// "nn:ss.zzz" of an elapsed time.
QString ElapsedText(qint64 milliseconds);
