/*
 * Widens dialogs and modal windows whose caption would be cut off. One event filter on the
 * application sees each Show event before the window does, measures the caption through
 * TitleFitWidth and resizes the window if needed.
 */
#include "core/widgets/uWindowFit.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QScreen>
#include <QWidget>

namespace {

// Icon, system buttons and the frame of a title bar beside the caption.
constexpr int kTitleBarChrome = 160;

class TTitleFit : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // This runs for every event of the application, so the cheap type test comes first;
        // isWidgetType also makes the cast below valid.
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *window = static_cast<QWidget *>(watched);
            if (window->isWindow() && !window->isMaximized() && !window->isFullScreen()
                && (qobject_cast<QDialog *>(window) || window->windowModality() != Qt::NonModal)) {
                int need = TitleFitWidth(window);
                // A caption needing 2100 pixels on a screen 1920 wide asks for 1920.
                if (const QScreen *screen = window->screen())
                    need = std::min(need, screen->availableGeometry().width());
                // A window whose maximum width is below the need, such as one of fixed size, keeps
                // its width.
                if (window->width() < need && window->maximumWidth() >= need)
                    window->resize(need, window->height());
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int TitleFitWidth(const QWidget *window)
{
    const QFontMetrics metrics(QApplication::font("QMdiSubWindowTitleBar"));
    // The window system shows the program's name after the caption.
    QString shown = window->windowTitle();
    if (!QApplication::applicationDisplayName().isEmpty())
        shown += QStringLiteral(" \u2014 ") + QApplication::applicationDisplayName();
    return metrics.horizontalAdvance(shown) + kTitleBarChrome;
}

void FitWindowsToTheirTitles(QApplication &app)
{
    // The static pointer lets later calls return without adding a second filter.
    static TTitleFit *filter = nullptr;
    if (filter)
        return;
    filter = new TTitleFit(&app);
    app.installEventFilter(filter);
}
