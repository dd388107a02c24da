/*
 * Shows the login window and passes the user's input to the login service, which reports back
 * through callbacks for the status text and the site names. The first show loads the connection
 * settings, fills the datasets and restores the last site, in that order. Choosing a dataset goes
 * to the service, except while the list is being filled by code. A completed login accepts the
 * dialog, and only then does LoginResult give the service's result. As the window has no frame, it
 * handles its own closing and dragging.
 */
#include "core/users/ufrmLogin.h"

#include "core/widgets/uPlacement.h"
#include "core/business/uCore.h"
#include "core/business/uSettings.h"
#include "core/shell/udmMain.h"
#include "platform/os/programinfo.h"
#include "platform/os/settingsstore.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

void TDropDownComboBox::showPopup()
{
    // Runs before the popup opens, so that names loaded by the handler are already in the list
    // when it appears.
    if (OnDropDown)
        OnDropDown();
    QComboBox::showPopup();
}

namespace {

QLabel *fieldLabel(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    return l;
}

} // namespace

TfrmLogin::TfrmLogin(QWidget *owner, const QStringList &arguments)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint), m_service(*dmMain), m_arguments(arguments)
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("Zarn5 Login"));
    setModal(true);

    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("pnlLogin"));
    panel->setFrameShape(QFrame::StyledPanel);

    auto *lblTitle = new QLabel(QStringLiteral("Zarn5"), panel);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont titleFont = lblTitle->font();
    titleFont.setPointSize(titleFont.pointSize() + 6);
    titleFont.setBold(true);
    lblTitle->setFont(titleFont);

    m_imgClose = new QLabel(QStringLiteral("\u2715"), panel);
    m_imgClose->setObjectName(QStringLiteral("imgClose"));
    m_imgClose->setCursor(Qt::PointingHandCursor);
    m_imgClose->setToolTip(QStringLiteral("Close"));
    // A QLabel has no click signal, so the close mark is served by eventFilter.
    m_imgClose->installEventFilter(this);

    m_edtEmail = new QLineEdit(panel);
    m_edtEmail->setObjectName(QStringLiteral("edtEmail"));
    m_edtPassword = new QLineEdit(panel);
    m_edtPassword->setObjectName(QStringLiteral("edtPassword"));
    m_edtPassword->setEchoMode(QLineEdit::Password);
    // "*" for each character, whatever the style's own mask.
    m_edtPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    m_cmbDataset = new QComboBox(panel);
    m_cmbDataset->setObjectName(QStringLiteral("cmbDataset"));
    m_cmbDataset->setEditable(false);
    m_cmbDataset->setToolTip(QStringLiteral("Select the dataset you wish to access"));
    m_btnSettings = new QToolButton(panel);
    m_btnSettings->setObjectName(QStringLiteral("btnSettings"));
    m_btnSettings->setText(QStringLiteral("..."));
    m_btnSettings->setToolTip(QStringLiteral("Setup dataset connections, modify global settings, etc."));
    m_cmbSiteName = new TDropDownComboBox(panel);
    m_cmbSiteName->setObjectName(QStringLiteral("cmbSiteName"));
    m_cmbSiteName->setEditable(true);
    // Site names typed by the user stay in the edit field and are not added to the list.
    m_cmbSiteName->setInsertPolicy(QComboBox::NoInsert);
    m_btnOK = new QPushButton(QStringLiteral("Login"), panel);
    m_btnOK->setObjectName(QStringLiteral("btnOK"));
    m_btnOK->setDefault(true);
    m_lblMessage = new QLabel(panel);
    m_lblMessage->setObjectName(QStringLiteral("lblMessage"));
    m_lblVersion = new QLabel(panel);
    m_lblVersion->setObjectName(QStringLiteral("lblVersion"));

    auto *header = new QHBoxLayout;
    header->addWidget(lblTitle);
    header->addStretch();
    header->addWidget(m_imgClose, 0, Qt::AlignTop);

    auto *grid = new QGridLayout;
    auto *lblEmail = fieldLabel(QStringLiteral("Email"), panel);
    lblEmail->setObjectName(QStringLiteral("lblEmail"));
    auto *lblPassword = fieldLabel(QStringLiteral("Password"), panel);
    lblPassword->setObjectName(QStringLiteral("lblPassword"));
    auto *lblDataset = fieldLabel(QStringLiteral("Dataset"), panel);
    lblDataset->setObjectName(QStringLiteral("lblDataset"));
    auto *lblSiteName = fieldLabel(QStringLiteral("Site name"), panel);
    lblSiteName->setObjectName(QStringLiteral("lblSiteName"));
    grid->addWidget(lblEmail, 0, 0);
    grid->addWidget(m_edtEmail, 0, 1, 1, 2);
    grid->addWidget(lblPassword, 1, 0);
    grid->addWidget(m_edtPassword, 1, 1, 1, 2);
    grid->addWidget(lblDataset, 2, 0);
    grid->addWidget(m_cmbDataset, 2, 1);
    grid->addWidget(m_btnSettings, 2, 2);
    grid->addWidget(lblSiteName, 3, 0);
    grid->addWidget(m_cmbSiteName, 3, 1, 1, 2);
    grid->setColumnStretch(1, 1);

    auto *footer = new QHBoxLayout;
    footer->addWidget(m_lblVersion);
    footer->addStretch();
    footer->addWidget(m_btnOK);

    auto *inner = new QVBoxLayout(panel);
    inner->addLayout(header);
    inner->addLayout(grid);
    inner->addWidget(m_lblMessage);
    inner->addLayout(footer);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel);
    setMinimumWidth(380);

    // Enter in any of these fields starts the login through eventFilter.
    for (QWidget *w : {static_cast<QWidget *>(m_edtEmail), static_cast<QWidget *>(m_edtPassword),
                       static_cast<QWidget *>(m_cmbDataset), static_cast<QWidget *>(m_cmbSiteName)})
        w->installEventFilter(this);
    // In an editable combo box the keys go to its inner line edit, so that one needs the filter as
    // well.
    m_cmbSiteName->lineEdit()->installEventFilter(this);

    // Creation: the version and the workstation address are the service's.
    m_lblVersion->setText(QStringLiteral("Version ") + m_service.VersionText());

    // The callbacks are set before FormShow makes its first calls to the service, so nothing
    // reported there is lost.
    m_service.OnStatus = [this](const QString &text) { ShowStatus(text); };
    m_service.OnSiteNames = [this](const QStringList &names) {
        // Clearing and refilling the box changes its edit text, so what the user typed is kept and
        // put back. Example: with "North" typed, the arrival of other names leaves "North" in the
        // field.
        const QString text = m_cmbSiteName->currentText();
        m_cmbSiteName->clear();
        m_cmbSiteName->addItems(names);
        m_cmbSiteName->setEditText(text);
    };
    m_service.OnClearSiteField = [this] {
        m_cmbSiteName->clear();
        m_cmbSiteName->setEditText(QString());
    };
    m_cmbSiteName->OnDropDown = [this] { cmbSiteNameDropDown(); };

    connect(m_btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(m_btnSettings, &QToolButton::clicked, this, [this] { btnSettingsClick(); });
    // Filling the list also emits this signal; m_filling keeps that from counting as a choice by
    // the user.
    connect(m_cmbDataset, &QComboBox::currentTextChanged, this, [this] {
        if (!m_filling)
            cmbDatasetChange();
    });
}

