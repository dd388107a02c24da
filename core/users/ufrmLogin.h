#pragma once
#include "core/users/uLogin.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QPoint>
#include <QStringList>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// An editable combo box that tells before its list drops down, so the list can
// be filled first.
class TDropDownComboBox : public QComboBox
{
public:
    using QComboBox::QComboBox;
    std::function<void()> OnDropDown;
    void showPopup() override;
};

// The login dialog: e-mail, password, dataset and site, over TLoginService.
// Borderless; dragged by its background; Enter logs in, Escape cancels.
class TfrmLogin : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmLogin(QWidget *owner = nullptr, const QStringList &arguments = QCoreApplication::arguments());
    ~TfrmLogin() override;

    TLoginService &Service() { return m_service; }

    // The "..." button's connection-settings dialog: true when it saved.
    std::function<bool(QWidget *owner)> OnConnectionSettings;

    void ShowStatus(const QString &text);
    // What the main window shows after an accepted dialog.
    TLoginResult LoginResult() const;

    // Handlers, callable directly.
    void btnOKClick();
    void cmbDatasetChange();
    void cmbSiteNameDropDown();
    void btnSettingsClick();

    QLineEdit *edtEmail() const { return m_edtEmail; }
    QLineEdit *edtPassword() const { return m_edtPassword; }
    QComboBox *cmbDataset() const { return m_cmbDataset; }
    TDropDownComboBox *cmbSiteName() const { return m_cmbSiteName; }
    QPushButton *btnOK() const { return m_btnOK; }
    QLabel *lblMessage() const { return m_lblMessage; }
    QLabel *lblVersion() const { return m_lblVersion; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void FormShow();
    void FillDatasets();

    TLoginService m_service;
    QStringList m_arguments;
    bool m_shown = false;
    bool m_filling = false;
    QPoint m_dragOffset;

    QLineEdit *m_edtEmail;
    QLineEdit *m_edtPassword;
    QComboBox *m_cmbDataset;
    QToolButton *m_btnSettings;
    TDropDownComboBox *m_cmbSiteName;
    QPushButton *m_btnOK;
    QLabel *m_lblMessage;
    QLabel *m_lblVersion;
    QLabel *m_imgClose;
};
