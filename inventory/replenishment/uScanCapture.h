#pragma once
#include <QLabel>
#include <QString>

#include <functional>

class QCheckBox;
class QFormLayout;
class QLineEdit;
class TJHComboBox;
class TPgQuery;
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

// The edits a card's barcode fills (LineSide only on the kanban screen).
struct TCardEdits
{
    QLineEdit *Card = nullptr, *Bin = nullptr, *SKU = nullptr, *Qty = nullptr, *Code = nullptr, *LineSide = nullptr;
};

// Fills the edits from the card text as far as it reaches; a quantity that is no number
// clears bin, SKU and quantity and says so in an error dialog.
void ApplyCardText(const TCardEdits &edits);
// The quantity Add takes: a whole number as typing allows it (no sign), and from a scanned
// card at least 1; else raises QuantityMessage.
int CapturedQuantity(const TCardEdits &edits);
inline const QString QuantityMessage = QStringLiteral("Please enter a valid integer value as a quantity.");
// After Enter has added an entry: the SKU goes; a scanned card also takes the card, bin and
// quantity with it and the focus returns to the card edit, else to the SKU edit.
void ReadyForNextEntry(const TCardEdits &edits);

// The capture group's "Client" and "Customer" rows; choosing a client refills the customers.
void AddCaptureCombos(QWidget *owner, QFormLayout *form, TJHComboBox *&clients, TJHComboBox *&customers);
// The capture group's combos: the user's clients with the first chosen, and the customers
// of the chosen client with the first chosen (neither with "[all]").
void FillCaptureClients(TJHComboBox *clients, TJHComboBox *customers);
void FillCaptureCustomers(TJHComboBox *clients, TJHComboBox *customers);
// Client, customer and the trimmed bin, SKU and quantity all given.
bool CaptureFilled(TJHComboBox *clients, TJHComboBox *customers, const TCardEdits &edits);

// Asks for a list row's new quantity, prefilled with the current one. False on Cancel, on
// an entry that is no whole number of 0 or more (said in an information dialog) and on
// no change.
bool AskNewQuantity(const QString &caption, const QString &prompt, const QString &current, int &qty);

// A list's reload with busy set while it runs (also when it fails), so that the countdown
// skips its ticks meanwhile.
void ReloadWhileBusy(bool &busy, const std::function<void()> &reload);

// One writing step of a capture screen: the panel cleared, the work in a transaction of
// its own on the query, then the list reloaded and done shown; a failure rolls back and
// shows in red.
void RunPanelStep(TMessagePanel *panel, TPgQuery &query, const std::function<void()> &work,
                  const std::function<void()> &reload, const QString &done);