TfrmLogin::~TfrmLogin() = default;

void TfrmLogin::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A window can be shown more than once; the flag limits the loading and placing to the first
    // time, so typed values are not overwritten later.
    if (!m_shown) {
        m_shown = true;
        FormShow();
        PlaceOver(this, parentWidget());
    }
}

// The order matters: FillDatasets picks its entry from gSettings, so the connection settings are
// loaded first, and the HTTP client is created before the dataset is applied.
void TfrmLogin::FormShow()
{
    const TLoginPrefill prefill = LoginPrefillFromArguments(m_arguments);
    if (!prefill.email.isEmpty())
        m_edtEmail->setText(prefill.email);

    LoadConnectionSettings();
    m_service.CreateHttpClient();
    FillDatasets();
    try {
        platform::SettingsStore &store = platform::currentUserStore();
        // A missing or empty stored name leaves the field untouched, and a store that cannot be
        // read does not stop the login.
        if (store.valueExists(kAuthConnectionsKey, kLastActiveSiteName)) {
            const QString last = store.readString(kAuthConnectionsKey, kLastActiveSiteName);
            if (!last.isEmpty())
                m_cmbSiteName->setEditText(last);
        }
    } catch (const Exception &) {
        // No remembered site: the field stays empty.
    }
    // Needed as a call of its own, because FillDatasets selects the entry with the change handler
    // switched off.
    m_service.ApplyActiveDataset();

    gCore->SetSettingsFile(LoginSettingsFilePath(
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation), platform::programFilePath()));

    // The focus goes to the first field still to be filled: the password when the arguments gave
    // an email.
    if (m_edtEmail->text().isEmpty())
        m_edtEmail->setFocus();
    else
        m_edtPassword->setFocus();
}

