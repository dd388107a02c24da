/*
 * Finds the window a dialog belongs over and centres a window there, using screen geometry and
 * falling back from the owner to the screen area.
 */
#include "core/widgets/uPlacement.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

QWidget *DialogOwner()
{
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

void PlaceOver(QWidget *window, QWidget *owner)
{
    if (!window)
        return;
    QWidget *ownerWindow = owner ? owner->window() : nullptr;
    // A window cannot be centred over itself; it is treated as having no owner.
    if (ownerWindow == window)
        ownerWindow = nullptr;
    QScreen *screen = ownerWindow && ownerWindow->screen() ? ownerWindow->screen() : window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    const QRect over = ownerWindow && ownerWindow->isVisible() ? ownerWindow->frameGeometry() : area;
    if (over.isEmpty())
        return;
    QRect frame = window->frameGeometry();
    // Without a usable frame yet, the larger of size hint and current size stands in.
    if (frame.isEmpty())
        frame = QRect(QPoint(), window->sizeHint().expandedTo(window->size()));
    frame.moveCenter(over.center());
    if (!area.isEmpty()) {
        // Right and bottom come first so that left and top win when the window is too big. With an
        // area of 0 to 999 and a frame 1200 wide, moveRight gives left -200, then moveLeft brings
        // it to 0.
        frame.moveRight(qMin(frame.right(), area.right()));
        frame.moveBottom(qMin(frame.bottom(), area.bottom()));
        frame.moveLeft(qMax(frame.left(), area.left()));
        frame.moveTop(qMax(frame.top(), area.top()));
    }
    window->move(frame.topLeft());
}
