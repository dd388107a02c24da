#include "inventory/enquiry/uWidgetHooks.h"

#include <QEvent>
#include <QMouseEvent>
#include <QString>
#include <QWidget>

namespace {

class TClickHook : public QObject
{
public:
    TClickHook(QWidget *widget, std::function<void()> action) : QObject(widget), FAction(std::move(action))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            FAction();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> FAction;
};

} // namespace

void OnClick(QWidget *widget, std::function<void()> action)
{
    new TClickHook(widget, std::move(action));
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