void TfrmLogin::FillDatasets()
{
    m_filling = true;
    m_cmbDataset->clear();
    m_cmbDataset->addItems(m_service.DatasetDescriptions());
    // findText gives -1 when no entry has the active description, which leaves the box without a
    // selection.
    m_cmbDataset->setCurrentIndex(m_cmbDataset->findText(gSettings.ActiveDataset.Description));
    m_filling = false;
}

void TfrmLogin::ShowStatus(const QString &text)
{
    m_lblMessage->setText(text);
    // setText only schedules the painting. The service runs within the click handler, so without
    // repaint a status could stay unseen until the whole step is over.
    m_lblMessage->repaint();
}

TLoginResult TfrmLogin::LoginResult() const
{
    // The result is empty until accept has run, so a closed or refused login cannot pass for a
    // completed one.
    if (result() != QDialog::Accepted)
        return {};
    return m_service.Result();
}

void TfrmLogin::btnOKClick()
{
    // Enter reaches this method through eventFilter without going through the button, so the
    // disabled state must be tested here to keep a second login from starting during the first.
    if (!m_btnOK->isEnabled())
        return;
    m_btnOK->setEnabled(false);
    const TLoginService::TOutcome outcome =
        m_service.Login(m_edtEmail->text(), m_edtPassword->text(), m_cmbSiteName->currentText());
    if (outcome == TLoginService::loCompleted) {
        accept();
        return;
    }
    // Any outcome but completion allows another try. The focus moves only for an invalid email or
    // a missing password; otherwise it stays where it was.
    m_btnOK->setEnabled(true);
    if (outcome == TLoginService::loInvalidEmail)
        m_edtEmail->setFocus();
    else if (outcome == TLoginService::loNoPassword)
        m_edtPassword->setFocus();
}

void TfrmLogin::cmbDatasetChange()
{
    m_service.SelectDataset(m_cmbDataset->currentText());
}

void TfrmLogin::cmbSiteNameDropDown()
{
    // The names are loaded anew at each drop-down with the email as it then stands.
    m_service.LoadSiteNames(m_edtEmail->text());
    m_btnOK->setEnabled(true);
}

void TfrmLogin::btnSettingsClick()
{
    // The callback is optional, and the list is rebuilt only when it returns true. The fill is
    // silent, so the active dataset is applied separately.
    if (OnConnectionSettings && OnConnectionSettings(this)) {
        FillDatasets();
        m_service.ApplyActiveDataset();
    }
}

bool TfrmLogin::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_imgClose && event->type() == QEvent::MouseButtonRelease) {
        reject();
        return true;
    }
    // Returning true consumes the key. Otherwise QDialog would also click the default button for
    // the same Enter and call btnOKClick a second time.
    if (event->type() == QEvent::KeyPress && watched != m_imgClose) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            btnOKClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmLogin::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // Keeps the distance from the window's corner to the pointer. Example: corner at (100, 50)
        // and press at (130, 60) give (30, 10); moving the pointer to (200, 90) then puts the
        // corner at (170, 80).
        m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
        event->accept();
        return;
    }
    QDialog::mousePressEvent(event);
}

void TfrmLogin::mouseMoveEvent(QMouseEvent *event)
{
    // Move events carry the held buttons in buttons(); button() is always NoButton for them.
    if (event->buttons() & Qt::LeftButton) {
        move(event->globalPosition().toPoint() - m_dragOffset);
        event->accept();
        return;
    }
    QDialog::mouseMoveEvent(event);
}
