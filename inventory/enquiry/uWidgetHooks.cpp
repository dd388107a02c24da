#include "inventory/enquiry/uWidgetHooks.h"

#include <QEvent>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

namespace {

class TEnterHook : public QObject
{
public:
    TEnterHook(QWidget *widget, std::function<void()> action) : QObject(widget), FAction(std::move(action))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        FAction();
        return true;
    }

private:
    std::function<void()> FAction;
};

} // namespace

void OnEnter(QWidget *widget, std::function<void()> action)
{
    new TEnterHook(widget, std::move(action));
}

QString ElapsedText(qint64 milliseconds)
{
    const qint64 minutes = milliseconds / 60000;
    const qint64 seconds = milliseconds / 1000 % 60;
    return QStringLiteral("%1:%2.%3")
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'))
        .arg(milliseconds % 1000, 3, 10, QLatin1Char('0'));
}
