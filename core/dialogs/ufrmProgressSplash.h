#pragma once
#include <QPointer>
#include <QSet>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

// Makes a top-level window translucent (alpha 0..255). Where the window system has
// no translucent windows it does nothing and the window shows opaque.
void SetWindowTransparency(QWidget *window, int alpha);

// A borderless, translucent window with a message and a progress bar for long loops on
// the GUI thread. It belongs to the window that started the work (the caller's, else the
// active window): it stays above that window, opens centred on it and steps aside while
// a question (a modal window or message box) is up. Callers set the message and the
// bar, show it without modality, step the bar in their loop and close it at the end
// (closing frees it). A loop that can stop between its units calls
// SetStoppable(true) and looks at Stopped() after each unit.
class TfrmProgressSplash : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmProgressSplash(QWidget *parent = nullptr);
    ~TfrmProgressSplash() override;

    // The top-level window this one belongs to, or none.
    QWidget *Owner() const;

    // Puts the text into the message label and lets the window repaint.
    void SetMessage(const QString &text);
    QString Message() const;

    QProgressBar *pgbMain() const { return FProgress; }
    // Moves the bar one step on (never past its maximum) and lets the window repaint
    // and take the Stop click.
    void StepIt();

    // Shows the "&Stop" button; off by default, so a loop that does not look at
    // Stopped() never offers a Stop that does nothing.
    void SetStoppable(bool stoppable);
    bool Stopped() const { return FStopped; }

    static constexpr int Alpha = 220;

signals:
    void stopRequested();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void stopClick();
    void questionGone(QObject *question);

    QLabel *FMessage;
    QProgressBar *FProgress;
    QPushButton *FStop;
    bool FStopped = false;
    QPointer<QWidget> FStarter;
    QSet<QObject *> FQuestions; // the questions up while it stepped aside
    bool FAside = false;
};

// Lets pending window events run: repaints and clicks inside long loops.
void ProcessPendingMessages();
