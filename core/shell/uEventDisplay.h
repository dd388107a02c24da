#pragma once
#include <QAbstractButton>
#include <QLabel>
#include <QObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QStatusBar>
#include <QString>

// Routes the progress, status and log events of a long routine to whatever controls
// the calling screen binds: a label (status text), a memo (log), a progress bar and a
// status bar (its message shows the status text). Every operation leaves out what is
// not bound and ends by letting pending window events run, so the screen repaints
// and takes clicks inside the loop.
//
// Stop: a screen may bind a stop button; a click sets Stopped(), which the loop looks
// at between its units (InitProgress starts a run with it cleared). Where the loop
// is not the screen's own, its step handler may raise EAbort once Stopped().
class TCEventDisplay : public QObject
{
    Q_OBJECT
public:
    explicit TCEventDisplay(QObject *owner = nullptr);
    ~TCEventDisplay() override;

    void SetLabel(QLabel *label) { FLabel = label; }
    void SetMemo(QPlainTextEdit *memo) { FMemo = memo; }
    void SetProgressBar(QProgressBar *bar) { FProgressBar = bar; }
    void SetStatusBar(QStatusBar *bar) { FStatusBar = bar; }
    void SetStopButton(QAbstractButton *button);
    QLabel *Label() const { return FLabel; }
    QPlainTextEdit *Memo() const { return FMemo; }
    QProgressBar *ProgressBar() const { return FProgressBar; }
    QStatusBar *StatusBar() const { return FStatusBar; }

    void InitProgress(int maximum, int minimum, int position, int step, bool visible);
    // An empty text adds an empty line; a raw line, or one containing "==========",
    // goes in unchanged; any other gets the time "HH:NN:SS - " in front.
    void AddLogLine(const QString &text, bool raw = false);
    // Position -1 keeps the bar's position; the bar shows exactly when position is not 0.
    void SetStatus(const QString &text, int position);
    // One step on (never past the maximum); a non-empty text becomes the status.
    void StepProgress(const QString &text = QString());

    int Step() const { return FStep; }
    bool Stopped() const { return FStopped; }
    void RequestStop() { FStopped = true; }
    void ResetStop() { FStopped = false; }

private:
    void showStatusText(const QString &text);

    QPointer<QLabel> FLabel;
    QPointer<QPlainTextEdit> FMemo;
    QPointer<QProgressBar> FProgressBar;
    QPointer<QStatusBar> FStatusBar;
    QPointer<QAbstractButton> FStopButton;
    QMetaObject::Connection FStopConnection;
    int FStep = 1;
    bool FStopped = false;
};
