#pragma once
#include <QDateTime>
#include <QDialog>
#include <QString>

#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Shows a refusal like an error message and lets the operator unlock it with a
// one-time override password that an administrator derives from the calculation
// code shown (see uOverridePassword.h). Result Accepted means the override was
// granted. The expected password is kept only in memory and never shown.
class TfrmSecurityOverride : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSecurityOverride(QWidget *parent = nullptr);

    // The message label; callers put the refusal's reason there.
    QLabel *lblMessage() const { return FMessage; }
    void SetMessage(const QString &text);

    // The code now shown; empty while the override group is hidden.
    QString CalculationCode() const;
    bool OverrideShown() const;

    // The handlers of "&Override..." and "&unlock".
    void OverrideClick();
    void UnlockClick();

    // Wrong passwords after which the override is refused on this workstation for
    // LockoutSeconds, whichever dialog asks; the count survives closing the dialog.
    static constexpr int MaxAttempts = 3;
    static constexpr int LockoutSeconds = 300;
    // When the lock-out ends; invalid while there is none.
    static QDateTime LockedUntil();
    // The clock of the lock-out (UTC), replaceable in tests; empty restores the system's.
    static void SetClock(std::function<QDateTime()> now);
    // Forgets failures and lock-out (tests).
    static void ResetLockout();

private:
    void drawCode();
    void shutOverride();
    // Whether the lock-out is on; shows and records the refusal when it is.
    bool refuseWhileLocked();
    void recordRefusal(const QString &what);

    QGroupBox *FMessageGroup;
    QLabel *FMessage;
    QPushButton *FClose;
    QPushButton *FOverride;
    QGroupBox *FOverrideGroup;
    QLineEdit *FCalc;
    QLineEdit *FPassword;
    QPushButton *FUnlock;
    QString FExpected;
};
