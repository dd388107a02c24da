#include "inventory/enquiry/uWidgetHooks.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QString>
#include <QWidget>

namespace {

class THook : public QObject
{
public:
    THook(QWidget *widget, QEvent::Type type, std::function<void()> action)
        : QObject(widget), FType(type), FAction(std::move(action))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != FType)
            return QObject::eventFilter(watched, event);
        if (FType == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key != Qt::Key_Return && key != Qt::Key_Enter)
                return false;
            FAction();
            return true;
        }
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            FAction();
        return false;
    }

private:
    QEvent::Type FType;
    std::function<void()> FAction;
};

} // namespace

void OnClick(QWidget *widget, std::function<void()> action)
{
    new THook(widget, QEvent::MouseButtonRelease, std::move(action));
}

void OnEnter(QWidget *widget, std::function<void()> action)
{
    new THook(widget, QEvent::KeyPress, std::move(action));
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
