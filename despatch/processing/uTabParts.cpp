#include "despatch/processing/uTabParts.h"

#include "labels/forms/ufrmDocumentDialog.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace {

class TEnterKeyFilter : public QObject
{
public:
    TEnterKeyFilter(QObject *parent, std::function<void()> action) : QObject(parent), FAction(std::move(action)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                FAction();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> FAction;
};

} // namespace

void OnEnterKey(QWidget *widget, std::function<void()> action)
{
    widget->installEventFilter(new TEnterKeyFilter(widget, std::move(action)));
}

QLineEdit *TabUpperEdit(QWidget *owner, const char *name)
{
    auto *edit = new QLineEdit(owner);
    edit->setObjectName(QLatin1String(name));
    MakeUpperCaseEdit(edit);
    return edit;
}

QLabel *TabValueLabel(QWidget *owner, const char *name, const QString &text)
{
    auto *label = new QLabel(text, owner);
    label->setObjectName(QLatin1String(name));
    return label;
}

QLabel *TabValueLabel(QWidget *owner, const char *name)
{
    return TabValueLabel(owner, name, QStringLiteral("..."));
}
