#include "core/dialogs/ufrmProgressSplash.h"

#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

void ProcessPendingMessages()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void SetWindowTransparency(QWidget *window, int alpha)
{
    if (!window || !window->isWindow())
        return;
    // Qt asks the window system; one without translucent windows ignores it.
    window->setWindowOpacity(qBound(0, alpha, 255) / 255.0);
}

TfrmProgressSplash::TfrmProgressSplash(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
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
    FStopped = true;
    FStop->setEnabled(false);
    emit stopRequested();
}

void TfrmProgressSplash::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    SetWindowTransparency(this, Alpha);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect r = frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
}
