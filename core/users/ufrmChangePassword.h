#pragma once
#include <QDialog>

#include <memory>

class QLineEdit;
class TUserService;

// "Change my password": the logged-in user's own password, checked against the stored
// hash and the password policy, stored as a new hash. Returns OK when it was changed.
class TfrmChangePassword : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmChangePassword(QWidget *owner = nullptr);
    ~TfrmChangePassword() override;

    QLineEdit *edtCurrentPassword() const { return FCurrent; }
    QLineEdit *edtNewPassword() const { return FNew; }
    QLineEdit *edtVerifyPassword() const { return FVerify; }

    void btnOKClick();
    void done(int result) override;

private:
    std::unique_ptr<TUserService> FService;
    QLineEdit *FCurrent = nullptr;
    QLineEdit *FNew = nullptr;
    QLineEdit *FVerify = nullptr;
};
