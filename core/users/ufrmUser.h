#pragma once
#include "core/db/uLoadedRows.h"

#include <QDialog>

#include <memory>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TJHComboBox;
class TUserService;

// "User": the editor of one user, new (a scanner user) or an existing one. Returns OK
// when the row was saved. The PIN fields start empty; left empty on an existing user
// they keep the stored PIN.
class TfrmUser : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmUser(QWidget *owner = nullptr);
    ~TfrmUser() override;

    // The mode, fixed before the editor is shown.
    void SetNewMode();
    void SetEditMode(int uid);
    bool NewMode() const { return FNewMode; }
    int UID() const { return FUID; }

    QLineEdit *edtUserNo() const { return FUserNo; }
    QLineEdit *edtName() const { return FName; }
    QLineEdit *edtSurname() const { return FSurname; }
    QLineEdit *edtPassword() const { return FPassword; }
    QLineEdit *edtConfirmPassword() const { return FConfirmPassword; }
    TJHComboBox *cmbAccessLevels() const { return FAccessLevels; }
    QLineEdit *edtCompany() const { return FCompany; }
    QLineEdit *edtJobFunction() const { return FJobFunction; }
    QLineEdit *edtEmail() const { return FEmail; }
    QPlainTextEdit *mmNote() const { return FNote; }

    // Leaving the user number: padded on the left with "0" to four characters.
    void edtUserNoExit();
    void btnOKClick();

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();

    std::unique_ptr<TUserService> FService;
    bool FNewMode = true;
    int FUID = 0;
    // The user as the editor read it, for the save's check.
    TLoadedRows FLoaded;
    bool FManaged = false;
    bool FShown = false;
    QLineEdit *FUserNo = nullptr;
    QLineEdit *FName = nullptr;
    QLineEdit *FSurname = nullptr;
    QLineEdit *FPassword = nullptr;
    QLineEdit *FConfirmPassword = nullptr;
    TJHComboBox *FAccessLevels = nullptr;
    QLineEdit *FCompany = nullptr;
    QLineEdit *FJobFunction = nullptr;
    QLineEdit *FEmail = nullptr;
    QPlainTextEdit *FNote = nullptr;
    QPushButton *FOK = nullptr;
    QPushButton *FCancel = nullptr;
};
