#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class TPgQuery;

// "Supervisor Override": a supervisor's user number and PIN authorise what the
// logged-in user may not do alone. Writes nothing.
class TfrmSupervisorOverride : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSupervisorOverride(QWidget *owner = nullptr);
    ~TfrmSupervisorOverride() override;

    QLineEdit *edtUserNo() const { return FUserNo; }
    QLineEdit *edtPassword() const { return FPassword; }
    QLabel *lblError() const { return FError; }
    QPushButton *btnOverride() const { return FOverride; }

    // Set only when the dialog closes with OK.
    int SupervisorUID = 0;

    void edtPasswordEnter();
    void btnOverrideClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void UpdateOverride();

    QLineEdit *FUserNo = nullptr, *FPassword = nullptr;
    QLabel *FError = nullptr;
    QPushButton *FOverride = nullptr, *FCancel = nullptr;
    TPgQuery *FQuery = nullptr;
};
