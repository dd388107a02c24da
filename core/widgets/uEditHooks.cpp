/*
 * Attaches small behaviours to existing widgets without subclassing them. Enter and double click
 * are caught by event filter objects that the widget owns as its children, so they are deleted
 * with it. Upper-casing hangs on a signal of the edit: textEdited covers typing only, textChanged
 * covers text set by the program as well.
 */
#include "core/widgets/uEditHooks.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QObject>

namespace {

class TEnterKeyHook : public QObject
{
public:
    TEnterKeyHook(QObject *parent, std::function<void()> action) : QObject(parent), FAction(std::move(action)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                FAction();
                // Returning true ends the event here; other keys fall through to the base class,
                // which lets them pass.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> FAction;
};

class TDoubleClickHook : public QObject
{
public:
    TDoubleClickHook(QObject *parent, std::function<void()> action) : QObject(parent), FAction(std::move(action)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonDblClick)
            FAction();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> FAction;
};

QString AllUpper(const QString &text)
{
    return text.toUpper();
}

// Other letters stay as they are: "aé1" becomes "Aé1", where AllUpper gives "AÉ1".
QString LettersAToZUpper(const QString &text)
{
    QString upper = text;
    for (QChar &c : upper)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = c.toUpper();
    return upper;
}

template <class Signal> void UpperCaseOn(QLineEdit *edit, Signal signal, QString (*convert)(const QString &) = AllUpper)
{
    QObject::connect(edit, signal, edit, [edit, convert](const QString &text) {
        const QString upper = convert(text);
        // This test also ends the recursion: under textChanged the setText below calls this
        // handler again, and that second call finds nothing left to convert.
        if (upper == text)
            return;
        // setText moves the cursor to the end, so its position is saved first and put back
        // afterwards.
        const int at = edit->cursorPosition();
        edit->setText(upper);
        edit->setCursorPosition(at);
    });
}

} // namespace

void OnEnterKey(QWidget *widget, std::function<void()> action)
{
    widget->installEventFilter(new TEnterKeyHook(widget, std::move(action)));
}

void OnDoubleClick(QWidget *widget, std::function<void()> action)
{
    widget->installEventFilter(new TDoubleClickHook(widget, std::move(action)));
}

void MakeUpperCaseEdit(QLineEdit *edit)
{
    UpperCaseOn(edit, &QLineEdit::textEdited);
}

void KeepUpperCaseText(QLineEdit *edit)
{
    UpperCaseOn(edit, &QLineEdit::textChanged);
}

void UpperCaseLettersAsTyped(QLineEdit *edit)
{
    UpperCaseOn(edit, &QLineEdit::textEdited, LettersAToZUpper);
}
