#pragma once
#include <QLabel>
#include <QString>

#include <functional>

class QCheckBox;
class QSpinBox;
class QTimer;
class QWidget;

// The status line of the scan-driven capture screens. A text holding "*" is an error,
// shown in red without the part up to the first "*"; any other is shown in the
// highlight colour. Either is preceded by one blank and painted at once.
class TMessagePanel : public QLabel
{
    Q_OBJECT
public:
    explicit TMessagePanel(QWidget *owner);

    void ShowPanelMessage(const QString &text);
    bool IsError() const { return FError; }

private:
    bool FError = false;
};

// The auto-refresh countdown of a capture screen's list: ticking the box starts it at
// firstCount with one tick at once, each second counts down in the box's caption, and at
// 0 the reload runs and the count starts again at the interval. Ticks are skipped while
// busy() says a reload is running; unticking stops the timer and restores the caption.
class TRefreshCountdown : public QObject
{
    Q_OBJECT
public:
    struct TSetup
    {
        QCheckBox *Box = nullptr;
        QSpinBox *Interval = nullptr; // hidden while counting when HideInterval
        QTimer *Timer = nullptr;
        int FirstCount = 3;
        bool HideInterval = false;
        std::function<QString()> IdleCaption;
        std::function<bool()> Busy;
        std::function<void()> Reload; // shows its own failures
    };

    TRefreshCountdown(const TSetup &setup, QObject *owner);

    int Count() const { return FCount; }
    void Tick();

private:
    void Toggled(bool on);

    TSetup F;
    int FCount = 0;
};
