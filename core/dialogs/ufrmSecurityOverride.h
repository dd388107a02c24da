#pragma once
#include <QDialog>
#include <QString>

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

    // Wrong passwords after which a new code is drawn.
    static constexpr int MaxAttempts = 3;

private:
    void drawCode();

    QGroupBox *FMessageGroup;
    QLabel *FMessage;
    QPushButton *FClose;
    QPushButton *FOverride;
    QGroupBox *FOverrideGroup;
    QLineEdit *FCalc;
    QLineEdit *FPassword;
    QPushButton *FUnlock;
    QString FExpected;
    int FWrongAttempts = 0;
};
