#pragma once
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

// Makes a top-level window translucent (alpha 0..255). Where the window system has
// no translucent windows it does nothing and the window shows opaque.
void SetWindowTransparency(QWidget *window, int alpha);

// A borderless, translucent, always-on-top window with a message and a progress bar
// for long loops on the GUI thread. Callers create it without owner, set the message
// and the bar, show it without modality, step the bar in their loop and close it at
// the end (closing frees it). A loop that can stop between its units calls
// SetStoppable(true) and looks at Stopped() after each unit.
class TfrmProgressSplash : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmProgressSplash(QWidget *parent = nullptr);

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

private:
    void stopClick();

    QLabel *FMessage;
    QProgressBar *FProgress;
    QPushButton *FStop;
    bool FStopped = false;
};

// Lets pending window events run: repaints and clicks inside long loops.
void ProcessPendingMessages();
