#pragma once
#include <QDialog>
#include <QString>

class QLineEdit;

// "Reset password": a new PIN typed twice. Returns OK when both agree.
class TfrmResetPassword : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmResetPassword(QWidget *owner = nullptr);

    QLineEdit *edtPassword() const { return FPassword; }
    QLineEdit *edtPasswordVerify() const { return FVerify; }
    // The new PIN, trimmed.
    QString Password() const;

    void btnOKClick();
    void done(int result) override;

private:
    QLineEdit *FPassword = nullptr;
    QLineEdit *FVerify = nullptr;
};
