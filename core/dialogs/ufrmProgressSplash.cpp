/*
 * Shows a small frameless progress window over the window that started some long work. The working
 * code calls SetMessage and StepIt, which also run pending events so that the window repaints and
 * Stop can be clicked. A filter on the whole application hides the splash while question windows
 * are open, with FQuestions holding those windows and FAside telling that the splash has stepped
 * aside, and shows it again after the last has gone. Closing it deletes the object, so callers
 * must not use it afterwards.
 */
#include "core/dialogs/ufrmProgressSplash.h"

#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>

void ProcessPendingMessages()
{
    // User input is handled too, so other slots can run in the middle of SetMessage or StepIt, and
    // the working code must expect that.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Alpha runs from 0, invisible, to 255, opaque, and is clamped: 51 gives 0.2 and 300 gives 1.0.
// Child widgets are ignored, as opacity belongs to a window.
void SetWindowTransparency(QWidget *window, int alpha)
{
    if (!window || !window->isWindow())
        return;
    // Qt asks the window system; one without translucent windows ignores it.
    window->setWindowOpacity(qBound(0, alpha, 255) / 255.0);
}

// The window the work was started from: the caller's, or the active one when the caller
// gave none.
static QWidget *StartingWidget(QWidget *parent)
{
    if (parent)
        return parent;
    QWidget *active = QApplication::activeWindow();
    return active ? active : QApplication::activeModalWidget();
}

TfrmProgressSplash::TfrmProgressSplash(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , FStarter(StartingWidget(parent))
{
    setObjectName(QStringLiteral("frmProgressSplash"));
    setWindowTitle(QStringLiteral("Processing..."));
    setAttribute(Qt::WA_DeleteOnClose);
    setCursor(Qt::WaitCursor);

    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("shpFrame"));
    frame->setFrameShape(QFrame::Box);
    auto *image = new QLabel(frame);
    image->setObjectName(QStringLiteral("imgMain"));
    image->setPixmap(QApplication::style()->standardPixmap(QStyle::SP_BrowserReload));
    FMessage = new QLabel(QStringLiteral("Preparing, please wait..."), frame);
    FMessage->setObjectName(QStringLiteral("lblMessage"));
    FMessage->setWordWrap(true);
    FProgress = new QProgressBar(frame);
    FProgress->setObjectName(QStringLiteral("pgbMain"));
    FProgress->setTextVisible(false);
    FProgress->setValue(0);
    FStop = new QPushButton(QStringLiteral("&Stop"), frame);
    FStop->setObjectName(QStringLiteral("btnStop"));
    FStop->setCursor(Qt::ArrowCursor);
    FStop->hide();

    auto *inner = new QVBoxLayout(frame);
    auto *top = new QHBoxLayout;
    top->addWidget(image);
    top->addWidget(FMessage, 1);
    inner->addLayout(top);
    inner->addWidget(FProgress);
    inner->addWidget(FStop, 0, Qt::AlignRight);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    resize(360, sizeHint().height());

    connect(FStop, &QPushButton::clicked, this, &TfrmProgressSplash::stopClick);
    // A question asked while the work runs must never sit under this window.
    qApp->installEventFilter(this);
}

TfrmProgressSplash::~TfrmProgressSplash()
{
    qApp->removeEventFilter(this);
}

QWidget *TfrmProgressSplash::Owner() const
{
    // The starter may be a panel inside a form; its top-level window is returned.
    return FStarter ? FStarter->window() : nullptr;
}

static bool IsQuestion(const QObject *object, const QWidget *self)
{
    const auto *w = qobject_cast<const QWidget *>(object);
    // A message box counts even when it is not modal; other windows count only when modal. The
    // splash never counts as a question itself.
    return w && w != self && w->isWindow() && (w->isModal() || qobject_cast<const QMessageBox *>(w));
}

bool TfrmProgressSplash::eventFilter(QObject *watched, QEvent *event)
{
    // While aside the splash is not visible, so FAside is tested as well; otherwise a second
    // question opened over the first would be missed. The contains test keeps a question from
    // being connected twice.
    if (event->type() == QEvent::Show && IsQuestion(watched, this) && (isVisible() || FAside) &&
        !FQuestions.contains(watched)) {
        FQuestions.insert(watched);
        // Covers a question that is destroyed without a Hide event reaching the filter.
        connect(watched, &QObject::destroyed, this, &TfrmProgressSplash::questionGone);
        if (!FAside) {
            FAside = true;
            hide();
        }
    } else if (event->type() == QEvent::Hide && FQuestions.contains(watched)) {
        // Without this, the destruction of a hidden question would report it a second time.
        disconnect(watched, &QObject::destroyed, this, &TfrmProgressSplash::questionGone);
        questionGone(watched);
    }
    return QWidget::eventFilter(watched, event);
}

// With two questions open, the first to go leaves one in the set and the splash stays hidden; the
// second empties it and brings the splash back.
void TfrmProgressSplash::questionGone(QObject *question)
{
    FQuestions.remove(question);
    if (!FQuestions.isEmpty())
        return;
    // Deferred: the question's window is still being taken down.
    QMetaObject::invokeMethod(this, [this] {
        // Tested again because a new question may have opened, or the splash been closed, since
        // the call was queued. If the splash is deleted first, Qt drops the call.
        if (FAside && FQuestions.isEmpty()) {
            FAside = false;
            show();
        }
    }, Qt::QueuedConnection);
}

void TfrmProgressSplash::closeEvent(QCloseEvent *event)
{
    // Closed by its caller: it stays closed when the question goes.
    FAside = false;
    FQuestions.clear();
    QWidget::closeEvent(event);
}

void TfrmProgressSplash::SetMessage(const QString &text)
{
    FMessage->setText(text);
    ProcessPendingMessages();
}

QString TfrmProgressSplash::Message() const
{
    return FMessage->text();
}

void TfrmProgressSplash::StepIt()
{
    // A bar that was reset stands one below its minimum, so counting starts at the minimum: with
    // range 0 to 100, -1 steps to 1. At 100 it stays there, as QProgressBar ignores values outside
    // its range.
    const int from = qMax(FProgress->value(), FProgress->minimum());
    FProgress->setValue(qMin(from + 1, FProgress->maximum()));
    ProcessPendingMessages();
}

void TfrmProgressSplash::SetStoppable(bool stoppable)
{
    FStop->setVisible(stoppable);
}

void TfrmProgressSplash::stopClick()
{
    // Records the wish and signals it; nothing is interrupted here, so the working code has to end
    // by itself. The disabled button keeps the signal from being sent twice by clicks.
    FStopped = true;
    FStop->setEnabled(false);
    emit stopRequested();
}

// Also runs when the splash returns after a question, so it is centred anew on the starter's
// current place.
void TfrmProgressSplash::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    SetWindowTransparency(this, Alpha);
    // Owned by the starting window: above it, beneath the questions, and centred on the
    // part of it that started the work (the screen where there is none).
    QWidget *owner = Owner();
    // A window handle exists only once the native window has been created, so both are tested.
    if (owner && owner->windowHandle() && windowHandle())
        windowHandle()->setTransientParent(owner->windowHandle());
    QRect area;
    // A hidden starter leaves the area invalid, and the splash is then centred on the screen's
    // available area.
    if (FStarter && FStarter->isVisible())
        area = QRect(FStarter->mapToGlobal(QPoint(0, 0)), FStarter->size());
    const QScreen *screen = area.isValid() ? QGuiApplication::screenAt(area.center()) : nullptr;
    // No screen is found when the centre of the starter lies off every screen.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!area.isValid() && screen)
        area = screen->availableGeometry();
    if (area.isValid()) {
        if (layout())
            layout()->activate(); // the size it shows with
        QRect r = frameGeometry();
        r.moveCenter(area.center());
        if (screen) {
            const QRect avail = screen->availableGeometry();
            // Keeps the whole splash on the screen: with available columns 0 to 1919 and a width
            // of 360, the left edge may go up to 1560. The qMax serves a splash wider than the
            // screen, since qBound needs its upper limit not below the lower; the splash then
            // starts at the left edge.
            r.moveLeft(qBound(avail.left(), r.left(), qMax(avail.left(), avail.right() - r.width() + 1)));
            r.moveTop(qBound(avail.top(), r.top(), qMax(avail.top(), avail.bottom() - r.height() + 1)));
        }
        move(r.topLeft());
    }
}
