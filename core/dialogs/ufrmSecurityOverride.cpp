#include "core/dialogs/ufrmSecurityOverride.h"

#include "core/dialogs/uMessageDlg.h"
#include "core/dialogs/uOverridePassword.h"
#include "platform/exception.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

namespace {

// Enter in the password box unlocks and goes no further: the dialog would otherwise
// also press its default button, Close, and end as Cancel.
class TEnterUnlocks : public QObject
{
public:
    TEnterUnlocks(QObject *parent, std::function<void()> unlock) : QObject(parent), m_unlock(std::move(unlock)) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_unlock();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_unlock;
};

} // namespace

TfrmSecurityOverride::TfrmSecurityOverride(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSecurityOverride"));
    setWindowTitle(QStringLiteral("Error message"));

    FMessageGroup = new QGroupBox(QStringLiteral("Message"), this);
    FMessageGroup->setObjectName(QStringLiteral("grpMessage"));
    FMessage = new QLabel(FMessageGroup);
    FMessage->setObjectName(QStringLiteral("lblMessage"));
    FMessage->setWordWrap(true);
    auto *messageLayout = new QVBoxLayout(FMessageGroup);
    messageLayout->addWidget(FMessage);

    FClose = new QPushButton(QStringLiteral("&Close"), this);
    FClose->setObjectName(QStringLiteral("btnClose"));
    FOverride = new QPushButton(QStringLiteral("&Override..."), this);
    FOverride->setObjectName(QStringLiteral("btnOverride"));
    FOverride->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(FOverride);
    buttons->addWidget(FClose);

    FOverrideGroup = new QGroupBox(QStringLiteral("Override"), this);
    FOverrideGroup->setObjectName(QStringLiteral("grpOverride"));
    FCalc = new QLineEdit(FOverrideGroup);
    FCalc->setObjectName(QStringLiteral("edtCalc"));
    FCalc->setReadOnly(true);
    FPassword = new QLineEdit(FOverrideGroup);
    FPassword->setObjectName(QStringLiteral("edtPassword"));
    FPassword->setEchoMode(QLineEdit::Password);
    FUnlock = new QPushButton(QStringLiteral("&unlock"), FOverrideGroup);
    FUnlock->setObjectName(QStringLiteral("btnUnlock"));
    FUnlock->setAutoDefault(false);
    auto *form = new QFormLayout(FOverrideGroup);
    form->addRow(QStringLiteral("Calculation code"), FCalc);
    form->addRow(QStringLiteral("Override password"), FPassword);
    form->addRow(QString(), FUnlock);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FMessageGroup);
    layout->addLayout(buttons);
    layout->addWidget(FOverrideGroup);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    FOverrideGroup->hide();
    FUnlock->setEnabled(false);

    connect(FClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(FOverride, &QPushButton::clicked, this, &TfrmSecurityOverride::OverrideClick);
    connect(FUnlock, &QPushButton::clicked, this, &TfrmSecurityOverride::UnlockClick);
    FPassword->installEventFilter(new TEnterUnlocks(FPassword, [this] { UnlockClick(); }));
}

void TfrmSecurityOverride::SetMessage(const QString &text)
{
    FMessage->setText(text);
}

QString TfrmSecurityOverride::CalculationCode() const
{
    return OverrideShown() ? FCalc->text() : QString();
}

bool TfrmSecurityOverride::OverrideShown() const
{
    return !FOverrideGroup->isHidden();
}

void TfrmSecurityOverride::drawCode()
{
    // Read the key first: without it nobody could unlock, so the group stays shut.
    const QString key = OverrideSiteKey();
    const QString code = NewCalculationCode();
    FExpected = OverridePassword(code, key);
    FCalc->setText(code);
    FPassword->clear();
    FWrongAttempts = 0;
}

void TfrmSecurityOverride::OverrideClick()
{
    if (OverrideShown()) {
        FOverrideGroup->hide();
        FUnlock->setEnabled(false);
        FExpected.clear();
        FCalc->clear();
        FPassword->clear();
        return;
    }
    try {
        drawCode();
    } catch (const Exception &e) {
        ShowError(e.message());
        return;
    }
    FOverrideGroup->show();
    FUnlock->setEnabled(true);
    FPassword->setFocus();
}

void TfrmSecurityOverride::UnlockClick()
{
    if (!FUnlock->isEnabled() || FExpected.isEmpty())
        return;
    const QString password = FPassword->text().trimmed();
    if (password.isEmpty()) {
        ShowInformation(QStringLiteral("Please obtain an override password from your systems adminstrator first"));
        return;
    }
    if (password != FExpected) {
        ShowError(QStringLiteral("Override password incorrect!"));
        // Guessing three digits takes many tries; each code allows only a few.
        if (++FWrongAttempts >= MaxAttempts) {
            try {
                drawCode();
            } catch (const Exception &e) {
                ShowError(e.message());
                OverrideClick(); // shut the group: no code, no unlocking
            }
        } else {
            FPassword->selectAll();
        }
        return;
    }
    accept();
}
